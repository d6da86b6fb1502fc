// Feeds arbitrary bytes to the readers of the reliable channel: the bundle
// reader against a receiver's last run sequence, and the acknowledgement
// reader. Input: four bytes of that sequence (most significant first),
// then what follows a bundle's type byte.
//
// A bundle read as whole keeps only entries inside the receiver's window,
// each lying inside the bytes given and no longer than a slot, in order;
// a second reader built on the packet buffer's own reads finds the same
// entries and the same verdict.
#include "network/zoxNetworkReliable.h"
#include "network/zoxPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ReliableFuzz {

namespace {

namespace reliable = zoxNetworkReliable;

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

// The same reading, entry by entry through zoxPacket.
reliable::result_e ReadThroughPacket(const uint8_t* bytes, int32_t n, int32_t received, reliable::bundle_s& out) {
	out.count = 0;
	zoxPacket packet(reliable::SLOT_SIZE);
	if (!packet.CopyFrom(bytes, n)) {
		return reliable::READ_MALFORMED;
	}
	while (packet.Remaining() > 0) {
		const int32_t sequence = packet.Readint32();
		const uint64_t length = packet.Read7bitEncode();
		if (packet.Error()) {
			out.count = 0;
			return reliable::READ_MALFORMED;
		}
		if (static_cast<int64_t>(sequence) - received > reliable::WINDOW) {
			out.count = 0;
			return reliable::READ_TOO_FAR;
		}
		if (length > static_cast<uint64_t>(packet.Remaining())) {
			out.count = 0;
			return reliable::READ_MALFORMED;
		}
		if (sequence > received) {
			reliable::entry_s& entry = out.entries[out.count++];
			entry.sequence = sequence;
			entry.offset = packet.Position();
			entry.length = static_cast<int32_t>(length);
		}
		packet.NullRead(static_cast<int32_t>(length));
	}
	return reliable::READ_OK;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size < 4) {
		return 0;
	}
	const int32_t received = static_cast<int32_t>((static_cast<uint32_t>(data[0]) << 24) |
		(static_cast<uint32_t>(data[1]) << 16) | (static_cast<uint32_t>(data[2]) << 8) | data[3]);
	const uint8_t* bytes = data + 4;
	const int32_t n = size - 4 > 4096 ? 4096 : static_cast<int32_t>(size - 4);

	auto read = std::make_unique<reliable::bundle_s>();
	const reliable::result_e result = reliable::ReadBundle(bytes, n, received, *read);
	if (n > reliable::SLOT_SIZE) {
		Check(result == reliable::READ_MALFORMED && read->count == 0);
		return 0;
	}
	auto again = std::make_unique<reliable::bundle_s>();
	Check(ReadThroughPacket(bytes, n, received, *again) == result);
	Check(again->count == read->count);
	if (result != reliable::READ_OK) {
		Check(read->count == 0);
	}
	int32_t end = 0;
	for (int32_t i = 0; i < read->count; ++i) {
		const reliable::entry_s& entry = read->entries[i];
		Check(entry.sequence > received);
		Check(static_cast<int64_t>(entry.sequence) - received <= reliable::WINDOW);
		Check(entry.offset >= end + 5 && entry.length >= 0 && entry.length <= reliable::SLOT_SIZE);
		Check(entry.offset + entry.length <= n);
		end = entry.offset + entry.length;
		Check(again->entries[i].sequence == entry.sequence && again->entries[i].offset == entry.offset &&
			again->entries[i].length == entry.length);
	}

	reliable::ack_s acknowledged;
	Check(reliable::ReadAck(bytes, n, acknowledged) == (n >= 4 && n - 4 <= reliable::HELD_BYTES));
	Check(acknowledged.heldBytes >= 0 && acknowledged.heldBytes <= reliable::HELD_BYTES);
	Check(!acknowledged.Holds(acknowledged.sequence));
	return 0;
}

} // namespace ReliableFuzz
