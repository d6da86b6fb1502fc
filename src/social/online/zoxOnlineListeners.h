#pragma once
/*
  zoxOnlineListeners: a back end's registered listeners by type and the
  events it holds for them until the next ProcessData. Every back end keeps
  the same rules: a null listener is not registered; an unregister takes
  the first match; registrar changes made inside a callback act from the
  next event; events queued while others are delivered wait for the next
  pass. An event reaches a listener only through its own type's interface.
*/
#include "social/online/zoxOnline.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class zoxOnlineListeners {
public:
	using call_t = std::function<void(zoxOnline::IListener&)>;

	// Wraps a call on listener type L so it reaches only listeners of that type.
	template <class L>
	static call_t Typed(std::function<void(L&)> call) {
		return [call = std::move(call)](zoxOnline::IListener& listener) {
			if (L* typed = dynamic_cast<L*>(&listener)) {
				call(*typed);
			}
		};
	}

	void Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener);
	void Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener);
	int32_t Count(zoxOnline::listenerType_e type) const;

	// Calls the listeners of a type now.
	void Call(zoxOnline::listenerType_e type, const call_t& call) const;
	template <class L>
	void Call(std::function<void(L&)> call) const {
		Call(L::TYPE, Typed<L>(std::move(call)));
	}

	// Holds an event for the next DeliverQueued.
	void Queue(zoxOnline::listenerType_e type, call_t call) { m_events.push_back({type, std::move(call)}); }
	template <class L>
	void Queue(std::function<void(L&)> call) {
		Queue(L::TYPE, Typed<L>(std::move(call)));
	}
	size_t Queued() const { return m_events.size(); }
	// Delivers the events held so far; nothing is allocated when none is held.
	void DeliverQueued();

	// Forgets every listener and every held event.
	void Clear();

private:
	struct event_s {
		zoxOnline::listenerType_e type;
		call_t call;
	};
	std::vector<event_s> m_events;
	std::vector<std::pair<zoxOnline::listenerType_e, zoxOnline::IListener*>> m_listeners;
};
