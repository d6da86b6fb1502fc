/*
 * Draws a local user's avatar by asking the sign-in service for its pixels until it hands them
 * over, and leaves the drawing itself to the base picture.
 */
#include "game/framework/zoxMorvaneProfileImage.h"

#include "social/zoxSocialSignIn.h"

void zoxMorvaneProfileImage::Create(int32_t user, zoxSharedPtr<zoxAsyncImage>& out) {
	out = zoxSharedPtr<zoxAsyncImage>(new zoxMorvaneProfileImage(user));
}

bool zoxMorvaneProfileImage::IsValid() const {
	return zoxSocial::cSignIn->IsUserValid(User()) && zoxAsyncSocialProfileImage::IsValid();
}

void zoxMorvaneProfileImage::AskSignIn() {
	if (Requested()) {
		return;
	}
	zoxSharedPtr<unsigned char> bytes;
	uint32_t length = 0;
	// On false, bytes and length are not used; only a successful request reaches HandOver.
	if (zoxSocial::cSignIn->RequestProfileImage(User(), bytes, length)) {
		HandOver(bytes, length);
	} else {
		Decline();
	}
}

void zoxMorvaneProfileImage::DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) {
	AskSignIn();
	zoxAsyncSocialProfileImage::DrawToScreen(x, y, width, height, colour);
}
