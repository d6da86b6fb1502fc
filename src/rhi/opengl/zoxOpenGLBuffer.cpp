#include "rhi/opengl/zoxOpenGLBuffer.h"

#include "framework/zoxAssert.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIStateGL.h"

#include <cstring>

using zoxGL::gl;

zoxOpenGLBufferBase::zoxOpenGLBufferBase(zoxRHIStateGL& state, zoxRefResource::list_t& list, GLenum target,
	unsigned int count, unsigned int elementSize, rBufferUsage_t usage, const void* data)
	: m_state(state) {
	LinkInto(list);
	m_dwSize = count * elementSize;
	m_dwElementSize = elementSize;
	m_usageType = usage;
	m_dwTarget = target;
	if (usage != RBOU_STATIC && usage != RBOU_DYNAMIC) {
		return;
	}
	GLuint name = 0;
	gl.GenBuffers(1, &name);
	m_dwBufferId = name;
	m_state.BindBuffer(target, name, false);
	// Earlier calls' errors must not be taken for this allocation's.
	zoxGL::DrainErrors();
	m_dwGLUsage = usage == RBOU_STATIC ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
	gl.BufferData(target, m_dwSize, data, m_dwGLUsage);
	m_bMapped = false;
	if (gl.GetError() == GL_OUT_OF_MEMORY) {
		zoxAssert(0);
		DeleteGLBuffer();
		return;
	}
	m_state.BindBuffer(target, 0, false);
}

zoxOpenGLBufferBase::~zoxOpenGLBufferBase() {
	zoxAssert(this->m_bMapped == false);
	// A usage without a GL buffer never had one; only a buffer that should
	// have one (and lost it to a failed allocation) is reported.
	if (m_usageType == RBOU_STATIC || m_usageType == RBOU_DYNAMIC) {
		zoxAssert(this->IsAllocated());
	}
	if (IsAllocated()) {
		DeleteGLBuffer();
	}
	Unlink();
}

void zoxOpenGLBufferBase::DeleteGLBuffer() {
	m_state.ForgetBuffer(m_dwBufferId);
	const GLuint name = m_dwBufferId;
	if (gl.DeleteBuffers) {
		gl.DeleteBuffers(1, &name);
	}
	m_dwBufferId = 0;
	m_bMapped = false;
}

void* zoxOpenGLBufferBase::Map(rBufferAccessType_t access, bool discard, unsigned int size, unsigned int offset) {
	zoxAssert(this->m_usageType != RBOU_STATIC);
	zoxAssert(this->m_bMapped == false);
	zoxAssert(this->IsAllocated());
	// A second mapping or one without a GL buffer could only hand out an
	// address that is not this buffer's.
	if (m_bMapped || !IsAllocated()) {
		return nullptr;
	}
	if (access < RBAT_READ_ONLY || access > RBAT_READ_WRITE) {
		return nullptr;
	}
	m_state.BindBuffer(m_dwTarget, m_dwBufferId, true);
	if (size == 0 && discard) {
		gl.BufferData(m_dwTarget, m_dwSize, nullptr, m_dwGLUsage);
	}
	void* mapped = gl.MapBuffer(m_dwTarget, GL_READ_ONLY + static_cast<GLenum>(access));
	if (!mapped) {
		return nullptr;
	}
	unsigned char* result = static_cast<unsigned char*>(mapped) + offset;
	if (discard && (size != 0 || offset != 0)) {
		// Only the bytes that lie inside the buffer are zeroed.
		const unsigned int available = offset < m_dwSize ? m_dwSize - offset : 0;
		std::memset(result, 0, size < available ? size : available);
	}
	m_bMapped = true;
	return result;
}

void zoxOpenGLBufferBase::UnMap() {
	if (!m_bMapped) {
		return;
	}
	zoxAssert(this->IsAllocated());
	m_bMapped = false;
	// A draw or another buffer may have taken the target meanwhile; unmapping
	// acts on whatever is bound there, so this buffer goes back first.
	m_state.BindBuffer(m_dwTarget, m_dwBufferId, false);
	gl.UnmapBuffer(m_dwTarget);
	m_state.BindBuffer(m_dwTarget, 0, false);
}

bool zoxOpenGLBufferBase::BindForUse() {
	zoxAssert(this->m_bMapped == false);
	zoxAssert(this->IsAllocated());
	if (m_bMapped || !IsAllocated()) {
		return false;
	}
	m_state.BindBuffer(m_dwTarget, m_dwBufferId, true);
	return true;
}
