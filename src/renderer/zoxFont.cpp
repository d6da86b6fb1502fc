#include "renderer/zoxFont.h"

#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxStack.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

zoxFontResources g_cFontResources;
zoxShader g_cDistanceFieldShader("progs/distanceField");

namespace {

constexpr uint8_t LINE_BREAK = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;

// The bytes a measurement covers: count <= 0 or past the end means all.
int32_t MeasuredLength(const char* text, int32_t count) {
	const size_t length = std::strlen(text);
	if (count <= 0 || static_cast<size_t>(count) > length) {
		return static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
	}
	return count;
}

// The one walk of the drawing calls over a string's glyphs: carriage returns
// are skipped, a line break moves the pen one line down and to where the
// next line starts (lineStart of the text after it), and every other glyph
// is drawn at the pen (glyph answers how far the pen moves on).
template <typename LineStart, typename Glyph>
void WalkGlyphs(const char* text, float penX, float penY, float lineStep, LineStart lineStart, Glyph glyph) {
	for (const char* p = text; *p != '\0'; ++p) {
		const uint8_t c = static_cast<uint8_t>(*p);
		if (c == CARRIAGE_RETURN) {
			continue;
		}
		if (c == LINE_BREAK) {
			penY += lineStep;
			penX = lineStart(p + 1);
			continue;
		}
		penX += glyph(c, penX, penY);
	}
}

void Warn(const char* format, const char* argument) {
	zoxPlatform::Warn(format, argument);
}


}

// ---------------------------------------------------------------------------
// The table

namespace {
// Raised by every ClearFonts, so that callers holding a font can tell that
// it is gone.
std::atomic<uint32_t> s_uClearCount{0};
// Raised whenever the device comes up: at start-up, after the archives are
// mounted, and at every restart. A font that failed to load is tried again
// on its first request after that, and only then: screens ask for their
// fonts every frame, and a missing file would be opened (and warned about)
// as often.
std::atomic<uint32_t> s_uLoadRound{0};

bool WorthRetrying(const zoxFont& font, uint32_t round) {
	return !font.loaded && font.loadRound != round;
}
}

zoxFont* zoxFontResources::Find(const zoxStr& key, uint32_t round) {
	std::lock_guard<std::mutex> guard(m_lock);
	zoxFont* font = m_fonts.Find(key);
	return font && !WorthRetrying(*font, round) ? font : nullptr;
}

zoxFont* zoxFontResources::Enter(const zoxStr& key, const zoxFont& fresh) {
	std::lock_guard<std::mutex> guard(m_lock);
	if (zoxFont* font = m_fonts.Find(key)) {
		// Another thread entered it first, or this was a retry: a loaded
		// font stays as it is, since others may be drawing with it.
		if (!font->loaded) {
			*font = fresh;
		}
		return font;
	}
	return &m_fonts.Add(key, fresh)->m_value;
}

zoxFont* zoxFont::Alloc(const char* name) {
	const zoxStr key(name);
	const uint32_t round = s_uLoadRound.load();
	if (zoxFont* font = g_cFontResources.Find(key, round)) {
		return font;
	}
	// Loaded outside the table's lock: the file is read and parsed here,
	// and the other threads asking for fonts meanwhile need not wait for it.
	zoxFont fresh;
	// The file name is our own copy: the loader formats names of its own on the way.
	const zoxStr file(zoxStr::Format("fonts/%s.zfont", name));
	fresh.LoadZFont(file.c_str());
	fresh.name = name;
	fresh.loadRound = round;
	return g_cFontResources.Enter(key, fresh);
}

zoxFont* zoxFont::AllocTrueType(const char* path, float size, bool useSDF, rhiTexFilterMode_t filter) {
	zoxStr key(path);
	key.StripExtension();
	key += zoxStr::Format("_%f", size);
	const uint32_t round = s_uLoadRound.load();
	if (zoxFont* font = g_cFontResources.Find(key, round)) {
		return font;
	}
	zoxFont fresh;
	fresh.LoadTrueTypeFont(path, key.c_str(), size, useSDF, filter);
	fresh.loadRound = round;
	return g_cFontResources.Enter(key, fresh);
}

zoxFont* zoxFont::Alloc(const char* name, zoxTextureRenderResource* texture, float padWidth, float scale) {
	zoxFontResources& table = g_cFontResources;
	std::lock_guard<std::mutex> guard(table.m_lock);
	if (zoxFont* font = table.m_fonts.Find(name)) {
		return font;
	}
	zoxFont* font = &table.m_fonts.Add(name, zoxFont())->m_value;
	font->texture = zoxTexturePtr(texture);
	if (texture) {
		const zoxRHITexture* device = texture->GetRHITexture();
		font->filter = device ? device->FilterMode() : texture->GetFilterMode();
	}
	font->padWidth = padWidth;
	font->scale = scale;
	font->loaded = true;
	font->name = name;
	return font;
}

void zoxFont::ClearFonts() {
	std::lock_guard<std::mutex> guard(g_cFontResources.m_lock);
	g_cFontResources.m_fonts.Empty();
	s_uClearCount.fetch_add(1);
}

uint32_t zoxFont::ClearCount() {
	return s_uClearCount.load();
}

void zoxFontResources::OnRHIInit() {
	const uint32_t round = s_uLoadRound.fetch_add(1) + 1;
	struct trueType_s {
		zoxStr key;
		zoxStr fileName;
		float size = 0.0f;
		bool useSDF = false;
		rhiTexFilterMode_t filter = RTFM_FONT_NEAREST;
	};
	zoxStack<trueType_s> trueTypeFonts(COLLECT_STEP);
	{
		std::lock_guard<std::mutex> guard(m_lock);
		for (auto& node : m_fonts) {
			const zoxFont& font = node.m_value;
			if (font.trueType) {
				trueTypeFonts.Set(
					{font.name, font.fileName, static_cast<float>(font.pointSize), !font.noSDF, font.filter});
			}
		}
	}
	for (const trueType_s& wanted : trueTypeFonts) {
		zoxFont fresh;
		fresh.LoadTrueTypeFont(wanted.fileName.c_str(), wanted.key.c_str(), wanted.size, wanted.useSDF,
			wanted.filter);
		fresh.loadRound = round;
		std::lock_guard<std::mutex> guard(m_lock);
		// Looked up again: the table may have been cleared meanwhile.
		if (zoxFont* font = m_fonts.Find(wanted.key)) {
			*font = fresh;
		}
	}
}

// ---------------------------------------------------------------------------
// Loading

void zoxFont::ApplyDescription(const zfontDescription_s& description) {
	std::memcpy(atlas, description.atlas, sizeof(atlas));
	filter = description.filter;
	padWidth = description.padWidth;
	scale = description.scale;
	lineHeight = description.lineHeight;
	noSDF = noSDF || description.noSDF;
}

void zoxFont::LoadZFont(const char* path) {
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->Open(path, "");
	if (lexer == nullptr) {
		Warn("zoxFont::LoadZFont: %s not found\n", path);
		return;
	}
	padWidth = 0.0f;
	scale = 1.0f;
	texture = zoxTexturePtr();
	loaded = false;
	filter = RTFM_FONT_NEAREST;

	zfontDescription_s description;
	zfontParseError_s error;
	if (!zoxFontDescription::Parse(path, lexer->buffer, static_cast<size_t>(lexer->bufferSize), description, error)) {
		// The parser reports with its lexer's position: put it where the
		// mistake is.
		lexer->line = error.line;
		lexer->column = error.column;
		parser->Error("%s", error.message.c_str());
		parser->Close();
		return;
	}
	ApplyDescription(description);
	if (description.hasTexture) {
		texture = zoxTexturePtr(
			zoxRender::cTextureManager->LoadTextureFromFile(description.texture, RTCM_CLAMP_TO_EDGE, description.textureFilter));
	}
	parser->Close();
	loaded = true;
}

void zoxFont::ApplyRaster(const fontRaster_s& raster) {
	std::memcpy(atlas, raster.atlas, sizeof(atlas));
	std::memcpy(glyphs, raster.glyphs, sizeof(glyphs));
	static_cast<fontMetrics_s&>(*this) = raster;
	trueType = true;
}

void zoxFont::LoadTrueTypeFont(const char* path, const char* key, float size, bool useSDF, rhiTexFilterMode_t filterMode) {
	padWidth = 0.0f;
	scale = 1.0f;
	texture = zoxTexturePtr();
	loaded = false;
	trueType = true;
	filter = filterMode;
	noSDF = !useSDF;
	fileName = path;
	name = key;
	// Kept even when the load fails: the device's next start tries the font
	// again at this size.
	pointSize = size;

	// A mod's copy FreeType cannot open gives way to the copy beneath it
	// (the game's own), named for the player; the game's own one is fatal.
	struct rasterTry_s {
		float size;
		fontRaster_s raster;
		int32_t freeTypeError = 0;
		fontRasterResult_e result = FRR_OK;
		bool tried = false;
		bool empty = false;
	} attempt{size, {}, 0, FRR_OK, false, false};
	const auto rasterize = [](const uint8_t* bytes, uint64_t length, void* context, zoxStr& why) {
		rasterTry_s& into = *static_cast<rasterTry_s*>(context);
		into.tried = true;
		into.empty = length == 0;
		into.raster = fontRaster_s{};
		if (into.empty) {
			why = "the file is empty";
			return false;
		}
		into.result =
			zoxFontRasterizer::Rasterize(bytes, static_cast<size_t>(length), into.size, into.raster, into.freeTypeError);
		switch (into.result) {
		case FRR_FACE_FAILED:
			why = zoxStr::Format("FreeType error (0x%x)", static_cast<unsigned>(into.freeTypeError));
			return false;
		case FRR_NO_PIXELS:
			why = "its letters draw no pixels";
			return false;
		case FRR_TOO_LARGE:
			why = "its letters do not fit a texture";
			return false;
		default:
			return true;
		}
	};
	uint8_t* data = nullptr;
	const uint64_t size64 =
		zox::cPakFiles ? zox::cPakFiles->OpenFirstUsableCopy(path, &data, hb_auto, rasterize, &attempt) : zoxPakFile::nosize;
	// FreeType is done with the bytes once the face is closed.
	if (data) {
		zoxFree(data);
	}
	if (!attempt.tried || attempt.empty || (size64 == zoxPakFile::nosize && attempt.result == FRR_OK)) {
		Warn("zoxFont::LoadTrueTypeFont: Unable to load %s\n", path);
		return;
	}
	fontRaster_s& raster = attempt.raster;
	const int32_t freeTypeError = attempt.freeTypeError;
	const fontRasterResult_e result = attempt.result;
	switch (result) {
	case FRR_OK:
		break;
	case FRR_LIBRARY_FAILED:
		zoxPlatform::Fatal("zoxFont::AllocTrueType: FreeType error (0x%x) loading %s", static_cast<unsigned>(freeTypeError),
			path);
	case FRR_FACE_FAILED:
		// The user needs the file: the code alone names nothing to replace.
		zoxPlatform::Fatal("zoxFont::LoadTrueTypeFont: %s: FreeType error (0x%x)", path,
			static_cast<unsigned>(freeTypeError));
	case FRR_NO_PIXELS:
		// Continued past: the font stays unloaded and draws nothing.
		zoxAssertion::Assert("sum != 0", __FILE__, __LINE__);
		return;
	case FRR_TOO_LARGE:
		zoxAssertion::Assert("width != 0 && height != 0", __FILE__, __LINE__);
		return;
	}
	ApplyRaster(raster);
	texture = zoxTexturePtr(zoxRender::cTextureManager->AllocateTexture(raster.image, name, RTCM_CLAMP_TO_EDGE, filter));
	loaded = true;
}

// ---------------------------------------------------------------------------
// Measuring

float zoxFont::Advance(uint8_t c) const {
	if (trueType) {
		return static_cast<float>(glyphs[c].advanceX >> 6);
	}
	return static_cast<float>(atlas[c].w) + padWidth;
}

float zoxFont::LineStep() const {
	if (trueType) {
		return static_cast<float>(static_cast<int64_t>(underlineHeight) + height);
	}
	return lineHeight;
}

float zoxFont::FirstLineWidth(const char* text, float s) const {
	return LineWidth(text, s, 0);
}

float zoxFont::LineWidth(const char* text, float scaleArg, int32_t count) const {
	if (text == nullptr) {
		return 0.0f;
	}
	const int32_t length = MeasuredLength(text, count);
	float width = 0.0f;
	for (int32_t i = 0; i < length; ++i) {
		const uint8_t c = static_cast<uint8_t>(text[i]);
		if (c == LINE_BREAK) {
			break;
		}
		if (c != CARRIAGE_RETURN) {
			width += Advance(c) * scaleArg;
		}
	}
	return width;
}

float zoxFont::StringWidth(const char* text, float scaleArg, int32_t count) const {
	if (text == nullptr) {
		return 0.0f;
	}
	const int32_t length = MeasuredLength(text, count);
	float widest = 0.0f;
	float line = 0.0f;
	for (int32_t i = 0; i < length; ++i) {
		const uint8_t c = static_cast<uint8_t>(text[i]);
		if (c == CARRIAGE_RETURN) {
			continue;
		}
		line += Advance(c) * scaleArg;
		if (c == LINE_BREAK) {
			widest = std::max(widest, line);
			line = 0.0f;
		}
	}
	return std::max(widest, line);
}

namespace {

// The bytes of the UTF-8 character at at (within length), or 0 when the
// bytes there are none.
int32_t UTF8Step(const char* text, int32_t at, int32_t length) {
	const uint8_t lead = static_cast<uint8_t>(text[at]);
	const int32_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 :
		lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
	if (size == 0 || at + size > length) {
		return 0;
	}
	for (int32_t i = 1; i < size; ++i) {
		if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80) {
			return 0;
		}
	}
	return size;
}

}

int32_t zoxFont::Fit(const char* text, float scaleArg, float width, char* out, int32_t outSize) const {
	if (out == nullptr || outSize < 8) {
		return 0;
	}
	out[0] = '\0';
	if (text == nullptr) {
		return 0;
	}
	int32_t length = 0;
	while (text[length] != '\0' && text[length] != LINE_BREAK) {
		++length;
	}
	const int32_t dots = static_cast<int32_t>(std::strlen(ELLIPSIS));
	if (LineWidth(text, scaleArg, length) <= width && length < outSize) {
		std::memcpy(out, text, static_cast<size_t>(length));
		out[length] = '\0';
		return length;
	}
	const float room = width - StringWidth(ELLIPSIS, scaleArg, dots);
	if (room < 0.0f) {
		return 0;
	}
	bool utf8 = true;
	for (int32_t at = 0; utf8 && at < length;) {
		const int32_t step = UTF8Step(text, at, length);
		utf8 = step > 0;
		at += step;
	}
	int32_t kept = 0;
	float used = 0.0f;
	while (kept < length && kept < outSize - dots - 1) {
		const int32_t step = utf8 ? UTF8Step(text, kept, length) : 1;
		if (kept + step > outSize - dots - 1) {
			break;
		}
		float advance = 0.0f;
		for (int32_t i = 0; i < step; ++i) {
			advance += Advance(static_cast<uint8_t>(text[kept + i])) * scaleArg;
		}
		if (used + advance > room) {
			break;
		}
		used += advance;
		kept += step;
	}
	// No space left hanging before the dots.
	while (kept > 0 && text[kept - 1] == ' ') {
		--kept;
	}
	std::memcpy(out, text, static_cast<size_t>(kept));
	std::memcpy(out + kept, ELLIPSIS, static_cast<size_t>(dots));
	out[kept + dots] = '\0';
	return kept + dots;
}

float zoxFont::StringHeight(const char* text, float scaleArg, int32_t count) const {
	int32_t lines = 1;
	if (text != nullptr) {
		const int32_t length = MeasuredLength(text, count);
		lines += static_cast<int32_t>(std::count(text, text + length, static_cast<char>(LINE_BREAK)));
	}
	return LineStep() * scaleArg * static_cast<float>(lines);
}

float zoxFont::FindTallestCharHeight(float scaleArg) const {
	if (trueType) {
		return LineStep() * scaleArg;
	}
	if (lineHeight != 0.0f) {
		return lineHeight * scaleArg;
	}
	int64_t tallest = 0;
	for (const atlas_t& cell : atlas) {
		tallest = std::max<int64_t>(tallest, cell.h);
	}
	return static_cast<float>(tallest + 1) * scaleArg;
}

void zoxFont::FitTextToRect(zoxStr& text, float x, float y, float right, float bottom, float scaleArg) const {
	const float s = scaleArg * scale;
	const float step = LineStep() * s;
	auto lineCount = [&text]() {
		return 1 + static_cast<int32_t>(std::count(text.c_str(), text.c_str() + text.Length(), static_cast<char>(LINE_BREAK)));
	};
	const float width = StringWidth(text.c_str(), s, 0);
	float h = step * static_cast<float>(lineCount());
	if (x + width > right) {
		float lineWidth = 0.0f;
		float wordWidth = 0.0f;
		int32_t lastSpace = 0;
		for (int32_t i = 0; i < text.Length(); ++i) {
			const uint8_t c = static_cast<uint8_t>(text[i]);
			if (c == CARRIAGE_RETURN) {
				continue;
			}
			const float a = Advance(c) * s;
			lineWidth += a;
			if (c == ' ') {
				lastSpace = i;
				wordWidth = 0.0f;
			} else if (c == LINE_BREAK) {
				lineWidth = 0.0f;
				wordWidth = 0.0f;
				lastSpace = 0;
			} else {
				wordWidth += a;
			}
			if (x + lineWidth > right && lastSpace != 0) {
				text[lastSpace] = static_cast<char>(LINE_BREAK);
				lastSpace = 0;
				lineWidth = wordWidth;
			}
		}
		h = step * static_cast<float>(lineCount());
	}
	while (y + h > bottom) {
		const int32_t lastBreak = text.FindLastOf(static_cast<char>(LINE_BREAK));
		if (lastBreak < 0) {
			break;
		}
		text.Truncate(lastBreak);
		h -= step;
	}
}

// ---------------------------------------------------------------------------
// Drawing

bool zoxFont::UseDistanceField() const {
	if (noSDF || filter == RTFM_FONT_NEAREST || !g_cDistanceFieldShader.IsInitialised()) {
		return false;
	}
	const zoxRHIShader* program = g_cDistanceFieldShader.GetProgram();
	return program != nullptr && !program->LinkFailed();
}

void zoxFont::BindProgram() const {
	if (UseDistanceField()) {
		g_cDistanceFieldShader.GetProgram()->Bind();
	} else {
		zoxRHI::cShaders->SetDefaultShaders();
	}
}

void zoxFont::AddGlyphQuad(uint8_t c, float penX, float penY, float s, float dx, float dy, const zoxColor& top,
	const zoxColor& bottom, float textureWidth, float textureHeight) const {
	const atlas_t& cell = atlas[c];
	float left = penX + dx;
	float upper = penY + dy + static_cast<float>(cell.yoffset) * s;
	if (trueType) {
		const fontGlyph_s& glyph = glyphs[c];
		const float h = static_cast<float>(height);
		left += static_cast<float>(glyph.bearingX);
		upper += (h - static_cast<float>(cell.h) + static_cast<float>(glyph.rows) - static_cast<float>(glyph.bearingY)) * s -
			0.3f * h * s;
	}
	const float rightEdge = left + static_cast<float>(cell.w) * s;
	const float lower = upper + static_cast<float>(cell.h) * s;
	const float uLeft = static_cast<float>(cell.x) / textureWidth;
	const float uRight = uLeft + static_cast<float>(cell.w) / textureWidth;
	const float vTop = static_cast<float>(cell.y) / textureHeight;
	const float vBottom = vTop + static_cast<float>(cell.h) / textureHeight;
	zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
	batch.AddVertex(left, upper, 0.0f, uLeft, vTop, top);
	batch.AddVertex(rightEdge, upper, 0.0f, uRight, vTop, top);
	batch.AddVertex(left, lower, 0.0f, uLeft, vBottom, bottom);
	batch.AddVertex(rightEdge, lower, 0.0f, uRight, vBottom, bottom);
}

namespace {

void AddQuadTriangles(uint32_t n) {
	zoxRender::cVertexBatch->AddTriangle(n, n + 2, n + 1);
	zoxRender::cVertexBatch->AddTriangle(n + 1, n + 2, n + 3);
}

// Binds the atlas, blends, draws the batch and leaves the default program
// bound for whoever draws next.
void Finish(zoxTextureRenderResource& texture) {
	texture.Bind();
	zoxRHI::cState->SetBlend(true);
	zoxRender::cVertexBatch->DrawElements();
	zoxRHI::cShaders->SetDefaultShaders();
}

}

bool zoxFont::PrepareDraw(const char* text, zoxTextureRenderResource*& atlasTexture, float& textureWidth,
	float& textureHeight) const {
	atlasTexture = texture.Get();
	if (!loaded || atlasTexture == nullptr || text == nullptr || text[0] == '\0') {
		return false;
	}
	textureWidth = static_cast<float>(atlasTexture->GetTextureWidth());
	textureHeight = static_cast<float>(atlasTexture->GetTextureHeight());
	// A texture without size would divide every texture coordinate by zero.
	return textureWidth > 0.0f && textureHeight > 0.0f;
}

bool zoxFont::AppendString(const char* text, float x, float y, float scaleArg, bool centre,
	const zoxColor& topColour, const zoxColor& bottomColour) {
	zoxTextureRenderResource* atlasTexture = nullptr;
	float textureWidth = 0.0f;
	float textureHeight = 0.0f;
	if (!PrepareDraw(text, atlasTexture, textureWidth, textureHeight)) {
		return false;
	}
	zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
	// A new frame empties the batch on its first append; only then do the
	// corners below count from the right place.
	batch.CheckReset();
	const float s = (scaleArg > 0.01f ? scaleArg : 1.0f) * scale;
	float penX = x;
	if (centre) {
		const float width = trueType ? FirstLineWidth(text, s) : StringWidth(text, s, 0);
		penX = std::floor(x - width / 2.0f);
	}
	// Corners count from the first vertex since the batch's last draw, which
	// may hold strings appended before this one.
	uint32_t vertex = batch.VertexCount() - batch.VertexStart();
	WalkGlyphs(
		text, penX, y, LineStep() * s,
		[&](const char* line) { return centre ? std::floor(x - FirstLineWidth(line, s) / 2.0f) : x; },
		[&](uint8_t c, float atX, float atY) {
			AddGlyphQuad(c, atX, atY, s, 0.0f, 0.0f, topColour, bottomColour, textureWidth, textureHeight);
			AddQuadTriangles(vertex);
			vertex += 4;
			return Advance(c) * s;
		});
	return true;
}

void zoxFont::DrawAppended() {
	zoxTextureRenderResource* atlasTexture = texture.Get();
	if (!loaded || atlasTexture == nullptr) {
		return;
	}
	BindProgram();
	Finish(*atlasTexture);
}

void zoxFont::DrawString(const char* text, float x, float y, float scaleArg, bool centre, const zoxColor& topColour,
	const zoxColor& bottomColour) {
	if (AppendString(text, x, y, scaleArg, centre, topColour, bottomColour)) {
		DrawAppended();
	}
}

void zoxFont::DrawShadowedString(const char* text, float x, float y, float scaleArg, bool centre, float shadowX,
	float shadowY, const zoxColor& topColour, const zoxColor& bottomColour, const zoxColor& shadowTopColour,
	const zoxColor& shadowBottomColour) {
	zoxTextureRenderResource* atlasTexture = nullptr;
	float textureWidth = 0.0f;
	float textureHeight = 0.0f;
	if (!PrepareDraw(text, atlasTexture, textureWidth, textureHeight)) {
		return;
	}
	const float s = (scaleArg > 0.01f ? scaleArg : 1.0f) * scale;
	float lineStart = x;
	if (centre) {
		const float width = StringWidth(text, s, 0);
		const float length = static_cast<float>(std::strlen(text));
		const float shadowRun = std::clamp(length * shadowX, -2.0e9f, 2.0e9f);
		lineStart = std::floor(x - (static_cast<float>(static_cast<int>(shadowRun)) * 0.5f + width) * 0.5f);
	}
	BindProgram();
	uint32_t vertex = 0;
	WalkGlyphs(
		text, lineStart, y, LineStep() * s, [&](const char*) { return lineStart; },
		[&](uint8_t c, float atX, float atY) {
			AddGlyphQuad(c, atX, atY, s, shadowX, shadowY, shadowTopColour, shadowBottomColour, textureWidth, textureHeight);
			AddGlyphQuad(c, atX, atY, s, 0.0f, 0.0f, topColour, bottomColour, textureWidth, textureHeight);
			AddQuadTriangles(vertex);
			AddQuadTriangles(vertex + 4);
			vertex += 8;
			return (Advance(c) + shadowX) * s;
		});
	Finish(*atlasTexture);
}
