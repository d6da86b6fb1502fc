#include "core/zoxStatHooks.h"

#include "framework/zoxAtomic.h"

namespace {
// Zero-initialised before any static constructor runs, so hooks declared in
// any file, in any order of the initialisers, find a valid list.
zoxStatHook* s_pFirstHook = nullptr;
zoxStatHook* s_pLastHook = nullptr;
}

zoxStatHook::zoxStatHook(const char* group, const char* name, kind_e kind)
	: m_pGroup(group), m_pName(name), m_eKind(kind) {
	// Appended, so the overlay shows the rows in the order their owners declared them.
	if (s_pLastHook) {
		s_pLastHook->m_pNext = this;
	} else {
		s_pFirstHook = this;
	}
	s_pLastHook = this;
}

zoxStatHook::~zoxStatHook() {
	zoxStatHook* previous = nullptr;
	for (zoxStatHook* hook = s_pFirstHook; hook; hook = hook->m_pNext) {
		if (hook != this) {
			previous = hook;
			continue;
		}
		if (previous) {
			previous->m_pNext = m_pNext;
		} else {
			s_pFirstHook = m_pNext;
		}
		if (s_pLastHook == this) {
			s_pLastHook = previous;
		}
		break;
	}
	m_pNext = nullptr;
}

zoxStatHook* zoxStatHook::First() {
	return s_pFirstHook;
}

void zoxStatCounterHook::Set(int32_t value) {
	zoxAtomic::Exchange(&m_iValue, value);
}

int32_t zoxStatCounterHook::Increment() {
	return zoxAtomic::Increment(&m_iValue);
}

int32_t zoxStatCounterHook::Get() const {
	// A compare-exchange of 0 with 0 changes nothing and answers the value.
	return zoxAtomic::CompareExchange(&m_iValue, 0, 0);
}
