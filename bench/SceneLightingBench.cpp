// The scene's vertex lighting of one level group: 20,000 vertices on a
// 200 x 100 grid of a floor in 256-unit cells, lit by 8 point lights that
// together cover it, through the job workers (the job system's default
// submission, 4 workers asked for) against the same sampling on the
// calling thread (jobs_enable 0, which runs every job where it is submitted).
// "speedup" is the calling thread's time over the workers' (goal: at least 2);
// "cpu_vs_calling_thread" is the processor time of the whole program (every
// thread's) per pass over the calling thread's, which tells work the
// workers add (sharing, spinning) from time they only wait to be run.
#include "core/zoxParallelJobManagerLocal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRenderCommandList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace SceneLightingBench {

namespace {

constexpr uint32_t kColumns = 200;
constexpr uint32_t kRows = 100;
constexpr float kSpacing = 10.0f;
constexpr float kCell = 256.0f;
constexpr int kLights = 8;

struct litLevel_s {
	zoxMorvaneLevel level;
	std::vector<drawLight_s*> lights;

	litLevel_s() {
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		auto* manager = dynamic_cast<zoxParallelJobManagerLocal*>(zox::cJobManager);
		if (!manager->IsInitialized()) {
			jobs_concurrentThreads.Set(4);
			manager->Init();
		}
		level.m_groups.Init(1);
		levelGroup_s& group = level.m_groups[0];
		group.visibilityMask.Allocate(1);
		group.visibilityMask.Set(0);
		group.cellSize = kCell;
		group.cells.Init(1);
		groupCell_s& grid = group.cells[0];
		grid.numX = static_cast<uint16_t>(std::ceil(kColumns * kSpacing / kCell));
		grid.numY = static_cast<uint16_t>(std::ceil(kRows * kSpacing / kCell));
		grid.numZ = 1;
		auto* resource = new zoxMorvaneLevelRenderResource("bench");
		std::vector<std::vector<int32_t>> perCell(static_cast<size_t>(grid.numX) * grid.numY);
		for (uint32_t row = 0; row < kRows; ++row) {
			for (uint32_t column = 0; column < kColumns; ++column) {
				mxVtx_s v{};
				v.x = column * kSpacing + 1.0f;
				v.y = row * kSpacing + 1.0f;
				v.nz = 1.0f;
				v.color = zoxColor(80, 80, 80, 255);
				const uint32_t cell = static_cast<uint32_t>(v.y / kCell) * grid.numX + static_cast<uint32_t>(v.x / kCell);
				perCell[cell].push_back(static_cast<int32_t>(resource->vertices.Length()));
				resource->vertices.Add(v);
				resource->colors.Add(v.color);
			}
		}
		grid.vertexIndices.Init(resource->vertices.Length());
		grid.cellVertices.Init(perCell.size());
		int32_t next = 0;
		for (size_t c = 0; c < perCell.size(); ++c) {
			grid.cellVertices[c] = {static_cast<int32_t>(perCell[c].size()), next};
			for (int32_t index : perCell[c]) {
				grid.vertexIndices[next++] = index;
			}
		}
		resource->lightAccum[0].Init(resource->vertices.Length());
		resource->lightAccum[1].Init(resource->vertices.Length());
		group.renderResource = resource;
		zoxMorvaneGame::GetLevel().Reset(&level);
		// Two rows of four, each reaching 700 units.
		for (int i = 0; i < kLights; ++i) {
			drawLight_s* light = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
			const zoxVec3 at(250.0f + 500.0f * (i % 4), 250.0f + 500.0f * (i / 4), 50.0f);
			const float radius = 700.0f;
			light->position = at;
			light->size = zoxVec3(radius, radius, radius);
			light->radius = radius;
			light->color = zoxColor(200, 160, 120, 255);
			light->falloff = 0.25f;
			light->bound = zoxBound(at - light->size, at + light->size);
			light->visible = 1;
			lights.push_back(light);
		}
		zoxMorvaneScene::ConstructVisibleLightMatrices();
		// Lent to the game only while a run lasts: held past it, a later
		// benchmark lending its own level would free this static one.
		zoxMorvaneGame::GetLevel().Release();
	}
	// The pool was made during construction, so it is still there.
	~litLevel_s() {
		for (drawLight_s* light : lights) {
			zoxMorvaneLightObjPool::Instance().Release(light);
		}
	}
};

litLevel_s& Level() {
	static litLevel_s level;
	return level;
}

double s_callingThreadSeconds = 0.0;
double s_callingThreadCpuSeconds = 0.0;

// Processor time of every thread of the program.
double ProcessSeconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct lightingTimes_s {
	double seconds;
	double cpuSeconds;
};

lightingTimes_s RunLighting(benchmark::State& state) {
	litLevel_s& lit = Level();
	zoxMorvaneGame::GetLevel().Reset(&lit.level);
	const double cpuStart = ProcessSeconds();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		zoxMorvaneScene::LightGroup(0);
		benchmark::DoNotOptimize(lit.level.Group(0).renderResource->colors.Data());
		benchmark::ClobberMemory();
	}
	const double passes = static_cast<double>(state.iterations());
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
	const double cpuSeconds = (ProcessSeconds() - cpuStart) / passes;
	zoxMorvaneGame::GetLevel().Release();
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kColumns * kRows);
	return {seconds, cpuSeconds};
}

void BM_SceneLightGroup_CallingThread(benchmark::State& state) {
	jobs_enable.Set(0);
	const lightingTimes_s times = RunLighting(state);
	s_callingThreadSeconds = times.seconds;
	s_callingThreadCpuSeconds = times.cpuSeconds;
	jobs_enable.Set(1);
}
BENCHMARK(BM_SceneLightGroup_CallingThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SceneLightGroup_JobWorkers(benchmark::State& state) {
	const lightingTimes_s times = RunLighting(state);
	state.counters["workers"] = zox::cJobManager->GetNumProcessingUnits();
	if (s_callingThreadSeconds > 0.0) {
		state.counters["speedup"] = s_callingThreadSeconds / times.seconds;
		state.counters["cpu_vs_calling_thread"] = times.cpuSeconds / s_callingThreadCpuSeconds;
	}
}
BENCHMARK(BM_SceneLightGroup_JobWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();

}

} // namespace SceneLightingBench
