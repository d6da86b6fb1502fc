#pragma once
/*
  zoxSocialSignInGalaxy: the sign-in service over the online service. Static
  users: every local slot is the one signed-in user, so every slot has its
  id. No user is "valid" in the sense of having an account picture and
  label to show; no avatars and no cloud storage.

  ProfileName: the service's persona name while logged on to it (which
  the local services take from the "playername" setting too), else that
  setting, else the system user's name; "Player" when there is none. Names are cut to 29 characters; a
  slot other than 0 gets its number in angle brackets after the name cut
  to 27 characters ("Name<2>", at most 30 characters).
*/
#include "social/zoxSocialSignIn.h"

class zoxSocialSignInGalaxy final : public zoxSocialSignIn {
public:
	constexpr zoxSocialSignInGalaxy() = default;

	// The "playername" setting: the name the player chose, or empty.
	static zoxStr ChosenName();

	// How much of the name a numbered slot keeps before "<n>".
	static constexpr int32_t SLOT_NAME_LENGTH = 27;

	bool IsUserValid(int32_t) override { return false; }
	bool RequestProfileImage(int32_t, zoxSharedPtr<unsigned char>&, uint32_t& length) override {
		length = 0;
		return false;
	}
	zoxStr ProfileName(int32_t localSlot) override;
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
	bool NeedUserReset() override { return false; }
	void ResetUsers() override {}
	uint64_t GetUserID(int32_t localSlot) override;
	bool CheckMultiplayerPermissions(zoxStr& message, bool) override;
	bool StaticUsers() override { return true; }

private:
	zoxStr ImplProfileName();
	bool ImplSignedIn();
};
