#pragma once
/*
  zoxPlatformVideo: the window set-up's decisions that depend only on their
  inputs (settings, command line, what the display reports), kept apart
  from the back end so that they can be checked without a display.

  - ApplyWindowOptions: "-window" makes the window windowed, "-fullscreen"
    (tested after it, so it wins) makes it fullscreen; "-width" and
    "-height", each followed by a number, replace the size only when both
    numbers are sizes (OptionSize). An option that is the last argument has
    no number.
  - HeldWindowOptions: the window a video restart makes. Each value the
    command line changed at the start (windowed, or the size) stays while
    it is held; a value the player has since set in the options is no
    longer held, and its setting counts. CommandLineHolds tells which
    values the command line changed.
  - OptionSize: the pixels a size option's text gives: its digits alone, 1
    to 65535; 0 for anything else ("abc", "640x", "-5", "").
    Options match ignoring case, the first occurrence counts. The settings
    themselves are not changed.
  - ClampDisplayIndex: a display index at or past the displays present
    becomes the last one (0 when there is none).
  - SwapInterval: the interval to ask for; values outside -1 ... 1 ask for 0
    and must also turn the setting to 0.
  - FallbackWindowSize: the windowed size used when a fullscreen window
    cannot be made: 64 pixels less than the display's height, 4:3.
  - MergeDisplayModes: the display's modes smallest first, without
    duplicates, with the configured mode merged in at its sorted place; a
    configured mode larger than every mode is not added.
  - ContextErrorText: the text reported for a failed GL context.
  - UnaskedInvisibleDriver: whether the video driver SDL ended up with draws
    where nobody sees it ("offscreen", "dummy") without its name in SDL's
    video-driver hint (SDL_VIDEODRIVER: names separated by commas, case
    ignored): SDL falls back to those when no display answers, and a game
    nobody sees that runs until killed is no start the player asked for.

  Threads: pure functions, any thread.
*/
#include "platform/zoxPlatformApp.h"

#include <cstdint>

namespace zoxPlatformVideo {

struct windowOptions_s {
	bool windowed;
	int32_t width;
	int32_t height;
};

windowOptions_s ApplyWindowOptions(const windowOptions_s& configured, int32_t argc, const char* const* argv);

struct windowHolds_s {
	bool windowed;
	bool size;
};
windowHolds_s CommandLineHolds(const windowOptions_s& settings, const windowOptions_s& commandLine);
windowOptions_s HeldWindowOptions(
	const windowOptions_s& settings, const windowOptions_s& commandLine, const windowHolds_s& holds);
int32_t OptionSize(const char* text);
int32_t ClampDisplayIndex(int32_t index, int32_t displayCount);
// Sets resetSetting when the setting must become 0 because it was out of range.
int32_t SwapInterval(int32_t value, bool& resetSetting);
void FallbackWindowSize(int32_t displayHeight, int32_t& width, int32_t& height);
// modes: the display's modes in the back end's order (largest first), count
// of them; configured: the v_width, v_height, v_refresh settings.
void MergeDisplayModes(const zoxPlatformApp::videoDisplayInfo_s* modes, int32_t count,
	const zoxPlatformApp::videoDisplayInfo_s& configured, zoxArray<zoxPlatformApp::videoDisplayInfo_s>& out);
const char* ContextErrorText(const char* backEndError);
bool UnaskedInvisibleDriver(const char* driver, const char* hint);

}
