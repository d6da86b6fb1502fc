// The level's text messages: the TXT and MSG files, showing a message to the
// local players, and browsing the messages shown so far.
#include "game/level/zoxMorvaneTextMgr.h"

#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "framework/zoxFilePath.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxTranslation.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"

#include <cstring>

extern zoxCvar g_language;

namespace {

// Indexed by g_language's value, so the order here fixes which number means which language.
// LoadText uses the table for indexes above 0 alone; language 0 is read from the path as given.
const char* const nszLanguagePaths[zoxMorvaneTextMgr::LANGUAGE_COUNT] = {"", "fr", "de", "it", "es"};
const char* const NO_MESSAGE = "\n";

// The messages lead one player through a level; a network game plays the
// same level as an arena, where its logic still runs but they mean nothing.
bool NetworkGame() {
	// Without a network object the game counts as local, so messages show.
	return zoxNetwork::cNet != nullptr && zoxNetwork::cNet->IsNetgame();
}

void PlayShowSound() {
	zoxMorvaneGame::SFX().PlaySound(zoxMorvaneTextMgr::SHOW_SOUND, 1.0f, nullptr, zoxVec3(0.0f, 0.0f, 0.0f), 0, -1.0f);
}

// The first key bound to the command; a pad without one falls back to the
// keyboard for this and later lookups.
zoxStr BoundKey(const char* command, bool& pad) {
	// pad is passed by reference so that a fallback carries over: if "rearview" has no pad
	// binding, pad turns false and "automap" is looked up on the keyboard straight away, even if
	// the pad has a key for it.
	const char* key = zox::cActions->GetFirstBoundCommandKey(command, pad);
	if (!key && pad) {
		pad = false;
		key = zox::cActions->GetFirstBoundCommandKey(command, false);
	}
	return key ? zoxStr(key) : zoxStr("[Unbound]");
}

zoxStr FillPlaceholders(const zoxStr& text) {
	// Text without a "$" holds no placeholder and skips the binding and translation lookups.
	if (!text.Contains("$")) {
		return text;
	}
	const bool controller = zoxPlatform::cInput && zoxPlatform::cInput->JoystickActive(-1);
	// A copy, because BoundKey may clear pad; controller keeps its value and still chooses between
	// the two words below.
	bool pad = controller;
	const zoxStr rearView = BoundKey("rearview", pad);
	const zoxStr automap = BoundKey("automap", pad);
	const char* keys = zoxGame::cTranslation ? zoxGame::cTranslation->TranslateString(controller ? "$word_buttons" : "$word_keys")
		: (controller ? "$word_buttons" : "$word_keys");
	zoxDict replacements;
	replacements.Add("$key_rear_view$", rearView.c_str());
	replacements.Add("$key_automap$", automap.c_str());
	replacements.Add("$keys$", keys);
	return text.ReplaceAll(replacements);
}

}

void MessagePlayers(const char* text) {
	if (!zoxGame::cLocal) {
		return;
	}
	const zoxStr filled = FillPlaceholders(zoxStr::UTF8CharToString(text));
	// message points into filled, which is destroyed on return, so a listener that keeps the text
	// must copy it.
	const char* message = filled.c_str();
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnTriggerMessage, message);
}

// Files ---------------------------------------------------------------------------

void zoxMorvaneTextMgr::SplitLines(char* text, size_t size, zoxArray<const char*>& lines) {
	// The loop runs one past the last character so that the final line is closed too; it writes a
	// zero at text[size], which the caller's buffer must have room for. "A\n\nB" (size 4) gives
	// "A" at 0 and "B" at 3: at i = 2 the line is empty and adds nothing. Messages are numbered by
	// the lines kept, so a blank line does not use up a number. lines is appended to, not cleared.
	size_t start = 0;
	for (size_t i = 0; i <= size; ++i) {
		if (i < size && text[i] != '\n') {
			continue;
		}
		text[i] = 0;
		if (i > start) {
			lines.Add(text + start);
		}
		start = i + 1;
	}
}

bool zoxMorvaneTextMgr::LoadText(const zoxFilePath& path) {
	for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
		// A fresh copy for each language, since AppendDirectory changes the path and the folders
		// would otherwise pile up.
		zoxFilePath file = path;
		if (language > 0) {
			file.AppendDirectory(nszLanguagePaths[language]);
		}
		const zoxStr name = file.GetFullPath();
		if (!zox::cPakFiles || !zox::cPakFiles->FileExists(name.c_str())) {
			continue;
		}
		uint8_t* data = nullptr;
		const uint64_t size = zox::cPakFiles->OpenFile(name.c_str(), &data, hb_auto);
		if (size == zoxPakFile::nosize || !data) {
			continue;
		}
		// An empty file keeps the language's earlier lines, but its data is still freed below.
		if (size > 0) {
			language_s& target = m_languages[language];
			// The old lines point into the old buffer: both go together.
			target.lines.Empty();
			// One byte more than the file, for the zero that ends the last line.
			target.buffer.Init(size + 1);
			std::memcpy(target.buffer.Data(), data, static_cast<size_t>(size));
			target.buffer[size] = 0;
			SplitLines(target.buffer.Data(), static_cast<size_t>(size), target.lines);
		}
		zoxFree(data);
	}
	return true;
}

msgFileResult_e zoxMorvaneTextMgr::ReadMsgInfo(const uint8_t* data, size_t size, const char* path,
	zoxArray<textMsgInfo_t>& records, zoxStr& error) {
	records.Empty();
	error.Clear();
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	// The size and null tests come first so that memcmp has at least 8 bytes to look at: 4 of
	// magic, 4 of version.
	if (size < 8 || !data || std::memcmp(data, "QMLD", 4) != 0) {
		return MSGFILE_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != MSG_VERSION) {
		return MSGFILE_INCOMPATIBLE;
	}
	uint16_t count = 0;
	// Checking all the flags at once lets the loop read without further tests and keeps records
	// empty on a damaged file. Three messages take 4 + 4 + 2 + 3 * 2 = 16 bytes; bytes after that
	// are ignored.
	if (!in.ReadU16(count, "message count") || !in.Need(2ull * count, "show-once flags")) {
		return MSGFILE_DAMAGED;
	}
	for (uint16_t i = 0; i < count; ++i) {
		textMsgInfo_t record;
		record.showOnce = in.S16();
		record.index = i;
		records.Add(record);
	}
	return MSGFILE_OK;
}

bool zoxMorvaneTextMgr::LoadMsgInfo(const zoxStr& path) {
	// Reset before the file is opened, so that no failure below leaves the browsing state of the
	// previous level.
	m_numShown = 0;
	m_browseIndex = 0;
	// A file that cannot be used leaves no records: nothing shows.
	m_msgInfo.Empty();
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || !data) {
		zoxPlatform::Warn("LoadMsgInfo: No message info for map '%s'\n", path.c_str());
		return false;
	}
	zoxArray<textMsgInfo_t> records;
	zoxStr error;
	const msgFileResult_e result = ReadMsgInfo(data, static_cast<size_t>(size), path.c_str(), records, error);
	// The records hold plain values and no pointers into data, so it can go before the result is
	// looked at, which covers the early returns too.
	zoxFree(data);
	if (result == MSGFILE_INCOMPATIBLE) {
		zoxPlatform::Warn("LoadMsgInfo: Incompatible msg file %s\n", path.c_str());
		return false;
	}
	if (result != MSGFILE_OK) {
		zoxPlatform::Warn("LoadMsgInfo: %s, no messages\n", error.c_str());
		return false;
	}
	m_msgInfo = std::move(records);
	return true;
}

// Showing -------------------------------------------------------------------------

int32_t zoxMorvaneTextMgr::ChosenLanguage() const {
	// Read afresh on each call, so a changed setting applies from the next message on, browsing
	// included.
	int32_t language = g_language.GetInt();
	if (language < 0 || language >= LANGUAGE_COUNT) {
		language = 0;
	}
	return m_languages[language].lines.Length() == 0 ? 0 : language;
}

const char* zoxMorvaneTextMgr::GetMessage(unsigned index) const {
	const zoxArray<const char*>& lines = m_languages[ChosenLanguage()].lines;
	// The pointer leads into the language's buffer and is good only until LoadText replaces that
	// buffer.
	return index < lines.Length() ? lines[index] : NO_MESSAGE;
}

void zoxMorvaneTextMgr::TriggerTextMsg(unsigned index) {
	if (index >= m_msgInfo.Length() || NetworkGame()) {
		return;
	}
	textMsgInfo_t& info = m_msgInfo[index];
	// bShown is kept for once-only messages alone; a repeating message leaves it false and relies
	// on shownOrder for browsing.
	if (info.showOnce != 0) {
		if (info.bShown) {
			return;
		}
		info.bShown = true;
	}
	const char* text = GetMessage(index);
	PlayShowSound();
	MessagePlayers(text);
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->CPrintf(zoxColor::green, "%s\n", text);
	}
	// Only the first showing takes a place. Triggering 4, 2, 4 gives message 4 order 0 and message
	// 2 order 1, with m_numShown at 2.
	if (info.shownOrder == -1) {
		info.shownOrder = m_numShown;
		m_numShown += 1;
	}
}

void zoxMorvaneTextMgr::RemindOpening() {
	if (m_msgInfo.Length() == 0 || NetworkGame()) {
		return;
	}
	// bShown is neither tested nor set here, so this showing does not use up a once-only opening
	// message.
	textMsgInfo_t& info = m_msgInfo[0];
	const char* text = GetMessage(0);
	PlayShowSound();
	MessagePlayers(text);
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->CPrintf(zoxColor::green, "%s\n", text);
	}
	if (info.shownOrder == -1) {
		info.shownOrder = m_numShown;
		m_numShown += 1;
	}
}

void zoxMorvaneTextMgr::DisplayOldTextMsg() const {
	for (uint32_t i = 0; i < m_msgInfo.Length(); ++i) {
		// Each order belongs to one message, so the first match is the right one. Messages not yet
		// shown have -1, which never matches because NextTextMsg and LastTextMsg keep
		// m_browseIndex at 0 or above.
		if (m_msgInfo[i].shownOrder == m_browseIndex) {
			PlayShowSound();
			MessagePlayers(GetMessage(i));
			return;
		}
	}
}

void zoxMorvaneTextMgr::NextTextMsg() {
	// Steps before showing: with three messages shown and the index at 0, successive calls show
	// orders 1, 2 and 0. With none shown the index falls back to 0 and nothing plays.
	m_browseIndex += 1;
	if (m_browseIndex >= m_numShown) {
		m_browseIndex = 0;
	}
	if (m_numShown > 0) {
		DisplayOldTextMsg();
	}
}

void zoxMorvaneTextMgr::LastTextMsg() {
	const int32_t old = m_browseIndex;
	// Wraps the other way: with three messages shown, index 0 goes to 2, then 1, then 0.
	m_browseIndex = old <= 0 ? (m_numShown > 0 ? m_numShown - 1 : 0) : old - 1;
	if (m_numShown > 0) {
		DisplayOldTextMsg();
	}
}
