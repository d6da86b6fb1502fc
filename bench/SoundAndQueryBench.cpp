// The sound shader player's tick with every sound it can hand out alive (64
// of its pool of 128; the rest is never handed out by a play request), each
// looping, following a moving object and running a pitch envelope, against a
// reference that only turns 64 positions into the listener's frame and hands
// them to the device. Then the spatial queries over 1,000 actors of one
// level group (targeting and the view cone), against a reference loop over a
// packed array of positions and a bare walk of the group's own object list.
// "allocs/tick" and "allocs/query" count heap allocations per steady tick or
// query (goal: none).
#include "framework/zoxLinklist.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRenderView.h"
#include "support/MemoryPakFile.h"
#include "support/RecordingAudioDevice.h"

#include <benchmark/benchmark.h>

#include "support/CollisionLevels.h"

#include <cmath>
#include <vector>

int64_t zoxBenchAllocationsBegin();
int64_t zoxBenchAllocationsEnd();

namespace SoundAndQueryBench {

namespace {

constexpr int LIVE_SOUNDS = zoxMorvaneSFXLocal::MAX_HANDED_OUT;

// A device that keeps every voice playing and records nothing.
class SilentDevice final : public NullAudioDevice {
public:
	SilentDevice() : m_pPrevious(zox::cAudio) { zox::cAudio = this; }
	~SilentDevice() override { zox::cAudio = m_pPrevious; }
	int Play(const zoxStr&, const zoxVec3&, float, float, float, float, unsigned) override {
		return m_next < RecordingAudioDevice::VOICES ? m_next++ : -1;
	}
	bool Playing(int handle) override { return handle >= 0; }
	unsigned GetIDForHandle(int handle) override { return handle >= 0 ? unsigned(handle) + 1u : 0u; }
	void SetPosition(int, const zoxVec3& origin) override { last = origin; }
	zoxVec3 last;

private:
	zoxAudio* m_pPrevious;
	int m_next = 0;
};

void BM_SoundShaderTick(benchmark::State& state) {
	MemoryPakFile pak;
	pak.files["sounds/shaders/engine.zsnd"] =
		"sounds [1] = { type = 0 { wavefile = \"engine.wav\" bLooping = 1 latentVolume = 1 "
		"bEnablePitchEnvelope = 1 pitch_envelope = { start = 0.5 end = 2 duration = 100000000 } } }\n";
	SilentDevice device;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game.InitLocalPlayers();
	zoxRenderView view;
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	game.GetPlayer(0)->m_pActor = bike;
	game.GetPlayer(0)->m_pRenderView = &view;

	zoxMorvaneSFXLocal sfx;
	sfx.OnGameStart();
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> emitters;
	for (int i = 0; i < LIVE_SOUNDS; ++i) {
		zoxMorvaneObject* emitter = new zoxMorvaneObject();
		emitter->m_vOrigin = zoxVec3(float(i) * 10.0f, 300.0f, 0.0f);
		emitters.emplace_back(emitter);
		sfx.PlaySound(zoxStr("sounds/shaders/engine.zsnd"), 1.0f, emitter, emitter->m_vOrigin, 0, -1.0f);
	}
	if (sfx.HandedOut() != LIVE_SOUNDS) {
		state.SkipWithError("not every sound started");
		return;
	}
	sfx.OnSoundUpdate();
	if (zoxBenchAllocationsBegin() < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	int64_t ticks = 0;
	for (auto _ : state) {
		// Moving to and fro: a steady drift would carry the emitters out of
		// hearing on a machine fast enough to run many ticks.
		const float y = 300.0f + static_cast<float>(ticks % 64) * 0.01f;
		for (zoxRefCountPtr<zoxMorvaneObject>& emitter : emitters) {
			emitter->m_vOrigin.y = y;
		}
		sfx.OnSoundUpdate();
		++ticks;
	}
	const int64_t allocations = zoxBenchAllocationsEnd();
	if (sfx.HandedOut() != LIVE_SOUNDS) {
		state.SkipWithError("sounds ended during the run");
	}
	state.counters["allocs/tick"] = double(allocations) / double(ticks);
	state.SetItemsProcessed(state.iterations() * LIVE_SOUNDS);
	sfx.KillAllSounds();
	game.GetPlayer(0)->m_pActor = nullptr;
	game.GetPlayer(0)->m_pRenderView = nullptr;
	bike->Remove();
	for (zoxRefCountPtr<zoxMorvaneObject>& emitter : emitters) {
		emitter->Remove();
	}
	bike = nullptr;
	emitters.clear();
	game.UpdateGameObjects();
}

void BM_ReferenceSoundPositions(benchmark::State& state) {
	SilentDevice device;
	zoxAudio* audio = zox::cAudio;
	std::vector<zoxVec3> positions;
	for (int i = 0; i < LIVE_SOUNDS; ++i) {
		positions.emplace_back(float(i) * 10.0f, 300.0f, 0.0f);
	}
	zoxMatrix frame;
	frame.RotateZ(0.3f);
	for (auto _ : state) {
		for (int i = 0; i < LIVE_SOUNDS; ++i) {
			positions[size_t(i)].y += 0.01f;
			audio->SetPosition(i, frame.TransformVector(positions[size_t(i)]));
		}
		benchmark::ClobberMemory();
	}
	state.counters["allocs/tick"] = 0.0;
	state.SetItemsProcessed(state.iterations() * LIVE_SOUNDS);
}

constexpr int ACTORS = 1000;

// One level group holding 1,000 bikes on a grid in front of a searcher.
class QueryLevel {
public:
	QueryLevel() {
		// One room with a pillar, its collision trees compiled: every line of
		// sight is a real cast. The room stays inside the world the level's
		// trees accept.
		CollisionLevels::layout_s room;
		room.rooms.push_back({zoxBound(-50000, -50000, -50000, 50000, 50000, 50000),
			{zoxBound(-5000, -50, -50000, -4000, 50, 50000)}});
		error = CollisionLevels::Build(level, room);
		// Lent, not owned: released again before it goes.
		zoxMorvaneGame::GetLevel().Reset(&level);
		searcher = new zoxPuppet();
		searcher->Spawn();
		for (int i = 0; i < ACTORS; ++i) {
			zoxPuppet* bike = new zoxPuppet();
			bike->m_vOrigin = zoxVec3(float(i % 40) * 100.0f - 2000.0f, float(i / 40) * 100.0f + 50.0f, 0.0f);
			bike->UpdateBoundingBox();
			bike->Spawn();
			actors.emplace_back(bike);
		}
	}
	~QueryLevel() {
		searcher->Remove();
		searcher = nullptr;
		for (zoxRefCountPtr<zoxPuppet>& actor : actors) {
			actor->Remove();
		}
		actors.clear();
		static_cast<zoxGameInstance*>(zoxGame::cLocal)->UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
	}

	zoxMorvaneLevel level;
	std::string error;
	zoxRefCountPtr<zoxPuppet> searcher;
	std::vector<zoxRefCountPtr<zoxPuppet>> actors;
};

void BM_TargetClosestObject(benchmark::State& state) {
	QueryLevel layout;
	zoxVec3 aim;
	if (!layout.error.empty()) {
		state.SkipWithError(layout.error.c_str());
		return;
	}
	if (!layout.searcher->TargetClosestObject(0.5f, &aim)) {
		state.SkipWithError("nothing to target");
		return;
	}
	zoxBenchAllocationsBegin();
	for (auto _ : state) {
		benchmark::DoNotOptimize(layout.searcher->TargetClosestObject(0.5f, &aim));
	}
	state.counters["allocs/query"] = double(zoxBenchAllocationsEnd()) / double(state.iterations());
	state.SetItemsProcessed(state.iterations() * ACTORS);
}

void BM_ObjectsInViewCone(benchmark::State& state) {
	QueryLevel layout;
	const float limit = std::cos(0.5f);
	zoxBenchAllocationsBegin();
	for (auto _ : state) {
		int inside = 0;
		for (zoxRefCountPtr<zoxPuppet>& actor : layout.actors) {
			inside += layout.searcher->ObjectInViewCone(actor.Get(), limit) ? 1 : 0;
		}
		benchmark::DoNotOptimize(inside);
	}
	state.counters["allocs/query"] = double(zoxBenchAllocationsEnd()) / double(state.iterations());
	state.SetItemsProcessed(state.iterations() * ACTORS);
}

// The floor over the same objects: the searcher's group's list walked as the
// targeting walks it, each object's distance and alignment taken and the
// nearest in the cone kept, with no class test and no line of sight.
void BM_ReferenceBareTargetWalk(benchmark::State& state) {
	QueryLevel layout;
	if (!layout.error.empty()) {
		state.SkipWithError(layout.error.c_str());
		return;
	}
	const zoxMorvaneObject& searcher = *layout.searcher;
	const zoxVec3 from = searcher.m_vOrigin;
	const zoxVec3 forward = searcher.Forward();
	const float limit = std::cos(0.5f);
	zoxLinklist<zoxMorvaneObject>& head = layout.level.Group(searcher.m_dwGroup).objects;
	for (auto _ : state) {
		float best = 1.0e30f;
		const zoxMorvaneObject* chosen = nullptr;
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			const zoxMorvaneObject* object = node->Owner();
			const zoxVec3 offset = object->m_vOrigin - from;
			const float length = std::sqrt(offset.Dot(offset));
			const float alignment = forward.Dot(offset) / length;
			if (length < best && alignment >= limit) {
				best = length;
				chosen = object;
			}
		}
		benchmark::DoNotOptimize(chosen);
	}
	state.counters["allocs/query"] = 0.0;
	state.SetItemsProcessed(state.iterations() * ACTORS);
}

// The least a targeting pass can cost: distance and alignment of packed positions.
void BM_ReferenceNearestInCone(benchmark::State& state) {
	std::vector<zoxVec3> positions;
	for (int i = 0; i < ACTORS; ++i) {
		positions.emplace_back(float(i % 40) * 100.0f - 2000.0f, float(i / 40) * 100.0f + 50.0f, 0.0f);
	}
	const zoxVec3 forward(0.0f, 1.0f, 0.0f);
	const float limit = std::cos(0.5f);
	for (auto _ : state) {
		float best = 1.0e30f;
		int chosen = -1;
		for (int i = 0; i < ACTORS; ++i) {
			const float length = std::sqrt(positions[size_t(i)].Dot(positions[size_t(i)]));
			const float alignment = forward.Dot(positions[size_t(i)]) / length;
			if (length < best && alignment >= limit) {
				best = length;
				chosen = i;
			}
		}
		benchmark::DoNotOptimize(chosen);
	}
	state.counters["allocs/query"] = 0.0;
	state.SetItemsProcessed(state.iterations() * ACTORS);
}

}

BENCHMARK(BM_SoundShaderTick);
BENCHMARK(BM_ReferenceSoundPositions);
BENCHMARK(BM_TargetClosestObject);
BENCHMARK(BM_ReferenceBareTargetWalk);
BENCHMARK(BM_ObjectsInViewCone);
BENCHMARK(BM_ReferenceNearestInCone);

} // namespace SoundAndQueryBench
