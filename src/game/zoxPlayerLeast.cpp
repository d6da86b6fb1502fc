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
