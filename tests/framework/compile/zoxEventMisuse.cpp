// Compiled by EventMisuse.cmake, once per CASE: 0 is right and must build;
// every other case is a misuse that must not.
#include "framework/zoxDelegate.h"

namespace {

constexpr zoxEvent<int> OnCount{"OnCount"};

struct listener_s {
	void Count(int&) {}
	void Flag(bool&) {}
};

[[maybe_unused]] void Use(zoxDelegate& registry, listener_s& listener) {
	int number = 0;
	long wide = 0;
	(void)wide;
#if CASE == 0
	registry.Register(OnCount, &listener, &listener_s::Count);
	registry.Exec(OnCount, number);
	registry.UnregisterDelegate(OnCount, &listener);
#elif CASE == 1
	// A callback of other argument types.
	registry.Register(OnCount, &listener, &listener_s::Flag);
#elif CASE == 2
	// A call with other argument types.
	registry.Exec(OnCount, wide);
#elif CASE == 3
	// A misspelt event.
	registry.Exec(OnCuont, number);
#endif
	(void)number;
}

}
