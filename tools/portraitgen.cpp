// portraitgen: draws the biker menu's pictures at build time (never
// committed).
//
//   portraitgen rider <r> <g> <b> <out.png>
//     a rider's portrait, 128 x 160: a helmeted head and shoulders in the
//     rider's colour over a dark backdrop, inside a frame of that colour;
//   portraitgen blank <out.png>
//     the same portrait in grey, for a rider without a picture;
//   portraitgen brightness <out.png>
//     the brightness test picture, 960 x 540: two rows of squares stepping
//     up from black and down from white, each on its own ground, over a
//     grey ramp, so the player sees which steps still part from the ground.
//
// Every pixel follows from the arguments alone: the same build gives the
// same bytes.
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* TOOL = "portraitgen";

struct colour_s {
	double r, g, b;
};

struct canvas_s {
	int w, h;
	std::vector<uint8_t> rgba;
	canvas_s(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width) * height * 4, 255) {}
	// Blends c over the pixel by coverage a (0-1).
	void Put(int x, int y, const colour_s& c, double a) {
		if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0) {
			return;
		}
		a = std::min(a, 1.0);
		uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
		p[0] = static_cast<uint8_t>(std::lround(p[0] * (1.0 - a) + c.r * a));
		p[1] = static_cast<uint8_t>(std::lround(p[1] * (1.0 - a) + c.g * a));
		p[2] = static_cast<uint8_t>(std::lround(p[2] * (1.0 - a) + c.b * a));
	}
	void Rect(int x0, int y0, int x1, int y1, const colour_s& c) {
		for (int y = y0; y < y1; ++y) {
			for (int x = x0; x < x1; ++x) {
				Put(x, y, c, 1.0);
			}
		}
	}
	// An ellipse with a soft one-pixel edge.
	void Ellipse(double cx, double cy, double rx, double ry, const colour_s& c) {
		for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
			for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
				const double dx = (x + 0.5 - cx) / rx;
				const double dy = (y + 0.5 - cy) / ry;
				const double d = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
				Put(x, y, c, std::clamp(d + 0.5, 0.0, 1.0));
			}
		}
	}
};

colour_s Scale(const colour_s& c, double f) {
	return {std::min(255.0, c.r * f), std::min(255.0, c.g * f), std::min(255.0, c.b * f)};
}

bool Portrait(const colour_s& colour, const char* out) {
	canvas_s canvas(128, 160);
	// Backdrop: dark, lit from the top in the rider's colour.
	for (int y = 0; y < canvas.h; ++y) {
		const double light = 0.35 * (1.0 - static_cast<double>(y) / canvas.h);
		const colour_s row = {12 + colour.r * light * 0.5, 14 + colour.g * light * 0.5, 20 + colour.b * light * 0.5};
		for (int x = 0; x < canvas.w; ++x) {
			canvas.Put(x, y, row, 1.0);
		}
	}
	// Shoulders, neck, helmet, visor and its shine.
	canvas.Ellipse(64, 168, 60, 44, Scale(colour, 0.55));
	canvas.Ellipse(64, 166, 50, 34, Scale(colour, 0.75));
	canvas.Rect(52, 100, 76, 128, Scale(colour, 0.4));
	canvas.Ellipse(64, 74, 36, 42, Scale(colour, 0.9));
	canvas.Ellipse(64, 70, 32, 36, colour);
	canvas.Ellipse(64, 80, 26, 12, {18, 22, 30});
	canvas.Ellipse(56, 76, 10, 3, {200, 220, 240});
	// Helmet stripe.
	canvas.Rect(61, 34, 67, 64, Scale(colour, 1.6));
	// Frame.
	const colour_s frame = Scale(colour, 1.2);
	canvas.Rect(0, 0, canvas.w, 3, frame);
	canvas.Rect(0, canvas.h - 3, canvas.w, canvas.h, frame);
	canvas.Rect(0, 0, 3, canvas.h, frame);
	canvas.Rect(canvas.w - 3, 0, canvas.w, canvas.h, frame);
	return zoxPictureWrite::WriteRGBA(TOOL, out, canvas.rgba.data(), canvas.w, canvas.h);
}

bool Brightness(const char* out) {
	canvas_s canvas(960, 540);
	canvas.Rect(0, 0, 960, 270, {0, 0, 0});
	canvas.Rect(0, 270, 960, 440, {255, 255, 255});
	// Steps of 4 up from black and down from white: the first few should
	// just part from their ground.
	constexpr int STEPS = 10;
	for (int i = 0; i < STEPS; ++i) {
		const double dark = 4.0 * (i + 1);
		const int x = 40 + i * 90;
		canvas.Rect(x, 60, x + 70, 210, {dark, dark, dark});
		const double light = 255.0 - 4.0 * (i + 1);
		canvas.Rect(x, 300, x + 70, 410, {light, light, light});
	}
	// A grey ramp from black to white.
	for (int x = 0; x < 960; ++x) {
		const double v = 255.0 * x / 959.0;
		for (int y = 440; y < 540; ++y) {
			canvas.Put(x, y, {v, v, v}, 1.0);
		}
	}
	return zoxPictureWrite::WriteRGBA(TOOL, out, canvas.rgba.data(), canvas.w, canvas.h);
}

int Usage() {
	std::fprintf(stderr,
		"usage: %s rider <r> <g> <b> <out.png> | %s blank <out.png> | %s brightness <out.png>\n", TOOL, TOOL, TOOL);
	return 2;
}

}

int main(int argc, char** argv) {
	if (argc == 6 && std::strcmp(argv[1], "rider") == 0) {
		const colour_s colour = {std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4])};
		return Portrait(colour, argv[5]) ? 0 : 1;
	}
	if (argc == 3 && std::strcmp(argv[1], "blank") == 0) {
		return Portrait({120, 120, 128}, argv[2]) ? 0 : 1;
	}
	if (argc == 3 && std::strcmp(argv[1], "brightness") == 0) {
		return Brightness(argv[2]) ? 0 : 1;
	}
	return Usage();
}
