#pragma once
/*
  zoxMorvaneHudObjectTracker: finds game objects in front of the player
  that the player really sees and marks them at their place on the screen.
  The search runs in Draw against the player's view of the frame being
  recorded: candidates are the objects linked into the groups visible from
  the view's group (or, with m_bPlayersOnly, the other players' uncloaked
  bikes); the cheap tests come first (same sound room, not hidden, inside
  the frustum, the kind's own test, facing the view) and the ray cast last.
  Without m_bDrawAll only the seen object nearest the centre of view is
  marked (the first tested wins a tie).

  - zoxMorvaneHudNMETracker: target brackets ("gfx/hud_target.png", four
    mirrored copies 75 pixels off the centre, additive) on an enemy while
    the current secondary weapon targets and has ammunition.
  - zoxMorvaneHudNames: every other player's name and shield and hull over
    its bike (font "fonts/Infinium Guardian.ttf" at 18), fading from 512 to
    2048 units; green for team mates in a team game, red otherwise.
  - zoxMorvaneHudDefendObjTracker: a health bar over the level's object to
    defend (walls alone hide it), emptying from its left end.

  The enemy and defend trackers set m_bDisabled once per tick ("OnTick"),
  from their construction or restart until they are parked or go.
  No player view in the frame (the automap), a missing texture or a
  missing font: nothing is drawn.

  Threads: game thread; markers are drawing steps with copies of their
  values and counted texture references.
*/
#include "game/hud/zoxMorvaneHudText.h"
#include "game/hud/zoxHud.h"
#include "renderer/zoxTextureRenderResource.h"

class zoxFont;
class zoxMorvaneObject;
class zoxRenderView;
class zoxVec3;

class zoxMorvaneHudObjectTracker : public zoxHudWidget {
public:
	explicit zoxMorvaneHudObjectTracker(zoxMorvaneHudRider* player);
	// As the constructor leaves a tracker (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player);

	void Draw() override;
	virtual bool ValidObject(zoxMorvaneObject*) { return true; }
	virtual void DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject* object, float facing, float distance) {}

	// Whether object is seen and better than best; updates best on success.
	bool TestObject(const zoxRenderView& view, const zoxVec3& forward, zoxMorvaneObject* object, uint32_t group,
		zoxMorvaneObject*& best, float& bestFacing, float& bestDistance);

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	bool m_bDisabled = false;
	bool m_bPlayersOnly = false;
	bool m_bDrawAll = false;
	bool m_bWallsOnly = false;
};

class zoxMorvaneHudNMETracker : public zoxMorvaneHudObjectTracker {
public:
	static constexpr float BRACKET_OFFSET = 75.0f;

	explicit zoxMorvaneHudNMETracker(zoxMorvaneHudRider* player);
	~zoxMorvaneHudNMETracker() override;
	bool Restart(zoxMorvaneHudRider* player);
	void OnParked() override;

	bool ValidObject(zoxMorvaneObject* object) override;
	void DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject* object, float facing, float distance) override;
	void OnTick();

	zoxTexturePtr m_targetTexture;
};

class zoxMorvaneHudNames : public zoxMorvaneHudObjectTracker {
public:
	static constexpr float FADE_START = 512.0f;
	static constexpr float FADE_LENGTH = 1536.0f;

	explicit zoxMorvaneHudNames(zoxMorvaneHudRider* player);
	bool Restart(zoxMorvaneHudRider* player);

	void DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject* object, float facing, float distance) override;
	// The tag's strength for a distance and facing: 0 or less draws nothing.
	static float Strength(float distance, float facing);

	zoxFont* m_font = nullptr;

private:
	// Each player's name in the fonts' characters, converted once.
	zoxMorvaneHudTranslated m_names[16];
};

class zoxMorvaneHudDefendObjTracker : public zoxMorvaneHudObjectTracker {
public:
	static constexpr float FULL_SHIELD = 128.0f;

	explicit zoxMorvaneHudDefendObjTracker(zoxMorvaneHudRider* player);
	~zoxMorvaneHudDefendObjTracker() override;
	bool Restart(zoxMorvaneHudRider* player);
	void OnParked() override;

	bool ValidObject(zoxMorvaneObject* object) override;
	void DrawTargetItem(const zoxVec3& screenPos, zoxMorvaneObject* object, float facing, float distance) override;
	void OnTick();
};
