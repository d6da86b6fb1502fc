/*
 * Keeps the servers in a map ordered by (address, port), so that one ordering serves the refresh
 * lookup, the count of an address's ports and the search for where a page resumes. Heartbeat and
 * Page both drop stale records first, so no timer is needed.
 */
#include "zoxMasterList.h"

#include "network/zoxNetworkMasterWire.h"

#include <cstdint>
#include <iterator>

namespace wire = zoxNetworkMasterWire;

zoxMasterList::heartbeat_e zoxMasterList::Heartbeat(uint32_t ip, uint16_t port, int64_t now) {
	Expire(now);
	if ((ip >> 24) == 0 || ip >= 0xE0000000u || port == 0) {
		return HEARTBEAT_REFUSED;
	}
	// Looked up before the caps are tested, so a known server can still refresh when the list is
	// full.
	const auto known = m_servers.find({ip, port});
	if (known != m_servers.end()) {
		known->second = now;
		return HEARTBEAT_REFRESH;
	}
	// An address's ports lie side by side in the map, so this range counts them; with 16 held, a
	// seventeenth is refused.
	const auto first = m_servers.lower_bound({ip, 0});
	const auto last = m_servers.upper_bound({ip, UINT16_MAX});
	if (m_servers.size() >= MAX_SERVERS || std::distance(first, last) >= MAX_PORTS_PER_ADDRESS) {
		return HEARTBEAT_REFUSED;
	}
	m_servers.emplace(std::make_pair(ip, port), now);
	return HEARTBEAT_NEW;
}

void zoxMasterList::Expire(int64_t now) {
	for (auto at = m_servers.begin(); at != m_servers.end();) {
		at = now - at->second > EXPIRY_S ? m_servers.erase(at) : std::next(at);
	}
}

std::vector<uint8_t> zoxMasterList::Page(netAddress_t after, int32_t page, int64_t now) {
	Expire(now);
	page = page < 1 ? 1 : (page > MAX_PAGE ? MAX_PAGE : page);
	const bool fromStart = after.ip == 0 && after.port == 0;
	const std::pair<uint32_t, uint16_t> key{after.HostOrderIp(), after.HostOrderPort()};
	auto at = fromStart ? m_servers.begin() : m_servers.upper_bound(key);
	std::vector<uint8_t> out;
	int32_t count = 0;
	for (; at != m_servers.end() && count < page; ++at, ++count) {
		uint8_t record[wire::RECORD_SIZE];
		wire::WriteRecord(record, netAddress_t::FromHostOrder(at->first.first, at->first.second));
		out.insert(out.end(), record, record + wire::RECORD_SIZE);
	}
	if (at == m_servers.end() && count < page) {
		out.insert(out.end(), wire::RECORD_SIZE, 0);
	}
	return out;
}
