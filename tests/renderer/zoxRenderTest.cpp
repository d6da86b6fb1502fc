#include "support/FileEnvironment.h"
#include "renderer/zoxRender.h"

#include "core/zoxCvarManager.h"
#include "renderer/zoxTextureManagerLocal.h"
#include "zoxRendererGLFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A built-in texture of this program's own, to count how often the
// renderer's shutdown ends it.
int s_countingTextureDeaths = 0;

class CountingTexture : public zoxColorTexture<10, 20, 30> {
public:
	using zoxColorTexture<10, 20, 30>::zoxColorTexture;
	~CountingTexture() override { s_countingTextureDeaths += 1; }
};

zoxGlobalTexturePtr<CountingTexture> s_countingTexture("_counting");

// Starts the renderer like the others, and at the end shuts it down and
// checks what the shutdown leaves.
class ShutdownCheckingEnvironment : public RendererGLEnvironment {
public:
	void TearDown() override {
		if (ready) {
			std::vector<zoxGlobalTexturePtrBase*> pointers;
			for (zoxGlobalTexturePtrBase* p = zoxGlobalTexturePtrBase::g_textureList; p; p = p->GetNext()) {
				pointers.push_back(p);
			}
			app->printed.clear();
			const int deathsBefore = s_countingTextureDeaths;
			zoxRender::Shutdown();
			shutDown = true;
			EXPECT_NE(app->printed.find("Shutting down renderer\n"), std::string::npos);
			EXPECT_EQ(zoxGlobalTexturePtrBase::g_textureList, nullptr) << "the built-in list was not emptied";
			for (zoxGlobalTexturePtrBase* p : pointers) {
				EXPECT_EQ(p->Get(), nullptr) << "built-in " << p->GetName().c_str() << " survived the shutdown";
			}
			EXPECT_EQ(s_countingTextureDeaths - deathsBefore, 1) << "each built-in texture is released exactly once";
		}
		RendererGLEnvironment::TearDown();
	}
};

::testing::Environment* const s_renderEnvironment = AddFileEnvironment(__FILE__, new ShutdownCheckingEnvironment());

struct brightnessCase_s {
	float setting;
	int first;
	int second; // -1: no second pass
};

// Each pass multiplies the picture by (1 + grey / 255).
const brightnessCase_s kBrightness[] = {
	{0.0f, 0, -1},
	{-1.0f, 0, -1},
	{0.5f, 127, -1},
	{1.0f, 255, -1},
	{1.5f, 255, 127},
	{2.0f, 255, 255},
	{7.0f, 255, 255},
};

class BrightnessTest : public ::testing::TestWithParam<brightnessCase_s> {};

TEST_P(BrightnessTest, PassesFollowTheSetting) {
	const brightnessCase_s& c = GetParam();
	const zoxRender::brightnessPasses_s passes = zoxRender::BrightnessPasses(c.setting);
	EXPECT_EQ(passes.first, c.first) << "setting " << c.setting;
	EXPECT_EQ(passes.second, c.second) << "setting " << c.setting;
}

INSTANTIATE_TEST_SUITE_P(Settings, BrightnessTest, ::testing::ValuesIn(kBrightness),
	[](const ::testing::TestParamInfo<brightnessCase_s>& info) { return "Case" + std::to_string(info.index); });

TEST(BrightnessSettingTest, IsClampedToItsRange) {
	ASSERT_NE(zox::cCvars->Get("r_brightness"), nullptr);
	r_brightness.Set(5.0f);
	EXPECT_FLOAT_EQ(r_brightness.GetFloat(), 2.0f);
	r_brightness.Set(-1.0f);
	EXPECT_FLOAT_EQ(r_brightness.GetFloat(), 0.0f);
	r_brightness.Set("0.0");
}

class RenderFrameTest : public RendererGLTest {};

// A pixel of a frame cleared to grey 40 after the brightness pass at setting.
rgba_t BrightenedGrey(const char* setting) {
	zoxRHI::cState->ResetViewPort();
	zoxRHI::cState->SetClearColor(40.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f, 1.0f);
	zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	r_brightness.Set(setting);
	zoxRender::ApplyDisplayBrightness();
	rgba_t pixel{};
	zoxGL::gl.ReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
	return pixel;
}

TEST_F(RenderFrameTest, BrightnessPassRestoresTheBlendFormulaDepthWritesAndColourWrites) {
	// At 0 the black quad is drawn with colour writes off; they must be back on after.
	for (const char* setting : {"0", "1.5"}) {
		r_brightness.Set(setting);
		zoxRHI::cState->SetDepthMask(0);
		zoxRender::ApplyDisplayBrightness();
		r_brightness.Set("0.0");
		GLint source = 0;
		GLint destination = 0;
		zoxGL::gl.GetIntegerv(GL_BLEND_SRC_RGB, &source);
		zoxGL::gl.GetIntegerv(GL_BLEND_DST_RGB, &destination);
		EXPECT_EQ(source, GL_SRC_ALPHA) << setting;
		EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA) << setting;
		GLboolean depthWrites = GL_FALSE;
		zoxGL::gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
		EXPECT_EQ(depthWrites, GL_TRUE) << setting;
		GLboolean colourWrites[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
		zoxGL::gl.GetBooleanv(GL_COLOR_WRITEMASK, colourWrites);
		EXPECT_TRUE(colourWrites[0] && colourWrites[1] && colourWrites[2] && colourWrites[3]) << setting;
	}
}

TEST_F(RenderFrameTest, BrightnessMultipliesTheFrameItCovers) {
	// A dark grey frame (40) times (1 + g1/255), then times (1 + g2/255) above 1.
	const struct {
		const char* setting;
		int expected;
	} cases[] = {{"0", 40}, {"0.5", 40 + 40 * 127 / 255}, {"1", 80}, {"2", 160}};
	// The pass draws with the program the frame's drawing left selected; here
	// nothing drew before it, and after a device restart none is.
	ResetRendererGLState();
	for (const auto& c : cases) {
		const rgba_t pixel = BrightenedGrey(c.setting);
		EXPECT_NEAR(pixel[0], c.expected, 2) << c.setting;
		EXPECT_EQ(pixel[0], pixel[2]) << c.setting;
	}
	r_brightness.Set("0.0");
}

TEST_F(RenderFrameTest, BrightnessStillMultipliesTheFrameAfterARestart) {
	// Straight after the device is made again, as the first frame after a
	// video restart finds it: nothing has selected a program or drawn yet.
	const struct {
		const char* setting;
		int expected;
	} cases[] = {{"2", 160}, {"1", 80}, {"0", 40}};
	for (const auto& c : cases) {
		VideoRestart();
		const rgba_t pixel = BrightenedGrey(c.setting);
		EXPECT_NEAR(pixel[0], c.expected, 2) << "brightness " << c.setting << " after a restart";
	}
	r_brightness.Set("0.0");
}

// Hooks the renderer's moments and notes, at each, whether "_white" has a
// device texture at that point.
class MomentRecorder {
	static constexpr const zoxEvent<>* kMoments[] = {
		&zoxRenderEvents::OnRestart, &zoxRenderEvents::OnPostRestart, &zoxRenderEvents::OnPostFrame};

public:
	MomentRecorder() {
		for (const zoxEvent<>* event : kMoments) {
			zoxRender::Delegate().Register(*event, this, &MomentRecorder::Note);
		}
	}
	~MomentRecorder() {
		for (const zoxEvent<>* event : kMoments) {
			zoxRender::Delegate().UnregisterDelegate(*event, this);
		}
	}

	std::vector<std::string> moments;

	void Note() {
		const zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get();
		moments.push_back(white && white->GetRHITexture() ? "made" : "gone");
	}
};

TEST_F(RenderFrameTest, RestartAnnouncesItselfBeforeAndAfterTheRebuild) {
	MomentRecorder recorder;
	VideoRestart();
	EXPECT_EQ(recorder.moments, (std::vector<std::string>{"gone", "made"}))
		<< "\"OnRestart\" must come before the textures are made again, \"OnPostRestart\" after";
	EXPECT_NE(app().printed.find("Restarting renderer\n"), std::string::npos);

	recorder.moments.clear();
	zoxRender::FinishFrameAndSwapBuffers();
	EXPECT_EQ(recorder.moments.size(), 1u) << "\"OnPostFrame\" once per frame";
}

TEST_F(RenderFrameTest, RestartDropsCommandsRecordedBeforeIt) {
	bool ran = false;
	RendererGLTest::OnGameThread([&] { zoxRender::cCommands->AddCommand([&ran] { ran = true; }); });
	zoxRender::Restart();
	NextFrame();
	NextFrame();
	EXPECT_FALSE(ran);
	// The game restarts the renderer only on a device made again; alone, the
	// restart left the view block's new buffer off the programs' binding,
	// and every later test's quads drew nothing.
	VideoRestart();
}

TEST_F(RenderFrameTest, EngineSpellingOfTheRegistryReachesTheSameCallbacks) {
	MomentRecorder recorder;
	zoxRender::Delegate.Exec(zoxRenderEvents::OnPostFrame);
	EXPECT_EQ(recorder.moments.size(), 1u);
}

}
