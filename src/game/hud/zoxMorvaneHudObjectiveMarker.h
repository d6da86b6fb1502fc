#pragma once
/*
  zoxMorvaneHudObjectiveMarker: brackets around the object of a flag or
  bounty match in the player's view. The first player (by number) whose
  bike carries one of the marker's ship flags is the carrier: another
  player's bike is bracketed in the marker's colour unless it is cloaked or
  behind the viewer; when the viewer carries it himself, his team's goal is
  bracketed in the team's colour (only with the show-goal flag). With no
  carrier, the first pickup of the objective's definition in the game's
  object list is bracketed when it lies in front. The flag and bounty modes
  create one per local player at game start.

  The view is the player's sub-view of the frame being recorded, sized to
  the player's rectangle, so projected points are the viewport's pixels.
  A pickup class no definition has leaves carriers only; a missing bracket
  texture draws nothing.

  Threads: game thread; the brackets are one drawing step holding a counted
  reference to the texture.
*/
#include "game/hud/zoxHud.h"
#include "math/zoxColor.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxMorvaneObject;
class zoxMorvaneHudRider;
class zoxRenderView;
class zoxVec3;
struct pickupInfo_s;

class zoxMorvaneHudObjectiveMarker : public zoxHudWidget {
public:
	static constexpr const char* TARGET_TEXTURE = "gfx/hud_target.png";
	// The spread of the goal's brackets, which has no object to measure.
	static constexpr float GOAL_SPREAD = 37.5f;

	// pickupClass may be null; shipFlags are the flags that mark a carrier.
	zoxMorvaneHudObjectiveMarker(zoxMorvaneHudRider* player, const char* pickupClass, bool showGoal, uint32_t shipFlags,
		const zoxColor& color);
	// As the constructor leaves it (zoxHud::Make); the texture stays.
	bool Restart(zoxMorvaneHudRider* player, const char* pickupClass, bool showGoal, uint32_t shipFlags,
		const zoxColor& color);

	void Draw() override;
	// The goal of the player's team in the view (nothing for a team outside
	// 0-3 or a level without that goal).
	void DrawGoal(zoxRenderView& view);
	// Brackets around a projected point: the object's radius apart, or the
	// goal's spread without an object.
	void DrawObjectiveTarget(const zoxVec3& screenPos, zoxMorvaneObject* object, zoxColor color);

	// The player's view of the frame being recorded, sized to its rectangle;
	// false when the frame has none.
	static bool FindPlayerView(const zoxMorvaneHudRider* player, zoxRenderView& view);

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	bool m_bDisabled = false;
	bool m_bShowGoal = false;
	zoxTexturePtr m_targetTexture;
	pickupInfo_s* m_pPickupInfo = nullptr;
	uint32_t m_shipFlags = 0;
	zoxColor m_color;
};
