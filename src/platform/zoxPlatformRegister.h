#pragma once
/*
  The platform library's registration call, made first from start-up: the
  foundation's imports (prints, the assertion box, files) and the SDL back
  end as the application (zoxPlatform::cApp). Before it, foundation code
  prints to the C streams and the application is null.

  Threads: main thread, before any other starts.
*/
namespace zoxPlatform {

void Register();

// The foundation's part alone (zoxPlatform::Register makes it).
void RegisterFoundation();

}
