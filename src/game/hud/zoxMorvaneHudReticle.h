#pragma once
/*
  zoxMorvaneHudReticle: the crosshair at the aim point (320, 240) of a local
  player's view, with the player's orbiting guns circling it, the power-level
  pods under it, the primary ammunition bar, the primary weapon's heat or
  charge gauge and the secondary ammunition count. Shown in every style
  (mask 0); the style picks its look instead:

  | style | crosshair       | ammo bar        | gauge           | pods      | number |
  | 0, 3  | large, scale 2  | frame of sheet  | frame, reversed | under it  | 258,242 |
  | 1     | simple, scale 1 | none            | flat bar        | none      | none   |
  | 2, 4  | simple, scale 1 | flat bar        | flat bar        | at y 400  | 272,236.5 |

  Nothing is drawn while the player has no bike or the bike is not alive,
  while the bike looks backwards, or while a weapon wheel is open. Drawing
  is additive. The orbitals' angles are blended between ticks.

  Pictures: "gfx/hud_crosshair_large.png", "gfx/hud_crosshair_simple.png",
  "gfx/hud_crosshair_bar.png" (square frames side by side),
  "gfx/hud_orbital.png", "gfx/hud_powercell.png"; a missing one draws as
  the texture manager's fallback. The number uses the font "smallnum".

  Threads: game thread.
*/
#include "core/zoxInterpolant.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "math/zoxColor.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneHudRider;

class zoxMorvaneHudReticle : public zoxMorvaneHudInterchangeable {
public:
	static constexpr int32_t MAX_ORBITALS = 8;
	// Bike state flag: the view looks backwards.
	static constexpr uint32_t STATE_REAR_VIEW = 0x8000;

	explicit zoxMorvaneHudReticle(zoxMorvaneHudRider* player);
	~zoxMorvaneHudReticle() override;
	// As the constructor leaves it (zoxHud::Make): no orbitals, the
	// interpolants registered again from 0.
	bool Restart(zoxMorvaneHudRider* player);
	void OnParked() override;

	void Update() override;
	void Draw() override;
	void OnHudStyleChange(int& style) override;

	void DrawPrimaryAmmoBar();
	void DrawSecondaryGauge();
	void DrawCrosshair();
	void DrawSecondaryAmmoNum();

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxTexturePtr m_crosshairLarge;
	zoxTexturePtr m_crosshairSimple;
	zoxTexturePtr m_barTexture;
	zoxTexturePtr m_orbitalTexture;
	zoxTexturePtr m_podTexture;
	zoxFont* m_pFont = nullptr;
	// The current secondary's picture, drawn beside its count so that the
	// number says what it counts; taken again only when the weapon changes.
	zoxTexturePtr m_secondaryIcon;
	const char* m_szSecondaryIconOf = nullptr;
	int32_t m_barFrames = 0;
	uint8_t m_orbitalCount = 0;
	bool m_bWheelVisible = false;
	bool m_bCompact = false;
	bool m_bArranged = false;
	float m_orbitalAngles[MAX_ORBITALS] = {};
	zoxInterpolant<float> m_orbitalInterpolants[MAX_ORBITALS];

private:
	// A frame of the bar sheet as a square of side 2 x (h/4) centred on
	// (cx, cy); turned half a turn for the gauge.
	void DrawBarFrame(int32_t frame, float cx, float cy, bool turned, const zoxColor& top, const zoxColor& bottom);
	// A flat bar on the white texture from (x, y) to (x + length, y + 4).
	static void DrawFlatBar(float x, float y, float length, const zoxColor& left, const zoxColor& right);
};
