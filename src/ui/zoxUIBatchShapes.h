#pragma once
/*
  zoxUIBatchShapes: textured quads that the engine's widgets draw through
  the batched vertices, outside the GUI driver's own operations (check
  marks, pictures). Flat shapes are the widget frame's DrawTriangles.

  Each call is one device step under the render-command rule: it runs at
  once when recording is off, on the main thread or while the application
  shuts down; otherwise its vertices are copied into a render command that
  the main thread runs a frame later. A textured draw's command holds its
  own reference to the texture, so the widget may drop it meanwhile, and
  looks at the device texture on the main thread, where it is made.

  Coordinates are window pixels, as the GUI's orthographic set-up maps them.
  Threads: the GUI's drawing thread (the game thread), as the widgets.
*/
#include "math/zoxColor.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxRHITexture;

class zoxUIBatchShapes {
public:
	// One quad (x, y)-(x + w, y + h), texture coordinates 0..1, in the colour.
	// A texture without a device texture (still loading) draws nothing.
	static void DrawTexturedQuad(const zoxTexturePtr& texture, float x, float y, float w, float h,
		const zoxColor& colour);
	// The same with a device texture the caller keeps alive.
	static void DrawTexturedQuad(zoxRHITexture* texture, float x, float y, float w, float h, const zoxColor& colour);
};
