#include "platform/zoxPlatformTimer.h"

#include <chrono>
#include <mutex>

namespace {
// One base time per clock, taken by the first call of its operation; that
// call answers exactly 0 however long the taking took.
class zoxClockBase {
public:
	// The time since the base; zero for the call that set it.
	std::chrono::steady_clock::duration Elapsed() {
		bool first = false;
		std::call_once(m_once, [&] {
			m_base = std::chrono::steady_clock::now();
			first = true;
		});
		if (first) {
			return std::chrono::steady_clock::duration::zero();
		}
		return std::chrono::steady_clock::now() - m_base;
	}

private:
	std::once_flag m_once;
	std::chrono::steady_clock::time_point m_base;
};

zoxClockBase s_milliseconds;
zoxClockBase s_seconds;
}

uint64_t zoxPlatformTimer::SteadyMilliseconds() {
	const auto elapsed = s_milliseconds.Elapsed();
	return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

double zoxPlatformTimer::SteadySeconds() {
	const auto elapsed = s_seconds.Elapsed();
	return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) / 1000000.0;
}
