#include "platform/generic/zoxPlatformFileGeneric.h"

#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"
#include "framework/zoxStack.h"
#include "platform/zoxPlatformApp.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constinit zoxPlatformFileGeneric g_cSystemFileLocal;

// Records are pushed in 512s: deep trees grow the queue in few steps.
constexpr uint32_t kSearchStackStep = 512;

zoxStr Normalized(const char* path) {
	zoxStr text(path ? path : "");
	text.NormalizeSlashes();
	return text;
}

// The entry names of one folder in reading order, read in one go so that a
// caller may descend without holding the folder open.
bool ListFolder(const char* path, zoxArray<zoxStr>& names) {
	DIR* folder = opendir(path);
	if (!folder) {
		return false;
	}
	while (const dirent* entry = readdir(folder)) {
		names.Add(zoxStr(entry->d_name));
	}
	closedir(folder);
	return true;
}

// Folders already entered by one listing, by device and inode, so that links
// pointing back up the tree do not make the listing endless.
class zoxVisitedFolders {
public:
	bool Enter(const char* path) {
		struct stat info;
		if (stat(path, &info) != 0) {
			return true;
		}
		return m_visited.insert({info.st_dev, info.st_ino}).second;
	}

private:
	std::set<std::pair<dev_t, ino_t>> m_visited;
};

const char* KindOf(mode_t mode) {
	if (S_ISREG(mode)) {
		return nullptr;
	}
	if (S_ISDIR(mode)) {
		return "a folder";
	}
	if (S_ISFIFO(mode)) {
		return "a named pipe";
	}
	if (S_ISSOCK(mode)) {
		return "a socket";
	}
	return "a device";
}

// A named pipe, device or socket where a file was to be read: said once per
// path, as the readers probe a path more than once.
void WarnNotAFile(const zoxStr& path, mode_t mode) {
	// Made on first use: a read may come before this file's globals are.
	static std::mutex lock;
	static std::set<std::string> warned;
	{
		std::lock_guard<std::mutex> hold(lock);
		if (!warned.insert(path.c_str()).second) {
			return;
		}
	}
	zoxPlatform::Warn("%s is %s, not a file; it is not read\n", path.c_str(), KindOf(mode));
}

// Opens a regular file for reading without waiting on it: a named pipe
// with no writer would block the open for good, a device read without end.
// -1 for anything else, a folder quietly, the rest with a warning.
int OpenRegular(const zoxStr& path, bool allowWrite) {
	const int descriptor = open(path.c_str(), (allowWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
	if (descriptor < 0) {
		// A socket does not open at all.
		const int error = errno;
		struct stat info;
		if (error == ENXIO && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
			WarnNotAFile(path, info.st_mode);
		}
		errno = error;
		return -1;
	}
	struct stat info;
	if (fstat(descriptor, &info) != 0) {
		close(descriptor);
		return -1;
	}
	if (!S_ISREG(info.st_mode)) {
		if (!S_ISDIR(info.st_mode)) {
			WarnNotAFile(path, info.st_mode);
		}
		close(descriptor);
		errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
		return -1;
	}
	// Reads of a file never wait; the flag only mattered for the open.
	fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
	return descriptor;
}

// Where a replacement of path goes: through symbolic links to the file they
// lead to (which need not exist yet), so the player's link stays and keeps
// leading to the settings. Empty when the links go round in a circle.
zoxStr FollowLinks(const zoxStr& path) {
	zoxStr current = path;
	for (int32_t hop = 0; hop < zoxPlatformFileGeneric::MAX_LINK_HOPS; ++hop) {
		struct stat info;
		if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
			return current;
		}
		char target[PATH_MAX];
		const ssize_t length = readlink(current.c_str(), target, sizeof(target) - 1);
		if (length <= 0) {
			return current;
		}
		target[length] = '\0';
		if (target[0] == '/') {
			current = zoxStr(target);
		} else {
			const int32_t slash = current.FindLastOf('/');
			current = (slash >= 0 ? current.Left(static_cast<size_t>(slash) + 1) : zoxStr()) + target;
		}
	}
	errno = ELOOP;
	return zoxStr();
}

bool BeginsWith(const zoxStr& text, const char* prefix) {
	const zoxStr start(prefix);
	return text.Length() >= start.Length() && text.Left(start.Length()) == start;
}

// "a" and "b" -> "a/b"; "a/" and "b" -> "a/b"; "" and "b" -> "b".
zoxStr JoinFolder(const zoxStr& folder, const char* rest) {
	zoxStr path(folder);
	if (!path.IsEmpty() && path[path.Length() - 1] != '/' && rest && rest[0] != '/') {
		path += "/";
	}
	path += rest ? rest : "";
	return path;
}
}

zoxPlatformFile* zoxPlatform::cFile = &g_cSystemFileLocal;

// ---------------------------------------------------------------------------
// Handles

void zoxFileHandleGeneric::Close() {
	if (m_pStream) {
		std::fclose(m_pStream);
		m_pStream = nullptr;
	}
}

int64_t zoxFileHandleGeneric::Tell() {
	zoxAssert(IsValid());
	if (!m_pStream) {
		return -1;
	}
	return static_cast<int64_t>(ftello(m_pStream));
}

bool zoxFileHandleGeneric::Seek(int64_t offset) {
	zoxAssert(IsValid());
	return m_pStream && fseeko(m_pStream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool zoxFileHandleGeneric::SeekFromEnd(int64_t offset) {
	zoxAssert(IsValid());
	return m_pStream && fseeko(m_pStream, static_cast<off_t>(offset), SEEK_END) == 0;
}

bool zoxFileHandleGeneric::Read(void* buffer, int64_t length) {
	zoxAssert(IsValid());
	if (!m_pStream || length < 0) {
		return false;
	}
	if (length == 0) {
		return true;
	}
	return std::fread(buffer, 1, static_cast<size_t>(length), m_pStream) == static_cast<size_t>(length);
}

bool zoxFileHandleGeneric::Write(const void* buffer, int64_t length) {
	zoxAssert(IsValid());
	if (!m_pStream || length < 0) {
		return false;
	}
	if (length == 0) {
		return true;
	}
	return std::fwrite(buffer, 1, static_cast<size_t>(length), m_pStream) == static_cast<size_t>(length);
}

bool zoxFileHandleReplace::Write(const void* buffer, int64_t length) {
	errno = 0;
	const bool written = zoxFileHandleGeneric::Write(buffer, length);
	if (!written && m_iError == 0) {
		m_iError = errno != 0 ? errno : EIO;
	}
	return written;
}

void zoxFileHandleReplace::Abandon() {
	if (m_bFinished) {
		return;
	}
	m_bFinished = true;
	Close();
	std::remove(m_temporary.c_str());
}

bool zoxFileHandleReplace::Finish() {
	if (m_bFinished) {
		return m_bReplaced;
	}
	m_bFinished = true;
	int error = m_iError;
	// Everything must be on the disk before the name moves: a crash after
	// the rename must not find an empty file under the old name.
	if (error == 0 && std::fflush(m_pStream) != 0) {
		error = errno;
	}
	if (error == 0 && std::ferror(m_pStream)) {
		error = EIO;
	}
	if (error == 0 && fsync(fileno(m_pStream)) != 0) {
		error = errno;
	}
	if (std::fclose(m_pStream) != 0 && error == 0) {
		error = errno;
	}
	m_pStream = nullptr;
	if (error == 0 && std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
		error = errno;
	}
	if (error != 0) {
		m_iError = error;
		std::remove(m_temporary.c_str());
		zoxPlatform::Warn("Unable to write %s (%s); the file was left as it was\n", m_target.c_str(),
			std::strerror(error));
		return false;
	}
	// The rename itself reaches the disk with its folder.
	const int32_t slash = m_target.FindLastOf('/');
	const zoxStr folder = slash > 0 ? m_target.Left(slash) : zoxStr(slash == 0 ? "/" : ".");
	const int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
	if (folderHandle >= 0) {
		fsync(folderHandle);
		close(folderHandle);
	}
	m_bReplaced = true;
	return true;
}

// ---------------------------------------------------------------------------
// Files and folders

bool zoxPlatformFileGeneric::FileExists(const char* path) {
	// A folder opens for reading too, but it is no file; nor is a pipe.
	const int descriptor = OpenRegular(Normalized(path), false);
	if (descriptor < 0) {
		return false;
	}
	close(descriptor);
	return true;
}

const char* zoxPlatformFileGeneric::NonFileKind(const char* path) {
	struct stat info;
	if (stat(Normalized(path).c_str(), &info) != 0) {
		return nullptr;
	}
	return KindOf(info.st_mode);
}

int zoxPlatformFileGeneric::OpenError(const char* path) {
	const int descriptor = OpenRegular(Normalized(path), false);
	if (descriptor < 0) {
		return errno != 0 ? errno : EIO;
	}
	close(descriptor);
	return 0;
}

bool zoxPlatformFileGeneric::KeepRefused(const char* path, zoxStr& keptAs) {
	const zoxStr name = Normalized(path);
	if (!NonFileKind(name.c_str()) && OpenError(name.c_str()) == 0) {
		return KeepRefusedCopy(name.c_str(), keptAs);
	}
	// A folder or pipe cannot be copied, nor a file that does not open (a
	// link going round in a circle moves as the link), and a new file cannot
	// take its name while it is there: it moves aside whole.
	keptAs = FreeRefusedName(name.c_str());
	return !keptAs.IsEmpty() && std::rename(name.c_str(), keptAs.c_str()) == 0;
}

uint64_t zoxPlatformFileGeneric::FileSize(const char* path) {
	std::unique_ptr<zoxFileHandle> file(OpenRead(path, false));
	if (!file) {
		return 0;
	}
	const int64_t size = file->Size();
	return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool zoxPlatformFileGeneric::RemoveFile(const char* path) {
	return std::remove(Normalized(path).c_str()) == 0;
}

bool zoxPlatformFileGeneric::IsReadOnly(const char* path) {
	const zoxStr name = Normalized(path);
	return access(name.c_str(), F_OK) == 0 && access(name.c_str(), W_OK) != 0;
}

bool zoxPlatformFileGeneric::SetReadOnly(const char* path, bool readOnly) {
	const zoxStr name = Normalized(path);
	struct stat info;
	if (stat(name.c_str(), &info) != 0) {
		return false;
	}
	mode_t mode = info.st_mode & 07777;
	if (readOnly) {
		mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP);
	} else {
		mode |= S_IWUSR | S_IWGRP;
	}
	return chmod(name.c_str(), mode) == 0;
}

zoxPlatformFile::fileInfo_s zoxPlatformFileGeneric::GetInfo(const char* path) {
	fileInfo_s result{0, false, false};
	const zoxStr name = Normalized(path);
	struct stat info;
	if (stat(name.c_str(), &info) != 0) {
		return result;
	}
	result.isDirectory = S_ISDIR(info.st_mode);
	result.size = result.isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
	result.isReadOnly = access(name.c_str(), W_OK) != 0;
	return result;
}

zoxFileHandle* zoxPlatformFileGeneric::OpenRead(const char* path, bool bAllowWrite) {
	// With writing allowed the file is changed in place: it must exist, and
	// nothing of it is cut. A folder or pipe is no file's content.
	const int descriptor = OpenRegular(Normalized(path), bAllowWrite);
	if (descriptor < 0) {
		return nullptr;
	}
	std::FILE* stream = fdopen(descriptor, bAllowWrite ? "r+b" : "rb");
	if (!stream) {
		close(descriptor);
		return nullptr;
	}
	zoxFileHandle* handle = new (std::nothrow) zoxFileHandleGeneric(stream);
	if (!handle) {
		std::fclose(stream);
	}
	return handle;
}

zoxFileHandle* zoxPlatformFileGeneric::OpenWrite(const char* path, bool append) {
	// Appending keeps what the file holds: truncating first would lose it.
	// A new file is no more open than NEW_FILE_MODE, whatever the umask.
	const int descriptor = open(Normalized(path).c_str(),
		O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), static_cast<mode_t>(NEW_FILE_MODE));
	if (descriptor < 0) {
		return nullptr;
	}
	std::FILE* stream = fdopen(descriptor, append ? "ab" : "wb");
	if (!stream) {
		close(descriptor);
		return nullptr;
	}
	zoxFileHandle* handle = new (std::nothrow) zoxFileHandleGeneric(stream);
	if (!handle) {
		std::fclose(stream);
	}
	return handle;
}

zoxFileHandle* zoxPlatformFileGeneric::OpenReplace(const char* path) {
	const zoxStr named = Normalized(path);
	if (named.IsEmpty()) {
		errno = ENOENT;
		return nullptr;
	}
	zoxStr target = FollowLinks(named);
	if (target.IsEmpty()) {
		return nullptr;
	}
	struct stat old;
	bool exists = stat(target.c_str(), &old) == 0;
	// A link to a pipe or a device is not written through (the temporary
	// would go beside it, among the system's files): the link itself is
	// replaced by a file.
	if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode) && target != named) {
		target = named;
		exists = false;
	}
	// A folder in the way can never be replaced: refuse before anything is written.
	if (exists && S_ISDIR(old.st_mode)) {
		errno = EISDIR;
		return nullptr;
	}
	zoxStr temporary = target + REPLACEMENT_MARK + "XXXXXX";
	const int descriptor = mkstemp(temporary.Data());
	if (descriptor < 0) {
		return nullptr;
	}
	// The new file keeps the permissions of the file it replaces, never more
	// open than a new one gets: nobody else may write the player's files.
	// Its owner always reads and writes it: a mode 000 kept would make the
	// next start unable to read what was just saved.
	const mode_t kept = exists && S_ISREG(old.st_mode) ? (old.st_mode & NEW_FILE_MODE) : NEW_FILE_MODE;
	const mode_t mode = kept | S_IRUSR | S_IWUSR;
	fchmod(descriptor, mode);
	std::FILE* stream = fdopen(descriptor, "wb");
	if (!stream) {
		// Kept for the caller's message past the clean-up's own calls.
		const int error = errno;
		close(descriptor);
		std::remove(temporary.c_str());
		errno = error;
		return nullptr;
	}
	zoxFileHandle* handle = new (std::nothrow) zoxFileHandleReplace(stream, temporary, target);
	if (!handle) {
		std::fclose(stream);
		std::remove(temporary.c_str());
		errno = ENOMEM;
	}
	return handle;
}

namespace {
// Removes the regular files of folder (ending in '/') named
// "<name><mark>XXXXXX", as mkstemp makes them; any name when name is null.
int32_t RemoveTemporaries(const zoxStr& folder, const char* name) {
	DIR* directory = opendir(folder.c_str());
	if (!directory) {
		return 0;
	}
	const char* mark = zoxPlatformFile::REPLACEMENT_MARK;
	const size_t markLength = std::strlen(mark);
	const size_t nameLength = name ? std::strlen(name) : 0;
	int32_t removed = 0;
	while (const dirent* entry = readdir(directory)) {
		const char* entryName = entry->d_name;
		const size_t length = std::strlen(entryName);
		if (length <= markLength + 6 || std::strncmp(entryName + length - 6 - markLength, mark, markLength) != 0) {
			continue;
		}
		if (name && (length != nameLength + markLength + 6 || std::strncmp(entryName, name, nameLength) != 0)) {
			continue;
		}
		bool unique = true;
		for (size_t i = length - 6; i < length; ++i) {
			unique = unique && std::isalnum(static_cast<unsigned char>(entryName[i]));
		}
		const zoxStr path = folder + entryName;
		struct stat info;
		if (unique && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::remove(path.c_str()) == 0) {
			removed += 1;
		}
	}
	closedir(directory);
	return removed;
}
}

int32_t zoxPlatformFileGeneric::RemoveStaleReplacements(const char* folder) {
	zoxStr base = Normalized(folder);
	if (base.IsEmpty()) {
		return 0;
	}
	if (base[base.Length() - 1] != '/') {
		base += "/";
	}
	int32_t removed = RemoveTemporaries(base, nullptr);
	// A file of the folder that is a link is written beside the file it leads
	// to: a program killed then left its temporary there. Only that file's
	// own temporaries go; the rest of a foreign folder is not the game's.
	zoxArray<zoxStr> names;
	if (!ListFolder(base.c_str(), names)) {
		return removed;
	}
	for (const zoxStr& name : names) {
		const zoxStr path = base + name;
		struct stat info;
		if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
			continue;
		}
		const zoxStr target = FollowLinks(path);
		const int32_t slash = target.FindLastOf('/');
		if (target.IsEmpty() || slash < 0) {
			continue;
		}
		const zoxStr targetFolder = target.Left(static_cast<size_t>(slash) + 1);
		if (targetFolder != base) {
			removed += RemoveTemporaries(targetFolder, target.c_str() + slash + 1);
		}
	}
	return removed;
}

bool zoxPlatformFileGeneric::DirectoryExists(const char* path) {
	zoxStr name = Normalized(path);
	if (name.IsEmpty()) {
		return false;
	}
	if (name.Length() > 1 && name[name.Length() - 1] == '/') {
		name.Truncate(name.Length() - 1);
	}
	struct stat info;
	return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool zoxPlatformFileGeneric::MakeDirectory(const char* path) {
	return mkdir(Normalized(path).c_str(), 0755) == 0;
}

bool zoxPlatformFileGeneric::DeleteDirectory(const char* path) {
	return rmdir(Normalized(path).c_str()) == 0;
}

// ---------------------------------------------------------------------------
// The directory walk

bool zoxPlatformFileGeneric::OpenDirectory(const char* path) {
	zoxAssert(!m_bDirectoryOpened);
	// After "Continue" the earlier walk is given up rather than leaked.
	CloseDirectory();
	m_pDirectory = opendir(Normalized(path).c_str());
	if (!m_pDirectory) {
		return false;
	}
	m_bDirectoryOpened = true;
	return true;
}

bool zoxPlatformFileGeneric::ReadDirectory() {
	zoxAssert(m_bDirectoryOpened);
	if (!m_bDirectoryOpened) {
		return false;
	}
	m_pEntry = readdir(m_pDirectory);
	return m_pEntry != nullptr;
}

void zoxPlatformFileGeneric::CloseDirectory() {
	if (m_pDirectory) {
		closedir(m_pDirectory);
	}
	m_pDirectory = nullptr;
	m_pEntry = nullptr;
	m_bDirectoryOpened = false;
}

zoxStr zoxPlatformFileGeneric::GetVisitedDirectory() {
	if (!m_pEntry) {
		return zoxStr();
	}
	return Normalized(m_pEntry->d_name);
}

bool zoxPlatformFileGeneric::RewindVisitedDirectory() {
	if (!m_pDirectory) {
		return false;
	}
	errno = 0;
	rewinddir(m_pDirectory);
	m_pEntry = nullptr;
	return errno == 0;
}

int64_t zoxPlatformFileGeneric::TellVisitedDirectory() {
	if (!m_pDirectory) {
		return -1;
	}
	return static_cast<int64_t>(telldir(m_pDirectory));
}

bool zoxPlatformFileGeneric::SeekVisitedDirectory(int64_t position) {
	if (!m_pDirectory) {
		return false;
	}
	errno = 0;
	seekdir(m_pDirectory, static_cast<long>(position));
	m_pEntry = nullptr;
	return errno == 0;
}

// ---------------------------------------------------------------------------
// Tree operations

void zoxPlatformFileGeneric::RemoveAllFilesInDirectory(const char* path) {
	const zoxStr folder(path ? path : "");
	zoxArray<zoxStr> names;
	if (!ListFolder(folder.c_str(), names)) {
		return;
	}
	for (const zoxStr& name : names) {
		const zoxStr entry = folder + "/" + name;
		if (!GetInfo(entry.c_str()).isDirectory) {
			RemoveFile(Normalized(entry.c_str()).c_str());
		}
	}
}

void zoxPlatformFileGeneric::GetMatchingFiles(zoxArray<zoxStr>& list, const char* pattern, const char* directory,
	filematch_e mode) {
	const char* wanted = pattern ? pattern : "";
	zoxVisitedFolders visited;
	// A queue kept in the stack's slots: records are visited in the order pushed.
	zoxStack<searchPathInfo_s> queue(kSearchStackStep);
	queue.Set({JoinFolder(Normalized(directory), ""), zoxStr()});

	for (uint32_t index = 0; index < queue.Length(); ++index) {
		// A copy: pushing below may move the queue's slots.
		const searchPathInfo_s current = queue[index];
		if (!visited.Enter(current.fullPath.c_str())) {
			continue;
		}
		zoxArray<zoxStr> names;
		if (!ListFolder(current.fullPath.c_str(), names)) {
			continue;
		}
		for (const zoxStr& name : names) {
			const zoxStr fullPath = current.fullPath + name;
			if (GetInfo(fullPath.c_str()).isDirectory) {
				// ".", ".." and hidden folders are never entered.
				if (name[0] != '.') {
					queue.Set({fullPath + "/", current.relativePath + name + "/"});
				}
				continue;
			}
			const zoxStr relativePath = current.relativePath + name;
			if ((mode == FILEMATCH_CONTAINS && relativePath.Contains(wanted)) ||
				(mode == FILEMATCH_BEGINSWITH && BeginsWith(relativePath, wanted))) {
				list.Add(relativePath);
			}
		}
	}
}

namespace {
void ListTree(zoxPlatformFile& files, zoxVisitedFolders& visited, zoxArray<zoxStr>& list, const zoxStr& subfolder,
	const zoxStr& base) {
	zoxStr folder = JoinFolder(base, subfolder.c_str());
	folder.NormalizeSlashes();
	if (!visited.Enter(folder.c_str())) {
		return;
	}
	zoxArray<zoxStr> names;
	if (!ListFolder(folder.c_str(), names)) {
		return;
	}
	for (const zoxStr& name : names) {
		const zoxStr entry = JoinFolder(folder, name.c_str());
		if (files.GetInfo(entry.c_str()).isDirectory) {
			if (name[0] != '.') {
				ListTree(files, visited, list, subfolder + name + "/", base);
			}
			continue;
		}
		list.Add(subfolder + name);
	}
}
}

void zoxPlatformFileGeneric::GetFilesInDirectory(zoxArray<zoxStr>& list, const char* subfolder, const char* base) {
	zoxVisitedFolders visited;
	zoxStr start(subfolder ? subfolder : "");
	start.NormalizeSlashes();
	ListTree(*this, visited, list, start, Normalized(base));
}

bool zoxPlatformFileGeneric::MoveFile(const char* from, const char* to) {
	if (!from || !to) {
		errno = ENOENT;
		return false;
	}
	const zoxStr source = Normalized(from);
	const zoxStr target = Normalized(to);
	// Files only: a folder moved by this would take everything under it.
	struct stat info;
	if (stat(source.c_str(), &info) != 0) {
		return false;
	}
	if (S_ISDIR(info.st_mode)) {
		errno = EISDIR;
		return false;
	}
	return std::rename(source.c_str(), target.c_str()) == 0;
}
