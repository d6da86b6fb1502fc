#pragma once
/*
  zoxRenderCommandList: the handover of graphics-device work from the game
  thread to the main thread. Reached through zoxRender::cCommands.

  Two frame lists alternate. While the game thread records the current list,
  the main thread executes the other one, which the game thread recorded in
  the previous pass of the frame loop; so a command recorded in pass N runs in
  pass N+1, in recording order. Swap, between passes, turns the list just
  recorded into the one to execute and gives the game thread a fresh list.

  Each list owns a 64 MiB frame arena. Commands and per-frame records
  (zoxFrameSingleDataList, zoxFrameDataList) are carved from it by one atomic
  add, every allocation rounded up to and starting on a 128-byte boundary, and
  a whole list's memory comes back at once when Swap resets its offset. The
  arena is reserved, not touched: only the pages a frame really uses become
  resident. Running past its end is fatal; nothing is ever written beyond it.

  Recording: AddCommand records only when recording is on (the setting
  r_gameThreadRenderCommands), the list has been initialised, the caller is
  not the main thread and the application is not shutting down; otherwise it
  runs the closure at once. Only one thread (the game thread) may record: the
  append is plain stores.

  Flush: the game thread can have its current list executed at once
  (FlushCommands) when it needs the results (loading a level or a save). It
  raises a request and sleeps until the main thread, looping in
  ProcessFlushedCommands while it waits for the game thread, has run the
  list. The request goes none -> requested -> being served -> none: after
  5 seconds the game thread withdraws a request nobody has taken and goes on
  with a warning, but once the main thread has taken it the game thread waits
  for the end, so the main thread never runs a list that is being appended to.
  A load's uploads (zoxRenderLoading) come before any list: a flush asked
  for while the loading frames still spread them is taken once they have
  all run, and Process runs what a load left of them before its list.

  Waiting for the game thread, the main thread sleeps on the wake count
  (WaitForWake) instead of polling: the game thread raises the count when it
  asks for a flush, and the game thread's owner raises it when the thread's
  work is done or it is stopping (WakeMainThread). The main thread reads the
  count before it looks at what it waits for, so a wake given in between
  ends the sleep at once.

  The recording setting takes effect between passes: at Init, at every Swap,
  and at once when it is changed on the main thread outside command
  execution (where the game thread is idle). A change made on another thread
  waits for the next Swap, so the game thread never finds recording switched
  off half way through its drawing and never touches the device itself.

  Threads:
  - main thread: Init, UpdateEnableStatus, Swap, Process, RunCommands,
    ProcessFlushedCommands, ClearCommands, ExecuteAndDiscardSingleCommand;
    Swap and ClearCommands while the game thread is idle.
  - game thread: AddCommand (recording), FlushCommands (waits).
  - game thread and the job workers of its drawing: AllocateFromFrameData
    (they may allocate at the same time).
  - FlushCommands on the main thread runs the current list at once; it must
    not be called while the game thread records.
*/
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRenderCommand.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

class zoxRenderCommandStats;
class zoxRenderGameThreadQuery;

class zoxRenderCommandList {
public:
	static constexpr int32_t ARENA_SIZE = 64 * 1024 * 1024;
	static constexpr size_t ALLOCATION_ALIGNMENT = 128;
	// How long the game thread waits for a flush before giving up.
	static constexpr uint64_t FLUSH_TIMEOUT_MS = 5000;

	// States of the flush request.
	enum flushRequest_e : int32_t {
		FLUSH_NONE = 0,
		FLUSH_REQUESTED = 1,   // the game thread waits; nobody has taken it yet
		FLUSH_SERVING = 2,     // the main thread is running the current list
	};

	struct frameList_s {
		// Bytes of the arena in use from its base, the alignment pad included.
		std::atomic<int32_t> offset{0};
		uint8_t* pArena = nullptr;
		zoxRenderCommandBase* pHead = nullptr;
		zoxRenderCommandBase* pTail = nullptr;
		std::atomic<int32_t> commandCount{0};
	};

	constexpr zoxRenderCommandList() = default;
	// Drops both lists without running them (as ClearCommands) and gives the
	// arenas back. The program's own list is never destroyed.
	~zoxRenderCommandList();

	zoxRenderCommandList(const zoxRenderCommandList&) = delete;
	zoxRenderCommandList& operator=(const zoxRenderCommandList&) = delete;

	// Reserves both arenas (once), takes the setting and opens list 1.
	void Init();
	// Recording flag := the setting.
	void UpdateEnableStatus();
	// Between passes: the list just recorded becomes the one to execute.
	void Swap();

	// size bytes from the current arena, 128-byte aligned, valid until the
	// list has been executed. Never returns null: exhaustion ends the program.
	void* AllocateFromFrameData(size_t size);

	// True when AddCommand called on this thread would record.
	bool IsRecordingOnThisThread() const;

	// Records the closure into the current list, or runs it now (see above).
	template <typename Closure>
	void AddCommand(Closure&& closure) {
		if (!IsRecordingOnThisThread()) {
			closure();
			return;
		}
		Append(CreateCommand(std::forward<Closure>(closure)));
	}

	// Builds a command in the current arena without queueing it, for callers
	// that collect commands in a frame data list and run them from inside
	// another command (ExecuteAndDiscardSingleCommand).
	template <typename Closure>
	zoxRenderCommandBase* CreateCommand(Closure&& closure) {
		using command_t = zoxRenderCommand<std::decay_t<Closure>>;
		void* memory = AllocateFromFrameData(sizeof(command_t));
		return new (memory) command_t(std::forward<Closure>(closure));
	}

	// Executes and destroys one command that is in no list; null does nothing.
	void ExecuteAndDiscardSingleCommand(zoxRenderCommandBase* command);
	// Executes and destroys list index from its head, then leaves it empty.
	void RunCommands(int32_t index);
	// Main thread, once per pass: runs the list recorded in the previous pass
	// (and, with recording off, the current list).
	void Process();
	// Game thread: waits until the main thread has run the current list.
	// Main thread: runs it now.
	void FlushCommands();
	// Main thread, in its wait for the game thread: serves a flush request.
	void ProcessFlushedCommands();
	// Any thread: ends a main-thread sleep in WaitForWake.
	void WakeMainThread();
	// The wake count, read before the main thread looks at what it waits for.
	uint32_t WakeCount() const { return m_uWakeCount.load(); }
	// Main thread: sleeps until the wake count differs from seen.
	void WaitForWake(uint32_t seen) const { m_uWakeCount.wait(seen); }
	// Empties both lists without executing them; their captured values are
	// released. Offsets stay: the arenas are reset by Swap.
	void ClearCommands();

	// Called by the setting's change callback.
	void OnSettingChanged();

	// Installed once by the engine and the statistics overlay; null removes.
	void SetGameThreadQuery(zoxRenderGameThreadQuery* query) { m_pGameThread = query; }
	void SetStats(zoxRenderCommandStats* stats) { m_pStats = stats; }
	zoxRenderGameThreadQuery* GameThreadQuery() const { return m_pGameThread; }
	zoxRenderCommandStats* Stats() const { return m_pStats; }

	bool IsEnabled() const { return m_bEnabled.load(std::memory_order_relaxed); }
	// The list the game thread records into (0 or 1).
	int32_t GetCurrentIndex() const { return m_iCurrentIndex; }
	// The list that runs now (main thread): the other one while the game
	// thread records, the same one when commands run inline.
	int32_t GetExecutedIndex() const { return IsEnabled() ? (m_iCurrentIndex & 1) ^ 1 : m_iCurrentIndex & 1; }
	bool IsInitialised() const { return m_pCurrent != nullptr; }
	flushRequest_e GetFlushRequest() const {
		return static_cast<flushRequest_e>(m_iFlushRequest.load(std::memory_order_acquire));
	}
	// "Render Command Memory": the offset of the list last swapped out.
	int32_t GetRecordedMemory() const { return m_iRecordedMemory; }
	int32_t GetOffset(int32_t index) const { return m_lists[index & 1].offset.load(); }
	const uint8_t* GetArenaBase(int32_t index) const { return m_lists[index & 1].pArena; }
	int32_t GetCommandCount(int32_t index) const { return m_lists[index & 1].commandCount.load(); }

private:
	// Plain stores: only the game thread appends, and the main thread reads the
	// current list only while the game thread is idle or blocked in a flush.
	void Append(zoxRenderCommandBase* command) {
		frameList_s& list = *m_pCurrent;
		if (!list.pHead) {
			list.pHead = command;
		} else {
			list.pTail->m_pNext = command;
		}
		list.pTail = command;
		list.commandCount.fetch_add(1);
	}
	bool InGameThread() const;
	void WaitForMainThread();
	void DropList(frameList_s& list);

	frameList_s m_lists[2];
	// Read by the recording thread while the main thread may change it.
	std::atomic<bool> m_bEnabled{true};
	int32_t m_iCurrentIndex = 0;
	frameList_s* m_pCurrent = nullptr;
	std::atomic<int32_t> m_iFlushRequest{FLUSH_NONE};
	std::atomic<uint32_t> m_uWakeCount{0};
	int32_t m_iRecordedMemory = 0;
	// Nesting depth of command execution on the main thread.
	int32_t m_iExecuting = 0;
	zoxRenderGameThreadQuery* m_pGameThread = nullptr;
	zoxRenderCommandStats* m_pStats = nullptr;
};

namespace zoxRender {
// The one list; points at a static object that is never destroyed, so frame
// data released by other statics at exit still finds its arena.
extern zoxRenderCommandList* cCommands;
}
