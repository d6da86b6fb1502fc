/*
 * Keeps the widgets of the local views, updates them, offers them input and draws them; a view
 * whose local player is not active is passed over in all three. Display and DisplayUnderMenus
 * share DisplayHud, which may put a fading canvas over the current one, and DisplayViews, which
 * sets up each view and draws the widgets Wanted lets through. For a rebuild, BeginRebuild moves
 * the old widgets aside, TakeParked hands them back in order while their types match, and
 * EndRebuild drops what is left.
 */
#include "game/hud/zoxHudLocal.h"

#include "core/zoxCvar.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHudCanvas.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"

#include <utility>

zoxCvar hud_opacity("hud_opacity", CVF_INT | CVF_CONFIG, "255", 0.0f, 255.0f, "Controls HUD translucency");
zoxCvar hud_show("hud_show", CVF_BOOL | CVF_CONFIG, "1", "Draw or hide game hud");
namespace {

bool s_spectateTextSaid = false;

// Kept for configurations that set it: no rule set lets a player spectate.
void SpectateTextChanged(zoxCvar& variable) {
	variable.SayNoEffectOnce(s_spectateTextSaid, "no rule set of the game lets a player spectate, so no spectating "
		"text is ever drawn");
}

}

zoxCvar hud_spectatetext("hud_spectatetext", CVF_BOOL | CVF_CONFIG, "1", "Draw or hide the spectating text",
	&SpectateTextChanged);

namespace {

zoxHudLocal s_hudLocal;

bool ViewActive(int32_t view) {
	return zoxGame::cLocal && zoxGame::cLocal->GetLocalPlayerActive(view);
}

// Whether the widget belongs to what is shown: a dead player's view and a
// view under a menu keep only the widgets flagged for them.
bool Wanted(const zoxHudWidget& widget, bool died, bool underMenus) {
	// The two tests add up: a dead player's view under a menu keeps only widgets that carry both
	// flags.
	return (!died || widget.m_bDrawWhenDead) && (!underMenus || widget.m_bDrawUnderMenus);
}

}

zoxHud* zoxGame::cHud = &s_hudLocal;

zoxHudWidgetWeakPtr zoxHud::AddWidget(int32_t view, const zoxHudWidgetPtr& widget) {
	zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(view).m_widgets;
	widgets.Add(widget);
	widget->OnAddedToHud();
	return zoxHudWidgetWeakPtr(widgets[widgets.Length() - 1]);
}

zoxHudLocal::~zoxHudLocal() {
	// Emptied here, while the views still exist, because a widget's destructor may reach back into
	// the HUD.
	for (int32_t view = VIEW_COUNT - 1; view >= 0; --view) {
		m_views[view].m_widgets.Empty();
		m_views[view].parked.Empty();
	}
}

void zoxHudLocal::Init() {
	for (int32_t view = 0; view < VIEW_COUNT; ++view) {
		SetPlayer(view);
	}
}

void zoxHudLocal::SetPlayer(int32_t view) {
	m_views[view].m_pPlayer = zoxMorvaneHudPlayerView::ClientRider(view);
}

void zoxHudLocal::Reset() {
	for (viewHud_s& view : m_views) {
		// Widgets may reach the HUD from their destructors: the list is
		// taken out before they go.
		zoxArray<zoxHudWidgetPtr> widgets(std::move(view.m_widgets));
		widgets.Empty();
		view.m_widgets = zoxArray<zoxHudWidgetPtr>(WIDGET_GRANULARITY);
		view.m_bPlayerDied = false;
		DropParked(view);
	}
	// These are plain pointers to widgets that have just been released, so none may stay behind.
	m_drawLast.Empty();
}

void zoxHudLocal::DropParked(viewHud_s& view) {
	zoxArray<zoxHudWidgetPtr> parked(std::move(view.parked));
	// The view gets its fresh list and index before the old widgets go, so a destructor that
	// reaches the HUD finds nothing parked.
	view.parked = zoxArray<zoxHudWidgetPtr>(WIDGET_GRANULARITY);
	view.nextParked = 0;
	parked.Empty();
}

void zoxHudLocal::Park(int32_t index) {
	viewHud_s& view = m_views[index];
	// A view without widgets keeps what it parked earlier. That lets BeginRebuild call ParkAll
	// again after a Park without losing those widgets.
	if (view.m_widgets.IsEmpty()) {
		return;
	}
	// The view's older parked widgets give way to these.
	DropParked(view);
	// The parked list is empty by now, so the swap also leaves the view with an empty widget list.
	std::swap(view.parked, view.m_widgets);
	m_parkedFontClears[index] = zoxFont::ClearCount();
	for (uint32_t i = 0; i < view.parked.Length(); ++i) {
		view.parked[i]->OnParked();
	}
}

void zoxHudLocal::ParkAll() {
	for (int32_t index = 0; index < VIEW_COUNT; ++index) {
		Park(index);
		m_views[index].m_bPlayerDied = false;
	}
	m_drawLast.Empty();
}

void zoxHudLocal::BeginRebuild() {
	ParkAll();
	const uint32_t fontClears = zoxFont::ClearCount();
	for (int32_t index = 0; index < VIEW_COUNT; ++index) {
		// Widgets parked at an earlier count may hold font pointers that no longer stand, so they
		// are dropped rather than reused. Those parked by the call above carry the present count.
		if (m_parkedFontClears[index] != fontClears) {
			DropParked(m_views[index]);
		}
		m_views[index].nextParked = 0;
	}
	m_bRebuilding = true;
}

void zoxHudLocal::EndRebuild() {
	// Cleared first, so a TakeParked call made while the leftovers are destroyed gets nothing.
	m_bRebuilding = false;
	for (viewHud_s& view : m_views) {
		if (!view.parked.IsEmpty()) {
			DropParked(view);
		}
	}
}

// Gives back the view's next parked widget if it is exactly of the asked type, else an empty
// pointer. With A, B and C parked, asking for A and then B returns both; asking for D next drops
// C, and the rest of the rebuild gets nothing from this view.
zoxHudWidgetPtr zoxHudLocal::TakeParked(int32_t index, const std::type_info& type) {
	viewHud_s& view = m_views[index];
	if (!m_bRebuilding || view.nextParked >= view.parked.Length()) {
		return zoxHudWidgetPtr();
	}
	zoxHudWidgetPtr& next = view.parked[view.nextParked];
	const zoxHudWidget& parkedWidget = *next;
	// Through a reference, typeid gives the widget's real class; a class derived from the asked
	// one does not match.
	if (typeid(parkedWidget) != type) {
		// The layout changed from here on: the rest is made anew.
		DropParked(view);
		return zoxHudWidgetPtr();
	}
	view.nextParked += 1;
	return std::move(next);
}

void zoxHudLocal::Update() {
	for (int32_t view = 0; view < VIEW_COUNT; ++view) {
		if (!ViewActive(view)) {
			continue;
		}
		zoxArray<zoxHudWidgetPtr>& widgets = m_views[view].m_widgets;
		// The length is read again on each pass, so a widget added during an update is reached in
		// the same round.
		for (uint32_t i = 0; i < widgets.Length(); ++i) {
			widgets[i]->Update();
		}
	}
}

void zoxHudLocal::Display() {
	DisplayHud(false);
}

void zoxHudLocal::DisplayUnderMenus() {
	DisplayHud(true);
}

void zoxHudLocal::DisplayHud(bool underMenus) {
	if (!hud_show.GetBool()) {
		return;
	}
	// The widgets draw through the current canvas: a HUD less than opaque
	// puts one over it that fades every step.
	const int32_t opacity = hud_opacity.GetInt();
	zoxHudCanvas* installed = nullptr;
	if (opacity < 255) {
		// Begin takes the current canvas as its target, so it must run before Install; afterwards
		// Current would answer the fading canvas itself.
		m_opacityCanvas.Begin(zoxHudCanvas::Current(), opacity);
		installed = zoxHudCanvas::Install(&m_opacityCanvas);
	}
	DisplayViews(underMenus);
	if (opacity < 255) {
		// Puts back what was there before, where null means the renderer's canvas.
		zoxHudCanvas::Install(installed);
	}
}

void zoxHudLocal::DisplayViews(bool underMenus) {
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	const int32_t windowWidth = zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0;
	const int32_t windowHeight = zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0;
	bool drew = false;
	for (int32_t index = 0; index < VIEW_COUNT; ++index) {
		if (!ViewActive(index)) {
			continue;
		}
		viewHud_s& view = m_views[index];
		zoxArray<zoxHudWidgetPtr>& widgets = view.m_widgets;
		// A view with nothing to show is left before BeginView, so its viewport is not touched.
		if (view.m_bPlayerDied || underMenus) {
			bool any = false;
			for (uint32_t i = 0; i < widgets.Length() && !any; ++i) {
				any = Wanted(*widgets[i], view.m_bPlayerDied, underMenus);
			}
			if (!any) {
				continue;
			}
		}
		int32_t x = 0, y = 0, width = windowWidth, height = windowHeight;
		zoxMorvaneHudPlayerView::ViewRect(view.m_pPlayer, windowWidth, windowHeight, x, y, width, height);
		canvas.BeginView(x, y, width, height, windowHeight);
		// Set before the widgets draw, since the renderer's canvas reads the scale as each text is
		// recorded.
		zoxHudCanvas::SetTextScale(zoxHudCanvas::TextScaleFor(width, height, windowWidth, windowHeight));
		drew = true;
		for (uint32_t i = 0; i < widgets.Length(); ++i) {
			zoxHudWidget* widget = widgets[i].Get();
			if (!Wanted(*widget, view.m_bPlayerDied, underMenus) || widget->m_bHidden) {
				continue;
			}
			if (widget->m_bDrawLast) {
				m_drawLast.Add(widget);
				continue;
			}
			widget->Draw();
		}
		// Drawn after the view's other widgets, and so over them, but still inside this view's
		// viewport and text scale.
		for (uint32_t i = 0; i < m_drawLast.Length(); ++i) {
			m_drawLast[i]->Draw();
		}
		m_drawLast.RemoveAt(0, m_drawLast.Length());
	}
	if (drew) {
		canvas.EndViews(windowWidth, windowHeight);
		zoxHudCanvas::SetTextScale(1.0f);
	}
}

bool zoxHudLocal::ProcessInput(const inputEvent_s* event) {
	// A null event gets slot -1 and is turned away by the range check below.
	const int32_t slot = event ? event->slot : -1;
	if (slot < 0 || slot >= VIEW_COUNT || !ViewActive(slot)) {
		return false;
	}
	zoxArray<zoxHudWidgetPtr>& widgets = m_views[slot].m_widgets;
	for (uint32_t i = 0; i < widgets.Length(); ++i) {
		// The first widget to take the event ends the search, so widgets added earlier go first.
		if (widgets[i]->ProcessInput(event)) {
			return true;
		}
	}
	return false;
}
