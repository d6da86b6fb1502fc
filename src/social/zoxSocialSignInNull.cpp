// Stands in for sign-in until an online service exists: the users are the
// fixed local ones, none of them signed in, and nobody has a picture.
#include "social/zoxSocialSignIn.h"

namespace {

class zoxSocialSignInNull final : public zoxSocialSignIn {
public:
	bool StaticUsers() override { return true; }
	bool NeedUserReset() override { return false; }
	void ResetUsers() override {}
	bool IsUserValid(int32_t) override { return false; }
	bool RequestProfileImage(int32_t, zoxSharedPtr<unsigned char>&, uint32_t& length) override {
		length = 0;
		return false;
	}
};

zoxSocialSignInNull g_cSignInNull;

}

zoxSocialSignIn* zoxSocial::cSignIn = &g_cSignInNull;
