/*
 * Loads a level's trigger graph from a binary file into arrays whose records point at one another,
 * and runs it. A mod changes a variable, the variable's new value is compared by the triggers
 * listed under it, and a condition whose triggers are all true joins the active list.
 * ProcessActiveConditions then runs the events of the listed conditions and counts the delayed
 * mods down by one tick. All cross references are plain pointers into the arrays, so the arrays
 * are sized before any record is read, and saving turns the pointers into indices and back. The
 * rest writes the graph as text and offers two console commands.
 */
#include "game/level/zoxMorvaneTriggerMgr.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxFileHandle.h"
#include "game/entities/zoxMorvaneTriggerEvents.h"
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

using mgr_t = zoxMorvaneTriggerMgr;

zoxStr Formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text longer than 511 characters is cut, since vsnprintf stops at the buffer and still terminates
// it.
zoxStr Formatted(const char* fmt, ...) {
	char buffer[512];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(buffer, sizeof(buffer), fmt, args);
	va_end(args);
	return zoxStr(buffer);
}

// The smallest record of each kind, for checking counts against the bytes
// left before anything is allocated.
constexpr uint64_t MIN_VARIABLE = 32 + 4 + 4;
// A type byte, the variable index, the value and the count of a condition list that may be empty.
constexpr uint64_t MIN_TRIGGER = 1 + 4 + 4 + 4;
// Operation, variable, value, delay and next, four bytes each; a mod has no list, so this is also
// its exact size.
constexpr uint64_t MIN_MOD = 5 * 4;
constexpr uint64_t MIN_EVENT = 1 + 64;
// Two list counts, for triggers and for events, both of which may be 0.
constexpr uint64_t MIN_CONDITION = 4 + 4;
// Stands in a mod's next field for the end of its chain, so it is tested before the index range
// check.
constexpr uint32_t NO_NEXT = 0xFFFFFFFFu;

// Little-endian reading that stops at the end of the bytes with a warning
// naming the file and the field; the values are checked with the level
// files' rules, a refusal naming the file, the record and the field.
class trgCursor {
public:
	// The path and the warning are held by pointer and reference, so both must outlive the cursor.
	// The check is built from m_path and m_checkError, which therefore have to stay declared
	// before m_check.
	trgCursor(const uint8_t* data, size_t size, const char* path, zoxStr& warning)
		: m_pData(data), m_size(size), m_path(path ? path : ""), m_warning(warning), m_check(m_path, m_checkError) {}

	zoxMorvaneFieldCheck& Check() { return m_check; }
	// The check's refusal as the warning; always false.
	bool Refused() {
		m_warning = Formatted("LoadTriggers: %s\n", m_checkError.c_str());
		return false;
	}

	// Cannot wrap below zero, because the offset moves only after Need has confirmed the bytes.
	uint64_t Left() const { return m_size - m_offset; }

	// Compares with what is left instead of adding to the offset, so a huge request cannot
	// overflow past the test. The cursor does not move, which lets callers ask for a whole block
	// first and read it piece by piece.
	bool Need(uint64_t bytes, const char* field) {
		if (bytes > Left()) {
			m_warning = Formatted("LoadTriggers: %s ends early in %s\n", m_path, field);
			return false;
		}
		return true;
	}
	bool U32(uint32_t& value, const char* field) {
		if (!Need(4, field)) {
			return false;
		}
		// Built byte by byte, so neither the host's byte order nor the alignment of the data
		// matters: 01 02 00 00 reads as 1 + 2 * 256 = 513.
		value = static_cast<uint32_t>(m_pData[m_offset]) | static_cast<uint32_t>(m_pData[m_offset + 1]) << 8 |
			static_cast<uint32_t>(m_pData[m_offset + 2]) << 16 | static_cast<uint32_t>(m_pData[m_offset + 3]) << 24;
		m_offset += 4;
		return true;
	}
	bool S32(int32_t& value, const char* field) {
		uint32_t bits = 0;
		if (!U32(bits, field)) {
			return false;
		}
		value = static_cast<int32_t>(bits);
		return true;
	}
	bool F32(float& value, const char* field) {
		uint32_t bits = 0;
		if (!U32(bits, field)) {
			return false;
		}
		// The bits are taken as they are, so a NaN or an infinity can come out; ReadMods runs its
		// delay through a check for that reason.
		value = std::bit_cast<float>(bits);
		return true;
	}
	bool Byte(uint8_t& value, const char* field) {
		if (!Need(1, field)) {
			return false;
		}
		value = m_pData[m_offset++];
		return true;
	}
	bool Bytes(uint8_t* out, size_t count, const char* field) {
		if (!Need(count, field)) {
			return false;
		}
		std::memcpy(out, m_pData + m_offset, count);
		m_offset += count;
		return true;
	}
	const char* Path() const { return m_path; }

private:
	const uint8_t* m_pData;
	size_t m_size;
	size_t m_offset = 0;
	const char* m_path;
	zoxStr& m_warning;
	// Must be declared before m_check, whose construction takes it.
	zoxStr m_checkError;
	zoxMorvaneFieldCheck m_check;
};

// A list of indices into target (count, then that many u32 below count),
// each appended to list as a pointer; an index is named as the record it
// points at ("trigger 3") among what ("triggers").
template <typename T>
bool ReadList(trgCursor& in, zoxArray<T*>& list, zoxStaticArray<T>& target, uint32_t fileCount, const char* field,
	const char* record, const char* what) {
	uint32_t count = 0;
	// The product is formed in 64 bits. In 32 bits a count of 0x40000000 would wrap to 0 bytes and
	// pass.
	if (!in.U32(count, field) || !in.Need(4ull * count, field)) {
		return false;
	}
	if (count != 0) {
		list.Reallocate(count + 1u);
	}
	for (uint32_t i = 0; i < count; ++i) {
		uint32_t index = 0;
		// The result can be ignored, since Need above already covered all the indices of the list.
		in.U32(index, field);
		if (!in.Check().Below(index, fileCount, record, what)) {
			return in.Refused();
		}
		// Only the address is taken, so the record may still be unread. Variables can list
		// triggers that come later in the file, as long as the target array already has its final
		// size.
		list.Add(&target[index]);
	}
	return true;
}

// Compares only as many characters as the keyword has, ignoring case, so it is a prefix match: a
// variable named "TIMELIMIT_2" matches "Timelimit".
bool KeywordMatch(const zoxStr& name, const char* keyword) {
	return strncasecmp(name.c_str(), keyword, std::strlen(keyword)) == 0;
}

// The same prefix rule, so "Secret_03" counts as a secret and "my_secret" does not.
bool IsSecret(const zoxStr& name) {
	return strncasecmp(name.c_str(), "secret", 6) == 0;
}

// Comparison and operation texts of the dump, by code.
const char* const s_comparisonTexts[8] = {"== %i", "!= %i", "< %i", "> %i", "<= %i", ">= %i", "|== %i", "&== %i"};
// Indexed by operation code, so the position of a text has to equal the value of its operation.
// Each text is used as a format that takes exactly one int.
const char* const s_operationTexts[mgr_t::TRIGGEROP_COUNT] = {"= %i", "=/ %i", "+= %i", "-= %i", "|= %i", "&= %i",
	"^= %i", "*= %i", "/= %i", "r= %i", "f= %i", "f=/ %i"};
// Indexed by event type. The size is fixed by EVENT_TYPES, so a list with too few names would
// compile and leave null pointers at its end.
const char* const s_eventNames[mgr_t::EVENT_TYPES] = {"PICKUP", "ENEMY", "OPENDOOR", "CLOSEDOOR", "LOCKDOOR",
	"UNLOCKDOOR", "STARTBGOANIM", "STOPBGOANIM", "STARTTEXANIM", "STOPTEXANIM", "STARTEXTFORCE", "STOPEXTFORCE",
	"ENABLETELEPORT", "DISABLETELEPORT", "WATERFILL", "WATERDRAIN", "STARTSPOTFX", "STOPSPOTFX", "SHOWMESSAGE",
	"LIGHTENABLE", "LIGHTDISABLE", "TRIGGERAREAENABLE", "TRIGGERAREADISABLE", "CAMERAENABLE", "CAMERADISABLE",
	"NODEENABLE", "NODEDISABLE", "SETENEMYANIMSEQ", "SETLEVELEND", "SETDEFENDBGOBJECT", "CLEARDEFENDBGOBJECT"};

// Bit (value - 1), the shift taken modulo 32.
uint32_t BitOf(int32_t value) {
	// Bits are numbered from 1: value 1 gives bit 0 and value 32 gives bit 31. The mask keeps the
	// shift defined for other values, so 33 gives bit 0 again and 0 gives bit 31.
	return 1u << ((static_cast<uint32_t>(value) - 1u) & 31u);
}

// Types 0 to 5 are the plain relations. Type 6 compares the number of set bits, so variable 13
// (binary 1101) matches value 3; type 7 tests one bit, so variable 4 matches value 3, whose bit is
// bit 2. An unknown type is false, which keeps its trigger from ever holding.
bool Compare(int32_t type, int32_t variable, int32_t value) {
	switch (type) {
	case 0: return variable == value;
	case 1: return variable != value;
	case 2: return variable < value;
	case 3: return variable > value;
	case 4: return variable <= value;
	case 5: return variable >= value;
	case 6: return std::popcount(static_cast<uint32_t>(variable)) == value;
	case 7: return (static_cast<uint32_t>(variable) & BitOf(value)) != 0;
	default: return false;
	}
}

bool DeveloperMode() {
	return developer.GetBool();
}

}

zoxMorvaneTriggerMgr::zoxMorvaneTriggerMgr() : m_activeConditions(64), m_triggerModQue(64) {}

// The arrays free their records, and the records their lists and names.
zoxMorvaneTriggerMgr::~zoxMorvaneTriggerMgr() = default;

// Loading ----------------------------------------------------------------------

bool zoxMorvaneTriggerMgr::LoadTriggers(const zoxStr& path) {
	uint8_t* data = nullptr;
	// Without a pak file system the result is the same as for a file that does not exist.
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		zoxPlatform::Warn("LoadTriggers: no triggers for map '%s'\n", path.c_str());
		return false;
	}
	zoxStr warning;
	const bool read = Read(data, static_cast<size_t>(size), path.c_str(), warning);
	// The buffer can go here because Read copies names, numbers and event data into the records
	// and leaves no pointer into it.
	zoxFree(data);
	// A warning does not mean failure: a file with a looping mod chain loads, returns true and
	// still leaves a text here.
	if (!warning.IsEmpty()) {
		// Passed as an argument and not as the format, since the text contains a path that could
		// hold a percent sign.
		zoxPlatform::Warn("%s", warning.c_str());
	}
	return read;
}

namespace {

// The record counts of the file's header.
struct trgCounts_s {
	uint32_t vars = 0;
	uint32_t triggers = 0;
	uint32_t mods = 0;
	uint32_t events = 0;
	uint32_t conditions = 0;
};

// Magic, version and the counts; another magic or version is said as
// incompatible.
bool ReadHeader(trgCursor& in, trgCounts_s& counts, zoxStr& warning) {
	// Prepared up front because a wrong magic and a wrong version give the same text; running out
	// of bytes keeps the cursor's own message.
	const zoxStr incompatible = Formatted("zoxMorvaneLevel::LoadTriggers - Incompatible TRG file %s\n", in.Path());
	uint8_t magic[4];
	if (!in.Bytes(magic, 4, "magic")) {
		return false;
	}
	if (std::memcmp(magic, "QMLD", 4) != 0) {
		warning = incompatible;
		return false;
	}
	uint32_t version = 0;
	if (!in.U32(version, "version")) {
		return false;
	}
	if (version != mgr_t::VERSION) {
		warning = incompatible;
		return false;
	}
	if (!in.U32(counts.vars, "variable count") || !in.U32(counts.triggers, "trigger count") ||
		!in.U32(counts.mods, "mod count") || !in.U32(counts.events, "event count") ||
		!in.U32(counts.conditions, "condition count")) {
		return false;
	}
	// Counts the bytes cannot hold are refused before anything is allocated.
	const uint64_t least = MIN_VARIABLE * counts.vars + MIN_TRIGGER * counts.triggers + MIN_MOD * counts.mods +
		MIN_EVENT * counts.events + MIN_CONDITION * counts.conditions;
	// The MIN constants are 64 bits wide, so the products of 32-bit counts cannot overflow. Two
	// variables and one trigger, for example, need at least 2 * 40 + 13 = 93 bytes after the
	// header.
	return in.Need(least, "records");
}

// A reallocated array takes the pointers into it along.
void Allocate(mgr_t& mgr, const trgCounts_s& counts) {
	if (counts.vars != 0) {
		mgr.m_triggerVars.Init(counts.vars);
		// These six would otherwise point into the storage just replaced. ReadVariables sets again
		// those whose keyword it meets; the rest stay null, and the queries treat null as a level
		// without that variable.
		mgr.m_pAvatarActivatedVar = mgr.m_pLevelEndVar = mgr.m_pDecreaseTemperatureVar = nullptr;
		mgr.m_pMinimumTemperatureVar = mgr.m_pTimeLimitVar = mgr.m_pEnemyCountVar = nullptr;
	}
	if (counts.triggers != 0) {
		mgr.m_triggers.Init(counts.triggers);
	}
	if (counts.mods != 0) {
		mgr.m_triggerMods.Init(counts.mods);
		// Queue entries point at mods, so they cannot outlive the old array.
		mgr.m_triggerModQue.Empty();
	}
	if (counts.events != 0) {
		mgr.m_events.Init(counts.events);
	}
	if (counts.conditions != 0) {
		mgr.m_conditions.Init(counts.conditions);
		// The active list points at conditions and is dropped for the same reason.
		mgr.m_activeConditions.Empty();
	}
}

bool ReadVariables(trgCursor& in, mgr_t& mgr, const trgCounts_s& counts) {
	struct keyword_s {
		const char* keyword;
		mgr_t::triggervar_t** member;
	};
	// Pairs each keyword with the address of the manager's pointer, so that one loop can fill
	// whichever member matches.
	const keyword_s keywords[] = {
		{"LEVEL_END", &mgr.m_pLevelEndVar},
		{"AvatarActivated", &mgr.m_pAvatarActivatedVar},
		{"Decreasetemperature", &mgr.m_pDecreaseTemperatureVar},
		{"Minimumtemperature", &mgr.m_pMinimumTemperatureVar},
		{"Timelimit", &mgr.m_pTimeLimitVar},
		{"NME_COUNT", &mgr.m_pEnemyCountVar},
	};
	for (uint32_t v = 0; v < counts.vars; ++v) {
		mgr_t::triggervar_t& var = mgr.m_triggerVars[v];
		var.index = static_cast<int32_t>(v);
		in.Check().Context("variable %u: ", v);
		// One byte more than the file's field and zeroed, so a name that uses all 32 bytes is
		// still terminated.
		char name[33] = {};
		if (!in.Bytes(reinterpret_cast<uint8_t*>(name), 32, "variable name")) {
			return false;
		}
		var.name = zoxStr(name);
		for (const keyword_s& known : keywords) {
			// The first matching keyword takes the variable, so one variable fills at most one
			// member. If two variables match the same keyword, the later one in the file replaces
			// the earlier.
			if (KeywordMatch(var.name, known.keyword)) {
				*known.member = &var;
				break;
			}
		}
		if (!in.S32(var.initialValue, "variable initial value")) {
			return false;
		}
		var.value = var.initialValue;
		// The triggers are read only after the variables, but their array has its size already and
		// the header's count bounds the indices.
		if (!ReadList(in, var.triggers, mgr.m_triggers, counts.triggers, "variable triggers", "trigger", "triggers")) {
			return false;
		}
	}
	return true;
}

bool ReadTriggers(trgCursor& in, mgr_t& mgr, const trgCounts_s& counts) {
	for (uint32_t t = 0; t < counts.triggers; ++t) {
		mgr_t::trigger_t& trigger = mgr.m_triggers[t];
		trigger.index = static_cast<int32_t>(t);
		in.Check().Context("trigger %u: ", t);
		uint8_t type = 0;
		if (!in.Byte(type, "trigger type")) {
			return false;
		}
		// The type later selects the comparison and the dump's text, so a code outside the known
		// ones refuses the whole file.
		if (!in.Check().Below(type, mgr_t::COMPARISON_TYPES, "type", "comparison types")) {
			return in.Refused();
		}
		trigger.type = type;
		uint32_t var = 0;
		if (!in.U32(var, "trigger variable")) {
			return false;
		}
		if (!in.Check().Below(var, counts.vars, "variable", "variables")) {
			return in.Refused();
		}
		trigger.var = &mgr.m_triggerVars[var];
		if (!in.S32(trigger.value, "trigger value")) {
			return false;
		}
		// Triggers start false even if the variable's initial value would satisfy them. They turn
		// true only when ModifyTriggerVar changes the variable.
		trigger.bTrue = false;
		if (!ReadList(in, trigger.conditions, mgr.m_conditions, counts.conditions, "trigger conditions", "condition",
				"conditions")) {
			return false;
		}
	}
	return true;
}

bool ReadMods(trgCursor& in, mgr_t& mgr, const trgCounts_s& counts) {
	for (uint32_t m = 0; m < counts.mods; ++m) {
		mgr_t::triggermod_t& mod = mgr.m_triggerMods[m];
		mod.index = static_cast<int32_t>(m);
		in.Check().Context("trigger mod %u: ", m);
		uint32_t op = 0, var = 0, next = 0;
		if (!in.U32(op, "mod operation")) {
			return false;
		}
		if (!in.Check().Below(op, mgr_t::TRIGGEROP_COUNT, "operation", "operations")) {
			return in.Refused();
		}
		mod.op = static_cast<mgr_t::triggerOp_e>(op);
		if (!in.U32(var, "mod variable")) {
			return false;
		}
		if (!in.Check().Below(var, counts.vars, "variable", "variables")) {
			return in.Refused();
		}
		mod.var = &mgr.m_triggerVars[var];
		if (!in.S32(mod.value, "mod value") || !in.F32(mod.delay, "mod delay")) {
			return false;
		}
		// A queued mod counts its delay down tick by tick.
		if (!in.Check().Seconds(mod.delay, "delay")) {
			return in.Refused();
		}
		// From here on the delay is in ticks, the unit in which the queue counts down.
		mod.delay *= mgr_t::SECONDS_TO_TICKS;
		if (!in.U32(next, "mod next")) {
			return false;
		}
		if (next != NO_NEXT && !in.Check().Below(next, counts.mods, "next", "trigger mods")) {
			return in.Refused();
		}
		// May point ahead to a mod not read yet, or back to an earlier one, so loops are possible.
		// WarnOfModsThatCannotRun reports them and ApplyTriggerMod limits its steps.
		mod.next = next == NO_NEXT ? nullptr : &mgr.m_triggerMods[next];
	}
	return true;
}

bool ReadEvents(trgCursor& in, mgr_t& mgr, const trgCounts_s& counts) {
	for (uint32_t e = 0; e < counts.events; ++e) {
		mgr_t::event_t& event = mgr.m_events[e];
		event.index = static_cast<int32_t>(e);
		uint8_t type = 0;
		// The type is stored without a range test; ProcessEvent ignores unknown types and the dump
		// prints them as UNKNOWN.
		if (!in.Byte(type, "event type") || !in.Bytes(event.data, sizeof(event.data), "event data")) {
			return false;
		}
		event.type = type;
	}
	return true;
}

bool ReadConditions(trgCursor& in, mgr_t& mgr, const trgCounts_s& counts) {
	for (uint32_t c = 0; c < counts.conditions; ++c) {
		mgr_t::condition_t& condition = mgr.m_conditions[c];
		condition.index = static_cast<int32_t>(c);
		in.Check().Context("condition %u: ", c);
		if (!ReadList(in, condition.triggers, mgr.m_triggers, counts.triggers, "condition triggers", "trigger",
				"triggers") ||
			!ReadList(in, condition.events, mgr.m_events, counts.events, "condition events", "event", "events")) {
			return false;
		}
	}
	return true;
}

// What the file may hold but the logic cannot run is said once, naming the
// file; the mods stay as they are and the logic copes at run time.
void WarnOfModsThatCannotRun(const mgr_t& mgr, const char* path, zoxStr& warning) {
	const uint32_t modCount = static_cast<uint32_t>(mgr.m_triggerMods.Length());
	if (modCount == 0) {
		return;
	}
	// One mark per mod: 0 for not visited, 1 for on the current walk, 2 for finished. Since
	// finished chains are not walked again, the total work grows with the number of mods and not
	// with its square.
	zoxStaticArray<uint8_t> state(modCount);
	for (uint32_t m = 0; m < modCount && warning.IsEmpty(); ++m) {
		const mgr_t::triggermod_t& mod = mgr.m_triggerMods[m];
		if (mod.op == mgr_t::TRIGGEROP_DIVIDE && mod.value == 0) {
			warning = Formatted("LoadTriggers: %s: trigger mod %u divides by 0; it changes nothing\n", path, m);
			break;
		}
		// Chain walk marking mods on the way (1) and done (2).
		uint32_t walk = m;
		// For the chain 0 -> 1 -> 2 -> 1 the walk from 0 marks 0, 1 and 2 and stops on 1, which
		// already carries mark 1: the chain comes back to mod 1.
		while (state[walk] == 0) {
			state[walk] = 1;
			const mgr_t::triggermod_t* next = mgr.m_triggerMods[walk].next;
			if (!next) {
				break;
			}
			walk = static_cast<uint32_t>(next->index);
		}
		// A walk that reached the end of its chain also stops on a mod marked 1, but that one has
		// no next. A walk that ran into an older chain stops on mark 2. Only a loop passes both
		// tests.
		if (state[walk] == 1 && mgr.m_triggerMods[walk].next) {
			warning = Formatted("LoadTriggers: %s: the chain of trigger mod %u comes back to mod %u; it is cut there\n",
				path, m, walk);
		}
		// Turns this walk's marks into 2, so a later mod that leads into the same chain is not
		// mistaken for a loop. In a loop it ends when it meets a mod it has already turned.
		for (uint32_t mark = m; state[mark] == 1;) {
			state[mark] = 2;
			const mgr_t::triggermod_t* next = mgr.m_triggerMods[mark].next;
			if (!next) {
				break;
			}
			mark = static_cast<uint32_t>(next->index);
		}
	}
}

}

// Null data is read as zero bytes and fails at the magic. A failure in the header leaves the
// manager untouched; a later one returns false with the arrays already replaced and only partly
// filled.
bool zoxMorvaneTriggerMgr::Read(const uint8_t* data, size_t size, const char* path, zoxStr& warning) {
	warning = zoxStr();
	trgCursor in(data, data ? size : 0, path, warning);
	trgCounts_s counts;
	if (!ReadHeader(in, counts, warning)) {
		return false;
	}
	// Has to come before the first record, because the readers store addresses inside all five
	// arrays.
	Allocate(*this, counts);
	if (!ReadVariables(in, *this, counts) || !ReadTriggers(in, *this, counts) || !ReadMods(in, *this, counts) ||
		!ReadEvents(in, *this, counts) || !ReadConditions(in, *this, counts)) {
		return false;
	}
	if (counts.mods != 0) {
		WarnOfModsThatCannotRun(*this, in.Path(), warning);
	}
	return true;
}

// Running ----------------------------------------------------------------------

zoxMorvaneTriggerMgr::triggermod_t* zoxMorvaneTriggerMgr::Mod(uint32_t index) {
	// An index past the end gives null, which ApplyTriggerMod accepts as an empty chain.
	return index < m_triggerMods.Length() ? &m_triggerMods[index] : nullptr;
}

// Walks the chain from mod on. Mods without a delay act at once in chain order; the others are
// queued, each with its own delay counted from now and not from the mod before it. With delays of
// 0, 60 and 30 ticks the order of effect is first, third, second.
void zoxMorvaneTriggerMgr::ApplyTriggerMod(triggermod_t* mod) {
	// A chain that comes back on itself is cut after every mod ran once.
	uint64_t steps = m_triggerMods.Length();
	// The limit is the number of mods in the level, so the longest chain without a loop still runs
	// whole. With no mods loaded nothing runs, not even a record from outside the array.
	for (; mod && steps != 0; mod = mod->next, --steps) {
		if (mod->delay == 0.0f) {
			ModifyTriggerVar(mod->var, mod->op, mod->value);
		} else {
			// The queue keeps the pointer, so a delayed mod must stay alive until it has run. The
			// record that settriggervar builds on the stack is allowed only because its delay is
			// 0.
			AddTriggerModQue(mod);
		}
	}
}

void zoxMorvaneTriggerMgr::AddTriggerModQue(triggermod_t* mod) {
	for (triggermodque_t& entry : m_triggerModQue) {
		// A time of exactly 0 marks a free slot, which is reused before the array grows. The order
		// of the slots therefore says nothing about the order of queuing.
		if (entry.time == 0.0f) {
			entry.time = mod->delay;
			entry.mod = mod;
			return;
		}
	}
	m_triggerModQue.Add(triggermodque_t{mod->delay, mod});
}

// The one place where a new value reaches the triggers; code that writes var->value directly fires
// nothing. The result is worked out first, and the triggers are looked at only if it differs from
// the old value.
void zoxMorvaneTriggerMgr::ModifyTriggerVar(triggervar_t* var, triggerOp_e op, int value) {
	// The cast makes a negative code large, so one comparison rejects both ends. Restore takes the
	// saved operation without a range check, so the test is needed here.
	if (!var || static_cast<uint32_t>(op) >= TRIGGEROP_COUNT) {
		return;
	}
	// Worked out in unsigned numbers, where overflow is defined: 2147483647 plus 1 becomes
	// -2147483648.
	const uint32_t old = static_cast<uint32_t>(var->value);
	const uint32_t operand = static_cast<uint32_t>(value);
	uint32_t result = old;
	switch (op) {
	case TRIGGEROP_SET: result = operand; break;
	// The operand plays no part here; the variable returns to the value it was loaded with.
	case TRIGGEROP_RESET: result = static_cast<uint32_t>(var->initialValue); break;
	case TRIGGEROP_ADD: result = old + operand; break;
	case TRIGGEROP_SUBTRACT: result = old - operand; break;
	case TRIGGEROP_OR: result = old | operand; break;
	case TRIGGEROP_AND: result = old & operand; break;
	case TRIGGEROP_XOR: result = old ^ operand; break;
	case TRIGGEROP_MULTIPLY: result = old * operand; break;
	case TRIGGEROP_DIVIDE:
		// By 0 nothing changes (the loader said so); the one quotient that
		// overflows wraps around like the other operations.
		if (value == 0) {
			return;
		}
		// Dividing the smallest int by -1 would overflow, so -1 is handled by negation, which
		// returns that same value. Other quotients are cut toward zero: -7 / 2 gives -3.
		result = value == -1 ? 0u - old : static_cast<uint32_t>(static_cast<int32_t>(old) / value);
		break;
	// An operand of 0 gives 0 without asking the generator.
	case TRIGGEROP_RANDOM: result = value == 0 ? 0u : static_cast<uint32_t>(zoxRand::Max(value)); break;
	case TRIGGEROP_SETBIT: result = old | BitOf(value); break;
	// Counts bits from 1 like BitOf: clearing bit 3 in 7 leaves 3.
	case TRIGGEROP_CLEARBIT: result = old & ~BitOf(value); break;
	default: return;
	}
	// Setting a variable to the value it already has does not fire its triggers again.
	if (result == old) {
		return;
	}
	var->value = static_cast<int32_t>(result);
	if (DeveloperMode()) {
		zoxPlatform::Print("Var %s modified with %i (op: %i)\n", var->name.c_str(), value, static_cast<int>(op));
	}
	const bool secret = IsSecret(var->name);
	for (trigger_t* trigger : var->triggers) {
		// Every change compares again, also for triggers that were already true. With "> 0", going
		// from 1 to 2 tests the conditions a second time and can queue them again.
		if (!Compare(trigger->type, var->value, trigger->value)) {
			trigger->bTrue = false;
			continue;
		}
		if (secret) {
			zoxMorvaneGame::SFX().PlaySound(SECRET_SOUND, 1.0f, nullptr, zoxVec3(0.0f, 0.0f, 0.0f), 0, -1.0f);
		}
		// Set before the conditions are tested, because TestAllConditions reads this flag and does
		// not compare the variables anew.
		trigger->bTrue = true;
		TestAllConditions(trigger);
	}
}

// A condition needs all of its triggers at once, and they may belong to different variables.
// Stopping at the first false one leaves the count short of the list's length, so the condition is
// not queued.
void zoxMorvaneTriggerMgr::TestAllConditions(trigger_t* trigger) {
	for (condition_t* condition : trigger->conditions) {
		uint32_t holding = 0;
		for (const trigger_t* other : condition->triggers) {
			if (!other->bTrue) {
				break;
			}
			++holding;
		}
		if (holding == condition->triggers.Length()) {
			AddCondition(condition);
		}
	}
}

void zoxMorvaneTriggerMgr::AddCondition(condition_t* condition) {
	// A condition stays listed until the end of the pass, even after its events ran. It therefore
	// runs at most once per pass, which also stops conditions that trigger each other from keeping
	// the pass going forever.
	for (const condition_t* active : m_activeConditions) {
		if (active == condition) {
			return;
		}
	}
	m_activeConditions.Add(condition);
}

void zoxMorvaneTriggerMgr::ProcessEvent(event_t* event) {
	// The type indexes the handler table directly, so this range test must come first.
	if (!event || event->type < 0 || event->type >= EVENT_TYPES) {
		return;
	}
	if (DeveloperMode()) {
		zoxPlatform::Print("Event %i processed\n", event->type);
	}
	zoxMorvaneTriggerEvents::HANDLERS[event->type](event->data);
}

void zoxMorvaneTriggerMgr::ProcessActiveConditions() {
	// Events may queue further conditions; those run in this pass too.
	for (uint32_t c = 0; c < m_activeConditions.Length(); ++c) {
		condition_t* condition = m_activeConditions[c];
		for (uint32_t e = 0; e < condition->events.Length(); ++e) {
			ProcessEvent(condition->events[e]);
		}
	}
	// The storage stays: the tick allocates nothing once warmed up.
	m_activeConditions.RemoveAt(0, m_activeConditions.Length());
	// Comes after the list is emptied, so a condition queued by a mod that falls due here waits
	// for the next call. A mod queued by this pass's events loses its first tick right away.
	ProcessTriggerModQue();
}

void zoxMorvaneTriggerMgr::ProcessTriggerModQue() {
	// ModifyTriggerVar queues conditions and not mods, so the array does not grow while this loop
	// runs over it.
	for (triggermodque_t& entry : m_triggerModQue) {
		if (entry.time == 0.0f) {
			continue;
		}
		entry.time -= 1.0f;
		// A delay of 90 ticks acts on the 90th call. A fraction rounds up: 1.5 goes to 0.5 and
		// then to -0.5, and acts on the second call.
		if (entry.time <= 0.0f) {
			// Set to exactly 0 because the leftover may be negative, and only 0 marks the slot as
			// free.
			entry.time = 0.0f;
			zoxAssert(entry.mod && "pTM");
			if (entry.mod) {
				ModifyTriggerVar(entry.mod->var, entry.mod->op, entry.mod->value);
			}
		}
	}
}

// Queries ----------------------------------------------------------------------

void zoxMorvaneTriggerMgr::HowManySecrets(int& total, int& found) const {
	total = 0;
	found = 0;
	for (const triggervar_t& var : m_triggerVars) {
		if (IsSecret(var.name)) {
			++total;
			// Any value other than 0 counts as found, so a secret reached twice still adds one.
			if (var.value != 0) {
				++found;
			}
		}
	}
}

bool zoxMorvaneTriggerMgr::HasLevelEnded() const {
	return m_pLevelEndVar && m_pLevelEndVar->value != 0;
}

// Writes the value directly, so triggers on this variable are not tested and no condition is
// queued. False means the level has no such variable.
bool zoxMorvaneTriggerMgr::SetLevelEnd() {
	if (!m_pLevelEndVar) {
		return false;
	}
	m_pLevelEndVar->value = 1;
	return true;
}

bool zoxMorvaneTriggerMgr::CheckDecreaseTemperature() {
	if (!m_pDecreaseTemperatureVar || m_pDecreaseTemperatureVar->value == 0) {
		return false;
	}
	// Asking uses the request up: the next call returns false until something sets the variable
	// again. The direct write fires no triggers.
	m_pDecreaseTemperatureVar->value = 0;
	return true;
}

void zoxMorvaneTriggerMgr::CheckTimeLimit() {
	// A limit of 0 or less is none; a later positive value still starts one.
	if (!m_pTimeLimitVar || m_pTimeLimitVar->value <= 0) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	zoxGameMode* mode = game ? game->GetGameModeObject() : nullptr;
	if (game && game->GetGameMode() == 0 && mode && mode->KeepsLives()) {
		// The variable is multiplied by 60 for the countdown, so a value of 5 starts it at 300.
		mode->SetCountdown(static_cast<float>(m_pTimeLimitVar->value) * 60.0f);
	}
	// Cleared even if the game mode did not take the countdown, so the limit is acted on once.
	// Save then writes -1 for it, and a restored game does not start it again.
	m_pTimeLimitVar = nullptr;
}

bool zoxMorvaneTriggerMgr::IsAvatarActive() const {
	return m_pAvatarActivatedVar && m_pAvatarActivatedVar->value != 0;
}

// The dump ---------------------------------------------------------------------

void zoxMorvaneTriggerMgr::DumpTriggerInfoToFile() const {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// Without a level the name is just "_triggers.txt".
	const zoxStr name = zoxStr(level ? level->m_levelName.c_str() : "") + zoxStr("_triggers.txt");
	std::unique_ptr<zoxFileHandle> file(zoxPlatform::cFile ? zoxPlatform::cFile->OpenReplace(name.c_str()) : nullptr);
	if (!file) {
		return;
	}
	WriteTriggerInfo(*file);
	// Reached only after the whole text is written; the handle itself is released by the
	// unique_ptr.
	file->Finish();
}

void zoxMorvaneTriggerMgr::WriteTriggerInfo(zoxFileHandle& file) const {
	file.Printf("// -------------- variables ---------------\n\n");
	for (const triggervar_t& var : m_triggerVars) {
		file.Printf("var %s = %i\n", var.name.c_str(), var.initialValue);
		file.Printf("{\n");
		// Finds the variable's triggers by their own var pointer and not through var.triggers, so
		// a trigger missing from that list still shows up here.
		for (const trigger_t& trigger : m_triggers) {
			if (trigger.var != &var) {
				continue;
			}
			for (uint32_t i = 0; i < trigger.conditions.Length(); ++i) {
				const condition_t* condition = trigger.conditions[i];
				file.Printf(i == 0 ? "    if" : "    alsoif");
				for (uint32_t k = 0; k < condition->triggers.Length(); ++k) {
					const trigger_t* other = condition->triggers[k];
					if (k != 0) {
						file.Printf(" and");
					}
					file.Printf(" %s ", other->var ? other->var->name.c_str() : "null");
					// The mask keeps the index inside the eight texts, because a restored type has
					// not been range checked.
					file.Printf(s_comparisonTexts[other->type & 7], other->value);
				}
				file.Printf(":\n");
				// The number is the position in this trigger's own list, not the condition's index
				// in the level. A condition shared by several triggers is printed under each of
				// them.
				file.Printf("        // condition #%i\n", static_cast<int>(i));
				for (uint32_t e = 0; e < condition->events.Length(); ++e) {
					const event_t* event = condition->events[e];
					const bool known = event->type >= 0 && event->type < EVENT_TYPES;
					// Of the event's data only the first byte is shown.
					file.Printf("        %s %i", known ? s_eventNames[event->type] : "UNKNOWN",
						static_cast<int>(event->data[0]));
					if (e + 1 != condition->events.Length()) {
						file.Printf(",");
					}
					file.Printf("\n");
				}
			}
		}
		file.Printf("\n}\n\n");
	}
	file.Printf("// -------------- trigger mods ---------------\n\n");
	for (uint64_t i = 0; i < m_triggerMods.Length(); ++i) {
		file.Printf("trigMod %i\n", static_cast<int>(i));
		file.Printf("{");
		// The same step limit as in ApplyTriggerMod, so a looping chain ends in the dump too.
		uint64_t steps = m_triggerMods.Length();
		for (const triggermod_t* mod = &m_triggerMods[i]; mod && steps != 0; mod = mod->next, --steps) {
			file.Printf("\n    %s ", mod->var ? mod->var->name.c_str() : "null");
			file.Printf(s_operationTexts[static_cast<uint32_t>(mod->op) % TRIGGEROP_COUNT], mod->value);
			// Turns ticks back into seconds: 90 prints as 1.500000.
			file.Printf(" : %f", static_cast<double>(mod->delay) / 60.0);
		}
		file.Printf("\n}\n\n");
	}
}

// Save and restore -------------------------------------------------------------

namespace {

template <typename T>
int32_t Ref(const T* record) {
	// Relies on index being the record's position in its array, because Restore uses the number to
	// look the record up there.
	return record ? record->index : -1;
}

// Fixes the stored type as int32_t whatever the caller holds, to match the int32_t that
// saveReader_c asks for.
void AddInt(zoxArchive& archive, int32_t value) {
	archive.AddValue(value);
}

// Sequential reading of the saved state, naming the field that failed.
class saveReader_c {
public:
	saveReader_c(zoxArchive& archive, zoxStr& error) : m_archive(archive), m_error(error) {}

	bool Int(int32_t& value, const char* field) {
		if (!m_archive.NextValue(value)) {
			return Fail("%s is missing", field);
		}
		return true;
	}
	bool Float(float& value, const char* field) {
		int32_t bits = 0;
		if (!Int(bits, field)) {
			return false;
		}
		// Save stores floats as their bits in an int, so they come back exactly.
		value = std::bit_cast<float>(bits);
		return true;
	}
	// A count no larger than the chunks left could hold.
	bool Count(uint32_t& count, const char* field) {
		int32_t value = 0;
		if (!Int(value, field)) {
			return false;
		}
		// Each counted record takes at least one further chunk, so a larger count must be wrong.
		// Refusing it here keeps a damaged number from causing a huge allocation. With 10 blocks
		// and the current one at 3, at most 6 can follow.
		const int32_t left = m_archive.GetBlockCount() - m_archive.m_nCurrentBlock - 1;
		if (value < 0 || value > left) {
			return Fail("%s %d does not fit the saved state", field, value);
		}
		count = static_cast<uint32_t>(value);
		return true;
	}
	// A reference: -1 for none, else an index below the array's length.
	template <typename T>
	bool Ref(T*& out, zoxStaticArray<T>& array, const char* field) {
		int32_t index = 0;
		if (!Int(index, field)) {
			return false;
		}
		if (index == -1) {
			out = nullptr;
			return true;
		}
		if (index < 0 || static_cast<uint64_t>(index) >= array.Length()) {
			return Fail("%s %d is out of range", field, index);
		}
		out = &array[static_cast<uint64_t>(index)];
		return true;
	}
	template <typename T>
	bool RefList(zoxArray<T*>& list, zoxStaticArray<T>& array, const char* field) {
		uint32_t count = 0;
		if (!Count(count, field)) {
			return false;
		}
		list.Empty();
		for (uint32_t i = 0; i < count; ++i) {
			T* record = nullptr;
			if (!Ref(record, array, field)) {
				return false;
			}
			// The lists are followed without null tests when triggers run, so the -1 that Ref
			// accepts elsewhere is refused here.
			if (!record) {
				return Fail("%s holds no record", field);
			}
			list.Add(record);
		}
		return true;
	}
	// Returns false so that callers can report and leave in one statement. Details beyond 255
	// characters are cut.
	bool Fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		char buffer[256];
		va_list args;
		va_start(args, fmt);
		std::vsnprintf(buffer, sizeof(buffer), fmt, args);
		va_end(args);
		m_error = zoxStr::Format("the saved trigger state is damaged: %s", buffer);
		return false;
	}

private:
	zoxArchive& m_archive;
	zoxStr& m_error;
};

}

// The order of the fields is the format: nothing in the data names them, so a change here needs
// the same change in Restore. The counts come first so that Restore can size the arrays before it
// meets a reference.
void zoxMorvaneTriggerMgr::Save(zoxArchive& archive, uint32_t saveVersion) const {
	zoxArchive state;
	state.Init();
	AddInt(state, static_cast<int32_t>(m_triggerMods.Length()));
	AddInt(state, static_cast<int32_t>(m_triggerVars.Length()));
	AddInt(state, static_cast<int32_t>(m_triggers.Length()));
	zoxArchive events;
	events.Init();
	for (uint64_t e = 0; e < m_events.Length(); ++e) {
		// The cast only satisfies the operator's parameter type; the operator reads the event and
		// does not change it.
		events <<= const_cast<event_t&>(m_events[e]);
	}
	state.AddArchive(events);
	AddInt(state, static_cast<int32_t>(m_conditions.Length()));
	AddInt(state, ::Ref(m_pAvatarActivatedVar));
	AddInt(state, ::Ref(m_pLevelEndVar));
	AddInt(state, ::Ref(m_pDecreaseTemperatureVar));
	AddInt(state, ::Ref(m_pMinimumTemperatureVar));
	AddInt(state, ::Ref(m_pTimeLimitVar));
	AddInt(state, ::Ref(m_pEnemyCountVar));
	for (const triggermod_t& mod : m_triggerMods) {
		AddInt(state, mod.op);
		AddInt(state, mod.value);
		AddInt(state, std::bit_cast<int32_t>(mod.delay));
		AddInt(state, ::Ref(mod.var));
		AddInt(state, ::Ref(mod.next));
		AddInt(state, mod.index);
	}
	for (const triggervar_t& var : m_triggerVars) {
		AddInt(state, var.value);
		AddInt(state, var.initialValue);
		state.AddString(var.name.c_str());
		AddInt(state, static_cast<int32_t>(var.triggers.Length()));
		for (const trigger_t* trigger : var.triggers) {
			AddInt(state, ::Ref(trigger));
		}
		AddInt(state, var.index);
	}
	for (const trigger_t& trigger : m_triggers) {
		AddInt(state, trigger.type);
		AddInt(state, ::Ref(trigger.var));
		AddInt(state, trigger.value);
		AddInt(state, static_cast<int32_t>(trigger.conditions.Length()));
		for (const condition_t* condition : trigger.conditions) {
			AddInt(state, ::Ref(condition));
		}
		AddInt(state, trigger.index);
		// Restore makes the same comparison. If the two differed, each later value would be read
		// as the wrong field.
		if (saveVersion > 0x010400u) {
			AddInt(state, trigger.bTrue ? 1 : 0);
		}
	}
	for (const condition_t& condition : m_conditions) {
		AddInt(state, static_cast<int32_t>(condition.triggers.Length()));
		for (const trigger_t* trigger : condition.triggers) {
			AddInt(state, ::Ref(trigger));
		}
		AddInt(state, static_cast<int32_t>(condition.events.Length()));
		for (const event_t* event : condition.events) {
			AddInt(state, ::Ref(event));
		}
		AddInt(state, condition.index);
	}
	AddInt(state, static_cast<int32_t>(m_activeConditions.Length()));
	for (const condition_t* condition : m_activeConditions) {
		AddInt(state, ::Ref(condition));
	}
	// Free slots with time 0 are written as well and come back as free slots.
	AddInt(state, static_cast<int32_t>(m_triggerModQue.Length()));
	for (const triggermodque_t& entry : m_triggerModQue) {
		AddInt(state, std::bit_cast<int32_t>(entry.time));
		AddInt(state, ::Ref(entry.mod));
	}
	archive.AddArchive(state);
}

// Rebuilds the whole graph from the saved state without the level file. On failure the manager is
// left empty instead of half filled, and error says which field was at fault.
bool zoxMorvaneTriggerMgr::Restore(zoxArchive& archive, uint32_t saveVersion, zoxStr& error) {
	zoxArchive state;
	saveReader_c in(state, error);
	// Drops the pointers and the two queues before the arrays they point into.
	const auto fail = [this] {
		m_pAvatarActivatedVar = m_pLevelEndVar = m_pDecreaseTemperatureVar = nullptr;
		m_pMinimumTemperatureVar = m_pTimeLimitVar = m_pEnemyCountVar = nullptr;
		m_activeConditions.Empty();
		m_triggerModQue.Empty();
		m_conditions.Init(0);
		m_events.Init(0);
		m_triggers.Init(0);
		m_triggerVars.Init(0);
		m_triggerMods.Init(0);
		return false;
	};
	if (archive.OpenNextChunk(state) != ARCHIVE_OK) {
		in.Fail("the chunk is missing");
		return fail();
	}
	uint32_t modCount = 0, varCount = 0, triggerCount = 0, conditionCount = 0;
	if (!in.Count(modCount, "mod count") || !in.Count(varCount, "variable count") ||
		!in.Count(triggerCount, "trigger count")) {
		return fail();
	}
	zoxArchive events;
	if (state.OpenNextChunk(events) != ARCHIVE_OK) {
		in.Fail("the events are missing");
		return fail();
	}
	if (!in.Count(conditionCount, "condition count")) {
		return fail();
	}
	m_activeConditions.Empty();
	m_triggerModQue.Empty();
	// All sizes are set before any reference is read: Ref returns addresses inside these arrays,
	// and a later Init would leave them dangling.
	m_triggerMods.Init(modCount);
	m_triggerVars.Init(varCount);
	m_triggers.Init(triggerCount);
	m_conditions.Init(conditionCount);
	// Each event was saved as one nested archive, so the number of blocks is the number of events.
	const int32_t eventCount = events.GetBlockCount();
	if (eventCount > 0) {
		m_events.Init(static_cast<uint64_t>(eventCount));
		for (int32_t e = 0; e < eventCount; ++e) {
			if (!(m_events[static_cast<uint64_t>(e)] >>= events)) {
				in.Fail("event %d", e);
				return fail();
			}
		}
	}
	if (!in.Ref(m_pAvatarActivatedVar, m_triggerVars, "AvatarActivated") ||
		!in.Ref(m_pLevelEndVar, m_triggerVars, "LEVEL_END") ||
		!in.Ref(m_pDecreaseTemperatureVar, m_triggerVars, "Decreasetemperature") ||
		!in.Ref(m_pMinimumTemperatureVar, m_triggerVars, "Minimumtemperature") ||
		!in.Ref(m_pTimeLimitVar, m_triggerVars, "Timelimit") || !in.Ref(m_pEnemyCountVar, m_triggerVars, "NME_COUNT")) {
		return fail();
	}
	for (triggermod_t& mod : m_triggerMods) {
		int32_t op = 0;
		if (!in.Int(op, "mod operation") || !in.Int(mod.value, "mod value") || !in.Float(mod.delay, "mod delay") ||
			!in.Ref(mod.var, m_triggerVars, "mod variable") || !in.Ref(mod.next, m_triggerMods, "mod next") ||
			!in.Int(mod.index, "mod index")) {
			return fail();
		}
		mod.op = static_cast<triggerOp_e>(op);
	}
	for (triggervar_t& var : m_triggerVars) {
		if (!in.Int(var.value, "variable value") || !in.Int(var.initialValue, "variable initial value")) {
			return fail();
		}
		const char* name = state.NextString();
		if (!name) {
			in.Fail("variable name is missing");
			return fail();
		}
		var.name = zoxStr(name);
		if (!in.RefList(var.triggers, m_triggers, "variable trigger") || !in.Int(var.index, "variable index")) {
			return fail();
		}
	}
	for (trigger_t& trigger : m_triggers) {
		if (!in.Int(trigger.type, "trigger type") || !in.Ref(trigger.var, m_triggerVars, "trigger variable") ||
			!in.Int(trigger.value, "trigger value") ||
			!in.RefList(trigger.conditions, m_conditions, "trigger condition") ||
			!in.Int(trigger.index, "trigger index")) {
			return fail();
		}
		// Older saves do not hold the flag. Their triggers start false and turn true when their
		// variable next changes.
		trigger.bTrue = false;
		if (saveVersion > 0x010400u) {
			int32_t held = 0;
			if (!in.Int(held, "trigger state")) {
				return fail();
			}
			trigger.bTrue = held == 1;
		}
	}
	for (condition_t& condition : m_conditions) {
		if (!in.RefList(condition.triggers, m_triggers, "condition trigger") ||
			!in.RefList(condition.events, m_events, "condition event") ||
			!in.Int(condition.index, "condition index")) {
			return fail();
		}
	}
	if (!in.RefList(m_activeConditions, m_conditions, "active condition")) {
		return fail();
	}
	uint32_t queued = 0;
	if (!in.Count(queued, "queue length")) {
		return fail();
	}
	for (uint32_t q = 0; q < queued; ++q) {
		triggermodque_t entry;
		if (!in.Float(entry.time, "queue time") || !in.Ref(entry.mod, m_triggerMods, "queue mod")) {
			return fail();
		}
		// A busy slot without its mod cannot run.
		if (!entry.mod && entry.time != 0.0f) {
			in.Fail("queue entry %u has no mod", q);
			return fail();
		}
		m_triggerModQue.Add(entry);
	}
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTriggerMgr& manager) {
	manager.Save(archive);
	return archive;
}

zoxMorvaneTriggerMgr& operator>>=(zoxMorvaneTriggerMgr& manager, zoxArchive& archive) {
	// The version of the save being read decides whether the trigger flags are expected.
	const uint32_t version = static_cast<zoxSaveManagerLocal*>(zoxGame::cSaveManager)->GetSaveVersion();
	zoxStr error;
	if (!manager.Restore(archive, version, error)) {
		// A damaged state is only reported; the game goes on with a manager that has no triggers.
		zoxPlatform::Warn("zoxMorvaneTriggerMgr: %s\n", error.c_str());
	}
	return manager;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTriggerMgr::event_t& event) {
	// Wrapped in an archive of its own so that an event takes exactly one block, which Restore
	// relies on for its count.
	zoxArchive nested;
	nested.Init();
	nested.AddValue(event.index);
	nested.AddValue(event.type);
	nested.AddChunk(event.data, static_cast<int>(sizeof(event.data)));
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneTriggerMgr::event_t& event, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	// Read into locals first, so a record that breaks off leaves the event unchanged.
	int32_t index = 0, type = 0;
	int size = 0;
	if (!nested.NextValue(index) || !nested.NextValue(type)) {
		return false;
	}
	const unsigned char* data = nested.NextChunk(&size);
	// A longer block is accepted and only its first part copied; a shorter one would make the copy
	// read past its end.
	if (!data || size < static_cast<int>(sizeof(event.data))) {
		return false;
	}
	event.index = index;
	event.type = type;
	std::memcpy(event.data, data, sizeof(event.data));
	return true;
}

// Console commands -------------------------------------------------------------

namespace {

// The play loop's level, or null: outside the play loop silently, without a
// level after the warning.
zoxMorvaneLevel* PlayLoopLevel() {
	if (!zoxGame::cLocal || zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return nullptr;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		zoxPlatform::cApp->Warning("No level is loaded\n");
	}
	return level;
}

void DumpLevelTriggerToFile() {
	if (const zoxMorvaneLevel* level = PlayLoopLevel()) {
		level->m_cTriggerMgr.DumpTriggerInfoToFile();
	}
}

void SetTriggerVar() {
	// Tested before PlayLoopLevel so that the command stays silent outside developer mode, without
	// even the warning about a missing level.
	if (!zoxGame::cLocal || zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP || !developer.GetBool()) {
		return;
	}
	zoxMorvaneLevel* level = PlayLoopLevel();
	if (!level) {
		return;
	}
	if (zox::cCommands->GetArgc() < 3) {
		zoxPlatform::cApp->Printf("settriggervar varname value\n");
		return;
	}
	// Happens before the name is looked up, so a mistyped name turns achievements off too.
	zoxMorvaneGame::DisableAchievements();
	const char* name = zox::cCommands->GetArgv(1);
	zoxMorvaneTriggerMgr& triggers = level->m_cTriggerMgr;
	for (zoxMorvaneTriggerMgr::triggermod_t& mod : triggers.m_triggerMods) {
		// Searches through the mods, so a variable that no mod changes is not found. The name must
		// match exactly, including case, unlike the keyword match at load time.
		if (mod.var && std::strcmp(mod.var->name.c_str(), name) == 0) {
			// Delay 0: applied at once, so a record of this frame will do.
			zoxMorvaneTriggerMgr::triggermod_t temporary;
			temporary.op = zoxMorvaneTriggerMgr::TRIGGEROP_SET;
			// Text that is not a number becomes 0.
			temporary.value = std::atoi(zox::cCommands->GetArgv(2));
			temporary.delay = 0.0f;
			temporary.var = mod.var;
			temporary.next = nullptr;
			// Goes through the normal path instead of writing the value, so triggers and
			// conditions react as they would in play. Since a mod was found, the step limit there
			// is at least 1 and the record runs.
			triggers.ApplyTriggerMod(&temporary);
			return;
		}
	}
	zoxPlatform::cApp->Printf("No var named %s was found\n", name);
}

zoxCommandItem s_triggerCommands[] = {
	{"dumpleveltriggertofile", DumpLevelTriggerToFile},
	{"settriggervar", SetTriggerVar},
};

}
