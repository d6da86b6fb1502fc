/*
 * Finds objects in a player's view and draws a marker over them. The base Draw walks either the
 * other riders' bikes or the objects in the visible groups, and TestObject filters each one by
 * group, visibility, direction and a ray. DrawTargetItem is then called for each object that
 * passes, or just once for the one nearest the middle of the view. Subclasses set the mode flags
 * and decide through ValidObject and DrawTargetItem what counts and how it looks. Two of them also
 * listen to ticks, where they set m_bDisabled, which Draw obeys.
 */
#include "game/hud/zoxMorvaneHudObjectTracker.h"

#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameMode.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxTranslation.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float SIZE_TOLERANCE = 0.00001f;
constexpr int32_t PLAYER_COUNT = 16;

// The player view of the frame being recorded for player, null without one.
zoxMorvaneScene::subView_s* PlayerSubView(int32_t player) {
	zoxFrameSingleDataList<zoxMorvaneScene::subView_s>* heads = zoxMorvaneScene::GetSubViews();
	if (!heads) {
		return nullptr;
	}
	// The index is cut to its low bit and so picks one of two lists: index 5 reads list 1. Without
	// a command list, list 0 is read.
	const int32_t index = zoxRender::cCommands ? (zoxRender::cCommands->GetCurrentIndex() & 1) : 0;
	for (auto* node = heads[index].GetHead(); node; node = node->pNext) {
		zoxMorvaneScene::subView_s* view = node->Get();
		if (view->viewType == zoxMorvaneScene::VIEW_MAIN && view->viewerPlayer == player) {
			return view;
		}
	}
	return nullptr;
}

}

// Base ------------------------------------------------------------------------

zoxMorvaneHudObjectTracker::zoxMorvaneHudObjectTracker(zoxMorvaneHudRider* player) : m_pPlayer(player) {
	zoxAssert(m_pPlayer && "m_pPlayer");
}

bool zoxMorvaneHudObjectTracker::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer && "m_pPlayer");
	// All the mode flags are cleared here, so a subclass must set its own after calling this.
	m_bDisabled = false;
	m_bPlayersOnly = false;
	m_bDrawAll = false;
	m_bWallsOnly = false;
	return true;
}

// Writes best, bestFacing and bestDistance only when it returns true, so an object behind a wall
// can't displace one in plain view. The ray comes last, so it is cast only for objects that pass
// every other test.
bool zoxMorvaneHudObjectTracker::TestObject(const zoxRenderView& view, const zoxVec3& forward,
	zoxMorvaneObject* object, uint32_t group, zoxMorvaneObject*& best, float& bestFacing, float& bestDistance) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || level->GetSoundDistance(group, object->m_dwGroup) != 0.0f ||
		(object->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
		return false;
	}
	const zoxVec3& position = object->m_vOrigin;
	if (!view.TestSphere(position, 0.05f) || !ValidObject(object)) {
		return false;
	}
	const zoxVec3 toObject = position - view.m_vOrigin;
	const float distance = std::sqrt(toObject.UnitSq());
	if (distance <= 0.0f) {
		return false;
	}
	// The cosine of the angle between the view direction and the object: 1 is dead ahead, 0 is at
	// right angles. When a single target is wanted, 0.97 beats 0.90.
	const float facing = forward.Dot(toObject * (1.0f / distance));
	if (facing <= 0.0f || (!m_bDrawAll && facing <= bestFacing)) {
		return false;
	}
	zoxMorvaneRayCast ray;
	const bool hit = ray.Trace(view.m_vOrigin, position, group, m_pPlayer->HudBike(),
		m_bWallsOnly ? zoxMorvaneRayCast::FLAG_WALLS_ONLY : 0u, nullptr);
	// With walls only, an unbroken ray means the object is in view; otherwise the ray must end on
	// the object itself, so anything else it hits first hides it.
	const bool seen = m_bWallsOnly ? !hit : (hit && ray.hitObject == object);
	if (!seen) {
		return false;
	}
	best = object;
	bestFacing = facing;
	bestDistance = distance;
	return true;
}

void zoxMorvaneHudObjectTracker::Draw() {
	zoxMorvaneBike* bike = m_pPlayer->HudBike();
	if (!bike || !bike->m_bAlive || m_bDisabled) {
		return;
	}
	zoxMorvaneScene::subView_s* subView = PlayerSubView(m_pPlayer->HudPlayerId());
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!subView || !level) {
		return;
	}
	// A copy, so that resizing it below leaves the scene's own view as it was.
	zoxRenderView view = subView->renderView;
	int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
	m_pPlayer->HudViewRect(viewX, viewY, viewWidth, viewHeight);
	const float width = static_cast<float>(viewWidth);
	const float height = static_cast<float>(viewHeight);
	if (width > 0.0f && height > 0.0f &&
		(std::fabs(view.m_fWidth - width) > SIZE_TOLERANCE || std::fabs(view.m_fHeight - height) > SIZE_TOLERANCE)) {
		// ProjectPoint must give positions in this player's rectangle, so a view of another size
		// gets its projection and clip planes rebuilt once the new size is set.
		view.SetWidthHeight(width, height);
		view.SetupProjection();
		view.MakeClipPlanes();
	}
	const zoxVec3 forward = zoxVec3::vecForward * view.m_qRotation;
	zoxMorvaneObject* best = nullptr;
	float bestFacing = -1e30f;
	float bestDistance = 0.0f;
	const uint32_t group = subView->startGroup;
	auto consider = [&](zoxMorvaneObject* object) {
		// In draw-all mode each accepted object overwrites bestFacing and bestDistance, so they
		// hold this object's values only now and the marker is drawn at once.
		if (TestObject(view, forward, object, group, best, bestFacing, bestDistance) && m_bDrawAll) {
			DrawTargetItem(view.ProjectPoint(object->m_vOrigin), object, bestFacing, bestDistance);
		}
	};
	if (m_bPlayersOnly) {
		zoxGameLocal* game = zoxGame::cLocal;
		for (int32_t i = 0; game && i < PLAYER_COUNT; ++i) {
			zoxMorvaneHudRider* other = zoxMorvaneHudPlayerView::Rider(i);
			zoxMorvaneBike* otherBike = other ? other->HudBike() : nullptr;
			if (!other || !other->HudPresent() || !otherBike || other == m_pPlayer ||
				(otherBike->m_dwShipFlags & zoxMorvaneHudRider::BIKE_FLAG_STEALTH)) {
				continue;
			}
			consider(otherBike);
		}
	} else if (group < level->GroupCount()) {
		for (uint16_t visible : level->Group(group).visibleGroups) {
			if (visible >= level->GroupCount()) {
				continue;
			}
			zoxLinklist<zoxMorvaneObject>& head = level->Group(visible).objects;
			// The list is a ring, so the walk ends on returning to the head, which is itself not
			// looked at.
			for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
				if (zoxMorvaneObject* object = node->Owner()) {
					consider(object);
				}
			}
		}
	}
	// The single target is drawn after the walk, since any later object could still have been
	// nearer the middle.
	if (!m_bDrawAll && best) {
		DrawTargetItem(view.ProjectPoint(best->m_vOrigin), best, bestFacing, bestDistance);
	}
}

// Enemy brackets ----------------------------------------------------------------

zoxMorvaneHudNMETracker::zoxMorvaneHudNMETracker(zoxMorvaneHudRider* player) : zoxMorvaneHudObjectTracker(player) {
	m_targetTexture = zoxTexturePtr(zoxRender::cTextureManager->LoadTextureFromFile("gfx/hud_target.png",
		static_cast<rhiTexClampMode_t>(1), static_cast<rhiTexFilterMode_t>(1)));
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneHudNMETracker::OnTick);
}

zoxMorvaneHudNMETracker::~zoxMorvaneHudNMETracker() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
}

bool zoxMorvaneHudNMETracker::Restart(zoxMorvaneHudRider* player) {
	zoxMorvaneHudObjectTracker::Restart(player);
	// Last in the tick's order, as a new tracker would be.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneHudNMETracker::OnTick);
	return true;
}

// Stops the ticks while parked; Restart registers the tracker again.
void zoxMorvaneHudNMETracker::OnParked() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
}

void zoxMorvaneHudNMETracker::OnTick() {
	zoxMorvaneHudPlayerView::weapon_s secondary;
	// The brackets show only while the current secondary weapon has ammunition and asks for them.
	// When the call returns false the tracker is disabled and secondary is not read.
	m_bDisabled = !(zoxMorvaneHudPlayerView::CurrentSecondary(m_pPlayer, secondary) && secondary.ammo > 0 &&
		secondary.targetingHud);
}

bool zoxMorvaneHudNMETracker::ValidObject(zoxMorvaneObject* object) {
	return object->InstanceOf(&zoxMorvaneFoe::info);
}

// Draws one texture four times around the target: the upper left copy as stored, the upper right
// flipped in u, the lower left in v and the lower right in both. Each copy's centre is
// BRACKET_OFFSET away from the target on both axes.
void zoxMorvaneHudNMETracker::DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject*, float, float) {
	zoxTextureRenderResource* texture = m_targetTexture.Get();
	if (!texture) {
		return;
	}
	const float w = static_cast<float>(texture->GetWidth());
	const float h = static_cast<float>(texture->GetHeight());
	const float s = BRACKET_OFFSET;
	const zoxColor white = zoxColor::white;
	zoxHudCanvas::vertex_s quads[16];
	// Centre, then whether u and v run backwards.
	const struct {
		float cx, cy;
		bool flipU, flipV;
	} copies[4] = {{screenPos.x - s, screenPos.y - s, false, false}, {screenPos.x + s, screenPos.y + s, true, true},
		{screenPos.x + s, screenPos.y - s, true, false}, {screenPos.x - s, screenPos.y + s, false, true}};
	for (int32_t c = 0; c < 4; ++c) {
		const float x0 = copies[c].cx - w * 0.5f, x1 = x0 + w;
		const float y0 = copies[c].cy - h * 0.5f, y1 = y0 + h;
		const float u0 = copies[c].flipU ? 1.0f : 0.0f, u1 = 1.0f - u0;
		const float v0 = copies[c].flipV ? 1.0f : 0.0f, v1 = 1.0f - v0;
		zoxHudCanvas::vertex_s* v = &quads[c * 4];
		v[0] = {x0, y0, u0, v0, white};
		v[1] = {x1, y0, u1, v0, white};
		v[2] = {x0, y1, u0, v1, white};
		v[3] = {x1, y1, u1, v1, white};
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE);
	canvas.ViewportQuads(texture, quads, 4);
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
}

// Name tags ---------------------------------------------------------------------

zoxMorvaneHudNames::zoxMorvaneHudNames(zoxMorvaneHudRider* player) : zoxMorvaneHudObjectTracker(player) {
	m_bPlayersOnly = true;
	m_bDrawAll = true;
	m_font = zoxFont::AllocTrueType("fonts/Infinium Guardian.ttf", 18.0f, false, static_cast<rhiTexFilterMode_t>(1));
}

bool zoxMorvaneHudNames::Restart(zoxMorvaneHudRider* player) {
	// The base call clears both flags, so they are set after it.
	zoxMorvaneHudObjectTracker::Restart(player);
	m_bPlayersOnly = true;
	m_bDrawAll = true;
	return true;
}

// Full up to FADE_START, then falling in a straight line to 0 at FADE_START + FADE_LENGTH, and
// never above facing. Halfway through the fade with facing 0.9 the result is 0.5; up close it is
// 0.9.
float zoxMorvaneHudNames::Strength(float distance, float facing) {
	const float fade = distance <= FADE_START ? 1.0f : 1.0f - (distance - FADE_START) / FADE_LENGTH;
	return fade <= 0.0f ? 0.0f : std::min(fade, facing);
}

void zoxMorvaneHudNames::DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject* object, float facing,
	float distance) {
	if (!object || facing <= 0.0f || !m_font || !m_font->loaded || !object->InstanceOf(&zoxMorvaneBike::info) ||
		object == m_pPlayer->HudBike()) {
		return;
	}
	const float t = Strength(distance, facing);
	if (t <= 0.0f) {
		return;
	}
	auto* bike = static_cast<zoxMorvaneBike*>(object);
	zoxGameMode* mode = zoxGame::cLocal ? zoxGame::cLocal->GetGameModeObject() : nullptr;
	const int32_t owner = bike->RiderId();
	const bool mate = mode && mode->TeamGame() && owner >= 0 && bike->RiderTeam() == m_pPlayer->HudTeam();
	// For t of 0.5 strong is 127 and weak is 12, so a mate's tag is green and any other red, and
	// both fade through alpha as well.
	const uint8_t strong = static_cast<uint8_t>(static_cast<int32_t>(t * 255.0f));
	const uint8_t weak = static_cast<uint8_t>(static_cast<int32_t>(0.1f * t * 255.0f));
	const zoxColor colour = mate ? zoxColor(weak, strong, weak, strong) : zoxColor(strong, weak, weak, strong);
	char numbers[64];
	std::snprintf(numbers, sizeof(numbers), "%2.0f %2.0f", static_cast<double>(bike->m_fShield),
		static_cast<double>(bike->m_fHull));
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	const zoxMorvaneHudRider* rider = owner < PLAYER_COUNT ? zoxMorvaneHudPlayerView::Rider(owner) : nullptr;
	if (rider) {
		// Offsets of -20 here and 20 below put the name above the target and the numbers under it;
		// when no rider is found the numbers stand alone.
		canvas.ViewportShadowedText(m_font, m_names[owner].Get(rider->HudName()), screenPos.x, screenPos.y,
			-20.0f, 0.5f, true, 0.25f, 0.25f, colour, colour);
	}
	canvas.ViewportShadowedText(m_font, numbers, screenPos.x, screenPos.y, 20.0f, 0.5f, true, 0.25f, 0.25f, colour,
		colour);
}

// Object to defend ----------------------------------------------------------------

zoxMorvaneHudDefendObjTracker::zoxMorvaneHudDefendObjTracker(zoxMorvaneHudRider* player)
	: zoxMorvaneHudObjectTracker(player) {
	// Only walls hide this object, so a bike or foe passing in front doesn't make its bar vanish.
	m_bWallsOnly = true;
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneHudDefendObjTracker::OnTick);
}

zoxMorvaneHudDefendObjTracker::~zoxMorvaneHudDefendObjTracker() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
}

bool zoxMorvaneHudDefendObjTracker::Restart(zoxMorvaneHudRider* player) {
	zoxMorvaneHudObjectTracker::Restart(player);
	m_bWallsOnly = true;
	// Taken off and put back, as in zoxMorvaneHudNMETracker::Restart, to go last in the tick's
	// order.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneHudDefendObjTracker::OnTick);
	return true;
}

void zoxMorvaneHudDefendObjTracker::OnParked() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
}

void zoxMorvaneHudDefendObjTracker::OnTick() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	m_bDisabled = !level || !level->m_pDefendBGObject.IsValid();
}

bool zoxMorvaneHudDefendObjTracker::ValidObject(zoxMorvaneObject* object) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	return level && level->m_pDefendBGObject.Get() == object;
}

void zoxMorvaneHudDefendObjTracker::DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject*, float, float) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || !level->m_pDefendBGObject.IsValid()) {
		return;
	}
	// The fill is anchored on the right and turns from green to red as the shield drops. At f of
	// 0.25 it starts at x + 74, is 24 wide and ends at x + 98, with red 191 and green 63.
	const float f = level->m_pDefendBGObject->m_fShield / FULL_SHIELD;
	const float x = screenPos.x;
	const float y = screenPos.y;
	const zoxColor back(0, 12, 0, 127);
	const zoxColor fill(static_cast<uint8_t>(static_cast<int32_t>(255.0f * (1.0f - f))),
		static_cast<uint8_t>(static_cast<int32_t>(255.0f * f)), 0, 255);
	const float fx = x + 2.0f + 96.0f * (1.0f - f);
	const float fw = 96.0f * f;
	const zoxHudCanvas::vertex_s quads[8] = {
		{x, y, 0, 0, back}, {x + 100.0f, y, 1, 0, back}, {x, y + 8.0f, 0, 1, back}, {x + 100.0f, y + 8.0f, 1, 1, back},
		{fx, y + 2.0f, 0, 0, fill}, {fx + fw, y + 2.0f, 1, 0, fill}, {fx, y + 8.0f, 0, 1, fill},
		{fx + fw, y + 8.0f, 1, 1, fill},
	};
	// With no shield left only the back is drawn, as the fill would have no width.
	zoxHudCanvas::Current().ViewportQuads(nullptr, quads, f > 0.0f ? 2 : 1);
}
