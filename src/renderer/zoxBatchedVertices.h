#pragma once
/*
  zoxBatchedVertices: the immediate-drawing batch. Two-dimensional drawing
  and much debug drawing append a few vertices and indices and draw them at
  once with the current render state. All of it shares one pair of growing
  CPU arrays (vertices and 32-bit indices) mirrored in one device vertex
  buffer and one device index buffer; each draw uploads and draws only what
  was appended since the previous draw, so a frame's many small draws never
  re-upload old data. The program's one batch is reached through
  zoxRender::cVertexBatch; it is never destroyed, so its device buffers are
  not released after the device has gone at exit.

  Rules:
  - Every append first checks the render state's frame number: the first
    append of a new frame starts from empty arrays, and after a frame that
    ran out of room the arrays double (capacities never shrink, and stop
    growing at MAX_VERTEX_CAPACITY).
  - Appends that do not fit are dropped whole and mark the frame as
    overflowed; nothing is reported. A primitive is never half appended: a
    line whose two ends do not both fit, or a triangle naming a vertex that
    is not in the array (dropped, or never appended), adds nothing. So every
    index that reaches the device names an uploaded vertex.
  - AddTriangle's corners count from the first vertex appended since the last
    draw; AddLine, AddQuad and AddBounds append their own vertices and
    absolute indices.
  - A draw with fewer than three (lines: two) new vertices or indices keeps
    them pending and draws nothing. A draw with nothing new repeats the
    previous range, so one quad can be drawn again with another texture or
    blend mode.
  - A device restart or the renderer's shutdown ("OnRestart", "OnShutdown"
    of zoxRender::Delegate) drops the device buffers; the next draw makes
    them again.

  Threads: main thread only (inside executed render commands); no locking.
*/
#include "framework/zoxRefCountPtr.h"
#include "rhi/zoxRHIBuffer.h"

#include <cstdint>

class zoxBound;
class zoxColor;
class zoxVec3;

// One batched vertex: position, texture coordinates, colour (24 bytes).
struct batchedVertex_s {
	float x;
	float y;
	float z;
	float u;
	float v;
	uint8_t r;
	uint8_t g;
	uint8_t b;
	uint8_t a;
};
static_assert(sizeof(batchedVertex_s) == 24, "the batched vertex layout is 24 packed bytes");

class zoxBatchedVertices {
public:
	static constexpr uint32_t INITIAL_VERTEX_CAPACITY = 32768;
	// Growth stops here so that every byte size handed to the device still
	// fits in 32 bits.
	static constexpr uint32_t MAX_VERTEX_CAPACITY = 1u << 24;
	static constexpr uint32_t VERTEX_STRIDE = sizeof(batchedVertex_s);
	static constexpr uint32_t INDEX_SIZE = sizeof(uint32_t);

	static constexpr uint32_t IndexCapacityFor(uint32_t vertexCapacity) { return vertexCapacity * 3 / 2; }

	// A range of the index buffer that a draw covers.
	struct drawRange_s {
		uint32_t indexCount;
		uint32_t firstIndex;
	};

	// Allocates the arrays.
	zoxBatchedVertices();
	// Unregisters what Subscribe registered and frees the arrays.
	~zoxBatchedVertices();
	// Registers OnRestart under "OnRestart" and "OnShutdown" (once however
	// often called): the program's batch by the renderer's registration call.
	void Subscribe();
	zoxBatchedVertices(const zoxBatchedVertices&) = delete;
	zoxBatchedVertices& operator=(const zoxBatchedVertices&) = delete;

	// Starts a new frame when the render state has presented one since the
	// last look; called first by every append.
	void CheckReset();

	void AddVertex(float x, float y, float z, float u, float v, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
	void AddVertex(float x, float y, float z, float u, float v, const zoxColor& colour);
	void AddVertex(const zoxVec3& position, float u, float v, const zoxColor& colour);
	// a, b and c count from the first vertex appended since the last draw.
	void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
	void AddLine(float x1, float y1, float z1, float x2, float y2, float z2, const zoxColor& colour1,
		const zoxColor& colour2);
	void AddLine(float x1, float y1, float z1, float x2, float y2, float z2, const zoxColor& colour);
	// Corners (x, y), (x + w, y), (x, y + h), (x + w, y + h).
	void AddQuad(float x, float y, float z, float w, float h, float uMin, float vMin, float uMax, float vMax,
		const zoxColor& colour);
	void AddQuad(float x, float y, float z, float w, float h, const zoxColor& colour);
	void AddQuad(float x, float y, float w, float h, const zoxColor& colour);
	// Four vertices and the triangles (n, n + 1, n + 2), (n + 2, n + 1, n + 3),
	// n the first of them: what four AddVertex and two AddTriangle calls
	// append, checked for room once.
	void AddCorneredQuad(const batchedVertex_s (&corners)[4]);
	// A solid box: 8 corners, 12 triangles.
	void AddBounds(const zoxBound& box, const zoxColor& colour);

	// Draw the pending range (or again the previous one) as triangles / lines.
	void DrawElements();
	void DrawLineElements();

	// Uploads what was appended since the last draw. False when it could not
	// be placed on the device (no buffer, or the buffer would not map).
	bool SetupRHIBuffers();

	// Empties the arrays for this frame; the device buffers stay.
	void Reset();
	// The device is being restarted: its buffers go, everything starts over.
	void OnRestart();

	// Inspection.
	uint32_t VertexCapacity() const { return m_dwVertexCapacity; }
	uint32_t IndexCapacity() const { return m_dwIndexCapacity; }
	uint32_t VertexCount() const { return m_dwVertexCount; }
	uint32_t IndexCount() const { return m_dwIndexCount; }
	uint32_t VertexStart() const { return m_dwVertexStart; }
	uint32_t IndexStart() const { return m_dwIndexStart; }
	const batchedVertex_s* Vertices() const { return m_pVertices; }
	const uint32_t* Indices() const { return m_pIndices; }
	drawRange_s LastDrawnRange() const { return m_lastDrawn; }
	uint64_t FrameMark() const { return m_qwFrameMark; }
	uint32_t NextVertexCapacity() const { return m_dwNextVertexCapacity; }
	bool Overflowed() const { return m_bOverflow != 0; }
	zoxRHIBuffer* VertexBuffer() const { return m_vertexBuffer.Get(); }
	zoxRHIBuffer* IndexBuffer() const { return m_indexBuffer.Get(); }

private:
	void AllocateArrays(uint32_t vertexCapacity);
	void FreeArrays();
	// Writes one vertex at the count; false (and the frame overflowed) when
	// the array is full.
	bool PutVertex(float x, float y, float z, float u, float v, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
	void PutIndex(uint32_t index) { m_pIndices[m_dwIndexCount++] = index; }
	void Draw(rGeometryType_t type, uint32_t minimumPending);

	batchedVertex_s* m_pVertices = nullptr;
	uint32_t m_dwVertexCapacity = 0;
	uint32_t* m_pIndices = nullptr;
	uint32_t m_dwIndexCapacity = 0;
	uint32_t m_dwVertexCount = 0;
	uint32_t m_dwIndexCount = 0;
	uint32_t m_dwVertexStart = 0;
	uint32_t m_dwIndexStart = 0;
	zoxRefCountPtr<zoxRHIBuffer> m_vertexBuffer;
	zoxRefCountPtr<zoxRHIBuffer> m_indexBuffer;
	drawRange_s m_lastDrawn = {0, 0};
	uint64_t m_qwFrameMark = 0;
	uint32_t m_dwNextVertexCapacity = INITIAL_VERTEX_CAPACITY;
	uint8_t m_bOverflow = 0;
	// The element counts the device buffers were made with (the RHI buffer
	// does not tell), to notice when they no longer match the arrays.
	uint32_t m_dwVertexBufferCapacity = 0;
	uint32_t m_dwIndexBufferCapacity = 0;
};

namespace zoxRender {

// The program's batch.
extern zoxBatchedVertices* cVertexBatch;
// The batched vertex as the device reads it: attribute 0 position (three
// floats at 0), 1 texture coordinates (two floats at 12), 2 colour (four
// normalised bytes at 20).
extern const rhiVertexLayoutInfo_t vtxLayout[3];

}
