// Cutting polygons by planes, the inner loop of the collision-tree compiler:
// zoxPolygon::Split and zoxPolygon::Clip against a plain textbook version
// over std::vector (classify every vertex, walk the edges once, interpolate
// each crossing from its front vertex). Both sides make fresh output
// polygons per cut, as the compiler does; the argument is the vertex count
// of the regular polygon being cut.
#include "geometry/zoxPolygon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace PolygonBench {

namespace {

constexpr int kPlaneCount = 64;
constexpr float kEpsilon = 0.01f;

std::vector<zoxVec5> RegularPolygon(int count) {
	std::vector<zoxVec5> points;
	for (int i = 0; i < count; i++) {
		const float angle = 6.2831855f * float(i) / float(count);
		points.push_back(zoxVec5(100.0f * std::cos(angle), 100.0f * std::sin(angle), 0.0f, float(i), 0.0f));
	}
	return points;
}

// Upright planes at varied headings and offsets: most cut the polygon, a few
// miss it, as in a real tree.
std::vector<zoxPlane> CuttingPlanes() {
	std::vector<zoxPlane> planes;
	for (int i = 0; i < kPlaneCount; i++) {
		const float heading = 0.37f * float(i);
		const float offset = -110.0f + 220.0f * float(i % 16) / 15.0f;
		planes.push_back(zoxPlane(std::cos(heading), std::sin(heading), 0.0f, offset));
	}
	return planes;
}

zoxPolygon EnginePolygon(const std::vector<zoxVec5>& points) {
	zoxArray<zoxVec5> array;
	for (const zoxVec5& p : points) {
		array.Add(p);
	}
	return zoxPolygon(array);
}

struct ReferenceParts {
	std::vector<zoxVec5> front;
	std::vector<zoxVec5> back;
};

ReferenceParts ReferenceSplit(const std::vector<zoxVec5>& points, const zoxPlane& plane) {
	const size_t count = points.size();
	std::vector<float> dist(count);
	for (size_t i = 0; i < count; i++) {
		dist[i] = plane.Distance(points[i].ToVec3());
	}
	ReferenceParts parts;
	for (size_t i = 0; i < count; i++) {
		const size_t next = (i + 1) % count;
		const float d0 = dist[i];
		const float d1 = dist[next];
		if (d0 >= -kEpsilon) {
			parts.front.push_back(points[i]);
		}
		if (d0 <= kEpsilon) {
			parts.back.push_back(points[i]);
		}
		if ((d0 > kEpsilon && d1 < -kEpsilon) || (d0 < -kEpsilon && d1 > kEpsilon)) {
			const bool frontFirst = d0 > 0.0f;
			const zoxVec5& f = frontFirst ? points[i] : points[next];
			const zoxVec5& k = frontFirst ? points[next] : points[i];
			const float df = frontFirst ? d0 : d1;
			const float dk = frontFirst ? d1 : d0;
			const zoxVec5 cut = f.Lerp(k, df / (df - dk));
			parts.front.push_back(cut);
			parts.back.push_back(cut);
		}
	}
	return parts;
}

std::vector<zoxVec5> ReferenceClip(const std::vector<zoxVec5>& points, const zoxPlane& plane) {
	return ReferenceSplit(points, plane).front;
}

void BM_PolygonSplit_zoxPolygon(benchmark::State& state) {
	const zoxPolygon polygon = EnginePolygon(RegularPolygon(int(state.range(0))));
	const std::vector<zoxPlane> planes = CuttingPlanes();
	zoxSharedPtr<zoxPolygon> front;
	zoxSharedPtr<zoxPolygon> back;
	for (auto _ : state) {
		for (const zoxPlane& plane : planes) {
			benchmark::DoNotOptimize(polygon.Split(plane, front, back, kEpsilon));
			benchmark::DoNotOptimize(front.Get());
			benchmark::DoNotOptimize(back.Get());
		}
	}
	state.SetItemsProcessed(state.iterations() * kPlaneCount);
}
BENCHMARK(BM_PolygonSplit_zoxPolygon)->Arg(4)->Arg(8)->Arg(32);

void BM_PolygonSplit_Reference(benchmark::State& state) {
	const std::vector<zoxVec5> polygon = RegularPolygon(int(state.range(0)));
	const std::vector<zoxPlane> planes = CuttingPlanes();
	for (auto _ : state) {
		for (const zoxPlane& plane : planes) {
			ReferenceParts parts = ReferenceSplit(polygon, plane);
			benchmark::DoNotOptimize(parts.front.data());
			benchmark::DoNotOptimize(parts.back.data());
		}
	}
	state.SetItemsProcessed(state.iterations() * kPlaneCount);
}
BENCHMARK(BM_PolygonSplit_Reference)->Arg(4)->Arg(8)->Arg(32);

// A clip works in place, so each cut starts from a fresh copy on both sides.
void BM_PolygonClip_zoxPolygon(benchmark::State& state) {
	const zoxPolygon polygon = EnginePolygon(RegularPolygon(int(state.range(0))));
	const std::vector<zoxPlane> planes = CuttingPlanes();
	for (auto _ : state) {
		for (const zoxPlane& plane : planes) {
			zoxPolygon copy(polygon);
			benchmark::DoNotOptimize(copy.Clip(plane, false, kEpsilon));
		}
	}
	state.SetItemsProcessed(state.iterations() * kPlaneCount);
}
BENCHMARK(BM_PolygonClip_zoxPolygon)->Arg(4)->Arg(8)->Arg(32);

void BM_PolygonClip_Reference(benchmark::State& state) {
	const std::vector<zoxVec5> polygon = RegularPolygon(int(state.range(0)));
	const std::vector<zoxPlane> planes = CuttingPlanes();
	for (auto _ : state) {
		for (const zoxPlane& plane : planes) {
			std::vector<zoxVec5> copy(polygon);
			std::vector<zoxVec5> clipped = ReferenceClip(copy, plane);
			benchmark::DoNotOptimize(clipped.data());
		}
	}
	state.SetItemsProcessed(state.iterations() * kPlaneCount);
}
BENCHMARK(BM_PolygonClip_Reference)->Arg(4)->Arg(8)->Arg(32);

}

} // namespace PolygonBench
