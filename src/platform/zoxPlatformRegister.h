#pragma once
/*
  The platform library's registration call, made first from start-up: the
  foundation's imports (prints, the assertion box, files) and the SDL back
  end as the application (zoxPlatform::cApp). Before it, foundation code
  prints to the C streams and the application is null.

  Threads: main thread, before any other starts.
*/
void zoxPlatformRegister();

// The foundation's part alone (zoxPlatformRegister makes it).
void zoxPlatformRegisterFoundation();
