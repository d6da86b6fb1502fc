#pragma once
/*
  zoxOpenGLBuffer: a GL buffer object behind zoxRHIBuffer, one template
  instance per GL target (array, element array, pixel pack, uniform).

  - Made by the render state with the list of its kind, an element count and
    size, a usage and optional contents. Usage 0 is GL_STATIC_DRAW, 1
    GL_DYNAMIC_DRAW; any other usage makes no GL object (name 0), and so
    does running out of GPU memory (which also fails an assertion).
  - IsAllocated: a GL object exists. Mapping, drawing with and destroying a
    buffer that has none are faults the assertions report.
  - Binding goes through the state's cached array and element bindings, so
    the state never believes a deleted or re-bound buffer is still bound.

  Threads: main thread only.
*/
#include "rhi/zoxRHIBuffer.h"

#include <GL/glcorearb.h>

#include <cstdint>

class zoxRHIStateGL;

class zoxOpenGLBufferBase : public zoxRHIBuffer {
public:
	zoxOpenGLBufferBase(zoxRHIStateGL& state, zoxRefResource::list_t& list, GLenum target, unsigned int count,
		unsigned int elementSize, rBufferUsage_t usage, const void* data);
	~zoxOpenGLBufferBase() override;

	void* Map(rBufferAccessType_t access, bool discard, unsigned int size, unsigned int offset) override;
	void UnMap() override;
	bool IsMapped() const override { return m_bMapped; }

	bool IsAllocated() const override { return m_dwBufferId != 0; }
	uint32_t BufferId() const { return m_dwBufferId; }
	uint32_t Size() const { return m_dwSize; }
	uint32_t ElementSize() const { return m_dwElementSize; }
	void SetElementSize(uint32_t elementSize) { m_dwElementSize = elementSize; }
	rBufferUsage_t Usage() const { return m_usageType; }
	uint32_t Target() const { return m_dwTarget; }
	uint32_t GLUsage() const { return m_dwGLUsage; }

	// Binds to the buffer's own target for a draw or a read (asserting that it
	// exists and is not mapped), through the state's caches.
	bool BindForUse(); // false (nothing bound) when unusable

private:
	// Deletes the GL object, clearing any cached binding that names it.
	void DeleteGLBuffer();

	zoxRHIStateGL& m_state;
	uint32_t m_dwBufferId = 0;
	uint32_t m_dwSize = 0;
	uint32_t m_dwElementSize = 0;
	rBufferUsage_t m_usageType = RBOU_STATIC;
	uint32_t m_dwTarget = 0;
	bool m_bMapped = false;
	uint32_t m_dwGLUsage = 0;
};

template <typename Base, GLenum TARGET>
class zoxOpenGLBuffer final : public Base {
public:
	static constexpr GLenum GL_TARGET = TARGET;

	zoxOpenGLBuffer(zoxRHIStateGL& state, zoxRefResource::list_t& list, unsigned int count, unsigned int elementSize,
		rBufferUsage_t usage, const void* data)
		: Base(state, list, TARGET, count, elementSize, usage, data) {}
};

using zoxOpenGLVertexBuffer = zoxOpenGLBuffer<zoxOpenGLBufferBase, GL_ARRAY_BUFFER>;
using zoxOpenGLIndexBuffer = zoxOpenGLBuffer<zoxOpenGLBufferBase, GL_ELEMENT_ARRAY_BUFFER>;
using zoxOpenGLPixelBuffer = zoxOpenGLBuffer<zoxOpenGLBufferBase, GL_PIXEL_PACK_BUFFER>;
using zoxOpenGLUniformBuffer = zoxOpenGLBuffer<zoxOpenGLBufferBase, GL_UNIFORM_BUFFER>;
