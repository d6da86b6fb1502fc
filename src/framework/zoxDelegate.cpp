#include "framework/zoxDelegate.h"

#include "framework/zoxAssert.h"
#include "framework/zoxFoundationImports.h"

#include <utility>

zoxDelegateCallbackBase::~zoxDelegateCallbackBase() {
	m_pLast.Reset();
	// Unroll the rest of the chain while this callback is its only owner, so
	// that a long chain dies in a loop and not in one nested destructor per
	// callback.
	zoxDelegatePtr next = std::move(m_pNext);
	while (next.IsValid() && next.GetStrongCount() == 1) {
		zoxDelegatePtr after = std::move(next->m_pNext);
		next = std::move(after);
	}
}

void zoxDelegateCallbackBase::LinkToDelegatePtr(const zoxDelegatePtr& callback) {
	if (m_pNext.IsValid()) {
		zoxAssert(m_pLast.Get());
		if (!m_pLast.IsValid()) {
			// Broken bookkeeping: find the end the slow way rather than lose
			// the callback.
			zoxDelegatePtr last = m_pNext;
			while (last->m_pNext.IsValid()) {
				last = last->m_pNext;
			}
			m_pLast = last;
		}
		m_pLast->m_pNext = callback;
	} else {
		m_pNext = callback;
	}
	m_pLast = callback;
}

zoxDelegatePtr zoxDelegate::First(const char* name) const {
	const zoxDelegatePtr* first = m_map.Find(name);
	return first ? *first : zoxDelegatePtr();
}

void zoxDelegate::Link(const zoxDelegatePtr& callback) {
	if (zoxDelegatePtr* first = m_map.Find(callback->GetName().c_str())) {
		if (first->IsValid()) {
			(*first)->LinkToDelegatePtr(callback);
			return;
		}
		// An entry without a callback: take it over.
		*first = callback;
		return;
	}
	m_map.Add(callback->GetName(), callback);
}

void zoxDelegate::UnregisterDelegate(const char* name, const void* object) {
	zoxDelegatePtr* entry = m_map.Find(name);
	if (!entry || !entry->IsValid()) {
		return;
	}
	// Held until we return: name may be this callback's own text, and an Exec
	// in progress may be standing on it.
	const zoxDelegatePtr first = *entry;

	if (first->GetObject() == object) {
		zoxDelegatePtr next = first->m_pNext;
		zoxDelegatePtr last = std::move(first->m_pLast);
		first->m_bUnlinked = true;
		if (next.IsValid()) {
			// The entry keeps its own copy of the name, so replacing the value
			// in place leaves nothing pointing into the removed callback.
			*entry = next;
			if (last.IsValid() && last.Get() != next.Get()) {
				next->m_pLast = std::move(last);
			}
		} else {
			m_map.RemoveValue(name);
		}
		return;
	}

	zoxDelegatePtr previous = first;
	zoxDelegatePtr current = first->m_pNext;
	while (current.IsValid()) {
		if (current->GetObject() == object) {
			current->m_bUnlinked = true;
			if (current->m_pNext.IsValid()) {
				previous->m_pNext = current->m_pNext;
			} else if (previous.Get() == first.Get()) {
				first->m_pNext.Reset();
				first->m_pLast.Reset();
			} else {
				first->m_pLast = previous;
				previous->m_pNext.Reset();
			}
			// current keeps its own next link for an Exec standing on it, and
			// dies here unless such an Exec still holds it.
			return;
		}
		previous = current;
		current = current->m_pNext;
	}
}

void zoxDelegate::WarnOnce(const char* name, signature_s& signature) const {
	if (signature.warned) {
		return;
	}
	signature.warned = true;
	zoxFoundation::Print("Warning: zoxDelegate: a callback of \"%s\" takes other argument types than the event; it "
						 "is never called\n",
		name);
}

void zoxDelegate::Declare(const char* name, const std::type_info& type) const {
	signature_s* signature = m_signatures.Find(name);
	if (!signature) {
		m_signatures.Add(zoxStr(name), signature_s{&type, true, false});
		return;
	}
	if (signature->declared && *signature->type == type) {
		return;
	}
	if (*signature->type != type) {
		// A registration by name came first with other types, or two
		// constants name one event with different types.
		WarnOnce(name, *signature);
	}
	signature->type = &type;
	signature->declared = true;
}

void zoxDelegate::CheckRegistration(const char* name, const std::type_info& type) {
	signature_s* signature = m_signatures.Find(name);
	if (!signature) {
		m_signatures.Add(zoxStr(name), signature_s{&type, false, false});
		return;
	}
	if (*signature->type != type) {
		WarnOnce(name, *signature);
	}
}
