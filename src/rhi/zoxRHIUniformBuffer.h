#pragma once
/*
  zoxRHIUniformBuffer: a named block of shader constants ("RenderView",
  "ParticleParams" ...) that the renderer fills and every program reads.
  Made by zoxRHIState::AllocateUniformBuffer and held through zoxSharedPtr;
  the render state keeps the first shared pointer for its whole life.

  - The block has a GL buffer and a local copy of m_dwSize bytes. The
    members (filled once, at construction, by the renderer's member
    function) describe the local copy's layout: each member starts at the
    running offset rounded up to its alignment and takes 4 bytes per scalar
    or integer, 8 per vec2, 12 per vec3, 16 per vec4, 64 per 4x4 matrix,
    times its count.
  - Real uniform buffers: Lock maps the GL buffer (the writes bypass the
    local copy), Copy writes both. Emulated ones (the context has no uniform
    buffers): Lock answers the local copy, Unlock does nothing, and every
    draw copies the members into the current program by name. The renderer
    never asks which mode is on.
  - Blocks may share member names ("ParticleParams" and "TrailParams" both
    have uDiffuseColor): the emulation copies the blocks in the order they
    were last written, so the block filled for this draw has the last word.
  - Copy with a size of 0 copies the whole block; callers keep
    offset + size within the block.

  Threads: main thread only; the game thread reaches blocks through render
  commands.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "rhi/zoxRHIBuffer.h"
#include "rhi/zoxUniformMemberInfo.h"

#include <cstdint>

class zoxRHIUniformBuffer {
public:
	using memberList_t = zoxArray<zoxUniformMemberInfo, zoxHeapAllocator>;
	using getMembers_t = void (*)(memberList_t&);

	zoxRHIUniformBuffer(const char* name, unsigned int size, getMembers_t getMembers);
	virtual ~zoxRHIUniformBuffer();

	zoxRHIUniformBuffer(const zoxRHIUniformBuffer&) = delete;
	zoxRHIUniformBuffer& operator=(const zoxRHIUniformBuffer&) = delete;

	virtual void* Lock() { return nullptr; }
	virtual void Unlock() {}
	virtual void Copy(const void* data, unsigned int offset, unsigned int size) {}
	virtual void* LocalBuffer() { return nullptr; }

	const zoxRefCountPtr<zoxRHIBuffer>& Buffer() const { return m_pBuffer; }
	const zoxStr& Name() const { return m_szStructName; }
	uint32_t Size() const { return m_dwSize; }
	const memberList_t& Members() const { return m_members; }
	// Grows with every Copy or Lock of any block; 0 until the first.
	uint64_t WriteSerial() const { return m_writeSerial; }

	// Where each member starts in the local copy and how many bytes it takes
	// (0 for a shape the emulation does not hand over).
	static uint32_t AlignOffset(uint32_t offset, int alignment);
	static uint32_t MemberBytes(const zoxUniformMemberInfo& member);

protected:
	void MarkWritten();

	zoxRefCountPtr<zoxRHIBuffer> m_pBuffer;
	zoxStr m_szStructName;
	uint32_t m_dwSize = 0;
	memberList_t m_members;
	uint64_t m_writeSerial = 0;
};
