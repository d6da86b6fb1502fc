// AG_ZoxCheckbox against the recording driver: a subclass of the stock
// checkbox (its sizes and mouse toggling), keys that toggle only when bound
// to "*menu_select", the formatted and handler constructors, and the check
// mark drawn over it only while it is checked.
#include "zoxUIWidgetClassesFixture.h"

#include "ui/zoxUICheckbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The checkbox is compared with a stock one, toggled by key, mouse and call, and drawn with and
// without its mark. Placed gives a test a shown and focused checkbox, while tests of creation
// alone make theirs without a parent and destroy them at the end. State, key bindings and the
// event count carry over from step to step within a test, so the order of the steps matters.
class zoxUICheckboxTest : public zoxuitest::WidgetClassesTest<&agZoxCheckboxClass> {
protected:
	AG_ZoxCheckbox* Placed(unsigned flags, const char* text) {
		ag_box* client = OpenWindow(0, 0, 200, 60);
		AG_ZoxCheckbox* checkbox = AG_ZoxCheckboxNewS(client, flags, text);
		ShowWindow();
		// Keys go to the focused widget, so without this the key tests would pass their "does
		// nothing" steps for the wrong reason.
		AG_WidgetFocus(checkbox);
		Advance();
		return checkbox;
	}
};

TEST_F(zoxUICheckboxTest, IsTheStockCheckboxWithItsSizesAndAPicture) {
	EXPECT_STREQ(agZoxCheckboxClass.pvt.hier, "AG_Widget:AG_Checkbox:AG_ZoxCheckbox");
	AG_ZoxCheckbox* ours = AG_ZoxCheckboxNewS(nullptr, 0, "Fullscreen");
	// Same flags and same text, so any difference in size could come only from the subclass.
	ag_checkbox* stock = AG_CheckboxNewS(nullptr, 0, "Fullscreen");
	EXPECT_TRUE(AG_OfClass(ours, "AG_Widget:AG_Checkbox:*"));
	const ag_size_req a = Request(ours);
	const ag_size_req b = Request(stock);
	EXPECT_EQ(a.w, b.w) << "the size operations are the stock checkbox's";
	EXPECT_EQ(a.h, b.h);
	// An assertion, since the next line dereferences the picture.
	ASSERT_TRUE(ours->checkTexture) << "gfx/check.png is loaded at creation";
	EXPECT_STREQ(ours->checkTexture->GetFileName().c_str(), "gfx/check.png");
	EXPECT_EQ(ours->checkbox.state, 0);
	// The fill flag is passed along to check that starting checked does not cost the other flags.
	AG_ZoxCheckbox* set = AG_ZoxCheckboxNewS(nullptr, AG_CHECKBOX_SET | AG_CHECKBOX_HFILL, nullptr);
	EXPECT_EQ(set->checkbox.state, 1) << "flag 4 starts it checked";
	EXPECT_EQ(set->checkbox.flags & AG_CHECKBOX_HFILL, static_cast<unsigned>(AG_CHECKBOX_HFILL));
	EXPECT_EQ(set->checkbox.lbl, nullptr) << "no text, no label";
	AG_ObjectDestroy(ours);
	AG_ObjectDestroy(stock);
	AG_ObjectDestroy(set);
}

TEST_F(zoxUICheckboxTest, KeysToggleOnlyWhenBoundToMenuSelect) {
	AG_ZoxCheckbox* checkbox = Placed(0, "Invert mouse");
	ASSERT_TRUE(AG_WidgetIsFocused(checkbox));
	zoxuitest::eventSink_s changed;
	changed.Listen(checkbox, agEvents::CheckboxChanged);
	struct step_s {
		int key;
		const char* binding; // bound to the key's engine slot first, or null
		int state;
		const char* what;
	};
	// A binding stays until another replaces it on the same key. That is why the fifth step, which
	// binds nothing, still toggles: Return has been bound since the fourth.
	const step_s steps[] = {
		{AG_KEY_SPACE, nullptr, 0, "Space alone does nothing"},
		{AG_KEY_RETURN, nullptr, 0, "nor does Return"},
		{AG_KEY_RETURN, "menu_activate", 0, "bound to another action"},
		{AG_KEY_RETURN, "*menu_select", 1, "bound to *menu_select it toggles"},
		{AG_KEY_RETURN, nullptr, 0, "and back"},
		{369, "*menu_select", 1, "a controller button bound to it as well"},
	};
	for (const step_s& s : steps) {
		if (s.binding != nullptr) {
			// Bindings are stored by engine slot, so the toolkit key is translated first.
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(s.key), s.binding);
		}
		Key(s.key);
		EXPECT_EQ(checkbox->checkbox.state, s.state) << s.what;
	}
	EXPECT_EQ(changed.values, (std::vector<int>{1, 0, 1})) << "each toggle posts its new state";
	// The bindings are still in place, so only the disabled state can hold the key back.
	AG_WidgetDisable(checkbox);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(checkbox->checkbox.state, 1) << "a disabled checkbox ignores keys";
	AG_WidgetEnable(checkbox);
	// Three pixels in from the corner, so the click lands on the widget wherever the layout put
	// it.
	const int x = checkbox->checkbox.wid.rView.x1 + 3;
	const int y = checkbox->checkbox.wid.rView.y1 + 3;
	Click(x, y);
	EXPECT_EQ(checkbox->checkbox.state, 0) << "a click toggles it as the stock checkbox does";
	AG_ZoxCheckboxToggle(checkbox);
	EXPECT_EQ(checkbox->checkbox.state, 1);
	// Three toggles by key, one by click and one by the call; the ignored key on the disabled
	// checkbox adds none.
	EXPECT_EQ(changed.count, 5);
}

TEST_F(zoxUICheckboxTest, ConstructorsFormatTheTextAndBindTheHandlersArguments) {
	AG_ZoxCheckbox* formatted = AG_ZoxCheckboxNew(nullptr, 0, "Player %d ready", 3);
	ASSERT_NE(formatted->checkbox.lbl, nullptr);
	EXPECT_STREQ(formatted->checkbox.lbl->text, "Player 3 ready");
	struct seen_s {
		int tag = 0;
		const char* name = nullptr;
		int state = -1;
	};
	// Static so that the handler can reach it without a capture; a lambda that captures cannot be
	// passed as a plain function pointer.
	static seen_s seen;
	AG_ZoxCheckbox* withHandler = AG_ZoxCheckboxNewFn(nullptr, 0, "Subtitles",
		[](AG_Event* event) {
			seen.tag = AG_INT(1);
			seen.name = AG_CONST_STRING(2);
			seen.state = AG_INT(3);
		},
		"%i,%Cs", 42, "subtitles");
	// The checkbox starts at 0, so one toggle posts 1, which arrives as the third argument behind
	// the two bound ones.
	AG_ZoxCheckboxToggle(withHandler);
	EXPECT_EQ(seen.tag, 42) << "bound arguments first";
	EXPECT_STREQ(seen.name, "subtitles");
	EXPECT_EQ(seen.state, 1) << "then the posted state";
	AG_ObjectDestroy(formatted);
	AG_ObjectDestroy(withHandler);
}

TEST_F(zoxUICheckboxTest, CheckMarkIsDrawnOnlyWhileChecked) {
	AG_ZoxCheckbox* checkbox = Placed(AG_CHECKBOX_SET, "Vertical sync");
	struct frameCase_s {
		int state;
		int engineDraws;
	};
	// Going on, off and on again also shows that the mark comes back after it has been left out.
	const frameCase_s cases[] = {{1, 1}, {0, 0}, {1, 1}};
	for (const frameCase_s& c : cases) {
		AG_CheckboxSetState(&checkbox->checkbox, c.state);
		const std::vector<std::string> log = Draw();
		// With state 0 there are no engine draws at all, so the label's text does not count here
		// and the one draw is the mark.
		EXPECT_EQ(recorded, c.engineDraws) << "state " << c.state << ": the mark is one engine draw";
		EXPECT_EQ(Count(log, "PushBlendingMode 2 5"), c.engineDraws) << "the mark is blended over the box";
	}
	// The state is still 1 from the last case, so only the missing picture can keep the mark away.
	checkbox->checkTexture = zoxTexturePtr();
	Draw();
	EXPECT_EQ(recorded, 0) << "no picture, no mark";
}

}
