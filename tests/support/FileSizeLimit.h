#pragma once
// Makes every file write of this process past `bytes` fail (EFBIG), as a full
// disk would, for the scope's lifetime; works for root too, where read-only
// folders do not. The signal such a write raises is ignored meanwhile.
#include <csignal>
#include <sys/resource.h>

class ScopedFileSizeLimit {
public:
	explicit ScopedFileSizeLimit(rlim_t bytes) {
		getrlimit(RLIMIT_FSIZE, &m_previous);
		m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
		rlimit limit = m_previous;
		limit.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~ScopedFileSizeLimit() {
		setrlimit(RLIMIT_FSIZE, &m_previous);
		std::signal(SIGXFSZ, m_previousSignal);
	}
	ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
	ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
	rlimit m_previous{};
	void (*m_previousSignal)(int) = SIG_DFL;
};
