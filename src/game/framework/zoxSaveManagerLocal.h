#pragma once
/*
  zoxSaveManagerLocal: the save manager (the static object saveLocal,
  installed before main as zoxGame::cSaveManager).

  A save file is one archive of eleven chunks, in this order: "ZSAV" and a
  zero byte; the format number 8; the date of saving (asctime's text with
  its line feed, and a zero byte); the digest of the data archives loaded
  then; the version record (a nested archive: "Zox Engine", "Ombra", 3, 6,
  "Morvaneth", then the game version 1, 4, 1); the 64-bit random seed; the
  engine's clock; the game instance; the trails; local player 0; the level
  (appended by the level's "OnSave" hook).

  Reading outside bytes: ReadSaveInfo opens the blob through the archive's
  length-checked reader and picks out the leading chunks without trusting
  any of them; ValidationCode turns that into the menus' code. Both are
  pure, shared by the manager, its tests and the fuzzer. A blob that is no
  sound archive is "not a save file" (3); a version part above 255 cannot
  be told apart from another version and is refused by Load.

  Writing: a file replaces the old one whole or not at all (temporary file
  in the same folder, flushed, then renamed over it), so a program killed
  while saving leaves the previous save loadable.

  Threads: as zoxSaveManager.
*/
#include "core/zoxArchive.h"
#include "game/framework/zoxSaveManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class zoxSaveManagerLocal : public zoxSaveManager {
public:
	static constexpr int32_t FORMAT_VERSION = 8;
	static constexpr int32_t GAME_VERSION_MAJOR = 1;
	static constexpr int32_t GAME_VERSION_MINOR = 4;
	static constexpr int32_t GAME_VERSION_BUILD = 1;
	static constexpr int32_t CHUNK_COUNT = 11;
	// Chunks of the file.
	enum saveChunk_e : int32_t {
		CHUNK_MAGIC = 0,
		CHUNK_FORMAT = 1,
		CHUNK_DATE = 2,
		CHUNK_DIGEST = 3,
		CHUNK_VERSION = 4,
		CHUNK_SEED = 5,
		CHUNK_ENGINE = 6,
		CHUNK_GAME = 7,
		CHUNK_TRAILS = 8,
		CHUNK_PLAYER = 9,
		CHUNK_LEVEL = 10,
	};
	// Validation codes.
	static constexpr int32_t SAVE_VALID = -1;
	static constexpr int32_t SAVE_BAD_SLOT = 0;
	static constexpr int32_t SAVE_EMPTY = 1;
	static constexpr int32_t SAVE_NOT_A_SAVE = 3;
	static constexpr int32_t SAVE_BAD_FORMAT = 4;
	static constexpr int32_t SAVE_OLDER_BUILD = 5;
	static constexpr int32_t SAVE_INCOMPATIBLE = 6;
	static constexpr int32_t SAVE_OTHER_ARCHIVES = 7;

	// What a save's leading chunks hold; every text points into the blob
	// and is null when its chunk is missing or holds no terminated text.
	struct saveFileInfo_s {
		bool opened = false;
		const char* magic = nullptr;
		bool hasFormat = false;
		int32_t format = 0;
		const char* date = nullptr;
		const char* digest = nullptr;
		bool hasVersion = false;
		int32_t major = 0;
		int32_t minor = 0;
		int32_t build = 0;
		bool hasSeed = false;
		uint64_t seed = 0;
		// What the slot menus show beside the date: the level's file name
		// and the seconds played in it. Older saves have neither.
		const char* level = nullptr;
		bool hasPlayed = false;
		int32_t playedSeconds = 0;
	};

	zoxSaveManagerLocal();
	~zoxSaveManagerLocal();
	zoxSaveManagerLocal(const zoxSaveManagerLocal&) = delete;
	zoxSaveManagerLocal& operator=(const zoxSaveManagerLocal&) = delete;

	void InitSaveFolder() override;
	int32_t SaveSlotExists(int32_t slot) override;
	bool Save(int32_t slot) override;
	bool QuickSave() override;
	bool Load(int32_t slot) override;
	void QuickLoad() override;
	void RequestLoad(int32_t slot) override;
	int32_t ValidateSaveFile(int32_t slot) override;
	bool RemoveSaveFile(int32_t slot) override;
	zoxStr GetSaveName(int32_t slot) override;
	zoxStr GetSavePath() override;
	int32_t DescribeSaveFile(int32_t slot, zoxStr& name) override;

	// A game is running in single player, in the play loop, with local
	// client 0's bike alive, and no demo is playing it.
	bool CanSave() const;
	// Builds a save of the running game and writes it to the full path (or
	// the cloud under its bare name); the result of the write.
	bool SaveArchive(const zoxStr& path);
	// The notice of a save made (saved true), through the menu or the quick
	// save key; answers saved.
	static bool TellSaved(bool saved, int32_t slot);
	static constexpr const char* SAVED_NOTICE = "$saveload_saved";
	// Three seconds at the game's 60 ticks a second: long enough to read.
	static constexpr int32_t SAVED_NOTICE_TICKS = 180;
	// Reads a save held in memory into the running game (in place; data
	// must outlive the call). False, nothing changed, when the bytes are no
	// sound archive or name a version part above 255; false too when a
	// reader refused the save, and then the objects it had read are gone
	// again. name is for messages.
	bool LoadData(unsigned char* data, size_t length, const char* name);
	// A reader met a record it cannot leave out without leaving the game
	// half read: the whole save is refused once the chunk being read is
	// done. why names the record; the first reason is the one told.
	void RefuseLoad(const char* why);
	bool LoadRefused() const { return !m_refusal.IsEmpty(); }
	// The name of the save being read, for the errors of its readers
	// ("no save" outside a load).
	const char* LoadingName() const { return m_loadingName.IsEmpty() ? "no save" : m_loadingName.c_str(); }
	// A save is being read (LoadData).
	bool Loading() const { return !m_loadingName.IsEmpty(); }
	// major * 65536 + minor * 256 + build of the save read or written last.
	uint32_t GetSaveVersion() const;
	void SetSaveVersion(int32_t major, int32_t minor, int32_t build);

	// Slot file names: relative to the user folder, and bare (cloud).
	static zoxStr SlotFileName(int32_t slot);
	static zoxStr SlotRelativePath(int32_t slot);
	// The user folder in front, slashes normalised.
	static zoxStr GetFullSavePath(const zoxStr& relative);

	// Pure: opens the blob (in place; it must outlive archive and info) and
	// reads the leading chunks. False when the blob is no sound archive.
	static bool ReadSaveInfo(unsigned char* data, size_t length, zoxArchive& archive, saveFileInfo_s& info);
	// Pure: a slot's title from its leading chunks: the date, then the
	// level's display name and the time played when the save holds them
	// ("Quicksave - " in front for the quick save).
	static zoxStr SaveTitle(const saveFileInfo_s& info, const zoxStr& levelDisplayName, bool quickSave);
	// Pure: from the first bytes of a save whose total length is fileSize,
	// the leading chunks (magic to seed) as an archive of their own in out,
	// for ReadSaveInfo. header holds the chunk table and prefix at least
	// the bytes up to the seed's end (LeadingLength). False when the table
	// is not one of this machine's sound archives of that length.
	static bool LeadingLength(const unsigned char* header, size_t headerLength, uint64_t fileSize, size_t& length);
	static bool LeadingArchive(const unsigned char* prefix, size_t length, std::vector<unsigned char>& out);
	// Pure: the code of a readable file, from 7 down to -1, in the menus'
	// order of tests.
	static int32_t ValidationCode(const saveFileInfo_s& info, const char* currentDigest, bool developer);
	// The running game's digest of its data archives ("" without any).
	static const char* CurrentDigest();

	static zoxSaveManagerLocal& Get();

	objectTable_t m_objects;
	int32_t m_iVersionMajor = 0;
	int32_t m_iVersionMinor = 0;
	int32_t m_iVersionBuild = 0;

private:
	zoxStr m_loadingName;
	zoxStr m_refusal;
	// Reads the slot's whole file; false when there is none. The buffer is
	// freed with free().
	bool ReadSlot(int32_t slot, unsigned char** data, size_t& length);
	bool SlotReadable(int32_t slot, unsigned char** data, size_t& length);
	// The leading chunks of a local slot file without reading the rest;
	// false (out untouched) when the file must be read whole to tell.
	bool ReadLeadingChunks(int32_t slot, std::vector<unsigned char>& out);
	// False when a reader refused the save; its references are still queued.
	bool LoadArchive(zoxArchive& file, const saveFileInfo_s& info);
};
