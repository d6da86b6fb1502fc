/*
 * Maps key slots to bound texts and turns key events into action states or console commands. Names
 * and slots are translated through static tables, while the bindings sit in one linked list per
 * slot, edited by BindCommand and UnBindCommand. ExecuteCommand walks a slot's list, writes
 * m_states for actions and hands other texts to the command registry. A binding looks up its
 * action once, when it is made, so actions have to be declared before the bindings that name them.
 * The writers turn the lists back into bind lines, and BindingsNotMentioned compares two such
 * texts without touching the object.
 */
#include "core/zoxInputAction.h"
#include "core/zoxCoreRegister.h"

#include "core/zoxCommand.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

// Keyboard rows in lookup order: a name found earlier wins.
const zoxInputAction::keyName_s zoxInputAction::keynames[] = {
	{13, "enter", nullptr},
	{27, "escape", nullptr},
	{8, "backspace", nullptr},
	{9, "tab", nullptr},
	{32, "space", nullptr},
	{48, "0", nullptr},
	{49, "1", nullptr},
	{50, "2", nullptr},
	{51, "3", nullptr},
	{52, "4", nullptr},
	{53, "5", nullptr},
	{54, "6", nullptr},
	{55, "7", nullptr},
	{56, "8", nullptr},
	{57, "9", nullptr},
	{59, "semicolon", nullptr},
	{60, "less", nullptr},
	{61, "equals", nullptr},
	{62, "greater", nullptr},
	{63, "question mark", nullptr},
	{91, "left brack", "Left Bracket"},
	{92, "backslash", nullptr},
	{93, "right brack", "Right Bracket"},
	{94, "caret", nullptr},
	{97, "a", nullptr},
	{98, "b", nullptr},
	{99, "c", nullptr},
	{100, "d", nullptr},
	{101, "e", nullptr},
	{102, "f", nullptr},
	{103, "g", nullptr},
	{104, "h", nullptr},
	{105, "i", nullptr},
	{106, "j", nullptr},
	{107, "k", nullptr},
	{108, "l", nullptr},
	{109, "m", nullptr},
	{110, "n", nullptr},
	{111, "o", nullptr},
	{112, "p", nullptr},
	{113, "q", nullptr},
	{114, "r", nullptr},
	{115, "s", nullptr},
	{116, "t", nullptr},
	{117, "u", nullptr},
	{118, "v", nullptr},
	{119, "w", nullptr},
	{120, "x", nullptr},
	{121, "y", nullptr},
	{122, "z", nullptr},
	{256, "caps_lock", "Caps Lock"},
	{257, "f1", nullptr},
	{258, "f2", nullptr},
	{259, "f3", nullptr},
	{260, "f4", nullptr},
	{261, "f5", nullptr},
	{262, "f6", nullptr},
	{263, "f7", nullptr},
	{264, "f8", nullptr},
	{265, "f9", nullptr},
	{266, "f10", nullptr},
	{267, "f11", nullptr},
	{268, "f12", nullptr},
	{269, "prnscreen", "Print Screen"},
	{270, "scrlock", "Scroll Lock"},
	{271, "pause", nullptr},
	{272, "insert", nullptr},
	{273, "home", nullptr},
	{274, "pageup", nullptr},
	{275, "delete", nullptr},
	{276, "end", nullptr},
	{277, "pagedown", nullptr},
	{278, "right", nullptr},
	{279, "left", nullptr},
	{280, "down", nullptr},
	{281, "up", nullptr},
	{282, "numlock", nullptr},
	{283, "kp_divide", "NumPad Divide"},
	{284, "kp_mul", "NumPad Multiply"},
	{285, "kp_minus", "NumPad Minus"},
	{286, "kp_plus", "NumPad Plus"},
	{287, "kp_enter", "NumPad Enter"},
	{288, "kp_1", "NumPad 1"},
	{289, "kp_2", "NumPad 2"},
	{290, "kp_3", "NumPad 3"},
	{291, "kp_4", "NumPad 4"},
	{292, "kp_5", "NumPad 5"},
	{293, "kp_6", "NumPad 6"},
	{294, "kp_7", "NumPad 7"},
	{295, "kp_8", "NumPad 8"},
	{296, "kp_9", "NumPad 9"},
	{297, "kp_0", "NumPad 0"},
	{298, "kp_period", "NumPad Period"},
	{299, "lctrl", "Left Ctrl"},
	{300, "lshift", "Left Shift"},
	{301, "lalt", "Left Alt"},
	{302, "rctrl", "Right Ctrl"},
	{303, "rshift", "Right Shift"},
	{304, "ralt", "Right Alt"},
	{45, "minus", nullptr},
	{44, "comma", nullptr},
	{46, "period", nullptr},
	{47, "slash", nullptr},
	{39, "quote", nullptr},
	{305, "isokey1", "ISO Key 1"},
	{306, "isokey2", "ISO Key 2"},
};

// Counted here because the header declares the array without a size; a row added above is picked
// up by itself.
const int32_t zoxInputAction::keynameCount = static_cast<int32_t>(sizeof(keynames) / sizeof(keynames[0]));

// Slots are turned into rows by subtraction, not by search, so the rows must stay in code order
// without gaps: slot 310 reads row 310 - 307 - 1 = 2, "mouse_right".
const zoxInputAction::keyName_s zoxInputAction::mousenames[MOUSE_BUTTONS] = {
	{308, "mouse_left", "Mouse Left"},
	{309, "mouse_middle", "Mouse Middle"},
	{310, "mouse_right", "Mouse Right"},
	{311, "mouse_wheel_up", "Mouse Wheel Up"},
	{312, "mouse_wheel_down", "Mouse Wheel Down"},
	{313, "mouse_misc1", "Mouse X1"},
	{314, "mouse_misc2", "Mouse X2"},
	{315, "mouse_misc3", "Mouse X3"},
};

namespace {

// "joy_0" to "joy_31", built once; the table of names is a static of its own
// so that lookups work during static construction.
struct joystickNames_s {
	// Eight bytes are enough for the longest name, "joy_31", which takes six characters and the
	// terminator.
	char names[zoxInputAction::JOYSTICK_BUTTONS][8];
	joystickNames_s() {
		for (int32_t button = 0; button < zoxInputAction::JOYSTICK_BUTTONS; ++button) {
			std::snprintf(names[button], sizeof(names[button]), "joy_%d", static_cast<int>(button));
		}
	}
};

// The table is built on the first call and lives until exit, so the returned pointer can be kept.
// The button is not checked here; the callers pass 0 to 31.
const char* JoystickName(int32_t button) {
	static const joystickNames_s table;
	return table.names[button];
}

// Pretty names of controller buttons 0-16; the rest have none.
const char* const kJoystickPretty[] = {
	"Gamepad A",
	"Gamepad B",
	"Gamepad X",
	"Gamepad Y",
	"Back",
	"Guide",
	"Start",
	"Left Stick",
	"Right Stick",
	"Left Bumper",
	"Right Bumper",
	"D-Pad Up",
	"D-Pad Down",
	"D-Pad Left",
	"D-Pad Right",
	"Left Trigger",
	"Right Trigger",
};
constexpr int32_t kJoystickPrettyCount = static_cast<int32_t>(sizeof(kJoystickPretty) / sizeof(kJoystickPretty[0]));

// A linear search, because the rows are not sorted by code (45 comes after 304) and the codes have
// gaps. Null also means a mouse or controller slot, which lets the name functions try this table
// first.
const zoxInputAction::keyName_s* KeyboardRow(int32_t code) {
	for (int32_t i = 0; i < zoxInputAction::keynameCount; ++i) {
		if (zoxInputAction::keynames[i].code == code) {
			return &zoxInputAction::keynames[i];
		}
	}
	return nullptr;
}

// Guards the indexing of m_bindings. The -1 of a failed name or button lookup is turned away here
// as well.
bool SlotInRange(int32_t slot) {
	return slot >= 0 && slot < zoxInputAction::NUM_KEYS;
}

// Console commands.

void BindCmd() {
	zoxCommand* commands = zox::cCommands;
	const int32_t argc = commands->GetArgc();
	// The count includes the command's own name, so three is a key and at least one word to bind.
	if (argc < 3) {
		zoxPlatform::Print("bind <key> <command>\n");
		return;
	}
	const char* keyName = commands->GetArgv(1);
	const int32_t slot = zoxInputAction::GetKeyCode(keyName);
	if (slot < 0) {
		zoxPlatform::Warn("\"%s\" isn't a valid key\n", keyName);
		return;
	}
	zoxStr text;
	// The words are joined with one space between them: "bind f say hello" stores "say hello".
	for (int32_t i = 2; i < argc; ++i) {
		if (i > 2) {
			text += ' ';
		}
		text += commands->GetArgv(i);
	}
	// Cut before the duplicate test, so that the test compares the text that would really be
	// stored.
	if (text.Length() > zoxInputAction::MAX_BIND_TEXT) {
		text.Truncate(zoxInputAction::MAX_BIND_TEXT);
	}
	// BindCommand appends without looking for duplicates, so this is where a repeated binding is
	// refused. Code that calls BindCommand directly has to make this test itself if it wants the
	// same.
	if (zox::cActions->IsKeyBoundToAction(slot, text.c_str())) {
		zoxPlatform::Warn("\"%s\" is already binded to %s\n", keyName, text.c_str());
		return;
	}
	zox::cActions->BindCommand(slot, text.c_str());
}

void UnbindCmd() {
	zoxCommand* commands = zox::cCommands;
	// The count is exact, unlike in bind: a text of several words has to arrive as a single
	// argument.
	if (commands->GetArgc() != 3) {
		zoxPlatform::Print("unbind <key> <command>\n");
		return;
	}
	const char* keyName = commands->GetArgv(1);
	const int32_t slot = zoxInputAction::GetKeyCode(keyName);
	if (slot < 0) {
		zoxPlatform::Warn("\"%s\" isn't a valid key\n", keyName);
		return;
	}
	zox::cActions->UnBindCommand(slot, commands->GetArgv(2));
}

void ListBindsCmd() {
	zox::cActions->ListBindings();
}

bool ActionQuery(const char* name) {
	return zox::cActions->ActionExists(name);
}

}

// Defined before the command items, so that their registration and the action
// query find the service built.
zoxInputAction actions;
// The address of a static object is a constant, so this pointer is set before any constructor
// runs; the object behind it is usable only once its own constructor has run.
zoxInputAction* const zox::cActions = &actions;

namespace {
zoxCommandItem bind("bind", &BindCmd);
zoxCommandItem unbind("unbind", &UnbindCmd);
zoxCommandItem listbinds("listbinds", &ListBindsCmd);

// At exit, before the service goes, the command registry stops asking.
struct uninstallQuery_t {
	// Statics of one source file are destroyed in reverse order of construction. Being defined
	// after the actions object puts this destructor ahead of that object's, so ActionQuery is not
	// called on a destroyed service.
	~uninstallQuery_t() { zoxCommand::SetActionQuery(nullptr); }
} s_uninstallQuery;
}

// The command registry refuses action names from now on.
void zoxCore::RegisterActionQuery() {
	zoxCommand::SetActionQuery(&ActionQuery);
}

// ---------------------------------------------------------------------------
// Life

zoxInputAction::zoxInputAction() = default;

zoxInputAction::~zoxInputAction() {
	if (!zoxTaggedMemory::IsShuttingDown()) {
		ClearAllBinds();
		return;
	}
	// The records live in "static", which the engine empties during shutdown,
	// before this runs at exit: the heads forget them without touching them.
	for (zoxLinklist<keycommand_s>& head : m_bindings) {
		// Built over the old head without running its destructor, which leaves a fresh empty list
		// for the member destructors that follow.
		new (&head) zoxLinklist<keycommand_s>();
	}
}

// ---------------------------------------------------------------------------
// Names and codes

int32_t zoxInputAction::GetKeyCode(const char* name) {
	if (!name) {
		return -1;
	}
	// The names in the tables are all lower case, so lowering a copy makes the lookup ignore case.
	// Pretty names are not searched: "Left Bracket" finds nothing, "left brack" gives 91.
	zoxStr lowered(name);
	lowered.ToLower();
	for (int32_t i = 0; i < keynameCount; ++i) {
		if (lowered == keynames[i].name) {
			return keynames[i].code;
		}
	}
	for (const keyName_s& row : mousenames) {
		if (lowered == row.name) {
			return row.code;
		}
	}
	for (int32_t button = 0; button < JOYSTICK_BUTTONS; ++button) {
		if (lowered == JoystickName(button)) {
			return JOYSTICK_BASE + button;
		}
	}
	return -1;
}

const char* zoxInputAction::GetKeyName(int32_t slot) {
	const keyName_s* row = KeyboardRow(slot);
	if (row) {
		return row->name;
	}
	// MOUSE_BASE itself is slot 307, which has no name, hence the strict lower bound here and the
	// inclusive upper one.
	if (slot > MOUSE_BASE && slot <= MOUSE_BASE + MOUSE_BUTTONS) {
		return mousenames[slot - MOUSE_BASE - 1].name;
	}
	if (slot >= JOYSTICK_BASE && slot < JOYSTICK_BASE + JOYSTICK_BUTTONS) {
		return JoystickName(slot - JOYSTICK_BASE);
	}
	return nullptr;
}

const char* zoxInputAction::GetPrettyKeyName(int32_t slot) {
	const keyName_s* row = KeyboardRow(slot);
	if (row) {
		return row->pretty ? row->pretty : row->name;
	}
	if (slot > MOUSE_BASE && slot <= MOUSE_BASE + MOUSE_BUTTONS) {
		// No fallback to the plain name is needed, as every mouse row has a pretty one.
		return mousenames[slot - MOUSE_BASE - 1].pretty;
	}
	if (slot >= JOYSTICK_BASE && slot < JOYSTICK_BASE + JOYSTICK_BUTTONS) {
		const int32_t button = slot - JOYSTICK_BASE;
		// Slot 332 is button 16, "Right Trigger"; slot 333 is button 17, past the pretty table,
		// and gives "joy_17".
		return button < kJoystickPrettyCount ? kJoystickPretty[button] : JoystickName(button);
	}
	return nullptr;
}

const char* zoxInputAction::GetMouseKey(int32_t button) {
	// Mouse buttons count from 1, so button 0 gives null, while controller buttons below count
	// from 0.
	return button >= 1 && button <= MOUSE_BUTTONS ? GetKeyName(MOUSE_BASE + button) : nullptr;
}

const char* zoxInputAction::GetJoystickKey(int32_t button) {
	return button >= 0 && button < JOYSTICK_BUTTONS ? GetKeyName(JOYSTICK_BASE + button) : nullptr;
}

int32_t zoxInputAction::GetKeyboardCode(int32_t code) {
	// A keyboard code is its own slot, so the translation is only a test that the table knows it.
	return KeyboardRow(code) ? code : -1;
}

int32_t zoxInputAction::GetMouseCode(int32_t button) {
	// Button 1 becomes 308 and button 8 becomes 315; anything else gives -1, which ExecuteCommand
	// then rejects.
	return button >= 1 && button <= MOUSE_BUTTONS ? MOUSE_BASE + button : -1;
}

int32_t zoxInputAction::GetJoystickCode(int32_t button) {
	return button >= 0 && button < JOYSTICK_BUTTONS ? JOYSTICK_BASE + button : -1;
}

// ---------------------------------------------------------------------------
// Actions

void zoxInputAction::AddAction(unsigned char number, const char* name) {
	keyaction_s action;
	action.number = number;
	action.name = name ? name : "";
	m_actions.Add(static_cast<keyaction_s&&>(action));
	// Every set grows by one zero per action, so the sets stay as long as the action list. States
	// are indexed by number but sized by count, which is why numbers have to run from 0 without
	// gaps.
	for (zoxArray<int32_t>& states : m_states) {
		states.Add(0);
	}
}

// Returns the declared number, whereas keycommand_s holds a position in the list. The two are
// interchangeable only while numbers follow declaration order. With a repeated name the first
// declaration wins.
int32_t zoxInputAction::FindAction(const char* name) const {
	if (!name) {
		return -1;
	}
	for (const keyaction_s& action : m_actions) {
		if (action.name == name) {
			return action.number;
		}
	}
	return -1;
}

bool zoxInputAction::ActionExists(const char* name) const {
	return FindAction(name) >= 0;
}

int32_t zoxInputAction::GetAction(int32_t number, int32_t device) const {
	zoxAssert(device >= 0 && device < MAX_SETS);
	// Tested again after the assertion, so that a bad set reads as 0 if execution goes on.
	if (device < 0 || device >= MAX_SETS) {
		return 0;
	}
	const zoxArray<int32_t>& states = m_states[device];
	if (number < 0 || static_cast<uint32_t>(number) >= states.Length()) {
		return 0;
	}
	return states[static_cast<uint32_t>(number)];
}

// Switches off every action for all players but leaves the sets' sizes and the bindings alone. A
// key that is still down counts again only when another press event for it arrives.
void zoxInputAction::ZeroActions() {
	for (zoxArray<int32_t>& states : m_states) {
		for (int32_t& state : states) {
			state = 0;
		}
	}
}

// ---------------------------------------------------------------------------
// Bindings

void zoxInputAction::BindCommand(int32_t slot, const char* text) {
	if (!SlotInRange(slot) || !text) {
		return;
	}
	const size_t length = std::strlen(text);
	// The heap returns raw memory, so the record is constructed in place to give its link a valid
	// start. The text is a second allocation, and FreeRecord has to release both.
	void* memory = zoxMalloc(sizeof(keycommand_s), hb_static);
	keycommand_s* record = new (memory) keycommand_s();
	record->text = static_cast<char*>(zoxMalloc(length + 1, hb_static));
	std::memcpy(record->text, text, length + 1);
	record->action = -1;
	// Resolved once and stored as a position. A text naming an action that is declared later keeps
	// -1 and is run as a console command.
	for (uint32_t i = 0; i < m_actions.Length(); ++i) {
		if (m_actions[i].name == text) {
			record->action = static_cast<int32_t>(i);
			break;
		}
	}
	// Every walk goes from a node to its record through Owner(), so the owner is set before the
	// node joins the list.
	record->link.SetOwner(record);
	// After the last node: the list keeps binding order.
	record->link.AddToList(*m_bindings[slot].PrevNode());
}

// The order matters: the record leaves its list while its neighbours are still valid, and the text
// pointer is saved before the destructor ends the record's life.
void zoxInputAction::FreeRecord(keycommand_s* record) {
	record->link.Remove();
	char* text = record->text;
	record->~keycommand_s();
	zoxFree(text);
	zoxFree(record);
}

void zoxInputAction::UnBindCommand(int32_t slot, const char* text) {
	if (!SlotInRange(slot) || !text) {
		return;
	}
	zoxLinklist<keycommand_s>& head = m_bindings[slot];
	zoxLinklist<keycommand_s>* node = head.NextNode();
	while (node != &head) {
		// Fetched before the comparison because FreeRecord destroys the node the loop stands on.
		zoxLinklist<keycommand_s>* next = node->NextNode();
		keycommand_s* record = node->Owner();
		// Compare gives zero for equal texts. The loop goes on after a match, so repeated bindings
		// of the same text all go.
		if (!zoxStr::Compare(record->text, text)) {
			FreeRecord(record);
		}
		node = next;
	}
}

void zoxInputAction::ClearAllBinds() {
	for (zoxLinklist<keycommand_s>& head : m_bindings) {
		// FreeRecord unlinks the record it is given, so the list gets shorter each time round and
		// the loop ends.
		while (!head.IsListEmpty()) {
			FreeRecord(head.NextNode()->Owner());
		}
	}
}

int32_t zoxInputAction::BindingCount(int32_t slot) const {
	if (!SlotInRange(slot)) {
		return 0;
	}
	int32_t count = 0;
	const zoxLinklist<keycommand_s>& head = m_bindings[slot];
	// The list is a ring through its head: the walk ends when it is back there, and an empty
	// list's next node is the head itself.
	for (const zoxLinklist<keycommand_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		++count;
	}
	return count;
}

// The first binding of the slot linked to the action at that position (action
// >= 0), or whose text equals text ignoring case (action < 0).
const keycommand_s* zoxInputAction::FirstMatch(int32_t slot, int32_t action, const char* text) const {
	// The slot is not checked here; the callers take it from their own loops, which stay below
	// NUM_KEYS.
	const zoxLinklist<keycommand_s>& head = m_bindings[slot];
	for (const zoxLinklist<keycommand_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		const keycommand_s* record = node->Owner();
		if (action >= 0 ? record->action == action : (text && !zoxStr::Compare(record->text, text))) {
			return record;
		}
	}
	return nullptr;
}

bool zoxInputAction::IsKeyBoundToAction(int32_t slot, const char* text) const {
	if (!SlotInRange(slot) || !text) {
		return false;
	}
	const zoxLinklist<keycommand_s>& head = m_bindings[slot];
	for (const zoxLinklist<keycommand_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		// Case counts here, unlike in UnBindCommand: "Say hi" and "say hi" can both be bound to
		// one slot, and unbinding either removes both.
		if (std::strcmp(node->Owner()->text, text) == 0) {
			return true;
		}
	}
	return false;
}

void zoxInputAction::GetActionBinds(zoxArray<zoxStr>& out, int32_t action, bool pretty) const {
	// A negative action would switch FirstMatch to comparing texts, so it is refused before the
	// loop. The result is appended to out, which is not emptied first.
	if (action < 0) {
		return;
	}
	for (int32_t slot = 0; slot < NUM_KEYS; ++slot) {
		const char* name = pretty ? GetPrettyKeyName(slot) : GetKeyName(slot);
		if (name && FirstMatch(slot, action, nullptr)) {
			out.Add(zoxStr(name));
		}
	}
}

void zoxInputAction::GetCommandBinds(zoxArray<zoxStr>& out, const char* text, bool pretty) const {
	if (!text) {
		return;
	}
	for (int32_t slot = 0; slot < NUM_KEYS; ++slot) {
		const char* name = pretty ? GetPrettyKeyName(slot) : GetKeyName(slot);
		// The -1 makes FirstMatch compare texts, so bindings linked to an action are found by its
		// name too.
		if (name && FirstMatch(slot, -1, text)) {
			out.Add(zoxStr(name));
		}
	}
}

const char* zoxInputAction::GetFirstBoundActionKey(int32_t action, bool controllerOnly) const {
	if (action < 0) {
		return nullptr;
	}
	// Controller slots are the last ones, so starting at 316 leaves the others out. Without that
	// limit the lowest slot wins: keyboard, then mouse, then controller.
	for (int32_t slot = controllerOnly ? JOYSTICK_BASE : 0; slot < NUM_KEYS; ++slot) {
		if (FirstMatch(slot, action, nullptr)) {
			return GetPrettyKeyName(slot);
		}
	}
	return nullptr;
}

const char* zoxInputAction::GetFirstBoundCommandKey(const char* text, bool controllerOnly) const {
	if (!text) {
		return nullptr;
	}
	for (int32_t slot = controllerOnly ? JOYSTICK_BASE : 0; slot < NUM_KEYS; ++slot) {
		// Same search order as for actions, but matched by text and ignoring case.
		if (FirstMatch(slot, -1, text)) {
			return GetPrettyKeyName(slot);
		}
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Listing and writing

void zoxInputAction::ListBindings() const {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	app->CPrintf(zoxColor::green, "\n");
	for (int32_t slot = 0; slot < NUM_KEYS; ++slot) {
		const char* name = GetKeyName(slot);
		if (!name) {
			continue;
		}
		const zoxLinklist<keycommand_s>& head = m_bindings[slot];
		for (const zoxLinklist<keycommand_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			app->CPrintf(zoxColor::green, "%s : \"%s\"\n", name, node->Owner()->text);
		}
	}
}

void zoxInputAction::AppendBindLines(zoxStr& out, const char* ending) const {
	for (int32_t slot = 0; slot < NUM_KEYS; ++slot) {
		const char* name = GetKeyName(slot);
		if (!name) {
			continue;
		}
		// "question mark", "left brack" and "right brack" would read back as
		// two words, the second becoming part of the bound text.
		const bool quoted = std::strchr(name, ' ') != nullptr;
		const zoxLinklist<keycommand_s>& head = m_bindings[slot];
		for (const zoxLinklist<keycommand_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			const keycommand_s* record = node->Owner();
			const char* text = record->action >= 0 ? m_actions[static_cast<uint32_t>(record->action)].name.c_str()
												   : record->text;
			// Slot 97 bound to jump gives bind a "jump", and slot 63 gives bind "question mark"
			// "jump". SplitBindLine reads both forms, so the two functions have to change
			// together.
			out += "bind ";
			if (quoted) {
				out += '"';
			}
			out += name;
			if (quoted) {
				out += '"';
			}
			out += " \"";
			out += text;
			out += '"';
			out += ending;
		}
	}
}

namespace {

// One "bind KEY \"TEXT\"" line (the key quoted when it holds a blank);
// false for anything else.
bool SplitBindLine(const char* line, size_t length, zoxStr& key, zoxStr& text) {
	constexpr const char* PREFIX = "bind ";
	const size_t prefix = std::strlen(PREFIX);
	// The line points into a longer text and is not terminated at length, so the searches below
	// are bounded by the length.
	if (length <= prefix || std::strncmp(line, PREFIX, prefix) != 0) {
		return false;
	}
	size_t at = prefix;
	size_t keyEnd = 0;
	if (line[at] == '"') {
		const char* close = static_cast<const char*>(std::memchr(line + at + 1, '"', length - at - 1));
		if (!close) {
			return false;
		}
		// The key is what stands between the quotes; keyEnd is the position just after the closing
		// one, where the separating blank is expected.
		key = zoxStr(line + at + 1, static_cast<size_t>(close - line) - at - 1);
		keyEnd = static_cast<size_t>(close - line) + 1;
	} else {
		const char* blank = static_cast<const char*>(std::memchr(line + at, ' ', length - at));
		if (!blank) {
			return false;
		}
		key = zoxStr(line + at, static_cast<size_t>(blank - line) - at);
		keyEnd = static_cast<size_t>(blank - line);
	}
	// For bind a "jump" the length is 13 and the blank is at 6, so at becomes 7, the opening
	// quote. The text then starts at 8 and has 13 - 7 - 2 = 4 characters.
	at = keyEnd + 1;
	// The length is tested first so that the reads after it stay inside the line. It also makes
	// the last character a different one from the opening quote.
	if (at + 1 >= length || line[keyEnd] != ' ' || line[at] != '"' || line[length - 1] != '"') {
		return false;
	}
	text = zoxStr(line + at + 1, length - at - 2);
	return !key.IsEmpty();
}

template <typename Visit>
void ForEachBindLine(const char* lines, Visit visit) {
	for (const char* line = lines ? lines : ""; *line;) {
		const char* end = std::strchr(line, '\n');
		size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
		// The step to the next line is fixed before a carriage return is trimmed, so the trimming
		// cannot shift it. A last line without a newline steps to the terminator and ends the
		// loop.
		const size_t next = end ? length + 1 : length;
		// Accepts both line endings in use here: WriteBindings writes "\r\n" and BindingsToString
		// "\n".
		if (length > 0 && line[length - 1] == '\r') {
			--length;
		}
		zoxStr key;
		zoxStr text;
		// Lines of any other form, such as other settings in a configuration, are passed over
		// silently.
		if (SplitBindLine(line, length, key, text)) {
			visit(line, length, key, text);
		}
		line += next;
	}
}

}

zoxStr zoxInputAction::BindingsNotMentioned(const char* own, const char* defaults) {
	// A controller's buttons and the keyboard with the mouse are two sets:
	// a command the player moved to another key of one set stays moved,
	// while its default in the other set comes back.
	const auto isController = [](const zoxStr& key) { return GetKeyCode(key.c_str()) >= JOYSTICK_BASE; };
	// Three parallel arrays with one entry for each bind line of own; the same index must mean the
	// same line in all of them.
	zoxArray<zoxStr> keys;
	zoxArray<zoxStr> texts;
	zoxArray<bool> controller;
	ForEachBindLine(own, [&](const char*, size_t, const zoxStr& key, const zoxStr& text) {
		keys.Add(key);
		texts.Add(text);
		// A key name GetKeyCode does not know gives -1 and so counts with the keyboard and mouse.
		controller.Add(isController(key));
	});
	const auto keyBound = [&](const zoxStr& wanted) {
		for (const zoxStr& entry : keys) {
			if (entry.StrCaseCmp(wanted) == 0) {
				return true;
			}
		}
		return false;
	};
	const auto commandBound = [&](const zoxStr& wanted, bool controllerSet) {
		for (uint32_t i = 0; i < texts.Length(); ++i) {
			if (controller[i] == controllerSet && texts[i].StrCaseCmp(wanted) == 0) {
				return true;
			}
		}
		return false;
	};
	zoxStr missing;
	ForEachBindLine(defaults, [&](const char* line, size_t length, const zoxStr& key, const zoxStr& text) {
		// If own holds only bind e "use", the default bind f "use" is left out, but bind joy_2
		// "use" is added because no controller button runs it. Only own is consulted, so two
		// defaults for one missing command both come back.
		if (!keyBound(key) && !commandBound(text, isController(key))) {
			missing += zoxStr(line, length);
			missing += "\n";
		}
	});
	return missing;
}

void zoxInputAction::WriteBindings(zoxFileHandle* file) const {
	if (!file) {
		return;
	}
	zoxStr lines;
	AppendBindLines(lines, "\r\n");
	// The lines are collected first and written in one call; without a binding on a named slot
	// nothing is written.
	if (!lines.IsEmpty()) {
		file->Write(lines.c_str(), lines.Length());
	}
}

void zoxInputAction::BindingsToString(zoxStr& out) const {
	// Appends to out, so text the caller already has there stays in front.
	AppendBindLines(out, "\n");
}

// ---------------------------------------------------------------------------
// Events

void zoxInputAction::ExecuteCommand(int32_t key, bool up, int32_t eventType, int32_t device) {
	zoxAssert(device >= 0 && device < MAX_SETS);
	if (device < 0 || device >= MAX_SETS) {
		return;
	}
	// For the remaining event types the key is already a slot. A mouse event (type 3 or 4) with
	// key 2 becomes slot 309, a controller event (6 or 7) with key 2 slot 318.
	int32_t slot = key;
	if (eventType == 3 || eventType == 4) {
		slot = GetMouseCode(key);
	} else if (eventType == 6 || eventType == 7) {
		slot = GetJoystickCode(key);
	}
	if (!SlotInRange(slot)) {
		return;
	}

	// A bound command may bind or unbind keys, this one too, so the slot's
	// bindings are taken down before any of them runs.
	struct pending_s {
		int32_t action;
		zoxStr text;
	};
	zoxArray<pending_s> pending(4);
	const zoxLinklist<keycommand_s>& head = m_bindings[slot];
	for (const zoxLinklist<keycommand_s>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		const keycommand_s* record = node->Owner();
		pending_s& entry = pending.Add(pending_s{record->action, zoxStr()});
		// The text is copied because a command run below may free the record it came from. An
		// action needs only its position.
		if (record->action < 0) {
			entry.text = record->text;
		}
	}

	for (const pending_s& entry : pending) {
		if (entry.action >= 0) {
			if (static_cast<uint32_t>(entry.action) >= m_actions.Length()) {
				continue;
			}
			const uint32_t number = m_actions[static_cast<uint32_t>(entry.action)].number;
			zoxArray<int32_t>& states = m_states[device];
			if (number < states.Length()) {
				// The state is a flag, not a count: with two keys bound to one action, releasing
				// either sets it to 0.
				states[number] = up ? 0 : 1;
			}
			continue;
		}
		const char* text = entry.text.c_str();
		if (text[0] == '*') {
			// Told which edge it is: " 0" pressed, " 1" released.
			char command[MAX_BIND_TEXT + 16];
			// The text "*zoom" runs "zoom 0" when pressed and "zoom 1" when released. A text made
			// by the bind command fits: at most 1022 characters after the star, a space, a digit
			// and the terminator, in 1039 bytes.
			std::snprintf(command, sizeof(command), "%s %i", text + 1, up ? 1 : 0);
			zox::cCommands->Execute(command, device);
		} else if (!up) {
			zox::cCommands->Execute(text, device);
		}
	}
}
