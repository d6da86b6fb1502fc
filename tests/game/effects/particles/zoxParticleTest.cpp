// A particle's life and set-up over particle files held in memory: delay,
// active events, animation modes, growth, fade, renewal, retraction,
// propagation, position sync, the colour helpers, charge, aim and saving;
// and the pack's own files spawned in a level until every particle is back
// in the pool.
#include "game/effects/particles/zoxParticle.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvaneWater.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/particles/zoxParticleEvents.h"
#include "game/framework/zoxNetworkMessages.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxSpriteManager.h"
#include "support/AssertRecorder.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingAudioDevice.h"
#include "support/SilentMessages.h"
#include "zoxLevelHarness.h"
#include "zoxWATWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// typeIDs of this program's own files, clear of the pack's.
constexpr int FIRST_TYPE_ID = 300;

class ParticleLife : public ::testing::Test {
protected:
	ParticleLife() {
		fake.app.nextAnswer = CONTINUE_ANSWER;
		manager.Reset();
		zoxMorvaneGame::GetLevel().Reset();
		// Restored particles enter the loader's table under their saved ids.
		zoxSaveManager::ClearObjects();
	}
	~ParticleLife() override {
		zoxSaveManager::ClearObjects();
		manager.EndRecord();
		manager.ClearRecord();
		manager.KillAll();
		game.UpdateGameObjects();
		game.UpdateGameObjects();
		manager.Reset();
	}

	// A file of one entry, spawned once at the origin given.
	zoxParticle* Make(const std::string& entry, zoxActor* owner = nullptr, const zoxVec3& at = zoxVec3()) {
		const std::string path = "particles/t" + std::to_string(m_next);
		Write(path, {entry});
		return manager.SpawnParticle(zoxStr(path.c_str()), owner, zoxVec3(), at, zoxQuat(0, 0, 0, 1), 0, nullptr, -1,
			0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	}
	std::string Write(const std::string& path, const std::vector<std::string>& entries) {
		std::string text = "fx [ " + std::to_string(entries.size()) + " ] = { typeID = " +
			std::to_string(FIRST_TYPE_ID + m_next++) + "\n";
		for (const std::string& entry : entries) {
			text += "{ probability = 100 instances = 1 " + entry + " }\n";
		}
		files.Set(path, text + "}\n");
		return path;
	}
	void Tick(int n = 1) {
		for (int i = 0; i < n; ++i) {
			game.UpdateGameObjects();
		}
	}
	// Spawn calls for that path since recording began.
	int Spawned(const char* path) const {
		int count = 0;
		for (const particleSpawnRecord_s& record : manager.Record()) {
			count += record.name == zoxStr(path) ? 1 : 0;
		}
		return count;
	}

	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	MemoryPakFiles files;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	int m_next = 0;
};

// Delay ---------------------------------------------------------------------------------

struct delayCase_s {
	int maxDelay;
	float lowest;
	float highest;
	// Ticks in which the life does not yet count down.
	int waiting;
};

const delayCase_s delayCases[] = {
	{-5, 5.0f, 5.0f, 4},
	{5, 0.0f, 5.0f, -1},
	{0, 0.0f, 0.0f, 0},
};

TEST_F(ParticleLife, MaxDelayIsFixedBelowZeroRandomAboveAndNoneAtZero) {
	for (const delayCase_s& c : delayCases) {
		SCOPED_TRACE(c.maxDelay);
		std::set<float> seen;
		for (int i = 0; i < 200; ++i) {
			zoxParticle* p = Make("frames = 50 airFriction = 1 maxDelay = " + std::to_string(c.maxDelay));
			ASSERT_NE(p, nullptr);
			seen.insert(p->m_delayTime);
		}
		EXPECT_EQ(*seen.begin(), c.lowest);
		EXPECT_EQ(*seen.rbegin(), c.highest);
		if (c.waiting < 0) {
			continue;
		}
		zoxParticle* p = Make("frames = 50 airFriction = 1 maxDelay = " + std::to_string(c.maxDelay));
		Tick(c.waiting);
		EXPECT_EQ(p->m_life, 50.0f) << "waits without living";
		Tick();
		EXPECT_EQ(p->m_life, 49.0f);
	}
}

// Active event ---------------------------------------------------------------------------

struct activeCase_s {
	int activeDelay;
	std::vector<int> ticks;
};

TEST_F(ParticleLife, TheActiveEventFiresOnTheFirstActiveTickThenEveryDelayPlusOne) {
	const activeCase_s cases[] = {
		{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
		{3, {1, 5, 9}},
	};
	for (const activeCase_s& c : cases) {
		SCOPED_TRACE(c.activeDelay);
		Make("frames = 100 airFriction = 1 activeDelay = " + std::to_string(c.activeDelay) +
			" onImpact { [ 11 ] { particle = \"particles/pulse\" } }");
		std::vector<int> fired;
		manager.BeginRecord();
		for (int tick = 1; tick <= 10; ++tick) {
			const int before = Spawned("particles/pulse");
			Tick();
			if (Spawned("particles/pulse") > before) {
				fired.push_back(tick);
			}
		}
		manager.EndRecord();
		EXPECT_EQ(fired, c.ticks);
		manager.KillAll();
		Tick();
	}
}

// Animation -----------------------------------------------------------------------------

struct animationCase_s {
	const char* label;
	int animtype;
	bool permanent;
	// The frame after each tick; -1 once the particle is marked for removal.
	std::vector<int> frames;
};

void PrintTo(const animationCase_s& c, std::ostream* out) {
	*out << c.label;
}

const animationCase_s animationCases[] = {
	{"OnceThenRemoved", 0, false, {1, 2, 3, -1}},
	{"OnceButPermanentLoops", 0, true, {1, 2, 3, 0, 1}},
	{"StopsOnTheLast", 1, false, {1, 2, 3, 3, 3}},
	{"Loops", 2, false, {1, 2, 3, 0, 1}},
	{"PingPongs", 3, false, {1, 2, 3, 3, 2, 1, 0, 0, 1}},
	{"NeverAnimates", 6, false, {0, 0, 0}},
	{"HoldsAtTheEnd", 7, false, {1, 2, 3, 3, 3}},
};

class ParticleAnimation : public ParticleLife, public ::testing::WithParamInterface<animationCase_s> {};

TEST_P(ParticleAnimation, StepsOneFramePerTickAndEndsAsTheModeSays) {
	const animationCase_s& c = GetParam();
	sprite_s sheet;
	for (int i = 0; i < 4; ++i) {
		sheet.sprites.Add(spriteInfo_t{});
	}
	const std::string path = Write("particles/anim", {"frames = 100 airFriction = 1 animSpeed = 15 animtype = " +
														 std::to_string(c.animtype) + (c.permanent ? " bPermanent = 1" : "")});
	manager.Load(zoxStr(path.c_str()))->particle[0].sprite = &sheet;
	zoxRefCountPtr<zoxActor> owner(new zoxActor());
	zoxParticle* p = manager.SpawnParticle(zoxStr(path.c_str()), owner.Get(), zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1),
		0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->m_frame, 0);
	std::vector<int> frames;
	for (size_t i = 0; i < c.frames.size(); ++i) {
		p->InternalTick();
		frames.push_back(p->RemoveRequested() ? -1 : p->m_frame);
	}
	EXPECT_EQ(frames, c.frames);
	manager.KillAll();
	Tick();
	owner->Remove();
	manager.Load(zoxStr(path.c_str()))->particle[0].sprite = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Modes, ParticleAnimation, ::testing::ValuesIn(animationCases),
	[](const auto& info) { return std::string(info.param.label); });

// Scaling and fading ------------------------------------------------------------------------

TEST_F(ParticleLife, GrowthStopsAtItsLimits) {
	struct growthCase_s {
		const char* entry;
		zoxVec3 limit;
	};
	const growthCase_s cases[] = {
		{"scale = { 1 1 1 } scaleInc = { 1.1 1.1 1 }", zoxVec3(4096, 4096, 1)},
		{"scale = { 1 1 1 } scaleInc = { 1.1 1.1 1.1 }", zoxVec3(4096, 4096, 400)},
		{"scale = { 1 1 1 } scaleInc = { 30 30 9 } bScaleLerp = 1", zoxVec3(4096, 4096, 400)},
	};
	for (const growthCase_s& c : cases) {
		SCOPED_TRACE(c.entry);
		zoxParticle* p = Make(std::string("frames = 500 airFriction = 1 ") + c.entry);
		Tick(200);
		EXPECT_EQ(p->m_vScale.x, c.limit.x);
		EXPECT_EQ(p->m_vScale.y, c.limit.y);
		EXPECT_NEAR(p->m_vScale.z, c.limit.z, 1e-3f);
	}
}

TEST_F(ParticleLife, FadeRisesOverTheFadeInAndFallsOverTheFadeOut) {
	zoxParticle* p = Make("frames = 100 airFriction = 1 bFadeout = 1 fadeInTime = 10 fadeOutTime = 20");
	EXPECT_EQ(p->m_whiteColor.w, 0.0f) << "a fade in starts transparent";
	std::vector<float> alpha;
	for (int tick = 1; tick <= 101; ++tick) {
		Tick();
		alpha.push_back(p->m_whiteColor.w);
		EXPECT_EQ(p->m_blackColor.w, p->m_whiteColor.w);
	}
	EXPECT_EQ(alpha[0], 0.0f);
	for (int t = 1; t < 10; ++t) {
		EXPECT_GT(alpha[t], alpha[t - 1]) << "tick " << t + 1;
	}
	EXPECT_GT(alpha[49], 0.85f) << "held between the fades";
	for (int t = 82; t < 101; ++t) {
		EXPECT_LT(alpha[t], alpha[t - 1]) << "tick " << t + 1;
	}
	EXPECT_EQ(alpha[100], 0.0f);
	Tick();
	EXPECT_TRUE(p->RemoveRequested());
}

// A life drawn longer than frames starts before the fade's clock: the alpha
// never goes below 0, and without a fade in the particle shows until it fades out.
TEST_F(ParticleLife, ALifeLongerThanFramesFadesWithoutANegativeAlpha) {
	struct longLifeCase_s {
		const char* entry;
		float heldAlpha;
	};
	const longLifeCase_s cases[] = {
		{"frames = 40 airFriction = 1 bFadeout = 1 fadeOutTime = 10", 1.0f},
		{"frames = 40 airFriction = 1 bFadeout = 1 fadeInTime = 5 fadeOutTime = 10", 0.8f},
	};
	for (const longLifeCase_s& c : cases) {
		SCOPED_TRACE(c.entry);
		zoxParticle* p = Make(c.entry);
		// As framesRandom = 20 may draw it.
		p->m_life = 60.0f;
		float lowest = 1.0f;
		for (int tick = 1; tick <= 40; ++tick) {
			Tick();
			lowest = std::min(lowest, p->m_whiteColor.w);
		}
		EXPECT_GE(lowest, 0.0f);
		EXPECT_GE(p->m_whiteColor.w, c.heldAlpha) << "held between the fades";
		Tick(15);
		EXPECT_GT(p->m_whiteColor.w, 0.0f) << "fading out, still seen";
		EXPECT_LT(p->m_whiteColor.w, c.heldAlpha);
	}
}

// Expiry -----------------------------------------------------------------------------------

TEST_F(ParticleLife, ALifeIsRenewedOnlyWhileTheOwnerLives) {
	struct renewCase_s {
		const char* label;
		const char* entry;
		bool restart;
		bool ownerRemoved;
		bool lives;
	};
	const renewCase_s cases[] = {
		{"permanent, owner alive", "bPermanent = 1", false, false, true},
		{"permanent, owner gone", "bPermanent = 1", false, true, false},
		{"restarted, owner alive", "", true, false, true},
		{"restart refused", "bNoForcedRestart = 1", true, false, false},
		{"ordinary", "", false, false, false},
	};
	for (const renewCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxRefCountPtr<zoxActor> owner(new zoxActor());
		zoxParticle* p = Make(std::string("frames = 3 airFriction = 1 ") + c.entry, owner.Get());
		ASSERT_NE(p, nullptr);
		p->m_bRestart = c.restart;
		if (c.ownerRemoved) {
			owner->Remove();
		}
		Tick(4);
		EXPECT_EQ(!p->RemoveRequested(), c.lives);
		if (c.lives) {
			EXPECT_EQ(p->m_life, 3.0f) << "renewed to its frames";
			EXPECT_FALSE(p->m_bRestart);
		}
		manager.KillAll();
		Tick();
		owner->Remove();
	}
}

TEST_F(ParticleLife, ExpiryDetonatesWithTheExpiryReaction) {
	const zoxParticle* p = Make("frames = 2 airFriction = 1 onImpact { [ 10 ] { particle = \"particles/end\" } }");
	const int alignment = p->m_alignment;
	manager.BeginRecord();
	Tick(3);
	ASSERT_EQ(Spawned("particles/end"), 1);
	EXPECT_EQ(manager.Record()[0].link, alignment) << "the particle's own alignment";
	EXPECT_EQ(manager.Record()[0].parent, p);
	EXPECT_EQ(manager.Record()[0].flags & 0x0220, 0x0220) << "blood allowed, never a source";
}

TEST_F(ParticleLife, RetractionWithoutATrailRaisesTheExpiryReaction) {
	zoxParticle* p = Make("frames = 2 airFriction = 1 onCollideWall = 8 "
						  "onImpact { [ 10 ] { particle = \"particles/back\" } }");
	manager.BeginRecord();
	Tick(3);
	EXPECT_FALSE(p->RemoveRequested()) << "it retracts instead of dying";
	EXPECT_TRUE(p->m_flags & zoxParticle::FLAG_RETRACTING);
	EXPECT_EQ(Spawned("particles/back"), 0);
	Tick();
	EXPECT_TRUE(p->RemoveRequested());
	EXPECT_EQ(Spawned("particles/back"), 1);
}

TEST_F(ParticleLife, FarOutsideTheWorldARemovalWithoutReaction) {
	zoxParticle* p = Make("frames = 50 airFriction = 1 onImpact { [ 10 ] { particle = \"particles/far\" } }",
		nullptr, zoxVec3(0, 40001, 0));
	manager.BeginRecord();
	Tick();
	EXPECT_TRUE(p->RemoveRequested());
	EXPECT_NEAR(p->m_vOrigin.y, 40000.0f, 0.01f);
	EXPECT_EQ(Spawned("particles/far"), 0);
}

// Propagation -------------------------------------------------------------------------------

TEST_F(ParticleLife, APropagatedParticleRidesItsSourceAndEndsWithIt) {
	const std::string path = Write("particles/ride", {"frames = 50 airFriction = 1 bPropagateChildren = 1 "
													  "direction = { 1 0 0 } velocity = 5",
														 "frames = 50 airFriction = 1 translation = { 0 10 0 }"});
	zoxParticle* rider = manager.SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1),
		0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(rider, nullptr);
	zoxParticle* source = rider->m_propagationSource.Get();
	ASSERT_NE(source, nullptr);
	for (int tick = 0; tick < 3; ++tick) {
		Tick();
		// Along the source's frame, then its own move by the copied velocity
		// (the frame's rows are normalised by the fast inverse square root).
		EXPECT_NEAR(rider->m_vOrigin.x, source->m_vOrigin.x + 10.0f + 5.0f, 0.05f);
		EXPECT_NEAR(rider->m_vOrigin.y, source->m_vOrigin.y, 1e-3f);
		EXPECT_EQ(rider->m_velocity.x, source->m_velocity.x);
	}
	source->Remove();
	Tick();
	EXPECT_TRUE(rider->RemoveRequested()) << "the source's end ends the rider's life at that tick";
}

// Position sync ----------------------------------------------------------------------------

class PositionUpdates final : public SilentMessages {
public:
	void UpdatePostion(int16_t, const zoxVec3&, uint32_t) override { ++updates; }
	void ParticleDetonate(zoxParticle*) override { ++detonations; }
	void RemoveParticle(zoxParticle*) override { ++removals; }
	int updates = 0;
	int detonations = 0;
	int removals = 0;
};

TEST_F(ParticleLife, AMovingNetworkedParticleSyncsEveryThirtyTicksAStillOneNever) {
	struct syncCase_s {
		const char* velocity;
		std::vector<int> ticks;
	};
	const syncCase_s cases[] = {
		{"1", {32, 63, 94}},
		{"0", {}},
	};
	for (const syncCase_s& c : cases) {
		SCOPED_TRACE(c.velocity);
		PositionUpdates messages;
		zoxNetworkMessages* previous = zoxNetworkMessages::cMessages;
		zoxNetworkMessages::cMessages = &messages;
		zoxParticle* p =
			Make(std::string("frames = 200 airFriction = 1 bNetLatched = 1 direction = { 0 1 0 } velocity = ") + c.velocity);
		ASSERT_GE(p->m_sNetworkId, 0);
		std::vector<int> sent;
		for (int tick = 1; tick <= 100; ++tick) {
			const int before = messages.updates;
			Tick();
			if (messages.updates > before) {
				sent.push_back(tick);
			}
		}
		EXPECT_EQ(sent, c.ticks);
		manager.KillAll();
		Tick();
		EXPECT_EQ(messages.removals, 1);
		zoxNetworkMessages::cMessages = previous;
	}
}

TEST_F(ParticleLife, AClientKeepsANetworkedParticlePastItsLife) {
	PositionUpdates messages;
	zoxNetworkMessages* previous = zoxNetworkMessages::cMessages;
	zoxNetworkMessages::cMessages = &messages;
	zoxParticle* p = Make("frames = 2 airFriction = 1 bNetLatched = 1");
	ASSERT_GE(p->m_sNetworkId, 0);
	network.net.localSim = false;
	network.net.client = true;
	Tick(5);
	EXPECT_FALSE(p->RemoveRequested());
	p->Remove();
	EXPECT_FALSE(p->RemoveRequested()) << "the id is the server's to free";
	network.net.localSim = true;
	network.net.client = false;
	Tick();
	EXPECT_TRUE(p->RemoveRequested());
	EXPECT_EQ(messages.detonations, 1);
	zoxNetworkMessages::cMessages = previous;
}

// Colours ----------------------------------------------------------------------------------

struct colourCase_s {
	const char* label;
	void (*shift)(zoxVec3&, int8_t, const zoxVec3&);
	int8_t amount;
	zoxVec3 in;
	zoxVec3 out;
};

const colourCase_s colourCases[] = {
	{"hue 85 turns r g b to g b r", &zoxParticle::SetHue, 85, zoxVec3(10, 20, 30), zoxVec3(20, 30, 10)},
	{"hue -85 turns r g b to b r g", &zoxParticle::SetHue, -85, zoxVec3(10, 20, 30), zoxVec3(30, 10, 20)},
	{"hue 0 leaves it", &zoxParticle::SetHue, 0, zoxVec3(10, 20, 30), zoxVec3(10, 20, 30)},
	{"black stays black", &zoxParticle::SetHue, 40, zoxVec3(0, 0, 0), zoxVec3(0, 0, 0)},
	{"saturation 1", &zoxParticle::SetSaturation, 1, zoxVec3(100, 50, 0), zoxVec3(100, 50, 1)},
	{"saturation clamps at 255", &zoxParticle::SetSaturation, 120, zoxVec3(255, 0, 0), zoxVec3(255, 255, 255)},
	{"brightness halves at 50", &zoxParticle::SetBrightness, 50, zoxVec3(200, 100, 3), zoxVec3(100, 50, 1)},
	{"negative brightness brightens to 255", &zoxParticle::SetBrightness, -100, zoxVec3(200, 100, 0),
		zoxVec3(255, 200, 0)},
};

TEST(ParticleColours, HueSaturationAndBrightnessShiftAsTheirAmountsSay) {
	for (const colourCase_s& c : colourCases) {
		SCOPED_TRACE(c.label);
		zoxVec3 out;
		c.shift(out, c.amount, c.in);
		EXPECT_NEAR(out.x, c.out.x, 1e-3f);
		EXPECT_NEAR(out.y, c.out.y, 1e-3f);
		EXPECT_NEAR(out.z, c.out.z, 1e-3f);
	}
}

TEST(ParticleColours, AHueShiftKeepsTheBrightestChannel) {
	zoxVec3 out;
	zoxParticle::SetHue(out, 42, zoxVec3(255, 0, 0));
	EXPECT_FLOAT_EQ(std::max({out.x, out.y, out.z}), 255.0f);
	EXPECT_GT(out.z, 0.0f) << "moved towards blue";
}

TEST_F(ParticleLife, NoRandomSpreadLeavesTheColoursAsWritten) {
	zoxParticle* p = Make("frames = 5 whiteColor1 = { 0.5 0.25 1 } blackColor1 = { 0.2 0.4 0.6 }");
	EXPECT_FLOAT_EQ(p->m_whiteColor.x, 0.5f);
	EXPECT_FLOAT_EQ(p->m_whiteColor.y, 0.25f);
	EXPECT_FLOAT_EQ(p->m_whiteColor.z, 1.0f);
	EXPECT_FLOAT_EQ(p->m_blackColor.z, 0.6f);
	EXPECT_EQ(p->m_whiteColor.w, 1.0f);
}

// Set-up -------------------------------------------------------------------------------------

TEST(ParticleSetup, ChargeScalesTheSpinAndSizeByAtLeastTwenty) {
	struct chargeCase_s {
		float charge;
		float factor;
	};
	const chargeCase_s cases[] = {{10.0f, 20.0f}, {60.0f, 60.0f}, {0.0f, 1.0f}};
	for (const chargeCase_s& c : cases) {
		zoxRefCountPtr<zoxParticle> p(new zoxParticle());
		p->m_charge = c.charge;
		p->m_rotationInc = zoxVec3(1, 2, 3);
		p->m_vScale = zoxVec3(2, 2, 2);
		p->SetupChargeScale();
		EXPECT_EQ(p->m_rotationInc.z, 3.0f * c.factor) << c.charge;
		EXPECT_EQ(p->m_vScale.z, 2.0f * c.factor) << c.charge;
		EXPECT_EQ(p->m_vScale.x, 2.0f) << c.charge;
		p->Remove();
	}
	zoxGame::cLocal->UpdateGameObjects();
}

TEST_F(ParticleLife, AProjectileAimsAtTheLocalBikeOrAlongItsOwnOrigin) {
	zoxPlayer* player = game.GetClientPlayer(0);
	ASSERT_NE(player, nullptr);
	const zoxRefCountPtr<zoxPuppet> saved = player->m_pActor;
	player->m_pActor = nullptr;
	zoxParticle* alone = Make("frames = 5 bProjectile = 1 direction = { 0 1 0 }", nullptr, zoxVec3(3, 4, 0));
	// Normalised twice by the fast inverse square root.
	EXPECT_NEAR(alone->m_direction.x, 0.6f, 5e-3f);
	EXPECT_NEAR(alone->m_direction.y, 0.8f, 5e-3f);
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = zoxVec3(13, 4, 0);
	player->m_pActor = bike;
	zoxParticle* aimed = Make("frames = 5 bProjectile = 1 direction = { 0 1 0 }", nullptr, zoxVec3(3, 4, 0));
	EXPECT_NEAR(aimed->m_direction.x, 1.0f, 5e-3f);
	EXPECT_NEAR(aimed->m_direction.y, 0.0f, 5e-3f);
	player->m_pActor = saved;
	bike->Remove();
}

TEST_F(ParticleLife, ScaleToANonObjectOwnerTakesTheLengthOfItsScale) {
	zoxRefCountPtr<zoxActor> owner(new zoxActor());
	owner->m_vScale = zoxVec3(1, 1, 1);
	zoxParticle* p = Make("frames = 5 scale = { 2 2 2 } bScaleToOwner = 1", owner.Get());
	// The fast length is a little short of the square root of 3.
	EXPECT_NEAR(p->m_vScale.z, 2.0f * 1.7320508f, 1e-2f);
	manager.KillAll();
	Tick();
	owner->Remove();
}

// Every spread of the set-up is drawn from the game generator in the order
// of the steps (delay, life, scale, growth, speed, bounces, rotation, spin,
// gravity, phase, frequency, amplitude, direction, offset), one draw per
// component from the last component to the first, also where the twin is
// zero and the draw cannot change the value, so a seeded game spawns the
// same particles: the values are those of the same draws replayed from the
// same seed.
struct spreadCase_s {
	const char* name;
	int maxDelay;
	int framesRandom;
	zoxVec3 scaleRandom;
	zoxVec3 scaleIncRandom;
	float velocityRandom;
	int maxBouncesRandom;
	zoxVec3 rotationRandom;
	zoxVec3 rotationIncRandom;
	float gravityRandom;
	zoxVec2 phaseRandom;
	zoxVec2 frequencyRandom;
	zoxVec2 amplitudeRandom;
	zoxVec3 directionRandom;
	zoxVec3 translationRandom;
};

const spreadCase_s kSpreadCases[] = {
	{"EveryTwinSet", 9, 20, zoxVec3(4, 5, 6), zoxVec3(0.4f, 0.5f, 0.6f), 7, 5, zoxVec3(2, 3, 4), zoxVec3(5, 6, 7), 3,
		zoxVec2(0.3f, 0.4f), zoxVec2(3, 4), zoxVec2(7, 8), zoxVec3(1, 2, 3), zoxVec3(1, 2, 3)},
	{"MostTwinsZero", 0, 0, zoxVec3(0, 5, 0), zoxVec3(), 0, -3, zoxVec3(), zoxVec3(0, 0, 7), 0, zoxVec2(0.3f, 0),
		zoxVec2(), zoxVec2(), zoxVec3(1, 0, 0), zoxVec3()},
	{"EveryTwinZero", 0, 0, zoxVec3(), zoxVec3(), 0, 0, zoxVec3(), zoxVec3(), 0, zoxVec2(), zoxVec2(), zoxVec2(),
		zoxVec3(), zoxVec3()},
	// A negative zero is a zero twin; the least twin the files can write is
	// not, and on the spin, whose base is zero, its draws show.
	{"NegativeZeroTwins", 0, 0, zoxVec3(-0.0f, -0.0f, -0.0f), zoxVec3(-0.0f, 0, -0.0f), -0.0f, 0,
		zoxVec3(0, -0.0f, 0), zoxVec3(-0.0f, -0.0f, -0.0f), -0.0f, zoxVec2(-0.0f, -0.0f), zoxVec2(0, -0.0f),
		zoxVec2(-0.0f, 0), zoxVec3(-0.0f, -0.0f, -0.0f), zoxVec3(-0.0f, 0, -0.0f)},
	{"LeastTwins", 0, 0, zoxVec3(1e-6f, 0, 0), zoxVec3(0, 1e-6f, 0), 1e-6f, 0, zoxVec3(0, 0, 1e-6f),
		zoxVec3(0, 0, 1e-6f), 1e-6f, zoxVec2(0, 1e-6f), zoxVec2(1e-6f, 0), zoxVec2(1e-6f, 1e-6f),
		zoxVec3(0, 1e-6f, 0), zoxVec3(1e-6f, 0, 0)},
};

class ParticleSpreads : public ParticleLife, public ::testing::WithParamInterface<spreadCase_s> {};

std::string Key(const char* name, float value) {
	return std::string(name) + " = " + std::to_string(value) + " ";
}
std::string Key(const char* name, const zoxVec2& value) {
	return std::string(name) + " = { " + std::to_string(value.x) + " " + std::to_string(value.y) + " } ";
}
std::string Key(const char* name, const zoxVec3& value) {
	return std::string(name) + " = { " + std::to_string(value.x) + " " + std::to_string(value.y) + " " +
		std::to_string(value.z) + " } ";
}

TEST_P(ParticleSpreads, TheSetUpDrawsItsSpreadsInTheOrderOfItsSteps) {
	const spreadCase_s& c = GetParam();
	const zoxVec3 scale(1, 2, 3), growth(0.1f, 0.2f, 0.3f), rotation(1, 1, 1), spin(0, 0, 0);
	const zoxVec3 direction(1, 0, 0), translation(10, 20, 30);
	const zoxVec2 phase(0.1f, 0.2f), frequency(1, 2), amplitude(5, 6);
	const std::string entry = "maxDelay = " + std::to_string(c.maxDelay) + " frames = 60 framesRandom = " +
		std::to_string(c.framesRandom) + " maxBounces = 2 maxBouncesRandom = " + std::to_string(c.maxBouncesRandom) +
		" " + Key("scale", scale) + Key("scaleRandom", c.scaleRandom) + Key("scaleInc", growth) +
		Key("scaleIncRandom", c.scaleIncRandom) + Key("velocity", 10) + Key("velocityRandom", c.velocityRandom) +
		Key("rotation", rotation) + Key("rotationRandom", c.rotationRandom) + Key("rotationInc", spin) +
		Key("rotationIncRandom", c.rotationIncRandom) + Key("gravity", 1) + Key("gravityRandom", c.gravityRandom) +
		Key("phase", phase) + Key("phaseRandom", c.phaseRandom) + Key("frequency", frequency) +
		Key("frequencyRandom", c.frequencyRandom) + Key("amplitude", amplitude) +
		Key("amplitudeRandom", c.amplitudeRandom) + Key("direction", direction) +
		Key("directionRandom", c.directionRandom) + Key("translation", translation) +
		Key("translationRandom", c.translationRandom);
	const uint64_t seeds[] = {0x1ull, 0x9e3779b97f4a7c15ull};
	for (const uint64_t seed : seeds) {
		SCOPED_TRACE(seed);
		zoxRand::seed = seed;
		const zoxParticle* particle = Make(entry);
		ASSERT_NE(particle, nullptr);
		const uint64_t spawned = zoxRand::seed;

		zoxRand::seed = seed;
		const auto spread = [](float k, float random) { return k + zoxRand::Float() * random; };
		const auto spread3 = [&](const zoxVec3& k, const zoxVec3& random) {
			const float z = spread(k.z, random.z);
			const float y = spread(k.y, random.y);
			return zoxVec3(spread(k.x, random.x), y, z);
		};
		const auto spread2 = [&](const zoxVec2& k, const zoxVec2& random) {
			const float y = spread(k.y, random.y);
			return zoxVec2(spread(k.x, random.x), y);
		};
		const auto spreadInt = [](int k, int random) {
			return random > 0 ? k + zoxRand::Int() % (random + 1) : k - zoxRand::Int() % (1 - random);
		};
		const float delay = static_cast<float>(zoxRand::Int() % (c.maxDelay + 1));
		const float life = static_cast<float>(spreadInt(60, c.framesRandom));
		const zoxVec3 scaleDrawn = spread3(scale, c.scaleRandom);
		const zoxVec3 growthDrawn = spread3(growth, c.scaleIncRandom);
		const float speed = spread(10, c.velocityRandom);
		const int32_t bounces = spreadInt(2, c.maxBouncesRandom);
		const zoxVec3 rotationDrawn = spread3(rotation, c.rotationRandom);
		const zoxVec3 spinDrawn = spread3(spin, c.rotationIncRandom);
		const float gravity = spread(1, c.gravityRandom);
		const zoxVec2 phaseDrawn = spread2(phase, c.phaseRandom);
		const zoxVec2 frequencyDrawn = spread2(frequency, c.frequencyRandom);
		const zoxVec2 amplitudeDrawn = spread2(amplitude, c.amplitudeRandom);
		zoxVec3 directionDrawn = spread3(direction, c.directionRandom);
		directionDrawn.Normalize();
		const zoxVec3 offset = spread3(translation, c.translationRandom);
		const uint64_t after = zoxRand::seed;

		const auto expectSame = [](const zoxVec3& actual, const zoxVec3& expected, const char* field) {
			EXPECT_EQ(actual.x, expected.x) << field << ".x";
			EXPECT_EQ(actual.y, expected.y) << field << ".y";
			EXPECT_EQ(actual.z, expected.z) << field << ".z";
		};
		EXPECT_EQ(particle->m_delayTime, delay);
		EXPECT_EQ(particle->m_life, life);
		expectSame(particle->m_vScale, scaleDrawn, "scale");
		expectSame(particle->m_scaleInc, growthDrawn, "growth");
		EXPECT_EQ(particle->m_speed, speed);
		EXPECT_EQ(particle->m_bounces, bounces);
		expectSame(particle->m_rotation, rotationDrawn, "rotation");
		expectSame(particle->m_rotationInc, spinDrawn, "spin");
		EXPECT_EQ(particle->m_gravity, gravity);
		EXPECT_EQ(particle->m_sinePhase.x, phaseDrawn.x * 6.2831855f);
		EXPECT_EQ(particle->m_sinePhase.y, phaseDrawn.y * 6.2831855f);
		EXPECT_EQ(particle->m_sineFrequency.x, frequencyDrawn.x * 6.2831855f / 60.0f);
		EXPECT_EQ(particle->m_sineFrequency.y, frequencyDrawn.y * 6.2831855f / 60.0f);
		EXPECT_EQ(particle->m_sineAmplitude.x, amplitudeDrawn.x);
		EXPECT_EQ(particle->m_sineAmplitude.y, amplitudeDrawn.y);
		expectSame(particle->m_direction, zoxMatrix(zoxQuat(0, 0, 0, 1)).TransformPoint(directionDrawn), "direction");
		expectSame(particle->m_offset, offset, "offset");
		EXPECT_EQ(spawned, after) << "the set-up made more or fewer game draws than its spreads";
	}
}

INSTANTIATE_TEST_SUITE_P(Twins, ParticleSpreads, ::testing::ValuesIn(kSpreadCases),
	[](const ::testing::TestParamInfo<spreadCase_s>& info) { return std::string(info.param.name); });

// A projectile's direction and offset are turned by the frame of its aim,
// zoxMatrix(aim, vecUp), bit for bit (signs of zeros too) whether the
// launch frame builds it whole or turns by its forward row alone: the
// pack's projectiles fly along { 0 1 0 } without spread.
struct launchCase_s {
	const char* name;
	zoxVec3 direction;
	zoxVec3 directionRandom;
	zoxVec3 translation;
	zoxVec3 translationRandom;
};

const launchCase_s kLaunchCases[] = {
	{"AlongTheAim", zoxVec3(0, 1, 0), zoxVec3(), zoxVec3(), zoxVec3()},
	{"AlongTheAimNegativeZeros", zoxVec3(-0.0f, 1, -0.0f), zoxVec3(-0.0f, -0.0f, -0.0f), zoxVec3(), zoxVec3()},
	{"BackAlongTheAim", zoxVec3(0, -3, 0), zoxVec3(), zoxVec3(), zoxVec3()},
	{"SpreadAlongTheAim", zoxVec3(0, 1, 0), zoxVec3(0, 2, 0), zoxVec3(), zoxVec3()},
	{"SpreadAside", zoxVec3(0, 1, 0), zoxVec3(0.5f, 0, 0.5f), zoxVec3(), zoxVec3()},
	{"Aside", zoxVec3(1, 0, 0), zoxVec3(), zoxVec3(), zoxVec3()},
	{"OffsetAlongTheAim", zoxVec3(0, 1, 0), zoxVec3(), zoxVec3(0, 10, 0), zoxVec3()},
	{"OffsetAside", zoxVec3(0, 1, 0), zoxVec3(), zoxVec3(5, 0, -3), zoxVec3(1, 1, 1)},
	{"NeitherDirectionNorOffset", zoxVec3(), zoxVec3(), zoxVec3(), zoxVec3()},
	{"NegativeZeroDirection", zoxVec3(-0.0f, -0.0f, -0.0f), zoxVec3(), zoxVec3(-0.0f, 0, -0.0f), zoxVec3()},
};

class ParticleLaunch : public ParticleLife, public ::testing::WithParamInterface<launchCase_s> {};

TEST_P(ParticleLaunch, AProjectileTurnsItsDirectionAndOffsetByTheFrameOfItsAim) {
	const launchCase_s& c = GetParam();
	zoxPlayer* player = game.GetClientPlayer(0);
	ASSERT_NE(player, nullptr);
	const zoxRefCountPtr<zoxPuppet> saved = player->m_pActor;
	player->m_pActor = nullptr;
	const std::string entry = "frames = 5 bProjectile = 1 velocity = 2 " + Key("direction", c.direction) +
		Key("directionRandom", c.directionRandom) + Key("translation", c.translation) +
		Key("translationRandom", c.translationRandom);
	// Without owner or bike a projectile aims along its origin: level, slanted,
	// straight up and down, from the origin itself.
	const zoxVec3 origins[] = {zoxVec3(3, 4, 0), zoxVec3(1, -2, 3), zoxVec3(-0.0f, 7, -2), zoxVec3(0, 0, 5),
		zoxVec3(0, 0, -5), zoxVec3()};
	for (const zoxVec3& origin : origins) {
		SCOPED_TRACE(testing::Message() << "from (" << origin.x << ", " << origin.y << ", " << origin.z << ")");
		const uint64_t seed = 0x9e3779b97f4a7c15ull;
		zoxRand::seed = seed;
		const zoxParticle* particle = Make(entry, nullptr, origin);
		ASSERT_NE(particle, nullptr);
		EXPECT_EQ(std::signbit(particle->m_pInfo->direction.x), std::signbit(c.direction.x))
			<< "the file kept the sign of the direction's zero";

		// The same draws replayed: the 23 before the direction's, then its
		// three and the offset's.
		zoxRand::seed = seed;
		for (int i = 0; i < 23; ++i) {
			zoxRand::Int();
		}
		const auto spread3 = [](const zoxVec3& k, const zoxVec3& random) {
			const float z = k.z + zoxRand::Float() * random.z;
			const float y = k.y + zoxRand::Float() * random.y;
			return zoxVec3(k.x + zoxRand::Float() * random.x, y, z);
		};
		const auto isZero = [](const zoxVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };
		zoxVec3 aim = origin;
		if (!isZero(aim)) {
			aim.Normalize();
		}
		const zoxMatrix frame(aim, zoxVec3::vecUp);
		zoxVec3 direction = spread3(c.direction, c.directionRandom);
		if (!isZero(direction)) {
			direction.Normalize();
			direction = frame.TransformPoint(direction);
		}
		const zoxVec3 offset = spread3(c.translation, c.translationRandom);
		const zoxVec3 position = isZero(offset) ? origin : origin + frame.TransformPoint(offset);

		const auto expectSameBits = [](const zoxVec3& actual, const zoxVec3& expected, const char* field) {
			EXPECT_EQ(std::bit_cast<uint32_t>(actual.x), std::bit_cast<uint32_t>(expected.x))
				<< field << ".x: " << actual.x << " instead of " << expected.x;
			EXPECT_EQ(std::bit_cast<uint32_t>(actual.y), std::bit_cast<uint32_t>(expected.y))
				<< field << ".y: " << actual.y << " instead of " << expected.y;
			EXPECT_EQ(std::bit_cast<uint32_t>(actual.z), std::bit_cast<uint32_t>(expected.z))
				<< field << ".z: " << actual.z << " instead of " << expected.z;
		};
		expectSameBits(particle->m_direction, direction, "direction");
		expectSameBits(particle->m_velocity, direction * 2.0f, "velocity");
		expectSameBits(particle->m_vOrigin, position, "origin");
	}
	player->m_pActor = saved;
}

INSTANTIATE_TEST_SUITE_P(Emitters, ParticleLaunch, ::testing::ValuesIn(kLaunchCases),
	[](const ::testing::TestParamInfo<launchCase_s>& info) { return std::string(info.param.name); });

// A spawned particle's view distance is that of the nearest view of an
// active local client; 1e30 when none has one.
TEST_F(ParticleLife, TheViewDistanceIsToTheNearestActiveLocalView) {
	zoxRenderView views[2];
	views[0].m_vOrigin = zoxVec3(0.0f, 50.0f, 0.0f);
	views[1].m_vOrigin = zoxVec3(0.0f, 0.0f, 30.0f);
	// The engine's fast length, as the spawn measures.
	const float far = views[0].m_vOrigin.Unit();
	const float near = views[1].m_vOrigin.Unit();
	struct viewCase_s {
		const char* name;
		bool firstHasView;
		bool secondActive;
		float expected;
	};
	const viewCase_s cases[] = {
		{"NoView", false, false, 1e30f},
		{"OneView", true, false, far},
		{"TheNearerOfTwo", true, true, near},
		{"AClientWithoutAView", false, true, near},
	};
	const int32_t savedPlayer = game.GetClientPlayerID(1);
	game.SetClientPlayer(1, 1);
	zoxPlayer* players[2] = {game.GetClientPlayer(0), game.GetClientPlayer(1)};
	ASSERT_NE(players[0], players[1]);
	zoxRenderView* saved[2] = {players[0]->m_pRenderView, players[1]->m_pRenderView};
	const bool wasActive[2] = {game.GetLocalPlayerActive(0), game.GetLocalPlayerActive(1)};
	game.SetLocalPlayerActive(0, true);
	for (const viewCase_s& c : cases) {
		players[0]->m_pRenderView = c.firstHasView ? &views[0] : nullptr;
		players[1]->m_pRenderView = &views[1];
		game.SetLocalPlayerActive(1, c.secondActive);
		const zoxParticle* particle = Make("frames = 10");
		ASSERT_NE(particle, nullptr) << c.name;
		EXPECT_EQ(particle->m_viewDistance, c.expected) << c.name;
	}
	for (int i = 0; i < 2; ++i) {
		players[i]->m_pRenderView = saved[i];
		game.SetLocalPlayerActive(i, wasActive[i]);
	}
	game.SetClientPlayer(1, savedPlayer);
}

TEST_F(ParticleLife, TheLifeSpreadRunsFromTheFramesTowardsTheSignOfItsTwin) {
	struct spreadCase_s {
		int twin;
		float lowest;
		float highest;
	};
	const spreadCase_s cases[] = {{-10, 50.0f, 60.0f}, {10, 60.0f, 70.0f}, {0, 60.0f, 60.0f}};
	for (const spreadCase_s& c : cases) {
		SCOPED_TRACE(c.twin);
		std::set<float> lives;
		for (int i = 0; i < 300; ++i) {
			lives.insert(Make("frames = 60 framesRandom = " + std::to_string(c.twin))->m_life);
		}
		EXPECT_EQ(*lives.begin(), c.lowest);
		EXPECT_EQ(*lives.rbegin(), c.highest);
	}
}

TEST_F(ParticleLife, AClientRescalesByTheChargeTheServerSent) {
	const std::string path = Write("particles/charged", {"frames = 50 scale = { 1 1 2 } rotationInc = { 0 0 1 }"});
	manager.Load(zoxStr(path.c_str()));
	network.net.localSim = false;
	network.net.client = true;
	zoxParticle* p = manager.SpawnNetParticleClient(-1, FIRST_TYPE_ID + m_next - 1, 0, nullptr, zoxVec3(), zoxVec3(),
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, 30.0f);
	network.net.localSim = true;
	network.net.client = false;
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->m_charge, 30.0f);
	EXPECT_EQ(p->m_vScale.z, 60.0f);
	EXPECT_EQ(p->m_vScale.x, 1.0f);
	EXPECT_EQ(p->m_rotationInc.z, 30.0f);
}

struct bodyCase_s {
	int32_t weaponClass;
	float shield;
	float radius;
	float health;
};

TEST_F(ParticleLife, AShootableWeaponGetsABodyAndDetonatesWhenItsHealthIsGone) {
	const bodyCase_s cases[] = {{1, 20.0f, 32.0f, 20.0f}, {0, 0.0f, 37.5f, 1.0f}};
	for (const bodyCase_s& c : cases) {
		SCOPED_TRACE(c.weaponClass);
		secondaryWeaponInfo_s weapon;
		weapon.weaponClass = c.weaponClass;
		weapon.shield = c.shield;
		weapon.flags = SECONDARY_CAN_BE_SHOT;
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
		enemy->m_pSecondaryWeapon = &weapon;
		const std::string path = Write("particles/shot" + std::to_string(c.weaponClass),
			{"frames = 50 airFriction = 1 onCollideActor = 1 onImpact { [ 10 ] { particle = \"particles/down\" } }"});
		zoxParticle* p = manager.SpawnParticle(zoxStr(path.c_str()), enemy.Get(), zoxVec3(), zoxVec3(1, 2, 3),
			zoxQuat(0, 0, 0, 1), 0, nullptr, -1, zoxParticle::FLAG_SECONDARY_WEAPON, zoxColor::white,
			PRT_NETSPAWN_NEVER);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(p->m_pSecondaryWeapon, &weapon) << "taken from the enemy";
		const zoxRefCountPtr<zoxMorvaneObject> body = p->m_shootable;
		ASSERT_TRUE(body.IsValid());
		EXPECT_TRUE(body->InstanceOf(&zoxMorvaneParticleObject::info));
		EXPECT_EQ(body->m_fRadius, c.radius);
		EXPECT_EQ(body->m_fHealth, c.health);
		EXPECT_EQ(body->GetTarget(), static_cast<zoxGameObject*>(p));
		manager.BeginRecord();
		Tick();
		EXPECT_EQ(body->m_vOrigin, p->m_oldOrigin) << "the body follows the particle";
		body->m_fHealth = 0.0f;
		const float life = p->m_life;
		Tick();
		EXPECT_TRUE(p->RemoveRequested());
		EXPECT_EQ(p->m_life, life) << "a particle its body's end detonated takes no further step";
		EXPECT_TRUE(body->RemoveRequested());
		EXPECT_EQ(Spawned("particles/down"), 1);
		manager.EndRecord();
		manager.ClearRecord();
		Tick();
		enemy->Remove();
	}
}

TEST_F(ParticleLife, AWeaponEntryWithoutCollisionDropsTheWeaponFlags) {
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	const std::string path = Write("particles/flash", {"frames = 5"});
	zoxParticle* p = manager.SpawnParticle(zoxStr(path.c_str()), enemy.Get(), zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1),
		0, nullptr, -1, zoxParticle::FLAG_PRIMARY_WEAPON | zoxParticle::FLAG_SECONDARY_WEAPON, zoxColor::white,
		PRT_NETSPAWN_NEVER);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->m_flags & (zoxParticle::FLAG_PRIMARY_WEAPON | zoxParticle::FLAG_SECONDARY_WEAPON), 0);
	manager.KillAll();
	Tick();
	enemy->Remove();
}

TEST_F(ParticleLife, ALightEntryTakesALightFromThePoolAndGivesItBack) {
	const int32_t before = zoxMorvaneLightObjPool::Instance().UsedCount();
	zoxParticle* p = Make("frames = 50 bSpawnLight = 1 light_scale = 10 light_color = { 1 0.5 0 } "
						  "light_falloff = 0.25 whiteColor1 = { 1 1 1 }",
		nullptr, zoxVec3(5, 6, 7));
	ASSERT_NE(p->m_pLight, nullptr);
	const drawLight_s& light = *p->m_pLight;
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), before + 1);
	EXPECT_EQ(light.position, zoxVec3(5, 6, 7));
	EXPECT_EQ(light.size, zoxVec3(10, 10, 10));
	EXPECT_EQ(light.color, zoxColor(255, 127, 0, 255));
	EXPECT_EQ(light.falloff, 0.25f);
	EXPECT_EQ(light.type, drawLight_s::TYPE_POINT);
	EXPECT_NEAR(light.radius, 17.32f, 0.05f);
	EXPECT_NEAR(light.bound.m_vMax.x - light.bound.m_vMin.x, 2.0f * light.radius, 1e-3f);
	p->Remove();
	EXPECT_EQ(p->m_pLight, nullptr);
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), before);
}

// Saving --------------------------------------------------------------------------------------

TEST_F(ParticleLife, SaveAndLoadKeepEverythingButTheBounces) {
	zoxParticle* p = Make("frames = 80 airFriction = 1 maxBounces = 7 direction = { 0 1 0 } velocity = 3 "
						  "scale = { 1 2 3 } rotationInc = { 0.1 0.2 0.3 } gravity = -0.5");
	ASSERT_NE(p, nullptr);
	Tick(3);
	EXPECT_EQ(p->m_bounces, 7);
	p->m_sinePhase = zoxVec2(1, 2);
	p->m_sineOffset = zoxVec3(4, 5, 6);
	p->m_tint = zoxColor(1, 2, 3, 4);
	p->m_bReverse = true;
	p->m_plane = zoxPlane(0, 1, 0, -8);
	p->m_charge = 42.0f;
	p->m_powerLevel = 2;
	p->m_group = 3;
	p->m_activeTime = 6.0f;
	p->m_bSyncPending = true;
	p->m_syncTime = 0.25f;
	p->m_prevWorldMatrix = zoxMatrix(0.5f, 2);
	zoxArchive archive;
	archive.Init();
	p->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxRefCountPtr<zoxParticle> back(static_cast<zoxParticle*>(zoxParticle::Create()));
	back->Deserialize(reader);
	manager.ProcessLateLinkList();
	EXPECT_EQ(back->m_pInfo, p->m_pInfo);
	EXPECT_EQ(back->m_pFile, p->m_pFile);
	EXPECT_EQ(back->m_bounces, -1) << "not saved";
	EXPECT_EQ(back->m_vOrigin, p->m_vOrigin);
	EXPECT_EQ(back->m_vScale, p->m_vScale);
	EXPECT_EQ(back->m_direction, p->m_direction);
	EXPECT_EQ(back->m_velocity, p->m_velocity);
	EXPECT_EQ(back->m_rotation, p->m_rotation);
	EXPECT_EQ(back->m_rotationInc, p->m_rotationInc);
	EXPECT_EQ(back->m_scaleInc, p->m_scaleInc);
	EXPECT_EQ(back->m_life, p->m_life);
	EXPECT_EQ(back->m_gravity, p->m_gravity);
	EXPECT_EQ(back->m_speed, p->m_speed);
	EXPECT_EQ(back->m_delayTime, p->m_delayTime);
	EXPECT_EQ(back->m_tickAccum, p->m_tickAccum);
	EXPECT_EQ(back->m_sinePhase.y, 2.0f);
	EXPECT_EQ(back->m_sineOffset, p->m_sineOffset);
	EXPECT_EQ(back->m_tint, p->m_tint);
	EXPECT_TRUE(back->m_bReverse);
	EXPECT_EQ(back->m_plane.d, -8.0f);
	EXPECT_EQ(back->m_charge, 42.0f);
	EXPECT_EQ(back->m_powerLevel, 2);
	EXPECT_EQ(back->m_group, 3u);
	EXPECT_EQ(back->m_activeTime, 6.0f);
	EXPECT_EQ(back->m_alignment, p->m_alignment);
	EXPECT_EQ(back->m_flags, p->m_flags);
	EXPECT_EQ(back->m_oldOrigin, p->m_oldOrigin);
	EXPECT_TRUE(back->m_bSyncPending);
	EXPECT_EQ(back->m_syncTime, 0.25f);
	EXPECT_EQ(back->m_lastSyncOrigin, p->m_lastSyncOrigin);
	EXPECT_EQ(back->m_whiteColor.w, p->m_whiteColor.w);
	EXPECT_EQ(back->m_prevWorldMatrix.m[1], p->m_prevWorldMatrix.m[1]);
	EXPECT_TRUE(back->m_liveLink.InList()) << "linked live once loading ended";
	back->Remove();
}

TEST_F(ParticleLife, SavedParticleReferencesPointAtTheRestoredParticles) {
	zoxParticle* parent = Make("frames = 80");
	zoxParticle* child = Make("frames = 80");
	child->m_parent = parent;
	child->m_propagationSource = parent;
	std::vector<std::vector<unsigned char>> saved;
	for (zoxParticle* p : {parent, child}) {
		zoxArchive archive;
		archive.Init();
		p->Serialize(archive);
		unsigned char* data = nullptr;
		int size = 0;
		archive.ToRawData(&data, &size);
		saved.emplace_back(data, data + size);
	}
	std::vector<zoxParticle*> back;
	for (std::vector<unsigned char>& bytes : saved) {
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(bytes.data(), bytes.size(), reader), ARCHIVE_OK);
		back.push_back(static_cast<zoxParticle*>(zoxParticle::Create()));
		back.back()->Deserialize(reader);
	}
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0);
	zoxSaveManager::ClearObjects();
	manager.ProcessLateLinkList();
	EXPECT_EQ(back[1]->m_parent.Get(), back[0]);
	EXPECT_EQ(back[1]->m_propagationSource.Get(), back[0]);
	EXPECT_EQ(back[0]->m_parent.Get(), nullptr);
	for (zoxParticle* p : back) {
		p->Remove();
	}
}

TEST_F(ParticleLife, AParticleTakenAgainFromThePoolGetsAnIdNoRestoredObjectHas) {
	zoxParticle* p = Make("frames = 80");
	zoxArchive archive;
	archive.Init();
	p->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	manager.KillAll();
	Tick();
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxParticle* restored = static_cast<zoxParticle*>(zoxParticle::Create());
	restored->Deserialize(reader);
	manager.ProcessLateLinkList();
	zoxParticle* again = Make("frames = 80");
	ASSERT_EQ(again, p) << "the pooled particle is used again";
	EXPECT_NE(again->ObjectId(), restored->ObjectId());
	restored->Remove();
}

TEST_F(ParticleLife, ARestoredParticleWhoseFileNoLongerLoadsIsDroppedWithOneWarning) {
	zoxParticle* p = Make("frames = 80");
	zoxArchive archive;
	archive.Init();
	p->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	// The same save, its file gone from the pack.
	manager.KillAll();
	Tick();
	manager.Reset();
	files.files.clear();
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	AssertRecorder asserts;
	zoxRefCountPtr<zoxParticle> back(static_cast<zoxParticle*>(zoxParticle::Create()));
	back->Deserialize(reader);
	EXPECT_EQ(back->m_pInfo, nullptr);
	EXPECT_TRUE(asserts.Conditions().empty()) << "save data is outside data";
	fake.app.printed.clear();
	manager.ProcessLateLinkList();
	EXPECT_TRUE(back->RemoveRequested());
	EXPECT_FALSE(back->m_liveLink.InList());
	const size_t first = fake.app.printed.find("particles/t0");
	EXPECT_NE(first, std::string::npos) << fake.app.printed;
	EXPECT_EQ(fake.app.printed.find("particles/t0", first + 1), std::string::npos) << "one warning";
	back->InternalTick();
}

TEST_F(ParticleLife, ARestoredParticleRemovedBeforeTheLateLinkPassIsNotRelinked) {
	zoxParticle* p = Make("frames = 80");
	zoxArchive archive;
	archive.Init();
	p->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxParticle* back = static_cast<zoxParticle*>(zoxParticle::Create());
	back->Deserialize(reader);
	back->Remove();
	Tick();
	manager.ProcessLateLinkList();
	EXPECT_FALSE(back->m_liveLink.InList()) << "it waits in the pool";
}

// Gravity wave --------------------------------------------------------------------------------

struct waveCase_s {
	const char* label;
	bool enemy;
	int32_t state;
	uint32_t actorFlags;
	float distance;
	bool pulled;
};

// Radius 64: the pull reaches from 83 to 139 units, strongest inside.
const waveCase_s waveCases[] = {
	{"a bike between the limits", false, 0, 0, 100.0f, true},
	{"a bike inside the inner limit", false, 0, 0, 50.0f, false},
	{"a bike beyond the outer limit", false, 0, 0, 150.0f, false},
	{"a hidden bike", false, 0, zoxActor::FLAG_HIDDEN, 100.0f, false},
	{"an active enemy", true, 1, 0, 100.0f, true},
	{"a waiting enemy", true, 0, 0, 100.0f, false},
};

// A particle file of the test's own in the three-room chain, with a fresh
// particle manager; the level and the particles go with the test.
class ParticleInChain : public ::testing::Test {
protected:
	void SetUp() override {
		fake.app.nextAnswer = CONTINUE_ANSWER;
		manager.Reset();
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		ASSERT_EQ(CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, "chain"), "");
	}
	void TearDown() override {
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
		manager.Reset();
		zoxMorvaneGame::GetLevel().Reset();
	}
	void WriteParticles(const std::string& path, const std::string& text) {
		ASSERT_TRUE(harness.WriteFile(path, std::vector<uint8_t>(text.begin(), text.end())));
	}

	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
};

TEST_F(ParticleInChain, AGravityWavePullsBikesAndActiveEnemiesBetweenItsLimits) {
	WriteParticles("particles/wave", "fx [ 1 ] = { typeID = 299\n{ probability = 100 instances = 1 frames = 50 "
									 "airFriction = 1 bGravityWave = 1 }\n}\n");
	const levelGroup_s& room = zoxMorvaneGame::GetLevel()->Group(1);
	ASSERT_GT(room.halfSize.x, 160.0f) << "the cases fit in the middle room";
	for (const waveCase_s& c : waveCases) {
		SCOPED_TRACE(c.label);
		zoxMorvaneObject* object = nullptr;
		if (c.enemy) {
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			enemy->m_state = c.state;
			object = enemy;
		} else {
			object = new zoxPuppet();
		}
		zoxRefCountPtr<zoxMorvaneObject> held(object);
		object->m_dwFlags = c.actorFlags;
		object->m_vOrigin = room.center + zoxVec3(c.distance, 0, 0);
		object->SetAndLinkGroup(1);
		zoxParticle* wave = manager.SpawnParticle(zoxStr("particles/wave"), nullptr, zoxVec3(), room.center,
			zoxQuat(0, 0, 0, 1), 1, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
		ASSERT_NE(wave, nullptr);
		wave->InternalTick();
		if (c.pulled) {
			const float falloff = (64.0f + 75.0f) / 10.0f;
			EXPECT_NEAR(object->m_vPush.x, -(10.0f - c.distance / falloff) * 0.25f, 1e-3f);
		} else {
			EXPECT_EQ(object->m_vPush.x, 0.0f);
		}
		EXPECT_EQ(object->m_vPush.y, 0.0f);
		manager.KillAll();
		object->Remove();
		zoxGame::cLocal->UpdateGameObjects();
	}
}

TEST_F(ParticleInChain, ARedirectedShotTurnsToTheEnemyAheadAndAlertsIt) {
	WriteParticles("particles/seek", "fx [ 1 ] = { typeID = 298\n{ probability = 100 instances = 1 frames = 50 "
									 "airFriction = 1 bRedirectTargetAim = 1 maxAngleChangePerFrame = 0.5 "
									 "direction = { 0 1 0 } }\n}\n");
	const levelGroup_s& room = zoxMorvaneGame::GetLevel()->Group(1);
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = room.center;
	bike->SetAndLinkGroup(1);
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
	enemy->m_pBrain.Reset(new zoxMorvaneAIBrain());
	enemy->m_vOrigin = room.center + zoxVec3(40, 150, 0);
	enemy->SetAndLinkGroup(1);
	const zoxVec3 from = room.center + zoxVec3(0, 10, 0);
	zoxParticle* shot = manager.SpawnParticle(zoxStr("particles/seek"), bike.Get(), zoxVec3(), from,
		zoxQuat(0, 0, 0, 1), 1, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(shot, nullptr);
	EXPECT_TRUE(enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_MISSILE_INCOMING);
	EXPECT_EQ(enemy->m_vThreatPosition, from);
	EXPECT_GT(shot->m_direction.x, 0.1f) << "turned towards the enemy";
	EXPECT_GT(shot->m_direction.y, 0.5f);
	manager.KillAll();
	bike->Remove();
	enemy->Remove();
	zoxGame::cLocal->UpdateGameObjects();
}

TEST_F(ParticleInChain, AnOffsetOutsideTheLevelFallsBackOrIsReported) {
	WriteParticles("particles/place", "fx [ 2 ] = { typeID = 297\n"
									  "{ probability = 100 instances = 1 frames = 50 translation = { 0 0 100000 } }\n"
									  "{ probability = 100 instances = 1 frames = 50 }\n}\n");
	const zoxVec3 centre = zoxMorvaneGame::GetLevel()->Group(1).center;
	struct placementCase_s {
		const char* label;
		zoxVec3 at;
		bool reported;
	};
	const placementCase_s cases[] = {
		{"an offset out of the room goes back to the spawn point", centre, false},
		{"a spawn point outside every room stays and is reported", zoxVec3(1e5f, 1e5f, 1e5f), true},
	};
	for (const placementCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		fake.app.printed.clear();
		manager.SpawnParticle(zoxStr("particles/place"), nullptr, zoxVec3(), c.at, zoxQuat(0, 0, 0, 1), 1, nullptr, -1,
			0, zoxColor::white, PRT_NETSPAWN_NEVER);
		ASSERT_EQ(manager.LiveCount(), 2);
		for (auto* node = manager.LiveList().NextNode(); node != &manager.LiveList(); node = node->NextNode()) {
			const zoxParticle* p = node->Owner();
			// Without a fallback the offset particle keeps its bad position.
			const bool offset = p->m_pInfo->translation.z != 0.0f;
			EXPECT_EQ(p->m_vOrigin, c.at + zoxVec3(0, 0, offset && c.reported ? 100000.0f : 0.0f)) << offset;
		}
		const bool reported = fake.app.printed.find("went outside the world") != std::string::npos;
		EXPECT_EQ(reported, c.reported) << fake.app.printed;
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
	}
}

// Movement ------------------------------------------------------------------------------------

struct responseCase_s {
	const char* label;
	const char* entry;
	int code;
	zoxVec3 normal;
	zoxVec3 velocity;
	zoxVec3 after;
	bool removed;
	bool retracting;
};

// Walls face -x, floors +z; the particle meets them at the origin.
const responseCase_s responseCases[] = {
	{"a full-energy bounce off a wall keeps the speed", "bounceEnergy = 1 airFriction = 1", 3, zoxVec3(-1, 0, 0),
		zoxVec3(10, 0, 0), zoxVec3(-10, 0, 0), false, false},
	{"a half-energy floor bounce above rest speed", "bounceEnergy = 0.5 groundFriction = 1", 3, zoxVec3(0, 0, 1),
		zoxVec3(0, 0, -4.1f), zoxVec3(0, 0, 2.05f), false, false},
	{"a half-energy floor bounce below rest speed dies", "bounceEnergy = 0.5 groundFriction = 1", 3, zoxVec3(0, 0, 1),
		zoxVec3(0, 0, -4.09f), zoxVec3(0, 0, -4.09f), true, false},
	{"bounce friction comes from the floor", "bounceEnergy = 1 groundFriction = 0.5 airFriction = 1", 6,
		zoxVec3(0, 0, 1), zoxVec3(0, 0, -10), zoxVec3(0, 0, 5), false, false},
	{"a glide keeps its speed along the floor", "groundFriction = 0.5", 4, zoxVec3(0, 0, 1), zoxVec3(3, 0, -4),
		zoxVec3(5, 0, 0.004f), false, false},
	{"a slide loses a little more than the normal, then friction", "airFriction = 0.5", 2, zoxVec3(-1, 0, 0),
		zoxVec3(10, 4, 0), zoxVec3(-0.12f, 2, 0), false, false},
	{"stop", "airFriction = 1", 0, zoxVec3(-1, 0, 0), zoxVec3(10, 4, 0), zoxVec3(), false, false},
	{"destroy only stops; the caller removes", "airFriction = 1", 1, zoxVec3(-1, 0, 0), zoxVec3(10, 4, 0), zoxVec3(),
		false, false},
	{"pass through", "airFriction = 1", 7, zoxVec3(-1, 0, 0), zoxVec3(10, 4, 0), zoxVec3(10, 4, 0), false, false},
	{"retract", "airFriction = 1", 8, zoxVec3(-1, 0, 0), zoxVec3(10, 4, 0), zoxVec3(), false, true},
	{"an unknown code stops", "airFriction = 1", 12, zoxVec3(-1, 0, 0), zoxVec3(10, 4, 0), zoxVec3(), false, false},
};

TEST_F(ParticleLife, CollideVelocityAppliesEachReactionCode) {
	for (const responseCase_s& c : responseCases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p = Make(std::string("frames = 50 ") + c.entry);
		ASSERT_NE(p, nullptr);
		p->m_velocity = c.velocity;
		p->CollideVelocity(c.code, c.normal, zoxVec3(), false);
		EXPECT_EQ(p->RemoveRequested(), c.removed);
		EXPECT_EQ((p->m_flags & zoxParticle::FLAG_RETRACTING) != 0, c.retracting);
		EXPECT_EQ(p->m_lastVelocity, c.velocity);
		EXPECT_NEAR(p->m_velocity.x, c.after.x, 0.02f);
		EXPECT_NEAR(p->m_velocity.y, c.after.y, 0.02f);
		EXPECT_NEAR(p->m_velocity.z, c.after.z, 0.02f);
		manager.KillAll();
		Tick();
	}
}

TEST_F(ParticleLife, ABleedingParticleLeavesADecalOnlyWhereItWouldHaveSunkFourUnitsIn) {
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	struct bloodCase_s {
		const char* label;
		zoxVec3 velocity;
		bool object;
		int decals;
	};
	// The wall at x = 0 faces -x; the particle meets it at its own origin.
	const bloodCase_s cases[] = {
		{"ten units in", zoxVec3(10, 0, 0), false, 1},
		{"exactly four in", zoxVec3(4, 0, 0), false, 1},
		{"three in", zoxVec3(3, 0, 0), false, 0},
		{"an object hit", zoxVec3(10, 0, 0), true, 0},
	};
	for (const bloodCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxMorvaneScene::ClearBloodDecals();
		zoxParticle* p = Make("frames = 50 airFriction = 1 bMakeBloodSplats = 1 scale = { 4 2 1 }");
		ASSERT_NE(p, nullptr);
		p->m_velocity = c.velocity;
		p->CollideVelocity(0, zoxVec3(-1, 0, 0), p->m_vOrigin, c.object);
		EXPECT_EQ(zoxMorvaneBloodDecals::UsedCount(), c.decals);
		manager.KillAll();
		Tick();
	}
	zoxMorvaneScene::ClearBloodDecals();
}

TEST_F(ParticleLife, TheLastAllowedBounceEndsTheParticleWithItsExpiry) {
	zoxParticle* p = Make("frames = 50 bounceEnergy = 1 airFriction = 1 maxBounces = 2 "
						  "onImpact { [ 10 ] { particle = \"particles/end\" } }");
	ASSERT_EQ(p->m_bounces, 2);
	manager.BeginRecord();
	p->m_velocity = zoxVec3(10, 0, 0);
	p->CollideVelocity(3, zoxVec3(-1, 0, 0), zoxVec3(), false);
	EXPECT_FALSE(p->RemoveRequested());
	p->CollideVelocity(3, zoxVec3(1, 0, 0), zoxVec3(), false);
	EXPECT_TRUE(p->RemoveRequested());
	manager.EndRecord();
	EXPECT_EQ(Spawned("particles/end"), 1);
}

struct speedCase_s {
	const char* label;
	const char* entry;
	// Speed after each tick.
	std::vector<float> speeds;
};

const speedCase_s speedCases[] = {
	{"acceleration 0.5 climbs one a tick and holds at the limit", "acceleration = 0.5 minmaxVelocity = 8",
		{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8}},
	{"acceleration 1 settles at twice the limit", "acceleration = 1 minmaxVelocity = 8", {2, 4, 6, 8, 16, 16, 16}},
	{"air friction 0.9 loses a tenth a tick", "velocity = 10 airFriction = 0.9", {9, 8.1f, 7.29f}},
	{"air friction left at 0 loses everything at once", "velocity = 10", {0, 0, 0}},
};

TEST_F(ParticleLife, AccelerationAndDragSetTheSpeedTickByTick) {
	for (const speedCase_s& c : speedCases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p = Make(std::string("frames = 50 direction = { 0 1 0 } ") +
			(std::string(c.entry).find("airFriction") == std::string::npos &&
					std::string(c.entry).find("velocity = 10") == std::string::npos
				? "airFriction = 1 "
				: "") +
			c.entry);
		ASSERT_NE(p, nullptr);
		for (size_t i = 0; i < c.speeds.size(); ++i) {
			Tick();
			// Directions are normalised the fast way: a few thousandths short.
			EXPECT_NEAR(std::sqrt(p->m_velocity.UnitSq()), c.speeds[i], c.speeds[i] * 0.003f) << "tick " << i + 1;
			EXPECT_NEAR(p->m_velocity.x, 0.0f, 1e-4f);
		}
		manager.KillAll();
		Tick();
	}
}

TEST_F(ParticleLife, WithoutAirFrictionOnlyGravityMovesTheParticle) {
	zoxParticle* p = Make("frames = 50 direction = { 0 1 0 } velocity = 10 gravity = -2");
	const zoxVec3 start = p->m_vOrigin;
	Tick(3);
	EXPECT_EQ(p->m_velocity, zoxVec3(0, 0, -2));
	EXPECT_EQ(p->m_vOrigin, start + zoxVec3(0, 0, -6));
}

TEST_F(ParticleLife, TheSineWaveWeavesTheFlightOrOnlyTheModel) {
	struct sineCase_s {
		const char* label;
		const char* entry;
		bool flightWeaves;
		bool modelWeaves;
		int32_t axis; // whose phase advances
	};
	const sineCase_s cases[] = {
		{"amplitude moves the flight and the model", "amplitude = { 4 0 } frequency = { 2 0 }", true, true, 0},
		{"model only", "amplitude = { 4 0 } frequency = { 2 0 } bSineMoveModelOnly = 1", false, true, 0},
		{"amplitude 0 only advances the phase", "amplitude = { 0 0 } frequency = { 2 0 }", false, false, 0},
		{"the second axis alone weaves", "amplitude = { 0 4 } frequency = { 0 2 }", true, true, 1},
		{"the second axis alone advances its phase", "amplitude = { 0 0 } frequency = { 0 2 }", false, false, 1},
	};
	for (const sineCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p = Make(std::string("frames = 50 airFriction = 1 direction = { 0 1 0 } velocity = 5 ") + c.entry);
		ASSERT_NE(p, nullptr);
		const auto phaseOf = [&]() { return c.axis == 0 ? p->m_sinePhase.x : p->m_sinePhase.y; };
		const float phase = phaseOf();
		Tick(3);
		EXPECT_GT(phaseOf(), phase);
		EXPECT_EQ(std::fabs(p->m_velocity.x) > 1e-3f || std::fabs(p->m_velocity.z) > 1e-3f, c.flightWeaves);
		EXPECT_EQ(p->m_sineOffset.UnitSq() > 1e-6f, c.modelWeaves);
		manager.KillAll();
		Tick();
	}
}

TEST_F(ParticleLife, ASyncedParticleFollowsItsOwnersMoves) {
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = zoxVec3(100, 0, 0);
	zoxParticle* p = Make("frames = 50 airFriction = 1 bSyncSourcePosition = 1", bike.Get(), bike->m_vOrigin);
	ASSERT_NE(p, nullptr);
	const zoxVec3 start = p->m_vOrigin;
	bike->m_vOrigin += zoxVec3(7, -3, 2);
	Tick();
	EXPECT_EQ(p->m_vOrigin, start + zoxVec3(7, -3, 2));
	Tick();
	EXPECT_EQ(p->m_vOrigin, start + zoxVec3(7, -3, 2)) << "a still owner keeps it still";
	manager.KillAll();
	bike->Remove();
	Tick();
}

TEST_F(ParticleLife, ASyncedParticleCarriesItsTrailsEdgesAlong) {
	files.Set("trails/glow.trl", "trail {\ntotalTime = 500 edgeTime = 50 edges [ 2 ] = { { } { } }\n}\n");
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = zoxVec3(100, 0, 0);
	zoxParticle* p = Make("frames = 50 airFriction = 1 bSyncSourcePosition = 1 trail_1 = \"trails/glow.trl\"",
		bike.Get(), bike->m_vOrigin);
	ASSERT_NE(p, nullptr);
	ASSERT_FALSE(p->m_trails.IsListEmpty());
	zoxTrail* trail = p->m_trails.NextNode()->Owner();
	// A few edges laid while the bike stood still, one of them away from the particle.
	p->m_vOrigin += zoxVec3(0, 10, 0);
	zoxGame::cTrailManager->UpdateTrails();
	p->m_vOrigin -= zoxVec3(0, 10, 0);
	zoxGame::cTrailManager->UpdateTrails();
	struct laid_s {
		zoxTrailEdge* edge;
		zoxVec3 origin;
		zoxVec3 translation;
	};
	std::vector<laid_s> laid;
	for (zoxLinklist<zoxTrailEdge>* node = trail->m_edges.NextNode(); node != &trail->m_edges; node = node->NextNode()) {
		zoxTrailEdge* edge = node->Owner();
		laid.push_back({edge, edge->m_vOrigin, edge->m_matrix.GetTranslation()});
	}
	ASSERT_GE(laid.size(), 2u);
	const zoxVec3 trailOrigin = trail->m_vOrigin;
	const zoxVec3 delta(7, -3, 2);
	bike->m_vOrigin += delta;
	p->InternalTick();
	EXPECT_EQ(trail->m_vOrigin, trailOrigin + delta);
	for (const laid_s& edge : laid) {
		EXPECT_EQ(edge.edge->m_vOrigin, edge.origin + delta);
		EXPECT_EQ(edge.edge->m_matrix.GetTranslation(), edge.translation + delta);
	}
	p->InternalTick();
	EXPECT_EQ(laid[0].edge->m_vOrigin, laid[0].origin + delta) << "a still owner leaves the edges where they are";
	manager.KillAll();
	bike->Remove();
	Tick();
}

TEST(ParticleCollisionShape, TheWeaponShapeFollowsTheWeapons) {
	primaryWeaponInfo_s primary;
	primary.collisionType = 2;
	primary.collisionRadius = 0.0f;
	secondaryWeaponInfo_s wide;
	wide.collideRadius = 30.0f;
	secondaryWeaponInfo_s narrow;
	struct shapeCase_s {
		const char* label;
		const primaryWeaponInfo_s* primary;
		const secondaryWeaponInfo_s* secondary;
		uint32_t type;
		float radius;
		int32_t collisionType;
	};
	const shapeCase_s cases[] = {
		{"a wide secondary alone", nullptr, &wide, 1, 30.0f, 1},
		{"a wide secondary with a primary takes the primary's type", &primary, &wide, 2, 30.0f, 2},
		{"a primary without a radius", &primary, nullptr, 2, 1.0f, 2},
		{"a narrow secondary", nullptr, &narrow, 0, 1.0f, 0},
		{"no weapon", nullptr, nullptr, weaponCollisionInfo_s::TYPE_NONE, 1.0f, -1},
	};
	for (const shapeCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxParticle p;
		p.m_pPrimaryWeapon = c.primary;
		p.m_pSecondaryWeapon = c.secondary;
		p.m_direction = zoxVec3(0, 0, 1);
		const weaponCollisionInfo_s shape = p.GetWeaponCollisionShape();
		EXPECT_EQ(shape.type, c.type);
		EXPECT_EQ(shape.extra, c.radius);
		EXPECT_EQ(shape.axis, zoxVec3(0, 0, 1));
		EXPECT_EQ(p.GetCollisionType(), c.collisionType);
	}
}

// Collision in a level -------------------------------------------------------------------------

class ParticleCollision : public ::testing::Test {
protected:
	ParticleCollision() {
		fake.app.nextAnswer = CONTINUE_ANSWER;
		manager.Reset();
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		loadError = CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, "chain");
	}
	~ParticleCollision() override {
		manager.EndRecord();
		manager.ClearRecord();
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
		manager.Reset();
		zoxMorvaneGame::GetLevel().Reset();
	}
	// One entry fired from the middle room's centre along +y (the room's far
	// wall lies 512 units ahead).
	zoxParticle* Fire(const std::string& entry) {
		const std::string path = "particles/c" + std::to_string(next++);
		const std::string text = "fx [ 1 ] = { typeID = " + std::to_string(250 + next) +
			"\n{ probability = 100 instances = 1 direction = { 0 1 0 } airFriction = 1 " + entry + " }\n}\n";
		if (!harness.WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()))) {
			return nullptr;
		}
		return manager.SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(), Centre(), zoxQuat(0, 0, 0, 1), 1,
			nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	}
	zoxVec3 Centre() const { return zoxMorvaneGame::GetLevel()->Group(1).center; }
	int Spawned(const char* path) const {
		int count = 0;
		for (const particleSpawnRecord_s& record : manager.Record()) {
			count += record.name == zoxStr(path) ? 1 : 0;
		}
		return count;
	}
	// Ticks until the particle is removed or the count runs out; the ticks taken.
	int TickUntilRemoved(zoxParticle* p, int most) {
		for (int tick = 1; tick <= most; ++tick) {
			p->InternalTick();
			if (p->RemoveRequested()) {
				return tick;
			}
		}
		return -1;
	}

	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	std::string loadError;
	int next = 0;
};

TEST_F(ParticleCollision, AFullEnergyBounceReturnsAtTheSameSpeedAndTheSecondBounceEndsIt) {
	ASSERT_EQ(loadError, "");
	zoxParticle* p = Fire("frames = 400 velocity = 20 onCollideWall = 3 bounceEnergy = 1 maxBounces = 2 "
						  "onImpact { [ 0 ] { particle = \"particles/spark\" } [ 10 ] { particle = \"particles/end\" } }");
	ASSERT_NE(p, nullptr);
	manager.BeginRecord();
	const float speed = p->m_velocity.y;
	int tick = 0;
	while (p->m_velocity.y > 0.0f && tick < 40) {
		p->InternalTick();
		++tick;
	}
	ASSERT_LT(tick, 40) << "never met the wall";
	EXPECT_FLOAT_EQ(p->m_velocity.y, -speed);
	EXPECT_NEAR(p->m_vOrigin.y, 1024.0f - zoxMorvaneRayCast::PULL_BACK, 0.1f) << "placed at the contact";
	EXPECT_EQ(Spawned("particles/spark"), 1);
	EXPECT_FALSE(p->RemoveRequested());
	// Back across the room to the other wall: 1024 units at 20 a tick.
	const int ticks = TickUntilRemoved(p, 80);
	EXPECT_GT(ticks, 45);
	EXPECT_EQ(Spawned("particles/spark"), 2);
	EXPECT_EQ(Spawned("particles/end"), 1);
}

struct wallCase_s {
	const char* label;
	const char* entry;
	// After the tick that meets the wall; the speed as a factor of the one before.
	bool removed;
	bool reacted;
	float speedAfter;
};

const wallCase_s wallCases[] = {
	{"destroy at the wall", "onCollideWall = 1", true, true, 0.0f},
	{"no wall spawn keeps the velocity and no reaction", "onCollideWall = 1 bNoWallSpawn = 1", false, false, 1.0f},
	{"a young particle glances off without a reaction", "onCollideWall = 1 minReflectLifeTime = 100", false, false,
		-1.0f},
	{"stop at the wall", "onCollideWall = 0 onCollideFloor = 1", false, true, 0.0f},
};

TEST_F(ParticleCollision, AWallHitReactsAsTheEntrySays) {
	ASSERT_EQ(loadError, "");
	for (const wallCase_s& c : wallCases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p =
			Fire(std::string("frames = 400 velocity = 20 onImpact { [ 0 ] { particle = \"particles/spark\" } } ") +
				c.entry);
		ASSERT_NE(p, nullptr);
		const float speed = p->m_velocity.y;
		manager.ClearRecord();
		manager.BeginRecord();
		// 512 - 2.5 units to the wall at 20 a tick: the 26th tick meets it.
		for (int tick = 0; tick < 25; ++tick) {
			p->InternalTick();
		}
		EXPECT_EQ(Spawned("particles/spark"), 0) << "not yet at the wall";
		p->InternalTick();
		manager.EndRecord();
		EXPECT_EQ(p->RemoveRequested(), c.removed);
		EXPECT_EQ(Spawned("particles/spark"), c.reacted ? 1 : 0);
		if (!c.removed) {
			EXPECT_FLOAT_EQ(p->m_velocity.y, c.speedAfter * speed);
		}
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
	}
}

TEST_F(ParticleCollision, AParticleOutsideEveryGroupExpires) {
	ASSERT_EQ(loadError, "");
	// Without reactions nothing stops it at the wall.
	zoxParticle* p = Fire("frames = 400 velocity = 100 onImpact { [ 10 ] { particle = \"particles/end\" } }");
	ASSERT_NE(p, nullptr);
	manager.BeginRecord();
	const int ticks = TickUntilRemoved(p, 20);
	EXPECT_GE(ticks, 5);
	EXPECT_LE(ticks, 6);
	EXPECT_EQ(Spawned("particles/end"), 1);
}

TEST_F(ParticleCollision, AShotAtABikeReactsWithTheObjectSlotAndTheBikesSlot) {
	ASSERT_EQ(loadError, "");
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = Centre() + zoxVec3(0, 200, 0);
	bike->SetAndLinkGroup(1);
	// Slot 6 names a sound and an event but no child: a bike takes its child from slot 0.
	zoxParticle* p = Fire("frames = 400 velocity = 20 onCollideActor = 1 onImpact { [ 0 ] { particle = "
						  "\"particles/bikehit\" } [ 6 ] { particle = \"particles/objecthit\" eventID = 1 params = "
						  "{ 40 0 0 0 0 0 0 0 } } }");
	ASSERT_NE(p, nullptr);
	manager.BeginRecord();
	const int ticks = TickUntilRemoved(p, 20);
	manager.EndRecord();
	EXPECT_GT(ticks, 0);
	EXPECT_EQ(Spawned("particles/bikehit"), 1);
	EXPECT_EQ(Spawned("particles/objecthit"), 0);
	EXPECT_EQ(bike->m_iDamageCount, 1) << "the event of the type's own slot still runs";
	EXPECT_FLOAT_EQ(bike->m_fLastDamage, 40.0f) << "met at its sphere: within the radius + 1, the whole damage";
	bike->Remove();
	zoxGame::cLocal->UpdateGameObjects();
}

// A water volume in the middle room of the chain, seen by player 0's bike there.
class ParticleWater : public ParticleCollision {
protected:
	void SetUp() override {
		ASSERT_EQ(loadError, "");
		levelbuild::watFile file;
		file.groups.resize(zoxMorvaneGame::GetLevel()->GroupCount());
		levelbuild::watWater volume;
		volume.group = 1;
		volume.origin = levelbuild::mxvVec3{Centre().x, 128.0f, Centre().y};
		volume.width = 512.0f;
		volume.depth = 512.0f;
		file.waters.push_back(volume);
		const std::vector<uint8_t> bytes = levelbuild::WriteWAT(file);
		ASSERT_TRUE(harness.WriteFile("levels/chain/pool.wat", bytes));
		ASSERT_TRUE(zoxMorvaneGame::GetLevel()->LoadWater(zoxStr("levels/chain/pool.wat"), false));
		ASSERT_EQ(zoxMorvaneGame::GetLevel()->m_pWaterObjectActors.Length(), 1u);
		bike = new zoxPuppet();
		bike->m_vOrigin = Centre() + zoxVec3(300, 300, 100);
		bike->m_dwGroup = 1;
		zoxPlayer* player = game.GetPlayer(0);
		savedState = player->m_state;
		player->m_pActor = bike.Get();
		player->m_state = zoxPlayer::STATE_ACTIVE;
		game.SetClientPlayer(0, 0);
		wasActive = game.GetLocalPlayerActive(0);
		game.SetLocalPlayerActive(0, true);
	}
	void TearDown() override {
		game.GetPlayer(0)->m_pActor = nullptr;
		game.GetPlayer(0)->m_state = savedState;
		game.SetLocalPlayerActive(0, wasActive);
		bike->Remove();
		zoxMorvaneLevel& level = *zoxMorvaneGame::GetLevel();
		for (uint32_t i = 0; i < level.m_pWaterObjectActors.Length(); ++i) {
			if (level.m_pWaterObjectActors[i] != nullptr) {
				level.m_pWaterObjectActors[i]->Remove();
			}
		}
		game.UpdateGameObjects();
	}
	float Surface() const { return zoxMorvaneGame::GetLevel()->m_pWaterObjectActors[0]->SurfaceHeight(); }

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxRefCountPtr<zoxPuppet> bike;
	int32_t savedState = 0;
	bool wasActive = false;
};

struct waterCase_s {
	const char* label;
	const char* entry;
	int splashes;
	int surfaceReactions;
	bool removed;
};

const waterCase_s waterCases[] = {
	{"a shot that collides with water splashes and dives on", "bCollideWater = 1", 1, 0, false},
	{"a shot that ends on water splashes and detonates there", "bDestroyOnWater = 1", 1, 1, true},
	{"any other shot passes the surface unnoticed", "", 0, 0, false},
};

TEST_F(ParticleWater, AShotMeetingTheSurfaceReactsAsTheEntrySays) {
	for (const waterCase_s& c : waterCases) {
		SCOPED_TRACE(c.label);
		// Straight down from the room's centre onto the pool, the floor 256 below.
		zoxParticle* p = Fire(std::string("frames = 400 velocity = 20 onCollideFloor = 1 direction = { 0 0 -1 } "
										  "onImpact { [ 0 ] { particle = \"particles/spark\" } [ 1 ] { particle = "
										  "\"particles/splash\" } } ") +
			c.entry);
		ASSERT_NE(p, nullptr);
		ASSERT_LT(p->m_velocity.z, 0.0f);
		const float surface = Surface();
		ASSERT_LT(surface, p->m_vOrigin.z);
		manager.ClearRecord();
		manager.BeginRecord();
		int tick = 0;
		while (!p->RemoveRequested() && p->m_vOrigin.z >= surface && tick < 20) {
			p->InternalTick();
			++tick;
		}
		manager.EndRecord();
		ASSERT_LT(tick, 20) << "never reached the surface";
		EXPECT_EQ(Spawned("particles/splash"), c.splashes);
		EXPECT_EQ(Spawned("particles/spark"), c.surfaceReactions);
		EXPECT_EQ(p->RemoveRequested(), c.removed);
		for (const particleSpawnRecord_s& record : manager.Record()) {
			if (record.name == zoxStr("particles/splash")) {
				EXPECT_NEAR(record.origin.z, surface, 0.01f) << "where the shot met the water";
			} else {
				EXPECT_GT(record.origin.z, surface) << "the detonation comes once the shot is back where the tick began";
			}
		}
		if (!c.removed) {
			EXPECT_LT(p->m_vOrigin.z, surface) << "the move goes on below the surface";
		}
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
	}
}

TEST_F(ParticleWater, WaterNoLocalPlayerSeesIsNoSurface) {
	game.SetLocalPlayerActive(0, false);
	zoxParticle* p = Fire("frames = 400 velocity = 20 direction = { 0 0 -1 } bDestroyOnWater = 1 onCollideFloor = 1 "
						  "onImpact { [ 1 ] { particle = \"particles/splash\" } }");
	ASSERT_NE(p, nullptr);
	manager.BeginRecord();
	for (int tick = 0; tick < 10; ++tick) {
		p->InternalTick();
	}
	manager.EndRecord();
	EXPECT_LT(p->m_vOrigin.z, Surface());
	EXPECT_FALSE(p->RemoveRequested());
	EXPECT_EQ(Spawned("particles/splash"), 0);
}

// Impact sounds: the shaders by sound number, heard through a recording device.
struct impactSoundCase_s {
	const char* label;
	bool atBike;
	const char* slots;
	int surfaceSounds;
	int objectSounds;
	int damage;
};

const impactSoundCase_s impactSoundCases[] = {
	{"a wall hit plays the surface slot's sound", false,
		"[ 0 ] { soundSfx = 70 } [ 6 ] { soundSfx = 71 eventID = 1 params = { 40 0 0 0 0 0 0 0 } }", 1, 0, 0},
	{"a bike hit plays the first slot's sound", true,
		"[ 0 ] { soundSfx = 70 } [ 6 ] { soundSfx = 71 eventID = 1 params = { 40 0 0 0 0 0 0 0 } }", 1, 0, 1},
	{"a bike hit without a first-slot sound is silent, but its event runs", true,
		"[ 6 ] { soundSfx = 71 eventID = 1 params = { 40 0 0 0 0 0 0 0 } }", 0, 0, 1},
};

TEST_F(ParticleCollision, AnImpactPlaysTheSoundOfTheSlotItReactsWith) {
	ASSERT_EQ(loadError, "");
	RecordingAudioDevice device;
	const auto shader = [&](int type, const char* wave) {
		const std::string text = "sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
			" weight = 1 { wavefile = \"" + wave + "\" latentVolume = 1 } }\n";
		return harness.WriteFile("sounds/shaders/s" + std::to_string(type) + ".zsnd",
			std::vector<uint8_t>(text.begin(), text.end()));
	};
	ASSERT_TRUE(shader(70, "surface.wav"));
	ASSERT_TRUE(shader(71, "object.wav"));
	zoxMorvaneSFXLocal::Instance().OnGameStart();
	const auto played = [&](const char* wave) {
		int count = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			count += play.path.find(wave) != std::string::npos ? 1 : 0;
		}
		return count;
	};
	for (const impactSoundCase_s& c : impactSoundCases) {
		SCOPED_TRACE(c.label);
		zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
		bike->m_vOrigin = Centre() + zoxVec3(0, c.atBike ? 200 : -2000, 0);
		bike->SetAndLinkGroup(c.atBike ? 1 : 0);
		device.plays.clear();
		zoxParticle* p = Fire(std::string("frames = 400 velocity = 20 onCollideWall = 1 onCollideActor = 1 onImpact { ") +
			c.slots + " }");
		ASSERT_NE(p, nullptr);
		EXPECT_GT(TickUntilRemoved(p, 40), 0);
		EXPECT_EQ(played("surface.wav"), c.surfaceSounds);
		EXPECT_EQ(played("object.wav"), c.objectSounds);
		EXPECT_EQ(bike->m_iDamageCount, c.damage);
		zoxMorvaneSFXLocal::Instance().KillAllSounds();
		bike->Remove();
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
	}
}

// Impact events -------------------------------------------------------------------------------

struct weaponDamageCase_s {
	const char* label;
	bool laser;
	bool bike;
	float charge;
	float distance;
	bool simulating;
	float damage;
};

// Level-0 damage 30, radius 75; the laser factor 0.33333334 / 1.1833333.
const weaponDamageCase_s weaponDamageCases[] = {
	{"a plain shot at its target", false, false, 0.0f, 10.0f, true, 30.0f},
	{"charge 50 deals 144", false, false, 50.0f, 10.0f, true, 144.0f},
	{"charge 50 beyond the radius + 1 deals a tenth", false, false, 50.0f, 200.0f, true, 14.4f},
	{"just inside by the 0.95 rule", false, false, 0.0f, 79.0f, true, 30.0f},
	{"a laser at a bike at distance 0", true, true, 0.0f, 0.0f, true, 30.0f * 1.25f * 0.33333334f / 1.1833333f},
	{"a laser at a bike 2560 away", true, true, 0.0f, 2560.0f, true, 30.0f * 0.75f * 0.33333334f / 1.1833333f},
	{"a laser beyond 2560 falls off no further", true, true, 0.0f, 5000.0f, true,
		30.0f * 0.75f * 0.33333334f / 1.1833333f},
	{"a laser at an object ignores distance", true, false, 0.0f, 2560.0f, true, 30.0f * 0.33333334f / 1.1833333f},
	{"a client deals no direct damage", false, false, 0.0f, 10.0f, false, -1.0f},
};

TEST_F(ParticleLife, WeaponDamageFollowsChargeDistanceAndLaserFalloff) {
	primaryWeaponInfo_s plain;
	plain.damage[0] = 30.0f;
	primaryWeaponInfo_s laser = plain;
	laser.bLaserBehavior = true;
	for (const weaponDamageCase_s& c : weaponDamageCases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p = Make("frames = 50 airFriction = 1");
		ASSERT_NE(p, nullptr);
		p->m_flags |= zoxParticle::FLAG_PRIMARY_WEAPON;
		zoxRefCountPtr<zoxMorvaneObject> target(c.bike ? static_cast<zoxMorvaneObject*>(new zoxPuppet())
													   : new zoxMorvaneObject());
		target->m_fRadius = 75.0f;
		target->m_vOrigin = p->m_vOrigin + zoxVec3(c.distance, 0, 0);
		morvaneEventParams_s params;
		params.primaryWeapon = c.laser ? &laser : &plain;
		params.charge = c.charge;
		network.net.localSim = c.simulating;
		EVENT_WeaponDamage(p, target.Get(), params);
		network.net.localSim = true;
		if (c.damage < 0.0f) {
			EXPECT_EQ(target->m_iDamageCount, 0);
		} else {
			ASSERT_EQ(target->m_iDamageCount, 1);
			// Distances are measured the fast way: two thousandths off at most.
			EXPECT_NEAR(target->m_fLastDamage, c.damage, c.damage * 2e-3f + 1e-4f);
		}
		target->Remove();
		manager.KillAll();
		Tick();
	}
}

TEST_F(ParticleLife, ASecondaryShotDealsItsDefinitionsDamageTimesTheFactor) {
	secondaryWeaponInfo_s missile;
	missile.damage = 50.0f;
	zoxParticle* p = Make("frames = 50 airFriction = 1");
	p->m_flags |= zoxParticle::FLAG_SECONDARY_WEAPON;
	zoxRefCountPtr<zoxMorvaneObject> target(new zoxMorvaneObject());
	target->m_vOrigin = p->m_vOrigin + zoxVec3(500, 0, 0);
	morvaneEventParams_s params;
	params.secondaryWeapon = &missile;
	params.params[3] = 2.0f;
	EVENT_WeaponDamage(p, target.Get(), params);
	EXPECT_FLOAT_EQ(target->m_fLastDamage, 100.0f) << "no distance rule for missiles";
	target->m_iDamageCount = 0;
	p->m_flags = static_cast<uint16_t>(p->m_flags & ~zoxParticle::FLAG_SECONDARY_WEAPON);
	EVENT_WeaponDamage(p, target.Get(), params);
	EXPECT_EQ(target->m_iDamageCount, 0) << "only weapon particles deal weapon damage";
	target->Remove();
}

TEST_F(ParticleLife, ScreenShakeIsFullAtTheParticleAndNoneAtItsReach) {
	zoxPlayer* player = game.GetClientPlayer(0);
	ASSERT_NE(player, nullptr);
	const zoxRefCountPtr<zoxPuppet> saved = player->m_pActor;
	const bool wasActive = game.GetLocalPlayerActive(0);
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	player->m_pActor = bike;
	game.SetLocalPlayerActive(0, true);
	struct shakeCase_s {
		float distance;
		float strength;
	};
	// p0 400, p1 6, p2 0, p3 1.
	const shakeCase_s cases[] = {{0.0f, 6.0f}, {200.0f, 3.0f}, {400.0f, 0.0f}, {900.0f, 0.0f}};
	zoxParticle* p = Make("frames = 50 airFriction = 1");
	morvaneEventParams_s params;
	params.params[0] = 400.0f;
	params.params[1] = 6.0f;
	params.params[3] = 1.0f;
	for (const shakeCase_s& c : cases) {
		SCOPED_TRACE(c.distance);
		bike->m_vOrigin = p->m_vOrigin + zoxVec3(0, c.distance, 0);
		EVENT_ScreenShake(p, nullptr, params);
		EXPECT_EQ(bike->m_shakeTime, 120.0f);
		EXPECT_NEAR(bike->m_shakeAmount, c.strength, 0.02f);
	}
	player->m_pActor = saved;
	game.SetLocalPlayerActive(0, wasActive);
	bike->Remove();
}

TEST_F(ParticleLife, AnImpactSpawnsItsChildUnlessTheParticleIsGone) {
	zoxParticle* p = Make("frames = 50 airFriction = 1 onImpact { [ 0 ] { particle = \"particles/bikehit\" } "
						  "[ 6 ] { particle = \"particles/hit\" } [ 11 ] { particle = \"particles/pulse\" } }");
	ASSERT_NE(p, nullptr);
	p->m_flags |= zoxParticle::FLAG_PRIMARY_WEAPON | zoxParticle::FLAG_UNDERWATER | zoxParticle::FLAG_PERMANENT;
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	zoxRefCountPtr<zoxMorvaneObject> crate(new zoxMorvaneObject());
	manager.BeginRecord();
	p->ImpactEvent(crate.Get(), 6, -9);
	p->ImpactEvent(bike.Get(), 6, -9);
	p->ImpactEvent(nullptr, 11, -9);
	p->Remove();
	p->ImpactEvent(nullptr, 6, -9);
	manager.EndRecord();
	ASSERT_EQ(manager.Record().size(), 3u);
	EXPECT_STREQ(manager.Record()[0].name.c_str(), "particles/hit");
	EXPECT_STREQ(manager.Record()[1].name.c_str(), "particles/bikehit") << "a bike takes slot 0's child";
	EXPECT_STREQ(manager.Record()[2].name.c_str(), "particles/pulse");
	EXPECT_EQ(manager.Record()[0].netType, PRT_NETSPAWN_BY_DEFINITION);
	EXPECT_EQ(manager.Record()[2].netType, PRT_NETSPAWN_NEVER) << "the active event's child is never networked";
	// Blood allowed, the weapon and under-water bits kept, never a propagation source.
	EXPECT_EQ(manager.Record()[0].flags, 0x0080 | 0x0010 | 0x0020 | 0x0200);
	EXPECT_EQ(manager.Record()[0].parent, p);
	bike->Remove();
	crate->Remove();
}

struct childPlaceCase_s {
	const char* label;
	int8_t alignment;
	// The rotation pivot (x, y) and the roll (z) of the parent.
	zoxVec3 rotation;
	zoxVec3 offset;
};

// The flat-lying quad (-4) turns the quad's y into world z; an own orientation
// of identity leaves the quad's axes as they are.
const childPlaceCase_s childPlaceCases[] = {
	{"a pivot along the quad's width starts the child on the other side", -4, zoxVec3(3, 0, 0), zoxVec3(-3, 0, 0)},
	{"half a roll swaps the side", -4, zoxVec3(3, 0, 3.14159265f), zoxVec3(3, 0, 0)},
	{"a quarter roll turns the width into the flat quad's depth", -4, zoxVec3(3, 0, 1.5707963f), zoxVec3(0, 3, 0)},
	{"a pivot along the quad's depth drops below the flat quad", -4, zoxVec3(0, 4, 0), zoxVec3(0, 0, -4)},
	{"an upright quad keeps its depth along y", -1, zoxVec3(0, 4, 0), zoxVec3(0, -4, 0)},
	{"a roll without a pivot stays at the origin", -4, zoxVec3(0, 0, 1), zoxVec3(0, 0, 0)},
};

TEST_F(ParticleLife, AnImpactChildStartsAtThePivotTurnedByTheDrawMatrix) {
	const zoxVec3 at(100, 200, 50);
	for (const childPlaceCase_s& c : childPlaceCases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p = Make("frames = 50 airFriction = 1 onImpact { [ 0 ] { particle = \"particles/spark\" } }",
			nullptr, at);
		ASSERT_NE(p, nullptr);
		p->m_alignment = c.alignment;
		p->m_orientation = zoxQuat(0, 0, 0, 1);
		p->m_rotation = c.rotation;
		manager.ClearRecord();
		manager.BeginRecord();
		p->ImpactEvent(nullptr, 0, -9);
		manager.EndRecord();
		ASSERT_EQ(manager.Record().size(), 1u);
		const zoxVec3 offset = manager.Record()[0].origin - at;
		EXPECT_NEAR(offset.x, c.offset.x, 1e-4f);
		EXPECT_NEAR(offset.y, c.offset.y, 1e-4f);
		EXPECT_NEAR(offset.z, c.offset.z, 1e-4f);
		manager.KillAll();
		Tick();
	}
}

// The pack ------------------------------------------------------------------------------------

// The pack's particle files written into the harness; their paths.
std::vector<std::string> WritePackParticles(levelbuild::LevelHarness& harness) {
	std::vector<std::string> paths;
	const std::filesystem::path root(ZOX_DATA_DIR);
	for (const auto& item : std::filesystem::recursive_directory_iterator(root / "particles")) {
		if (!item.is_regular_file()) {
			continue;
		}
		std::ifstream in(item.path(), std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		const std::string name = std::filesystem::relative(item.path(), root).generic_string();
		EXPECT_TRUE(harness.WriteFile(name, bytes)) << name;
		paths.push_back(name);
	}
	return paths;
}

TEST(ParticlePack, EveryFileSpawnedInALevelEndsAndEveryParticleIsBackInThePool) {
	ScopedFakePlatformApp fake;
	fake.app.nextAnswer = CONTINUE_ANSWER;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	manager.Reset();
	const std::vector<std::string> paths = WritePackParticles(harness);
	ASSERT_EQ(paths.size(), 27u);
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	const std::string loadError = CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, "chain");
	ASSERT_EQ(loadError, "");
	manager.OnGameStart();
	const zoxVec3 inside = zoxMorvaneGame::GetLevel()->Group(1).center;
	std::set<zoxParticle*> spawned;
	for (const std::string& path : paths) {
		manager.SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(), inside, zoxQuat(0, 0, 0, 1), 1, nullptr, -1, 0,
			zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	}
	int ticks = 0;
	while (manager.LiveCount() > 0 && ticks < 20000) {
		for (auto* node = manager.LiveList().NextNode(); node != &manager.LiveList(); node = node->NextNode()) {
			spawned.insert(node->Owner());
		}
		// As the play loop ticks: a particle's trails hold it until they are spent.
		zoxGame::cLocal->UpdateGameObjects();
		zoxGame::cTrailManager->UpdateTrails();
		++ticks;
	}
	zoxGame::cLocal->UpdateGameObjects();
	EXPECT_EQ(manager.LiveCount(), 0) << "after " << ticks << " ticks";
	EXPECT_GT(spawned.size(), paths.size() / 2);
	const std::set<zoxParticle*> pooled(g_cParticlePool.begin(), g_cParticlePool.end());
	for (zoxParticle* particle : spawned) {
		EXPECT_EQ(pooled.count(particle), 1u) << particle->m_pFile->name.c_str();
	}
	for (const std::string& path : paths) {
		const prtFile_s* file = manager.Load(zoxStr(path.c_str()));
		for (uint32_t i = 0; i < file->count; ++i) {
			const particleFx_s& entry = file->particle[i];
			EXPECT_EQ(entry.liveCount, 0) << path;
			// Scaling multiplies by scaleInc every tick: an entry that leaves it
			// at 0 shrinks to nothing after its first tick.
			EXPECT_TRUE(entry.bScaleLerp || entry.scaleInc.x != 0.0f || entry.scaleInc.y != 0.0f ||
				entry.scaleInc.z != 0.0f)
				<< path << " entry " << i << " vanishes after one tick";
		}
	}
	manager.Reset();
	zoxMorvaneGame::GetLevel().Reset();
}

}
