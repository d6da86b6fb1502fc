/*
 * Keeps one player's state apart from the bike, which is reached through m_pActor and may be
 * absent. Reborn clears the state through Reset and gives the default weapons; DisconnectLevel
 * resets too and lets go of what belongs to the level. Tick refreshes viewport and HUD values,
 * filters buttons, drops spent orbitals and then handles wheels and respawning. Weapons are lists
 * of names with a current index, -1 for none, and secondary counts run parallel to their names.
 * Serialize and Deserialize must handle the same fields in the same order.
 */
#include "game/zoxPlayer.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "game/gameMode/zoxGameMode.h"
#include "game/zoxGameLocal.h"
#include "game/zoxHud.h"
#include "game/zoxMorvaneGame.h"
#include "game/hudWidgets/zoxHudQuickSelectWidget.h"
#include "game/hudWidgets/zoxMorvaneHudPlayerView.h"
#include "game/hudWidgets/zoxMorvaneHudQel.h"
#include "game/hudWidgets/zoxMorvaneHudReticle.h"
#include "game/zoxPuppet.h"
#include "game/zoxSaveManager.h"
#include "game/zoxSaveManagerLocal.h"
#include "game/zoxWeaponDefinitions.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkMessages.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Static, so all players share one table; SetTeamScores changes the same scores whichever player
// it is called on.
int32_t zoxPlayer::m_teamScores[TEAMS] = {};

// The bike's spawn reads the skin through its owner.
zoxCvar g_playerSkin("g_playerSkin", CVF_STRING | CVF_CONFIG, zoxPlayer::DEFAULT_SKIN, "Player character definition to use");

namespace {

zoxCvar g_hudType("g_hudType", CVF_INT | CVF_CONFIG, "0", "Specifies a hud style");

// Bits of the bike's state word this record reads and sets.
constexpr uint32_t BIKE_DEAD = 0x4;
constexpr uint32_t BIKE_INVULNERABLE = 0x8;
constexpr uint32_t BIKE_FLOAT_CAMERA = 0x20;
constexpr uint32_t BIKE_CONTROLS_LOCKED = 0x800;
constexpr uint32_t BIKE_REBORN = 0x4000;
// Bits of the bike flags word that last one tick.
constexpr uint32_t SHIP_PRIMARY_FIRED = 0x8;
constexpr uint32_t SHIP_SECONDARY_FIRED = 0x10;
constexpr uint32_t SHIP_ORBITAL_FIRED = 0x10000;
// Game flags word: nitro never runs out.
constexpr uint32_t GAMEFLAG_INFINITE_NITRO = 0x200;

// True without a network, or when the network says this machine runs the simulation. It decides
// whether kills, scores and team choice are handled and sent from here.
bool Simulating() {
	return !zoxNetwork::cNet || zoxNetwork::cNet->LocalSim();
}

// Toggles the camera bit on the first local player's bike. Outside the play loop, without a mode
// that allows cheats or without a bike it does nothing and prints nothing.
void FloatCamCommand() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return;
	}
	zoxGameMode* mode = game->GetGameModeObject();
	if (!mode || !(mode->m_dwFlags & zoxGameMode::FLAG_CHEATS_ALLOWED)) {
		return;
	}
	zoxPlayer* player = game->GetClientPlayer(0);
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		return;
	}
	bike->m_stateFlags ^= BIKE_FLOAT_CAMERA;
	zoxPlatform::cApp->Printf((bike->m_stateFlags & BIKE_FLOAT_CAMERA) ? "float cam on\n" : "float cam off\n");
}

zoxCommandItem s_floatcam("floatcam", &FloatCamCommand);

int32_t FindName(const zoxArray<zoxStr>& names, const zoxStr& name) {
	for (uint32_t i = 0; i < names.Length(); ++i) {
		if (names[i] == name) {
			return static_cast<int32_t>(i);
		}
	}
	return -1;
}

int32_t Cycle(int32_t current, int32_t step, uint32_t count) {
	if (count == 0) {
		return -1;
	}
	const int32_t size = static_cast<int32_t>(count);
	// The remainder of a negative number is negative in C++, so the size is added and the
	// remainder taken again. With 3 weapons, stepping back from 0 gives -1, then 2. Stepping
	// forward from -1, no weapon, gives 0.
	return ((current + step) % size + size) % size;
}

uint32_t SaveVersion() {
	auto* saves = static_cast<zoxSaveManagerLocal*>(zoxGame::cSaveManager);
	return saves ? saves->GetSaveVersion() : 0;
}

// The weapon slots' chunks: one nested archive per list, each slot its name
// (and count where it has one).
void WriteSlots(zoxArchive& archive, const zoxArray<zoxStr>& names, const zoxArray<int32_t>* counts) {
	zoxArchive slots;
	slots.Init();
	for (uint32_t i = 0; i < names.Length(); ++i) {
		slots.AddString(names[i].c_str());
		if (counts) {
			// A missing count is written as 0, so names and counts keep alternating as ReadSlots
			// expects.
			slots.AddValue(i < counts->Length() ? (*counts)[i] : 0);
		}
	}
	archive.AddArchive(slots);
}

// Replaces the lists only when the save holds at least one slot.
void ReadSlots(zoxArchive& archive, zoxArray<zoxStr>& names, zoxArray<int32_t>* counts) {
	zoxArchive slots;
	if (archive.OpenNextChunk(slots) != ARCHIVE_OK) {
		return;
	}
	zoxArray<zoxStr> readNames;
	zoxArray<int32_t> readCounts;
	// Each name adds a count too, 0 if none could be read, so the two lists stay the same length
	// and one index serves both.
	while (const char* name = slots.NextString()) {
		readNames.Add(zoxStr(name));
		if (counts) {
			int32_t count = 0;
			slots.NextValue(count);
			readCounts.Add(count);
		}
	}
	if (readNames.IsEmpty()) {
		return;
	}
	names = readNames;
	if (counts) {
		*counts = readCounts;
	}
}

// A saved current slot: -1 keeps the current weapon; beyond the slots the
// save is damaged and the player loads with none.
void ReadCurrentSlot(zoxArchive& archive, int32_t& current, uint32_t slots, const char* kind) {
	int32_t slot = -1;
	if (!archive.NextValue(slot) || slot < 0) {
		return;
	}
	// With 2 slots the valid values are 0 and 1; a saved 2 is reported and becomes -1. The lists
	// must be restored before this runs, as their length is the limit.
	if (static_cast<uint32_t>(slot) >= slots) {
		zoxPlatform::cApp->Warning("zoxPlayer::Deserialize: current %s weapon slot %i lies beyond the %u slots\n", kind,
			slot, slots);
		current = -1;
		return;
	}
	current = slot;
}

}

zoxPlayer::zoxPlayer() : m_name(DEFAULT_NAME), m_skin(DEFAULT_SKIN) {
	// The delegate keeps this pointer, so the destructor has to unregister it.
	zoxSocialManager::Delegate().Register(zoxSocialEvents::OnUserNameUpdate, this, &zoxPlayer::OnUserNameUpdate);
}

zoxPlayer::~zoxPlayer() {
	zoxSocialManager::Delegate().UnregisterDelegate(zoxSocialEvents::OnUserNameUpdate, this);
}

// Takes the new name only if the event is about this player's user ID and a lobby is joined;
// otherwise m_name stays.
void zoxPlayer::OnUserNameUpdate(uint64_t userID, zoxStr name) {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	if (userID == m_userID && lobby && lobby->getState() == zoxSocialLobby::STATE_JOINED) {
		m_name = name;
	}
}

void zoxPlayer::Init() {
	// The bike link is dropped before Reborn, which flags whatever bike m_pActor holds as reborn.
	m_pActor = nullptr;
	m_pRenderView = nullptr;
	m_cmd.Reset();
	Reborn();
	m_bPresent = false;
	m_bInGame = false;
	m_lastHudStyle = -1;
	m_cmdBuffer.ClearInputs();
}

// Reset must come before GiveDefaultWeapons: it empties the lists and sets the current indices to
// -1, so the default weapons become the current ones.
void zoxPlayer::Reborn() {
	Reset();
	ResetActor();
	GiveDefaultWeapons();
	for (int32_t& banked : m_goldenPowerCell.savedOrbitalAmmo) {
		banked = -1;
	}
	m_goldenPowerCell.timeLeft = 0.0f;
	zoxGameLocal* game = zoxGame::cLocal;
	// Teams are settled only on the simulating machine during play. Without a team mode the player
	// gets -1; with one, a valid team is kept and only a missing one is chosen anew.
	if (game && game->GetCurrentGameState() == GAMESTATE_PLAYLOOP && Simulating()) {
		zoxGameMode* mode = game->GetGameModeObject();
		if (!mode || !mode->TeamGame()) {
			SetTeam(-1, false);
		} else if (m_team < 0 || m_team >= TEAMS) {
			SetTeam(FindBestTeam(), false);
		}
	}
	if (zoxPuppet* bike = m_pActor.Get()) {
		bike->m_stateFlags |= BIKE_REBORN;
	}
	// A value the setting normally does not have, so the next UpdateHudStyle sees a difference and
	// sends the event again.
	m_lastHudStyle = -1;
}

void zoxPlayer::GiveDefaultWeapons() {
	if (const primaryWeaponInfo_s* primary = zoxMorvaneGame::GetDefaultPrimaryWeapon()) {
		GivePrimary(primary->name);
	}
	if (const secondaryWeaponInfo_s* secondary = zoxMorvaneGame::GetDefaultSecondaryWeapon()) {
		GiveSecondary(secondary->name, secondary->initialAmmo);
	}
}

// Needs a bike to be linked already. The pickup counters go back to zero but keep their number,
// which ResizePickupCounters sets.
void zoxPlayer::Ready() {
	zoxAssert(m_pActor.IsValid() && "m_pActor");
	for (int32_t& count : m_pickupCounts) {
		count = 0;
	}
	m_bInGame = true;
}

// Clears what a life collects: power, nitro, weapons, ammunition and orbitals. Name, team, kills
// and pickup counters are left alone. The weapon lists and their current indices are cleared
// together, so no index is left pointing past an empty list.
void zoxPlayer::Reset() {
	m_powerLevel = 0;
	const bool endlessNitro = zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & GAMEFLAG_INFINITE_NITRO);
	m_nitro = endlessNitro ? NITRO_FULL : 0.0f;
	m_nitroReserve = 0.0f;
	m_bWheelOpen = false;
	m_blockedButtons = 0;
	m_iCurrentPrimary = -1;
	m_iCurrentSecondary = -1;
	m_primaryWeapons.Empty();
	m_secondaryWeapons.Empty();
	m_secondaryCounts.Empty();
	m_ammoNames.Empty();
	m_ammoCounts.Empty();
	RemoveAllOrbitals();
}

void zoxPlayer::DisconnectLevel() {
	m_pActor = nullptr;
	m_state = STATE_OUT_OF_LEVEL;
	m_bInGame = false;
	Reset();
	// Commands sent for the level just left must not steer the next one's bike.
	m_cmdBuffer.ClearInputs();
	// The level's objects are disposed of next; nothing may point at them.
	m_voice.LetGoOfSpeaker();
	// The HUD's gauges read the bike's own fields: they go with it.
	zoxGameLocal* game = zoxGame::cLocal;
	// The result is -1 for a player who is not a local client; such a player has no HUD view here
	// to clear.
	const int32_t view = game ? game->GetLocalClientIDFromPlayer(this) : -1;
	if (zoxGame::cHud && view >= 0 && view < zoxHud::VIEW_COUNT) {
		zoxHud::viewHud_s& hud = zoxGame::cHud->GetViewHud(view);
		// Widgets may reach the HUD from their destructors: the list is taken out first.
		zoxArray<zoxHudWidgetPtr> widgets(std::move(hud.m_widgets));
		// The moved-from list is replaced before widgets.Empty() lets the widgets go, so one that
		// reaches the HUD while being destroyed finds a usable, empty list.
		hud.m_widgets = zoxArray<zoxHudWidgetPtr>(zoxHud::WIDGET_GRANULARITY);
		widgets.Empty();
	}
}

// The bike stays linked through m_pActor. Its dead bit makes Tick leave the weapon wheels alone.
void zoxPlayer::HidePuppet() {
	zoxPuppet* bike = m_pActor.Get();
	if (!bike) {
		return;
	}
	bike->m_fShield = 0.0f;
	bike->m_fHull = 0.0f;
	bike->m_stateFlags |= BIKE_DEAD | BIKE_INVULNERABLE;
	bike->m_dwFlags |= zoxActor::FLAG_HIDDEN;
	bike->m_bInPlay = false;
}

void zoxPlayer::UpdatePlayer(int32_t localSlot) {
	m_name = zoxSocial::cSignIn->ProfileName(localSlot);
	m_skin = g_playerSkin.GetString();
	m_userID = zoxSocial::cSignIn->GetUserID(localSlot);
	// The message is given only the player's ID, so the fields are brought up to date before it
	// goes out.
	zoxNetworkMessages::cMessages->UpdatePlayer(m_playerID);
}

void zoxPlayer::SetTeam(int32_t team, bool quiet) {
	m_team = team;
	if (!quiet) {
		zoxNetworkMessages::cMessages->SetTeam(m_playerID, team);
	}
}

// Chooses among the teams that already have players and favours the smallest. A player who is not
// present gets -1. Reborn calls this only when the player has no valid team, so there the player
// does not count itself.
int32_t zoxPlayer::FindBestTeam() {
	if (!m_bPresent) {
		return -1;
	}
	quickTeam_t teams[TEAMS] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = zoxGame::cLocal->GetPlayer(id);
		if (player && player->m_bPresent && player->m_team >= 0 && player->m_team < TEAMS) {
			++teams[player->m_team].players;
		}
	}
	// remove_if moves the teams in use to the front; entries from end onward are leftovers and
	// must not be read.
	quickTeam_t* end = std::remove_if(teams, teams + TEAMS, [](const quickTeam_t& team) { return team.players == 0; });
	const int32_t count = static_cast<int32_t>(end - teams);
	if (count == 0) {
		return 0;
	}
	if (count == 1) {
		// A single team in use gets an opponent: team 0 is answered with 2, and teams 1, 2 and 3
		// with 2, 0 and 2.
		return teams[0].team == 2 ? 0 : 2;
	}
	// Head counts of 2 and 2 are even, so one of the two is drawn at random. With 3, 1 and 1 they
	// are not, and min_element returns the first of the two smallest.
	const bool even = std::all_of(teams, end, [&](const quickTeam_t& team) { return team.players == teams[0].players; });
	if (even) {
		return teams[zoxRand::Uint() % static_cast<uint32_t>(count)].team;
	}
	// What sorting by head count, largest first, leaves last: a team with the fewest.
	return std::min_element(teams, end, [](const quickTeam_t& a, const quickTeam_t& b) { return a.players < b.players; })->team;
}

void zoxPlayer::SetKills(int32_t kills) {
	m_kills = kills;
	// Only the simulating machine reports the total, so a client that sets a count sends nothing
	// back.
	if (Simulating()) {
		zoxNetworkMessages::cMessages->UpdateKill(m_playerID, m_kills);
	}
}

void zoxPlayer::IncKills(int32_t kills) {
	SetKills(m_kills + kills);
}

void zoxPlayer::SetTeamScores(int32_t team, int32_t value) {
	if (team < 0 || team >= TEAMS) {
		return;
	}
	m_teamScores[team] = value;
	if (Simulating()) {
		zoxNetworkMessages::cMessages->UpdateScores();
	}
}

void zoxPlayer::IncTeamScores(int32_t team, int32_t value) {
	// Checked here as well as in SetTeamScores, because the table is read before that function is
	// called.
	if (team < 0 || team >= TEAMS) {
		return;
	}
	SetTeamScores(team, m_teamScores[team] + value);
}

void zoxPlayer::UpdateViewport() {
	const int32_t w = zoxPlatform::cApp->m_iWidth;
	const int32_t h = zoxPlatform::cApp->m_iHeight;
	// The full window is the default and stays in force for a player who is not local, for a
	// single player and for more players than MAX_LOCALPLAYERS.
	m_viewX = 0;
	m_viewY = 0;
	m_viewWidth = w;
	m_viewHeight = h;
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t slot = game ? game->GetLocalClientIDFromPlayer(this) : -1;
	if (slot < 0) {
		return;
	}
	const int32_t players = game->GetNumActiveLocalClients();
	if (players < 2 || players > MAX_LOCALPLAYERS) {
		return;
	}
	switch (players) {
	// Two halves, one above the other: at 1280 by 720 the second player's view starts at y 360 and
	// is 360 high.
	case 2:
		m_viewHeight = h / 2;
		m_viewY = slot == 0 ? 0 : h / 2;
		break;
	// The first player keeps the full width of the top half; slots 1 and 2 share the bottom half,
	// left and right.
	case 3:
		m_viewHeight = h / 2;
		if (slot == 0) {
			break;
		}
		m_viewWidth = w / 2;
		m_viewY = h / 2;
		m_viewX = slot == 2 ? w / 2 : 0;
		break;
	// Column is slot % 2 and row is slot / 2, so slot 3 at 1280 by 720 starts at 640, 360.
	case 4:
		m_viewWidth = w / 2;
		m_viewHeight = h / 2;
		if (slot < 4) {
			m_viewX = (slot % 2) * (w / 2);
			m_viewY = (slot / 2) * (h / 2);
		}
		break;
	// Three columns and two rows, also for five players, which leaves the last cell unused. Slot 4
	// at 1920 by 1080 gets column 1 and row 1, starting at 640, 540.
	case 5:
	case 6:
		m_viewWidth = w / 3;
		m_viewHeight = h / 2;
		if (slot < 6) {
			m_viewX = (slot % 3) * (w / 3);
			m_viewY = (slot / 3) * (h / 2);
		}
		break;
	default: {
		// The centre cell stays empty: the slots go round it.
		static constexpr int32_t cells[MAX_LOCALPLAYERS][2] = {
			{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
		// In a 1920 by 1080 window each cell is 640 by 360, and slot 4 takes cell (2, 1), starting
		// at 1280, 360. Division drops the remainder, so a width of 1280 gives cells of 426 and
		// leaves 2 pixels uncovered at the right.
		m_viewWidth = w / 3;
		m_viewHeight = h / 3;
		m_viewX = cells[slot][0] * (w / 3);
		m_viewY = cells[slot][1] * (h / 3);
		break;
	}
	}
}

void zoxPlayer::UpdateHudStyle() {
	int32_t style = g_hudType.GetInt();
	if (style == m_lastHudStyle) {
		return;
	}
	m_lastHudStyle = style;
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
}

void zoxPlayer::SetToBossBar(zoxMorvaneEnemy* enemy) {
	if (!enemy) {
		return;
	}
	// An enemy takes the first bar if it is vacant, else the second. One already on the first bar
	// is not put on the second too, and when both are taken the enemy gets none.
	if (auto* first = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(m_bossBar)) {
		if (!first->m_pEnemy.IsValid()) {
			first->Activate(enemy);
			return;
		}
		if (first->m_pEnemy.Get() == enemy) {
			return;
		}
	}
	auto* second = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(m_bossBar2);
	if (second && !second->m_pEnemy.IsValid()) {
		second->Activate(enemy);
	}
}

void zoxPlayer::ClearBossBarIfTarget(zoxMorvaneEnemy* enemy) {
	for (const zoxHudWidgetWeakPtr* weak : {&m_bossBar, &m_bossBar2}) {
		auto* bar = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(*weak);
		if (bar && bar->m_pEnemy.Get() == enemy) {
			bar->Release();
		}
	}
}

// Viewport, HUD values, button blocking and orbitals are handled in every state; the wheels and
// the respawn check come after the m_state test and need STATE_ACTIVE.
void zoxPlayer::Tick() {
	m_iTicks += 1;
	UpdateViewport();
	zoxPuppet* bike = m_pActor.Get();
	if (bike) {
		// Fractions are cut off, so a hull of 0.6 shows as 0. Without a bike the last values stay.
		m_hudShield = static_cast<int32_t>(bike->m_fShield);
		m_hudHull = static_cast<int32_t>(bike->m_fHull);
	}
	UpdateHudStyle();
	if (bike) {
		bike->m_dwShipFlags &= ~(SHIP_PRIMARY_FIRED | SHIP_SECONDARY_FIRED | SHIP_ORBITAL_FIRED);
	}
	// A blocked button is taken out of the command while it is held and is unblocked on the first
	// tick it is found released. For action 3 the bit is 8: holding it does nothing, and after one
	// tick without it the next press counts.
	for (int32_t action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
		const uint32_t bit = 1u << action;
		if (!(m_blockedButtons & bit)) {
			continue;
		}
		if (m_cmd.m_buttons & bit) {
			m_cmd.m_buttons = static_cast<uint16_t>(m_cmd.m_buttons & ~bit);
		} else {
			m_blockedButtons &= ~bit;
		}
	}
	UpdateGoldenPowerCellState();
	const uint32_t before = m_cOrbitals.Length();
	// Runs from the end so that a removal does not disturb the indices still to be visited. The
	// test comes before the decrement, so the unsigned index stops after 0.
	for (uint32_t i = m_cOrbitals.Length(); i-- > 0;) {
		if (m_cOrbitals[i].m_ammo <= 0) {
			RemoveOrbital(i);
		}
	}
	// The remaining orbitals are arranged again only if some were removed and some are left.
	if (m_cOrbitals.Length() != before && !m_cOrbitals.IsEmpty()) {
		SetupOrbitalRotation();
	}
	if (m_state != STATE_ACTIVE) {
		return;
	}
	// A dead or locked bike stops the wheels but not the respawn check below, which a dead player
	// depends on.
	if (!bike || !(bike->m_stateFlags & (BIKE_DEAD | BIKE_CONTROLS_LOCKED))) {
		if (zoxGame::cLocal && zoxGame::cLocal->IsClientPlayer(this)) {
			TickWeaponWheels();
		}
	}
	if (zoxGame::cLocal) {
		if (zoxGameMode* mode = zoxGame::cLocal->GetGameModeObject()) {
			mode->CheckRespawn(m_playerID);
		}
	}
}

void zoxPlayer::TickWeaponWheels() {
	m_bWheelOpen = false;
	auto* primary = zoxHudWidget::GetValid<zoxHudQuickSelectWidget>(m_primaryWheel);
	auto* secondary = zoxHudWidget::GetValid<zoxHudQuickSelectWidget>(m_secondaryWheel);
	zoxMorvaneHudPlayerView::weapon_s current;
	auto steer = [this](zoxHudQuickSelectWidget* wheel, zoxHudQuickSelectWidget* other, int32_t action,
					 void (*select)(zoxPlayer*, int32_t)) {
		// While the button is held its wheel is told to open and the other to close. Once it is
		// up, the highlighted entry is selected, -1 meaning none, before the wheel is told to
		// close.
		if (m_cmd.m_buttons & (1u << action)) {
			wheel->Toggle(true);
			if (other) {
				other->Toggle(false);
			}
		} else {
			if (wheel->m_selected != -1) {
				select(this, wheel->m_selected);
			}
			wheel->Toggle(false);
		}
		if (wheel->m_bOpen) {
			m_bWheelOpen = true;
			wheel->ProcessInput(m_cmd);
		}
	};
	// A wheel is steered only if the player has a current weapon of its kind.
	if (primary && zoxMorvaneHudPlayerView::CurrentPrimary(this, current)) {
		steer(primary, secondary, zoxPlayerCmd::ACTION_PRIMARYSELECT, &zoxMorvaneHudPlayerView::SelectPrimary);
	}
	if (secondary && zoxMorvaneHudPlayerView::CurrentSecondary(this, current)) {
		steer(secondary, primary, zoxPlayerCmd::ACTION_SECONDARYSELECT, &zoxMorvaneHudPlayerView::SelectSecondary);
	}
	auto* reticle = zoxHudWidget::GetValid<zoxMorvaneHudReticle>(m_reticle);
	if (primary && secondary && reticle) {
		// Uses the openness and not m_bOpen, so the flag holds for as long as either wheel is
		// partly open.
		reticle->m_bWheelVisible = primary->m_openness > 0.0f || secondary->m_openness > 0.0f;
	}
}

void zoxPlayer::Serialize(zoxArchive& archive) {
	archive.AddValue(m_state);
	const zoxPuppet* bike = m_pActor.Get();
	// The bike is saved as an object ID. A missing bike, or one already asked to be removed, is
	// saved as 0, which Deserialize reads as no bike.
	archive.AddValue(bike && !bike->RemoveRequested() ? zoxSavedObjectId(bike) : 0);
	archive.AddValue(m_playerID);
	archive.AddString(m_name.c_str());
	archive.AddString(m_skin.c_str());
	archive.AddValue(m_powerLevel);
	// The counters go in an archive of their own, so the reader can take values until it runs out
	// without needing a length.
	zoxArchive counts;
	counts.Init();
	for (int32_t count : m_pickupCounts) {
		counts.AddValue(count);
	}
	archive.AddArchive(counts);
	archive.AddValue(m_blockedButtons);
	archive <<= m_voice;
	archive.AddValue(m_nitro);
	archive.AddValue(m_nitroReserve);
	archive <<= m_goldenPowerCell;
	WriteSlots(archive, m_primaryWeapons, nullptr);
	WriteSlots(archive, m_secondaryWeapons, &m_secondaryCounts);
	zoxArchive orbitals;
	orbitals.Init();
	for (const zoxMorvaneOrbitalWeapon& orbital : m_cOrbitals) {
		orbitals.AddValue(orbital.m_angle);
		orbitals.AddValue(orbital.m_ammo);
	}
	archive.AddArchive(orbitals);
	archive.AddValue(static_cast<int32_t>(m_bPresent ? 1 : 0));
	if (SaveVersion() > CHECKPOINT_SAVE_VERSION) {
		archive <<= m_checkpointStatus;
	}
	// Written last because the reader checks these indices against the weapon lists, which must be
	// restored by then.
	archive.AddValue(m_iCurrentPrimary);
	archive.AddValue(m_iCurrentSecondary);
}

void zoxPlayer::Deserialize(zoxArchive& archive) {
	archive.NextValue(m_state);
	int32_t bike = 0;
	if (archive.NextValue(bike) && bike != 0) {
		// Only the address of m_pActor and the saved ID are handed to the lookup here, so the rest
		// of this function must not rely on the bike.
		zoxSaveManager::GetObjectRefLookup<zoxPuppet>().Add(&m_pActor, static_cast<uint32_t>(bike));
	}
	archive.NextValue(m_playerID);
	if (const char* name = archive.NextString()) {
		m_name = name;
	}
	if (const char* skin = archive.NextString()) {
		m_skin = skin;
	}
	archive.NextValue(m_powerLevel);
	zoxArchive counts;
	if (archive.OpenNextChunk(counts) == ARCHIVE_OK && counts.GetBlockCount() > 0) {
		zoxArray<int32_t> read;
		int32_t count = 0;
		while (counts.NextValue(count)) {
			read.Add(count);
		}
		// A save without counters leaves the present ones alone; otherwise the saved list replaces
		// them, length included.
		if (!read.IsEmpty()) {
			m_pickupCounts = read;
		}
	}
	archive.NextValue(m_blockedButtons);
	m_voice >>= archive;
	archive.NextValue(m_nitro);
	archive.NextValue(m_nitroReserve);
	m_goldenPowerCell >>= archive;
	ReadSlots(archive, m_primaryWeapons, nullptr);
	ReadSlots(archive, m_secondaryWeapons, &m_secondaryCounts);
	zoxArchive orbitals;
	if (archive.OpenNextChunk(orbitals) == ARCHIVE_OK) {
		zoxArray<zoxMorvaneOrbitalWeapon> read;
		zoxMorvaneOrbitalWeapon orbital;
		// Every orbital is made of the one definition; the saved angle and
		// ammunition are its own.
		orbital.m_pInfo = zoxMorvaneGame::GetPrimaryWeapon(ORBITAL_WEAPON);
		// An angle without an ammunition value after it ends the loop and is not added.
		while (orbitals.NextValue(orbital.m_angle) && orbitals.NextValue(orbital.m_ammo)) {
			read.Add(orbital);
		}
		if (!read.IsEmpty()) {
			m_cOrbitals = read;
		}
	}
	int32_t present = 0;
	if (archive.NextValue(present)) {
		m_bPresent = present == 1;
	}
	// Must match the test in Serialize: reading a block that was not written would shift the
	// values after it.
	if (SaveVersion() > CHECKPOINT_SAVE_VERSION) {
		m_checkpointStatus >>= archive;
	}
	ReadCurrentSlot(archive, m_iCurrentPrimary, m_primaryWeapons.Length(), "primary");
	ReadCurrentSlot(archive, m_iCurrentSecondary, m_secondaryWeapons.Length(), "secondary");
	m_lastHudStyle = -1;
}

void zoxPlayer::ResizePickupCounters(int32_t count) {
	m_pickupCounts.Empty();
	for (int32_t i = 0; i < count; ++i) {
		m_pickupCounts.Add(0);
	}
}

void zoxPlayer::CountPickup(int32_t number) {
	if (number >= 0 && number < static_cast<int32_t>(m_pickupCounts.Length())) {
		++m_pickupCounts[static_cast<uint32_t>(number)];
	}
}

// Returns false for a weapon already held. The first weapon becomes current; later ones are added
// without switching to them.
bool zoxPlayer::GivePrimary(const zoxStr& name) {
	if (FindName(m_primaryWeapons, name) >= 0) {
		return false;
	}
	m_primaryWeapons.Add(name);
	if (m_iCurrentPrimary < 0) {
		m_iCurrentPrimary = static_cast<int32_t>(m_primaryWeapons.Length()) - 1;
	}
	return true;
}

// A new weapon or a top-up is capped at MAX_SECONDARY_COUNT, and a partial top-up still returns
// true. False means the weapon was already full. The name's index is used for the count, so both
// lists must grow together.
bool zoxPlayer::GiveSecondary(const zoxStr& name, int32_t count) {
	const int32_t index = FindName(m_secondaryWeapons, name);
	if (index < 0) {
		m_secondaryWeapons.Add(name);
		m_secondaryCounts.Add(std::min(count, MAX_SECONDARY_COUNT));
		if (m_iCurrentSecondary < 0) {
			m_iCurrentSecondary = static_cast<int32_t>(m_secondaryWeapons.Length()) - 1;
		}
		return true;
	}
	if (m_secondaryCounts[index] >= MAX_SECONDARY_COUNT) {
		return false;
	}
	m_secondaryCounts[index] = std::min(m_secondaryCounts[index] + count, MAX_SECONDARY_COUNT);
	return true;
}

bool zoxPlayer::UpdatePowerLevel() {
	if (m_powerLevel >= MAX_POWER_LEVEL) {
		return false;
	}
	m_powerLevel = static_cast<uint8_t>(m_powerLevel + 1);
	return true;
}

// This and the three functions below wrap round at the ends. An empty list gives -1, and the
// unnamed bool has no effect.
void zoxPlayer::CycleNextPrimary(bool) {
	m_iCurrentPrimary = Cycle(m_iCurrentPrimary, 1, m_primaryWeapons.Length());
}

void zoxPlayer::CyclePrevPrimary(bool) {
	m_iCurrentPrimary = Cycle(m_iCurrentPrimary, -1, m_primaryWeapons.Length());
}

void zoxPlayer::CycleNextSecondary(bool) {
	m_iCurrentSecondary = Cycle(m_iCurrentSecondary, 1, m_secondaryWeapons.Length());
}

void zoxPlayer::CyclePrevSecondary(bool) {
	m_iCurrentSecondary = Cycle(m_iCurrentSecondary, -1, m_secondaryWeapons.Length());
}

namespace {

// The select slot of a weapon kept by name; -1 for a name no definition has.
template <typename Table>
int32_t SelectSlotOf(Table& table, const zoxStr& name) {
	const auto* info = table.m_weapons.Find(name.c_str());
	return info ? info->selectSlot : -1;
}

template <typename Table>
void CycleToSlot(Table& table, const zoxArray<zoxStr>& names, int32_t& current, int32_t slot) {
	// A player with no current weapon is not given one here. A negative slot is refused because
	// SelectSlotOf returns -1 for unknown names, which would otherwise match.
	if (current < 0 || slot < 0) {
		return;
	}
	// The first held weapon with that slot wins, in the order the weapons were added; without a
	// match the current one stays.
	for (uint32_t i = 0; i < names.Length(); ++i) {
		if (SelectSlotOf(table, names[i]) == slot) {
			current = static_cast<int32_t>(i);
			return;
		}
	}
}

}

void zoxPlayer::CycleToPrimary(int32_t slot, bool) {
	CycleToSlot(g_cPrimWeaponInfo, m_primaryWeapons, m_iCurrentPrimary, slot);
}

void zoxPlayer::CycleToSecondary(int32_t slot, bool) {
	CycleToSlot(g_cSecondaryWeaponInfo, m_secondaryWeapons, m_iCurrentSecondary, slot);
}

int32_t zoxPlayer::CurrentPrimarySlot() const {
	// Returns -1 both for an index outside the list and, through SelectSlotOf, for a name no
	// definition has.
	if (m_iCurrentPrimary < 0 || m_iCurrentPrimary >= static_cast<int32_t>(m_primaryWeapons.Length())) {
		return -1;
	}
	return SelectSlotOf(g_cPrimWeaponInfo, m_primaryWeapons[m_iCurrentPrimary]);
}

int32_t zoxPlayer::CurrentSecondarySlot() const {
	if (m_iCurrentSecondary < 0 || m_iCurrentSecondary >= static_cast<int32_t>(m_secondaryWeapons.Length())) {
		return -1;
	}
	return SelectSlotOf(g_cSecondaryWeaponInfo, m_secondaryWeapons[m_iCurrentSecondary]);
}
