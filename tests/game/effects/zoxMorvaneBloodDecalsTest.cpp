// Blood decals: their projection volumes, life, fade and recycling, what a
// view gathers of them and when a decal takes the stencil pass.
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/scene/zoxMorvaneSceneLighting.h"

#include "renderer/zoxRenderCommandList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks deferred blood decals through the scene's own calls: adding, updating, clearing and
// gathering for a view. The fixture holds no decals itself. It reads the shared active list, so
// each test starts from a cleared list and the tear-down clears it again and puts the cvar back to
// 1. The ageing tests step time by calling UpdateBloodDecals, one fixed step a call. The volume
// and stencil tests build their input by hand and need no live decal.
class MorvaneBloodDecals : public ::testing::Test {
protected:
	void SetUp() override {
		// The command list is shared by the whole process, so only the first test to get here
		// initialises it.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		zoxMorvaneScene::ClearBloodDecals();
	}
	void TearDown() override {
		zoxMorvaneScene::ClearBloodDecals();
		g_cvarShowDeferredBloodDecals.Set("1");
	}
	// Takes the node before the list head, which is the tail, so it relies on new decals being
	// linked at the end. Returns null when the list is empty.
	static deferredDecal_s* Newest() {
		zoxLinklist<deferredDecal_s>& list = zoxMorvaneBloodDecals::ActiveList();
		return list.IsListEmpty() ? nullptr : list.PrevNode()->Owner();
	}
	static int LiveCount() {
		int count = 0;
		zoxLinklist<deferredDecal_s>& list = zoxMorvaneBloodDecals::ActiveList();
		// The list is circular: the walk ends when it comes back to the head, which carries no
		// decal.
		for (zoxLinklist<deferredDecal_s>* node = list.NextNode(); node != &list; node = node->NextNode()) {
			++count;
		}
		return count;
	}
	// A decal 64 x 64 across and 32 deep at p, projecting along +y.
	static deferredDecal_s* Add(const zoxVec3& p) {
		// The handle comes from the list, not from this call. With decals switched off nothing is
		// added, and Newest would hand back an earlier decal or null.
		zoxMorvaneScene::AddBloodDecal(p, zoxQuat(), 0.5f, 64.0f, 64.0f, 32.0f);
		return Newest();
	}
};

TEST_F(MorvaneBloodDecals, ANewDecalLivesTenToFiftySecondsAtFullStrengthWithABloodTexture) {
	// Repeated because life and texture may differ from one decal to the next; every one must stay
	// within the bounds.
	for (int i = 0; i < 16; ++i) {
		deferredDecal_s* decal = Add(zoxVec3(0.0f, 0.0f, 0.0f));
		ASSERT_NE(decal, nullptr);
		EXPECT_GE(decal->life, 10.0f);
		EXPECT_LE(decal->life, 50.0f);
		EXPECT_EQ(decal->fade, 1.0f);
		EXPECT_EQ(decal->age, 0.0f);
		EXPECT_EQ(decal->hasLife, 1);
		EXPECT_EQ(decal->rotation, 0.5f);
		bool known = false;
		for (int t = 0; t < zoxMorvaneBloodDecals::TEXTURE_COUNT; ++t) {
			known = known || decal->texture == zoxMorvaneBloodDecals::Texture(t);
		}
		EXPECT_TRUE(known);
	}
	EXPECT_EQ(LiveCount(), 16);
	EXPECT_EQ(zoxMorvaneBloodDecals::UsedCount(), 16);
}

TEST_F(MorvaneBloodDecals, ADecalStaysFullForItsLifeThenFadesOverSixtyUpdatesAndIsRecycled) {
	deferredDecal_s* decal = Add(zoxVec3(0.0f, 0.0f, 0.0f));
	ASSERT_NE(decal, nullptr);
	decal->life = 0.5f;  // 30 updates
	int full = 0;
	// The cap of 100 ends the loop if the decal never starts to fade, so the test fails instead of
	// hanging.
	while (decal->fade == 1.0f && full < 100) {
		zoxMorvaneScene::UpdateBloodDecals();
		++full;
	}
	// The update that takes the life to 0 already takes the first step off.
	EXPECT_NEAR(full, 30, 1);
	float last = decal->fade;
	// Starts at 1 for the step already taken above. Another 59 updates bring the fade to about 0
	// at a count of 60, and the removing update makes it 61. The tolerance of 1 allows for float
	// rounding.
	int fading = 1;
	while (LiveCount() == 1 && fading < 200) {
		zoxMorvaneScene::UpdateBloodDecals();
		// Once the decal has left the list its block is up for reuse, so it is read only while
		// still live. The last fade seen is kept in a local for the check after the loop.
		if (LiveCount() == 1) {
			EXPECT_NEAR(last - decal->fade, zoxMorvaneBloodDecals::UPDATE_STEP, 1e-5f);
			last = decal->fade;
		}
		++fading;
	}
	EXPECT_LE(last, 0.0f) << "removed only once its fade reached 0";
	EXPECT_NEAR(fading, 61, 1) << "sixty steps of fade, then the removing update";
	EXPECT_EQ(zoxMorvaneBloodDecals::UsedCount(), 0);
	EXPECT_GE(zoxMorvaneBloodDecals::FreeCount(), 1) << "the block waits for reuse";
}

TEST_F(MorvaneBloodDecals, WithDecalsOffNoneIsMadeButEarlierOnesStillAge) {
	deferredDecal_s* earlier = Add(zoxVec3(0.0f, 0.0f, 0.0f));
	ASSERT_NE(earlier, nullptr);
	g_cvarShowDeferredBloodDecals.Set("0");
	// Called directly instead of through Add, since there is no new decal to fetch.
	zoxMorvaneScene::AddBloodDecal(zoxVec3(), zoxQuat(), 0.0f, 8.0f, 8.0f, 8.0f);
	EXPECT_EQ(LiveCount(), 1);
	const float life = earlier->life;
	zoxMorvaneScene::UpdateBloodDecals();
	EXPECT_NEAR(earlier->life, life - zoxMorvaneBloodDecals::UPDATE_STEP, 1e-4f);
	EXPECT_NEAR(earlier->age, zoxMorvaneBloodDecals::UPDATE_STEP, 1e-6f);

	zoxMorvaneScene::subView_s view;
	zoxMorvaneSceneAccess::RenderView(view).SetupMatrices();
	zoxMorvaneSceneAccess::RenderView(view).MakeClipPlanes();
	zoxMorvaneScene::GatherVisibleBloodDecals(&view);
	EXPECT_TRUE(view.bloodDecals.IsEmpty()) << "nothing gathered while off";
}

TEST_F(MorvaneBloodDecals, ClearingThenUpdatingLeavesNoneInUse) {
	for (int i = 0; i < 5; ++i) {
		Add(zoxVec3(static_cast<float>(i), 0.0f, 0.0f));
	}
	zoxMorvaneScene::ClearBloodDecals();
	zoxMorvaneScene::UpdateBloodDecals();
	EXPECT_EQ(LiveCount(), 0);
	EXPECT_EQ(zoxMorvaneBloodDecals::UsedCount(), 0);
	// The blocks come back for the next decals.
	const int32_t free = zoxMorvaneBloodDecals::FreeCount();
	// The free count must drop by exactly one, which shows the block was taken from the recycled
	// ones.
	Add(zoxVec3());
	EXPECT_EQ(zoxMorvaneBloodDecals::FreeCount(), free - 1);
}

TEST_F(MorvaneBloodDecals, TheVolumesBoxSpansTwiceItsSizeAcrossAndItsDepthForward) {
	// A quarter turn about z, as the view's matrices turn it: forward
	// (0, 1, 0) becomes (-1, 0, 0).
	const float s = std::sqrt(0.5f);
	// After the turn the depth of 10 runs from x = 100 down to 90, the 40 reaches either way along
	// y (160 to 240) and the 20 either way along z (280 to 320). The aspect is 40 / 20 = 2.
	const zoxProjectionVolume volume(zoxVec3(100.0f, 200.0f, 300.0f), zoxQuat(0.0f, 0.0f, -s, s), 40.0f, 20.0f, 10.0f);
	// Normalised with the fast inverse square root.
	EXPECT_NEAR(volume.direction.x, -1.0f, 5e-3f);
	EXPECT_NEAR(volume.direction.y, 0.0f, 5e-3f);
	EXPECT_NEAR(volume.bound.m_vMin.x, 90.0f, 1e-2f);
	EXPECT_NEAR(volume.bound.m_vMax.x, 100.0f, 1e-2f);
	EXPECT_NEAR(volume.bound.m_vMax.y - volume.bound.m_vMin.y, 80.0f, 1e-2f);
	EXPECT_NEAR(volume.bound.m_vMin.z, 280.0f, 1e-2f);
	EXPECT_NEAR(volume.bound.m_vMax.z, 320.0f, 1e-2f);
	EXPECT_TRUE(volume.box.PointInside(zoxVec3(95.0f, 200.0f, 300.0f), 0.0f));
	EXPECT_FALSE(volume.box.PointInside(zoxVec3(105.0f, 200.0f, 300.0f), 0.0f)) << "behind the volume";
	EXPECT_NEAR(volume.m_fAspect, 2.0f, 1e-5f);
	// The orthographic projection looks the way the box lies: a point 5
	// units along the direction falls inside its clip volume, one behind not.
	const auto clip = [&](const zoxVec3& p) {
		// Row vector times matrix, with the translation in elements 12 to 14. An orthographic
		// projection leaves w at 1, so no divide is needed.
		const float* m = volume.m_current.clip.m;
		return zoxVec3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
			p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
	};
	const zoxVec3 ahead = clip(zoxVec3(95.0f, 201.0f, 302.0f));
	EXPECT_LE(std::fabs(ahead.x), 1.0f);
	EXPECT_LE(std::fabs(ahead.y), 1.0f);
	EXPECT_LE(std::fabs(ahead.z), 1.0f);
	EXPECT_GT(std::fabs(clip(zoxVec3(105.0f, 200.0f, 300.0f)).z), 1.0f);
}

TEST_F(MorvaneBloodDecals, AViewGathersTheDecalsItSeesWithinReach) {
	// The eye at the origin looks along +y.
	zoxMorvaneScene::subView_s view;
	zoxMorvaneSceneAccess::RenderView(view).m_vOrigin = zoxVec3(0.0f, 0.0f, 0.0f);
	zoxMorvaneSceneAccess::RenderView(view).SetupMatrices();
	zoxMorvaneSceneAccess::RenderView(view).MakeClipPlanes();
	const struct {
		const char* name;
		zoxVec3 at;
		bool gathered;
	} rows[] = {
		{"ahead", {0.0f, 500.0f, 0.0f}, true},
		{"behind", {0.0f, -500.0f, 0.0f}, false},
		{"ahead beyond 4096", {0.0f, 4200.0f, 0.0f}, false},
	};
	for (const auto& row : rows) {
		zoxMorvaneScene::ClearBloodDecals();
		Add(row.at);
		// The view's list is emptied along with the live decals, or a row would still see what the
		// row before it gathered.
		view.bloodDecals.Empty();
		zoxMorvaneScene::GatherVisibleBloodDecals(&view);
		EXPECT_EQ(!view.bloodDecals.IsEmpty(), row.gathered) << row.name;
		// A failed EXPECT does not stop the test, so the head is read only when the list holds
		// something.
		if (row.gathered && !view.bloodDecals.IsEmpty()) {
			const zoxMorvaneScene::viewBloodDecal_s& copy = *view.bloodDecals.GetHead()->Get();
			EXPECT_EQ(copy.fade, 1.0f);
			EXPECT_EQ(copy.rotation, 0.5f);
			EXPECT_FALSE(copy.clipRect.IsEmpty()) << row.name;
		}
	}
}

TEST_F(MorvaneBloodDecals, TheStencilPassIsForDecalsLargeOnScreenSeenFromOutside) {
	zoxMorvaneScene::viewBloodDecal_s record;
	record.volume = zoxProjectionVolume(zoxVec3(0.0f, 0.0f, 0.0f), zoxQuat(), 64.0f, 64.0f, 32.0f);
	// The box is 128 x 32 x 128: 524288 cubic units.
	const zoxVec3 outside(0.0f, -500.0f, 0.0f);
	// Halfway into the depth, as the box runs from y = 0 to 32 and 64 to either side in x and z.
	const zoxVec3 inside(0.0f, 16.0f, 0.0f);
	const struct {
		const char* name;
		float x2, y2;  // from (0, 0); negative: empty
		zoxVec3 eye;
		bool stencil;
	} rows[] = {
		{"covers much of the screen", 512.0f, 512.0f, outside, true},
		{"small on screen", 64.0f, 64.0f, outside, false},
		{"eye inside the box", 512.0f, 512.0f, inside, false},
		{"empty rectangle", -1.0f, -1.0f, outside, false},
	};
	for (const auto& row : rows) {
		record.clipRect = zoxClipScreenRect();
		// A negative x2 leaves the rectangle as constructed, which stands for the empty case.
		if (row.x2 >= 0.0f) {
			record.clipRect.x1 = 0.0f;
			record.clipRect.y1 = 0.0f;
			record.clipRect.x2 = row.x2;
			record.clipRect.y2 = row.y2;
		}
		// 512 x 512 = 262144 pixels: 2 units per pixel, within the threshold 4.
		EXPECT_EQ(zoxMorvaneBloodDecals::UseStencilPass(record, row.eye, 4.0f), row.stencil) << row.name;
	}
}

}
