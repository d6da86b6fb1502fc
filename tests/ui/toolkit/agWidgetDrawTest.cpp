// What widgets and windows ask the driver to draw.
#include "agDriverRecorder.h"

using namespace agtest;

namespace {

// Each test builds a window, renders it through a recording driver and compares the text lines the
// driver logged, or the pixels it kept, with what the widgets should have asked for.
// AG_WindowUpdate does the layout, so it runs before positions are read; Frame then draws once and
// returns that frame's log, which Matching narrows to one kind of call. Texture ids count up from
// 1 with each upload, and the tests use them to tell an old texture from its replacement. The
// recorder outlives single frames, so what one frame uploads is still there for the next.
class agWidgetDraw : public RecorderTest {
protected:
	// Keeps the log's order, so results can be compared as whole sequences. A prefix that ends in
	// a space closes the number before it: "UploadTexture 2 " does not match an upload with id 20.
	// A line shorter than the prefix simply does not match.
	static std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& prefix) {
		std::vector<std::string> out;
		for (const std::string& line : log) {
			if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
		}
		return out;
	}
};

TEST_F(agWidgetDraw, ALabelUploadsOnceAndReplacesItsTextureOnChange) {
	ag_window* win = Shown(AG_Rect{10, 10, 200, 100});
	ag_label* label = AG_LabelNewS(win, 0, "Hi");
	AG_WindowUpdate(win);
	const auto first = Frame();
	// Nothing changes between the two frames, so any upload here would mean the cached surface was
	// thrown away.
	const auto second = Frame();
	EXPECT_EQ(Matching(first, "UploadTexture").size(), 1u);
	EXPECT_EQ(Matching(second, "UploadTexture").size(), 0u) << "the second frame reuses the texture";
	EXPECT_EQ(Matching(second, "BlitSurfaceFrom 1 ").size(), 1u);
	EXPECT_EQ(Matching(first, "BlitSurfaceFrom 1 null " + std::to_string(label->wid.rView.x1) + "," +
							 std::to_string(label->wid.rView.y1))
				  .size(),
		1u)
		<< "left and top: at the label's corner";
	// A new text has to replace the surface and its texture together: the next frame drops id 1
	// and uploads id 2.
	AG_LabelTextS(label, "Ho");
	const auto third = Frame();
	EXPECT_EQ(Matching(third, "DeleteTexture 1").size(), 1u) << "the old text's texture goes";
	EXPECT_EQ(Matching(third, "UploadTexture 2 ").size(), 1u);
	EXPECT_EQ(Recorder().textures.size(), 1u) << "only the current text stays uploaded";
	ASSERT_EQ(AG_SetStyle(label, "color", "#FF0000"), 0);
	AG_WindowUpdate(win);
	const auto fourth = Frame();
	EXPECT_EQ(Matching(fourth, "DeleteTexture 2").size(), 1u) << "a colour change renders again";
	// The ids grow, so the last entry is the newest upload, the one made after the colour change.
	const picture_t& text = Recorder().textures.rbegin()->second;
	bool red = false;
	// One pixel with more than half alpha, full red and no green is enough; faint pixels at the
	// glyph edges are skipped because they prove little.
	for (const AG_Color& c : text.pixels) red = red || (c.a > 128 && c.r == 255 && c.g == 0);
	EXPECT_TRUE(red) << "the new surface is in the new colour";
}

TEST_F(agWidgetDraw, LabelPlacementFollowsJustifyAndValign) {
	struct {
		ag_text_justify justify;
		ag_text_valign valign;
		int fx, fy; // 0 start, 1 centre, 2 end
	} const cases[] = {
		{AG_TEXT_LEFT, AG_TEXT_TOP, 0, 0},
		{AG_TEXT_CENTER, AG_TEXT_MIDDLE, 1, 1},
		{AG_TEXT_RIGHT, AG_TEXT_BOTTOM, 2, 2},
	};
	for (const auto& c : cases) {
		ag_window* win = Shown(AG_Rect{10, 10, 200, 100});
		ag_label* label = AG_LabelNewS(win, AG_LABEL_EXPAND, "Mid");
		AG_LabelJustify(label, c.justify);
		AG_LabelValign(label, c.valign);
		AG_WindowUpdate(win);
		// The surface read below exists only once the label has been drawn, so one frame runs
		// before the measured one.
		Frame();
		const AG_Surface* su = label->wid.surfaces[label->surface].surface;
		// The spare space is multiplied before it is halved: with 31 pixels to spare, start gives
		// 0, centre 31 * 1 / 2 = 15 and end 31 * 2 / 2 = 31.
		const int x = label->wid.rView.x1 + (label->wid.w - su->w) * c.fx / 2;
		const int y = label->wid.rView.y1 + (label->wid.h - su->h) * c.fy / 2;
		const auto log = Frame();
		EXPECT_EQ(Matching(log, "BlitSurfaceFrom").size(), 1u);
		// at() throws on an empty result, where an index would read past the end after the failed
		// size check.
		EXPECT_EQ(Matching(log, "BlitSurfaceFrom").at(0),
			"BlitSurfaceFrom " + std::to_string(label->wid.surfaces[label->surface].texture) + " null " +
				std::to_string(x) + "," + std::to_string(y));
		// Without this the next case's frame would also hold this window's label, and the count of
		// one blit would be wrong.
		AG_ObjectDestroy(win);
	}
}

TEST_F(agWidgetDraw, FrameDepthPicksTheLitAndShadedSides) {
	// Box background 56,56,64: high +40, low -40.
	struct {
		// The sign swaps the two colours. With the background above, high is 56 + 40 = 96 (60 in
		// hex) and 64 + 40 = 104 (68); low is 16 (10) and 24 (18).
		int depth;
		const char* lit;
		const char* shade;
	} const cases[] = {{1, "#606068FF", "#101018FF"}, {-1, "#101018FF", "#606068FF"}};
	for (const auto& c : cases) {
		// A plain window without background draws no lines of its own, so each DrawLine in the log
		// comes from the box.
		ag_window* win = Shown(AG_Rect{0, 0, 100, 60}, AG_WINDOW_PLAIN | AG_WINDOW_NOBACKGROUND);
		ag_box* box = AG_BoxNewVert(win, AG_BOX_EXPAND | AG_BOX_FRAME);
		AG_BoxSetDepth(box, c.depth);
		AG_WindowUpdate(win);
		const auto log = Frame();
		// Top, left, bottom, right, in drawing order. The box fills the 100 x 60 window, so its
		// last column is 99 and its last row 59.
		const std::vector<std::string> lines = {
			std::string("DrawLineH 0 99 0 ") + c.lit,
			std::string("DrawLineV 0 0 59 ") + c.lit,
			std::string("DrawLineH 0 99 59 ") + c.shade,
			std::string("DrawLineV 99 0 59 ") + c.shade,
		};
		std::vector<std::string> drawn = Matching(log, "DrawLine");
		EXPECT_EQ(drawn, lines) << "depth " << c.depth;
		AG_BoxSetDepth(box, 0);
		EXPECT_TRUE(Matching(Frame(), "DrawLine").empty()) << "depth 0 draws no frame";
		AG_ObjectDestroy(win);
	}
}

TEST_F(agWidgetDraw, TranslucentFillsAreBlended) {
	ag_window* win = Shown(AG_Rect{0, 0, 100, 60}, AG_WINDOW_PLAIN | AG_WINDOW_NOBACKGROUND);
	test_block* b = BlockNew(win, 10, 10);
	AG_WindowUpdate(win);
	// Set after the layout, since a colour does not affect sizes. Alpha 128 shows up as 80 at the
	// end of the logged colour.
	b->fill = AG_Color{255, 0, 0, 128};
	const auto log = Frame();
	EXPECT_EQ(Matching(log, "DrawRectBlended").size(), 1u);
	EXPECT_EQ(Matching(log, "DrawRectBlended").at(0), "DrawRectBlended 0,0,10,10 #FF000080 2 5");
	// Only the alpha changes, so the same rectangle must move from the blended call to the plain
	// one.
	b->fill.a = 255;
	EXPECT_EQ(Matching(Frame(), "DrawRectFilled 0,0,10,10 #FF0000FF").size(), 1u) << "an opaque fill is not blended";
}

TEST_F(agWidgetDraw, NothingIsDrawnOutsideTheRenderingContextOrWhenHidden) {
	ag_window* win = Shown(AG_Rect{0, 0, 100, 60});
	test_block* b = BlockNew(win, 10, 10);
	b->fill = AG_Color{255, 0, 0, 255};
	AG_WindowUpdate(win);
	// Setting up the window may have logged calls already; from here only the direct draw below
	// can add any.
	Recorder().log.clear();
	agRenderingContext = 0;
	AG_WidgetDraw(win);
	// The streamed message is evaluated only when the check fails, so front() is not called on an
	// empty log.
	EXPECT_TRUE(Recorder().log.empty()) << Recorder().log.front();
	AG_WidgetHide(b);
	EXPECT_TRUE(Matching(Frame(), "DrawRectFilled 1,1,10,10").empty()) << "a hidden widget is not drawn";
	AG_WidgetShow(b);
	// The undersize mark is set by hand, and the block must still appear in the next frame.
	b->wid.flags |= AG_WIDGET_UNDERSIZE;
	EXPECT_FALSE(Matching(Frame(), "DrawRectFilled 1,1,10,10").empty()) << "showing lays the window out again";
}

TEST_F(agWidgetDraw, CanvasShowsWindowsClippedToTheirClientArea) {
	Recorder().canvasMode = true;
	ag_window* win = Shown(AG_Rect{10, 10, 100, 60});
	test_block* inside = BlockNew(win, 10, 10);
	inside->fill = AG_Color{255, 0, 0, 255};
	// Far larger than its 100 x 60 window, so without clipping it would paint over everything to
	// the right and below.
	test_block* overflow = BlockNew(win, 300, 300);
	overflow->fill = AG_Color{0, 0, 255, 255};
	AG_WindowUpdate(win);
	Frame();
	const picture_t& canvas = Recorder().canvas;
	// The window covers x 10 to 109 and y 10 to 69. So 150,40 is beyond its right side but within
	// the big block's 300 pixels, and y 66 is still in the window but below its client area.
	struct {
		int x, y;
		AG_Color expected;
		const char* what;
	} const probes[] = {
		{15, 15, {255, 0, 0, 255}, "the block"},
		{50, 40, {0, 0, 255, 255}, "the big block inside the client area"},
		{5, 5, {0, 0, 0, 255}, "outside the window"},
		{150, 40, {0, 0, 0, 255}, "the big block is clipped at the window's side"},
		{50, 66, {14, 14, 18, 255}, "the bottom strip shows the translucent background, not the block"},
	};
	for (const auto& p : probes) {
		const AG_Color got = canvas.At(p.x, p.y);
		EXPECT_EQ(ColorText(got), ColorText(p.expected)) << p.what;
	}
}

TEST_F(agWidgetDraw, ForgottenTexturesAreUploadedAgainWithoutDeleting) {
	ag_window* win = Shown(AG_Rect{10, 10, 200, 100});
	AG_LabelNewS(win, 0, "Hi");
	AG_WindowUpdate(win);
	EXPECT_EQ(Matching(Frame(), "UploadTexture 1 ").size(), 1u);
	ag_glyph* glyph = AG_TextRenderGlyph('A');
	ASSERT_NE(glyph, nullptr);
	// An id set by hand, with no upload behind it, to show that the glyph cache is reset as well
	// as the widgets' surfaces.
	glyph->texture = 7;
	// A graphics restart: the driver's textures are gone.
	Recorder().textures.clear();
	// Must follow the loss of the textures and come before the next frame; a label still holding
	// id 1 would blit a texture that is gone.
	AG_ForgetTextures();
	EXPECT_EQ(glyph->texture, 0u) << "glyph textures are forgotten too";
	const auto log = Frame();
	// The recorder goes on counting after its textures are cleared, so the new upload is 2 and
	// cannot be mistaken for the old 1.
	EXPECT_EQ(Matching(log, "UploadTexture 2 ").size(), 1u);
	EXPECT_TRUE(Matching(log, "DeleteTexture").empty()) << "forgotten textures are not deleted";
	EXPECT_EQ(Matching(log, "BlitSurfaceFrom 2 ").size(), 1u);
}

}
