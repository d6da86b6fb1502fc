// The debug shapes of zoxRenderUtils and the unit-shape buffers they draw.
#include "renderer/zoxDebugShapes.h"
#include "renderer/zoxRenderUtils.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "math/zoxMath.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cmath>
#include <cstring>

// Made in this order, each registering with the render resources.
zoxGlobalRenderResource<zoxBoundingBoxIndexBuffer> zoxRender::g_cBoundingBoxIndexBuffer;
// Colour is baked into the vertices by the Build functions below, so each map keeps its unit
// shapes by colour. Size, place and direction come from the model matrix at draw time instead,
// which lets boxes of the same colour but different bounds share a buffer.
zoxVertexBufferUtilMap<zoxBoundingBoxVertexBuffer> zoxRender::g_cBoundingBoxVertexBufferMap;
zoxVertexBufferUtilMap<zoxBoundingBoxLineVertexBuffer> zoxRender::g_cBoundingBoxLineVertexBufferMap;
zoxVertexBufferUtilMap<zoxCylinderLineVertexBuffer> zoxRender::g_cCylinderLineVertexBufferMap;
zoxVertexBufferUtilMap<zoxCylinderVertexBuffer> zoxRender::g_cCylinderVertexBufferMap;
zoxVertexBufferUtilMap<zoxSphereLineVertexBuffer> zoxRender::g_cSphereVertexBufferMap;
zoxVertexBufferUtilMap<zoxConeVertexBuffer> zoxRender::g_cConeVertexBufferMap;
zoxVertexBufferUtilMap<zoxArrowHeadVertexBuffer> zoxRender::g_cArrowHeadVertexBufferMap;

namespace {

// Used both to read the current model-view and to override it, so the two stay on the same field
// of the block.
constexpr unsigned int SHAPE_MODELVIEW_OFFSET = 64;
using modelViewOverride_t = zoxAutoRenderViewUniformBufferField<zoxMatrix, SHAPE_MODELVIEW_OFFSET>;

// pi / 32 as a float: the step of the solid cone and cylinder.
constexpr float SOLID_STEP = 0.09817477f;
// pi / 16: the step of the cylinder's outline.
constexpr float OUTLINE_STEP = 0.19634955f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// The texture coordinates stay at zero because these shapes are drawn in the white texture, where
// the vertex colour alone decides the result.
batchedVertex_s Vertex(float x, float y, float z, const zoxColor& colour) {
	return batchedVertex_s{x, y, z, 0.0f, 0.0f, colour.r, colour.g, colour.b, colour.a};
}

batchedVertex_s Vertex(const zoxVec3& p, const zoxColor& colour) { return Vertex(p.x, p.y, p.z, colour); }

bool ShapeViewBlockPresent() { return zoxRenderView::g_cUniformBuffer.BufferPtr().IsValid(); }

// Reads the model-view from the block's local copy, not from the device. The block's buffer must
// exist, which DrawUnitShape checks first; without a local copy the result is a
// default-constructed matrix.
zoxMatrix CurrentModelView() {
	zoxMatrix current;
	const unsigned char* block =
		static_cast<const unsigned char*>(zoxRenderView::g_cUniformBuffer.BufferPtr()->LocalBuffer());
	if (block != nullptr) {
		std::memcpy(&current, block + SHAPE_MODELVIEW_OFFSET, sizeof(zoxMatrix));
	}
	return current;
}

void BindShapeWhiteTexture() {
	if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		white->Bind();
	}
}

// Draws the colour's unit shape of T placed by model; with an index buffer
// the shape's corners are drawn through it.
template <typename T>
void DrawUnitShape(zoxVertexBufferUtilMap<T>& map, const zoxColor& colour, const zoxMatrix& model,
	rGeometryType_t primitive, zoxRHIBuffer* indexBuffer = nullptr, uint32_t indexCount = 0) {
	// Every reason not to draw is tested before the texture or the matrix is touched, so a skipped
	// shape leaves that state as it was.
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || !ShapeViewBlockPresent()) {
		return;
	}
	// The map can return no entry, an entry that holds no object, or an object without a device
	// buffer; each of these skips the draw.
	zoxSharedPtr<T>* buffer = map.GetBuffer(colour);
	if (buffer == nullptr || !buffer->IsValid() || !(*buffer)->m_pBuffer.IsValid()) {
		return;
	}
	zoxRHIBuffer* vertices = (*buffer)->m_pBuffer.Get();
	BindShapeWhiteTexture();
	// The model matrix stands on the left so that a vertex is placed in the world first and then
	// taken through the current model-view. CurrentModelView is read before the override takes
	// hold, and the named object keeps the override alive until the function returns, covering
	// both draw paths below.
	modelViewOverride_t modelView{model * CurrentModelView()};
	if (indexBuffer != nullptr) {
		state->DrawIndexedGeometry(primitive, vertices, indexBuffer, zoxRender::vtxLayout, 3, indexCount, 0);
		return;
	}
	// The set points at the local variable vertices, so it is good only for the call that follows.
	rhiVertexLayoutSet_t set = {zoxRender::vtxLayout, &vertices, 3, nullptr};
	state->DrawGeometry(primitive, &set, 1, T::VertexCount(), 0);
}

// Writes only the three diagonal scale entries; the rest, including the last diagonal entry, is
// what the default constructor leaves there.
zoxMatrix ScaleMatrix(float x, float y, float z) {
	zoxMatrix matrix;
	matrix[0] = x;
	matrix[5] = y;
	matrix[10] = z;
	return matrix;
}

}

// ---------------------------------------------------------------------------
// Unit shapes

const uint16_t zoxBoundingBoxIndexBuffer::indices[INDEX_COUNT] = {
	0, 1, 3, 4, 7, 5, 0, 4, 1, 1, 5, 6, 2, 6, 7, 4, 0, 3,
	1, 2, 3, 7, 6, 5, 2, 1, 6, 3, 2, 7, 7, 4, 3, 4, 5, 1,
};

// Uploads twelve triangles, two for each face of the box. Without a render state m_pBuffer is left
// alone, and DrawBoundingBoxQuads tests it before drawing.
void zoxBoundingBoxIndexBuffer::OnRHIInit() {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	uint16_t copy[INDEX_COUNT];
	std::memcpy(copy, indices, sizeof(copy));
	m_pBuffer = state->AllocateIndexBuffer(copy, INDEX_COUNT, sizeof(uint16_t), RBOU_STATIC);
}

// Twelve pairs of points, each box edge once, for drawing as separate lines. The cube runs from -1
// to 1, which is why BoundingBoxMatrix scales by half the bound's size.
void zoxBoundingBoxLineVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	static const float edges[VERTEX_COUNT][3] = {
		{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1},
		{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, 1}, {-1, 1, -1},
		{1, -1, -1}, {1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {1, -1, 1}, {1, -1, -1},
	};
	for (uint32_t i = 0; i < VERTEX_COUNT; ++i) {
		out[i] = Vertex(edges[i][0], edges[i][1], edges[i][2], colour);
	}
}

// The corner order is the one ToVectors gives, and the index table above relies on it: 0 to 3 go
// round one face and 4 to 7 round the opposite one. Changing that order would scramble the
// triangles.
void zoxBoundingBoxVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	zoxVec3 corners[8];
	zoxBound(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f).ToVectors(corners);
	for (uint32_t i = 0; i < VERTEX_COUNT; ++i) {
		out[i] = Vertex(corners[i], colour);
	}
}

// Each of the 32 steps writes three lines: an upright, a piece of the lower ring at z = 0 and a
// piece of the upper ring at z = 1. That makes 192 vertices, and out must have room for them.
void zoxCylinderLineVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	uint32_t n = 0;
	for (int i = 0; i < 32; ++i) {
		const float t = static_cast<float>(i) * OUTLINE_STEP;
		// The last step closes the circle exactly.
		const float next = i == 31 ? 0.0f : static_cast<float>(i + 1) * OUTLINE_STEP;
		const float s = std::sin(t), c = std::cos(t);
		const float sn = std::sin(next), cn = std::cos(next);
		out[n++] = Vertex(s, c, 0.0f, colour);
		out[n++] = Vertex(s, c, 1.0f, colour);
		out[n++] = Vertex(s, c, 0.0f, colour);
		out[n++] = Vertex(sn, cn, 0.0f, colour);
		out[n++] = Vertex(s, c, 1.0f, colour);
		out[n++] = Vertex(sn, cn, 1.0f, colour);
	}
}

namespace {

// ringDegrees is the angle away from +z and stepDegrees the turn about z, starting at +y. Ring 0
// is the pole (0, 0, 1) whatever the step; ring 90 with step 0 gives (0, 1, 0), up to rounding.
zoxVec3 SpherePoint(int ringDegrees, int stepDegrees) {
	const float p = static_cast<float>(ringDegrees) * DEGREES_TO_RADIANS;
	const float t = static_cast<float>(stepDegrees) * DEGREES_TO_RADIANS;
	return zoxVec3(std::sin(t) * std::sin(p), std::cos(t) * std::sin(p), std::cos(p));
}

}

// Each point is joined to its neighbour on the same ring and to the point at the same step on the
// ring before; ring 15 thus joins to the pole. 24 rings of 24 steps with 4 vertices each write
// 2304 vertices, so a change to either loop changes the room needed in out.
void zoxSphereLineVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	uint32_t n = 0;
	for (int ring = 15; ring <= 360; ring += 15) {
		for (int step = 0; step <= 345; step += 15) {
			const zoxVec3 here = SpherePoint(ring, step);
			out[n++] = Vertex(here, colour);
			out[n++] = Vertex(SpherePoint(ring, step + 15), colour);
			out[n++] = Vertex(here, colour);
			out[n++] = Vertex(SpherePoint(ring - 15, step), colour);
		}
	}
}

// Builds a six-sided outline with its apex at the origin and its base one unit along vecForward,
// at radius 0.5. ArrowHeadMatrix counts on this layout to put the apex on the arrow's end. The
// seventh table entry repeats the first so that the last side closes.
void zoxArrowHeadVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	static const float arrowCos[7] = {1.0f, 0.5f, -0.5f, -1.0f, -0.5f, 0.5f, 1.0f};
	static const float arrowSin[7] = {0.0f, 0.8660254f, 0.8660254f, 0.0f, -0.8660254f, -0.8660254f, 0.0f};
	const zoxVec3 f = zoxVec3::vecForward;
	const float q = f.x * f.x + f.y * f.y;
	zoxVec3 r(1.0f, 0.0f, 0.0f);
	// r is the forward vector turned a quarter turn in the xy plane and brought to unit length. A
	// vertical forward vector has no xy part, so the x axis is kept and the inverse square root of
	// zero is avoided.
	if (q != 0.0f) {
		const float n = zoxMath::InvSqrt(q);
		r = zoxVec3(-f.y * n, f.x * n, 0.0f);
	}
	// This is the cross product of r and f, so the base hexagon lies at right angles to the
	// forward vector.
	const zoxVec3 u(f.z * r.y, -f.z * r.x, f.y * r.x - f.x * r.y);
	zoxVec3 base[7];
	for (int i = 0; i < 7; ++i) {
		base[i] = f + r * (0.5f * arrowCos[i]) + u * (0.5f * arrowSin[i]);
	}
	uint32_t n = 0;
	// Each side gives two lines, one from the base corner to the apex and one along the base to
	// the next corner: 24 vertices in all.
	for (int i = 0; i < 6; ++i) {
		out[n++] = Vertex(base[i], colour);
		out[n++] = Vertex(0.0f, 0.0f, 0.0f, colour);
		out[n++] = Vertex(base[i], colour);
		out[n++] = Vertex(base[i + 1], colour);
	}
}

// Each wedge is a triangle of two rim points at z = 0 and the apex at z = 1; the base has no cap.
// 64 steps of pi / 32 complete the circle, so the 65th wedge goes over the first and leaves no gap
// from rounding. 65 wedges write 195 vertices.
void zoxConeVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	uint32_t n = 0;
	float previous = 0.0f;
	for (int k = 1; k <= 65; ++k) {
		// Accumulated, so the 65th wedge lands where float steps put it.
		const float angle = previous + SOLID_STEP;
		out[n++] = Vertex(std::sin(angle), std::cos(angle), 0.0f, colour);
		out[n++] = Vertex(std::sin(previous), std::cos(previous), 0.0f, colour);
		out[n++] = Vertex(0.0f, 0.0f, 1.0f, colour);
		previous = angle;
	}
}

// Writes pairs of a lower and an upper rim point, two neighbouring pairs bounding one panel of the
// wall; the ends are open. The 65th pair comes back to the starting angle to close the wall,
// giving 130 vertices.
void zoxCylinderVertexBuffer::Build(const zoxColor& colour, batchedVertex_s* out) {
	uint32_t n = 0;
	float angle = 0.0f;
	for (int k = 0; k <= 64; ++k) {
		out[n++] = Vertex(std::sin(angle), std::cos(angle), 0.0f, colour);
		out[n++] = Vertex(std::sin(angle), std::cos(angle), 1.0f, colour);
		angle += SOLID_STEP;
	}
}

// ---------------------------------------------------------------------------
// Model matrices

zoxMatrix zoxRenderUtils::BoundingBoxMatrix(const zoxBound& bound) {
	// Maps the cube from -1 to 1 onto the bound. For x from 2 to 6 the half size is 2 and the
	// centre 4, so -1 lands on 2 and 1 lands on 6.
	const zoxVec3 half = (bound.m_vMax - bound.m_vMin) * 0.5f;
	zoxMatrix matrix = ScaleMatrix(half.x, half.y, half.z);
	matrix.SetTranslation((bound.m_vMax + bound.m_vMin) * 0.5f);
	return matrix;
}

// The scale comes before the rotations so that height stretches the shape along its own axis, not
// along the world's z. The origin is added last, so the rotations do not swing it about the
// world's centre.
zoxMatrix zoxRenderUtils::OrientedShapeMatrix(const zoxVec3& origin, float yaw, float pitch, float radius,
	float height) {
	zoxMatrix matrix = ScaleMatrix(radius, radius, height);
	matrix.RotateX(pitch);
	matrix.RotateZ(yaw);
	matrix.SetTranslation(matrix.GetTranslation() + origin);
	return matrix;
}

zoxMatrix zoxRenderUtils::ArrowHeadMatrix(const zoxVec3& start, const zoxVec3& end, int32_t size) {
	// Its forward row points from end back to start: the head's base.
	zoxMatrix matrix(start, end, zoxVec3::vecUp);
	// Only the three axis rows are scaled, not the translation, so the apex stays on end whatever
	// the size. With unit axes and size 8, the base lies 8 units back towards start with radius 4.
	const float scale = static_cast<float>(size);
	for (int row = 0; row < 3; ++row) {
		for (int column = 0; column < 3; ++column) {
			matrix[row * 4 + column] *= scale;
		}
	}
	matrix.SetTranslation(matrix.GetTranslation() + end);
	return matrix;
}

// ---------------------------------------------------------------------------
// Drawing

void zoxRenderUtils::DrawBoundingBox(const zoxBound& bound, const zoxColor& colour) {
	DrawUnitShape(zoxRender::g_cBoundingBoxLineVertexBufferMap, colour, BoundingBoxMatrix(bound), RGT_LINES);
}

void zoxRenderUtils::DrawBoundingBoxQuads(const zoxBound& bound, const zoxColor& colour) {
	zoxRHIBuffer* indices = zoxRender::g_cBoundingBoxIndexBuffer.m_pBuffer.Get();
	// This test is needed here because DrawUnitShape takes a null index buffer to mean an
	// unindexed draw and would string the eight bare corners together as triangles.
	if (indices == nullptr) {
		return;
	}
	DrawUnitShape(zoxRender::g_cBoundingBoxVertexBufferMap, colour, BoundingBoxMatrix(bound), RGT_TRIANGLES,
		indices, zoxBoundingBoxIndexBuffer::INDEX_COUNT);
}

void zoxRenderUtils::DrawFilledBoundingBox(const zoxBound& bound, const zoxColor& colour) {
	DrawBoundingBoxQuads(bound, colour);
}

// z is the height of the lower ring. The outline buffer also holds 32 uprights, so they are drawn
// between the two rings; a negative height puts the second ring below the first.
void zoxRenderUtils::DrawRadius(float x, float y, float z, float radius, float height, const zoxColor& colour) {
	zoxMatrix model = ScaleMatrix(radius, radius, height);
	model.SetTranslation(zoxVec3(x, y, z));
	DrawUnitShape(zoxRender::g_cCylinderLineVertexBufferMap, colour, model, RGT_LINES);
}

void zoxRenderUtils::DrawSphere(float x, float y, float z, float radius, const zoxColor& colour) {
	zoxMatrix model = ScaleMatrix(radius, radius, radius);
	model.SetTranslation(zoxVec3(x, y, z));
	DrawUnitShape(zoxRender::g_cSphereVertexBufferMap, colour, model, RGT_LINES);
}

namespace {

// Draws a cone or cylinder with the primitive its buffer type names. DrawUnitShape may give up
// early, but it returns here, so the fill mode is set again in either case. It is set to RPM_FILL
// outright, not to whatever mode was active before the call.
template <typename T>
void DrawOrientedShape(zoxVertexBufferUtilMap<T>& map, const zoxVec3& origin, float yaw, float pitch, float radius,
	float height, const zoxColor& colour, bool wireframe) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	if (wireframe) {
		state->SetPolyMode(RPM_LINE);
	}
	DrawUnitShape(map, colour, zoxRenderUtils::OrientedShapeMatrix(origin, yaw, pitch, radius, height), T::PRIMITIVE);
	if (wireframe) {
		state->SetPolyMode(RPM_FILL);
	}
}

}

void zoxRenderUtils::DrawCone(const zoxVec3& origin, float yaw, float pitch, float radius, float height,
	const zoxColor& colour, bool wireframe) {
	DrawOrientedShape(zoxRender::g_cConeVertexBufferMap, origin, yaw, pitch, radius, height, colour, wireframe);
}

void zoxRenderUtils::DrawCylinder(const zoxVec3& origin, float yaw, float pitch, float radius, float height,
	const zoxColor& colour, bool wireframe) {
	DrawOrientedShape(zoxRender::g_cCylinderVertexBufferMap, origin, yaw, pitch, radius, height, colour, wireframe);
}

// The line's vertices are already in world positions and need only the current model-view, while
// the head is a cached unit shape placed by its own matrix.
void zoxRenderUtils::DrawArrow(const zoxVec3& start, const zoxVec3& end, int32_t size, const zoxColor& colour) {
	if (zoxRHI::cState == nullptr) {
		return;
	}
	DrawLine(start, end, colour);
	DrawUnitShape(zoxRender::g_cArrowHeadVertexBufferMap, colour, ArrowHeadMatrix(start, end, size), RGT_LINES);
}

void zoxRenderUtils::DrawOrigin(float x, float y, float z, float size) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	BindShapeWhiteTexture();
	// An empty depth range puts every pixel of the axes at depth 0, the near end, whatever their
	// real distance.
	state->SetDepthRange(0.0f, 0.0f);
	state->SetLineWidth(2.0f);
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	batch->AddLine(x, y, z, x + size, y, z, zoxColor(255, 0, 0, 255));
	batch->AddLine(x, y, z, x, y + size, z, zoxColor(0, 255, 0, 255));
	batch->AddLine(x, y, z, x, y, z + size, zoxColor(0, 0, 255, 255));
	// The batch must be drawn before the next two calls, since the lines take the width and depth
	// range in force at the draw. Both are then set to fixed values, 1 and 0 to 1, not to earlier
	// ones.
	batch->DrawLineElements();
	state->SetLineWidth(1.0f);
	state->SetDepthRange(0.0f, 1.0f);
}

void zoxRenderUtils::DrawLine(const zoxVec3& a, const zoxVec3& b, const zoxColor& colour) {
	if (zoxRHI::cState == nullptr) {
		return;
	}
	BindShapeWhiteTexture();
	zoxRender::cVertexBatch->AddLine(a.x, a.y, a.z, b.x, b.y, b.z, colour);
	// Drawn at once, so the line does not stay in the shared batch to be mixed with another
	// caller's vertices.
	zoxRender::cVertexBatch->DrawLineElements();
}

void zoxRenderUtils::DrawBox(const zoxBox& box, const zoxColor& colour, bool wireframe) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	// Corner numbers of the six faces, each row in the order of the uv table below. The second and
	// third entries of a row are the ends of the diagonal that both of its triangles share.
	static const int quads[6][4] = {
		{2, 1, 3, 0}, {5, 6, 4, 7}, {6, 5, 2, 1}, {3, 0, 7, 4}, {1, 5, 0, 4}, {6, 2, 7, 3},
	};
	static const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
	if (wireframe) {
		state->SetPolyMode(RPM_LINE);
	}
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	for (int quad = 0; quad < 6; ++quad) {
		for (int corner = 0; corner < 4; ++corner) {
			// Corners are added again for each face, 24 vertices instead of 8, because a corner
			// needs different texture coordinates on the faces that meet there.
			batch->AddVertex(box.m_vCorners[quads[quad][corner]], uv[corner][0], uv[corner][1], colour);
		}
		// Indices count from the first vertex of this box, so the batch has to be empty on entry.
		// The last face has n = 20 and gives the triangles 20, 22, 21 and 21, 22, 23.
		const uint32_t n = static_cast<uint32_t>(quad) * 4;
		batch->AddTriangle(n, n + 2, n + 1);
		batch->AddTriangle(n + 1, n + 2, n + 3);
	}
	batch->DrawElements();
	if (wireframe) {
		state->SetPolyMode(RPM_FILL);
	}
}
