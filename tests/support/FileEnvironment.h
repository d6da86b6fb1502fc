// A global test environment that stands up only when a test of the file that
// registers it runs. A test program holds every unit of its folder, and one
// unit's environment (a window of its own size, a job system, a fake engine)
// must neither stand up for another unit's tests nor under them.
#pragma once

#include <gtest/gtest.h>
#include <cstring>

class FileEnvironment final : public ::testing::Environment {
public:
	FileEnvironment(const char* file, ::testing::Environment* inner) : m_szFile(file), m_pInner(inner) {}
	~FileEnvironment() override { delete m_pInner; }

	void SetUp() override {
		m_bActive = FileHasTestsToRun();
		if (m_bActive) {
			m_pInner->SetUp();
		}
	}
	void TearDown() override {
		if (m_bActive) {
			m_pInner->TearDown();
		}
	}

private:
	// The filter has been applied by the time environments are set up.
	bool FileHasTestsToRun() const {
		const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
		for (int i = 0; i < unit.total_test_suite_count(); ++i) {
			const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
			for (int j = 0; j < suite.total_test_count(); ++j) {
				const ::testing::TestInfo& test = *suite.GetTestInfo(j);
				if (test.should_run() && std::strcmp(test.file(), m_szFile) == 0) {
					return true;
				}
			}
		}
		return false;
	}

	const char* m_szFile;
	::testing::Environment* m_pInner;
	bool m_bActive = false;
};

// Registers the environment for the calling file's tests; hands back the
// environment itself, as ::testing::AddGlobalTestEnvironment does.
template <typename environment_t>
environment_t* AddFileEnvironment(const char* file, environment_t* environment) {
	::testing::AddGlobalTestEnvironment(new FileEnvironment(file, environment));
	return environment;
}
