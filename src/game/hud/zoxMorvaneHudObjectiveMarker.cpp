/*
 * Picks one target for a player's view and hands it to the canvas as brackets. Draw first fetches
 * a copy of that view through FindPlayerView, because its origin and rotation serve the in-front
 * test and its projection turns world positions into pixels. It then looks for a bike carrying the
 * wanted ship flags, and walks the game's object list for a matching pickup only when no bike has
 * them. The viewer's own bike leads to DrawGoal instead. Whatever is chosen goes through
 * DrawObjectiveTarget, which works out the spread and skips drawing without a texture.
 */
#include "game/hud/zoxMorvaneHudObjectiveMarker.h"

#include "framework/zoxAssert.h"
#include "framework/zoxLinklist.h"
#include "math/zoxMatrix.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureManager.h"

#include <cmath>

namespace {

// The view's own sizes may differ from the rectangle by rounding only.
constexpr float VIEW_SIZE_TOLERANCE = 0.00001f;

// The dot product is the distance along the view direction, so with forward (1, 0, 0), an eye at x
// = 10 and a point at x = 4 it is -6 and the point is rejected. A point exactly level with the eye
// gives 0 and is rejected too. The test is needed because a perspective divide can also yield
// screen coordinates for points behind the eye.
bool InFront(const zoxRenderView& view, const zoxVec3& forward, const zoxVec3& point) {
	return forward.Dot(point - view.m_vOrigin) > 0.0f;
}

}

zoxMorvaneHudObjectiveMarker::zoxMorvaneHudObjectiveMarker(zoxMorvaneHudRider* player, const char* pickupClass,
	bool showGoal, uint32_t shipFlags, const zoxColor& color)
	: m_pPlayer(player), m_bShowGoal(showGoal), m_shipFlags(shipFlags), m_color(color) {
	zoxAssert(m_pPlayer);
	// Without a texture manager the texture stays invalid, which DrawObjectiveTarget checks before
	// it draws.
	if (zoxRender::cTextureManager) {
		m_targetTexture = zoxRender::cTextureManager->LoadTextureFromFile(TARGET_TEXTURE,
			static_cast<rhiTexClampMode_t>(1), static_cast<rhiTexFilterMode_t>(1));
	}
	if (pickupClass) {
		m_pPickupInfo = zoxMorvaneGame::GetPickupInfoZoxClassName(pickupClass);
	}
}

// Sets again every value the constructor takes and switches a disabled marker back on. The texture
// can stay because its file name is a constant that does not depend on the arguments, so any
// marker can be reused for any objective.
bool zoxMorvaneHudObjectiveMarker::Restart(zoxMorvaneHudRider* player, const char* pickupClass, bool showGoal,
	uint32_t shipFlags, const zoxColor& color) {
	m_pPlayer = player;
	m_bDisabled = false;
	m_bShowGoal = showGoal;
	m_shipFlags = shipFlags;
	m_color = color;
	m_pPickupInfo = pickupClass ? zoxMorvaneGame::GetPickupInfoZoxClassName(pickupClass) : nullptr;
	zoxAssert(m_pPlayer);
	return true;
}

bool zoxMorvaneHudObjectiveMarker::FindPlayerView(const zoxMorvaneHudRider* player, zoxRenderView& view) {
	// The low bit of the recording index picks one of two sub-view lists, so index 5 reads list 1.
	// Reading the other list would place the brackets by a different frame's camera.
	const int32_t index = zoxRender::cCommands ? (zoxRender::cCommands->GetCurrentIndex() & 1) : 0;
	const zoxMorvaneScene::subView_s* found = nullptr;
	zoxMorvaneScene::GetSubViews()[index].ForEach([&](const zoxMorvaneScene::subView_s& subView) {
		// ForEach has no early exit here, so the !found test is what keeps the first match.
		if (!found && subView.viewType == zoxMorvaneScene::VIEW_MAIN && subView.viewerPlayer == player->HudPlayerId()) {
			found = &subView;
		}
	});
	if (!found) {
		return false;
	}
	// Works on a copy, so the resizing below leaves the scene's own sub-view as it was.
	view = found->renderView;
	int32_t x = 0, y = 0, width = 0, height = 0;
	const int32_t windowWidth = zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640;
	const int32_t windowHeight = zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480;
	zoxMorvaneHudPlayerView::ViewRect(player, windowWidth, windowHeight, x, y, width, height);
	// The projection and clip planes depend on the size, so both are rebuilt after it changes. A
	// 1280 x 720 view for a 1280 x 360 rectangle differs by 360 in height and is rebuilt; one that
	// already fits skips the work.
	if (std::fabs(view.m_fWidth - static_cast<float>(width)) > VIEW_SIZE_TOLERANCE ||
		std::fabs(view.m_fHeight - static_cast<float>(height)) > VIEW_SIZE_TOLERANCE) {
		view.SetWidthHeight(static_cast<float>(width), static_cast<float>(height));
		view.SetupProjection();
		view.MakeClipPlanes();
	}
	return true;
}

void zoxMorvaneHudObjectiveMarker::Draw() {
	if (!m_pPlayer->HudBikeInPlay() || m_bDisabled) {
		return;
	}
	zoxRenderView view;
	if (!FindPlayerView(m_pPlayer, view)) {
		return;
	}
	// Turns the constant forward axis into the direction this view looks in world space.
	const zoxVec3 forward = zoxMatrix(view.m_qRotation).TransformPoint(zoxVec3::vecForward);
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxMorvaneHudRider* player = zoxMorvaneHudPlayerView::Rider(id);
		zoxMorvaneBike* carrier = player ? player->HudBike() : nullptr;
		// One shared bit is enough: a mask of 0x6 accepts a bike that has only 0x2.
		if (!carrier || !(carrier->m_dwShipFlags & m_shipFlags)) {
			continue;
		}
		if (player == m_pPlayer) {
			if (m_bShowGoal) {
				DrawGoal(view);
			}
		} else if (!(carrier->m_dwShipFlags & zoxMorvaneHudRider::BIKE_FLAG_STEALTH) &&
			InFront(view, forward, carrier->m_vOrigin)) {
			DrawObjectiveTarget(view.ProjectPoint(carrier->m_vOrigin), carrier, m_color);
		}
		// The first carrier ends the search even when nothing was drawn for it, so a cloaked
		// carrier does not make the marker fall back to a pickup.
		return;
	}
	if (!m_pPickupInfo) {
		return;
	}
	zoxMorvanePickup* objective = nullptr;
	zoxLinklist<zoxGameObject>& objects = game->GameObjectList();
	// The list is circular and its head holds no object: coming back to the head means the end,
	// and an empty list ends at once.
	for (zoxLinklist<zoxGameObject>* node = objects.NextNode(); node != &objects && !objective; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object && object->InstanceOf(&zoxMorvanePickup::info)) {
			zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
			// Definitions are compared by number, not by address.
			if (pickup->Info() && pickup->Info()->number == m_pPickupInfo->number) {
				objective = pickup;
			}
		}
	}
	if (objective && InFront(view, forward, objective->m_vOrigin)) {
		DrawObjectiveTarget(view.ProjectPoint(objective->m_vOrigin), objective, m_color);
	}
}

void zoxMorvaneHudObjectiveMarker::DrawGoal(zoxRenderView& view) {
	const int32_t team = m_pPlayer->HudTeam();
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The team number is checked before it is used to look up a goal, so a player without a team
	// (a negative number) gets no brackets.
	if (team < 0 || team >= zoxMorvaneGoalArray::TEAMS || !level) {
		return;
	}
	const zoxMorvaneGoal* goal = level->m_goals.GetTeamGoal(team);
	if (!goal) {
		return;
	}
	// The null object makes DrawObjectiveTarget use GOAL_SPREAD, and the team's colour takes the
	// place of m_color.
	DrawObjectiveTarget(view.ProjectPoint(goal->origin), nullptr, zoxMorvaneGame::GetTeamColor(team));
}

void zoxMorvaneHudObjectiveMarker::DrawObjectiveTarget(const zoxVec3& screenPos, zoxMorvaneObject* object,
	zoxColor color) {
	if (!m_targetTexture.IsValid()) {
		return;
	}
	const float spread = object ? object->m_fRadius : GOAL_SPREAD;
	zoxHudCanvas::Current().Brackets(m_targetTexture.Get(), screenPos.x, screenPos.y, spread, color);
}
