#pragma once
/*
  zoxSocialSignIn: the users signed in to the online service, reached
  through zoxSocial::cSignIn, which is never null: until an online service
  exists it holds a stand-in with no users (zoxSocialSignInNull), which
  answers false to every question.

  - IsUserValid: a user of that local index is signed in.
  - RequestProfileImage hands over the user's avatar: byte 0 the width,
    byte 1 the height, then width x height pixels of red, green, blue and
    alpha; length is the number of bytes handed over, so a reader never
    trusts the header alone. False when the service has no picture.

  Threads: the thread that draws (the game thread, or the main thread
  before it starts).
*/
#include "framework/zoxSharedPtr.h"

#include <cstdint>

class zoxSocialSignIn {
public:
	virtual ~zoxSocialSignIn() = default;

	virtual bool StaticUsers() = 0;
	virtual bool NeedUserReset() = 0;
	virtual void ResetUsers() = 0;
	virtual bool IsUserValid(int32_t user) = 0;
	virtual bool RequestProfileImage(int32_t user, zoxSharedPtr<unsigned char>& bytes, uint32_t& length) = 0;
};

namespace zoxSocial {
extern zoxSocialSignIn* cSignIn;
}
