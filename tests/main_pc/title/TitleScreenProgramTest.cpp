// The title screen as a player meets it, run as a user runs the program:
// labels that read on their discs and no developer lines over the room;
// the pointer lights the disc it is over and a click chooses it, at the
// place the disc is drawn for the window's size (worked out here from the
// title's own view and disc placement, not read off a picture); a menu
// screen shows over the darkened room, not over a bright slab, and no disc
// label shows through a screen opened over the discs, nor over the
// campaign's ending; keys typed while the camera flies back from a screen
// act once it has arrived. The pictures are kept for a person to look at
// (KeepShot).
#include "game/gameState/zoxTitleDiscMenus.h"
#include "main_pc/ProgramRun.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRenderView.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <string>
#include <vector>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class silentEffects_t final : public zoxTitleEffects {
public:
	void PlaySound(int32_t) override {}
	void PlayChoice() override {}
	void Execute(const char*) override {}
	void OpenMenu(const char*) override {}
	void LayoutLabels() override {}
	float Random() override { return 1.0f; }
};

// Where a disc's label is drawn in a window of that size once the stack has
// come to rest on the first entry: the title's view from the discs' resting
// place and the title's own placement of the discs.
zoxVec3 DiscLabelOnScreen(int32_t disc, float width, float height) {
	silentEffects_t effects;
	zoxTitleDiscStack stack(effects);
	stack.FirstStart();
	stack.m_cTilt.position = 0.0f;
	zoxMatrix discs[discMenuList_s::DISC_COUNT];
	stack.DiscMatrices(discs);
	zoxRenderView view;
	view.SetWidthHeight(width, height);
	view.m_fAspect = width / height;
	view.SetFOV(65.7f);
	view.m_vOrigin = kCameraCenter.eye;
	view.m_qRotation = zoxMorvaneCameraTitleInfo::Aim(kCameraCenter.eye, kCameraCenter.look);
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view.ProjectPoint(discs[disc].TransformPoint(zoxVec3(0.0f, 67.0f, 0.0f)));
}

// The size of the program's window; false when there is none yet.
bool WindowSize(const std::string& displayName, int& width, int& height) {
	return ForEachShownWindow(displayName, [&](::Display* x, ::Window, ::Window window) {
		XWindowAttributes attributes;
		if (XGetWindowAttributes(x, window, &attributes) != 0) {
			width = attributes.width;
			height = attributes.height;
		}
	});
}

class TitleScreenProgram : public ProgramFolderTest {};

// The unlit disc labels' pale cyan in a picture (the lit one is full cyan),
// in its columns left of the share given of its width: the labels hang
// from the discs' front edges, left of the gallery's holopad and its light.
size_t UnlitLabelPixels(const fs::path& shot, double share = 1.0) {
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(shot, width, height);
	const size_t columns = static_cast<size_t>(static_cast<double>(width) * share);
	size_t unlit = 0;
	for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
		const int r = pixels[at], g = pixels[at + 1], b = pixels[at + 2];
		const bool within = width > 0 && (at / 4) % static_cast<size_t>(width) < columns;
		unlit += within && r >= 170 && r <= 215 && g >= 215 && b >= 215 ? 1 : 0;
	}
	return unlit;
}

// Where the labels are looked for under a screen.
constexpr double kLabelColumns = 0.55;

// What the title says (developer 1) each time the words it draws over the
// room change.
const std::string kTitleWords = "Title words drawn: ";
const std::string kNoTitleWords = "Title words drawn: 0 disc labels, plate hidden\n";

// The title's words lines from the first after from up to before until,
// each that names a disc label drawn or the plate shown; and in last the
// last words line before until (empty when none).
std::vector<std::string> TitleWordsShown(const std::string& output, size_t from, size_t until, std::string& last) {
	std::vector<std::string> shown;
	last.clear();
	for (size_t at = output.find(kTitleWords); at != std::string::npos && at < until;
		 at = output.find(kTitleWords, at + 1)) {
		const std::string line = output.substr(at, output.find('\n', at) + 1 - at);
		last = line;
		if (at > from && line != kNoTitleWords) {
			shown.push_back(line);
		}
	}
	return shown;
}

TEST_F(TitleScreenProgram, LabelsReadThePointerLightsAndChoosesDiscsAndKeysTypedInAFlightWaitForIt) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f12 screenshot\nbind f6 \"developer 1\"\n");
	// The one line of the console's history: up brings it back.
	WriteFile(userFolder / "consoleHistory.txt", "screenshot\r\n");
	const fs::path base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
	ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	// Said to the log for tests, with the developer setting off.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) << Output();

	// The title as a player sees it first: the labels read, nothing of the
	// developer's is written over the room.
	const std::string shot = TakeShot(folder, display.name, "F12", base);
	ASSERT_FALSE(shot.empty()) << Output();
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
		std::error_code ignored;
		fs::copy_file(base / shot, fs::path(keep) / "title-discs.png", fs::copy_options::overwrite_existing, ignored);
	}
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
	ASSERT_FALSE(pixels.empty()) << shot;
	size_t unlit = 0, yellow = 0;
	for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
		const int r = pixels[at], g = pixels[at + 1], b = pixels[at + 2];
		// The unlit labels' pale cyan (the lit one is full cyan).
		unlit += r >= 170 && r <= 215 && g >= 215 && b >= 215 ? 1 : 0;
		// The game's printed lines are yellow; nothing else in the room is.
		yellow += r > 200 && g > 200 && b < 80 ? 1 : 0;
	}
	EXPECT_GT(unlit, 300u) << "the unlit discs' labels";
	EXPECT_LT(yellow, 20u) << "lines printed over the room";

	// From here the program says what the pointer and the screens do.
	ASSERT_TRUE(PressKeys(display.name, {"F6"}));
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	int windowWidth = 0, windowHeight = 0;
	ASSERT_TRUE(WindowSize(display.name, windowWidth, windowHeight));
	ASSERT_EQ(windowWidth, width) << "the picture is the window's";
	const auto onScreen = [&](int32_t disc) {
		return DiscLabelOnScreen(disc, static_cast<float>(windowWidth), static_cast<float>(windowHeight));
	};

	// Over extras, the pointer lights it.
	const zoxVec3 extras = onScreen(2);
	ASSERT_TRUE(FakePointer(display.name, static_cast<int>(std::lround(extras.x)), static_cast<int>(std::lround(extras.y)), false));
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Title disc lit: $wheel_main_extras\n", 0)) << Output();
	const std::string pointed = TakeShot(folder, display.name, "F12", base);
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep && !pointed.empty()) {
		std::error_code ignored;
		fs::copy_file(base / pointed, fs::path(keep) / "title-pointer.png", fs::copy_options::overwrite_existing, ignored);
	}

	// A click on options chooses it: the camera flies right and opens it.
	const zoxVec3 options = onScreen(1);
	ASSERT_TRUE(FakePointer(display.name, static_cast<int>(std::lround(options.x)), static_cast<int>(std::lround(options.y)), true));
	const std::string chosen = "Title disc chosen at tick ";
	ASSERT_TRUE(WaitUntilSaidMore(folder, chosen, 0)) << Output();
	// The options open on their first page.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Menu opened: zoxUIOption", kWaitSeconds)) << Output();
	EXPECT_NE(Output().find(chosen), std::string::npos);
	ExpectInOrder(Output(), {chosen, "$wheel_main_options\n", "Title screen opens zoxUIOptionMenuInstance", "Menu opened: zoxUIOption"},
		"the click chose options");

	// The options screen over the darkened room, with no bright slab of the
	// side screen under it. Its picture is asked for through the console
	// (its key comes before the screen's; its panel covers the top).
	const std::string saved = "Saved Screenshot ";
	const size_t shots = TimesSaid(folder, saved);
	PressKeys(display.name, {"grave", "Up", "Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, saved, shots)) << Output();
	PressKeys(display.name, {"grave"});
	const std::string text = Output();
	const size_t line = text.rfind(saved) + saved.size();
	const fs::path optionsShot = text.substr(line, text.find('\n', line) - line);
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
		std::error_code ignored;
		fs::copy_file(optionsShot, fs::path(keep) / "title-options.png", fs::copy_options::overwrite_existing, ignored);
	}
	int shotWidth = 0, shotHeight = 0;
	const std::vector<unsigned char> optionsPixels = ReadPngPixels(optionsShot, shotWidth, shotHeight);
	ASSERT_FALSE(optionsPixels.empty()) << optionsShot;
	size_t slab = 0;
	for (int y = shotHeight / 2; y < shotHeight; ++y) {
		for (int x = 0; x < shotWidth; ++x) {
			const unsigned char* p = &optionsPixels[(static_cast<size_t>(y) * shotWidth + x) * 4];
			// The side screen's light blue lit in full.
			slab += p[2] > 110 && p[1] > 90 && p[0] < 100 && p[2] > p[0] + 50 ? 1 : 0;
		}
	}
	EXPECT_LT(slab, static_cast<size_t>(shotWidth) * shotHeight / 100) << "a light slab under the options screen";

	// Closed, the camera flies back; down and enter typed at once wait for
	// it and choose extras, below options.
	const std::string closed = "Menu closed: zoxUIOption";
	ASSERT_TRUE(PressAndWait(folder, display.name, "Escape", closed)) << Output();
	PressKeys(display.name, {"Down", "Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, chosen, 1)) << Output();
	const std::string after = Output().substr(Output().find(closed));
	ExpectInOrder(after, {"Title camera arrived at tick ", chosen, "$wheel_main_extras\n"},
		"the keys acted once the camera was back");

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

// The screens a player opens over the discs stand in front of them, and the
// campaign's ending demo after the last level's intermission shows the
// level: none shows the discs' labels or the player's plate behind it. Each
// screen's picture is taken some frames after it opened (the frame of its
// opening does not show it yet); the title says which of its words it
// draws, and none may show from the screen's opening to its picture. The
// pictures are kept (KeepShot).
struct screenOverTitle_s {
	const char* key;
	// What the key opens; the screenshot is armed first.
	const char* command;
	const char* screen;
	// Pressed on the open screen for the line the screenshot waits for; with
	// none, the title's own line under a screen is waited for.
	const char* then;
	const char* armed;
	const char* shot;
};

const screenOverTitle_s kScreensOverTitle[] = {
	{"F9", "menu_push zoxUIOptionMenuInstance", "zoxUIOptionInputMenuInstance", "Down", "Menu cursor: 0, 1",
		"over-title-options.png"},
	{"F10", "menu_push zoxUIGalleryInstance", "zoxUIGalleryInstance", "Right", "enemy_sentry",
		"over-title-gallery.png"},
	{"F11", "menu_push zoxUIMultiplayerInstance", "zoxUIMultiplayerInstance", "Down", "Menu cursor: 0, 5",
		"over-title-multiplayer.png"},
	// Enter with no address typed says what the screen asks for.
	{"F3", "menu_push zoxUIJoinAddressInstance", "zoxUIJoinAddressInstance", "Return",
		"Type the address of the game to join", "over-title-join-by-address.png"},
	// The last level ended at once: back to the title, which flies to its
	// intermission and opens it in the frame it draws.
	{"F7", "settriggervar LEVEL_END 1", "zoxUIIntermissionInstance", nullptr, nullptr, "over-title-intermission.png"},
};

// The share of a picture's pixels that are black: the void outside a level.
double BlackShare(const fs::path& shot) {
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(shot, width, height);
	size_t black = 0;
	for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
		black += pixels[at] < 12 && pixels[at + 1] < 12 && pixels[at + 2] < 12 ? 1 : 0;
	}
	return pixels.empty() ? 1.0 : static_cast<double>(black) / static_cast<double>(pixels.size() / 4);
}

TEST_F(TitleScreenProgram, ScreensOverTheDiscsAndTheEndingShowNoTitleWordsBehindThem) {
	std::string script = kAnswerKeys + "bind f12 screenshot\nbind f6 \"developer 1\"\nbind f5 \"map reactor\"\n";
	for (const screenOverTitle_s& row : kScreensOverTitle) {
		const std::string armed = row.armed ? row.armed : kNoTitleWords.substr(0, kNoTitleWords.size() - 1);
		script += std::string("bind ") + row.key + " \"screenshotonprint " + armed + "; " + row.command + "\"\n";
	}
	WriteFile(userFolder / "autoexec.cfg", script);
	const fs::path base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
	ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) << Output();
	const std::string discs = TakeShot(folder, display.name, "F12", base);
	ASSERT_FALSE(discs.empty()) << Output();
	KeepShot(base / discs, "title-labels.png");
	const size_t labels = UnlitLabelPixels(base / discs, kLabelColumns);
	ASSERT_GT(labels, 300u) << "the labels with nothing over them";
	ASSERT_TRUE(PressKeys(display.name, {"F6"}));
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();

	const std::string saved = "Saved Screenshot ";
	for (const screenOverTitle_s& row : kScreensOverTitle) {
		SCOPED_TRACE(row.screen);
		const std::string opened = std::string("Menu opened: ") + row.screen + "\n";
		const size_t openings = TimesSaid(folder, opened);
		const size_t shots = TimesSaid(folder, saved);
		if (std::string(row.screen) == "zoxUIIntermissionInstance") {
			ASSERT_TRUE(PressOnce(folder, display.name, "F5", kFadedIn)) << Output();
		}
		ASSERT_TRUE(PressOnce(folder, display.name, row.key, opened)) << Output();
		ASSERT_GT(TimesSaid(folder, opened), openings) << Output();
		if (row.then) {
			ASSERT_TRUE(PressKeys(display.name, {row.then}));
		}
		ASSERT_TRUE(WaitUntilSaidMore(folder, saved, shots)) << Output();
		const std::string text = Output();
		const size_t line = text.rfind(saved);
		const fs::path shot = text.substr(line + saved.size(), text.find('\n', line) - line - saved.size());
		KeepShot(shot, row.shot);
		std::string last;
		const std::vector<std::string> shown = TitleWordsShown(text, text.rfind(opened), line, last);
		EXPECT_TRUE(shown.empty()) << "the title drew its words under the screen: " << shown.front();
		EXPECT_EQ(last, kNoTitleWords) << "what the title drew under the screen's picture";
		// The screen's own texts over the discs' blue tint a few pixels.
		EXPECT_LT(UnlitLabelPixels(shot, kLabelColumns), labels / 10) << "the discs' labels show through the screen";
		if (std::string(row.screen) != "zoxUIIntermissionInstance") {
			// Closed, the title's words come back before the next screen opens.
			const size_t back = TimesSaid(folder, "plate shown\n");
			ASSERT_TRUE(PressAndWait(folder, display.name, "Escape", std::string("Menu closed: ") + row.screen))
				<< Output();
			ASSERT_TRUE(WaitUntilSaidMore(folder, "plate shown\n", back)) << Output();
		}
	}

	// The intermission's continue after the campaign's last level plays its
	// ending: the level seen from inside, with nothing of the title's.
	const std::string ended = "Menu closed: zoxUIIntermissionInstance";
	const size_t fades = TimesSaid(folder, kFadedIn);
	ASSERT_TRUE(PressAndWait(folder, display.name, "Return", ended)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fades)) << Output();
	const std::string ending = TakeShot(folder, display.name, "F12", base);
	ASSERT_FALSE(ending.empty()) << Output();
	KeepShot(base / ending, "ending-demo.png");
	const std::string text = Output();
	ExpectInOrder(text, {ended, "Game state: play loop\n", kFadedIn, saved + (base / ending).string()},
		"the ending plays after the intermission");
	std::string last;
	const std::vector<std::string> shown = TitleWordsShown(text, text.rfind(ended), text.rfind(saved), last);
	EXPECT_TRUE(shown.empty()) << "the title drew its words over the ending: " << shown.front();
	EXPECT_EQ(last, kNoTitleWords) << "the title's words when the ending began";
	EXPECT_LT(UnlitLabelPixels(base / ending, kLabelColumns), labels / 10) << "the discs' labels show over the ending";
	EXPECT_LT(BlackShare(base / ending), 0.2) << "the ending's camera looks at the void outside the level";

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

}
