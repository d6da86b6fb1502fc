/*
 * Splits path text into a volume, a list of directories, a file name and an extension, and builds
 * text again from those parts. SplitVolumePath and SplitPath do the cutting, the shorter Init
 * forms end in the five-argument one, and SetPath turns the folder part into the list. Two flags
 * hold what the strings cannot: hasExtension keeps a trailing dot, and isRelative tells "a" from
 * "/a". GetPath and GetFullName rebuild the text, which the existence queries hand to the
 * foundation imports. Normalize rewrites the parts in place.
 */
#include "framework/zoxFilePath.h"

#include "framework/zoxAssert.h"
#include "framework/zoxFoundationImports.h"

#include <cstring>
#include <utility>

namespace {

bool IsSeparator(char c) {
	return c == '/' || c == '\\';
}

// The volume GUID form: "\\?\Volume{" + 36 GUID characters + "}" puts its
// closing separator at index 48.
const char guidPrefix[] = "\\\\?\\Volume{";
// The prefix takes indices 0 to 10, the GUID 11 to 46 and the brace 47.
constexpr int32_t guidSeparatorIndex = 48;

bool IsGuidVolumePath(const zoxStr& text) {
	// The length test comes first, so that reading index 48 stays within the text.
	return text.Length() > guidSeparatorIndex && text.StartsWith(zoxStr(guidPrefix)) &&
		text.c_str()[guidSeparatorIndex] == '\\';
}

// A network path: two separators, then a server name.
bool BeginsWithDoubleSeparator(const zoxStr& text) {
	const char* s = text.c_str();
	// The third character must not be a separator, so "///x" is no network path; "//ab" is the
	// shortest text that passes.
	return text.Length() >= 4 && IsSeparator(s[0]) && IsSeparator(s[1]) && !IsSeparator(s[2]);
}

// A directory is exactly one piece of a path. A colon or separator inside it would make the
// rebuilt text split differently when it is parsed again. "." and ".." pass; Normalize deals with
// them.
bool IsValidDirectoryName(const zoxStr& name) {
	if (name.IsEmpty()) {
		return false;
	}
	for (const char* c = name.c_str(); *c != '\0'; ++c) {
		if (*c == ':' || IsSeparator(*c)) {
			return false;
		}
	}
	return true;
}

bool BeginsWithTilde(const zoxArray<zoxStr>& directories) {
	return directories.Length() > 0 && directories[0].c_str()[0] == '~';
}

}

// ---------------------------------------------------------------------------
// Free functions

void SplitVolumePath(const zoxStr& full, zoxStr& volume, zoxStr& rest) {
	// Outputs may be the input itself.
	const zoxStr source(full);
	zoxStr text;
	bool matched = false;
	if (IsGuidVolumePath(source)) {
		// "\\?\Volume{...}\rest" becomes "Volume{...}:\rest".
		text = source;
		// The index counts from the start of the full text, so the four leading characters are cut
		// off only after the edit. The volume is then 44 characters long, with the colon right
		// behind it.
		text.Data()[guidSeparatorIndex] = ':';
		text.Insert("\\", guidSeparatorIndex + 1);
		text = text.Mid(4);
		matched = true;
	} else if (BeginsWithDoubleSeparator(source)) {
		// "//server/rest" becomes "server:\/rest".
		text = source.Mid(2);
		// Only the first separator ends the server name. "//srv/a/b" becomes "srv:\a/b", which
		// gives volume "srv" and rest "\a/b".
		for (int32_t i = 0; i < text.Length(); ++i) {
			if (IsSeparator(text.c_str()[i])) {
				text.Data()[i] = ':';
				text.Insert("\\", i + 1);
				break;
			}
		}
		matched = true;
	}

	volume = "";
	rest = source;
	if (!matched) {
		return;
	}
	// "//server" with nothing behind it received no colon, so the volume stays empty and rest
	// stays the whole input.
	const int32_t colon = text.FindFirstOf(':');
	if (colon > 0) {
		volume = text.Mid(0, static_cast<size_t>(colon));
		rest = text.Mid(static_cast<size_t>(colon) + 1);
	}
}

// Finds the last dot and the last separator in one pass and cuts there: "/base/e1.tar.gz" gives
// path "/base", name "e1.tar" and extension "gz". "file." has an empty extension but still sets
// hasExtension.
void SplitPath(const zoxStr& full, zoxStr& volume, zoxStr& path, zoxStr& name, zoxStr& extension, bool& hasExtension) {
	zoxStr rest;
	SplitVolumePath(full, volume, rest);

	const char* s = rest.c_str();
	const int32_t length = rest.Length();
	int32_t dot = -1;
	int32_t separator = -1;
	for (int32_t i = 0; i < length; ++i) {
		if (s[i] == '.') {
			dot = i;
		} else if (IsSeparator(s[i])) {
			separator = i;
		}
	}
	// Hidden files (".config") and dots in folder names are not extensions.
	const bool extensionDot = dot > 0 && !IsSeparator(s[dot - 1]) && dot > separator;

	if (separator < 0) {
		path = "";
	} else if (separator == 0) {
		// Cutting before a separator at index 0 would leave an empty path, which SetPath takes as
		// relative; the root is therefore kept as "/".
		path = "/";
	} else {
		path = rest.Mid(0, static_cast<size_t>(separator));
	}
	const int32_t nameStart = separator + 1;
	const int32_t nameEnd = extensionDot ? dot : length;
	name = rest.Mid(static_cast<size_t>(nameStart), static_cast<size_t>(nameEnd - nameStart));
	extension = extensionDot ? rest.Mid(static_cast<size_t>(dot) + 1) : zoxStr();
	hasExtension = extensionDot;
}

// ---------------------------------------------------------------------------
// Construction and assignment

zoxFilePath::zoxFilePath() : hasExtension(false), isRelative(true) {}

zoxFilePath::zoxFilePath(const zoxStr& path) : zoxFilePath() {
	Init(path);
}

zoxFilePath::zoxFilePath(const zoxStr& directory, const zoxStr& file) : zoxFilePath() {
	Init(directory, file);
}

zoxFilePath::zoxFilePath(const zoxFilePath& other) : zoxFilePath() {
	CopyFrom(other);
}

zoxFilePath::zoxFilePath(zoxFilePath&& other) noexcept : zoxFilePath() {
	Move(other);
}

zoxFilePath& zoxFilePath::operator=(const zoxFilePath& other) {
	if (this != &other) {
		CopyFrom(other);
	}
	return *this;
}

zoxFilePath& zoxFilePath::operator=(zoxFilePath&& other) noexcept {
	if (this != &other) {
		// Move clears its source at the end, so moving a path onto itself without the test above
		// would empty it.
		Move(other);
	}
	return *this;
}

zoxFilePath& zoxFilePath::operator=(const zoxStr& path) {
	Init(path);
	return *this;
}

void zoxFilePath::CopyFrom(const zoxFilePath& other) {
	volume = other.volume;
	fileName = other.fileName;
	extension = other.extension;
	directories = other.directories;
	hasExtension = other.hasExtension;
	isRelative = other.isRelative;
}

void zoxFilePath::Move(zoxFilePath& other) {
	volume = std::move(other.volume);
	fileName = std::move(other.fileName);
	extension = std::move(other.extension);
	directories = std::move(other.directories);
	hasExtension = other.hasExtension;
	isRelative = other.isRelative;
	// Moved-from strings may only be assigned to; leave a usable empty path.
	other.Clear();
}

void zoxFilePath::Init(const zoxStr& path) {
	zoxStr splitVolume, splitPath, name, ext;
	bool hasExt = false;
	SplitPath(path, splitVolume, splitPath, name, ext, hasExt);
	Init(splitVolume, splitPath, name, ext, hasExt);
}

// Sets all the parts; the other Init forms end here. The volume argument replaces the old volume
// and also one that SetPath found in the path text, even when the argument is empty.
void zoxFilePath::Init(const zoxStr& newVolume, const zoxStr& path, const zoxStr& name, const zoxStr& ext, bool hasExt) {
	// The arguments may be this path's own parts, which SetPath changes.
	const zoxStr volumeCopy(newVolume);
	const zoxStr nameCopy(name);
	const zoxStr extensionCopy(ext);
	// "//x/y" reaching here is a root path, not a network volume.
	if (BeginsWithDoubleSeparator(path)) {
		// "//srv//x/y/f" arrives here with the path "\/x/y". Dropping one separator keeps x as a
		// directory; otherwise SetPath would split it off as a server name.
		SetPath(path.Mid(1));
	} else {
		SetPath(path);
	}
	volume = volumeCopy;
	fileName = nameCopy;
	extension = extensionCopy;
	hasExtension = hasExt;
	// A path with a volume starts at that volume's root.
	if (!volume.IsEmpty()) {
		// Needed after SetPath, which marks an empty path as relative.
		isRelative = false;
	}
}

// Joins a folder and a bare file name. The file must bring no volume or folder of its own: those
// parts are asserted empty and are not passed on.
void zoxFilePath::Init(const zoxStr& directory, const zoxStr& file) {
	zoxStr folder(directory);
	// Without the closing separator SplitPath would take the last folder as a file name:
	// "base/maps" would give path "base" and name "maps". An empty directory gets none, since "/"
	// would make it the root.
	if (!folder.IsEmpty() && !IsSeparator(folder.c_str()[folder.Length() - 1])) {
		folder += "/";
	}
	zoxStr voltmp, pathtmp, name, ext;
	bool hasExt = false;
	SplitPath(file, voltmp, pathtmp, name, ext, hasExt);
	zoxAssert(voltmp.IsEmpty() && pathtmp.IsEmpty());

	zoxStr folderVolume, folderPath, nametmp, exttmp;
	bool folderHasExt = false;
	SplitPath(folder, folderVolume, folderPath, nametmp, exttmp, folderHasExt);
	zoxAssert(nametmp.IsEmpty() && exttmp.IsEmpty());

	Init(folderVolume, folderPath, name, ext, hasExt);
}

// The whole path text is folder here; no file name is cut from its end. An empty ext means no
// extension, so this form cannot produce a name with a trailing dot.
void zoxFilePath::Init(const zoxStr& path, const zoxStr& name, const zoxStr& ext) {
	zoxStr splitVolume, rest;
	SplitVolumePath(path, splitVolume, rest);
	Init(splitVolume, rest, name, ext, !ext.IsEmpty());
}

void zoxFilePath::Init(const zoxStr& newVolume, const zoxStr& path, const zoxStr& name, const zoxStr& ext) {
	Init(newVolume, path, name, ext, !ext.IsEmpty());
}

// Replaces the entire path: the file name and extension are emptied too, and the volume comes from
// directory.
void zoxFilePath::AssignDirectory(const zoxStr& directory) {
	Init(directory, zoxStr());
}

void zoxFilePath::SetPath(const zoxStr& path) {
	// The argument may be one of the entries that the next line destroys, hence the copy.
	const zoxStr source(path);
	directories.Empty();
	if (source.IsEmpty()) {
		// The volume is left as it was, as it is for a path text that names none.
		isRelative = true;
		return;
	}
	zoxStr splitVolume, rest;
	SplitVolumePath(source, splitVolume, rest);
	if (!splitVolume.IsEmpty()) {
		volume = splitVolume;
		isRelative = false;
	}
	if (rest.IsEmpty()) {
		return;
	}
	const char* s = rest.c_str();
	isRelative = !IsSeparator(s[0]);
	int32_t start = 0;
	// Running one step past the last character closes the final piece. Empty pieces are skipped,
	// so "/a//b/" gives a and b.
	for (int32_t i = 0; i <= rest.Length(); ++i) {
		if (i == rest.Length() || IsSeparator(s[i])) {
			if (i > start) {
				directories.Add(rest.Mid(static_cast<size_t>(start), static_cast<size_t>(i - start)));
			}
			start = i + 1;
		}
	}
}

// Takes only the name and extension from the text; a volume or folder in it is ignored and the
// directories stay.
void zoxFilePath::SetFullName(const zoxStr& fullName) {
	zoxStr splitVolume, splitPath, name, ext;
	bool hasExt = false;
	SplitPath(fullName, splitVolume, splitPath, name, ext, hasExt);
	fileName = name;
	extension = ext;
	hasExtension = hasExt;
}

// The extension is stored without its dot, which GetFullName adds. An empty text removes the
// extension; SetEmptyExtension is the way to get "name.".
void zoxFilePath::SetExtension(const zoxStr& ext) {
	extension = ext;
	hasExtension = !extension.IsEmpty();
}

void zoxFilePath::SetEmptyExtension() {
	extension = "";
	hasExtension = true;
}

void zoxFilePath::ClearExtension() {
	extension = "";
	hasExtension = false;
}

void zoxFilePath::Clear() {
	volume = "";
	fileName = "";
	extension = "";
	directories.Empty();
	hasExtension = false;
	isRelative = true;
}

// ---------------------------------------------------------------------------
// Directories

bool zoxFilePath::AppendDirectory(const zoxStr& name) {
	if (!IsValidDirectoryName(name)) {
		return false;
	}
	directories.Add(name);
	return true;
}

bool zoxFilePath::PrependDirectory(const zoxStr& name) {
	return InsertDirectoryAt(name, 0);
}

bool zoxFilePath::InsertDirectoryAt(const zoxStr& name, size_t index) {
	if (!IsValidDirectoryName(name)) {
		return false;
	}
	// An index at or past the end appends, which also covers prepending to an empty list.
	if (index >= directories.Length()) {
		directories.Add(name);
		return true;
	}
	// The old list stays untouched until the new one is complete, so name may refer to one of its
	// entries. Inserting b at 1 into a, c gives a, b, c.
	zoxArray<zoxStr> rebuilt;
	for (uint32_t i = 0; i < directories.Length(); ++i) {
		if (i == index) {
			rebuilt.Add(name);
		}
		rebuilt.Add(directories[i]);
	}
	directories = std::move(rebuilt);
	return true;
}

const zoxStr& zoxFilePath::GetDirectoryAt(size_t index) const {
	// An index past the end answers the shared empty string. The comparison uses the full size_t,
	// before the index is narrowed.
	return index < directories.Length() ? directories[static_cast<uint32_t>(index)] : zoxStr::emptyString;
}

const zoxStr& zoxFilePath::GetLastDirectory() const {
	return directories.Length() > 0 ? directories[directories.Length() - 1] : zoxStr::emptyString;
}

void zoxFilePath::RemoveDirectoryAt(size_t index) {
	// Checked here so that an index beyond 32 bits cannot wrap onto a real one.
	zoxAssert(index < directories.Length());
	if (index < directories.Length()) {
		directories.RemoveAt(static_cast<uint32_t>(index), 1);
	}
}

void zoxFilePath::RemoveLastDirectory() {
	if (directories.Length() > 0) {
		directories.RemoveAt(directories.Length() - 1, 1);
	}
}

// ---------------------------------------------------------------------------
// Text forms

zoxStr zoxFilePath::GetPath(unsigned flags) const {
	// Reverses SplitVolumePath: "C" becomes "C:", a GUID volume gets back its "\\?\" and other
	// names get "\\". These prefixes use backslashes whatever separator the flags choose.
	zoxStr result;
	if ((flags & FP_VOLUME) != 0 && !volume.IsEmpty()) {
		if (volume.Length() == 1) {
			result = volume + ":";
		} else if (IsGuidVolumePath(zoxStr("\\\\?\\") + volume + "\\")) {
			result = zoxStr("\\\\?\\") + volume;
		} else {
			result = zoxStr("\\\\") + volume;
		}
	}
	const char separator = (flags & FP_BACKSLASH) != 0 ? '\\' : '/';
	// This separator marks the root. Volume "C" with directories a and b gives "C:/a/b", or
	// "C:/a/b/" with FP_DIRSEPARATOR.
	if (!isRelative) {
		result += separator;
	}
	const uint32_t count = directories.Length();
	for (uint32_t i = 0; i < count; ++i) {
		result += directories[i];
		if ((flags & FP_DIRSEPARATOR) != 0 || i + 1 < count) {
			result += separator;
		}
	}
	return result;
}

zoxStr zoxFilePath::GetFullPath() const {
	// The separator after the last directory is requested because the file name is appended
	// directly.
	return GetPath(FP_VOLUME | FP_DIRSEPARATOR) + GetFullName();
}

zoxStr zoxFilePath::GetFullName() const {
	zoxStr result(fileName);
	// The flag decides, not the extension text, so "name." keeps its dot.
	if (hasExtension) {
		result += '.';
		result += extension;
	}
	return result;
}

zoxStr zoxFilePath::GetZPFPath() const {
	// Bit 8 marks the archive form for GetPath; it changes nothing there.
	return GetPath(FP_DIRSEPARATOR | 8) + GetFullName();
}

// ---------------------------------------------------------------------------
// Queries

bool zoxFilePath::IsValid() const {
	// The volume is not tested itself, but Init makes a path with a volume absolute, so it counts
	// through isRelative.
	return directories.Length() > 0 || !fileName.IsEmpty() || !extension.IsEmpty() || hasExtension || !isRelative;
}

bool zoxFilePath::IsAbsolute() const {
	// A first directory starting with "~" counts as absolute although isRelative stays true.
	if (BeginsWithTilde(directories)) {
		return true;
	}
	return !isRelative;
}

bool zoxFilePath::FileExists() const {
	const auto fileExists = zoxFoundation::Imports().fileExists;
	// Without an installed import the answer is false.
	return fileExists && fileExists(GetFullPath().c_str());
}

bool zoxFilePath::DirectoryExists() const {
	const auto directoryExists = zoxFoundation::Imports().directoryExists;
	return directoryExists && directoryExists(GetFullPath().c_str());
}

// Joins with base first, then resolves dots, then lowers case. The order matters: "../x" on base
// "/base/maps" can climb into the base and become "/base/x", and the base's parts are lowered too.
bool zoxFilePath::Normalize(unsigned flags, const zoxStr& base) {
	zoxArray<zoxStr> working(directories);

	if ((flags & NF_ABSOLUTE) != 0 && isRelative && !BeginsWithTilde(directories)) {
		if (base.IsEmpty()) {
			// Nothing has been changed yet, so a failed call leaves the path as it was.
			return false;
		}
		zoxFilePath folder;
		folder.Init(base, zoxStr());
		if (folder.IsValid()) {
			if (volume.IsEmpty()) {
				volume = folder.volume;
			}
			zoxArray<zoxStr> joined(folder.directories);
			for (const zoxStr& directory : working) {
				joined.Add(directory);
			}
			working = std::move(joined);
			// A relative base is joined as well, but the result then stays relative and the call
			// still answers true.
			if (!folder.isRelative) {
				isRelative = false;
			}
		}
	}

	if ((flags & NF_DOTS) != 0) {
		zoxArray<zoxStr> rebuilt;
		for (const zoxStr& directory : working) {
			if (directory == ".") {
				continue;
			}
			if (directory == "..") {
				// A ".." kept from earlier (nothing left to climb out of in a
				// relative path) is not a folder to remove: "../.." stays.
				if (rebuilt.Length() > 0 && rebuilt.Last() != "..") {
					rebuilt.RemoveAt(rebuilt.Length() - 1, 1);
				} else if (isRelative) {
					// An absolute path drops the ".." instead, as nothing lies above its root:
					// "/../x" becomes "/x".
					rebuilt.Add(directory);
				}
				continue;
			}
			rebuilt.Add(directory);
		}
		directories = std::move(rebuilt);
	} else {
		directories = std::move(working);
	}

	if ((flags & NF_LOWERCASE) != 0) {
		volume.ToLower();
		fileName.ToLower();
		extension.ToLower();
		for (zoxStr& directory : directories) {
			directory.ToLower();
		}
	}
	return true;
}

// Judges the text alone. Null, empty, a leading separator or a colon as second character answers
// false, and so does a ".." part anywhere, even in "a/../b", which would end up inside.
bool StaysInsideFolder(const char* name) {
	if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || (name[1] == ':')) {
		return false;
	}
	for (const char* part = name; part;) {
		const char* end = std::strpbrk(part, "/\\");
		const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
		// Only a part that is exactly ".." counts; "..a" and "a..b" pass.
		if (length == 2 && part[0] == '.' && part[1] == '.') {
			return false;
		}
		part = end ? end + 1 : nullptr;
	}
	return true;
}
