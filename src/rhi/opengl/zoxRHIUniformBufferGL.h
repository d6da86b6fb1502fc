#pragma once
/*
  zoxRHIUniformBufferGL: a uniform block over a GL_UNIFORM_BUFFER object
  plus its local copy. The GL buffer is made whether or not the context uses
  uniform buffers, so a block looks the same in both modes.

  The binding point is the one the program bound last gave the block (-1
  until a program that declares it was bound). Copy reaches the GL buffer
  either way, so a block filled before its first program still draws.

  The block caches, keyed by GL program name and emptied by the shader
  manager's Init and ReloadShaders:
  - g_cUniformBlockLocations: program -> block name -> block index;
  - g_cUniformBlockBindings: program -> block index -> binding point last
    given (-1 when first entered).

  Threads: main thread only.
*/
#include "framework/zoxTMap.h"
#include "rhi/zoxRHIUniformBuffer.h"

#include <cstdint>

class zoxRHIStateGL;

class zoxRHIUniformBufferGL final : public zoxRHIUniformBuffer {
public:
	zoxRHIUniformBufferGL(zoxRHIStateGL& state, const char* name, unsigned int size, rBufferUsage_t usage,
		getMembers_t getMembers);
	~zoxRHIUniformBufferGL() override;

	void* Lock() override;
	void Unlock() override;
	void Copy(const void* data, unsigned int offset, unsigned int size) override;
	void* LocalBuffer() override { return m_pEmulatedBuffer; }

	int BindId() const { return m_bindId; }
	void SetBindId(int bindId) { m_bindId = bindId; }
	// The whole GL buffer on binding point index.
	void BindRange(int index) const;

private:
	void* m_pMapped = nullptr;
	uint8_t* m_pEmulatedBuffer = nullptr;
	int m_bindId = -1;
};

using uniformBlockIndices_t = zoxTMap<int, zoxStr, const char*>;
using uniformBlockBindings_t = zoxTMap<int, uint32_t>;

extern zoxTMap<uniformBlockIndices_t, uint32_t> g_cUniformBlockLocations;
extern zoxTMap<uniformBlockBindings_t, uint32_t> g_cUniformBlockBindings;

// Empties both block caches.
void zoxEmptyUniformBlockCaches();
