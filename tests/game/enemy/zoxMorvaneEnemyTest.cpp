// The enemy and its brain's life cycle over a two-room fixture level in the
// play loop: generation by type, delay and event, materialising in a
// player's view, taunt timers, the cloak's draw factor, freezing, the brain's
// named modes and class check, and the saved form with its refusals.
#include "game/enemy/zoxMorvaneEnemy.h"

#include "core/zoxArchive.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/hud/zoxMorvaneHudQel.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/scene/zoxMorvaneScene.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zoxCOBWriter.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

namespace {

// A brain with two modes that count their runs.
class EnemyTestBrain : public zoxMorvaneAIBrain {
	// Registers the class by name, which is how the brainClass string of a definition leads Spawn
	// to it.
	ZOX_DECLARE_CLASS(EnemyTestBrain)

public:
	// Notes a brain destroyed while its mode is still running. The flag is static, as the test
	// reads it after the brain is gone.
	~EnemyTestBrain() override { destroyedInTick = destroyedInTick || ticking; }
	void RegisterDelegateModes() override {
		RegisterMode("MODE_Idle", this, &EnemyTestBrain::Idle);
		RegisterMode("MODE_Attack", this, &EnemyTestBrain::Attack);
		RegisterMode("MODE_Vanish", this, &EnemyTestBrain::Vanish);
	}
	// The ticking flag spans the run of the mode, so that the destructor can tell a release that
	// happens inside it from a later one.
	void ProcessControl() override {
		ticking = true;
		RunCurrentMode();
		ticking = false;
	}
	void Idle() { ++idleRuns; }
	void Attack() { ++attackRuns; }
	// The enemy leaves the level from its own brain's mode.
	void Vanish() { Owner()->Remove(); }
	int32_t idleRuns = 0;
	int32_t attackRuns = 0;
	bool ticking = false;
	// Stays true once set, across instances and tests, so a test clears it before the tick it
	// watches.
	static inline bool destroyedInTick = false;
};

ZOX_IMPLEMENT_CLASS(EnemyTestBrain, zoxMorvaneAIBrain)

constexpr int32_t PLAIN = 901;
constexpr int32_t SPEAKING = 902;
constexpr int32_t PUPPET_BRAIN = 903;
constexpr int32_t UNKNOWN_BRAIN = 904;
constexpr int32_t NO_FREEZE = 905;
constexpr int32_t BOXED = 906;
// A componented model by name whose file is not there: no model at spawn.
constexpr int32_t COBBED = 907;
// Three sequences: frames 0-10, 10-30 and a still frame at 30.
constexpr const char* SEQUENCES = "enemyTestSequences";

// Starts a two-room level with one local player and ticks it until the play loop updates objects,
// with test definitions for guns, animations and seven enemy types in the global tables. A test
// places enemies near the bike, runs whole game ticks and reads the enemies' fields, so the timing
// goes through the game's own loop. TearDown leaves the level by way of the title screen before it
// restores the tables, since enemies and guns keep pointers into them.
class EnemyTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_savedInfos = g_cEnemyInfos.m_enemies;
		m_savedGuns = g_cEnemyGuns.m_guns;
		enemyGunInfo_s gun;
		gun.name = "testGun";
		gun.maxSpeedTurn = 4.0f;
		gun.accelerationTurn = 0.5f;
		gun.deaccelerationTurn = 0.25f;
		g_cEnemyGuns.m_guns.Add(gun.name, gun);
		animSeqSet_t& sequences = g_cAnimSeqs.m_sets.FindAdd(SEQUENCES);
		sequences.Init(3);
		sequences[0] = animSeq_s{0.0f, 10.0f};
		sequences[1] = animSeq_s{10.0f, 30.0f};
		sequences[2] = animSeq_s{30.0f, 30.0f};
		Define(PLAIN, "EnemyTestBrain", "", false);
		Define(SPEAKING, "EnemyTestBrain", "kestrel", false);
		Define(PUPPET_BRAIN, "zoxPuppet", "", false);
		Define(UNKNOWN_BRAIN, "NoSuchBrainAnywhere", "", false);
		Define(NO_FREEZE, "EnemyTestBrain", "", true);
		Define(BOXED, "EnemyTestBrain", "", false);
		// The ending picks the model kind, .mx or .cob. The file is not there until a test writes
		// it, which must happen before Place.
		g_cEnemyInfos.m_enemies.Find(BOXED)->model = "models/enemies/box.mx";
		Define(COBBED, "EnemyTestBrain", "", false);
		g_cEnemyInfos.m_enemies.Find(COBBED)->model = "models/enemies/none.cob";
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		// A state change is just requested here and takes effect in the tick that follows, hence
		// the ticks after each request.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxMorvaneGame::StartLevel("two", 0, 1);
		game.Tick();
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		// The first five ticks of the play loop only count.
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		ASSERT_NE(Bike(), nullptr);
		zoxGame::cParticleManager->BeginRecord();
	}
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		game.SetCheatFlags(0);
		zoxGame::cMenuManager->Clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		g_cEnemyInfos.m_enemies = m_savedInfos;
		g_cEnemyGuns.m_guns = m_savedGuns;
		g_cAnimSeqs.m_sets.RemoveValue(SEQUENCES);
	}

	// Adds an enemy type that starts in MODE_Idle with one gun. A non-empty voice makes it a
	// speaking enemy, which the boss bar asks for; noFreeze keeps it thinking under the freeze
	// cheat.
	void Define(int32_t type, const char* brain, const char* voice, bool noFreeze) {
		enemyInfo_s info;
		info.brainClass = brain;
		info.initialMode = "MODE_Idle";
		info.voicePrefix = voice;
		info.radius = 40.0f;
		info.shield = 100;
		info.viewCone = 60.0f;
		info.bNoFreeze = noFreeze;
		info.animSeqDefinition = SEQUENCES;
		info.gun.Add(zoxStr("testGun"));
		g_cEnemyInfos.m_enemies.Add(type, info);
	}

	// A placement near the bike, spawned as the enemy file would.
	zoxMorvaneEnemy* Place(int32_t type, uint32_t generateType, float delay, uint32_t index = 0) {
		// The record must be filled in before Spawn, which works from it. The pointer returned
		// holds no reference: a test that looks at the enemy after its removal and a tick has to
		// hold one itself.
		auto* enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		enemyLevelInfo_s& record = enemy->m_levelInfo;
		record.type = static_cast<uint32_t>(type);
		record.group = Bike()->m_dwGroup;
		record.position = Bike()->m_vOrigin + zoxVec3(0.0f, 60.0f, 0.0f);
		record.direction = zoxVec3(0.0f, 1.0f, 0.0f);
		record.up = zoxVec3(0.0f, 0.0f, 1.0f);
		record.generateType = generateType;
		record.generateDelay = delay;
		record.index = index;
		record.nodeMask = 0x5;
		enemy->Spawn();
		return enemy;
	}
	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			game.Tick();
		}
	}
	zoxPuppet* Bike() { return game.GetPlayer(0)->m_pActor.Get(); }
	// Counts materialise effects since the record was last cleared, so a test with several cases
	// clears it for each.
	int32_t MaterialiseSpawns() {
		int32_t count = 0;
		for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
			count += spawn.index == zoxMorvaneEnemy::MATERIALISE_PARTICLE ? 1 : 0;
		}
		return count;
	}
	EnemyTestBrain* Brain(zoxMorvaneEnemy* enemy) { return static_cast<EnemyTestBrain*>(enemy->m_pBrain.Get()); }

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedBikeSkins skins;
	zoxTMap<enemyInfo_s, int32_t> m_savedInfos;
	zoxTMap<enemyGunInfo_s, zoxStr, const char*> m_savedGuns;
};

// One second is 3600/71 ticks: a 2 s countdown of 101.41 runs out in the
// 102nd tick, one of 50.70 in the 51st.
TEST_F(EnemyTest, EachGenerateTypeWaitsMaterialisesAndBecomesActiveOnTime) {
	// Type 0 is there at once, type 1 waits for its delay, and type 2 waits for Enable and then
	// for its delay. Type 1 with a delay of 0 does not start by itself and needs the event as
	// well. In the states column 0 is waiting, 1 active and 2 materialising.
	const struct {
		const char* name;
		uint32_t generateType;
		float delay;
		bool seen;
		std::vector<int32_t> enableAt;  // ticks before which the level's event enables it
		// Enabling comes before the game's tick, so tick 10 already counts and a countdown of
		// 50.70 spans ticks 10 to 60. A materialisation that begins within tick 102 is counted
		// from the next tick on and ends in 153.
		std::vector<std::pair<int32_t, int32_t>> states;  // {tick, state}: the first at spawn, then each change
		int32_t materialiseSpawns;
	} cases[] = {
		{"present at start", 0, 0.0f, true, {}, {{0, 1}}, 0},
		{"after its delay, out of view", 1, 2.0f, false, {}, {{0, 0}, {102, 1}}, 0},
		{"after its delay, in view", 1, 2.0f, true, {}, {{0, 0}, {102, 2}, {153, 1}}, 1},
		{"delay 0 waits for its event", 1, 0.0f, false, {250}, {{0, 0}, {250, 1}}, 0},
		{"event then delay; a second event changes nothing", 2, 1.0f, false, {10, 20}, {{0, 0}, {60, 1}}, 0},
		{"event without delay, in view", 2, 0.0f, true, {10}, {{0, 0}, {10, 2}, {60, 1}}, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxGame::cParticleManager->ClearRecord();
		// Taking the player out of the game is how a case makes the enemy unseen from the same
		// place; the flag is set back before the next case.
		game.GetPlayer(0)->m_bInGame = c.seen;
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(Place(PLAIN, c.generateType, c.delay));
		ASSERT_TRUE(enemy->m_pBrain) << "a registered brain class";
		EXPECT_EQ(enemy->IsVisibleToPlayers(), c.seen);
		std::vector<std::pair<int32_t, int32_t>> states = {{0, enemy->m_state}};
		for (int32_t tick = 1; tick <= 300; ++tick) {
			for (int32_t at : c.enableAt) {
				if (at == tick) {
					enemy->Enable();
				}
			}
			game.Tick();
			if (enemy->m_state != states.back().second) {
				states.emplace_back(tick, enemy->m_state);
			}
			// Waiting and materialising enemies are hidden, and no shot meets them.
			const bool hidden = (enemy->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0;
			EXPECT_EQ(hidden, enemy->m_state != zoxMorvaneEnemy::STATE_ACTIVE) << "tick " << tick;
			// A ray of 400 units through the middle of the enemy, well past its radius of 40 on
			// both sides, so a miss comes from its state and not from the aim.
			const zoxVec3 through = enemy->m_vOrigin;
			EXPECT_EQ(enemy->Raytrace(through - zoxVec3(200, 0, 0), through + zoxVec3(200, 0, 0), nullptr, nullptr,
						  nullptr, nullptr),
				enemy->m_state == zoxMorvaneEnemy::STATE_ACTIVE)
				<< "tick " << tick;
		}
		EXPECT_EQ(states, c.states);
		EXPECT_EQ(MaterialiseSpawns(), c.materialiseSpawns);
		game.GetPlayer(0)->m_bInGame = true;
		enemy->Remove();
		enemy = nullptr;
		game.Tick();
	}
}

// The timer runs down by one per tick while the enemy is active and stands still while it waits.
// Enable sets it anew rather than adding to what is left: 300 becomes 600, not 900.
TEST_F(EnemyTest, ATauntIsDueThreeHundredTicksAfterSpawningAndSixHundredAfterBeingEnabled) {
	zoxMorvaneEnemy* present = Place(SPEAKING, 0, 0.0f);
	EXPECT_EQ(present->m_fTauntTime, 300.0f);
	Ticks(10);
	EXPECT_EQ(present->m_fTauntTime, 290.0f) << "counted down while active";
	zoxMorvaneEnemy* waiting = Place(SPEAKING, 2, 0.0f);
	Ticks(10);
	EXPECT_EQ(waiting->m_fTauntTime, 300.0f) << "a waiting enemy keeps quiet";
	waiting->Enable();
	EXPECT_EQ(waiting->m_fTauntTime, 600.0f);
}

// The fade moves by 1/60 per tick and stays within 0 to 1, and the factor is 1 - 0.65 x fade.
// After 60 cloaked and 15 uncloaked ticks the fade is 0.75 and the factor 0.5125. The 90-tick case
// shows that a full fade goes no further.
TEST_F(EnemyTest, TheCloakFadesInASecondAndThinsTheDrawingToThirtyFivePercent) {
	const struct {
		int32_t cloakedTicks;
		int32_t uncloakedTicks;
		float factor;
	} cases[] = {
		{0, 0, 1.0f},
		{30, 0, 1.0f - 0.65f * 0.5f},
		{60, 0, 0.35f},
		{90, 0, 0.35f},
		{60, 15, 1.0f - 0.65f * 0.75f},
		{60, 60, 1.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.cloakedTicks << " cloaked, " << c.uncloakedTicks << " not");
		zoxMorvaneEnemy* enemy = Place(PLAIN, 0, 0.0f);
		enemy->m_dwShipFlags |= zoxMorvaneEnemy::OBJFLAG_CLOAKED;
		Ticks(c.cloakedTicks);
		enemy->m_dwShipFlags &= ~zoxMorvaneEnemy::OBJFLAG_CLOAKED;
		Ticks(c.uncloakedTicks);
		EXPECT_NEAR(enemy->StealthDrawFactor(), c.factor, 1e-4f);
		enemy->Remove();
	}
}

TEST_F(EnemyTest, AFrozenEnemyKeepsItsGunsAnimationAndModelGoingButDoesNotThink) {
	const struct {
		const char* name;
		int32_t type;
		bool freezeCheat;
		bool thinks;
	} cases[] = {
		{"no cheat", PLAIN, false, true},
		{"frozen", PLAIN, true, false},
		{"a definition that refuses the freeze", NO_FREEZE, true, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		game.SetCheatFlags(c.freezeCheat ? CHEAT_FREEZEENEMIES : 0);
		zoxMorvaneEnemy* enemy = Place(c.type, 0, 0.0f);
		ASSERT_EQ(enemy->m_guns.Length(), 1u);
		EXPECT_EQ(enemy->m_animSeq, 0) << "the first sequence starts at spawn";
		// Sequence 1 starts at frame 10 and moves one frame per tick, so five ticks give 15. The
		// reload time falls from 20 to 15 in the same ticks, while a frozen enemy's mode is not
		// run once.
		enemy->SetAnimSeq(1);
		enemy->m_guns[0].m_fReloadTime = 20.0f;
		Ticks(5);
		EXPECT_EQ(enemy->m_guns[0].m_fReloadTime, 15.0f) << "the guns update";
		EXPECT_EQ(enemy->m_fAnimFrame, 15.0f) << "the animation runs";
		EXPECT_EQ(Brain(enemy)->idleRuns, c.thinks ? 5 : 0);
		enemy->Remove();
	}
}

TEST_F(EnemyTest, AnMXEnemyIsOneModelItemThinnedAndTranslucentWhileCloaked) {
	levelbuild::mxModel model;
	levelbuild::mxList list;
	levelbuild::mxSection section;
	levelbuild::AddPanel(list, section, -30.0f, -30.0f, -20.0f, 60.0f, {200, 200, 200, 255});
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	ASSERT_TRUE(harness.WriteFile("models/enemies/box.mx", levelbuild::WriteMX(model)));
	zoxMorvaneEnemy* enemy = Place(BOXED, 0, 0.0f);
	ASSERT_TRUE(enemy->m_pMXModel.IsValid()) << "\".mx\" names an MX model";
	EXPECT_EQ(enemy->m_pComponentedObject, nullptr);
	// Run by hand, so that the model is loaded before its drawing is looked at.
	enemy->m_pMXModel->OnRHIInit();
	ASSERT_TRUE(enemy->m_pMXModel->m_bLoaded);
	Ticks(1);
	// The view's records live in a frame arena of their own.
	zoxRenderCommandList frame;
	// The command list is local to this test, so the global pointer is put back before the list
	// goes out of scope.
	zoxRenderCommandList* previous = zoxRender::cCommands;
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	frame.Init();
	zoxRender::cCommands = &frame;
	const struct {
		const char* name;
		float fade;
		bool translucent;
		float alpha;
	} cases[] = {{"plain", 0.0f, false, 1.0f}, {"half faded", 0.5f, true, 1.0f - 0.65f * 0.5f},
		{"cloaked", 1.0f, true, 0.35f}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		enemy->m_fCloakFade = c.fade;
		zoxMorvaneScene::subView_s view;
		// No walk of the level fills this view, so the enemy's own group is marked visible by
		// hand.
		view.visibility.AddVisibleGroup(&zoxMorvaneGame::GetLevel()->Group(enemy->m_dwGroup), zoxClipScreenRect());
		zoxMorvaneSceneObjectView drawn(view);
		enemy->DoSceneProcessing(&drawn);
		std::vector<const zoxMorvaneScene::viewMXModel_s*> records;
		view.models.ForEach([&](const zoxMorvaneScene::viewMXModel_s& record) { records.push_back(&record); });
		ASSERT_EQ(records.size(), 1u);
		const zoxMorvaneScene::viewMXModel_s& record = *records[0];
		EXPECT_EQ(record.model.Get(), enemy->m_pMXModel.Get());
		EXPECT_EQ(record.group, enemy->m_dwGroup);
		EXPECT_EQ((record.flags & zoxMorvaneScene::MODEL_TRANSLUCENT) != 0, c.translucent);
		// The expected alpha is that of the light cell where the model is drawn, times the stealth
		// factor: at half fade that is the cell's alpha x 0.675.
		const zoxColor cell = zoxMorvaneScene::FindNearestCellColor(record.world.GetTranslation(), enemy->m_dwGroup);
		EXPECT_NEAR(record.ambientColor[3], cell.a / 255.0f * c.alpha, 1e-4f);
		// Clears the view's records before the view itself goes, as each case makes a new view
		// over the same arena.
		zoxMorvaneScene::ClearModels(view.models);
	}
	zoxRender::cCommands = previous;
	enemy->Remove();
}

// A componented enemy (a sentry, a warden) keeps its textures and the
// light around it: nothing is added to its texels, so it is not drawn as a
// flat white shape.
TEST_F(EnemyTest, AComponentedEnemyIsDrawnWithItsTexturesNotWashedWhite) {
	levelbuild::mxModel mesh;
	levelbuild::mxList list;
	levelbuild::mxSection section;
	levelbuild::AddPanel(list, section, -30.0f, -30.0f, -20.0f, 60.0f, {200, 200, 200, 255});
	list.sections.push_back(section);
	mesh.groups.push_back({{list}});
	ASSERT_TRUE(harness.WriteFile("models/part.mx", levelbuild::WriteMX(mesh)));
	levelbuild::cobModel model;
	// The part is named without its folder, while the file written above is models/part.mx. Root
	// model 0 is an index into this list.
	model.models = {"part.mx"};
	model.root.model = 0;
	ASSERT_TRUE(harness.WriteFile("models/enemies/turret.cob", levelbuild::WriteCOB(model)));
	// Changes the definition in the live table before Place uses it; TearDown puts the old table
	// back.
	g_cEnemyInfos.m_enemies.Find(COBBED)->model = "models/enemies/turret.cob";
	zoxMorvaneEnemy* enemy = Place(COBBED, 0, 0.0f);
	ASSERT_NE(enemy->m_pComponentedObject, nullptr) << "\".cob\" names a componented model";
	Ticks(1);
	zoxRenderCommandList frame;
	zoxRenderCommandList* previous = zoxRender::cCommands;
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	frame.Init();
	zoxRender::cCommands = &frame;
	zoxMorvaneScene::subView_s view;
	view.visibility.AddVisibleGroup(&zoxMorvaneGame::GetLevel()->Group(enemy->m_dwGroup), zoxClipScreenRect());
	zoxMorvaneSceneObjectView drawn(view);
	enemy->DoSceneProcessing(&drawn);
	size_t records = 0;
	view.models.ForEach([&](const zoxMorvaneScene::viewMXModel_s& record) {
		++records;
		for (int c = 0; c < 3; ++c) {
			EXPECT_EQ(record.additiveColor[c], 0.0f) << "channel " << c;
		}
	});
	// The colour checks sit inside ForEach and would pass unseen with nothing drawn, so the count
	// is needed to give them weight.
	EXPECT_EQ(records, 1u);
	zoxMorvaneScene::ClearModels(view.models);
	zoxRender::cCommands = previous;
	enemy->Remove();
}

// The mode calls Remove on its own enemy, which takes the brain off while the brain's
// ProcessControl is still on the stack. The brain may be destroyed only after that call returns,
// or the write to ticking at its end would touch freed memory.
TEST_F(EnemyTest, AnEnemyRemovedByItsOwnBrainKeepsTheBrainUntilItsTickReturns) {
	// Held: the game lets go of a removed object within the tick.
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(Place(PLAIN, 0, 0.0f));
	enemy->m_pBrain->SetMode("MODE_Vanish");
	EnemyTestBrain::destroyedInTick = false;
	game.Tick();
	EXPECT_TRUE(enemy->RemoveRequested());
	EXPECT_FALSE(enemy->m_pBrain) << "the brain goes with its enemy";
	EXPECT_FALSE(EnemyTestBrain::destroyedInTick) << "but not from under its own tick";
	Ticks(2);
}

// The bar needs both a voice prefix and a target. Taking it is checked after a tick, but giving it
// up is checked right after Remove with no tick between, so the removal itself must clear it.
TEST_F(EnemyTest, ASpeakingEnemyWithATargetTakesTheBossBarUntilItIsRemoved) {
	auto* bar = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(game.GetPlayer(0)->m_bossBar);
	ASSERT_NE(bar, nullptr) << "the single-player HUD has its boss bar";
	const struct {
		const char* name;
		int32_t type;
		bool target;
		bool shown;
	} cases[] = {{"a speaking enemy with a target", SPEAKING, true, true},
		{"without a target", SPEAKING, false, false}, {"a mute one", PLAIN, true, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place(c.type, 0, 0.0f);
		if (c.target) {
			enemy->SetTarget(Bike());
		}
		game.Tick();
		EXPECT_EQ(bar->m_pEnemy.Get() == enemy, c.shown);
		enemy->Remove();
		EXPECT_FALSE(bar->m_pEnemy.IsValid()) << "removal takes it off the bar";
		game.Tick();
	}
}

// Radius 40: mines within 2 x 40 + 200 = 280 reach the brain, and a
// reported mine gives way only to a nearer one.
TEST_F(EnemyTest, AMineReachesTheBrainWithinTwiceTheRadiusAndTwoHundredAndOnlyANearerOneReplacesIt) {
	// Distances go in squared and are kept as plain lengths: 78400 is the edge and gives 280,
	// 78401 is refused. A second mine at 200 does not displace one at 100, while one at 50
	// displaces one at 200.
	const struct {
		const char* name;
		float firstSq;   // 0: no first mine
		float secondSq;
		bool reported;
		float distance;  // of the mine kept
		int32_t kept;    // 1 the first, 2 the second
	} cases[] = {
		{"at the edge", 0.0f, 280.0f * 280.0f, true, 280.0f, 2},
		{"just beyond", 0.0f, 280.0f * 280.0f + 1.0f, false, 0.0f, 0},
		{"a farther second mine", 100.0f * 100.0f, 200.0f * 200.0f, true, 100.0f, 1},
		{"a nearer second mine", 200.0f * 200.0f, 50.0f * 50.0f, true, 50.0f, 2},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place(PLAIN, 0, 0.0f);
		ASSERT_EQ(enemy->m_fRadius, 40.0f);
		zoxRefCountPtr<zoxMorvaneObject> first(new zoxMorvaneObject());
		zoxRefCountPtr<zoxMorvaneObject> second(new zoxMorvaneObject());
		// These positions have nothing to do with the distances passed in: the position is read
		// from the mine and the distance from the argument, and the checks below look at each on
		// its own.
		first->m_vOrigin = zoxVec3(1, 2, 3);
		second->m_vOrigin = zoxVec3(4, 5, 6);
		if (c.firstSq > 0.0f) {
			enemy->ReactToMine(first.Get(), c.firstSq);
		}
		enemy->ReactToMine(second.Get(), c.secondSq);
		const zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_MINE_REPORTED) != 0, c.reported);
		if (c.reported) {
			EXPECT_NEAR(brain.m_fMineDistance, c.distance, 1e-3f);
			EXPECT_EQ(brain.m_vMinePosition, (c.kept == 1 ? first : second)->m_vOrigin);
		}
		first->Remove();
		second->Remove();
		enemy->Remove();
	}
}

// A name that does not match exactly, case included, clears the mode in force instead of keeping
// it: after MODE_Attack, "mode_idle" leaves the name empty and a tick runs neither mode.
TEST_F(EnemyTest, SetModeTakesOnlyANameRegisteredExactly) {
	const struct {
		const char* name;
		const char* current;  // empty: no mode
	} cases[] = {
		{"MODE_Attack", "MODE_Attack"},
		{"MODE_Idle", "MODE_Idle"},
		{"mode_idle", ""},
		{"MODE_Flee", ""},
		{"", ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EnemyTestBrain brain;
		// Done by hand, because this brain belongs to no enemy and no Spawn registers its modes.
		brain.RegisterDelegateModes();
		brain.SetMode("MODE_Attack");
		brain.SetMode(c.name);
		EXPECT_STREQ(brain.CurrentModeName(), c.current);
		brain.Tick();
		EXPECT_EQ(brain.attackRuns, std::string(c.current) == "MODE_Attack" ? 1 : 0);
		EXPECT_EQ(brain.idleRuns, std::string(c.current) == "MODE_Idle" ? 1 : 0);
	}
}

// One name is a class of the game that is not a brain, the other is not a class at all; both end
// in the same message and an enemy without a brain. Such an enemy still takes Enable, which sets
// the state directly, but it is not ticked and so its materialising does not end.
TEST_F(EnemyTest, ABrainClassThatIsNoBrainIsRefusedAndTheEnemyStaysIdle) {
	const struct {
		int32_t type;
		const char* message;
	} cases[] = {
		{PUPPET_BRAIN, "zoxMorvaneEnemy::Spawn: zoxPuppet is an invalid AI brain class\n"},
		{UNKNOWN_BRAIN, "zoxMorvaneEnemy::Spawn: NoSuchBrainAnywhere is an invalid AI brain class\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.message);
		app.app.printed.clear();
		zoxMorvaneEnemy* enemy = Place(c.type, 2, 0.0f);
		EXPECT_FALSE(enemy->m_pBrain);
		EXPECT_NE(app.app.printed.find(c.message), std::string::npos) << app.app.printed;
		// In the bike's view: enabling starts the materialising, which only
		// the enemy's tick would finish.
		enemy->Enable();
		ASSERT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_MATERIALISING);
		// About twice the 51 ticks that a materialisation takes, so one that was counting down
		// would have finished.
		Ticks(100);
		EXPECT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_MATERIALISING) << "without a brain nothing ticks";
		EXPECT_FALSE(enemy->RemoveRequested());
		enemy->Remove();
	}
}

// Saved form ----------------------------------------------------------------------------

zoxMorvaneEnemy* ReadBack(zoxMorvaneEnemy* enemy) {
	// Saves through the object operator, so the class travels with the data and the read creates
	// the object itself. Returns null when the read fails or gives another class; otherwise the
	// copy is a second enemy, which the caller has to Remove.
	zoxArchive archive;
	archive.Init();
	archive <<= static_cast<zoxObject*>(enemy);
	// Takes the archive back to before its first block, so that the read starts where the write
	// did.
	archive.m_nCurrentBlock = -1;
	zoxObject* object = nullptr;
	const bool read = (object >>= archive);
	// The references the read left for a load to settle are settled here:
	// a later load must not write through them once this object is gone.
	zoxSaveManager::ResolveReferences();
	zoxSaveManager::ClearObjects();
	if (!read || !object->InstanceOf(&zoxMorvaneEnemy::info)) {
		return nullptr;
	}
	return static_cast<zoxMorvaneEnemy*>(object);
}

// Compares the placement field by field, with exact floats, as a saved value must come back
// unchanged. A field added to enemyLevelInfo_s has to be added here too, or its loss goes unseen.
bool SameRecord(const enemyLevelInfo_s& a, const enemyLevelInfo_s& b) {
	return a.group == b.group && a.type == b.type && a.spare == b.spare && a.generateType == b.generateType &&
		a.position == b.position && a.direction == b.direction && a.up == b.up && a.triggerMod == b.triggerMod &&
		a.nodeMask == b.nodeMask && a.pickup == b.pickup && a.leader == b.leader &&
		a.generateDelay == b.generateDelay && a.index == b.index;
}

TEST_F(EnemyTest, EnemiesOfEveryGenerateTypeComeBackFromTheirSavedForm) {
	zoxMorvaneEnemy* placed[] = {Place(PLAIN, 0, 0.0f, 0), Place(SPEAKING, 1, 3.0f, 1), Place(PLAIN, 2, 1.5f, 2)};
	placed[1]->m_pBrain->SetMode("MODE_Attack");
	// Seven ticks move the timers off their starting values: the 3 s wait of 152.11 ticks is down
	// to about 145.11 when it is saved.
	Ticks(7);
	for (zoxMorvaneEnemy* enemy : placed) {
		SCOPED_TRACE(enemy->m_levelInfo.index);
		enemy->SetAnimSeq(1);
		zoxMorvaneEnemy* read = ReadBack(enemy);
		ASSERT_NE(read, nullptr);
		EXPECT_TRUE(SameRecord(read->m_levelInfo, enemy->m_levelInfo));
		EXPECT_EQ(read->m_state, enemy->m_state);
		EXPECT_EQ(read->m_fGenerateTime, enemy->m_fGenerateTime);
		EXPECT_EQ(read->m_animSeq, 1);
		EXPECT_EQ(read->m_fAnimFrame, enemy->m_fAnimFrame);
		EXPECT_EQ(read->m_fTauntTime, enemy->m_fTauntTime);
		ASSERT_TRUE(read->m_pBrain);
		EXPECT_STREQ(read->m_pBrain->ClassName(), "EnemyTestBrain");
		EXPECT_STREQ(read->m_pBrain->CurrentModeName(), enemy->m_pBrain->CurrentModeName());
		EXPECT_EQ(read->m_pBrain->Owner(), read);
		EXPECT_EQ(read->m_guns.Length(), enemy->m_guns.Length());
		read->Remove();
	}
}

TEST_F(EnemyTest, ASaveOfTheLevelBringsEveryEnemyBackWithItsPlacementAnimationAndMode) {
	// Plain copies, the mode name included, because the enemies they come from are removed before
	// the load.
	struct saved_s {
		enemyLevelInfo_s record;
		int32_t state;
		int32_t animSeq;
		float animFrame;
		std::string mode;
	};
	zoxMorvaneEnemy* placed[] = {Place(PLAIN, 0, 0.0f, 0), Place(SPEAKING, 1, 3.0f, 1), Place(PLAIN, 2, 1.5f, 2)};
	placed[0]->SetAnimSeq(1);
	placed[2]->SetAnimSeq(2);
	placed[1]->m_pBrain->SetMode("MODE_Attack");
	Ticks(7);
	std::map<uint32_t, saved_s> before;
	for (zoxMorvaneEnemy* enemy : placed) {
		before[enemy->m_levelInfo.index] = saved_s{enemy->m_levelInfo, enemy->m_state, enemy->m_animSeq,
			enemy->m_fAnimFrame, enemy->m_pBrain->CurrentModeName()};
	}
	const zoxStr path((std::filesystem::path(harness.Folder()) / "enemies.sav").c_str());
	ASSERT_TRUE(zoxSaveManagerLocal::Get().SaveArchive(path));
	std::ifstream in(path.c_str(), std::ios::binary);
	std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The list is emptied before the load, so that the enemies found afterwards come from the save
	// and not from the level as it was.
	game.RemoveAllGameObjects();
	game.UpdateGameObjects();
	ASSERT_TRUE(zoxSaveManagerLocal::Get().LoadData(bytes.data(), bytes.size(), "enemies.sav"));

	std::map<uint32_t, zoxMorvaneEnemy*> after;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	// The list is a ring: the walk begins after the head and stops on reaching it again.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		if (node->Owner()->InstanceOf(&zoxMorvaneEnemy::info)) {
			auto* enemy = static_cast<zoxMorvaneEnemy*>(node->Owner());
			after[enemy->m_levelInfo.index] = enemy;
		}
	}
	ASSERT_EQ(after.size(), before.size());
	for (const auto& [index, saved] : before) {
		SCOPED_TRACE(index);
		// Indexing the map makes a null entry for an index that did not come back, which the next
		// check catches.
		zoxMorvaneEnemy* enemy = after[index];
		ASSERT_NE(enemy, nullptr);
		EXPECT_TRUE(SameRecord(enemy->m_levelInfo, saved.record));
		EXPECT_EQ(enemy->m_state, saved.state);
		EXPECT_EQ(enemy->m_animSeq, saved.animSeq);
		EXPECT_EQ(enemy->m_fAnimFrame, saved.animFrame);
		ASSERT_TRUE(enemy->m_pBrain);
		EXPECT_STREQ(enemy->m_pBrain->ClassName(), "EnemyTestBrain");
		EXPECT_EQ(enemy->m_pBrain->CurrentModeName(), saved.mode);
		EXPECT_EQ(enemy->m_pBrain->Owner(), enemy);
		EXPECT_TRUE(enemy->IsLinkedToGroup(saved.record.group)) << "linked again after the load";
	}
	// And they go on: the waiting one's countdown still runs out.
	zoxMorvaneEnemy* waiting = after[1];
	// A countdown of about 145.11 needs 146 ticks. One tick fewer leaves the enemy waiting and the
	// last one ends the wait, so the load neither lost nor added time.
	const int32_t due = static_cast<int32_t>(std::ceil(waiting->m_fGenerateTime));
	// A loaded level's first five ticks only count again.
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK + due - 1);
	EXPECT_EQ(waiting->m_state, zoxMorvaneEnemy::STATE_WAITING);
	game.Tick();
	EXPECT_NE(waiting->m_state, zoxMorvaneEnemy::STATE_WAITING);
}

TEST_F(EnemyTest, ASaveWithAnEnemyWhoseModelDoesNotReadIsRefusedWhole) {
	// The tree's reader queues its owner into the tree before it fails (the
	// tree is then freed); the enemy after it, led by the first, queues one
	// more.
	zoxMorvaneEnemy* leader = Place(PLAIN, 0, 0.0f, 0);
	zoxMorvaneEnemy* broken = Place(COBBED, 0, 0.0f, 1);
	broken->m_pComponentedObject = new zoxMorvaneComponentedObject();
	broken->m_pComponentedObject->m_pOwner = broken;
	// No model is added to the tree, so index 5 points at nothing and the read of the saved tree
	// fails. The tree is built by hand because this type's .cob file is absent and Spawn gave it
	// none.
	broken->m_pComponentedObject->m_root.m_modelIndex = 5;
	zoxMorvaneEnemy* follower = Place(PLAIN, 0, 0.0f, 2);
	follower->m_pLeader = leader;
	const zoxStr path((std::filesystem::path(harness.Folder()) / "broken.sav").c_str());
	ASSERT_TRUE(zoxSaveManagerLocal::Get().SaveArchive(path));
	std::ifstream in(path.c_str(), std::ios::binary);
	std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	game.RemoveAllGameObjects();
	game.UpdateGameObjects();
	app.app.printed.clear();

	EXPECT_FALSE(zoxSaveManagerLocal::Get().LoadData(bytes.data(), bytes.size(), "broken.sav"));
	EXPECT_NE(app.app.printed.find("broken.sav could not be read (enemy 1's model models/enemies/none.cob does not "
								   "read)"),
		std::string::npos)
		<< app.app.printed;
	size_t kept = 0;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		// Objects that were asked to go may stay in the list until the next update, so they are
		// left out of the count instead of expecting an empty list.
		kept += node->Owner()->RemoveRequested() ? 0 : 1;
	}
	EXPECT_EQ(kept, 0u) << "nothing of a refused save plays on";
	app.app.printed.clear();
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0) << "no reference of it is left to write through";
	EXPECT_EQ(app.app.printed, "");
	game.UpdateGameObjects();
}

// Models a case hands the enemy: never started, so their last release does
// not delete them; the case deletes them once the enemy has let them go.
using madeModels_t = std::vector<std::unique_ptr<zoxMorvaneMXRenderResource>>;

zoxMorvaneMXRenderResource* MadeModel(madeModels_t& made, const char* name) {
	made.push_back(std::make_unique<zoxMorvaneMXRenderResource>(name));
	return made.back().get();
}

TEST_F(EnemyTest, ASavedEnemyOutsideTheDefinitionsOrItsRangesIsSkippedOrClamped) {
	const struct {
		const char* name;
		int32_t type;
		// Applied to the live enemy just before saving, so the changed value goes into the saved
		// bytes and it is the read that has to deal with it.
		void (*change)(zoxMorvaneEnemy&, madeModels_t&);
		bool skipped;
		int32_t state;
		// State 9 is brought down to 4 and -3 up to 0; animation 40 becomes 2, the last of the
		// table's three sequences.
		int32_t animSeq;
		// Empty means the case expects no particular message, and the printed text is then not
		// checked.
		const char* warning;
	} cases[] = {
		{"a type no definition has", PLAIN, [](zoxMorvaneEnemy& e, madeModels_t&) { e.m_levelInfo.type = 7777; },
			true, 1, 0,
			"zoxMorvaneEnemy::Deserialize: saved enemy 4 is of type 7777, which no enemy definition has; skipped\n"},
		{"a state past killed", PLAIN, [](zoxMorvaneEnemy& e, madeModels_t&) { e.m_state = 9; }, false, 4, 0, ""},
		{"a negative state", PLAIN, [](zoxMorvaneEnemy& e, madeModels_t&) { e.m_state = -3; }, false, 0, 0, ""},
		{"an animation past its table", PLAIN, [](zoxMorvaneEnemy& e, madeModels_t&) { e.m_animSeq = 40; }, false,
			1, 2, ""},
		{"a model outside models/", PLAIN,
			[](zoxMorvaneEnemy& e, madeModels_t& made) { e.m_pMXModel = MadeModel(made, "../../secret.mx"); }, false,
			1, 0, "zoxMorvaneEnemy::Deserialize: saved model ../../secret.mx is not under models/, not loaded\n"},
		{"a componented model whose part is outside the game's folders", COBBED,
			[](zoxMorvaneEnemy& e, madeModels_t& made) {
				e.m_pComponentedObject = new zoxMorvaneComponentedObject();
				e.m_pComponentedObject->m_models.Init(1);
				e.m_pComponentedObject->m_models[0] = MadeModel(made, "../secret.mx");
			},
			false, 1, 0, "names ../secret.mx, outside the game's folders"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		madeModels_t made;
		zoxMorvaneEnemy* enemy = Place(c.type, 0, 0.0f, 4);
		enemy->m_animSeq = 0;
		c.change(*enemy, made);
		app.app.printed.clear();
		zoxMorvaneEnemy* read = ReadBack(enemy);
		ASSERT_NE(read, nullptr);
		// A skipped enemy still comes back as an object, one that has asked to be removed, and not
		// as a failed read.
		EXPECT_EQ(read->RemoveRequested(), c.skipped);
		if (!c.skipped) {
			EXPECT_EQ(read->m_state, c.state);
			EXPECT_EQ(read->m_animSeq, c.animSeq);
			EXPECT_FALSE(read->m_pMXModel.IsValid());
			EXPECT_EQ(read->m_pComponentedObject, nullptr) << "a model that does not read is dropped";
		}
		if (*c.warning != '\0') {
			EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << app.app.printed;
		}
		// The models belong to made, which deletes them at the end of the case, so the enemy's
		// pointers to them go first.
		enemy->m_pMXModel = nullptr;
		if (enemy->m_pComponentedObject) {
			enemy->m_pComponentedObject->m_models.Empty();
		}
		enemy->Remove();
		read->Remove();
	}
}

}

namespace {

TEST_F(EnemyTest, ASavedGunTheDefinitionsLackIsDroppedAndTheOthersKeepTheirIndex) {
	g_cEnemyInfos.m_enemies.Find(PLAIN)->gun.Add(zoxStr("testGun"));
	zoxMorvaneEnemy* enemy = Place(PLAIN, 0, 0.0f, 3);
	ASSERT_EQ(enemy->m_guns.Length(), 2u);
	// Static, as the enemy's gun keeps pointing at it after the test body returns, until TearDown
	// leaves the level.
	static enemyGunInfo_s gone;
	gone.name = "goneGun";
	enemy->m_guns[0].m_pGunInfo = &gone;
	enemy->m_guns[1].m_fSweepYaw = 5.0f;
	app.app.printed.clear();
	zoxMorvaneEnemy* read = ReadBack(enemy);
	ASSERT_NE(read, nullptr);
	// Gun 0 is dropped and the other gun moves to slot 0 of the list, but its own index stays 1.
	// Slot and index therefore need not agree after such a load.
	ASSERT_EQ(read->m_guns.Length(), 1u);
	EXPECT_EQ(read->m_gunCount, 1);
	EXPECT_EQ(read->m_guns[0].Index(), 1u) << "the turret parts and aim positions of gun 1 stay its own";
	EXPECT_EQ(read->m_guns[0].m_fSweepYaw, 5.0f);
	EXPECT_NE(app.app.printed.find("\"goneGun\" is not defined"), std::string::npos) << app.app.printed;
	read->Remove();
}

TEST_F(EnemyTest, AGunWithoutItsOwnerFindsItByTheEnemyIndexOrGivesUp) {
	zoxMorvaneEnemy* enemy = Place(PLAIN, 0, 0.0f, 12);
	zoxMorvaneEnemyGun& gun = enemy->m_guns[0];
	// With the owner reference gone, Update looks for the enemy whose placement index equals
	// m_iOwnerIndex: 12 finds this one. For 13 there is no enemy, so the owner stays null and the
	// index is set to -1.
	gun.m_pOwner = nullptr;
	gun.Update();
	EXPECT_EQ(gun.m_pOwner.Get(), enemy);
	EXPECT_EQ(gun.m_vOrigin, enemy->m_vOrigin);
	gun.m_pOwner = nullptr;
	gun.m_iOwnerIndex = 13;
	gun.Update();
	EXPECT_EQ(gun.m_pOwner.Get(), nullptr);
	EXPECT_EQ(gun.m_iOwnerIndex, -1);
}

} // namespace

// What the folders below the enemies read through the foe's base: a wrong
// answer turns homing, target search and the shots' weapons wrong there.
TEST(EnemyAsFoe, TargetableAndTheShotsWeaponsComeFromTheEnemysOwnState) {
	// Four separate records, so that comparing addresses shows which one was handed out: the last
	// one fired if there is one, else the enemy's own, decided for primary and secondary apart.
	primaryWeaponInfo_s ownPrimary;
	primaryWeaponInfo_s lastPrimary;
	secondaryWeaponInfo_s ownSecondary;
	secondaryWeaponInfo_s lastSecondary;
	const struct {
		const char* name;
		int32_t state;
		const primaryWeaponInfo_s* lastFiredPrimary;
		const secondaryWeaponInfo_s* lastFiredSecondary;
		// True for active and dying, false for waiting, materialising and killed.
		bool targetable;
		const primaryWeaponInfo_s* shotPrimary;
		const secondaryWeaponInfo_s* shotSecondary;
	} kCases[] = {
		{"waiting, nothing fired", zoxMorvaneEnemy::STATE_WAITING, nullptr, nullptr, false, &ownPrimary, &ownSecondary},
		{"active, nothing fired", zoxMorvaneEnemy::STATE_ACTIVE, nullptr, nullptr, true, &ownPrimary, &ownSecondary},
		{"materialising, fired both", zoxMorvaneEnemy::STATE_MATERIALISING, &lastPrimary, &lastSecondary, false,
			&lastPrimary, &lastSecondary},
		{"dying, fired a primary", zoxMorvaneEnemy::STATE_DYING, &lastPrimary, nullptr, true, &lastPrimary,
			&ownSecondary},
		{"killed, fired a secondary", zoxMorvaneEnemy::STATE_KILLED, nullptr, &lastSecondary, false, &ownPrimary,
			&lastSecondary},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		// Made without Spawn, so it has no definition or brain, and the answers rest on the fields
		// set here.
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
		enemy->m_state = c.state;
		enemy->m_pPrimaryWeapon = &ownPrimary;
		enemy->m_pSecondaryWeapon = &ownSecondary;
		enemy->m_pLastPrimary = c.lastFiredPrimary;
		enemy->m_pLastSecondary = c.lastFiredSecondary;
		// Asked through the base reference, as code that knows just foes would ask, so the calls
		// must reach the enemy's own answers.
		const zoxMorvaneFoe& foe = *enemy;
		EXPECT_TRUE(foe.InstanceOf(zoxMorvaneFoe::info));
		EXPECT_EQ(foe.Targetable(), c.targetable);
		EXPECT_EQ(foe.ShotPrimary(), c.shotPrimary);
		EXPECT_EQ(foe.ShotSecondary(), c.shotSecondary);
		EXPECT_EQ(foe.DisplayName(), nullptr) << "no definition, the boss bar's generic name";
	}
}
