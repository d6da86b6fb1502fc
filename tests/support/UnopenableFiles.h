#pragma once
// The real file service, except that the file now at one path does not open
// for reading and answers the errno given (EACCES, EIO ...), as a file owned
// by another user or on a failing disk does: the tests run as root, whom mode
// 000 does not stop. Only that file is refused: once it moved away, a new file
// at the path opens. Installed as zoxPlatform::cFile for the scope's
// lifetime; writing, moving and listing go to the real file system.
#include "platform/generic/zoxPlatformFileGeneric.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

class ScopedUnopenableFile final : public zoxPlatformFileGeneric {
public:
	// error 0 injects nothing; with keepFails nothing can be kept aside (a
	// folder the player may not write, every kept name taken).
	ScopedUnopenableFile(std::string path, int error, bool keepFails = false)
		: m_path(std::move(path)), m_error(error), m_bKeepFails(keepFails) {
		struct stat info;
		if (lstat(m_path.c_str(), &info) == 0) {
			m_device = info.st_dev;
			m_inode = info.st_ino;
		}
		m_previous = zoxPlatform::cFile;
		zoxPlatform::cFile = this;
	}
	~ScopedUnopenableFile() override { zoxPlatform::cFile = m_previous; }
	ScopedUnopenableFile(const ScopedUnopenableFile&) = delete;
	ScopedUnopenableFile& operator=(const ScopedUnopenableFile&) = delete;

	bool FileExists(const char* path) override { return !Refused(path) && zoxPlatformFileGeneric::FileExists(path); }
	zoxFileHandle* OpenRead(const char* path, bool allowWrite) override {
		if (Refused(path)) {
			errno = m_error;
			return nullptr;
		}
		return zoxPlatformFileGeneric::OpenRead(path, allowWrite);
	}
	int OpenError(const char* path) override {
		return Refused(path) ? m_error : zoxPlatformFileGeneric::OpenError(path);
	}
	bool KeepRefused(const char* path, zoxStr& keptAs) override {
		return !m_bKeepFails && zoxPlatformFileGeneric::KeepRefused(path, keptAs);
	}

private:
	bool Refused(const char* path) const {
		struct stat info;
		return m_error != 0 && path && m_path == path && m_inode != 0 && lstat(path, &info) == 0 && info.st_dev == m_device &&
			info.st_ino == m_inode;
	}

	std::string m_path;
	int m_error;
	bool m_bKeepFails;
	dev_t m_device = 0;
	ino_t m_inode = 0;
	zoxPlatformFile* m_previous = nullptr;
};
