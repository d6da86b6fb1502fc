#pragma once
// Helpers shared by the job system's tests: the machine's job system for a
// whole test program, a job manager that believes the
// machine has a given number of hardware threads, a gate that holds a job
// until the test opens it, a log of the order jobs ran in, and a console
// variable set for one scope.
#include "core/zoxCvar.h"
#include "core/zoxParallelJobManagerLocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// The job system of the machine the tests run on, started once for the
// program that registers it as a global test environment.
class JobSystemEnvironment : public ::testing::Environment {
public:
	void SetUp() override { zox::cJobManager->Init(); }
	void TearDown() override { zox::cJobManager->Shutdown(); }
};

class TestJobManager : public zoxParallelJobManagerLocal {
public:
	explicit TestJobManager(uint32_t hardwareThreads) : m_hardwareThreads(hardwareThreads) {}
	~TestJobManager() override {
		if (IsInitialized()) {
			Shutdown();
		}
	}

protected:
	uint32_t HardwareConcurrency() const override { return m_hardwareThreads; }

private:
	uint32_t m_hardwareThreads;
};

// A job that blocks until the test opens the gate; Entered tells the test
// the job has started.
class JobGate {
public:
	static void Job(void* data) {
		JobGate* gate = static_cast<JobGate*>(data);
		std::unique_lock<std::mutex> lock(gate->m_lock);
		gate->m_entered = true;
		gate->m_changed.notify_all();
		gate->m_changed.wait(lock, [gate] { return gate->m_open; });
	}
	void WaitUntilEntered() {
		std::unique_lock<std::mutex> lock(m_lock);
		m_changed.wait(lock, [this] { return m_entered; });
	}
	void Open() {
		std::lock_guard<std::mutex> guard(m_lock);
		m_open = true;
		m_changed.notify_all();
	}

private:
	std::mutex m_lock;
	std::condition_variable m_changed;
	bool m_entered = false;
	bool m_open = false;
};

// Jobs whose data is an entry of this log append their name when they run.
class JobOrderLog {
public:
	struct entry_s {
		JobOrderLog* log;
		std::string name;
	};

	static void Job(void* data) {
		entry_s* entry = static_cast<entry_s*>(data);
		std::lock_guard<std::mutex> guard(entry->log->m_lock);
		entry->log->m_order.push_back(entry->name);
	}

	// Entries live as long as the log; the returned pointer is the job's data.
	entry_s* Entry(const std::string& name) {
		m_entries.push_back(new entry_s{this, name});
		return m_entries.back();
	}
	~JobOrderLog() {
		for (entry_s* entry : m_entries) {
			delete entry;
		}
	}

	std::string Order() {
		std::lock_guard<std::mutex> guard(m_lock);
		std::string text;
		for (const std::string& name : m_order) {
			text += text.empty() ? name : " " + name;
		}
		return text;
	}

private:
	std::mutex m_lock;
	std::vector<std::string> m_order;
	std::vector<entry_s*> m_entries;
};

// Sets a console variable for the scope and restores its text afterwards.
class ScopedCvarValue {
public:
	ScopedCvarValue(zoxCvar& variable, const char* text) : m_variable(variable), m_saved(variable.GetString()) {
		m_variable.Set(text);
	}
	~ScopedCvarValue() { m_variable.Set(m_saved.c_str()); }

private:
	zoxCvar& m_variable;
	zoxStr m_saved;
};
