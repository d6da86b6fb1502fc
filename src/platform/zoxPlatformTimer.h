#pragma once
/*
  zoxPlatformTimer: the engine's clocks. GetMilliseconds and GetSeconds count
  on the steady clock from the first call of each (each has its own base time,
  so the first call of either answers 0); the performance counter is the
  back end's high-resolution tick source. One static object implements it and
  is reached through zoxPlatform::cTimer.

  Threads: GetMilliseconds, GetSeconds and Sleep from any thread; the rest
  from the main thread. The base times are set once by a thread-safe one-time
  initialisation.
*/
#include <cstdint>

class zoxPlatformTimer {
public:
	virtual ~zoxPlatformTimer() = default;

	virtual void Init() {}
	// 0 yields the processor.
	virtual void Sleep(unsigned milliseconds) {}
	// A sleep finer than a millisecond, for the frame loop's pacing.
	virtual void SleepMicroseconds(uint64_t microseconds) {}
	// Whole milliseconds since the first call of this operation.
	virtual uint64_t GetMilliseconds() { return SteadyMilliseconds(); }
	// Whole microseconds since the first call of this operation, in seconds.
	virtual double GetSeconds() { return SteadySeconds(); }
	virtual uint64_t GetPerformanceCounter() { return 0; }
	// Ticks of GetPerformanceCounter per second.
	virtual uint64_t GetPerformanceFrequency() { return 0; }
	// Counter ticks in milliseconds.
	virtual double MeasurePerformance(uint64_t ticks) { return 0.0; }

protected:
	// The steady clock from its own first call; no key function, so callers
	// below this layer link without it.
	static uint64_t SteadyMilliseconds();
	static double SteadySeconds();
};

namespace zoxPlatform {
extern zoxPlatformTimer* cTimer;
}
