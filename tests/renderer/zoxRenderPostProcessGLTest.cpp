// The post-processing passes on the real OpenGL device (llvmpipe under
// Xvfb), each run over a small synthetic picture and checked as pixels.
#include "support/FileEnvironment.h"
#include "support/ScopedSetting.h"
#include "zoxRendererGLFixture.h"

#include "core/zoxCvar.h"
#include "math/zoxVec4.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessAA.h"
#include "renderer/zoxRenderPostProcessAO.h"
#include "renderer/zoxRenderPostProcessBlur.h"
#include "renderer/zoxRenderPostProcessDeinterleave.h"
#include "renderer/zoxRenderPostProcessMotionBlur.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderView.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

::testing::Environment* const s_renderPostProcessGLEnvironment = AddFileEnvironment(__FILE__, new RendererGLEnvironment());

// A picture held as floats, one to four channels, row 0 at the bottom (as
// the device stores render targets).
struct postProcessPicture_s {
	int width = 0;
	int height = 0;
	// Stored row after row, so pixel (x, y) is at y * width + x; At does no range check.
	std::vector<rgba_t> pixels;

	postProcessPicture_s() = default;
	postProcessPicture_s(int w, int h, rgba_t fill = {0, 0, 0, 255}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
	rgba_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
	const rgba_t& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

std::string Text(const rgba_t& p) {
	return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
		std::to_string(p[3]) + ")";
}

// Uploads the picture from its first pixel, so the picture must not be empty: front() on an empty
// vector is undefined.
zoxRefCountPtr<zoxRHITexture> MakeTexture(const postProcessPicture_s& picture,
	rhiTexFilterMode_t filter = static_cast<rhiTexFilterMode_t>(1)) {
	return zoxRHI::cState->Allocate2DTexture(picture.pixels.front().data(), RTCM_CLAMP_TO_EDGE, filter, RPF_RGBA8, 0,
		picture.width, picture.height, 1, 1);
}

// The floats are passed on as raw bytes, so values must hold width * height * channels of them.
// One channel gives R32F, and another count is taken as two.
zoxRefCountPtr<zoxRHITexture> MakeFloatTexture(int width, int height, int channels, const std::vector<float>& values) {
	return zoxRHI::cState->Allocate2DTexture(reinterpret_cast<const unsigned char*>(values.data()),
		RTCM_CLAMP_TO_EDGE, static_cast<rhiTexFilterMode_t>(2), channels == 1 ? RPF_R32F : RPF_RG32F, 0, width,
		height, 1, 1);
}

// The size comes from the texture, and the buffer has four bytes for each pixel. A texture read
// back with more bytes per pixel would write past its end.
postProcessPicture_s Read(zoxRHITexture* texture) {
	zoxRHI2DTexture* t = texture->Get2DTexture();
	postProcessPicture_s picture(t->Width(), t->Height());
	void* data = picture.pixels.front().data();
	t->GetImageData(data);
	return picture;
}

class PostProcessGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		// A skip in the base SetUp returns from that function only, so without this check the code
		// below would go on to use a device that may not be there.
		if (IsSkipped()) {
			return;
		}
		// A target or scissor rectangle left bound by earlier drawing would redirect or clip the
		// passes under test.
		zoxRHI::cState->UnBindRenderTarget();
		zoxRHI::cState->SetScissorRectState(false);
	}
	void TearDown() override {
		// GoogleTest calls TearDown for a skipped test too, so the device is touched here only if
		// the test really ran.
		if (!IsSkipped()) {
			zoxRHI::cState->UnBindRenderTarget();
			zoxRHI::cState->SetScissorRectState(false);
			zoxRHI::cState->ResetViewPort();
			zoxRHI::cShaders->SetDefaultShaders();
			// The message is evaluated only when the expectation fails, so front() is never called
			// on an empty list.
			EXPECT_TRUE(app().assertions.empty()) << app().assertions.front();
		}
		RendererGLTest::TearDown();
	}

	static zoxRHIShader* Program(const char* name) { return zoxRHI::cShaders->LoadShaderProgram(name); }

	// A fatal failure here returns from this helper alone; the calling test carries on with its
	// next statement.
	static void ExpectLinked(const char* name) {
		zoxRHIShader* program = Program(name);
		ASSERT_NE(program, nullptr) << name;
		if (program->LinkFailed()) {
			// The compiler's log was printed at start-up; build again to show it.
			app().printed.clear();
			zoxRHI::cShaders->ReloadShaders();
			FAIL() << name << " did not link: " << app().printed;
		}
	}
};

// Marks a program as failed for the scope, as a bad link would.
class ScopedLinkFailure {
public:
	// Keeps the earlier value instead of assuming false, so a program that really failed to link
	// is still marked as failed afterwards. The program is not owned and must outlive this object.
	explicit ScopedLinkFailure(zoxRHIShader* program) : m_pProgram(program), m_bWas(program->m_bLinkFailed) {
		program->m_bLinkFailed = true;
	}
	~ScopedLinkFailure() { m_pProgram->m_bLinkFailed = m_bWas; }

private:
	zoxRHIShader* m_pProgram;
	bool m_bWas;
};

// ---------------------------------------------------------------------------
// Anti-aliasing

constexpr int kFrame = 64;

// White left of a slanted line, black right of it: the line moves one
// column every four rows, so the edge is a staircase of four-pixel steps.
postProcessPicture_s Staircase() {
	postProcessPicture_s picture(kFrame, kFrame);
	for (int y = 0; y < kFrame; ++y) {
		for (int x = 0; x < kFrame; ++x) {
			// Rows 0 to 3 are white in columns 0 to 19, rows 4 to 7 up to column 20, and row 63 up
			// to column 34. The edge therefore stays well away from the left and right borders.
			if (x < 20 + y / 4) {
				picture.At(x, y) = {255, 255, 255, 255};
			}
		}
	}
	return picture;
}

// The first black column of a row. It repeats the formula in Staircase, and the two have to change
// together.
int EdgeColumn(int y) {
	return 20 + y / 4;
}

TEST_F(PostProcessGL, SampleCountFollowsTheSettingAndDecidesWhetherMultisamplingIsUsed) {
	struct modeCase_s {
		const char* setting;
		int samples;
	};
	// Settings 1 to 4 give two to the power of the setting, so 3 gives 8 samples. The screen-space
	// filters 5 to 7, and values outside the known modes, give none.
	const modeCase_s cases[] = {{"0", 0}, {"1", 2}, {"2", 4}, {"3", 8}, {"4", 16}, {"5", 0}, {"6", 0}, {"7", 0},
		{"8", 0}, {"-1", 0}};
	zoxRenderPostProcessAA* aa = zoxRenderPostProcess::AA();
	for (const modeCase_s& c : cases) {
		ScopedSetting mode(r_antialiasing, c.setting, ScopedSetting::store_e::SET);
		// Asked first, as the scene plans its passes before making its target.
		EXPECT_EQ(aa->UsingMSAA(), c.samples > 0) << "r_antialiasing " << c.setting;
		EXPECT_EQ(aa->GetMSAASamples(), c.samples) << "r_antialiasing " << c.setting;
	}
}

TEST_F(PostProcessGL, ScreenSpaceFiltersSoftenTheStaircaseAndLeaveEverythingElse) {
	// Checked first, so a program that did not build is reported with its log and not merely as an
	// edge left hard.
	for (const char* name : {"progs/fxaa", "progs/fxaa_fast", "progs/SMAA/SMAA_edgeDetection",
			 "progs/SMAA/SMAA_blendWeights", "progs/SMAA/SMAA_neighborhoodBlending"}) {
		ExpectLinked(name);
	}
	struct filterCase_s {
		const char* setting;
		const char* name;
	};
	const filterCase_s cases[] = {{"5", "FXAA"}, {"6", "FXAA fast"}, {"7", "SMAA"}};
	const postProcessPicture_s before = Staircase();
	for (const filterCase_s& c : cases) {
		ScopedSetting mode(r_antialiasing, c.setting, ScopedSetting::store_e::SET);
		zoxRenderPostProcessAA* aa = zoxRenderPostProcess::AA();
		// This question has to come before ProcessAntialiasing: it also settles whether
		// multisampling counts as in use, and the filters stand back while it does.
		ASSERT_EQ(aa->GetMSAASamples(), 0);
		// The filter writes its result into the texture it is given, so each filter gets a fresh
		// copy of the staircase.
		zoxRefCountPtr<zoxRHITexture> frame = MakeTexture(before);
		zoxRHI::cState->SetViewport(0, 0, kFrame, kFrame);
		aa->ProcessAntialiasing(frame->Get2DTexture());
		const postProcessPicture_s after = Read(frame.Get());
		int softened = 0;
		int changedFarFromEdge = 0;
		for (int y = 0; y < kFrame; ++y) {
			for (int x = 0; x < kFrame; ++x) {
				const uint8_t value = after.At(x, y)[0];
				const int distance = std::abs(x - EdgeColumn(y));
				// Only clear greys within two columns of the edge count as softened; the margins
				// of 10 keep nearly black and nearly white pixels out.
				if (distance <= 2 && value > 10 && value < 245) {
					softened += 1;
				}
				// Columns exactly three away are judged by neither test, which leaves the filters
				// some reach. The counter goes up only for a pixel that did change, and it goes on
				// counting after the first five have been reported.
				if (distance > 3 && after.At(x, y) != before.At(x, y) && changedFarFromEdge++ < 5) {
					ADD_FAILURE() << c.name << " changed (" << x << ", " << y << ") far from the edge: "
								  << Text(before.At(x, y)) << " became " << Text(after.At(x, y));
				}
				// The input has no colour, so red and green must still agree. This shares the
				// counter above, so the two checks together print at most five messages.
				if (after.At(x, y)[0] != after.At(x, y)[1] && changedFarFromEdge++ < 5) {
					ADD_FAILURE() << c.name << " keeps grey grey at " << x << ", " << y;
				}
			}
		}
		EXPECT_GE(softened, kFrame / 2) << c.name << " left the staircase hard: one grey pixel per row at least";
		EXPECT_EQ(changedFarFromEdge, 0) << c.name;
		// One broken filter ends the test here, before the remaining ones add their own reports.
		if (changedFarFromEdge > 0) {
			return;
		}
	}
}

TEST_F(PostProcessGL, FlatPictureComesThroughEveryFilterUnchanged) {
	// The channels all differ, so a filter that swapped them or mixed one into another would show
	// even without an edge in the picture.
	postProcessPicture_s flat(kFrame, kFrame, {90, 140, 200, 255});
	for (const char* setting : {"5", "6", "7"}) {
		ScopedSetting mode(r_antialiasing, setting, ScopedSetting::store_e::SET);
		// The answer is not needed, but asking refreshes the multisampling state, which could
		// otherwise keep the filter from running and let the test pass for nothing.
		zoxRenderPostProcess::AA()->GetMSAASamples();
		zoxRefCountPtr<zoxRHITexture> frame = MakeTexture(flat);
		zoxRHI::cState->SetViewport(0, 0, kFrame, kFrame);
		zoxRenderPostProcess::AA()->ProcessAntialiasing(frame->Get2DTexture());
		const postProcessPicture_s after = Read(frame.Get());
		EXPECT_EQ(after.pixels, flat.pixels) << "r_antialiasing " << setting;
	}
}

TEST_F(PostProcessGL, NoScreenSpaceFilterRunsWhileMultisamplingOrWithoutSMAAPrograms) {
	const postProcessPicture_s before = Staircase();
	struct skipCase_s {
		const char* name;
		const char* setting;
		std::function<void()> arrange;
		const char* failedProgram;
	};
	// The first three rows have no screen-space filter to run. The others ask for SMAA with one of
	// its three programs marked as failed, since a single missing stage must leave the frame
	// untouched.
	const skipCase_s cases[] = {
		{"multisampling in use", "3", [] {}, nullptr},
		{"filter off", "0", [] {}, nullptr},
		{"unknown mode", "9", [] {}, nullptr},
		{"edge program failed", "7", [] {}, "progs/SMAA/SMAA_edgeDetection"},
		{"weight program failed", "7", [] {}, "progs/SMAA/SMAA_blendWeights"},
		{"blend program failed", "7", [] {}, "progs/SMAA/SMAA_neighborhoodBlending"},
	};
	for (const skipCase_s& c : cases) {
		ScopedSetting mode(r_antialiasing, c.setting, ScopedSetting::store_e::SET);
		zoxRenderPostProcess::AA()->GetMSAASamples();
		// Declared inside the loop, so the program's flag is put back before the next case fails a
		// different one; it stays null when no program is to fail.
		std::unique_ptr<ScopedLinkFailure> failure;
		if (c.failedProgram != nullptr) {
			failure = std::make_unique<ScopedLinkFailure>(Program(c.failedProgram));
		}
		zoxRefCountPtr<zoxRHITexture> frame = MakeTexture(before);
		zoxRHI::cState->SetViewport(0, 0, kFrame, kFrame);
		zoxRenderPostProcess::AA()->ProcessAntialiasing(frame->Get2DTexture());
		EXPECT_EQ(Read(frame.Get()).pixels, before.pixels) << c.name;
	}
}

TEST_F(PostProcessGL, ASwitchFromMultisamplingToFXAATakesEffectInTheSameFrame) {
	const postProcessPicture_s before = Staircase();
	ScopedSetting mode(r_antialiasing, "2", ScopedSetting::store_e::SET);
	zoxRenderPostProcessAA* aa = zoxRenderPostProcess::AA();
	ASSERT_EQ(aa->GetMSAASamples(), 4);
	// Changes the setting inside the same scope, so the multisampling state from the question
	// above is still in place, as it is when a player switches modes between frames.
	mode.Store("6");
	// The frame's first question clears the flag that the last frame left.
	EXPECT_EQ(aa->GetMSAASamples(), 0);
	zoxRefCountPtr<zoxRHITexture> frame = MakeTexture(before);
	zoxRHI::cState->SetViewport(0, 0, kFrame, kFrame);
	aa->ProcessAntialiasing(frame->Get2DTexture());
	EXPECT_NE(Read(frame.Get()).pixels, before.pixels) << "FXAA ran";
}

// ---------------------------------------------------------------------------
// Ambient occlusion

// Looking along +z from the origin at a room's inside corner: a back wall at
// z = 4 and, right of the corner, a side wall at x = 1 coming towards the
// view. The view spans -0.5 to 0.5 at distance 1 both ways.
constexpr float kNear = 0.1f;
constexpr float kFar = 100.0f;
constexpr int kDepthSize = 128;
constexpr int kOcclusionSize = 64;

// Turns a distance along the view into the depth a perspective projection stores. The near plane
// gives 0 and the far plane 1; distance 4 gives (100.1 - 20 / 4) / 99.9 = 0.952 and then 0.976.
// The distance must not be zero.
float WindowDepth(float distance) {
	const float ndc = (kFar + kNear - 2.0f * kNear * kFar / distance) / (kFar - kNear);
	return ndc * 0.5f + 0.5f;
}

float CornerSceneDistance(int x, int size) {
	// The sideways slope of the ray through the pixel's centre. A ray below 0.25 reaches the back
	// wall at z = 4 before x = 1; a steeper one hits the side wall at 1 / slope. Of 64 columns,
	// column 47 has slope 0.242 and distance 4, and column 48 has 0.258 and distance 3.88, so the
	// corner lies between them.
	const float slope = -0.5f + (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
	return slope < 0.25f ? 4.0f : 1.0f / slope;
}

void SetCornerView() {
	cUniformBufferRenderView block{};
	block.uProjectionMatrix = zoxMatrix();
	block.uModelViewMatrix = zoxMatrix();
	block.uZNear = kNear;
	block.uZFar = kFar;
	// The corners run top left, top right, bottom left, bottom right at distance 1. They must span
	// the same -0.5 to 0.5 as CornerSceneDistance, or positions rebuilt from depth would not form
	// the room.
	block.uFrustumCorners[0] = zoxVec4(-0.5f, 0.5f, 1.0f, 1.0f);
	block.uFrustumCorners[1] = zoxVec4(0.5f, 0.5f, 1.0f, 1.0f);
	block.uFrustumCorners[2] = zoxVec4(-0.5f, -0.5f, 1.0f, 1.0f);
	block.uFrustumCorners[3] = zoxVec4(0.5f, -0.5f, 1.0f, 1.0f);
	// This fills the uniform buffer shared by all views, so each test that depends on the view
	// sets it for itself.
	zoxRenderView::g_cUniformBuffer.Buffer()->Copy(&block, 0, 0);
}

zoxRefCountPtr<zoxRHITexture> CornerDepth() {
	std::vector<float> depth(size_t(kDepthSize) * kDepthSize);
	for (int y = 0; y < kDepthSize; ++y) {
		for (int x = 0; x < kDepthSize; ++x) {
			// The distance depends on the column alone, so every row is the same and the corner is
			// a vertical line.
			depth[size_t(y) * kDepthSize + x] = WindowDepth(CornerSceneDistance(x, kDepthSize));
		}
	}
	return MakeFloatTexture(kDepthSize, kDepthSize, 1, depth);
}

// Mean red over a band of columns in the middle rows.
float Mean(const postProcessPicture_s& picture, int x0, int x1) {
	float sum = 0.0f;
	int count = 0;
	// Takes the middle half of the rows, 16 to 47 of 64, to keep clear of the borders. Both column
	// bounds are included, and x0 beyond x1 would leave a count of zero to divide by.
	for (int y = picture.height / 4; y < picture.height * 3 / 4; ++y) {
		for (int x = x0; x <= x1; ++x) {
			sum += picture.At(x, y)[0];
			count += 1;
		}
	}
	return sum / count;
}

TEST_F(PostProcessGL, OcclusionIsDarkerInTheCornerThanOnTheFlatWall) {
	for (const char* name : {"progs/copyDepthMip", "progs/sao", "progs/bilateralBlur"}) {
		ExpectLinked(name);
	}
	ScopedSetting on(r_ambientOcclusion, "1", ScopedSetting::store_e::SET);
	SetCornerView();
	zoxRefCountPtr<zoxRHITexture> depth = CornerDepth();
	// The fill of 7 is far below the brightness expected of the flat wall, so a pass that draws
	// nothing fails the first check below.
	zoxRefCountPtr<zoxRHITexture> target = MakeTexture(postProcessPicture_s(kOcclusionSize, kOcclusionSize, {7, 7, 7, 7}));
	zoxRenderPostProcess::AO()->Process(target->Get2DTexture(), depth->Get2DTexture());
	const postProcessPicture_s result = Read(target.Get());
	// The corner is at column 48 of 64.
	const float flatWall = Mean(result, 8, 24);
	// These seven columns lie on both sides of the corner, while columns 8 to 24 are on the back
	// wall far from it.
	const float corner = Mean(result, 45, 51);
	EXPECT_GT(flatWall, 240.0f) << "a flat wall is open";
	EXPECT_LT(corner, flatWall - 40.0f) << "the corner is darker than the wall";
	EXPECT_EQ(result.At(10, 10)[0], result.At(10, 10)[2]) << "occlusion is grey";
}

TEST_F(PostProcessGL, OcclusionLeavesTheTargetAloneWhenOffOrWithoutItsProgram) {
	SetCornerView();
	zoxRefCountPtr<zoxRHITexture> depth = CornerDepth();
	const postProcessPicture_s untouched(kOcclusionSize, kOcclusionSize, {7, 7, 7, 7});
	struct skipCase_s {
		const char* setting;
		bool failLink;
		bool runs;
	};
	// Setting 2 still draws when Process is called directly, although IsEnabled is true for
	// setting 1 alone. The middle row has the setting on but the program failed.
	const skipCase_s cases[] = {{"0", false, false}, {"1", true, false}, {"2", false, true}};
	for (const skipCase_s& c : cases) {
		ScopedSetting mode(r_ambientOcclusion, c.setting, ScopedSetting::store_e::SET);
		std::unique_ptr<ScopedLinkFailure> failure;
		if (c.failLink) {
			failure = std::make_unique<ScopedLinkFailure>(Program("progs/sao"));
		}
		zoxRefCountPtr<zoxRHITexture> target = MakeTexture(untouched);
		zoxRenderPostProcess::AO()->Process(target->Get2DTexture(), depth->Get2DTexture());
		const bool changed = Read(target.Get()).pixels != untouched.pixels;
		EXPECT_EQ(changed, c.runs) << "r_ambientOcclusion " << c.setting << (c.failLink ? " without its program" : "");
		// IsEnabled follows the setting and not the program, so it is still true in the row whose
		// link is marked as failed.
		EXPECT_EQ(zoxRenderPostProcess::AO()->IsEnabled(), std::string(c.setting) == "1");
	}
}

TEST_F(PostProcessGL, BilateralBlurSmoothsNoiseButNotAcrossADepthEdge) {
	SetCornerView();
	// Left half near (distance 2), right half far (distance 8); the picture
	// alternates black and white columns on the left and is white on the right.
	constexpr int size = 32;
	std::vector<float> depth(size_t(size) * size);
	postProcessPicture_s noisy(size, size, {255, 255, 255, 255});
	for (int y = 0; y < size; ++y) {
		for (int x = 0; x < size; ++x) {
			depth[size_t(y) * size + x] = WindowDepth(x < size / 2 ? 2.0f : 8.0f);
			// Even columns turn black, so column 14 is black and column 15 white just before the
			// depth edge at column 16. A blur that ignored depth would pull that black into the
			// far half.
			if (x < size / 2 && (x & 1) == 0) {
				noisy.At(x, y) = {0, 0, 0, 255};
			}
		}
	}
	zoxRefCountPtr<zoxRHITexture> depthTexture = MakeFloatTexture(size, size, 1, depth);
	zoxRefCountPtr<zoxRHITexture> texture = MakeTexture(noisy);
	zoxRenderPostProcess::Blur()->ProcessBilateralBlur(texture->Get2DTexture(), depthTexture->Get2DTexture(), 1.0f);
	const postProcessPicture_s blurred = Read(texture.Get());
	// Two even and two odd columns: black and white neighbours must both move to about the mean of
	// 0 and 255.
	for (int x : {4, 5, 8, 9}) {
		EXPECT_NEAR(blurred.At(x, 16)[0], 128, 40) << "columns mix within the near half, column " << x;
	}
	// Starts at the first column past the edge, where bleeding would be strongest, and allows no
	// rounding at all.
	for (int x = size / 2; x < size; ++x) {
		EXPECT_EQ(blurred.At(x, 16)[0], 255) << "nothing of the near half bleeds into the far half, column " << x;
	}
}

// ---------------------------------------------------------------------------
// Motion blur

constexpr int kBlurWidth = 128;
constexpr int kBlurHeight = 32;

// Green splits left from right (an edge across the motion), red splits top
// from bottom (an edge along it).
postProcessPicture_s TwoEdges() {
	postProcessPicture_s picture(kBlurWidth, kBlurHeight);
	for (int y = 0; y < kBlurHeight; ++y) {
		for (int x = 0; x < kBlurWidth; ++x) {
			// Red changes at row 16 and green at column 64. With each edge in its own channel, one
			// picture shows the blur along the motion and across it separately.
			picture.At(x, y) = {static_cast<uint8_t>(y >= kBlurHeight / 2 ? 255 : 0),
				static_cast<uint8_t>(x >= kBlurWidth / 2 ? 255 : 0), 0, 255};
		}
	}
	return picture;
}

// Columns of the middle-left row whose green is neither 0 nor 255.
int SmearWidth(const postProcessPicture_s& picture) {
	int count = 0;
	for (int x = 0; x < picture.width; ++x) {
		const uint8_t g = picture.At(x, kBlurHeight / 4)[1];
		// The margins of 5 leave out values that differ from a pure 0 or 255 by little more than
		// rounding.
		if (g > 5 && g < 250) {
			count += 1;
		}
	}
	return count;
}

// Holds the references that keep the three textures alive while the pass reads them.
struct motionScene_s {
	zoxRefCountPtr<zoxRHITexture> colour;
	zoxRefCountPtr<zoxRHITexture> depth;
	zoxRefCountPtr<zoxRHITexture> velocity;
};

motionScene_s MotionScene(float velocityX) {
	motionScene_s scene;
	scene.colour = MakeTexture(TwoEdges(), static_cast<rhiTexFilterMode_t>(2));
	// One depth for the whole picture, so no depth edge can cut the smear short.
	scene.depth = MakeFloatTexture(kBlurWidth, kBlurHeight, 1, std::vector<float>(kBlurWidth * kBlurHeight, 0.5f));
	std::vector<float> velocity(size_t(kBlurWidth) * kBlurHeight * 2, 0.0f);
	// Each pixel has two floats, x then y. Only x is set, so the motion is purely sideways.
	for (size_t i = 0; i < velocity.size(); i += 2) {
		velocity[i] = velocityX;
	}
	scene.velocity = MakeFloatTexture(kBlurWidth, kBlurHeight, 2, velocity);
	return scene;
}

// The pass draws its result back into the colour texture, so a scene is good for one run even
// though it is passed as const.
postProcessPicture_s RunMotionBlur(const motionScene_s& scene) {
	zoxRenderPostProcess::MotionBlur()->Process(scene.colour->Get2DTexture(), scene.depth->Get2DTexture(),
		scene.velocity->Get2DTexture());
	return Read(scene.colour.Get());
}

class MotionBlurGL : public PostProcessGL {
protected:
	void SetUp() override {
		PostProcessGL::SetUp();
		// The frame time belongs to an engine object shared by all the tests, so it is saved here
		// and put back in TearDown.
		m_fSavedDelta = RendererGLEnvironment::engine.m_dDeltaTime;
	}
	void TearDown() override {
		RendererGLEnvironment::engine.m_dDeltaTime = m_fSavedDelta;
		PostProcessGL::TearDown();
	}
	double m_fSavedDelta = 0.0;
};

TEST_F(MotionBlurGL, BlurRunsAlongTheMotionOnly) {
	ExpectLinked("progs/motionBlur");
	ScopedSetting on(r_motionBlur, "1", ScopedSetting::store_e::SET);
	// Well above the velocity of 0.1, so the limit plays no part in the width measured here.
	ScopedSetting limit(r_motionBlurMaxVelocity, "0.5", ScopedSetting::store_e::SET);
	RendererGLEnvironment::engine.m_dDeltaTime = 1.0 / 60.0;
	const postProcessPicture_s blurred = RunMotionBlur(MotionScene(0.1f));
	// 0.1 of 128 columns: about 13 columns of smear across the green edge.
	EXPECT_GE(SmearWidth(blurred), 8);
	EXPECT_LE(SmearWidth(blurred), 16);
	const postProcessPicture_s sharp = TwoEdges();
	// Every row is compared, but only every seventh column, since the red edge looks the same in
	// each of them.
	for (int x = 0; x < kBlurWidth; x += 7) {
		for (int y = 0; y < kBlurHeight; ++y) {
			EXPECT_EQ(blurred.At(x, y)[0], sharp.At(x, y)[0]) << "the edge along the motion stays sharp at " << x
															   << ", " << y;
		}
	}
}

TEST_F(MotionBlurGL, SmearScalesWithTheFrameTimeAndStopsAtTheVelocityLimit) {
	ScopedSetting on(r_motionBlur, "1", ScopedSetting::store_e::SET);
	struct timeCase_s {
		double frameSeconds;
		const char* limit;
		int minWidth;
		int maxWidth;
	};
	// 60 Hz: 0.1 × 128 ≈ 13 columns; 30 Hz: uDeltaTime 0.5, ≈ 6; limited
	// to 0.02: ≈ 3 whatever the frame time.
	const timeCase_s cases[] = {
		{1.0 / 60.0, "0.5", 8, 16}, {1.0 / 30.0, "0.5", 3, 8}, {1.0 / 60.0, "0.02", 1, 4}};
	// An unblurred picture has a smear of 0 columns, so even the lowest bound of 1 fails if the
	// pass did not run.
	for (const timeCase_s& c : cases) {
		ScopedSetting limit(r_motionBlurMaxVelocity, c.limit, ScopedSetting::store_e::SET);
		RendererGLEnvironment::engine.m_dDeltaTime = c.frameSeconds;
		const int width = SmearWidth(RunMotionBlur(MotionScene(0.1f)));
		EXPECT_GE(width, c.minWidth) << "frame " << c.frameSeconds << " s, limit " << c.limit;
		EXPECT_LE(width, c.maxWidth) << "frame " << c.frameSeconds << " s, limit " << c.limit;
	}
}

TEST_F(MotionBlurGL, NothingMovesWithoutAFrameTimeTheSettingOrTheProgram) {
	struct skipCase_s {
		const char* name;
		double frameSeconds;
		const char* setting;
		bool failLink;
	};
	// The smear is scaled by the frame time, 1 at 60 Hz and 0.5 at 30 Hz, and a first frame with a
	// time of zero has no such scale. It must leave the picture exactly as it was, like the
	// setting and the failed program.
	const skipCase_s cases[] = {{"first frame", 0.0, "1", false}, {"setting off", 1.0 / 60.0, "0", false},
		{"program failed", 1.0 / 60.0, "1", true}};
	for (const skipCase_s& c : cases) {
		ScopedSetting mode(r_motionBlur, c.setting, ScopedSetting::store_e::SET);
		std::unique_ptr<ScopedLinkFailure> failure;
		if (c.failLink) {
			failure = std::make_unique<ScopedLinkFailure>(Program("progs/motionBlur"));
		}
		RendererGLEnvironment::engine.m_dDeltaTime = c.frameSeconds;
		EXPECT_EQ(RunMotionBlur(MotionScene(0.1f)).pixels, TwoEdges().pixels) << c.name;
	}
}

// ---------------------------------------------------------------------------
// Interlaced reconstruction

constexpr int kFullWidth = 32;
constexpr int kFullHeight = 32;

// Every row its own colour, plus a block that has moved `shift` columns.
postProcessPicture_s FullPicture(int shift = 0) {
	postProcessPicture_s picture(kFullWidth, kFullHeight);
	for (int y = 0; y < kFullHeight; ++y) {
		for (int x = 0; x < kFullWidth; ++x) {
			const bool block = x >= 4 + shift && x < 12 + shift && y >= 8 && y < 24;
			// Red encodes the row and green the column, at most 31 * 8 = 248, so a line or column
			// put in the wrong place gives a wrong value. Blue marks the block alone: columns 4 to
			// 11 plus the shift, rows 8 to 23.
			picture.At(x, y) = {static_cast<uint8_t>(y * 8), static_cast<uint8_t>(x * 8),
				static_cast<uint8_t>(block ? 255 : 0), 255};
		}
	}
	return picture;
}

// The rows of one field: field f holds full rows 2r + f.
postProcessPicture_s Field(const postProcessPicture_s& full, int field) {
	postProcessPicture_s half(full.width, full.height / 2);
	for (int y = 0; y < half.height; ++y) {
		for (int x = 0; x < half.width; ++x) {
			// Row 3 of field 1 is full row 7. The full height has to be even, or its last row
			// would belong to neither half picture.
			half.At(x, y) = full.At(x, 2 * y + field);
		}
	}
	return half;
}

class DeinterleaveGL : public PostProcessGL {
protected:
	void SetUp() override {
		PostProcessGL::SetUp();
		// The pass keeps pictures from earlier frames, and those of another test would make a
		// rebuild possible too early.
		zoxRenderPostProcess::Deinterleave()->Clear();
	}
	void TearDown() override {
		zoxRenderPostProcess::Deinterleave()->Clear();
		PostProcessGL::TearDown();
	}

	// One interlaced frame: the next field's rows of the scene.
	static bool Frame(const postProcessPicture_s& scene, zoxRefCountPtr<zoxRHITexture>& out) {
		zoxRenderPostProcessDeinterleave* pass = zoxRenderPostProcess::Deinterleave();
		// StartFrame comes before the field is read, so the rows cut from the scene are those of
		// the field that Process will file them under. When Process succeeds it puts the full-size
		// picture in out; otherwise out keeps the half-height one.
		pass->StartFrame();
		out = MakeTexture(Field(scene, static_cast<int>(g_sInterlacedStat.currentField)));
		return pass->Process(out, static_cast<float>(kFullWidth), static_cast<float>(kFullHeight));
	}
};

TEST_F(DeinterleaveGL, FourthReducedPictureRebuildsTheMissingLines) {
	ExpectLinked("progs/deinterleave");
	const postProcessPicture_s scene = FullPicture();
	// Each of the two fields keeps two pictures and the frames alternate between them, so all four
	// are in place for the first time in the fourth frame.
	for (int frame = 1; frame <= 3; ++frame) {
		zoxRefCountPtr<zoxRHITexture> picture;
		EXPECT_FALSE(Frame(scene, picture)) << "frame " << frame;
		ASSERT_TRUE(picture);
		EXPECT_EQ(picture->Get2DTexture()->Height(), kFullHeight / 2) << "the caller keeps its picture";
	}
	// Three frames in a row, so the rebuild is checked with either field as the newest.
	for (int frame = 4; frame <= 6; ++frame) {
		zoxRefCountPtr<zoxRHITexture> picture;
		ASSERT_TRUE(Frame(scene, picture)) << "frame " << frame;
		ASSERT_EQ(picture->Get2DTexture()->Height(), kFullHeight);
		const postProcessPicture_s rebuilt = Read(picture.Get());
		int wrong = 0;
		for (int y = 0; y < kFullHeight; ++y) {
			for (int x = 0; x < kFullWidth; ++x) {
				// Nothing moves, so weaving the two fields must give back the scene exactly. The
				// first five wrong pixels are reported.
				if (rebuilt.At(x, y) != scene.At(x, y) && wrong++ < 5) {
					ADD_FAILURE() << "frame " << frame << " at " << x << ", " << y << ": " << Text(rebuilt.At(x, y))
								  << " instead of " << Text(scene.At(x, y));
				}
			}
		}
	}
}

TEST_F(DeinterleaveGL, MovedPartsAreInterpolatedInsteadOfWovenFromTheOlderField) {
	zoxRefCountPtr<zoxRHITexture> picture;
	// Four still frames fill the history, so the frame with the jump is already a rebuilt one.
	for (int frame = 0; frame < 4; ++frame) {
		Frame(FullPicture(0), picture);
	}
	// The block jumps 8 columns; the other field still shows it where it was.
	ASSERT_TRUE(Frame(FullPicture(8), picture));
	const postProcessPicture_s rebuilt = Read(picture.Get());
	// Full rows of this parity come from the newest picture and the others have to be rebuilt;
	// here it only names the row in a failure message.
	const int ownParity = static_cast<int>(g_sInterlacedStat.currentField);
	// Two rows inside the block's rows 8 to 23 at either end, so a row interpolated from its
	// neighbours still lies wholly within the block.
	for (int y = 10; y < 22; ++y) {
		// The block moved from columns 4 to 11 to columns 12 to 19. Column 6 is in the old place
		// alone, and column 16, checked below, in the new one alone.
		const int x = 6; // inside the old block only
		EXPECT_EQ(rebuilt.At(x, y)[2], 0) << "row " << y << (y % 2 == ownParity ? " (new field)" : " (woven)")
										   << " shows no stale block";
		EXPECT_EQ(rebuilt.At(x + 10, y)[2], 255) << "row " << y << " shows the block where it is now";
	}
}

TEST_F(DeinterleaveGL, ASizeChangeWaitsForNewPicturesAndFullSizeViewsReleaseThemAfterFifty) {
	zoxRefCountPtr<zoxRHITexture> picture;
	for (int frame = 0; frame < 4; ++frame) {
		Frame(FullPicture(), picture);
	}
	ASSERT_TRUE(g_sInterlacedStat.IsValid());
	// A smaller reduced size: not valid until the newest of both fields and
	// the current field's previous all have it.
	zoxRenderPostProcessDeinterleave* pass = zoxRenderPostProcess::Deinterleave();
	// Eight rows, where the history holds pictures of sixteen.
	const postProcessPicture_s smaller(kFullWidth, kFullHeight / 4, {1, 2, 3, 255});
	for (int frame = 1; frame <= 2; ++frame) {
		pass->StartFrame();
		picture = MakeTexture(smaller);
		EXPECT_FALSE(pass->Process(picture, kFullWidth, kFullHeight)) << "smaller picture " << frame;
	}
	// The third: the current field's newest and previous and the other
	// field's newest all have the new size.
	pass->StartFrame();
	picture = MakeTexture(smaller);
	ASSERT_TRUE(pass->Process(picture, kFullWidth, kFullHeight));
	EXPECT_EQ(picture->Get2DTexture()->Height(), kFullHeight) << "rebuilt at full size";

	const postProcessPicture_s full(kFullWidth, kFullHeight);
	// A picture already at full height needs no rebuilding, so Process returns false. Each such
	// call still counts towards letting the kept pictures go.
	for (int call = 1; call <= 49; ++call) {
		picture = MakeTexture(full);
		EXPECT_FALSE(pass->Process(picture, kFullWidth, kFullHeight));
	}
	EXPECT_TRUE(g_sInterlacedStat.fields[0].pictures[0]) << "49 full-size views keep the pictures";
	picture = MakeTexture(full);
	pass->Process(picture, kFullWidth, kFullHeight);
	// Both fields must be empty and the field index back at 0, the state in which a new run of
	// reduced pictures starts.
	for (const interlacedStat_s::fieldSet_s& field : g_sInterlacedStat.fields) {
		EXPECT_FALSE(field.pictures[0]) << "the 50th lets them go";
		EXPECT_FALSE(field.pictures[1]);
	}
	EXPECT_EQ(g_sInterlacedStat.currentField, 0u);
}

TEST_F(DeinterleaveGL, WithoutItsProgramNothingIsRebuilt) {
	ScopedLinkFailure failure(Program("progs/deinterleave"));
	zoxRefCountPtr<zoxRHITexture> picture;
	// One frame more than the four that are enough with the program, so the refusal cannot be put
	// down to a short history.
	for (int frame = 0; frame < 5; ++frame) {
		EXPECT_FALSE(Frame(FullPicture(), picture));
		EXPECT_EQ(picture->Get2DTexture()->Height(), kFullHeight / 2);
	}
}

}

// SMAA over a picture; the frame as it comes back.
postProcessPicture_s RunSMAA(const postProcessPicture_s& before) {
	ScopedSetting mode(r_antialiasing, "7", ScopedSetting::store_e::SET);
	// Asked for its effect on the multisampling state: a mode left over from earlier would
	// otherwise stop the filter.
	zoxRenderPostProcess::AA()->GetMSAASamples();
	zoxRefCountPtr<zoxRHITexture> frame = MakeTexture(before);
	zoxRHI::cState->SetViewport(0, 0, before.width, before.height);
	zoxRenderPostProcess::AA()->ProcessAntialiasing(frame->Get2DTexture());
	return Read(frame.Get());
}

// How far the pixel moved either way, so white made darker and black made lighter count alike. Red
// alone is enough for grey pictures.
int Change(const postProcessPicture_s& before, const postProcessPicture_s& after, int x, int y) {
	return std::abs(int(after.At(x, y)[0]) - int(before.At(x, y)[0]));
}

// White left of a line a little off 45 degrees, sampled at the pixel
// centres: runs of one-pixel steps broken by a two-pixel step every eight
// rows, the pattern the diagonal search exists for. Mirrored, the same line
// rises the other way.
constexpr double kLineStart = 8.0;
// Nine columns for every eight rows, which is where the one double step in eight rows comes from.
constexpr double kLineSlope = 1.125;

bool WhiteAt(double x, double y, bool mirrored) {
	if (mirrored) {
		// Flips about the middle of the frame in continuous coordinates, so the pixel centre 0.5
		// becomes 63.5 and the two lines are exact mirror images.
		x = kFrame - x;
	}
	return x < kLineStart + kLineSlope * y;
}

postProcessPicture_s SlantedLine(bool mirrored) {
	postProcessPicture_s picture(kFrame, kFrame);
	for (int y = 0; y < kFrame; ++y) {
		for (int x = 0; x < kFrame; ++x) {
			if (WhiteAt(x + 0.5, y + 0.5, mirrored)) {
				picture.At(x, y) = {255, 255, 255, 255};
			}
		}
	}
	return picture;
}

// How much of the pixel the white side of the line really covers.
double Coverage(int x, int y, bool mirrored) {
	// Takes 16 by 16 evenly spaced points inside the pixel, so the result runs from 0 to 1 in
	// steps of 1/256.
	constexpr int kSamples = 16;
	int white = 0;
	for (int i = 0; i < kSamples; ++i) {
		for (int j = 0; j < kSamples; ++j) {
			white += WhiteAt(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples, mirrored) ? 1 : 0;
		}
	}
	return white / double(kSamples * kSamples);
}

TEST_F(PostProcessGL, SMAAFollowsADiagonalLineAndBlendsItsSteps) {
	ExpectLinked("progs/SMAA/SMAA_blendWeights");
	for (const bool mirrored : {false, true}) {
		const char* name = mirrored ? "rising line" : "falling line";
		const postProcessPicture_s before = SlantedLine(mirrored);
		const postProcessPicture_s after = RunSMAA(before);
		// How far the pixels near the line are from its true coverage. The
		// straight searches alone take a line of single steps for many short
		// lines and only get about a third closer; following the diagonal
		// gets well over half.
		double errorBefore = 0.0;
		double errorAfter = 0.0;
		int changedElsewhere = 0;
		// Rows away from the frame's borders, where the line runs on both ways.
		for (int y = 8; y < 48; ++y) {
			// The last white column of the row: for row 8 it is 8 + 1.125 * 8.5 - 0.5 = 17.06, cut
			// to 17. Mirrored, that is column 63 - 17 = 46.
			int edge = static_cast<int>(kLineStart + kLineSlope * (y + 0.5) - 0.5);
			if (mirrored) {
				edge = kFrame - 1 - edge;
			}
			for (int x = 0; x < kFrame; ++x) {
				// Five columns around the line are compared with its true coverage; a pixel
				// outside them must not change at all.
				if (std::abs(x - edge) <= 2) {
					errorBefore += std::fabs(before.At(x, y)[0] / 255.0 - Coverage(x, y, mirrored));
					errorAfter += std::fabs(after.At(x, y)[0] / 255.0 - Coverage(x, y, mirrored));
				} else if (after.At(x, y) != before.At(x, y) && changedElsewhere++ < 3) {
					ADD_FAILURE() << name << ": (" << x << ", " << y << ") far from the line became "
								  << Text(after.At(x, y));
				}
			}
		}
		EXPECT_LT(errorAfter, errorBefore * 0.5) << name;
		EXPECT_EQ(changedElsewhere, 0) << name;
	}
}

// A white square and, beside it, a white bar one pixel tall, both 16 wide.
// The square's top-left corner is a shape's corner (its side goes on past
// the line's row), the bar's end is not.
constexpr int kSquareX = 8;
// The square covers columns and rows 8 to 23 and the bar columns 36 to 51 of row 20. Twelve black
// columns between them keep one shape's blending away from the other.
constexpr int kSquareY = 8;
constexpr int kBarX = 36;
constexpr int kBarY = 20;
constexpr int kShapeSize = 16;

postProcessPicture_s SquareAndBar() {
	postProcessPicture_s picture(kFrame, kFrame);
	for (int i = 0; i < kShapeSize; ++i) {
		for (int j = 0; j < kShapeSize; ++j) {
			picture.At(kSquareX + i, kSquareY + j) = {255, 255, 255, 255};
		}
		picture.At(kBarX + i, kBarY) = {255, 255, 255, 255};
	}
	return picture;
}

TEST_F(PostProcessGL, SMAAKeepsMostOfAShapesCornerSharp) {
	ExpectLinked("progs/SMAA/SMAA_blendWeights");
	const postProcessPicture_s before = SquareAndBar();
	const postProcessPicture_s after = RunSMAA(before);
	// The last pixel of each shape, 15 on from its first: column 23 for the square and 51 for the
	// bar.
	const int last = kShapeSize - 1;
	struct cornerCase_s {
		const char* name;
		int cornerX, cornerY;
		int barX;
	};
	const cornerCase_s cases[] = {
		{"left ends", kSquareX, kSquareY, kBarX},
		{"right ends", kSquareX + last, kSquareY, kBarX + last},
	};
	for (const cornerCase_s& c : cases) {
		const int corner = Change(before, after, c.cornerX, c.cornerY);
		const int barEnd = Change(before, after, c.barX, kBarY);
		// A quarter of the rounding stays at the corner; the bar's end,
		// a step, is blended in full.
		EXPECT_GT(corner, 0) << c.name;
		// The corner must change by less than half as much as the bar's end. The check above rules
		// out a corner that passes only because nothing was blended there.
		EXPECT_LT(corner * 2, barEnd) << c.name;
	}
}

// ---------------------------------------------------------------------------
// The same pictures whether the device has uniform buffers or the blocks are
// emulated as plain uniforms (the programs are written for both).

namespace {

// One result from each pass that reads uniform blocks, copied out of the device, so a set outlives
// the video restart between the two runs.
struct blockPictures_s {
	postProcessPicture_s occlusion;
	postProcessPicture_s motion;
	postProcessPicture_s rebuilt;
	postProcessPicture_s smoothed;
};

// Runs the four passes from the same starting state every time, so two calls can differ only in
// how the device supplies the blocks. Each setting is restored at the end of its own scope, before
// the next pass.
blockPictures_s DrawBlockPasses() {
	blockPictures_s out;
	{
		ScopedSetting on(r_ambientOcclusion, "1", ScopedSetting::store_e::SET);
		SetCornerView();
		zoxRefCountPtr<zoxRHITexture> depth = CornerDepth();
		zoxRefCountPtr<zoxRHITexture> target = MakeTexture(postProcessPicture_s(kOcclusionSize, kOcclusionSize));
		zoxRenderPostProcess::AO()->Process(target->Get2DTexture(), depth->Get2DTexture());
		out.occlusion = Read(target.Get());
	}
	{
		ScopedSetting on(r_motionBlur, "1", ScopedSetting::store_e::SET);
		ScopedSetting limit(r_motionBlurMaxVelocity, "0.5", ScopedSetting::store_e::SET);
		// Saved by hand, as the test calling this does not use the fixture that restores the frame
		// time.
		const double saved = RendererGLEnvironment::engine.m_dDeltaTime;
		RendererGLEnvironment::engine.m_dDeltaTime = 1.0 / 60.0;
		out.motion = RunMotionBlur(MotionScene(0.1f));
		RendererGLEnvironment::engine.m_dDeltaTime = saved;
	}
	{
		zoxRenderPostProcessDeinterleave* pass = zoxRenderPostProcess::Deinterleave();
		// Cleared before so the first picture starts an empty history, and again afterwards so the
		// second call and later tests do the same.
		pass->Clear();
		zoxRefCountPtr<zoxRHITexture> picture;
		// The fourth frame is the first that can be rebuilt, so picture ends up at full height;
		// the caller checks that height.
		for (int frame = 0; frame < 4; ++frame) {
			pass->StartFrame();
			picture = MakeTexture(Field(FullPicture(), static_cast<int>(g_sInterlacedStat.currentField)));
			pass->Process(picture, kFullWidth, kFullHeight);
		}
		out.rebuilt = Read(picture.Get());
		pass->Clear();
	}
	out.smoothed = RunSMAA(SlantedLine(false));
	return out;
}

TEST_F(PostProcessGL, BlockPassesDrawTheSameWithEmulatedUniformBlocks) {
	ASSERT_TRUE(zoxRHI::cCtx->HasUniformBuffers()) << "the tests start on real uniform buffers";
	const blockPictures_s real = DrawBlockPasses();
	r_gl_useUniformBuffers.Set("0");
	// The setting is followed by a restart of the video, and the assertion after it confirms that
	// the device now works without uniform buffers.
	VideoRestart();
	ASSERT_FALSE(zoxRHI::cCtx->HasUniformBuffers());
	const blockPictures_s emulated = DrawBlockPasses();
	// Real uniform buffers come back before the pictures are compared, so a mismatch below does
	// not leave later tests on emulated ones.
	r_gl_useUniformBuffers.Set("1");
	VideoRestart();
	ASSERT_TRUE(zoxRHI::cCtx->HasUniformBuffers());
	EXPECT_EQ(emulated.occlusion.pixels, real.occlusion.pixels) << "occlusion";
	EXPECT_EQ(emulated.motion.pixels, real.motion.pixels) << "motion blur";
	EXPECT_EQ(emulated.rebuilt.pixels, real.rebuilt.pixels) << "interlaced reconstruction";
	EXPECT_EQ(emulated.smoothed.pixels, real.smoothed.pixels) << "SMAA";
	// Two runs in which nothing was drawn would also be equal, so these last checks compare the
	// results with their inputs and with the full height.
	EXPECT_NE(real.smoothed.pixels, SlantedLine(false).pixels) << "SMAA ran";
	EXPECT_NE(real.motion.pixels, TwoEdges().pixels) << "the passes ran";
	EXPECT_EQ(real.rebuilt.height, kFullHeight);
}

}
