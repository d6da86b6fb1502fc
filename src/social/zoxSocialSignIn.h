#pragma once
/*
  zoxSocialSignIn: the signed-in users of the online service and their cloud
  storage, reached through zoxSocial::cSignIn, which is never null. Its one
  implementation, zoxSocialSignInGalaxy, has static users (local slot 0 is
  the desktop's player, signed in from the start), no avatars and no cloud
  storage, so saves and the profile stay in local files. Profile names come
  from the online service when logged on to it, else the "playername"
  setting, else the system user's name (zoxOnlineOffline::LocalName); they
  are never longer than 29 characters.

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

	virtual bool IsDeviceRegistered(int32_t) { return true; }
	virtual bool IsUserSigningIn(int32_t) { return true; }
	virtual bool IsUserSignedIn(int32_t) { return true; }
	virtual bool IsUserValid(int32_t user) = 0;
	// The user's avatar: byte 0 the width, byte 1 the height, then width x
	// height RGBA pixels; length is the number of bytes handed over, so a
	// reader never trusts the header alone. False when there is no picture.
	virtual bool RequestProfileImage(int32_t user, zoxSharedPtr<unsigned char>& bytes, uint32_t& length) = 0;
	// The display name of the user at a local slot.
	virtual zoxStr ProfileName(int32_t localSlot) = 0;

	virtual bool CloudStorageAvailable(int32_t user) = 0;
	virtual bool ReadUserCloudData(int32_t user, const zoxStr& name, unsigned char** data, unsigned long& length) = 0;
	virtual bool WriteUserCloudData(int32_t user, const zoxStr& name, unsigned char* data, unsigned long length) = 0;
	virtual bool RemoveUserCloudData(int32_t user, const zoxStr& name) = 0;
	virtual bool CloudStorageFileExist(int32_t, const zoxStr&) { return false; }

	// Asks for a sign-in of the user at a local slot; true while one is under way.
	virtual bool RequestUserSignIn(int32_t) { return true; }
	virtual void Poll() {}
	virtual bool NeedUserReset() = 0;
	virtual void ResetUsers() = 0;
	// The online user id (0 none) of the user at a local slot.
	virtual uint64_t GetUserID(int32_t localSlot) = 0;
	// Whether the user may play online; when not, message says why.
	virtual bool CheckMultiplayerPermissions(zoxStr& message, bool) {
		message = zoxStr();
		return true;
	}
	virtual bool StaticUsers() = 0;
};

namespace zoxSocial {
extern zoxSocialSignIn* cSignIn;
}
