// Mounts arbitrary bytes as a mod archive from the disk, the way the virtual
// file system mounts "mods/*.zpf": the file reader behind the zip reader,
// the directory walk with its name checks, the archive key, and then every
// name the archive lists opened three ways (archives only, developer mode
// with loose files, and again after the archives are held in memory).
//
// Beside the base folder lies a file no name may reach: a name such as
// "../secret.txt" or "/tmp/.../secret.txt" must never be found, whatever
// developer mode says. A refused archive is fatal in the engine; here the
// application's Error throws so the run goes on.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxTaggedMemory.h"
#include "core/zoxZipFile.h"
#include "framework/zoxArray.h"
#include "FuzzApp.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

zoxTaggedMemBlock hb_fuzz("fuzz");

namespace PakFuzz {

namespace {

constexpr const char SECRET[] = "FUZZ-SECRET-OUTSIDE-THE-ROOT";

FuzzApp g_app;
std::string g_base;

// <tmp>/zoxPakFuzz.<pid>/{secret.txt, game/loose.txt, game/mods/fuzz.zpf}.
void MakeFolders() {
	const char* tmp = std::getenv("TMPDIR");
	const std::string root = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zoxPakFuzz." + std::to_string(::getpid());
	g_base = root + "/game";
	::mkdir(root.c_str(), 0700);
	::mkdir(g_base.c_str(), 0700);
	::mkdir((g_base + "/mods").c_str(), 0700);
	if (std::FILE* file = std::fopen((root + "/secret.txt").c_str(), "wb")) {
		std::fputs(SECRET, file);
		std::fclose(file);
	}
	if (std::FILE* file = std::fopen((g_base + "/loose.txt").c_str(), "wb")) {
		std::fputs("loose", file);
		std::fclose(file);
	}
}

bool WriteArchive(const uint8_t* data, size_t size) {
	std::FILE* file = std::fopen((g_base + "/mods/fuzz.zpf").c_str(), "wb");
	if (!file) {
		return false;
	}
	const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
	return std::fclose(file) == 0 && written;
}

// Opens the name. A name that could leave the data root (a "..", an
// absolute path) is never found, neither in the archives, which do not
// index it, nor as a loose file, which would be the secret beside the base.
void Open(zoxPakFileLocal& files, const char* name) {
	const bool mustMiss = !zoxPakFileLocal::IsSafeName(name);
	if (mustMiss && files.FileExists(name)) {
		__builtin_trap();
	}
	uint8_t* buffer = nullptr;
	const uint64_t size = files.OpenFile(name, &buffer, hb_fuzz);
	if (size == zoxPakFile::nosize) {
		if (buffer) {
			__builtin_trap();
		}
		return;
	}
	if (mustMiss || !buffer || buffer[size] != 0) {
		__builtin_trap();
	}
	zoxFree(buffer);
}

void OpenEveryName(zoxPakFileLocal& files, const zoxArray<zoxZipFile::entry_s>& listed) {
	for (const zoxZipFile::entry_s& entry : listed) {
		Open(files, entry.name.c_str());
	}
	for (const zoxPakFileLocal::archive_t* archive = files.Archives(); archive; archive = archive->next) {
		for (uint32_t i = 0; i < archive->indexedFiles; ++i) {
			// What is indexed can never leave the data root.
			if (!zoxPakFileLocal::IsSafeName(archive->files[i].name)) {
				__builtin_trap();
			}
		}
	}
	Open(files, "../secret.txt");
	zoxStr absolute(g_base.c_str());
	absolute += "/../secret.txt";
	Open(files, absolute.c_str());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	static const bool ready = [] {
		MakeFolders();
		return true;
	}();
	(void)ready;
	zoxPlatform::cApp = &g_app;
	if (!WriteArchive(data, size)) {
		return 0;
	}
	zoxArray<zoxZipFile::entry_s> listed;
	zoxZipFile::ReadDirectory(data, size, listed);

	developer.Force("0");
	sys_zpfram.Force("0");
	zoxPakFileLocal files;
	files.Init();
	zf_basepath.Set(g_base.c_str(), false);
	try {
		files.LoadZipFile("mods/fuzz.zpf", true);
		OpenEveryName(files, listed);
		developer.Force("1");
		OpenEveryName(files, listed);
		zoxArray<zoxStr> found;
		files.GetMatchingFiles(found, "", zoxPakFile::FM_CONTAINS);
		files.GetFilesInDirectory(found, "");
		zoxStr mods;
		files.GetMods(mods, ' ');
		files.WrapUp();
		if (std::strlen(files.GetDigest()) != 40) {
			__builtin_trap();
		}
		developer.Force("0");
		sys_zpfram.Force("1");
		files.LoadToRAM();
		OpenEveryName(files, listed);
	} catch (const fuzzError_s&) {
		// A refused archive: the engine would stop here.
	}
	developer.Force("0");
	sys_zpfram.Force("0");
	files.Shutdown();
	return 0;
}

} // namespace PakFuzz
