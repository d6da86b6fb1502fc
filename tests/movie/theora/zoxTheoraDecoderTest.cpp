// The movie stream decoder: generated movies decode to their known frames,
// sizes, colours and sound; damaged and unsupported files end with an error
// and nothing worse; the stream thread ends cleanly when stopped, also
// inside the headers; sound is packed into whole 4096-byte blocks.
#include "movie/theora/zoxTheoraDecoder.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxCvar.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"
#include "zoxMovieTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

// Generated Ogg movies go through decoder_s in two ways, and the tests check what comes out.
// DecodeAll takes a whole movie from memory, hands each picture to a callback and returns a
// movieSummary_s with counts, sizes and an error text. StreamMovie runs on its own thread over a
// file under the base folder, while the test takes packets from the queues or leaves them there.
// The page helpers find where the headers end, so that a test can cut or damage a chosen part of a
// good movie.
struct decodeCase_s {
	const char* name;
	testMovie_s movie;
	bool colours;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails, where
// it would otherwise dump the struct's bytes.
void PrintTo(const decodeCase_s& c, std::ostream* out) {
	*out << c.name;
}

class zoxTheoraDecoderDecodes : public ::testing::TestWithParam<decodeCase_s> {};

TEST_P(zoxTheoraDecoderDecodes, EveryFrameWithItsSizeColourAndSound) {
	const decodeCase_s& c = GetParam();
	testMovie_s shape = c.movie;
	// The movie initializers in the table stop at the sample rate, so the colour choice travels
	// beside them and has to be copied in before the movie is made.
	shape.colours = c.colours;
	const std::vector<uint8_t> bytes = MakeMovie(shape);
	ASSERT_FALSE(bytes.empty());

	std::vector<int> seen;
	std::vector<std::array<double, 3>> means;
	const movieSummary_s summary = decoder_s::DecodeAll(bytes.data(), bytes.size(),
		[&](const th_ycbcr_buffer& planes, const th_info& info) {
			// Theora codes whole 16-pixel blocks, so a 50 x 38 picture sits inside a 64 x 48
			// frame. The means cover only the picture region, because the padding around it need
			// not have the picture's colour.
			const int w = static_cast<int>(info.pic_width);
			const int h = static_cast<int>(info.pic_height);
			const int x = static_cast<int>(info.pic_x);
			const int y = static_cast<int>(info.pic_y);
			// In 4:2:0 the chroma planes have half the width and half the height, so offsets and
			// sizes are halved: 50 x 38 luma goes with 25 x 19 chroma.
			means.push_back({PlaneMean(planes[0], x, y, w, h), PlaneMean(planes[1], x / 2, y / 2, w / 2, h / 2),
				PlaneMean(planes[2], x / 2, y / 2, w / 2, h / 2)});
		});
	EXPECT_EQ(summary.error, "");
	EXPECT_TRUE(summary.hasVideo);
	EXPECT_EQ(summary.hasAudio, shape.channels > 0);
	EXPECT_EQ(summary.width, static_cast<uint32_t>(shape.width));
	EXPECT_EQ(summary.height, static_cast<uint32_t>(shape.height));
	EXPECT_DOUBLE_EQ(summary.framesPerSecond, shape.fps);
	EXPECT_EQ(summary.frames, static_cast<uint32_t>(shape.frames)) << "every picture packet decodes";
	// The time is the end of the last picture, not its start: 12 frames at 10 a second give 1.2,
	// where the last one starts at 1.1.
	EXPECT_NEAR(summary.lastPictureTime, static_cast<double>(shape.frames) / shape.fps, 1e-6)
		<< "the last picture ends when the movie does";
	// This has to be an ASSERT, since the loop below indexes means by frame number and would run
	// past the end if pictures were missing.
	ASSERT_EQ(means.size(), static_cast<size_t>(shape.frames)) << "each frame differs from the one before";
	for (int frame = 0; frame < shape.frames; ++frame) {
		// The expected colour is worked out by the same steps as in MakeMovie's drawFrame, so a
		// change to one needs the same change in the other. The tolerance of 3 allows for lossy
		// coding, yet stays well under the 16 between neighbouring grey levels.
		uint8_t y = FrameLuma(frame);
		uint8_t cb = 128;
		uint8_t cr = 128;
		if (shape.colours) {
			const movieColour_s& colour = kMovieColours[frame % kMovieColourCount];
			zoxMovieEncode::RgbToYCbCr(colour.red, colour.green, colour.blue, y, cb, cr);
		}
		EXPECT_NEAR(means[frame][0], y, 3.0) << "Y of frame " << frame;
		EXPECT_NEAR(means[frame][1], cb, 3.0) << "Cb of frame " << frame;
		EXPECT_NEAR(means[frame][2], cr, 3.0) << "Cr of frame " << frame;
	}
	if (shape.channels > 0) {
		EXPECT_EQ(summary.channels, shape.channels);
		EXPECT_EQ(summary.sampleRate, shape.rate);
		const double seconds = static_cast<double>(shape.frames) / shape.fps;
		// Two bytes for each sample of each channel: the stereo case gives 1.2 s * 22050 * 2 * 2 =
		// 105840 bytes, and the one percent allows about 1058 either way.
		const double expected = seconds * shape.rate * shape.channels * 2;
		EXPECT_NEAR(static_cast<double>(summary.audioBytes), expected, expected * 0.01)
			<< "all the sound comes out as 16-bit PCM";
	} else {
		EXPECT_EQ(summary.audioBytes, 0u) << "a movie without a Vorbis stream queues no sound";
	}
}

// The numbers are width, height, frames a second, frame count, channels and sample rate; the other
// members keep their defaults. GoogleTest accepts only letters, digits and underscores in these
// names, because they become part of the test's name.
INSTANTIATE_TEST_SUITE_P(Movies, zoxTheoraDecoderDecodes,
	::testing::Values(decodeCase_s{"StereoColours", {64, 48, 10, 12, 2, 22050}, true},
		decodeCase_s{"MonoGreys", {64, 48, 24, 12, 1, 11025}, false},
		decodeCase_s{"PicturesOnly", {80, 64, 10, 6, 0, 22050}, true},
		decodeCase_s{"OddSizeInsideTheCodedFrame", {50, 38, 15, 9, 2, 22050}, true}),
	[](const ::testing::TestParamInfo<decodeCase_s>& info) { return std::string(info.param.name); });

TEST(zoxTheoraDecoderTest, SoundWithoutPicturesDecodesAllItsSound) {
	testMovie_s shape;
	shape.frames = 0;
	shape.channels = 2;
	// The length must be given here: with no frames, the default of "as long as the pictures"
	// would come to 0 seconds and no samples. One second of 16-bit stereo is 22050 * 4 = 88200
	// bytes.
	shape.toneSeconds = 1.0;
	const std::vector<uint8_t> bytes = MakeMovie(shape);
	const movieSummary_s summary = decoder_s::DecodeAll(bytes.data(), bytes.size());
	EXPECT_EQ(summary.error, "");
	EXPECT_FALSE(summary.hasVideo);
	EXPECT_TRUE(summary.hasAudio);
	EXPECT_EQ(summary.frames, 0u);
	EXPECT_NEAR(static_cast<double>(summary.audioBytes), 22050.0 * 4, 22050.0 * 4 * 0.01);
}

// One input with the exact error text it must give. The bytes are held by value, so a case can be
// built from a temporary; the name only labels a failure.
struct refusal_s {
	const char* name;
	std::vector<uint8_t> bytes;
	const char* error;
};

// Where each page of a movie ends, with whether it holds only headers
// (granule position 0).
std::vector<std::pair<size_t, bool>> PageEnds(const std::vector<uint8_t>& bytes) {
	std::vector<std::pair<size_t, bool>> ends;
	ogg_sync_state sync;
	ogg_sync_init(&sync);
	// libogg owns this buffer. The bytes are copied in and then announced with ogg_sync_wrote,
	// before which no page can be found.
	char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
	std::copy(bytes.begin(), bytes.end(), buffer);
	ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
	ogg_page page;
	size_t offset = 0;
	while (ogg_sync_pageout(&sync, &page) == 1) {
		// Adding up page sizes gives true file offsets only because the pages follow each other
		// without a gap from the first byte. The loop ends at the first result other than 1, so
		// pages after a damaged stretch are not listed.
		offset += static_cast<size_t>(page.header_len + page.body_len);
		ends.emplace_back(offset, ogg_page_granulepos(&page) == 0);
	}
	ogg_sync_clear(&sync);
	return ends;
}

// The first byte after the header pages.
size_t DataStart(const std::vector<uint8_t>& bytes) {
	// Only the unbroken run of header pages at the front counts. With no such page the result is
	// 0.
	size_t start = 0;
	for (const auto& [end, header] : PageEnds(bytes)) {
		if (!header) {
			break;
		}
		start = end;
	}
	return start;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
	// The min keeps a size past the end from growing the movie with zero bytes. The vector is
	// taken by value, so the caller's movie stays whole for the next case.
	bytes.resize(std::min(size, bytes.size()));
	return bytes;
}

TEST(zoxTheoraDecoderTest, DamagedAndUnsupportedMoviesEndWithAnError) {
	testMovie_s plain;
	testMovie_s full = plain;
	full.format = zoxMovieEncode::PIXELS_444;
	testMovie_s half = plain;
	half.format = zoxMovieEncode::PIXELS_422;
	const std::vector<uint8_t> good = MakeMovie(plain);
	std::vector<uint8_t> scrambledHeaders = good;
	// Past the first pages' capture patterns: the codec headers themselves.
	const std::vector<std::pair<size_t, bool>> pages = PageEnds(good);
	// Each entry holds a page's end, so the third page runs from pages[1].first to pages[2].first.
	// Both are read below, hence the ASSERT.
	ASSERT_GE(pages.size(), 4u);
	// The third page holds the picture stream's remaining headers.
	for (size_t i = pages[1].first + 40; i < pages[2].first - 16; ++i) {
		// Each byte touched really changes: the new value differs from the old by 30 * b + 7,
		// which is odd and so never 0 modulo 256. A zero byte, for example, becomes 7.
		scrambledHeaders[i] = static_cast<uint8_t>(scrambledHeaders[i] * 31u + 7u);
	}
	const refusal_s cases[] = {
		{"4:4:4 pictures", MakeMovie(full), "pictures are 4:4:4; only 4:2:0 pictures play (encode them as yuv420p)"},
		{"4:2:2 pictures", MakeMovie(half), "pictures are 4:2:2; only 4:2:0 pictures play (encode them as yuv420p)"},
		{"no bytes", {}, "empty file"},
		{"not Ogg", std::vector<uint8_t>(10000, 0x41), "not an Ogg file: Theora pictures and Vorbis sound in Ogg play"},
		{"cut inside the first pages", Truncated(good, 60), "the file ends before its first picture or sound data"},
		{"cut inside the codec headers", Truncated(good, pages[2].first + 100), "the file ends inside the stream headers"},
	};
	for (const refusal_s& c : cases) {
		const movieSummary_s summary = decoder_s::DecodeAll(c.bytes.data(), c.bytes.size());
		EXPECT_EQ(summary.error, c.error) << c.name;
		EXPECT_EQ(summary.frames, 0u) << c.name;
	}
	// Here only the presence of an error is checked, while the cases in the table pin its exact
	// wording.
	const movieSummary_s scrambled = decoder_s::DecodeAll(scrambledHeaders.data(), scrambledHeaders.size());
	EXPECT_NE(scrambled.error, "") << "headers whose bytes are damaged are refused";
}

// The movie with its picture stream's identification header changed by
// edit (given the header's bytes, from its 0x80 "theora"), the page's
// checksum made again so the container still takes it.
std::vector<uint8_t> WithTheoraHeader(std::vector<uint8_t> bytes, const std::function<void(uint8_t*)>& edit) {
	static const uint8_t mark[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
	const auto found = std::search(bytes.begin(), bytes.end(), std::begin(mark), std::end(mark));
	EXPECT_NE(found, bytes.end());
	const size_t header = static_cast<size_t>(found - bytes.begin());
	size_t page = header;
	// Walks back from the codec header to the nearest capture pattern, which starts the Ogg page
	// that carries it.
	while (page > 0 && std::memcmp(&bytes[page], "OggS", 4) != 0) {
		--page;
	}
	edit(&bytes[header]);
	ogg_page view{};
	view.header = &bytes[page];
	// An Ogg page header is 27 fixed bytes, the last of which counts the segments, then one length
	// byte for each segment; the body is as long as those lengths together. A page with a single
	// 42-byte packet has one segment, so its header takes 28 bytes and its body 42.
	view.header_len = 27 + bytes[page + 26];
	view.body = &bytes[page + static_cast<size_t>(view.header_len)];
	for (int i = 0; i < bytes[page + 26]; ++i) {
		view.body_len += bytes[page + 27 + static_cast<size_t>(i)];
	}
	// The view points into bytes, so the new checksum lands in the movie itself. It must come
	// after the edit: with a stale checksum libogg would drop the page and the decoder's own
	// header checks would not be reached.
	ogg_page_checksum_set(&view);
	return bytes;
}

// Writes the lowest bytes of value with the most significant first, the order Theora headers use.
// Put(h, 6249, 2) stores 0x18 and 0x69.
void Put(uint8_t* at, uint32_t value, int bytes) {
	for (int i = 0; i < bytes; ++i) {
		at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
	}
}

// Each case changes only the fields it is about. 6249 blocks of 16 pixels make 99984, and 40
// blocks make 640 pixels around a picture 64 wide. A rate of 1 over 100000 falls below the
// accepted range, and 1000000 over 1 lies above it.
TEST(zoxTheoraDecoderTest, HeadersThatWouldHoldTheStartUpOrItsMemoryAreRefused) {
	testMovie_s plain;
	plain.channels = 0;
	const std::vector<uint8_t> good = MakeMovie(plain);
	// The unedited movie has to decode first, so that a refusal below can only come from the
	// edited fields.
	ASSERT_EQ(decoder_s::DecodeAll(good.data(), good.size()).error, "");
	// Identification header: 7 bytes of mark, 3 of version, then the frame in
	// 16-pixel blocks (2 bytes each), the picture (3 bytes each), its offset
	// (1 byte each) and the frame rate (4 bytes each).
	const refusal_s cases[] = {
		{"a 99984 x 99984 frame around a 64 x 48 picture",
			WithTheoraHeader(good, [](uint8_t* h) { Put(h + 10, 6249, 2); Put(h + 12, 6249, 2); }),
			"the frame is far larger than its picture (a damaged header)"},
		{"a frame far wider than its picture", WithTheoraHeader(good, [](uint8_t* h) { Put(h + 10, 40, 2); }),
			"the frame is far larger than its picture (a damaged header)"},
		{"one picture every 100000 seconds",
			WithTheoraHeader(good, [](uint8_t* h) { Put(h + 22, 1, 4); Put(h + 26, 100000, 4); }),
			"frame rate out of range (0.1 to 1000 pictures a second)"},
		{"a million pictures a second",
			WithTheoraHeader(good, [](uint8_t* h) { Put(h + 22, 1000000, 4); Put(h + 26, 1, 4); }),
			"frame rate out of range (0.1 to 1000 pictures a second)"},
	};
	for (const refusal_s& c : cases) {
		const movieSummary_s summary = decoder_s::DecodeAll(c.bytes.data(), c.bytes.size());
		EXPECT_EQ(summary.error, c.error) << c.name;
		EXPECT_EQ(summary.frames, 0u) << c.name;
	}
}

TEST(zoxTheoraDecoderTest, AMovieCutShortPlaysWhatItHasAndEnds) {
	testMovie_s shape;
	shape.width = 160;
	shape.height = 128;
	shape.frames = 40;
	shape.detail = true;
	const std::vector<uint8_t> good = MakeMovie(shape);
	const size_t data = DataStart(good);
	// The cut falls halfway through the data, not the file, which keeps the headers whole; a cut
	// inside them would be an error. The fine pattern makes the packets large, so that half the
	// data leaves out a good share of the 40 frames.
	const std::vector<uint8_t> cut = Truncated(good, data + (good.size() - data) / 2);
	const movieSummary_s summary = decoder_s::DecodeAll(cut.data(), cut.size());
	EXPECT_EQ(summary.error, "") << "a file that ends early is not an error: it is the end";
	EXPECT_GT(summary.frames, 0u);
	EXPECT_LT(summary.frames, 30u);
}

TEST(zoxTheoraDecoderTest, BytesFlippedInTheDataNeverStopTheDecoder) {
	testMovie_s shape;
	shape.width = 160;
	shape.height = 128;
	shape.frames = 20;
	shape.detail = true;
	std::vector<uint8_t> bytes = MakeMovie(shape);
	// Damaged pages late in the file (their checksums fail and they are
	// skipped): what comes before them still decodes, and the rest is read
	// through to the end.
	const size_t data = DataStart(bytes);
	// Starts at three fifths of the data and steps by a quarter, so two bytes are hit, at about 60
	// and 85 percent; the next step would be past the end.
	for (size_t i = data + (bytes.size() - data) * 3 / 5; i < bytes.size(); i += (bytes.size() - data) / 4) {
		bytes[i] ^= 0x5a;
	}
	const movieSummary_s summary = decoder_s::DecodeAll(bytes.data(), bytes.size());
	EXPECT_EQ(summary.error, "");
	EXPECT_TRUE(summary.hasVideo);
	EXPECT_GT(summary.frames, 0u);
}

// Sound is packed into 4096-byte blocks; only whole blocks are queued, and a
// block that is exactly full stays staged until more sound follows.
TEST(zoxTheoraDecoderTest, SoundIsQueuedInWholeBlocks) {
	struct packing_s {
		std::vector<int32_t> pushes;
		int32_t blocks;
		uint64_t staged;
	};
	// Each case gives the pushes, the whole blocks queued and the bytes left in staging. 5000 +
	// 5000 fills two blocks and leaves 1808, while 12288 is exactly three blocks, of which the
	// last stays staged. Lengths of zero and below add nothing.
	const packing_s cases[] = {
		{{100}, 0, 100},
		{{4096}, 0, 4096},
		{{4096, 1}, 1, 1},
		{{4000, 96, 0, -5}, 0, 4096},
		{{5000, 5000}, 2, 10000 - 8192},
		{{12288}, 2, 4096},
	};
	for (const packing_s& c : cases) {
		decoder_s decoder;
		uint8_t counter = 0;
		uint8_t first = 0;
		bool firstSet = false;
		for (int32_t length : c.pushes) {
			// A push of zero or less still gets one byte, so that there is a real address to pass.
			// That byte also moves the counter on, so such pushes belong at the end of a case;
			// sound pushed after them would fail the order check.
			std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 1);
			for (uint8_t& byte : bytes) {
				byte = counter++;
			}
			if (!firstSet && length > 0) {
				first = bytes[0];
				firstSet = true;
			}
			decoder.PushAudioToQueue(bytes.data(), length);
		}
		EXPECT_EQ(decoder.playbackBlockCount.load(), c.blocks);
		EXPECT_EQ(decoder.staging.filled, c.staged);
		audioPlaybackBuffer_s block;
		int32_t taken = 0;
		uint8_t expected = first;
		while (decoder.playbackBlocks.Release(block)) {
			EXPECT_EQ(block.filled, static_cast<uint64_t>(audioPlaybackBuffer_s::SIZE));
			for (int32_t i = 0; i < audioPlaybackBuffer_s::SIZE; ++i) {
				ASSERT_EQ(block.data[i], expected) << "bytes keep their order across blocks";
				++expected;
			}
			++taken;
		}
		EXPECT_EQ(taken, c.blocks);
	}
}

// The stream thread over a real file under the base folder.
class zoxTheoraDecoderFile : public ::testing::Test {
protected:
	void SetUp() override {
		m_base = NewTestFolder("zoxTheoraDecoder");
		std::filesystem::create_directories(m_base / "movies");
		// The application pointer is global, so the earlier one is kept for TearDown. It has to be
		// put back before the fixture goes, because m_app is destroyed with it.
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &m_app;
		zf_basepath.Force(m_base.string().c_str());
	}
	void TearDown() override {
		zoxPlatform::cApp = m_previousApp;
		RemoveTestFolder(m_base);
	}
	void Write(const char* name, const std::vector<uint8_t>& bytes) { WriteFileBytes(m_base / name, bytes); }

	// Runs the stream thread and takes what it queues as the player and the
	// sound device would, until it ends; returns its error flag.
	bool Stream(decoder_s& decoder, const char* path, int* pictures = nullptr, int64_t* soundBytes = nullptr) {
		// Only done is shared while both threads run, so only it is atomic; failed is read after
		// the join.
		std::atomic<bool> done{false};
		bool failed = false;
		std::thread stream([&] {
			failed = decoder.StreamMovie(path);
			done = true;
		});
		int packets = 0;
		int64_t bytes = 0;
		while (!done) {
			videoFrame_s video;
			// Whoever takes a packet also lowers its counter. The stream thread waits at its end
			// until its packets are taken, so a loop that stopped draining would never see done.
			while (decoder.videoPackets.Release(video)) {
				decoder.videoPacketCount.fetch_sub(1);
				++packets;
			}
			audioFrame_s audio;
			while (decoder.audioFrames.Release(audio)) {
				decoder.audioFrameCount.fetch_sub(1);
				bytes += audio.length;
			}
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		stream.join();
		if (pictures) {
			*pictures = packets;
		}
		if (soundBytes) {
			*soundBytes = bytes;
		}
		return failed;
	}

	std::filesystem::path m_base;
	zoxPlatformApp* m_previousApp = nullptr;
	FakePlatformApp m_app;
};

TEST_F(zoxTheoraDecoderFile, AFileIsReadToItsLastByteAndTheThreadEnds) {
	testMovie_s shape;
	shape.frames = 24;
	const std::vector<uint8_t> bytes = MakeMovie(shape);
	// A size that divides evenly would leave the partial chunk untested; should the encoder's
	// output ever come to that, change the shape.
	ASSERT_NE(bytes.size() % 4096, 0u) << "the last chunk is a partial one";
	Write("movies/whole.ogv", bytes);
	const movieSummary_s reference = decoder_s::DecodeAll(bytes.data(), bytes.size());

	decoder_s decoder;
	int pictures = 0;
	int64_t sound = 0;
	EXPECT_FALSE(Stream(decoder, "movies/whole.ogv", &pictures, &sound));
	EXPECT_EQ(pictures, 24) << "every picture packet, the last page's included";
	EXPECT_EQ(sound, static_cast<int64_t>(reference.audioBytes));
	EXPECT_TRUE(decoder.endReached.load());
	EXPECT_TRUE(decoder.StopRequested()) << "the clean-up tells every party to stop";
	EXPECT_EQ(m_app.printed, "");
}

TEST_F(zoxTheoraDecoderFile, AMissingOrEmptyFileTakesTheErrorPathWithItsWarning) {
	Write("movies/empty.ogv", {});
	const struct {
		const char* path;
		const char* warning;
	} cases[] = {
		{"movies/absent.ogv", "zoxTheoraMovieFile::OpenTheoraFile: Could not open file 'movies/absent.ogv'\n"},
		{"movies/empty.ogv", "zoxTheoraMovieFile::OpenTheoraFile: Bad data size\n"},
	};
	for (const auto& c : cases) {
		// Both cases share the fake application, so the first one's warning must not satisfy the
		// second.
		m_app.printed.clear();
		decoder_s decoder;
		EXPECT_TRUE(Stream(decoder, c.path)) << c.path;
		EXPECT_TRUE(decoder.error.load()) << c.path;
		EXPECT_NE(m_app.printed.find(c.warning), std::string::npos) << m_app.printed;
	}
}

TEST_F(zoxTheoraDecoderFile, AStopWhileStreamingEndsTheThreadWithoutAnError) {
	testMovie_s shape;
	shape.frames = 200;
	Write("movies/long.ogv", MakeMovie(shape));
	decoder_s decoder;
	std::atomic<bool> done{false};
	// Starts as true so that the check at the end passes only if StreamMovie itself returned
	// false.
	bool failed = true;
	std::thread stream([&] {
		failed = decoder.StreamMovie("movies/long.ogv");
		done = true;
	});
	// Nobody takes the packets: the thread runs ahead to the end, then waits.
	while (!decoder.endReached.load() && !done) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// Gives a thread that wrongly ends on its own time to do so before done is checked. The wait
	// above also watches done, so an early end fails the test instead of hanging it.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(done.load()) << "the stream thread waits for its packets to be taken";
	decoder.RequestStop();
	stream.join();
	EXPECT_FALSE(failed);
	EXPECT_EQ(decoder.videoPacketCount.load(), 200);
}

TEST_F(zoxTheoraDecoderFile, AStopInsideTheHeadersEndsTheThreadWithoutAnError) {
	// A movie skipped at once: the viewer asked for its end, nothing failed.
	testMovie_s shape;
	Write("movies/stop.ogv", MakeMovie(shape));
	decoder_s decoder;
	// The stop comes before the stream starts, so StreamMovie must not clear an earlier request
	// when it begins.
	decoder.RequestStop();
	EXPECT_FALSE(Stream(decoder, "movies/stop.ogv"));
	EXPECT_FALSE(decoder.error.load());
	EXPECT_TRUE(decoder.failure.IsEmpty()) << decoder.failure.c_str();
	EXPECT_FALSE(decoder.hasVideo.load());
	EXPECT_EQ(decoder.videoPacketCount.load(), 0);
	EXPECT_EQ(m_app.printed, "");
}

}
