// The tests' scope for a setting: it holds the test's value while it lives
// and puts the text from before back when it ends, by the variable or by
// name, nested, after a failed assertion, and says so when it cannot.
#include "support/ScopedSetting.h"

#include "core/zoxCvar.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

int s_scopedChanges = 0;
void CountScopedChange(zoxCvar&) {
	++s_scopedChanges;
}

zoxCvar scopedTest_count("scopedTest_count", CVF_INT, "4", 0.0f, 10.0f, "A ranged count for the scope's tests",
	&CountScopedChange);
zoxCvar scopedTest_server("scopedTest_server", CVF_INT | CVF_SERVER, "0", "A server's setting for the scope's tests");

const zoxCvar::networkQuery_s* s_previousQuery = nullptr;

// A client of a network game: the server's settings refuse local changes.
const zoxCvar::networkQuery_s kClient = {
	[] { return true; },
	[] { return false; },
	[](const char*, const char*) {},
};

class ScopedSettingTest : public ::testing::Test {
protected:
	void SetUp() override {
		scopedTest_count.Force("4");
		s_scopedChanges = 0;
	}
	ScopedFakePlatformApp app;
};

}

TEST_F(ScopedSettingTest, HoldsTheValueForTheScopeAndPutsTheOldTextBack) {
	using store_e = ScopedSetting::store_e;
	const struct {
		const char* name;
		// Looked up by this name; by the variable itself when null.
		const char* lookup;
		store_e store;
		const char* value;
		// What the variable reads inside the scope, and the change callbacks
		// run by the store and then by the put-back as well.
		const char* inside;
		int changesInside;
		int changesAfter;
	} rows[] = {
		{"by the variable, forced", nullptr, store_e::FORCE, "7", "7", 0, 0},
		{"by name, forced", "scopedTest_count", store_e::FORCE, "7", "7", 0, 0},
		{"by name in other case", "SCOPEDTEST_COUNT", store_e::FORCE, "3", "3", 0, 0},
		{"forced past the range", nullptr, store_e::FORCE, "42", "42", 0, 0},
		{"by the variable, set", nullptr, store_e::SET, "7", "7", 1, 2},
		{"by name, set", "scopedTest_count", store_e::SET, "7", "7", 1, 2},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		s_scopedChanges = 0;
		{
			std::optional<ScopedSetting> scope;
			row.lookup != nullptr ? scope.emplace(row.lookup, row.value, row.store)
								  : scope.emplace(scopedTest_count, row.value, row.store);
			EXPECT_STREQ(scopedTest_count.GetString().c_str(), row.inside);
			EXPECT_EQ(&**scope, &scopedTest_count) << "the scope hands out the variable it holds";
			EXPECT_EQ(scope->Saved(), "4");
			EXPECT_EQ(s_scopedChanges, row.changesInside);
		}
		EXPECT_STREQ(scopedTest_count.GetString().c_str(), "4") << "the text from before";
		EXPECT_EQ(s_scopedChanges, row.changesAfter);
	}
}

TEST_F(ScopedSettingTest, AStoreInsideTheScopeIsPutBackToo) {
	{
		ScopedSetting scope("scopedTest_count");
		EXPECT_STREQ(scopedTest_count.GetString().c_str(), "4") << "a scope without a value changes nothing yet";
		scope.Store(9);
		EXPECT_EQ(scopedTest_count.GetInt(), 9);
		scope.Store("2");
		EXPECT_EQ(scopedTest_count.GetInt(), 2);
	}
	EXPECT_EQ(scopedTest_count.GetInt(), 4);
}

TEST_F(ScopedSettingTest, NestedScopesPutBackInTurn) {
	{
		ScopedSetting outer(scopedTest_count, "6");
		{
			ScopedSetting inner("scopedTest_count", 8);
			EXPECT_EQ(scopedTest_count.GetInt(), 8);
			EXPECT_EQ(inner.Saved(), "6");
		}
		EXPECT_EQ(scopedTest_count.GetInt(), 6) << "the inner scope puts back the outer's value";
	}
	EXPECT_EQ(scopedTest_count.GetInt(), 4) << "the outer scope puts back the original";
}

TEST_F(ScopedSettingTest, AnUnknownNameStopsTheTestNamingIt) {
	try {
		ScopedSetting scope("scopedTest_missing", "1");
		ADD_FAILURE() << "a scope over no variable was made";
	} catch (const std::invalid_argument& error) {
		EXPECT_STREQ(error.what(), "no setting named \"scopedTest_missing\"");
	}
	EXPECT_EQ(zox::cCvars->Get("scopedTest_missing"), nullptr) << "nothing was made under the name";
}

TEST_F(ScopedSettingTest, AFailedAssertionStillPutsTheSettingBack) {
	EXPECT_FATAL_FAILURE(
		{
			ScopedSetting scope(scopedTest_count, "9");
			ASSERT_EQ(scopedTest_count.GetInt(), 0) << "the test stops here";
		},
		"the test stops here");
	EXPECT_EQ(scopedTest_count.GetInt(), 4);
}

TEST_F(ScopedSettingTest, APutBackTheVariableRefusesFailsTheTest) {
	scopedTest_server.Force("0");
	EXPECT_NONFATAL_FAILURE(
		{
			ScopedSetting scope(scopedTest_server, "5");
			s_previousQuery = zoxCvar::SetNetworkQuery(&kClient);
		},
		"scopedTest_server was not put back to \"0\": it reads \"5\"");
	zoxCvar::SetNetworkQuery(s_previousQuery);
	scopedTest_server.Force("0");
}
