// The level's water volumes: the wat reader over files the level tool's
// writer makes, the level's loading with its warnings, the grid, filling
// and draining with their mods, crossings and splashes, the springs
// spreading a splash until the surface settles, the under-water question,
// two volumes in one group, saving and restoring, the surface mesh and
// indices, the bike's splash and water damage, and the pool fixture level in
// the play loop.
#include "game/entities/zoxMorvaneWater.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "core/zoxCommand.h"
#include "support/BikeSkins.h"
#include "support/BytesText.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/LevelInPlay.h"
#include "support/LevelLayout.h"
#include "support/MemoryPakFile.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"
#include "zoxTRGWriter.h"
#include "zoxWATWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// The reader's own factor between the file's seconds and the engine's ticks. A file speed of 4 *
// WATER_TICKS is therefore 4 units per tick, which keeps the expected numbers whole.
constexpr float WATER_TICKS = zoxMorvaneWaterFile::SECONDS_TO_TICKS;
// The expected errors and warnings below spell this path out, so changing it means changing those
// texts too.
constexpr const char* WAT_PATH = "levels/t/t.wat";

// A volume of the given size in room 0, its origin 100 up (file axes: y up).
levelbuild::watWater Volume(float width, float depth) {
	// Only origin and size are set here. The writer's defaults stand for the rest, among them
	// group 0 and 0xFFFF, no mod, for the end of a drain.
	levelbuild::watWater water;
	water.origin = levelbuild::mxvVec3{0.0f, 100.0f, 0.0f};
	water.width = width;
	water.depth = depth;
	return water;
}

// The number of groups is independent of the group numbers in the volumes, so a case can also
// build a file whose volume names a group that is not there.
levelbuild::watFile WaterFile(std::vector<levelbuild::watWater> waters, size_t groups = 1) {
	levelbuild::watFile file;
	file.groups.resize(groups);
	file.waters = std::move(waters);
	return file;
}

// The reader ---------------------------------------------------------------------------

struct waterReadCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	bool groupsOnly;
	waterFileResult_e result;
	// Empty for a file that loads and also for an incompatible one, where the result alone tells
	// the caller. Only damaged files carry a text.
	const char* error;
	// Both counts are 0 after a refusal. Records read before the damage are not handed out: a cut
	// in the second volume leaves no first volume either.
	uint32_t waters;
	uint32_t groups;
};

// A sound file except for its header, so a refusal can only come from the magic or the version.
levelbuild::watFile VersionedWater(uint32_t version, const char* magic) {
	return WithHeader(WaterFile({Volume(64, 64)}), version, magic);
}

// The header claims count volumes while one record follows. With 60000 the reader gets through
// water 0 and finds the end of the file at water 1.
levelbuild::watFile CountedWater(uint16_t count) {
	return WithCount(WaterFile({Volume(64, 64)}), count);
}

// Header (10), "water.png" and its zero (10), group count (2): where the group records start.
constexpr size_t GROUPS_START = 22;
// One group record takes 6 bytes, so with a single group the volumes start at 28; a file with two
// groups needs another 6. A volume record takes 72 bytes, so WATERS_START + 72 + 71 cuts the
// second one a byte short.
constexpr size_t WATERS_START = GROUPS_START + 6;

// A side has size / 32 + 1 nodes, cut to whole cells. 8192 gives 257, and 257 * 257 = 66049 is
// more than 16-bit indices reach; 8160 and 8191 both give 256, and 65536 nodes just fit. Errors
// quote converted values: the file's y appears as the third coordinate, and a fill speed of
// -WATER_TICKS as -1.
const waterReadCase_s waterReadCases[] = {
	{"OneVolumeAndItsGroup", levelbuild::WriteWAT(WaterFile({Volume(64, 64)})), false, WATER_OK, "", 1, 1},
	{"NoVolumes", levelbuild::WriteWAT(WaterFile({}, 3)), false, WATER_OK, "", 0, 3},
	{"AnotherMagicIsNotOurs", levelbuild::WriteWAT(VersionedWater(1, "QMLE")), false, WATER_INCOMPATIBLE, "", 0, 0},
	{"VersionTwoIsNotOurs", levelbuild::WriteWAT(VersionedWater(2, "QMLD")), false, WATER_INCOMPATIBLE, "", 0, 0},
	{"ShorterThanMagicAndVersion", Head(levelbuild::WriteWAT(WaterFile({})), 6), false, WATER_INCOMPATIBLE, "", 0, 0},
	{"CutInsideTheTextureName", Head(levelbuild::WriteWAT(WaterFile({})), 15), false, WATER_DAMAGED,
		"levels/t/t.wat: texture name: the file ends inside the name", 0, 0},
	{"CutInsideTheGroupRecords", Head(levelbuild::WriteWAT(WaterFile({}, 2)), GROUPS_START + 8), false, WATER_DAMAGED,
		"levels/t/t.wat: group records: the file ends early", 0, 0},
	{"CutInsideTheSecondVolume", Head(levelbuild::WriteWAT(WaterFile({Volume(64, 64), Volume(64, 64)})),
		WATERS_START + 72 + 71), false, WATER_DAMAGED, "levels/t/t.wat: water 1 of 2: the record: the file ends early",
		0, 0},
	{"ACountBeyondTheRecords", levelbuild::WriteWAT(CountedWater(60000)), false, WATER_DAMAGED,
		"levels/t/t.wat: water 1 of 60000: the record: the file ends early", 0, 0},
	{"MoreNodesThanSixteenBitIndices", levelbuild::WriteWAT(WaterFile({Volume(8192, 8192)})), false, WATER_DAMAGED,
		"levels/t/t.wat: water 0 of 1: 66049 nodes, more than 65536", 0, 0},
	{"ExactlyAsManyNodesAsIndices", levelbuild::WriteWAT(WaterFile({Volume(8160, 8191)})), false, WATER_OK, "", 1, 1},
	{"ANegativeWidth", levelbuild::WriteWAT(WaterFile({Volume(-40, 64)})), false, WATER_DAMAGED,
		"levels/t/t.wat: water 0 of 1: width -40 is not a size", 0, 0},
	{"ADepthThatIsNoNumber", levelbuild::WriteWAT(WaterFile({Volume(64, std::numeric_limits<float>::quiet_NaN())})), false,
		WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: depth nan is not a size", 0, 0},
	// What the surface needs finite and in range (file axes: y is up).
	{"AGroupBeyondTheFilesGroups", levelbuild::WriteWAT(WaterFile({Volume(64, 64), Bent(Volume(64, 64), [](auto& w) { w.group = 2; })}, 2)),
		false, WATER_DAMAGED, "levels/t/t.wat: water 1 of 2: group 2 is not one of the file's 2 groups", 0, 0},
	{"ANegativeGroup", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.group = -1; })})), false,
		WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: group -1 is not one of the file's 1 groups", 0, 0},
	{"AnOriginThatIsNotANumber", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.origin.y = kNaN; })})),
		false, WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: origin (0, 0, nan) is not a finite position", 0, 0},
	{"AnOriginFarOutsideTheWorld", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.origin.x = 1e30f; })})),
		false, WATER_DAMAGED,
		"levels/t/t.wat: water 0 of 1: origin (1e+30, 0, 100) lies outside the world (beyond 40000 on an axis)", 0, 0},
	{"ATextureCornerThatIsNotANumber", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.uvMax[0] = kNaN; })})),
		false, WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: uv max u nan is not a finite number", 0, 0},
	{"AnInfiniteFullLevel", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.fullLevel = kInfinity; })})),
		false, WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: full level inf is outside -80000 to 80000", 0, 0},
	{"ANegativeFillSpeed", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.fillSpeed = -WATER_TICKS; })})),
		false, WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: fill speed -1 is not a size (0 to 80000)", 0, 0},
	{"ADrainSpeedThatIsNotANumber", levelbuild::WriteWAT(WaterFile({Bent(Volume(64, 64), [](auto& w) { w.drainSpeed = kNaN; })})),
		false, WATER_DAMAGED, "levels/t/t.wat: water 0 of 1: drain speed nan is not a size (0 to 80000)", 0, 0},
	// A restore rereads the groups only: what follows them is not looked at.
	{"GroupsOnlyStopsAfterTheGroups", Head(levelbuild::WriteWAT(WaterFile({Volume(64, 64)}, 2)), WATERS_START + 6 + 10),
		true, WATER_OK, "", 0, 2},
	{"GroupsOnlyStillNeedsWholeGroups", Head(levelbuild::WriteWAT(WaterFile({}, 2)), GROUPS_START + 8), true,
		WATER_DAMAGED, "levels/t/t.wat: group records: the file ends early", 0, 0},
};

class WaterRead : public ::testing::TestWithParam<waterReadCase_s> {};

TEST_P(WaterRead, AcceptsWholeFilesAndNamesWhereOthersGoWrong) {
	const waterReadCase_s& c = GetParam();
	waterFile_s file;
	zoxStr error;
	// The buffer's exact length is passed, so a read past a cut would leave the vector and not
	// find leftover bytes of the whole file.
	EXPECT_EQ(zoxMorvaneWaterFile::Read(c.bytes.data(), c.bytes.size(), WAT_PATH, c.groupsOnly, file, error),
		c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	EXPECT_EQ(file.waters.Length(), c.waters);
	EXPECT_EQ(file.groups.Length(), c.groups);
}

// The label becomes part of the test's name. gtest accepts letters, digits and underscores there,
// and each label must be unique within its table.
INSTANTIATE_TEST_SUITE_P(Files, WaterRead, ::testing::ValuesIn(waterReadCases),
	[](const ::testing::TestParamInfo<waterReadCase_s>& info) { return std::string(info.param.label); });

// Almost every field gets a value of its own, so two fields read in the wrong order show up as
// wrong numbers.
TEST(WaterReadFields, RecordsArriveInEngineAxesTicksAndRedGreenBlue) {
	levelbuild::watFile file = WaterFile({Volume(64, 64)}, 2);
	file.texture = "surface.tga";
	// The second group is the one filled in, so a reader that steps over records by a wrong size
	// would miss these values.
	file.groups[1] = levelbuild::watGroup{2, levelbuild::mxvColor{10, 20, 30, 40}};
	levelbuild::watWater& water = file.waters[0];
	water.group = 1;
	water.origin = levelbuild::mxvVec3{1.0f, 2.0f, 3.0f};
	water.width = 96.0f;
	water.depth = 33.0f;
	water.uvMin[0] = 0.25f;
	water.uvMin[1] = 0.5f;
	water.uvMax[0] = 2.0f;
	water.uvMax[1] = 3.0f;
	water.color = levelbuild::mxvColor{200, 100, 50, 25};
	water.fullLevel = 40.0f;
	water.emptyLevel = -8.0f;
	water.fillSpeed = WATER_TICKS;
	water.drainSpeed = 2.0f * WATER_TICKS;
	// The two reserved fields carry values as well, because the record hands them on unchanged.
	water.reserved = 1.5f;
	water.dwReserved = 0xDEADBEEF;
	water.fillDoneMod = 3;
	water.drainDoneMod = 0xFFFF;
	water.damage = -40;
	const std::vector<uint8_t> bytes = levelbuild::WriteWAT(file);
	waterFile_s read;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneWaterFile::Read(bytes.data(), bytes.size(), WAT_PATH, false, read, error), WATER_OK)
		<< error.c_str();
	EXPECT_STREQ(read.textureName.c_str(), "surface.tga");
	EXPECT_EQ(read.groups[1].waterType, 2);
	EXPECT_EQ(read.groups[1].color, zoxColor(10, 20, 30, 40));
	const waterRecord_s& r = read.waters[0];
	EXPECT_EQ(r.group, 1);
	EXPECT_EQ(r.origin, zoxVec3(1.0f, 3.0f, 2.0f)) << "the file's y is the engine's z";
	EXPECT_EQ(r.width, 96.0f);
	EXPECT_EQ(r.depth, 33.0f);
	EXPECT_EQ(r.uvMin[0], 0.25f);
	EXPECT_EQ(r.uvMin[1], 0.5f);
	EXPECT_EQ(r.uvMax[0], 2.0f);
	EXPECT_EQ(r.uvMax[1], 3.0f);
	EXPECT_EQ(r.color, zoxColor(200, 100, 50, 25));
	EXPECT_EQ(r.fullLevel, 40.0f);
	EXPECT_EQ(r.emptyLevel, -8.0f);
	EXPECT_FLOAT_EQ(r.fillSpeed, 1.0f) << "per tick";
	EXPECT_FLOAT_EQ(r.drainSpeed, 2.0f);
	EXPECT_EQ(r.reserved, 1.5f);
	EXPECT_EQ(r.dwReserved, 0xDEADBEEFu);
	EXPECT_EQ(r.fillDoneMod, 3);
	EXPECT_EQ(r.drainDoneMod, 0xFFFF);
	// Damage is stored per second and kept per tick. The sign must survive the conversion, since a
	// negative value heals.
	EXPECT_FLOAT_EQ(r.damage, -40.0f / WATER_TICKS);
}

// Indices and vertices ------------------------------------------------------------------

struct indexCase_s {
	const char* label;
	// Nodes are numbered along y first: node (x, y) has index x * yVerts + y.
	uint32_t xVerts, yVerts;
	std::vector<uint16_t> indices;
};

// In a 2 x 2 grid the nodes are 0 at (0, 0), 1 at (0, 1), 2 at (1, 0) and 3 at (1, 1), which gives
// 3, 2, 0 and 1, 3, 0. With yVerts 3 the neighbour along x is 3 further on, so the first cell
// reads 4, 3, 0 and 1, 4, 0. The order of the corners is part of the expectation, as it sets which
// way a triangle faces.
const indexCase_s indexCases[] = {
	{"OneNodeWideHasNoTriangles", 1, 5, {}},
	{"OneNodeDeepHasNoTriangles", 4, 1, {}},
	{"OneCellIsTwoTriangles", 2, 2, {3, 2, 0, 1, 3, 0}},
	{"CellsGoAlongYInsideX", 3, 2, {3, 2, 0, 1, 3, 0, 5, 4, 2, 3, 5, 2}},
	{"TwoCellsDeep", 2, 3, {4, 3, 0, 1, 4, 0, 5, 4, 1, 2, 5, 1}},
};

class WaterIndices : public ::testing::TestWithParam<indexCase_s> {};

TEST_P(WaterIndices, TwoTrianglesPerCell) {
	const indexCase_s& c = GetParam();
	zoxArray<uint16_t> indices;
	// A grid of x by y nodes has (x - 1) * (y - 1) cells of six indices, so one node along either
	// side gives an empty list.
	zoxWaterIndexBuffer::BuildIndices(c.xVerts, c.yVerts, indices);
	EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), c.indices);
}

INSTANTIATE_TEST_SUITE_P(Grids, WaterIndices, ::testing::ValuesIn(indexCases),
	[](const ::testing::TestParamInfo<indexCase_s>& info) { return std::string(info.param.label); });

struct colourCase_s {
	const char* label;
	zoxColor in;
	zoxColor out;
};

// The expected channels are (3 * c + 128) / 4, cut to a whole number: 255 gives 893 / 4 = 223, 0
// gives 32, 200 gives 182. The alpha of the input plays no part.
const colourCase_s colourCases[] = {
	{"PureRed", {255, 0, 0, 255}, {223, 32, 32, 96}},
	{"GreyStaysAndAlphaIsAlways96", {128, 128, 128, 7}, {128, 128, 128, 96}},
	{"ThreeQuartersFromGrey", {0, 200, 100, 0}, {32, 182, 107, 96}},
};

class WaterVertexColour : public ::testing::TestWithParam<colourCase_s> {};

TEST_P(WaterVertexColour, IsToneDownTowardsGreyWithFixedAlpha) {
	const colourCase_s& c = GetParam();
	waterMeshSource_s source;
	// Two by two is the smallest grid with a cell. No heights are given, so the surface is flat
	// and the colour is the only thing in question.
	source.xVerts = 2;
	source.yVerts = 2;
	source.color = c.in;
	waterVtx_s vertices[4];
	zoxWaterVertexBuffer::ConstructMesh(source, vertices);
	for (const waterVtx_s& vertex : vertices) {
		EXPECT_EQ(vertex.color, c.out);
	}
}

INSTANTIATE_TEST_SUITE_P(Colours, WaterVertexColour, ::testing::ValuesIn(colourCases),
	[](const ::testing::TestParamInfo<colourCase_s>& info) { return std::string(info.param.label); });

TEST(WaterMesh, FlatGridTexturesStopOneCellShortOfTheRangeEnd) {
	waterMeshSource_s source;
	source.xVerts = 3;
	source.yVerts = 3;
	source.level = 5.0f;
	source.uvMin[0] = 1.0f;
	source.uvMin[1] = 2.0f;
	source.uvScale[0] = 3.0f;
	source.uvScale[1] = 6.0f;
	waterVtx_s v[9];
	zoxWaterVertexBuffer::ConstructMesh(source, v);
	// With 3 nodes a side, u is 1 + 3 * x / 3 and v runs against y as 2 + 6 * (3 - y) / 3. Index 2
	// is node (0, 2), so u = 1 and v = 4; index 4 is node (1, 1), so u = 2 and v = 6.
	const struct {
		uint32_t index;
		float x, y, u, vv;
	} expected[] = {
		{0, -32.0f, -32.0f, 1.0f, 8.0f},
		{2, -32.0f, 32.0f, 1.0f, 4.0f},
		{4, 0.0f, 0.0f, 2.0f, 6.0f},
		// The last node: 2/3 of the range, not all of it.
		{8, 32.0f, 32.0f, 3.0f, 4.0f},
	};
	for (const auto& e : expected) {
		const waterVtx_s& vertex = v[e.index];
		EXPECT_EQ(vertex.x, e.x) << e.index;
		EXPECT_EQ(vertex.y, e.y) << e.index;
		EXPECT_EQ(vertex.z, 5.0f) << e.index;
		EXPECT_FLOAT_EQ(vertex.u, e.u) << e.index;
		EXPECT_FLOAT_EQ(vertex.v, e.vv) << e.index;
		EXPECT_EQ(vertex.nz, 1.0f) << e.index;
		// Without heights no node has a slope, so the texture coordinates above are free of any
		// ripple shift.
		EXPECT_EQ(vertex.sx, 0.0f) << e.index;
	}
}

TEST(WaterMesh, InnerNodesCarryTheRippleSlopeAndShiftTheirTexture) {
	// 4 x 3 nodes; heights rise along x on the middle row.
	const float heights[12] = {0, 0, 0, 0, 4, 0, 0, 12, 0, 0, 0, 0};
	waterMeshSource_s source;
	source.xVerts = 4;
	source.yVerts = 3;
	source.uvScale[0] = 1.0f;
	source.uvScale[1] = 1.0f;
	source.heights = heights;
	waterVtx_s v[12];
	zoxWaterVertexBuffer::ConstructMesh(source, v);
	// Node (1, 1): neighbours along x are 0 and 12, along y 0 and 0.
	EXPECT_FLOAT_EQ(v[4].sx, 3.0f);
	// The slope along an axis is the difference of the two neighbours divided by 4: here (12 - 0)
	// / 4 = 3 along x and 0 along y. The node's own height of 4 does not enter.
	EXPECT_FLOAT_EQ(v[4].sy, 0.0f);
	EXPECT_EQ(v[4].z, 4.0f);
	// A quarter of the slope is added to the node's column before dividing by the 4 columns: (0.75
	// + 1) / 4 = 0.4375.
	EXPECT_FLOAT_EQ(v[4].u, (0.75f + 1.0f) / 4.0f);
	// Node (2, 1): neighbours 4 and 0.
	EXPECT_FLOAT_EQ(v[7].sx, -1.0f);
	EXPECT_FLOAT_EQ(v[7].u, (-0.25f + 2.0f) / 4.0f);
	// A border node next to a high one keeps no slope.
	EXPECT_EQ(v[1].sx, 0.0f);
	// Index 10 is node (3, 1), beside the height of 12. A border node lacks a neighbour on one
	// side, so no slope is worked out for it.
	EXPECT_EQ(v[10].sx, 0.0f);
}

// Water in a level ------------------------------------------------------------------------

// Two 2000-unit rooms side by side, each seeing only itself; player 0's bike
// (local client 0) in room 0; the level logic has two variables, "filled"
// and "drained", each with a mod setting it to 1.
class WaterTest : public ::testing::Test {
protected:
	// Builds in dependency order: rooms and visibility, the global level, its logic, then the
	// bike. The bike matters because water is ticked and met only in rooms a local player sees,
	// and here that is room 0.
	void SetUp() override {
		LevelLayout::Build(level, {zoxBound(-1000, -1000, -1000, 1000, 1000, 1000),
									  zoxBound(1000, -1000, -1000, 3000, 1000, 1000)});
		LevelLayout::RebuildTables(level, {{0}, {1}});
		zoxMorvaneGame::GetLevel().Reset(&level);
		levelbuild::trgFile logic;
		logic.variables = {{"filled", 0, {}}, {"drained", 0, {}}};
		// Mod 0 sets variable 0 and mod 1 sets variable 1. The variables then tell which mod has
		// run.
		logic.mods = {{0, 0, 1, 0.0f, 0xFFFFFFFFu}, {0, 1, 1, 0.0f, 0xFFFFFFFFu}};
		const std::vector<uint8_t> trg = levelbuild::WriteTRG(logic);
		zoxStr warning;
		ASSERT_TRUE(level.m_cTriggerMgr.Read(trg.data(), trg.size(), "levels/t/t.trg", warning)) << warning.c_str();
		bike = new zoxPuppet();
		bike->m_dwGroup = 0;
		zoxPlayer* player = game.GetPlayer(0);
		player->m_pActor = bike.Get();
		// The player belongs to the game and not to this fixture, so its state is noted here and
		// put back in TearDown.
		savedState = player->m_state;
		player->m_state = zoxPlayer::STATE_ACTIVE;
		game.SetClientPlayer(0, 0);
		game.SetLocalPlayerActive(0, true);
	}
	// The player lets go of the bike before the bike is removed, so it is not left pointing at an
	// object that has gone. The level is released last, once the objects are out of the game.
	void TearDown() override {
		game.GetPlayer(0)->m_pActor = nullptr;
		game.GetPlayer(0)->m_state = savedState;
		bike->Remove();
		bike = nullptr;
		for (uint32_t i = 0; i < level.m_pWaterObjectActors.Length(); ++i) {
			// Slots can be null here: some tests put an empty slot in the list, and one clears the
			// slot of a volume it has already removed.
			if (level.m_pWaterObjectActors[i]) {
				level.m_pWaterObjectActors[i]->Remove();
			}
		}
		game.RemoveAllGameObjects();
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
	}

	// Puts the file into the memory pak and does a full load, not a reload. The result is the
	// loader's own, so a test can expect a refusal too.
	bool Load(const levelbuild::watFile& file) {
		pak.files[WAT_PATH] = Text(levelbuild::WriteWAT(file));
		return level.LoadWater(WAT_PATH, false);
	}
	zoxMorvaneWater* Water(uint32_t index) { return level.m_pWaterObjectActors[index]; }
	// Each count is one update of all game objects, so the bike moves along with the water.
	void Tick(int count = 1) {
		for (int t = 0; t < count; ++t) {
			game.UpdateGameObjects();
		}
	}
	int32_t Variable(uint32_t index) { return level.m_cTriggerMgr.m_triggerVars[index].value; }
	// The ripple alone, measured from the surface at rest. The fill level is held apart in
	// m_fLevel.
	float Height(const zoxMorvaneWater* water, uint32_t x, uint32_t y) { return water->Node(x, y).displacement.z; }

	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneLevel level;
	MemoryPakFile pak;
	zoxRefCountPtr<zoxPuppet> bike;
	int32_t savedState = 0;
};

struct waterLoadCase_s {
	const char* label;
	std::vector<uint8_t> bytes;  // empty: no file
	bool reloadOnly;
	bool loaded;
	const char* warning;
	// The test puts one null slot in the list before loading, so 1 means the list was left alone
	// and 2 that the file's volumes replaced it.
	uint32_t slots;
	int32_t group1Type;          // after the load
};

// Type 2 on every group makes it visible whether the group records were applied. Both volumes stay
// in group 0.
levelbuild::watFile GroupsTyped(size_t groups) {
	levelbuild::watFile file = WaterFile({Volume(64, 64), Volume(128, 32)}, groups);
	for (levelbuild::watGroup& group : file.groups) {
		group.waterType = 2;
	}
	return file;
}

// A damaged file is refused before its groups are applied, so group 1 keeps type 0. In the last
// case the file itself is sound, and the level refuses the volume only after the groups are set;
// the type is then 2 although the load fails.
const waterLoadCase_s waterLoadCases[] = {
	{"NoFileIsNoWater", {}, false, true, "", 1, 0},
	{"IncompatibleFile", levelbuild::WriteWAT(VersionedWater(2, "QMLD")), false, false,
		"zoxMorvaneLevel::LoadWAT - Incompatible WAT file levels/t/t.wat\n", 1, 0},
	{"CutFileIsRefusedNamingIt", Head(levelbuild::WriteWAT(GroupsTyped(2)), WATERS_START + 6 + 72 + 10), false, false,
		"zoxMorvaneLevel::LoadWAT - levels/t/t.wat: water 1 of 2: the record: the file ends early\n", 1, 0},
	{"EveryRecordGetsItsSlot", levelbuild::WriteWAT(GroupsTyped(2)), false, true, "", 2, 2},
	{"GroupRecordsBeyondTheLevelAreIgnored", levelbuild::WriteWAT(GroupsTyped(5)), false, true,
		"zoxMorvaneLevel::LoadWAT - levels/t/t.wat: 3 group records beyond the level's 2 groups ignored\n", 2, 2},
	{"ReloadReadsTheGroupsAndLeavesTheSlots", levelbuild::WriteWAT(GroupsTyped(2)), true, true, "", 1, 2},
	// Its object would belong to no group: refused while the level loads.
	{"AVolumeInAGroupTheLevelLacks", levelbuild::WriteWAT(Bent(GroupsTyped(5), [](auto& f) { f.waters[1].group = 4; })),
		false, false,
		"zoxMorvaneLevel::LoadWAT - levels/t/t.wat: 3 group records beyond the level's 2 groups ignored\n"
		"zoxMorvaneLevel::LoadWAT - levels/t/t.wat: water 1 of 2: group 4 is not one of the level's 2 groups\n", 1, 2},
};

class WaterLoad : public WaterTest, public ::testing::WithParamInterface<waterLoadCase_s> {};

TEST_P(WaterLoad, SetsTheGroupsAndFillsTheSlotsOrWarns) {
	const waterLoadCase_s& c = GetParam();
	level.m_pWaterObjectActors.Add(nullptr);  // replaced on a full load, left otherwise
	// A marker no file contains. It survives if the group record was not read and turns to 0 if it
	// was.
	level.Group(1).waterDamage = 9.0f;
	// With no bytes the path is left out of the pak, which is a missing file and not an empty one.
	if (!c.bytes.empty()) {
		pak.files[WAT_PATH] = Text(c.bytes);
	}
	// Output from building the level is dropped, so the comparison below sees only what LoadWater
	// printed.
	app.app.printed.clear();
	EXPECT_EQ(level.LoadWater(WAT_PATH, c.reloadOnly), c.loaded);
	EXPECT_EQ(app.app.printed, c.warning);
	EXPECT_EQ(level.Group(1).waterType, c.group1Type);
	EXPECT_EQ(level.Group(1).waterDamage, c.group1Type == 2 ? 0.0f : 9.0f) << "reading a group record clears it";
	ASSERT_EQ(level.m_pWaterObjectActors.Length(), c.slots);
	if (c.slots == 2) {
		for (uint32_t i = 0; i < 2; ++i) {
			ASSERT_NE(Water(i), nullptr);
			EXPECT_EQ(Water(i)->m_index, i);
			// The file holds the bare name water.png; the loader puts the level's texture folder
			// in front.
			EXPECT_STREQ(Water(i)->m_textureName.c_str(), "levels/t/textures/water.png");
			EXPECT_TRUE(Water(i)->m_pTexture.IsValid());
			EXPECT_TRUE(Water(i)->IsLinkedToGroup(0));
		}
	} else {
		EXPECT_EQ(level.m_pWaterObjectActors[0], nullptr);
	}
}

INSTANTIATE_TEST_SUITE_P(Files, WaterLoad, ::testing::ValuesIn(waterLoadCases),
	[](const ::testing::TestParamInfo<waterLoadCase_s>& info) { return std::string(info.param.label); });

TEST_F(WaterTest, AFilePlacingAVolumeOutsideEveryRoomIsRefusedNamingTheRecord) {
	// Room 0 spans -1000 to 1000 along x, room 1 on to 3000; the box test allows 25 more.
	constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
	constexpr float INFINITE = std::numeric_limits<float>::infinity();
	const struct {
		const char* name;
		levelbuild::mxvVec3 origin;  // file axes: y up
		const char* warning;         // empty: the file loads
	} cases[] = {
		{"at room 0's near edge", {-1020.0f, 0.0f, 0.0f}, ""},
		{"at NaN", {0.0f, 0.0f, NOT_A_NUMBER}, "levels/t/t.wat: water 1 of 2:"},
		{"at infinity", {0.0f, INFINITE, 0.0f}, "levels/t/t.wat: water 1 of 2:"},
		{"at 1e30", {1e30f, 0.0f, 0.0f}, "levels/t/t.wat: water 1 of 2:"},
		{"before room 0", {-1100.0f, 0.0f, 0.0f},
			"zoxMorvaneLevel::LoadWAT - levels/t/t.wat: water 1 of 2: origin (-1100, 0, 0) lies outside every room\n"},
	};
	// Counts the volumes in the game's own object list, since the level's slots could hide one
	// made and then dropped. The list is circular and its head owns no object, so the walk starts
	// after the head and ends on reaching it.
	const auto made = [this] {
		size_t count = 0;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			count += node->Owner()->InstanceOf(zoxMorvaneWater::info) ? 1 : 0;
		}
		return count;
	};
	for (const auto& c : cases) {
		// The bad volume is the second record and the first is sound. A loader that made objects
		// while still checking would leave the first one behind.
		levelbuild::watWater placed = Volume(64, 64);
		placed.origin = c.origin;
		level.m_pWaterObjectActors.Empty();
		level.m_pWaterObjectActors.Add(nullptr);  // replaced on success, left on failure
		app.app.printed.clear();
		const bool loads = *c.warning == 0;
		EXPECT_EQ(Load(WaterFile({Volume(64, 64), placed})), loads) << c.name;
		EXPECT_EQ(app.app.printed.empty(), loads) << c.name << ": " << app.app.printed;
		// For a case that loads the warning is empty, and an empty text is found in any string, so
		// this check then passes by itself.
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << c.name << ": " << app.app.printed;
		EXPECT_EQ(level.m_pWaterObjectActors.Length(), loads ? 2u : 1u) << c.name;
		EXPECT_EQ(made(), loads ? 2u : 0u) << c.name << ": a refused file makes no volume";
		for (zoxMorvaneWater* water : level.m_pWaterObjectActors) {
			if (water) {
				water->Remove();
			}
		}
		// Removed volumes leave the game's list in the update. Without it the next case would
		// count them.
		game.UpdateGameObjects();
	}
}

struct gridCase_s {
	const char* label;
	float width, depth;
	uint32_t xVerts, yVerts;
	// Inner nodes only: (xVerts - 2) * (yVerts - 2), or none when a side has fewer than three. For
	// 3 x 4 this is 1 * 2 = 2.
	uint32_t movingNodes;
	uint32_t springs;  // filled pairs, the doubled ones twice
};

// Nodes along a side are the whole cells of 32 plus one: 20 gives 1, 100 gives 4, 95.9 gives 3 and
// 96 gives 4. The springs of a 3 x 4 grid are 8 along x, 9 along y and two for each of the 6
// cells, 29 in all; a 3 x 2 grid has 4 + 3 + 4 = 11.
const gridCase_s gridCases[] = {
	// Every node is on the border: nothing ever moves.
	{"BelowOneCellIsOneNode", 20.0f, 100.0f, 1, 4, 0, 3},
	{"ExactCells", 64.0f, 32.0f, 3, 2, 0, 11},
	{"FractionsAreCutOff", 95.9f, 96.0f, 3, 4, 2, 29},
};

class WaterGrid : public WaterTest, public ::testing::WithParamInterface<gridCase_s> {};

TEST_P(WaterGrid, NodesLie32ApartWithTheBorderFixed) {
	const gridCase_s& c = GetParam();
	ASSERT_TRUE(Load(WaterFile({Volume(c.width, c.depth)})));
	const zoxMorvaneWater* water = Water(0);
	EXPECT_EQ(water->m_nXVerts, c.xVerts);
	EXPECT_EQ(water->m_nYVerts, c.yVerts);
	EXPECT_TRUE(water->m_bSettled);
	EXPECT_EQ(water->m_fLevel, 0.0f);
	uint32_t moving = 0;
	for (const waterNode_s& node : water->m_nodes) {
		moving += node.fixed ? 0 : 1;
		// Fixed nodes have nothing to blend between ticks, so only the moving ones register.
		EXPECT_EQ(node.interpolant.IsRegistered(), !node.fixed);
	}
	EXPECT_EQ(moving, c.movingNodes);
	uint32_t springs = 0;
	for (const waterSpring_s& spring : water->m_springs) {
		// Each node has four spring places. Those that would reach past the grid's edge stay
		// without ends, so both ends must be tested before a spring is used.
		springs += spring.a && spring.b ? 1 : 0;
	}
	EXPECT_EQ(springs, c.springs);
	EXPECT_EQ(water->m_springs.Length(), 4u * c.xVerts * c.yVerts);
	// The grid is centred on the origin; the box reaches 10 above and below.
	const float halfX = 16.0f * static_cast<float>(c.xVerts - 1);
	const float halfY = 16.0f * static_cast<float>(c.yVerts - 1);
	// Node positions are relative to the volume's origin, hence z 0 here, while the box below is
	// in world space: 100 - 10 and 100 + 10.
	EXPECT_EQ(water->GetVertexFromXY(0, 0), zoxVec3(-halfX, -halfY, 0.0f));
	EXPECT_EQ(water->GetVertexFromXY(c.xVerts - 1, c.yVerts - 1), zoxVec3(halfX, halfY, 0.0f));
	EXPECT_EQ(water->m_bounds.m_vMin, zoxVec3(-halfX, -halfY, 90.0f));
	EXPECT_EQ(water->m_bounds.m_vMax, zoxVec3(halfX, halfY, 110.0f));
}

INSTANTIATE_TEST_SUITE_P(Grids, WaterGrid, ::testing::ValuesIn(gridCases),
	[](const ::testing::TestParamInfo<gridCase_s>& info) { return std::string(info.param.label); });

struct moveCase_s {
	const char* label;
	bool fill;
	float startLevel;
	uint16_t doneMod;
	// At 4 per tick the way from 0 to 10 goes 4, 8 and then 12, which is held at 10, so it takes
	// three ticks. A start already past the target needs one tick to be set back.
	int ticks;          // until it is still
	float endLevel;
	int32_t filled, drained;
};

// Full level 10, empty level -10, both speeds 4 per tick.
const moveCase_s moveCases[] = {
	{"FillRisesAtItsSpeedAndAppliesItsMod", true, 0.0f, 0, 3, 10.0f, 1, 0},
	{"FillingPastTheFullLevelStopsThereAtOnce", true, 25.0f, 0, 1, 10.0f, 1, 0},
	{"DrainSinksAndAppliesItsMod", false, 0.0f, 1, 3, -10.0f, 0, 1},
	{"DrainingBelowTheEmptyLevelStopsThereAtOnce", false, -30.0f, 1, 1, -10.0f, 0, 1},
	{"NoModWhenItIsNone", true, 0.0f, 0xFFFF, 3, 10.0f, 0, 0},
	{"AModBeyondTheLogicAppliesNothing", false, 0.0f, 7, 3, -10.0f, 0, 0},
};

class WaterMove : public WaterTest, public ::testing::WithParamInterface<moveCase_s> {};

TEST_P(WaterMove, TheSurfaceStopsAtItsLevelAndRunsItsMod) {
	const moveCase_s& c = GetParam();
	levelbuild::watWater volume = Volume(64, 64);
	volume.fullLevel = 10.0f;
	volume.emptyLevel = -10.0f;
	volume.fillSpeed = 4.0f * WATER_TICKS;
	volume.drainSpeed = 4.0f * WATER_TICKS;
	// The other movement's mod stays at none, so a volume that applied the wrong one would leave
	// both variables at 0.
	volume.fillDoneMod = c.fill ? c.doneMod : 0xFFFF;
	volume.drainDoneMod = c.fill ? 0xFFFF : c.doneMod;
	ASSERT_TRUE(Load(WaterFile({volume})));
	zoxMorvaneWater* water = Water(0);
	// Set directly, because filling and draining could not bring the surface past its own limits.
	water->m_fLevel = c.startLevel;
	if (c.fill) {
		level.TriggerWaterFill(0);
	} else {
		level.TriggerWaterDrain(0);
	}
	int ticks = 0;
	// The limit of 20 turns a surface that does not stop into a failed count instead of an endless
	// loop.
	while (water->m_state != zoxMorvaneWater::STATE_STILL && ticks < 20) {
		Tick();
		++ticks;
	}
	EXPECT_EQ(ticks, c.ticks);
	EXPECT_FLOAT_EQ(water->m_fLevel, c.endLevel);
	EXPECT_EQ(Variable(0), c.filled);
	EXPECT_EQ(Variable(1), c.drained);
	// The group's height lies 32 above the surface: 100 + 10 + 32 = 142 when full and 100 - 10 +
	// 32 = 122 when empty.
	EXPECT_FLOAT_EQ(level.Group(0).waterHeight, 100.0f + c.endLevel + 32.0f);
	EXPECT_FLOAT_EQ(water->m_bounds.m_vMax.z, 100.0f + c.endLevel + 10.0f) << "the box follows the surface";
}

INSTANTIATE_TEST_SUITE_P(Movements, WaterMove, ::testing::ValuesIn(moveCases),
	[](const ::testing::TestParamInfo<moveCase_s>& info) { return std::string(info.param.label); });

struct waterEventCase_s {
	const char* label;
	int32_t type;      // the logic's event: 14 fill, 15 drain
	uint16_t slot;
	int32_t state;     // of volume 1, draining before the event
};

const waterEventCase_s eventCases[] = {
	{"FillReversesADrain", 14, 1, zoxMorvaneWater::STATE_FILLING},
	{"DrainKeepsItDraining", 15, 1, zoxMorvaneWater::STATE_DRAINING},
	{"ASlotBeyondTheVolumesIsIgnored", 14, 2, zoxMorvaneWater::STATE_DRAINING},
	{"TheLastSlotNumberIsIgnored", 14, 0xFFFF, zoxMorvaneWater::STATE_DRAINING},
	{"TheOtherVolumeMovesAlone", 14, 0, zoxMorvaneWater::STATE_DRAINING},
};

class WaterEvent : public WaterTest, public ::testing::WithParamInterface<waterEventCase_s> {};

TEST_P(WaterEvent, TheLogicsEventsFillAndDrainTheVolumeInTheirSlot) {
	const waterEventCase_s& c = GetParam();
	ASSERT_TRUE(Load(WaterFile({Volume(64, 64), Volume(64, 64)})));
	// Volume 1 is already draining while volume 0 is still. An ignored event can thus be told from
	// one that started a drain, and from one that hit the wrong slot.
	level.TriggerWaterDrain(1);
	zoxMorvaneTriggerMgr::event_t event;
	event.type = c.type;
	// The slot goes in low byte first, the order in which ProcessEvent takes operands.
	event.data[0] = static_cast<uint8_t>(c.slot);
	event.data[1] = static_cast<uint8_t>(c.slot >> 8);
	level.m_cTriggerMgr.ProcessEvent(&event);
	EXPECT_EQ(Water(1)->m_state, c.state);
	// Volume 0 moves only in the one case that names slot 0, and that case is a fill.
	EXPECT_EQ(Water(0)->m_state, c.slot == 0 ? zoxMorvaneWater::STATE_FILLING : zoxMorvaneWater::STATE_STILL);
}

INSTANTIATE_TEST_SUITE_P(Events, WaterEvent, ::testing::ValuesIn(eventCases),
	[](const ::testing::TestParamInfo<waterEventCase_s>& info) { return std::string(info.param.label); });

struct crossCase_s {
	const char* label;
	// The slanted segment falls from 200 to 0 and meets 100 halfway, at (50, 25). The last nodes
	// lie at 128 and reach 16 further, to 144, so 143 crosses and 145 misses. Touching the surface
	// with either end counts; running within it does not.
	zoxVec3 start, end;
	bool crosses;
	zoxVec3 hit;
};

// A 256 x 256 volume at the origin of room 0, its surface 100 up: nodes
// from -128 to 128, each answering for 16 around it.
const crossCase_s crossCases[] = {
	{"DownThrough", {0, 0, 150}, {0, 0, 50}, true, {0, 0, 100}},
	{"UpThrough", {10, 20, 50}, {10, 20, 150}, true, {10, 20, 100}},
	{"Slanted", {0, 0, 200}, {100, 50, 0}, true, {50, 25, 100}},
	{"StartingOnTheSurface", {5, 5, 100}, {5, 5, 40}, true, {5, 5, 100}},
	{"EndingOnTheSurface", {5, 5, 180}, {5, 5, 100}, true, {5, 5, 100}},
	{"LyingInTheSurface", {-50, 0, 100}, {50, 0, 100}, false, {}},
	{"ParallelAbove", {-50, 0, 120}, {50, 0, 120}, false, {}},
	{"StoppingShort", {0, 0, 150}, {0, 0, 101}, false, {}},
	{"WithinHalfACellOfTheLastNode", {143, -143, 150}, {143, -143, 50}, true, {143, -143, 100}},
	{"BeyondHalfACell", {145, 0, 150}, {145, 0, 50}, false, {}},
	{"BeyondHalfACellOnTheLowSide", {0, -145, 150}, {0, -145, 50}, false, {}},
};

class WaterCross : public WaterTest, public ::testing::WithParamInterface<crossCase_s> {};

TEST_P(WaterCross, ASegmentCrossesWhereItMeetsTheSurfaceWithinTheRectangle) {
	const crossCase_s& c = GetParam();
	ASSERT_TRUE(Load(WaterFile({Volume(256, 256)})));
	zoxVec3 hit(-1, -1, -1);
	// CollideWater takes a start and a way to go, not an end point, hence the subtraction.
	EXPECT_EQ(level.CollideWater(c.start, c.end - c.start, 0, hit, 0.0f), c.crosses);
	if (c.crosses) {
		EXPECT_NEAR(hit.x, c.hit.x, 1e-3f);
		EXPECT_NEAR(hit.y, c.hit.y, 1e-3f);
		EXPECT_NEAR(hit.z, c.hit.z, 1e-3f);
	}
	EXPECT_TRUE(Water(0)->m_bSettled) << "a speed of 0 leaves the surface at rest";
}

INSTANTIATE_TEST_SUITE_P(Segments, WaterCross, ::testing::ValuesIn(crossCases),
	[](const ::testing::TestParamInfo<crossCase_s>& info) { return std::string(info.param.label); });

TEST_F(WaterTest, WaterNoLocalPlayerSeesIsNotMet) {
	levelbuild::watWater volume = Volume(256, 256);
	volume.group = 1;
	volume.origin = levelbuild::mxvVec3{2000.0f, 100.0f, 0.0f};
	ASSERT_TRUE(Load(WaterFile({volume}, 2)));
	zoxVec3 hit;
	const zoxVec3 start(2000, 0, 150);
	// The bike stands in room 0, which does not see room 1, so the segment misses although it runs
	// straight through the surface.
	EXPECT_FALSE(level.CollideWater(start, zoxVec3(0, 0, -100), 1, hit, 64.0f));
	// Room 1 becomes visible from room 0. Nothing else changes, so the next call shows that
	// visibility alone decided.
	LevelLayout::SetVisible(level, 0, 1);
	EXPECT_TRUE(level.CollideWater(start, zoxVec3(0, 0, -100), 1, hit, 64.0f));
	EXPECT_FALSE(level.CollideWater(start, zoxVec3(0, 0, -100), 7, hit, 64.0f)) << "a group the level lacks";
}

struct splashCase_s {
	const char* label;
	zoxVec3 start, end;
	// Half of 32 splashes nothing weaker than 0.75 of it: speed 64 gives 32 * 2 = 64, and 8 would
	// give 8 but is raised to 32 * 0.75 = 24. A crossing from below pushes up by three quarters,
	// 48 for a speed of 64.
	float speed;
	float centre;  // node (4, 4); its sides half, its corners a quarter
};

// 256 x 256: 9 x 9 nodes, node (4, 4) at the origin; A = 256 / 8 × max(speed / 32, 0.75).
const splashCase_s splashCases[] = {
	{"FromAbovePushesDown", {0, 0, 150}, {0, 0, 50}, 64.0f, -64.0f},
	{"FromBelowPushesUpByThreeQuarters", {0, 0, 50}, {0, 0, 150}, 64.0f, 48.0f},
	{"ASlowCrossingSplashesAsThreeQuartersOf32", {0, 0, 150}, {0, 0, 50}, 8.0f, -24.0f},
	{"TheNearestNodeTakesIt", {15, -15, 150}, {15, -15, 50}, 32.0f, -32.0f},
};

class WaterSplash : public WaterTest, public ::testing::WithParamInterface<splashCase_s> {};

TEST_P(WaterSplash, PushesTheNodeUnderTheCrossingAndItsNeighbours) {
	const splashCase_s& c = GetParam();
	ASSERT_TRUE(Load(WaterFile({Volume(256, 256)})));
	zoxMorvaneWater* water = Water(0);
	zoxVec3 hit;
	ASSERT_TRUE(level.CollideWater(c.start, c.end - c.start, 0, hit, c.speed));
	EXPECT_FALSE(water->m_bSettled);
	for (uint32_t x = 0; x < 9; ++x) {
		for (uint32_t y = 0; y < 9; ++y) {
			// Counts the axes on which the node is off centre, not its distance. With -64 at the
			// centre, a side node (1) gets -32 and a corner (2) gets -16; nodes outside the 3 x 3
			// block get 0.
			const int32_t away = (x != 4 ? 1 : 0) + (y != 4 ? 1 : 0);
			const bool near = x >= 3 && x <= 5 && y >= 3 && y <= 5;
			const float expected = !near ? 0.0f : (away == 0 ? c.centre : (away == 1 ? c.centre * 0.5f : c.centre * 0.25f));
			EXPECT_FLOAT_EQ(Height(water, x, y), expected) << x << "," << y;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Splashes, WaterSplash, ::testing::ValuesIn(splashCases),
	[](const ::testing::TestParamInfo<splashCase_s>& info) { return std::string(info.param.label); });

TEST_F(WaterTest, ASplashBesideTheBorderLeavesTheFixedNodesAlone) {
	ASSERT_TRUE(Load(WaterFile({Volume(256, 256)})));
	zoxMorvaneWater* water = Water(0);
	zoxVec3 hit;
	// Node (1, 1) at -96, -96.
	ASSERT_TRUE(level.CollideWater(zoxVec3(-96, -96, 150), zoxVec3(0, 0, -100), 0, hit, 32.0f));
	EXPECT_FLOAT_EQ(Height(water, 1, 1), -32.0f);
	// Node (2, 2) is a corner neighbour and takes a quarter of -32. The opposite corner (0, 0)
	// would take as much, but it is fixed.
	EXPECT_FLOAT_EQ(Height(water, 2, 2), -8.0f);
	for (uint32_t i = 0; i < 3; ++i) {
		EXPECT_EQ(Height(water, 0, i), 0.0f) << i;
		EXPECT_EQ(Height(water, i, 0), 0.0f) << i;
	}
}

TEST_F(WaterTest, ASurfaceOneNodeWideReportsCrossingsButNeverMoves) {
	ASSERT_TRUE(Load(WaterFile({Volume(20, 256)})));
	zoxMorvaneWater* water = Water(0);
	zoxVec3 hit;
	// A width of 20 leaves a single column of nodes at x = 0, which answers for 16 on either side:
	// 15 crosses and 17 does not. The speed of 64 would splash a surface that has moving nodes.
	EXPECT_TRUE(level.CollideWater(zoxVec3(15, 0, 150), zoxVec3(0, 0, -100), 0, hit, 64.0f));
	EXPECT_FALSE(level.CollideWater(zoxVec3(17, 0, 150), zoxVec3(0, 0, -100), 0, hit, 64.0f));
	Tick();
	EXPECT_TRUE(water->m_bSettled);
	for (const waterNode_s& node : water->m_nodes) {
		EXPECT_EQ(node.displacement, zoxVec3());
	}
}

TEST_F(WaterTest, ASplashSpreadsThroughTheSpringsAndTheSurfaceSettles) {
	ASSERT_TRUE(Load(WaterFile({Volume(512, 512)})));
	zoxMorvaneWater* water = Water(0);
	zoxVec3 hit;
	ASSERT_TRUE(level.CollideWater(zoxVec3(0, 0, 150), zoxVec3(0, 0, -100), 0, hit, 64.0f));
	// 17 x 17 nodes, the splash on (8, 8); (11, 8) is beyond its reach.
	EXPECT_EQ(Height(water, 11, 8), 0.0f);
	// Node (11, 8) is three nodes from the centre and the splash itself reaches one, so any height
	// there has come through the springs.
	Tick(6);
	EXPECT_NE(Height(water, 11, 8), 0.0f) << "the waves spread";
	EXPECT_FALSE(water->m_bSettled);
	EXPECT_EQ(Height(water, 0, 8), 0.0f) << "the border holds";

	// While nobody sees the room, the surface keeps its state.
	// (The bike's tick takes the group that holds it, so it goes there.)
	const zoxVec3 home = bike->m_vOrigin;
	bike->m_vOrigin = zoxVec3(2000, 0, 0);
	// Room 1 sees only itself, so room 0 is now out of view and its water is not simulated. Origin
	// and group must change together.
	bike->SetAndLinkGroup(1);
	const float frozen = Height(water, 9, 8);
	Tick(20);
	// Compared exactly: a single simulated tick would alter the height.
	EXPECT_EQ(Height(water, 9, 8), frozen);
	bike->m_vOrigin = home;
	bike->SetAndLinkGroup(0);

	int ticks = 0;
	// The limit keeps a surface that gains energy, or never falls below the resting threshold,
	// from hanging the test.
	while (!water->m_bSettled && ticks < 20000) {
		Tick();
		++ticks;
	}
	ASSERT_TRUE(water->m_bSettled) << "still moving after " << ticks << " ticks";
	float highest = 0.0f;
	for (const waterNode_s& node : water->m_nodes) {
		highest = std::max(highest, std::fabs(node.displacement.z));
	}
	EXPECT_LT(highest, 1.0f) << "the splash of 64 has died away";
	// A settled surface costs nothing: nothing moves any more.
	const float resting = Height(water, 8, 8);
	Tick(10);
	EXPECT_EQ(Height(water, 8, 8), resting);
}

struct underCase_s {
	const char* label;
	zoxVec3 point;
	uint32_t group;
	bool under;
	// The sum starts at 1 so that adding can be told from overwriting. Only the surface's height
	// counts for a volume, not its rectangle, so (900, 900, 50) is under water as well. A group of
	// type 2 is wet at any height but adds no damage.
	float damage;  // added to a sum that starts at 1
};

// Room 0: a volume surface 100 up, damage 40 a second; room 1 is of water type 2.
const underCase_s underCases[] = {
	{"BelowTheSurface", {0, 0, 50}, 0, true, 1.0f + 40.0f / WATER_TICKS},
	{"BelowTheSurfaceOutsideTheRectangle", {900, 900, 50}, 0, true, 1.0f + 40.0f / WATER_TICKS},
	{"AtTheSurfaceIsNot", {0, 0, 100}, 0, false, 1.0f},
	{"Above", {0, 0, 150}, 0, false, 1.0f},
	{"AGroupOfWaterTypeTwoEverywhere", {2000, 0, 900}, 1, true, 1.0f},
	{"AGroupTheLevelLacks", {0, 0, 50}, 5, false, 1.0f},
};

class WaterUnder : public WaterTest, public ::testing::WithParamInterface<underCase_s> {};

TEST_P(WaterUnder, APointIsUnderWaterBelowAVolumesSurfaceOrInAWaterGroup) {
	const underCase_s& c = GetParam();
	levelbuild::watFile file = WaterFile({Volume(256, 256)}, 2);
	file.waters[0].damage = 40;
	file.groups[1].waterType = 2;
	ASSERT_TRUE(Load(file));
	float damage = 1.0f;
	EXPECT_EQ(level.InWater(c.point, c.group, &damage), c.under);
	EXPECT_FLOAT_EQ(damage, c.damage);
	// The sum is optional, and the answer must be the same without it.
	EXPECT_EQ(level.InWater(c.point, c.group, nullptr), c.under) << "without a sum";
}

INSTANTIATE_TEST_SUITE_P(Points, WaterUnder, ::testing::ValuesIn(underCases),
	[](const ::testing::TestParamInfo<underCase_s>& info) { return std::string(info.param.label); });

TEST_F(WaterTest, TwoVolumesInAGroupAnswerInTheGroupsListOrder) {
	// A: surface 100, damage 10 a second; B: surface 200, healing 20 a second.
	levelbuild::watWater a = Volume(256, 256);
	a.damage = 10;
	levelbuild::watWater b = Volume(256, 256);
	b.origin.y = 200.0f;
	b.damage = -20;
	ASSERT_TRUE(Load(WaterFile({a, b})));
	zoxLinklist<zoxMorvaneObject>& head = level.Group(0).objects;
	const zoxMorvaneObject* first = nullptr;
	// The group's list also holds other objects, such as the bike, so the first volume has to be
	// searched for. Finding it this way keeps the test free of any assumption about where a new
	// object is linked.
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head && !first; node = node->NextNode()) {
		if (node->Owner()->InstanceOf(zoxMorvaneWater::info)) {
			first = node->Owner();
		}
	}
	ASSERT_NE(first, nullptr);
	const zoxMorvaneWater* listedFirst = static_cast<const zoxMorvaneWater*>(first);

	float damage = 0.0f;
	EXPECT_TRUE(level.InWater(zoxVec3(0, 0, 150), 0, &damage));
	EXPECT_FLOAT_EQ(damage, -20.0f / WATER_TICKS) << "only B's surface is above";
	damage = 0.0f;
	EXPECT_TRUE(level.InWater(zoxVec3(0, 0, 50), 0, &damage));
	// The damages are not added up: the result is that of one volume, either 10 or -20 a second.
	EXPECT_FLOAT_EQ(damage, listedFirst->m_fDamage) << "both are above: the first listed answers";

	// A segment through both surfaces meets the first listed one.
	zoxVec3 hit;
	EXPECT_TRUE(level.CollideWater(zoxVec3(0, 0, 300), zoxVec3(0, 0, -300), 0, hit, 0.0f));
	// The segment falls from 300 to 0 and meets B's surface at 200 before A's at 100, yet the list
	// order decides and not the nearer crossing.
	EXPECT_FLOAT_EQ(hit.z, listedFirst->SurfaceHeight());

	// The group's height is the one written by the volume that ticked last (B, made last).
	Tick();
	// 200 + 0 + 32 for B; A, ticked earlier, had written 132.
	EXPECT_FLOAT_EQ(level.Group(0).waterHeight, 232.0f);
}

TEST_F(WaterTest, ARestoredVolumeComesBackFlatInItsSlotAndMovesOn) {
	levelbuild::watWater volume = Volume(256, 128);
	volume.fullLevel = 40.0f;
	volume.fillSpeed = 2.0f * WATER_TICKS;
	volume.fillDoneMod = 0;
	volume.damage = 30;
	volume.color = levelbuild::mxvColor{1, 2, 3, 4};
	// The volume under test is the second record, so it must find its way back to slot 1 and not
	// just to the first free one.
	ASSERT_TRUE(Load(WaterFile({Volume(64, 64), volume})));
	zoxMorvaneWater* water = Water(1);
	zoxVec3 hit;
	ASSERT_TRUE(water->Collide(zoxVec3(0, 0, 150), zoxVec3(0, 0, -100), hit, 64.0f));
	level.TriggerWaterFill(1);
	// Five ticks at 2 each bring the level to 10 of 40, so the volume is saved in mid-fill and
	// with ripples on it.
	Tick(5);
	ASSERT_FALSE(water->m_bSettled);
	ASSERT_FLOAT_EQ(water->m_fLevel, 10.0f);

	zoxArchive archive;
	archive.Init();
	// Written through the base class, so the reader must find the right class by itself; the check
	// after reading confirms it.
	archive <<= static_cast<zoxObject*>(water);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	// The level's restore makes the slots empty; the water puts itself back.
	level.m_pWaterObjectActors[1] = nullptr;
	zoxObject* object = nullptr;
	ASSERT_TRUE(object >>= reader);
	ASSERT_TRUE(object->InstanceOf(zoxMorvaneWater::info));
	auto* restored = static_cast<zoxMorvaneWater*>(object);
	// Reading alone gives back the saved fields. The checks on the slot and the buffers belong
	// after this call.
	restored->InitTransientData();
	ASSERT_EQ(Water(1), restored);
	EXPECT_NE(restored, water);

	EXPECT_EQ(restored->m_fLevel, water->m_fLevel);
	EXPECT_EQ(restored->m_state, zoxMorvaneWater::STATE_FILLING);
	// The settled flag is saved although the ripples are not, so a flat surface may come back
	// marked as moving.
	EXPECT_EQ(restored->m_bSettled, water->m_bSettled);
	// The grid is worked out from the size again: 256 / 32 + 1 = 9 and 128 / 32 + 1 = 5.
	EXPECT_EQ(restored->m_nXVerts, 9u);
	EXPECT_EQ(restored->m_nYVerts, 5u);
	EXPECT_EQ(restored->m_fWidth, 256.0f);
	EXPECT_EQ(restored->m_fDepth, 128.0f);
	EXPECT_EQ(restored->m_color, zoxColor(1, 2, 3, 4));
	EXPECT_EQ(restored->m_fFullLevel, 40.0f);
	EXPECT_EQ(restored->m_fFillSpeed, water->m_fFillSpeed);
	EXPECT_EQ(restored->m_fillDoneMod, 0);
	EXPECT_EQ(restored->m_drainDoneMod, 0xFFFF);
	EXPECT_EQ(restored->m_fDamage, water->m_fDamage);
	EXPECT_STREQ(restored->m_textureName.c_str(), water->m_textureName.c_str());
	EXPECT_EQ(restored->m_index, 1u);
	EXPECT_EQ(restored->m_vOrigin, water->m_vOrigin);
	EXPECT_FALSE(restored->m_pTexture.IsValid()) << "loaded by name when first drawn";
	EXPECT_TRUE(restored->m_pVertexBuffer.IsValid());
	EXPECT_TRUE(restored->m_pIndexBuffer.IsValid());
	for (const waterNode_s& node : restored->m_nodes) {
		EXPECT_EQ(node.displacement, zoxVec3()) << "the surface comes back flat";
	}

	// The original leaves; the restored one fills on and applies its mod.
	water->Remove();
	// From 10 to 40 at 2 per tick takes 15 ticks. With the first volume gone, the variable can
	// only have been set by the restored one.
	Tick(20);
	EXPECT_EQ(restored->m_fLevel, 40.0f);
	EXPECT_EQ(Variable(0), 1);
}

TEST_F(WaterTest, RemovingAVolumeLetsGoOfItsBuffersAndTheirHoldOnIt) {
	ASSERT_TRUE(Load(WaterFile({Volume(64, 64)})));
	zoxMorvaneWater* water = Water(0);
	// The test's own references keep both buffers alive past the removal, so that their owners can
	// be looked at afterwards.
	zoxWaterVertexBufferPtr vertices = water->m_pVertexBuffer;
	zoxWaterIndexBufferPtr indices = water->m_pIndexBuffer;
	ASSERT_TRUE(vertices.IsValid());
	EXPECT_EQ(vertices->m_pOwner.Get(), water);
	EXPECT_EQ(indices->m_pOwner.Get(), water);
	// Water and buffers hold each other. Neither count could reach 0 unless Remove breaks the
	// ring, and the level's slot does not count as a holder.
	EXPECT_EQ(water->GetRefCount(), 2) << "each buffer holds the water";
	water->Remove();
	EXPECT_EQ(vertices->m_pOwner.Get(), nullptr);
	EXPECT_EQ(indices->m_pOwner.Get(), nullptr);
	EXPECT_FALSE(water->m_pVertexBuffer.IsValid());
	EXPECT_FALSE(water->m_pTexture.IsValid());
	EXPECT_EQ(water->GetRefCount(), 0);
	for (const waterNode_s& node : water->m_nodes) {
		EXPECT_FALSE(node.interpolant.IsRegistered());
	}
	// The slot is emptied by hand so that TearDown does not remove the volume a second time.
	level.m_pWaterObjectActors[0] = nullptr;
}

struct bikeCase_s {
	const char* label;
	int16_t damagePerSecond;
	zoxVec3 position, velocity;
	// Stays 0 when the water heals, since only harm is recorded as damage.
	float lastDamage;
	float shield;
	bool splashed;
};

// The surface is at 100, and one tick brings one tick's share of the damage per second. The dive
// starts at 90 + 20 = 110 and ends at 90, so its path crosses the surface; the other bikes stand
// still and do not splash.
const bikeCase_s bikeCases[] = {
	// The shield takes the water's damage before the hull.
	{"DamagingWaterHurts", 50, {0, 0, 50}, {}, 50.0f / WATER_TICKS, 100.0f - 50.0f / WATER_TICKS, false},
	{"HealingWaterGivesShield", -50, {0, 0, 50}, {}, 0.0f, 100.0f + 50.0f / WATER_TICKS, false},
	{"DivingInSplashes", 0, {0, 0, 90}, {0, 0, -20}, 0.0f, 100.0f, true},
	{"AboveTheWaterNothing", 50, {0, 0, 300}, {}, 0.0f, 100.0f, false},
};

class WaterBike : public WaterTest, public ::testing::WithParamInterface<bikeCase_s> {};

TEST_P(WaterBike, TheBikesTickSplashesAndTakesTheWatersDamage) {
	const bikeCase_s& c = GetParam();
	levelbuild::watWater volume = Volume(256, 256);
	volume.damage = c.damagePerSecond;
	ASSERT_TRUE(Load(WaterFile({volume})));
	// A push carries it to the case's position within the tick.
	bike->m_vOrigin = c.position - c.velocity;
	bike->m_vPush = c.velocity;
	// Below the bike's maximum, so shield given shows.
	bike->m_fShield = 100.0f;
	// The bike is ticked alone. A tick of the water itself could alter the surface before the
	// splash is checked.
	bike->Tick();
	EXPECT_FLOAT_EQ(bike->m_fLastDamage, c.lastDamage);
	EXPECT_FLOAT_EQ(bike->m_fShield, c.shield);
	EXPECT_EQ(!Water(0)->m_bSettled, c.splashed);
}

INSTANTIATE_TEST_SUITE_P(Bikes, WaterBike, ::testing::ValuesIn(bikeCases),
	[](const ::testing::TestParamInfo<bikeCase_s>& info) { return std::string(info.param.label); });

// The pool fixture in the play loop ----------------------------------------------------

class WaterLevelTest : public ::testing::Test {
protected:
	void SetUp() override {
		levelbuild::diagnostics_s diagnostics;
		ASSERT_EQ(levelbuild::BuildWaterFixture(harness.Folder(), diagnostics), 0) << diagnostics.Text();
		// A pending state is taken up by the next Tick, so each change needs one. Starting from
		// the title screen gives both tests the same beginning.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// Here the game made the level itself, so it is dropped for good and not just released as
		// in the fixtures with their own level.
		zoxMorvaneGame::GetLevel().Reset();
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
};

TEST_F(WaterLevelTest, ThePoolFillsAndDrainsWithItsModsApplied) {
	zoxMorvaneGame::StartSinglePlayerLevel("pool");
	// The start is only requested above; after these two ticks the game must be in the play loop.
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << app.app.printed;
	TickPastCountingTicks(game);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	ASSERT_EQ(level->m_pWaterObjectActors.Length(), 1u) << app.app.printed;
	const zoxMorvaneWater* pool = level->m_pWaterObjectActors[0];
	EXPECT_EQ(pool->m_vOrigin, zoxVec3(512.0f, 512.0f, 128.0f));
	// 17 nodes make 16 cells of 32, a pool 512 wide.
	EXPECT_EQ(pool->m_nXVerts, 17u);
	EXPECT_STREQ(pool->m_textureName.c_str(), "levels/pool/textures/water.png");
	EXPECT_GT(pool->m_pTexture->GetWidth(), 0) << "the picture the tool drew";
	EXPECT_EQ(level->Group(0).waterColor, zoxColor(40, 90, 160, 255));

	// Returns the ticks until the surface is still, or the limit. Both limits lie well above the
	// counts asserted below, so a pool that does not stop fails the check.
	const auto run = [&](int limit) {
		int ticks = 0;
		game.Tick();
		++ticks;
		while (pool->m_state != zoxMorvaneWater::STATE_STILL && ticks < limit) {
			game.Tick();
			++ticks;
		}
		return ticks;
	};
	level->TriggerWaterFill(0);
	// 64 up at 64 a second: one second of ticks.
	EXPECT_LE(run(200), 53);
	EXPECT_EQ(pool->m_fLevel, 64.0f);
	EXPECT_EQ(level->m_cTriggerMgr.m_triggerVars[0].value, 1) << "filled";
	EXPECT_EQ(level->m_cTriggerMgr.m_triggerVars[1].value, 0);
	level->TriggerWaterDrain(0);
	// From 64 down to -64 at 64 a second is two seconds, about twice the ticks of the filling.
	EXPECT_LE(run(300), 104) << "128 down";
	EXPECT_EQ(pool->m_fLevel, -64.0f);
	EXPECT_EQ(level->m_cTriggerMgr.m_triggerVars[1].value, 1) << "drained";
	EXPECT_FLOAT_EQ(level->Group(0).waterHeight, 128.0f - 64.0f + 32.0f);
}

TEST_F(WaterLevelTest, AfterASavedGameIsLoadedThePoolIsBackInItsSlotMovingOn) {
	// The save goes to the user folder, here the harness's.
	const std::filesystem::path previous = std::filesystem::current_path();
	// The save folder is set up from the current directory, so the change comes first. The old
	// directory is put back once the game has been loaded.
	std::filesystem::current_path(harness.Folder());
	zoxSaveManagerLocal::Get().InitSaveFolder();
	// Leaving the play loop drops the level: the save brings it back.
	ScopedLevelChunkHooks levelChunk;
	zoxMorvaneGame::StartSinglePlayerLevel("pool");
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	TickPastCountingTicks(game);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	level->TriggerWaterFill(0);
	// Twenty ticks are less than half of the filling, so the pool is saved on its way up.
	for (int t = 0; t < 20; ++t) {
		game.Tick();
	}
	const float savedLevel = level->m_pWaterObjectActors[0]->m_fLevel;
	ASSERT_GT(savedLevel, 0.0f);
	app.app.printed.clear();
	zox::cCommands->Execute("testsave");
	EXPECT_NE(app.app.printed.find("testsave: saved the game"), std::string::npos) << app.app.printed;
	// The pool moves on after the save, so the running level and the saved one are no longer the
	// same.
	for (int t = 0; t < 10; ++t) {
		game.Tick();
	}
	zox::cCommands->Execute("testload");
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << app.app.printed;
	std::filesystem::current_path(previous);

	// Loading replaces the level. The old pointer must not be used, so level and pool are both
	// fetched anew.
	level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	ASSERT_EQ(level->m_pWaterObjectActors.Length(), 1u);
	const zoxMorvaneWater* pool = level->m_pWaterObjectActors[0];
	ASSERT_NE(pool, nullptr);
	EXPECT_EQ(level->Group(0).waterColor, zoxColor(40, 90, 160, 255)) << "the group records are read again";
	EXPECT_EQ(pool->m_state, zoxMorvaneWater::STATE_FILLING);
	// The small margin allows for rounding. A pool made afresh from its file would start at 0 and
	// fail here.
	EXPECT_GT(pool->m_fLevel, savedLevel - 0.01f) << "not back at the start";
	EXPECT_LT(pool->m_fLevel, 64.0f);
	// A whole filling takes at most 53 ticks, so 60 are enough from any level.
	for (int t = 0; t < 60; ++t) {
		game.Tick();
	}
	EXPECT_EQ(pool->m_fLevel, 64.0f);
	EXPECT_EQ(level->m_cTriggerMgr.m_triggerVars[0].value, 1) << "its fill-done mod still runs";
}

}
