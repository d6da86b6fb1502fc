#pragma once
/*
  zoxMasterList: the master server's record of servers and its paging,
  apart from sockets so that tests drive it with their own clock.

  A heartbeat records (source address, announced port), or refreshes it; a
  record not refreshed for EXPIRY_S is dropped. A heartbeat from an address
  that is no server (see Heartbeat), with port 0, or past the caps is
  refused.

  Pages: the records sorted by (address, port), at most `page` of them
  strictly after the named one (from the start when both fields are 0), so
  that paging survives a record expiring between two requests; the end
  mark (six zero bytes) follows the last record when it fits, else comes
  alone in the next page.

  Threads: one.
*/
#include "network/zoxNetworkAddress.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class zoxMasterList {
public:
	static constexpr int64_t EXPIRY_S = 600;
	static constexpr int32_t DEFAULT_PAGE = 32;
	// A reply is read into a payload-sized buffer: 199 records.
	static constexpr int32_t MAX_PAGE = 199;
	// Heartbeats are not answered, so anyone can send them: the caps keep a
	// flood of made-up servers from growing the list without end or filling
	// it from one address.
	static constexpr size_t MAX_SERVERS = 4096;
	static constexpr int32_t MAX_PORTS_PER_ADDRESS = 16;

	enum heartbeat_e : int32_t { HEARTBEAT_REFUSED, HEARTBEAT_NEW, HEARTBEAT_REFRESH };

	// Address and port in host order; now in seconds. A server on any unicast
	// address is kept (this network's "this host" block, multicast and the
	// reserved block above it are not servers), within the caps.
	heartbeat_e Heartbeat(uint32_t ip, uint16_t port, int64_t now);
	// The reply to a list request after the given record, records in the
	// wire's order; page is clamped to 1..MAX_PAGE.
	std::vector<uint8_t> Page(netAddress_t after, int32_t page, int64_t now);
	size_t Size() const { return m_servers.size(); }

private:
	void Expire(int64_t now);
	// (ip, port) in host order -> last heard.
	std::map<std::pair<uint32_t, uint16_t>, int64_t> m_servers;
};
