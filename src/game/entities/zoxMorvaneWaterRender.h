#pragma once
/*
  The water surface's drawing: one vertex per node of a zoxMorvaneWater's
  grid, two triangles per grid cell, drawn with "progs/waterMesh".

  - zoxWaterVertexBuffer and zoxWaterIndexBuffer are counted render
    resources, each holding a counted reference to its water (m_pOwner).
    The water holds both buffers, so the pair is a cycle that the water's
    Remove breaks by dropping the owner references.
  - The index buffer is made once per spawn or restore; the vertex buffer
    is rewritten in place (mapped) by every draw recorded while the surface
    moves, and keeps its last contents once it has settled.
  - The draw command copies, when it is recorded, everything the main
    thread needs of the water: the heights of the nodes (into the frame
    arena, only while the surface moves), the level, colour and texture
    range. The main thread therefore never reads a water the game thread
    is ticking, nor one that was removed after the command was recorded.
  - r_water_showwireframe draws the mesh a second time as white lines.

  Threads: the buffers' OnRHIInit and the draw on the main thread; the
  command is recorded on the game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "math/zoxColor.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxVertexBuffer.h"
#include "rhi/zoxRHIBuffer.h"

#include <cstdint>

class zoxCvar;
class zoxMorvaneWater;

// The 44-byte vertex of the surface.
struct waterVtx_s {
	float x, y, z;     // relative to the water's origin
	float u, v;
	float sx, sy;      // ripple slope: neighbours' height differences × 0.25
	float nx, ny, nz;  // always up
	zoxColor color;
};
static_assert(sizeof(waterVtx_s) == 44, "the surface vertex is 44 bytes");

extern const rhiVertexLayoutInfo_t g_waterVertexLayout[5];
extern zoxCvar r_water_showwireframe;

// What building the vertices reads of a water: a copy, so that the main
// thread can build them while the game thread ticks on.
struct waterMeshSource_s {
	uint32_t xVerts = 0;
	uint32_t yVerts = 0;
	float level = 0.0f;
	zoxColor color{0, 0, 0, 255};
	float uvMin[2] = {0.0f, 0.0f};
	float uvScale[2] = {0.0f, 0.0f};
	// xVerts × yVerts displayed node heights, node (i, j) at i × yVerts + j.
	const float* heights = nullptr;

	// Everything but the heights, which the caller places.
	static waterMeshSource_s Of(const zoxMorvaneWater& water);
};

class zoxWaterVertexBuffer : public zoxRenderResourceRefCounted<zoxVertexBuffer> {
public:
	explicit zoxWaterVertexBuffer(zoxMorvaneWater* owner);
	~zoxWaterVertexBuffer() override;
	void OnRHIInit() override;

	// Writes all xVerts × yVerts vertices of the owner as it stands.
	void ConstructMesh(waterVtx_s* vertices);
	// The same from a copy of a water. Pure.
	static void ConstructMesh(const waterMeshSource_s& source, waterVtx_s* vertices);

	zoxRefCountPtr<zoxMorvaneWater> m_pOwner;
	uint32_t m_dwVertices = 0;
};

class zoxWaterIndexBuffer : public zoxRenderResourceRefCounted<zoxIndexBuffer> {
public:
	explicit zoxWaterIndexBuffer(zoxMorvaneWater* owner);
	~zoxWaterIndexBuffer() override;
	void OnRHIInit() override;

	// d, c, a, b, d, a for every cell (a = i × yVerts + j, b = a + 1,
	// c = a + yVerts, d = c + 1); none for a grid one node wide. Pure.
	static void BuildIndices(uint32_t xVerts, uint32_t yVerts, zoxArray<uint16_t>& indices);

	zoxRefCountPtr<zoxMorvaneWater> m_pOwner;
	uint32_t m_dwIndices = 0;
};

using zoxWaterVertexBufferPtr =
	zoxRefCountPtr<zoxWaterVertexBuffer, zoxRenderResourceRefAdaptor<zoxWaterVertexBuffer>>;
using zoxWaterIndexBufferPtr = zoxRefCountPtr<zoxWaterIndexBuffer, zoxRenderResourceRefAdaptor<zoxWaterIndexBuffer>>;
