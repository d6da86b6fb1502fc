/*
 * Turns the entities of a parsed sidecar into the in-memory records of the level's entity files
 * and reports each fault it finds as a diagnostic. BuildEntityFiles enters the names in a
 * resolver_c, then runs the steps of entityFilesBuild_s in a fixed order, each appending to its
 * own part of the shared output. An entity's number is its position in the sidecar's list, and the
 * steps push one record per entry even after an error, so the numbers handed out at the start
 * match the records. Positions go through World and FileAxes, directions through FileUnit, and
 * rooms come from the caller's entityRoom. Cameras and nodes get only names here, for the logic to
 * refer to.
 */
#include "zoxLevelEntityFiles.h"
#include "zoxLevelUnits.h"

#include "game/entities/zoxMorvaneWater.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace levelbuild {

namespace {

// Ticks in a second. Only some fields are stored in ticks (a pickup's life, an area's delay, the
// last operand of event 27); the others keep the sidecar's seconds, so check the field before
// multiplying. 10 seconds make about 507 ticks.
constexpr double kTicks = 50.704227;
// Pickups and lights keep this far from every face.
constexpr double kSmallClearance = 32.0;
// An enemy's body: the smallest definition's radius.
constexpr double kEnemyClearance = 40.0;
// Entities of one kind: the files count some in signed 16-bit fields, and
// the logic's events name them by 16-bit numbers.
constexpr size_t MAX_ENTITIES = 32767;
// The well-known variables, matched by the logic over the keyword's length.
const char* const kKeywords[6] = {"LEVEL_END", "AvatarActivated", "Decreasetemperature", "Minimumtemperature",
	"Timelimit", "NME_COUNT"};

// Scales a sidecar position or size to world units but leaves the axes in the engine's order. Room
// lookups and the water's box test take this form; a record needs FileAxes on top of it.
vec3d_t World(const vec3d_t& v) {
	return {v[0] * kUnits, v[1] * kUnits, v[2] * kUnits};
}
// A direction is brought to length 1, so it takes no unit scale. A zero vector has no direction to
// normalise and passes through as it is, because dividing by its length would put NaN in the file;
// a step that must refuse it has to test for it itself, as BuildEnemies does.
mxvVec3 FileUnit(const vec3d_t& v) {
	const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	return length > 0 ? FileAxes({v[0] / length, v[1] / length, v[2] / length}) : FileAxes(v);
}
// The length test comes first so that the loop never reads past a name shorter than the prefix.
// The casts are needed because std::tolower is undefined for a negative char, which a byte above
// 127 can be.
bool StartsWithCaseless(const std::string& name, const char* prefix) {
	const size_t n = std::strlen(prefix);
	if (name.size() < n) {
		return false;
	}
	for (size_t i = 0; i < n; ++i) {
		if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
			return false;
		}
	}
	return true;
}

// Maps a name to its index, separately for each kind, so a mod and a variable may share a name. It
// keeps a reference to the diagnostics, which must outlive it.
class resolver_c {
public:
	resolver_c(const std::string& file, diagnostics_s& diagnostics) : m_file(file), m_diagnostics(diagnostics) {}

	// A name added twice within one kind keeps the later index.
	void Add(const std::string& kind, const std::string& name, uint32_t index) { m_names[kind][name] = index; }
	// The index of the named entity of kind; false after E-REF.
	bool Find(const std::string& kind, const std::string& name, int line, const std::string& what, uint32_t& out) {
		// A kind nobody added has no inner map to search, so the iterator below is then only a
		// placeholder. The test after it must look at the list first: comparing the placeholder
		// with another map's end would be undefined.
		const auto list = m_names.find(kind);
		const auto found = list == m_names.end() ? std::map<std::string, uint32_t>::const_iterator()
												 : list->second.find(name);
		if (list == m_names.end() || found == list->second.end()) {
			m_diagnostics.Error(m_file, line, "E-REF", what + ": " + kind + " '" + name + "' is not defined");
			return false;
		}
		// Written only on success, so a caller's preset value survives a failed lookup.
		out = found->second;
		return true;
	}
	// A mod's index as the u16 of the zone and event files (0xFFFF none).
	uint16_t Mod(const std::string& name, int line, const std::string& what) {
		// An empty name means that no mod is wanted and gives 0xFFFF without a report; a name that
		// is not defined gives the same value, but after E-REF.
		uint32_t index = 0;
		return name.empty() || !Find("mod", name, line, what, index) ? 0xFFFF : static_cast<uint16_t>(index);
	}
	// As the signed 16-bit fields of scenery, pickups and texture animations (-1 none).
	int16_t SignedMod(const std::string& name, int line, const std::string& what) {
		uint32_t index = 0;
		if (name.empty() || !Find("mod", name, line, what, index)) {
			return -1;
		}
		// Number 32767 still fits. 32768 would turn into -32768 in the cast, and a negative number
		// means no mod in these fields, so it is refused instead.
		if (index > 32767) {
			m_diagnostics.Error(m_file, line, "E-LIMIT-MODS", what + ": mod '" + name + "' is number " +
				std::to_string(index) + ", beyond the 32767 a signed 16-bit field holds");
			return -1;
		}
		return static_cast<int16_t>(index);
	}

private:
	std::string m_file;
	diagnostics_s& m_diagnostics;
	std::map<std::string, std::map<std::string, uint32_t>> m_names;
};

// The operand's kind by event type; empty for a number.
const char* OperandKind(uint8_t type) {
	// Indexed by event type, 0 to 30, so the order of the entries is the meaning: type 12 and 13
	// take a teleporter, type 18 a message. The kind applies to the first operand alone, and the
	// words must match those AddNames uses, or the lookup fails for a name that exists.
	static const char* const kinds[31] = {"pickup", "enemy", "scenery", "scenery", "scenery", "scenery", "scenery",
		"scenery", "", "", "force", "force", "teleporter", "teleporter", "water", "water", "spotfx", "spotfx", "message", "light",
		"light", "area", "area", "camera", "camera", "node", "node", "enemy", "", "scenery", ""};
	return type < 31 ? kinds[type] : "";
}

// Stores the low byte first and drops what lies above 16 bits: 300 (0x012C) becomes 2C, 01. Both
// at and at + 1 must lie within the 64 bytes.
void PutU16(std::array<uint8_t, 64>& data, size_t at, uint32_t value) {
	data[at] = static_cast<uint8_t>(value & 0xFF);
	data[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}

namespace {

// No link onward from a place of a chain.
constexpr size_t NO_LINK = SIZE_MAX;

// Walks every chain of links once (next gives the place a place links to, or
// NO_LINK); cycle is given each chain that comes back on itself, from the
// place where it closes to the last one walked.
template <typename next_t, typename cycle_t>
void FindChainCycles(size_t count, const next_t& next, const cycle_t& cycle) {
	std::vector<int> state(count, 0);  // 1 on the walk, 2 done
	// Each place has at most one link onward, so following links from every unvisited place covers
	// them all in linear time. With links 0 to 1, 1 to 2 and 2 to 1, the walk from 0 is {0, 1, 2}
	// and stops on 1, which is still on the walk; the cycle given is {1, 2}. The next function
	// must return an index below count or NO_LINK, since its result indexes state directly.
	for (size_t first = 0; first < count; ++first) {
		std::vector<size_t> walk;
		size_t at = first;
		while (state[at] == 0) {
			state[at] = 1;
			walk.push_back(at);
			const size_t link = next(at);
			if (link == NO_LINK) {
				break;
			}
			at = link;
		}
		// The walk can stop in three ways. A chain that simply ends also leaves its last place in
		// state 1, so the missing link tells it from a cycle. A place in state 2 belongs to an
		// earlier walk, whose cycle, if it had one, is already reported. A place that links to
		// itself counts as a cycle of one.
		if (state[at] == 1 && next(at) != NO_LINK) {
			// The places walked before the point of closing lead into the cycle but are not part
			// of it, so the search leaves them out.
			cycle(std::vector<size_t>(std::find(walk.begin(), walk.end(), at), walk.end()));
		}
		// Marked done only after the test above, which relies on state 1 meaning "on this very
		// walk". Done places keep later walks from reporting the same cycle again.
		for (size_t visited : walk) {
			state[visited] = 2;
		}
	}
}

// A cycle's names in order, back to the first: "a -> b -> a".
template <typename entries_t>
std::string CycleText(const entries_t& entries, const std::vector<size_t>& members) {
	// The members must not be empty, as the first is named again at the end; FindChainCycles
	// passes at least one.
	std::string text;
	for (size_t member : members) {
		text += entries[member].name + " -> ";
	}
	return text + entries[members.front()].name;
}

// One build of the entity files: the sidecar, where its entities go, and
// the steps, each filling its files and saying what is wrong.
struct entityFilesBuild_s {
	// All members are references, so the object must not outlive the call that makes it.
	// BuildEntityFiles fills them by position, so their order here and there has to agree.
	const levelSidecar_s& sidecar;
	const std::string& file;
	const std::vector<roomBox_s>& rooms;
	const entityRoom_f& entityRoom;
	levelEntityFiles_s& out;
	diagnostics_s& diagnostics;
	resolver_c& names;

	// A negative answer from entityRoom is stored as room 0, so the record is still pushed and
	// those after it keep the numbers AddNames gave them. A step that must tell failure from room
	// 0 has to call entityRoom itself, as BuildWaters does.
	uint16_t Room(const sidecarPlaced_s& placed, double clearance, const std::string& what) const {
		const int room = entityRoom(World(placed.pos), placed.group, clearance, placed.line, what);
		return static_cast<uint16_t>(std::max(room, 0));
	}

	// Names first: any line may name what a later one defines.
	void AddNames() {
		// The index entered is the position in the sidecar's list, and it ends up in the files as
		// the record's number. A step that skipped or reordered entries would make references
		// point at the wrong record. Goals and restart points are not entered, so nothing can
		// refer to them by name.
		for (size_t i = 0; i < sidecar.vars.size(); ++i) {
			names.Add("var", sidecar.vars[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.mods.size(); ++i) {
			names.Add("mod", sidecar.mods[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.messages.size(); ++i) {
			names.Add("message", sidecar.messages[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.pickups.size(); ++i) {
			names.Add("pickup", sidecar.pickups[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.areas.size(); ++i) {
			names.Add("area", sidecar.areas[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.enemies.size(); ++i) {
			names.Add("enemy", sidecar.enemies[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.scenery.size(); ++i) {
			names.Add("scenery", sidecar.scenery[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.lights.size(); ++i) {
			names.Add("light", sidecar.lights[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.teleporters.size(); ++i) {
			names.Add("teleporter", sidecar.teleporters[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.forces.size(); ++i) {
			names.Add("force", sidecar.forces[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.waters.size(); ++i) {
			names.Add("water", sidecar.waters[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.spotEffects.size(); ++i) {
			names.Add("spotfx", sidecar.spotEffects[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.cameras.size(); ++i) {
			names.Add("camera", sidecar.cameras[i].name, static_cast<uint32_t>(i));
		}
		for (size_t i = 0; i < sidecar.nodes.size(); ++i) {
			names.Add("node", sidecar.nodes[i].name, static_cast<uint32_t>(i));
		}
	}

	// No kind beyond what its file and the logic's numbers hold.
	void CheckLimits() {
		// Reports once per list, at the line of the first entry too many: with 40000 pickups that
		// is the one at index 32767, called number 32768. The later casts of indices to 16 bits
		// rely on these limits. The steps still run after a report, so that the remaining faults
		// come out in the same build.
		const auto limit = [&](const auto& list, const char* kind) {
			if (list.size() > MAX_ENTITIES) {
				diagnostics.Error(file, list[MAX_ENTITIES].line, "E-LIMIT-COUNT",
					std::string(kind) + " number " + std::to_string(MAX_ENTITIES + 1) + " of " + std::to_string(list.size()) +
						": a level holds at most " + std::to_string(MAX_ENTITIES) + " of them");
			}
		};
		limit(sidecar.messages, "message");
		limit(sidecar.restarts, "restart point");
		limit(sidecar.pickups, "pickup");
		limit(sidecar.enemies, "enemy");
		limit(sidecar.areas, "area");
		limit(sidecar.scenery, "scenery");
		limit(sidecar.lights, "light");
		limit(sidecar.teleporters, "teleporter");
		limit(sidecar.goals, "goal");
		limit(sidecar.forces, "force");
		limit(sidecar.waters, "water");
		limit(sidecar.spotEffects, "spot effect");
		limit(sidecar.cameras, "camera");
		limit(sidecar.nodes, "node");
	}

	// The logic: variables, mods, then one trigger per distinct test and one
	// condition per `when`, with its events.
	void BuildVariables() {
		for (const sidecarVar_s& var : sidecar.vars) {
			if (var.name.size() > 31) {
				diagnostics.Error(file, var.line, "E-NAME-LONG",
					"var " + var.name + ": " + std::to_string(var.name.size()) + " bytes, the file holds 31");
			}
			for (const char* keyword : kKeywords) {
				// A name that is just the keyword, in whatever case, is a proper use of that
				// variable and passes. Only a longer one is warned about: "timelimit" is fine,
				// "TimelimitHard" is not.
				if (StartsWithCaseless(var.name, keyword) && var.name.size() > std::strlen(keyword)) {
					diagnostics.Warning(file, var.line, "W-KEYWORD-PREFIX",
						"var " + var.name + " starts with " + keyword + ", so the game takes it for that variable");
				}
			}
			out.trg.variables.push_back({var.name, var.initial, {}});
		}
	}

	// The mods, each on its variable and the next of its chain.
	void BuildMods() {
		for (const sidecarMod_s& mod : sidecar.mods) {
			trgMod record;
			record.op = mod.op;
			record.value = mod.value;
			record.delay = static_cast<float>(mod.delay);
			uint32_t index = 0;
			// On an unknown variable the record keeps its default and is still pushed, so later
			// mods keep their numbers. The next mod may be defined further down the sidecar, since
			// the names were all entered beforehand.
			if (names.Find("var", mod.var, mod.line, "mod " + mod.name, index)) {
				record.variable = index;
			}
			if (!mod.then.empty() && names.Find("mod", mod.then, mod.line, "mod " + mod.name, index)) {
				record.next = index;
			}
			out.trg.mods.push_back(record);
		}
	}

	// A chain of mods that comes back on itself: the game cuts it where it
	// meets a mod of the chain a second time.
	void CheckModCycles() {
		// Needs the complete list from BuildMods, as a link may point forward. A next that is not
		// a mod's number ends the chain, which covers mods with no follower. The report goes to
		// the line of the mod whose link closes the loop: if a leads to b and b back to a, the
		// text reads "a -> b -> a" and the line is b's.
		const std::vector<trgMod>& mods = out.trg.mods;
		const auto next = [&mods](size_t at) { return mods[at].next < mods.size() ? mods[at].next : NO_LINK; };
		FindChainCycles(mods.size(), next, [&](const std::vector<size_t>& members) {
			const sidecarMod_s& last = sidecar.mods[members.back()];
			diagnostics.Error(file, last.line, "E-LOGIC-CYCLE",
				"mod " + last.name + ": the chain " + CycleText(sidecar.mods, members) + " comes back to itself");
		});
	}

	// One trigger per distinct test, one condition per `when` with its events.
	void BuildConditions() {
		// Keyed by variable, comparison and value, across the whole sidecar. Two `when` lines that
		// both compare variable 3 with 1 in the same way share one trigger, and each condition
		// lists that trigger's number.
		std::map<std::tuple<uint32_t, uint8_t, int32_t>, uint32_t> triggers;
		for (const sidecarWhen_s& when : sidecar.whens) {
			trgCondition condition;
			for (const sidecarTest_s& test : when.tests) {
				uint32_t var = 0;
				// The unknown name is already reported, so the test is just left out and the
				// remaining tests and events are still checked.
				if (!names.Find("var", test.var, when.line, "when", var)) {
					continue;
				}
				const auto key = std::make_tuple(var, test.comparison, test.value);
				auto found = triggers.find(key);
				if (found == triggers.end()) {
					// The new trigger's number is the list's size before the push, so the map
					// entry has to be made first; the other way round, each number would be one
					// too high.
					found = triggers.emplace(key, static_cast<uint32_t>(out.trg.triggers.size())).first;
					out.trg.triggers.push_back({test.comparison, var, test.value, {}});
				}
				condition.triggers.push_back(found->second);
			}
			for (const sidecarEvent_s& event : when.events) {
				trgEvent record;
				record.type = event.type;
				const std::string kind = OperandKind(event.type);
				// Operand o takes bytes 2 * o and 2 * o + 1 of the event's data. Only the first
				// can be a name; the rest are read as numbers whatever the type.
				for (size_t o = 0; o < event.operands.size(); ++o) {
					const std::string& operand = event.operands[o];
					uint32_t value = 0;
					// An enemy is named, or given by its number in the level's
					// enemy file.
					double numbered = 0;
					const bool byNumber = kind == "enemy" && SidecarNumber(operand, numbered);
					if (o == 0 && !kind.empty() && !byNumber) {
						names.Find(kind, operand, when.line, "when", value);
					} else {
						double number = 0;
						// Event 27's last operand is seconds, stored in ticks.
						const bool seconds = event.type == 27 && o == 2;
						// Numbers must be whole, from 0 to 65534, which keeps them clear of
						// 0xFFFF. Seconds may have a fraction and are held to the same bound after
						// conversion, so about 1292 seconds is the longest time: 2.5 seconds make
						// 126.76 ticks, stored as 127. The parse must come first, as number means
						// nothing until it succeeds.
						if (!SidecarNumber(operand, number) || number < 0 ||
							(!seconds && number != std::floor(number)) || (seconds ? number * kTicks : number) > 65534.0) {
							diagnostics.Error(file, when.line, "E-SIDECAR",
								"when: operand '" + operand + "' is not a " + (seconds ? "time in seconds" : "number") +
									" in range");
							continue;
						}
						value = static_cast<uint32_t>(seconds ? std::lround(number * kTicks) : number);
					}
					PutU16(record.data, o * 2, value);
				}
				// As with the triggers, the number is taken before the push. The events of one
				// `when` therefore get consecutive numbers.
				condition.events.push_back(static_cast<uint32_t>(out.trg.events.size()));
				out.trg.events.push_back(record);
			}
			out.trg.conditions.push_back(condition);
		}
		LinkTriggers(out.trg);
	}

	// Messages.
	void BuildMessages() {
		for (const sidecarMessage_s& message : sidecar.messages) {
			// The text and its show-once flag go into two lists that must stay in step: entry i of
			// each belongs to message i. Both are pushed even when the text is refused, so the
			// pairing and the numbers used by events hold.
			if (message.text.empty() || message.text.find_first_of("\r\n") != std::string::npos) {
				diagnostics.Error(file, message.line, "E-TEXT",
					"message " + message.name + (message.text.empty() ? " is empty" : " holds a line break"));
			}
			out.txt.push_back(message.text);
			out.msg.showOnce.push_back(message.once ? 1 : 0);
		}
	}

	// Restart points.
	void BuildRestarts() {
		for (const sidecarPlaced_s& restart : sidecar.restarts) {
			stpRecord record;
			// A restart point asks for 100 of clearance, more than the 40 of an enemy or the 32 of
			// a pickup or light.
			record.group = Room(restart, 100.0, "restart");
			record.origin = FileAxes(World(restart.pos));
			record.forward = FileUnit(restart.forward);
			record.up = FileUnit(restart.up);
			out.stp.records.push_back(record);
		}
	}

	// Pickups: seconds for the delay, ticks for the life.
	void BuildPickups() {
		for (const sidecarPickup_s& pickup : sidecar.pickups) {
			picRecord record;
			record.genType = pickup.gen;
			record.regenType = pickup.regen;
			// Two units side by side: the delay goes out in the sidecar's seconds, while a life of
			// 30 seconds becomes about 1521.13 ticks, left unrounded because the field is a float.
			record.delay = static_cast<float>(pickup.genDelay);
			record.life = static_cast<float>(pickup.life * kTicks);
			record.origin = FileAxes(World(pickup.pos));
			record.group = Room(pickup, kSmallClearance, "pickup " + pickup.name);
			record.pickupType = pickup.type;
			record.triggerMod = names.SignedMod(pickup.mod, pickup.line, "pickup " + pickup.name);
			out.pic.records.push_back(record);
		}
	}

	// Enemies: the delay in seconds; each on a network some path node is on;
	// leaders by name, never coming back round (the game would refuse the
	// whole cycle).
	void BuildEnemies() {
		for (size_t i = 0; i < sidecar.enemies.size(); ++i) {
			const sidecarEnemy_s& enemy = sidecar.enemies[i];
			const std::string what = "enemy " + enemy.name;
			nmeRecord_s record;
			record.group = Room(enemy, kEnemyClearance, what);
			record.type = enemy.type;
			record.generateType = enemy.gen;
			record.delay = static_cast<float>(enemy.genDelay);
			record.position = FileAxes(World(enemy.pos));
			// Measured on the sidecar's own vectors, before FileUnit, which would let a zero
			// vector through unreported.
			const double forward = std::sqrt(enemy.forward[0] * enemy.forward[0] + enemy.forward[1] * enemy.forward[1] +
				enemy.forward[2] * enemy.forward[2]);
			const double up = std::sqrt(enemy.up[0] * enemy.up[0] + enemy.up[1] * enemy.up[1] + enemy.up[2] * enemy.up[2]);
			if (forward < 1e-6 || up < 1e-6) {
				diagnostics.Error(file, enemy.line, "E-SIDECAR", what + ": fwd and up need a length");
			}
			record.facing = FileUnit(enemy.forward);
			record.up = FileUnit(enemy.up);
			record.nodeMask = enemy.mask;
			record.pickup = enemy.drop;
			record.triggerMod = names.SignedMod(enemy.mod, enemy.line, what);
			// The masks must share at least one bit. An enemy with mask 4 fails if the nodes have
			// only 1 and 2, but passes with a node of mask 6. In a sidecar without nodes every
			// enemy is refused.
			const bool onANetwork = std::any_of(sidecar.nodes.begin(), sidecar.nodes.end(),
				[&enemy](const sidecarNode_s& node) { return (node.mask & enemy.mask) != 0; });
			if (!onANetwork) {
				diagnostics.Error(file, enemy.line, "E-ENEMY-MASK",
					what + ": mask " + std::to_string(enemy.mask) + " shares no bit with any path node's mask");
			}
			// Without a leader, or with an unknown one, the record keeps its default. The
			// narrowing cast holds for any list that passed CheckLimits, whose highest index is
			// 32766.
			uint32_t leader = 0;
			if (!enemy.leader.empty() && names.Find("enemy", enemy.leader, enemy.line, what, leader)) {
				record.leader = static_cast<int16_t>(leader);
			}
			out.nme.records.push_back(record);
		}
		// Runs after the loop because a leader may be defined later than its follower, so the
		// links are complete only now.
		CheckLeaderCycles();
	}

	// Works like CheckModCycles, with a negative leader as the end of a chain. An enemy that names
	// itself as leader is reported too, as "a -> a".
	void CheckLeaderCycles() {
		const std::vector<nmeRecord_s>& enemies = out.nme.records;
		const auto next = [&enemies](size_t at) {
			return enemies[at].leader >= 0 ? static_cast<size_t>(enemies[at].leader) : NO_LINK;
		};
		FindChainCycles(enemies.size(), next, [&](const std::vector<size_t>& members) {
			const sidecarEnemy_s& last = sidecar.enemies[members.back()];
			diagnostics.Error(file, last.line, "E-LEADER-CYCLE",
				"enemy " + last.name + ": the leaders " + CycleText(sidecar.enemies, members) + " come back round");
		});
	}

	// Trigger areas: the enable delay in ticks.
	void BuildAreas() {
		for (const sidecarArea_s& area : sidecar.areas) {
			zonArea record;
			record.group = Room(area, 0.0, "area " + area.name);
			record.enableMode = area.enableMode;
			record.delay = static_cast<float>(area.delay * kTicks);
			record.centre = FileAxes(World(area.pos));
			// Only the size comes from min and max; the centre is the area's pos. A box from -2 to
			// 4 along an axis has a half size of 3 there, before scaling. The planes are built
			// from the converted centre and half size, so both must be set first. A sphere puts
			// its radius on all three axes, needs no axis swap for that, and keeps the record's
			// default zone type.
			if (area.box) {
				const vec3d_t half = World({(area.max[0] - area.min[0]) / 2, (area.max[1] - area.min[1]) / 2,
					(area.max[2] - area.min[2]) / 2});
				record.zoneType = 1;
				record.halfSize = FileAxes(half);
				record.planes = BoxPlanes(record.centre, record.halfSize);
			} else {
				const float radius = static_cast<float>(area.radius * kUnits);
				record.halfSize = mxvVec3{radius, radius, radius};
			}
			const std::string what = "area " + area.name;
			// Pairs the fields with area.mods by position: the player's enter, inside, leave and
			// shoot, then the same four for enemies. A change of order here must be matched where
			// the sidecar's mods are filled in, or areas will set off the wrong mod without any
			// error.
			uint16_t* mods[8] = {&record.playerEnterMod, &record.playerInsideMod, &record.playerLeaveMod,
				&record.playerShootMod, &record.enemyEnterMod, &record.enemyInsideMod, &record.enemyLeaveMod,
				&record.enemyShootMod};
			for (int i = 0; i < 8; ++i) {
				*mods[i] = names.Mod(area.mods[i], area.line, what);
			}
			record.playerWeaponFilter0 = area.filters[0];
			record.playerWeaponFilter1 = area.filters[1];
			record.enemyWeaponFilter0 = area.filters[2];
			record.enemyWeaponFilter1 = area.filters[3];
			out.zon.areas.push_back(record);
		}
	}

	// Scenery, doors among them, in their slots.
	void BuildScenery() {
		for (const sidecarScenery_s& scenery : sidecar.scenery) {
			bgoRecord record;
			record.cob = scenery.model;
			record.kind = scenery.kind;
			record.group = Room(scenery, 0.0, "scenery " + scenery.name);
			record.origin = FileAxes(World(scenery.pos));
			record.forward = FileUnit(scenery.forward);
			record.up = FileUnit(scenery.up);
			for (int i = 0; i < 5; ++i) {
				// The lookup goes through SignedMod although the array is unsigned, so a mod
				// numbered above 32767 is refused here as well; "none" is then written as 0xFFFF.
				const int16_t mod = names.SignedMod(scenery.mods[i], scenery.line, "scenery " + scenery.name);
				record.mods[i] = mod < 0 ? 0xFFFF : static_cast<uint16_t>(mod);
			}
			record.keyIndex = scenery.key;
			record.activateFlags = scenery.activate;
			record.locked = scenery.locked ? 1 : 0;
			record.doorSound = scenery.sound;
			record.startMode = scenery.startMode;
			record.delay = static_cast<float>(scenery.delay);
			record.explodeAtEnd = scenery.explode ? 1 : 0;
			record.numSteps = scenery.steps;
			record.stepSpeed = static_cast<float>(scenery.speed);
			out.bgo.records.push_back(record);
		}
	}

	// Lights: colour 0 to 1, times in seconds.
	void BuildLights() {
		for (const sidecarLight_s& light : sidecar.lights) {
			rtlLight record;
			record.type = light.type;
			record.group = Room(light, kSmallClearance, "light " + light.name);
			record.position = FileAxes(World(light.pos));
			record.radius = static_cast<float>(light.radius * kUnits);
			// Dividing by a float matters: whole-number division would turn every byte below 255
			// into 0. A byte of 51 becomes 0.2. The radius is a length and is scaled to world
			// units, while the cone and the times go out as given.
			record.color = mxvVec3{light.color[0] / 255.0f, light.color[1] / 255.0f, light.color[2] / 255.0f};
			record.startMode = light.startMode;
			record.delay = static_cast<float>(light.delay);
			record.onPulse = light.pulses[0];
			record.offPulse = light.pulses[1];
			for (int i = 0; i < 4; ++i) {
				record.times[i] = static_cast<float>(light.times[i]);
			}
			record.offChance = static_cast<float>(light.chances[0]);
			record.onChance = static_cast<float>(light.chances[1]);
			record.direction = FileUnit(light.dir);
			record.axis = FileUnit(light.axis);
			record.coneAngle = static_cast<float>(light.cone);
			record.period = static_cast<float>(light.period);
			out.rtl.lights.push_back(record);
		}
	}

	// Teleporters, linked by name.
	void BuildTeleporters() {
		for (const sidecarTeleporter_s& teleporter : sidecar.teleporters) {
			telRecord record;
			record.group = Room(teleporter, 0.0, "teleporter " + teleporter.name);
			record.startState = teleporter.startState;
			record.origin = FileAxes(World(teleporter.pos));
			record.forward = FileUnit(teleporter.forward);
			record.up = FileUnit(teleporter.up);
			record.halfSize = FileAxes(World(teleporter.half));
			// A destination that is not defined is reported and left out, so links can be shorter
			// than the sidecar's list. Destinations may be defined later in the sidecar.
			for (const std::string& to : teleporter.to) {
				uint32_t index = 0;
				if (names.Find("teleporter", to, teleporter.line, "teleporter " + teleporter.name, index)) {
					record.links.push_back(static_cast<uint16_t>(index));
				}
			}
			out.tel.records.push_back(record);
		}
	}

	// Goals: boxes (zone type 0); the sparkles fill the goal unless told.
	void BuildGoals() {
		for (const sidecarGoal_s& goal : sidecar.goals) {
			golRecord record;
			record.group = Room(goal, 0.0, "goal " + goal.name);
			record.zoneType = 0;
			record.origin = FileAxes(World(goal.pos));
			record.halfSize = FileAxes(World(goal.half));
			record.forward = FileUnit(goal.forward);
			record.up = FileUnit(goal.up);
			const vec3d_t& half = goal.half;
			// The sparkle size is a full extent, while the goal keeps half sizes, hence the
			// doubling: a goal with halves 1, 1, 2 gets sparkles over 2, 2, 4, scaled like the
			// rest.
			record.sparkleSize = FileAxes(World(goal.hasSparkle ? goal.sparkle : vec3d_t{half[0] * 2, half[1] * 2, half[2] * 2}));
			out.gol.records.push_back(record);
		}
	}

	// Forces: the zone is the box around the force.
	void BuildForces() {
		for (const sidecarForce_s& force : sidecar.forces) {
			gfRecord record;
			record.startState = force.startState;
			record.type = force.type;
			record.group = Room(force, 0.0, "force " + force.name);
			record.origin = FileAxes(World(force.pos));
			record.forward = FileUnit(force.forward);
			record.up = FileUnit(force.up);
			record.outerStrength = static_cast<float>(force.strength[0]);
			record.innerStrength = static_cast<float>(force.strength[1]);
			record.extra1 = static_cast<float>(force.extra[0]);
			record.extra2 = static_cast<float>(force.extra[1]);
			record.range = static_cast<float>(force.range * kUnits);
			// Copied from the origin, which must be set by now. The range and the half size are
			// lengths and are scaled; the strengths and extras pass through unscaled.
			record.zoneCentre = record.origin;
			record.zoneHalfSize = FileAxes(World(force.half));
			out.gf.records.push_back(record);
		}
	}

	// Water: one record per room, then the volumes, each within its room's
	// box, its surface no finer than the game's water takes.
	void BuildWaters() {
		// The room records are laid out up front, one for each room whether it holds water or not.
		// Without any water the list is left alone.
		if (!sidecar.waters.empty()) {
			out.wat.groups.assign(rooms.size(), watGroup{});
		}
		for (const sidecarWater_s& water : sidecar.waters) {
			watWater record;
			const std::string what = "water " + water.name;
			// Asked directly and not through Room, because a negative answer has to skip the box
			// test below; as room 0 it would be measured against a box it has nothing to do with.
			const int index = entityRoom(World(water.pos), water.group, 0.0, water.line, what);
			record.group = static_cast<int16_t>(std::max(index, 0));
			const double width = water.size[0] * kUnits, depth = water.size[1] * kUnits;
			// The sizes are capped at 1e9 for this count alone, and the first factor is widened so
			// that the product is taken in 64 bits: two sides of 100000 nodes make 10000000000,
			// more than 32 bits hold.
			const uint64_t nodes = static_cast<uint64_t>(zoxMorvaneWaterFile::NodesAlong(static_cast<float>(std::min(width, 1e9)))) *
				zoxMorvaneWaterFile::NodesAlong(static_cast<float>(std::min(depth, 1e9)));
			if (nodes > zoxMorvaneWaterFile::MAX_NODES) {
				diagnostics.Error(file, water.line, "E-WATER",
					what + ": a surface " + std::to_string(std::lround(width)) + " by " + std::to_string(std::lround(depth)) +
						" world units has " + std::to_string(nodes) + " nodes, more than the game's " +
						std::to_string(zoxMorvaneWaterFile::MAX_NODES));
			}
			if (index >= 0 && static_cast<size_t>(index) < rooms.size()) {
				const vec3d_t centre = World(water.pos);
				// The levels are heights relative to the water's pos, and 0 is included so that
				// pos itself must lie in the room too. Full at 3 and empty at 1 gives a span from
				// 0 to 3; full at 1 and empty at -2 gives -2 to 1.
				const double low = std::min({0.0, water.full, water.empty}) * kUnits;
				const double high = std::max({0.0, water.full, water.empty}) * kUnits;
				const vec3d_t least{centre[0] - width / 2, centre[1] - depth / 2, centre[2] + low};
				const vec3d_t most{centre[0] + width / 2, centre[1] + depth / 2, centre[2] + high};
				const roomBox_s& box = rooms[static_cast<size_t>(index)];
				// One world unit of tolerance, so that water reaching exactly to a wall is not
				// refused over rounding. Both sides of the comparison are in world units and
				// engine axes, with height last, so it has to happen before FileAxes.
				constexpr double SLACK = 1.0;
				bool within = true;
				for (int axis = 0; axis < 3; ++axis) {
					within = within && least[axis] >= box.min[axis] - SLACK && most[axis] <= box.max[axis] + SLACK;
				}
				if (!within) {
					diagnostics.Error(file, water.line, "E-WATER",
						what + ": filled, drained or across, it reaches beyond the box of its room");
				}
			}
			record.origin = FileAxes(World(water.pos));
			record.width = static_cast<float>(water.size[0] * kUnits);
			record.depth = static_cast<float>(water.size[1] * kUnits);
			// Taken from the size before scaling, so the texture coordinates grow with the
			// surface: water of 4 by 2 sidecar units ends at 4 and 2.
			record.uvMax[0] = static_cast<float>(water.size[0]);
			record.uvMax[1] = static_cast<float>(water.size[1]);
			record.color = mxvColor{water.color[0], water.color[1], water.color[2], water.color[3]};
			record.fullLevel = static_cast<float>(water.full * kUnits);
			record.emptyLevel = static_cast<float>(water.empty * kUnits);
			// Speeds are lengths over time and need the same scale as the levels; otherwise the
			// surface would take the wrong time to move between them.
			record.fillSpeed = static_cast<float>(water.speed[0] * kUnits);
			record.drainSpeed = static_cast<float>(water.speed[1] * kUnits);
			record.damage = water.damage;
			record.fillDoneMod = names.Mod(water.filled, water.line, "water " + water.name);
			record.drainDoneMod = names.Mod(water.drained, water.line, "water " + water.name);
			out.wat.waters.push_back(record);
		}
	}

	// Spot effects: times in seconds, as the file keeps them.
	void BuildSpotEffects() {
		for (const sidecarSpotFX_s& effect : sidecar.spotEffects) {
			fxRecord record;
			record.type = effect.type;
			record.group = Room(effect, 0.0, "spotfx " + effect.name);
			// Packed as 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000. The bytes are
			// widened before the shift to keep the arithmetic unsigned.
			record.color = (static_cast<uint32_t>(effect.color[0]) << 16) | (static_cast<uint32_t>(effect.color[1]) << 8) |
				effect.color[2];
			const mxvVec3 position = FileAxes(World(effect.pos)), forward = FileUnit(effect.forward), up = FileUnit(effect.up);
			// This format has a vector type of its own, so the converted values are copied over
			// component by component.
			record.position = fxVec3{position.x, position.y, position.z};
			record.direction = fxVec3{forward.x, forward.y, forward.z};
			record.up = fxVec3{up.x, up.y, up.z};
			record.onTime = static_cast<float>(effect.on);
			record.offTime = static_cast<float>(effect.off);
			record.genType = effect.start;
			record.startDelay = static_cast<float>(effect.delay);
			record.primaryWeaponId = effect.weapons[0];
			record.secondaryWeaponId = effect.weapons[1];
			record.soundName = effect.sound;
			record.soundVolume = static_cast<float>(effect.volume);
			record.soundPitch = static_cast<float>(effect.pitch);
			out.fx.records.push_back(record);
		}
	}
};

}

bool BuildEntityFiles(const levelSidecar_s& sidecar, const std::string& file, const std::vector<roomBox_s>& rooms,
	const entityRoom_f& entityRoom, levelEntityFiles_s& out, diagnostics_s& diagnostics) {
	// Errors are counted before and after, so the result speaks for this call alone: faults
	// already in the list do not fail it, and warnings do not either, even with werror set. The
	// output should come in empty, because the steps append to it and the numbers given to names
	// start at 0.
	const size_t before = std::count_if(diagnostics.items.begin(), diagnostics.items.end(),
		[](const diagnostic_s& d) { return d.error; });
	resolver_c names(file, diagnostics);
	entityFilesBuild_s build{sidecar, file, rooms, entityRoom, out, diagnostics, names};
	// The names must be in before the steps that look them up, and the mods built before their
	// cycles are checked. No step stops the ones after it, so one run reports the faults of all
	// kinds of entity together.
	build.AddNames();
	build.CheckLimits();
	build.BuildVariables();
	build.BuildMods();
	build.CheckModCycles();
	build.BuildConditions();
	build.BuildMessages();
	build.BuildRestarts();
	build.BuildPickups();
	build.BuildEnemies();
	build.BuildAreas();
	build.BuildScenery();
	build.BuildLights();
	build.BuildTeleporters();
	build.BuildGoals();
	build.BuildForces();
	build.BuildWaters();
	build.BuildSpotEffects();
	const size_t after = std::count_if(diagnostics.items.begin(), diagnostics.items.end(),
		[](const diagnostic_s& d) { return d.error; });
	return after == before;
}

}
