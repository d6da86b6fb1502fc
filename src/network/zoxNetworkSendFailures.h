#pragma once
/*
  zoxNetworkSendFailures: what a socket says about sends the system refused.
  A link that refuses one datagram refuses them all, sixty a second and
  more, so a line per datagram buries everything else in the log:

  - the first refusal of an error is reported at once;
  - the same error again is only counted, and the count is reported when
    REPORT_SECONDS have passed since the last line about it;
  - a send that goes through, or another error, first reports what is
    still counted.

  Pure bookkeeping: the caller gives the time (seconds on any steady clock)
  and prints the lines it is handed. Lines are written into the record's own
  buffer, so reporting allocates nothing.

  Threads: the socket's (the game thread).
*/
#include <cstddef>
#include <cstdint>

class zoxNetworkSendFailures {
public:
	static constexpr double REPORT_SECONDS = 10.0;
	static constexpr size_t LINE_SIZE = 160;

	// A send refused with errno `error` at `now`. Answers the lines to print
	// (0, 1 or 2), in order, through `first` and `second`.
	int32_t Failed(int error, double now, const char*& first, const char*& second);
	// A send that went through at `now`: the line to print, or null.
	const char* Sent(double now);

	// Refusals counted and not reported yet.
	uint64_t Unreported() const { return m_unreported; }

private:
	// The line about the refusals counted since the last one, or null.
	const char* CountLine(char* into, const char* ending, double now);

	int m_error = 0;
	uint64_t m_unreported = 0;
	double m_lastLine = 0.0;
	char m_first[LINE_SIZE] = {};
	char m_second[LINE_SIZE] = {};
};
