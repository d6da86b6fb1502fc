#pragma once
/*
  zoxSocialSignIn: the signed-in users of the online service and their cloud
  storage, reached through zoxSocial::cSignIn, which is never null: until an
  online service exists it holds a stand-in (zoxSocialSignInNull) with
  static users (local slot 0 signed in, as the desktop's player is), no
  avatars and no cloud storage, so saves and the profile stay in local files.

  Cloud files are whole files named by a bare file name per local user.
  ReadUserCloudData hands over a buffer from the C heap that the caller
  frees with free(); on failure it answers false, the buffer null and the
  length 0.

  Threads: game thread (menus call while the game thread is idle).
*/
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxSocialSignIn {
public:
	virtual ~zoxSocialSignIn() = default;

	virtual bool StaticUsers() = 0;
	virtual bool NeedUserReset() = 0;
	virtual void ResetUsers() = 0;
	virtual bool IsUserValid(int32_t user) = 0;
	// The display name and online user id (0 none) of the user at a local slot.
	virtual zoxStr ProfileName(int32_t localSlot) = 0;
	virtual uint64_t GetUserID(int32_t localSlot) = 0;
	// The user's avatar: byte 0 the width, byte 1 the height, then width x
	// height RGBA pixels; length is the number of bytes handed over, so a
	// reader never trusts the header alone. False when there is no picture.
	virtual bool RequestProfileImage(int32_t user, zoxSharedPtr<unsigned char>& bytes, uint32_t& length) = 0;

	virtual bool CloudStorageAvailable(int32_t user) = 0;
	virtual bool ReadUserCloudData(int32_t user, const zoxStr& name, unsigned char** data, unsigned long& length) = 0;
	virtual bool WriteUserCloudData(int32_t user, const zoxStr& name, unsigned char* data, unsigned long length) = 0;
	virtual bool RemoveUserCloudData(int32_t user, const zoxStr& name) = 0;
};

namespace zoxSocial {
extern zoxSocialSignIn* cSignIn;
}
