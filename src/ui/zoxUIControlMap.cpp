/*
 * Stores named controls in a hash table, taking over each tag on registration and lending it out
 * on lookup.
 */
#include "ui/zoxUIControlMap.h"

#include "ui/toolkit/object.h"

zoxUIControlMap::zoxUIControlMap() : m_pTable(new table_t()) {
	m_pTable->max_load_factor(1.0f);
}

zoxUIControlMap::~zoxUIControlMap() = default;

void zoxUIControlMap::AddObject(void* object, const char* name, UIRTTIBase* tag) {
	if (object != nullptr) {
		AG_ObjectSetNameS(object, name);
	}
	const zoxStr key(name);
	// The caller has already given up the tag, so a duplicate name must delete it here or it would
	// leak.
	if (m_pTable->find(key) != m_pTable->end()) {
		delete tag;
		return;
	}
	m_pTable->emplace(key, entry_s{object, std::unique_ptr<UIRTTIBase>(tag)});
}

void* zoxUIControlMap::ObjectForName(const char* name, UIRTTIBase** tag) const {
	const auto found = m_pTable->find(zoxStr(name));
	if (found == m_pTable->end()) {
		return nullptr;
	}
	// The tag is only lent: Clear or the map's destruction frees it.
	if (tag != nullptr) {
		*tag = found->second.tag.get();
	}
	return found->second.object;
}

void zoxUIControlMap::Clear() {
	if (!m_pTable->empty()) {
		m_pTable->clear();
	}
}
