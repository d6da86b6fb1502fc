#include "platform/sdl/zoxPlatformTimerSDL.h"

#include <SDL.h>

#include <chrono>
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
