/*
 * Checks how the record of platform hooks is validated and swapped. The record is copied to and
 * from a flat array of function pointers, so one loop can empty a field at a time and collect the
 * reported names without listing the fields.
 */
#include "platform/zoxPlatformImports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using slot_t = void (*)();
// This count equals the number of fields as long as the members, nested groups included, are plain
// function pointers of one size, which leaves no padding between them.
constexpr size_t kSlots = sizeof(zoxPlatformImports) / sizeof(slot_t);

void Anything() {}

// Every field set to some function; the record holds function pointers only.
zoxPlatformImports FullRecord() {
	slot_t slots[kSlots];
	for (slot_t& slot : slots) {
		slot = &Anything;
	}
	zoxPlatformImports imports;
	std::memcpy(&imports, slots, sizeof(imports));
	return imports;
}

TEST(PlatformImports, EveryEmptyFieldIsNamedAndNoOtherIs) {
	EXPECT_EQ(zoxPlatform::FirstMissingImport(FullRecord()), nullptr);
	std::set<std::string> names;
	for (size_t i = 0; i < kSlots; ++i) {
		slot_t slots[kSlots];
		const zoxPlatformImports full = FullRecord();
		std::memcpy(slots, &full, sizeof(slots));
		slots[i] = nullptr;
		zoxPlatformImports imports;
		std::memcpy(&imports, slots, sizeof(imports));
		const char* name = zoxPlatform::FirstMissingImport(imports);
		ASSERT_NE(name, nullptr) << "field " << i << " is emptied but not reported";
		names.insert(name);
	}
	EXPECT_EQ(names.size(), kSlots) << "two fields are reported under one name";

	zoxPlatformImports imports = FullRecord();
	imports.display.suspend = nullptr;
	EXPECT_STREQ(zoxPlatform::FirstMissingImport(imports), "display.suspend");
}

TEST(PlatformImports, TheInstalledRecordIsReadUntilTheNextOneReplacesIt) {
	// Installing null gives the empty state to test, and the record returned here is put back by
	// the last line for the tests that follow.
	const zoxPlatformImports* previous = zoxPlatform::SetImports(nullptr);
	EXPECT_STREQ(zoxPlatform::FirstMissingImport(zoxPlatform::Imports()), "console.print")
		<< "without a record every field reads empty";

	const zoxPlatformImports full = FullRecord();
	EXPECT_EQ(zoxPlatform::SetImports(&full), nullptr);
	EXPECT_EQ(&zoxPlatform::Imports(), &full);
	EXPECT_EQ(zoxPlatform::SetImports(previous), &full) << "installing answers the record it replaces";
}

}
