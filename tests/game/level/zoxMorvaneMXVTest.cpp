// The geometry file reader over bytes the writer made: the file's edge
// cases and a table of damaged files, each rejected with the file and field.
#include "game/level/zoxMorvaneMXV.h"

#include "game/framework/zoxMorvaneFileCursor.h"

#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// Passed to each whole-file read and expected at the very start of its error text, so the tests
// can check that a message names the file.
constexpr const char* PATH = "levels/t/t.mxv";

struct readResult_s {
	mxvResult_e result;
	std::string error;
};

// Runs the reader on bytes in memory. The result and its error text come back together, so that a
// failing assertion can print the reader's own reason.
readResult_s Read(const std::vector<uint8_t>& bytes, mxvContents_s& out) {
	zoxStr error;
	// Static, so the table outlives the call and every later read is handed the same one again.
	// Only out is fresh for each test.
	static zoxStaticArray<zoxArray<uint16_t>> table;
	const mxvResult_e result = zoxMorvaneMXV::Read(bytes.data(), bytes.size(), PATH, zoxStr("t"), nullptr, &table, out,
		error);
	// Copied into a std::string because the zoxStr that owns the characters ends with this
	// function.
	return {result, error.c_str()};
}

// Two boxes of 512 x 512 x 256 in engine axes that meet at x = 512, with two textures. Groups and
// textures are therefore both numbered 0 and 1, and 2 is the first number out of range in the
// damage rows below.
levelbuild::mxvFile TwoRooms() {
	return levelbuild::BoxRooms({{0, 0, 0, 512, 512, 256, 0}, {512, 0, 0, 1024, 512, 256, 1}}, {"a.png", "b.png"});
}

// The two rooms as bend leaves them, written.
levelbuild::mxvBytes BentMXV(void (*bend)(levelbuild::mxvFile& file)) {
	// The change is made before writing, so the writer still produces a complete file around the
	// bad value. Because bend is a plain function pointer, the lambdas passed in can't capture
	// anything and use only namespace-scope constants.
	levelbuild::mxvFile file = TwoRooms();
	bend(file);
	return levelbuild::WriteMXV(file);
}

// NaN compares false with everything, so a check of the form "below the minimum or above the
// maximum" lets it through. That is why the rows try NaN as well as infinity and huge finite
// values.
constexpr float kMXVNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMXVInfinity = std::numeric_limits<float>::infinity();

// Finds where the writer began a named part of the file. With repeated names the first one counts.
// An unknown name records a test failure and returns 0, so the caller carries on but the running
// test can't pass.
size_t StepOffset(const levelbuild::mxvBytes& bytes, const std::string& step) {
	for (const auto& [name, offset] : bytes.steps) {
		if (name == step) {
			return offset;
		}
	}
	ADD_FAILURE() << "no step " << step;
	return 0;
}

struct uvCase_s {
	const char* label;
	float u[3];
	float v[3];
	// How many times the fix is applied to the same vertices, to show that a repeat adds nothing.
	int calls;
	float expectedU[3];
	float expectedV[3];
};

// On a 64-texel side, half a texel is 0.5 / 64 = 0.0078125. In the first row corners 0 and 1 share
// u = 0 and move to 0.0078125, while corners 1 and 2 share v = 0.5 and move to 0.5 - 0.0078125 =
// 0.4921875. In the last row two corners share v, yet nothing moves because no two are close in u.
const uvCase_s uvCases[] = {
	{"HalfTexelInwardsOn64", {0.0f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}, 1, {0.0078125f, 0.0078125f, 0.5f},
		{0.0f, 0.4921875f, 0.4921875f}},
	{"ASecondCallMovesNothingMore", {0.0f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}, 2, {0.0078125f, 0.0078125f, 0.5f},
		{0.0f, 0.4921875f, 0.4921875f}},
	{"AllCornersCloseInUStay", {0.0f, 0.01f, 0.02f}, {0.0f, 0.5f, 0.9f}, 1, {0.0f, 0.01f, 0.02f},
		{0.0f, 0.5f, 0.9f}},
	{"NoPairCloseInUStays", {0.0f, 0.3f, 0.6f}, {0.0f, 0.0f, 0.5f}, 1, {0.0f, 0.3f, 0.6f}, {0.0f, 0.0f, 0.5f}},
};

class FixGeometryUVCases : public ::testing::TestWithParam<uvCase_s> {};

TEST_P(FixGeometryUVCases, MovesOnlyTextureAlignedCornersAtMostOneStep) {
	const uvCase_s& c = GetParam();
	zoxArray<mxVtx_s> vertices;
	for (int k = 0; k < 3; ++k) {
		mxVtx_s vertex{};
		vertex.u = c.u[k];
		vertex.v = c.v[k];
		vertices.Add(vertex);
	}
	// An unchanged copy of the coordinates, given to each call while vertices carries the result
	// of the previous one. Passing vertices for both would hide how far a corner has already
	// moved.
	const zoxArray<mxVtx_s> file = vertices;
	for (int call = 0; call < c.calls; ++call) {
		FixGeometryUV(vertices, file, 0, 1, 2, 64, 64, 0.5f);
	}
	for (uint32_t k = 0; k < 3; ++k) {
		// Compares within a few units in the last place, since the expected values are the result
		// of float arithmetic.
		EXPECT_FLOAT_EQ(vertices[k].u, c.expectedU[k]) << "corner " << k;
		EXPECT_FLOAT_EQ(vertices[k].v, c.expectedV[k]) << "corner " << k;
	}
}

// GoogleTest builds the test names from the labels here and in the tables below, so a label must
// be unique in its table and made of letters, digits and underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, FixGeometryUVCases, ::testing::ValuesIn(uvCases),
	[](const ::testing::TestParamInfo<uvCase_s>& info) { return std::string(info.param.label); });

// Edge cases of whole files: each row makes a file and checks what was read.
struct fileCase_s {
	const char* label;
	// Called inside the test body, so a file is built only when its row runs.
	std::function<levelbuild::mxvFile()> make;
	// Returns void because the ASSERT macros need that. A failed ASSERT leaves only the check
	// itself, which is enough to keep the indexing after it in range.
	std::function<void(const mxvContents_s&)> check;
};

// Makes a row of rooms along x, each starting where the last one ends: room g spans 512 * g to 512
// * g + 512. All of them use the one texture.
levelbuild::mxvFile Rooms(int count) {
	std::vector<levelbuild::boxRoom> rooms;
	for (int g = 0; g < count; ++g) {
		const float x = 512.0f * static_cast<float>(g);
		rooms.push_back({x, 0, 0, x + 512, 512, 256, 0});
	}
	levelbuild::mxvFile file = levelbuild::BoxRooms(rooms, {"a.png"});
	// Each room sees itself only.
	for (auto& group : file.groups) {
		// The list is emptied, not set to the room's own number, yet the rows expect the room's
		// own bit to be set. A group therefore needn't be listed as visible to itself.
		group.visible.clear();
	}
	return file;
}

const fileCase_s fileCases[] = {
	{"SixtyFourGroupsHaveEightByteMasksAndSeeThemselves", [] { return Rooms(64); },
		[](const mxvContents_s& out) {
			ASSERT_EQ(out.groups.Length(), 64u);
			for (uint32_t g = 0; g < 64; ++g) {
				// 64 groups need 64 bits, which fill exactly 8 bytes. This is the largest count
				// before the mask has to grow.
				EXPECT_EQ(out.groups[g].visibilityMask.ByteCount(), 8u);
				EXPECT_TRUE(out.groups[g].visibilityMask.Test(g)) << g;
				// The neighbour's bit must stay clear. The modulo wraps room 63 round to bit 0, so
				// the tested bit stays inside the mask.
				EXPECT_FALSE(out.groups[g].visibilityMask.Test((g + 1) % 64)) << g;
			}
		}},
	{"SeventyGroupsHaveSixteenByteMasks", [] { return Rooms(70); },
		[](const mxvContents_s& out) {
			ASSERT_EQ(out.groups.Length(), 70u);
			// 70 bits would fit in 9 bytes, but the mask grows in steps of 8 bytes, so 16 are
			// expected.
			EXPECT_EQ(out.groups[69].visibilityMask.ByteCount(), 16u);
			// Bit 69 lies in the second 8 bytes, so this fails if only the first 64 bits are kept.
			EXPECT_TRUE(out.groups[69].visibilityMask.Test(69));
		}},
	{"TrianglesAreStoredCBA", [] { return TwoRooms(); },
		[](const mxvContents_s& out) {
			// The writer's first triangle is a = 2, b = 1, c = 0.
			const zoxMorvaneLevelRenderResource& resource = *out.groups[0].renderResource;
			ASSERT_GE(resource.indices.Length(), 3u);
			// The corners are stored in the order c, b, a, which turns the file's 2, 1, 0 into 0,
			// 1, 2. Stored unreversed, the triangle would face the other way.
			EXPECT_EQ(resource.indices[0], 0);
			EXPECT_EQ(resource.indices[1], 1);
			EXPECT_EQ(resource.indices[2], 2);
			// Six faces of two triangles with three corners give 36 indices. Four vertices for
			// each face give 24, and both light arrays hold one entry for each vertex.
			EXPECT_EQ(resource.indices.Length(), 36u) << "six quads";
			EXPECT_EQ(resource.vertices.Length(), 24u);
			EXPECT_EQ(resource.lightAccum[0].Length(), 24u);
			EXPECT_EQ(resource.lightAccum[1].Length(), 24u);
		}},
	{"OptionalTablesAtZeroGiveDefaults", [] { return TwoRooms(); },
		[](const mxvContents_s& out) {
			// TwoRooms turns none of the optional tables on, so these values must come from the
			// reader and not from the file.
			for (uint32_t g = 0; g < 2; ++g) {
				const levelGroup_s& group = out.groups[g];
				EXPECT_EQ(group.upVector, zoxVec3(0, 0, 1));
				EXPECT_EQ(group.groupColor, zoxColor::black);
				EXPECT_EQ(group.cells.Length(), 0u);
				EXPECT_EQ(group.cellColors.Length(), 0u);
				EXPECT_EQ(group.cellSize, 0.0f);
				EXPECT_EQ(group.waterHeight, -1e30f);
			}
			EXPECT_FALSE(out.hasSequences);
			EXPECT_FALSE(out.hasAssignments);
		}},
	{"AxesAreExchangedAndColoursReordered",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.hasUpVectors = true;
			// Only one axis is set, so the exchange of y and z shows clearly: (0, 0, 1) in the
			// file becomes (0, 1, 0) in the engine.
			file.groups[1].up = levelbuild::mxvVec3{0.0f, 0.0f, 1.0f};
			file.hasGroupColors = true;
			// Four different values, so that any two channels swapped on the way would be noticed.
			file.groups[1].color = levelbuild::mxvColor{10, 20, 30, 40};
			return file;
		},
		[](const mxvContents_s& out) {
			EXPECT_EQ(out.groups[1].upVector, zoxVec3(0, 1, 0)) << "file z is engine y";
			EXPECT_EQ(out.groups[1].groupColor, zoxColor(10, 20, 30, 40));
			// The middle of the second box: x = (512 + 1024) / 2 = 768, y = 512 / 2 = 256 and z =
			// 256 / 2 = 128.
			EXPECT_EQ(out.groups[1].center, zoxVec3(768, 256, 128));
			EXPECT_EQ(out.groups[1].bounds.m_vMax, zoxVec3(1024, 512, 256));
			EXPECT_EQ(out.startPositions.Length(), 1u);
			EXPECT_EQ(out.startPositions[0].origin, zoxVec3(256, 256, 128));
		}},
	{"ASequenceCountOfZeroIsFollowedByTheColourFlag",
		[] {
			// No sequences are added, so their count is written as 0. If the reader took too many
			// or too few bytes after that count, the colour table behind it would be missed or
			// read out of place.
			levelbuild::mxvFile file = TwoRooms();
			file.hasGroupColors = true;
			file.groups[0].color = levelbuild::mxvColor{1, 2, 3, 4};
			return file;
		},
		[](const mxvContents_s& out) { EXPECT_EQ(out.groups[0].groupColor, zoxColor(1, 2, 3, 4)); }},
	{"OnlyAssignedAnimationsGetTheSequences",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			// One sequence of three command words.
			file.sequences = {{1, 2, 3}};
			levelbuild::mxvPolyAnim anim;
			anim.frames = 2;
			anim.vertices = {0, 1};
			// Two frames of two vertices with a u and a v each: 2 * 2 * 2 = 8 numbers.
			anim.coords = {0, 0, 1, 1, 0.5f, 0.5f, 1, 0};
			file.groups[0].textureGroups[0].animations = {anim, anim};
			file.hasAssignments = true;
			// Group 0, texture group 0, animation 1, initial state 0, trigger modifier 7. The same
			// animation is stored twice and only the second is named, so any difference between
			// the two after reading comes from this record.
			file.assignments = {levelbuild::mxvAssignment{0, 0, 1, 0, 7}};
			return file;
		},
		[](const mxvContents_s& out) {
			ASSERT_TRUE(out.hasSequences);
			ASSERT_EQ(out.animSequences.Length(), 1u);
			EXPECT_EQ(out.animSequences[0].Length(), 3u);
			const textureGroup_s& texGroup = out.groups[0].texGroupList[0];
			ASSERT_EQ(texGroup.polyAnims.Length(), 2u);
			EXPECT_EQ(texGroup.polyAnims[0].m_pAnimSequences, nullptr) << "not named by any record";
			// An animation without a record ends with state 1 and no sequences. The assigned one
			// takes state 0 from its record, so the two can't be confused.
			EXPECT_EQ(texGroup.polyAnims[0].m_dwState, 1u);
			EXPECT_NE(texGroup.polyAnims[1].m_pAnimSequences, nullptr);
			EXPECT_EQ(texGroup.polyAnims[1].m_dwState, 0u) << "the record's initial state";
			EXPECT_EQ(texGroup.polyAnims[1].m_iTriggerMod, 7);
			// The list holds the assigned animations only: one entry for the single record,
			// although the texture group has two.
			ASSERT_EQ(out.animations.Length(), 1u);
			EXPECT_EQ(out.animations[0].animation, 1u);
		}},
};

class MXVFileCases : public ::testing::TestWithParam<fileCase_s> {};

TEST_P(MXVFileCases, ReadsWhatTheWriterWrote) {
	const fileCase_s& c = GetParam();
	const levelbuild::mxvBytes bytes = levelbuild::WriteMXV(c.make());
	mxvContents_s out;
	const readResult_s read = Read(bytes.bytes, out);
	// Stops here on failure, because the check would otherwise index into contents that were never
	// filled.
	ASSERT_EQ(read.result, MXV_OK) << read.error;
	c.check(out);
}

INSTANTIATE_TEST_SUITE_P(Cases, MXVFileCases, ::testing::ValuesIn(fileCases),
	[](const ::testing::TestParamInfo<fileCase_s>& info) { return std::string(info.param.label); });

TEST(zoxMorvaneMXVTest, AFileCutAtEveryStepIsRejectedNamingTheField) {
	levelbuild::mxvFile file = TwoRooms();
	// The optional tables are turned on so that the cuts also fall inside them.
	file.hasUpVectors = true;
	file.hasGroupColors = true;
	const levelbuild::mxvBytes bytes = levelbuild::WriteMXV(file);
	// The first and last recorded steps are left out. Writing s + 1 on the left keeps the bound
	// right for an empty list, where size() - 1 would wrap round to a huge number.
	for (size_t s = 1; s + 1 < bytes.steps.size(); ++s) {
		const auto& [step, offset] = bytes.steps[s];
		// One byte into the step, and at its very start (the count itself missing).
		for (const size_t cut : {offset, offset + 1}) {
			// A copy that really ends at the cut. Passing a shorter length over the full bytes
			// would let a read past the end find valid data and go unnoticed.
			const std::vector<uint8_t> cutBytes(bytes.bytes.begin(), bytes.bytes.begin() + cut);
			mxvContents_s out;
			const readResult_s read = Read(cutBytes, out);
			EXPECT_EQ(read.result, MXV_DAMAGED) << step << " cut at " << cut;
			// rfind with position 0 matches only at the start of the text, so this tests that the
			// message begins with the path.
			EXPECT_EQ(read.error.rfind(PATH, 0), 0u) << read.error;
			EXPECT_NE(read.error.find("ends"), std::string::npos) << read.error;
		}
	}
}

struct damageCase_s {
	const char* label;
	// Returns bytes and not a file model, because some damage, such as a negative count, can only
	// be made by patching what the writer wrote.
	std::function<levelbuild::mxvBytes()> make;
	// A part of the error text that tells this row's fault from the others.
	const char* field;
};

// Overwrites one 16-bit word, at bytes after the start of the named step. The counts are read as
// signed, so 0xFFFF becomes -1, 0xFFFE becomes -2 and 0x8000 becomes -32768.
levelbuild::mxvBytes Patched(levelbuild::mxvFile file, const char* step, size_t at, uint16_t value) {
	levelbuild::mxvBytes bytes = levelbuild::WriteMXV(file);
	const size_t offset = StepOffset(bytes, step) + at;
	// Low byte first, the order in which the file stores its words.
	bytes.bytes[offset] = static_cast<uint8_t>(value);
	bytes.bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
	return bytes;
}

const damageCase_s damageCases[] = {
	{"NegativeTextureCount", [] { return Patched(TwoRooms(), "textures", 0, 0xFFFF); }, "texture count"},
	{"NegativeGroupCount", [] { return Patched(TwoRooms(), "groups", 0, 0x8000); }, "group count"},
	{"NegativeTextureGroupCount", [] { return Patched(TwoRooms(), "geometry", 0, 0xFFFE); },
		"texture group count"},
	{"NegativeVertexCount", [] { return Patched(TwoRooms(), "geometry", 6, 0xFFFF); }, "vertex count"},
	{"TextureGroupWithoutVertices",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.groups[1].textureGroups[0].vertices.clear();
			return levelbuild::WriteMXV(file);
		},
		"vertex count 0"},
	{"VertexNumberBeyondTheVertices",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			// A room has 24 vertices, numbered 0 to 23, so 24 is the first number past the end.
			file.groups[0].textureGroups[0].sections[0].triangles[3].b = 24;
			return levelbuild::WriteMXV(file);
		},
		"triangle 3"},
	{"TextureNumberBeyondTheTextures",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.groups[1].textureGroups[0].sections[0].texture = 2;
			return levelbuild::WriteMXV(file);
		},
		"texture number 2"},
	{"NegativePortalCount", [] { return Patched(TwoRooms(), "portals", 2 + 6 + 24, 0xFFFF); }, "portal count"},
	{"VisibleGroupBeyondTheGroups",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			// A mask of 8 bytes has room for bit 2, so only a comparison with the group count of 2
			// can reject this.
			file.groups[1].visible.push_back(2);
			return levelbuild::WriteMXV(file);
		},
		"visible groups"},
	{"PortalIntoAGroupThatDoesNotExist",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			levelbuild::mxvPortal portal;
			portal.destination = 5;
			file.groups[0].portals.push_back(portal);
			return levelbuild::WriteMXV(file);
		},
		"visibility tree"},
	{"StartInAGroupThatDoesNotExist",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.starts[0].group = 2;
			return levelbuild::WriteMXV(file);
		},
		"start position 0"},
	{"CellTablesOtherThanTheTextureGroups",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			// The cell tables are turned on but no cells are added. Each group has one texture
			// group, so a cell count of 0 doesn't match.
			file.hasCells = true;
			return levelbuild::WriteMXV(file);
		},
		"cell count 0"},
	{"CellRunOutsideItsVertexList",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.hasCells = true;
			for (auto& group : file.groups) {
				// One cell in each group matches its single texture group, which gets past the
				// count check that stops the row above. The fault left is the run of 3 in a list
				// of two vertex indices.
				levelbuild::mxvCell cell;
				cell.vertexIndices = {0, 1};
				cell.runs = {3, 0};
				group.cells.push_back(cell);
				group.cellColors.push_back(levelbuild::mxvColor{});
			}
			return levelbuild::WriteMXV(file);
		},
		"cell (0, 0, 0)"},
	{"AssignmentOfAnAnimationThatDoesNotExist",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.hasAssignments = true;
			// The second room has no animations, so even animation 0 is out of range there.
			file.assignments = {levelbuild::mxvAssignment{1, 0, 0, 1, -1}};
			return levelbuild::WriteMXV(file);
		},
		"animation 0 is not below"},
	{"AnimationAssignedTwice",
		[] {
			levelbuild::mxvFile file = TwoRooms();
			file.sequences = {{1}};
			levelbuild::mxvPolyAnim anim;
			anim.frames = 1;
			anim.vertices = {0};
			anim.coords = {0, 0};
			file.groups[0].textureGroups[0].animations = {anim};
			file.hasAssignments = true;
			// Each record is valid by itself. Only the repeat of the same group, texture group and
			// animation is at fault.
			file.assignments = {levelbuild::mxvAssignment{0, 0, 0, 1, -1}, levelbuild::mxvAssignment{0, 0, 0, 1, -1}};
			return levelbuild::WriteMXV(file);
		},
		"assigned twice"},
	// What the level is drawn, lit and collided with (file axes: y is up).
	{"AVertexThatIsNotANumber",
		[] { return BentMXV([](auto& f) { f.groups[0].textureGroups[0].vertices[2].position.y = kMXVNaN; }); },
		"group 0, texture group 0: vertex 2 ("},
	{"AVertexFarOutsideTheWorld",
		[] { return BentMXV([](auto& f) { f.groups[1].textureGroups[0].vertices[0].position.x = 1e30f; }); },
		"group 1, texture group 0: vertex 0 (1e+30"},
	{"ATextureCoordinateThatIsNotANumber",
		[] { return BentMXV([](auto& f) { f.groups[0].textureGroups[0].vertices[1].u = kMXVNaN; }); },
		"vertex 1 u nan is not a finite number"},
	{"AnInfiniteTriangleNormal",
		[] { return BentMXV([](auto& f) { f.groups[0].textureGroups[0].sections[0].triangles[0].normal.x = kMXVInfinity; }); },
		"triangle 0 normal (inf"},
	{"AGroupCentreThatIsNotANumber", [] { return BentMXV([](auto& f) { f.groups[1].center.x = kMXVNaN; }); },
		"group 1: centre (nan"},
	{"AnInfiniteGroupHalfSize", [] { return BentMXV([](auto& f) { f.groups[0].halfSize.z = kMXVInfinity; }); },
		"group 0: half size ("},
	{"APortalPointThatIsNotANumber",
		[] {
			return BentMXV([](auto& f) {
				levelbuild::mxvPortal portal;
				portal.destination = 1;
				// The first point is good, so the message has to name point 1 and not just the
				// portal.
				portal.points = {{0, 0, 0}, {kMXVNaN, 0, 0}};
				f.groups[0].portals.push_back(portal);
			});
		},
		"group 0, portal 0: point 1 (nan"},
	{"APortalPlaneFarAway",
		[] {
			return BentMXV([](auto& f) {
				levelbuild::mxvPortal portal;
				portal.destination = 1;
				levelbuild::mxvPortalPoly poly;
				// A proper unit normal, which leaves the distance in the fourth place as the only
				// fault.
				poly.plane[0] = 1.0f;
				poly.plane[3] = -1e30f;
				portal.polys = {poly};
				f.groups[0].portals.push_back(portal);
			});
		},
		"polygon 0 plane distance -1e+30 is outside"},
	{"ACellSizeThatIsNotANumber", [] { return BentMXV([](auto& f) { f.hasCells = true, f.cellSize = kMXVNaN; }); },
		"group 0: cell size nan is not a size"},
	{"ANegativeCellSize", [] { return BentMXV([](auto& f) { f.hasCells = true, f.cellSize = -256.0f; }); },
		"group 0: cell size -256 is not a size"},
	{"ASoundDistanceThatIsNotANumber", [] { return BentMXV([](auto& f) { f.groups[1].soundDistances[0] = kMXVNaN; }); },
		"sound distance from group 1 to group 0: nan is not a distance"},
	{"AStartThatIsNotANumber", [] { return BentMXV([](auto& f) { f.starts[0].origin.x = kMXVNaN; }); },
		"start position 0: origin (nan"},
	{"AStartFarOutsideTheWorld", [] { return BentMXV([](auto& f) { f.starts[0].origin.x = 1e30f; }); },
		"start position 0: origin (1e+30"},
	{"AnInfiniteStartForward", [] { return BentMXV([](auto& f) { f.starts[0].forward.z = kMXVInfinity; }); },
		"start position 0: forward ("},
	{"AStartFacingNowhere", [] { return BentMXV([](auto& f) { f.starts[0].forward = {0.0f, 0.0f, 0.0f}; }); },
		"start position 0: forward (0, 0, 0) has no length"},
	{"AStartWithoutAnUp", [] { return BentMXV([](auto& f) { f.starts[0].up = {0.0f, 0.0f, 0.0f}; }); },
		"start position 0: up (0, 0, 0) has no length"},
	{"APortalPlaneWithoutANormal",
		[] {
			return BentMXV([](auto& f) {
				levelbuild::mxvPortal portal;
				portal.destination = 1;
				levelbuild::mxvPortalPoly poly;
				// Only the distance is set. The normal stays (0, 0, 0), which gives the plane no
				// direction.
				poly.plane[3] = 10.0f;
				portal.polys = {poly};
				f.groups[0].portals.push_back(portal);
			});
		},
		"polygon 0 plane normal (0, 0, 0) has no length"},
	{"AnUpVectorThatIsNotANumber", [] { return BentMXV([](auto& f) { f.hasUpVectors = true, f.groups[1].up.x = kMXVNaN; }); },
		"group 1: up vector (nan"},
	{"AnAnimationFrameThatIsNotANumber",
		[] {
			return BentMXV([](auto& f) {
				// One sequence exists and no assignment names the animation, so the bad coordinate
				// must be caught while the animation itself is read.
				f.sequences = {{1}};
				levelbuild::mxvPolyAnim anim;
				anim.frames = 1;
				anim.vertices = {0};
				anim.coords = {0, kMXVNaN};
				f.groups[0].textureGroups[0].animations = {anim};
			});
		},
		"frame coordinate 1 nan is not a finite number"},
};

class MXVDamagedFiles : public ::testing::TestWithParam<damageCase_s> {};

TEST_P(MXVDamagedFiles, AreRejectedNamingFileAndField) {
	const damageCase_s& c = GetParam();
	const levelbuild::mxvBytes bytes = c.make();
	mxvContents_s out;
	const readResult_s read = Read(bytes.bytes, out);
	EXPECT_EQ(read.result, MXV_DAMAGED);
	// None of these checks stops the test, so a wrong result still shows the error text that came
	// with it.
	EXPECT_EQ(read.error.rfind(PATH, 0), 0u) << read.error;
	EXPECT_NE(read.error.find(c.field), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, MXVDamagedFiles, ::testing::ValuesIn(damageCases),
	[](const ::testing::TestParamInfo<damageCase_s>& info) { return std::string(info.param.label); });

// Little-endian words and floats, as the files store them.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words, std::initializer_list<float> floats = {}) {
	// All words come before all floats, whatever the record. That suits the animation record,
	// whose header and vertex numbers precede its coordinates.
	std::vector<uint8_t> bytes;
	for (const uint16_t word : words) {
		bytes.push_back(static_cast<uint8_t>(word & 0xFF));
		bytes.push_back(static_cast<uint8_t>(word >> 8));
	}
	for (const float value : floats) {
		uint32_t bits;
		// Copies the bit pattern, since reading a float through an integer pointer is undefined in
		// C++. The shifts then give the same bytes on any host: 0.5f is 0x3F000000 and becomes 00
		// 00 00 3F.
		std::memcpy(&bits, &value, sizeof(bits));
		for (int shift = 0; shift < 32; shift += 8) {
			bytes.push_back(static_cast<uint8_t>(bits >> shift));
		}
	}
	return bytes;
}

// Joins two byte runs. The first is taken by value, so the caller's bytes stay as they were.
std::vector<uint8_t> Then(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
	first.insert(first.end(), second.begin(), second.end());
	return first;
}

// The texture-animation record both geometry files share, read alone: two
// sequences, four vertices in its texture group.
struct animRecordCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	// Empty when the record reads.
	const char* error;
	// This and the two fields below are compared only when the record reads, so the failing rows
	// leave them at zero or empty.
	uint16_t sequence;
	std::vector<uint16_t> vertices;
	std::vector<float> coords;
};

// A record is a sequence number, a frame count and a vertex count, then the vertex numbers, then a
// u and a v for each vertex in each frame. The first row has 2 frames of 2 vertices and so 8
// floats. The last promises 2 * 1 * 2 = 4 floats and holds 3. Five frames of no vertices need none
// and are valid.
const animRecordCase_s animRecordCases[] = {
	{"TwoFramesOfTwoVertices", Words({1, 2, 2, 0, 3}, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.25f, 0.0f}), "", 1,
		{0, 3}, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.25f, 0.0f}},
	{"FramesOfNoVertices", Words({0, 5, 0}), "", 0, {}, {}},
	{"BytesAfterTheRecordAreNotItsOwn", Then(Words({0, 1, 1, 2}, {0.5f, 0.25f}), Words({9, 9})), "", 0, {2},
		{0.5f, 0.25f}},
	{"SequenceAtTheCount", Words({2, 1, 1, 0}, {0, 0}), "t.mxv: sequence 2 is not below the sequence count 2", 0, {},
		{}},
	{"VertexAtTheLimit", Words({0, 1, 2, 3, 4}, {0, 0, 0, 0}),
		"t.mxv: vertex index 1: vertex 4 lies beyond the texture group's 4", 0, {}, {}},
	{"CoordinateNotANumber", Words({0, 1, 1, 0}, {0.5f, std::numeric_limits<float>::quiet_NaN()}),
		"t.mxv: frame coordinate 1 nan is not a finite number", 0, {}, {}},
	{"CoordinateInfinite", Words({0, 1, 1, 0}, {std::numeric_limits<float>::infinity(), 0.5f}),
		"t.mxv: frame coordinate 0 inf is not a finite number", 0, {}, {}},
	{"CutInTheHeader", Words({0, 1}), "t.mxv: texture animation header: the file ends early", 0, {}, {}},
	{"CutInTheVertexNumbers", Words({0, 1, 3, 0, 1}), "t.mxv: vertex indices: the file ends early", 0, {}, {}},
	{"CutInTheFrames", Words({0, 2, 1, 0}, {0.5f, 0.5f, 0.5f}), "t.mxv: frame coordinates: the file ends early", 0,
		{}, {}},
};

class TextureAnimRecords : public ::testing::TestWithParam<animRecordCase_s> {};

TEST_P(TextureAnimRecords, ReadOrNameTheField) {
	const animRecordCase_s& c = GetParam();
	zoxStr error;
	// The cursor keeps a reference to error and puts the file name in front of its messages, so
	// error must outlive it.
	zoxMorvaneFileCursor in(c.bytes.data(), c.bytes.size(), "t.mxv", error);
	zoxMorvaneMXV::textureAnimRecord_s record;
	// The limits are 2 sequences and 4 vertices, so sequence 2 and vertex 4 are the first
	// rejected. The text names the owner of the vertices in the message.
	const bool read = zoxMorvaneMXV::ReadTextureAnimation(in, 2, 4, "texture group", record);
	// Compared before the ASSERT below, so a wrong message is reported even when the test stops
	// there.
	EXPECT_STREQ(error.c_str(), c.error);
	ASSERT_EQ(read, c.error[0] == 0);
	if (!read) {
		return;
	}
	EXPECT_EQ(record.sequence, c.sequence);
	EXPECT_EQ(std::vector<uint16_t>(record.vertexIndices.begin(), record.vertexIndices.end()), c.vertices);
	EXPECT_EQ(std::vector<float>(record.frameCoords.begin(), record.frameCoords.end()), c.coords);
	// The record takes its own bytes only: the next record starts after them.
	EXPECT_EQ(in.Offset(), 6 + 2 * c.vertices.size() + 4 * c.coords.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureAnimRecords, ::testing::ValuesIn(animRecordCases),
	[](const ::testing::TestParamInfo<animRecordCase_s>& info) { return std::string(info.param.label); });

// A sequence of command words: its header's first four bytes are nobody's.
struct sequenceCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	const char* error;
	std::vector<uint16_t> words;
};

// The third header word is the number of command words, and the two before it are filled with
// arbitrary values to show that they don't matter. 0x8001 and 0xFFFF must come back with their top
// bit intact, and a count of 0 is a valid, empty sequence.
const sequenceCase_s sequenceCases[] = {
	{"ThreeWords", Words({0xAAAA, 0xBBBB, 3, 0x8001, 4, 0xFFFF}), "", {0x8001, 4, 0xFFFF}},
	{"NoWords", Words({7, 7, 0}), "", {}},
	{"CutInTheHeader", Words({0, 0}), "t.mxv: sequence header: the file ends early", {}},
	{"CutInTheWords", Words({0, 0, 3, 1, 2}), "t.mxv: sequence words: the file ends early", {}},
};

class TextureSequences : public ::testing::TestWithParam<sequenceCase_s> {};

TEST_P(TextureSequences, ReadOrNameTheField) {
	const sequenceCase_s& c = GetParam();
	zoxStr error;
	zoxMorvaneFileCursor in(c.bytes.data(), c.bytes.size(), "t.mxv", error);
	zoxArray<uint16_t> sequence;
	const bool read = zoxMorvaneMXV::ReadTextureSequence(in, sequence);
	EXPECT_STREQ(error.c_str(), c.error);
	ASSERT_EQ(read, c.error[0] == 0);
	if (read) {
		EXPECT_EQ(std::vector<uint16_t>(sequence.begin(), sequence.end()), c.words);
		// These rows hold nothing after the sequence, so a correct read ends exactly at the last
		// byte.
		EXPECT_EQ(in.Offset(), c.bytes.size());
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureSequences, ::testing::ValuesIn(sequenceCases),
	[](const ::testing::TestParamInfo<sequenceCase_s>& info) { return std::string(info.param.label); });

TEST(zoxMorvaneMXVTest, AnotherMagicOrVersionIsNotOurs) {
	std::vector<uint8_t> bytes = levelbuild::WriteMXV(TwoRooms()).bytes;
	mxvContents_s first;
	// The version starts at byte 4. Another version must give MXV_INCOMPATIBLE and not
	// MXV_DAMAGED, which keeps a foreign file apart from a broken one.
	bytes[4] = 2;
	EXPECT_EQ(Read(bytes, first).result, MXV_INCOMPATIBLE);
	// The version is put back before the magic is changed, so the second read can fail only
	// because of the magic.
	bytes[4] = 3;
	bytes[0] = 'X';
	mxvContents_s second;
	EXPECT_EQ(Read(bytes, second).result, MXV_INCOMPATIBLE);
}

}
