// Fonts on the real OpenGL device (under Xvfb; skipped without a display):
// drawn strings light pixels only inside the box their measurements give,
// with both font kinds, both programs, shadows, gradients and restarts.
#include "support/FileEnvironment.h"
#include "renderer/zoxFont.h"

#include "math/zoxMatrix.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHIState.h"
#include "support/TestFiles.h"
#include "support/VeraFont.h"
#include "zoxRendererGLFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

::testing::Environment* const s_fontGLEnvironment = AddFileEnvironment(__FILE__, new RendererGLEnvironment());

// Installed by the build's ttf-bitstream-vera package.
constexpr int FONT_GL_SIZE = 128;

// The edges start inside out, so the first Add sets all four at once. A box that got no pixel
// keeps right below left and a count of 0, which is what tests check before they trust the edges.
struct box_s {
	int left = FONT_GL_SIZE;
	int top = FONT_GL_SIZE;
	int right = -1;  // inclusive
	int bottom = -1; // inclusive
	// Pixels added, not the area between the edges. LitBox visits each pixel once, so the count
	// equals the drawn area only where nothing overlaps.
	int count = 0;
	void Add(int x, int y) {
		left = std::min(left, x);
		top = std::min(top, y);
		right = std::max(right, x);
		bottom = std::max(bottom, y);
		++count;
	}
};

class FontGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		// A skip in the base SetUp returns from that function alone. Without this check the lines
		// below would go on to use the renderer in a run that is already marked as skipped.
		if (IsSkipped()) {
			return;
		}
		InstallFont(kVeraPath, "Vera.ttf");
		PrepareScreen();
	}

	// Fonts are cached by name, so entries left here would be handed to the next test with this
	// test's settings and files.
	void TearDown() override { zoxFont::ClearFonts(); }

	// A black window with a top-left origin, 1 unit per pixel, and the usual
	// alpha blend for text.
	static void PrepareScreen() {
		// Tests that draw several pictures, or restart the video, call this again, since it sets
		// up all the drawing state it needs and ends by clearing the window.
		zoxRHIState& state = *zoxRHI::cState;
		state.SetViewport(0, 0, FONT_GL_SIZE, FONT_GL_SIZE);
		state.SetDepth(false);
		state.SetCull(false);
		state.SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
		zoxMatrix identity;
		zoxMatrix ortho;
		// The height is passed ahead of 0, which turns the y axis over: y 0 is the top row and y
		// grows downwards, as in the text coordinates.
		ortho.SetOrtho(0.0f, static_cast<float>(FONT_GL_SIZE), static_cast<float>(FONT_GL_SIZE), 0.0f, -1.0f, 1.0f);
		zoxRHIUniformBuffer* view = zoxRenderView::g_cUniformBuffer.BufferPtr().Get();
		ASSERT_NE(view, nullptr);
		// The buffer holds two matrices back to back: the identity at offset 0 and the projection
		// one zoxMatrix further on.
		view->Copy(&identity, 0, sizeof(zoxMatrix));
		view->Copy(&ortho, sizeof(zoxMatrix), sizeof(zoxMatrix));
		state.SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		state.ClearBuffer(7);
	}

	// The window's pixels, top row first.
	static std::vector<rgba_t> Screen() {
		// OpenGL returns the bottom row first. Row y of the result is therefore copied from row
		// FONT_GL_SIZE - 1 - y, so y 0 comes from row 127 and y 127 from row 0.
		std::vector<rgba_t> rows(FONT_GL_SIZE * FONT_GL_SIZE);
		zoxGL::gl.ReadPixels(0, 0, FONT_GL_SIZE, FONT_GL_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
		std::vector<rgba_t> flipped(FONT_GL_SIZE * FONT_GL_SIZE);
		for (int y = 0; y < FONT_GL_SIZE; ++y) {
			std::copy_n(rows.begin() + (FONT_GL_SIZE - 1 - y) * FONT_GL_SIZE, FONT_GL_SIZE, flipped.begin() + y * FONT_GL_SIZE);
		}
		return flipped;
	}

	// Where pixels with some of the channel lit lie (0 red, 1 green, 2 blue,
	// 3 any).
	static box_s LitBox(const std::vector<rgba_t>& screen, int channel) {
		box_s box;
		for (int y = 0; y < FONT_GL_SIZE; ++y) {
			for (int x = 0; x < FONT_GL_SIZE; ++x) {
				const rgba_t& p = screen[y * FONT_GL_SIZE + x];
				// Alpha stays out of the "any" test because the window is cleared with alpha 1.
				// Counting it would make the black background lit everywhere.
				const bool lit = channel == 3 ? (p[0] | p[1] | p[2]) != 0 : p[channel] != 0;
				if (lit) {
					box.Add(x, y);
				}
			}
		}
		return box;
	}

	// A 16 x 16 white atlas and a description over it: "a" 4 x 6, "b" 3 x 8
	// hanging 2 below the pen, pad width 1, lines 12 high.
	static zoxFont* WhiteBitmapFont(const char* name, const std::string& extra) {
		// The files have to exist before Alloc, which reads them by name. The 256 pixels are 16 x
		// 16, and each mapchar record gives code, x, y, width, height and vertical offset, so 97
		// is "a" and 98 is "b". The extra text goes ahead of the texture line, where a filter word
		// still affects the texture.
		WriteTGA("gfx/white16.tga", 16, 16, Solid(256, rgba_t{255, 255, 255, 255}));
		WriteFile(std::string("fonts/") + name + ".zfont",
			extra + "\ntexture \"gfx/white16.tga\"\npadwidth 1\nlineheight 12\nmapchar {\n"
					"  97 0 0 4 6 0\n"
					"  98 4 0 3 8 2\n"
					"}\n");
		return zoxFont::Alloc(name);
	}

	static void WriteFile(const std::string& name, const std::string& text) {
		WriteFileText(RendererGLEnvironment::base / name, text);
	}
};

// One string to draw. When centre is set, x is the middle of the text and not its left edge.
struct boxCase_s {
	const char* what;
	bool trueType;
	rhiTexFilterMode_t filter;
	const char* text;
	float x;
	float y;
	float scale;
	bool centre;
};

const boxCase_s kBoxes[] = {
	{"TrueType, nearest", true, RTFM_FONT_NEAREST, "Hello", 10, 20, 1, false},
	{"TrueType, distance field", true, RTFM_FONT_LINEAR, "Hello", 10, 20, 1, false},
	{"TrueType, descenders and two lines", true, RTFM_FONT_NEAREST, "Mug\nHop", 8, 30, 1, false},
	{"TrueType, scaled", true, RTFM_FONT_LINEAR, "Hum", 4, 10, 2, false},
	{"TrueType, centred", true, RTFM_FONT_NEAREST, "Wide", 64, 40, 1, true},
	{"bitmap", false, RTFM_FONT_NEAREST, "abba\nba", 10, 20, 2, false},
	{"bitmap, centred", false, RTFM_FONT_NEAREST, "ab", 64, 20, 3, true},
};

// GoogleTest finds this by argument type and uses it to name the parameter in messages; otherwise
// it would print the bytes of the struct.
void PrintTo(const boxCase_s& c, std::ostream* os) {
	*os << c.what;
}

// A glyph with a negative left bearing ("T", "j" in Vera) starting a line
// reaches left of the pen, so the strings start with upright letters.
class FontBox : public FontGL, public ::testing::WithParamInterface<boxCase_s> {};

// The measuring functions and the drawing code work out positions separately, so this holds them
// to each other: whatever is lit must lie in the rectangle that StringWidth and StringHeight
// promise.
TEST_P(FontBox, DrawnTextStaysInsideItsMeasuredBox) {
	const boxCase_s& c = GetParam();
	zoxFont* font = c.trueType ? zoxFont::AllocTrueType("fonts/Vera.ttf", 16.0f, true, c.filter)
							   : WhiteBitmapFont("white", "");
	ASSERT_TRUE(font->loaded) << app().printed;
	font->DrawString(c.text, c.x, c.y, c.scale, c.centre, zoxColor(255, 255, 255));
	const box_s lit = LitBox(Screen(), 3);
	ASSERT_GT(lit.count, 0) << c.what << ": nothing drawn";

	const float width = font->StringWidth(c.text, c.scale, 0);
	const float height = font->StringHeight(c.text, c.scale, 0);
	// Centred text starts on a whole pixel. For "ab" at scale 3 the width is (4 + 1 + 3 + 1) x 3 =
	// 27, so the left edge is floor(64 - 13.5) = 50.
	const float left = c.centre ? std::floor(c.x - width / 2.0f) : c.x;
	EXPECT_GE(lit.left, left) << c.what;
	// The lit edges are inclusive, so 1 is added before comparing with left + width, which is the
	// first column outside the box.
	EXPECT_LE(lit.right + 1, left + width) << c.what;
	EXPECT_GE(lit.top, c.y) << c.what;
	EXPECT_LE(lit.bottom + 1, c.y + height) << c.what;
	EXPECT_TRUE(app().assertions.empty());
}

INSTANTIATE_TEST_SUITE_P(Font, FontBox, ::testing::ValuesIn(kBoxes));

TEST_F(FontGL, BitmapQuadsCoverTheirCellsExactly) {
	zoxFont* font = WhiteBitmapFont("white", "");
	ASSERT_TRUE(font->loaded);
	// At scale 2 from (10, 20): "a" 8 x 12 at 10, "b" 6 x 16 at 10 + (4 + 1) x 2,
	// 4 lower; scales of 0.01 and below draw at 1.
	const struct {
		// At scale 2 "b" covers columns 20 to 25 and rows 24 to 39, which gives the right and
		// bottom edges. At scale 1 it covers columns 15 to 17 and rows 22 to 29. The last member
		// of the expected box is left at 0, as the area is compared instead.
		float scale;
		int area;
		box_s expected;
	} cases[] = {
		{2.0f, 8 * 12 + 6 * 16, {10, 20, 25, 39, 0}},
		{0.01f, 4 * 6 + 3 * 8, {10, 20, 17, 29, 0}},
	};
	for (const auto& c : cases) {
		// Clears the picture of the previous case, whose larger quads would otherwise be counted
		// too.
		PrepareScreen();
		font->DrawString("ab", 10.0f, 20.0f, c.scale, false, zoxColor(255, 255, 255));
		const box_s lit = LitBox(Screen(), 3);
		EXPECT_EQ(lit.count, c.area) << c.scale;
		EXPECT_EQ(lit.left, c.expected.left) << c.scale;
		EXPECT_EQ(lit.top, c.expected.top) << c.scale;
		EXPECT_EQ(lit.right, c.expected.right) << c.scale;
		EXPECT_EQ(lit.bottom, c.expected.bottom) << c.scale;
	}
}

TEST_F(FontGL, TheGradientRunsFromTopToBottom) {
	zoxFont* font = WhiteBitmapFont("white", "");
	font->DrawString("a", 10.0f, 20.0f, 4.0f, false, zoxColor(255, 0, 0), zoxColor(0, 0, 255));
	const std::vector<rgba_t> screen = Screen();
	// "a" is 6 high, so at scale 4 it fills rows 20 to 43, and column 12 lies within its 16
	// columns. The first and last rows are read. Their pixel centres sit half a row inside the
	// quad, so the colours are close to pure red and blue but not exact, hence the loose limits.
	const rgba_t top = screen[20 * FONT_GL_SIZE + 12];
	const rgba_t bottom = screen[(20 + 23) * FONT_GL_SIZE + 12];
	EXPECT_GT(top[0], 200);
	EXPECT_LT(top[2], 40);
	EXPECT_GT(bottom[2], 200);
	EXPECT_LT(bottom[0], 40);
}

TEST_F(FontGL, TheShadowIsTheTextMovedByItsOffset) {
	zoxFont* font = zoxFont::AllocTrueType("fonts/Vera.ttf", 16.0f, false, RTFM_FONT_NEAREST);
	ASSERT_TRUE(font->loaded);
	// Red text and a blue shadow let one screenshot be split by channel into the two shapes.
	font->DrawShadowedString("Hi", 20.0f, 30.0f, 1.0f, false, 3.0f, 2.0f, zoxColor(255, 0, 0), zoxColor(255, 0, 0),
		zoxColor(0, 0, 255), zoxColor(0, 0, 255));
	const std::vector<rgba_t> screen = Screen();
	const box_s text = LitBox(screen, 0);
	const box_s shadow = LitBox(screen, 2);
	ASSERT_GT(text.count, 0);
	ASSERT_GT(shadow.count, 0);
	// The text covers the shadow where they meet: only the far edges compare.
	EXPECT_EQ(shadow.right, text.right + 3);
	EXPECT_EQ(shadow.bottom, text.bottom + 2);
	// The shadow moves right, so the leftmost pixel of any colour must belong to the text.
	EXPECT_EQ(text.left, LitBox(screen, 3).left);
}

TEST_F(FontGL, NothingIsDrawnForEmptyTextOrAnUnloadedFont) {
	zoxFont* font = zoxFont::AllocTrueType("fonts/Vera.ttf", 16.0f, false, RTFM_FONT_NEAREST);
	zoxFont* missing = zoxFont::Alloc("nothere");
	ASSERT_TRUE(font->loaded);
	ASSERT_FALSE(missing->loaded);
	// Taken after both fonts were requested, so only the draw calls can change them. Comparing the
	// vertex count and the last range as well as the screen also catches quads that were queued
	// without showing.
	const uint32_t vertices = zoxRender::cVertexBatch->VertexCount();
	const zoxBatchedVertices::drawRange_s drawn = zoxRender::cVertexBatch->LastDrawnRange();
	font->DrawString("", 10.0f, 10.0f, 1.0f, false, zoxColor(255, 255, 255));
	font->DrawShadowedString("", 10.0f, 10.0f, 1.0f, true, 1.0f, 1.0f, zoxColor(255, 255, 255), zoxColor(255, 255, 255));
	missing->DrawString("text", 10.0f, 10.0f, 1.0f, false, zoxColor(255, 255, 255));
	EXPECT_EQ(zoxRender::cVertexBatch->VertexCount(), vertices);
	EXPECT_EQ(zoxRender::cVertexBatch->LastDrawnRange().indexCount, drawn.indexCount);
	EXPECT_EQ(zoxRender::cVertexBatch->LastDrawnRange().firstIndex, drawn.firstIndex);
	EXPECT_EQ(LitBox(Screen(), 3).count, 0);
}

TEST_F(FontGL, TheTextureTakesTheFilterReadBeforeIt) {
	// The two cases use different names because a font is cached by name, and the second would
	// otherwise get the first one's settings.
	const struct {
		const char* name;
		const char* before; // goes ahead of "texture"
		const char* after;
		rhiTexFilterMode_t fontFilter;
		rhiTexFilterMode_t textureFilter;
	} cases[] = {
		{"filterfirst", "filter linear", "", RTFM_FONT_LINEAR, RTFM_FONT_LINEAR},
		{"texturefirst", "", "filter linear", RTFM_FONT_LINEAR, RTFM_FONT_NEAREST},
	};
	for (const auto& c : cases) {
		WriteTGA(std::string("gfx/") + c.name + ".tga", 4, 4, Solid(16, rgba_t{255, 255, 255, 255}));
		WriteFile(std::string("fonts/") + c.name + ".zfont",
			std::string(c.before) + "\ntexture \"gfx/" + c.name + ".tga\"\n" + c.after + "\n");
		zoxFont* font = zoxFont::Alloc(c.name);
		ASSERT_TRUE(font->loaded) << c.name << app().printed;
		ASSERT_TRUE(font->texture) << c.name;
		EXPECT_EQ(font->filter, c.fontFilter) << c.name;
		EXPECT_EQ(font->texture->GetFilterMode(), c.textureFilter) << c.name;
		// Neither description has a line height or cells, and the reader then settles on 1.
		EXPECT_FLOAT_EQ(font->lineHeight, 1.0f) << c.name;
	}
}

TEST_F(FontGL, ASizeIsRasterisedOnceWithTheFirstSettings) {
	// The file and the size alone form the key. The second request differs in its distance field
	// and filter arguments, yet gets the first entry unchanged.
	zoxFont* first = zoxFont::AllocTrueType("fonts/Vera.ttf", 12.0f, true, RTFM_FONT_LINEAR);
	zoxFont* again = zoxFont::AllocTrueType("fonts/Vera.ttf", 12.0f, false, RTFM_FONT_NEAREST);
	ASSERT_TRUE(first->loaded);
	EXPECT_EQ(again, first);
	EXPECT_EQ(first->filter, RTFM_FONT_LINEAR);
	EXPECT_FALSE(first->noSDF);
	EXPECT_STREQ(first->name.c_str(), "fonts/Vera_12.000000");
	ASSERT_TRUE(first->texture);
	EXPECT_EQ(first->texture->GetFilterMode(), RTFM_FONT_LINEAR);
	const int32_t side = first->texture->GetTextureWidth();
	EXPECT_EQ(first->texture->GetTextureHeight(), side);
	EXPECT_GE(side, 4);
	// A power of two shares no bit with the number below it, as in 256 & 255 = 0. Zero would pass
	// as well, which the check for at least 4 rules out.
	EXPECT_EQ(side & (side - 1), 0) << "the atlas side is a power of two";
}

TEST_F(FontGL, TheDistanceFieldProgramLinks) {
	ASSERT_TRUE(g_cDistanceFieldShader.IsInitialised());
	zoxRHIShader* program = g_cDistanceFieldShader.GetProgram();
	ASSERT_NE(program, nullptr);
	EXPECT_FALSE(program->LinkFailed()) << app().printed;
	// A program that failed to load could be replaced by the default one and still look linked, so
	// the two pointers are compared.
	EXPECT_NE(program, zoxRHI::cShaders->LoadShaderProgram("progs/default")) << "fell back on the default program";
}

TEST_F(FontGL, TrueTypeAtlasesAreRebuiltAfterARestart) {
	zoxFont* font = zoxFont::AllocTrueType("fonts/Vera.ttf", 16.0f, false, RTFM_FONT_NEAREST);
	ASSERT_TRUE(font->loaded);
	// Held, so that the new atlas cannot take the old one's address.
	const zoxTexturePtr before = font->texture;
	VideoRestart();
	// The viewport, blending and matrices were set before the restart, so they are set again
	// before anything is drawn.
	PrepareScreen();
	ASSERT_TRUE(font->loaded);
	ASSERT_TRUE(font->texture);
	EXPECT_NE(font->texture.Get(), before.Get()) << "the atlas was not made again";
	EXPECT_NE(font->texture->GetRHITexture(), nullptr);
	font->DrawString("Hello", 10.0f, 20.0f, 1.0f, false, zoxColor(255, 255, 255));
	EXPECT_GT(LitBox(Screen(), 3).count, 0);
}

}
