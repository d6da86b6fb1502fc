// uigen: draws the pictures of the GUI for the data pack.
//
//   uigen cursor OUTPUT.png   "gfx/cursor.png": the engine's mouse cursor, the
//                             picture the GUI shows whenever it selects its
//                             placeholder cursor; a 32 x 32 arrow, white with
//                             a black outline, its tip on the hot spot (0, 0)
//
// Deterministic: the same bytes on every build.
#include "zoxPictureWrite.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kCursorSize = 32;

// The arrow, row by row from the top: '#' outline, 'o' fill, '.' clear.
// Rows not listed are clear.
const char* const kArrow[] = {
	"................................",
	"#...............................",
	"##..............................",
	"#o#.............................",
	"#oo#............................",
	"#ooo#...........................",
	"#oooo#..........................",
	"#ooooo#.........................",
	"#oooooo#........................",
	"#ooooooo#.......................",
	"#oooooooo#......................",
	"#ooooooooo#.....................",
	"#oooooooooo#....................",
	"#ooooooooooo#...................",
	"#oooooooooooo#..................",
	"#ooooooooooooo#.................",
	"#oooooooooo###..................",
	"#oooooooo##.....................",
	"#ooooo###.......................",
	"#ooo##..........................",
	"####............................",
	"#...............................",
};

std::vector<uint8_t> Cursor() {
	std::vector<uint8_t> pixels(static_cast<size_t>(kCursorSize) * kCursorSize * 4, 0);
	const int rows = static_cast<int>(sizeof(kArrow) / sizeof(kArrow[0]));
	for (int y = 0; y < rows; ++y) {
		for (int x = 0; x < kCursorSize; ++x) {
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kCursorSize + x) * 4];
			const char c = kArrow[y][x];
			if (c == '.') {
				continue;
			}
			const uint8_t v = c == 'o' ? 255 : 0;
			p[0] = p[1] = p[2] = v;
			p[3] = 255;
		}
	}
	return pixels;
}

}

int main(int argc, char** argv) {
	if (argc != 3 || std::strcmp(argv[1], "cursor") != 0) {
		std::fprintf(stderr, "usage: uigen cursor OUTPUT.png\n");
		return 2;
	}
	return zoxPictureWrite::WriteRGBA("uigen", argv[2], Cursor().data(), kCursorSize, kCursorSize) ? 0 : 1;
}
