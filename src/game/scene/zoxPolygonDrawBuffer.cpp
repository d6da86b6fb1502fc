// Convex polygons as a vertex and a 16-bit index buffer, built on the main
// thread when the renderer creates them.
#include "game/scene/zoxPolygonDrawBuffer.h"

#include "renderer/zoxBatchedVertices.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

#include <cstring>

namespace {

// Turns a polygon list into a matching pair of device buffers. Init builds both resources from the
// same list and registers them; each keeps its own copy until its OnRHIInit runs the static
// builder, allocates the device buffer and empties the copy. The two builders walk the list alike
// and skip the same null entries. That shared walk is what makes an index meet its vertex, so a
// change to one walk needs the same change in the other.
void Copy(const polygonList_t& from, polygonList_t& to) {
	for (uint64_t i = 0; i < from.Length(); ++i) {
		to.Add(from[i]);
	}
}

}

zoxPolygonVertexBuffer::zoxPolygonVertexBuffer(const polygonList_t& polygons) {
	Copy(polygons, m_polygons);
}

zoxPolygonVertexBuffer::~zoxPolygonVertexBuffer() = default;

void zoxPolygonVertexBuffer::BuildVertices(const polygonList_t& polygons, std::vector<uint8_t>& out) {
	out.clear();
	for (uint64_t p = 0; p < polygons.Length(); ++p) {
		const zoxPolygon* polygon = polygons[p].Get();
		if (!polygon) {
			continue;
		}
		for (uint32_t i = 0; i < polygon->NumPoints(); ++i) {
			const zoxVec5& point = (*polygon)[i];
			batchedVertex_s vertex{};
			vertex.x = point.x;
			vertex.y = point.y;
			vertex.z = point.z;
			// The colour travels in the bits of s.
			uint8_t colour[4];
			// Copied as raw bytes, since s holds a bit pattern and not a number to convert.
			std::memcpy(colour, &point.s, sizeof(colour));
			vertex.r = colour[0];
			vertex.g = colour[1];
			vertex.b = colour[2];
			vertex.a = colour[3];
			const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&vertex);
			out.insert(out.end(), bytes, bytes + sizeof(vertex));
		}
	}
}

void zoxPolygonVertexBuffer::OnRHIInit() {
	std::vector<uint8_t> vertices;
	BuildVertices(m_polygons, vertices);
	const uint32_t count = static_cast<uint32_t>(vertices.size() / sizeof(batchedVertex_s));
	// No vertices or no device state leaves m_pBuffer unset.
	if (count > 0 && zoxRHI::cState) {
		m_pBuffer = zoxRHI::cState->AllocateVertexBuffer(vertices.data(), count, sizeof(batchedVertex_s), RBOU_STATIC);
	}
	m_polygons.Empty();
}

zoxPolygonIndexBuffer::zoxPolygonIndexBuffer(const polygonList_t& polygons) {
	Copy(polygons, m_polygons);
}

zoxPolygonIndexBuffer::~zoxPolygonIndexBuffer() = default;

void zoxPolygonIndexBuffer::BuildIndices(const polygonList_t& polygons, std::vector<uint16_t>& out) {
	out.clear();
	uint32_t base = 0;
	for (uint64_t p = 0; p < polygons.Length(); ++p) {
		const zoxPolygon* polygon = polygons[p].Get();
		if (!polygon) {
			continue;
		}
		const uint32_t n = polygon->NumPoints();
		// Written as i + 2 < n because n - 2 would wrap for fewer than two points. Five points
		// give (0,1,2), (0,2,3) and (0,3,4), each offset by base.
		for (uint32_t i = 0; i + 2 < n; ++i) {
			out.push_back(static_cast<uint16_t>(base));
			out.push_back(static_cast<uint16_t>(base + i + 1));
			out.push_back(static_cast<uint16_t>(base + i + 2));
		}
		// Advances even when the polygon made no triangle, because BuildVertices still wrote its
		// points.
		base += n;
	}
}

void zoxPolygonIndexBuffer::OnRHIInit() {
	std::vector<uint16_t> indices;
	BuildIndices(m_polygons, indices);
	if (!indices.empty() && zoxRHI::cState) {
		m_pBuffer = zoxRHI::cState->AllocateIndexBuffer(indices.data(), static_cast<unsigned int>(indices.size()),
			sizeof(uint16_t), RBOU_STATIC);
		m_indexCount = static_cast<uint32_t>(indices.size());
	}
	m_polygons.Empty();
}

void zoxPolygonDrawBuffer::Init(const polygonList_t& polygons) {
	m_vertexBuffer = new zoxPolygonVertexBuffer(polygons);
	m_indexBuffer = new zoxPolygonIndexBuffer(polygons);
	m_vertexBuffer->GameThreadInit();
	m_indexBuffer->GameThreadInit();
}
