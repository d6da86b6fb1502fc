#include "rhi/zoxRHITexture.h"

// The byte counts are those the uploads and read-backs use for each pixel;
// "D16" and "D32F8" are counted as 4 and 5 bytes.
const rhiPixelFormatInfo_t zoxRHI::g_pixelFormatInfo[RPF_MAX_FORMATS] = {
	{"RGB8", 3, 3, 3, 3, false, false},
	{"RGBA8", 4, 4, 4, 4, false, false},
	{"R8", 4, 4, 1, 1, false, false},
	{"RG8", 4, 4, 2, 2, false, false},
	{"RGBA16F", 8, 8, 8, 4, false, false},
	{"R16F", 4, 4, 2, 1, false, false},
	{"RG16F", 4, 4, 4, 2, false, false},
	{"RGBA32F", 16, 16, 16, 4, false, false},
	{"R32F", 4, 4, 4, 1, false, false},
	{"RG32F", 4, 4, 8, 2, false, false},
	{"D16", 4, 4, 4, 1, true, false},
	{"D32F", 4, 4, 4, 1, true, false},
	{"D248", 4, 4, 4, 2, true, true},
	{"D32F8", 4, 4, 5, 2, true, true},
};
