/*
 * Hosts, lists and joins lobbies over UDP, with no server in between: the machine that creates a
 * lobby owns its record and sends it whole to the members, who keep a mirror. ProcessData drives
 * this: it delivers queued callbacks, answers queries on the discovery socket, drains the main
 * socket, hands each lobby datagram to its handler and runs the timers. Game packets take a
 * shorter way, from the main socket into a ring that ReadPacket empties. The packet calls work
 * under m_mutex, but lobby records have no lock, so lobby calls and ProcessData belong on one
 * thread.
 */
#include "social/online/zoxOnlineLan.h"

#include "core/zoxCvar.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

using zoxOnline::lanDatagram_s;
using zoxOnline::onlineId_t;

namespace {

// The tags sit above the low 48 bits, so a user id and a lobby id can never be equal: low bits of
// 5 give user 0x0001000000000005 and lobby 0x0100000000000005.
constexpr uint64_t LAN_USER_TAG = 0x0001000000000000ULL;
constexpr uint64_t LAN_LOBBY_TAG = 0x0100000000000000ULL;
constexpr uint64_t LAN_LOW_48_BITS = 0x0000ffffffffffffULL;
// Malformed datagrams are reported this many times a run, then counted.
constexpr uint32_t LAN_REFUSALS_REPORTED = 5;
constexpr uint32_t LAN_LOOPBACK_BROADCAST = 0x7fffffffU;

// Only warns. The bad value stays in the variable, and DiscoveryReach treats whatever is not
// "loopback" as the local network.
void LanDiscoveryChanged(zoxCvar& variable) {
	const char* value = variable.GetValue();
	if (strcasecmp(value, "lan") != 0 && strcasecmp(value, "loopback") != 0) {
		zoxPlatform::Warn("net_lanDiscovery \"%s\" is neither \"lan\" nor \"loopback\"; looking for games on the "
						  "local network\n",
			value);
	}
}

zoxCvar net_lanDiscovery("net_lanDiscovery", CVF_STRING | CVF_CONFIG, "lan",
	"Where the lobby browser looks for games: lan (the local network) or loopback (this machine only)",
	LanDiscoveryChanged);

// A name from another machine, as shown: cut to a persona name's length,
// terminal escapes removed whole, other control characters made spaces.
std::string LanSafeName(const std::string& name) {
	std::string safe = name;
	safe.resize(static_cast<size_t>(zoxStr::RemoveControls(safe.data(), static_cast<int32_t>(safe.size()))));
	// Cut after the control characters are gone, so that removed bytes do not use up the limit.
	// The -1 leaves room for a terminating zero in a buffer of that capacity.
	return safe.substr(0, static_cast<size_t>(zoxStr::CutUTF8(safe.data(), static_cast<int32_t>(safe.size()),
							  zoxOnline::PERSONA_NAME_CAPACITY - 1)));
}

bool LanSameAddress(const sockaddr_in& a, const sockaddr_in& b) {
	return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

sockaddr_in LanAddress(uint32_t hostOrderAddress, uint16_t port) {
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(hostOrderAddress);
	address.sin_port = htons(port);
	return address;
}

// Returns a non-blocking socket bound on all interfaces, or -1. Port 0 lets the system choose a
// free port; the caller owns the descriptor.
int LanOpenUdp(uint16_t port, bool shared) {
	const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0) {
		return -1;
	}
	const int yes = 1;
	// Without this the system refuses a sendto to a broadcast address, and no query would leave
	// the machine.
	setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof(yes));
	// Every host on the machine hears the browser's broadcast.
	if (shared) {
		// Must come before bind, which is where it counts: without it a second host on this
		// machine could not take the same discovery port.
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
	}
	const sockaddr_in any = LanAddress(INADDR_ANY, port);
	if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

}

zoxOnlineLan::zoxOnlineLan() = default;

// Closes the sockets without telling anyone. Shutdown is what says goodbye to members or host, and
// it leaves m_iFd at -1, so nothing is closed twice.
zoxOnlineLan::~zoxOnlineLan() {
	CloseDiscovery();
	if (m_iFd >= 0) {
		close(m_iFd);
	}
}

bool zoxOnlineLan::SetDiscoveryPort(const char* port) {
	const std::string text = Text(port);
	// strtoul alone would accept spaces, signs and trailing text. Five digits at most also rule
	// out overflow: the largest input, 99999, converts and then fails the range check. A refused
	// text leaves the port as it was.
	if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
		return false;
	}
	const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
	if (number == 0 || number > 65535) {
		return false;
	}
	m_wDiscoveryPort = static_cast<uint16_t>(number);
	return true;
}

// A steady clock, so setting the system time neither fires nor delays a timeout. Only differences
// between two values mean anything.
int64_t zoxOnlineLan::NowMs() {
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

onlineId_t zoxOnlineLan::NewId(uint64_t tag) {
	// SplitMix64 over a seed from the system: ids differ between machines
	// and runs, and never share their low 48 bits in practice.
	uint64_t z = (m_qwRandom += 0x9e3779b97f4a7c15ULL);
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
	z ^= z >> 31;
	const uint64_t low = z & LAN_LOW_48_BITS;
	// A drawn 0 becomes 1, so an id never consists of its tag alone.
	return tag | (low != 0 ? low : 1);
}

// --- Start and end ---

void zoxOnlineLan::Init(const zoxOnline::InitOptions& options) {
	m_offline.Init(options);
	if (m_name.empty()) {
		m_name = zoxOnlineOffline::LocalName().c_str();
	}
	m_name = LanSafeName(m_name);
	// Seeded before NewId, which advances this state. Shutdown clears the local id but not the
	// seed, so a later Init goes on in the same sequence and the user gets a new id.
	if (m_qwRandom == 0) {
		std::random_device device;
		m_qwRandom = (static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(NowMs());
	}
	if (m_qwLocalId == 0) {
		m_qwLocalId = NewId(LAN_USER_TAG);
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	if (m_iFd >= 0) {
		return;
	}
	// Sized before the socket opens: PumpLocked takes slot numbers modulo the ring's size, and it
	// reads only while there is a socket.
	m_ring.resize(PACKET_SLOTS);
	m_received.reserve(MAX_QUEUED_DATAGRAMS);
	m_taken.reserve(MAX_QUEUED_DATAGRAMS);
	// Any free port will do, because others learn it from the source address of the datagrams sent
	// from here.
	m_iFd = LanOpenUdp(0, false);
	if (m_iFd < 0) {
		zoxPlatform::Warn("LAN lobbies: no UDP socket (%s); hosting and joining will fail\n", std::strerror(errno));
		return;
	}
	sockaddr_in bound{};
	socklen_t length = sizeof(bound);
	if (getsockname(m_iFd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
		m_wPort = ntohs(bound.sin_port);
	}
}

void zoxOnlineLan::Shutdown() {
	// The farewells come first, since they need the open socket and the peer table that the block
	// below takes away.
	EndHosting(true);
	EndMembership(true);
	m_offline.Shutdown();
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		if (m_iFd >= 0) {
			close(m_iFd);
			m_iFd = -1;
		}
		m_peers.clear();
		m_qwRingHead = m_qwRingCount = 0;
		m_received.clear();
	}
	m_wPort = 0;
	m_lobbies.clear();
	m_lobbyList.clear();
	m_found.clear();
	m_bListing = false;
	m_qwLocalId = 0;
}

// The socket is tested when the callback is delivered, not when SignIn is called.
void zoxOnlineLan::SignIn() {
	Queue<zoxOnline::IAuthListener>([this](auto& l) {
		if (m_iFd >= 0) {
			l.OnAuthSuccess();
		} else {
			l.OnAuthFailure(3);
		}
	});
}

// --- Socket ---

bool zoxOnlineLan::SendToLocked(const sockaddr_in& to, const uint8_t* bytes, size_t length) {
	// The caller holds m_mutex. The socket does not block, so a full send buffer counts as a
	// failed send and the datagram is gone.
	if (m_iFd < 0 || length == 0) {
		return false;
	}
	const ssize_t sent =
		sendto(m_iFd, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
	return sent == static_cast<ssize_t>(length);
}

bool zoxOnlineLan::SendTo(const sockaddr_in& to, const lanDatagram_s& datagram) {
	// Encoded before the lock is taken, to hold it briefly. This method locks m_mutex itself, and
	// the mutex is not recursive: code that already holds it must use SendToLocked.
	const std::vector<uint8_t> bytes = zoxOnline::WriteLanDatagram(datagram);
	if (bytes.empty()) {
		return false;
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	return SendToLocked(to, bytes.data(), bytes.size());
}

// From here on SendPacket can reach this id, and PumpLocked accepts its packets from this address
// and no other. An earlier address is replaced.
void zoxOnlineLan::SetPeer(onlineId_t id, const sockaddr_in& address) {
	std::lock_guard<std::mutex> lock(m_mutex);
	m_peers[id] = address;
}

void zoxOnlineLan::ForgetPeer(onlineId_t id) {
	std::lock_guard<std::mutex> lock(m_mutex);
	m_peers.erase(id);
}

// The caller holds m_mutex. Reads until nothing waits and sorts what came: game packets into the
// ring, lobby datagrams into m_received. No listener is called here, so the packet calls can pump
// at any moment without lobby callbacks firing inside them.
void zoxOnlineLan::PumpLocked() {
	while (m_iFd >= 0) {
		sockaddr_in from{};
		socklen_t fromLength = sizeof(from);
		const ssize_t got = recvfrom(m_iFd, m_inBuffer.data(), m_inBuffer.size(), MSG_DONTWAIT | MSG_TRUNC,
			reinterpret_cast<sockaddr*>(&from), &fromLength);
		if (got < 0) {
			break;
		}
		// MSG_TRUNC gives the whole length: a longer datagram was cut and is refused unread.
		const bool whole = static_cast<size_t>(got) <= m_inBuffer.size();
		if (!whole) {
			m_parseError = "longer than 8192 bytes";
		}
		// The test of whole must come first: with MSG_TRUNC, got can be larger than the buffer,
		// and the parser would then read past its end.
		if (!whole || !zoxOnline::ParseLanDatagram(m_inBuffer.data(), static_cast<size_t>(got), m_parsed, m_parseError)) {
			if (++m_dwRefused <= LAN_REFUSALS_REPORTED) {
				zoxPlatform::Warn("LAN lobbies: refused a datagram from %s:%u: %s\n", inet_ntoa(from.sin_addr),
					ntohs(from.sin_port), m_parseError.c_str());
			}
			continue;
		}
		if (m_parsed.kind == zoxOnline::LAN_PACKET) {
			// Only a peer of the lobby, from where it is known to be.
			const auto peer = m_peers.find(m_parsed.user);
			// A full ring drops the newcomer and keeps the older packets in order.
			if (peer == m_peers.end() || !LanSameAddress(peer->second, from) || m_qwRingCount == m_ring.size() ||
				m_parsed.bytes.empty()) {
				continue;
			}
			// The first free slot, wrapping at the end: in a ring of 8 with head 7 and 2 waiting,
			// it is (7 + 2) % 8 = 1.
			packetSlot_s& slot = m_ring[(m_qwRingHead + m_qwRingCount) % m_ring.size()];
			slot.from = m_parsed.user;
			slot.length = static_cast<uint32_t>(m_parsed.bytes.size());
			std::memcpy(slot.bytes.data(), m_parsed.bytes.data(), m_parsed.bytes.size());
			++m_qwRingCount;
			continue;
		}
		// Past the cap a lobby datagram is dropped. Joins and states are sent again by the timers,
		// and a lost leave or close is made good by the peer timeout.
		if (m_received.size() < MAX_QUEUED_DATAGRAMS) {
			m_received.push_back(received_s{from, m_parsed});
		}
	}
}

zoxOnlineLan::reach_e zoxOnlineLan::DiscoveryReach() {
	// Asked again at each broadcast, so a changed setting counts from the next query on.
	return strcasecmp(net_lanDiscovery.GetString().c_str(), "loopback") == 0 ? REACH_LOOPBACK : REACH_LAN;
}

std::vector<sockaddr_in> zoxOnlineLan::DiscoveryTargets(reach_e reach, uint16_t port,
	const std::vector<interface_s>& interfaces) {
	// Loopback first, for instances on this machine.
	std::vector<sockaddr_in> targets = {LanAddress(LAN_LOOPBACK_BROADCAST, port)};
	if (reach != REACH_LAN) {
		return targets;
	}
	for (const interface_s& entry : interfaces) {
		if (!entry.up || !entry.broadcasts || entry.broadcast == 0) {
			continue;
		}
		const sockaddr_in target = LanAddress(entry.broadcast, port);
		const bool seen = std::any_of(targets.begin(), targets.end(),
			[&](const sockaddr_in& known) { return LanSameAddress(known, target); });
		if (!seen) {
			targets.push_back(target);
		}
	}
	return targets;
}

// Addresses are turned to host order here because LanAddress turns them back. On failure the list
// is empty, and a broadcast then goes to loopback alone.
std::vector<zoxOnlineLan::interface_s> zoxOnlineLan::SystemInterfaces() {
	std::vector<interface_s> list;
	ifaddrs* interfaces = nullptr;
	if (getifaddrs(&interfaces) != 0) {
		return list;
	}
	for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
		// The system lists an interface once per address, and an entry may have no address at all.
		if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) {
			continue;
		}
		interface_s found;
		found.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
		found.up = (entry->ifa_flags & IFF_UP) != 0;
		// The flag has to be checked, not just the pointer: on a point-to-point link the same
		// field holds the address of the far end.
		found.broadcasts = (entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr;
		if (found.broadcasts) {
			found.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
		}
		list.push_back(found);
	}
	freeifaddrs(interfaces);
	return list;
}

// Sent from the main socket, so answers arrive there and not on the discovery socket. The
// interfaces are read anew each time, before the lock is taken, so a network that came up later is
// included. A target that fails does not stop the others.
void zoxOnlineLan::Broadcast(const lanDatagram_s& datagram, uint16_t port) {
	const std::vector<uint8_t> bytes = zoxOnline::WriteLanDatagram(datagram);
	if (bytes.empty()) {
		return;
	}
	const reach_e reach = DiscoveryReach();
	const std::vector<sockaddr_in> targets =
		DiscoveryTargets(reach, port, reach == REACH_LAN ? SystemInterfaces() : std::vector<interface_s>());
	std::lock_guard<std::mutex> lock(m_mutex);
	for (const sockaddr_in& target : targets) {
		SendToLocked(target, bytes.data(), bytes.size());
	}
}

// --- Processing ---

void zoxOnlineLan::ProcessData() {
	m_offline.ProcessData();
	m_listeners.DeliverQueued();
	// Taken after the queued callbacks, since one of them may start a join or a listing and stamp
	// it with a later time. The whole pass then works with this one value.
	const int64_t now = NowMs();
	AnswerQueries(now);
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		PumpLocked();
		// The handlers must run without the lock, because they send and call listeners, and both
		// can lock m_mutex again. m_taken is empty at this point, so the swap also empties
		// m_received, and both keep their storage.
		m_taken.swap(m_received);
	}
	for (const received_s& received : m_taken) {
		Handle(received.from, received.datagram, now);
	}
	m_taken.clear();
	RunTimers(now);
}

void zoxOnlineLan::AnswerQueries(int64_t now) {
	if (m_iDiscoveryFd < 0 || m_qwHosted == 0) {
		return;
	}
	// Tokens grow with the time passed and stop at one second's worth. At a rate of 20, for
	// example, 50 ms would add 50 * 20 / 1000 = 1 token, good for one answer.
	m_dQueryTokens = std::min<double>(QUERY_ANSWERS_PER_SECOND,
		m_dQueryTokens + static_cast<double>(now - m_iLastTokenTime) * QUERY_ANSWERS_PER_SECOND / 1000.0);
	m_iLastTokenTime = now;
	for (;;) {
		uint8_t bytes[64];
		sockaddr_in from{};
		socklen_t fromLength = sizeof(from);
		const ssize_t got = recvfrom(m_iDiscoveryFd, bytes, sizeof(bytes), MSG_DONTWAIT | MSG_TRUNC,
			reinterpret_cast<sockaddr*>(&from), &fromLength);
		if (got < 0) {
			break;
		}
		lanDatagram_s query;
		std::string error;
		// A query is a few bytes: anything cut at the buffer is no query.
		if (static_cast<size_t>(got) > sizeof(bytes) ||
			!zoxOnline::ParseLanDatagram(bytes, static_cast<size_t>(got), query, error) ||
			query.kind != zoxOnline::LAN_QUERY || m_dQueryTokens < 1.0) {
			// Queries over the rate are still read and dropped. Left in the socket, they would be
			// answered late, when the asker may no longer be waiting.
			continue;
		}
		m_dQueryTokens -= 1.0;
		lanDatagram_s answer = StateOf(m_qwHosted, zoxOnline::LAN_ANNOUNCE);
		answer.nonce = query.nonce;
		// SendTo uses the main socket, so the source address the asker stores for this lobby is
		// the one that takes joins. The echoed nonce lets it match the answer to its query.
		SendTo(from, answer);
	}
}

// A host's answer to the browser and its state to a member carry the same
// record: it replaces the mirror whole, so nothing the host dropped stays.
void zoxOnlineLan::ApplyLobbyRecord(lobby_s& lobby, const lanDatagram_s& datagram, const sockaddr_in& host) {
	lobby = lobby_s();
	lobby.host = host;
	lobby.owner = datagram.owner;
	lobby.type = datagram.type;
	lobby.limit = datagram.limit;
	lobby.joinable = datagram.joinable;
	lobby.members = datagram.members;
	for (const auto& [key, value] : datagram.data) {
		lobby.data[key] = value;
	}
	for (const zoxOnline::lanMemberData_s& entry : datagram.memberData) {
		lobby.memberData[entry.member][entry.key] = entry.value;
	}
}

// A host's answer to the browser's query or to a join by address.
void zoxOnlineLan::HandleAnnounce(const sockaddr_in& from, const lanDatagram_s& datagram, int64_t now) {
	using namespace zoxOnline;
	const onlineId_t lobbyId = datagram.lobby;
	// The record of the lobby hosted here is the original and must not be overwritten by its own
	// announcement; that of a joined lobby is kept up by LAN_STATE.
	if (lobbyId == m_qwHosted || lobbyId == m_qwJoined) {
		return;
	}
	// A host busy with a long frame answers late: its answer still
	// joins the list for a while after the list was delivered.
	const bool listed = datagram.nonce == m_dwNonce && m_iListStarted != 0 && now - m_iListStarted < LIST_LATE_MS;
	const bool asked = listed || (lobbyId == m_qwJoining && !m_bJoinAddressKnown);
	// An announcement nobody asked for adds no record to m_lobbies.
	if (!asked) {
		return;
	}
	lobby_s& lobby = m_lobbies[lobbyId];
	ApplyLobbyRecord(lobby, datagram, from);
	if (lobbyId == m_qwJoining && !m_bJoinAddressKnown) {
		m_bJoinAddressKnown = true;
		// Drops the wait left over from the query, so that the join itself does not sit out
		// another retry interval.
		m_iLastJoinSent = 0;
	}
	if (listed && lobby.type == LOBBY_PUBLIC && lobby.joinable && lobby.members.size() < lobby.limit &&
		std::find(m_found.begin(), m_found.end(), lobbyId) == m_found.end()) {
		// Values are compared as text: a filter of 7 matches the stored "7" but not "07". A lobby
		// without the key fails, and with no filters every lobby passes.
		const bool wanted = std::all_of(m_listFilters.begin(), m_listFilters.end(), [&](const auto& filter) {
			const auto it = lobby.data.find(filter.first);
			return it != lobby.data.end() && it->second == std::to_string(filter.second);
		});
		if (wanted) {
			m_found.push_back(lobbyId);
			if (!m_bListing) {
				// The list went out already: it comes again, longer.
				m_lobbyList = m_found;
				// Sorted by id, so the order does not depend on who answered first. A late lobby
				// can land in the middle and shift the indices after it, so a listener has to read
				// the list again.
				std::sort(m_lobbyList.begin(), m_lobbyList.end());
				const uint32_t count = static_cast<uint32_t>(m_lobbyList.size());
				m_listeners.Call<ILobbyListListener>([count](auto& l) { l.OnLobbyList(count, false); });
			}
		}
	}
}

// A join asked of the lobby hosted here, or a member's keep-alive.
void zoxOnlineLan::HandleJoin(const sockaddr_in& from, const lanDatagram_s& datagram, int64_t now) {
	using namespace zoxOnline;
	const onlineId_t lobbyId = datagram.lobby;
	if (lobbyId != m_qwHosted || m_qwHosted == 0) {
		// Answered rather than ignored, so that the joiner learns at once and does not wait for
		// its timeout.
		lanDatagram_s refusal;
		refusal.kind = LAN_ENTERED;
		refusal.lobby = lobbyId;
		refusal.result = LOBBY_ENTER_DOES_NOT_EXIST;
		SendTo(from, refusal);
		return;
	}
	lobby_s& lobby = m_lobbies[m_qwHosted];
	const auto member = std::find_if(lobby.members.begin(), lobby.members.end(),
		[&](const auto& entry) { return entry.first == datagram.user; });
	lanDatagram_s entered;
	entered.kind = LAN_ENTERED;
	entered.lobby = lobbyId;
	if (member != lobby.members.end()) {
		// A member's keep-alive, or its join again because the answer was lost.
		const auto known = m_peers.find(datagram.user);
		// A member's id is tied to the address it joined from; the same id from elsewhere neither
		// keeps it alive nor gets an answer.
		if (datagram.user == m_qwLocalId || known == m_peers.end() || !LanSameAddress(known->second, from)) {
			return;
		}
		m_memberHeard[datagram.user] = now;
		SendTo(from, StateOf(m_qwHosted, LAN_STATE));
		SendTo(from, entered);
		return;
	}
	// The host counts as a member: with a limit of 4, the host and three others fill the lobby.
	if (lobby.members.size() >= lobby.limit) {
		entered.result = LOBBY_ENTER_FULL;
	} else if (!lobby.joinable || datagram.user == m_qwLocalId) {
		entered.result = LOBBY_ENTER_ERROR;
	}
	if (entered.result != LOBBY_ENTER_SUCCESS) {
		SendTo(from, entered);
		return;
	}
	lobby.members.emplace_back(datagram.user, LanSafeName(datagram.name));
	// Needed before SendState, which skips members that have no entry in the peer table.
	SetPeer(datagram.user, from);
	m_memberHeard[datagram.user] = now;
	// The state before the answer, so the member's mirror is filled
	// when it reports the entry.
	SendState();
	SendTo(from, entered);
	// Copies, because a listener may leave the lobby and reset m_qwHosted; both callbacks still
	// report the same ids.
	const onlineId_t user = datagram.user;
	const onlineId_t hosted = m_qwHosted;
	m_listeners.Call<ILobbyMemberStateListener>([hosted, user](auto& l) { l.OnLobbyMemberStateChanged(hosted, user, 1); });
	m_listeners.Call<ILobbyDataListener>([hosted, user](auto& l) { l.OnLobbyDataUpdated(hosted, user); });
}

// A member of the lobby hosted here leaves or sets one of its values.
void zoxOnlineLan::HandleMemberChange(const sockaddr_in& from, const lanDatagram_s& datagram, int64_t now) {
	using namespace zoxOnline;
	const onlineId_t lobbyId = datagram.lobby;
	if (lobbyId != m_qwHosted || m_qwHosted == 0 || datagram.user == m_qwLocalId) {
		return;
	}
	const auto known = m_peers.find(datagram.user);
	if (known == m_peers.end() || !LanSameAddress(known->second, from)) {
		return;
	}
	lobby_s& lobby = m_lobbies[m_qwHosted];
	const onlineId_t user = datagram.user;
	const onlineId_t hosted = m_qwHosted;
	if (datagram.kind == LAN_LEAVE) {
		// Removed before SendState, so the state that goes out tells the others of the departure.
		// Forgetting the peer also ends its game packets.
		std::erase_if(lobby.members, [&](const auto& entry) { return entry.first == user; });
		lobby.memberData.erase(user);
		m_memberHeard.erase(user);
		ForgetPeer(user);
		SendState();
		m_listeners.Call<ILobbyMemberStateListener>([hosted, user](auto& l) { l.OnLobbyMemberStateChanged(hosted, user, 2); });
	} else {
		auto& values = lobby.memberData[user];
		// Each member has an equal share of the room for member data, so one cannot use up that of
		// the others. At the limit a known key can still be changed; only a new one is ignored.
		if (values.size() >= LAN_MAX_MEMBER_DATA / LAN_MAX_MEMBERS && !values.count(datagram.key)) {
			return;
		}
		values[datagram.key] = datagram.value;
		m_memberHeard[user] = now;
		SendState();
		m_listeners.Call<ILobbyDataListener>([hosted, user](auto& l) { l.OnLobbyDataUpdated(hosted, user); });
	}
}

// The host of the lobby this machine is in or joining: its state, its
// answer to the join, or its lobby closing.
void zoxOnlineLan::HandleHostReply(const sockaddr_in& from, const lanDatagram_s& datagram, int64_t now) {
	using namespace zoxOnline;
	const onlineId_t lobbyId = datagram.lobby;
	// At most one of the two is set: JoinLobby refuses while either is, and the entry below moves
	// the id from one to the other.
	const onlineId_t current = m_qwJoined != 0 ? m_qwJoined : m_qwJoining;
	const auto it = m_lobbies.find(lobbyId);
	if (current == 0 || lobbyId != current || it == m_lobbies.end() || !LanSameAddress(it->second.host, from)) {
		return;
	}
	lobby_s& lobby = it->second;
	if (datagram.kind == LAN_STATE) {
		// A copy is required: ApplyLobbyRecord takes the host by reference and resets the lobby
		// first, which would wipe lobby.host before it is read.
		const sockaddr_in host = lobby.host;
		ApplyLobbyRecord(lobby, datagram, host);
		SetPeer(lobby.owner, host);
		m_iHostHeard = now;
		// While still joining, the mirror is filled without a callback; the listener first hears
		// of the lobby through OnLobbyEntered.
		if (m_qwJoined == lobbyId) {
			m_listeners.Call<ILobbyDataListener>([lobbyId](auto& l) { l.OnLobbyDataUpdated(lobbyId, 0); });
		}
	} else if (datagram.kind == LAN_ENTERED) {
		// The host answers each keep-alive with LAN_ENTERED too. Once joined, these repeats end
		// here and the entry is reported once.
		if (m_qwJoining != lobbyId) {
			return;
		}
		// Cleared before the listeners are called, so that one told of a refusal can start another
		// join right away.
		m_qwJoining = 0;
		const int32_t result = datagram.result;
		if (result == LOBBY_ENTER_SUCCESS) {
			m_qwJoined = lobbyId;
			m_iHostHeard = now;
			// Covers a lost LAN_STATE: the owner is then known from the announcement, and packets
			// to and from the host work from the start.
			SetPeer(lobby.owner, lobby.host);
		} else {
			m_lobbies.erase(it);
		}
		m_listeners.Call<ILobbyEnteredListener>(
			[lobbyId, result](auto& l) { l.OnLobbyEntered(lobbyId, result); });
	} else if (m_qwJoined == lobbyId) {
		EndMembership(false);
		m_listeners.Call<ILobbyLeftListener>([lobbyId](auto& l) { l.OnLobbyLeft(lobbyId, 1); });
	}
}

void zoxOnlineLan::Handle(const sockaddr_in& from, const lanDatagram_s& datagram, int64_t now) {
	using namespace zoxOnline;
	switch (datagram.kind) {
	case LAN_ANNOUNCE:
		HandleAnnounce(from, datagram, now);
		return;
	case LAN_JOIN:
		HandleJoin(from, datagram, now);
		return;
	case LAN_LEAVE:
	case LAN_MEMBERSET:
		HandleMemberChange(from, datagram, now);
		return;
	case LAN_STATE:
	case LAN_ENTERED:
	case LAN_CLOSED:
		HandleHostReply(from, datagram, now);
		return;
	// A query counts only on the discovery socket, and game packets went to the ring in
	// PumpLocked.
	default:
		return;
	}
}

void zoxOnlineLan::RunTimers(int64_t now) {
	using namespace zoxOnline;
	if (m_bListing) {
		if (!m_bListRepeated && now - m_iListStarted >= LIST_WAIT_MS / 2) {
			// Once more, for a query the network dropped.
			m_bListRepeated = true;
			lanDatagram_s query;
			query.kind = LAN_QUERY;
			// The same nonce as the first query, so answers to either one count. A host that
			// answers both is listed once, because m_found is searched first.
			query.nonce = m_dwNonce;
			Broadcast(query, m_wDiscoveryPort);
		}
		if (now - m_iListStarted >= LIST_WAIT_MS) {
			// Cleared before the callback: from now on HandleAnnounce reports a late lobby itself,
			// and the listener may ask for a new list.
			m_bListing = false;
			m_lobbyList = m_found;
			std::sort(m_lobbyList.begin(), m_lobbyList.end());
			const uint32_t count = static_cast<uint32_t>(m_lobbyList.size());
			m_listeners.Call<ILobbyListListener>([count](auto& l) { l.OnLobbyList(count, false); });
		}
	}
	if (m_qwJoining != 0) {
		const onlineId_t lobbyId = m_qwJoining;
		if (now - m_iJoinStarted >= JOIN_TIMEOUT_MS) {
			m_qwJoining = 0;
			// A host that was found but gave no answer is an error; an id that nobody announced
			// does not exist.
			const int32_t result = m_bJoinAddressKnown ? LOBBY_ENTER_ERROR : LOBBY_ENTER_DOES_NOT_EXIST;
			m_lobbies.erase(lobbyId);
			m_listeners.Call<ILobbyEnteredListener>([result](auto& l) { l.OnLobbyEntered(0, result); });
		} else if (now - m_iLastJoinSent >= JOIN_RETRY_MS) {
			m_iLastJoinSent = now;
			if (m_bJoinAddressKnown) {
				lanDatagram_s join;
				join.kind = LAN_JOIN;
				join.lobby = lobbyId;
				join.user = m_qwLocalId;
				join.name = m_name;
				SendTo(m_lobbies[lobbyId].host, join);
			} else {
				// Only the id is known so far. The query goes to everyone, and HandleAnnounce
				// takes the address from the host that answers with this id.
				lanDatagram_s query;
				query.kind = LAN_QUERY;
				query.nonce = ++m_dwNonce;
				Broadcast(query, m_wDiscoveryPort);
			}
		}
	}
	if (m_qwJoined != 0) {
		const onlineId_t lobbyId = m_qwJoined;
		if (now - m_iHostHeard >= PEER_TIMEOUT_MS) {
			EndMembership(false);
			m_listeners.Call<ILobbyLeftListener>([lobbyId](auto& l) { l.OnLobbyLeft(lobbyId, 2); });
		} else if (now - m_iLastJoinSent >= KEEPALIVE_MS) {
			m_iLastJoinSent = now;
			// The keep-alive is the join sent again. The host marks the member as heard and
			// returns its state, which in turn resets m_iHostHeard. A host that had already
			// dropped this member takes it in anew if there is room.
			lanDatagram_s join;
			join.kind = LAN_JOIN;
			join.lobby = lobbyId;
			join.user = m_qwLocalId;
			join.name = m_name;
			SendTo(m_lobbies[lobbyId].host, join);
		}
	}
	if (m_qwHosted != 0) {
		// Gathered first, because erasing from m_memberHeard while walking it would break the
		// loop. The host itself is never in that map and so cannot time out.
		std::vector<onlineId_t> silent;
		for (const auto& [member, heard] : m_memberHeard) {
			if (now - heard >= PEER_TIMEOUT_MS) {
				silent.push_back(member);
			}
		}
		if (!silent.empty()) {
			const onlineId_t hosted = m_qwHosted;
			lobby_s& lobby = m_lobbies[hosted];
			for (const onlineId_t member : silent) {
				std::erase_if(lobby.members, [&](const auto& entry) { return entry.first == member; });
				lobby.memberData.erase(member);
				m_memberHeard.erase(member);
				ForgetPeer(member);
				// The last argument tells how the state changed: 1 for an entry, 2 for a leave, 4
				// for a member that went silent.
				m_listeners.Call<ILobbyMemberStateListener>(
					[hosted, member](auto& l) { l.OnLobbyMemberStateChanged(hosted, member, 4); });
			}
			SendState();
			m_iLastStateSent = now;
		} else if (now - m_iLastStateSent >= KEEPALIVE_MS) {
			SendState();
			m_iLastStateSent = now;
		}
	}
}

// --- Lobby state ---

const zoxOnlineLan::lobby_s* zoxOnlineLan::Find(onlineId_t lobby) const {
	const auto it = m_lobbies.find(lobby);
	return it == m_lobbies.end() ? nullptr : &it->second;
}

// Serves both the announcement and the state to members. For an unknown lobby just the kind and
// the id are filled in.
lanDatagram_s zoxOnlineLan::StateOf(onlineId_t id, zoxOnline::lanKind_e kind) const {
	lanDatagram_s state;
	state.kind = kind;
	state.lobby = id;
	const lobby_s* lobby = Find(id);
	if (!lobby) {
		return state;
	}
	state.owner = lobby->owner;
	state.type = static_cast<uint8_t>(lobby->type);
	state.limit = static_cast<uint8_t>(lobby->limit);
	state.joinable = lobby->joinable;
	state.members = lobby->members;
	for (const auto& [key, value] : lobby->data) {
		state.data.emplace_back(key, value);
	}
	for (const auto& [member, values] : lobby->memberData) {
		for (const auto& [key, value] : values) {
			state.memberData.push_back({member, key, value});
		}
	}
	return state;
}

// Encodes the record once and sends the same bytes to each member. Any change to the hosted lobby
// must be followed by this call, or the mirrors stay behind until the next periodic state.
void zoxOnlineLan::SendState() {
	if (m_qwHosted == 0) {
		return;
	}
	const lanDatagram_s state = StateOf(m_qwHosted, zoxOnline::LAN_STATE);
	const std::vector<uint8_t> bytes = zoxOnline::WriteLanDatagram(state);
	if (bytes.empty()) {
		return;
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	for (const auto& [member, name] : state.members) {
		const auto peer = m_peers.find(member);
		if (member != m_qwLocalId && peer != m_peers.end()) {
			SendToLocked(peer->second, bytes.data(), bytes.size());
		}
	}
}

void zoxOnlineLan::CloseDiscovery() {
	if (m_iDiscoveryFd >= 0) {
		close(m_iDiscoveryFd);
		m_iDiscoveryFd = -1;
	}
}

// The steps depend on each other: the farewell needs m_peers, and removing the peers needs
// m_memberHeard, so that map is cleared last. Closing the discovery socket takes the lobby out of
// the browser.
void zoxOnlineLan::EndHosting(bool tellMembers) {
	if (m_qwHosted == 0) {
		return;
	}
	if (tellMembers) {
		lanDatagram_s closed;
		closed.kind = zoxOnline::LAN_CLOSED;
		closed.lobby = m_qwHosted;
		const std::vector<uint8_t> bytes = zoxOnline::WriteLanDatagram(closed);
		std::lock_guard<std::mutex> lock(m_mutex);
		for (const auto& [member, heard] : m_memberHeard) {
			const auto peer = m_peers.find(member);
			if (peer != m_peers.end()) {
				SendToLocked(peer->second, bytes.data(), bytes.size());
			}
		}
	}
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		for (const auto& [member, heard] : m_memberHeard) {
			m_peers.erase(member);
		}
	}
	m_memberHeard.clear();
	m_lobbies.erase(m_qwHosted);
	m_qwHosted = 0;
	m_iLastStateSent = 0;
	CloseDiscovery();
}

void zoxOnlineLan::EndMembership(bool tellHost) {
	const onlineId_t lobbyId = m_qwJoined != 0 ? m_qwJoined : m_qwJoining;
	if (lobbyId == 0) {
		return;
	}
	const auto it = m_lobbies.find(lobbyId);
	if (it != m_lobbies.end()) {
		if (tellHost) {
			// Sent while still joining as well: the host may have let this machine in and its
			// answer been lost, and the place would stay taken until the timeout.
			lanDatagram_s leave;
			leave.kind = zoxOnline::LAN_LEAVE;
			leave.lobby = lobbyId;
			leave.user = m_qwLocalId;
			SendTo(it->second.host, leave);
		}
		ForgetPeer(it->second.owner);
		m_lobbies.erase(it);
	}
	m_qwJoined = 0;
	m_qwJoining = 0;
}

void zoxOnlineLan::SetPlayerName(const char* name) {
	m_offline.SetPlayerName(name);
	m_name = LanSafeName(zoxOnlineOffline::LocalName(name).c_str());
}

// --- Friends ---

void zoxOnlineLan::FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) {
	// Id 0 means the local user. Other names come from the member lists of the lobbies known here,
	// and an unknown user gets an empty name.
	std::string name = user == m_qwLocalId || user == 0 ? m_name : std::string();
	for (const auto& [id, lobby] : m_lobbies) {
		for (const auto& [member, memberName] : lobby.members) {
			if (member == user && name.empty()) {
				name = memberName;
			}
		}
	}
	CopyCut(name, buffer, capacity);
}

void zoxOnlineLan::SetRichPresence(const char* key, const char* value) {
	m_presence[zoxStr(Text(key).c_str())] = zoxStr(Text(value).c_str());
}

// --- Matchmaking ---

void zoxOnlineLan::CreateLobby(int32_t type, uint32_t maxMembers, bool joinable, int32_t) {
	// One lobby at a time, hosted or joined. A refusal comes through the callback, as a success
	// does, never as a return value.
	if (m_iFd < 0 || m_qwLocalId == 0 || m_qwHosted != 0 || m_qwJoined != 0 || m_qwJoining != 0) {
		Queue<zoxOnline::ILobbyCreatedListener>([](auto& l) { l.OnLobbyCreated(0, 1); });
		return;
	}
	m_iDiscoveryFd = LanOpenUdp(m_wDiscoveryPort, true);
	if (m_iDiscoveryFd < 0) {
		// Still joinable by id; only the browser will not see it.
		zoxPlatform::Warn("LAN lobbies: cannot listen on UDP port %u (%s); the lobby will not be listed\n",
			m_wDiscoveryPort, std::strerror(errno));
	}
	const onlineId_t id = NewId(LAN_LOBBY_TAG);
	lobby_s& lobby = m_lobbies[id];
	lobby.owner = m_qwLocalId;
	lobby.type = std::clamp(type, 0, 3);
	// A limit of 0 becomes 1, which the host fills alone: HandleJoin then finds 1 >= 1 and answers
	// that the lobby is full.
	lobby.limit = std::clamp<uint32_t>(maxMembers, 1, static_cast<uint32_t>(zoxOnline::LAN_MAX_MEMBERS));
	lobby.joinable = joinable;
	lobby.members.emplace_back(m_qwLocalId, m_name);
	m_qwHosted = id;
	// The bucket counts from now, so the time before hosting earns no answers.
	m_iLastTokenTime = NowMs();
	Queue<zoxOnline::ILobbyCreatedListener>([id](auto& l) { l.OnLobbyCreated(id, 0); });
	Queue<zoxOnline::ILobbyEnteredListener>([id](auto& l) { l.OnLobbyEntered(id, 0); });
}

void zoxOnlineLan::RequestLobbyList(bool) {
	m_listFilters.clear();
	// Takes the filters added since the last request and leaves m_filters empty, so they apply to
	// this listing only. m_lobbyList keeps the old result until the new one is ready.
	m_listFilters.swap(m_filters);
	m_found.clear();
	if (m_iFd < 0) {
		Queue<zoxOnline::ILobbyListListener>([](auto& l) { l.OnLobbyList(0, true); });
		return;
	}
	m_bListing = true;
	m_bListRepeated = false;
	m_iListStarted = NowMs();
	lanDatagram_s query;
	query.kind = zoxOnline::LAN_QUERY;
	// With a new nonce, answers still on their way to an earlier request no longer count for this
	// list.
	query.nonce = ++m_dwNonce;
	Broadcast(query, m_wDiscoveryPort);
}

void zoxOnlineLan::AddNumericalFilter(const char* key, int32_t value, int32_t) {
	m_filters.emplace_back(Text(key), value);
}

onlineId_t zoxOnlineLan::LobbyByIndex(uint32_t index) {
	return index < m_lobbyList.size() ? m_lobbyList[index] : 0;
}

void zoxOnlineLan::JoinLobby(onlineId_t lobbyId) {
	if (m_iFd < 0 || lobbyId == 0 || m_qwHosted != 0 || m_qwJoined != 0 || m_qwJoining != 0) {
		Queue<zoxOnline::ILobbyEnteredListener>(
			[](auto& l) { l.OnLobbyEntered(0, zoxOnline::LOBBY_ENTER_ERROR); });
		return;
	}
	m_qwJoining = lobbyId;
	// A lobby seen in a listing already has a host address, so the join goes straight there;
	// otherwise RunTimers has to find the host first. One timeout covers both steps.
	m_bJoinAddressKnown = m_lobbies.count(lobbyId) != 0;
	m_iJoinStarted = NowMs();
	// The next pass sends it.
	m_iLastJoinSent = 0;
}

void zoxOnlineLan::LeaveLobby(onlineId_t lobbyId) {
	if (lobbyId == 0) {
		return;
	}
	if (lobbyId == m_qwHosted) {
		EndHosting(true);
	} else if (lobbyId == m_qwJoined || lobbyId == m_qwJoining) {
		EndMembership(true);
	} else {
		return;
	}
	// Reason 0 is a leave asked for here; 1 means the host closed the lobby and 2 that it went
	// silent.
	Queue<zoxOnline::ILobbyLeftListener>([lobbyId](auto& l) { l.OnLobbyLeft(lobbyId, 0); });
}

void zoxOnlineLan::SetLobbyType(onlineId_t id, int32_t type) {
	// The test for 0 matters while nothing is hosted: m_qwHosted is 0 then, and an id of 0 would
	// pass as the owner's.
	if (id != m_qwHosted || id == 0) {
		throw zoxOnline::Error{zoxOnline::ERROR_INVALID_STATE, zoxStr("InvalidStateError"),
			zoxStr("only the owner may change the lobby")};
	}
	m_lobbies[id].type = std::clamp(type, 0, 3);
	SendState();
	Queue<zoxOnline::ILobbyDataListener>([id](auto& l) { l.OnLobbyDataUpdated(id, 0); });
}

void zoxOnlineLan::RequestLobbyData(onlineId_t id) {
	// Answered from the record held here, with nothing sent. An unknown lobby gets no callback.
	if (Find(id)) {
		Queue<zoxOnline::ILobbyDataListener>([id](auto& l) { l.OnLobbyDataUpdated(id, 0); });
	}
}

void zoxOnlineLan::SetLobbyData(onlineId_t id, const char* key, const char* value) {
	if (id != m_qwHosted || id == 0) {
		throw zoxOnline::Error{zoxOnline::ERROR_INVALID_STATE, zoxStr("InvalidStateError"),
			zoxStr("only the owner may set lobby data")};
	}
	const std::string k = Text(key).substr(0, zoxOnline::LAN_MAX_TEXT);
	auto& data = m_lobbies[id].data;
	// A full table still accepts a new value for a key it holds. Keys were cut first, so two long
	// ones that differ only past the cut are the same key.
	if (k.empty() || (data.size() >= zoxOnline::LAN_MAX_DATA && !data.count(k))) {
		throw zoxOnline::Error{zoxOnline::ERROR_INVALID_ARGUMENT, zoxStr("InvalidArgumentError"),
			zoxStr("no room for that lobby data key")};
	}
	// A new key starts out as an empty text here, so the comparison below sees a change unless the
	// new value is empty too.
	std::string& stored = data[k];
	const std::string cut = Text(value).substr(0, zoxOnline::LAN_MAX_TEXT);
	// Said (with developer 1) as the broker says it: what the lobby offers,
	// which a browser can list from now on.
	if (stored != cut && zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->DPrintf("LAN lobby %llu data %s=%s\n", static_cast<unsigned long long>(id), k.c_str(),
			cut.c_str());
	}
	stored = cut;
	SendState();
	Queue<zoxOnline::ILobbyDataListener>([id](auto& l) { l.OnLobbyDataUpdated(id, 0); });
}

void zoxOnlineLan::SetMemberData(onlineId_t id, const char* key, const char* value) {
	const std::string k = Text(key).substr(0, zoxOnline::LAN_MAX_TEXT);
	const std::string v = Text(value).substr(0, zoxOnline::LAN_MAX_TEXT);
	if (id != 0 && id == m_qwHosted) {
		auto& values = m_lobbies[id].memberData[m_qwLocalId];
		if (values.size() < zoxOnline::LAN_MAX_MEMBER_DATA / zoxOnline::LAN_MAX_MEMBERS || values.count(k)) {
			values[k] = v;
		}
		SendState();
		const onlineId_t self = m_qwLocalId;
		Queue<zoxOnline::ILobbyDataListener>([id, self](auto& l) { l.OnLobbyDataUpdated(id, self); });
	} else if (id != 0 && id == m_qwJoined) {
		// Only the host changes the record. The new value shows up here, with its callback, when
		// the host's next state arrives.
		lanDatagram_s set;
		set.kind = zoxOnline::LAN_MEMBERSET;
		set.lobby = id;
		set.user = m_qwLocalId;
		set.key = k;
		set.value = v;
		SendTo(m_lobbies[id].host, set);
	}
}

// --- Networking ---

bool zoxOnlineLan::SendPacket(onlineId_t peer, const void* bytes, uint32_t length, int32_t, uint8_t channel) {
	if (channel != 0 || peer == 0 || length == 0 || length > zoxOnline::LAN_MAX_PACKET || !bytes) {
		return false;
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	const auto address = m_peers.find(peer);
	if (address == m_peers.end()) {
		return false;
	}
	// m_outBuffer is shared by all senders, so the lock is held from encoding until the bytes are
	// sent.
	const size_t size = zoxOnline::WriteLanPacket(m_qwLocalId, static_cast<const uint8_t*>(bytes), length,
		m_outBuffer.data(), m_outBuffer.size());
	return size != 0 && SendToLocked(address->second, m_outBuffer.data(), size);
}

bool zoxOnlineLan::PacketAvailable(uint32_t& size, uint8_t channel) {
	std::lock_guard<std::mutex> lock(m_mutex);
	PumpLocked();
	size = 0;
	if (channel != 0 || m_qwRingCount == 0) {
		return false;
	}
	// The packet stays in the ring: this gives the length that the next ReadPacket needs room for.
	size = m_ring[m_qwRingHead].length;
	return true;
}

bool zoxOnlineLan::ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, onlineId_t& sender,
	uint8_t channel) {
	std::lock_guard<std::mutex> lock(m_mutex);
	PumpLocked();
	length = 0;
	sender = 0;
	if (channel != 0 || m_qwRingCount == 0) {
		return false;
	}
	// The reference stays good after the head moves on, because slots are written only under the
	// lock held here.
	const packetSlot_s& slot = m_ring[m_qwRingHead];
	m_qwRingHead = (m_qwRingHead + 1) % m_ring.size();
	--m_qwRingCount;
	// The packet has already left the ring, so one that does not fit is lost. Ask PacketAvailable
	// for the size first.
	if (slot.length > capacity || !buffer) {
		return false;
	}
	std::memcpy(buffer, slot.bytes.data(), slot.length);
	length = slot.length;
	sender = slot.from;
	return true;
}
