#pragma once
/*
  The trail definition files: the look of the ribbon a particle leaves
  behind, named by a particle entry's trail_1 or trail_2 key. One file gives
  one trailInfo_s.

  Grammar (tokens; braces, brackets and "=" are tokens of their own):
    trail { key = value ... }        any number of blocks, all into one record
    edges [ N ] = { { point1 = {x y z} color1 = {r g b a}
                      point2 = {x y z} color2 = {r g b a} } x N }
  Tokens outside trail blocks, and unknown words inside one (with whatever
  follows them, one token at a time), are skipped. Whole-number keys are read
  with the integer reader, so "1.5" reads 1; only totalTime keeps its
  fraction. Colours are written 0..1 and kept 0..255. An edges count of 0 or
  less leaves the templates as they were.

  ParseTrailFile is the one reader: tokens in, record out. The texture's name
  goes to the listener, which the game answers with a texture and the data
  lint checks against the pack. Fatal mistakes (a missing "=", brace or
  bracket, a non-number where a number is read) go through the parser's
  Error, which never returns in the game and throws in exception mode.

  Threads: whoever loads (the game thread).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxLexer;

// One cross-section template: where a point sits and its colour in a fresh
// edge (1) and in an edge at the end of its life (2).
struct trailEdge_t {
	zoxVec3 point1;
	zoxVec4 color1;
	zoxVec3 point2;
	zoxVec4 color2;
};

struct trailInfo_s {
	// Values the files seldom leave out get defaults that draw a short,
	// plain ribbon rather than one that dies the tick it is born.
	float totalTime = 60.0f;
	float timeToFadeOut = 10.0f;
	float edgeTime = 10.0f;
	zoxTexturePtr texture;
	bool loop = false;
	bool culling = false;
	bool lightning = false;
	float hueRandom = 0.0f;
	float saturationRandom = 0.0f;
	float brightnessRandom = 0.0f;
	zoxVec3 whiteColor;
	zoxVec3 blackColor;
	uint8_t segments = 1;
	uint8_t repeats = 1;
	uint8_t playback = 0;
	float startScale = 1.0f;
	float endScale = 1.0f;
	zoxArray<trailEdge_t> edges{64};
	uint8_t textureType = 0;
	zoxStr name;
	bool loaded = false;
};

// What the reader cannot decide alone.
class trailFileListener {
public:
	virtual ~trailFileListener() = default;
	// The texture key's path at line; the game loads it into info.texture.
	virtual void Texture(const char* path, int32_t line, trailInfo_s& info) = 0;
};

// Reads every trail block of the lexer's text into info (whose name and
// previous values stay unless a key replaces them). Sets loaded when the
// text was read to its end.
void ParseTrailFile(zoxLexer& lexer, trailInfo_s& info, trailFileListener& listener);
