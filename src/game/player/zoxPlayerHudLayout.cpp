// The common HUD of every local player: the widgets in their order, places,
// style masks, colours and texts, and the weak references the player keeps
// to those it talks to later. The shield and hull rows need a bike whose
// skin has its handling data; everything else is always there.
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/framework/zoxGameLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "renderer/zoxFont.h"

namespace {

constexpr float NITRO_FULL = 100.0f;
constexpr float BAR_LENGTH = 128.0f;
// The line of a weapon's ammunition under its name.
constexpr float AMMO_LINE = 12.0f;
// Where the classic style's right-hand column starts: its numbers, 88
// units further, and their labels end inside the layout's 640 units.
constexpr float CLASSIC_COLUMN = 480.0f;
// Bike flags: invulnerable, the golden power cell runs.
constexpr uint32_t INVULNERABLE_FLAG = 0x100;
constexpr uint32_t GOLDEN_POWER_CELL_FLAG = 0x4000;

zoxHudWidgetPtr MakeBar(int32_t view, const char* label, const float* value, float maximum, float x, float y,
	bool fromLeft, const zoxColor& colour, const uint32_t* flashFlags, uint32_t flashMask, uint32_t styleMask) {
	using bar_t = zoxMorvaneHudBar<float>;
	zoxHudWidgetPtr made = zoxHud::Make<bar_t>(view, styleMask);
	auto* bar = static_cast<bar_t*>(made.Get());
	bar->m_bFillFromLeft = fromLeft;
	bar->m_pValue = value;
	bar->m_maxValue = maximum;
	bar->m_length = BAR_LENGTH;
	bar->m_x = x;
	bar->m_y = y;
	if (bar->m_label != label) {
		bar->m_label = label;
	}
	bar->m_color = colour;
	bar->m_pFlashFlags = flashFlags;
	bar->m_flashMask = flashMask;
	bar->m_pFont = zoxFont::Alloc("hudfont");
	bar->m_flashPhase = 0.0f;
	return made;
}

}

void zoxPlayer::SetupCommonHudWidgets() {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t view = game ? game->GetLocalClientIDFromPlayer(this) : -1;
	if (view < 0) {
		return;
	}
	zoxPuppet* bike = m_pActor.Get();
	zoxAssert(bike && "m_pActor");
	if (!bike) {
		return;
	}
	auto add = [view](const zoxHudWidgetPtr& widget) { return zoxHud::AddWidget(view, widget); };

	add(zoxHud::Make<zoxMorvaneHudNames>(view, this));
	add(zoxHud::Make<zoxMorvaneHudDeathPrompt>(view, this));
	const zoxHudWidgetPtr topMsg = zoxHud::Make<zoxMorvaneHudTopMsg>(view, this);
	m_topMsg = add(topMsg);
	m_pTopMsg = static_cast<zoxMorvaneHudTopMsg*>(topMsg.Get());
	m_flash = add(zoxHud::Make<zoxMorvaneHudFlash>(view, this));

	if (bike->m_pSkin && bike->m_pSkin->bikeModPtr) {
		m_shieldBarWidget = add(MakeBar(view, "$SHIELD", &bike->m_fShield, bike->MaxShield(), 120.0f, 420.0f, true,
			zoxColor(0, 128, 255, 255), &bike->m_dwShipFlags, INVULNERABLE_FLAG, 5));
		m_hullBarWidget = add(MakeBar(view, "$HULL", &bike->m_fHull, bike->MaxHull(), 392.0f, 420.0f, false,
			zoxColor(255, 0, 64, 255), nullptr, 0, 5));
		using statusInt_t = zoxMorvaneHudSimpleStatus<int32_t>;
		add(zoxHud::Make<statusInt_t>(view, this, "$LT_MENU_NEW_ChangeBike3", statusInt_t::LABEL_FIRST, 0.0f,
			426.0f, 64.0f, &m_hudShield, 2u));
		add(zoxHud::Make<statusInt_t>(view, this, "$HULL_FULL", statusInt_t::LABEL_FIRST, 0.0f, 436.0f, 64.0f,
			&m_hudHull, 2u));
	}

	add(MakeBar(view, "NITRO", &m_nitro, NITRO_FULL, 260.0f, 452.0f, false, zoxColor::green, &bike->m_dwShipFlags,
		GOLDEN_POWER_CELL_FLAG, 7));
	// The weapons' names in the bottom corners, each with its ammunition
	// labelled under it; the classic style's right-hand column keeps its
	// numbers inside the 640-unit layout.
	add(zoxHud::Make<zoxMorvanePrimaryWeaponDisplay>(view, this, 64.0f, 418.0f, true, 0.0f, true, 5u,
		AMMO_LINE));
	add(zoxHud::Make<zoxMorvaneSecondaryWeaponDisplay>(view, this, 576.0f, 418.0f, true, 0.0f, true, 5u,
		AMMO_LINE));
	add(zoxHud::Make<zoxMorvanePrimaryWeaponDisplay>(view, this, CLASSIC_COLUMN, 426.0f, true, 88.0f, false,
		2u));
	add(zoxHud::Make<zoxMorvaneSecondaryWeaponDisplay>(view, this, CLASSIC_COLUMN, 436.0f, true, 88.0f,
		false, 2u));
	using statusByte_t = zoxMorvaneHudSimpleStatus<uint8_t>;
	add(zoxHud::Make<statusByte_t>(view, this, "$POWER", statusByte_t::LABEL_FIRST, CLASSIC_COLUMN, 406.0f,
		86.0f, &m_powerLevel, 2u));
	add(zoxHud::Make<zoxMorvaneHudReserve>(view, this, CLASSIC_COLUMN, 204.0f, 88.0f, 6u));
	m_reticle = add(zoxHud::Make<zoxMorvaneHudReticle>(view, this));

	const zoxHudWidgetPtr primaryWheel = zoxHud::Make<zoxHudQuickSelectPrimaryWidget>(view, this);
	static_cast<zoxHudQuickSelectPrimaryWidget*>(primaryWheel.Get())->Init();
	m_primaryWheel = add(primaryWheel);
	const zoxHudWidgetPtr secondaryWheel = zoxHud::Make<zoxHudQuickSelectSecondaryWidget>(view, this);
	static_cast<zoxHudQuickSelectSecondaryWidget*>(secondaryWheel.Get())->Init();
	m_secondaryWheel = add(secondaryWheel);

	add(zoxHud::Make<zoxMorvaneHudPowerup>(view, this, "gfx/p_stealth.png", 242.0f,
		&bike->m_stealthTime));
	add(zoxHud::Make<zoxMorvaneHudPowerup>(view, this, "gfx/p_gpod.png", 258.0f,
		&m_goldenPowerCell.timeLeft));
	add(zoxHud::Make<zoxMorvaneHudPowerup>(view, this, "gfx/p_invul.png", 274.0f,
		&bike->m_invulTime));
	add(zoxHud::Make<zoxMorvaneHudPowerup>(view, this, "gfx/p_scatter.png", 290.0f,
		&bike->m_scatterTime));

	m_qelPlayerBars = add(zoxHud::Make<zoxMorvaneHudQelPlayerBars>(view, this));
	m_qelWeapons = add(zoxHud::Make<zoxMorvaneHudQelWeapons>(view, this));
	add(zoxHud::Make<zoxMorvaneHudQelNitroBar>(view, this));
}
