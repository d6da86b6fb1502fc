// Componented models: the COB reader's rules and refusals, the component tree
// built from it with its models, posing the tree over time, and the tree in
// a save.
#include "core/zoxArchive.h"
#include "game/model/zoxMorvaneCOBFile.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxSaveManager.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "support/CollisionLevels.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/NullRenderState.h"
#include "support/ScopedGameLevel.h"
#include "math/zoxRand.h"
#include "zoxCOBWriter.h"
#include "zoxCOBZones.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using levelbuild::cobComponent;
using levelbuild::cobModel;
using levelbuild::cobSide;
using levelbuild::cobTrack;
using levelbuild::cobZone;
using trackRecord_t = zoxMorvaneComponent::cobAnimTrans_t;

// Start and duration are in seconds, as the file stores them; the reader turns them into ticks. A
// test that reasons in ticks passes its numbers through Seconds first. Type 2 is the only kind the
// reader numbers, so the order in which these are added to a component decides their morph.number.
cobTrack Morph(float start, float duration) {
	cobTrack track;
	track.type = 2;
	track.start = start;
	track.duration = duration;
	return track;
}

// Type 3 serves two purposes told apart by property: 0, as here, carries a state number in value,
// while the sound tests below set property 1 and give a sound name instead. The times are seconds,
// as in Morph.
cobTrack State(uint16_t value, float start, float duration) {
	cobTrack track;
	track.type = 3;
	track.property = 0;
	track.value = value;
	track.start = start;
	track.duration = duration;
	return track;
}

// Each axis gets its own expectation, so one failure reports all the wrong components together.
// The default tolerance suits values that went through a few float operations; callers widen it
// where a pose went through a quaternion or a fast square root.
void ExpectNear(const zoxVec3& actual, const zoxVec3& expected, const char* what, float tolerance = 1e-3f) {
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

cobResult_e Read(const std::vector<uint8_t>& bytes, cobFileContents_s& out, zoxStr& error) {
	// The bytes come from memory; the path given here is what the reader puts at the front of its
	// errors and warnings, so every expected text in these tests starts with models/door.cob.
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
	// Each case spoils one thing in an otherwise readable model: either the version or a single
	// magic byte, with -1 leaving the magic alone. Checking the four bytes one by one catches a
	// reader that compares only part of the magic.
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
	// The control case: an untouched default model must read, otherwise the refusals above could
	// come from something else in the written file.
	cobFileContents_s file;
	zoxStr error;
	EXPECT_EQ(Read(levelbuild::WriteCOB(cobModel()), file, error), COB_OK) << error.c_str();
}

TEST(zoxMorvaneCOBFileTest, MorphTracksAreNumberedPerComponent) {
	cobModel model;
	// The state track sits between the two morphs on purpose: it takes no number, so the third
	// track gets 2 and not 3. The child's morph gets 1 again because counting restarts with each
	// component.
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

// The reader reports two times for the whole model, in ticks. The total is the latest track end,
// and the mid time is the start of the last state-1 track that starts after 0, or half the total
// without one. All cases end at 4 s, so the total is 4 * 50.704227 = 202.81691; a mark at 1.5 s
// gives 76.05634, and no mark gives 101.40845.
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
		// The tracks hang on a child while the root has none, so the times come out right only if
		// the reader gathers them from the whole tree and not from the root alone.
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

// One component holds a track of each kind, so the conversions can be checked by index. Seconds
// become ticks (1 s is 50.704227), degrees become radians, and file y and z change places: the
// offset {1, 2, 3} is read as (1, 3, 2). The pivot is swapped and then negated, so {10, 20, 30} is
// kept as (-10, -30, -20).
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
	// An empty name still takes its place in soundNames, which runs parallel to the tracks: entry
	// 2 belongs to track 2. The value 0xFFFF marks the track as having no sound.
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
	// The first side is well formed; the second has NaN as its distance, the mark for a side to
	// leave out. The reader keeps such a side in the list, flagged as not valid, so the indices of
	// the sides after it do not move.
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
	// Damage is stored per second and read per tick, so it is divided by the tick rate: 50.704227
	// becomes 1 here, and the side's 101.40845 becomes 2 below.
	EXPECT_NEAR(read.damage, 1.0f, 1e-6f) << "per tick";
	// Centre {10, 20, 30} and half size {1, 2, 3} both have y and z swapped, giving (10, 30, 20)
	// and (1, 3, 2). Subtracting and adding them yields the two corners (9, 27, 18) and (11, 33,
	// 22).
	ExpectNear(read.bounds.m_vMin, zoxVec3(9, 27, 18), "hull minimum");
	ExpectNear(read.bounds.m_vMax, zoxVec3(11, 33, 22), "hull maximum");
	ASSERT_EQ(read.sides.size(), 2u);
	EXPECT_TRUE(read.sides[0].valid);
	EXPECT_TRUE(read.sides[0].flag);
	EXPECT_NEAR(read.sides[0].damage, 2.0f, 1e-6f);
	EXPECT_EQ(read.sides[0].plane.Normal(), zoxVec3(0, 0, 1)) << "turned into the engine's axes";
	EXPECT_EQ(read.sides[0].plane.d, -5.0f) << "the distance stays";
	EXPECT_FALSE(read.sides[1].valid) << "a NaN distance";
	// Both sides end up with the normal (0, 0, 1), but for different reasons: the valid one was
	// {0, 1, 0} in the file and had its axes swapped, while this one was {0, 0, 1} and was left
	// alone.
	EXPECT_EQ(read.sides[1].plane.Normal(), zoxVec3(0, 0, 1)) << "kept as read";
	EXPECT_TRUE(std::isnan(read.sides[1].plane.d));
	// Empty bounds are recognised by a minimum above the maximum. Code that takes the size or
	// centre of a zone has to allow for such an inverted box, since a zone of an unknown type
	// stays in the list.
	EXPECT_GT(file.root.zones[1].bounds.m_vMin.x, file.root.zones[1].bounds.m_vMax.x) << "type 5: empty bounds";
	EXPECT_TRUE(file.root.zones[1].sides.empty());
	ExpectNear(file.root.zones[2].bounds.m_vMax, zoxVec3(4, 4, 4), "sphere maximum");
}

// Damage the reader can live with: a count with the top bit set reads as zero, and a model index
// that names no model becomes -1 with one warning. The file still loads in each case, because the
// remaining parts of the model are usable without the bad value.
TEST(zoxMorvaneCOBFileTest, BadCountsAndIndicesReadAsNone) {
	cobModel topModelCount;
	// Stored in 16 signed bits, 0x8000 is negative, and a negative count reads as no models. Root
	// model index 0, normally the first model, then names nothing, hence the warning about 0
	// models.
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
	// The zone is written without sides while its count claims otherwise. The child added after it
	// checks that the reader consumes no bytes for the bogus count: had it tried to skip sides,
	// the child count would be read from the wrong place.
	box.sideCount = static_cast<int16_t>(0x8001);
	topSideCount.root.zones = {box};
	topSideCount.root.children.push_back(cobComponent());
	// A door as a damaged level gave it: a model index of 99 for its one model.
	cobModel door;
	door.models = {"door.mx"};
	door.root.model = 99;
	cobModel belowNone;
	belowNone.models = {"door.mx"};
	belowNone.root.model = -2;
	// The format's own mark of a side to leave out.
	cobModel nanSide;
	cobZone hull;
	hull.type = 2;
	hull.sides = {{{0, 1, 0, -5}, 0, 0}, {{0, 0, 1, std::numeric_limits<float>::quiet_NaN()}, 0, 0}};
	nanSide.root.zones = {hull};
	const struct {
		const char* name;
		cobModel model;
		size_t models;
		int16_t rootModel;
		size_t children;
		// The one warning, or none.
		const char* warning;
	} cases[] = {
		{"a model count with the top bit set", topModelCount, 0, -1, 0,
			"models/door.cob: component 0: model index 0 names none of the 0 models; it shows none"},
		{"a model index at the model count", beyond, 2, -1, 1,
			"models/door.cob: component 0: model index 2 names none of the 2 models; it shows none"},
		{"a side count with the top bit set", topSideCount, 0, -1, 1, ""},
		{"a door's model index of 99", door, 1, -1, 0,
			"models/door.cob: component 0: model index 99 names none of the 1 models; it shows none"},
		{"a model index below none", belowNone, 1, -1, 0,
			"models/door.cob: component 0: model index -2 names none of the 1 models; it shows none"},
		{"a side whose distance is not a number", nanSide, 0, -1, 0,
			"models/door.cob: component 0: zone 0: side 1 distance nan; the zone goes without the side"},
	};
	for (const auto& c : cases) {
		cobFileContents_s file;
		zoxStr error;
		ASSERT_EQ(Read(levelbuild::WriteCOB(c.model), file, error), COB_OK) << c.name << ": " << error.c_str();
		EXPECT_EQ(file.modelNames.size(), c.models) << c.name;
		EXPECT_EQ(file.root.modelIndex, c.rootModel) << c.name;
		ASSERT_EQ(file.root.children.size(), c.children) << c.name;
		// An empty warning text means that the case must produce none at all. Otherwise there must
		// be exactly one, so a reader that complains twice about the same index fails too.
		if (*c.warning) {
			ASSERT_EQ(file.warnings.size(), 1u) << c.name;
			EXPECT_STREQ(file.warnings[0].c_str(), c.warning) << c.name;
		} else {
			EXPECT_TRUE(file.warnings.empty()) << c.name << ": " << (file.warnings.empty() ? "" : file.warnings[0].c_str());
		}
	}
	cobFileContents_s file;
	zoxStr error;
	ASSERT_EQ(Read(levelbuild::WriteCOB(beyond), file, error), COB_OK);
	// The bad index on the root leaves the rest of the tree alone: index 1 is the last of the two
	// models and stays as written, while 2, equal to the count, was already out of range.
	EXPECT_EQ(file.root.children[0].modelIndex, 1);
	ASSERT_EQ(Read(levelbuild::WriteCOB(topSideCount), file, error), COB_OK);
	EXPECT_TRUE(file.root.zones[0].sides.empty());
}

TEST(zoxMorvaneCOBFileTest, ACutFileIsRefusedNamingTheFileAndField) {
	// The cut positions in the table are byte offsets into this exact model, counted from the
	// front or from the back. Making the name a.mx one letter longer, or giving the root a track,
	// moves the later fields, and the offsets must then be worked out again.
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
	// The loop runs MAX_DEPTH + 1 times around an initial leaf. With the limit of 64 that makes a
	// chain of 66 components numbered 0 to 65; in a chain the number equals the depth, so
	// component 65 is the first one refused and the one the error names.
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
			"models/door.cob: model 0: name: the file ends inside the name"},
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

// A model of a root and one child with a track and a hull, bent by each
// case to a value the model cannot be posed, timed or collided with.
struct cobValueCase_s {
	const char* name;
	// A plain function pointer suffices because the lambdas in the table capture nothing. It
	// changes the child before the model is written, so it works in the file's units and axes,
	// while the errors print engine axes: a half size of {1, 1, -2} is reported as (1, -2, 1).
	void (*bend)(cobComponent& child);
	// Empty: the file is read.
	const char* error;
};

const cobValueCase_s cobValueCases[] = {
	{"a track starting at NaN", [](cobComponent& c) { c.tracks[0].start = std::numeric_limits<float>::quiet_NaN(); },
		"models/door.cob: component 1: track 0: start nan is not a time (-86400 to 86400 seconds)"},
	{"a track lasting for ever", [](cobComponent& c) { c.tracks[0].duration = std::numeric_limits<float>::infinity(); },
		"models/door.cob: component 1: track 0: duration inf is not a time (-86400 to 86400 seconds)"},
	{"a track starting weeks on", [](cobComponent& c) { c.tracks[0].start = 1e6f; },
		"models/door.cob: component 1: track 0: start 1e+06 is not a time (-86400 to 86400 seconds)"},
	// The model tool writes no time below 0: the animation runs forward from the rest pose.
	{"a track starting before the animation", [](cobComponent& c) { c.tracks[0].start = -1.0f; },
		"models/door.cob: component 1: track 0: start -1 is outside 0 to 86400"},
	{"a track lasting less than nothing", [](cobComponent& c) { c.tracks[0].duration = -0.5f; },
		"models/door.cob: component 1: track 0: duration -0.5 is outside 0 to 86400"},
	{"an offset far outside the world", [](cobComponent& c) { c.tracks[0].type = 0, c.tracks[0].offset = {0, 1e30f, 0}; },
		"models/door.cob: component 1: track 0: offset (0, 0, 1e+30) is not a direction (finite, within 40000 on an axis)"},
	{"an axis that is not a number",
		[](cobComponent& c) { c.tracks[0].type = 1, c.tracks[0].axis = {0, std::numeric_limits<float>::quiet_NaN(), 0}; },
		"models/door.cob: component 1: track 0: axis (0, 0, nan) is not a direction (finite, within 40000 on an axis)"},
	{"a pivot at infinity",
		[](cobComponent& c) { c.tracks[0].type = 1, c.tracks[0].pivot = {std::numeric_limits<float>::infinity(), 0, 0}; },
		"models/door.cob: component 1: track 0: pivot (inf, 0, 0) is not a finite position"},
	{"an angle that is not a number",
		[](cobComponent& c) { c.tracks[0].type = 1, c.tracks[0].degrees = std::numeric_limits<float>::quiet_NaN(); },
		"models/door.cob: component 1: track 0: angle nan is not a finite number"},
	{"a zone dealing infinite damage", [](cobComponent& c) { c.zones[0].damage = std::numeric_limits<float>::infinity(); },
		"models/door.cob: component 1: zone 0: damage inf is outside -1e+06 to 1e+06"},
	{"a zone centred at NaN", [](cobComponent& c) { c.zones[0].centre.x = std::numeric_limits<float>::quiet_NaN(); },
		"models/door.cob: component 1: zone 0: centre (nan, 0, 0) is not a finite position"},
	{"a zone of negative size", [](cobComponent& c) { c.zones[0].halfSize = {1, 1, -2}; },
		"models/door.cob: component 1: zone 0: half size (1, -2, 1) is not a size (0 to 80000 on each axis)"},
	{"a side facing infinity", [](cobComponent& c) { c.zones[0].sides[0].plane[0] = std::numeric_limits<float>::infinity(); },
		"models/door.cob: component 1: zone 0: side 0 (inf, 0, 1) is not a direction (finite, within 40000 on an axis)"},
	{"a side dealing damage that is not a number",
		[](cobComponent& c) { c.zones[0].sides[0].damage = std::numeric_limits<float>::quiet_NaN(); },
		"models/door.cob: component 1: zone 0: side 0 damage nan is outside -1e+06 to 1e+06"},
	// The format's own mark of a side to leave out.
	{"a side whose distance is not a number",
		[](cobComponent& c) { c.zones[0].sides[0].plane[3] = std::numeric_limits<float>::quiet_NaN(); }, ""},
};

TEST(zoxMorvaneCOBFileTest, ValuesTheModelCannotUseAreRefusedNamingTheComponentAndField) {
	for (const cobValueCase_s& c : cobValueCases) {
		cobModel model;
		model.models = {"a.mx"};
		cobComponent child;
		// Every case bends this same child, which is component 1, with one morph track and a hull
		// of one side. Cases that need a translate or rotate track change the type of track 0 in
		// place, so the expected texts always speak of track 0, zone 0 and side 0.
		child.tracks = {Morph(0, 1)};
		cobZone hull;
		hull.type = 2;
		hull.sides = {cobSide()};
		child.zones = {hull};
		c.bend(child);
		model.root.children.push_back(child);
		cobFileContents_s file;
		zoxStr error;
		// One expression covers both outcomes: a case with an error text must be refused as
		// damaged, and one with an empty text must load. The next check then also requires the
		// error string to stay empty after a successful read.
		EXPECT_EQ(Read(levelbuild::WriteCOB(model), file, error), *c.error ? COB_DAMAGED : COB_OK) << c.name;
		EXPECT_STREQ(error.c_str(), c.error) << c.name;
	}
}

// The tree -----------------------------------------------------------------

constexpr float TICKS = 50.704227f;

// Seconds of a time given in ticks, as the file holds it.
float Seconds(float ticks) {
	// The inverse of the reader's conversion: Seconds(10) is about 0.1972, which the reader
	// multiplies back to 10 ticks. The round trip is in floats, so tests that need the exact edge
	// of a track take start and duration from the loaded track instead.
	return ticks / TICKS;
}

// Three panels of one section; frame f lifts the third panel (vertices 8 to
// 11, rewritten by records 0 to 3) to height 10 + 100 f.
levelbuild::mxModel Part(int frames) {
	levelbuild::mxModel model;
	model.textures = {"skin.png"};
	levelbuild::mxList list;
	levelbuild::mxSection section;
	for (int p = 0; p < 3; ++p) {
		levelbuild::AddPanel(list, section, 100.0f * static_cast<float>(p), 0.0f, 10.0f, 64.0f, {200, 100, 50, 255});
	}
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	// Without frames the loop adds nothing and the model cannot morph; the fixture writes frame.mx
	// that way and leaf.mxa with three frames. The heights are then 10, 110 and 210, spaced evenly
	// so that a morph fraction can be read straight off the height: halfway between the last two
	// is 160.
	for (int f = 0; f < frames; ++f) {
		levelbuild::mxFrame frame;
		std::vector<levelbuild::mxFrameRecord> records(4);
		for (int k = 0; k < 4; ++k) {
			// The height goes into the file's y, which is up there, and shows up as z in the
			// vertices the tests look at. All four records share one position, so looking at
			// vertex 8 alone is enough.
			records[k].position = {200.0f, 10.0f + 100.0f * static_cast<float>(f), 0.0f};
		}
		frame.sections.push_back(records);
		model.frames.push_back(frame);
	}
	return model;
}

class FakePartBuffer final : public zoxRHIBuffer {
public:
	// The bytes start out as zeros and are overwritten only when data is given, so a buffer
	// allocated without contents still has defined values to read.
	FakePartBuffer(const void* data, unsigned int count, unsigned int size) : bytes(count * size) {
		if (data) {
			std::memcpy(bytes.data(), data, bytes.size());
		}
	}
	// Mapping hands out the backing store directly, whatever range or access is asked for. Writes
	// are therefore visible to the tests at once, and UnMap has nothing to do.
	void* Map(rBufferAccessType_t, bool, unsigned int, unsigned int) override { return bytes.data(); }
	void UnMap() override {}
	bool IsMapped() const override { return false; }
	// Valid only for a buffer holding mxVtx_s vertices, and the index is not checked against the
	// size. The morph test uses it both to plant a marker value and to see whether the model wrote
	// over it.
	mxVtx_s& Vertex(uint32_t i) { return reinterpret_cast<mxVtx_s*>(bytes.data())[i]; }
	std::vector<unsigned char> bytes;
};

// Replaces just the two buffer allocators of the null render state, so that vertex data written by
// a model lands in memory a test can inspect. Other render calls keep the behaviour of the base
// class.
class PartBufferState final : public NullRenderState {
public:
	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride, rBufferUsage_t) override {
		return new FakePartBuffer(data, count, stride);
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int size, rBufferUsage_t) override {
		return new FakePartBuffer(data, count, size);
	}
};

// An owner that records the sounds it is asked to play.
class RecordingOwner final : public zoxMorvaneObject {
public:
	uint32_t PlaySFX(int32_t id, bool loop, float pitch) override {
		// Every request is kept in order, repeats included, so the length of the list tells how
		// often a sound was played and not just which one.
		played.push_back(id);
		static_cast<void>(loop);
		static_cast<void>(pitch);
		return 0;
	}
	std::vector<int32_t> played;
};

class zoxMorvaneComponentedObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_pPrevious = zoxRHI::cState;
		// The render state is a global pointer, so the previous one is remembered here and put
		// back in TearDown; without that, later tests would use a state that died with this
		// fixture.
		zoxRHI::cState = &state;
		// An origin away from zero, with a different value on each axis, makes a pose fail if it
		// forgets the owner's position, adds it twice or mixes up two axes.
		owner->m_vOrigin = zoxVec3(1000.0f, -500.0f, 250.0f);
		ASSERT_TRUE(harness.WriteFile("models/parts/frame.mx", levelbuild::WriteMX(Part(0))));
		ASSERT_TRUE(harness.WriteFile("models/parts/leaf.mxa", levelbuild::WriteMX(Part(3))));
	}
	void TearDown() override {
		// The object goes first, while the fake render state is still installed, because its
		// models may hold buffers made by that state.
		object.reset();
		zoxRHI::cState = m_pPrevious;
	}

	// Writes models/test.cob and loads it into a fresh object.
	bool Load(const cobModel& model, zoxMorvaneObject* by) {
		EXPECT_TRUE(harness.WriteFile("models/test.cob", levelbuild::WriteCOB(model)));
		// A new object each time, so nothing posed or loaded by an earlier call carries over; the
		// previous one is destroyed by this assignment. Pointers and references into the old tree,
		// such as those from Root(), are dead after the call.
		object = std::make_unique<zoxMorvaneComponentedObject>();
		return object->LoadFromFile(zoxStr("models/test.cob"), zoxStr("models/parts/"), by);
	}
	bool Warned(const std::string& text) const {
		for (const auto& line : printed.lines()) {
			// Matches part of a line, and searches everything recorded since the last clear. A
			// test that repeats the same warning in several cases has to call printed.clear() in
			// between, or an earlier case would satisfy a later one.
			if (line.text.find(text) != std::string::npos) {
				return true;
			}
		}
		return false;
	}
	// Origin and bounds centre are read from the owner at the moment of the call, so a test may
	// move the owner between poses. The owner is needed here even where the loaded tree has none
	// of its own.
	void Pose(float time) { object->Update(owner->m_vOrigin, time, 0, owner->m_bounds.Center()); }
	const zoxMorvaneComponent& Root() const { return object->m_root; }

	PartBufferState state;
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	std::unique_ptr<RecordingOwner> owner = std::make_unique<RecordingOwner>();
	std::unique_ptr<zoxMorvaneComponentedObject> object;

private:
	zoxRHIState* m_pPrevious = nullptr;
};

TEST_F(zoxMorvaneComponentedObjectTest, FilesThatCannotBeUsedAreRefusedWithAWarningKeepingTheOldTree) {
	cobModel good;
	good.models = {"frame.mx"};
	good.root.model = 0;
	cobModel version1 = good;
	version1.version = 1;
	cobModel version3 = good;
	version3.version = 3;
	cobModel magic = good;
	magic.magic[2] = 'm';
	std::vector<uint8_t> cut = levelbuild::WriteCOB(good);
	// The last byte belongs to the root's child count, so all fields before it read normally. The
	// refusal comes at the very end of the file, when a reader that filled the live tree as it
	// went would already have replaced it.
	cut.pop_back();
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		const char* warning;
	} cases[] = {
		{"version 1", levelbuild::WriteCOB(version1),
			"zoxMorvaneComponentedObject::LoadFromFile - Incompatible COB file models/bad.cob"},
		{"version 3", levelbuild::WriteCOB(version3),
			"zoxMorvaneComponentedObject::LoadFromFile - Incompatible COB file models/bad.cob"},
		{"a wrong magic byte", levelbuild::WriteCOB(magic),
			"zoxMorvaneComponentedObject::LoadFromFile - Incompatible COB file models/bad.cob"},
		{"a cut file", cut,
			"zoxMorvaneComponentedObject::LoadFromFile - models/bad.cob: component 0: child count: the file ends early"},
		{"no file", {}, "zoxMorvaneComponentedObject::LoadFromFile - Unable to locate models/none.cob"},
	};
	for (const auto& c : cases) {
		// Loaded without an owner, so the owner checked after the failed load can only have come
		// from that second call.
		ASSERT_TRUE(Load(good, nullptr)) << c.name;
		// The address is kept to compare after the refusal: the same pointer proves that the model
		// was left in place, and not dropped and loaded again under the same name.
		zoxMorvaneMXRenderResource* model = object->m_models[0].Get();
		const bool exists = !c.bytes.empty();
		if (exists) {
			ASSERT_TRUE(harness.WriteFile("models/bad.cob", c.bytes)) << c.name;
		}
		// Three of the cases expect the identical text for models/bad.cob, so warnings from the
		// previous round must be gone before the load.
		printed.clear();
		EXPECT_FALSE(object->LoadFromFile(zoxStr(exists ? "models/bad.cob" : "models/none.cob"), zoxStr("x/"),
			owner.get()))
			<< c.name;
		EXPECT_TRUE(Warned(c.warning)) << c.name;
		ASSERT_EQ(object->m_models.Length(), 1u) << c.name;
		EXPECT_EQ(object->m_models[0].Get(), model) << c.name << ": the old models stay";
		EXPECT_EQ(Root().m_modelIndex, 0) << c.name;
		EXPECT_EQ(object->m_pOwner.Get(), owner.get()) << c.name << ": the owner is bound before the file opens";
		EXPECT_EQ(Root().m_pCOBOwner, object.get()) << c.name;
	}
}

// Numbers are given on the way down: the root is 0, its first child 1, that child's own child 2,
// and only then the second child 3. Numbering level by level would swap the last two.
TEST_F(zoxMorvaneComponentedObjectTest, ComponentsAreNumberedDepthFirstAndShowTheirModels) {
	cobModel model;
	model.models = {"frame.mx", "leaf.mxa"};
	model.root.model = 1;
	cobComponent first;
	first.model = 0;
	cobComponent grandchild;
	grandchild.model = 2;
	cobTrack sound;
	sound.type = 3;
	sound.property = 1;
	sound.sound = "";
	grandchild.tracks = {sound};
	first.children = {grandchild};
	model.root.children = {first, cobComponent()};
	ASSERT_TRUE(Load(model, owner.get()));
	EXPECT_EQ(object->m_fileName, zoxStr("models/test.cob"));
	ASSERT_EQ(object->m_models.Length(), 2u);
	EXPECT_EQ(object->m_models[0]->m_fileName, zoxStr("models/parts/frame.mx"));
	EXPECT_EQ(object->m_models[1]->m_fileName, zoxStr("models/parts/leaf.mxa"));
	// The reference comes from the slot in m_models; the component that shows the model adds none.
	// Clearing the slot is thus enough to let the model go, and Model() must be asked again
	// afterwards.
	EXPECT_EQ(object->m_models[1]->GetRefCount(), 1) << "one counted reference per name";
	const struct {
		const char* name;
		const zoxMorvaneComponent& component;
		int32_t index;
		zoxMorvaneMXRenderResource* model;
	} cases[] = {
		{"root", Root(), 0, object->m_models[1].Get()},
		{"first child", Root().m_children[0], 1, object->m_models[0].Get()},
		{"grandchild, model index at the count", Root().m_children[0].m_children[0], 2, nullptr},
		{"second child", Root().m_children[1], 3, nullptr},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.component.m_index, c.index) << c.name;
		EXPECT_EQ(c.component.Model(), c.model) << c.name;
	}
	const zoxMorvaneComponent::cobAnimTrans_t& track = Root().m_children[0].m_children[0].m_tracks[0];
	EXPECT_EQ(track.property.soundId, 0) << "an empty sound name";
	EXPECT_EQ(track.property.value, 0xFFFF);
}

// Resources of the test's model folder still listed with the renderer.
int ListedParts() {
	int listed = 0;
	zoxRenderResource::ForEach([&listed](zoxRenderResource& resource) {
		auto* model = dynamic_cast<zoxMorvaneMXRenderResource*>(&resource);
		// Building a std::string makes this a comparison of text; two bare character pointers
		// would compare as addresses.
		if (model && model->m_fileName.c_str() == std::string("models/parts/frame.mx")) {
			++listed;
		}
	});
	return listed;
}

// Where the last reference is dropped decides when a model leaves the renderer's list: at once on
// the main thread, or when the recorded command is run if another thread dropped it. The same file
// name twice gives two separate resources, so both counts are 2 and not 1.
TEST_F(zoxMorvaneComponentedObjectTest, DestroyingTheObjectReleasesItsModelsThroughTheMainThread) {
	cobModel model;
	model.models = {"frame.mx", "frame.mx"};
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	// The command list is shared by all tests in the process and may have been set up by an
	// earlier one, so it is initialised only when needed.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	const struct {
		const char* name;
		bool gameThread;
		int listedAfterDrop;
	} cases[] = {
		{"dropped on the main thread: released at once", false, 0},
		{"dropped on the game thread: released when the main thread runs the command", true, 2},
	};
	for (const auto& c : cases) {
		ASSERT_TRUE(Load(model, owner.get())) << c.name;
		ASSERT_EQ(ListedParts(), 2) << c.name << ": each name is a resource of its own";
		if (c.gameThread) {
			std::thread game([this] { object.reset(); });
			// Joining before counting makes sure the drop has finished; what is still listed
			// afterwards is waiting for the command and not for the thread.
			game.join();
		} else {
			object.reset();
		}
		EXPECT_EQ(ListedParts(), c.listedAfterDrop) << c.name;
		// Runs what the game thread recorded. In the main-thread case the models are already gone,
		// and the run must leave the count at 0.
		zoxRender::cCommands->RunCommands(zoxRender::cCommands->GetCurrentIndex());
		EXPECT_EQ(ListedParts(), 0) << c.name;
	}
}

TEST_F(zoxMorvaneComponentedObjectTest, ANullOwnerReadsTheFileButDoesNotPose) {
	cobTrack lift;
	lift.type = 0;
	lift.offset = {0, 100, 0};
	cobModel model;
	model.root.tracks = {lift, State(1, 1.5f, 1)};
	const struct {
		const char* name;
		zoxMorvaneObject* owner;
		zoxVec3 origin;
	} cases[] = {
		{"no owner", nullptr, zoxVec3()},
		{"an owner", owner.get(), owner->m_vOrigin + zoxVec3(0, 0, 100)},
	};
	// The same file is read twice. The mid time comes out of the file and is set either way: 1.5 s
	// is 76.05634 ticks. The pose needs an owner: with one, loading already poses the tree at time
	// 0, where the lift counts as complete and puts the root 100 above the owner.
	for (const auto& c : cases) {
		ASSERT_TRUE(Load(model, c.owner)) << c.name;
		EXPECT_NEAR(object->m_fMidTime, 76.05634f, 1e-3f) << c.name;
		ExpectNear(Root().m_state.origin, c.origin, c.name);
	}
}

TEST_F(zoxMorvaneComponentedObjectTest, ATranslateTrackMovesByItsProgress) {
	cobTrack lift;
	lift.type = 0;
	lift.duration = Seconds(10.0f);
	lift.offset = {0, 100, 0};
	cobModel model;
	model.root.tracks = {lift};
	ASSERT_TRUE(Load(model, owner.get()));
	const struct {
		float time;
		zoxVec3 offset;
	} cases[] = {
		{5.0f, zoxVec3(0, 0, 50)},
		{20.0f, zoxVec3(0, 0, 100)},
	};
	// The lift covers 100 units in 10 ticks, so tick 5 gives 50. At tick 20 the progress is held
	// at 1 and the part stays at 100 instead of rising to 200.
	for (const auto& c : cases) {
		Pose(c.time);
		ExpectNear(Root().m_state.origin, owner->m_vOrigin + c.offset, "origin", 1e-2f);
	}
}

TEST_F(zoxMorvaneComponentedObjectTest, ARotateTrackTurnsAboutItsPivot) {
	const zoxVec3 pivot(100, 50, 0);
	cobTrack turn;
	turn.type = 1;
	turn.duration = Seconds(10.0f);
	turn.axis = {0, 1, 0};
	// The pivot is defined in engine axes for the expectations and has y and z swapped for the
	// file; the reader swaps them back.
	turn.pivot = {pivot.x, pivot.z, pivot.y};
	turn.degrees = 90.0f;
	cobModel model;
	model.root.tracks = {turn};
	ASSERT_TRUE(Load(model, owner.get()));
	Pose(10.0f);
	const struct {
		const char* name;
		zoxVec3 point;
		zoxVec3 world;
	} cases[] = {
		{"the pivot stays", pivot, pivot},
		{"a point beside it turns a quarter about the up axis", pivot + zoxVec3(10, 0, 0), pivot + zoxVec3(0, 10, 0)},
	};
	for (const auto& c : cases) {
		// The world matrix leaves out the translation of the pose, so the origin is added by hand;
		// taking off the owner's position gives a result relative to the owner. The inverse just
		// below covers both parts: it takes a full world position and returns the part's own
		// coordinates.
		const zoxVec3 world = Root().m_state.world.TransformPoint(c.point) + Root().m_state.origin - owner->m_vOrigin;
		ExpectNear(world, c.world, c.name, 0.05f);
		const zoxVec3 back = Root().m_state.inverse.TransformPoint(world + owner->m_vOrigin);
		ExpectNear(back, c.point, "the inverse maps back", 0.05f);
		// The display transform blends between poses over time. Resetting both interpolators makes
		// it show the current pose, so it can be compared with the state.
		object->m_root.m_rotationInterp.Reset();
		object->m_root.m_originInterp.Reset();
		const zoxVec3 shown = Root().GetTransform().TransformPoint(c.point) - owner->m_vOrigin;
		// Through the quaternion and its fast square root: close, not exact.
		ExpectNear(shown, c.world, "the display transform shows the pose", 0.5f);
	}
}

TEST_F(zoxMorvaneComponentedObjectTest, ASoundPlaysOnceWhenTimePassesItsStart) {
	cobTrack sound;
	sound.type = 3;
	sound.property = 1;
	sound.sound = "door_open";
	sound.start = Seconds(30.0f);
	cobModel model;
	model.root.tracks = {sound};
	const std::string shader = "sounds [1] = { volume_min = 100 volume_max = 100 type = 12 weight = 1 "
		"{ wavefile = \"door.wav\" latentVolume = 1 } }\n";
	ASSERT_TRUE(harness.WriteFile("sounds/shaders/door_open.zsnd", std::vector<uint8_t>(shader.begin(), shader.end())));
	ASSERT_TRUE(Load(model, owner.get()));
	const int32_t id = Root().m_tracks[0].property.soundId;
	ASSERT_EQ(id, 12) << "looked up as sounds/shaders/door_open.zsnd";
	const struct {
		float time;
		size_t plays;
	} steps[] = {{29.0f, 0}, {30.0f, 1}, {30.0f, 1}, {29.0f, 1}, {30.0f, 2}};
	// A sound fires when a pose moves time from before the track's start to it or past it. Posing
	// again at 30 does not cross the start, and going back to 29 plays nothing but arms it again,
	// so the last step brings the count to 2.
	for (const auto& step : steps) {
		Pose(step.time);
		EXPECT_EQ(owner->played.size(), step.plays) << "at " << step.time;
	}
	EXPECT_EQ(owner->played.back(), id);
}

TEST_F(zoxMorvaneComponentedObjectTest, MorphProgressIsSentToTheModelOnceWhenItChanges) {
	cobModel model;
	model.models = {"leaf.mxa"};
	model.root.model = 0;
	// Two morphs back to back over ticks 0 to 10 and 10 to 20. At tick 15 the first is complete
	// and the second half done, so the height lies halfway from frame 1 to frame 2: 110 + 0.5 *
	// 100 = 160. At 17.5 the fraction is 0.75 and the height 185.
	model.root.tracks = {Morph(0, Seconds(10.0f)), Morph(Seconds(10.0f), Seconds(10.0f))};
	ASSERT_TRUE(Load(model, owner.get()));
	zoxMorvaneMXRenderResource& part = *object->m_models[0];
	part.OnRHIInit();
	ASSERT_EQ(part.FrameCount(), 3u);
	// The cast holds because this model's buffers were made by PartBufferState in the OnRHIInit
	// call above. Before that call there is no buffer to fetch.
	auto* buffer = static_cast<FakePartBuffer*>(part.m_groups[0].animVertexBuffer.Get());
	const struct {
		const char* name;
		float time;
		int32_t completed, current;
		float fraction;
		float height;
	} steps[] = {
		{"the first done, the second half way", 15.0f, 1, 2, 0.5f, 160.0f},
		{"the same values are not sent again", 15.0f, 1, 2, 0.5f, -1.0f},
		{"new progress is sent", 17.5f, 1, 2, 0.75f, 185.0f},
	};
	for (const auto& step : steps) {
		// The marker shows whether the model was written to: it survives the second step, whose
		// morph values equal those already sent, and is overwritten in the other two.
		buffer->Vertex(8).z = -1.0f;
		Pose(step.time);
		EXPECT_EQ(Root().m_completedMorph, step.completed) << step.name;
		EXPECT_EQ(Root().m_currentMorph, step.current) << step.name;
		EXPECT_FLOAT_EQ(Root().m_fMorphFraction, step.fraction) << step.name;
		EXPECT_NEAR(buffer->Vertex(8).z, step.height, 1e-3f) << step.name;
	}

	// Posed on the game thread, the morph waits in the frame's commands for
	// the main thread, holding the model until it has run.
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	ASSERT_TRUE(zoxRender::cCommands->IsEnabled());
	buffer->Vertex(8).z = -1.0f;
	std::thread game([this] { Pose(25.0f); });
	game.join();
	EXPECT_EQ(buffer->Vertex(8).z, -1.0f) << "recorded, not run";
	EXPECT_EQ(part.GetRefCount(), 2) << "the command holds the model";
	zoxRender::cCommands->RunCommands(zoxRender::cCommands->GetCurrentIndex());
	EXPECT_NEAR(buffer->Vertex(8).z, 210.0f, 1e-3f) << "both done: the last frame";
	EXPECT_EQ(part.GetRefCount(), 1) << "the run command lets the model go";
}

TEST_F(zoxMorvaneComponentedObjectTest, StateSixShedsTheModelOnceIntoShrapnel) {
	cobModel model;
	model.models = {"frame.mx"};
	model.root.model = 0;
	model.root.tracks = {State(6, Seconds(10.0f), Seconds(5.0f))};
	ASSERT_TRUE(Load(model, owner.get()));
	object->m_models[0]->OnRHIInit();
	// Taken before the first pose, because the slot is emptied when the model is shed and could
	// not be asked for its bounds afterwards.
	const zoxVec3 centre = object->m_models[0]->m_bounds.Center();
	zoxGame::cParticleManager->BeginRecord();
	zoxGame::cParticleManager->ClearRecord();
	const struct {
		const char* name;
		float time;
		bool shown;
		size_t shrapnel;
	} steps[] = {
		{"before the track", 9.0f, true, 0},
		{"at its start", 10.0f, false, 1},
		{"later", 12.0f, false, 1},
	};
	// Crossing tick 10 does several things at once: the slot is emptied, the component's model
	// index becomes -1, it stops being solid and one particle effect is spawned. The pose at tick
	// 12 is still within the track's 5 ticks and must not spawn another.
	for (const auto& step : steps) {
		Pose(step.time);
		EXPECT_EQ(Root().Model() != nullptr, step.shown) << step.name;
		EXPECT_EQ(Root().m_modelIndex, step.shown ? 0 : -1) << step.name;
		EXPECT_EQ((Root().m_flags & zoxMorvaneComponent::FLAG_SOLID) != 0, step.shown) << step.name;
		EXPECT_EQ(zoxGame::cParticleManager->Record().size(), step.shrapnel) << step.name;
	}
	// A copy, since the record is cleared and recording ended before the checks. Doing that first
	// keeps a failed assertion below from leaving the recorder on for later tests.
	const std::vector<particleSpawnRecord_s> spawned = zoxGame::cParticleManager->Record();
	zoxGame::cParticleManager->ClearRecord();
	zoxGame::cParticleManager->EndRecord();
	ASSERT_EQ(spawned.size(), 1u);
	EXPECT_EQ(spawned[0].owner, owner.get());
	ExpectNear(spawned[0].origin, owner->m_vOrigin + centre, "at the model's centre in the pose before");
	EXPECT_EQ(spawned[0].colour, zoxColor(255, 255, 255, 255));
	EXPECT_FALSE(object->m_models[0].IsValid()) << "the slot is emptied";
}

TEST_F(zoxMorvaneComponentedObjectTest, UndoStepsThePosesBack) {
	cobTrack lift;
	lift.type = 0;
	lift.duration = Seconds(10.0f);
	lift.offset = {0, 100, 0};
	cobModel model;
	model.root.tracks = {lift};
	model.root.children = {cobComponent()};
	ASSERT_TRUE(Load(model, owner.get()));
	// Ten units per tick give heights 20, 40 and 60, leaving the tree at 60 with 40 and 20 as its
	// history. The first undo brings back 40 with 20 behind it and time 4. The second has nothing
	// older to fetch, so 20 fills both places and the time stays at 4.
	Pose(2.0f);
	Pose(4.0f);
	Pose(6.0f);
	const zoxVec3 base = owner->m_vOrigin;
	const struct {
		const char* name;
		float height, previous;
		float time;
	} steps[] = {
		{"one undo: the previous pose and time", 40.0f, 20.0f, 4.0f},
		{"two undos: the oldest pose is held twice", 20.0f, 20.0f, 4.0f},
	};
	for (const auto& step : steps) {
		object->m_root.UndoAnimation();
		// The child has no tracks and simply follows the root, yet it keeps a history of its own.
		// Checking both shows that the undo goes down the tree.
		for (const zoxMorvaneComponent* component : {&Root(), &Root().m_children[0]}) {
			ExpectNear(component->m_state.origin, base + zoxVec3(0, 0, step.height), step.name, 1e-2f);
			ExpectNear(component->m_prevState.origin, base + zoxVec3(0, 0, step.previous), step.name, 1e-2f);
			EXPECT_EQ(component->m_fTime, step.time) << step.name;
		}
	}
}

// An owner whose bounds are its model's root, as scenery's are.
class ModelBoundOwner final : public zoxMorvaneObject {
public:
	void UpdateBoundingBox() override {
		// Falls back to the owner's own origin while no model is set. Otherwise the box follows
		// the root's pose, so the centre moves with the animation although m_vOrigin stays where
		// it is.
		const zoxVec3 at = model ? model->m_root.m_state.origin : m_vOrigin;
		m_bounds = zoxBound(at - zoxVec3(10, 10, 10), at + zoxVec3(10, 10, 10));
	}
	const zoxMorvaneComponentedObject* model = nullptr;
};

TEST_F(zoxMorvaneComponentedObjectTest, TheOwnerFollowsItsBoundsCentreThroughThePortals) {
	zoxMorvaneLevel level;
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
	ScopedGameLevel installed(level);
	ModelBoundOwner mover;
	mover.m_vOrigin = zoxVec3(800, 512, 64);
	mover.m_dwGroup = 0;
	cobTrack slide;
	slide.type = 0;
	slide.duration = Seconds(10.0f);
	slide.offset = {400, 0, 0};
	cobModel model;
	model.root.tracks = {slide};
	ASSERT_TRUE(harness.WriteFile("models/slide.cob", levelbuild::WriteCOB(model)));
	object = std::make_unique<zoxMorvaneComponentedObject>();
	// Set before the load, because loading with an owner poses the tree at once and the owner's
	// bounds should already follow the model then.
	mover.model = object.get();
	ASSERT_TRUE(object->LoadFromFile(zoxStr("models/slide.cob"), zoxStr("models/parts/"), &mover));
	const struct {
		const char* name;
		float time;
		uint32_t group;
	} steps[] = {
		{"short of the opening", 4.0f, 0},
		{"through the opening", 10.0f, 1},
		{"back through it", 0.0f, 0},
	};
	// The slide takes the centre from x 800 towards 1200, and the first room ends at x 1024. Tick
	// 4 gives 960, still in group 0; tick 10 gives 1200, in group 1; tick 0 returns to 800. Each
	// step hands in the group and centre left by the one before, which is where the search through
	// the portals starts.
	for (const auto& step : steps) {
		object->Update(mover.m_vOrigin, step.time, static_cast<uint16_t>(mover.m_dwGroup), mover.m_bounds.Center());
		EXPECT_EQ(mover.m_dwGroup, step.group) << step.name;
		EXPECT_TRUE(mover.IsLinkedToGroup(step.group)) << step.name;
	}
	// The object belongs to the fixture and would outlive the local mover it points to, so it is
	// dropped here. The mover is then taken out of its group while the level still exists.
	object.reset();
	mover.UnlinkGroup();
}

TEST_F(zoxMorvaneComponentedObjectTest, UpdateWithoutAnOwnerChangesNothing) {
	cobTrack lift;
	lift.type = 0;
	lift.offset = {0, 100, 0};
	cobModel model;
	model.root.tracks = {lift};
	ASSERT_TRUE(Load(model, nullptr));
	// Without an owner the whole update is skipped, the time included: m_fTime stays 0 even though
	// 30 was passed in, and the lift that would be complete by then does not show.
	object->Update(zoxVec3(5, 5, 5), 30.0f, 0, zoxVec3());
	EXPECT_EQ(Root().m_fTime, 0.0f);
	EXPECT_EQ(Root().m_state.origin, zoxVec3());
	EXPECT_EQ(Root().m_state.world, zoxMatrix());
}

// Collision, states and explosion ------------------------------------------

using traceResult_t = zoxMorvaneComponentedObject::cobTraceResult_t;

cobTrack Translate(float start, float duration, levelbuild::mxvVec3 offset) {
	cobTrack track;
	track.type = 0;
	track.start = start;
	track.duration = duration;
	track.offset = offset;
	return track;
}

// A root hull of 200 units about the origin whose -x side is written twice
// (index 6 the later copy), a child hull reaching from x 50 to 250 and a
// child 1000 units ahead with a sphere of radius 100 about its origin.
cobModel TracedTree(bool shedRoot) {
	cobModel model;
	model.models = {"frame.mx"};
	model.root.model = 0;
	cobZone root = levelbuild::BoxZone({0, 0, 0}, {100, 100, 100}, 2);
	// Side 1 of the box faces -x. Its copy lies in the same plane, so a trace from that side meets
	// both at the same fraction, and the expected index shows which of them won.
	cobSide later = root.sides[1];
	later.flag = 1;
	root.sides.push_back(later);
	model.root.zones = {root};
	if (shedRoot) {
		// State 6 starting at 0 takes effect in the pose made while loading, so the root has
		// already lost its model and its solidity before the first trace.
		model.root.tracks = {State(6, 0, 1)};
	}
	cobComponent hull;
	hull.zones = {levelbuild::BoxZone({150, 0, 0}, {100, 100, 100}, 2)};
	cobComponent ahead;
	// File z is engine y, so the child stands at y 1000. With no duration the move is complete
	// from time 0, and no extra pose is needed before tracing.
	ahead.tracks = {Translate(0, 0, {0, 0, 1000})};
	ahead.zones = {levelbuild::SphereZone(100)};
	model.root.children = {hull, ahead};
	return model;
}

TEST_F(zoxMorvaneComponentedObjectTest, TracesFindTheNearestSolidZone) {
	enum ownerBounds_e { WIDE, TIGHT, CLEARED };
	const struct {
		const char* name;
		bool shedRoot;
		ownerBounds_e bounds;
		zoxVec3 start, end;
		float radius;
		bool hit;
		float fraction;
		zoxVec3 normal, point;
		uint32_t component;
		int side;
	} cases[] = {
		{"from outside: of two sides at one fraction the later", false, WIDE, {-400, 0, 0}, {400, 0, 0}, 0, true,
			0.375f, {-1, 0, 0}, {-100, 0, 0}, 0, 6},
		{"the radius moves the sides out", false, WIDE, {-400, 0, 0}, {400, 0, 0}, 20, true, 0.35f, {-1, 0, 0},
			{-120, 0, 0}, 0, 6},
		{"starting and ending inside: the nearest face, children skipped", false, WIDE, {60, 0, 0}, {80, 0, 0}, 0,
			true, 0.0f, {1, 0, 0}, {60, 0, 0}, 0, 0},
		{"a shed root is passed, its child traced", true, WIDE, {-400, 0, 0}, {400, 0, 0}, 0, true, 0.5625f,
			{-1, 0, 0}, {50, 0, 0}, 1, 1},
		{"inside a shed root: the child's nearest face", true, WIDE, {60, 0, 0}, {80, 0, 0}, 0, true, 0.0f,
			{-1, 0, 0}, {60, 0, 0}, 1, 1},
		{"missing the owner's bounds looks at no zone", false, TIGHT, {-400, 150, 0}, {400, 150, 0}, 100, false,
			1.0f, {}, {}, 0, -1},
		{"the same trace without owner bounds reaches the zone", false, CLEARED, {-400, 150, 0}, {400, 150, 0},
			100, true, 0.25f, {-1, 0, 0}, {-200, 150, 0}, 0, 6},
		{"a sphere about its component's origin", false, WIDE, {-400, 1000, 0}, {400, 1000, 0}, 0, true, 0.375f,
			{-1, 0, 0}, {-100, 1000, 0}, 2, -1},
		{"passing everything", false, WIDE, {-400, 500, 0}, {400, 500, 0}, 0, false, 1.0f, {}, {}, 0, -1},
	};
	owner->m_fRadius = 2000.0f;
	const zoxVec3 o = owner->m_vOrigin;
	// The traces run 800 units from x -400. The root's face at -100 is 300 units in, giving 0.375;
	// a radius of 20 moves it out to -120, giving 0.35. Past a shed root the child's face at 50
	// gives 450 / 800 = 0.5625. Starting inside gives fraction 0 and the start point, with the
	// normal of the closest face.
	for (const auto& c : cases) {
		ASSERT_TRUE(Load(TracedTree(c.shedRoot), owner.get())) << c.name;
		if (c.bounds == TIGHT) {
			// The trace passes at y 150, beyond these bounds but within the zone once it is grown
			// by the radius of 100. The radius is not added to the owner's bounds, so the trace is
			// rejected before a zone is looked at; cleared bounds switch that early test off.
			owner->m_bounds = zoxBound(o - zoxVec3(100, 100, 100), o + zoxVec3(100, 100, 100));
		} else if (c.bounds == CLEARED) {
			owner->m_bounds.Clear();
		}
		traceResult_t result;
		// A leftover value in the result must not limit the search: the hits at 0.5625 lie beyond
		// it and still have to be found.
		result.fraction = 0.5f;
		const bool hit = object->Raytrace(o + c.start, o + c.end, c.radius, result);
		ASSERT_EQ(hit, c.hit) << c.name;
		if (!c.hit) {
			// A miss leaves the zone null, and callers can go by that as well as by the return
			// value. The table has no component to compare for such a case, so the rest is passed
			// over.
			EXPECT_EQ(result.zone, nullptr) << c.name;
			continue;
		}
		EXPECT_NEAR(result.fraction, c.fraction, 1e-3f) << c.name;
		ExpectNear(result.normal, c.normal, c.name, 3e-3f);
		ExpectNear(result.hitPoint, o + c.point, c.name, 0.2f);
		zoxMorvaneComponent* component = object->GetComponentFromIndex(c.component);
		ASSERT_NE(component, nullptr) << c.name;
		EXPECT_EQ(result.zone, &component->m_zones[0]) << c.name;
		EXPECT_EQ(result.side, c.side < 0 ? nullptr : &component->m_zones[0].info.sides[static_cast<uint64_t>(c.side)])
			<< c.name;
	}
}

// The zones are loaded, but a trace also needs the owner, so it reports no hit and names the model
// file in the warning instead of failing silently.
TEST_F(zoxMorvaneComponentedObjectTest, ATraceWithoutOwnerIsRefusedWithAWarning) {
	ASSERT_TRUE(Load(TracedTree(false), nullptr));
	traceResult_t result;
	EXPECT_FALSE(object->Raytrace(zoxVec3(-400, 0, 0), zoxVec3(400, 0, 0), 0.0f, result));
	EXPECT_TRUE(Warned("zoxMorvaneComponentedObject::Raytrace - models/test.cob has no owner"));
}

TEST_F(zoxMorvaneComponentedObjectTest, AMovingPartPushesHalfItsDisplacement) {
	const float d = TICKS;
	const struct {
		const char* name;
		uint16_t type;
		float zoneDamage, sideDamage;
		float from, to;
		float sphereX;
		bool pushes;
		float pushX;
		float damage;
	} cases[] = {
		{"a box with the zone's damage", 1, 2 * d, 0, 5, 6, 230, true, 5, 2},
		{"a hull side's damage when the zone has none", 2, 0, 3 * d, 5, 6, 230, true, 5, 3},
		{"the zone's damage before the side's", 2, 2 * d, 3 * d, 5, 6, 230, true, 5, 2},
		{"a part that did not move", 1, 2 * d, 0, 5, 5, 230, false, 0, 0},
		{"a sphere out of reach", 1, 2 * d, 0, 5, 6, 300, false, 0, 0},
		{"a slow part pushes at least 0.0325", 2, 0, 0, 5, 5.0005f, 225.03f, true, 0.0325f, 0},
	};
	for (const auto& c : cases) {
		// The moving +x face is the one that reaches the sphere. At tick 6 the root stands at 60
		// and the face at 160, while a sphere of radius 75 at 230 begins at 155; at 300 it begins
		// at 225, out of reach. The displacement since the last pose is 10 units, and half of it,
		// 5, is the push.
		cobZone zone = levelbuild::BoxZone({0, 0, 0}, {100, 100, 100}, c.type);
		zone.damage = c.zoneDamage;
		// Side 0 faces +x, the way the part moves, so it is the side whose damage counts when the
		// zone has none. Both values are written per second as multiples of the tick rate, which
		// makes the expected damages plain numbers per tick.
		zone.sides[0].damage = c.sideDamage;
		cobModel model;
		// 10 units along x per tick.
		model.root.tracks = {Translate(0, Seconds(10.0f), {100, 0, 0})};
		model.root.zones = {zone};
		ASSERT_TRUE(Load(model, owner.get())) << c.name;
		// Two poses are needed, since the push comes from the difference between the current pose
		// and the one before. With the same tick twice there is no displacement and nothing is
		// pushed, however close the sphere is.
		Pose(c.from);
		Pose(c.to);
		// Both outputs begin with a value no case expects, so the checks also require them to be
		// set to zero when nothing is pushed.
		zoxVec3 push(9, 9, 9);
		float damage = 9.0f;
		const bool pushes =
			object->PushMoveSphere(zoxSphere(75.0f, owner->m_vOrigin + zoxVec3(c.sphereX, 0, 0)), zoxVec3(), push, damage);
		EXPECT_EQ(pushes, c.pushes) << c.name;
		ExpectNear(push, zoxVec3(c.pushX, 0, 0), c.name, 1e-3f);
		EXPECT_NEAR(damage, c.damage, 1e-4f) << c.name;
	}
}

TEST_F(zoxMorvaneComponentedObjectTest, StatesHoldFromTheirStartUntilBeforeTheirEnd) {
	cobModel model;
	model.root.tracks = {State(8, Seconds(20.0f), Seconds(5.0f))};
	cobComponent child;
	child.tracks = {State(5, Seconds(10.0f), Seconds(5.0f))};
	model.root.children = {child};
	ASSERT_TRUE(Load(model, owner.get()));
	// The bounds are taken from the loaded tracks, after the conversion to ticks, so that
	// nextafter steps exactly one float to either side of the real edge. A start worked out here
	// from the seconds could differ in its last bit.
	const trackRecord_t& five = Root().m_children[0].m_tracks[0];
	const trackRecord_t& eight = Root().m_tracks[0];
	using state_e = zoxMorvaneComponent::state_e;
	const struct {
		const char* name;
		state_e state;
		float time;
		bool set;
	} cases[] = {
		{"before the start", zoxMorvaneComponent::STATE_INVULNERABLE, std::nextafter(five.start, 0.0f), false},
		{"at the start", zoxMorvaneComponent::STATE_INVULNERABLE, five.start, true},
		{"just before the end", zoxMorvaneComponent::STATE_INVULNERABLE,
			std::nextafter(five.start + five.duration, 0.0f), true},
		{"at the end", zoxMorvaneComponent::STATE_INVULNERABLE, five.start + five.duration, false},
		{"another state at that time", zoxMorvaneComponent::STATE_ENEMY_FLAG, five.start, false},
		{"the root's own state", zoxMorvaneComponent::STATE_ENEMY_FLAG, eight.start, true},
	};
	for (const auto& c : cases) {
		// The time is an argument and the tree is not posed between cases, so the answer depends
		// on the tracks alone. State 5 sits on the child: asking the object therefore searches the
		// whole tree and not just the root.
		EXPECT_EQ(object->IsStateSet(c.time, c.state), c.set) << c.name;
		if (c.state == zoxMorvaneComponent::STATE_INVULNERABLE) {
			EXPECT_EQ(object->IsInvulnerable(c.time), c.set) << c.name;
		}
	}
}

TEST_F(zoxMorvaneComponentedObjectTest, ComponentsAreFoundByTheirNumber) {
	cobModel model;
	cobComponent first;
	first.children = {cobComponent()};
	model.root.children = {first, cobComponent()};
	ASSERT_TRUE(Load(model, owner.get()));
	zoxMorvaneComponent& root = object->m_root;
	const struct {
		uint32_t index;
		const zoxMorvaneComponent* expected;
	} cases[] = {
		{0, &root},
		{1, &root.m_children[0]},
		{2, &root.m_children[0].m_children[0]},
		{3, &root.m_children[1]},
		{4, nullptr},
	};
	// Index 4 equals the number of components and gives null, so callers must check the result
	// before using it.
	for (const auto& c : cases) {
		EXPECT_EQ(object->GetComponentFromIndex(c.index), c.expected) << "index " << c.index;
	}
}

// A box model length x 100 x 100 whose centre lies at x = centreX.
levelbuild::mxModel Block(float length, float centreX) {
	levelbuild::mxModel model;
	model.textures = {"skin.png"};
	levelbuild::mxList list;
	// The three low bits of the corner number choose the side on x, y and z, which yields all
	// eight corners. The single triangle uses corners 0 and 7, which lie opposite each other, so
	// even the drawn part alone spans the full box.
	for (int corner = 0; corner < 8; ++corner) {
		levelbuild::mxvVertex vertex;
		vertex.position = {centreX + ((corner & 1) ? 0.5f : -0.5f) * length, (corner & 2) ? 50.0f : -50.0f,
			(corner & 4) ? 50.0f : -50.0f};
		list.vertices.push_back(vertex);
	}
	levelbuild::mxSection section;
	section.triangles.push_back({0, 3, 7, {0, 1, 0}});
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	return model;
}

TEST_F(zoxMorvaneComponentedObjectTest, AnExplosionFillsThePartWithCellsInsideTheLevel) {
	zoxMorvaneLevel level;
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
	ScopedGameLevel installed(level);
	// In the first of the chain's rooms (x 0 to 1024), mid-height.
	owner->m_vOrigin = zoxVec3(512, 512, 256);
	const struct {
		const char* name;
		float length, centreX;
		std::vector<float> cellsX;
		uint32_t limit;
	} cases[] = {
		{"300 long: two cells, the centre and one before", 300, 0, {384, 512}, 5},
		{"100 long: one cell at the centre", 100, 0, {512}, 5},
		{"400 long: three cells", 400, 0, {384, 512, 640}, 5},
		{"1300 long: ten cells, those outside the room skipped", 1300, 64, {64, 192, 320, 448, 576, 704, 832, 960},
			6},
	};
	zoxGame::cParticleManager->BeginRecord();
	// Cells lie 128 units apart along the length, as many as fit but at least one, with half the
	// count, rounded down, before the centre. At 1300 units ten fit: around the centre at 512 + 64
	// = 576 they run from -64 to 1088. The first and last fall outside the room's 0 to 1024, which
	// leaves the eight listed.
	for (const auto& c : cases) {
		ASSERT_TRUE(harness.WriteFile("models/parts/block.mx", levelbuild::WriteMX(Block(c.length, c.centreX))));
		cobModel model;
		model.models = {"block.mx"};
		cobComponent part;
		part.model = 0;
		model.root.children = {part};
		ASSERT_TRUE(Load(model, owner.get())) << c.name;
		object->m_models[0]->OnRHIInit();
		// Several explosions, so that a wrong limit shows in the kinds drawn.
		for (int round = 0; round < 8; ++round) {
			zoxGame::cParticleManager->ClearRecord();
			// The seed is saved so the draws can be repeated. After the explosion it is set back,
			// and the loop below draws once per spawned cell in the same order. This works only
			// while a skipped cell uses no random number and a spawned one uses exactly one;
			// another draw in Explode would shift every kind after it.
			const uint64_t seed = zoxRand::seed;
			object->Explode();
			const std::vector<particleSpawnRecord_s> spawned = zoxGame::cParticleManager->Record();
			zoxRand::seed = seed;
			ASSERT_EQ(spawned.size(), c.cellsX.size()) << c.name;
			for (size_t i = 0; i < spawned.size(); ++i) {
				ExpectNear(spawned[i].origin, zoxVec3(c.cellsX[i], 512, 256), c.name, 1e-2f);
				const bool big = zoxRand::UMax(c.limit) != 0;
				EXPECT_EQ(spawned[i].index, big ? 30 : 31) << c.name << ": cell " << i;
				EXPECT_EQ(spawned[i].owner, owner.get()) << c.name;
			}
		}
	}
	zoxGame::cParticleManager->ClearRecord();
	zoxGame::cParticleManager->EndRecord();
	// The object is dropped while the level is still installed, since the fixture would otherwise
	// destroy it only after the local level has gone.
	object.reset();
}

TEST_F(zoxMorvaneComponentedObjectTest, TheOwnerBoundsGrowByThePosedModelBoxes) {
	ASSERT_TRUE(harness.WriteFile("models/parts/block.mx", levelbuild::WriteMX(Block(300, 0))));
	cobModel model;
	model.models = {"block.mx"};
	cobComponent part;
	part.model = 0;
	// A quarter turn about the up axis: the part lies along y.
	cobTrack turn;
	turn.type = 1;
	turn.axis = {0, 1, 0};
	turn.degrees = 90.0f;
	// The turn comes first and the shift second, so the part spins about its own centre and then
	// moves 1000 along engine y. Its 300 units then lie along y, from 850 to 1150, with 50 to each
	// side on x and z.
	part.tracks = {turn, Translate(0, 0, {0, 0, 1000})};
	model.root.children = {part};
	ASSERT_TRUE(Load(model, owner.get()));
	object->m_models[0]->OnRHIInit();
	const struct {
		const char* name;
		bool withOwner;
		zoxBound expected;
	} cases[] = {
		{"the turned part, 1000 ahead", true, zoxBound(-50, 850, -50, 50, 1150, 50)},
		{"nothing without an owner", false, zoxBound()},
	};
	for (const auto& c : cases) {
		if (!c.withOwner) {
			// The owner is not put back afterwards, so this case has to remain the last one in the
			// table.
			object->m_pOwner = nullptr;
		}
		// The function only grows the bounds, so they are emptied first; otherwise the box left
		// over from loading would be part of the result. Without an owner they must still be empty
		// afterwards.
		owner->m_bounds.Clear();
		object->RecursiveReconstructBoundingBox(object->m_root, owner->m_vOrigin);
		const zoxVec3 shift = c.withOwner ? owner->m_vOrigin : zoxVec3();
		// Posing turns with the fast square roots.
		ExpectNear(owner->m_bounds.m_vMin, c.expected.m_vMin + shift, c.name, 0.5f);
		ExpectNear(owner->m_bounds.m_vMax, c.expected.m_vMax + shift, c.name, 0.5f);
	}
}

}

// Saves ---------------------------------------------------------------------

// A door's frame that slides up, with a hinged leaf turning on it and a
// zone of two sides, showing both models.
cobModel SavedDoor() {
	cobTrack lift;
	lift.type = 0;
	lift.duration = Seconds(10.0f);
	lift.offset = {0, 100, 0};
	cobTrack turn;
	turn.type = 1;
	turn.start = Seconds(2.0f);
	turn.duration = Seconds(10.0f);
	turn.axis = {0, 1, 0};
	turn.pivot = {20, 0, 10};
	turn.degrees = 90.0f;
	cobZone zone;
	zone.type = 2;
	zone.damage = 0.5f;
	cobSide side;
	side.plane[3] = 4.0f;
	zone.sides = {side, side};
	cobComponent leaf;
	leaf.model = 1;
	leaf.tracks = {turn, Morph(0, Seconds(8.0f))};
	leaf.zones = {zone};
	cobModel model;
	model.models = {"frame.mx", "leaf.mxa"};
	model.root.model = 0;
	model.root.tracks = {lift};
	model.root.children = {leaf};
	return model;
}

class zoxMorvaneComponentSaveTest : public zoxMorvaneComponentedObjectTest {
protected:
	void TearDown() override {
		// The restored tree refers to the owner and the save manager lists it. Both let go of it
		// here, before the base fixture is taken down and the owner destroyed with it.
		restored.reset();
		zoxSaveManager::ClearObjects();
		zoxMorvaneComponentedObjectTest::TearDown();
	}
	static std::vector<unsigned char> Bytes(zoxArchive& archive) {
		unsigned char* data = nullptr;
		int size = 0;
		archive.ToRawData(&data, &size);
		// Copied into a vector, so the bytes can be compared or altered after the archive they
		// came from is gone.
		return std::vector<unsigned char>(data, data + size);
	}
	static std::vector<unsigned char> Save(zoxMorvaneComponentedObject& saved) {
		zoxArchive archive;
		archive.Init();
		archive <<= saved;
		return Bytes(archive);
	}
	// Reads bytes into a fresh object, whose owner is resolved as a save's
	// load resolves it.
	bool Restore(std::vector<unsigned char> bytes) {
		zoxArchive archive;
		EXPECT_EQ(zoxArchive::OpenCopy(bytes.data(), bytes.size(), archive), ARCHIVE_OK);
		restored = std::make_unique<zoxMorvaneComponentedObject>();
		const bool read = *restored >>= archive;
		// The record holds only the owner's id. The owner is listed under that id after the
		// reading, and ResolveReferences then turns ids into pointers; until that call the
		// restored tree has no owner and cannot be posed. This runs even when the reading failed,
		// and the caller learns the outcome from the returned flag.
		zoxSaveManager::AddObject(owner->ObjectId(), owner.get());
		zoxSaveManager::ResolveReferences();
		return read;
	}
	// Both trees, posed at time, stand the same, component by component.
	void ExpectSamePoses(float time, const char* what) {
		// Both trees are posed with identical arguments and in step. Since the previous pose is
		// compared as well, posing one of them an extra time would make the check fail.
		object->Update(owner->m_vOrigin, time, 0, owner->m_bounds.Center());
		restored->Update(owner->m_vOrigin, time, 0, owner->m_bounds.Center());
		const zoxMorvaneComponent* pairs[][2] = {
			{&object->m_root, &restored->m_root},
			{&object->m_root.m_children[0], &restored->m_root.m_children[0]},
		};
		for (const auto& pair : pairs) {
			ExpectNear(pair[1]->m_state.origin, pair[0]->m_state.origin, what, 1e-4f);
			ExpectNear(pair[1]->m_prevState.origin, pair[0]->m_prevState.origin, what, 1e-4f);
			// The matrices must agree bit for bit, while the origins may differ by a rounding
			// error. A restored angle or axis that was only nearly right would show up here.
			EXPECT_EQ(std::memcmp(&pair[1]->m_state.world, &pair[0]->m_state.world, sizeof(zoxMatrix)), 0) << what;
			EXPECT_EQ(pair[1]->Model() != nullptr, pair[0]->Model() != nullptr) << what;
			EXPECT_EQ(pair[1]->m_currentMorph, pair[0]->m_currentMorph) << what;
		}
	}

	std::unique_ptr<zoxMorvaneComponentedObject> restored;
};

TEST_F(zoxMorvaneComponentSaveTest, ARestoredTreeGoesOnPosingAsTheSavedOneDid) {
	const struct {
		const char* name;
		// Applied to the loaded tree before it is saved at tick 60.
		void (*change)(zoxMorvaneComponentedObject&);
	} cases[] = {
		{"an animation halfway", [](zoxMorvaneComponentedObject&) {}},
		{"a part turned by hand", [](zoxMorvaneComponentedObject& saved) {
			 zoxMorvaneComponent& leaf = saved.m_root.m_children[0];
			 // The axis has to exist before the angle is set by hand. ASSERT leaves only this
			 // small function when it fails; the enclosing test carries on with the unchanged
			 // leaf.
			 ASSERT_TRUE(leaf.GetObjectAxis());
			 leaf.m_bManualRotation = true;
			 leaf.m_fAngle = 0.7f;
		 }},
		{"a shed model", [](zoxMorvaneComponentedObject& saved) {
			 // The three changes belong together: a shed part has an empty slot, no model index
			 // and no flags. The save must bring all three back as they are, and later poses must
			 // not make the model return.
			 saved.m_models[1] = nullptr;
			 saved.m_root.m_children[0].m_modelIndex = -1;
			 saved.m_root.m_children[0].m_flags = 0;
		 }},
	};
	for (const auto& c : cases) {
		ASSERT_TRUE(Load(SavedDoor(), owner.get())) << c.name;
		// Several poses in a row fill the history, so the saved tree has real earlier poses and
		// not only the one made at load. The comparison from tick 61 on then also covers what the
		// first new pose takes over from them.
		for (float t = 50.0f; t <= 60.0f; t += 1.0f) {
			Pose(t);
		}
		c.change(*object);
		ASSERT_TRUE(Restore(Save(*object))) << c.name;
		EXPECT_EQ(restored->m_pOwner.Get(), owner.get()) << c.name << ": the owner comes back by its id";
		EXPECT_EQ(restored->m_root.m_children[0].m_pCOBOwner, restored.get()) << c.name;
		EXPECT_EQ(restored->m_fileName, object->m_fileName) << c.name;
		EXPECT_EQ(restored->m_componentCount, object->m_componentCount) << c.name;
		ASSERT_EQ(restored->m_models.Length(), 2u) << c.name;
		EXPECT_EQ(restored->m_models[0]->m_fileName, zoxStr("models/parts/frame.mx")) << c.name;
		EXPECT_EQ(restored->m_models[1].IsValid(), object->m_models[1].IsValid()) << c.name;
		const zoxMorvaneComponent& leaf = restored->m_root.m_children[0];
		EXPECT_EQ(leaf.m_bManualRotation, object->m_root.m_children[0].m_bManualRotation) << c.name;
		EXPECT_EQ(leaf.m_fAngle, object->m_root.m_children[0].m_fAngle) << c.name;
		EXPECT_EQ(leaf.m_modelIndex, object->m_root.m_children[0].m_modelIndex) << c.name;
		EXPECT_EQ(leaf.m_flags, object->m_root.m_children[0].m_flags) << c.name;
		ASSERT_EQ(leaf.m_zones.Length(), 1u) << c.name;
		EXPECT_EQ(leaf.m_zones[0].info.sides.Length(), 2u) << c.name;
		EXPECT_EQ(leaf.m_zones[0].color, object->m_root.m_children[0].m_zones[0].color) << c.name;
		for (float t = 61.0f; t <= 70.0f; t += 1.0f) {
			ExpectSamePoses(t, (std::string(c.name) + " at tick " + std::to_string(int(t))).c_str());
		}
		restored.reset();
		object.reset();
	}
}

TEST_F(zoxMorvaneComponentSaveTest, SavingARestoredTreeGivesTheSameBytes) {
	const struct {
		const char* name;
		cobModel model;
		bool shed;
	} cases[] = {
		{"a bare component", cobModel(), false},
		{"a door with zones and every kind of track", SavedDoor(), false},
		{"a door whose leaf shed its model", SavedDoor(), true},
	};
	for (const auto& c : cases) {
		ASSERT_TRUE(Load(c.model, owner.get())) << c.name;
		Pose(37.0f);
		if (c.shed) {
			// Only the slot is emptied; the leaf still carries index 1. A record with an index
			// that is in range but points to an empty slot must therefore be read and written back
			// unchanged.
			object->m_models[1] = nullptr;
		}
		const std::vector<unsigned char> first = Save(*object);
		ASSERT_TRUE(Restore(first)) << c.name;
		// Comparing bytes covers every saved field at once, including those no other check looks
		// at: a value that is dropped or altered on reading shows as a difference in the second
		// save.
		EXPECT_EQ(Save(*restored), first) << c.name;
	}
}

// The record of an object with one model slot, written by hand after a real
// tree: name is the slot's name, then its next chunk; the tree's one
// component shows model shown.
std::vector<unsigned char> OneSlotRecord(const char* name, uint32_t next, int16_t shown = -1) {
	zoxMorvaneComponent root;
	root.m_modelIndex = shown;
	zoxArchive nested;
	nested.Init();
	// The order and width of the values must match what the object's reader takes, which is why
	// the integers are written with explicit types. If a field is added to the save format, it has
	// to be added here at the same place, or each case below would be refused for the wrong
	// reason.
	nested.AddValue(0.0f);
	nested.AddValue(0.0f);
	nested.AddValue(int32_t{0});
	nested <<= root;
	nested.AddValue(zoxMatrix());
	nested.AddValue(int32_t{0});
	nested.AddValue(int32_t{1});
	nested.AddString("models/test.cob");
	nested.AddString("models/parts/");
	nested.AddValue(uint32_t{1});
	nested.AddString(name);
	nested.AddValue(next);
	zoxArchive archive;
	archive.Init();
	// The fields go into an archive of their own, which is then added to the outer one as a single
	// unit, the form in which the object's reader expects its record.
	archive.AddArchive(nested);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	return std::vector<unsigned char>(data, data + size);
}

TEST_F(zoxMorvaneComponentSaveTest, DamagedRecordsAreRefusedNamingWhatIsWrong) {
	// A chain of components deeper than a reader recurses.
	zoxMorvaneComponentedObject deep;
	zoxMorvaneComponent* link = &deep.m_root;
	// Built directly in memory, since the model file reader would refuse a tree this deep. Each
	// round gives the current component one child and steps into it; writing all 300 levels works,
	// and it is the reading that has to stop.
	for (int depth = 0; depth < 300; ++depth) {
		link->m_children.Init(1);
		link = &link->m_children[0];
	}
	const std::vector<unsigned char> whole = Save(deep);
	const std::vector<unsigned char> good = OneSlotRecord("-", 0);
	const struct {
		const char* name;
		std::vector<unsigned char> bytes;
		const char* warning;
	} cases[] = {
		{"an empty slot followed by 7", OneSlotRecord("-", 7), "nullModel == 0"},
		{"a tree 300 deep", whole, "component tree is damaged"},
		{"no record at all", std::vector<unsigned char>{0, 0, 0, 0, 8, 0, 0, 0}, "saved model is missing"},
		// One flipped bit of a saved 0: drawing would index the slots with it.
		{"a component showing model 256 of 1", OneSlotRecord("-", 0, 256),
			"saved component 0 of models/test.cob shows model 256 of 1"},
		{"a component showing model -2", OneSlotRecord("-", 0, -2),
			"saved component 0 of models/test.cob shows model -2 of 1"},
		{"a model above the game's folders", OneSlotRecord("models/../../secret.mx", 0),
			"saved model slot 0 of models/test.cob names models/../../secret.mx, outside the game's folders"},
		{"a model at an absolute path", OneSlotRecord("/tmp/secret.mx", 0),
			"saved model slot 0 of models/test.cob names /tmp/secret.mx, outside the game's folders"},
	};
	for (const auto& c : cases) {
		EXPECT_FALSE(Restore(c.bytes)) << c.name;
		// The printed lines are not cleared between cases; that works because each case waits for
		// a text of its own. Two cases sharing a text would need a clear between them.
		EXPECT_TRUE(Warned(c.warning)) << c.name;
	}
	// The same handwritten record without a bad value must load. This shows that the refusals
	// above come from the altered field and not from a mistake in the layout.
	ASSERT_TRUE(Restore(good)) << "an empty slot followed by 0 is a shed model";
	ASSERT_EQ(restored->m_models.Length(), 1u);
	EXPECT_FALSE(restored->m_models[0].IsValid());
}
