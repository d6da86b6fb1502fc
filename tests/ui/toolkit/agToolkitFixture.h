#pragma once
// Shared set-up for the toolkit's tests: counting allocation hooks (every
// byte must come back by teardown), a clock the test moves by hand and a
// load-file hook serving staged files plus the widgets' font.
#include "ui/toolkit/context.h"
#include "ui/toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace agtest {

struct counters_t {
	long live = 0;
	long allocs = 0; // every allocation and reallocation made
	long freetypeAllocs = 0;
	long fileLoads = 0;
	uint32_t now = 0;
	std::map<std::string, std::string> files;
};

inline counters_t& Counters() {
	static counters_t counters;
	return counters;
}

inline void* CountingAlloc(size_t size, const char* file, int) {
	++Counters().live;
	++Counters().allocs;
	if (file && std::strcmp(file, "freetype") == 0) {
		++Counters().freetypeAllocs;
	}
	return std::malloc(size);
}
inline void* CountingRealloc(void* block, size_t size, const char*, int) {
	++Counters().allocs;
	return std::realloc(block, size);
}
inline char* CountingStrdup(const char* text, const char*, int) {
	++Counters().live;
	++Counters().allocs;
	const size_t length = std::strlen(text);
	char* copy = static_cast<char*>(std::malloc(length + 1));
	std::memcpy(copy, text, length + 1);
	return copy;
}
inline void CountingFree(void* block, const char*, int) {
	--Counters().live;
	std::free(block);
}

inline uint32_t FakeTicks() {
	return Counters().now;
}
inline const AG_TimeOps& FakeTimeOps() {
	static const AG_TimeOps ops = {"test", nullptr, nullptr, FakeTicks, nullptr};
	return ops;
}

inline std::string ReadWholeFile(const char* path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void* LoadStagedFile(const char* path, size_t* size) {
	auto found = Counters().files.find(path);
	if (found == Counters().files.end()) {
		AG_SetError("%s: no such file", path);
		return nullptr;
	}
	++Counters().fileLoads;
	*size = found->second.size();
	void* bytes = AG_Malloc(found->second.size());
	std::memcpy(bytes, found->second.data(), found->second.size());
	return bytes;
}

inline const char* VeraPath() {
	return "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
}

// Starts the core with the hooks; the GUI part (fonts, default sheet) only
// when the test asks for it.
class ToolkitTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Whatever an earlier test left, this one starts from the first state.
		AG_ResetContext();
		Counters() = counters_t{};
		AG_SetAllocFunc(CountingAlloc);
		AG_SetReallocFunc(CountingRealloc);
		AG_SetStrdupFunc(CountingStrdup);
		AG_SetFreeFunc(CountingFree);
		AG_SetTimeOps(&FakeTimeOps());
		AG_SetLoadFileFunc(LoadStagedFile);
		ASSERT_EQ(AG_InitCore(nullptr, AG_SOFT_TIMERS), 0) << AG_GetError();
	}

	void TearDown() override {
		AG_Destroy();
		EXPECT_EQ(Counters().live, 0) << "toolkit memory still held after teardown";
		AG_SetAllocFunc(nullptr);
		AG_SetReallocFunc(nullptr);
		AG_SetStrdupFunc(nullptr);
		AG_SetFreeFunc(nullptr);
		AG_SetTimeOps(nullptr);
		AG_SetLoadFileFunc(nullptr);
	}

	void StageFont() {
		Counters().files["fonts/Vera.ttf"] = ReadWholeFile(VeraPath());
		ASSERT_FALSE(Counters().files["fonts/Vera.ttf"].empty()) << VeraPath() << " is missing";
	}

	// Core plus fonts and the default sheet, as the host starts them.
	void StartGUI() {
		StageFont();
		ASSERT_EQ(AG_InitGUIGlobals(), 0) << AG_GetError();
		ASSERT_EQ(AG_InitGUI(), 0) << AG_GetError();
	}

	// Runs the timers up to `ms`, in steps of `step` like the host's tick.
	void Advance(uint32_t ms, uint32_t step = 5) {
		const uint32_t end = Counters().now + ms;
		while (Counters().now < end) {
			Counters().now += step;
			AG_ProcessTimeouts(Counters().now);
		}
	}
};

}

// A colour as "r,g,b,a", for messages that show which channel differs.
inline std::string Describe(AG_Color c) {
	return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}
