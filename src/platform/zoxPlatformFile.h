#pragma once
/*
  zoxPlatformFile: the engine's only access to the host file system. Files are
  opened as zoxFileHandle objects; whole files can be read into memory; files
  and folders can be queried, made and removed; a folder can be walked one
  entry at a time; folder trees can be listed or searched. One static object
  implements it and is reached through zoxPlatform::cFile.

  Rules:
  - Paths are zero-terminated text; backslashes are read as slashes by every
    operation except RemoveAllFilesInDirectory.
  - Failures answer false, 0, -1, null or an all-zero record and print
    nothing; only misuse of the directory walk is asserted. The exceptions
    are a replacement (OpenReplace) that could not be put in place, and a
    named pipe, device or socket where a file was to be read: each warns,
    naming the file (the second once per path), since a pipe would block
    the reader for good and the user's data is at stake.
  - Files are read only when they are regular files (a folder, named pipe,
    device or socket is refused before anything blocks on it).
  - Every file written for the user goes through OpenReplace: the old file
    stays whole until the new one is complete on disk, so a program killed
    while writing, or a full disk, never leaves it empty or cut short. A
    symbolic link is written through: the temporary file goes beside the
    file it leads to, which is replaced and the link kept. A new file is
    never more open than 0644, and always readable and writable by its
    owner, whatever the file it replaces allowed. The
    temporary file is the target's name, REPLACEMENT_MARK and six
    characters; one a killed program left behind is removed at the next
    start (RemoveStaleReplacements).
  - OpenAndReadToBuffer hands back a buffer from the C heap, one byte longer
    than the file and zero-terminated; the caller frees it with free().

  Threads: the directory walk (OpenDirectory ... CloseDirectory) lives in the
  service object: one walk at a time, on one thread. The tree listings keep
  their own state and never disturb that walk. Handles are independent objects
  usable on any thread, one thread per handle.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxFileHandle.h"
#include "framework/zoxStr.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// Every virtual operation is defined in the class (or left pure), so that
// the class has no key function.

class zoxPlatformFile {
public:
	struct fileInfo_s {
		uint64_t size;     // bytes; 0 for a folder
		bool isDirectory;
		bool isReadOnly;   // not writable by this process
	};

	enum filematch_e {
		FILEMATCH_CONTAINS = 0,   // the relative path contains the pattern
		FILEMATCH_BEGINSWITH = 1, // the relative path begins with the pattern
	};

	virtual ~zoxPlatformFile() = default;

	// The file opens for reading (folders do not count as files).
	virtual bool FileExists(const char* path) = 0;
	// 0 when the file cannot be opened.
	virtual uint64_t FileSize(const char* path) = 0;
	virtual bool RemoveFile(const char* path) = 0;
	// The file exists and this process may not write it.
	virtual bool IsReadOnly(const char* path) = 0;
	// Clears (readOnly) or sets the owner- and group-write bits.
	virtual bool SetReadOnly(const char* path, bool readOnly) = 0;
	// All zero when the path does not exist.
	virtual fileInfo_s GetInfo(const char* path) = 0;
	// Binary read; with allowWrite the handle also writes, in place, a file
	// that must already exist.
	virtual zoxFileHandle* OpenRead(const char* path, bool allowWrite = false) = 0;
	// Binary write, creating or truncating the file; with append the file is
	// kept and every write goes to its end.
	virtual zoxFileHandle* OpenWrite(const char* path, bool append = false) = 0;
	// Binary write of a file that replaces path whole: the writes go to a new
	// temporary file in the same folder, which Finish flushes to disk and
	// renames over path (a handle deleted unfinished changes nothing). When a write, the flush or the rename failed, the old
	// file stays as it was, the temporary file is removed and a warning names
	// path. Null when no file can be made in that folder, with errno telling
	// why: the caller says so, naming path.
	virtual zoxFileHandle* OpenReplace(const char* path) = 0;
	// One trailing slash or backslash is ignored; an empty path answers false.
	virtual bool DirectoryExists(const char* path) = 0;
	// One folder, permissions 0755.
	virtual bool MakeDirectory(const char* path) = 0;
	// Removes an empty folder; true when it was removed.
	virtual bool DeleteDirectory(const char* path) = 0;

	// The directory walk: one at a time, see above.
	virtual bool OpenDirectory(const char* path) = 0;
	// Advances to the next entry; false at the end.
	virtual bool ReadDirectory() = 0;
	virtual void CloseDirectory() = 0;
	// The current entry's name, empty when there is none.
	virtual zoxStr GetVisitedDirectory() = 0;
	virtual bool RewindVisitedDirectory() = 0;
	virtual int64_t TellVisitedDirectory() = 0;
	virtual bool SeekVisitedDirectory(int64_t position) = 0;

	// Removes every file (not folder) directly inside path.
	virtual void RemoveAllFilesInDirectory(const char* path) = 0;
	// Breadth-first search below directory for files whose path relative to it
	// contains (or begins with) pattern; folders whose names begin with "."
	// are not entered. Adds relative paths, folders level by level.
	virtual void GetMatchingFiles(zoxArray<zoxStr>& list, const char* pattern, const char* directory,
		filematch_e mode) = 0;
	// Depth-first listing of every file below base + subfolder, as subfolder +
	// name; folders whose names begin with "." are not entered.
	virtual void GetFilesInDirectory(zoxArray<zoxStr>& list, const char* subfolder, const char* base) = 0;
	// Renames a file (not a folder), replacing one at to; false, with errno
	// telling why, when it cannot (a missing file, another file system).
	virtual bool MoveFile(const char* from, const char* to) = 0;

	// True when the whole file was copied (an empty file counts).
	virtual bool CopyFile(const char* destination, const char* source) {
		return CopyThroughHandles(destination, source);
	}
	// Size of the file read into *buffer (size + 1 zeroed bytes, so text is
	// terminated); 0 for an empty file and -1 when it cannot be opened, sized
	// or read, in both cases with *buffer null.
	virtual int64_t OpenAndReadToBuffer(const char* path, unsigned char** buffer) {
		return ReadWholeFile(path, buffer);
	}

	// 0 when path opens as a file for reading; else why it does not, as an
	// errno value. ENOENT only when nothing is there: a file that is there
	// and cannot be opened (EACCES, EIO, ELOOP for links that go round in a
	// circle) is the player's and is never taken for "none yet".
	virtual int OpenError(const char* path) {
		if (FileExists(path)) {
			return 0;
		}
		return NonFileKind(path) ? EINVAL : ENOENT;
	}
	// Something is at path that is no regular file: "a folder", "a named
	// pipe", "a device", "a socket"; null when path is missing or a file.
	virtual const char* NonFileKind(const char* path) {
		(void)path;
		return nullptr;
	}
	// Keeps what is at path beside it, under the first free name of
	// path REFUSED_SUFFIX, then REFUSED_SUFFIX ".2", ".3" ...: a file is
	// copied (it stays until it is replaced), anything else (and a file that
	// cannot be opened, which cannot be copied) is moved out of the way.
	// False when nothing could be kept; keptAs names the copy.
	virtual bool KeepRefused(const char* path, zoxStr& keptAs) { return KeepRefusedCopy(path, keptAs); }
	static constexpr const char* REFUSED_SUFFIX = ".refused";
	// Kept copies of one file before KeepRefused gives up.
	static constexpr int32_t MAX_REFUSED_COPIES = 1000;

	// Removes the temporary files replacements left in folder (not its
	// subfolders) when the program was killed before the rename, and those
	// of the files that links in folder lead to, beside those files; answers
	// how many. Called at start, before anything of the folder is written.
	virtual int32_t RemoveStaleReplacements(const char* folder) {
		(void)folder;
		return 0;
	}
	// What a replacement's temporary file adds to its target's name, before
	// the six characters that make it unique.
	static constexpr const char* REPLACEMENT_MARK = ".zoxtmp";

	// Largest piece CopyFile moves at once.
	static constexpr int64_t COPY_CHUNK_SIZE = 1048576;

protected:
	// The base bodies, over OpenRead and OpenWrite.
	bool CopyThroughHandles(const char* destination, const char* source);
	int64_t ReadWholeFile(const char* path, unsigned char** buffer);
	bool KeepRefusedCopy(const char* path, zoxStr& keptAs);
	// The first kept name of path that nothing holds yet; empty when all are taken.
	zoxStr FreeRefusedName(const char* path);
};

namespace zoxPlatform {
extern zoxPlatformFile* cFile;
}
