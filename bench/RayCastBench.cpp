// The ray cast against a brute-force reference, and object movement against
// the ray cast.
//
// zoxMorvaneRayCast::Trace walks the collision trees through the portals; the
// reference tests every wall triangle of every group the segment can reach
// (the groups joined to the start group through portals) and pulls the
// nearest hit back off its wall as the cast does. Both answer the same 256
// segments (checked before measuring: hit or miss and the hit point).
// Argument 0: the box with a pillar; argument 1: the chain of three rooms.
// BM_RayCastTreeWalkOnly times the start group's tree alone on the same
// segments, the part of the cast that the walk is.
//
// MoveObject casts nine feeler rays per call; BM_MoveObject reports its time
// in Trace calls (trace_calls, measured on the same feeler rays by
// BM_MoveObjectFeelerTraces, run first) and its allocations per call, which
// must be none.
#include "BenchHelpers.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "support/CollisionLevels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

int64_t zoxBenchAllocationsBegin();
int64_t zoxBenchAllocationsEnd();

namespace RayCastBench {

namespace {

constexpr int kSegments = 256;
constexpr int kMovers = 64;

struct triangle_s {
	zoxVec3 a;
	zoxVec3 edge1;
	zoxVec3 edge2;
	zoxVec3 normal;
};

struct segment_s {
	zoxVec3 start;
	zoxVec3 end;
	uint32_t group;
};

struct fixture_s {
	CollisionLevels::layout_s layout;
	zoxMorvaneLevel level;
	std::vector<std::vector<triangle_s>> walls;
	std::vector<segment_s> segments;
	std::string error;
};

float Next(uint32_t& seed) {
	seed = seed * 1664525u + 1013904223u;
	return static_cast<float>(seed >> 8) / 16777216.0f;
}

bool InsideAnyPillar(const CollisionLevels::layout_s& layout, const zoxVec3& p, float margin) {
	for (const CollisionLevels::room_s& room : layout.rooms) {
		for (const zoxBound& pillar : room.pillars) {
			if (p.x > pillar.m_vMin.x - margin && p.x < pillar.m_vMax.x + margin && p.y > pillar.m_vMin.y - margin &&
				p.y < pillar.m_vMax.y + margin) {
				return true;
			}
		}
	}
	return false;
}

// The room holding p at least margin inside its box; -1 when none.
int RoomOf(const CollisionLevels::layout_s& layout, const zoxVec3& p, float margin) {
	for (size_t g = 0; g < layout.rooms.size(); ++g) {
		const zoxBound& box = layout.rooms[g].box;
		if (p.x > box.m_vMin.x + margin && p.x < box.m_vMax.x - margin && p.y > box.m_vMin.y + margin &&
			p.y < box.m_vMax.y - margin && p.z > box.m_vMin.z + margin && p.z < box.m_vMax.z - margin) {
			return static_cast<int>(g);
		}
	}
	return -1;
}

std::unique_ptr<fixture_s> BuildFixture(int64_t kind) {
	std::unique_ptr<fixture_s> fixture(new fixture_s());
	fixture->layout = kind == 0 ? CollisionLevels::BoxWithPillar() : CollisionLevels::ChainOfThreeRooms();
	fixture->error = CollisionLevels::Build(fixture->level, fixture->layout);
	for (uint32_t g = 0; g < fixture->layout.rooms.size(); ++g) {
		std::vector<triangle_s> triangles;
		const zoxBSPRoomPolygons::room_s room = CollisionLevels::Polygons(fixture->layout, g);
		for (const zoxSharedPtr<zoxPolygon>& wall : room.walls) {
			const zoxPolygon& polygon = *wall;
			const auto corner = [&](uint32_t i) { return zoxVec3(polygon[i].x, polygon[i].y, polygon[i].z); };
			for (uint32_t i = 2; i < polygon.NumPoints(); ++i) {
				triangle_s t;
				t.a = corner(0);
				t.edge1 = corner(i - 1) - t.a;
				t.edge2 = corner(i) - t.a;
				t.normal = t.edge1.Cross(t.edge2);
				t.normal *= 1.0f / std::sqrt(t.normal.UnitSq());
				triangles.push_back(t);
			}
		}
		fixture->walls.push_back(triangles);
	}
	// Starts in open space, clear of every plane by a few units; ends
	// anywhere around the rooms, a unit off the planes.
	zoxBound all = fixture->layout.rooms.front().box;
	for (const CollisionLevels::room_s& room : fixture->layout.rooms) {
		all.m_vMin.x = std::fmin(all.m_vMin.x, room.box.m_vMin.x);
		all.m_vMax.x = std::fmax(all.m_vMax.x, room.box.m_vMax.x);
	}
	const zoxVec3 size = all.m_vMax - all.m_vMin;
	uint32_t seed = 4242;
	while (fixture->segments.size() < static_cast<size_t>(kSegments)) {
		const zoxVec3 start(all.m_vMin.x + Next(seed) * size.x, all.m_vMin.y + Next(seed) * size.y,
			all.m_vMin.z + Next(seed) * size.z);
		const zoxVec3 end(all.m_vMin.x - 256.0f + Next(seed) * (size.x + 512.0f),
			all.m_vMin.y - 256.0f + Next(seed) * (size.y + 512.0f), all.m_vMin.z + 1.0f + Next(seed) * (size.z - 2.0f));
		const int room = RoomOf(fixture->layout, start, 4.0f);
		if (room < 0 || InsideAnyPillar(fixture->layout, start, 4.0f)) {
			continue;
		}
		fixture->segments.push_back({start, end, static_cast<uint32_t>(room)});
	}
	return fixture;
}

fixture_s& Fixture(int64_t kind) {
	static std::unique_ptr<fixture_s> fixtures[2];
	if (!fixtures[kind]) {
		fixtures[kind] = BuildFixture(kind);
	}
	return *fixtures[kind];
}

// The groups joined to group through portals, group first.
std::vector<uint32_t> Reachable(const zoxMorvaneLevel& level, uint32_t group) {
	std::vector<uint32_t> order = {group};
	std::set<uint32_t> seen = {group};
	for (size_t i = 0; i < order.size(); ++i) {
		for (const bspPortal_t& portal : level.m_portalHeader.groups[order[i]].portals) {
			if (seen.insert(portal.destination).second) {
				order.push_back(portal.destination);
			}
		}
	}
	return order;
}

// Every wall triangle of the reachable groups, facing the segment; the
// nearest hit pulled back as the cast pulls it back.
bool BruteForce(const fixture_s& fixture, const std::vector<uint32_t>& groups, const segment_s& segment,
	zoxVec3& hitPoint) {
	const zoxVec3 delta = segment.end - segment.start;
	float nearest = 1.0f;
	const triangle_s* hit = nullptr;
	for (uint32_t g : groups) {
		for (const triangle_s& t : fixture.walls[g]) {
			if (delta.Dot(t.normal) >= 0.0f) {
				continue;
			}
			const zoxVec3 p = delta.Cross(t.edge2);
			const float det = t.edge1.Dot(p);
			const float inverse = 1.0f / det;
			const zoxVec3 s = segment.start - t.a;
			const float u = s.Dot(p) * inverse;
			if (u < 0.0f || u > 1.0f) {
				continue;
			}
			const zoxVec3 q = s.Cross(t.edge1);
			const float v = delta.Dot(q) * inverse;
			if (v < 0.0f || u + v > 1.0f) {
				continue;
			}
			const float f = t.edge2.Dot(q) * inverse;
			if (f >= 0.0f && f < nearest) {
				nearest = f;
				hit = &t;
			}
		}
	}
	if (!hit) {
		hitPoint = segment.end;
		return false;
	}
	const float length = std::sqrt(delta.UnitSq());
	const zoxVec3 dir = delta * (1.0f / length);
	const float travelled = nearest * length;
	const float back = -zoxMorvaneRayCast::PULL_BACK / hit->normal.Dot(dir);
	hitPoint = travelled > back ? segment.start + dir * (travelled - back) : segment.start;
	return true;
}

// Installs the fixture's level while it lives.
class ScopedInstall {
public:
	explicit ScopedInstall(fixture_s& fixture) { zoxMorvaneGame::GetLevel().Reset(&fixture.level); }
	~ScopedInstall() { zoxMorvaneGame::GetLevel().Release(); }
	ScopedInstall(const ScopedInstall&) = delete;
	ScopedInstall& operator=(const ScopedInstall&) = delete;
};

bool Agree(fixture_s& fixture, benchmark::State& state) {
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return false;
	}
	for (const segment_s& segment : fixture.segments) {
		zoxMorvaneRayCast ray;
		zoxVec3 reference;
		const bool traced = ray.Trace(segment.start, segment.end, segment.group, nullptr, 0, nullptr);
		const bool brute = BruteForce(fixture, Reachable(fixture.level, segment.group), segment, reference);
		const float tolerance = 0.1f + 0.003f * std::sqrt((segment.end - segment.start).UnitSq());
		if (traced != brute || std::sqrt((ray.hitPoint - reference).UnitSq()) > tolerance) {
			state.SkipWithError("the cast and the brute force disagree");
			return false;
		}
	}
	return true;
}

void BM_RayCastTrace(benchmark::State& state) {
	fixture_s& fixture = Fixture(state.range(0));
	ScopedInstall install(fixture);
	if (!Agree(fixture, state)) {
		return;
	}
	for (auto _ : state) {
		for (const segment_s& segment : fixture.segments) {
			zoxMorvaneRayCast ray;
			benchmark::DoNotOptimize(ray.Trace(segment.start, segment.end, segment.group, nullptr, 0, nullptr));
			benchmark::DoNotOptimize(ray.hitPoint);
		}
	}
	state.SetItemsProcessed(state.iterations() * kSegments);
}

void BM_RayCastBruteForce(benchmark::State& state) {
	fixture_s& fixture = Fixture(state.range(0));
	ScopedInstall install(fixture);
	if (!Agree(fixture, state)) {
		return;
	}
	// The reachable groups are known before the pass, as the tree walk knows its portals.
	std::vector<std::vector<uint32_t>> reachable;
	for (const segment_s& segment : fixture.segments) {
		reachable.push_back(Reachable(fixture.level, segment.group));
	}
	for (auto _ : state) {
		for (size_t i = 0; i < fixture.segments.size(); ++i) {
			zoxVec3 point;
			benchmark::DoNotOptimize(BruteForce(fixture, reachable[i], fixture.segments[i], point));
			benchmark::DoNotOptimize(point);
		}
	}
	state.SetItemsProcessed(state.iterations() * kSegments);
}

// The start group's collision tree alone on the same segments: the share of
// the cast that is the tree walk (the rest is the portal test, the pull-back
// and the objects). It walks no portals, so it is not the cast's answer on the
// chain.
void BM_RayCastTreeWalkOnly(benchmark::State& state) {
	fixture_s& fixture = Fixture(state.range(0));
	ScopedInstall install(fixture);
	if (!Agree(fixture, state)) {
		return;
	}
	const zoxStaticArray<bspTree_s>& trees = fixture.level.m_bspHeader.trees;
	for (auto _ : state) {
		for (const segment_s& segment : fixture.segments) {
			bspTreeTraceResult_s result;
			benchmark::DoNotOptimize(trees[segment.group].Trace(result, segment.start, segment.end, 0.0f));
			benchmark::DoNotOptimize(result.hitPoint);
		}
	}
	state.SetItemsProcessed(state.iterations() * kSegments);
}

BENCHMARK(BM_RayCastTrace)->Arg(0)->Arg(1);
BENCHMARK(BM_RayCastBruteForce)->Arg(0)->Arg(1);
BENCHMARK(BM_RayCastTreeWalkOnly)->Arg(0)->Arg(1);

// Movement ---------------------------------------------------------------------------

struct mover_s {
	zoxVec3 position;
	zoxVec3 velocity;
};

std::vector<mover_s> Movers(const fixture_s& fixture) {
	std::vector<mover_s> movers;
	uint32_t seed = 777;
	while (movers.size() < static_cast<size_t>(kMovers)) {
		const zoxBound& box = fixture.layout.rooms.front().box;
		const zoxVec3 size = box.m_vMax - box.m_vMin;
		const zoxVec3 position(box.m_vMin.x + Next(seed) * size.x, box.m_vMin.y + Next(seed) * size.y,
			box.m_vMin.z + Next(seed) * size.z);
		if (RoomOf(fixture.layout, position, 20.0f) != 0 || InsideAnyPillar(fixture.layout, position, 20.0f)) {
			continue;
		}
		// 20 to 80 units a tick, mostly level.
		zoxVec3 velocity(Next(seed) - 0.5f, Next(seed) - 0.5f, (Next(seed) - 0.5f) * 0.2f);
		velocity *= (20.0f + 60.0f * Next(seed)) / std::sqrt(velocity.UnitSq());
		movers.push_back({position, velocity});
	}
	return movers;
}

double s_traceSeconds = 0.0;
constexpr float kMoverRadius = 16.0f;

void BM_MoveObjectFeelerTraces(benchmark::State& state) {
	fixture_s& fixture = Fixture(0);
	ScopedInstall install(fixture);
	const std::vector<mover_s> movers = Movers(fixture);
	std::vector<segment_s> rays;
	for (const mover_s& mover : movers) {
		const float length = std::sqrt(mover.velocity.UnitSq());
		const zoxMorvaneFeelerRay feelers(mover.position, mover.velocity * (1.0f / length), kMoverRadius, length);
		for (const zoxMorvaneFeelerRay::ray_s& ray : feelers.rays) {
			rays.push_back({ray.start, ray.end, 0});
		}
	}
	const double seconds = TimePasses(state, [&] {
		for (const segment_s& ray : rays) {
			zoxMorvaneRayCast cast;
			benchmark::DoNotOptimize(cast.Trace(ray.start, ray.end, ray.group, nullptr, 0, nullptr));
		}
	});
	s_traceSeconds = seconds / static_cast<double>(rays.size());
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}

void BM_MoveObject(benchmark::State& state) {
	fixture_s& fixture = Fixture(0);
	ScopedInstall install(fixture);
	const std::vector<mover_s> movers = Movers(fixture);
	zoxRefCountPtr<zoxMorvaneObject> object(new zoxMorvaneObject());
	object->m_fRadius = kMoverRadius;
	collisionResult_s result;
	auto pass = [&] {
		for (const mover_s& mover : movers) {
			object->m_vOrigin = mover.position;
			object->m_vVelocity = mover.velocity;
			object->m_vAxisSpeeds = mover.velocity;
			object->m_vPush = zoxVec3();
			benchmark::DoNotOptimize(zoxMorvaneGame::MoveObject(result, object.Get(), kMoverRadius, 1.0f, true));
		}
	};
	pass();
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, pass);
	const int64_t allocations = zoxBenchAllocationsEnd();
	object = nullptr;
	if (begun < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	if (allocations != 0) {
		state.SkipWithError("MoveObject allocates");
		return;
	}
	state.counters["allocs/call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
	if (s_traceSeconds > 0.0) {
		state.counters["trace_calls"] = seconds / kMovers / s_traceSeconds;
	}
	state.SetItemsProcessed(state.iterations() * kMovers);
}

BENCHMARK(BM_MoveObjectFeelerTraces);
BENCHMARK(BM_MoveObject);

}

} // namespace RayCastBench
