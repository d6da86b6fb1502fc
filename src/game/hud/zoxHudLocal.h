#pragma once
/*
  zoxHudLocal: the HUD service (see zoxHud.h) with its eight views, view n
  belonging to local client slot n. One static instance for the whole
  process; zoxGame::cHud points at it.

  Settings: hud_opacity (0-255: below 255 every colour the widgets draw
  with has its alpha scaled by it, through zoxHudOpacityCanvas), hud_show
  (0 draws nothing and touches no viewport), hud_spectatetext (kept for
  configurations that set it: no rule set lets a player spectate, and
  setting it says so once).

  Threads: see zoxHud.h.
*/
#include "game/hud/zoxHud.h"
#include "game/hud/zoxHudOpacityCanvas.h"

class zoxCvar;

class zoxHudLocal final : public zoxHud {
public:
	zoxHudLocal() = default;
	~zoxHudLocal() override;
	zoxHudLocal(const zoxHudLocal&) = delete;
	zoxHudLocal& operator=(const zoxHudLocal&) = delete;

	void Init() override;
	void Display() override;
	void DisplayUnderMenus() override;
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
	// Display's work, under menus or not.
	void DisplayHud(bool underMenus);
	// Drops the view's parked widgets.
	void DropParked(viewHud_s& view);
	// Each active view's widgets through the current canvas.
	// underMenus: only the widgets flagged to draw under menus.
	void DisplayViews(bool underMenus);

	viewHud_s m_views[VIEW_COUNT];
	bool m_bRebuilding = false;
	// zoxFont::ClearCount when each view's widgets were parked: their font
	// pointers hold while it has not moved.
	uint32_t m_parkedFontClears[VIEW_COUNT] = {};
	// Draw-last widgets of the view being drawn; kept across views and frames
	// so a warmed-up Display allocates nothing.
	zoxArray<zoxHudWidget*> m_drawLast;
	zoxHudOpacityCanvas m_opacityCanvas;
};

extern zoxCvar hud_opacity;
extern zoxCvar hud_show;
extern zoxCvar hud_spectatetext;
