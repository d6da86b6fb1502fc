/*
 * Calls the library's three registration parts one after another, session first.
 */
#include "network/zoxNetworkRegister.h"

void zoxNet::Register() {
	zoxNet::RegisterSession();
	zoxNet::RegisterCvarQuery();
	zoxNet::RegisterPeerTransport();
}
