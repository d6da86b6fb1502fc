#pragma once
/*
  zoxRenderTargetCache: intermediate textures and render targets lent out
  for a frame or two. A pass asks for a texture or a target of some size and
  kind, draws into it and lets go; the next pass, or the next frame, gets the
  same object back instead of a new one. Textures and render targets have a
  pool each.

  Rules:
  - The cache holds one counted reference to every resource. A fetch answers
    a plain pointer and adds none. A resource is busy while its count is
    above 1, that is while someone else holds it (a caller's zoxRefCountPtr,
    or a target that has the texture attached). A busy resource is never
    lent again, so a pass that needs two targets of one kind at once holds
    the first in a counted pointer before fetching the second.
  - Entries are keyed by size and kind: textures by width, height, samples,
    mip levels, pixel format and filter (NOT clamp: a request that differs
    only in clamp mode gets the texture made earlier, with its clamp mode);
    targets by width, height, samples and buffer flags. Sample and mip
    counts below 1 count as 1. Equal keys may be stored several times.
  - A fetch walks its bucket in order; the first free entry of an equal key
    wins and its age starts again. A target fetched through
    FetchRenderTargetCache loses its colour attachments (and so drops the
    textures attached to it); the multisampled fetch leaves them.
  - UpdateCache, once per frame from the renderer's post-frame step, ages
    both pools: a held entry starts its age again, a free one loses one
    frame and goes once it reaches its end. Untouched, a texture goes in the
    60th step after its last use, a render target in the 80th.
  - A renderer restart ("OnRestart") empties both pools. So does the
    release of the device's objects before the device goes (render resource
    release, at a video restart and at the renderer's shutdown), so that no
    cached object outlives the device that made it.

  Threads: main thread only, inside render commands or the renderer's frame
  steps; nothing is locked.
*/
#include "framework/zoxArray.h"
#include "framework/zoxKeyHash.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxTMap.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>

// The part of a key that is not its fields: the cached object and its age.
template <typename T>
class zoxRTCacheKey {
public:
	virtual ~zoxRTCacheKey() = default;

	// The key fields' 32-bit integer hashes combined with exclusive or.
	virtual uint32_t GetHashType() const = 0;

	// Free: nobody but the cache holds the object.
	bool IsFree() const { return m_pObject != nullptr && m_pObject->GetRefCount() == 1; }

	// A stored entry matches a probe when the fields are equal and the object
	// is free; a probe that names an object (removal) matches only that one.
	bool MatchesObject(const zoxRTCacheKey& probe) const {
		return IsFree() && (probe.m_pObject == nullptr || probe.m_pObject == m_pObject);
	}

	T* m_pObject = nullptr;
	int32_t m_iAge = 0;
	int32_t m_iMaxAge = 0;
};

class zoxTextureCacheKey : public zoxRTCacheKey<zoxRHITexture> {
public:
	zoxTextureCacheKey() = default;
	zoxTextureCacheKey(int32_t width, int32_t height, int32_t samples, int32_t levels, rhiPixelFormat_t format,
		rhiTexFilterMode_t filter)
		: m_iWidth(width), m_iHeight(height), m_iSamples(samples < 1 ? 1 : samples), m_iLevels(levels < 1 ? 1 : levels),
		  m_format(format), m_filter(filter) {}

	uint32_t GetHashType() const override {
		return zoxKeyHash::Int32(static_cast<uint32_t>(m_iWidth)) ^ zoxKeyHash::Int32(static_cast<uint32_t>(m_iHeight)) ^
			zoxKeyHash::Int32(static_cast<uint32_t>(m_iSamples)) ^ zoxKeyHash::Int32(static_cast<uint32_t>(m_iLevels)) ^
			zoxKeyHash::Int32(static_cast<uint32_t>(m_format)) ^ zoxKeyHash::Int32(static_cast<uint32_t>(m_filter));
	}

	bool SameFields(const zoxTextureCacheKey& other) const {
		return m_iWidth == other.m_iWidth && m_iHeight == other.m_iHeight && m_iSamples == other.m_iSamples &&
			m_iLevels == other.m_iLevels && m_format == other.m_format && m_filter == other.m_filter;
	}
	// Stored entry == probe (see zoxRTCacheKey::MatchesObject).
	bool operator==(const zoxTextureCacheKey& probe) const { return SameFields(probe) && MatchesObject(probe); }

	int32_t m_iWidth = 0;
	int32_t m_iHeight = 0;
	int32_t m_iSamples = 1;
	int32_t m_iLevels = 1;
	rhiPixelFormat_t m_format = RPF_RGBA8;
	rhiTexFilterMode_t m_filter = RTFM_LINEAR;
};

class zoxRenderTargetCacheKey : public zoxRTCacheKey<zoxRHIRenderTarget> {
public:
	zoxRenderTargetCacheKey() = default;
	zoxRenderTargetCacheKey(int32_t width, int32_t height, int32_t samples, uint8_t bufferFlags)
		: m_iWidth(width), m_iHeight(height), m_iSamples(samples < 1 ? 1 : samples), m_bufferFlags(bufferFlags) {}

	uint32_t GetHashType() const override {
		return zoxKeyHash::Int32(static_cast<uint32_t>(m_iWidth)) ^ zoxKeyHash::Int32(static_cast<uint32_t>(m_iHeight)) ^
			zoxKeyHash::Int32(static_cast<uint32_t>(m_iSamples)) ^ zoxKeyHash::Int32(m_bufferFlags);
	}

	bool SameFields(const zoxRenderTargetCacheKey& other) const {
		return m_iWidth == other.m_iWidth && m_iHeight == other.m_iHeight && m_iSamples == other.m_iSamples &&
			m_bufferFlags == other.m_bufferFlags;
	}
	bool operator==(const zoxRenderTargetCacheKey& probe) const { return SameFields(probe) && MatchesObject(probe); }

	int32_t m_iWidth = 0;
	int32_t m_iHeight = 0;
	int32_t m_iSamples = 1;
	uint8_t m_bufferFlags = 0;
};

// The cache's own reference to a resource.
template <typename R, typename K>
struct zoxRTCacheInfo {
	zoxRefCountPtr<R> m_pResource;
};

// Empties its cache when the device's objects are released, while the
// device that made them still exists.
class zoxRTCacheDeviceHook : public zoxRenderResource {
public:
	using release_t = void (*)(void* cache);

	zoxRTCacheDeviceHook(void* cache, release_t release) : m_pCache(cache), m_pRelease(release) {}
	void OnRHIRelease() override { m_pRelease(m_pCache); }

private:
	void* m_pCache;
	release_t m_pRelease;
};

template <typename K, typename I, typename R>
class zoxRTCache {
public:
	using map_t = zoxTMap<I, K>;

	explicit zoxRTCache(int32_t maxAge) : m_iMaxAge(maxAge), m_deviceHook(this, &ReleaseHook) {
		m_deviceHook.OnStaticInit();
	}
	~zoxRTCache() { zoxRender::Delegate.UnregisterDelegate(zoxRenderEvents::OnRestart, this); }

	zoxRTCache(const zoxRTCache&) = delete;
	zoxRTCache& operator=(const zoxRTCache&) = delete;

	// The first free entry with the request's fields, its age started again;
	// null when there is none.
	R* Find(const K& request) {
		typename map_t::node_t* node = m_map.FindNode(request);
		if (node == nullptr) {
			return nullptr;
		}
		node->m_key.m_iAge = node->m_key.m_iMaxAge;
		return node->m_key.m_pObject;
	}

	// A new entry (never merged with an equal key) holding one reference.
	void AddValue(const K& key, R* resource) {
		K stored = key;
		stored.m_pObject = resource;
		stored.m_iAge = m_iMaxAge;
		stored.m_iMaxAge = m_iMaxAge;
		I info;
		info.m_pResource = resource;
		m_map.Add(stored, static_cast<I&&>(info));
	}

	// One frame of ageing; see the header's rules.
	void UpdateCache() {
		zoxArray<K> collected;
		for (auto& node : m_map) {
			K& key = node.m_key;
			if (!key.IsFree()) {
				key.m_iAge = m_iMaxAge;
				continue;
			}
			if (key.m_iAge <= 1) {
				collected.Add(key);
			}
			key.m_iAge -= 1;
		}
		// The probe names its object, so the entry removed is the one that
		// aged out, not an equal one that was used this frame.
		for (uint32_t i = 0; i < collected.Length(); ++i) {
			m_map.RemoveValue(collected[i]);
		}
	}

	// Drops every entry; held resources live on with their holders.
	void OnRestart() { m_map.Empty(); }
	// Registers OnRestart for the renderer's "OnRestart" (once however often
	// called): the program's caches by the renderer's registration call.
	void Subscribe() {
		zoxRender::Delegate.UnregisterDelegate(zoxRenderEvents::OnRestart, this);
		zoxRender::Delegate.Register(zoxRenderEvents::OnRestart, this, &zoxRTCache::OnRestart);
	}

	int32_t MaxAge() const { return m_iMaxAge; }
	uint64_t Count() const { return m_map.Count(); }
	const map_t& Map() const { return m_map; }
	// The entry of a resource, for inspection; null when it is not cached.
	const K* FindKeyOf(const R* resource) const {
		for (const auto& node : m_map) {
			if (node.m_key.m_pObject == resource) {
				return &node.m_key;
			}
		}
		return nullptr;
	}

private:
	static void ReleaseHook(void* cache) { static_cast<zoxRTCache*>(cache)->OnRestart(); }

	map_t m_map;
	int32_t m_iMaxAge;
	zoxRTCacheDeviceHook m_deviceHook;
};

using zoxRTTextureCache_t = zoxRTCache<zoxTextureCacheKey, zoxRTCacheInfo<zoxRHITexture, zoxTextureCacheKey>,
	zoxRHITexture>;
using zoxRTRenderTargetCache_t = zoxRTCache<zoxRenderTargetCacheKey,
	zoxRTCacheInfo<zoxRHIRenderTarget, zoxRenderTargetCacheKey>, zoxRHIRenderTarget>;

// Textures: 60 frames; render targets: 80.
extern zoxRTTextureCache_t g_rtTextureCache;
extern zoxRTRenderTargetCache_t g_renderTargetCache;

namespace zoxRenderTargetCache {

inline constexpr int32_t TEXTURE_MAX_AGE = 60;
inline constexpr int32_t RENDER_TARGET_MAX_AGE = 80;

// Null when the device makes none.
zoxRHITexture* FetchTextureCache(int32_t width, int32_t height, int32_t samples, rhiPixelFormat_t format,
	rhiTexFilterMode_t filter, rhiTexClampMode_t clamp, int32_t levels);
// Sized to the current viewport.
zoxRHITexture* FetchTextureCache(int32_t samples, rhiPixelFormat_t format, rhiTexFilterMode_t filter,
	rhiTexClampMode_t clamp, int32_t levels);
// With the target's width, height and samples; null without a target.
zoxRHITexture* FetchTextureCache(zoxRHIRenderTarget* target, rhiPixelFormat_t format, rhiTexFilterMode_t filter,
	rhiTexClampMode_t clamp, int32_t levels);

// One sample; a reused target comes back without colour attachments.
zoxRHIRenderTarget* FetchRenderTargetCache(int32_t width, int32_t height, uint8_t bufferFlags);
// Sized to the current viewport.
zoxRHIRenderTarget* FetchRenderTargetCache(uint8_t bufferFlags);
// A reused target keeps its attachments. The device may lower the sample
// count; the request's count stays the key.
zoxRHIRenderTarget* FetchRenderTargetMultiSampleCache(int32_t width, int32_t height, int32_t samples,
	uint8_t bufferFlags);

// Ages both pools; once per frame.
void UpdateCache();

}
