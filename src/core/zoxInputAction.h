#pragma once
/*
  zoxInputAction: key bindings and input actions, one static object reached
  through zox::cActions.

  Key slots: every key, mouse button (and wheel step) and controller button
  has a slot 0-347:
  - 0-306 keyboard: printable keys by their character (letters in lower
    case), the others 256-306; only codes with a row in the name table can
    be bound by name;
  - 307 is never named;
  - 308-315 mouse buttons 1-8 (left, middle, right, wheel up, wheel down,
    extra 1-3): slot 307 + button;
  - 316-347 controller buttons 0-31: slot 316 + button.

  Each slot carries its bindings in the order they were bound. A bound text is
  an input action's name, a console command, or a console command with a
  leading "*" that runs on both edges with " 0" (pressed) or " 1" (released)
  appended. Actions are the game's named, numbered controls; each has a state
  (0 off, 1 held) in each of eight sets, one per local player.

  Bindings come from the bind and unbind commands, the menus and the
  configuration files; WriteBindings writes them back as "bind" lines, quoting
  the three key names that contain a space so that they read back the same.

  Life: the game declares its actions before any configuration runs. The
  binding records live in the "static" heap; at exit they are freed, unless
  the application is shutting down, when the engine has emptied that heap
  already and the lists just forget them.

  Threads: events are dispatched and commands run on the main thread while
  the game thread is idle; the game thread reads the states with GetAction
  during its ticks while the main thread waits. Nothing is locked.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxFileHandle;

// One input action: its number indexes the state sets.
struct keyaction_s {
	uint8_t number;
	zoxStr name;
};

// One binding of a slot; record and text live in the "static" heap.
struct keycommand_s {
	char* text;
	// Position in the action list of the action named exactly by text; -1 for
	// a command. A position rather than a pointer: the list may grow later.
	int32_t action;
	zoxLinklist<keycommand_s> link;
};

class zoxInputAction {
public:
	static constexpr int32_t MAX_SETS = 8;
	static constexpr int32_t NUM_KEYS = 348;
	static constexpr int32_t UNNAMED_SLOT = 307;
	static constexpr int32_t MOUSE_BASE = 307;       // + button 1-8
	static constexpr int32_t JOYSTICK_BASE = 316;    // + button 0-31
	static constexpr int32_t MOUSE_BUTTONS = 8;
	static constexpr int32_t JOYSTICK_BUTTONS = 32;
	// Longest binding text the bind command makes.
	static constexpr int32_t MAX_BIND_TEXT = 1023;

	struct keyName_s {
		int32_t code;
		const char* name;
		const char* pretty;   // null when the row has none
	};
	static const keyName_s keynames[];
	static const int32_t keynameCount;
	static const keyName_s mousenames[MOUSE_BUTTONS];

	zoxInputAction();
	~zoxInputAction();
	zoxInputAction(const zoxInputAction&) = delete;
	zoxInputAction& operator=(const zoxInputAction&) = delete;

	// Names and codes: lookups over the three name tables.
	// A name, lowered first, to its slot: keyboard names in table order, then
	// mouse, then controller; -1 when none matches.
	static int32_t GetKeyCode(const char* name);
	// A slot's name; null for a slot without one.
	static const char* GetKeyName(int32_t slot);
	static const char* GetKeyboardKey(int32_t slot) { return GetKeyName(slot); }
	// The pretty name when the slot's row has one, else the name.
	static const char* GetPrettyKeyName(int32_t slot);
	static const char* GetMouseKey(int32_t button);
	static const char* GetJoystickKey(int32_t button);
	// The code when the keyboard table has it, else -1.
	static int32_t GetKeyboardCode(int32_t code);
	static int32_t GetMouseCode(int32_t button);
	static int32_t GetJoystickCode(int32_t button);

	// Actions. Numbers are expected to run 0, 1, 2 ... in declaration order.
	void AddAction(unsigned char number, const char* name);
	int32_t FindAction(const char* name) const;
	bool ActionExists(const char* name) const;
	// 0 for a set outside 0-7 (asserted) or an undeclared number.
	int32_t GetAction(int32_t number, int32_t device) const;
	void ZeroActions();
	int32_t ActionCount() const { return static_cast<int32_t>(m_actions.Length()); }
	const keyaction_s& Action(int32_t position) const { return m_actions[static_cast<uint32_t>(position)]; }

	// Bindings.
	// Appends a binding (no check for an identical one); a slot outside 0-347
	// is ignored.
	void BindCommand(int32_t slot, const char* text);
	// Removes every binding of the slot whose text equals text ignoring case.
	void UnBindCommand(int32_t slot, const char* text);
	void ClearAllBinds();
	// Whether one of the slot's bindings has exactly that text.
	bool IsKeyBoundToAction(int32_t slot, const char* text) const;
	// Each slot (name, or pretty name) once when one of its bindings is the
	// action at that position of the action list.
	void GetActionBinds(zoxArray<zoxStr>& out, int32_t action, bool pretty) const;
	// The same for bindings whose text equals text ignoring case.
	void GetCommandBinds(zoxArray<zoxStr>& out, const char* text, bool pretty) const;
	// Pretty name (else name) of the first matching slot, from 316 when only
	// controller keys count, else from 0; null when none.
	const char* GetFirstBoundActionKey(int32_t action, bool controllerOnly) const;
	const char* GetFirstBoundCommandKey(const char* text, bool controllerOnly) const;
	// Number of bindings of a slot (0 outside 0-347).
	int32_t BindingCount(int32_t slot) const;

	// Listing and writing, named slots in order.
	void ListBindings() const;
	void WriteBindings(zoxFileHandle* file) const;
	void BindingsToString(zoxStr& out) const;
	// Pure: the lines of defaults (both texts as BindingsToString writes
	// them) whose key is bound to nothing in own and whose command no key
	// of own of the same set runs (controller buttons, or keyboard and
	// mouse): a configuration cut short keeps what it holds and takes the
	// rest of its bindings from the defaults, a controller's included when
	// the keyboard keys of the same commands survived.
	static zoxStr BindingsNotMentioned(const char* own, const char* defaults);

	// Runs a key's bindings for one event: up false for event types 0, 3 and 7,
	// true for 1, 4 and 6; device is the local player's set.
	void ExecuteCommand(int32_t key, bool up, int32_t eventType, int32_t device);

private:
	// The bind lines of every named slot in order, each ended by ending; a
	// name holding a space is quoted.
	void AppendBindLines(zoxStr& out, const char* ending) const;
	static void FreeRecord(keycommand_s* record);
	const keycommand_s* FirstMatch(int32_t slot, int32_t action, const char* text) const;

	zoxLinklist<keycommand_s> m_bindings[NUM_KEYS];
	zoxArray<keyaction_s> m_actions;
	zoxArray<int32_t> m_states[MAX_SETS];
};

namespace zox {
extern zoxInputAction* const cActions;
}
