// A global test environment that stands up only when a test of the file that
// registers it runs. A test program holds every unit of its folder, and one
// unit's environment (a window of its own size, a job system, a fake engine)
// must neither stand up for another unit's tests nor under them.
#pragma once

#include "core/zoxEngine.h"

#include <gtest/gtest.h>
#include <cstring>

class FileEnvironment final : public ::testing::Environment {
public:
	FileEnvironment(const char* file, ::testing::Environment* inner) : m_szFile(file), m_pInner(inner) {}
	~FileEnvironment() override { delete m_pInner; }

	// The engine the inner environment installs is its file's alone: the
	// tests of other files run under the engine they had before (a game
	// error at the title screen, a save's clock chunk depend on it).
	void SetUp() override {
		m_bActive = FileHasTestsToRun();
		if (m_bActive) {
			zoxEngine* const before = zox::cEngine;
			m_pInner->SetUp();
			m_pEngine = zox::cEngine;
			zox::cEngine = before;
			::testing::UnitTest::GetInstance()->listeners().Append(new engineSwitch_c(*this));
		}
	}
	void TearDown() override {
		if (m_bActive) {
			zoxEngine* const before = zox::cEngine;
			zox::cEngine = m_pEngine;
			m_pInner->TearDown();
			zox::cEngine = before;
		}
	}

private:
	// Puts the environment's engine in place for each test of its file.
	class engineSwitch_c final : public ::testing::EmptyTestEventListener {
	public:
		explicit engineSwitch_c(const FileEnvironment& environment) : m_environment(environment) {}
		void OnTestStart(const ::testing::TestInfo& test) override {
			if (std::strcmp(test.file(), m_environment.m_szFile) == 0) {
				m_pBefore = zox::cEngine;
				zox::cEngine = m_environment.m_pEngine;
				m_bSwitched = true;
			}
		}
		void OnTestEnd(const ::testing::TestInfo&) override {
			if (m_bSwitched) {
				zox::cEngine = m_pBefore;
				m_bSwitched = false;
			}
		}

	private:
		const FileEnvironment& m_environment;
		zoxEngine* m_pBefore = nullptr;
		bool m_bSwitched = false;
	};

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
	zoxEngine* m_pEngine = nullptr;
};

// Registers the environment for the calling file's tests; hands back the
// environment itself, as ::testing::AddGlobalTestEnvironment does.
template <typename environment_t>
environment_t* AddFileEnvironment(const char* file, environment_t* environment) {
	::testing::AddGlobalTestEnvironment(new FileEnvironment(file, environment));
	return environment;
}
