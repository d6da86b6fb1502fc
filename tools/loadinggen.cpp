// loadinggen: makes the loading icon of the data pack, "gfx/loading.png": a
// 64 x 64 ring of twelve dots, white, each a little more transparent than
// the one before, so that turning the picture reads as a spinner.
// Deterministic: the same bytes on every build.
//
// usage: loadinggen OUTPUT.png
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr int kDots = 12;
constexpr double kRingRadius = 22.0;
constexpr double kDotRadius = 5.0;
constexpr double kPi = 3.14159265358979323846;

// Coverage of a dot of radius r at distance d from its centre, with one
// pixel of soft edge.
double Coverage(double d, double r) {
	const double c = r + 0.5 - d;
	return c <= 0.0 ? 0.0 : (c >= 1.0 ? 1.0 : c);
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: loadinggen OUTPUT.png\n");
		return 2;
	}
	std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
	for (int y = 0; y < kSize; ++y) {
		for (int x = 0; x < kSize; ++x) {
			double alpha = 0.0;
			for (int dot = 0; dot < kDots; ++dot) {
				const double angle = 2.0 * kPi * dot / kDots;
				const double cx = kSize / 2.0 + kRingRadius * std::cos(angle);
				const double cy = kSize / 2.0 + kRingRadius * std::sin(angle);
				const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
				const double strength = 1.0 - 0.75 * dot / (kDots - 1);
				const double a = Coverage(d, kDotRadius) * strength;
				alpha = a > alpha ? a : alpha;
			}
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
			p[0] = p[1] = p[2] = 255;
			p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0));
		}
	}
	std::FILE* file = std::fopen(argv[1], "wb");
	if (file == nullptr) {
		std::perror(argv[1]);
		return 1;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		std::fclose(file);
		std::fprintf(stderr, "loadinggen: cannot write %s\n", argv[1]);
		return 1;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < kSize; ++y) {
		png_write_row(png, &pixels[static_cast<size_t>(y) * kSize * 4]);
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return std::fclose(file) == 0 ? 0 : 1;
}
