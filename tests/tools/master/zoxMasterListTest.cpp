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

TEST(MasterList, OnlyLoopbackServersAreKeptAndSilentOnesExpire) {
	zoxMasterList list;
	EXPECT_EQ(list.Heartbeat(0xC0A80114, 5029, 0), zoxMasterList::HEARTBEAT_REFUSED);
	EXPECT_EQ(list.Heartbeat(LOCAL, 0, 0), zoxMasterList::HEARTBEAT_REFUSED);
	EXPECT_EQ(list.Heartbeat(LOCAL, 5029, 0), zoxMasterList::HEARTBEAT_NEW);
	EXPECT_EQ(list.Heartbeat(LOCAL, 5030, 0), zoxMasterList::HEARTBEAT_NEW);
	EXPECT_EQ(list.Heartbeat(LOCAL, 5029, 500), zoxMasterList::HEARTBEAT_REFRESH);
	EXPECT_EQ(Read(list.Page(netAddress_t(), 32, 601)).ports, std::vector<uint16_t>{5029});
	EXPECT_EQ(list.Size(), 1u);
}

}
