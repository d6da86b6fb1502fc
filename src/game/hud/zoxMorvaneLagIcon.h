#pragma once
/*
  zoxMorvaneLagIcon: the picture in the top left corner of the screen while
  a network game has waited 3 s or more on data its peer has not
  acknowledged (zoxNetwork::ShowsLagIcon), drawn at the end of every frame
  (the game's "OnDraw") at its own pixel size in a 1280 x 960 screen, 96
  down from the top: half of both in the HUD's 640 x 480 space. The picture
  is loaded the first time it is shown.

  Threads: game thread.
*/
#include "renderer/zoxTextureRenderResource.h"

class zoxHudCanvas;

class zoxMorvaneLagIcon {
public:
	static constexpr const char* PICTURE = "gfx/zox/zox_disconnect.png";

	zoxMorvaneLagIcon();
	~zoxMorvaneLagIcon();
	zoxMorvaneLagIcon(const zoxMorvaneLagIcon&) = delete;
	zoxMorvaneLagIcon& operator=(const zoxMorvaneLagIcon&) = delete;
	// Subscribes to the game's events (once however often called): the program's icon (OnDraw) by
	// its library's registration call, an instance of a test's own by the test.
	void Subscribe();

	// Draws the picture when the network game lags; answers whether it did.
	static bool Draw(zoxHudCanvas& canvas, zoxTextureRenderResource* picture);

private:
	void OnDraw();

	zoxTexturePtr m_picture;
};
