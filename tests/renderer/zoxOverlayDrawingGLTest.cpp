// The console's and the statistics overlay's drawing on a real device: the
// console panel and its texts land where the console laid them out, and the
// overlay's painter draws quads and text in window pixels and leaves the
// view's matrices as it found them. With ZOX_TEST_SHOTS set the console and
// the overlay drawn as one picture are kept as "console-overlay.png".
#include "support/FileEnvironment.h"
#include "core/zoxConsole.h"
#include "core/zoxStatManager.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "zoxRendererGLFixture.h"
#include "zoxRendererGLShot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

::testing::Environment* const s_overlayDrawingGLEnvironment = AddFileEnvironment(__FILE__, new RendererGLEnvironment());

class OverlayDrawingGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		InstallFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "FreeUniversal-Regular.ttf");
		zoxRHI::cState->SetViewport(0, 0, WIDTH, HEIGHT);
		zoxRHI::cState->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	}

	// The pixel at (x, y) window pixels, y growing downwards.
	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, HEIGHT); }

	// Lit pixels inside and outside a window-pixel box.
	static void CountLit(float left, float top, float right, float bottom, int& inside, int& outside) {
		std::vector<rgba_t> pixels(WIDTH * HEIGHT);
		zoxGL::gl.ReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		inside = outside = 0;
		for (int y = 0; y < HEIGHT; ++y) {
			for (int x = 0; x < WIDTH; ++x) {
				const rgba_t& p = pixels[static_cast<size_t>((HEIGHT - 1 - y) * WIDTH + x)];
				if (p[0] + p[1] + p[2] < 60) {
					continue;
				}
				const bool in = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
				(in ? inside : outside) += 1;
			}
		}
	}

	static constexpr int WIDTH = 128;
	static constexpr int HEIGHT = 128;
};

TEST_F(OverlayDrawingGL, TheConsolePanelAndTextsLandWhereTheConsoleLaidThemOut) {
	const zoxConsole::drawHooks_s hooks = zoxConsole::DrawHooks();
	ASSERT_NE(hooks.drawFrame, nullptr) << "the renderer installs the console's drawing";
	zoxFont* font = hooks.allocateFont("fonts/FreeUniversal-Regular.ttf", 16.0f, true, RTFM_FONT_NEAREST);
	ASSERT_NE(font, nullptr);

	zoxConsole::drawFrame_s frame;
	frame.width = WIDTH;
	frame.height = HEIGHT;
	frame.drawPanel = true;
	frame.textsBeforePanel = 0;
	frame.texts.Add(zoxConsole::drawText_s{zoxStr("]go"), 4.0f, 20.0f, zoxColor(255, 255, 255, 255)});
	hooks.drawFrame(font, frame);

	// The panel covers the top 11/16 (88 rows) and its edge lines are cyan.
	const float panel = zoxConsole::PanelHeight(HEIGHT);
	const rgba_t inside = At(100, 60);
	EXPECT_GT(inside[2], inside[0]) << "the translucent dark teal panel";
	EXPECT_LT(inside[2], 40);
	const rgba_t edge = At(64, static_cast<int>(panel + 4.0f));
	EXPECT_EQ(edge[0], 64);
	EXPECT_EQ(edge[1], 255);
	const rgba_t below = At(64, static_cast<int>(panel + 12.0f));
	EXPECT_EQ(below[1], 0) << "nothing under the panel";

	// The text: white pixels only around its measured box.
	const float width = hooks.stringWidth(font, "]go", 0);
	ASSERT_GT(width, 0.0f);
	int in = 0;
	int out = 0;
	zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	frame.drawPanel = false;
	hooks.drawFrame(font, frame);
	// A line of the 16-pixel font takes the rows from y down to about y + 24.
	CountLit(4.0f, 20.0f, 4.0f + width, 20.0f + 24.0f, in, out);
	EXPECT_GT(in, 10);
	EXPECT_EQ(out, 0);
}

TEST_F(OverlayDrawingGL, TheOverlaysPainterDrawsInWindowPixelsAndRestoresTheView) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	ASSERT_NE(painter, nullptr) << "the renderer installs the overlay's painter";
	zoxRHIUniformBuffer* view = zoxRenderView::g_cUniformBuffer.Buffer();
	ASSERT_NE(view, nullptr);
	zoxMatrix projection;
	projection.m[0] = 0.25f;
	zoxRenderUtils::SetProjectionMatrix(projection);
	unsigned char before[128];
	std::memcpy(before, view->LocalBuffer(), sizeof(before));

	painter->BeginStats();
	EXPECT_EQ(painter->ViewportWidth(), static_cast<float>(WIDTH));
	painter->BindWhiteTexture();
	painter->AddQuad(10.0f, 30.0f, 20.0f, 10.0f, zoxColor(255, 0, 0, 255));
	painter->DrawQuads();
	painter->DrawString("Engine", 40.0f, 100.0f, zoxColor(0, 255, 0, 255));
	painter->EndStats();

	EXPECT_EQ(std::memcmp(before, view->LocalBuffer(), sizeof(before)), 0) << "matrices put back";
	const rgba_t quad = At(20, 35);
	EXPECT_EQ((rgba_t{quad[0], quad[1], quad[2], 255}), (rgba_t{255, 0, 0, 255})) << "the quad at (10, 30) 20 x 10";
	EXPECT_EQ(At(20, 45)[0], 0);
	EXPECT_EQ(At(5, 35)[0], 0);
	int greenRows = 0;
	for (int y = 100; y < 124; ++y) {
		for (int x = 40; x < 100; ++x) {
			if (At(x, y)[1] > 128) {
				greenRows += 1;
				break;
			}
		}
	}
	EXPECT_GT(greenRows, 8) << "the text is drawn at its place";
	EXPECT_EQ(At(60, 90)[1], 0) << "and not above it";
}


// With no statistics group enabled the overlay asks for nothing and draws
// nothing: the frame loop runs it every frame, also with no font to load.
TEST_F(OverlayDrawingGL, AnOverlayWithNothingInItDrawsNothingAndLoadsNoFont) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	const std::filesystem::path font = RendererGLEnvironment::base / "fonts" / "FreeUniversal-Regular.ttf";
	std::filesystem::remove(font);
	zoxFont::ClearFonts();
	app().printed.clear();
	const int before = static_cast<zoxRHIStateGL*>(zoxRHI::cState)->DrawCallsThisFrame();
	painter->BeginStats();
	painter->EndStats();
	EXPECT_EQ(static_cast<zoxRHIStateGL*>(zoxRHI::cState)->DrawCallsThisFrame(), before);
	EXPECT_EQ(app().printed.find("Unable to load"), std::string::npos) << app().printed;
}

// Rows of the overlay that keep their values, static like the program's.
zoxStatGroup g_pictureGroup("unitpicture", "Unit Picture");
zoxStatSimpleCounter g_pictureRow("Frames", g_pictureGroup);

// Draw calls the device made since the last present.
int DrawCalls() {
	return static_cast<zoxRHIStateGL*>(zoxRHI::cState)->DrawCallsThisFrame();
}

// Drawn anew, the console's texts share one draw on each side of the panel,
// and the overlay's quads and strings one draw each however many rows it
// has, then the cached picture goes over the frame in one more; an unchanged
// frame after that is that one draw alone.
TEST_F(OverlayDrawingGL, TextsAndQuadsBatchIntoOneDrawEachAndAnUnchangedFrameIsOneDraw) {
	const zoxConsole::drawHooks_s hooks = zoxConsole::DrawHooks();
	zoxFont* font = hooks.allocateFont("fonts/FreeUniversal-Regular.ttf", 16.0f, true, RTFM_FONT_NEAREST);
	ASSERT_NE(font, nullptr);
	zoxConsole::drawFrame_s frame;
	frame.width = WIDTH;
	frame.height = HEIGHT;
	frame.drawPanel = true;
	frame.textsBeforePanel = 1;
	for (int i = 0; i < 6; ++i) {
		frame.texts.Add(zoxConsole::drawText_s{zoxStr("row"), 4.0f, 10.0f * i, zoxColor(255, 255, 255, 255)});
	}
	// A text of its own, so that no earlier test's picture is still cached.
	frame.texts.Add(zoxConsole::drawText_s{zoxStr("batching"), 4.0f, 70.0f, zoxColor(255, 255, 255, 255)});
	int before = DrawCalls();
	hooks.drawFrame(font, frame);
	EXPECT_EQ(DrawCalls() - before, 4) << "the text before the panel, the panel, the texts after it, the picture";
	before = DrawCalls();
	hooks.drawFrame(font, frame);
	EXPECT_EQ(DrawCalls() - before, 1) << "the cached picture alone";

	zoxStatPainter* painter = zoxStatManager::GetPainter();
	const auto rows = [painter] {
		painter->BeginStats();
		for (int row = 0; row < 5; ++row) {
			painter->BindWhiteTexture();
			painter->AddQuad(10.0f, 10.0f + 20.0f * row, 100.0f, 20.0f, zoxColor(0, 0, 0, 192));
			painter->DrawQuads();
			painter->DrawString("Row", 12.0f, 10.0f + 20.0f * row, zoxColor(0, 255, 0, 255));
			painter->DrawString("1.5ms", 60.0f, 10.0f + 20.0f * row, zoxColor(255, 255, 0, 255));
		}
		painter->EndStats();
	};
	before = DrawCalls();
	rows();
	EXPECT_EQ(DrawCalls() - before, 3) << "all quads, then all strings, then the picture";
	before = DrawCalls();
	rows();
	EXPECT_EQ(DrawCalls() - before, 1) << "the cached picture alone";
	// The last row's string is drawn over its quad.
	int lit = 0;
	for (int y = 90; y < 110; ++y) {
		for (int x = 12; x < 40; ++x) {
			lit += At(x, y)[1] > 128 ? 1 : 0;
		}
	}
	EXPECT_GT(lit, 5) << "the strings lie over the quads";
}

// The frame draws the console and the overlay over it as one picture: the
// first frame draws the picture, the next puts it over the frame in one
// draw, and it looks as the console drawn first and the overlay after it.
TEST_F(OverlayDrawingGL, TheConsoleAndTheOverlayOfAFrameGoOverItAsOnePicture) {
	zox::cConsole->Init();
	inputEvent_s toggle{};
	toggle.type = inputEvent_s::KEY_DOWN;
	toggle.data1 = zoxConsole::KEY_BACKQUOTE;
	zox::cConsole->ProcessInput(&toggle);
	ASSERT_TRUE(zox::cConsole->IsShown());
	zox::cConsole->Print(zoxColor::yellow, "one picture");
	g_pictureRow.Set(42);
	g_pictureGroup.Toggle(true);
	const auto clear = [] {
		zoxRHI::cState->SetViewport(0, 0, WIDTH, HEIGHT);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	};
	const auto pixels = [] {
		std::vector<rgba_t> read(WIDTH * HEIGHT);
		zoxGL::gl.ReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
		return read;
	};

	clear();
	zox::cConsole->Draw();
	zoxStatManager::DrawAllStats();
	const std::vector<rgba_t> apart = pixels();

	clear();
	zoxRenderUtils::DrawConsoleAndStats();
	clear();
	int before = DrawCalls();
	zoxRenderUtils::DrawConsoleAndStats();
	// The blinking cursor is drawn over the picture, never held in it.
	const int cursorDraws = zox::cConsole->IsCursorVisible() ? 1 : 0;
	EXPECT_EQ(DrawCalls() - before, 1 + cursorDraws) << "the cached picture of both in one draw, and the cursor";
	const std::vector<rgba_t> together = pixels();
	SaveOpaqueShot("console-overlay");

	int largest = 0;
	int lit = 0;
	for (size_t i = 0; i < apart.size(); ++i) {
		for (int c = 0; c < 3; ++c) {
			largest = std::max(largest, std::abs(static_cast<int>(apart[i][c]) - static_cast<int>(together[i][c])));
		}
		lit += together[i][1] > 100 ? 1 : 0;
	}
	// Rounding of the premultiplied picture may move a channel by a step or two.
	EXPECT_LE(largest, 2);
	EXPECT_GT(lit, 20) << "the overlay's green rows and the console's lines are there";

	g_pictureGroup.Toggle(false);
	zox::cConsole->ProcessInput(&toggle);
}

}
