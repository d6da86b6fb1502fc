#include "social/online/zoxOnlineOffline.h"

#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

void CopyCut(const char* text, char* buffer, uint32_t capacity) {
	if (!buffer || capacity == 0) {
		return;
	}
	zoxStr::Strncpy(buffer, text, capacity);
	buffer[capacity - 1] = '\0';
}

zoxOnline::Error MissingStat(const char* what, const char* name) {
	return zoxOnline::Error{zoxOnline::ERROR_INVALID_ARGUMENT, zoxStr("InvalidArgumentError"),
		zoxStr(zoxStr::Format("%s \"%s\" is not a name the statistics file can hold", what, name ? name : ""))};
}

}

zoxStr zoxOnlineOffline::FirstName(const char* const* names, size_t count) {
	for (size_t i = 0; i < count; ++i) {
		const char* name = names[i];
		if (name && *name) {
			size_t length = std::strlen(name);
			if (length >= zoxOnline::PERSONA_NAME_CAPACITY) {
				// Cut before a character that would be split.
				length = zoxOnline::PERSONA_NAME_CAPACITY - 1;
				while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
					--length;
				}
			}
			return zoxStr(name, length);
		}
	}
	return zoxStr("Player");
}

zoxStr zoxOnlineOffline::LocalName(const char* chosen) {
	// Linux sets no USERNAME: the account's own name is the system user's.
	const passwd* account = getpwuid(getuid());
	const char* const names[] = {chosen, std::getenv("USERNAME"), account ? account->pw_name : nullptr,
		std::getenv("USER"), std::getenv("LOGNAME")};
	return FirstName(names, sizeof(names) / sizeof(names[0]));
}

zoxStr zoxOnlineOffline::StatsPath() const {
	if (!m_statsPath.IsEmpty()) {
		return m_statsPath;
	}
	zoxStr folder = zoxPlatform::cApp
		? zoxPlatform::cApp->GetUserAppDirectory(zoxPlatformApp::USER_ORGANISATION, zoxPlatformApp::USER_APPLICATION)
		: zoxStr("./");
	folder += STATS_FILE;
	return folder;
}

void zoxOnlineOffline::Init(const zoxOnline::InitOptions&) {
	// Nothing of the options is kept: there is no server to show them to.
	m_bInitialized = true;
}

void zoxOnlineOffline::Shutdown() {
	m_bInitialized = false;
	m_listeners.Clear();
	m_presence.clear();
	m_unlockedSinceStore.clear();
	m_file = zoxOnline::statsFile_s();
	m_bStatsUsable = false;
}

void zoxOnlineOffline::ProcessData() {
	m_listeners.DeliverQueued();
}

void zoxOnlineOffline::Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	m_listeners.Register(type, listener);
}

void zoxOnlineOffline::Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	m_listeners.Unregister(type, listener);
}

void zoxOnlineOffline::SignIn() {
	Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
}

void zoxOnlineOffline::PersonaNameCopy(char* buffer, uint32_t capacity) {
	CopyCut(LocalName(m_chosenName.c_str()).c_str(), buffer, capacity);
}

void zoxOnlineOffline::FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) {
	// The only user known is the local one.
	CopyCut(user == 0 ? LocalName(m_chosenName.c_str()).c_str() : "", buffer, capacity);
}

void zoxOnlineOffline::SetRichPresence(const char* key, const char* value) {
	if (!key || !*key) {
		throw zoxOnline::Error{zoxOnline::ERROR_INVALID_ARGUMENT, zoxStr("InvalidArgumentError"),
			zoxStr("empty presence key")};
	}
	m_presence[zoxStr(key)] = zoxStr(value ? value : "");
}

bool zoxOnlineOffline::LoadStats() {
	const zoxStr path = StatsPath();
	m_file = zoxOnline::statsFile_s();
	unsigned char* bytes = nullptr;
	const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(path.c_str(), &bytes);
	std::unique_ptr<unsigned char, decltype(&std::free)> owned(bytes, &std::free);
	if (size < 0) {
		// No file yet: start empty, the first store makes it. One that is
		// there and does not open holds the player's progress: not written.
		const int error = zoxPlatform::cFile->OpenError(path.c_str());
		if (error == ENOENT) {
			return true;
		}
		zoxPlatform::Warn("%s cannot be opened (%s); statistics are not read nor written this run\n", path.c_str(),
			error == ELOOP ? "it is a link that leads round in a circle" : std::strerror(error != 0 ? error : EIO));
		return false;
	}
	zoxStr error;
	if (!zoxOnline::ParseStatsFile(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size), m_file, error)) {
		m_file = zoxOnline::statsFile_s();
		zoxPlatform::Warn("%s: %s; statistics are not read nor written this run\n", path.c_str(), error.c_str());
		return false;
	}
	return true;
}

void zoxOnlineOffline::RequestUserStats(onlineId_t user) {
	m_bStatsUsable = LoadStats();
	m_unlockedSinceStore.clear();
	if (m_bStatsUsable) {
		Queue<zoxOnline::IUserStatsAndAchievementsRetrieveListener>(
			[user](zoxOnline::IUserStatsAndAchievementsRetrieveListener& l) {
				l.OnUserStatsAndAchievementsRetrieveSuccess(user);
			});
	} else {
		Queue<zoxOnline::IUserStatsAndAchievementsRetrieveListener>(
			[user](zoxOnline::IUserStatsAndAchievementsRetrieveListener& l) {
				l.OnUserStatsAndAchievementsRetrieveFailure(user, 0);
			});
	}
}

int32_t zoxOnlineOffline::GetStatInt(const char* name) {
	if (!zoxOnline::IsStatName(name)) {
		throw MissingStat("statistic", name);
	}
	const auto it = m_file.stats.find(zoxStr(name));
	return it == m_file.stats.end() ? 0 : it->second;
}

void zoxOnlineOffline::SetStatInt(const char* name, int32_t value) {
	if (!zoxOnline::IsStatName(name)) {
		throw MissingStat("statistic", name);
	}
	m_file.stats[zoxStr(name)] = value;
}

void zoxOnlineOffline::GetAchievement(const char* key, bool& unlocked, uint32_t& unlockTime) {
	if (!zoxOnline::IsStatName(key)) {
		throw MissingStat("achievement", key);
	}
	const auto it = m_file.achievements.find(zoxStr(key));
	unlocked = it != m_file.achievements.end();
	unlockTime = unlocked ? it->second : 0;
}

void zoxOnlineOffline::SetAchievement(const char* key) {
	if (!zoxOnline::IsStatName(key)) {
		throw MissingStat("achievement", key);
	}
	const auto [it, added] = m_file.achievements.emplace(zoxStr(key), static_cast<uint32_t>(std::time(nullptr)));
	if (added) {
		m_unlockedSinceStore.push_back(it->first);
	}
}

void zoxOnlineOffline::ClearAchievement(const char* key) {
	if (!zoxOnline::IsStatName(key)) {
		throw MissingStat("achievement", key);
	}
	m_file.achievements.erase(zoxStr(key));
}

void zoxOnlineOffline::Store() {
	bool stored = false;
	if (m_bStatsUsable) {
		const zoxStr path = StatsPath();
		const zoxStr text = zoxOnline::WriteStatsFile(m_file);
		std::unique_ptr<zoxFileHandle> file(zoxPlatform::cFile->OpenReplace(path.c_str()));
		if (!file) {
			zoxPlatform::Warn("%s: cannot be written\n", path.c_str());
		} else {
			stored = file->Write(text.c_str(), text.Length()) && file->Finish();
		}
	}
	if (!stored) {
		Queue<zoxOnline::IStatsAndAchievementsStoreListener>(
			[](zoxOnline::IStatsAndAchievementsStoreListener& l) { l.OnUserStatsAndAchievementsStoreFailure(0); });
		return;
	}
	Queue<zoxOnline::IStatsAndAchievementsStoreListener>(
		[](zoxOnline::IStatsAndAchievementsStoreListener& l) { l.OnUserStatsAndAchievementsStoreSuccess(); });
	for (const zoxStr& key : m_unlockedSinceStore) {
		Queue<zoxOnline::IAchievementChangeListener>(
			[key](zoxOnline::IAchievementChangeListener& l) { l.OnAchievementUnlocked(key); });
	}
	m_unlockedSinceStore.clear();
}
