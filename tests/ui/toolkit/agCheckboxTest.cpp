// The stock checkbox: sizes, toggling by mouse and keys, the "state"
// binding and what it draws.
#include "agDriverRecorder.h"

using namespace agtest;

namespace {

// Holds the state posted by each CheckboxChanged event, in order. Being static it outlives a test,
// so SetUp has to clear it.
std::vector<int>& Changes() {
	static std::vector<int> changes;
	return changes;
}

void OnChanged(AG_Event* event) {
	Changes().push_back(AG_INT(1));
}

// Each test gets a shown window. SetUp runs two ticks, since a window shows on one and takes the
// focus on the next, and keys need a focused window.
class agCheckbox : public RecorderTest {
protected:
	ag_window* win = nullptr;
	void SetUp() override {
		RecorderTest::SetUp();
		Changes().clear();
		win = AG_WindowNew(AG_WINDOW_NOTITLE);
		AG_WindowSetGeometryRect(win, AG_Rect{10, 10, 300, 200}, 0);
		AG_WindowShow(win);
		Advance();
		Advance();
	}
	// The handler is attached after construction, so nothing posted while the checkbox is being
	// created is recorded. The window update gives the new widget its place, which the tests read
	// from rView.
	ag_checkbox* Make(unsigned flags, const char* text) {
		ag_checkbox* cb = AG_CheckboxNewS(win, flags, text);
		AG_SetEvent(cb, agEvents::CheckboxChanged, OnChanged, nullptr);
		AG_WindowUpdate(win);
		return cb;
	}
};

TEST_F(agCheckbox, RequestsTheSquareAndItsLabel) {
	ag_checkbox* bare = Make(0, nullptr);
	ag_checkbox* labelled = Make(0, "Sound");
	const int s = bare->wid.font->lineskip;
	ag_size_req r;
	AG_WidgetSizeReq(bare, &r);
	EXPECT_EQ(r.w, s);
	EXPECT_EQ(r.h, s);
	ag_size_req lr;
	AG_WidgetSizeReq(labelled->lbl, &lr);
	AG_WidgetSizeReq(labelled, &r);
	EXPECT_EQ(r.w, s + AG_CHECKBOX_LABEL_GAP + lr.w);
	// The square and the label stand side by side, so the widths add up with the gap but the
	// height is the taller of the two.
	EXPECT_EQ(r.h, lr.h > s ? lr.h : s);
	EXPECT_EQ(labelled->lbl->wid.x, s + AG_CHECKBOX_LABEL_GAP) << "the label sits right of the square";
}

TEST_F(agCheckbox, TogglesByLeftClickSpaceAndReturn) {
	ag_checkbox* cb = Make(0, "Sound");
	const int x = cb->wid.rView.x1 + 2, y = cb->wid.rView.y1 + 2;
	Click(x, y);
	Click(x, y, AG_MOUSE_RIGHT);
	AG_WidgetFocus(cb);
	Key(AG_KEY_SPACE, ' ');
	Key(AG_KEY_RETURN, 13);
	// An unrelated key, like the right button above, must leave the state alone; either would add
	// a fourth entry to the list.
	Key('x', 'x');
	EXPECT_EQ(Changes(), (std::vector<int>{1, 0, 1})) << "left click, Space and Return toggle; the others do not";
	AG_WidgetDisable(cb);
	Click(x, y);
	Key(AG_KEY_SPACE, ' ');
	EXPECT_EQ(Changes().size(), 3u) << "a disabled checkbox does not toggle";
}

TEST_F(agCheckbox, StateFollowsItsBindingAndTheSetFlag) {
	ag_checkbox* preset = Make(AG_CHECKBOX_SET, nullptr);
	EXPECT_EQ(AG_CheckboxGetState(preset), 1);
	ag_checkbox* cb = Make(0, nullptr);
	uint32_t options = 0x10;
	// Binds a single bit: with mask 0x4, the value 0x10 reads as off, and toggling gives 0x10 |
	// 0x4 = 0x14 with the other bit untouched.
	AG_BindFlag32(cb, "state", &options, 0x4);
	EXPECT_EQ(AG_CheckboxGetState(cb), 0);
	AG_CheckboxToggle(cb);
	EXPECT_EQ(options, 0x14u) << "toggling writes through the binding";
	options = 0x10;
	EXPECT_EQ(AG_CheckboxGetState(cb), 0) << "the state reads the bound value";
	// One entry only: the toggle posted, while writing `options` directly changed the state
	// without an event.
	EXPECT_EQ(Changes(), (std::vector<int>{1}));
}

TEST_F(agCheckbox, DrawsASunkenSquareAndTheMarkWhenSet) {
	ag_checkbox* cb = Make(0, nullptr);
	const int s = cb->wid.font->lineskip;
	// The square is centred in the widget's height, which can exceed the line height s.
	const int x = cb->wid.rView.x1, y = cb->wid.rView.y1 + (cb->wid.h - s) / 2;
	auto rect = [](int rx, int ry, int rw, int rh) {
		return std::to_string(rx) + "," + std::to_string(ry) + "," + std::to_string(rw) + "," + std::to_string(rh);
	};
	// Background 56,56,64 sunk by 16; the mark in the text colour.
	const std::string square = "DrawRectFilled " + rect(x, y, s, s) + " #282830FF";
	// The mark is inset by 3 pixels on each side, hence s - 6.
	const std::string mark = "DrawRectFilled " + rect(x + 3, y + 3, s - 6, s - 6) + " #FFFFFFFF";
	struct {
		bool set;
		int marks;
	} const cases[] = {{false, 0}, {true, 1}};
	for (const auto& c : cases) {
		AG_CheckboxSetState(cb, c.set);
		const auto log = Frame();
		EXPECT_EQ(Count(log, square), 1) << "set " << c.set;
		EXPECT_EQ(Count(log, mark), c.marks) << "set " << c.set;
		EXPECT_EQ(Count(log, "DrawLineH " + std::to_string(x) + " " + std::to_string(x + s - 1) + " " +
					std::to_string(y) + " #101018FF"),
			1)
			<< "a sunken square is shaded at the top";
	}
}

}
