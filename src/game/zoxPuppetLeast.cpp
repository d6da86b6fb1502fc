// The least form of the bike until the flight model exists.
#include "game/zoxPuppet.h"

#include "network/zoxNetwork.h"

ZOX_IMPLEMENT_CLASS(zoxPuppet, zoxMorvaneObject)

bool zoxPuppet::NetworkControlled() {
	return zoxNetwork::cNet->IsNetgame();
}
