#pragma once
// What the tests of the parser, the definition managers and the OBJ reader
// share: a virtual file system mounted from archives built in the test, an
// application whose fatal Error throws (so a fatal report can be checked
// without ending the test program), and an engine that claims the game
// thread (so parse errors travel as zoxException, as they do in the game).
#include "framework/zoxException.h"
#include "support/NullEngine.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFileLocal.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>


// Claims every thread as the game thread; GameThreadError throws as the
// engine's does.
class GameThreadEngine : public NullEngine {
public:
	bool InGameThread() override { return true; }
	[[noreturn]] void GameThreadError(const char* fmt, ...) override {
		char text[4096];
		va_list args;
		va_start(args, fmt);
		std::vsnprintf(text, sizeof(text), fmt, args);
		va_end(args);
		throw zoxException(text);
	}
};

class ScopedGameThreadEngine {
public:
	ScopedGameThreadEngine() : m_pPrevious(zox::cEngine) { zox::cEngine = &m_engine; }
	~ScopedGameThreadEngine() { zox::cEngine = m_pPrevious; }
	ScopedGameThreadEngine(const ScopedGameThreadEngine&) = delete;
	ScopedGameThreadEngine& operator=(const ScopedGameThreadEngine&) = delete;

private:
	GameThreadEngine m_engine;
	zoxEngine* m_pPrevious;
};

using fileList_t = std::vector<std::pair<std::string, std::string>>;

// A virtual file system of its own over a temporary base folder, reached
// through zox::cPakFiles while the test runs, with a throwing application.
class ParserFileSystemTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_pPreviousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &m_app;
		m_root = NewTestFolder("zoxParserTest");
		m_base = m_root / "game";
		std::filesystem::create_directories(m_base);
		m_args = {"morvaneth", "-basepath", m_base.string()};
		for (const std::string& arg : m_args) {
			m_argv.push_back(arg.c_str());
		}
		m_app.m_iArgc = static_cast<int32_t>(m_argv.size());
		m_app.m_ppArgv = m_argv.data();
		developer.Force("0");
		m_files.Init();
		m_pPreviousFiles = zox::cPakFiles;
		zox::cPakFiles = &m_files;
	}

	void TearDown() override {
		zox::cPakFiles = m_pPreviousFiles;
		m_files.Shutdown();
		developer.Force("0");
		zoxPlatform::cApp = m_pPreviousApp;
		RemoveTestFolder(m_root);
	}

	// Writes an archive of stored entries under the base folder and mounts it
	// (the archive mounted last is searched first).
	void Mount(const std::string& archive, const fileList_t& entries) {
		WriteArchive(archive, entries);
		m_files.LoadZipFile(archive.c_str(), true);
	}
	// Writes an archive of stored entries under the base folder, unmounted:
	// under "mods/" the player's mods mount with LoadUserFiles.
	void WriteArchive(const std::string& archive, const fileList_t& entries) {
		ZipBuilder zip;
		for (const auto& entry : entries) {
			zip.Add(entry.first, entry.second);
		}
		std::filesystem::create_directories((m_base / archive).parent_path());
		zip.WriteTo((m_base / archive).string());
	}

	// A file outside the virtual file system, under the test's folder.
	std::string WriteOutside(const std::string& relative, const std::string& text) {
		const std::filesystem::path path = m_root / relative;
		WriteFileText(path, text);
		return path.string();
	}

	std::string Warnings() const {
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : m_prints.lines()) {
			if (line.colour == zoxColor::yellow) {
				text += line.text;
			}
		}
		return text;
	}

	ThrowingFakeApp m_app;
	ConsolePrintRecorder m_prints;
	zoxPakFileLocal m_files;
	std::filesystem::path m_root;
	std::filesystem::path m_base;

private:
	zoxPlatformApp* m_pPreviousApp = nullptr;
	zoxPakFile* m_pPreviousFiles = nullptr;
	std::vector<std::string> m_args;
	std::vector<const char*> m_argv;
};
