#pragma once
/*
  zoxSMAATables: the two lookup tables of subpixel morphological
  anti-aliasing, computed by the engine from the method's geometry instead
  of being shipped as data.

  Area table (160 x 560, two bytes a texel): for an edge line of known
  length and end shapes, how much of the current pixel lies on each side of
  the line that the staircase approximates; the blend pass looks it up with
  the square roots of the distances to the line's two ends (so long lines
  share few texels) and the two crossing-edge codes. Seven bands of 80 rows,
  one per subpixel offset of the line; the left 80 columns hold orthogonal
  lines in a 5 x 5 grid of 16 x 16 tiles, the right 80 diagonal lines in a
  4 x 4 grid of 20 x 20 tiles.

  Search table (64 x 16, one byte a texel): the last step of an edge search
  fetches four edge flags at once through bilinear filtering; the table
  turns that fetch back into the flags and answers how far the line really
  went on (0, 1 or 2 pixels, stored as 127 per pixel). Columns 0-32 serve
  searches to the left (or up), 33-63 to the right (or down); row p holds
  the fetches whose "top" value is (32 - p) / 32.

  Threads: any; the tables are built once, on first use, behind a static.
*/
#include <cstdint>

namespace zoxSMAATables {

inline constexpr int32_t AREA_WIDTH = 160;
inline constexpr int32_t AREA_HEIGHT = 560;
inline constexpr int32_t AREA_BYTES = AREA_WIDTH * AREA_HEIGHT * 2;
inline constexpr int32_t SEARCH_WIDTH = 64;
inline constexpr int32_t SEARCH_HEIGHT = 16;
inline constexpr int32_t SEARCH_BYTES = SEARCH_WIDTH * SEARCH_HEIGHT;
// Tile sizes: the longest line each tile covers is the square of these.
inline constexpr int32_t ORTHO_TILE = 16;
inline constexpr int32_t DIAG_TILE = 20;
inline constexpr int32_t SUBPIXEL_BANDS = 7;

struct areaPair_s {
	double first;
	double second;
};

// Area of pixel x on each side of the segment p1-p2 (the side below the
// x axis first): the trapezoid, or the two triangles when the segment
// crosses the axis inside the pixel.
areaPair_s SegmentArea(double p1x, double p1y, double p2x, double p2y, int32_t x);
// Orthogonal pattern 0-15 (crossing edges at the two ends), distances in
// pixels to the left and right end, subpixel offset of the line.
areaPair_s OrthogonalArea(int32_t pattern, double left, double right, double offset);
// Diagonal pattern 0-15, distances along the diagonal, offsets of the two ends.
areaPair_s DiagonalArea(int32_t pattern, double left, double right, double offsetStart, double offsetEnd);

// The bilinear mix the search fetches of four edge flags (top-left,
// top-right, bottom-left, bottom-right; the right column weighs 3/4, the
// bottom row 7/8), times 32: a whole number 0-32.
int32_t SearchFetch(const int32_t flags[4]);
// The extra distance of a search to the left / right given the fetch's
// left-edge and top-edge flags.
int32_t SearchDeltaLeft(const int32_t left[4], const int32_t top[4]);
int32_t SearchDeltaRight(const int32_t left[4], const int32_t top[4]);

// The finished tables, built on first call.
const uint8_t* AreaTexBytes();
const uint8_t* SearchTexBytes();

}
