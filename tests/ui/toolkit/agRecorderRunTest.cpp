// A scripted session against the recording driver: two windows, nested
// boxes, a modal window and a border drag, checked against allocation and
// drawing-log tables, with balanced clip and blend stacks every frame.
#include "agDriverRecorder.h"

using namespace agtest;

namespace {

// One expected rectangle, with the name to print when it does not match.
struct alloc_row_t {
	const char* name;
	ag_widget* widget;
	AG_Rect view; // absolute
};

// True when `expected` appears in `log` in order; each row is a line prefix.
bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected, std::string* missing) {
	// Moves forward only, so a wanted row that occurs just before the previous match counts as
	// missing. Lines between matches are skipped, which lets a table list the calls that matter.
	size_t at = 0;
	for (const std::string& want : expected) {
		while (at < log.size() && log[at].compare(0, want.size(), want) != 0) ++at;
		if (at == log.size()) {
			*missing = want;
			return false;
		}
		// Stepping past the match means two equal rows need two separate log lines.
		++at;
	}
	return true;
}

// Uses the same comma-separated form as the driver's log, so it serves both for building log rows
// and for comparing allocations with a readable failure message.
std::string Rect(int x, int y, int w, int h) {
	return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
}

class agRecorderRun : public RecorderTest {
protected:
	void CheckAllocations(const std::vector<alloc_row_t>& rows, const char* when) {
		for (const alloc_row_t& row : rows) {
			const AG_Rect2& v = row.widget->rView;
			EXPECT_EQ(Rect(v.x1, v.y1, v.w, v.h), Rect(row.view.x, row.view.y, row.view.w, row.view.h))
				<< when << ": " << row.name;
		}
	}
	void CheckLog(const std::vector<std::string>& log, const std::vector<std::string>& expected, const char* when) {
		std::string missing;
		EXPECT_TRUE(InOrder(log, expected, &missing)) << when << ": no \"" << missing << "\" where expected";
	}
};

// Global because the handler is a lambda without captures, passed as a plain function.
int g_alphaClicks = 0;

TEST_F(agRecorderRun, TwoWindowsNestedBoxesAModalWindowAndABorderDrag) {
	// Alpha: title bar, a vertical box holding a row (label-sized block and a
	// filling block), a separator and a block.
	ag_window* alpha = AG_WindowNew(0);
	AG_WindowSetCaptionS(alpha, "Alpha");
	ag_box* outer = AG_BoxNewVert(alpha, AG_BOX_EXPAND);
	ag_box* row = AG_BoxNewHoriz(outer, AG_BOX_HFILL);
	AG_BoxSetPadding(row, 0);
	AG_BoxSetSpacing(row, 5);
	test_block* b1 = BlockNew(row, 40, 20);
	test_block* b2 = BlockNew(row, 30, 10, AG_WIDGET_HFILL);
	ag_separator* sep = AG_SeparatorNewHoriz(outer);
	test_block* b3 = BlockNew(outer, 50, 30);
	// Shows up in the drawing log as #C80000FF, which identifies this block's rectangle.
	b3->fill = AG_Color{200, 0, 0, 255};
	AG_SetEvent(b3, agEvents::MouseButtonDown, [](AG_Event*) { ++g_alphaClicks; }, nullptr);
	AG_WindowSetGeometryRect(alpha, AG_Rect{20, 30, 300, 200}, 1);

	// Beta: no title bar, a label over a filling block.
	ag_window* beta = AG_WindowNew(AG_WINDOW_NOTITLE);
	AG_WindowSetCaptionS(beta, "Beta");
	ag_label* label = AG_LabelNewS(beta, 0, "Beta");
	test_block* fill = BlockNew(beta, 10, 10, AG_WIDGET_EXPAND);
	AG_WindowSetGeometryRect(beta, AG_Rect{350, 50, 200, 100}, 1);

	AG_WindowShow(alpha);
	AG_WindowShow(beta);
	Advance();
	Advance();
	ASSERT_EQ(agWindowFocused, beta) << "the window shown last asked for the focus last";
	g_alphaClicks = 0;

	// Title and label heights depend on the font, so the expected coordinates below are written in
	// terms of T and labelH.
	const int T = alpha->titleHeight;
	ASSERT_EQ(T, alpha->wid.font->lineskip + 4);
	int labelH = 0;
	{
		ag_size_req r;
		AG_WidgetSizeReq(label, &r);
		labelH = r.h;
	}
	// Alpha's content starts one pixel inside its frame and below the title: 20 + 1 and 30 + 1 +
	// T. The outer box pads by 4, giving x 25 and width 298 - 8 = 290. In the row, b2 starts at 25
	// + 40 + 5 = 70 and takes the remaining 290 - 45 = 245, but keeps its height of 10 as it fills
	// only horizontally. The outer box spaces its children by 2, so the separator is at 35 + 20 +
	// 2 = 57 and b3 at 57 + 10 + 2 = 69, plus T.
	CheckAllocations(
		{
			{"alpha", &alpha->wid, {20, 30, 300, 200}},
			{"outer box", &outer->wid, {21, 31 + T, 298, 193 - T}},
			{"row", &row->wid, {25, 35 + T, 290, 20}},
			{"b1", &b1->wid, {25, 35 + T, 40, 20}},
			{"b2 fills the row", &b2->wid, {70, 35 + T, 245, 10}},
			{"separator", &sep->wid, {25, 57 + T, 290, 10}},
			{"b3", &b3->wid, {25, 69 + T, 50, 30}},
			{"beta", &beta->wid, {350, 50, 200, 100}},
			{"label", &label->wid, {351, 51, label->wid.w, labelH}},
			{"fill", &fill->wid, {351, 51 + labelH, 198, 93 - labelH}},
		},
		"after showing");

	const auto frame1 = Frame();
	// Windows are drawn back to front, so Alpha comes before Beta, which was shown last. The
	// separator's two lines sit in the middle of its 10 pixels, at offsets 4 and 5, and run from x
	// 25 to 25 + 290 - 1 = 314 inclusive.
	CheckLog(frame1,
		{
			"BeginRendering",
			"RenderWindow Alpha",
			"DrawRectBlended " + Rect(20, 30, 300, 200) + " #101014E0 2 5",
			"DrawRectFilled " + Rect(21, 31, 298, T) + " #282830FF",
			"UploadTexture 1 ",
			"BlitSurfaceFrom 1 null 25,",
			"PushClipRect " + Rect(21, 31 + T, 298, 193 - T),
			"DrawLineH 25 314 " + std::to_string(57 + T + 4) + " #707078FF",
			"DrawLineH 25 314 " + std::to_string(57 + T + 5) + " #9898A0FF",
			"DrawRectFilled " + Rect(25, 69 + T, 50, 30) + " #C80000FF",
			"PopClipRect",
			"RenderWindow Beta",
			"DrawRectBlended " + Rect(350, 50, 200, 100) + " #101014E0 2 5",
			"PushClipRect " + Rect(351, 51, 198, 93),
			"UploadTexture 2 ",
			"BlitSurfaceFrom 2 null 351,51",
			"PopClipRect",
			"EndRendering",
		},
		"frame 1");
	EXPECT_EQ(Count(frame1, "DrawRectFilled " + Rect(21, 31, 298, T) + " #004818FF"), 0)
		<< "Alpha is not focused yet";

	// A click in Alpha's block: delivered, and Alpha comes forward at the tick.
	EXPECT_EQ(Click(30, 75 + T), 1);
	EXPECT_EQ(g_alphaClicks, 1);
	Advance();
	EXPECT_EQ(agWindowFocused, alpha);
	// The last entry is the front window.
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{beta, alpha}));
	const auto frame2 = Frame();
	CheckLog(frame2,
		{"RenderWindow Beta", "RenderWindow Alpha", "DrawRectFilled " + Rect(21, 31, 298, T) + " #004818FF",
			"EndRendering"},
		"frame 2");
	// The caption and label textures uploaded in frame 1 are reused.
	EXPECT_EQ(Count(frame2, "UploadTexture"), 0) << "nothing is uploaded twice";

	// A modal window: drawn after every other, and the only one taking input.
	ag_window* modal = AG_WindowNew(AG_WINDOW_NOTITLE | AG_WINDOW_MODAL);
	AG_WindowSetCaptionS(modal, "Modal");
	AG_WindowSetGeometryRect(modal, AG_Rect{250, 300, 100, 60}, 1);
	AG_WindowShow(modal);
	Advance();
	Advance();
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{beta, alpha, modal}));
	// The same point that reached b3 before now finds no receiver.
	EXPECT_EQ(Click(30, 75 + T), 0);
	EXPECT_EQ(g_alphaClicks, 1) << "the modal window keeps the click from Alpha";
	const auto frame3 = Frame();
	CheckLog(frame3, {"RenderWindow Beta", "RenderWindow Alpha", "RenderWindow Modal", "EndRendering"}, "frame 3");
	EXPECT_EQ(Count(frame3, "RenderWindow Modal"), 1) << "a modal window is drawn once";
	AG_WindowHide(modal);
	Advance();
	EXPECT_EQ(agWindowFocused, alpha) << "the focus goes back when the modal window hides";

	// A border drag on Beta's right corner.
	Motion(545, 147);
	// Beta ends at x 550 and y 150, so the pointer is 5 pixels from the right edge and 3 from the
	// bottom. The resize cursor must show while hovering, before the button goes down.
	EXPECT_EQ(drv->drv.activeCursor, drv->drv.cursors[AG_LRDIAG_CURSOR]);
	EXPECT_EQ(Press(545, 147), 1);
	// Moves by 20 and 10 while the button is held, and the window grows by the same amounts.
	Motion(565, 157);
	Release(565, 157);
	Advance();
	// Beta goes from 200 by 100 to 220 by 110 with its origin fixed. The filling block takes all
	// of the growth: 198 + 20 wide and 93 + 10 high, less the label.
	CheckAllocations(
		{
			{"beta", &beta->wid, {350, 50, 220, 110}},
			{"fill", &fill->wid, {351, 51 + labelH, 218, 103 - labelH}},
			{"alpha unchanged", &alpha->wid, {20, 30, 300, 200}},
		},
		"after the drag");
	const auto frame4 = Frame();
	CheckLog(frame4,
		{"RenderWindow Alpha", "RenderWindow Beta", "DrawRectBlended " + Rect(350, 50, 220, 110) + " #101014E0 2 5",
			"PushClipRect " + Rect(351, 51, 218, 103), "PopClipRect", "EndRendering"},
		"frame 4");
	EXPECT_EQ(agWindowFocused, beta) << "pressing a window's border asks for its focus";
	// One for each Frame() call above, so ticks alone draw nothing.
	EXPECT_EQ(Recorder().frames, 4);
	EXPECT_EQ(Recorder().unbalancedFrames, 0);
}

}
