/*
 * Draws a square two-colour picture from text keys and saves it as a file. DrawTexture first
 * checks the keys and the kind, then computes for each pixel a mix between 0 (first colour) and 1
 * (second colour) and blends the channels by it. WriteTexture calls it before touching the disk,
 * so bad keys leave no file behind.
 */
#include "zoxTextureGen.h"

#include "zoxPictureWrite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace levelbuild {

namespace {

// Decimal only and the whole text must be used; out is overwritten even when the result is false.
bool Integer(const std::string& text, long low, long high, long& out) {
	char* end = nullptr;
	out = std::strtol(text.c_str(), &end, 10);
	return !text.empty() && end == text.c_str() + text.size() && out >= low && out <= high;
}

bool Rgb(const std::string& text, uint8_t (&out)[3]) {
	std::istringstream stream(text);
	std::string part;
	int i = 0;
	while (std::getline(stream, part, ',')) {
		long value;
		// The index is tested before the store, so a fourth part is refused instead of written
		// past the array.
		if (i >= 3 || !Integer(part, 0, 255, value)) {
			return false;
		}
		out[i++] = static_cast<uint8_t>(value);
	}
	return i == 3;
}

// Hash of a lattice point: the same seed and point give the same value.
float Lattice(uint32_t seed, int x, int y) {
	// Unsigned arithmetic wraps on overflow, which keeps the hash well defined and repeatable.
	uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
	h ^= h >> 15;
	h *= 0x2C1B3C6Du;
	h ^= h >> 12;
	// Keeps the low 16 bits, giving 0 to 1 with both ends included.
	return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

}

bool DrawTexture(const std::string& kind, const std::map<std::string, std::string>& keys, std::vector<uint8_t>& pixels,
	int& width, int& height, std::string& error) {
	long size = 64, cell = 8, seed = 1;
	uint8_t first[3] = {200, 200, 200};
	uint8_t second[3];
	bool secondGiven = false;
	for (const auto& [key, value] : keys) {
		bool ok = true;
		if (key == "size") {
			ok = Integer(value, 8, 1024, size);
		} else if (key == "cell") {
			ok = Integer(value, 1, 1024, cell);
		} else if (key == "seed") {
			ok = Integer(value, 0, 0x7FFFFFFF, seed);
		} else if (key == "color") {
			ok = Rgb(value, first);
		} else if (key == "color2") {
			ok = secondGiven = Rgb(value, second);
		} else {
			error = "unknown key '" + key + "'";
			return false;
		}
		if (!ok) {
			error = "key '" + key + "': '" + value + "' is out of range or malformed";
			return false;
		}
	}
	// Waits until the keys are read, so the default follows the given colour: 200 becomes 100.
	// Without this, second would be used uninitialised.
	if (!secondGiven) {
		for (int i = 0; i < 3; ++i) {
			second[i] = static_cast<uint8_t>(first[i] / 2);
		}
	}
	if (kind != "checker" && kind != "grid" && kind != "stripes" && kind != "noise") {
		error = "unknown kind '" + kind + "' (checker, grid, stripes, noise)";
		return false;
	}
	width = height = static_cast<int>(size);
	// Filling with 255 makes the picture opaque, since the loop below writes just three of the
	// four channels.
	pixels.assign(static_cast<size_t>(size) * size * 4, 255);
	for (long y = 0; y < size; ++y) {
		for (long x = 0; x < size; ++x) {
			float mix = 0.0f;
			if (kind == "checker") {
				// With cell 8, pixel (8, 0) sums to 1 and takes the second colour; (8, 8) sums to
				// 2 and takes the first.
				mix = ((x / cell) + (y / cell)) % 2 != 0 ? 1.0f : 0.0f;
			} else if (kind == "grid") {
				mix = (x % cell == 0 || y % cell == 0) ? 1.0f : 0.0f;
			} else if (kind == "stripes") {
				// Adding x and y makes the stripes diagonal.
				mix = ((x + y) / cell) % 2 != 0 ? 1.0f : 0.0f;
			} else {
				// Value noise over a lattice that wraps with the picture, so it tiles.
				const long cells = std::max(1L, size / cell);
				// Pixel 12 with cell 8 gives 1.5: lattice point 1, halfway to point 2.
				const float fx = static_cast<float>(x) / static_cast<float>(cell);
				const float fy = static_cast<float>(y) / static_cast<float>(cell);
				const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
				const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
				const auto at = [&](int lx, int ly) {
					// At size 64 and cell 8 there are 8 points a side, so point 8 wraps to 0 and
					// the last column blends towards the first.
					return Lattice(static_cast<uint32_t>(seed), static_cast<int>(lx % cells),
						static_cast<int>(ly % cells));
				};
				const float top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
				const float bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
				mix = top * (1 - ty) + bottom * ty;
			}
			uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
			for (int i = 0; i < 3; ++i) {
				// Rounds to nearest: 200 and 100 at mix 0.25 give 175.
				p[i] = static_cast<uint8_t>(std::lround(first[i] * (1.0f - mix) + second[i] * mix));
			}
		}
	}
	return true;
}

bool WriteTexture(const std::string& path, const std::string& kind, const std::map<std::string, std::string>& keys,
	std::string& error) {
	std::vector<uint8_t> pixels;
	int width = 0, height = 0;
	if (!DrawTexture(kind, keys, pixels, width, height, error)) {
		return false;
	}
	// Written beside and renamed over, so a failed write leaves the old picture.
	const std::string temporary = path + ".tmp";
	// The rename is tried only after a successful write; if either fails, the temporary is
	// removed.
	if (!zoxPictureWrite::WriteRGBA("levelbuild", temporary.c_str(), pixels.data(), width, height) ||
		std::rename(temporary.c_str(), path.c_str()) != 0) {
		std::remove(temporary.c_str());
		error = "cannot write " + path;
		return false;
	}
	return true;
}

}
