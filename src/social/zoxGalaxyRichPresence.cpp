#include "social/zoxGalaxyRichPresence.h"

#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialManager.h"

void zoxGalaxyRichPresence::ReadEntries(zoxDefManager& defs, zoxArray<entry_s>& out, zoxArray<zoxStr>* problems) {
	const zoxDict* block = defs.GetEntry(BLOCK);
	if (!block) {
		if (problems) {
			problems->Add(zoxStr::Format("no block \"%s\"", BLOCK));
		}
		return;
	}
	for (const zoxHashKey& pair : *block) {
		out.Add(entry_s{pair.Key(), pair.Value()});
		if (!problems) {
			continue;
		}
		bool known = false;
		for (const char* key : GAME_KEYS) {
			known = known || pair.Value() == key;
		}
		if (!known) {
			problems->Add(zoxStr::Format("\"%s\" names \"%s\", which the game does not set", pair.Key().c_str(),
				pair.Value().c_str()));
		}
		if (pair.Key() == LOBBY_KEY) {
			problems->Add(zoxStr::Format("\"%s\" is the lobby's own key", LOBBY_KEY));
		}
	}
}

zoxGalaxyRichPresence::zoxGalaxyRichPresence() {
	zoxSocialManager::Delegate().Register(zoxSocialEvents::SetPresence, this, &zoxGalaxyRichPresence::SetPresence);
}

zoxGalaxyRichPresence::~zoxGalaxyRichPresence() {
	zoxSocialManager::Delegate().UnregisterDelegate(zoxSocialEvents::SetPresence, this);
}

void zoxGalaxyRichPresence::SetPresence(zoxDict& presence) {
	if (!m_bLoaded) {
		// Once, there or not: a missing file is not looked for at every event.
		LoadFile(FILE_NAME, false);
		m_bLoaded = true;
	}
	zoxArray<entry_s> entries;
	ReadEntries(*this, entries, nullptr);
	for (const entry_s& entry : entries) {
		const zoxHashKey* value = presence.Find(entry.gameKey);
		if (!value) {
			continue;
		}
		// One refused key does not keep the others from being set.
		zoxGalaxyUtils::GuardedVoid([&entry, value] {
			if (zoxOnline::IFriends* friends = zoxOnline::cApi->Friends()) {
				friends->SetRichPresence(entry.serviceKey.c_str(), value->Value().c_str());
			}
		});
	}
}

zoxGalaxyRichPresence& zoxGalaxyRichPresence::Instance() {
	static zoxGalaxyRichPresence g_cGalaxyRichPresence;  // NOLINT(readability-identifier-naming)
	return g_cGalaxyRichPresence;
}
