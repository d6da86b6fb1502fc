#include "social/zoxSocialSignInGalaxy.h"

#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

zoxStr zoxSocialSignInGalaxy::ImplProfileName() {
	return zoxGalaxyUtils::Guarded(zoxStr(), [] {
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		if (user && user->LoggedOn()) {
			zoxOnline::IFriends* friends = zoxOnline::cApi->Friends();
			return friends ? zoxGalaxyUser::CutName(friends->PersonaName().c_str()) : zoxStr();
		}
		return zoxGalaxyUser::CutName(std::getenv("USERNAME"));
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
