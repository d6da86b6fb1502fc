/*
 * Tallies decoded picture bytes per archive and across all archives, with one mutex over both
 * tallies and both limits. Admission only asks; Charge repeats the same check and records the
 * bytes under a single lock, since another thread may take the room between the two calls.
 */
#include "renderer/zoxImageBudget.h"

namespace {

// What is left under the limit; nothing once a lowered limit is passed.
uint64_t Left(uint64_t limit, uint64_t total) {
	// Unsigned subtraction would wrap: limit 100 with total 150 must give 0, not a huge remainder.
	return total < limit ? limit - total : 0;
}

}

zoxImageBudget& zoxImageBudget::ForPlayerArchives() {
	static zoxImageBudget playerArchives;
	return playerArchives;
}

// The caller holds m_lock, which is not recursive, so the public methods must not be called from
// here.
zoxImageBudget::admission_e zoxImageBudget::AdmissionLocked(const char* archive, const char* entry,
	uint64_t bytes) const {
	const auto found = m_archives.find(archive ? archive : "");
	uint64_t archiveTotal = 0;
	if (found != m_archives.end()) {
		// A counted entry passes whatever its size now, even under a lowered limit.
		if (found->second.entries.count(entry ? entry : "") != 0) {
			return ADMITTED;
		}
		archiveTotal = found->second.total;
	}
	// Comparing with the remainder avoids overflow in total + bytes: with 100 of 128 used, 28 fits
	// and 29 does not.
	if (bytes > Left(m_qwLimit, archiveTotal)) {
		return OVER_ARCHIVE;
	}
	return bytes > Left(m_qwAllLimit, m_qwAllTotal) ? OVER_ALL : ADMITTED;
}

zoxImageBudget::admission_e zoxImageBudget::Admission(const char* archive, const char* entry, uint64_t bytes) const {
	std::lock_guard<std::mutex> guard(m_lock);
	return AdmissionLocked(archive, entry, bytes);
}

bool zoxImageBudget::Charge(const char* archive, const char* entry, uint64_t bytes) {
	std::lock_guard<std::mutex> guard(m_lock);
	if (AdmissionLocked(archive, entry, bytes) != ADMITTED) {
		return false;
	}
	archive_s& counted = m_archives[archive ? archive : ""];
	// emplace fails for a counted entry, so neither total grows twice.
	if (counted.entries.emplace(entry ? entry : "", bytes).second) {
		counted.total += bytes;
		m_qwAllTotal += bytes;
	}
	return true;
}

uint64_t zoxImageBudget::Total(const char* archive) const {
	std::lock_guard<std::mutex> guard(m_lock);
	const auto found = m_archives.find(archive ? archive : "");
	return found == m_archives.end() ? 0 : found->second.total;
}

uint64_t zoxImageBudget::AllTotal() const {
	std::lock_guard<std::mutex> guard(m_lock);
	return m_qwAllTotal;
}

uint64_t zoxImageBudget::AllLimit() const {
	std::lock_guard<std::mutex> guard(m_lock);
	return m_qwAllLimit;
}

uint64_t zoxImageBudget::Limit() const {
	std::lock_guard<std::mutex> guard(m_lock);
	return m_qwLimit;
}

void zoxImageBudget::SetLimit(uint64_t bytes) {
	std::lock_guard<std::mutex> guard(m_lock);
	m_qwLimit = bytes;
}

void zoxImageBudget::SetAllLimit(uint64_t bytes) {
	std::lock_guard<std::mutex> guard(m_lock);
	m_qwAllLimit = bytes;
}

void zoxImageBudget::Clear() {
	std::lock_guard<std::mutex> guard(m_lock);
	m_archives.clear();
	// Reset along with the table, as it is the sum of the archives' totals; the limits stay.
	m_qwAllTotal = 0;
}
