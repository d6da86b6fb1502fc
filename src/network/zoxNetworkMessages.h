#pragma once
/*
  zoxNetworkMessages: the game messages the game framework sends, reached
  through zoxNetworkMessages::cMessages, which is never null: until the
  network game exists it holds a stand-in that sends nothing
  (zoxNetworkMessagesNull).
  - PlayerInputClient: a client sends its local players' commands of this
    tick to the server; PlayerInputServer: the server sends every player's.
  - AddPlayer and RemovePlayer: the simulating side tells the others that a
    player joined or left, with the reason text.

  Threads: game thread.
*/
#include <cstdint>

class zoxNetworkMessages {
public:
	virtual ~zoxNetworkMessages() = default;

	virtual void PlayerInputClient() = 0;
	virtual void PlayerInputServer() = 0;
	virtual void AddPlayer(int32_t id) = 0;
	virtual void RemovePlayer(int32_t id, const char* reason) = 0;

	static zoxNetworkMessages* cMessages;
};
