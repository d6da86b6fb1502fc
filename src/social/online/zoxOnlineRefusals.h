#pragma once
/*
  zoxOnlineRefusals: what the broker said about requests it refused. A
  request refused once is refused again at every pass (packets to a peer
  that has gone, sixty a second), so a line per refusal buries the log. The
  rules are the socket's for sends the system refuses:

  - the first refusal of a text is reported at once;
  - the same text again is only counted, and the count is reported when
    REPORT_SECONDS have passed since the last line about it;
  - another text, or Flush (the connection ends), first reports what is
    still counted.

  Pure bookkeeping: the caller gives the time (seconds on any steady clock)
  and prints the lines it is handed, written into the record's own buffers.
  A text longer than the buffer is compared and shown cut.

  Threads: the broker's pass (the main thread).
*/
#include <cstddef>
#include <cstdint>

class zoxOnlineRefusals {
public:
	static constexpr double REPORT_SECONDS = 10.0;
	static constexpr size_t TEXT_SIZE = 128;
	static constexpr size_t LINE_SIZE = TEXT_SIZE + 96;

	// A request refused with text at now. Answers the lines to print (0, 1
	// or 2), in order, through first and second.
	int32_t Refused(const char* text, double now, const char*& first, const char*& second);
	// The line about refusals still counted, or null.
	const char* Flush(double now);

	uint64_t Unreported() const { return m_qwUnreported; }

private:
	const char* CountLine(char* into, double now);

	char m_text[TEXT_SIZE] = {};
	bool m_bActive = false;
	uint64_t m_qwUnreported = 0;
	double m_dLastLine = 0.0;
	char m_first[LINE_SIZE] = {};
	char m_second[LINE_SIZE] = {};
};
