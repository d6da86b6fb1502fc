// The water surface's vertex build, which runs on the main thread for every
// view while a surface moves, against writing the same vertices with the
// position alone: a 129 x 129 node surface (the largest a 4096-unit pool
// makes) with every node displaced. Goal: the build within 5x of the plain
// write.
#include "game/entities/zoxMorvaneWaterRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace WaterMeshBench {

namespace {

constexpr uint32_t NODES = 129;

const std::vector<float>& Heights() {
	static const std::vector<float> heights = [] {
		std::vector<float> h(NODES * NODES);
		for (uint32_t i = 0; i < NODES; ++i) {
			for (uint32_t j = 0; j < NODES; ++j) {
				h[i * NODES + j] = 8.0f * std::sin(0.3f * static_cast<float>(i)) * std::cos(0.2f * static_cast<float>(j));
			}
		}
		return h;
	}();
	return heights;
}

void BM_WaterMeshBuild(benchmark::State& state) {
	waterMeshSource_s source;
	source.xVerts = NODES;
	source.yVerts = NODES;
	source.level = 12.0f;
	source.color = zoxColor(40, 90, 200, 255);
	source.uvScale[0] = 4.0f;
	source.uvScale[1] = 4.0f;
	source.heights = Heights().data();
	std::vector<waterVtx_s> vertices(NODES * NODES);
	for (auto _ : state) {
		zoxWaterVertexBuffer::ConstructMesh(source, vertices.data());
		benchmark::DoNotOptimize(vertices.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * NODES * NODES);
}
BENCHMARK(BM_WaterMeshBuild)->Unit(benchmark::kMicrosecond);

// The reference: the same vertices, positions only, from the same heights.
void BM_WaterMeshPositionsOnly(benchmark::State& state) {
	const std::vector<float>& heights = Heights();
	std::vector<waterVtx_s> vertices(NODES * NODES);
	for (auto _ : state) {
		for (uint32_t i = 0; i < NODES; ++i) {
			for (uint32_t j = 0; j < NODES; ++j) {
				waterVtx_s& v = vertices[i * NODES + j];
				v.x = 32.0f * static_cast<float>(i);
				v.y = 32.0f * static_cast<float>(j);
				v.z = heights[i * NODES + j];
			}
		}
		benchmark::DoNotOptimize(vertices.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * NODES * NODES);
}
BENCHMARK(BM_WaterMeshPositionsOnly)->Unit(benchmark::kMicrosecond);

}

} // namespace WaterMeshBench
