// The logic's events at work on the sample level "alpha", built from its
// sources as the pack's build builds it (with a camera, a
// pickup waiting for its event and a texture animation added
// where alpha has none): each event type's effect on its target, operands
// that name nothing, the level's end without its triggers, and the object
// to defend counted once.
#include "game/level/zoxMorvaneTriggerMgr.h"

#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/entities/zoxMorvaneWater.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/effects/zoxMorvaneSpotFX.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "support/AssertRecorder.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/NullRenderState.h"
#include "zoxFXWriter.h"
#include "zoxLevelHarness.h"
#include "zoxModelBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mgr_t = zoxMorvaneTriggerMgr;
using door_t = zoxMorvaneBGObjectDoor;

// Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string, not
// an error.
std::string ReadText(const fs::path& path) {
	std::ifstream stream(path, std::ios::binary);
	std::ostringstream text;
	text << stream.rdbuf();
	return text.str();
}

// What alpha lacks for some events: a camera and a pickup made only by the
// logic (its path nodes are its own: a ring of eight round the arena, then
// two by the corridor and two by the exit).
const char* const kAdditions =
	"camera watch pos=0,-3,2 dir=0,1,0 up=0,0,1\n"
	"pickup waiting type=1 pos=-3,-3,1 gen=event\n";

// The fakes, the harness and the level are members, built in declaration order before SetUp and
// still alive in TearDown. The tests call events directly on this one level, so each starts from a
// freshly built alpha.
class TriggerEventsTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The old state is kept first because the null state is a member and dies with the
		// fixture; a global pointer left on it would dangle for the next test.
		m_pPreviousState = zoxRHI::cState;
		zoxRHI::cState = &state;
		levelbuild::diagnostics_s diagnostics;
		// The door's model goes into the harness folder before the level is loaded from there. A
		// fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
		ASSERT_EQ(levelbuild::BuildModelSet(ZOX_MODEL_RECIPES_DIR "/door.mdl", harness.Folder() + "/", diagnostics), 0)
			<< diagnostics.Text();
		rooms = ReadText(fs::path(ZOX_DATA_DIR) / "levels" / "alpha" / "alpha.rooms");
		// The additions come after alpha's own lines, so alpha's entities keep their numbers and
		// the waiting pickup takes the last one, 6 of 0 to 6.
		sidecar = ReadText(fs::path(ZOX_DATA_DIR) / "levels" / "alpha" / "alpha.lvl") + kAdditions;
		// The global pointer gets the address of a fixture member. It must give the level up again
		// in TearDown, since the fixture destroys it.
		zoxMorvaneGame::GetLevel().Reset(&level);
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, {"alpha", rooms.c_str(), sidecar.c_str()}), "");
		// A stopped texture animation of the hall's first texture group.
		level.Group(0).texGroupList[0].polyAnims.Init(1);
		// A value-initialised reference leads to the first animation of group 0's first texture
		// group. This makes operand 0 of events 8 and 9 valid.
		level.m_textureAnimations.Add(textureAnimRef_s{});
	}
	void TearDown() override {
		// A test may end with the door still defended. Clearing the pointer first drops the
		// reference it counted on the door before the objects are removed.
		level.m_pDefendBGObject = nullptr;
		game.RemoveAllGameObjects();
		game.UpdateGameObjects();
		// The level is let go, not deleted, after the objects have been removed, so the update
		// above still finds it through the global pointer.
		zoxMorvaneGame::GetLevel().Release();
		zoxRHI::cState = m_pPreviousState;
	}

	// Runs one event straight through ProcessEvent, without a trigger or condition. Each operand
	// fills two bytes, low byte first: 0xFFFE becomes FE, FF. Nothing checks the room in data; the
	// callers here pass three operands at most.
	static void Run(int32_t type, std::initializer_list<uint16_t> operands) {
		mgr_t::event_t event;
		event.type = type;
		size_t at = 0;
		for (uint16_t operand : operands) {
			event.data[at++] = static_cast<uint8_t>(operand & 0xFF);
			event.data[at++] = static_cast<uint8_t>(operand >> 8);
		}
		zoxMorvaneGame::GetLevel()->m_cTriggerMgr.ProcessEvent(&event);
	}

	NullRenderState state;
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneLevel level;
	std::string rooms, sidecar;

private:
	zoxRHIState* m_pPreviousState = nullptr;
};


// Every state an event can change, in one list.
std::vector<int64_t> Snapshot(zoxMorvaneLevel& level) {
	// The values are gathered in a fixed order, so two snapshots compare element by element, and a
	// list that grew or shrank shows as well. Every object slot is read through without a null
	// check, so call this only while no slot is empty.
	std::vector<int64_t> states;
	for (uint32_t i = 0; i < level.m_regenPoints.Length(); ++i) {
		states.push_back(level.m_regenPoints[i]->m_nState);
	}
	for (zoxMorvaneBGObject* object : level.m_pBGObjectActors) {
		// The cast is unchecked: it relies on alpha's only background object being a door, which
		// the first test asserts.
		const auto* door = static_cast<door_t*>(object);
		states.push_back(door->m_doorState);
		states.push_back(door->m_pBGOInfo->locked);
	}
	states.push_back(level.Group(0).texGroupList[0].polyAnims[0].m_dwState);
	for (uint32_t i = 0; i < level.m_externalForces.Length(); ++i) {
		states.push_back(level.m_externalForces[i].disabled);
	}
	for (uint32_t i = 0; i < level.m_teleporters.Length(); ++i) {
		states.push_back(level.m_teleporters[i].disabled);
	}
	for (zoxMorvaneWater* water : level.m_pWaterObjectActors) {
		states.push_back(water->m_state);
	}
	for (zoxMorvaneSpotFX* effect : level.m_pSpotFXActors) {
		states.push_back(effect->m_dwState);
	}
	for (const textMsgInfo_t& message : level.m_cTextMgr.m_msgInfo) {
		states.push_back(message.shownOrder);
	}
	for (zoxMorvaneRealTimeLight* light : level.m_cRTLights) {
		states.push_back(light->m_bOn);
	}
	for (uint32_t i = 0; i < level.m_triggerAreas.Length(); ++i) {
		states.push_back(level.m_triggerAreas[i].bEnabled);
	}
	for (uint32_t i = 0; i < level.m_cameras.Length(); ++i) {
		states.push_back(level.m_cameras[i].bEnabled);
	}
	for (uint32_t i = 0; i < level.m_cNodeManager.Count(); ++i) {
		states.push_back(level.m_cNodeManager.Node(i).Enabled());
	}
	states.push_back(level.HasLevelEnded());
	// The pointer's value joins the list as a number, so a change of the defended object shows
	// like any other change.
	states.push_back(reinterpret_cast<intptr_t>(level.m_pDefendBGObject.Get()));
	return states;
}

TEST_F(TriggerEventsTest, EachEventActsOnTheEntityItsOperandNames) {
	// alpha's names, resolved by the level tool in file order.
	constexpr uint16_t WAITING_PICKUP = 6, DOOR = 0, FORCE = 0, TELEPORTER = 1, POOL = 0, SPARKS = 1,
		DOOR_MESSAGE = 1, HALL_LAMP = 0, EXIT_ZONE = 3, CAMERA = 0, NODE = 1;
	// The constants above are bare indices, so the counts are checked first. With seven points the
	// added pickup is number 6, and with four areas the exit's is number 3; another count would
	// mean the rows aim at something else.
	ASSERT_EQ(level.m_regenPoints.Length(), 7u);
	ASSERT_EQ(level.m_pBGObjectActors.Length(), 1u);
	ASSERT_TRUE(level.m_pBGObjectActors[0]->InstanceOf(door_t::info));
	ASSERT_EQ(level.m_pWaterObjectActors.Length(), 1u);
	ASSERT_EQ(level.m_pSpotFXActors.Length(), 2u);
	zoxMorvaneSpotFX* sparks = level.m_pSpotFXActors[SPARKS];
	ASSERT_EQ(level.m_cRTLights.Length(), 2u);
	ASSERT_EQ(level.m_triggerAreas.Length(), 4u);
	ASSERT_EQ(level.m_cNodeManager.Count(), 17u);
	door_t* door = static_cast<door_t*>(level.m_pBGObjectActors[0]);
	zoxMorvaneRegenPoint& waiting = *level.m_regenPoints[WAITING_PICKUP];
	ASSERT_EQ(waiting.m_nState, zoxMorvaneRegenPoint::STATE_WAITING_EVENT);
	// A point whose pickup comes a while after its event.
	waiting.m_fDelay = 2.0f;
	zoxMorvanePolyAnim& animation = level.Group(0).texGroupList[0].polyAnims[0];
	// The rows run in order on one level, and a row's starting state is what an earlier row on the
	// same target left. The door opens, is locked and unlocked, and then closes from DOOR_OPENING,
	// which gives DOOR_CLOSING_BACK. Moving a row breaks the before values of those after it.
	const struct {
		const char* name;
		int32_t type;
		std::initializer_list<uint16_t> operands;
		// Called twice per row, so it must read the live object each time; the lambdas capture by
		// reference for that.
		std::function<int64_t()> observe;
		int64_t before, after;
	} rows[] = {
		{"0 makes the waiting point's pickup", 0, {WAITING_PICKUP}, [&] { return int64_t(waiting.m_nState); },
			zoxMorvaneRegenPoint::STATE_WAITING_EVENT, zoxMorvaneRegenPoint::STATE_DELAYED},
		{"2 opens the door", 2, {DOOR}, [&] { return int64_t(door->m_doorState); }, door_t::DOOR_CLOSED,
			door_t::DOOR_OPENING},
		{"4 locks it", 4, {DOOR}, [&] { return int64_t(door->m_pBGOInfo->locked); }, 0, 1},
		{"5 unlocks it", 5, {DOOR}, [&] { return int64_t(door->m_pBGOInfo->locked); }, 1, 0},
		{"3 closes it", 3, {DOOR}, [&] { return int64_t(door->m_doorState); }, door_t::DOOR_OPENING,
			door_t::DOOR_CLOSING_BACK},
		{"8 starts the texture animation", 8, {0}, [&] { return int64_t(animation.m_dwState); }, 0, 1},
		{"9 stops it", 9, {0}, [&] { return int64_t(animation.m_dwState); }, 1, 0},
		{"11 stops the force", 11, {FORCE}, [&] { return int64_t(level.m_externalForces[FORCE].disabled); }, 0, 1},
		{"10 starts it again", 10, {FORCE}, [&] { return int64_t(level.m_externalForces[FORCE].disabled); }, 1, 0},
		{"13 switches the arena's teleporter off", 13, {TELEPORTER},
			[&] { return int64_t(level.m_teleporters[TELEPORTER].disabled); }, 0, 1},
		{"12 switches it on", 12, {TELEPORTER}, [&] { return int64_t(level.m_teleporters[TELEPORTER].disabled); }, 1,
			0},
		{"14 fills the pool", 14, {POOL}, [&] { return int64_t(level.m_pWaterObjectActors[POOL]->m_state); },
			zoxMorvaneWater::STATE_STILL, zoxMorvaneWater::STATE_FILLING},
		{"15 drains it", 15, {POOL}, [&] { return int64_t(level.m_pWaterObjectActors[POOL]->m_state); },
			zoxMorvaneWater::STATE_FILLING, zoxMorvaneWater::STATE_DRAINING},
		{"17 stops the arena's sparks", 17, {SPARKS}, [&] { return int64_t(sparks->m_dwState); },
			zoxMorvaneSpotFX::STATE_ON, zoxMorvaneSpotFX::STATE_DISABLED},
		{"16 starts them", 16, {SPARKS}, [&] { return int64_t(sparks->m_dwState); }, zoxMorvaneSpotFX::STATE_DISABLED,
			zoxMorvaneSpotFX::STATE_ON},
		{"18 shows the door's message first", 18, {DOOR_MESSAGE},
			[&] { return int64_t(level.m_cTextMgr.m_msgInfo[DOOR_MESSAGE].shownOrder); }, -1, 0},
		{"20 switches the hall lamp off", 20, {HALL_LAMP}, [&] { return int64_t(level.m_cRTLights[HALL_LAMP]->m_bOn); },
			1, 0},
		{"19 switches it on", 19, {HALL_LAMP}, [&] { return int64_t(level.m_cRTLights[HALL_LAMP]->m_bOn); }, 0, 1},
		{"22 disables the exit's area", 22, {EXIT_ZONE},
			[&] { return int64_t(level.m_triggerAreas[EXIT_ZONE].bEnabled); }, 1, 0},
		{"21 enables it", 21, {EXIT_ZONE}, [&] { return int64_t(level.m_triggerAreas[EXIT_ZONE].bEnabled); }, 0, 1},
		{"23 shows the camera", 23, {CAMERA}, [&] { return int64_t(level.m_cameras[CAMERA].bEnabled); }, 0, 1},
		{"24 switches it off", 24, {CAMERA}, [&] { return int64_t(level.m_cameras[CAMERA].bEnabled); }, 1, 0},
		{"26 disables a node", 26, {NODE}, [&] { return int64_t(level.m_cNodeManager.Node(NODE).Enabled()); }, 1, 0},
		{"25 enables it", 25, {NODE}, [&] { return int64_t(level.m_cNodeManager.Node(NODE).Enabled()); }, 0, 1},
		{"28 ends the level", 28, {}, [&] { return int64_t(level.HasLevelEnded()); }, 0, 1},
	};
	for (const auto& row : rows) {
		// Checking the state beforehand keeps an event that does nothing from passing because its
		// target was already in the final state.
		EXPECT_EQ(row.observe(), row.before) << row.name;
		Run(row.type, row.operands);
		EXPECT_EQ(row.observe(), row.after) << row.name;
	}
}

TEST_F(TriggerEventsTest, OperandsThatNameNothingChangeNothing) {
	// Event 29 asserts on such an operand; the others pass over it.
	AssertRecorder asserts;
	// Taken once, before any event. If one type changes something, the types after it fail too, so
	// the first failure names the culprit.
	const std::vector<int64_t> before = Snapshot(level);
	for (int32_t type = 0; type < mgr_t::EVENT_TYPES; ++type) {
		// These two act whatever bytes they are given: 28 would end the level and 30 would let go
		// of the defended object.
		if (type == 28 || type == 30) {
			continue;  // no operand
		}
		// Three operands cover the events that read more than one, so that none of them finds a
		// valid index in the later bytes.
		Run(type, {0xFFFE, 0xFFFE, 0xFFFE});
		EXPECT_EQ(Snapshot(level), before) << "event " << type;
	}
	// The recorder lets the loop go on after event 29's assertion. Exactly one is expected, and
	// its text must be the array's own bounds check.
	EXPECT_EQ(asserts.Conditions().size(), 1u);
	for (const std::string& condition : asserts.Conditions()) {
		EXPECT_NE(condition.find("index < m_dwLength"), std::string::npos) << condition;
	}
}

TEST_F(TriggerEventsTest, TheLevelsEndIsSetWithoutRunningTheTriggersOnIt) {
	// alpha shows "Exit reached." when LEVEL_END becomes 1 through a mod;
	// the event sets the variable alone.
	const uint32_t done = 2;
	Run(28, {});
	EXPECT_TRUE(level.HasLevelEnded());
	// Setting the variable must not queue a condition. The pass over the active conditions then
	// confirms it: the exit message keeps -1, the value of a message not shown.
	EXPECT_EQ(level.m_cTriggerMgr.m_activeConditions.Length(), 0u);
	level.m_cTriggerMgr.ProcessActiveConditions();
	EXPECT_EQ(level.m_cTextMgr.m_msgInfo[done].shownOrder, -1);
	// Without the variable, nothing ends.
	level.m_cTriggerMgr.m_pLevelEndVar = nullptr;
	// Put back to 0, so that a 1 found afterwards could only come from the second event.
	level.m_cTriggerMgr.m_triggerVars[2].value = 0;
	Run(28, {});
	EXPECT_EQ(level.m_cTriggerMgr.m_triggerVars[2].value, 0);
}

TEST_F(TriggerEventsTest, TheObjectToDefendIsCountedOnceAndLetGo) {
	zoxMorvaneBGObject* door = level.m_pBGObjectActors[0];
	// The door may already be held elsewhere, so the test compares with this count and not with a
	// fixed number.
	const int32_t references = door->GetRefCount();
	Run(29, {0});
	EXPECT_EQ(level.m_pDefendBGObject.Get(), door);
	EXPECT_EQ(door->GetRefCount(), references + 1);
	Run(29, {0});
	EXPECT_EQ(door->GetRefCount(), references + 1) << "the same object again keeps one reference";
	Run(30, {});
	EXPECT_EQ(level.m_pDefendBGObject.Get(), nullptr);
	EXPECT_EQ(door->GetRefCount(), references);
	Run(30, {});
	EXPECT_EQ(door->GetRefCount(), references) << "nothing to let go";
	// An empty slot leaves the object as it was.
	Run(29, {0});
	// Operand 1 is now in range but names a null slot. This is a different path from an index past
	// the end, which asserts.
	level.m_pBGObjectActors.Add(nullptr);
	Run(29, {1});
	EXPECT_EQ(level.m_pDefendBGObject.Get(), door);
	// The added slot is taken out again, so TearDown meets the list as SetUp made it.
	level.m_pBGObjectActors.RemoveAt(1, 1);
}

TEST_F(TriggerEventsTest, AnObjectTheUpdateRemovesLeavesItsSlotEmptyForTheEventsAndTheScene) {
	// The object update removes an actor that leaves the world; the level
	// must not go on reaching it through its slot.
	constexpr uint16_t DOOR = 0, POOL = 0, SPARKS = 1, HALL_LAMP = 0;
	// NaN compares false with everything, so a bounds test that only asks whether a coordinate is
	// too large would let it through. The rows therefore use NaN, infinity, a huge finite value
	// and one just large enough to leave the world.
	constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
	constexpr float INFINITE = std::numeric_limits<float>::infinity();
	ASSERT_EQ(level.m_pBGObjectActors.Length(), 1u);
	ASSERT_EQ(level.m_pWaterObjectActors.Length(), 1u);
	ASSERT_EQ(level.m_pSpotFXActors.Length(), 2u);
	ASSERT_EQ(level.m_cRTLights.Length(), 2u);
	// The object pointer serves only to move the object before the update. Afterwards the object
	// may be gone, so the slot is read afresh through the function.
	const struct {
		const char* name;
		zoxMorvaneObject* object;
		zoxVec3 moved;
		std::function<zoxMorvaneObject*()> slot;
		uint16_t operand;
		std::vector<int32_t> events;
	} rows[] = {
		{"the door at NaN", level.m_pBGObjectActors[DOOR], zoxVec3(NOT_A_NUMBER, 0.0f, 0.0f),
			[&] { return level.m_pBGObjectActors[DOOR]; }, DOOR, {2, 3, 4, 5, 6, 7, 29}},
		{"the pool at infinity", level.m_pWaterObjectActors[POOL], zoxVec3(0.0f, INFINITE, 0.0f),
			[&] { return level.m_pWaterObjectActors[POOL]; }, POOL, {14, 15}},
		{"the sparks at 1e30", level.m_pSpotFXActors[SPARKS], zoxVec3(0.0f, 0.0f, 1e30f),
			[&] { return level.m_pSpotFXActors[SPARKS]; }, SPARKS, {16, 17}},
		{"the hall lamp beyond the world's radius", level.m_cRTLights[HALL_LAMP], zoxVec3(50000.0f, 0.0f, 0.0f),
			[&] { return level.m_cRTLights[HALL_LAMP]; }, HALL_LAMP, {19, 20}},
	};
	for (const auto& row : rows) {
		ASSERT_NE(row.object, nullptr) << row.name;
		row.object->m_vOrigin = row.moved;
	}
	// One update handles all four moved objects, so clearing one slot must not disturb another.
	game.UpdateGameObjects();
	for (const auto& row : rows) {
		EXPECT_EQ(row.slot(), nullptr) << row.name << ": the slot of a destroyed object is empty";
		for (const int32_t type : row.events) {
			// The operand is in range but its slot is empty, so these calls pass only if each
			// event tests the slot for null.
			Run(type, {row.operand});
		}
	}
	EXPECT_EQ(level.m_pDefendBGObject.Get(), nullptr) << "an empty slot names no object to defend";
	// The visibility records live in the frame arena.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	zoxMorvaneScene::subView_s view;
	// Every group is marked visible over the default rectangle, so an empty draw list cannot be
	// blamed on a hidden room.
	for (uint32_t g = 0; g < level.GroupCount(); ++g) {
		view.visibility.AddVisibleGroup(&level.Group(g), zoxClipScreenRect());
	}
	zoxMorvaneScene::AddWaterDraws(view, level);
	EXPECT_TRUE(view.refractionCommands.IsEmpty()) << "no water is left to draw";
	// With two slots, 1 - SPARKS is the other effect and 1 - HALL_LAMP the other lamp. Neither was
	// moved.
	EXPECT_NE(level.m_pSpotFXActors[1 - SPARKS], nullptr) << "the objects still in the world keep their slots";
	EXPECT_NE(level.m_cRTLights[1 - HALL_LAMP], nullptr);
}

TEST(zoxMorvaneTriggerEvents, TheEnemyAnimationsTimeComesBackInSeconds) {
	// Stored as seconds times 50.704227; 507 is about ten seconds.
	EXPECT_NEAR(mgr_t::EnemyAnimSeconds(507), 9.999, 1e-3);
	EXPECT_EQ(mgr_t::EnemyAnimSeconds(0), 0.0f);
	// 65535 is the largest operand. Read as a signed number it would be -1 and give a small
	// negative time instead of about 21 minutes.
	EXPECT_NEAR(mgr_t::EnemyAnimSeconds(65535), 1292.5, 0.1);
}

}
