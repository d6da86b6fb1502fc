/*
 * Works out window, display and driver choices from plain arguments, keeping no state between
 * calls. At start-up ApplyWindowOptions lays the command line over the settings, and
 * CommandLineHolds compares the two to learn which values it changed. For a later restart
 * HeldWindowOptions starts from the current settings and puts back only the values still held. The
 * other functions stand alone and turn unusable input into a usable fallback.
 */
#include "platform/zoxPlatformVideo.h"

#include "framework/zoxArray.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The search starts at 1 because argv[0] is the program, so 0 is free to mean "not found". Callers
// therefore test for a result above 0.
int32_t FindOption(int32_t argc, const char* const* argv, const char* name) {
	if (!argv) {
		return 0;
	}
	for (int32_t i = 1; i < argc; ++i) {
		if (argv[i] && strcasecmp(argv[i], name) == 0) {
			return i;
		}
	}
	return 0;
}

// The size after the option; 0 when the option is absent or last, or its
// value is no size.
int32_t OptionNumber(int32_t argc, const char* const* argv, const char* name) {
	const int32_t index = FindOption(argc, argv, name);
	if (index <= 0 || index + 1 >= argc || !argv[index + 1]) {
		return 0;
	}
	return zoxPlatformVideo::OptionSize(argv[index + 1]);
}

zoxPlatformApp::videoDisplayInfo_s WithAspect(zoxPlatformApp::videoDisplayInfo_s mode) {
	// A mode without a height gets aspect 0 instead of a division by zero.
	mode.aspect = mode.height != 0 ? static_cast<float>(mode.width) / static_cast<float>(mode.height) : 0.0f;
	return mode;
}

// The aspect is left out because it follows from width and height.
bool SameMode(const zoxPlatformApp::videoDisplayInfo_s& a, const zoxPlatformApp::videoDisplayInfo_s& b) {
	return a.width == b.width && a.height == b.height && a.refresh == b.refresh;
}

}

zoxPlatformVideo::windowOptions_s zoxPlatformVideo::ApplyWindowOptions(const windowOptions_s& configured,
	int32_t argc, const char* const* argv) {
	windowOptions_s options = configured;
	if (FindOption(argc, argv, "-window") > 0) {
		options.windowed = true;
	}
	if (FindOption(argc, argv, "-fullscreen") > 0) {
		options.windowed = false;
	}
	const int32_t width = OptionNumber(argc, argv, "-width");
	const int32_t height = OptionNumber(argc, argv, "-height");
	// One number alone changes nothing: "-width 1280" without "-height" keeps the configured size
	// whole.
	if (width != 0 && height != 0) {
		options.width = width;
		options.height = height;
	}
	return options;
}

zoxPlatformVideo::windowHolds_s zoxPlatformVideo::CommandLineHolds(
	const windowOptions_s& settings, const windowOptions_s& commandLine) {
	return windowHolds_s{commandLine.windowed != settings.windowed,
		commandLine.width != settings.width || commandLine.height != settings.height};
}

zoxPlatformVideo::windowOptions_s zoxPlatformVideo::HeldWindowOptions(
	const windowOptions_s& settings, const windowOptions_s& commandLine, const windowHolds_s& holds) {
	windowOptions_s options = settings;
	if (holds.windowed) {
		options.windowed = commandLine.windowed;
	}
	if (holds.size) {
		options.width = commandLine.width;
		options.height = commandLine.height;
	}
	return options;
}

int32_t zoxPlatformVideo::OptionSize(const char* text) {
	constexpr int32_t LARGEST = 65535;
	if (!text || text[0] == '\0') {
		return 0;
	}
	int32_t value = 0;
	for (const char* c = text; *c; ++c) {
		if (*c < '0' || *c > '9') {
			return 0;
		}
		value = value * 10 + (*c - '0');
		// Testing after each digit keeps the arithmetic small: value is at most 65535 before a
		// step, so it never passes 655359 and cannot overflow. "65536" ends here with 0.
		if (value > LARGEST) {
			return 0;
		}
	}
	return value;
}

int32_t zoxPlatformVideo::ClampDisplayIndex(int32_t index, int32_t displayCount) {
	if (index >= displayCount) {
		return displayCount > 0 ? displayCount - 1 : 0;
	}
	// A negative setting names no display either: the first one is used.
	return index < 0 ? 0 : index;
}

int32_t zoxPlatformVideo::SwapInterval(int32_t value, bool& resetSetting) {
	// Written on both paths, so the caller need not set it beforehand.
	resetSetting = value < -1 || value > 1;
	return resetSetting ? 0 : value;
}

void zoxPlatformVideo::FallbackWindowSize(int32_t displayHeight, int32_t& width, int32_t& height) {
	height = displayHeight - 64;
	// The division comes first and drops the remainder, which makes the width a multiple of 4. A
	// display 1080 high gives height 1016, then 1016 / 3 = 338 and a width of 1352.
	width = (height / 3) * 4;
}

void zoxPlatformVideo::MergeDisplayModes(const zoxPlatformApp::videoDisplayInfo_s* modes, int32_t count,
	const zoxPlatformApp::videoDisplayInfo_s& configured, zoxArray<zoxPlatformApp::videoDisplayInfo_s>& out) {
	bool inserted = false;
	// The modes arrive largest first, so walking backwards appends them smallest first.
	for (int32_t i = count - 1; i >= 0; --i) {
		const zoxPlatformApp::videoDisplayInfo_s& mode = modes[i];
		if (!inserted) {
			// Modes are ordered by width, then height, then refresh. The configured mode goes in
			// ahead of the first mode that is not smaller: 1600x900 lands between 1280x720 and
			// 1920x1080. When it equals a mode, it is added first and the duplicate test below
			// then skips the display's own entry.
			const bool before = (mode.width == configured.width && mode.height == configured.height &&
									mode.refresh >= configured.refresh) ||
				(mode.width >= configured.width && mode.height > configured.height) || mode.width > configured.width;
			if (before) {
				out.Add(WithAspect(configured));
				inserted = true;
			}
		}
		bool listed = false;
		for (uint32_t j = 0; j < out.Length(); ++j) {
			if (SameMode(out[j], mode)) {
				listed = true;
				break;
			}
		}
		if (!listed) {
			out.Add(WithAspect(mode));
		}
	}
}

const char* zoxPlatformVideo::ContextErrorText(const char* backEndError) {
	// That text is the system's message for "no error", so it would tell the player nothing about
	// the failure.
	if (!backEndError || std::strstr(backEndError, "The operation completed successfully")) {
		return "An unknown error occurred";
	}
	return backEndError;
}

bool zoxPlatformVideo::UnaskedInvisibleDriver(const char* driver, const char* hint) {
	if (!driver || (strcasecmp(driver, "offscreen") != 0 && strcasecmp(driver, "dummy") != 0)) {
		return false;
	}
	const size_t length = std::strlen(driver);
	for (const char* name = hint ? hint : ""; *name;) {
		const char* end = std::strchr(name, ',');
		const size_t nameLength = end ? static_cast<size_t>(end - name) : std::strlen(name);
		// The lengths must agree as well, otherwise "dummy" would match the start of a longer name
		// in the hint.
		if (nameLength == length && strncasecmp(name, driver, length) == 0) {
			return false;
		}
		// Steps over the name and its comma; after the last name there is no comma, and name stops
		// on the terminator, which ends the loop.
		name += nameLength + (end ? 1 : 0);
	}
	return true;
}
