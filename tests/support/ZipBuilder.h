#pragma once
// Writes zip archives byte by byte for the tests and benchmarks of the zip
// reader and the virtual file system, so that no archive is ever committed.
// Deflated data comes from zlib (raw deflate); every header field can be
// bent to make damaged archives.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

struct zipFixtureEntry_s {
	std::string name;
	std::string data;
	// 0 stored, 8 deflated; any other value is written as stored bytes under that method.
	uint16_t method = 8;
	// Local header with zero CRC and sizes, flag bit 3, and a descriptor after the data.
	bool dataDescriptor = false;
	// Method written in the local header when it should differ from the central one.
	int localMethod = -1;
	// Stored CRC-32 xor this (0: the true CRC).
	uint32_t crcXor = 0;
	// Offset into the written data of one byte to replace (-1: none), and its value.
	int64_t corruptAt = -1;
	uint8_t corruptValue = 0xFF;
	// Compressed size written to both headers, when it should lie (-1: true size).
	int64_t compressedSizeOverride = -1;
	int64_t uncompressedSizeOverride = -1;
	uint32_t dosDateTime = 0x5A8C6B2D; // 2025-04-12 13:25:26
	uint16_t versionMadeBy = 20;
	uint16_t versionNeeded = 20;
	uint16_t flags = 0;
	uint16_t internalAttributes = 0;
	uint32_t externalAttributes = 0;
	std::string extra;
	std::string localExtra;
	// Local header sizes of all ones and a ZIP64 extra field holding the true
	// ones, as streaming writers put on even a small entry; the central
	// record stays classic.
	bool localZip64 = false;
	// Local header offset written in the central record when it should lie (-1: the true one).
	int64_t localOffsetOverride = -1;
	std::string comment;
	int deflateLevel = 6;
};

class ZipBuilder {
public:
	std::vector<zipFixtureEntry_s> entries;
	// Bytes before the archive (a self-extracting prefix); offsets stay
	// relative to the archive's own start.
	std::string prefix;
	std::string comment;
	// End-record comment length written when it should lie (-1: true length).
	int commentLengthOverride = -1;
	// Entry counts written in the end record when they should lie (-1: true count).
	int entryCountOverride = -1;
	// Central records written (-1: all); the end record still counts every entry.
	int centralRecordsWritten = -1;
	// A ZIP64 end record and its locator before the classic end record.
	bool zip64EndRecord = false;

	ZipBuilder& Add(const std::string& name, const std::string& data, uint16_t method = 8) {
		zipFixtureEntry_s entry;
		entry.name = name;
		entry.data = data;
		entry.method = method;
		entries.push_back(entry);
		return *this;
	}
	ZipBuilder& Add(const zipFixtureEntry_s& entry) {
		entries.push_back(entry);
		return *this;
	}

	static std::string Deflate(const std::string& data, int level) {
		z_stream stream{};
		if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
			throw std::runtime_error("deflateInit2 failed");
		}
		std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
		stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
		stream.avail_in = static_cast<uInt>(data.size());
		stream.next_out = reinterpret_cast<Bytef*>(out.data());
		stream.avail_out = static_cast<uInt>(out.size());
		if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
			deflateEnd(&stream);
			throw std::runtime_error("deflate failed");
		}
		out.resize(stream.total_out);
		deflateEnd(&stream);
		return out;
	}

	static uint32_t Crc(const std::string& data) {
		return static_cast<uint32_t>(
			crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
	}

	// Offsets of each entry's central record, relative to the archive's start;
	// filled by Build.
	std::vector<uint64_t> centralPositions;

	std::vector<uint8_t> Build() {
		std::vector<uint8_t> out(prefix.begin(), prefix.end());
		const size_t base = out.size();
		std::vector<uint32_t> localOffsets;
		std::vector<std::string> written;
		for (const zipFixtureEntry_s& entry : entries) {
			std::string data = entry.method == 8 ? Deflate(entry.data, entry.deflateLevel) : entry.data;
			if (entry.corruptAt >= 0 && static_cast<size_t>(entry.corruptAt) < data.size()) {
				data[static_cast<size_t>(entry.corruptAt)] = static_cast<char>(entry.corruptValue);
			}
			written.push_back(data);
			localOffsets.push_back(static_cast<uint32_t>(out.size() - base));
			const uint32_t crc = Crc(entry.data) ^ entry.crcXor;
			const uint32_t compressed = CompressedSize(entry, data);
			const uint32_t uncompressed = UncompressedSize(entry);
			const uint16_t flags = static_cast<uint16_t>(entry.flags | (entry.dataDescriptor ? 0x8 : 0));
			std::string localExtra = entry.localExtra;
			if (entry.localZip64) {
				std::vector<uint8_t> field;
				Put16(field, 0x0001);
				Put16(field, 16);
				Put64(field, uncompressed);
				Put64(field, compressed);
				localExtra.insert(localExtra.begin(), field.begin(), field.end());
			}
			Put32(out, 0x04034b50);
			Put16(out, entry.versionNeeded);
			Put16(out, flags);
			Put16(out, static_cast<uint16_t>(entry.localMethod >= 0 ? entry.localMethod : entry.method));
			Put32(out, entry.dosDateTime);
			Put32(out, entry.dataDescriptor ? 0 : crc);
			Put32(out, entry.dataDescriptor ? 0 : entry.localZip64 ? 0xFFFFFFFFu : compressed);
			Put32(out, entry.dataDescriptor ? 0 : entry.localZip64 ? 0xFFFFFFFFu : uncompressed);
			Put16(out, static_cast<uint16_t>(entry.name.size()));
			Put16(out, static_cast<uint16_t>(localExtra.size()));
			PutBytes(out, entry.name);
			PutBytes(out, localExtra);
			PutBytes(out, data);
			if (entry.dataDescriptor) {
				Put32(out, 0x08074b50);
				Put32(out, crc);
				Put32(out, compressed);
				Put32(out, uncompressed);
			}
		}
		const size_t dirStart = out.size() - base;
		centralPositions.clear();
		const size_t records = centralRecordsWritten < 0 ? entries.size() : static_cast<size_t>(centralRecordsWritten);
		for (size_t i = 0; i < entries.size() && i < records; ++i) {
			const zipFixtureEntry_s& entry = entries[i];
			centralPositions.push_back(out.size() - base);
			const uint16_t flags = static_cast<uint16_t>(entry.flags | (entry.dataDescriptor ? 0x8 : 0));
			Put32(out, 0x02014b50);
			Put16(out, entry.versionMadeBy);
			Put16(out, entry.versionNeeded);
			Put16(out, flags);
			Put16(out, entry.method);
			Put32(out, entry.dosDateTime);
			Put32(out, Crc(entry.data) ^ entry.crcXor);
			Put32(out, CompressedSize(entry, written[i]));
			Put32(out, UncompressedSize(entry));
			Put16(out, static_cast<uint16_t>(entry.name.size()));
			Put16(out, static_cast<uint16_t>(entry.extra.size()));
			Put16(out, static_cast<uint16_t>(entry.comment.size()));
			Put16(out, 0);
			Put16(out, entry.internalAttributes);
			Put32(out, entry.externalAttributes);
			Put32(out, entry.localOffsetOverride >= 0 ? static_cast<uint32_t>(entry.localOffsetOverride)
													  : localOffsets[i]);
			PutBytes(out, entry.name);
			PutBytes(out, entry.extra);
			PutBytes(out, entry.comment);
		}
		const size_t dirSize = out.size() - base - dirStart;
		const uint16_t count =
			static_cast<uint16_t>(entryCountOverride >= 0 ? entryCountOverride : static_cast<int>(entries.size()));
		if (zip64EndRecord) {
			const uint64_t recordStart = out.size() - base;
			Put32(out, 0x06064b50);
			Put64(out, 44);
			Put16(out, 45);
			Put16(out, 45);
			Put32(out, 0);
			Put32(out, 0);
			Put64(out, count);
			Put64(out, count);
			Put64(out, dirSize);
			Put64(out, dirStart);
			Put32(out, 0x07064b50);
			Put32(out, 0);
			Put64(out, recordStart);
			Put32(out, 1);
		}
		Put32(out, 0x06054b50);
		Put16(out, 0);
		Put16(out, 0);
		Put16(out, count);
		Put16(out, count);
		Put32(out, static_cast<uint32_t>(dirSize));
		Put32(out, static_cast<uint32_t>(dirStart));
		Put16(out, static_cast<uint16_t>(commentLengthOverride >= 0 ? commentLengthOverride : comment.size()));
		PutBytes(out, comment);
		return out;
	}

	// Builds and writes the archive to path.
	void WriteTo(const std::string& path) {
		const std::vector<uint8_t> bytes = Build();
		std::FILE* file = std::fopen(path.c_str(), "wb");
		if (!file) {
			throw std::runtime_error("cannot write " + path);
		}
		const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
		std::fclose(file);
		if (written != bytes.size()) {
			throw std::runtime_error("short write to " + path);
		}
	}

	static void Put16(std::vector<uint8_t>& out, uint16_t value) {
		out.push_back(static_cast<uint8_t>(value));
		out.push_back(static_cast<uint8_t>(value >> 8));
	}
	static void Put32(std::vector<uint8_t>& out, uint32_t value) {
		for (int i = 0; i < 4; ++i) {
			out.push_back(static_cast<uint8_t>(value >> (8 * i)));
		}
	}
	static void Put64(std::vector<uint8_t>& out, uint64_t value) {
		for (int i = 0; i < 8; ++i) {
			out.push_back(static_cast<uint8_t>(value >> (8 * i)));
		}
	}
	static void PutBytes(std::vector<uint8_t>& out, const std::string& bytes) {
		out.insert(out.end(), bytes.begin(), bytes.end());
	}

private:
	static uint32_t CompressedSize(const zipFixtureEntry_s& entry, const std::string& data) {
		return static_cast<uint32_t>(entry.compressedSizeOverride >= 0 ? entry.compressedSizeOverride : data.size());
	}
	static uint32_t UncompressedSize(const zipFixtureEntry_s& entry) {
		return static_cast<uint32_t>(
			entry.uncompressedSizeOverride >= 0 ? entry.uncompressedSizeOverride : entry.data.size());
	}
};
