#pragma once
/*
  zoxFontDescription: the reader of ".zfont" bitmap-font descriptions. A
  description names the atlas texture and the cell of each character code:

    filter linear            // or nearest (the default); before "texture"
    texture "gfx/font.tga"
    padwidth 1               // extra advance of every character
    scale 1
    lineheight 16            // 0: tallest cell + 1
    nosdf
    mapchar {
        65  0 0 10 14 2      // code, x, y, w, h, yoffset
    }

  Only identifiers are looked at; other tokens and unknown words are
  skipped, so comments and stray numbers between keywords do no harm.

  Descriptions come from data and mods, so Parse is a pure function of the
  text: it never asserts and never ends the program. A mistake ("unknown
  token for filter type: %s", "%s is not a number", a code outside 0-255,
  anything the lexer rejects) gives false with the first message and its
  line and column; the loader hands that to the parser's fatal error, the
  fuzzer and the tests just look at it.

  Threads: any thread; no shared state.
*/
#include "framework/zoxStr.h"
#include "rhi/zoxRHITexture.h"

#include <cstddef>
#include <cstdint>

// One character cell of a font atlas: top-left pixel, size, and how far the
// cell hangs below the pen.
struct atlas_t {
	int32_t x;
	int32_t y;
	int32_t w;
	int32_t h;
	int32_t yoffset;
};

struct zfontDescription_s {
	static constexpr int32_t NUM_CHARS = 256;

	atlas_t atlas[NUM_CHARS] = {};
	// The filter after the last "filter" keyword.
	rhiTexFilterMode_t filter = RTFM_FONT_NEAREST;
	// The last "texture" and the filter that was in force when it was read:
	// the texture is loaded with that one, so "filter" must come first.
	bool hasTexture = false;
	zoxStr texture;
	rhiTexFilterMode_t textureFilter = RTFM_FONT_NEAREST;
	float padWidth = 0.0f;
	float scale = 1.0f;
	// Never 0 after a successful parse.
	float lineHeight = 0.0f;
	bool noSDF = false;
};

struct zfontParseError_s {
	zoxStr message;
	int32_t line = 0;
	int32_t column = 0;
};

namespace zoxFontDescription {

// Reads size bytes of text (a zero byte ends it earlier). name only labels
// the text. False with error filled on the first mistake; out is then
// partly filled and must not be used.
bool Parse(const char* name, const char* text, size_t size, zfontDescription_s& out, zfontParseError_s& error);

}
