// The UI layer without a device: its heap, the key translation in both
// directions and the layer before it has started.
#include "ui/zoxUI.h"

#include "platform/zoxPlatformInput.h"
#include "ui/toolkit/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(zoxUI, UiHeapRegistersAfterTheEngineHeaps) {
	EXPECT_STREQ(hb_ui.Name(), "ui");
	std::vector<std::string> names;
	// Indexing a heap with the id after its own yields the next one, and the walk ends at null.
	// The whole list is compared, so an added heap or a changed order fails here.
	for (zoxTaggedMemBlock* heap = zoxTaggedMemory::FirstHeap(); heap; heap = (*heap)[heap->Id() + 1]) {
		names.emplace_back(heap->Name());
	}
	EXPECT_EQ(names, (std::vector<std::string>{"static", "auto", "file", "object", "ui"}));
}

class NumlockInput : public zoxPlatformInput {
public:
	bool NumlockOn() override { return numlock; }
	bool numlock = false;
};

TEST(zoxUI, EngineKeysBecomeToolkitKeysAndBack) {
	NumlockInput input;
	// The engine's input pointer is global and input is a local, so the old pointer must be put
	// back before the test returns. The loop uses only EXPECT checks for that reason; an ASSERT
	// would leave early and skip the restoring line.
	zoxPlatformInput* previous = zoxPlatform::cInput;
	zoxPlatform::cInput = &input;
	struct keyCase_s {
		int zoxKey;
		bool numlock;
		int agarKey;
		unsigned unicode;
		int back; // the engine key the toolkit key maps back to
	};
	// The way back is not always the way in: with Num Lock on, 288 becomes the character '1' and
	// returns as '1', since nothing marks it as a keypad key any more. A key that isn't translated
	// gives 0 for both outputs.
	const keyCase_s cases[] = {
		{'a', false, 'a', 'a', 'a'},
		{13, false, 13, 13, 13},
		{'A', false, 0, 0, 0}, // upper-case codes never come from the keyboard
		{305, false, 0, 0, 0}, // "isokey1"
		{257, false, 282, 0, 257}, // f1
		{268, false, 293, 0, 268}, // f12
		{271, false, 19, 19, 271}, // pause carries a character
		{275, false, 127, 127, 275}, // delete
		{278, false, 275, 0, 278}, // right
		{281, false, 273, 0, 281}, // up
		{303, false, 303, 0, 303}, // right shift stays
		{300, false, 304, 0, 300}, // left shift
		{288, true, '1', '1', '1'}, // kp_1 with Num Lock: the character key
		{288, false, 257, 0, 288}, // kp_1 without: the keypad key
		{297, false, 256, 0, 297}, // kp_0
		{287, true, 13, 13, 13}, // kp_enter
		{298, false, 266, 0, 298}, // kp_period
	};
	for (const keyCase_s& c : cases) {
		input.numlock = c.numlock;
		// Starting values that no row expects, so an expected 0 must have been written by the
		// translation.
		int sym = -1;
		unsigned unicode = 99;
		zoxUIPimpl::AGKeySymForZoxKey(c.zoxKey, sym, unicode);
		EXPECT_EQ(sym, c.agarKey) << "engine key " << c.zoxKey;
		EXPECT_EQ(unicode, c.unicode) << "engine key " << c.zoxKey;
		if (sym != 0) {
			EXPECT_EQ(zoxUI::ZoxKeyForAgarKey(sym), c.back) << "toolkit key " << sym;
		}
	}
	// Controller buttons differ by a fixed 53: 369 maps to 316 and 385 to 332, the last one. 386
	// is just past the range and maps to nothing.
	EXPECT_EQ(zoxUI::ZoxKeyForAgarKey(369), 316) << "controller button 0";
	EXPECT_EQ(zoxUI::ZoxKeyForAgarKey(385), 332);
	EXPECT_EQ(zoxUI::ZoxKeyForAgarKey(386), 0);
	zoxPlatform::cInput = previous;
}

TEST(zoxUI, EventsTranslateByTypeAndUnknownOnesGiveNothing) {
	struct eventCase_s {
		inputEvent_s in;
		int type;
		int a, b, c; // key and character, or button / x / y
	};
	// A motion event carries the position in its third and fourth numbers, a button event in its
	// second and third after the button. Buttons 0 and 8 are refused, and so are key codes without
	// a translation.
	const eventCase_s cases[] = {
		{{inputEvent_s::KEY_DOWN, 'q'}, AG_DRIVER_KEY_DOWN, 'q', 'q', 0},
		{{inputEvent_s::KEY_UP, 27}, AG_DRIVER_KEY_UP, 27, 27, 0},
		{{inputEvent_s::KEY_DOWN, 'Q'}, AG_DRIVER_UNKNOWN, 0, 0, 0},
		{{inputEvent_s::MOUSE_MOTION, 3, 4, 100, 50}, AG_DRIVER_MOUSE_MOTION, 100, 50, 0},
		{{inputEvent_s::MOUSE_DOWN, 3, 7, 8}, AG_DRIVER_MOUSE_BUTTON_DOWN, 3, 7, 8},
		{{inputEvent_s::MOUSE_UP, 5, 1, 2}, AG_DRIVER_MOUSE_BUTTON_UP, 5, 1, 2},
		{{inputEvent_s::MOUSE_DOWN, 8, 1, 2}, AG_DRIVER_UNKNOWN, 0, 0, 0},
		{{inputEvent_s::MOUSE_DOWN, 0, 1, 2}, AG_DRIVER_UNKNOWN, 0, 0, 0},
		{{inputEvent_s::CONTROLLER_DOWN, 0}, AG_DRIVER_KEY_DOWN, 369, 0, 0},
		{{inputEvent_s::CONTROLLER_UP, 16}, AG_DRIVER_KEY_UP, 385, 0, 0},
		{{inputEvent_s::STICK_AXES, 100, 100}, AG_DRIVER_UNKNOWN, 0, 0, 0},
		{{inputEvent_s::TEXT_CHARACTER, 'x'}, AG_DRIVER_UNKNOWN, 0, 0, 0},
	};
	for (const eventCase_s& c : cases) {
		// The event is not filled in here, so the translation has to set the type even when it
		// recognises nothing. The data is read only after the type has told which member applies.
		ag_driver_event out;
		zoxUIPimpl::TranslateEvent(&c.in, out);
		EXPECT_EQ(out.type, c.type) << "event type " << c.in.type << " data1 " << c.in.data1;
		if (out.type == AG_DRIVER_KEY_DOWN || out.type == AG_DRIVER_KEY_UP) {
			EXPECT_EQ(out.data.key.ks, c.a);
			EXPECT_EQ(static_cast<int>(out.data.key.ucs), c.b);
		} else if (out.type == AG_DRIVER_MOUSE_MOTION) {
			EXPECT_EQ(out.data.motion.x, c.a);
			EXPECT_EQ(out.data.motion.y, c.b);
		} else if (out.type != AG_DRIVER_UNKNOWN) {
			EXPECT_EQ(out.data.button.which, c.a);
			EXPECT_EQ(out.data.button.x, c.b);
			EXPECT_EQ(out.data.button.y, c.c);
		}
	}
}

TEST(zoxUI, BeforeStartNoEventIsTakenAndNothingTicks) {
	// This is an ASSERT because the rest means nothing once the layer runs; no earlier test in the
	// same process may have started it.
	ASSERT_FALSE(zoxUI::IsInit());
	const inputEvent_s press{inputEvent_s::MOUSE_DOWN, 1, 10, 10};
	EXPECT_FALSE(zoxUI::ProcessInput(&press));
	EXPECT_FALSE(zoxUI::Active());
	// There is no result to compare: the call only has to return while the layer has nothing to
	// work on.
	zoxUI::Tick();
}

}
