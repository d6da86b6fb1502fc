#pragma once
/*
  zoxPlatformTimerSDL: the timer over SDL's timer subsystem, delay and
  performance counter. One static object, reached through zoxPlatform::cTimer.
*/
#include "platform/zoxPlatformTimer.h"

class zoxPlatformTimerSDL : public zoxPlatformTimer {
public:
	constexpr zoxPlatformTimerSDL() = default;

	void Init() override;
	void Sleep(unsigned milliseconds) override;
	void SleepMicroseconds(uint64_t microseconds) override;
	uint64_t GetPerformanceCounter() override;
	uint64_t GetPerformanceFrequency() override;
	double MeasurePerformance(uint64_t ticks) override;
};
