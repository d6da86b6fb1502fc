#pragma once
/*
  The network layer's reports: through the application's Printf and
  Warning, each cut to 2 KiB; before the application exists (static
  start-up, a test's session without one) they say nothing.

  Threads: as the caller's; the application's own rules apply.
*/

namespace zoxNetworkPrint {

void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}
