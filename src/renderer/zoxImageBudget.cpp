#include "renderer/zoxImageBudget.h"

namespace {

// What is left under the limit; nothing once a lowered limit is passed.
uint64_t Left(uint64_t limit, uint64_t total) {
	return total < limit ? limit - total : 0;
}

}

zoxImageBudget& zoxImageBudget::ForPlayerArchives() {
	static zoxImageBudget playerArchives;
	return playerArchives;
}

bool zoxImageBudget::Admits(const char* archive, const char* entry, uint64_t bytes) const {
	std::lock_guard<std::mutex> guard(m_lock);
	const auto found = m_archives.find(archive ? archive : "");
	if (found == m_archives.end()) {
		return bytes <= m_qwLimit;
	}
	const archive_s& counted = found->second;
	if (counted.entries.count(entry ? entry : "") != 0) {
		return true;
	}
	return bytes <= Left(m_qwLimit, counted.total);
}

bool zoxImageBudget::Charge(const char* archive, const char* entry, uint64_t bytes) {
	std::lock_guard<std::mutex> guard(m_lock);
	archive_s& counted = m_archives[archive ? archive : ""];
	const std::string name(entry ? entry : "");
	if (counted.entries.count(name) != 0) {
		return true;
	}
	if (bytes > Left(m_qwLimit, counted.total)) {
		return false;
	}
	counted.entries.emplace(name, bytes);
	counted.total += bytes;
	return true;
}

uint64_t zoxImageBudget::Total(const char* archive) const {
	std::lock_guard<std::mutex> guard(m_lock);
	const auto found = m_archives.find(archive ? archive : "");
	return found == m_archives.end() ? 0 : found->second.total;
}

uint64_t zoxImageBudget::Limit() const {
	std::lock_guard<std::mutex> guard(m_lock);
	return m_qwLimit;
}

void zoxImageBudget::SetLimit(uint64_t bytes) {
	std::lock_guard<std::mutex> guard(m_lock);
	m_qwLimit = bytes;
}

void zoxImageBudget::Clear() {
	std::lock_guard<std::mutex> guard(m_lock);
	m_archives.clear();
}
