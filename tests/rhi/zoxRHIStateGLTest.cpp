// The OpenGL render state on a real context: the state after a reset, the
// cached setters (one counted change for a repeated call, the device's value
// checked through glGet), the scissor rules, clears over the whole target,
// clip planes and the per-frame counters.
#include "framework/zoxRefCountPtr.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "zoxGLTestFixture.h"

#include <functional>
#include <limits>
#include <string>

namespace {

using RHIStateGL = GLTest;

// Asks the driver and not the state's cache, so a cached flag that was never sent to the device
// shows up as a mismatch.
GLboolean Enabled(GLenum capability) {
	return zoxGL::gl.IsEnabled(capability);
}

}

// The test dirties several states, resets, then sets the expected reset values again. A change
// count that stays put shows that the cache holds those values, and the glGet checks show that the
// device does too. Either check alone would miss a cache and a device that disagree.
TEST_F(RHIStateGL, ResetLeavesTheDeviceInTheKnownState) {
	// What the previous device life changed is undone, cache and device alike.
	state().SetDepthFunc(RCF_GREATER);
	state().SetPolyMode(RPM_LINE);
	state().SetBlendFormula(RSB_ONE, RDB_ONE, RSB_ONE, RDB_ONE);
	state().SetStencilOperation(RCF_LESS, RCF_LESS, 1, 1, RSO_ZERO, RSO_ZERO, RSO_ZERO, RSO_ZERO, RSO_ZERO, RSO_ZERO);
	state().Reset();
	// Read after Reset, so changes counted before or during the reset play no part in the
	// comparison below.
	const int changes = DebugFigure("State Changes");
	state().SetDepthFunc(RCF_LEQUAL);
	state().SetPolyMode(RPM_FILL);
	// The reset formula differs between colour and alpha: colour uses SRC_ALPHA and
	// ONE_MINUS_SRC_ALPHA, while both alpha factors are ZERO. A formula with the colour factors
	// repeated for alpha would count as a change here.
	state().SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	state().SetStencilOperation(RCF_ALWAYS, RCF_ALWAYS, -1, -1, RSO_KEEP, RSO_KEEP, RSO_KEEP, RSO_KEEP, RSO_KEEP,
		RSO_KEEP);
	EXPECT_EQ(DebugFigure("State Changes"), changes) << "the cache holds the reset values";
	GLint modes[2] = {0, 0};
	gl().GetIntegerv(GL_POLYGON_MODE, modes);
	EXPECT_EQ(modes[0], GL_FILL);
	EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ZERO) << "the device blends alpha as the cache says";
	EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_ALWAYS);
	EXPECT_EQ(Integer(GL_STENCIL_FAIL), GL_KEEP);
	EXPECT_EQ(Integer(GL_STENCIL_BACK_PASS_DEPTH_PASS), GL_KEEP);
	// Only the low eight bits are compared, because the mask is a full-width integer and the test
	// cares about eight stencil bits. A mask of zero would make glClear leave the stencil buffer
	// as it was.
	EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF) << "stencil clears still reach the buffer";

	EXPECT_FALSE(Enabled(GL_BLEND));
	EXPECT_FALSE(Enabled(GL_DEPTH_TEST));
	EXPECT_FALSE(Enabled(GL_STENCIL_TEST));
	EXPECT_FALSE(Enabled(GL_SCISSOR_TEST));
	EXPECT_FALSE(Enabled(GL_DITHER));
	EXPECT_TRUE(Enabled(GL_CULL_FACE));
	EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
	EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
	EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
	EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
	EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
	EXPECT_EQ(Integer(GL_DRAW_BUFFER), GL_BACK);
	EXPECT_EQ(Integer(GL_READ_BUFFER), GL_BACK);
	// In a core profile, attribute pointers and draws need a bound vertex array object, so the
	// state has to leave one bound for the draws that follow.
	EXPECT_NE(Integer(GL_VERTEX_ARRAY_BINDING), 0) << "one vertex array object stays bound";
	GLint viewport[4] = {};
	gl().GetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], WIDTH);
	EXPECT_EQ(viewport[3], HEIGHT);
	const zoxRHIState::viewportRect_t cached = state().GetViewPortRect();
	EXPECT_EQ(cached.width, WIDTH);
	EXPECT_EQ(cached.height, HEIGHT);
	GLfloat clear[4] = {};
	gl().GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
	EXPECT_EQ(clear[3], 1.0f);
	EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f);
	EXPECT_EQ(state().FrameNumber(), 0u);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each setter is called twice with a new value: exactly one counted change,
// and the device holds the value afterwards.
TEST_F(RHIStateGL, CachedSettersChangeTheDeviceOnceAndCountOnce) {
	// One row of the table: the call under test and a query of the device. Both are stored as
	// functions, so they run inside the loop after the reset and not while the table is built.
	struct setterCase_s {
		const char* name;
		std::function<void()> set;
		std::function<bool()> deviceHoldsValue;
	};
	// Returns a query to be run later. The inner lambda copies name and value, because the
	// parameters of the outer one are gone by the time the loop calls it.
	const auto integerIs = [](GLenum name, GLint value) { return [=] { return Integer(name) == value; }; };
	// Each row must use a value other than the reset one, or nothing would be counted. Rows with a
	// value outside the enum also expect one change: SetCullType(7) is remembered, so the second
	// call is free, yet the device's face stays BACK.
	const setterCase_s cases[] = {
		{"SetBlend(true)", [] { state().SetBlend(true); }, [] { return Enabled(GL_BLEND) == GL_TRUE; }},
		{"SetDepth(true)", [] { state().SetDepth(true); }, [] { return Enabled(GL_DEPTH_TEST) == GL_TRUE; }},
		{"SetDepthFunc(GREATER)", [] { state().SetDepthFunc(RCF_GREATER); }, integerIs(GL_DEPTH_FUNC, GL_GREATER)},
		{"SetDepthFunc(9) sends ALWAYS", [] { state().SetDepthFunc(static_cast<rhiCompareFunctions_t>(9)); },
			integerIs(GL_DEPTH_FUNC, GL_ALWAYS)},
		{"SetBlendFormula", [] { state().SetBlendFormula(RSB_ONE, RDB_SRC_COLOR, RSB_DST_ALPHA, RDB_ONE); },
			[] {
				// All four factors are read back, since the arguments run source colour,
				// destination colour, source alpha, destination alpha and a swapped pair would
				// otherwise go unnoticed.
				return Integer(GL_BLEND_SRC_RGB) == GL_ONE && Integer(GL_BLEND_DST_RGB) == GL_SRC_COLOR &&
					Integer(GL_BLEND_SRC_ALPHA) == GL_DST_ALPHA && Integer(GL_BLEND_DST_ALPHA) == GL_ONE;
			}},
		{"SetBlendFormula(9, ...) sends ZERO",
			[] { state().SetBlendFormula(static_cast<rhiSrcBlend_t>(9), RDB_ONE, RSB_ONE, RDB_ONE); },
			integerIs(GL_BLEND_SRC_RGB, GL_ZERO)},
		{"SetCull(false)", [] { state().SetCull(false); }, [] { return Enabled(GL_CULL_FACE) == GL_FALSE; }},
		{"SetCullType(FRONT)", [] { state().SetCullType(RCT_FRONT); }, integerIs(GL_CULL_FACE_MODE, GL_FRONT)},
		{"SetCullType(7) keeps the face", [] { state().SetCullType(static_cast<rhiCullType_t>(7)); },
			integerIs(GL_CULL_FACE_MODE, GL_BACK)},
		{"SetPolyMode(LINE)", [] { state().SetPolyMode(RPM_LINE); },
			[] {
				// The query answers the front and back modes.
				GLint modes[2] = {0, 0};
				gl().GetIntegerv(GL_POLYGON_MODE, modes);
				return modes[0] == GL_LINE;
			}},
		{"SetDepthMask(0)", [] { state().SetDepthMask(0); }, integerIs(GL_DEPTH_WRITEMASK, GL_FALSE)},
		{"SetDepthMask(2) is off", [] { state().SetDepthMask(2); }, integerIs(GL_DEPTH_WRITEMASK, GL_FALSE)},
		{"SetColorMask(0)", [] { state().SetColorMask(0); },
			[] {
				// Starts as all true, so a query that writes nothing fails the check instead of
				// passing it.
				GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
				gl().GetBooleanv(GL_COLOR_WRITEMASK, mask);
				return !mask[0] && !mask[1] && !mask[2] && !mask[3];
			}},
		{"SetStencilMask(0x0F)", [] { state().SetStencilMask(0x0F); }, integerIs(GL_STENCIL_WRITEMASK, 0x0F)},
		{"SetClearDepth(0.25)", [] { state().SetClearDepth(0.25f); },
			[] {
				GLfloat depth = 0.0f;
				gl().GetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
				// An exact comparison is fine because 0.25 is a power of two and has an exact
				// float form.
				return depth == 0.25f;
			}},
		{"SetScissorRectState(true)", [] { state().SetScissorRectState(true); },
			[] { return Enabled(GL_SCISSOR_TEST) == GL_TRUE; }},
		{"SetStencil(true)", [] { state().SetStencil(true); }, [] { return Enabled(GL_STENCIL_TEST) == GL_TRUE; }},
		{"SetMSAA(true)", [] { state().SetMSAA(true); }, [] { return Enabled(GL_MULTISAMPLE) == GL_TRUE; }},
	};
	for (const setterCase_s& entry : cases) {
		// Rows must not lean on each other. SetCullType(7) expects BACK although the row before it
		// set FRONT, and SetDepthMask(2) has to count as a change although the mask was already
		// off in the row before.
		state().Reset();
		const int before = DebugFigure("State Changes");
		entry.set();
		entry.set();
		// A difference of 0 would mean the new value was taken for the cached one, and 2 would
		// mean the repeated call was not filtered out.
		EXPECT_EQ(DebugFigure("State Changes") - before, 1) << entry.name;
		EXPECT_TRUE(entry.deviceHoldsValue()) << entry.name;
		// An enum value outside the table that reached GL untranslated would leave an error here.
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << entry.name;
	}
}

// NaN compares unequal to itself, so the cache check fails even for a repeated call and both calls
// count. Only the count is checked, not the depth the driver keeps.
TEST_F(RHIStateGL, ANaNClearDepthNeverMatchesTheCache) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const int before = DebugFigure("State Changes");
	state().SetClearDepth(nan);
	state().SetClearDepth(nan);
	EXPECT_EQ(DebugFigure("State Changes") - before, 2);
}

// The first function and the first three operations belong to back faces, the second function and
// the last three to front faces. Each side's function and each side's operation set count
// separately, which gives 2 + 2 = 4 changes.
TEST_F(RHIStateGL, StencilOperationsTranslateAndCompareRefAndMaskTogether) {
	const int before = DebugFigure("State Changes");
	// 4 is ZERO, 5 is outside the table: KEEP.
	state().SetStencilOperation(RCF_EQUAL, RCF_NOTEQUAL, 3, 0xFF, RSO_ZERO, static_cast<rhiStencilOp_t>(5), RSO_INCR,
		RSO_DECR, RSO_REPLACE, RSO_ZERO);
	EXPECT_EQ(DebugFigure("State Changes") - before, 4) << "both functions and both operation sets";
	EXPECT_EQ(Integer(GL_STENCIL_BACK_FUNC), GL_EQUAL);
	EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_NOTEQUAL);
	EXPECT_EQ(Integer(GL_STENCIL_BACK_REF), 3);
	EXPECT_EQ(Integer(GL_STENCIL_BACK_FAIL), GL_ZERO);
	EXPECT_EQ(Integer(GL_STENCIL_BACK_PASS_DEPTH_FAIL), GL_KEEP);
	EXPECT_EQ(Integer(GL_STENCIL_BACK_PASS_DEPTH_PASS), GL_INCR);
	EXPECT_EQ(Integer(GL_STENCIL_FAIL), GL_DECR);
	EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_REPLACE);
	EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_ZERO);

	// Ref 7 with mask 3 keeps ref AND mask at 3: nothing is sent.
	const int again = DebugFigure("State Changes");
	// The first call gave 3 & 0xFF = 3 and this one gives 7 & 3 = 3. The functions and operations
	// are unchanged as well, so the setter sees nothing new although both arguments differ.
	state().SetStencilOperation(RCF_EQUAL, RCF_NOTEQUAL, 7, 3, RSO_ZERO, static_cast<rhiStencilOp_t>(5), RSO_INCR,
		RSO_DECR, RSO_REPLACE, RSO_ZERO);
	EXPECT_EQ(DebugFigure("State Changes"), again);
	// The device still has the reference of the first call, not 7.
	EXPECT_EQ(Integer(GL_STENCIL_BACK_REF), 3);
}

TEST_F(RHIStateGL, ScissorRectangleWaitsForTheTestAndClearsCoverTheTarget) {
	// Joins the four numbers into one string, so a single comparison covers the rectangle and a
	// failure prints all of it.
	const auto box = [] {
		GLint rect[4] = {};
		gl().GetIntegerv(GL_SCISSOR_BOX, rect);
		return std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "," + std::to_string(rect[2]) + "," +
			std::to_string(rect[3]);
	};
	const std::string whole = "0,0," + std::to_string(WIDTH) + "," + std::to_string(HEIGHT);
	// The later checks compare with the whole target, so the test stops here if the box does not
	// start that way.
	ASSERT_EQ(box(), whole);

	// While the test is off a rectangle changes nothing, cached or sent.
	state().SetScissorRect(10, 20, 30, 40);
	EXPECT_EQ(box(), whole);
	state().SetScissorRectState(true);
	EXPECT_EQ(box(), whole) << "the test uses the rectangle cached before";
	EXPECT_EQ(state().ScissorRect().width, WIDTH);

	// The same call as before now takes effect, because the scissor test is on. Callers therefore
	// have to enable the test first and set the rectangle second.
	state().SetScissorRect(10, 20, 30, 40);
	EXPECT_EQ(box(), "10,20,30,40");
	state().ClearScissorRect();
	EXPECT_EQ(box(), whole);
}

// glClear is limited by the scissor box when the test is on. With a small 8 by 8 rectangle set,
// cleared corners show that ClearBuffer gets past that limit, and the checks after the pixels show
// that the test and the rectangle are back in place.
TEST_F(RHIStateGL, ClearBufferCoversTheWholeTargetAndKeepsTheScissor) {
	struct clearCase_s {
		// Bit 1 selects colour and bit 2 depth, so 3 selects both. The row with 7 sets one more
		// bit, and only its colour and depth results are checked.
		unsigned char bits;
		bool scissorOn;
		bool colourCleared;
		bool depthCleared;
	};
	const clearCase_s cases[] = {
		{1, true, true, false},
		{2, true, false, true},
		{3, false, true, true},
		{7, true, true, true},
	};
	const auto depthAt = [](int x, int y) {
		// Starts at -1, outside the depth range, so a read that fails cannot look like a valid
		// depth.
		GLfloat depth = -1.0f;
		gl().ReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
		return depth;
	};
	// The box covers columns and rows 4 to 11, so points in column 0 or row 0 lie outside it. The
	// last point sits in row 5, within the rows of the box, at the middle of the target's width.
	const int corners[][2] = {{0, 0}, {WIDTH - 1, 0}, {0, HEIGHT - 1}, {WIDTH - 1, HEIGHT - 1}, {WIDTH / 2, 5}};
	for (const clearCase_s& entry : cases) {
		const std::string name = "bits " + std::to_string(entry.bits) + (entry.scissorOn ? " scissor on" : "");
		// Start from a blue target with depth 1.
		state().SetClearColor(0.0f, 0.0f, 1.0f, 1.0f);
		state().SetClearDepth(1.0f);
		state().ClearBuffer(3);

		// The test is switched before the rectangle is given, since a rectangle set while it is
		// off is dropped. In the row with the scissor off the next call therefore changes nothing.
		state().SetScissorRectState(entry.scissorOn);
		state().SetScissorRect(4, 4, 8, 8);
		state().SetClearColor(1.0f, 0.0f, 0.0f, 1.0f);
		state().SetClearDepth(0.5f);
		state().ClearBuffer(entry.bits);

		for (const auto& corner : corners) {
			const std::array<unsigned char, 4> colour = Pixel(corner[0], corner[1]);
			EXPECT_EQ(colour[0], entry.colourCleared ? 255 : 0) << name << " at " << corner[0] << "," << corner[1];
			EXPECT_EQ(colour[2], entry.colourCleared ? 0 : 255) << name;
			// A fixed-point depth buffer cannot store 0.5 exactly. With 16 bits the nearest step
			// is about 0.000008 away, well inside the tolerance.
			EXPECT_NEAR(depthAt(corner[0], corner[1]), entry.depthCleared ? 0.5f : 1.0f, 1e-4) << name;
		}
		EXPECT_EQ(Enabled(GL_SCISSOR_TEST), entry.scissorOn ? GL_TRUE : GL_FALSE) << name;
		EXPECT_EQ(state().ScissorTestOn(), entry.scissorOn) << name;
		// With the test off the rectangle 4, 4, 8, 8 was not taken, so there is nothing to
		// compare.
		if (entry.scissorOn) {
			GLint rect[4] = {};
			gl().GetIntegerv(GL_SCISSOR_BOX, rect);
			EXPECT_EQ(rect[0], 4) << name;
			EXPECT_EQ(rect[2], 8) << name;
		}
		state().SetScissorRectState(false);
	}
}

TEST_F(RHIStateGL, SwapBuffersStartsTheNextFramesCounters) {
	state().SetBlend(true);
	// Makes sure the counter is above zero before the swap, so the zero afterwards proves a reset.
	EXPECT_EQ(DebugFigure("State Changes") > 0, true);
	state().SwapBuffers();
	EXPECT_EQ(state().FrameNumber(), 1u);
	EXPECT_EQ(DebugFigure("State Changes"), 0);
	EXPECT_EQ(DebugFigure("Draw Calls"), 0);
	EXPECT_EQ(DebugFigure("Buffer Binds"), 0);
	EXPECT_EQ(DebugFigure("Texture Binds"), 0);
	state().SwapBuffers();
	EXPECT_EQ(state().FrameNumber(), 2u);
}

TEST_F(RHIStateGL, ClipPlanesFollowTheirFlags) {
	state().ToggleClipPlane(2, true);
	EXPECT_TRUE(Enabled(GL_CLIP_DISTANCE2));
	// The neighbouring plane is checked too, which catches an index that is shifted by one on its
	// way to the GL enum.
	EXPECT_FALSE(Enabled(GL_CLIP_DISTANCE1));
	state().ToggleClipPlane(2, false);
	EXPECT_FALSE(Enabled(GL_CLIP_DISTANCE2));
	EXPECT_TRUE(app().assertions.empty());

	// 4 is the first index past the range. The application object of the fixture records the
	// failed assertion as the text of its condition, so rewording that condition in the state code
	// breaks this comparison.
	state().ToggleClipPlane(4, true);
	EXPECT_EQ(app().assertions, std::vector<std::string>{"idx >= 0 && idx < MAX_CLIP_PLANES"});
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "an index outside 0-3 reaches no GL call";
}

// ---------------------------------------------------------------------------
// Draws, checked by reading pixels back. A tiny GLSL 1.50 program takes a
// position (attrib0), a normalised colour (attrib1) and an offset (attrib2,
// per instance in the instanced draws).

namespace {

// Position plus a per-instance offset, coloured per vertex.
const char* const programText = R"(
#ifdef SHADER_VERTEX
in vec2 attrib0;
in vec4 attrib1;
in vec2 attrib2;
var_out vec4 colour;
void main() {
	colour = attrib1;
	gl_Position = vec4(attrib0 + attrib2, 0.0, 1.0);
}
#endif
#ifdef SHADER_PIXEL
var_in vec4 colour;
void main() {
	outFragment0 = colour;
}
#endif
)";

// The two floats take 8 bytes and the colour 4, so the colour starts at byte 8 and a vertex is 12
// bytes. The layout table below repeats the offset 8 and must change together with this struct.
struct vertex_s {
	float x;
	float y;
	unsigned char colour[4];
};

// Each row gives the attribute, its type, the byte offset in the vertex and the divisor, where 0
// means one value per vertex. UBYTE4N is normalised, so a byte of 255 reaches the shader as 1.0.
const rhiVertexLayoutInfo_t vertexLayout[] = {
	{RVA_ATTRIB0, RVET_FLOAT2, 0, 0},
	{RVA_ATTRIB1, RVET_UBYTE4N, 8, 0},
};
// A divisor of 1 moves on to the next offset once per instance instead of once per vertex.
const rhiVertexLayoutInfo_t instanceLayout[] = {
	{RVA_ATTRIB2, RVET_FLOAT2, 0, 1},
};

// Quad A fills the lower-left quarter (red), quad B the upper-right (green).
const vertex_s quads[] = {
	{-1.0f, -1.0f, {255, 0, 0, 255}},
	{0.0f, -1.0f, {255, 0, 0, 255}},
	{0.0f, 0.0f, {255, 0, 0, 255}},
	{-1.0f, 0.0f, {255, 0, 0, 255}},
	{0.0f, 0.0f, {0, 255, 0, 255}},
	{1.0f, 0.0f, {0, 255, 0, 255}},
	{1.0f, 1.0f, {0, 255, 0, 255}},
	{0.0f, 1.0f, {0, 255, 0, 255}},
};
// Two triangles per quad, wound counter-clockwise so that back-face culling keeps them. The first
// six indices draw quad A and the last six quad B, and the tests rely on that split when they
// start at index 6 or stop after six.
const uint32_t quadIndices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

// BLACK also stands for any colour that is neither clearly red nor clearly green.
enum pixelColour_e { BLACK, RED, GREEN };

// Prepares what the draw tests share: the program, a static buffer with both quads and a black
// target. The tests then draw and judge the result by the colour at the centre of a quarter.
class RHIDrawGL : public GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		// A skip in the base SetUp only returns from that function, so this one has to check for
		// it before it touches GL.
		if (IsSkipped()) {
			return;
		}
		m_pProgram = LoadTestProgram("progs/test_draw", programText);
		ASSERT_NE(m_pProgram, nullptr);
		ASSERT_FALSE(m_pProgram->LinkFailed()) << app().printed;
		// The count is in vertices and the size is per vertex: 8 of 12 bytes. The cast is needed
		// because the parameter is not const.
		m_vertices = state().AllocateVertexBuffer(const_cast<vertex_s*>(quads), 8, sizeof(vertex_s), RBOU_STATIC);
		state().SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
		// Assertions raised during the setup are dropped, so tests can compare the list with just
		// their own.
		app().assertions.clear();
	}

	void TearDown() override {
		m_vertices = nullptr;
	}

	static pixelColour_e ColourAt(int x, int y) {
		const std::array<unsigned char, 4> pixel = Pixel(x, y);
		// The wide limits, above 200 and below 50, leave room for rounding in the target's format.
		if (pixel[0] > 200 && pixel[1] < 50 && pixel[2] < 50) {
			return RED;
		}
		if (pixel[1] > 200 && pixel[0] < 50 && pixel[2] < 50) {
			return GREEN;
		}
		return BLACK;
	}
	// The centres of the lower-left and upper-right quarters, and of the upper-left one.
	static pixelColour_e LowerLeft() { return ColourAt(WIDTH / 4, HEIGHT / 4); }
	static pixelColour_e UpperRight() { return ColourAt(3 * WIDTH / 4, 3 * HEIGHT / 4); }
	static pixelColour_e UpperLeft() { return ColourAt(WIDTH / 4, 3 * HEIGHT / 4); }

	// The set stores the address of m_pVertices and not its value. The pointer must be set before
	// the draw, and a set made earlier follows a later change of it.
	rhiVertexLayoutSet_t VertexSet() { return {vertexLayout, &m_pVertices, 2, nullptr}; }

	zoxRHIShader* m_pProgram = nullptr;
	zoxRefCountPtr<zoxRHIBuffer> m_vertices;
	// A plain pointer that owns nothing and starts as null. The tests fill it from the reference
	// that keeps the buffer alive.
	zoxRHIBuffer* m_pVertices = nullptr;
};

}

TEST_F(RHIDrawGL, IndexedDrawsTakeTheIndexSizeFirstIndexAndCount) {
	struct indexedCase_s {
		const char* name;
		unsigned int indexSize;
		unsigned int firstIndex;
		unsigned int indexCount;
		pixelColour_e lowerLeft;
		pixelColour_e upperRight;
	};
	// The first index counts indices, not bytes: index 6 is byte 12 with 16-bit indices and byte
	// 24 with 32-bit ones. A count of 0 means up to the end of the buffer, so from index 6 it
	// draws 12 - 6 = 6 indices, which is quad B.
	const indexedCase_s cases[] = {
		{"16-bit, count 0 draws the whole buffer", 2, 0, 0, RED, GREEN},
		{"16-bit from index 6", 2, 6, 6, BLACK, GREEN},
		{"32-bit, first six", 4, 0, 6, RED, BLACK},
		{"32-bit from index 6", 4, 6, 6, BLACK, GREEN},
		{"32-bit from index 6, count 0 draws the rest", 4, 6, 0, BLACK, GREEN},
	};
	for (const indexedCase_s& entry : cases) {
		std::vector<unsigned char> indices;
		for (uint32_t index : quadIndices) {
			if (entry.indexSize == 2) {
				// Narrowed to 16 bits before the copy, so the bytes are right on any byte order.
				// The buffer's count of 12 stays the same for both sizes.
				const uint16_t value = static_cast<uint16_t>(index);
				indices.insert(indices.end(), reinterpret_cast<const unsigned char*>(&value),
					reinterpret_cast<const unsigned char*>(&value) + 2);
			} else {
				indices.insert(indices.end(), reinterpret_cast<const unsigned char*>(&index),
					reinterpret_cast<const unsigned char*>(&index) + 4);
			}
		}
		zoxRefCountPtr<zoxRHIBuffer> indexBuffer =
			state().AllocateIndexBuffer(indices.data(), 12, entry.indexSize, RBOU_STATIC);
		// Without this the quads of the row before would still be on the target, and a row
		// expecting BLACK would fail.
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
		m_pVertices = m_vertices.Get();
		const int draws = DebugFigure("Draw Calls");
		// This overload takes a single vertex buffer with its layout. Note the order of the last
		// two arguments: the count comes before the first index, the reverse of the table.
		state().DrawIndexedGeometry(RGT_TRIANGLES, m_pVertices, indexBuffer.Get(), vertexLayout, 2,
			entry.indexCount, entry.firstIndex);
		EXPECT_EQ(DebugFigure("Draw Calls"), draws + 1) << entry.name;
		EXPECT_EQ(LowerLeft(), entry.lowerLeft) << entry.name;
		EXPECT_EQ(UpperRight(), entry.upperRight) << entry.name;
		EXPECT_EQ(UpperLeft(), BLACK) << entry.name;
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << entry.name;
	}
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(RHIDrawGL, PlainDrawsFollowTheGeometryType) {
	// Quad A as a strip: lower-left, lower-right, upper-left, upper-right.
	const vertex_s strip[] = {
		{-1.0f, -1.0f, {255, 0, 0, 255}},
		{0.0f, -1.0f, {255, 0, 0, 255}},
		{-1.0f, 0.0f, {255, 0, 0, 255}},
		{0.0f, 0.0f, {255, 0, 0, 255}},
	};
	zoxRefCountPtr<zoxRHIBuffer> buffer =
		state().AllocateVertexBuffer(const_cast<vertex_s*>(strip), 4, sizeof(vertex_s), RBOU_STATIC);
	m_pVertices = buffer.Get();
	rhiVertexLayoutSet_t set = VertexSet();

	state().DrawGeometry(RGT_TRIANGLE_STRIP, &set, 1, 4, 0);
	EXPECT_EQ(LowerLeft(), RED) << "four strip vertices make the whole quad";

	// As a triangle list the same four vertices make one triangle (the first
	// three): the quad's upper-right corner region stays empty.
	state().ClearBuffer(zoxRHIState::BUFFER_ALL);
	state().DrawGeometry(RGT_TRIANGLES, &set, 1, 3, 0);
	// A point just inside the quad's upper-right corner. The triangle's long edge runs from lower
	// right to upper left, so the point lies beyond it while (4, 4) lies inside.
	EXPECT_EQ(ColourAt(WIDTH / 2 - 4, HEIGHT / 2 - 4), BLACK);
	EXPECT_EQ(ColourAt(4, 4), RED);
	// An unknown type draws triangles (vertices 1-3 wind clockwise: no culling).
	state().ClearBuffer(zoxRHIState::BUFFER_ALL);
	state().SetCull(false);
	state().DrawGeometry(static_cast<rGeometryType_t>(9), &set, 1, 3, 1);
	EXPECT_EQ(ColourAt(WIDTH / 2 - 4, HEIGHT / 2 - 4), RED) << "vertices 1-3 cover the upper-right corner";
	// Clears do not count as draws, so the three draws are the whole figure.
	EXPECT_EQ(DebugFigure("Draw Calls"), 3);
}

TEST_F(RHIDrawGL, InstancedDrawsPlaceEachInstance) {
	struct instancedCase_s {
		const char* name;
		unsigned int instances;
		unsigned int firstInstance;
		pixelColour_e upperRight;
		bool warned;
	};
	const instancedCase_s cases[] = {
		{"one instance", 1, 0, BLACK, false},
		{"two instances", 2, 0, RED, false},
		{"a first instance of 5 warns and starts at 0", 2, 5, RED, true},
	};
	// Quad A, moved by (0, 0) and (1, 1): the second copy fills the upper right.
	const float offsets[] = {0.0f, 0.0f, 1.0f, 1.0f};
	// Two elements of 8 bytes, one pair of floats for each instance. A first instance of 5 would
	// lie beyond them, so the last row draws correctly only if that argument is dropped.
	zoxRefCountPtr<zoxRHIBuffer> perInstance =
		state().AllocateVertexBuffer(const_cast<float*>(offsets), 2, 8, RBOU_STATIC);
	zoxRHIBuffer* pInstances = perInstance.Get();
	// Only quad A's six indices go in. Anything in the upper right therefore comes from the second
	// instance and is red, not quad B's green.
	zoxRefCountPtr<zoxRHIBuffer> indices =
		state().AllocateIndexBuffer(const_cast<uint32_t*>(quadIndices), 6, 4, RBOU_STATIC);
	m_pVertices = m_vertices.Get();
	for (const instancedCase_s& entry : cases) {
		rhiVertexLayoutSet_t sets[] = {VertexSet(), {instanceLayout, &pInstances, 1, nullptr}};
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
		// Cleared in each round, so a warning found below belongs to this row's draw.
		app().printed.clear();
		state().DrawInstancedGeometry(RGT_TRIANGLES, sets, 2, indices.Get(), entry.instances, 0, 0,
			entry.firstInstance);
		EXPECT_EQ(LowerLeft(), RED) << entry.name;
		EXPECT_EQ(UpperRight(), entry.upperRight) << entry.name;
		EXPECT_EQ(app().printed.find("zoxRHIStateGL::DrawInstancedGeometry - Instance offsets not supported in "
									 "OpenGL 3.2!\n") != std::string::npos,
			entry.warned)
			<< entry.name;
	}
	EXPECT_EQ(DebugFigure("Draw Calls"), 3);
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(RHIDrawGL, RepeatedDrawsBindAndSpecifyNothingNew) {
	zoxRefCountPtr<zoxRHIBuffer> indices =
		state().AllocateIndexBuffer(const_cast<uint32_t*>(quadIndices), 12, 4, RBOU_STATIC);
	m_pVertices = m_vertices.Get();
	rhiVertexLayoutSet_t set = VertexSet();
	state().DrawIndexedGeometry(RGT_TRIANGLES, &set, 1, indices.Get(), 0, 0);
	EXPECT_EQ(DebugFigure("Buffer Binds"), 2) << "the vertex and the index buffer";

	// Point attribute 0 elsewhere behind the state's back: a second identical
	// draw that re-specified the pointer would put it back.
	gl().VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(vertex_s), reinterpret_cast<const void*>(4));
	// This draw reads shifted positions, so only the counters and the pointer are checked and no
	// pixels.
	state().DrawIndexedGeometry(RGT_TRIANGLES, &set, 1, indices.Get(), 0, 0);
	EXPECT_EQ(DebugFigure("Buffer Binds"), 2) << "nothing bound for the second draw";
	void* pointer = nullptr;
	gl().GetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
	EXPECT_EQ(pointer, reinterpret_cast<void*>(4)) << "no attribute pointer was specified for the second draw";
	EXPECT_EQ(DebugFigure("Draw Calls"), 2);
}

// The cast is unchecked and relies on the buffer coming from the OpenGL state, as the ones in
// these tests do.
uint32_t GLBufferName(zoxRHIBuffer* buffer) {
	return static_cast<zoxOpenGLBufferBase*>(buffer)->BufferId();
}

// Binding a program between two draws of one layout (a program bound per
// model, the default program after each string) leaves the arrays pointed
// as they were; a buffer deleted and made again under the same name is not
// taken for the old one.
TEST_F(RHIDrawGL, ProgramBindsKeepTheArraysAndANewBufferUnderAnOldNameIsPointedAnew) {
	zoxRefCountPtr<zoxRHIBuffer> indices =
		state().AllocateIndexBuffer(const_cast<uint32_t*>(quadIndices), 12, 4, RBOU_STATIC);
	m_pVertices = m_vertices.Get();
	rhiVertexLayoutSet_t set = VertexSet();
	const auto pointer = [] {
		void* at = nullptr;
		gl().GetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &at);
		return at;
	};
	m_pProgram->Bind();
	state().DrawIndexedGeometry(RGT_TRIANGLES, &set, 1, indices.Get(), 0, 0);
	// The lambdas capture nothing, so they convert to plain function pointers and take the program
	// as an argument.
	const struct {
		void (*between)(zoxRHIShader* program);
		const char* what;
	} binds[] = {
		{[](zoxRHIShader* program) { program->Bind(); }, "the same program bound again"},
		{[](zoxRHIShader* program) {
			 // The default program really replaces the test program here, and binding it again
			 // lets the next draw use the same attributes as before.
			 zoxRHI::cShaders->SetDefaultShaders();
			 program->Bind();
		 },
			"the default program and back"},
	};
	for (const auto& bind : binds) {
		// Behind the state's back: a draw that pointed attribute 0 anew would put it back.
		gl().VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(vertex_s), reinterpret_cast<const void*>(4));
		bind.between(m_pProgram);
		state().DrawIndexedGeometry(RGT_TRIANGLES, &set, 1, indices.Get(), 0, 0);
		EXPECT_EQ(pointer(), reinterpret_cast<void*>(4)) << bind.what;
		EXPECT_TRUE(state().VertexAttributeEnabled(0)) << bind.what;
	}
	// Puts the layout's offset back by hand. The state's record still says the attribute is up to
	// date, so the state itself would not send it.
	gl().VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(vertex_s), nullptr);

	// The driver may give the name to the next buffer it makes: the arrays'
	// records forget the deleted one, so such a buffer is pointed at anew.
	const uint32_t oldName = GLBufferName(m_pVertices);
	// Without this the checks for a different name below could pass even if the record had not
	// referred to this buffer at all.
	ASSERT_EQ(state().VertexAttributeRecord(0).bufferName, oldName);
	// Drops the last reference, which deletes the buffer. m_pVertices dangles from here until it
	// is set again, so nothing may draw in between.
	m_vertices = nullptr;
	EXPECT_NE(state().VertexAttributeRecord(0).bufferName, oldName);
	// Attribute 1 reads its colours from the same buffer, so its record has to forget the name as
	// well.
	EXPECT_NE(state().VertexAttributeRecord(1).bufferName, oldName);
	// Holds quad B alone, so its vertices are now numbered 0 to 3.
	m_vertices = state().AllocateVertexBuffer(const_cast<vertex_s*>(quads + 4), 4, sizeof(vertex_s), RBOU_STATIC);
	m_pVertices = m_vertices.Get();
	state().ClearBuffer(zoxRHIState::BUFFER_ALL);
	// The count of 6 is needed because the later indices go up to 7 and the new buffer has four
	// vertices. Indices 0 to 3 now name quad B, so green shows the new data. The set made at the
	// start still works, since it points at m_pVertices.
	state().DrawIndexedGeometry(RGT_TRIANGLES, &set, 1, indices.Get(), 6, 0);
	EXPECT_EQ(UpperRight(), GREEN) << "the draw read the new buffer";
	EXPECT_EQ(LowerLeft(), BLACK);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIDrawGL, AttributesThatADrawDoesNotUseAreSwitchedOff) {
	const float offsets[] = {0.0f, 0.0f};
	zoxRefCountPtr<zoxRHIBuffer> perInstance =
		state().AllocateVertexBuffer(const_cast<float*>(offsets), 1, 8, RBOU_STATIC);
	zoxRHIBuffer* pInstances = perInstance.Get();
	zoxRefCountPtr<zoxRHIBuffer> indices =
		state().AllocateIndexBuffer(const_cast<uint32_t*>(quadIndices), 6, 4, RBOU_STATIC);
	m_pVertices = m_vertices.Get();
	rhiVertexLayoutSet_t sets[] = {VertexSet(), {instanceLayout, &pInstances, 1, nullptr}};
	state().DrawInstancedGeometry(RGT_TRIANGLES, sets, 2, indices.Get(), 1, 0, 0, 0);
	const auto attribute = [](GLuint index, GLenum name) {
		GLint value = -1;
		gl().GetVertexAttribiv(index, name, &value);
		return value;
	};
	// The attribute must be on with a divisor of 1 first, or the checks after the second draw
	// would prove nothing.
	ASSERT_EQ(attribute(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
	ASSERT_EQ(attribute(2, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 1);

	// Passing one set leaves out the instance layout. A switched-off array gives the shader a
	// constant value, zero in x and y by default, so quad A stays where it was.
	state().DrawIndexedGeometry(RGT_TRIANGLES, sets, 1, indices.Get(), 0, 0);
	EXPECT_EQ(attribute(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
	EXPECT_EQ(attribute(2, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 0) << "the divisor goes back to per-vertex";
	EXPECT_FALSE(state().VertexAttributeEnabled(2));
	EXPECT_EQ(state().VertexAttributeRecord(2).divisor, 0u);
	EXPECT_TRUE(state().VertexAttributeEnabled(0));
	EXPECT_TRUE(state().VertexAttributeEnabled(1));

	state().ResetVertexAttributeState();
	for (GLuint i = 0; i < 3; ++i) {
		// Device and cache are checked side by side, because a cache that still said enabled would
		// keep the next draw from switching the array on.
		EXPECT_EQ(attribute(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE) << i;
		EXPECT_FALSE(state().VertexAttributeEnabled(static_cast<int>(i)));
	}
	// The reset draws nothing, so the red is from the draws before it.
	EXPECT_EQ(LowerLeft(), RED);
}

TEST_F(RHIDrawGL, UnusableDrawsAreReportedAndSkipped) {
	zoxRefCountPtr<zoxRHIBuffer> indices =
		state().AllocateIndexBuffer(const_cast<uint32_t*>(quadIndices), 12, 4, RBOU_STATIC);
	zoxRefCountPtr<zoxRHIBuffer> dynamicVertices =
		state().AllocateVertexBuffer(const_cast<vertex_s*>(quads), 8, sizeof(vertex_s), RBOU_DYNAMIC);
	// One unusable draw: prepare brings the state about, draw makes the call, and restore undoes
	// the state so that it does not reach the next row.
	struct skipCase_s {
		const char* name;
		std::function<void()> prepare;
		std::function<void(rhiVertexLayoutSet_t*)> draw;
		std::vector<std::string> assertions;
		std::function<void()> restore;
	};
	zoxRHIBuffer* pIndices = indices.Get();
	const skipCase_s cases[] = {
		{"no index buffer", [] {},
			[](rhiVertexLayoutSet_t* set) { state().DrawIndexedGeometry(RGT_TRIANGLES, set, 1, nullptr, 0, 0); },
			{"pIndexBuffer"}, [] {}},
		{"no layout sets", [] {},
			[pIndices](rhiVertexLayoutSet_t*) { state().DrawInstancedGeometry(RGT_TRIANGLES, nullptr, 0, pIndices, 1, 0, 0, 0); },
			{"nLayouts > 0"}, [] {}},
		{"a mapped vertex buffer", [&] { dynamicVertices->Map(RBAT_WRITE_ONLY, false, 0, 0); },
			[&](rhiVertexLayoutSet_t* set) {
				// The set receives the address of this local pointer, which is valid only until
				// the lambda returns. That is enough, as the draw happens here and the loop builds
				// a new set for each row.
				zoxRHIBuffer* mapped = dynamicVertices.Get();
				set->ppVertexBuffer = &mapped;
				state().DrawIndexedGeometry(RGT_TRIANGLES, set, 1, pIndices, 0, 0);
			},
			{"this->m_bMapped == false"}, [&] { dynamicVertices->UnMap(); }},
	};
	m_pVertices = m_vertices.Get();
	for (const skipCase_s& entry : cases) {
		rhiVertexLayoutSet_t set = VertexSet();
		entry.prepare();
		// Cleared after prepare, so an assertion from the preparation is not mistaken for one from
		// the draw.
		app().assertions.clear();
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
		entry.draw(&set);
		EXPECT_EQ(app().assertions, entry.assertions) << entry.name;
		// Rejected draws must not be counted. The figure is compared with 0 itself because no row
		// of this test draws successfully.
		EXPECT_EQ(DebugFigure("Draw Calls"), 0) << entry.name;
		EXPECT_EQ(LowerLeft(), BLACK) << entry.name;
		entry.restore();
	}
}
