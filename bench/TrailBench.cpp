// 300 trails of 32 edges behind live particles: one game tick of the trails
// (each lays an edge and drops its oldest, both through the pools) counted
// for heap allocations, and the recording of their drawing on a thread that
// records render commands, against writing the same vertices and indices
// into a plain array. The trail tick allocates nothing once the pools have
// grown.
#include "BenchHelpers.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/effects/trails/zoxTrailFile.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/effects/trails/zoxTrailRenderer.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "support/MemoryPakFiles.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace TrailBench {

namespace {

constexpr int TRAILS = 300;
// Nothing passes this count to the trails. Their length comes from the text in kTrail, so edgeTime
// there has to change along with it, or the per-vertex divisors below go wrong.
constexpr int EDGES = 32;
constexpr float PI = 3.14159265f;

// Two template points give each ring two vertices and each piece between neighbouring edges one
// quad. The huge totalTime keeps a trail from running out during a run.
const char* const kTrail = "trail { totalTime = 100000000 timeToFadeOut = 10 edgeTime = 32 startScale = 40 endScale = 80\n"
						   "edges [ 2 ] = { { point1 = { -1 0 0 } color1 = { 1 1 1 1 } point2 = { -1 0 0 } }\n"
						   "{ point1 = { 1 0 0 } color1 = { 1 1 1 1 } point2 = { 1 0 0 } } } }\n";
const char* const kParticle = "fx [ 1 ] = { typeID = 14\n"
							  "{ probability = 100 instances = 1 bProjectile = 1 frames = 100000000 scale = { 6 6 6 }\n"
							  "  direction = { 0 1 0 } trail_1 = \"trails/bench.trl\" }\n}\n";

// The particles, each with its trail grown to its steady length.
struct fixture_s {
	// Declared first and so destroyed last: the two definitions outlast the teardown in the
	// destructor.
	MemoryPakFiles files;
	std::vector<zoxParticle*> particles;

	fixture_s() {
		files.Set("trails/bench.trl", kTrail);
		files.Set("particles/benchtrail.prt", kParticle);
		zoxMorvaneGame::GetLevel().Reset();
		for (int i = 0; i < TRAILS; ++i) {
			// A grid of 20 columns and 15 rows, 40 units apart: particle 45 goes to (200, 400,
			// 80).
			particles.push_back(zoxGame::cParticleManager->SpawnParticle(zoxStr("particles/benchtrail.prt"), nullptr,
				zoxVec3(), zoxVec3(float(i % 20) * 40.0f, 400.0f, float(i / 20) * 40.0f), zoxQuat(0, 0, 0, 1), 0,
				nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER));
		}
		// 64 ticks, twice the edge count, let the trails both fill and start dropping edges before
		// measuring. With fewer, growth of the trails and pools would land in the timed ticks.
		for (int tick = 0; tick < 2 * EDGES; ++tick) {
			Tick();
		}
	}
	~fixture_s() {
		zoxGame::cParticleManager->KillAll();
		for (int i = 0; i < 3; ++i) {
			zoxGame::cLocal->UpdateGameObjects();
		}
		zoxGame::cTrailManager->Shutdown();
	}
	// The reference benchmark follows m_trails.NextNode() without a check, so it relies on the
	// empty lists being refused here.
	bool Valid() const {
		for (zoxParticle* particle : particles) {
			if (particle == nullptr || particle->m_trails.IsListEmpty()) {
				return false;
			}
		}
		return true;
	}
	// As the play loop: the objects, then the trails.
	void Tick() {
		for (zoxParticle* particle : particles) {
			particle->m_vOrigin.y += 4.0f;
		}
		zoxGame::cLocal->UpdateGameObjects();
		zoxGame::cTrailManager->UpdateTrails();
	}
};

// Only Tick is timed and counted; building the fixture stays outside the loop.
void BM_TrailTick(benchmark::State& state) {
	fixture_s fixture;
	if (!fixture.Valid()) {
		state.SkipWithError("the trails did not spawn");
		return;
	}
	double seconds = 0.0;
	int64_t allocations = 0;
	for (auto _ : state) {
		// A negative result ends the run with an error, since a count that sees nothing would pass
		// for a tick without allocations.
		if (zoxBenchAllocationsBegin() < 0) {
			state.SkipWithError("the allocation counter does not see this program's allocations");
			return;
		}
		const double start = ThreadSeconds();
		fixture.Tick();
		seconds += ThreadSeconds() - start;
		allocations += zoxBenchAllocationsEnd();
	}
	state.counters["ns/trail"] = seconds * 1e9 / (double(state.iterations()) * TRAILS);
	state.counters["allocs/tick"] = double(allocations) / double(state.iterations());
}

// Both drawing benchmarks take their view from here, so culling and near fading work from the same
// eye at the same size. The matrices and clip planes are made last, after the size, field of view
// and origin are set.
zoxRenderView BenchView() {
	zoxRenderView view;
	view.SetWidthHeight(1280, 720);
	view.SetFOV(90.0f);
	view.m_vOrigin = zoxVec3(400, -600, 400);
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

void BM_TrailRecord(benchmark::State& state) {
	fixture_s fixture;
	if (!fixture.Valid()) {
		state.SkipWithError("the trails did not spawn");
		return;
	}
	zoxRenderCommandList& commandList = *zoxRender::cCommands;
	if (!commandList.IsInitialised()) {
		commandList.Init();
	}
	zoxCvar* recording = zox::cCvars->Get("r_gameThreadRenderCommands");
	if (recording == nullptr) {
		state.SkipWithError("no r_gameThreadRenderCommands");
		return;
	}
	const bool wasRecording = recording->GetBool();
	// The early exits all lie above this line, so a skipped run never leaves the setting forced.
	recording->Force("1");
	commandList.UpdateEnableStatus();
	zoxRenderView view = BenchView();
	double seconds = 0.0;
	int64_t commands = 0;
	for (auto _ : state) {
		commandList.Swap();
		zoxTrailRenderer::commandList_t recorded;
		// Recording happens off the main thread, as on the game thread.
		std::thread game([&] {
			zoxTrailRenderer::trailLists_t lists;
			for (zoxParticle* particle : fixture.particles) {
				*lists.GetNewItem() = &particle->m_trails;
			}
			// The clock is read inside the recording thread, around DrawTrails alone; starting the
			// thread and gathering the lists are not counted. The sum is read by the main thread
			// only after the join.
			const double start = ThreadSeconds();
			zoxTrailRenderer::DrawTrails(view, lists, recorded);
			seconds += ThreadSeconds() - start;
		});
		game.join();
		// The destructor is called by hand without a delete: this ends each command's life but
		// does not release its storage. Null entries are neither counted nor destroyed.
		recorded.ForEach([&](zoxRenderCommandBase* command) {
			commands += command != nullptr ? 1 : 0;
			if (command != nullptr) {
				command->~zoxRenderCommandBase();
			}
		});
	}
	recording->Force(wasRecording ? "1" : "0");
	commandList.UpdateEnableStatus();
	commandList.Swap();
	// 32 edges make 31 pieces, each with two rings of two points: 300 * 31 * 2 * 2 = 37,200
	// vertices a pass. The reference divides by the same figure, so the two ns/vertex values
	// compare directly.
	const double vertices = double(state.iterations()) * TRAILS * (EDGES - 1) * 2 * 2;
	state.counters["ns/vertex"] = seconds * 1e9 / vertices;
	state.counters["commands/pass"] = double(commands) / double(state.iterations());
}

// The same rings written straight into arrays: per pair of edges the two
// rings of the two templates, faded by age, and the quad's six indices.
void BM_ReferenceTrailVertices(benchmark::State& state) {
	fixture_s fixture;
	if (!fixture.Valid()) {
		state.SkipWithError("the trails did not spawn");
		return;
	}
	const trailInfo_s& info = *fixture.particles[0]->m_trails.NextNode()->Owner()->m_pInfo;
	// The writes below are unchecked. With two template points a piece takes 4 vertices and 6
	// indices, so there is room for 64 pieces a trail; more points or longer trails need larger
	// arrays.
	std::vector<batchedVertex_s> vertices(size_t(TRAILS) * EDGES * 4 * 2);
	std::vector<uint32_t> indices(size_t(TRAILS) * EDGES * 6 * 2);
	const zoxRenderView view = BenchView();
	double seconds = 0.0;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		size_t v = 0, k = 0;
		for (zoxParticle* particle : fixture.particles) {
			const zoxTrail& trail = *particle->m_trails.NextNode()->Owner();
			uint32_t base = 0;
			for (const zoxTrailEdge* a = trail.Newest(); a != nullptr; a = trail.Previous(a)) {
				const zoxTrailEdge* b = trail.Previous(a);
				// The last edge has no partner, and the first edge whose display age is not
				// positive ends the whole trail.
				if (b == nullptr || a->DisplayAge() <= 0.0f || b->DisplayAge() <= 0.0f) {
					break;
				}
				// A piece is kept if either end passes. A culled one is only skipped, as a later
				// piece may be in view again.
				if (!view.TestSphere(a->m_vOrigin, info.startScale + 128.0f) &&
					!view.TestSphere(b->m_vOrigin, info.startScale + 128.0f)) {
					continue;
				}
				// A cosine ease: 1 at display age 0, 0.5 at half of edgeTime and 0 at edgeTime. At
				// 0 a point has its start shape and colour, at 1 its end ones.
				const auto lerp = [&](const zoxTrailEdge* edge) {
					return 0.5f + 0.5f * std::cos(PI * edge->DisplayAge() / info.edgeTime);
				};
				const auto point = [&](const zoxTrailEdge* edge, float u, uint32_t i) {
					const trailEdge_t& shape = info.edges[i];
					const zoxVec3 first = shape.point1 * (info.startScale * 50.0f);
					return edge->m_matrix.TransformPoint(first + (shape.point2 * (info.endScale * 50.0f) - first) * u);
				};
				// The piece fades as its nearer ring comes within 8 of its widths of the eye.
				const auto ringFade = [&](const zoxTrailEdge* edge) {
					const zoxVec3 centre = edge->m_matrix.GetTranslation();
					float widthSq = 0.0f;
					for (uint32_t i = 0; i < info.edges.Length(); ++i) {
						widthSq = std::max(widthSq, (point(edge, lerp(edge), i) - centre).UnitSq());
					}
					return view.NearFade(centre, std::sqrt(widthSq), 2.0f, 8.0f);
				};
				// One fade serves both rings of a piece. An edge shared by two pieces can thus
				// need two alphas, which is why each piece writes its own rings.
				const float fade = std::min(ringFade(a), ringFade(b));
				if (fade <= 0.0f) {
					continue;
				}
				for (const zoxTrailEdge* edge : {a, b}) {
					const float u = lerp(edge);
					for (uint32_t i = 0; i < info.edges.Length(); ++i) {
						const trailEdge_t& shape = info.edges[i];
						const zoxVec3 p = point(edge, u, i);
						const zoxVec4& c1 = shape.color1;
						const zoxVec4& c2 = shape.color2;
						// The fade scales alpha only; the colour channels are cut to whole
						// numbers, not rounded.
						vertices[v++] = batchedVertex_s{p.x, p.y, p.z, edge->m_texCoord, float(i),
							uint8_t(int(c1.x + (c2.x - c1.x) * u)), uint8_t(int(c1.y + (c2.y - c1.y) * u)),
							uint8_t(int(c1.z + (c2.z - c1.z) * u)), uint8_t(int((c1.w + (c2.w - c1.w) * u) * fade))};
					}
				}
				const uint32_t n = info.edges.Length();
				for (uint32_t j = 0; j + 1 < n; ++j) {
					// Two triangles per quad: with base 0 and n 2 they are 0, 2, 3 and 0, 3, 1.
					// The next piece written starts at base 4.
					for (uint32_t index : {base + j, base + n + j, base + n + j + 1, base + j, base + n + j + 1, base + j + 1}) {
						indices[k++] = index;
					}
				}
				// Reached only by pieces that were written, so base stays in step with the trail's
				// vertices when others are skipped.
				base += 2 * n;
			}
		}
		seconds += ThreadSeconds() - start;
		benchmark::DoNotOptimize(vertices.data());
		benchmark::DoNotOptimize(indices.data());
	}
	const double written = double(state.iterations()) * TRAILS * (EDGES - 1) * 2 * 2;
	state.counters["ns/vertex"] = seconds * 1e9 / written;
}

}

// The library may call each function several times while settling the iteration count, and every
// call builds and tears down its own fixture.
BENCHMARK(BM_TrailTick);
BENCHMARK(BM_TrailRecord);
BENCHMARK(BM_ReferenceTrailVertices);

} // namespace TrailBench
