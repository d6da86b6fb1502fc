// The level logic's event handlers, one per event type, each taking the
// event's 64 parameter bytes (u16 operands, low byte first). Each reaches
// the level through the game and calls one operation of it or of an
// object in it; the operations ignore an index that names nothing.
#include "game/entities/zoxMorvaneTriggerEvents.h"

#include "framework/zoxAssert.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneGame.h"

#include <array>

namespace {

// The block's first u16.
uint32_t Operand(const uint8_t* data) {
	// Built from single bytes, so neither host byte order nor alignment matters: the bytes 0x34,
	// 0x12 give 0x1234, that is 4660. The result lies in 0..65535 and is never negative.
	return static_cast<uint32_t>(data[0] | (data[1] << 8));
}

// The first entry of HANDLERS, so it answers event type 0. A handler's place in that table is its
// event type: moving an entry sends events to the wrong handler.
void EVENT_PickupGenerate(const uint8_t* data) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const uint32_t point = Operand(data);
	// This handler indexes the level's array itself instead of handing the number to a level
	// method, so it must test the range before it looks into the slot, and the slot before it
	// calls through it.
	if (level && point < level->m_regenPoints.Length() && level->m_regenPoints[point].Get()) {
		level->m_regenPoints[point]->Init();
	}
}
void EVENT_EnemyGenerate(const uint8_t* data) {
	// Without a current level the event is dropped; it is neither queued nor repeated here. The
	// handlers below keep the same rule.
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableEnemy(Operand(data));
	}
}
// The scenery object that a u16 slot names; null beyond the level's slots
// or for an empty slot.
zoxMorvaneBGObject* SceneryObject(const uint8_t* data) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const uint32_t slot = Operand(data);
	// The range test has to come before the indexing. With 10 slots, operand 9 reads the last
	// slot, while operand 10 gives null without touching the array. The door handlers rely on this
	// null and make no checks of their own.
	return level && slot < level->m_pBGObjectActors.Length() ? level->m_pBGObjectActors[slot] : nullptr;
}
void EVENT_OpenDoor(const uint8_t* data) {
	if (zoxMorvaneBGObject* object = SceneryObject(data)) {
		object->OpenDoor();
	}
}
void EVENT_CloseDoor(const uint8_t* data) {
	if (zoxMorvaneBGObject* object = SceneryObject(data)) {
		object->CloseDoor();
	}
}
void EVENT_LockDoor(const uint8_t* data) {
	if (zoxMorvaneBGObject* object = SceneryObject(data)) {
		// Locking and unlocking share one method; the argument tells them apart, so this pair must
		// keep opposite values.
		object->ToggleLock(true);
	}
}
void EVENT_UnlockDoor(const uint8_t* data) {
	if (zoxMorvaneBGObject* object = SceneryObject(data)) {
		object->ToggleLock(false);
	}
}
void EVENT_StartBGOAnim(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->StartBGOAnim(Operand(data));
	}
}
void EVENT_StopBGOAnim(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->StopBGOAnim(Operand(data));
	}
}
void EVENT_StartTexAnim(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		// The cast loses nothing, since an operand never exceeds 0xFFFF; it only matches the
		// narrower index type used here.
		level->StartTextureAnimation(static_cast<uint16_t>(Operand(data)));
	}
}
void EVENT_StopTexAnim(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->StopTextureAnimation(static_cast<uint16_t>(Operand(data)));
	}
}
void EVENT_StartExternalForce(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableExternalForce(Operand(data));
	}
}
void EVENT_StopExternalForce(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->DisableExternalForce(Operand(data));
	}
}
void EVENT_TeleportEnable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableTeleporter(Operand(data));
	}
}
void EVENT_TeleportDisable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->DisableTeleporter(Operand(data));
	}
}
void EVENT_WaterFill(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->TriggerWaterFill(Operand(data));
	}
}
void EVENT_WaterDrain(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->TriggerWaterDrain(Operand(data));
	}
}
void EVENT_StartSpotFX(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableSpotFX(Operand(data));
	}
}
void EVENT_StopSpotFX(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->DisableSpotFX(Operand(data));
	}
}
void EVENT_ShowMessages(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		// Messages belong to the level's text manager, so the operand is an index for that manager
		// and not for one of the level's own lists.
		level->m_cTextMgr.TriggerTextMsg(Operand(data));
	}
}
void EVENT_EnableLight(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableRTLight(Operand(data));
	}
}
void EVENT_DisableLight(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->DisableRTLight(Operand(data));
	}
}
void EVENT_TriggerAreaEnable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableTriggerArea(Operand(data));
	}
}
void EVENT_TriggerAreaDisable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->DisableTriggerArea(Operand(data));
	}
}
void EVENT_CameraEnable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->EnableRemoteCamera(Operand(data));
	}
}
void EVENT_CameraDisable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->DisableRemoteCamera(Operand(data));
	}
}
void EVENT_NodeEnable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->m_cNodeManager.EnableNode(Operand(data));
	}
}
void EVENT_NodeDisable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->m_cNodeManager.DisableNode(Operand(data));
	}
}
void EVENT_SetEnemyAnimSeq(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		// Three operands lie back to back at bytes 0, 2 and 4. The bytes 03 00 02 00 0A 00 give 3,
		// 2 and 10; the last is turned by EnemyAnimSeconds before it is passed on, the other two
		// go through unchanged.
		level->SetEnemyAnimSeq(Operand(data), Operand(data + 2),
			zoxMorvaneTriggerMgr::EnemyAnimSeconds(static_cast<uint16_t>(Operand(data + 4))));
	}
}
// The parameter is unnamed because the event's bytes are not read: the event alone is the whole
// message.
void EVENT_SetLevelEnd(const uint8_t*) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		// This calls back into the trigger manager that dispatches the events, so the manager's
		// state can change while it is still processing one.
		level->m_cTriggerMgr.SetLevelEnd();
	}
}
void EVENT_SetDefendBGObject(const uint8_t* data) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		return;
	}
	const uint32_t slot = Operand(data);
	// A bad slot is reported here in builds with assertions; the range is tested again below
	// because the assertion may be compiled out.
	zoxAssert(slot < level->m_pBGObjectActors.Length() && "index < m_dwLength");
	// Past the assertion an index beyond the slots, or an empty slot,
	// leaves the object to defend as it was.
	zoxMorvaneBGObject* object = slot < level->m_pBGObjectActors.Length() ? level->m_pBGObjectActors[slot] : nullptr;
	// Naming the object that is already defended changes nothing, so a repeated event does not
	// search for the nearest node again.
	if (!object || level->m_pDefendBGObject == object) {
		return;
	}
	level->m_pDefendBGObject = object;
	// The search runs only when the defended object changes, after the level already points at the
	// new one.
	object->FindNearestNode();
}
void EVENT_ClearDefendBGObject(const uint8_t*) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// Only the level's reference is cleared; the object itself is not touched. With nothing to
	// defend the event has no effect.
	if (level && level->m_pDefendBGObject.Get()) {
		level->m_pDefendBGObject = nullptr;
	}
}

}

// The list sizes its own array, so a table one handler short does not
// convert to the declared one instead of ending in a null entry.
constexpr std::array<zoxMorvaneTriggerMgr::eventHandler_t, zoxMorvaneTriggerMgr::EVENT_TYPES>
	zoxMorvaneTriggerEvents::HANDLERS = std::to_array<zoxMorvaneTriggerMgr::eventHandler_t>({
	EVENT_PickupGenerate,
	EVENT_EnemyGenerate,
	EVENT_OpenDoor,
	EVENT_CloseDoor,
	EVENT_LockDoor,
	EVENT_UnlockDoor,
	EVENT_StartBGOAnim,
	EVENT_StopBGOAnim,
	EVENT_StartTexAnim,
	EVENT_StopTexAnim,
	EVENT_StartExternalForce,
	EVENT_StopExternalForce,
	EVENT_TeleportEnable,
	EVENT_TeleportDisable,
	EVENT_WaterFill,
	EVENT_WaterDrain,
	EVENT_StartSpotFX,
	EVENT_StopSpotFX,
	EVENT_ShowMessages,
	EVENT_EnableLight,
	EVENT_DisableLight,
	EVENT_TriggerAreaEnable,
	EVENT_TriggerAreaDisable,
	EVENT_CameraEnable,
	EVENT_CameraDisable,
	EVENT_NodeEnable,
	EVENT_NodeDisable,
	EVENT_SetEnemyAnimSeq,
	EVENT_SetLevelEnd,
	EVENT_SetDefendBGObject,
	EVENT_ClearDefendBGObject,
});
