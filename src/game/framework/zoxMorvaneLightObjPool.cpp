#include "game/framework/zoxMorvaneLightObjPool.h"

#include <cstring>
#include <new>

drawLight_s* zoxMorvaneLightObjPool::GetObjectFromPool() {
	if (m_reserved.fetch_add(1, std::memory_order_relaxed) >= CAPACITY) {
		m_reserved.fetch_sub(1, std::memory_order_relaxed);
		return nullptr;
	}
	void* block = m_allocator.Allocate();
	// A reused block carries its last owner's values: start from zero.
	std::memset(block, 0, BLOCK_SIZE);
	drawLight_s* light = new (block) drawLight_s();
	// After the last live record, so the list runs oldest first.
	light->frameLink.AddToList(*m_frameList.PrevNode());
	return light;
}

void zoxMorvaneLightObjPool::Release(drawLight_s* light) {
	if (!light) {
		return;
	}
	light->frameLink.Remove();
	light->~drawLight_s();
	m_allocator.Free(light);
	m_reserved.fetch_sub(1, std::memory_order_relaxed);
}

zoxMorvaneLightObjPool& zoxMorvaneLightObjPool::Instance() {
	static zoxMorvaneLightObjPool pool;
	return pool;
}
