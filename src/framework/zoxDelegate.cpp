#include "framework/zoxDelegate.h"

#include "framework/zoxAssert.h"
#include "framework/zoxFoundationImports.h"
#include "framework/zoxKeyHash.h"

#include <cstdint>
#include <utility>

zoxDelegateCallbackBase::~zoxDelegateCallbackBase() {
	// Unroll the rest of the chain while this callback is its only owner, so
	// that a long chain dies in a loop and not in one nested destructor per
	// callback.
	zoxDelegatePtr next = std::move(m_pNext);
	while (next.IsValid() && next.GetStrongCount() == 1) {
		zoxDelegatePtr after = std::move(next->m_pNext);
		next = std::move(after);
	}
}

zoxDelegatePtr zoxDelegate::First(const char* name) const {
	const chain_s* chain = m_map.Find(name);
	return chain ? chain->first : zoxDelegatePtr();
}

zoxDelegate::chain_s& zoxDelegate::Entry(const char* name) const {
	if (chain_s* chain = m_map.Find(name)) {
		return *chain;
	}
	return m_map.Add(zoxStr(name), chain_s())->m_value;
}

void zoxDelegate::Link(chain_s& chain, const void* object, const zoxDelegatePtr& callback) {
	if (chain.last) {
		callback->m_pPrevious = chain.last;
		chain.last->m_pNext = callback;
	} else {
		chain.first = callback;
	}
	chain.last = callback.Get();
	if (m_dwIndexSize != 0) {
		Index(&chain, object, callback.Get());
	}
}

void zoxDelegate::UnregisterDelegate(const char* name, const void* object) {
	chain_s* chain = m_map.Find(name);
	if (!chain || !chain->first.IsValid()) {
		return;
	}
	if (m_dwIndexSize == 0) {
		BuildIndex();
	}
	indexSlot_s* slot = FindSlot(chain, object);
	if (!slot) {
		return;
	}
	zoxDelegateCallbackBase* gone = slot->oldest;
	zoxDelegateCallbackBase* previous = gone->m_pPrevious;
	// Held until we return: name may be this callback's own text, and an Exec
	// in progress may be standing on it.
	const zoxDelegatePtr held = previous ? previous->m_pNext : chain->first;
	zoxAssert(held.Get() == gone);

	if (gone->m_pNextOfObject) {
		slot->oldest = gone->m_pNextOfObject;
	} else {
		ClearSlot(slot);
	}
	if (gone->m_pNext.IsValid()) {
		gone->m_pNext->m_pPrevious = previous;
	} else {
		chain->last = previous;
	}
	// gone keeps its own next link for an Exec standing on it, and dies on
	// return unless such an Exec still holds it.
	if (previous) {
		previous->m_pNext = gone->m_pNext;
	} else {
		chain->first = gone->m_pNext;
	}
	gone->m_pPrevious = nullptr;
	gone->m_pNextOfObject = nullptr;
	gone->m_bUnlinked = true;
}

uint32_t zoxDelegate::HomeOf(const chain_s* chain, const void* object) const {
	const uint64_t hash = zoxKeyHash::Mix(zoxKeyHash::goldenRatio + (reinterpret_cast<uintptr_t>(object) >> 4),
		zoxKeyHash::goldenRatio + (reinterpret_cast<uintptr_t>(chain) >> 4), 0);
	return static_cast<uint32_t>(hash) & (m_dwIndexSize - 1);
}

zoxDelegate::indexSlot_s* zoxDelegate::FindSlot(const chain_s* chain, const void* object) const {
	const uint32_t mask = m_dwIndexSize - 1;
	for (uint32_t i = HomeOf(chain, object);; i = (i + 1) & mask) {
		indexSlot_s& slot = m_pIndex[i];
		if (slot.chain == nullptr) {
			return nullptr;
		}
		if (slot.chain == chain && slot.object == object) {
			return &slot;
		}
	}
}

void zoxDelegate::Index(const chain_s* chain, const void* object, zoxDelegateCallbackBase* callback) {
	if (indexSlot_s* slot = FindSlot(chain, object)) {
		slot->newest->m_pNextOfObject = callback;
		slot->newest = callback;
		return;
	}
	if ((m_dwIndexUsed + 1) * 2 > m_dwIndexSize) {
		// Twice the size, every slot placed again.
		const uint32_t oldSize = m_dwIndexSize;
		std::unique_ptr<indexSlot_s[]> old = std::move(m_pIndex);
		m_dwIndexSize *= 2;
		m_pIndex.reset(new indexSlot_s[m_dwIndexSize]);
		for (uint32_t i = 0; i < oldSize; ++i) {
			if (old[i].chain != nullptr) {
				uint32_t at = HomeOf(old[i].chain, old[i].object);
				while (m_pIndex[at].chain != nullptr) {
					at = (at + 1) & (m_dwIndexSize - 1);
				}
				m_pIndex[at] = old[i];
			}
		}
	}
	uint32_t at = HomeOf(chain, object);
	while (m_pIndex[at].chain != nullptr) {
		at = (at + 1) & (m_dwIndexSize - 1);
	}
	m_pIndex[at] = indexSlot_s{chain, object, callback, callback};
	++m_dwIndexUsed;
}

void zoxDelegate::ClearSlot(indexSlot_s* slot) {
	// Backward shift: every slot after the hole that may sit in it moves up,
	// so that no probe stops short at an empty slot.
	const uint32_t mask = m_dwIndexSize - 1;
	uint32_t hole = static_cast<uint32_t>(slot - m_pIndex.get());
	for (uint32_t i = (hole + 1) & mask; m_pIndex[i].chain != nullptr; i = (i + 1) & mask) {
		const uint32_t home = HomeOf(m_pIndex[i].chain, m_pIndex[i].object);
		if (((i - home) & mask) >= ((i - hole) & mask)) {
			m_pIndex[hole] = m_pIndex[i];
			hole = i;
		}
	}
	m_pIndex[hole] = indexSlot_s{};
	--m_dwIndexUsed;
}

void zoxDelegate::BuildIndex() {
	m_dwIndexSize = 16;
	m_dwIndexUsed = 0;
	m_pIndex.reset(new indexSlot_s[m_dwIndexSize]);
	for (auto& node : m_map) {
		const chain_s& chain = node.m_value;
		for (zoxDelegateCallbackBase* callback = chain.first.Get(); callback != nullptr;
			callback = callback->m_pNext.Get()) {
			Index(&chain, callback->GetObject(), callback);
		}
	}
}

void zoxDelegate::WarnOnce(const char* name, chain_s& chain) const {
	if (chain.warned) {
		return;
	}
	chain.warned = true;
	zoxFoundation::Print("Warning: zoxDelegate: a callback of \"%s\" takes other argument types than the event; it "
						 "is never called\n",
		name);
}

zoxDelegate::chain_s& zoxDelegate::Declare(const char* name, const std::type_info& type) const {
	chain_s& chain = Entry(name);
	if (chain.type == nullptr) {
		chain.type = &type;
		chain.declared = true;
		return chain;
	}
	if (chain.declared && *chain.type == type) {
		return chain;
	}
	if (*chain.type != type) {
		// A registration by name came first with other types, or two
		// constants name one event with different types.
		WarnOnce(name, chain);
	}
	chain.type = &type;
	chain.declared = true;
	return chain;
}

zoxDelegate::chain_s& zoxDelegate::CheckRegistration(const char* name, const std::type_info& type) {
	chain_s& chain = Entry(name);
	if (chain.type == nullptr) {
		chain.type = &type;
	} else if (*chain.type != type) {
		WarnOnce(name, chain);
	}
	return chain;
}
