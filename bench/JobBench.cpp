// A data-parallel job list: transforming and lighting one million vertices
// in jobs of 4096, on 1, 2, 4 and all job threads, against the same loop run
// straight on the calling thread. The "speedup" column of each job-thread run
// is its time against the run on one job thread (run first); "cpu_vs_serial"
// is the processor time of the whole program per pass (every thread's) over
// the calling-thread loop's (goal: at most 1.2).
//
// Then the cost of a near-empty job (one counter bumped): 4,096 of them per
// pass on 1, 2, 4 and 8 job threads, against OpenMP running the same loop
// with one iteration handed out at a time (schedule(dynamic, 1), GCC's
// libgomp) on as many threads. "cpu_ns/job" is the program's processor time
// per job; the job list's runs report "cpu_vs_openmp" against OpenMP's at the
// same thread count (goal: at most 2). The job threads sleep between lists,
// so OpenMP's threads must too: its default keeps them spinning for a while
// after each loop, which on a machine shared with other work is processor
// time taken from everything else. The reference therefore runs with
// OMP_WAIT_POLICY=passive (make bench sets it; libgomp reads it before main,
// so the program cannot set it itself) and refuses to run without it.
#include "core/zoxParallelJobList.h"
#include "core/zoxParallelJobManager.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <strings.h>
#include <vector>

namespace JobBench {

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
double s_serialCpuSeconds = 0.0;

// Processor time of every thread of the program.
double ProcessSeconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_TransformAndLight_CallingThread(benchmark::State& state) {
	vertexData_s& d = Vertices();
	const double cpuStart = ProcessSeconds();
	for (auto _ : state) {
		TransformAndLight(d, 0, kVertexCount);
		benchmark::DoNotOptimize(d.light.data());
		benchmark::ClobberMemory();
	}
	s_serialCpuSeconds = (ProcessSeconds() - cpuStart) / static_cast<double>(state.iterations());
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
	const double cpuStart = ProcessSeconds();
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
	const double cpuSeconds = (ProcessSeconds() - cpuStart) / static_cast<double>(state.iterations());
	if (s_serialCpuSeconds > 0.0) {
		state.counters["cpu_vs_serial"] = cpuSeconds / s_serialCpuSeconds;
	}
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

constexpr int kEmptyJobs = 4096;

// One slot per job, each on its own cache line: the jobs share nothing.
struct alignas(64) slot_s {
	uint64_t count = 0;
};

std::vector<slot_s>& Slots() {
	static std::vector<slot_s> slots(kEmptyJobs);
	return slots;
}

void BumpJob(void* slot) {
	static_cast<slot_s*>(slot)->count++;
}

// OpenMP's processor time per job, by thread count.
std::map<int64_t, double> s_openmpCpuPerJob;

// True when libgomp was started with its threads sleeping while they wait.
bool OpenMPWaitsPassively() {
	const char* policy = std::getenv("OMP_WAIT_POLICY");
	return policy != nullptr && strcasecmp(policy, "passive") == 0;
}

void BM_EmptyJobs_OpenMP(benchmark::State& state) {
	if (!OpenMPWaitsPassively()) {
		state.SkipWithError("the OpenMP reference needs OMP_WAIT_POLICY=passive (make bench sets it)");
		return;
	}
	const int threads = static_cast<int>(state.range(0));
	std::vector<slot_s>& slots = Slots();
	const double cpuStart = ProcessSeconds();
	for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
		for (int i = 0; i < kEmptyJobs; ++i) {
			BumpJob(&slots[static_cast<size_t>(i)]);
		}
		benchmark::ClobberMemory();
	}
	const double perJob = (ProcessSeconds() - cpuStart) / (static_cast<double>(state.iterations()) * kEmptyJobs);
	s_openmpCpuPerJob[threads] = perJob;
	state.counters["cpu_ns/job"] = perJob * 1e9;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_OpenMP)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

void BM_EmptyJobs_JobList(benchmark::State& state) {
	const int threads = static_cast<int>(state.range(0));
	std::vector<slot_s>& slots = Slots();
	zoxParallelJobList* list = JobList();
	const double cpuStart = ProcessSeconds();
	for (auto _ : state) {
		for (slot_s& slot : slots) {
			list->AddJob(&BumpJob, &slot);
		}
		list->Submit(nullptr, threads);
		list->Wait();
		benchmark::ClobberMemory();
	}
	const double perJob = (ProcessSeconds() - cpuStart) / (static_cast<double>(state.iterations()) * kEmptyJobs);
	state.counters["cpu_ns/job"] = perJob * 1e9;
	if (s_openmpCpuPerJob.count(threads) != 0) {
		state.counters["cpu_vs_openmp"] = perJob / s_openmpCpuPerJob[threads];
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_JobList)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

}

} // namespace JobBench
