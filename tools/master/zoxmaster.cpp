// zoxmaster: the game's master server, for players and for runs of game instances, on
// 127.0.0.1 unless --listen names another address (0.0.0.0: every
// interface, so that servers and players on other machines reach it). It records direct-IP servers from their heartbeats and hands
// out their addresses page by page; fake servers, listed with the real
// ones, answer the client's info challenge (or stay silent) so the client's
// whole path can be watched.
//
//   zoxmaster [--listen ADDRESS] [--port P] [--page N] [--silent]
//             [--fake NAME:MAP:MODE:DELAYms]... [--fake-silent NAME]...
//
// Prints "MASTER listening ADDRESS:M", "MASTER heartbeat <ip>:<port>
// new|refresh", "MASTER list after <ip>:<port> records <n>" and, for each
// challenge a fake takes, "MASTER fake NAME challenged <n>". Runs until
// "quit" on standard input, SIGINT or SIGTERM ("MASTER stopping on SIGTERM"),
// or the bounds a test run gives it (zoxToolRun.h).
#include "zoxMasterList.h"
#include "zoxToolRun.h"

#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkMasterWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

namespace datagram = zoxNetworkDatagram;
namespace wire = zoxNetworkMasterWire;
using clock_t_ = std::chrono::steady_clock;

struct fake_s {
	std::string name;
	std::string map;
	uint8_t mode = 0;
	int delayMs = 0;
	bool silent = false;
	int fd = -1;
	uint16_t port = 0;
	int challenged = 0;
};

struct pendingReply_s {
	clock_t_::time_point due;
	size_t fake = 0;
	sockaddr_in to{};
	uint32_t key = 0;
};

// The datagram form: CRC-32 of the payload, most significant byte first,
// then the payload exclusive-ored with the key's bytes.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& payload, uint32_t key) {
	const uint32_t crc = static_cast<uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size())));
	std::vector<uint8_t> out = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
		static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
	for (size_t i = 0; i < payload.size(); ++i) {
		out.push_back(static_cast<uint8_t>(payload[i] ^ (key >> (24 - 8 * (i & 3)))));
	}
	return out;
}

// A challenge's key, or false for anything else.
bool ReadChallenge(const uint8_t* bytes, ssize_t n, uint32_t& key) {
	if (n != datagram::HEADER_SIZE + 5) {
		return false;
	}
	std::vector<uint8_t> payload;
	for (ssize_t i = datagram::HEADER_SIZE; i < n; ++i) {
		payload.push_back(static_cast<uint8_t>(
			bytes[i] ^ (datagram::PROTOCOL_KEY >> (24 - 8 * ((i - datagram::HEADER_SIZE) & 3)))));
	}
	const uint32_t crc = static_cast<uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size())));
	const uint32_t stored = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
	if (crc != stored || payload[0] != datagram::TYPE_CHALLENGE) {
		return false;
	}
	key = (uint32_t(payload[1]) << 24) | (uint32_t(payload[2]) << 16) | (uint32_t(payload[3]) << 8) | payload[4];
	return true;
}

void AppendString(std::vector<uint8_t>& out, const std::string& text) {
	// Names here are short: a one-byte count is the varint.
	out.push_back(static_cast<uint8_t>(text.size() & 0x7f));
	out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(text.size() & 0x7f));
}

int OpenUdp(in_addr_t where, uint16_t port, uint16_t& bound) {
	const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		return -1;
	}
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = where;
	address.sin_port = htons(port);
	if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	socklen_t length = sizeof(address);
	getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
	bound = ntohs(address.sin_port);
	return fd;
}

constexpr const char* USAGE =
	"usage: zoxmaster [--listen ADDRESS] [--port P] [--page N] [--silent] [--fake NAME:MAP:MODE:DELAYms]... "
	"[--fake-silent NAME]... [--run-limit SECONDS] [--exit-with-parent]\n"
	"  --listen ADDRESS  the IPv4 address to listen on (127.0.0.1, this machine only, unless said;\n"
	"                    0.0.0.0 for every interface, so that other machines reach it)\n"
	"  --port P          the UDP port (0: any free one)\n"
	"  --page N          records a list reply carries at most\n"
	"  --silent          answer no list request\n"
	"  --fake ...        a listed server on loopback that answers the info challenge after DELAY ms\n"
	"  --fake-silent N   a listed server on loopback that never answers\n";

void Usage() {
	std::fprintf(stderr, "%s%s", USAGE, zoxToolRun::OPTIONS_HELP);
}

bool ParseFake(const char* text, fake_s& fake) {
	std::vector<std::string> parts;
	std::string part;
	for (const char* c = text;; ++c) {
		if (*c == ':' || *c == '\0') {
			parts.push_back(part);
			part.clear();
			if (*c == '\0') {
				break;
			}
		} else {
			part += *c;
		}
	}
	if (parts.size() != 4 || parts[0].empty()) {
		return false;
	}
	char* end = nullptr;
	const long mode = std::strtol(parts[2].c_str(), &end, 10);
	if (*end || mode < 0 || mode > 255) {
		return false;
	}
	const long delay = std::strtol(parts[3].c_str(), &end, 10);
	if (*end || delay < 0 || delay > 10000) {
		return false;
	}
	fake.name = parts[0];
	fake.map = parts[1];
	fake.mode = static_cast<uint8_t>(mode);
	fake.delayMs = static_cast<int>(delay);
	return true;
}

// Heartbeats and list queries to the master's socket, answered as they come.
template <typename seconds_t>
void ServeRequests(int master, zoxMasterList& list, bool silent, int page, const seconds_t& seconds) {
	uint8_t bytes[2048];
	sockaddr_in from{};
	socklen_t fromLength = sizeof(from);
	for (ssize_t n; (n = recvfrom(master, bytes, sizeof(bytes), 0, reinterpret_cast<sockaddr*>(&from), &fromLength)) >= 0;
		 fromLength = sizeof(from)) {
		const wire::request_s request = wire::ReadRequest(bytes, static_cast<int32_t>(n), datagram::PROTOCOL_KEY);
		const uint32_t ip = ntohl(from.sin_addr.s_addr);
		if (request.kind == wire::REQUEST_HEARTBEAT) {
			const auto result = list.Heartbeat(ip, request.port, seconds());
			std::printf("MASTER heartbeat %u.%u.%u.%u:%u %s\n", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255,
				request.port,
				result == zoxMasterList::HEARTBEAT_NEW ? "new" : (result == zoxMasterList::HEARTBEAT_REFRESH ? "refresh" : "refused"));
		} else if (request.kind == wire::REQUEST_LIST && !silent) {
			const std::vector<uint8_t> reply = list.Page(request.after, page, seconds());
			sendto(master, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof(from));
			const uint32_t after = request.after.HostOrderIp();
			std::printf("MASTER list after %u.%u.%u.%u:%u records %zu\n", after >> 24, (after >> 16) & 255,
				(after >> 8) & 255, after & 255, request.after.HostOrderPort(), reply.size() / wire::RECORD_SIZE);
		} else if (request.kind == wire::REQUEST_NONE) {
			std::printf("MASTER ignored %zd bytes: %s\n", n, request.error);
		}
		std::fflush(stdout);
	}
}

// A client's challenge to a fake server: answered after the fake's delay,
// unless the fake stays silent.
void TakeFakeChallenges(std::vector<fake_s>& fakes, std::deque<pendingReply_s>& pending) {
	uint8_t bytes[2048];
	sockaddr_in from{};
	socklen_t fromLength = sizeof(from);
	for (size_t f = 0; f < fakes.size(); ++f) {
		fake_s& fake = fakes[f];
		fromLength = sizeof(from);
		for (ssize_t n; (n = recvfrom(fake.fd, bytes, sizeof(bytes), 0, reinterpret_cast<sockaddr*>(&from), &fromLength)) >= 0;
			 fromLength = sizeof(from)) {
			uint32_t key = 0;
			if (!ReadChallenge(bytes, n, key)) {
				continue;
			}
			std::printf("MASTER fake %s challenged %d\n", fake.name.c_str(), ++fake.challenged);
			std::fflush(stdout);
			if (!fake.silent) {
				pending.push_back({clock_t_::now() + std::chrono::milliseconds(fake.delayMs), f, from, key});
			}
		}
	}
}

// The fakes' answers that are due.
void SendDueFakeReplies(const std::vector<fake_s>& fakes, std::deque<pendingReply_s>& pending) {
	while (!pending.empty() && pending.front().due <= clock_t_::now()) {
		const pendingReply_s reply = pending.front();
		pending.pop_front();
		const fake_s& fake = fakes[reply.fake];
		std::vector<uint8_t> payload = {datagram::TYPE_CHALLENGE};
		AppendString(payload, fake.name);
		AppendString(payload, fake.map);
		payload.push_back(fake.mode);
		const std::vector<uint8_t> out = Encode(payload, reply.key);
		sendto(fake.fd, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&reply.to), sizeof(reply.to));
	}
}

// What the console typed; true on "quit".
bool ReadConsoleQuit(std::string& console, bool& consoleOpen) {
	char chunk[512];
	const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
	if (got <= 0) {
		consoleOpen = false;
	} else {
		console.append(chunk, static_cast<size_t>(got));
	}
	for (size_t end; (end = console.find('\n')) != std::string::npos; console.erase(0, end + 1)) {
		if (console.compare(0, end, "quit") == 0) {
			return true;
		}
	}
	if (console.size() > 4096) {
		console.clear();
	}
	return false;
}

}

int main(int argc, char** argv) {
	long port = datagram::MASTER_PORT;
	int page = zoxMasterList::DEFAULT_PAGE;
	bool silent = false;
	std::vector<fake_s> fakes;
	in_addr_t where = htonl(INADDR_LOOPBACK);
	std::string shown = "127.0.0.1";
	zoxToolRun run;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		const bool hasValue = i + 1 < argc;
		if (arg == "--help") {
			std::printf("%s%s", USAGE, zoxToolRun::OPTIONS_HELP);
			return 0;
		}
		const zoxToolRun::option_e runOption = run.Option(argc, argv, i);
		if (runOption == zoxToolRun::option_e::BAD) {
			Usage();
			return 2;
		}
		if (runOption == zoxToolRun::option_e::TAKEN) {
			continue;
		}
		if (arg == "--listen" && hasValue) {
			shown = argv[++i];
			in_addr parsed{};
			if (inet_pton(AF_INET, shown.c_str(), &parsed) != 1) {
				std::fprintf(stderr, "zoxmaster: --listen takes a literal IPv4 address (0.0.0.0: every interface)\n");
				return 2;
			}
			where = parsed.s_addr;
		} else if (arg == "--port" && hasValue) {
			port = std::strtol(argv[++i], nullptr, 10);
		} else if (arg == "--page" && hasValue) {
			page = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
		} else if (arg == "--silent") {
			silent = true;
		} else if (arg == "--fake" && hasValue) {
			fake_s fake;
			if (!ParseFake(argv[++i], fake)) {
				Usage();
				return 2;
			}
			fakes.push_back(fake);
		} else if (arg == "--fake-silent" && hasValue) {
			fake_s fake;
			fake.name = argv[++i];
			fake.silent = true;
			fakes.push_back(fake);
		} else {
			Usage();
			return 2;
		}
	}
	if (port < 0 || port > 65535 || page < 1 || page > zoxMasterList::MAX_PAGE) {
		Usage();
		return 2;
	}
	uint16_t bound = 0;
	const int master = OpenUdp(where, static_cast<uint16_t>(port), bound);
	if (master < 0) {
		std::fprintf(stderr, "zoxmaster: cannot bind %s:%ld\n", shown.c_str(), port);
		return 1;
	}
	const auto start = clock_t_::now();
	auto Seconds = [&] { return std::chrono::duration_cast<std::chrono::seconds>(clock_t_::now() - start).count(); };
	zoxMasterList list;
	for (fake_s& fake : fakes) {
		// The fakes stay on loopback: they stand in for servers of a test run.
		fake.fd = OpenUdp(htonl(INADDR_LOOPBACK), 0, fake.port);
		if (fake.fd < 0) {
			std::fprintf(stderr, "zoxmaster: cannot open a socket for %s\n", fake.name.c_str());
			return 1;
		}
		// Listed as any server is, though none ever expires.
		list.Heartbeat(INADDR_LOOPBACK, fake.port, 0);
		std::printf("MASTER fake %s on 127.0.0.1:%u\n", fake.name.c_str(), fake.port);
	}
	std::printf("MASTER listening %s:%u\n", shown.c_str(), bound);
	std::fflush(stdout);

	run.Install();
	std::deque<pendingReply_s> pending;
	std::string console;
	bool consoleOpen = true;
	for (;;) {
		if (!run.KeepRunning("MASTER")) {
			return 0;
		}
		// Fakes stay listed for the whole run.
		for (const fake_s& fake : fakes) {
			list.Heartbeat(INADDR_LOOPBACK, fake.port, Seconds());
		}
		std::vector<pollfd> polled = {{master, POLLIN, 0}, {consoleOpen ? STDIN_FILENO : -1, POLLIN, 0}};
		for (const fake_s& fake : fakes) {
			polled.push_back({fake.fd, POLLIN, 0});
		}
		int timeout = 200;
		if (!pending.empty()) {
			const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - clock_t_::now());
			timeout = wait.count() < 0 ? 0 : static_cast<int>(wait.count() < timeout ? wait.count() : timeout);
		}
		poll(polled.data(), polled.size(), timeout);

		ServeRequests(master, list, silent, page, Seconds);
		TakeFakeChallenges(fakes, pending);
		SendDueFakeReplies(fakes, pending);
		if (consoleOpen && (polled[1].revents & (POLLIN | POLLHUP)) && ReadConsoleQuit(console, consoleOpen)) {
			return 0;
		}
	}
}
