// The least form of the player until the player and bike exist in full.
#include "game/zoxPlayer.h"

#include "game/zoxPuppet.h"

zoxPlayer::zoxPlayer() = default;

zoxPlayer::~zoxPlayer() = default;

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
}

void zoxPlayer::UpdatePlayer(int32_t local) {
	m_iLocalClient = local;
}

void zoxPlayer::HidePuppet() {
	if (m_pPuppet) {
		m_pPuppet->m_bInPlay = false;
	}
}

void zoxPlayer::DisconnectLevel() {
	m_bInGame = false;
	m_pPuppet = nullptr;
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

int32_t Cycle(int32_t current, int32_t step, uint32_t count) {
	if (count == 0) {
		return 0;
	}
	const int32_t size = static_cast<int32_t>(count);
	return ((current + step) % size + size) % size;
}

}

void zoxPlayer::GivePrimary(const zoxStr& name) {
	if (FindName(m_primaryWeapons, name) < 0) {
		m_primaryWeapons.Add(name);
	}
}

void zoxPlayer::GiveSecondary(const zoxStr& name, int32_t count) {
	const int32_t index = FindName(m_secondaryWeapons, name);
	if (index < 0) {
		m_secondaryWeapons.Add(name);
		m_secondaryCounts.Add(count);
	} else {
		m_secondaryCounts[index] += count;
	}
}

void zoxPlayer::GiveNitro(float amount) {
	m_fNitro += amount;
}

void zoxPlayer::GiveGoldenPowerCell(float ticks) {
	m_fGoldenPodTime = ticks;
}

bool zoxPlayer::GiveOrbital() {
	if (m_iOrbitals >= MAX_ORBITALS) {
		return false;
	}
	m_iOrbitals += 1;
	return true;
}

void zoxPlayer::UpdatePowerLevel() {
	if (m_iPowerLevel < MAX_POWER_LEVEL) {
		m_iPowerLevel += 1;
	}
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
