#pragma once
/*
  The unit shapes of the debug drawing in zoxRenderUtils (boxes, cylinders,
  spheres, cones, arrow heads): small static device vertex buffers, each one
  unit shape in one colour in the batched-vertex format (24 bytes a vertex,
  texture coordinates 0). A draw scales, turns and moves the unit shape with
  a model matrix, so no vertex is made per draw.

  - A shape buffer builds and creates its device buffer in its constructor;
    it is not in the global resource list: its cache owns it.
  - zoxVertexBufferUtilMap<T> caches one buffer of shape T per colour (key:
    the colour's four bytes, red lowest). It is a global render resource:
    when the device goes, it empties, and the next draws build their buffers
    again. Nothing is evicted otherwise.
  - The solid box's corners are in zoxBound's corner order and are drawn
    through the shared index buffer g_cBoundingBoxIndexBuffer.

  Threads: main thread only (buffers are made on first use); no locking.
*/
#include "framework/zoxSharedPtr.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxVertexBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

#include <cstdint>
#include <vector>

// One unit shape in one colour. Shape supplies VERTEX_COUNT, PRIMITIVE and
// Build(colour, vertices).
template <typename Shape>
class zoxUnitShapeVertexBuffer : public zoxVertexBuffer {
public:
	explicit zoxUnitShapeVertexBuffer(const zoxColor& colour) {
		m_color = colour;
		OnRHIInit();
	}

	void OnRHIInit() override {
		zoxRHIState* state = zoxRHI::cState;
		if (state == nullptr) {
			return;
		}
		std::vector<batchedVertex_s> vertices(Shape::VERTEX_COUNT);
		Shape::Build(m_color, vertices.data());
		m_pBuffer = state->AllocateVertexBuffer(vertices.data(), Shape::VERTEX_COUNT,
			zoxBatchedVertices::VERTEX_STRIDE, RBOU_STATIC);
	}

	static constexpr uint32_t VertexCount() { return Shape::VERTEX_COUNT; }

	zoxColor m_color;
};

// The twelve cube edges of (-1, -1, -1)-(1, 1, 1) as line pairs.
class zoxBoundingBoxLineVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxBoundingBoxLineVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 24;
	static constexpr rGeometryType_t PRIMITIVE = RGT_LINES;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// The cube's eight corners in zoxBound's order, for the index buffer.
class zoxBoundingBoxVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxBoundingBoxVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 8;
	static constexpr rGeometryType_t PRIMITIVE = RGT_TRIANGLES;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// Unit circles at z 0 and 1 with 32 vertical lines between them.
class zoxCylinderLineVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxCylinderLineVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 192;
	static constexpr rGeometryType_t PRIMITIVE = RGT_LINES;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// A unit sphere of rings and meridians every 15 degrees.
class zoxSphereLineVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxSphereLineVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 2304;
	static constexpr rGeometryType_t PRIMITIVE = RGT_LINES;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// A hexagonal pyramid with its apex at the origin and its base one unit
// along +y.
class zoxArrowHeadVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxArrowHeadVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 24;
	static constexpr rGeometryType_t PRIMITIVE = RGT_LINES;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// A unit cone: 65 wedges round the z = 0 circle up to the apex (0, 0, 1).
class zoxConeVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxConeVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 195;
	static constexpr rGeometryType_t PRIMITIVE = RGT_TRIANGLES;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// An open unit cylinder from z 0 to 1 as one triangle strip.
class zoxCylinderVertexBuffer final : public zoxUnitShapeVertexBuffer<zoxCylinderVertexBuffer> {
public:
	using zoxUnitShapeVertexBuffer::zoxUnitShapeVertexBuffer;
	static constexpr uint32_t VERTEX_COUNT = 130;
	static constexpr rGeometryType_t PRIMITIVE = RGT_TRIANGLE_STRIP;
	static void Build(const zoxColor& colour, batchedVertex_s* out);
};

// The colour as the caches' key: red in the low byte, then green, blue, alpha.
constexpr uint32_t zoxColorKey(const zoxColor& colour) {
	return uint32_t{colour.r} | (uint32_t{colour.g} << 8) | (uint32_t{colour.b} << 16) | (uint32_t{colour.a} << 24);
}

// One buffer of shape T per colour drawn.
template <typename T>
class zoxVertexBufferUtilMap : public zoxGlobalRenderResource<zoxRenderResource> {
public:
	using map_t = zoxTMap<zoxSharedPtr<T>, uint32_t>;

	// The cached buffer of the colour, made on first use; null only when
	// the cache could not keep it.
	zoxSharedPtr<T>* GetBuffer(const zoxColor& colour) {
		const uint32_t key = zoxColorKey(colour);
		if (zoxSharedPtr<T>* found = m_buffers.Find(key)) {
			return found;
		}
		m_buffers.Add(key, zoxSharedPtr<T>(new T(colour)));
		return m_buffers.Find(key);
	}

	void OnRHIInit() override {}
	// The device is going: every buffer goes with it.
	void OnRHIRelease() override { m_buffers.Empty(); }

	uint64_t Count() const { return m_buffers.Count(); }
	float Load() const { return m_buffers.Load(); }

private:
	map_t m_buffers;
};

// The solid box's twelve triangles over zoxBound's corner order.
class zoxBoundingBoxIndexBuffer : public zoxIndexBuffer {
public:
	static constexpr uint32_t INDEX_COUNT = 36;
	static const uint16_t indices[INDEX_COUNT];

	void OnRHIInit() override;
};

namespace zoxRender {

extern zoxGlobalRenderResource<zoxBoundingBoxIndexBuffer> g_cBoundingBoxIndexBuffer;
extern zoxVertexBufferUtilMap<zoxBoundingBoxVertexBuffer> g_cBoundingBoxVertexBufferMap;
extern zoxVertexBufferUtilMap<zoxBoundingBoxLineVertexBuffer> g_cBoundingBoxLineVertexBufferMap;
extern zoxVertexBufferUtilMap<zoxCylinderLineVertexBuffer> g_cCylinderLineVertexBufferMap;
extern zoxVertexBufferUtilMap<zoxCylinderVertexBuffer> g_cCylinderVertexBufferMap;
extern zoxVertexBufferUtilMap<zoxSphereLineVertexBuffer> g_cSphereVertexBufferMap;
extern zoxVertexBufferUtilMap<zoxConeVertexBuffer> g_cConeVertexBufferMap;
extern zoxVertexBufferUtilMap<zoxArrowHeadVertexBuffer> g_cArrowHeadVertexBufferMap;

}
