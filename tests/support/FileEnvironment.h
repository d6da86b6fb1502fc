// A test environment that stands up only for the tests of the file that
// registers it. A test program holds every unit of its folder, and one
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

	// Nothing stands up here: each file's environment stands up before its
	// first test and goes after its last, or when another file's test comes
	// between (parameterised suites run after all others), so that a program
	// run whole never holds two files' windows, renderers, job systems or
	// engines at once: they share the device and the service pointers.
	void SetUp() override {
		m_iToRun = TestsToRun();
		if (m_iToRun > 0 && !m_bListening) {
			::testing::UnitTest::GetInstance()->listeners().Append(new fileSwitch_c(*this));
			m_bListening = true;
		}
	}
	// A file whose last test never ended (a failure in a listener).
	void TearDown() override { StandDown(); }

private:
	// The engine the inner environment installs is its file's alone: the
	// tests of other files run under the engine they had before (a game
	// error at the title screen, a save's clock chunk depend on it).
	void StandUp() {
		if (s_pUp && s_pUp != this) {
			s_pUp->StandDown();
		}
		s_pUp = this;
		zoxEngine* const before = zox::cEngine;
		m_pInner->SetUp();
		m_pEngine = zox::cEngine;
		zox::cEngine = before;
		m_bUp = true;
	}
	void StandDown() {
		if (!m_bUp) {
			return;
		}
		zoxEngine* const before = zox::cEngine;
		zox::cEngine = m_pEngine;
		m_pInner->TearDown();
		zox::cEngine = before;
		m_bUp = false;
		s_pUp = nullptr;
	}

	// Stands the environment up for its file's first test, puts its engine in
	// place for each of them and takes it down after the last.
	class fileSwitch_c final : public ::testing::EmptyTestEventListener {
	public:
		explicit fileSwitch_c(FileEnvironment& environment) : m_environment(environment) {}
		// A suite of another file may set up a window or an application of
		// its own for all its tests (SetUpTestSuite), before its first test
		// starts: this file's must be gone by then, or each would give back
		// the other's when it goes (shuffled runs interleave the files).
		void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
			for (int i = 0; i < suite.total_test_count(); ++i) {
				const ::testing::TestInfo& test = *suite.GetTestInfo(i);
				if (test.should_run() && std::strcmp(test.file(), m_environment.m_szFile) == 0) {
					return;
				}
			}
			m_environment.StandDown();
		}
		void OnTestStart(const ::testing::TestInfo& test) override {
			if (std::strcmp(test.file(), m_environment.m_szFile) != 0) {
				// Another file's test, with no environment of its own, must not
				// run on this file's device or engine either.
				m_environment.StandDown();
				return;
			}
			if (!m_environment.m_bUp) {
				m_environment.StandUp();
			}
			m_pBefore = zox::cEngine;
			zox::cEngine = m_environment.m_pEngine;
			m_bSwitched = true;
		}
		void OnTestEnd(const ::testing::TestInfo&) override {
			if (!m_bSwitched) {
				return;
			}
			zox::cEngine = m_pBefore;
			m_bSwitched = false;
			if (--m_environment.m_iToRun == 0) {
				m_environment.StandDown();
			}
		}

	private:
		FileEnvironment& m_environment;
		zoxEngine* m_pBefore = nullptr;
		bool m_bSwitched = false;
	};

	// The filter has been applied by the time environments are set up.
	int TestsToRun() const {
		const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
		int count = 0;
		for (int i = 0; i < unit.total_test_suite_count(); ++i) {
			const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
			for (int j = 0; j < suite.total_test_count(); ++j) {
				const ::testing::TestInfo& test = *suite.GetTestInfo(j);
				if (test.should_run() && std::strcmp(test.file(), m_szFile) == 0) {
					++count;
				}
			}
		}
		return count;
	}

	static inline FileEnvironment* s_pUp = nullptr;
	const char* m_szFile;
	::testing::Environment* m_pInner;
	int m_iToRun = 0;
	bool m_bListening = false;
	bool m_bUp = false;
	zoxEngine* m_pEngine = nullptr;
};

// Registers the environment for the calling file's tests; hands back the
// environment itself, as ::testing::AddGlobalTestEnvironment does.
template <typename environment_t>
environment_t* AddFileEnvironment(const char* file, environment_t* environment) {
	::testing::AddGlobalTestEnvironment(new FileEnvironment(file, environment));
	return environment;
}
