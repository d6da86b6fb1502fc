// A data-parallel job list: transforming and lighting one million vertices
// in jobs of 4096, on 1, 2, 4 and all job threads, against the same loop run
// straight on the calling thread. The "speedup" column of each job-thread run
// is its time against the run on one job thread (run first).
#include "core/zoxParallelJobList.h"
#include "core/zoxParallelJobManager.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kVertexCount = 1u << 20;
constexpr uint32_t kVerticesPerJob = 4096;

struct vertexData_s {
	std::vector<zoxVec3> positions;
	std::vector<zoxVec3> normals;
	std::vector<zoxVec3> transformed;
	std::vector<float> light;
	zoxMatrix transform;
	zoxVec3 lightPosition;
};

vertexData_s& Vertices() {
	static vertexData_s data = [] {
		vertexData_s d;
		std::mt19937 generator(1234);
		std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
		d.positions.resize(kVertexCount);
		d.normals.resize(kVertexCount);
		d.transformed.resize(kVertexCount);
		d.light.resize(kVertexCount);
		for (uint32_t i = 0; i < kVertexCount; i++) {
			d.positions[i] = zoxVec3(coordinate(generator), coordinate(generator), coordinate(generator));
			zoxVec3 n(coordinate(generator), coordinate(generator), coordinate(generator));
			const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
			d.normals[i] = length > 0.0f ? n * (1.0f / length) : zoxVec3(0.0f, 0.0f, 1.0f);
		}
		d.transform = zoxMatrix(0.3f, 0.7f, 1.1f);
		d.transform.SetTranslation(zoxVec3(5.0f, -3.0f, 12.0f));
		d.lightPosition = zoxVec3(40.0f, 25.0f, 60.0f);
		return d;
	}();
	return data;
}

// One point light with distance fall-off over a range of vertices.
void TransformAndLight(vertexData_s& d, uint32_t first, uint32_t count) {
	const uint32_t end = std::min(first + count, kVertexCount);
	for (uint32_t i = first; i < end; i++) {
		const zoxVec3 p = d.transform.TransformPoint(d.positions[i]);
		const zoxVec3 n = d.transform.TransformVector(d.normals[i]);
		const zoxVec3 toLight = d.lightPosition - p;
		const float distanceSq = toLight.x * toLight.x + toLight.y * toLight.y + toLight.z * toLight.z;
		const float inverseDistance = 1.0f / std::sqrt(distanceSq + 1e-6f);
		const float facing = (n.x * toLight.x + n.y * toLight.y + n.z * toLight.z) * inverseDistance;
		d.transformed[i] = p;
		d.light[i] = std::max(facing, 0.0f) * 1000.0f / (1000.0f + distanceSq);
	}
}

struct chunk_s {
	vertexData_s* data;
	uint32_t first;
};

void ChunkJob(void* chunk) {
	const chunk_s* c = static_cast<const chunk_s*>(chunk);
	TransformAndLight(*c->data, c->first, kVerticesPerJob);
}

zoxParallelJobList* JobList() {
	static zoxParallelJobList* list = [] {
		zox::cJobManager->Init();
		return zox::cJobManager->AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM,
			zoxParallelJobList::UNLIMITED_JOBS, 0);
	}();
	return list;
}

double s_oneThreadSeconds = 0.0;

void BM_TransformAndLight_CallingThread(benchmark::State& state) {
	vertexData_s& d = Vertices();
	for (auto _ : state) {
		TransformAndLight(d, 0, kVertexCount);
		benchmark::DoNotOptimize(d.light.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertexCount);
}
BENCHMARK(BM_TransformAndLight_CallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: job threads, or PARALLELISM_ALL_THREADS for every one.
void BM_TransformAndLight_JobList(benchmark::State& state) {
	vertexData_s& d = Vertices();
	zoxParallelJobList* list = JobList();
	const int32_t parallelism = static_cast<int32_t>(state.range(0));
	std::vector<chunk_s> chunks;
	for (uint32_t first = 0; first < kVertexCount; first += kVerticesPerJob) {
		chunks.push_back({&d, first});
	}

	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		for (chunk_s& chunk : chunks) {
			list->AddJob(&ChunkJob, &chunk);
		}
		list->Submit(nullptr, parallelism);
		list->Wait();
		benchmark::DoNotOptimize(d.light.data());
		benchmark::ClobberMemory();
	}
	const double seconds =
		std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
		static_cast<double>(state.iterations());
	if (parallelism == 1) {
		s_oneThreadSeconds = seconds;
	}
	if (s_oneThreadSeconds > 0.0) {
		state.counters["speedup"] = s_oneThreadSeconds / seconds;
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertexCount);
	state.SetLabel(parallelism == zoxParallelJobList::PARALLELISM_ALL_THREADS
			? "all job threads"
			: std::to_string(parallelism) + " job thread" + (parallelism == 1 ? "" : "s"));
}
BENCHMARK(BM_TransformAndLight_JobList)
	->Arg(1)
	->Arg(2)
	->Arg(4)
	->Arg(zoxParallelJobList::PARALLELISM_ALL_THREADS)
	->Unit(benchmark::kMillisecond)
	->UseRealTime();

}
