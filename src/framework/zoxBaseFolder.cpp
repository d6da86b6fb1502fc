#include "framework/zoxBaseFolder.h"

#include <atomic>

namespace {
std::atomic<zoxBaseFolder::provider_t> s_provider{nullptr};
}

void zoxBaseFolder::SetProvider(provider_t provider) {
	s_provider.store(provider);
}

const char* zoxBaseFolder::Get() {
	const provider_t provider = s_provider.load();
	const char* folder = provider ? provider() : nullptr;
	return folder ? folder : ".";
}
