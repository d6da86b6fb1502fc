#pragma once
/*
  zoxPakFile: the virtual file system, the one place from which the engine
  and the game read their data. Data ships as zip archives with the extension
  ".zpf" (pak files). Names are relative to the data root ("defs/bikes.txt").

  Mounting (main thread, during start-up only): "Morvaneth.zpf" in the base
  folder, then the user's archives (after "-file", relative to the base
  folder, or every ".zpf" argument at the path given), then every ".zpf"
  under a "mods/" folder of the base folder, then every ".zpf" under the
  user folder's "mods/" (so the player's mods win over the program's); a
  mod that cannot be mounted is skipped with a warning. The
  archive mounted last is searched first. With
  `developer` 1 a loose file under the base folder wins over every archive.

  Rules:
  - Opening and existence tests ignore ASCII case; listing by pattern does
    not (loose files on Linux are case-sensitive, and so is the listing).
  - OpenFile hands the caller a buffer of its own, allocated from the heap it
    names, one byte longer than the file and ending with a zero byte (loose
    files too). The caller frees it (zoxFree) or lets its heap be emptied;
    two opens of one file are two buffers.
  - An entry that cannot be read whole, or whose data does not match its
    CRC-32, is a missing file (size nosize, null buffer) with a warning.
  - Names with a ".." part, or absolute names, never reach the disk.
  - A name may have several copies: the loose file (developer 1), then one
    in each archive that holds it, in search order. OpenFile reads the first
    readable one; OpenFileCopy reads one of them by its place, so that a
    reader refusing a mod's copy can fall back on the copy beneath it (the
    pack's).
  - The archive key: a SHA-1 digest over 14 header fields of every entry of
    every mounted archive, in mounting order (names and contents are not
    part of it). WrapUp fixes it; mounting after that is a fatal error.

  Threads: OpenFile may be called from any thread (it holds the file
  system's mutex, since an archive handle has one read position). The other
  lookups take no lock: the tables change only while archives are mounted,
  on the main thread before any other thread reads files.
*/
#include "framework/zoxArrayFwd.h"

#include <cstdint>

class zoxStr;
class zoxTaggedMemBlock;

class zoxPakFile {
public:
	// The size OpenFile answers for a missing file.
	static constexpr uint64_t nosize = UINT64_MAX;

	// Set whenever an archive other than the base archive is mounted; the
	// online service's achievements unlock nothing while it is true.
	static bool m_bModded;

	// How a listing pattern matches a name; matching is case-sensitive.
	enum filematch_e {
		FM_CONTAINS = 0,
		FM_STARTSWITH = 1,
	};

	// Closes every archive and empties the "file" heap.
	virtual void Shutdown() = 0;
	// Mounts the archives named on the command line, then those under the
	// base folder's "mods/", then those under the user folder's "mods/".
	virtual void LoadUserFiles() = 0;
	// Mounts one archive; a missing one is fatal.
	virtual void LoadZipFile(const char* name, bool relativeToBase) = 0;
	// With sys_zpfram 1, reads every mounted archive into memory.
	virtual void LoadToRAM() = 0;
	// The size in bytes and a buffer the caller owns (see above); nosize and
	// a null buffer when the file is missing or unreadable. Any thread.
	virtual uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const = 0;
	virtual bool FileExists(const char* name) const = 0;
	// OpenFile for a reader that takes at most most bytes: a longer file is
	// refused (nosize, null buffer, a warning naming it) before any of it is
	// read or inflated. The base form reads it first; a test's file system
	// holds nothing large.
	virtual uint64_t OpenFileAtMost(const char* name, uint64_t most, uint8_t** out, zoxTaggedMemBlock& heap) const;
	// The file's first bytes, at most length of them, into out (of length
	// bytes): the count copied, nosize when the file is missing or cannot be
	// read. Lets a reader check a header before the whole file is read.
	virtual uint64_t ReadFileStart(const char* name, uint8_t* out, uint64_t length) const;

	// Where OpenFile reads a name from when an archive serves it: the
	// archive's path as mounted, the entry's name as the archive spells it
	// (one entry answers to every spelling of its name), and whether the
	// archive is the player's (a mod, or one named on the command line)
	// rather than the base pack. The texts live until Shutdown.
	struct fileSource_s {
		const char* archive = nullptr;
		const char* entry = nullptr;
		bool userArchive = false;
	};
	// False (and an empty source) when no archive serves the name: missing,
	// a loose file (developer 1), or a file system without archives. Any
	// thread.
	virtual bool FindSource(const char* /*name*/, fileSource_s& out) const {
		out = fileSource_s{};
		return false;
	}
	// How many copies of the name there are, and one of them by its place in
	// the search order (0 the first); nosize and a null buffer for a copy
	// that is missing or unreadable. Any thread. A file system without
	// layers has one copy of each file it holds.
	virtual uint32_t CopyCount(const char* name) const { return FileExists(name) ? 1u : 0u; }
	virtual uint64_t OpenFileCopy(const char* name, uint32_t copy, uint8_t** out, zoxTaggedMemBlock& heap) const {
		if (copy == 0) {
			return OpenFile(name, out, heap);
		}
		if (out) {
			*out = nullptr;
		}
		return nosize;
	}
	// Appends the names matching pattern (loose files first in developer mode).
	virtual void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) = 0;
	virtual void Init() = 0;
	// Finishes the archive key.
	virtual void WrapUp() = 0;
	// The archive key as 40 lower-case hexadecimal digits; empty before WrapUp.
	virtual const char* GetDigest() = 0;
	// The mods that could not be mounted and were skipped, one line each
	// naming the archive and why; empty when none was.
	virtual void GetRefusedMods(zoxStr& /*out*/) const {}
	// Where one copy of name (by its place in the search order, as for
	// OpenFileCopy) is read from; false for a loose file or no such copy.
	// Any thread.
	virtual bool FindCopySource(const char* name, uint32_t copy, fileSource_s& out) const {
		if (copy == 0) {
			return FindSource(name, out);
		}
		out = fileSource_s{};
		return false;
	}
	// A file of the player's archives that the game cannot use (a damaged
	// font, a shader that does not compile): warned, naming the archive, the
	// entry and why, and kept for GetRefusedEntries, for the player's
	// notice. The caller then uses the copy beneath it. Any thread.
	virtual void RefuseModEntry(const fileSource_s& source, const char* why);
	// The files refused so, one line each ("archive: entry (why)"); empty
	// when none was. Any thread.
	virtual void GetRefusedEntries(zoxStr& /*out*/) const {}
	// Reads name's first copy the caller accepts: copy by copy in the search
	// order, a copy from the player's archives that accept refuses (answering
	// why) is named with RefuseModEntry and the next tried; the base pack's
	// or a loose copy that it refuses ends the search. The buffer of the
	// copy taken (freed by the caller, from heap) and its size, or nosize
	// and null when none was taken; refusal receives the last why.
	using acceptCopy_t = bool (*)(const uint8_t* data, uint64_t size, void* context, zoxStr& why);
	uint64_t OpenFirstUsableCopy(const char* name, uint8_t** out, zoxTaggedMemBlock& heap, acceptCopy_t accept,
		void* context, zoxStr* refusal = nullptr) const;
	// The file names of the mounted user archives in mounting order, joined by separator.
	virtual void GetMods(zoxStr& out, char separator) = 0;
	// Appends the names in folder and its subfolders.
	virtual void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) = 0;

protected:
	// Not deleted through the interface: the one implementation is static.
	~zoxPakFile() = default;
};

namespace zox {
extern zoxPakFile* cPakFiles;
}

// While one lives, the file system's answers on its thread pass over the
// player's archives: every name reads as the game's own copy. A program
// built from files a mod replaced that does not work is built again so.
// Nested ones count. Only the thread it was made on is affected.
class zoxPakGameFilesOnly {
public:
	zoxPakGameFilesOnly();
	~zoxPakGameFilesOnly();
	zoxPakGameFilesOnly(const zoxPakGameFilesOnly&) = delete;
	zoxPakGameFilesOnly& operator=(const zoxPakGameFilesOnly&) = delete;
	// Whether one lives on this thread.
	static bool Active();
};
