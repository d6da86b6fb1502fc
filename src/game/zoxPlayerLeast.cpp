// The least form of the player until the player and bike exist in full.
#include "game/zoxPlayer.h"

#include "core/zoxArchive.h"
#include "game/zoxPuppet.h"
#include "game/zoxSaveManager.h"
#include "game/zoxGameLocal.h"
#include "math/zoxRand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

zoxPlayer::zoxPlayer() = default;

// The counter block comes from calloc, so free releases it, and a null pointer is harmless.
// Copying is deleted, so no second player can free the same block.
zoxPlayer::~zoxPlayer() {
	std::free(m_pPickupCounters);
}

// Assigning fresh commands also zeroes the held times and stick axes, which zoxPlayerCmd::Reset
// leaves alone. Name, weapons, counts and pickup counters survive this call; Ready zeroes the
// counters.
void zoxPlayer::Init() {
	m_cmd = zoxPlayerCmd();
	m_prevCmd = zoxPlayerCmd();
	m_iState = STATE_FREE;
	m_bInGame = false;
	m_pPuppet = nullptr;
	m_iTeam = -1;
	m_iLocalClient = -1;
}

void zoxPlayer::Ready() {
	m_bInGame = true;
	if (m_pPickupCounters) {
		std::memset(m_pPickupCounters, 0, sizeof(uint32_t) * static_cast<size_t>(m_iPickupCounterCount));
	}
}

// The old counts are lost on each call. A count of 0 or less, or a failed allocation, leaves a
// null pointer with length 0, so the range test in CountPickup also keeps it off the null pointer.
void zoxPlayer::ResizePickupCounters(int32_t count) {
	std::free(m_pPickupCounters);
	m_pPickupCounters = nullptr;
	m_iPickupCounterCount = 0;
	if (count > 0) {
		m_pPickupCounters = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint32_t)));
		m_iPickupCounterCount = m_pPickupCounters ? count : 0;
	}
}

void zoxPlayer::CountPickup(int32_t number) {
	if (number >= 0 && number < m_iPickupCounterCount) {
		++m_pPickupCounters[number];
	}
}

void zoxPlayer::UpdatePlayer(int32_t local) {
	m_iLocalClient = local;
}

// The reference stays, so the player still reaches its bike afterwards, unlike after
// DisconnectLevel.
void zoxPlayer::HidePuppet() {
	if (m_pPuppet) {
		m_pPuppet->m_bInPlay = false;
	}
}

// Gives up less than Init: state, team, local client and commands stay as they were.
void zoxPlayer::DisconnectLevel() {
	m_bInGame = false;
	m_pPuppet = nullptr;
	// The level's objects are disposed of next; nothing may point at them.
	m_bikerVoice.LetGoOfSpeaker();
}

namespace {

int32_t FindName(const zoxArray<zoxStr>& names, const zoxStr& name) {
	for (uint32_t i = 0; i < names.Length(); ++i) {
		if (names[i] == name) {
			return static_cast<int32_t>(i);
		}
	}
	return -1;
}

// The second remainder is needed because % keeps the sign of a negative left side: from 0 with
// step -1 and 3 entries, -1 % 3 is -1, plus 3 is 2, the last entry. An empty list returns 0 before
// the division by zero.
int32_t Cycle(int32_t current, int32_t step, uint32_t count) {
	if (count == 0) {
		return 0;
	}
	const int32_t size = static_cast<int32_t>(count);
	return ((current + step) % size + size) % size;
}

}

bool zoxPlayer::GivePrimary(const zoxStr& name) {
	if (FindName(m_primaryWeapons, name) >= 0) {
		return false;
	}
	m_primaryWeapons.Add(name);
	return true;
}

// Names and counts share an index, so both arrays must grow together. A hold that is not yet full
// takes the give and loses the excess: 15 held plus 10 becomes 20, and the answer is still true.
bool zoxPlayer::GiveSecondary(const zoxStr& name, int32_t count) {
	const int32_t index = FindName(m_secondaryWeapons, name);
	if (index < 0) {
		m_secondaryWeapons.Add(name);
		m_secondaryCounts.Add(std::min(count, MAX_SECONDARY_COUNT));
		return true;
	}
	if (m_secondaryCounts[index] >= MAX_SECONDARY_COUNT) {
		return false;
	}
	m_secondaryCounts[index] = std::min(m_secondaryCounts[index] + count, MAX_SECONDARY_COUNT);
	return true;
}

bool zoxPlayer::GiveAmmo(const zoxStr& name, int32_t count) {
	const int32_t index = FindName(m_ammoNames, name);
	if (index < 0) {
		m_ammoNames.Add(name);
		m_ammoCounts.Add(std::min(count, MAX_AMMO));
		return true;
	}
	if (m_ammoCounts[index] >= MAX_AMMO) {
		return false;
	}
	m_ammoCounts[index] = std::min(m_ammoCounts[index] + count, MAX_AMMO);
	return true;
}

bool zoxPlayer::GiveNitro(float amount) {
	if (m_fNitro >= MAX_NITRO) {
		return false;
	}
	m_fNitro = std::min(m_fNitro + amount, MAX_NITRO);
	return true;
}

bool zoxPlayer::GiveShield(float amount) {
	zoxPuppet* bike = m_pPuppet.Get();
	if (!bike || bike->m_fShield >= bike->MaxShield()) {
		return false;
	}
	bike->m_fShield = std::min(bike->m_fShield + amount, bike->MaxShield());
	return true;
}

// A running cell refuses the new one instead of being extended. A negative time takes the default
// just as 0 does.
bool zoxPlayer::GiveGoldenPowerCell(float ticks) {
	if (m_fGoldenPodTime > 0.0f) {
		return false;
	}
	m_fGoldenPodTime = ticks > 0.0f ? ticks : GOLDEN_POWER_CELL_DEFAULT_TICKS;
	return true;
}

bool zoxPlayer::GiveOrbital() {
	if (m_iOrbitals >= MAX_ORBITALS) {
		return false;
	}
	m_iOrbitals += 1;
	return true;
}

bool zoxPlayer::UpdatePowerLevel() {
	if (m_iPowerLevel >= MAX_POWER_LEVEL) {
		return false;
	}
	m_iPowerLevel += 1;
	return true;
}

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

// Values carry no names here, so Deserialize must read them in exactly this order. The voice and
// checkpoint status stay last because older saves stop before them.
void zoxPlayer::Serialize(zoxArchive& archive) {
	archive.AddValue(m_iState);
	archive.AddValue(static_cast<int32_t>(m_bInGame ? 1 : 0));
	archive.AddValue(m_iTeam);
	archive.AddString(m_name.c_str());
	archive.AddString(m_skinName.c_str());
	archive.AddValue(zoxSavedObjectId(m_pPuppet.Get()));
	archive <<= m_bikerVoice;
	archive <<= m_checkpointStatus;
}

void zoxPlayer::Deserialize(zoxArchive& archive) {
	archive.NextValue(m_iState);
	int32_t inGame = 0;
	if (archive.NextValue(inGame)) {
		m_bInGame = inGame == 1;
	}
	archive.NextValue(m_iTeam);
	if (const char* name = archive.NextString()) {
		m_name = name;
	}
	if (const char* skin = archive.NextString()) {
		m_skinName = skin;
	}
	int32_t bike = 0;
	// Id 0 means no bike was saved. The lookup is handed the address of the reference to fill
	// later, so this player must stay where it is until then.
	if (archive.NextValue(bike) && bike != 0) {
		zoxSaveManager::GetObjectRefLookup<zoxPuppet>().Add(&m_pPuppet, static_cast<uint32_t>(bike));
	}
	// Saves from before the voice was kept end here; the voice stays idle.
	m_bikerVoice >>= archive;
	// Saves from before checkpoints were kept end here.
	m_checkpointStatus >>= archive;
}

int32_t zoxPlayer::FindBestTeam() {
	if (!m_bInUse) {
		return -1;
	}
	struct quickTeam_t {
		int32_t team;
		int32_t players;
	};
	quickTeam_t teams[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
	// A player already on a team counts too, this one included; team -1 is left out.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = zoxGame::cLocal->GetPlayer(id);
		if (player && player->m_bInUse && player->m_iTeam >= 0 && player->m_iTeam <= 3) {
			++teams[player->m_iTeam].players;
		}
	}
	// Packs the teams that have players to the front in their old order; entries from end on must
	// not be read afterwards. With players on teams 1 and 3 only, teams[0] is team 1, so an index
	// is no longer a team number.
	quickTeam_t* end = std::remove_if(teams, teams + 4, [](const quickTeam_t& team) { return team.players == 0; });
	const int32_t count = static_cast<int32_t>(end - teams);
	if (count == 0) {
		return 0;
	}
	if (count == 1) {
		return teams[0].team == 2 ? 0 : 2;
	}
	const bool even = std::all_of(teams, end, [&](const quickTeam_t& team) { return team.players == teams[0].players; });
	if (even) {
		return teams[zoxRand::Uint() % static_cast<uint32_t>(count)].team;
	}
	// A team with the fewest players (any of several is as good).
	const quickTeam_t* fewest = std::min_element(teams, end,
		[](const quickTeam_t& a, const quickTeam_t& b) { return a.players < b.players; });
	return fewest->team;
}

void zoxPlayer::SetTeam(int32_t team, bool) {
	m_iTeam = team;
}
