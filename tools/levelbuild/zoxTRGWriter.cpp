/*
 * Turns level logic into bytes: five counts first, then the five tables in that same order.
 * Entries refer to one another by position, so reordering a table breaks the references into it.
 * LinkTriggers has to run before WriteTRG if the repeated cross lists are to be filled, because
 * the writer copies the lists as they stand.
 */
#include "zoxTRGWriter.h"

#include <cstring>

namespace levelbuild {

namespace {

void U32(std::vector<uint8_t>& out, uint32_t value) {
	// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
	for (int shift = 0; shift < 32; shift += 8) {
		out.push_back(static_cast<uint8_t>(value >> shift));
	}
}

void List(std::vector<uint8_t>& out, const std::vector<uint32_t>& list) {
	U32(out, static_cast<uint32_t>(list.size()));
	for (uint32_t value : list) {
		U32(out, value);
	}
}

}

// Appends to the lists, so a second call on the same file would enter each link twice.
void LinkTriggers(trgFile& file) {
	for (uint32_t t = 0; t < file.triggers.size(); ++t) {
		const uint32_t variable = file.triggers[t].variable;
		if (variable < file.variables.size()) {
			file.variables[variable].triggers.push_back(t);
		}
	}
	for (uint32_t c = 0; c < file.conditions.size(); ++c) {
		for (uint32_t trigger : file.conditions[c].triggers) {
			if (trigger < file.triggers.size()) {
				file.triggers[trigger].conditions.push_back(c);
			}
		}
	}
}

std::vector<uint8_t> WriteTRG(const trgFile& file) {
	std::vector<uint8_t> out(file.magic, file.magic + 4);
	U32(out, file.version);
	U32(out, static_cast<uint32_t>(file.variables.size()));
	U32(out, static_cast<uint32_t>(file.triggers.size()));
	U32(out, static_cast<uint32_t>(file.mods.size()));
	U32(out, static_cast<uint32_t>(file.events.size()));
	U32(out, static_cast<uint32_t>(file.conditions.size()));
	for (const trgVariable& variable : file.variables) {
		// Zero-filled first, so a short name is padded; a name of 32 bytes or more fills the field
		// with no terminator.
		char name[32] = {};
		std::memcpy(name, variable.name.data(), variable.name.size() < 32 ? variable.name.size() : 32);
		out.insert(out.end(), name, name + 32);
		U32(out, static_cast<uint32_t>(variable.initial));
		List(out, variable.triggers);
	}
	for (const trgTrigger& trigger : file.triggers) {
		out.push_back(trigger.type);
		U32(out, trigger.variable);
		U32(out, static_cast<uint32_t>(trigger.value));
		List(out, trigger.conditions);
	}
	for (const trgMod& mod : file.mods) {
		U32(out, mod.op);
		U32(out, mod.variable);
		U32(out, static_cast<uint32_t>(mod.value));
		uint32_t delay;
		// Copies the float's bit pattern; a cast would turn 0.5 seconds into 0.
		std::memcpy(&delay, &mod.delay, 4);
		U32(out, delay);
		U32(out, mod.next);
	}
	for (const trgEvent& event : file.events) {
		out.push_back(event.type);
		out.insert(out.end(), event.data.begin(), event.data.end());
	}
	for (const trgCondition& condition : file.conditions) {
		List(out, condition.triggers);
		List(out, condition.events);
	}
	return out;
}

trgFile FixtureTriggers() {
	trgFile file;
	file.variables = {{"LEVEL_END", 0, {}}, {"secret1", 0, {}}};
	// Mod 0 sets variable 0 to 1 and mod 1 sets variable 1, so both lists must keep their order.
	file.mods = {{0, 0, 1, 0.0f, 0xFFFFFFFFu}, {0, 1, 1, 0.0f, 0xFFFFFFFFu}};
	return file;
}

}
