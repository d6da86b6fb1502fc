#pragma once
/*
  zoxMorvaneLevelRenderResource: one level group's drawable geometry. The
  geometry reader fills the index, vertex and colour arrays on the game
  thread and hands the resource over (GameThreadInit); the main thread makes
  the two device buffers from them (OnRHIInit): a dynamic vertex buffer,
  since texture animation and lighting rewrite u, v and the colour of its
  vertices while the level runs, and a static 16-bit index buffer.

  - updateFlags: bit 0 texture coordinates changed, bit 1 colours changed.
    QueueUpload (game thread) sends one render command holding a reference
    when a flag is set and clears the flags; the command writes u, v and the
    colour of each vertex into the mapped buffer, nothing else.
  - lightAccum[k] belongs to render-command list k, so the lighting of the
    next frame never writes what the main thread still uploads.
  - Counted through zoxMorvaneLevelRenderResourcePtr. The last reference
    releases and deletes the resource on the main thread (through a render
    command: commands of the previous frame may still hold it); a resource
    that was never handed over (a file that failed half-way) is deleted at
    once, since no command can hold it.

  Threads: construction, filling, GameThreadInit, QueueUpload and counting
  on the game thread; OnRHIInit, OnRHIRelease, the upload and the deletion
  on the main thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHIBuffer.h"

#include <cstdint>

struct mxVtx_s;

class zoxMorvaneLevelRenderResource : public zoxRenderResourceRefCounted<zoxRenderResource> {
public:
	static constexpr uint8_t UPDATE_TEXCOORDS = 1;
	static constexpr uint8_t UPDATE_COLORS = 2;

	struct lightSum_s {
		int32_t r, g, b;
	};

	explicit zoxMorvaneLevelRenderResource(const char* name);
	~zoxMorvaneLevelRenderResource() override;

	void OnRHIInit() override;
	void OnRHIRelease() override;
	// Game thread: the hand-over to the render side (GameThreadInit); from
	// here on only the main thread deletes the resource.
	void HandOver();
	bool HandedOver() const { return m_bHandedOver; }

	// Game thread: queues the upload of u, v and colours when updateFlags is
	// set, then clears the flags. True when a command was queued.
	bool QueueUpload();
	// Main thread: what the upload command runs.
	void UploadVertices();

	zoxArray<uint16_t> indices;
	zoxArray<mxVtx_s> vertices;
	zoxArray<zoxColor> colors;
	zoxStaticArray<lightSum_s> lightAccum[2];
	zoxStr name;
	zoxRefCountPtr<zoxRHIBuffer> vertexBuffer;
	zoxRefCountPtr<zoxRHIBuffer> indexBuffer;
	uint8_t updateFlags = 0;

	// Vertices in vertexBuffer (its size over its stride).
	uint32_t m_dwBufferVertices = 0;

private:
	bool m_bHandedOver = false;
};

// The counted-reference adaptor of the level resource: the render-resource
// protocol, except that a resource that was never handed over is deleted at
// once by its last holder.
struct zoxMorvaneLevelRenderResourceRefAdaptor {
	static void AddRef(zoxMorvaneLevelRenderResource* resource);
	static void RemoveRef(zoxMorvaneLevelRenderResource* resource);
};

using zoxMorvaneLevelRenderResourcePtr =
	zoxRefCountPtr<zoxMorvaneLevelRenderResource, zoxMorvaneLevelRenderResourceRefAdaptor>;
