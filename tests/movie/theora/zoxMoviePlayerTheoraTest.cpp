// The movie player's loop over generated movies, with a fake clock and a
// render state without a device: pictures are shown when their time comes,
// late ones are decoded but only the newest is shown, the skip keys end a
// movie and other input does not, damaged movies are reported and the
// caller goes on, and sound is packed only once the picture shows.
#include "movie/theora/zoxMoviePlayerTheora.h"
#include "audio/zoxAudioTestFixture.h"
#include "audio/zoxAudioWave.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxParallelJobManager.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHITexture.h"
#include "support/NullEngine.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"
#include "support/NullRenderState.h"
#include "zoxMovieTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// A plane texture that tells its test every picture uploaded into it.
class PlaneTexture final : public zoxRHI2DTexture {
public:
	PlaneTexture(int width, int height, std::function<void(const unsigned char*, int, int)>* onUpdate)
		: m_onUpdate(onUpdate) {
		KeepCreation(RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_R8, 0, width);
		m_iHeight = height;
	}
	void UpdateRect(const unsigned char* pixels, int, int, int width, int height) override {
		if (m_onUpdate && *m_onUpdate) {
			(*m_onUpdate)(pixels, width, height);
		}
	}
	void CopyRenderTarget(zoxRHIRenderTarget*, int, int, int) override {}

private:
	std::function<void(const unsigned char*, int, int)>* m_onUpdate;
};

class PictureRecorder final : public NullRenderState {
public:
	zoxRHITexture* Allocate2DTexture(const unsigned char*, rhiTexClampMode_t, rhiTexFilterMode_t, rhiPixelFormat_t,
		unsigned int, int width, int height, int, int) override {
		// The first texture of a movie is the Y plane.
		const bool luma = ++m_made % 3 == 1;
		return new PlaneTexture(width, height, luma ? &onLuma : nullptr);
	}
	void SwapBuffers() override { ++swaps; }

	std::function<void(const unsigned char*, int, int)> onLuma;
	int swaps = 0;

private:
	int m_made = 0;
};

// Input that the test scripts: before each poll it may post events.
struct shown_s {
	int frame;
	uint64_t at; // ms since the movie began
};

class MoviePlayerTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_base = NewTestFolder("zoxMoviePlayer");
		std::filesystem::create_directories(m_base / "movies");
		zf_basepath.Force(m_base.string().c_str());
		m_previous = {zoxPlatform::cApp, zoxPlatform::cTimer, zoxPlatform::cInput, zoxRHI::cState, zox::cJobManager};
		// Without a running job system the rows are copied on the player's thread.
		zox::cJobManager = nullptr;
		zoxPlatform::cApp = &app;
		zoxPlatform::cInput = &input;
		zoxRHI::cState = &state;
		m_start = clock.now.load();
		state.onLuma = [this](const unsigned char* pixels, int width, int height) {
			double sum = 0.0;
			for (int i = 0; i < width * height; ++i) {
				sum += pixels[i];
			}
			shown.push_back({FrameFromLuma(sum / (width * height)), clock.now.load() - m_start});
			if (afterShow) {
				afterShow(shown.back());
			}
		};
	}
	void TearDown() override {
		zoxPlatform::cApp = m_previous.app;
		zoxPlatform::cTimer = m_previous.timer;
		zoxPlatform::cInput = m_previous.input;
		zoxRHI::cState = m_previous.state;
		zox::cJobManager = m_previous.jobs;
		RemoveTestFolder(m_base);
	}
	void Write(const char* name, const std::vector<uint8_t>& bytes) { WriteFileBytes(m_base / name, bytes); }
	void UseFakeClock() {
		zoxPlatform::cTimer = &clock;
		m_start = clock.now.load();
	}
	std::vector<int> Frames() const {
		std::vector<int> frames;
		for (const shown_s& s : shown) {
			frames.push_back(s.frame);
		}
		return frames;
	}

	FakePlatformApp app;
	FakeClock clock;
	ScriptedInput input;
	PictureRecorder state;
	std::vector<shown_s> shown;
	std::function<void(const shown_s&)> afterShow;
	zoxMoviePlayerTheora player;

private:
	struct previous_s {
		zoxPlatformApp* app;
		zoxPlatformTimer* timer;
		zoxPlatformInput* input;
		zoxRHIState* state;
		zoxParallelJobManager* jobs;
	} m_previous{};
	std::filesystem::path m_base;
	uint64_t m_start = 0;
};

const std::vector<int> kAllTwelve = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

TEST_F(MoviePlayerTest, EachPictureIsShownWhenThePictureBeforeItHasHadItsTime) {
	UseFakeClock();
	testMovie_s shape;
	shape.channels = 0;
	Write("movies/clock.ogv", MakeMovie(shape));
	player.StartVideoStream("movies/clock.avi");
	ASSERT_EQ(Frames(), kAllTwelve);
	// The clock starts with the loop; a picture of 10 per second is due when
	// the previous one's tenth of a second is over.
	for (const shown_s& s : shown) {
		EXPECT_GE(s.at, static_cast<uint64_t>(s.frame) * 100) << "frame " << s.frame << " shown early";
		EXPECT_LE(s.at, static_cast<uint64_t>(s.frame) * 100 + 20) << "frame " << s.frame << " shown late";
	}
	EXPECT_FALSE(player.Playing());
	EXPECT_EQ(app.printed, "Playing movies/clock.ogv\nmovies/clock.ogv played to its end\n")
		<< "a movie that plays to its end says so, and nothing else";
}

TEST_F(MoviePlayerTest, PicturesWhoseTimeHasPassedAreDecodedButNotShown) {
	UseFakeClock();
	testMovie_s shape;
	shape.channels = 0;
	Write("movies/late.ogv", MakeMovie(shape));
	// Showing frame 3 takes 350 ms on this slow machine: by then frames 4
	// and 5 are past, and 6 (due at 600 ms) is the newest due picture.
	// Every later packet is queued first, however late the stream thread
	// runs on a loaded machine, so the late ones are there to be decoded and
	// skipped (waited for between passes: the frame step holds the movie lock).
	bool slowed = false;
	input.beforePoll = [this, &slowed](ScriptedInput&) {
		if (!slowed && !shown.empty() && shown.back().frame == 3) {
			while (!player.Decoder().endReached.load()) {
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			clock.now += 350;
			slowed = true;
		}
	};
	player.StartVideoStream("movies/late.avi");
	EXPECT_EQ(Frames(), (std::vector<int>{0, 1, 2, 3, 6, 7, 8, 9, 10, 11}));
}

struct skip_s {
	const char* name;
	int32_t type;
	int32_t key;
	bool skips;
};

TEST_F(MoviePlayerTest, TheSkipKeysAndControllerButtonsEndTheMovieAndNothingElseDoes) {
	UseFakeClock();
	testMovie_s shape;
	shape.channels = 0;
	Write("movies/skip.ogv", MakeMovie(shape));
	const skip_s cases[] = {
		{"Escape", inputEvent_s::KEY_DOWN, 27, true},
		{"Enter", inputEvent_s::KEY_DOWN, 13, true},
		{"Space", inputEvent_s::KEY_DOWN, 32, true},
		{"controller button", inputEvent_s::CONTROLLER_DOWN, 4, true},
		{"letter key", inputEvent_s::KEY_DOWN, 'a', false},
		{"Escape released", inputEvent_s::KEY_UP, 27, false},
		{"mouse button", inputEvent_s::MOUSE_DOWN, 1, false},
		{"controller button released", inputEvent_s::CONTROLLER_UP, 4, false},
		// Before the first picture, while the headers may still be read.
		{"Escape at once", inputEvent_s::KEY_DOWN, 27, true},
	};
	for (const skip_s& c : cases) {
		shown.clear();
		app.printed.clear();
		const size_t at = std::strcmp(c.name, "Escape at once") == 0 ? 0 : 3;
		bool posted = false;
		input.beforePoll = [&](ScriptedInput& in) {
			if (!posted && shown.size() == at) {
				inputEvent_s event;
				event.type = c.type;
				event.data1 = c.key;
				in.PostEvent(event);
				posted = true;
			}
		};
		const uint64_t before = clock.now.load();
		player.StartVideoStream("movies/skip.avi");
		EXPECT_TRUE(posted) << c.name;
		if (c.skips) {
			EXPECT_EQ(shown.size(), at) << c.name << " ends the movie at the next pass";
			EXPECT_LT(clock.now.load() - before, 400u) << c.name;
		} else {
			EXPECT_EQ(Frames(), kAllTwelve) << c.name << " does not end the movie";
		}
		// A movie shown says so, then how it ended; a skip is no error. A skip
		// before the first picture leaves nothing shown to speak of.
		const std::string ended = c.skips ? "movies/skip.ogv stopped\n" : "movies/skip.ogv played to its end\n";
		EXPECT_THAT(app.printed, ::testing::AnyOf(std::string(), "Playing movies/skip.ogv\n" + ended)) << c.name;
		if (!c.skips) {
			EXPECT_EQ(app.printed, "Playing movies/skip.ogv\n" + ended) << c.name;
		}
		EXPECT_FALSE(player.Playing()) << c.name;
		input.beforePoll = nullptr;
	}
}

// Closing the window during the start-up movies asks the engine to quit
// before its frame loop runs: the movie ends at the next pass and the next
// one does not start.
TEST_F(MoviePlayerTest, AQuitAskedForDuringAMovieEndsItAndTheNextDoesNotStart) {
	UseFakeClock();
	testMovie_s shape;
	shape.channels = 0;
	Write("movies/quit.ogv", MakeMovie(shape));
	class quittingEngine_t : public NullEngine {
	public:
		bool CloseRequested() override { return pending; }
		bool pending = false;
	} engine;
	zoxEngine* previous = zox::cEngine;
	zox::cEngine = &engine;
	input.beforePoll = [&](ScriptedInput&) {
		if (shown.size() == 3) {
			engine.pending = true;
		}
	};
	player.StartVideoStream("movies/quit.avi");
	EXPECT_EQ(shown.size(), 3u) << "ends at the next pass";
	EXPECT_FALSE(player.Playing());
	player.StartVideoStream("movies/quit.avi");
	EXPECT_EQ(shown.size(), 3u) << "the next movie shows nothing";
	EXPECT_FALSE(player.Playing());
	input.beforePoll = nullptr;
	zox::cEngine = previous;
}

TEST_F(MoviePlayerTest, ATerminationSignalDuringAMovieEndsItWithoutTheInputService) {
	UseFakeClock();
	testMovie_s shape;
	shape.channels = 0;
	Write("movies/term.ogv", MakeMovie(shape));
	input.beforePoll = [&](ScriptedInput&) {
		if (shown.size() == 2) {
			// Stored by the signal handler; nothing hands it on as a close.
			zoxPlatformApp::NoteTerminationSignal(SIGTERM);
		}
	};
	player.StartVideoStream("movies/term.avi");
	input.beforePoll = nullptr;
	EXPECT_EQ(shown.size(), 2u) << "ends at the next pass";
	player.StartVideoStream("movies/term.avi");
	EXPECT_EQ(shown.size(), 2u) << "the next movie shows nothing";
	zoxPlatformApp::ClearEndRequest();
}

TEST_F(MoviePlayerTest, AMovieThatCannotBePlayedIsReportedWithItsReasonAndTheCallerGoesOn) {
	testMovie_s shape;
	shape.format = zoxMovieEncode::PIXELS_444;
	Write("movies/wide.ogv", MakeMovie(shape));
	shape.format = zoxMovieEncode::PIXELS_422;
	Write("movies/half.ogv", MakeMovie(shape));
	Write("movies/empty.ogv", {});
	Write("movies/noise.ogv", std::vector<uint8_t>(20000, 0x5a));
	std::vector<uint8_t> cut = MakeMovie(testMovie_s{});
	cut.resize(100);
	Write("movies/cut.ogv", cut);
	const struct {
		const char* request;
		const char* played;
		const char* reason;
	} cases[] = {
		{"movies/absent.avi", "movies/absent.ogv", "the file was not found"},
		{"movies/empty.avi", "movies/empty.ogv", "the file is empty"},
		{"movies/noise.avi", "movies/noise.ogv", "not an Ogg file"},
		{"movies/cut.avi", "movies/cut.ogv", "the file ends"},
		{"movies/wide.avi", "movies/wide.ogv", "pictures are 4:4:4; only 4:2:0 pictures play"},
		{"movies/half.avi", "movies/half.ogv", "pictures are 4:2:2; only 4:2:0 pictures play"},
	};
	for (const auto& c : cases) {
		app.printed.clear();
		shown.clear();
		player.StartVideoStream(c.request);
		const std::string first =
			std::string("zoxMoviePlayerTheora::StartVideoStream: An error occured while playing ") + c.played + ".\n";
		EXPECT_NE(app.printed.find(first), std::string::npos) << app.printed;
		EXPECT_NE(app.printed.find(std::string("The movie was refused: ") + c.reason), std::string::npos)
			<< c.request << ": printed " << app.printed;
		EXPECT_EQ(app.printed.find("Either file couldn't be found"), std::string::npos) << c.request;
		EXPECT_TRUE(shown.empty()) << c.request;
		EXPECT_FALSE(player.Playing()) << c.request;
	}
}

TEST_F(MoviePlayerTest, SoundWithNoDeviceToHearItEndsWithTheFile) {
	testMovie_s shape;
	shape.frames = 0;
	shape.toneSeconds = 0.5;
	Write("movies/tone.ogv", MakeMovie(shape));
	const auto started = std::chrono::steady_clock::now();
	player.StartVideoStream("movies/tone.ogv");
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
	EXPECT_FALSE(player.SoundHooked());
	EXPECT_EQ(app.printed, "Playing movies/tone.ogv\nmovies/tone.ogv played to its end\n");
}

TEST_F(MoviePlayerTest, SoundOfMoreThanTwoChannelsIsReportedAndThePicturesPlay) {
	UseFakeClock();
	testMovie_s shape;
	shape.channels = 6;
	Write("movies/surround.ogv", MakeMovie(shape));
	player.StartVideoStream("movies/surround.ogv");
	EXPECT_NE(app.printed.find("The sound of movies/surround.ogv has 6 channels; only mono and stereo play: the movie "
							   "plays silent\n"),
		std::string::npos)
		<< app.printed;
	EXPECT_FALSE(player.SoundHooked());
	EXPECT_EQ(Frames(), kAllTwelve);
}

TEST_F(MoviePlayerTest, SoundIsHandedOutOnlyOnceThePictureShows) {
	decoder_s& decoder = player.Decoder();
	const auto queueSound = [&decoder](int32_t bytes, uint8_t value) {
		audioFrame_s frame;
		frame.time = 250.7;
		frame.length = bytes;
		uint8_t* data = new uint8_t[static_cast<size_t>(bytes)];
		std::memset(data, value, static_cast<size_t>(bytes));
		frame.bytes = zoxSharedPtr<uint8_t>::FromArray(data);
		decoder.audioFrames.Insert(std::move(frame));
		decoder.audioFrameCount.fetch_add(1);
	};
	decoder.Reset();
	decoder.hasVideo.store(true);
	queueSound(6000, 7);
	bool finished = true;
	const unsigned char* block = player.GetAudioBufferInQueue(finished);
	ASSERT_NE(block, nullptr);
	EXPECT_FALSE(finished);
	EXPECT_EQ(block[0], 0) << "silence while the picture is not shown";
	EXPECT_EQ(decoder.audioFrameCount.load(), 1) << "and no sound is taken";

	decoder.hasVideo.store(false);
	block = player.GetAudioBufferInQueue(finished);
	EXPECT_EQ(block[0], 7);
	EXPECT_EQ(block[4095], 7);
	EXPECT_EQ(decoder.audioClock.load(), 250u) << "the sound clock is the packed frame's time";
	EXPECT_FALSE(finished);
	// The rest, 1904 bytes, is heard once the file has ended, padded with silence.
	block = player.GetAudioBufferInQueue(finished);
	EXPECT_EQ(block[0], 0) << "a partial block waits while more sound may come";
	decoder.endReached.store(true);
	block = player.GetAudioBufferInQueue(finished);
	EXPECT_EQ(block[0], 7);
	EXPECT_EQ(block[1903], 7);
	EXPECT_EQ(block[1904], 0);
	player.GetAudioBufferInQueue(finished);
	EXPECT_TRUE(finished) << "then the sound is over";
	decoder.Reset();
}

// A clock that runs three times too fast: on it the pictures alone would
// race ahead, so only the sound can hold them to their pace.
class RacingClock final : public zoxPlatformTimer {
public:
	explicit RacingClock(uint64_t speed = 3) : m_speed(speed) {}
	void Sleep(unsigned milliseconds) override {
		if (milliseconds == 0) {
			std::this_thread::yield();
		} else {
			std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
		}
	}
	uint64_t GetMilliseconds() override {
		return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
			std::chrono::steady_clock::now() - m_start).count()) * m_speed;
	}

private:
	uint64_t m_speed;
	std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The player with the real sound device (OpenAL's null output under make
// test plays in real time).
class MovieSoundTest : public AudioFixture {
protected:
	void SetUp() override {
		AudioFixture::SetUp();
		m_state = zoxRHI::cState;
		m_input = zoxPlatform::cInput;
		m_jobs = zox::cJobManager;
		m_player = zox::cMoviePlayer;
		m_timer = zoxPlatform::cTimer;
		zoxPlatform::cTimer = &clock;
		zoxRHI::cState = &state;
		zoxPlatform::cInput = &input;
		zox::cJobManager = nullptr;
		zox::cMoviePlayer = &player;
	}
	void TearDown() override {
		zoxRHI::cState = m_state;
		zoxPlatform::cInput = m_input;
		zox::cJobManager = m_jobs;
		zox::cMoviePlayer = m_player;
		zoxPlatform::cTimer = m_timer;
		AudioFixture::TearDown();
	}

	PictureRecorder state;
	ScriptedInput input;
	zoxMoviePlayerTheora player;

private:
	RacingClock clock;
	zoxRHIState* m_state = nullptr;
	zoxPlatformInput* m_input = nullptr;
	zoxParallelJobManager* m_jobs = nullptr;
	zoxMoviePlayer* m_player = nullptr;
	zoxPlatformTimer* m_timer = nullptr;
};

TEST_F(MovieSoundTest, ThePictureNeverRunsAheadOfTheSound) {
	if (soundSystem.NumSources() == 0) {
		GTEST_SKIP() << "no sound device";
	}
	testMovie_s shape;
	shape.frames = 12;
	shape.fps = 6;
	WriteFile("movies/sync.ogv", MakeMovie(shape));
	struct seen_s {
		int frame;
		uint32_t soundClock;
		bool hooked;
	};
	std::vector<seen_s> seen;
	state.onLuma = [&](const unsigned char* pixels, int width, int height) {
		double sum = 0.0;
		for (int i = 0; i < width * height; ++i) {
			sum += pixels[i];
		}
		seen.push_back({FrameFromLuma(sum / (width * height)), player.Decoder().audioClock.load(), player.SoundHooked()});
	};
	const auto started = std::chrono::steady_clock::now();
	player.StartVideoStream("movies/sync.ogv");
	const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);

	ASSERT_GE(seen.size(), 8u);
	EXPECT_EQ(seen.back().frame, 11) << "the movie plays to its last picture";
	for (const seen_s& s : seen) {
		// Frame k is due once frame k - 1 has had its sixth of a second.
		const uint32_t due = static_cast<uint32_t>(s.frame * 1000 / 6);
		if (s.frame >= 2) {
			EXPECT_TRUE(s.hooked) << "the sound plays from the first pictures on";
		}
		if (s.frame >= 1 && s.frame <= 10) {
			EXPECT_GE(s.soundClock, due) << "frame " << s.frame << " (due at " << due
										 << " ms) shown before its sound was played";
		}
	}
	EXPECT_GE(took.count(), 1500) << "the pictures kept to the sound's pace, not to the racing clock";
	EXPECT_LT(took.count(), 6000);
	EXPECT_FALSE(soundSystem.MovieAudioHooked()) << "the sound is unhooked when the movie ends";
	EXPECT_FALSE(soundSystem.Voice(0).InUse());
}

// A studio card of sound alone is heard to its end on every run, however the
// stream, sound and main threads interleave.
TEST_F(MovieSoundTest, SoundWithoutPicturesPlaysToItsEndEveryTime) {
	if (soundSystem.NumSources() == 0) {
		GTEST_SKIP() << "no sound device";
	}
	testMovie_s shape;
	shape.frames = 0;
	shape.toneSeconds = 0.6;
	WriteFile("movies/card.ogv", MakeMovie(shape));
	for (int run = 0; run < 12; ++run) {
		bool heard = false;
		const auto started = std::chrono::steady_clock::now();
		input.beforePoll = [&](ScriptedInput&) { heard = heard || player.SoundHooked(); };
		player.StartVideoStream("movies/card.ogv");
		const auto took =
			std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
		EXPECT_TRUE(heard) << "run " << run << ": the sound was hooked";
		EXPECT_GE(took, 500) << "run " << run << ": the card ended before its sound was played";
		EXPECT_LT(took, 3000) << "run " << run;
		// The clock is the time of the last sound packed: its last blocks are short of the end.
		EXPECT_GE(player.Decoder().audioClock.load(), 400u) << "run " << run << ": the sound clock";
		EXPECT_FALSE(soundSystem.MovieAudioHooked()) << "run " << run;
	}
	EXPECT_EQ(app.printed.find("error"), std::string::npos) << app.printed;
}

// The device's output written to a file: what the player hears. OpenAL Soft
// settles on its back end at its first call in a process, so the case runs
// in a child process of its own (a fresh start of this program) and the
// parent never opens a device: the program's other tests keep the null output.
class MovieSoundCaptureTest : public MovieSoundTest {
protected:
	// Nothing in the parent: the device opens in the child only.
	void SetUp() override {}
	void TearDown() override {}

	// The measure run in a child process with the wave back end; the child's
	// failures are printed with its output and fail the case.
	template <typename Measure>
	void InAProcessOfItsOwn(Measure measure) {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				Open();
				if (!::testing::Test::HasFailure()) {
					measure();
				}
				Close();
				std::exit(::testing::Test::HasFailure() ? 1 : 0);
			},
			::testing::ExitedWithCode(0), "");
	}

	void Open() {
		m_capture = CaptureDeviceOutput(std::filesystem::temp_directory_path() /
			("zoxMovieCapture_" + std::to_string(::getpid())));
		MovieSoundTest::SetUp();
		// The device's wait for the last blocks is timed on the engine's clock.
		zoxPlatform::cTimer = &m_clock;
	}
	void Close() {
		MovieSoundTest::TearDown();
		std::error_code ignored;
		std::filesystem::remove_all(std::filesystem::path(m_capture).parent_path(), ignored);
	}
	std::string m_capture;
	RacingClock m_clock{1};
};

TEST_F(MovieSoundCaptureTest, AMoviesSoundIsHeardToItsLastBlock) {
	InAProcessOfItsOwn([this] {
		ASSERT_NE(soundSystem.NumSources(), 0) << "no sound device on the wave output";
		const struct {
			int channels;
			int rate;
		} cases[] = {{2, 22050}, {1, 11025}};
		for (const auto& c : cases) {
			testMovie_s shape;
			shape.frames = 0;
			shape.toneSeconds = 0.6;
			shape.channels = c.channels;
			shape.rate = c.rate;
			WriteFile("movies/card.ogv", MakeMovie(shape));
			if (&c != &cases[0]) {
				soundSystem.Init(); // a new device writes the file afresh
			}
			player.StartVideoStream("movies/card.ogv");
			EXPECT_FALSE(soundSystem.MovieAudioHooked());
			soundSystem.Shutdown();

			std::ifstream file(m_capture, std::ios::binary);
			const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
			waveParsed_s parsed;
			ASSERT_TRUE(zoxAudioWave::ParseWave(bytes.data(), bytes.size(), m_capture.c_str(), parsed))
				<< parsed.message;
			ASSERT_EQ(parsed.format.channels, 2);
			ASSERT_EQ(parsed.format.sampleRate, 44100u);
			// From the tone's first loud sample to its last.
			const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + parsed.dataOffset);
			const size_t frames = parsed.dataSize / 4;
			size_t first = frames;
			size_t last = 0;
			for (size_t i = 0; i < frames; ++i) {
				if (std::abs(samples[2 * i]) > 1500) {
					first = std::min(first, i);
					last = i;
				}
			}
			ASSERT_LT(first, frames) << "the tone was not heard";
			const double heard = static_cast<double>(last - first) / 44100.0;
			EXPECT_GT(heard, 0.57) << c.channels << " channels at " << c.rate << ": " << heard
								   << " s of a 0.6 s tone were heard";
		}
	});
}

TEST(zoxMoviePlayerTheoraTest, AMovieIsPlayedFromItsOgvFile) {
	const struct {
		const char* request;
		const char* file;
	} cases[] = {
		{"movies/intro.avi", "movies/intro.ogv"},
		{"movies/Quorrin.avi", "movies/Quorrin.ogv"},
		{"movies/plain", "movies/plain.ogv"},
		{"movies.v2/plain", "movies.v2/plain.ogv"},
		{"a.b.c", "a.b.ogv"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(std::string(zoxMoviePlayerTheora::MovieFileName(c.request).c_str()), c.file) << c.request;
	}
}

TEST(zoxMoviePlayerTheoraTest, AbortWithNoMoviePlayingDoesNothing) {
	zoxMoviePlayerTheora player;
	player.Abort();
	EXPECT_FALSE(player.Playing());
}

}
