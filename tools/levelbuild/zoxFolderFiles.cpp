/*
 * Finds and reads loose files by name for the level tool, and stands in as the engine's file
 * system while a zoxFolderFiles object lives. OpenFile and FileExists first look among the held
 * texts; other names go through SourcePath, which rejects names leading out of the folder and
 * calls FindIgnoringCase for the spelling on disk, and then to ReadText or a plain existence test.
 * Failures come back as false with a reason, or as nosize from OpenFile.
 */
#include "zoxFolderFiles.h"

#include "core/zoxTaggedMemory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace levelbuild {

namespace fs = std::filesystem;

bool ReadText(const std::string& path, std::string& text, std::string* why) {
	std::string reason;
	std::error_code code;
	// Asked before opening: opening a pipe waits for a writer.
	const fs::file_status status = fs::status(path, code);
	if (code || !fs::exists(status)) {
		reason = "does not exist";
	} else if (!fs::is_regular_file(status)) {
		reason = "is not a regular file";
	} else {
		const uintmax_t size = fs::file_size(path, code);
		std::ifstream stream(path, std::ios::binary);
		if (code || !stream) {
			reason = "cannot be opened";
		} else if (size > MAX_INPUT_BYTES) {
			// Shifting right by 20 turns bytes into MiB, so 64 << 20 is printed as 64.
			reason = "is larger than " + std::to_string(MAX_INPUT_BYTES >> 20) + " MiB";
		} else {
			// No more than the limit, whatever the file grows to meanwhile.
			text.assign(static_cast<size_t>(size), '\0');
			stream.read(text.data(), static_cast<std::streamsize>(size));
			// A file that shrank after it was measured yields fewer bytes; cutting to gcount drops
			// the zero padding.
			text.resize(static_cast<size_t>(stream.gcount()));
			if (stream.bad()) {
				reason = "cannot be read";
			}
		}
	}
	if (why) {
		*why = reason;
	}
	return reason.empty();
}

fs::path FindIgnoringCase(const fs::path& base, const fs::path& relative) {
	std::error_code code;
	if (fs::exists(base / relative, code)) {
		return base / relative;
	}
	const auto lower = [](std::string text) {
		for (char& c : text) {
			// tolower is undefined for negative values, which bytes above 127 are where char is
			// signed.
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		}
		return text;
	};
	fs::path found = base;
	for (const fs::path& part : relative) {
		if (part == "." || fs::exists(found / part, code)) {
			found /= part;
			continue;
		}
		const std::string wanted = lower(part.string());
		std::string match;
		for (const fs::directory_entry& entry : fs::directory_iterator(found, code)) {
			const std::string name = entry.path().filename().string();
			// Directory order is unspecified, so the smallest name wins: for WALL.png, Wall.png is
			// taken before wall.png on every run.
			if (lower(name) == wanted && (match.empty() || name < match)) {
				match = name;
			}
		}
		if (match.empty()) {
			return base / relative;
		}
		found /= match;
	}
	return found;
}

bool SourcePath(const std::string& folder, const std::string& name, std::string& path, std::string& why) {
	const fs::path relative(name);
	if (name.empty()) {
		why = "is an empty name";
		return false;
	}
	if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
		why = "is an absolute path: files come from the source's folder";
		return false;
	}
	for (const fs::path& part : relative) {
		if (part == "..") {
			why = "climbs out of the source's folder with '..'";
			return false;
		}
	}
	const fs::path joined = FindIgnoringCase(fs::path(folder.empty() ? "." : folder), relative);
	std::error_code code;
	fs::path base = fs::weakly_canonical(folder.empty() ? "." : folder, code);
	// A folder given with a trailing slash can end in an empty part, which would match no part of
	// the target.
	if (!base.has_filename()) {
		base = base.parent_path();
	}
	const fs::path target = code ? fs::path() : fs::weakly_canonical(joined, code);
	if (code) {
		why = "cannot be resolved";
		return false;
	}
	// Symbolic links resolved, the file still lies under the folder.
	const auto [inBase, inTarget] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
	// Whole parts are compared, so /a/bc does not count as inside /a/b. A target equal to the
	// folder itself is refused too.
	if (inBase != base.end() || inTarget == target.end()) {
		why = "leads out of the source's folder through a symbolic link";
		return false;
	}
	path = joined.string();
	return true;
}

// The replaced file system is remembered here and restored on destruction, so nested objects must
// end in reverse order of creation.
zoxFolderFiles::zoxFolderFiles(const std::string& folder) : m_folder(folder), m_pPrevious(zox::cPakFiles) {
	zox::cPakFiles = this;
}

zoxFolderFiles::~zoxFolderFiles() {
	zox::cPakFiles = m_pPrevious;
}

std::string zoxFolderFiles::Plain(const char* name) {
	std::string plain = name;
	while (plain.rfind("./", 0) == 0) {
		plain.erase(0, 2);
	}
	return plain;
}

uint64_t zoxFolderFiles::OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const {
	*out = nullptr;
	std::string text, path, why;
	const auto held = m_held.find(Plain(name));
	if (held != m_held.end()) {
		text = held->second;
	} else if (!SourcePath(m_folder, Plain(name), path, why) || !ReadText(path, text)) {
		return nosize;
	}
	// The extra byte holds a terminating zero for readers that treat the buffer as a string; the
	// returned size leaves it out.
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, heap));
	std::copy(text.begin(), text.end(), buffer);
	buffer[text.size()] = 0;
	*out = buffer;
	return text.size();
}

bool zoxFolderFiles::FileExists(const char* name) const {
	if (m_held.count(Plain(name))) {
		return true;
	}
	std::string path, why;
	std::error_code ignored;
	return SourcePath(m_folder, Plain(name), path, why) && fs::is_regular_file(path, ignored);
}

}
