// The direct UDP transport against bare sendto and recvfrom on the same
// loopback in the same run: each pass carries 100,000 datagrams of 1200
// bytes from one socket to another, BATCH sent then BATCH received so that
// no socket buffer overflows. The bare loop runs first; the transport's
// run reports speed_vs_reference (the bare loop's time over its own: 1.0
// is as fast, the aim is at least 1/1.2). Processor time of the thread,
// system calls included. A datagram that does not arrive whole is reported
// as an error.
#include "network/zoxNetworkUDP.h"
#include "network/zoxNetworkUDPBSD.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace NetworkUDPBench {

namespace {

constexpr int DATAGRAMS = 100000;
// Divides DATAGRAMS evenly, 100000 / 32 = 3125 batches. With 33 a pass would send 3031 batches,
// 100023 datagrams, more than Measure counts.
constexpr int BATCH = 32;
constexpr int WAIT_MS = 1000;

// Shared by the two benchmarks; zero means the bare loop has not run, and then no ratio is
// reported.
double& ReferenceSeconds() {
	static double seconds = 0.0;
	return seconds;
}

// The body must carry one full pass of DATAGRAMS, since the item and byte totals are worked out
// from the iterations alone. A bare time of 3.0 s against 3.6 s for the transport reports 0.83.
template <typename Body>
void Measure(benchmark::State& state, bool isReference, Body body) {
	const double seconds = TimePasses(state, body);
	if (isReference) {
		ReferenceSeconds() = seconds;
	} else if (ReferenceSeconds() > 0.0) {
		state.counters["speed_vs_reference"] = ReferenceSeconds() / seconds;
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * DATAGRAMS);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * DATAGRAMS * MAX_DATAGRAM);
}

bool WaitReadable(int descriptor) {
	pollfd entry{descriptor, POLLIN, 0};
	// A timeout gives 0 and a failure -1, so both count as nothing to read.
	return poll(&entry, 1, WAIT_MS) == 1;
}

int OpenRaw() {
	// Non-blocking, so reading an empty queue returns at once and the caller decides whether to
	// wait.
	const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
	sockaddr_in local{};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// The port is left at zero, so the system picks a free one; PortOf then reads it back.
	bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
	return descriptor;
}

uint16_t PortOf(int descriptor) {
	sockaddr_in local{};
	socklen_t size = sizeof(local);
	getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &size);
	return ntohs(local.sin_port);
}

void BM_NetworkUDP_BareSendtoRecvfrom(benchmark::State& state) {
	const int sender = OpenRaw();
	const int receiver = OpenRaw();
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	to.sin_port = htons(PortOf(receiver));
	uint8_t out[MAX_DATAGRAM];
	uint8_t in[MAX_DATAGRAM];
	std::memset(out, 0x5a, sizeof(out));
	int64_t lost = 0;
	Measure(state, true, [&] {
		for (int sent = 0; sent < DATAGRAMS; sent += BATCH) {
			for (int i = 0; i < BATCH; ++i) {
				// Numbers the datagram within its batch. The final comparison skips this byte
				// because it changes with every send.
				out[0] = static_cast<uint8_t>(i);
				sendto(sender, out, sizeof(out), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
			}
			// Only a whole datagram advances i. On anything else the loop waits for the socket and
			// tries again.
			for (int i = 0; i < BATCH;) {
				sockaddr_in from{};
				socklen_t size = sizeof(from);
				const ssize_t got = recvfrom(receiver, in, sizeof(in), 0, reinterpret_cast<sockaddr*>(&from), &size);
				if (got == MAX_DATAGRAM) {
					++i;
				} else if (!WaitReadable(receiver)) {
					// After a full wait without data the rest of the batch is given up: with 30 of
					// 32 received, 2 are added. The next batch still runs.
					lost += BATCH - i;
					break;
				}
			}
			benchmark::DoNotOptimize(in);
		}
	});
	// By now in holds the last datagram received, so this compares its contents once, outside the
	// timed passes.
	if (lost != 0 || std::memcmp(in + 1, out + 1, sizeof(in) - 1) != 0) {
		state.SkipWithError("datagrams were lost or arrived changed");
	}
	close(sender);
	close(receiver);
}
// The fixed count gives both benchmarks the same three passes, and this one is registered first so
// that its time is there for the other to divide by.
BENCHMARK(BM_NetworkUDP_BareSendtoRecvfrom)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NetworkUDP_zoxNetworkUDPBSD(benchmark::State& state) {
	zoxNetworkUDPBSD udp;
	std::unique_ptr<zoxNetworkSocket> sender(udp.OpenSocket(0));
	std::unique_ptr<zoxNetworkSocket> receiver(udp.OpenSocket(0));
	if (!sender || !receiver) {
		state.SkipWithError("no sockets");
		return;
	}
	// The port and the descriptor are reached through the BSD socket type, which is what this
	// transport opens.
	auto* const bound = static_cast<zoxNetworkSocketBSD*>(receiver.get());
	std::unique_ptr<zoxNetworkPacket> out(udp.InitPacket());
	std::unique_ptr<zoxNetworkPacket> in(udp.InitPacket());
	std::memset(out->GetData(), 0x5a, MAX_DATAGRAM);
	out->SetLen(MAX_DATAGRAM);
	// The address is passed in host order, so unlike the bare loop there is no htonl here.
	out->SetAddress(netAddress_t::FromHostOrder(INADDR_LOOPBACK, bound->LocalPort()));
	int64_t lost = 0;
	Measure(state, false, [&] {
		for (int sent = 0; sent < DATAGRAMS; sent += BATCH) {
			for (int i = 0; i < BATCH; ++i) {
				out->GetData()[0] = static_cast<uint8_t>(i);
				// The same two packets serve every pass, so creating them is not timed. The send
				// and receive steps mirror the bare loop, leaving the transport's own cost as the
				// difference.
				sender->SendPacket(out.get(), 0);
			}
			for (int i = 0; i < BATCH;) {
				if (receiver->RecievePacket(in.get()) == MAX_DATAGRAM) {
					++i;
				} else if (!WaitReadable(bound->Descriptor())) {
					lost += BATCH - i;
					break;
				}
			}
			benchmark::DoNotOptimize(in->GetData());
		}
	});
	if (lost != 0 || std::memcmp(in->GetData() + 1, out->GetData() + 1, MAX_DATAGRAM - 1) != 0) {
		state.SkipWithError("datagrams were lost or arrived changed");
	}
}
BENCHMARK(BM_NetworkUDP_zoxNetworkUDPBSD)->Iterations(3)->Unit(benchmark::kMillisecond);

}

}
