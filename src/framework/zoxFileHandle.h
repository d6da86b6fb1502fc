#pragma once
/*
  zoxFileHandle: an open file of the host file system. The platform's file
  service (zoxPlatformFile) opens them; the foundation reads and writes
  through them (byte streams, dictionaries, strings written to files) and
  reaches the service only through its imports (zoxFoundationImports).

  Threads: a handle is an independent object usable on any thread, one
  thread per handle.
*/
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// An open file. Destruction closes it; using a closed handle is asserted.
class zoxFileHandle {
public:
	virtual ~zoxFileHandle() = default;

	// -1 when the position is unknown.
	virtual int64_t Tell() = 0;
	// From the start of the file.
	virtual bool Seek(int64_t offset) = 0;
	virtual bool SeekFromEnd(int64_t offset) = 0;
	// True only when the whole length was read.
	virtual bool Read(void* buffer, int64_t length) = 0;
	// True only when the whole length was written.
	virtual bool Write(const void* buffer, int64_t length) = 0;
	// Writes the formatted text whole, whatever its length; true when all of it
	// was written. Safe on any thread (each call formats into its own storage).
	virtual bool Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, fmt);
		const bool written = WriteFormattedVA(fmt, args);
		va_end(args);
		return written;
	}
	// Size in bytes, the position left unchanged; -1 when unknown.
	virtual int64_t Size() {
		const int64_t position = Tell();
		if (position < 0 || !SeekFromEnd(0)) {
			return -1;
		}
		const int64_t size = Tell();
		Seek(position);
		return size;
	}
	virtual bool IsValid() const = 0;
	// The C stream under the handle, for libraries that write C streams
	// (the image encoders); null when there is none.
	virtual std::FILE* Stream() { return nullptr; }
	// Ends writing; true when everything written reached the file. A
	// replacing handle (zoxPlatformFile::OpenReplace) puts its file in place
	// here, or keeps the old one; deleting it unfinished drops what was
	// written (the writer gave up) and keeps the old file.
	virtual bool Finish() { return true; }
	// Why writing or Finish failed, as an errno value; 0 while nothing did
	// (and for handles that do not know).
	virtual int WriteError() const { return 0; }

protected:
	bool WriteFormattedVA(const char* fmt, va_list args);
};
