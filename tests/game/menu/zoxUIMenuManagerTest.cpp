// The menu stack over the toolkit's recording driver, with small screens of
// its own: what opening, going back and clearing leave active and stacked;
// confirmations, notices and the key-binding prompt answered by keys and
// input events on a clock the test sets; the check of the menu bindings at
// game start.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxCommand.h"
#include "core/zoxInputAction.h"
#include "framework/zoxDelegate.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManagerLocal.h"
#include "game/menu/zoxUINotifyMenu.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "platform/zoxUserFileNotices.h"
#include "support/AssertRecorder.h"
#include "support/VeraFont.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A screen of three entries in a column, built from a table of its class.
class StackTestScreen : public zoxUIMenuInstance {
public:
	void CreateWindow() override {
		ag_box* column = AG_BoxNewVert(m_pWindow, AG_BOX_EXPAND);
		// The count of 3 is written out and not taken from the table, so a table returned by a
		// subclass has to hold three entries.
		AddNavigators(column, Table(), 3, 0, 1.0f);
		// The cursor is put back once the entries it can stand on exist. The confirmation test
		// relies on this when it finds (0, 2) again in the re-created opener.
		RestoreLastInstancePosition();
		AG_WindowSetGeometryRect(m_pWindow, AG_Rect{0, 0, 640, 480}, 0);
		AG_WindowShow(m_pWindow);
	}
	// Which array is returned matters as well as what is in it: screens returning the same array
	// replace each other in the stack tests, while screens with different arrays stack up.
	virtual const menuNavigator_t* Table() const = 0;
};

// Same contents as kOtherEntries on purpose. MenuTestSecond still stacks over MenuTestFirst, so it
// is the address of the table, not its text, that tells one group of pages from another.
const menuNavigator_t kOwnEntries[] = {
	{"$one", nullptr, 0, 0, nullptr}, {"$two", nullptr, 0, 1, nullptr}, {"$three", nullptr, 0, 2, nullptr},
};
const menuNavigator_t kOtherEntries[] = {
	{"$one", nullptr, 0, 0, nullptr}, {"$two", nullptr, 0, 1, nullptr}, {"$three", nullptr, 0, 2, nullptr},
};
// Shared by the two pages, as option pages share theirs.
const menuNavigator_t kPageEntries[] = {
	{"$one", nullptr, 0, 0, nullptr}, {"$two", nullptr, 0, 1, nullptr}, {"$three", nullptr, 0, 2, nullptr},
};

class MenuTestFirst : public StackTestScreen {
	ZOX_DECLARE_CLASS(MenuTestFirst)
	const menuNavigator_t* Table() const override { return kOwnEntries; }
};
class MenuTestSecond : public StackTestScreen {
	ZOX_DECLARE_CLASS(MenuTestSecond)
	const menuNavigator_t* Table() const override { return kOtherEntries; }
};
class MenuTestPageOne : public StackTestScreen {
	ZOX_DECLARE_CLASS(MenuTestPageOne)
	const menuNavigator_t* Table() const override { return kPageEntries; }
};
class MenuTestPageTwo : public StackTestScreen {
	ZOX_DECLARE_CLASS(MenuTestPageTwo)
	const menuNavigator_t* Table() const override { return kPageEntries; }
};

// The parent given is zoxUIMenuInstance because StackTestScreen, the C++ base in between, declares
// no class info of its own. The tests open these screens by the names given here.
ZOX_IMPLEMENT_CLASS(MenuTestFirst, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(MenuTestSecond, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(MenuTestPageOne, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(MenuTestPageTwo, zoxUIMenuInstance)

class SetTimer : public zoxPlatformTimer {
public:
	// Takes the place of the platform timer for as long as the object lives; the destructor puts
	// the earlier timer back, so these objects must be destroyed in reverse order of creation.
	SetTimer() : m_previous(zoxPlatform::cTimer) { zoxPlatform::cTimer = this; }
	~SetTimer() override { zoxPlatform::cTimer = m_previous; }
	double GetSeconds() override { return now; }
	// Time stands still until a test assigns this, which makes limits such as the prompt's timeout
	// exact.
	double now = 100.0;

private:
	zoxPlatformTimer* m_previous;
};

// Counts its reactions and its deletion.
struct reactions_s {
	int yes = 0;
	int no = 0;
	int deleted = 0;
};
class CountingFunctor : public zoxUIConfirmFunctorBase {
public:
	explicit CountingFunctor(reactions_s& counts) : m_counts(counts) {}
	~CountingFunctor() override { ++m_counts.deleted; }
	void OnYes() override { ++m_counts.yes; }
	void OnNo() override { ++m_counts.no; }

private:
	// A reference, so the counts must outlive the functor. The confirmation test declares them
	// before it calls Confirm and reads them after the prompt has closed.
	reactions_s& m_counts;
};

// A global because Notify takes a plain function pointer, which can carry no state. SetUp resets
// it, and the notice test does so again for each case.
int s_okCalls = 0;
void CountOk() {
	++s_okCalls;
}

class zoxUIMenuManagerTest : public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxMenuBoxClass, &agZoxImageClass> {
protected:
	void SetUp() override {
		// The base goes first: the lines below use the files, app and action objects that the
		// tests share through it.
		WidgetClassesTest::SetUp();
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		// Keys pressed with Key reach the menus through these bindings, so the toolkit key is
		// first turned into the engine's slot number.
		for (const auto& [key, command] : kBinds) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		m_previous = zoxGame::cMenuManager;
		// The plain reaction functions further down have no access to the fixture and reach the
		// manager through this global pointer.
		zoxGame::cMenuManager = &menus;
		zoxUI::m_bDoBinding = false;
		s_okCalls = 0;
	}
	void TearDown() override {
		// Clearing and one more Advance come before the base is torn down, so the screens are
		// closed while the toolkit, the timer and the global manager pointer are still in place.
		menus.Clear();
		Advance();
		zoxGame::cMenuManager = m_previous;
		// The flag is static and would carry over into the next test; the console command test,
		// for one, ends with a binding prompt open.
		zoxUI::m_bDoBinding = false;
		WidgetClassesTest::TearDown();
	}

	std::string Active() { return menus.OpenMenuClass(); }
	// Column first, then row: the third entry of a test screen is (0, 2). Without an active menu
	// the result is (-1, -1), which is no valid place and so fails a comparison with a real one.
	std::pair<int, int> Cursor() {
		std::pair<int, int> c{-1, -1};
		if (zoxUIMenuInstance* menu = menus.GetActiveMenu()) {
			menu->Navigation().GetPos(c.first, c.second);
		}
		return c;
	}
	// Run after a change to the stack and before looking at the outcome. The last test leaves it
	// out to show that a key arrives without it.
	void Settle() {
		Advance();
		Advance();
	}
	// The input event the UI layer hands to "OnBind" while binding.
	void Bind(int32_t type, int32_t data) {
		// The event lives on the stack and is passed by pointer, so a listener can use it only
		// until Exec returns. It is given no time here; tests set the timer before calling this.
		inputEvent_s event;
		event.type = type;
		event.data1 = data;
		const inputEvent_s* given = &event;
		zoxUI::Delegate().Exec(zoxUIEvents::OnBind, given);
	}
	zoxUIBindPromptMenuInstance* Prompt() {
		zoxUIMenuInstance* menu = menus.GetActiveMenu();
		// The class is checked before the cast, so another active screen gives null and not a
		// pointer of the wrong type.
		return menu != nullptr && menu->InstanceOf(zoxUIBindPromptMenuInstance::info)
			? static_cast<zoxUIBindPromptMenuInstance*>(menu)
			: nullptr;
	}

	static constexpr std::pair<int, const char*> kBinds[] = {
		{AG_KEY_RETURN, "*menu_select"},
		{AG_KEY_ESCAPE, "*menu_back"},
		{AG_KEY_UP, "menu_up"},
		{AG_KEY_DOWN, "menu_down"},
	};

	zoxUIMenuManagerLocal menus;
	zoxUIMenuManager* m_previous = nullptr;
	// Declared after menus, so it is destroyed first. That is harmless to open screens because
	// TearDown has cleared them by then.
	SetTimer timer;
};

TEST_F(zoxUIMenuManagerTest, OpeningAndGoingBackLeaveTheActiveScreenAndTheStackedClasses) {
	enum op_e { PUSH, POP, CLEAR };
	// The active class and the stack size are those expected after the step. The active screen is
	// not counted: MenuTestFirst alone gives 0, and MenuTestSecond opened over it gives 1.
	struct step_s {
		op_e op;
		// Null for POP and CLEAR, which take no class.
		const char* name;
		const char* active;
		int32_t stacked;
	};
	const struct {
		const char* what;
		std::vector<step_s> steps;
	} cases[] = {
		{"the active class again changes nothing",
			{{PUSH, "MenuTestFirst", "MenuTestFirst", 0}, {PUSH, "MenuTestFirst", "MenuTestFirst", 0},
				{POP, nullptr, "", 0}}},
		{"back re-creates the class under it, then leaves no menu",
			{{PUSH, "MenuTestFirst", "MenuTestFirst", 0}, {PUSH, "MenuTestSecond", "MenuTestSecond", 1},
				{POP, nullptr, "MenuTestFirst", 0}, {POP, nullptr, "", 0}, {POP, nullptr, "", 0}}},
		{"pages of one table replace each other; back returns under the first",
			{{PUSH, "MenuTestFirst", "MenuTestFirst", 0}, {PUSH, "MenuTestPageOne", "MenuTestPageOne", 1},
				{PUSH, "MenuTestPageTwo", "MenuTestPageTwo", 1}, {PUSH, "MenuTestPageOne", "MenuTestPageOne", 1},
				{POP, nullptr, "MenuTestFirst", 0}}},
		{"clear closes everything",
			{{PUSH, "MenuTestFirst", "MenuTestFirst", 0}, {PUSH, "MenuTestSecond", "MenuTestSecond", 1},
				{CLEAR, nullptr, "", 0}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		for (size_t i = 0; i < c.steps.size(); ++i) {
			SCOPED_TRACE(i);
			const step_s& s = c.steps[i];
			// Kept for comparison only, since the step may delete the screen it points to.
			zoxUIMenuInstance* before = menus.GetActiveMenu();
			if (s.op == PUSH) {
				menus.PushMenu(s.name);
			} else if (s.op == POP) {
				menus.PopMenu();
			} else {
				menus.Clear();
			}
			Settle();
			EXPECT_EQ(Active(), s.active);
			// A menu must be reported active exactly when the step expects a class name.
			EXPECT_EQ(menus.MenuActive(), *s.active != '\0');
			EXPECT_EQ(menus.MenuStackSize(), s.stacked);
			// Applies when a push names the class already active. In the first case step 1 pushes
			// MenuTestFirst over itself, so the pointer must not change; in the page case PageOne
			// follows PageTwo, so a new screen is allowed.
			if (i > 0 && s.op == PUSH && std::string(s.name) == c.steps[i - 1].active) {
				EXPECT_EQ(menus.GetActiveMenu(), before) << "the same screen stays";
			}
		}
		// Each case counts the stack from zero, so nothing may be left open from the one before.
		menus.Clear();
	}
}

TEST_F(zoxUIMenuManagerTest, AnUnknownOrNonScreenClassFailsTheAssertionAndChangesNothing) {
	menus.PushMenu("MenuTestFirst");
	// Three ways to fail: a name that belongs to no class, a class that exists but is not a
	// screen, and no name at all.
	for (const char* name : {"NoSuchMenuClass", "zoxObject", static_cast<const char*>(nullptr)}) {
		SCOPED_TRACE(name ? name : "null");
		// A new recorder for each name, so each push must fail the assertion exactly once.
		AssertRecorder asserts;
		menus.PushMenu(name);
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"pObject"});
		EXPECT_EQ(Active(), "MenuTestFirst");
		// MenuTestFirst is active and not stacked, so 0 means the failed push did not move it
		// down.
		EXPECT_EQ(menus.MenuStackSize(), 0);
	}
}

TEST_F(zoxUIMenuManagerTest, AConfirmationAnsweredReturnsToItsOpenerWithTheCursorKept) {
	// Yes is row 0 and No is row 1. In "down to no" the prompt opens on (0, 0), Down moves to (0,
	// 1) and Return then runs OnNo; defaultYes false opens on (0, 1), where Return alone does the
	// same.
	const struct {
		const char* what;
		bool defaultYes;
		std::pair<int, int> opensOn;
		std::vector<int> keys;
		int yes;
		int no;
	} cases[] = {
		{"yes", true, {0, 0}, {AG_KEY_RETURN}, 1, 0},
		{"no", false, {0, 1}, {AG_KEY_RETURN}, 0, 1},
		{"down to no", true, {0, 0}, {AG_KEY_DOWN, AG_KEY_RETURN}, 0, 1},
		{"back runs neither", true, {0, 0}, {AG_KEY_ESCAPE}, 0, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		menus.PushMenu("MenuTestFirst");
		Settle();
		// Two steps down take the opener off its first entry; otherwise a cursor that was restored
		// could not be told from one that merely started at the top.
		Key(AG_KEY_DOWN);
		Key(AG_KEY_DOWN);
		ASSERT_EQ(Cursor(), std::make_pair(0, 2));
		reactions_s counts;
		// The manager takes over the functor and the test does not delete it. The check for
		// exactly one deletion below covers a leak as well as a second delete, also when Back runs
		// neither reaction.
		menus.Confirm("$sure", new CountingFunctor(counts), c.defaultYes);
		Settle();
		EXPECT_EQ(Active(), "zoxUIConfirmMenuInstance");
		EXPECT_EQ(menus.MenuStackSize(), 1);
		EXPECT_EQ(Cursor(), c.opensOn);
		for (int key : c.keys) {
			Key(key);
		}
		Settle();
		EXPECT_EQ(counts.yes, c.yes);
		EXPECT_EQ(counts.no, c.no);
		EXPECT_EQ(counts.deleted, 1) << "the functor goes with its answer";
		EXPECT_EQ(Active(), "MenuTestFirst");
		EXPECT_EQ(menus.MenuStackSize(), 0);
		EXPECT_EQ(Cursor(), std::make_pair(0, 2)) << "the opener's cursor is where it was";
		menus.Clear();
	}
}

// Reactions that open the next screen or close everything.
void OpenNotice() {
	zoxGame::cMenuManager->Notify("$failed", UI_MENU_NOTIFY_OK, nullptr);
}
void ClearMenus() {
	zoxGame::cMenuManager->Clear();
}
void PushSecond() {
	zoxGame::cMenuManager->PushMenu("MenuTestSecond");
}

// An answer both runs a reaction and closes its prompt. The closing must not take away what the
// reaction opened, nor bring back a screen after the reaction cleared the menus.
TEST_F(zoxUIMenuManagerTest, WhatAnAnswerOpensOrClosesStaysSo) {
	const struct {
		const char* what;
		bool confirm;
		void (*reaction)();
		const char* active;
		// With MenuTestFirst underneath, a screen opened by the reaction gives 1 and not 2,
		// because the answered prompt does not stay on the stack.
		int32_t stacked;
	} cases[] = {
		{"a notice opened on yes", true, &OpenNotice, "zoxUINotifyMenuInstance", 1},
		{"a screen opened on yes", true, &PushSecond, "MenuTestSecond", 1},
		{"menus cleared on yes", true, &ClearMenus, "", 0},
		{"a notice opened on OK", false, &OpenNotice, "zoxUINotifyMenuInstance", 1},
		{"menus cleared on OK", false, &ClearMenus, "", 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		menus.PushMenu("MenuTestFirst");
		Settle();
		if (c.confirm) {
			// Opens on Yes, so the single Return below runs the reaction; no reaction is given for
			// No. A notice of the OK kind likewise opens on its one entry.
			menus.Confirm("$overwrite", c.reaction, nullptr, true);
		} else {
			menus.Notify("$saved", UI_MENU_NOTIFY_OK, c.reaction);
		}
		Settle();
		Key(AG_KEY_RETURN);
		Settle();
		EXPECT_EQ(Active(), c.active);
		EXPECT_EQ(menus.MenuStackSize(), c.stacked);
		menus.Clear();
	}
}

// Only choosing the OK entry calls the function passed in; Back and Cancel close the notice
// without it. The kind without entries ignores Back, Return and Down alike.
TEST_F(zoxUIMenuManagerTest, NoticesShowTheirEntryByKindAndOnlyKindTwoKeepsTheBackKeys) {
	const struct {
		uiMenuNotifyMenuType_t type;
		bool okEntry;
		bool cancelEntry;
		std::vector<int> keys;
		bool closes;
		int okCalls;
	} cases[] = {
		{UI_MENU_NOTIFY_OK, true, false, {AG_KEY_RETURN}, true, 1},
		{UI_MENU_NOTIFY_OK, true, false, {AG_KEY_ESCAPE}, true, 0},
		{UI_MENU_NOTIFY_CANCEL, false, true, {AG_KEY_DOWN, AG_KEY_RETURN}, true, 0},
		{UI_MENU_NOTIFY_CANCEL, false, true, {AG_KEY_ESCAPE}, true, 0},
		{UI_MENU_NOTIFY_NONE, false, false, {AG_KEY_ESCAPE, AG_KEY_RETURN, AG_KEY_DOWN}, false, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.type);
		SCOPED_TRACE(c.keys.front());
		s_okCalls = 0;
		menus.PushMenu("MenuTestFirst");
		menus.Notify("$title", c.type, &CountOk);
		Settle();
		// The cast comes before the class is known, but the pointer is not used until the
		// assertion below has confirmed it.
		auto* notice = static_cast<zoxUINotifyMenuInstance*>(menus.GetActiveMenu());
		ASSERT_EQ(Active(), "zoxUINotifyMenuInstance");
		EXPECT_EQ(std::string(notice->m_pTitle.c_str()), "$title");
		EXPECT_EQ(std::string(notice->m_pMessage.c_str()), "") << "one text leaves the second line empty";
		// OK sits in row 0 and Cancel in row 1 even when it is the only entry, so a missing entry
		// shows as a null box at its own row.
		EXPECT_EQ(notice->Navigation().Navigator().BoxAt(0, 0) != nullptr, c.okEntry);
		EXPECT_EQ(notice->Navigation().Navigator().BoxAt(0, 1) != nullptr, c.cancelEntry);
		for (int key : c.keys) {
			Key(key);
		}
		Settle();
		EXPECT_EQ(Active(), c.closes ? "MenuTestFirst" : "zoxUINotifyMenuInstance");
		EXPECT_EQ(s_okCalls, c.okCalls);
		menus.Clear();
	}
	// The form with two texts. Both are read straight after the call, without Settle, so they have
	// to be set by the time Notify returns.
	menus.Notify("$title", "$message", UI_MENU_NOTIFY_OK, nullptr);
	EXPECT_EQ(std::string(static_cast<zoxUINotifyMenuInstance*>(menus.GetActiveMenu())->m_pMessage.c_str()),
		"$message");
}

// What went wrong with the player's files is shown over the screen the
// player is on, one notice at a time, each file once a session; never over
// another prompt, and never with no screen open (play goes on).
TEST_F(zoxUIMenuManagerTest, NoticesAboutThePlayersFilesOpenOverAScreenOneAtATime) {
	// The list of files already reported is shared state. It is reset here and at the end so that
	// neither earlier nor later tests meet these paths.
	zoxUserFileNotices::Reset();
	EXPECT_TRUE(zoxUserFileNotices::Tell("/u/zoxengine.cfg", "Settings", "settings not saved"));
	// The path decides, not the text: a different message for the same file is still refused.
	EXPECT_FALSE(zoxUserFileNotices::Tell("/u/zoxengine.cfg", "Settings", "settings not saved again"))
		<< "one notice per file a session";
	EXPECT_TRUE(zoxUserFileNotices::Tell("/u/profile.zdict", "Profile", "progress not saved"));
	// The tick opens nothing, but the two notices must stay waiting, as the loop below expects
	// both of them in the order they were told.
	menus.OnTick();
	EXPECT_EQ(Active(), "") << "no screen: nothing opens over play";
	menus.PushMenu("MenuTestFirst");
	Settle();
	const std::pair<const char*, const char*> shown[] = {
		{"Settings", "settings not saved"},
		{"Profile", "progress not saved"},
	};
	for (const auto& [title, message] : shown) {
		SCOPED_TRACE(title);
		menus.OnTick();
		Settle();
		ASSERT_EQ(Active(), "zoxUINotifyMenuInstance");
		auto* notice = static_cast<zoxUINotifyMenuInstance*>(menus.GetActiveMenu());
		EXPECT_EQ(std::string(notice->m_pTitle.c_str()), title);
		EXPECT_EQ(std::string(notice->m_pMessage.c_str()), message);
		// A further tick with a notice open must keep that very screen, not put the next one over
		// it.
		menus.OnTick();
		EXPECT_EQ(menus.GetActiveMenu(), notice) << "the next waits for this one";
		Key(AG_KEY_RETURN);
		Settle();
		EXPECT_EQ(Active(), "MenuTestFirst");
	}
	// Two notices were accepted and two were shown; the refused third one must not turn up here.
	menus.OnTick();
	Settle();
	EXPECT_EQ(Active(), "MenuTestFirst") << "nothing more waits";
	zoxUserFileNotices::Reset();
}

TEST_F(zoxUIMenuManagerTest, APromptLeftOnTheStackIsSkippedOnTheWayBack) {
	menus.PushMenu("MenuTestFirst");
	menus.Notify("$title", UI_MENU_NOTIFY_OK, nullptr);
	menus.PushMenu("MenuTestSecond");
	Settle();
	// Index 0 is the bottom of the stack: MenuTestFirst is at 0, the notice at 1, and
	// MenuTestSecond is active above them.
	ASSERT_EQ(menus.MenuStackSize(), 2);
	EXPECT_STREQ(menus.StackedClass(1)->ClassName(), "zoxUINotifyMenuInstance");
	// One step back takes the stack from 2 to 0, because the notice is dropped and the screen
	// below it is opened in its place.
	menus.PopMenu();
	Settle();
	EXPECT_EQ(Active(), "MenuTestFirst");
	EXPECT_EQ(menus.MenuStackSize(), 0);
}

const uiMenuBindingInfo_t kBindJump = {-1, "mmt_jump"};
// Used for the rule that a menu command keeps at least one key: pressing a with only a bound
// leaves a, while with a and b bound it leaves b.
const uiMenuBindingInfo_t kBindMenuUp = {-1, "menu_up"};

TEST_F(zoxUIMenuManagerTest, TheBindingPromptBindsTheKeyPressedAfterARelease) {
	const int32_t a = 'a';
	const int32_t b = 'b';
	struct event_s {
		// Seconds after the prompt opened, not a time on the clock.
		double at;
		int32_t type;
		int32_t data;
	};
	// In the held key case, a at 0.05 counts as still held from opening, so b at 0.2 is ignored.
	// The release of a at 0.3 ends the wait and b at 0.4 is bound. Without such an early press, b
	// at 0.2 is bound at once. Mouse and controller buttons are added to the base of their range,
	// so mouse button 1 becomes MOUSE_BASE + 1.
	const struct {
		const char* what;
		const uiMenuBindingInfo_t* info;
		std::vector<int32_t> boundBefore;
		std::vector<event_s> events;
		bool closes;
		std::vector<int32_t> boundAfter;
	} cases[] = {
		{"a press after opening binds it", &kBindJump, {}, {{0.2, inputEvent_s::KEY_DOWN, b}}, true, {b}},
		{"the key held from opening must come up first", &kBindJump, {},
			{{0.05, inputEvent_s::KEY_DOWN, a}, {0.2, inputEvent_s::KEY_DOWN, b}, {0.3, inputEvent_s::KEY_UP, a},
				{0.4, inputEvent_s::KEY_DOWN, b}},
			true, {b}},
		{"a release alone binds nothing", &kBindJump, {}, {{0.2, inputEvent_s::KEY_UP, a}}, false, {}},
		{"the same key again unbinds it", &kBindJump, {a, b}, {{0.2, inputEvent_s::KEY_DOWN, a}}, true, {b}},
		{"a mouse button", &kBindJump, {}, {{0.2, inputEvent_s::MOUSE_DOWN, 1}}, true,
			{zoxInputAction::MOUSE_BASE + 1}},
		{"a controller button", &kBindJump, {}, {{0.2, inputEvent_s::CONTROLLER_DOWN, 0}}, true,
			{zoxInputAction::JOYSTICK_BASE}},
		{"an unknown mouse button waits", &kBindJump, {}, {{0.2, inputEvent_s::MOUSE_DOWN, 9}}, false, {}},
		{"a menu command keeps its last key", &kBindMenuUp, {a}, {{0.2, inputEvent_s::KEY_DOWN, a}}, true, {a}},
		{"a menu command with two keys loses one", &kBindMenuUp, {a, b}, {{0.2, inputEvent_s::KEY_DOWN, a}}, true, {b}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// Also removes the keys bound in SetUp. The arrow key bound to menu_up would otherwise
		// appear among the slots found below and give that command a second key.
		zox::cActions->ClearAllBinds();
		for (int32_t slot : c.boundBefore) {
			zox::cActions->BindCommand(slot, c.info->name);
		}
		menus.PushMenu("MenuTestFirst");
		Settle();
		// The clock does not move by itself, so this is the exact time at which the prompt opens.
		const double opened = timer.now;
		menus.DoBinding("Jump", c.info);
		ASSERT_NE(Prompt(), nullptr);
		EXPECT_TRUE(zoxUI::m_bDoBinding);
		EXPECT_EQ(menus.MenuStackSize(), 1);
		for (const event_s& e : c.events) {
			// The clock is set before the event is sent, since the prompt measures the time since
			// opening on the platform timer.
			timer.now = opened + e.at;
			Bind(e.type, e.data);
		}
		// The flag must drop while the event is handled, whereas the return to the opener is
		// checked only after the next tick.
		EXPECT_EQ(zoxUI::m_bDoBinding, !c.closes);
		menus.OnTick();
		EXPECT_EQ(Active(), c.closes ? "MenuTestFirst" : "zoxUIBindPromptMenuInstance");
		std::vector<int32_t> bound;
		// Goes through all slots, mouse and controller ranges included, so a binding on an
		// unexpected key is noticed too. Slots are found in rising order, and boundAfter has to be
		// listed that way.
		for (int32_t slot = 0; slot < zoxInputAction::NUM_KEYS; ++slot) {
			if (zox::cActions->IsKeyBoundToAction(slot, c.info->name)) {
				bound.push_back(slot);
			}
		}
		EXPECT_EQ(bound, c.boundAfter);
		menus.Clear();
		// Keeps the next case's opening time well clear of the event times used in this one.
		timer.now += 10.0;
	}
}

TEST_F(zoxUIMenuManagerTest, FiveSecondsWithoutAKeyCloseTheBindingPromptUnchanged) {
	zox::cActions->BindCommand('a', "mmt_jump");
	menus.PushMenu("MenuTestFirst");
	const double opened = timer.now;
	menus.DoBinding("Jump", &kBindJump);
	Settle();
	for (const double at : {1.0, 4.9}) {
		timer.now = opened + at;
		menus.OnTick();
		EXPECT_EQ(Active(), "zoxUIBindPromptMenuInstance") << at;
	}
	// The limit itself already counts as expired: at 4.9 seconds the prompt is still open, at
	// exactly TIMEOUT_SECONDS it closes.
	timer.now = opened + zoxUIBindPromptMenuInstance::TIMEOUT_SECONDS;
	menus.OnTick();
	EXPECT_FALSE(zoxUI::m_bDoBinding);
	EXPECT_EQ(Active(), "MenuTestFirst");
	EXPECT_TRUE(zox::cActions->IsKeyBoundToAction('a', "mmt_jump"));
	// The old binding must be neither removed nor entered a second time.
	EXPECT_EQ(zox::cActions->BindingCount('a'), 1);
	// Events after it closed bind nothing.
	Bind(inputEvent_s::KEY_DOWN, 'b');
	EXPECT_FALSE(zox::cActions->IsKeyBoundToAction('b', "mmt_jump"));
}

// The platform type and the configuration scripts read.
class TypedApp : public FakePlatformApp {
public:
	int GetPlatformType() override { return type; }
	// Notes the name and loads nothing. Bindings cleared by a reset therefore stay cleared, which
	// lets the test see the reset.
	bool ReadConfigFile(const char* name) override {
		read.emplace_back(name);
		return true;
	}
	int type = PLATFORM_TYPE_PC;
	std::vector<std::string> read;
};

TEST_F(zoxUIMenuManagerTest, AtGameStartMissingMenuBindingsAreResetOnlyWherePlatformsShipThem) {
	// Taken from the manager's own list, so the cases for all commands and for one missing follow
	// the list when it changes.
	const std::vector<const char*> all(
		std::begin(zoxUIMenuManagerLocal::REQUIRED_BINDS), std::end(zoxUIMenuManagerLocal::REQUIRED_BINDS));
	// The types combine as bits: 4 alone is valid with nothing bound, but 32 | 4 is checked
	// because of the 32 and fails with three commands bound. For 32 a single missing command is
	// enough to fail.
	const struct {
		int type;
		size_t boundCount;
		bool valid;
	} cases[] = {
		{4, 0, true},
		{8, 0, false},
		{16, all.size(), true},
		{32, all.size() - 1, false},
		{32 | 4, 3, false},
	};
	TypedApp typed;
	zoxPlatformApp* previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &typed;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.type);
		SCOPED_TRACE(c.boundCount);
		zox::cActions->ClearAllBinds();
		for (size_t i = 0; i < c.boundCount; ++i) {
			// One key for each command, from a upwards. The key z is kept for the witness below,
			// so the list may hold at most 25 commands before the two meet.
			zox::cActions->BindCommand(static_cast<int32_t>('a' + i), all[i]);
		}
		// Not a menu binding. Whether it survives shows if the whole set was cleared or left
		// alone.
		zox::cActions->BindCommand('z', "forward");
		typed.type = c.type;
		typed.read.clear();
		EXPECT_EQ(menus.ValidateMenuBinds(), c.valid);
		menus.OnGameStart();
		EXPECT_EQ(typed.read, c.valid ? std::vector<std::string>{} : std::vector<std::string>{"defaultBinds.cfg"});
		EXPECT_EQ(zox::cActions->IsKeyBoundToAction('z', "forward"), c.valid) << "reset clears every binding";
	}
	// typed is a local object, so the global pointer must be put back before it goes out of scope.
	// The loop uses only EXPECT checks, so a failed check does not skip this line.
	zoxPlatform::cApp = previous;
}

}

TEST_F(zoxUIMenuManagerTest, TheConsoleCommandsOpenListAndCloseWithoutFailingOnBadNames) {
	// The steps build on each other, with no clearing in between. The notice over MenuTestSecond
	// makes 2, menu_pop returns to 1, the confirmation makes 2 again, and the binding prompt
	// opened over the confirmation makes 3.
	const struct {
		const char* line;
		const char* printed;
		const char* active;
		int32_t stacked;
	} steps[] = {
		{"menu_push NoSuchScreen", "menu_push: NoSuchScreen is not a menu screen class\n", "", 0},
		{"menu_push zoxObject", "menu_push: zoxObject is not a menu screen class\n", "", 0},
		{"menu_push", "menu_push <class>\n", "", 0},
		{"menu_dump", "Menu stack: 0\nActive menu: none\n", "", 0},
		{"menu_push MenuTestFirst", "", "MenuTestFirst", 0},
		{"menu_push MenuTestSecond", "", "MenuTestSecond", 1},
		{"menu_dump",
			"Menu stack: 1\n  0: MenuTestFirst\nActive menu: MenuTestSecond at 0, 0\n  entry 0, 0: $one\n"
			"  entry 0, 1: $two\n  entry 0, 2: $three\n",
			"MenuTestSecond", 1},
		{"menu_notify 3 Wait", "menu_notify <0 OK, 1 Cancel, 2 none> <title> [message]\n", "MenuTestSecond", 1},
		{"menu_notify 2 Wait", "", "zoxUINotifyMenuInstance", 2},
		{"menu_dump", "Active menu: zoxUINotifyMenuInstance at 0, 0\n  label: Wait\n  label: \n",
			"zoxUINotifyMenuInstance", 2},
		{"menu_pop", "", "MenuTestSecond", 1},
		{"menu_confirm \"Sure?\" \"menu_push MenuTestFirst\"", "", "zoxUIConfirmMenuInstance", 2},
		{"menu_bind mmt_jump", "", "zoxUIBindPromptMenuInstance", 3},
	};
	// One recorder for the whole run: the commands have to turn down bad names themselves, because
	// passing them to PushMenu would fail its assertion.
	AssertRecorder asserts;
	for (const auto& s : steps) {
		SCOPED_TRACE(s.line);
		// Emptied before each line so that text from an earlier step cannot satisfy this one.
		app.app.printed.clear();
		zox::cCommands->Execute(s.line);
		Settle();
		// The expected text need only occur somewhere in the output. The dump with the notice
		// open, for example, leaves out the lines about the stack.
		EXPECT_NE(app.app.printed.find(s.printed), std::string::npos) << app.app.printed;
		EXPECT_EQ(Active(), s.active);
		EXPECT_EQ(menus.MenuStackSize(), s.stacked);
	}
	EXPECT_TRUE(zoxUI::m_bDoBinding);
	EXPECT_TRUE(asserts.Conditions().empty());
}

TEST_F(zoxUIMenuManagerTest, AKeyPressedRightAfterAScreenOpensReachesIt) {
	// Opened from outside the toolkit's delivery (a console line), with no
	// UI tick before the key.
	menus.PushMenu("MenuTestFirst");
	// Moves from row 0 to row 1, which shows that the new screen has the key input as soon as
	// PushMenu returns.
	Key(AG_KEY_DOWN);
	EXPECT_EQ(Cursor(), std::make_pair(0, 1));
	reactions_s counts;
	// The same for a prompt opened over a screen: Return must reach its Yes entry, not the entry
	// of the screen below.
	menus.Confirm("$sure", new CountingFunctor(counts), true);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(counts.yes, 1);
	EXPECT_EQ(Active(), "MenuTestFirst");
}
