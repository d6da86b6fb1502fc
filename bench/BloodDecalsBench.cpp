// A frame's blood decals on the real OpenGL device at 1280 x 720: 64 decals
// scattered over a floor seen from above, drawn by the scene's decal pass
// with the per-decal stencil pass off (scissor rectangles only, run first)
// and on for every decal. The GPU is waited for after every frame, so the
// times are the device's; "stencil_vs_scissor" is the stencil run's time
// over the scissor run's. Needs a display (make bench under xvfb-run);
// without one the benchmarks are skipped.
//
// The device is the one an earlier benchmark of this program opened, when
// there is one (BenchDevice.h).
#include "BenchDevice.h"
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/scene/zoxMorvaneSceneLighting.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace BloodDecalsBench {

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int DECALS = 64;
constexpr float EYE_HEIGHT = 600.0f;

struct decalFrame_s {
	bool ready = false;
	zoxRefCountPtr<zoxRHIRenderTarget> target;
	zoxRefCountPtr<zoxRHITexture> colour;
	zoxRefCountPtr<zoxRHITexture> depth;
	zoxMorvaneScene::subView_s view;

	decalFrame_s() {
		if (!benchDevice_t::Open(WIDTH, HEIGHT).Ready()) {
			return;
		}
		zoxRHIState* state = zoxRHI::cState;
		target = state->AllocateRenderTarget(WIDTH, HEIGHT,
			zoxRHIRenderTarget::BUFFER_COLOR | zoxRHIRenderTarget::BUFFER_DEPTH | zoxRHIRenderTarget::BUFFER_STENCIL, 1);
		colour = state->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, WIDTH, HEIGHT, 1, 1);
		target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
		// A soft red disc for every blood texture.
		std::vector<uint8_t> pixels(64 * 64 * 4);
		for (int y = 0; y < 64; ++y) {
			for (int x = 0; x < 64; ++x) {
				uint8_t* p = &pixels[(static_cast<size_t>(y) * 64 + x) * 4];
				const float d = std::hypot(x - 31.5f, y - 31.5f) / 32.0f;
				p[0] = 110;
				p[1] = 8;
				p[2] = 6;
				p[3] = static_cast<uint8_t>(d < 1.0f ? 230.0f * (1.0f - d * d) : 0.0f);
			}
		}
		const zoxImage image(pixels.data(), 64, 64, TCM_RGBA);
		for (int t = 0; t < zoxMorvaneBloodDecals::TEXTURE_COUNT; ++t) {
			zoxMorvaneBloodDecals::Texture(t)->InitFromImage(image, RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR);
		}

		const float s = std::sqrt(0.5f);
		const zoxQuat down(s, 0.0f, 0.0f, s);
		zoxMorvaneSceneAccess::RenderView(view).SetWidthHeight(WIDTH, HEIGHT);
		zoxMorvaneSceneAccess::RenderView(view).SetFOV(90.0f);
		zoxMorvaneSceneAccess::RenderView(view).m_vOrigin = zoxVec3(0.0f, 0.0f, EYE_HEIGHT);
		zoxMorvaneSceneAccess::RenderView(view).m_qRotation = down;
		zoxMorvaneSceneAccess::RenderView(view).SetupMatrices();
		zoxMorvaneSceneAccess::RenderView(view).MakeClipPlanes();
		view.renderTarget = target;
		// Straight down on the floor: every pixel is EYE_HEIGHT away along the
		// view, kept as the window depth the scene programs write.
		const zoxRenderView& eye = zoxMorvaneSceneAccess::RenderView(view);
		const float n = eye.m_fZNear;
		const float f = eye.m_fZFar;
		const float ndc = (f + n) / (f - n) - 2.0f * f * n / ((f - n) * EYE_HEIGHT);
		const std::vector<float> depths(static_cast<size_t>(WIDTH) * HEIGHT, ndc * 0.5f + 0.5f);
		depth = state->Allocate2DTexture(reinterpret_cast<const unsigned char*>(depths.data()), RTCM_CLAMP_TO_EDGE,
			RTFM_NEAREST, RPF_R32F, 0, WIDTH, HEIGHT, 1, 1);
		zoxMorvaneScene::ClearBloodDecals();
		// An 8 x 8 field of 120-unit decals over the floor in view.
		for (int i = 0; i < DECALS; ++i) {
			const zoxVec3 at(-700.0f + 200.0f * (i % 8), -420.0f + 120.0f * (i / 8), 60.0f);
			zoxMorvaneScene::AddBloodDecal(at, down, 0.3f * i, 120.0f, 120.0f, 120.0f);
		}
		ready = true;
	}
	~decalFrame_s() {
		zoxMorvaneScene::ClearBloodDecals();
	}
	static decalFrame_s& Frame() {
		static decalFrame_s frame;
		return frame;
	}

	// The floor (colour and depth), then the decals; waits for the device.
	void Draw() {
		zoxRHIState* state = zoxRHI::cState;
		state->BindAndClearRenderTarget(target.Get(), 0.6f, 0.6f, 0.6f, 1.0f, 1);
		state->SetClearStencil(0);
		state->ClearBuffer(zoxRHIState::BUFFER_DEPTH | zoxRHIState::BUFFER_STENCIL);
		zoxMorvaneSceneAccess::RenderView(view).CommitToUniformBuffer();
		zoxRHI::cShaders->SetDefaultShaders();
		state->SetDepth(true);
		state->SetDepthMask(1);
		state->SetCull(false);
		state->SetBlend(false);
		state->SetActiveTexture(0);
		zoxRender::g_cWhiteTexture.Get()->Bind();
		zoxRenderUtils::DrawBox(zoxBox(zoxBound(-3000.0f, -3000.0f, -20.0f, 3000.0f, 3000.0f, 0.0f)),
			zoxColor(153, 153, 153, 255), false);
		view.bloodDecals.Empty();
		zoxMorvaneScene::GatherVisibleBloodDecals(&view);
		// The distances join the target as the scene passes keep them, after
		// the floor's clear, which would wipe them.
		target->AddColorAttachment(1, depth.Get(), RPF_R32F, 0);
		zoxMorvaneScene::DrawBloodDecals(&view);
		state->UnBindRenderTarget();
		target->RemoveColorAttachment(1);
		zoxGL::gl.Finish();
	}
};

double s_scissorSeconds = 0.0;

double Run(benchmark::State& state, const char* threshold) {
	decalFrame_s& frame = decalFrame_s::Frame();
	if (!frame.ready) {
		state.SkipWithError("no OpenGL 3.2 device");
		return 0.0;
	}
	g_cvarDeferredBloodDecalStencilThreshold.Force(threshold);
	frame.Draw();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		frame.Draw();
	}
	g_cvarDeferredBloodDecalStencilThreshold.Force("4.0");
	state.counters["decals"] = DECALS;
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
		   static_cast<double>(state.iterations());
}

void BM_BloodDecals_ScissorOnly(benchmark::State& state) {
	s_scissorSeconds = Run(state, "0");
}
BENCHMARK(BM_BloodDecals_ScissorOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BloodDecals_StencilPass(benchmark::State& state) {
	const double seconds = Run(state, "1000000000");
	if (s_scissorSeconds > 0.0 && seconds > 0.0) {
		state.counters["stencil_vs_scissor"] = seconds / s_scissorSeconds;
	}
}
BENCHMARK(BM_BloodDecals_StencilPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}

} // namespace BloodDecalsBench
