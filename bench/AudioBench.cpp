// Music decoding: the player's buffer fill (zoxMusicOAL::FillBuffer, the
// decoder thread's whole work per buffer) against vorbisfile and libFLAC
// decoding the same 20-second track straight into the same 128 KB block;
// compare the bytes-per-second columns of each pair (goal: at least 0.9).
//
// The audio frame: the game thread's zoxAudio::Update with 64 playing voices
// on OpenAL Soft's null back end, against the bare OpenAL calls the frame
// cannot avoid (listener, one state query per voice).
#include "audio/openal/zoxAudioOAL.h"
#include "audio/openal/zoxAudioWaveOAL.h"
#include "audio/openal/zoxMusicOAL.h"
#include "platform/zoxPlatformApp.h"
#include "zoxAudioEncode.h"
#include "ScopedFolder.h"

#include <AL/al.h>
#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace AudioBench {

namespace {

constexpr int kRate = 44100;
// Taken from the player itself, so the rival decoders fill the same amount per iteration and their
// byte rates stay comparable.
constexpr size_t kBlock = zoxMusicOAL::bufferSize;

// The track: 20 s of stereo chords with a little noise, so both codecs work as on real music.
const std::string& TrackPath(const char* extension) {
	// Built once, on the first call, and kept for both encoders. The fixed seed gives the same
	// samples on each run.
	static const std::vector<int16_t> samples = [] {
		const size_t frames = static_cast<size_t>(kRate) * 20;
		std::vector<int16_t> pcm(frames * 2);
		uint32_t seed = 99;
		for (size_t i = 0; i < frames; ++i) {
			const double t = static_cast<double>(i) / kRate;
			seed = seed * 1664525u + 1013904223u;
			// seed >> 8 lies in 0 to 16777215, so the quotient less one lies in -1 to just under
			// 1, and the noise stays within 0.02.
			const double noise = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.02;
			const double left = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) + noise;
			const double right = 0.2 * std::sin(2 * M_PI * 329.6 * t) + 0.1 * std::sin(2 * M_PI * 440 * t) - noise;
			// The left peak is at most 0.2 + 0.15 + 0.02 = 0.37, about 12123 after scaling, so the
			// cast to 16 bits cannot overflow. The right one peaks lower, at 0.32.
			pcm[2 * i] = static_cast<int16_t>(left * 32767);
			pcm[2 * i + 1] = static_cast<int16_t>(right * 32767);
		}
		return pcm;
	}();
	// Removed when the program ends.
	static const scopedFolder_t fixture(std::filesystem::temp_directory_path() /
		("zoxAudioBench_" + std::to_string(getpid())));
	static const std::string folder = fixture.Path().string();
	// Both tracks are encoded on the first call, whichever extension it asks for. Callers
	// therefore fetch the path before their timed loop, or the encoding would be counted.
	static const std::string ogg = [] {
		const std::string path = folder + "/track.ogg";
		zoxAudioEncode::WriteFile(path, zoxAudioEncode::Vorbis(samples, 2, kRate, 5, 0.4f));
		return path;
	}();
	static const std::string flac = [] {
		const std::string path = folder + "/track.flac";
		zoxAudioEncode::WriteFile(path, zoxAudioEncode::Flac(samples, 2, kRate));
		return path;
	}();
	return std::strcmp(extension, ".ogg") == 0 ? ogg : flac;
}

void PlayerFill(benchmark::State& state, const char* extension) {
	zoxMusicOAL player;
	if (!player.OpenStream(TrackPath(extension).c_str())) {
		state.SkipWithError("the track did not open");
		return;
	}
	// The track holds 20 * 44100 * 4 = 3528000 bytes, just under 27 blocks of 131072, and a run
	// may ask for many more than that.
	player.SetLooping(true);
	std::vector<uint8_t> block(kBlock);
	for (auto _ : state) {
		benchmark::DoNotOptimize(player.FillBuffer(block.data(), block.size()));
	}
	player.CloseStream();
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}

void BM_MusicFill_Vorbis_zoxMusicOAL(benchmark::State& state) {
	PlayerFill(state, ".ogg");
}
BENCHMARK(BM_MusicFill_Vorbis_zoxMusicOAL);

void BM_MusicFill_Vorbis_vorbisfile(benchmark::State& state) {
	OggVorbis_File file;
	if (ov_fopen(TrackPath(".ogg").c_str(), &file) != 0) {
		state.SkipWithError("the track did not open");
		return;
	}
	std::vector<uint8_t> block(kBlock);
	for (auto _ : state) {
		size_t filled = 0;
		// ov_read may return fewer bytes than asked for, so it is called until the block is full.
		while (filled < kBlock) {
			int section = 0;
			// The arguments after the length ask for little-endian, 16-bit, signed samples, the
			// layout the track was made from.
			const long got = ov_read(&file, reinterpret_cast<char*>(block.data() + filled),
				static_cast<int>(kBlock - filled), 0, 2, 1, &section);
			// Zero is the end of the track and a negative value an error; both go back to the
			// start. filled is kept, so the block goes on from where it stood.
			if (got < 1) {
				ov_pcm_seek(&file, 0);
				continue;
			}
			filled += static_cast<size_t>(got);
		}
		benchmark::DoNotOptimize(block.data());
	}
	ov_clear(&file);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_MusicFill_Vorbis_vorbisfile);

void BM_MusicFill_FLAC_zoxMusicOAL(benchmark::State& state) {
	PlayerFill(state, ".flac");
}
BENCHMARK(BM_MusicFill_FLAC_zoxMusicOAL);

// libFLAC straight into the block: each decoded frame is written as 16-bit
// interleaved samples, a frame that does not fit is kept for the next block.
struct flacDirect_s {
	uint8_t* block = nullptr;
	// Counted in bytes, whereas pendingRead counts 16-bit samples; the copy loop converts between
	// them.
	size_t filled = 0;
	std::vector<int16_t> pending;
	size_t pendingRead = 0;
};

// Runs inside libFLAC's decoding calls. It interleaves the whole frame into pending, and the
// benchmark's loop does the copying into the block. The previous frame is overwritten, so a new
// one may be decoded only once pendingRead has reached the end of pending.
FLAC__StreamDecoderWriteStatus DirectWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
	const FLAC__int32* const channels[], void* data) {
	flacDirect_s* direct = static_cast<flacDirect_s*>(data);
	const unsigned count = frame->header.channels;
	// Deeper samples drop their low bits to fit 16: a 24-bit stream shifts by 8, a 16-bit one by
	// 0.
	const unsigned shift = frame->header.bits_per_sample > 16 ? frame->header.bits_per_sample - 16 : 0;
	direct->pending.resize(static_cast<size_t>(frame->header.blocksize) * count);
	int16_t* out = direct->pending.data();
	for (unsigned i = 0; i < frame->header.blocksize; ++i) {
		for (unsigned c = 0; c < count; ++c) {
			*out++ = static_cast<int16_t>(channels[c][i] >> shift);
		}
	}
	direct->pendingRead = 0;
	return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to initialise a decoder without an error callback, so an empty one is given.
void DirectError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void BM_MusicFill_FLAC_libFLAC(benchmark::State& state) {
	flacDirect_s direct;
	FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
	if (FLAC__stream_decoder_init_file(decoder, TrackPath(".flac").c_str(), DirectWrite, nullptr, DirectError,
			&direct) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
		state.SkipWithError("the track did not open");
		FLAC__stream_decoder_delete(decoder);
		return;
	}
	std::vector<uint8_t> block(kBlock);
	for (auto _ : state) {
		direct.block = block.data();
		direct.filled = 0;
		while (direct.filled < kBlock) {
			if (direct.pendingRead < direct.pending.size()) {
				// The room left is halved to turn bytes into samples. With 1000 bytes left and
				// 8192 samples pending, 500 are taken; the other 7692 open the next block, since
				// direct outlives the iteration.
				const size_t take = std::min(direct.pending.size() - direct.pendingRead, (kBlock - direct.filled) / 2);
				std::memcpy(block.data() + direct.filled, direct.pending.data() + direct.pendingRead, take * 2);
				direct.pendingRead += take;
				direct.filled += take * 2;
				continue;
			}
			// At the end of the stream process_single succeeds without delivering a frame, so
			// without the seek this loop would never finish.
			if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) {
				FLAC__stream_decoder_seek_absolute(decoder, 0);
				// Back to the top rather than on to decoding: libFLAC can deliver a frame during
				// the seek, and it must be copied before another replaces it.
				continue;
			}
			// Handles one metadata block or one frame. Metadata leaves pending empty, and the loop
			// simply comes round again.
			FLAC__stream_decoder_process_single(decoder);
		}
		benchmark::DoNotOptimize(block.data());
	}
	FLAC__stream_decoder_finish(decoder);
	FLAC__stream_decoder_delete(decoder);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}
BENCHMARK(BM_MusicFill_FLAC_libFLAC);

// The device on the null back end with 64 looping voices of one raw sample.
class voices_t {
public:
	voices_t() {
		// Must precede InitAPI, as OpenAL Soft reads the variable when it starts up. The final 0
		// keeps a value already set in the environment.
		setenv("ALSOFT_DRIVERS", "null", 0);
		zoxAudio::InitAPI();
		// One second of mono sound at 22050 Hz. It is a member, so the buffer handed to
		// AllocateRaw outlives the wave.
		m_pcm.resize(22050);
		for (size_t i = 0; i < m_pcm.size(); ++i) {
			m_pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.1));
		}
		m_wave = static_cast<zoxAudioWaveOAL*>(soundSystem.AllocateAudioWave());
		m_wave->AllocateRaw(reinterpret_cast<unsigned char*>(m_pcm.data()), 22050, 1, 16,
			static_cast<int>(m_pcm.size() * 2));
		for (int i = 0; i < zoxAudioOAL::SND_MAX_SOURCES; ++i) {
			soundSystem.Play(m_wave, zoxVec3(static_cast<float>(i * 10), 0.0f, 100.0f), 0.5f, 1.0f, 4000.0f, 400.0f,
				zoxAudio::SND_FLAG_LOOPING);
		}
	}
	~voices_t() {
		// Shut down first, because the looping voices still use the wave.
		soundSystem.Shutdown();
		m_wave->Delete();
		delete m_wave;
	}
	int Playing() const {
		int playing = 0;
		for (int i = 0; i < zoxAudioOAL::SND_MAX_SOURCES; ++i) {
			playing += soundSystem.Playing(i) ? 1 : 0;
		}
		return playing;
	}

private:
	std::vector<int16_t> m_pcm;
	zoxAudioWaveOAL* m_wave = nullptr;
};

void BM_AudioFrame64Voices_zoxAudioOAL(benchmark::State& state) {
	voices_t voices;
	// With fewer voices the frame would do less work and the time would flatter it.
	if (voices.Playing() != zoxAudioOAL::SND_MAX_SOURCES) {
		state.SkipWithError("not every voice plays");
		return;
	}
	for (auto _ : state) {
		soundSystem.Update();
	}
	state.counters["voices"] = voices.Playing();
}
BENCHMARK(BM_AudioFrame64Voices_zoxAudioOAL);

void BM_AudioFrame64Voices_bareOpenAL(benchmark::State& state) {
	// The same voices play here, so the mixer's load matches the other benchmark's; only the calls
	// on this thread differ.
	voices_t voices;
	// The forward vector, then the up vector, as AL_ORIENTATION expects them.
	const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
	for (auto _ : state) {
		alListenerfv(AL_ORIENTATION, orientation);
		alListener3f(AL_POSITION, 0, 0, 0);
		for (int i = 0; i < zoxAudioOAL::SND_MAX_SOURCES; ++i) {
			ALint value = 0;
			alGetSourcei(soundSystem.Voice(i).SourceName(), AL_SOURCE_STATE, &value);
			benchmark::DoNotOptimize(value);
		}
	}
}
BENCHMARK(BM_AudioFrame64Voices_bareOpenAL);

}

} // namespace AudioBench
