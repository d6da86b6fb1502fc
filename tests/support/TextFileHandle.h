#pragma once
// A file handle that keeps what is written to it as text, for the commands
// that write their reports to a file.
#include "platform/zoxPlatformApp.h"

#include <cstdint>
#include <string>

class textFile : public zoxFileHandle {
public:
	int64_t Tell() override { return static_cast<int64_t>(text.size()); }
	bool Seek(int64_t) override { return false; }
	bool SeekFromEnd(int64_t) override { return false; }
	bool Read(void*, int64_t) override { return false; }
	bool Write(const void* buffer, int64_t length) override {
		text.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
		return true;
	}
	bool IsValid() const override { return true; }
	std::string text;
};
