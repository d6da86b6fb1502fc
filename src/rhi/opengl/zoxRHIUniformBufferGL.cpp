/*
 * Keeps a uniform block in zeroed local memory and in a GL buffer. When the context has uniform
 * buffers, Copy writes the local bytes and then uploads the same range, while Lock and Unlock map
 * the GL buffer itself. Otherwise Lock and Copy work on the local bytes alone.
 */
#include "rhi/opengl/zoxRHIUniformBufferGL.h"

#include "framework/zoxAssert.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"

#include <cstdlib>
#include <cstring>

using zoxGL::gl;

zoxTMap<uniformBlockIndices_t, uint32_t> g_cUniformBlockLocations;
zoxTMap<uniformBlockBindings_t, uint32_t> g_cUniformBlockBindings;

// GL may hand out a deleted program's name again, so entries left behind could describe the wrong
// program.
void zoxEmptyUniformBlockCaches() {
	g_cUniformBlockLocations.Empty();
	g_cUniformBlockBindings.Empty();
}

namespace {

bool UsesUniformBuffers() { return zoxRHI::cCtx && zoxRHI::cCtx->HasUniformBuffers(); }

zoxOpenGLBufferBase* GLBuffer(const zoxRefCountPtr<zoxRHIBuffer>& buffer) {
	return static_cast<zoxOpenGLBufferBase*>(buffer.Get());
}

}

zoxRHIUniformBufferGL::zoxRHIUniformBufferGL(zoxRHIStateGL& state, const char* name, unsigned int size,
	rBufferUsage_t usage, getMembers_t getMembers)
	: zoxRHIUniformBuffer(name, size, getMembers) {
	m_pBuffer = new zoxOpenGLUniformBuffer(state, state.m_uniformBuffers, size, 1, usage, nullptr);
	zoxAssert(m_szStructName.Length() > 0);
	zoxAssert(m_dwSize > 0);
	m_bindId = -1;
	// calloc may answer null for a size of 0, and Copy does nothing without local memory, so at
	// least one byte is requested.
	m_pEmulatedBuffer = static_cast<uint8_t*>(std::calloc(m_dwSize > 0 ? m_dwSize : 1, 1));
}

zoxRHIUniformBufferGL::~zoxRHIUniformBufferGL() {
	std::free(m_pEmulatedBuffer);
	m_pEmulatedBuffer = nullptr;
}

void* zoxRHIUniformBufferGL::Lock() {
	MarkWritten();
	if (!UsesUniformBuffers()) {
		return m_pEmulatedBuffer;
	}
	zoxAssert(m_pBuffer.RefType());
	if (!m_pBuffer.RefType()) {
		return nullptr;
	}
	zoxAssert(m_pBuffer->IsAllocated());
	if (!m_pBuffer->IsAllocated()) {
		return nullptr;
	}
	m_pMapped = m_pBuffer->Map(RBAT_WRITE_ONLY, false, 0, 0);
	return m_pMapped;
}

void zoxRHIUniformBufferGL::Unlock() {
	if (!UsesUniformBuffers()) {
		return;
	}
	// After a Lock that mapped nothing, the GL buffer is left alone.
	if (m_pBuffer.Get() && m_pBuffer->IsMapped()) {
		m_pBuffer->UnMap();
	}
	m_pMapped = nullptr;
}

void zoxRHIUniformBufferGL::Copy(const void* data, unsigned int offset, unsigned int size) {
	// A size of 0 means the whole block, so it fits only at offset 0: in a 64-byte block, offset
	// 16 leaves 48 bytes and the 64 are refused. The check below tests offset first, so its
	// unsigned subtraction cannot wrap.
	if (size == 0) {
		size = m_dwSize;
	}
	zoxAssert(m_pEmulatedBuffer);
	// Callers keep within the block; a range that does not is refused rather
	// than written past the end.
	const bool inside = offset <= m_dwSize && size <= m_dwSize - offset;
	zoxAssert(inside);
	if (!m_pEmulatedBuffer || !data || !inside) {
		return;
	}
	std::memcpy(m_pEmulatedBuffer + offset, data, size);
	MarkWritten();
	if (!UsesUniformBuffers()) {
		return;
	}
	zoxOpenGLBufferBase* buffer = GLBuffer(m_pBuffer);
	if (!buffer || !buffer->IsAllocated()) {
		return;
	}
	if (m_bindId == -1) {
		// No program using the block was bound yet (the renderer fills its
		// blocks before the first draw): the bytes still go to the buffer, so
		// the first program that binds it reads them.
		gl.BindBuffer(GL_UNIFORM_BUFFER, buffer->BufferId());
	} else {
		// Binding a range also sets the general GL_UNIFORM_BUFFER binding, which is the one
		// BufferSubData writes through.
		BindRange(m_bindId);
	}
	gl.BufferSubData(GL_UNIFORM_BUFFER, offset, size, data);
}

void zoxRHIUniformBufferGL::BindRange(int index) const {
	zoxOpenGLBufferBase* buffer = GLBuffer(m_pBuffer);
	if (!buffer || !buffer->IsAllocated()) {
		return;
	}
	gl.BindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), buffer->BufferId(), 0, m_dwSize);
}
