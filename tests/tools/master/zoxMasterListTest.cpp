// The stand-in master's record of servers: heartbeats, expiry and paging.
#include "zoxMasterList.h"

#include "network/zoxNetworkMasterWire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace masterListTest {

namespace wire = zoxNetworkMasterWire;

constexpr uint32_t LOCAL = 0x7f000001;

// The ports of a page's records, and whether the end mark closed it.
struct page_s {
	std::vector<uint16_t> ports;
	bool ended = false;
};

page_s Read(const std::vector<uint8_t>& bytes) {
	wire::listReply_s reply;
	wire::ReadListReply(bytes.data(), static_cast<int32_t>(bytes.size()), reply);
	page_s page;
	for (int32_t i = 0; i < reply.count; ++i) {
		page.ports.push_back(reply.records[i].HostOrderPort());
	}
	page.ended = reply.ended;
	return page;
}

TEST(MasterList, PagesFollowTheNamedRecordAndEndWithTheMarkWhenItFits) {
	zoxMasterList list;
	for (uint16_t port : {5031, 5029, 5030}) {
		ASSERT_EQ(list.Heartbeat(LOCAL, port, 0), zoxMasterList::HEARTBEAT_NEW);
	}
	struct {
		uint16_t after;
		int32_t page;
		std::vector<uint16_t> ports;
		bool ended;
	} const cases[] = {
		{0, 32, {5029, 5030, 5031}, true},
		{0, 2, {5029, 5030}, false},
		{5030, 2, {5031}, true},
		// A full page leaves the mark for the next request.
		{5029, 2, {5030, 5031}, false},
		{5031, 2, {}, true},
		// The named record gone (expired): the page goes on after its place.
		{5000, 1, {5029}, false},
	};
	for (const auto& c : cases) {
		const netAddress_t after = c.after ? netAddress_t::FromHostOrder(LOCAL, c.after) : netAddress_t();
		const page_s page = Read(list.Page(after, c.page, 0));
		EXPECT_EQ(page.ports, c.ports) << "after " << c.after;
		EXPECT_EQ(page.ended, c.ended) << "after " << c.after;
	}
}

TEST(MasterList, UnicastServersAreKeptAndSilentOnesExpire) {
	zoxMasterList list;
	const struct {
		uint32_t ip;
		uint16_t port;
		zoxMasterList::heartbeat_e result;
	} beats[] = {
		{0xC0A80114, 5029, zoxMasterList::HEARTBEAT_NEW},      // a server on another machine
		{0x5DB8D822, 5029, zoxMasterList::HEARTBEAT_NEW},      // on the internet
		{LOCAL, 0, zoxMasterList::HEARTBEAT_REFUSED},          // no port
		{0x00000001, 5029, zoxMasterList::HEARTBEAT_REFUSED},  // "this network"
		{0xE0000001, 5029, zoxMasterList::HEARTBEAT_REFUSED},  // multicast
		{0xFFFFFFFF, 5029, zoxMasterList::HEARTBEAT_REFUSED},  // broadcast
		{LOCAL, 5029, zoxMasterList::HEARTBEAT_NEW},
		{LOCAL, 5030, zoxMasterList::HEARTBEAT_NEW},
	};
	for (const auto& beat : beats) {
		EXPECT_EQ(list.Heartbeat(beat.ip, beat.port, 0), beat.result) << std::hex << beat.ip << ":" << std::dec << beat.port;
	}
	EXPECT_EQ(list.Size(), 4u);
	EXPECT_EQ(list.Heartbeat(LOCAL, 5029, 500), zoxMasterList::HEARTBEAT_REFRESH);
	EXPECT_EQ(Read(list.Page(netAddress_t(), 32, 601)).ports, std::vector<uint16_t>{5029});
	EXPECT_EQ(list.Size(), 1u);
}

// Heartbeats are not answered: made-up ones from one address, or from
// many, stop at the caps, while the servers already kept are refreshed.
TEST(MasterList, AFloodOfHeartbeatsStopsAtTheCaps) {
	zoxMasterList list;
	for (int32_t port = 1; port <= 100; ++port) {
		list.Heartbeat(0x0A000001, static_cast<uint16_t>(port), 0);
	}
	EXPECT_EQ(list.Size(), static_cast<size_t>(zoxMasterList::MAX_PORTS_PER_ADDRESS)) << "one address";
	EXPECT_EQ(list.Heartbeat(0x0A000001, 1, 1), zoxMasterList::HEARTBEAT_REFRESH) << "a kept server";
	for (uint32_t host = 0; host < 10000; ++host) {
		list.Heartbeat(0x0B000000 + host, 5029, 0);
	}
	EXPECT_EQ(list.Size(), zoxMasterList::MAX_SERVERS) << "many addresses";
	EXPECT_EQ(list.Heartbeat(0x0A000001, 2, 2), zoxMasterList::HEARTBEAT_REFRESH) << "a kept server, the list full";
	EXPECT_EQ(list.Heartbeat(0x0C000001, 5029, 2), zoxMasterList::HEARTBEAT_REFUSED) << "a new one, the list full";
}

}
