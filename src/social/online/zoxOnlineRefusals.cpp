#include "social/online/zoxOnlineRefusals.h"

#include <cstdio>
#include <cstring>

const char* zoxOnlineRefusals::CountLine(char* into, double now) {
	if (m_qwUnreported == 0) {
		return nullptr;
	}
	std::snprintf(into, LINE_SIZE, "Online broker refused a request: %s, %llu more times in %.0f s\n", m_text,
		static_cast<unsigned long long>(m_qwUnreported), now - m_dLastLine);
	m_qwUnreported = 0;
	m_dLastLine = now;
	return into;
}

int32_t zoxOnlineRefusals::Refused(const char* text, double now, const char*& first, const char*& second) {
	first = second = nullptr;
	const char* given = text ? text : "";
	char cut[TEXT_SIZE];
	std::snprintf(cut, sizeof(cut), "%s", given);
	if (m_bActive && std::strcmp(cut, m_text) == 0) {
		++m_qwUnreported;
		if (now - m_dLastLine < REPORT_SECONDS) {
			return 0;
		}
		first = CountLine(m_first, now);
		return 1;
	}
	int32_t lines = 0;
	if (const char* counted = CountLine(m_first, now)) {
		first = counted;
		++lines;
	}
	std::memcpy(m_text, cut, sizeof(m_text));
	m_bActive = true;
	m_dLastLine = now;
	char* line = lines == 0 ? m_first : m_second;
	std::snprintf(line, LINE_SIZE, "Online broker refused a request: %s; the same again is counted\n", m_text);
	(lines == 0 ? first : second) = line;
	return lines + 1;
}

const char* zoxOnlineRefusals::Flush(double now) {
	const char* line = CountLine(m_first, now);
	m_bActive = false;
	m_text[0] = '\0';
	return line;
}
