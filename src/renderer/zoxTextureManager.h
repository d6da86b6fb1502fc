#pragma once
/*
  zoxTextureManager: names textures. Reached through
  zoxRender::cTextureManager; its one implementation is the static
  zoxTextureManagerLocal.

  - Names that enter through LoadTextureFromFile, AllocateTexture or a
    texture's RegisterToTextureManager are upper-cased first, so one file
    name in any letter case gives one texture. RegisterTexture,
    RegisterFileTexture and UnregisterTexture take the name exactly as given.
  - LoadTextureFromFile loads an image file once and hands out the same
    resource for the same name afterwards (the later call's clamp and filter
    are ignored). A missing file gives a texture that draws as "_default";
    an unrecognised extension does the same after the image's warning.
  - File textures are reloaded from their files after a device restart
    (ReloadFileTextures); the name table is emptied then and refilled by
    the built-in and static textures as they re-register. A texture loaded
    by LoadTextureFromFile does not re-register: loading its name again
    after a restart makes a second resource.
  - Allocated textures (blank, from an image, from bytes) lose their device
    texture at a restart; their owners make them again.
  - The tables hold plain pointers: the manager owns no texture and takes no
    reference. The caller takes the first counted reference (zoxTexturePtr)
    of what it is handed; a texture unregisters itself when it dies.

  Threads: the device textures are made on the main thread. On the game
  thread the resource is handed back at once and its device texture follows
  a frame later through a render command (Bind draws "_default" meanwhile);
  a file texture's sizes are set at once so the caller can lay out with
  them. ReloadFileTextures on the main thread only. The game thread
  changes the tables while loading and the main thread while textures
  register or die, so the implementation guards them.
*/
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>

class zoxImage;
class zoxTextureRenderResource;

class zoxTextureManager {
public:
	// The first registration of a name stays.
	virtual void RegisterTexture(const zoxStr& name, zoxTextureRenderResource* texture) = 0;
	// Adds to the file-texture table only, when the name is not yet named.
	virtual void RegisterFileTexture(const zoxStr& name, zoxTextureRenderResource* texture) = 0;
	// Nothing while the application shuts down; else the first entry of the
	// name in each table.
	virtual void UnregisterTexture(const zoxStr& name) = 0;
	virtual void ReloadFileTextures() = 0;
	virtual zoxTextureRenderResource* LoadTextureFromFile(const zoxStr& fileName, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter) = 0;
	// Blank, contents undefined.
	virtual zoxTextureRenderResource* AllocateTexture(const zoxStr& name, int32_t width, int32_t height,
		rhiPixelFormat_t format, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) = 0;
	// From an image in memory (fonts, image widgets).
	virtual zoxTextureRenderResource* AllocateTexture(const zoxImage& image, const zoxStr& name,
		rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) = 0;
	// From width × height packed pixels of format, kept alive until made.
	virtual zoxTextureRenderResource* AllocateTexture(const zoxSharedPtr<unsigned char>& pixels, const zoxStr& name,
		int32_t width, int32_t height, rhiPixelFormat_t format, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter) = 0;
	// What a dying texture calls: removes, from each table, the entries of
	// the name that point at this texture (others of the same name stay).
	// Nothing while the application shuts down.
	virtual void UnregisterTexture(const zoxStr& name, const zoxTextureRenderResource* texture) = 0;

protected:
	~zoxTextureManager() = default;
};

namespace zoxRender {
// Never null; points at a static object that is never destroyed, so textures
// dying among the program's statics still find it.
extern zoxTextureManager* cTextureManager;
}
