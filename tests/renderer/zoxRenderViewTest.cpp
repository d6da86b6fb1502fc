// The render view: construction from the window, the field of view and
// aspect, the matrices SetupMatrices builds (checked by what they do to
// points, not by restating them), the frustum planes and every visibility
// test on them, projection to the screen and back, TransformPoints, and the
// "RenderView" block that CommitToUniformBuffer writes.
#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "renderer/zoxRenderView.h"
#include "support/AssertRecorder.h"
#include "support/FakePlatformApp.h"
#include "zoxUniformBufferFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// sin and cos of 45 degrees. A quaternion holds half the turn's angle, so a 90-degree turn has
// this value both on its axis component and in w.
constexpr float HALF_SQRT2 = 0.70710677f;

// Quarter turns with exactly equal components. A view's right, forward and
// up are the rows of zoxMatrix(rotation): about z it looks along +x, about
// x straight down.
constexpr zoxQuat YAW_90(0.0f, 0.0f, HALF_SQRT2, HALF_SQRT2);
constexpr zoxQuat PITCH_90(HALF_SQRT2, 0.0f, 0.0f, HALF_SQRT2);

// Exactly unit length: zoxQuat::Normalize is the fast approximation, and a
// rotation matrix of a quaternion that is not unit scales as well as turns.
zoxQuat Unit(const zoxQuat& q) {
	// Uses the standard library's square root so the length is accurate to float precision. The
	// four components must not all be zero, or the division has no meaningful result.
	const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
	return zoxQuat(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Uses EXPECT rather than ASSERT, so one bad axis still lets the other two report. The failure is
// raised inside this helper, which is why callers pass a label to tell their checks apart.
void ExpectVecNear(const zoxVec3& actual, const zoxVec3& expected, float tolerance, const char* what) {
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

// The tolerance is absolute and the same for all 16 elements, the translation included, so callers
// with large coordinates need to choose it with those in mind.
void ExpectMatrixNear(const zoxMatrix& actual, const zoxMatrix& expected, float tolerance, const char* what) {
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << " element " << i;
	}
}

// Fills the upper three rows of a default matrix, which is the identity, so the last row keeps 0,
// 0, 0, 1 and the result can be compared element by element with a full rotation matrix.
zoxMatrix Rows(const zoxVec3& r0, const zoxVec3& r1, const zoxVec3& r2) {
	zoxMatrix matrix;
	matrix.SetRow(0, r0);
	matrix.SetRow(1, r1);
	matrix.SetRow(2, r2);
	return matrix;
}

// A 90-degree square view at the origin looking along +y: a world point
// (x, y, z) has clip coordinates (x, z, ., y), so plane values are easy to
// work out by hand.
zoxRenderView SquareView(const zoxVec3& origin = zoxVec3(), const zoxQuat& rotation = zoxQuat::identity) {
	// The order matters: the size comes before the field of view because SetFOV folds the current
	// aspect into the inverse focal x. The pose must be set before SetupMatrices, and
	// MakeClipPlanes comes last so that the planes describe this pose.
	zoxRenderView view;
	view.SetWidthHeight(200.0f, 200.0f);
	view.SetFOV(90.0f);
	view.m_vOrigin = origin;
	view.m_qRotation = rotation;
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

TEST(RenderViewConstruction, ANewViewTakesTheWindowsAspectAndA74DegreeFieldOfView) {
	ScopedFakePlatformApp window;
	// The window's size has to be in place before the view is constructed, because the constructor
	// is what reads it.
	window.app.m_iWidth = 1280;
	window.app.m_iHeight = 720;
	const zoxRenderView view;

	EXPECT_FLOAT_EQ(view.m_fFOV, 74.0f);
	EXPECT_FLOAT_EQ(view.m_fWidth, 1280.0f);
	EXPECT_FLOAT_EQ(view.m_fHeight, 720.0f);
	EXPECT_FLOAT_EQ(view.m_fAspect, 1280.0f / 720.0f);
	EXPECT_NEAR(view.m_vInvFocalCoords.y, 0.7536f, 1e-4f) << "tan(37 degrees)";
	EXPECT_NEAR(view.m_fTanHalfFOV, 0.7536f, 1e-4f);
	// The horizontal value is the vertical tangent times the aspect: 0.7536 x 1280 / 720 is about
	// 1.3397.
	EXPECT_NEAR(view.m_vInvFocalCoords.x, 0.7536f * 1280.0f / 720.0f, 1e-3f);
	EXPECT_FLOAT_EQ(view.m_fZNear, 0.1f);
	EXPECT_FLOAT_EQ(view.m_fZFar, 10000.0f);
	EXPECT_EQ(view.m_qRotation, zoxQuat::identity);

	const zoxMatrix* matrices[] = {&view.m_current.projection, &view.m_current.modelView, &view.m_current.rotation,
		&view.m_current.clip, &view.m_current.yawRotation, &view.m_current.turnedRotation,
		&view.m_previous.projection, &view.m_previous.modelView, &view.m_previous.rotation, &view.m_previous.clip,
		&view.m_previous.yawRotation, &view.m_previous.turnedRotation};
	for (const zoxMatrix* matrix : matrices) {
		EXPECT_EQ(*matrix, zoxMatrix()) << "matrix " << (matrix - &view.m_current.projection) << " starts as identity";
	}
	for (const zoxPlane& plane : view.m_planes) {
		// A plane with zero normal and zero distance gives 0 at every point. The point's
		// coordinates are all different and nonzero, so a stray normal component would show up in
		// the result.
		EXPECT_EQ(plane.Distance(zoxVec3(1.0f, 2.0f, 3.0f)), 0.0f) << "planes start zeroed";
	}
	EXPECT_EQ(view.m_vOrigin, zoxVec3());
	EXPECT_EQ(view.m_vFrustumCorners[3], zoxVec4());
}

TEST(RenderViewConstruction, WithoutAUsableWindowTheViewKeepsItsDefaultSquare) {
	// Each row takes away something the constructor needs: the application itself, the height or
	// the width. A single zero dimension is enough to reject the whole window size, so 640 x 0
	// does not leave a width of 640 behind.
	struct windowCase_s {
		const char* name;
		bool hasWindow;
		int width;
		int height;
	} cases[] = {
		{"no application", false, 0, 0},
		{"zero height", true, 640, 0},
		{"zero width", true, 0, 480},
	};
	for (const windowCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		ScopedFakePlatformApp window;
		window.app.m_iWidth = c.width;
		window.app.m_iHeight = c.height;
		if (!c.hasWindow) {
			// Done after the fake is installed, so the view's constructor finds no application to
			// ask for a size.
			zoxPlatform::cApp = nullptr;
		}
		const zoxRenderView view;
		// The fallback is 100 x 100. With an aspect of 1 the inverse focal x equals the plain
		// tangent of 37 degrees, 0.7536, with no widening.
		EXPECT_FLOAT_EQ(view.m_fWidth, 100.0f);
		EXPECT_FLOAT_EQ(view.m_fHeight, 100.0f);
		EXPECT_FLOAT_EQ(view.m_fAspect, 1.0f) << "no division by a zero height";
		EXPECT_NEAR(view.m_vInvFocalCoords.x, 0.7536f, 1e-4f);
	}
}

TEST(RenderViewFocal, SetWidthHeightLeavesTheInverseFocalXUntilSetFOV) {
	zoxRenderView view;
	view.SetWidthHeight(100.0f, 100.0f);
	view.SetFOV(90.0f);
	EXPECT_NEAR(view.m_vInvFocalCoords.x, 1.0f, 1e-6f);

	// Going from 100 x 100 to 300 x 100 changes the aspect to 3 at once, but the inverse focal x
	// stays 1 until the next SetFOV makes it 3 x 1. Code that resizes a view must therefore call
	// SetFOV afterwards, even when the angle is unchanged.
	view.SetWidthHeight(300.0f, 100.0f);
	EXPECT_FLOAT_EQ(view.m_fAspect, 3.0f);
	EXPECT_NEAR(view.m_vInvFocalCoords.x, 1.0f, 1e-6f) << "still at the old aspect";
	EXPECT_NEAR(view.m_vInvFocalCoords.y, 1.0f, 1e-6f);

	view.SetFOV(90.0f);
	EXPECT_NEAR(view.m_vInvFocalCoords.x, 3.0f, 1e-5f);
	EXPECT_NEAR(view.m_vInvFocalCoords.y, 1.0f, 1e-6f);
}

TEST(RenderViewFocal, AZeroHeightKeepsTheLastAspect) {
	struct sizeCase_s {
		float width;
		float height;
		float aspect;
	} cases[] = {
		{640.0f, 480.0f, 640.0f / 480.0f},
		{640.0f, 0.0f, 640.0f / 480.0f},
		{0.0f, 0.0f, 640.0f / 480.0f},
		{50.0f, 100.0f, 0.5f},
	};
	// One view goes through all the rows, so their order is part of the test: the two rows with
	// zero height must still show the 4:3 aspect left by the first row, and the last row shows
	// that a usable height replaces it with 0.5.
	zoxRenderView view;
	for (const sizeCase_s& c : cases) {
		view.SetWidthHeight(c.width, c.height);
		EXPECT_EQ(view.m_fWidth, c.width);
		EXPECT_EQ(view.m_fHeight, c.height);
		EXPECT_FLOAT_EQ(view.m_fAspect, c.aspect) << c.width << " x " << c.height;
	}
}

TEST(RenderViewFocal, FieldsOfViewGiveTheTangentOfTheirHalfAngle) {
	struct fovCase_s {
		float fov;
		float tangent;
	} cases[] = {
		{45.0f, 0.41421356f},
		{60.0f, 0.57735027f},
		{74.0f, 0.75355405f},
		{90.0f, 1.0f},
		{120.0f, 1.7320508f},
	};
	for (const fovCase_s& c : cases) {
		zoxRenderView view;
		// A 160 x 100 view has aspect 1.6, so the two inverse focal values differ: at 90 degrees y
		// is 1 and x is 1.6. The size is set first because SetFOV uses the aspect.
		view.SetWidthHeight(160.0f, 100.0f);
		view.SetFOV(c.fov);
		EXPECT_FLOAT_EQ(view.m_fFOV, c.fov);
		EXPECT_NEAR(view.m_fTanHalfFOV, c.tangent, 1e-5f) << "fov " << c.fov;
		EXPECT_NEAR(view.m_vInvFocalCoords.x, 1.6f * c.tangent, 1e-5f) << "fov " << c.fov;
	}
}

// A view's position and rotation with the world axes it should have. The axes are written out by
// hand instead of being taken from the quaternion, so a mistake in the quaternion-to-matrix
// conversion cannot hide in both sides of a comparison.
struct poseCase_s {
	const char* name;
	zoxVec3 origin;
	zoxQuat rotation;
	// The view's forward, right and up in the world.
	zoxVec3 forward;
	zoxVec3 right;
	zoxVec3 up;
};

// Unrotated, a view looks along +y with +x to its right and +z up. In each row right cross forward
// gives up, a quick check to make when adding a pose.
const poseCase_s POSES[] = {
	{"identity at origin", zoxVec3(), zoxQuat::identity, zoxVec3(0, 1, 0), zoxVec3(1, 0, 0), zoxVec3(0, 0, 1)},
	{"identity moved", zoxVec3(1, 2, 3), zoxQuat::identity, zoxVec3(0, 1, 0), zoxVec3(1, 0, 0), zoxVec3(0, 0, 1)},
	{"yawed to +x", zoxVec3(-40, 5, 7), YAW_90, zoxVec3(1, 0, 0), zoxVec3(0, -1, 0), zoxVec3(0, 0, 1)},
	{"looking down", zoxVec3(3, -2, 100), PITCH_90, zoxVec3(0, 0, -1), zoxVec3(1, 0, 0), zoxVec3(0, 1, 0)},
};

TEST(RenderViewMatrices, ModelViewPutsTheEyeAtZeroLookingDownMinusZ) {
	for (const poseCase_s& c : POSES) {
		SCOPED_TRACE(c.name);
		const zoxRenderView view = SquareView(c.origin, c.rotation);
		// Eye space has +x right, +y up and -z ahead. For the yawed pose at (-40, 5, 7), the point
		// 10 ahead is (-30, 5, 7), which must come out as (0, 0, -10).
		const zoxMatrix& mv = view.m_current.modelView;
		ExpectVecNear(mv.TransformPoint(c.origin), zoxVec3(), 1e-4f, "eye");
		ExpectVecNear(mv.TransformPoint(c.origin + c.forward * 10.0f), zoxVec3(0, 0, -10), 1e-4f, "ahead");
		ExpectVecNear(mv.TransformPoint(c.origin + c.right * 3.0f), zoxVec3(3, 0, 0), 1e-4f, "right");
		ExpectVecNear(mv.TransformPoint(c.origin + c.up * 2.0f), zoxVec3(0, 2, 0), 1e-4f, "up");

		// Clearing the translation of a copy leaves the turn alone, which is what the separately
		// stored rotation matrix must hold.
		zoxMatrix rotationOnly = mv;
		rotationOnly.SetTranslation(zoxVec3());
		ExpectMatrixNear(view.m_current.rotation, rotationOnly, 1e-6f, "rotation is the model-view less translation");
		// The left factor acts first: a point goes through the model-view and then the projection.
		// Swapping the factors would give a different matrix.
		ExpectMatrixNear(view.m_current.clip, mv * view.m_current.projection, 1e-5f, "clip");
	}
}

TEST(RenderViewMatrices, TurnedRotationIsTheViewRotationHalfTurnedAboutZ) {
	// The quarter turns hold mostly zeros and ones, where swapped or negated elements can go
	// unnoticed. This rotation tilts about all three axes, so such mistakes change the result.
	const zoxQuat tilted = Unit(zoxQuat(0.3f, -0.2f, 0.5f));
	const zoxQuat rotations[] = {zoxQuat::identity, YAW_90, PITCH_90, tilted};
	// The default identity with its x and y diagonal elements negated is a turn of 180 degrees
	// about z.
	zoxMatrix halfTurn;
	halfTurn.m[0] = -1.0f;
	halfTurn.m[5] = -1.0f;
	for (const zoxQuat& rotation : rotations) {
		const zoxRenderView view = SquareView(zoxVec3(), rotation);
		// With the half turn as the left factor, the rotation's right and forward rows are negated
		// and its up row is kept. For the identity rotation this gives the diagonal -1, -1, 1.
		ExpectMatrixNear(view.m_current.turnedRotation, halfTurn * zoxMatrix(rotation), 1e-5f, "turned");
	}
}

TEST(RenderViewMatrices, YawRotationKeepsOnlyTheHeading) {
	// Heading angle a = atan2(forward.x, forward.y); the yaw rotation turns
	// by (pi - a) about z, stored transposed.
	const zoxMatrix turnPi = Rows(zoxVec3(-1, 0, 0), zoxVec3(0, -1, 0), zoxVec3(0, 0, 1));
	// Facing +x the forward is (1, 0, 0), so the heading is atan2(1, 0) = pi/2 and the turn is pi
	// - pi/2 = pi/2. Looking straight down, both arguments are 0, atan2 gives 0 and the result is
	// the full pi turn, the same as straight ahead.
	const zoxMatrix turnHalfPi = Rows(zoxVec3(0, 1, 0), zoxVec3(-1, 0, 0), zoxVec3(0, 0, 1));
	struct yawCase_s {
		const char* name;
		zoxQuat rotation;
		zoxMatrix expected;
	} cases[] = {
		{"straight ahead", zoxQuat::identity, turnPi},
		{"facing +x", YAW_90, turnHalfPi},
		{"looking down has no heading", PITCH_90, turnPi},
		{"pitch does not change the heading", zoxQuat(HALF_SQRT2 * 0.5f, 0, 0, 0.9354144f), turnPi},
	};
	// The last row pitches by about 41 degrees: forward keeps x at 0 and y at 0.75, so atan2 still
	// gives 0 and the heading does not change.
	for (const yawCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		const zoxRenderView view = SquareView(zoxVec3(), c.rotation);
		ExpectMatrixNear(view.m_current.yawRotation, c.expected, 1e-5f, "yaw");
	}
}

TEST(RenderViewProjection, PointsLandOnTheScreenWhereTheyAreSeen) {
	struct projectCase_s {
		const char* name;
		zoxVec3 point;
		// Screen x and y are pixels with y running down, and z is depth from 0 at the near plane
		// to 1 at the far one. A z of -1 is not a depth but a marker for rows that need only lie
		// between the planes.
		zoxVec3 screen;
		float w;
	} cases[] = {
		{"straight ahead", zoxVec3(0, 10, 0), zoxVec3(100, 100, -1), 10.0f},
		{"right edge", zoxVec3(10, 10, 0), zoxVec3(200, 100, -1), 10.0f},
		{"halfway up", zoxVec3(0, 10, 5), zoxVec3(100, 50, -1), 10.0f},
		{"left and down", zoxVec3(-5, 10, -5), zoxVec3(50, 150, -1), 10.0f},
		{"on the near plane", zoxVec3(0, 0.1f, 0), zoxVec3(100, 100, 0), 0.1f},
		{"on the far plane", zoxVec3(0, 10000, 0), zoxVec3(100, 100, 1), 10000.0f},
		// Behind the eye: w is raised to 0.1 and the position clamped.
		{"behind, to the right", zoxVec3(3, -5, 0), zoxVec3(200, 100, 0), 0.1f},
		{"behind, up and left", zoxVec3(-3, -5, 4), zoxVec3(0, 0, 0), 0.1f},
		{"at the eye", zoxVec3(0, 0, 0), zoxVec3(100, 100, 0), 0.1f},
	};
	// On this 200 x 200 view, x is 100 + 100 x (clip x / w) and y is 100 - 100 x (clip y / w). The
	// point (0, 10, 5) has clip y 5 and w 10, so y is 100 - 50 = 50. For (3, -5, 0), 3 / 0.1 = 30
	// is clamped to 1, which puts x at the right edge, 200.
	const zoxRenderView view = SquareView();
	for (const projectCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxVec4 out;
		const zoxVec3 screen = view.ProjectPoint(c.point, &out);
		EXPECT_NEAR(screen.x, c.screen.x, 1e-3f);
		EXPECT_NEAR(screen.y, c.screen.y, 1e-3f);
		// Depth rises steeply close to the eye: at distance d it is about 1 - 0.1 / d, so a point
		// only 10 units away is already at 0.99. That is why the marked rows are checked against
		// 0.9 and 1 instead of a middle value.
		if (c.screen.z >= 0.0f) {
			EXPECT_NEAR(screen.z, c.screen.z, 1e-4f);
		} else {
			EXPECT_GT(screen.z, 0.9f) << "in front, between the planes";
			EXPECT_LT(screen.z, 1.0f);
		}
		// The tolerance is relative because the expected w runs from 0.1 to 10000, and no single
		// absolute tolerance would suit both ends.
		EXPECT_NEAR(out.w, c.w, c.w * 1e-5f);
		EXPECT_GE(screen.x, 0.0f);
		EXPECT_LE(screen.x, 200.0f);
		EXPECT_GE(screen.y, 0.0f);
		EXPECT_LE(screen.y, 200.0f);
	}
	const zoxVec3 withoutOut = view.ProjectPoint(zoxVec3(-5, 10, -5));
	EXPECT_NEAR(withoutOut.x, 50.0f, 1e-3f) << "out is optional";
}

TEST(RenderViewProjection, BehindTheEyeTheNormalisedPositionUsesWPointOne) {
	const zoxRenderView view = SquareView();
	zoxVec4 out;
	// The sideways offsets are kept tiny so that dividing by 0.1 stays inside the range -1 to 1.
	// With larger offsets the clamp would hide which w had been used.
	view.ProjectPoint(zoxVec3(0.02f, -1.0f, 0.01f), &out);
	EXPECT_FLOAT_EQ(out.w, 0.1f);
	EXPECT_NEAR(out.x, 0.2f, 1e-5f) << "clip x 0.02 over w 0.1";
	EXPECT_NEAR(out.y, 0.1f, 1e-5f);
}

TEST(RenderViewProjection, UnProjectingAProjectedPointGivesItBackRelativeToTheEye) {
	const zoxQuat tilted = Unit(zoxQuat(0.2f, 0.1f, -0.7f));
	const zoxVec3 origin(12.0f, -30.0f, 4.0f);
	zoxRenderView view;
	view.SetWidthHeight(320.0f, 200.0f);
	view.SetFOV(74.0f);
	view.m_vOrigin = origin;
	view.m_qRotation = tilted;
	view.SetupMatrices();
	view.MakeClipPlanes();

	// The rows of the rotation matrix are the view's world axes, which lets the points below be
	// placed by distance ahead, right and up of a tilted view.
	const zoxMatrix axes(tilted);
	const zoxVec3 right = axes.GetRow(0), forward = axes.GetRow(1), up = axes.GetRow(2);
	const zoxVec3 points[] = {
		origin + forward * 5.0f,
		origin + forward * 20.0f + right * 4.0f - up * 3.0f,
		origin + forward * 50.0f - right * 20.0f + up * 10.0f,
		origin + forward * 1.0f + up * 0.5f,
	};
	for (const zoxVec3& point : points) {
		const zoxVec3 screen = view.ProjectPoint(point);
		// The result is an offset from the eye, not a world position, so the origin is subtracted
		// from the expected point. A caller that wants the world position has to add the eye's
		// origin.
		const zoxVec3 back = view.UnProjectPoint(screen);
		const zoxVec3 expected = point - origin;
		// The tolerance grows with distance, since depth crowds towards 1 and a small rounding
		// error there moves a far point more than a near one. For the point 5 ahead it is 0.01,
		// and for the one about 55 away it is 0.11.
		const float tolerance = 2e-3f * std::sqrt(expected.UnitSq());
		ExpectVecNear(back, expected, tolerance, "unprojected");
	}
}

TEST(RenderViewProjection, AScreenPositionsSegmentRunsThroughWhatProjectsThere) {
	// A view away from the world's origin, tilted and off square: the
	// segment must come from the same matrix ProjectPoint uses, eye and all.
	const zoxQuat tilted = Unit(zoxQuat(0.2f, 0.1f, -0.7f));
	const zoxVec3 origin(131.0f, 200.0f, 121.0f);
	zoxRenderView view;
	view.SetWidthHeight(1280.0f, 720.0f);
	view.SetFOV(65.7f);
	view.m_vOrigin = origin;
	view.m_qRotation = tilted;
	view.SetupMatrices();
	view.MakeClipPlanes();

	const zoxMatrix axes(tilted);
	const zoxVec3 right = axes.GetRow(0), forward = axes.GetRow(1), up = axes.GetRow(2);
	const zoxVec3 points[] = {
		origin + forward * 150.0f,
		origin + forward * 220.0f + right * 90.0f - up * 40.0f,
		origin + forward * 400.0f - right * 200.0f + up * 100.0f,
	};
	for (const zoxVec3& point : points) {
		// Only the screen x and y are passed on below. The depth is left out, so the point's
		// distance is unknown and the test can ask only that it lies on the line.
		const zoxVec3 screen = view.ProjectPoint(point);
		zoxVec3 nearPoint;
		zoxVec3 farPoint;
		view.ScreenSegment(screen.x, screen.y, 10000.0f, nearPoint, farPoint);
		// The point lies on the segment: a hundredth of a unit off at most.
		zoxVec3 along = farPoint - nearPoint;
		// The direction must have unit length for the projection below to work, and it is scaled
		// with std::sqrt to keep the engine's fast approximation out of a check this tight.
		along = along * (1.0f / std::sqrt(along.UnitSq()));
		const zoxVec3 offset = point - nearPoint;
		// Taking away the part of the offset that runs along the segment leaves the perpendicular
		// part, whose length is the distance to the line. An offset of (3, 4, 0) along (1, 0, 0)
		// leaves (0, 4, 0), so it is 4 away.
		const zoxVec3 off = offset - along * offset.Dot(along);
		EXPECT_LT(std::sqrt(off.UnitSq()), 0.01f) << "off the segment by " << std::sqrt(off.UnitSq());
		ExpectVecNear(nearPoint, origin, 1e-4f, "from the eye");
		// The length is measured along the segment, not straight ahead. The third point is well
		// off centre, and there a 10000 measured along the view's forward would make the segment
		// more than a thousand units too long.
		EXPECT_NEAR(std::sqrt((farPoint - nearPoint).UnitSq()), 10000.0f, 1.0f) << "as far as asked";
	}
}

TEST(RenderViewProjection, ScreenCornersUnProjectOntoTheViewsEdges) {
	const zoxRenderView view = SquareView(zoxVec3(5, 5, 5));
	// Depth 0 is the near plane: 0.1 ahead, and at 90 degrees as wide.
	struct cornerCase_s {
		// Screen y runs down, so (0, 0) is the top left corner and comes back with negative x and
		// positive z. The view's origin (5, 5, 5) does not appear in the expected values because
		// they are relative to the eye.
		zoxVec3 screen;
		zoxVec3 expected;
	} cases[] = {
		{zoxVec3(0, 0, 0), zoxVec3(-0.1f, 0.1f, 0.1f)},
		{zoxVec3(200, 0, 0), zoxVec3(0.1f, 0.1f, 0.1f)},
		{zoxVec3(200, 200, 0), zoxVec3(0.1f, 0.1f, -0.1f)},
		{zoxVec3(100, 100, 0), zoxVec3(0, 0.1f, 0)},
	};
	for (const cornerCase_s& c : cases) {
		ExpectVecNear(view.UnProjectPoint(c.screen), c.expected, 1e-4f, "corner");
	}
}

// Plane values of SquareView at a point (x, y, z), worked by hand:
// 0 right: y - x, 1 left: y + x, 2 top: y - z, 3 bottom: y + z,
// 4 far: about 0.2 - 0.00002 y, 5 near: about 2y - 0.2.
TEST(RenderViewPlanes, SphereBitsClearOneBitPerPlaneTheSphereIsBehind) {
	struct sphereCase_s {
		const char* name;
		zoxVec3 centre;
		// The radius is compared with plane values, which are not all in world units. At y = 50000
		// the far plane's value is just 0.2 - 1.0 = -0.8, so a sphere of radius 1 would still pass
		// there. The rows for the near and far planes use 0.01 for that reason.
		float radius;
		int bits;
		bool visible;
	} cases[] = {
		{"inside", zoxVec3(0, 10, 0), 1.0f, 63, true},
		{"between the eye and the near plane", zoxVec3(0, 0.05f, 0), 0.01f, 63 & ~(1 << 5), false},
		{"beyond the far plane", zoxVec3(0, 50000, 0), 0.01f, 63 & ~(1 << 4), false},
		{"off to the right", zoxVec3(20, 10, 0), 1.0f, 63 & ~(1 << 0), false},
		{"off to the left", zoxVec3(-20, 10, 0), 1.0f, 63 & ~(1 << 1), false},
		{"above", zoxVec3(0, 10, 20), 1.0f, 63 & ~(1 << 2), false},
		{"below", zoxVec3(0, 10, -20), 1.0f, 63 & ~(1 << 3), false},
		{"above and right", zoxVec3(20, 10, 20), 1.0f, 63 & ~((1 << 0) | (1 << 2)), false},
		{"behind the eye", zoxVec3(0, -10, 0), 1.0f, 1 << 4, false},
		{"big enough to reach in", zoxVec3(20, 10, 0), 10.5f, 63, true},
	};
	// 63 means the bits of all six planes are set. The sphere at (0, -10, 0) is behind five of
	// them but keeps bit 4, as the far plane's value there is about 0.2002. For the last row the
	// right plane gives 10 - 20 = -10, and a radius of 10.5 outweighs that.
	const zoxRenderView view = SquareView();
	for (const sphereCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(view.SphereBits(c.centre, c.radius), c.bits);
		EXPECT_EQ(view.TestSphere(c.centre, c.radius), c.visible);
	}
}

TEST(RenderViewPlanes, ASphereExactlyOneRadiusBehindAPlaneIsCulled) {
	zoxRenderView view;
	// Gives the six planes a value of 100 at any point with z = 0, so they pass each sphere below.
	// Plane 3 is then replaced and becomes the one that decides.
	for (zoxPlane& plane : view.m_planes) {
		plane = zoxPlane(0, 0, 1, 100);
	}
	// This plane's value is simply the sphere's x. At x = -2 a radius of 2 adds up to exactly 0
	// and is culled, while 2.5 leaves 0.5 and passes, so touching the plane from behind does not
	// count as visible.
	view.m_planes[3] = zoxPlane(1, 0, 0, 0);
	struct boundaryCase_s {
		float x;
		float radius;
		int bits;
	} cases[] = {
		{-2.0f, 2.0f, 63 & ~(1 << 3)},
		{-2.0f, 2.5f, 63},
		{-1.5f, 1.0f, 63 & ~(1 << 3)},
	};
	for (const boundaryCase_s& c : cases) {
		EXPECT_EQ(view.SphereBits(zoxVec3(c.x, 0, 0), c.radius), c.bits) << "x " << c.x << " radius " << c.radius;
		EXPECT_EQ(view.TestSphere(zoxVec3(c.x, 0, 0), c.radius), c.bits == 63);
	}
}

TEST(RenderViewPlanes, PolygonsAreCulledOnlyWhenWhollyBehindOnePlane) {
	struct polygonCase_s {
		const char* name;
		zoxVec3 points[4];
		bool visible;
	} cases[] = {
		{"inside", {zoxVec3(0, 10, 0), zoxVec3(1, 10, 0), zoxVec3(1, 10, 1), zoxVec3(0, 10, 1)}, true},
		{"all right of the view", {zoxVec3(20, 10, 0), zoxVec3(21, 10, 0), zoxVec3(21, 10, 1), zoxVec3(20, 10, 1)},
			false},
		{"straddling the left edge", {zoxVec3(-20, 10, 0), zoxVec3(0, 10, 0), zoxVec3(0, 10, 1), zoxVec3(-20, 10, 1)},
			true},
		{"behind the eye", {zoxVec3(0, -10, 0), zoxVec3(1, -10, 0), zoxVec3(1, -10, 1), zoxVec3(0, -10, 1)}, false},
		// Each corner is outside some plane, but no plane has them all.
		{"surrounding the view", {zoxVec3(-50, 10, -50), zoxVec3(50, 10, -50), zoxVec3(50, 10, 50),
			zoxVec3(-50, 10, 50)}, true},
	};
	// The same corners serve both tests, with the triangle made of the first three, so a new row
	// must give the same answer with and without its fourth corner.
	const zoxRenderView view = SquareView();
	for (const polygonCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(view.TestQuad(c.points), c.visible);
		EXPECT_EQ(view.TestTri(c.points), c.visible);
	}
}

TEST(RenderViewPlanes, NegativeZeroCountsAsBehind) {
	zoxRenderView view;
	// All the points are at zero, so a plane's value comes down to its distance term and the signs
	// of the zero products.
	const zoxVec3 origin[3] = {zoxVec3(), zoxVec3(), zoxVec3()};
	struct zeroCase_s {
		const char* name;
		// The normal has to be negative for the first row: -1 x 0 is -0, and adding only negative
		// zeros keeps the sign. One positive zero in the sum would turn it into +0, which counts
		// as in front. A comparison with < 0 could not tell these two apart.
		zoxPlane plane;
		bool visible;
	} cases[] = {
		{"value -0", zoxPlane(-1.0f, -1.0f, -1.0f, -0.0f), false},
		{"value +0", zoxPlane(1.0f, 1.0f, 1.0f, 0.0f), true},
		{"value just below 0", zoxPlane(1.0f, 1.0f, 1.0f, -1e-30f), false},
	};
	for (const zeroCase_s& c : cases) {
		for (zoxPlane& plane : view.m_planes) {
			plane = c.plane;
		}
		EXPECT_EQ(view.TestTri(origin), c.visible) << c.name;
		EXPECT_EQ(view.TestBoundingBox(zoxBound(0, 0, 0, 0, 0, 0)), c.visible) << c.name;
	}
}

TEST(RenderViewPlanes, BoxesAreCulledOnlyWhenWhollyBehindOnePlane) {
	struct boxCase_s {
		const char* name;
		zoxBound bound;
		bool visible;
	} cases[] = {
		{"inside", zoxBound(-1, 9, -1, 1, 11, 1), true},
		{"right of the view", zoxBound(20, 9, -1, 22, 11, 1), false},
		{"above the view", zoxBound(-1, 9, 20, 1, 11, 22), false},
		{"beyond the far plane", zoxBound(-1, 20000, -1, 1, 20010, 1), false},
		{"behind the eye", zoxBound(-1, -11, -1, 1, -9, 1), false},
		{"around the eye", zoxBound(-1, -1, -1, 1, 1, 1), true},
		{"straddling the right edge", zoxBound(5, 9, -1, 15, 11, 1), true},
		// Outside the frustum but no single plane has all corners behind it.
		{"past the top right corner", zoxBound(10.5f, 10, 10.5f, 30, 11, 30), true},
	};
	// A box is culled if its best corner for some plane is still behind it. Right of the view, the
	// best is y = 11 with x = 20, which gives -9, so it is culled. Past the top right corner, y =
	// 11 with x and z at 10.5 gives 0.5 for both the right and top planes, so it stays.
	const zoxRenderView view = SquareView();
	for (const boxCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(view.TestBoundingBox(c.bound), c.visible);
		// The same bounds go through both box types, which must agree on an axis-aligned box.
		EXPECT_EQ(view.TestBox(zoxBox(c.bound)), c.visible);
	}
}

TEST(RenderViewPlanes, TurnedBoxesUseTheirOwnCorners) {
	const zoxRenderView view = SquareView(zoxVec3(), YAW_90);
	struct turnedCase_s {
		const char* name;
		zoxBound bound;
		bool visible;
	} cases[] = {
		{"ahead along +x", zoxBound(9, -1, -1, 11, 1, 1), true},
		{"where identity would look", zoxBound(-1, 9, -1, 1, 11, 1), false},
	};
	// Looking along +x, the view's left is +y. The second box reaches x = 1 at most and y = 9 at
	// least, so its best value on the left plane is 1 - 9 = -8 and it is culled, although an
	// unturned view would see it.
	for (const turnedCase_s& c : cases) {
		EXPECT_EQ(view.TestBox(zoxBox(c.bound)), c.visible) << c.name;
		EXPECT_EQ(view.TestBoundingBox(c.bound), c.visible) << c.name;
	}
}

TEST(RenderViewPlanes, NearPlaneTestsMeasureFromTheNearPlane) {
	const zoxRenderView view = SquareView();
	struct nearCase_s {
		const char* name;
		zoxVec3 point;
		bool inFront;
	} cases[] = {
		{"ahead", zoxVec3(0, 1, 0), true},
		{"just past the near plane, off axis", zoxVec3(0.05f, 0.11f, 0.05f), true},
		{"at the eye", zoxVec3(0, 0, 0), false},
		{"behind", zoxVec3(0, -3, 0), false},
	};
	// Only the distance ahead matters here. At y = 0.11 the value is 0.22 - 0.2 = 0.02, in front
	// whatever x and z are, and at the eye it is -0.2.
	for (const nearCase_s& c : cases) {
		EXPECT_EQ(view.TestPointNearPlane(c.point), c.inFront) << c.name;
	}

	// Near plane value at the centre (0, 10, 0): 2 x 10 x 1.00002 - 0.2 = 19.8002.
	const zoxBound box(-1, 9, -1, 1, 11, 1);
	struct distanceCase_s {
		float distance;
		bool beyond;
	} distances[] = {{0.0f, true}, {19.7f, true}, {19.9f, false}, {100.0f, false}};
	// The distance is compared with the plane's value at the box's centre, which is about twice
	// the world distance. 19.7 and 19.9 lie on either side of 19.8, while the box's nearest and
	// farthest corners would give about 17.8 and 21.8 and fail one of the two rows.
	for (const distanceCase_s& d : distances) {
		EXPECT_EQ(view.BoxDistance(box, d.distance), d.beyond) << "distance " << d.distance;
	}
}

TEST(RenderViewPlanes, NearFadeHidesWhatTheEyeIsCloseToAndRisesWithTheSquareToFull) {
	// The eye at (10, 0, 0); fading between 2 and 8 reaches of 5 units.
	const zoxRenderView view = SquareView(zoxVec3(10, 0, 0));
	const struct {
		const char* name;
		zoxVec3 point;
		float reach;
		float fade;
	} cases[] = {
		{"at the eye", zoxVec3(10, 0, 0), 5.0f, 0.0f},
		{"two reaches away", zoxVec3(10, 10, 0), 5.0f, 0.0f},
		{"halfway, behind the eye too", zoxVec3(10, -25, 0), 5.0f, 0.25f},
		{"a sixth of the way", zoxVec3(10, 0, 15), 5.0f, 1.0f / 36.0f},
		{"eight reaches away", zoxVec3(50, 0, 0), 5.0f, 1.0f},
		{"far beyond", zoxVec3(10, 4000, 0), 5.0f, 1.0f},
		{"no reach: nothing to cover the view", zoxVec3(10, 0, 0), 0.0f, 1.0f},
		{"a reach that is not a number", zoxVec3(10, 0, 0), std::nanf(""), 1.0f},
	};
	// The distance from the eye, in any direction, is divided by the reach and placed between the
	// two limits, and the fraction is squared. At 25 units with reach 5 that is 5 reaches, (5 - 2)
	// / (8 - 2) = 0.5, so the fade is 0.25. Results are held between 0 and 1.
	for (const auto& c : cases) {
		EXPECT_NEAR(view.NearFade(c.point, c.reach, 2.0f, 8.0f), c.fade, 1e-5f) << c.name;
	}
	// With equal limits the fraction would divide by zero, so the answer is full visibility even
	// right at the eye.
	EXPECT_EQ(view.NearFade(zoxVec3(10, 0, 0), 5.0f, 3.0f, 3.0f), 1.0f) << "no span to fade over";
}

TEST(RenderViewPoints, TransformPointsSpreadsTheWidenedFrustumAroundTheDirection) {
	// fov 74 widened by 0.2 rad: tan((1.2915436 + 0.2) / 2).
	const float t = std::tan(0.7457718f);
	const zoxVec3 origin(1, 2, 3);
	struct pointsCase_s {
		const char* name;
		float zFar;
		float farDistance;
	} cases[] = {
		{"finite far", 50.0f, 50.0f},
		{"far 0 is unbounded", 0.0f, 1e30f},
		{"negative far is unbounded", -5.0f, 1e30f},
	};
	for (const pointsCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxRenderView view;
		view.TransformPoints(origin, zoxVec3(0, 1, 0), 74.0f, 2.0f, 1.0f, c.zFar);
		// Side is +x, up is +z; the corners go (-up,-side), (+up,-side), (+up,+side), (-up,+side).
		const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
		// Points 0 to 3 lie at the near distance and 4 to 7 at the far one. Offsets grow in
		// proportion to the distance: point 0 is 1 ahead of (1, 2, 3), at about (1 - 1.847, 3, 3 -
		// 0.924) = (-0.847, 3, 2.076).
		const float distances[2] = {1.0f, c.farDistance};
		for (int ring = 0; ring < 2; ring++) {
			const float s = distances[ring];
			for (int i = 0; i < 4; i++) {
				const zoxVec3 expected(origin.x + signs[i][1] * s * t * 2.0f, origin.y + s,
					origin.z + signs[i][0] * s * t);
				const zoxVec3& actual = view.m_vFrustumPoints[ring * 4 + i];
				// The engine normalises with its fast inverse square root (about 0.2%).
				const float tolerance = 5e-3f * std::max(1.0f, s);
				ExpectVecNear(actual, expected, tolerance, (std::string("point ") + std::to_string(ring * 4 + i)).c_str());
			}
		}
	}
}

TEST(RenderViewPoints, TheShortFormUsesTheViewsOwnFieldOfViewAspectAndNear) {
	zoxRenderView view;
	view.SetWidthHeight(200.0f, 100.0f);
	view.SetFOV(74.0f);
	view.m_fZNear = 1.0f;
	// Copied after the setup so the two views differ only in which form of the call they receive.
	// Both then do the same arithmetic, which is why the points can be compared for exact
	// equality.
	zoxRenderView reference = view;
	view.TransformPoints(zoxVec3(1, 2, 3), zoxVec3(0, 1, 0), 0.0f);
	reference.TransformPoints(zoxVec3(1, 2, 3), zoxVec3(0, 1, 0), 74.0f, 2.0f, 1.0f, 0.0f);
	for (int i = 0; i < zoxRenderView::NUM_FRUSTUM_POINTS; i++) {
		EXPECT_EQ(view.m_vFrustumPoints[i], reference.m_vFrustumPoints[i]) << "point " << i;
	}
	EXPECT_NEAR(view.m_vFrustumPoints[4].y, 1e30f, 1e24f);
}

TEST(RenderViewPoints, AVerticalDirectionCollapsesTheCornersOntoTheAxis) {
	zoxRenderView view;
	// A direction along z is parallel to the up axis the corners are spread from, so there is no
	// sideways axis to find. The offsets become zero and each ring shrinks to one point, at
	// distances 2 and 10.
	view.TransformPoints(zoxVec3(0, 0, 0), zoxVec3(0, 0, 1), 74.0f, 1.0f, 2.0f, 10.0f);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(view.m_vFrustumPoints[i], zoxVec3(0, 0, 2)) << "no side or up axis to spread along";
		EXPECT_EQ(view.m_vFrustumPoints[i + 4], zoxVec3(0, 0, 10));
	}
}

// Runs CommitToUniformBuffer against a fake device and reads back the bytes it wrote. The block's
// buffer is static and shared by all views, so each test creates it in SetUp and releases it again
// in TearDown.
class RenderViewCommit : public ::testing::Test {
protected:
	void SetUp() override {
		zoxRenderView::g_cUniformBuffer.OnRHIInit();
		// Must be an ASSERT: taking the last element of an empty list below would be undefined
		// behaviour.
		ASSERT_FALSE(rhi.state.allocations.empty());
		// The block was created just now, so the newest allocation is its buffer.
		buffer = rhi.state.allocations.back().buffer;
	}
	// Runs before the fixture's members are destroyed, so the static resources let go of their
	// buffers while the fake device still exists.
	void TearDown() override { zoxRenderResource::ReleaseAll(); }

	template <typename T>
	T Field(unsigned int offset) const {
		// The offset is in bytes from the start of the block. The tests write offsets as plain
		// numbers, so moving a member in the declaration makes them fail.
		return buffer->Read<T>(offset);
	}

	ScopedFakeRHI rhi;
	FakeUniformBuffer* buffer = nullptr;
};

TEST_F(RenderViewCommit, TheWholeBlockIsWrittenOnceWithTheViewsValues) {
	zoxRenderView view = SquareView(zoxVec3(4, 5, 6), YAW_90);
	// Changed after SetupMatrices and set to values other than the defaults, so finding them at
	// 852 and 856 proves they were read from the view at commit time.
	view.m_fZNear = 0.5f;
	view.m_fZFar = 2000.0f;
	view.CommitToUniformBuffer();

	ASSERT_EQ(buffer->copies.size(), 1u);
	EXPECT_EQ(buffer->copies[0].offset, 0u);
	EXPECT_EQ(buffer->copies[0].size, 0u) << "size 0: the whole block";
	EXPECT_EQ(buffer->bytes.size(), 944u);

	// Thirteen matrices of 64 bytes fill 0 to 832. The origin takes 12 bytes and the width follows
	// directly at 844. The two-float vector needs an 8-byte boundary and so starts at 864 instead
	// of 860, and the corners need a 16-byte one and start at 880. Four corners of 16 bytes end at
	// 944.
	EXPECT_EQ(Field<zoxMatrix>(0), view.m_current.projection);
	EXPECT_EQ(Field<zoxMatrix>(64), view.m_current.modelView);
	EXPECT_EQ(Field<zoxMatrix>(384), view.m_current.rotation);
	EXPECT_EQ(Field<zoxMatrix>(576), view.m_current.clip);
	EXPECT_EQ(Field<zoxVec3>(832), zoxVec3(4, 5, 6));
	EXPECT_EQ(Field<float>(844), 200.0f);
	EXPECT_EQ(Field<float>(848), 200.0f);
	EXPECT_EQ(Field<float>(852), 0.5f);
	EXPECT_EQ(Field<float>(856), 2000.0f);
	EXPECT_NEAR(Field<zoxVec2>(864).x, 1.0f, 1e-6f);
	EXPECT_NEAR(Field<zoxVec2>(864).y, 1.0f, 1e-6f);
}

TEST_F(RenderViewCommit, InversesUndoTheirMatrices) {
	const zoxQuat tilted = Unit(zoxQuat(0.4f, -0.3f, 1.1f));
	zoxRenderView view = SquareView(zoxVec3(-7, 30, 2), tilted);
	view.CommitToUniformBuffer();
	struct inverseCase_s {
		const char* name;
		unsigned int matrixOffset;
		unsigned int inverseOffset;
	} cases[] = {
		{"projection", 0, 128},
		{"model-view", 64, 256},
		{"rotation", 384, 448},
		{"clip", 576, 640},
	};
	for (const inverseCase_s& c : cases) {
		// Checks each inverse by multiplying it with its matrix as written in the block, which
		// also catches an inverse stored at the wrong offset.
		ExpectMatrixNear(Field<zoxMatrix>(c.matrixOffset) * Field<zoxMatrix>(c.inverseOffset), zoxMatrix(), 1e-4f,
			c.name);
	}
}

TEST_F(RenderViewCommit, TransposedRotationAndNormalMatrix) {
	const zoxQuat tilted = Unit(zoxQuat(-0.2f, 0.6f, 0.3f));
	zoxRenderView view = SquareView(zoxVec3(10, -20, 30), tilted);
	view.CommitToUniformBuffer();
	const zoxMatrix rotation = Field<zoxMatrix>(384);
	const zoxMatrix transposed = Field<zoxMatrix>(512);
	for (int row = 0; row < 3; row++) {
		for (int column = 0; column < 3; column++) {
			// Exact equality is right here, since transposing moves elements without any
			// arithmetic.
			EXPECT_EQ(transposed.m[row * 4 + column], rotation.m[column * 4 + row]);
		}
	}
	// The model-view's 3x3 part is a pure rotation, so its transpose's
	// inverse times the transposed rotation leaves no turn at all.
	const zoxMatrix normal = Field<zoxMatrix>(768);
	for (int row = 0; row < 3; row++) {
		for (int column = 0; column < 3; column++) {
			EXPECT_NEAR(normal.m[row * 4 + column], row == column ? 1.0f : 0.0f, 1e-5f)
				<< "normal matrix " << row << "," << column;
		}
	}
}

TEST_F(RenderViewCommit, PreviousMatricesComeFromThePreviousFrame) {
	zoxRenderView view = SquareView(zoxVec3(0, 0, 0));
	// The test copies the finished matrices into the previous frame itself, before the pose
	// changes. SetupMatrices then rebuilds the current ones and must leave this copy alone.
	view.m_previous = view.m_current;
	view.m_vOrigin = zoxVec3(0, 3, 0);
	view.m_qRotation = YAW_90;
	view.SetupMatrices();
	view.MakeClipPlanes();
	view.CommitToUniformBuffer();

	EXPECT_EQ(Field<zoxMatrix>(192), view.m_previous.projection);
	EXPECT_EQ(Field<zoxMatrix>(320), view.m_previous.modelView);
	EXPECT_EQ(Field<zoxMatrix>(704), view.m_previous.clip);
	// Without this, a block that wrote the current matrices into the previous slots could pass if
	// the pose had not changed.
	EXPECT_FALSE(Field<zoxMatrix>(320) == Field<zoxMatrix>(64)) << "the view moved between the frames";
}

TEST_F(RenderViewCommit, FrustumCornersPointThroughTheScreenCornersInTheWorld) {
	struct cornerCase_s {
		const char* name;
		zoxQuat rotation;
		zoxVec3 corners[4];
	} cases[] = {
		{"identity", zoxQuat::identity,
			{zoxVec3(-1, 1, 1), zoxVec3(1, 1, 1), zoxVec3(-1, 1, -1), zoxVec3(1, 1, -1)}},
		// Facing +x: the view's right is -y.
		{"yawed to +x", YAW_90, {zoxVec3(1, 1, 1), zoxVec3(1, -1, 1), zoxVec3(1, 1, -1), zoxVec3(1, -1, -1)}},
	};
	for (const cornerCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxRenderView view = SquareView(zoxVec3(9, 9, 9), c.rotation);
		view.CommitToUniformBuffer();
		// The corners go top left, top right, bottom left, bottom right. Each is forward plus or
		// minus right and up, scaled by the inverse focal values, which are 1 here: for identity
		// the first is (0, 1, 0) - (1, 0, 0) + (0, 0, 1) = (-1, 1, 1). They are directions, so the
		// origin (9, 9, 9) plays no part.
		for (int i = 0; i < 4; i++) {
			const zoxVec4 written = Field<zoxVec4>(880 + 16 * i);
			ExpectVecNear(written.ToVec3(), c.corners[i], 1e-5f, "corner");
			EXPECT_EQ(written.w, 1.0f);
			EXPECT_EQ(view.m_vFrustumCorners[i], written) << "the view keeps what it wrote";
		}
	}
}

TEST_F(RenderViewCommit, WithoutTheBlocksBufferCommitReportsAndSkipsTheWrite) {
	// Undoes what SetUp did, leaving the static block without a buffer when the commit comes.
	zoxRenderView::g_cUniformBuffer.OnRHIRelease();
	AssertRecorder asserts;
	zoxRenderView view = SquareView();
	view.CommitToUniformBuffer();
	// The exact list shows that the failed check is reported once and nothing else is. Execution
	// carries on past it, so the commit itself must skip the write.
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"IsValid()"});
	EXPECT_TRUE(buffer->copies.empty());
}

TEST(RenderViewSettings, FieldOfViewAndZFarExtentAreRegistered) {
	struct settingCase_s {
		const zoxCvar* variable;
		const char* name;
		const char* value;
		uint32_t flags;
		const char* description;
	} cases[] = {
		{&zoxRenderView::cvarFOV, "r_fov", "74.0", CVF_FLOAT | CVF_CONFIG, "Field of view"},
		{&zoxRenderView::cvarZFarExtent, "r_zfarextent", "0", CVF_FLOAT, "Extends z-far clipping in render view"},
	};
	for (const settingCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_STREQ(c.variable->GetName(), c.name);
		EXPECT_STREQ(c.variable->GetDefault(), c.value);
		// The mask limits the comparison to these two flags, so others may be set without failing.
		// It also proves that r_zfarextent lacks CVF_CONFIG, unlike r_fov.
		EXPECT_EQ(c.variable->GetFlags() & (CVF_FLOAT | CVF_CONFIG), c.flags);
		EXPECT_STREQ(c.variable->GetDescription(), c.description);
	}
	EXPECT_FLOAT_EQ(zoxRenderView::cvarFOV.GetMin(), 45.0f);
	EXPECT_FLOAT_EQ(zoxRenderView::cvarFOV.GetMax(), 120.0f);
	EXPECT_FALSE(zoxRenderView::cvarFOV.Clamps()) << "the range is not enforced";
}

}
