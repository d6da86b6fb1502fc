/*
 * Keeps the base folder behind one atomic callback, which Get asks afresh on every call.
 */
#include "framework/zoxBaseFolder.h"

#include <atomic>

namespace {
std::atomic<zoxBaseFolder::provider_t> s_provider{nullptr};
}

zoxBaseFolder::provider_t zoxBaseFolder::SetProvider(provider_t provider) {
	return s_provider.exchange(provider);
}

zoxBaseFolder::provider_t zoxBaseFolder::Provider() {
	return s_provider.load();
}

const char* zoxBaseFolder::Get() {
	// Loaded once, so a concurrent SetProvider(nullptr) cannot slip between the test and the call.
	const provider_t provider = s_provider.load();
	const char* folder = provider ? provider() : nullptr;
	return folder ? folder : ".";
}
