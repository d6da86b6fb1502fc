#include "framework/zoxStr.h"

#include "framework/zoxDict.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The engine's text key hash written out independently, so that the tests can
// place keys in known buckets: h = h * 65599 + c, bytes taken as signed.
uint32_t ReferenceHashStrReplaceAll(const std::string& text) {
	uint32_t h = 0;
	for (char c : text) {
		h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
	}
	return h;
}

// A fixed-width name (none is a piece of another) whose bucket in a new
// dictionary of 53 buckets is bucket; skip picks a later one.
std::string KeyInBucket(uint64_t bucket, int skip = 0) {
	for (int number = 0;; ++number) {
		char key[16];
		std::snprintf(key, sizeof(key), "key%05d", number);
		if (ReferenceHashStrReplaceAll(key) % 53 == bucket && skip-- == 0) {
			return key;
		}
	}
}

}

TEST(zoxStrReplaceAll, ReplacementsRunInTheDictionarysIterationOrder) {
	const std::string low = KeyInBucket(3);
	const std::string high = KeyInBucket(40);
	const std::string first = KeyInBucket(7);
	const std::string second = KeyInBucket(7, 1);
	struct {
		const char* what;
		std::vector<std::pair<std::string, std::string>> adds; // in Add order
		std::string text;
		std::string expected;
	} const cases[] = {
		// A lower bucket goes first, whatever the order of adding.
		{"low bucket feeds high", {{high, "done"}, {low, high}}, low, "done"},
		{"high bucket feeds low", {{low, "done"}, {high, low}}, high, low},
		// In one bucket the entry added last heads the chain and goes first.
		{"chain head feeds tail", {{second, "done"}, {first, second}}, first, "done"},
		{"chain tail feeds nothing", {{first, second}, {second, "done"}}, first, second},
		{"every occurrence", {{low, "x"}}, low + "-" + low + "-", "x-x-"},
		{"no entries", {}, "text", "text"},
		{"empty key changes nothing", {{"", "x"}}, "abc", "abc"},
		{"literal match only", {{"$name", "Ann"}}, "hi $name, $names", "hi Ann, Anns"},
	};
	for (const auto& c : cases) {
		zoxDict dict;
		for (const auto& [key, value] : c.adds) {
			dict.Add(key.c_str(), value.c_str());
		}
		const zoxStr source(c.text.c_str());
		const zoxStr result = source.ReplaceAll(dict);
		EXPECT_EQ(std::string(result.c_str()), c.expected) << c.what;
		EXPECT_EQ(std::string(source.c_str()), c.text) << c.what << ": the source must stay as it was";
	}
}
