#pragma once
/*
  zoxGalaxyUser: the names of online users, cached by id. The local user's id
  is cached once the service gave a non-zero one. Names come from the
  service cut to 29 characters (never splitting a UTF-8 character), so no
  name can overflow a message that carries it later; an empty name is never
  cached, so it is asked for again.

  InitUser registers the persona-change listener: when a user's name changes
  (mask bit 0), the new name is cached and "OnUserNameUpdate" runs on the
  manager's delegate with the id and name. ShutdownUser removes it and
  forgets every name.

  Threads: main thread (the listener runs inside the manager's Update);
  the game thread reads names while the main thread is elsewhere.
*/
#include "framework/zoxStr.h"

#include <cstdint>

class zoxGalaxyUser {
public:
	static uint64_t GetLocalUserID();
	static zoxStr GetLocalUserName();
	static zoxStr GetRemoteUserName(uint64_t id);
	static void InitUser();
	static void ShutdownUser();

	// Names longer than this many bytes are cut.
	static constexpr int32_t MAX_NAME_LENGTH = 29;
	// text cut to at most maxBytes bytes, at a UTF-8 character boundary.
	static zoxStr CutName(const char* text, int32_t maxBytes = MAX_NAME_LENGTH);
};
