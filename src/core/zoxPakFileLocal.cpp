#include "core/zoxPakFileLocal.h"

#include "core/zoxCommandLine.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxLoadStages.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"
#include "framework/zoxBufferStream.h"
#include "framework/zoxHashData.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

zoxCvar sys_zpfram("sys_zpfram", CVF_BOOL | CVF_CONFIG, "0", "Load all ZPF files into RAM");

bool zoxPakFile::m_bModded = false;

namespace {
thread_local int t_gameFilesOnly = 0;
}

zoxPakGameFilesOnly::zoxPakGameFilesOnly() {
	++t_gameFilesOnly;
}

zoxPakGameFilesOnly::~zoxPakGameFilesOnly() {
	--t_gameFilesOnly;
}

bool zoxPakGameFilesOnly::Active() {
	return t_gameFilesOnly > 0;
}

uint64_t zoxPakFile::OpenFileAtMost(const char* name, uint64_t most, uint8_t** out, zoxTaggedMemBlock& heap) const {
	const uint64_t size = OpenFile(name, out, heap);
	if (size != nosize && size > most) {
		zoxFree(*out);
		*out = nullptr;
		zoxPlatform::Warn("zoxPakFile::OpenFile: %s is %llu bytes, more than its reader takes (%llu); it is not read\n",
			name, static_cast<unsigned long long>(size), static_cast<unsigned long long>(most));
		return nosize;
	}
	return size;
}

void zoxPakFile::RefuseModEntry(const fileSource_s& source, const char* why) {
	zoxPlatform::Warn("%s in the mod %s cannot be used (%s); the game's own file is used instead\n",
		source.entry ? source.entry : "", source.archive ? source.archive : "", why ? why : "");
}

uint64_t zoxPakFile::OpenFirstUsableCopy(const char* name, uint8_t** out, zoxTaggedMemBlock& heap,
	acceptCopy_t accept, void* context, zoxStr* refusal) const {
	*out = nullptr;
	const uint32_t copies = name ? CopyCount(name) : 0;
	for (uint32_t copy = 0; copy < copies; ++copy) {
		uint8_t* data = nullptr;
		const uint64_t size = OpenFileCopy(name, copy, &data, heap);
		if (data == nullptr || size == nosize) {
			// Unreadable: the reader warned; what is beneath may read.
			continue;
		}
		zoxStr why;
		if (accept(data, size, context, why)) {
			*out = data;
			return size;
		}
		zoxFree(data);
		if (refusal) {
			*refusal = why;
		}
		fileSource_s source;
		if (!FindCopySource(name, copy, source) || !source.userArchive) {
			// The game's own file: nothing beneath stands in for it.
			return nosize;
		}
		const_cast<zoxPakFile*>(this)->RefuseModEntry(source, why.c_str());
	}
	return nosize;
}

uint64_t zoxPakFile::ReadFileStart(const char* name, uint8_t* out, uint64_t length) const {
	uint8_t* whole = nullptr;
	const uint64_t size = OpenFile(name, &whole, hb_static);
	if (size == nosize || whole == nullptr) {
		return nosize;
	}
	const uint64_t copied = size < length ? size : length;
	if (out != nullptr && copied > 0) {
		std::memcpy(out, whole, static_cast<size_t>(copied));
	}
	zoxFree(whole);
	return copied;
}

namespace {

constinit zoxPakFileLocal g_cPakFiles;

constexpr const char* BASE_ARCHIVE = "Morvaneth.zpf";

// The base folder as set by Init; "." while it is empty, so that paths never
// become absolute from the root.
zoxStr BaseFolder() {
	zoxStr folder = zf_basepath.GetString();
	if (folder.IsEmpty()) {
		folder = ".";
	}
	return folder;
}

// Where the program's data lives when "-basepath" does not say: the folder
// holding the program; the working folder when the platform knows none.
const char* PlatformBaseDirectory() {
	const char* folder = zoxPlatform::cApp ? zoxPlatform::cApp->GetBaseDirectory() : nullptr;
	return folder && folder[0] ? folder : ".";
}

// The command line's check names the arguments this leaves out by the same rule.
bool HasArchiveExtension(const char* text) {
	return zoxCommandLine::NamesArchive(text);
}

// The file-name part of a path.
const char* FileNamePart(const char* path) {
	const char* name = path;
	for (const char* p = path; *p; ++p) {
		if (*p == '/' || *p == '\\') {
			name = p + 1;
		}
	}
	return name;
}

// Equal but for the case of ASCII letters, the one case lookups ignore (the
// C library's tolower costs a call per byte and answers by locale).
bool SameNameIgnoringCase(const char* a, const char* b) {
	for (;; ++a, ++b) {
		uint8_t ca = static_cast<uint8_t>(*a);
		uint8_t cb = static_cast<uint8_t>(*b);
		if (ca != cb) {
			ca = ca >= 'A' && ca <= 'Z' ? static_cast<uint8_t>(ca + ('a' - 'A')) : ca;
			cb = cb >= 'A' && cb <= 'Z' ? static_cast<uint8_t>(cb + ('a' - 'A')) : cb;
			if (ca != cb) {
				return false;
			}
		}
		if (ca == '\0') {
			return true;
		}
	}
}

// A file's buffer holds its bytes and a terminating zero in one tagged block.
bool FitsInBuffer(uint64_t size) {
	return size < zoxTaggedMemory::max_block_size;
}

class mutexGuard_t {
public:
	explicit mutexGuard_t(zoxPlatformThread::mutexHandle_t mutex) : m_pMutex(mutex) {
		zoxPlatform::cThread->LockMutex(m_pMutex, false);
	}
	~mutexGuard_t() { zoxPlatform::cThread->UnlockMutex(m_pMutex); }
	mutexGuard_t(const mutexGuard_t&) = delete;
	mutexGuard_t& operator=(const mutexGuard_t&) = delete;

private:
	zoxPlatformThread::mutexHandle_t m_pMutex;
};

}

zoxPakFile* zox::cPakFiles = &g_cPakFiles;

// ---------------------------------------------------------------------------
// Helpers

uint32_t zoxPakFileLocal::BucketCountFor(uint32_t numFiles) {
	uint32_t count = 1;
	while (count <= numFiles && count < MAX_BUCKETS) {
		count <<= 1;
	}
	return count;
}

uint32_t zoxPakFileLocal::HashFileName(const char* name, int bucketCount) const {
	return NameHash(name) & static_cast<uint32_t>(bucketCount - 1);
}

uint32_t zoxPakFileLocal::NameHash(const char* name) {
	uint32_t hash = 0;
	for (const char* p = name; *p; ++p) {
		// Signed bytes, and only ASCII letters lowered (the C library's tolower
		// is undefined for negative values).
		int32_t c = static_cast<signed char>(*p);
		if (c >= 'A' && c <= 'Z') {
			c += 'a' - 'A';
		}
		hash = hash * 65599u + static_cast<uint32_t>(c);
	}
	return hash;
}

bool zoxPakFileLocal::IsSafeName(const char* name) {
	if (!name) {
		return false;
	}
	if (name[0] == '/' || name[0] == '\\') {
		return false;
	}
	if (((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':') {
		return false;
	}
	const char* part = name;
	for (const char* p = name;; ++p) {
		if (*p == '/' || *p == '\\' || *p == '\0') {
			if (p - part == 2 && part[0] == '.' && part[1] == '.') {
				return false;
			}
			if (*p == '\0') {
				return true;
			}
			part = p + 1;
		}
	}
}

const char* const zoxPakFileLocal::DATA_FOLDERS[] = {"defs", "demos", "fonts", "gfx", "lensflares", "levels",
	"localization", "localized", "models", "particles", "progs", "scripts", "sounds", "sprites", "textures", "trails",
	nullptr};

bool zoxPakFileLocal::IsUnderDataFolder(const char* name) {
	if (!name || name[0] == '\0' || name[std::strlen(name) - 1] == '/') {
		return false;
	}
	const char* slash = std::strchr(name, '/');
	if (!slash) {
		return true;
	}
	const size_t length = static_cast<size_t>(slash - name);
	for (const char* const* folder = DATA_FOLDERS; *folder; ++folder) {
		if (std::strlen(*folder) != length) {
			continue;
		}
		size_t same = 0;
		while (same < length && ((name[same] | 0x20) == (*folder)[same])) {
			++same;
		}
		if (same == length) {
			return true;
		}
	}
	return false;
}

void zoxPakFileLocal::WarnIfNoDataFolder(const archive_t& archive) {
	const char* folder = nullptr;
	for (uint32_t i = 0; i < archive.indexedFiles; ++i) {
		const char* name = archive.files[i].name;
		if (IsUnderDataFolder(name)) {
			return;
		}
		if (!folder && std::strchr(name, '/')) {
			folder = name;
		}
	}
	if (!folder) {
		return;
	}
	const zoxStr top(folder, static_cast<size_t>(std::strchr(folder, '/') - folder));
	zoxPlatform::Warn("zoxPakFileLocal::LoadZipFile: no file of %s is under a folder the game reads data from (defs/, "
					  "levels/, sounds/ ...), so it changes nothing: is it zipped inside a folder of its own (\"%s/\")?\n",
		archive.path, top.c_str());
}

void zoxPakFileLocal::ArchiveHashRecord(const unz_file_info_s& info, uint8_t out[56]) {
	// The low 32 bits of each field as held, so a sign-extended 16-bit field
	// contributes 0xFFFF in its upper half.
	const int64_t fields[14] = {info.compressedSize, info.method, info.crc32, info.diskNumber, info.dosDateTime,
		info.externalAttributes, info.flags, info.internalAttributes, info.nameLength, info.commentLength,
		info.extraLength, info.uncompressedSize, info.versionMadeBy, info.versionNeeded};
	zoxBufferStreamDirect stream(out, 56);
	for (int64_t field : fields) {
		zoxStreamValue::Write32(stream, static_cast<uint32_t>(field));
	}
}

zoxStr zoxPakFileLocal::LoosePath(const char* name) {
	zoxStr path = BaseFolder();
	path += "/";
	path += name;
	path.NormalizeSlashes();
	return path;
}

uint64_t zoxPakFileLocal::ReadLooseFile(const char* path, uint8_t** out, zoxTaggedMemBlock& heap, uint64_t most) {
	if (!zoxPlatform::cFile || !zoxPlatform::cFile->FileExists(path)) {
		return nosize;
	}
	zoxFileHandle* handle = zoxPlatform::cFile->OpenRead(path);
	if (!handle) {
		return nosize;
	}
	const int64_t size = handle->Size();
	if (size < 0 || !handle->Seek(0)) {
		delete handle;
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: unable to read %s\n", path);
		return nosize;
	}
	if (!FitsInBuffer(static_cast<uint64_t>(size))) {
		delete handle;
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s is too large (%lld bytes)\n", path, static_cast<long long>(size));
		return nosize;
	}
	if (static_cast<uint64_t>(size) > most) {
		delete handle;
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s is %lld bytes, more than its reader takes (%llu); it is not "
			"read\n", path, static_cast<long long>(size), static_cast<unsigned long long>(most));
		return nosize;
	}
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(static_cast<size_t>(size) + 1, heap));
	const bool read = size == 0 || handle->Read(buffer, size);
	delete handle;
	if (!read) {
		zoxFree(buffer);
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: unable to read %s\n", path);
		return nosize;
	}
	// Text readers rely on the terminator, wherever the file came from.
	buffer[size] = 0;
	*out = buffer;
	return static_cast<uint64_t>(size);
}

const zoxPakFileLocal::file_t* zoxPakFileLocal::FindFile(const char* name, const archive_t** archive,
	uint32_t skip) const {
	// Names equal but for case hash alike: a chain's other names mostly fail
	// on the hash alone, without a visit to their records.
	const uint32_t hash = NameHash(name);
	const bool gameFilesOnly = zoxPakGameFilesOnly::Active();
	for (const archive_t* current = archives; current; current = current->next) {
		if (gameFilesOnly && current->userArchive) {
			continue;
		}
		const uint32_t bucket = hash & (current->bucketCount - 1);
		const bucketEntry_t* const end = current->chains + current->bucketStarts[bucket + 1];
		for (const bucketEntry_t* link = current->chains + current->bucketStarts[bucket]; link != end; ++link) {
			if (link->hash == hash && SameNameIgnoringCase(link->file->name, name)) {
				// An archive's first entry of the name is its copy; the next
				// copy is in the next archive down.
				if (skip > 0) {
					--skip;
					break;
				}
				if (archive) {
					*archive = current;
				}
				return link->file;
			}
		}
	}
	return nullptr;
}

bool zoxPakFileLocal::HasLooseCopy(const char* name) const {
	return developer.GetBool() && name[0] != '\0' && IsSafeName(name) && zoxPlatform::cFile &&
		zoxPlatform::cFile->FileExists(LoosePath(name).c_str());
}

// ---------------------------------------------------------------------------
// Start-up and mounting

void zoxPakFileLocal::Init() {
	const char* base = nullptr;
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (app) {
		const int index = app->CheckParam("-basepath");
		if (index > 0 && index + 1 < app->m_iArgc && app->m_ppArgv) {
			base = app->m_ppArgv[index + 1];
		}
	}
	if (!base) {
		base = PlatformBaseDirectory();
	}
	// Kept without its closing slash (the platform's folder has one), so
	// that the paths joined to it with "/" never show "//".
	zoxStr folder(base);
	folder.NormalizeSlashes();
	while (folder.Length() > 1 && folder[folder.Length() - 1] == '/') {
		folder.Truncate(folder.Length() - 1);
	}
	zf_basepath.Set(folder.c_str(), false);

	// A second start begins a new key rather than leaking the first.
	ReleaseHashAndLock();
	pMutex = zoxPlatform::cThread->AllocMutex();
	archiveHash = new zoxHashData(zoxHashData::HASH_SHA1);
	finished = false;
	m_digest[0] = '\0';
	zoxPlatform::Print("File System Initialized\n");
}

void zoxPakFileLocal::AddArchiveHash(file_t* file) {
	if (finished) {
		zoxPlatform::Fatal("zoxPakFileLocal::AddArchiveHash: Archive loading was already finished.");
	}
	zoxAssert(archiveHash);
	if (!archiveHash) {
		return;
	}
	uint8_t record[1024];
	ArchiveHashRecord(file->info, record);
	archiveHash->AddData(record, 56);
}

void zoxPakFileLocal::LoadZipFile(const char* name, bool relativeToBase) {
	if (!name) {
		return;
	}
	zoxStr reason;
	int refusal = UNZ_OK;
	const zoxStr path = ArchivePath(name, relativeToBase);
	if (!MountArchive(path, reason, refusal)) {
		if (refusal == UNZ_ERRNO) {
			zoxPlatform::Fatal("zoxPakFileLocal::LoadZipFile: Unable to find %s", path.c_str());
		}
		zoxPlatform::Fatal("zoxPakFileLocal::LoadZipFile: %s", reason.c_str());
	}
}

bool zoxPakFileLocal::LoadModArchive(const char* name, bool relativeToBase) {
	zoxStr reason;
	int refusal = UNZ_OK;
	const zoxStr path = ArchivePath(name, relativeToBase);
	if (MountArchive(path, reason, refusal)) {
		archives->userArchive = true;
		return true;
	}
	if (refusal == UNZ_ERRNO) {
		reason = zoxStr::Format("Unable to find %s", path.c_str());
	}
	// One broken download must not stop the game: the mod is left out.
	zoxPlatform::Warn("zoxPakFileLocal::LoadModsFolder: the mod is skipped: %s\n", reason.c_str());
	const size_t used = std::strlen(m_refusedMods);
	std::snprintf(m_refusedMods + used, sizeof(m_refusedMods) - used, "%s%s", used > 0 ? "\n" : "", reason.c_str());
	return false;
}

zoxStr zoxPakFileLocal::ArchivePath(const char* name, bool relativeToBase) const {
	zoxStr path;
	if (relativeToBase) {
		path = BaseFolder();
		path += "/";
	}
	path += name;
	path.NormalizeSlashes();
	return path;
}

bool zoxPakFileLocal::MountArchive(const zoxStr& path, zoxStr& reason, int& refusal) {
	zoxPlatform::Print("zoxPakFileLocal::LoadZipFile: Loading %s\n", path.c_str());
	refusal = UNZ_OK;
	// The record keeps the path to reopen the archive by; one that does not
	// fit is refused rather than cut.
	if (static_cast<uint32_t>(path.Length()) >= MAX_NAME) {
		// The file may well be there: say what is wrong with it.
		reason = zoxStr::Format("the path of %s is %u bytes, longer than an archive's path may be (%u)", path.c_str(),
			static_cast<unsigned>(path.Length()), MAX_NAME - 1);
		return false;
	}
	unzFile handle = unzOpen(path.c_str(), false, &refusal);
	if (!handle) {
		const zoxStr why = zoxZipFile::Reason(refusal, nullptr);
		reason = zoxStr::Format("%s is refused: %s", path.c_str(),
			why.IsEmpty() ? "it is damaged or not a zip archive" : why.c_str());
		return false;
	}
	unz_global_info_s globalInfo;
	if (unzGetGlobalInfo(handle, &globalInfo) != UNZ_OK) {
		unzClose(handle);
		refusal = UNZ_BADZIPFILE;
		reason = zoxStr::Format("%s is refused: it is damaged or not a zip archive", path.c_str());
		return false;
	}
	if (finished) {
		unzClose(handle);
		zoxPlatform::Fatal("zoxPakFileLocal::AddArchiveHash: Archive loading was already finished.");
	}

	archive_t* archive = static_cast<archive_t*>(zoxCalloc(sizeof(archive_t), hb_file));
	archive->handle = handle;
	zoxStr::Strncpy(archive->path, path.c_str(), sizeof(archive->path));
	archive->numFiles = static_cast<uint32_t>(globalInfo.entryCount);
	archive->next = archives;
	archives = archive;

	unzGoToFirstFile(handle);
	archive->bucketCount = BucketCountFor(archive->numFiles);
	archive->files = static_cast<file_t*>(
		zoxCalloc(sizeof(file_t) * (archive->numFiles > 0 ? archive->numFiles : 1), hb_file));
	archive->bucketStarts =
		static_cast<uint32_t*>(zoxCalloc(sizeof(uint32_t) * (archive->bucketCount + 1), hb_file));

	for (uint32_t i = 0; i < archive->numFiles; ++i) {
		file_t* file = &archive->files[archive->indexedFiles];
		// A ZIP64 record is indexed all the same: opening it tells why it is not read.
		const int read =
			unzGetCurrentFileInfo(handle, &file->info, file->name, sizeof(file->name), nullptr, 0, nullptr, 0);
		if (read != UNZ_OK && read != UNZ_ZIP64) {
			zoxPlatform::Warn("zoxPakFileLocal::LoadZipFile: %s is damaged; %u of its %u entries were read\n", path.c_str(), i,
				archive->numFiles);
			break;
		}
		unzGetCurrentFileInfoPosition(handle, &file->centralPos);
		file->localHeaderOffset = zoxZipFile::CurrentLocalHeaderOffset(handle);
		AddArchiveHash(file);

		// A name that fills the record is not terminated; a name with a zero
		// byte inside would answer to a shorter one; a name that leaves the
		// data root must never become a loose path.
		const bool fits = file->info.nameLength < static_cast<int64_t>(MAX_NAME) &&
			std::strlen(file->name) == static_cast<size_t>(file->info.nameLength);
		if (!fits || !IsSafeName(file->name) || file->name[0] == '\0') {
			file->name[MAX_NAME - 1] = '\0';
			zoxPlatform::Warn("zoxPakFileLocal::LoadZipFile: skipping entry \"%s\" of %s: unusable name\n", file->name,
				path.c_str());
			std::memset(file, 0, sizeof(*file));
		} else {
			++archive->indexedFiles;
		}

		const int next = unzGoToNextFile(handle);
		if (next != UNZ_OK) {
			if (next != UNZ_END_OF_LIST_OF_FILE || i + 1 < archive->numFiles) {
				zoxPlatform::Warn("zoxPakFileLocal::LoadZipFile: %s is damaged; %u of its %u entries were read\n", path.c_str(),
					i + 1, archive->numFiles);
			}
			break;
		}
	}
	IndexArchive(archive);
	WarnIfNoDataFolder(*archive);
	return true;
}

void zoxPakFileLocal::IndexArchive(archive_t* archive) {
	const uint32_t mask = archive->bucketCount - 1;
	uint32_t* const starts = archive->bucketStarts;
	archive->chains = static_cast<bucketEntry_t*>(
		zoxCalloc(sizeof(bucketEntry_t) * (archive->indexedFiles > 0 ? archive->indexedFiles : 1), hb_file));
	// Counted, each count summed with those before it (the end of its chain),
	// then filled from the last entry back, which leaves each bucket's start
	// behind and each chain in directory order.
	for (uint32_t i = 0; i < archive->indexedFiles; ++i) {
		++starts[NameHash(archive->files[i].name) & mask];
	}
	for (uint32_t bucket = 1; bucket < archive->bucketCount; ++bucket) {
		starts[bucket] += starts[bucket - 1];
	}
	starts[archive->bucketCount] = archive->indexedFiles;
	for (uint32_t i = archive->indexedFiles; i-- > 0;) {
		file_t* const file = &archive->files[i];
		const uint32_t hash = NameHash(file->name);
		archive->chains[--starts[hash & mask]] = {hash, file};
	}
}

void zoxPakFileLocal::LoadUserFiles() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	const int32_t argc = app && app->m_ppArgv ? app->m_iArgc : 0;
	const char* const* argv = app ? app->m_ppArgv : nullptr;
	const int fileIndex = app ? app->CheckParam("-file") : 0;
	if (fileIndex > 0) {
		for (int32_t i = fileIndex + 1; i < argc && argv[i] && argv[i][0] != '-'; ++i) {
			LoadZipFile(argv[i], true);
			// Mounting failed fatally otherwise: the newest record is this one.
			archives->userArchive = true;
			m_bModded = true;
		}
	} else {
		for (int32_t i = 1; i < argc; ++i) {
			if (argv[i] && HasArchiveExtension(argv[i])) {
				LoadZipFile(argv[i], false);
				archives->userArchive = true;
				m_bModded = true;
			}
		}
	}

	if (!zoxPlatform::cFile) {
		return;
	}
	// The program's mods first, then the user folder's: mounted later is
	// searched first, so the player's own copy of a file wins. A player who
	// cannot write beside the program has only the user folder.
	zoxStr base = BaseFolder();
	base += "/";
	LoadModsFolder(base, true);
	zoxStr user = app ? app->GetUserAppDirectory(zoxPlatformApp::USER_ORGANISATION, zoxPlatformApp::USER_APPLICATION)
					  : zoxStr();
	if (!user.IsEmpty()) {
		user.NormalizeSlashes();
		if (user[user.Length() - 1] != '/') {
			user += "/";
		}
		zoxStr normalisedBase(base);
		normalisedBase.NormalizeSlashes();
		// Without a preference folder the platform answers the base folder: its mods are mounted already.
		if (zoxStr::Compare(user.c_str(), normalisedBase.c_str()) != 0 && zoxStr::Compare(user.c_str(), "./") != 0) {
			LoadModsFolder(user, false);
		}
	}
}

void zoxPakFileLocal::LoadModsFolder(const zoxStr& folder, bool relativeToBase) {
	zoxArray<zoxStr> found;
	// Only the folder's own "mods/" holds mods: a player turns a mod off by
	// moving it to a folder of another name ("disabled_mods/"), and the user
	// folder's saves and settings are no mods either.
	zoxPlatform::cFile->GetMatchingFiles(found, "mods/", folder.c_str(), zoxPlatformFile::FILEMATCH_BEGINSWITH);
	// Directory order differs between file systems, and the archive key
	// depends on the mounting order: mods mount in byte order of their paths.
	std::sort(found.begin(), found.end(),
		[](const zoxStr& a, const zoxStr& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
	uint32_t mounted = 0;
	zoxStr names;
	for (const zoxStr& answer : found) {
		if (!HasArchiveExtension(answer.c_str())) {
			continue;
		}
		bool loaded = false;
		if (relativeToBase) {
			loaded = LoadModArchive(answer.c_str(), true);
		} else {
			zoxStr path(folder);
			path += answer;
			loaded = LoadModArchive(path.c_str(), false);
		}
		if (!loaded) {
			continue;
		}
		m_bModded = true;
		names += mounted++ == 0 ? " (" : ", ";
		// Named within the folder searched ("mods/" is five bytes).
		names += answer.Mid(5);
	}
	if (mounted > 0) {
		names += ")";
	}
	// Said even when there is none, so a player whose mod is not seen learns where the game looked.
	zoxPlatform::Print("Mods in %smods/: %u mounted%s\n", folder.c_str(), mounted, names.c_str());
}

void zoxPakFileLocal::WrapUp() {
	zoxAssert(archiveHash);
	if (!archiveHash || finished) {
		return;
	}
	archiveHash->WrapUp();
	char* digest = archiveHash->DigestToString();
	zoxStr::Strncpy(m_digest, digest ? digest : "", sizeof(m_digest));
	std::free(digest);
	finished = true;
	zoxPlatform::Print("Archive key built %s\n", m_digest);
}

void zoxPakFileLocal::GetRefusedMods(zoxStr& out) const {
	out = m_refusedMods;
}

bool zoxPakFileLocal::FindCopySource(const char* name, uint32_t copy, fileSource_s& out) const {
	out = fileSource_s{};
	if (!name) {
		return false;
	}
	if (HasLooseCopy(name)) {
		if (copy == 0) {
			return false;
		}
		--copy;
	}
	const archive_t* archive = nullptr;
	const file_t* file = FindFile(name, &archive, copy);
	if (!file) {
		return false;
	}
	out.archive = archive->path;
	out.entry = file->name;
	out.userArchive = archive->userArchive;
	return true;
}

void zoxPakFileLocal::RefuseModEntry(const fileSource_s& source, const char* why) {
	// The notice names the mod as the player knows it, by its file's name.
	const char* archive = source.archive ? source.archive : "";
	const char* slash = std::strrchr(archive, '/');
	const zoxStr line =
		zoxStr::Format("%s: %s (%s)", slash ? slash + 1 : archive, source.entry ? source.entry : "", why ? why : "");
	{
		std::lock_guard<std::mutex> guard(m_refusedEntriesLock);
		// Once each: a font loads again for every size, a level's models
		// and definitions again on every start.
		for (const zoxStr& known : m_refusedEntries) {
			if (known == line) {
				return;
			}
		}
		m_refusedEntries.push_back(line);
	}
	zoxPakFile::RefuseModEntry(source, why);
}

void zoxPakFileLocal::GetRefusedEntries(zoxStr& out) const {
	std::lock_guard<std::mutex> guard(m_refusedEntriesLock);
	out = zoxStr();
	for (const zoxStr& line : m_refusedEntries) {
		if (!out.IsEmpty()) {
			out += "\n";
		}
		out += line;
	}
}

const char* zoxPakFileLocal::GetDigest() {
	return finished ? m_digest : "";
}

void zoxPakFileLocal::LoadToRAM() {
	if (!sys_zpfram.GetBool()) {
		return;
	}
	zoxPlatform::Print("Caching ZPFs to RAM\n");
	zoxAssert(pMutex);
	if (!pMutex) {
		return;
	}
	mutexGuard_t guard(pMutex);
	for (archive_t* archive = archives; archive; archive = archive->next) {
		unzClose(archive->handle);
		archive->handle = nullptr;
		unzFile handle = unzOpen(archive->path, true);
		unz_global_info_s globalInfo;
		// The entry records point into the archive as it was mounted: a file
		// that changed since would serve the wrong bytes.
		if (!handle || unzGetGlobalInfo(handle, &globalInfo) != UNZ_OK ||
			globalInfo.entryCount != archive->numFiles) {
			zoxPlatform::Fatal("zoxPakFileLocal::LoadToRAM: Failed to cache %s", archive->path);
		}
		archive->handle = handle;
	}
}

void zoxPakFileLocal::Shutdown() {
	zoxPlatform::Print("Shutting down file system\n");
	for (archive_t* archive = archives; archive; archive = archive->next) {
		if (archive->handle) {
			unzClose(archive->handle);
		}
	}
	archives = nullptr;
	m_refusedMods[0] = '\0';
	{
		std::lock_guard<std::mutex> guard(m_refusedEntriesLock);
		m_refusedEntries.clear();
	}
	zoxTaggedMemory::Purge(hb_file, __FILE__, __LINE__);
	ReleaseHashAndLock();
	finished = false;
	m_digest[0] = '\0';
}

zoxPakFileLocal::~zoxPakFileLocal() {
	ReleaseHashAndLock();
}

void zoxPakFileLocal::ReleaseHashAndLock() {
	delete archiveHash;
	archiveHash = nullptr;
	if (pMutex && zoxPlatform::cThread) {
		zoxPlatform::cThread->DestroyMutex(pMutex);
	}
	pMutex = nullptr;
}

// ---------------------------------------------------------------------------
// Lookups

uint64_t zoxPakFileLocal::OpenFile(const char* name, uint8_t** out, zoxTaggedMemBlock& heap) const {
	return OpenFileAtMost(name, nosize, out, heap);
}

uint64_t zoxPakFileLocal::OpenFileAtMost(const char* name, uint64_t most, uint8_t** out,
	zoxTaggedMemBlock& heap) const {
	if (out) {
		*out = nullptr;
	}
	if (!name || !out) {
		return nosize;
	}
	zoxAssert(pMutex);
	if (!pMutex) {
		return nosize;
	}
	mutexGuard_t guard(pMutex);
	// Inside the lock: the work sum holds each read once.
	const zoxLoadStageTimer timed(zoxLoadStages::READ);

	// A loose file that cannot be read is passed over (with its warning) for
	// the archives' copy.
	if (developer.GetBool() && name[0] != '\0' && IsSafeName(name)) {
		const uint64_t size = ReadLooseFile(LoosePath(name).c_str(), out, heap, most);
		if (size != nosize) {
			return size;
		}
	}

	const archive_t* archive = nullptr;
	const file_t* file = FindFile(name, &archive);
	if (!file) {
		return nosize;
	}
	return ReadEntry(name, archive, file, out, heap, most);
}

uint64_t zoxPakFileLocal::ReadFileStart(const char* name, uint8_t* out, uint64_t length) const {
	if (!name || !out || !pMutex) {
		return nosize;
	}
	mutexGuard_t guard(pMutex);
	// Inside the lock: the work sum holds each read once.
	const zoxLoadStageTimer timed(zoxLoadStages::READ);
	if (developer.GetBool() && name[0] != '\0' && IsSafeName(name)) {
		const zoxStr path = LoosePath(name);
		if (zoxPlatform::cFile && zoxPlatform::cFile->FileExists(path.c_str())) {
			zoxFileHandle* handle = zoxPlatform::cFile->OpenRead(path.c_str());
			const int64_t size = handle ? handle->Size() : -1;
			if (size >= 0 && handle->Seek(0)) {
				const uint64_t wanted = static_cast<uint64_t>(size) < length ? static_cast<uint64_t>(size) : length;
				const bool read = wanted == 0 || handle->Read(out, static_cast<int64_t>(wanted));
				delete handle;
				if (read) {
					return wanted;
				}
			} else {
				delete handle;
			}
		}
	}
	const archive_t* archive = nullptr;
	const file_t* file = FindFile(name, &archive);
	if (!file || zoxZipFile::EntryRefusal(file->info) != UNZ_OK) {
		return nosize;
	}
	// Only the first bytes are inflated, however long the entry says it is.
	zoxZipFile::SetCurrentEntry(archive->handle, file->centralPos, file->info, file->localHeaderOffset);
	if (zoxZipFile::CheckCurrentEntry(archive->handle) != UNZ_OK || unzOpenCurrentFile(archive->handle) != UNZ_OK) {
		return nosize;
	}
	uint64_t done = 0;
	while (done < length) {
		const uint64_t left = length - done;
		const int got = unzReadCurrentFile(archive->handle, out + done,
			static_cast<uint32_t>(left < (1u << 20) ? left : (1u << 20)));
		if (got < 0) {
			unzCloseCurrentFile(archive->handle);
			return nosize;
		}
		if (got == 0) {
			break;
		}
		done += static_cast<uint64_t>(got);
	}
	// A read stopped short is never checked against the CRC-32.
	unzCloseCurrentFile(archive->handle);
	return done;
}

bool zoxPakFileLocal::FindSource(const char* name, fileSource_s& out) const {
	out = fileSource_s{};
	// The loose file wins where there is one: no archive serves it.
	if (!name || HasLooseCopy(name)) {
		return false;
	}
	const archive_t* archive = nullptr;
	const file_t* file = FindFile(name, &archive);
	if (!file) {
		return false;
	}
	out.archive = archive->path;
	out.entry = file->name;
	out.userArchive = archive->userArchive;
	return true;
}

uint32_t zoxPakFileLocal::CopyCount(const char* name) const {
	if (!name) {
		return 0;
	}
	uint32_t archived = 0;
	while (FindFile(name, nullptr, archived) != nullptr) {
		++archived;
	}
	return archived + (HasLooseCopy(name) ? 1u : 0u);
}

uint64_t zoxPakFileLocal::OpenFileCopy(const char* name, uint32_t copy, uint8_t** out,
	zoxTaggedMemBlock& heap) const {
	if (out) {
		*out = nullptr;
	}
	if (!name || !out || !pMutex) {
		return nosize;
	}
	mutexGuard_t guard(pMutex);
	// Inside the lock: the work sum holds each read once.
	const zoxLoadStageTimer timed(zoxLoadStages::READ);
	if (HasLooseCopy(name)) {
		if (copy == 0) {
			return ReadLooseFile(LoosePath(name).c_str(), out, heap);
		}
		--copy;
	}
	const archive_t* archive = nullptr;
	const file_t* file = FindFile(name, &archive, copy);
	return file ? ReadEntry(name, archive, file, out, heap) : nosize;
}

uint64_t zoxPakFileLocal::ReadEntry(const char* name, const archive_t* archive, const file_t* file, uint8_t** out,
	zoxTaggedMemBlock& heap, uint64_t most) const {
	// What the archive holds but this reader does not read is named as such,
	// not passed off as damage.
	const int refusal = zoxZipFile::EntryRefusal(file->info);
	if (refusal != UNZ_OK) {
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s in %s cannot be read: %s\n", name, archive->path,
			zoxZipFile::Reason(refusal, &file->info).c_str());
		return nosize;
	}
	const uint64_t size = static_cast<uint64_t>(file->info.uncompressedSize);
	if (size > most) {
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s in %s is %llu bytes, more than its reader takes (%llu); it is "
			"not read\n", name, archive->path, static_cast<unsigned long long>(size),
			static_cast<unsigned long long>(most));
		return nosize;
	}
	// The size is the archive's word: a hostile one must not reach the allocator.
	if (!FitsInBuffer(size)) {
		zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s in %s cannot be read (it declares %llu bytes, more than a "
			"buffer holds)\n", name, archive->path, static_cast<unsigned long long>(size));
		return nosize;
	}
	zoxZipFile::SetCurrentEntry(archive->handle, file->centralPos, file->info, file->localHeaderOffset);
	// Nor does a size the entry's own bytes could never produce.
	int err = zoxZipFile::CheckCurrentEntry(archive->handle);
	uint8_t* buffer = nullptr;
	if (err == UNZ_OK) {
		buffer = static_cast<uint8_t*>(zoxMalloc(static_cast<size_t>(size) + 1, heap));
		buffer[size] = 0;
		err = zoxZipFile::ReadCurrentEntryWhole(archive->handle, buffer, size);
	}
	if (err != UNZ_OK) {
		if (buffer) {
			zoxFree(buffer);
		}
		const zoxStr reason = zoxZipFile::Reason(err, &file->info);
		if (!reason.IsEmpty()) {
			zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s in %s cannot be read: %s\n", name, archive->path,
				reason.c_str());
		} else {
			zoxPlatform::Warn("zoxPakFileLocal::OpenFile: %s in %s cannot be read (%s, error %i)\n", name,
				archive->path, err == UNZ_CRCERROR ? "CRC-32 mismatch" : "damaged entry", err);
		}
		return nosize;
	}
	*out = buffer;
	return size;
}

bool zoxPakFileLocal::FileExists(const char* name) const {
	if (!name) {
		return false;
	}
	return HasLooseCopy(name) || FindFile(name, nullptr) != nullptr;
}

void zoxPakFileLocal::GetMatchingFiles(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) {
	if (!pattern) {
		return;
	}
	if (developer.GetBool() && zoxPlatform::cFile) {
		zoxStr base = BaseFolder();
		base += "/";
		zoxPlatform::cFile->GetMatchingFiles(out, pattern, base.c_str(),
			mode != FM_CONTAINS ? zoxPlatformFile::FILEMATCH_BEGINSWITH : zoxPlatformFile::FILEMATCH_CONTAINS);
	}
	GetMatchingFilesInternal(out, pattern, mode);
}

void zoxPakFileLocal::GetFilesInDirectory(zoxArray<zoxStr>& out, const char* folder) {
	if (!folder) {
		return;
	}
	if (developer.GetBool() && zoxPlatform::cFile && IsSafeName(folder)) {
		zoxStr base = BaseFolder();
		base += "/";
		zoxPlatform::cFile->GetFilesInDirectory(out, folder, base.c_str());
	}
	GetMatchingFilesInternal(out, folder, FM_STARTSWITH);
}

void zoxPakFileLocal::GetMatchingFilesInternal(zoxArray<zoxStr>& out, const char* pattern, filematch_e mode) {
	const size_t patternLength = std::strlen(pattern);
	const bool looseListed = developer.GetBool();
	for (const archive_t* archive = archives; archive; archive = archive->next) {
		for (uint32_t i = 0; i < archive->indexedFiles; ++i) {
			const char* name = archive->files[i].name;
			if (name[0] == '.') {
				continue;
			}
			bool candidate = false;
			if (mode == FM_CONTAINS) {
				candidate = std::strstr(name, pattern) != nullptr;
			} else if (mode == FM_STARTSWITH) {
				candidate = std::strncmp(name, pattern, patternLength) == 0;
			}
			if (!candidate) {
				continue;
			}
			// A name without a "." is taken as a folder and searched below.
			if (!std::strchr(name, '.')) {
				zoxStr deeper(pattern);
				deeper += name;
				deeper += "/";
				GetMatchingFiles(out, deeper.c_str(), mode);
				continue;
			}
			if (looseListed) {
				bool listed = false;
				for (const zoxStr& already : out) {
					if (std::strcmp(already.c_str(), name) == 0) {
						listed = true;
						break;
					}
				}
				if (listed) {
					continue;
				}
			}
			out.Add(zoxStr(name));
		}
	}
}

void zoxPakFileLocal::GetMods(zoxStr& out, char separator) {
	out = "";
	bool first = true;
	for (const archive_t* archive = archives; archive; archive = archive->next) {
		const char* name = FileNamePart(archive->path);
		if (!zoxStr::Compare(name, BASE_ARCHIVE)) {
			continue;
		}
		zoxStr joined(name);
		if (!first) {
			joined += separator;
		}
		joined += out;
		out = joined;
		first = false;
		if (static_cast<uint32_t>(out.Length()) > MAX_MODLIST) {
			out = "[MODLIST TOO LARGE]";
			return;
		}
	}
}
