/*
 * Keeps the player's progress as a dictionary of text keys and numbers, stores it in a file or the
 * cloud, and answers questions about levels from it. Load starts from the defaults, replaces them
 * with what the parser accepts, then counts again what the level files hold. The stat setters
 * write through SetText, which drops changes while a demo plays. Save refuses while m_bStatus is
 * false, the state a load leaves behind when the old profile could be neither read nor kept aside.
 */
#include "game/framework/zoxMorvaneProfileLocal.h"

#include "core/zoxDefManager.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxLexer.h"
#include "core/zoxLexerCollectingOwner.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxFileHandle.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/level/zoxMorvaneLevelDataLocal.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "platform/zoxUserFileNotices.h"
#include "social/zoxSocialAchievements.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char LEVEL_MAGIC[4] = {'Q', 'M', 'L', 'D'};
constexpr int32_t PICKUP_FILE_VERSION = 1;
constexpr const char* CRYSTAL_PICKUP_CLASS = "zoxMorvaneCrystalPickup";

void DPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DPrint(const char* format, ...) {
	// Asked before formatting: statistics change on every kill, and the
	// notes are dropped unless the developer setting is on.
	if (zoxPlatform::cApp == nullptr || !zoxEngineCvars::DeveloperMode()) {
		return;
	}
	char text[1024];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	// Passed as an argument, so a percent sign in the finished text is not read as a format again.
	zoxPlatform::cApp->DPrintf("%s", text);
}

bool CloudAvailable() {
	return zoxSocial::cSignIn->CloudStorageAvailable(0);
}

// Puts the low byte first whatever the machine's byte order: bytes 0x34 0x12 give 0x1234.
uint16_t Read16(const unsigned char* bytes) {
	return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Copied with memcpy because the bytes may not be aligned for an int32_t; the value takes the
// machine's own byte order.
int32_t Read32(const unsigned char* bytes) {
	uint32_t value = 0;
	std::memcpy(&value, bytes, sizeof(value));
	return static_cast<int32_t>(value);
}

// The record count of a level file of that version, and the first record;
// 0 for a foreign file. Records past the end of the file are not counted.
int32_t LevelFileRecords(const unsigned char* data, size_t length, int32_t version, size_t recordSize,
	const unsigned char** records) {
	constexpr size_t HEADER = 10;
	// The length is tested before the magic and the version, so a file shorter than the header is
	// not read past its end.
	if (data == nullptr || length < HEADER || std::memcmp(data, LEVEL_MAGIC, 4) != 0 ||
		Read32(data + 4) != version) {
		return 0;
	}
	// Read as signed: 0xFFFF becomes -1 and gives no records. The early returns of 0 leave the
	// caller's records pointer untouched.
	const int16_t count = static_cast<int16_t>(Read16(data + 8));
	if (count <= 0) {
		return 0;
	}
	// Whole records only. With 32-byte records a file of 100 bytes holds (100 - 10) / 32 = 2, so a
	// header that claims 5 still yields 2.
	const size_t present = (length - HEADER) / recordSize;
	*records = data + HEADER;
	return static_cast<int32_t>(static_cast<size_t>(count) < present ? static_cast<size_t>(count) : present);
}

bool PlaybackRuns() {
	zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
	return demo != nullptr && demo->IsPlayingBack();
}

// A level file from the data archives; null when missing. Freed with zoxFree.
unsigned char* OpenLevelFile(const char* levelName, const char* extension, size_t& length) {
	length = 0;
	if (zox::cPakFiles == nullptr) {
		return nullptr;
	}
	char path[512];
	// Folder and file share the level's name: "e1m1" with "pic" gives levels/e1m1/e1m1.pic.
	std::snprintf(path, sizeof(path), "levels/%s/%s.%s", levelName, levelName, extension);
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles->OpenFile(path, &data, hb_static);
	if (size == zoxPakFile::nosize || data == nullptr) {
		return nullptr;
	}
	length = static_cast<size_t>(size);
	return data;
}

}

zoxMorvaneProfileLocal g_cProfile;
zoxMorvaneProfile* zoxGame::cProfile = &g_cProfile;

zoxMorvaneProfileLocal::zoxMorvaneProfileLocal() : zoxMorvaneProfileLocal(zoxMorvane::Levels()) {}

zoxMorvaneProfileLocal::zoxMorvaneProfileLocal(zoxMorvaneLevelData& levels) : m_levels(levels) {}

void zoxMorvaneProfileLocal::Subscribe() {
	// Taken off first, so a second Subscribe does not leave the profile registered twice and saved
	// twice at shutdown.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnShutdown, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnShutdown, this, &zoxMorvaneProfileLocal::OnShutdown);
}

void zoxMorvane::RegisterProfile() {
	g_cProfile.Subscribe();
}

zoxMorvaneProfileLocal::~zoxMorvaneProfileLocal() {
	// The game's registry outlives every profile; a gone profile must not be called.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnShutdown, this);
}

void zoxMorvaneProfileLocal::OnShutdown() {
	Save();
}

// Levels ------------------------------------------------------------------------

const mapInfo_t* zoxMorvaneProfileLocal::Level(int number) const {
	return m_levels.SinglePlayerLevel(number);
}

// Builds the dictionary key of a level's field: filename "E1M1" and field "gold" give
// "stat.e1m1.gold". Lower case keeps the key the same however the level list spells the name. A
// null level gives an empty key, so callers test the level first.
zoxStr zoxMorvaneProfileLocal::LevelKey(const mapInfo_t* level, const char* field) {
	if (level == nullptr) {
		return zoxStr();
	}
	zoxStr name(level->filename);
	name.ToLower();
	zoxStr key("stat.");
	key += name;
	key += ".";
	key += field;
	return key;
}

bool zoxMorvaneProfileLocal::Flag(const zoxStr& key) const {
	int value = 0;
	m_dict.GetInt(key.c_str(), value, 0);
	return value != 0;
}

// While a demo plays back the value is dropped, so replaying a recorded level does not alter the
// player's own progress. The fixed defaults and a loaded profile go into m_dict directly and are
// not held back by this.
void zoxMorvaneProfileLocal::SetText(const char* key, const char* value) {
	if (PlaybackRuns()) {
		return;
	}
	m_dict.SetAdd(key, value);
}

// Levels are numbered from 0, so the highest number plus one bounds the loops below: a highest
// level of 11 gives 12. Level may return null for a number in between, which is why each loop
// tests for it.
int zoxMorvaneProfileLocal::GetTotalSinglePlayerLevels() const {
	return m_levels.HighestSinglePlayerLevel() + 1;
}

// Statistics -------------------------------------------------------------------

void zoxMorvaneProfileLocal::SetStat(const char* key, int value) {
	DPrint("zoxMorvaneProfileLocal: Setting stat %s to %i\n", key, value);
	char text[32];
	std::snprintf(text, sizeof(text), "%i", value);
	SetText(key, text);
}

// Adds to the stored number and writes it back as text. A missing key is first created as 0, and a
// negative amount lowers the value.
void zoxMorvaneProfileLocal::IncStat(const char* key, int amount) {
	if (!m_dict.HasKey(key)) {
		SetStat(key, 0);
	}
	DPrint("zoxMorvaneProfileLocal: Incrementing stat %s by %i\n", key, amount);
	const int value = GetIStat(key) + amount;
	char text[32];
	std::snprintf(text, sizeof(text), "%i", value);
	SetText(key, text);
	DPrint("zoxMorvaneProfileLocal: Stat - %i\n", value);
}

void zoxMorvaneProfileLocal::DecStat(const char* key, int amount) {
	if (!m_dict.HasKey(key)) {
		SetStat(key, 0);
	}
	DPrint("zoxMorvaneProfileLocal: Decrementing stat %s by %i\n", key, amount);
	const int value = GetIStat(key) - amount;
	char text[32];
	std::snprintf(text, sizeof(text), "%i", value);
	SetText(key, text);
	DPrint("zoxMorvaneProfileLocal: Stat - %i\n", value);
}

void zoxMorvaneProfileLocal::SetStat(const char* key, float value) {
	DPrint("zoxMorvaneProfileLocal: Setting stat %s to %f\n", key, value);
	char text[64];
	std::snprintf(text, sizeof(text), "%f", value);
	SetText(key, text);
}

void zoxMorvaneProfileLocal::IncStat(const char* key, float amount) {
	if (!m_dict.HasKey(key)) {
		SetStat(key, 0);
	}
	DPrint("zoxMorvaneProfileLocal: Incrementing stat %s by %f\n", key, amount);
	const float value = GetFStat(key) + amount;
	char text[64];
	std::snprintf(text, sizeof(text), "%f", value);
	SetText(key, text);
	DPrint("zoxMorvaneProfileLocal: Stat - %f\n", value);
}

void zoxMorvaneProfileLocal::DecStat(const char* key, float amount) {
	if (!m_dict.HasKey(key)) {
		SetStat(key, 0);
	}
	DPrint("zoxMorvaneProfileLocal: Decrementing stat %s by %f\n", key, amount);
	const float value = GetFStat(key) - amount;
	char text[64];
	std::snprintf(text, sizeof(text), "%f", value);
	SetText(key, text);
	DPrint("zoxMorvaneProfileLocal: Stat - %f\n", value);
}

void zoxMorvaneProfileLocal::ClearStat(const char* key) {
	DPrint("zoxMorvaneProfileLocal: Clearing stat %s\n", key);
	SetText(key, "0");
}

int zoxMorvaneProfileLocal::GetIStat(const char* key) {
	int value = 0;
	m_dict.GetInt(key, value, 0);
	return value;
}

float zoxMorvaneProfileLocal::GetFStat(const char* key) {
	float value = 0.0f;
	m_dict.GetFloat(key, value, 0.0f);
	return value;
}

// Defaults, loading and saving ---------------------------------------------------

void zoxMorvaneProfileLocal::ApplyDefaults() {
	// Emptied first: entries of an earlier profile would otherwise outlive a reset or a load that
	// finds no file.
	m_dict.Empty();
	m_dict.SetAdd("stat.skin_1", "1");
	m_dict.SetAdd("stat.skin_2", "1");
	m_dict.SetAdd("stat.skin_3", "1");
	CollectTotalCrystalAndSecretStats();
	m_dict.SetAdd("stat.player.totalgold", "0");
	m_dict.SetAdd("stat.player.totallives", "5");
}

void zoxMorvaneProfileLocal::Reset() {
	ApplyDefaults();
}

zoxStr zoxMorvaneProfileLocal::FilePath() {
	zoxStr path = zoxPlatform::cApp ? zoxPlatform::cApp->GetUserAppDirectory(zoxPlatformApp::USER_ORGANISATION,
											  zoxPlatformApp::USER_APPLICATION)
									: zoxStr("./");
	path += FILE_NAME;
	path.NormalizeSlashes();
	return path;
}

namespace {

bool IsBlank(char c) {
	return c == ' ' || c == '\t' || c == '\r';
}

// One entry line ("key" then a quoted value) whose key is no name, or a
// line holding a NUL byte, would throw the reader's pairing of keys and
// values off for the rest of the file: the line is blanked, in place, so
// it costs that entry only. notes receives the lines blanked.
void BlankDamagedLines(char* text, size_t length, zoxStr& notes, uint32_t& blanked) {
	size_t start = 0;
	int32_t line = 1;
	// Runs one step past the last character so that a final line without a newline is handled as
	// well.
	for (size_t i = 0; i <= length; ++i) {
		if (i < length && text[i] != '\n') {
			continue;
		}
		char* begin = text + start;
		const size_t size = i - start;
		const bool holdsNul = std::memchr(begin, '\0', size) != nullptr;
		size_t key = 0;
		while (key < size && IsBlank(begin[key])) {
			++key;
		}
		size_t keyEnd = key;
		while (keyEnd < size && !IsBlank(begin[keyEnd]) && begin[keyEnd] != '"') {
			++keyEnd;
		}
		size_t value = keyEnd;
		while (value < size && IsBlank(begin[value])) {
			++value;
		}
		// An entry has an unquoted key and then a value that opens with a quote. Lines that begin
		// with a brace, a quote or a slash pass untouched unless they hold a NUL byte, as does a
		// key alone on its line.
		const bool entry = keyEnd > key && keyEnd < size && value < size && begin[value] == '"' &&
						   std::strchr("{}\"/", begin[key]) == nullptr;
		bool badKey = false;
		if (entry && !holdsNul) {
			const zoxStr name(begin + key, keyEnd - key);
			// For example stat-gold "5" is an entry whose hyphen no key may hold, so the line is
			// blanked; stat.gold "5" stays.
			badKey = !zoxMorvaneProfileLocal::IsProfileKey(name.c_str());
		}
		if (holdsNul || badKey) {
			if (++blanked <= zoxMorvaneProfileLocal::MAX_NAMED_REFUSALS) {
				const zoxStr shown = holdsNul ? zoxStr() : zoxStr(begin + key, std::min<size_t>(keyEnd - key, 64));
				notes += zoxStr::Format("%sline %i %s%s", notes.IsEmpty() ? "" : ", ", line,
					holdsNul ? "holds a NUL byte" : "names no entry: ", shown.c_str());
			}
			// Spaces keep the length and the newline, so the line numbers of later messages still
			// match the file.
			std::memset(begin, ' ', size);
		}
		start = i + 1;
		++line;
	}
}

}

// Blanks damaged lines in a copy of the text, parses the rest, then checks each entry before it
// goes into out. out is touched only once the profile entry has been found, so any other result
// leaves it as it was. PROFILE_READ may still come with text in error, naming what was skipped.
zoxMorvaneProfileLocal::profileRead_e zoxMorvaneProfileLocal::ParseProfileText(const char* name,
	const unsigned char* text, size_t length, zoxDict& out, zoxStr* error) {
	// The profile is the user's file: a damaged one is reported, it must not
	// stop the game.
	if (length > MAX_PROFILE_SIZE) {
		if (error) {
			*error = SizeRefusal(length);
		}
		return PROFILE_DAMAGED;
	}
	zoxStr message;
	int32_t line = 0;
	int32_t column = 0;
	zoxLexerCollectingOwner owner(message, line, column);
	zoxDefManager definitions;
	zoxStr blankedLines;
	uint32_t blanked = 0;
	{
		// A copy, because the blanking writes into the text and the caller still needs the
		// original bytes to keep a refused profile aside.
		char* copy = zoxLexerCollectingOwner::CopyText(text, length);
		BlankDamagedLines(copy, length, blankedLines, blanked);
		zoxLexer lexer(name, copy, length);
		lexer.parser = &owner;
		definitions.Parse(&lexer);
	}
	if (error) {
		*error = message;
	}
	if (owner.Failed()) {
		return PROFILE_DAMAGED;
	}
	// A file cut short (a full disk, a copy broken off) reads as a profile
	// with fewer entries: only a block closed by its brace is the whole file.
	if (definitions.unclosedBlocks > 0) {
		if (error) {
			*error = "the profile ends before its closing brace";
		}
		return PROFILE_DAMAGED;
	}
	if (definitions.EntryCount() == 0) {
		return PROFILE_NO_ENTRIES;
	}
	zoxDict* profile = definitions.GetEntry(ENTRY_NAME);
	if (profile == nullptr) {
		return PROFILE_NO_PROFILE;
	}
	// Every entry is a counter or a time the game adds to: a key that is no
	// name or a value that is no number it can add to goes, and the entry
	// reads as its default. The latest entry of a key comes first in the walk.
	out.Empty();
	zoxStr refused;
	uint32_t refusedCount = 0;
	for (const zoxHashKey& entry : *profile) {
		// The first one met is the latest, so an older duplicate is passed over. A refused value
		// is not in out, so an earlier good value of the same key can still be taken.
		if (out.HasKey(entry.Key())) {
			continue;
		}
		if (IsProfileKey(entry.Key().c_str()) && IsProfileValue(entry.Value().c_str())) {
			out.Add(entry.Key(), entry.Value());
			continue;
		}
		if (++refusedCount <= MAX_NAMED_REFUSALS) {
			refused += zoxStr::Format("%sentry %.64s value \"%.64s\"", refused.IsEmpty() ? "" : ", ",
				entry.Key().c_str(), entry.Value().c_str());
		}
	}
	zoxStr said;
	if (blanked > 0) {
		said = zoxStr::Format("%s%s: %s skipped", blankedLines.c_str(),
			blanked > MAX_NAMED_REFUSALS ? zoxStr::Format(" and %u more", blanked - MAX_NAMED_REFUSALS) : "",
			blanked == 1 ? "that entry is" : "those entries are");
	}
	if (refusedCount > 0) {
		said += zoxStr::Format("%s%s%s is not a name and number the profile holds; %s", said.IsEmpty() ? "" : "; ",
			refused.c_str(),
			refusedCount > MAX_NAMED_REFUSALS ? zoxStr::Format(" and %u more", refusedCount - MAX_NAMED_REFUSALS)
											  : "",
			refusedCount == 1 ? "it reads as its default" : "they read as their defaults");
	}
	if (error && !said.IsEmpty()) {
		*error = said;
	}
	return PROFILE_READ;
}

// A key starts with a letter and goes on with letters, digits, dots and underscores:
// stat.e1m1.gold passes, 1up and an empty key do not. Keys made by LevelKey must fit this too, or
// the next load drops them. The casts matter because isalpha is undefined for negative char
// values.
bool zoxMorvaneProfileLocal::IsProfileKey(const char* key) {
	if (!key || !std::isalpha(static_cast<unsigned char>(key[0]))) {
		return false;
	}
	for (const char* c = key; *c; ++c) {
		if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '.' && *c != '_') {
			return false;
		}
	}
	return true;
}

// The whole text must be one finite number within MAX_PROFILE_VALUE of zero. strtod stops at the
// first character it cannot use, so "12abc" leaves end at the "a" and is refused; "inf" and "nan"
// parse but are not finite.
bool zoxMorvaneProfileLocal::IsProfileValue(const char* value) {
	if (!value || !*value) {
		return false;
	}
	char* end = nullptr;
	const double number = std::strtod(value, &end);
	return end && *end == '\0' && std::isfinite(number) && std::fabs(number) <= MAX_PROFILE_VALUE;
}

void zoxMorvaneProfileLocal::TellNotSaved(const zoxStr& path, int error) {
	// The log says it on every save; the screen once a session.
	zoxUserFileNotices::Tell(path.c_str(), PROFILE_NOTICE_TITLE,
		zoxStr::Format(PROFILE_NOT_SAVED_NOTICE, FILE_NAME, std::strerror(error)));
}

zoxStr zoxMorvaneProfileLocal::SizeRefusal(uint64_t bytes) {
	return zoxStr::Format("it is %llu bytes, larger than a profile may be (%llu)",
		static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(MAX_PROFILE_SIZE));
}

zoxStr zoxMorvaneProfileLocal::UnopenedReason(int error) {
	if (error == ELOOP) {
		return zoxStr("it is a link that leads round in a circle");
	}
	return zoxStr::Format("it cannot be opened: %s", std::strerror(error));
}

// Fills m_dict from the cloud or the file and returns true only when a profile was read. False is
// not always an error: a missing file leaves the defaults and allows saving. m_bStatus starts
// false and turns true only on the ways out where a save may replace what is stored.
bool zoxMorvaneProfileLocal::DoLoad() {
	m_bStatus = false;
	ApplyDefaults();
	unsigned char* data = nullptr;
	size_t length = 0;
	const bool cloud = CloudAvailable();
	if (cloud) {
		unsigned long size = 0;
		if (!zoxSocial::cSignIn->ReadUserCloudData(0, zoxStr(FILE_NAME), &data, size)) {
			std::free(data);
			m_bStatus = true;
			return false;
		}
		length = size;
	} else {
		const zoxStr path = FilePath();
		// Nothing of one past the limit is read: it is no profile the game wrote.
		const uint64_t bytes = zoxPlatform::cFile->FileSize(path.c_str());
		if (bytes > MAX_PROFILE_SIZE) {
			KeepRefused(SizeRefusal(bytes), nullptr, 0);
			return false;
		}
		const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(path.c_str(), &data);
		if (size < 0) {
			std::free(data);
			// No profile yet: it starts from the defaults and is written
			// normally. Anything else there (no file, a file that does not
			// open or read) may hold the player's progress: kept aside first.
			zoxPlatformFile* files = zoxPlatform::cFile;
			const int error = files->OpenError(path.c_str());
			if (const char* kind = files->NonFileKind(path.c_str())) {
				KeepRefused(zoxStr::Format("it is %s, not a file", kind), nullptr, 0);
			} else if (error == ENOENT) {
				m_bStatus = true;
			} else {
				// An error of 0 here means that the read failed without a reason from opening the
				// file; EIO then stands in for it.
				KeepRefused(UnopenedReason(error != 0 ? error : EIO), nullptr, 0);
			}
			return false;
		}
		length = static_cast<size_t>(size);
	}
	zoxDict profile;
	zoxStr error;
	const profileRead_e result = ParseProfileText(FILE_NAME, data, length, profile, &error);
	if (result != PROFILE_READ) {
		// What could not be read may still be the player's achievements: it
		// is kept aside, and a new profile is saved from then on.
		KeepRefused(error.IsEmpty() ? zoxStr("it holds no profile") : error, data, cloud ? length : 0);
		// Freed only now, since KeepRefused may still write these bytes to the cloud.
		std::free(data);
		return false;
	}
	std::free(data);
	if (!error.IsEmpty()) {
		zoxPlatform::Warn("zoxMorvaneProfileLocal: %s: %s\n", FILE_NAME, error.c_str());
	}
	// Replaces the defaults whole, the counted totals among them; Load counts those again.
	m_dict = profile;
	m_bStatus = true;
	m_bRefusedKept = false;
	return true;
}

// Keeps an unreadable profile aside and then permits saving. In the cloud the bytes are written
// under the name with REFUSED_SUFFIX; on disk the file is handled by its path, so data and
// cloudLength matter only for the cloud. When this fails, m_bStatus stays false as DoLoad set it,
// and Save writes nothing.
void zoxMorvaneProfileLocal::KeepRefused(const zoxStr& why, const unsigned char* data, size_t cloudLength) {
	// Loaded again before anything was saved: the file is the one already kept.
	if (m_bRefusedKept) {
		m_bStatus = true;
		return;
	}
	zoxStr kept;
	bool keptAside = false;
	if (CloudAvailable()) {
		kept = zoxStr(FILE_NAME) + zoxPlatformFile::REFUSED_SUFFIX;
		keptAside = zoxSocial::cSignIn->WriteUserCloudData(0, kept, const_cast<unsigned char*>(data),
			static_cast<unsigned long>(cloudLength));
	} else {
		keptAside = zoxPlatform::cFile->KeepRefused(FilePath().c_str(), kept);
	}
	if (!keptAside) {
		// The only copy stays as it is: this run does not save over it.
		zoxPlatform::Warn("zoxMorvaneProfileLocal: %s cannot be read (%s) nor kept aside; it is left as it is and "
						  "the profile is not saved\n",
			FILE_NAME, why.c_str());
		m_notice = zoxStr::Format(PROFILE_LEFT_NOTICE, why.c_str());
		return;
	}
	zoxPlatform::Warn("zoxMorvaneProfileLocal: %s cannot be read (%s); it is kept as %s and a new profile is saved "
					  "from now on\n",
		FILE_NAME, why.c_str(), kept.c_str());
	// The notice shows the file name only: "saves/old.bak" becomes "old.bak". Without a slash the
	// whole name is used.
	const int32_t slash = kept.FindLastOf('/');
	const zoxStr shown = slash >= 0 ? kept.Mid(static_cast<size_t>(slash) + 1) : kept;
	m_notice = zoxStr::Format(PROFILE_REFUSED_NOTICE, shown.c_str(), why.c_str());
	m_bRefusedKept = true;
	m_bStatus = true;
}

// Hands the notice out once: it is cleared here, so the next call gets an empty text until another
// load sets one.
zoxStr zoxMorvaneProfileLocal::TakeNotice() {
	zoxStr notice = m_notice;
	m_notice = zoxStr();
	return notice;
}

bool zoxMorvaneProfileLocal::Load() {
	const bool loaded = DoLoad();
	// Run after either outcome: a loaded profile has just replaced the totals, and the level files
	// may have changed since it was saved.
	CollectTotalCrystalAndSecretStats();
	return loaded;
}

zoxStr zoxMorvaneProfileLocal::ToText() const {
	zoxStr text;
	m_dict.ToString(text, ENTRY_NAME, nullptr, false);
	return text;
}

bool zoxMorvaneProfileLocal::Save() {
	if (!m_bStatus) {
		return false;
	}
	zoxStr text = ToText();
	if (CloudAvailable()) {
		const bool written = zoxSocial::cSignIn->WriteUserCloudData(0, zoxStr(FILE_NAME),
			reinterpret_cast<unsigned char*>(const_cast<char*>(text.c_str())),
			static_cast<unsigned long>(text.Length()));
		// Stays set when the write failed: the unreadable profile is then still the stored one and
		// must not be kept aside a second time.
		m_bRefusedKept = m_bRefusedKept && !written;
		return written;
	}
	// Replaced whole or not at all: a program killed while writing keeps the old profile.
	const zoxStr path = FilePath();
	zoxFileHandle* file = zoxPlatform::cFile->OpenReplace(path.c_str());
	if (file == nullptr) {
		const int error = errno;
		zoxPlatform::Warn("zoxMorvaneProfileLocal::Save: Unable to write %s (%s); the profile is not saved\n",
			path.c_str(), std::strerror(error));
		TellNotSaved(path, error);
		return false;
	}
	bool written = file->Write(text.c_str(), static_cast<int64_t>(text.Length()));
	// Finish stands first so that it runs even after a failed Write; the result is true only when
	// both succeeded.
	written = file->Finish() && written;
	if (!written) {
		TellNotSaved(path, file->WriteError() != 0 ? file->WriteError() : EIO);
	}
	delete file;
	// From now on the file is the one saved here.
	m_bRefusedKept = m_bRefusedKept && !written;
	return written;
}

// Counting what the levels hold ----------------------------------------------------

namespace {

using pickupKind_t = bool (zoxMorvaneLevelData::*)(int32_t);

// Counts the records whose 16-bit pickup number, at byte 26, is of the wanted kind. The kind is a
// pointer to a member function, so gold and crystals share this loop. When triggerModified is
// given, it receives the index of each counted record whose signed byte 29 is 0 or more; those
// still count.
int32_t CountPickupsOf(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels, pickupKind_t kind,
	zoxArray<int32_t>* triggerModified) {
	const unsigned char* records = nullptr;
	const int32_t count = LevelFileRecords(data, length, PICKUP_FILE_VERSION, zoxMorvaneProfileLocal::PICKUP_RECORD_SIZE, &records);
	int32_t found = 0;
	for (int32_t i = 0; i < count; ++i) {
		const unsigned char* record = records + static_cast<size_t>(i) * zoxMorvaneProfileLocal::PICKUP_RECORD_SIZE;
		if (!(levels.*kind)(Read16(record + 26))) {
			continue;
		}
		found += 1;
		if (triggerModified && static_cast<int8_t>(record[29]) >= 0) {
			triggerModified->Add(i);
		}
	}
	return found;
}

// The enemies the level would place: a record its loader leaves out never
// drops what it carries.
int32_t CountEnemiesCarrying(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels, pickupKind_t kind) {
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	zoxStr error;
	if (zoxMorvaneEnemyFile::Read(data, length, "nme", zoxMorvaneEnemyFile::ANY_ROOM, records, warnings, error) !=
		ENEMYFILE_OK) {
		return 0;
	}
	int32_t found = 0;
	for (const enemyFileRecord_s& record : records) {
		if (record.pickup >= 0 && (levels.*kind)(record.pickup)) {
			found += 1;
		}
	}
	return found;
}

}

int32_t zoxMorvaneProfileLocal::CountGoldPickups(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels) {
	return CountPickupsOf(data, length, levels, &zoxMorvaneLevelData::IsGoldPickup, nullptr);
}

int32_t zoxMorvaneProfileLocal::CountGoldEnemies(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels) {
	return CountEnemiesCarrying(data, length, levels, &zoxMorvaneLevelData::IsGoldPickup);
}

int32_t zoxMorvaneProfileLocal::CountCrystalPickups(const unsigned char* data, size_t length,
	zoxMorvaneLevelData& levels, zoxArray<int32_t>* triggerModified) {
	return CountPickupsOf(data, length, levels, &zoxMorvaneLevelData::IsCrystalPickup, triggerModified);
}

int32_t zoxMorvaneProfileLocal::CountCrystalEnemies(const unsigned char* data, size_t length,
	zoxMorvaneLevelData& levels) {
	return CountEnemiesCarrying(data, length, levels, &zoxMorvaneLevelData::IsCrystalPickup);
}

// Adds the crystals lying in the level (.pic) to those its enemies carry (.nme). Either file may
// be missing and then adds nothing. Each buffer comes from OpenLevelFile and is released here with
// zoxFree.
int zoxMorvaneProfileLocal::GetTotalCrystalsInLevel(const char* levelName) {
	if (levelName == nullptr) {
		return 0;
	}
	int32_t total = 0;
	size_t length = 0;
	if (unsigned char* pickups = OpenLevelFile(levelName, "pic", length)) {
		zoxArray<int32_t> triggerModified;
		total += CountCrystalPickups(pickups, length, m_levels, &triggerModified);
		for (int32_t record : triggerModified) {
			DPrint("zoxMorvaneProfileLocal::GetTotalCrystalsInLevel: Crystal pickup %i in %s has a trigger mod\n",
				record, zoxStr::Format("levels/%s/%s.pic", levelName, levelName));
		}
		zoxFree(pickups);
	}
	if (unsigned char* enemies = OpenLevelFile(levelName, "nme", length)) {
		total += CountCrystalEnemies(enemies, length, m_levels);
		zoxFree(enemies);
	}
	return total;
}

// Works as the crystal count above, but for gold; it counts pickups and carriers, not what each is
// worth.
int zoxMorvaneProfileLocal::GetTotalGoldInLevel(const char* levelName) {
	if (levelName == nullptr) {
		return 0;
	}
	int32_t total = 0;
	size_t length = 0;
	if (unsigned char* pickups = OpenLevelFile(levelName, "pic", length)) {
		total += CountGoldPickups(pickups, length, m_levels);
		zoxFree(pickups);
	}
	if (unsigned char* enemies = OpenLevelFile(levelName, "nme", length)) {
		total += CountGoldEnemies(enemies, length, m_levels);
		zoxFree(enemies);
	}
	return total;
}

int zoxMorvaneProfileLocal::GetTotalSecretsInLevel(const char* levelName) {
	return levelName ? m_levels.CountSecrets(levelName) : 0;
}

// Writes each level's totals as the level files give them. A count of 0 is not written, so a total
// already in the profile stays. The files are opened anew on each call, and a Load makes two: one
// through ApplyDefaults and one after DoLoad.
void zoxMorvaneProfileLocal::CollectTotalCrystalAndSecretStats() {
	const int count = GetTotalSinglePlayerLevels();
	for (int number = 0; number < count; ++number) {
		const mapInfo_t* level = Level(number);
		if (level == nullptr) {
			continue;
		}
		if (level->bUnlocked) {
			// Written straight to the dictionary, so levels open from the start are unlocked even
			// while a demo plays, when SetText would drop it.
			m_dict.SetAdd(LevelKey(level, "bUnlocked").c_str(), "1");
		}
		const int crystals = GetTotalCrystalsInLevel(level->filename.c_str());
		if (crystals > 0) {
			SetStat(LevelKey(level, "totalCrystals").c_str(), crystals);
		}
		const int secrets = GetTotalSecretsInLevel(level->filename.c_str());
		if (secrets > 0) {
			SetStat(LevelKey(level, "totalSecrets").c_str(), secrets);
		}
		// Known before the level is played, so the extras count the gold a
		// new player has still to find.
		const int gold = GetTotalGoldInLevel(level->filename.c_str());
		if (gold > 0) {
			SetStat(LevelKey(level, "totalGold").c_str(), gold);
		}
	}
}

// Levels played --------------------------------------------------------------------

int32_t zoxMorvaneProfileLocal::PackTime(int32_t hours, int32_t minutes, int32_t seconds) {
	// Packs a time into one int: six bits of hours, six of minutes, the seconds above them. 1, 2,
	// 3 gives 1 + (2 << 6) + (3 << 12) = 1 + 128 + 12288 = 12417.
	return (hours % 60) | ((minutes % 60) << 6) | ((seconds % 999) << 12);
}

// Reverses PackTime: 12417 & 63 = 1, (12417 >> 6) & 63 = 194 & 63 = 2, and 12417 >> 12 = 3.
void zoxMorvaneProfileLocal::UnpackTime(int32_t packed, int32_t& hours, int32_t& minutes, int32_t& seconds) {
	hours = packed & 0x3f;
	minutes = (packed >> 6) & 0x3f;
	seconds = packed >> 12;
}

// Keeps the best result: replaying with 3 crystals after 5 writes nothing. A missing key reads as
// 0, so a result of 0 creates no entry.
void zoxMorvaneProfileLocal::SetIfHigher(const zoxStr& key, int value) {
	if (GetIStat(key.c_str()) < value) {
		SetStat(key.c_str(), value);
	}
}

// Records one play of a level. The played flag and best counts go in first, because the
// achievement checks and GetTotalCrystalsFound read them back from the dictionary. With unlockNext
// false, results, time and totals are still stored, but no level is unlocked.
void zoxMorvaneProfileLocal::UpdateSPLevelStatus(int number, bool unlockNext, int gold, int totalGold, int crystals,
	int totalCrystals, int secrets, int totalSecrets, float hours, float minutes, float seconds) {
	const mapInfo_t* level = Level(number);
	if (level == nullptr) {
		zoxPlatform::Warn("zoxMorvaneProfileLocal::UpdateSPLevelStatus: Level index (%i) out of range\n", number);
		return;
	}
	SetText(LevelKey(level, "bPlayed").c_str(), "1");
	SetIfHigher(LevelKey(level, "gold"), gold);
	SetIfHigher(LevelKey(level, "crystals"), crystals);
	SetIfHigher(LevelKey(level, "secrets"), secrets);

	zoxSocialAchievements* achievements = zoxSocial::cAchievements;
	if (CheckIfAllSecretsFound() && !achievements->IsUnlocked("ACH_SECRETS")) {
		achievements->Unlock("ACH_SECRETS");
	}
	if (CheckIfAllCrystalsFound() && !achievements->IsUnlocked("ACH_CRYSTALS")) {
		achievements->Unlock("ACH_CRYSTALS");
	}
	if (CheckIfAllBonusLevelsCompleted() && !achievements->IsUnlocked("ACH_BONUSLEVELS")) {
		achievements->Unlock("ACH_BONUSLEVELS");
	}

	const int32_t newTime[3] = {static_cast<int32_t>(hours), static_cast<int32_t>(minutes),
		static_cast<int32_t>(seconds)};
	int32_t best[3] = {};
	const bool stored = GetLevelTime(number, best[0], best[1], best[2]);
	bool shorter = !stored;
	// The largest unit decides first: against a best of 0:04:50, a new 0:05:10 has equal hours,
	// then 5 > 4 minutes, so the seconds are not looked at. An equal time leaves the stored one.
	for (int i = 0; i < 3 && stored; ++i) {
		if (newTime[i] != best[i]) {
			shorter = newTime[i] < best[i];
			break;
		}
	}
	if (shorter) {
		best[0] = newTime[0];
		best[1] = newTime[1];
		best[2] = newTime[2];
	}
	SetStat(LevelKey(level, "playTime").c_str(), PackTime(best[0], best[1], best[2]));

	SetStat(LevelKey(level, "totalCrystals").c_str(), totalCrystals);
	SetStat(LevelKey(level, "totalGold").c_str(), totalGold);
	SetStat(LevelKey(level, "totalSecrets").c_str(), totalSecrets);

	intermissionInfo_s& intermission = zoxGame::Session().intermission;
	intermission.level = number;
	if (!unlockNext) {
		return;
	}
	const int found = GetTotalCrystalsFound();
	achievements->SetStat(0, "crystals", found, false);
	const int count = GetTotalSinglePlayerLevels();
	for (int other = 0; other < count; ++other) {
		const mapInfo_t* candidate = Level(other);
		// The level just played and those already open are passed over, so only levels opened by
		// this play are added to unlockedLevels.
		if (candidate == nullptr || other == number || IsLevelUnlocked(candidate)) {
			continue;
		}
		// Both conditions must hold on this very play. With minCrystals 10 and
		// requiredMapCompletion 4, finishing level 4 with 12 crystals found opens it; with 8 it
		// stays shut, and so it does after level 3 whatever the crystals. A negative requirement
		// means any level will do.
		const bool requirementMet =
			candidate->requiredMapCompletion < 0 || candidate->requiredMapCompletion == number;
		const bool crystalsMet = candidate->minCrystals <= 0 || candidate->minCrystals <= found;
		if (requirementMet && crystalsMet) {
			SetText(LevelKey(candidate, "bUnlocked").c_str(), "1");
			intermission.unlockedLevels.Add(m_levels.MissionName(candidate));
		}
	}
}

bool zoxMorvaneProfileLocal::IsLevelUnlocked(int number) {
	return IsLevelUnlocked(Level(number));
}

bool zoxMorvaneProfileLocal::IsLevelUnlocked(const mapInfo_t* level) {
	return level != nullptr && Flag(LevelKey(level, "bUnlocked"));
}

bool zoxMorvaneProfileLocal::HasLevelBeenPlayed(int number) {
	const mapInfo_t* level = Level(number);
	return level != nullptr && Flag(LevelKey(level, "bPlayed"));
}

void zoxMorvaneProfileLocal::UnlockLevel(const mapInfo_t* level) {
	if (level != nullptr && !IsLevelUnlocked(level)) {
		SetText(LevelKey(level, "bUnlocked").c_str(), "1");
	}
}

// The return value tells a level without a stored time from one whose time is zero; both give
// three zeros.
bool zoxMorvaneProfileLocal::GetLevelTime(int number, int& hours, int& minutes, int& seconds) {
	hours = 0;
	minutes = 0;
	seconds = 0;
	const mapInfo_t* level = Level(number);
	if (level == nullptr) {
		return false;
	}
	const zoxStr key = LevelKey(level, "playTime");
	if (!m_dict.HasKey(key.c_str())) {
		return false;
	}
	UnpackTime(GetIStat(key.c_str()), hours, minutes, seconds);
	return true;
}

void zoxMorvaneProfileLocal::GetLevelStatus(int number, int& gold, int& totalGold, int& crystals, int& totalCrystals,
	int& secrets, int& totalSecrets) {
	gold = totalGold = crystals = totalCrystals = secrets = totalSecrets = 0;
	const mapInfo_t* level = Level(number);
	if (level == nullptr) {
		zoxPlatform::Warn("zoxMorvaneProfileLocal::GetLevelStatus: Level index (%i) out of range\n", number);
		return;
	}
	gold = GetIStat(LevelKey(level, "gold").c_str());
	totalGold = GetIStat(LevelKey(level, "totalGold").c_str());
	crystals = GetIStat(LevelKey(level, "crystals").c_str());
	totalCrystals = GetIStat(LevelKey(level, "totalCrystals").c_str());
	secrets = GetIStat(LevelKey(level, "secrets").c_str());
	totalSecrets = GetIStat(LevelKey(level, "totalSecrets").c_str());
}

// Finds the first other level whose requiredMapCompletion is the given number, that is, one that
// waits on this level, and returns its number. -1 means that the level is unknown or that none
// waits on it.
int zoxMorvaneProfileLocal::GetRequiredLevelOfCurrentLevel(int number) const {
	if (Level(number) == nullptr) {
		return -1;
	}
	const int count = GetTotalSinglePlayerLevels();
	for (int other = 0; other < count; ++other) {
		const mapInfo_t* level = Level(other);
		if (level != nullptr && other != number && level->requiredMapCompletion == number) {
			return other;
		}
	}
	return -1;
}

// Adds up the best count stored for each level, not the flags of single crystals; a level with no
// entry adds 0.
int zoxMorvaneProfileLocal::GetTotalCrystalsFound() {
	int total = 0;
	const int count = GetTotalSinglePlayerLevels();
	for (int number = 0; number < count; ++number) {
		if (const mapInfo_t* level = Level(number)) {
			total += GetIStat(LevelKey(level, "crystals").c_str());
		}
	}
	return total;
}

// Crystals taken ------------------------------------------------------------------

bool zoxMorvaneProfileLocal::CollectCrystalFromPickup(int number, unsigned id) {
	const mapInfo_t* level = Level(number);
	if (level == nullptr) {
		zoxPlatform::Warn("zoxMorvaneProfileLocal::CollectCrystalFromPickup: Level index (%i) out of range\n", number);
		return false;
	}
	// One flag per crystal: level "e1m1" and id 7 give stat.e1m1.crystal.pickup_7. Crystals from
	// enemies use crystal.nme_ instead, so equal ids do not collide. The level's crystals count is
	// not changed here.
	SetText(LevelKey(level, zoxStr::Format("crystal.pickup_%i", static_cast<int>(id))).c_str(), "1");
	return true;
}

bool zoxMorvaneProfileLocal::CollectCrystalFromNME(int number, unsigned id) {
	const mapInfo_t* level = Level(number);
	if (level == nullptr) {
		zoxPlatform::Warn("zoxMorvaneProfileLocal::CollectCrystalFromNME: Level index (%i) out of range\n", number);
		return false;
	}
	SetText(LevelKey(level, zoxStr::Format("crystal.nme_%i", static_cast<int>(id))).c_str(), "1");
	return true;
}

bool zoxMorvaneProfileLocal::IsCrystalCollectedFromPickup(int number, unsigned id) {
	const mapInfo_t* level = Level(number);
	if (level == nullptr) {
		zoxPlatform::Warn("zoxMorvaneProfileLocal::IsCrystalCollectedFromPickup: Level index (%i) out of range\n",
			number);
		return false;
	}
	return Flag(LevelKey(level, zoxStr::Format("crystal.pickup_%i", static_cast<int>(id))));
}

bool zoxMorvaneProfileLocal::IsCrystalCollectedFromNME(int number, unsigned id) {
	const mapInfo_t* level = Level(number);
	return level != nullptr && Flag(LevelKey(level, zoxStr::Format("crystal.nme_%i", static_cast<int>(id))));
}

// Completion ------------------------------------------------------------------------

bool zoxMorvaneProfileLocal::CheckIfAllSecretsFound() {
	const int count = GetTotalSinglePlayerLevels();
	for (int number = 0; number < count; ++number) {
		const mapInfo_t* level = Level(number);
		if (level == nullptr) {
			continue;
		}
		const int total = GetIStat(LevelKey(level, "totalSecrets").c_str());
		if (total <= 0) {
			continue;
		}
		// Each level with secrets must be open, played and have its best count reach the total;
		// the first that falls short settles it.
		if (!IsLevelUnlocked(level) || !HasLevelBeenPlayed(number) ||
			GetIStat(LevelKey(level, "secrets").c_str()) < total) {
			return false;
		}
	}
	return true;
}

// The same walk as for secrets, over crystals. The totals come from the dictionary, so no level
// file is opened, and levels without a total are passed over.
bool zoxMorvaneProfileLocal::CheckIfAllCrystalsFound() {
	const int count = GetTotalSinglePlayerLevels();
	for (int number = 0; number < count; ++number) {
		const mapInfo_t* level = Level(number);
		if (level == nullptr) {
			continue;
		}
		const int total = GetIStat(LevelKey(level, "totalCrystals").c_str());
		if (total <= 0) {
			continue;
		}
		if (!IsLevelUnlocked(level) || !HasLevelBeenPlayed(number) ||
			GetIStat(LevelKey(level, "crystals").c_str()) < total) {
			return false;
		}
	}
	return true;
}

// A bonus level is one that asks for crystals (minCrystals above 0). Having it open and played is
// enough, whatever was found there.
bool zoxMorvaneProfileLocal::CheckIfAllBonusLevelsCompleted() {
	bool anyBonus = false;
	const int count = GetTotalSinglePlayerLevels();
	for (int number = 0; number < count; ++number) {
		const mapInfo_t* level = Level(number);
		if (level == nullptr || level->minCrystals <= 0) {
			continue;
		}
		anyBonus = true;
		if (!IsLevelUnlocked(level) || !HasLevelBeenPlayed(number)) {
			return false;
		}
	}
	// False when the list has no bonus level, so a game without them does not earn the
	// achievement.
	return anyBonus;
}
