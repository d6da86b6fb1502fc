// The window set-up's decisions from settings, command line and display
// modes, without a display.
#include "framework/zoxArray.h"
#include "platform/zoxPlatformVideo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mode_s = zoxPlatformApp::videoDisplayInfo_s;
using zoxPlatformVideo::windowOptions_s;

TEST(PlatformVideo, CommandLineOptionsOverrideTheWindowForThisRunOnly) {
	struct case_s {
		const char* what;
		std::vector<const char*> arguments;
		windowOptions_s expected;
	};
	// The values are windowed, width and height. Each case starts from this fullscreen 1024x768,
	// so any other expected value comes from the arguments. A size counts only if width and height
	// are both valid; otherwise the configured pair stays whole.
	const windowOptions_s configured = {false, 1024, 768};
	const case_s cases[] = {
		{"no options", {}, {false, 1024, 768}},
		{"-window", {"-window"}, {true, 1024, 768}},
		{"options ignore case", {"-WINDOW"}, {true, 1024, 768}},
		{"-fullscreen wins over -window", {"-window", "-fullscreen"}, {false, 1024, 768}},
		{"-fullscreen wins in either order", {"-fullscreen", "-window"}, {false, 1024, 768}},
		{"both sizes replace the size", {"-width", "800", "-height", "600"}, {false, 800, 600}},
		{"-width without -height keeps the size", {"-width", "800"}, {false, 1024, 768}},
		{"-width as the last argument has no number", {"-height", "600", "-width"}, {false, 1024, 768}},
		{"a zero number keeps the size", {"-width", "0", "-height", "600"}, {false, 1024, 768}},
		{"text that is no number reads 0", {"-width", "wide", "-height", "600"}, {false, 1024, 768}},
		// What the command line's warning calls no size is no size here either.
		{"a number with text after it is no size", {"-width", "800x", "-height", "600"}, {false, 1024, 768}},
		{"a negative number is no size", {"-width", "800", "-height", "-600"}, {false, 1024, 768}},
		{"the first occurrence counts", {"-width", "640", "-height", "480", "-width", "1600"}, {false, 640, 480}},
	};
	for (const case_s& c : cases) {
		// Entry 0 is the program's name, as in main, so the options begin at index 1.
		std::vector<const char*> argv = {"Morvaneth"};
		argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
		const windowOptions_s options =
			zoxPlatformVideo::ApplyWindowOptions(configured, static_cast<int32_t>(argv.size()), argv.data());
		EXPECT_EQ(options.windowed, c.expected.windowed) << c.what;
		EXPECT_EQ(options.width, c.expected.width) << c.what;
		EXPECT_EQ(options.height, c.expected.height) << c.what;
	}
}

TEST(PlatformVideo, ARestartKeepsWhatTheCommandLineGaveUntilThePlayerSetsThatValue) {
	struct case_s {
		const char* what;
		windowOptions_s settings;
		windowOptions_s commandLine;
		zoxPlatformVideo::windowHolds_s holds;
		windowOptions_s expected;
	};
	// The settings at the start and the window that the command line made of them differ in all
	// three values, so each result shows which side it came from.
	const windowOptions_s started = {false, 1280, 720};
	const windowOptions_s window = {true, 800, 600};
	const case_s cases[] = {
		{"nothing chosen: the window stays", started, window, {true, true}, {true, 800, 600}},
		{"fullscreen chosen, the size kept", {false, 1280, 720}, window, {false, true}, {false, 800, 600}},
		{"a size chosen, the window kept", {false, 1024, 768}, window, {true, false}, {true, 1024, 768}},
		{"the settings' own size chosen again", started, window, {true, false}, {true, 1280, 720}},
		{"both chosen: the settings", {true, 1600, 900}, window, {false, false}, {true, 1600, 900}},
		{"no command line", started, started, {false, false}, {false, 1280, 720}},
	};
	for (const case_s& c : cases) {
		// A hold that is true takes the value from the command line, one that is false takes it
		// from the settings. With {false, true}, settings of fullscreen 1280x720 and a window of
		// 800x600 give fullscreen 800x600. Width and height share one hold and move together.
		const windowOptions_s options = zoxPlatformVideo::HeldWindowOptions(c.settings, c.commandLine, c.holds);
		EXPECT_EQ(options.windowed, c.expected.windowed) << c.what;
		EXPECT_EQ(options.width, c.expected.width) << c.what;
		EXPECT_EQ(options.height, c.expected.height) << c.what;
	}
	// What the start's command line holds: only what it changed.
	const zoxPlatformVideo::windowHolds_s holds = zoxPlatformVideo::CommandLineHolds(started, window);
	EXPECT_TRUE(holds.windowed && holds.size);
	const zoxPlatformVideo::windowHolds_s none = zoxPlatformVideo::CommandLineHolds(window, window);
	EXPECT_FALSE(none.windowed || none.size);
	// Both sides are fullscreen and only the size differs, 1280x720 against 640x480, so the size
	// alone is held.
	const zoxPlatformVideo::windowHolds_s sizeOnly = zoxPlatformVideo::CommandLineHolds(started, {false, 640, 480});
	EXPECT_FALSE(sizeOnly.windowed);
	EXPECT_TRUE(sizeOnly.size);
}

TEST(PlatformVideo, TheDisplayInUseIsOneThatExists) {
	struct case_s {
		int32_t setting;
		int32_t displays;
		int32_t used;
	};
	// Each row is setting, number of displays, index used. Valid indexes end at one below the
	// count, so 2 with 2 displays becomes 1. A negative setting gives 0, and so does a count of 0,
	// where no index is valid.
	const case_s cases[] = {{0, 1, 0}, {1, 2, 1}, {5, 2, 1}, {2, 2, 1}, {5, 0, 0}, {0, 0, 0}, {-3, 2, 0}};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxPlatformVideo::ClampDisplayIndex(c.setting, c.displays), c.used)
			<< "v_displaymonitor " << c.setting << " with " << c.displays << " displays";
	}
}

TEST(PlatformVideo, SwapIntervalsOutsideTheirRangeAskForNoneAndResetTheSetting) {
	struct case_s {
		int32_t setting;
		int32_t interval;
		bool reset;
	};
	// Accepted settings are -1, 0 and 1, passed on unchanged. Anything else gives interval 0 and
	// asks for a reset; 0 itself is valid and does not.
	const case_s cases[] = {{-1, -1, false}, {0, 0, false}, {1, 1, false}, {2, 0, true}, {-2, 0, true}, {100, 0, true}};
	for (const case_s& c : cases) {
		// Starts as the opposite of the expected answer, so SwapInterval has to write the flag in
		// both cases for the check to pass.
		bool reset = !c.reset;
		EXPECT_EQ(zoxPlatformVideo::SwapInterval(c.setting, reset), c.interval) << "v_vsync " << c.setting;
		EXPECT_EQ(reset, c.reset) << "v_vsync " << c.setting;
	}
}

TEST(PlatformVideo, AFailedFullscreenFallsBackToA4By3WindowBelowTheDisplayHeight) {
	struct case_s {
		int32_t displayHeight;
		int32_t width;
		int32_t height;
	};
	// The heights are the display's less 64, and the widths are four thirds of that, rounded down
	// to a multiple of 8. For 1080 this gives 1016, then 1354 and a fraction, which becomes 1352.
	// A height of 1024 gives 960 and exactly 1280.
	const case_s cases[] = {{1080, 1352, 1016}, {1024, 1280, 960}, {768, 936, 704}};
	for (const case_s& c : cases) {
		int32_t width = 0;
		int32_t height = 0;
		zoxPlatformVideo::FallbackWindowSize(c.displayHeight, width, height);
		EXPECT_EQ(width, c.width) << c.displayHeight;
		EXPECT_EQ(height, c.height) << c.displayHeight;
	}
}

// Turns the list into one string, so a single comparison covers content, order and count. Each
// mode ends with a space, the last one too, which is why the expected texts do as well.
std::string Describe(const zoxArray<mode_s>& modes) {
	std::string text;
	for (uint32_t i = 0; i < modes.Length(); ++i) {
		text += std::to_string(modes[i].width) + "x" + std::to_string(modes[i].height) + "@" +
			std::to_string(modes[i].refresh) + " ";
	}
	return text;
}

TEST(PlatformVideo, DisplayModesAreListedSmallestFirstWithTheConfiguredModeInItsPlace) {
	struct case_s {
		const char* what;
		std::vector<mode_s> reported; // as the display lists them, largest first
		mode_s configured;
		const char* listed;
	};
	// Modes sort by width before height: 1280x720 comes after 1024x768 although it is lower. With
	// equal sizes the rate decides, so 70 goes between 60 and 75. The configured mode goes in only
	// ahead of a larger listed one, which keeps 2560x1440 and 4000x3000 out and leaves an empty
	// report empty. It need not be a reported mode, as 640x480 on the virtual display shows.
	const case_s cases[] = {
		{"the configured mode between two listed ones",
			{{1920, 1080, 60, 0}, {1024, 768, 60, 0}, {800, 600, 60, 0}}, {1280, 720, 60, 0},
			"800x600@60 1024x768@60 1280x720@60 1920x1080@60 "},
		{"a configured mode the display lists appears once",
			{{1920, 1080, 60, 0}, {1024, 768, 60, 0}}, {1024, 768, 60, 0}, "1024x768@60 1920x1080@60 "},
		{"a configured mode larger than every mode is not added",
			{{1024, 768, 60, 0}, {800, 600, 60, 0}}, {2560, 1440, 60, 0}, "800x600@60 1024x768@60 "},
		{"duplicate modes are listed once",
			{{1024, 768, 60, 0}, {1024, 768, 60, 0}, {800, 600, 60, 0}}, {4000, 3000, 60, 0}, "800x600@60 1024x768@60 "},
		{"the same size at a higher rate comes after the configured rate",
			{{1024, 768, 75, 0}, {1024, 768, 60, 0}}, {1024, 768, 70, 0}, "1024x768@60 1024x768@70 1024x768@75 "},
		{"a virtual display without a rate",
			{{1280, 1024, 0, 0}}, {640, 480, 60, 0}, "640x480@60 1280x1024@0 "},
		{"a display without modes lists nothing", {}, {640, 480, 60, 0}, ""},
	};
	for (const case_s& c : cases) {
		zoxArray<mode_s> modes;
		zoxPlatformVideo::MergeDisplayModes(c.reported.data(), static_cast<int32_t>(c.reported.size()), c.configured, modes);
		EXPECT_EQ(Describe(modes), c.listed) << c.what;
		for (uint32_t i = 0; i < modes.Length(); ++i) {
			// The reported modes come in with a zero in their last field, so the aspect has to be
			// worked out for each listed mode, the configured one included.
			EXPECT_FLOAT_EQ(modes[i].aspect, static_cast<float>(modes[i].width) / static_cast<float>(modes[i].height))
				<< c.what;
		}
	}
}

TEST(PlatformVideo, AContextErrorThatClaimsSuccessIsReportedAsUnknown) {
	EXPECT_STREQ(zoxPlatformVideo::ContextErrorText("GLXBadFBConfig"), "GLXBadFBConfig");
	// A failure described by the system's success message would mislead, so that text is replaced
	// just as a null one is; other text passes through unchanged.
	EXPECT_STREQ(zoxPlatformVideo::ContextErrorText("The operation completed successfully."), "An unknown error occurred");
	EXPECT_STREQ(zoxPlatformVideo::ContextErrorText(nullptr), "An unknown error occurred");
}

TEST(PlatformVideo, AnInvisibleDriverIsRefusedUnlessItWasAskedFor) {
	struct case_s {
		const char* driver;
		const char* hint; // SDL_VIDEODRIVER
		bool refused;
	};
	// Only offscreen and dummy can be refused, and only if the hint does not name them. The hint
	// is read as a comma-separated list of whole names without regard to case: "x11,offscreen" and
	// "OFFSCREEN" ask for offscreen, "offscreenx" does not. A null or empty hint asks for nothing,
	// and a null driver is not refused.
	const case_s cases[] = {
		{"x11", nullptr, false},
		{"wayland", "", false},
		{"offscreen", nullptr, true},
		{"offscreen", "", true},
		{"dummy", nullptr, true},
		{"offscreen", "x11", true},
		{"offscreen", "offscreen", false},
		{"offscreen", "OFFSCREEN", false},
		{"offscreen", "x11,offscreen", false},
		{"offscreen", "offscreenx", true},
		{"dummy", "dummy", false},
		{nullptr, nullptr, false},
	};
	for (const case_s& c : cases) {
		// The message replaces null pointers with a word, because streaming a null character
		// pointer is undefined.
		EXPECT_EQ(zoxPlatformVideo::UnaskedInvisibleDriver(c.driver, c.hint), c.refused)
			<< (c.driver ? c.driver : "null") << " asked by " << (c.hint ? c.hint : "null");
	}
}

}
