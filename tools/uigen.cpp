// uigen: draws the pictures of the GUI for the data pack.
//
//   uigen cursor OUTPUT.png   "gfx/cursor.png": the engine's mouse cursor, the
//                             picture the GUI shows whenever it selects its
//                             placeholder cursor; a 32 x 32 arrow, white with
//                             a black outline, its tip on the hot spot (0, 0)
//
// Deterministic: the same bytes on every build.
#include <png.h>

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

bool WritePNG(const char* path, const std::vector<uint8_t>& pixels, int w, int h) {
	std::FILE* file = std::fopen(path, "wb");
	if (file == nullptr) {
		std::perror(path);
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		std::fclose(file);
		std::fprintf(stderr, "uigen: cannot write %s\n", path);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < h; ++y) {
		png_write_row(png, &pixels[static_cast<size_t>(y) * w * 4]);
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return std::fclose(file) == 0;
}

}

int main(int argc, char** argv) {
	if (argc != 3 || std::strcmp(argv[1], "cursor") != 0) {
		std::fprintf(stderr, "usage: uigen cursor OUTPUT.png\n");
		return 2;
	}
	return WritePNG(argv[2], Cursor(), kCursorSize, kCursorSize) ? 0 : 1;
}
