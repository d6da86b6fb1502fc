// The least form of the player until the player and bike exist in full.
#include "game/zoxPlayer.h"

#include "core/zoxArchive.h"
#include "game/zoxPuppet.h"
#include "game/zoxSaveManager.h"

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

void zoxPlayer::Serialize(zoxArchive& archive) {
	archive.AddValue(m_iState);
	archive.AddValue(static_cast<int32_t>(m_bInGame ? 1 : 0));
	archive.AddValue(m_iTeam);
	archive.AddString(m_name.c_str());
	archive.AddString(m_skinName.c_str());
	archive.AddValue(zoxSavedObjectId(m_pPuppet.Get()));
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
	if (archive.NextValue(bike) && bike != 0) {
		zoxSaveManager::GetObjectRefLookup<zoxPuppet>().Add(&m_pPuppet, static_cast<uint32_t>(bike));
	}
}
