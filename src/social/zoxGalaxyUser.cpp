/*
 * Answers the ids and names of online users from a cache held in file-level statics, turning to
 * the service on a miss. A name from the service passes through a fixed buffer and CutName before
 * it is cached or handed out. The persona listener, which lives from InitUser to ShutdownUser,
 * replaces a cached name when the service reports a change and then tells the social manager's
 * delegate. The local user's name sits in the same map, so such a change reaches it too.
 */
#include "social/zoxGalaxyUser.h"

#include "framework/zoxDelegate.h"
#include "framework/zoxStr.h"
#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialManager.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

std::map<uint64_t, zoxStr> s_names;
uint64_t s_localId = 0;
char s_localName[zoxOnline::PERSONA_NAME_CAPACITY];
char s_remoteName[zoxOnline::PERSONA_NAME_CAPACITY];

// The name of a user as the service has it now, cut; empty without a service.
zoxStr FetchName(uint64_t id) {
	return zoxGalaxyUtils::Guarded(zoxStr(), [id] {
		zoxOnline::IFriends* friends = zoxOnline::cApi->Friends();
		if (!friends) {
			return zoxStr();
		}
		// Zeroed first, so a copy that writes nothing gives an empty name and not that of the user
		// asked for before.
		std::memset(s_remoteName, 0, sizeof(s_remoteName));
		friends->FriendPersonaNameCopy(id, s_remoteName, sizeof(s_remoteName));
		// Ends the text even if the copy filled the whole buffer.
		s_remoteName[sizeof(s_remoteName) - 1] = '\0';
		return zoxGalaxyUser::CutName(s_remoteName);
	});
}

class zoxGalaxyPersonaListener final : public zoxOnline::IPersonaDataChangedListener {
public:
	void OnPersonaDataChanged(zoxOnline::onlineId_t user, uint32_t change) override {
		if ((change & zoxOnline::PERSONA_CHANGE_NAME) == 0 || user == 0) {
			return;
		}
		const zoxStr fresh = FetchName(user);
		// An empty answer leaves the older name in place, and GetRemoteUserName below then returns
		// that one; with nothing cached it asks the service once more.
		if (!fresh.IsEmpty()) {
			s_names[user] = fresh;
		}
		zoxStr name = zoxGalaxyUser::GetRemoteUserName(user);
		uint64_t id = user;
		zoxSocialManager::Delegate().Exec(zoxSocialEvents::OnUserNameUpdate, id, name);
	}
};

std::unique_ptr<zoxGalaxyPersonaListener> s_persona;

}

zoxStr zoxGalaxyUser::CutName(const char* raw, int32_t maxBytes) {
	if (!raw) {
		return zoxStr();
	}
	// Shown on every screen: a terminal escape in an account's name goes whole.
	std::string safe(raw);
	// Controls go before the length is measured, so the removed bytes do not use up the limit.
	safe.resize(static_cast<size_t>(zoxStr::RemoveControls(safe.data(), static_cast<int32_t>(safe.size()))));
	const char* text = safe.c_str();
	const size_t length = safe.size();
	if (length <= static_cast<size_t>(maxBytes)) {
		return zoxStr(text);
	}
	// text[cut] is the first byte dropped. With maxBytes 29 and a two-byte character at bytes 28
	// and 29, text[29] is a continuation byte, so cut falls to 28 and the character is left out
	// whole.
	size_t cut = static_cast<size_t>(maxBytes);
	// Step back over continuation bytes so a character is never split.
	while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
		--cut;
	}
	return zoxStr(text, cut);
}

uint64_t zoxGalaxyUser::GetLocalUserID() {
	if (s_localId != 0) {
		return s_localId;
	}
	const uint64_t id = zoxGalaxyUtils::Guarded(uint64_t{0}, [] {
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		return user ? user->LocalId() : uint64_t{0};
	});
	if (id != 0) {
		s_localId = id;
	}
	return id;
}

zoxStr zoxGalaxyUser::GetLocalUserName() {
	if (s_localId != 0) {
		if (const auto it = s_names.find(s_localId); it != s_names.end()) {
			return it->second;
		}
	}
	const zoxStr name = zoxGalaxyUtils::Guarded(zoxStr(), [] {
		zoxOnline::IFriends* friends = zoxOnline::cApi->Friends();
		if (!friends) {
			return zoxStr();
		}
		std::memset(s_localName, 0, sizeof(s_localName));
		friends->PersonaNameCopy(s_localName, sizeof(s_localName));
		s_localName[sizeof(s_localName) - 1] = '\0';
		return CutName(s_localName);
	});
	zoxGalaxyUtils::Inform("Local user name set to '%s'\n", name.c_str());
	// This also fills s_localId, without which the cache lookup at the top is skipped on the next
	// call.
	const uint64_t id = GetLocalUserID();
	if (id != 0 && !name.IsEmpty()) {
		s_names[id] = name;
	}
	return name;
}

zoxStr zoxGalaxyUser::GetRemoteUserName(uint64_t id) {
	if (id != 0) {
		if (const auto it = s_names.find(id); it != s_names.end()) {
			return it->second;
		}
	}
	const zoxStr name = FetchName(id);
	zoxGalaxyUtils::Inform("Remote user %llu name retrieved as '%s'\n", static_cast<unsigned long long>(id), name.c_str());
	if (!name.IsEmpty()) {
		s_names[id] = name;
	}
	return name;
}

void zoxGalaxyUser::InitUser() {
	if (s_persona) {
		return;
	}
	s_persona = std::make_unique<zoxGalaxyPersonaListener>();
	zoxOnline::cApi->Registrar().Register(zoxOnline::PERSONA_DATA_CHANGED, s_persona.get());
}

void zoxGalaxyUser::ShutdownUser() {
	if (s_persona) {
		// The registrar was given a bare pointer, so the listener is taken off it before being
		// destroyed.
		zoxGalaxyUtils::GuardedVoid(
			[] { zoxOnline::cApi->Registrar().Unregister(zoxOnline::PERSONA_DATA_CHANGED, s_persona.get()); });
		s_persona.reset();
	}
	s_names.clear();
	s_localId = 0;
}
