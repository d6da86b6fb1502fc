// The render utilities on the real OpenGL device (under Xvfb; skipped
// without a display), read back as pixels: where the quads land, the
// scissor from a screen rectangle, the black overlay, depth writes left
// behind, render targets prepared and resolved without flipping, the
// frustum-corner numbers reaching a shader, and statistics and world text in
// a font of solid blocks.
#include "support/FileEnvironment.h"
#include "renderer/zoxRenderUtils.h"

#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "framework/zoxRefCountPtr.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxGLTestFixture.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIShaderManager.h"
#include "zoxRendererGLFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int W = 640;
// A 1:1 quad at this height is 256 pixels wide and starts at (640 - 256) / 2 = 192, so its edges
// fall on whole pixels. The literal probe positions below (191, 192, 447, 448, and 352 to 359 for
// the statistics) rest on these two sizes and must be worked out again if either changes.
constexpr int H = 256;

// The renderer started on a window wide enough for the statistics columns.
::testing::Environment* const s_renderUtilsGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<W, H>));

// Fixture for drawing through the utilities and checking single pixels. The prepared view has one
// unit per pixel with (0, 0) at the window's top-left, and the white texture leaves a quad's
// vertex colour unchanged, so a red quad reads back as plain red.
class RenderUtilsGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override {
		zoxRenderUtils::SetOrtho(0, 0, W, H);
		Clear(0, 0, 0);
		BindWhite();
	}

	// Clears colour only, leaving depth alone. OpenGL clips a clear to the scissor box while the
	// scissor test is on, so tests that turn the test on turn it off again before they end.
	static void Clear(float r, float g, float b) {
		zoxRHI::cState->SetClearColor(r, g, b, 1.0f);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
	}

	// A bind goes to the active texture unit, so unit 0 is selected first.
	static void BindWhite() {
		zoxRHI::cState->SetActiveTexture(0);
		zoxRender::g_cWhiteTexture.Get()->Bind();
	}

	// The window's pixel at (x, y) counted from its top-left corner.
	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, H); }

	static std::string Text(const rgba_t& p) { return PixelText(p); }

	struct probe_s {
		int x, y;
		rgba_t colour;
	};
	// Uses EXPECT rather than ASSERT, so one run reports every wrong probe of a case. Colours are
	// compared as text to make the failure message readable.
	static void ExpectPixels(const char* name, const std::vector<probe_s>& probes) {
		for (const probe_s& probe : probes) {
			const rgba_t got = At(probe.x, probe.y);
			EXPECT_EQ(Text(got), Text(probe.colour)) << name << " at (" << probe.x << ", " << probe.y << ")";
		}
	}
};

const rgba_t kYellow = {255, 255, 0, 255};

TEST_F(RenderUtilsGL, QuadsLandWhereTheirRectanglesSay) {
	struct quadCase_s {
		const char* name;
		void (*draw)();
		std::vector<probe_s> probes;
	};
	// Probes sit on both sides of each edge. A quad at (100, 50) sized 20 x 10 covers x 100 to 119
	// and y 50 to 59, so 119 and 59 are red while 120 and 60 are still black.
	const quadCase_s cases[] = {
		{"zero size from (10, 10) covers to the window's far corner",
			[] { zoxRenderUtils::DrawScreenQuad(10, 10, 0, 0, zoxColor::red); },
			{{9, 9, kBlack}, {10, 10, kRed}, {9, 100, kBlack}, {100, 9, kBlack}, {W - 1, H - 1, kRed}}},
		{"sized rectangle", [] { zoxRenderUtils::DrawScreenQuad(100, 50, 20, 10, zoxColor::red); },
			{{99, 55, kBlack}, {100, 50, kRed}, {119, 59, kRed}, {120, 59, kBlack}, {119, 60, kBlack}}},
		{"1:1 in 640 x 256 is 256 x 256 at x 192", [] { zoxRenderUtils::DrawScreenFixedRatioQuad(1, 1, zoxColor::red); },
			{{191, 128, kBlack}, {192, 0, kRed}, {447, 255, kRed}, {448, 128, kBlack}}},
	};
	for (const quadCase_s& c : cases) {
		// Without a fresh clear, red left by the previous case would fail the black probes of the
		// next.
		Clear(0, 0, 0);
		BindWhite();
		c.draw();
		ExpectPixels(c.name, c.probes);
	}
}

TEST_F(RenderUtilsGL, FullWindowQuadShowsTextureRowZeroAtTheBottom) {
	// Row 0 red, row 1 blue: with v = 1 at the top edge, the texture appears
	// as a render target's picture does, bottom row first.
	const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
	// One texel wide and two high. Stretched over the window with nearest filtering, each row
	// becomes a flat band of 128 lines.
	zoxRefCountPtr<zoxRHITexture> texture(
		zoxRHI::cState->Allocate2DTexture(pixels, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, 1, 2, 1, 1));
	ASSERT_TRUE(texture.IsValid());
	// The expected orientation is the one for a device that reports ReversedDC, so the test stops
	// here on any other.
	ASSERT_TRUE(zoxRHI::cCtx->ReversedDC());
	zoxRHI::cState->BindTexture(texture.Get());
	// White vertices leave the texels unchanged: y = 5 near the top must show row 1, blue, and y =
	// 251 near the bottom row 0, red.
	zoxRenderUtils::DrawScreenQuad(zoxColor::white);
	ExpectPixels("two-row texture", {{5, 5, {0, 0, 255, 255}}, {5, H - 5, kRed}});
}

TEST_F(RenderUtilsGL, ScissorFromScreenRectangleClipsAViewportQuad) {
	zoxRHI::cState->SetScissorRectState(true);
	// Both corners are inside the rectangle, and the probes expect it to begin one pixel earlier:
	// from (10, 10) to (19, 19), pixels 9 to 19 are drawn on each axis, while 8 and 20 stay black.
	zoxRenderUtils::SetScissorScreenRect(10, 10, 19, 19);
	zoxRenderUtils::DrawViewportQuad(zoxColor::red);
	zoxRHI::cState->SetScissorRectState(false);
	ExpectPixels("scissored quad", {{9, 9, kRed}, {19, 19, kRed}, {8, 12, kBlack}, {12, 8, kBlack}, {20, 12, kBlack},
									   {12, 20, kBlack}});
}

TEST_F(RenderUtilsGL, BlackOverlayFromTransparentToOpaque) {
	struct overlayCase_s {
		float opacity;
		rgba_t expected;
	};
	const overlayCase_s cases[] = {{0.0f, kWhite}, {1.0f, kBlack}};
	for (const overlayCase_s& c : cases) {
		Clear(1, 1, 1);
		zoxRHI::cState->SetBlend(true);
		// The colour becomes source * a + destination * (1 - a). Black over white therefore gives
		// 255 * (1 - 0) = 255 at opacity 0, and 0 at opacity 1.
		zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		zoxRenderUtils::DrawBlackOverlay(c.opacity);
		zoxRHI::cState->SetBlend(false);
		ExpectPixels(c.opacity == 0.0f ? "opacity 0" : "opacity 1", {{0, 0, c.expected}, {W / 2, H / 2, c.expected}});
	}
}

TEST_F(RenderUtilsGL, DepthWritesAfterQuads) {
	struct depthCase_s {
		const char* name;
		void (*draw)();
		GLboolean writes;
	};
	// The order matters: the first case leaves depth writes off, so finding them on after the
	// second shows that the screen quad itself turned them on.
	const depthCase_s cases[] = {
		{"viewport quad leaves them off", [] { zoxRenderUtils::DrawViewportQuad(zoxColor::white); }, GL_FALSE},
		{"screen quad turns them back on", [] { zoxRenderUtils::DrawScreenQuad(zoxColor::white); }, GL_TRUE},
	};
	for (const depthCase_s& c : cases) {
		GLboolean writes = 2;
		zoxGL::gl.GetBooleanv(GL_DEPTH_WRITEMASK, &writes);
		c.draw();
		zoxGL::gl.GetBooleanv(GL_DEPTH_WRITEMASK, &writes);
		EXPECT_EQ(writes, c.writes) << c.name;
	}
}

TEST_F(RenderUtilsGL, PreparedTargetKeepsOrClearsAndIsScissoredToItsSize) {
	// The size differs from the window's, so a viewport or scissor box left at 640 x 256 would be
	// noticed.
	zoxRefCountPtr<zoxRHIRenderTarget> target(zoxRHI::cState->AllocateRenderTarget(24, 12, 1, 1));
	zoxRefCountPtr<zoxRHITexture> texture(
		zoxRHI::cState->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, 24, 12, 1, 1));
	target->AddColorAttachment(0, texture.Get(), RPF_RGBA8, 0);
	struct prepareCase_s {
		bool clear;
		float r, g, b;
		rgba_t expected;
	};
	// Each case builds on the contents left by the one before. The second passes red with clear
	// off, so a clear made by mistake would show as red instead of green.
	const prepareCase_s cases[] = {
		{true, 0, 1, 0, kGreen},
		{false, 1, 0, 0, kGreen}, // bound without clearing: the green stays
		{true, 1, 0, 0, kRed},
	};
	for (const prepareCase_s& c : cases) {
		zoxRenderUtils::BindAndPrepareRenderTarget(target.Get(), c.r, c.g, c.b, 1.0f, c.clear);
		GLint viewport[4] = {};
		GLint scissor[4] = {};
		zoxGL::gl.GetIntegerv(GL_VIEWPORT, viewport);
		zoxGL::gl.GetIntegerv(GL_SCISSOR_BOX, scissor);
		EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 24, 12}));
		EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 0, 24, 12}));
		EXPECT_TRUE(zoxGL::gl.IsEnabled(GL_SCISSOR_TEST));
		std::vector<unsigned char> pixels(24 * 12 * 4, 0);
		// ReadPixels takes the address of a buffer pointer, hence the separate variable. The
		// buffer holds 24 * 12 * 4 = 1152 bytes.
		void* destination = pixels.data();
		ASSERT_TRUE(target->ReadPixels(0, &destination));
		EXPECT_EQ(Text({pixels[0], pixels[1], pixels[2], pixels[3]}), Text(c.expected)) << (c.clear ? "clear" : "keep");
	}
	// Target, scissor and viewport are device state that outlives the test. Left as they are,
	// later drawing would be confined to a 24 x 12 area.
	zoxRHI::cState->UnBindRenderTarget();
	zoxRHI::cState->SetScissorRectState(false);
	zoxRHI::cState->ResetViewPort();
}

TEST_F(RenderUtilsGL, ResolveCopiesAnAttachmentRowForRow) {
	// A 4 x 4 source: its two top rows (in the device's rows 2 and 3) red,
	// the rest green, in attachment 1.
	zoxRefCountPtr<zoxRHIRenderTarget> source(zoxRHI::cState->AllocateRenderTarget(4, 4, 1, 1));
	zoxRefCountPtr<zoxRHITexture> first(
		zoxRHI::cState->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, 4, 4, 1, 1));
	zoxRefCountPtr<zoxRHITexture> second(
		zoxRHI::cState->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, 4, 4, 1, 1));
	source->AddColorAttachment(0, first.Get(), RPF_RGBA8, 0);
	source->AddColorAttachment(1, second.Get(), RPF_RGBA8, 0);
	zoxRenderUtils::BindAndPrepareRenderTarget(source.Get(), 0, 1, 0, 1, true);
	// Rows are counted from the top here: screen rows 0 and 1 of a target 4 high are device rows 3
	// and 2.
	zoxRenderUtils::SetScissorScreenRect(0, 0, 3, 1);
	// The default program writes its first output only: draw to attachment 1 alone.
	zoxRHI::cState->BindRenderTarget(source.Get(), 2);
	// Two textures were made and attached since white was last bound. Binding it again also keeps
	// the quad from sampling a texture it is drawing into, which OpenGL leaves undefined.
	BindWhite();
	zoxRenderUtils::DrawViewportQuad(zoxColor::red);
	zoxRHI::cState->UnBindRenderTarget();

	zoxRefCountPtr<zoxRHITexture> destination(
		zoxRHI::cState->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, 4, 4, 1, 1));
	// The red rows exist only in attachment 1. Copying attachment 0 would give no red at all, and
	// a flipped copy would put it in device rows 0 and 1, so the check by row catches both.
	zoxRenderUtils::ResolveRenderTargetToTexture(source.Get(), destination->Get2DTexture(), 1);
	EXPECT_TRUE(RendererGLEnvironment::app->assertions.empty());

	// Read the destination back through a target of its own.
	zoxRefCountPtr<zoxRHIRenderTarget> reader(zoxRHI::cState->AllocateRenderTarget(4, 4, 1, 1));
	reader->AddColorAttachment(0, destination.Get(), RPF_RGBA8, 0);
	std::vector<unsigned char> pixels(4 * 4 * 4, 0);
	void* buffer = pixels.data();
	ASSERT_TRUE(reader->ReadPixels(0, &buffer));
	for (int row = 0; row < 4; ++row) {
		const rgba_t expected = row >= 2 ? kRed : kGreen;
		for (int column = 0; column < 4; ++column) {
			// Four bytes per pixel, rows tightly packed: row 2, column 1 starts at byte (2 * 4 +
			// 1) * 4 = 36.
			const unsigned char* p = &pixels[(row * 4 + column) * 4];
			EXPECT_EQ(Text({p[0], p[1], p[2], p[3]}), Text(expected)) << "device row " << row << " column " << column;
		}
	}
	zoxRHI::cState->SetScissorRectState(false);
	zoxRHI::cState->ResetViewPort();
}

// Shows the corner number in red (corner / 3) and the vertex colour's green.
const char* const kCornerProgram = R"(
#include "renderView.inc"
#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;
in int attrib3;
var_out vec4 vColor;
var_out float vCorner;
void main() {
	vColor = attrib2;
	vCorner = float(attrib3);
	gl_Position = uProjectionMatrix * (uModelViewMatrix * vec4(attrib0, 1.0));
}
#endif
#ifdef SHADER_PIXEL
var_in vec4 vColor;
var_in float vCorner;
void main() {
	outFragment0 = vec4(vCorner / 3.0, vColor.g, 0.0, 1.0);
}
#endif
)";

TEST_F(RenderUtilsGL, FrustumCornerNumbersReachTheShaderAndANewColourIsDrawn) {
	// The temporary stream is closed at the end of this statement, so the source is fully on disk
	// before the shader manager loads it by its name without the extension.
	std::ofstream(RendererGLEnvironment::base / "progs" / "test_corners.shader") << kCornerProgram;
	zoxRHIShader* program = zoxRHI::cShaders->LoadShaderProgram("progs/test_corners");
	ASSERT_NE(program, nullptr);
	ASSERT_FALSE(program->LinkFailed()) << RendererGLEnvironment::app->printed;
	struct frameCase_s {
		uint8_t green;
	};
	// Two different greens in turn: if the quad kept the vertices of the first call, the second
	// frame would still read 200 instead of 50.
	const frameCase_s frames[] = {{200}, {50}};
	for (const frameCase_s& f : frames) {
		Clear(0, 0, 1);
		program->Bind();
		zoxRenderUtils::DrawScreenQuadWithFrustumCorners(zoxColor(0, f.green, 0, 255));
		struct cornerProbe_s {
			int x, y;
			int red;
		};
		// Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right, and the
		// shader shows number / 3 as red: corner 1 gives 255 / 3 = 85. Pixel centres lie half a
		// pixel inside the corners, so interpolation shifts the value slightly and the check
		// allows a tolerance.
		const cornerProbe_s corners[] = {{0, 0, 0}, {W - 1, 0, 85}, {0, H - 1, 170}, {W - 1, H - 1, 255}};
		for (const cornerProbe_s& corner : corners) {
			const rgba_t got = At(corner.x, corner.y);
			EXPECT_NEAR(got[0], corner.red, 3) << "corner at (" << corner.x << ", " << corner.y << ")";
			EXPECT_NEAR(got[1], f.green, 1) << "the colour of this call, at (" << corner.x << ", " << corner.y << ")";
			// The background was cleared to blue, so any blue left here means the quad missed this
			// pixel.
			EXPECT_EQ(got[2], 0) << "the quad covers the window";
		}
	}
	// The other tests draw with the default program and do not select it themselves.
	zoxRHI::cShaders->SetDefaultShaders();
}

// Text in a font whose '#' is a solid 8 x 8 block of the white texture.
class RenderUtilsTextGL : public RenderUtilsGL {
protected:
	void SetUp() override {
		RenderUtilsGL::SetUp();
		// A skip in the base set-up returns only from that function, so it has to be checked here.
		// m_pSavedConsole then stays null, which tells TearDown that there is no console to put
		// back.
		if (IsSkipped()) {
			return;
		}
		zoxFont* font = zoxFont::Alloc("renderUtilsBlocks", zoxRender::g_cWhiteTexture.Get(), 0.0f, 1.0f);
		font->MapChar('#', atlas_t{0, 0, 8, 8, 0});
		m_savedHooks = zoxConsole::DrawHooks();
		zoxConsole::drawHooks_s hooks = m_savedHooks;
		// The lambda captures nothing, so it finds the font by its name. Asking for the same name
		// again must return the font mapped above, which the assertion on GetFont below confirms.
		hooks.allocateFont = [](const char*, float, bool, int32_t) {
			return zoxFont::Alloc("renderUtilsBlocks", nullptr, 0.0f, 1.0f);
		};
		zoxConsole::SetDrawHooks(hooks);
		// The hooks must be in place before Init, since the console gets its font through them.
		m_console.Init();
		m_pSavedConsole = zox::cConsole;
		zox::cConsole = &m_console;
		ASSERT_EQ(zox::cConsole->GetFont(), font);
		// The queue is shared and survives drawing, so lines left by an earlier test would push
		// this one's further down.
		zoxRenderUtils::ClearStatTexts();
	}
	void TearDown() override {
		// The saved pointer is set before the last assertion in SetUp, so the global console is
		// put back even if that assertion fails. Otherwise it would point at a member destroyed
		// with this fixture.
		if (m_pSavedConsole) {
			zox::cConsole = m_pSavedConsole;
			zoxConsole::SetDrawHooks(m_savedHooks);
		}
		zoxRenderUtils::ClearStatTexts();
		zoxRHI::cState->SetBlend(false);
	}

	zoxConsole m_console;
	zoxConsole* m_pSavedConsole = nullptr;
	zoxConsole::drawHooks_s m_savedHooks = {};
};

// Line n starts at y = 32 + 16 * n, with labels at x = 32 and values at x = 192. Twenty characters
// of 8 pixels fill 32 to 191, right up to the value column, so that value moves another 160 to
// 352.
TEST_F(RenderUtilsTextGL, StatisticsLinesDrawInColumnsOneStepApart) {
	zoxRenderUtils::PrintStatsText("#", "#");
	// An entry without label or value still takes up a line, which puts the next one at y = 64
	// rather than 48.
	zoxRenderUtils::PrintStatsText(nullptr, nullptr);
	zoxRenderUtils::PrintStatsText("####################", "#"); // 20 characters: the value moves to 352
	zoxRenderUtils::AddDebugLineSpacing();
	zoxRenderUtils::PrintStatsText(nullptr, "#");
	zoxRenderUtils::ProcessStatsText();

	ExpectPixels("statistics", {
		{32, 32, kGreen}, {39, 39, kGreen}, {40, 35, kBlack},          // line 0: label
		{192, 32, kYellow}, {199, 39, kYellow}, {200, 35, kBlack},     // line 0: value
		{36, 52, kBlack}, {196, 52, kBlack},                           // line 1: nothing
		{32, 64, kGreen}, {191, 71, kGreen}, {196, 68, kBlack},        // line 2: a long label
		{352, 64, kYellow}, {359, 71, kYellow}, {351, 68, kBlack},     // line 2: value past it
		{36, 84, kBlack},                                              // line 3: spacing
		{36, 100, kBlack}, {192, 96, kYellow}, {199, 103, kYellow},    // line 4: value only
	});
	// Four PrintStatsText calls and one spacing make five entries. They stay queued until
	// ClearStatTexts.
	EXPECT_EQ(zoxRenderUtils::QueuedStatsCount(), 5u) << "drawing leaves the queue";
}

TEST_F(RenderUtilsTextGL, WorldTextIsPlacedAtItsPositionAndScale) {
	// An orientation that undoes the text's own turn leaves only the
	// position: the text lands at (100, 50) in the window's orthographic view.
	const zoxMatrix turn = zoxMatrix(3.14159265f, 2) * zoxMatrix(3.14159265f * 0.5f, 0);
	// At scale 2 each 8 x 8 block becomes 16 x 16, so the two characters cover x 100 to 131 and y
	// 50 to 65. The "%s%s" also checks that the arguments are formatted into the text.
	zoxRenderUtils::Draw3DText(turn.Invert(), 2.0f, zoxVec3(100, 50, 0), zoxColor::red, "%s%s", "#", "#");
	ExpectPixels("world text", {{100, 50, kRed}, {131, 65, kRed}, {99, 55, kBlack}, {132, 55, kBlack},
								   {110, 49, kBlack}, {110, 66, kBlack}});
}

}
