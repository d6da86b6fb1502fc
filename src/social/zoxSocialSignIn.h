#pragma once
/*
  zoxSocialSignIn: who is signed in to the online service, reached through
  zoxSocial::cSignIn (never null). What the game relies on so far:
  - StaticUsers: the users cannot change while the game runs (true for a
    desktop service, whose user is the one signed in to its client);
  - NeedUserReset: the service lost its users and the game must go back to
    its sign-in state; ResetUsers clears them for that.
  Until an online service exists the pointer holds a stand-in whose users
  are static (zoxSocialSignInNull.cpp).

  Threads: game thread.
*/
class zoxSocialSignIn {
public:
	virtual bool StaticUsers() = 0;
	virtual bool NeedUserReset() = 0;
	virtual void ResetUsers() = 0;

protected:
	~zoxSocialSignIn() = default;
};

namespace zoxSocial {
extern zoxSocialSignIn* cSignIn;
}
