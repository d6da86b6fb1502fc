#pragma once
/*
  Text: FreeType fonts, metrics, the text state, rendering and glyphs.

  Fonts are objects of agFontClass holding a face name (at most
  AG_FONT_FACE_MAX - 1 bytes; the object's name when left empty), a size
  in pixels, flags (AG_FONT_BOLD,
  AG_FONT_OBLIQUE) and a memory source: the TrueType bytes. A font opened
  from bytes it was given borrows them (they are never freed here); a font
  fetched by face name reads them through the load-file hook and owns them.
  Other sizes of a face share its bytes. FreeType allocates through the
  toolkit's hooks.

  Metrics: height = ascent - descent; line skip = the face's line height.

  The cache: AG_InsertFont adds an opened font, AG_FindFont looks one up
  without taking a reference, AG_FetchFont finds or opens one and takes a
  reference, AG_UnusedFont drops one; a cached font whose last reference
  goes is destroyed.

  Rendering uses the text state (font, colour, justification, alignment),
  saved and restored with AG_PushTextState / AG_PopTextState. Text is UTF-8
  (invalid sequences become U+FFFD); "\n" breaks lines, a tab is four
  spaces. A line is as wide as its pen's travel or its ink, whichever
  reaches further, so slanted or overhanging glyphs are never cut. A
  rendered surface is StdGL in the text colour with alpha =
  coverage x colour alpha / 255, the baseline of the first line at the
  ascent, each line left-aligned (justification applies to whole lines
  when several differ in width).

  Glyphs are cached per font: a cell `advance` wide (wider when the ink
  reaches past it) and `height` high, white with the coverage as alpha, for
  the driver's UpdateGlyph / DrawGlyph; the pen moves by `advance`.
*/
#include "ui/toolkit/object.h"
#include "ui/toolkit/surface.h"

enum { AG_FONT_FACE_MAX = 128, AG_FONT_SIZE_MAX = 1024, AG_TEXT_STATES_MAX = 32, AG_GLYPH_BUCKETS = 64 };

enum {
	AG_FONT_BOLD = 0x1,
	AG_FONT_OBLIQUE = 0x2,
};

enum ag_text_justify { AG_TEXT_LEFT = 0, AG_TEXT_CENTER = 1, AG_TEXT_RIGHT = 2 };
enum ag_text_valign { AG_TEXT_TOP = 0, AG_TEXT_MIDDLE = 1, AG_TEXT_BOTTOM = 2 };

using AG_Char = uint32_t;

struct ag_font;
struct ag_font_source;

struct ag_glyph {
	ag_font* font;
	AG_Char ch;
	AG_Surface* su; // advance x height cell, white, coverage as alpha
	unsigned texture; // the driver's texture number, 0 before upload
	AG_TexCoord texcoord;
	int advance;
	ag_glyph* next;
	// Coverage box relative to the pen on the baseline.
	int bitmapLeft, bitmapTop, bitmapW, bitmapH;
	uint8_t* coverage;
};

struct ag_font {
	ag_object obj;
	char face[AG_FONT_FACE_MAX];
	int size;
	unsigned flags;
	const void* source; // TrueType bytes, borrowed unless fetched by name
	size_t sourceSize;
	int height;
	int ascent;
	int descent;
	int lineskip;
	int nRefs;
	// Internal.
	ag_font_source* shared;
	void* ftFace;
	bool cached;
	ag_font* nextCached;
	ag_glyph* glyphs[AG_GLYPH_BUCKETS];
};
using AG_Font = ag_font;

extern ag_object_class agFontClass;
extern bool& agFreetypeInited;
// The font of the default text state (AG_InitGUI).
extern ag_font*& agDefaultFont;

// Starts FreeType and registers agFontClass; 0 or -1.
int AG_InitTextSystem();
// Frees every cached font, the text states and FreeType.
void AG_DestroyTextSystem();

// Opens `font->source` at `font->size` pixels; 0, or -1 with the error set.
int AG_TTFOpenFont(ag_font* font);
void AG_InsertFont(ag_font* font);
ag_font* AG_FindFont(const char* face, int size, unsigned flags);
// Null face, negative size or flags take the "font.*" configuration.
ag_font* AG_FetchFont(const char* face, int size, int flags);
void AG_FontRef(ag_font* font);
void AG_UnusedFont(ag_font* font);

struct ag_text_state {
	ag_font* font;
	AG_Color color;
	ag_text_justify justify;
	ag_text_valign valign;
};
void AG_PushTextState();
void AG_PopTextState();
void AG_TextFont(ag_font* font);
void AG_TextColor(AG_Color color);
void AG_TextJustify(ag_text_justify justify);
void AG_TextValign(ag_text_valign valign);
const ag_text_state* AG_TextState();

// UTF-8 to a zero-terminated UCS-4 string from AG_Malloc.
AG_Char* AG_ImportUnicode(const char* utf8);
size_t AG_UCS4Length(const AG_Char* text);

// Size in pixels of the text in the current font (0 x 0 without a font).
void AG_TextSize(const char* text, int* w, int* h);
void AG_TextSizeUCS4(const AG_Char* text, int* w, int* h);
AG_Surface* AG_TextRender(const char* text);
AG_Surface* AG_TextRenderUCS4(const AG_Char* text);
// The cached glyph of the current font, or null when it cannot be made.
ag_glyph* AG_TextRenderGlyph(AG_Char ch);

// Zeroes every cached glyph's texture number (the driver lost its textures).
void AG_ForgetGlyphTextures();

// "A", "Return", "Keypad 5", "Page Up", "F1", "Left Shift", "Button 0" ...;
// "" for a key without a name.
const char* AG_LookupKeyName(int key);
