/*
 * Maps the game's achievement names to the service's keys and sends unlocks and statistics to the
 * service. Init fills the name map from the definition file and registers one listener object for
 * three kinds of callback; Shutdown takes it off again. Unlock and SetProgress both end in
 * UnlockStep, which records the key as requested before calling the service, and the listener's
 * confirmation later moves it to the unlocked set. Statistics go through their own cache, which
 * holds the last value known for each name. Both sets are keyed by the service's key, not by the
 * game's name.
 */
#include "social/zoxSocialAchievementsGalaxy.h"

#include "core/zoxDefManager.h"
#include "core/zoxPakFile.h"
#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialManager.h"

#include <cstdint>
#include <map>

// The three owned listeners in one object: statistics retrieved and stored,
// achievement changed.
class zoxGalaxyStatsListener final : public zoxOnline::IUserStatsAndAchievementsRetrieveListener,
									 public zoxOnline::IStatsAndAchievementsStoreListener,
									 public zoxOnline::IAchievementChangeListener {
public:
	// The owner holds this listener in a unique_ptr, so the reference stays valid for the
	// listener's whole life.
	explicit zoxGalaxyStatsListener(zoxSocialAchievementsGalaxy& owner) : m_owner(owner) {}

	void OnUserStatsAndAchievementsRetrieveSuccess(zoxOnline::onlineId_t) override {
		zoxGalaxyUtils::Inform("Online: statistics and achievements read\n");
	}
	void OnUserStatsAndAchievementsRetrieveFailure(zoxOnline::onlineId_t, int32_t reason) override {
		zoxGalaxyUtils::Log("Warning: Online: reading the statistics and achievements failed; reason = %u\n",
			static_cast<uint32_t>(reason));
	}
	void OnUserStatsAndAchievementsStoreSuccess() override {}
	void OnUserStatsAndAchievementsStoreFailure(int32_t reason) override {
		zoxGalaxyUtils::Log(
			"Warning: Online: storing the statistics and achievements failed; reason = %u\n", static_cast<uint32_t>(reason));
	}
	void OnAchievementUnlocked(const zoxStr& key) override { m_owner.OnAchievementUnlocked(key.c_str()); }

private:
	zoxSocialAchievementsGalaxy& m_owner;
};

// Every block goes to out, even one with problems; the checks only add texts, and with null
// problems they are skipped altogether.
void zoxSocialAchievementsGalaxy::ReadDefinitions(zoxDefManager& defs, zoxArray<definition_s>& out,
	zoxArray<zoxStr>* problems) {
	std::map<std::string, std::string> keys;
	for (const zoxStr& name : defs.names) {
		definition_s definition;
		definition.name = name;
		if (const zoxDict* block = defs.GetEntry(name)) {
			block->GetString(KEY_FIELD, definition.galaxyID);
		}
		out.Add(definition);
		if (!problems) {
			continue;
		}
		bool used = false;
		for (const char* game : GAME_ACHIEVEMENTS) {
			used = used || name == game;
		}
		if (!used) {
			problems->Add(zoxStr::Format("\"%s\" is not an achievement the game unlocks", name.c_str()));
		}
		if (definition.galaxyID.IsEmpty()) {
			problems->Add(zoxStr::Format("\"%s\" has no %s", name.c_str(), KEY_FIELD));
			continue;
		}
		// emplace keeps the first name given for a key. If blocks A and B both carry key K, B's
		// insertion fails, at->second is still A, and the problem is reported against B.
		const auto [at, added] = keys.emplace(definition.galaxyID.c_str(), name.c_str());
		if (!added && at->second != name.c_str()) {
			problems->Add(zoxStr::Format("\"%s\" has the %s of \"%s\"", name.c_str(), KEY_FIELD, at->second.c_str()));
		}
	}
}

// Defined here and not in the header because the unique_ptr member needs the listener's complete
// type to destroy it.
zoxSocialAchievementsGalaxy::zoxSocialAchievementsGalaxy() = default;

zoxSocialAchievementsGalaxy::~zoxSocialAchievementsGalaxy() = default;

void zoxSocialAchievementsGalaxy::Reset() {
	// Comes first so that the listener is gone; otherwise the next Init would find it and not
	// register again.
	Shutdown();
	m_bHasAchievements = false;
	m_achievements.Empty();
	m_stats.Empty();
	m_requested.clear();
	m_unlocked.clear();
}

void zoxSocialAchievementsGalaxy::Init() {
	zoxDefManager defs;
	defs.LoadFile(FILE_NAME, false);
	Init(defs);
}

void zoxSocialAchievementsGalaxy::Init(zoxDefManager& defs) {
	zoxArray<definition_s> definitions;
	ReadDefinitions(defs, definitions, nullptr);
	m_bHasAchievements = definitions.Length() > 0;
	for (const definition_s& definition : definitions) {
		m_achievements.FindAdd(definition.name).galaxyID = definition.galaxyID;
	}
	// A repeated Init still takes the new definitions above, but the listeners are registered only
	// once.
	if (m_pListener) {
		return;
	}
	m_pListener = std::make_unique<zoxGalaxyStatsListener>(*this);
	zoxGalaxyUtils::GuardedVoid([this] {
		zoxOnline::IListenerRegistrar& registrar = zoxOnline::cApi->Registrar();
		registrar.Register(zoxOnline::USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, m_pListener.get());
		registrar.Register(zoxOnline::STATS_AND_ACHIEVEMENTS_STORE, m_pListener.get());
		registrar.Register(zoxOnline::ACHIEVEMENT_CHANGE, m_pListener.get());
	});
}

void zoxSocialAchievementsGalaxy::Shutdown() {
	if (!m_pListener) {
		return;
	}
	zoxGalaxyUtils::GuardedVoid([this] {
		zoxOnline::IListenerRegistrar& registrar = zoxOnline::cApi->Registrar();
		registrar.Unregister(zoxOnline::USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, m_pListener.get());
		registrar.Unregister(zoxOnline::STATS_AND_ACHIEVEMENTS_STORE, m_pListener.get());
		registrar.Unregister(zoxOnline::ACHIEVEMENT_CHANGE, m_pListener.get());
	});
	// Destroyed only after the unregistering above, as the registrar was given bare pointers to
	// it. The null pointer also lets a later Init register anew.
	m_pListener.reset();
}

const zoxSocialAchievementsGalaxy::gogAchievementInfo_s* zoxSocialAchievementsGalaxy::Find(const char* name) const {
	return name ? m_achievements.Find(zoxStr(name)) : nullptr;
}

bool zoxSocialAchievementsGalaxy::Refused() const { return zoxSocial::cManager->AchievementsDisabled() || !m_bHasAchievements; }

bool zoxSocialAchievementsGalaxy::Unlock(const char* name) {
	if (zoxPakFile::m_bModded || Refused()) {
		return false;
	}
	// A name the file does not define sends nothing, yet the answer is still true: it tells that
	// unlocking is allowed, not that something was unlocked.
	UnlockStep(name);
	return true;
}

bool zoxSocialAchievementsGalaxy::SetProgress(const char* name, int32_t current, int32_t target) {
	if (Refused()) {
		return false;
	}
	// Progress short of the target is not sent or kept: 9 of 10 does nothing and answers true, 10
	// of 10 unlocks.
	if (current >= target) {
		UnlockStep(name);
	}
	return true;
}

void zoxSocialAchievementsGalaxy::UnlockStep(const char* name) {
	const gogAchievementInfo_s* info = Find(name);
	if (!info) {
		return;
	}
	const std::string key = info->galaxyID.c_str();
	// Sent once a run, however often the game unlocks it.
	if (m_unlocked.count(key) || m_requested.count(key)) {
		return;
	}
	// From here on IsUnlocked answers true, before the service has confirmed anything.
	m_requested.insert(key);
	zoxGalaxyUtils::GuardedVoid([this, &key] {
		zoxOnline::IStats* stats = zoxOnline::cApi->Stats();
		if (!stats) {
			return;
		}
		bool unlocked = false;
		uint32_t unlockTime = 0;
		stats->GetAchievement(key.c_str(), unlocked, unlockTime);
		// The service may have it already, for instance from an earlier run; then it is only noted
		// as unlocked and not set again.
		if (unlocked) {
			m_unlocked.insert(key);
		} else {
			stats->SetAchievement(key.c_str());
		}
		stats->Store();
	});
}

bool zoxSocialAchievementsGalaxy::Clear(const char* name) {
	const gogAchievementInfo_s* info = m_bHasAchievements ? Find(name) : nullptr;
	if (!info) {
		return true;
	}
	const std::string key = info->galaxyID.c_str();
	// Dropped from both sets, so that the next unlock of this key passes UnlockStep's check and is
	// sent again.
	m_requested.erase(key);
	m_unlocked.erase(key);
	zoxGalaxyUtils::GuardedVoid([&key] {
		if (zoxOnline::IStats* stats = zoxOnline::cApi->Stats()) {
			stats->ClearAchievement(key.c_str());
		}
	});
	return true;
}

bool zoxSocialAchievementsGalaxy::IsUnlocked(const char* name) {
	const gogAchievementInfo_s* info = m_bHasAchievements ? Find(name) : nullptr;
	if (!info) {
		return false;
	}
	const std::string key = info->galaxyID.c_str();
	// Answers from this run's two sets alone; the service is not asked.
	return m_unlocked.count(key) || m_requested.count(key);
}

const char* zoxSocialAchievementsGalaxy::GetTitle(const char* name) {
	if (!m_bHasAchievements) {
		return nullptr;
	}
	const gogAchievementInfo_s* info = Find(name);
	if (!info) {
		return name;
	}
	const bool known = zoxGalaxyUtils::Guarded(false, [this, info] {
		zoxOnline::IStats* stats = zoxOnline::cApi->Stats();
		if (!stats) {
			return false;
		}
		// Kept in a member because the caller gets a bare pointer into it, which holds only until
		// a later GetTitle replaces the text.
		m_title = stats->AchievementDisplayName(info->galaxyID.c_str());
		return true;
	});
	return known ? m_title.c_str() : nullptr;
}

bool zoxSocialAchievementsGalaxy::SetStat(int32_t, const char* name, int64_t value, bool add) {
	// Refused is not used here, since statistics go out under the game's own names and need no
	// definition file.
	if (zoxSocial::cManager->AchievementsDisabled() || !name) {
		return false;
	}
	return zoxGalaxyUtils::Guarded(false, [this, name, value, add] {
		zoxOnline::IStats* stats = zoxOnline::cApi->Stats();
		if (!stats) {
			return false;
		}
		const zoxStr key(name);
		gogStatInfo_t* cached = m_stats.Find(key);
		if (!cached) {
			// Read before the entry is made: if the service throws here, no entry with a false 0
			// stays in the cache and the next call asks again.
			const int32_t current = stats->GetStatInt(name);
			cached = &m_stats.FindAdd(key);
			cached->value = current;
		}
		// Summed wide: a sum past the 32-bit range stays at its top rather than
		// wrapping below the value kept.
		int64_t sum = static_cast<int64_t>(static_cast<int32_t>(value)) + (add ? cached->value : 0);
		// With 2147483000 cached, adding 1000 gives 2147484000, which is held at 2147483647.
		sum = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum);
		const int32_t next = static_cast<int32_t>(sum);
		// Only a rise is sent. With 40 cached, adding 5 sends 45, while replacing with 30 sends
		// nothing and still answers true.
		if (cached->value < next) {
			cached->value = next;
			stats->SetStatInt(name, next);
			stats->Store();
		}
		return true;
	});
}

void zoxSocialAchievementsGalaxy::OnAchievementUnlocked(const char* key) {
	m_requested.erase(key);
	// insert tells whether the key is new, so a confirmation that comes twice is reported once.
	// The key need not have been requested.
	if (m_unlocked.insert(key).second) {
		zoxGalaxyUtils::Inform("Unlocked achievement: %s\n", key);
	}
}

namespace {
zoxSocialAchievementsGalaxy socialAchievementsLocal;
}

// An object's address is a constant, so the pointer is set before the constructors of global
// objects run.
zoxSocialAchievements* zoxSocial::cAchievements = &socialAchievementsLocal;
