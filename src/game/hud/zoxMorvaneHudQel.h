#pragma once
/*
  The console-edition look of the HUD styles 3 and 4 (style mask 24, hidden
  in the other styles): framed shield and hull bars at the top left with a
  score or enemy count, the weapon names at the top right, a nitro bar at
  the bottom right and up to two boss bars along the bottom edge.

  - zoxMorvaneHudQelBarWidget: what the bars share: their pictures and
    UpdateBarPos, which moves a shown value toward its real one by 1/256 of
    the full value per tick (never less than 1), and DrawBar, which draws
    the half-transparent back and the bar (a sliver below one unit is drawn
    one unit wide).
  - zoxMorvaneHudQelPlayerBars: lives (single player), a label (enemies
    left, kills, frags or team points) and the bike's shield and hull.
  - zoxMorvaneHudQelNitroBar: "NITRO" over its bar, shown while above 0.
  - zoxMorvaneHudQelWeapons: the current weapons' names right-aligned.
  - zoxMorvaneHudQelBossBar: an enemy's name and shield, filling up from
    empty after Activate; it lets go of the enemy once the shown shield
    reaches 0 or on Release. Bar 1 sits 111.25 units right of bar 0.

  Missing pictures draw the texture manager's fallback; a missing font
  draws no text. Without a player (or its bike) the player and nitro bars
  neither update nor draw.

  Threads: game thread.
*/
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/hud/zoxMorvaneHudText.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneFoe;

class zoxMorvaneHudQelBarWidget : public zoxMorvaneHudInterchangeable {
public:
	static constexpr uint32_t STYLE_MASK = 24;
	static constexpr float BAR_LENGTH = 81.0f;
	static constexpr float BAR_HEIGHT = 6.0f;

	enum barType_e : int32_t {
		BAR_SHIELD = 0,
		BAR_HULL = 1,
		BAR_NITRO = 2,
	};

	zoxMorvaneHudQelBarWidget();

	static void UpdateBarPos(float& shown, float target, float full);
	void DrawBar(barType_e type, float x, float y, float fill, float height, float width);

	zoxTexturePtr m_hullBar;
	zoxTexturePtr m_shieldBar;
	zoxTexturePtr m_nitroBar;
	zoxTexturePtr m_barBack;
};

class zoxMorvaneHudQelPlayerBars : public zoxMorvaneHudQelBarWidget {
public:
	enum mode_e : int32_t {
		MODE_SP = 0,
		MODE_SP_ENEMIES = 1,
		MODE_KILLS = 2,
		MODE_TEAM_POINTS = 3,
	};

	explicit zoxMorvaneHudQelPlayerBars(zoxMorvaneHudRider* player);
	// As the constructor leaves the bars (zoxHud::Make), the shown values 0.
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;
	// Live enemies among the game's objects.
	static uint32_t CountEnemies();

	int32_t m_mode = MODE_SP;
	zoxFont* m_font = nullptr;
	zoxFont* m_numberFont = nullptr;
	zoxTexturePtr m_frame;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	uint32_t m_count = 0;
	uint32_t m_number = 0;
	float m_shieldShown = 0.0f;
	float m_hullShown = 0.0f;
	zoxStr m_label;

private:
	void SetLabel(const zoxStr& key, const char* separator, uint32_t count);
	zoxMorvaneHudTranslated m_labelKey;
};

class zoxMorvaneHudQelNitroBar : public zoxMorvaneHudQelBarWidget {
public:
	explicit zoxMorvaneHudQelNitroBar(zoxMorvaneHudRider* player);
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;

	zoxFont* m_font = nullptr;
	zoxTexturePtr m_frame;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	float m_nitroShown = 0.0f;
};

class zoxMorvaneHudQelWeapons : public zoxMorvaneHudInterchangeable {
public:
	explicit zoxMorvaneHudQelWeapons(zoxMorvaneHudRider* player);
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	// The current weapons' display names, translated, as drawn.
	zoxStr m_primaryName;
	zoxStr m_secondaryName;
	zoxFont* m_font = nullptr;
	float m_primaryWidth = 0.0f;
	float m_secondaryWidth = 0.0f;
	zoxMorvaneHudTranslated m_primaryText;
	zoxMorvaneHudTranslated m_secondaryText;
};

class zoxMorvaneHudQelBossBar : public zoxMorvaneHudQelBarWidget {
public:
	static constexpr float BAR_SPACING = 111.25f;

	explicit zoxMorvaneHudQelBossBar(int32_t index);
	// Inactive, as the constructor leaves it (zoxHud::Make).
	bool Restart(int32_t index);
	// The enemy is the level's: let go of.
	void OnParked() override { Release(); }

	void Update() override;
	void Draw() override;
	void Activate(zoxMorvaneFoe* enemy);
	void Release();

	zoxRefCountPtr<zoxMorvaneFoe> m_pEnemy;
	zoxTexturePtr m_frame;
	zoxFont* m_font = nullptr;
	bool m_bActive = false;
	float m_shieldShown = 0.0f;
	float m_maxShield = 0.0f;
	zoxStr m_name;
	int32_t m_index = 0;
};
