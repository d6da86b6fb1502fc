#pragma once
/*
  zoxMorvaneHudScoreboard: a player's scoreboard widget, shown or hidden by
  the scoreboard key. Until the HUD draws it only its shown flag exists. A
  player points at its scoreboard (null while it has none).

  Threads: game thread.
*/
class zoxMorvaneHudScoreboard {
public:
	void Toggle() { m_bShown = !m_bShown; }
	bool Shown() const { return m_bShown; }

private:
	bool m_bShown = false;
};
