#include "core/zoxStatManager.h"
#include "core/zoxCoreRegister.h"

#include "core/zoxCommand.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAtomic.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Constant-initialised, so groups built by any static constructor find them.
zoxStatManager::map_t* s_pGroups = nullptr;
zoxStatPainter* s_pPainter = nullptr;

// How many hooks and heaps the overlay has made rows for; both lists only
// grow in normal running, so the counts say where to carry on.
int32_t s_iAdoptedHooks = 0;
int32_t s_iAdoptedHeaps = 0;

struct programGroup_s {
	const char* name;
	const char* title;
};

const programGroup_s programGroups[] = {
	{"engine", "Engine"},
	{"morvane", "Morvane Playloop"},
	{"puppet", "Morvane Player Actor Info"},
	{"gamecore", "Game Core"},
	{"network", "Network"},
	{"resolutionscale", "Resolution Scale"},
	{"subview", "Subviews"},
	{"taggedmem", "Tagged Memory"},
};

const zoxColor titleColour(255, 128, 0, 255);
const zoxColor blockBackground(128, 128, 128, 192);

void RemoveFirst(zoxArray<zoxStatBase*>& list, zoxStatBase* entry) {
	for (uint32_t i = 0; i < list.Length(); ++i) {
		if (list[i] == entry) {
			list.RemoveAt(i, 1);
			return;
		}
	}
}

// The least space between a value and the label after it.
constexpr float VALUE_GAP = 16.0f;

float ValueColumn(zoxStatPainter& painter) {
	return 0.35f * painter.ViewportWidth();
}

const zoxColor& TimeColour(double milliseconds) {
	return milliseconds < 16.0 ? zoxColor::yellow : zoxColor::red;
}

int32_t HookValue(const void* owner) {
	return static_cast<const zoxStatCounterHook*>(owner)->Get();
}

int32_t HeapValue(const void* owner) {
	return static_cast<const zoxTaggedMemBlock*>(owner)->MemoryCounter();
}

// Groups and rows made here are never deleted, like the static ones.
void AdoptHook(zoxStatHook* hook) {
	zoxStatGroup* group = zoxStatManager::FindStatGroup(hook->GetGroup());
	if (!group) {
		group = zoxStatManager::GetProgramGroup(hook->GetGroup());
	}
	if (!group) {
		// A group the program does not list is still shown, titled by its name.
		group = new zoxStatGroup(hook->GetGroup(), hook->GetGroup());
	}
	switch (hook->GetKind()) {
	case zoxStatHook::KIND_PERFORMANCE_TIMER: {
		auto* timer = new zoxStatPerformanceTimer(hook->GetName(), *group);
		static_cast<zoxStatTimerHook*>(hook)->Attach(timer);
		break;
	}
	case zoxStatHook::KIND_MEMORY_COUNTER: {
		auto* counter = new zoxStatMemoryCounter(hook->GetName(), *group);
		counter->SetSource(&HookValue, hook);
		break;
	}
	case zoxStatHook::KIND_BITSTREAM_COUNTER: {
		auto* counter = new zoxStatBitstreamCounter(hook->GetName(), *group);
		counter->SetSource(&HookValue, hook);
		break;
	}
	case zoxStatHook::KIND_SIMPLE_COUNTER:
	default: {
		auto* counter = new zoxStatSimpleCounter(hook->GetName(), *group);
		counter->SetSource(&HookValue, hook);
		break;
	}
	}
}

void AdoptNewRows() {
	int32_t index = 0;
	for (zoxStatHook* hook = zoxStatHook::First(); hook; hook = hook->GetNext(), ++index) {
		if (index >= s_iAdoptedHooks) {
			AdoptHook(hook);
			s_iAdoptedHooks = index + 1;
		}
	}
	const int32_t heaps = zoxTaggedMemory::HeapCount();
	zoxTaggedMemBlock* first = zoxTaggedMemory::FirstHeap();
	if (heaps <= s_iAdoptedHeaps || !first) {
		return;
	}
	zoxStatGroup* group = zoxStatManager::GetProgramGroup("taggedmem");
	for (int32_t id = s_iAdoptedHeaps; id < heaps; ++id) {
		if (zoxTaggedMemBlock* heap = (*first)[id]) {
			auto* counter = new zoxStatMemoryCounter(heap->Name(), *group);
			counter->SetSource(&HeapValue, heap);
		}
	}
	s_iAdoptedHeaps = heaps;
}

zoxStatManager::map_t& Groups() {
	if (!s_pGroups) {
		s_pGroups = new zoxStatManager::map_t();
	}
	return *s_pGroups;
}

void DrawRow(zoxStatPainter& painter, zoxStatBase& entry, float indent, float& y) {
	if (!entry.IsEnabled()) {
		return;
	}
	const float width = 0.75f * painter.ViewportWidth();
	// Rows alternate by position. A row shorter than a pixel would divide by
	// zero, so it counts as an even row.
	const int32_t rowHeight = static_cast<int32_t>(entry.m_fRowHeight);
	const bool even = rowHeight == 0 || (static_cast<int32_t>(y) / rowHeight) % 2 == 0;
	painter.BindWhiteTexture();
	painter.AddQuad(32.0f, y, width, entry.m_fRowHeight, even ? zoxColor(16, 16, 16, 192) : zoxColor(0, 0, 0, 192));
	painter.DrawQuads();
	painter.DrawString(entry.m_name.c_str(), 32.0f + indent, y, zoxColor::green);
	entry.DrawInfo(y);
	y += entry.m_fRowHeight;
	for (uint32_t i = 0; i < entry.m_children.Length(); ++i) {
		DrawRow(painter, *entry.m_children[i], indent + 16.0f, y);
	}
}

void StatCommandHandler() {
	zoxStatManager::StatCommand(zox::cCommands->GetArgc(), zox::cCommands->GetArgv(1));
}

zoxCommandItem s_statCommand("stat", &StatCommandHandler);

}

// GetProgramGroup makes a group and adds it to the statistics' list the
// first time it is asked for: asking for each here makes `stat` list them
// all from start-up.
void zoxCore::RegisterStatGroups() {
	for (const programGroup_s& group : programGroups) {
		zoxStatManager::GetProgramGroup(group.name);
	}
}

// ---------------------------------------------------------------------------
// Rows and groups

zoxStatBase::zoxStatBase(const char* name, zoxStatGroup& group) : m_name(name), m_pGroup(&group) {
	group.m_items.Add(this);
}

zoxStatBase::zoxStatBase(const char* name, zoxStatBase& parent) : m_name(name), m_pParent(&parent) {
	parent.m_children.Add(this);
}

void zoxStatBase::Toggle(bool on) {
	__atomic_store_n(&m_bEnabled, on, __ATOMIC_RELAXED);
	for (uint32_t i = 0; i < m_children.Length(); ++i) {
		m_children[i]->Toggle(on);
	}
}

void zoxStatBase::UnRegister() {
	if (m_pParent) {
		RemoveFirst(m_pParent->m_children, this);
	}
	if (m_pGroup) {
		RemoveFirst(m_pGroup->m_items, this);
	}
	m_pParent = nullptr;
	m_pGroup = nullptr;
}

void zoxStatBase::ChangeParent(zoxStatBase* parent) {
	if (!parent) {
		return;
	}
	UnRegister();
	parent->m_children.Add(this);
	m_pParent = parent;
}

zoxStatGroup::zoxStatGroup(const char* name, const char* title) : m_title(title), m_name(name) {
	zoxStatManager::RegisterStatGroup(this);
}

void zoxStatGroup::Toggle(bool on) {
	m_bEnabled = on;
	for (uint32_t i = 0; i < m_items.Length(); ++i) {
		m_items[i]->Toggle(on);
	}
}

// ---------------------------------------------------------------------------
// Performance timer

zoxStatPerformanceTimer::zoxStatPerformanceTimer(const char* name, zoxStatGroup& group) : zoxStatBase(name, group) {}

zoxStatPerformanceTimer::zoxStatPerformanceTimer(const char* name, zoxStatBase& parent) : zoxStatBase(name, parent) {}

void zoxStatPerformanceTimer::ResetAverage() {
	m_dSumOfTimes = 0.0;
	m_fSampleCount = 1.0f;
	__atomic_store_n(&m_bAveraging, false, __ATOMIC_RELAXED);
}

void zoxStatPerformanceTimer::StartTimer() {
	if (!IsEnabled()) {
		m_bTiming = false;
		ResetAverage();
		return;
	}
	m_qwStartTick = zoxPlatform::cTimer ? zoxPlatform::cTimer->GetPerformanceCounter() : 0;
	m_bTiming = true;
}

void zoxStatPerformanceTimer::EndTimer() {
	// A section that began while the row was hidden has no start tick: its
	// end would count every tick since the counter started.
	const bool timing = m_bTiming;
	m_bTiming = false;
	if (!IsEnabled()) {
		ResetAverage();
		return;
	}
	if (!timing) {
		return;
	}
	const uint64_t now = zoxPlatform::cTimer ? zoxPlatform::cTimer->GetPerformanceCounter() : 0;
	// The drawing thread takes the total while the measuring thread adds to it.
	__atomic_fetch_add(&m_qwAccumulatedTicks, now - m_qwStartTick, __ATOMIC_RELAXED);
	__atomic_fetch_add(&m_iCompletedSections, 1, __ATOMIC_RELAXED);
}

double zoxStatPerformanceTimer::GetMeasuredTime() {
	if (!IsEnabled()) {
		ResetAverage();
		__atomic_store_n(&m_qwAccumulatedTicks, 0, __ATOMIC_RELAXED);
		__atomic_store_n(&m_iCompletedSections, 0, __ATOMIC_RELAXED);
		return 0.0;
	}
	const uint64_t ticks = __atomic_exchange_n(&m_qwAccumulatedTicks, 0, __ATOMIC_RELAXED);
	m_dLastTime = zoxPlatform::cTimer ? zoxPlatform::cTimer->MeasurePerformance(ticks) : 0.0;
	return m_dLastTime;
}

void zoxStatPerformanceTimer::DrawInfo(float y) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	if (!painter) {
		return;
	}
	const double time = GetMeasuredTime();
	// The average starts with the first frame in which a whole section was
	// measured: the frames before it, since the row was shown, hold nothing.
	const bool measured = __atomic_exchange_n(&m_iCompletedSections, 0, __ATOMIC_RELAXED) > 0;
	const bool averaging = measured || __atomic_load_n(&m_bAveraging, __ATOMIC_RELAXED);
	double average = 0.0;
	if (averaging) {
		__atomic_store_n(&m_bAveraging, true, __ATOMIC_RELAXED);
		m_dSumOfTimes += time;
		if (m_fSampleCount <= 0.0f || m_fSampleCount >= 100.0f) {
			m_fSampleCount = 1.0f;
			m_dSumOfTimes = time;
		}
		average = m_dSumOfTimes / static_cast<double>(m_fSampleCount);
	}
	const float x0 = ValueColumn(*painter);
	painter->DrawString("Frame: ", x0, y, zoxColor::green);
	const char* frameText = zoxStatManager::FormatText("%fms", time);
	painter->DrawString(frameText, x0 + 64.0f, y, TimeColour(time));
	// A long time pushes the average along rather than running into it.
	const float averageX = std::max(x0 + 176.0f, x0 + 64.0f + painter->StringWidth(frameText) + VALUE_GAP);
	painter->DrawString("Avg: ", averageX, y, zoxColor::green);
	painter->DrawString(zoxStatManager::FormatText("%fms", average), averageX + 64.0f, y, TimeColour(average));
	if (averaging) {
		m_fSampleCount += 1.0f;
	}
}

// ---------------------------------------------------------------------------
// Counters

void zoxStatSimpleCounter::Set(int32_t value) {
	// An atomic store: no reader needs the old value, and an exchange is a
	// locked instruction in the middle of whatever the owner is counting.
	__atomic_store_n(&m_iValue, value, __ATOMIC_RELEASE);
}

int32_t zoxStatSimpleCounter::Increment() {
	return zoxAtomic::Increment(&m_iValue);
}

int32_t zoxStatSimpleCounter::GetValue() const {
	if (m_pfnSource) {
		return m_pfnSource(m_pSourceOwner);
	}
	// A compare-exchange of 0 with 0 changes nothing and answers the value.
	return zoxAtomic::CompareExchange(const_cast<volatile int32_t*>(&m_iValue), 0, 0);
}

void zoxStatSimpleCounter::SetSource(valueSource_t source, const void* owner) {
	m_pfnSource = source;
	m_pSourceOwner = owner;
}

void zoxStatSimpleCounter::DrawInfo(float y) {
	if (zoxStatPainter* painter = zoxStatManager::GetPainter()) {
		painter->DrawString(zoxStatManager::FormatText("%i", GetValue()), ValueColumn(*painter), y, zoxColor::yellow);
	}
}

void zoxStatSimpleFloatCounter::DrawInfo(float y) {
	if (zoxStatPainter* painter = zoxStatManager::GetPainter()) {
		painter->DrawString(zoxStatManager::FormatText("%f", m_fValue), ValueColumn(*painter), y, zoxColor::yellow);
	}
}

void zoxStatSimpleVector::DrawInfo(float y) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	if (!painter) {
		return;
	}
	const float x0 = ValueColumn(*painter);
	const char* labels[3] = {"X: ", "Y: ", "Z: "};
	const float values[3] = {m_fX, m_fY, m_fZ};
	for (int32_t i = 0; i < 3; ++i) {
		const float x = x0 + 128.0f * static_cast<float>(i);
		painter->DrawString(labels[i], x, y, zoxColor::green);
		painter->DrawString(zoxStatManager::FormatText("%.5f", values[i]), x + 32.0f, y, zoxColor::yellow);
	}
}

void zoxStatMemoryCounter::DrawInfo(float y) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	if (!painter) {
		return;
	}
	const float x0 = ValueColumn(*painter);
	const double kilobytes = static_cast<double>(GetValue()) / 1024.0;
	const char* text = kilobytes < 1024.0 ? zoxStatManager::FormatText("%.2fKB", kilobytes)
		: zoxStatManager::FormatText("%.2fMB", kilobytes / 1024.0);
	painter->DrawString("Usage: ", x0, y, zoxColor::green);
	painter->DrawString(text, x0 + 64.0f, y, zoxColor::yellow);
}

void zoxStatBitstreamCounter::DrawInfo(float y) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	if (!painter) {
		return;
	}
	const float x0 = ValueColumn(*painter);
	// In doubles: eight times a large byte count does not fit 32 bits.
	const double kilobits = static_cast<double>(GetValue()) * 8.0 / 1000.0;
	const char* text = kilobits < 1024.0 ? zoxStatManager::FormatText("%.2fkb", kilobits)
		: zoxStatManager::FormatText("%.2fMb", kilobits / 1000.0);
	painter->DrawString("Usage: ", x0, y, zoxColor::green);
	painter->DrawString(text, x0 + 64.0f, y, zoxColor::yellow);
}

void zoxStatMemoryBlock::DrawInfo(float y) {
	zoxStatPainter* painter = zoxStatManager::GetPainter();
	if (!painter) {
		return;
	}
	// The row's name was drawn just before with the font's atlas bound.
	painter->BindWhiteTexture();
	const float barWidth = 0.75f * painter->ViewportWidth();
	painter->AddQuad(32.0f, y + 20.0f, barWidth, m_fRowHeight - 20.0f, blockBackground);
	const float usable = barWidth - 36.0f;
	if (m_qwTotalSize != 0 && usable > 0.0f && !m_blocks.IsEmpty()) {
		const double total = static_cast<double>(m_qwTotalSize);
		uint32_t queued = 0;
		for (uint32_t i = 0; i < m_blocks.Length(); ++i) {
			const memoryBlock_s& block = m_blocks[i];
			const float width = static_cast<float>(static_cast<double>(block.size) / total * usable);
			if (!(width > 0.0125f)) {
				continue;
			}
			const float x = static_cast<float>(static_cast<double>(block.offset) / total * usable) + 34.0f;
			painter->AddQuad(x, y + 22.0f, width - 1.0f, m_fRowHeight - 24.0f, block.colour);
			painter->AddQuad(x + width - 1.0f, y + 22.0f, 1.0f, m_fRowHeight - 24.0f, zoxColor::white);
			// Bounds the batch on heaps of many blocks.
			if (++queued % 1000 == 0) {
				painter->DrawQuads();
			}
		}
	}
	painter->DrawQuads();
}

// ---------------------------------------------------------------------------
// Manager

void zoxStatManager::RegisterStatGroup(zoxStatGroup* group) {
	Groups().Add(group->m_name, group);
}

zoxStatGroup* zoxStatManager::FindStatGroup(const char* name) {
	zoxStatGroup** group = Groups().Find(name);
	return group ? *group : nullptr;
}

zoxStatGroup* zoxStatManager::GetProgramGroup(const char* name) {
	for (const programGroup_s& entry : programGroups) {
		if (std::strcmp(entry.name, name) != 0) {
			continue;
		}
		if (zoxStatGroup* group = FindStatGroup(name)) {
			return group;
		}
		return new zoxStatGroup(entry.name, entry.title);
	}
	return nullptr;
}

zoxStatManager::map_t& zoxStatManager::GetStatGroups() {
	map_t& groups = Groups();
	AdoptNewRows();
	return groups;
}

const char* zoxStatManager::FormatText(const char* format, ...) {
	static char text[1024];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	return text;
}

void zoxStatManager::DrawAllStats() {
	map_t& groups = GetStatGroups();
	zoxStatPainter* painter = s_pPainter;
	if (!painter) {
		return;
	}
	painter->BeginStats();
	// Below the console's panel while it is down: neither covers the other's text.
	const float freeTop = painter->FreeTop();
	float y = freeTop > 0.0f ? freeTop + 40.0f : 40.0f;
	for (auto& node : groups) {
		zoxStatGroup& group = *node.m_value;
		if (!group.m_bEnabled) {
			continue;
		}
		painter->DrawString(group.m_title.c_str(), 32.0f, y, titleColour);
		y += 20.0f;
		for (uint32_t i = 0; i < group.m_items.Length(); ++i) {
			DrawRow(*painter, *group.m_items[i], 16.0f, y);
		}
	}
	painter->EndStats();
}

void zoxStatManager::StatCommand(int32_t argc, const char* name) {
	map_t& groups = GetStatGroups();
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (argc < 2) {
		if (!app) {
			return;
		}
		app->CPrintf(zoxColor::green, "List of stats:\n");
		for (auto& node : groups) {
			app->CPrintf(zoxColor::cyan, "%s\n", node.m_value->m_name.c_str());
		}
		app->Printf("\n");
		return;
	}
	zoxStatGroup* group = FindStatGroup(name);
	if (!group) {
		zoxPlatform::Warn("%s is not a registered stat group\n", name);
		return;
	}
	group->Toggle(!group->m_bEnabled);
}

void zoxStatManager::SetPainter(zoxStatPainter* painter) {
	s_pPainter = painter;
}

zoxStatPainter* zoxStatManager::GetPainter() {
	return s_pPainter;
}
