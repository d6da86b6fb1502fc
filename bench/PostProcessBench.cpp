// The post-processing passes at 1280 x 720 on the real OpenGL device, each
// against a plain full-screen copy pass (bind a cached target, draw the frame
// texture over it with the default program, copy it back), which runs first:
// every pass reports time_vs_copy, its time per run over the copy's in the
// same run. The GPU is waited for after every run, so the times are the
// device's. Occlusion runs at half size over a full-size depth picture, as
// the scene asks for it; interlaced reconstruction rebuilds 1280 x 720 from
// four 1280 x 360 fields. Needs a display (make bench under xvfb-run);
// without one the benchmarks are skipped.
//
// The device is the one an earlier benchmark of this program opened, when
// there is one (BenchDevice.h).
#include "BenchDevice.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "math/zoxColor.h"
#include "math/zoxVec4.h"
#include "renderer/zoxPostProcessTarget.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessAA.h"
#include "renderer/zoxRenderPostProcessAO.h"
#include "renderer/zoxRenderPostProcessDeinterleave.h"
#include "renderer/zoxRenderPostProcessMotionBlur.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "support/NullEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

namespace PostProcessBench {

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

class benchEngine_t : public NullEngine {};

// The passes draw into targets of their own size, so the shared device
// serves at whatever size an earlier benchmark opened it.
bool DeviceReady() {
	return benchDevice_t::Open(WIDTH, HEIGHT).Ready();
}

zoxRefCountPtr<zoxRHITexture> Texture(int width, int height, rhiPixelFormat_t format, const void* pixels,
	rhiTexFilterMode_t filter) {
	return zoxRHI::cState->Allocate2DTexture(static_cast<const unsigned char*>(pixels), RTCM_CLAMP_TO_EDGE, filter,
		format, 0, width, height, 1, 1);
}

// A busy picture: slanted edges in three colours and a little noise.
std::vector<unsigned char> ScenePixels(int width, int height) {
	std::vector<unsigned char> pixels(size_t(width) * height * 4);
	uint32_t noise = 12345;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			noise = noise * 1664525u + 1013904223u;
			unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
			const bool a = (x + y / 3) % 97 < 50;
			const bool b = (x / 2 - y) % 61 < 20;
			p[0] = static_cast<unsigned char>(a ? 230 : 20);
			p[1] = static_cast<unsigned char>(b ? 200 : 40);
			p[2] = static_cast<unsigned char>((noise >> 24) & 31);
			p[3] = 255;
		}
	}
	return pixels;
}

// Depth of a room's corner seen from inside, as window depth.
std::vector<float> SceneDepth(int width, int height) {
	std::vector<float> depth(size_t(width) * height);
	const float zNear = 0.1f;
	const float zFar = 100.0f;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			const float slope = -0.5f + (x + 0.5f) / width;
			const float distance = slope < 0.25f ? 4.0f : 1.0f / slope;
			const float ndc = (zFar + zNear - 2.0f * zNear * zFar / distance) / (zFar - zNear);
			depth[size_t(y) * width + x] = ndc * 0.5f + 0.5f;
		}
	}
	return depth;
}

void SetView() {
	cUniformBufferRenderView block{};
	block.uZNear = 0.1f;
	block.uZFar = 100.0f;
	const float aspect = static_cast<float>(WIDTH) / HEIGHT;
	block.uFrustumCorners[0] = zoxVec4(-0.5f * aspect, 0.5f, 1.0f, 1.0f);
	block.uFrustumCorners[1] = zoxVec4(0.5f * aspect, 0.5f, 1.0f, 1.0f);
	block.uFrustumCorners[2] = zoxVec4(-0.5f * aspect, -0.5f, 1.0f, 1.0f);
	block.uFrustumCorners[3] = zoxVec4(0.5f * aspect, -0.5f, 1.0f, 1.0f);
	zoxRenderView::g_cUniformBuffer.Buffer()->Copy(&block, 0, 0);
}

// Everything a pass reads, made once.
struct scene_s {
	zoxRefCountPtr<zoxRHITexture> frame;
	zoxRefCountPtr<zoxRHITexture> depth;
	zoxRefCountPtr<zoxRHITexture> velocity;
	zoxRefCountPtr<zoxRHITexture> occlusion;
	zoxRefCountPtr<zoxRHITexture> field;
	std::vector<unsigned char> framePixels;
};

scene_s& Scene() {
	static scene_s scene = [] {
		scene_s s;
		s.framePixels = ScenePixels(WIDTH, HEIGHT);
		s.frame = Texture(WIDTH, HEIGHT, RPF_RGBA8, s.framePixels.data(), PP_FILTER_LINEAR);
		const std::vector<float> depth = SceneDepth(WIDTH, HEIGHT);
		s.depth = Texture(WIDTH, HEIGHT, RPF_R32F, depth.data(), PP_FILTER_NEAREST);
		std::vector<float> velocity(size_t(WIDTH) * HEIGHT * 2);
		for (size_t i = 0; i < velocity.size(); i += 2) {
			velocity[i] = 0.01f;
			velocity[i + 1] = 0.005f;
		}
		s.velocity = Texture(WIDTH, HEIGHT, RPF_RG32F, velocity.data(), PP_FILTER_NEAREST);
		s.occlusion = Texture(WIDTH / 2, HEIGHT / 2, RPF_RGBA8, nullptr, PP_FILTER_LINEAR);
		const std::vector<unsigned char> field = ScenePixels(WIDTH, HEIGHT / 2);
		s.field = Texture(WIDTH, HEIGHT / 2, RPF_RGBA8, field.data(), PP_FILTER_NEAREST);
		return s;
	}();
	return scene;
}

// The reference: the frame drawn through a cached target and copied back.
void CopyPass(zoxRHI2DTexture* frame) {
	zoxRHIState* state = zoxRHI::cState;
	zoxPostProcessTarget target;
	if (!target.Fetch(frame->Width(), frame->Height(), RPF_RGBA8, PP_FILTER_LINEAR)) {
		return;
	}
	state->BindAndClearRenderTarget(target.Target(), 0.0f, 0.0f, 0.0f, 0.0f, PP_ALL_ATTACHMENTS);
	zoxRHI::cShaders->SetDefaultShaders();
	zoxPostProcessSteps::BindOnUnit(0, frame);
	state->SetViewport(0, 0, frame->Width(), frame->Height());
	zoxPostProcessSteps::Draw();
	zoxPostProcessSteps::CopyBack(frame, target.Target());
}

double s_copySeconds = 0.0;

void RunPass(benchmark::State& state, const std::function<void()>& pass, bool reference) {
	if (!DeviceReady()) {
		state.SkipWithError("no display with an OpenGL 3.2 core context");
		return;
	}
	zoxRHI::cState->SetBlend(false);
	zoxRHI::cState->SetScissorRectState(false);
	SetView();
	Scene();
	// Warm: programs bound once, cached targets made.
	for (int i = 0; i < 3; ++i) {
		pass();
	}
	zoxGL::gl.Finish();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		pass();
		zoxGL::gl.Finish();
	}
	const double seconds =
		std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
	state.counters["ms_per_run"] = seconds * 1000.0;
	if (reference) {
		s_copySeconds = seconds;
	} else if (s_copySeconds > 0.0) {
		state.counters["time_vs_copy"] = seconds / s_copySeconds;
	}
	zoxRHI::cState->UnBindRenderTarget();
	zoxRHI::cState->ResetViewPort();
	zoxRHI::cShaders->SetDefaultShaders();
}

zoxRHI2DTexture* Frame() {
	return Scene().frame->Get2DTexture();
}

void BM_PostProcess_CopyReference(benchmark::State& state) {
	RunPass(state, [] { CopyPass(Frame()); }, true);
}

void AntiAliasing(benchmark::State& state, const char* mode) {
	RunPass(state, [mode] {
		r_antialiasing.Set(mode);
		zoxRenderPostProcess::AA()->GetMSAASamples();
		zoxRHI::cState->SetViewport(0, 0, WIDTH, HEIGHT);
		zoxRenderPostProcess::AA()->ProcessAntialiasing(Frame());
	}, false);
	r_antialiasing.Set("0");
}

void BM_PostProcess_FXAA(benchmark::State& state) {
	AntiAliasing(state, "5");
}
void BM_PostProcess_FXAAFast(benchmark::State& state) {
	AntiAliasing(state, "6");
}
void BM_PostProcess_SMAA(benchmark::State& state) {
	AntiAliasing(state, "7");
}

void BM_PostProcess_AmbientOcclusionHalfSize(benchmark::State& state) {
	r_ambientOcclusion.Set("1");
	RunPass(state, [] {
		zoxRenderPostProcess::AO()->Process(Scene().occlusion->Get2DTexture(), Scene().depth->Get2DTexture());
	}, false);
	r_ambientOcclusion.Set("0");
}

void BM_PostProcess_MotionBlur(benchmark::State& state) {
	static benchEngine_t engine;
	zoxEngine* previous = zox::cEngine;
	if (previous == nullptr) {
		zox::cEngine = &engine;
	}
	const double delta = zox::cEngine->m_dDeltaTime;
	zox::cEngine->m_dDeltaTime = 1.0 / 60.0;
	r_motionBlur.Set("1");
	RunPass(state, [] {
		zoxRenderPostProcess::MotionBlur()->Process(Frame(), Scene().depth->Get2DTexture(),
			Scene().velocity->Get2DTexture());
	}, false);
	r_motionBlur.Set("0");
	zox::cEngine->m_dDeltaTime = delta;
	zox::cEngine = previous;
}

void BM_PostProcess_InterlacedReconstruction(benchmark::State& state) {
	zoxRenderPostProcessDeinterleave* pass = zoxRenderPostProcess::Deinterleave();
	pass->Clear();
	RunPass(state, [pass] {
		pass->StartFrame();
		zoxRefCountPtr<zoxRHITexture> picture = Scene().field;
		pass->Process(picture, static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
	}, false);
	pass->Clear();
}

BENCHMARK(BM_PostProcess_CopyReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostProcess_FXAA)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostProcess_FXAAFast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostProcess_SMAA)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostProcess_AmbientOcclusionHalfSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostProcess_MotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PostProcess_InterlacedReconstruction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}

} // namespace PostProcessBench
