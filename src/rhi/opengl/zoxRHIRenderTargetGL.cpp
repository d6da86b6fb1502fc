/*
 * Draws into, reads back and copies between off-screen images held by a GL frame buffer object.
 * The constructor makes the object and its depth or stencil storage, AddColorAttachment fills
 * colour slots with a caller's texture or a renderbuffer of its own, and ReadPixels and Copy work
 * on slots that hold a texture. Methods bind the object for their own work and then put back the
 * earlier or the window's frame buffer, so callers need not bind it first. CheckStatus is the
 * exception: it judges whatever is bound.
 */
#include "rhi/opengl/zoxRHIRenderTargetGL.h"
#include "rhi/opengl/zoxRHICurrentGL.h"

#include "framework/zoxAssert.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/opengl/zoxRHITextureGL.h"

#include <algorithm>

using zoxGL::gl;

namespace {

bool ValidIndex(int index) {
	return index >= 0 && index < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS;
}

// Zeroes the caller's name after the delete, so a slot can be released twice or never filled
// without harm.
void DeleteRenderBuffer(uint32_t& name) {
	if (name != 0) {
		const GLuint glName = name;
		if (gl.DeleteRenderbuffers) {
			gl.DeleteRenderbuffers(1, &glName);
		}
		name = 0;
	}
}

}

// A null return is the success signal: CheckStatus sets the complete flag from it, so a new status
// case must return text.
const char* zoxRHIRenderTargetGL::StatusMessage(GLenum status) {
	switch (status) {
	case GL_FRAMEBUFFER_COMPLETE:
		return nullptr;
	case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
		return "zoxRHIRenderTargetGL::CheckStatus: bad attachment\n";
	case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
		return "zoxRHIRenderTargetGL::CheckStatus: attachment is missing\n";
	case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
		return "zoxRHIRenderTargetGL::CheckStatus: error with draw buffer\n";
	case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
		return "zoxRHIRenderTargetGL::CheckStatus: error with read buffer\n";
	case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
		return "zoxRHIRenderTargetGL::CheckStatus: GL_RENDERBUFFER_SAMPLES is not the same for all attached "
			   "renderbuffers\n";
	default:
		return "zoxRHIRenderTargetGL::CheckStatus: frame buffer creation didn't complete\n";
	}
}

rhiBufferMode_t zoxRHIRenderTargetGL::DepthStencilMode(unsigned char flags) {
	// The combined test has to come first, since either single bit would also match flags that
	// hold both: 6 must give the joint attachment, not stencil alone.
	if ((flags & BUFFER_DEPTH) && (flags & BUFFER_STENCIL)) {
		return RBM_DEPTH_STENCIL_ATTACHMENT;
	}
	if (flags & BUFFER_STENCIL) {
		return RBM_STENCIL_ATTACHMENT;
	}
	return RBM_DEPTH_ATTACHMENT;
}

zoxRHIRenderTargetGL::zoxRHIRenderTargetGL(zoxRHIStateGL& state, int width, int height, unsigned char bufferFlags,
	int samples)
	: m_state(state) {
	LinkInto(state.m_renderTargets);
	m_bComplete = false;
	m_bufferFlags = bufferFlags;
	m_iWidth = width;
	m_iHeight = height;
	m_iSamples = std::max(samples, 1);

	GLuint frameBuffer = 0;
	gl.GenFramebuffers(1, &frameBuffer);
	m_frameBufferID = frameBuffer;
	m_dwDepthBuffer = 0;
	state.SetDrawBuffer(RBM_NONE);
	state.SetReadBuffer(RBM_NONE);
	// A request for 16 samples on a device that allows 8 ends as 8. The colour renderbuffers use
	// the capped figure too, because GL calls a frame buffer incomplete when its attachments
	// differ in sample count.
	if (m_iSamples != 1) {
		GLint maxSamples = 1;
		gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
		m_iSamples = std::min(m_iSamples, static_cast<int>(maxSamples));
	}
	for (uint32_t& name : m_colorBuffers) {
		name = 0;
	}

	const bool depth = (bufferFlags & BUFFER_DEPTH) != 0;
	const bool stencil = (bufferFlags & BUFFER_STENCIL) != 0;
	if (depth || stencil) {
		state.SetDepthMask(1);
		GLuint renderBuffer = 0;
		gl.GenRenderbuffers(1, &renderBuffer);
		m_dwDepthBuffer = renderBuffer;
		gl.BindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
		// Stencil alone also takes the packed format, so its depth bits exist but are not
		// attached.
		const GLenum internalFormat = stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT32F;
		if (m_iSamples == 1) {
			gl.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
		} else {
			gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, m_iSamples, internalFormat, width, height);
		}
		// glFramebufferRenderbuffer acts on the bound frame buffer, so this object must be bound
		// before the attachment is made. RestoreFrameBuffer at the end undoes the bind.
		gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBufferID);
		const GLenum attachment = depth && stencil ? GL_DEPTH_STENCIL_ATTACHMENT
										   : (stencil ? GL_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderBuffer);
		gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	}
	state.RestoreFrameBuffer();
}

zoxRHIRenderTargetGL::~zoxRHIRenderTargetGL() {
	// Incomplete or never checked, the GL objects are released all the same:
	// nothing else would ever free them.
	if (m_frameBufferID != 0) {
		// Deleting a bound frame buffer makes GL fall back to name 0, which need not be the
		// window's. Switching first keeps GL and the state object in agreement.
		if (m_state.BoundFrameBuffer() == m_frameBufferID) {
			m_state.RestoreFrameBuffer();
		}
		const GLuint frameBuffer = m_frameBufferID;
		if (gl.DeleteFramebuffers) {
			gl.DeleteFramebuffers(1, &frameBuffer);
		}
		m_frameBufferID = 0;
	}
	DeleteRenderBuffer(m_dwDepthBuffer);
	for (uint32_t& name : m_colorBuffers) {
		DeleteRenderBuffer(name);
	}
	for (zoxRefCountPtr<zoxRHITexture>& texture : m_colorTextures) {
		texture = nullptr;
	}
	Unlink();
}

void zoxRHIRenderTargetGL::CheckStatus() {
	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	const char* message = StatusMessage(status);
	m_bComplete = message == nullptr;
	if (message) {
		zoxPlatform::Warn("%s", message);
	}
}

// Fills one colour slot. A texture is attached at the given mip level and format is ignored; with
// a null texture the slot gets a renderbuffer of the target's size in that format.
void zoxRHIRenderTargetGL::AddColorAttachment(int index, zoxRHITexture* texture, rhiPixelFormat_t format,
	int level) {
	zoxAssert(m_frameBufferID != 0);
	zoxAssert(index >= 0 && index < MAX_COLOR_ATTACHMENTS);
	if (m_frameBufferID == 0 || !ValidIndex(index)) {
		return;
	}
	bool madeRenderBuffer = false;
	// Storage is made once per slot: a second call with a null texture keeps the existing
	// renderbuffer, whatever its format, and merely checks the status again.
	if (!texture && m_colorBuffers[index] == 0) {
		GLuint renderBuffer = 0;
		gl.GenRenderbuffers(1, &renderBuffer);
		gl.BindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
		if (m_iSamples > 1) {
			gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, m_iSamples, TranslatePixelFormat(format), m_iWidth,
				m_iHeight);
		} else {
			gl.RenderbufferStorage(GL_RENDERBUFFER, TranslatePixelFormat(format), m_iWidth, m_iHeight);
		}
		gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
		m_colorBuffers[index] = renderBuffer;
		madeRenderBuffer = true;
	}
	const uint32_t remembered = m_state.BoundFrameBuffer();
	gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBufferID);
	// The draw buffer belongs to the frame buffer object, so the slot named here stays selected in
	// it after the old frame buffer is bound again.
	gl.DrawBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index));
	if (texture) {
		m_state.BindTexture(texture);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index),
			GetTextureDimentionalType(texture), texture->TextureId(), level);
		// The slot holds a reference, so the texture lives at least as long as it is attached.
		m_colorTextures[index] = texture;
	} else if (madeRenderBuffer) {
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index),
			GL_RENDERBUFFER, m_colorBuffers[index]);
	}
	CheckStatus();
	// A remembered name of 0 stands for the window, whose real name comes from the state.
	gl.BindFramebuffer(GL_FRAMEBUFFER, remembered != 0 ? remembered : m_state.WindowFrameBuffer());
}

void zoxRHIRenderTargetGL::RemoveColorAttachment(int index) {
	zoxAssert(m_frameBufferID != 0);
	zoxAssert(index >= 0 && index < MAX_COLOR_ATTACHMENTS);
	if (m_frameBufferID == 0 || !ValidIndex(index)) {
		return;
	}
	const uint32_t remembered = m_state.BoundFrameBuffer();
	gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBufferID);
	gl.DrawBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index));
	if (m_colorTextures[index]) {
		// Attaching texture 0 detaches the slot. The reference is dropped afterwards, because the
		// texture's type is still needed for this call.
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index),
			GetTextureDimentionalType(m_colorTextures[index].Get()), 0, 0);
		m_colorTextures[index] = nullptr;
	} else {
		// Deleting a renderbuffer attached to the bound frame buffer also detaches it, which is
		// why this object was bound above. The complete flag is not refreshed on removal.
		DeleteRenderBuffer(m_colorBuffers[index]);
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, remembered != 0 ? remembered : m_state.WindowFrameBuffer());
}

void zoxRHIRenderTargetGL::ReadAttachment(int index, void* destination) {
	const zoxRHITexture* texture = m_colorTextures[index].Get();
	const zoxRHI2DTexture* flat = texture->Get2DTexture();
	// A texture that is not 2D is read as a single row.
	const int height = flat ? flat->Height() : 1;
	gl.BindFramebuffer(GL_FRAMEBUFFER, m_frameBufferID);
	m_state.SetReadBuffer(static_cast<rhiBufferMode_t>(index + RBM_COLOR_ATTACHMENT0));
	GLint alignment = 4;
	gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	// Alignment 1 packs rows without padding: a row of 5 RGB pixels takes 15 bytes, where the
	// default of 4 would make it 16. The old value is put back below for other readers.
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.Flush();
	gl.ReadPixels(0, 0, texture->Width(), height, TranslateColorMode(texture->PixelFormat()), GL_UNSIGNED_BYTE,
		destination);
	gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
	m_state.RestoreFrameBuffer();
}

// Reads the slot's texture into the memory that *pData points at. The caller provides the room, as
// the size is not checked: 256 by 128 pixels with four channels need 131,072 bytes.
bool zoxRHIRenderTargetGL::ReadPixels(int index, void** pData) {
	if (!ValidIndex(index) || !m_colorTextures[index]) {
		return false;
	}
	// Without a destination OpenGL would write through a null pointer.
	zoxAssert(pData);
	if (!pData) {
		return false;
	}
	zoxAssert(*pData);
	if (!*pData) {
		return false;
	}
	ReadAttachment(index, *pData);
	return true;
}

bool zoxRHIRenderTargetGL::ReadPixels(int index, zoxRHIBuffer* pPixelBuffer) {
	if (!ValidIndex(index) || !m_colorTextures[index]) {
		return false;
	}
	zoxAssert(pPixelBuffer);
	if (!pPixelBuffer) {
		return false;
	}
	zoxOpenGLBufferBase* buffer = static_cast<zoxOpenGLBufferBase*>(pPixelBuffer);
	zoxAssert(buffer->Target() == GL_PIXEL_PACK_BUFFER);
	if (buffer->Target() != GL_PIXEL_PACK_BUFFER || !buffer->BindForUse()) {
		return false;
	}
	// With a pixel-pack buffer bound, GL takes the pointer as an offset, so null means the start
	// of the buffer. The unbind that follows keeps later reads into plain memory from being taken
	// as offsets.
	ReadAttachment(index, nullptr);
	m_state.BindBuffer(GL_PIXEL_PACK_BUFFER, 0, false);
	return true;
}

// Blits the whole source, or the window when source is null, over this target. The slot at index
// must hold a texture even for a depth or stencil copy, since the destination size is taken from
// it.
void zoxRHIRenderTargetGL::Copy(zoxRHIRenderTarget* source, int sourceIndex, int index, unsigned char flags) {
	if (!ValidIndex(index) || !m_colorTextures[index]) {
		return;
	}
	const GLbitfield mask = zoxRHIStateGL::TranslateBufferBit(flags);
	rhiBufferMode_t drawMode = static_cast<rhiBufferMode_t>(index + RBM_COLOR_ATTACHMENT0);
	rhiBufferMode_t readMode = static_cast<rhiBufferMode_t>(sourceIndex + RBM_COLOR_ATTACHMENT0);
	if (!(flags & BUFFER_COLOR)) {
		drawMode = DepthStencilMode(flags);
		readMode = drawMode;
	}
	uint32_t sourceFrameBuffer = 0;
	int sourceWidth = 0;
	int sourceHeight = 0;
	if (source) {
		sourceFrameBuffer = source->FrameBufferId();
		sourceWidth = source->Width();
		sourceHeight = source->Height();
	} else {
		sourceFrameBuffer = m_state.WindowFrameBuffer();
		sourceWidth = zoxGL::WindowWidth();
		sourceHeight = zoxGL::WindowHeight();
		readMode = RBM_BACK;
	}
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, sourceFrameBuffer);
	m_state.SetReadBuffer(readMode);
	GLint alignment = 4;
	gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frameBufferID);
	m_state.SetDrawBuffer(drawMode);
	const zoxRHITexture* texture = m_colorTextures[index].Get();
	const zoxRHI2DTexture* flat = texture->Get2DTexture();
	// Different sizes are scaled to fit. GL accepts depth and stencil blits only with nearest
	// filtering, so a linear filter here would break those copies.
	gl.BlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, texture->Width(), flat ? flat->Height() : 1, mask,
		GL_NEAREST);
	gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
	m_state.RestoreFrameBuffer();
}
