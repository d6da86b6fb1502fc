/*
 * Keeps a lobby client talking to a broker over one non-blocking TCP connection carrying text
 * lines. Requests go out under increasing sequence numbers; answers bring the number back, while
 * events start with "*". PumpLocked splits the input, putting packets in one queue and other lines
 * in another, and ProcessData hands those lines to Handle, which updates the lobby mirror and
 * calls listeners. Failures noticed locally are queued as events for a pass to deliver. The mutex
 * covers the socket and its queues and is released before listeners run, since they may send
 * requests themselves. Init must come before requests can succeed.
 */
#include "social/online/zoxOnlineBroker.h"

#include "platform/zoxPlatformApp.h"
#include "social/online/zoxOnlineBrokerWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

using zoxOnline::brokerLine_s;
using zoxOnline::BrokerNumber;
using zoxOnline::BrokerText;
using zoxOnline::onlineId_t;

namespace {

// Bounds the connect and the wait for the answer separately, as the second deadline is taken after
// HELLO has been sent.
constexpr int HELLO_WAIT_MS = 1000;
constexpr int SEND_WAIT_MS = 1000;
// The broker drops a connection silent for a minute: a quiet client says
// something well before that.
constexpr int KEEPALIVE_S = 20;
// Packets nobody reads are dropped past this, as datagrams would be.
constexpr size_t MAX_QUEUED_PACKETS = 4096;
// Past this the connection ends, unlike the packet limit: skipping a lobby line would leave the
// mirror silently out of step with the broker.
constexpr size_t MAX_QUEUED_LINES = 65536;

// Steady time has no fixed zero, so values are only good for comparing with one another, but
// changes to the wall clock cannot stretch or cut a hold.
double SteadySeconds() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

bool zoxOnlineBroker::SetBroker(const char* addressAndPort) {
	const std::string text = Text(addressAndPort);
	const size_t colon = text.rfind(':');
	if (colon == std::string::npos) {
		return false;
	}
	in_addr address{};
	const std::string host = text.substr(0, colon);
	const std::string port = text.substr(colon + 1);
	// Host names fail here because inet_pton does no lookup. The digit test refuses signs and
	// blanks that strtoul would accept, and five digits cannot overflow it; 99999 gets through to
	// the range test below.
	if (inet_pton(AF_INET, host.c_str(), &address) != 1 || port.empty() || port.size() > 5 ||
		port.find_first_not_of("0123456789") != std::string::npos) {
		return false;
	}
	const unsigned long number = std::strtoul(port.c_str(), nullptr, 10);
	if (number == 0 || number > 65535) {
		return false;
	}
	m_address = host;
	m_port = static_cast<uint16_t>(number);
	return true;
}

// --- Events ---

template <class L>
void zoxOnlineBroker::Deliver(std::function<void(L&)> call) {
	m_listeners.Call<L>(std::move(call));
}

// Stores the call for a later ProcessData, so a request that fails at once does not call its
// listener while the caller is still inside the request. The call outlives the caller's frame:
// capture by value.
template <class L>
void zoxOnlineBroker::QueueLocal(std::function<void(L&)> call) {
	m_localEvents.push_back([this, call] { Deliver<L>(call); });
}

// --- Connection ---

void zoxOnlineBroker::Init(const zoxOnline::InitOptions& options) {
	m_offline.Init(options);
	if (m_name.empty()) {
		const char* user = std::getenv("ZOX_ONLINE_USER");
		// The temporary from LocalName lives until the end of this statement, long enough for
		// m_name to copy its characters.
		m_name = user && *user ? user : zoxOnlineOffline::LocalName().c_str();
	}
	if (m_name.size() > zoxOnline::BROKER_MAX_NAME) {
		m_name.resize(zoxOnline::BROKER_MAX_NAME);
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	// A second Init with a live connection keeps it and sends no new HELLO.
	if (m_fd >= 0) {
		return;
	}
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(m_port);
	inet_pton(AF_INET, m_address.c_str(), &address.sin_addr);
	// Connecting waits no longer than the answer to HELLO would.
	bool connected = false;
	if (fd >= 0) {
		if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
			connected = true;
		} else if (errno == EINPROGRESS) {
			// A non-blocking connect reports its outcome later: the socket turns writable on
			// success and on failure alike, so SO_ERROR has to be read to tell them apart.
			pollfd entry{fd, POLLOUT, 0};
			int error = 0;
			socklen_t length = sizeof(error);
			connected = poll(&entry, 1, HELLO_WAIT_MS) == 1 &&
						getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
		}
	}
	if (!connected) {
		if (fd >= 0) {
			close(fd);
		}
		zoxPlatform::Warn("Online broker %s:%u is not reachable\n", m_address.c_str(), m_port);
		return;
	}
	const int yes = 1;
	// Lines are small and wait on answers, so they should leave at once instead of being gathered
	// into larger segments.
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
	m_fd = fd;
	brokerLine_s hello;
	hello.seq = ++m_dwSeq;
	hello.verb = "HELLO";
	hello.fields = {BrokerText(m_name)};
	if (!SendLocked(zoxOnline::WriteBrokerLine(hello))) {
		return;
	}
	// Wait for the answer, so the first pass signs in.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HELLO_WAIT_MS);
	// The trailing space keeps number 1 from matching a line that starts with "12 ".
	const std::string answerStart = std::to_string(hello.seq) + " ";
	while (m_fd >= 0 && m_qwLocalId == 0) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0) {
			break;
		}
		pollfd entry{m_fd, POLLIN, 0};
		if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
			continue;
		}
		PumpLocked();
		// Events may arrive together with the answer, so the whole queue is searched. Just the
		// answer is taken out; the other lines stay in order for the first ProcessData.
		for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
			brokerLine_s answer;
			std::string error;
			if (it->compare(0, answerStart.size(), answerStart) == 0 && zoxOnline::ParseBrokerLine(*it, answer, error)) {
				if (answer.verb == "OK" && !answer.fields.empty() && answer.Number(0) != 0) {
					m_qwLocalId = answer.Number(0);
				} else {
					zoxPlatform::Warn("Online broker refused the sign-in: %s\n", answer.Text(1).c_str());
				}
				// Erasing invalidates the iterator, so the loop must be left straight away.
				m_lines.erase(it);
				break;
			}
		}
		if (m_qwLocalId == 0 && !m_lines.empty() && m_lines.front().rfind(answerStart, 0) != 0) {
			break;
		}
	}
	if (m_qwLocalId == 0) {
		// With no local id yet, this drop is not flagged as a lost sign-in; SignIn reports the
		// failure instead.
		DropConnectionLocked("no answer to the sign-in");
	}
}

// Call with the mutex held. A repeated call does nothing, so the first reason is the one logged.
// The unfinished input is discarded, but complete lines and packets already queued stay and can
// still be handled.
void zoxOnlineBroker::DropConnectionLocked(const char* why) {
	if (m_fd < 0) {
		return;
	}
	zoxPlatform::Warn("Online broker connection ended: %s\n", why);
	// Reported at the next pass, whichever thread noticed it.
	m_bLostUnreported = m_qwLocalId != 0;
	close(m_fd);
	m_fd = -1;
	m_input.clear();
}

// Reads until the socket has nothing more to give. Both the main pass and the packet readers call
// it, so it must not touch the lobby mirror or call listeners: it just sorts lines into queues.
void zoxOnlineBroker::PumpLocked() {
	while (m_fd >= 0) {
		char chunk[16384];
		const ssize_t got = recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
		if (got == 0) {
			DropConnectionLocked("the broker closed the connection");
			break;
		}
		if (got < 0) {
			// The first two codes mean that all input so far has been read, and EINTR that a
			// signal cut in; none of them says the connection is broken, so the next pump goes on.
			if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
				DropConnectionLocked(std::strerror(errno));
			}
			break;
		}
		m_input.append(chunk, static_cast<size_t>(got));
		size_t start = 0;
		size_t end = 0;
		// TCP keeps no line boundaries. If "5 OK\n* AU" arrives, the first line is taken and "*
		// AU" stays in m_input until the rest comes.
		while ((end = m_input.find('\n', start)) != std::string::npos) {
			std::string line = m_input.substr(start, end - start);
			start = end + 1;
			// Packets go straight to their queue, so the game thread reads
			// them without waiting for the next pass.
			if (line.rfind("* P2P ", 0) == 0) {
				brokerLine_s packet;
				std::string error;
				if (!zoxOnline::ParseBrokerLine(line, packet, error)) {
					zoxPlatform::Warn("Online broker sent a malformed line: %s\n", error.c_str());
				} else if (m_packets.size() < MAX_QUEUED_PACKETS) {
					m_packets.push_back(packet_s{packet.Number(0), packet.Text(1)});
					// A peer heard from is there again.
					m_gonePeers.erase(packet.Number(0));
				}
				continue;
			}
			if (m_lines.size() >= MAX_QUEUED_LINES) {
				DropConnectionLocked("too many lines unprocessed");
				// The drop has closed the socket and cleared m_input, so the rest of this chunk is
				// abandoned.
				return;
			}
			m_lines.push_back(std::move(line));
		}
		m_input.erase(0, start);
		// What is left here has no newline yet. Without this bound a broker that never ended its
		// line could grow the buffer without limit.
		if (m_input.size() > zoxOnline::BROKER_MAX_LINE) {
			DropConnectionLocked("a line longer than 16384 bytes");
		}
	}
}

// Call with the mutex held for the whole line, or two threads could interleave their bytes. The
// deadline is set once and covers all partial writes, so slow progress does not extend it.
bool zoxOnlineBroker::SendLocked(const std::string& text) {
	// A broker that stops reading must not stop the game: a line that cannot
	// go within the bound ends the connection instead.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SEND_WAIT_MS);
	size_t sent = 0;
	while (sent < text.size() && m_fd >= 0) {
		// MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
		// would by default end the process. A send may take part of the text, hence the offset.
		const ssize_t wrote = send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (wrote > 0) {
			sent += static_cast<size_t>(wrote);
			m_lastSent = std::chrono::steady_clock::now();
			continue;
		}
		if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
			const auto left =
				std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
			pollfd entry{m_fd, POLLOUT, 0};
			if (left.count() > 0 && poll(&entry, 1, static_cast<int>(left.count())) >= 0) {
				continue;
			}
		}
		DropConnectionLocked("the broker stopped reading");
	}
	return m_fd >= 0;
}

// Takes the mutex itself, so callers must not hold it. False means that nothing was recorded as
// pending, and the caller reports the failure itself; a request that was recorded is settled by
// its answer or by the loss of the connection.
bool zoxOnlineBroker::Request(
	request_e kind, const char* verb, std::vector<zoxOnline::brokerField_s> fields, onlineId_t peer) {
	std::lock_guard<std::mutex> lock(m_mutex);
	if (m_fd < 0 || m_qwLocalId == 0) {
		return false;
	}
	brokerLine_s line;
	line.seq = ++m_dwSeq;
	// After 4294967295 the counter wraps to 0, which ParseBrokerLine refuses as a sequence number,
	// so numbering restarts at 1.
	if (line.seq == 0) {
		line.seq = m_dwSeq = 1;
	}
	line.verb = verb;
	line.fields = std::move(fields);
	if (!SendLocked(zoxOnline::WriteBrokerLine(line))) {
		return false;
	}
	if (kind != REQUEST_OTHER) {
		// Recorded after the send but still under the mutex. No other thread can pump the answer
		// in between, and a failed send leaves no entry to be reported a second time.
		m_pending[line.seq] = kind;
	}
	if (peer != 0) {
		m_packetPeers[line.seq] = peer;
	}
	return true;
}

void zoxOnlineBroker::PacketAnswered(onlineId_t peer, const char* refusal) {
	std::lock_guard<std::mutex> lock(m_mutex);
	if (!refusal) {
		m_holds.erase(peer);
		return;
	}
	// The text must match exactly. Such a peer stays marked until a packet from it arrives or
	// Shutdown clears the set, and SendPacket returns false for it meanwhile.
	if (std::strcmp(refusal, PEER_GONE) == 0) {
		m_gonePeers.insert(peer);
		m_holds.erase(peer);
		return;
	}
	peerHold_s& hold = m_holds[peer];
	// Refusals in a row give waits of 0.1, 0.2, 0.4, 0.8, 1.6 and then 2.0 seconds. The entry
	// outlives its wait so that the next refusal can double it; an accepted packet removes it.
	hold.wait = hold.wait <= 0.0 ? FIRST_HOLD_S : std::min(hold.wait * 2.0, LONGEST_HOLD_S);
	hold.until = SteadySeconds() + hold.wait;
}

// Runs one pass in a fixed order: read the socket, keep the connection alive, deliver local
// events, handle the broker's lines, then report a loss. Lines that arrived before the connection
// ended are thus handled before OnAuthLost.
void zoxOnlineBroker::ProcessData() {
	// The taken lines and events are members, so a quiet pass allocates nothing.
	bool lostNow = false;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		PumpLocked();
		// The previous pass left m_takenLines empty, so the swap empties m_lines without copying.
		// The lock ends with this block because listeners may call methods that take it again.
		m_takenLines.swap(m_lines);
		lostNow = m_bLostUnreported;
		m_bLostUnreported = false;
	}
	if (std::chrono::steady_clock::now() - m_lastSent >= std::chrono::seconds(KEEPALIVE_S)) {
		Request(REQUEST_OTHER, "PING", {});
	}
	// Only the statistics' answers come from there: nothing else is asked of it.
	m_offline.ProcessData();
	// Events that listeners queue during the loop land in the other deque and wait for the next
	// pass, so the loop does not grow while it runs.
	m_takenEvents.swap(m_localEvents);
	for (const auto& event : m_takenEvents) {
		event();
	}
	m_takenEvents.clear();
	for (const std::string& text : m_takenLines) {
		brokerLine_s line;
		std::string error;
		if (!zoxOnline::ParseBrokerLine(text, line, error)) {
			zoxPlatform::Warn("Online broker sent a malformed line: %s\n", error.c_str());
			continue;
		}
		Handle(line);
	}
	m_takenLines.clear();
	if (lostNow) {
		if (const char* counted = m_refusals.Flush(SteadySeconds())) {
			zoxPlatform::Warn("%s", counted);
		}
		Deliver<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthLost(); });
		// Requests still unanswered will not be.
		std::map<uint32_t, request_e> pending;
		// Answers handled above have already left the map, so what remains was truly unanswered.
		// Swapping it out reports each entry once, and queuing puts these results in a later pass
		// than OnAuthLost.
		pending.swap(m_pending);
		for (const auto& [seq, kind] : pending) {
			if (kind == REQUEST_CREATE) {
				QueueLocal<zoxOnline::ILobbyCreatedListener>([](auto& l) { l.OnLobbyCreated(0, 1); });
			} else if (kind == REQUEST_JOIN) {
				QueueLocal<zoxOnline::ILobbyEnteredListener>(
					[](auto& l) { l.OnLobbyEntered(0, zoxOnline::LOBBY_ENTER_ERROR); });
			} else if (kind == REQUEST_LIST) {
				QueueLocal<zoxOnline::ILobbyListListener>([](auto& l) { l.OnLobbyList(0, true); });
			}
		}
	}
}

// Answers settle a request; events carry the results and the lobby state. A successful CREATE, for
// example, is merely cleared from m_pending by its OK, and the listener hears of it through the
// CREATED event.
void zoxOnlineBroker::Handle(const brokerLine_s& line) {
	if (!line.isEvent) {
		const auto it = m_pending.find(line.seq);
		const request_e kind = it == m_pending.end() ? REQUEST_OTHER : it->second;
		if (it != m_pending.end()) {
			m_pending.erase(it);
		}
		onlineId_t peer = 0;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			const auto packet = m_packetPeers.find(line.seq);
			if (packet != m_packetPeers.end()) {
				peer = packet->second;
				m_packetPeers.erase(packet);
			}
		}
		if (peer != 0) {
			PacketAnswered(peer, line.verb == "ERR" ? line.Text(1).c_str() : nullptr);
		}
		if (line.verb != "ERR") {
			return;
		}
		const char* first = nullptr;
		const char* second = nullptr;
		// ERR carries a number and then the reason, so the text is field 1. Up to two messages can
		// come back to be logged; null means there is none.
		m_refusals.Refused(line.Text(1).c_str(), SteadySeconds(), first, second);
		for (const char* said : {first, second}) {
			if (said) {
				zoxPlatform::Warn("%s", said);
			}
		}
		if (kind == REQUEST_CREATE) {
			Deliver<zoxOnline::ILobbyCreatedListener>([](auto& l) { l.OnLobbyCreated(0, 1); });
		} else if (kind == REQUEST_JOIN) {
			Deliver<zoxOnline::ILobbyEnteredListener>([](auto& l) { l.OnLobbyEntered(0, zoxOnline::LOBBY_ENTER_ERROR); });
		} else if (kind == REQUEST_LIST) {
			Deliver<zoxOnline::ILobbyListListener>([](auto& l) { l.OnLobbyList(0, true); });
		}
		return;
	}
	const std::string& verb = line.verb;
	const onlineId_t first = line.Number(0);
	const uint64_t second = line.Number(1);
	if (verb == "AUTH") {
		if (first == 0) {
			Deliver<zoxOnline::IAuthListener>([](auto& l) { l.OnAuthSuccess(); });
		} else {
			// Capping before the cast keeps a 64-bit number from wrapping: 5000000000 becomes 1000
			// instead of 705032704. The result codes below are capped the same way.
			const int32_t reason = static_cast<int32_t>(std::min<uint64_t>(first, 1000));
			Deliver<zoxOnline::IAuthListener>([reason](auto& l) { l.OnAuthFailure(reason); });
		}
	} else if (verb == "CREATED") {
		const int32_t result = static_cast<int32_t>(std::min<uint64_t>(second, 1000));
		Deliver<zoxOnline::ILobbyCreatedListener>([first, result](auto& l) { l.OnLobbyCreated(first, result); });
	} else if (verb == "ENTERED") {
		const int32_t result = static_cast<int32_t>(std::min<uint64_t>(second, 1000));
		Deliver<zoxOnline::ILobbyEnteredListener>([first, result](auto& l) { l.OnLobbyEntered(first, result); });
	} else if (verb == "LEFT") {
		m_lobbies.erase(first);
		const int32_t reason = static_cast<int32_t>(std::min<uint64_t>(second, 1000));
		Deliver<zoxOnline::ILobbyLeftListener>([first, reason](auto& l) { l.OnLobbyLeft(first, reason); });
	} else if (verb == "DATA") {
		Deliver<zoxOnline::ILobbyDataListener>([first, second](auto& l) { l.OnLobbyDataUpdated(first, second); });
	} else if (verb == "LIST") {
		m_lobbyList.clear();
		// The ids start at field 2, and the count given to listeners is the number of ids
		// received. "* LIST 2 0 7 9" stores 7 and 9 and reports 2 without I/O failure.
		for (size_t i = 2; i < line.fields.size(); ++i) {
			m_lobbyList.push_back(line.Number(i));
		}
		const uint32_t count = static_cast<uint32_t>(m_lobbyList.size());
		const bool ioFailure = second != 0;
		Deliver<zoxOnline::ILobbyListListener>([count, ioFailure](auto& l) { l.OnLobbyList(count, ioFailure); });
	} else if (verb == "STATE") {
		lobby_s& lobby = m_lobbies[first];
		// STATE starts the mirror entry afresh, dropping old members and data. The MEMBER, LDATA
		// and MDATA lines that fill it must therefore follow; for a lobby not in the mirror they
		// are ignored.
		lobby = lobby_s();
		lobby.owner = second;
		lobby.type = static_cast<int32_t>(std::min<uint64_t>(line.Number(2), 3));
		lobby.limit = static_cast<uint32_t>(std::min<uint64_t>(line.Number(3), 16));
		lobby.joinable = line.Number(4) != 0;
	} else if (verb == "MEMBER") {
		const auto it = m_lobbies.find(first);
		// The cap equals the highest limit STATE accepts, so a broker cannot grow the member list
		// without bound.
		if (it != m_lobbies.end() && it->second.members.size() < 16) {
			it->second.members.emplace_back(second, line.Text(2));
		}
	} else if (verb == "LDATA") {
		const auto it = m_lobbies.find(first);
		if (it != m_lobbies.end()) {
			it->second.data[line.Text(1)] = line.Text(2);
		}
	} else if (verb == "MDATA") {
		const auto it = m_lobbies.find(first);
		if (it != m_lobbies.end()) {
			it->second.memberData[second][line.Text(2)] = line.Text(3);
		}
	} else if (verb == "GONE") {
		// Removes the lobby from the mirror without telling a listener, unlike LEFT.
		m_lobbies.erase(first);
	} else if (verb == "MEMBERSTATE") {
		const uint32_t change = static_cast<uint32_t>(std::min<uint64_t>(line.Number(2), 0xffffffffu));
		Deliver<zoxOnline::ILobbyMemberStateListener>(
			[first, second, change](auto& l) { l.OnLobbyMemberStateChanged(first, second, change); });
	} else if (verb == "INVITE" || verb == "JOINREQ") {
		const zoxStr connect(line.Text(1).c_str());
		if (verb == "INVITE") {
			// connect is captured by reference, which needs Deliver to run the call before this
			// block ends. Passing the same lambda to QueueLocal would leave a dangling reference.
			Deliver<zoxOnline::IGameInvitationReceivedListener>(
				[first, &connect](auto& l) { l.OnGameInvitationReceived(first, connect); });
		} else {
			Deliver<zoxOnline::IGameJoinRequestedListener>(
				[first, &connect](auto& l) { l.OnGameJoinRequested(first, connect); });
		}
	} else if (verb == "ERROR") {
		zoxPlatform::Warn("Online broker refused a line: %s\n", line.Text(0).c_str());
	}
}

// Closes the socket directly, so an intended end is neither logged nor reported as a loss. The
// address, port and name are kept, and a later Init can connect with them.
void zoxOnlineBroker::Shutdown() {
	m_offline.Shutdown();
	if (const char* counted = m_refusals.Flush(SteadySeconds())) {
		zoxPlatform::Warn("%s", counted);
	}
	std::lock_guard<std::mutex> lock(m_mutex);
	if (m_fd >= 0) {
		close(m_fd);
		m_fd = -1;
	}
	m_input.clear();
	m_lines.clear();
	m_packets.clear();
	m_pending.clear();
	m_packetPeers.clear();
	m_gonePeers.clear();
	m_holds.clear();
	m_localEvents.clear();
	m_lobbies.clear();
	m_qwLocalId = 0;
	m_bLostUnreported = false;
	m_bAuthFailureSent = false;
}

// --- User and friends ---

void zoxOnlineBroker::SignIn() {
	// A live connection signed in with HELLO: the broker's answer is the outcome.
	if (m_qwLocalId == 0 && !m_bAuthFailureSent) {
		// Set so that repeated calls queue one failure; Shutdown clears it.
		m_bAuthFailureSent = true;
		QueueLocal<zoxOnline::IAuthListener>([](auto& l) { l.OnAuthFailure(3); });
	}
}

// The user's own name comes from m_name, others from the members of mirrored lobbies, where the
// first non-empty match wins. A user found in none of them gets an empty name.
void zoxOnlineBroker::FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) {
	std::string name = user == m_qwLocalId ? m_name : std::string();
	for (const auto& [id, lobby] : m_lobbies) {
		for (const auto& [member, memberName] : lobby.members) {
			if (member == user && name.empty()) {
				name = memberName;
			}
		}
	}
	CopyCut(name, buffer, capacity);
}

void zoxOnlineBroker::SetRichPresence(const char* key, const char* value) {
	// Cut here because ParseBrokerLine refuses a whole line when one text is over its limit. The
	// cut counts bytes, not characters.
	std::string k = Text(key).substr(0, zoxOnline::BROKER_MAX_KEY);
	std::string v = Text(value).substr(0, zoxOnline::BROKER_MAX_VALUE);
	m_presence[k] = v;
	Request(REQUEST_OTHER, "PRESENCE", {BrokerText(k), BrokerText(v)});
}

void zoxOnlineBroker::ClearRichPresence() {
	m_presence.clear();
	Request(REQUEST_OTHER, "CLEARPRESENCE", {});
}

void zoxOnlineBroker::ShowInviteOverlay(const char* connect) {
	Request(REQUEST_OTHER, "INVITEOVERLAY", {BrokerText(Text(connect).substr(0, zoxOnline::BROKER_MAX_VALUE))});
}

// --- Matchmaking ---

void zoxOnlineBroker::CreateLobby(int32_t type, uint32_t maxMembers, bool joinable, int32_t) {
	if (!Request(REQUEST_CREATE, "CREATE",
			{BrokerNumber(static_cast<uint64_t>(std::max(type, 0))), BrokerNumber(maxMembers), BrokerNumber(joinable ? 1 : 0)})) {
		QueueLocal<zoxOnline::ILobbyCreatedListener>([](auto& l) { l.OnLobbyCreated(0, 1); });
	}
}

void zoxOnlineBroker::RequestLobbyList(bool) {
	std::vector<std::pair<std::string, int32_t>> filters;
	// Swapping the filters out makes them count for one request, even one that cannot be sent, so
	// they do not leak into the next search. A negative value cannot be written on the wire, and
	// the list is then requested unfiltered.
	filters.swap(m_filters);
	std::vector<zoxOnline::brokerField_s> fields;
	// The broker takes one filter; the game asks for one at most.
	if (!filters.empty() && filters.front().second >= 0) {
		fields = {BrokerText(filters.front().first.substr(0, zoxOnline::BROKER_MAX_KEY)),
			BrokerNumber(static_cast<uint64_t>(filters.front().second))};
	}
	if (!Request(REQUEST_LIST, "LIST", std::move(fields))) {
		QueueLocal<zoxOnline::ILobbyListListener>([](auto& l) { l.OnLobbyList(0, true); });
	}
}

void zoxOnlineBroker::AddNumericalFilter(const char* key, int32_t value, int32_t) {
	m_filters.emplace_back(Text(key), value);
}

onlineId_t zoxOnlineBroker::LobbyByIndex(uint32_t index) {
	return index < m_lobbyList.size() ? m_lobbyList[index] : 0;
}

void zoxOnlineBroker::JoinLobby(onlineId_t lobby) {
	if (!Request(REQUEST_JOIN, "JOIN", {BrokerNumber(lobby)})) {
		QueueLocal<zoxOnline::ILobbyEnteredListener>(
			[](auto& l) { l.OnLobbyEntered(0, zoxOnline::LOBBY_ENTER_ERROR); });
	}
}

void zoxOnlineBroker::LeaveLobby(onlineId_t lobby) {
	Request(REQUEST_OTHER, "LEAVE", {BrokerNumber(lobby)});
}

const zoxOnlineBroker::lobby_s* zoxOnlineBroker::Find(onlineId_t lobby) const {
	const auto it = m_lobbies.find(lobby);
	return it == m_lobbies.end() ? nullptr : &it->second;
}

void zoxOnlineBroker::SetLobbyType(onlineId_t id, int32_t type) {
	const lobby_s* lobby = Find(id);
	// Ownership is checked against the mirror, so a lobby not mirrored here passes and the broker
	// decides. SetLobbyData follows the same rule.
	if (lobby && lobby->owner != m_qwLocalId) {
		throw zoxOnline::Error{zoxOnline::ERROR_INVALID_STATE, zoxStr("InvalidStateError"),
			zoxStr("only the owner may change the lobby")};
	}
	Request(REQUEST_OTHER, "TYPE", {BrokerNumber(id), BrokerNumber(static_cast<uint64_t>(std::clamp(type, 0, 3)))});
}

void zoxOnlineBroker::RequestLobbyData(onlineId_t id) {
	Request(REQUEST_OTHER, "DATA", {BrokerNumber(id)});
}

void zoxOnlineBroker::SetLobbyData(onlineId_t id, const char* key, const char* value) {
	const lobby_s* lobby = Find(id);
	if (lobby && lobby->owner != m_qwLocalId) {
		throw zoxOnline::Error{zoxOnline::ERROR_INVALID_STATE, zoxStr("InvalidStateError"),
			zoxStr("only the owner may set lobby data")};
	}
	Request(REQUEST_OTHER, "SET",
		{BrokerNumber(id), BrokerText(Text(key).substr(0, zoxOnline::BROKER_MAX_KEY)),
			BrokerText(Text(value).substr(0, zoxOnline::BROKER_MAX_VALUE))});
}

void zoxOnlineBroker::SetMemberData(onlineId_t id, const char* key, const char* value) {
	Request(REQUEST_OTHER, "MEMBERSET",
		{BrokerNumber(id), BrokerText(Text(key).substr(0, zoxOnline::BROKER_MAX_KEY)),
			BrokerText(Text(value).substr(0, zoxOnline::BROKER_MAX_VALUE))});
}

// --- Networking ---

bool zoxOnlineBroker::SendPacket(onlineId_t peer, const void* bytes, uint32_t length, int32_t, uint8_t channel) {
	if (channel != 0 || peer == 0 || length > zoxOnline::BROKER_MAX_PACKET || (length > 0 && !bytes)) {
		return false;
	}
	{
		// Refused for good: nothing more goes. Refused for a passing reason:
		// none until the wait is over, as a datagram lost.
		std::lock_guard<std::mutex> lock(m_mutex);
		if (m_gonePeers.count(peer) != 0) {
			return false;
		}
		const auto hold = m_holds.find(peer);
		if (hold != m_holds.end() && SteadySeconds() < hold->second.until) {
			// Reported as sent, because a short hold should look like ordinary packet loss and not
			// like a lost peer.
			return true;
		}
	}
	return Request(REQUEST_OTHER, "P2P",
		{BrokerNumber(peer), BrokerText(std::string_view(static_cast<const char*>(bytes), length))}, peer);
}

bool zoxOnlineBroker::PeerGone(onlineId_t peer) {
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_gonePeers.count(peer) != 0;
}

// Pumps first, so packets can be seen between passes of the main thread. It leaves the packet in
// the queue; ReadPacket removes it.
bool zoxOnlineBroker::PacketAvailable(uint32_t& size, uint8_t channel) {
	std::lock_guard<std::mutex> lock(m_mutex);
	PumpLocked();
	size = 0;
	if (channel != 0 || m_packets.empty()) {
		return false;
	}
	size = static_cast<uint32_t>(m_packets.front().bytes.size());
	return true;
}

bool zoxOnlineBroker::ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, onlineId_t& sender,
	uint8_t channel) {
	std::lock_guard<std::mutex> lock(m_mutex);
	PumpLocked();
	length = 0;
	sender = 0;
	if (channel != 0 || m_packets.empty()) {
		return false;
	}
	const packet_s packet = std::move(m_packets.front());
	m_packets.pop_front();
	// The packet is already off the queue, so one too large for the buffer is lost but cannot
	// block those behind it. Size the buffer from PacketAvailable to avoid this.
	if (packet.bytes.size() > capacity) {
		return false;
	}
	if (!packet.bytes.empty()) {
		std::memcpy(buffer, packet.bytes.data(), packet.bytes.size());
	}
	length = static_cast<uint32_t>(packet.bytes.size());
	sender = packet.from;
	return true;
}
