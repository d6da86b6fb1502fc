#include "social/zoxSocialManager.h"

#include "framework/zoxDelegate.h"

// Made on first use and never freed: services register from static
// constructors and raise events until the process ends.
zoxDelegate& zoxSocialManager::Delegate() {
	static zoxDelegate* events = new zoxDelegate;
	return *events;
}
