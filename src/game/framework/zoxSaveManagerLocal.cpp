#include "game/framework/zoxSaveManagerLocal.h"

#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxException.h"
#include "framework/zoxFileHandle.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/framework/zoxTranslation.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/level/zoxMorvaneLevelDataLocal.h"
#include "game/level/zoxMorvaneLoadedLevel.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>

namespace {

constexpr const char* SAVE_FOLDER = "saves";
constexpr const char* SAVE_MAGIC = "ZSAV";
constexpr const char* ENGINE_NAME = "Zox Engine";
constexpr const char* ENGINE_BRANCH = "Ombra";
constexpr int32_t ENGINE_VERSION_FIRST = 3;
constexpr int32_t ENGINE_VERSION_SECOND = 6;
constexpr const char* PRODUCT_NAME = "Morvaneth";
// A save is one archive, whose sizes are 32-bit: anything longer is no save
// and is never read into memory.
constexpr uint64_t MAX_SAVE_SIZE = 0x7fffffff;

bool UseCloud() {
	return zoxSocial::cSignIn->CloudStorageAvailable(0);
}

void AddNested(zoxArchive& archive, zoxArchive& nested) {
	archive.AddArchive(nested);
}

// The chunk's text when it holds a terminated one; null otherwise.
const char* TextAt(zoxArchive& archive, int32_t block) {
	if (block >= archive.GetBlockCount()) {
		return nullptr;
	}
	int size = 0;
	const unsigned char* chunk = archive.GetChunk(block, &size);
	if (chunk == nullptr || size <= 0 || std::memchr(chunk, 0, static_cast<size_t>(size)) == nullptr) {
		return nullptr;
	}
	return reinterpret_cast<const char*>(chunk);
}

template <typename T>
bool ValueAt(zoxArchive& archive, int32_t block, T& out) {
	if (block >= archive.GetBlockCount()) {
		return false;
	}
	int size = 0;
	const unsigned char* chunk = archive.GetChunk(block, &size);
	if (chunk == nullptr || size < static_cast<int>(sizeof(T))) {
		return false;
	}
	// Saves are little-endian, as is every target.
	std::memcpy(&out, chunk, sizeof(T));
	return true;
}

}

zoxSaveManagerLocal saveLocal;
zoxSaveManager* zoxGame::cSaveManager = &saveLocal;

namespace {

// Where slot 0 is kept, for the test commands' answers.
zoxStr SlotZeroPlace() {
	return UseCloud() ? zoxStr("cloud storage") : zoxSaveManagerLocal::GetFullSavePath(zoxSaveManagerLocal::SlotRelativePath(0));
}

// Both say what they did or why they did nothing.
void TestSaveCommand() {
	zoxSaveManagerLocal& manager = zoxSaveManagerLocal::Get();
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (zoxMorvaneGame::Demo()->IsPlayingBack()) {
		app->Printf("testsave: nothing saved: a demo is playing\n");
		return;
	}
	if (!manager.CanSave()) {
		app->Printf("testsave: nothing saved: saving needs a single-player level in play with a living bike\n");
		return;
	}
	const zoxStr place = SlotZeroPlace();
	if (!UseCloud()) {
		const zoxStr path = zoxSaveManagerLocal::GetFullSavePath(zoxSaveManagerLocal::SlotRelativePath(0));
		zoxPlatformFile* files = zoxPlatform::cFile;
		if (files->DirectoryExists(path.c_str())) {
			app->Printf("testsave: nothing saved: %s is a folder\n", path.c_str());
			return;
		}
		// Removed while the game ran: made again, as at start.
		if (!files->DirectoryExists(manager.GetSavePath().c_str())) {
			manager.InitSaveFolder();
		}
	}
	if (manager.Save(0)) {
		app->Printf("testsave: saved the game in %s (%s)\n", zoxSaveManager::SlotName(0).c_str(), place.c_str());
	} else {
		app->Printf("testsave: the game could not be saved in %s (%s)\n", zoxSaveManager::SlotName(0).c_str(),
			place.c_str());
	}
}

void TestLoadCommand() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	const zoxStr place = SlotZeroPlace();
	if (zoxGame::cSaveManager->SaveSlotExists(0) != 1) {
		app->Printf("testload: no saved game in %s (%s)\n", zoxSaveManager::SlotName(0).c_str(), place.c_str());
		return;
	}
	app->Printf("testload: loading the saved game of %s (%s)\n", zoxSaveManager::SlotName(0).c_str(), place.c_str());
	zoxGame::cSaveManager->RequestLoad(0);
}

zoxCommandItem s_testSave("testsave", &TestSaveCommand);
zoxCommandItem s_testLoad("testload", &TestLoadCommand);

}

// Fix-up lists and the loader's table ------------------------------------------

zoxArray<zoxSaveManager::zoxRefCountLookupBase*>& zoxSaveManager::RegisteredLookups() {
	// GetLookupTypeList's g_pRefCountLookupTypes: lists register from any
	// static constructor, so the array is made on first use and never freed.
	static auto* g_pRefCountLookupTypes = new zoxArray<zoxRefCountLookupBase*>(64);
	return *g_pRefCountLookupTypes;
}

void zoxSaveManager::zoxRefCountLookupBase::DoRegistration() {
	if (m_bRegistered) {
		return;
	}
	m_bRegistered = true;
	RegisteredLookups().Add(this);
}

void zoxSaveManager::WarnWrongClass(uint32_t id, const char* expected, const char* found) {
	zoxPlatform::Warn("zoxRefCountLookup::RestoreRefCountPointers: object referenced as %i is of wrong class (suppose "
					  "to be %s but its %s)\n",
		static_cast<int32_t>(id), expected, found);
}

void zoxSaveManager::WarnMissing(uint32_t id) {
	zoxPlatform::Warn("zoxRefCountLookup::RestoreRefCountPointers: object referenced as %i is null\n",
		static_cast<int32_t>(id));
}

zoxDelegate& zoxSaveManager::Delegate() {
	static auto* delegate = new zoxDelegate();
	return *delegate;
}

zoxSaveManager::objectTable_t& zoxSaveManager::ObjectTable() {
	return saveLocal.m_objects;
}

zoxGameObject* zoxSaveManager::FindObject(int32_t id) {
	zoxGameObject** found = ObjectTable().Find(static_cast<uint32_t>(id));
	return found ? *found : nullptr;
}

void zoxSaveManager::AddObject(int32_t id, zoxGameObject* object) {
	// A later object under the same id wins: lookups find the last one added.
	ObjectTable().Add(static_cast<uint32_t>(id), object);
}

void zoxSaveManager::ReserveObjects(int32_t count) {
	if (count > 0) {
		ObjectTable().Reserve(static_cast<uint32_t>(count));
	}
}

void zoxSaveManager::ClearObjects() {
	ObjectTable().Empty();
}

int32_t zoxSaveManager::ResolveReferences() {
	int32_t unresolved = 0;
	zoxArray<zoxRefCountLookupBase*>& lists = RegisteredLookups();
	for (uint32_t i = 0; i < lists.Length(); ++i) {
		unresolved += lists[i]->RestoreRefCountPointers(ObjectTable());
	}
	return unresolved;
}

void zoxSaveManager::DiscardReferences() {
	zoxArray<zoxRefCountLookupBase*>& lists = RegisteredLookups();
	for (uint32_t i = 0; i < lists.Length(); ++i) {
		lists[i]->DropAfter(0);
	}
}

void zoxSaveManager::MarkReferences(referenceMark_s& mark) {
	zoxArray<zoxRefCountLookupBase*>& lists = RegisteredLookups();
	mark.counts.Empty();
	for (uint32_t i = 0; i < lists.Length(); ++i) {
		mark.counts.Add(lists[i]->Count());
	}
}

void zoxSaveManager::DropReferencesSince(const referenceMark_s& mark) {
	// A list that registered after the mark had nothing queued at it.
	zoxArray<zoxRefCountLookupBase*>& lists = RegisteredLookups();
	for (uint32_t i = 0; i < lists.Length(); ++i) {
		lists[i]->DropAfter(i < mark.counts.Length() ? mark.counts[i] : 0);
	}
}

// The manager ---------------------------------------------------------------------

zoxSaveManagerLocal::zoxSaveManagerLocal() = default;

zoxSaveManagerLocal::~zoxSaveManagerLocal() = default;

zoxSaveManagerLocal& zoxSaveManagerLocal::Get() {
	return saveLocal;
}

zoxStr zoxSaveManagerLocal::SlotFileName(int32_t slot) {
	if (slot < 0) {
		return zoxStr("quicksave.sav");
	}
	char name[32];
	zoxStr::SNPrintf(name, sizeof(name), "save_%02d.sav", slot);
	return zoxStr(name);
}

zoxStr zoxSaveManagerLocal::SlotRelativePath(int32_t slot) {
	zoxStr path(SAVE_FOLDER);
	path += "/";
	path += SlotFileName(slot);
	return path;
}

zoxStr zoxSaveManagerLocal::GetFullSavePath(const zoxStr& relative) {
	zoxStr path = zoxPlatform::cApp ? zoxPlatform::cApp->GetUserAppDirectory(zoxPlatformApp::USER_ORGANISATION,
											  zoxPlatformApp::USER_APPLICATION)
									: zoxStr("./");
	path += relative;
	path.NormalizeSlashes();
	return path;
}

zoxStr zoxSaveManagerLocal::GetSavePath() {
	return GetFullSavePath(zoxStr(SAVE_FOLDER));
}

void zoxSaveManagerLocal::InitSaveFolder() {
	const zoxStr folder = GetSavePath();
	zoxPlatformFile* files = zoxPlatform::cFile;
	if (files->DirectoryExists(folder.c_str())) {
		// A save the program was killed during left its temporary file.
		files->RemoveStaleReplacements(folder.c_str());
		return;
	}
	if (!files->MakeDirectory(folder.c_str())) {
		zoxPlatform::Warn("Couldn't create %s. No save games will be stored.\n", folder.c_str());
	}
}

int32_t zoxSaveManagerLocal::SaveSlotExists(int32_t slot) {
	if (UseCloud()) {
		if (slot >= SLOT_COUNT) {
			return -1;
		}
		unsigned char* data = nullptr;
		unsigned long length = 0;
		const bool read = zoxSocial::cSignIn->ReadUserCloudData(0, SlotFileName(slot), &data, length);
		std::free(data);
		return read && length != 0 ? 1 : 0;
	}
	zoxPlatformFile* files = zoxPlatform::cFile;
	if (!files->OpenDirectory(GetSavePath().c_str())) {
		return -1;
	}
	if (slot >= SLOT_COUNT) {
		files->CloseDirectory();
		return -1;
	}
	const zoxStr wanted = SlotFileName(slot);
	int32_t found = 0;
	while (files->ReadDirectory()) {
		// Exact and case-sensitive: "SAVE_00.SAV" is somebody else's file.
		if (files->GetVisitedDirectory() == wanted) {
			found = 1;
			break;
		}
	}
	files->CloseDirectory();
	return found;
}

bool zoxSaveManagerLocal::CanSave() const {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game == nullptr || game->GetGameMode() != 0 || game->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return false;
	}
	// A demo's run is the recording's, not the player's: saved, it would load
	// as the player's own game wherever the demo had got to.
	if (zoxMorvaneGame::Demo()->IsPlayingBack()) {
		return false;
	}
	return zoxPlayer::ClientBikeAlive();
}

bool zoxSaveManagerLocal::Save(int32_t slot) {
	if (!CanSave() || slot < 0 || slot >= SLOT_COUNT) {
		return false;
	}
	return TellSaved(SaveArchive(GetFullSavePath(SlotRelativePath(slot))), slot);
}

bool zoxSaveManagerLocal::QuickSave() {
	if (!CanSave()) {
		return false;
	}
	return TellSaved(SaveArchive(GetFullSavePath(SlotRelativePath(QUICKSAVE_SLOT))), QUICKSAVE_SLOT);
}

// The player sees that the save went through, whichever way it was asked.
bool zoxSaveManagerLocal::TellSaved(bool saved, int32_t slot) {
	if (saved) {
		zoxMorvaneGame::AddTopMessage(0, SAVED_NOTICE, zoxColor(255, 255, 255, 255), SAVED_NOTICE_TICKS);
		if (zoxPlatform::cApp != nullptr) {
			zoxPlatform::cApp->DPrintf("Game saved in %s\n", SlotName(slot).c_str());
		}
	}
	return saved;
}

void zoxSaveManagerLocal::SetSaveVersion(int32_t major, int32_t minor, int32_t build) {
	m_iVersionMajor = major;
	m_iVersionMinor = minor;
	m_iVersionBuild = build;
}

uint32_t zoxSaveManagerLocal::GetSaveVersion() const {
	zoxAssert(m_iVersionMajor <= 0xff && "nVer <= 0xff");
	zoxAssert(m_iVersionMinor <= 0xff && "nSubVer <= 0xff");
	zoxAssert(m_iVersionBuild <= 0xff && "nBuildVer <= 0xff");
	return (static_cast<uint32_t>(m_iVersionMajor) << 16) + (static_cast<uint32_t>(m_iVersionMinor) << 8) +
		static_cast<uint32_t>(m_iVersionBuild);
}

const char* zoxSaveManagerLocal::CurrentDigest() {
	const char* digest = zox::cPakFiles ? zox::cPakFiles->GetDigest() : nullptr;
	return digest ? digest : "";
}

bool zoxSaveManagerLocal::SaveArchive(const zoxStr& path) {
	zoxPlatformApp::dateAndTime_s now;
	const char* date = zoxPlatform::cApp ? zoxPlatform::cApp->GetDateAndTime(&now) : "";
	zoxArchive file;
	zoxArchive version;
	zoxArchive player;
	file.Init();
	version.Init();
	player.Init();

	file.AddString(SAVE_MAGIC);
	file.AddValue(FORMAT_VERSION);
	file.AddString(date ? date : "");
	file.AddString(CurrentDigest());

	SetSaveVersion(GAME_VERSION_MAJOR, GAME_VERSION_MINOR, GAME_VERSION_BUILD);
	version.AddString(ENGINE_NAME);
	version.AddString(ENGINE_BRANCH);
	version.AddValue(ENGINE_VERSION_FIRST);
	version.AddValue(ENGINE_VERSION_SECOND);
	version.AddString(PRODUCT_NAME);
	version.AddValue(m_iVersionMajor);
	version.AddValue(m_iVersionMinor);
	version.AddValue(m_iVersionBuild);
	// After the version, so older builds read the chunk as before: what the
	// slot menus name the save by.
	const char* levelName = zoxMorvaneLoadedLevel::FileName();
	version.AddString(levelName != nullptr ? levelName : "");
	zoxGameMode* mode = zoxGame::cLocal->GetGameModeObject();
	const double played = mode != nullptr ? mode->PlayedSeconds() : 0.0;
	version.AddValue(static_cast<int32_t>(played > 0.0 && played < 1.0e9 ? played : 0.0));
	AddNested(file, version);

	const uint64_t seed = zoxRand::seed;
	file.AddValue(seed);

	if (zox::cEngine) {
		zox::cEngine->Serialize(file);
	} else {
		// Tools save without an engine: its chunk stays in place, empty.
		zoxArchive clock;
		clock.Init();
		AddNested(file, clock);
	}
	zoxGame::cLocal->Serialize(file);
	zoxGame::cTrailManager->Serialize(file);
	zoxPlayer::SaveClient(player);
	AddNested(file, player);

	zoxArchive* whole = &file;
	Delegate().Exec(zoxSaveEvents::OnSave, whole);

	unsigned char* data = nullptr;
	int size = 0;
	file.ToRawData(&data, &size);
	if (UseCloud()) {
		zoxStr name(path);
		name.StripPath();
		return zoxSocial::cSignIn->WriteUserCloudData(0, name, data, static_cast<unsigned long>(size));
	}
	// Temporary file, flushed, then renamed over the old save.
	return file.WriteToFile(path, false);
}

bool zoxSaveManagerLocal::ReadSlot(int32_t slot, unsigned char** data, size_t& length) {
	*data = nullptr;
	length = 0;
	if (UseCloud()) {
		unsigned long size = 0;
		if (!zoxSocial::cSignIn->ReadUserCloudData(0, SlotFileName(slot), data, size) || *data == nullptr ||
			size == 0) {
			// Present but empty reads as no save at all.
			std::free(*data);
			*data = nullptr;
			return false;
		}
		length = size;
		return true;
	}
	const zoxStr path = GetFullSavePath(SlotRelativePath(slot));
	zoxPlatformFile* files = zoxPlatform::cFile;
	if (files->FileSize(path.c_str()) > MAX_SAVE_SIZE) {
		return false;
	}
	const int64_t size = files->OpenAndReadToBuffer(path.c_str(), data);
	if (size <= 0 || *data == nullptr) {
		std::free(*data);
		*data = nullptr;
		return false;
	}
	length = static_cast<size_t>(size);
	return true;
}

bool zoxSaveManagerLocal::SlotReadable(int32_t slot, unsigned char** data, size_t& length) {
	if (SaveSlotExists(slot) != 1) {
		*data = nullptr;
		length = 0;
		return false;
	}
	return ReadSlot(slot, data, length);
}

bool zoxSaveManagerLocal::ReadSaveInfo(unsigned char* data, size_t length, zoxArchive& archive,
	saveFileInfo_s& info) {
	info = saveFileInfo_s();
	if (zoxArchive::Open(data, length, archive) != ARCHIVE_OK) {
		return false;
	}
	info.opened = true;
	info.magic = TextAt(archive, CHUNK_MAGIC);
	info.hasFormat = ValueAt(archive, CHUNK_FORMAT, info.format);
	info.date = TextAt(archive, CHUNK_DATE);
	info.digest = TextAt(archive, CHUNK_DIGEST);
	zoxArchive version;
	if (CHUNK_VERSION < archive.GetBlockCount() && archive.OpenChunk(CHUNK_VERSION, version) == ARCHIVE_OK) {
		info.hasVersion = ValueAt(version, 5, info.major) && ValueAt(version, 6, info.minor) &&
			ValueAt(version, 7, info.build);
		info.level = TextAt(version, 8);
		info.hasPlayed = ValueAt(version, 9, info.playedSeconds) && info.playedSeconds >= 0;
	}
	info.hasSeed = ValueAt(archive, CHUNK_SEED, info.seed);
	archive.m_nCurrentBlock = -1;
	return true;
}

zoxStr zoxSaveManagerLocal::SaveTitle(const saveFileInfo_s& info, const zoxStr& levelDisplayName, bool quickSave) {
	zoxStr title(quickSave ? "Quicksave - " : "");
	title += info.date != nullptr ? info.date : "";
	// Older saves, and those written outside a level, name only the date.
	if (info.level == nullptr || info.level[0] == '\0') {
		return title;
	}
	// The date's own line end would split the title.
	while (!title.IsEmpty() && (title[title.Length() - 1] == '\n' || title[title.Length() - 1] == ' ')) {
		title.Truncate(title.Length() - 1);
	}
	title += " - ";
	title += levelDisplayName.IsEmpty() ? zoxStr(info.level) : levelDisplayName;
	if (info.hasPlayed) {
		const int32_t seconds = info.playedSeconds;
		title += zoxStr::Format(" - %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
	}
	return title;
}

int32_t zoxSaveManagerLocal::ValidationCode(const saveFileInfo_s& info, const char* currentDigest, bool developer) {
	if (!info.opened) {
		return SAVE_NOT_A_SAVE;
	}
	// A missing digest cannot match: the archives are unknown.
	if (!developer && (info.digest == nullptr || std::strcmp(info.digest, currentDigest ? currentDigest : "") != 0)) {
		return SAVE_OTHER_ARCHIVES;
	}
	if (info.magic == nullptr || std::strcmp(info.magic, SAVE_MAGIC) != 0) {
		return SAVE_NOT_A_SAVE;
	}
	if (!info.hasFormat || info.format != FORMAT_VERSION) {
		return SAVE_BAD_FORMAT;
	}
	if (!info.hasVersion || info.major != GAME_VERSION_MAJOR || info.minor != GAME_VERSION_MINOR) {
		return SAVE_INCOMPATIBLE;
	}
	if (info.build != GAME_VERSION_BUILD) {
		return SAVE_OLDER_BUILD;
	}
	return SAVE_VALID;
}

int32_t zoxSaveManagerLocal::ValidateSaveFile(int32_t slot) {
	zoxStr name;
	return DescribeSaveFile(slot, name);
}

zoxStr zoxSaveManagerLocal::GetSaveName(int32_t slot) {
	zoxStr name;
	DescribeSaveFile(slot, name);
	return name;
}

namespace {

int32_t NativeInt32(const unsigned char* at) {
	int32_t value = 0;
	std::memcpy(&value, at, sizeof(value));
	return value;
}

// The leading chunks: magic, format, date, digest, version, seed.
constexpr int32_t LEADING_CHUNKS = zoxSaveManagerLocal::CHUNK_SEED + 1;

}

namespace {

// The chunk table's offsets 0 to last: the first one the header's size for
// its count, rising, aligned, all inside the bytes given.
bool TableSound(const unsigned char* header, size_t headerLength, int32_t last) {
	if (headerLength < 8) {
		return false;
	}
	const int32_t count = NativeInt32(header);
	if (count < last || count < 0 || static_cast<uint64_t>(zoxArchive::HeaderSize(count)) > headerLength ||
		NativeInt32(header + 4) != zoxArchive::HeaderSize(count)) {
		return false;
	}
	int32_t previous = NativeInt32(header + 4);
	for (int32_t i = 1; i <= last; ++i) {
		const int32_t offset = NativeInt32(header + 4 + 4 * i);
		if (offset < previous || (offset & (zoxArchive::ALIGNMENT - 1)) != 0) {
			return false;
		}
		previous = offset;
	}
	return true;
}

}

bool zoxSaveManagerLocal::LeadingLength(const unsigned char* header, size_t headerLength, uint64_t fileSize,
	size_t& length) {
	if (headerLength < 8 || NativeInt32(header) < LEADING_CHUNKS) {
		return false;
	}
	const int32_t count = NativeInt32(header);
	if (!TableSound(header, headerLength, count) || static_cast<uint64_t>(NativeInt32(header + 4 + 4 * count)) != fileSize) {
		return false;
	}
	length = static_cast<size_t>(NativeInt32(header + 4 + 4 * LEADING_CHUNKS));
	return true;
}

bool zoxSaveManagerLocal::LeadingArchive(const unsigned char* prefix, size_t length, std::vector<unsigned char>& out) {
	if (length < 8 || NativeInt32(prefix) < LEADING_CHUNKS || !TableSound(prefix, length, LEADING_CHUNKS)) {
		return false;
	}
	const int32_t first = NativeInt32(prefix + 4);
	const size_t end = static_cast<size_t>(NativeInt32(prefix + 4 + 4 * LEADING_CHUNKS));
	if (end > length) {
		return false;
	}
	const int32_t header = static_cast<int32_t>(zoxArchive::HeaderSize(LEADING_CHUNKS));
	out.assign(static_cast<size_t>(header) + (end - static_cast<size_t>(first)), 0);
	const int32_t count = LEADING_CHUNKS;
	std::memcpy(out.data(), &count, 4);
	for (int32_t i = 0; i <= LEADING_CHUNKS; ++i) {
		const int32_t offset = NativeInt32(prefix + 4 + 4 * i) - first + header;
		std::memcpy(out.data() + 4 + 4 * i, &offset, 4);
	}
	std::memcpy(out.data() + header, prefix + first, end - static_cast<size_t>(first));
	return true;
}

bool zoxSaveManagerLocal::ReadLeadingChunks(int32_t slot, std::vector<unsigned char>& out) {
	if (UseCloud()) {
		return false;
	}
	const zoxStr path = GetFullSavePath(SlotRelativePath(slot));
	zoxPlatformFile* files = zoxPlatform::cFile;
	const uint64_t size = files->FileSize(path.c_str());
	if (size == 0 || size > MAX_SAVE_SIZE) {
		return false;
	}
	std::unique_ptr<zoxFileHandle> file(files->OpenRead(path.c_str()));
	if (!file || !file->IsValid()) {
		return false;
	}
	unsigned char header[zoxArchive::HeaderSize(CHUNK_COUNT)];
	const size_t headerLength = std::min<uint64_t>(sizeof(header), size);
	size_t needed = 0;
	if (!file->Read(header, static_cast<int64_t>(headerLength)) ||
		!LeadingLength(header, headerLength, size, needed)) {
		return false;
	}
	std::vector<unsigned char> prefix(needed);
	if (!file->Seek(0) || !file->Read(prefix.data(), static_cast<int64_t>(needed))) {
		return false;
	}
	return LeadingArchive(prefix.data(), prefix.size(), out);
}

int32_t zoxSaveManagerLocal::DescribeSaveFile(int32_t slot, zoxStr& name) {
	name = "Empty Slot";
	if (slot >= SLOT_COUNT) {
		return SAVE_BAD_SLOT;
	}
	// A sound local file gives up its leading chunks alone; anything else
	// (the cloud, the other byte order, a damaged table) is read whole.
	std::vector<unsigned char> leading;
	unsigned char* data = nullptr;
	size_t length = 0;
	if (SaveSlotExists(slot) == 1 && ReadLeadingChunks(slot, leading)) {
		data = leading.data();
		length = leading.size();
	} else if (!SlotReadable(slot, &data, length)) {
		return SAVE_EMPTY;
	}
	zoxArchive archive;
	saveFileInfo_s info;
	if (ReadSaveInfo(data, length, archive, info) && info.date != nullptr) {
		zoxStr shownLevel;
		// The level's name as its mission text gives it; the file name itself
		// when the pack has no such level.
		if (info.level != nullptr && info.level[0] != '\0' && std::strchr(info.level, '/') == nullptr) {
			const zoxStr file = zoxStr::Format("levels/%s/%s.mis", info.level, info.level);
			if (zox::cPakFiles != nullptr && zox::cPakFiles->FileExists(file.c_str())) {
				mapInfo_t named;
				named.filename = info.level;
				const zoxStr mission = zoxMorvane::Levels().MissionName(&named);
				shownLevel = zoxGame::cTranslation != nullptr ? zoxStr(zoxGame::cTranslation->TranslateString(mission.c_str()))
															  : mission;
			}
		}
		name = SaveTitle(info, shownLevel, slot < 0);
	}
	const int32_t code = ValidationCode(info, CurrentDigest(), developer.GetBool());
	if (data != leading.data()) {
		std::free(data);
	}
	return code;
}

bool zoxSaveManagerLocal::RemoveSaveFile(int32_t slot) {
	if (slot >= SLOT_COUNT) {
		return false;
	}
	if (UseCloud()) {
		return zoxSocial::cSignIn->RemoveUserCloudData(0, SlotFileName(slot));
	}
	return zoxPlatform::cFile->RemoveFile(GetFullSavePath(SlotRelativePath(slot)).c_str());
}

void zoxSaveManagerLocal::QuickLoad() {
	zoxGame::cLocal->LoadGame(QUICKSAVE_SLOT);
}

void zoxSaveManagerLocal::RequestLoad(int32_t slot) {
	if (slot >= 0 && slot < SLOT_COUNT) {
		zoxGame::cLocal->LoadGame(slot);
	}
}

bool zoxSaveManagerLocal::Load(int32_t slot) {
	unsigned char* data = nullptr;
	size_t length = 0;
	if (slot >= SLOT_COUNT || !ReadSlot(slot < 0 ? QUICKSAVE_SLOT : slot, &data, length)) {
		return false;
	}
	const bool loaded = LoadData(data, length, SlotFileName(slot).c_str());
	std::free(data);
	return loaded;
}

void zoxSaveManagerLocal::RefuseLoad(const char* why) {
	// Outside a load (a reader run on its own) the reader's word is all.
	if (!Loading()) {
		return;
	}
	zoxPlatform::Warn("zoxSaveManagerLocal::Load: %s: %s; the save is refused\n", LoadingName(), why);
	if (m_refusal.IsEmpty()) {
		m_refusal = why;
	}
}

bool zoxSaveManagerLocal::LoadData(unsigned char* data, size_t length, const char* name) {
	zoxArchive file;
	saveFileInfo_s info;
	if (!ReadSaveInfo(data, length, file, info)) {
		zoxPlatform::Warn("zoxSaveManagerLocal::Load: %s is no save file\n", name);
		return false;
	}
	// Readers compare the version as one number of three bytes: a part that
	// does not fit one names no version they could honour.
	const bool versionFits = info.major >= 0 && info.major <= 0xff && info.minor >= 0 && info.minor <= 0xff &&
		info.build >= 0 && info.build <= 0xff;
	if (info.hasVersion && !versionFits) {
		zoxPlatform::Warn("zoxSaveManagerLocal::Load: %s has no version this game reads (%i.%i.%i)\n", name,
			info.major, info.minor, info.build);
		return false;
	}
	m_loadingName = name;
	m_refusal = zoxStr();
	bool loaded = false;
	try {
		loaded = LoadArchive(file, info);
	} catch (const zoxException&) {
		// A reader stopped the load with a game error: the references read so
		// far still point at live objects; nothing is left queued for the next
		// load (node references are let go as none).
		ResolveReferences();
		ClearObjects();
		zoxMorvaneLevel::RestoreSavedNodes(false);
		m_loadingName = zoxStr();
		throw;
	}
	if (!loaded) {
		// Refused whole: no reference is written through, and the objects
		// read so far go before they run a tick half read.
		DiscardReferences();
		ClearObjects();
		zoxMorvaneLevel::RestoreSavedNodes(false);
		if (zoxGameLocal* game = zoxGame::cLocal) {
			zoxPlayer::DropClientBike();
			game->RemoveAllGameObjects();
		}
		zoxPlatform::Warn("zoxSaveManagerLocal::Load: %s could not be read (%s)\n", name, m_refusal.c_str());
	}
	m_loadingName = zoxStr();
	return loaded;
}

bool zoxSaveManagerLocal::LoadArchive(zoxArchive& file, const saveFileInfo_s& info) {
	// The trail lists of an earlier load must not meet this load's objects.
	zoxGame::cTrailManager->ClearTrailListHashMaps();
	if (info.hasVersion) {
		SetSaveVersion(info.major, info.minor, info.build);
	}
	// Before any object is read, so the game draws the numbers it drew then.
	if (info.hasSeed) {
		zoxRand::seed = info.seed;
	}
	zoxArchive engine;
	if (CHUNK_ENGINE < file.GetBlockCount() && file.OpenChunk(CHUNK_ENGINE, engine) == ARCHIVE_OK && zox::cEngine) {
		zox::cEngine->Deserialize(engine);
	}
	zoxGameLocal* game = zoxGame::cLocal;
	file.m_nCurrentBlock = CHUNK_GAME - 1;
	game->Deserialize(file);
	if (LoadRefused()) {
		return false;
	}
	zoxArchive player;
	if (CHUNK_PLAYER < file.GetBlockCount() && file.OpenChunk(CHUNK_PLAYER, player) == ARCHIVE_OK) {
		zoxPlayer::LoadClient(player);
	}
	// The level's hook reads the chunk after the player's.
	file.m_nCurrentBlock = CHUNK_PLAYER;
	zoxArchive* whole = &file;
	Delegate().Exec(zoxSaveEvents::OnLoad, whole);
	if (LoadRefused()) {
		return false;
	}
	ResolveReferences();
	// Node references read anywhere in the save point into the level's
	// nodes (none without a level) once the whole save is in.
	zoxMorvaneLevel::RestoreSavedNodes(true);
	file.m_nCurrentBlock = CHUNK_TRAILS - 1;
	zoxGame::cTrailManager->Deserialize(file);
	// The particles that follow objects link once every object is read.
	zoxGame::cParticleManager->ProcessLateLinkList();
	// Objects of one class come in runs: the class test is made once a run.
	const zoxRTTI* lastClass = nullptr;
	bool lastIsActor = false;
	zoxLinklist<zoxGameObject>& head = game->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object == nullptr) {
			break;
		}
		const zoxRTTI* objectClass = object->GetInfo();
		if (objectClass != lastClass) {
			lastClass = objectClass;
			lastIsActor = objectClass->DerivesFrom(&zoxActor::info);
		}
		if (lastIsActor) {
			static_cast<zoxActor*>(object)->InitTransientData();
		}
	}
	if (zoxGameState* state = game->GetGameStateObject()) {
		state->PostLoad();
	}
	if (zoxGameMode* mode = game->GetGameModeObject()) {
		mode->PostLoad();
	}
	ClearObjects();
	return true;
}
