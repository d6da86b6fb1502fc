#pragma once
/*
  zoxRHIState: the render state of the graphics device, reached through
  zoxRHI::cState. It caches the fixed-function state so that a setter which
  would change nothing makes no graphics call, counts per frame the state
  changes, buffer binds, texture binds and draws that remain, presents
  frames, and is the factory of every GPU resource: buffers, textures
  (zoxRHITexture.h), render targets (zoxRHIRenderTarget.h) and queries
  (zoxRHIQuery.h). It keeps which texture is bound on each of its four
  texture units and which draw and read buffers are current, so binding
  what is already bound costs nothing.

  - Reset runs at every device start (also after a video restart): the cache
    and the device go back to the known state (blend, depth and stencil tests
    off, back faces culled, clear colour black, viewport over the window) and
    every buffer of the window is cleared.
  - Cached setters (SetBlend, SetDepth, SetDepthFunc, SetBlendFormula,
    SetCull, SetCullType, SetPolyMode, SetDepthMask, SetColorMask,
    SetStencilMask, SetClearDepth, SetScissorRectState, SetStencil, SetMSAA,
    SetStencilOperation) count one state change when they call the device.
    SetClearColor, SetLineWidth, SetDepthRange, SetClearStencil and
    SetViewport always call it.
  - Scissor: SetScissorRect does nothing while the test is off; the cached
    rectangle is used when the test is switched on. ClearBuffer(bits) always
    clears the whole current target (bits 1 colour, 2 depth, 4 stencil) and
    leaves the scissor state as it was.
  - SwapBuffers presents the window's back buffer, advances the frame
    number and zeroes the per-frame counters.
  - Draws take the layout sets of zoxRHIBuffer.h; the indexed and instanced
    draws bind the default program when none is current.
  - Every operation is pure but BindAndClearRenderTarget, which is made of
    the others: a back end that misses one does not build. The OpenGL device
    does nothing in those it does not need (the frame brackets, Suspend and
    Resume); test doubles start from a null device that does nothing in all.

  Threads: main thread only; the game thread reaches it through render
  commands.
*/
#include "rhi/zoxRHIBuffer.h"
#include "rhi/zoxRHITexture.h"
#include "rhi/zoxRHIUniformBuffer.h"
#include "rhi/zoxRHI.h"
#include "framework/zoxSharedPtr.h"

#include <cstdint>

class zoxDict;
class zoxRHIOcclusionQuery;
class zoxRHIRenderTarget;
class zoxRHITimerQuery;

enum rhiCompareFunctions_t : int32_t {
	RCF_LEQUAL = 0,
	RCF_GEQUAL = 1,
	RCF_EQUAL = 2,
	RCF_NOTEQUAL = 3,
	RCF_GREATER = 4,
	RCF_LESS = 5,
	RCF_ALWAYS = 6,
	RCF_NEVER = 7,
};

enum rhiSrcBlend_t : int32_t {
	RSB_ZERO = 0,
	RSB_ONE = 1,
	RSB_DST_COLOR = 2,
	RSB_ONE_MINUS_DST_COLOR = 3,
	RSB_SRC_ALPHA = 4,
	RSB_ONE_MINUS_SRC_ALPHA = 5,
	RSB_DST_ALPHA = 6,
	RSB_ONE_MINUS_DST_ALPHA = 7,
};

enum rhiDstBlend_t : int32_t {
	RDB_ZERO = 0,
	RDB_ONE = 1,
	RDB_SRC_COLOR = 2,
	RDB_ONE_MINUS_SRC_COLOR = 3,
	RDB_SRC_ALPHA = 4,
	RDB_ONE_MINUS_SRC_ALPHA = 5,
	RDB_DST_ALPHA = 6,
	RDB_ONE_MINUS_DST_ALPHA = 7,
};

enum rhiCullType_t : int32_t {
	RCT_FRONT = 1,
	RCT_BACK = 2,
	RCT_FRONT_AND_BACK = 3,
};

enum rhiPolyMode_t : int32_t {
	RPM_FILL = 0,
	RPM_LINE = 1,
	RPM_POINT = 2,
};

enum rhiStencilOp_t : int32_t {
	RSO_REPLACE = 0,
	RSO_KEEP = 1,
	RSO_INCR = 2,
	RSO_DECR = 3,
	RSO_ZERO = 4,
};

class zoxRHIState {
public:
	static constexpr unsigned char BUFFER_COLOR = 1;
	static constexpr unsigned char BUFFER_DEPTH = 2;
	static constexpr unsigned char BUFFER_STENCIL = 4;
	static constexpr unsigned char BUFFER_ALL = 7;

	struct viewportRect_t {
		int32_t x;
		int32_t y;
		int32_t width;
		int32_t height;
	};

	virtual void Reset() = 0;
	virtual void SwapBuffers() = 0;
	// Presented frames: each SwapBuffers adds one, Reset starts again at 0.
	// Per-frame users compare it with the value they last saw to notice a new
	// frame.
	virtual uint64_t FrameNumber() const = 0;
	virtual void ClearBuffer(unsigned char bits) = 0;
	// Waits for the GPU to finish when r_gl_forcePipelineSync is set.
	virtual void ForcePipelineSync() = 0;
	virtual void SetClearColor(float red, float green, float blue, float alpha) = 0;
	// The colour of the last SetClearColor (opaque black before the first),
	// so that a pass clearing a target of its own can put it back.
	virtual void GetClearColor(float (&rgba)[4]) const = 0;
	// Unit 0 active, nothing bound on any unit.
	virtual void ClearTextureState() = 0;
	virtual void SetBlend(bool on) = 0;
	virtual void SetDepth(bool on) = 0;
	virtual void SetDepthFunc(rhiCompareFunctions_t function) = 0;
	virtual void SetBlendFormula(rhiSrcBlend_t source, rhiDstBlend_t destination, rhiSrcBlend_t alphaSource,
		rhiDstBlend_t alphaDestination) = 0;
	virtual void SetCull(bool on) = 0;
	virtual void SetCullType(rhiCullType_t type) = 0;
	virtual void SetPolyMode(rhiPolyMode_t mode) = 0;
	// The device's mask is on exactly when value is 1.
	virtual void SetDepthMask(int value) = 0;
	virtual void SetColorMask(int value) = 0;
	virtual void SetStencilMask(int mask) = 0;
	virtual void SetLineWidth(float width) = 0;
	virtual void SetDepthRange(float nearValue, float farValue) = 0;
	virtual void SetClearDepth(float depth) = 0;
	// Units 0-3; any other unit is ignored.
	virtual void SetActiveTexture(int unit) = 0;
	virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
	virtual void SetScissorRectState(bool on) = 0;
	virtual void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
	// The scissor rectangle over the whole current target.
	virtual void ClearScissorRect() = 0;
	virtual void SetStencil(bool on) = 0;
	virtual void SetClearStencil(int value) = 0;
	virtual void SetMSAA(bool on) = 0;
	virtual void StartFrame() = 0;
	virtual void EndFrame() = 0;
	// The window was minimised / restored.
	virtual void Suspend() = 0;
	virtual void Resume() = 0;
	// Only ref AND mask is compared with the cache.
	virtual void SetStencilOperation(rhiCompareFunctions_t backFunction, rhiCompareFunctions_t frontFunction, int ref,
		int mask, rhiStencilOp_t backStencilFail, rhiStencilOp_t backDepthFail, rhiStencilOp_t backPass,
		rhiStencilOp_t frontStencilFail, rhiStencilOp_t frontDepthFail, rhiStencilOp_t frontPass) = 0;
	// The viewport over the whole window.
	virtual void ResetViewPort() = 0;

	// Textures answer with a reference count of 0 (see zoxRHITexture.h).
	// reserved is a word the caller keeps on the texture (Reserved()): the
	// device never reads it, the 1D and 2D kinds keep it (3D and cube maps
	// keep 0); the render-target cache passes 1 to mark its textures, other
	// callers 0. faces: +X, -X, +Y, -Y, +Z, -Z.
	virtual zoxRHITexture* Allocate1DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width) = 0;
	virtual zoxRHITexture* Allocate2DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int samples,
		int levels) = 0;
	virtual zoxRHITexture* Allocate3DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int depth) = 0;
	virtual zoxRHITexture* AllocateCubeMapTexture(const unsigned char** faces, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height) = 0;
	// On the active unit, through the unit cache.
	virtual void BindTexture(zoxRHITexture* texture) = 0;
	virtual void UnbindTexture(zoxRHITexture* texture) = 0;

	// Buffers answer with a reference count of 0. data may be null (storage
	// without contents). An index size of 2 means 16-bit indices, any other
	// 32-bit ones.
	virtual zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
		rBufferUsage_t usage) = 0;
	virtual zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t usage) = 0;
	// A pixel-pack buffer of first × second pixels of format (tightly packed
	// rows of second pixels), for reading render targets back.
	virtual zoxRHIBuffer* AllocatePixelBuffer(void* data, unsigned int first, unsigned int second,
		rhiPixelFormat_t format) = 0;

	// A uniform block (see zoxRHIUniformBuffer.h), kept in the state's list
	// of blocks for the state's life; null where the device has none.
	virtual zoxSharedPtr<zoxRHIUniformBuffer> AllocateUniformBuffer(const char* name, unsigned int size,
		rBufferUsage_t usage, zoxRHIUniformBuffer::getMembers_t getMembers) = 0;

	// Draws count one draw call each. An index count of 0 draws the whole
	// index buffer; firstIndex counts indices, not bytes.
	virtual void DrawGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		unsigned int vertexCount, unsigned int firstVertex) = 0;
	virtual void DrawIndexedGeometry(rGeometryType_t type, zoxRHIBuffer* vertexBuffer, zoxRHIBuffer* indexBuffer,
		const rhiVertexLayoutInfo_t* layout, unsigned int elementCount, unsigned int indexCount,
		unsigned int firstIndex) = 0;
	virtual void DrawIndexedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		zoxRHIBuffer* indexBuffer, unsigned int indexCount, unsigned int firstIndex) = 0;
	virtual void DrawInstancedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		zoxRHIBuffer* indexBuffer, unsigned int instanceCount, unsigned int indexCount, unsigned int firstIndex,
		unsigned int firstInstance) = 0;

	// Render targets (see zoxRHIRenderTarget.h). selection: bit i draws to
	// colour attachment i (textures only); a target already bound with the
	// same selection, or a selection naming no texture, changes nothing.
	virtual zoxRHIRenderTarget* AllocateRenderTarget(int width, int height, unsigned char bufferFlags, int samples) = 0;
	virtual void BindRenderTarget(zoxRHIRenderTarget* target, unsigned int selection) = 0;
	// Binds, then clears the target's own buffers to the colour.
	virtual void BindAndClearRenderTarget(zoxRHIRenderTarget* target, float red, float green, float blue, float alpha,
		unsigned int selection);
	virtual void UnBindRenderTarget() = 0;

	virtual void Flush() = 0;
	// Blits the source's attachment index into the window's frame buffer;
	// corners below 1 take the window's (source) and the target's
	// (destination) size.
	virtual void CopyRenderTargets(zoxRHIRenderTarget* source, int index, unsigned char flags, int srcX0, int srcY0,
		int dstX0, int dstY0, int srcX1, int srcY1, int dstX1, int dstY1) = 0;
	// The viewport's pixels of the current read buffer as RGBA bytes
	// (viewport width × height × 4 bytes).
	virtual void ReadPixelsFromFrameBuffer(void** pixels) = 0;
	// The frame's counters and the live resources, as text figures.
	virtual const zoxDict& GetDebugInfo() = 0;
	// Queries (see zoxRHIQuery.h) answer with a reference count of 0.
	virtual zoxRHIOcclusionQuery* AllocateOcclusionQuery() = 0;
	virtual zoxRHITimerQuery* AllocateTimerQuery() = 0;
	virtual viewportRect_t GetViewPortRect() = 0;

protected:
	~zoxRHIState() = default;
};

namespace zoxRHI {

// The render state's viewport; all zero before there is a state.
inline zoxRHIState::viewportRect_t CurrentViewport() {
	return cState ? cState->GetViewPortRect() : zoxRHIState::viewportRect_t{0, 0, 0, 0};
}

}
