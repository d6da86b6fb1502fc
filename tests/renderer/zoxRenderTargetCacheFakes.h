#pragma once
// A render state that makes plain-memory textures and render targets for the
// render-target cache tests: it records every allocation, can be told to
// refuse the next one, reports a settable viewport, and the objects it makes
// log their destruction. Installed (with an initialised context) for a
// scope by ScopedFakeTargetRHI, which also empties the caches on both ends
// so no test sees another's entries.
#include "support/NullRenderState.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderTargetCache.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

#include <set>
#include <vector>

// Addresses of fake objects destroyed so far (cleared per scope).
inline std::set<const void*>& DestroyedFakes() {
	static std::set<const void*> destroyed;
	return destroyed;
}

// Copies of a render target into a fake texture so far (cleared per scope).
inline int& FakeTargetCopies() {
	static int copies = 0;
	return copies;
}

class FakeCacheTexture final : public zoxRHI2DTexture {
public:
	FakeCacheTexture(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int kept,
		int width, int height, int samples, int levels) {
		m_clampMode = clamp;
		m_filterMode = filter;
		m_pixelFormat = format;
		m_dwReserved = kept;
		m_iWidth = width;
		m_iHeight = height;
		m_iSamples = samples;
		m_iLevels = levels;
	}
	~FakeCacheTexture() override { DestroyedFakes().insert(this); }
	void UpdateRect(const unsigned char*, int, int, int, int) override {}
	void CopyRenderTarget(zoxRHIRenderTarget*, int, int, int) override { FakeTargetCopies() += 1; }
};

class FakeCacheTarget final : public zoxRHIRenderTarget {
public:
	FakeCacheTarget(int width, int height, unsigned char flags, int samples) {
		m_iWidth = width;
		m_iHeight = height;
		m_bufferFlags = flags;
		m_iSamples = samples;
		m_bComplete = true;
	}
	~FakeCacheTarget() override { DestroyedFakes().insert(this); }
	void AddColorAttachment(int index, zoxRHITexture* texture, rhiPixelFormat_t, int) override {
		if (index >= 0 && index < MAX_COLOR_ATTACHMENTS) {
			m_colorTextures[index] = texture;
		}
	}
	void RemoveColorAttachment(int index) override {
		if (index >= 0 && index < MAX_COLOR_ATTACHMENTS) {
			m_colorTextures[index] = nullptr;
		}
	}
};

class FakeTargetState : public NullRenderState {
public:
	struct textureRequest_s {
		rhiTexClampMode_t clamp;
		rhiTexFilterMode_t filter;
		rhiPixelFormat_t format;
		unsigned int kept;
		int width;
		int height;
		int samples;
		int levels;
		bool hadPixels;
	};
	struct targetRequest_s {
		int width;
		int height;
		unsigned char flags;
		int samples;
	};

	viewportRect_t GetViewPortRect() override { return viewport; }

	zoxRHITexture* Allocate2DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter,
		rhiPixelFormat_t format, unsigned int kept, int width, int height, int samples, int levels) override {
		textures.push_back({clamp, filter, format, kept, width, height, samples, levels, pixels != nullptr});
		if (refuse) {
			refuse = false;
			return nullptr;
		}
		return new FakeCacheTexture(clamp, filter, format, kept, width, height, samples, levels);
	}

	zoxRHIRenderTarget* AllocateRenderTarget(int width, int height, unsigned char flags, int samples) override {
		targets.push_back({width, height, flags, samples});
		if (refuse) {
			refuse = false;
			return nullptr;
		}
		// As the device does: no more samples than it has.
		return new FakeCacheTarget(width, height, flags, samples > maxSamples ? maxSamples : samples);
	}

	std::vector<textureRequest_s> textures;
	std::vector<targetRequest_s> targets;
	viewportRect_t viewport = {0, 0, 640, 480};
	int maxSamples = 8;
	bool refuse = false;
};

class FakeTargetContext final : public zoxRHIContext {
public:
	FakeTargetContext() { m_bInitialized = true; }
	void Init() override {}
	void Shutdown() override {}
};

class ScopedFakeTargetRHI {
public:
	ScopedFakeTargetRHI() : m_pContext(zoxRHI::cCtx), m_pState(zoxRHI::cState) {
		EmptyCaches();
		DestroyedFakes().clear();
		FakeTargetCopies() = 0;
		zoxRHI::cCtx = &context;
		zoxRHI::cState = &state;
	}
	~ScopedFakeTargetRHI() {
		EmptyCaches();
		zoxRHI::cCtx = m_pContext;
		zoxRHI::cState = m_pState;
	}
	ScopedFakeTargetRHI(const ScopedFakeTargetRHI&) = delete;
	ScopedFakeTargetRHI& operator=(const ScopedFakeTargetRHI&) = delete;

	// What a device switch makes the renderer forget: its targets and the
	// batch's device buffers (another test's device made them).
	static void EmptyCaches() {
		g_rtTextureCache.OnRestart();
		g_renderTargetCache.OnRestart();
		zoxRender::cVertexBatch->OnRestart();
	}

	FakeTargetContext context;
	FakeTargetState state;

private:
	zoxRHIContext* m_pContext;
	zoxRHIState* m_pState;
};
