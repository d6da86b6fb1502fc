#pragma once
/*
  zoxMorvaneHudReserve: the list of the weapons the player holds, in
  yellow, one row of 10 units each: the primaries in slot order, then an
  empty row and the secondaries of class 0, another empty row and those of
  class 1; each display name, translated, with its ammunition m_ammoColumn
  further right.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/hud/zoxMorvaneHudText.h"

class zoxFont;

class zoxMorvaneHudReserve : public zoxMorvaneHudInterchangeable {
public:
	static constexpr float ROW_HEIGHT = 10.0f;

	zoxMorvaneHudReserve(zoxMorvaneHudRider* player, float x, float y, float ammoColumn, uint32_t styleMask);
	// As the constructor leaves it (zoxHud::Make); the rows' translations stay.
	bool Restart(zoxMorvaneHudRider* player, float x, float y, float ammoColumn, uint32_t styleMask);

	void Draw() override;

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_ammoColumn = 0.0f;
	zoxFont* m_font = nullptr;
	// The rows' names, translated once each.
	zoxArray<zoxMorvaneHudTranslated> m_rowNames;
};
