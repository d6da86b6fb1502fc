#pragma once
/*
  zoxSocialLobby: the online lobby this instance is in, reached through
  zoxSocialLobby::cLobby, which is null while there is none (always, until
  online services exist). getState 3: the lobby is joined and its member
  list is known; GetPlayerName answers a member's name by online user id.

  Threads: main thread and game thread, never at once.
*/
#include "framework/zoxStr.h"

#include <cstdint>

class zoxSocialLobby {
public:
	static constexpr int32_t STATE_JOINED = 3;

	virtual ~zoxSocialLobby() = default;
	virtual int32_t getState() = 0;
	virtual zoxStr GetPlayerName(uint64_t userId) = 0;

	static zoxSocialLobby* cLobby;
};
