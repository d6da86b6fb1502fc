/*
 * Links class records into one list and a hash table of names, then answers name and ancestry
 * questions from them. Construction links a record, and Init later lays out its ancestors by
 * depth. DerivesFrom uses that layout when both records have it and walks the parents otherwise.
 */
#include "core/zoxRTTI.h"

#include "core/zoxObject.h"
#include "framework/zoxStr.h"

#include <cstring>

// Zero before any constructor runs: records of every file may register.
constinit zoxRTTI* zoxRTTI::hashChains[zoxRTTI::HASH_CHAINS] = {};

namespace {

uint32_t ChainOf(const char* name) {
	return zoxStr::Hash(name) % zoxRTTI::HASH_CHAINS;
}

}

zoxRTTI::zoxRTTI(const char* name, zoxRTTI* parent, factory_t factory, placer_t placer, size_t size)
	: m_pfnFactory(factory), m_pfnPlacer(placer), m_size(size), m_iTypeId(0), m_pClassName(name), m_pNextRegistered(nullptr), m_pParent(nullptr),
	  m_pNextInChain(nullptr) {
	// The root takes id 1 whichever file's records are constructed first.
	LinkRoot();
	m_pParent = parent;
	Link();
}

void zoxRTTI::Link() {
	// The list and the chain both take the record at the front, so the newest one is met first.
	m_iTypeId = ++zoxObject::roverID;
	m_pNextRegistered = zoxObject::root;
	zoxObject::root = this;
	const uint32_t chain = ChainOf(m_pClassName);
	m_pNextInChain = hashChains[chain];
	hashChains[chain] = this;
}

void zoxRTTI::LinkRoot() {
	// Zero means nothing is linked yet; linking the root raises the counter to 1, so later calls
	// do nothing.
	if (zoxObject::roverID == 0) {
		zoxObject::info.Link();
	}
}

zoxRTTI* zoxRTTI::Find(const char* name) {
	if (name == nullptr) {
		return nullptr;
	}
	LinkRoot();
	for (zoxRTTI* record = hashChains[ChainOf(name)]; record != nullptr; record = record->m_pNextInChain) {
		if (std::strcmp(record->m_pClassName, name) == 0) {
			return record;
		}
	}
	return nullptr;
}

void zoxRTTI::Init() {
	int32_t depth = -1;
	for (const zoxRTTI* record = this; record != nullptr; record = record->m_pParent) {
		++depth;
	}
	// A depth of 15 fills the 16 slots; a depth of 16 would need a seventeenth.
	if (depth >= MAX_LINE) {
		m_iDepth = -1;
		return;
	}
	const zoxRTTI* record = this;
	for (int32_t d = depth; d >= 0; --d) {
		m_line[d] = record;
		record = record->m_pParent;
	}
	m_iDepth = depth;
}

bool zoxRTTI::DerivesFrom(const zoxRTTI* other) const {
	if (other == nullptr) {
		return false;
	}
	if (m_iDepth >= 0 && other->m_iDepth >= 0) {
		// An ancestor sits in the line at its own depth. For a class at depth 2, its parent is
		// found in slot 1; asked the other way round, 2 <= 1 fails before the slot is read.
		return other->m_iDepth <= m_iDepth && m_line[other->m_iDepth]->m_iTypeId == other->m_iTypeId;
	}
	for (const zoxRTTI* record = this; record != nullptr; record = record->m_pParent) {
		if (record->m_iTypeId == other->m_iTypeId) {
			return true;
		}
	}
	return false;
}

bool zoxRTTI::InstanceOf(const zoxRTTI* other) const {
	return other != nullptr && other->m_iTypeId == m_iTypeId;
}

bool zoxRTTI::InstanceOf(const char* name) const {
	return DerivesFrom(Find(name));
}
