// The sample level ridden end to end, as a player sees it. A demo written
// with the game's own demo writer flies the bike through "alpha": still at
// the start, forward with strafe right through the nitro pickup, still
// again, a turn towards the corridor, the primary weapon held, one
// secondary shot, and still to the end. In the middle of each still stretch
// and of the firing the test presses the screenshot key; where the bike is
// comes from a key bound to "bugit ride". What each picture must show is a
// table of window regions and colour tests (ride.expect), read at g_hudType 0.
// A second run is a new user's: "map alpha", the forward key held for two
// seconds through the X test extension.
#include "main_pc/ProgramRun.h"

#include "framework/zoxBufferStream.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxPlayerCmd.h"
#include "main_pc/ride/RideTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace programRun;
using namespace rideTable;

// The ride, in ticks of the game (60 a second). Each axis's thrust settles
// at about 13.3 units a tick and dies away once let go, so that every tick
// an axis is held carries the bike about 14.16 units along it all told. The
// pickup nitro1 lies 512 units right, 256 ahead and 128 up from the start:
// 40 ticks of strafe right, 20 of forward and 10 of move up, all begun
// together, bring the bike to rest just beyond it (566, 283, 270), the
// right axis last, so that it crosses the pickup's box on its way. A turn
// at a quarter of the full rate gains about 0.0164 radians a tick: 26
// ticks face the corridor's middle (0, 1536) from there.
const phase_s kRidePhases[] = {
	{"still at the start", 300, 0, 0.0f},
	{"forward with strafe right and up", 10,
		Bit(zoxPlayerCmd::ACTION_FORWARD) | Bit(zoxPlayerCmd::ACTION_STRAFERIGHT) | Bit(zoxPlayerCmd::ACTION_MOVEUP), 0.0f},
	{"forward with strafe right", 10, Bit(zoxPlayerCmd::ACTION_FORWARD) | Bit(zoxPlayerCmd::ACTION_STRAFERIGHT), 0.0f},
	{"strafe right", 20, Bit(zoxPlayerCmd::ACTION_STRAFERIGHT), 0.0f},
	{"still with the nitro", 300, 0, 0.0f},
	{"turn to the corridor", 26, 0, -0.015625f},
	{"primary fire", 420, Bit(zoxPlayerCmd::ACTION_FIREPRIMARY), 0.0f},
	{"secondary fire", 1, Bit(zoxPlayerCmd::ACTION_FIRESECONDARY), 0.0f},
	{"still to the end", 600, 0, 0.0f},
};

// The demo of the ride, written as the game records one.
std::vector<uint8_t> RideDemo(const char* level, uint64_t seed) {
	std::vector<uint8_t> bytes = DemoOfPhases(level, seed, kRidePhases);
	EXPECT_FALSE(bytes.empty()) << "the demo fills its bytes exactly";
	return bytes;
}

// Where the bike is, from a bug report's "bugitgo" line, and the game's
// tick then, from its "tick" line.
std::optional<pose_s> ParsePose(const std::string& report) {
	const size_t at = report.rfind("bugitgo ");
	if (at == std::string::npos) {
		return std::nullopt;
	}
	pose_s pose;
	std::istringstream line(report.substr(at + 8));
	std::string tickWord;
	if (!(line >> pose.x >> pose.y >> pose.z >> pose.group >> pose.yaw >> pose.pitch >> pose.roll >> tickWord >>
			pose.tick) ||
		tickWord != "tick") {
		return std::nullopt;
	}
	return pose;
}

double Distance(const pose_s& a, const pose_s& b) {
	return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}

TEST(RideTable, ReadsShotsAndChecksAndNamesABadLine) {
	const table_s table = ReadTable(
		"# a comment\n"
		"shot start 0 0 128 0 0.5 2\n"
		"check start 318 238 322 242 colour 255 255 255 40 >= 3 # the crosshair\n"
		"check start 0 0 639 479 hue 20 50 0.2 60 >= 1000\n"
		"check start 0 0 9 9 bright 600 <= 0\n");
	EXPECT_TRUE(table.error.empty()) << table.error;
	ASSERT_EQ(table.shots.size(), 1u);
	EXPECT_EQ(table.shots[0].pose.z, 128);
	EXPECT_EQ(table.shots[0].afterSeconds, 2);
	ASSERT_EQ(table.checks.size(), 3u);
	EXPECT_EQ(table.checks[0].why, " the crosshair");
	EXPECT_FALSE(table.checks[2].atLeast);

	const struct {
		const char* text;
		const char* named;
	} bad[] = {
		{"check start 0 0 9 9 glow 1 >= 1\n", "line 1"},
		{"shot start 0 0\n", "line 1"},
		{"check start 0 0 9 9 hue 20 50 0.2 >= 1\n", "line 1"},
		{"\ncheck start 0 0 9 9 bright 600 == 0\n", "line 2"},
	};
	for (const auto& c : bad) {
		EXPECT_EQ(ReadTable(c.text).error.rfind(c.named, 0), 0u) << c.text;
	}
}

TEST(RideTable, ColourTestsCountThePixelsOfTheirRegion) {
	// A 4 x 2 picture: blue, the wall's hue, white, black above; all black below.
	const std::vector<unsigned char> pixels = {
		0, 128, 255, 255, 170, 150, 120, 255, 255, 255, 255, 255, 0, 0, 0, 255,
		0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
	const struct {
		const char* line;
		size_t count;
	} cases[] = {
		{"check s 0 0 3 1 colour 0 128 255 10 >= 1", 1},
		{"check s 1 0 3 1 colour 0 128 255 10 >= 1", 0},
		{"check s 0 0 3 1 hue 20 50 0.2 60 >= 1", 1},
		{"check s 0 0 3 1 hue 20 50 0.2 171 >= 1", 0},
		{"check s 0 0 3 1 hue 200 220 0.9 60 >= 1", 1},
		{"check s 0 0 3 1 bright 700 >= 1", 1},
		{"check s 0 0 3 1 bright 1 >= 1", 3},
		{"check s 0 1 9 9 bright 1 >= 1", 0},
	};
	for (const auto& c : cases) {
		const table_s table = ReadTable(c.line);
		ASSERT_EQ(table.checks.size(), 1u) << c.line;
		EXPECT_EQ(Count(table.checks[0], pixels, 4, 2), c.count) << c.line;
	}
}

TEST(RideDemo, TheRideIsWrittenAsTheGameRecordsAndReadsBackTickForTick) {
	const std::vector<uint8_t> demo = RideDemo("alpha", 7);
	size_t records = 0;
	ASSERT_EQ(zoxMorvaneDemoFile::Validate(demo.data(), demo.size(), &records), zoxMorvaneDemoFile::DEMO_OK);
	size_t ticks = 0;
	for (const phase_s& phase : kRidePhases) {
		ticks += static_cast<size_t>(phase.ticks);
	}
	EXPECT_EQ(records, ticks);
	// The first firing tick: the primary held for one tick, no turn.
	zoxMorvaneDemoFile::header_s header;
	ASSERT_EQ(zoxMorvaneDemoFile::ReadHeader(demo.data(), demo.size(), header), zoxMorvaneDemoFile::DEMO_OK);
	size_t offset = header.bodyOffset + zoxMorvaneDemoFile::SEED_SIZE;
	zoxPlayerCmd command;
	size_t firing = 0;
	for (const phase_s& phase : kRidePhases) {
		if (phase.buttons == Bit(zoxPlayerCmd::ACTION_FIREPRIMARY)) {
			break;
		}
		firing += static_cast<size_t>(phase.ticks);
	}
	for (size_t i = 0; i <= firing + 1; ++i) {
		ASSERT_EQ(zoxMorvaneDemoFile::ReadRecord(demo.data(), demo.size(), offset, zoxMorvaneDemoFile::VERSION, command),
			zoxMorvaneDemoFile::DEMO_OK);
	}
	EXPECT_TRUE(command.ButtonDown(zoxPlayerCmd::ACTION_FIREPRIMARY));
	EXPECT_EQ(command.ButtonHeldTime(zoxPlayerCmd::ACTION_FIREPRIMARY), 2);
	EXPECT_EQ(command.m_yaw, 0.0f);
	EXPECT_EQ(command.m_tick, firing + 1);
}

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

// One step of the mouse wheel (button 4 up, 5 down) over the middle of the
// program's window through the X test extension; false when there is no
// window yet.
bool FakeWheelStep(const std::string& displayName, bool up) {
	bool sent = false;
	ForEachShownWindow(displayName, [&](::Display* x, ::Window, ::Window window) {
		int event = 0, error = 0, major = 0, minor = 0;
		XWindowAttributes attributes;
		if (sent || !XTestQueryExtension(x, &event, &error, &major, &minor) ||
			XGetWindowAttributes(x, window, &attributes) == 0) {
			return;
		}
		XSetInputFocus(x, window, RevertToParent, CurrentTime);
		XWarpPointer(x, 0, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
		XTestFakeButtonEvent(x, up ? 4 : 5, 1, CurrentTime);
		XTestFakeButtonEvent(x, up ? 4 : 5, 0, CurrentTime);
		sent = true;
	});
	return sent;
}

TEST(ProgramWindows, AWindowThatClosesWhileTheWindowsAreWalkedIsPassedOver) {
	// Two windows shown; the key sent to the first closes both, as the
	// program's window closes when a key makes it quit. The key's error and
	// the question about the second window's error end nothing: the walk
	// passes the second window over.
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	::Display* owner = XOpenDisplay(display.name.c_str());
	ASSERT_NE(owner, nullptr);
	::Window windows[2];
	for (::Window& window : windows) {
		window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 64, 64, 0, 0, 0);
		XMapWindow(owner, window);
	}
	XSync(owner, 0);
	int visits = 0;
	const bool shown = ForEachShownWindow(display.name, [&](::Display* x, ::Window root, ::Window window) {
		if (visits++ == 0) {
			for (::Window closing : windows) {
				XDestroyWindow(owner, closing);
			}
			XSync(owner, 0);
		}
		SendKeyEvent(x, root, window, "F5", true);
	});
	XCloseDisplay(owner);
	EXPECT_TRUE(shown);
	EXPECT_EQ(visits, 1) << "the closed second window is passed over";
}

// A key tapped twice in a row, the second tap right after the first, reaches
// the window with the first release and the second press stamped at least
// 2 ms apart, by either way of sending keys: closer, SDL takes the pair for
// the keyboard's repeat and the game never sees the second tap.
TEST(ProgramWindows, AKeyTappedTwiceInARowIsStampedApartAsAHandWould) {
	const struct {
		const char* way;
		void (*tap)(const std::string& displayName, const char* key);
	} ways[] = {
		{"sent to the window", [](const std::string& name, const char* key) { PressKeys(name, {key}); }},
		{"through the X test extension", [](const std::string& name, const char* key) { FakeTap(name, key); }},
	};
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	::Display* owner = XOpenDisplay(display.name.c_str());
	ASSERT_NE(owner, nullptr);
	const ::Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 64, 64, 0, 0, 0);
	XSelectInput(owner, window, KeyPressMask | KeyReleaseMask);
	XMapWindow(owner, window);
	XSync(owner, 0);
	for (const auto& way : ways) {
		SCOPED_TRACE(way.way);
		way.tap(display.name, "a");
		way.tap(display.name, "a");
		std::vector<XKeyEvent> keys;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (keys.size() < 4 && std::chrono::steady_clock::now() < deadline) {
			if (XPending(owner) == 0) {
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
				continue;
			}
			XEvent event;
			XNextEvent(owner, &event);
			if (event.type == KeyPress || event.type == KeyRelease) {
				keys.push_back(event.xkey);
			}
		}
		ASSERT_EQ(keys.size(), 4u);
		EXPECT_EQ(keys[1].type, KeyRelease);
		EXPECT_EQ(keys[2].type, KeyPress);
		// Stamps are the server's 32-bit milliseconds; a press stamped
		// before the release would wrap to a huge gap.
		const uint32_t gap = static_cast<uint32_t>(keys[2].time - keys[1].time);
		EXPECT_GE(gap, 2u) << "release at " << keys[1].time << ", press at " << keys[2].time;
		EXPECT_LT(gap, 60000u) << "release at " << keys[1].time << ", press at " << keys[2].time;
	}
	XCloseDisplay(owner);
}

// One run of the program on its own display, in a fresh user folder and
// base folder holding the data pack.
class RideRun {
public:
	RideRun(const fs::path& folder, const std::string& autoexec, const std::map<std::string, std::string>& files = {})
		: m_folder(folder), m_base(BaseFolderWithPack(folder / "base")) {
		for (const auto& [name, bytes] : files) {
			WriteFile(m_base / name, bytes);
		}
		WriteFile(folder / "xdg" / "Quorrin Studios" / "Morvaneth" / "autoexec.cfg", kAnswerKeys + autoexec);
		setenv("ALSOFT_DRIVERS", "null", 1);
		m_program = StartProgram(folder,
			{"-window", "-width", "640", "-height", "480", "+g_showintromovie", "0", "+developer", "1", "-basepath",
				m_base.string()},
			m_display.name);
	}
	~RideRun() {
		if (m_program > 0) {
			kill(-m_program, SIGKILL);
			waitpid(m_program, nullptr, 0);
		}
	}

	bool DisplayUp() const { return !m_display.name.empty(); }
	const std::string& Display() const { return m_display.name; }
	const fs::path& Base() const { return m_base; }
	std::string Output() const { return ReadFile(m_folder / "stdout.capture"); }

	// Where the bike is now, from the key bound to "bugit ride", once the
	// program says it wrote the report; none before the bike is in play
	// (the report then names no bike). Keys pressed before the window takes
	// them are lost: the first asks until keys are taken. sent: the key is
	// sent to the window rather than pressed through the X test extension.
	std::optional<pose_s> Pose(bool sent = false) {
		if (!m_bKeysTaken) {
			m_bKeysTaken = TakeKeys(m_folder, m_display.name);
		}
		const fs::path report = m_base / "ride.txt";
		fs::remove(report);
		const size_t written = TimesSaid(m_folder, "ride.txt\n");
		if (sent) {
			PressKeys(m_display.name, {"F9"});
		} else {
			TapKey(m_display.name, "F9");
		}
		if (!WaitUntilSaidMore(m_folder, "ride.txt\n", written)) {
			return std::nullopt;
		}
		return ParsePose(ReadFile(report));
	}

	// Presses the screenshot key and gives the file it wrote; empty when
	// none was saved within kWaitSeconds.
	std::string Screenshot() {
		const std::string name = NextFreeShot();
		TapKey(m_display.name, "F12");
		if (!WaitForText(m_folder / "stdout.capture", "Saved Screenshot " + (m_base / name).string(), kWaitSeconds)) {
			return "";
		}
		return name;
	}

	// Waits for the play loop to say (developer 1) that the level's fade-in
	// has cleared the picture; false when it did not within kWaitSeconds.
	bool WaitFadedIn() const { return WaitUntilSaidMore(m_folder, kFadedIn, 0); }

	// Presses the key bound to "quit"; the program's exit status.
	// Pressed again only while a press taken (the answer keys say so) left
	// the program running, so that a press made before its window takes
	// keys does not leave it running.
	int Quit() {
		int status = 0;
		bool exited = false;
		PressUntilSaid(m_folder, m_display.name, "F10", [&] {
			exited = exited || waitpid(m_program, &status, WNOHANG) == m_program;
			return exited;
		});
		if (!exited) {
			const int left = WaitForExit(m_program, 0);
			m_program = -1;
			return left;
		}
		m_program = -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}

private:
	std::string NextFreeShot() const {
		for (int n = 0;; ++n) {
			char name[32];
			std::snprintf(name, sizeof(name), "shot%03d.png", n);
			if (!fs::exists(m_base / name)) {
				return name;
			}
		}
	}

	privateDisplay_t m_display;
	fs::path m_folder;
	fs::path m_base;
	pid_t m_program = -1;
	bool m_bKeysTaken = false;
};

class RideProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxRideXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		table = ReadTable(ReadFile(ZOX_RIDE_TABLE));
		ASSERT_TRUE(table.error.empty()) << ZOX_RIDE_TABLE << ": " << table.error;
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	void CheckShot(const std::string& shot, const fs::path& picture) {
		ExpectShot(table, "ride.expect", "ride", shot, picture);
	}

	// The output holds the end in order and none of the warnings a ride must
	// not give.
	void CheckOutput(const std::string& output) {
		ExpectInOrder(output, kShutdown, "shutdown");
		std::istringstream lines(output);
		for (std::string line; std::getline(lines, line);) {
			for (const char* warning : {"not found", "Unknown token", "went outside the world"}) {
				EXPECT_EQ(line.find(warning), std::string::npos) << line;
			}
		}
	}

	fs::path folder;
	table_s table;
};

}

TEST_F(RideProgram, ADemoRidesThroughAlphaAndEachStopShowsWhatTheTableExpects) {
	const std::vector<uint8_t> demo = RideDemo("alpha", 0x5eed);
	RideRun run(folder, "g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\nplaybackdemo ride.demo\n",
		{{"ride.demo", std::string(demo.begin(), demo.end())}});
	ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << run.Output();

	// Poses every half second; each shot waits for the bike to be seen at
	// its pose, then for its time after the first sighting of the run of
	// sightings there, counted in the game's ticks (60 a second), which a
	// loaded machine slows with its frames.
	struct seen_s {
		std::chrono::steady_clock::time_point when;
		pose_s pose;
	};
	std::vector<seen_s> seen;
	std::string trail; // every pose seen, for a failure's message
	const auto matches = [](const shot_s& shot, const pose_s& pose) {
		return Distance(shot.pose, pose) <= 2.0 && std::fabs(pose.yaw - shot.pose.yaw) <= shot.yawTolerance;
	};
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
	for (const shot_s& shot : table.shots) {
		SCOPED_TRACE("shot " + shot.name);
		bool rests = false; // seen at the shot's pose in the latest sightings
		long since = 0;     // the tick of the first of them
		while (std::chrono::steady_clock::now() < deadline) {
			const auto asked = std::chrono::steady_clock::now();
			if (const std::optional<pose_s> pose = run.Pose()) {
				seen.push_back({asked, *pose});
				char line[160];
				std::snprintf(line, sizeof(line), "%.1fs tick %ld %.2f %.2f %.2f yaw %.4f\n",
					std::chrono::duration<double>(asked - seen.front().when).count(), pose->tick, pose->x, pose->y,
					pose->z, pose->yaw);
				trail += line;
			}
			// The first sighting of the latest unbroken run at the shot's pose.
			rests = false;
			for (auto it = seen.rbegin(); it != seen.rend() && matches(shot, it->pose); ++it) {
				rests = true;
				since = it->pose.tick;
			}
			if (rests && seen.back().pose.tick - since >= std::lround(shot.afterSeconds * 60)) {
				break;
			}
			std::this_thread::sleep_until(asked + std::chrono::milliseconds(500));
		}
		ASSERT_TRUE(rests) << "the bike never rested at the shot's pose; poses seen:\n" << trail;
		const std::string picture = run.Screenshot();
		ASSERT_FALSE(picture.empty()) << run.Output();
		const std::optional<pose_s> after = run.Pose();
		ASSERT_TRUE(after.has_value());
		EXPECT_TRUE(matches(shot, *after)) << "the shot was taken away from its pose: " << after->x << " " << after->y
										   << " " << after->z << " yaw " << after->yaw << "\n" << trail;
		CheckShot(shot.name, run.Base() / picture);
	}
	const int status = run.Quit();
	const std::string output = run.Output();
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Cheats have been enabled."), std::string::npos) << "the playback started its level";
	CheckOutput(output);
	std::printf("%s", trail.c_str());
}

TEST_F(RideProgram, OneStepOfTheMouseWheelLeavesNoWeaponWheelOpenOverTheReticle) {
	// A step of the wheel has no release. A new user's bindings take a step
	// before the level is in play and one in it; every picture taken
	// afterwards shows the reticle and no weapon wheel.
	const struct {
		const char* what;
		const char* run; // its folder
		const char* bindings;
	} cases[] = {
		{"the default bindings", "defaults", ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		RideRun run(folder / c.run, std::string("g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\n") + c.bindings +
			"map alpha\n");
		ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
		ASSERT_TRUE(WaitForText(folder / c.run / "stdout.capture", "Archive key built", kWaitSeconds)) << run.Output();
		EXPECT_TRUE(FakeWheelStep(run.Display(), true));
		// Asked until the bike is in play.
		std::optional<pose_s> pose;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		while (!pose && std::chrono::steady_clock::now() < deadline) {
			pose = run.Pose();
		}
		ASSERT_TRUE(pose.has_value()) << run.Output();
		// The step in play, once the fade-in has cleared what the pictures show.
		ASSERT_TRUE(run.WaitFadedIn()) << run.Output();
		EXPECT_TRUE(FakeWheelStep(run.Display(), true));
		// Three pictures, the bike's place asked for between them: the
		// wheel, had it opened, would be fully open by the last.
		for (int picture = 0; picture < 3; ++picture) {
			const std::string name = run.Screenshot();
			ASSERT_FALSE(name.empty()) << run.Output();
			CheckShot("wheel", run.Base() / name);
			run.Pose();
			run.Pose();
		}
		EXPECT_EQ(run.Quit(), 0) << run.Output();
	}
}

TEST_F(RideProgram, ANewUsersWheelStepsCycleTheWeapons) {
	// With every weapon given, a step of the wheel up brings the next
	// primary weapon, one down the next secondary: the name in its corner
	// changes, the other stays.
	RideRun run(folder, "g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\nbind f8 giveweapons\nmap alpha\n");
	ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << run.Output();
	// Again only while a press taken went unanswered (not yet in play).
	ASSERT_TRUE(PressUntil(folder, run.Display(), "F8", "Got weapons")) << run.Output();
	// Presses still queued behind the first answer are taken before the
	// first picture: a later gift of the weapons would change both names.
	ASSERT_TRUE(TakeKeys(folder, run.Display(), 2)) << run.Output();
	// The names show once the level's fade-in has cleared.
	ASSERT_TRUE(run.WaitFadedIn()) << run.Output();
	// The weapon's name in a bottom corner: which of its pixels are the
	// name's green (the scene behind it moves with the bike's idling).
	const auto names = [&](const std::string& shot, int x0) {
		int width = 0, height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(run.Base() / shot, width, height);
		std::vector<bool> text;
		for (int y = 410; y < 428 && y < height; ++y) {
			for (int x = x0; x < x0 + 112 && x < width; ++x) {
				const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
				text.push_back(p[1] > 190 && p[0] < 90 && p[2] < 90);
			}
		}
		return text;
	};
	const struct {
		const char* what;
		bool up;
		int changes; // the corner whose name changes: 0 left, 528 right
		int stays;
	} steps[] = {{"up", true, 0, 528}, {"down", false, 528, 0}};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.what);
		// The names settle first (weapons just given may still be being
		// selected): two pictures in a row showing the same in both corners.
		std::string before = run.Screenshot();
		ASSERT_FALSE(before.empty()) << run.Output();
		for (int picture = 0; picture < 10; ++picture) {
			const std::string next = run.Screenshot();
			ASSERT_FALSE(next.empty()) << run.Output();
			const bool settled = names(before, 0) == names(next, 0) && names(before, 528) == names(next, 528);
			before = next;
			if (settled) {
				break;
			}
		}
		EXPECT_TRUE(FakeWheelStep(run.Display(), step.up));
		// A picture may show a frame drawn before the step: pictures are
		// taken until one shows the change.
		std::string after;
		const auto changed = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		do {
			after = run.Screenshot();
			ASSERT_FALSE(after.empty()) << run.Output();
		} while (names(before, step.changes) == names(after, step.changes) && std::chrono::steady_clock::now() < changed);
		EXPECT_NE(names(before, step.changes), names(after, step.changes)) << "the weapon's name changed";
		EXPECT_EQ(names(before, step.stays), names(after, step.stays)) << "the other weapon's name did not";
	}
	EXPECT_EQ(run.Quit(), 0) << run.Output();
}

TEST_F(RideProgram, ANewUserHoldingTheForwardKeyFliesDownTheHall) {
	RideRun run(folder, "g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\nmap alpha\n");
	ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << run.Output();
	std::optional<pose_s> before;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (!before && std::chrono::steady_clock::now() < deadline) {
		before = run.Pose();
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
	}
	ASSERT_TRUE(before.has_value()) << run.Output();
	// Settled in play before the key goes down: the same pose twice.
	for (std::optional<pose_s> again = run.Pose(); !again || Distance(*again, *before) > 0.01;) {
		ASSERT_LT(std::chrono::steady_clock::now(), deadline) << run.Output();
		before = again ? again : before;
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		again = run.Pose();
	}
	// The default binding of the forward action, as a new user finds it,
	// held for two seconds of the game's (120 ticks), however long a loaded
	// machine takes to run them: the report's key is sent to the window
	// meanwhile (the X test extension's is not taken while a key is held).
	ASSERT_TRUE(FakeKey(run.Display(), "w", true));
	std::optional<pose_s> held;
	for (long from = -1; !held || from < 0 || held->tick - from < 120;) {
		ASSERT_LT(std::chrono::steady_clock::now(), deadline + std::chrono::seconds(kWaitSeconds)) << run.Output();
		held = run.Pose(true);
		if (held && from < 0) {
			from = held->tick;
		}
	}
	FakeKey(run.Display(), "w", false);
	const std::optional<pose_s> after = run.Pose();
	ASSERT_TRUE(after.has_value());
	EXPECT_GT(after->y - before->y, 500.0) << "from " << before->y << " to " << after->y;
	const std::string picture = run.Screenshot();
	ASSERT_FALSE(picture.empty()) << run.Output();
	CheckShot("user", run.Base() / picture);

	const int status = run.Quit();
	const std::string output = run.Output();
	EXPECT_EQ(status, 0) << output;
	CheckOutput(output);
}


namespace {

// How far the heading turned from one pose to the next, in degrees, the
// short way round.
double TurnedDegrees(const pose_s& from, const pose_s& to) {
	return std::fabs(std::remainder(to.yaw - from.yaw, 2.0 * M_PI)) * 180.0 / M_PI;
}

// The turning key a new user finds on the keyboard (Right), held: once the
// turn has built up, the bike turns at a rate a player can aim with, a
// quarter turn in about a second, not a spin; lowering the setting slows it.
TEST_F(RideProgram, HoldingATurningKeyTurnsTheBikeAtARateToAimWith) {
	struct case_s {
		const char* speed; // cl_keyturnspeed; null: the default
		double lowest;     // degrees per second
		double highest;
	};
	const case_s kCases[] = {
		{nullptr, 40.0, 120.0},
		{"0.1", 5.0, 40.0},
	};
	constexpr double TICKS_PER_SECOND = 60.0;
	for (const case_s& c : kCases) {
		SCOPED_TRACE(c.speed ? c.speed : "default");
		// A run of its own: its pack, user folder and output.
		const fs::path runFolder = folder / (c.speed ? "set" : "default");
		fs::create_directories(runFolder);
		const std::string setting = c.speed ? std::string("cl_keyturnspeed ") + c.speed + "\n" : "";
		RideRun run(runFolder, "g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\n" + setting + "map alpha\n");
		ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
		ASSERT_TRUE(WaitForText(runFolder / "stdout.capture", "Archive key built", kWaitSeconds)) << run.Output();
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		std::optional<pose_s> before;
		while (!before && std::chrono::steady_clock::now() < deadline) {
			before = run.Pose();
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		}
		ASSERT_TRUE(before.has_value()) << run.Output();
		ASSERT_TRUE(FakeKey(run.Display(), "Right", true));
		// Once the turn has begun, a third of a second of the game's for it
		// to build up, then half a second measured, however long a loaded
		// machine takes.
		std::optional<pose_s> begun;
		while (!begun || TurnedDegrees(*before, *begun) < 0.1) {
			ASSERT_LT(std::chrono::steady_clock::now(), deadline) << run.Output();
			begun = run.Pose(true);
		}
		std::optional<pose_s> from;
		while (!from || from->tick - begun->tick < 20) {
			ASSERT_LT(std::chrono::steady_clock::now(), deadline) << run.Output();
			from = run.Pose(true);
		}
		std::optional<pose_s> to;
		while (!to || to->tick - from->tick < 30) {
			ASSERT_LT(std::chrono::steady_clock::now(), deadline) << run.Output();
			to = run.Pose(true);
		}
		FakeKey(run.Display(), "Right", false);
		const double rate = TurnedDegrees(*from, *to) / static_cast<double>(to->tick - from->tick) * TICKS_PER_SECOND;
		std::printf("turning at %.1f degrees per second\n", rate);
		EXPECT_GE(rate, c.lowest) << "degrees per second, from " << from->yaw << " to " << to->yaw;
		EXPECT_LE(rate, c.highest) << "degrees per second, from " << from->yaw << " to " << to->yaw;
		EXPECT_EQ(run.Quit(), 0) << run.Output();
	}
}

}

namespace {

// The pause menu opened and closed with Escape (and staying closed), then
// the console opened and a setting's name typed on at once, before the
// opening key is let go, as a quick player types: every letter reaches the
// line and the setting answers.
TEST_F(RideProgram, TheConsoleOpenedRightAfterThePauseMenuTakesEveryKeyTyped) {
	RideRun run(folder, "g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\ndeveloper 1\nmap alpha\n");
	ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", kFadedIn, kWaitSeconds)) << run.Output();
	ASSERT_TRUE(TakeKeys(folder, run.Display())) << run.Output();
	const size_t opened = TimesSaid(folder, "Menu opened: zoxUIInGameMenuInstance");
	ASSERT_TRUE(TapKey(run.Display(), "Escape"));
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUIInGameMenuInstance", opened)) << run.Output();
	const size_t closed = TimesSaid(folder, "Menu closed: zoxUIInGameMenuInstance");
	ASSERT_TRUE(TapKey(run.Display(), "Escape"));
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu closed: zoxUIInGameMenuInstance", closed)) << run.Output();
	// Frames on, the Escape that closed the menu has not opened it again.
	ASSERT_TRUE(TakeKeys(folder, run.Display(), 2)) << run.Output();
	EXPECT_EQ(TimesSaid(folder, "Menu opened: zoxUIInGameMenuInstance"), opened + 1) << run.Output();
	const size_t answered = TimesSaid(folder, "developer: ");
	ASSERT_TRUE(FakeKey(run.Display(), "grave", true));
	for (const char* key : {"d", "e", "v", "e", "l", "o", "p", "e", "r"}) {
		FakeKey(run.Display(), key, true);
		FakeKey(run.Display(), key, false);
	}
	FakeKey(run.Display(), "grave", false);
	FakeKey(run.Display(), "Return", true);
	FakeKey(run.Display(), "Return", false);
	EXPECT_TRUE(WaitUntilSaidMore(folder, "developer: ", answered)) << run.Output();
	TapKey(run.Display(), "grave");
	EXPECT_EQ(run.Quit(), 0) << run.Output();
}

}

namespace {

// A crystal taken in deepshaft (the bike put on the first one) is heard: its
// own chime starts on the taker's bike as the pickup is taken.
TEST_F(RideProgram, TakingACrystalPlaysItsChime) {
	RideRun run(folder,
		"g_hudType 0\nbind f9 \"bugit ride\"\nbind f10 quit\nsnd_showstarts 1\n"
		"bind f3 \"bugitgo 1536 2816 768 0 0 0 0\"\nmap deepshaft\n");
	ASSERT_TRUE(run.DisplayUp()) << "Xvfb did not start";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", kFadedIn, kWaitSeconds)) << run.Output();
	const std::string taken = "took a pickup of definition 15 ";
	ASSERT_TRUE(PressUntil(folder, run.Display(), "F3", taken)) << run.Output();
	const std::string chime = "Sound sounds/waves/crystal.wav started";
	EXPECT_TRUE(WaitUntilSaidMore(folder, chime, 0)) << run.Output();
	const std::string output = run.Output();
	EXPECT_LT(output.find(taken), output.find(chime)) << "started as the crystal is taken";
	EXPECT_EQ(run.Quit(), 0) << run.Output();
}

}
