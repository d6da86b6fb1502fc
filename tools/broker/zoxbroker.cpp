// zoxbroker: a lobby service on one machine for runs of two or more game
// instances (ZOX_ONLINE=broker:127.0.0.1:PORT). It keeps users, lobbies,
// lobby and member data, owners and types in memory only, lists lobbies
// with a numeric filter, relays peer-to-peer packets between its users and
// injects invitations and join requests from its standard input.
//
//   zoxbroker [--listen ADDRESS] [--port P] [--idle SECONDS] [--seed S --p2p SPEC]
//             [--run-limit SECONDS] [--exit-with-parent]
//
// ADDRESS, a literal IPv4 address, is where it listens: 127.0.0.1 (this
// machine only) unless said; 0.0.0.0 takes every interface, so that players
// on other machines reach it. P 0, the default, takes any free port. With --p2p the peer-to-peer
// packets meet a poor network on their way, as the loopback relay's
// datagrams do (the same model and settings text, zoxNetImpairment.h): each
// sender-to-receiver flow drops, duplicates, holds back or delays them, from
// the seed S (0 by default), the flows numbered in the order their first
// packet came.
//
// Prints "BROKER listening ADDRESS:B" once it listens, then one line per
// lobby change ("BROKER lobby <id> created owner=<user> type=<t>",
// "... join <user> result=<r>", "... leave <user>", "... data <k>=<v>") and
// per presence change ("BROKER presence <user> <k>=<v>"). Standard input:
// "invite <to> <from> <connect>", "joinreq <to> <from> <connect>" (users by
// name or id), "stats" (each flow's counts, "BROKER p2p <from>><to> in=
// out= drop= dup= reord=" by user names, then "BROKER p2p end") and "quit".
// Runs until "quit", SIGINT or SIGTERM ("BROKER stopping on SIGTERM"), or the
// bounds a test run gives it (zoxToolRun.h).
//
// A connection silent for the idle time (IDLE_S unless --idle says) is told
// "* ERROR" and closed, its user leaving its lobbies, with "BROKER idle
// <user> dropped" (0 for one that never said HELLO): a client that
// vanished without closing is not kept for ever. Clients send PING when
// they have nothing else to say.
//
// Clients are outside data: every line goes through ParseBrokerLine; a line
// it refuses is answered with "* ERROR <why>"; a line longer than the bound
// or a client that does not read what it is sent ends that connection. At
// most MAX_CLIENTS connections, MAX_MEMBERS members a lobby, MAX_LOBBIES
// lobbies, MAX_LOBBY_KEYS lobby data keys and MAX_MEMBER_KEYS keys a member.
#include "social/online/zoxOnlineBrokerWire.h"
#include "zoxNetImpairment.h"
#include "zoxToolRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using zoxOnline::brokerLine_s;
using zoxOnline::BrokerNumber;
using zoxOnline::BrokerText;

constexpr int IDLE_S = 60;
constexpr int MAX_IDLE_S = 600;
constexpr size_t MAX_CLIENTS = 32;
constexpr uint32_t MAX_MEMBERS = 16;
constexpr size_t MAX_LOBBIES = 1024;
constexpr size_t MAX_LISTED = zoxOnline::BROKER_MAX_LIST;
constexpr size_t MAX_LOBBY_KEYS = 64;
constexpr size_t MAX_MEMBER_KEYS = 16;
// A client that lets this much pile up unread is dropped.
constexpr size_t MAX_PENDING_OUTPUT = 4 * 1024 * 1024;
constexpr uint64_t USER_BASE = 0x0001000000000000ULL;
constexpr uint64_t LOBBY_BASE = 0x0100000000000000ULL;
constexpr int32_t LOBBY_PUBLIC = 2;

// Lobby member state changes, as the service numbers them.
constexpr uint64_t MEMBER_JOINED = 1;
constexpr uint64_t MEMBER_LEFT = 2;

// Remote text printed on one line and unmistakable: control bytes as "?".
std::string Printable(const std::string& text) {
	std::string out = text;
	for (char& c : out) {
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte == 0x7f) {
			c = '?';
		}
	}
	return out;
}

brokerLine_s Event(const char* verb, std::vector<zoxOnline::brokerField_s> fields) {
	brokerLine_s line;
	line.isEvent = true;
	line.verb = verb;
	line.fields = std::move(fields);
	return line;
}

struct client_s {
	int fd = -1;
	// When it last sent anything.
	std::chrono::steady_clock::time_point heard;
	std::string input;
	std::string output;
	uint64_t user = 0;
	bool closing = false;
};

struct user_s {
	uint64_t id = 0;
	std::string name;
	// Index into the clients, -1 while not connected.
	int client = -1;
};

struct lobby_s {
	uint64_t id = 0;
	uint64_t owner = 0;
	int32_t type = LOBBY_PUBLIC;
	uint32_t limit = MAX_MEMBERS;
	bool joinable = true;
	std::vector<uint64_t> members;
	std::map<std::string, std::string> data;
	std::map<uint64_t, std::map<std::string, std::string>> memberData;
	std::vector<uint64_t> subscribers;
};

// A peer-to-peer packet on its way.
struct p2p_s {
	uint64_t from = 0;
	uint64_t to = 0;
	std::string bytes;
};

class zoxBroker {
public:
	// Peer-to-peer packets go through the model from now on.
	void Impair(uint64_t seed, const netImpairmentSpec_s& spec) {
		m_bImpaired = true;
		m_qwSeed = seed;
		m_impairment = spec;
	}

	void SetIdleSeconds(int seconds) { m_idle = std::chrono::seconds(seconds); }

	bool Listen(in_addr_t where, uint16_t port) {
		m_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		if (m_listen < 0) {
			return false;
		}
		const int yes = 1;
		setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = where;
		address.sin_port = htons(port);
		if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
			listen(m_listen, 16) != 0) {
			return false;
		}
		socklen_t length = sizeof(address);
		getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
		char shown[INET_ADDRSTRLEN] = {};
		inet_ntop(AF_INET, &address.sin_addr, shown, sizeof(shown));
		std::printf("BROKER listening %s:%u\n", shown, ntohs(address.sin_port));
		std::fflush(stdout);
		return true;
	}

	// Runs until "quit" or what run says. Answers the exit status.
	int Run(zoxToolRun& run) {
		run.Install();
		std::string console;
		bool consoleOpen = true;
		for (;;) {
			if (!run.KeepRunning("BROKER")) {
				return 0;
			}
			std::vector<pollfd> polled;
			polled.push_back({m_listen, POLLIN, 0});
			polled.push_back({consoleOpen ? STDIN_FILENO : -1, POLLIN, 0});
			for (const client_s& client : m_clients) {
				short events = POLLIN;
				if (!client.output.empty()) {
					events |= POLLOUT;
				}
				polled.push_back({client.fd, events, 0});
			}
			int waitMs = 500;
			if (!m_held.Empty()) {
				waitMs = static_cast<int>(std::clamp<int64_t>(m_held.NextRelease() - Now(), 0, waitMs));
			}
			if (poll(polled.data(), polled.size(), waitMs) < 0) {
				continue;
			}
			p2p_s due;
			while (m_held.PopDue(Now(), &due)) {
				Send(due.to, Event("P2P", {BrokerNumber(due.from), BrokerText(due.bytes)}));
			}
			if (polled[0].revents & POLLIN) {
				Accept();
			}
			if (polled[1].revents & (POLLIN | POLLHUP)) {
				char chunk[4096];
				const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
				if (got <= 0) {
					consoleOpen = false;
				} else {
					console.append(chunk, static_cast<size_t>(got));
				}
				size_t end = 0;
				while ((end = console.find('\n')) != std::string::npos) {
					const std::string line = console.substr(0, end);
					console.erase(0, end + 1);
					if (!Console(line)) {
						return 0;
					}
				}
				if (console.size() > zoxOnline::BROKER_MAX_LINE) {
					console.clear();
				}
			}
			for (size_t i = 0; i + 2 < polled.size() && i < m_clients.size(); ++i) {
				if (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
					Read(static_cast<int>(i));
				}
			}
			DropIdle();
			Flush();
		}
	}

private:
	void DropIdle() {
		const auto now = std::chrono::steady_clock::now();
		for (client_s& client : m_clients) {
			if (client.closing || now - client.heard < m_idle) {
				continue;
			}
			SendTo(client, Event("ERROR", {BrokerText("silent for " + std::to_string(m_idle.count()) +
												   " s; connection closed")}));
			client.closing = true;
			std::printf("BROKER idle %llu dropped\n", static_cast<unsigned long long>(client.user));
			std::fflush(stdout);
		}
	}

	void Accept() {
		const int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
		if (fd < 0) {
			return;
		}
		if (m_clients.size() >= MAX_CLIENTS) {
			close(fd);
			return;
		}
		const int yes = 1;
		setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
		client_s client;
		client.fd = fd;
		client.heard = std::chrono::steady_clock::now();
		m_clients.push_back(std::move(client));
	}

	void Read(int index) {
		char chunk[8192];
		const ssize_t got = recv(m_clients[static_cast<size_t>(index)].fd, chunk, sizeof(chunk), 0);
		if (got <= 0) {
			m_clients[static_cast<size_t>(index)].closing = true;
			return;
		}
		m_clients[static_cast<size_t>(index)].heard = std::chrono::steady_clock::now();
		m_clients[static_cast<size_t>(index)].input.append(chunk, static_cast<size_t>(got));
		size_t end = 0;
		while (!m_clients[static_cast<size_t>(index)].closing &&
			   (end = m_clients[static_cast<size_t>(index)].input.find('\n')) != std::string::npos) {
			const std::string line = m_clients[static_cast<size_t>(index)].input.substr(0, end);
			m_clients[static_cast<size_t>(index)].input.erase(0, end + 1);
			Line(index, line);
		}
		client_s& client = m_clients[static_cast<size_t>(index)];
		if (client.input.size() > zoxOnline::BROKER_MAX_LINE) {
			SendTo(client, Event("ERROR", {BrokerText("line longer than 16384 bytes; connection closed")}));
			client.input.clear();
			client.closing = true;
		}
	}

	// Writes what each client can take, then ends the connections marked closing.
	void Flush() {
		for (client_s& client : m_clients) {
			while (!client.output.empty()) {
				const ssize_t sent = send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
				if (sent <= 0) {
					if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
						client.closing = true;
						client.output.clear();
					}
					break;
				}
				client.output.erase(0, static_cast<size_t>(sent));
			}
		}
		for (size_t i = 0; i < m_clients.size();) {
			if (!m_clients[i].closing) {
				++i;
				continue;
			}
			Disconnect(i);
		}
	}

	void Disconnect(size_t index) {
		const uint64_t userId = m_clients[index].user;
		close(m_clients[index].fd);
		m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(index));
		for (user_s& user : m_users) {
			if (user.client == static_cast<int>(index)) {
				user.client = -1;
			} else if (user.client > static_cast<int>(index)) {
				--user.client;
			}
		}
		if (userId != 0) {
			std::vector<uint64_t> joined;
			for (const auto& [id, lobby] : m_lobbies) {
				if (std::find(lobby.members.begin(), lobby.members.end(), userId) != lobby.members.end()) {
					joined.push_back(id);
				}
			}
			for (uint64_t id : joined) {
				Leave(userId, id, false);
			}
		}
	}

	void SendTo(client_s& client, const brokerLine_s& line) {
		if (client.closing) {
			return;
		}
		client.output += zoxOnline::WriteBrokerLine(line);
		if (client.output.size() > MAX_PENDING_OUTPUT) {
			// It does not read: it is not kept at the others' expense.
			client.output.clear();
			client.closing = true;
		}
	}

	void Send(uint64_t userId, const brokerLine_s& line) {
		user_s* user = FindUser(userId);
		if (user && user->client >= 0) {
			SendTo(m_clients[static_cast<size_t>(user->client)], line);
		}
	}

	void Answer(client_s& client, uint32_t seq, std::vector<zoxOnline::brokerField_s> fields) {
		brokerLine_s line;
		line.seq = seq;
		line.verb = "OK";
		line.fields = std::move(fields);
		SendTo(client, line);
	}

	void Refuse(client_s& client, uint32_t seq, int type, const std::string& why) {
		brokerLine_s line;
		line.seq = seq;
		line.verb = "ERR";
		line.fields = {BrokerNumber(static_cast<uint64_t>(type)), BrokerText(why)};
		SendTo(client, line);
	}

	user_s* FindUser(uint64_t id) {
		for (user_s& user : m_users) {
			if (user.id == id) {
				return &user;
			}
		}
		return nullptr;
	}

	user_s* FindUserByText(const std::string& text) {
		for (user_s& user : m_users) {
			if (user.name == text || std::to_string(user.id) == text) {
				return &user;
			}
		}
		return nullptr;
	}

	lobby_s* FindLobby(uint64_t id) {
		const auto it = m_lobbies.find(id);
		return it == m_lobbies.end() ? nullptr : &it->second;
	}

	std::string NameOf(uint64_t userId) {
		user_s* user = FindUser(userId);
		return user ? user->name : std::string();
	}

	// The lobby's whole state, ahead of the event it explains.
	void SendState(uint64_t userId, const lobby_s& lobby) {
		Send(userId, Event("STATE", {BrokerNumber(lobby.id), BrokerNumber(lobby.owner),
										BrokerNumber(static_cast<uint64_t>(lobby.type)), BrokerNumber(lobby.limit),
										BrokerNumber(lobby.joinable ? 1 : 0)}));
		for (uint64_t member : lobby.members) {
			Send(userId, Event("MEMBER", {BrokerNumber(lobby.id), BrokerNumber(member), BrokerText(NameOf(member))}));
		}
		for (const auto& [key, value] : lobby.data) {
			Send(userId, Event("LDATA", {BrokerNumber(lobby.id), BrokerText(key), BrokerText(value)}));
		}
		for (const auto& [member, values] : lobby.memberData) {
			for (const auto& [key, value] : values) {
				Send(userId, Event("MDATA", {BrokerNumber(lobby.id), BrokerNumber(member), BrokerText(key),
												BrokerText(value)}));
			}
		}
	}

	// Members and subscribers.
	std::vector<uint64_t> Audience(const lobby_s& lobby) {
		std::vector<uint64_t> told = lobby.members;
		for (uint64_t subscriber : lobby.subscribers) {
			if (std::find(told.begin(), told.end(), subscriber) == told.end()) {
				told.push_back(subscriber);
			}
		}
		return told;
	}

	void DataChanged(const lobby_s& lobby, uint64_t member) {
		for (uint64_t user : Audience(lobby)) {
			SendState(user, lobby);
			Send(user, Event("DATA", {BrokerNumber(lobby.id), BrokerNumber(member)}));
		}
	}

	void Leave(uint64_t userId, uint64_t lobbyId, bool tell) {
		lobby_s* lobby = FindLobby(lobbyId);
		if (!lobby) {
			return;
		}
		const auto it = std::find(lobby->members.begin(), lobby->members.end(), userId);
		if (it == lobby->members.end()) {
			return;
		}
		lobby->members.erase(it);
		lobby->memberData.erase(userId);
		std::printf("BROKER lobby %llu leave %llu\n", static_cast<unsigned long long>(lobbyId),
			static_cast<unsigned long long>(userId));
		std::fflush(stdout);
		if (tell) {
			Send(userId, Event("LEFT", {BrokerNumber(lobbyId), BrokerNumber(0)}));
		}
		if (lobby->members.empty()) {
			for (uint64_t subscriber : lobby->subscribers) {
				Send(subscriber, Event("GONE", {BrokerNumber(lobbyId)}));
			}
			m_lobbies.erase(lobbyId);
			return;
		}
		// The earliest member left inherits the lobby.
		if (lobby->owner == userId) {
			lobby->owner = lobby->members.front();
		}
		for (uint64_t member : Audience(*lobby)) {
			SendState(member, *lobby);
			Send(member, Event("MEMBERSTATE", {BrokerNumber(lobbyId), BrokerNumber(userId), BrokerNumber(MEMBER_LEFT)}));
		}
	}

	void Line(int index, const std::string& text) {
		brokerLine_s line;
		std::string error;
		client_s& client = m_clients[static_cast<size_t>(index)];
		if (!zoxOnline::ParseBrokerLine(text, line, error)) {
			SendTo(client, Event("ERROR", {BrokerText(error)}));
			return;
		}
		if (line.isEvent || line.verb == "OK" || line.verb == "ERR") {
			SendTo(client, Event("ERROR", {BrokerText(line.verb + " is the broker's to send")}));
			return;
		}
		if (line.verb == "HELLO") {
			Hello(index, line);
			return;
		}
		if (client.user == 0) {
			Refuse(client, line.seq, 0, "not signed in: HELLO first");
			return;
		}
		Request(client, line);
	}

	void Hello(int index, const brokerLine_s& line) {
		client_s& client = m_clients[static_cast<size_t>(index)];
		if (client.user != 0) {
			Refuse(client, line.seq, 2, "already signed in");
			return;
		}
		const std::string& name = line.Text(0);
		user_s* user = nullptr;
		for (user_s& known : m_users) {
			if (known.name == name && known.client < 0) {
				user = &known;
				break;
			}
		}
		if (!user) {
			m_users.push_back(user_s{USER_BASE | ++m_counter, name, -1});
			user = &m_users.back();
		}
		user->client = index;
		client.user = user->id;
		Answer(client, line.seq, {BrokerNumber(user->id)});
		SendTo(client, Event("AUTH", {BrokerNumber(0)}));
	}

	// A signed-in client's request, by its verb; an unknown verb goes unanswered.
	void Request(client_s& client, const brokerLine_s& line) {
		const std::string& verb = line.verb;
		if (verb == "PING") {
			Answer(client, line.seq, {});
		} else if (verb == "CREATE") {
			Create(client, line);
		} else if (verb == "JOIN") {
			Join(client, line);
		} else if (verb == "LEAVE") {
			Answer(client, line.seq, {});
			Leave(client.user, line.Number(0), true);
		} else if (verb == "TYPE" || verb == "SET") {
			ChangeLobby(client, line);
		} else if (verb == "MEMBERSET") {
			SetMemberData(client, line);
		} else if (verb == "LIST") {
			List(client, line);
		} else if (verb == "DATA") {
			Subscribe(client, line);
		} else if (verb == "P2P") {
			user_s* peer = FindUser(line.Number(0));
			if (!peer || peer->client < 0) {
				Refuse(client, line.seq, 1, "no such peer");
				return;
			}
			Answer(client, line.seq, {});
			Pass({client.user, peer->id, line.Text(1)});
		} else if (verb == "PRESENCE" || verb == "CLEARPRESENCE" || verb == "INVITEOVERLAY") {
			Overlay(client, line);
		}
	}

	void Create(client_s& client, const brokerLine_s& line) {
		const uint64_t me = client.user;
		const uint64_t type = line.Number(0);
		const uint64_t limit = line.Number(1);
		if (type > 3 || limit == 0 || limit > MAX_MEMBERS) {
			Refuse(client, line.seq, 1, "type 0 to 3 and a limit of 1 to 16 members");
			return;
		}
		if (m_lobbies.size() >= MAX_LOBBIES) {
			Answer(client, line.seq, {});
			SendTo(client, Event("CREATED", {BrokerNumber(0), BrokerNumber(1)}));
			return;
		}
		lobby_s lobby;
		lobby.id = LOBBY_BASE | ++m_counter;
		lobby.owner = me;
		lobby.type = static_cast<int32_t>(type);
		lobby.limit = static_cast<uint32_t>(limit);
		lobby.joinable = line.Number(2) != 0;
		lobby.members.push_back(me);
		const uint64_t id = lobby.id;
		m_lobbies[id] = std::move(lobby);
		std::printf("BROKER lobby %llu created owner=%llu type=%llu\n", static_cast<unsigned long long>(id),
			static_cast<unsigned long long>(me), static_cast<unsigned long long>(type));
		std::fflush(stdout);
		Answer(client, line.seq, {BrokerNumber(id)});
		SendTo(client, Event("CREATED", {BrokerNumber(id), BrokerNumber(0)}));
		SendState(me, m_lobbies[id]);
		SendTo(client, Event("ENTERED", {BrokerNumber(id), BrokerNumber(0)}));
	}

	// Answered with the service's result: 0 in (or in already), 1 no such
	// lobby, 2 full, 3 not joinable.
	void Join(client_s& client, const brokerLine_s& line) {
		const uint64_t me = client.user;
		const uint64_t id = line.Number(0);
		lobby_s* lobby = FindLobby(id);
		uint64_t result = 0;
		if (!lobby) {
			result = 1;
		} else if (std::find(lobby->members.begin(), lobby->members.end(), me) != lobby->members.end()) {
			result = 0;
		} else if (lobby->members.size() >= lobby->limit) {
			result = 2;
		} else if (!lobby->joinable) {
			result = 3;
		} else {
			lobby->members.push_back(me);
			for (uint64_t member : Audience(*lobby)) {
				SendState(member, *lobby);
				if (member != me) {
					Send(member, Event("MEMBERSTATE", {BrokerNumber(id), BrokerNumber(me), BrokerNumber(MEMBER_JOINED)}));
				}
			}
		}
		std::printf("BROKER lobby %llu join %llu result=%llu\n", static_cast<unsigned long long>(id),
			static_cast<unsigned long long>(me), static_cast<unsigned long long>(result));
		std::fflush(stdout);
		Answer(client, line.seq, {});
		SendTo(client, Event("ENTERED", {BrokerNumber(result == 0 ? id : 0), BrokerNumber(result)}));
	}

	// "TYPE" and "SET": the owner's changes to the lobby's type and data.
	void ChangeLobby(client_s& client, const brokerLine_s& line) {
		lobby_s* lobby = FindLobby(line.Number(0));
		if (!lobby || lobby->owner != client.user) {
			Refuse(client, line.seq, 2, "only the lobby's owner may change it");
			return;
		}
		if (line.verb == "TYPE") {
			if (line.Number(1) > 3) {
				Refuse(client, line.seq, 1, "lobby type 0 to 3");
				return;
			}
			lobby->type = static_cast<int32_t>(line.Number(1));
		} else {
			if (lobby->data.size() >= MAX_LOBBY_KEYS && lobby->data.count(line.Text(1)) == 0) {
				Refuse(client, line.seq, 1, "too many lobby data keys");
				return;
			}
			lobby->data[line.Text(1)] = line.Text(2);
			std::printf("BROKER lobby %llu data %s=%s\n", static_cast<unsigned long long>(lobby->id),
				Printable(line.Text(1)).c_str(), Printable(line.Text(2)).c_str());
			std::fflush(stdout);
		}
		Answer(client, line.seq, {});
		DataChanged(*lobby, 0);
	}

	void SetMemberData(client_s& client, const brokerLine_s& line) {
		const uint64_t me = client.user;
		lobby_s* lobby = FindLobby(line.Number(0));
		if (!lobby || std::find(lobby->members.begin(), lobby->members.end(), me) == lobby->members.end()) {
			Refuse(client, line.seq, 2, "not a member of the lobby");
			return;
		}
		std::map<std::string, std::string>& values = lobby->memberData[me];
		if (values.size() >= MAX_MEMBER_KEYS && values.count(line.Text(1)) == 0) {
			Refuse(client, line.seq, 1, "too many member data keys");
			return;
		}
		values[line.Text(1)] = line.Text(2);
		Answer(client, line.seq, {});
		DataChanged(*lobby, me);
	}

	// The public lobbies with room, those whose data key holds the number
	// when a filter is given, up to MAX_LISTED.
	void List(client_s& client, const brokerLine_s& line) {
		const bool filtered = !line.fields.empty();
		std::vector<zoxOnline::brokerField_s> fields = {BrokerNumber(0), BrokerNumber(0)};
		for (const auto& [id, lobby] : m_lobbies) {
			if (fields.size() - 2 >= MAX_LISTED) {
				break;
			}
			bool listed = lobby.type == LOBBY_PUBLIC && lobby.joinable && lobby.members.size() < lobby.limit;
			if (listed && filtered) {
				const auto it = lobby.data.find(line.Text(0));
				listed = it != lobby.data.end() && it->second == std::to_string(line.Number(1));
			}
			if (listed) {
				fields.push_back(BrokerNumber(id));
			}
		}
		fields[0] = BrokerNumber(fields.size() - 2);
		Answer(client, line.seq, {});
		SendTo(client, Event("LIST", std::move(fields)));
	}

	// "DATA": the lobby's state now and its changes from now on.
	void Subscribe(client_s& client, const brokerLine_s& line) {
		const uint64_t me = client.user;
		const uint64_t id = line.Number(0);
		Answer(client, line.seq, {});
		if (lobby_s* lobby = FindLobby(id)) {
			if (std::find(lobby->subscribers.begin(), lobby->subscribers.end(), me) == lobby->subscribers.end()) {
				lobby->subscribers.push_back(me);
			}
			SendState(me, *lobby);
		} else {
			SendTo(client, Event("GONE", {BrokerNumber(id)}));
		}
		SendTo(client, Event("DATA", {BrokerNumber(id), BrokerNumber(0)}));
	}

	// What the service's overlay would show (presence, the invitation
	// overlay): printed for the test run to read, and answered.
	void Overlay(client_s& client, const brokerLine_s& line) {
		const auto me = static_cast<unsigned long long>(client.user);
		if (line.verb == "PRESENCE") {
			std::printf("BROKER presence %llu %s=%s\n", me, Printable(line.Text(0)).c_str(), Printable(line.Text(1)).c_str());
		} else if (line.verb == "CLEARPRESENCE") {
			std::printf("BROKER presence %llu cleared\n", me);
		} else {
			std::printf("BROKER inviteoverlay %llu %s\n", me, Printable(line.Text(0)).c_str());
		}
		std::fflush(stdout);
		Answer(client, line.seq, {});
	}

	// Milliseconds since the broker started.
	int64_t Now() const {
		return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
	}

	// A packet sent on now, held back or lost, as the flow's model decides.
	void Pass(p2p_s packet) {
		if (!m_bImpaired) {
			Send(packet.to, Event("P2P", {BrokerNumber(packet.from), BrokerText(packet.bytes)}));
			return;
		}
		const std::pair<uint64_t, uint64_t> key(packet.from, packet.to);
		auto flow = m_flows.find(key);
		if (flow == m_flows.end()) {
			flow = m_flows.emplace(key, zoxNetImpairment(m_qwSeed, m_flows.size(), 0, m_impairment)).first;
		}
		const netFate_s fate = flow->second.Decide();
		for (int32_t copy = 0; copy < fate.copies; ++copy) {
			if (fate.delays[copy] <= 0) {
				Send(packet.to, Event("P2P", {BrokerNumber(packet.from), BrokerText(packet.bytes)}));
			} else {
				m_held.Push(Now() + fate.delays[copy], packet);
			}
		}
	}

	void PrintCounts() {
		for (const auto& [key, flow] : m_flows) {
			const user_s* from = FindUser(key.first);
			const user_s* to = FindUser(key.second);
			const netImpairmentCounts_s& counts = flow.Counts();
			std::printf("BROKER p2p %s>%s in=%llu out=%llu drop=%llu dup=%llu reord=%llu\n",
				from ? Printable(from->name).c_str() : "?", to ? Printable(to->name).c_str() : "?",
				static_cast<unsigned long long>(counts.in), static_cast<unsigned long long>(counts.out),
				static_cast<unsigned long long>(counts.drop), static_cast<unsigned long long>(counts.dup),
				static_cast<unsigned long long>(counts.reord));
		}
		std::printf("BROKER p2p end\n");
		std::fflush(stdout);
	}

	// One line of standard input; false on "quit".
	bool Console(const std::string& line) {
		if (line == "quit") {
			return false;
		}
		if (line == "stats") {
			PrintCounts();
			return true;
		}
		const size_t first = line.find(' ');
		const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
		const size_t third = second == std::string::npos ? second : line.find(' ', second + 1);
		const std::string verb = line.substr(0, first);
		if ((verb != "invite" && verb != "joinreq") || third == std::string::npos) {
			std::printf("BROKER error: expected \"invite|joinreq <to> <from> <connect>\", \"stats\" or \"quit\"\n");
			std::fflush(stdout);
			return true;
		}
		user_s* to = FindUserByText(line.substr(first + 1, second - first - 1));
		user_s* from = FindUserByText(line.substr(second + 1, third - second - 1));
		const std::string connect = line.substr(third + 1);
		if (!to || !from || connect.size() > zoxOnline::BROKER_MAX_VALUE) {
			std::printf("BROKER error: no such user, or a connect text longer than 4095 bytes\n");
			std::fflush(stdout);
			return true;
		}
		Send(to->id, Event(verb == "invite" ? "INVITE" : "JOINREQ", {BrokerNumber(from->id), BrokerText(connect)}));
		std::printf("BROKER %s %llu from %llu\n", verb.c_str(), static_cast<unsigned long long>(to->id),
			static_cast<unsigned long long>(from->id));
		std::fflush(stdout);
		return true;
	}

	int m_listen = -1;
	uint64_t m_counter = 0;
	std::vector<client_s> m_clients;
	std::vector<user_s> m_users;
	std::map<uint64_t, lobby_s> m_lobbies;
	const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
	std::chrono::seconds m_idle{IDLE_S};
	bool m_bImpaired = false;
	uint64_t m_qwSeed = 0;
	netImpairmentSpec_s m_impairment;
	std::map<std::pair<uint64_t, uint64_t>, zoxNetImpairment> m_flows;
	zoxNetDelayLine<p2p_s> m_held;
};

}

constexpr const char* USAGE =
	"usage: zoxbroker [--listen ADDRESS] [--port P] [--idle SECONDS] [--seed S --p2p SPEC]\n"
	"                 [--run-limit SECONDS] [--exit-with-parent]\n"
	"  --listen ADDRESS  the IPv4 address to listen on (127.0.0.1, this machine only, unless said;\n"
	"                    0.0.0.0 for every interface, so that other machines reach it)\n"
	"  --port P          the TCP port (0, the default: any free one)\n"
	"  --idle SECONDS    a connection silent this long is dropped\n"
	"  --seed S --p2p SPEC  peer-to-peer packets meet a poor network (the relay's settings)\n";

int main(int argc, char** argv) {
	signal(SIGPIPE, SIG_IGN);
	zoxToolRun run;
	unsigned long port = 0;
	unsigned long long seed = 0;
	unsigned long idle = IDLE_S;
	bool impaired = false;
	netImpairmentSpec_s impairment;
	in_addr_t where = htonl(INADDR_LOOPBACK);
	const char* shown = "127.0.0.1";
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--help") == 0) {
			std::printf("%s%s", USAGE, zoxToolRun::OPTIONS_HELP);
			return 0;
		}
		const zoxToolRun::option_e runOption = run.Option(argc, argv, i);
		if (runOption == zoxToolRun::option_e::BAD) {
			std::fprintf(stderr, "%s%s", USAGE, zoxToolRun::OPTIONS_HELP);
			return 2;
		}
		if (runOption == zoxToolRun::option_e::TAKEN) {
			continue;
		}
		if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc) {
			shown = argv[++i];
			in_addr parsed{};
			if (inet_pton(AF_INET, shown, &parsed) != 1) {
				std::fprintf(stderr, "zoxbroker: --listen takes a literal IPv4 address (0.0.0.0: every interface)\n");
				return 2;
			}
			where = parsed.s_addr;
		} else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
			char* end = nullptr;
			port = std::strtoul(argv[++i], &end, 10);
			if (!*argv[i] || *end || port > 65535) {
				std::fprintf(stderr, "zoxbroker: --port takes a number from 0 to 65535\n");
				return 2;
			}
		} else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
			char* end = nullptr;
			idle = std::strtoul(argv[++i], &end, 10);
			if (!*argv[i] || *end || idle < 1 || idle > MAX_IDLE_S) {
				std::fprintf(stderr, "zoxbroker: --idle takes a number of seconds from 1 to %d\n", MAX_IDLE_S);
				return 2;
			}
		} else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
			char* end = nullptr;
			errno = 0;
			seed = std::strtoull(argv[++i], &end, 10);
			if (!*argv[i] || *end || errno != 0) {
				std::fprintf(stderr, "zoxbroker: --seed takes an unsigned 64-bit number\n");
				return 2;
			}
		} else if (std::strcmp(argv[i], "--p2p") == 0 && i + 1 < argc) {
			std::string error;
			if (!ParseImpairmentSpec(argv[++i], &impairment, &error)) {
				std::fprintf(stderr, "zoxbroker: --p2p: %s\n", error.c_str());
				return 2;
			}
			impaired = true;
		} else {
			std::fprintf(stderr, "%s%s", USAGE, zoxToolRun::OPTIONS_HELP);
			return 2;
		}
	}
	zoxBroker broker;
	broker.SetIdleSeconds(static_cast<int>(idle));
	if (impaired) {
		broker.Impair(seed, impairment);
	}
	if (!broker.Listen(where, static_cast<uint16_t>(port))) {
		std::fprintf(stderr, "zoxbroker: cannot listen on %s:%lu\n", shown, port);
		return 1;
	}
	return broker.Run(run);
}
