#include "renderer/zoxRenderCommandList.h"

#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxRenderCommandHooks.h"
#include "renderer/zoxRenderLoading.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kExceededText = "zoxRenderCommandList::AllocateFromFrameData: Exceeded max allocated memory\n";
const char* const kHangText = "zoxRenderCommandList::FlushCommands: Hanged for 5 seconds waiting on the main thread\n";

[[noreturn]] void Fatal(const char* text) {
	zoxPlatform::Fatal("%s", text);
}

void Warn(const char* text) {
	zoxPlatform::Warn("%s", text);
}

void OnRecordingSettingChanged(zoxCvar& variable) {
	if (zoxRender::cCommands) {
		zoxRender::cCommands->OnSettingChanged();
	}
}

zoxCvar r_gameThreadRenderCommands("r_gameThreadRenderCommands", CVF_BOOL | CVF_CONFIG, "1",
	"Render commands are issued from the game thread. If disabled, both game and renderer will operate on the "
	"main thread",
	OnRecordingSettingChanged);

// Destroys a command whose closure has run (or is dropped), also when the
// closure throws, so captured references are always released.
class destroyCommand_t {
public:
	explicit destroyCommand_t(zoxRenderCommandBase* command) : m_pCommand(command) {}
	~destroyCommand_t() { m_pCommand->~zoxRenderCommandBase(); }
	destroyCommand_t(const destroyCommand_t&) = delete;
	destroyCommand_t& operator=(const destroyCommand_t&) = delete;

private:
	zoxRenderCommandBase* m_pCommand;
};

// The command list of the program lives for the whole process, past every
// static destructor, so its arenas outlast the frame data lists released at exit.
union immortalList_u {
	constexpr immortalList_u() : list() {}
	~immortalList_u() {}
	zoxRenderCommandList list;
};
constinit immortalList_u s_commandList;

}

zoxRenderCommandList* zoxRender::cCommands = &s_commandList.list;

zoxRenderCommandList::~zoxRenderCommandList() {
	ClearCommands();
	for (frameList_s& list : m_lists) {
		std::free(list.pArena);
		list.pArena = nullptr;
	}
	m_pCurrent = nullptr;
}

void zoxRenderCommandList::Init() {
	m_iFlushRequest.store(FLUSH_NONE);
	for (frameList_s& list : m_lists) {
		// Reserved once for the whole run. A block this large comes straight
		// from the system's fresh pages, and nothing here writes to it, so it
		// costs address space, not memory, until a frame uses it.
		if (!list.pArena) {
			list.pArena = static_cast<uint8_t*>(std::malloc(ARENA_SIZE));
			if (!list.pArena) {
				Fatal("zoxRenderCommandList::Init: Unable to reserve the frame arena\n");
			}
		}
		list.offset.store(0);
		list.pHead = nullptr;
		list.pTail = nullptr;
		list.commandCount.store(0);
	}
	m_bEnabled.store(r_gameThreadRenderCommands.GetBool());
	m_iCurrentIndex = 0;
	m_pCurrent = nullptr;
	Swap();
}

void zoxRenderCommandList::UpdateEnableStatus() {
	m_bEnabled.store(r_gameThreadRenderCommands.GetBool());
}

void zoxRenderCommandList::OnSettingChanged() {
	// Off the main thread, or while commands run, the game thread may be
	// recording; the next Swap takes the value instead.
	if (zoxPlatform::cThread->IsInMainThread() && m_iExecuting == 0) {
		UpdateEnableStatus();
	}
}

void zoxRenderCommandList::Swap() {
	zoxAssert(m_lists[0].pArena && m_lists[1].pArena);
	if (!m_lists[0].pArena || !m_lists[1].pArena) {
		return;
	}
	if (m_pCurrent) {
		m_iRecordedMemory = m_pCurrent->offset.load();
		if (m_pStats) {
			m_pStats->SetCommandMemory(m_iRecordedMemory);
		}
	}
	// The game thread is idle here, so a change of the setting made during
	// the pass can take effect without splitting its drawing.
	UpdateEnableStatus();

	m_iCurrentIndex ^= 1;
	m_pCurrent = &m_lists[m_iCurrentIndex];

	const uintptr_t base = reinterpret_cast<uintptr_t>(m_pCurrent->pArena);
	const uintptr_t aligned = (base + (ALLOCATION_ALIGNMENT - 1)) & ~static_cast<uintptr_t>(ALLOCATION_ALIGNMENT - 1);
	m_pCurrent->offset.store(static_cast<int32_t>(aligned - base));
	// Process ran these commands in the previous pass; their memory is reused.
	m_pCurrent->pHead = nullptr;
	m_pCurrent->pTail = nullptr;
	m_pCurrent->commandCount.store(0);
}

void* zoxRenderCommandList::AllocateFromFrameData(size_t size) {
	frameList_s* list = m_pCurrent;
	if (!list) {
		Fatal("zoxRenderCommandList::AllocateFromFrameData: No frame arena before Init\n");
	}
	// Checked before rounding so that no request can wrap the offset.
	if (size > static_cast<size_t>(ARENA_SIZE)) {
		Fatal(kExceededText);
	}
	const int32_t rounded =
		static_cast<int32_t>((size + (ALLOCATION_ALIGNMENT - 1)) & ~(ALLOCATION_ALIGNMENT - 1));
	const int64_t end = static_cast<int64_t>(list->offset.fetch_add(rounded)) + rounded;
	if (end > ARENA_SIZE) {
		Fatal(kExceededText);
	}
	return list->pArena + (end - rounded);
}

bool zoxRenderCommandList::IsRecordingOnThisThread() const {
	if (!m_bEnabled.load(std::memory_order_relaxed) || !m_pCurrent) {
		return false;
	}
	if (zoxPlatform::cThread->IsInMainThread()) {
		return false;
	}
	return !(zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load());
}

void zoxRenderCommandList::ExecuteAndDiscardSingleCommand(zoxRenderCommandBase* command) {
	if (!command) {
		return;
	}
	destroyCommand_t destroy(command);
	command->Execute();
}

void zoxRenderCommandList::RunCommands(int32_t index) {
	frameList_s& list = m_lists[index & 1];
	++m_iExecuting;
	struct leave_t {
		int32_t& depth;
		~leave_t() { --depth; }
	} leave{m_iExecuting};
	// Each command leaves the list before it runs: a command that flushes
	// (running this list again) or throws leaves the list holding exactly the
	// commands that have not run.
	while (zoxRenderCommandBase* command = list.pHead) {
		list.pHead = command->m_pNext;
		if (!list.pHead) {
			list.pTail = nullptr;
		}
		list.commandCount.fetch_sub(1);
		destroyCommand_t destroy(command);
		command->Execute();
	}
}

void zoxRenderCommandList::Process() {
	struct timer_t {
		zoxRenderCommandStats* stats;
		explicit timer_t(zoxRenderCommandStats* owner) : stats(owner) {
			if (stats) {
				stats->StartCommandTimer();
			}
		}
		~timer_t() {
			if (stats) {
				stats->EndCommandTimer();
			}
		}
	} timer(m_pStats);

	// The list recorded in the previous pass always runs, also in the pass
	// after recording was switched off; with recording off the current list
	// (normally empty) runs as well.
	const bool enabled = m_bEnabled.load();
	// Uploads a load left behind (its wait ran out) come before the
	// commands that may use them; those of a load under way keep their budget.
	zoxRenderLoading& loading = *zoxRender::cLoading;
	if (!loading.Active()) {
		loading.RunAllUploads();
	}
	RunCommands(m_iCurrentIndex ^ 1);
	if (!enabled) {
		RunCommands(m_iCurrentIndex);
	}
}

bool zoxRenderCommandList::InGameThread() const {
	return m_pGameThread && m_pGameThread->InGameThread();
}

void zoxRenderCommandList::FlushCommands() {
	if (!m_bEnabled.load()) {
		return;
	}
	if (InGameThread()) {
		WaitForMainThread();
		return;
	}
	// Any other thread would run device work off the main thread, and against
	// the game thread's appends.
	zoxAssert(zoxPlatform::cThread->IsInMainThread());
	if (!zoxPlatform::cThread->IsInMainThread()) {
		return;
	}
	if (m_pCurrent) {
		RunCommands(m_iCurrentIndex);
	}
}

void zoxRenderCommandList::WaitForMainThread() {
	// The exchange publishes this thread's appends to the main thread.
	m_iFlushRequest.exchange(FLUSH_REQUESTED);
	WakeMainThread();
	const uint64_t start = zoxPlatform::cTimer->GetMilliseconds();
	for (;;) {
		const int32_t state = m_iFlushRequest.load(std::memory_order_acquire);
		if (state == FLUSH_NONE) {
			return;
		}
		if (state == FLUSH_REQUESTED && zoxPlatform::cTimer->GetMilliseconds() - start >= FLUSH_TIMEOUT_MS) {
			// Withdraw the request only if the main thread has not taken it;
			// once it runs the list this thread must not append until it is done.
			int32_t expected = FLUSH_REQUESTED;
			if (m_iFlushRequest.compare_exchange_strong(expected, FLUSH_NONE)) {
				Warn(kHangText);
				return;
			}
			continue;
		}
		zoxPlatform::cTimer->Sleep(1);
	}
}

void zoxRenderCommandList::ProcessFlushedCommands() {
	if (!m_bEnabled.load()) {
		return;
	}
	if (m_pGameThread && m_pGameThread->IsGameThreadStopping()) {
		return;
	}
	// Cheap look first: the main thread calls this in a tight loop.
	if (m_iFlushRequest.load(std::memory_order_relaxed) != FLUSH_REQUESTED) {
		return;
	}
	// The list may use what the load's uploads make: while loading frames
	// still spread them, the request waits for them.
	zoxRenderLoading& loading = *zoxRender::cLoading;
	if (loading.Active() && loading.PendingUploads() > 0) {
		return;
	}
	int32_t expected = FLUSH_REQUESTED;
	if (!m_iFlushRequest.compare_exchange_strong(expected, FLUSH_SERVING)) {
		return;
	}
	struct release_t {
		std::atomic<int32_t>& request;
		// Lets the game thread go on, and publishes what the commands did.
		~release_t() { request.store(FLUSH_NONE, std::memory_order_release); }
	} release{m_iFlushRequest};
	// Left by a load whose wait ran out: they come first all the same.
	loading.RunAllUploads();
	if (m_pCurrent) {
		RunCommands(m_iCurrentIndex);
	}
}

void zoxRenderCommandList::WakeMainThread() {
	m_uWakeCount.fetch_add(1);
	m_uWakeCount.notify_all();
}

void zoxRenderCommandList::DropList(frameList_s& list) {
	zoxRenderCommandBase* command = list.pHead;
	// Detached first: a captured value's destructor may record or run commands.
	list.pHead = nullptr;
	list.pTail = nullptr;
	list.commandCount.store(0);
	while (command) {
		zoxRenderCommandBase* next = command->m_pNext;
		command->~zoxRenderCommandBase();
		command = next;
	}
}

void zoxRenderCommandList::ClearCommands() {
	DropList(m_lists[0]);
	DropList(m_lists[1]);
}
