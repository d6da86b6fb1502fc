#pragma once
/*
  The terminal the program was started from. The application reopens
  standard error onto "stderr.txt" at start-up; what the player who typed
  the command must read (the command line's refusals) is also written to
  standard error as it was before, kept aside just before the reopening.

  Threads: main thread.
*/

namespace zoxPlatform {

// Writes the text to the standard error the program was started with;
// to standard error itself while that was not reopened.
void TellStartingTerminal(const char* text);

}
