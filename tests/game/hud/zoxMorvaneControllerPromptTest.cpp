// The controller prompt over a recording canvas, with an input layer that
// requires controllers (and the desktop's, which does not): a missing
// controller pauses the game and shows the prompt, plugging it back alone
// keeps it, the first button on a controller assigns that controller and
// the next tick closes the prompt.
#include "game/hud/zoxMorvaneControllerPrompt.h"

#include "game/hud/RecordingHudCanvas.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxTranslationLocal.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "support/FakePlatformApp.h"
#include "support/FakeSignIn.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Controllers by slot; whether they are required at all.
class ControllerSlots final : public zoxPlatformInput {
public:
	bool GamepadsRequired() override { return required; }
	// The range test must come before the array read, since a slot below 0 or above 7 would index
	// outside connected. Such a slot simply counts as unplugged.
	bool IsGamepadConnected(int32_t slot) override { return slot >= 0 && slot < 8 && connected[slot]; }
	// Records the pair and nothing more. The slot does not become connected by it, so a test that
	// wants the controller back must set connected itself.
	void SetController(int32_t slot, int32_t controller) override { assigned.emplace_back(slot, controller); }
	bool required = true;
	bool connected[8] = {true, true, true, true, true, true, true, true};
	std::vector<std::pair<int32_t, int32_t>> assigned;
};

// Users signed in at the slots the test names.
class SlotUsers final : public FakeSignIn {
public:
	// No user is signed in until a test sets an entry of valid. Slot 0 is asked for even then, as
	// the first test shows, while the higher slots need a valid user.
	bool IsUserValid(int32_t user) override { return user >= 0 && user < 8 && valid[user]; }
	bool valid[8] = {};
};

// slot carries the controller that was pressed, which need not be the slot the prompt is missing.
inputEvent_s Button(int32_t button, int32_t controller) {
	inputEvent_s event;
	event.type = inputEvent_s::CONTROLLER_DOWN;
	event.data1 = button;
	event.slot = controller;
	return event;
}

class ControllerPrompt : public ::testing::Test {
protected:
	// Puts the fixture's fakes behind the global input and sign-in pointers and keeps the old ones
	// for TearDown. The translated text has an escaped double line break, so the prompt gets three
	// lines with an empty one in the middle.
	void SetUp() override {
		files.Set("localization/loc_english.txt", "ui_controller = \"Connect one\\n\\nPress a button\"\n");
		translation.Clear();
		translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
		m_previousInput = zoxPlatform::cInput;
		zoxPlatform::cInput = &input;
		m_previousSignIn = zoxSocial::cSignIn;
		zoxSocial::cSignIn = &users;
		game.SetPaused(false);
		zoxFont* font = zoxFont::Alloc("promptfont", nullptr, 0.0f, 1.0f);
		font->lineHeight = 20.0f;
		// The counter is an int because a char could not reach 256 and the loop would not end.
		for (int c = 32; c < 256; ++c) {
			font->MapChar(static_cast<char>(c), atlas_t{0, 0, 6, 20, 0});
		}
		font->loaded = true;
		prompt.m_font = font;
	}
	// The global pointers lead to members of this fixture, which die right after this call, so
	// they have to be put back here.
	void TearDown() override {
		game.SetPaused(false);
		zoxPlatform::cInput = m_previousInput;
		zoxSocial::cSignIn = m_previousSignIn;
		translation.Clear();
		zoxFont::ClearFonts();
	}

	// Hands the event straight to the prompt without a tick. What a press changes in m_bShown or
	// the pause is seen after the next OnTick.
	void Press(int32_t button, int32_t controller) {
		inputEvent_s event = Button(button, controller);
		prompt.OnProcessInput(&event);
	}

	ScopedSetting language{"g_language", "0"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxTranslationLocal& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	ScopedFakePlatformApp app;
	MemoryPakFiles files;
	RecordingHudCanvas canvas;
	ControllerSlots input;
	SlotUsers users;
	// Declared after the fakes and the canvas, so it is destroyed before them.
	zoxMorvaneControllerPrompt prompt;

private:
	zoxPlatformInput* m_previousInput = nullptr;
	zoxSocialSignIn* m_previousSignIn = nullptr;
};

}

TEST_F(ControllerPrompt, AnUnpluggedControllerPausesUntilAButtonAssignsOne) {
	struct step_s {
		const char* what;
		bool connected;      // slot 0's controller
		int32_t button;      // pressed before the tick, -1 none
		int32_t controller;
		bool shown;
		bool paused;
		int32_t missing;
	};
	// The rows run in order on one prompt and build on each other: slot 0 is still the missing one
	// when button 1 of controller 2 is ignored and button 0 of controller 3 is taken.
	const step_s steps[] = {
		{"all there", true, -1, 0, false, false, -1},
		{"unplugged", false, -1, 0, true, true, 0},
		{"plugged back alone", true, -1, 0, true, true, 0},
		{"another button", true, 1, 2, true, true, 0},
		{"the first button", true, 0, 3, false, false, -1},
	};
	for (const step_s& step : steps) {
		input.connected[0] = step.connected;
		// The press goes in ahead of the tick because the tick is what closes the prompt and ends
		// the pause.
		if (step.button >= 0) {
			Press(step.button, step.controller);
		}
		prompt.OnTick();
		EXPECT_EQ(prompt.m_bShown, step.shown) << step.what;
		EXPECT_EQ(game.IsPaused(), step.paused) << step.what;
		EXPECT_EQ(prompt.m_missingSlot, step.missing) << step.what;
	}
	EXPECT_EQ(input.assigned, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}})) << "the pressing controller";
}

TEST_F(ControllerPrompt, TwoMissingSlotsAreAskedForInTurnAndButtonsWaitForBoth) {
	// Slots 2 and 5 have users besides slot 0. Slot 5 stays plugged in, and slot 3 is unplugged
	// without a user, so 0 and then 2 are the slots to ask for.
	users.valid[2] = true;
	users.valid[5] = true;
	input.connected[0] = false;
	input.connected[2] = false;
	input.connected[3] = false;  // nobody plays there
	prompt.OnTick();
	EXPECT_EQ(prompt.m_missingSlot, 0);
	Press(0, 6);
	input.connected[0] = true;
	prompt.OnTick();
	EXPECT_EQ(prompt.m_missingSlot, 2) << "the next missing slot";
	EXPECT_TRUE(game.IsPaused());
	Press(0, 7);
	EXPECT_EQ(input.assigned.size(), 1u) << "ignored while an assignment is pending";
	// Slot 2 needs no button of its own: the earlier press still counts, so plugging it in is
	// enough for the next tick to close the prompt.
	input.connected[2] = true;
	prompt.OnTick();
	EXPECT_FALSE(prompt.m_bShown);
	EXPECT_FALSE(game.IsPaused());
}

// Slot 0 is unplugged here as well, so GamepadsRequired answering false is what keeps the tick,
// the press and the draw without effect.
TEST_F(ControllerPrompt, TheDesktopInputNeverShowsPausesOrTakesAnEvent) {
	input.required = false;
	input.connected[0] = false;
	prompt.OnTick();
	Press(0, 1);
	prompt.OnDraw();
	EXPECT_FALSE(prompt.m_bShown);
	EXPECT_FALSE(game.IsPaused());
	EXPECT_TRUE(input.assigned.empty());
	EXPECT_TRUE(canvas.steps.empty());
	EXPECT_FALSE(prompt.m_bInitialised);
}

TEST_F(ControllerPrompt, TheBoxHoldsTheNameAndTheTextsLinesCentred) {
	input.connected[0] = false;
	prompt.OnTick();
	ASSERT_EQ(prompt.m_lines.Length(), 3u);
	// "Press a button": 14 characters of 6 at half scale; lines 10 high.
	EXPECT_EQ(prompt.m_lineWidths[2], 42.0f);
	EXPECT_EQ(prompt.m_lineHeight, 10.0f);
	// The widest line, 42, plus 100. Centred on 640 by 480 the box starts at 249, 205, which puts
	// the name at 210 and the two drawn lines at 230 and 240.
	EXPECT_EQ(prompt.m_box.width, 142.0f);
	EXPECT_EQ(prompt.m_box.height, 70.0f);
	EXPECT_EQ(prompt.m_box.x, (640.0f - 142.0f) / 2.0f);
	EXPECT_EQ(prompt.m_box.y, (480.0f - 70.0f) / 2.0f);
	prompt.OnDraw();
	const auto boxes = canvas.Of("texture");
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(boxes[0].colour, zoxColor(0, 64, 0, 192));
	EXPECT_EQ(boxes[0].w, 142.0f);
	const auto texts = canvas.Of("shadowed");
	ASSERT_EQ(texts.size(), 3u) << "the empty line takes no room";
	EXPECT_EQ(texts[0].text, "Signed 0");
	const float top = prompt.m_box.y + 5.0f;
	EXPECT_EQ(texts[0].y, top);
	EXPECT_EQ(texts[1].text, "Connect one");
	EXPECT_EQ(texts[1].y, top + 20.0f);
	EXPECT_EQ(texts[2].y, top + 30.0f);
	for (const auto& text : texts) {
		EXPECT_EQ(text.x, 320.0f);
		EXPECT_TRUE(text.centre);
		EXPECT_EQ(text.scale, 0.5f);
	}
}
