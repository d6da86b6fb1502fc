// The program itself (its engine, its game and data pack, the sound device)
// started as the program starts, with its frame loop driven here instead of
// forever: a number of frames in each of three states, the base state, the
// console open, the console open with the statistics group "engine" shown.
// For each it prints the process's processor time per frame (every thread,
// the driver's too), the frames per second against the cap, the main
// thread's share, and the engine's own threads' (jobs, game, music, loaders)
// as a fraction of one core. The program frame benchmark runs it beside the
// minimal frame loop.
//
//   MorvanethFrameProbe [-level] <cap> <warm-up frames> <frames> [program arguments]
//
// With -level it measures one state instead: the level "alpha" loaded with
// "map alpha" and played with the forward key held, the bike flying through
// it, after the load and the warm-up frames; its line is "state level ...".
//
// It lives beside the program, since the program finds its data pack in the
// folder it runs from.
#include "core/zoxCommand.h"
#include "core/zoxConsole.h"
#include "core/zoxCvarManager.h"
#include "core/zoxGameLoop.h"
#include "core/zoxCvar.h"
#include "core/zoxStatManager.h"
#include "core/engine/zoxEngineLocal.h"
#include "game/framework/zoxGameLocal.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformImports.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxLoadFrameTimes.h"
#include "social/zoxSocialManager.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern zoxCvar cl_engineFPS;

namespace {

bool s_level = false;
int s_cap = 60;
int s_warmUp = 60;
int s_frames = 300;
zoxPlatformImports s_imports;

double ProcessCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ThreadCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The engine's own threads by the names it gives them.
bool EngineThread(const char* name) {
	return std::strncmp(name, "zthread_", 8) == 0 || std::strcmp(name, "game_thread") == 0 ||
		std::strcmp(name, "music_thread") == 0 || std::strncmp(name, "async_", 6) == 0;
}

// Clock ticks used by the engine's own threads so far, from /proc/self/task.
long EngineThreadTicks() {
	long ticks = 0;
	DIR* tasks = opendir("/proc/self/task");
	if (!tasks) {
		return 0;
	}
	while (dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.') {
			continue;
		}
		const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
		std::FILE* file = std::fopen(path.c_str(), "r");
		if (!file) {
			continue;
		}
		char line[1024] = {};
		const size_t length = std::fread(line, 1, sizeof(line) - 1, file);
		std::fclose(file);
		line[length] = 0;
		// "pid (comm) state ..." with utime and stime the 14th and 15th fields.
		char* open = std::strchr(line, '(');
		char* close = std::strrchr(line, ')');
		if (!open || !close) {
			continue;
		}
		*close = 0;
		const bool engine = EngineThread(open + 1);
		char* field = close + 2;
		long utime = 0;
		long stime = 0;
		if (engine && std::sscanf(field, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) == 2) {
			ticks += utime + stime;
		}
	}
	closedir(tasks);
	return ticks;
}

void RunFrames(zoxEngineLocal& engine, int frames) {
	const int32_t first = engine.m_iFrameCount;
	while (engine.m_iFrameCount - first < frames) {
		engine.RunFramePass();
	}
}

void Measure(zoxEngineLocal& engine, const char* state) {
	RunFrames(engine, s_warmUp);
	const double cpu = ProcessCpuSeconds();
	const double mainThread = ThreadCpuSeconds();
	const long engineTicks = EngineThreadTicks();
	const auto start = std::chrono::steady_clock::now();
	RunFrames(engine, s_frames);
	const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	const double engineThreads =
		static_cast<double>(EngineThreadTicks() - engineTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
	std::printf("state %s frames %d cpu_ms_per_frame %.4f fps %.3f main_ms_per_frame %.4f engine_threads_core %.4f\n",
		state, s_frames, (ProcessCpuSeconds() - cpu) * 1000.0 / s_frames, s_frames / wall,
		(ThreadCpuSeconds() - mainThread) * 1000.0 / s_frames, engineThreads);
	std::fflush(stdout);
}

// The level loaded and flown through with the forward key ("w") held.
void MeasureLevel(zoxEngineLocal& engine) {
	zox::cCvars->Get("r_loadframetimes")->Force("1");
	const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
	// A map asked for before the title screen is shown would be replaced by it.
	while (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_TITLESCREEN &&
		std::chrono::steady_clock::now() < limit) {
		engine.RunFramePass();
	}
	zox::cCommands->Execute("map alpha");
	// A level that never shows ends the probe without its line.
	while (zoxRender::cLoadFrameTimes->FirstLevelFrameMs() <= 0.0) {
		if (std::chrono::steady_clock::now() > limit) {
			return;
		}
		engine.RunFramePass();
	}
	inputEvent_s forward{};
	forward.type = inputEvent_s::KEY_DOWN;
	forward.data1 = 'w';
	zox::cGame->ProcessInput(&forward);
	Measure(engine, "level");
}

void RunProbe() {
	auto& engine = static_cast<zoxEngineLocal&>(*zox::cEngine);
	engine.BeginRunGame();
	cl_engineFPS.Force(std::to_string(s_cap).c_str());
	std::printf("window %d %d\n", zoxPlatform::cApp->m_iWidth, zoxPlatform::cApp->m_iHeight);
	// Start-up's loading settles first.
	RunFrames(engine, s_warmUp);
	if (s_level) {
		MeasureLevel(engine);
		engine.Shutdown();
		return;
	}
	Measure(engine, "base");

	// As the frame loop hands a key press over, between passes.
	inputEvent_s open{};
	open.type = inputEvent_s::KEY_DOWN;
	open.data1 = zoxConsole::KEY_BACKQUOTE;
	zox::cConsole->ProcessInput(&open);
	Measure(engine, "console");

	zoxStatManager::StatCommand(2, "engine");
	Measure(engine, "console_overlay");
	engine.Shutdown();
}

}

int main(int argc, char** argv) {
	s_level = argc > 1 && std::strcmp(argv[1], "-level") == 0;
	const int first = s_level ? 2 : 1;
	if (argc < first + 3) {
		std::fprintf(stderr, "usage: %s [-level] <cap> <warm-up frames> <frames> [program arguments]\n", argv[0]);
		return 2;
	}
	s_cap = std::atoi(argv[first]);
	s_warmUp = std::atoi(argv[first + 1]);
	s_frames = std::atoi(argv[first + 2]);
	std::vector<const char*> arguments{argv[0]};
	for (int i = first + 3; i < argc; ++i) {
		arguments.push_back(argv[i]);
	}
	// The program's record with the frame loop swapped for the probe's.
	s_imports = zoxPlatform::Imports();
	s_imports.engine.runGame = &RunProbe;
	zoxPlatform::SetImports(&s_imports);
	zoxSocial::cManager->Init();
	zoxPlatform::cApp->Main(static_cast<int>(arguments.size()), arguments.data());
	return 0;
}
