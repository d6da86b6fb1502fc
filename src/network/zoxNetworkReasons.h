#pragma once
/*
  zoxNetworkReasons: why a session dropped a player, as the log keeps it and
  as players read it. The session logs and sends its own short reasons
  ("Ping timeout", "Acknowledgement timeout"); what a player reads is worded
  here: the text for the player dropped (the notice when its session ends
  or a connection is refused), and the line the others read about it in
  their HUD ("bob timed out"). A reason not in the table (a server's own
  text) is shown as it came; the others then read "<name> left the game:
  <reason>".

  Pure lookups over a constant table; nothing allocates.
*/
#include <cstddef>

namespace zoxNetworkReasons {

constexpr const char* LEFT_THE_GAME = "Left the game";
constexpr const char* KICKED = "Kicked from the server";
constexpr const char* REMOVED = "Removed from game";
constexpr const char* PING_TIMEOUT = "Ping timeout";
constexpr const char* ACK_TIMEOUT = "Acknowledgement timeout";
constexpr const char* RING_FULL = "More than 1024 commands in stack";
constexpr const char* MALFORMED_PACKET = "Malformed packet";
constexpr const char* TOO_FAST = "Node going too fast (sent message beyound 1024 tics)";
constexpr const char* ILLEGAL_INPUT = "Illegal input length";
constexpr const char* SERVER_FULL = "Server full";
constexpr const char* SERVER_TIMED_OUT = "Server timed out";
// A message of the wrong side or kind: already in the dropped player's words.
constexpr const char* REFUSED_BY_SERVER = "The server refused data from this game";
constexpr const char* UNREADABLE_FROM_SERVER = "The server sent data this game cannot read";

struct reason_s {
	// As the session logs and sends it.
	const char* reason;
	// What the player dropped reads.
	const char* toPlayer;
	// What the others read after the player's name.
	const char* aboutOther;
};

// Every reason the session gives, and the refusals of a connect request.
extern const reason_s kReasons[];
extern const size_t REASON_COUNT;

// The plain text for the player the reason concerns; the reason itself
// when it is not in the table (null reads as empty).
const char* ForPlayer(const char* reason);
// "<name> <what happened>" into out (cut to size); answers out.
const char* AboutPlayer(const char* reason, const char* name, char* out, size_t size);

}
