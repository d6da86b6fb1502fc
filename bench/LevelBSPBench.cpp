// The level's collision trees against a brute-force pass over the same
// planes: bspTree_s::Trace and bspNode_s::PointInside on trees the BSP
// compiler built and the game's reader read back, and a reference that tests
// every wall plane of the room and every side plane of each pillar (a pillar
// is solid where a point is behind all four of its sides; a sweep enters it
// where it is behind all four sides moved out by the radius).
//
// The sweeps are rays (radius 0), the line-of-fire and line-of-sight casts
// that dominate play: there both sides answer exactly the same question. (A
// sphere swept through a tree by moving its planes out has no bevels at
// convex corners, so near a corner it stops where a brute-force sweep would
// pass; no reference without the tree answers that.) Ends stay a unit clear
// of every plane, so no sweep lies in a plane by accident.
//
// Argument 0: a convex room (a box, six planes); argument 1: the same box
// with 64 pillars (8 × 8). Each iteration is one pass over a fixed set of
// 256 points or 256 segments in the room; both sides answer the same
// questions (checked before measuring).
#include "ScopedFolder.h"

#include "game/level/zoxMorvaneLevelBSP.h"
#include "zoxBSPRoomPolygons.h"
#include "zoxMorvaneBSPCompiler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace LevelBSPBench {

namespace {

constexpr float kSize = 4096.0f;
constexpr float kHeight = 512.0f;
constexpr float kPillar = 160.0f;
constexpr float kRadius = 0.0f;
constexpr int kQueries = 256;

struct brush_s {
	// Planes facing out of the solid (into open space).
	std::vector<zoxPlane> planes;
};

struct roomFixture_s {
	bspHeader_s collision;
	// Open space is in front of every wall.
	std::vector<zoxPlane> walls;
	std::vector<brush_s> pillars;
	std::vector<zoxVec3> points;
	std::vector<std::pair<zoxVec3, zoxVec3>> segments;
};

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

float Next(uint32_t& state) {
	state = state * 1664525u + 1013904223u;
	return static_cast<float>(state >> 8) / 16777216.0f;
}

bool BruteInside(const roomFixture_s& room, const zoxVec3& p) {
	constexpr float epsilon = zoxMorvaneLevelBSP::PLANE_EPSILON;
	for (const zoxPlane& wall : room.walls) {
		if (wall.Distance(p) < -epsilon) {
			return false;
		}
	}
	for (const brush_s& pillar : room.pillars) {
		bool inside = true;
		for (const zoxPlane& side : pillar.planes) {
			if (side.Distance(p) >= -epsilon) {
				inside = false;
				break;
			}
		}
		if (inside) {
			return false;
		}
	}
	return true;
}

// The fraction of the sweep where the sphere first meets solid; 1 for none.
float BruteSweep(const roomFixture_s& room, const zoxVec3& start, const zoxVec3& end) {
	float first = 1.0f;
	for (const zoxPlane& wall : room.walls) {
		const float s1 = wall.Distance(start) - kRadius;
		const float s2 = wall.Distance(end) - kRadius;
		if (s1 >= 0.0f && s2 < 0.0f) {
			first = std::fmin(first, s1 / (s1 - s2));
		}
	}
	for (const brush_s& pillar : room.pillars) {
		float enter = 0.0f;
		float leave = 1.0f;
		bool entered = false;
		bool missed = false;
		for (const zoxPlane& side : pillar.planes) {
			const float s1 = side.Distance(start) - kRadius;
			const float s2 = side.Distance(end) - kRadius;
			if (s1 >= 0.0f && s2 >= 0.0f) {
				missed = true;
				break;
			}
			if (s1 < 0.0f && s2 < 0.0f) {
				continue;
			}
			const float t = s1 / (s1 - s2);
			if (s1 >= 0.0f) {
				enter = std::fmax(enter, t);
				entered = true;
			} else {
				leave = std::fmin(leave, t);
			}
		}
		if (!missed && entered && enter <= leave) {
			first = std::fmin(first, enter);
		}
	}
	return first;
}

bool ClearOfBands(const roomFixture_s& room, const zoxVec3& p) {
	auto clear = [&p](const zoxPlane& plane) {
		const float distance = plane.Distance(p);
		return distance < -1.0f || distance > 1.0f;
	};
	for (const zoxPlane& wall : room.walls) {
		if (!clear(wall)) {
			return false;
		}
	}
	for (const brush_s& pillar : room.pillars) {
		for (const zoxPlane& side : pillar.planes) {
			if (!clear(side)) {
				return false;
			}
		}
	}
	return true;
}

std::unique_ptr<roomFixture_s> BuildRoom(bool pillars) {
	std::unique_ptr<roomFixture_s> room(new roomFixture_s());
	zoxBSPRoomPolygons::room_s polygons;
	zoxBSPRoomPolygons::AddPillarRoom(polygons, kSize, kHeight, pillars ? 8 : 0, kPillar);
	zoxMorvaneBSPCompiler compiler(1);
	zoxBSPRoomPolygons::AddToCompiler(compiler, 0, polygons);
	compiler.BuildBSP();
	const scopedFolder_t folder(std::filesystem::temp_directory_path() /
		("zox_bsp_bench_" + std::to_string(::getpid())));
	const std::filesystem::path bspPath = folder.Path() / "room.bsp";
	compiler.WriteBSPFile(bspPath.c_str());
	const std::vector<uint8_t> bsp = ReadAll(bspPath);
	zoxStr error;
	zoxMorvaneLevelBSP::ParseBSPFile(bsp.data(), bsp.size(), "room.bsp", room->collision, error);

	// The room's walls are its first six polygons; each pillar's four sides follow.
	for (uint32_t i = 0; i < 6; ++i) {
		room->walls.push_back(polygons.walls[i]->GetPlane());
	}
	for (uint32_t i = 6; i + 3 < polygons.walls.Length(); i += 4) {
		brush_s pillar;
		for (uint32_t j = 0; j < 4; ++j) {
			pillar.planes.push_back(polygons.walls[i + j]->GetPlane());
		}
		room->pillars.push_back(pillar);
	}

	uint32_t seed = 12345;
	while (room->points.size() < kQueries) {
		room->points.push_back({Next(seed) * kSize, Next(seed) * kSize, 1.0f + Next(seed) * (kHeight - 2.0f)});
	}
	// Sweeps start in open space; both ends stay clear of every plane's band.
	while (room->segments.size() < kQueries) {
		const zoxVec3 start(Next(seed) * kSize, Next(seed) * kSize, Next(seed) * kHeight);
		const zoxVec3 end(Next(seed) * kSize, Next(seed) * kSize, Next(seed) * kHeight);
		if (BruteInside(*room, start) && ClearOfBands(*room, start) && ClearOfBands(*room, end)) {
			room->segments.push_back({start, end});
		}
	}
	return room;
}

const roomFixture_s& Room(int64_t kind) {
	static std::unique_ptr<roomFixture_s> rooms[2];
	if (!rooms[kind]) {
		rooms[kind] = BuildRoom(kind == 1);
	}
	return *rooms[kind];
}

// Both sides agree before either is timed.
bool Agree(const roomFixture_s& room) {
	const bspTree_s& tree = room.collision.trees[0];
	for (const zoxVec3& p : room.points) {
		if (tree.nodes[0].PointInside(p) != BruteInside(room, p)) {
			return false;
		}
	}
	for (const auto& segment : room.segments) {
		bspTreeTraceResult_s result;
		const bool hit = tree.Trace(result, segment.first, segment.second, kRadius);
		const float fraction = BruteSweep(room, segment.first, segment.second);
		if (hit != (fraction < 1.0f)) {
			return false;
		}
		const float length = std::sqrt((segment.second - segment.first).UnitSq());
		if (hit && std::fabs(result.distance - fraction * length) > 0.01f * length + 1.0f) {
			return false;
		}
	}
	return true;
}

void BM_LevelBSPPointInside_Tree(benchmark::State& state) {
	const roomFixture_s& room = Room(state.range(0));
	if (!room.collision.loaded || !Agree(room)) {
		state.SkipWithError("tree and brute force disagree");
		return;
	}
	const bspNode_s& root = room.collision.trees[0].nodes[0];
	for (auto _ : state) {
		int inside = 0;
		for (const zoxVec3& p : room.points) {
			inside += root.PointInside(p) ? 1 : 0;
		}
		benchmark::DoNotOptimize(inside);
	}
	state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_LevelBSPPointInside_Tree)->Arg(0)->Arg(1);

void BM_LevelBSPPointInside_BruteForce(benchmark::State& state) {
	const roomFixture_s& room = Room(state.range(0));
	for (auto _ : state) {
		int inside = 0;
		for (const zoxVec3& p : room.points) {
			inside += BruteInside(room, p) ? 1 : 0;
		}
		benchmark::DoNotOptimize(inside);
	}
	state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_LevelBSPPointInside_BruteForce)->Arg(0)->Arg(1);

void BM_LevelBSPTrace_Tree(benchmark::State& state) {
	const roomFixture_s& room = Room(state.range(0));
	if (!room.collision.loaded || !Agree(room)) {
		state.SkipWithError("tree and brute force disagree");
		return;
	}
	const bspTree_s& tree = room.collision.trees[0];
	for (auto _ : state) {
		float total = 0.0f;
		for (const auto& segment : room.segments) {
			bspTreeTraceResult_s result;
			tree.Trace(result, segment.first, segment.second, kRadius);
			total += result.distance;
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_LevelBSPTrace_Tree)->Arg(0)->Arg(1);

void BM_LevelBSPTrace_BruteForce(benchmark::State& state) {
	const roomFixture_s& room = Room(state.range(0));
	for (auto _ : state) {
		float total = 0.0f;
		for (const auto& segment : room.segments) {
			// The length only for a hit, as the tree does.
			const float fraction = BruteSweep(room, segment.first, segment.second);
			if (fraction < 1.0f) {
				total += fraction * (segment.second - segment.first).Unit();
			}
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_LevelBSPTrace_BruteForce)->Arg(0)->Arg(1);

}

} // namespace LevelBSPBench
