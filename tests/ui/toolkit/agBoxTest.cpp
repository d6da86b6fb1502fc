// Box arithmetic and the stock widgets' size requests.
#include "agDriverRecorder.h"

using namespace agtest;

namespace {

// What one child asks for: the size its test_block requests and the flags or-ed into the widget,
// of which the rows use the two fill flags and HIDE.
struct child_t {
	int w, h;
	unsigned flags;
};
// Where a child must end up after the allocation. `refused` is the expected state of its
// AG_WIDGET_UNDERSIZE flag, set when the child would start beyond the inner edge.
struct placed_t {
	int x, y, w, h;
	bool refused;
};

struct box_case_t {
	const char* what;
	ag_box_type type;
	unsigned boxFlags;
	int padding, spacing; // -1 keeps the default
	int hAlign, vAlign;
	int boxW, boxH;
	std::vector<child_t> children;
	std::vector<placed_t> expected; // hidden children have no row
};

const unsigned H = AG_WIDGET_HFILL, V = AG_WIDGET_VFILL, HIDE = AG_WIDGET_HIDE;

// The rows rest on the defaults, padding 4 and spacing 2, so a 100 wide box has 92 inside.
// Homogeneous: 92 less two gaps is 88, giving 29, 29 and the remaining 30. Fill: 92 less two gaps
// and the fixed 20 is 68, so 34 each, whatever the fill children requested; a fixed 21 leaves 67,
// split 33 and 34. Centred: the content is 32 wide and starts at 4 + 60 / 2 = 34; right-aligned it
// starts at 4 + 60 = 64.
const box_case_t kBoxCases[] = {
	{"horizontal packs from the left", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 100, 40, {{10, 10, 0}, {20, 5, 0}},
		{{4, 4, 10, 10, false}, {16, 4, 20, 5, false}}},
	{"vertical packs from the top", AG_BOX_VERT, 0, -1, -1, 0, 0, 100, 60, {{10, 10, 0}, {20, 5, 0}},
		{{4, 4, 10, 10, false}, {4, 16, 20, 5, false}}},
	{"no padding, no spacing", AG_BOX_HORIZ, 0, 0, 0, 0, 0, 100, 40, {{10, 10, 0}, {20, 5, 0}},
		{{0, 0, 10, 10, false}, {10, 0, 20, 5, false}}},
	{"homogeneous shares, last takes the rest", AG_BOX_HORIZ, AG_BOX_HOMOGENOUS, -1, -1, 0, 0, 100, 40,
		{{10, 10, 0}, {10, 10, 0}, {10, 10, 0}}, {{4, 4, 29, 10, false}, {35, 4, 29, 10, false}, {66, 4, 30, 10, false}}},
	{"fill children share the leftover", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 100, 40, {{10, 10, H}, {20, 10, 0}, {10, 10, H}},
		{{4, 4, 34, 10, false}, {40, 4, 20, 10, false}, {62, 4, 34, 10, false}}},
	{"odd leftover goes to the last fill child", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 100, 40,
		{{10, 10, H}, {21, 10, 0}, {10, 10, H}}, {{4, 4, 33, 10, false}, {39, 4, 21, 10, false}, {62, 4, 34, 10, false}}},
	{"vertical fill uses VFILL", AG_BOX_VERT, 0, -1, -1, 0, 0, 40, 100, {{10, 10, V}, {10, 10, H}},
		{{4, 4, 10, 80, false}, {4, 86, 32, 10, false}}},
	{"centred start", AG_BOX_HORIZ, 0, -1, -1, AG_BOX_CENTER, 0, 100, 40, {{10, 10, 0}, {20, 10, 0}},
		{{34, 4, 10, 10, false}, {46, 4, 20, 10, false}}},
	{"right-aligned start", AG_BOX_HORIZ, 0, -1, -1, AG_BOX_RIGHT, 0, 100, 40, {{10, 10, 0}, {20, 10, 0}},
		{{64, 4, 10, 10, false}, {76, 4, 20, 10, false}}},
	{"across: centred, bottom and filling", AG_BOX_HORIZ, 0, -1, -1, 0, AG_BOX_CENTER, 100, 40,
		{{10, 10, 0}, {10, 10, V}}, {{4, 15, 10, 10, false}, {16, 4, 10, 32, false}}},
	{"across: bottom", AG_BOX_HORIZ, 0, -1, -1, 0, AG_BOX_BOTTOM, 100, 40, {{10, 10, 0}},
		{{4, 26, 10, 10, false}}},
	{"hidden children take no room", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 100, 40, {{10, 10, 0}, {20, 10, HIDE}, {10, 10, 0}},
		{{4, 4, 10, 10, false}, {16, 4, 10, 10, false}}},
	{"overflow is cut at the inner edge", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 30, 40, {{10, 10, 0}, {20, 10, 0}},
		{{4, 4, 10, 10, false}, {16, 4, 10, 10, false}}},
	{"a child starting past the edge is refused", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 30, 40,
		{{10, 10, 0}, {10, 10, 0}, {10, 10, 0}}, {{4, 4, 10, 10, false}, {16, 4, 10, 10, false}, {28, 4, 0, 10, true}}},
	{"too tall a child is cut across", AG_BOX_HORIZ, 0, -1, -1, 0, 0, 100, 40, {{10, 50, 0}},
		{{4, 4, 10, 32, false}}},
};

class agBoxLayout : public RecorderTest, public ::testing::WithParamInterface<box_case_t> {};

// Builds the row's box without a parent, gives it its size directly and compares each visible
// child's rectangle, so no window or frame takes part.
TEST_P(agBoxLayout, PlacesChildren) {
	const box_case_t& c = GetParam();
	ag_box* box = AG_BoxNew(nullptr, c.type, c.boxFlags);
	// A negative value skips the setter, which keeps the box's own default under test; 0 is a real
	// setting and goes through.
	if (c.padding >= 0) AG_BoxSetPadding(box, c.padding);
	if (c.spacing >= 0) AG_BoxSetSpacing(box, c.spacing);
	AG_BoxSetHorizAlign(box, c.hAlign);
	AG_BoxSetVertAlign(box, c.vAlign);
	std::vector<test_block*> placed;
	for (const child_t& child : c.children) {
		test_block* b = BlockNew(box, child.w, child.h, child.flags);
		// Hidden children are still created in the box but not listed, so `placed` and `expected`
		// can be walked with one index.
		if (!(child.flags & HIDE)) placed.push_back(b);
	}
	ag_size_alloc a = {c.boxW, c.boxH, 0, 0};
	AG_WidgetSizeAlloc(box, &a);
	// Must stop the test on a mismatch: the loop below indexes `expected` by the positions of
	// `placed`.
	ASSERT_EQ(placed.size(), c.expected.size());
	for (size_t i = 0; i < placed.size(); ++i) {
		const placed_t& e = c.expected[i];
		const ag_widget& w = placed[i]->wid;
		EXPECT_EQ((std::vector<int>{w.x, w.y, w.w, w.h}), (std::vector<int>{e.x, e.y, e.w, e.h}))
			<< c.what << ": child " << i;
		// In the 30 wide box the inner edge is 30 - 4 = 26. A child at 16 is cut to the 10 left
		// and counts as placed, while the one at 28 gets width 0 and the flag.
		EXPECT_EQ((w.flags & AG_WIDGET_UNDERSIZE) != 0, e.refused) << c.what << ": child " << i;
	}
	AG_ObjectDestroy(box);
}

INSTANTIATE_TEST_SUITE_P(Cases, agBoxLayout, ::testing::ValuesIn(kBoxCases));

class agBoxRequest : public RecorderTest {};

// The request is the sum of the children along the box plus gaps, by the largest child across,
// plus padding on both sides. Hiding the second child removes its size and its gap: the horizontal
// width falls from 10 + 20 + 2 + 8 = 40 to 10 + 8 = 18.
TEST_F(agBoxRequest, SumsAlongAndTakesTheLargestAcross) {
	struct {
		ag_box_type type;
		bool hideSecond;
		int w, h;
	} const cases[] = {
		{AG_BOX_HORIZ, false, 10 + 20 + 2 + 8, 10 + 8},
		{AG_BOX_VERT, false, 20 + 8, 10 + 5 + 2 + 8},
		{AG_BOX_HORIZ, true, 10 + 8, 10 + 8},
	};
	for (const auto& c : cases) {
		ag_box* box = AG_BoxNew(nullptr, c.type, 0);
		BlockNew(box, 10, 10);
		BlockNew(box, 20, 5, c.hideSecond ? AG_WIDGET_HIDE : 0);
		ag_size_req r;
		AG_WidgetSizeReq(box, &r);
		EXPECT_EQ(r.w, c.w) << "type " << c.type << " hidden " << c.hideSecond;
		EXPECT_EQ(r.h, c.h) << "type " << c.type << " hidden " << c.hideSecond;
		AG_ObjectDestroy(box);
	}
}

TEST_F(agBoxRequest, StockWidgetsAskForTheirContent) {
	ag_box* box = AG_BoxNewVert(nullptr, 0);
	ag_label* label = AG_LabelNewS(box, 0, "AA");
	ag_separator* horiz = AG_SeparatorNewHoriz(box);
	ag_separator* vert = AG_SeparatorNewVert(box);
	ag_size_req r;
	AG_WidgetSizeReq(label, &r);
	int tw = 0, th = 0;
	// Measures the same text independently, in the label's own font. The push and pop keep the
	// font change from leaking into later text calls.
	AG_PushTextState();
	AG_TextFont(label->wid.font);
	AG_TextSize("AA", &tw, &th);
	AG_PopTextState();
	EXPECT_GT(tw, 0);
	EXPECT_EQ(r.w, tw);
	EXPECT_EQ(r.h, th);
	AG_WidgetSizeReq(horiz, &r);
	EXPECT_EQ(r.h, AG_SEPARATOR_SIZE);
	// A separator fixes only its thickness, so it carries the fill flag of its long direction to
	// be stretched by the box.
	EXPECT_TRUE(horiz->wid.flags & AG_WIDGET_HFILL);
	AG_WidgetSizeReq(vert, &r);
	EXPECT_EQ(r.w, AG_SEPARATOR_SIZE);
	EXPECT_TRUE(vert->wid.flags & AG_WIDGET_VFILL);
	AG_LabelTextS(label, "AAAA");
	AG_WidgetSizeReq(label, &r);
	EXPECT_GT(r.w, tw) << "a new text must be measured again";
	AG_ObjectDestroy(box);
}

}
