#include "game/entities/zoxMorvanePickupKinds.h"

#include "core/zoxEngine.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/player/zoxMorvaneBikeComp.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxTranslation.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

#include <cmath>
#include <cstdlib>

// Registered in this order, each after its parent.
ZOX_IMPLEMENT_CLASS(zoxMorvanePickup, zoxMorvaneObject)
ZOX_IMPLEMENT_CLASS(zoxMorvanePrimaryWeaponPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneSecondaryWeaponPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvanePowerCell, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneOrbitFlareboltPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneAmmoPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneNitroPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneGoldBarPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneShieldPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneExtraLifePickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneGoldenPowerCellPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneStealthPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneInvulnerabilityPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneCrystalPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneAutomapPickup, zoxMorvanePickup)
ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxMorvaneFlagPickupBase, zoxMorvanePickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFlagPickup, zoxMorvaneFlagPickupBase)
ZOX_IMPLEMENT_CLASS(zoxMorvaneBountyPickup, zoxMorvaneFlagPickupBase)
ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxMorvaneFlagTeamPickup, zoxMorvaneFlagPickupBase)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFlagRedPickup, zoxMorvaneFlagTeamPickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFlagGreenPickup, zoxMorvaneFlagTeamPickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFlagBluePickup, zoxMorvaneFlagTeamPickup)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFlagYellowPickup, zoxMorvaneFlagTeamPickup)

namespace {

const zoxColor YELLOW(255, 255, 0, 255);
const zoxColor RED(255, 0, 0, 255);
const zoxColor BOUNTY_GOLD(255, 215, 0, 255);
constexpr int32_t MESSAGE_TIME = zoxMorvanePickup::MESSAGE_TIME;

// The single-player rule set, when one runs.
zoxGameMode* SinglePlayerRules() {
	if (zoxGame::cLocal->GetGameMode() != 0) {
		return nullptr;
	}
	zoxGameMode* rules = zoxGame::cLocal->GetGameModeObject();
	return rules && rules->KeepsLives() ? rules : nullptr;
}

// A value of the definition's own blocks, the last block that has it winning.
bool DefinitionString(const pickupInfo_s* info, const char* key, zoxStr& out) {
	bool found = false;
	if (info && info->entries) {
		for (const indexedDefEntry_s& entry : *info->entries) {
			if (entry.dict.IsValid()) {
				found |= entry.dict->GetString(key, out);
			}
		}
	}
	return found;
}

zoxStr TranslatedTeamName(int32_t team) {
	return zoxStr(zoxGame::cTranslation->TranslateString(zoxMorvaneGame::GetTeamName(team)));
}

}

// Weapons and supplies -----------------------------------------------------------

void zoxMorvanePrimaryWeaponPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	if (m_pPickupInfo) {
		m_weaponName = m_pPickupInfo->weaponDef;
	}
}

void zoxMorvanePrimaryWeaponPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GivePrimary(m_weaponName)) {
		DoPickupRejectedEffects(player);
		return;
	}
	AddToRegen();
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneSecondaryWeaponPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	if (m_pPickupInfo) {
		m_weaponName = m_pPickupInfo->weaponDef;
		m_nAmount = m_pPickupInfo->giveAmount;
	}
}

void zoxMorvaneSecondaryWeaponPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GiveSecondary(m_weaponName, m_nAmount)) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneAmmoPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	if (m_pPickupInfo) {
		m_ammoName = m_pPickupInfo->ammoDef;
		m_nAmount = m_pPickupInfo->giveAmount;
	}
}

void zoxMorvaneAmmoPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GiveAmmo(m_ammoName, m_nAmount)) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneOrbitFlareboltPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GiveOrbital()) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneNitroPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GiveNitro(NITRO_AMOUNT)) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneShieldPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	m_fAmount = 1.0f;
	zoxStr amount;
	if (DefinitionString(m_pPickupInfo, "giveAmount", amount)) {
		m_fAmount = static_cast<float>(std::atof(amount.c_str()));
	}
}

void zoxMorvaneShieldPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GiveShield(m_fAmount)) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneGoldenPowerCellPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->GiveGoldenPowerCell(m_fPowerupTime)) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

// Power cell ----------------------------------------------------------------------

void zoxMorvanePowerCell::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	m_fullMessage = zoxStr();
	DefinitionString(m_pPickupInfo, "messageFull", m_fullMessage);
}

void zoxMorvanePowerCell::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	if (!player->UpdatePowerLevel()) {
		DoPickupRejectedEffects(player);
		return;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvanePowerCell::DoPickupEffects(zoxPlayer* player) {
	const pickupInfo_s& info = *m_pPickupInfo;
	zoxMorvaneBikeComp& computer = zoxMorvaneGame::BikeComp();
	const char* prefix = nullptr;
	int32_t sound = -1;
	if (!info.messageCompPrefix.IsEmpty()) {
		prefix = info.messageCompPrefix.c_str();
	} else {
		sound = info.messageSfx == -1 ? SFX_DEFAULT_ANNOUNCE : info.messageSfx;
		prefix = computer.PrefixForSfxID(sound);
	}
	if (IsLocalPlayer(player)) {
		PlayGeneralSound(player);
		if (prefix) {
			computer.PlayVoice(zoxGame::cLocal->GetLocalClientIDFromPlayer(player), prefix);
		} else {
			zoxMorvaneGame::SFX().PlaySound(sound, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
		}
	}
	if (player->m_powerLevel == zoxPlayer::MAX_POWER_LEVEL) {
		ShowText(player, m_fullMessage.c_str());
		return;
	}
	zoxDict arguments;
	arguments.SetAdd("$level$", zoxStr::Format("%i", player->m_powerLevel + 1));
	ShowText(player, zoxGame::cTranslation->TranslateStringWithArgs(info.message.c_str(), arguments).c_str());
}

// Bike effects --------------------------------------------------------------------

void zoxMorvaneStealthPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	zoxPuppet* bike = player->m_pActor.Get();
	if (!bike || (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_STEALTH)) {
		DoPickupRejectedEffects(player);
		return;
	}
	bike->SetStealth(m_fPowerupTime);
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneInvulnerabilityPickup::OnPickup(zoxPlayer* player) {
	if (!Takeable()) {
		return;
	}
	zoxPuppet* bike = player->m_pActor.Get();
	if (!bike || (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_INVULNERABLE)) {
		DoPickupRejectedEffects(player);
		return;
	}
	bike->SetInvul(m_fPowerupTime);
	zoxMorvanePickup::OnPickup(player);
}

// Single-player rewards -----------------------------------------------------------

void zoxMorvaneGoldBarPickup::OnPickup(zoxPlayer* player) {
	if (Takeable()) {
		if (zoxGameMode* rules = SinglePlayerRules()) {
			rules->GiveGoldBar();
		}
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneExtraLifePickup::OnPickup(zoxPlayer* player) {
	if (Takeable()) {
		if (zoxGameMode* rules = SinglePlayerRules()) {
			rules->GiveLife(true);
		}
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneCrystalPickup::OnPickup(zoxPlayer* player) {
	if (Takeable() && zoxGame::cLocal->GetGameMode() == 0) {
		zoxGame::Session().intermission.crystalsFound += 1;
		const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		const mapInfo_t* map = level ? zoxMorvaneGame::GetSinglePlayerLevelInfo(level->m_levelName.c_str()) : nullptr;
		if (map) {
			if (m_pRegenPoint) {
				zoxGame::cProfile->CollectCrystalFromPickup(map->number, m_pRegenPoint->m_nIndex);
			} else if (m_nEnemyIndex != -1) {
				zoxGame::cProfile->CollectCrystalFromNME(map->number, static_cast<unsigned>(m_nEnemyIndex));
			}
		}
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneAutomapPickup::OnPickup(zoxPlayer* player) {
	if (Takeable() && zoxGame::cLocal->GetGameMode() == 0) {
		if (zoxPuppet* bike = player->m_pActor.Get()) {
			bike->m_stateFlags |= zoxPuppet::STATE_AUTOMAP;
		}
	}
	zoxMorvanePickup::OnPickup(player);
}

// Flags ---------------------------------------------------------------------------

void zoxMorvaneFlagPickupBase::Spawn() {
	zoxMorvanePickup::Spawn();
	m_fAnimTime = 0.0f;
	// A new flag means nobody carries one.
	for (int32_t slot = 0; slot < PLAYER_SLOTS; ++slot) {
		zoxPlayer* player = zoxGame::cLocal->GetPlayer(slot);
		if (zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr) {
			bike->m_dwShipFlags &= ~m_nShipFlag;
		}
	}
}

zoxMorvaneFlagPickupBase::flagFrame_s zoxMorvaneFlagPickupBase::FlagFrameAt(float seconds) {
	const float a = std::fmod(seconds * 16.0f, 150.0f) / 15.0f;
	flagFrame_s result;
	result.frame = static_cast<int32_t>(a);
	result.next = result.frame <= FRAME_COUNT - 2 ? result.frame + 1 : 0;
	result.blend = std::fmod(a, 1.0f);
	return result;
}

void zoxMorvaneFlagPickupBase::DoFlagAnimate() {
	if (!m_pModel.IsValid()) {
		return;
	}
	const flagFrame_s at = FlagFrameAt(m_fAnimTime);
	zoxRender::cCommands->AddCommand([held = m_pModel, at] { held->Animate(at.frame, at.next, at.blend); });
}

void zoxMorvaneFlagPickupBase::DoSceneProcessing(zoxMorvaneScene::subView_s* view) {
	double frame = zox::cEngine ? zox::cEngine->m_dDeltaTime : 0.0;
	frame = frame < 0.0 ? 0.0 : (frame > 1.0 ? 1.0 : frame);
	m_fAnimTime += static_cast<float>(frame);
	DoFlagAnimate();
	zoxMorvanePickup::DoSceneProcessing(view);
}

void zoxMorvaneFlagPickupBase::Carry(zoxPlayer* player) {
	if (zoxPuppet* bike = player->m_pActor.Get()) {
		bike->m_dwShipFlags |= m_nShipFlag;
	}
	zoxMorvanePickup::OnPickup(player);
}

void zoxMorvaneFlagPickupBase::OnPickup(zoxPlayer* player) {
	Carry(player);
}

void zoxMorvaneFlagPickup::OnPickup(zoxPlayer* player) {
	zoxDict arguments;
	arguments.SetAdd("$team$", TranslatedTeamName(player->m_team).c_str());
	arguments.SetAdd("$name$", player->m_name.c_str());
	zoxMorvaneGame::AddTopMessage(player,
		zoxGame::cTranslation->TranslateStringWithArgs("$TAKE_FLAG_TO_GOAL", arguments).c_str(), YELLOW,
		MESSAGE_TIME);
	zoxMorvaneGame::AddTopMessage(
		zoxGame::cTranslation->TranslateStringWithArgs("$SOMEONE_HAS_GOT_THE_FLAG", arguments).c_str(), RED,
		MESSAGE_TIME);
	Carry(player);
}

void zoxMorvaneBountyPickup::OnPickup(zoxPlayer* player) {
	zoxDict arguments;
	arguments.SetAdd("$name$", player->m_name.c_str());
	zoxMorvaneGame::AddTopMessage(
		zoxGame::cTranslation->TranslateStringWithArgs("$HAS_GOT_THE_BOUNTY", arguments).c_str(), BOUNTY_GOLD,
		MESSAGE_TIME);
	Carry(player);
}

void zoxMorvaneFlagTeamPickup::OnPickup(zoxPlayer* player) {
	if (player->m_team == static_cast<int32_t>(m_nTeam)) {
		const int32_t slot = player->m_playerID;
		if (slot >= 0 && slot < PLAYER_SLOTS && !m_bRejected[slot]) {
			m_bRejected[slot] = true;
			zoxMorvaneGame::AddTopMessage(player, "$CANNOT_PICKUP_OWN_FLAG", RED, MESSAGE_TIME);
		}
		return;
	}
	zoxDict arguments;
	arguments.SetAdd("$team$", TranslatedTeamName(player->m_team).c_str());
	zoxMorvaneGame::AddTopMessage(player,
		zoxGame::cTranslation->TranslateStringWithArgs("$TAKE_FLAG_TO_GOAL", arguments).c_str(), YELLOW,
		MESSAGE_TIME);
	Carry(player);
}
