// A ride through "alpha" as a player hears it. The program's sound goes to
// OpenAL Soft's wave writer and snd_showstarts prints every sound started
// with the output frame it begins at. Keys pressed through the X test
// extension hover the bike at the start, fly it into the nitro pickup, stop
// it in the door's trigger and fire the weapons at a wall; each step waits
// for the program to print or write what it should. The capture must then
// hold sound all through the ride, and each step's sounds must add clearly
// to what played just before them, where the program said they started.
#include "main_pc/ProgramRun.h"

#include "audio/zoxAudioWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using namespace programRun;

constexpr int RATE = 44100;

// One step of the ride: a key whose binding places the bike (and writes
// "bugit at"), a key tapped or held until the output holds the first
// awaited text, the texts awaited in turn, and the sounds whose starts must
// be heard as a rise.
struct step_s {
	const char* what;
	const char* place;
	const char* tap;
	const char* hold;
	std::vector<std::string> awaited;
	std::vector<std::string> onsets;
};

std::string Started(const char* wave) {
	return std::string("Sound sounds/waves/") + wave + ".wav started";
}

const step_s kRideSounds[] = {
	{"hover at the start", nullptr, nullptr, nullptr, {Started("engine")}, {}},
	{"fly into the nitro pickup", "F3", nullptr, "w", {Started("pickupnitro")}, {"pickupnitro"}},
	{"stop in the door's trigger: the door slams open", "F4", nullptr, nullptr, {"Door open.", Started("doorslam")},
		{"doorslam"}},
	{"fire the pulse laser at the wall", "F6", nullptr, "j", {Started("firepulse")}, {"firepulse"}},
	{"launch a homing missile, which blows up", nullptr, nullptr, "k",
		{Started("firemissile"), Started("explosion")}, {"firemissile", "explosion"}},
	{"take every weapon", nullptr, "F5", nullptr, {"Got weapons"}, {}},
	{"fire the vulcan cannon", nullptr, nullptr, "j", {Started("firevulcan")}, {"firevulcan"}},
	{"drop a smart mine, which blows up", nullptr, nullptr, "k", {Started("dropsmartmine"), Started("explosion")},
		{"dropsmartmine", "explosion"}},
};

// Sounds that loop for as long as their source is there: never quiet.
const char* const kLoops[] = {"engine", "steam", "machinehum", "doorgrind", "underwater"};

// Where the bike is placed for a step (bugitgo units; it keeps facing
// ahead, along y): in line with the nitro pickup, inside the door's trigger
// area a little before the door, and in the hall before its far wall, away
// from the steam vent's hiss.
// F1 and F2 answer (kAnswerKeys, added with it).
const char* const kAutoexec =
	"bind F3 \"bugitgo 512 0 256 0 0 0 0; bugit at\"\n"
	"bind F4 \"bugitgo 0 1000 256 0 0 0 0; bugit at\"\n"
	"bind F6 \"bugitgo 700 700 256 0 0 0 0; bugit at\"\n"
	"bind F5 giveweapons\n"
	"bind F10 quit\n"
	"bind j fireprimary\n"
	"bind k firesecondary\n"
	"snd_showstarts 1\n"
	"map alpha\n";

// "Sound <path> started at output frame <n>" lines from offset on.
struct start_s {
	std::string path;
	long long frame;
};

std::vector<start_s> Starts(const std::string& output, size_t from = 0) {
	std::vector<start_s> starts;
	const std::string lead = "Sound ";
	const std::string middle = " started at output frame ";
	for (size_t at = output.find(lead, from); at != std::string::npos; at = output.find(lead, at + 1)) {
		const size_t split = output.find(middle, at);
		const size_t end = output.find('\n', at);
		if (split == std::string::npos || end == std::string::npos || split > end) {
			continue;
		}
		starts.push_back({output.substr(at + lead.size(), split - at - lead.size()),
			std::atoll(output.c_str() + split + middle.size())});
	}
	return starts;
}

bool IsLoop(const std::string& path) {
	for (const char* loop : kLoops) {
		if (path == std::string("sounds/waves/") + loop + ".wav") {
			return true;
		}
	}
	return false;
}

// Frames of 16-bit stereo the capture holds so far, from its "data" chunk on.
long long CapturedFrames(const fs::path& capture) {
	std::ifstream file(capture, std::ios::binary);
	char head[256] = {};
	file.read(head, sizeof(head));
	const std::string header(head, static_cast<size_t>(file.gcount()));
	const size_t data = header.find("data");
	std::error_code failed;
	const uintmax_t size = fs::file_size(capture, failed);
	if (data == std::string::npos || failed || size < data + 8) {
		return 0;
	}
	return static_cast<long long>((size - data - 8) / 4);
}

// The RMS level (0..1, both channels) of frames [from, to) of the capture.
double Level(const std::vector<int16_t>& samples, long long from, long long to) {
	from = std::max(from, 0LL);
	to = std::min(to, static_cast<long long>(samples.size() / 2));
	if (to <= from) {
		return 0.0;
	}
	double sum = 0.0;
	for (long long i = from * 2; i < to * 2; ++i) {
		const double value = samples[static_cast<size_t>(i)] / 32768.0;
		sum += value * value;
	}
	return std::sqrt(sum / static_cast<double>((to - from) * 2));
}

}

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

class RideSound : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxRideSoundXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		base = BaseFolderWithPack(folder / "base");
		capture = folder / "capture.wav";
		WriteFile(folder / "xdg" / "Quorrin Studios" / "Morvaneth" / "autoexec.cfg", kAnswerKeys + kAutoexec);
		WriteFile(folder / "alsoft.conf",
			"[general]\nsample-type = int16\nchannels = stereo\nfrequency = " + std::to_string(RATE) +
				"\n[wave]\nfile = " + capture.string() + "\n");
		setenv("ALSOFT_DRIVERS", "wave", 1);
		setenv("ALSOFT_CONF", (folder / "alsoft.conf").c_str(), 1);
	}
	// ZOX_TEST_SOUNDS names a folder to keep the capture and the output in,
	// for a person to listen to.
	void TearDown() override {
		if (program > 0) {
			kill(-program, SIGKILL);
			waitpid(program, nullptr, 0);
		}
		if (const char* keep = std::getenv("ZOX_TEST_SOUNDS"); keep && *keep) {
			std::error_code ignored;
			fs::create_directories(keep, ignored);
			fs::copy_file(capture, fs::path(keep) / "ride.wav", fs::copy_options::overwrite_existing, ignored);
			fs::copy_file(folder / "stdout.capture", fs::path(keep) / "ride-output.txt",
				fs::copy_options::overwrite_existing, ignored);
		}
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	std::string Output() const { return ReadFile(folder / "stdout.capture"); }

	// Waits until the output holds text after offset from, pressing the key
	// (when given) meanwhile, again only once the program took the last
	// press and ticked without the text; false after a generous deadline
	// that only a hung program reaches.
	bool Await(const std::string& text, size_t from, size_t& found, const char* tap = nullptr) {
		if (tap && !PressUntilSaid(folder, display.name, tap,
					   [&] { return Output().find(text, from) != std::string::npos; })) {
			return false;
		}
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		while (std::chrono::steady_clock::now() < deadline) {
			const size_t at = Output().find(text, from);
			if (at != std::string::npos) {
				found = at + text.size();
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}

	// Waits until a second of output has been written since the last sound
	// started that does not loop, so that each step starts in quiet.
	bool AwaitQuiet() {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		while (std::chrono::steady_clock::now() < deadline) {
			long long last = 0;
			for (const start_s& start : Starts(Output())) {
				if (!IsLoop(start.path)) {
					last = std::max(last, start.frame);
				}
			}
			if (CapturedFrames(capture) >= last + RATE) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}

	// Presses the key until the program writes where it placed the bike,
	// which it does as the command runs: again only once a press taken
	// wrote no place. A second placement would put the bike back where it
	// left from.
	bool Place(const char* key) {
		const fs::path report = base / "at.txt";
		fs::remove(report);
		return PressUntilSaid(folder, display.name, key, [&] {
			const std::string text = ReadFile(report);
			const size_t at = text.rfind("bugitgo ");
			return at != std::string::npos && text.find('\n', at) != std::string::npos;
		});
	}

	privateDisplay_t display;
	fs::path folder;
	fs::path base;
	fs::path capture;
	pid_t program = -1;
};

}

TEST_F(RideSound, ARideThroughAlphaIsHeardFromHoverToEveryShot) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder,
		{"-window", "-width", "640", "-height", "480", "+g_showintromovie", "0", "+developer", "1", "-basepath",
			base.string()},
		display.name);

	// Where in the output each step began and where its onsets were printed.
	struct heard_s {
		const step_s* step;
		std::string wave;
		long long frame;
	};
	std::vector<heard_s> onsets;
	size_t from = 0;
	for (const step_s& step : kRideSounds) {
		SCOPED_TRACE(step.what);
		ASSERT_TRUE(AwaitQuiet()) << "the output never went quiet:\n" << Output();
		// What the step makes the program print comes after this, however
		// soon the placement takes effect. The first step's sounds come with
		// the level itself, which may start them before the first quiet.
		from = &step == &kRideSounds[0] ? 0 : Output().size();
		const size_t stepStart = from;
		if (step.place) {
			ASSERT_TRUE(Place(step.place)) << "the bike was not placed:\n" << Output();
		}
		if (step.hold) {
			FakeKey(display.name, step.hold, true);
		}
		for (const std::string& text : step.awaited) {
			const bool first = &text == &step.awaited.front();
			size_t found = 0;
			const bool seen = Await(text, from, found, first ? step.tap : nullptr);
			if (step.hold && first) {
				FakeKey(display.name, step.hold, false);
			}
			ASSERT_TRUE(seen) << "\"" << text << "\" never came:\n" << Output();
			from = found;
		}
		const std::vector<start_s> starts = Starts(Output(), stepStart);
		for (const std::string& wave : step.onsets) {
			const std::string path = "sounds/waves/" + wave + ".wav";
			const auto start =
				std::find_if(starts.begin(), starts.end(), [&](const start_s& s) { return s.path == path; });
			ASSERT_NE(start, starts.end()) << path << " was not started";
			onsets.push_back({&step, wave, start->frame});
		}
	}
	ASSERT_TRUE(AwaitQuiet()) << Output();
	const long long end = CapturedFrames(capture);
	size_t quitting = 0;
	ASSERT_TRUE(Await("Shutting down audio", 0, quitting, "F10")) << Output();
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << Output();
	program = -1;
	const std::string output = Output();
	ExpectInOrder(output, kShutdown, "shutdown");

	// The capture, written whole once the device closed.
	const std::string bytes = ReadFile(capture);
	waveParsed_s parsed;
	ASSERT_TRUE(zoxAudioWave::ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), capture.c_str(),
		parsed))
		<< parsed.message;
	ASSERT_EQ(parsed.format.channels, 2);
	ASSERT_EQ(parsed.format.bitsPerSample, 16);
	ASSERT_EQ(parsed.format.sampleRate, static_cast<uint32_t>(RATE));
	std::vector<int16_t> samples(parsed.dataSize / 2);
	std::memcpy(samples.data(), bytes.data() + parsed.dataOffset, samples.size() * 2);

	// Sound all through the ride: the engine from its start on, every
	// twentieth of a second.
	const std::vector<start_s> starts = Starts(output);
	const auto engine = std::find_if(starts.begin(), starts.end(),
		[](const start_s& s) { return s.path == "sounds/waves/engine.wav"; });
	ASSERT_NE(engine, starts.end());
	constexpr long long WINDOW = RATE / 20;
	constexpr double HEARD = 0.005;
	long long silent = 0;
	double quietest = 1.0;
	for (long long at = engine->frame + WINDOW; at + WINDOW <= end; at += WINDOW) {
		const double level = Level(samples, at, at + WINDOW);
		quietest = std::min(quietest, level);
		silent += level < HEARD ? 1 : 0;
	}
	EXPECT_EQ(silent, 0) << "windows of a twentieth of a second without sound while riding; the quietest at "
						 << quietest;

	// Each step's sounds add clearly to what played just before they started
	// (levels add as squares): a tenth of a second after the start against
	// the tenth before. The engine's own slow throb adds less than half of it.
	constexpr double ADDED = 0.03;
	for (const heard_s& heard : onsets) {
		const double before = Level(samples, heard.frame - RATE / 10, heard.frame);
		const double after = Level(samples, heard.frame, heard.frame + RATE / 10);
		const double added = std::sqrt(std::max(0.0, after * after - before * before));
		EXPECT_GE(added, ADDED) << heard.step->what << ": " << heard.wave << " at frame " << heard.frame
								<< " is not heard (" << before << " before, " << after << " after)";
		std::printf("%-45s %-14s frame %9lld: %.4f before, %.4f after, %.4f added\n", heard.step->what,
			heard.wave.c_str(), heard.frame, before, after, added);
	}
	std::printf("quietest twentieth of a second while riding: %.4f\n", quietest);
}
