#pragma once
/*
  zoxRenderView: a camera. An eye position and rotation, a field of view,
  aspect and near/far distances, and all that drawing and culling derive
  from them: projection, model-view, rotation and clip matrices (with the
  previous frame's set for motion blur), six frustum planes and the
  visibility tests on them, projection of world points to the screen and
  back, and the upload of all of it to the shaders' "RenderView" block.
  Scene sub-views, the title screen, level cameras, the HUD's target markers
  and the UI's model viewport each keep one.

  Axes: the world has +y forward and +z up; matrices take row vectors with
  the translation in the fourth row; the device looks along -z with +y up,
  which SetupModelView turns the world into.

  Rules:
  - The owner sets m_vOrigin, m_qRotation, the field of view and the size,
    then calls SetupMatrices and MakeClipPlanes. Before building a new
    frame's matrices it copies m_current into m_previous.
  - SetFOV fixes the inverse focal x with the aspect current at the call:
    a later SetWidthHeight leaves it until SetFOV runs again.
  - The frustum planes are not normalised: sphere radii are in plane units.
    A point is behind a plane when the plane's value there is negative,
    negative zero included.
  - Without a window (or with a zero-sized one) FitToScreen keeps the size
    it had, and SetWidthHeight with a height of 0 or less keeps the aspect,
    so the aspect never divides by zero.

  Threads: set-up, tests and projections run on the owner's thread (the game
  thread for the game's views); CommitToUniformBuffer runs on the main
  thread only, inside a render command.
*/
#include "core/zoxCvar.h"
#include "geometry/zoxPlane.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "renderer/zoxUniformBuffer.h"

#include <cstring>

class zoxBound;
class zoxBox;

// The shaders' "RenderView" block: 944 bytes.
struct cUniformBufferRenderView {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(zoxMatrix, uProjectionMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uModelViewMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uInverseProjectionMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uPrevProjection)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uInverseModelViewMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uPrevModelView)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uRotationMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uInverseRotationMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uTransposedRotationMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uClipMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uInverseClipMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uPrevClipMatrix)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uNormalMatrix)
	ZOX_UNIFORM_MEMBER(zoxVec3, uViewOrigin)
	ZOX_UNIFORM_MEMBER(float, uViewWidth)
	ZOX_UNIFORM_MEMBER(float, uViewHeight)
	ZOX_UNIFORM_MEMBER(float, uZNear)
	ZOX_UNIFORM_MEMBER(float, uZFar)
	ZOX_UNIFORM_MEMBER(zoxVec2, uInvFocalCoords)
	ZOX_UNIFORM_ARRAY(zoxVec4, uFrustumCorners, 4)
	ZOX_UNIFORM_BLOCK_END()
};

// One frame's matrices, in this order.
struct viewMatrices_t {
	zoxMatrix projection;
	zoxMatrix modelView;
	// The model-view without its translation.
	zoxMatrix rotation;
	// modelView * projection.
	zoxMatrix clip;
	zoxMatrix yawRotation;
	// The view rotation with a half turn about z.
	zoxMatrix turnedRotation;
};

class zoxRenderView {
public:
	static constexpr int NUM_PLANES = 6;
	static constexpr int NEAR_PLANE = 5;
	static constexpr int NUM_FRUSTUM_POINTS = 8;
	static constexpr float DEFAULT_FOV = 74.0f;
	static constexpr float DEFAULT_Z_NEAR = 0.1f;
	static constexpr float DEFAULT_Z_FAR = 10000.0f;
	static constexpr float DEFAULT_SIZE = 100.0f;
	// Points at or behind the eye project as if this far in front of it.
	static constexpr float MIN_PROJECTED_W = 0.1f;
	// All six plane bits of SphereBits.
	static constexpr int ALL_PLANE_BITS = 63;

	// r_fov: "Field of view" (45 to 120, not enforced; saved).
	static zoxCvar cvarFOV;
	// r_zfarextent: "Extends z-far clipping in render view".
	static zoxCvar cvarZFarExtent;
	// The "RenderView" block every view commits to.
	static zoxUniformBuffer<cUniformBufferRenderView> g_cUniformBuffer;

	// Identity matrices and rotation, z 0.1 to 10000, then the window's size
	// and a 74-degree field of view.
	zoxRenderView();

	void FitToScreen();
	void SetWidthHeight(float width, float height);
	void SetFOV(float fov);

	void SetupProjection();
	void SetupModelView();
	void SetupMatrices() {
		SetupProjection();
		SetupModelView();
	}
	void MakeClipPlanes();
	// Main thread only.
	void CommitToUniformBuffer();
	// The block CommitToUniformBuffer writes, for inspection and for owners
	// that combine it with other data.
	void BuildUniformBlock(cUniformBufferRenderView& block);

	// Screen position (pixels, y down; z 0..1) of a world point; out, when
	// given, receives the normalised device position and the clip w.
	zoxVec3 ProjectPoint(const zoxVec3& point, zoxVec4* out = nullptr) const;
	// The point, relative to the eye, seen at a screen position and depth.
	zoxVec3 UnProjectPoint(const zoxVec3& screen) const;
	// The segment of world points that ProjectPoint puts at a screen
	// position (pixels, y down), from the eye to reach away from it (the far
	// plane may be infinite): picking through what is drawn.
	void ScreenSegment(float x, float y, float reach, zoxVec3& nearPoint, zoxVec3& farPoint) const;

	// Frustum points around a direction: four near corners, then four far;
	// a far of 0 or less reaches 1e30.
	void TransformPoints(const zoxVec3& origin, const zoxVec3& direction, float zFar);
	void TransformPoints(const zoxVec3& origin, const zoxVec3& direction, float fov, float aspect, float zNear,
		float zFar);

	bool TestBoundingBox(const zoxBound& box) const;
	bool TestTri(const zoxVec3 points[3]) const;
	bool TestQuad(const zoxVec3 points[4]) const;
	bool TestBox(const zoxBox& box) const;
	bool TestSphere(const zoxVec3& centre, float radius) const;
	int SphereBits(const zoxVec3& centre, float radius) const;
	bool TestPointNearPlane(const zoxVec3& point) const;
	bool BoxDistance(const zoxBound& box, float distance) const;
	// How much of something reaching reach around point to show: nothing
	// while the eye is within nearReaches of its reaches, all of it from
	// farReaches on, rising with the square between (the nearest looks
	// widest). Something drawn at the eye would cover the view.
	float NearFade(const zoxVec3& point, float reach, float nearReaches, float farReaches) const;

	zoxPlane m_planes[NUM_PLANES];
	zoxVec3 m_vFrustumPoints[NUM_FRUSTUM_POINTS];
	zoxVec3 m_vOrigin;
	// x = aspect * tan(fov / 2), y = tan(fov / 2).
	zoxVec2 m_vInvFocalCoords;
	viewMatrices_t m_current;
	viewMatrices_t m_previous;
	zoxQuat m_qRotation;
	float m_fFOV = DEFAULT_FOV;
	float m_fTanHalfFOV = 0.0f;
	float m_fZNear = DEFAULT_Z_NEAR;
	float m_fZFar = DEFAULT_Z_FAR;
	float m_fWidth = DEFAULT_SIZE;
	float m_fHeight = DEFAULT_SIZE;
	float m_fAspect = 1.0f;
	zoxVec4 m_vFrustumCorners[4];

private:
	bool AllBehindOnePlane(const zoxVec3* points, int count) const;
};

/*
  zoxAutoRenderViewUniformBufferField: draws something with another matrix
  (projection at offset 0, model-view at 64, the previous model-view at 320)
  and puts the old bytes back when the scope ends, exceptions included.
  Nested overrides unwind in reverse order, so the outermost value returns.
  Main thread only; the "RenderView" block must exist ("IsValid()").
*/
template <typename T, unsigned int Offset>
class zoxAutoRenderViewUniformBufferField {
public:
	static_assert(Offset + sizeof(T) <= sizeof(cUniformBufferRenderView), "field lies outside the RenderView block");

	explicit zoxAutoRenderViewUniformBufferField(const T& value) : m_value(value) {
		m_pBuffer = zoxRenderView::g_cUniformBuffer.Buffer();
		const unsigned char* local = m_pBuffer ? static_cast<const unsigned char*>(m_pBuffer->LocalBuffer()) : nullptr;
		if (local == nullptr) {
			// Nothing to save means nothing may be restored over it later.
			m_pBuffer = nullptr;
			return;
		}
		std::memcpy(&m_saved, local + Offset, sizeof(T));
		m_pBuffer->Copy(&m_value, Offset, sizeof(T));
	}

	~zoxAutoRenderViewUniformBufferField() {
		if (m_pBuffer) {
			m_pBuffer->Copy(&m_saved, Offset, sizeof(T));
		}
	}

	zoxAutoRenderViewUniformBufferField(const zoxAutoRenderViewUniformBufferField&) = delete;
	zoxAutoRenderViewUniformBufferField& operator=(const zoxAutoRenderViewUniformBufferField&) = delete;

	const T& Value() const { return m_value; }

private:
	T m_value;
	T m_saved;
	zoxRHIUniformBuffer* m_pBuffer = nullptr;
};
