// Writes the fuzz seeds as the fuzzers read them: each target's folder of
// fuzz/seeds copied into the build tree, a NAME.hex file written as the
// bytes of NAME, any other file as it is. The folders beside the seeds'
// (dictionaries, options files) are left where they are. A seed that is
// neither text nor in the text form is refused: no binary file is committed.
//
// usage: hexseeds SEEDS_DIR OUT_DIR        write the seeds' bytes under OUT_DIR
//        hexseeds --encode FILE [COMMENT]  print FILE's bytes in the text form
#include "zoxHexSeed.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string& out) {
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		return false;
	}
	out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	return !file.bad();
}

bool WriteFile(const fs::path& path, const void* data, size_t size) {
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
	file.close();
	return !file.fail();
}

int Encode(const char* path, const char* comment) {
	std::string text;
	if (!ReadFile(path, text)) {
		std::fprintf(stderr, "hexseeds: cannot read %s\n", path);
		return 1;
	}
	const std::vector<uint8_t> bytes(text.begin(), text.end());
	const std::string encoded = zoxHexSeed::Encode(bytes, comment != nullptr ? comment : "");
	std::fwrite(encoded.data(), 1, encoded.size(), stdout);
	return 0;
}

int WriteSeeds(const fs::path& seeds, const fs::path& out) {
	std::error_code error;
	if (!fs::is_directory(seeds, error)) {
		std::fprintf(stderr, "hexseeds: %s is not a folder\n", seeds.string().c_str());
		return 1;
	}
	// Written whole each time, so that a seed taken away does not linger.
	fs::remove_all(out, error);
	if (error) {
		std::fprintf(stderr, "hexseeds: cannot clear %s: %s\n", out.string().c_str(), error.message().c_str());
		return 1;
	}
	std::vector<fs::path> files;
	for (const fs::directory_entry& target : fs::directory_iterator(seeds)) {
		if (!target.is_directory()) {
			continue;
		}
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target.path())) {
			if (entry.is_regular_file()) {
				files.push_back(entry.path());
			}
		}
	}
	std::set<fs::path> written;
	for (const fs::path& source : files) {
		fs::path relative = fs::relative(source, seeds);
		std::string bytes;
		if (!ReadFile(source, bytes)) {
			std::fprintf(stderr, "hexseeds: cannot read %s\n", source.string().c_str());
			return 1;
		}
		if (source.extension() == ".hex") {
			const zoxHexSeed::decoded_s decoded = zoxHexSeed::Decode(bytes);
			if (!decoded.error.empty()) {
				std::fprintf(stderr, "%s: %s\n", source.string().c_str(), decoded.error.c_str());
				return 1;
			}
			bytes.assign(decoded.bytes.begin(), decoded.bytes.end());
			relative.replace_extension();
		} else if (!zoxHexSeed::IsText(bytes)) {
			std::fprintf(stderr, "%s: a binary seed; commit it as %s.hex (hexseeds --encode)\n", source.string().c_str(),
				source.filename().string().c_str());
			return 1;
		}
		// NAME and NAME.hex both would be one seed written twice.
		if (!written.insert(relative).second) {
			std::fprintf(stderr, "hexseeds: %s is given twice (as NAME and NAME.hex)\n", relative.string().c_str());
			return 1;
		}
		const fs::path destination = out / relative;
		fs::create_directories(destination.parent_path(), error);
		if (error || !WriteFile(destination, bytes.data(), bytes.size())) {
			std::fprintf(stderr, "hexseeds: cannot write %s\n", destination.string().c_str());
			return 1;
		}
	}
	return 0;
}

}

int main(int argc, char** argv) {
	if (argc >= 3 && std::string(argv[1]) == "--encode") {
		return Encode(argv[2], argc >= 4 ? argv[3] : nullptr);
	}
	if (argc != 3) {
		std::fprintf(stderr, "usage: hexseeds SEEDS_DIR OUT_DIR\n       hexseeds --encode FILE [COMMENT]\n");
		return 1;
	}
	return WriteSeeds(argv[1], argv[2]);
}
