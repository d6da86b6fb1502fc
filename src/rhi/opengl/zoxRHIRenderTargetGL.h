#pragma once
/*
  zoxRHIRenderTargetGL: a render target over a GL frame buffer object.

  - Made with its depth buffer: flags with depth and stencil (6) give a
    GL_DEPTH24_STENCIL8 renderbuffer at the depth-and-stencil attachment,
    stencil alone (4) GL_DEPTH24_STENCIL8 at the stencil attachment, depth
    alone (2) GL_DEPTH_COMPONENT32F at the depth attachment. Samples below 1
    count as 1 and are capped at GL_MAX_SAMPLES.
  - AddColorAttachment checks the frame buffer and prints a warning naming
    what is wrong when it is incomplete; the complete flag follows the last
    check.
  - Destruction releases the frame buffer and every renderbuffer, complete
    or not, and drops the attachment references; a target destroyed while
    bound leaves the window's frame buffer bound.

  Threads: main thread only.
*/
#include "rhi/zoxRHIRenderTarget.h"

#include <GL/glcorearb.h>

class zoxRHIStateGL;

class zoxRHIRenderTargetGL final : public zoxRHIRenderTarget {
public:
	zoxRHIRenderTargetGL(zoxRHIStateGL& state, int width, int height, unsigned char bufferFlags, int samples);
	~zoxRHIRenderTargetGL() override;

	void AddColorAttachment(int index, zoxRHITexture* texture, rhiPixelFormat_t format, int level) override;
	void RemoveColorAttachment(int index) override;
	bool ReadPixels(int index, void** pData) override;
	bool ReadPixels(int index, zoxRHIBuffer* pPixelBuffer) override;
	void Copy(zoxRHIRenderTarget* source, int sourceIndex, int index, unsigned char flags) override;

	// Checks the bound frame buffer; warns and clears the complete flag when
	// it is incomplete.
	void CheckStatus();
	// The warning for a frame-buffer status; null for GL_FRAMEBUFFER_COMPLETE.
	static const char* StatusMessage(GLenum status);
	// The read or draw buffer mode of a depth or stencil copy: 9 both, 8
	// stencil, 7 otherwise.
	static rhiBufferMode_t DepthStencilMode(unsigned char flags);

private:
	// Reads the colour attachment at index into a destination (a pointer, or
	// an offset into the bound pixel-pack buffer).
	void ReadAttachment(int index, void* destination);

	zoxRHIStateGL& m_state;
};
