#pragma once
/*
  Lens flares: a row of sprite elements laid out on the screen along the line
  from a bright particle's projected position through the screen centre,
  fading near the screen edges, with distance, and hidden when level
  geometry stands between the eye and the particle (objects do not hide
  one). A particle entry asks for one with bLensFlares and names the
  definition by its path with its lensflare key.

  Definition files, "lensflares/<name>.zlf" (keywords are identifiers, no "="):
    sprite "name"                        the sprite sheet of the elements
    numlensflares N { { element-keys } x N }
    element keys: scale f  offset f  spriteindex n  color r g b
  Every other token, at the top level or inside an element, is skipped. An
  element is a square of side 4 x scale pixels; its colour's alpha is 255.
  ParseLensFlareFile is the one reader: tokens in, definition out; the sprite
  name goes to the listener. A missing brace, a non-number where a number is
  read or a string without quotes is the parser's error.

  zoxMorvaneLensFlareManager (g_cLensFlareManager) loads every definition
  once, at "OnGameStart" or at the first GetLensFlare, keyed by the path as
  the file system lists it (case-sensitive).

  Brightness: a = (smallest of the side and near clip plane values) / 256,
  clamped to 0..1; beyond 1280 units a falls linearly to 0 at 2560. Each
  element i sits at P0 + i x S and shows (1 - (u^2 + v^2) / 2)^3 x 255 x a,
  u and v its distance from the centre in half-screens.

  Threads: loading and recording on the game thread (or whoever raises
  "OnGameStart"); the recorded drawing on the main thread, with only the
  values it holds and the sprite, which lives for the whole run.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxLexer;
class zoxMorvaneEffectView;
class zoxParticle;
class zoxRenderView;
struct sprite_s;

struct lensFlareElement_s {
	int32_t spriteindex = 0;
	float scale = 0.0f;
	// Stored only.
	float offset = 0.0f;
	zoxColor color{0, 0, 0, 255};
};

class zoxMorvaneLensFlare {
public:
	zoxArray<lensFlareElement_s> elements{16};
	// The sprite manager's; none until the file names one.
	const sprite_s* sprite = nullptr;
};

class lensFlareFileListener {
public:
	virtual ~lensFlareFileListener() = default;
	virtual void Sprite(const char* name, int32_t line, zoxMorvaneLensFlare& flare) = 0;
};

// More elements than this in one file are the parser's error.
constexpr int32_t LENSFLARE_MAX_ELEMENTS = 256;

void ParseLensFlareFile(zoxLexer& lexer, zoxMorvaneLensFlare& flare, lensFlareFileListener& listener);

class zoxMorvaneLensFlareManager {
public:
	// Registers OnGameStart under the game's "OnGameStart".
	zoxMorvaneLensFlareManager();

	void OnGameStart();
	zoxMorvaneLensFlare* GetLensFlare(const zoxStr& name);
	bool Loaded() const { return m_loaded; }
	// Forgets every definition (tests and restarts).
	void Reset();

private:
	zoxTMap<zoxMorvaneLensFlare, zoxStr, zoxStr> m_definitions;
	bool m_loaded = false;
};

extern zoxMorvaneLensFlareManager g_cLensFlareManager;

// Where and how bright one flare shows in a view; false when it shows nothing.
struct lensFlareLayout_s {
	float alpha = 0.0f;
	zoxVec2 origin;
	zoxVec2 step;
};
bool LayoutLensFlare(const zoxRenderView& view, const zoxVec3& position, lensFlareLayout_s& layout);
// The brightness 0..255 of element i of a laid-out flare.
uint8_t LensFlareElementBrightness(const zoxRenderView& view, const lensFlareLayout_s& layout, int32_t i);

// Records the particle's flare into the view's overlay commands, when the
// view sees it and no level geometry hides it.
void AddLensFlareForView(zoxMorvaneEffectView& view, zoxParticle* particle);
