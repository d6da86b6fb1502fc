// The lag icon: drawn only while the network game says it lags, at half its
// pixel size 48 HUD units down, blended by its alpha.
#include "game/hud/zoxMorvaneLagIcon.h"

#include "RecordingHudCanvas.h"
#include "rhi/zoxRHIState.h"
#include "support/FakeNetwork.h"

#include <gtest/gtest.h>

namespace lagIconTest {

// Runs three cases against a fresh fake network and canvas each, so neither the lag flag nor
// recorded steps carry over from one case to the next.
TEST(zoxMorvaneLagIcon, ShownOnlyWhileTheNetworkGameLags) {
	zoxTextureRenderResource picture;
	picture.SetLayout(64, 32, 64, 32, RPF_RGBA8);
	struct {
		const char* name;
		bool lagging;
		zoxTextureRenderResource* picture;
		bool drawn;
	} const cases[] = {
		{"lagging", true, &picture, true},
		{"not lagging", false, &picture, false},
		{"no picture", true, nullptr, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ScopedFakeNetwork network;
		network.net.lagging = c.lagging;
		RecordingHudCanvas canvas;
		EXPECT_EQ(zoxMorvaneLagIcon::Draw(canvas, c.picture), c.drawn);
		if (!c.drawn) {
			// A refused draw leaves no trace: not even the projection or blend change may be
			// recorded.
			EXPECT_TRUE(canvas.steps.empty());
			continue;
		}
		ASSERT_EQ(canvas.steps.size(), 3u);
		EXPECT_EQ(canvas.steps[0].kind, "ortho");
		EXPECT_EQ(canvas.steps[1].kind, "blend");
		// The canvas records a blend call's two factors in the step's x and y, hence the casts to
		// float.
		EXPECT_EQ(canvas.steps[1].x, static_cast<float>(RSB_SRC_ALPHA));
		EXPECT_EQ(canvas.steps[1].y, static_cast<float>(RDB_ONE_MINUS_SRC_ALPHA));
		const auto& quad = canvas.steps[2];
		EXPECT_EQ(quad.kind, "texture");
		EXPECT_EQ(quad.resource, &picture);
		EXPECT_EQ(quad.x, 0.0f);
		EXPECT_EQ(quad.y, 48.0f);
		// Half of 64 by 32 is 32 by 16; unequal sides would show swapped axes.
		EXPECT_EQ(quad.w, 32.0f);
		EXPECT_EQ(quad.h, 16.0f);
	}
}

}
