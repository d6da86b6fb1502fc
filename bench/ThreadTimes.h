#pragma once
// The processor time of each thread of the calling process, grouped by what
// the thread does, for the frame probes: the main thread, the software GL
// driver's ("llvmpipe"), the engine's job threads ("jobs"), its game
// thread ("game"), music and loader threads, the sound library's ("audio"),
// and the rest ("other"). Each thread's own clock is read through its id
// (nanoseconds), or its utime and stime in /proc when that clock cannot be
// read. Header only: the minimal frame loop, which has no engine, uses it
// too.
#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace zoxThreadTimes {

// The groups, in the order they are printed.
inline const char* const kGroups[] = {"main", "llvmpipe", "jobs", "game", "music", "loaders", "audio", "other"};

inline const char* Group(const std::string& name, bool main) {
	if (main) {
		return "main";
	}
	// The software GL driver: its rasteriser threads, the others it starts
	// (ThreadNames.cpp) and its shader cache's ("<program>:disk$0").
	if (name.rfind("llvmpipe", 0) == 0 || name == "mesa" || name.find(":disk$") != std::string::npos) {
		return "llvmpipe";
	}
	if (name.rfind("zthread_", 0) == 0) {
		return "jobs";
	}
	if (name == "game_thread") {
		return "game";
	}
	if (name == "music_thread") {
		return "music";
	}
	if (name.rfind("async_", 0) == 0) {
		return "loaders";
	}
	// OpenAL Soft's mixer and event threads (ThreadNames.cpp names them),
	// and SDL's sound thread.
	if (name.rfind("alsoft", 0) == 0 || name.rfind("SDLAudio", 0) == 0) {
		return "audio";
	}
	return "other";
}

struct thread_s {
	std::string name;
	double seconds = 0.0;
};

// Every thread of the process by its id, with its name and processor time.
inline std::map<pid_t, thread_s> Read() {
	std::map<pid_t, thread_s> threads;
	DIR* tasks = opendir("/proc/self/task");
	if (!tasks) {
		return threads;
	}
	while (dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.') {
			continue;
		}
		const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
		const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
		std::FILE* file = std::fopen(path.c_str(), "r");
		if (!file) {
			continue;
		}
		char line[1024] = {};
		const size_t length = std::fread(line, 1, sizeof(line) - 1, file);
		std::fclose(file);
		line[length] = 0;
		// "tid (name) state ...", utime and stime the 14th and 15th fields.
		char* open = std::strchr(line, '(');
		char* close = std::strrchr(line, ')');
		if (!open || !close) {
			continue;
		}
		thread_s thread;
		thread.name.assign(open + 1, close);
		// The thread's own clock: Linux's per-thread CPU clock of that id.
		const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u);
		timespec now{};
		long utime = 0;
		long stime = 0;
		if (clock_gettime(clock, &now) == 0) {
			thread.seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
		} else if (std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) ==
			2) {
			thread.seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
		}
		threads[tid] = thread;
	}
	closedir(tasks);
	return threads;
}

// The milliseconds per frame each group took between before and after over
// frames frames; a thread started in between counts from nothing (one that
// ended in between is lost with its time).
inline std::map<std::string, double> MsPerFrame(const std::map<pid_t, thread_s>& before,
	const std::map<pid_t, thread_s>& after, int frames) {
	std::map<std::string, double> groups;
	for (const char* group : kGroups) {
		groups[group] = 0.0;
	}
	const pid_t process = getpid();
	for (const auto& [tid, thread] : after) {
		const auto earlier = before.find(tid);
		const double seconds = thread.seconds - (earlier != before.end() ? earlier->second.seconds : 0.0);
		groups[Group(thread.name, tid == process)] += seconds * 1000.0 / frames;
	}
	return groups;
}

// One line: "<prefix> <group> <ms> ..." in the groups' order, then the
// threads counted as "other" by name with their milliseconds per frame,
// "other_threads <name>=<ms>,...", to tell what they are.
inline void Print(const char* prefix, const std::map<pid_t, thread_s>& before,
	const std::map<pid_t, thread_s>& after, int frames) {
	const std::map<std::string, double> groups = MsPerFrame(before, after, frames);
	std::printf("%s", prefix);
	for (const char* group : kGroups) {
		std::printf(" %s %.4f", group, groups.at(group));
	}
	std::printf("\n");
	std::map<std::string, double> others;
	const pid_t process = getpid();
	for (const auto& [tid, thread] : after) {
		if (std::strcmp(Group(thread.name, tid == process), "other") == 0) {
			const auto earlier = before.find(tid);
			others[thread.name] +=
				(thread.seconds - (earlier != before.end() ? earlier->second.seconds : 0.0)) * 1000.0 / frames;
		}
	}
	std::printf("other_threads");
	for (const auto& [name, ms] : others) {
		std::printf("%s%s=%.4f", name == others.begin()->first ? " " : ",", name.c_str(), ms);
	}
	std::printf("%s\n", others.empty() ? " -" : "");
}

}
