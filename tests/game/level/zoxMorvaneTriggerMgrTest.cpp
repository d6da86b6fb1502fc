// The level's logic over TRG files the level writer made: the reader and
// its warnings, the operations and comparisons, the mod queue, conditions
// and events, the well-known variables, save and restore, the dump, and the
// two console commands in the play loop of a fixture level.
#include "game/level/zoxMorvaneTriggerMgr.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxFileHandle.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/level/zoxMorvaneLevelDataLocal.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "social/zoxSocialManager.h"
#include "support/BikeSkins.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"
#include "support/TextFileHandle.h"
#include "zoxLevelHarness.h"
#include "zoxTRGWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <limits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mgr_t = zoxMorvaneTriggerMgr;
using levelbuild::trgFile;

// A label and nothing more when passed to Read: the bytes come from memory, and the path shows up
// in the warnings, which the tests compare as whole texts.
constexpr const char* TRIGGER_MGR_PATH = "levels/t/t.trg";

// Writes the records to TRG bytes and reads them back, so each test runs on what the reader makes
// of a file and not on a manager filled by hand. Even a warning that lets the read go on fails the
// test here, so files with a known fault have to call Read themselves.
std::unique_ptr<mgr_t> Load(const trgFile& file) {
	auto manager = std::make_unique<mgr_t>();
	// The bytes last until this function returns while the manager lives on, so the tests also
	// depend on the manager keeping nothing that points into them.
	const std::vector<uint8_t> bytes = levelbuild::WriteTRG(file);
	zoxStr warning;
	EXPECT_TRUE(manager->Read(bytes.data(), bytes.size(), TRIGGER_MGR_PATH, warning)) << warning.c_str();
	EXPECT_TRUE(warning.IsEmpty()) << warning.c_str();
	return manager;
}

// One variable "v" (initial value), one trigger on it, one condition of
// that trigger alone with one event of type 0.
trgFile OneTrigger(int32_t initial, uint8_t type, int32_t constant) {
	// The lists of a variable's triggers and of a trigger's conditions stay empty here, and
	// LinkTriggers fills them from the references the other way round. It must therefore run after
	// the triggers and conditions are set; without it a change of the variable would reach no
	// trigger.
	trgFile file;
	file.variables = {{"v", initial, {}}};
	file.triggers = {{type, 0, constant, {}}};
	file.events = {{0, {}}};
	file.conditions = {{{0}, {0}}};
	levelbuild::LinkTriggers(file);
	return file;
}

// Every kind of record, each referring to the others.
trgFile Complete() {
	// Trigger 0 is doorOpen == 1, trigger 1 is secret1 >= 1 and trigger 2 tests bit 2 of doorOpen.
	// Condition 0 needs trigger 0, condition 1 needs triggers 0 and 1, condition 2 needs trigger 2
	// and has no events. Mod 0 leads on to mod 1, and 0xFFFFFFFF ends a chain. Many tests below
	// count on these exact indices and values, so a change here changes their expected texts and
	// numbers.
	trgFile file;
	file.variables = {{"doorOpen", 0, {}}, {"secret1", 0, {}}, {"LEVEL_END", 0, {}}};
	file.triggers = {{0, 0, 1, {}}, {5, 1, 1, {}}, {7, 0, 2, {}}};
	file.mods = {{0, 0, 1, 0.0f, 1}, {2, 1, 1, 2.0f, 0xFFFFFFFFu}, {10, 0, 2, 0.5f, 0xFFFFFFFFu}};
	levelbuild::trgEvent open{2, {}};
	open.data[0] = 7;
	levelbuild::trgEvent end{28, {}};
	file.events = {open, end, {29, {}}};
	file.conditions = {{{0}, {0, 2}}, {{0, 1}, {1}}, {{2}, {}}};
	levelbuild::LinkTriggers(file);
	return file;
}

// Reader ------------------------------------------------------------------------

struct readerFault_s {
	const char* name;
	// A plain function pointer, which the lambdas of the table convert to because they capture
	// nothing. It gets the file after LinkTriggers has run, so the damage is not repaired by
	// linking.
	void (*damage)(trgFile& file);
	// Compared as the whole text, with its newline, so a second warning added to it would fail the
	// row as well.
	const char* warning;
	// Whether the read stops there (otherwise the rest is read).
	bool refused;
};

// Each row breaks one thing in the file of Complete. Most bad references use the count itself, the
// first index out of range: with 3 triggers the valid ones are 0 to 2, so 3 must be refused. The
// same goes for type 8 of 8 and operation 12 of 12. The last two rows can be read but not run as
// written, so they warn and the read still succeeds.
const readerFault_s readerFaults[] = {
	{"magic", [](trgFile& f) { f.magic[0] = 'X'; }, "zoxMorvaneLevel::LoadTriggers - Incompatible TRG file levels/t/t.trg\n",
		true},
	{"version", [](trgFile& f) { f.version = 2; }, "zoxMorvaneLevel::LoadTriggers - Incompatible TRG file levels/t/t.trg\n",
		true},
	{"variable trigger", [](trgFile& f) { f.variables[1].triggers.push_back(3); },
		"LoadTriggers: levels/t/t.trg: variable 1: trigger 3 is not one of the 3 triggers\n", true},
	{"trigger type", [](trgFile& f) { f.triggers[1].type = 8; },
		"LoadTriggers: levels/t/t.trg: trigger 1: type 8 is not one of the 8 comparison types\n", true},
	{"trigger type 200", [](trgFile& f) { f.triggers[0].type = 200; },
		"LoadTriggers: levels/t/t.trg: trigger 0: type 200 is not one of the 8 comparison types\n", true},
	{"trigger variable", [](trgFile& f) { f.triggers[2].variable = 3; },
		"LoadTriggers: levels/t/t.trg: trigger 2: variable 3 is not one of the 3 variables\n", true},
	{"trigger condition", [](trgFile& f) { f.triggers[0].conditions.push_back(9); },
		"LoadTriggers: levels/t/t.trg: trigger 0: condition 9 is not one of the 3 conditions\n", true},
	{"mod operation", [](trgFile& f) { f.mods[1].op = 12; },
		"LoadTriggers: levels/t/t.trg: trigger mod 1: operation 12 is not one of the 12 operations\n", true},
	{"mod variable", [](trgFile& f) { f.mods[0].variable = 4; },
		"LoadTriggers: levels/t/t.trg: trigger mod 0: variable 4 is not one of the 3 variables\n", true},
	{"mod next", [](trgFile& f) { f.mods[2].next = 3; },
		"LoadTriggers: levels/t/t.trg: trigger mod 2: next 3 is not one of the 3 trigger mods\n", true},
	{"condition trigger", [](trgFile& f) { f.conditions[1].triggers.push_back(3); },
		"LoadTriggers: levels/t/t.trg: condition 1: trigger 3 is not one of the 3 triggers\n", true},
	{"condition event", [](trgFile& f) { f.conditions[2].events.push_back(3); },
		"LoadTriggers: levels/t/t.trg: condition 2: event 3 is not one of the 3 events\n", true},
	// A queued mod counts its delay down tick by tick.
	{"mod delay not a number", [](trgFile& f) { f.mods[1].delay = std::numeric_limits<float>::quiet_NaN(); },
		"LoadTriggers: levels/t/t.trg: trigger mod 1: delay nan is not a time (-86400 to 86400 seconds)\n", true},
	{"infinite mod delay", [](trgFile& f) { f.mods[2].delay = std::numeric_limits<float>::infinity(); },
		"LoadTriggers: levels/t/t.trg: trigger mod 2: delay inf is not a time (-86400 to 86400 seconds)\n", true},
	{"mod delay of ages", [](trgFile& f) { f.mods[0].delay = 1e30f; },
		"LoadTriggers: levels/t/t.trg: trigger mod 0: delay 1e+30 is not a time (-86400 to 86400 seconds)\n", true},
	// What the logic cannot run is said, naming the file, and the rest is read.
	{"division by 0", [](trgFile& f) { f.mods[2] = {8, 0, 0, 0.0f, 0xFFFFFFFFu}; },
		"LoadTriggers: levels/t/t.trg: trigger mod 2 divides by 0; it changes nothing\n", false},
	{"looping chain", [](trgFile& f) { f.mods[1].next = 0; },
		"LoadTriggers: levels/t/t.trg: the chain of trigger mod 0 comes back to mod 0; it is cut there\n", false},
};

// Runs every row on a manager of its own, checking the warning text and the result separately,
// because a warning alone does not mean that the read failed.
TEST(zoxMorvaneTriggerMgrReader, EachFaultGivesItsWarning) {
	for (const readerFault_s& fault : readerFaults) {
		// Built anew for each row, since the damage changes the file in place and would otherwise
		// pile up.
		trgFile file = Complete();
		fault.damage(file);
		const std::vector<uint8_t> bytes = levelbuild::WriteTRG(file);
		mgr_t manager;
		zoxStr warning;
		const bool read = manager.Read(bytes.data(), bytes.size(), TRIGGER_MGR_PATH, warning);
		EXPECT_STREQ(warning.c_str(), fault.warning) << fault.name;
		EXPECT_EQ(read, !fault.refused) << fault.name;
	}
}

// Goes through LoadTriggers, which looks for the file itself and prints to the console, where the
// tests above hand bytes to Read and get the warning back.
TEST(zoxMorvaneTriggerMgrReader, AMissingFileIsWarnedAboutAndLeavesTheManagerAsItWas) {
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	mgr_t manager;
	EXPECT_FALSE(manager.LoadTriggers(zoxStr("levels/none/none.trg")));
	ASSERT_FALSE(printed.lines().empty());
	// The last line is the one compared, so whatever was printed before it does not matter.
	EXPECT_EQ(printed.lines().back().text, "LoadTriggers: no triggers for map 'levels/none/none.trg'\n");
	EXPECT_EQ(manager.m_triggerVars.Length(), 0u);
}

// Tries each length from 0 up to one byte short of the whole. All of them must fail, so the reader
// has to miss even the very last byte. The text depends on where the cut falls, which is why the
// path is the one part looked for.
TEST(zoxMorvaneTriggerMgrReader, AFileCutAnywhereStopsWithAWarningNamingTheFile) {
	const std::vector<uint8_t> whole = levelbuild::WriteTRG(Complete());
	for (size_t length = 0; length < whole.size(); ++length) {
		// A block of exactly the cut length: a read past it is a sanitizer fault.
		std::unique_ptr<uint8_t[]> cut(new uint8_t[length + 1]);
		std::copy(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length), cut.get());
		mgr_t manager;
		zoxStr warning;
		// Length 0 comes with a null pointer, so the reader must check the length before it looks
		// at the data.
		EXPECT_FALSE(manager.Read(length ? cut.get() : nullptr, length, TRIGGER_MGR_PATH, warning)) << "cut at " << length;
		EXPECT_NE(std::string(warning.c_str()).find(TRIGGER_MGR_PATH), std::string::npos) << "cut at " << length << ": "
																			   << warning.c_str();
	}
}

TEST(zoxMorvaneTriggerMgrReader, CountsTheBytesCannotHoldAreRefusedBeforeAllocating) {
	// The counts start at byte 8 and take four bytes each, so the fourth fills bytes 8 + 12 = 20
	// to 23. The records themselves stay whole: it is the count that asks for more than the bytes
	// can hold.
	std::vector<uint8_t> bytes = levelbuild::WriteTRG(Complete());
	// The event count (fourth count) made 0xFFFFFFFF.
	for (int i = 0; i < 4; ++i) {
		bytes[8 + 12 + i] = 0xFF;
	}
	mgr_t manager;
	zoxStr warning;
	EXPECT_FALSE(manager.Read(bytes.data(), bytes.size(), TRIGGER_MGR_PATH, warning));
	EXPECT_STREQ(warning.c_str(), "LoadTriggers: levels/t/t.trg ends early in records\n");
	EXPECT_EQ(manager.m_events.Length(), 0u);
}

// The file refers to records by index and the loaded manager by pointer. Comparing addresses shows
// that each reference leads into this manager's own arrays and not to a copy.
TEST(zoxMorvaneTriggerMgrReader, RecordsPointAtEachOtherAndDelaysTurnIntoTicks) {
	std::unique_ptr<mgr_t> manager = Load(Complete());
	ASSERT_EQ(manager->m_triggerVars.Length(), 3u);
	ASSERT_EQ(manager->m_triggers.Length(), 3u);
	ASSERT_EQ(manager->m_conditions.Length(), 3u);
	const mgr_t::triggervar_t& door = manager->m_triggerVars[0];
	ASSERT_EQ(door.triggers.Length(), 2u);
	// Triggers 0 and 2 both watch doorOpen, so the second entry of its list is trigger 2.
	EXPECT_EQ(door.triggers[1], &manager->m_triggers[2]);
	EXPECT_EQ(manager->m_triggers[0].conditions.Length(), 2u);
	EXPECT_FALSE(manager->m_triggers[0].bTrue) << "loading leaves every trigger not holding";
	EXPECT_EQ(manager->m_triggerMods[0].next, &manager->m_triggerMods[1]);
	// The file gives seconds and the manager keeps ticks, at 50.704227 a second: 2 seconds become
	// about 101.408. The fraction is kept, and the queue tests below depend on it.
	EXPECT_FLOAT_EQ(manager->m_triggerMods[1].delay, 2.0f * 50.704227f);
	EXPECT_EQ(manager->m_conditions[0].events[1], &manager->m_events[2]);
	EXPECT_EQ(manager->m_events[0].data[0], 7);
	EXPECT_EQ(manager->m_pLevelEndVar, &manager->m_triggerVars[2]);
}

// Operations and comparisons ------------------------------------------------------

struct operation_s {
	int32_t op;
	int32_t before;
	int32_t operand;
	int32_t after;
};

// The sums and products wrap at 32 bits: INT_MAX + 1 gives INT_MIN, and 0x40000000 * 4 is 2^32,
// which leaves 0. Division cuts towards zero, so -7 / 2 is -3. INT_MIN / -1 has no 32-bit result
// and leaves the value as it was. In operation 10 bits are numbered from 1, so 32 sets the sign
// bit.
const operation_s operations[] = {
	{0, 5, 9, 9},
	{1, 5, 9, 3},  // the initial value of the variable (3), whatever the operand
	{2, INT_MAX, 1, INT_MIN},
	{3, INT_MIN, 1, INT_MAX},
	{4, 0x0F, 0x30, 0x3F},
	{5, 0x0F, 0x3C, 0x0C},
	{6, 0x0F, 0x3C, 0x33},
	{7, 0x40000000, 4, 0},
	{8, -7, 2, -3},
	{8, 7, 0, 7},  // by 0: nothing changes
	{8, INT_MIN, -1, INT_MIN},
	{9, 5, 1, 0},
	{9, 5, 0, 0},
	{10, 0, 1, 1},
	{10, 0, 32, INT_MIN},
	{10, 0, 33, 1},  // the bit number is taken modulo 32
	{11, 0xFF, 1, 0xFE},
	{12, 5, 9, 5},  // no such operation
};

// Calls ModifyTriggerVar directly on a file with one variable and no triggers, so nothing but the
// arithmetic is tested.
TEST(zoxMorvaneTriggerMgrRun, EachOperationGivesItsValue) {
	for (const operation_s& c : operations) {
		trgFile file;
		// The initial value 3 differs from the value before (5) and the operand (9) used with
		// operation 1, so a result of 3 can have come from nowhere else.
		file.variables = {{"v", 3, {}}};
		std::unique_ptr<mgr_t> manager = Load(file);
		mgr_t::triggervar_t& var = manager->m_triggerVars[0];
		var.value = c.before;
		manager->ModifyTriggerVar(&var, static_cast<mgr_t::triggerOp_e>(c.op), c.operand);
		EXPECT_EQ(var.value, c.after) << "op " << c.op << " on " << c.before << " with " << c.operand;
	}
}

struct comparison_s {
	uint8_t type;
	int32_t constant;
	int32_t value;
	bool holds;
};

// Most types have a row that holds and one that just fails. The comparisons are signed: -3 is less
// than 4. Type 6 counts set bits, so 0x70 matches 3 and -1 matches 32. Type 7 tests one bit
// numbered from 1, so 32 is the sign bit, set in INT_MIN and clear in INT_MAX.
const comparison_s comparisons[] = {
	{0, 4, 4, true}, {0, 4, 5, false},
	{1, 4, 5, true}, {1, 4, 4, false},
	{2, 4, -3, true}, {2, 4, 4, false},
	{3, 4, 5, true}, {3, -1, -2, false},
	{4, 4, 4, true}, {4, 4, 5, false},
	{5, 4, 4, true}, {5, 4, 3, false},
	{6, 3, 0x70, true}, {6, 32, -1, true}, {6, 0, 0, true}, {6, 0, 8, false},
	{7, 1, 1, true}, {7, 2, 1, false}, {7, 32, INT_MIN, true}, {7, 32, INT_MAX, false},
};

TEST(zoxMorvaneTriggerMgrRun, EachComparisonHoldsOnlyForItsValues) {
	for (const comparison_s& c : comparisons) {
		// The variable starts elsewhere, so setting it is a change.
		std::unique_ptr<mgr_t> manager = Load(OneTrigger(c.value ^ 0x100, c.type, c.constant));
		manager->ModifyTriggerVar(&manager->m_triggerVars[0], mgr_t::TRIGGEROP_SET, c.value);
		EXPECT_EQ(manager->m_triggers[0].bTrue, c.holds)
			<< "type " << int(c.type) << " constant " << c.constant << " value " << c.value;
		// The file's one condition needs this one trigger, so it is queued exactly when the
		// trigger comes to hold.
		EXPECT_EQ(manager->m_activeConditions.Length(), c.holds ? 1u : 0u) << "type " << int(c.type);
	}
}

// The trigger is v == 0 and v starts at 0, so it would be true if it were evaluated on loading.
// The first set changes nothing and leaves it false, the set to 2 is a change that does not hold,
// and the set back to 0 makes it hold and queues its condition.
TEST(zoxMorvaneTriggerMgrRun, ATriggerHoldsOnlyAfterItsVariableChangesAndIsNotReEvaluatedWithoutAChange) {
	std::unique_ptr<mgr_t> manager = Load(OneTrigger(0, 0, 0));
	mgr_t::triggervar_t& var = manager->m_triggerVars[0];
	ScopedFakePlatformApp app;
	ConsolePrintRecorder printed;
	developer.Force("1");
	manager->ModifyTriggerVar(&var, mgr_t::TRIGGEROP_SET, 0);
	EXPECT_FALSE(manager->m_triggers[0].bTrue) << "the value it already has";
	EXPECT_TRUE(printed.lines().empty()) << "no change, no message";
	manager->ModifyTriggerVar(&var, mgr_t::TRIGGEROP_SET, 2);
	manager->ModifyTriggerVar(&var, mgr_t::TRIGGEROP_SET, 0);
	developer.Force("0");
	// Takes v from 0 to 1, so the trigger stops holding. Developer is already 0, so this change
	// prints nothing and the count of two lines stands.
	manager->ModifyTriggerVar(&var, mgr_t::TRIGGEROP_ADD, 1);
	EXPECT_FALSE(manager->m_triggers[0].bTrue);
	ASSERT_EQ(printed.lines().size(), 2u) << "developer messages only while developer is 1";
	// Whole lines: the next message must not run on after them.
	EXPECT_EQ(printed.lines()[0].text, "Var v modified with 2 (op: 0)\n");
	EXPECT_EQ(printed.lines()[1].text, "Var v modified with 0 (op: 0)\n");
	// The condition is still queued although its trigger has stopped holding: a queued condition
	// is not taken back.
	EXPECT_EQ(manager->m_activeConditions.Length(), 1u) << "the condition queued once at the change back to 0";
}

struct secretSound_s {
	const char* name;
	int32_t value;
	bool sound;
};

// Two things are needed for the sound: the name begins with "secret" in upper or lower case, and
// the trigger v == 1 comes to hold.
const secretSound_s secretSounds[] = {
	{"secret1", 1, true},
	{"SECRETroom", 1, true},
	{"secret1", 2, false},  // the trigger does not hold
	{"notsecret", 1, false},
};

// Nothing here records a played sound, so the test counts the console lines about sound 64
// instead. A count of exactly one also catches a sound asked for twice.
TEST(zoxMorvaneTriggerMgrRun, ASecretsTriggerHoldingPlaysSoundSixtyFour) {
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	for (const secretSound_s& c : secretSounds) {
		trgFile file = OneTrigger(0, 0, 1);
		file.variables[0].name = c.name;
		std::unique_ptr<mgr_t> manager = Load(file);
		ConsolePrintRecorder printed;
		manager->ModifyTriggerVar(&manager->m_triggerVars[0], mgr_t::TRIGGEROP_SET, c.value);
		// The game's sound table has no type 64 here: asking for it says so.
		size_t asked = 0;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			asked += line.text.find("PlaySound: RefIndex 64 ") != std::string::npos ? 1 : 0;
		}
		EXPECT_EQ(asked, c.sound ? 1u : 0u) << c.name << " = " << c.value;
	}
}

// Queue, conditions and events ------------------------------------------------------

TEST(zoxMorvaneTriggerMgrRun, AChainOfZeroAndTwoSecondsChangesAtOnceThenAtTheHundredAndSecondStep) {
	trgFile file;
	file.variables = {{"a", 0, {}}, {"b", 0, {}}};
	file.mods = {{0, 0, 1, 0.0f, 1}, {0, 1, 1, 2.0f, 0xFFFFFFFFu}};
	std::unique_ptr<mgr_t> manager = Load(file);
	// Mod 0 has no delay, so it sets a at once, and its next, mod 1, goes into the queue with its
	// own 2 seconds.
	manager->ApplyTriggerMod(manager->Mod(0));
	EXPECT_EQ(manager->m_triggerVars[0].value, 1);
	// Each step takes one tick off the 2 * 50.704227 = 101.408. After 101 steps 0.408 is still
	// left, so b may not have changed yet, and step 102 takes it past zero.
	for (int step = 1; step <= 101; ++step) {
		manager->ProcessActiveConditions();
		ASSERT_EQ(manager->m_triggerVars[1].value, 0) << "step " << step;
	}
	manager->ProcessActiveConditions();
	EXPECT_EQ(manager->m_triggerVars[1].value, 1) << "step 102";
	manager->ApplyTriggerMod(manager->Mod(2));
	manager->ApplyTriggerMod(nullptr);
	EXPECT_EQ(manager->m_triggerVars[0].value, 1) << "an index beyond the mods and null apply nothing";
}

// A slot whose time is exactly 0 counts as free. Slots are reused and not removed, so the length
// of the queue says how many mods have waited at once, not how many are waiting now.
TEST(zoxMorvaneTriggerMgrRun, AQueuedModReusesTheSlotOfAFiredOneAndTheQueueNeverShrinks) {
	trgFile file;
	file.variables = {{"a", 0, {}}, {"b", 0, {}}};
	// 0.01 s is half a tick: it fires at the first step.
	file.mods = {{2, 0, 1, 0.01f, 0xFFFFFFFFu}, {2, 1, 1, 0.01f, 0xFFFFFFFFu}, {2, 1, 1, -1.0f, 0xFFFFFFFFu}};
	std::unique_ptr<mgr_t> manager = Load(file);
	// Mod 0 waits 0.01 * 50.704227, about 0.507 ticks, so it is queued and not applied here, and
	// the step below fires it.
	manager->ApplyTriggerMod(manager->Mod(0));
	manager->ProcessActiveConditions();
	ASSERT_EQ(manager->m_triggerModQue.Length(), 1u);
	EXPECT_EQ(manager->m_triggerModQue[0].time, 0.0f) << "fired: the slot is free";
	manager->ApplyTriggerMod(manager->Mod(1));
	// Slot 0 has just been taken by mod 1, so this one needs a second slot. Its delay is negative
	// and not 0, so it is queued like the others and does not apply at once.
	manager->ApplyTriggerMod(manager->Mod(2));
	ASSERT_EQ(manager->m_triggerModQue.Length(), 2u);
	EXPECT_EQ(manager->m_triggerModQue[0].mod, manager->Mod(1)) << "the free slot is taken first";
	// Fires both slots in one step. Each adds 1 to b, which gives 2, and both slots stay in the
	// queue.
	manager->ProcessActiveConditions();
	EXPECT_EQ(manager->m_triggerVars[0].value, 1);
	EXPECT_EQ(manager->m_triggerVars[1].value, 2) << "a negative delay fires at the next step";
	EXPECT_EQ(manager->m_triggerModQue.Length(), 2u);
}

// The events run are the ones the logic prints in developer mode, just
// before it calls the type's handler (a variable's change prints a line of
// its own); without a level the handlers of 29 and 30 change nothing.
TEST(zoxMorvaneTriggerMgrRun, EventsAboveThirtyAreSkippedAndTwentyNineAndThirtyRun) {
	// Checked first because the handlers act on the current level: one left over from another test
	// would make the events change something.
	ASSERT_EQ(zoxMorvaneGame::CurrentLevel(), nullptr);
	trgFile file = OneTrigger(0, 0, 1);
	levelbuild::trgEvent defend{29, {}};
	defend.data[0] = 4;
	// The reader takes types 31 and 200 without a warning, as Load checks, so they are skipped
	// when the condition runs. They stand between and after the valid events to show that a
	// skipped event does not stop the ones behind it.
	file.events = {defend, {31, {}}, {30, {}}, {200, {}}};
	file.conditions[0].events = {0, 1, 2, 3};
	std::unique_ptr<mgr_t> manager = Load(file);
	ScopedFakePlatformApp app;
	ConsolePrintRecorder printed;
	// Reads the recorder again on each call, so one lambda serves before, between and after the
	// updates. The prefix leaves out the "Var v modified" line that the change prints.
	const auto runLines = [&printed] {
		std::vector<std::string> lines;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			if (line.text.starts_with("Event ")) {
				lines.push_back(line.text);
			}
		}
		return lines;
	};
	developer.Force("1");
	manager->ModifyTriggerVar(&manager->m_triggerVars[0], mgr_t::TRIGGEROP_SET, 1);
	EXPECT_TRUE(runLines().empty()) << "events run at the next update, not at the change";
	manager->ProcessActiveConditions();
	EXPECT_EQ(runLines(), (std::vector<std::string>{"Event 29 processed\n", "Event 30 processed\n"}))
		<< "one whole line for each event run, none for 31 and 200";
	EXPECT_EQ(manager->m_activeConditions.Length(), 0u);
	// The trigger still holds, but the update before emptied the queue and nothing has changed
	// since, so the events do not run again.
	manager->ProcessActiveConditions();
	developer.Force("0");
	EXPECT_EQ(runLines().size(), 2u) << "a condition runs once per queueing";
}

// Well-known variables ---------------------------------------------------------------

struct keyword_s {
	const char* name;
	// Tells which of the manager's pointers the name should set; null means that the name is no
	// keyword and all of them stay null.
	mgr_t::triggervar_t* mgr_t::*member;
};

// As many characters are compared as the keyword has, from the start of the name. LEVEL_END_2
// therefore matches by its first nine, LEVEL_EN is one too short, and theLEVEL_END has the keyword
// in the wrong place.
const keyword_s keywords[] = {
	{"LEVEL_END", &mgr_t::m_pLevelEndVar},
	{"LEVEL_END_2", &mgr_t::m_pLevelEndVar},
	{"level_end", &mgr_t::m_pLevelEndVar},
	{"avataractivatedNow", &mgr_t::m_pAvatarActivatedVar},
	{"DecreaseTemperature", &mgr_t::m_pDecreaseTemperatureVar},
	{"Minimumtemperature", &mgr_t::m_pMinimumTemperatureVar},
	{"TIMELIMIT", &mgr_t::m_pTimeLimitVar},
	{"NME_COUNT", &mgr_t::m_pEnemyCountVar},
	{"LEVEL_EN", nullptr},
	{"theLEVEL_END", nullptr},
};

TEST(zoxMorvaneTriggerMgrWellKnown, NamesMatchTheirKeywordCaseInsensitivelyOverTheKeywordsLength) {
	for (const keyword_s& c : keywords) {
		trgFile file;
		// The name under test comes second, so a pointer that wrongly fell on the first variable
		// would show.
		file.variables = {{"other", 0, {}}, {c.name, 0, {}}};
		std::unique_ptr<mgr_t> manager = Load(file);
		for (auto member : {&mgr_t::m_pLevelEndVar, &mgr_t::m_pAvatarActivatedVar, &mgr_t::m_pDecreaseTemperatureVar,
				 &mgr_t::m_pMinimumTemperatureVar, &mgr_t::m_pTimeLimitVar, &mgr_t::m_pEnemyCountVar}) {
			// Looks at all six pointers for each name, so a name that also set a second one would
			// fail.
			EXPECT_EQ((*manager).*member, member == c.member ? &manager->m_triggerVars[1] : nullptr) << c.name;
		}
	}
}

TEST(zoxMorvaneTriggerMgrWellKnown, FiveSecretsTwoFound) {
	trgFile file;
	// Five names begin with "secret" in some case, and notsecret does not. A secret counts as
	// found when its value is not 0, so Secret2 with 1 and secret with -4 make two.
	file.variables = {{"secret1", 0, {}}, {"Secret2", 1, {}}, {"SECRETroom", 0, {}}, {"secret", -4, {}},
		{"secret5", 0, {}}, {"notsecret", 1, {}}};
	std::unique_ptr<mgr_t> manager = Load(file);
	// Both start at -1, which no count can be, so a result that was not written would show.
	int total = -1;
	int found = -1;
	manager->HowManySecrets(total, found);
	EXPECT_EQ(total, 5);
	EXPECT_EQ(found, 2);
}

TEST(zoxMorvaneTriggerMgrWellKnown, LevelEndTemperatureAndAvatarAnswerFromTheirVariables) {
	trgFile file;
	file.variables = {{"LEVEL_END", 0, {}}, {"Decreasetemperature", 1, {}}, {"AvatarActivated", 0, {}}};
	std::unique_ptr<mgr_t> manager = Load(file);
	EXPECT_FALSE(manager->HasLevelEnded());
	EXPECT_TRUE(manager->SetLevelEnd());
	EXPECT_TRUE(manager->HasLevelEnded());
	// The answer clears the variable, so whoever asks first gets the yes and the next call finds
	// 0.
	EXPECT_TRUE(manager->CheckDecreaseTemperature());
	EXPECT_FALSE(manager->CheckDecreaseTemperature()) << "answered once, then 0";
	EXPECT_FALSE(manager->IsAvatarActive());
	// A manager that has read no file has no LEVEL_END variable, and both calls must answer false
	// without one.
	mgr_t empty;
	EXPECT_FALSE(empty.SetLevelEnd());
	EXPECT_FALSE(empty.HasLevelEnded());
}

TEST(zoxMorvaneTriggerMgrWellKnown, TheTimeLimitIsHandedToTheSinglePlayerCountdownOnce) {
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	// The countdown belongs to the single-player game mode, so the test first brings the real game
	// instance there: mode 0, the title screen pending, and a tick to take it up.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game.SetGameMode(0);
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	auto* mode = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
	ASSERT_NE(mode, nullptr);
	ASSERT_TRUE(mode->InstanceOf(zoxGameModeSP::info));
	// The mode object belongs to the game and not to this test, so the countdown is put in a known
	// state first.
	mode->m_fCountdown = 0.0f;
	mode->m_bCountdownActive = false;
	trgFile file;
	file.variables = {{"Timelimit", 0, {}}};
	std::unique_ptr<mgr_t> manager = Load(file);
	// No limit yet: looked at again next tick.
	for (int32_t none : {0, -1, -90}) {
		manager->m_triggerVars[0].value = none;
		manager->CheckTimeLimit();
		EXPECT_NE(manager->m_pTimeLimitVar, nullptr) << none;
		EXPECT_FALSE(mode->m_bCountdownActive) << none << " is no time limit";
	}
	manager->m_triggerVars[0].value = 90;
	manager->CheckTimeLimit();
	// The variable holds minutes and the countdown seconds: 90 * 60 = 5400.
	EXPECT_EQ(mode->m_fCountdown, 5400.0f);
	EXPECT_TRUE(mode->m_bCountdownActive);
	// The cleared pointer is what marks the limit as handed over. The variable itself remains, so
	// setting it to 10 below has no more effect.
	EXPECT_EQ(manager->m_pTimeLimitVar, nullptr);
	manager->m_triggerVars[0].value = 10;
	manager->CheckTimeLimit();
	EXPECT_EQ(mode->m_fCountdown, 5400.0f) << "handed over once";
}

// Save and restore ------------------------------------------------------------------

TEST(zoxMorvaneTriggerMgrSave, RestoresValuesTriggerStatesTheQueueAndPendingConditions) {
	{
		// Brings every kind of state into play before saving: a changed value, a trigger that
		// holds, a condition waiting to run and two queued mods with different times left.
		std::unique_ptr<mgr_t> manager = Load(Complete());
		manager->ApplyTriggerMod(manager->Mod(2));  // queued for half a second
		// Takes one tick off mod 2, from about 25.352 to 24.352, so the saved time differs from
		// the delay in the mod's record. A restore that started the delay afresh would be noticed.
		manager->ProcessActiveConditions();
		manager->ApplyTriggerMod(manager->Mod(0));  // doorOpen = 1 (trigger 0 holds), secret1 += 1 in 2 s
		ASSERT_EQ(manager->m_activeConditions.Length(), 1u);
		ASSERT_EQ(manager->m_triggerModQue.Length(), 2u);
		ASSERT_TRUE(manager->m_triggers[0].bTrue);
		zoxArchive archive;
		archive.Init();
		archive <<= *manager;
		// Turns the archive from writing to reading: the block position goes back to -1 so that
		// Restore starts from the beginning.
		archive.m_nCurrentBlock = -1;

		mgr_t restored;
		zoxStr error;
		// The save manager writes 1.4.1, whose saves carry the trigger states.
		ASSERT_TRUE(restored.Restore(archive, 0x010401, error)) << error.c_str();
		ASSERT_EQ(restored.m_triggerVars.Length(), 3u);
		for (uint32_t v = 0; v < 3; ++v) {
			EXPECT_EQ(restored.m_triggerVars[v].value, manager->m_triggerVars[v].value) << v;
			EXPECT_STREQ(restored.m_triggerVars[v].name.c_str(), manager->m_triggerVars[v].name.c_str());
		}
		for (uint32_t t = 0; t < 3; ++t) {
			EXPECT_EQ(restored.m_triggers[t].bTrue, manager->m_triggers[t].bTrue) << t;
			// Each manager has arrays of its own, so addresses cannot be compared across the two.
			// The index shows that the reference leads to the same record.
			EXPECT_EQ(restored.m_triggers[t].var->index, manager->m_triggers[t].var->index);
		}
		ASSERT_EQ(restored.m_triggerModQue.Length(), manager->m_triggerModQue.Length());
		for (uint32_t q = 0; q < restored.m_triggerModQue.Length(); ++q) {
			EXPECT_EQ(restored.m_triggerModQue[q].time, manager->m_triggerModQue[q].time) << "exactly, fractions too";
			EXPECT_EQ(restored.m_triggerModQue[q].mod->index, manager->m_triggerModQue[q].mod->index);
		}
		ASSERT_EQ(restored.m_activeConditions.Length(), 1u);
		// The pending condition must point into the restored manager's own array. A pointer into
		// the saved manager would dangle once that one is gone.
		EXPECT_EQ(restored.m_activeConditions[0], &restored.m_conditions[static_cast<uint64_t>(
			manager->m_activeConditions[0]->index)]);
		EXPECT_EQ(restored.m_pLevelEndVar, &restored.m_triggerVars[2]);
		EXPECT_EQ(restored.m_triggerMods[0].next, &restored.m_triggerMods[1]);
		EXPECT_EQ(restored.m_events[0].data[0], 7);
		EXPECT_EQ(restored.m_conditions[0].events[1], &restored.m_events[2]);
		// The restored logic runs on as the saved one would.
		for (int step = 0; step < 110; ++step) {
			manager->ProcessActiveConditions();
			restored.ProcessActiveConditions();
		}
		EXPECT_EQ(restored.m_triggerVars[1].value, manager->m_triggerVars[1].value);
	}
}

struct saveFault_s {
	const char* name;
	// Damages the manager before it is saved; stray records give references no array holds.
	void (*damage)(mgr_t& manager, mgr_t::triggervar_t& strayVar, mgr_t::triggermod_t& strayMod);
	const char* error;
};

// References are saved as indices, so a pointer to a record outside the arrays is written as that
// record's index: 99 with 3 variables, 50 with 3 mods. Restore has to check each index before it
// makes a pointer of it, and the error names the field.
const saveFault_s saveFaults[] = {
	{"well-known reference", [](mgr_t& m, mgr_t::triggervar_t& v, mgr_t::triggermod_t&) { m.m_pLevelEndVar = &v; },
		"the saved trigger state is damaged: LEVEL_END 99 is out of range"},
	{"queued mod", [](mgr_t& m, mgr_t::triggervar_t&, mgr_t::triggermod_t& mod) { m.AddTriggerModQue(&mod); },
		"the saved trigger state is damaged: queue mod 50 is out of range"},
	{"chain", [](mgr_t& m, mgr_t::triggervar_t&, mgr_t::triggermod_t& mod) { m.m_triggerMods[2].next = &mod; },
		"the saved trigger state is damaged: mod next 50 is out of range"},
};

TEST(zoxMorvaneTriggerMgrSave, AStateThatDoesNotFitIsRefusedNamingTheFieldAndLeavesTheManagerEmpty) {
	for (const saveFault_s& fault : saveFaults) {
		std::unique_ptr<mgr_t> manager = Load(Complete());
		mgr_t::triggervar_t strayVar;
		strayVar.index = 99;
		mgr_t::triggermod_t strayMod;
		strayMod.index = 50;
		// A slot with time 0 counts as free, so the stray mod needs a delay to be a waiting entry
		// in the queue.
		strayMod.delay = 3.0f;
		fault.damage(*manager, strayVar, strayMod);
		zoxArchive archive;
		archive.Init();
		archive <<= *manager;
		archive.m_nCurrentBlock = -1;
		mgr_t restored;
		zoxStr error;
		EXPECT_FALSE(restored.Restore(archive, 0x010401, error)) << fault.name;
		EXPECT_STREQ(error.c_str(), fault.error) << fault.name;
		// A failed restore must not leave the manager half filled: the variables are gone, and so
		// is the pointer that would have led into them.
		EXPECT_EQ(restored.m_triggerVars.Length(), 0u) << fault.name;
		EXPECT_EQ(restored.m_pLevelEndVar, nullptr) << fault.name;
	}
	// An archive with nothing written to it is reported as a missing chunk and not as a field out
	// of range.
	zoxArchive empty;
	empty.Init();
	mgr_t restored;
	zoxStr error;
	EXPECT_FALSE(restored.Restore(empty, 0x010401, error));
	EXPECT_STREQ(error.c_str(), "the saved trigger state is damaged: the chunk is missing");
}

// The dump ----------------------------------------------------------------------------

TEST(zoxMorvaneTriggerMgrDump, WritesVariablesConditionsEventsAndModChains) {
	// Dumped straight after loading, so the values are the file's. The condition numbers count
	// within each trigger, which is why condition 2 of the file appears as #0 under doorOpen. The
	// mod times are the stored ticks divided by 60: 2 seconds are 101.408 ticks and print as
	// 1.690141.
	std::unique_ptr<mgr_t> manager = Load(Complete());
	textFile file;
	manager->WriteTriggerInfo(file);
	EXPECT_EQ(file.text,
		"// -------------- variables ---------------\n\n"
		"var doorOpen = 0\n"
		"{\n"
		"    if doorOpen == 1:\n"
		"        // condition #0\n"
		"        OPENDOOR 7,\n"
		"        SETDEFENDBGOBJECT 0\n"
		"    alsoif doorOpen == 1 and secret1 >= 1:\n"
		"        // condition #1\n"
		"        SETLEVELEND 0\n"
		"    if doorOpen &== 2:\n"
		"        // condition #0\n"
		"\n}\n\n"
		"var secret1 = 0\n"
		"{\n"
		"    if doorOpen == 1 and secret1 >= 1:\n"
		"        // condition #0\n"
		"        SETLEVELEND 0\n"
		"\n}\n\n"
		"var LEVEL_END = 0\n"
		"{\n"
		"\n}\n\n"
		"// -------------- trigger mods ---------------\n\n"
		"trigMod 0\n"
		"{\n"
		"    doorOpen = 1 : 0.000000\n"
		"    secret1 += 1 : 1.690141\n"
		"}\n\n"
		"trigMod 1\n"
		"{\n"
		"    secret1 += 1 : 1.690141\n"
		"}\n\n"
		"trigMod 2\n"
		"{\n"
		"    doorOpen f= 2 : 0.422535\n"
		"}\n\n");
}

// The commands in the play loop of a fixture level ----------------------------------

class zoxMorvaneTriggerMgrCommands : public ::testing::Test {
protected:
	// Every test starts at the title screen with developer 1, which settriggervar needs, and with
	// achievements on, because using that command turns them off for the whole process. The old
	// working folder has to be noted before the move to the new one.
	void SetUp() override {
		zoxSocial::cManager->SetAchievementsDisabled(false);
		// The dump lands in the working folder, which tests run side by side share.
		home = std::filesystem::current_path();
		folder = NewTestFolder("triggercmds");
		std::filesystem::current_path(folder);
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		developer.Force("1");
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	// Undoes SetUp for the tests that follow. The level is left through the title screen while its
	// files still exist, and the working folder is put back before the test folder is removed,
	// since some platforms refuse to delete the current folder.
	void TearDown() override {
		developer.Force("0");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxSocial::cManager->SetAchievementsDisabled(false);
		std::filesystem::current_path(home);
		RemoveTestFolder(folder);
	}
	// Starts the fixture level and ticks twice to get into the play loop. The recorder is cleared
	// afterwards, so the tests see what the commands print and not the loading. The pointer does
	// not keep the level alive and can be null, so callers check it first.
	zoxMorvaneLevel* EnterLevel() {
		zoxMorvaneGame::StartSinglePlayerLevel("two");
		game.Tick();
		game.Tick();
		printed.clear();
		return zoxMorvaneGame::GetLevel().Get();
	}
	// Goes through the console's command system, so the splitting into arguments is tested along
	// with the command.
	void Run(const char* line) { zox::cCommands->Execute(line, 0); }
	std::vector<std::string> Texts() const {
		std::vector<std::string> texts;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			texts.push_back(line.text);
		}
		return texts;
	}

	// Members are built in this order and destroyed in reverse, after TearDown has run. The fakes
	// and the harness are thus in place for the whole of SetUp and TearDown.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	std::filesystem::path home;
	std::filesystem::path folder;
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
};

TEST_F(zoxMorvaneTriggerMgrCommands, SetTriggerVarChangesAVariableTheDumpShowsItAndTheLevelEnds) {
	zoxMorvaneLevel* level = EnterLevel();
	ASSERT_NE(level, nullptr);
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	ASSERT_NE(level->m_cTriggerMgr.m_pLevelEndVar, nullptr) << "the fixture's logic was read";
	Run("settriggervar LEVEL_END 1");
	EXPECT_EQ(level->m_cTriggerMgr.m_pLevelEndVar->value, 1);
	Run("dumpleveltriggertofile");
	// The relative name leads into the test's own folder, because SetUp made that the working
	// folder.
	std::ifstream dump("two_triggers.txt");
	ASSERT_TRUE(dump.good()) << "the dump is written in the working folder";
	std::stringstream text;
	text << dump.rdbuf();
	// The dump gives a variable's initial value: it says 0 here although the command has just set
	// LEVEL_END to 1.
	EXPECT_NE(text.str().find("var LEVEL_END = 0\n"), std::string::npos) << text.str();
	EXPECT_NE(text.str().find("    LEVEL_END = 1 : 0.000000\n"), std::string::npos) << text.str();
	// The ended level stays a few seconds, its exit on screen, before it is left.
	game.Tick();
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << "not left at once";
	// The limit of 600 ticks makes a level that does not end fail the test instead of hanging it.
	// The loop stops as soon as a state is pending, before a further tick could take it up and
	// clear it.
	for (int tick = 0; tick < 600 && game.GetPendingGameState() == GAMESTATE_NONE; ++tick) {
		game.Tick();
	}
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << "HasLevelEnded ends the level";
}

TEST_F(zoxMorvaneTriggerMgrCommands, SetTriggerVarSaysWhatWentWrongAndWarnsOfCheatsOnce) {
	zoxMorvaneLevel* level = EnterLevel();
	ASSERT_NE(level, nullptr);
	// Without a value the command prints its usage and goes no further, so this call does not yet
	// bring the cheat warning.
	Run("settriggervar LEVEL_END");
	// The first call with both arguments gives the cheat warning, even though it finds no
	// variable. The two calls after it do not repeat it, so four commands print five lines.
	Run("settriggervar level_end 1");    // names compare exactly
	Run("settriggervar secret1 3");
	Run("settriggervar nothing 1");
	EXPECT_EQ(Texts(), (std::vector<std::string>{"settriggervar varname value\n",
						   "Cheats have been enabled. All achievements will be disabled.\n",
						   "No var named level_end was found\n", "Var secret1 modified with 3 (op: 0)\n",
						   "No var named nothing was found\n"}));
	EXPECT_EQ(level->m_cTriggerMgr.m_triggerVars[1].value, 3);
	EXPECT_TRUE(zoxSocial::cManager->AchievementsDisabled());
	developer.Force("0");
	printed.clear();
	// With developer 0 the command does nothing at all: no message, and secret1 keeps the 3 set
	// above.
	Run("settriggervar secret1 4");
	EXPECT_TRUE(printed.lines().empty()) << "only with developer 1";
	EXPECT_EQ(level->m_cTriggerMgr.m_triggerVars[1].value, 3);
}

TEST_F(zoxMorvaneTriggerMgrCommands, WithoutALevelTheCommandsWarnAndOutsideThePlayLoopTheyAreSilent) {
	// What the game said reaching its title screen is not the commands'.
	printed.clear();
	Run("dumpleveltriggertofile");
	Run("settriggervar LEVEL_END 1");
	EXPECT_TRUE(printed.lines().empty()) << "title screen: nothing";
	EnterLevel();
	// Drops the level but leaves the game in the play loop. That separates the two cases: in the
	// title screen the commands say nothing, here they run and find no level.
	zoxMorvaneGame::GetLevel().Reset();
	Run("dumpleveltriggertofile");
	Run("settriggervar LEVEL_END 1");
	EXPECT_EQ(Texts(), (std::vector<std::string>{"No level is loaded\n", "No level is loaded\n"}));
}

TEST_F(zoxMorvaneTriggerMgrCommands, TheLevelsSaveCarriesItsLogic) {
	zoxMorvaneLevel* level = EnterLevel();
	ASSERT_NE(level, nullptr);
	// The value 5 is set by command and is not in the level's file, so finding it in the restored
	// level shows that it came through the archive.
	Run("settriggervar secret1 5");
	zoxArchive archive;
	archive.Init();
	archive <<= *level;
	archive.m_nCurrentBlock = -1;
	// A save being read tells its version; this one is the save manager's own.
	static_cast<zoxSaveManagerLocal*>(zoxGame::cSaveManager)->SetSaveVersion(1, 4, 1);
	zoxMorvaneLevel restored;
	restored >>= archive;
	ASSERT_EQ(restored.m_cTriggerMgr.m_triggerVars.Length(), 2u);
	EXPECT_EQ(restored.m_cTriggerMgr.m_triggerVars[1].value, 5);
	// The restored level's pointer must lead to its own LEVEL_END variable and not to that of the
	// level it was saved from.
	EXPECT_EQ(restored.m_cTriggerMgr.m_pLevelEndVar, &restored.m_cTriggerMgr.m_triggerVars[0]);
}

TEST_F(zoxMorvaneTriggerMgrCommands, TheProfileCountsTheSecretsOfALevelsFile) {
	// No level has been entered here, so the count comes from the level's files: of the fixture's
	// two variables, LEVEL_END and secret1, one is a secret.
	EXPECT_EQ(zoxMorvane::Levels().CountSecrets("two"), 1);
}

}
