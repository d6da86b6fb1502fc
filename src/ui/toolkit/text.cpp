/*
 * Opens fonts through FreeType, caches fonts, face bytes and glyphs, and measures or draws text
 * with the state on top of a stack. Strings are decoded to code points, ForEachLine lays them out
 * with cached glyphs, and Composite writes their coverage into a StdGL surface. Measuring and
 * drawing share that layout, so a rendered surface has the measured size. The shared state lives
 * in the context's text part. AG_InitTextSystem must run before a font is opened, and faces must
 * be closed before their bytes or the FreeType library go away.
 */
#include "ui/toolkit/text.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/variable.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <cstring>

// Shared TrueType bytes of one face.
struct ag_font_source {
	// Key for FindSource; compared exactly, case included.
	char face[AG_FONT_FACE_MAX];
	const void* bytes;
	size_t size;
	// True when ReleaseSource must free the bytes; false when they are borrowed from the caller.
	bool owned;
	// Number of fonts whose `shared` points here. A new source starts at 0 and whoever attaches a
	// font adds one.
	int refs;
	ag_font_source* next;
};


namespace {

ag_context::text_s& Text() {
	return agContext->text;
}

// FreeType takes its memory from the toolkit's allocator through these three callbacks.
void* FTAlloc(FT_Memory, long size) {
	return AG_Malloc(static_cast<size_t>(size), "freetype", 0);
}
void* FTRealloc(FT_Memory, long, long newSize, void* block) {
	return AG_Realloc(block, static_cast<size_t>(newSize), "freetype", 0);
}
void FTFree(FT_Memory, void* block) {
	AG_Free(block, "freetype", 0);
}
// Member order is user, alloc, free, realloc. It has static storage because the library keeps a
// pointer to it for as long as it lives.
FT_MemoryRec_ g_memory = {nullptr, FTAlloc, FTFree, FTRealloc};

// The bucket moves on to the next glyph before the current one is freed, so the chain is never
// read through freed memory. All buckets end up null.
void FreeGlyphs(ag_font* font) {
	for (ag_glyph*& bucket : font->glyphs) {
		while (ag_glyph* glyph = bucket) {
			bucket = glyph->next;
			AG_SurfaceFree(glyph->su);
			AG_Free(glyph->coverage);
			AG_Free(glyph);
		}
	}
}

// Drops one reference. The last one unlinks the source and frees the record, and the bytes too if
// they are owned. Null is accepted, for fonts that never got a source.
void ReleaseSource(ag_font_source* source) {
	if (!source || --source->refs > 0) {
		return;
	}
	for (ag_font_source** link = &Text().sources; *link; link = &(*link)->next) {
		if (*link == source) {
			*link = source->next;
			break;
		}
	}
	if (source->owned) {
		AG_Free(const_cast<void*>(source->bytes));
	}
	AG_Free(source);
}

// Walks the links rather than the fonts, so removing the first entry needs no special case. The
// flag makes a second call harmless.
void RemoveFromCache(ag_font* font) {
	if (!font->cached) {
		return;
	}
	for (ag_font** link = &Text().fonts; *link; link = &(*link)->nextCached) {
		if (*link == font) {
			*link = font->nextCached;
			break;
		}
	}
	font->cached = false;
	font->nextCached = nullptr;
}

// Undoes everything a font holds, whether or not it was ever opened or cached. The order of the
// steps matters: see the face and the default font below.
void FontDestroy(void* obj) {
	ag_font* font = static_cast<ag_font*>(obj);
	RemoveFromCache(font);
	FreeGlyphs(font);
	if (font->ftFace) {
		// The face reads the font bytes in place, so it must be closed before ReleaseSource may
		// free them.
		FT_Done_Face(static_cast<FT_Face>(font->ftFace));
		font->ftFace = nullptr;
	}
	ReleaseSource(font->shared);
	font->shared = nullptr;
	// Cleared before the loop below, so that states using a destroyed default font end up with
	// null and not a dangling pointer.
	if (agDefaultFont == font) {
		agDefaultFont = nullptr;
	}
	// Saved states are checked as well as the current one, since a later pop would bring the font
	// back.
	for (int i = 0; i <= Text().stateTop; ++i) {
		if (Text().states[i].font == font) {
			Text().states[i].font = agDefaultFont;
		}
	}
}

ag_font_source* FindSource(const char* face) {
	for (ag_font_source* source = Text().sources; source; source = source->next) {
		if (std::strcmp(source->face, face) == 0) {
			return source;
		}
	}
	return nullptr;
}

// Keeps the pointer to `bytes` without copying them. The new source goes to the front of the list,
// so FindSource meets it before an older one of the same name.
ag_font_source* NewSource(const char* face, const void* bytes, size_t size, bool owned) {
	ag_font_source* source = static_cast<ag_font_source*>(AG_Malloc(sizeof(ag_font_source)));
	std::memset(source, 0, sizeof(*source));
	AG_Strlcpy(source->face, face, sizeof(source->face));
	source->bytes = bytes;
	source->size = size;
	source->owned = owned;
	source->next = Text().sources;
	Text().sources = source;
	return source;
}

// FreeType measures in 1/64 pixel: 64 gives 1 and 65 gives 2.
int RoundUp26(FT_Pos v) {
	return static_cast<int>((v + 63) >> 6);
}
// Rounds towards minus infinity, so a descender of -65 becomes -2 and the line has room for the
// whole descent.
int RoundDown26(FT_Pos v) {
	return static_cast<int>(v >> 6);
}

// The glyph's coverage, measured and copied; null when FreeType refuses it.
ag_glyph* MakeGlyph(ag_font* font, AG_Char ch) {
	FT_Face face = static_cast<FT_Face>(font->ftFace);
	// Bitmaps are refused so that the slant and bold steps get an outline to work on. If loading
	// fails, U+FFFD is tried, and its shape is kept under the character asked for, so the failure
	// is not repeated on each use.
	if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 &&
		FT_Load_Char(face, 0xfffd, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
		AG_SetError("Font %s: no glyph for U+%04X", font->face, ch);
		return nullptr;
	}
	FT_GlyphSlot slot = face->glyph;
	FT_Pos extraAdvance = 0;
	if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
		if (font->flags & AG_FONT_OBLIQUE) {
			// A 16.16 matrix that moves x by 0x366a / 0x10000, about 0.21, of the height: a point
			// 20 pixels above the baseline shifts right by about 4.
			FT_Matrix shear = {0x10000, 0x0366a, 0, 0x10000};
			FT_Outline_Transform(&slot->outline, &shear);
		}
		if (font->flags & AG_FONT_BOLD) {
			// One twenty-fourth of the em in 1/64 pixels: at 24 pixels that is 1536 / 24 = 64, one
			// full pixel. The advance grows by the same amount, since changing the outline does
			// not update it.
			const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
			FT_Outline_Embolden(&slot->outline, strength);
			extraAdvance = strength;
		}
	}
	// Must follow the slant and bold steps, because rendering replaces the outline in the slot
	// with a bitmap.
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
		AG_SetError("Font %s: cannot render U+%04X", font->face, ch);
		return nullptr;
	}
	const FT_Bitmap& bitmap = slot->bitmap;
	ag_glyph* glyph = static_cast<ag_glyph*>(AG_Malloc(sizeof(ag_glyph)));
	std::memset(glyph, 0, sizeof(*glyph));
	glyph->font = font;
	glyph->ch = ch;
	glyph->advance = RoundUp26(slot->advance.x + extraAdvance);
	glyph->bitmapLeft = slot->bitmap_left;
	glyph->bitmapTop = slot->bitmap_top;
	glyph->bitmapW = static_cast<int>(bitmap.width);
	glyph->bitmapH = static_cast<int>(bitmap.rows);
	const size_t count = static_cast<size_t>(glyph->bitmapW) * static_cast<size_t>(glyph->bitmapH);
	// Glyphs without ink, such as a space, keep a null coverage and matter only through their
	// advance.
	if (count) {
		glyph->coverage = static_cast<uint8_t*>(AG_Malloc(count));
		for (int y = 0; y < glyph->bitmapH; ++y) {
			// FreeType's pitch is signed and may include padding. The copy is packed, with exactly
			// bitmapW bytes to a row.
			const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
			for (int x = 0; x < glyph->bitmapW; ++x) {
				uint8_t v;
				if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
					v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
				} else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1) {
					// Stretches the grey levels to 0-255: level 2 of 5 gives 2 * 255 / 4 = 127.
					// With 256 levels the value is unchanged.
					v = static_cast<uint8_t>(row[x] * 255 / (bitmap.num_grays - 1));
				} else {
					v = row[x];
				}
				glyph->coverage[static_cast<size_t>(y) * glyph->bitmapW + x] = v;
			}
		}
	}
	return glyph;
}

// The glyph stays owned by the font, so callers must not free it. A glyph that cannot be made is
// not remembered and is tried again next time.
ag_glyph* CachedGlyph(ag_font* font, AG_Char ch) {
	ag_glyph*& bucket = font->glyphs[ch % AG_GLYPH_BUCKETS];
	for (ag_glyph* glyph = bucket; glyph; glyph = glyph->next) {
		if (glyph->ch == ch) {
			return glyph;
		}
	}
	ag_glyph* glyph = MakeGlyph(font, ch);
	if (glyph) {
		glyph->next = bucket;
		bucket = glyph;
	}
	return glyph;
}

// Lays out lines: calls `fn(lineIndex, lineStart, lineEnd, lineWidth,
// inkOffset)`. A line is as wide as its pens' travel or its ink, whichever
// reaches further, so slanted and overhanging glyphs are never cut; ink left
// of the first pen position shifts the line right by `inkOffset`.
template <typename Fn>
int ForEachLine(ag_font* font, const AG_Char* text, Fn&& fn) {
	int lines = 0;
	const AG_Char* start = text;
	for (;;) {
		const AG_Char* end = start;
		int pen = 0;
		// Starting at 0 means that ink to the right of the pen never gives a negative offset.
		int inkLeft = 0;
		int inkRight = 0;
		while (*end && *end != '\n') {
			if (*end == '\t') {
				// A tab is always four spaces wide, wherever it stands; it does not align to
				// columns.
				if (ag_glyph* space = CachedGlyph(font, ' ')) {
					pen += 4 * space->advance;
				}
			} else if (ag_glyph* glyph = CachedGlyph(font, *end)) {
				if (glyph->bitmapW > 0) {
					const int left = pen + glyph->bitmapLeft;
					inkLeft = left < inkLeft ? left : inkLeft;
					const int right = left + glyph->bitmapW;
					inkRight = right > inkRight ? right : inkRight;
				}
				pen += glyph->advance;
			}
			++end;
		}
		// A lone glyph with bitmapLeft -2, 10 pixels of ink and an advance of 7 has ink from -2 to
		// 8. Its offset is 2 and its width is 2 + 8 = 10.
		const int offset = -inkLeft;
		const int width = offset + (inkRight > pen ? inkRight : pen);
		// Called only after the whole line has been scanned, since centring and right alignment
		// need its width.
		fn(lines, start, end, width, offset);
		++lines;
		// Tested after the call, so empty text still counts as one line and a trailing newline
		// adds an empty one.
		if (!*end) {
			break;
		}
		start = end + 1;
	}
	return lines;
}

// The first line takes the font's height and each further one a lineskip: height 20, lineskip 24
// and 3 lines give 68. Either output pointer may be null.
void Measure(ag_font* font, const AG_Char* text, int* w, int* h) {
	int width = 0;
	const int lines = ForEachLine(font, text, [&](int, const AG_Char*, const AG_Char*, int lineWidth, int) {
		if (lineWidth > width) {
			width = lineWidth;
		}
	});
	if (w) {
		*w = width;
	}
	if (h) {
		*h = font->height + (lines - 1) * font->lineskip;
	}
}

// Writes only the alpha byte, taking nothing but alpha from `color`. The surface must be 32-bit
// StdGL and already filled with the wanted red, green and blue. Ink outside the surface is clipped
// pixel by pixel.
void Composite(AG_Surface* surface, const ag_glyph* glyph, int penX, int baseline, AG_Color color) {
	for (int y = 0; y < glyph->bitmapH; ++y) {
		// bitmapTop counts upwards from the baseline: with the baseline at 16 and a top of 12, the
		// first row lands on 4.
		const int dy = baseline - glyph->bitmapTop + y;
		if (dy < 0 || dy >= surface->h) {
			continue;
		}
		uint8_t* row = surface->pixels + static_cast<size_t>(dy) * surface->pitch;
		for (int x = 0; x < glyph->bitmapW; ++x) {
			const int dx = penX + glyph->bitmapLeft + x;
			if (dx < 0 || dx >= surface->w) {
				continue;
			}
			const uint8_t coverage = glyph->coverage[static_cast<size_t>(y) * glyph->bitmapW + x];
			// Coverage scaled by the colour's own alpha: 128 * 128 / 255 = 64.
			const uint8_t alpha = static_cast<uint8_t>(coverage * color.a / 255);
			uint8_t* pixel = row + 4 * dx;
			// Overlapping glyphs keep the stronger coverage.
			if (alpha > pixel[3]) {
				pixel[3] = alpha;
			}
		}
	}
}

ag_font* CurrentFont() {
	return Text().states[Text().stateTop].font;
}

}

ag_object_class agFontClass = {"AG_Font", sizeof(ag_font), {1, 0}, nullptr, nullptr, FontDestroy, nullptr, nullptr,
	nullptr, {}};

// Calling it again once started does nothing and returns 0. After a failure the started flag is
// still false, so it can be tried again.
int AG_InitTextSystem() {
	if (agFreetypeInited) {
		return 0;
	}
	if (FT_New_Library(&g_memory, &Text().library) != 0) {
		AG_SetError("FreeType cannot start");
		return -1;
	}
	// FT_New_Library gives a library without modules; no face could be opened or rendered until
	// these are added.
	FT_Add_Default_Modules(Text().library);
	if (AG_RegisterClass(&agFontClass) == -1) {
		FT_Done_Library(Text().library);
		Text().library = nullptr;
		return -1;
	}
	// Slot 0 is the base state, which AG_PopTextState refuses to remove. It has no font, so text
	// measures as 0 x 0 until one is set.
	Text().stateTop = 0;
	Text().states[0] = ag_text_state{nullptr, AG_Color{255, 255, 255, 255}, AG_TEXT_LEFT, AG_TEXT_TOP};
	agFreetypeInited = true;
	return 0;
}

void AG_DestroyTextSystem() {
	if (!agFreetypeInited) {
		return;
	}
	// Destroying a font takes it out of this list in FontDestroy, which is what ends the loop.
	// Reference counts are not consulted, so font pointers still held elsewhere become invalid.
	while (Text().fonts) {
		AG_ObjectDestroy(Text().fonts);
	}
	agDefaultFont = nullptr;
	Text().stateTop = 0;
	Text().states[0].font = nullptr;
	FT_Done_Library(Text().library);
	Text().library = nullptr;
	agFreetypeInited = false;
}

// Needs source, sourceSize and size set beforehand; the bytes must stay valid while the face is
// open. On -1 no face is attached. Success fills in the metrics and makes sure the font holds a
// reference to a source.
int AG_TTFOpenFont(ag_font* font) {
	if (!agFreetypeInited) {
		AG_SetError("Font %s: FreeType is not started", font->face);
		return -1;
	}
	if (font->face[0] == '\0') {
		// Fonts made as objects are named after their face.
		AG_Strlcpy(font->face, font->obj.name, sizeof(font->face));
	}
	if (font->ftFace) {
		AG_SetError("Font %s is already open", font->face);
		return -1;
	}
	if (!font->source || font->sourceSize == 0) {
		AG_SetError("Font %s: no source", font->face);
		return -1;
	}
	if (font->size <= 0 || font->size > AG_FONT_SIZE_MAX) {
		AG_SetError("Font %s: size %d is out of range", font->face, font->size);
		return -1;
	}
	// The length is passed as an FT_Long, which is only 32 bits wide on some platforms.
	if (font->sourceSize > static_cast<size_t>(0x7fffffff)) {
		AG_SetError("Font %s: source too large", font->face);
		return -1;
	}
	FT_Face face = nullptr;
	if (FT_New_Memory_Face(Text().library, static_cast<const FT_Byte*>(font->source), static_cast<FT_Long>(font->sourceSize),
			0, &face) != 0) {
		AG_SetError("Font %s: not a font FreeType can read", font->face);
		return -1;
	}
	if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->size)) != 0) {
		FT_Done_Face(face);
		AG_SetError("Font %s: cannot be scaled to %d pixels", font->face, font->size);
		return -1;
	}
	font->ftFace = face;
	font->ascent = RoundUp26(face->size->metrics.ascender);
	// Negative below the baseline, so the subtraction adds it: ascent 15 and descent -4 give a
	// height of 19.
	font->descent = RoundDown26(face->size->metrics.descender);
	font->height = font->ascent - font->descent;
	font->lineskip = RoundUp26(face->size->metrics.height);
	// Some faces ask for less than their own height; raising it keeps lines from overlapping.
	if (font->lineskip < font->height) {
		font->lineskip = font->height;
	}
	// AG_FetchFont has already attached a source and counted it; only fonts set up by hand get one
	// here.
	if (!font->shared) {
		// Bytes set by the caller are borrowed; they still serve other sizes.
		ag_font_source* source = FindSource(font->face);
		// The same name with different bytes gets an entry of its own, so a font never counts on
		// bytes it was not opened from.
		if (!source || source->bytes != font->source) {
			source = NewSource(font->face, font->source, font->sourceSize, false);
		}
		++source->refs;
		font->shared = source;
	}
	return 0;
}

// Linking a font twice could make the list circular: the head would point to itself. The flag
// prevents that.
void AG_InsertFont(ag_font* font) {
	if (font->cached) {
		return;
	}
	font->cached = true;
	font->nextCached = Text().fonts;
	Text().fonts = font;
}

// Adds no reference. Size and flags must match exactly, so bold and plain versions are separate
// fonts.
ag_font* AG_FindFont(const char* face, int size, unsigned flags) {
	for (ag_font* font = Text().fonts; font; font = font->nextCached) {
		if (font->size == size && font->flags == flags && std::strcmp(font->face, face) == 0) {
			return font;
		}
	}
	return nullptr;
}

// A null face and a negative size or flags are taken from the configuration. Each success adds one
// reference, to be given back with AG_UnusedFont. Null means failure, with nothing left in the
// cache.
ag_font* AG_FetchFont(const char* face, int size, int flags) {
	if (!agFreetypeInited) {
		AG_SetError("FreeType is not started");
		return nullptr;
	}
	if (!face) {
		face = agConfig ? AG_GetStringP(agConfig, "font.face") : nullptr;
		if (!face) {
			AG_SetError("No default font face");
			return nullptr;
		}
	}
	if (size < 0) {
		// Without a configuration the size becomes 0, which AG_TTFOpenFont refuses.
		size = agConfig ? AG_GetInt(agConfig, "font.size") : 0;
	}
	if (flags < 0) {
		flags = agConfig ? AG_GetInt(agConfig, "font.flags") : 0;
	}
	// A longer name would be cut when copied into the font, and later lookups by the full name
	// would never match it.
	if (std::strlen(face) >= AG_FONT_FACE_MAX) {
		AG_SetError("Font face \"%.32s...\" is too long", face);
		return nullptr;
	}
	if (ag_font* font = AG_FindFont(face, size, static_cast<unsigned>(flags))) {
		++font->nRefs;
		return font;
	}
	// Fonts of one face share its bytes whatever their size and flags, so the file is loaded only
	// for the first.
	ag_font_source* source = FindSource(face);
	bool newSource = false;
	if (!source) {
		size_t bytesSize = 0;
		void* bytes = AG_LoadFile(face, &bytesSize);
		if (!bytes) {
			return nullptr;
		}
		source = NewSource(face, bytes, bytesSize, true);
		newSource = true;
	}
	ag_font* font = static_cast<ag_font*>(AG_ObjectNew(nullptr, face, &agFontClass));
	AG_Strlcpy(font->face, face, sizeof(font->face));
	font->size = size;
	font->flags = static_cast<unsigned>(flags);
	font->source = source->bytes;
	font->sourceSize = source->size;
	font->shared = source;
	// Counted before opening, so that destroying the font after a failure also releases the
	// source, and a freshly loaded one is freed with it.
	++source->refs;
	if (AG_TTFOpenFont(font) == -1) {
		char reason[512];
		// Saved first, so that nothing done while destroying the font can replace the reason
		// reported to the caller.
		AG_Strlcpy(reason, AG_GetError(), sizeof(reason));
		AG_ObjectDestroy(font);
		(void)newSource;
		AG_SetError("%s", reason);
		return nullptr;
	}
	// Only fonts that opened are cached, so AG_FindFont never returns a half-made one from here.
	AG_InsertFont(font);
	font->nRefs = 1;
	return font;
}

void AG_FontRef(ag_font* font) {
	if (font) {
		++font->nRefs;
	}
}

// The last reference destroys the font only if it is cached and not the default. Calls at a count
// of zero are ignored, so a font made by hand and never referenced is not affected.
void AG_UnusedFont(ag_font* font) {
	if (!font || font->nRefs <= 0) {
		return;
	}
	if (--font->nRefs == 0 && font->cached && font != agDefaultFont) {
		AG_ObjectDestroy(font);
	}
}

// The new top starts as a copy, so setters change only that copy and a pop brings back the earlier
// values.
void AG_PushTextState() {
	if (Text().stateTop + 1 >= AG_TEXT_STATES_MAX) {
		AG_FatalError("Text state stack overflow (%d)", AG_TEXT_STATES_MAX);
	}
	Text().states[Text().stateTop + 1] = Text().states[Text().stateTop];
	++Text().stateTop;
}

void AG_PopTextState() {
	if (Text().stateTop == 0) {
		AG_FatalError("Text state stack underflow");
	}
	--Text().stateTop;
}

// Takes no reference. If the font is destroyed while set, FontDestroy puts the default font in its
// place.
void AG_TextFont(ag_font* font) {
	Text().states[Text().stateTop].font = font;
}
void AG_TextColor(AG_Color color) {
	Text().states[Text().stateTop].color = color;
}
void AG_TextJustify(ag_text_justify justify) {
	Text().states[Text().stateTop].justify = justify;
}
void AG_TextValign(ag_text_valign valign) {
	Text().states[Text().stateTop].valign = valign;
}
// Points into the stack itself: later setters show through it, and after a push or pop it still
// refers to the old slot.
const ag_text_state* AG_TextState() {
	return &Text().states[Text().stateTop];
}

namespace {

// Decodes `length` bytes into `out` (room for length + 1) and terminates it.
void DecodeUTF8(const uint8_t* s, size_t length, AG_Char* out) {
	size_t n = 0;
	size_t i = 0;
	while (i < length) {
		const uint8_t c = s[i];
		AG_Char ch;
		int extra;
		AG_Char minimum;
		if (c < 0x80) {
			out[n++] = c;
			++i;
			continue;
		} else if ((c & 0xe0) == 0xc0) {
			ch = c & 0x1f;
			extra = 1;
			// The smallest value that needs this many bytes; anything lower is an overlong form.
			// Otherwise C0 80 would decode to 0 and end the text early.
			minimum = 0x80;
		} else if ((c & 0xf0) == 0xe0) {
			ch = c & 0x0f;
			extra = 2;
			minimum = 0x800;
		} else if ((c & 0xf8) == 0xf0) {
			ch = c & 0x07;
			extra = 3;
			minimum = 0x10000;
		} else {
			// A stray continuation byte or an impossible lead byte is replaced on its own.
			out[n++] = 0xfffd;
			++i;
			continue;
		}
		int taken = 0;
		// Stops at the first byte that does not continue the sequence and leaves it for the next
		// round. E2 82 AC builds 2, 0x82, 0x20AC; E2 82 41 gives one replacement and then "A".
		while (taken < extra && i + 1 + taken < length && (s[i + 1 + taken] & 0xc0) == 0x80) {
			ch = (ch << 6) | (s[i + 1 + taken] & 0x3f);
			++taken;
		}
		// Refuses cut-off sequences, overlong forms, values above the Unicode range and
		// surrogates.
		if (taken < extra || ch < minimum || ch > 0x10ffff || (ch >= 0xd800 && ch <= 0xdfff)) {
			// One replacement for the lead byte and the continuation bytes it took.
			out[n++] = 0xfffd;
			i += 1 + taken;
			continue;
		}
		out[n++] = ch;
		i += 1 + extra;
	}
	out[n] = 0;
}

// Short text (menu captions) decodes on the stack, so measuring allocates nothing.
enum { SHORT_TEXT = 256 };

}

// Null is treated as empty text. The caller releases the result with AG_Free.
AG_Char* AG_ImportUnicode(const char* utf8) {
	const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8 ? utf8 : "");
	const size_t length = std::strlen(reinterpret_cast<const char*>(s));
	// Never more code points than bytes.
	AG_Char* out = static_cast<AG_Char*>(AG_Malloc((length + 1) * sizeof(AG_Char)));
	DecodeUTF8(s, length, out);
	return out;
}

size_t AG_UCS4Length(const AG_Char* text) {
	size_t n = 0;
	while (text[n]) {
		++n;
	}
	return n;
}

void AG_TextSizeUCS4(const AG_Char* text, int* w, int* h) {
	ag_font* font = CurrentFont();
	if (!font || !font->ftFace) {
		if (w) *w = 0;
		if (h) *h = 0;
		return;
	}
	Measure(font, text, w, h);
}

void AG_TextSize(const char* text, int* w, int* h) {
	const size_t length = text ? std::strlen(text) : 0;
	// Strictly below the limit, so 255 bytes decode to at most 255 code points and the terminator
	// still fits.
	if (length < SHORT_TEXT) {
		AG_Char ucs[SHORT_TEXT];
		DecodeUTF8(reinterpret_cast<const uint8_t*>(text ? text : ""), length, ucs);
		AG_TextSizeUCS4(ucs, w, h);
		return;
	}
	AG_Char* ucs = AG_ImportUnicode(text);
	AG_TextSizeUCS4(ucs, w, h);
	AG_Free(ucs);
}

// Uses the font, colour and justification of the current state; the vertical alignment plays no
// part here. The caller frees the surface. Empty text gives a surface of width 0, not null.
AG_Surface* AG_TextRenderUCS4(const AG_Char* text) {
	const ag_text_state& state = Text().states[Text().stateTop];
	ag_font* font = state.font;
	if (!font || !font->ftFace) {
		AG_SetError("No font to render text with");
		return nullptr;
	}
	int w = 0, h = 0;
	Measure(font, text, &w, &h);
	AG_Surface* surface = AG_SurfaceStdGL(w, h);
	if (!surface) {
		return nullptr;
	}
	const AG_Color color = state.color;
	// Transparent pixels carry the text colour too, so filtering at glyph
	// edges never darkens them.
	const uint32_t clear = AG_ColorPack(AG_Color{color.r, color.g, color.b, 0});
	for (int y = 0; y < h; ++y) {
		uint8_t* row = surface->pixels + static_cast<size_t>(y) * surface->pitch;
		for (int x = 0; x < w; ++x) {
			std::memcpy(row + 4 * x, &clear, 4);
		}
	}
	ForEachLine(font, text, [&](int line, const AG_Char* start, const AG_Char* end, int lineWidth, int inkOffset) {
		// Starting at the ink offset puts the line's leftmost ink on column 0. Centring a 60-pixel
		// line in a 100-pixel surface adds another 20.
		int pen = inkOffset;
		if (state.justify == AG_TEXT_CENTER) {
			pen += (w - lineWidth) / 2;
		} else if (state.justify == AG_TEXT_RIGHT) {
			pen += w - lineWidth;
		}
		const int baseline = font->ascent + line * font->lineskip;
		for (const AG_Char* c = start; c < end; ++c) {
			if (*c == '\t') {
				if (ag_glyph* space = CachedGlyph(font, ' ')) {
					pen += 4 * space->advance;
				}
				continue;
			}
			ag_glyph* glyph = CachedGlyph(font, *c);
			// Skipped without moving the pen, just as in ForEachLine, so the drawn line keeps its
			// measured width.
			if (!glyph) {
				continue;
			}
			Composite(surface, glyph, pen, baseline, color);
			pen += glyph->advance;
		}
	});
	return surface;
}

AG_Surface* AG_TextRender(const char* text) {
	AG_Char* ucs = AG_ImportUnicode(text);
	AG_Surface* surface = AG_TextRenderUCS4(ucs);
	AG_Free(ucs);
	return surface;
}

// Returns the font's cached glyph with a white cell image, drawn on first use and kept. The
// state's colour is not used, so the image does not depend on it. The font owns both.
ag_glyph* AG_TextRenderGlyph(AG_Char ch) {
	ag_font* font = CurrentFont();
	if (!font || !font->ftFace) {
		AG_SetError("No font to render a glyph with");
		return nullptr;
	}
	ag_glyph* glyph = CachedGlyph(font, ch);
	if (!glyph || glyph->su) {
		return glyph;
	}
	// As wide as the ink when it reaches past the advance (slanted faces):
	// the driver draws the whole cell, overlapping the next one.
	int cellW = glyph->advance > 0 ? glyph->advance : 1;
	// An advance of 8 with ink from 1 to 10 gives a cell 10 wide.
	if (glyph->bitmapW > 0 && glyph->bitmapLeft + glyph->bitmapW > cellW) {
		cellW = glyph->bitmapLeft + glyph->bitmapW;
	}
	glyph->su = AG_SurfaceStdGL(cellW, font->height);
	// The glyph stays cached without an image, so a later call tries again.
	if (!glyph->su) {
		return nullptr;
	}
	const uint32_t clear = AG_ColorPack(AG_Color{255, 255, 255, 0});
	for (int y = 0; y < glyph->su->h; ++y) {
		for (int x = 0; x < glyph->su->w; ++x) {
			std::memcpy(glyph->su->pixels + static_cast<size_t>(y) * glyph->su->pitch + 4 * x, &clear, 4);
		}
	}
	Composite(glyph->su, glyph, 0, font->ascent, AG_Color{255, 255, 255, 255});
	glyph->texcoord = AG_TexCoord{0.0f, 0.0f, 1.0f, 1.0f};
	return glyph;
}

// Returns constant strings that must not be freed, and an empty string for codes without a name.
const char* AG_LookupKeyName(int key) {
	static const char* const printable[] = {
		"Space", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
		"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?", "@",
	};
	static const char* const brackets[] = {"[", "\\", "]", "^", "_", "`"};
	static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
		"N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
	static const char* const keypad[] = {"Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5",
		"Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9", "Keypad .", "Keypad /", "Keypad *", "Keypad -", "Keypad +",
		"Keypad Enter", "Keypad ="};
	static const char* const navigation[] = {"Up", "Down", "Right", "Left", "Insert", "Home", "End", "Page Up",
		"Page Down"};
	static const char* const functions[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
		"F12", "F13", "F14", "F15"};
	static const char* const modifiers[] = {"Num Lock", "Caps Lock", "Scroll Lock", "Right Shift", "Left Shift",
		"Right Ctrl", "Left Ctrl", "Right Alt", "Left Alt"};
	static const char* const buttons[] = {"Button 0", "Button 1", "Button 2", "Button 3", "Button 4", "Button 5",
		"Button 6", "Button 7", "Button 8", "Button 9", "Button 10", "Button 11", "Button 12", "Button 13",
		"Button 14", "Button 15", "Button 16", "Button 17", "Button 18", "Button 19", "Button 20", "Button 21",
		"Button 22", "Button 23", "Button 24", "Button 25", "Button 26", "Button 27", "Button 28", "Button 29",
		"Button 30", "Button 31"};
	switch (key) {
	case 8: return "Backspace";
	case 9: return "Tab";
	case 12: return "Clear";
	case 13: return "Return";
	case 19: return "Pause";
	case 27: return "Escape";
	case 127: return "Delete";
	case 355: return "Print";
	default: break;
	}
	// Each table is indexed from the first code of its range, so table length and range must
	// change together: 32 to 64 needs 33 names. Code 98 gives letters[1], "B".
	if (key >= 32 && key <= 64) return printable[key - 32];
	if (key >= 91 && key <= 96) return brackets[key - 91];
	if (key >= 97 && key <= 122) return letters[key - 97];
	if (key >= 256 && key <= 272) return keypad[key - 256];
	if (key >= 273 && key <= 281) return navigation[key - 273];
	if (key >= 282 && key <= 296) return functions[key - 282];
	if (key >= 300 && key <= 308) return modifiers[key - 300];
	if (key >= 369 && key <= 400) return buttons[key - 369];
	return "";
}

// Clears the texture numbers without deleting any texture; coverage and cell images are kept. Only
// fonts in the cache list are reached.
void AG_ForgetGlyphTextures() {
	for (ag_font* font = Text().fonts; font; font = font->nextCached) {
		for (ag_glyph* bucket : font->glyphs) {
			for (ag_glyph* glyph = bucket; glyph; glyph = glyph->next) {
				glyph->texture = 0;
			}
		}
	}
}
