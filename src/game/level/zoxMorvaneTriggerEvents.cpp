// The level logic's event handlers, one per event type, each taking the
// event's 64 parameter bytes. Until the level's entities answer them they
// do nothing: the logic runs and the level stays as it is.
#include "game/level/zoxMorvaneTriggerMgr.h"

#include "game/bgObject/zoxMorvaneBGObject.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"

namespace {

void EVENT_PickupGenerate(const uint8_t* data) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The parameter is a u16 with its low byte first: bytes 0x2C 0x01 give 44 + 256 = 300. The
	// result lies between 0 and 65535, so the cast cannot change it. The other handlers decode
	// their number the same way.
	const uint32_t point = static_cast<uint32_t>(data[0] | (data[1] << 8));
	// The slot itself may be empty even when the number is in range, so both are tested before
	// Init runs on the point.
	if (level && point < level->m_regenPoints.Length() && level->m_regenPoints[point].Get()) {
		level->m_regenPoints[point]->Init();
	}
}
void EVENT_EnemyGenerate(const uint8_t*) {}
// The scenery object that a u16 slot names, null beyond the level's slots.
zoxMorvaneBGObject* SceneryObject(const uint8_t* data) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const uint32_t slot = static_cast<uint32_t>(data[0] | (data[1] << 8));
	// Null also when no level is loaded or the slot holds no object; the door handlers test for it
	// and then ignore the event.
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
		// Locking and unlocking make the same call and differ just in the flag: true here, false
		// in EVENT_UnlockDoor.
		object->ToggleLock(true);
	}
}
void EVENT_UnlockDoor(const uint8_t* data) {
	if (zoxMorvaneBGObject* object = SceneryObject(data)) {
		object->ToggleLock(false);
	}
}
void EVENT_StartBGOAnim(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		// Passes the number on as read, with no range check here, unlike the door handlers that go
		// through SceneryObject. The same holds for the water, camera and node handlers.
		level->StartBGOAnim(static_cast<uint32_t>(data[0] | (data[1] << 8)));
	}
}
void EVENT_StopBGOAnim(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->StopBGOAnim(static_cast<uint32_t>(data[0] | (data[1] << 8)));
	}
}
void EVENT_StartTexAnim(const uint8_t*) {}
void EVENT_StopTexAnim(const uint8_t*) {}
void EVENT_StartExternalForce(const uint8_t*) {}
void EVENT_StopExternalForce(const uint8_t*) {}
void EVENT_TeleportEnable(const uint8_t*) {}
void EVENT_TeleportDisable(const uint8_t*) {}
void EVENT_WaterFill(const uint8_t* data) {
	// The level is fetched anew for each event and tested, so an event that arrives with no level
	// loaded does nothing.
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->TriggerWaterFill(static_cast<uint32_t>(data[0] | (data[1] << 8)));
	}
}
void EVENT_WaterDrain(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->TriggerWaterDrain(static_cast<uint32_t>(data[0] | (data[1] << 8)));
	}
}
void EVENT_StartSpotFX(const uint8_t*) {}
void EVENT_StopSpotFX(const uint8_t*) {}
void EVENT_ShowMessages(const uint8_t*) {}
void EVENT_EnableLight(const uint8_t*) {}
void EVENT_DisableLight(const uint8_t*) {}
void EVENT_TriggerAreaEnable(const uint8_t*) {}
void EVENT_TriggerAreaDisable(const uint8_t*) {}
void EVENT_CameraEnable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->EnableRemoteCamera(static_cast<size_t>(data[0] | (data[1] << 8)));
	}
}
void EVENT_CameraDisable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->DisableRemoteCamera(static_cast<size_t>(data[0] | (data[1] << 8)));
	}
}
void EVENT_NodeEnable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		// Goes to the level's own node manager, so the level must be there before the member is
		// reached.
		level->m_cNodeManager.EnableNode(static_cast<unsigned>(data[0] | (data[1] << 8)));
	}
}
void EVENT_NodeDisable(const uint8_t* data) {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->m_cNodeManager.DisableNode(static_cast<unsigned>(data[0] | (data[1] << 8)));
	}
}
void EVENT_SetEnemyAnimSeq(const uint8_t*) {}
void EVENT_SetLevelEnd(const uint8_t*) {}
void EVENT_SetDefendBGObject(const uint8_t*) {}
void EVENT_ClearDefendBGObject(const uint8_t*) {}

}

// A handler's position is its event type, counted from 0: EVENT_OpenDoor is 2 and
// EVENT_CameraEnable 23. Inserting or removing an entry in the middle would shift every later
// event to the wrong handler, which is why handlers with empty bodies keep their places. An entry
// left out still compiles, since C++ fills the rest of the array with null pointers. The null at
// the end takes the extra slot of EVENT_TYPES + 1.
zoxMorvaneTriggerMgr::eventHandler_t zoxMorvaneTriggerMgr::EventList[EVENT_TYPES + 1] = {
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
	nullptr,
};
