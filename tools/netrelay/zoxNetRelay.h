#pragma once
/*
  zoxNetRelay: a loopback UDP relay between game instances that impairs what
  it carries (zoxNetImpairment), for runs of two or more programs. Clients
  send to its listen socket; each client address gets a socket of its own
  towards the upstream server, so the server sees one peer per client, and
  whatever the server sends to that socket goes back to the client. Client
  to server is one direction of the client's flow, server to client the
  other; flows are numbered from 0 in the order clients first appear, so a
  run that sends the same datagrams in the same order sees the same fates.
  A mapping idle for IDLE_MS is forgotten. Only 127.0.0.0/8 is relayed to.

  The relay never sleeps on its own: Pump waits on its sockets at most as
  long as it is told and is given the time, so the program drives it with
  a clock and a test drives it datagram by datagram.

  Threads: one.
*/
#include "zoxNetImpairment.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct netRelayOptions_s {
	uint32_t listenIp = 0x7f000001;
	uint16_t listenPort = 0;
	uint32_t upstreamIp = 0x7f000001;
	uint16_t upstreamPort = 0;
	uint64_t seed = 0;
	netImpairmentSpec_s c2s;
	netImpairmentSpec_s s2c;
	// "--help" anywhere: the rest is not looked at, the program prints
	// RELAY_USAGE and ends.
	bool help = false;
};

// What "--help" prints.
extern const char* const RELAY_USAGE;

// Reads "--listen A:P --upstream A:P [--seed S] [--c2s SPEC] [--s2c SPEC]"
// (addresses dotted IPv4 text), or "--help"; false with a message naming
// the argument.
bool ParseRelayArguments(int count, const char* const* arguments, netRelayOptions_s* out, std::string* error);

enum relayDirection_e { RELAY_C2S = 1, RELAY_S2C = 2, RELAY_BOTH = 3 };

// One line of the relay program's input: "set c2s|s2c|both SPEC",
// "blackhole on|off", "stats", "quit"; an empty line is NONE. Anything else
// is ERROR with the message in `error`.
struct relayCommand_s {
	enum kind_e { NONE, SET, BLACKHOLE, STATS, QUIT, ERROR } kind = NONE;
	int directions = 0;
	netImpairmentSpec_s spec;
	bool on = false;
	std::string error;
};
relayCommand_s ParseRelayCommand(std::string_view line);

class zoxNetRelay {
public:
	static constexpr int64_t IDLE_MS = 60000;
	static constexpr int32_t MAX_DATAGRAM_BYTES = 65536;
	static constexpr int32_t MAX_READS_PER_PUMP = 1024;

	zoxNetRelay() = default;
	~zoxNetRelay();
	zoxNetRelay(const zoxNetRelay&) = delete;
	zoxNetRelay& operator=(const zoxNetRelay&) = delete;

	// Binds the listen socket; false with a message when it cannot, or when
	// the upstream lies outside 127.0.0.0/8.
	bool Open(const netRelayOptions_s& options, std::string* error);
	uint16_t ListenPort() const;

	// Waits at most waitMs (less when a held datagram falls due) for
	// datagrams on the relay's sockets, and on `extra` when it is not -1;
	// carries what came and releases what is due at nowMs. Answers whether
	// `extra` is readable.
	bool Pump(int64_t nowMs, int waitMs, int extra = -1);

	// New settings for new and existing flows of the directions.
	void SetSpec(int directions, const netImpairmentSpec_s& spec);
	// Loses everything both ways while on, whatever the settings; new
	// settings do not lift it.
	void SetBlackhole(bool on);
	// Counts over every flow, living or forgotten.
	netImpairmentCounts_s Counts(relayDirection_e direction) const;
	// "RELAY c2s in=.. out=.. drop=.. dup=.. reord=..\n" and the s2c line.
	std::string CountsText() const;
	size_t FlowCount() const { return m_mappings.size(); }

private:
	struct mapping_s {
		uint64_t flow;
		uint32_t clientIp;
		uint16_t clientPort;
		int descriptor;
		int64_t lastMs;
		zoxNetImpairment c2s;
		zoxNetImpairment s2c;
	};
	struct held_s {
		uint64_t flow = 0;
		bool toServer = false;
		std::vector<uint8_t> bytes;
	};

	mapping_s* FindFlow(uint64_t flow);
	mapping_s* MappingFor(uint32_t ip, uint16_t port, int64_t nowMs);
	void Carry(mapping_s& mapping, bool toServer, const uint8_t* bytes, size_t length, int64_t nowMs);
	void Deliver(const mapping_s& mapping, bool toServer, const std::vector<uint8_t>& bytes);
	void ReleaseDue(int64_t nowMs);
	void ForgetIdle(int64_t nowMs);
	void ApplySpecs();
	netImpairmentSpec_s Effective(netImpairmentSpec_s spec) const;

	netRelayOptions_s m_options;
	int m_iListen = -1;
	bool m_bBlackhole = false;
	uint64_t m_qwNextFlow = 0;
	std::vector<mapping_s> m_mappings;
	zoxNetDelayLine<held_s> m_held;
	netImpairmentCounts_s m_forgotten[2];
	std::vector<uint8_t> m_buffer;
};
