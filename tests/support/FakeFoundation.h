#pragma once
// The foundation's imports for tests that link the foundation alone: the
// assertion box answers from a script and keeps each report, reports are
// kept instead of printed, and files open through the C library. One scope at
// a time; the record installed before comes back at its end.
#include "framework/zoxFileHandle.h"
#include "framework/zoxFoundationImports.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class ScopedFakeFoundation {
public:
	struct shownBox_s {
		std::string message;
	};

	// The box's answer: 1 "Continue", 0 "Exit", -1 closed, -2 not shown.
	int nextAnswer = -2;
	std::vector<shownBox_s> boxes;
	std::string printed;

	ScopedFakeFoundation() : m_previousScope(s_current) {
		s_current = this;
		m_previous = zoxFoundation::SetImports(&kImports);
	}
	~ScopedFakeFoundation() {
		zoxFoundation::SetImports(m_previous);
		s_current = m_previousScope;
	}
	ScopedFakeFoundation(const ScopedFakeFoundation&) = delete;
	ScopedFakeFoundation& operator=(const ScopedFakeFoundation&) = delete;

private:
	class StdioFile final : public zoxFileHandle {
	public:
		explicit StdioFile(std::FILE* file) : m_file(file) {}
		~StdioFile() override { std::fclose(m_file); }
		int64_t Tell() override { return ftello(m_file); }
		bool Seek(int64_t offset) override { return fseeko(m_file, offset, SEEK_SET) == 0; }
		bool SeekFromEnd(int64_t offset) override { return fseeko(m_file, offset, SEEK_END) == 0; }
		bool Read(void* buffer, int64_t length) override {
			return length >= 0 && std::fread(buffer, 1, static_cast<size_t>(length), m_file) == static_cast<size_t>(length);
		}
		bool Write(const void* buffer, int64_t length) override {
			return length >= 0 &&
				std::fwrite(buffer, 1, static_cast<size_t>(length), m_file) == static_cast<size_t>(length);
		}
		bool IsValid() const override { return true; }
		std::FILE* Stream() override { return m_file; }
		bool Finish() override { return std::fflush(m_file) == 0; }

	private:
		std::FILE* m_file;
	};

	static zoxFileHandle* Open(const char* path, const char* mode) {
		if (!path || std::filesystem::is_directory(path)) {
			return nullptr;
		}
		std::FILE* file = std::fopen(path, mode);
		return file ? new StdioFile(file) : nullptr;
	}

	static void Print(const char* text) { s_current->printed += text; }
	static int AssertionBox(const char* report) {
		s_current->boxes.push_back({report});
		return s_current->nextAnswer;
	}
	static zoxFileHandle* OpenRead(const char* path) { return Open(path, "rb"); }
	// Written in place: the foundation's tests check what it writes, not how
	// the platform replaces a file.
	static zoxFileHandle* OpenReplace(const char* path) { return Open(path, "wb"); }
	static bool FileExists(const char* path) {
		std::error_code ignored;
		return std::filesystem::is_regular_file(path, ignored);
	}
	static bool DirectoryExists(const char* path) {
		std::error_code ignored;
		return std::filesystem::is_directory(path, ignored);
	}

	static constexpr zoxFoundationImports kImports = {
		&Print, &AssertionBox, &OpenRead, &OpenReplace, &FileExists, &DirectoryExists};
	static inline ScopedFakeFoundation* s_current = nullptr;

	ScopedFakeFoundation* m_previousScope;
	const zoxFoundationImports* m_previous = nullptr;
};
