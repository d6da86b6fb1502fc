#pragma once
/*
  zoxImageBudget: the decoded bytes of the pictures each of the player's
  archives (a mod, or one named on the command line) has handed the game,
  held to one total per archive. One picture alone is held by the readers'
  own limits; this keeps a mod of many such pictures from taking the
  machine's memory a few hundred megabytes at a time.

  Rules:
  - A picture counts once, by its archive and its entry's name there
    (zoxPakFile::FindSource), however often it is loaded: levels load their
    textures again on every start, and that must never use a mod's budget
    up.
  - A picture that would take its archive past the total, or all the
    player's archives together past theirs, is refused and counts nothing;
    smaller ones may still fit after it. The second total keeps many small
    mods from adding up to what one large one may not take.
  - The loader charges only the player's archives: the base pack's
    pictures, and loose files in developer mode, are the game's own.

  Threads: any. Pictures load on the game thread and on the asynchronous
  loaders; one lock guards the table.
*/
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class zoxImageBudget {
public:
	// What one archive's pictures may take decoded. Every picture the game
	// ships, all levels and the interface, decodes to some 17 MiB: a mod
	// that redraws all of them at twice their sides needs under 70 MiB. Two
	// pictures of the readers' largest (64 MiB each) fill it, so a hostile
	// mod's pictures add some 170 MB with their textures' smaller levels,
	// and a modded game stays well under 400 MB where 40 such pictures took
	// gigabytes.
	static constexpr uint64_t ARCHIVE_PICTURE_BYTES = 128ull << 20;
	// What the pictures of all the player's archives together may take: two
	// mods' worth. Every picture the game ships redrawn at twice its sides,
	// spread over any number of mods, fits several times over.
	static constexpr uint64_t ALL_ARCHIVES_PICTURE_BYTES = 2 * ARCHIVE_PICTURE_BYTES;

	// The budget the loader charges (zoxImage::LoadFromFile).
	static zoxImageBudget& ForPlayerArchives();

	enum admission_e {
		ADMITTED = 0,
		OVER_ARCHIVE = 1, // past what is left of its archive's total
		OVER_ALL = 2,     // within its archive's, past all archives' together
	};

	// Whether a picture of bytes would be taken now: counted already, or
	// within what is left of its archive's total and of all archives'
	// together. Lets the loader refuse a picture before decoding it.
	bool Admits(const char* archive, const char* entry, uint64_t bytes) const {
		return Admission(archive, entry, bytes) == ADMITTED;
	}
	// The same, saying which total a refused picture would pass.
	admission_e Admission(const char* archive, const char* entry, uint64_t bytes) const;
	// Counts the picture against its archive unless it is counted already;
	// false, counting nothing, when that would take the archive or all
	// archives together past their limits.
	bool Charge(const char* archive, const char* entry, uint64_t bytes);
	// The bytes counted against an archive so far, and against all of them.
	uint64_t Total(const char* archive) const;
	uint64_t AllTotal() const;
	uint64_t Limit() const;
	uint64_t AllLimit() const;
	// For tests: other limits, and a table emptied.
	void SetLimit(uint64_t bytes);
	void SetAllLimit(uint64_t bytes);
	void Clear();

private:
	struct archive_s {
		uint64_t total = 0;
		// The counted entries by name, each with its bytes.
		std::unordered_map<std::string, uint64_t> entries;
	};

	mutable std::mutex m_lock;
	std::unordered_map<std::string, archive_s> m_archives;
	admission_e AdmissionLocked(const char* archive, const char* entry, uint64_t bytes) const;

	uint64_t m_qwLimit = ARCHIVE_PICTURE_BYTES;
	uint64_t m_qwAllLimit = ALL_ARCHIVES_PICTURE_BYTES;
	uint64_t m_qwAllTotal = 0;
};
