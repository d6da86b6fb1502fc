#pragma once
/*
  zoxSpriteSheetText: the reader of sprite-sheet descriptions
  ("sprites/<name>_sprite.txt"). A description names the sheet's texture and
  the numbered rectangles in it:

    texture "gfx/sprites/NUM2.png"
    sprite 0   2 0 16 4        // index, x, y, width, height in pixels

  Only identifiers are looked at; other tokens and words that are not
  keywords are skipped. The statements are kept in file order, because a
  "sprite" line counts only after a "texture" line and a later "texture"
  replaces the earlier one; the sprite manager applies them.

  Descriptions come from data and mods, so Parse is a pure function of the
  text: it never asserts and never ends the program. A mistake (a "sprite"
  value that is not a number, a "texture" value that is not a string,
  anything the lexer rejects) gives false with the first message and its
  line and column; the loader hands that to the parser's fatal error, the
  data lint and the fuzzer report it.

  Threads: any thread; no shared state.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>

struct spriteSheetStatement_s {
	enum kind_e : int32_t {
		TEXTURE = 0,
		SPRITE = 1,
	};
	kind_e kind = TEXTURE;
	// TEXTURE: the file name as written.
	zoxStr texture;
	// SPRITE: index, x, y, width, height (numbers beyond 32 bits clamped).
	int32_t index = 0;
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};

struct spriteSheetParseError_s {
	zoxStr message;
	int32_t line = 0;
	int32_t column = 0;
};

namespace zoxSpriteSheetText {

// Reads size bytes of text (a zero byte ends it earlier); name only labels
// the text. False with error filled on the first mistake; out then holds the
// statements before it.
bool Parse(const char* name, const char* text, size_t size, zoxArray<spriteSheetStatement_s>& out,
	spriteSheetParseError_s& error);

}
