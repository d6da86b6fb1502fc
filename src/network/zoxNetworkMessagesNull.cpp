// Stands in for the game messages until the network game exists: there is
// nobody to send to.
#include "network/zoxNetworkMessages.h"

namespace {

class zoxNetworkMessagesNull final : public zoxNetworkMessages {
public:
	constexpr zoxNetworkMessagesNull() = default;

	void PlayerInputClient() override {}
	void PlayerInputServer() override {}
	void AddPlayer(int32_t) override {}
	void RemovePlayer(int32_t, const char*) override {}
};

constinit zoxNetworkMessagesNull g_cMessagesNull;

}

zoxNetworkMessages* zoxNetworkMessages::cMessages = &g_cMessagesNull;
