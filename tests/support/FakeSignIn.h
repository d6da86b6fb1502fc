#pragma once
// A sign-in service for tests: static users, none valid, no pictures and no
// cloud storage. Tests derive and override only what they watch.
#include "social/zoxSocialSignIn.h"

class FakeSignIn : public zoxSocialSignIn {
public:
	bool StaticUsers() override { return true; }
	bool NeedUserReset() override { return false; }
	void ResetUsers() override {}
	bool IsUserValid(int32_t) override { return false; }
	zoxStr ProfileName(int32_t localSlot) override { return zoxStr(zoxStr::Format("Signed %i", localSlot)); }
	uint64_t GetUserID(int32_t localSlot) override { return localSlot == 0 ? 0 : 1000u + static_cast<uint64_t>(localSlot); }
	bool RequestProfileImage(int32_t, zoxSharedPtr<unsigned char>&, uint32_t& length) override {
		length = 0;
		return false;
	}
	bool CloudStorageAvailable(int32_t) override { return false; }
	bool ReadUserCloudData(int32_t, const zoxStr&, unsigned char** data, unsigned long& length) override {
		*data = nullptr;
		length = 0;
		return false;
	}
	bool WriteUserCloudData(int32_t, const zoxStr&, unsigned char*, unsigned long) override { return false; }
	bool RemoveUserCloudData(int32_t, const zoxStr&) override { return false; }
};
