/*
 * Owns the built-in online back ends and the pointer cApi that selects one of them. Each back end
 * is a function-local static, built on first use and kept until the program exits, so switching
 * cApi never destroys a service. SelectFromEnvironment only moves the pointer and sets a port or
 * address; it does not start or shut down anything, so it has to run before Init is called through
 * cApi.
 */
#include "social/online/zoxOnline.h"

#include "platform/zoxPlatformApp.h"
#include "social/online/zoxOnlineBroker.h"
#include "social/online/zoxOnlineLan.h"
#include "social/online/zoxOnlineOffline.h"

#include <cstdlib>
#include <cstring>

namespace {

// No service at all: starting fails, every accessor answers null, so each caller's
// "missing interface" branch runs.
class zoxOnlineNone final : public zoxOnline::IApi, zoxOnline::IListenerRegistrar {
public:
	void Init(const zoxOnline::InitOptions&) override {
		throw zoxOnline::Error{zoxOnline::ERROR_RUNTIME, zoxStr("RuntimeError"), zoxStr("no online service")};
	}
	void ProcessData() override {}
	void Shutdown() override {}
	// Answers a reference and so cannot be null like the other accessors; the object serves as its
	// own registrar and drops every registration.
	zoxOnline::IListenerRegistrar& Registrar() override { return *this; }
	zoxOnline::IUser* User() override { return nullptr; }
	zoxOnline::IFriends* Friends() override { return nullptr; }
	zoxOnline::IMatchmaking* Matchmaking() override { return nullptr; }
	zoxOnline::IStats* Stats() override { return nullptr; }
	zoxOnline::IUtils* Utils() override { return nullptr; }
	zoxOnline::INetworking* Networking() override { return nullptr; }
	void Register(zoxOnline::listenerType_e, zoxOnline::IListener*) override {}
	void Unregister(zoxOnline::listenerType_e, zoxOnline::IListener*) override {}
};

}

namespace zoxOnline {

IApi& OfflineApi() {
	static zoxOnlineOffline offline;
	return offline;
}

IApi& NoneApi() {
	static zoxOnlineNone none;
	return none;
}

IApi* cApi = &OfflineApi();

namespace {
// Returns the concrete class because SetBroker is not part of IApi; BrokerApi exposes the same
// object through the interface.
zoxOnlineBroker& Broker() {
	static zoxOnlineBroker broker;
	return broker;
}
zoxOnlineLan& Lan() {
	static zoxOnlineLan lan;
	return lan;
}
}

IApi& BrokerApi() {
	return Broker();
}

IApi& LanApi() {
	return Lan();
}

// A prefix is stripped before the rest is handed on: "lan:5000" passes "5000" to SetDiscoveryPort,
// and "broker:" drops 7 characters. When the setter answers false, the remaining tests fail too
// and the choice ends in the warning branch.
void SelectFromEnvironment() {
	const char* choice = std::getenv("ZOX_ONLINE");
	if (!choice || !*choice || std::strcmp(choice, "lan") == 0) {
		cApi = &Lan();
	} else if (std::strncmp(choice, "lan:", 4) == 0 && Lan().SetDiscoveryPort(choice + 4)) {
		cApi = &Lan();
	} else if (std::strcmp(choice, "offline") == 0) {
		cApi = &OfflineApi();
	} else if (std::strcmp(choice, "none") == 0) {
		cApi = &NoneApi();
	} else if (std::strncmp(choice, "broker:", 7) == 0 && Broker().SetBroker(choice + 7)) {
		cApi = &Broker();
	} else {
		// Reached by unknown words as well as by a refused port or address, so the whole value is
		// shown.
		zoxPlatform::Warn("ZOX_ONLINE=%s is not an online service this program has; running on the local network\n", choice);
		cApi = &Lan();
	}
}

}
