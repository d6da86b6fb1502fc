#pragma once
// Shared set-up of the render command list tests: a fresh list installed as
// zoxRender::cCommands and initialised, the test's own thread as the main
// thread, a stand-in for the engine's game-thread questions, a recorder of
// the statistics, and a way to run code as the game thread.
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRenderCommandHooks.h"
#include "renderer/zoxRenderCommandList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Answers as the engine will: the game thread is whichever thread entered.
class FakeGameThread : public zoxRenderGameThreadQuery {
public:
	bool InGameThread() override { return m_id.load() == std::this_thread::get_id(); }
	bool IsGameThreadStopping() override { return stopping.load(); }

	void Enter() { m_id.store(std::this_thread::get_id()); }
	void Leave() { m_id.store(std::thread::id()); }

	std::atomic<bool> stopping{false};

private:
	std::atomic<std::thread::id> m_id{};
};

// Main thread only, as the overlay's statistics are.
class RecordingStats : public zoxRenderCommandStats {
public:
	void StartCommandTimer() override { events.push_back("start"); }
	void EndCommandTimer() override { events.push_back("end"); }
	void SetCommandMemory(int32_t bytes) override { memory.push_back(bytes); }

	std::vector<std::string> events;
	std::vector<int32_t> memory;
};

class RenderCommandListFixture : public ::testing::Test {
protected:
	void SetUp() override {
		zoxPlatform::cThread->SetCurrentThreadAsMainThread();
		m_pPrevious = zoxRender::cCommands;
		zoxRender::cCommands = &list;
		list.SetGameThreadQuery(&game);
		list.SetStats(&stats);
		ASSERT_NE(Setting(), nullptr) << "r_gameThreadRenderCommands is not registered";
		Setting()->Set("1");
		list.Init();
	}

	void TearDown() override {
		Setting()->Set("1");
		zoxRender::cCommands = m_pPrevious;
	}

	static zoxCvar* Setting() { return zox::cCvars->Get("r_gameThreadRenderCommands"); }

	// Runs body on a thread of its own that the list takes for the game
	// thread; returns once it has finished (which orders its work before ours).
	template <typename Body>
	void OnGameThread(Body&& body) {
		std::thread thread([&] {
			game.Enter();
			body();
			game.Leave();
		});
		thread.join();
	}

	// The first 128-byte boundary of list index's arena, as an offset.
	int32_t PadOf(int32_t index) const {
		const uintptr_t base = reinterpret_cast<uintptr_t>(list.GetArenaBase(index));
		return static_cast<int32_t>((128 - base % 128) % 128);
	}

	zoxRenderCommandList list;
	FakeGameThread game;
	RecordingStats stats;

private:
	zoxRenderCommandList* m_pPrevious = nullptr;
};
