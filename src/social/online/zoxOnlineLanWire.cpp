/*
 * Turns a lanDatagram_s into bytes and back, with the same bounds enforced in both directions.
 * Reading walks a cursor over the caller's buffer, while writing appends to a growing vector. Both
 * remember failure instead of stopping at once, so the field lists in the two switches stay free
 * of checks after every step, and one test at the end decides. The order of the calls is the wire
 * layout, so a field added or moved on one side needs the same change on the other.
 */
#include "social/online/zoxOnlineLanWire.h"

#include <cstring>

namespace zoxOnline {

namespace {

constexpr uint8_t kMagic[3] = {'Z', 'X', 'L'};
constexpr size_t HEADER_SIZE = 5;

class zoxLanReader {
public:
	// The cursor starts after the header, so length must be at least HEADER_SIZE, or the
	// subtraction in Left would wrap. ParseLanDatagram checks that before it builds a reader.
	zoxLanReader(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

	bool Failed() const { return !m_error.empty(); }
	const std::string& Error() const { return m_error; }
	size_t Left() const { return m_length - m_at; }
	void Fail(const std::string& why) {
		// The first error wins: later reads of a broken datagram fail as a consequence and must
		// not hide the cause.
		if (m_error.empty()) {
			m_error = why;
		}
	}

	// After a failure this returns 0 without moving, which lets callers read several fields in a
	// row and test once. Big-endian: the bytes 00 00 13 A4 with size 4 give 5028.
	uint64_t Number(size_t size, const char* what) {
		if (Failed()) {
			return 0;
		}
		if (Left() < size) {
			Fail(std::string("cut short in ") + what);
			return 0;
		}
		uint64_t value = 0;
		for (size_t i = 0; i < size; ++i) {
			value = (value << 8) | m_bytes[m_at++];
		}
		return value;
	}
	uint64_t Id(const char* what) {
		const uint64_t id = Number(8, what);
		if (!Failed() && id == 0) {
			Fail(std::string("zero id for ") + what);
		}
		return id;
	}
	std::string Text(const char* what) {
		const size_t length = static_cast<size_t>(Number(1, what));
		if (Failed()) {
			return std::string();
		}
		if (Left() < length) {
			Fail(std::string("cut short in ") + what);
			return std::string();
		}
		std::string text(reinterpret_cast<const char*>(m_bytes + m_at), length);
		m_at += length;
		// The length byte would let a NUL through, yet a C string made from the text would end
		// there, so it is refused.
		if (text.find('\0') != std::string::npos) {
			Fail(std::string("a NUL byte in ") + what);
		}
		return text;
	}
	// Gives 0 on failure, so the loop that follows is never entered: 17 members against a bound of
	// 16 fails here, before any entry is stored.
	size_t Count(size_t most, const char* what) {
		const size_t count = static_cast<size_t>(Number(1, what));
		if (!Failed() && count > most) {
			Fail(std::string("too many ") + what);
		}
		return Failed() ? 0 : count;
	}
	// Into a vector the caller keeps, so a warm one takes a packet without
	// allocating.
	void Rest(std::vector<uint8_t>& into) {
		into.assign(m_bytes + m_at, m_bytes + m_length);
		// Leaves nothing unread, so the trailing-bytes test in ParseLanDatagram passes for
		// packets.
		m_at = m_length;
	}

private:
	const uint8_t* m_bytes;
	size_t m_length;
	size_t m_at = HEADER_SIZE;
	std::string m_error;
};

void ReadLobbyState(zoxLanReader& in, lanDatagram_s& out) {
	out.lobby = in.Id("lobby");
	out.owner = in.Id("owner");
	out.type = static_cast<uint8_t>(in.Number(1, "lobby type"));
	out.limit = static_cast<uint8_t>(in.Number(1, "member limit"));
	const uint64_t joinable = in.Number(1, "joinable");
	if (in.Failed()) {
		return;
	}
	if (out.type > 3) {
		in.Fail("lobby type above 3");
	} else if (out.limit == 0 || out.limit > LAN_MAX_MEMBERS) {
		in.Fail("member limit outside 1-16");
	} else if (joinable > 1) {
		in.Fail("joinable is neither 0 nor 1");
	}
	out.joinable = joinable == 1;
	const size_t members = in.Count(LAN_MAX_MEMBERS, "members");
	// The Failed test ends the loop at the first broken entry. That entry may already be stored,
	// which does no harm because the whole parse then returns false.
	for (size_t i = 0; i < members && !in.Failed(); ++i) {
		const uint64_t id = in.Id("member");
		std::string name = in.Text("member name");
		out.members.emplace_back(id, std::move(name));
	}
	// The count was held only to 16 so far; this compares it with the lobby's own limit, so 5
	// members in a lobby of 4 fail.
	if (!in.Failed() && out.members.size() > out.limit) {
		in.Fail("more members than the limit");
	}
	const size_t data = in.Count(LAN_MAX_DATA, "lobby data");
	for (size_t i = 0; i < data && !in.Failed(); ++i) {
		std::string key = in.Text("lobby data key");
		std::string value = in.Text("lobby data value");
		out.data.emplace_back(std::move(key), std::move(value));
	}
	const size_t memberData = in.Count(LAN_MAX_MEMBER_DATA, "member data");
	for (size_t i = 0; i < memberData && !in.Failed(); ++i) {
		lanMemberData_s entry;
		entry.member = in.Id("member data's member");
		entry.key = in.Text("member data key");
		entry.value = in.Text("member data value");
		out.memberData.push_back(std::move(entry));
	}
}

class zoxLanWriter {
public:
	void Number(uint64_t value, size_t size) {
		// Highest byte first, the mirror of the reader's loop. Only the low size bytes are kept,
		// so values that may not fit need a bound check by the caller.
		for (size_t i = size; i > 0; --i) {
			m_bytes.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
		}
	}
	void Id(uint64_t id) {
		m_bad = m_bad || id == 0;
		Number(id, 8);
	}
	void Text(const std::string& text) {
		// An overlong text still gets written, its length cut to one byte (300 becomes 44), but
		// m_bad makes Done discard the result.
		m_bad = m_bad || text.size() > LAN_MAX_TEXT || text.find('\0') != std::string::npos;
		Number(text.size(), 1);
		m_bytes.insert(m_bytes.end(), text.begin(), text.end());
	}
	void Count(size_t count, size_t most) {
		m_bad = m_bad || count > most;
		Number(count, 1);
	}
	void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
	void Fail() { m_bad = true; }

	std::vector<uint8_t> Done() {
		// The size test is needed even when each count and text is within bounds: 16 data pairs of
		// 255-byte keys and values take 16 * 512 = 8192 bytes, before the header and other fields
		// are added. The bytes are moved out, so a writer is good for one datagram.
		if (m_bad || m_bytes.size() > LAN_MAX_DATAGRAM) {
			return {};
		}
		return std::move(m_bytes);
	}

	std::vector<uint8_t> m_bytes;

private:
	bool m_bad = false;
};

void WriteLobbyState(zoxLanWriter& out, const lanDatagram_s& record) {
	out.Id(record.lobby);
	out.Id(record.owner);
	if (record.type > 3 || record.limit == 0 || record.limit > LAN_MAX_MEMBERS ||
		record.members.size() > record.limit) {
		out.Fail();
	}
	out.Number(record.type, 1);
	out.Number(record.limit, 1);
	out.Number(record.joinable ? 1 : 0, 1);
	out.Count(record.members.size(), LAN_MAX_MEMBERS);
	for (const auto& [id, name] : record.members) {
		out.Id(id);
		out.Text(name);
	}
	out.Count(record.data.size(), LAN_MAX_DATA);
	for (const auto& [key, value] : record.data) {
		out.Text(key);
		out.Text(value);
	}
	out.Count(record.memberData.size(), LAN_MAX_MEMBER_DATA);
	for (const lanMemberData_s& entry : record.memberData) {
		out.Id(entry.member);
		out.Text(entry.key);
		out.Text(entry.value);
	}
}

}

bool ParseLanDatagram(const uint8_t* bytes, size_t length, lanDatagram_s& out, std::string& error) {
	// Cleared rather than replaced: the record's storage is kept for the next.
	out.kind = LAN_QUERY;
	out.nonce = 0;
	out.lobby = out.user = out.owner = 0;
	out.name.clear();
	out.result = out.type = out.limit = 0;
	out.joinable = false;
	out.members.clear();
	out.data.clear();
	out.memberData.clear();
	out.key.clear();
	out.value.clear();
	out.bytes.clear();
	error.clear();
	if (!bytes || length < HEADER_SIZE) {
		error = "shorter than the header";
		return false;
	}
	if (length > LAN_MAX_DATAGRAM) {
		error = "longer than 8192 bytes";
		return false;
	}
	if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0) {
		error = "not a LAN lobby datagram";
		return false;
	}
	if (bytes[3] != LAN_VERSION) {
		error = "version " + std::to_string(bytes[3]) + ", not " + std::to_string(LAN_VERSION);
		return false;
	}
	zoxLanReader in(bytes, length);
	switch (bytes[4]) {
	case LAN_QUERY:
		out.nonce = static_cast<uint32_t>(in.Number(4, "nonce"));
		break;
	case LAN_ANNOUNCE:
		out.nonce = static_cast<uint32_t>(in.Number(4, "nonce"));
		ReadLobbyState(in, out);
		break;
	case LAN_JOIN:
		out.lobby = in.Id("lobby");
		out.user = in.Id("user");
		out.name = in.Text("name");
		break;
	case LAN_ENTERED:
		out.lobby = in.Id("lobby");
		out.result = static_cast<uint8_t>(in.Number(1, "result"));
		if (!in.Failed() && out.result > 3) {
			in.Fail("entry result above 3");
		}
		break;
	case LAN_STATE:
		ReadLobbyState(in, out);
		break;
	case LAN_LEAVE:
		out.lobby = in.Id("lobby");
		out.user = in.Id("user");
		break;
	case LAN_CLOSED:
		out.lobby = in.Id("lobby");
		break;
	case LAN_MEMBERSET:
		out.lobby = in.Id("lobby");
		out.user = in.Id("user");
		out.key = in.Text("key");
		out.value = in.Text("value");
		break;
	case LAN_PACKET:
		out.user = in.Id("sender");
		// A datagram may hold up to 8192 bytes, so the smaller packet bound needs its own test.
		// Zero bytes after the sender is a valid, empty packet.
		if (!in.Failed() && in.Left() > LAN_MAX_PACKET) {
			in.Fail("a packet longer than 4096 bytes");
		}
		if (!in.Failed()) {
			in.Rest(out.bytes);
		}
		break;
	default:
		error = "unknown kind " + std::to_string(bytes[4]);
		return false;
	}
	if (!in.Failed() && in.Left() != 0) {
		in.Fail(std::to_string(in.Left()) + " bytes after the fields");
	}
	if (in.Failed()) {
		error = in.Error();
		return false;
	}
	// Set only on success. After a failure the record says LAN_QUERY and may hold some fields
	// already read, so callers must go by the return value.
	out.kind = static_cast<lanKind_e>(bytes[4]);
	return true;
}

size_t WriteLanPacket(uint64_t from, const uint8_t* bytes, size_t length, uint8_t* out, size_t capacity) {
	// 100 bytes of payload make 5 + 8 + 100 = 113. The sum is trusted only after length passes the
	// LAN_MAX_PACKET test below.
	const size_t total = HEADER_SIZE + 8 + length;
	if (from == 0 || length > LAN_MAX_PACKET || (length > 0 && !bytes) || !out || capacity < total) {
		return 0;
	}
	std::memcpy(out, kMagic, sizeof(kMagic));
	out[3] = LAN_VERSION;
	out[4] = LAN_PACKET;
	for (size_t i = 0; i < 8; ++i) {
		// The sender's id, highest byte first: shifts run from 56 down to 0, matching what Id
		// reads.
		out[HEADER_SIZE + i] = static_cast<uint8_t>(from >> (8 * (7 - i)));
	}
	if (length > 0) {
		std::memcpy(out + HEADER_SIZE + 8, bytes, length);
	}
	return total;
}

std::vector<uint8_t> WriteLanDatagram(const lanDatagram_s& record) {
	zoxLanWriter out;
	out.m_bytes.assign(kMagic, kMagic + sizeof(kMagic));
	out.Number(LAN_VERSION, 1);
	out.Number(record.kind, 1);
	switch (record.kind) {
	case LAN_QUERY:
		out.Number(record.nonce, 4);
		break;
	case LAN_ANNOUNCE:
		out.Number(record.nonce, 4);
		WriteLobbyState(out, record);
		break;
	case LAN_JOIN:
		out.Id(record.lobby);
		out.Id(record.user);
		out.Text(record.name);
		break;
	case LAN_ENTERED:
		out.Id(record.lobby);
		if (record.result > 3) {
			out.Fail();
		}
		out.Number(record.result, 1);
		break;
	case LAN_STATE:
		WriteLobbyState(out, record);
		break;
	case LAN_LEAVE:
		out.Id(record.lobby);
		out.Id(record.user);
		break;
	case LAN_CLOSED:
		out.Id(record.lobby);
		break;
	case LAN_MEMBERSET:
		out.Id(record.lobby);
		out.Id(record.user);
		out.Text(record.key);
		out.Text(record.value);
		break;
	case LAN_PACKET:
		out.Id(record.user);
		if (record.bytes.size() > LAN_MAX_PACKET) {
			out.Fail();
		}
		out.Bytes(record.bytes);
		break;
	default:
		out.Fail();
		break;
	}
	return out.Done();
}

}
