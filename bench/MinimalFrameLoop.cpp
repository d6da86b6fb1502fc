// The least a frame of this program can cost: an SDL window with an OpenGL
// 3.2 core context (the attributes the engine asks for), an OpenAL device and
// context held open, and a frame loop that polls the window's events, clears
// and presents, capped the way the engine caps its frames (an absolute
// deadline one frame length after the last, slept to in one go; a stall of up
// to four frames is caught up, a longer one starts the schedule again). The
// program frame benchmark runs it beside the engine as the reference.
//
//   zox_minimal_frame_loop <width> <height> <cap> <warm-up frames> <frames>
//
// Prints "reference frames <n> cpu_ms_per_frame <ms> fps <fps>", the
// process's processor time (every thread: the driver's too) per frame, and
// each group of threads' per frame, "reference_threads main <ms> llvmpipe
// <ms> ..." (ThreadTimes.h).
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>

#include "ThreadTimes.h"

#include <sys/prctl.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

using glClearColor_t = void (*)(float, float, float, float);
using glClear_t = void (*)(unsigned);
constexpr unsigned GL_COLOR_BUFFER_BIT_VALUE = 0x4000;
constexpr unsigned GL_DEPTH_BUFFER_BIT_VALUE = 0x0100;
constexpr unsigned GL_STENCIL_BUFFER_BIT_VALUE = 0x0400;

double ProcessCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds() {
	return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}

int main(int argc, char** argv) {
	if (argc != 6) {
		std::fprintf(stderr, "usage: %s <width> <height> <cap> <warm-up frames> <frames>\n", argv[0]);
		return 2;
	}
	const int width = std::atoi(argv[1]);
	const int height = std::atoi(argv[2]);
	const double frameSeconds = 1.0 / std::atof(argv[3]);
	const int warmUp = std::atoi(argv[4]);
	const int frames = std::atoi(argv[5]);

	ALCdevice* device = alcOpenDevice(nullptr);
	ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
	if (!context || !alcMakeContextCurrent(context)) {
		std::fprintf(stderr, "no OpenAL device\n");
		return 1;
	}
	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
		std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 32);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	SDL_Window* window = SDL_CreateWindow("minimal frame loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
		height, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
	SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
	if (!gl) {
		std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetSwapInterval(0);
	const auto clearColor = reinterpret_cast<glClearColor_t>(SDL_GL_GetProcAddress("glClearColor"));
	const auto clear = reinterpret_cast<glClear_t>(SDL_GL_GetProcAddress("glClear"));
	clearColor(0.0f, 0.0f, 0.0f, 1.0f);
	// As the engine's timer: wake-ups on time rather than bundled.
	prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

	double nextFrame = Seconds();
	int frame = 0;
	double cpuStart = 0.0;
	double wallStart = 0.0;
	std::map<pid_t, zoxThreadTimes::thread_s> threadsBefore;
	bool running = true;
	while (running && frame < warmUp + frames) {
		const double now = Seconds();
		if (now < nextFrame) {
			std::this_thread::sleep_for(
				std::chrono::microseconds(static_cast<int64_t>(std::ceil((nextFrame - now) * 1e6))));
			continue;
		}
		nextFrame += frameSeconds;
		if (nextFrame <= now - 4.0 * frameSeconds) {
			nextFrame = now + frameSeconds;
		}
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
			running = event.type != SDL_QUIT;
		}
		clear(GL_COLOR_BUFFER_BIT_VALUE | GL_DEPTH_BUFFER_BIT_VALUE | GL_STENCIL_BUFFER_BIT_VALUE);
		SDL_GL_SwapWindow(window);
		if (++frame == warmUp) {
			cpuStart = ProcessCpuSeconds();
			wallStart = Seconds();
			threadsBefore = zoxThreadTimes::Read();
		}
	}
	const double cpu = ProcessCpuSeconds() - cpuStart;
	const double wall = Seconds() - wallStart;
	const std::map<pid_t, zoxThreadTimes::thread_s> threadsAfter = zoxThreadTimes::Read();
	std::printf("reference frames %d cpu_ms_per_frame %.4f fps %.3f\n", frames, cpu * 1000.0 / frames, frames / wall);
	zoxThreadTimes::Print("reference_threads", threadsBefore, threadsAfter, frames);

	SDL_GL_DeleteContext(gl);
	SDL_DestroyWindow(window);
	SDL_Quit();
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);
	return running ? 0 : 1;
}
