// Replays files through a fuzz target's entry point in the ordinary build,
// so that every seed (and every input a fuzzing run once crashed on, once
// it is added to the seeds) is checked by the tests, under the sanitizers of
// that build, without libFuzzer.
//
// usage: fuzz_replay UNIT PATH...   (UNIT: the target's name, ImageFuzz say;
//                                    a folder stands for every file in it)
#include "framework/zoxRegisterLinked.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzReplayEntry.h"

int main(int argc, char** argv) {
	zox::RegisterLinked();
	if (argc < 2) {
		std::fprintf(stderr, "usage: %s UNIT PATH...\n", argv[0]);
		return 1;
	}
	const fuzzEntry_s* target = kFuzzEntries;
	while (target->unit != nullptr && std::string(target->unit) != argv[1]) {
		++target;
	}
	if (target->unit == nullptr) {
		std::fprintf(stderr, "%s: no such fuzz target\n", argv[1]);
		return 1;
	}
	std::vector<std::filesystem::path> files;
	for (int i = 2; i < argc; ++i) {
		const std::filesystem::path path(argv[i]);
		if (std::filesystem::is_directory(path)) {
			for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
				if (entry.is_regular_file()) {
					files.push_back(entry.path());
				}
			}
		} else if (std::filesystem::is_regular_file(path)) {
			files.push_back(path);
		} else {
			std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
			return 1;
		}
	}
	std::sort(files.begin(), files.end());
	if (files.empty()) {
		std::fprintf(stderr, "no input to replay\n");
		return 1;
	}
	for (const std::filesystem::path& path : files) {
		std::ifstream file(path, std::ios::binary);
		const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.string().c_str(), bytes.size());
		target->entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
	}
	std::fprintf(stderr, "%zu inputs replayed\n", files.size());
	return 0;
}
