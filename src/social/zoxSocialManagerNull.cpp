// Stands in for the online services until they exist: nobody signs in, no
// callback ever arrives, so there is nothing to start, pump or stop.
#include "social/zoxSocialManager.h"

namespace {

class zoxSocialManagerNull final : public zoxSocialManager {
public:
	constexpr zoxSocialManagerNull() = default;

	void Init() override {}
	void Update() override {}
	void Shutdown() override {}
};

constinit zoxSocialManagerNull g_cSocialNull;

}

zoxSocialManager* zoxSocial::cManager = &g_cSocialNull;
