#pragma once
/*
  zoxGameObjectHelper: how code reaches the lists shared by all game objects
  without knowing the game instance or the save manager: the game
  instance's object list, the loader's object table and the fix-up list of
  zoxGameObject references. Get() answers the one implementation
  (zoxGameObjectHelperLocal), which holds nothing of its own.

  Threads: game thread.
*/
#include "framework/zoxLinklist.h"
#include "game/framework/zoxSaveManager.h"

#include <cstdint>

class zoxGameObject;

class zoxGameObjectHelper {
public:
	// The head of every game object in existence, in construction order.
	virtual zoxLinklist<zoxGameObject>& GameObjects() = 0;
	// The loader's table: the object read back under a saved id, or null.
	virtual zoxGameObject* HashedGameObject(int32_t id) = 0;
	virtual void AddHashedGameObject(int32_t id, zoxGameObject* object) = 0;
	virtual zoxSaveManager::zoxRefCountLookupBase& RefInfoList() = 0;

	static zoxGameObjectHelper* Get();

protected:
	~zoxGameObjectHelper() = default;
};
