#pragma once
/*
  zoxEvent: one event of a named-callback registry (zoxDelegate.h), declared
  once as a constant beside the registry that raises it: the event's name, as
  the registry is keyed, and its argument types. Registering, raising and
  unhooking go through the constant, so headers that only declare events
  need nothing of the registry itself.
*/
#include <type_traits>

template <typename... Args>
class zoxDelegateCallableWith;

// One event: its name, as the registry is keyed, and its argument types.
// Declared once as a constant (inline constexpr) and used everywhere else.
template <typename... Args>
class zoxEvent {
	static_assert(((std::is_same_v<Args, std::remove_cvref_t<Args>>) && ...),
		"an event's argument types are plain types; they always travel by reference");

public:
	using callable_t = zoxDelegateCallableWith<Args...>;

	consteval explicit zoxEvent(const char* name) : m_pName(name) {}
	constexpr const char* Name() const { return m_pName; }

private:
	const char* m_pName;
};
