// The bike and its flight model.
#include "game/player/zoxPuppet.h"

#include "audio/zoxAudio.h"
#include "core/zoxCvar.h"
#include "core/zoxStatManager.h"
#include "framework/zoxAssert.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxGameMode.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/player/zoxPuppetOwner.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"

#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxPuppet, zoxMorvaneBike)

zoxCvar cl_idlebobbing("cl_idlebobbing", CVF_BOOL | CVF_CONFIG, "1", "If enabled, player view will bob when idle");
// Off, a turn no longer adds to m_bank in ProcessNormalControls; the turn itself is unchanged.
zoxCvar cl_banking("cl_banking", CVF_BOOL | CVF_CONFIG, "1", "If enabled, player view will bank when turning");
zoxCvar cl_autolevel(
	"cl_autolevel", CVF_BOOL | CVF_CONFIG, "1", "If enabled, player view will flip back if upside down");
zoxCvar cl_notifyincoming("cl_notifyincoming", CVF_BOOL | CVF_CONFIG, "1",
	"If enabled, bike computer will notify when being targeted by a homing missile");
zoxCvar g_netdamagesound("g_netdamagesound", CVF_BOOL | CVF_CONFIG, "1",
	"Play an acknowledgement sound when damaging a player in a netgame");

namespace {

// Game flag bits the bike reads.
constexpr uint32_t GAMEFLAG_GOD = 0x2;
constexpr uint32_t GAMEFLAG_DEMIGOD = 0x8;
constexpr uint32_t GAMEFLAG_PERMANENT_STEALTH = 0x10000;

// The springs' settings at construction.
constexpr float SPRING_DAMPING = 0.05f;
// A divisor, not a factor: at 2 a spring covers half of the remaining distance each tick.
constexpr float SPRING_RATE = 2.0f;
// The stick's turn is scaled up to the keys' range before the block's limits.
constexpr float TURN_INPUT_SCALE = 16.0f;
constexpr float BANK_INPUT_SCALE = 0.05f;
// Shares of the remaining distance covered per tick: while rolling the auto-level rate loses 5% a
// tick, otherwise it regains 12.5% of what is missing.
constexpr float AUTOLEVEL_ROLLING = 0.05f;
constexpr float AUTOLEVEL_RETURN = 0.125f;
// Limits of velocity and push, in top speeds.
constexpr float VELOCITY_LIMIT = 2.0f;
// Push has its own, higher limit, so a blast or a force area can carry the bike faster than its
// engine. MaxStepPerTick adds both limits.
constexpr float PUSH_LIMIT = 8.0f;
// A contact this hard along its normal rattles the camera.
constexpr float HARD_CONTACT = -2.0f;
constexpr float CONTACT_PULL = 4.0f;
constexpr float SHAKE_DIVISOR = 30.0f;
// Applied once a tick, so the shake's strength halves in about 14 ticks.
constexpr float SHAKE_FADE = 0.95f;
constexpr float SHAKE_RETARGET = 2.0f;

// The EFX preset of a room under water.
const reverbEffectInfo_t UNDERWATER_REVERB = {
	0.3645f, 1.0f, 0.3162f, 0.01f, 1.49f, 0.1f, 0.5963f, 0.007f, 7.0795f, 0.011f, 0.9943f, 0.0f, 1};

// value / limit within -1..1; 0 for no limit.
float Ratio(float value, float limit) {
	// The zero test matters because Mod gives 0 for each factor when there is no handling block. A
	// value past the limit reads as full: 3 against a limit of 2 gives 1.
	return limit != 0.0f ? zoxMath::ClampMagnitude(value / limit, 1.0f) : 0.0f;
}

// The "puppet" statistics, made on first use.
struct puppetStats_s {
	explicit puppetStats_s(zoxStatGroup& group)
		: group("Group", group), position("Position", group), turn("Turn Percentage", group),
		  speed("Speed Percentage", group), bank("Bank Percentage", group) {}
	zoxStatSimpleCounter group;
	zoxStatSimpleVector position;
	zoxStatSimpleVector turn;
	zoxStatSimpleVector speed;
	zoxStatSimpleFloatCounter bank;
};

}

// Life ---------------------------------------------------------------------------

zoxPuppet::zoxPuppet() {
	// The folders below ask whether an object is a bike through this.
	zoxBikeClass::Register(info);
	m_viewMatrix.SetIdentity();
	// Damping and rates are set once, here. Reset clears only the springs' value, target and
	// offset, so these settings last from one life to the next.
	for (viewSpring_s& spring : m_viewSprings) {
		spring.damping = SPRING_DAMPING;
		spring.targetRate = SPRING_RATE;
		spring.valueRate = SPRING_RATE;
	}
	// The addresses of the pointers are stored, not the pointers, so the reference follows a model
	// that is set or replaced later.
	m_modelRef.m_pModel = &m_pModel;
	m_modelRef.m_ppCOB = &m_pCOB;
	m_mpSfx.Init(this);
	// The interpolators are given the addresses of members, so the destructor has to unregister
	// them before the bike's memory goes.
	m_rotationInterp.Register(&m_orientation);
	m_bankInterp.Register(&m_bank);
	m_bobInterp.Register(&m_bobTime);
}

zoxPuppet::~zoxPuppet() {
	m_rotationInterp.Unregister();
	m_bankInterp.Unregister();
	m_bobInterp.Unregister();
	m_voice.Stop();
	// The componented object belongs to the bike; the plain model is not deleted here.
	delete m_pCOB;
	m_pCOB = nullptr;
}

// Answers for the session and not for this bike: in a network game each bike gives true, the local
// player's too.
bool zoxPuppet::NetworkControlled() {
	return zoxNetwork::cNet->IsNetgame();
}

// Starts a new life where the bike stands. Origin and group are read, not set: the water status
// and the start of the move come from them, so a caller that moves the bike afterwards has to
// start the move again, as PutAtRest does.
void zoxPuppet::Reset() {
	m_dwFlags &= ~FLAG_HIDDEN;
	// Back for its rider, as HidePuppet took it out: a player who joins after
	// the level started has the bike that was hidden while the slot was empty,
	// and only a bike in play takes pickups and counts for the rules.
	m_bInPlay = m_pOwner != nullptr;
	// An assignment, so all other state bits of the last life (dead, nitro, noclip, spectating)
	// go. The lock holds until RunTimers has counted m_controlLockTime down.
	m_stateFlags = STATE_CONTROLS_LOCKED;
	m_vAxisSpeeds = zoxVec3();
	m_vVelocity = zoxVec3();
	m_vMovement = zoxVec3();
	m_angularVelocity = zoxVec3();
	m_startIndex = -1;
	m_deathCamAngle = 0.0f;
	m_deathTime = 0.0f;
	m_bobTime = 0.0f;
	m_speed = 0.0f;
	m_idleBlend = 0.0f;
	m_afterburner = 0.0f;
	m_fireRevealTime = 0.0f;
	m_deathState = 0;
	m_bAlive = true;
	m_controlLockTime = CONTROL_LOCK_TICKS;
	m_invulTime = RESET_INVUL_TICKS;
	// Stealth, golden cell, underwater and firing bits end here; only the interpolants' bit is
	// carried over.
	m_dwShipFlags = OBJFLAG_BIKE | OBJFLAG_INVULNERABLE | (m_dwShipFlags & SHIP_INTERPOLANTS_REGISTERED);
	m_scatterTime = 0.0f;
	m_shakeTime = 0.0f;
	m_shakeAmount = 0.0f;
	m_shakeRetarget = 0.0f;
	m_stealthTime = 0.0f;
	m_positionBackup.Reset(this);
	m_mpSfx.Init(this);
	for (viewSpring_s& spring : m_viewSprings) {
		spring.value = 0.0f;
		spring.target = 0.0f;
		spring.offset = 0.0f;
	}
	// The normal block is chosen before shield and hull are read, so a bike that starts under
	// water gets the same amounts as one that starts dry.
	m_pBikeMod = NormalBlock();
	m_fShield = m_pBikeMod ? m_pBikeMod->value[START_SHIELD] : DEFAULT_MAX;
	m_fHull = m_pBikeMod ? m_pBikeMod->value[START_HULL] : DEFAULT_MAX;
	// Comes after the flags were rewritten and the health was read: it sets the underwater bit
	// again if needed and may switch the handling block.
	SetUnderwaterStatus();
	StartMoveHere();
}

// RunFlight takes this place as the start of the next move. Without it, a bike put elsewhere would
// be treated as having flown the whole line between, through the pickups, goals and trigger areas
// on it.
void zoxPuppet::StartMoveHere() {
	m_vLastTickOrigin = m_vOrigin;
	m_dwLastTickGroup = m_dwGroup;
	m_bHasLastTickOrigin = true;
}

// The origin is set first because the bounds are built around it, and the move is restarted last
// because it copies the new origin and group.
void zoxPuppet::PutAtRest(const zoxVec3& origin, uint32_t group) {
	m_vOrigin = origin;
	m_vMovement = zoxVec3();
	m_vVelocity = zoxVec3();
	m_vPush = zoxVec3();
	UpdateBoundingBox();
	SetAndLinkGroup(group);
	m_positionBackup.Reset(this);
	StartMoveHere();
}

// Handling ---------------------------------------------------------------------------

bikeMod_t* zoxPuppet::NormalBlock() const {
	return m_pSkin ? m_pSkin->bikeModPtr : nullptr;
}

bikeMod_t* zoxPuppet::UnderwaterBlock() const {
	return m_pSkin ? m_pSkin->bikeModInWaterPtr : nullptr;
}

// Without a block each factor is 0: no thrust, no turn, and no loss of speed either, as RunFlight
// keeps 1 - 0 of it.
float zoxPuppet::Mod(bikeModFactor_e factor) const {
	return m_pBikeMod ? m_pBikeMod->value[factor] : 0.0f;
}

// The longest step RunFlight's clamps allow. The faster of the dry and underwater blocks counts,
// since the bike may change between them. With top speeds of 1.5 and 1, the result is (2 + 8) *
// 1.5 = 15.
float zoxPuppet::MaxStepPerTick() const {
	float fastest = Mod(MOVE_MAXSPEED);
	for (const bikeMod_t* block : {NormalBlock(), UnderwaterBlock()}) {
		if (block && block->value[MOVE_MAXSPEED] > fastest) {
			fastest = block->value[MOVE_MAXSPEED];
		}
	}
	return (VELOCITY_LIMIT + PUSH_LIMIT) * fastest;
}

// Read from the normal block even under water, so the maximum does not jump as the bike dives. The
// starting shield is also the most it can hold.
float zoxPuppet::MaxShield() {
	const bikeMod_t* block = NormalBlock();
	return block ? block->value[START_SHIELD] : DEFAULT_MAX;
}

float zoxPuppet::MaxHull() {
	const bikeMod_t* block = NormalBlock();
	return block ? block->value[START_HULL] : DEFAULT_MAX;
}

float zoxPuppet::StealthDrawFactor() {
	return (m_dwShipFlags & OBJFLAG_STEALTH) ? 0.25f : 1.0f;
}

// Replaces the time left and does not add to it; zero or less asks for the default length.
// RunTimers ends the effect.
void zoxPuppet::SetStealth(float ticks) {
	m_stealthTime = ticks > 0.0f ? ticks : DEFAULT_EFFECT_TICKS;
	m_dwShipFlags |= OBJFLAG_STEALTH;
}

// Unlike Reset, which grants invulnerability without it, this also sets STATE_TIMED_INVUL.
// RunTimers clears both bits when the time is up.
void zoxPuppet::SetInvul(float ticks) {
	m_invulTime = ticks > 0.0f ? ticks : DEFAULT_EFFECT_TICKS;
	m_dwShipFlags |= OBJFLAG_INVULNERABLE;
	m_stateFlags |= STATE_TIMED_INVUL;
}

// Water ------------------------------------------------------------------------------

void zoxPuppet::EnterWater(bool withSound) {
	// SetUnderwaterStatus passes false: it settles the state of a bike that was just placed, which
	// is not a plunge to be heard.
	if (withSound) {
		PlaySFX(zoxMorvaneSoundRefs::SOUND_SUBMERGE, false, -1.0f);
	}
	m_dwShipFlags |= OBJFLAG_UNDERWATER;
	m_loopingSound.Play(static_cast<int32_t>(zoxMorvaneSoundRefs::SOUND_UNDERWATER_LOOP), -1.0f, 1.0f, 0);
	if (zox::cAudio) {
		zox::cAudio->SetGlobalEffect(&UNDERWATER_REVERB);
	}
	// From here Mod reads the underwater factors, so thrust, drag and limits change with the next
	// use.
	m_pBikeMod = UnderwaterBlock();
}

// Also runs for a bike that is already dry, through SetUnderwaterStatus, so each step must do no
// harm when repeated.
void zoxPuppet::LeaveWater(bool withSound) {
	if (withSound) {
		PlaySFX(zoxMorvaneSoundRefs::SOUND_EMERGE, false, -1.0f);
	}
	m_dwShipFlags &= ~OBJFLAG_UNDERWATER;
	m_loopingSound.Stop();
	if (zox::cAudio) {
		zox::cAudio->SetGlobalEffect(nullptr);
	}
	m_pBikeMod = NormalBlock();
}

void zoxPuppet::SetUnderwaterStatus() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The group is checked before InWater uses it; a bike outside the level's groups counts as
	// dry.
	if (level && m_dwGroup < level->GroupCount() && level->InWater(m_vOrigin, m_dwGroup, nullptr)) {
		EnterWater(false);
	} else {
		LeaveWater(false);
	}
}

// The flag test makes repeated calls harmless: sound and reverb start only on the change from dry
// to wet.
void zoxPuppet::Submerge() {
	if (m_pSkin && !(m_dwShipFlags & OBJFLAG_UNDERWATER)) {
		EnterWater(true);
	}
}

void zoxPuppet::Emerge() {
	if (m_pSkin && (m_dwShipFlags & OBJFLAG_UNDERWATER)) {
		LeaveWater(true);
	}
}

// Bounds -----------------------------------------------------------------------------

void zoxPuppet::UpdateBoundingBox() {
	// Starts as an inside-out box, lowest corner above highest, so that whatever is added first
	// defines it.
	m_bounds = zoxBound(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
	if (m_pCOB) {
		m_pCOB->RecursiveReconstructBoundingBox(m_pCOB->m_root, m_vOrigin);
	} else if (m_pModel && m_pModel->m_bLoaded) {
		zoxBound box = m_pModel->m_bounds;
		// Turned about the model's own origin first and moved afterwards; the other order would
		// swing the box about the world's origin.
		box *= m_rotation;
		m_bounds = box + m_vOrigin;
	}
	const zoxVec3& low = m_bounds.m_vMin;
	const zoxVec3& high = m_bounds.m_vMax;
	// Catches a box nothing was added to and a flat one. Written as a negated test so that a box
	// with NaN corners also falls back to the base class.
	if (!(high.x > low.x && high.y > low.y && high.z > low.z)) {
		zoxMorvaneObject::UpdateBoundingBox();
	}
}

// Controls ---------------------------------------------------------------------------

void zoxPuppet::ProcessNormalControls(zoxPlayerCmd& c) {
	using namespace zoxPuppetOwner;
	if (!(m_stateFlags & STATE_FLOATCAM)) {
		m_viewGroup = m_dwGroup;
	}
	if (!m_pBikeMod) {
		return;
	}
	// An open weapon wheel takes over the stick: turning and analog movement are ignored, while
	// the movement keys still work.
	const bool wheelOpen = m_pOwner && WheelOpen(*m_pOwner);
	const float turnLimit = Mod(TURN_ACCEL) * Mod(TURN_MAXSPEED);
	float yaw = 0.0f;
	float pitch = 0.0f;
	if (!wheelOpen) {
		// Full turn is reached at an input of 1/16. With a limit of 0.5, an input of 0.03 gives
		// 0.03 * 16 * 0.5 = 0.24, and 0.1 is cut to 0.5.
		yaw = zoxMath::ClampMagnitude(Yaw(c) * TURN_INPUT_SCALE * turnLimit, turnLimit);
		pitch = zoxMath::ClampMagnitude(Pitch(c) * TURN_INPUT_SCALE * turnLimit, turnLimit);
	}

	const float bankLimit = Mod(BANK_ACCEL) * Mod(BANK_MAXSPEED);
	if (yaw != 0.0f && cl_banking.GetBool()) {
		m_bank += BANK_INPUT_SCALE * yaw * bankLimit;
	}
	m_bank = zoxMath::ClampMagnitude(m_bank, bankLimit);

	const float step = Mod(MOVE_ACCEL) * Mod(MOVE_MAXSPEED);
	const bool nitroHeld = Held(c, zoxPuppetOwner::ACTION_NITRO);
	const bool nitroLeft = m_pOwner && Nitro(*m_pOwner) > 0.0f;
	const float forward = AnalogForward(c);
	if (nitroHeld && (nitroLeft || (m_dwShipFlags & OBJFLAG_GOLDEN_POWER_CELL))) {
		m_vAxisSpeeds.y += Mod(TURBO_ACCEL) * Mod(TURBO_MAXSPEED);
		// RunFlight uses this bit up in the same tick: it consumes nitro, shows the effect and
		// clears the bit. It therefore has to be set anew for each tick of boost.
		m_stateFlags |= STATE_NITRO;
	} else if (Held(c, zoxPlayerCmd::ACTION_FORWARD)) {
		// With the key down the stick sets the share of thrust if it is moved, so 0.4 gives 0.4 of
		// a step; a centred stick means full thrust.
		m_vAxisSpeeds.y += step * (forward != 0.0f ? forward : 1.0f);
	} else if (forward != 0.0f) {
		if (!wheelOpen || nitroHeld) {
			m_vAxisSpeeds.y += step * forward;
		}
	} else if (nitroHeld) {
		// The nitro button without nitro still flies forward, at normal thrust.
		m_vAxisSpeeds.y += step;
	}

	const float rollStep = Mod(ROLL_ACCEL) * Mod(ROLL_MAXSPEED);
	float roll = 0.0f;
	if (Held(c, zoxPlayerCmd::ACTION_ROLLLEFT) || Held(c, zoxPlayerCmd::ACTION_ROLLRIGHT)) {
		// Left wins when both roll keys are held.
		roll = Held(c, zoxPlayerCmd::ACTION_ROLLLEFT) ? rollStep : -rollStep;
		// Levelling fades while the rider rolls, so it does not work against the roll: from 1 it
		// goes to 0.95, then 0.9025.
		m_fAutoLevelRate += (0.0f - m_fAutoLevelRate) * AUTOLEVEL_ROLLING;
	} else {
		m_fAutoLevelRate += (Mod(AUTO_LEVEL) - m_fAutoLevelRate) * AUTOLEVEL_RETURN;
	}
	// Stands after both branches so that the setting overrides whichever rate they worked out.
	if (!cl_autolevel.GetBool()) {
		m_fAutoLevelRate = 0.0f;
	}

	if (Held(c, zoxPlayerCmd::ACTION_BACKWARD)) {
		m_vAxisSpeeds.y -= step;
	}
	if (Held(c, zoxPlayerCmd::ACTION_STRAFELEFT)) {
		m_vAxisSpeeds.x -= step;
	}
	if (Held(c, zoxPlayerCmd::ACTION_STRAFERIGHT)) {
		m_vAxisSpeeds.x += step;
	}
	if (Held(c, zoxPlayerCmd::ACTION_MOVEUP)) {
		m_vAxisSpeeds.z += step;
	}
	if (Held(c, zoxPlayerCmd::ACTION_MOVEDOWN)) {
		m_vAxisSpeeds.z -= step;
	}
	const float strafe = AnalogStrafe(c);
	if (strafe != 0.0f && !wheelOpen) {
		m_vAxisSpeeds.x += strafe * step;
	}

	// Adds to what is left of earlier ticks; RunFlight then damps the sum and turns the bike by
	// it.
	m_angularVelocity += zoxVec3(yaw, pitch, roll);

	m_statTurn[0] = Ratio(yaw, turnLimit);
	m_statTurn[1] = Ratio(pitch, turnLimit);
	m_statTurn[2] = Ratio(roll, rollStep);
	m_statBank = Ratio(m_bank, bankLimit);
	m_statThrust[0] = Ratio(m_vAxisSpeeds.x, step);
	m_statThrust[1] = Ratio(m_vAxisSpeeds.y, step);
	m_statThrust[2] = Ratio(m_vAxisSpeeds.z, step);

	zoxGameLocal* game = zoxGame::cLocal;
	const bool local = game && m_pOwner && game->IsClientPlayer(m_pOwner);
	// Together the two tests mean a held time of exactly 1, the first tick of a press, so holding
	// the button toggles only once. On a bike that is not a local player's the press just clears
	// the bit.
	if (HeldTime(c, zoxPuppetOwner::ACTION_HEADLIGHTS) != 0 && HeldTime(c, zoxPuppetOwner::ACTION_HEADLIGHTS) <= 1) {
		if (!local) {
			m_stateFlags &= ~STATE_HEADLIGHTS;
		} else if (!(m_stateFlags & STATE_HEADLIGHTS)) {
			m_stateFlags |= STATE_HEADLIGHTS;
			ToggleFlashlight();
		} else {
			m_stateFlags &= ~STATE_HEADLIGHTS;
		}
	}
	if (HeldTime(c, zoxPuppetOwner::ACTION_REARVIEW) != 0 && HeldTime(c, zoxPuppetOwner::ACTION_REARVIEW) <= 1) {
		m_stateFlags = local ? (m_stateFlags ^ STATE_REARVIEW) : (m_stateFlags & ~STATE_REARVIEW);
	}
}

// Shake --------------------------------------------------------------------------------

void zoxPuppet::UpdateShake() {
	if (m_shakeTime <= 0.0f) {
		return;
	}
	m_shakeTime = m_shakeTime - 1.0f > 0.0f ? m_shakeTime - 1.0f : 0.0f;
	if (m_shakeTime == 0.0f) {
		return;
	}
	m_shakeRetarget = m_shakeRetarget - 1.0f > 0.0f ? m_shakeRetarget - 1.0f : 0.0f;
	// A new jolt comes after two or three ticks: a wait of 2.0 runs out on the second tick, 2.5 on
	// the third.
	if (m_shakeRetarget <= 0.0f) {
		m_shakeRetarget = SHAKE_RETARGET + zoxRand::Float();
		// A small random angle in radians to either side: an amount of 3 gives at most 3 * 0.5 /
		// 30 = 0.05.
		const float a = m_shakeAmount * (zoxRand::Float() - 0.5f) / SHAKE_DIVISOR;
		const float b = m_shakeAmount * (zoxRand::Float() - 0.5f) / SHAKE_DIVISOR;
		const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
		zoxQuat q(sa * cb, ca * sb, -sa * sb, ca * cb);
		// The four squares already add up to 1 by the sines and cosines; normalising keeps
		// rounding from creeping into the rotation.
		q = q * zoxMath::InvSqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
		m_pendingRotation = Product(q, m_pendingRotation);
		const zoxVec3 right(m_rotation[0], m_rotation[1], m_rotation[2]);
		const zoxVec3 forward(m_rotation[4], m_rotation[5], m_rotation[6]);
		// The jolt also shoves the bike along its own right and forward axes, so a shake moves it
		// and not just its view.
		m_vPush += right * a + forward * b;
	}
	m_shakeAmount *= SHAKE_FADE;
}

// Tick ---------------------------------------------------------------------------------

void zoxPuppet::RunTimers() {
	zoxGameLocal* game = zoxGame::cLocal;
	const uint32_t gameFlags = game ? game->GetCheatFlags() : 0u;
	if (gameFlags & GAMEFLAG_GOD) {
		m_stateFlags |= STATE_GOD;
	}
	if (gameFlags & GAMEFLAG_DEMIGOD) {
		m_stateFlags |= STATE_DEMIGOD;
	}

	m_dwShipFlags |= OBJFLAG_BIKE;
	if (gameFlags & GAMEFLAG_PERMANENT_STEALTH) {
		// Refilled with one tick each time, so when the game flag goes, the next tick counts 1
		// down to 0 and ends stealth the usual way, sound included.
		m_stealthTime = 1.0f;
		m_dwShipFlags |= OBJFLAG_STEALTH;
	} else if (m_stealthTime > 0.0f) {
		m_stealthTime = m_stealthTime - 1.0f > 0.0f ? m_stealthTime - 1.0f : 0.0f;
		if (m_stealthTime == 0.0f) {
			m_dwShipFlags &= ~OBJFLAG_STEALTH;
			PlaySFX(zoxMorvaneSoundRefs::SOUND_STEALTH_OVER, false, -1.0f);
		}
	}

	// Counted in seconds, 60 ticks to each, unlike the timers around it, which count ticks.
	m_incomingAlertTime = m_incomingAlertTime - 1.0f / 60.0f > 0.0f ? m_incomingAlertTime - 1.0f / 60.0f : 0.0f;
	m_scatterTime = m_scatterTime - 1.0f > 0.0f ? m_scatterTime - 1.0f : 0.0f;

	// The target sinks first, the value follows it, and the offset gathers the value. From rest
	// with a target of 8: target 4, value 2, offset 2 * 0.95 = 1.9.
	for (viewSpring_s& spring : m_viewSprings) {
		spring.target += (0.0f - spring.target) / spring.targetRate;
		spring.value += (spring.target - spring.value) / spring.valueRate;
		const float sum = spring.value + spring.offset;
		spring.offset = sum + (0.0f - sum) * spring.damping;
	}

	UpdateShake();

	// The fade comes before the firing test, so a tick in which the bike fired ends at the full 1.
	m_fireRevealTime = m_fireRevealTime - FIRE_REVEAL_FADE > 0.0f ? m_fireRevealTime - FIRE_REVEAL_FADE : 0.0f;
	if (m_dwShipFlags & (OBJFLAG_FIRED_PRIMARY | OBJFLAG_FIRED_SECONDARY)) {
		m_fireRevealTime = 1.0f;
	}

	if (m_fShield > SHIELD_CRITICAL) {
		m_stateFlags &= ~STATE_SHIELD_CRITICAL;
	}
	m_controlLockTime = m_controlLockTime - 1.0f > 0.0f ? m_controlLockTime - 1.0f : 0.0f;
	// Tested even if the time was 0 before, so a lock set without a time ends here. Tick checks
	// the lock after this, so the controls work in the same tick.
	if (m_controlLockTime == 0.0f) {
		m_stateFlags &= ~STATE_CONTROLS_LOCKED;
	}
	// Here the bits are cleared only as a running time ends, so invulnerability set without a time
	// stays.
	if (m_invulTime > 0.0f) {
		m_invulTime = m_invulTime - 1.0f > 0.0f ? m_invulTime - 1.0f : 0.0f;
		if (m_invulTime == 0.0f) {
			m_dwShipFlags &= ~OBJFLAG_INVULNERABLE;
			m_stateFlags &= ~STATE_TIMED_INVUL;
		}
	}

	if (m_pModel && m_pModel->m_bLoaded) {
		m_pModel->InitSpotFx();
	}
	m_dwNodeMask = 1;
	if (m_pNearestNode) {
		UpdateNearestNode();
	} else {
		FindNearestNode();
	}
}

void zoxPuppet::Tick() {
	// A bike without an owner has no command, but its timers and flight run all the same.
	zoxPlayerCmd* command = m_pOwner ? &m_pOwner->m_cmd : nullptr;
	if (command) {
		zoxMorvaneGame::Demo()->ProcessPlayerCmd(*command);
	}
	if (!(m_stateFlags & STATE_HEADLIGHTS)) {
		ClearLightObject();
	}
	m_stateFlags &= ~STATE_REBORN;
	RunEngineSound();

	zoxGameLocal* game = zoxGame::cLocal;
	const bool multiplayer = game && game->GetGameMode() != 0;
	zoxGameMode* mode = game ? game->GetGameModeObject() : nullptr;
	if (mode && mode->RoundEnded()) {
		// After the round a multiplayer bike gets only the base class's tick: its command is
		// emptied and neither timers nor flight run. In single player it flies on, with
		// invulnerability renewed each tick.
		if (multiplayer) {
			if (command) {
				command->Reset();
			}
			zoxMorvaneObject::Tick();
			return;
		}
		m_invulTime = RESET_INVUL_TICKS;
		m_dwShipFlags |= OBJFLAG_INVULNERABLE;
		m_stateFlags |= STATE_TIMED_INVUL;
	} else if (multiplayer) {
		m_mpSfx.Update();
	}

	RunTimers();

	// While the controls are locked this whole block is skipped, the death states too, and the
	// bike goes on to its flight.
	if (!(m_stateFlags & STATE_CONTROLS_LOCKED)) {
		// An exploded bike only waits; a respawn request waits for the rules.
		if (m_deathState == DEATH_EXPLODED || m_deathState == DEATH_WAITING) {
			if (command) {
				ProcessLimboControls(*command);
			}
			return;
		}
		if (m_deathState >= DEATH_RESPAWN) {
			return;
		}
		if (command) {
			if (m_deathState == DEATH_DYING) {
				ProcessDeathControls(*command);
			} else {
				ProcessNormalControls(*command);
			}
		}
	}

	// Reached only by a living or dying bike, or one with locked controls; the returns above keep
	// the others from moving.
	zoxMorvaneObject::Tick();
	RunFlight();
}

void zoxPuppet::RunEngineSound() {
	zoxMorvaneSFX& sfx = zoxMorvaneGame::SFX();
	const bool flying = m_bInPlay && m_deathState == DEATH_ALIVE && !(m_stateFlags & STATE_SPECTATING) &&
		!(m_dwFlags & FLAG_HIDDEN);
	if (!flying) {
		if (m_engineSound != 0) {
			sfx.StopSound(m_engineSound);
			m_engineSound = 0;
		}
		return;
	}
	// m_speed is from the end of the last flight. The pitch rises in a straight line with it, so
	// half of ENGINE_TOP_SPEED lies midway between idle and top pitch, and faster flight adds
	// nothing.
	const float share = m_speed < ENGINE_TOP_SPEED ? m_speed / ENGINE_TOP_SPEED : 1.0f;
	const float pitch = ENGINE_IDLE_PITCH + (ENGINE_TOP_PITCH - ENGINE_IDLE_PITCH) * share;
	if (m_engineSound == 0 || !sfx.Playing(m_engineSound)) {
		// An ended loop may still hold its place until the sound tick: let it
		// go, or the one-loop-per-bike limit refuses the new one.
		sfx.StopSound(m_engineSound);
		const int id = sfx.PlaySound(zoxMorvaneSoundRefs::SOUND_BIKE_ENGINE, 1.0f, this, m_vOrigin, zoxMorvaneSFX::PLAY_LOOP, pitch);
		// A result of 0 or less means no sound started; storing 0 makes the next tick try again.
		m_engineSound = id > 0 ? static_cast<uint32_t>(id) : 0;
		m_enginePitch = pitch;
		return;
	}
	// Compared with the pitch last sent, not last tick's, so a slow drift adds up until it is
	// worth sending.
	if (std::fabs(pitch - m_enginePitch) >= ENGINE_PITCH_STEP) {
		sfx.SetPitch(m_engineSound, pitch);
		m_enginePitch = pitch;
	}
}

void zoxPuppet::RunFlight() {
	// Damped after the controls added to it, so steady input settles at a fixed rate: with an
	// input of 1 and a TURN_DEACCEL of 0.1, at 9, as (9 + 1) * 0.9 = 9.
	m_angularVelocity.x *= 1.0f - Mod(TURN_DEACCEL);
	m_angularVelocity.y *= 1.0f - Mod(TURN_DEACCEL);
	m_angularVelocity.z *= 1.0f - Mod(ROLL_DEACCEL);
	Rotate(m_angularVelocity.x * ANGULAR_SCALE, m_angularVelocity.y * ANGULAR_SCALE,
		m_angularVelocity.z * ANGULAR_SCALE);

	// Without a block the top speed reads 0 and both clamps would stop the bike dead.
	if (m_pBikeMod) {
		m_vMovement.Clamp(VELOCITY_LIMIT * Mod(MOVE_MAXSPEED));
		m_vPush.Clamp(PUSH_LIMIT * Mod(MOVE_MAXSPEED));
	}
	m_vVelocity = m_vMovement + m_vPush;

	if (m_stateFlags & STATE_NITRO) {
		if (m_pCOB) {
			for (uint32_t m = 0; m < m_pCOB->m_models.Length(); ++m) {
				if (m_pCOB->m_models[m]) {
					m_pCOB->m_models[m]->DoAfterBurnerEffect(m_rotation, m_vOrigin, m_dwGroup);
				}
			}
		} else if (m_pModel) {
			m_pModel->DoAfterBurnerEffect(m_rotation, m_vOrigin, m_dwGroup);
		}
		if (m_pOwner) {
			zoxPuppetOwner::ConsumeNitro(*m_pOwner, NITRO_PER_TICK);
		}
		m_afterburner = m_afterburner + 1.0f < MAX_AFTERBURNER ? m_afterburner + 1.0f : MAX_AFTERBURNER;
		m_stateFlags &= ~STATE_NITRO;
		// The bit stays set until a tick without nitro, so the sound plays once per boost and not
		// on each tick.
		if (!(m_dwShipFlags & OBJFLAG_AFTERBURNER)) {
			PlaySFX(zoxMorvaneSoundRefs::SOUND_AFTERBURNER, false, -1.0f);
			m_dwShipFlags |= OBJFLAG_AFTERBURNER;
		}
	} else {
		m_dwShipFlags &= ~OBJFLAG_AFTERBURNER;
		m_afterburner = m_afterburner - 1.0f > 0.0f ? m_afterburner - 1.0f : 0.0f;
	}

	// The move since the last tick ended (a placement in between included).
	const zoxVec3 from = m_bHasLastTickOrigin ? m_vLastTickOrigin : m_vOrigin;
	const uint32_t fromGroup = m_bHasLastTickOrigin ? m_dwLastTickGroup : m_dwGroup;
	// Runs before this tick's step is taken. StartMoveHere ended the last flight, so the two ends
	// differ only if the bike was moved since then.
	CheckPickups(from, fromGroup);

	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const bool inLevel = level && m_dwGroup < level->GroupCount();
	collisionResult_s contact;
	bool hitSomething = false;
	if (!(m_stateFlags & STATE_NOCLIP) && inLevel) {
		// Copied before MoveObject works on the bike, so that the impact is judged by the speed it
		// arrived with.
		const zoxVec3 before = m_vVelocity;
		zoxMorvaneGame::MoveObject(contact, this, m_fRadius, Mod(TURBO_ACCEL), true);
		hitSomething = contact.hitNode != nullptr || contact.hitObject != nullptr;
		if (hitSomething) {
			const zoxVec3 normal = contact.plane.Normal();
			const float d = before.Dot(normal);
			// Negative means into the surface. Flying straight in at 3 gives -3, which passes -2
			// and pulls the view with 3 * 4 = 12, though only about half the time.
			if (d <= HARD_CONTACT && zoxRand::Float() >= 0.5f) {
				PullViewFromDirection(normal, std::fabs(d) * CONTACT_PULL);
				PlaySFX(zoxMorvaneSoundRefs::SOUND_HARD_CONTACT, false, -1.0f);
			}
		}
	}

	if (inLevel) {
		zoxVec3 surface;
		if (level->CollideWater(m_vOrigin, m_vVelocity, m_dwGroup, surface, m_vVelocity.Unit())) {
			if (m_dwShipFlags & OBJFLAG_UNDERWATER) {
				Emerge();
			} else {
				Submerge();
			}
		} else if ((m_dwShipFlags & OBJFLAG_UNDERWATER) &&
			!level->InWater(m_vOrigin + m_vVelocity, m_dwGroup, nullptr)) {
			// Covers a wet bike whose step crosses no surface but ends in a dry place.
			Emerge();
		}
		// Needs both ends of the step, so it must come before the origin is advanced.
		m_dwGroup = zoxMorvaneGame::MoveGroup(m_vOrigin, m_vOrigin + m_vVelocity, static_cast<uint16_t>(m_dwGroup));
	}
	m_vOrigin += m_vVelocity;
	// Carries over what the collision left of the velocity, push included, so speed lost against a
	// wall is not regained by itself.
	m_vMovement = m_vVelocity;
	UpdateBoundingBox();
	LinkGroup();
	if (inLevel) {
		TakeWaterDamage(*level);
	}

	if (!(m_stateFlags & STATE_NOCLIP) && inLevel) {
		// The restore is tried each tick; a sample is taken only if it did nothing, and then once
		// in POSITION_SAMPLE_TICKS ticks.
		if (!m_positionBackup.RestorePosition(this) && (m_iTickCounter % POSITION_SAMPLE_TICKS) == 0) {
			m_positionBackup += this;
		}
	}

	if (m_pCOB) {
		m_animTime += 1.0f;
		if (m_pCOB->m_fTotalTime > 0.0f && m_animTime > m_pCOB->m_fTotalTime) {
			// Wraps and keeps the remainder, so the loop does not stutter: 31 in an animation of
			// 30 continues at 1.
			m_animTime = std::fmod(m_animTime, m_pCOB->m_fTotalTime);
		}
		m_pCOB->Update(m_vOrigin, m_animTime, static_cast<uint16_t>(m_dwGroup), m_bounds.Center());
	} else if (m_pModel) {
		zoxGameLocal* game = zoxGame::cLocal;
		const bool local = game && m_pOwner && game->IsClientPlayer(m_pOwner);
		// A local player's own plain model is not updated, nor is a hidden or dead bike's.
		if (!local && !(m_dwFlags & FLAG_HIDDEN) && !(m_stateFlags & STATE_DEAD)) {
			m_pModel->Update(this);
		}
	}

	if (m_stateFlags & STATE_DEAD) {
		// A dying bike that strikes anything blows up at once (a bike taken
		// out of play is marked dead too, but never dies).
		if (hitSomething && m_deathState == DEATH_DYING) {
			Explode();
			m_deathTime = 0.0f;
		}
	} else if (inLevel) {
		// Goals count only for teams 0 to 3 and only on the machine that simulates the game, so a
		// client does not score for itself.
		if (m_pOwner && m_pOwner->m_team >= 0 && m_pOwner->m_team < 4 && zoxNetwork::cNet &&
			zoxNetwork::cNet->LocalSim()) {
			CheckGoals(from);
		}
		if (contact.hitObject && contact.hitObject->InstanceOf(zoxMorvaneBGObject::info)) {
			static_cast<zoxMorvaneBGObject*>(contact.hitObject)
				->ChangeState(this, zoxMorvaneBGObject::BGO_TOUCHED, 0.0f);
		}
		// Comes after the contacts and goals because its teleport check may take the bike
		// elsewhere.
		ReactToMove(from, fromGroup);
	}

	// Damping follows the move, so this tick's thrust and push acted in full. With a MOVE_DEACCEL
	// of 0.1, a push of 8 goes on as 7.2.
	const float keep = 1.0f - Mod(MOVE_DEACCEL);
	m_vAxisSpeeds *= keep;
	m_vPush *= keep;
	const float bankKeep = 1.0f - Mod(BANK_DEACCEL);
	m_bank *= bankKeep;
	m_fAutoLevelCorrection *= bankKeep;

	zoxGameLocal* game = zoxGame::cLocal;
	// The group is checked again because the step or a teleport may have changed it since inLevel
	// was worked out. Only the first local player marks groups as visited.
	if (inLevel && game && m_pOwner && m_pOwner == game->GetClientPlayer(0) && m_dwGroup < level->GroupCount()) {
		level->Group(m_dwGroup).visited = true;
	}

	m_speed = m_vVelocity.Unit();
	m_bobTime += 1.0f;
	if (m_speed < IDLE_SPEED) {
		if (m_idleBlend < 1.0f) {
			m_idleBlend += (1.0f - m_idleBlend) * IDLE_BLEND_RATE;
		}
	} else if (m_idleBlend > 0.0f) {
		m_idleBlend += (0.0f - m_idleBlend) * IDLE_BLEND_RATE;
	}

	UpdateStatistics();
	// Has to be last: after a teleport the next move must start at the far end, not sweep the line
	// between the two places.
	StartMoveHere();
}

void zoxPuppet::TakeWaterDamage(zoxMorvaneLevel& level) {
	float damage = 0.0f;
	// Called once per flight tick, so the amount is per tick; plain water leaves it at 0 and
	// nothing happens.
	if (!level.InWater(m_vOrigin, m_dwGroup, &damage)) {
		return;
	}
	// The sign decides: 2 harms the bike by 2, while -2 lifts a shield of 50 to 52, or to the
	// maximum if that is lower.
	if (damage > 0.0f) {
		OnDamage(nullptr, damage, m_vOrigin, zoxVec3(), 0.0f);
	} else if (damage < 0.0f) {
		// Healing water gives shield, up to the bike's maximum.
		m_fShield = m_fShield - damage < MaxShield() ? m_fShield - damage : MaxShield();
	}
}

void zoxPuppet::ReactToMove(const zoxVec3& from, uint32_t fromGroup) {
	// Not tested for null, so this may be called only with a level loaded, as RunFlight does.
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const zoxVec3 to = m_vOrigin;
	zoxVec3 push;
	float scalar = 0.0f;
	if (level->CheckExternalForceArea(from, to, m_dwGroup, push, scalar)) {
		// This tick's step is already taken, so the push first moves the bike on the next one,
		// after the damping in RunFlight.
		m_vPush += push;
	}
	// A negative amount heals and a positive one harms, as with water, but the shield is given
	// through the owner, so a bike without one gets none.
	if (scalar < 0.0f) {
		if (m_pOwner) {
			m_pOwner->GiveShield(-scalar);
		}
	} else if (scalar > 0.0f) {
		// The length is measured before the copy is normalised; OnDamage takes strength and
		// direction apart.
		const float length = push.Unit();
		zoxVec3 direction = push;
		direction.Normalize();
		OnDamage(nullptr, scalar, from, direction, length);
	}
	level->TriggerAreaPlayerCheck(from, to, m_dwGroup);
	// Last, since it may move the bike; the trigger areas must be checked along the path really
	// flown.
	level->CheckTeleportArea(this, from, fromGroup);
}

void zoxPuppet::UpdateStatistics() {
	// One set serves all bikes and is made on the first call, so the figures shown are those of
	// the bike that ticked last.
	static puppetStats_s* stats = new puppetStats_s(*zoxStatManager::GetProgramGroup("puppet"));
	stats->group.Set(static_cast<int32_t>(m_dwGroup));
	stats->position.m_fX = m_vOrigin.x;
	stats->position.m_fY = m_vOrigin.y;
	stats->position.m_fZ = m_vOrigin.z;
	stats->turn.m_fX = m_statTurn[0];
	stats->turn.m_fY = m_statTurn[1];
	stats->turn.m_fZ = m_statTurn[2];
	stats->speed.m_fX = m_statThrust[0];
	stats->speed.m_fY = m_statThrust[1];
	stats->speed.m_fZ = m_statThrust[2];
	stats->bank.m_fValue = m_statBank;
}
