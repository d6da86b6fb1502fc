/*
 * Builds a scrolling list of check boxes bound to server settings and marks the rows whose setting
 * is not named in the loaded pickup table. One table, g_pickupMenuControls, drives the rows, the
 * change callback and the check at game start. Its row index also selects the said-once flag and
 * the stored description, so the three arrays run in step. CreateWindow registers the scroll box
 * and the description line in the control map, where OnExit and FocusChanged look them up by name.
 */
#include "game/menu/zoxMPItemMenuInstance.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "math/zoxColor.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

ZOX_IMPLEMENT_CLASS(zoxMPItemMenuInstance, zoxUIMenuInstance)

namespace {

constexpr int32_t SERVER_BOOL = CVF_BOOL | CVF_SERVER;

// Whether each row's setting has said that it changes nothing, once a run.
bool s_unavailableSaid[zoxMPItemMenuInstance::ROWS] = {};

// Does nothing when the settings manager is absent or does not know the name. The row's own flag
// is handed over by reference, so a notice for one setting does not silence another's.
void SayIfUnavailable(int32_t row) {
	const char* name = g_pickupMenuControls[row].cvar;
	const zoxCvar* setting = zox::cCvars != nullptr ? zox::cCvars->Get(name) : nullptr;
	if (setting != nullptr && !zoxMPItemMenuInstance::PickupNamesSetting(name)) {
		setting->SayNoEffectOnce(s_unavailableSaid[row], "the game has no such pickup");
	}
}

// Before the pickup definitions are read (the configuration and autoexec.cfg
// run first) nothing is known: the game's start looks again once they are.
void PickupSettingChanged(zoxCvar& setting) {
	const zoxPickupInfoDefinition* pickups = zoxMorvaneGame::GetPickupInfoHashMap();
	// An empty table counts as not read yet. Without this test PickupNamesSetting would answer
	// false for every name, and a setting changed by an early configuration would be reported
	// although its pickup is defined later.
	if (pickups == nullptr || pickups->m_pickups.Count() == 0) {
		return;
	}
	// The callback receives only the setting, so its row is found by name, ignoring case:
	// sv_allowlaser is found at row 4, counted from 0.
	for (int32_t row = 0; row < zoxMPItemMenuInstance::ROWS; ++row) {
		if (zoxStr::StrCaseCmp(g_pickupMenuControls[row].cvar, setting.GetName()) == 0) {
			SayIfUnavailable(row);
		}
	}
}

}

// A setting needs three things kept together: its definition here, a row in g_pickupMenuControls
// with the same name, and a place in ROWS. The shared callback finds nothing to report for a
// setting that has no row.
zoxCvar sv_allowharrow("sv_allowharrow", SERVER_BOOL, "1", "Allow Harrow spawns",
	&PickupSettingChanged);
zoxCvar sv_allowemberline("sv_allowemberline", SERVER_BOOL, "1", "Allow Emberline spawns",
	&PickupSettingChanged);
zoxCvar sv_allowshockwell("sv_allowshockwell", SERVER_BOOL, "1", "Allow Shockwell spawns",
	&PickupSettingChanged);
zoxCvar sv_allowrattlegun("sv_allowrattlegun", SERVER_BOOL, "1", "Allow Rattle Gun spawns",
	&PickupSettingChanged);
zoxCvar sv_allowlaser("sv_allowlaser", SERVER_BOOL, "1", "Allow Laser spawns",
	&PickupSettingChanged);
zoxCvar sv_allowdart("sv_allowdart", SERVER_BOOL, "1", "Allow Dart Missile spawns",
	&PickupSettingChanged);
zoxCvar sv_allowsunseeker("sv_allowsunseeker", SERVER_BOOL, "1", "Allow Sunseeker spawns",
	&PickupSettingChanged);
zoxCvar sv_allowscatter("sv_allowscatter", SERVER_BOOL, "1", "Allow Scatter spawns",
	&PickupSettingChanged);
zoxCvar sv_allowgravwell("sv_allowgravwell", SERVER_BOOL, "1", "Allow Gravwell spawns",
	&PickupSettingChanged);
zoxCvar sv_allowsalvo("sv_allowsalvo", SERVER_BOOL, "1", "Allow Salvo spawns",
	&PickupSettingChanged);
zoxCvar sv_allowcolossus("sv_allowcolossus", SERVER_BOOL, "1", "Allow Colossus spawns",
	&PickupSettingChanged);
zoxCvar sv_allowsweepmine("sv_allowsweepmine", SERVER_BOOL, "1", "Allow Sweep Mine spawns",
	&PickupSettingChanged);
// Off by default, like sv_allowinvuln below; the other pickup settings here start on.
zoxCvar sv_allowconemine("sv_allowconemine", SERVER_BOOL, "0", "Allow Cone Mine spawns",
	&PickupSettingChanged);
zoxCvar sv_allowflux("sv_allowflux", SERVER_BOOL, "1", "Allow Flux Mine spawns",
	&PickupSettingChanged);
zoxCvar sv_allowinvuln("sv_allowinvuln", SERVER_BOOL, "0", "Allow Invulnerability spawns",
	&PickupSettingChanged);
zoxCvar sv_allownitro("sv_allownitro", SERVER_BOOL, "1", "Allow Nitro spawns",
	&PickupSettingChanged);
zoxCvar sv_allowstealth("sv_allowstealth", SERVER_BOOL, "1", "Allow Shadow Cloak spawns",
	&PickupSettingChanged);
zoxCvar sv_alloworbit("sv_alloworbit", SERVER_BOOL, "1", "Allow Orbit Flarebolt spawns",
	&PickupSettingChanged);
zoxCvar sv_allowgoldenpc("sv_allowgoldenpc", SERVER_BOOL, "1", "Allow Golden Power Cell spawns",
	&PickupSettingChanged);

namespace {

// Being constexpr, it lets the table below be filled at compile time, so the rows are ready before
// the constructors of the settings run.
constexpr uiMenuControl_t Check(const char* name, const char* label, const char* cvar) {
	return uiMenuControl_t{
		UI_MENU_CHECKBOX, name, label, cvar, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
}

constexpr float DESCRIPTION_SCALE = 0.7f;
constexpr float PROMPT_SCALE = 0.8f;
const char* const BLANK_DESCRIPTION = "                                                      ";

}

// Names go from cb9 to cbA while the label keys count on in decimal: cbA carries label 10 and cbJ
// label 19. Raising ROWS without adding a row here would leave an entry with null name and
// setting.
const uiMenuControl_t g_pickupMenuControls[zoxMPItemMenuInstance::ROWS] = {
	Check("cb1", "$LT_MENU_NEW_ValidPickups1", "sv_allowharrow"),
	Check("cb2", "$LT_MENU_NEW_ValidPickups2", "sv_allowemberline"),
	Check("cb3", "$LT_MENU_NEW_ValidPickups3", "sv_allowshockwell"),
	Check("cb4", "$LT_MENU_NEW_ValidPickups4", "sv_allowrattlegun"),
	Check("cb5", "$LT_MENU_NEW_ValidPickups5", "sv_allowlaser"),
	Check("cb6", "$LT_MENU_NEW_ValidPickups6", "sv_allowdart"),
	Check("cb7", "$LT_MENU_NEW_ValidPickups7", "sv_allowsunseeker"),
	Check("cb8", "$LT_MENU_NEW_ValidPickups8", "sv_allowscatter"),
	Check("cb9", "$LT_MENU_NEW_ValidPickups9", "sv_allowgravwell"),
	Check("cbA", "$LT_MENU_NEW_ValidPickups10", "sv_allowsalvo"),
	Check("cbB", "$LT_MENU_NEW_ValidPickups11", "sv_allowcolossus"),
	Check("cbC", "$LT_MENU_NEW_ValidPickups12", "sv_allowsweepmine"),
	Check("cbD", "$LT_MENU_NEW_ValidPickups13", "sv_allowconemine"),
	Check("cbE", "$LT_MENU_NEW_ValidPickups14", "sv_allowflux"),
	Check("cbF", "$LT_MENU_NEW_ValidPickups15", "sv_allowinvuln"),
	Check("cbG", "$LT_MENU_NEW_ValidPickups16", "sv_allownitro"),
	Check("cbH", "$LT_MENU_NEW_ValidPickups17", "sv_allowstealth"),
	Check("cbI", "$LT_MENU_NEW_ValidPickups18", "sv_alloworbit"),
	Check("cbJ", "$LT_MENU_NEW_ValidPickups19", "sv_allowgoldenpc"),
};

zoxMPItemMenuInstance::zoxMPItemMenuInstance() {
	// Without a translation table the title falls back to the bare key. Key 0 is the title; 1 to
	// 19 belong to the rows.
	m_pTitle = zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString("$LT_MENU_NEW_ValidPickups0")
												: "$LT_MENU_NEW_ValidPickups0";
}

void zoxMPItemMenuInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	ag_box* titleRow = AG_BoxNewHoriz(column, AG_BOX_HFILL);
	AddTitle(titleRow, m_pTitle);
	// The pickups' rows take the room the description and the prompts leave
	// and scroll the rest: asking for every row squashed those to nothing.
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	// The loop below edits the rows AddControls returns; the table itself is const and serves each
	// opening unchanged.
	uiMenuControl_t* rows = AddControls(scrollBox, g_pickupMenuControls, ROWS, true);
	for (int32_t i = 0; i < ROWS; ++i) {
		uiMenuControl_t& row = rows[i];
		if (PickupNamesSetting(row.cvar)) {
			continue;
		}
		const zoxCvar* setting = zox::cCvars->Get(row.cvar);
		// The row keeps only a pointer to this text, so it is stored in a member that lives as
		// long as the screen. A local string would be gone by the time FocusChanged reads the
		// description. An unknown setting is shown by its bare name.
		m_unavailable[i] = zoxStr::Format("%s: unavailable, the game has no such pickup",
			setting != nullptr ? setting->GetDescription() : row.cvar);
		row.description = m_unavailable[i].c_str();
		if (row.widget != nullptr) {
			AG_WidgetDisable(row.widget);
		}
	}
	AG_ZoxScrollBoxSetOffset(scrollBox, SavedScrollOffset());
	// Registered by name because OnExit needs the box again to read its offset.
	m_pControlMap->AddObject(scrollBox, SCROLL_BOX, new zoxUIControlMap::UIRTTI<AG_ZoxScrollBox>());
	m_navigator.SetPos(0, 0);
	ag_box* below = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_SeparatorNewHoriz(below);
	// The line holds only spaces until a row with a description gets the cursor.
	ag_zox_label* descriptor = AG_ZoxLabelNew(below, AG_ZOX_LABEL_HFILL, BLANK_DESCRIPTION, GetFont(DESCRIPTION_SCALE));
	descriptor->color = zoxColor(176, 176, 176, 255);
	m_pControlMap->AddObject(descriptor, DESCRIPTOR, new zoxUIControlMap::UIRTTI<ag_zox_label>());
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$word_back", PROMPT_SCALE);
	AG_WindowShow(m_pWindow);
}

void zoxMPItemMenuInstance::SayUnavailableSettings() {
	// Unlike the change callback, this does not test whether the definitions are loaded. Run
	// before they are, it would treat every setting in the table as one without a pickup.
	for (int32_t row = 0; row < ROWS; ++row) {
		SayIfUnavailable(row);
	}
}

bool zoxMPItemMenuInstance::PickupNamesSetting(const char* setting) {
	const zoxPickupInfoDefinition* pickups = zoxMorvaneGame::GetPickupInfoHashMap();
	// A missing table answers false, the same as a table that does not name the setting, so
	// callers that need to tell the two apart must test the table themselves, as
	// PickupSettingChanged does.
	if (pickups == nullptr || setting == nullptr) {
		return false;
	}
	for (const auto& node : pickups->m_pickups) {
		// The first match is enough, since several pickups may name one setting. Case is ignored
		// here as in the change callback.
		if (node.m_value.svCvar.StrCaseCmp(setting) == 0) {
			return true;
		}
	}
	return false;
}

void zoxMPItemMenuInstance::FocusChanged(ag_box*, uiMenuControl_t* row) {
	auto* descriptor = static_cast<ag_zox_label*>(m_pControlMap->ObjectForName(DESCRIPTOR, nullptr));
	// A row without a description leaves the previous text standing. The null test on the label
	// covers a focus change that comes before CreateWindow has registered it.
	if (descriptor != nullptr && row != nullptr && row->description != nullptr && *row->description != '\0') {
		AG_ZoxLabelSetText(descriptor, row->description);
	}
}

void zoxMPItemMenuInstance::OnExit() {
	// Stores the offset that the next CreateWindow reads back through SavedScrollOffset.
	if (auto* scrollBox = static_cast<AG_ZoxScrollBox*>(m_pControlMap->ObjectForName(SCROLL_BOX, nullptr))) {
		SaveScrollOffset(scrollBox->scrollOffset);
	}
}
