#pragma once
/*
  zoxFont: the engine's text font. Either a bitmap font, described by
  "fonts/<name>.zfont" (zoxFontDescription.h) that names an atlas texture
  and the cell of every character, or a TrueType font rasterised at one
  point size into an atlas texture (zoxFontRasterizer.h).

  - Fonts live in one table keyed by name (case-sensitive) and are never
    freed one by one: Alloc hands out the entry, creating and loading it on
    the first request; ClearFonts empties the table. A font that failed to
    load stays in the table unloaded and draws nothing until the device
    next comes up (start-up, after the archives are mounted, or a restart):
    then a TrueType font is tried again with the others, and a bitmap font
    on its first request after that. Never more often: screens ask for
    their fonts every frame.
  - A TrueType font's key is its path without extension plus "_%f" of the
    size ("fonts/Vera.ttf" at 12 is "fonts/Vera_12.000000"); the first
    request for a file and size decides the distance-field flag and filter.
  - Text is single-byte Windows-1252. Only byte 13 (carriage return, never
    drawn nor measured) and byte 10 (line break) are special.
  - A string is one batch: its quads go into the batched-vertex buffer and
    are drawn with one texture bind and one draw call. Several strings of
    one font can share that call (AppendString, then DrawAppended).
  - The measuring calls use the scale they are given as it is; drawing
    multiplies in the font's own scale and takes scales of 0.01 or less as 1.
  - Descriptions and font files are outside data: a ".zfont" mistake is the
    parser's fatal error with file, line and column (a character code outside
    0-255 among them); a missing or empty file is a warning and an unloaded
    font; a font file FreeType cannot open or size is a fatal error naming
    FreeType's code. Nothing in them can make the engine read or write
    outside its buffers.

  zoxFontResources holds the table. When the device comes up (start-up and
  every restart) it rasterises every TrueType font again, since their atlas
  textures were made from memory; bitmap fonts use file textures, which the
  texture manager restores.

  Threads: Alloc* and the measuring calls make no device call and run on
  whichever thread builds a screen: the game thread (the HUD, the menus) and
  the main thread (the console) at once (the texture manager defers device
  work to the main thread). DrawString, DrawShadowedString and OnRHIInit
  issue device calls: main thread only. The table is locked (m_lock); a
  font is loaded outside the lock and entered whole, so the lock is never
  held while a file is read. A font's contents change after it is handed
  out only when an unloaded font loads, and when OnRHIInit makes the
  TrueType fonts again.
*/
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"
#include "renderer/zoxFontDescription.h"
#include "renderer/zoxFontRasterizer.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>
#include <mutex>

class zoxFont : public fontMetrics_s {
public:
	static constexpr int32_t NUM_CHARS = 256;

	zoxFont() = default;
	// Copies take a further reference on the texture; destruction drops it.
	zoxFont(const zoxFont&) = default;
	zoxFont& operator=(const zoxFont&) = default;
	~zoxFont() = default;

	// The font called name, loaded from "fonts/<name>.zfont" on first request.
	static zoxFont* Alloc(const char* name);
	// A TrueType font of path at size (see the key above).
	static zoxFont* AllocTrueType(const char* path, float size, bool useSDF, rhiTexFilterMode_t filter);
	// A font over a texture the caller made; its cells come from MapChar.
	// An existing entry of name is returned unchanged.
	static zoxFont* Alloc(const char* name, zoxTextureRenderResource* texture, float padWidth, float scale);
	static void ClearFonts();
	// Rises with every ClearFonts: a font pointer kept across frames is
	// valid while the count is the one seen when it was taken.
	static uint32_t ClearCount();

	void MapChar(char c, const atlas_t& cell) { atlas[static_cast<uint8_t>(c)] = cell; }

	// Main thread.
	void DrawString(const char* text, float x, float y, float scale, bool centre, const zoxColor& topColour,
		const zoxColor& bottomColour);
	void DrawString(const char* text, float x, float y, float scale, bool centre, const zoxColor& colour) {
		DrawString(text, x, y, scale, centre, colour, colour);
	}
	// Batched text: AppendString puts a string's quads into the batch
	// without drawing (false when the font cannot draw it); DrawAppended
	// draws everything appended since the batch's last draw with this font's
	// atlas and program, in one call. Strings of one font drawn together
	// this way cost one draw instead of one each. Main thread.
	bool AppendString(const char* text, float x, float y, float scale, bool centre, const zoxColor& topColour,
		const zoxColor& bottomColour);
	void DrawAppended();
	void DrawShadowedString(const char* text, float x, float y, float scale, bool centre, float shadowX,
		float shadowY, const zoxColor& topColour, const zoxColor& bottomColour, const zoxColor& shadowTopColour,
		const zoxColor& shadowBottomColour);
	// Black shadows with the alpha of the top colour.
	void DrawShadowedString(const char* text, float x, float y, float scale, bool centre, float shadowX,
		float shadowY, const zoxColor& topColour, const zoxColor& bottomColour) {
		const zoxColor shadow(0, 0, 0, topColour.a);
		DrawShadowedString(text, x, y, scale, centre, shadowX, shadowY, topColour, bottomColour, shadow, shadow);
	}

	// Measuring. count <= 0 or beyond the text: the whole text.
	// The first line's width (its line break not counted).
	float LineWidth(const char* text, float scale, int32_t count) const;
	// The widest line; a line break counts in the line it ends.
	float StringWidth(const char* text, float scale, int32_t count) const;
	// The first line of text as it fits width at scale: whole, or cut after
	// the characters that fit with ELLIPSIS behind them (nothing of a text
	// whose ellipsis alone is too wide). Written into out (outSize bytes,
	// terminated, never fewer than 8); answers its length. A UTF-8 text is
	// cut between its characters, a single-byte one anywhere.
	static constexpr const char* ELLIPSIS = "...";
	int32_t Fit(const char* text, float scale, float width, char* out, int32_t outSize) const;
	// lineStep x scale x (1 + line breaks).
	float StringHeight(const char* text, float scale, int32_t count) const;
	// The unscaled advance of one character.
	float GetCharWidth(char c) const { return Advance(static_cast<uint8_t>(c)); }
	float FindTallestCharHeight(float scale) const;
	// Turns spaces into line breaks so that the text fits right, then drops
	// whole last lines until it fits bottom (or one line is left).
	void FitTextToRect(zoxStr& text, float x, float y, float right, float bottom, float scale) const;

	// Loaders (Alloc calls them; public for the resources and the tests).
	void LoadZFont(const char* path);
	void LoadTrueTypeFont(const char* path, const char* key, float size, bool useSDF, rhiTexFilterMode_t filter);
	// Takes a description's cells and settings (no texture).
	void ApplyDescription(const zfontDescription_s& description);
	// Takes a rasterised face's metrics and cells (no texture).
	void ApplyRaster(const fontRaster_s& raster);

	float Advance(uint8_t c) const;
	float LineStep() const;

	atlas_t atlas[NUM_CHARS] = {};
	bool loaded = false;
	bool noSDF = false;
	bool trueType = false;
	float padWidth = 0.0f;
	float scale = 1.0f;
	float lineHeight = 0.0f;
	zoxTexturePtr texture;
	rhiTexFilterMode_t filter = RTFM_FONT_NEAREST;
	fontGlyph_s glyphs[NUM_CHARS] = {};
	zoxStr fileName;
	zoxStr name;
	// The device start during which the font was last loaded (see above).
	uint32_t loadRound = 0;

private:
	// The first line's advances from text (up to its line break) x s.
	float FirstLineWidth(const char* text, float s) const;
	// The atlas and its device size for a draw of text; false when nothing
	// can be drawn (no font, no text, a texture without size).
	bool PrepareDraw(const char* text, zoxTextureRenderResource*& atlasTexture, float& textureWidth,
		float& textureHeight) const;
	bool UseDistanceField() const;
	void BindProgram() const;
	// One quad of character c at the pen, moved by (dx, dy); four vertices.
	void AddGlyphQuad(uint8_t c, float penX, float penY, float s, float dx, float dy, const zoxColor& top,
		const zoxColor& bottom, float textureWidth, float textureHeight) const;
};

class zoxFontResources : public zoxGlobalRenderResource<zoxRenderResource> {
public:
	using table_t = zoxTMap<zoxFont, zoxStr, zoxStr>;
	static constexpr uint32_t COLLECT_STEP = 128;

	// Rasterises every TrueType font again for the new device, and opens
	// a new round for the fonts that failed to load.
	void OnRHIInit() override;
	void OnRHIRelease() override {}

	// The entry of key, unless it is missing or failed in an earlier round.
	zoxFont* Find(const zoxStr& key, uint32_t round);
	// Puts a font loaded outside the lock into the table; an entry another
	// thread loaded meanwhile stays, and is the one handed back.
	zoxFont* Enter(const zoxStr& key, const zoxFont& fresh);

	table_t m_fonts;
	std::mutex m_lock;
};

extern zoxFontResources g_cFontResources;
// "progs/distanceField": sharpens glyph edges of linearly filtered fonts.
extern zoxShader g_cDistanceFieldShader;
