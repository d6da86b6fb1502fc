#include "renderer/zoxSMAATables.h"

#include <array>
#include <cmath>

namespace {

// Subpixel offsets of the seven bands: orthogonal lines move up or down,
// diagonal ones move their two ends apart (the last two bands have none).
const double kOrthoOffsets[zoxSMAATables::SUBPIXEL_BANDS] = {0.0, -0.25, 0.25, -0.125, 0.125, -0.375, 0.375};
const double kDiagOffsets[zoxSMAATables::SUBPIXEL_BANDS][2] = {
	{0.0, 0.0}, {0.25, -0.25}, {-0.25, 0.25}, {0.125, -0.125}, {-0.125, 0.125}, {0.0, 0.0}, {0.0, 0.0}};
constexpr int32_t kDiagBands = 5;

// Short U-shaped lines look better rounded off; from 32 pixels on they are
// treated as straight.
constexpr double kSmoothMaxDistance = 32.0;
constexpr int32_t kDiagSamples = 30;

// The crossing-edge code of each end in the grid of tiles (0 none, 1 one
// side, 3 the other, 4 both) for pattern bits: bit 0 and 2 the left end,
// bit 1 and 3 the right end.
int32_t OrthoSlotLeft(int32_t pattern) {
	return 3 * (pattern & 1) + ((pattern >> 2) & 1);
}
int32_t OrthoSlotRight(int32_t pattern) {
	return 3 * ((pattern >> 1) & 1) + ((pattern >> 3) & 1);
}

zoxSMAATables::areaPair_s Add(zoxSMAATables::areaPair_s a, zoxSMAATables::areaPair_s b) {
	return {a.first + b.first, a.second + b.second};
}

zoxSMAATables::areaPair_s SmoothArea(double d, zoxSMAATables::areaPair_s a1, zoxSMAATables::areaPair_s a2) {
	const double p = std::fmin(std::fmax(d / kSmoothMaxDistance, 0.0), 1.0);
	auto rounded = [](double a) { return std::sqrt(a * 2.0) * 0.5; };
	auto lerp = [p](double from, double to) { return from + (to - from) * p; };
	return {lerp(rounded(a1.first), a1.first) + lerp(rounded(a2.first), a2.first),
		lerp(rounded(a1.second), a1.second) + lerp(rounded(a2.second), a2.second)};
}

uint8_t ToByte(double value) {
	const double clamped = std::fmin(std::fmax(value, 0.0), 1.0);
	return static_cast<uint8_t>(std::lround(clamped * 255.0));
}

// Fraction of the unit pixel at (x, y) on each side of the line through a
// and b (below first), by counting a regular grid of samples.
zoxSMAATables::areaPair_s SampledSides(double ax, double ay, double bx, double by, int32_t x, int32_t y) {
	int32_t below = 0;
	int32_t above = 0;
	for (int32_t i = 0; i < kDiagSamples; ++i) {
		for (int32_t j = 0; j < kDiagSamples; ++j) {
			const double px = x + (i + 0.5) / kDiagSamples;
			const double py = y + (j + 0.5) / kDiagSamples;
			const double side = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
			if (side < 0.0) {
				below += 1;
			} else {
				above += 1;
			}
		}
	}
	const double total = static_cast<double>(kDiagSamples * kDiagSamples);
	return {below / total, above / total};
}

std::array<uint8_t, zoxSMAATables::AREA_BYTES> BuildArea() {
	using namespace zoxSMAATables;
	std::array<uint8_t, AREA_BYTES> bytes{};
	auto put = [&bytes](int32_t x, int32_t y, areaPair_s value) {
		const size_t at = (static_cast<size_t>(y) * AREA_WIDTH + x) * 2;
		bytes[at] = ToByte(value.first);
		bytes[at + 1] = ToByte(value.second);
	};
	for (int32_t band = 0; band < SUBPIXEL_BANDS; ++band) {
		const int32_t top = band * 80;
		for (int32_t pattern = 0; pattern < 16; ++pattern) {
			const int32_t tileX = OrthoSlotLeft(pattern) * ORTHO_TILE;
			const int32_t tileY = OrthoSlotRight(pattern) * ORTHO_TILE;
			for (int32_t left = 0; left < ORTHO_TILE; ++left) {
				for (int32_t right = 0; right < ORTHO_TILE; ++right) {
					// Looked up by the square roots of the distances.
					put(tileX + left, top + tileY + right,
						OrthogonalArea(pattern, left * left, right * right, kOrthoOffsets[band]));
				}
			}
		}
		if (band >= kDiagBands) {
			continue;
		}
		for (int32_t pattern = 0; pattern < 16; ++pattern) {
			const int32_t tileX = 80 + (pattern & 3) * DIAG_TILE;
			const int32_t tileY = (pattern >> 2) * DIAG_TILE;
			for (int32_t left = 0; left < DIAG_TILE; ++left) {
				for (int32_t right = 0; right < DIAG_TILE; ++right) {
					put(tileX + left, top + tileY + right,
						DiagonalArea(pattern, left, right, kDiagOffsets[band][0], kDiagOffsets[band][1]));
				}
			}
		}
	}
	return bytes;
}

std::array<uint8_t, zoxSMAATables::SEARCH_BYTES> BuildSearch() {
	using namespace zoxSMAATables;
	// Which four flags each reachable fetch value stands for.
	std::array<int32_t, 33> flagsOf;
	flagsOf.fill(-1);
	for (int32_t bits = 0; bits < 16; ++bits) {
		const int32_t flags[4] = {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1};
		flagsOf[SearchFetch(flags)] = bits;
	}
	auto unpack = [](int32_t bits, int32_t out[4]) {
		for (int32_t i = 0; i < 4; ++i) {
			out[i] = (bits >> i) & 1;
		}
	};
	std::array<uint8_t, SEARCH_BYTES> bytes{};
	for (int32_t row = 0; row < SEARCH_HEIGHT; ++row) {
		const int32_t topValue = 32 - row;
		for (int32_t column = 0; column < SEARCH_WIDTH; ++column) {
			const bool rightward = column >= 33;
			const int32_t leftValue = rightward ? column - 33 : column;
			if (flagsOf[leftValue] < 0 || flagsOf[topValue] < 0) {
				continue;
			}
			int32_t left[4];
			int32_t topFlags[4];
			unpack(flagsOf[leftValue], left);
			unpack(flagsOf[topValue], topFlags);
			const int32_t delta = rightward ? SearchDeltaRight(left, topFlags) : SearchDeltaLeft(left, topFlags);
			bytes[static_cast<size_t>(row) * SEARCH_WIDTH + column] = static_cast<uint8_t>(127 * delta);
		}
	}
	return bytes;
}

}

zoxSMAATables::areaPair_s zoxSMAATables::SegmentArea(double p1x, double p1y, double p2x, double p2y, int32_t x) {
	const double dx = p2x - p1x;
	const double dy = p2y - p1y;
	const double x1 = x;
	const double x2 = x + 1.0;
	const bool inside = (x1 >= p1x && x1 < p2x) || (x2 > p1x && x2 <= p2x);
	if (!inside || dx == 0.0) {
		return {0.0, 0.0};
	}
	const double y1 = p1y + dy * (x1 - p1x) / dx;
	const double y2 = p1y + dy * (x2 - p1x) / dx;
	const bool trapezoid =
		std::copysign(1.0, y1) == std::copysign(1.0, y2) || std::fabs(y1) < 1e-4 || std::fabs(y2) < 1e-4;
	if (trapezoid) {
		const double a = (y1 + y2) / 2.0;
		return a < 0.0 ? areaPair_s{std::fabs(a), 0.0} : areaPair_s{0.0, std::fabs(a)};
	}
	// The segment crosses the axis inside the pixel: a triangle each side.
	const double crossing = -p1y * dx / dy + p1x;
	double whole = 0.0;
	const double fraction = std::modf(crossing, &whole);
	const double a1 = crossing > p1x ? y1 * fraction / 2.0 : 0.0;
	const double a2 = crossing < p2x ? y2 * (1.0 - fraction) / 2.0 : 0.0;
	const double a = std::fabs(a1) > std::fabs(a2) ? a1 : -a2;
	if (a < 0.0) {
		return {std::fabs(a1), std::fabs(a2)};
	}
	return {std::fabs(a2), std::fabs(a1)};
}

zoxSMAATables::areaPair_s zoxSMAATables::OrthogonalArea(int32_t pattern, double left, double right, double offset) {
	const double d = left + right + 1.0;
	// The ends of the line: half a pixel above (o1) or below (o2) the edge.
	const double o1 = 0.5 + offset;
	const double o2 = 0.5 + offset - 1.0;
	const int32_t x = static_cast<int32_t>(left);
	auto segment = [x](double ax, double ay, double bx, double by) { return SegmentArea(ax, ay, bx, by, x); };
	switch (pattern) {
	case 1: // crossing below at the left end only
		return left <= right ? segment(0.0, o2, d / 2.0, 0.0) : areaPair_s{0.0, 0.0};
	case 2: // crossing below at the right end only
		return left >= right ? segment(d / 2.0, 0.0, d, o2) : areaPair_s{0.0, 0.0};
	case 3: // a U below
		return SmoothArea(d, segment(0.0, o2, d / 2.0, 0.0), segment(d / 2.0, 0.0, d, o2));
	case 4: // crossing above at the left end only
		return left <= right ? segment(0.0, o1, d / 2.0, 0.0) : areaPair_s{0.0, 0.0};
	case 6: // a Z, from above to below
		if (std::fabs(offset) > 0.0) {
			const areaPair_s whole = segment(0.0, o1, d, o2);
			const areaPair_s halves = Add(segment(0.0, o1, d / 2.0, 0.0), segment(d / 2.0, 0.0, d, o2));
			return {(whole.first + halves.first) / 2.0, (whole.second + halves.second) / 2.0};
		}
		return segment(0.0, o1, d, o2);
	case 7:
	case 14:
		return segment(0.0, o1, d, o2);
	case 8: // crossing above at the right end only
		return left >= right ? segment(d / 2.0, 0.0, d, o1) : areaPair_s{0.0, 0.0};
	case 9: // a Z, from below to above
		if (std::fabs(offset) > 0.0) {
			const areaPair_s whole = segment(0.0, o2, d, o1);
			const areaPair_s halves = Add(segment(0.0, o2, d / 2.0, 0.0), segment(d / 2.0, 0.0, d, o1));
			return {(whole.first + halves.first) / 2.0, (whole.second + halves.second) / 2.0};
		}
		return segment(0.0, o2, d, o1);
	case 11:
	case 13:
		return segment(0.0, o2, d, o1);
	case 12: // a U above
		return SmoothArea(d, segment(0.0, o1, d / 2.0, 0.0), segment(d / 2.0, 0.0, d, o1));
	default: // no crossing, or crossings on both sides of an end: nothing to blend
		return {0.0, 0.0};
	}
}

zoxSMAATables::areaPair_s zoxSMAATables::DiagonalArea(int32_t pattern, double left, double right,
	double offsetStart, double offsetEnd) {
	// The line runs along the pixel diagonal from the left end to the right
	// end; a crossing edge at an end bends that end half a pixel up (code 1)
	// or down (code 2); code 3 averages both bends.
	const double d = left + right + 1.0;
	const int32_t startCode = pattern & 3;
	const int32_t endCode = pattern >> 2;
	auto bends = [](int32_t code, double out[2]) {
		switch (code) {
		case 1:
			out[0] = 0.5;
			return 1;
		case 2:
			out[0] = -0.5;
			return 1;
		case 3:
			out[0] = 0.5;
			out[1] = -0.5;
			return 2;
		default:
			out[0] = 0.0;
			return 1;
		}
	};
	double startBends[2];
	double endBends[2];
	const int32_t startCount = bends(startCode, startBends);
	const int32_t endCount = bends(endCode, endBends);
	areaPair_s sum{0.0, 0.0};
	const int32_t pixel = static_cast<int32_t>(left);
	for (int32_t i = 0; i < startCount; ++i) {
		for (int32_t j = 0; j < endCount; ++j) {
			const double ay = startBends[i] + offsetStart;
			const double by = d + endBends[j] + offsetEnd;
			sum = Add(sum, SampledSides(0.0, ay, d, by, pixel, pixel));
		}
	}
	const double count = static_cast<double>(startCount * endCount);
	// What blends is the part of the pixel that the bent line moves to the
	// other side of the plain diagonal, which halves every pixel it crosses.
	const areaPair_s straight = SampledSides(0.0, 0.0, d, d, pixel, pixel);
	return {std::fmax(sum.first / count - straight.first, 0.0), std::fmax(sum.second / count - straight.second, 0.0)};
}

int32_t zoxSMAATables::SearchFetch(const int32_t flags[4]) {
	return flags[0] * 1 + flags[1] * 3 + flags[2] * 7 + flags[3] * 21;
}

int32_t zoxSMAATables::SearchDeltaLeft(const int32_t left[4], const int32_t top[4]) {
	int32_t d = 0;
	// The edge goes on over the nearer pixel ...
	if (top[3] == 1) {
		d += 1;
	}
	// ... and over the farther one, unless a crossing edge stops it between.
	if (d == 1 && top[2] == 1 && left[1] != 1 && left[3] != 1) {
		d += 1;
	}
	return d;
}

int32_t zoxSMAATables::SearchDeltaRight(const int32_t left[4], const int32_t top[4]) {
	int32_t d = 0;
	if (top[3] == 1 && left[1] != 1 && left[3] != 1) {
		d += 1;
	}
	if (d == 1 && top[2] == 1 && left[0] != 1 && left[2] != 1) {
		d += 1;
	}
	return d;
}

const uint8_t* zoxSMAATables::AreaTexBytes() {
	static const std::array<uint8_t, AREA_BYTES> areaTexBytes = BuildArea();
	return areaTexBytes.data();
}

const uint8_t* zoxSMAATables::SearchTexBytes() {
	static const std::array<uint8_t, SEARCH_BYTES> searchTexBytes = BuildSearch();
	return searchTexBytes.data();
}
