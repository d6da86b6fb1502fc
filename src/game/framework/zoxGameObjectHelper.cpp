/*
 * Forwards object-list access to the game instance and id lookups to the save manager, through one
 * stateless object.
 */
#include "game/framework/zoxGameObjectHelper.h"

#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"

namespace {

class zoxGameObjectHelperLocal final : public zoxGameObjectHelper {
public:
	// Needs cLocal installed before the first game object is constructed, since that constructor
	// links itself through here.
	zoxLinklist<zoxGameObject>& GameObjects() override { return zoxGame::cLocal->GameObjectList(); }
	zoxGameObject* HashedGameObject(int32_t id) override { return zoxSaveManager::FindObject(id); }
	void AddHashedGameObject(int32_t id, zoxGameObject* object) override { zoxSaveManager::AddObject(id, object); }
	zoxSaveManager::zoxRefCountLookupBase& RefInfoList() override {
		return zoxSaveManager::GetObjectRefLookup<zoxGameObject>();
	}
};

// Constant-initialised, so Get works even during other files' static construction.
constinit zoxGameObjectHelperLocal s_helper;

}

zoxGameObjectHelper* zoxGameObjectHelper::Get() {
	return &s_helper;
}
