#pragma once
/*
  zoxTextureManagerLocal: the texture manager (see zoxTextureManager.h).
  Two tables from a name to a texture, both of plain pointers: the name
  table (every named texture) and the file-texture table (what a device
  restart reloads from files). Keys compare exactly; the upper-casing
  happens before a name gets here.

  Threads: as zoxTextureManager. The tables are guarded by one lock, since
  release commands unregister textures on the main thread while the game
  thread loads. A last release holds the same lock from its check to the
  delete. A lookup that finds a texture whose release command is on its way
  holds a reference to it until the end of the next frame, so the caller
  can take its own before the command could delete it.
*/
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "renderer/zoxTextureManager.h"

#include <cstdint>
#include <mutex>
#include <vector>

class zoxTextureManagerLocal final : public zoxTextureManager {
public:
	using table_t = zoxTMap<zoxTextureRenderResource*, zoxStr, zoxStr>;

	void RegisterTexture(const zoxStr& name, zoxTextureRenderResource* texture) override;
	void RegisterFileTexture(const zoxStr& name, zoxTextureRenderResource* texture) override;
	void UnregisterTexture(const zoxStr& name) override;
	void UnregisterTexture(const zoxStr& name, const zoxTextureRenderResource* texture) override;
	void ReloadFileTextures() override;
	zoxTextureRenderResource* LoadTextureFromFile(const zoxStr& fileName, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter) override;
	zoxTextureRenderResource* AllocateTexture(const zoxStr& name, int32_t width, int32_t height,
		rhiPixelFormat_t format, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) override;
	zoxTextureRenderResource* AllocateTexture(const zoxImage& image, const zoxStr& name, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter) override;
	zoxTextureRenderResource* AllocateTexture(const zoxSharedPtr<unsigned char>& pixels, const zoxStr& name,
		int32_t width, int32_t height, rhiPixelFormat_t format, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter) override;

	// The texture a name finds (exactly as given), or null.
	zoxTextureRenderResource* FindTexture(const zoxStr& name) const;
	// How many file-texture entries point at a texture.
	int32_t FileEntriesOf(const zoxTextureRenderResource* texture) const;
	const table_t& NameTable() const { return m_names; }
	// The lock of the one manager's tables.
	static std::recursive_mutex& TableLock();
	// Drops the references lookups took on dying textures (after a frame).
	void ReleaseHeldTextures();
	uint32_t HeldTextureCount() const;
	const table_t& FileTable() const { return m_files; }

private:
	// A new texture entered under key in the name table (and the file table
	// when asked), or the one already named.
	zoxTextureRenderResource* Enter(const zoxStr& key, const zoxStr& fileName, bool fileTexture, bool& created);
	// A new named texture, made by init on the main thread (recorded as a
	// render command from the game thread); an existing name answers as is.
	template <typename Init>
	zoxTextureRenderResource* EnterAndInit(const zoxStr& name, Init&& init);
	// Under the lock: a found texture whose release is on its way is held.
	zoxTextureRenderResource* Hand(zoxTextureRenderResource* found);

	// The game thread loads while the main thread's release commands
	// unregister dying textures: every table access holds this lock.
	mutable std::recursive_mutex m_lock;
	table_t m_names;
	table_t m_files;
	std::vector<zoxTextureRenderResource*> m_held;
};
