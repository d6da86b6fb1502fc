/*
 * Keeps a player's record through levels, rebirths and saves, and drives it once per tick. Init
 * and Reborn rebuild the weapon slots through Reset and then hand out the default weapons;
 * DisconnectLevel resets too but hands out none, so code here must accept a missing current
 * weapon. Tick runs in a fixed order: viewport and HUD values, blocked buttons, weapon cooling,
 * spent orbitals, weapon wheels, firing, respawn. Current weapons are pointers into the slot
 * arrays, so whatever replaces the arrays must set these pointers again. Serialize and Deserialize
 * handle the same fields in the same order. Scores, teams and names go out through the network
 * messages.
 */
#include "game/player/zoxPlayer.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/hud/zoxHud.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/hud/zoxHudQuickSelectWidget.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/hud/zoxMorvaneHudQel.h"
#include "game/hud/zoxMorvaneHudReticle.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/hud/zoxMorvaneHudTriggerMsg.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

static_assert(zoxPlayer::TEAMS == gameSession_s::TEAMS, "the session keeps a score per team");

// The scores live in the session and not in the player, so all records read and change the same
// array.
zoxPlayer::teamScores_t& zoxPlayer::TeamScores() {
	return zoxGame::Session().teamScores;
}

// The bike's spawn reads the skin through its owner.
zoxCvar g_playerSkin("g_playerSkin", CVF_STRING | CVF_CONFIG, zoxPlayer::DEFAULT_SKIN, "Player character definition to use");

namespace {

// UpdateHudStyle compares this on each tick, so a new value takes effect without a restart.
zoxCvar g_hudType("g_hudType", CVF_INT | CVF_CONFIG, "0", "Specifies a hud style");

// Bits of the bike's state word this record reads and sets.
constexpr uint32_t BIKE_DEAD = 0x4;
constexpr uint32_t BIKE_INVULNERABLE = 0x8;
constexpr uint32_t BIKE_FLOAT_CAMERA = 0x20;
// While this bit or BIKE_DEAD is set, Tick skips the weapon wheels and all firing.
constexpr uint32_t BIKE_CONTROLS_LOCKED = 0x800;
constexpr uint32_t BIKE_REBORN = 0x4000;
// Bits of the bike flags word that last one tick.
constexpr uint32_t BIKE_PRIMARY_FIRED = 0x8;
constexpr uint32_t BIKE_SECONDARY_FIRED = 0x10;
constexpr uint32_t BIKE_ORBITAL_FIRED = 0x10000;

// The setting's skin, when this data pack defines it. An unknown one would end
// the round at the bike's next spawn: the default rider stands in, as for a
// peer's, and the setting is kept for a pack that has it. While no skins are
// loaded at all there is nothing to check against.
zoxStr OwnSkin() {
	zoxStr wanted = g_playerSkin.GetString();
	if (zoxMorvaneGame::GetPlayerSkin(wanted.c_str()) != nullptr ||
		zoxMorvaneGame::GetPlayerSkin(zoxPlayer::DEFAULT_SKIN) == nullptr) {
		return wanted;
	}
	zoxPlatform::cApp->Warning(
		"The skin '%s' (g_playerSkin) is not defined; using %s\n", wanted.c_str(), zoxPlayer::DEFAULT_SKIN);
	return zoxStr(zoxPlayer::DEFAULT_SKIN);
}

// Works only in the play loop, in a mode that allows cheats, and on the first local player's bike;
// otherwise it returns without a message.
void FloatCamCommand() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return;
	}
	zoxGameMode* mode = game->GetGameModeObject();
	if (!mode || !mode->CheatsAllowed()) {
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

// Returns 0 without a save manager, which the callers treat as a save too old to hold the
// checkpoint status. The cast is unchecked: the manager must be a zoxSaveManagerLocal.
uint32_t SaveVersion() {
	auto* saves = static_cast<zoxSaveManagerLocal*>(zoxGame::cSaveManager);
	return saves ? saves->GetSaveVersion() : 0;
}

// The slots' chunks: one nested archive per list, each slot a nested
// archive of its own.
template <typename W>
void WriteSlots(zoxArchive& archive, zoxArray<W>& slots) {
	zoxArchive list;
	list.Init();
	for (W& slot : slots) {
		zoxArchive one;
		one.Init();
		slot.Serialize(one);
		list.AddArchive(one);
	}
	// Added even when there are no slots, so the reader finds a chunk at this position and the
	// values after it stay in step.
	archive.AddArchive(list);
}

// Replaces the slots only when the save holds at least one. Every loaded
// slot belongs to this player and draws on its pools.
template <typename W>
bool ReadSlots(zoxArchive& archive, zoxArray<W>& slots, zoxPlayer& player) {
	zoxArchive list;
	if (archive.OpenNextChunk(list) != ARCHIVE_OK || list.GetBlockCount() == 0) {
		return false;
	}
	// From here, pointers into the old slots are dead. Deserialize therefore notes the current
	// weapons as indexes before calling.
	slots.Empty();
	zoxArchive one;
	while (list.OpenNextChunk(one) == ARCHIVE_OK) {
		// Adding may move the slots read so far, so no pointer to a slot may be kept until the
		// loop is done.
		W& slot = slots.Add(W());
		slot.Deserialize(one, &player);
		if constexpr (std::is_base_of_v<zoxMorvanePrimaryWeapon, W>) {
			if (slot.m_bOwned && slot.m_pPlayer != &player) {
				// Must be read before the pool pointer is cleared, because a primary's count lives
				// in the pool of the player the slot was loaded for.
				const int32_t count = slot.Ammo();
				slot.m_pPlayer = &player;
				slot.m_pAmmo = nullptr;
				if (slot.m_pInfo != nullptr && slot.m_pInfo->ammo != nullptr) {
					// Moves the weapon to this player's own pool. Slots that share a pool write
					// the same entry, so the last one read decides its count.
					slot.m_pAmmo = &player.m_ammo.FindAdd(slot.m_pInfo->ammo);
					*slot.m_pAmmo = count;
				}
			}
		} else if (slot.m_bOwned) {
			// A secondary carries its count in the slot, so changing the owner is enough.
			slot.m_pPlayer = &player;
		}
	}
	return true;
}

// A saved current slot: -1 keeps the current weapon; beyond the slots the
// save is damaged and the player loads with none.
template <typename W>
void ReadCurrentSlot(zoxArchive& archive, W*& current, zoxArray<W>& slots, const char* kind) {
	int32_t slot = -1;
	if (!archive.NextValue(slot) || slot < 0) {
		return;
	}
	if (static_cast<uint32_t>(slot) >= slots.Length()) {
		zoxPlatform::cApp->Warning("zoxPlayer::Deserialize: current %s weapon slot %i lies beyond the %u slots\n", kind,
			slot, slots.Length());
		current = nullptr;
		return;
	}
	// The saved number is a selectSlot, and it serves as an index because GivePrimary and
	// GiveSecondary put a weapon at exactly that index.
	current = &slots[static_cast<uint32_t>(slot)];
}

template <typename W>
int32_t CurrentSlot(const W* current) {
	return current != nullptr && current->m_pInfo != nullptr ? current->m_pInfo->selectSlot : -1;
}

}

zoxPlayer::zoxPlayer() : m_name(DEFAULT_NAME), m_skin(DEFAULT_SKIN) {
	zoxSocialManager::Delegate().Register(zoxSocialEvents::OnUserNameUpdate, this, &zoxPlayer::OnUserNameUpdate);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTriggerMessage, this, &zoxPlayer::OnTriggerMessage);
}

// Both delegates were given this object's address, so it must be withdrawn before the object goes,
// or the next event would call into freed memory.
zoxPlayer::~zoxPlayer() {
	zoxSocialManager::Delegate().UnregisterDelegate(zoxSocialEvents::OnUserNameUpdate, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTriggerMessage, this);
}

// The event reaches each registered player, so the test singles out a local one who is active, has
// a bike and has the message widget.
void zoxPlayer::OnTriggerMessage(const char* text) {
	if (!m_pActor || m_state != STATE_ACTIVE || !m_pTriggerMsg || !zoxGame::cLocal ||
		!zoxGame::cLocal->IsClientPlayer(this)) {
		return;
	}
	m_pTriggerMsg->SetMessage(text);
}

// Name changes of other users arrive here too and are dropped by the ID test. Outside a joined
// lobby the stored name stays as it is.
void zoxPlayer::OnUserNameUpdate(uint64_t userID, zoxStr name) {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	if (userID == m_userID && lobby && lobby->getState() == zoxSocialLobby::STATE_JOINED) {
		m_name = name;
	}
}

// The bike is let go before Reborn runs, so that a bike of an earlier level is not marked as
// reborn.
void zoxPlayer::Init() {
	m_pActor = nullptr;
	m_pRenderView = nullptr;
	m_cmd.Reset();
	Reborn();
	m_bPresent = false;
	m_bInGame = false;
	m_lastHudStyle = -1;
	m_cmdBuffer.ClearInputs();
}

void zoxPlayer::Reborn() {
	Reset();
	ResetActor();
	// Must follow Reset: GivePrimary and GiveSecondary refuse a slot index that does not exist
	// yet.
	GiveDefaultWeapons();
	for (int32_t& banked : m_goldenPowerCell.savedOrbitalAmmo) {
		banked = -1;
	}
	m_goldenPowerCell.timeLeft = 0.0f;
	zoxGameLocal* game = zoxGame::cLocal;
	// Teams are settled only by the simulating side and only during play. Without a team mode the
	// team becomes -1; in one, a valid team survives the rebirth and only a player without one is
	// assigned.
	if (game && game->GetCurrentGameState() == GAMESTATE_PLAYLOOP && zoxNetwork::SimulatesHere()) {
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
	// A value the setting does not normally hold makes the next UpdateHudStyle send its event
	// again.
	m_lastHudStyle = -1;
}

// The primary starts with a full pool, while the secondary starts with its definition's initial
// count, capped at its maximum. If a definition is missing, the current weapon of that kind stays
// null.
void zoxPlayer::GiveDefaultWeapons() {
	if (const primaryWeaponInfo_s* primary = zoxMorvaneGame::GetDefaultPrimaryWeapon()) {
		GivePrimary(primary->name);
	}
	if (const secondaryWeaponInfo_s* secondary = zoxMorvaneGame::GetDefaultSecondaryWeapon()) {
		GiveSecondary(secondary->name, secondary->initialAmmo);
	}
}

void zoxPlayer::Ready() {
	// The bike must have been attached before the player is declared in the game.
	zoxAssert(m_pActor.IsValid() && "m_pActor");
	for (int32_t& count : m_pickupCounts) {
		count = 0;
	}
	m_bInGame = true;
}

void zoxPlayer::Reset() {
	m_powerLevel = 0;
	const bool endlessNitro = zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & zoxPuppet::GAMEFLAG_INFINITE_NITRO);
	m_nitro = endlessNitro ? NITRO_FULL : 0.0f;
	m_nitroReserve = 0.0f;
	m_bWheelOpen = false;
	m_blockedButtons = 0;
	// Cleared along with the arrays they point into. They stay null until a weapon is given or
	// loaded.
	m_pCurrentPrimary = nullptr;
	m_pCurrentSecondary = nullptr;
	m_primaries.Empty();
	m_secondaries.Empty();
	m_ammo.Empty();
	RemoveAllOrbitals();
	// The slots never move after this: current weapons and pools point into them.
	const int32_t primaries = zoxMorvaneGame::GetTotalPrimaryWeaponSlots();
	// The new slots are not owned and have no definition. Their number comes from the weapon
	// definitions, so that each valid selectSlot has a place.
	for (int32_t i = 0; i < primaries; ++i) {
		m_primaries.Add(zoxMorvanePrimaryWeapon());
	}
	const int32_t secondaries = zoxMorvaneGame::GetTotalSecondaryWeaponSlots();
	for (int32_t i = 0; i < secondaries; ++i) {
		m_secondaries.Add(zoxMorvaneSecondaryWeapon());
	}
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
	// The HUD's gauges read the bike's own fields: they leave play with it,
	// parked for the view's next HUD, and the player lets go of them.
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t view = game ? game->GetLocalClientIDFromPlayer(this) : -1;
	if (zoxGame::cHud && view >= 0 && view < zoxHud::VIEW_COUNT) {
		// The view's list must still hold the widgets here, because the player's references are
		// matched against it; hence this comes before Park.
		ForgetHudWidgets(zoxGame::cHud->GetViewHud(view).m_widgets);
		zoxGame::cHud->Park(view);
	}
}

// Drops only the references whose widget is in the given list; one that already points at another
// HUD's widget survives.
void zoxPlayer::ForgetHudWidgets(const zoxArray<zoxHudWidgetPtr>& widgets) {
	auto leaving = [&widgets](const zoxHudWidget* widget) {
		for (const zoxHudWidgetPtr& held : widgets) {
			if (held.Get() == widget) {
				return true;
			}
		}
		return false;
	};
	for (zoxHudWidgetWeakPtr* reference : {&m_topMsg, &m_flash, &m_reticle, &m_shieldBarWidget, &m_hullBarWidget,
			 &m_primaryWheel, &m_secondaryWheel, &m_qelPlayerBars, &m_qelWeapons, &m_modeWidget, &m_pScoreboard,
			 &m_bossBar, &m_bossBar2}) {
		const zoxHudWidgetPtr held = reference->Lock();
		if (held.IsValid() && leaving(held.Get())) {
			reference->Reset();
		}
	}
	// The plain pointers are only compared by address and not followed, so the test works whatever
	// state the widget is in.
	if (m_pTopMsg && leaving(m_pTopMsg)) {
		m_pTopMsg = nullptr;
	}
	if (m_pTriggerMsg && leaving(m_pTriggerMsg)) {
		m_pTriggerMsg = nullptr;
	}
}

// Takes the bike out of play without removing it: m_pActor still points at it. The dead bit is
// what makes Tick skip its weapons.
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
	m_skin = OwnSkin();
	m_userID = zoxSocial::cSignIn->GetUserID(localSlot);
	// Sent last, since the message is given only the player's ID and the name, skin and user ID
	// must be up to date by then.
	zoxNetworkMessages::cMessages->UpdatePlayer(m_playerID);
}

// The team is stored without a range check, and -1 means no team. A quiet call changes only this
// machine's record.
void zoxPlayer::SetTeam(int32_t team, bool quiet) {
	m_team = team;
	if (!quiet) {
		zoxNetworkMessages::cMessages->SetTeam(m_playerID, team);
	}
}

// Picks a team for a player who has none. Heads are counted among present players and empty teams
// are dropped, so once two teams are occupied only occupied ones are candidates. With 3, 0, 2 and
// 0 players, teams 0 and 2 remain and team 2 is chosen.
int32_t zoxPlayer::FindBestTeam() {
	if (!m_bPresent) {
		return -1;
	}
	// Each entry carries its team number, because removing the empty teams shifts the entries and
	// the index stops matching.
	quickTeam_t teams[TEAMS] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = zoxGame::cLocal->GetPlayer(id);
		if (player && player->m_bPresent && player->m_team >= 0 && player->m_team < TEAMS) {
			++teams[player->m_team].players;
		}
	}
	quickTeam_t* end = std::remove_if(teams, teams + TEAMS, [](const quickTeam_t& team) { return team.players == 0; });
	const int32_t count = static_cast<int32_t>(end - teams);
	if (count == 0) {
		return 0;
	}
	if (count == 1) {
		// A lone occupied team needs an opponent: team 2 gets team 0, and any other gets team 2.
		return teams[0].team == 2 ? 0 : 2;
	}
	const bool even = std::all_of(teams, end, [&](const quickTeam_t& team) { return team.players == teams[0].players; });
	// With equal counts, such as 2 and 2, the pick is random, so the lowest team number is not
	// favoured.
	if (even) {
		return teams[zoxRand::Uint() % static_cast<uint32_t>(count)].team;
	}
	// What sorting by head count, largest first, leaves last: a team with the fewest.
	return std::min_element(teams, end, [](const quickTeam_t& a, const quickTeam_t& b) { return a.players < b.players; })->team;
}

void zoxPlayer::SetKills(int32_t kills) {
	m_kills = kills;
	if (zoxNetwork::SimulatesHere()) {
		zoxNetworkMessages::cMessages->UpdateKill(m_playerID, m_kills);
	}
}

// Goes through SetKills so that the simulating side also sends the new count.
void zoxPlayer::IncKills(int32_t kills) {
	SetKills(m_kills + kills);
}

void zoxPlayer::SetTeamScores(int32_t team, int32_t value) {
	if (team < 0 || team >= TEAMS) {
		return;
	}
	TeamScores()[team] = value;
	if (zoxNetwork::SimulatesHere()) {
		zoxNetworkMessages::cMessages->UpdateScores();
	}
}

void zoxPlayer::IncTeamScores(int32_t team, int32_t value) {
	// SetTeamScores checks the range too, but the old score is read before that call, so the check
	// is needed here as well.
	if (team < 0 || team >= TEAMS) {
		return;
	}
	SetTeamScores(team, TeamScores()[team] + value);
}

// Starts from the full screen, which stays in force for a player who is not local and when there
// is only one local player. The layouts divide in whole pixels: a width of 1000 split in three
// gives 333 each and leaves one column unused.
void zoxPlayer::UpdateViewport() {
	const int32_t w = zoxPlatform::cApp->m_iWidth;
	const int32_t h = zoxPlatform::cApp->m_iHeight;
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
	case 2:
		m_viewHeight = h / 2;
		m_viewY = slot == 0 ? 0 : h / 2;
		break;
	case 3:
		m_viewHeight = h / 2;
		if (slot == 0) {
			// The first player keeps the full width of the upper half. At 1920 by 1080, slot 1
			// gets the lower left 960 by 540 and slot 2 the same size at x 960, y 540.
			break;
		}
		m_viewWidth = w / 2;
		m_viewY = h / 2;
		m_viewX = slot == 2 ? w / 2 : 0;
		break;
	case 4:
		m_viewWidth = w / 2;
		m_viewHeight = h / 2;
		if (slot < 4) {
			// The remainder gives the column and the quotient the row: slot 3 is at column 1, row
			// 1, the lower right quarter.
			m_viewX = (slot % 2) * (w / 2);
			m_viewY = (slot / 2) * (h / 2);
		}
		break;
	case 5:
	case 6:
		m_viewWidth = w / 3;
		m_viewHeight = h / 2;
		if (slot < 6) {
			// Three columns by two rows. At 1920 by 1080, slot 4 has column 4 % 3 = 1 and row 4 /
			// 3 = 1, so it starts at 640, 540.
			m_viewX = (slot % 3) * (w / 3);
			m_viewY = (slot / 3) * (h / 2);
		}
		break;
	default: {
		// The centre cell stays empty: the slots go round it.
		static constexpr int32_t cells[MAX_LOCALPLAYERS][2] = {
			{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
		m_viewWidth = w / 3;
		m_viewHeight = h / 3;
		// At 1920 by 1080 a cell is 640 by 360, and slot 4 takes cell {2, 1}, which starts at
		// 1280, 360.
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

// A bar without a valid foe counts as free. The first bar is preferred, a foe already on it is
// left alone, and the second takes the next foe. When both are occupied the call does nothing.
void zoxPlayer::SetToBossBar(zoxMorvaneFoe* enemy) {
	if (!enemy) {
		return;
	}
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

// Both bars are checked, since one foe may be shown on either.
void zoxPlayer::ClearBossBarIfTarget(zoxMorvaneFoe* enemy) {
	for (const zoxHudWidgetWeakPtr* weak : {&m_bossBar, &m_bossBar2}) {
		auto* bar = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(*weak);
		if (bar && bar->m_pEnemy.Get() == enemy) {
			bar->Release();
		}
	}
}

void zoxPlayer::Tick() {
	m_iTicks += 1;
	UpdateViewport();
	zoxPuppet* bike = m_pActor.Get();
	if (bike) {
		// The cast cuts off the fraction, so a shield of 0.9 shows as 0. Without a bike the last
		// values stay.
		m_hudShield = static_cast<int32_t>(bike->m_fShield);
		m_hudHull = static_cast<int32_t>(bike->m_fHull);
	}
	UpdateHudStyle();
	if (bike) {
		// Cleared before anything below can fire, so a bit set by this tick's shots stays readable
		// until the next tick.
		bike->m_dwShipFlags &= ~(BIKE_PRIMARY_FIRED | BIKE_SECONDARY_FIRED | BIKE_ORBITAL_FIRED);
	}
	// A blocked button is hidden from the code below while it is held, and unblocked on the first
	// tick it is up. A fire button held for three more ticks does nothing in any of them; after
	// its release, the next press works again. This has to run before the wheels and the firing
	// read the buttons.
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
	// All slots are updated, not just the current one, so weapons that are put away keep cooling
	// and running down their refire delay. This also happens while the player is not active.
	for (zoxMorvanePrimaryWeapon& slot : m_primaries) {
		slot.Update();
	}
	for (zoxMorvaneSecondaryWeapon& slot : m_secondaries) {
		slot.Update();
	}
	for (zoxMorvaneOrbitalWeapon& orbital : m_cOrbitals) {
		orbital.Update();
	}
	UpdateGoldenPowerCellState();
	const uint32_t before = m_cOrbitals.Length();
	// Runs backwards so that a removal does not shift guns still to be checked. It comes before
	// the firing, so an orbital that spends its last round in this tick is removed in the next.
	for (uint32_t i = m_cOrbitals.Length(); i-- > 0;) {
		if (m_cOrbitals[i].m_ammo <= 0) {
			RemoveOrbital(i);
		}
	}
	if (m_cOrbitals.Length() != before && !m_cOrbitals.IsEmpty()) {
		SetupOrbitalRotation();
	}
	if (m_state != STATE_ACTIVE) {
		return;
	}
	if (!bike || !(bike->m_stateFlags & (BIKE_DEAD | BIKE_CONTROLS_LOCKED))) {
		if (zoxGame::cLocal && zoxGame::cLocal->IsClientPlayer(this)) {
			// Comes before the firing, so a weapon chosen on the wheel in this tick is the one
			// that fires.
			TickWeaponWheels();
		}
		if (m_cmd.m_buttons & (1u << zoxPlayerCmd::ACTION_FIREPRIMARY)) {
			if (m_pCurrentPrimary != nullptr) {
				m_pCurrentPrimary->FireWeapon();
			}
			// The orbitals share the primary fire button and fire even when there is no current
			// primary.
			for (zoxMorvaneOrbitalWeapon& orbital : m_cOrbitals) {
				orbital.FireWeapon();
			}
		} else if (m_pCurrentPrimary != nullptr && m_pCurrentPrimary->m_charge > 0.0f) {
			// Letting go of a charged weapon fires it.
			m_pCurrentPrimary->FireWeapon();
		}
		if ((m_cmd.m_buttons & (1u << zoxPlayerCmd::ACTION_FIRESECONDARY)) && m_pCurrentSecondary != nullptr) {
			m_pCurrentSecondary->FireWeapon();
		}
	}
	// Stands outside the block above because a dead bike skips that block and still has to reach
	// the respawn check.
	if (zoxGame::cLocal) {
		if (zoxGameMode* mode = zoxGame::cLocal->GetGameModeObject()) {
			mode->CheckRespawn(m_playerID);
		}
	}
}

// Holding a select button opens its wheel and closes the other; letting go applies the marked
// entry. With both buttons held, the secondary wheel wins because it is handled last and closes
// the primary one.
void zoxPlayer::TickWeaponWheels() {
	m_bWheelOpen = false;
	auto* primary = zoxHudWidget::GetValid<zoxHudQuickSelectWidget>(m_primaryWheel);
	auto* secondary = zoxHudWidget::GetValid<zoxHudQuickSelectWidget>(m_secondaryWheel);
	zoxMorvaneHudPlayerView::weapon_s current;
	auto steer = [this](zoxHudQuickSelectWidget* wheel, zoxHudQuickSelectWidget* other, int32_t action,
					 void (*select)(zoxMorvaneHudRider*, int32_t)) {
		if (m_cmd.m_buttons & (1u << action)) {
			wheel->Toggle(true);
			if (other) {
				other->Toggle(false);
			}
		} else {
			// The marked entry is read before the wheel is closed; -1 means nothing was marked and
			// the weapon stays.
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
	if (primary && zoxMorvaneHudPlayerView::CurrentPrimary(this, current)) {
		steer(primary, secondary, zoxPlayerCmd::ACTION_PRIMARYSELECT, &zoxMorvaneHudPlayerView::SelectPrimary);
	}
	if (secondary && zoxMorvaneHudPlayerView::CurrentSecondary(this, current)) {
		steer(secondary, primary, zoxPlayerCmd::ACTION_SECONDARYSELECT, &zoxMorvaneHudPlayerView::SelectSecondary);
	}
	auto* reticle = zoxHudWidget::GetValid<zoxMorvaneHudReticle>(m_reticle);
	if (primary && secondary && reticle) {
		// Uses the openness and not the open flag, so the reticle is told of a wheel for as long
		// as it is even partly open.
		reticle->m_bWheelVisible = primary->m_openness > 0.0f || secondary->m_openness > 0.0f;
	}
}

// The order of the values is the save format: Deserialize reads them one after another, so a
// change here needs the same change there.
void zoxPlayer::Serialize(zoxArchive& archive) {
	archive.AddValue(m_state);
	const zoxPuppet* bike = m_pActor.Get();
	// The bike is stored as an object ID. With no bike, or one already due for removal, 0 is
	// written and the load leaves m_pActor alone.
	archive.AddValue(bike && !bike->RemoveRequested() ? zoxSavedObjectId(bike) : 0);
	archive.AddValue(m_playerID);
	archive.AddString(m_name.c_str());
	archive.AddString(m_skin.c_str());
	archive.AddValue(m_powerLevel);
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
	WriteSlots(archive, m_primaries);
	WriteSlots(archive, m_secondaries);
	WriteSlots(archive, m_cOrbitals);
	archive.AddValue(static_cast<int32_t>(m_bPresent ? 1 : 0));
	// The same test guards the read. If the two differed, the current slots after it would be read
	// from the wrong place.
	if (SaveVersion() > CHECKPOINT_SAVE_VERSION) {
		archive <<= m_checkpointStatus;
	}
	archive.AddValue(CurrentSlot(m_pCurrentPrimary));
	archive.AddValue(CurrentSlot(m_pCurrentSecondary));
}

void zoxPlayer::Deserialize(zoxArchive& archive) {
	archive.NextValue(m_state);
	int32_t bike = 0;
	if (archive.NextValue(bike) && bike != 0) {
		// The pointer is only registered here with its saved ID, to be filled in by the lookup, so
		// m_pActor must not be relied on in this function.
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
	// Missing or empty counters leave the present ones in place. Otherwise the save also decides
	// how many there are.
	if (archive.OpenNextChunk(counts) == ARCHIVE_OK && counts.GetBlockCount() > 0) {
		zoxArray<int32_t> read;
		int32_t count = 0;
		while (counts.NextValue(count)) {
			read.Add(count);
		}
		if (!read.IsEmpty()) {
			m_pickupCounts = read;
		}
	}
	archive.NextValue(m_blockedButtons);
	m_voice >>= archive;
	archive.NextValue(m_nitro);
	archive.NextValue(m_nitroReserve);
	m_goldenPowerCell >>= archive;
	// Loaded slots replace the arrays: a current weapon stays at its index.
	const int32_t primary = m_pCurrentPrimary != nullptr ? static_cast<int32_t>(m_pCurrentPrimary - m_primaries.Data()) : -1;
	const int32_t secondary =
		m_pCurrentSecondary != nullptr ? static_cast<int32_t>(m_pCurrentSecondary - m_secondaries.Data()) : -1;
	if (ReadSlots(archive, m_primaries, *this)) {
		// The save may hold fewer slots than before: index 6 in a list of 5 gives no current
		// weapon instead of a pointer past the end.
		m_pCurrentPrimary = primary >= 0 && static_cast<uint32_t>(primary) < m_primaries.Length()
			? &m_primaries[static_cast<uint32_t>(primary)]
			: nullptr;
	}
	if (ReadSlots(archive, m_secondaries, *this)) {
		m_pCurrentSecondary = secondary >= 0 && static_cast<uint32_t>(secondary) < m_secondaries.Length()
			? &m_secondaries[static_cast<uint32_t>(secondary)]
			: nullptr;
	}
	ReadSlots(archive, m_cOrbitals, *this);
	int32_t present = 0;
	if (archive.NextValue(present)) {
		m_bPresent = present == 1;
	}
	if (SaveVersion() > CHECKPOINT_SAVE_VERSION) {
		m_checkpointStatus >>= archive;
	}
	// Read after the slots because it points into them. A saved slot of 0 or more overrides the
	// index carried over above.
	ReadCurrentSlot(archive, m_pCurrentPrimary, m_primaries, "primary");
	ReadCurrentSlot(archive, m_pCurrentSecondary, m_secondaries, "secondary");
	m_lastHudStyle = -1;
}

bool zoxPlayer::ClientBikeAlive() {
	const zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0);
	return player != nullptr && player->m_pActor.IsValid() && player->m_pActor->m_deathState == 0;
}

// Covers only the first local player. Without one, the chunk is left as it was handed in.
void zoxPlayer::SaveClient(zoxArchive& chunk) {
	if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0)) {
		player->Serialize(chunk);
	}
}

void zoxPlayer::LoadClient(zoxArchive& chunk) {
	if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0)) {
		player->Deserialize(chunk);
	}
}

void zoxPlayer::DropClientBike() {
	if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0)) {
		player->m_pActor = nullptr;
	}
}

int32_t zoxPlayer::CurrentPrimarySlot() const {
	return CurrentSlot(m_pCurrentPrimary);
}

int32_t zoxPlayer::CurrentSecondarySlot() const {
	return CurrentSlot(m_pCurrentSecondary);
}

// Sets how many counters there are and discards the old counts; Ready later zeroes them but keeps
// their number.
void zoxPlayer::ResizePickupCounters(int32_t count) {
	m_pickupCounts.Empty();
	for (int32_t i = 0; i < count; ++i) {
		m_pickupCounts.Add(0);
	}
}

zoxMorvaneBike* zoxPlayer::Bike() const {
	return m_pActor.Get();
}

// Numbers outside the counters are ignored, so nothing is counted until ResizePickupCounters or a
// load has made room.
void zoxPlayer::CountPickup(int32_t number) {
	if (number >= 0 && number < static_cast<int32_t>(m_pickupCounts.Length())) {
		++m_pickupCounts[static_cast<uint32_t>(number)];
	}
}

// Raises the level by one and returns false once the maximum is reached, leaving it unchanged.
// Reset puts it back to 0.
bool zoxPlayer::UpdatePowerLevel() {
	if (m_powerLevel >= MAX_POWER_LEVEL) {
		return false;
	}
	m_powerLevel = static_cast<uint8_t>(m_powerLevel + 1);
	return true;
}
