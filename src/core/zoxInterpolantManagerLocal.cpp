#include "core/zoxInterpolantManagerLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxParallelJobManager.h"
#include "core/zoxStatHooks.h"
#include "platform/zoxPlatformTimer.h"

#include <cmath>

zoxCvar cl_interpolation("cl_interpolation", CVF_BOOL | CVF_CONFIG, "1",
	"Enables interpolation (for high FPS and 144hz users)");

namespace {

zoxInterpolantManagerLocal g_interpolantManagerLocal;

zoxStatTimerHook s_interpolateTime("engine", "Interpolate Time");
zoxStatCounterHook s_totalInterpolants("engine", "Total Interpolants");

// Allocated on the first blend and reused every frame after.
zoxParallelJobList* s_pJobList = nullptr;
// Written before the list is submitted; the jobs only read it.
float s_fFraction = 0.0f;

uint64_t Now() {
	return zoxPlatform::cTimer->GetMilliseconds();
}

}

zoxInterpolantManager* zox::cInterpolantManager = &g_interpolantManagerLocal;

zoxInterpolantManagerLocal& zoxInterpolantManagerLocal::Program() {
	return g_interpolantManagerLocal;
}

zoxInterpolantManagerLocal::~zoxInterpolantManagerLocal() {
	// Leave no interpolant pointing into a list that is gone.
	while (!m_interpolants.IsListEmpty()) {
		m_interpolants.NextNode()->Remove();
	}
}

void zoxInterpolantManagerLocal::AddInterpolant(zoxInterpolantBase& interpolant) {
	// After the last node: the list keeps registration order.
	interpolant.GetLink().AddToList(*m_interpolants.PrevNode());
}

uint32_t zoxInterpolantManagerLocal::GetNumInterpolants() const {
	uint32_t count = 0;
	for (const zoxLinklist<zoxInterpolantBase>* node = m_interpolants.NextNode(); node != &m_interpolants;
		node = node->NextNode()) {
		count++;
	}
	return count;
}

void zoxInterpolantManagerLocal::UpdateRate(int32_t ticksPerSecond) {
	m_fRate = static_cast<float>(ticksPerSecond) * 100.0f / 100000.0f;
}

void zoxInterpolantManagerLocal::SaveMilliseconds() {
	const uint64_t now = Now();
	m_tickStart = now;
	const float rate = m_fRate;
	if (!(rate > 0.0f) || !std::isfinite(rate)) {
		// No rate yet: no tick length to blend over.
		m_nextTick = now;
		m_tickLength = 0;
		return;
	}
	const float next = (static_cast<float>(now) * rate + 1.0f) / rate;
	m_nextTick = static_cast<uint64_t>(next);
	// Single precision can put the next tick at or before now once the clock
	// has run long enough; a difference below 0 would wrap to an endless tick.
	m_tickLength = m_nextTick > now ? m_nextTick - now : 0;
}

void zoxInterpolantManagerLocal::StartDisplay() {
	m_displayStart = Now();
}

void zoxInterpolantManagerLocal::EndDisplay() {
	m_lastDisplayDuration = Now() - m_displayStart;
}

float zoxInterpolantManagerLocal::GetInterpolationFraction() {
	if (m_tickLength == 0) {
		return 1.0f;
	}
	const uint64_t elapsed = Now() - m_tickStart + m_lastDisplayDuration;
	float fraction = static_cast<float>(elapsed) * 65536.0f / static_cast<float>(m_tickLength) * (1.0f / 65536.0f);
	if (fraction > 1.0f) {
		fraction = 1.0f;
	}
	return fraction;
}

void zoxInterpolantManagerLocal::SavePreviousValues() {
	for (zoxLinklist<zoxInterpolantBase>* node = m_interpolants.NextNode(); node != &m_interpolants;
		node = node->NextNode()) {
		node->Owner()->SaveValue();
	}
}

void zoxInterpolantManagerLocal::InterpolateJob(void* data) {
	static_cast<zoxInterpolantBase*>(data)->Interpolate(s_fFraction);
	s_totalInterpolants.Increment();
}

void zoxInterpolantManagerLocal::Interpolate() {
	s_interpolateTime.StartTimer();
	s_totalInterpolants.Set(0);

	if (s_pJobList == nullptr) {
		s_pJobList = zox::cJobManager->AllocateJobList(JOB_LIST_TYPE_INTERPOLATION, JOB_PRIORITY_MEDIUM,
			zoxParallelJobList::UNLIMITED_JOBS, 0);
	}

	if (cl_interpolation.GetBool()) {
		for (zoxLinklist<zoxInterpolantBase>* node = m_interpolants.NextNode(); node != &m_interpolants;
			node = node->NextNode()) {
			s_pJobList->AddJob(&InterpolateJob, node->Owner());
		}
		s_fFraction = GetInterpolationFraction();
		s_pJobList->Submit(nullptr, zoxParallelJobList::PARALLELISM_DEFAULT);
		s_pJobList->Wait();
	} else {
		for (zoxLinklist<zoxInterpolantBase>* node = m_interpolants.NextNode(); node != &m_interpolants;
			node = node->NextNode()) {
			node->Owner()->Reset();
		}
	}

	s_interpolateTime.EndTimer();
}
