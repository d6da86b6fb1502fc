#pragma once
/*
  AG_ZoxAsyncImage: a menu picture loaded in the background from a file,
  drawn behind the renderer's loading icon until its texture exists (the
  renderer's zoxAsyncImage: the file is decoded on a short-lived thread of
  its own, the texture is made where the picture is drawn).
  AG_ZoxSocialProfileImage: the same for the online profile picture of a
  local user; it draws nothing at all while the image is not valid (no
  signed-in user, or a user without a picture).

  Size: the requested size (or, once loaded, the texture's), scaled by the
  window height over 1080 and the widget's scale, plus the paddings
  (left 4, top 4 at start). Drawn at the widget's width with the picture's
  proportions: the texture's once it is there (the window is then laid out
  again, once), the requested ones before; a profile picture always keeps
  the requested proportions. A requested size that is not positive both
  ways draws square rather than dividing by nothing.

  Where profile pictures come from is one function (SetProfileImageSource):
  by default the game's profile image (zoxMorvaneProfileImage), which asks
  the online service's sign-in (zoxSocial::cSignIn) for the user's avatar
  and hands it to the renderer's picture.

  Threads: as every widget (zoxUI.h); the image is drawn by the thread that
  draws the GUI.
*/
#include "framework/zoxSharedPtr.h"
#include "math/zoxColor.h"
#include "renderer/zoxAsyncImage.h"
#include "ui/toolkit/widget.h"

#include <cstdint>

struct ag_zox_async_image {
	ag_widget wid;
	int requestedWidth, requestedHeight;
	int paddingLeft, paddingRight, paddingTop, paddingBottom;
	float scale;
	zoxColor colour;
	bool laidOutLoaded; // the window was laid out again for the loaded texture
	zoxSharedPtr<zoxAsyncImage> image;
};
using AG_ZoxAsyncImage = ag_zox_async_image;
using AG_ZoxSocialProfileImage = ag_zox_async_image;

extern ag_widget_class agZoxAsyncImageClass;
extern ag_widget_class agZoxSocialProfileImageClass;

AG_ZoxAsyncImage* AG_ZoxAsyncImageNew(void* parent, const char* path, int width, int height, float scale,
	const zoxColor& colour);
AG_ZoxSocialProfileImage* AG_ZoxSocialProfileImageNew(void* parent, int user, int width, int height, float scale,
	const zoxColor& colour);

// Makes the profile image of a local user into `out`; null restores the default.
using zoxProfileImageSource_t = void (*)(int32_t user, zoxSharedPtr<zoxAsyncImage>& out);
void AG_ZoxSocialProfileImageSetSource(zoxProfileImageSource_t source);
