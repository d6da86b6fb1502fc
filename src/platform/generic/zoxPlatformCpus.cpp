/*
 * Works out a CPU count from three sources that share one convention: 0 means no limit known. On
 * Linux the affinity mask is counted, then the process's cgroup path is walked upwards, each
 * cpu.max text parsed into whole CPUs and the lowest kept. The limits meet the machine's thread
 * count in Usable. Elsewhere both stay 0 and the thread count alone decides.
 */
#include "platform/generic/zoxPlatformCpus.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// The whole text must be one decimal number: "max", a sign, trailing characters or a value over 64
// bits all fail.
bool ReadNumber(std::string_view text, uint64_t* value) {
	if (text.empty()) {
		return false;
	}
	const char* end = text.data() + text.size();
	const std::from_chars_result result = std::from_chars(text.data(), end, *value);
	return result.ec == std::errc() && result.ptr == end;
}

std::string_view Trimmed(std::string_view text) {
	while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
		text.remove_suffix(1);
	}
	while (!text.empty() && text.front() == ' ') {
		text.remove_prefix(1);
	}
	return text;
}

// A small system file whole; these are a line or two, never large.
std::string ReadSmallFile(const std::string& path) {
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		return {};
	}
	std::string text;
	char buffer[512];
	// A short file makes read() fail at its end, yet gcount() still holds the bytes got; the next
	// round then gets 0 and stops.
	while (text.size() < 4096 && file.read(buffer, sizeof(buffer)).gcount() > 0) {
		text.append(buffer, static_cast<size_t>(file.gcount()));
	}
	return text;
}

}  // namespace

uint32_t zoxPlatformCpus::FromCpuMax(std::string_view cpuMax) {
	const std::string_view text = Trimmed(cpuMax);
	const size_t space = text.find(' ');
	if (space == std::string_view::npos) {
		return 0;
	}
	uint64_t quota = 0;
	uint64_t period = 0;
	if (!ReadNumber(text.substr(0, space), &quota) || !ReadNumber(Trimmed(text.substr(space + 1)), &period) ||
		quota == 0 || period == 0) {
		return 0;
	}
	// Rounds up: 150000 over a period of 100000 gives 249999 / 100000 = 2.
	const uint64_t cpus = (quota + period - 1) / period;
	return cpus > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(cpus);
}

std::string_view zoxPlatformCpus::UnifiedGroup(std::string_view procSelfCgroup) {
	std::string_view rest = procSelfCgroup;
	while (!rest.empty()) {
		const size_t end = rest.find('\n');
		const std::string_view line = rest.substr(0, end);
		if (line.substr(0, 3) == "0::") {
			return line.substr(3);
		}
		if (end == std::string_view::npos) {
			break;
		}
		rest.remove_prefix(end + 1);
	}
	return {};
}

uint32_t zoxPlatformCpus::Usable(uint32_t hardwareThreads, uint32_t affinityCpus, uint32_t quotaCpus) {
	uint32_t usable = hardwareThreads;
	for (const uint32_t limit : {affinityCpus, quotaCpus}) {
		// hardware_concurrency() may return 0 for unknown, so the first set limit replaces a zero.
		if (limit != 0 && (usable == 0 || limit < usable)) {
			usable = limit;
		}
	}
	return usable < 1 ? 1 : usable;
}

uint32_t zoxPlatformCpus::ForThisProcess() {
	uint32_t affinityCpus = 0;
	uint32_t quotaCpus = 0;
#if defined(__linux__)
	cpu_set_t set;
	CPU_ZERO(&set);
	if (sched_getaffinity(0, sizeof(set), &set) == 0) {
		affinityCpus = static_cast<uint32_t>(CPU_COUNT(&set));
	}
	// A quota may sit on any group above the process's own; the tightest holds.
	const std::string groups = ReadSmallFile("/proc/self/cgroup");
	std::string group(UnifiedGroup(groups));
	if (!group.empty() && group[0] == '/') {
		for (;;) {
			const uint32_t cpus = FromCpuMax(ReadSmallFile("/sys/fs/cgroup" + group + "/cpu.max"));
			if (cpus != 0 && (quotaCpus == 0 || cpus < quotaCpus)) {
				quotaCpus = cpus;
			}
			const size_t slash = group.find_last_of('/');
			if (slash == std::string::npos || group.size() <= 1) {
				break;
			}
			// "/a/b" becomes "/a", which is read next; "/a" becomes "/", which ends the walk
			// unread.
			group.resize(slash == 0 ? 1 : slash);
			if (group == "/") {
				break;
			}
		}
	}
#endif
	return Usable(std::thread::hardware_concurrency(), affinityCpus, quotaCpus);
}
