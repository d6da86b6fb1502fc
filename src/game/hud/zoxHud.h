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
  - DisplayUnderMenus draws, as Display does, only the widgets flagged to
    draw under menus: while a menu covers play the crosshair and the
    ammunition pictures would show through it (over a question's No), so
    only the message lines stay, telling what the menu did ("Game saved").

  Keeping a HUD across levels and loads: building a view's widgets means
  pictures, fonts and registrations, and a loaded game gets the same widgets
  its player had. A view leaving play parks its widgets instead of dropping
  them (Park, ParkAll): parked widgets are neither updated, drawn nor given
  input, and let go of the level's objects (OnParked). A rebuild
  (BeginRebuild ... EndRebuild) makes each widget through Make, which takes
  the view's next parked widget when it is of the same class and restarts it
  as the constructor would have made it (the widget's Restart, with the
  constructor's arguments); the first one that does not fit drops the rest
  of the view's parked widgets, and EndRebuild drops whatever is left. A
  rebuild after the fonts were cleared drops every parked widget first.
  Reset drops the parked widgets too.

  Threads: game thread (Update in the tick, Display in the game's Draw); the
  drawing reaches the main thread as render commands. ProcessInput runs on
  the main thread during event dispatch while the game thread is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"

#include <cstdint>
#include <typeinfo>
#include <utility>

struct inputEvent_s;
class zoxMorvaneHudRider;

class zoxHudWidget {
public:
	virtual ~zoxHudWidget() = default;
	virtual void Update() {}
	virtual void Draw() {}
	virtual bool ProcessInput(const inputEvent_s*) { return false; }
	virtual void OnAddedToHud() {}
	// The view left play: anything the widget holds of the level (its
	// objects, its bike, its game mode) and its per-tick registrations go.
	virtual void OnParked() {}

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
	bool m_bDrawUnderMenus = false;
};

using zoxHudWidgetPtr = zoxSharedPtr<zoxHudWidget>;
using zoxHudWidgetWeakPtr = zoxWeakPtr<zoxHudWidget>;

class zoxHud {
public:
	static constexpr int32_t VIEW_COUNT = 8;
	static constexpr int32_t WIDGET_GRANULARITY = 64;

	struct viewHud_s {
		viewHud_s() : m_widgets(WIDGET_GRANULARITY), parked(WIDGET_GRANULARITY) {}
		zoxMorvaneHudRider* m_pPlayer = nullptr;
		zoxArray<zoxHudWidgetPtr> m_widgets;
		bool m_bPlayerDied = false;
		// The widgets of the view's last HUD, in their order, while it is
		// out of play; during a rebuild, the next one Make may take.
		zoxArray<zoxHudWidgetPtr> parked;
		uint32_t nextParked = 0;
	};

	virtual void Init() = 0;
	virtual void Display() = 0;
	// A menu covers play: only the widgets flagged to draw under menus.
	virtual void DisplayUnderMenus() = 0;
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

	// The view's widgets leave play, kept for the next rebuild; a view
	// without any keeps what it had parked.
	virtual void Park(int32_t view) = 0;
	// Every view parks, and every view is as after Reset besides.
	virtual void ParkAll() = 0;
	// Starts a rebuild of every view: widgets still in play are parked first
	// (the players let go of them beforehand: zoxPlayer::ForgetHudWidgets).
	virtual void BeginRebuild() = 0;
	// Drops the parked widgets the rebuild did not take up.
	virtual void EndRebuild() = 0;
	// During a rebuild, the view's next parked widget when its class is
	// exactly type (the caller restarts it); otherwise the view's parked
	// widgets go and the answer is empty. Empty outside a rebuild.
	virtual zoxHudWidgetPtr TakeParked(int32_t view, const std::type_info& type) = 0;

	// A T for the view, as new T(arguments...) makes it: the parked one
	// when there is one to take up (T::Restart(arguments...) answering
	// true), else a new one. Not yet added to the view.
	template <typename T, typename... Args>
	static zoxHudWidgetPtr Make(int32_t view, Args&&... arguments);
};

namespace zoxGame {
extern zoxHud* cHud;
}

template <typename T, typename... Args>
zoxHudWidgetPtr zoxHud::Make(int32_t view, Args&&... arguments) {
	zoxHudWidgetPtr parked = zoxGame::cHud->TakeParked(view, typeid(T));
	if (parked.IsValid()) {
		T* widget = static_cast<T*>(parked.Get());
		// As a new widget's base starts.
		widget->m_bDrawWhenDead = false;
		widget->m_bDrawLast = false;
		widget->m_bHidden = false;
		widget->m_bDrawUnderMenus = false;
		if (widget->Restart(arguments...)) {
			return parked;
		}
	}
	return zoxHudWidgetPtr(new T(std::forward<Args>(arguments)...));
}
