#pragma once
/*
  zoxMorvaneHudQelBossBar: a boss health bar of the player's HUD, tracking
  one enemy at a time (m_pEnemy null while free). The least form until the
  Qel-style widgets draw: only what tracks the enemy. The single-player
  mode's HUD set-up will create the player's two bars; until then a player
  has none.

  Threads: game thread.
*/
class zoxMorvaneEnemy;

class zoxMorvaneHudQelBossBar {
public:
	void Activate(zoxMorvaneEnemy* enemy) { m_pEnemy = enemy; }
	void Release() { m_pEnemy = nullptr; }

	zoxMorvaneEnemy* m_pEnemy = nullptr;
};
