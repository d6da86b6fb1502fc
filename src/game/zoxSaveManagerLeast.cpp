// The least form of the save manager until save games exist: the loader's
// object table and the reference fix-up lists, no slots or files yet.
#include "game/zoxSaveManager.h"

#include "framework/zoxDelegate.h"
#include "game/zoxGameObject.h"
#include "platform/zoxPlatformApp.h"

#include <unordered_map>

zoxSaveManager::zoxRefLookupBase* zoxSaveManager::s_pFirstLookup = nullptr;

namespace {

std::unordered_map<int32_t, zoxGameObject*>& Objects() {
	static auto* objects = new std::unordered_map<int32_t, zoxGameObject*>();
	return *objects;
}

}

zoxSaveManager::zoxRefLookupBase::zoxRefLookupBase() : m_pNext(zoxSaveManager::s_pFirstLookup) {
	zoxSaveManager::s_pFirstLookup = this;
}

int32_t zoxSaveManager::zoxRefLookupBase::Resolve() {
	int32_t unresolved = 0;
	for (const refInfo_s& entry : m_entries) {
		zoxGameObject* object = FindObject(entry.id);
		if (!object || !Assign(entry.reference, object)) {
			zoxPlatform::Warn("zoxSaveManager: no %s with saved id %i; the reference stays empty\n", TypeName(),
				entry.id);
			++unresolved;
		}
	}
	m_entries.Empty();
	return unresolved;
}

void zoxSaveManager::InitSaveFolder() {}

zoxDelegate& zoxSaveManager::Delegate() {
	static zoxDelegate* events = new zoxDelegate();
	return *events;
}

zoxGameObject* zoxSaveManager::FindObject(int32_t id) {
	auto found = Objects().find(id);
	return found == Objects().end() ? nullptr : found->second;
}

void zoxSaveManager::AddObject(int32_t id, zoxGameObject* object) {
	// A later object under the same id replaces the earlier one.
	Objects()[id] = object;
}

void zoxSaveManager::ClearObjects() {
	Objects().clear();
}

int32_t zoxSaveManager::ResolveReferences() {
	int32_t unresolved = 0;
	for (zoxRefLookupBase* list = s_pFirstLookup; list; list = list->m_pNext) {
		unresolved += list->Resolve();
	}
	return unresolved;
}
