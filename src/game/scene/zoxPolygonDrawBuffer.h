#pragma once
/*
  zoxPolygonDrawBuffer: a list of convex polygons turned into one GPU vertex
  buffer and one 16-bit index buffer, for debug drawing of hulls that do not
  change (collision zones, trigger areas).

  - The two buffers are counted render resources. The polygons are copied
    into each (the shared pointers keep them alive) and turned into device
    data by OnRHIInit on the main thread: per point one 24-byte vertex (the
    batch's layout, texture coordinates 0, the colour bytes stored in the
    point's s field), per polygon a fan of triangles. The copies are dropped
    once uploaded.
  - A buffer pair that has not been uploaded yet, or whose polygons made no
    vertex, has no device buffer: drawing it draws nothing.
  - Indices are 16 bits: a pair holds at most 65536 points.

  Threads: construction and copies on the game thread; OnRHIInit and the
  draws on the main thread; the last reference goes through the renderer's
  release command, so it ends on the main thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxSharedPtr.h"
#include "geometry/zoxPolygon.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxVertexBuffer.h"

#include <cstdint>
#include <vector>

using polygonList_t = zoxArray<zoxSharedPtr<zoxPolygon>>;

class zoxPolygonVertexBuffer : public zoxRenderResourceRefCounted<zoxVertexBuffer> {
public:
	explicit zoxPolygonVertexBuffer(const polygonList_t& polygons);
	~zoxPolygonVertexBuffer() override;
	void OnRHIInit() override;

	// The device vertices of the polygons (exposed for the tests).
	static void BuildVertices(const polygonList_t& polygons, std::vector<uint8_t>& out);

	polygonList_t m_polygons;
};

class zoxPolygonIndexBuffer : public zoxRenderResourceRefCounted<zoxIndexBuffer> {
public:
	explicit zoxPolygonIndexBuffer(const polygonList_t& polygons);
	~zoxPolygonIndexBuffer() override;
	void OnRHIInit() override;

	static void BuildIndices(const polygonList_t& polygons, std::vector<uint16_t>& out);

	polygonList_t m_polygons;
	// Set with the device buffer.
	uint32_t m_indexCount = 0;
};

using zoxPolygonVertexBufferPtr =
	zoxRefCountPtr<zoxPolygonVertexBuffer, zoxRenderResourceRefAdaptor<zoxPolygonVertexBuffer>>;
using zoxPolygonIndexBufferPtr =
	zoxRefCountPtr<zoxPolygonIndexBuffer, zoxRenderResourceRefAdaptor<zoxPolygonIndexBuffer>>;

class zoxPolygonDrawBuffer {
public:
	zoxPolygonDrawBuffer() = default;
	explicit zoxPolygonDrawBuffer(const polygonList_t& polygons) { Init(polygons); }
	zoxPolygonDrawBuffer(const zoxPolygonDrawBuffer&) = default;
	zoxPolygonDrawBuffer& operator=(const zoxPolygonDrawBuffer&) = default;
	// The index buffer goes first, then the vertex buffer.
	~zoxPolygonDrawBuffer() {
		m_indexBuffer = nullptr;
		m_vertexBuffer = nullptr;
	}

	// New buffers of the polygons (the earlier ones dropped), registered so
	// that the renderer uploads them on the main thread.
	void Init(const polygonList_t& polygons);

	zoxPolygonVertexBufferPtr m_vertexBuffer;
	zoxPolygonIndexBufferPtr m_indexBuffer;
};
