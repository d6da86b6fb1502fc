// The network game's pointer, and what the console variables ask of it.
#include "network/zoxNetwork.h"
#include "network/zoxNetworkRegister.h"

#include "core/zoxCvar.h"

constinit zoxNetwork* zoxNetwork::cNet = nullptr;
constinit zoxNetworkUDP* zoxNetwork::cUDPManaged = nullptr;

namespace {

bool IsNetgame() {
	return zoxNetwork::cNet && zoxNetwork::cNet->IsNetgame();
}

bool LocalSim() {
	return !zoxNetwork::cNet || zoxNetwork::cNet->LocalSim();
}

void UpdateCvar(const char* name, const char* value) {
	if (zoxNetwork::cNet) {
		zoxNetwork::cNet->UpdateCvar(name, value);
	}
}

constinit const zoxCvar::networkQuery_s s_cvarQuery = {&IsNetgame, &LocalSim, &UpdateCvar};

// Taken away again at exit, with the network game the query forwards to.
struct uninstallCvarQuery_s {
	~uninstallCvarQuery_s() { zoxCvar::SetNetworkQuery(nullptr); }
} s_uninstallCvarQuery;

}

void zoxNet::RegisterCvarQuery() {
	zoxCvar::SetNetworkQuery(&s_cvarQuery);
}
