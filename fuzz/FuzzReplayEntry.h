// A fuzz target's entry point in the replay program, under its unit's name.
#pragma once

#include <cstddef>
#include <cstdint>

struct fuzzEntry_s {
	const char* unit;
	int (*entry)(const uint8_t* data, size_t size);
};

// Written by the build: every target that has seeds, ended by a null unit.
extern const fuzzEntry_s kFuzzEntries[];
