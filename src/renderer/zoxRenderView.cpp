/*
 * Turns an eye's position, rotation, lens and size into matrices, culling planes and the shader
 * block, then answers visibility and picking queries from those stored results. SetupMatrices
 * leaves projection, rotation and model-view in m_current; MakeClipPlanes multiplies them into the
 * clip matrix and reads six planes off it. ProjectPoint and the plane tests see only what
 * MakeClipPlanes left, so a moved eye reaches them once both calls have run again, while
 * UnProjectPoint and ScreenSegment need just SetupMatrices.
 */
#include "renderer/zoxRenderView.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>
#include <cmath>

zoxCvar zoxRenderView::cvarFOV("r_fov", CVF_FLOAT | CVF_CONFIG | CVF_NOCLAMP, "74.0", 45.0f, 120.0f,
	"Field of view");
zoxCvar zoxRenderView::cvarZFarExtent("r_zfarextent", CVF_FLOAT, "0", "Extends z-far clipping in render view");
zoxUniformBuffer<cUniformBufferRenderView> zoxRenderView::g_cUniformBuffer("RenderView");

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float VIEW_PI = 3.1415927f;
constexpr float VIEW_HALF_PI = 1.5707964f;
// How much wider than the view TransformPoints spreads its corners, radians.
constexpr float TRANSFORM_POINTS_WIDENING = 0.2f;
constexpr float UNBOUNDED_FAR = 1e30f;

// The upper-left 3x3 transposed; the fourth row and column stay.
zoxMatrix TransposeRotationPart(const zoxMatrix& matrix) {
	// The full copy keeps the fourth row and column, and reading from matrix rather than result
	// means no element is overwritten before its mirror is read. For a pure rotation the transpose
	// is also the inverse.
	zoxMatrix result = matrix;
	for (int row = 0; row < 3; row++) {
		for (int column = 0; column < 3; column++) {
			result.m[row * 4 + column] = matrix.m[column * 4 + row];
		}
	}
	return result;
}

// The full 4x4 inverse. zoxMatrix::Invert is the affine (or rotation)
// inverse, which is wrong for anything holding a projection; those go
// through this one. A singular matrix comes back unchanged, as Invert does.
zoxMatrix InvertGeneral(const zoxMatrix& matrix) {
	double a[16];
	for (int i = 0; i < 16; i++) {
		a[i] = matrix.m[i];
	}
	double inv[16];
	inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
		a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
	inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
		a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
	inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
		a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
	inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
		a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
	inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
		a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
	inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
		a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
	inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
		a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
	inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
		a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
	inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
		a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
	inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
		a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
	inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
		a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
	inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
		a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
	inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
		a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
	inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
		a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
	inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
		a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
	inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
		a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

	// The array holds the undivided adjugate, so the matrix's first row times its first column
	// gives the determinant without further cofactors. Only an exact zero, an infinity or a NaN
	// counts as singular; a tiny determinant is still divided by.
	const double determinant = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
	if (determinant == 0.0 || !std::isfinite(determinant)) {
		return matrix;
	}
	zoxMatrix result;
	for (int i = 0; i < 16; i++) {
		result.m[i] = static_cast<float>(inv[i] / determinant);
	}
	return result;
}

// Behind means negative, negative zero included.
inline bool Behind(const zoxPlane& plane, const zoxVec3& point) {
	return std::signbit(plane.Distance(point));
}

}

zoxRenderView::zoxRenderView() {
	// The size comes first because SetFOV multiplies the aspect into the inverse focal x. No
	// matrices or planes are derived here; SetupMatrices and MakeClipPlanes must run before
	// anything is tested or projected.
	FitToScreen();
	SetFOV(DEFAULT_FOV);
}

void zoxRenderView::FitToScreen() {
	const zoxPlatformApp* app = zoxPlatform::cApp;
	if (app == nullptr || app->m_iWidth <= 0 || app->m_iHeight <= 0) {
		return;
	}
	m_fWidth = static_cast<float>(app->m_iWidth);
	m_fHeight = static_cast<float>(app->m_iHeight);
	m_fAspect = m_fWidth / m_fHeight;
}

void zoxRenderView::SetWidthHeight(float width, float height) {
	m_fWidth = width;
	m_fHeight = height;
	// A collapsed view (a zero-height widget) keeps its last aspect rather
	// than turning every matrix into infinities.
	if (height > 0.0f) {
		m_fAspect = width / height;
	}
}

void zoxRenderView::SetFOV(float fov) {
	m_fFOV = fov;
	// Half the vertical angle: 74 degrees gives tan(37 degrees) = 0.754, and a 16:9 aspect makes
	// the horizontal value 1.340.
	const float t = std::tan(fov * DEG_TO_RAD * 0.5f);
	m_fTanHalfFOV = t;
	m_vInvFocalCoords.Set(m_fAspect * t, t);
}

void zoxRenderView::SetupProjection() {
	m_current.projection.SetIdentity();
	// Takes the aspect at the time of the call, so a resize shows here even without SetFOV,
	// whereas the frustum corners use m_vInvFocalCoords and keep the old width. Calling SetFOV
	// after a resize holds the two together.
	m_current.projection.SetViewProjectionInfinite(m_fAspect, m_fFOV, m_fZNear, m_fZFar);
}

void zoxRenderView::SetupModelView() {
	const zoxMatrix quatMatrix(m_qRotation);

	// The inverse rotation, then the change from the world's axes (y forward,
	// z up) to the device's view axes.
	zoxMatrix modelView = TransposeRotationPart(quatMatrix);
	modelView.RotateZ(VIEW_PI);
	modelView.RotateX(VIEW_HALF_PI);
	modelView.RotateZ(VIEW_PI);
	// Saved before the translation goes in: UnProjectPoint, ScreenSegment and the uniform block
	// need the turn alone.
	m_current.rotation = modelView;

	// With row vectors a point p becomes p * R + t, so t must be minus the turned origin for the
	// eye to land on 0. The origin has to go through the finished rotation, axis change included.
	const zoxVec3 turned = modelView.TransformVector(m_vOrigin);
	modelView.m[12] = -turned.x;
	modelView.m[13] = -turned.y;
	modelView.m[14] = -turned.z;
	m_current.modelView = modelView;

	// Heading only: a half turn less the view's yaw about the up axis.
	const zoxVec3 forward = quatMatrix.TransformPoint(zoxVec3::vecForward);
	float angle = 0.0f;
	// Looking straight up or down leaves no heading, and atan2 of two zeros depends on their
	// signs, so the angle stays 0. Otherwise it runs from +y towards +x: forward (1, 0, 0) gives
	// pi/2 and a yaw of a quarter turn, forward (0, 1, 0) gives 0 and a half turn.
	if (forward.x * forward.x + forward.y * forward.y != 0.0f) {
		angle = std::atan2(forward.x, forward.y);
	}
	const float half = (VIEW_PI - angle) * 0.5f;
	const float sine = std::sin(half);
	const zoxQuat yaw(zoxVec3::vecUp.x * sine, zoxVec3::vecUp.y * sine, zoxVec3::vecUp.z * sine, std::cos(half));
	m_current.yawRotation = TransposeRotationPart(zoxMatrix(yaw));

	// (0, 0, 1, -epsilon) times the view rotation: epsilon is what a float
	// half turn leaves in its cosine.
	constexpr float EPSILON = 4.371139e-8f;
	const zoxQuat& q = m_qRotation;
	// The quaternion product written out: the identity rotation (0, 0, 0, 1) yields (0, 0, 1,
	// -EPSILON), a half turn about z.
	const zoxQuat turnedRotation(-q.y - EPSILON * q.x, q.x - EPSILON * q.y, q.w - EPSILON * q.z, -q.z - EPSILON * q.w);
	m_current.turnedRotation = zoxMatrix(turnedRotation);
}

void zoxRenderView::MakeClipPlanes() {
	m_current.clip = m_current.modelView * m_current.projection;
	const float* c = m_current.clip.m;
	// Column k of the clip matrix gives clip coordinate k; element j of each
	// plane comes from row j.
	float* planes[NUM_PLANES] = {&m_planes[0].a, &m_planes[1].a, &m_planes[2].a, &m_planes[3].a, &m_planes[4].a,
		&m_planes[5].a};
	// A point is inside when x, y and z all lie between -w and w, so w - x >= 0 is the right plane
	// and w + x >= 0 the left, followed by top, bottom, far and near; this order puts NEAR_PLANE
	// at 5. Indexing from &a relies on zoxPlane holding its four coefficients as consecutive
	// floats.
	for (int j = 0; j < 4; j++) {
		const float* row = c + j * 4;
		planes[0][j] = row[3] - row[0];
		planes[1][j] = row[3] + row[0];
		planes[2][j] = row[3] - row[1];
		planes[3][j] = row[3] + row[1];
		planes[4][j] = row[3] - row[2];
		planes[5][j] = row[3] + row[2];
	}
}

void zoxRenderView::BuildUniformBlock(cUniformBufferRenderView& block) {
	const zoxMatrix quatMatrix(m_qRotation);
	const float fx = m_vInvFocalCoords.x;
	const float fy = m_vInvFocalCoords.y;
	const float corners[4][2] = {{-fx, fy}, {fx, fy}, {-fx, -fy}, {fx, -fy}};
	// World-space rays through the top left, top right, bottom left and bottom right, in that
	// order. They are one unit long along the view's forward axis, not normalised, so a ray times
	// a forward depth is the offset from the eye.
	for (int i = 0; i < 4; i++) {
		const zoxVec3 direction = quatMatrix.TransformVector(zoxVec3(corners[i][0], 1.0f, corners[i][1]));
		m_vFrustumCorners[i] = zoxVec4(direction, 1.0f);
	}

	const zoxMatrix transposedRotation = TransposeRotationPart(m_current.rotation);

	block.uProjectionMatrix = m_current.projection;
	block.uModelViewMatrix = m_current.modelView;
	block.uInverseProjectionMatrix = InvertGeneral(m_current.projection);
	block.uPrevProjection = m_previous.projection;
	block.uInverseModelViewMatrix = m_current.modelView.Invert();
	block.uPrevModelView = m_previous.modelView;
	block.uRotationMatrix = m_current.rotation;
	block.uInverseRotationMatrix = m_current.rotation.Invert();
	block.uTransposedRotationMatrix = transposedRotation;
	block.uClipMatrix = m_current.clip;
	block.uInverseClipMatrix = InvertGeneral(m_current.clip);
	block.uPrevClipMatrix = m_previous.clip;
	block.uNormalMatrix = TransposeRotationPart(m_current.modelView).Invert() * transposedRotation;
	block.uViewOrigin = m_vOrigin;
	block.uViewWidth = m_fWidth;
	block.uViewHeight = m_fHeight;
	block.uZNear = m_fZNear;
	block.uZFar = m_fZFar;
	block.uInvFocalCoords = m_vInvFocalCoords;
	for (int i = 0; i < 4; i++) {
		block.uFrustumCorners[i] = m_vFrustumCorners[i];
	}
}

void zoxRenderView::CommitToUniformBuffer() {
	// Value-initialised so that the padding the device receives is zero, not
	// stack garbage.
	cUniformBufferRenderView block{};
	BuildUniformBlock(block);
	// Without a buffer the upload is skipped, but BuildUniformBlock has already refreshed
	// m_vFrustumCorners.
	if (zoxRHIUniformBuffer* buffer = g_cUniformBuffer.Buffer()) {
		buffer->Copy(&block, 0, 0);
	}
}

zoxVec3 zoxRenderView::ProjectPoint(const zoxVec3& point, zoxVec4* out) const {
	const float* m = m_current.clip.m;
	const float cx = point.x * m[0] + point.y * m[4] + point.z * m[8] + m[12];
	const float cy = point.x * m[1] + point.y * m[5] + point.z * m[9] + m[13];
	const float cz = point.x * m[2] + point.y * m[6] + point.z * m[10] + m[14];
	float w = point.x * m[3] + point.y * m[7] + point.z * m[11] + m[15];
	// A negative w would mirror a point behind the eye to the opposite side of the screen, and a
	// zero one would divide by zero. Raising it keeps the point on its own side.
	if (w < MIN_PROJECTED_W) {
		w = MIN_PROJECTED_W;
	}
	const float nx = cx / w;
	const float ny = cy / w;
	const float nz = cz / w;
	if (out) {
		out->Set(nx, ny, nz, w);
	}
	// In a 100 by 100 view, nx = 0.5 and ny = 0.5 give pixel (75, 25), since y runs down. Clamping
	// hides whether the point was off screen; a caller that needs to know reads the unclamped
	// position in out.
	return zoxVec3(std::clamp((nx * 0.5f + 0.5f) * m_fWidth, 0.0f, m_fWidth),
		std::clamp((0.5f - ny * 0.5f) * m_fHeight, 0.0f, m_fHeight), std::clamp((nz + 1.0f) * 0.5f, 0.0f, 1.0f));
}

zoxVec3 zoxRenderView::UnProjectPoint(const zoxVec3& screen) const {
	const zoxMatrix inverse = InvertGeneral(m_current.rotation * m_current.projection);
	const float* m = inverse.m;
	const float x = 2.0f * screen.x / m_fWidth - 1.0f;
	const float y = 2.0f * (m_fHeight - screen.y) / m_fHeight - 1.0f;
	const float z = 2.0f * screen.z - 1.0f;
	const float vx = x * m[0] + y * m[4] + z * m[8] + m[12];
	const float vy = x * m[1] + y * m[5] + z * m[9] + m[13];
	const float vz = x * m[2] + y * m[6] + z * m[10] + m[14];
	const float vw = x * m[3] + y * m[7] + z * m[11] + m[15];
	return zoxVec3(vx / vw, vy / vw, vz / vw);
}

void zoxRenderView::ScreenSegment(float x, float y, float reach, zoxVec3& nearPoint, zoxVec3& farPoint) const {
	// Through the projection alone, then the view's turn: the clip matrix's
	// inverse carries the eye's translation, and its rounding far from the
	// world's origin turns the line by a good part of a degree.
	const zoxMatrix inverse = InvertGeneral(m_current.projection);
	const float* m = inverse.m;
	const float nx = 2.0f * x / m_fWidth - 1.0f;
	const float ny = 1.0f - 2.0f * y / m_fHeight;
	// Depth 0 of the device: finite however far the far plane is.
	const float vw = nx * m[3] + ny * m[7] + m[15];
	const zoxVec3 seen((nx * m[0] + ny * m[4] + m[12]) / vw, (nx * m[1] + ny * m[5] + m[13]) / vw,
		(nx * m[2] + ny * m[6] + m[14]) / vw);
	const zoxVec3 direction = m_current.rotation.Invert().TransformVector(seen);
	nearPoint = m_vOrigin;
	farPoint = m_vOrigin + direction * (reach / std::sqrt(direction.UnitSq()));
}

void zoxRenderView::TransformPoints(const zoxVec3& origin, const zoxVec3& direction, float zFar) {
	TransformPoints(origin, direction, m_fFOV, m_fAspect, m_fZNear, zFar);
}

void zoxRenderView::TransformPoints(const zoxVec3& origin, const zoxVec3& direction, float fov, float aspect,
	float zNear, float zFar) {
	// The widening is added to the whole vertical angle, half to each side: 74 degrees gives
	// tan(0.746), about 0.92 in place of 0.75.
	const float t = std::tan((fov * DEG_TO_RAD + TRANSFORM_POINTS_WIDENING) * 0.5f);
	// The side vector is horizontal, so the corners have no roll: direction (0, 1, 0) gives side
	// (1, 0, 0) and up (0, 0, 1). Distances are counted in lengths of direction, so it should be a
	// unit vector.
	zoxVec3 side(direction.y, -direction.x, 0.0f);
	side.Normalize();
	zoxVec3 up = side.Cross(direction);
	up.Normalize();
	if (zFar <= 0.0f) {
		zFar = UNBOUNDED_FAR;
	}
	const float distances[2] = {zNear, zFar};
	for (int i = 0; i < 2; i++) {
		const float s = distances[i];
		const zoxVec3 centre = origin + direction * s;
		const float h = s * t;
		const zoxVec3 upOffset = up * h;
		const zoxVec3 sideOffset = side * (h * aspect);
		// Each group of four runs bottom left, top left, top right, bottom right, as seen along
		// direction.
		zoxVec3* points = &m_vFrustumPoints[i * 4];
		points[0] = centre - upOffset - sideOffset;
		points[1] = centre + upOffset - sideOffset;
		points[2] = centre + upOffset + sideOffset;
		points[3] = centre - upOffset + sideOffset;
	}
}

// Conservative: true proves that the shape spanned by the points is out of view, but false doesn't
// prove it visible. Points that are partly past the left plane and partly above the top one are
// kept, as no single plane has them all behind it.
bool zoxRenderView::AllBehindOnePlane(const zoxVec3* points, int count) const {
	for (const zoxPlane& plane : m_planes) {
		bool allBehind = true;
		for (int i = 0; i < count && allBehind; i++) {
			allBehind = Behind(plane, points[i]);
		}
		if (allBehind) {
			return true;
		}
	}
	return false;
}

bool zoxRenderView::TestBoundingBox(const zoxBound& box) const {
	zoxVec3 corners[8];
	box.ToVectors(corners);
	return !AllBehindOnePlane(corners, 8);
}

bool zoxRenderView::TestTri(const zoxVec3 points[3]) const {
	return !AllBehindOnePlane(points, 3);
}

bool zoxRenderView::TestQuad(const zoxVec3 points[4]) const {
	return !AllBehindOnePlane(points, 4);
}

bool zoxRenderView::TestBox(const zoxBox& box) const {
	// Testing side by side can reject a box whose eight corners taken together would pass, because
	// each side may lie behind a different plane.
	for (int side = 0; side < zoxBox::NUM_SIDES; side++) {
		const zoxVec3 quad[4] = {*box.m_pQuads[side][0], *box.m_pQuads[side][1], *box.m_pQuads[side][2],
			*box.m_pQuads[side][3]};
		if (TestQuad(quad)) {
			return true;
		}
	}
	return false;
}

bool zoxRenderView::TestSphere(const zoxVec3& centre, float radius) const {
	for (const zoxPlane& plane : m_planes) {
		// A sphere that only touches a plane from behind is out, so with a radius of 0 a centre
		// lying exactly on a plane fails.
		if (plane.Distance(centre) <= -radius) {
			return false;
		}
	}
	return true;
}

float zoxRenderView::NearFade(const zoxVec3& point, float reach, float nearReaches, float farReaches) const {
	if (!(reach > 0.0f) || !(farReaches > nearReaches)) {
		return 1.0f;
	}
	const float distance = std::sqrt((point - m_vOrigin).UnitSq());
	// With reach 10, nearReaches 1 and farReaches 3, a distance of 20 is 2 reaches, so f is 0.5
	// and the result 0.25. The lower limit must apply before squaring, which would turn a negative
	// f positive.
	const float f = (distance / reach - nearReaches) / (farReaches - nearReaches);
	return f <= 0.0f ? 0.0f : (f >= 1.0f ? 1.0f : f * f);
}

int zoxRenderView::SphereBits(const zoxVec3& centre, float radius) const {
	int bits = ALL_PLANE_BITS;
	for (int i = 0; i < NUM_PLANES; i++) {
		if (m_planes[i].Distance(centre) <= -radius) {
			// Bit i survives unless the sphere is wholly behind plane i: behind the near plane
			// alone leaves 63 - 32 = 31. TestSphere is true exactly when all six survive.
			bits &= ~(1 << i);
		}
	}
	return bits;
}

bool zoxRenderView::TestPointNearPlane(const zoxVec3& point) const {
	// Unlike the polygon tests, this compares values, so a distance of -0.0 counts as in front.
	return m_planes[NEAR_PLANE].Distance(point) >= 0.0f;
}

bool zoxRenderView::BoxDistance(const zoxBound& box, float distance) const {
	// Measures the box's centre and ignores its extent; distance is in the near plane's
	// unnormalised units.
	return m_planes[NEAR_PLANE].Distance(box.Center()) > distance;
}
