// The program's processor time per frame at a 60 fps cap, against the least
// such a frame can cost. Each repetition runs, as processes of their own on the
// same display with OpenAL Soft's null output:
//   - the reference, zox_minimal_frame_loop: an SDL window with an OpenGL
//     context, an OpenAL device and context open, clear and present, capped
//     like the engine;
//   - the program itself, MorvanethFrameProbe: its engine, game and data pack
//     started as the program starts, run for the same number of frames in the
//     base state, with the console open, and with the console and the
//     statistics overlay "engine".
// Both count every thread of their process (the software rasteriser's too),
// at the same window size. The figures are the medians of the repetitions:
// cpu_ms (per frame), base_vs_minimal, console_vs_base, overlay_vs_base,
// fps_vs_cap (the slowest state), and engine_threads_core, the engine's own
// threads (jobs, game, music, loaders) as a fraction of one core in the base
// state, where the game only waits. Needs a display (make bench runs under
// xvfb-run); without one the benchmark reports an error and skips.
#include "ScopedFolder.h"
#include "ThreadTimes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ProgramFrameBench {

namespace {

constexpr int CAP = 60;
// The window of the other frame benchmarks: the engine's own work, not the
// software rasteriser's fill, is what the figures are about.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int WARM_UP_FRAMES = 60;
constexpr int FRAMES = 180;
constexpr int REPETITIONS = 3;

// Runs a program in folder with the environment plus extra, and answers its
// standard output (empty when it failed).
std::string RunProgram(const std::string& folder, const std::vector<std::string>& arguments,
	const std::vector<std::string>& extra) {
	int pipes[2];
	if (pipe(pipes) != 0) {
		return {};
	}
	std::vector<std::string> environment(extra);
	for (char** variable = environ; *variable; ++variable) {
		environment.emplace_back(*variable);
	}
	std::vector<char*> envp;
	for (std::string& variable : environment) {
		envp.push_back(variable.data());
	}
	envp.push_back(nullptr);
	std::vector<std::string> argumentCopies(arguments);
	std::vector<char*> argv;
	for (std::string& argument : argumentCopies) {
		argv.push_back(argument.data());
	}
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, pipes[0]);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	const std::string previous = std::filesystem::current_path().string();
	// posix_spawn has no working folder of its own in this C library's version.
	std::filesystem::current_path(folder);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
	std::filesystem::current_path(previous);
	posix_spawn_file_actions_destroy(&actions);
	close(pipes[1]);
	std::string output;
	if (spawned == 0) {
		char buffer[4096];
		for (ssize_t got; (got = read(pipes[0], buffer, sizeof(buffer))) > 0;) {
			output.append(buffer, static_cast<size_t>(got));
		}
		int status = 0;
		waitpid(child, &status, 0);
	}
	close(pipes[0]);
	return output;
}

// The numbers after each key on the lines that start with prefix, as
// "<line's first word after prefix>.<key>" (or "<key>" for a line of no name).
void ReadFigures(const std::string& output, const char* prefix, bool named, std::map<std::string, double>& figures) {
	std::istringstream lines(output);
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind(prefix, 0) != 0) {
			continue;
		}
		std::istringstream words(line.substr(std::strlen(prefix)));
		std::string name;
		if (named) {
			words >> name;
			name += ".";
		}
		std::string key;
		double value = 0.0;
		while (words >> key >> value) {
			figures[name + key] = value;
		}
	}
}

double Median(std::vector<double> values) {
	std::sort(values.begin(), values.end());
	return values.empty() ? 0.0 : values[values.size() / 2];
}

// The window size the probe names on its line "window <width> <height>".
bool ReadWindow(const std::string& output, int& width, int& height) {
	const size_t at = output.find("\nwindow ");
	return at != std::string::npos && std::sscanf(output.c_str() + at + 1, "window %d %d", &width, &height) == 2;
}

// The minimal loop's figures at the probe's window and cap into minimal;
// false when it did not run (the benchmark is then skipped with why).
bool RunMinimalLoop(benchmark::State& state, int width, int height, int cap, int warmUp, int frames,
	const std::vector<std::string>& environment, std::map<std::string, double>& minimal) {
	const std::string reference = RunProgram(".",
		{ZOX_MINIMAL_FRAME_LOOP, std::to_string(width), std::to_string(height), std::to_string(cap),
			std::to_string(warmUp), std::to_string(frames)},
		environment);
	ReadFigures(reference, "reference ", false, minimal);
	ReadFigures(reference, "reference_threads ", false, minimal);
	if (minimal.count("cpu_ms_per_frame") == 0) {
		state.SkipWithError("the minimal frame loop did not run (no display?)");
		return false;
	}
	return true;
}

// The probe's state and thread lines into figures, and its window; false
// when the figure that says the probe got through is missing (the
// benchmark is then skipped with the probe's last words).
bool ReadProbe(benchmark::State& state, const std::string& program, const char* through, const char* failure,
	std::map<std::string, double>& figures, int& width, int& height) {
	ReadFigures(program, "state ", true, figures);
	ReadFigures(program, "threads ", true, figures);
	if (!ReadWindow(program, width, height) || figures.count(through) == 0) {
		// The program's last words say where it stopped.
		const std::string said =
			std::string(failure) + " (no display?): " + program.substr(program.size() > 300 ? program.size() - 300 : 0);
		state.SkipWithError(said.c_str());
		return false;
	}
	return true;
}

void BM_ProgramFrame(benchmark::State& state) {
	scopedFolder_t user(std::filesystem::temp_directory_path() / ("zox-program-frame-" + std::to_string(getpid())));
	const std::vector<std::string> environment = {"ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.Path().string()};
	std::map<std::string, std::vector<double>> runs;
	for (auto _ : state) {
		for (int repetition = 0; repetition < REPETITIONS; ++repetition) {
			std::map<std::string, double> figures;
			const std::string program = RunProgram(ZOX_FRAME_PROBE_DIR,
				{ZOX_FRAME_PROBE, std::to_string(CAP), std::to_string(WARM_UP_FRAMES), std::to_string(FRAMES),
					"-window", "-width", std::to_string(WIDTH), "-height", std::to_string(HEIGHT), "+g_showintromovie", "0"},
				environment);
			ReadFigures(program, "state ", true, figures);
			int width = 0;
			int height = 0;
			if (!ReadWindow(program, width, height) || figures.count("console_overlay.cpu_ms_per_frame") == 0) {
				state.SkipWithError("the program did not run its frames (no display?)");
				return;
			}
			const std::string reference = RunProgram(".",
				{ZOX_MINIMAL_FRAME_LOOP, std::to_string(width), std::to_string(height), std::to_string(CAP),
					std::to_string(WARM_UP_FRAMES), std::to_string(FRAMES)},
				environment);
			std::map<std::string, double> minimal;
			ReadFigures(reference, "reference ", false, minimal);
			if (minimal.count("cpu_ms_per_frame") == 0) {
				state.SkipWithError("the minimal frame loop did not run (no display?)");
				return;
			}
			const double base = figures["base.cpu_ms_per_frame"];
			runs["minimal_cpu_ms"].push_back(minimal["cpu_ms_per_frame"]);
			runs["minimal_fps_vs_cap"].push_back(minimal["fps"] / CAP);
			runs["base_cpu_ms"].push_back(base);
			runs["console_cpu_ms"].push_back(figures["console.cpu_ms_per_frame"]);
			runs["overlay_cpu_ms"].push_back(figures["console_overlay.cpu_ms_per_frame"]);
			runs["base_main_ms"].push_back(figures["base.main_ms_per_frame"]);
			runs["base_vs_minimal"].push_back(base / minimal["cpu_ms_per_frame"]);
			runs["console_vs_base"].push_back(figures["console.cpu_ms_per_frame"] / base);
			runs["overlay_vs_base"].push_back(figures["console_overlay.cpu_ms_per_frame"] / base);
			runs["fps_vs_cap"].push_back(
				std::min({figures["base.fps"], figures["console.fps"], figures["console_overlay.fps"]}) / CAP);
			runs["engine_threads_core"].push_back(figures["base.engine_threads_core"]);
		}
	}
	for (const auto& [name, values] : runs) {
		state.counters[name] = Median(values);
	}
}
BENCHMARK(BM_ProgramFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Flying through the level "alpha" (argument 0) or "reactor" (1) at a 30
// fps cap in a 640 x 480 window, against the minimal loop at the same cap
// and size, run in turn: the processor time per frame of every thread (the
// software rasteriser's too), level_vs_minimal their ratio, each group of
// threads' share of it (level_<group>_ms and minimal_<group>_ms: main,
// llvmpipe, jobs, game, music, loaders, audio, other; ThreadTimes.h), and
// the longest frame and the first level frame of the load before (from
// r_loadframetimes), medians of the repetitions.
void BM_LevelFrame(benchmark::State& state) {
	static const char* const kLevels[] = {"alpha", "reactor"};
	const char* flown = kLevels[state.range(0)];
	constexpr int LEVEL_CAP = 30;
	// Six seconds in all: the forward key held much longer flies out of the level.
	constexpr int LEVEL_WARM_UP_FRAMES = 30;
	constexpr int LEVEL_FRAMES = 150;
	scopedFolder_t user(std::filesystem::temp_directory_path() / ("zox-level-frame-" + std::to_string(getpid())));
	const std::vector<std::string> environment = {"ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.Path().string()};
	std::map<std::string, std::vector<double>> runs;
	for (auto _ : state) {
		for (int repetition = 0; repetition < REPETITIONS; ++repetition) {
			std::map<std::string, double> figures;
			const std::string program = RunProgram(ZOX_FRAME_PROBE_DIR,
				{ZOX_FRAME_PROBE, "-level", flown, std::to_string(LEVEL_CAP), std::to_string(LEVEL_WARM_UP_FRAMES),
					std::to_string(LEVEL_FRAMES), "-window", "-width", std::to_string(WIDTH), "-height",
					std::to_string(HEIGHT), "+g_showintromovie", "0"},
				environment);
			int width = 0;
			int height = 0;
			std::map<std::string, double> minimal;
			if (!ReadProbe(state, program, "level.cpu_ms_per_frame", "the program did not fly its level", figures,
					width, height) ||
				!RunMinimalLoop(state, width, height, LEVEL_CAP, LEVEL_WARM_UP_FRAMES, LEVEL_FRAMES, environment,
					minimal)) {
				return;
			}
			for (const char* group : zoxThreadTimes::kGroups) {
				runs[std::string("level_") + group + "_ms"].push_back(figures[std::string("level.") + group]);
				runs[std::string("minimal_") + group + "_ms"].push_back(minimal[group]);
			}
			double firstLevel = 0.0, longest = 0.0, mainThread = 0.0;
			// The level's record is the last: the title's loading has one before it.
			const size_t at = program.rfind("Load frames:");
			if (at != std::string::npos) {
				std::sscanf(program.c_str() + at,
					"Load frames: first level frame %lf ms after the load began, longest %lf ms (frame %*d, %*[a-z]), "
					"longest on the main thread %lf ms",
					&firstLevel, &longest, &mainThread);
			}
			if (program.find("left the level") != std::string::npos) {
				state.SkipWithError("the flight left the level before its frames were measured");
				return;
			}
			const double level = figures["level.cpu_ms_per_frame"];
			runs["level_cpu_ms"].push_back(level);
			runs["minimal_cpu_ms"].push_back(minimal["cpu_ms_per_frame"]);
			runs["level_vs_minimal"].push_back(level / minimal["cpu_ms_per_frame"]);
			runs["level_main_ms"].push_back(figures["level.main_ms_per_frame"]);
			runs["level_fps_vs_cap"].push_back(figures["level.fps"] / LEVEL_CAP);
			runs["load_first_level_frame_ms"].push_back(firstLevel);
			runs["load_longest_frame_ms"].push_back(longest);
			runs["load_longest_main_thread_ms"].push_back(mainThread);
		}
	}
	for (const auto& [name, values] : runs) {
		state.counters[name] = Median(values);
	}
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// "map alpha" (first argument 0) or "map reactor" (1) at a 30 or 60 fps cap
// (second argument) as the player starts one: from the sign-in screen by a
// key bound to it, with cold caches (the device's compiled shaders and
// pipelines kept in a fresh folder of each run), to the level's first frame,
// against the reference load (zox_reference_level_load) of what that very
// load read and made, run in turn: the program's time (r_loadframetimes:
// from the last frame before the load to the first level frame) and the
// reference's (the files read and decoded, the GL objects made, each program
// drawn once, a frame presented), load_vs_reference their ratio, load_vs_read
// the program's time against the reference's plain read and inflate of the
// files alone, and the longest frame of the load and of the level's first
// frames after it (longest_frame_ms: the aim is under 50 ms) and the longest
// on the main thread, medians of the repetitions, with the largest longest
// frame of them (longest_frame_max_ms); the counts of what the load read and
// made come with them.
// The load's time is split where its stages ended (zoxLoadStages): read_ms
// until the last file read, decode_ms until the last picture decoded after
// it, upload_ms until the last upload of the loading frames after that, and
// first_frame_ms to the first level frame; *_work_ms are the time inside
// each stage's work, and reference_* the reference's time in the same
// stages (its GL objects for the uploads, its draws and present for the
// first frame).
void BM_LevelLoad(benchmark::State& state) {
	static const char* const kLevels[] = {"alpha", "reactor"};
	const char* level = kLevels[state.range(0)];
	const std::string cap = std::to_string(state.range(1));
	scopedFolder_t user(std::filesystem::temp_directory_path() / ("zox-level-load-" + std::to_string(getpid())));
	std::map<std::string, std::vector<double>> runs;
	double longestOfAll = 0.0;
	for (auto _ : state) {
		for (int repetition = 0; repetition < REPETITIONS; ++repetition) {
			const std::string run = std::to_string(repetition);
			const std::filesystem::path manifest = user.Path() / ("manifest" + run);
			std::filesystem::create_directories(manifest);
			// Cold for each process: nothing compiled by an earlier run is found.
			auto coldEnvironment = [&](const char* who) {
				const std::string cache = (user.Path() / ("shader-cache-" + run + who)).string();
				return std::vector<std::string>{"ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.Path().string(),
					"MESA_SHADER_CACHE_DIR=" + cache, "MESA_GLSL_CACHE_DIR=" + cache, "XDG_CACHE_HOME=" + cache};
			};
			const std::string program = RunProgram(ZOX_FRAME_PROBE_DIR,
				{ZOX_FRAME_PROBE, "-load", manifest.string(), level, cap, "10", "10", "-window", "-width",
					std::to_string(WIDTH), "-height", std::to_string(HEIGHT), "+g_showintromovie", "0"},
				coldEnvironment("-program"));
			std::map<std::string, double> load;
			ReadFigures(program, "load ", false, load);
			int width = 0;
			int height = 0;
			if (!ReadWindow(program, width, height) || load.count("first_level_frame_ms") == 0) {
				const std::string said = "the program did not load its level (no display?): " +
					program.substr(program.size() > 300 ? program.size() - 300 : 0);
				state.SkipWithError(said.c_str());
				return;
			}
			const std::string reference = RunProgram(".",
				{ZOX_REFERENCE_LEVEL_LOAD, std::string(ZOX_FRAME_PROBE_DIR) + "/Morvaneth.zpf", manifest.string(),
					std::to_string(width), std::to_string(height)},
				coldEnvironment("-reference"));
			std::map<std::string, double> made;
			ReadFigures(reference, "reference ", false, made);
			if (made.count("load_ms") == 0 || made["missing"] != 0.0 || made["failed"] != 0.0) {
				state.SkipWithError("the reference load did not read or make all the program did");
				return;
			}
			runs["load_ms"].push_back(load["first_level_frame_ms"]);
			runs["reference_ms"].push_back(made["load_ms"]);
			runs["load_vs_reference"].push_back(load["first_level_frame_ms"] / made["load_ms"]);
			runs["load_vs_read"].push_back(load["first_level_frame_ms"] / made["read_ms"]);
			runs["longest_frame_ms"].push_back(load["longest_frame_ms"]);
			longestOfAll = std::max(longestOfAll, load["longest_frame_ms"]);
			runs["longest_main_ms"].push_back(load["longest_main_ms"]);
			for (const char* count : {"files", "textures", "buffers", "programs"}) {
				runs[count].push_back(load[count]);
			}
			for (const char* stage : {"read_ms", "decode_ms", "upload_ms", "first_frame_ms"}) {
				runs[stage].push_back(load[stage]);
				runs[std::string("reference_") + stage].push_back(made[stage]);
			}
			for (const char* work : {"read_work_ms", "decode_work_ms", "upload_work_ms"}) {
				runs[work].push_back(load[work]);
			}
		}
	}
	for (const auto& [name, values] : runs) {
		state.counters[name] = Median(values);
	}
	state.counters["longest_frame_max_ms"] = longestOfAll;
}
BENCHMARK(BM_LevelLoad)
	->ArgsProduct({{0, 1}, {30, 60}})
	->Iterations(1)
	->Unit(benchmark::kSecond)
	->UseRealTime();

// The two-dimensional screens against the minimal loop at the same cap: the
// level select over the title, and the pause menu over a level against the
// same level flown a moment before. What stands still behind a screen is
// drawn once and kept, so a screen should cost little more than the loop.
void BM_MenuFrame(benchmark::State& state) {
	constexpr int MENU_WARM_UP_FRAMES = 60;
	constexpr int MENU_FRAMES = 180;
	scopedFolder_t user(std::filesystem::temp_directory_path() / ("zox-menu-frame-" + std::to_string(getpid())));
	const std::vector<std::string> environment = {"ALSOFT_DRIVERS=null", "XDG_DATA_HOME=" + user.Path().string()};
	std::map<std::string, std::vector<double>> runs;
	for (auto _ : state) {
		for (int repetition = 0; repetition < REPETITIONS; ++repetition) {
			std::map<std::string, double> figures;
			const std::string program = RunProgram(ZOX_FRAME_PROBE_DIR,
				{ZOX_FRAME_PROBE, "-menus", "alpha", std::to_string(CAP), std::to_string(MENU_WARM_UP_FRAMES),
					std::to_string(MENU_FRAMES), "-window", "-width", std::to_string(WIDTH), "-height",
					std::to_string(HEIGHT), "+g_showintromovie", "0"},
				environment);
			int width = 0;
			int height = 0;
			std::map<std::string, double> minimal;
			if (!ReadProbe(state, program, "pause.cpu_ms_per_frame", "the program did not show its screens", figures,
					width, height) ||
				!RunMinimalLoop(state, width, height, CAP, MENU_WARM_UP_FRAMES, MENU_FRAMES, environment, minimal)) {
				return;
			}
			const double loop = minimal["cpu_ms_per_frame"];
			runs["minimal_cpu_ms"].push_back(loop);
			for (const char* shown : {"menu", "play", "pause"}) {
				const std::string name(shown);
				const double cpu = figures[name + ".cpu_ms_per_frame"];
				runs[name + "_cpu_ms"].push_back(cpu);
				runs[name + "_vs_minimal"].push_back(cpu / loop);
				runs[name + "_fps_vs_cap"].push_back(figures[name + ".fps"] / CAP);
				for (const char* group : zoxThreadTimes::kGroups) {
					runs[name + "_" + group + "_ms"].push_back(figures[name + "." + group]);
				}
			}
			for (const char* group : zoxThreadTimes::kGroups) {
				runs[std::string("minimal_") + group + "_ms"].push_back(minimal[group]);
			}
		}
	}
	for (const auto& [name, values] : runs) {
		state.counters[name] = Median(values);
	}
}
BENCHMARK(BM_MenuFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}

} // namespace ProgramFrameBench
