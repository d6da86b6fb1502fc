/*
 * Keeps listeners by type and calls those of one type, either at once through Call or later, when
 * DeliverQueued works through the stored events in order.
 */
#include "social/online/zoxOnlineListeners.h"

#include <algorithm>

void zoxOnlineListeners::Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	if (listener) {
		m_listeners.emplace_back(type, listener);
	}
}

void zoxOnlineListeners::Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	// Removes one matching entry only; a listener registered twice for a type stays registered
	// once.
	const auto it = std::find(m_listeners.begin(), m_listeners.end(), std::make_pair(type, listener));
	if (it != m_listeners.end()) {
		m_listeners.erase(it);
	}
}

int32_t zoxOnlineListeners::Count(zoxOnline::listenerType_e type) const {
	return static_cast<int32_t>(std::count_if(m_listeners.begin(), m_listeners.end(),
		[type](const auto& entry) { return entry.first == type; }));
}

void zoxOnlineListeners::Call(zoxOnline::listenerType_e type, const call_t& call) const {
	// A callback may register or unregister: the targets are taken first.
	std::vector<zoxOnline::IListener*> targets;
	for (const auto& [registered, listener] : m_listeners) {
		if (registered == type) {
			targets.push_back(listener);
		}
	}
	for (zoxOnline::IListener* listener : targets) {
		call(*listener);
	}
}

void zoxOnlineListeners::DeliverQueued() {
	if (m_events.empty()) {
		return;
	}
	std::vector<event_s> due;
	// Swapped out first, so events added by a callback wait for the next delivery and cannot
	// disturb this loop.
	due.swap(m_events);
	for (const event_s& event : due) {
		Call(event.type, event.call);
	}
}

void zoxOnlineListeners::Clear() {
	m_events.clear();
	m_listeners.clear();
}
