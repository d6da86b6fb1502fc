// The options pages on the real OpenGL device (under Xvfb; skipped without a
// display), in the pack's menu font and English texts: every page lays out
// its texts without one covering another or running past its own box or the
// window (the long bindings page at its top and scrolled to its end), the
// audio page's volume row moves by one step on select then right and shows
// it, and the voice language row draws "Français". With ZOX_TEST_SHOTS set,
// each page's picture is kept.
#include "support/FileEnvironment.h"
#include "MenuScreenGLEnvironment.h"
#include "ui/zoxUIGLFixture.h"

#include "audio/zoxAudio.h"
#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "game/menu/zoxUIOptionVideoMenuInstance.h"
#include "support/RecordingMenus.h"
#include "ui/toolkit/input.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

::testing::Environment* const s_optionsGLEnvironment = AddFileEnvironment(__FILE__, new MenuScreenGLEnvironment());

// A drawn text: its label and the box it was given.
struct shownText_s {
	const ag_zox_label* label;
	AG_Rect2 box;
};

// Shared edges count as inside, so a row flush with the border of its scroll box still passes as
// shown whole.
bool Inside(const AG_Rect2& inner, const AG_Rect2& outer) {
	return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

// The comparisons are strict, so boxes that only touch do not overlap: one ending at y2 = 40 and
// the next starting at y1 = 40 give false, and rows stacked without a gap pass.
bool Overlap(const AG_Rect2& a, const AG_Rect2& b) {
	return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

class OptionPagesGL : public UIGLTest {
protected:
	void SetUp() override {
		UIGLTest::SetUp();
		// A skip in the base set-up only ends that function, so it has to be asked for here before
		// any key is bound.
		if (IsSkipped()) {
			return;
		}
		// The table names the toolkit's keys, as Press sends them, but the binds are stored under
		// the engine's key numbers, hence the conversion.
		for (const auto& [key, command] : {std::pair{AG_KEY_RETURN, "*menu_select"},
				 std::pair{AG_KEY_RIGHT, "menu_right"}, std::pair{AG_KEY_LEFT, "menu_left"},
				 std::pair{AG_KEY_UP, "menu_up"}, std::pair{AG_KEY_DOWN, "menu_down"},
				 std::pair{AG_KEY_ESCAPE, "*menu_back"}, std::pair{AG_KEY_DELETE, "menu_delete"}}) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		// Gives the bindings page a game action that has a key, beside the menu commands bound
		// above.
		zox::cActions->BindCommand(zoxInputAction::GetKeyCode("w"), "forward");
		savedVolume = snd_volume.GetString();
		savedVoice = zox::cCvars->Get("snd_voicelanguage")->GetString();
	}
	void TearDown() override {
		if (menu != nullptr) {
			menu->Release();
		}
		snd_volume.Set(savedVolume.c_str());
		zox::cCvars->Get("snd_voicelanguage")->Set(savedVoice.c_str());
		zox::cActions->ClearAllBinds();
		UIGLTest::TearDown();
	}
	// Swaps the page under test: the reference to the previous one is dropped before the new one
	// is created. The cast is unchecked, so className must name an options page. Settle comes last
	// because callers measure boxes and pixels straight away.
	void Open(const char* className) {
		if (menu != nullptr) {
			menu->Release();
		}
		menu = static_cast<zoxUIOptionMenuInstance*>(zoxObject::Create(className));
		menu->AddRef();
		menu->CreateWindow();
		Settle();
	}
	// Goes straight to the window and runs no frame, so a caller that looks at the layout or the
	// picture afterwards calls UIFrame or Settle first.
	void Press(int key) {
		AG_ProcessKey(nullptr, menu->m_pWindow, AG_KEY_PRESSED, key, 0);
		AG_ProcessKey(nullptr, menu->m_pWindow, AG_KEY_RELEASED, key, 0);
	}

	// The texts the screen draws: shown labels (a cycle box shows its current
	// one), not under a hidden widget, and in a scroll box only those it shows
	// whole (the rows it scrolls past are not drawn).
	std::vector<shownText_s> ShownTexts() {
		std::vector<shownText_s> texts;
		Collect(reinterpret_cast<ag_object*>(menu->m_pWindow), nullptr, texts);
		return texts;
	}
	// Walks the widget tree depth first. The scroll argument is the nearest scroll box above the
	// object, null outside any, and an inner scroll box replaces an outer one for its own
	// children.
	void Collect(ag_object* object, const AG_ZoxScrollBox* scroll, std::vector<shownText_s>& texts) {
		for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
			ag_widget* widget = reinterpret_cast<ag_widget*>(child);
			// Skipping here drops the whole branch: a child of a hidden widget may not carry the
			// hide flag itself.
			if ((widget->flags & AG_WIDGET_HIDE) != 0) {
				continue;
			}
			if (child->cls == &agZoxCycleBoxClass) {
				const ag_zox_cycleBox* box = reinterpret_cast<ag_zox_cycleBox*>(child);
				if (box->curLabel != nullptr) {
					Add(box->curLabel, scroll, texts);
				}
				// The walk does not go below a cycle box, or labels of choices not on show could
				// be counted and reported as lying on the current one.
				continue;
			}
			if (child->cls == &agZoxLabelClass) {
				Add(reinterpret_cast<ag_zox_label*>(child), scroll, texts);
			}
			Collect(child, child->cls == &agZoxScrollBoxClass ? reinterpret_cast<AG_ZoxScrollBox*>(child) : scroll,
				texts);
		}
	}
	static void Add(const ag_zox_label* label, const AG_ZoxScrollBox* scroll, std::vector<shownText_s>& texts) {
		const AG_Rect2& box = label->wid.rView;
		if (label->text.IsEmpty() || box.w <= 0 || box.h <= 0) {
			return;
		}
		// A row cut by the scroll box's edge can reach into the area of texts outside it, and
		// would then be reported as an overlap nobody sees.
		if (scroll != nullptr && !Inside(box, scroll->wid.rView)) {
			return;
		}
		texts.push_back({label, box});
	}

	// Every shown text fits its box and the window, and none covers another.
	void ExpectTextsClear(const char* page) {
		SCOPED_TRACE(page);
		const std::vector<shownText_s> texts = ShownTexts();
		// With few or no texts the loops below would pass without checking much, so at least nine
		// are required.
		ASSERT_GT(texts.size(), 8u) << "the page shows its texts";
		const AG_Rect2 window = menu->m_pWindow->wid.rView;
		for (size_t i = 0; i < texts.size(); ++i) {
			const shownText_s& t = texts[i];
			const std::string text = t.label->text.c_str();
			// The text width is fractional and the box width whole, so one pixel of slack is
			// allowed: a box 100 wide takes a text up to 101.
			EXPECT_LE(AG_ZoxLabelTextWidth(t.label), static_cast<float>(t.box.w) + 1.0f) << "\"" << text << "\" is cut";
			EXPECT_TRUE(Inside(t.box, window)) << "\"" << text << "\" runs out of the window";
			// Starting after i checks each pair once and never a text against itself; nine texts
			// make 36 pairs.
			for (size_t j = i + 1; j < texts.size(); ++j) {
				EXPECT_FALSE(Overlap(t.box, texts[j].box))
					<< "\"" << text << "\" and \"" << texts[j].label->text.c_str() << "\" overlap";
			}
		}
	}

	screen_s screen{MENU_SCREEN_WIDTH, MENU_SCREEN_HEIGHT, {}};
	ScopedRecordingMenus stack;
	zoxUIOptionMenuInstance* menu = nullptr;
	zoxStr savedVolume;
	zoxStr savedVoice;
};

TEST_F(OptionPagesGL, EveryPageShowsItsTextsWithoutOverlapOrCuts) {
	struct page_s {
		const char* className;
		const char* shot;
		const char* title;
	};
	const page_s pages[] = {
		{"zoxUIOptionInputMenuInstance", "options_input", "INPUT"},
		{"zoxUIOptionBindingMenuInstance", "options_bindings", "KEY BINDINGS"},
		{"zoxUIOptionGameplayMenuInstance", "options_gameplay", "GAMEPLAY"},
		{"zoxUIOptionGraphicsMenuInstance", "options_graphics", "GRAPHICS"},
		{"zoxUIOptionVideoMenuInstance", "options_video", "VIDEO"},
		{"zoxUIOptionAudioMenuInstance", "options_audio", "AUDIO"},
	};
	for (const page_s& p : pages) {
		Open(p.className);
		SaveOpaqueShot(p.shot);
		EXPECT_STREQ(menu->m_pTitle, p.title) << "the title in the player's language";
		ExpectTextsClear(p.shot);
		screen.Read();
		const AG_Rect2 window = menu->m_pWindow->wid.rView;
		// Blue is not looked at, so white and yellow pixels both count: (200, 180, 40) is light,
		// (40, 40, 200) is not.
		auto light = [](const rgba_t& c) { return c[0] > 150 && c[1] > 150; };
		EXPECT_GT(screen.Count(window.x1, window.y1, window.w, window.h, light), 500) << p.className << " is drawn";
		// The description line fits every row's description.
		const ag_zox_label* description = menu->Descriptor();
		// Length in bytes of the longest description met so far. Only a new longest one gets a
		// picture, which keeps the number of shots small.
		size_t longest = 0;
		for (uint32_t i = 0; i < menu->m_numControls; ++i) {
			const uiMenuControl_t& row = menu->m_pControls[i];
			if (row.description == nullptr) {
				continue;
			}
			menu->Navigation().SetPos(1, row.row);
			UIFrame();
			SCOPED_TRACE(row.description);
			EXPECT_STREQ(description->text.c_str(), row.description);
			EXPECT_LE(AG_ZoxLabelTextWidth(description), static_cast<float>(description->wid.rView.w) + 1.0f)
				<< "the description is cut";
			if (std::strlen(row.description) > longest) {
				longest = std::strlen(row.description);
				Settle();
				SaveOpaqueShot((std::string(p.shot) + "_description").c_str());
			}
		}
	}
}

TEST_F(OptionPagesGL, TheBindingsPageScrolledToItsEndShowsItsLastRowsClear) {
	Open("zoxUIOptionBindingMenuInstance");
	menu->Navigation().SetPos(1, 0);
	// From row 0 the last row is at most count - 1 steps away, so the final press also proves that
	// the cursor stops there instead of wrapping to the top.
	for (uint32_t i = 0; i < OPTION_BINDING_CONTROL_COUNT; ++i) {
		Press(AG_KEY_DOWN);
		UIFrame();
	}
	Settle();
	SaveOpaqueShot("options_bindings_end");
	int col = 0;
	int row = 0;
	menu->Navigation().GetPos(col, row);
	EXPECT_EQ(row, static_cast<int>(OPTION_BINDING_CONTROL_COUNT) - 1);
	// The cursor's row can index the controls directly because each row number equals its place in
	// the table.
	const ag_widget* last = static_cast<ag_widget*>(menu->m_pControls[row].labelWidget);
	EXPECT_TRUE(Inside(last->rView, menu->ScrollBox()->wid.rView)) << "the focused row is scrolled into view";
	ExpectTextsClear("bindings, end");
}

TEST_F(OptionPagesGL, SelectThenRightOnTheVolumeRowRaisesItByOneStepAndShowsIt) {
	snd_volume.Set(0.5f);
	Open("zoxUIOptionAudioMenuInstance");
	menu->Navigation().SetPos(1, 0);
	Press(AG_KEY_RETURN);
	Press(AG_KEY_RIGHT);
	EXPECT_FLOAT_EQ(snd_volume.GetFloat(), 0.55f) << "a twentieth of the range";
	Settle();
	SaveOpaqueShot("options_audio_volume");
	const ag_widget* bar = static_cast<ag_widget*>(menu->m_pControls[0].widget);
	screen.Read();
	// Asks for strong green with little red and blue, so white text or grey borders inside the
	// bar's box do not count as filling.
	auto green = [](const rgba_t& c) { return c[1] > 120 && c[0] < 60 && c[2] < 60; };
	const int filled = screen.Count(bar->rView.x1, bar->rView.y1, bar->rView.w, bar->rView.h, green);
	EXPECT_GT(filled, 0) << "the bar is filled";
}

TEST_F(OptionPagesGL, TheVoiceLanguageRowDrawsFrancais) {
	zox::cCvars->Get("snd_voicelanguage")->Set("1");
	Open("zoxUIOptionAudioMenuInstance");
	SaveOpaqueShot("options_audio_french");
	const ag_zox_cycleBox* box = static_cast<ag_zox_cycleBox*>(menu->m_pControls[7].widget);
	ASSERT_NE(box, nullptr);
	// The literal is split because a hex escape takes in every hex digit after it: unsplit, the
	// "a" of "ais" would become part of the escape.
	EXPECT_STREQ(box->curLabel->text.c_str(), "Fran\xe7" "ais");
	screen.Read();
	// Only the label's own box is counted, so light texts elsewhere on the page cannot make the
	// check pass.
	const AG_Rect2& r = box->curLabel->wid.rView;
	auto light = [](const rgba_t& c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; };
	EXPECT_GT(screen.Count(r.x1, r.y1, r.w, r.h, light), 20) << "the name is drawn";
}

}
