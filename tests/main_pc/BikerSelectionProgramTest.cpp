// The biker selection in the running program: opened over the title screen,
// it shows the bike turning on the holopad. Two pictures of the window, read
// from the display a second of game ticks apart (before and after the
// rider's voice, which waits 60 ticks), differ inside the bike's viewport and
// nowhere else; cycling the rider sets g_playerSkin and the ratings shown.
// Each step waits on what the screen says with developer 1, or on the
// window's picture changing. With ZOX_TEST_SHOTS set, the pictures are kept.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "main_pc/ProgramKeys.h"

#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace programRun;

const std::string kShown = "Biker selection: ";
const std::string kSpeaks = " speaks; the bike turns at ";
const std::string kOffers = "Biker selection offers:";
// Said with each rider shown.
const std::string kRatings = " (move ";

// What the program's window shows now, read from the display as RGB rows;
// empty when no window is shown.
std::vector<unsigned char> Grab(const std::string& displayName, int& width, int& height) {
	std::vector<unsigned char> pixels;
	ForEachShownWindow(displayName, [&](::Display* x, ::Window, ::Window window) {
		XWindowAttributes attributes;
		if (!pixels.empty() || XGetWindowAttributes(x, window, &attributes) == 0) {
			return;
		}
		XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
		if (image == nullptr) {
			return;
		}
		width = attributes.width;
		height = attributes.height;
		pixels.resize(static_cast<size_t>(width) * height * 3);
		for (int row = 0; row < height; ++row) {
			for (int column = 0; column < width; ++column) {
				const unsigned long pixel = XGetPixel(image, column, row);
				unsigned char* out = &pixels[(static_cast<size_t>(row) * width + column) * 3];
				out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
				out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
				out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
			}
		}
		XDestroyImage(image);
	});
	return pixels;
}

// The yellow pixels (the game's info lines) of an RGB picture's rectangle.
size_t YellowPixels(const std::vector<unsigned char>& pixels, int width, int x0, int y0, int x1, int y1) {
	size_t count = 0;
	for (int row = y0; row < y1; ++row) {
		for (int column = x0; column < x1; ++column) {
			const unsigned char* p = &pixels[(static_cast<size_t>(row) * width + column) * 3];
			count += p[0] > 200 && p[1] > 200 && p[2] < 100 ? 1 : 0;
		}
	}
	return count;
}

// How many pixels of the two pictures differ.
size_t Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
	size_t count = 0;
	for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
		count += std::memcmp(&a[i], &b[i], 3) != 0 ? 1 : 0;
	}
	return count;
}

// Kept as a PPM picture in ZOX_TEST_SHOTS when that is set.
void Keep(const std::vector<unsigned char>& pixels, int width, int height, const char* name) {
	const char* keep = std::getenv("ZOX_TEST_SHOTS");
	if (keep == nullptr || *keep == '\0') {
		return;
	}
	const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
	WriteFile(fs::path(keep) / name, header + std::string(pixels.begin(), pixels.end()));
}

class BikerSelectionProgram : public ProgramFolderTest {};

// The output's line from at to its end.
std::string LineAt(const std::string& output, size_t at) {
	return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

// The text of the last line holding marker, from the marker on.
std::string LastLine(const std::string& output, const std::string& marker) {
	return LineAt(output, output.rfind(marker));
}

TEST_F(BikerSelectionProgram, TheBikeTurnsInsideItsViewportAndCyclingTheRiderChangesTheSetting) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys +
		"developer 1\n"
		"g_playerSkin kestrel\n"
		// Selecting without enter's other command, which closes the screen.
		"bind space *menu_select\n"
		"bind f5 \"menu_push zoxUIOptionSkinSelectionMenuInstance\"\n");
	// Run from the console while the screen is open (bound keys wait for it).
	WriteFile(userFolder / "consoleHistory.txt", "g_playerSkin\r\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	// Over the title screen, which stands still while nobody presses a key.
	ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Title camera arrived at tick ", 0)) << Output();
	ASSERT_TRUE(TakeKeys(folder, display.name, 2)) << Output();
	// The camera's arrival stays written at the top for a while: the title
	// stands still once that line has gone.
	int width = 0, height = 0;
	std::vector<unsigned char> title;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		title = Grab(display.name, width, height);
		ASSERT_FALSE(title.empty());
	} while (YellowPixels(title, width, 0, 0, width / 2, height / 10) > 0 &&
		std::chrono::steady_clock::now() < deadline);
	ASSERT_EQ(YellowPixels(title, width, 0, 0, width / 2, height / 10), 0u) << "the title's line went";
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", kShown + "kestrel" + kRatings)) << Output();

	// The first picture once the screen shows, before the rider speaks; the
	// second after: the voice waits a second of ticks. A first picture taken
	// too late is taken again on the screen opened anew.
	std::vector<unsigned char> before;
	for (int attempt = 0; attempt < 3; ++attempt) {
		const size_t opened = TimesSaid(folder, kRatings);
		const size_t spoken = TimesSaid(folder, kSpeaks);
		do {
			before = Grab(display.name, width, height);
		} while (Differing(before, title) < title.size() / 3 / 10 && TimesSaid(folder, kSpeaks) == spoken);
		if (TimesSaid(folder, kSpeaks) == spoken) {
			break;
		}
		PressKeys(display.name, {"Escape"});
		ASSERT_TRUE(PressUntil(folder, display.name, "F5", kRatings, opened + 1)) << Output();
	}
	const size_t spoken = TimesSaid(folder, kSpeaks);
	ASSERT_TRUE(WaitUntilSaidMore(folder, kSpeaks, spoken)) << Output();
	int width2 = 0, height2 = 0;
	const std::vector<unsigned char> after = Grab(display.name, width2, height2);
	Keep(before, width, height, "biker-before.ppm");
	Keep(after, width2, height2, "biker-after.ppm");

	int x = 0, y = 0, w = 0, h = 0;
	const std::string where = LastLine(Output(), kSpeaks).substr(kSpeaks.size());
	ASSERT_EQ(std::sscanf(where.c_str(), "%d,%d %dx%d", &x, &y, &w, &h), 4) << where;
	ASSERT_GT(w, 50) << where;
	ASSERT_GT(h, 50) << where;
	ASSERT_EQ(before.size(), after.size());
	// The highlighted row (the rider's, the only one) pulses: its band is
	// where the left panel is green.
	int bandTop = height, bandBottom = -1;
	for (int row = 0; row < height; ++row) {
		int green = 0;
		for (int column = 0; column < x; ++column) {
			const unsigned char* p = &before[(static_cast<size_t>(row) * width + column) * 3];
			green += p[1] > 90 && p[0] < 80 && p[2] < 80 ? 1 : 0;
		}
		if (green > x / 20) {
			bandTop = std::min(bandTop, row);
			bandBottom = std::max(bandBottom, row);
		}
	}
	ASSERT_LT(bandTop, y) << "the rider's row is highlighted above the bike";
	size_t inside = 0, outside = 0;
	for (int row = 0; row < height; ++row) {
		if (row >= bandTop - 4 && row <= bandBottom + 4) {
			continue;
		}
		for (int column = 0; column < width; ++column) {
			const size_t i = (static_cast<size_t>(row) * width + column) * 3;
			const bool differs = std::memcmp(&before[i], &after[i], 3) != 0;
			const bool in = column >= x && column < x + w && row >= y && row < y + h;
			(in ? inside : outside) += differs ? 1 : 0;
		}
	}
	EXPECT_GT(inside, 1000u) << "the bike and the glow turned";
	EXPECT_EQ(outside, 0u) << "nothing else moved";

	// Cycling the rider: select edits the row, a step towards the other
	// riders changes it.
	const std::string offered = LastLine(Output(), kOffers);
	const size_t kestrelAt = offered.find(" kestrel");
	ASSERT_NE(kestrelAt, std::string::npos) << offered;
	const bool last = kestrelAt + std::strlen(" kestrel") == offered.size();
	const size_t shown = TimesSaid(folder, kRatings);
	PressKeys(display.name, {"space", last ? "Left" : "Right"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, kRatings, shown)) << Output();
	const std::string output = Output();
	const size_t lastShown = output.rfind(kRatings);
	const size_t previousShown = output.rfind(kRatings, lastShown - 1);
	const std::string kestrel = LineAt(output, output.rfind(kShown, previousShown));
	const std::string next = LineAt(output, output.rfind(kShown, lastShown));
	EXPECT_EQ(kestrel, kShown + "kestrel (move 100, turn 100, shield 100, hull 100)");
	const std::string rider = next.substr(kShown.size(), next.find(kRatings) - kShown.size());
	EXPECT_NE(rider, "kestrel");
	EXPECT_NE(next.substr(next.find(kRatings)), kestrel.substr(kestrel.find(kRatings)))
		<< "the riders of both sides of kestrel handle otherwise";
	const size_t told = TimesSaid(folder, "g_playerSkin: ");
	PressKeys(display.name, {"grave", "Up", "Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "g_playerSkin: ", told)) << Output();
	PressKeys(display.name, {"grave"});
	EXPECT_NE(Output().find("g_playerSkin: " + rider + " "), std::string::npos) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

}
