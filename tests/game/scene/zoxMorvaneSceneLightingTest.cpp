// The scene's vertex lighting: one light's contribution to a vertex (point
// and spot lights), the lighting of a level group through its cells and the
// job workers, its restoration, and the models lit once a frame.
#include "support/FileEnvironment.h"
#include "game/scene/zoxMorvaneSceneLighting.h"

#include "core/zoxJobTestUtil.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/SceneSubViews.h"
#include "support/ScopedGameLevel.h"
#include "support/UnmanagedResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

::testing::Environment* const s_jobs = AddFileEnvironment(__FILE__, new JobSystemEnvironment);

// The value-initialised record leaves the fields not set here at zero. The default colour is
// opaque black, so whatever a light adds can be read straight off the result.
mxVtx_s Vertex(const zoxVec3& p, const zoxVec3& n = zoxVec3(0.0f, 0.0f, 1.0f), zoxColor c = zoxColor(0, 0, 0, 255)) {
	mxVtx_s v{};
	v.x = p.x;
	v.y = p.y;
	v.z = p.z;
	v.nx = n.x;
	v.ny = n.y;
	v.nz = n.z;
	v.color = c;
	return v;
}

// A record from the pool, given back at the end of the scope.
struct heldLight_s {
	// ConstructVisibleLightMatrices and LightGroup are given no light, so they find the held
	// records through the pool. A record kept past its scope would go on shining into later tests,
	// which is why the destructor gives it back even when an ASSERT leaves the test early.
	drawLight_s* light = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
	~heldLight_s() { zoxMorvaneLightObjPool::Instance().Release(light); }
	drawLight_s* operator->() const { return light; }
};

// Places a white or coloured point light whose box is the cube around its sphere. Base, group and
// orientation stay as the pool handed them out. The matrices are not rebuilt here, so callers run
// ConstructVisibleLightMatrices after each placement and before they sample or light a group.
void PlacePoint(drawLight_s& light, const zoxVec3& at, float radius, zoxColor colour, float falloff) {
	light.type = drawLight_s::TYPE_POINT;
	light.position = at;
	light.size = zoxVec3(radius, radius, radius);
	light.radius = radius;
	light.color = colour;
	light.falloff = falloff;
	light.bound = zoxBound(at - zoxVec3(radius, radius, radius), at + zoxVec3(radius, radius, radius));
	// Raised by hand because most tests skip GatherVisibleLights, which sets this flag for a real
	// view. A light with the flag at zero adds nothing to a group.
	light.visible = 1;
}

// Spot along +y from the origin, its range 0.6 of |size|.
void PlaceSpot(drawLight_s& light, float sizeLength, float cone, float falloff) {
	// Three equal components of length / sqrt(3) give a vector of the wanted length: for 2000 each
	// is about 1154.7, and 0.6 of 2000 makes the range 1200. Bound and orientation are not
	// touched, as spots are only sampled directly here and never go through a group's cells.
	const float axis = sizeLength / std::sqrt(3.0f);
	light.type = drawLight_s::TYPE_SPOT;
	light.position = zoxVec3(0.0f, 0.0f, 0.0f);
	light.size = zoxVec3(axis, axis, axis);
	light.color = zoxColor(255, 255, 255, 255);
	light.cone = cone;
	light.falloff = falloff;
	light.visible = 1;
}

// The return value and the colour are checked apart, because a light can reach a vertex and still
// add nothing to it, as when the vertex faces away.
struct sampleRow_s {
	const char* name;
	zoxVec3 at;
	zoxVec3 normal;
	bool reached;
	// Expected red channel added to black (the light is white).
	int red;
	// Allowed difference in byte steps, for the rounding between the float sums and the 8-bit
	// channel.
	int tolerance;
};

// With D the direction from the light to the vertex, a positive D.n dims the light to 1 - D.n,
// while zero or less counts as fully facing.
TEST(MorvaneSceneLightingSample, PointLightReachFacingAndFade) {
	heldLight_s light;
	ASSERT_NE(light.light, nullptr);
	// White, radius 100 at the origin, fading over the outer half.
	PlacePoint(*light.light, zoxVec3(0.0f, 0.0f, 0.0f), 100.0f, zoxColor(255, 255, 255, 255), 0.5f);
	// Needed after the light is placed: the point-light rows measure distance in the light's own
	// space, where the radius is 1.
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	const zoxVec3 towards(-1.0f, 0.0f, 0.0f);  // normal facing the light from +x
	// The f in the rows is the square root of distance over radius: 25 / 100 gives 0.5 and 64 /
	// 100 gives 0.8. The fade is (1 - f) / falloff, held at 1. The corner row lies about 113 units
	// out, inside the cube but past the radius of 100.
	const sampleRow_s rows[] = {
		{"outside its box", {150.0f, 0.0f, 0.0f}, towards, false, 0, 0},
		{"on its box face", {100.0f, 0.0f, 0.0f}, towards, false, 0, 0},
		{"in the box corner, outside the sphere", {80.0f, 80.0f, 0.0f}, towards, false, 0, 0},
		// d2 = 0.0625: f = 0.5, 1 - f = 0.5 at least the falloff: full.
		{"inside the unlit core, facing", {25.0f, 0.0f, 0.0f}, towards, true, 255, 1},
		// d2 = 0.4096: f = 0.8, fade (1 - 0.8) / 0.5 = 0.4.
		{"in the fading shell", {64.0f, 0.0f, 0.0f}, towards, true, 102, 2},
		// Facing away: D.n = 1, facing 0, base 0: reached but nothing added.
		{"turned away", {25.0f, 0.0f, 0.0f}, zoxVec3(1.0f, 0.0f, 0.0f), true, 0, 0},
		// Side on: D.n = 0 counts as facing.
		{"edge on", {25.0f, 0.0f, 0.0f}, zoxVec3(0.0f, 0.0f, 1.0f), true, 255, 1},
		// Half turned: D.n = 0.6, facing 0.4.
		{"half turned", {25.0f, 0.0f, 0.0f}, zoxVec3(0.6f, 0.8f, 0.0f), true, 102, 2},
	};
	for (const sampleRow_s& row : rows) {
		// SampleVertex adds to the colour it is given, so each row needs its own black one.
		zoxColor colour(0, 0, 0, 255);
		const mxVtx_s v = Vertex(row.at, row.normal);
		EXPECT_EQ(SampleVertex(light.light, &v, colour), row.reached) << row.name;
		EXPECT_NEAR(colour.r, row.red, row.tolerance) << row.name;
		EXPECT_EQ(colour.a, 255) << row.name;
	}
}

// Every comparison with NaN is false, so a test written as "reject when too far" would let such a
// light through. The sampler has to refuse it and leave the colour as it was.
TEST(MorvaneSceneLightingSample, APointLightPlacedOutsideTheNumbersReachesNothing) {
	constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
	constexpr float kInfinity = std::numeric_limits<float>::infinity();
	// In the second row the box's lower corner is infinity minus infinity, which is NaN, while the
	// upper corner stays infinite, so both kinds of bad number are met in one light.
	const struct {
		const char* name;
		zoxVec3 at;
		float radius;
	} rows[] = {
		{"at NaN", zoxVec3(kNaN, kNaN, kNaN), 100.0f},
		{"at infinity, of infinite reach", zoxVec3(kInfinity, kInfinity, kInfinity), kInfinity},
		{"a reach of NaN", zoxVec3(0.0f, 0.0f, 0.0f), kNaN},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		heldLight_s light;
		ASSERT_NE(light.light, nullptr);
		PlacePoint(*light.light, row.at, row.radius, zoxColor(255, 255, 255, 255), 0.5f);
		zoxMorvaneScene::ConstructVisibleLightMatrices();
		// Three different non-zero channels show that the colour is neither cleared nor written
		// to. The vertex is 25 units out and faces the origin, where a sound light of radius 100
		// would light it fully.
		zoxColor colour(10, 20, 30, 255);
		const mxVtx_s v = Vertex(zoxVec3(25.0f, 0.0f, 0.0f), zoxVec3(-1.0f, 0.0f, 0.0f));
		EXPECT_FALSE(SampleVertex(light.light, &v, colour));
		EXPECT_EQ(colour.r, 10);
		EXPECT_EQ(colour.g, 20);
		EXPECT_EQ(colour.b, 30);
	}
}

// The vertex is 30 units along +x from the light with its normal pointing the same way, so D.n is
// 1 and the facing term is 0. Only the base of 0.5 remains: 200 x 0.5 = 100 red and 100 x 0.5 = 50
// green. A falloff of 0 means no fade within the reach.
TEST(MorvaneSceneLightingSample, PointLightBaseLightsTheFarSide) {
	heldLight_s light;
	PlacePoint(*light.light, zoxVec3(10.0f, 20.0f, 30.0f), 100.0f, zoxColor(200, 100, 0, 255), 0.0f);
	light->base = 0.5f;
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxColor colour(0, 0, 0, 255);
	const mxVtx_s v = Vertex(zoxVec3(40.0f, 20.0f, 30.0f), zoxVec3(1.0f, 0.0f, 0.0f));
	ASSERT_TRUE(SampleVertex(light.light, &v, colour));
	EXPECT_NEAR(colour.r, 100, 1);
	EXPECT_NEAR(colour.g, 50, 1);
	EXPECT_EQ(colour.b, 0);
}

// Samples straight from the placed record, without ConstructVisibleLightMatrices, unlike the point
// lights. Past half the range a vertex must lie inside the cone. Between 384 and 600 the needed
// cosine grows from 0 to the cone's value, and within 384 no vertex is refused for its direction.
TEST(MorvaneSceneLightingSample, SpotLightRangesAndCone) {
	heldLight_s light;
	// |size| 2000: range 1200, half 600; the full-light core ends at 384.
	PlaceSpot(*light.light, 2000.0f, 0.5f, 0.5f);
	// Every row lies at z = 0, so this normal is side on to the light throughout and the expected
	// reds show range and cone alone.
	const zoxVec3 up(0.0f, 0.0f, 1.0f);
	// The reach is 0.7746 x 2000, about 1549, so 1300 is still reached but lies past the range of
	// 1200 and gets nothing. The row outside the cone has a cosine of 300 / 949, about 0.32, below
	// 0.5. On the near axis 0.858 x 255 gives 218.
	const sampleRow_s rows[] = {
		{"beyond the reach (0.7746 of |size|)", {0.0f, 1600.0f, 0.0f}, up, false, 0, 0},
		{"between 0.6 and 0.7746 of |size|", {0.0f, 1300.0f, 0.0f}, up, true, 0, 0},
		{"in front within 384", {0.0f, 300.0f, 0.0f}, up, true, 255, 1},
		{"beside within 384 (cos 0)", {300.0f, 0.0f, 0.0f}, up, true, 255, 1},
		{"directly behind within 384", {0.0f, -300.0f, 0.0f}, up, true, 0, 0},
		{"at the light itself", {0.0f, 0.0f, 0.0f}, up, true, 255, 1},
		// dist 900 > half: cone 0.5, on axis (1 - 0.5)/(1 - 0.5) x (1200 - 900)/(1200 x 0.5) = 0.5.
		{"far half on the axis", {0.0f, 900.0f, 0.0f}, up, true, 127, 2},
		{"far half outside the cone", {900.0f, 300.0f, 0.0f}, up, false, 0, 0},
		// dist 500: t = (1 - 100/216) x 0.5; on axis (1200 - 500)/(1200 - 384) = 0.858.
		{"near half on the axis", {0.0f, 500.0f, 0.0f}, up, true, 218, 2},
		{"near half behind", {0.0f, -500.0f, 0.0f}, up, false, 0, 0},
	};
	for (const sampleRow_s& row : rows) {
		zoxColor colour(0, 0, 0, 255);
		const mxVtx_s v = Vertex(row.at, row.normal);
		EXPECT_EQ(SampleVertex(light.light, &v, colour), row.reached) << row.name;
		EXPECT_NEAR(colour.r, row.red, row.tolerance) << row.name;
	}
}

TEST(MorvaneSceneLightingSample, SpotLightFollowsItsOrientation) {
	heldLight_s light;
	PlaceSpot(*light.light, 2000.0f, 0.5f, 0.5f);
	// A quarter turn about z, as the engine's matrices turn it: the axis +y
	// becomes -x.
	const float s = std::sqrt(0.5f);
	// The same 900 units that gave 127 along +y now have to give it along -x. The old axis is at a
	// right angle to the new one, cosine 0, which fails the cone's 0.5.
	light->orientation = zoxQuat(0.0f, 0.0f, -s, s);
	zoxColor ahead(0, 0, 0, 255);
	zoxColor before(0, 0, 0, 255);
	const mxVtx_s left = Vertex(zoxVec3(-900.0f, 0.0f, 0.0f));
	const mxVtx_s forward = Vertex(zoxVec3(0.0f, 900.0f, 0.0f));
	EXPECT_TRUE(SampleVertex(light.light, &left, ahead));
	EXPECT_GT(ahead.r, 100);
	EXPECT_FALSE(SampleVertex(light.light, &forward, before));
}

// Both lights stand 5 units from the vertex and shine at full strength on a colour that is already
// full. An add without a clamp would wrap the byte, 255 + 255 ending as 254.
TEST(MorvaneSceneLightingSample, TwoWhiteLightsClampAtFull) {
	heldLight_s a;
	heldLight_s b;
	PlacePoint(*a.light, zoxVec3(0.0f, 0.0f, 0.0f), 100.0f, zoxColor(255, 255, 255, 255), 0.1f);
	PlacePoint(*b.light, zoxVec3(10.0f, 0.0f, 0.0f), 100.0f, zoxColor(255, 255, 255, 255), 0.1f);
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxColor colour(255, 255, 255, 255);
	const mxVtx_s v = Vertex(zoxVec3(5.0f, 0.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), colour);
	ASSERT_TRUE(SampleVertex(a.light, &v, colour));
	ASSERT_TRUE(SampleVertex(b.light, &v, colour));
	EXPECT_EQ(colour, zoxColor(255, 255, 255, 255));
}

// How many of a group's vertices show another colour than their baked one.
uint32_t VerticesOffTheirBakedColour(const zoxMorvaneLevel& level, uint32_t g) {
	// The vertices keep the baked colour for good, while colors holds what LightGroup last wrote,
	// so comparing the two tells lit from restored.
	const zoxMorvaneLevelRenderResource& resource = *level.Group(g).renderResource;
	uint32_t lit = 0;
	for (uint32_t i = 0; i < resource.vertices.Length(); ++i) {
		lit += resource.colors[i] != resource.vertices[i].color ? 1u : 0u;
	}
	return lit;
}

// The level's one group, seen, with grids of 100-unit cells to fill in.
levelGroup_s& OneVisibleGroup(zoxMorvaneLevel& level, uint32_t grids) {
	// LightGroup picks its sums by the command list's current index, so the list has to exist. It
	// is shared by the whole program, hence the check before Init.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	level.m_groups.Init(1);
	levelGroup_s& group = level.m_groups[0];
	// The group sees itself and nothing else, which is enough for a level of one group.
	group.visibilityMask.Allocate(1);
	group.visibilityMask.Set(0);
	group.cellSize = 100.0f;
	group.cells.Init(grids);
	return group;
}

// One group of four floor vertices in a 2 x 1 x 1 grid of 100-unit cells
// from the origin: vertices 0 and 1 in cell 0, 2 and 3 in cell 1.
class MorvaneSceneLightingGroup : public ::testing::Test {
protected:
	void SetUp() override {
		// The reference points into m_level's group array, which is not resized afterwards.
		levelGroup_s& group = OneVisibleGroup(m_level, 1);
		groupCell_s& grid = group.cells[0];
		grid.numX = 2;
		grid.numY = 1;
		grid.numZ = 1;
		// The entries of vertexIndices count from this base vertex, so a grid's real vertex is
		// firstVertex plus the entry.
		grid.firstVertex = 0;
		grid.vertexIndices.Init(4);
		for (int32_t i = 0; i < 4; ++i) {
			grid.vertexIndices[i] = i;
		}
		grid.cellVertices.Init(2);
		// Each entry is a count followed by the place of the first one in vertexIndices: cell 1
		// takes 2 entries from place 2.
		grid.cellVertices[0] = {2, 0};
		grid.cellVertices[1] = {2, 2};
		group.cellColors.Init(2);
		group.cellColors[0] = group.cellColors[1] = zoxColor(40, 40, 40, 255);
		auto* resource = new zoxMorvaneLevelRenderResource("fixture");
		const float xs[4] = {10.0f, 90.0f, 110.0f, 190.0f};
		for (float x : xs) {
			resource->vertices.Add(Vertex(zoxVec3(x, 50.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), kBaked));
			resource->colors.Add(kBaked);
		}
		// Two sets of sums, picked by the lowest bit of the command list's current index. Each
		// needs one entry per vertex.
		resource->lightAccum[0].Init(4);
		resource->lightAccum[1].Init(4);
		group.renderResource = resource;
		// The game now points at a level that is a member of the fixture, so TearDown has to make
		// it let go with Release before the member is destroyed.
		zoxMorvaneGame::GetLevel().Reset(&m_level);
	}
	void TearDown() override {
		zoxMorvaneGame::GetLevel().Release();
		// One test switches vertex lighting off. Putting it back here also covers a test that
		// stops at a failed ASSERT.
		g_cvarVertexLighting.Set("1");
	}
	zoxMorvaneLevelRenderResource& Resource() { return *m_level.m_groups[0].renderResource; }
	// Looks at red only, so it suits lights that have some red in their colour.
	bool Brighter(uint32_t vertex) { return Resource().colors[vertex].r > kBaked.r; }

	// The channels differ so that a mix-up between them shows, and red leaves room for 100 more
	// without reaching the clamp.
	static constexpr zoxColor kBaked{60, 50, 40, 255};
	zoxMorvaneLevel m_level;
};

// The light's box runs from -30 to 50 in x, so it overlaps cell 0 alone. Vertex 0 is 20 units
// straight below the light and faces it; with a falloff of 0 it takes the full 100 red: 60 + 100 =
// 160.
TEST_F(MorvaneSceneLightingGroup, ALightBrightensOnlyTheCellsItsBoundCovers) {
	heldLight_s light;
	// Above vertex 0, reaching into cell 0 only.
	PlacePoint(*light.light, zoxVec3(10.0f, 50.0f, 20.0f), 40.0f, zoxColor(100, 0, 0, 255), 0.0f);
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxMorvaneScene::LightGroup(0);
	EXPECT_TRUE(m_level.Group(0).lit);
	EXPECT_EQ(Resource().colors[0], zoxColor(160, 50, 40, 255)) << "baked + light";
	// Vertex 1 is listed in the lit cell but out of the light's reach.
	EXPECT_EQ(Resource().colors[1], kBaked);
	EXPECT_EQ(Resource().colors[2], kBaked) << "cell 1 untouched";
	// The set this frame's LightGroup filled. The other one belongs to the other value of the
	// index's lowest bit and says nothing about this call.
	const zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& sums =
		Resource().lightAccum[zoxRender::cCommands->GetCurrentIndex() & 1];
	EXPECT_EQ(sums[0].r, 100);
	EXPECT_EQ(sums[2].r + sums[3].r, 0) << "the light's cell range never reaches cell 1";
	// Without this flag the new colours would stay on the processor's side, as the upload goes by
	// it.
	EXPECT_TRUE(Resource().updateFlags & zoxMorvaneLevelRenderResource::UPDATE_COLORS);
}

// Two grids of one group, the first 9 x 7 x 2 cells of 100 units from the
// origin, the second 3 x 3 x 1 from (2000, 0, 0) with its own base vertex;
// one vertex at the middle of each cell, facing up. The workers share such
// a group out in blocks of cells, so every vertex must end with the sum of
// what each light gives it alone, wherever the blocks fall.
class MorvaneSceneLightingGrids : public ::testing::Test {
protected:
	struct gridShape_s {
		zoxVec3 origin;
		uint16_t x, y, z;
	};
	// 126 cells and 9 cells, so the second grid's base vertex is 126. A lighting pass that forgot
	// the base would put its light on the first grid's vertices.
	static constexpr gridShape_s kGrids[2] = {{zoxVec3(0.0f, 0.0f, 0.0f), 9, 7, 2}, {zoxVec3(2000.0f, 0.0f, 0.0f), 3, 3, 1}};

	void SetUp() override {
		levelGroup_s& group = OneVisibleGroup(m_level, 2);
		auto* resource = new zoxMorvaneLevelRenderResource("grids");
		for (uint32_t g = 0; g < 2; ++g) {
			const gridShape_s& shape = kGrids[g];
			groupCell_s& grid = group.cells[g];
			grid.origin = shape.origin;
			grid.numX = shape.x;
			grid.numY = shape.y;
			grid.numZ = shape.z;
			// Read before this grid's vertices are added, while the length still equals the number
			// of vertices in the grids before it.
			grid.firstVertex = resource->vertices.Length();
			const uint32_t cells = static_cast<uint32_t>(shape.x) * shape.y * shape.z;
			grid.vertexIndices.Init(cells);
			grid.cellVertices.Init(cells);
			for (uint32_t c = 0; c < cells; ++c) {
				// Cells run along x first, then y, then z. In the first grid cell 75 is x = 3, y =
				// 1, z = 1, since 3 + 1 x 9 + 1 x 63 = 75, and its vertex stands at (350, 150,
				// 150).
				const uint32_t x = c % shape.x, y = (c / shape.x) % shape.y, z = c / (shape.x * shape.y);
				grid.vertexIndices[c] = static_cast<int32_t>(c);
				grid.cellVertices[c] = {1, static_cast<int32_t>(c)};
				const zoxVec3 middle = shape.origin + zoxVec3(x * 100.0f + 50.0f, y * 100.0f + 50.0f, z * 100.0f + 50.0f);
				resource->vertices.Add(Vertex(middle, zoxVec3(0.0f, 0.0f, 1.0f), zoxColor(0, 0, 0, 255)));
				resource->colors.Add(zoxColor(0, 0, 0, 255));
			}
		}
		resource->lightAccum[0].Init(resource->vertices.Length());
		resource->lightAccum[1].Init(resource->vertices.Length());
		group.renderResource = resource;
		zoxMorvaneGame::GetLevel().Reset(&m_level);
	}
	void TearDown() override { zoxMorvaneGame::GetLevel().Release(); }

	zoxMorvaneLevel m_level;
};

// The expected sum of a vertex comes from SampleVertex, run for each light alone over every vertex
// with no cells or blocks involved. A cell skipped or shared out twice by the workers therefore
// shows as a difference.
TEST_F(MorvaneSceneLightingGrids, EveryVertexGetsEachLightsShareWhereverTheBlocksFall) {
	constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
	constexpr float kInfinity = std::numeric_limits<float>::infinity();
	struct light_s {
		zoxVec3 at;
		float radius;
	};
	const struct {
		const char* name;
		std::vector<light_s> lights;
	} rows[] = {
		{"one light over a corner cell", {{zoxVec3(40.0f, 40.0f, 60.0f), 120.0f}}},
		{"three overlapping lights across the first grid",
			{{zoxVec3(300.0f, 300.0f, 100.0f), 350.0f}, {zoxVec3(500.0f, 350.0f, 80.0f), 300.0f},
				{zoxVec3(800.0f, 600.0f, 150.0f), 260.0f}}},
		{"a light beside the first grid reaching in", {{zoxVec3(-80.0f, 350.0f, 50.0f), 200.0f}}},
		{"a light in the upper layer and one in the second grid",
			{{zoxVec3(450.0f, 150.0f, 190.0f), 120.0f}, {zoxVec3(2150.0f, 150.0f, 50.0f), 140.0f}}},
		// A reach that is not a number covers no cell and leaves the others' blocks whole.
		{"a light at NaN beside one over a corner cell",
			{{zoxVec3(kNaN, kNaN, kNaN), 120.0f}, {zoxVec3(40.0f, 40.0f, 60.0f), 120.0f}}},
		{"a light of infinite reach at infinity beside one in the second grid",
			{{zoxVec3(kInfinity, kInfinity, kInfinity), kInfinity}, {zoxVec3(2150.0f, 150.0f, 50.0f), 140.0f}}},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		// Held by pointer because a heldLight_s gives its record back when destroyed. Stored by
		// value, the copies made as the vector grows would release records still in use. The whole
		// row's lights go back before the next row begins.
		std::vector<std::unique_ptr<heldLight_s>> held;
		for (const light_s& l : row.lights) {
			held.push_back(std::make_unique<heldLight_s>());
			// Three such lights can add up to 270 red, more than a byte holds, so the comparison
			// is made on the integer sums and not on the clamped colours.
			PlacePoint(*held.back()->light, l.at, l.radius, zoxColor(90, 60, 30, 255), 0.2f);
		}
		zoxMorvaneScene::ConstructVisibleLightMatrices();
		// The sums are read on the next lines, so the workers have to be done when this returns.
		// The rows share one resource, so a sum that did not start from zero would carry over from
		// the row before.
		zoxMorvaneScene::LightGroup(0);

		const zoxMorvaneLevelRenderResource& resource = *m_level.Group(0).renderResource;
		const zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& sums =
			resource.lightAccum[zoxRender::cCommands->GetCurrentIndex() & 1];
		int reached = 0;
		for (uint32_t v = 0; v < resource.vertices.Length(); ++v) {
			int expected[3] = {0, 0, 0};
			for (const auto& light : held) {
				// Black for every light, so that no share is cut short by what another light has
				// added.
				zoxColor alone(0, 0, 0, 255);
				if (SampleVertex(light->light, &resource.vertices[v], alone)) {
					expected[0] += alone.r;
					expected[1] += alone.g;
					expected[2] += alone.b;
				}
			}
			reached += expected[0] > 0 ? 1 : 0;
			EXPECT_EQ(sums[v].r, expected[0]) << "vertex " << v;
			EXPECT_EQ(sums[v].g, expected[1]) << "vertex " << v;
			EXPECT_EQ(sums[v].b, expected[2]) << "vertex " << v;
		}
		// Guards against a row that passes because both sides are zero everywhere.
		EXPECT_GT(reached, 0) << "the lights reach some vertex";
	}
}

// Two white lights over vertex 3 add 510 to each channel, and the written colour has to stop at
// 255.
TEST_F(MorvaneSceneLightingGroup, SumsClampAndUnseenLightsAddNothing) {
	heldLight_s a;
	heldLight_s b;
	heldLight_s unseen;
	PlacePoint(*a.light, zoxVec3(190.0f, 50.0f, 20.0f), 40.0f, zoxColor(255, 255, 255, 255), 0.0f);
	PlacePoint(*b.light, zoxVec3(190.0f, 50.0f, 20.0f), 40.0f, zoxColor(255, 255, 255, 255), 0.0f);
	PlacePoint(*unseen.light, zoxVec3(10.0f, 50.0f, 20.0f), 40.0f, zoxColor(255, 255, 255, 255), 0.0f);
	// PlacePoint has just raised the flag, so it is lowered after the placement and before the
	// matrices are built.
	unseen->visible = 0;
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxMorvaneScene::LightGroup(0);
	EXPECT_EQ(Resource().colors[3], zoxColor(255, 255, 255, 255));
	EXPECT_EQ(Resource().colors[0], kBaked);
}

TEST_F(MorvaneSceneLightingGroup, AGroupNoLightReachesAnyMoreGetsItsBakedColoursBack) {
	heldLight_s light;
	PlacePoint(*light.light, zoxVec3(10.0f, 50.0f, 20.0f), 40.0f, zoxColor(100, 0, 0, 255), 0.0f);
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxMorvaneScene::LightGroup(0);
	ASSERT_TRUE(Brighter(0));
	// Cleared so that the check at the end can only pass if the restoring call raises the flag
	// itself.
	Resource().updateFlags = 0;
	// Moved far away: no cell of the group overlaps it.
	PlacePoint(*light.light, zoxVec3(5000.0f, 50.0f, 20.0f), 40.0f, zoxColor(100, 0, 0, 255), 0.0f);
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	// Restoring is LightGroup's work too. A group has to be passed to it once more after its last
	// light has left, or it keeps the lit colours.
	zoxMorvaneScene::LightGroup(0);
	EXPECT_FALSE(m_level.Group(0).lit);
	EXPECT_EQ(Resource().colors[0], kBaked);
	EXPECT_TRUE(Resource().updateFlags & zoxMorvaneLevelRenderResource::UPDATE_COLORS);
}

TEST_F(MorvaneSceneLightingGroup, VertexLightingOffRestoresALitGroupAndLeavesModelsAlone) {
	heldLight_s light;
	PlacePoint(*light.light, zoxVec3(10.0f, 50.0f, 20.0f), 40.0f, zoxColor(100, 0, 0, 255), 0.0f);
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxMorvaneScene::LightGroup(0);
	ASSERT_TRUE(Brighter(0));

	UnmanagedResource<zoxMorvaneMXRenderResource> made("off.mx");
	zoxMorvaneMXRenderResourcePtr model(made.Get());
	model->m_renderFlags |= zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;
	// Together with the translation below, this puts the model right at the light, so only the
	// switched-off setting can keep it from being lit.
	model->m_bounds = zoxBound(zoxVec3(-10.0f, -10.0f, -10.0f), zoxVec3(10.0f, 10.0f, 10.0f));
	RemoveSceneSubViews();
	zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
	view->models.Empty();
	zoxMorvaneScene::viewMXModel_s* record = view->models.GetNewItem();
	record->model = model;
	record->world.SetTranslation(zoxVec3(10.0f, 50.0f, 20.0f));
	// Lighting a model sets its record's ambient to 1, so a value of 0.5 reveals whether that
	// happened.
	zoxMorvaneSceneAccess::Ambient(*record)[0] = 0.5f;

	// Switched off only after the group has been lit, so that there is something to restore.
	g_cvarVertexLighting.Set("0");
	zoxMorvaneScene::LightGroup(0);
	zoxMorvaneScene::ComputeModelLighting();
	EXPECT_EQ(Resource().colors[0], kBaked);
	EXPECT_FALSE(m_level.Group(0).lit);
	EXPECT_EQ(model->m_renderFlags & MX_LIT_THIS_FRAME, 0u) << "not lit";
	EXPECT_EQ(zoxMorvaneSceneAccess::Ambient(*record)[0], 0.5f) << "its ambient stays";
	// The record holds a pointer to the model, which has to be dropped before the model's owner
	// goes at the end of the test.
	zoxMorvaneScene::ClearModels(view->models);
	RemoveSceneSubViews();
}

// The same model stands in two sub-views. Its vertex sums exist once per frame, so the first
// record met folds its cell colour into them and raises MX_LIT_THIS_FRAME, and the second record
// leaves them alone.
TEST_F(MorvaneSceneLightingGroup, AModelIsLitOnceAFrameAndKeepsItsCellColourInASecondView) {
	heldLight_s light;
	PlacePoint(*light.light, zoxVec3(0.0f, 0.0f, 30.0f), 100.0f, zoxColor(0, 0, 200, 255), 0.0f);
	zoxMorvaneScene::ConstructVisibleLightMatrices();

	UnmanagedResource<zoxMorvaneMXRenderResource> made("lit.mx");
	zoxMorvaneMXRenderResourcePtr model(made.Get());
	model->m_renderFlags |= zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;
	model->m_bounds = zoxBound(zoxVec3(-10.0f, -10.0f, -10.0f), zoxVec3(10.0f, 10.0f, 10.0f));
	model->m_groups.Init(1);
	mxGroup_s& group = model->m_groups[0];
	// A grey vertex under the light and one beyond its reach.
	group.vertices.Add(Vertex(zoxVec3(0.0f, 0.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), zoxColor(200, 200, 200, 255)));
	group.vertices.Add(Vertex(zoxVec3(0.0f, 500.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), zoxColor(200, 200, 200, 255)));
	// As with a level group there are two sets of sums, chosen by the command list's current
	// index, with one entry per vertex.
	group.lighting[0].Init(2);
	group.lighting[1].Init(2);

	RemoveSceneSubViews();
	zoxMorvaneScene::viewMXModel_s* records[2];
	// Taken by reference so that the loop fills the array with the two records for the checks
	// below.
	for (auto*& record : records) {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		view->models.Empty();
		record = view->models.GetNewItem();
		record->model = model;
		// At the origin, the cell's light half red, full green, a quarter blue.
		zoxMorvaneSceneAccess::Ambient(*record)[0] = 0.5f;
		zoxMorvaneSceneAccess::Ambient(*record)[1] = 1.0f;
		zoxMorvaneSceneAccess::Ambient(*record)[2] = 0.25f;
	}
	zoxMorvaneScene::ComputeModelLighting();

	EXPECT_TRUE(model->m_renderFlags & MX_LIT_THIS_FRAME);
	// The cell's light is already in the vertex sums, so the ambient has to become white or it
	// would be applied twice.
	EXPECT_EQ(zoxMorvaneSceneAccess::Ambient(*records[0])[0], 1.0f) << "the first record draws white";
	EXPECT_EQ(zoxMorvaneSceneAccess::Ambient(*records[0])[2], 1.0f);
	EXPECT_EQ(zoxMorvaneSceneAccess::Ambient(*records[1])[0], 0.5f) << "the second keeps its cell colour";
	EXPECT_EQ(zoxMorvaneSceneAccess::Ambient(*records[1])[2], 0.25f);
	const zoxStaticArray<mxLightSum_s>& sums = group.lighting[zoxRender::cCommands->GetCurrentIndex() & 1];
	// Cell colour folded in: 200 x 127/255, 200 x 1, 200 x 63/255; the light
	// adds 200 blue once (not once per view) to the vertex it reaches.
	EXPECT_NEAR(sums[0].r, 99, 1);
	EXPECT_NEAR(sums[0].g, 200, 1);
	// 0.25 x 255 is cut to 63, and 200 x 63 / 255 gives 49. Adding the light once makes 249, while
	// once per view would make 449.
	EXPECT_NEAR(sums[0].b, 49 + 200, 1);
	EXPECT_NEAR(sums[1].b, 49, 1) << "out of reach: the cell colour only";

	zoxMorvaneSceneAccess::ForEachSubView(
		[](zoxMorvaneScene::subView_s& view) { zoxMorvaneScene::ClearModels(view.models); });
	RemoveSceneSubViews();
}

// Each row that stays dark fails for one reason only. Group 2 was scanned but is missing from
// group 0's mask, group 1 is in the mask but was not scanned, and the light behind the eye has the
// right group but the wrong place.
TEST(MorvaneSceneLightingVisibility, ALightIsFlaggedOnlyWhenItsGroupAndBoxAreSeen) {
	zoxMorvaneLevel level;
	level.m_groups.Init(3);
	for (uint32_t g = 0; g < 3; ++g) {
		level.m_groups[g].visibilityMask.Allocate(3);
	}
	// Group 0 sees group 1 (not group 2).
	level.m_groups[0].visibilityMask.Set(0);
	level.m_groups[0].visibilityMask.Set(1);
	zoxMorvaneGame::GetLevel().Reset(&level);
	for (uint32_t g = 0; g < 3; ++g) {
		level.m_groups[g].groupIndex = g;
	}
	zoxMorvaneScene::subView_s view;
	zoxClipScreenRect window;
	window.x1 = window.y1 = 0.0f;
	window.x2 = 640.0f;
	window.y2 = 480.0f;
	// The visibility records live in the frame arena.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	// Only groups 0 and 2 count as scanned by this view, each through the full 640 x 480 window.
	view.visibility.AddVisibleGroup(&level.m_groups[0], window);
	view.visibility.AddVisibleGroup(&level.m_groups[2], window);
	view.startGroup = 0;
	// With no rotation given the view looks along +y, so the row at y = 500 is in front and the
	// one at -500 is behind.
	zoxMorvaneSceneAccess::RenderView(view).m_vOrigin = zoxVec3(0.0f, 0.0f, 0.0f);
	zoxMorvaneSceneAccess::RenderView(view).SetupMatrices();
	zoxMorvaneSceneAccess::RenderView(view).MakeClipPlanes();

	const struct {
		const char* name;
		uint32_t group;
		zoxVec3 at;
		bool flagged;
	} rows[] = {
		{"in front, in the view's own group", 0, {0.0f, 500.0f, 0.0f}, true},
		{"behind the eye", 0, {0.0f, -500.0f, 0.0f}, false},
		{"in a group the start group does not see", 2, {0.0f, 500.0f, 0.0f}, false},
		{"in a group the scan did not reach", 1, {0.0f, 500.0f, 0.0f}, false},
	};
	for (const auto& row : rows) {
		heldLight_s light;
		PlacePoint(*light.light, row.at, 50.0f, zoxColor(255, 255, 255, 255), 0.0f);
		// Undoes PlacePoint's raised flag, so that a raised one afterwards is the work of
		// GatherVisibleLights.
		light->visible = 0;
		light->group = row.group;
		zoxMorvaneScene::GatherVisibleLights(&view);
		EXPECT_EQ(light->visible != 0, row.flagged) << row.name;
	}
	// The level is a local, so the game must let go of it before the test returns.
	zoxMorvaneGame::GetLevel().Release();
}

// A light flying through the three rooms of the chain fixture, a little above
// the floor along its middle: the walls and floor it passes brighten while it
// is near, and every vertex has its baked colour back once it has gone.
TEST(MorvaneSceneLightingLevel, ALightFlyingThroughTheRoomsLightsWhatItPassesAndRestoresItAfter) {
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	levelbuild::LevelHarness harness;
	zoxMorvaneLevel level;
	const std::string error = CollisionLevels::LoadRooms(level, harness, "chain");
	ASSERT_TRUE(error.empty()) << error;
	ASSERT_EQ(level.GroupCount(), 3u);
	ScopedGameLevel installed(level);
	heldLight_s bolt;
	const zoxBound first = level.Group(0).bounds;
	const zoxBound last = level.Group(2).bounds;
	const float y = (first.m_vMin.y + first.m_vMax.y) * 0.5f;
	const float z = first.m_vMin.z + 100.0f;
	const auto litVertices = [&](uint32_t g) { return VerticesOffTheirBakedColour(level, g); };
	// The most vertices seen lit at any one step. The count falls back to zero as the light moves
	// on, so the last value alone would prove nothing.
	uint32_t everLit[3] = {0, 0, 0};
	// The last step always lies more than 800 - 128 = 672 units past the far room, beyond the
	// radius of 600. The final pass of the loop therefore lights nothing and restores whatever was
	// still lit.
	for (float x = first.m_vMin.x - 400.0f; x <= last.m_vMax.x + 800.0f; x += 128.0f) {
		const zoxVec3 at(x, y, z);
		PlacePoint(*bolt.light, at, 600.0f, zoxColor(255, 128, 0, 255), 0.25f);
		bolt->group = level.PointInGroup(at);
		zoxMorvaneScene::ConstructVisibleLightMatrices();
		for (uint32_t g = 0; g < 3; ++g) {
			// Called for every room at every step, lit or not, since the same call brings the
			// baked colours back.
			zoxMorvaneScene::LightGroup(g);
			everLit[g] = std::max(everLit[g], litVertices(g));
		}
	}
	for (uint32_t g = 0; g < 3; ++g) {
		EXPECT_GT(everLit[g], 0u) << "room " << g << " lit while the light passed";
		EXPECT_EQ(litVertices(g), 0u) << "room " << g << " back to its baked colours";
		EXPECT_FALSE(level.Group(g).lit);
	}
}

// A glowing bolt fired down the chain fixture, drawn each frame from the first
// room: the rooms it flies through brighten around it, and once it has hit
// the far wall every vertex has its baked colour back and its light is free.
TEST(MorvaneSceneLightingLevel, AGlowingBoltLightsTheRoomsItPassesAndRestoresThemAfter) {
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	ScopedFakePlatformApp fake;
	fake.app.nextAnswer = 1;
	ScopedFakeNetwork network;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	// The particle manager is shared by the tests, so it is emptied before and after.
	manager.Reset();
	levelbuild::LevelHarness harness;
	zoxMorvaneLevel level;
	const std::string error = CollisionLevels::LoadRooms(level, harness, "chain");
	ASSERT_TRUE(error.empty()) << error;
	ASSERT_EQ(level.GroupCount(), 3u);
	ScopedGameLevel installed(level);
	const std::string text = "fx [ 1 ] = { typeID = 290\n{ probability = 100 instances = 1 frames = 400 velocity = 40 "
		"airFriction = 1 direction = { 1 0 0 } onCollideWall = 1 whiteColor1 = { 1 1 1 } bSpawnLight = 1 "
		"light_scale = 200 light_color = { 1 0.5 0 } light_falloff = 0.25 }\n}\n";
	ASSERT_TRUE(harness.WriteFile("particles/glowbolt", std::vector<uint8_t>(text.begin(), text.end())));
	const ScopedSceneSubViews subViews;
	// The pool is shared as well, so the test compares with this count and not with zero.
	const int32_t lightsBefore = zoxMorvaneLightObjPool::Instance().UsedCount();
	const zoxBound first = level.Group(0).bounds;
	// 100 units in from the first room's west wall and 100 above the floor, halfway across, so
	// that the flight along +x runs down the middle of the chain.
	const zoxVec3 muzzle(first.m_vMin.x + 100.0f, (first.m_vMin.y + first.m_vMax.y) * 0.5f, first.m_vMin.z + 100.0f);
	zoxParticle* bolt = manager.SpawnParticle(zoxStr("particles/glowbolt"), nullptr, zoxVec3(), muzzle,
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(bolt, nullptr);
	ASSERT_NE(bolt->m_pLight, nullptr);
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), lightsBefore + 1);

	const auto litVertices = [&](uint32_t g) { return VerticesOffTheirBakedColour(level, g); };
	// One frame: a see-all view from the first room looking down the chain.
	const auto frame = [&]() {
		RemoveSceneSubViews();
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		// Makes the view take in the far rooms too, so their lighting does not hang on what the
		// camera sees from the first room.
		view->visibility.seeAll = 1;
		zoxRenderView& camera = view->renderView;
		camera.m_vOrigin = zoxVec3(first.m_vMin.x + 8.0f, muzzle.y, muzzle.z);
		camera.m_qRotation = zoxVec3(1.0f, 0.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
		camera.SetWidthHeight(320.0f, 240.0f);
		camera.SetupMatrices();
		camera.MakeClipPlanes();
		// Runs the scene's whole pass, from gathering the lights to lighting and restoring the
		// groups, where the other tests call those steps one by one.
		zoxMorvaneScene::ProcessSceneForSubViews();
	};
	uint32_t litWhileInside[3] = {0, 0, 0};
	int ticks = 0;
	// The limit of 200 ticks ends the loop if the bolt never hits anything, and the ASSERT after
	// the loop tells that case from a real hit.
	while (!bolt->RemoveRequested() && ticks < 200) {
		zoxGame::cLocal->UpdateGameObjects();
		++ticks;
		// The tick itself may have ended the bolt, in which case its position and group are no
		// longer worth checking.
		if (bolt->RemoveRequested()) {
			break;
		}
		// Shown where the tick left it.
		bolt->m_originInterp.Interpolate(1.0f);
		frame();
		const uint32_t g = bolt->m_group;
		// The group is used as an index into a table of three just below, so a bolt outside the
		// rooms has to stop the test here.
		ASSERT_LT(g, 3u);
		EXPECT_EQ(bolt->m_pLight->position, bolt->m_vOrigin) << "the light rides with the bolt";
		litWhileInside[g] = std::max(litWhileInside[g], litVertices(g));
	}
	ASSERT_TRUE(bolt->RemoveRequested()) << "the bolt never met the far wall";
	for (uint32_t g = 0; g < 3; ++g) {
		EXPECT_GT(litWhileInside[g], 0u) << "room " << g << " lit while the bolt flew through it";
	}
	// RemoveRequested only marks the bolt. It takes another update to remove it and hand its light
	// back, so the bolt pointer is not used from here on.
	zoxGame::cLocal->UpdateGameObjects();
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), lightsBefore) << "the light went back with the bolt";
	// One more pass without the light, as the rooms get their baked colours back only when the
	// scene is processed again.
	frame();
	for (uint32_t g = 0; g < 3; ++g) {
		EXPECT_EQ(litVertices(g), 0u) << "room " << g << " back to its baked colours";
		EXPECT_FALSE(level.Group(g).lit);
	}
	RemoveSceneSubViews();
	manager.KillAll();
	// Lets the game carry out the removals that KillAll asked for before the manager is reset.
	zoxGame::cLocal->UpdateGameObjects();
	manager.Reset();
}

}
