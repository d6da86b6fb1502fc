// The movie player on a real OpenGL device: a movie of flat colours is
// shown full-window through the YCbCr program with its colours right, and
// the loop ends on the skip key. Writes the captured picture to
// "moviePlayerGL.png" in the test's folder for a look. Skipped without a
// display.
#include "support/FileEnvironment.h"
#include "movie/theora/zoxMoviePlayerTheora.h"
#include "core/zoxParallelJobManager.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRendererGLFixture.h"
#include "support/TestFiles.h"
#include "zoxMovieTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int W = 320;
constexpr int H = 240;

using MovieGLEnvironment = RendererGLEnvironment;

::testing::Environment* const s_environment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<W, H>));

class MoviePlayerGL : public ::testing::Test {
protected:
	void SetUp() override {
		if (!MovieGLEnvironment::ready) {
			GTEST_SKIP() << "no display with an OpenGL 3.2 core context";
		}
		m_input = zoxPlatform::cInput;
		m_jobs = zox::cJobManager;
		m_timer = zoxPlatform::cTimer;
		zoxPlatform::cInput = &input;
		zox::cJobManager = nullptr;
	}
	void TearDown() override {
		if (MovieGLEnvironment::ready) {
			zoxPlatform::cInput = m_input;
			zox::cJobManager = m_jobs;
			zoxPlatform::cTimer = m_timer;
		}
	}

	// The movie's time then moves only while the player waits for its next
	// picture, so every picture is shown, however slow the machine.
	void UseFakeClock() { zoxPlatform::cTimer = &clock; }

	ScriptedInput input;
	FakeClock clock;
	zoxMoviePlayerTheora player;

private:
	zoxPlatformInput* m_input = nullptr;
	zoxParallelJobManager* m_jobs = nullptr;
	zoxPlatformTimer* m_timer = nullptr;
};

TEST_F(MoviePlayerGL, AFlatColourMovieFillsTheWindowInItsColours) {
	// Frame n: its table colour over the top half, the colour two places on
	// over the bottom half, so the picture's way up shows too.
	zoxMovieEncode::movie_s movie;
	movie.width = 160;
	movie.height = 120;
	movie.fpsNumerator = 4;
	movie.frameCount = 8;
	movie.quality = 56;
	movie.drawFrame = [](int frame, zoxMovieEncode::picture_s& picture) {
		for (int half = 0; half < 2; ++half) {
			const movieColour_s& c = kMovieColours[(frame + 2 * half) % kMovieColourCount];
			uint8_t y;
			uint8_t cb;
			uint8_t cr;
			zoxMovieEncode::RgbToYCbCr(c.red, c.green, c.blue, y, cb, cr);
			const int top = half * picture.height / 2;
			for (int row = top; row < top + picture.height / 2; ++row) {
				std::fill_n(picture.y.begin() + row * picture.width, picture.width, y);
			}
			const int chromaTop = half * picture.chromaHeight / 2;
			for (int row = chromaTop; row < chromaTop + picture.chromaHeight / 2; ++row) {
				std::fill_n(picture.cb.begin() + row * picture.chromaWidth, picture.chromaWidth, cb);
				std::fill_n(picture.cr.begin() + row * picture.chromaWidth, picture.chromaWidth, cr);
			}
		}
	};
	WriteFileBytes(MovieGLEnvironment::base / "movies" / "colours.ogv", zoxMovieEncode::Encode(movie));
	// Each new picture is captured at the next pass: the video clock is then
	// the picture's end time, which names the frame. On the fake clock no
	// picture is ever late, so the first three are the ones captured.
	UseFakeClock();
	struct capture_s {
		int frame;
		std::vector<rgba_t> pixels;
	};
	std::vector<capture_s> captured;
	uint32_t lastClock = 0;
	bool written = false;
	const std::string png = (std::filesystem::temp_directory_path() / "moviePlayerGL.png").string();
	input.beforePoll = [&](ScriptedInput& in) {
		const uint32_t videoClock = player.Decoder().videoClock.load();
		if (videoClock == 0 || videoClock == lastClock || captured.size() >= 3) {
			return;
		}
		lastClock = videoClock;
		player.DrawVideoStream();
		capture_s capture{static_cast<int>(videoClock / 250) - 1, {}};
		for (const auto& [x, y] : {std::pair{W / 2, H / 4}, std::pair{4, 4}, std::pair{W / 2, 3 * H / 4}, std::pair{W - 5, H - 5}}) {
			capture.pixels.push_back(ReadPixelTopDown(x, y, H));
		}
		if (!written && capture.frame >= 1) {
			zoxImage image;
			image.LoadFromScreenBuffer();
			if (FILE* file = std::fopen(png.c_str(), "wb")) {
				image.WritePNG(file);
				std::fclose(file);
			}
			written = true;
		}
		captured.push_back(capture);
		if (captured.size() == 3) {
			inputEvent_s escape;
			escape.type = inputEvent_s::KEY_DOWN;
			escape.data1 = 27;
			in.PostEvent(escape);
		}
	};
	const uint64_t start = clock.now.load();
	player.StartVideoStream("movies/colours.avi");
	EXPECT_FALSE(player.Playing());
	ASSERT_EQ(captured.size(), 3u) << MovieGLEnvironment::app->printed;
	for (size_t i = 0; i < captured.size(); ++i) {
		EXPECT_EQ(captured[i].frame, static_cast<int>(i)) << "every picture is shown, in order";
	}
	EXPECT_LT(clock.now.load() - start, 2000u) << "the skip key ended the movie before its two seconds were over";
	for (const capture_s& capture : captured) {
		for (size_t p = 0; p < capture.pixels.size(); ++p) {
			const rgba_t& pixel = capture.pixels[p];
			const movieColour_s& colour = kMovieColours[(capture.frame + (p < 2 ? 0 : 2)) % kMovieColourCount];
			const int wanted[3] = {colour.red, colour.green, colour.blue};
			for (int c = 0; c < 3; ++c) {
				EXPECT_NEAR(pixel[c], wanted[c], 24) << (p < 2 ? "top half, " : "bottom half, ") << "frame "
													 << capture.frame << " channel " << c << ": " << int(pixel[0])
													 << "," << int(pixel[1]) << "," << int(pixel[2]);
			}
		}
	}
	std::printf("movie picture written to %s\n", png.c_str());
}

TEST_F(MoviePlayerGL, TheStudioCardShowsItsTextOnItsBackground) {
	// The card as the build made it, played from the test's base folder.
	std::filesystem::create_directories(MovieGLEnvironment::base / "movies");
	std::filesystem::copy_file(std::filesystem::path(ZOX_MOVIES_DIR) / "Quorrin.ogv",
		MovieGLEnvironment::base / "movies" / "Quorrin.ogv", std::filesystem::copy_options::overwrite_existing);
	const std::string png = (std::filesystem::temp_directory_path() / "moviePlayerGL-card.png").string();
	int inked = 0;
	rgba_t corner = {0, 0, 0, 0};
	bool captured = false;
	// On the fake clock the picture caught is the one at one second, not
	// whatever a slow machine reached by then (the fade out, once).
	UseFakeClock();
	input.beforePoll = [&](ScriptedInput& in) {
		// Halfway through the two-second card the text is fully faded in.
		if (captured || player.Decoder().videoClock.load() < 1000) {
			return;
		}
		player.DrawVideoStream();
		std::vector<uint8_t> pixels(static_cast<size_t>(W) * H * 4);
		zoxGL::gl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		for (size_t i = 0; i < pixels.size(); i += 4) {
			// The ink is a warm gold: much more red than blue.
			if (pixels[i] > 150 && pixels[i] > pixels[i + 2] + 60) {
				++inked;
			}
		}
		std::copy_n(pixels.begin(), 4, corner.begin());
		zoxImage image;
		image.LoadFromScreenBuffer();
		if (FILE* file = std::fopen(png.c_str(), "wb")) {
			image.WritePNG(file);
			std::fclose(file);
		}
		captured = true;
		inputEvent_s skip;
		skip.type = inputEvent_s::CONTROLLER_DOWN;
		skip.data1 = 0;
		in.PostEvent(skip);
	};
	player.StartVideoStream("movies/Quorrin.avi");
	ASSERT_TRUE(captured) << MovieGLEnvironment::app->printed;
	EXPECT_GT(inked, W * H / 100) << "the card's text is drawn";
	EXPECT_LT(inked, W * H / 4) << "and only the text is";
	EXPECT_LT(corner[0] + corner[1] + corner[2], 120) << "the background is the card's dark blue";
	EXPECT_GT(corner[2], corner[0]);
	std::printf("studio card written to %s\n", png.c_str());
}

}
