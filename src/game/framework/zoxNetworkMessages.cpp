#include "game/framework/zoxNetworkMessages.h"

namespace {

// Sends nothing: what a program without the game's protocol has.
zoxNetworkMessages s_messagesNone;

}

zoxNetworkMessages* zoxNetworkMessages::cMessages = &s_messagesNone;

zoxNetworkMessages* zoxNetworkMessages::None() {
	return &s_messagesNone;
}
