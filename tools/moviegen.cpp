// moviegen: makes one of the project's movies from its recipe: a title card
// (lines of text on a plain background, fading in and out) over a tone, as
// an Ogg file with a Theora picture stream and a Vorbis sound stream.
// Deterministic: fixed serial numbers from the recipe, no clock, no noise.
//
// usage: moviegen RECIPE.movie FONT.ttf OUTPUT.ogv
//
// Recipe lines ("#" starts a comment):
//   size WIDTH HEIGHT, fps N, seconds S, serial VIDEO AUDIO,
//   background R G B, ink R G B (0-255), textsize PIXELS,
//   text WORDS...        one centred line per "text" line, top to bottom
//   fade SECONDS         fade in from and out to the background colour
//   tone HZ LEVEL        a sine (LEVEL 0-1); several tones are mixed
//   rate HZ, channels 1|2
#include "zoxAudioEncode.h"
#include "zoxMovieEncode.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One sine of the sound; level is its peak as a share of full scale, before the fade and the mix
// with other tones.
struct tone_s {
	double frequency = 440.0;
	double level = 0.2;
};

// What the recipe asks for. The defaults stand for keys the recipe leaves out; no lines means a
// plain picture and no tones means no sound is made.
struct recipe_s {
	int width = 320;
	int height = 240;
	int fps = 24;
	double seconds = 2.0;
	int videoSerial = 1;
	int audioSerial = 2;
	int background[3] = {0, 0, 0};
	int ink[3] = {255, 255, 255};
	int textSize = 24;
	std::vector<std::string> lines;
	double fade = 0.5;
	std::vector<tone_s> tones;
	int rate = 22050;
	int channels = 2;
};

int Fail(const std::string& text) {
	std::fprintf(stderr, "moviegen: %s\n", text.c_str());
	return 1;
}

// The text's coverage (0-1) over the picture, lines centred as a block.
std::string RenderText(const recipe_s& recipe, const char* fontPath, std::vector<float>& coverage) {
	// Sized and zeroed even when there is no text, because drawFrame reads a cell for every pixel.
	coverage.assign(static_cast<size_t>(recipe.width) * recipe.height, 0.0f);
	if (recipe.lines.empty()) {
		return "";
	}
	FT_Library library = nullptr;
	if (FT_Init_FreeType(&library) != 0) {
		return "FreeType does not start";
	}
	FT_Face face = nullptr;
	if (FT_New_Face(library, fontPath, 0, &face) != 0) {
		FT_Done_FreeType(library);
		return std::string("cannot read the font ") + fontPath;
	}
	FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(recipe.textSize));
	// FreeType gives these metrics in 1/64 pixel, so the shift by 6 yields whole pixels: 1856
	// becomes 29.
	const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
	const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
	const int blockHeight = lineHeight * static_cast<int>(recipe.lines.size());
	// Negative when the block is taller than the picture; the bounds test on each pixel then cuts
	// off what falls outside.
	int top = (recipe.height - blockHeight) / 2;
	for (const std::string& line : recipe.lines) {
		// The first pass only adds up advances, since the line's width must be known before its
		// first glyph can be placed. A character that fails to load adds nothing here and is
		// skipped when drawing too.
		int width = 0;
		for (unsigned char c : line) {
			if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
				width += static_cast<int>(face->glyph->advance.x >> 6);
			}
		}
		int pen = (recipe.width - width) / 2;
		const int baseline = top + ascender;
		for (unsigned char c : line) {
			if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
				continue;
			}
			const FT_Bitmap& bitmap = face->glyph->bitmap;
			for (unsigned row = 0; row < bitmap.rows; ++row) {
				for (unsigned column = 0; column < bitmap.width; ++column) {
					const int x = pen + face->glyph->bitmap_left + static_cast<int>(column);
					// bitmap_top counts upward from the baseline while picture rows count
					// downward, hence the subtraction.
					const int y = baseline - face->glyph->bitmap_top + static_cast<int>(row);
					if (x < 0 || y < 0 || x >= recipe.width || y >= recipe.height) {
						continue;
					}
					// Rows are stepped by pitch, not width, because FreeType may pad a bitmap row.
					const float value = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column] / 255.0f;
					float& cell = coverage[static_cast<size_t>(y) * recipe.width + x];
					// The larger value wins, so where the boxes of neighbouring glyphs overlap,
					// the empty part of one does not erase the other.
					cell = std::max(cell, value);
				}
			}
			pen += static_cast<int>(face->glyph->advance.x >> 6);
		}
		top += lineHeight;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	return "";
}

// 0 at the ends, 1 in the middle, linear over the fade time.
double Envelope(double time, double length, double fade) {
	// No fade means full strength throughout, and this also keeps the division below from a zero
	// divisor.
	if (fade <= 0.0) {
		return 1.0;
	}
	// The nearer end decides: with length 2 and fade 0.5, time 0.25 gives 0.5 and time 1.9 gives
	// 0.2. A fade longer than half the length never reaches 1; length 2 with fade 2 peaks at 0.5.
	return std::clamp(std::min(time, length - time) / fade, 0.0, 1.0);
}

}

int main(int argc, char** argv) {
	if (argc != 4) {
		return Fail("usage: moviegen RECIPE.movie FONT.ttf OUTPUT.ogv");
	}
	recipe_s recipe;
	// The callback takes one key and its values, and returns false for an unknown key, a missing
	// value or one outside its limits. A repeated key overwrites the earlier value, except text
	// and tone, which add to their lists.
	const std::string problem = zoxAudioEncode::ReadRecipe(argv[1], [&recipe](const std::string& key, std::istringstream& words) {
		if (key == "size") {
			return static_cast<bool>(words >> recipe.width >> recipe.height) && recipe.width >= 16 &&
				recipe.height >= 16 && recipe.width <= 4096 && recipe.height <= 4096;
		}
		if (key == "fps") {
			return static_cast<bool>(words >> recipe.fps) && recipe.fps > 0 && recipe.fps <= 120;
		}
		if (key == "seconds") {
			return static_cast<bool>(words >> recipe.seconds) && recipe.seconds > 0.0 && recipe.seconds <= 60.0;
		}
		if (key == "serial") {
			// The serials must differ because they are what tells the two streams of an Ogg file
			// apart.
			return static_cast<bool>(words >> recipe.videoSerial >> recipe.audioSerial) &&
				recipe.videoSerial != recipe.audioSerial;
		}
		if (key == "background" || key == "ink") {
			int* colour = key == "ink" ? recipe.ink : recipe.background;
			return static_cast<bool>(words >> colour[0] >> colour[1] >> colour[2]);
		}
		if (key == "textsize") {
			return static_cast<bool>(words >> recipe.textSize) && recipe.textSize > 0;
		}
		if (key == "text") {
			std::string line;
			std::getline(words, line);
			const size_t first = line.find_first_not_of(' ');
			// A text line without words is kept as an empty line, so it still takes up a line's
			// height in the centred block.
			recipe.lines.push_back(first == std::string::npos ? "" : line.substr(first));
			return true;
		}
		if (key == "fade") {
			return static_cast<bool>(words >> recipe.fade) && recipe.fade >= 0.0;
		}
		if (key == "tone") {
			tone_s tone;
			recipe.tones.push_back(tone);
			return static_cast<bool>(words >> recipe.tones.back().frequency >> recipe.tones.back().level);
		}
		if (key == "rate") {
			return static_cast<bool>(words >> recipe.rate) && recipe.rate >= 8000;
		}
		if (key == "channels") {
			return static_cast<bool>(words >> recipe.channels) && (recipe.channels == 1 || recipe.channels == 2);
		}
		return false;
	});
	if (!problem.empty()) {
		return Fail(problem);
	}
	std::vector<float> coverage;
	const std::string fontProblem = RenderText(recipe, argv[2], coverage);
	if (!fontProblem.empty()) {
		return Fail(fontProblem);
	}

	zoxMovieEncode::movie_s movie;
	movie.width = recipe.width;
	movie.height = recipe.height;
	movie.fpsNumerator = recipe.fps;
	movie.fpsDenominator = 1;
	movie.frameCount = static_cast<int>(std::lround(recipe.seconds * recipe.fps));
	movie.videoSerial = recipe.videoSerial;
	movie.audioSerial = recipe.audioSerial;
	// Holds references to recipe and coverage, so both must outlive the Encode call. The text is
	// rendered once and only blended here; coverage is laid out by recipe.width but indexed by
	// picture.width, so the two must agree.
	movie.drawFrame = [&recipe, &coverage](int frame, zoxMovieEncode::picture_s& picture) {
		// Taken at the middle of the frame, which makes the fades symmetrical: at 24 fps over 2
		// seconds, frame 0 is as far from the start as frame 47 is from the end.
		const double time = (frame + 0.5) / recipe.fps;
		const double visible = Envelope(time, recipe.seconds, recipe.fade);
		// Chroma is first worked out for every pixel, then averaged down into the picture's
		// smaller planes.
		std::vector<uint8_t> cb(picture.y.size());
		std::vector<uint8_t> cr(picture.y.size());
		for (int y = 0; y < picture.height; ++y) {
			for (int x = 0; x < picture.width; ++x) {
				const size_t at = static_cast<size_t>(y) * picture.width + x;
				const double ink = coverage[at];
				int rgb[3];
				for (int c = 0; c < 3; ++c) {
					// Coverage 0 leaves the background and 1 gives the ink; values between smooth
					// the glyph edges.
					const double shown = recipe.background[c] + (recipe.ink[c] - recipe.background[c]) * ink;
					rgb[c] = static_cast<int>(std::lround(shown * visible));
				}
				zoxMovieEncode::RgbToYCbCr(rgb[0], rgb[1], rgb[2], picture.y[at], cb[at], cr[at]);
			}
		}
		// 4:2:0: each chroma sample is the mean of its 2 x 2 pixels.
		for (int y = 0; y < picture.chromaHeight; ++y) {
			for (int x = 0; x < picture.chromaWidth; ++x) {
				int sumB = 0;
				int sumR = 0;
				int count = 0;
				for (int dy = 0; dy < 2; ++dy) {
					for (int dx = 0; dx < 2; ++dx) {
						// Clamped for odd sizes: in a picture 17 wide, x = 8 asks for columns 16
						// and 17 and reads column 16 twice, so count is still 4.
						const int px = std::min(2 * x + dx, picture.width - 1);
						const int py = std::min(2 * y + dy, picture.height - 1);
						sumB += cb[static_cast<size_t>(py) * picture.width + px];
						sumR += cr[static_cast<size_t>(py) * picture.width + px];
						++count;
					}
				}
				picture.cb[static_cast<size_t>(y) * picture.chromaWidth + x] = static_cast<uint8_t>(sumB / count);
				picture.cr[static_cast<size_t>(y) * picture.chromaWidth + x] = static_cast<uint8_t>(sumR / count);
			}
		}
	};
	if (!recipe.tones.empty()) {
		movie.channels = recipe.channels;
		movie.rate = recipe.rate;
		// Counted per moment, not per channel: 2 seconds at 22050 Hz make 44100 frames, and 88200
		// samples with two channels.
		const size_t frames = static_cast<size_t>(std::lround(recipe.seconds * recipe.rate));
		movie.samples.resize(frames * static_cast<size_t>(recipe.channels));
		for (size_t i = 0; i < frames; ++i) {
			const double time = static_cast<double>(i) / recipe.rate;
			double value = 0.0;
			for (const tone_s& tone : recipe.tones) {
				value += tone.level * std::sin(2.0 * M_PI * tone.frequency * time);
			}
			// Tones add up, so two of level 0.8 can reach 1.6. The clamp cuts that to 1, which
			// keeps the scaled value within 16 bits.
			value = std::clamp(value * Envelope(time, recipe.seconds, recipe.fade), -1.0, 1.0);
			for (int c = 0; c < recipe.channels; ++c) {
				// Samples are interleaved, and each channel gets the same value.
				movie.samples[i * static_cast<size_t>(recipe.channels) + static_cast<size_t>(c)] =
					static_cast<int16_t>(std::lround(value * 32767.0));
			}
		}
	}
	const std::vector<uint8_t> bytes = zoxMovieEncode::Encode(movie);
	// An empty result is how the encoder reports failure, so nothing is written to the output path
	// in that case.
	if (bytes.empty()) {
		return Fail("the encoders refused the recipe's settings");
	}
	if (!zoxAudioEncode::WriteFile(argv[3], bytes)) {
		return Fail(std::string("cannot write ") + argv[3]);
	}
	return 0;
}
