/*
 * Relays UDP datagrams between clients and one loopback server, passing each through a
 * zoxNetImpairment on the way. Pump drives it all: it reads the sockets, Carry draws a fate and
 * queues the surviving copies in m_held, and ReleaseDue hands the due ones to Deliver. Each client
 * address and port has a mapping with its own upstream socket and one impairment per direction.
 * Open must succeed before Pump does anything, and time comes in only as the caller's nowMs. The
 * free functions at the top turn arguments and typed lines into the options and commands that
 * steer it.
 */
#include "zoxNetRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool ReadAddress(std::string_view text, uint32_t* ip, uint16_t* port) {
	const size_t colon = text.rfind(':');
	if (colon == std::string_view::npos) {
		return false;
	}
	const std::string host(text.substr(0, colon));
	in_addr address{};
	if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
		return false;
	}
	const std::string_view portText = text.substr(colon + 1);
	unsigned number = 0;
	const auto [end, status] = std::from_chars(portText.data(), portText.data() + portText.size(), number);
	if (status != std::errc() || end != portText.data() + portText.size() || portText.empty() || number > 65535) {
		return false;
	}
	*ip = ntohl(address.s_addr);
	*port = static_cast<uint16_t>(number);
	return true;
}

sockaddr_in SocketAddress(uint32_t ip, uint16_t port) {
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(ip);
	address.sin_port = htons(port);
	return address;
}

// Returns a descriptor the caller must close, or -1. SOCK_NONBLOCK matters: the read loops in Pump
// go on until recvfrom fails, and a blocking socket would hang them once it is empty.
int OpenBound(uint32_t ip, uint16_t port) {
	const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
	if (descriptor < 0) {
		return -1;
	}
	const sockaddr_in local = SocketAddress(ip, port);
	if (bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
		close(descriptor);
		return -1;
	}
	return descriptor;
}

// Takes host byte order, where the first number of the address is the top byte.
bool IsLoopback(uint32_t ip) {
	return (ip >> 24) == 127;
}

void Add(netImpairmentCounts_s& sum, const netImpairmentCounts_s& more) {
	sum.in += more.in;
	sum.out += more.out;
	sum.drop += more.drop;
	sum.dup += more.dup;
	sum.reord += more.reord;
}

}

const char* const RELAY_USAGE =
	"usage: zoxnetrelay --listen ADDRESS:PORT --upstream 127.0.0.X:PORT [--seed S] [--c2s SPEC] [--s2c SPEC]\n"
	"  --listen A:P    the IPv4 address and UDP port clients send to (port 0: any free one)\n"
	"  --upstream A:P  the game server relayed to, in 127.0.0.0/8 only\n"
	"  --seed S        the seed of the datagrams' fates (0 unless said)\n"
	"  --c2s SPEC      what happens to client-to-server datagrams, --s2c the other way:\n"
	"                  drop=P,dup=P,reorder=P,gap=MS,delay=MS,jitter=MS,blackhole (P from 0 to 1)\n"
	"Prints \"RELAY listen=A:P seed=S\" once it listens. Input lines: set c2s|s2c|both SPEC,\n"
	"blackhole on|off, stats, quit.\n";

bool ParseRelayArguments(int count, const char* const* arguments, netRelayOptions_s* out, std::string* error) {
	netRelayOptions_s options;
	// Looked for ahead of the pairs, so --help wins wherever it stands, even when other arguments
	// are wrong or the needed ones are absent.
	for (int i = 1; i < count; ++i) {
		if (std::string_view(arguments[i]) == "--help") {
			options.help = true;
			*out = options;
			return true;
		}
	}
	bool haveListen = false;
	bool haveUpstream = false;
	// Arguments go in name and value pairs after the program name. An option given twice keeps the
	// later value, and out is written only once the whole list has been read.
	for (int i = 1; i < count; i += 2) {
		const std::string_view name = arguments[i];
		if (i + 1 >= count) {
			*error = std::string(name) + ": needs a value";
			return false;
		}
		const std::string_view value = arguments[i + 1];
		std::string specError;
		if (name == "--listen") {
			haveListen = ReadAddress(value, &options.listenIp, &options.listenPort);
			if (!haveListen) {
				*error = "--listen: an IPv4 address and port, not \"" + std::string(value) + "\"";
				return false;
			}
		} else if (name == "--upstream") {
			haveUpstream = ReadAddress(value, &options.upstreamIp, &options.upstreamPort);
			// Port 0 lets the system choose when listening, but it is no destination to send to.
			if (!haveUpstream || options.upstreamPort == 0) {
				*error = "--upstream: an IPv4 address and a port above 0, not \"" + std::string(value) + "\"";
				return false;
			}
		} else if (name == "--seed") {
			const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), options.seed);
			if (status != std::errc() || end != value.data() + value.size() || value.empty()) {
				*error = "--seed: a whole number from 0 to 2^64-1, not \"" + std::string(value) + "\"";
				return false;
			}
		} else if (name == "--c2s" || name == "--s2c") {
			if (!ParseImpairmentSpec(value, name == "--c2s" ? &options.c2s : &options.s2c, &specError)) {
				*error = std::string(name) + ": " + specError;
				return false;
			}
		} else {
			*error = "unknown argument \"" + std::string(name) + "\"";
			return false;
		}
	}
	if (!haveListen || !haveUpstream) {
		*error = haveListen ? "--upstream is needed" : "--listen is needed";
		return false;
	}
	*out = options;
	return true;
}

relayCommand_s ParseRelayCommand(std::string_view line) {
	relayCommand_s command;
	// A typed line keeps no trailing blanks or carriage return to judge by.
	while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
		line.remove_suffix(1);
	}
	const size_t space = line.find(' ');
	const std::string_view verb = line.substr(0, space);
	const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
	// A blank line returns the command as constructed, with no error text.
	if (line.empty()) {
		return command;
	}
	if (verb == "quit" && rest.empty()) {
		command.kind = relayCommand_s::QUIT;
	} else if (verb == "stats" && rest.empty()) {
		command.kind = relayCommand_s::STATS;
	} else if (verb == "blackhole" && (rest == "on" || rest == "off")) {
		command.kind = relayCommand_s::BLACKHOLE;
		command.on = rest == "on";
	} else if (verb == "set") {
		const size_t gap = rest.find(' ');
		const std::string_view which = rest.substr(0, gap);
		command.directions = which == "c2s" ? RELAY_C2S : which == "s2c" ? RELAY_S2C : which == "both" ? RELAY_BOTH : 0;
		// Stands as the result until the SPEC has been read, so both ways of failing below leave
		// ERROR with a message.
		command.kind = relayCommand_s::ERROR;
		if (command.directions == 0) {
			// Without a SPEC the parser gets empty text, which it accepts: "set both" puts both
			// directions back to the default settings.
			command.error = "set c2s|s2c|both SPEC";
		} else if (ParseImpairmentSpec(gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1),
					   &command.spec, &command.error)) {
			command.kind = relayCommand_s::SET;
		}
	} else {
		command.kind = relayCommand_s::ERROR;
		command.error = "unknown command \"" + std::string(line) + "\"";
	}
	return command;
}

// Descriptors are plain integers that the relay owns and must close itself. Whatever is still in
// m_held is dropped unsent.
zoxNetRelay::~zoxNetRelay() {
	for (const mapping_s& mapping : m_mappings) {
		close(mapping.descriptor);
	}
	if (m_iListen >= 0) {
		close(m_iListen);
	}
}

bool zoxNetRelay::Open(const netRelayOptions_s& options, std::string* error) {
	// Checked before a socket is opened, so a refused upstream leaves the relay unopened.
	if (!IsLoopback(options.upstreamIp)) {
		*error = "the upstream must lie in 127.0.0.0/8";
		return false;
	}
	// A second Open would overwrite m_iListen and leak the first socket.
	if (m_iListen >= 0) {
		*error = "the relay is open already";
		return false;
	}
	m_iListen = OpenBound(options.listenIp, options.listenPort);
	if (m_iListen < 0) {
		*error = std::string("cannot bind the listen address: ") + std::strerror(errno);
		return false;
	}
	m_options = options;
	// One buffer serves all reads. recvfrom cuts a datagram that is longer than the buffer.
	m_buffer.resize(MAX_DATAGRAM_BYTES);
	return true;
}

// Asks the socket rather than the options, since listening on port 0 leaves the choice to the
// system. Returns 0 when the relay is not open.
uint16_t zoxNetRelay::ListenPort() const {
	sockaddr_in local{};
	socklen_t size = sizeof(local);
	if (m_iListen < 0 || getsockname(m_iListen, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
		return 0;
	}
	return ntohs(local.sin_port);
}

// Use the pointer only until m_mappings next gains or loses an entry.
zoxNetRelay::mapping_s* zoxNetRelay::FindFlow(uint64_t flow) {
	for (mapping_s& mapping : m_mappings) {
		if (mapping.flow == flow) {
			return &mapping;
		}
	}
	return nullptr;
}

// Finds the client's mapping or makes one. Each client gets its own socket, so the server sees a
// separate port for each and its answers tell whom they are for. Returns null when no socket can
// be opened; Pump then drops the datagram uncounted, and the client's next one tries again.
zoxNetRelay::mapping_s* zoxNetRelay::MappingFor(uint32_t ip, uint16_t port, int64_t nowMs) {
	for (mapping_s& mapping : m_mappings) {
		if (mapping.clientIp == ip && mapping.clientPort == port) {
			return &mapping;
		}
	}
	// Any local port: the upstream answers it on loopback.
	const int descriptor = OpenBound(0x7f000001, 0);
	if (descriptor < 0) {
		return nullptr;
	}
	// Numbers are not reused: a client that returns after being forgotten gets a new flow with new
	// random streams, and datagrams held for its old flow cannot reach it.
	const uint64_t flow = m_qwNextFlow++;
	// The 0 and 1 give the two directions different random streams from the same seed and flow.
	// Effective makes a flow that starts during a blackhole obey it at once.
	m_mappings.push_back({flow, ip, port, descriptor, nowMs,
		zoxNetImpairment(m_options.seed, flow, 0, Effective(m_options.c2s)),
		zoxNetImpairment(m_options.seed, flow, 1, Effective(m_options.s2c))});
	return &m_mappings.back();
}

void zoxNetRelay::Deliver(const mapping_s& mapping, bool toServer, const std::vector<uint8_t>& bytes) {
	const sockaddr_in to = toServer ? SocketAddress(m_options.upstreamIp, m_options.upstreamPort)
									: SocketAddress(mapping.clientIp, mapping.clientPort);
	// Answers leave through the listen socket, so the client sees them come from the address it
	// sent to.
	const int from = toServer ? mapping.descriptor : m_iListen;
	// A full socket buffer loses the datagram, as a network would.
	(void)sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void zoxNetRelay::Carry(mapping_s& mapping, bool toServer, const uint8_t* bytes, size_t length, int64_t nowMs) {
	// Traffic in either direction keeps the flow alive, even a datagram that is then dropped.
	mapping.lastMs = nowMs;
	const netFate_s fate = (toServer ? mapping.c2s : mapping.s2c).Decide();
	for (int32_t i = 0; i < fate.copies; ++i) {
		held_s held;
		held.flow = mapping.flow;
		held.toServer = toServer;
		// Each copy owns its bytes, because the next read overwrites m_buffer.
		held.bytes.assign(bytes, bytes + length);
		// Undelayed datagrams take this path too. Their release time is nowMs, so the ReleaseDue
		// at the end of the same Pump sends them.
		m_held.Push(nowMs + fate.delays[i], std::move(held));
	}
}

void zoxNetRelay::ReleaseDue(int64_t nowMs) {
	held_s held;
	while (m_held.PopDue(nowMs, &held)) {
		// The flow may have been forgotten since: its datagrams go with it.
		if (const mapping_s* mapping = FindFlow(held.flow)) {
			Deliver(*mapping, held.toServer, held.bytes);
		}
	}
}

void zoxNetRelay::ForgetIdle(int64_t nowMs) {
	for (size_t i = 0; i < m_mappings.size();) {
		mapping_s& mapping = m_mappings[i];
		if (nowMs - mapping.lastMs < IDLE_MS) {
			++i;
			continue;
		}
		// Kept so that the totals from Counts do not fall when a flow goes.
		Add(m_forgotten[0], mapping.c2s.Counts());
		Add(m_forgotten[1], mapping.s2c.Counts());
		close(mapping.descriptor);
		// The next mapping moves into place i, so i is not advanced here.
		m_mappings.erase(m_mappings.begin() + static_cast<std::ptrdiff_t>(i));
	}
}

// Does one round of waiting, reading and sending. The result says only whether extra has input or
// has hung up, not whether anything was relayed. nowMs stays fixed throughout, so a datagram that
// falls due during the wait goes out at the next call with a later time.
bool zoxNetRelay::Pump(int64_t nowMs, int waitMs, int extra) {
	if (m_iListen < 0) {
		return false;
	}
	if (!m_held.Empty()) {
		// Shortens the wait to the next release: with nowMs 1000, a release at 1030 and waitMs
		// 100, poll waits 30. An overdue release gives 0.
		const int64_t untilDue = std::max<int64_t>(0, m_held.NextRelease() - nowMs);
		waitMs = static_cast<int>(std::min<int64_t>(waitMs, untilDue));
	}
	std::vector<pollfd> entries;
	entries.reserve(m_mappings.size() + 2);
	entries.push_back({m_iListen, POLLIN, 0});
	for (const mapping_s& mapping : m_mappings) {
		entries.push_back({mapping.descriptor, POLLIN, 0});
	}
	if (extra >= 0) {
		// Must stay the last entry, since its result is read through entries.back().
		entries.push_back({extra, POLLIN, 0});
	}
	// Serves as a wake-up only: once anything is ready, all the relay's sockets are tried. On a
	// timeout or an error reading is skipped, but held datagrams are still released below.
	const int ready = poll(entries.data(), entries.size(), waitMs);
	bool extraReady = false;
	if (ready > 0) {
		if (extra >= 0) {
			// POLLHUP counts as ready so that the caller notices when the other end closes.
			extraReady = (entries.back().revents & (POLLIN | POLLHUP)) != 0;
		}
		// From clients, then from the server; each socket gives what waits
		// now, in order, at most MAX_READS_PER_PUMP so that a flood on one
		// cannot starve the others.
		for (int reads = 0; reads < MAX_READS_PER_PUMP; ++reads) {
			sockaddr_in from{};
			socklen_t size = sizeof(from);
			const ssize_t got = recvfrom(m_iListen, m_buffer.data(), m_buffer.size(), 0,
				reinterpret_cast<sockaddr*>(&from), &size);
			// Only a negative result ends the loop. Zero is a valid empty UDP datagram and is
			// carried like the rest.
			if (got < 0) {
				break;
			}
			if (mapping_s* mapping = MappingFor(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), nowMs)) {
				Carry(*mapping, true, m_buffer.data(), static_cast<size_t>(got), nowMs);
			}
		}
		// The server answers each client's own socket; only what comes from
		// the upstream address is carried back.
		for (size_t i = 0; i < m_mappings.size(); ++i) {
			for (int reads = 0; reads < MAX_READS_PER_PUMP; ++reads) {
				sockaddr_in from{};
				socklen_t size = sizeof(from);
				const ssize_t got = recvfrom(m_mappings[i].descriptor, m_buffer.data(), m_buffer.size(), 0,
					reinterpret_cast<sockaddr*>(&from), &size);
				if (got < 0) {
					break;
				}
				// Other senders are ignored without being counted and do not refresh the mapping's
				// idle time.
				if (ntohl(from.sin_addr.s_addr) == m_options.upstreamIp && ntohs(from.sin_port) == m_options.upstreamPort) {
					Carry(m_mappings[i], false, m_buffer.data(), static_cast<size_t>(got), nowMs);
				}
			}
		}
	}
	// Comes before ForgetIdle so that datagrams due now still find their flow.
	ReleaseDue(nowMs);
	ForgetIdle(nowMs);
	return extraReady;
}

// Changes the stored options as well as the live flows, so clients that appear later get the same
// settings. Datagrams already held keep their release times.
void zoxNetRelay::SetSpec(int directions, const netImpairmentSpec_s& spec) {
	if (directions & RELAY_C2S) {
		m_options.c2s = spec;
	}
	if (directions & RELAY_S2C) {
		m_options.s2c = spec;
	}
	ApplySpecs();
}

void zoxNetRelay::SetBlackhole(bool on) {
	// Kept apart from the specs, so switching it off brings the earlier settings back, and SetSpec
	// cannot lift it.
	m_bBlackhole = on;
	ApplySpecs();
}

void zoxNetRelay::ApplySpecs() {
	for (mapping_s& mapping : m_mappings) {
		mapping.c2s.Set(Effective(m_options.c2s));
		mapping.s2c.Set(Effective(m_options.s2c));
	}
}

// Works on its own copy, so the switch never gets written into m_options.
netImpairmentSpec_s zoxNetRelay::Effective(netImpairmentSpec_s spec) const {
	spec.blackhole = spec.blackhole || m_bBlackhole;
	return spec;
}

// Sums live and forgotten flows. Counting happens when a fate is drawn, so out includes copies
// still held. Any direction other than RELAY_C2S reads as server to client.
netImpairmentCounts_s zoxNetRelay::Counts(relayDirection_e direction) const {
	const bool toServer = direction == RELAY_C2S;
	netImpairmentCounts_s sum = m_forgotten[toServer ? 0 : 1];
	for (const mapping_s& mapping : m_mappings) {
		Add(sum, toServer ? mapping.c2s.Counts() : mapping.s2c.Counts());
	}
	return sum;
}

std::string zoxNetRelay::CountsText() const {
	std::string text;
	for (const relayDirection_e direction : {RELAY_C2S, RELAY_S2C}) {
		const netImpairmentCounts_s counts = Counts(direction);
		// Five counts of at most 20 digits and 37 other characters make 137, so a line always
		// fits.
		char line[200];
		std::snprintf(line, sizeof(line), "RELAY %s in=%llu out=%llu drop=%llu dup=%llu reord=%llu\n",
			direction == RELAY_C2S ? "c2s" : "s2c", static_cast<unsigned long long>(counts.in),
			static_cast<unsigned long long>(counts.out), static_cast<unsigned long long>(counts.drop),
			static_cast<unsigned long long>(counts.dup), static_cast<unsigned long long>(counts.reord));
		text += line;
	}
	return text;
}
