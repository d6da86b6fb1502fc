// The debug shapes of the render utilities. Without a device: the unit
// shapes' geometry and the model matrices that place them. On the real
// OpenGL device (under Xvfb; skipped without a display), seen from straight
// above through an orthographic view in which world (x, y) is window pixel
// (x, y): each shape drawn at a known place covers the pixels it should and
// leaves the rest, buffers are cached per colour and rebuilt after a
// device restart.
#include "support/FileEnvironment.h"
#include "renderer/zoxDebugShapes.h"
#include "renderer/zoxRenderUtils.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "zoxRendererGLFixture.h"
#include "zoxRendererGLShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The orthographic view spans this same size, which is what makes one world unit one pixel.
constexpr int DEBUG_SHAPES_GL_WINDOW_SIZE = 256;
constexpr float HALF_PI = std::numbers::pi_v<float> * 0.5f;

::testing::Environment* const s_debugShapesGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<DEBUG_SHAPES_GL_WINDOW_SIZE, DEBUG_SHAPES_GL_WINDOW_SIZE>));

// For computed positions in units or pixels. EXPECT_NEAR on each component names the axis that is
// off.
void ExpectNear(const zoxVec3& got, const zoxVec3& expected, const std::string& what) {
	EXPECT_NEAR(got.x, expected.x, 1e-4f) << what;
	EXPECT_NEAR(got.y, expected.y, 1e-4f) << what;
	EXPECT_NEAR(got.z, expected.z, 1e-4f) << what;
}

zoxVec3 Position(const batchedVertex_s& v) { return zoxVec3(v.x, v.y, v.z); }

// ---------------------------------------------------------------------------
// Without a device

TEST(DebugShapes, UnitShapesHaveTheirDocumentedCorners) {
	// Four different channel values, so that a swapped channel shows up in the sphere's vertex
	// checks.
	const zoxColor colour(10, 20, 30, 40);
	std::vector<batchedVertex_s> v;

	// Build gets a bare pointer without a length, so the vector must be sized to the shape's
	// VERTEX_COUNT before each call.
	v.resize(zoxArrowHeadVertexBuffer::VERTEX_COUNT);
	zoxArrowHeadVertexBuffer::Build(colour, v.data());
	const float n = 0.9983081f;
	// Each of the six spokes takes four vertices, and the second is the apex at the origin. Vertex
	// 4 * 3 starts spoke 3, half a turn from spoke 0, so its x has the opposite sign. The last
	// vertex of spoke 5 must meet vertex 0, or the head would have a gap.
	for (int i = 0; i < 6; ++i) {
		ExpectNear(Position(v[i * 4 + 1]), zoxVec3(0, 0, 0), "arrow head apex of spoke " + std::to_string(i));
	}
	ExpectNear(Position(v[0]), zoxVec3(-0.5f * n, 1.0f, 0.0f), "arrow head base corner 0");
	ExpectNear(Position(v[4 * 3]), zoxVec3(0.5f * n, 1.0f, 0.0f), "arrow head base corner 3");
	ExpectNear(Position(v[4 * 5 + 3]), Position(v[0]), "the hexagon closes");

	v.resize(zoxConeVertexBuffer::VERTEX_COUNT);
	zoxConeVertexBuffer::Build(colour, v.data());
	// Three vertices per wedge with the apex last. Wedge 64 begins where wedge 0 did, after a full
	// turn, and the check on it allows a larger error than the others.
	for (uint32_t k = 0; k < 65; ++k) {
		ExpectNear(Position(v[k * 3 + 2]), zoxVec3(0, 0, 1), "cone apex of wedge " + std::to_string(k));
	}
	ExpectNear(Position(v[1]), zoxVec3(0, 1, 0), "the first wedge starts at angle 0");
	EXPECT_NEAR(Position(v[64 * 3]).x, Position(v[0]).x, 1e-3f) << "the 65th wedge repeats the first";

	v.resize(zoxCylinderLineVertexBuffer::VERTEX_COUNT);
	zoxCylinderLineVertexBuffer::Build(colour, v.data());
	// Six vertices per step, so 31 * 6 is the start of step 31. Its end is compared with the exact
	// starting point (0, 1, 0), so the circle has no visible gap.
	ExpectNear(Position(v[31 * 6 + 3]), zoxVec3(0, 1, 0), "the outline's last step closes exactly");
	ExpectNear(Position(v[1]), zoxVec3(0, 1, 1), "vertical line to the top circle");

	v.resize(zoxSphereLineVertexBuffer::VERTEX_COUNT);
	zoxSphereLineVertexBuffer::Build(colour, v.data());
	for (const batchedVertex_s& vertex : v) {
		// UnitSq gives the squared length, which is 1 on the unit sphere without taking a root.
		EXPECT_NEAR(Position(vertex).UnitSq(), 1.0f, 1e-4f) << "every sphere vertex lies on the unit sphere";
		EXPECT_EQ(vertex.r, 10);
		EXPECT_EQ(vertex.a, 40);
		EXPECT_EQ(vertex.u, 0.0f);
	}
	ExpectNear(Position(v[3]), zoxVec3(0, 0, 1), "the first ring reaches up to the pole");

	v.resize(zoxBoundingBoxVertexBuffer::VERTEX_COUNT);
	zoxBoundingBoxVertexBuffer::Build(colour, v.data());
	ExpectNear(Position(v[0]), zoxVec3(1, -1, -1), "box corner 0 in bound order");
	ExpectNear(Position(v[6]), zoxVec3(-1, 1, 1), "box corner 6 in bound order");
	// Marks the corners the index list refers to. The range check has to come before the write,
	// since the index goes straight into this array of eight, and ASSERT stops the test before an
	// overrun.
	bool used[8] = {};
	for (uint16_t index : zoxBoundingBoxIndexBuffer::indices) {
		ASSERT_LT(index, 8);
		used[index] = true;
	}
	for (int corner = 0; corner < 8; ++corner) {
		EXPECT_TRUE(used[corner]) << "the box's triangles use corner " << corner;
	}
}

TEST(DebugShapes, ModelMatricesPlaceTheUnitShapes) {
	// Points are row vectors, multiplied on the left of the matrix. The unit box runs from -1 to
	// 1, so this bound needs a scale of (1, 2, 3), half its size, and a move to its centre (1, 2,
	// 3): -1 becomes 0 and 1 becomes 2, 4 and 6.
	const zoxMatrix box = zoxRenderUtils::BoundingBoxMatrix(zoxBound(0, 0, 0, 2, 4, 6));
	ExpectNear(zoxVec3(-1, -1, -1) * box, zoxVec3(0, 0, 0), "box minimum");
	ExpectNear(zoxVec3(1, 1, 1) * box, zoxVec3(2, 4, 6), "box maximum");

	struct orientedCase_s {
		const char* name;
		float yaw, pitch;
		zoxVec3 apex;
	};
	// The third case fixes the order of the turns. Pitch swings the apex from +z to -y, and yaw
	// then carries it to +x. With yaw first, the apex would spin on its own axis and end at -y, as
	// in the second case.
	const orientedCase_s cases[] = {
		{"yaw and pitch 0: apex straight up", 0, 0, {10, 20, 30 + 5}},
		{"pitch a quarter turn: apex along -y", 0, HALF_PI, {10, 20 - 5, 30}},
		{"then yaw a quarter turn: apex along +x", HALF_PI, HALF_PI, {10 + 5, 20, 30}},
	};
	for (const orientedCase_s& c : cases) {
		const zoxMatrix m = zoxRenderUtils::OrientedShapeMatrix(zoxVec3(10, 20, 30), c.yaw, c.pitch, 2, 5);
		ExpectNear(zoxVec3(0, 0, 1) * m, c.apex, c.name);
		ExpectNear(zoxVec3(0, 0, 0) * m, zoxVec3(10, 20, 30), c.name);
		// A rim point must be 2 units from the base centre whatever the angles, so the squared
		// distance is 4.
		EXPECT_NEAR((zoxVec3(1, 0, 0) * m - zoxVec3(10, 20, 30)).UnitSq(), 4.0f, 1e-3f) << c.name << ": radius";
	}

	// The unit head has its apex at the origin and its base at y = 1. Scaled by 3 and turned to
	// point along +x, the apex lands on the end at x = 10 and the base at 10 - 3 = 7.
	const zoxMatrix head = zoxRenderUtils::ArrowHeadMatrix(zoxVec3(0, 0, 0), zoxVec3(10, 0, 0), 3);
	ExpectNear(zoxVec3(0, 0, 0) * head, zoxVec3(10, 0, 0), "the head's apex is the arrow's end");
	ExpectNear(zoxVec3(0, 1, 0) * head, zoxVec3(7, 0, 0), "the head's base lies size units back toward the start");
}

// ---------------------------------------------------------------------------
// On the device


class DebugShapesGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override {
		LookDown();
		Clear();
	}

	// World (x, y) at window pixel (x, y), z from -1000 to 1000 visible.
	static void LookDown() {
		zoxMatrix view;
		// Bottom is the window size and top is 0, so y grows down the screen, matching pixels read
		// from the top.
		view.SetOrtho(0, DEBUG_SHAPES_GL_WINDOW_SIZE, DEBUG_SHAPES_GL_WINDOW_SIZE, 0, -1000, 1000);
		// The whole transform goes into the model-view matrix, with a default matrix as the
		// projection.
		zoxRenderUtils::SetProjectionMatrix(zoxMatrix());
		zoxRenderUtils::SetModelViewMatrix(view);
	}

	static void Clear() {
		// Black matters: the probes and CountLit take a pixel with red, green and blue at zero as
		// one where nothing was drawn.
		zoxRHI::cState->SetClearColor(0, 0, 0, 1);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
	}

	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, DEBUG_SHAPES_GL_WINDOW_SIZE); }

	static bool Is(const rgba_t& pixel, const zoxColor& colour) {
		// Alpha is left out, and the other channels must match exactly, so these checks suit only
		// unblended colours.
		return pixel[0] == colour.r && pixel[1] == colour.g && pixel[2] == colour.b;
	}

	// Lines are one pixel wide and may fall either side of an exact
	// coordinate: any pixel within one of (x, y).
	static bool LitNear(int x, int y, const zoxColor& colour) {
		// Reads up to nine pixels, so callers keep (x, y) at least one pixel inside the window.
		for (int dy = -1; dy <= 1; ++dy) {
			for (int dx = -1; dx <= 1; ++dx) {
				if (Is(At(x + dx, y + dy), colour)) {
					return true;
				}
			}
		}
		return false;
	}

	static int CountLit(int x1, int y1, int x2, int y2) {
		// Both corners are included: 60 to 196 is 137 pixels a side. A lit pixel counts whatever
		// its colour.
		int count = 0;
		for (int y = y1; y <= y2; ++y) {
			for (int x = x1; x <= x2; ++x) {
				const rgba_t p = At(x, y);
				count += p[0] != 0 || p[1] != 0 || p[2] != 0;
			}
		}
		return count;
	}

	// A lit probe accepts the colour in any neighbouring pixel, while an unlit one tests its exact
	// pixel. Unlit probes therefore sit a few pixels clear of an edge, such as x = 104 beside a
	// line at x = 100.
	struct probe_s {
		int x, y;
		bool lit;
	};
	static void ExpectProbes(const char* name, const zoxColor& colour, const std::vector<probe_s>& probes) {
		for (const probe_s& probe : probes) {
			if (probe.lit) {
				EXPECT_TRUE(LitNear(probe.x, probe.y, colour)) << name << ": nothing drawn near (" << probe.x << ", "
															   << probe.y << ")";
			} else {
				const rgba_t p = At(probe.x, probe.y);
				EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0)
					<< name << ": (" << probe.x << ", " << probe.y << ") should be empty, is " << int(p[0]) << ","
					<< int(p[1]) << "," << int(p[2]);
			}
		}
	}
};

TEST_F(DebugShapesGL, EachShapeCoversItsPixels) {
	struct shapeCase_s {
		const char* name;
		zoxColor colour;
		// A plain function pointer, so the lambdas in the table cannot capture anything and take
		// their colour as an argument.
		void (*draw)(const zoxColor&);
		std::vector<probe_s> probes;
	};
	// Lit probes sit on or inside the expected outline and unlit ones just outside. The pitched
	// cone has its apex at y = 88 and its base at y = 128. At y = 95 it is only 30 * 7 / 40 = 5.25
	// pixels wide on each side, so (150, 95) is empty. The arrow head starts at x = 180, about 10
	// pixels to each side of the shaft, which lights (180, 192) and (180, 208) but not (170, 188).
	// The sphere's (170, 170) is 59 pixels from the centre, beyond its radius of 50.
	const shapeCase_s cases[] = {
		{"box outline (40, 40)-(100, 80)", zoxColor(255, 0, 0, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawBoundingBox(zoxBound(40, 40, -5, 100, 80, 5), c); },
			{{70, 40, true}, {70, 80, true}, {40, 60, true}, {100, 60, true}, {70, 60, false}, {104, 60, false},
				{70, 84, false}}},
		{"solid box (40, 40)-(100, 80)", zoxColor(0, 255, 0, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawFilledBoundingBox(zoxBound(40, 40, -5, 100, 80, 5), c); },
			{{42, 42, true}, {70, 60, true}, {98, 78, true}, {37, 60, false}, {103, 60, false}, {70, 83, false}}},
		{"sphere radius 50 at (128, 128)", zoxColor(0, 0, 255, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawSphere(128, 128, 0, 50, c); },
			{{178, 128, true}, {78, 128, true}, {128, 78, true}, {128, 178, true}, {183, 128, false},
				{128, 73, false}, {170, 170, false}}},
		{"circles radius 40 at (128, 128), height 20", zoxColor(255, 255, 0, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawRadius(128, 128, 0, 40, 20, c); },
			{{168, 128, true}, {88, 128, true}, {128, 88, true}, {128, 128, false}, {150, 128, false},
				{172, 128, false}}},
		{"upright cone: a disc of its radius", zoxColor(255, 0, 255, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, 0, 30, 40, c, false); },
			{{128, 128, true}, {153, 128, true}, {128, 103, true}, {161, 128, false}, {128, 95, false}}},
		{"cone pitched a quarter turn: apex 40 up the screen", zoxColor(0, 255, 255, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, HALF_PI, 30, 40, c, false); },
			{{128, 100, true}, {128, 91, true}, {105, 126, true}, {128, 84, false}, {128, 133, false},
				{150, 95, false}}},
		{"cone pitched and yawed: apex 40 to the right", zoxColor(255, 128, 0, 255),
			[](const zoxColor& c) {
				// The pitch lays the cone along -y and the yaw turns it to +x, so the apex is at x
				// = 168: 164 is lit and 172 is not.
				zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), HALF_PI, HALF_PI, 30, 40, c, false);
			},
			{{155, 128, true}, {164, 128, true}, {172, 128, false}, {120, 128, false}}},
		{"cylinder pitched a quarter turn: a 60 x 40 wall", zoxColor(128, 255, 0, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawCylinder(zoxVec3(128, 128, 0), 0, HALF_PI, 30, 40, c, false); },
			{{128, 108, true}, {102, 92, true}, {154, 124, true}, {128, 84, false}, {128, 132, false},
				{162, 108, false}}},
		{"arrow (40, 200) to (200, 200), head 20", zoxColor(255, 255, 255, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawArrow(zoxVec3(40, 200, 0), zoxVec3(200, 200, 0), 20, c); },
			{{100, 200, true}, {199, 200, true}, {180, 192, true}, {180, 208, true}, {190, 195, true},
				{204, 200, false}, {40, 190, false}, {170, 188, false}}},
		{"origin axes of 50 at (128, 128)", zoxColor(255, 0, 0, 255),
			[](const zoxColor&) { zoxRenderUtils::DrawOrigin(128, 128, 0, 50); },
			{{160, 128, true}, {183, 128, false}, {110, 128, false}}},
		{"line (20, 20) to (60, 60)", zoxColor(0, 128, 255, 255),
			[](const zoxColor& c) { zoxRenderUtils::DrawLine(zoxVec3(20, 20, 0), zoxVec3(60, 60, 0), c); },
			{{40, 40, true}, {40, 50, false}}},
		{"box of eight corners (150, 30)-(230, 90)", zoxColor(255, 255, 255, 255),
			[](const zoxColor& c) {
				// Multiplying by white leaves a colour unchanged, which the exact colour match
				// relies on, so no texture from an earlier draw should stay bound.
				zoxRender::g_cWhiteTexture.Get()->Bind();
				zoxRenderUtils::DrawBox(zoxBox(zoxBound(150, 30, -5, 230, 90, 5)), c, false);
			},
			{{152, 32, true}, {190, 60, true}, {228, 88, true}, {147, 60, false}, {233, 60, false}}},
	};
	for (const shapeCase_s& c : cases) {
		// Without this, pixels of the previous shape could light a probe that should be empty.
		Clear();
		c.draw(c.colour);
		ExpectProbes(c.name, c.colour, c.probes);
	}
	// The origin's other axis: green down the screen, and depth range back.
	Clear();
	// The table compares each shape with one colour and so covers only the red axis. The axes are
	// drawn again here to look for the green one, which runs toward larger y and so down the
	// screen.
	zoxRenderUtils::DrawOrigin(128, 128, 0, 50);
	EXPECT_TRUE(LitNear(128, 160, zoxColor(0, 255, 0, 255))) << "the origin's y axis";
	// Starts at values that differ from the expected 0 and 1, so a query that wrote nothing would
	// not pass.
	GLfloat range[2] = {-1, -1};
	zoxGL::gl.GetFloatv(GL_DEPTH_RANGE, range);
	EXPECT_EQ(range[0], 0.0f);
	EXPECT_EQ(range[1], 1.0f);
}

TEST_F(DebugShapesGL, WireframeDrawsOutlinesAndPutsFillBack) {
	const zoxColor colour(255, 0, 255, 255);
	zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, 0, 60, 40, colour, false);
	// A disc of radius 60 covers about 11310 pixels and its rim is about 377 long, which is where
	// the limits of 10000 and 300 come from. The counted square reaches 8 pixels past the disc on
	// each side.
	const int filled = CountLit(60, 60, 196, 196);
	// The outline is counted over the same area, so the filled disc has to go first.
	Clear();
	zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, 0, 60, 40, colour, true);
	const int outlined = CountLit(60, 60, 196, 196);
	EXPECT_GT(filled, 10000) << "a filled disc of radius 60";
	EXPECT_GT(outlined, 300) << "the wireframe draws its spokes and rim";
	EXPECT_LT(outlined, filled / 2) << "the wireframe leaves the wedges open";
	// Two elements, because OpenGL can return a front and a back mode for this query.
	GLint mode[2] = {0, 0};
	zoxGL::gl.GetIntegerv(GL_POLYGON_MODE, mode);
	EXPECT_EQ(mode[0], GL_FILL) << "polygon mode after a wireframe draw";

	Clear();
	zoxRender::g_cWhiteTexture.Get()->Bind();
	zoxRenderUtils::DrawBox(zoxBox(zoxBound(60, 60, -5, 196, 196, 5)), colour, true);
	EXPECT_TRUE(LitNear(60, 128, colour)) << "wireframe box edge";
	// The diagonals of the box's square run along y = x and x + y = 256. At y = 90 they cross x =
	// 90 and x = 166, so (100, 90) is clear of both.
	EXPECT_FALSE(Is(At(100, 90), colour)) << "wireframe box interior away from its diagonals";
	zoxGL::gl.GetIntegerv(GL_POLYGON_MODE, mode);
	EXPECT_EQ(mode[0], GL_FILL) << "polygon mode after a wireframe box";
}

TEST_F(DebugShapesGL, BuffersAreCachedPerColourAndRebuiltAfterARestart) {
	auto& cones = zoxRender::g_cConeVertexBufferMap;
	// The map is global and earlier tests may have filled it, so the checks compare with this
	// count and not with zero.
	const uint64_t before = cones.Count();
	const zoxColor first(1, 2, 3, 255), second(4, 5, 6, 255);
	zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, 0, 10, 10, first, false);
	// Another place but the same colour: position goes into the matrix and not the vertices, so
	// the first buffer is used again.
	zoxRenderUtils::DrawCone(zoxVec3(100, 100, 0), 0, 0, 10, 10, first, false);
	EXPECT_EQ(cones.Count(), before + 1) << "one buffer for one colour";
	zoxSharedPtr<zoxConeVertexBuffer>* cached = cones.GetBuffer(first);
	ASSERT_NE(cached, nullptr);
	// Kept only to compare addresses before the restart. The restart empties the map, so this
	// pointer must not be followed after it.
	const zoxConeVertexBuffer* firstBuffer = cached->Get();
	EXPECT_EQ(firstBuffer->m_color, first);
	zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, 0, 10, 10, second, false);
	EXPECT_EQ(cones.Count(), before + 2) << "a second colour, a second buffer";
	EXPECT_EQ(cones.GetBuffer(first)->Get(), firstBuffer) << "the first colour's buffer stays";

	VideoRestart();
	EXPECT_EQ(cones.Count(), 0u) << "the device went: its buffers with it";
	EXPECT_EQ(cones.Load(), 0.0f);
	EXPECT_EQ(zoxRender::g_cSphereVertexBufferMap.Count(), 0u);
	// The two kinds of buffer differ here. Vertex buffers per colour stay away until a draw asks
	// for them, while the shared index buffer must be there again straight after the restart.
	ASSERT_NE(zoxRender::g_cBoundingBoxIndexBuffer.m_pBuffer.Get(), nullptr) << "the index buffer comes back";

	// Called by hand to prepare drawing again, as matrices and other state set before the restart
	// cannot be counted on.
	SetUp();
	zoxRenderUtils::DrawCone(zoxVec3(128, 128, 0), 0, 0, 30, 40, zoxColor(255, 0, 0, 255), false);
	// Exactly one this time, as the restart left the map empty.
	EXPECT_EQ(cones.Count(), 1u);
	EXPECT_TRUE(Is(At(128, 128), zoxColor(255, 0, 0, 255))) << "drawn again from a rebuilt buffer";
	// The solid box needs both a new vertex buffer for its colour and the restored index buffer,
	// so it tests the two together.
	zoxRenderUtils::DrawFilledBoundingBox(zoxBound(10, 10, -1, 30, 30, 1), zoxColor(0, 255, 0, 255));
	EXPECT_TRUE(Is(At(20, 20), zoxColor(0, 255, 0, 255))) << "the solid box after the restart";
}

TEST_F(DebugShapesGL, AllShapesTogetherForTheEye) {
	// The solid box comes before the outline of the same bound, so that the brighter edges are
	// drawn over it.
	zoxRenderUtils::DrawFilledBoundingBox(zoxBound(10, 10, -5, 60, 50, 5), zoxColor(0, 120, 0, 255));
	zoxRenderUtils::DrawBoundingBox(zoxBound(10, 10, -5, 60, 50, 5), zoxColor(0, 255, 0, 255));
	zoxRenderUtils::DrawSphere(190, 60, 0, 45, zoxColor(80, 80, 255, 255));
	zoxRenderUtils::DrawRadius(60, 130, 0, 35, 10, zoxColor(255, 255, 0, 255));
	zoxRenderUtils::DrawCone(zoxVec3(190, 170, 0), 0, HALF_PI, 25, 45, zoxColor(255, 0, 255, 255), false);
	zoxRenderUtils::DrawCylinder(zoxVec3(130, 170, 0), 0, HALF_PI, 15, 40, zoxColor(0, 255, 255, 255), true);
	zoxRenderUtils::DrawArrow(zoxVec3(20, 230, 0), zoxVec3(230, 230, 0), 16, zoxColor::white);
	zoxRenderUtils::DrawOrigin(110, 90, 0, 30);
	// The picture is meant for a person to look at. The two checks after it only confirm that
	// something was drawn: the arrow one pixel short of its end at x = 230, and the centre of the
	// solid box.
	SaveTestShot("debug-shapes");
	EXPECT_TRUE(LitNear(229, 230, zoxColor::white)) << "the arrow reaches its end";
	EXPECT_TRUE(Is(At(35, 30), zoxColor(0, 120, 0, 255))) << "inside the solid box";
}

}
