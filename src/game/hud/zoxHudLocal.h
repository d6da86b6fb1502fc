#pragma once
/*
  zoxHudLocal: the HUD service (see zoxHud.h) with its eight views, view n
  belonging to local client slot n. One static instance for the whole
  process; zoxGame::cHud points at it.

  Settings: hud_opacity (0-255, not applied by the widgets, which keep their
  own alphas), hud_show (0 draws nothing and touches no viewport),
  hud_spectatetext (kept for the spectating text).

  Threads: see zoxHud.h.
*/
#include "game/hud/zoxHud.h"

class zoxCvar;

class zoxHudLocal final : public zoxHud {
public:
	zoxHudLocal() = default;
	~zoxHudLocal() override;
	zoxHudLocal(const zoxHudLocal&) = delete;
	zoxHudLocal& operator=(const zoxHudLocal&) = delete;

	void Init() override;
	void Display() override;
	void Reset() override;
	void SetPlayer(int32_t view) override;
	void Update() override;
	bool ProcessInput(const inputEvent_s* event) override;
	viewHud_s& GetViewHud(int32_t view) override { return m_views[view]; }
	void Park(int32_t view) override;
	void ParkAll() override;
	void BeginRebuild() override;
	void EndRebuild() override;
	zoxHudWidgetPtr TakeParked(int32_t view, const std::type_info& type) override;

private:
	// Drops the view's parked widgets.
	void DropParked(viewHud_s& view);

	viewHud_s m_views[VIEW_COUNT];
	bool m_bRebuilding = false;
	// zoxFont::ClearCount when each view's widgets were parked: their font
	// pointers hold while it has not moved.
	uint32_t m_parkedFontClears[VIEW_COUNT] = {};
	// Draw-last widgets of the view being drawn; kept across views and frames
	// so a warmed-up Display allocates nothing.
	zoxArray<zoxHudWidget*> m_drawLast;
};

extern zoxCvar hud_opacity;
extern zoxCvar hud_show;
extern zoxCvar hud_spectatetext;
