#pragma once
/*
  zoxSocialManager: the online-services manager (sign-in, lobbies,
  achievements, presence), reached through zoxSocial::cManager, which is never
  null: until an online service exists it holds a stand-in without one
  (zoxSocialManagerNull).

  Threads: main thread only. Init runs first in main, before the platform
  starts; Update at the start of every pass of the frame loop (every
  online-service callback is delivered from there); Shutdown in the engine's
  shutdown after the heaps "static" and "object" were purged.
*/

class zoxSocialManager {
public:
	virtual ~zoxSocialManager() = default;

	virtual void Init() = 0;
	virtual void Update() = 0;
	virtual void Shutdown() = 0;
};

namespace zoxSocial {
extern zoxSocialManager* cManager;
}
