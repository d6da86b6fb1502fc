#pragma once
// Movies for the movie tests, made in the test by the movie generator's own
// encoder: each picture a flat colour of a fixed table (so a decoded
// picture tells which frame it was), with an optional tone; and the clock the
// player's timing runs on in the tests.
#include "movie/theora/zoxTheoraDecoder.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "zoxMovieEncode.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// Time moves only when the player's own thread sleeps; other threads (the
// stream thread's naps) sleep for real.
class FakeClock final : public zoxPlatformTimer {
public:
	void Sleep(unsigned milliseconds) override {
		if (milliseconds == 0) {
			std::this_thread::yield();
		} else if (std::this_thread::get_id() == owner) {
			now += milliseconds;
		} else {
			std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
		}
	}
	uint64_t GetMilliseconds() override { return now.load(); }
	double GetSeconds() override { return static_cast<double>(now.load()) / 1000.0; }

	std::atomic<uint64_t> now{5000};
	std::thread::id owner = std::this_thread::get_id();
};

struct movieColour_s {
	int red;
	int green;
	int blue;
};

// Far enough apart in luma that a decoded picture is told by its mean Y.
inline const movieColour_s kMovieColours[] = {
	{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
	{255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {64, 32, 16}, {200, 100, 50}, {20, 60, 140},
};
constexpr int kMovieColourCount = static_cast<int>(sizeof(kMovieColours) / sizeof(kMovieColours[0]));

// A flat picture per frame; frame i has luma 24 + 16 * (i % 12), so the
// frame's number can be read back from any decoded picture.
inline uint8_t FrameLuma(int frame) {
	return static_cast<uint8_t>(24 + 16 * (frame % 12));
}

struct testMovie_s {
	int width = 64;
	int height = 48;
	int fps = 10;
	int frames = 12;
	int channels = 2; // 0: no sound
	int rate = 22050;
	double toneSeconds = -1.0; // sound length; below 0: as long as the pictures
	zoxMovieEncode::pixelFormat_e format = zoxMovieEncode::PIXELS_420;
	bool colours = false; // frames from kMovieColours instead of grey levels
	bool detail = false;  // a fine pattern over the luma (mean kept), so packets are large
};

inline std::vector<uint8_t> MakeMovie(const testMovie_s& shape) {
	zoxMovieEncode::movie_s movie;
	movie.width = shape.width;
	movie.height = shape.height;
	movie.fpsNumerator = shape.fps;
	movie.frameCount = shape.frames;
	movie.pixelFormat = shape.format;
	movie.quality = 56;
	const bool colours = shape.colours;
	const bool detail = shape.detail;
	movie.drawFrame = [colours, detail](int frame, zoxMovieEncode::picture_s& picture) {
		uint8_t y = FrameLuma(frame);
		uint8_t cb = 128;
		uint8_t cr = 128;
		if (colours) {
			const movieColour_s& c = kMovieColours[frame % kMovieColourCount];
			zoxMovieEncode::RgbToYCbCr(c.red, c.green, c.blue, y, cb, cr);
		}
		std::fill(picture.y.begin(), picture.y.end(), y);
		if (detail) {
			uint32_t state = 7u + static_cast<uint32_t>(frame);
			for (uint8_t& value : picture.y) {
				state = state * 1664525u + 1013904223u;
				value = static_cast<uint8_t>(value + (state >> 29) - 4 + ((state >> 28) & 1));
			}
		}
		std::fill(picture.cb.begin(), picture.cb.end(), cb);
		std::fill(picture.cr.begin(), picture.cr.end(), cr);
	};
	if (shape.channels > 0) {
		const double seconds = shape.toneSeconds >= 0.0 ? shape.toneSeconds : static_cast<double>(shape.frames) / shape.fps;
		const size_t count = static_cast<size_t>(seconds * shape.rate);
		movie.channels = shape.channels;
		movie.rate = shape.rate;
		movie.samples.resize(count * static_cast<size_t>(shape.channels));
		for (size_t i = 0; i < count; ++i) {
			const double value = 0.4 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / shape.rate);
			for (int c = 0; c < shape.channels; ++c) {
				movie.samples[i * static_cast<size_t>(shape.channels) + static_cast<size_t>(c)] =
					static_cast<int16_t>(std::lround(value * 32767.0));
			}
		}
	}
	return zoxMovieEncode::Encode(movie);
}

// The mean of a decoded plane over the picture region.
inline double PlaneMean(const th_img_plane& plane, int x0, int y0, int width, int height) {
	double sum = 0.0;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			sum += plane.data[static_cast<ptrdiff_t>(y0 + y) * plane.stride + x0 + x];
		}
	}
	return sum / (static_cast<double>(width) * height);
}

// The frame a mean luma belongs to (modulo the table), -1 when none is near.
inline int FrameFromLuma(double luma) {
	for (int frame = 0; frame < 12; ++frame) {
		if (std::fabs(luma - FrameLuma(frame)) < 5.0) {
			return frame;
		}
	}
	return -1;
}

// Input whose poll runs what the test put in beforePoll: a key press or a
// quit at a chosen moment of playback.
class ScriptedInput final : public zoxPlatformInput {
public:
	void PollInput() override {
		if (beforePoll) {
			beforePoll(*this);
		}
	}
	std::function<void(ScriptedInput&)> beforePoll;
};
