#pragma once
/*
  zoxPakFileLocal: the virtual file system over zip archives (zoxZipFile)
  and loose files (zoxPlatform::cFile). One static object, reached through
  zox::cPakFiles; tests build their own.

  Each mounted archive is a record in the "file" heap with its entries and a
  hash table of them: bucketCount is the smallest power of two above the
  entry count (at most 32768) and an entry sits in bucket
  HashFileName(name) & (bucketCount - 1), the name hashed as
  h = h * 65599 + byte over its signed bytes with ASCII letters lowered, so
  that names differing only in case share a bucket. The chains lie one
  after another in one array, in bucket order and within a bucket in the
  order of the directory; each link keeps its name's whole hash, so that a
  lookup compares only the names whose hash agrees. Records are linked
  newest first, which is the search order.

  An archive none of whose files lies at the root or under a folder of the
  data root (DATA_FOLDERS) is mounted with a warning: it changes nothing.

  Entries whose names could escape the data root (absolute, or with a ".."
  part) and names of 512 bytes or more are not indexed (they still count in
  the archive key, which covers every entry of an archive).

  What the zip reader refuses is reported for what it is: a refused archive
  is fatal naming the reason (ZIP64, 32768 entries or more, not a zip),
  except under "mods/", where it is skipped with a warning naming it and
  the reason (GetRefusedMods keeps them for the player's notice); an
  entry that is encrypted, uses ZIP64 or another compression than stored
  and deflate is indexed but opening it warns with the entry, the archive
  and the reason. An entry's size is checked against its own bytes (and the
  largest tagged block) before its buffer is allocated.

  Threads: see zoxPakFile. OpenFile locks pMutex; mounting, LoadToRAM and
  Shutdown run on the main thread before (or after) other threads read files.
*/
#include "core/zoxPakFile.h"
#include "core/zoxZipFile.h"
#include "platform/zoxPlatformThread.h"

#include <cstdint>
#include <mutex>
#include <vector>

class zoxCvar;
class zoxHashData;

// "Load all ZPF files into RAM": LoadToRAM reads every archive into memory.
extern zoxCvar sys_zpfram;

class zoxPakFileLocal : public zoxPakFile {
public:
	static constexpr uint32_t MAX_NAME = 512;
	static constexpr uint32_t MAX_BUCKETS = 32768;
	// "[MODLIST TOO LARGE]" replaces a list of mods longer than this.
	static constexpr uint32_t MAX_MODLIST = 100;

	// The name comes last: its first bytes then share the cache lines of the
	// fields an open reads right after finding it.
	struct file_t {
		uint64_t centralPos;
		unz_file_info_s info;
		// Kept from the central record, so that a read does not fetch the
		// record from the file again.
		int64_t localHeaderOffset;
		char name[MAX_NAME];
	};

	// One link of a chain: the name's whole hash (NameHash) and its entry.
	struct bucketEntry_t {
		uint32_t hash;
		file_t* file;
	};

	struct archive_t {
		unzFile handle;
		uint32_t numFiles;
		char path[MAX_NAME];
		file_t* files;
		// Bucket b's chain is chains[bucketStarts[b]] up to chains[bucketStarts[b + 1]].
		bucketEntry_t* chains;
		uint32_t* bucketStarts;
		uint32_t bucketCount;
		archive_t* next;
		// Entries actually indexed (numFiles less the refused names).
		uint32_t indexedFiles;
		// Mounted by LoadUserFiles (a mod, or named on the command line),
		// not as the base pack.
		bool userArchive;
	};

	zoxPakFileLocal() = default;
	zoxPakFileLocal(const zoxPakFileLocal&) = delete;
	zoxPakFileLocal& operator=(const zoxPakFileLocal&) = delete;
	// Lets go of the key's hash and the lock also when Shutdown never ran
	// (the tests' own file systems); mounted archives stay Shutdown's.
	~zoxPakFileLocal();

	void Shutdown() override;
	void LoadUserFiles() override;
	// Mounts the archives under folder's "mods/" in byte order of their
	// paths, naming each in the log; folder ends with a slash.
	void LoadModsFolder(const zoxStr& folder, bool relativeToBase);
	void LoadZipFile(const char* name, bool relativeToBase) override;
	// LoadZipFile for a mod: an archive that cannot be mounted is skipped
	// with a warning naming it and why, kept for GetRefusedMods; false then.
	bool LoadModArchive(const char* name, bool relativeToBase);
	void GetRefusedMods(zoxStr& out) const override;
	bool FindCopySource(const char* name, uint32_t copy, fileSource_s& out) const override;
	void RefuseModEntry(const fileSource_s& source, const char* why) override;
	void GetRefusedEntries(zoxStr& out) const override;
	void LoadToRAM() override;
	uint64_t OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const override;
	uint64_t OpenFileAtMost(const char* name, uint64_t most, uint8_t** out, zoxTaggedMemBlock& heap) const override;
	uint64_t ReadFileStart(const char* name, uint8_t* out, uint64_t length) const override;
	bool FindSource(const char* name, fileSource_s& out) const override;
	bool FileExists(const char* name) const override;
	uint32_t CopyCount(const char* name) const override;
	uint64_t OpenFileCopy(const char* name, uint32_t copy, uint8_t** out, zoxTaggedMemBlock& heap) const override;
	void GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) override;
	void Init() override;
	void WrapUp() override;
	const char* GetDigest() override;
	void GetMods(zoxStr& out, char separator) override;
	void GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) override;

	uint32_t HashFileName(const char* name, int bucketCount) const;
	// The hash above before it is cut to a bucket.
	static uint32_t NameHash(const char* name);
	void AddArchiveHash(file_t* file);
	void GetMatchingFilesInternal(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode);

	// The smallest power of two above numFiles, at most MAX_BUCKETS.
	static uint32_t BucketCountFor(uint32_t numFiles);
	// The 56 bytes an entry adds to the archive key.
	static void ArchiveHashRecord(const unz_file_info_s& info, uint8_t out[56]);
	// False for names that could leave the data root when joined to the base
	// folder: absolute ("/x", "\x", "c:x") or with a ".." part.
	static bool IsSafeName(const char* name);
	// Pure: whether an archive's entry lies where the game reads data: a
	// file of the root, or under one of the data root's folders (defs/,
	// levels/, sounds/ ...). Folder entries ("sounds/") are no files.
	static bool IsUnderDataFolder(const char* name);
	// The data root's folders, null-terminated.
	static const char* const DATA_FOLDERS[];

	// Newest first; for tests and tools.
	const archive_t* Archives() const { return archives; }

private:
	// The archive's path as mounted: joined to the base folder when relative.
	zoxStr ArchivePath(const char* name, bool relativeToBase) const;
	// Opens and indexes the archive at path; false, with the reason (the
	// path named in it) and the zip reader's code, when it cannot be.
	bool MountArchive(const zoxStr& path, zoxStr& reason, int& refusal);
	// Frees the archive key's hash and the lock, leaving both null.
	void ReleaseHashAndLock();
	// Lays out the hash table of the archive's indexed entries.
	static void IndexArchive(archive_t* archive);
	// A mod zipped inside a folder of its own mounts and changes nothing:
	// says so when no file of the archive is where the game reads data.
	static void WarnIfNoDataFolder(const archive_t& archive);
	// The entry of that name, newest archive first; null when none. skip
	// passes over that many archives holding the name (their copies).
	const file_t* FindFile(const char* name, const archive_t** archive, uint32_t skip = 0) const;
	// Whether a loose file stands first among the name's copies.
	bool HasLooseCopy(const char* name) const;
	// Reads the archive's entry into a buffer from heap, under pMutex;
	// nosize (with its warning) when it cannot be read.
	// most: the longest entry the caller takes; a longer one is not inflated.
	uint64_t ReadEntry(const char* name, const archive_t* archive, const file_t* file, uint8_t** out,
		zoxTaggedMemBlock& heap, uint64_t most = nosize) const;
	// The base folder with the name joined by "/", slashes normalised.
	static zoxStr LoosePath(const char* name);
	// Reads a loose file into a buffer from heap (size + 1, zero-terminated).
	// nosize when it does not exist or cannot be read whole.
	static uint64_t ReadLooseFile(const char* path, uint8_t** out, zoxTaggedMemBlock& heap, uint64_t most = nosize);

	archive_t* archives = nullptr;
	zoxHashData* archiveHash = nullptr;
	bool finished = false;
	zoxPlatformThread::mutexHandle_t pMutex = nullptr;
	// The key as text once finished.
	char m_digest[41] = {};
	// The mods refused while mounting, one line each (a fixed buffer: the
	// file system is made before the program's first line runs).
	char m_refusedMods[4096] = {};
	// The files of mods refused when loaded (RefuseModEntry), once each.
	mutable std::mutex m_refusedEntriesLock;
	std::vector<zoxStr> m_refusedEntries;
};
