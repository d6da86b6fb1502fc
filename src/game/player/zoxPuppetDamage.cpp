// The bike's spawn, skin and model, placement, damage, death, respawn
// request and save chunks.
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxCheatFlags.h"

#include "audio/zoxAudio.h"
#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxGameMode.h"
#include "game/hud/zoxMorvaneHudFlash.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBikeComp.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppetOwner.h"
#include "math/zoxAngle.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"

#include <cmath>
#include <cstring>
#include <strings.h>

// Takes the bike from spawn to respawn request, and into and out of the archive. Spawn picks the
// skin first, because the flight block, shield, hull and model come from it. A hit enters
// OnDamage, which works out the new shield and hull; OnDamageResults stores them, shows and sounds
// the hit, and calls Kill once the hull is gone. From then on m_deathState leads:
// ProcessDeathControls spins the wreck until Explode, and ProcessLimboControls holds the death
// camera, then waits for a button. Serialize and Deserialize must list the same fields in the same
// order.
extern zoxCvar g_netdamagesound;

namespace {

// The MX model's flag of models lit per vertex.
constexpr uint32_t MODEL_BIKE_FLAGS = zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;
// The rider's voice chimes in on one hit in this many.
constexpr int32_t PAIN_VOICE_ODDS = 10;
// The death camera's ray stops at walls and scenery.
constexpr uint32_t DEATH_CAM_TRACE = 2;
constexpr float DEATH_SPIN_YAW = 0.03f;
constexpr float DEATH_SPIN_PITCH = 0.02f;
constexpr float DEATH_SPIN_ROLL = 0.04f;
// A divisor, so it must stay above 1 for the push to fade: 10 becomes about 9.76, then 9.52, and
// is halved after some 28 ticks.
constexpr float DEATH_PUSH_DECAY = 1.025f;
constexpr float SCATTER_PULL_MIN = 200.0f;
constexpr float SCATTER_PULL_MAX = 500.0f;
// The flash of a hit: blue while the shield took it, red on the hull.
const zoxColor FLASH_SHIELD(64, 64, 255, 224);
const zoxColor FLASH_HULL(255, 64, 64, 224);
constexpr uint8_t FLASH_FADE_OUT = 64;
// Said along with the shield warning now and then.
constexpr int32_t SHIELD_WARNING_TRIGGER = 153;

// Matches anywhere in the name and ignores case, so "Ship.MX" counts as an ".mx" model.
bool Contains(const zoxStr& name, const char* part) {
	return strcasestr(name.c_str(), part) != nullptr;
}

// The bike computer speaks only with a sound device and some volume.
bool BikeComputerOn() {
	return zox::cAudio && zoxMorvaneGame::BikeComp().GetVolume() > 0.0f;
}

int32_t LocalSlotOf(zoxPlayer* player) {
	return player && zoxGame::cLocal ? zoxGame::cLocal->GetLocalClientIDFromPlayer(player) : -1;
}

zoxPuppet* AsBike(zoxGameObject* object) {
	return object && object->InstanceOf(zoxPuppet::info) ? static_cast<zoxPuppet*>(object) : nullptr;
}

}

// Model ------------------------------------------------------------------------------

void zoxMorvaneModelReference::Spawn() {
	if (!m_ppCOB || !*m_ppCOB) {
		return;
	}
	zoxMorvaneComponentedObject& cob = **m_ppCOB;
	for (uint32_t m = 0; m < cob.m_models.Length(); ++m) {
		if (!cob.m_models[m]) {
			continue;
		}
		// The model's spot effects start where its data lives: on the main
		// thread when commands are recorded; the command holds the model.
		zoxRender::cCommands->AddCommand([held = cob.m_models[m]] { held->InitSpotFx(); });
	}
}

// Owner, skin and placement ----------------------------------------------------------

void zoxPuppet::SetOwner(int32_t playerIndex) {
	// Links both ways: the bike keeps its owner, the player gets the bike as actor. An index
	// without a player leaves the bike unowned and out of play.
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(playerIndex);
	m_pOwner = player;
	if (player) {
		player->m_pActor = this;
		player->m_playerID = playerIndex;
	}
	m_bInPlay = player != nullptr;
}

int32_t zoxPuppet::RiderId() const {
	return m_pOwner ? m_pOwner->m_playerID : -1;
}

int32_t zoxPuppet::RiderTeam() const {
	return m_pOwner ? zoxPuppetOwner::Team(*m_pOwner) : -1;
}

void zoxPuppet::Shake(float ticks, float amount) {
	m_shakeTime = ticks;
	m_shakeAmount = amount;
}

bool zoxPuppet::UseKey(int32_t number) {
	// The lower bound is tested before the cast to unsigned, where -1 would turn into a huge
	// index.
	if (!m_pOwner || number < 0 || number >= static_cast<int32_t>(m_pOwner->m_pickupCounts.Length()) ||
		m_pOwner->m_pickupCounts[static_cast<uint32_t>(number)] <= 0) {
		return false;
	}
	--m_pOwner->m_pickupCounts[static_cast<uint32_t>(number)];
	return true;
}

bool zoxPuppet::RiderWeapons(riderWeapons_s& out) const {
	// False means no owner and out left untouched. With an owner but no current primary or
	// secondary, the matching fields keep what the caller put there.
	if (!m_pOwner) {
		return false;
	}
	out.powerLevel = static_cast<uint8_t>(m_pOwner->m_powerLevel);
	if (zoxMorvanePrimaryWeapon* primary = m_pOwner->CurrentPrimary()) {
		out.primary = primary->GetInfoToUse();
		out.charge = primary->m_charge;
	}
	if (zoxMorvaneSecondaryWeapon* secondary = m_pOwner->CurrentSecondary()) {
		out.secondary = secondary->GetInfoToUse();
	}
	return true;
}

void zoxPuppet::SetSkin(const char* name) {
	playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(name);
	// A bike that already has a skin keeps it when the name is unknown; without one this is an
	// error.
	if (!skin) {
		if (!m_pSkin) {
			zoxGame::cLocal->Error("zoxPuppet::SetSkin: Skin '%s' not found. A valid skin is required\n", name);
		}
		return;
	}
	// A block the skin names must exist: the flight model reads it every tick.
	if (!skin->bikeModPtr) {
		zoxGame::cLocal->Error("zoxPuppet::SetSkin: Skin '%s' names the bikeMod '%s', which is not defined\n", name,
			skin->bikeMod.c_str());
	}
	if (!skin->bikeModInWater.IsEmpty() && !skin->bikeModInWaterPtr) {
		zoxGame::cLocal->Error("zoxPuppet::SetSkin: Skin '%s' names the bikeModInWater '%s', which is not defined\n",
			name, skin->bikeModInWater.c_str());
	}
	m_pSkin = skin;
	m_pBikeMod = skin->bikeModPtr;
	m_fAutoLevelRate = m_pBikeMod->value[AUTO_LEVEL];
	LoadSkinModel();
}

void zoxPuppet::LoadSkinModel() {
	m_iSkinLoads += 1;
	m_bAltModel = false;
	if (!m_pSkin) {
		zoxPlatform::Fatal("Invalid player skin in zoxPuppet::LoadSkinModel\n");
	}
	zoxStr name = m_pSkin->model;
	if ((zoxGame::cLocal->GetCheatFlags() & CHEAT_ALTMODELS) && !m_pSkin->altModel.IsEmpty()) {
		name = m_pSkin->altModel;
		m_bAltModel = true;
	}
	if (Contains(name, ".mx")) {
		m_pModel = zoxMorvaneMXRenderResourcePtr(new zoxMorvaneMXRenderResource(name.c_str()));
		m_pModel->GameThreadInit();
	} else if (Contains(name, ".cob")) {
		// The bike owns this model through a bare pointer, so the old one is deleted before it is
		// replaced; null is fine here.
		delete m_pCOB;
		m_pCOB = new zoxMorvaneComponentedObject();
		m_pCOB->LoadFromFile(name, "models/", this);
	}
	m_animTime = 0.0f;
	m_modelRef.Spawn();
}

void zoxPuppet::Spawn() {
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid());
	// SetSkin has to come before the shield and hull, whose start values are in the block it sets.
	if (m_pOwner) {
		const zoxStr skin = zoxPuppetOwner::SkinName(*m_pOwner);
		SetSkin(skin.c_str());
	}
	if (m_pBikeMod) {
		m_fShield = m_pBikeMod->value[START_SHIELD];
		m_fHull = m_pBikeMod->value[START_HULL];
	}
	zoxMorvaneObject::Spawn();
	m_dwShipFlags |= OBJFLAG_BIKE;
	if (m_pCOB) {
		m_pCOB->UpdateFlags(MODEL_BIKE_FLAGS);
	} else if (m_pModel) {
		m_pModel->m_renderFlags |= MODEL_BIKE_FLAGS;
	}
}

bool zoxPuppet::SetPlayerStart(int16_t index) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxAssert(level != nullptr && "upLevel.IsValid()");
	// Rejects -1 as well as an index past the list: with 8 starts, 0 to 7 pass.
	if (!level || index < 0 || static_cast<uint32_t>(index) >= level->m_startPositions.Length()) {
		m_startIndex = -1;
		return false;
	}
	const levelStartPos_s& start = level->m_startPositions[static_cast<uint32_t>(index)];
	m_vOrigin = start.origin;
	m_dwGroup = start.group;
	SetRotation(start.forward.ToRotationFromUpVector(start.up));
	m_startIndex = index;
	// None of these calls is told the new place, so origin, group and rotation must already be on
	// the bike.
	UpdateBoundingBox();
	LinkGroup();
	m_positionBackup.Reset(this);
	StartMoveHere();
	return true;
}

void zoxPuppet::SetSpectate(bool on) {
	if (!on) {
		m_stateFlags &= ~STATE_SPECTATING;
		return;
	}
	// ResetActor leads back to this bike's Reset. The spectating flag is set afterwards, so
	// nothing Reset does to the state flags can drop it.
	if (m_pOwner) {
		m_pOwner->ResetActor();
	}
	m_events.Exec(zoxActorEvents::OnRespawn);
	m_stateFlags |= STATE_SPECTATING;
	if (m_pOwner) {
		m_pOwner->HidePuppet();
	}
}

void zoxPuppet::Remove() {
	// An owner who already has another bike keeps it; the link is cut only while it leads here.
	if (m_pOwner && m_pOwner->m_pActor.Get() == this) {
		m_pOwner->m_pActor = nullptr;
	}
	m_bInPlay = false;
	m_pModel = nullptr;
	delete m_pCOB;
	m_pCOB = nullptr;
	zoxMorvaneObject::Remove();
}

void zoxPuppet::InitTransientData() {
	RegisterInterpolants();
	m_positionBackup.Reset(this);
	if ((m_dwFlags & FLAG_RESTORED) != 0) {
		zoxGameLocal* game = zoxGame::cLocal;
		if ((m_stateFlags & STATE_HEADLIGHTS) && m_pOwner && game && game->IsClientPlayer(m_pOwner)) {
			ToggleFlashlight();
		}
		SetUnderwaterStatus();
		if (m_pOwner) {
			m_pOwner->m_checkpointStatus.SetCurrentCheckpoint(0);
		}
	}
	StartMoveHere();
	zoxMorvaneObject::InitTransientData();
}

// Damage -------------------------------------------------------------------------------

void zoxPuppet::OnDamage(zoxMorvaneObject* attacker, float damage, const zoxVec3& point, const zoxVec3& direction,
	float force) {
	// Damage is decided on the simulating side alone; OnDamageResults then sends the outcome out
	// as a PlayerDamage message.
	if (!zoxNetwork::SimulatesHere()) {
		return;
	}
	// Noted as every object notes the hits that reach it.
	zoxMorvaneObject::OnDamage(attacker, damage, point, direction, force);
	zoxGameLocal* game = zoxGame::cLocal;
	zoxGameMode* mode = game ? game->GetGameModeObject() : nullptr;
	// In a team mode a hit from the same team ends here. Attackers that are no bike, or bikes
	// without an owner, count as ordinary ones.
	if (mode && mode->TeamGame() && m_pOwner) {
		const zoxPuppet* shooter = AsBike(attacker);
		if (shooter && shooter->m_pOwner && shooter->m_pOwner->m_team == m_pOwner->m_team) {
			return;
		}
	}

	float knockback = 0.0f;
	const bool pushes = direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f;
	// A force above the limit gives no push at all, while one up to the limit is capped. Dividing
	// by the damage weakens the push of heavy hits: at damage 4 a force below the cap gives a
	// quarter of itself, at 0.5 the whole, since the divisor is at least 1.
	if (force <= KNOCKBACK_FORCE_LIMIT && force > 0.0f && pushes) {
		knockback = std::fmin(force, KNOCKBACK_FORCE_CAP) / std::fmax(damage, 1.0f);
	}

	if (m_stateFlags & STATE_DEAD) {
		return;
	}
	// God mode passes the present shield and hull on unchanged, so push and view jolt still happen
	// while nothing is lost.
	if (m_stateFlags & STATE_GOD) {
		OnDamageResults(attacker, 0.0f, m_fShield, m_fHull, direction, knockback);
		return;
	}
	// Scaled after the knockback was worked out, so the enemy modifier changes the loss but not
	// the push.
	if (attacker && attacker->InstanceOf(zoxMorvaneFoe::info)) {
		damage *= zoxMorvaneGame::GetEnemyDamageModifier();
	}

	// Worked out on copies: OnDamageResults still needs the old m_fShield to pick the flash
	// colour.
	float shield = m_fShield;
	float hull = m_fHull;
	// With shield 10 and hull 50, a hit of 30 leaves 0 and 50; a second one leaves 0 and 20.
	if (shield > 0.0f) {
		// What the shield cannot hold is lost, not passed to the hull.
		shield = std::fmax(shield - damage, 0.0f);
	} else {
		// The clamp yields an exact 0, which the comparison below relies on. Demigod mode turns it
		// into 1, so the test that leads to Kill fails.
		hull = std::fmax(hull - damage, 0.0f);
		if (hull == 0.0f && (m_stateFlags & STATE_DEMIGOD)) {
			hull = 1.0f;
		}
	}
	OnDamageResults(attacker, damage, shield, hull, direction, knockback);
}

// Stores the finished shield and hull it is given; the damage is not subtracted here and serves
// only for the view jolt and the message.
void zoxPuppet::OnDamageResults(zoxMorvaneObject* attacker, float damage, float shield, float hull,
	const zoxVec3& direction, float knockback) {
	if (knockback > 0.0f) {
		m_vPush += direction * (knockback * KNOCKBACK_PUSH);
	}
	PullViewFromDirection(direction, damage);
	if (m_stateFlags & STATE_GOD) {
		return;
	}

	if (attacker) {
		// One hit in ten gives the rider's voice instead of the impact sound, not both. The impact
		// sound also stays off while the scatter time runs.
		if (zoxRand::Int() % PAIN_VOICE_ODDS == 0) {
			if (m_pOwner) {
				m_pOwner->m_voice.PlayVoice(this, zoxMorvaneGame::BIKER_SPEECH_PN);
			}
		} else if (m_scatterTime == 0.0f) {
			PlaySFX(zoxMorvaneSoundRefs::SOUND_BIKE_HIT, false, -1.0f);
		}
	}

	if (m_pOwner) {
		// m_fShield is still the value before the hit, so a blow that breaks the shield flashes
		// blue; red starts with the next one.
		if (zoxMorvaneHudFlash* flash = zoxHudWidget::GetValid<zoxMorvaneHudFlash>(m_pOwner->m_flash)) {
			flash->AddFlash(m_fShield > 0.0f ? FLASH_SHIELD : FLASH_HULL, 0, 0, FLASH_FADE_OUT);
		}
	}

	m_fShield = shield;
	m_fHull = hull;

	// The critical flags keep a warning from repeating: it comes with the first hit that leaves
	// the value at or under its limit, then waits until the flag is cleared, as GiveShield does
	// for the shield.
	const bool shieldWarning = !(m_stateFlags & STATE_SHIELD_CRITICAL) && m_fShield <= SHIELD_CRITICAL;
	const bool hullWarning = !(m_stateFlags & STATE_HULL_CRITICAL) && m_fHull <= HULL_CRITICAL;
	if (shieldWarning) {
		m_stateFlags |= STATE_SHIELD_CRITICAL;
	}
	if (hullWarning) {
		m_stateFlags |= STATE_HULL_CRITICAL;
	}
	if (shieldWarning || hullWarning) {
		// If one hit sets off both warnings, only the hull's is given.
		const char* voice = hullWarning ? "HC" : "SC";
		const char* text = hullWarning ? "$HULL_CRITICAL" : "$SHIELD_CRITICAL";
		if (BikeComputerOn()) {
			const int32_t slot = LocalSlotOf(m_pOwner);
			// Now and then the rider answers the shield warning.
			if (shieldWarning && static_cast<int32_t>(zoxRand::Range(-4.0f, 4.0f)) == 0) {
				zoxMorvaneGame::BikeComp().PlayVoiceWithTrigger(slot, voice, SHIELD_WARNING_TRIGGER);
			} else {
				zoxMorvaneGame::BikeComp().PlayVoice(slot, voice);
			}
		} else if (m_pOwner) {
			zoxMorvaneGame::AddTopMessage(m_pOwner, text, zoxColor::red, WARNING_TICKS);
		}
	}

	if (m_fHull <= 0.0f && !(m_stateFlags & STATE_DEAD)) {
		Kill(attacker);
	}

	zoxGameLocal* game = zoxGame::cLocal;
	const bool netgame = zoxNetwork::cNet && zoxNetwork::cNet->IsNetgame();
	if (netgame && g_netdamagesound.GetBool() && attacker && game && game->IsClientPlayerObject(attacker) &&
		!(m_pOwner && m_pOwner->m_pActor.Get() == attacker)) {
		zoxMorvaneGame::SFX().PlaySound(zoxMorvaneSoundRefs::SOUND_NET_HIT_CONFIRM, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
	}

	// Sent last, so it carries the stored shield and hull. An unowned bike goes out as player -1.
	if (zoxNetwork::SimulatesHere()) {
		zoxNetworkMessages::cMessages->PlayerDamage(m_pOwner ? m_pOwner->m_playerID : -1, attacker, damage,
			m_fShield, m_fHull, direction, knockback);
	}
}

// Death --------------------------------------------------------------------------------

void zoxPuppet::Kill(zoxMorvaneObject* killer) {
	// The flag is raised before anything else runs, so a hit or a second Kill set off by the calls
	// below stops at its own dead check.
	if (m_stateFlags & STATE_DEAD) {
		return;
	}
	m_stateFlags |= STATE_DEAD;
	m_deathState = DEATH_DYING;
	m_deathTime = 0.0f;
	// m_vPush is left alone: it outlives the kill while ProcessDeathControls wears it down, and
	// Explode clears it.
	m_vVelocity = zoxVec3();
	m_vMovement = zoxVec3();
	m_vAxisSpeeds = zoxVec3();
	m_voice.Stop();

	zoxGameLocal* game = zoxGame::cLocal;
	if (killer == this && m_pOwner && game && game->IsClientPlayer(m_pOwner)) {
		zoxMorvaneGame::BikeComp().PlayVoice(LocalSlotOf(m_pOwner), "DY");
	}
	if (m_pOwner) {
		m_pOwner->m_voice.PlayVoice(this, zoxMorvaneGame::BIKER_SPEECH_DEATH);
	}
	zoxGameMode* mode = game ? game->GetGameModeObject() : nullptr;
	if (mode) {
		mode->PlayerDied(m_pOwner, killer);
	}
	// Game mode 0 gets no kill count or obituary. A killer that is no bike is entered as null.
	if (game && game->GetGameMode() != 0) {
		zoxPuppet* killerBike = AsBike(killer);
		if (killerBike) {
			killerBike->m_mpSfx.AddKill();
		}
		zoxMorvaneGame::AddObituary(killerBike ? killerBike->m_pOwner : nullptr, m_pOwner);
	}
}

void zoxPuppet::ProcessDeathControls(zoxPlayerCmd& command) {
	if (!m_pBikeMod) {
		return;
	}
	UpdateDeathCam(command);
	const float turn = Mod(TURN_MAXSPEED);
	Rotate(DEATH_SPIN_YAW * turn, DEATH_SPIN_PITCH * turn, DEATH_SPIN_ROLL * turn);
	m_vPush.x /= DEATH_PUSH_DECAY;
	m_vPush.y /= DEATH_PUSH_DECAY;
	m_vPush.z /= DEATH_PUSH_DECAY;
	// m_deathTime serves both phases: Kill starts it at 0 for the dying ticks, and it returns to 0
	// after Explode so that ProcessLimboControls counts its own wait.
	m_deathTime += 1.0f;
	if (m_deathTime >= DYING_TICKS) {
		Explode();
		m_deathTime = 0.0f;
	}
}

void zoxPuppet::ProcessLimboControls(zoxPlayerCmd& command) {
	m_deathTime += 1.0f;
	// Buttons are ignored until this wait is over, so one still held from the fight cannot cut it
	// short.
	if (m_deathTime < LIMBO_TICKS) {
		UpdateDeathCam(command);
		return;
	}
	if (m_deathState == DEATH_EXPLODED) {
		m_deathState = DEATH_WAITING;
	}
	// Only the state is set here, as a request. It can follow DEATH_WAITING within the same call
	// if a button is down.
	if (zoxPuppetOwner::AnyAction(command)) {
		m_deathState = DEATH_RESPAWN;
	}
}

void zoxPuppet::UpdateDeathCam(zoxPlayerCmd& command) {
	m_stateFlags |= STATE_FLOATCAM;
	float yaw = zoxPuppetOwner::Yaw(command);
	zoxAngle::Normalize(yaw);
	m_deathCamAngle += yaw;
	zoxAngle::Normalize(m_deathCamAngle);

	const float a = m_deathCamAngle;
	// The camera sits as far above the bike as beside it, so it looks down at 45 degrees unless
	// the ray below cuts it short. At angle 0 it stands on the bike's -y side, at pi/2 on the -x
	// side.
	zoxVec3 camera(m_vOrigin.x - DEATH_CAM_DISTANCE * std::sin(a), m_vOrigin.y - DEATH_CAM_DISTANCE * std::cos(a),
		m_vOrigin.z + DEATH_CAM_DISTANCE);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const bool inLevel = level && m_dwGroup < level->GroupCount();
	if (inLevel) {
		zoxMorvaneRayCast cast;
		if (cast.Trace(m_vOrigin, camera, m_dwGroup, this, DEATH_CAM_TRACE, nullptr)) {
			camera = cast.hitPoint;
		}
	}

	zoxVec3 look = m_vOrigin - camera;
	// A ray stopped right at the bike puts the camera on its origin, and a zero vector cannot be
	// normalised.
	if (look.x != 0.0f || look.y != 0.0f || look.z != 0.0f) {
		look.Normalize();
	}
	m_viewMatrix = zoxMatrix(look, zoxVec3(0.0f, 0.0f, 1.0f));
	m_viewMatrix.SetTranslation(camera);

	if (!inLevel) {
		m_viewGroup = m_dwGroup;
		return;
	}
	m_viewGroup = zoxMorvaneGame::MoveGroup(m_vOrigin, camera, static_cast<uint16_t>(m_dwGroup));
	// The group found by moving from bike to camera is kept only if the camera lies inside it.
	// Otherwise the groups are tried in turn, the first that holds the camera wins, and the bike's
	// own group stays when none does.
	if (m_viewGroup < level->GroupCount() && level->InsideBSP(camera, static_cast<int>(m_viewGroup))) {
		return;
	}
	m_viewGroup = m_dwGroup;
	for (uint32_t g = 0; g < level->GroupCount(); ++g) {
		if (level->InsideBSP(camera, static_cast<int>(g))) {
			m_viewGroup = g;
			break;
		}
	}
}

void zoxPuppet::Explode() {
	zoxAssert(m_pSkin && "m_pSkin");
	m_dwFlags |= FLAG_HIDDEN;
	m_deathState = DEATH_EXPLODED;
	if (m_pOwner) {
		// Scattering goes first, since it turns orbitals into pickups and removes just as many as
		// it dropped; the rest are then cleared away.
		m_pOwner->ScatterItems(SCATTER_ITEMS);
		m_pOwner->RemoveAllOrbitals();
	}
	m_vPush = zoxVec3();
	m_vVelocity = zoxVec3();
	m_vMovement = zoxVec3();
	m_vAxisSpeeds = zoxVec3();
	if (m_pSkin && !m_pSkin->deathExplosionParticle.IsEmpty()) {
		zoxGame::cParticleManager->SpawnParticle(m_pSkin->deathExplosionParticle, this, zoxVec3(), m_vOrigin,
			m_orientation, static_cast<uint16_t>(m_dwGroup), nullptr, -1, 0, zoxColor::white,
			PRT_NETSPAWN_BY_DEFINITION);
	}
}

void zoxPuppet::OnScatter() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game && (game->GetCheatFlags() & CHEAT_GOD)) {
		return;
	}
	if (zoxNetwork::SimulatesHere()) {
		zoxNetworkMessages::cMessages->OnScatter(this);
	}
	PlaySFX(zoxMorvaneSoundRefs::SOUND_SCATTERED, false, -1.0f);
	if (m_pOwner) {
		m_pOwner->ScatterItems(SCATTER_ITEMS);
	}
	zoxVec3 from(zoxRand::CFloat(), zoxRand::CFloat(), zoxRand::CFloat());
	if (from.x != 0.0f || from.y != 0.0f || from.z != 0.0f) {
		from.Normalize();
	}
	PullViewFromDirection(from, zoxRand::Range(SCATTER_PULL_MIN, SCATTER_PULL_MAX));
	if (BikeComputerOn()) {
		zoxMorvaneGame::BikeComp().PlayVoice(LocalSlotOf(m_pOwner), "SI");
	} else if (m_pOwner) {
		zoxMorvaneGame::AddTopMessage(m_pOwner, "$YOUVE_BEEN_SCATTERED", zoxColor::yellow, WARNING_TICKS);
	}
	// Set after ScatterItems, which reads the timer as it stood before this scatter when it
	// decides on a shield pickup.
	m_scatterTime = SCATTER_TICKS;
}

// Save ---------------------------------------------------------------------------------------

namespace {

// The spring gets a chunk of its own, its values in the order ReadSpring takes them.
void WriteSpring(zoxArchive& archive, const zoxPuppet::viewSpring_s& spring) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(spring.value);
	nested.AddValue(spring.target);
	nested.AddValue(spring.offset);
	nested.AddValue(spring.damping);
	nested.AddValue(spring.targetRate);
	nested.AddValue(spring.valueRate);
	archive.AddArchive(nested);
}

void ReadSpring(zoxArchive& archive, zoxPuppet::viewSpring_s& spring) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return;
	}
	nested.NextValue(spring.value);
	nested.NextValue(spring.target);
	nested.NextValue(spring.offset);
	nested.NextValue(spring.damping);
	nested.NextValue(spring.targetRate);
	nested.NextValue(spring.valueRate);
}

}

void zoxPuppet::Serialize(zoxArchive& archive) {
	zoxMorvaneObject::Serialize(archive);
	archive.AddValue(m_stateFlags);
	archive.AddValue(m_startIndex);
	archive.AddValue(m_angularVelocity);
	archive.AddValue(m_bank);
	archive.AddValue(m_bobTime);
	archive.AddValue(m_speed);
	archive.AddValue(m_idleBlend);
	archive.AddValue(m_afterburner);
	archive.AddValue(m_viewMatrix);
	archive.AddValue(m_deathCamAngle);
	archive.AddValue(m_deathTime);
	archive.AddValue(m_controlLockTime);
	archive.AddValue(m_invulTime);
	archive.AddValue(m_fireRevealTime);
	archive.AddValue(m_deathState);
	archive.AddValue(m_shakeTime);
	archive.AddValue(m_shakeAmount);
	archive.AddValue(m_shakeRetarget);
	archive.AddValue(m_stealthTime);
	archive.AddValue(m_incomingAlertTime);
	archive.AddValue(m_scatterTime);
	archive.AddValue(m_animTime);
	// Skin and flight block are saved by name, since pointers mean nothing in a later run; an
	// empty name stands for none.
	archive.AddString(m_pSkin ? m_pSkin->name.c_str() : "");
	archive.AddString(m_pBikeMod ? m_pBikeMod->name.c_str() : "");
	for (const viewSpring_s& spring : m_viewSprings) {
		WriteSpring(archive, spring);
	}
	archive.AddValue(static_cast<int32_t>(LocalSlotOf(m_pOwner)));
	// The file name goes ahead of the model's state because Deserialize must know the kind of
	// model before it can read that state. "-" says that none follows.
	if (m_pModel) {
		archive.AddString(m_pModel->m_fileName.c_str());
		archive <<= *m_pModel;
	} else if (m_pCOB) {
		archive.AddString(m_pCOB->m_fileName.c_str());
		archive <<= *m_pCOB;
	} else {
		archive.AddString("-");
	}
}

void zoxPuppet::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	archive.NextValue(m_stateFlags);
	archive.NextValue(m_startIndex);
	archive.NextValue(m_angularVelocity);
	archive.NextValue(m_bank);
	archive.NextValue(m_bobTime);
	archive.NextValue(m_speed);
	archive.NextValue(m_idleBlend);
	archive.NextValue(m_afterburner);
	archive.NextValue(m_viewMatrix);
	archive.NextValue(m_deathCamAngle);
	archive.NextValue(m_deathTime);
	archive.NextValue(m_controlLockTime);
	archive.NextValue(m_invulTime);
	archive.NextValue(m_fireRevealTime);
	archive.NextValue(m_deathState);
	archive.NextValue(m_shakeTime);
	archive.NextValue(m_shakeAmount);
	archive.NextValue(m_shakeRetarget);
	archive.NextValue(m_stealthTime);
	archive.NextValue(m_incomingAlertTime);
	archive.NextValue(m_scatterTime);
	archive.NextValue(m_animTime);
	// Set directly instead of through SetSkin, which would also load a model; the archive brings
	// its own below. A missing string leaves the field as it was.
	if (const char* skin = archive.NextString()) {
		m_pSkin = *skin ? zoxMorvaneGame::GetPlayerSkin(skin) : nullptr;
	}
	if (const char* block = archive.NextString()) {
		m_pBikeMod = *block ? zoxMorvaneGame::GetBikeMod(block) : nullptr;
	}
	for (viewSpring_s& spring : m_viewSprings) {
		ReadSpring(archive, spring);
	}
	int32_t slot = -1;
	// A slot past the local players (a damaged save) leaves the bike without an owner.
	if (archive.NextValue(slot) && slot >= 0 && slot < MAX_LOCALPLAYERS && zoxGame::cLocal) {
		m_pOwner = zoxGame::cLocal->GetClientPlayer(slot);
		m_bInPlay = m_pOwner != nullptr;
	}
	const char* stored = archive.NextString();
	zoxStr model(stored ? stored : "-");
	if (model == "-") {
		return;
	}
	model.ToLower();
	if (Contains(model, ".mx")) {
		m_pModel = zoxMorvaneMXRenderResourcePtr(new zoxMorvaneMXRenderResource(model.c_str()));
		m_pModel->GameThreadInit();
		// Its state reads into a loaded model.
		zoxRender::cCommands->FlushCommands();
		*m_pModel >>= archive;
	} else if (Contains(model, ".cob")) {
		// Unlike in LoadSkinModel, no file is named here: the new object is filled from the
		// archive.
		delete m_pCOB;
		m_pCOB = new zoxMorvaneComponentedObject();
		*m_pCOB >>= archive;
	}
}
