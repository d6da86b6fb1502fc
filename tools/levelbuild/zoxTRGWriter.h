#pragma once
/*
  The level logic file's writer (".trg", version 1): records in, bytes out.
  Variables, triggers, trigger mods, events and conditions refer to each
  other by their position in the file; the writer does not check what the
  reader checks, so tests can make damaged files from it too.

  LinkTriggers fills the cross lists the file repeats (a variable's
  triggers, a trigger's conditions) from the triggers' variables and the
  conditions' triggers, so a file can be written from its conditions alone.

  Threads: any.
*/
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

struct trgVariable {
	// Up to 32 bytes are written; a shorter name is padded with zero bytes.
	std::string name;
	int32_t initial = 0;
	std::vector<uint32_t> triggers;
};

struct trgTrigger {
	uint8_t type = 0;
	uint32_t variable = 0;
	int32_t value = 0;
	std::vector<uint32_t> conditions;
};

struct trgMod {
	uint32_t op = 0;
	uint32_t variable = 0;
	int32_t value = 0;
	// In seconds, as the file holds it.
	float delay = 0.0f;
	// 0xFFFFFFFF: the end of the chain.
	uint32_t next = 0xFFFFFFFFu;
};

struct trgEvent {
	uint8_t type = 0;
	std::array<uint8_t, 64> data{};
};

struct trgCondition {
	std::vector<uint32_t> triggers;
	std::vector<uint32_t> events;
};

struct trgFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 1;
	std::vector<trgVariable> variables;
	std::vector<trgTrigger> triggers;
	std::vector<trgMod> mods;
	std::vector<trgEvent> events;
	std::vector<trgCondition> conditions;
};

// Appends each trigger to its variable's list and each condition to its
// triggers' lists, in file order; indices out of range are skipped.
void LinkTriggers(trgFile& file);

std::vector<uint8_t> WriteTRG(const trgFile& file);

// The fixture levels' logic: LEVEL_END (0) with a mod setting it to 1, and
// "secret1" (0) with a mod setting it to 1.
trgFile FixtureTriggers();

}
