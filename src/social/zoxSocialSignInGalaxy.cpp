#include "social/zoxSocialSignInGalaxy.h"

#include "core/zoxCvar.h"
#include "social/online/zoxOnline.h"
#include "social/online/zoxOnlineOffline.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Kept with the user's settings for a service that has no names of its own;
// empty, the system user's name is the player's.
namespace {
// The service takes it as it is set (the configuration is read after the
// service has started).
void PlayerNameChanged(zoxCvar& variable) {
	zoxOnline::cApi->SetPlayerName(variable.GetString().c_str());
}
zoxCvar s_cvarPlayerName("playername", CVF_STRING | CVF_CONFIG, "", "A player name to use if no social service is available",
	&PlayerNameChanged);
}

zoxStr zoxSocialSignInGalaxy::ChosenName() {
	return s_cvarPlayerName.GetString();
}

zoxStr zoxSocialSignInGalaxy::ImplProfileName() {
	return zoxGalaxyUtils::Guarded(zoxStr(), [] {
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		if (user && user->LoggedOn()) {
			zoxOnline::IFriends* friends = zoxOnline::cApi->Friends();
			return friends ? zoxGalaxyUser::CutName(friends->PersonaName().c_str()) : zoxStr();
		}
		return zoxGalaxyUser::CutName(zoxOnlineOffline::LocalName(ChosenName().c_str()).c_str());
	});
}

zoxStr zoxSocialSignInGalaxy::ProfileName(int32_t localSlot) {
	zoxStr name = ImplProfileName();
	if (name.IsEmpty()) {
		name = "Player";
	}
	if (localSlot == 0) {
		return name;
	}
	char suffix[16];
	const int suffixLength = std::snprintf(suffix, sizeof(suffix), "<%d>", localSlot);
	// Slots 1 to 9 keep 27 characters of the name; a longer number takes
	// more of it, so no slot's name is longer than another's.
	const int32_t keep = std::min(SLOT_NAME_LENGTH, SLOT_NAME_LENGTH + 3 - suffixLength);
	zoxStr cut = zoxGalaxyUser::CutName(name.c_str(), keep);
	cut += suffix;
	return cut;
}

uint64_t zoxSocialSignInGalaxy::GetUserID(int32_t) {
	return zoxGalaxyUser::GetLocalUserID();
}

bool zoxSocialSignInGalaxy::ImplSignedIn() {
	return zoxGalaxyUtils::Guarded(false, [] {
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		return user && user->SignedIn();
	});
}

bool zoxSocialSignInGalaxy::CheckMultiplayerPermissions(zoxStr& message, bool) {
	if (ImplSignedIn()) {
		return true;
	}
	message = "User is not signed in.";
	return false;
}

namespace {
constinit zoxSocialSignInGalaxy socialSignInLocal;
}

zoxSocialSignIn* zoxSocial::cSignIn = &socialSignInLocal;
