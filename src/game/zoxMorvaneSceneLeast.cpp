// The least form of the game scene until the scene renderer exists.
#include "game/zoxMorvaneScene.h"

sceneLight_s* zoxMorvaneLightPool::Allocate() {
	sceneLight_s* light = m_allocator.New();
	light->frameLink.AddToList(m_frameList);
	return light;
}

void zoxMorvaneLightPool::Release(sceneLight_s* light) {
	if (!light) {
		return;
	}
	light->frameLink.Remove();
	m_allocator.Delete(light);
}

zoxMorvaneLightPool& zoxMorvaneScene::LightObjPool() {
	static zoxMorvaneLightPool pool;
	return pool;
}
