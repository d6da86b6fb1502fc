/*
 * Keeps a widget's hidden flag in step with the HUD style by hearing each style change and reading
 * the current style when the widget joins a view.
 */
#include "game/hud/zoxMorvaneHudInterchangeable.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"

zoxMorvaneHudInterchangeable::zoxMorvaneHudInterchangeable(uint32_t styleMask) : m_dwStyleMask(styleMask) {
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnHudStyleChange, this,
		&zoxMorvaneHudInterchangeable::OnHudStyleChange);
}

zoxMorvaneHudInterchangeable::~zoxMorvaneHudInterchangeable() {
	// The registration names this object, so it has to end before the widget is gone.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnHudStyleChange, this);
}

void zoxMorvaneHudInterchangeable::OnAddedToHud() {
	if (zoxCvar* style = zox::cCvars->Get("g_hudType")) {
		int value = style->GetInt();
		OnHudStyleChange(value);
	}
}

void zoxMorvaneHudInterchangeable::OnHudStyleChange(int& style) {
	m_bHidden = HiddenInStyle(m_dwStyleMask, style);
}
