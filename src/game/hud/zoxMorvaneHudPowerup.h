#pragma once
/*
  zoxMorvaneHudPowerup: a running power-up's icon (16 x 16) with its
  seconds left ("%0.1lf", yellow shading to dark yellow), read through a
  pointer to the ticks left; nothing once they run out. Shown in every
  style: the classic and arranged styles (1, 2) put it at the left edge
  (icon at 32, text at 64), the others at the right (544, 576).

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "renderer/zoxTextureRenderResource.h"

class zoxFont;

class zoxMorvaneHudPowerup : public zoxMorvaneHudInterchangeable {
public:
	zoxMorvaneHudPowerup(zoxMorvaneHudRider* player, const char* icon, float y, const float* timeLeft);
	// As the constructor leaves it (zoxHud::Make); false for another icon.
	bool Restart(zoxMorvaneHudRider* player, const char* icon, float y, const float* timeLeft);
	// The time left may be the bike's.
	void OnParked() override { m_pTimeLeft = nullptr; }

	void Draw() override;
	void OnHudStyleChange(int& style) override;

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	const float* m_pTimeLeft = nullptr;
	float m_y = 0.0f;
	zoxFont* m_font = nullptr;
	zoxTexturePtr m_icon;
	bool m_bClassicLayout = false;

private:
	// The icon's file as given.
	zoxStr m_iconFile;
};
