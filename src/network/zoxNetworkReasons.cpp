/*
 * Turns a session's short reason into the words players read, by an exact match over one constant
 * table. Both lookups go through Find and differ in the column they take and in what they do
 * without a match: ForPlayer hands back the reason itself, AboutPlayer builds a line in the
 * caller's buffer. A null reason becomes empty text first, since Find passes its argument straight
 * to strcmp.
 */
#include "network/zoxNetworkReasons.h"

#include <cstdio>
#include <cstring>

namespace zoxNetworkReasons {

// The first column is the lookup key and must equal the session's text to the letter, case
// included; otherwise players see the raw reason.
const reason_s kReasons[] = {
	{LEFT_THE_GAME, "You left the game", "left the game"},
	{KICKED, "The host removed you from the game", "was removed by the host"},
	{REMOVED, "You were removed from the game", "was removed from the game"},
	{PING_TIMEOUT, "The connection to the game was lost", "timed out"},
	{ACK_TIMEOUT, "The connection to the game stopped answering", "timed out"},
	{RING_FULL, "The connection fell too far behind the game", "timed out"},
	{MALFORMED_PACKET, "The game received data it could not read", "was dropped: the game could not read its data"},
	{TOO_FAST, "The connection sent more than the game can take", "was dropped: it sent more than the game can take"},
	{ILLEGAL_INPUT, "The host could not read this game's controls", "was dropped: the game could not read its data"},
	{SERVER_FULL, "The game is full", "left the game: the game is full"},
	{SERVER_TIMED_OUT, "The host stopped answering", "timed out"},
	{REFUSED_BY_SERVER, REFUSED_BY_SERVER, "was dropped: the game could not read its data"},
	{UNREADABLE_FROM_SERVER, UNREADABLE_FROM_SERVER, "was dropped: it could not read the game's data"},
	{"Banned", "You are banned from this game", "was banned"},
	{"Build mismatch", "This game's version differs from the host's", "left the game: another version"},
	{"Bad header", "The host could not read this game's request to join", "left the game: another version"},
	{"Game files mismatch!", "This game's files differ from the host's", "left the game: other game files"},
	{"Too many players from your address", "Too many players are already playing from your address",
		"left the game: too many players from one address"},
};
const size_t REASON_COUNT = sizeof(kReasons) / sizeof(kReasons[0]);

namespace {

const reason_s* Find(const char* reason) {
	for (const reason_s& entry : kReasons) {
		if (std::strcmp(entry.reason, reason) == 0) {
			return &entry;
		}
	}
	return nullptr;
}

}

const char* ForPlayer(const char* reason) {
	const char* given = reason ? reason : "";
	const reason_s* entry = Find(given);
	// The answer is either table text or the caller's own pointer, so it may live no longer than
	// the reason passed in.
	return entry ? entry->toPlayer : given;
}

const char* AboutPlayer(const char* reason, const char* name, char* out, size_t size) {
	// With no room even for the terminator, out is left untouched.
	if (size == 0) {
		return out;
	}
	const char* given = reason ? reason : "";
	const char* who = name && name[0] ? name : "A player";
	const reason_s* entry = Find(given);
	if (entry) {
		std::snprintf(out, size, "%s %s", who, entry->aboutOther);
	} else if (given[0]) {
		// For bob and a server's own text "Cheating" this gives "bob left the game: Cheating".
		std::snprintf(out, size, "%s left the game: %s", who, given);
	} else {
		std::snprintf(out, size, "%s left the game", who);
	}
	return out;
}

}
