/*
 * Condenses refused sends into a few log lines by keeping the current error, a count of unreported
 * repeats and the time of the last line. Answered lines point into the two member buffers, so a
 * later call may overwrite them.
 */
#include "network/zoxNetworkSendFailures.h"

#include <cstdio>
#include <cstring>

const char* zoxNetworkSendFailures::CountLine(char* into, const char* ending, double now) {
	if (m_unreported == 0) {
		return nullptr;
	}
	std::snprintf(into, LINE_SIZE, "BSDSendPacket failed with error: %d %llu more times in %.0f s%s\n", m_error,
		static_cast<unsigned long long>(m_unreported), now - m_lastLine, ending);
	m_unreported = 0;
	m_lastLine = now;
	return into;
}

int32_t zoxNetworkSendFailures::Failed(int error, double now, const char*& first, const char*& second) {
	first = second = nullptr;
	if (m_error == error) {
		++m_unreported;
		if (now - m_lastLine < REPORT_SECONDS) {
			return 0;
		}
		first = CountLine(m_first, "", now);
		return 1;
	}
	int32_t lines = 0;
	// The old error's count is written before m_error changes, because CountLine prints m_error.
	if (const char* counted = CountLine(m_first, "", now)) {
		first = counted;
		++lines;
	}
	m_error = error;
	m_lastLine = now;
	char* line = lines == 0 ? m_first : m_second;
	std::snprintf(line, LINE_SIZE, "BSDSendPacket failed with error: %d (%s); the same again is counted\n", error,
		std::strerror(error));
	(lines == 0 ? first : second) = line;
	return lines + 1;
}

const char* zoxNetworkSendFailures::Sent(double now) {
	if (m_error == 0) {
		return nullptr;
	}
	const char* line = CountLine(m_first, ", then sends went through again", now);
	// Cleared after CountLine has printed it; the next refusal, even with the same error, is then
	// reported at once.
	m_error = 0;
	return line;
}
