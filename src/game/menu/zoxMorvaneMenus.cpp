/*
 * Queues the menu widget classes, sets up the menu manager and subscribes a static listener that
 * reports ineffective pickup settings when the game starts.
 */
#include "game/menu/zoxMorvaneMenus.h"

#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxMPItemMenuInstance.h"
#include "ui/zoxUI.h"

namespace {

struct unavailableAtStart_t {
	void OnGameStart() { zoxMPItemMenuInstance::SayUnavailableSettings(); }
} s_unavailableAtStart;

}

void zoxMorvane::RegisterMenus() {
	for (ag_widget_class* record :
		{&agZoxAsyncImageClass, &agZoxSocialProfileImageClass, &agZoxHotBoxClass, &agZoxMenuBoxClass}) {
		zoxUI::RegisterAGWidget(record);
	}
	zoxMorvane::RegisterMenuManager();
	// Removing the listener first keeps a repeated call from subscribing it twice. It is static
	// because the delegate is given its address.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnGameStart, &s_unavailableAtStart);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameStart, &s_unavailableAtStart,
		&unavailableAtStart_t::OnGameStart);
}
