// The model file and its render resource: the reader's rules and refusals,
// the texture folders, the resource's reads (first, after a device restart,
// refused), vertex animation, the spot effects' states and the save records.
#include "game/model/zoxMorvaneMXRenderResource.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "support/MemoryPakFiles.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelLayout.h"
#include "support/NullRenderState.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using levelbuild::mxFrameRecord;
using levelbuild::mxList;
using levelbuild::mxModel;
using levelbuild::mxSection;

// A model of one group and one list: 'panels' squares of four vertices in
// one section of texture 'texture'.
mxModel Panels(int panels, int16_t texture = 0, std::vector<std::string> textures = {"skin.png"}) {
	// Each panel adds four vertices and two triangles to the one section, so Panels(2) has 8
	// vertices and 12 indices. The tests below count on these numbers.
	mxModel model;
	model.textures = std::move(textures);
	mxList list;
	mxSection section;
	section.texture = texture;
	for (int p = 0; p < panels; ++p) {
		// Panel p starts at x 100 * p and is 64 wide, so neighbours never touch. The height of 10
		// is the file's y and comes back as the engine's z.
		levelbuild::AddPanel(list, section, 100.0f * static_cast<float>(p), 0.0f, 10.0f, 64.0f, {200, 100, 50, 255});
	}
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	return model;
}

// Panels(3) with two frames: frame f moves the third panel (vertices 8..11,
// rewritten by records 0..3) up by 100 * f and colours it red in frame 0,
// blue in frame 1.
mxModel AnimatedPanels() {
	// Three panels are the fewest that can be animated here: records start at the ninth vertex of
	// the section, and only the third panel has vertices 8 to 11 for the four records to land on.
	mxModel model = Panels(3);
	for (int f = 0; f < 2; ++f) {
		levelbuild::mxFrame frame;
		std::vector<mxFrameRecord> records;
		for (int k = 0; k < 4; ++k) {
			mxFrameRecord record;
			// The corners run round the square: k 1 and 2 lie 64 further along x, k 2 and 3 lie 64
			// further along z. The height is 10 in frame 0 and 110 in frame 1, which gives the
			// blend test its end points.
			record.position = {200.0f + (k == 1 || k == 2 ? 64.0f : 0.0f), 10.0f + 100.0f * static_cast<float>(f),
				k >= 2 ? 64.0f : 0.0f};
			record.color = f == 0 ? levelbuild::mxvColor{255, 0, 0, 255} : levelbuild::mxvColor{0, 0, 255, 255};
			// With u at 0 in frame 0 and 1 in frame 1, the blended u reads directly as the share
			// of frame 1.
			record.u = static_cast<float>(f);
			records.push_back(record);
		}
		frame.sections.push_back(records);
		model.frames.push_back(frame);
	}
	return model;
}

// Writes the model to bytes in memory and parses them at once, without touching the disk. The
// fixed name "models/test.mx" is the one error texts begin with.
mxResult_e ReadModel(const mxModel& model, mxFileContents_s& out, zoxStr& error) {
	const std::vector<uint8_t> bytes = levelbuild::WriteMX(model);
	return zoxMorvaneMXFile::Read(bytes.data(), bytes.size(), "models/test.mx", nullptr, out, error);
}

// The models folder is found at any depth and in any letter case, and what stands before it gets
// "textures" appended. A path that begins with "models" keeps that folder instead, and a path
// without one falls back to plain "textures".
TEST(zoxMorvaneMXFileTest, TexturesComeFromTheFolderBeforeTheModelsFolder) {
	const struct {
		const char* model;
		const char* folder;
	} cases[] = {
		{"data/models/bikes/bike.mx", "data/textures"},
		{"models/crate.mx", "models/textures"},
		{"a/b/thing.mx", "textures"},
		{"data/Models/x/y/z.mx", "data/textures"},
		{"crate.mx", "textures"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(zoxMorvaneMXFile::TextureFolder(zoxStr(c.model)).c_str(), c.folder) << c.model;
	}
	EXPECT_STREQ(zoxMorvaneMXFile::TexturePath(zoxStr("data/textures"), zoxStr("a.png")).c_str(), "data/textures/a.png");
}

// Both a negative number and one past the end land on the last texture: with three names, -1 and 3
// both become 2. The result can therefore index the name table without a further check.
TEST(zoxMorvaneMXFileTest, TextureNumbersAreClampedToTheTable) {
	const struct {
		const char* name;
		std::vector<std::string> textures;
		int16_t index;
		uint32_t expected;
	} cases[] = {
		{"no textures: the one empty name", {}, 0, 0},
		{"-1: the last", {"a.png", "b.png", "c.png"}, -1, 2},
		{"one past the end: the last", {"a.png", "b.png", "c.png"}, 3, 2},
		{"in range", {"a.png", "b.png", "c.png"}, 1, 1},
	};
	for (const auto& c : cases) {
		mxFileContents_s file;
		zoxStr error;
		ASSERT_EQ(ReadModel(Panels(1, c.index, c.textures), file, error), MX_OK) << c.name << ": " << error.c_str();
		// An empty table is read as one empty name, so that index 0 stays valid for a model
		// without textures.
		ASSERT_EQ(file.textureNames.size(), c.textures.empty() ? 1u : c.textures.size()) << c.name;
		EXPECT_EQ(file.groups[0].lists[0].sections[0].textureIndex, c.expected) << c.name;
		if (c.textures.empty()) {
			EXPECT_TRUE(file.textureNames[0].IsEmpty()) << c.name;
		}
	}
}

// The file's (x, y, z) becomes the engine's (x, z, y). Swapping two axes mirrors the model, so the
// corner order has to be reversed as well or the faces would point the wrong way.
TEST(zoxMorvaneMXFileTest, GeometryIsTurnedIntoTheEngineAxesWithTheWindingReversed) {
	mxFileContents_s file;
	zoxStr error;
	ASSERT_EQ(ReadModel(Panels(1), file, error), MX_OK) << error.c_str();
	const mxFileGroup_s& group = file.groups[0];
	ASSERT_EQ(group.vertices.Length(), 4u);
	EXPECT_EQ(group.vertices[2].x, 64.0f);
	EXPECT_EQ(group.vertices[2].y, 64.0f) << "the file's z";
	EXPECT_EQ(group.vertices[2].z, 10.0f) << "the file's y is up";
	EXPECT_EQ(group.vertices[0].nz, 1.0f) << "the face normal, converted";
	EXPECT_EQ(group.vertices[0].color, zoxColor(200, 100, 50, 255));
	ASSERT_EQ(group.indices.Length(), 6u);
	// The first triangle's outer corners have traded places: index 2 now comes first and index 0
	// last.
	EXPECT_EQ(group.indices[0], 2);
	EXPECT_EQ(group.indices[2], 0);
	EXPECT_EQ(file.bounds.m_vMax, zoxVec3(64.0f, 64.0f, 10.0f));
}

TEST(zoxMorvaneMXFileTest, AnimationTagAndEffectsBlocksAreReadAsTheFileSays) {
	// Writes the frame tag without adding a frame, to show that the tag alone does not make a
	// model animated.
	mxModel tagOnly = Panels(1);
	tagOnly.frameTag = true;
	mxModel animated = AnimatedPanels();
	animated.effects = true;
	// Tag 7 and id 3 differ so that a reader mixing up the two fields is noticed. The position (1,
	// 2, 3) is expected back as (1, 3, 2) in engine axes.
	animated.firePoints.push_back({7, 3, {1, 2, 3}, {0, 0, 1}, {0, 1, 0}});
	mxModel still = Panels(1);
	still.effects = true;
	still.firePoints.push_back({7, 3, {1, 2, 3}, {0, 0, 1}, {0, 1, 0}});
	const struct {
		const char* name;
		// The table refers to the models built above rather than copying them, so those locals
		// have to outlive it.
		const mxModel& model;
		bool animated;
		uint32_t frames;
		// 0xFFFF stands for "no tag": a still model's fire point gets it even though the test sets
		// tag 7 on the model it writes.
		uint16_t firePointTag;
	} cases[] = {
		{"tag 2 with count 0: no frames, no texture animations", tagOnly, false, 0, 0},
		{"an animated model's fire point carries its tag", animated, true, 2, 7},
		{"a still model's fire point has none", still, false, 0, 0xFFFF},
	};
	for (const auto& c : cases) {
		mxFileContents_s file;
		zoxStr error;
		ASSERT_EQ(ReadModel(c.model, file, error), MX_OK) << c.name << ": " << error.c_str();
		EXPECT_EQ(file.animated, c.animated) << c.name;
		EXPECT_EQ(file.frameCount, c.frames) << c.name;
		EXPECT_FALSE(file.hasSequences) << c.name;
		EXPECT_EQ(file.groups[0].frames.size(), c.frames) << c.name;
		if (!c.model.firePoints.empty()) {
			ASSERT_EQ(file.firePoints.size(), 1u) << c.name;
			EXPECT_EQ(file.firePoints[0].tag, c.firePointTag) << c.name;
			EXPECT_EQ(file.firePoints[0].id, 3) << c.name;
			EXPECT_EQ(file.firePoints[0].position, zoxVec3(1.0f, 3.0f, 2.0f)) << c.name;
		}
	}
}

// Record k of a section rewrites vertex base + 8 + k. A frame is still stored as a full set of the
// group's 12 vertices: 0 to 7 are copied from the geometry and 8 to 11 take position and colour
// from records 0 to 3.
TEST(zoxMorvaneMXFileTest, FrameRecordsRewriteFromTheNinthVertexOfTheSection) {
	mxFileContents_s file;
	zoxStr error;
	ASSERT_EQ(ReadModel(AnimatedPanels(), file, error), MX_OK) << error.c_str();
	const zoxArray<mxaVertex_s>& frame = file.groups[0].frames[1];
	ASSERT_EQ(frame.Length(), 12u);
	EXPECT_EQ(frame[7].vertex.z, 10.0f) << "vertices before base + 8 keep the geometry";
	EXPECT_EQ(frame[8].vertex.z, 110.0f);
	EXPECT_EQ(frame[8].vertex.color, zoxColor(0, 0, 255, 255));
	EXPECT_EQ(frame[8].animFlags, 7u);
	EXPECT_EQ(frame[8].vertex.nz, 1.0f) << "the normal is the geometry's";
}

// Times are given in seconds and kept in ticks, at 50.704227 ticks a second, so a delay of 2
// becomes about 101.4.
TEST(zoxMorvaneMXFileTest, SpotEffectsTakeTicksSoundPathsAndAPitchOfOne) {
	mxModel model = Panels(1);
	model.effects = true;
	levelbuild::mxSpotEffect silent;
	silent.type = 3;
	// A pitch of zero is replaced by 1, while any other pitch, such as the 0.5 below, is kept.
	silent.pitch = 0.0f;
	silent.startDelay = 2.0f;
	// The alpha of 7 is dropped: the colour comes back with 255.
	silent.color = {10, 20, 30, 7};
	levelbuild::mxSpotEffect humming;
	humming.type = 17;
	humming.sound = "hum";
	humming.pitch = 0.5f;
	// Only the low byte counts. 0x1FF leaves 0xFF, which is -1 as a signed byte.
	humming.primaryWeapon = 0x1FF;
	model.spotEffects = {silent, humming};
	mxFileContents_s file;
	zoxStr error;
	ASSERT_EQ(ReadModel(model, file, error), MX_OK) << error.c_str();
	ASSERT_EQ(file.spotFx.size(), 2u);
	EXPECT_TRUE(file.spotFx[0].soundName.IsEmpty());
	EXPECT_EQ(file.spotFx[0].soundPitch, 1.0f);
	EXPECT_FLOAT_EQ(file.spotFx[0].startDelay, 2.0f * 50.704227f);
	EXPECT_EQ(file.spotFx[0].color, zoxColor(10, 20, 30, 255));
	EXPECT_STREQ(file.spotFx[1].soundName.c_str(), "sounds/shaders/hum.zsnd");
	EXPECT_EQ(file.spotFx[1].soundPitch, 0.5f);
	EXPECT_EQ(file.spotFx[1].primaryWeaponId, -1) << "the low byte, signed";
}

TEST(zoxMorvaneMXFileTest, DamagedFilesAreRefusedNamingTheFileAndField) {
	// One panel has vertices 0 to 3, so already the first record, which rewrites vertex 8, falls
	// outside the group.
	mxModel beyond = Panels(1);
	beyond.frames.push_back({{{mxFrameRecord()}}});
	mxModel bare = Panels(1);
	bare.groups[0].lists[0].sections[0].triangles.clear();
	mxModel corner = Panels(1);
	// Corner 9 is refused because the list holds only 4 vertices. Left in, it would make the index
	// buffer point past the vertex buffer.
	corner.groups[0].lists[0].sections[0].triangles[0].c = 9;
	mxModel animatedTexture = Panels(1);
	// The sequence table has one entry, so sequence 0 is valid here and the vertex index 4 is the
	// sole error, the last valid one being 3. The badSequence model turns this round: vertex 0 is
	// fine and sequence 1 is one too many.
	animatedTexture.sequences = {{1, 2}};
	animatedTexture.groups[0].lists[0].animations.push_back({0, 1, {4}, {0.0f, 0.0f}});
	mxModel badSequence = Panels(1);
	badSequence.sequences = {{1, 2}};
	badSequence.groups[0].lists[0].animations.push_back({1, 1, {0}, {0.0f, 0.0f}});
	// What the model is drawn, lit and fired from (file axes: y is up).
	constexpr float nan = std::numeric_limits<float>::quiet_NaN();
	// NaN and infinity need their own cases, since a NaN makes ordinary range comparisons false
	// and can slip through a check written as "greater than the limit".
	constexpr float infinity = std::numeric_limits<float>::infinity();
	mxModel vertexNaN = Panels(1);
	vertexNaN.groups[0].lists[0].vertices[1].position = {nan, 0.0f, 0.0f};
	mxModel vertexFar = Panels(1);
	vertexFar.groups[0].lists[0].vertices[0].position = {1e30f, 0.0f, 0.0f};
	mxModel textureNaN = Panels(1);
	textureNaN.groups[0].lists[0].vertices[2].v = nan;
	mxModel normalNaN = Panels(1);
	// The NaN sits in the file's y, yet the expected text shows it last, as (0, 0, nan): messages
	// give vectors in engine axes. The same holds for the frame record below.
	normalNaN.groups[0].lists[0].sections[0].triangles[1].normal = {0.0f, nan, 0.0f};
	mxModel frameFar = AnimatedPanels();
	frameFar.frames[1].sections[0][2].position = {0.0f, 1e30f, 0.0f};
	mxModel textureFrameNaN = Panels(1);
	textureFrameNaN.sequences = {{1, 2}};
	textureFrameNaN.groups[0].lists[0].animations.push_back({0, 1, {0}, {0.0f, nan}});
	mxModel firePointInfinite = Panels(1);
	firePointInfinite.effects = true;
	firePointInfinite.firePoints.push_back({0, 3, {infinity, 0.0f, 0.0f}, {0, 0, 1}, {0, 1, 0}});
	mxModel spotNegative = Panels(1);
	spotNegative.effects = true;
	spotNegative.spotEffects.push_back(levelbuild::mxSpotEffect());
	// 1e6 seconds become 5.07042e+07 ticks. The limit of 4.38085e+06 ticks is 86400 seconds, one
	// day, in either direction.
	spotNegative.spotEffects[0].onTime = 1e6f;
	mxModel spotVolumeNaN = Panels(1);
	spotVolumeNaN.effects = true;
	spotVolumeNaN.spotEffects.push_back(levelbuild::mxSpotEffect());
	spotVolumeNaN.spotEffects[0].volume = nan;
	std::vector<uint8_t> cut = levelbuild::WriteMX(Panels(1));
	// Forty bytes reach past the header and into the first list, so the read stops among its
	// vertices and the message can name that place.
	cut.resize(40);
	std::vector<uint8_t> magic = levelbuild::WriteMX(Panels(1));
	// The magic fills the first four bytes and the version starts at byte 4, so this edit and the
	// one below each spoil exactly one of them.
	magic[3] = 'X';
	std::vector<uint8_t> version = levelbuild::WriteMX(Panels(1));
	version[4] = 3;
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		mxResult_e result;
		// The whole text is compared, since it is what tells a modder where the file is broken. It
		// is empty for an incompatible file, whose warning the resource words itself.
		const char* error;
	} cases[] = {
		{"a frame record beyond its group", levelbuild::WriteMX(beyond), MX_DAMAGED,
			"models/test.mx: frame 0, group 0, list 0, section 0: frame record 0 rewrites vertex 8 beyond the "
			"group's 4"},
		{"a group without triangles", levelbuild::WriteMX(bare), MX_DAMAGED,
			"models/test.mx: group 0: the group has no triangles"},
		{"a corner beyond the vertices", levelbuild::WriteMX(corner), MX_DAMAGED,
			"models/test.mx: group 0, list 0, section 0: triangle 0: a corner lies beyond the 4 vertices read"},
		{"a texture animation vertex beyond the list", levelbuild::WriteMX(animatedTexture), MX_DAMAGED,
			"models/test.mx: group 0, list 0, texture animation 0: vertex index 0: vertex 4 lies beyond the group's 4"},
		{"a texture animation sequence beyond the table", levelbuild::WriteMX(badSequence), MX_DAMAGED,
			"models/test.mx: group 0, list 0, texture animation 0: sequence 1 is not below the sequence count 1"},
		{"a file that ends early", cut, MX_DAMAGED, "models/test.mx: group 0, list 0: vertices: the file ends early"},
		{"another magic", magic, MX_INCOMPATIBLE, ""},
		{"another version", version, MX_INCOMPATIBLE, ""},
		{"a vertex that is not a number", levelbuild::WriteMX(vertexNaN), MX_DAMAGED,
			"models/test.mx: group 0, list 0: vertex 1 (nan, 0, 0) is not a finite position"},
		{"a vertex far outside the world", levelbuild::WriteMX(vertexFar), MX_DAMAGED,
			"models/test.mx: group 0, list 0: vertex 0 (1e+30, 0, 0) lies outside the world (beyond 40000 on an axis)"},
		{"a texture coordinate that is not a number", levelbuild::WriteMX(textureNaN), MX_DAMAGED,
			"models/test.mx: group 0, list 0: vertex 2 v nan is not a finite number"},
		{"a normal that is not a number", levelbuild::WriteMX(normalNaN), MX_DAMAGED,
			"models/test.mx: group 0, list 0, section 0: triangle 1 normal (0, 0, nan) is not a direction (finite, "
			"within 40000 on an axis)"},
		{"a frame record far outside the world", levelbuild::WriteMX(frameFar), MX_DAMAGED,
			"models/test.mx: frame 1, group 0, list 0, section 0: frame record 2 (0, 0, 1e+30) lies outside the world "
			"(beyond 40000 on an axis)"},
		{"a texture animation frame that is not a number", levelbuild::WriteMX(textureFrameNaN), MX_DAMAGED,
			"models/test.mx: group 0, list 0, texture animation 0: frame coordinate 1 nan is not a finite number"},
		{"a fire point at infinity", levelbuild::WriteMX(firePointInfinite), MX_DAMAGED,
			"models/test.mx: fire point 0: position (inf, 0, 0) is not a finite position"},
		{"a spot effect on for weeks", levelbuild::WriteMX(spotNegative), MX_DAMAGED,
			"models/test.mx: spot effect 0: on time 5.07042e+07 is not a time (-4.38085e+06 to 4.38085e+06 ticks)"},
		{"a spot effect's volume that is not a number", levelbuild::WriteMX(spotVolumeNaN), MX_DAMAGED,
			"models/test.mx: spot effect 0: sound volume nan is outside 0 to 16"},
	};
	for (const auto& c : cases) {
		mxFileContents_s file;
		zoxStr error;
		// The length is passed apart from the data, which lets the shortened file show that the
		// reader stops at the given size.
		EXPECT_EQ(zoxMorvaneMXFile::Read(c.bytes.data(), c.bytes.size(), "models/test.mx", nullptr, file, error),
			c.result)
			<< c.name;
		EXPECT_STREQ(error.c_str(), c.error) << c.name;
	}
}

// Buffers the test can read back.
class FakeModelBuffer final : public zoxRHIBuffer {
public:
	// Sized in bytes as count times element size. Without initial data the contents are zeros, so
	// a buffer filled only later through Map starts out defined.
	FakeModelBuffer(const void* data, unsigned int count, unsigned int size) : bytes(count * size) {
		if (data) {
			std::memcpy(bytes.data(), data, bytes.size());
		}
	}
	// Hands out the storage itself and ignores access and range. What the resource writes through
	// the pointer is in bytes at once, with no UnMap needed before a test looks.
	void* Map(rBufferAccessType_t, bool, unsigned int, unsigned int) override { return bytes.data(); }
	void UnMap() override {}
	bool IsMapped() const override { return false; }

	// Reads the bytes as an array of mxVtx_s, so it fits vertex buffers only, not index buffers.
	// The index is not checked against the size.
	const mxVtx_s& Vertex(uint32_t i) const { return reinterpret_cast<const mxVtx_s*>(bytes.data())[i]; }

	std::vector<unsigned char> bytes;
};

// Replaces the null state's buffers with ones that keep their data. The casts to FakeModelBuffer
// throughout the tests are valid only because both allocators return that type.
class ModelBufferState final : public NullRenderState {
public:
	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride, rBufferUsage_t) override {
		return new FakeModelBuffer(data, count, stride);
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t) override {
		return new FakeModelBuffer(data, count, indexSize);
	}
};

class zoxMorvaneMXRenderResourceTest : public ::testing::Test {
protected:
	// The render state has to be in place before any resource runs OnRHIInit, since its buffers
	// come from it. The 32 by 16 size of skin.png lets a test tell from the width that the real
	// picture was loaded.
	void SetUp() override {
		m_pPrevious = zoxRHI::cState;
		zoxRHI::cState = &state;
		ASSERT_TRUE(harness.WriteTexture("models/textures/skin.png", 32, 16, 255, 255, 255));
	}
	// Runs after the test body, so resources local to a test have already let go of their buffers
	// when the previous state returns.
	void TearDown() override { zoxRHI::cState = m_pPrevious; }

	void Write(const char* name, const mxModel& model) {
		ASSERT_TRUE(harness.WriteFile(name, levelbuild::WriteMX(model)));
	}
	// Looks for the text anywhere within a single recorded line. An expected text ending in a
	// newline therefore also checks that the warning ends there.
	bool Printed(const std::string& text) const {
		for (const auto& line : printed.lines()) {
			if (line.text.find(text) != std::string::npos) {
				return true;
			}
		}
		return false;
	}

	ModelBufferState state;
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;

private:
	zoxRHIState* m_pPrevious = nullptr;
};

TEST_F(zoxMorvaneMXRenderResourceTest, AFileThatCannotBeUsedLeavesTheResourceEmptyWithAWarning) {
	std::vector<uint8_t> old = levelbuild::WriteMX(Panels(1));
	// Byte 4 is where the version starts, so the file is refused as incompatible before its
	// contents matter.
	old[4] = 1;
	ASSERT_TRUE(harness.WriteFile("models/old.mx", old));
	mxModel beyond = AnimatedPanels();
	// Five records starting at vertex 8 reach vertex 12, one past the last of the group's 12. The
	// first four are valid, so this also shows that a late error leaves no half-built groups.
	beyond.frames[0].sections[0].resize(5);
	Write("models/beyond.mxa", beyond);
	const struct {
		const char* file;
		const char* warning;
	} cases[] = {
		{"models/none.mx", "zoxMorvaneMXRenderResource::OnRHIInit - Unable to open models/none.mx\n"},
		{"models/old.mx", "zoxMorvaneMXRenderResource::OnRHIInit - Incompatible MX file models/old.mx\n"},
		{"models/beyond.mxa", "zoxMorvaneMXRenderResource::OnRHIInit - models/beyond.mxa: frame 0, group 0, list 0, "
							  "section 0: frame record 4 rewrites vertex 12 beyond the group's 12\n"},
	};
	for (const auto& c : cases) {
		// Without this, a warning printed for an earlier case could satisfy a later one.
		printed.clear();
		zoxMorvaneMXRenderResource resource(c.file);
		resource.OnRHIInit();
		EXPECT_FALSE(resource.m_bLoaded) << c.file;
		EXPECT_EQ(resource.m_groups.Length(), 0u) << c.file;
		EXPECT_TRUE(Printed(c.warning)) << c.file;
	}
}

// A model a mod replaces that the reader refuses is built from the game's
// own beneath it, the mod and the entry named for the title's notice.
TEST_F(zoxMorvaneMXRenderResourceTest, AModsModelTheReaderRefusesGivesWayToTheGamesOwn) {
	const std::vector<uint8_t> good = levelbuild::WriteMX(Panels(2));
	std::vector<uint8_t> old = good;
	old[4] = 1;
	// Half of the file keeps the magic and the version intact, so this copy passes as compatible
	// and fails only while its contents are read.
	const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
	std::ifstream texture(std::filesystem::path(harness.Folder()) / "models/textures/skin.png", std::ios::binary);
	// The picture has to be copied into the memory files too, because the model's texture is
	// looked up there along with the model.
	const std::string skin((std::istreambuf_iterator<char>(texture)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(skin.empty());
	const struct {
		const char* what;
		std::vector<uint8_t> modCopy;
		const char* why;
	} cases[] = {
		{"an incompatible file", old, "an incompatible MX file"},
		{"a file cut short", cut, "models/crate.mx"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		MemoryPakFiles files;
		files.Set("models/crate.mx", good);
		// Set lays down the game's own copy and Override puts the mod's above it. The resource
		// tries the mod's copy first and moves on to the lower one when the reader refuses it.
		files.Override("models/crate.mx", std::string(c.modCopy.begin(), c.modCopy.end()));
		files.Set("models/textures/skin.png", skin);
		zoxMorvaneMXRenderResource resource("models/crate.mx");
		resource.OnRHIInit();
		ASSERT_TRUE(resource.m_bLoaded);
		EXPECT_EQ(resource.m_groups[0].vertices.Length(), 8u) << "the game's own model";
		ASSERT_EQ(files.refusedEntries.size(), 1u);
		// Searching backwards from position 0 is a test for a prefix, so the entry may go on after
		// the expected part. For the shortened file that part is just the model's name, with which
		// the reader's message begins.
		EXPECT_EQ(files.refusedEntries[0].rfind(std::string("mods/override.zpf: models/crate.mx (") + c.why, 0), 0u)
			<< files.refusedEntries[0];
	}
}

TEST_F(zoxMorvaneMXRenderResourceTest, ReadingBuildsGroupsSectionsBuffersAndTextures) {
	mxModel model = Panels(2);
	// Translucency takes two things: the list must allow it through this flag, and a corner must
	// have an alpha below 255. One corner at 128 is enough to mark the whole section.
	model.groups[0].lists[0].renderFlags = 1;
	model.groups[0].lists[0].vertices[0].color.a = 128;
	Write("models/crate.mx", model);
	zoxMorvaneMXRenderResource resource("models/crate.mx");
	resource.OnRHIInit();
	ASSERT_TRUE(resource.m_bLoaded);
	ASSERT_EQ(resource.m_groups.Length(), 1u);
	const mxGroup_s& group = resource.m_groups[0];
	EXPECT_EQ(group.vertices.Length(), 8u);
	EXPECT_EQ(group.lighting[0].Length(), 8u);
	EXPECT_EQ(group.renderFlags, 1u);
	const mxGroupSection_s& section = group.texGroupList[0].textureGroup[0];
	EXPECT_EQ(section.indexCount, 12u);
	EXPECT_EQ(section.flags, 1u) << "a translucent corner in a list that allows it";
	ASSERT_TRUE(section.texture.IsValid());
	EXPECT_EQ(section.texture->GetWidth(), 32) << "models/textures/skin.png";
	ASSERT_TRUE(group.vertexBuffer.IsValid());
	ASSERT_TRUE(group.indexBuffer.IsValid());
	EXPECT_FALSE(group.animVertexBuffer.IsValid()) << "only animated models have the second buffer";
	// Pins the vertex stride at 36 bytes. FakeModelBuffer::Vertex and the vertex layout the device
	// is given both depend on it.
	EXPECT_EQ(static_cast<FakeModelBuffer*>(group.vertexBuffer.Get())->bytes.size(), 8u * 36u);
}

// A device restart releases and reads again on the same resource. What comes from the file is
// dropped and rebuilt, while the textures and the running spot effect states survive.
TEST_F(zoxMorvaneMXRenderResourceTest, ASecondReadAfterReleaseRestoresTheSameModelAndKeepsTheStates) {
	mxModel model = AnimatedPanels();
	model.effects = true;
	model.firePoints.push_back({1, 2, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
	levelbuild::mxSpotEffect fx;
	fx.type = 3;
	fx.onTime = 1.0f;
	model.spotEffects.push_back(fx);
	Write("models/walker.mxa", model);
	zoxMorvaneMXRenderResource resource("models/walker.mxa");
	resource.OnRHIInit();
	ASSERT_TRUE(resource.m_bLoaded);
	resource.InitSpotFx();
	ASSERT_EQ(resource.m_spotFxInfo.Length(), 1u);
	// A value that InitSpotFx would not produce from an on time of one second, so finding it after
	// the second read proves the states were not made anew.
	resource.m_spotFxInfo[0].timer = 12.5f;
	const zoxTextureRenderResource* texture = resource.m_groups[0].texGroupList[0].textureGroup[0].texture.Get();
	// Copied by value, because OnRHIRelease lets go of the buffer and a pointer into it would be
	// left dangling.
	const std::vector<unsigned char> indices =
		static_cast<FakeModelBuffer*>(resource.m_groups[0].indexBuffer.Get())->bytes;
	const uint32_t vertices = resource.m_groups[0].vertices.Length();

	resource.OnRHIRelease();
	EXPECT_FALSE(resource.m_groups[0].vertexBuffer.IsValid());
	EXPECT_EQ(resource.m_groups[0].frames.Length(), 0u);
	EXPECT_EQ(resource.m_firePoints.Length(), 0u);
	EXPECT_EQ(resource.m_spotFx.Length(), 0u);
	EXPECT_EQ(resource.m_spotFxInfo.Length(), 1u) << "the states stay";

	resource.OnRHIInit();
	ASSERT_TRUE(resource.m_bLoaded);
	EXPECT_EQ(resource.m_groups[0].vertices.Length(), vertices);
	ASSERT_TRUE(resource.m_groups[0].indexBuffer.IsValid());
	EXPECT_EQ(static_cast<FakeModelBuffer*>(resource.m_groups[0].indexBuffer.Get())->bytes, indices);
	EXPECT_TRUE(resource.m_groups[0].animVertexBuffer.IsValid());
	EXPECT_EQ(resource.m_groups[0].frames.Length(), 2u);
	// Comparing addresses shows that the section still holds the same texture object and did not
	// look it up or create it again.
	EXPECT_EQ(resource.m_groups[0].texGroupList[0].textureGroup[0].texture.Get(), texture) << "kept, not loaded";
	EXPECT_EQ(resource.m_firePoints.Length(), 1u);
	EXPECT_EQ(resource.m_spotFx.Length(), 1u);
	ASSERT_EQ(resource.m_spotFxInfo.Length(), 1u);
	EXPECT_EQ(resource.m_spotFxInfo[0].timer, 12.5f);
}

// The second read fills the groups made by the first instead of replacing them, so the file must
// still have the same layout. With two groups where there was one, the read is refused and no
// buffers are made.
TEST_F(zoxMorvaneMXRenderResourceTest, ASecondReadOfAChangedStructureIsRefusedWithAWarning) {
	Write("models/crate.mx", Panels(1));
	zoxMorvaneMXRenderResource resource("models/crate.mx");
	resource.OnRHIInit();
	ASSERT_TRUE(resource.m_bLoaded);
	mxModel twoGroups = Panels(1);
	twoGroups.groups.push_back(twoGroups.groups[0]);
	Write("models/crate.mx", twoGroups);
	resource.OnRHIRelease();
	resource.OnRHIInit();
	EXPECT_FALSE(resource.m_bLoaded);
	// The first read's single group stays in the array, but without a vertex buffer, so m_bLoaded
	// has to be checked before the groups are used.
	EXPECT_EQ(resource.m_groups.Length(), 1u);
	EXPECT_FALSE(resource.m_groups[0].vertexBuffer.IsValid());
	EXPECT_TRUE(Printed("zoxMorvaneMXRenderResource::OnRHIInit - models/crate.mx: the structure differs from the "
						"first read\n"));
}

TEST_F(zoxMorvaneMXRenderResourceTest, AnimateBlendsTwoFramesAndClampsToTheLast) {
	Write("models/walker.mxa", AnimatedPanels());
	zoxMorvaneMXRenderResource resource("models/walker.mxa");
	resource.OnRHIInit();
	ASSERT_TRUE(resource.m_bAnimated);
	ASSERT_EQ(resource.FrameCount(), 2u);
	// Fetched once for all cases: Animate writes into the existing buffer and does not allocate
	// another.
	const auto* buffer = static_cast<FakeModelBuffer*>(resource.m_groups[0].animVertexBuffer.Get());
	const struct {
		// Frame numbers outside the range end up at the last frame, negative ones included: 5 and
		// 9 both mean frame 1 here, and so does -1.
		int a, b;
		// The share of frame b. From frame 1 to 0 by 0.25 the height is 110 * 0.75 + 10 * 0.25 =
		// 85. Colours are cut to whole numbers, so red 63.75 becomes 63 and blue 191.25 becomes
		// 191.
		float t;
		float height;
		zoxColor color;
		float u;
	} cases[] = {
		{0, 1, 0.0f, 10.0f, zoxColor(255, 0, 0, 255), 0.0f},
		{0, 1, 0.5f, 60.0f, zoxColor(127, 0, 127, 255), 0.5f},
		{1, 0, 0.25f, 85.0f, zoxColor(63, 0, 191, 255), 0.75f},
		{5, 9, 0.5f, 110.0f, zoxColor(0, 0, 255, 255), 1.0f},
		{-1, 0, 0.0f, 110.0f, zoxColor(0, 0, 255, 255), 1.0f},
	};
	for (const auto& c : cases) {
		resource.Animate(c.a, c.b, c.t);
		const mxVtx_s& vertex = buffer->Vertex(8);
		EXPECT_FLOAT_EQ(vertex.z, c.height) << c.a << "," << c.b << " by " << c.t;
		EXPECT_EQ(vertex.color, c.color) << c.a << "," << c.b << " by " << c.t;
		EXPECT_FLOAT_EQ(vertex.u, c.u) << c.a << "," << c.b << " by " << c.t;
		EXPECT_EQ(buffer->Vertex(7).z, 10.0f) << "vertices no record rewrites stay";
	}
	// The single-number form takes the whole part as the frame and the rest as the blend. After
	// the last frame comes the first again, so the height is halfway between 110 and 10.
	resource.Animate(1.5f);
	EXPECT_FLOAT_EQ(buffer->Vertex(8).z, 60.0f) << "frame 1 towards frame 0, halfway";
}

TEST_F(zoxMorvaneMXRenderResourceTest, TheSaveRecordsBringBackSpotEffectsAndStates) {
	mxModel model = Panels(1);
	model.effects = true;
	levelbuild::mxSpotEffect fx;
	fx.type = 3;
	fx.sound = "hum";
	fx.primaryWeapon = 0xFE;
	model.spotEffects = {fx, fx};
	Write("models/crate.mx", model);
	zoxMorvaneMXRenderResource saved("models/crate.mx");
	saved.OnRHIInit();
	saved.InitSpotFx();
	// These values differ from what the file gives. A restored resource that merely kept its own
	// read of the model would fail the comparisons below.
	saved.m_renderFlags = 0x90;
	saved.m_spotFx[1].fxFlags = 2;
	saved.m_spotFx[1].offTime = 33.0f;
	saved.m_spotFxInfo[1] = {2, 4.5f};
	zoxArchive archive;
	archive.Init();
	archive <<= saved;

	zoxMorvaneMXRenderResource restored("models/crate.mx");
	restored.OnRHIInit();
	// Takes the archive back to before its first block, so that reading starts with what was
	// written first.
	archive.m_nCurrentBlock = -1;
	// InitSpotFx is not called on this resource, so the two states found below can only have come
	// from the archive.
	ASSERT_TRUE(restored >>= archive);
	EXPECT_EQ(restored.m_renderFlags, 0x90u);
	ASSERT_EQ(restored.m_spotFx.Length(), 2u);
	EXPECT_EQ(restored.m_spotFx[1].fxFlags, 2u);
	EXPECT_EQ(restored.m_spotFx[1].offTime, 33.0f);
	// 0xFE is read from the model as the signed byte -2, and the sign must survive the trip
	// through the archive.
	EXPECT_EQ(restored.m_spotFx[1].primaryWeaponId, -2);
	EXPECT_STREQ(restored.m_spotFx[1].soundName.c_str(), "sounds/shaders/hum.zsnd");
	ASSERT_EQ(restored.m_spotFxInfo.Length(), 2u);
	EXPECT_EQ(restored.m_spotFxInfo[1].state, 2u);
	EXPECT_EQ(restored.m_spotFxInfo[1].timer, 4.5f);

	zoxArchive points;
	points.Init();
	// The three vectors all differ, so reading them back in another order than they were written
	// would show.
	const mxFirePoint_s point{5, 6, zoxVec3(1, 2, 3), zoxVec3(4, 5, 6), zoxVec3(7, 8, 9)};
	points <<= point;
	points.m_nCurrentBlock = -1;
	mxFirePoint_s back;
	ASSERT_TRUE(back >>= points);
	EXPECT_EQ(back.tag, 5);
	EXPECT_EQ(back.id, 6);
	EXPECT_EQ(back.position, zoxVec3(1, 2, 3));
	EXPECT_EQ(back.direction, zoxVec3(4, 5, 6));
	EXPECT_EQ(back.up, zoxVec3(7, 8, 9));
}

TEST_F(zoxMorvaneMXRenderResourceTest, SectionsFollowTheTextureFilterSetting) {
	Write("models/crate.mx", Panels(1));
	zoxMorvaneMXRenderResource resource("models/crate.mx");
	resource.OnRHIInit();
	ASSERT_TRUE(resource.m_bLoaded);
	zoxTextureRenderResource* texture = resource.m_groups[0].texGroupList[0].textureGroup[0].texture.Get();
	ASSERT_NE(texture, nullptr);
	// Goes both ways and back, so a section that reacted only to the first change would be caught.
	for (const bool nearest : {true, false, true}) {
		bool value = nearest;
		zoxRender::Delegate().Exec(zoxRenderEvents::OnFilterChange, value);
		EXPECT_EQ(texture->GetFilterMode(), nearest ? RTFM_FONT_NEAREST : RTFM_ANISOTROPIC) << nearest;
		EXPECT_EQ(texture->GetClampMode(), RTCM_CLAMP_TO_EDGE);
	}
	// The loop ends on nearest. This last event leaves whatever else listens to the filter setting
	// on linear for the tests that follow.
	bool linear = false;
	zoxRender::Delegate().Exec(zoxRenderEvents::OnFilterChange, linear);
}

// Spot effects ticked by an object at the origin of a one-group level (a
// box 1000 units each way around the origin), with the definitions and
// weapons they name.
class zoxMorvaneMXSpotFxTest : public zoxMorvaneMXRenderResourceTest {
protected:
	void SetUp() override {
		zoxMorvaneMXRenderResourceTest::SetUp();
		// Types 1, 2, 8, 9 and 17 are the ones these tests run, and any other type counts as
		// unknown. Only type 1 has an afterburner effect.
		ASSERT_TRUE(harness.WriteFile("defs/effects.txt", Bytes(
			"SpotFX 1 { particle \"particles/effects/bike_exhaust\" afterBurnerFx bikeAfterburner bAfterBurner 1 }\n"
			"SpotFX 2 { particle \"particles/effects/steam_vent\" }\n"
			"SpotFX 8 { bTickAlways 1 }\nSpotFX 9 { bTickAlways 1 }\nSpotFX 17 { bTickAlways 1 }\n")));
		ASSERT_TRUE(harness.WriteFile("defs/primaryAmmoInfo.txt", Bytes("cells { }\n")));
		// Weapon id 5 is the one Spot gives as primary weapon, and id 6 below as secondary. The
		// weaker level 1 particle is there to show that the spawn picks level 3.
		ASSERT_TRUE(harness.WriteFile("defs/primaryWeaponInfo.txt", Bytes(
			"blaster { weaponID 5 ammoDefinition cells particle_1_level3 \"p/muzzle\" particle_2_level3 \"p/flash\" "
			"particle_1_level1 \"p/weak\" }\n")));
		ASSERT_TRUE(harness.WriteFile("defs/secondaryWeaponInfo.txt", Bytes(
			"rocket { weaponID 6 particle_1 \"p/smoke\" particle_2 \"p/trail\" }\n")));
		// The definitions are parsed here, so the files above must be written first. They must
		// also be loaded before Load runs InitSpotFx, which checks each type against them.
		g_cSpotFXInfos.OnGameStart();
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		LevelLayout::BuildRow(level, 1);
		// Lends the fixture's own level to the game. TearDown takes it back with Release, since
		// the fixture owns the object.
		zoxMorvaneGame::GetLevel().Reset(&level);
		owner = new zoxMorvaneObject();
		// From here on spawned particles are noted in a list that Spawned returns. It is cleared
		// at once so that nothing recorded earlier is counted.
		zoxGame::cParticleManager->BeginRecord();
		zoxGame::cParticleManager->ClearRecord();
	}
	void TearDown() override {
		zoxGame::cParticleManager->ClearRecord();
		zoxGame::cParticleManager->EndRecord();
		// The object goes while the level is still installed, and the base class, which restores
		// the render state, comes last: SetUp in reverse.
		owner = nullptr;
		zoxMorvaneGame::GetLevel().Release();
		g_cSpotFXInfos.Clear();
		g_cPrimWeaponInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
		zoxMorvaneMXRenderResourceTest::TearDown();
	}
	// Leaves out the terminating zero, so the file holds only the text.
	static std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

	// A one-panel model carrying fx, read and its states made.
	zoxMorvaneMXRenderResource* Load(const levelbuild::mxSpotEffect& fx) {
		mxModel model = Panels(1);
		model.effects = true;
		model.spotEffects.push_back(fx);
		// Each call gets a file name of its own, so one case can never read the model written for
		// another.
		const std::string name = "models/spot" + std::to_string(++m_models) + ".mx";
		Write(name.c_str(), model);
		// The fixture owns the resource. The pointer returned stays valid when the vector grows,
		// because only the owning pointers move.
		resources.emplace_back(new zoxMorvaneMXRenderResource(name.c_str()));
		zoxMorvaneMXRenderResource* resource = resources.back().get();
		resource->OnRHIInit();
		resource->InitSpotFx();
		return resource;
	}
	// Takes times in seconds. The weapons are the two that SetUp defines, and the alpha of 0 shows
	// in the spawn tests that the reader replaces it with 255.
	static levelbuild::mxSpotEffect Spot(uint16_t type, float startDelay, float onTime, float offTime) {
		levelbuild::mxSpotEffect fx;
		fx.type = type;
		fx.startDelay = startDelay;
		fx.onTime = onTime;
		fx.offTime = offTime;
		fx.primaryWeapon = 5;
		fx.secondaryWeapon = 6;
		fx.color = {10, 200, 30, 0};
		return fx;
	}
	const std::vector<particleSpawnRecord_s>& Spawned() const { return zoxGame::cParticleManager->Record(); }

	zoxMorvaneLevel level;
	ScopedFakeNetwork network;
	zoxRefCountPtr<zoxMorvaneObject> owner;
	std::vector<std::unique_ptr<zoxMorvaneMXRenderResource>> resources;

private:
	int m_models = 0;
};

TEST_F(zoxMorvaneMXSpotFxTest, EachSpotEffectRunsItsPhasesAndSpawnsAsItsTypeSays) {
	// One second in ticks. A phase of this length lasts 51 ticks, since after 50 there is still
	// 0.7 left.
	constexpr float ON = 50.704227f;
	levelbuild::mxSpotEffect outside = Spot(2, 0.0f, 1.0f, 0.0f);
	// The level's only group reaches 1000 units from the origin, so at x 5000 the spot lies
	// outside it.
	outside.position = {5000.0f, 0.0f, 0.0f};
	levelbuild::mxSpotEffect unknownWeapon = Spot(8, 0.0f, 1.0f, 1.0f);
	unknownWeapon.primaryWeapon = 99;
	const struct {
		const char* name;
		levelbuild::mxSpotEffect fx;
		// Two seconds of delay are about 101.4 ticks, so tick 102 ends the delay and sets the on
		// time, and tick 103 is the first to spawn.
		int ticks;
		uint32_t renderFlags;
		bool stealth;
		size_t spawns;
		// 1 is the on phase and 0 the off phase. A spot without a start delay is in state 1 right
		// after InitSpotFx, as the frozen cases show.
		uint32_t state;
		// With no off time the on time is added to what is left, not set afresh: 300 ticks use up
		// almost six seconds' worth, and 6 * 50.704 - 300 leaves about 4.2. Held and frozen spots
		// keep the full on time, while stealth and a missing weapon only stop the spawning.
		float timer;
	} cases[] = {
		{"a start delay of 2 s is silent for 102 ticks", Spot(2, 2.0f, 1.0f, 0.0f), 102, 0, false, 0, 1, ON},
		{"then it is on", Spot(2, 2.0f, 1.0f, 0.0f), 103, 0, false, 1, 1, ON - 1.0f},
		{"with no off time it stays on for good", Spot(2, 2.0f, 1.0f, 0.0f), 402, 0, false, 300, 1, 6.0f * ON - 300.0f},
		{"a weapon spot spawns its two particles once in an on phase", Spot(8, 0.0f, 1.0f, 1.0f), 51, 0, false, 2, 0, ON},
		{"and again in the next on phase", Spot(8, 0.0f, 1.0f, 1.0f), 103, 0, false, 4, 1, ON - 1.0f},
		{"a secondary weapon spot likewise", Spot(9, 0.0f, 1.0f, 1.0f), 103, 0, false, 4, 1, ON - 1.0f},
		{"a weapon without definition spawns nothing", unknownWeapon, 10, 0, false, 0, 1, ON - 10.0f},
		{"a particle spot outside its group is held", outside, 10, 0, false, 0, 1, ON},
		{"render flag bit 7 freezes every spot effect", Spot(2, 0.0f, 1.0f, 0.0f), 10, 0x80, false, 0, 1, ON},
		{"a stealthed owner spawns nothing while its timers run", Spot(2, 0.0f, 1.0f, 0.0f), 10, 0, true, 0, 1,
			ON - 10.0f},
		{"a visible particle spot spawns every tick of its on phase", Spot(2, 0.0f, 1.0f, 1.0f), 10, 0, false, 10, 1,
			ON - 10.0f},
	};
	for (const auto& c : cases) {
		zoxGame::cParticleManager->ClearRecord();
		zoxMorvaneMXRenderResource* resource = Load(c.fx);
		ASSERT_EQ(resource->m_spotFxInfo.Length(), 1u) << c.name;
		resource->m_renderFlags = c.renderFlags;
		// The two values differ in bit 0 alone, so that bit is what makes the owner stealthed.
		owner->m_dwShipFlags = c.stealth ? 0x41u : 0x40u;
		// One Update is one tick for every spot effect of the model.
		for (int t = 0; t < c.ticks; ++t) {
			resource->Update(owner.Get());
		}
		EXPECT_EQ(Spawned().size(), c.spawns) << c.name;
		EXPECT_EQ(resource->m_spotFxInfo[0].state, c.state) << c.name;
		EXPECT_NEAR(resource->m_spotFxInfo[0].timer, c.timer, 1e-3f) << c.name;
	}
}

TEST_F(zoxMorvaneMXSpotFxTest, SpawnsCarryTheTypesParticlesFlagsAndColours) {
	levelbuild::mxSpotEffect steam = Spot(2, 0.0f, 1.0f, 0.0f);
	// The file's (0, 20, 10) is (0, 10, 20) in engine axes. With the owner at x 100 the particle
	// must appear at (100, 10, 20).
	steam.position = {0.0f, 20.0f, 10.0f};
	const struct {
		const char* name;
		levelbuild::mxSpotEffect fx;
		std::vector<std::string> particles;
		uint16_t flags;
		zoxColor colour;
	} cases[] = {
		{"a particle spot: its definition's particle in its colour", steam, {"particles/effects/steam_vent"}, 0,
			zoxColor(10, 200, 30, 255)},
		{"a primary weapon: the third level's two particles, white", Spot(8, 0.0f, 1.0f, 0.0f), {"p/muzzle", "p/flash"},
			160, zoxColor::white},
		{"a secondary weapon: its two particles, white", Spot(9, 0.0f, 1.0f, 0.0f), {"p/smoke", "p/trail"}, 160,
			zoxColor::white},
	};
	owner->m_vOrigin = zoxVec3(100.0f, 0.0f, 0.0f);
	owner->m_dwGroup = 0;
	for (const auto& c : cases) {
		zoxGame::cParticleManager->ClearRecord();
		zoxMorvaneMXRenderResource* resource = Load(c.fx);
		// A single tick is enough: without a start delay the first Update already spawns, and a
		// weapon spot's two particles come together, in the order of the definition.
		resource->Update(owner.Get());
		ASSERT_EQ(Spawned().size(), c.particles.size()) << c.name;
		for (size_t i = 0; i < c.particles.size(); ++i) {
			const particleSpawnRecord_s& spawn = Spawned()[i];
			EXPECT_STREQ(spawn.name.c_str(), c.particles[i].c_str()) << c.name;
			EXPECT_EQ(spawn.owner, owner.Get()) << c.name;
			EXPECT_EQ(spawn.flags, c.flags) << c.name;
			EXPECT_EQ(spawn.colour, c.colour) << c.name;
			EXPECT_EQ(spawn.group, 0) << c.name;
			EXPECT_EQ(spawn.link, -1) << c.name;
			EXPECT_EQ(spawn.velocity, zoxVec3(0.0f, 0.0f, 0.0f)) << c.name;
			// Swaps y and z by hand as the reader does, then adds the owner's origin. No rotation
			// is applied to the expected point.
			const zoxVec3 expected = zoxVec3(c.fx.position.x, c.fx.position.z, c.fx.position.y) + owner->m_vOrigin;
			EXPECT_EQ(spawn.origin, expected) << c.name;
		}
	}
}

TEST_F(zoxMorvaneMXSpotFxTest, ASoundSpotStartsItsSoundOnEveryTickOfItsOnPhase) {
	// Without a name the sound service answers its invalid handle: a handle
	// the spot overwrote shows the tick started the sound.
	zoxMorvaneMXRenderResource* resource = Load(Spot(17, 0.0f, 1.0f, 1.0f));
	const struct {
		int lastTick;
		// One second on, one off, then on again: ticks 1 to 51 start the sound, 52 to 102 do not,
		// and from 103 on they do.
		bool started;
	} phases[] = {{51, true}, {102, false}, {120, true}};
	int tick = 0;
	for (const auto& phase : phases) {
		// The counter runs on across the phases, so the spot effect sees 120 ticks in a row.
		for (; tick < phase.lastTick; ++tick) {
			// Put back before every tick, since otherwise a handle overwritten once would make all
			// later ticks look as if they had started the sound.
			resource->m_spotFx[0].soundHandle = 1234;
			resource->Update(owner.Get());
			EXPECT_EQ(resource->m_spotFx[0].soundHandle != 1234, phase.started) << "tick " << tick + 1;
		}
	}
	EXPECT_TRUE(Spawned().empty()) << "a sound spot spawns no particle";
}

TEST_F(zoxMorvaneMXSpotFxTest, UnknownTypesAreNamedOnceAndNeverRun) {
	// Type 77 is missing from the definitions written in SetUp. The warning comes from InitSpotFx,
	// which Load calls, so it is already printed when Load returns.
	zoxMorvaneMXRenderResource* resource = Load(Spot(77, 0.0f, 1.0f, 0.0f));
	EXPECT_TRUE(Printed(std::string("zoxMorvaneMXRenderResource::InitSpotFx: ") + resource->m_fileName.c_str() +
		": spot effect 0: type 77 has no SpotFX definition\n"));
	for (int t = 0; t < 5; ++t) {
		resource->Update(owner.Get());
	}
	EXPECT_TRUE(Spawned().empty());
	// The entry still gets a state holding its on time, which keeps the states in step with the
	// spot effects. Update just passes it over.
	EXPECT_FLOAT_EQ(resource->m_spotFxInfo[0].timer, 50.704227f) << "its state never moves";
}

TEST_F(zoxMorvaneMXSpotFxTest, TheAfterburnerSpawnsItsFlamesOncePerCallUnlessFrozen) {
	levelbuild::mxSpotEffect exhaust = Spot(1, 0.0f, 1.0f, 0.0f);
	zoxMorvaneMXRenderResource* resource = Load(exhaust);
	zoxMatrix identity;
	// No Update comes before this. The call spawns directly, whatever the phase, at the position
	// passed in, and each further call spawns again.
	resource->DoAfterBurnerEffect(identity, zoxVec3(1.0f, 2.0f, 3.0f), 0);
	resource->DoAfterBurnerEffect(identity, zoxVec3(1.0f, 2.0f, 3.0f), 0);
	ASSERT_EQ(Spawned().size(), 2u);
	EXPECT_STREQ(Spawned()[0].name.c_str(), "bikeAfterburner");
	// The call is given a matrix and a position but no object, so the particle has no owner.
	EXPECT_EQ(Spawned()[0].owner, nullptr);
	EXPECT_EQ(Spawned()[0].origin, zoxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_FLOAT_EQ(resource->m_spotFxInfo[0].timer, 50.704227f) << "timers are not touched";
	resource->m_renderFlags = zoxMorvaneMXRenderResource::RENDER_SUPPRESS_SPOTFX;
	resource->DoAfterBurnerEffect(identity, zoxVec3(1.0f, 2.0f, 3.0f), 0);
	// Still the two from before: the suppress flag stops this path as well as Update.
	EXPECT_EQ(Spawned().size(), 2u);
}

}
