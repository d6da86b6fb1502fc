/*
 * Gathers small immediate draws in two CPU arrays and passes them on to the device. Each append
 * checks the frame, makes sure there is room, then writes at the vertex and index counts. Draw
 * copies the stretch between the start marks and the counts into device buffers of the same size,
 * issues it and moves the marks up to the counts. Running out of room only sets a flag; the growth
 * waits for the first append of a later frame, and the next upload then replaces device buffers
 * whose recorded size no longer matches.
 */
#include "renderer/zoxBatchedVertices.h"

#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRendererRegister.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

#include <cstring>

namespace {

// The program's batch lives for the whole process, past every static
// destructor: releasing its device buffers at exit would call into a device
// that is already gone, and unregistering would touch a registry that may
// already be destroyed.
union batchStorage_u {
	// The member has a non-trivial constructor and destructor, so the union must spell out both:
	// this one builds the batch, and the empty one below leaves it standing.
	batchStorage_u() : batch() {}
	~batchStorage_u() {}
	zoxBatchedVertices batch;
};
batchStorage_u batchVertListLocal;

}

// Points at storage inside the union, not at a heap object, so it must not be passed to delete.
zoxBatchedVertices* zoxRender::cVertexBatch = &batchVertListLocal.batch;

// The offsets follow the field order of batchedVertex_s: 3 floats end at byte 12, 2 more at byte
// 20. The static_assert beside that struct checks only its total size, so swapping fields there
// would still compile and needs a matching change here.
const rhiVertexLayoutInfo_t zoxRender::vtxLayout[3] = {
	{RVA_ATTRIB0, RVET_FLOAT3, 0, 0},
	{RVA_ATTRIB1, RVET_FLOAT2, 12, 0},
	{RVA_ATTRIB2, RVET_UBYTE4N, 20, 0},
};

// Makes room for 32768 vertices (786432 bytes) and 49152 indices (196608 bytes). No device buffer
// is made until a draw has something to upload.
zoxBatchedVertices::zoxBatchedVertices() {
	AllocateArrays(INITIAL_VERTEX_CAPACITY);
}

// Kept apart from the constructor, which runs during static initialisation, when the order against
// globals of other source files is not fixed.
void zoxRender::RegisterVertexBatch() {
	batchVertListLocal.batch.Subscribe();
}

// Unregistering first is what leaves a single registration per event after repeated calls. The
// delegate is given this object's address, so the object has to stay where it is while subscribed.
void zoxBatchedVertices::Subscribe() {
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnRestart, this);
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnShutdown, this);
	zoxRender::Delegate().Register(zoxRenderEvents::OnRestart, this, &zoxBatchedVertices::OnRestart);
	// The shutdown ends the device too: buffers kept past it would be drawn
	// on by a renderer started again, and freed after their device is gone.
	zoxRender::Delegate().Register(zoxRenderEvents::OnShutdown, this, &zoxBatchedVertices::OnRestart);
}

// The callbacks go first, since they hold a pointer to this object.
zoxBatchedVertices::~zoxBatchedVertices() {
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnRestart, this);
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnShutdown, this);
	FreeArrays();
}

// Overwrites both pointers without freeing them, so FreeArrays has to come first when arrays
// already exist.
void zoxBatchedVertices::AllocateArrays(uint32_t vertexCapacity) {
	// Value-initialised: both arrays start zero-filled.
	m_pVertices = new batchedVertex_s[vertexCapacity]();
	m_dwVertexCapacity = vertexCapacity;
	m_dwIndexCapacity = IndexCapacityFor(vertexCapacity);
	m_pIndices = new uint32_t[m_dwIndexCapacity]();
}

// The vertex and index counts are left alone, so the caller resets them. With both capacities at
// 0, PutVertex refuses whatever comes until new arrays are made.
void zoxBatchedVertices::FreeArrays() {
	delete[] m_pVertices;
	delete[] m_pIndices;
	m_pVertices = nullptr;
	m_pIndices = nullptr;
	m_dwVertexCapacity = 0;
	m_dwIndexCapacity = 0;
}

// ---------------------------------------------------------------------------
// Frames

void zoxBatchedVertices::CheckReset() {
	// Without a render state there is no frame number to compare, so appends go on filling the
	// same arrays.
	if (!zoxRHI::cState) {
		return;
	}
	const uint64_t frame = zoxRHI::cState->FrameNumber();
	if (frame == m_qwFrameMark) {
		return;
	}
	m_qwFrameMark = frame;
	// Must come before any growth: old counts over new zero-filled arrays would make a draw cover
	// vertices that were not appended.
	Reset();
	if (m_bOverflow) {
		m_bOverflow = 0;
		// One overflowed frame takes 32768 to 65536, however much was dropped. At the limit of
		// 16777216 the doubled value is cut back to the present capacity, and the same arrays are
		// kept.
		uint32_t capacity = m_dwNextVertexCapacity * 2;
		if (capacity > MAX_VERTEX_CAPACITY) {
			capacity = MAX_VERTEX_CAPACITY;
		}
		m_dwNextVertexCapacity = capacity;
		if (capacity != m_dwVertexCapacity) {
			FreeArrays();
			AllocateArrays(capacity);
		}
	}
}

// The last drawn range goes too, because it names index slots that the next appends overwrite. The
// overflow flag stays, since CheckReset reads it after this call.
void zoxBatchedVertices::Reset() {
	m_dwVertexCount = 0;
	m_dwIndexCount = 0;
	m_dwVertexStart = 0;
	m_dwIndexStart = 0;
	m_lastDrawn = {0, 0};
}

void zoxBatchedVertices::OnRestart() {
	m_vertexBuffer = nullptr;
	m_indexBuffer = nullptr;
	m_dwVertexBufferCapacity = 0;
	m_dwIndexBufferCapacity = 0;
	Reset();
	// With the mark at 0, the next append under a non-zero frame number counts as a new frame. An
	// overflow noted before the restart still leads to growth then.
	m_qwFrameMark = 0;
}

// ---------------------------------------------------------------------------
// Appending

bool zoxBatchedVertices::PutVertex(float x, float y, float z, float u, float v, uint8_t r, uint8_t g, uint8_t b,
	uint8_t a) {
	// There is no frame check here. A primitive checks once, before it reads its base index, so a
	// reset cannot fall between its vertices.
	if (m_dwVertexCount >= m_dwVertexCapacity) {
		m_bOverflow = 1;
		return false;
	}
	m_pVertices[m_dwVertexCount++] = batchedVertex_s{x, y, z, u, v, r, g, b, a};
	return true;
}

void zoxBatchedVertices::AddVertex(float x, float y, float z, float u, float v, uint8_t r, uint8_t g, uint8_t b,
	uint8_t a) {
	CheckReset();
	PutVertex(x, y, z, u, v, r, g, b, a);
}

void zoxBatchedVertices::AddVertex(float x, float y, float z, float u, float v, const zoxColor& colour) {
	AddVertex(x, y, z, u, v, colour.r, colour.g, colour.b, colour.a);
}

void zoxBatchedVertices::AddVertex(const zoxVec3& position, float u, float v, const zoxColor& colour) {
	AddVertex(position.x, position.y, position.z, u, v, colour.r, colour.g, colour.b, colour.a);
}

void zoxBatchedVertices::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
	CheckReset();
	// The comparison is strict, so the index array is never filled to its last slot: with 49152
	// slots and 49149 used, the next triangle is refused. The 64-bit sum cannot wrap.
	if (!(uint64_t{m_dwIndexCount} + 3 < m_dwIndexCapacity)) {
		m_bOverflow = 1;
		return;
	}
	// A corner beyond the vertices in the array names one that was dropped
	// (or never appended); the device must never read it, so the whole
	// triangle goes.
	const uint64_t start = m_dwVertexStart;
	// The sums are 64-bit, so a huge corner number cannot wrap round to a small, valid-looking
	// index.
	if (start + a >= m_dwVertexCount || start + b >= m_dwVertexCount || start + c >= m_dwVertexCount) {
		return;
	}
	PutIndex(m_dwVertexStart + a);
	PutIndex(m_dwVertexStart + b);
	PutIndex(m_dwVertexStart + c);
}

void zoxBatchedVertices::AddLine(float x1, float y1, float z1, float x2, float y2, float z2,
	const zoxColor& colour1, const zoxColor& colour2) {
	CheckReset();
	// Both ends or neither: a line with one end dropped would name a vertex
	// that is not there.
	if (!(uint64_t{m_dwIndexCount} + 2 < m_dwIndexCapacity) ||
		uint64_t{m_dwVertexCount} + 2 > m_dwVertexCapacity) {
		m_bOverflow = 1;
		return;
	}
	// The index is written before its vertex because the count is then the slot that vertex will
	// take. With 10 vertices present the line gets indices 10 and 11.
	PutIndex(m_dwVertexCount);
	PutVertex(x1, y1, z1, 0.0f, 0.0f, colour1.r, colour1.g, colour1.b, colour1.a);
	PutIndex(m_dwVertexCount);
	PutVertex(x2, y2, z2, 0.0f, 0.0f, colour2.r, colour2.g, colour2.b, colour2.a);
}

void zoxBatchedVertices::AddLine(float x1, float y1, float z1, float x2, float y2, float z2,
	const zoxColor& colour) {
	AddLine(x1, y1, z1, x2, y2, z2, colour, colour);
}

void zoxBatchedVertices::AddQuad(float x, float y, float z, float w, float h, float uMin, float vMin, float uMax,
	float vMax, const zoxColor& colour) {
	CheckReset();
	if (!(uint64_t{m_dwVertexCount} + 4 < m_dwVertexCapacity) || !(uint64_t{m_dwIndexCount} + 6 < m_dwIndexCapacity)) {
		m_bOverflow = 1;
		return;
	}
	const uint32_t base = m_dwVertexCount;
	PutVertex(x, y, z, uMin, vMin, colour.r, colour.g, colour.b, colour.a);
	PutVertex(x + w, y, z, uMax, vMin, colour.r, colour.g, colour.b, colour.a);
	PutVertex(x, y + h, z, uMin, vMax, colour.r, colour.g, colour.b, colour.a);
	PutVertex(x + w, y + h, z, uMax, vMax, colour.r, colour.g, colour.b, colour.a);
	// Both triangles share the diagonal from corner 1 to corner 2. With base 8 the indices become
	// 8, 10, 9 and 9, 10, 11.
	static constexpr uint32_t corners[6] = {0, 2, 1, 1, 2, 3};
	for (uint32_t corner : corners) {
		PutIndex(base + corner);
	}
}

void zoxBatchedVertices::AddCorneredQuad(const batchedVertex_s (&corners)[4]) {
	// The vertices may fill the array exactly here, unlike in AddQuad: with 32764 of 32768 used,
	// these four still fit, while AddQuad refuses.
	CheckReset();
	// All or nothing, like the calls it stands for when they all fit.
	if (uint64_t{m_dwVertexCount} + 4 > m_dwVertexCapacity || !(uint64_t{m_dwIndexCount} + 6 < m_dwIndexCapacity)) {
		m_bOverflow = 1;
		return;
	}
	const uint32_t base = m_dwVertexCount;
	std::memcpy(m_pVertices + m_dwVertexCount, corners, sizeof(corners));
	m_dwVertexCount += 4;
	static constexpr uint32_t order[6] = {0, 1, 2, 2, 1, 3};
	for (uint32_t corner : order) {
		PutIndex(base + corner);
	}
}

void zoxBatchedVertices::AddQuad(float x, float y, float z, float w, float h, const zoxColor& colour) {
	AddQuad(x, y, z, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour);
}

void zoxBatchedVertices::AddQuad(float x, float y, float w, float h, const zoxColor& colour) {
	AddQuad(x, y, 0.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, colour);
}

void zoxBatchedVertices::AddBounds(const zoxBound& box, const zoxColor& colour) {
	CheckReset();
	if (!(uint64_t{m_dwVertexCount} + 8 < m_dwVertexCapacity) ||
		!(uint64_t{m_dwIndexCount} + 36 < m_dwIndexCapacity)) {
		m_bOverflow = 1;
		return;
	}
	const zoxVec3& lo = box.m_vMin;
	const zoxVec3& hi = box.m_vMax;
	// The bound's own corner order.
	const zoxVec3 corners[8] = {
		{hi.x, lo.y, lo.z},
		{hi.x, lo.y, hi.z},
		{lo.x, lo.y, hi.z},
		{lo.x, lo.y, lo.z},
		{hi.x, hi.y, lo.z},
		{hi.x, hi.y, hi.z},
		{lo.x, hi.y, hi.z},
		{lo.x, hi.y, lo.z},
	};
	// Corners 0-3 lie on the low y side, and corner i + 4 is corner i moved to the high y side, so
	// i % 4 gives both the same texture coordinates.
	static constexpr float cornerUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
	const uint32_t base = m_dwVertexCount;
	for (int i = 0; i < 8; ++i) {
		PutVertex(corners[i].x, corners[i].y, corners[i].z, cornerUV[i % 4][0], cornerUV[i % 4][1], colour.r,
			colour.g, colour.b, colour.a);
	}
	// The two triangles of a face are not neighbours in this list: 0, 1, 3 and 1, 2, 3 together
	// make the low y face.
	static constexpr uint32_t triangles[36] = {
		0, 1, 3, 4, 7, 5, 0, 4, 1, 1, 5, 6, 2, 6, 7, 4, 0, 3,
		1, 2, 3, 7, 6, 5, 2, 1, 6, 3, 2, 7, 7, 4, 3, 4, 5, 1,
	};
	for (uint32_t corner : triangles) {
		PutIndex(base + corner);
	}
}

// ---------------------------------------------------------------------------
// Upload and draw

bool zoxBatchedVertices::SetupRHIBuffers() {
	// True with nothing pending lets Draw repeat its previous range without an upload.
	if (m_dwVertexCount == m_dwVertexStart && m_dwIndexCount == m_dwIndexStart) {
		return true;
	}
	zoxRHIState* state = zoxRHI::cState;
	if (!state) {
		return false;
	}
	// Buffers of another size belong to the arrays before the last growth.
	if (m_vertexBuffer.Get() && m_dwVertexBufferCapacity != m_dwVertexCapacity) {
		m_vertexBuffer = nullptr;
		m_dwVertexBufferCapacity = 0;
	}
	if (!m_vertexBuffer.Get()) {
		// Sized for the whole array, not just the pending part, so later draws of the frame can
		// write behind what earlier ones used.
		m_vertexBuffer = state->AllocateVertexBuffer(m_pVertices, m_dwVertexCapacity, VERTEX_STRIDE, RBOU_DYNAMIC);
		m_dwVertexBufferCapacity = m_vertexBuffer.Get() ? m_dwVertexCapacity : 0;
	}
	if (m_indexBuffer.Get() && m_dwIndexBufferCapacity != m_dwIndexCapacity) {
		m_indexBuffer = nullptr;
		m_dwIndexBufferCapacity = 0;
	}
	if (!m_indexBuffer.Get()) {
		m_indexBuffer = state->AllocateIndexBuffer(m_pIndices, m_dwIndexCapacity, INDEX_SIZE, RBOU_DYNAMIC);
		m_dwIndexBufferCapacity = m_indexBuffer.Get() ? m_dwIndexCapacity : 0;
	}
	if (!m_vertexBuffer.Get() || !m_indexBuffer.Get()) {
		return false;
	}

	bool uploaded = true;
	if (m_dwVertexCount > m_dwVertexStart) {
		// Device offsets equal array offsets, which keeps the absolute indices right. With start 4
		// and count 8, 96 bytes go to byte offset 96.
		const uint32_t bytes = (m_dwVertexCount - m_dwVertexStart) * VERTEX_STRIDE;
		void* target = m_vertexBuffer->Map(RBAT_WRITE_ONLY, false, bytes, m_dwVertexStart * VERTEX_STRIDE);
		if (target) {
			std::memcpy(target, m_pVertices + m_dwVertexStart, bytes);
			m_vertexBuffer->UnMap();
		} else {
			uploaded = false;
		}
	}
	if (m_dwIndexCount > m_dwIndexStart) {
		const uint32_t bytes = (m_dwIndexCount - m_dwIndexStart) * INDEX_SIZE;
		void* target = m_indexBuffer->Map(RBAT_WRITE_ONLY, false, bytes, m_dwIndexStart * INDEX_SIZE);
		if (target) {
			std::memcpy(target, m_pIndices + m_dwIndexStart, bytes);
			m_indexBuffer->UnMap();
		} else {
			uploaded = false;
		}
	}
	return uploaded;
}

void zoxBatchedVertices::DrawElements() {
	Draw(RGT_TRIANGLES, 3);
}

void zoxBatchedVertices::DrawLineElements() {
	Draw(RGT_LINES, 2);
}

void zoxBatchedVertices::Draw(rGeometryType_t type, uint32_t minimumPending) {
	// After a reset there is neither a pending range nor a previous one to repeat.
	if (m_dwVertexCount == 0) {
		return;
	}
	const uint32_t pendingVertices = m_dwVertexCount - m_dwVertexStart;
	const uint32_t pendingIndices = m_dwIndexCount - m_dwIndexStart;
	// Returning before the marks move is what keeps these vertices pending. Zero is let through
	// for a repeated draw.
	if (pendingVertices > 0 && pendingVertices < minimumPending) {
		return;
	}
	if (pendingIndices > 0 && pendingIndices < minimumPending) {
		return;
	}
	const bool uploaded = SetupRHIBuffers();
	// New vertices without new indices also take the previous range.
	drawRange_s range = pendingIndices == 0 ? m_lastDrawn : drawRange_s{pendingIndices, m_dwIndexStart};
	if (!uploaded) {
		// What was appended never reached the device; drawing the range would
		// show whatever the buffers held before.
		range = {0, 0};
	}
	// The device reads an index count of 0 as "the whole buffer", which
	// would draw every stale index; nothing to draw means no draw.
	if (range.indexCount > 0 && zoxRHI::cState && m_vertexBuffer.Get() && m_indexBuffer.Get()) {
		zoxRHI::cState->DrawIndexedGeometry(type, m_vertexBuffer.Get(), m_indexBuffer.Get(), zoxRender::vtxLayout, 3,
			range.indexCount, range.firstIndex);
	}
	// The marks move even after a failed upload, so that data is not tried again, and the cleared
	// range makes a repeat draw nothing. From here AddTriangle counts from the new start and can
	// no longer reach earlier vertices.
	m_lastDrawn = range;
	m_dwVertexStart = m_dwVertexCount;
	m_dwIndexStart = m_dwIndexCount;
}
