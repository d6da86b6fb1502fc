// One frame's scene gathering against a bare walk over the same things.
//
// A row of 64 groups, every one seen (the see-all view, the gathering's
// worst case), 2,000 objects linked into the groups (one in ten across a
// doorway, so linked twice) and 5,000 live particles spread over them. The
// gathering scans the groups, makes the level batches, walks the linked
// objects with its tests and their de-duplication, and tests the particles'
// groups and boxes; the reference walks the same group lists and particle
// list with the same frustum tests and hands each object to its scene hook.
// A warmed-up frame must allocate nothing (reported as an error otherwise).
#include "BenchHelpers.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/LevelLayout.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace SceneGatherBench {

namespace {

constexpr uint32_t kGroups = 64;
constexpr int kObjects = 2000;
constexpr int kParticles = 5000;

// An object the scene hands its view to; it counts the calls.
class sceneObject_t : public zoxMorvaneObject {
public:
	bool NeedsSceneProcessing() override { return true; }
	void DoSceneProcessing(zoxMorvaneObjectView*) override { ++calls; }
	uint64_t calls = 0;
};

struct fixture_s {
	zoxMorvaneLevel level;
	std::vector<zoxRefCountPtr<sceneObject_t>> objects;
	std::vector<zoxRefCountPtr<zoxParticle>> particles;
	zoxRenderView view;
};

float Next(uint32_t& seed) {
	seed = seed * 1664525u + 1013904223u;
	return static_cast<float>(seed >> 8) / 16777216.0f;
}

// Made once and kept to the end: its objects stay linked into the
// level's lists, never into the game's object list.
fixture_s& Fixture() {
	static fixture_s* fixture = nullptr;
	if (fixture) {
		return *fixture;
	}
	fixture = new fixture_s();
	zoxMorvaneLevel& level = fixture->level;
	LevelLayout::BuildRow(level, kGroups);
	for (uint32_t g = 0; g + 1 < kGroups; ++g) {
		LevelLayout::SetVisible(level, g, g + 1);
		// The doorway between g and g + 1 on their shared wall.
		const float x = 2000.0f * static_cast<float>(g) + 1000.0f;
		LevelLayout::AddPortal(level, g, g + 1, zoxBound(x - 1, -200, -200, x + 1, 200, 200));
	}
	// Everything can be seen from the first group: no particle is refused by its mask.
	for (uint32_t g = 2; g < kGroups; ++g) {
		LevelLayout::SeeFrom(level, 0, g);
	}
	zoxMorvaneGame::GetLevel().Reset(&level);
	uint32_t seed = 4711;
	for (int i = 0; i < kObjects; ++i) {
		const uint32_t group = static_cast<uint32_t>(i) % kGroups;
		const float centre = 2000.0f * static_cast<float>(group);
		// One in ten stands in its east doorway.
		const float x = i % 10 == 0 && group + 1 < kGroups ? centre + 1000.0f : centre + (Next(seed) - 0.5f) * 1600.0f;
		sceneObject_t* object = new sceneObject_t();
		fixture->objects.emplace_back(object);
		object->m_vOrigin = zoxVec3(x, (Next(seed) - 0.5f) * 150.0f, (Next(seed) - 0.5f) * 150.0f);
		object->UpdateBoundingBox();
		object->SetAndLinkGroup(group);
		// Out of the game's object list: a play loop started or left by a
		// later benchmark would dispose of everything in it, these too,
		// though the fixture holds them (and pool its particles).
		object->m_link.Remove();
	}
	for (int i = 0; i < kParticles; ++i) {
		const uint32_t group = static_cast<uint32_t>(i) % kGroups;
		zoxParticle* particle = new zoxParticle();
		fixture->particles.emplace_back(particle);
		particle->m_link.Remove();
		particle->m_group = group;
		particle->m_vOrigin = zoxVec3(2000.0f * static_cast<float>(group) + (Next(seed) - 0.5f) * 1800.0f,
			(Next(seed) - 0.5f) * 1800.0f, (Next(seed) - 0.5f) * 1800.0f);
	}
	zoxMorvaneGame::GetLevel().Release();
	// Down the row from its west end.
	zoxRenderView& view = fixture->view;
	view.m_vOrigin = zoxVec3(-900.0f, 0.0f, 0.0f);
	view.m_qRotation = zoxVec3(1.0f, 0.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
	view.SetWidthHeight(1280.0f, 720.0f);
	view.m_fZFar = 200000.0f;
	view.SetupMatrices();
	view.MakeClipPlanes();
	return *fixture;
}

// The fixture's level, and its particles in the manager's live list, only
// while a benchmark of this file runs: other benchmarks kill and recycle
// every live particle, and these are not the pool's.
class ScopedLevel {
public:
	explicit ScopedLevel(fixture_s& fixture) : m_fixture(fixture) {
		zoxMorvaneGame::GetLevel().Reset(&fixture.level);
		for (const zoxRefCountPtr<zoxParticle>& particle : fixture.particles) {
			particle->m_liveLink.AddToList(*zoxGame::cParticleManager->LiveList().PrevNode());
		}
	}
	~ScopedLevel() {
		for (const zoxRefCountPtr<zoxParticle>& particle : m_fixture.particles) {
			particle->m_liveLink.Remove();
		}
		zoxMorvaneGame::GetLevel().Release();
	}
	ScopedLevel(const ScopedLevel&) = delete;
	ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
	fixture_s& m_fixture;
};

void Prepare() {
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
}

void BM_SceneGather(benchmark::State& state) {
	Prepare();
	fixture_s& fixture = Fixture();
	ScopedLevel installed(fixture);
	auto frame = [&] {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		view->renderView = fixture.view;
		view->visibility.seeAll = 1;
		zoxMorvaneScene::ProcessSceneForSubViews();
		SceneSession().subViews.DestroyHead(zoxRender::cCommands->GetCurrentIndex());
		// The frame's arena comes back as the lists turn over.
		zoxRender::cCommands->Swap();
	};
	for (int warm = 0; warm < 4; ++warm) {
		frame();
	}
	const uint64_t before = fixture.objects.front()->calls;
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, frame);
	const int64_t allocations = zoxBenchAllocationsEnd();
	if (fixture.objects.front()->calls == before) {
		state.SkipWithError("the gathering never reached the objects");
		return;
	}
	if (begun >= 0 && allocations > 0) {
		state.SkipWithError("the gathering allocates");
		return;
	}
	state.counters["us_per_frame"] = seconds * 1e6;
}
BENCHMARK(BM_SceneGather);

void BM_SceneGatherReference(benchmark::State& state) {
	Prepare();
	fixture_s& fixture = Fixture();
	ScopedLevel installed(fixture);
	zoxMorvaneScene::subView_s view;
	view.renderView = fixture.view;
	const zoxRenderView& camera = fixture.view;
	zoxMorvaneLevel& level = fixture.level;
	uint64_t particlesSeen = 0;
	zoxMorvaneSceneObjectView drawn(view);
	const double seconds = TimePasses(state, [&] {
		for (uint32_t g = 0; g < level.GroupCount(); ++g) {
			zoxLinklist<zoxMorvaneObject>& head = level.Group(g).objects;
			for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
				zoxMorvaneObject* object = node->Owner();
				if (camera.TestBoundingBox(object->m_bounds)) {
					object->DoSceneProcessing(&drawn);
				}
			}
		}
		zoxLinklist<zoxParticle>& live = zoxGame::cParticleManager->LiveList();
		for (zoxLinklist<zoxParticle>* node = live.NextNode(); node != &live; node = node->NextNode()) {
			const zoxParticle* particle = node->Owner();
			const zoxVec3 origin = particle->GetDrawOrigin();
			const zoxBound box(origin.x - 1, origin.y - 1, origin.z - 1, origin.x + 1, origin.y + 1, origin.z + 1);
			if (level.GroupsAreVisible(0, particle->m_group) && camera.TestBoundingBox(box)) {
				++particlesSeen;
			}
		}
	});
	benchmark::DoNotOptimize(particlesSeen);
	state.counters["us_per_frame"] = seconds * 1e6;
}
BENCHMARK(BM_SceneGatherReference);

}

} // namespace SceneGatherBench
