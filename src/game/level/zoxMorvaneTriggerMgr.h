#pragma once
/*
  zoxMorvaneTriggerMgr: the level's logic. The level's trigger file
  ("levels/<name>/<name>.trg") holds integer variables, triggers (one
  variable compared with a constant), trigger mods (an operation on a
  variable, with a delay in ticks and a chain), events (numbered level
  actions with a 64-byte parameter block) and conditions (triggers that,
  once all hold, run a list of events).

  - Everything in the level drives the logic only through ApplyTriggerMod,
    with the address of one element of m_triggerMods (or null). A mod with
    delay 0 changes its variable at once, any other delay queues it; every
    mod of a chain carries its own delay counted from now.
  - A variable that changes value re-evaluates its triggers; a condition
    whose triggers then all hold is queued once in m_activeConditions, and
    ProcessActiveConditions runs its events on the level's next update,
    through zoxMorvaneTriggerEvents::HANDLERS (one handler per event type,
    0 to 30; an event of another type does nothing).
  - Six variables have well-known names (matched case-insensitively over
    the keyword's length while the file is read, the last match winning):
    LEVEL_END ends the level, AvatarActivated, Decreasetemperature,
    Minimumtemperature, Timelimit (handed to the single-player countdown
    once) and NME_COUNT. Variables named "secret..." are the level's secrets.
  - Records point at each other inside the arrays, which are sized once per
    load and never grow; every record keeps its own position as index.

  Reading (Read) is a pure function of the file's bytes into this manager:
  a damaged file stops at the first fault with a warning text naming it,
  the record and the field (a reference to nothing, a type or operation
  beyond the known ones, a delay against the rules of zoxMorvaneFieldCheck),
  keeping what was read, and never reads past the bytes. LoadTriggers opens
  the file and prints that warning.

  Threads: game thread (the level's update and the objects of the level).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneSoundRefs.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;
class zoxFileHandle;

class zoxMorvaneTriggerMgr {
public:
	enum triggerOp_e : int32_t {
		TRIGGEROP_SET = 0,       // = value
		TRIGGEROP_RESET = 1,     // = the initial value
		TRIGGEROP_ADD = 2,
		TRIGGEROP_SUBTRACT = 3,
		TRIGGEROP_OR = 4,
		TRIGGEROP_AND = 5,
		TRIGGEROP_XOR = 6,
		TRIGGEROP_MULTIPLY = 7,
		TRIGGEROP_DIVIDE = 8,
		TRIGGEROP_RANDOM = 9,    // 0 to value - 1
		TRIGGEROP_SETBIT = 10,   // bit value - 1
		TRIGGEROP_CLEARBIT = 11,
		TRIGGEROP_COUNT = 12,
	};

	static constexpr uint32_t VERSION = 1;
	static constexpr uint32_t COMPARISON_TYPES = 8;
	static constexpr int32_t EVENT_TYPES = 31;
	static constexpr int32_t SECRET_SOUND = zoxMorvaneSoundRefs::SOUND_SECRET;
	// Seconds of the file to game ticks.
	static constexpr float SECONDS_TO_TICKS = 50.704227f;
	// An event's stored time operand back in seconds.
	static float EnemyAnimSeconds(uint16_t time) { return static_cast<float>(time) / SECONDS_TO_TICKS; }

	struct trigger_t;
	struct condition_t;

	struct triggervar_t {
		int32_t value = 0;
		int32_t initialValue = 0;
		zoxStr name;
		// The triggers comparing this variable, in file order.
		zoxArray<trigger_t*> triggers;
		int32_t index = 0;
	};

	// Comparison types 0-7: ==, !=, <, >, <=, >=, set-bit count ==, bit
	// (value - 1) set.
	struct trigger_t {
		int32_t type = 0;
		triggervar_t* var = nullptr;
		int32_t value = 0;
		// Whether the comparison held at the variable's last change.
		bool bTrue = false;
		zoxArray<condition_t*> conditions;
		int32_t index = 0;
	};

	struct triggermod_t {
		triggerOp_e op = TRIGGEROP_SET;
		int32_t value = 0;
		// Game ticks.
		float delay = 0.0f;
		triggervar_t* var = nullptr;
		triggermod_t* next = nullptr;
		int32_t index = 0;
	};

	struct event_t {
		int32_t type = 0;
		uint8_t data[64] = {};
		int32_t index = 0;
	};

	struct condition_t {
		zoxArray<trigger_t*> triggers;
		zoxArray<event_t*> events;
		int32_t index = 0;
	};

	struct triggermodque_t {
		// Ticks left; 0 marks a free slot.
		float time = 0.0f;
		triggermod_t* mod = nullptr;
	};

	// An event handler takes the event's 64 data bytes; the handlers are
	// game/entities/zoxMorvaneTriggerEvents.h's, by event type.
	typedef void (*eventHandler_t)(const uint8_t* data);

	zoxMorvaneTriggerMgr();
	~zoxMorvaneTriggerMgr();
	zoxMorvaneTriggerMgr(const zoxMorvaneTriggerMgr&) = delete;
	zoxMorvaneTriggerMgr& operator=(const zoxMorvaneTriggerMgr&) = delete;

	// Reads the file at path through the virtual file system; false (after
	// a warning) when it is missing, not ours or damaged.
	bool LoadTriggers(const zoxStr& path);
	// The file's bytes into this manager. False with warning set (one line,
	// ending in a line break) at the first fault; what was read stays.
	// warning may also be set on success, for a fault that reading survives.
	bool Read(const uint8_t* data, size_t size, const char* path, zoxStr& warning);

	void ApplyTriggerMod(triggermod_t* mod);
	void ModifyTriggerVar(triggervar_t* var, triggerOp_e op, int value);
	void ProcessActiveConditions();
	void AddTriggerModQue(triggermod_t* mod);
	void ProcessTriggerModQue();
	void TestAllConditions(trigger_t* trigger);
	void AddCondition(condition_t* condition);
	void ProcessEvent(event_t* event);

	// The mod of that index, null for one at or beyond the count.
	triggermod_t* Mod(uint32_t index);

	void HowManySecrets(int& total, int& found) const;
	bool HasLevelEnded() const;
	// LEVEL_END set to 1 without a mod (no trigger is evaluated); false
	// when the level has no such variable.
	bool SetLevelEnd();
	bool CheckDecreaseTemperature();
	void CheckTimeLimit();
	bool IsAvatarActive() const;

	// "<level>_triggers.txt" in the working folder, replaced whole.
	void DumpTriggerInfoToFile() const;
	void WriteTriggerInfo(zoxFileHandle& file) const;

	// The saved state as one nested archive; Restore reads it back (the
	// trigger states only from saves later than 1.4.0) and answers false,
	// with error naming the field, for a state that does not fit; the
	// manager is then empty.
	// Writes the newest form, whatever the save manager's version.
	static constexpr uint32_t NEWEST_SAVE = 0xFFFFFFFFu;
	// saveVersion: the save's version; at 1.4.0 and before the trigger
	// states are left out, as such saves were written.
	void Save(zoxArchive& archive, uint32_t saveVersion = NEWEST_SAVE) const;
	bool Restore(zoxArchive& archive, uint32_t saveVersion, zoxStr& error);

	triggervar_t* m_pAvatarActivatedVar = nullptr;
	triggervar_t* m_pLevelEndVar = nullptr;
	triggervar_t* m_pDecreaseTemperatureVar = nullptr;
	triggervar_t* m_pMinimumTemperatureVar = nullptr;
	triggervar_t* m_pTimeLimitVar = nullptr;
	triggervar_t* m_pEnemyCountVar = nullptr;
	zoxStaticArray<triggermod_t> m_triggerMods;
	zoxStaticArray<triggervar_t> m_triggerVars;
	zoxStaticArray<trigger_t> m_triggers;
	zoxStaticArray<event_t> m_events;
	zoxStaticArray<condition_t> m_conditions;
	zoxArray<condition_t*> m_activeConditions;
	zoxArray<triggermodque_t> m_triggerModQue;
};

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTriggerMgr& manager);
// The save manager's version decides whether trigger states are read; a
// state that does not fit warns and leaves the manager empty.
zoxMorvaneTriggerMgr& operator>>=(zoxMorvaneTriggerMgr& manager, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTriggerMgr::event_t& event);
// False, event unchanged, when the next chunk is not an event.
bool operator>>=(zoxMorvaneTriggerMgr::event_t& event, zoxArchive& archive);
