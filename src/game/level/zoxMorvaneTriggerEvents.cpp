// The level logic's event handlers, one per event type, each taking the
// event's 64 parameter bytes. Until the level's entities answer them they
// do nothing: the logic runs and the level stays as it is.
#include "game/level/zoxMorvaneTriggerMgr.h"

namespace {

void EVENT_PickupGenerate(const uint8_t*) {}
void EVENT_EnemyGenerate(const uint8_t*) {}
void EVENT_OpenDoor(const uint8_t*) {}
void EVENT_CloseDoor(const uint8_t*) {}
void EVENT_LockDoor(const uint8_t*) {}
void EVENT_UnlockDoor(const uint8_t*) {}
void EVENT_StartBGOAnim(const uint8_t*) {}
void EVENT_StopBGOAnim(const uint8_t*) {}
void EVENT_StartTexAnim(const uint8_t*) {}
void EVENT_StopTexAnim(const uint8_t*) {}
void EVENT_StartExternalForce(const uint8_t*) {}
void EVENT_StopExternalForce(const uint8_t*) {}
void EVENT_TeleportEnable(const uint8_t*) {}
void EVENT_TeleportDisable(const uint8_t*) {}
void EVENT_WaterFill(const uint8_t*) {}
void EVENT_WaterDrain(const uint8_t*) {}
void EVENT_StartSpotFX(const uint8_t*) {}
void EVENT_StopSpotFX(const uint8_t*) {}
void EVENT_ShowMessages(const uint8_t*) {}
void EVENT_EnableLight(const uint8_t*) {}
void EVENT_DisableLight(const uint8_t*) {}
void EVENT_TriggerAreaEnable(const uint8_t*) {}
void EVENT_TriggerAreaDisable(const uint8_t*) {}
void EVENT_CameraEnable(const uint8_t*) {}
void EVENT_CameraDisable(const uint8_t*) {}
void EVENT_NodeEnable(const uint8_t*) {}
void EVENT_NodeDisable(const uint8_t*) {}
void EVENT_SetEnemyAnimSeq(const uint8_t*) {}
void EVENT_SetLevelEnd(const uint8_t*) {}
void EVENT_SetDefendBGObject(const uint8_t*) {}
void EVENT_ClearDefendBGObject(const uint8_t*) {}

}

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
