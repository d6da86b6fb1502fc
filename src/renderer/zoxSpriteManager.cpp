/*
 * Turns a sheet name into a shared sprite_s by parsing a text description into statements and
 * replaying them in order. Get is the entry: it consults the map, and on a miss inserts an empty
 * sheet, derives the file name, parses the file and lets ApplyStatements fill that sheet. The map
 * is the only state kept between calls, and it is emptied by Shutdown, which Subscribe ties to the
 * renderer's shutdown event.
 */
#include "renderer/zoxSpriteManager.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "framework/zoxAssert.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRendererRegister.h"
#include "renderer/zoxSpriteSheetText.h"
#include "renderer/zoxTextureManager.h"

#include <cstring>

namespace {

zoxSpriteManager spriteManagerLocal;

constexpr const char* SPRITE_FOLDER = "sprites/";

}

zoxSpriteManager* zoxRender::cSpriteManager = &spriteManagerLocal;

void zoxRender::RegisterSprites() {
	spriteManagerLocal.Subscribe();
}

void zoxSpriteManager::Subscribe() {
	// Removing any earlier registration first keeps a repeated call from leaving two entries for
	// this object.
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnShutdown, this);
	zoxRender::Delegate().Register(zoxRenderEvents::OnShutdown, this, &zoxSpriteManager::Shutdown);
}

zoxSpriteManager::~zoxSpriteManager() { zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnShutdown, this); }

zoxStr zoxSpriteManager::FileNameFor(const zoxStr& name) {
	const char* text = name.c_str();
	// The suffix test looks only past the first "sprites/", so "x_sprite.d/sprites/a" still gets
	// "_sprite.txt" appended.
	const char* folder = std::strstr(text, SPRITE_FOLDER);
	const char* rest = folder ? folder + std::strlen(SPRITE_FOLDER) : text;
	if (std::strstr(rest, "_sprite.") != nullptr) {
		return name;
	}
	return name + "_sprite.txt";
}

// Both texture sizes must be non-zero, as they are divisors; ApplyStatements checks this before
// calling. With x 32 and width 32 on a 128 wide texture, uLeft is 0.25 and uRight 0.5.
spriteInfo_t zoxSpriteManager::MakeSpriteInfo(const spriteSheetStatement_s& statement, int32_t textureWidth,
	int32_t textureHeight) {
	spriteInfo_t info = {};
	info.index = statement.index;
	info.x = statement.x;
	info.y = statement.y;
	info.width = statement.width;
	info.height = statement.height;
	const float w = static_cast<float>(textureWidth);
	const float h = static_cast<float>(textureHeight);
	// The far edges in 64 bits: a description may put them past 2^31.
	info.uLeft = static_cast<float>(statement.x) / w;
	info.uRight = static_cast<float>(int64_t{statement.x} + statement.width) / w;
	info.vTop = static_cast<float>(statement.y) / h;
	info.vBottom = static_cast<float>(int64_t{statement.y} + statement.height) / h;
	return info;
}

// Order matters: a rectangle is measured against the texture set most recently before it. A later
// texture replaces the sheet's, but rectangles already added keep their old u and v.
void zoxSpriteManager::ApplyStatements(const zoxArray<spriteSheetStatement_s>& statements, sprite_s& sheet) {
	for (const spriteSheetStatement_s& statement : statements) {
		if (statement.kind == spriteSheetStatement_s::TEXTURE) {
			// Clamped to the edge, linear filtering.
			sheet.texture = zoxTexturePtr(
				zoxRender::cTextureManager->LoadTextureFromFile(statement.texture, RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR));
			continue;
		}
		zoxTextureRenderResource* texture = sheet.texture.Get();
		if (texture == nullptr || texture->GetTextureWidth() == 0 || texture->GetTextureHeight() == 0) {
			continue;
		}
		sheet.sprites.Add(MakeSpriteInfo(statement, texture->GetTextureWidth(), texture->GetTextureHeight()));
	}
}

zoxSharedPtr<sprite_s> zoxSpriteManager::Get(const zoxStr& name) {
	if (zoxSharedPtr<sprite_s>* found = m_sprites.Find(name)) {
		return *found;
	}
	// Added before the file is opened, so a failed load is remembered too and the next request
	// stops at the lookup above.
	m_sprites.Add(name, zoxSharedPtr<sprite_s>(new sprite_s()));
	zoxSharedPtr<sprite_s>* pAddedSprite = m_sprites.Find(name);
	zoxAssert(pAddedSprite && pAddedSprite->IsValid());
	if (pAddedSprite == nullptr) {
		return zoxSharedPtr<sprite_s>();
	}
	zoxSharedPtr<sprite_s> sheet = *pAddedSprite;

	const zoxStr fileName = FileNameFor(name);
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->Open(fileName.c_str(), "");
	if (lexer == nullptr) {
		return zoxSharedPtr<sprite_s>();
	}
	zoxArray<spriteSheetStatement_s> statements;
	spriteSheetParseError_s error;
	// The whole text is parsed before anything is applied, so a mistake leaves the sheet empty and
	// loads no texture.
	const bool parsed = zoxSpriteSheetText::Parse(fileName.c_str(), lexer->buffer,
		static_cast<size_t>(lexer->bufferSize), statements, error);
	if (!parsed) {
		// The parser reports with its lexer's position: put it where the
		// mistake is.
		lexer->line = error.line;
		lexer->column = error.column;
		parser->Error("%s", error.message.c_str());
		parser->Close();
		return zoxSharedPtr<sprite_s>();
	}
	// The statements are used after this close, so they must not point into the lexer's buffer.
	parser->Close();
	ApplyStatements(statements, *sheet);
	return sheet;
}

// Only the map's references go; a sheet still held elsewhere lives until its last pointer is
// dropped.
void zoxSpriteManager::Shutdown() { m_sprites.Empty(); }
