// One tick of a player's input: held counters, mouse smoothing, the stick's
// diagonal push and response, the stick swap, and the wire form.
#include "game/framework/zoxPlayerCmd.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxGameLocal.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxPacket.h"
#include "platform/zoxPlatformInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks how a zoxPlayerCmd turns one tick of actions, mouse motion and stick axes into turn,
// movement, button bits and held counters, and how that travels in a packet. BuildCommands runs
// the whole step for an input slot, while some cases call BuildTurning or BuildJoy alone to watch
// one part. A command carries its held counters and mouse history from tick to tick, so cases over
// several ticks reuse one object and call Reset between builds. Settings come from console
// variables shared by the whole process, which the fixture puts back.
zoxCvar* Cvar(const char* name) {
	zoxCvar* cvar = zox::cCvars->Get(name);
	EXPECT_NE(cvar, nullptr) << name;
	return cvar;
}

// Sets variables for one test and puts their defaults back after it.
class PlayerCmdTest : public ::testing::Test {
protected:
	// The action table outlives a case, so the names are added only when fireprimary is not known
	// yet. Each name is registered under its index in actionNames, which is what lets the cases
	// use the ACTION_ constants of zoxPlayerCmd as action numbers. ZeroActions then drops any key
	// a previous case left held.
	void SetUp() override {
		if (zox::cActions->FindAction("fireprimary") < 0) {
			for (int32_t action = 0; action < zoxMorvaneGameInit::ACTION_COUNT; ++action) {
				zox::cActions->AddAction(static_cast<unsigned char>(action), zoxMorvaneGameInit::actionNames[action]);
			}
		}
		zox::cActions->ZeroActions();
	}
	// This list has to cover each variable a case changes. One that is forced but not named here
	// keeps its value for the cases that follow.
	void TearDown() override {
		for (const char* name : {"cl_msensitivityx", "cl_msensitivityy", "cl_mlookinvert", "cl_joyinvertlook",
				 "cl_mousesmooth", "cl_joylooksensitivity_x", "cl_joylooksensitivity_y", "cl_joymovesensitivity",
				 "cl_swapjoysticks", "cl_keyturnspeed"}) {
			zoxCvar* cvar = Cvar(name);
			cvar->Force(cvar->GetDefault());
		}
		zox::cActions->ZeroActions();
		zox::cActions->UnBindCommand('f', "fireprimary");
	}
};

TEST_F(PlayerCmdTest, ConsoleVariablesAreSavedWithTheirRanges) {
	struct row_s {
		const char* name;
		const char* value;
		float minimum;
		float maximum;
	};
	const row_s rows[] = {
		{"cl_msensitivityx", "5", 1.0f, 10.0f},
		{"cl_msensitivityy", "5", 1.0f, 10.0f},
		{"cl_mousesmooth", "4", 1.0f, 4.0f},
		{"cl_joylooksensitivity_x", "0.5", 0.1f, 1.0f},
		{"cl_joylooksensitivity_y", "0.5", 0.1f, 1.0f},
		{"cl_joymovesensitivity", "1", 0.1f, 5.0f},
		{"cl_mlookinvert", "0", 0.0f, 0.0f},
		{"cl_joyinvertlook", "0", 0.0f, 0.0f},
		{"cl_swapjoysticks", "0", 0.0f, 0.0f},
		{"cl_keyturnspeed", "0.5", 0.1f, 1.0f},
	};
	for (const row_s& row : rows) {
		zoxCvar* cvar = Cvar(row.name);
		ASSERT_NE(cvar, nullptr);
		EXPECT_STREQ(cvar->GetDefault(), row.value) << row.name;
		EXPECT_NE(cvar->GetFlags() & CVF_CONFIG, 0u) << row.name << " is saved";
		// A row with 0 to 0 is an on/off setting: its range is not looked at, only its default and
		// its saved flag.
		if (row.maximum > 0.0f) {
			EXPECT_FLOAT_EQ(cvar->GetMin(), row.minimum) << row.name;
			EXPECT_FLOAT_EQ(cvar->GetMax(), row.maximum) << row.name;
		}
	}
}

TEST_F(PlayerCmdTest, HeldCountersFollowPressHoldAndRelease) {
	struct tick_s {
		bool down;
		uint16_t held;
	};
	// A release drops the counter to 0 at once and the next press starts again at 1, without
	// carrying on from the 3 reached before.
	const tick_s ticks[] = {{false, 0}, {true, 1}, {true, 2}, {true, 3}, {false, 0}, {true, 1}, {false, 0}};
	zox::cActions->BindCommand('f', "fireprimary");
	zoxPlayerCmd command;
	for (size_t i = 0; i < std::size(ticks); ++i) {
		// The second argument says "released", so it is the opposite of down and has to agree with
		// the event type. The last argument is the input slot, which must match the one given to
		// BuildCommands.
		zox::cActions->ExecuteCommand('f', !ticks[i].down, ticks[i].down ? inputEvent_s::KEY_DOWN : inputEvent_s::KEY_UP, 2);
		command.BuildCommands(2);
		EXPECT_EQ(command.ButtonDown(zoxPlayerCmd::ACTION_FIREPRIMARY), ticks[i].down) << "tick " << i;
		EXPECT_EQ(command.ButtonHeldTime(zoxPlayerCmd::ACTION_FIREPRIMARY), ticks[i].held) << "tick " << i;
		// The loop starts at 1 because fireprimary is action 0.
		for (int32_t other = 1; other < zoxPlayerCmd::NUMINPUTACTIONS; ++other) {
			EXPECT_EQ(command.m_heldTime[other], 0) << "action " << other << " tick " << i;
		}
		EXPECT_EQ(command.m_yaw, 0.0f);
		EXPECT_EQ(command.m_pitch, 0.0f);
		EXPECT_EQ(command.m_forward, 0.0f);
		EXPECT_EQ(command.m_strafe, 0.0f);
		// Reset prepares the command for the next tick but must leave the held counters, because
		// each build counts on from them. Were they cleared here, the held time could never pass
		// 1.
		command.Reset();
		EXPECT_EQ(command.m_buttons, 0) << "reset clears the buttons";
		EXPECT_EQ(command.ButtonHeldTime(zoxPlayerCmd::ACTION_FIREPRIMARY), ticks[i].held) << "and keeps the counters";
	}
	zoxPlayerCmd other;
	other.BuildCommands(3);
	EXPECT_EQ(other.m_buttons, 0) << "another slot's actions are its own";
}

TEST_F(PlayerCmdTest, MouseSmoothingClampsItsSettingAndAveragesTheRing) {
	struct case_s {
		const char* smooth;
		// What the setting reads after the build: 0 is raised to 1 and 9 is lowered to 4.
		int32_t stored;
		// Turn over four ticks of a steady mouse, in raw samples.
		float turns[4];
		// How far the mouse history has advanced after four ticks. It stays 0 when smoothing is 1,
		// since the history is not used then.
		uint32_t index;
	};
	// The turns fit a sum of the last n samples with the current one counted once more, divided by
	// n. For 4 that is 2/4, 3/4, 4/4 and 5/4 while the history fills; for 2 it is 2/2, then 3/2
	// from the second tick on. A steady mouse therefore ends up turning more than its raw sample.
	const case_s cases[] = {
		{"0", 1, {1.0f, 1.0f, 1.0f, 1.0f}, 0},
		{"1", 1, {1.0f, 1.0f, 1.0f, 1.0f}, 0},
		{"2", 2, {1.0f, 1.5f, 1.5f, 1.5f}, 4},
		{"4", 4, {0.5f, 0.75f, 1.0f, 1.25f}, 4},
		{"9", 4, {0.5f, 0.75f, 1.0f, 1.25f}, 4},
	};
	// Forty counts at the default sensitivity 5, scaled by MOUSE_SCALE, which is 1/2048: about
	// 0.0977.
	const float raw = 40.0f * 5.0f * zoxPlayerCmd::MOUSE_SCALE;
	for (const case_s& c : cases) {
		zoxCvar* smooth = Cvar("cl_mousesmooth");
		smooth->Force(c.smooth);
		zoxPlayerCmd command;
		for (int32_t tick = 0; tick < 4; ++tick) {
			// Reset clears the motion and the turn of the last tick but not the history, so the
			// motion is entered again each time while the average goes on filling.
			command.Reset();
			command.m_mouseX = 40;
			command.m_mouseY = -40;
			command.BuildCommands(0);
			EXPECT_FLOAT_EQ(command.m_yaw, raw * c.turns[tick]) << "smooth " << c.smooth << " tick " << tick;
			EXPECT_FLOAT_EQ(command.m_pitch, -raw * c.turns[tick]) << "smooth " << c.smooth << " tick " << tick;
		}
		EXPECT_EQ(smooth->GetInt(), c.stored) << "smooth " << c.smooth;
		// Four ticks give index 4 for a window of 2 as well as of 4, so the index counts samples
		// and is not wrapped to the window.
		EXPECT_EQ(command.m_mouseHistoryIndex, c.index) << "smooth " << c.smooth;
	}
}

TEST_F(PlayerCmdTest, MouseSensitivityAndInversion) {
	Cvar("cl_mousesmooth")->Force("1");
	Cvar("cl_msensitivityx")->Force("10");
	Cvar("cl_msensitivityy")->Force("2");
	Cvar("cl_mlookinvert")->Force("1");
	zoxPlayerCmd command;
	command.m_mouseX = -8;
	command.m_mouseY = 8;
	command.BuildTurning();
	EXPECT_FLOAT_EQ(command.m_yaw, -8.0f * 10.0f / 2048.0f);
	// Without inversion a positive mouseY pitches positive. Here 8 counts at sensitivity 2 give
	// -16/2048, while yaw keeps its sign, so the setting touches pitch alone.
	EXPECT_FLOAT_EQ(command.m_pitch, -8.0f * 2.0f / 2048.0f);
}

TEST_F(PlayerCmdTest, TurnStickIsPushedOutOnItsDiagonals) {
	struct case_s {
		const char* what;
		int32_t yaw;
		int32_t pitch;
		float grow;
	};
	// The push is an amount added to each axis, not a factor. At 45 degrees 23170 is 0.7071 of
	// full range and grows by 0.2887 to about 32631; half way out, 11585 grows by the same 0.2887
	// to about 21046.
	const float diagonal = std::sin(0.29289323f);
	const case_s cases[] = {
		{"on an axis", 20000, 0, 0.0f},
		{"on the other axis", 0, -32767, 0.0f},
		{"at 45 degrees", 23170, 23170, diagonal},
		{"at 45 degrees below", -23170, -23170, diagonal},
		{"at 45 degrees, half way", 11585, -11585, diagonal},
	};
	Cvar("cl_mousesmooth")->Force("1");
	for (const case_s& c : cases) {
		zoxPlayerCmd command;
		command.m_joyYaw = c.yaw;
		command.m_joyPitch = c.pitch;
		command.BuildJoy();
		for (int32_t axis = 0; axis < 2; ++axis) {
			const int32_t before = axis ? c.pitch : c.yaw;
			const int32_t after = axis ? command.m_joyPitch : command.m_joyYaw;
			// An axis at 0 gets sign 0, so a stick lying on one axis must not drift on the other.
			const float sign = before > 0 ? 1.0f : (before < 0 ? -1.0f : 0.0f);
			const float expected = (static_cast<float>(before) / 32767.0f + sign * c.grow) * 32767.0f;
			// The stick fields are whole numbers, so the expectation allows two units for
			// rounding.
			EXPECT_NEAR(after, expected, 2.0f) << c.what << " axis " << axis;
		}
	}
	EXPECT_NEAR(diagonal, 0.2887f, 0.0001f);
}

TEST_F(PlayerCmdTest, StickTurnFollowsItsResponseCurve) {
	struct case_s {
		const char* what;
		const char* sensitivity;
		const char* invert;
		int32_t yaw;
		int32_t pitch;
		float expectYaw;
		float expectPitch;
	};
	// The turn at full deflection, about 0.046874. It is the same for each sensitivity, because
	// the response raises the deflection to a power and 1 to any power is 1; the setting only
	// shapes the way there. At 0.5 the exponent is 8.5, so half deflection gives about 0.0028 of
	// the full turn.
	const float full = 32767.0f / 524288.0f * 0.75f;
	const case_s cases[] = {
		{"full deflection", "0.5", "0", 32767, 0, full, 0.0f},
		{"full deflection left", "0.1", "0", -32767, 0, -full, 0.0f},
		{"half at sensitivity 1 is linear", "1", "0", 16384, -16384, 0.0f, 0.0f},
		{"half at 0.5 follows the power 8.5", "0.5", "0", 0, 16384, 0.0f, std::pow(16384.0f / 32767.0f, 8.5f) * full},
		{"inverted look turns the other way", "0.5", "1", 0, 32767, 0.0f, -full},
	};
	Cvar("cl_mousesmooth")->Force("1");
	for (const case_s& c : cases) {
		Cvar("cl_joylooksensitivity_x")->Force(c.sensitivity);
		Cvar("cl_joylooksensitivity_y")->Force(c.sensitivity);
		Cvar("cl_joyinvertlook")->Force(c.invert);
		zoxPlayerCmd command;
		command.m_joyYaw = c.yaw;
		command.m_joyPitch = c.pitch;
		command.BuildJoy();
		// BuildJoy writes the pushed values back into the stick fields, so the expected turn is
		// computed from those after the call. This works only because sensitivity 1 makes the
		// response linear; the zeroes in that row are not used.
		if (c.yaw != 0 && c.pitch != 0) {
			// The diagonal push moved both axes; a linear response carries it over.
			EXPECT_NEAR(command.m_yaw, static_cast<float>(command.m_joyYaw) / 32767.0f * full, 1e-6f) << c.what;
			EXPECT_NEAR(command.m_pitch, static_cast<float>(command.m_joyPitch) / 32767.0f * full, 1e-6f) << c.what;
		} else {
			EXPECT_NEAR(command.m_yaw, c.expectYaw, 1e-6f) << c.what;
			EXPECT_NEAR(command.m_pitch, c.expectPitch, 1e-6f) << c.what;
		}
	}
	EXPECT_NEAR(full, 0.046874f, 1e-6f);
}

TEST_F(PlayerCmdTest, MouseAndStickTurnsAddAndTheMoveStickIsClamped) {
	Cvar("cl_mousesmooth")->Force("1");
	Cvar("cl_joylooksensitivity_x")->Force("1");
	Cvar("cl_joymovesensitivity")->Force("5");
	zoxPlayerCmd command;
	command.m_mouseX = 100;
	command.m_joyYaw = 32767;
	// At sensitivity 5 this is 16384/32767 * 5, about 2.5, and is cut to 1. The strafe value gives
	// about -0.46, stays within range and shows that the factor is applied before the limit.
	command.m_joyForward = 16384;
	command.m_joyStrafe = -3000;
	command.BuildCommands(0);
	const float mouse = 100.0f * 5.0f / 2048.0f;
	EXPECT_FLOAT_EQ(command.m_yaw, mouse + 32767.0f / 524288.0f * 0.75f);
	EXPECT_FLOAT_EQ(command.m_forward, 1.0f) << "clamped";
	EXPECT_FLOAT_EQ(command.m_strafe, 5.0f * -3000.0f / 32767.0f);

	// Two calls, so that both kinds of input are gone before the next build: the tick's mouse
	// motion and the stick's position.
	command.Reset();
	command.ResetJoystickState();
	command.BuildCommands(0);
	EXPECT_EQ(command.m_yaw, 0.0f) << "a centred stick and still mouse turn nothing";
	EXPECT_EQ(command.m_forward, 0.0f);
}

TEST_F(PlayerCmdTest, TheDefaultBindingsTurnAndPitchFromTheKeyboardAsTheMouseWould) {
	// The pack's own default bindings, run as the first start runs them.
	std::ifstream file(std::string(ZOX_DATA_DIR) + "/defaultBinds.cfg", std::ios::binary);
	ASSERT_TRUE(file) << "data/defaultBinds.cfg";
	const std::string bindings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// Earlier bindings go first, so the count of keys per action below reflects the pack's file
	// alone.
	zox::cActions->ClearAllBinds();
	zox::cCommands->Execute(bindings.c_str());
	struct key_s {
		int32_t action;
		int32_t mouseX; // the mouse motion whose turn the key's must match in sign
		int32_t mouseY;
	};
	// Left and up go with negative mouse motion, right and down with positive.
	const key_s keys[] = {
		{zoxPlayerCmd::ACTION_TURNLEFT, -1, 0},
		{zoxPlayerCmd::ACTION_TURNRIGHT, 1, 0},
		{zoxPlayerCmd::ACTION_PITCHUP, 0, -1},
		{zoxPlayerCmd::ACTION_PITCHDOWN, 0, 1},
	};
	Cvar("cl_mousesmooth")->Force("1");
	for (const key_s& k : keys) {
		const char* name = zoxMorvaneGameInit::actionNames[k.action];
		zoxArray<zoxStr> bound;
		zox::cActions->GetActionBinds(bound, zox::cActions->FindAction(name), false);
		ASSERT_EQ(bound.Length(), 1u) << name << " has one default key";
		const char* key = bound[0].c_str();
		const int32_t slot = zoxInputAction::GetKeyCode(key);
		ASSERT_GE(slot, 0) << key;
		// Codes below MOUSE_BASE belong to the keyboard.
		ASSERT_LT(slot, zoxInputAction::MOUSE_BASE) << name << " is on the keyboard, not " << key;

		zoxPlayerCmd mouse;
		mouse.m_mouseX = k.mouseX;
		mouse.m_mouseY = k.mouseY;
		mouse.BuildCommands(1);
		zox::cActions->ExecuteCommand(slot, false, inputEvent_s::KEY_DOWN, 1);
		zoxPlayerCmd held;
		held.BuildCommands(1);
		// Adding both magnitudes checks two things at once: the turn has the expected size and no
		// second axis moved. The 0.5 is the default of cl_keyturnspeed.
		EXPECT_FLOAT_EQ(std::fabs(held.m_yaw) + std::fabs(held.m_pitch), zoxPlayerCmd::KEY_TURN * 0.5f)
			<< name << ": one axis, at the default share of the turn stick pushed all the way";
		// The mouse command moved one axis only, so this sum is positive just when the key moved
		// that same axis in the same direction. A key on the other axis would give 0 and fail.
		EXPECT_GT(held.m_yaw * mouse.m_yaw + held.m_pitch * mouse.m_pitch, 0.0f) << name << " turns the mouse's way";
		EXPECT_EQ(held.m_buttons, 0) << name << " is no button of the command";
		zox::cActions->ExecuteCommand(slot, true, inputEvent_s::KEY_UP, 1);
		zoxPlayerCmd released;
		released.BuildCommands(1);
		EXPECT_EQ(released.m_yaw, 0.0f) << name << " let go";
		EXPECT_EQ(released.m_pitch, 0.0f) << name << " let go";
	}
	// The pack's bindings are global too, so they are dropped before other cases press keys.
	zox::cActions->ClearAllBinds();
}

// A console command a player needs in every game has a key of its own from
// the first start: one keyboard key that does nothing else.
TEST_F(PlayerCmdTest, TheDefaultBindingsGiveTheScoreboardAndTheScreenshotAKeyOfTheirOwn) {
	std::ifstream file(std::string(ZOX_DATA_DIR) + "/defaultBinds.cfg", std::ios::binary);
	ASSERT_TRUE(file) << "data/defaultBinds.cfg";
	const std::string bindings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	zox::cActions->ClearAllBinds();
	zox::cCommands->Execute(bindings.c_str());
	for (const char* command : {"scoreboard", "screenshot"}) {
		zoxArray<zoxStr> bound;
		// These are console commands and not actions, so they are looked up by command text
		// instead of by action number.
		zox::cActions->GetCommandBinds(bound, command, false);
		ASSERT_EQ(bound.Length(), 1u) << command << " has one default key";
		const int32_t slot = zoxInputAction::GetKeyCode(bound[0].c_str());
		ASSERT_GE(slot, 0) << bound[0].c_str();
		EXPECT_LT(slot, zoxInputAction::MOUSE_BASE) << command << " is on the keyboard, not " << bound[0].c_str();
		EXPECT_EQ(zox::cActions->BindingCount(slot), 1) << command << "'s key " << bound[0].c_str() << " does more";
	}
	zox::cActions->ClearAllBinds();
}

// The turning keys' speed is the player's: each held key turns its axis at
// that share of the turn stick's full deflection, the setting kept in range.
TEST_F(PlayerCmdTest, TurningKeysTurnAtTheirSettingsShareOfTheStick) {
	struct case_s {
		const char* speed;
		float share;
	};
	// The last two rows lie outside the range: "5" turns at the full share 1 and "0" at the
	// smallest share 0.1, so a held key can never be set to turn nothing.
	const case_s kCases[] = {{"0.1", 0.1f}, {"0.5", 0.5f}, {"1", 1.0f}, {"5", 1.0f}, {"0", 0.1f}};
	zox::cActions->BindCommand('j', "turnright");
	zox::cActions->BindCommand('i', "pitchup");
	for (const case_s& c : kCases) {
		Cvar("cl_keyturnspeed")->Set(c.speed);
		zox::cActions->ExecuteCommand('j', false, inputEvent_s::KEY_DOWN, 1);
		zox::cActions->ExecuteCommand('i', false, inputEvent_s::KEY_DOWN, 1);
		zoxPlayerCmd held;
		held.BuildCommands(1);
		EXPECT_FLOAT_EQ(held.m_yaw, zoxPlayerCmd::KEY_TURN * c.share) << c.speed;
		// Pitching up is negative, as when the mouse is moved up.
		EXPECT_FLOAT_EQ(held.m_pitch, -zoxPlayerCmd::KEY_TURN * c.share) << c.speed;
		zox::cActions->ExecuteCommand('j', true, inputEvent_s::KEY_UP, 1);
		zox::cActions->ExecuteCommand('i', true, inputEvent_s::KEY_UP, 1);
	}
	zox::cActions->UnBindCommand('j', "turnright");
	zox::cActions->UnBindCommand('i', "pitchup");
}

TEST_F(PlayerCmdTest, StickEventsFollowTheSwapSetting) {
	struct case_s {
		const char* swap;
		int32_t yaw, pitch, forward, strafe;
	};
	// The event carries 100, 200, 300 and 400. Unswapped, the first pair feeds the look as pitch
	// and yaw and the second the movement. Swapped, the pairs trade places and the two vertical
	// values change sign (300 becomes pitch -300 and 100 becomes forward -100), because pitch and
	// forward count in opposite directions.
	const case_s cases[] = {
		{"0", 200, 100, 300, 400},
		{"1", 400, -300, -100, 200},
	};
	for (const case_s& c : cases) {
		Cvar("cl_swapjoysticks")->Force(c.swap);
		zoxPlayerCmd command;
		inputEvent_s event{inputEvent_s::STICK_AXES, 100, 200, 300, 400, 0};
		command.SetJoy(&event);
		EXPECT_EQ(command.m_joyYaw, c.yaw) << "swap " << c.swap;
		EXPECT_EQ(command.m_joyPitch, c.pitch) << "swap " << c.swap;
		EXPECT_EQ(command.m_joyForward, c.forward) << "swap " << c.swap;
		EXPECT_EQ(command.m_joyStrafe, c.strafe) << "swap " << c.swap;
		inputEvent_s motion{inputEvent_s::MOUSE_MOTION, 1, 2, 3, 4, 0};
		command.SetJoy(&motion);
		EXPECT_EQ(command.m_joyYaw, c.yaw) << "only stick events are taken";
	}
}

TEST_F(PlayerCmdTest, PackedCommandsUnpackBitForBit) {
	struct case_s {
		uint16_t buttons;
		size_t maskBytes;
	};
	// The mask takes one byte for each seven bits: 0x7f still fits one, 0x80 needs two, and the
	// full fifteen buttons of 0x7fff need three.
	const case_s cases[] = {{0, 1}, {0x7f, 1}, {0x80, 2}, {0x3fff, 2}, {0x4000, 3}, {0x7fff, 3}};
	// Values that an ordinary float comparison or a conversion on the way would lose: negative
	// zero equals zero, a NaN equals nothing, and 1e-40 is below the normal range.
	const float values[4] = {-0.0f, std::nanf("7"), 1e-40f, -3.25f};
	for (const case_s& c : cases) {
		zoxPlayerCmd sent;
		sent.m_buttons = c.buttons;
		sent.m_yaw = values[0];
		sent.m_pitch = values[1];
		sent.m_forward = values[2];
		sent.m_strafe = values[3];
		zoxPacket packet(64);
		sent.PackBuffer(packet);
		EXPECT_EQ(packet.Length(), static_cast<int32_t>(c.maskBytes + 16)) << "mask " << c.buttons;
		zoxPlayerCmd received;
		// Marks set on the receiver, to show that unpacking leaves these fields alone.
		received.m_heldTime[3] = 9;
		received.m_tick = 77;
		// Writing left the packet's position at its end, so it has to go back to the start before
		// reading.
		packet.PosReset();
		received.UnpackBuffer(packet);
		EXPECT_FALSE(packet.Error());
		EXPECT_EQ(received.m_buttons, c.buttons);
		// One comparison over 16 bytes relies on yaw, pitch, forward and strafe lying side by side
		// in the class in this order.
		EXPECT_EQ(std::memcmp(&received.m_yaw, &sent.m_yaw, 16), 0) << "mask " << c.buttons;
		// On the wire each float is its raw bits, most significant byte first.
		for (size_t i = 0; i < 4; ++i) {
			uint32_t bits;
			std::memcpy(&bits, &values[i], 4);
			const uint8_t* at = packet.Data() + c.maskBytes + 4 * i;
			EXPECT_EQ((uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3], bits)
				<< "mask " << c.buttons << " float " << i;
		}
		EXPECT_EQ(received.m_heldTime[3], 9) << "held counters are not sent";
		EXPECT_EQ(received.m_tick, 77u) << "nor is the tick";
	}
}

TEST_F(PlayerCmdTest, UnpackingAShortPacketGivesZeroesAndAnError) {
	zoxPlayerCmd sent;
	sent.m_buttons = 0x1234;
	sent.m_yaw = 1.5f;
	sent.m_pitch = 2.5f;
	sent.m_forward = 0.25f;
	sent.m_strafe = -1.0f;
	zoxPacket whole(64);
	sent.PackBuffer(whole);
	// The mask (2 bytes), yaw and half of pitch.
	zoxPacket cut(64);
	cut.CopyFrom(whole.Data(), 2 + 4 + 2);
	zoxPlayerCmd received;
	// A nonzero start value, so that the 0 expected below proves the cut field was written and not
	// merely skipped.
	received.m_pitch = 9.0f;
	received.UnpackBuffer(cut);
	EXPECT_TRUE(cut.Error());
	// Fields that arrived whole before the cut keep their values. A receiver must therefore look
	// at Error() and cannot tell a short packet from the fields alone.
	EXPECT_EQ(received.m_buttons, 0x1234);
	EXPECT_EQ(received.m_yaw, 1.5f);
	EXPECT_EQ(received.m_pitch, 0.0f);
	EXPECT_EQ(received.m_forward, 0.0f);
	EXPECT_EQ(received.m_strafe, 0.0f);
}

TEST_F(PlayerCmdTest, ReceivedCommandsRebuildTheirHeldCounters) {
	zoxPlayerCmd previous;
	previous.m_heldTime[0] = 4;
	// The counter has 16 bits and is expected to wrap, so a button held past 65535 goes on from 0.
	previous.m_heldTime[1] = 65535;
	previous.m_heldTime[2] = 7;
	zoxPlayerCmd received;
	// Buttons 0, 1 and 14 are down. The counters come from the previous command: 4 becomes 5,
	// 65535 becomes 0, and button 14 starts at 1. Button 2 is up, so neither the previous 7 nor
	// the receiver's own 3 survives.
	received.m_buttons = 0x3 | (1 << 14);
	received.m_heldTime[2] = 3;
	received.NetRefHeldButtons(previous);
	const uint16_t expected[zoxPlayerCmd::NUMINPUTACTIONS] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
	for (int32_t action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
		EXPECT_EQ(received.m_heldTime[action], expected[action]) << "action " << action;
	}
}

}

namespace {

TEST_F(PlayerCmdTest, AButtonOfASlotWhoseBikeWaitsToRespawnFiresItsCommand) {
	struct case_s {
		const char* what;
		int32_t type;
		int32_t deathState;
		bool taken;
	};
	// Only death state 3 takes the press; 2 is still dying and 0 is alive. Each row sends the same
	// code 'x', so the kind of event and the death state alone decide.
	const case_s cases[] = {
		{"a key waiting for respawn", inputEvent_s::KEY_DOWN, 3, true},
		{"a mouse button", inputEvent_s::MOUSE_DOWN, 3, true},
		{"a controller button", inputEvent_s::CONTROLLER_DOWN, 3, true},
		{"a key let go", inputEvent_s::KEY_UP, 3, false},
		{"mouse motion", inputEvent_s::MOUSE_MOTION, 3, false},
		{"a key while dying", inputEvent_s::KEY_DOWN, 2, false},
		{"a key while alive", inputEvent_s::KEY_DOWN, 0, false},
	};
	zoxUniquePtr<zoxObject> state(zoxObject::Create("zoxPlayLoop"));
	ASSERT_NE(state.Get(), nullptr);
	zoxGameLocal* game = zoxGame::cLocal;
	zoxPlayer* player = game->GetClientPlayer(0);
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	player->m_pActor = bike;
	// The player belongs to the global game, so its presence is remembered here and put back at
	// the end.
	const bool wasPresent = player->m_bPresent;
	player->m_bPresent = true;
	for (const case_s& c : cases) {
		bike->m_deathState = c.deathState;
		zoxGame::Session().commands[0] = zoxPlayerCmd();
		// A value no press would produce, to show that only the button bit is set and that
		// counting is left to the usual build.
		zoxGame::Session().commands[0].m_heldTime[0] = 7;
		inputEvent_s event{c.type, 'x', 0, 0, 0, 0};
		EXPECT_EQ(static_cast<zoxGameState*>(state.Get())->ProcessInput(&event), c.taken) << c.what;
		EXPECT_EQ(zoxGame::Session().commands[0].ButtonDown(zoxPlayerCmd::ACTION_FIREPRIMARY), c.taken) << c.what;
		EXPECT_EQ(zoxGame::Session().commands[0].m_heldTime[0], 7) << c.what << ": the held counter is not touched";
	}
	player->m_pActor = nullptr;
	player->m_bPresent = wasPresent;
	zoxGame::Session().commands[0] = zoxPlayerCmd();
}

}
