// The zone hull's segment test against a reference clipper:
// zoxMorvaneTriggerZoneArray::RayToHull, which tests every crossing point
// against the other planes, and a Cyrus-Beck clip of the segment against the
// same planes (one pass: the latest entry and the earliest exit), both over
// the same 256 segments through a hull. The segments keep clear of every
// plane and edge, where the two would differ only in how a touch counts, so
// they answer alike (checked before measuring).
//
// Argument: the hull's plane count (a box of 6, or a prism of 16 sides and
// its two caps, 18).
#include "game/level/zoxMorvaneTriggerArea.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ZoneHullBench {

namespace {

constexpr int kQueries = 256;

struct hullFixture_s {
	zoxMorvaneTriggerZoneArray zone;
	std::vector<zoxPlane> planes;
	std::vector<std::pair<zoxVec3, zoxVec3>> segments;
};

float Next(uint32_t& state) {
	state = state * 1664525u + 1013904223u;
	return static_cast<float>(state >> 8) / 16777216.0f;
}

// A prism of sides around the z axis, radius 100, from z -50 to 50, with
// its two caps; outward unit normals.
std::vector<zoxPlane> Prism(int sides) {
	std::vector<zoxPlane> planes;
	for (int i = 0; i < sides; ++i) {
		const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
		planes.emplace_back(std::cos(angle), std::sin(angle), 0.0f, -100.0f);
	}
	planes.emplace_back(0.0f, 0.0f, 1.0f, -50.0f);
	planes.emplace_back(0.0f, 0.0f, -1.0f, -50.0f);
	return planes;
}

zoneCollisionResult_s Clip(const std::vector<zoxPlane>& planes, const zoxVec3& a, const zoxVec3& b) {
	float enter = 0.0f;
	float leave = 1.0f;
	bool startIn = true;
	bool endIn = true;
	bool miss = false;
	for (const zoxPlane& plane : planes) {
		const float sa = plane.Distance(a);
		const float sb = plane.Distance(b);
		startIn = startIn && sa <= 0.0f;
		endIn = endIn && sb <= 0.0f;
		if (sa > 0.0f && sb > 0.0f) {
			miss = true;
		} else if (sa > 0.0f) {
			enter = std::fmax(enter, sa / (sa - sb));
		} else if (sb > 0.0f) {
			leave = std::fmin(leave, sa / (sa - sb));
		}
	}
	const bool hits = !miss && enter <= leave;
	zoneCollisionResult_s result;
	result.entered = !startIn && hits;
	result.exited = !endIn && hits;
	result.inside = startIn && endIn;
	return result;
}

bool Alike(const zoneCollisionResult_s& x, const zoneCollisionResult_s& y) {
	return x.entered == y.entered && x.exited == y.exited && x.inside == y.inside;
}

// Ends anywhere in a box twice the hull's size, kept a unit clear of every plane.
const hullFixture_s& Hull(int64_t planeCount) {
	static std::map<int64_t, std::unique_ptr<hullFixture_s>> fixtures;
	std::unique_ptr<hullFixture_s>& fixture = fixtures[planeCount];
	if (fixture) {
		return *fixture;
	}
	fixture = std::make_unique<hullFixture_s>();
	fixture->planes = planeCount == 6 ? std::vector<zoxPlane>{{1, 0, 0, -100}, {-1, 0, 0, -100}, {0, 1, 0, -100},
												{0, -1, 0, -100}, {0, 0, 1, -50}, {0, 0, -1, -50}}
									  : Prism(static_cast<int>(planeCount) - 2);
	fixture->zone.Init(fixture->planes.size());
	for (size_t p = 0; p < fixture->planes.size(); ++p) {
		fixture->zone.Plane(p) = fixture->planes[p];
	}
	uint32_t state = 12345;
	const auto point = [&] {
		for (;;) {
			const zoxVec3 p(Next(state) * 400.0f - 200.0f, Next(state) * 400.0f - 200.0f, Next(state) * 200.0f - 100.0f);
			bool clear = true;
			for (const zoxPlane& plane : fixture->planes) {
				clear = clear && std::fabs(plane.Distance(p)) > 1.0f;
			}
			if (clear) {
				return p;
			}
		}
	};
	while (fixture->segments.size() < kQueries) {
		const zoxVec3 a = point();
		fixture->segments.emplace_back(a, point());
	}
	return *fixture;
}

bool AllAlike(const hullFixture_s& hull) {
	for (const auto& segment : hull.segments) {
		zoneCollisionResult_s result;
		hull.zone.RayToHull(result, segment.first, segment.second);
		if (!Alike(result, Clip(hull.planes, segment.first, segment.second))) {
			return false;
		}
	}
	return true;
}

void BM_ZoneHull_RayToHull(benchmark::State& state) {
	const hullFixture_s& hull = Hull(state.range(0));
	if (!AllAlike(hull)) {
		state.SkipWithError("the hull test and the clipper disagree");
		return;
	}
	for (auto _ : state) {
		int count = 0;
		for (const auto& segment : hull.segments) {
			zoneCollisionResult_s result;
			count += hull.zone.RayToHull(result, segment.first, segment.second) ? 1 : 0;
		}
		benchmark::DoNotOptimize(count);
	}
	state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_ZoneHull_RayToHull)->Arg(6)->Arg(18);

void BM_ZoneHull_Reference(benchmark::State& state) {
	const hullFixture_s& hull = Hull(state.range(0));
	for (auto _ : state) {
		int count = 0;
		for (const auto& segment : hull.segments) {
			const zoneCollisionResult_s result = Clip(hull.planes, segment.first, segment.second);
			count += result.entered || result.exited || result.inside ? 1 : 0;
		}
		benchmark::DoNotOptimize(count);
	}
	state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_ZoneHull_Reference)->Arg(6)->Arg(18);

}

} // namespace ZoneHullBench
