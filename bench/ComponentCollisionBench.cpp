// A componented model's ray trace against a brute-force reference.
//
// The model: a root hull and three child hulls, each a 200-unit box with its
// six sides, the children moved 250, 500 and 750 units along x by their
// tracks. zoxMorvaneComponentedObject::Raytrace turns each segment into
// every component's space and clips it against the zone's sides; the
// reference clips the same segment against the four boxes placed in the
// world (slabs), with the trace's rules: a box is hit where the segment
// enters it, a segment starting and ending inside one is stopped at once,
// one leaving it is not stopped by it. Both answer the same 256 segments
// (checked before measuring: hit or miss and the fraction); the trace must
// allocate nothing.
#include "BenchHelpers.h"

#include "game/model/zoxMorvaneCOBFile.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/framework/zoxMorvaneObject.h"
#include "zoxCOBWriter.h"
#include "zoxCOBZones.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ComponentCollisionBench {

namespace {

constexpr int kSegments = 256;
constexpr float kHalf = 100.0f;
const float kOffsets[] = {0.0f, 250.0f, 500.0f, 750.0f};

struct segment_s {
	zoxVec3 start;
	zoxVec3 end;
};

struct fixture_s {
	zoxMorvaneObject owner;
	std::unique_ptr<zoxMorvaneComponentedObject> model = std::make_unique<zoxMorvaneComponentedObject>();
	std::vector<segment_s> segments;
	std::string error;
};

float Next(uint32_t& seed) {
	seed = seed * 1664525u + 1013904223u;
	return static_cast<float>(seed >> 8) / 16777216.0f;
}

std::unique_ptr<fixture_s> BuildFixture() {
	std::unique_ptr<fixture_s> fixture(new fixture_s());
	// The owner only lends the model a place; it lives as long as the program,
	// outside the tagged heaps, so it leaves the game's list: a later
	// benchmark that empties the game would free it.
	fixture->owner.m_link.Remove();
	levelbuild::cobModel model;
	model.root.zones = {levelbuild::BoxZone({0, 0, 0}, {kHalf, kHalf, kHalf}, 2)};
	for (int child = 1; child < 4; ++child) {
		levelbuild::cobTrack place;
		place.type = 0;
		place.offset = {kOffsets[child], 0, 0};
		levelbuild::cobComponent component;
		component.tracks = {place};
		component.zones = {levelbuild::BoxZone({0, 0, 0}, {kHalf, kHalf, kHalf}, 2)};
		model.root.children.push_back(component);
	}
	const std::vector<uint8_t> bytes = levelbuild::WriteCOB(model);
	cobFileContents_s file;
	zoxStr error;
	if (zoxMorvaneCOBFile::Read(bytes.data(), bytes.size(), "bench.cob", file, error) != COB_OK) {
		fixture->error = error.c_str();
		return fixture;
	}
	zoxMorvaneComponentedObject& object = *fixture->model;
	object.m_root.m_pCOBOwner = &object;
	object.m_root.LoadFromFile(file.root);
	object.m_pOwner = &fixture->owner;
	fixture->owner.m_bounds = zoxBound(-kHalf, -kHalf, -kHalf, 750.0f + kHalf, kHalf, kHalf);
	object.Update(fixture->owner.m_vOrigin, 0.0f, 0, fixture->owner.m_bounds.Center());
	fixture->owner.m_bounds = zoxBound(-kHalf, -kHalf, -kHalf, 750.0f + kHalf, kHalf, kHalf);
	uint32_t seed = 977;
	while (fixture->segments.size() < static_cast<size_t>(kSegments)) {
		const auto point = [&seed]() {
			return zoxVec3(-300.0f + Next(seed) * 1350.0f, -300.0f + Next(seed) * 600.0f, -300.0f + Next(seed) * 600.0f);
		};
		const zoxVec3 start = point();
		fixture->segments.push_back({start, start + (point() - start) * 0.5f});
	}
	return fixture;
}

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (!fixture) {
		fixture = BuildFixture();
	}
	return *fixture;
}

bool Inside(const zoxBound& box, const zoxVec3& p) {
	return p.x >= box.m_vMin.x && p.x <= box.m_vMax.x && p.y >= box.m_vMin.y && p.y <= box.m_vMax.y &&
		p.z >= box.m_vMin.z && p.z <= box.m_vMax.z;
}

// The reference: the nearest entry into the four world boxes (1: none).
float Reference(const segment_s& segment) {
	float best = 1.0f;
	const zoxVec3 delta = segment.end - segment.start;
	for (float offset : kOffsets) {
		const zoxBound box(offset - kHalf, -kHalf, -kHalf, offset + kHalf, kHalf, kHalf);
		const bool startInside = Inside(box, segment.start);
		if (startInside) {
			if (Inside(box, segment.end)) {
				best = 0.0f;
			}
			continue;
		}
		float enter = 0.0f, leave = 1.0f;
		for (int axis = 0; axis < 3; ++axis) {
			if (delta[axis] == 0.0f) {
				if (segment.start[axis] < box.m_vMin[axis] || segment.start[axis] > box.m_vMax[axis]) {
					enter = 2.0f;
				}
				continue;
			}
			float t0 = (box.m_vMin[axis] - segment.start[axis]) / delta[axis];
			float t1 = (box.m_vMax[axis] - segment.start[axis]) / delta[axis];
			if (t0 > t1) {
				std::swap(t0, t1);
			}
			enter = std::fmax(enter, t0);
			leave = std::fmin(leave, t1);
		}
		if (enter <= leave && enter < best) {
			best = enter;
		}
	}
	return best;
}

bool Agree(fixture_s& fixture) {
	for (const segment_s& segment : fixture.segments) {
		zoxMorvaneComponentedObject::cobTraceResult_t result;
		const bool hit = fixture.model->Raytrace(segment.start, segment.end, 0.0f, result);
		const float expected = Reference(segment);
		if (hit != (expected < 1.0f) || (hit && std::fabs(result.fraction - expected) > 1e-3f)) {
			return false;
		}
	}
	return true;
}

void BM_ComponentRaytrace(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	if (!Agree(fixture)) {
		state.SkipWithError("the trace and the brute force disagree");
		return;
	}
	int hits = 0;
	const int64_t counting = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, [&] {
		for (const segment_s& segment : fixture.segments) {
			zoxMorvaneComponentedObject::cobTraceResult_t result;
			hits += fixture.model->Raytrace(segment.start, segment.end, 0.0f, result) ? 1 : 0;
		}
	});
	const int64_t allocations = zoxBenchAllocationsEnd();
	benchmark::DoNotOptimize(hits);
	if (counting >= 0 && allocations > 0) {
		state.SkipWithError("the trace allocates");
		return;
	}
	state.counters["ns_per_trace"] = seconds * 1e9 / kSegments;
}
BENCHMARK(BM_ComponentRaytrace);

void BM_ComponentRaytraceReference(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	float sum = 0.0f;
	const double seconds = TimePasses(state, [&] {
		for (const segment_s& segment : fixture.segments) {
			sum += Reference(segment);
		}
	});
	benchmark::DoNotOptimize(sum);
	state.counters["ns_per_trace"] = seconds * 1e9 / kSegments;
}
BENCHMARK(BM_ComponentRaytraceReference);

}

} // namespace ComponentCollisionBench
