#pragma once
/*
  zoxRHIRenderTarget: an off-screen frame buffer with up to four colour
  attachments (each a two-dimensional texture or a renderbuffer) and an
  optional depth or depth-and-stencil buffer fixed when the target is made.

  - Made by the render state (AllocateRenderTarget) with a reference count of
    0 and held through zoxRefCountPtr; each texture attachment holds a
    reference to its texture.
  - Buffer flags (1 colour, 2 depth, 4 stencil) say which buffers the state's
    BindAndClearRenderTarget clears; copy masks use the same bits.
  - Only texture attachments are drawn to, read back and copied; a
    renderbuffer attachment merely completes the frame buffer.
  - Reading back and copying end with the window's frame buffer bound and no
    target bound, whatever was bound before.
  - An incomplete frame buffer is reported as a warning and the target is
    marked incomplete; it can still be bound.

  Threads: main thread only; the game thread reaches targets through render
  commands.
*/
#include "framework/zoxRefCountPtr.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>

class zoxRHIBuffer;

// Draw and read buffer modes; 3-6 are colour attachments 0-3 (attachment + 3).
enum rhiBufferMode_t : int32_t {
	RBM_NONE = 0,
	RBM_FRONT = 1,
	RBM_BACK = 2,
	RBM_COLOR_ATTACHMENT0 = 3,
	RBM_COLOR_ATTACHMENT1 = 4,
	RBM_COLOR_ATTACHMENT2 = 5,
	RBM_COLOR_ATTACHMENT3 = 6,
	RBM_DEPTH_ATTACHMENT = 7,
	RBM_STENCIL_ATTACHMENT = 8,
	RBM_DEPTH_STENCIL_ATTACHMENT = 9,
};

class zoxRHIRenderTarget : public zoxRefResource {
public:
	static constexpr int MAX_COLOR_ATTACHMENTS = 4;
	static constexpr unsigned char BUFFER_COLOR = 1;
	static constexpr unsigned char BUFFER_DEPTH = 2;
	static constexpr unsigned char BUFFER_STENCIL = 4;

	~zoxRHIRenderTarget() override = default;

	// index 0-3. With a texture it is attached at level; without one a
	// renderbuffer of format is made (once) and attached.
	virtual void AddColorAttachment(int index, zoxRHITexture* texture, rhiPixelFormat_t format, int level) {}
	virtual void RemoveColorAttachment(int index) {}
	virtual void AddDepthAttachement() {}
	virtual void RemoveDepthAttachment() {}
	// The texture at index as unsigned bytes in its format's channels, into
	// *pixels (texture width × height × channels bytes). False when nothing
	// was read (no texture there).
	virtual bool ReadPixels(int index, void** pixels) { return false; }
	// The same into a pixel buffer, written from its start.
	virtual bool ReadPixels(int index, zoxRHIBuffer* pixelBuffer) { return false; }
	// Blits source's attachment sourceIndex (the window's back buffer without
	// a source) over the whole texture at index; flags choose the buffers.
	virtual void Copy(zoxRHIRenderTarget* source, int sourceIndex, int index, unsigned char flags) {}

	bool IsComplete() const { return m_bComplete; }
	unsigned char BufferFlags() const { return m_bufferFlags; }
	int Width() const { return m_iWidth; }
	int Height() const { return m_iHeight; }
	int Samples() const { return m_iSamples; }
	uint32_t DepthRenderBuffer() const { return m_dwDepthBuffer; }
	uint32_t FrameBufferId() const { return m_frameBufferID; }
	// Null outside 0-3 or without a texture there.
	zoxRHITexture* ColorTexture(int index) const {
		return index >= 0 && index < MAX_COLOR_ATTACHMENTS ? m_colorTextures[index].Get() : nullptr;
	}
	uint32_t ColorRenderBuffer(int index) const {
		return index >= 0 && index < MAX_COLOR_ATTACHMENTS ? m_colorBuffers[index] : 0;
	}

protected:
	bool m_bComplete = false;
	unsigned char m_bufferFlags = 0;
	int m_iWidth = 0;
	int m_iHeight = 0;
	int m_iSamples = 1;
	uint32_t m_dwDepthBuffer = 0;
	uint32_t m_frameBufferID = 0;
	zoxRefCountPtr<zoxRHITexture> m_colorTextures[MAX_COLOR_ATTACHMENTS];
	uint32_t m_colorBuffers[MAX_COLOR_ATTACHMENTS] = {};
};
