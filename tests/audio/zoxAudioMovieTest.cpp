// Movie sound on the real device: hooking lends voice 0 to the movie and
// starts "zthread_movie_audio", which pulls 4096-byte blocks from the movie
// player into four OpenAL buffers in the movie's format; the end of the
// movie's sound frees the voice; unhooking joins the thread and deletes the
// buffers.
#include "audio/zoxAudioTestFixture.h"
#include "zoxAudioEncode.h"
#include "renderer/zoxMoviePlayer.h"

#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Hands out numbered blocks (every byte of block n is n), and reports the
// sound finished after a set number of them.
class FakeMovieSound final : public zoxMoviePlayer {
public:
	// The two video overrides do nothing, as these tests exercise sound only.
	void Abort() override {}
	void StartVideoStream(const char*) override {}
	// Called from the movie thread. After FinishAfter(6) the first six calls hand out blocks 0 to
	// 5, and the seventh reports the end without counting, so Served() stays at 6. The same buffer
	// is returned each time, so a block is valid only until the next call.
	const unsigned char* GetAudioBufferInQueue(bool& finished) override {
		const int served = m_served.load();
		finished = m_finishAfter >= 0 && served >= m_finishAfter;
		std::memset(m_block, served & 0xff, sizeof(m_block));
		if (!finished) {
			m_served.fetch_add(1);
		}
		return m_block;
	}

	int Served() const { return m_served.load(); }
	// -1: never finished.
	void FinishAfter(int blocks) { m_finishAfter = blocks; }

private:
	unsigned char m_block[AUDIO_BLOCK_SIZE] = {};
	// Atomic because the test's thread reads the count and sets the limit while the movie thread
	// is pulling.
	std::atomic<int> m_served{0};
	std::atomic<int> m_finishAfter{-1};
};

// Puts the fake in place of the global movie player for the length of each test, so the sound
// system's movie thread pulls its blocks from `movie`.
class zoxAudioMovieTest : public AudioFixture {
protected:
	void SetUp() override {
		AudioFixture::SetUp();
		m_previousPlayer = zox::cMoviePlayer;
		zox::cMoviePlayer = &movie;
	}
	void TearDown() override {
		// Before the player is put back: unhooking joins the thread that pulls from the fake.
		// Tests that unhook themselves reach this as a second call, so it has to be harmless with
		// nothing hooked.
		soundSystem.UnHookMovieAudioStream();
		zox::cMoviePlayer = m_previousPlayer;
		AudioFixture::TearDown();
	}
	// Waits up to two seconds for the condition.
	template <typename F>
	bool WaitFor(F condition) {
		// The condition is tried before the clock is checked, so one that already holds succeeds
		// without sleeping.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
		while (!condition()) {
			if (std::chrono::steady_clock::now() > deadline) {
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}
	// Voice 0 is shared with the movie thread: read it under the movie lock.
	bool VoiceZeroInUse() {
		zoxPlatform::cThread->LockMutex(zoxAudioOAL::m_movieAudioMutex, false);
		const bool inUse = soundSystem.Voice(0).InUse();
		zoxPlatform::cThread->UnlockMutex(zoxAudioOAL::m_movieAudioMutex);
		return inUse;
	}

	FakeMovieSound movie;

private:
	zoxMoviePlayer* m_previousPlayer = nullptr;
};

TEST_F(zoxAudioMovieTest, TheMoviesSoundIsQueuedInItsOwnFormatUntilUnhooked) {
	if (soundSystem.NumSources() == 0) {
		GTEST_SKIP() << "no sound device";
	}
	const struct {
		int channels;
		int rate;
	} cases[] = {{1, 22050}, {2, 44100}, {2, 11025}};
	// Each round hooks again after the previous unhook, so this also covers reuse of voice 0 and a
	// change of format between movies.
	for (const auto& c : cases) {
		// The fake's count runs on across the cases, so progress is measured from here.
		const int before = movie.Served();
		ASSERT_TRUE(soundSystem.HookToMovieAudioStream(c.rate, c.channels));
		EXPECT_TRUE(soundSystem.MovieAudioHooked());
		// Eight blocks are twice what the four buffers hold, so played buffers must have been
		// refilled. The slowest formats here play a block in about 93 ms (4096 bytes of 16-bit
		// mono at 22050 Hz, or of stereo at 11025 Hz), so four refills take some 370 ms, well
		// within the wait.
		EXPECT_TRUE(WaitFor([&] { return movie.Served() >= before + 8; })) << "the movie thread keeps pulling blocks";
		// Kept in a local so that the same buffer name can be tested again after the unhook.
		const uint32_t buffer = zoxAudioOAL::m_movieAudioBuffers[0];
		ALint channels = 0;
		ALint bits = 0;
		ALint frequency = 0;
		ALint size = 0;
		alGetBufferi(buffer, AL_CHANNELS, &channels);
		alGetBufferi(buffer, AL_BITS, &bits);
		alGetBufferi(buffer, AL_FREQUENCY, &frequency);
		alGetBufferi(buffer, AL_SIZE, &size);
		EXPECT_EQ(channels, c.channels);
		EXPECT_EQ(bits, 16);
		EXPECT_EQ(frequency, c.rate);
		EXPECT_EQ(size, zoxMoviePlayer::AUDIO_BLOCK_SIZE);
		EXPECT_TRUE(VoiceZeroInUse());

		soundSystem.UnHookMovieAudioStream();
		EXPECT_FALSE(soundSystem.MovieAudioHooked());
		// Read without the movie lock, which is fine here because the movie thread has already
		// been joined.
		EXPECT_FALSE(soundSystem.Voice(0).InUse()) << "voice 0 goes back to the game";
		EXPECT_FALSE(alIsBuffer(buffer)) << "the buffers go once the thread has ended";
		const int served = movie.Served();
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		EXPECT_EQ(movie.Served(), served) << "nothing pulls blocks after the unhook";
	}
}

TEST_F(zoxAudioMovieTest, TheEndOfTheMoviesSoundFreesVoiceZero) {
	if (soundSystem.NumSources() == 0) {
		GTEST_SKIP() << "no sound device";
	}
	// Set before hooking, so that the movie thread sees the limit from its first pull.
	movie.FinishAfter(6);
	ASSERT_TRUE(soundSystem.HookToMovieAudioStream(22050, 2));
	EXPECT_TRUE(soundSystem.MovieSoundPlaying());
	// Six stereo blocks at 22050 Hz last about 280 ms (1024 frames each), so the end falls well
	// inside the two seconds.
	EXPECT_TRUE(WaitFor([&] { return !VoiceZeroInUse(); })) << "the voice is stopped and freed at the end";
	EXPECT_FALSE(soundSystem.MovieSoundPlaying()) << "the player may end the movie now";
	EXPECT_GE(movie.Served(), 6);
	// Unhooking must still work when the sound's end has already freed the voice.
	soundSystem.UnHookMovieAudioStream();
	EXPECT_FALSE(soundSystem.MovieAudioHooked());
}

TEST_F(zoxAudioMovieTest, HookingStopsTheGameSoundOnVoiceZero) {
	if (soundSystem.NumSources() == 0) {
		GTEST_SKIP() << "no sound device";
	}
	WriteFile("sounds/loop.wav", zoxAudioEncode::Wav(ToneSamples(22050, 1, 22050, 440.0, 0.5), 1, 22050));
	const int handle = soundSystem.Play(zoxStr("sounds/loop.wav"), zoxVec3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 100.0f,
		1.0f, zoxAudio::SND_FLAG_LOOPING);
	// The rest depends on the game sound holding voice 0, the one lent to movies; on another voice
	// the hook would not disturb it.
	ASSERT_EQ(handle, 0);
	const unsigned id = soundSystem.GetIDForHandle(0);
	ASSERT_NE(id, 0u);
	ASSERT_TRUE(soundSystem.HookToMovieAudioStream(22050, 1));
	// The handle is still 0 but its id has changed, which is how a holder of the old id notices
	// that the voice now plays something else.
	EXPECT_NE(soundSystem.GetIDForHandle(0), id) << "whoever started the game sound can tell it ended";
	EXPECT_TRUE(soundSystem.Voice(0).InUse());
	soundSystem.UnHookMovieAudioStream();
	// The voice plays game sounds again.
	EXPECT_EQ(soundSystem.Play(zoxStr("sounds/loop.wav"), zoxVec3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 100.0f, 1.0f, 0), 0);
}

TEST_F(zoxAudioMovieTest, SoundOfMoreThanTwoChannelsIsNotHooked) {
	if (soundSystem.NumSources() == 0) {
		GTEST_SKIP() << "no sound device";
	}
	// Zero is below the accepted range, 3 is the first count above it and 6 is a common surround
	// layout.
	for (int channels : {0, 3, 6}) {
		EXPECT_FALSE(soundSystem.HookToMovieAudioStream(22050, channels)) << channels;
		EXPECT_FALSE(soundSystem.MovieAudioHooked()) << channels;
	}
	EXPECT_FALSE(soundSystem.HookToMovieAudioStream(0, 2)) << "no sample rate";
	// No block was pulled, so none of the refused hooks set a thread reading from the player.
	EXPECT_EQ(movie.Served(), 0);
}

// Has no skip, unlike the other tests: it stops the device itself, so it runs on machines with or
// without one.
TEST_F(zoxAudioMovieTest, NothingIsHookedWithoutADevice) {
	StopDevice();
	EXPECT_FALSE(soundSystem.HookToMovieAudioStream(22050, 2));
	EXPECT_FALSE(soundSystem.MovieAudioHooked());
	soundSystem.UnHookMovieAudioStream();
	EXPECT_EQ(movie.Served(), 0);
}

}
