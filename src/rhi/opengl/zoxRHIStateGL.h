#pragma once
/*
  zoxRHIStateGL: the render state over OpenGL 3.2 core.

  Caches, all kept in step with the device by routing every bind through
  them:
  - the fixed-function state of the cached setters (see zoxRHIState.h);
  - the buffers bound to GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER (0 for
    none);
  - per vertex attribute (0-15) whether its array is enabled and the pointer
    last specified for it (source, element type, GL type, stride, buffer,
    normalised flag, divisor), so repeated draws with the same buffers and
    layout bind nothing and specify no pointer.

  A draw enables exactly the attributes its layout sets name and disables
  the others (resetting their divisor), so a per-instance attribute of one
  draw never leaks into the next. One vertex array object is made at each
  device start and stays bound.

  - the current texture unit and the GL texture last bound on each of the
    four units (0 for none); a texture going away is cleared from every unit;
  - the draw and read buffer modes (rhiBufferMode_t), and the frame buffer
    of the bound render target (0 when the window's is bound). Modes 7-9
    (depth, stencil, depth-and-stencil attachments) are cached but not sent:
    OpenGL takes no such draw or read buffer, and depth and stencil copies
    read those buffers anyway.

  Pixel transfers are tightly packed: Reset sets the pack and unpack
  alignment to 1 and the operations that change them put them back.

  Per-frame counters ("State Changes", "Texture Binds", "Buffer Binds",
  "Draw Calls") run from one SwapBuffers to the next; GetDebugInfo also
  counts the live resources of each kind.

  Threads: main thread only.
*/
#include "framework/zoxArray.h"
#include "framework/zoxDict.h"
#include "framework/zoxSharedPtr.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRefResource.h"

#include <GL/glcorearb.h>

#include <cstdint>

class zoxCvar;

class zoxRHIStateGL final : public zoxRHIState {
public:
	static constexpr int MAX_CLIP_PLANES = 4;
	static constexpr int MAX_VERTEX_ATTRIBUTES = RVA_MAX_ATTRIBUTES;
	static constexpr int MAX_TEXTURE_UNITS = 4;

	// What the state last specified for one vertex attribute.
	struct vertexAttributeRecord_s {
		const void* pSource = nullptr; // byte offset into the buffer, or base + offset
		int32_t elementType = 0;
		uint32_t glType = 0;
		uint32_t stride = 0;
		uint32_t bufferName = 0;
		bool normalized = false;
		uint32_t divisor = 0;
	};

	// How one element type reaches the shader.
	struct vertexElementFormat_s {
		uint32_t glType;
		int32_t components;
		bool normalized;
		bool integer; // glVertexAttribIPointer
	};
	// Null for a type outside 1-14.
	static const vertexElementFormat_s* ElementFormat(int32_t type);

	// The GL values of the render-state enumerations, with their fallbacks
	// for values outside the tables.
	static GLenum CompareFunction(int32_t function);
	static GLenum SourceBlend(int32_t blend);
	static GLenum DestinationBlend(int32_t blend);
	static GLenum CullFace(int32_t type); // 0 outside 1-3
	static GLenum PolygonMode(int32_t mode);
	static GLenum StencilOperation(int32_t operation);
	static GLbitfield TranslateBufferBit(unsigned char bits);
	static GLenum GeometryMode(int32_t type);
	// GL_NONE outside 0-9.
	static GLenum BufferMode(int32_t mode);

	zoxRHIStateGL();
	~zoxRHIStateGL();

	void Reset() override;
	void SwapBuffers() override;
	void ClearBuffer(unsigned char bits) override;
	void ForcePipelineSync() override;
	void SetClearColor(float red, float green, float blue, float alpha) override;
	void GetClearColor(float (&rgba)[4]) const override;
	void ClearTextureState() override;
	void SetBlend(bool on) override;
	void SetDepth(bool on) override;
	void SetDepthFunc(rhiCompareFunctions_t function) override;
	void SetBlendFormula(rhiSrcBlend_t source, rhiDstBlend_t destination, rhiSrcBlend_t alphaSource,
		rhiDstBlend_t alphaDestination) override;
	void SetCull(bool on) override;
	void SetCullType(rhiCullType_t type) override;
	void SetPolyMode(rhiPolyMode_t mode) override;
	void SetDepthMask(int value) override;
	void SetColorMask(int value) override;
	void SetStencilMask(int mask) override;
	void SetLineWidth(float width) override;
	void SetDepthRange(float nearValue, float farValue) override;
	void SetClearDepth(float depth) override;
	void SetActiveTexture(int unit) override;
	void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
	void SetScissorRectState(bool on) override;
	void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
	void ClearScissorRect() override;
	void SetStencil(bool on) override;
	void SetClearStencil(int value) override;
	void SetMSAA(bool on) override;
	void StartFrame() override {}
	void EndFrame() override {}
	void Suspend() override {}
	void Resume() override {}
	void SetStencilOperation(rhiCompareFunctions_t backFunction, rhiCompareFunctions_t frontFunction, int ref,
		int mask, rhiStencilOp_t backStencilFail, rhiStencilOp_t backDepthFail, rhiStencilOp_t backPass,
		rhiStencilOp_t frontStencilFail, rhiStencilOp_t frontDepthFail, rhiStencilOp_t frontPass) override;
	void ResetViewPort() override;

	zoxRHITexture* Allocate1DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter,
		rhiPixelFormat_t format, unsigned int reserved, int width) override;
	zoxRHITexture* Allocate2DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter,
		rhiPixelFormat_t format, unsigned int reserved, int width, int height, int samples, int levels) override;
	zoxRHITexture* Allocate3DTexture(const unsigned char* pixels, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter,
		rhiPixelFormat_t format, unsigned int reserved, int width, int height, int depth) override;
	zoxRHITexture* AllocateCubeMapTexture(const unsigned char** faces, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height) override;
	void BindTexture(zoxRHITexture* pTexture) override;
	void UnbindTexture(zoxRHITexture* pTexture) override;
	// A texture is going away: every unit holding it binds 0 there; the
	// active unit stays as it was.
	void ClearTextureFromCache(zoxRHITexture* pTexture);
	// A texture was bound on the active unit behind the cache's back.
	void ForgetActiveUnitTexture() { m_textureUnits[m_currentUnit] = 0; }
	int CurrentTextureUnit() const { return m_currentUnit; }
	uint32_t CachedTexture(int unit) const { return m_textureUnits[unit]; }

	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
		rBufferUsage_t usage) override;
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t usage) override;
	zoxRHIBuffer* AllocatePixelBuffer(void* data, unsigned int first, unsigned int second,
		rhiPixelFormat_t format) override;

	void DrawGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		unsigned int vertexCount, unsigned int firstVertex) override;
	void DrawIndexedGeometry(rGeometryType_t type, zoxRHIBuffer* vertexBuffer, zoxRHIBuffer* indexBuffer,
		const rhiVertexLayoutInfo_t* layout, unsigned int elementCount, unsigned int indexCount,
		unsigned int firstIndex) override;
	void DrawIndexedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		zoxRHIBuffer* indexBuffer, unsigned int indexCount, unsigned int firstIndex) override;
	void DrawInstancedGeometry(rGeometryType_t type, rhiVertexLayoutSet_t* sets, unsigned int setCount,
		zoxRHIBuffer* indexBuffer, unsigned int instanceCount, unsigned int indexCount, unsigned int firstIndex,
		unsigned int firstInstance) override;

	zoxRHIRenderTarget* AllocateRenderTarget(int width, int height, unsigned char bufferFlags, int samples) override;
	void BindRenderTarget(zoxRHIRenderTarget* target, unsigned int selection) override;
	void UnBindRenderTarget() override;

	void Flush() override;
	void CopyRenderTargets(zoxRHIRenderTarget* source, int index, unsigned char flags, int srcX0, int srcY0,
		int dstX0, int dstY0, int srcX1, int srcY1, int dstX1, int dstY1) override;
	void ReadPixelsFromFrameBuffer(void** pixels) override;
	const zoxDict& GetDebugInfo() override;
	zoxRHIOcclusionQuery* AllocateOcclusionQuery() override;
	zoxRHITimerQuery* AllocateTimerQuery() override;

	// The window's frame buffer with the back buffer for drawing and reading,
	// no target bound, the target size the window's.
	void RestoreFrameBuffer();
	void SetDrawBuffer(rhiBufferMode_t mode);
	// The bound target's texture attachments as draw buffers, packed in
	// attachment order; nothing for a target that is not the bound one.
	void SetDrawBuffer(zoxRHIRenderTarget* target);
	void SetReadBuffer(rhiBufferMode_t mode);
	rhiBufferMode_t DrawBufferMode() const { return m_drawBufferMode; }
	rhiBufferMode_t ReadBufferMode() const { return m_readBufferMode; }
	uint32_t BoundFrameBuffer() const { return m_dwBoundFrameBuffer; }
	unsigned int BoundSelection() const { return m_dwBoundSelection; }
	void CountStateChange() { m_iStateChanges += 1; }
	void CountTextureBind() { m_iTextureBinds += 1; }
	// Draw calls since the last present.
	int32_t DrawCallsThisFrame() const { return m_iDrawCalls; }
	viewportRect_t GetViewPortRect() override { return m_viewport; }

	// Switches user clip distance index (0-3) on or off.
	void ToggleClipPlane(int idx, bool on);

	// Vertex attribute state.
	void EnableVertexAttribute(rVertexAttributes_t attribute, bool enable);
	void ResetVertexAttributeState();
	void EnableVertexElement(rVertexAttributes_t attribute, rhiVertexElementType_t type, unsigned long offset,
		unsigned int stride, const void* base, unsigned int bufferName, unsigned int divisor);
	// False when a buffer of the draw is unusable (mapped or without a GL
	// buffer): the draw is then skipped.
	bool SetupDrawState(rhiVertexLayoutSet_t* pVertexLayoutSet, unsigned int setCount, zoxRHIBuffer* indexBuffer);
	// Copies every uniform block, member by member, into the current program
	// before a draw; nothing when the context has real uniform buffers.
	void CommitEmulatedUniformBuffers();

	// Uniform blocks: made once, kept in creation order for the state's life.
	zoxSharedPtr<zoxRHIUniformBuffer> AllocateUniformBuffer(const char* name, unsigned int size,
		rBufferUsage_t usage, zoxRHIUniformBuffer::getMembers_t getMembers) override;
	void AddUniformBuffer(zoxRHIUniformBuffer* block);
	zoxArray<zoxSharedPtr<zoxRHIUniformBuffer>>& UniformBufferList() { return m_uniformBufferList; }

	// The buffer bindings as far as the state knows them.
	uint32_t CachedArrayBuffer() const { return m_dwArrayBuffer; }
	uint32_t CachedElementBuffer() const { return m_dwElementBuffer; }
	// Binds name to target through the caches of the array and element
	// targets; counts one buffer bind when countBind is set.
	void BindBuffer(GLenum target, uint32_t name, bool countBind);
	// A buffer object is going away: a cached binding naming it becomes 0.
	void ForgetBuffer(uint32_t name);
	void CountBufferBind() { m_iBufferBinds += 1; }

	bool VertexAttributeEnabled(int index) const { return m_vertexAttributes[index]; }
	const vertexAttributeRecord_s& VertexAttributeRecord(int index) const { return m_vertexAttributeRecords[index]; }

	uint64_t FrameNumber() const override { return m_qwFrameNumber; }
	bool ScissorTestOn() const { return m_bScissor; }
	viewportRect_t ScissorRect() const { return m_scissor; }
	int32_t TargetWidth() const { return m_iTargetWidth; }
	int32_t TargetHeight() const { return m_iTargetHeight; }
	uint32_t WindowFrameBuffer() const { return m_dwWindowFrameBuffer; }

	// The resource lists every GPU object of a kind links into.
	zoxRefResource::list_t m_occlusionQueries;
	zoxRefResource::list_t m_timerQueries;
	zoxRefResource::list_t m_renderTargets;
	zoxRefResource::list_t m_vertexBuffers;
	zoxRefResource::list_t m_indexBuffers;
	zoxRefResource::list_t m_pixelBuffers;
	zoxRefResource::list_t m_uniformBuffers;
	// Not among the debug figures.
	zoxRefResource::list_t m_textures;

private:
	// The indexed and instanced draws' common start: the program check, the
	// assertions and the draw state. Answers the GL index type and byte
	// offset, and the index count to draw; false when the draw is skipped.
	bool PrepareIndexedDraw(rhiVertexLayoutSet_t* sets, unsigned int nLayouts, zoxRHIBuffer* pIndexBuffer,
		unsigned int& indexCount, unsigned int firstIndex, GLenum& indexType, uintptr_t& byteOffset);
	// Binds the default program when none is current; false when there is
	// still none.
	bool EnsureProgram();
	void DisableVertexAttributeArray(int index);

	bool m_bBlend = false;
	int32_t m_blendSource = RSB_SRC_ALPHA;
	int32_t m_blendDestination = RDB_ONE_MINUS_SRC_ALPHA;
	int32_t m_blendAlphaSource = RSB_ZERO;
	int32_t m_blendAlphaDestination = RDB_ZERO;
	bool m_bDepth = false;
	float m_fClearDepth = 1.0f;
	float m_clearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
	int32_t m_depthFunction = RCF_LEQUAL;
	int32_t m_polyMode = RPM_FILL;
	int32_t m_iDepthMask = 1;
	bool m_bStencil = false;
	int32_t m_iStencilMask = 0;
	int32_t m_backStencilFunction = RCF_ALWAYS;
	int32_t m_frontStencilFunction = RCF_ALWAYS;
	int32_t m_iStencilRefMask = -1;
	int32_t m_backStencilOps[3] = {RSO_KEEP, RSO_KEEP, RSO_KEEP};
	int32_t m_frontStencilOps[3] = {RSO_KEEP, RSO_KEEP, RSO_KEEP};
	bool m_bCull = true;
	bool m_bScissor = false;
	bool m_bMSAA = false;
	int32_t m_iColorMask = 1;
	int32_t m_cullType = RCT_BACK;
	bool m_clipPlanes[MAX_CLIP_PLANES] = {};
	viewportRect_t m_viewport = {0, 0, 0, 0};
	viewportRect_t m_scissor = {0, 0, 0, 0};
	int32_t m_iTargetWidth = 0;
	int32_t m_iTargetHeight = 0;
	uint64_t m_qwFrameNumber = 0;
	int32_t m_iTextureBinds = 0;
	int32_t m_iStateChanges = 0;
	int32_t m_iDrawCalls = 0;
	int32_t m_iBufferBinds = 0;
	uint32_t m_dwWindowFrameBuffer = 0;
	uint32_t m_dwVertexArray = 0;
	uint32_t m_dwBoundFrameBuffer = 0;
	unsigned int m_dwBoundSelection = 0;
	rhiBufferMode_t m_drawBufferMode = RBM_BACK;
	rhiBufferMode_t m_readBufferMode = RBM_BACK;
	int m_currentUnit = 0;
	uint32_t m_textureUnits[MAX_TEXTURE_UNITS] = {};

	bool m_vertexAttributes[MAX_VERTEX_ATTRIBUTES] = {};
	vertexAttributeRecord_s m_vertexAttributeRecords[MAX_VERTEX_ATTRIBUTES];
	uint32_t m_dwArrayBuffer = 0;
	uint32_t m_dwElementBuffer = 0;

	zoxDict m_debugInfo;
	zoxArray<zoxSharedPtr<zoxRHIUniformBuffer>> m_uniformBufferList;
};

// "Syncs CPU by stalling until GPU has finished executing commands ..."
extern zoxCvar r_gl_forcePipelineSync;
