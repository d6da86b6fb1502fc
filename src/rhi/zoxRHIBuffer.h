#pragma once
/*
  zoxRHIBuffer: GPU memory of the render hardware interface (vertex, index,
  pixel-pack and uniform buffers), and the description of vertex data that
  the renderer hands over with every draw.

  - Buffers are made by the render state (AllocateVertexBuffer,
    AllocateIndexBuffer ...) with a reference count of 0 and held through
    zoxRefCountPtr. A static buffer (RBOU_STATIC) is filled once at creation
    and never mapped; a dynamic one is rewritten through Map / UnMap.
  - A buffer is either mapped or usable for drawing, never both.
  - Map(access, discard, size, offset) answers the mapped bytes plus offset.
    With discard and a size of 0 the whole storage is given up first (the
    driver need not wait for draws still reading it); with discard and a
    size or offset, the size bytes at the answer are zeroed.
  - A vertex format is a static table of layout elements (attribute, element
    type, byte offset in the vertex, instance divisor); a layout set pairs
    such a table with the vertex buffer it reads. A draw takes one set per
    vertex buffer, so per-instance data comes from a second set whose
    elements carry divisor 1.

  Threads: main thread only; the game thread reaches buffers through render
  commands.
*/
#include "rhi/zoxRefResource.h"

#include <cstdint>

enum rBufferUsage_t : int32_t {
	RBOU_STATIC = 0,
	RBOU_DYNAMIC = 1,
};

enum rBufferAccessType_t : int32_t {
	RBAT_READ_ONLY = 0,
	RBAT_WRITE_ONLY = 1,
	RBAT_READ_WRITE = 2,
};

// The attribute locations of the shader inputs "attrib0" ... "attrib15".
enum rVertexAttributes_t : int32_t {
	RVA_ATTRIB0 = 0,
	RVA_ATTRIB1,
	RVA_ATTRIB2,
	RVA_ATTRIB3,
	RVA_ATTRIB4,
	RVA_ATTRIB5,
	RVA_ATTRIB6,
	RVA_ATTRIB7,
	RVA_ATTRIB8,
	RVA_ATTRIB9,
	RVA_ATTRIB10,
	RVA_ATTRIB11,
	RVA_ATTRIB12,
	RVA_ATTRIB13,
	RVA_ATTRIB14,
	RVA_ATTRIB15,
	RVA_MAX_ATTRIBUTES,
};

// Component layout of one vertex element; the integer kinds reach the shader
// as integers, the others as floats (the N kinds normalised to 0-1 / -1-1).
enum rhiVertexElementType_t : int32_t {
	RVET_FLOAT1 = 1,
	RVET_FLOAT2 = 2,
	RVET_FLOAT3 = 3,
	RVET_FLOAT4 = 4,
	RVET_UBYTE4 = 5,
	RVET_UBYTE4N = 6,
	RVET_SHORT2 = 7,
	RVET_SHORT4 = 8,
	RVET_USHORT2 = 9,
	RVET_USHORT2_ALT = 10,
	RVET_SHORT2N = 11,
	RVET_USHORT2N = 12,
	RVET_UINT1 = 13,
	RVET_INT1 = 14,
};

enum rGeometryType_t : int32_t {
	RGT_TRIANGLES = 0,
	RGT_LINES = 1,
	RGT_TRIANGLE_STRIP = 2,
};

class zoxRHIBuffer;

// One element of a vertex format.
struct rhiVertexLayoutInfo_t {
	rVertexAttributes_t attribute;
	rhiVertexElementType_t type;
	uint64_t offset;  // bytes from the start of a vertex
	uint32_t divisor; // 0: per vertex; n: per n instances
};

// A vertex format and the buffer it reads.
struct rhiVertexLayoutSet_t {
	const rhiVertexLayoutInfo_t* pLayoutInfo;
	zoxRHIBuffer** ppVertexBuffer;
	uint32_t dwElementCount;
	void* pReserved; // callers pass null; the OpenGL device does not read it
};

class zoxRHIBuffer : public zoxRefResource {
public:
	// Null when nothing could be mapped (an access outside 0-2, or the driver
	// refused); the buffer then stays unmapped.
	virtual void* Map(rBufferAccessType_t access, bool discard, unsigned int size, unsigned int offset) = 0;
	virtual void UnMap() = 0;
	virtual bool IsMapped() const = 0;
	// A device object exists behind the buffer.
	virtual bool IsAllocated() const { return true; }
};
