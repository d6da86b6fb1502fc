// Stands in for the sign-in service until an online service exists: one
// static local user, the desktop's player in local slot 0, signed in from
// the start; no avatar and no cloud storage.
#include "social/zoxSocialSignIn.h"

namespace {

class zoxSocialSignInNull final : public zoxSocialSignIn {
public:
	constexpr zoxSocialSignInNull() = default;

	bool StaticUsers() override { return true; }
	bool NeedUserReset() override { return false; }
	void ResetUsers() override {}
	bool IsUserValid(int32_t user) override { return user == 0; }
	// The desktop has no account names: "Player", then "Player 2" and on for
	// the split-screen slots.
	zoxStr ProfileName(int32_t localSlot) override {
		return zoxStr(localSlot <= 0 ? "Player" : zoxStr::Format("Player %i", localSlot + 1));
	}
	uint64_t GetUserID(int32_t) override { return 0; }
	bool RequestProfileImage(int32_t, zoxSharedPtr<unsigned char>&, uint32_t& length) override {
		length = 0;
		return false;
	}
	bool CloudStorageAvailable(int32_t) override { return false; }
	bool ReadUserCloudData(int32_t, const zoxStr&, unsigned char** data, unsigned long& length) override {
		if (data) {
			*data = nullptr;
		}
		length = 0;
		return false;
	}
	bool WriteUserCloudData(int32_t, const zoxStr&, unsigned char*, unsigned long) override { return false; }
	bool RemoveUserCloudData(int32_t, const zoxStr&) override { return false; }
};

constinit zoxSocialSignInNull g_cSignInNull;

}

zoxSocialSignIn* zoxSocial::cSignIn = &g_cSignInNull;
