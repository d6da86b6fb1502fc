#pragma once
// Keeps what a device test drew for a person to look at: with ZOX_TEST_SHOTS
// set to a folder, the window's picture is written there as <name>.png.
// Nothing happens otherwise, so test runs leave no files behind.
#include "renderer/zoxImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline void SaveTestShot(const char* name, bool opaque = false) {
	const char* folder = std::getenv("ZOX_TEST_SHOTS");
	if (folder == nullptr || *folder == '\0') {
		return;
	}
	zoxImage image;
	image.LoadFromScreenBuffer();
	if (opaque) {
		image.FillAlpha(255);
	}
	const std::string path = std::string(folder) + "/" + name + ".png";
	if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
		image.WritePNG(file);
		std::fclose(file);
	}
}

// As SaveTestShot, opaque: the GUI's blending leaves the alpha channel of the
// window picture meaningless.
inline void SaveOpaqueShot(const char* name) {
	SaveTestShot(name, true);
}
