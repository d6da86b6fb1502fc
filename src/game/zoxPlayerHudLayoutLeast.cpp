// The player's common HUD until the whole layout exists: the widgets that
// exist so far, in their order, places, styles and colours (death prompt,
// top messages, level messages, hit flash, shield and hull as gauges and as
// numbers, nitro, the weapon names, the power level, the reticle). The
// player keeps plain pointers to its message widgets; they clear them when
// they go. Shield and hull gauges are made whenever the bike exists (the
// least bike has no skin data of its own); their maxima are the bike's, or
// the least bike's full 128 where it has none.
#include "game/hudWidgets/zoxMorvaneCommonHudWidgets.h"
#include "game/zoxGameLocal.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "renderer/zoxFont.h"

namespace {

constexpr float LEAST_FULL = 128.0f;
constexpr float NITRO_FULL = 100.0f;
// Bike flag: the golden power cell runs.
constexpr uint32_t GOLDEN_POWER_CELL_FLAG = 0x4000;

// Keeps the bike whose values the gauges point at, and the whole-number
// shield and hull the classic style shows, up to date every tick.
class zoxHudBikeNumbers final : public zoxHudWidget {
public:
	explicit zoxHudBikeNumbers(zoxPuppet* bike) : m_pBike(bike) { Update(); }
	void Update() override {
		m_hudShield = static_cast<int32_t>(m_pBike->m_fShield);
		m_hudHull = static_cast<int32_t>(m_pBike->m_fHull);
	}
	zoxRefCountPtr<zoxPuppet> m_pBike;
	int32_t m_hudShield = 0;
	int32_t m_hudHull = 0;
};

zoxHudWidgetPtr MakeBar(const char* label, const float* value, float maximum, float x, float y, bool fromLeft,
	const zoxColor& colour, const uint32_t* flashFlags, uint32_t flashMask, uint32_t styleMask) {
	auto* bar = new zoxMorvaneHudBar<float>(styleMask);
	bar->m_bFillFromLeft = fromLeft;
	bar->m_pValue = value;
	bar->m_maxValue = maximum;
	bar->m_length = 128.0f;
	bar->m_x = x;
	bar->m_y = y;
	bar->m_label = label;
	bar->m_color = colour;
	bar->m_pFlashFlags = flashFlags;
	bar->m_flashMask = flashMask;
	bar->m_pFont = zoxFont::Alloc("hudfont");
	bar->m_flashPhase = 0.0f;
	return zoxHudWidgetPtr(bar);
}

}

void zoxPlayer::SetupCommonHudWidgets() {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t view = game ? game->GetLocalClientIDFromPlayer(this) : -1;
	zoxPuppet* bike = m_pActor.Get();
	if (view < 0 || !bike) {
		return;
	}
	using statusInt_t = zoxMorvaneHudSimpleStatus<int32_t>;
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvaneHudDeathPrompt(this)));
	auto* topMsg = new zoxMorvaneHudTopMsg(this);
	zoxHud::AddWidget(view, zoxHudWidgetPtr(topMsg));
	m_pTopMsg = topMsg;
	m_flash = zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvaneHudFlash(this)));
	auto* triggerMsg = new zoxMorvaneHudTriggerMsg(this);
	zoxHud::AddWidget(view, zoxHudWidgetPtr(triggerMsg));
	m_pTriggerMsg = triggerMsg;

	auto* numbers = new zoxHudBikeNumbers(bike);
	zoxHud::AddWidget(view, zoxHudWidgetPtr(numbers));
	const float maxShield = bike->MaxShield() > 0.0f ? bike->MaxShield() : LEAST_FULL;
	const float maxHull = bike->MaxHull() > 0.0f ? bike->MaxHull() : LEAST_FULL;
	zoxHud::AddWidget(view, MakeBar("$SHIELD", &bike->m_fShield, maxShield, 120.0f, 420.0f, true,
		zoxColor(0, 128, 255, 255), &bike->m_dwShipFlags, zoxPuppet::OBJFLAG_INVULNERABLE, 5));
	zoxHud::AddWidget(view, MakeBar("$HULL", &bike->m_fHull, maxHull, 392.0f, 420.0f, false,
		zoxColor(255, 0, 64, 255), nullptr, 0, 5));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new statusInt_t(this, "$LT_MENU_NEW_ChangeBike3", statusInt_t::LABEL_FIRST,
		0.0f, 426.0f, 64.0f, &numbers->m_hudShield, 2)));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new statusInt_t(this, "$HULL_FULL", statusInt_t::LABEL_FIRST, 0.0f, 436.0f,
		64.0f, &numbers->m_hudHull, 2)));

	zoxHud::AddWidget(view, MakeBar("NITRO", &m_nitro, NITRO_FULL, 260.0f, 452.0f, false, zoxColor::green,
		&bike->m_dwShipFlags, GOLDEN_POWER_CELL_FLAG, 7));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvanePrimaryWeaponDisplay(this, 64.0f, 418.0f, false, 0.0f, true, 5)));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvaneSecondaryWeaponDisplay(this, 576.0f, 418.0f, false, 0.0f, true, 5)));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvanePrimaryWeaponDisplay(this, 560.0f, 426.0f, true, 88.0f, false, 2)));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvaneSecondaryWeaponDisplay(this, 560.0f, 436.0f, true, 88.0f, false, 2)));
	using statusByte_t = zoxMorvaneHudSimpleStatus<uint8_t>;
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new statusByte_t(this, "$POWER", statusByte_t::LABEL_FIRST, 560.0f, 406.0f,
		86.0f, &m_powerLevel, 2)));
	zoxHud::AddWidget(view, zoxHudWidgetPtr(new zoxMorvaneHudReticle(this)));
}
