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
  - A picture that would take its archive past the total is refused and
    counts nothing; smaller ones may still fit after it.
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

	// The budget the loader charges (zoxImage::LoadFromFile).
	static zoxImageBudget& ForPlayerArchives();

	// Whether a picture of bytes would be taken now: counted already, or
	// within what is left of its archive's total. Lets the loader refuse a
	// picture before decoding it.
	bool Admits(const char* archive, const char* entry, uint64_t bytes) const;
	// Counts the picture against its archive unless it is counted already;
	// false, counting nothing, when that would take the archive past the
	// limit.
	bool Charge(const char* archive, const char* entry, uint64_t bytes);
	// The bytes counted against an archive so far.
	uint64_t Total(const char* archive) const;
	uint64_t Limit() const;
	// For tests: another limit, and a table emptied.
	void SetLimit(uint64_t bytes);
	void Clear();

private:
	struct archive_s {
		uint64_t total = 0;
		// The counted entries by name, each with its bytes.
		std::unordered_map<std::string, uint64_t> entries;
	};

	mutable std::mutex m_lock;
	std::unordered_map<std::string, archive_s> m_archives;
	uint64_t m_qwLimit = ARCHIVE_PICTURE_BYTES;
};
