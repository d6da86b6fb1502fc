// The kept picture on the real OpenGL device (under Xvfb; skipped without a
// display): what the back buffer held when it was kept comes back, right
// way up, over a window cleared since; a drop, a copy asked for before a
// drop, another window size and a device release leave no picture.
#include "support/FileEnvironment.h"
#include "renderer/zoxRenderKeptPicture.h"

#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "zoxRendererGLFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 320;
constexpr int H = 240;

::testing::Environment* const s_keptPictureGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<W, H>));

class KeptPictureGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override {
		zoxRenderUtils::SetOrtho(0, 0, W, H);
		zoxRender::KeptPicture().Drop();
	}

	// Red over the top half, blue under it: a picture drawn upside down or
	// not at all reads plainly.
	static void DrawTwoHalves() {
		ClearToBlack();
		zoxRHI::cState->SetActiveTexture(0);
		zoxRender::g_cWhiteTexture.Get()->Bind();
		zoxRenderUtils::DrawScreenQuad(0, 0, W, H / 2, zoxColor::red);
		zoxRenderUtils::DrawScreenQuad(0, H / 2, W, H / 2, zoxColor::blue);
	}

	static void ExpectHalves(const char* what) {
		EXPECT_EQ(PixelText(ReadPixelTopDown(W / 2, H / 4, H)), PixelText(kRed)) << what << ": top half";
		EXPECT_EQ(PixelText(ReadPixelTopDown(W / 2, 3 * H / 4, H)), PixelText(kBlue)) << what << ": bottom half";
	}
};

TEST_F(KeptPictureGL, AKeptPictureComesBackOverAClearedWindowTheRightWayUp) {
	zoxRenderKeptPicture& kept = zoxRender::KeptPicture();
	EXPECT_FALSE(kept.Draw()) << "nothing kept yet";
	DrawTwoHalves();
	kept.Keep();
	ASSERT_TRUE(kept.Holds(W, H));
	ClearToBlack();
	ResetRendererGLState();
	ASSERT_TRUE(kept.Draw());
	ExpectHalves("the kept picture");
}

TEST_F(KeptPictureGL, NothingStaleIsDrawn) {
	struct staleCase_s {
		const char* name;
		// Runs after the two halves were drawn; the picture must then be gone.
		void (*after)(zoxRenderKeptPicture& kept);
	};
	const staleCase_s cases[] = {
		{"dropped after it was kept",
			[](zoxRenderKeptPicture& kept) {
				kept.Keep();
				kept.Drop();
			}},
		{"a copy recorded before a drop runs after it",
			[](zoxRenderKeptPicture& kept) {
				OnGameThread([&kept] {
					kept.Keep();
					kept.Drop();
				});
				zoxRender::cCommands->Process();
			}},
		{"the device's objects released",
			[](zoxRenderKeptPicture& kept) {
				kept.Keep();
				kept.OnRHIRelease();
			}},
	};
	zoxRenderKeptPicture& kept = zoxRender::KeptPicture();
	for (const staleCase_s& c : cases) {
		kept.Drop();
		DrawTwoHalves();
		c.after(kept);
		EXPECT_FALSE(kept.Holds(W, H)) << c.name;
		ClearToBlack();
		EXPECT_FALSE(kept.Draw()) << c.name;
		EXPECT_EQ(PixelText(ReadPixelTopDown(W / 2, H / 4, H)), PixelText(kBlack)) << c.name;
	}
}

TEST_F(KeptPictureGL, APictureIsOnlyForTheWindowSizeItWasKeptAt) {
	zoxRenderKeptPicture& kept = zoxRender::KeptPicture();
	DrawTwoHalves();
	kept.Keep();
	EXPECT_TRUE(kept.Holds(W, H));
	EXPECT_FALSE(kept.Holds(W + 1, H));
	EXPECT_FALSE(kept.Holds(W, H - 1));
	EXPECT_FALSE(kept.Holds(0, 0));
}

}
