/*
 * Hooks one global object to the game's draw event and, while the network asks for it, paints a
 * picture over the HUD. RegisterLagIcon starts this, OnDraw then fetches the picture when it is
 * first needed and hands it to Draw, and the destructor takes the hook away.
 */
#include "game/hud/zoxMorvaneLagIcon.h"

#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/hud/zoxHudCanvas.h"
#include "network/zoxNetwork.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHIState.h"

zoxMorvaneLagIcon g_cLagIcon;

zoxMorvaneLagIcon::zoxMorvaneLagIcon() = default;

void zoxMorvaneLagIcon::Subscribe() {
	// Removed first so that a repeated call leaves one registration, not two draws a frame.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnDraw, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnDraw, this, &zoxMorvaneLagIcon::OnDraw);
}

void zoxMorvane::RegisterLagIcon() {
	g_cLagIcon.Subscribe();
}

zoxMorvaneLagIcon::~zoxMorvaneLagIcon() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnDraw, this);
}

bool zoxMorvaneLagIcon::Draw(zoxHudCanvas& canvas, zoxTextureRenderResource* picture) {
	if (!picture || !zoxNetwork::cNet || !zoxNetwork::cNet->ShowsLagIcon()) {
		return false;
	}
	// Its pixel size in a screen twice the HUD's: half of it here.
	canvas.SetOrtho();
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
	canvas.Texture(picture, 0.0f, 48.0f, static_cast<float>(picture->GetWidth()) / 2.0f,
		static_cast<float>(picture->GetHeight()) / 2.0f, zoxColor::white);
	return true;
}

void zoxMorvaneLagIcon::OnDraw() {
	if (!zoxNetwork::cNet || !zoxNetwork::cNet->ShowsLagIcon()) {
		return;
	}
	// Nothing is loaded until the icon has to show; a picture that is still null is asked for
	// again at the next such draw.
	if (!m_picture.Get() && zoxRender::cTextureManager) {
		m_picture = zoxTexturePtr(zoxRender::cTextureManager->LoadTextureFromFile(PICTURE,
			static_cast<rhiTexClampMode_t>(1), static_cast<rhiTexFilterMode_t>(1)));
	}
	Draw(zoxHudCanvas::Current(), m_picture.Get());
}
