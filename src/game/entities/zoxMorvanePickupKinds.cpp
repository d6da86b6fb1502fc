/*
 * Applies a collected pickup to the rider, the rider's bike or the single-player rules, then hands
 * over to the base pickup. Values that vary by definition are read in InitTransientData, after the
 * base has run, and used later by OnPickup. Most supply kinds ask the rider first and let that
 * answer choose between the base OnPickup and the refusal effects. Flags share a base class that
 * keeps the carried flag as one bit in the bike's flags, so Spawn and Carry must agree on that
 * bit. The power cell also replaces the base effects, since its message depends on the level just
 * reached.
 */
#include "game/entities/zoxMorvanePickupKinds.h"

#include "core/zoxEngine.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneBikeComp.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxMorvaneRider.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxPickupDefinitions.h"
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
	// Mode 0 is single player here; in other modes the callers get null and give no reward. A rule
	// set that keeps no lives counts as none, so callers need just the one null test.
	if (zoxGame::cLocal->GetGameMode() != 0) {
		return nullptr;
	}
	zoxGameMode* rules = zoxGame::cLocal->GetGameModeObject();
	return rules && rules->KeepsLives() ? rules : nullptr;
}

// A value of the definition's own blocks, the last block that has it winning.
bool DefinitionString(const pickupInfo_s* info, const char* key, zoxStr& out) {
	// The loop does not stop at the first hit, because a later block may override an earlier one.
	// The or-assignment still makes the call after a hit, and a later block without the key cannot
	// undo the result. With 5 in the first block and 8 in the third, out ends as 8.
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
	// The base goes first here and in the other kinds, and m_pPickupInfo is read after it. Without
	// a definition the fields keep their earlier values.
	zoxMorvanePickup::InitTransientData();
	if (m_pPickupInfo) {
		m_weaponName = m_pPickupInfo->weaponDef;
	}
}

void zoxMorvanePrimaryWeaponPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	// GivePrimary both attempts the gift and reports the result, so nothing has to be rolled back
	// on refusal. The early return skips AddToRegen as well as the base OnPickup.
	if (!rider->GivePrimary(m_weaponName)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	// Of the kinds here, this is the one that calls AddToRegen itself, and it does so before the
	// base OnPickup, which ends with the pickup's removal.
	AddToRegen();
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneSecondaryWeaponPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	if (m_pPickupInfo) {
		m_weaponName = m_pPickupInfo->weaponDef;
		m_nAmount = m_pPickupInfo->giveAmount;
	}
}

void zoxMorvaneSecondaryWeaponPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	// Name and amount go to the rider together, and the single answer covers both: on false the
	// pickup is refused as a whole.
	if (!rider->GiveSecondary(m_weaponName, m_nAmount)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneAmmoPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	if (m_pPickupInfo) {
		m_ammoName = m_pPickupInfo->ammoDef;
		m_nAmount = m_pPickupInfo->giveAmount;
	}
}

void zoxMorvaneAmmoPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	if (!rider->GiveAmmo(m_ammoName, m_nAmount)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneOrbitFlareboltPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	if (!rider->GiveOrbital()) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneNitroPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	// The amount is the fixed NITRO_AMOUNT, so this kind needs no InitTransientData of its own.
	if (!rider->GiveNitro(NITRO_AMOUNT)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneShieldPickup::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	// Set again on each call, so a definition without giveAmount gives 1 and not a value from an
	// earlier call.
	m_fAmount = 1.0f;
	zoxStr amount;
	if (DefinitionString(m_pPickupInfo, "giveAmount", amount)) {
		// The text is parsed here to keep fractions: "0.5" gives 0.5. Text that does not start
		// with a number gives 0, not the default of 1.
		m_fAmount = static_cast<float>(std::atof(amount.c_str()));
	}
}

void zoxMorvaneShieldPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	if (!rider->GiveShield(m_fAmount)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneGoldenPowerCellPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	// The duration comes from the pickup itself, not from the definition, so a dropped one passes
	// on the time it still carries.
	if (!rider->GiveGoldenPowerCell(m_fPowerupTime)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

// Power cell ----------------------------------------------------------------------

void zoxMorvanePowerCell::InitTransientData() {
	zoxMorvanePickup::InitTransientData();
	// Cleared first so that a definition without messageFull leaves an empty text and not an older
	// one.
	m_fullMessage = zoxStr();
	DefinitionString(m_pPickupInfo, "messageFull", m_fullMessage);
}

void zoxMorvanePowerCell::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	// The level must rise before the base OnPickup runs, because DoPickupEffects reads PowerLevel
	// to choose its message.
	if (!rider->UpdatePowerLevel()) {
		DoPickupRejectedEffects(rider);
		return;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvanePowerCell::DoPickupEffects(zoxMorvaneRider* rider) {
	const pickupInfo_s& info = *m_pPickupInfo;
	zoxMorvaneBikeComp& computer = zoxMorvaneGame::BikeComp();
	const char* prefix = nullptr;
	// The sound number is looked up just when the definition names no prefix. It stays -1
	// otherwise, which does no harm because a named prefix always takes the voice branch below.
	int32_t sound = -1;
	if (!info.messageCompPrefix.IsEmpty()) {
		prefix = info.messageCompPrefix.c_str();
	} else {
		// A messageSfx of -1 means none was set, so the default announcement stands in. The number
		// is first turned into a voice prefix, and is played as a plain sound if it has none.
		sound = info.messageSfx == -1 ? SFX_DEFAULT_ANNOUNCE : info.messageSfx;
		prefix = computer.PrefixForSfxID(sound);
	}
	// Sound and voice are for the local player alone; the text below is passed to ShowText for
	// every rider.
	if (IsLocalPlayer(rider)) {
		PlayGeneralSound(rider);
		if (prefix) {
			computer.PlayVoice(zoxGame::cLocal->GetLocalClientIDFromPlayer(rider->Player()), prefix);
		} else {
			zoxMorvaneGame::SFX().PlaySound(sound, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
		}
	}
	// At the highest level the text from the definition is shown as it was read, and the numbered
	// message is skipped.
	if (rider->PowerLevel() == zoxMorvaneRider::MAX_POWER_LEVEL) {
		ShowText(rider, m_fullMessage.c_str());
		return;
	}
	zoxDict arguments;
	// Levels count from zero but are shown from one, so a PowerLevel of 1 reads as 2.
	arguments.SetAdd("$level$", zoxStr::Format("%i", rider->PowerLevel() + 1));
	ShowText(rider, zoxGame::cTranslation->TranslateStringWithArgs(info.message.c_str(), arguments).c_str());
}

// Bike effects --------------------------------------------------------------------

void zoxMorvaneStealthPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	zoxMorvaneBike* bike = rider->Bike();
	// A rider without a bike is refused too, since the effect lives on the bike. A second pickup
	// does not extend a running effect; it stays for later.
	if (!bike || (bike->m_dwShipFlags & zoxMorvaneBike::OBJFLAG_STEALTH)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	bike->SetStealth(m_fPowerupTime);
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneInvulnerabilityPickup::OnPickup(zoxMorvaneRider* rider) {
	if (!Takeable()) {
		return;
	}
	zoxMorvaneBike* bike = rider->Bike();
	if (!bike || (bike->m_dwShipFlags & zoxMorvaneBike::OBJFLAG_INVULNERABLE)) {
		DoPickupRejectedEffects(rider);
		return;
	}
	bike->SetInvul(m_fPowerupTime);
	zoxMorvanePickup::OnPickup(rider);
}

// Single-player rewards -----------------------------------------------------------

void zoxMorvaneGoldBarPickup::OnPickup(zoxMorvaneRider* rider) {
	// The test guards the reward alone. The base OnPickup is called either way, so outside single
	// player the pickup is still taken without a reward.
	if (Takeable()) {
		if (zoxGameMode* rules = SinglePlayerRules()) {
			rules->GiveGoldBar();
		}
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneExtraLifePickup::OnPickup(zoxMorvaneRider* rider) {
	if (Takeable()) {
		if (zoxGameMode* rules = SinglePlayerRules()) {
			rules->GiveLife(true);
		}
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneCrystalPickup::OnPickup(zoxMorvaneRider* rider) {
	if (Takeable() && zoxGame::cLocal->GetGameMode() == 0) {
		// The session count goes up even when no map entry is found; the profile needs the map
		// number and so is updated just when there is one.
		zoxGame::Session().intermission.crystalsFound += 1;
		const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		const mapInfo_t* map = level ? zoxMorvaneGame::GetSinglePlayerLevelInfo(level->m_levelName.c_str()) : nullptr;
		if (map) {
			// A crystal is recorded by where it came from. A regeneration point wins over an enemy
			// index, and an index of -1 means no enemy; with neither, the profile is left alone.
			if (m_pRegenPoint) {
				zoxGame::cProfile->CollectCrystalFromPickup(map->number, m_pRegenPoint->m_nIndex);
			} else if (m_nEnemyIndex != -1) {
				zoxGame::cProfile->CollectCrystalFromNME(map->number, static_cast<unsigned>(m_nEnemyIndex));
			}
		}
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneAutomapPickup::OnPickup(zoxMorvaneRider* rider) {
	if (Takeable() && zoxGame::cLocal->GetGameMode() == 0) {
		if (zoxMorvaneBike* bike = rider->Bike()) {
			bike->RevealAutomap();
		}
	}
	zoxMorvanePickup::OnPickup(rider);
}

// Flags ---------------------------------------------------------------------------

void zoxMorvaneFlagPickupBase::Spawn() {
	zoxMorvanePickup::Spawn();
	m_fAnimTime = 0.0f;
	// A new flag means nobody carries one.
	for (int32_t slot = 0; slot < PLAYER_SLOTS; ++slot) {
		// Empty slots and riders without a bike are skipped. Clearing just this kind's bit leaves
		// other flags and effects on the bike as they are.
		zoxMorvaneRider* rider = zoxGame::cLocal->GetRider(slot);
		if (zoxMorvaneBike* bike = rider ? rider->Bike() : nullptr) {
			bike->m_dwShipFlags &= ~m_nShipFlag;
		}
	}
}

zoxMorvaneFlagPickupBase::flagFrame_s zoxMorvaneFlagPickupBase::FlagFrameAt(float seconds) {
	// One loop of ten frames lasts 150 / 16 = 9.375 seconds, and the result stays from 0 to just
	// below 10. At 2 seconds it is 32 / 15, about 2.13: frame 2 blending 0.13 of the way to frame
	// 3.
	const float a = std::fmod(seconds * 16.0f, 150.0f) / 15.0f;
	flagFrame_s result;
	result.frame = static_cast<int32_t>(a);
	// The last frame blends back into the first, so the loop has no jump. At 9 seconds the value
	// is 9.6: frame 9, next 0, blend 0.6.
	result.next = result.frame <= FRAME_COUNT - 2 ? result.frame + 1 : 0;
	result.blend = std::fmod(a, 1.0f);
	return result;
}

void zoxMorvaneFlagPickupBase::DoFlagAnimate() {
	if (!m_pModel.IsValid()) {
		return;
	}
	const flagFrame_s at = FlagFrameAt(m_fAnimTime);
	// The command captures the model handle and the frame values, not this object, so it does not
	// read the pickup's fields when it runs.
	zoxRender::cCommands->AddCommand([held = m_pModel, at] { held->Animate(at.frame, at.next, at.blend); });
}

void zoxMorvaneFlagPickupBase::DoSceneProcessing(zoxMorvaneObjectView* view) {
	double frame = zox::cEngine ? zox::cEngine->m_dDeltaTime : 0.0;
	// Limits one step to between 0 and 1 second, so a long stall or a negative delta cannot throw
	// the animation far off.
	frame = frame < 0.0 ? 0.0 : (frame > 1.0 ? 1.0 : frame);
	m_fAnimTime += static_cast<float>(frame);
	DoFlagAnimate();
	zoxMorvanePickup::DoSceneProcessing(view);
}

void zoxMorvaneFlagPickupBase::Carry(zoxMorvaneRider* rider) {
	// The bit is set before the base OnPickup, so it is already on the bike when the pickup's
	// effects run. A rider without a bike still takes the pickup.
	if (zoxMorvaneBike* bike = rider->Bike()) {
		bike->m_dwShipFlags |= m_nShipFlag;
	}
	zoxMorvanePickup::OnPickup(rider);
}

void zoxMorvaneFlagPickupBase::OnPickup(zoxMorvaneRider* rider) {
	Carry(rider);
}

void zoxMorvaneFlagPickup::OnPickup(zoxMorvaneRider* rider) {
	zoxDict arguments;
	arguments.SetAdd("$team$", TranslatedTeamName(rider->Team()).c_str());
	arguments.SetAdd("$name$", rider->Name().c_str());
	// One set of arguments serves two messages: the first is addressed to the carrier, the second
	// names no player.
	zoxMorvaneGame::AddTopMessage(rider->Player(),
		zoxGame::cTranslation->TranslateStringWithArgs("$TAKE_FLAG_TO_GOAL", arguments).c_str(), YELLOW,
		MESSAGE_TIME);
	zoxMorvaneGame::AddTopMessage(
		zoxGame::cTranslation->TranslateStringWithArgs("$SOMEONE_HAS_GOT_THE_FLAG", arguments).c_str(), RED,
		MESSAGE_TIME);
	Carry(rider);
}

void zoxMorvaneBountyPickup::OnPickup(zoxMorvaneRider* rider) {
	zoxDict arguments;
	arguments.SetAdd("$name$", rider->Name().c_str());
	zoxMorvaneGame::AddTopMessage(
		zoxGame::cTranslation->TranslateStringWithArgs("$HAS_GOT_THE_BOUNTY", arguments).c_str(), BOUNTY_GOLD,
		MESSAGE_TIME);
	Carry(rider);
}

void zoxMorvaneFlagTeamPickup::OnPickup(zoxMorvaneRider* rider) {
	// Returning without Carry leaves the flag in place and the bike unmarked. The slot check
	// protects the m_bRejected index; a rider outside the range is refused without a message.
	if (rider->Team() == static_cast<int32_t>(m_nTeam)) {
		const int32_t slot = rider->Number();
		if (slot >= 0 && slot < PLAYER_SLOTS && !m_bRejected[slot]) {
			m_bRejected[slot] = true;
			zoxMorvaneGame::AddTopMessage(rider->Player(), "$CANNOT_PICKUP_OWN_FLAG", RED, MESSAGE_TIME);
		}
		return;
	}
	zoxDict arguments;
	arguments.SetAdd("$team$", TranslatedTeamName(rider->Team()).c_str());
	zoxMorvaneGame::AddTopMessage(rider->Player(),
		zoxGame::cTranslation->TranslateStringWithArgs("$TAKE_FLAG_TO_GOAL", arguments).c_str(), YELLOW,
		MESSAGE_TIME);
	Carry(rider);
}
