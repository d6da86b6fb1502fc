#pragma once
/*
  zoxPlatformFileGeneric: the file service over standard C files and POSIX
  directories; zoxFileHandleGeneric wraps one stdio stream. One static object
  (g_cSystemFileLocal), reached through zoxPlatform::cFile.

  The tree listings read each folder whole before descending and remember the
  folders they have entered, so a symbolic link back up the tree is listed
  once instead of forever.
*/
#include "platform/zoxPlatformFile.h"

#include <cstdio>
#include <dirent.h>

class zoxFileHandleGeneric : public zoxFileHandle {
public:
	explicit zoxFileHandleGeneric(std::FILE* stream) : m_pStream(stream) {}
	~zoxFileHandleGeneric() override { Close(); }

	zoxFileHandleGeneric(const zoxFileHandleGeneric&) = delete;
	zoxFileHandleGeneric& operator=(const zoxFileHandleGeneric&) = delete;

	int64_t Tell() override;
	bool Seek(int64_t offset) override;
	bool SeekFromEnd(int64_t offset) override;
	bool Read(void* buffer, int64_t length) override;
	bool Write(const void* buffer, int64_t length) override;
	bool IsValid() const override { return m_pStream != nullptr; }
	std::FILE* Stream() override { return m_pStream; }

	void Close();

protected:
	std::FILE* m_pStream;
};

// A new file beside its target that takes the target's place when finished
// (see zoxPlatformFile::OpenReplace).
class zoxFileHandleReplace final : public zoxFileHandleGeneric {
public:
	zoxFileHandleReplace(std::FILE* stream, const zoxStr& temporary, const zoxStr& target)
		: zoxFileHandleGeneric(stream), m_temporary(temporary), m_target(target) {}
	~zoxFileHandleReplace() override { Abandon(); }

	bool Write(const void* buffer, int64_t length) override;
	bool Finish() override;
	int WriteError() const override { return m_iError; }

private:
	// Drops the temporary file unless it was finished.
	void Abandon();

	zoxStr m_temporary;
	zoxStr m_target;
	// errno of the first failed write, or of what stopped Finish; 0 while
	// nothing failed.
	int m_iError = 0;
	bool m_bFinished = false;
	bool m_bReplaced = false;
};

class zoxPlatformFileGeneric : public zoxPlatformFile {
public:
	constexpr zoxPlatformFileGeneric() = default;
	~zoxPlatformFileGeneric() override { CloseDirectory(); }

	bool FileExists(const char* path) override;
	uint64_t FileSize(const char* path) override;
	bool RemoveFile(const char* path) override;
	bool IsReadOnly(const char* path) override;
	bool SetReadOnly(const char* path, bool readOnly) override;
	fileInfo_s GetInfo(const char* path) override;
	zoxFileHandle* OpenRead(const char* path, bool allowWrite = false) override;
	zoxFileHandle* OpenWrite(const char* path, bool append = false) override;
	zoxFileHandle* OpenReplace(const char* path) override;
	bool DirectoryExists(const char* path) override;
	bool MakeDirectory(const char* path) override;
	bool DeleteDirectory(const char* path) override;

	bool OpenDirectory(const char* path) override;
	int32_t RemoveStaleReplacements(const char* folder) override;
	bool ReadDirectory() override;
	void CloseDirectory() override;
	zoxStr GetVisitedDirectory() override;
	bool RewindVisitedDirectory() override;
	int64_t TellVisitedDirectory() override;
	bool SeekVisitedDirectory(int64_t position) override;

	void RemoveAllFilesInDirectory(const char* path) override;
	void GetMatchingFiles(zoxArray<zoxStr>& list, const char* pattern, const char* directory,
		filematch_e mode) override;
	void GetFilesInDirectory(zoxArray<zoxStr>& list, const char* subfolder, const char* base) override;
	bool MoveFile(const char* from, const char* to) override;
	const char* NonFileKind(const char* path) override;
	int OpenError(const char* path) override;
	bool KeepRefused(const char* path, zoxStr& keptAs) override;

	// The most a new user file may be opened to.
	static constexpr unsigned NEW_FILE_MODE = 0644;
	// Links followed to the file they lead to before a replacement gives up.
	static constexpr int32_t MAX_LINK_HOPS = 16;

private:
	// A folder still to visit in GetMatchingFiles.
	struct searchPathInfo_s {
		zoxStr fullPath;
		zoxStr relativePath;
	};

	DIR* m_pDirectory = nullptr;
	dirent* m_pEntry = nullptr;
	bool m_bDirectoryOpened = false;
};
