#pragma once
/*
  Run-time checks of the engine's own invariants. A failed check is reported
  once, through zoxAssertion::Assert, with the text of the condition, the source
  file and the line; the user chooses "Exit" or "Continue" in a message box.

  Checks never throw and are always compiled in. Outside data (files, datagrams,
  user text) is never checked this way: its readers return errors instead.

  Any thread may assert; the box is shown by the calling thread.
*/
#include <cstdint>

namespace zoxAssertion {

// Shows the assertion box and returns only when the user answers "Continue".
// Any other answer, or a box that cannot be shown, writes the report to
// standard error and aborts: a failed invariant never ends the program as if
// it had succeeded.
void Assert(const char* condition, const char* file, int32_t line);

}

#define zoxAssert(condition) \
	do { \
		if (!(condition)) { \
			::zoxAssertion::Assert(#condition, __FILE__, __LINE__); \
		} \
	} while (0)
