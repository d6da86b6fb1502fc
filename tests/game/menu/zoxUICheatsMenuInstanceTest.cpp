// The cheat screens over the recording driver: the keyboard of the cheat
// entry with typed letters, deleting, the code's length limit and the
// cheat manager's answer; and the cheats menu, whose rows are the unlocked
// cheats (never the alternative models) bound to their settings.
#include "CampaignMenusFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxCheatManager.h"
#include "game/menu/zoxUICheatsMenuInstance.h"
#include "social/zoxSocialManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts each test with every cheat locked and no cheat flags set, whatever an earlier test left
// behind, and puts the cheat manager and the achievements switch back afterwards. Both managers
// are shared by the whole program, so a test that left a cheat unlocked would add rows to the
// menus of later ones.
class CheatScreensTest : public CampaignMenusTest {
protected:
	void SetUp() override {
		CampaignMenusTest::SetUp();
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			const auto which = static_cast<zoxCheatManager::cheat_e>(cheat);
			// The state has to be read before the cheat is locked on the next line; the other way
			// round, TearDown would restore every cheat as locked.
			m_unlocked[cheat] = zoxGame::cCheatManager->IsUnlocked(which);
			zoxGame::cCheatManager->DisableCheat(which);
		}
		game.SetCheatFlags(0);
		m_achievementsDisabled = zoxSocial::cManager->AchievementsDisabled();
	}
	void TearDown() override {
		// The screens and the game go first; the cheat and social managers must outlive the base
		// class's TearDown, because the restoring below still calls them.
		CampaignMenusTest::TearDown();
		zoxSocial::cManager->SetAchievementsDisabled(m_achievementsDisabled);
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			const auto which = static_cast<zoxCheatManager::cheat_e>(cheat);
			// The cast to void gives both branches of the conditional the same type, as
			// EnableCheat returns a value and DisableCheat does not.
			m_unlocked[cheat] ? (void)zoxGame::cCheatManager->EnableCheat(which, false)
							  : zoxGame::cCheatManager->DisableCheat(which);
		}
	}

	// An unchecked cast: this, Code() and Message() may be used only while the open screen is the
	// cheat entry.
	zoxUIOptionEnterCheatMenuInstance* Entry() { return static_cast<zoxUIOptionEnterCheatMenuInstance*>(menu); }
	// The text as shown, with the cursor mark at its end: an empty code reads "_", and the letters
	// G and O read "GO_".
	std::string Code() { return Entry()->m_pCodeLabel->text.c_str(); }
	std::string Message() { return Entry()->m_pMessageLabel->text.c_str(); }
	void Type(const char* letters) {
		for (const char* c = letters; *c != '\0'; ++c) {
			Key(*c);
		}
	}
	// The widget names of the cheats menu's rows, each checked to stand on
	// its own row of the first column.
	std::vector<std::string> Rows() {
		std::vector<std::string> names;
		for (size_t i = 0; i < menu->m_numControls; ++i) {
			const uiMenuControl_t& row = menu->m_pControls[i];
			names.emplace_back(row.name);
			// A failed check is only recorded, so the caller still gets the full list to compare.
			// The fatal ASSERT form cannot be used in a function that returns a value.
			EXPECT_EQ(menu->Navigation().Navigator().BoxAt(row.col, row.row) != nullptr, true) << row.name;
		}
		return names;
	}

	bool m_unlocked[zoxCheatManager::CHEAT_COUNT] = {};
	bool m_achievementsDisabled = false;
};

}

TEST_F(CheatScreensTest, TypedLettersShowInCapitalsAndPutTheCursorOnEnter) {
	Open("zoxUIOptionEnterCheatMenuInstance");
	EXPECT_EQ(Code(), "_");
	EXPECT_EQ(Cursor(), std::make_pair(0, 0));
	Type("go");
	EXPECT_EQ(Code(), "GO_");
	// The pair is column first, then row. Typing moves the cursor here, so Return straight after
	// typing submits the code.
	EXPECT_EQ(Cursor(), std::make_pair(zoxUIOptionEnterCheatMenuInstance::ENTER_COL,
							zoxUIOptionEnterCheatMenuInstance::ENTER_ROW));
	Key(AG_KEY_BACKSPACE);
	EXPECT_EQ(Code(), "G_");
	// Takes away the remaining G, so the Backspace that follows meets an empty code.
	Key(AG_KEY_DELETE);
	Key(AG_KEY_BACKSPACE);
	EXPECT_EQ(Code(), "_") << "deleting an empty code changes nothing";

	// The on-screen keys: the cursor's letter, then "Back".
	Key(AG_KEY_UP);
	// The cursor still stands on Enter after the typing and deleting, so one up and one left
	// reaches T; one down from T is then "Back".
	Key(AG_KEY_LEFT);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(Code(), "T_") << "the cell left of Enter one row up is T";
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(Code(), "_") << "Back deletes";

	// Three presses more than fit. With a longest code of 10 letters, for example, 13 keys are
	// pressed, 10 letters stay and the label is 11 characters long with its cursor mark.
	const unsigned longest = zoxGame::cCheatManager->GetMaxCheatCodeLength();
	for (unsigned i = 0; i < longest + 3; ++i) {
		Key(i % 2 == 0 ? 'q' : 'w');
	}
	EXPECT_EQ(Code().size(), longest + 1) << "no code longer than the longest cheat code";
}

TEST_F(CheatScreensTest, TheFootersNameEachKeyForWhatItDoesOnTheScreen) {
	// As the default bindings have them: Backspace backs out of menus, but
	// the screens typed on take it for deleting a letter.
	const std::pair<int, const char*> binds[] = {{AG_KEY_BACKSPACE, "*menu_back"}, {AG_KEY_DELETE, "menu_delete"}};
	for (const auto& [key, command] : binds) {
		// Bindings are kept under the game's own key numbers, so the toolkit's key is translated
		// first; the loop at the end of the test removes the same pairs again.
		zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
	}
	const struct {
		const char* screen;
		std::vector<std::string> prompts;
	} cases[] = {
		{"zoxUIOptionEnterCheatMenuInstance", {"Escape - Back", "Enter - Select", "Delete/Backspace - Delete character"}},
		{"zoxUICheatsMenuInstance", {"Escape/Backspace - Back", "Enter - Select"}},
		// An address is typed there: Backspace deletes its last character.
		{"zoxUIJoinAddressInstance", {"Escape - Back", "Enter - Select", "Delete/Backspace - Delete character"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.screen);
		Open(c.screen);
		std::vector<std::string> prompts;
		for (const std::string& label : Labels()) {
			// Only the key prompts are written as "key - action", so this drops titles and other
			// labels. The comparison below also fixes the order of the prompts.
			if (label.find(" - ") != std::string::npos) {
				prompts.push_back(label);
			}
		}
		EXPECT_EQ(prompts, c.prompts);
	}
	for (const auto& [key, command] : binds) {
		zox::cActions->UnBindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
	}
}

TEST_F(CheatScreensTest, EnteringACodeUnlocksItsCheatAndAnswersWithItsMessage) {
	Open("zoxUIOptionEnterCheatMenuInstance");
	Type("gore");
	Key(AG_KEY_RETURN);
	EXPECT_EQ(Message(), "That code does nothing.");
	EXPECT_EQ(Code(), "GORE_") << "a wrong code is kept for mending";
	// Looks at every cheat, not just Gore, as a wrong code must unlock none at all.
	for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
		EXPECT_FALSE(zoxGame::cCheatManager->IsUnlocked(static_cast<zoxCheatManager::cheat_e>(cheat))) << cheat;
	}
	Key(AG_KEY_BACKSPACE);
	EXPECT_EQ(Message(), "") << "typing clears the answer";

	// The second pass enters a code whose cheat is already unlocked: it gets the same message and
	// also empties the code.
	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE(pass == 0 ? "first entry" : "entered again");
		// In the first pass this removes the GOR left of the wrong code; in the second the
		// accepted code has already been cleared and no key is pressed.
		while (Code() != "_") {
			Key(AG_KEY_BACKSPACE);
		}
		Type("crimsontide");
		Key(AG_KEY_RETURN);
		EXPECT_EQ(Message(), "Cheat unlocked: Gore");
		EXPECT_EQ(Code(), "_");
		EXPECT_TRUE(zoxGame::cCheatManager->IsUnlocked(zoxCheatManager::CHEAT_GORE));
	}
}

TEST_F(CheatScreensTest, TheCheatsMenuOffersExactlyTheUnlockedCheatsWithACode) {
	// The row named cb1 is the placeholder that stands in for an empty list. The alternative
	// models alone also lead to it, since they never get a row. The second case unlocks Gore
	// before infinite lives and expects them the other way round, so the rows follow the cheats'
	// own order and not the order of unlocking.
	const struct {
		const char* name;
		std::vector<zoxCheatManager::cheat_e> unlocked;
		std::vector<std::string> rows;
	} kCases[] = {
		{"nothing unlocked", {}, {"cb1"}},
		{"two cheats, in cheat order", {zoxCheatManager::CHEAT_GORE, zoxCheatManager::CHEAT_INFINITELIVES},
			{"cb_infl", "cb_gore"}},
		{"the alternative models alone", {zoxCheatManager::CHEAT_ALTMODELS}, {"cb1"}},
		{"the alternative models beside another",
			{zoxCheatManager::CHEAT_ALTMODELS, zoxCheatManager::CHEAT_INVINCIBILITY, zoxCheatManager::CHEAT_SUPERNASHRAM},
			{"cb_invn", "cb_nash"}},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			// Locks everything again, or the cheats of the case before would add their rows to
			// this one.
			zoxGame::cCheatManager->DisableCheat(static_cast<zoxCheatManager::cheat_e>(cheat));
		}
		for (const zoxCheatManager::cheat_e cheat : c.unlocked) {
			zoxGame::cCheatManager->EnableCheat(cheat, false);
		}
		Open("zoxUICheatsMenuInstance");
		EXPECT_EQ(Rows(), c.rows);
	}
	// The row shown with nothing unlocked does nothing.
	for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
		zoxGame::cCheatManager->DisableCheat(static_cast<zoxCheatManager::cheat_e>(cheat));
	}
	Open("zoxUICheatsMenuInstance");
	EXPECT_EQ(Count("No cheats unlocked"), 1);
	Key(AG_KEY_RIGHT);
	Key(AG_KEY_RETURN);
	// Neither key may switch a cheat or close the screen from the placeholder row.
	EXPECT_EQ(game.GetCheatFlags(), 0u);
	EXPECT_EQ(stack.menus.pops, 0);
}

TEST_F(CheatScreensTest, ACodeEnteredIsOfferedInTheCheatsMenuAndItsBoxSwitchesTheCheat) {
	Open("zoxUIOptionEnterCheatMenuInstance");
	Type("cartographer");
	Key(AG_KEY_RETURN);
	ASSERT_EQ(Message(), "Cheat unlocked: Whole map");

	// Cheats switch only where the rules allow them: a single-player game.
	game.SetGameMode(0);
	// The state asked for is only pending until the Tick below, which creates the game mode that
	// the next check needs.
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	ASSERT_NE(game.GetGameModeObject(), nullptr);
	Open("zoxUICheatsMenuInstance");
	// Fatal on purpose of the steps below: Return acts on the row under the cursor, which is the
	// right one only while this cheat is the sole row.
	ASSERT_EQ(Rows(), std::vector<std::string>{"cb_amap"});
	EXPECT_EQ(Count("Whole map"), 1);
	const zoxCvar* setting = zox::cCvars->Get("cvar_allmap");
	ASSERT_NE(setting, nullptr);
	EXPECT_FALSE(setting->GetBool());
	Key(AG_KEY_RETURN);
	// The flag in the game and the setting behind the check box are both checked, since the box is
	// bound to the setting while the game acts on the flag.
	EXPECT_EQ(game.GetCheatFlags() & CHEAT_ALLMAP, CHEAT_ALLMAP) << "the box switched the cheat on";
	EXPECT_TRUE(setting->GetBool());
	Key(AG_KEY_RETURN);
	EXPECT_EQ(game.GetCheatFlags() & CHEAT_ALLMAP, 0u) << "and off again";
}

TEST_F(CheatScreensTest, TheSelectKeyThatAlsoClosesScreensSubmitsAndSwitchesWithoutClosing) {
	// The default bindings put both on the enter key.
	zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(AG_KEY_RETURN), "menu_activate");
	Open("zoxUIOptionEnterCheatMenuInstance");
	Type("crimsontide");
	Key(AG_KEY_RETURN);
	EXPECT_EQ(Message(), "Cheat unlocked: Gore");
	// The accepted code leaves the cursor on Enter, and the cell above it is U.
	Key(AG_KEY_UP);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(Code(), "U_") << "a letter of the keyboard";
	EXPECT_EQ(stack.menus.pops, 0) << "the keyboard stays open";

	// A single-player game again, without which the box could not switch the cheat. The one row
	// offered is Gore, unlocked through the entry screen above.
	game.SetGameMode(0);
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	Open("zoxUICheatsMenuInstance");
	Key(AG_KEY_RETURN);
	EXPECT_EQ(game.GetCheatFlags() & CHEAT_GORE, CHEAT_GORE);
	EXPECT_EQ(stack.menus.pops, 0) << "the menu stays open to switch more";
	Key(AG_KEY_TAB);
	EXPECT_EQ(stack.menus.pops, 1) << "the other closing key still closes it";
}

TEST_F(CheatScreensTest, TheCheatsMenuReopensAtItsScrollPosition) {
	for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
		zoxGame::cCheatManager->EnableCheat(static_cast<zoxCheatManager::cheat_e>(cheat), false);
	}
	// Looks the box up anew at each call, because opening the screen again replaces the menu and a
	// pointer kept from before would belong to the old one.
	const auto scrollBox = [&] {
		return static_cast<AG_ZoxScrollBox*>(menu->m_pControlMap->ObjectForName(zoxUICheatsMenuInstance::SCROLL_BOX, nullptr));
	};
	Open("zoxUICheatsMenuInstance");
	EXPECT_EQ(Rows().size(), 17u) << "every cheat but the alternative models";
	ASSERT_NE(scrollBox(), nullptr);
	EXPECT_FLOAT_EQ(scrollBox()->scrollOffset, 0.0f);
	AG_ZoxScrollBoxSetOffset(scrollBox(), 45.0f);
	// The menu stack lets a screen know before it goes.
	menu->OnExit();
	Open("zoxUICheatsMenuInstance");
	EXPECT_FLOAT_EQ(scrollBox()->scrollOffset, 45.0f);
}
