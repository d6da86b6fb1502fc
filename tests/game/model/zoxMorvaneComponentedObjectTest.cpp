// Componented models: the COB reader's rules and refusals, the component tree
// built from it with its models, and posing the tree over time.
#include "game/model/zoxMorvaneCOBFile.h"
#include "zoxCOBWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using levelbuild::cobComponent;
using levelbuild::cobModel;
using levelbuild::cobSide;
using levelbuild::cobTrack;
using levelbuild::cobZone;
using trackRecord_t = zoxMorvaneComponent::cobAnimTrans_t;

cobTrack Morph(float start, float duration) {
	cobTrack track;
	track.type = 2;
	track.start = start;
	track.duration = duration;
	return track;
}

cobTrack State(uint16_t value, float start, float duration) {
	cobTrack track;
	track.type = 3;
	track.property = 0;
	track.value = value;
	track.start = start;
	track.duration = duration;
	return track;
}

void ExpectNear(const zoxVec3& actual, const zoxVec3& expected, const char* what, float tolerance = 1e-3f) {
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

cobResult_e Read(const std::vector<uint8_t>& bytes, cobFileContents_s& out, zoxStr& error) {
	return zoxMorvaneCOBFile::Read(bytes.data(), bytes.size(), "models/door.cob", out, error);
}

TEST(zoxMorvaneCOBFileTest, OtherVersionsAndMagicsAreRefusedAsIncompatible) {
	const struct {
		const char* name;
		uint32_t version;
		int magicByte;
	} cases[] = {
		{"version 1", 1, -1},
		{"version 3", 3, -1},
		{"magic byte 0", 2, 0},
		{"magic byte 1", 2, 1},
		{"magic byte 2", 2, 2},
		{"magic byte 3", 2, 3},
	};
	for (const auto& c : cases) {
		cobModel model;
		model.version = c.version;
		if (c.magicByte >= 0) {
			model.magic[c.magicByte] = 'x';
		}
		cobFileContents_s file;
		zoxStr error;
		EXPECT_EQ(Read(levelbuild::WriteCOB(model), file, error), COB_INCOMPATIBLE) << c.name;
	}
	cobFileContents_s file;
	zoxStr error;
	EXPECT_EQ(Read(levelbuild::WriteCOB(cobModel()), file, error), COB_OK) << error.c_str();
}

TEST(zoxMorvaneCOBFileTest, MorphTracksAreNumberedPerComponent) {
	cobModel model;
	model.root.tracks = {Morph(0, 1), State(0, 0, 1), Morph(1, 1)};
	cobComponent child;
	child.tracks = {Morph(0, 2)};
	model.root.children.push_back(child);
	cobFileContents_s file;
	zoxStr error;
	ASSERT_EQ(Read(levelbuild::WriteCOB(model), file, error), COB_OK) << error.c_str();
	EXPECT_EQ(file.root.tracks[0].morph.number, 1);
	EXPECT_EQ(file.root.tracks[2].morph.number, 2);
	EXPECT_EQ(file.root.children[0].tracks[0].morph.number, 1) << "another component starts again";
}

TEST(zoxMorvaneCOBFileTest, TheMidTimeIsTheLastMidpointStartElseHalfTheEnd) {
	const struct {
		const char* name;
		std::vector<cobTrack> tracks;
		float total;
		float mid;
	} cases[] = {
		{"a state-1 track at 1.5 s", {Morph(0, 4), State(1, 1.5f, 0.5f)}, 202.81691f, 76.05634f},
		{"no state-1 track", {Morph(1, 3), State(5, 0.5f, 1)}, 202.81691f, 101.40845f},
		{"a state-1 track at 0 counts as none", {Morph(1, 3), State(1, 0, 1)}, 202.81691f, 101.40845f},
		{"a later state-1 track wins", {State(1, 3, 1), State(1, 1.5f, 1)}, 202.81691f, 76.05634f},
	};
	for (const auto& c : cases) {
		cobModel model;
		cobComponent child;
		child.tracks = c.tracks;
		model.root.children.push_back(child);
		cobFileContents_s file;
		zoxStr error;
		ASSERT_EQ(Read(levelbuild::WriteCOB(model), file, error), COB_OK) << c.name << ": " << error.c_str();
		EXPECT_NEAR(file.totalTime, c.total, 1e-3f) << c.name;
		EXPECT_NEAR(file.midTime, c.mid, 1e-3f) << c.name;
	}
}

TEST(zoxMorvaneCOBFileTest, TracksAreTurnedIntoTicksRadiansAndEngineAxes) {
	cobTrack translate;
	translate.type = 0;
	translate.start = 1.0f;
	translate.duration = 2.0f;
	translate.offset = {1, 2, 3};
	cobTrack rotate;
	rotate.type = 1;
	rotate.axis = {0, 1, 0};
	rotate.pivot = {10, 20, 30};
	rotate.degrees = 90.0f;
	rotate.localAxis = 1;
	cobTrack sound;
	sound.type = 3;
	sound.property = 1;
	sound.sound = "";
	cobTrack other;
	other.type = 9;
	other.start = 0.5f;
	cobModel model;
	model.root.tracks = {translate, rotate, sound, other, State(7, 0, 1)};
	cobFileContents_s file;
	zoxStr error;
	ASSERT_EQ(Read(levelbuild::WriteCOB(model), file, error), COB_OK) << error.c_str();
	const std::vector<trackRecord_t>& tracks = file.root.tracks;
	ASSERT_EQ(tracks.size(), 5u);
	EXPECT_NEAR(tracks[0].start, 50.704227f, 1e-4f);
	EXPECT_NEAR(tracks[0].duration, 101.40845f, 1e-3f);
	EXPECT_EQ(tracks[0].translate.offset, zoxVec3(1, 3, 2)) << "the file's y is up";
	EXPECT_EQ(tracks[1].rotate.axis, zoxVec3(0, 0, 1));
	EXPECT_EQ(tracks[1].rotate.pivot, zoxVec3(-10, -30, -20)) << "held sign-inverted";
	EXPECT_NEAR(tracks[1].rotate.angle, 1.5707963f, 1e-6f);
	EXPECT_TRUE(tracks[1].rotate.localAxis);
	EXPECT_EQ(tracks[2].property.value, 0xFFFF) << "an empty sound name";
	EXPECT_TRUE(file.root.soundNames[2].IsEmpty());
	EXPECT_EQ(tracks[3].type, 9) << "an unknown type keeps its header";
	EXPECT_NEAR(tracks[3].start, 25.352113f, 1e-4f);
	EXPECT_EQ(tracks[4].property.value, 7);
}

TEST(zoxMorvaneCOBFileTest, ZonesTakeBoundsAndSidesByType) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	cobZone hull;
	hull.type = 2;
	hull.flag = 1;
	hull.damage = 50.704227f;
	hull.centre = {10, 20, 30};
	hull.halfSize = {1, 2, 3};
	hull.sides = {{{0, 1, 0, -5}, 1, 101.40845f}, {{0, 0, 1, nan}, 0, 0}};
	cobZone odd;
	odd.type = 5;
	odd.centre = {10, 20, 30};
	cobZone sphere;
	sphere.type = 0;
	sphere.halfSize = {4, 4, 4};
	cobModel model;
	model.root.zones = {hull, odd, sphere};
	cobFileContents_s file;
	zoxStr error;
	ASSERT_EQ(Read(levelbuild::WriteCOB(model), file, error), COB_OK) << error.c_str();
	EXPECT_TRUE(file.hasZones);
	ASSERT_EQ(file.root.zones.size(), 3u) << "reading goes on after a zone of type 5";
	const cobFileZone_s& read = file.root.zones[0];
	EXPECT_TRUE(read.flag);
	EXPECT_NEAR(read.damage, 1.0f, 1e-6f) << "per tick";
	ExpectNear(read.bounds.m_vMin, zoxVec3(9, 27, 18), "hull minimum");
	ExpectNear(read.bounds.m_vMax, zoxVec3(11, 33, 22), "hull maximum");
	ASSERT_EQ(read.sides.size(), 2u);
	EXPECT_TRUE(read.sides[0].valid);
	EXPECT_TRUE(read.sides[0].flag);
	EXPECT_NEAR(read.sides[0].damage, 2.0f, 1e-6f);
	EXPECT_EQ(read.sides[0].plane.Normal(), zoxVec3(0, 0, 1)) << "turned into the engine's axes";
	EXPECT_EQ(read.sides[0].plane.d, -5.0f) << "the distance stays";
	EXPECT_FALSE(read.sides[1].valid) << "a NaN distance";
	EXPECT_EQ(read.sides[1].plane.Normal(), zoxVec3(0, 0, 1)) << "kept as read";
	EXPECT_TRUE(std::isnan(read.sides[1].plane.d));
	EXPECT_GT(file.root.zones[1].bounds.m_vMin.x, file.root.zones[1].bounds.m_vMax.x) << "type 5: empty bounds";
	EXPECT_TRUE(file.root.zones[1].sides.empty());
	ExpectNear(file.root.zones[2].bounds.m_vMax, zoxVec3(4, 4, 4), "sphere maximum");
}

TEST(zoxMorvaneCOBFileTest, BadCountsAndIndicesReadAsNone) {
	cobModel topModelCount;
	topModelCount.modelCount = static_cast<int16_t>(0x8000);
	topModelCount.root.model = 0;
	cobModel beyond;
	beyond.models = {"a.mx", "b.mx"};
	beyond.root.model = 2;
	cobComponent inRange;
	inRange.model = 1;
	beyond.root.children.push_back(inRange);
	cobModel topSideCount;
	cobZone box;
	box.type = 1;
	box.sideCount = static_cast<int16_t>(0x8001);
	topSideCount.root.zones = {box};
	topSideCount.root.children.push_back(cobComponent());
	const struct {
		const char* name;
		cobModel model;
		size_t models;
		int16_t rootModel;
		size_t children;
	} cases[] = {
		{"a model count with the top bit set", topModelCount, 0, -1, 0},
		{"a model index at the model count", beyond, 2, -1, 1},
		{"a side count with the top bit set", topSideCount, 0, -1, 1},
	};
	for (const auto& c : cases) {
		cobFileContents_s file;
		zoxStr error;
		ASSERT_EQ(Read(levelbuild::WriteCOB(c.model), file, error), COB_OK) << c.name << ": " << error.c_str();
		EXPECT_EQ(file.modelNames.size(), c.models) << c.name;
		EXPECT_EQ(file.root.modelIndex, c.rootModel) << c.name;
		ASSERT_EQ(file.root.children.size(), c.children) << c.name;
	}
	cobFileContents_s file;
	zoxStr error;
	ASSERT_EQ(Read(levelbuild::WriteCOB(beyond), file, error), COB_OK);
	EXPECT_EQ(file.root.children[0].modelIndex, 1);
	ASSERT_EQ(Read(levelbuild::WriteCOB(topSideCount), file, error), COB_OK);
	EXPECT_TRUE(file.root.zones[0].sides.empty());
}

TEST(zoxMorvaneCOBFileTest, ACutFileIsRefusedNamingTheFileAndField) {
	cobModel model;
	model.models = {"a.mx"};
	cobComponent child;
	child.tracks = {Morph(0, 1)};
	cobZone hull;
	hull.type = 2;
	hull.sides = {cobSide()};
	child.zones = {hull};
	model.root.children.push_back(child);
	const std::vector<uint8_t> whole = levelbuild::WriteCOB(model);
	cobComponent deep;
	for (uint32_t i = 0; i <= zoxMorvaneCOBFile::MAX_DEPTH; ++i) {
		cobComponent parent;
		parent.children.push_back(deep);
		deep = parent;
	}
	cobModel nested;
	nested.root = deep;
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		const char* error;
	} cases[] = {
		{"in the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 6),
			"models/door.cob: header: the file ends early"},
		{"in a model name", std::vector<uint8_t>(whole.begin(), whole.begin() + 12),
			"models/door.cob: model 0: name: the file ends early"},
		{"in the child's tracks", std::vector<uint8_t>(whole.begin(), whole.begin() + 33),
			"models/door.cob: component 1: track count: the file ends early"},
		{"in the child's hull side", std::vector<uint8_t>(whole.begin(), whole.end() - 12),
			"models/door.cob: component 1: zone 0: side count: the file ends early"},
		{"before the last child count", std::vector<uint8_t>(whole.begin(), whole.end() - 1),
			"models/door.cob: component 1: child count: the file ends early"},
		{"nested too deep", levelbuild::WriteCOB(nested),
			"models/door.cob: component 65: nested deeper than 64 components"},
	};
	for (const auto& c : cases) {
		cobFileContents_s file;
		zoxStr error;
		EXPECT_EQ(Read(c.bytes, file, error), COB_DAMAGED) << c.name;
		EXPECT_STREQ(error.c_str(), c.error) << c.name;
	}
}

}
