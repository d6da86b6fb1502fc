#pragma once
/*
  zoxMorvaneProfileImage: the avatar of a local user as the title screen and
  the menus show it. The renderer's picture (zoxAsyncSocialProfileImage)
  only draws what it is handed; this one asks the online service's sign-in
  (zoxSocial::cSignIn) for the pixels and hands them over, so the renderer
  never reaches the service.

  - Each DrawToScreen asks the service first, until it hands bytes over;
    a call the service declines draws nothing, and the next asks again.
  - Valid while the service holds the user valid and has not declined.

  Threads: as zoxAsyncImage: created, drawn and destroyed by the thread that
  records drawing.
*/
#include "framework/zoxSharedPtr.h"
#include "renderer/zoxAsyncImage.h"

#include <cstdint>

class zoxMorvaneProfileImage final : public zoxAsyncSocialProfileImage {
public:
	explicit zoxMorvaneProfileImage(int32_t user) : zoxAsyncSocialProfileImage(user) {}

	// A new picture of the local user in the pointer, replacing (and
	// releasing) what it held.
	static void Create(int32_t user, zoxSharedPtr<zoxAsyncImage>& out);

	bool IsValid() const override;
	void DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) override;

	// The service asked for the pixels, unless it has handed them over already.
	void AskSignIn();
};
