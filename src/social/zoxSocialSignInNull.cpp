// Stands in for the sign-in service until it exists: the desktop user never
// changes, so no reset is ever needed.
#include "social/zoxSocialSignIn.h"

namespace {

class zoxSocialSignInNull final : public zoxSocialSignIn {
public:
	constexpr zoxSocialSignInNull() = default;

	bool StaticUsers() override { return true; }
	bool NeedUserReset() override { return false; }
	void ResetUsers() override {}
};

constinit zoxSocialSignInNull g_cSignInNull;

}

zoxSocialSignIn* zoxSocial::cSignIn = &g_cSignInNull;
