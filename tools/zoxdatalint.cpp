// zoxdatalint: checks a data pack the way the engine will read it, so that a
// content mistake is a build error with a file and line instead of a fatal
// error (or a silently ignored line) at run time.
//
// The pack is mounted through the engine's own virtual file system and every
// entry is read back whole (CRC-32 included). Then, by kind:
// - every name: an extension (the listing takes a name without "." as a
//   folder), no leading ".", no name differing from another only in case
//   (opening ignores case, so one would hide the other), nothing that could
//   leave the data root;
// - text (.cfg, .txt): UTF-8 without zero bytes;
// - console scripts (.cfg): not empty (an empty script reads as a missing
//   one); only printable bytes, since the command executor drops the rest
//   without a word; no comment syntax ("//" or "#" lines would run as
//   commands); every line through the engine's command tokeniser (with every
//   command's handler disarmed), whose reports of an open quote or an
//   over-long command are errors;
//   "autoexec.cfg" holds no command, since it runs after the "+" settings;
// - "gameControllerDB.txt": SDL mapping lines (GUID of 32 hexadecimal digits,
//   a name, "key:value" fields with a platform);
// - images (.tga, .bmp, .png): decoded by the engine's own readers, which the
//   texture loader uses; a damaged or unsupported picture would draw as the
//   checkerboard or end the program;
// - sound samples (.wav): read by the sound device's own reader, which finds
//   chunks only at four-byte offsets and takes 1-2 channels of 8 or 16 bits;
//   a refused sample would never play;
// - demo recordings (.demo): walked whole by the demo reader; a damaged one
//   would end its playback early.
//
// usage: zoxdatalint PACK [--source-root FOLDER]
//   With a source root, messages name the source file (FOLDER/entry) when it exists.
#include "audio/zoxAudioWave.h"
#include "core/zoxCommand.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxTaggedMemory.h"
#include "core/zoxZipFile.h"
#include "framework/zoxArray.h"
#include "game/zoxMorvaneDemoFile.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxImageReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the engine's warnings for the checks instead of printing them.
class lintApp_t : public zoxPlatformApp {
public:
	std::vector<std::string> warnings;

	void LowLevelPrint(const char* text) override {}
	void WarningVA(const char* fmt, va_list args) override {
		char text[4096];
		std::vsnprintf(text, sizeof(text), fmt, args);
		warnings.emplace_back(text);
	}
	[[noreturn]] void Error(const char* fmt, ...) override {
		va_list args;
		va_start(args, fmt);
		std::fprintf(stderr, "zoxdatalint: error: ");
		std::vfprintf(stderr, fmt, args);
		std::fprintf(stderr, "\n");
		va_end(args);
		std::exit(1);
	}
};

lintApp_t g_app;

// Scripts are tokenised, never run: every registered command's handler is
// replaced by this one, so a "quit" or "exec" in a script cannot act inside
// the lint. (Variables named by a script are still set, in this process only.)
void IgnoreCommand() {}

void DisarmCommands() {
	for (zoxCommandItem* item = zox::cCommands->GetFunctions(); item; item = item->m_pNext) {
		item->m_pfnHandler = &IgnoreCommand;
	}
}
int g_errors = 0;
std::string g_pack;
std::string g_sourceRoot;

std::string Where(const std::string& entry) {
	if (!g_sourceRoot.empty()) {
		const fs::path source = fs::path(g_sourceRoot) / entry;
		if (fs::exists(source)) {
			return source.string();
		}
	}
	return g_pack + ":" + entry;
}

void Report(const std::string& entry, int line, const std::string& message) {
	if (line > 0) {
		std::fprintf(stderr, "%s:%d: error: %s\n", Where(entry).c_str(), line, message.c_str());
	} else {
		std::fprintf(stderr, "%s: error: %s\n", Where(entry).c_str(), message.c_str());
	}
	++g_errors;
}

bool EndsWith(const std::string& text, const char* suffix) {
	const size_t length = std::strlen(suffix);
	return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

std::string Lower(std::string text) {
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c - 'A' + 'a');
		}
	}
	return text;
}

std::vector<std::string> Lines(const std::string& text) {
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos) {
			end = text.size();
		}
		std::string line = text.substr(start, end - start);
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		lines.push_back(line);
		start = end + 1;
	}
	return lines;
}

// ---------------------------------------------------------------------------
// Checks

void CheckName(const std::string& name, std::map<std::string, std::string>& byLowerName) {
	const std::string fileName = name.substr(name.find_last_of('/') + 1);
	if (!zoxPakFileLocal::IsSafeName(name.c_str())) {
		Report(name, 0, "the name leaves the data root");
	}
	if (name[0] == '.' || fileName[0] == '.') {
		Report(name, 0, "names beginning with \".\" are hidden from every listing");
	}
	if (fileName.find('.') == std::string::npos) {
		Report(name, 0, "the name has no extension: the file system lists such a name as a folder");
	}
	const auto [existing, added] = byLowerName.emplace(Lower(name), name);
	if (!added) {
		Report(name, 0,
			"differs only in case from \"" + existing->second + "\": opening ignores case, so one hides the other");
	}
}

void CheckUtf8(const std::string& name, const std::string& text) {
	int line = 1;
	for (size_t i = 0; i < text.size();) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (c == '\n') {
			++line;
		}
		if (c == 0) {
			Report(name, line, "zero byte in a text file");
			return;
		}
		int extra = 0;
		if (c >= 0xF0 && c <= 0xF4) {
			extra = 3;
		} else if (c >= 0xE0) {
			extra = 2;
		} else if (c >= 0xC2 && c < 0xE0) {
			extra = 1;
		} else if (c >= 0x80) {
			Report(name, line, "not UTF-8 text");
			return;
		}
		if (extra > 0 && i + extra >= text.size()) {
			Report(name, line, "not UTF-8 text (cut sequence)");
			return;
		}
		for (int k = 1; k <= extra; ++k) {
			if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
				Report(name, line, "not UTF-8 text");
				return;
			}
		}
		i += 1 + extra;
	}
}

void CheckConsoleScript(const std::string& name, const std::string& text) {
	if (text.empty()) {
		Report(name, 0, "empty script: an empty configuration file reads as a missing one (one empty line is enough)");
		return;
	}
	const bool autoexec = Lower(name.substr(name.find_last_of('/') + 1)) == "autoexec.cfg";
	const std::vector<std::string> lines = Lines(text);
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string& line = lines[i];
		const int number = static_cast<int>(i) + 1;
		bool printable = true;
		for (char c : line) {
			const unsigned char byte = static_cast<unsigned char>(c);
			if (byte < 32 || byte >= 127) {
				printable = false;
			}
		}
		if (!printable) {
			Report(name, number, "tabs, control bytes and non-ASCII bytes are dropped by the command executor");
			continue;
		}
		const size_t first = line.find_first_not_of(' ');
		if (first == std::string::npos) {
			continue;
		}
		if (line.compare(first, 2, "//") == 0 || line[first] == '#') {
			Report(name, number, "console scripts have no comment syntax; document the script elsewhere");
			continue;
		}
		if (autoexec) {
			Report(name, number,
				"autoexec.cfg runs after the \"+\" command-line settings and must not override them: it holds no "
				"command");
			continue;
		}
		// The engine's own tokeniser reads the line; an open quote or an
		// over-long command is reported by it and abandons the rest.
		g_app.warnings.clear();
		zox::cCommands->Execute(line.c_str());
		for (const std::string& warning : g_app.warnings) {
			if (warning.find("incomplete quote") != std::string::npos ||
				warning.find("too long") != std::string::npos) {
				std::string message = warning;
				while (!message.empty() && message.back() == '\n') {
					message.pop_back();
				}
				Report(name, number, message);
			}
		}
	}
}

bool IsHex(const std::string& text) {
	for (char c : text) {
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
			return false;
		}
	}
	return true;
}

void CheckControllerDatabase(const std::string& name, const std::string& text) {
	const std::vector<std::string> lines = Lines(text);
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string& line = lines[i];
		const int number = static_cast<int>(i) + 1;
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::vector<std::string> fields;
		size_t start = 0;
		while (start <= line.size()) {
			const size_t end = std::min(line.find(',', start), line.size());
			fields.push_back(line.substr(start, end - start));
			start = end + 1;
		}
		if (fields.size() < 3 || fields[0].size() != 32 || !IsHex(fields[0])) {
			Report(name, number, "a mapping begins with a GUID of 32 hexadecimal digits and a name");
			continue;
		}
		if (fields[1].empty()) {
			Report(name, number, "the mapping has no controller name");
		}
		bool platform = false;
		for (size_t f = 2; f < fields.size(); ++f) {
			if (fields[f].empty()) {
				continue;
			}
			const size_t colon = fields[f].find(':');
			if (colon == std::string::npos || colon == 0 || colon + 1 == fields[f].size()) {
				Report(name, number, "field \"" + fields[f] + "\" is not key:value");
			}
			platform = platform || fields[f].compare(0, 9, "platform:") == 0;
		}
		if (!platform) {
			Report(name, number, "the mapping names no platform (platform:Linux, ...)");
		}
	}
}

}

int main(int argc, char** argv) {
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--source-root") == 0 && i + 1 < argc) {
			g_sourceRoot = argv[++i];
		} else if (g_pack.empty()) {
			g_pack = argv[i];
		} else {
			std::fprintf(stderr, "usage: zoxdatalint PACK [--source-root FOLDER]\n");
			return 2;
		}
	}
	if (g_pack.empty()) {
		std::fprintf(stderr, "usage: zoxdatalint PACK [--source-root FOLDER]\n");
		return 2;
	}

	std::ifstream in(g_pack, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (!in.good() && !in.eof()) {
		std::fprintf(stderr, "zoxdatalint: error: cannot read %s\n", g_pack.c_str());
		return 1;
	}
	zoxArray<zoxZipFile::entry_s> entries;
	const int directory = zoxZipFile::ReadDirectory(bytes.data(), bytes.size(), entries);
	if (directory != UNZ_OK) {
		std::fprintf(stderr, "%s: error: the archive's directory cannot be read (error %d)\n", g_pack.c_str(),
			directory);
		return 1;
	}

	// Mounted exactly as the game mounts its base archive.
	const fs::path packPath = fs::absolute(g_pack);
	const std::string folder = packPath.parent_path().string();
	const std::string fileName = packPath.filename().string();
	const char* arguments[] = {"zoxdatalint", "-basepath", folder.c_str()};
	g_app.m_iArgc = 3;
	g_app.m_ppArgv = arguments;
	zoxPlatform::cApp = &g_app;
	DisarmCommands();
	zox::cPakFiles->Init();
	zox::cPakFiles->LoadZipFile(fileName.c_str(), true);

	std::map<std::string, std::string> byLowerName;
	for (const zoxZipFile::entry_s& entry : entries) {
		const std::string name = entry.name.c_str();
		CheckName(name, byLowerName);
		uint8_t* buffer = nullptr;
		g_app.warnings.clear();
		const uint64_t size = zox::cPakFiles->OpenFile(name.c_str(), &buffer, hb_static);
		if (size == zoxPakFile::nosize) {
			Report(name, 0, g_app.warnings.empty() ? "cannot be read back through the file system"
												  : g_app.warnings.front());
			continue;
		}
		const std::string text(reinterpret_cast<const char*>(buffer), size);
		zoxFree(buffer);
		const std::string lower = Lower(name);
		if (zoxImageReader::FormatFromName(lower.c_str()) != IMAGE_FORMAT_UNKNOWN) {
			imageDecoded_s image;
			if (zoxImageReader::ReadByName(reinterpret_cast<const uint8_t*>(text.data()), text.size(), lower.c_str(),
					image) != IMAGE_READ_OK) {
				Report(name, 0, image.message[0] ? image.message : "not a picture the engine can read");
			} else if (zoxImageReader::FormatFromName(name.c_str()) == IMAGE_FORMAT_UNKNOWN) {
				Report(name, 0, "an image extension in mixed case is not recognised by the texture loader");
			}
		}
		if (EndsWith(lower, ".wav")) {
			waveParsed_s wave;
			if (!zoxAudioWave::ParseWave(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name.c_str(), wave)) {
				std::string message = wave.message;
				while (!message.empty() && message.back() == '\n') {
					message.pop_back();
				}
				Report(name, 0, message);
			}
		}
		if (EndsWith(lower, ".demo")) {
			const zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::Validate(
				reinterpret_cast<const uint8_t*>(text.data()), text.size());
			if (error != zoxMorvaneDemoFile::DEMO_OK) {
				Report(name, 0, zoxMorvaneDemoFile::ErrorText(error));
			}
		}
		if (EndsWith(lower, ".cfg") || EndsWith(lower, ".txt")) {
			CheckUtf8(name, text);
		}
		if (EndsWith(lower, ".cfg")) {
			CheckConsoleScript(name, text);
		}
		if (lower == "gamecontrollerdb.txt") {
			CheckControllerDatabase(name, text);
		}
	}
	zox::cPakFiles->Shutdown();
	zoxPlatform::cApp = nullptr;

	if (g_errors > 0) {
		std::fprintf(stderr, "zoxdatalint: %d error(s) in %s\n", g_errors, g_pack.c_str());
		return 1;
	}
	std::printf("zoxdatalint: %s: %u files checked\n", g_pack.c_str(), entries.Length());
	return 0;
}
