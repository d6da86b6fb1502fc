#pragma once
/*
  zoxInterpolantManagerLocal: the interpolation service over the job system;
  the one static object behind zox::cInterpolantManager (Program()).

  - The registered interpolants form a circular list in registration order;
    owners append and unlink them (zoxInterpolant::Register, Unregister).
  - Blending runs as one job list, allocated from zox::cJobManager on the
    first Interpolate (interpolation type, JOB_PRIORITY_MEDIUM, no limit on
    jobs, no sync points) and reused every frame: one job per interpolant.
  - Statistics in the group "engine": the performance timer
    "Interpolate Time" around Interpolate and the counter
    "Total Interpolants" of the interpolants blended by the last Interpolate.
  - cl_interpolation (defined with it): 0 shows the live values.

  Timing (all whole milliseconds of the platform timer):
  - UpdateRate(r): rate = r × 100 / 100000 ticks per millisecond, in single
    precision.
  - SaveMilliseconds: the tick starts now; the next tick is at
    (now × rate + 1) / rate, now taken in single precision (so the result
    coarsens as the running time grows), truncated; the tick length is the
    difference.
  - GetInterpolationFraction: (now − tick start + last display duration)
    × 65536 ÷ tick length × 1/65536, at most 1.
  Where that arithmetic cannot give a length (no rate yet, or a next tick
  that single precision puts at or before now), the fraction shows the live
  values rather than dividing by nothing or by a wrapped length.

  Threads: see zoxInterpolantManager.
*/
#include "core/zoxInterpolant.h"
#include "core/zoxInterpolantManager.h"
#include "framework/zoxLinklist.h"

#include <cstdint>

class zoxCvar;
class zoxParallelJobList;

extern zoxCvar cl_interpolation;

class zoxInterpolantManagerLocal : public zoxInterpolantManager {
public:
	zoxInterpolantManagerLocal() = default;
	~zoxInterpolantManagerLocal();

	zoxInterpolantManagerLocal(const zoxInterpolantManagerLocal&) = delete;
	zoxInterpolantManagerLocal& operator=(const zoxInterpolantManagerLocal&) = delete;

	// The program's service, the object zox::cInterpolantManager points at.
	static zoxInterpolantManagerLocal& Program();

	void SavePreviousValues() override;
	void Interpolate() override;
	void SaveMilliseconds() override;
	void StartDisplay() override;
	void EndDisplay() override;
	void UpdateRate(int32_t ticksPerSecond) override;
	float GetInterpolationFraction() override;

	// Appends at the end of the list (an interpolant in a list leaves it first).
	void AddInterpolant(zoxInterpolantBase& interpolant);
	// AddInterpolant of each in turn (at most MAX_ADDED_TOGETHER), linked as
	// one run: for owners that register several at every spawn.
	static constexpr uint32_t MAX_ADDED_TOGETHER = 16;
	void AddInterpolants(zoxInterpolantBase* const* interpolants, uint32_t count) {
		zoxAssert(count <= MAX_ADDED_TOGETHER);
		zoxLinklist<zoxInterpolantBase>* links[MAX_ADDED_TOGETHER];
		count = count < MAX_ADDED_TOGETHER ? count : MAX_ADDED_TOGETHER;
		for (uint32_t i = 0; i < count; ++i) {
			links[i] = &interpolants[i]->GetLink();
			// A pooled owner's interpolants left the list when it died: the
			// unlink's chained stores are skipped for them.
			if (links[i]->InList()) {
				links[i]->Remove();
			}
		}
		// The end is found once the run has left the list.
		zoxLinklist<zoxInterpolantBase>::InsertRunAfter(*m_interpolants.PrevNode(), links, count);
	}
	uint32_t GetNumInterpolants() const;

	uint64_t GetTickStart() const { return m_tickStart; }
	uint64_t GetTickLength() const { return m_tickLength; }
	uint64_t GetNextTick() const { return m_nextTick; }
	uint64_t GetLastDisplayDuration() const { return m_lastDisplayDuration; }
	float GetRate() const { return m_fRate; }

private:
	static void InterpolateJob(void* data);

	zoxLinklist<zoxInterpolantBase> m_interpolants;
	uint64_t m_displayStart = 0;
	uint64_t m_lastDisplayDuration = 0;
	uint64_t m_tickStart = 0;
	uint64_t m_tickLength = 0;
	uint64_t m_nextTick = 0;
	float m_fRate = 0.0f;
};
