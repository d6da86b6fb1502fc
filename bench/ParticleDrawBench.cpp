// A sub-view's whole frame on the real OpenGL device at 1280 x 720 (the
// scene's passes into their cached target and the final quad), once with
// 10,000 sprite particles of one texture spread through the view and once
// without them, the reference. The GPU is waited for after every frame, so
// the times are the device's, and each frame is presented; "with_vs_without" is the particle frame's
// time over the empty frame's, "process_cpu_ms" the processor time of every
// thread (the software rasteriser's too) per frame and "cpu_with_vs_without"
// its ratio, steadier than the time on a loaded machine; "draw_calls" the particle pass's runs
// (one for one texture and one depth setting). Needs a display (make bench
// under xvfb-run); without one the benchmarks are skipped.
//
// The device is the one an earlier benchmark of this program opened, when
// there is one (BenchDevice.h).
#include "BenchDevice.h"
#include "game/effects/particles/zoxParticleDrawer.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxSpriteManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/zoxRHIState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <vector>

namespace ParticleDrawBench {

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int PARTICLES = 10000;

struct particleFrame_s {
	bool ready = false;
	sprite_s sheet;
	particleFx_s entry;
	zoxMorvaneScene::subView_s view;

	particleFrame_s() {
		if (!benchDevice_t::Open(WIDTH, HEIGHT).Ready()) {
			return;
		}
		// A soft white glow, as the particles' own sheet has.
		std::vector<uint8_t> pixels(32 * 32 * 4);
		for (int y = 0; y < 32; ++y) {
			for (int x = 0; x < 32; ++x) {
				uint8_t* p = &pixels[(static_cast<size_t>(y) * 32 + x) * 4];
				const float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
				p[0] = p[1] = p[2] = 255;
				p[3] = static_cast<uint8_t>(d < 1.0f ? 255.0f * (1.0f - d) : 0.0f);
			}
		}
		zoxTextureRenderResource* texture = new zoxTextureRenderResource();
		texture->InitFromImage(zoxImage(pixels.data(), 32, 32, TCM_RGBA), RTCM_CLAMP_TO_EDGE, RTFM_LINEAR);
		sheet.texture = texture;
		sheet.sprites.Add(spriteInfo_t{0, 0, 0, 32, 32, 0, 0.0f, 1.0f, 0.0f, 1.0f});
		entry.sprite = &sheet;
		entry.bAdditive = true;

		view.width = WIDTH;
		view.height = HEIGHT;
		view.viewType = zoxMorvaneScene::VIEW_EXTRA;
		zoxRenderView& camera = view.renderView;
		camera.SetWidthHeight(WIDTH, HEIGHT);
		camera.SetFOV(90.0f);
		camera.m_vOrigin = zoxVec3();
		camera.m_qRotation = zoxQuat(0.0f, 0.0f, 0.0f, 1.0f);
		camera.SetupMatrices();
		camera.MakeClipPlanes();
		ready = true;
	}

	// The sprites: a cloud in front of the eye, farther ones wider apart.
	void Fill(int count) {
		view.particleInstances.Empty();
		uint32_t seed = 12345u;
		const auto next = [&seed]() {
			seed = seed * 1103515245u + 12345u;
			return static_cast<float>((seed >> 16) & 0x7fff) / 32768.0f;
		};
		for (int i = 0; i < count; ++i) {
			zoxParticleDrawer::particleInstanceList_s* record = view.particleInstances.GetNewItem();
			record->entry = &entry;
			record->depthTest = 1;
			zoxParticleDrawer::particleInstance_s& instance = record->instance;
			const float depth = 200.0f + next() * 1800.0f;
			const zoxVec3 at((next() - 0.5f) * depth * 1.6f, depth, (next() - 0.5f) * depth * 0.9f);
			instance.softness = 0.0f;
			instance.colour[0] = 255;
			instance.colour[1] = 200;
			instance.colour[2] = 120;
			instance.colour[3] = 160;
			instance.secondColour[0] = instance.secondColour[1] = instance.secondColour[2] = 0.0f;
			instance.secondAlpha = 0.0f;
			instance.texRect[0] = 1.0f;
			instance.texRect[1] = 1.0f;
			instance.texRect[2] = 0.0f;
			instance.texRect[3] = 0.0f;
			instance.matrix = zoxMatrix();
			instance.matrix.SetRow(0, zoxVec3(4.0f, 0.0f, 0.0f));
			instance.matrix.SetRow(2, zoxVec3(0.0f, 0.0f, 4.0f));
			instance.matrix.SetTranslation(at);
			instance.additive = 1;
		}
	}

	// One whole frame: presented, so the batched vertices start afresh.
	void Draw() {
		zoxMorvaneScene::RenderScene(&view);
		zoxGL::gl.Finish();
		zoxRHI::cState->SwapBuffers();
	}

	static particleFrame_s& Frame() {
		static particleFrame_s frame;
		return frame;
	}
};

double s_emptySeconds = 0.0;
double s_emptyCpuSeconds = 0.0;

double ProcessCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Answers the seconds per frame; cpuSeconds the process's processor seconds per frame.
double Run(benchmark::State& state, int particles, double& cpuSeconds) {
	cpuSeconds = 0.0;
	particleFrame_s& frame = particleFrame_s::Frame();
	if (!frame.ready) {
		state.SkipWithError("no OpenGL 3.2 device");
		return 0.0;
	}
	frame.Fill(particles);
	// Warm: the batch has grown to the frame's quads and the caches hold the targets.
	for (int warm = 0; warm < 3; ++warm) {
		frame.Draw();
	}
	const auto start = std::chrono::steady_clock::now();
	const double cpuStart = ProcessCpuSeconds();
	for (auto _ : state) {
		frame.Draw();
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
		static_cast<double>(state.iterations());
	cpuSeconds = (ProcessCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
	state.counters["process_cpu_ms"] = cpuSeconds * 1000.0;
	state.counters["particles"] = particles;
	state.counters["draw_calls"] = zoxParticleDrawer::LastRunCount();
	frame.view.particleInstances.Empty();
	return seconds;
}

void BM_SceneFrame_NoParticles(benchmark::State& state) {
	s_emptySeconds = Run(state, 0, s_emptyCpuSeconds);
}
BENCHMARK(BM_SceneFrame_NoParticles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneFrame_TenThousandSprites(benchmark::State& state) {
	double cpuSeconds = 0.0;
	const double seconds = Run(state, PARTICLES, cpuSeconds);
	if (s_emptySeconds > 0.0 && seconds > 0.0) {
		state.counters["with_vs_without"] = seconds / s_emptySeconds;
	}
	if (s_emptyCpuSeconds > 0.0 && cpuSeconds > 0.0) {
		state.counters["cpu_with_vs_without"] = cpuSeconds / s_emptyCpuSeconds;
	}
}
BENCHMARK(BM_SceneFrame_TenThousandSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

}

} // namespace ParticleDrawBench
