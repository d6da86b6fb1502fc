/*
 * Lets rendering code run through the whole render interface with no graphics device behind it.
 * Calls that set state or draw drop their arguments, so nothing set through one call can be read
 * back through another: the getters answer fixed values instead. Since no call depends on an
 * earlier one, frames, bindings and draws may come in whatever order a test needs. A derived fake
 * overrides the calls it watches and inherits these answers for the rest.
 */
#pragma once
// A render state without a device: every operation does nothing and every
// factory answers null. Fakes derive from it and record only what their test
// watches; the interface itself has no bodies, so a real back end that misses
// an operation does not build.
#include "framework/zoxDict.h"
#include "rhi/zoxRHIState.h"

// Declares no fields of its own, so a derived fake has no state here to set up or to clear between
// tests.
class NullRenderState : public zoxRHIState {
public:
	void Reset() override {}
	void SwapBuffers() override {}
	void ClearBuffer(unsigned char) override {}
	void ForcePipelineSync() override {}
	void SetClearColor(float, float, float, float) override {}
	void SetViewport(int32_t, int32_t, int32_t, int32_t) override {}
	void StartFrame() override {}
	void EndFrame() override {}
	void ResetViewPort() override {}
	void Flush() override {}
	// Never counts: a double stays in one frame.
	uint64_t FrameNumber() const override { return 0; }
	// Gives opaque black whatever SetClearColor was passed. All four components are written, so
	// the caller's array need not be initialised.
	void GetClearColor(float (&rgba)[4]) const override {
		rgba[0] = rgba[1] = rgba[2] = 0.0f;
		rgba[3] = 1.0f;
	}
	void ClearTextureState() override {}
	void SetBlend(bool on) override {}
	void SetDepth(bool on) override {}
	void SetDepthFunc(rhiCompareFunctions_t function) override {}
	void SetBlendFormula(rhiSrcBlend_t source, rhiDstBlend_t destination, rhiSrcBlend_t alphaSource,
		rhiDstBlend_t alphaDestination) override {}
	void SetCull(bool on) override {}
	void SetCullType(rhiCullType_t type) override {}
	void SetPolyMode(rhiPolyMode_t mode) override {}
	void SetDepthMask(int value) override {}
	void SetColorMask(int value) override {}
	void SetStencilMask(int mask) override {}
	void SetLineWidth(float width) override {}
	void SetDepthRange(float nearValue, float farValue) override {}
	void SetClearDepth(float depth) override {}
	void SetActiveTexture(int unit) override {}
	void SetScissorRectState(bool on) override {}
	void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override {}
	void ClearScissorRect() override {}
	void SetStencil(bool on) override {}
	void SetClearStencil(int value) override {}
	void SetMSAA(bool on) override {}
	void Suspend() override {}
	void Resume() override {}
	void SetStencilOperation(rhiCompareFunctions_t backFunction, rhiCompareFunctions_t frontFunction, int ref,
		int mask, rhiStencilOp_t backStencilFail, rhiStencilOp_t backDepthFail, rhiStencilOp_t backPass,
		rhiStencilOp_t frontStencilFail, rhiStencilOp_t frontDepthFail, rhiStencilOp_t frontPass) override {}
	// Pixels are not read and the sizes are not checked, so the answer is null for valid and
	// invalid arguments alike. Code under test that uses the texture it asked for needs a fake
	// that overrides the factory.
	zoxRHITexture* Allocate1DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width) override {
		return nullptr;
	}
	zoxRHITexture* Allocate2DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int samples,
		int levels) override {
		return nullptr;
	}
	zoxRHITexture* Allocate3DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int depth) override {
		return nullptr;
	}
	zoxRHITexture* AllocateCubeMapTexture(const unsigned char** faces, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height) override {
		return nullptr;
	}
	// The pointer is never followed, so the null a texture factory above returns can be passed
	// straight back in.
	void BindTexture(zoxRHITexture* texture) override {}
	void UnbindTexture(zoxRHITexture* texture) override {}
	// The data is neither read nor copied, and ownership of it stays with the caller.
	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
		rBufferUsage_t usage) override {
		return nullptr;
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t usage) override {
		return nullptr;
	}
	zoxRHIBuffer* AllocatePixelBuffer(void* data, unsigned int first, unsigned int second,
		rhiPixelFormat_t format) override {
		return nullptr;
	}
	// An empty shared pointer stands for null here, and getMembers is never called.
	zoxSharedPtr<zoxRHIUniformBuffer> AllocateUniformBuffer(const char* name, unsigned int size,
		rBufferUsage_t usage, zoxRHIUniformBuffer::getMembers_t getMembers) override {
		return zoxSharedPtr<zoxRHIUniformBuffer>();
	}
	void DrawGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		unsigned int vertexCount, unsigned int firstVertex) override {}
	// Two overloads share this name. A derived class that overrides just one hides the other for
	// calls made through the derived type, though calls through the interface still reach both.
	void DrawIndexedGeometry(rGeometryType_t type, zoxRHIBuffer* vertexBuffer, zoxRHIBuffer* indexBuffer,
		const rhiVertexLayoutInfo_t* layout, unsigned int elementCount, unsigned int indexCount,
		unsigned int firstIndex) override {}
	void DrawIndexedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		zoxRHIBuffer* indexBuffer, unsigned int indexCount, unsigned int firstIndex) override {}
	void DrawInstancedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		zoxRHIBuffer* indexBuffer, unsigned int instanceCount, unsigned int indexCount, unsigned int firstIndex,
		unsigned int firstInstance) override {}
	zoxRHIRenderTarget* AllocateRenderTarget(int width, int height, unsigned char bufferFlags, int samples) override {
		return nullptr;
	}
	void BindRenderTarget(zoxRHIRenderTarget* target, unsigned int selection) override {}
	void UnBindRenderTarget() override {}
	void CopyRenderTargets(zoxRHIRenderTarget* source, int index, unsigned char flags, int srcX0, int srcY0,
		int dstX0, int dstY0, int srcX1, int srcY1, int dstX1, int dstY1) override {}
	// The pointer behind pixels is left as it was, so a caller that inspects it afterwards must
	// have set it beforehand.
	void ReadPixelsFromFrameBuffer(void** pixels) override {}
	zoxRHIOcclusionQuery* AllocateOcclusionQuery() override { return nullptr; }
	zoxRHITimerQuery* AllocateTimerQuery() override { return nullptr; }
	// Width and height are both zero, so code that divides by either to get an aspect ratio or a
	// scale needs an override with a real size.
	viewportRect_t GetViewPortRect() override { return viewportRect_t{0, 0, 0, 0}; }
	const zoxDict& GetDebugInfo() override {
		// Static because the method returns a reference, which must outlive the call. The one
		// dictionary is shared by all instances and stays empty, as callers get it as const.
		static const zoxDict empty;
		return empty;
	}
};
