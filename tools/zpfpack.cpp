// zpfpack: packs a folder into a ".zpf" archive (a zip file) that is
// byte-identical on every run over the same files with the same zlib:
// entries in byte order of their names, every entry dated 1980-01-01 00:00,
// no attributes, no extra fields, no comments, deflate level 9 (or stored
// when deflating does not shrink the entry). The archive key that saves and
// network peers compare is made from these headers, so nothing of the
// building machine (times, permissions, directory order) may leak in.
//
// usage: zpfpack --output PACK --root FOLDER [--exclude RELATIVE]... [--add NAME=FILE]...
//   --exclude  a path relative to FOLDER that is not packed (documentation)
//   --add      a file from elsewhere packed under NAME (generated files)
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00:00, the earliest DOS date: time in the low half, date in the high.
constexpr uint32_t FIXED_DOS_DATE_TIME = (((1980 - 1980) << 9) | (1 << 5) | 1) << 16;
constexpr uint16_t VERSION_MADE_BY = 20; // MS-DOS attributes, zip 2.0
constexpr uint16_t VERSION_STORED = 10;
constexpr uint16_t VERSION_DEFLATED = 20;
// What the engine's reader accepts: fewer than 32768 entries, sizes and offsets below 2^31.
constexpr size_t MAX_ENTRIES = 32767;
constexpr uint64_t MAX_OFFSET = 0x7fffffffu;
constexpr size_t MAX_NAME = 511;

struct entry_s {
	std::string name;
	std::string source;
};

[[noreturn]] void Fail(const std::string& message) {
	std::fprintf(stderr, "zpfpack: error: %s\n", message.c_str());
	std::exit(1);
}

void Put16(std::string& out, uint16_t value) {
	out.push_back(static_cast<char>(value & 0xff));
	out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
	for (int i = 0; i < 4; ++i) {
		out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
	}
}

std::string ReadWhole(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		Fail("cannot read " + path);
	}
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Deflate(const std::string& data) {
	z_stream stream{};
	if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
		Fail("deflateInit2 failed");
	}
	std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
	stream.avail_in = static_cast<uInt>(data.size());
	stream.next_out = reinterpret_cast<Bytef*>(out.data());
	stream.avail_out = static_cast<uInt>(out.size());
	if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
		deflateEnd(&stream);
		Fail("deflate failed");
	}
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
}

bool NameIsPortable(const std::string& name) {
	if (name.empty() || name.size() > MAX_NAME || name[0] == '/') {
		return false;
	}
	size_t start = 0;
	while (start <= name.size()) {
		const size_t end = std::min(name.find('/', start), name.size());
		const std::string part = name.substr(start, end - start);
		if (part.empty() || part == "." || part == "..") {
			return false;
		}
		start = end + 1;
	}
	return name.find('\\') == std::string::npos;
}

struct options_s {
	std::string output;
	std::string root;
	std::set<std::string> excluded;
	// Packed name -> file.
	std::map<std::string, std::string> added;
};

options_s ReadOptions(int argc, char** argv, const char* usage) {
	options_s options;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		if (i + 1 >= argc) {
			Fail("missing value after " + arg);
		}
		const std::string value = argv[++i];
		if (arg == "--output") {
			options.output = value;
		} else if (arg == "--root") {
			options.root = value;
		} else if (arg == "--exclude") {
			options.excluded.insert(value);
		} else if (arg == "--add") {
			const size_t equals = value.find('=');
			if (equals == std::string::npos || equals == 0) {
				Fail("--add wants NAME=FILE, not " + value);
			}
			options.added[value.substr(0, equals)] = value.substr(equals + 1);
		} else {
			Fail("unknown argument " + arg);
		}
	}
	if (options.output.empty() || options.root.empty()) {
		std::fputs(usage, stderr);
		Fail("--output and --root are both needed");
	}
	return options;
}

// The root's files and the added ones, in the order they are packed, each
// name checked.
std::vector<entry_s> ListEntries(const options_s& options) {
	std::vector<entry_s> entries;
	std::error_code error;
	for (fs::recursive_directory_iterator it(options.root, error), end; !error && it != end; it.increment(error)) {
		if (!it->is_regular_file()) {
			continue;
		}
		const std::string name = fs::relative(it->path(), options.root).generic_string();
		if (options.excluded.count(name) == 0) {
			entries.push_back({name, it->path().string()});
		}
	}
	if (error) {
		Fail("cannot walk " + options.root + ": " + error.message());
	}
	for (const auto& [name, source] : options.added) {
		entries.push_back({name, source});
	}
	// Byte order of the names: the same on every machine and file system.
	std::sort(entries.begin(), entries.end(), [](const entry_s& a, const entry_s& b) { return a.name < b.name; });
	for (size_t i = 0; i < entries.size(); ++i) {
		if (!NameIsPortable(entries[i].name)) {
			Fail("entry name \"" + entries[i].name + "\" cannot be packed");
		}
		if (i > 0 && entries[i].name == entries[i - 1].name) {
			Fail("two entries are named " + entries[i].name);
		}
	}
	if (entries.size() > MAX_ENTRIES) {
		Fail("more than 32767 entries");
	}
	return entries;
}

// The entry's local header and data onto the archive, its record onto the
// central directory.
void PackEntry(const entry_s& entry, std::string& archive, std::string& directory) {
	const std::string data = ReadWhole(entry.source);
	if (data.size() > MAX_OFFSET) {
		Fail(entry.name + " is 2 GiB or more");
	}
	const uint32_t crc =
		static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
	std::string packed = Deflate(data);
	uint16_t method = 8;
	if (packed.size() >= data.size()) {
		packed = data;
		method = 0;
	}
	const uint16_t versionNeeded = method == 8 ? VERSION_DEFLATED : VERSION_STORED;
	const uint64_t localOffset = archive.size();
	if (localOffset + 30 + entry.name.size() + packed.size() > MAX_OFFSET) {
		Fail("the pack would reach 2 GiB");
	}

	Put32(archive, 0x04034b50);
	Put16(archive, versionNeeded);
	Put16(archive, 0);
	Put16(archive, method);
	Put32(archive, FIXED_DOS_DATE_TIME);
	Put32(archive, crc);
	Put32(archive, static_cast<uint32_t>(packed.size()));
	Put32(archive, static_cast<uint32_t>(data.size()));
	Put16(archive, static_cast<uint16_t>(entry.name.size()));
	Put16(archive, 0);
	archive += entry.name;
	archive += packed;

	Put32(directory, 0x02014b50);
	Put16(directory, VERSION_MADE_BY);
	Put16(directory, versionNeeded);
	Put16(directory, 0);
	Put16(directory, method);
	Put32(directory, FIXED_DOS_DATE_TIME);
	Put32(directory, crc);
	Put32(directory, static_cast<uint32_t>(packed.size()));
	Put32(directory, static_cast<uint32_t>(data.size()));
	Put16(directory, static_cast<uint16_t>(entry.name.size()));
	Put16(directory, 0); // extra field
	Put16(directory, 0); // comment
	Put16(directory, 0); // disk
	Put16(directory, 0); // internal attributes
	Put32(directory, 0); // external attributes
	Put32(directory, static_cast<uint32_t>(localOffset));
	directory += entry.name;
}

// The central directory and its end record after the entries.
void CloseArchive(std::string& archive, const std::string& directory, size_t entryCount) {
	const uint64_t directoryOffset = archive.size();
	if (directoryOffset + directory.size() > MAX_OFFSET) {
		Fail("the pack would reach 2 GiB");
	}
	archive += directory;
	Put32(archive, 0x06054b50);
	Put16(archive, 0);
	Put16(archive, 0);
	Put16(archive, static_cast<uint16_t>(entryCount));
	Put16(archive, static_cast<uint16_t>(entryCount));
	Put32(archive, static_cast<uint32_t>(directory.size()));
	Put32(archive, static_cast<uint32_t>(directoryOffset));
	Put16(archive, 0);
}

// Written aside and renamed, so a failed run never leaves half a pack.
void WriteWhole(const std::string& output, const std::string& archive) {
	const std::string partial = output + ".part";
	// A mod goes into a mods/ folder that the player may not have made yet.
	if (fs::path(output).has_parent_path()) {
		std::error_code ignored;
		fs::create_directories(fs::path(output).parent_path(), ignored);
	}
	{
		std::ofstream out(partial, std::ios::binary | std::ios::trunc);
		out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
		if (!out) {
			Fail("cannot write " + partial);
		}
	}
	std::error_code error;
	fs::rename(partial, output, error);
	if (error) {
		Fail("cannot rename " + partial + " to " + output + ": " + error.message());
	}
}

}

const char* const kUsage =
	"usage: zpfpack --output PACK --root FOLDER [--exclude RELATIVE]... [--add NAME=FILE]...\n"
	"  --output   the archive to write (a mod: NAME.zpf)\n"
	"  --root     the folder packed: its files keep their paths below it (levels/..., defs/...)\n"
	"  --exclude  a path relative to FOLDER that is not packed (documentation)\n"
	"  --add      a file from elsewhere packed under NAME (generated files)\n";

int main(int argc, char** argv) {
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	const options_s options = ReadOptions(argc, argv, kUsage);
	const std::vector<entry_s> entries = ListEntries(options);
	std::string archive;
	std::string directory;
	for (const entry_s& entry : entries) {
		PackEntry(entry, archive, directory);
	}
	CloseArchive(archive, directory, entries.size());
	WriteWhole(options.output, archive);
	std::printf("zpfpack: %s: %zu entries, %zu bytes\n", options.output.c_str(), entries.size(), archive.size());
	return 0;
}
