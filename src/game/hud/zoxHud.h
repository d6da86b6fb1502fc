#pragma once
/*
  zoxHud: the head-up display service. Each of the eight local views keeps
  the widgets of its player's HUD, in the order they were added; the list
  owns them (shared pointers), everyone else holds weak pointers and reaches
  a widget through zoxHudWidget::GetValid. Reached through zoxGame::cHud,
  which points at the one implementation, zoxHudLocal.

  - Update runs every widget's Update for each view whose local player is
    active; Display draws them in the renderer's virtual 640 x 480 screen
    over the player's view rectangle; ProcessInput offers an event to the
    widgets of the event's controller slot until one takes it.
  - A view whose player died draws only its widgets flagged to draw while
    dead (and costs nothing without one); draw-last widgets follow every
    other widget of their view; a hidden widget is never drawn, whatever its
    other flags.
  - hud_show 0 draws nothing at all.

  Threads: game thread (Update in the tick, Display in the game's Draw); the
  drawing reaches the main thread as render commands. ProcessInput runs on
  the main thread during event dispatch while the game thread is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"

#include <cstdint>

struct inputEvent_s;
class zoxPlayer;

class zoxHudWidget {
public:
	virtual ~zoxHudWidget() = default;
	virtual void Update() {}
	virtual void Draw() {}
	virtual bool ProcessInput(const inputEvent_s*) { return false; }
	virtual void OnAddedToHud() {}

	// The widget behind a weak pointer, when it still lives and is a T;
	// null otherwise. Use the answer at once and keep only the weak pointer.
	template <typename T>
	static T* GetValid(const zoxWeakPtr<zoxHudWidget>& widget) {
		if (widget.IsExpired()) {
			return nullptr;
		}
		// A strong reference while casting, taken only while the count is
		// above 0, so a widget dying on another thread is never revived.
		const zoxSharedPtr<zoxHudWidget> held = widget.Lock();
		return held.IsValid() ? dynamic_cast<T*>(held.Get()) : nullptr;
	}

	bool m_bDrawWhenDead = false;
	bool m_bDrawLast = false;
	bool m_bHidden = false;
};

using zoxHudWidgetPtr = zoxSharedPtr<zoxHudWidget>;
using zoxHudWidgetWeakPtr = zoxWeakPtr<zoxHudWidget>;

class zoxHud {
public:
	static constexpr int32_t VIEW_COUNT = 8;
	static constexpr int32_t WIDGET_GRANULARITY = 64;

	struct viewHud_s {
		viewHud_s() : m_widgets(WIDGET_GRANULARITY) {}
		zoxPlayer* m_pPlayer = nullptr;
		zoxArray<zoxHudWidgetPtr> m_widgets;
		bool m_bPlayerDied = false;
	};

	virtual void Init() = 0;
	virtual void Display() = 0;
	virtual void Reset() = 0;
	virtual void SetPlayer(int32_t view) = 0;
	virtual void Update() = 0;
	virtual bool ProcessInput(const inputEvent_s* event) = 0;
	virtual ~zoxHud() = default;
	// The view of local client slot view (0-7; not range-tested).
	virtual viewHud_s& GetViewHud(int32_t view) = 0;

	// Appends the widget to the view's list (which then owns it), tells the
	// widget, and hands back a weak pointer to it.
	static zoxHudWidgetWeakPtr AddWidget(int32_t view, const zoxHudWidgetPtr& widget);
};

namespace zoxGame {
extern zoxHud* cHud;
}
