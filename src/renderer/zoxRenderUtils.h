#pragma once
/*
  zoxRenderUtils: the drawing helpers of everything that draws outside the
  scene passes: the projection and model-view of the "RenderView" block,
  two-dimensional orthographic set-ups, full-window and viewport quads,
  simple textured quads, a black fade overlay, scissor rectangles from
  screen rectangles, binding and resolving render targets, text placed in
  the world, the frame's queue of statistics lines, and a full-window quad
  that carries each corner's number for screen-space effects.

  Conventions: W and H are the window's size; V is the render state's
  current viewport. Full-window quads put v = 1 at the top edge on a device
  whose ReversedDC is set (OpenGL), 0 elsewhere. Quads go through the shared
  batched-vertex buffer (zoxBatchedVertices.h), one draw call each, with
  whatever program and texture are bound unless stated.

  Rules:
  - SetProjectionMatrix, SetModelViewMatrix and SetOrtho change the block
    for good and do nothing while the block has no device buffer. Every
    other operation that needs a matrix overrides it only for its own
    duration, and draws nothing while the block has no device buffer: its
    vertices would be placed by whatever the shader finds there.
  - DrawScreenQuad turns scissoring off and resets the viewport; afterwards
    depth writes are on. DrawViewportQuad leaves scissor and viewport alone
    and leaves depth writes OFF. A width or height of exactly 0 means the
    window's, so DrawScreenQuad(10, 10, 0, 0, c) reaches past the window.
  - The statistics queue is emptied at the start of every engine frame and
    drawn near its end (ProcessStatsText does not empty it), so a line
    pushed during a frame is drawn once. Values longer than 1023 bytes are
    cut there.
  - The frustum-corner quad keeps its four vertices in one device buffer of
    its own and rewrites them only when the colour changes; the buffers go
    with the device and come back, sized to the then current window, on the
    next call.

  Threads: every operation issues device calls or touches the statistics
  queue and its static text buffers: main thread only (inside render
  commands or the main thread's frame code); nothing is locked.
*/
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "rhi/zoxRHIBuffer.h"

#include <cstdint>
#include <vector>

class zoxBound;
class zoxBox;
class zoxRHIRenderTarget;
class zoxRHI2DTexture;

// One queued statistics line.
struct queuedStatsText_t {
	zoxStr label;
	zoxStr value;
	// Set for AddDebugLineSpacing's lines; drawing does not look at it.
	bool spacing = false;
};

// A rectangle in pixels.
struct renderRect_t {
	float x;
	float y;
	float width;
	float height;
};

// A scissor rectangle for the device (bottom-left origin).
struct scissorRect_t {
	int32_t x;
	int32_t y;
	int32_t width;
	int32_t height;
};

// One piece of statistics text as it is drawn.
struct statsTextDraw_t {
	const char* text;
	float x;
	float y;
	zoxColor colour;
};

// The frustum-corner quad's vertex: 28 bytes.
struct frustumCornerVertex_t {
	float x;
	float y;
	float z;
	float u;
	float v;
	zoxColor colour;
	int32_t corner;
};
static_assert(sizeof(frustumCornerVertex_t) == 28, "the frustum-corner vertex is 28 packed bytes");

class zoxRenderUtils {
public:
	static constexpr int32_t TEXT_BUFFER_SIZE = 1024;
	static constexpr uint32_t STATS_STACK_STEP = 128;
	static constexpr float STATS_TOP = 32.0f;
	static constexpr float STATS_LABEL_X = 32.0f;
	static constexpr float STATS_VALUE_X = 192.0f;
	static constexpr float STATS_VALUE_STEP = 160.0f;
	static constexpr float STATS_LINE_STEP = 16.0f;
	// Pixels per label character when placing the value.
	static constexpr int32_t STATS_CHAR_WIDTH = 10;

	// Matrices of the "RenderView" block (projection at 0, model-view at 64).
	static void SetProjectionMatrix(const zoxMatrix& matrix);
	static void SetModelViewMatrix(const zoxMatrix& matrix);
	// Projection identity, model-view orthographic over the rectangle
	// (near -1, far 1); lasting.
	static void SetOrtho(float left, float top, float right, float bottom);
	// The same over the current viewport: (0, 0) to (V.width, V.height).
	static void SetOrtho();

	static void DrawScreenQuad(float x, float y, float width, float height, const zoxColor& colour);
	// The whole window.
	static void DrawScreenQuad(const zoxColor& colour);
	// The largest rectangle of ratioWidth : ratioHeight centred in the window.
	static void DrawScreenFixedRatioQuad(float ratioWidth, float ratioHeight, const zoxColor& colour);
	static void DrawViewportQuad(const zoxColor& colour);
	// Black over the whole window with the opacity (0-1, clamped) as alpha.
	static void DrawBlackOverlay(float opacity);
	// Upright quad between a and b from z0 to z1 with the bound texture.
	static void DrawTexturedQuad(const zoxVec2& a, const zoxVec2& b, float z0, float z1, const zoxColor& colour);
	// The same in the white texture.
	static void DrawQuad(const zoxVec2& a, const zoxVec2& b, float z0, float z1, const zoxColor& colour);
	// Four corners in the white texture: p0 (u 0, v 0), p1 (1, 0), p2 (0, 1), p3 (1, 1).
	static void DrawQuad(const zoxVec3& p0, const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& p3,
		const zoxColor& colour);

	// Window pixels, top-left origin, inclusive corners; the device's scissor
	// rectangle becomes that rectangle widened by one pixel on each side.
	static void SetScissorScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

	// Binds all four colour attachments (cleared to the colour first when
	// clear is set); viewport and scissor over the whole target.
	static void BindAndPrepareRenderTarget(zoxRHIRenderTarget* target, float red, float green, float blue, float alpha,
		bool clear);
	// Copies colour attachment nWhichAttachment of the source into the
	// texture by drawing it through a cached target.
	static void ResolveRenderTargetToTexture(zoxRHIRenderTarget* pSourceRenderTarget, zoxRHI2DTexture* pDest2DTexture,
		int nWhichAttachment);

	// Text in the world at position, turned by orientation, in the console's font.
	static void Draw3DText(const zoxMatrix& orientation, float scale, const zoxVec3& position, const zoxColor& colour,
		const char* format, ...) __attribute__((format(printf, 5, 6)));

	// Queues a line: the label (empty when null) and the formatted value
	// (empty when format is null).
	static void PrintStatsText(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));
	// Queues an empty line.
	static void AddDebugLineSpacing();
	static void ClearStatTexts();
	// Draws the queue in the console's font; leaves it as it is.
	static void ProcessStatsText();
	// The console, then the statistics overlay over it, as the frame draws
	// them: one picture, put over the frame as one quad.
	static void DrawConsoleAndStats();

	// Full-window quad whose vertices carry their corner number (attribute 3):
	// 0 top left, 1 top right, 2 bottom left, 3 bottom right.
	static void DrawScreenQuadWithFrustumCorners(const zoxColor& colour);

	// Debug shapes in the world, in the white texture unless stated (see
	// zoxDebugShapes.h). Shapes with many vertices draw a cached unit shape
	// of their colour through a model matrix over the current model-view;
	// lines and DrawBox go through the batched vertices.
	static void DrawBoundingBox(const zoxBound& bound, const zoxColor& colour);
	static void DrawBoundingBoxQuads(const zoxBound& bound, const zoxColor& colour);
	static void DrawFilledBoundingBox(const zoxBound& bound, const zoxColor& colour);
	// An open circle of radius at (x, y, z) and another height above it.
	static void DrawRadius(float x, float y, float z, float radius, float height, const zoxColor& colour);
	static void DrawSphere(float x, float y, float z, float radius, const zoxColor& colour);
	// Apex at origin + height along +z before pitch (about x), then yaw
	// (about z); wireframe draws the triangles as lines.
	static void DrawCone(const zoxVec3& origin, float yaw, float pitch, float radius, float height,
		const zoxColor& colour, bool wireframe);
	static void DrawCylinder(const zoxVec3& origin, float yaw, float pitch, float radius, float height,
		const zoxColor& colour, bool wireframe);
	// A line from start to end with a head of size units whose apex is end.
	static void DrawArrow(const zoxVec3& start, const zoxVec3& end, int32_t size, const zoxColor& colour);
	// Red x, green y and blue z axes of size, never hidden by depth.
	static void DrawOrigin(float x, float y, float z, float size);
	static void DrawLine(const zoxVec3& a, const zoxVec3& b, const zoxColor& colour);
	// Six quads over the box's corners with the texture that is bound.
	static void DrawBox(const zoxBox& box, const zoxColor& colour, bool wireframe);

	// The model matrices of the shapes above, before the model-view.
	static zoxMatrix BoundingBoxMatrix(const zoxBound& bound);
	static zoxMatrix OrientedShapeMatrix(const zoxVec3& origin, float yaw, float pitch, float radius, float height);
	static zoxMatrix ArrowHeadMatrix(const zoxVec3& start, const zoxVec3& end, int32_t size);

	// Pure parts of the operations above, for their callers and tests.
	// The rectangle DrawScreenFixedRatioQuad fills in a window of that size.
	static renderRect_t FixedRatioRect(float windowWidth, float windowHeight, float ratioWidth, float ratioHeight);
	// The device scissor rectangle of SetScissorScreenRect in a viewport.
	static scissorRect_t ScissorFromScreenRect(int32_t viewportX, int32_t viewportY, int32_t viewportHeight,
		int32_t x1, int32_t y1, int32_t x2, int32_t y2);
	// Where a statistics value starts after a label of that many characters.
	static float StatsValueX(uint32_t labelLength);
	// What ProcessStatsText draws for the queued lines, in drawing order.
	static void LayoutStatsText(const queuedStatsText_t* lines, uint32_t count, std::vector<statsTextDraw_t>& out);
	// The frustum-corner quad's vertices for a window, v per rev.
	static void BuildFrustumCornerVertices(float windowWidth, float windowHeight, bool reversed,
		const zoxColor& colour, frustumCornerVertex_t (&out)[4]);

	// The queue, for inspection.
	static uint32_t QueuedStatsCount();
	static const queuedStatsText_t& QueuedStats(uint32_t index);

	static constexpr uint16_t frustumCornerIndices[6] = {0, 2, 1, 1, 2, 3};
};
