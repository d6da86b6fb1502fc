// A menu screen on the real OpenGL device (under Xvfb; skipped without a
// display), in the pack's menu font and English texts: a settings table
// with every row kind shows each row's label and control, the heading in
// yellow; select then right on a float cycle box sets its variable to the
// next value and shows it; the prompt for a command bound to no key shows
// the command's own name, capitalised.
#include "support/FileEnvironment.h"
#include "MenuScreenGLEnvironment.h"
#include "ui/zoxUIGLFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxTextureRenderResource.h"
#include "ui/toolkit/input.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUILabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// These variables live as long as the program, so TearDown returns them to their defaults. The
// default 1.0 is the middle entry of kGammaValues, which leaves a next value for the test that
// steps right.
zoxCvar mtgl_gamma("mtgl_gamma", CVF_FLOAT, "1.0", "menu screen test: a float cycle box");
zoxCvar mtgl_detail("mtgl_detail", CVF_INT, "1", "menu screen test: a drop box");
zoxCvar mtgl_vsync("mtgl_vsync", CVF_BOOL, "1", "menu screen test: a check box");
zoxCvar mtgl_volume("mtgl_volume", CVF_FLOAT, "0.5", 0.0f, 1.0f, "menu screen test: a slider");

// Values and labels are parallel: entry i of the first is what the variable gets and entry i of
// the second is what is shown. For the detail list that makes "1" read Medium. The count of 3 must
// match both arrays.
const char* const kGammaValues[] = {"0.8", "1.0", "1.2"};
const char* const kGammaLabels[] = {"0.8", "1.0", "1.2"};
const uiMenuOptionList_t kGamma = {kGammaValues, kGammaLabels, 3};
const char* const kDetailValues[] = {"0", "1", "2"};
const char* const kDetailLabels[] = {"Low", "Medium", "High"};
const uiMenuOptionList_t kDetail = {kDetailValues, kDetailLabels, 3};
const uiMenuSliderStep_t kStep = {UI_MENU_SLIDER_PERCENT, 1, 0.1f};
const uiMenuBindingInfo_t kJump = {-1, "mtgl_jump"};

::testing::Environment* const s_menuScreenGLEnvironment =
	AddFileEnvironment(__FILE__, new MenuScreenGLEnvironment());

// The braces zero the whole row, so options, step, bindInfo and the widget pointers stay null
// until SetUp or the menu fills them in.
uiMenuControl_t Row(int32_t type, const char* name, const char* label, const char* cvar) {
	uiMenuControl_t r{};
	r.type = type;
	r.name = name;
	r.label = label;
	r.cvar = cvar;
	return r;
}

class MenuScreenGL : public UIGLTest {
protected:
	void SetUp() override {
		UIGLTest::SetUp();
		// The key codes are the toolkit's, and the bindings want the engine's, hence the
		// conversion. Press relies on these three keys.
		for (const auto& [key, command] : {std::pair{AG_KEY_RETURN, "*menu_select"},
				 std::pair{AG_KEY_RIGHT, "menu_right"}, std::pair{AG_KEY_LEFT, "menu_left"}}) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		rows = {
			Row(UI_MENU_LABEL, "heading", "VIDEO", nullptr),
			Row(UI_MENU_BUTTON, "apply", "Apply", "echo applied"),
			Row(UI_MENU_DROPBOX, "detail", "Detail", "mtgl_detail"),
			Row(UI_MENU_CHECKBOX, "vsync", "Vertical sync", "mtgl_vsync"),
			Row(UI_MENU_SLIDER, "volume", "Volume", "mtgl_volume"),
			Row(UI_MENU_CYCLEBOX, "gamma", "Gamma", "mtgl_gamma"),
			Row(UI_MENU_BINDING, "jump", "Jump", nullptr),
			Row(UI_MENU_END, nullptr, nullptr, nullptr),
		};
		// The indices follow the table above: 2 is detail, 4 volume, 5 gamma and 6 jump. Moving a
		// row means changing them here and in the tests, which use row 5 for gamma.
		rows[2].options = &kDetail;
		rows[4].step = &kStep;
		rows[5].options = &kGamma;
		rows[6].bindInfo = &kJump;
	}
	void TearDown() override {
		// A test that ends before it creates a screen leaves this null. Otherwise Release gives
		// back the reference taken with AddRef.
		if (menu != nullptr) {
			menu->Release();
		}
		for (zoxCvar* v : {&mtgl_gamma, &mtgl_detail, &mtgl_vsync, &mtgl_volume}) {
			v->Set(v->GetDefault());
		}
		// Bindings are shared by the whole program, so those made in SetUp or by a single test are
		// dropped here.
		zox::cActions->ClearAllBinds();
		zoxUIHotBoxBar::SetTimer(0.0f);
		UIGLTest::TearDown();
	}
	// The screen: its rows in a column, the prompt for an unbound command under them.
	void Build() {
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
		menu->AddRef();
		column = AG_BoxNewVert(menu->m_pWindow, AG_BOX_EXPAND);
		AG_BoxSetSpacing(column, 4);
		// The menu stores each row's label and control in the table passed here, and the tests
		// read them back from rows; the vector must not be refilled or resized while the screen is
		// in use.
		menu->AddRows(column, rows.data(), rows.size(), true);
		menu->MakeKeyLabel(column, "mtgl_unbound_command", "$word_select", 1.0f);
		AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{112, 84, 800, 600}, 0);
		menu->CreateWindow();
		Settle();
	}
	ag_box* BoxOf(int row) { return menu->Navigation().Navigator().BoxAt(0, row); }
	// Sends the release with the press, so no key is still down when the next one comes.
	void Press(int key) {
		AG_ProcessKey(nullptr, menu->m_pWindow, AG_KEY_PRESSED, key, 0);
		AG_ProcessKey(nullptr, menu->m_pWindow, AG_KEY_RELEASED, key, 0);
	}

	// Holds pixels only after Read, so a test lets the screen settle, reads it and then counts.
	screen_s screen{MENU_SCREEN_WIDTH, MENU_SCREEN_HEIGHT, {}};
	std::vector<uiMenuControl_t> rows;
	zoxUIMenuInstance* menu = nullptr;
	ag_box* column = nullptr;
};

// Asks for all three channels to be bright, which keeps it apart from Yellow: full yellow has no
// blue and fails here, while white has too much blue for Yellow.
bool Light(const rgba_t& p) {
	return p[0] > 150 && p[1] > 150 && p[2] > 150;
}
bool Yellow(const rgba_t& p) {
	return p[0] > 180 && p[1] > 180 && p[2] < 90;
}

TEST_F(MenuScreenGL, EveryRowKindShowsItsLabelAndItsControl) {
	Build();
	SaveOpaqueShot("menu_screen_rows");
	screen.Read();
	const AG_Rect2& first = BoxOf(0)->wid.rView;
	EXPECT_GT(screen.Count(first.x1, first.y1, first.w / 2, first.h, Yellow), 20) << "the heading is yellow";
	// Starts after the heading, which has no control to check, and stops before the end marker at
	// index 7.
	for (int i = 1; i < 7; ++i) {
		SCOPED_TRACE(rows[i].name);
		const AG_Rect2& r = BoxOf(i)->wid.rView;
		ASSERT_GT(r.h, 0) << "the row is laid out";
		EXPECT_GT(r.y1, BoxOf(i - 1)->wid.rView.y1) << "rows go down in table order";
		const ag_widget* label = static_cast<ag_widget*>(rows[i].labelWidget);
		EXPECT_GT(screen.Count(label->rView.x1, label->rView.y1, label->rView.w, label->rView.h, Light), 10)
			<< "the label's text is drawn";
		const ag_widget* control = static_cast<ag_widget*>(rows[i].widget);
		ASSERT_NE(control, nullptr);
		EXPECT_GT(control->rView.x1, label->rView.x1) << "the control stands right of the label";
		// One pixel near the control's top edge serves as its background colour. Pixels that
		// differ from it are counted, so a control drawn as one flat patch gives 0 and fails.
		const rgba_t under = screen.At(control->rView.x1 + control->rView.w / 2, control->rView.y1 + 1);
		int drawn = 0;
		for (int y = control->rView.y1; y < control->rView.y2; ++y) {
			for (int x = control->rView.x1; x < control->rView.x2; ++x) {
				const rgba_t p = screen.At(x, y);
				drawn += (p[0] != under[0] || p[1] != under[1] || p[2] != under[2]) ? 1 : 0;
			}
		}
		EXPECT_GT(drawn, 10) << "the control draws something of its own";
	}
}

TEST_F(MenuScreenGL, SelectThenRightOnAFloatCycleBoxSetsTheNextValueAndShowsIt) {
	Build();
	ag_zox_cycleBox* gamma = static_cast<ag_zox_cycleBox*>(rows[5].widget);
	// The starting value 1.0 is entry 1 of the list. The test stops here if that is not so, since
	// the step to entry 2 and 1.2 depends on it.
	ASSERT_EQ(gamma->pos, 1u);
	menu->Navigation().SetPos(0, 5);
	Press(AG_KEY_RETURN);
	Press(AG_KEY_RIGHT);
	// Checked before Settle: the key press itself must set the variable, without waiting for
	// another frame.
	EXPECT_FLOAT_EQ(mtgl_gamma.GetFloat(), 1.2f);
	Settle();
	SaveOpaqueShot("menu_screen_cycled");
	EXPECT_EQ(gamma->pos, 2u);
	EXPECT_EQ(std::string(gamma->curLabel->text.c_str()), "1.2");
	screen.Read();
	const AG_Rect2& shown = gamma->curLabel->wid.rView;
	EXPECT_GT(screen.Count(shown.x1, shown.y1, shown.w, shown.h, Light), 10) << "the new value is drawn";
}

TEST_F(MenuScreenGL, ThePromptForAnUnboundCommandShowsTheCommandCapitalised) {
	Build();
	// Build adds the prompt after the rows, so it is the column's last child. The casts rely on a
	// widget's structure beginning with its object part.
	ag_zox_label* prompt = reinterpret_cast<ag_zox_label*>(reinterpret_cast<ag_object*>(column)->lastChild);
	ASSERT_NE(prompt, nullptr);
	// Only the first letter is raised and the underscores stay; "$word_select" appears as its
	// translation, Select.
	EXPECT_EQ(std::string(prompt->text.c_str()), "Mtgl_unbound_command - Select");
	screen.Read();
	const AG_Rect2& r = prompt->wid.rView;
	EXPECT_GT(screen.Count(r.x1, r.y1, r.w, r.h, Light), 10) << "the prompt is drawn";
	SaveOpaqueShot("menu_screen_prompt");
}

}

namespace {

TEST_F(MenuScreenGL, ControllerButtonNamesFindTheirPicturesOnceTheRendererMadeThem) {
	struct find_s {
		const char* key;
		const char* file;
	};
	// The spellings differ in case on purpose of the lookup, which must ignore it. A d-pad
	// direction gets the picture of the whole pad, and a keyboard key such as Space gets none.
	const find_s finds[] = {
		{"gamepad a", "gfx/xboxone/xb1btn-a.png"},
		{"RIGHT TRIGGER", "gfx/xboxone/xb1btn-rt.png"},
		{"D-Pad Left", "gfx/xboxone/xb1btn-dpad.png"},
		{"Back", "gfx/xboxone/xb1btn-view.png"},
		{"Space", nullptr},
	};
	for (const find_s& f : finds) {
		SCOPED_TRACE(f.key);
		const zoxUIMenuButtonPics::buttonPic_s* pic = zoxUIMenuButtonPics::ForKey(f.key);
		if (f.file == nullptr) {
			EXPECT_EQ(pic, nullptr);
			continue;
		}
		ASSERT_NE(pic, nullptr);
		EXPECT_STREQ(pic->file, f.file);
		EXPECT_EQ(pic->texture->GetWidth(), 64) << "made from the generated picture";
	}
}

}

namespace {

// Reports a controller in use whatever index is asked about, which makes the prompt choose the
// button's picture over its name.
class PadInUse final : public zoxPlatformInput {
public:
	bool JoystickActive(int32_t) override { return true; }
};

TEST_F(MenuScreenGL, WithAControllerInUseThePromptShowsTheButtonsGlyph) {
	PadInUse input;
	zoxPlatformInput* previous = zoxPlatform::cInput;
	zoxPlatform::cInput = &input;
	zox::cActions->BindCommand(316, "mtgl_accept"); // "Gamepad A"
	rows = {Row(UI_MENU_END, nullptr, nullptr, nullptr)};
	menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
	menu->AddRef();
	column = AG_BoxNewVert(menu->m_pWindow, AG_BOX_EXPAND);
	menu->MakeKeyLabel(column, "mtgl_accept", "$word_select", 2.0f);
	AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{112, 84, 800, 600}, 0);
	menu->CreateWindow();
	Settle();
	// Put back before the first ASSERT, because a failing ASSERT leaves the test at once and the
	// global would then point at a local object that no longer exists. The prompt has already been
	// built by now.
	zoxPlatform::cInput = previous;
	SaveOpaqueShot("menu_screen_pad_prompt");
	screen.Read();
	// No rows are added in this test, so the prompt is the column's first child. Its own children
	// are the glyph and then the text.
	ag_object* prompt = reinterpret_cast<ag_object*>(column)->firstChild;
	ASSERT_NE(prompt, nullptr);
	ASSERT_NE(prompt->firstChild, nullptr);
	const ag_widget* glyph = reinterpret_cast<ag_widget*>(prompt->firstChild);
	// The limits on red and blue shut out white and grey, so light lettering does not count as
	// part of the green disc.
	auto green = [](const rgba_t& p) { return p[1] > 140 && p[0] < 130 && p[2] < 100; };
	EXPECT_GT(screen.Count(glyph->rView.x1, glyph->rView.y1, glyph->rView.w, glyph->rView.h, green), 100)
		<< "the A button's green disc is drawn";
	const ag_widget* text = reinterpret_cast<ag_widget*>(prompt->firstChild->next);
	ASSERT_NE(text, nullptr);
	EXPECT_GT(text->rView.x1, glyph->rView.x1) << "the action's name follows the glyph";
	EXPECT_GT(screen.Count(text->rView.x1, text->rView.y1, text->rView.w, text->rView.h, Light), 10);
}

}
