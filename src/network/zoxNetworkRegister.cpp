#include "network/zoxNetworkRegister.h"

void zoxNetworkRegister() {
	zoxNetworkRegisterSession();
	zoxNetworkRegisterCvarQuery();
	zoxNetworkRegisterPeerTransport();
}
