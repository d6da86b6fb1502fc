#include "platform/sdl/zoxPlatformTimerSDL.h"

#include <SDL.h>

#include <chrono>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <thread>

namespace {
constinit zoxPlatformTimerSDL g_cTimerSDL;
}

zoxPlatformTimer* zoxPlatform::cTimer = &g_cTimerSDL;

void zoxPlatformTimerSDL::Init() {
	SDL_InitSubSystem(SDL_INIT_TIMER);
}

void zoxPlatformTimerSDL::Sleep(unsigned milliseconds) {
	SDL_Delay(milliseconds);
}

void zoxPlatformTimerSDL::SleepMicroseconds(uint64_t microseconds) {
#if defined(__linux__)
	// The system lets a sleep run up to 50 us long by default so that it can
	// bundle wake-ups; a thread that paces frames with short sleeps asks
	// for its wake-ups on time instead (once per thread).
	thread_local bool precise = false;
	if (!precise) {
		prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
		precise = true;
	}
#endif
	// SDL 2 sleeps in whole milliseconds only.
	std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

uint64_t zoxPlatformTimerSDL::GetPerformanceCounter() {
	return SDL_GetPerformanceCounter();
}

uint64_t zoxPlatformTimerSDL::GetPerformanceFrequency() {
	return SDL_GetPerformanceFrequency();
}

double zoxPlatformTimerSDL::MeasurePerformance(uint64_t ticks) {
	const uint64_t frequency = GetPerformanceFrequency();
	if (frequency == 0) {
		return 0.0;
	}
	return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency);
}
