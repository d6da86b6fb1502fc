#pragma once
/*
  zoxSpriteManager: sprite sheets by name. A sheet is one texture with a
  list of numbered rectangles in it (digits, icons, particle and lens-flare
  images), described by a small text file under "sprites/" (see
  zoxSpriteSheetText.h). Reached as zoxRender::cSpriteManager; the single
  instance is the static spriteManagerLocal.

  Rules:
  - Get loads a sheet on its first request and hands out the same sheet for
    the same name (compared exactly) afterwards; nothing reloads a sheet.
  - The file is the name itself when the part after its first "sprites/"
    (the whole name without one) contains "_sprite."; otherwise the name
    followed by "_sprite.txt": "sprites/NUM2" reads "sprites/NUM2_sprite.txt".
  - A missing file answers nothing the first time, and the name then keeps
    an empty sheet (no texture, no rectangles) that later requests get.
  - The texture is loaded through the texture manager, clamped to its edge
    with linear filtering; a "sprite" line before any texture, or while the
    texture has no size, is ignored. u and v are the rectangle's edges over
    the texture's device size.
  - A mistake in a description is fatal through the parser, as for every
    data file the engine reads.
  - Sheets live until Shutdown, which the renderer's "OnShutdown" runs, so
    their textures are let go while the device and the command list are
    still there (never from a static destructor); their textures follow the
    texture manager's life cycle, so rectangles stay valid across renderer
    restarts.

  Threads: Get is called while definitions, particles and HUD widgets load;
  the table has no lock, so calls must not overlap.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

struct spriteSheetStatement_s;

// One rectangle of a sheet.
struct spriteInfo_t {
	int32_t index;
	int32_t x;
	int32_t y;
	int32_t width;
	int32_t height;
	// Not set by the loader; free for the sheet's users.
	int32_t user;
	float uLeft;
	float uRight;
	float vTop;
	float vBottom;
};

// One sheet.
struct sprite_s {
	static constexpr uint32_t SPRITE_STEP = 64;

	zoxTexturePtr texture;
	zoxArray<spriteInfo_t> sprites{SPRITE_STEP};
};

class zoxSpriteManager {
public:
	using spriteMap_t = zoxTMap<zoxSharedPtr<sprite_s>, zoxStr>;

	zoxSpriteManager() = default;
	// Unregisters what Subscribe registered.
	~zoxSpriteManager();
	zoxSpriteManager(const zoxSpriteManager&) = delete;
	zoxSpriteManager& operator=(const zoxSpriteManager&) = delete;

	// The sheet of that name, loaded on the first request; nothing when its
	// file was missing on the first request.
	zoxSharedPtr<sprite_s> Get(const zoxStr& name);
	// Drops every sheet.
	void Shutdown();
	// Registers Shutdown for the renderer's "OnShutdown" (once however often
	// called): the program's manager by the renderer's registration call.
	void Subscribe();

	uint64_t Count() const { return m_sprites.Count(); }
	float Load() const { return m_sprites.Load(); }

	// The file Get reads for a name.
	static zoxStr FileNameFor(const zoxStr& name);
	// A rectangle of a texture of textureWidth x textureHeight.
	static spriteInfo_t MakeSpriteInfo(const spriteSheetStatement_s& statement, int32_t textureWidth,
		int32_t textureHeight);
	// Applies a description's statements to a sheet, loading its textures.
	static void ApplyStatements(const zoxArray<spriteSheetStatement_s>& statements, sprite_s& sheet);

private:
	spriteMap_t m_sprites;
};

namespace zoxRender {
extern zoxSpriteManager* cSpriteManager;
}
