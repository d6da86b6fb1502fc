/*
 * Gathers each stage's latest end, summed work and note count in relaxed atomics, so threads can
 * report side by side. Scoped timers feed Note, and Split later cuts the time up to the first
 * frame into consecutive shares. Watch has to come before a timer is built, since one built
 * earlier records nothing.
 */
#include "core/zoxLoadStages.h"

#include "platform/zoxPlatformTimer.h"

#include <algorithm>

namespace {
zoxLoadStages g_cLoadStages;
}

zoxLoadStages* zox::cLoadStages = &g_cLoadStages;

void zoxLoadStages::Watch() {
	for (int32_t stage = 0; stage < STAGE_COUNT; ++stage) {
		m_dLastEnd[stage].store(0.0, std::memory_order_relaxed);
		m_iWorkNanoseconds[stage].store(0, std::memory_order_relaxed);
		m_iCount[stage].store(0, std::memory_order_relaxed);
	}
	m_bWatching.store(true, std::memory_order_relaxed);
}

void zoxLoadStages::Stop() {
	m_bWatching.store(false, std::memory_order_relaxed);
}

void zoxLoadStages::Note(stage_e stage, double start, double end) {
	if (!Watching() || stage < 0 || stage >= STAGE_COUNT) {
		return;
	}
	double last = m_dLastEnd[stage].load(std::memory_order_relaxed);
	// A failed exchange reloads last, so the loop ends once another thread has stored a later end.
	while (end > last && !m_dLastEnd[stage].compare_exchange_weak(last, end, std::memory_order_relaxed)) {
	}
	const double seconds = end > start ? end - start : 0.0;
	m_iWorkNanoseconds[stage].fetch_add(static_cast<int64_t>(seconds * 1e9), std::memory_order_relaxed);
	m_iCount[stage].fetch_add(1, std::memory_order_relaxed);
}

double zoxLoadStages::LastEnd(stage_e stage) const {
	return m_dLastEnd[stage].load(std::memory_order_relaxed);
}

double zoxLoadStages::WorkSeconds(stage_e stage) const {
	return static_cast<double>(m_iWorkNanoseconds[stage].load(std::memory_order_relaxed)) * 1e-9;
}

int32_t zoxLoadStages::Count(stage_e stage) const {
	return m_iCount[stage].load(std::memory_order_relaxed);
}

zoxLoadStages::split_s zoxLoadStages::Split(double begin, double firstFrame) const {
	split_s split{};
	// Keeps the upper bound from falling below begin, which std::clamp does not allow.
	const double last = std::max(begin, firstFrame);
	double from = begin;
	for (int32_t stage = 0; stage < STAGE_COUNT; ++stage) {
		// An end before the previous stage's adds nothing: from 10, successive ends of 12, 11 and
		// 15 give 2000, 0 and 3000 ms if the first frame comes later.
		const double end = std::clamp(LastEnd(static_cast<stage_e>(stage)), from, last);
		split.stageMs[stage] = (end - from) * 1000.0;
		from = end;
	}
	split.firstFrameMs = (last - from) * 1000.0;
	return split;
}

zoxLoadStageTimer::zoxLoadStageTimer(zoxLoadStages::stage_e stage)
	: m_stage(stage), m_bTimed(zox::cLoadStages->Watching() && zoxPlatform::cTimer) {
	if (m_bTimed) {
		m_dStart = zoxPlatform::cTimer->GetSeconds();
	}
}

zoxLoadStageTimer::~zoxLoadStageTimer() {
	if (m_bTimed && zoxPlatform::cTimer) {
		zox::cLoadStages->Note(m_stage, m_dStart, zoxPlatform::cTimer->GetSeconds());
	}
}
