/*
 * Drives two bosses, each a ring of modes advanced by a timer or by the end of an animation. The
 * first hides above its start, drops to a place borrowed from one of the level's bosses of its
 * kind, attacks and retreats; the second lunges from home, stops to shoot, backs off and starts
 * again. In both, ProcessControl clears the owner's command bits, runs the mode, which sets them
 * anew, and then turns them into rotation or movement. That order matters, as bits are only added
 * by the modes. The modes use the owner untested because ProcessControl returns early without one
 * or without its definition.
 */
#include "game/enemy/zoxMorvaneAIBrainBosses.h"

#include "core/zoxArchive.h"
#include "framework/zoxStr.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxColor.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"

#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainVorerede, zoxMorvaneAIBrain)
ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainZaderezazi, zoxMorvaneAIBrain)

namespace {

// The most pop-up places a level's bosses can lend.
constexpr uint32_t MAX_PLACES = 64;

// Moves the enemy to position and into the room found on the way.
void PutEnemy(zoxMorvaneEnemy& enemy, const zoxVec3& position) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// An enemy whose room number is not one of the level's is moved without any room search.
	if (level && enemy.m_dwGroup < level->GroupCount()) {
		const uint32_t count = level->GroupCount();
		const uint16_t group =
			zoxMorvaneGame::MoveGroup(enemy.m_vOrigin, position, static_cast<uint16_t>(enemy.m_dwGroup));
		// An answer outside the level leaves the enemy in its room.
		if (group < count) {
			enemy.m_dwGroup = group;
		}
		// The walk only passes openings: a boss that jumps to another place or
		// goes through a wall belongs to the room that holds it, if any does.
		if (!level->InsideBSP(position, static_cast<int>(enemy.m_dwGroup))) {
			// The lowest-numbered room holding the point wins. If none does, the room from the
			// walk stands.
			for (uint32_t g = 0; g < count; ++g) {
				if (level->InsideBSP(position, static_cast<int>(g))) {
					enemy.m_dwGroup = g;
					break;
				}
			}
		}
	}
	enemy.m_vOrigin = position;
	// Box and room link are refreshed last, so they are made from the new position and room.
	enemy.UpdateBoundingBox();
	enemy.LinkGroup();
}

void SpawnShot(zoxMorvaneEnemy& enemy, const zoxStr& particle, const zoxVec3& position, const zoxQuat& rotation,
	uint16_t flags) {
	// A weapon level with no particle named, or a game without a particle manager, gives no shot.
	if (particle.IsEmpty() || !zoxGame::cParticleManager) {
		return;
	}
	zoxGame::cParticleManager->SpawnParticle(particle, &enemy, zoxVec3(), position, rotation,
		static_cast<uint16_t>(enemy.m_dwGroup), nullptr, -1, flags, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
}

bool IsVorerede(const zoxGameObject* object) {
	// The type is tested before the cast, as the object list holds other kinds too. A boss that is
	// waiting and hidden still passes; one about to be removed does not.
	if (!object || !object->InstanceOf(&zoxMorvaneEnemy::info)) {
		return false;
	}
	const auto* enemy = static_cast<const zoxMorvaneEnemy*>(object);
	return !enemy->RemoveRequested() && enemy->m_pBrain && enemy->m_pBrain->InstanceOf(&zoxMorvaneAIBrainVorerede::info);
}

} // namespace

// The pop-up boss -------------------------------------------------------------------------

void zoxMorvaneAIBrainVorerede::RegisterDelegateModes() {
	m_modes.Register(zoxMorvaneAIBrainEvents::OnBeginLevel, this, &zoxMorvaneAIBrainVorerede::OnBeginLevel);
	m_modes.Register(zoxMorvaneAIBrainEvents::InitTransientData, this, &zoxMorvaneAIBrainVorerede::InitTransientData);
	RegisterMode("MODE_Idle", this, &zoxMorvaneAIBrainVorerede::MODE_Idle);
	RegisterMode("MODE_Scan", this, &zoxMorvaneAIBrainVorerede::MODE_Scan);
	RegisterMode("MODE_MoveDown", this, &zoxMorvaneAIBrainVorerede::MODE_MoveDown);
	RegisterMode("MODE_MoveUp", this, &zoxMorvaneAIBrainVorerede::MODE_MoveUp);
	RegisterMode("MODE_Fire", this, &zoxMorvaneAIBrainVorerede::MODE_Fire);
	RegisterMode("MODE_Sweep", this, &zoxMorvaneAIBrainVorerede::MODE_Sweep);
}

void zoxMorvaneAIBrainVorerede::Init() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner) {
		return;
	}
	owner->FindNearestNode();
	owner->m_bUpdateModelFlags = true;
	m_sweepAim.aimFlags = 0;
	m_bSweeping = false;
	// Taken before any mode can move the boss up to its hiding height, since Places lends this
	// point to whichever boss fights.
	m_vStartPosition = owner->m_vOrigin;
	MakeDormantUnlessFirst();
}

void zoxMorvaneAIBrainVorerede::InitTransientData() {
	MakeDormantUnlessFirst();
}

// Leaves the boss with the lowest record number fighting: of 3, 7 and 9, the last two each find a
// lower one and go into hiding. It judges by the objects in the list when it is called, and it
// runs again after a load.
void zoxMorvaneAIBrainVorerede::MakeDormantUnlessFirst() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner || !zoxGame::cLocal) {
		return;
	}
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	// The list is a ring: the walk starts after the head and ends on meeting it again.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		const zoxGameObject* object = node->Owner();
		if (object != owner && IsVorerede(object) &&
			static_cast<const zoxMorvaneEnemy*>(object)->m_levelInfo.index < owner->m_levelInfo.index) {
			owner->m_state = zoxMorvaneEnemy::STATE_WAITING;
			owner->m_dwFlags |= zoxActor::FLAG_HIDDEN;
			return;
		}
	}
}

// Gathers the start positions of all listed bosses of this kind, dormant ones included, sorted by
// record number. The sort makes a given random draw mean the same place whatever order the object
// list is in.
uint32_t zoxMorvaneAIBrainVorerede::Places(zoxVec3* places, uint32_t capacity) const {
	if (!zoxGame::cLocal || capacity == 0) {
		return 0;
	}
	// The bosses in the level's order: an insertion by record number.
	const zoxMorvaneEnemy* bosses[MAX_PLACES];
	uint32_t count = 0;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head && count < MAX_PLACES;
		 node = node->NextNode()) {
		if (!IsVorerede(node->Owner())) {
			continue;
		}
		const auto* boss = static_cast<const zoxMorvaneEnemy*>(node->Owner());
		uint32_t at = count++;
		// Larger numbers move up one slot until the new one fits: with 5 and 9 stored, 7 shifts 9
		// to slot 2 and takes slot 1. The loop above stops at MAX_PLACES, so the shift stays
		// within the array.
		while (at > 0 && bosses[at - 1]->m_levelInfo.index > boss->m_levelInfo.index) {
			bosses[at] = bosses[at - 1];
			--at;
		}
		bosses[at] = boss;
	}
	const uint32_t written = count < capacity ? count : capacity;
	for (uint32_t i = 0; i < written; ++i) {
		// The cast holds because IsVorerede has already checked the type of each brain gathered.
		places[i] = static_cast<const zoxMorvaneAIBrainVorerede*>(bosses[i]->m_pBrain.Get())->m_vStartPosition;
	}
	return written;
}

zoxMorvaneObject* zoxMorvaneAIBrainVorerede::Player() const {
	zoxPlayer* player = zoxGame::cLocal ? zoxGame::cLocal->GetClientPlayer(0) : nullptr;
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	// A bike on its way out counts as no player, so callers have one null test for both cases.
	return bike && !bike->RemoveRequested() ? bike : nullptr;
}

void zoxMorvaneAIBrainVorerede::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s* info = owner ? owner->EnemyInfo() : nullptr;
	if (!info) {
		return;
	}
	// On the tick the shield runs out no mode runs, so the boss neither shoots nor turns on it.
	if (owner->m_fShield <= 0.0f && owner->m_state != zoxMorvaneEnemy::STATE_KILLED) {
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
		return;
	}
	owner->m_controlFlags = 0;
	// Only MODE_Sweep sets this again, so the beam lasts exactly as long as that mode runs. It is
	// read after the mode, for the shot and for the turning rate.
	m_bSweeping = false;
	RunCurrentMode();
	// The mode has to run before this test, since MODE_Idle is where a sleeping boss gets its
	// chance to wake.
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	if (m_bSweeping) {
		SweepFire();
	}
	const uint32_t command = owner->m_controlFlags;
	// With accelerationTurn 0.5 and maxSpeedTurn 4 the push is 2 degrees a tick, or 1 during a
	// sweep, which lets the player outrun the beam more easily.
	float turn = command ? info->accelerationTurn * info->maxSpeedTurn : 0.0f;
	turn *= m_bSweeping ? 0.5f : 1.0f;
	// Pushes only while the angle still to turn exceeds the present speed, which eases the boss
	// onto its target.
	if ((command & 0x40) && m_fTurnYaw > owner->m_fTurnYawSpeed) {
		owner->m_fTurnYawSpeed += turn;
	}
	if ((command & 0x80) && owner->m_fTurnYawSpeed > m_fTurnYaw) {
		owner->m_fTurnYawSpeed -= turn;
	}
	// Drag applies on each awake tick, commanded or not, so a turn dies out by itself. At 0.1 a
	// push of 2 from rest leaves 1.8.
	owner->m_fTurnYawSpeed *= 1.0f - info->deaccelerationTurn;
	owner->Rotate(zoxMath::Deg2Rad(owner->m_fTurnYawSpeed), 0.0f, 0.0f);
}

// Turns the boss towards the player. With no player nothing is written, so the turn goals stay at
// the 0 that Tick gave them and no command bit is added.
void zoxMorvaneAIBrainVorerede::Aim() {
	zoxMorvaneObject* player = Player();
	if (!player) {
		return;
	}
	AimAtTarget(player);
	Owner()->m_controlFlags |= m_aimData.aimFlags;
	m_fTurnYaw = m_aimData.yaw;
	m_fTurnPitch = m_aimData.pitch;
}

void zoxMorvaneAIBrainVorerede::MODE_Idle() {
	zoxMorvaneEnemy* owner = Owner();
	Think(false, true);
	// Starting the hidden sequence takes up this tick; the move to the hiding place waits for the
	// next one.
	if (owner->m_animSeq != SEQ_HIDDEN) {
		owner->SetAnimSeq(SEQ_HIDDEN);
		return;
	}
	// Hidden above the first place, which is the fighting boss's own: only
	// the first of the level's bosses fights. Once there it stays put.
	const zoxVec3 hidden = m_vStartPosition + zoxVec3(0.0f, 0.0f, HIDE_HEIGHT);
	// An exact comparison works here because PutEnemy stores the very sum computed above. It
	// spares the room search on ticks when the boss already hangs there.
	if (!(owner->m_vOrigin == hidden)) {
		PutEnemy(*owner, hidden);
	}
	// The wait below does not run down while the boss sleeps.
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		return;
	}
	// The places are gathered only when one is picked.
	zoxVec3 places[MAX_PLACES];
	const uint32_t count = Places(places, MAX_PLACES);
	if (count == 0) {
		return;
	}
	const zoxMorvaneObject* player = Player();
	// The index must stay below count, which the null count test above makes possible.
	uint32_t place = static_cast<uint32_t>(zoxRand::Max(static_cast<int32_t>(count)));
	PutEnemy(*owner, places[place]);
	// Steps on while the place is too near the player. With three places and a first pick of 2 it
	// tries 0, then 1, then comes back to 2, so when all are too near the first pick stands and
	// the loop still ends.
	for (uint32_t tries = 0; player && tries < count &&
		 (places[place] - player->m_vOrigin).UnitSq() < NEAREST_PLACE * NEAREST_PLACE;
		 ++tries) {
		place = (place + 1) % count;
		PutEnemy(*owner, places[place]);
	}
	if (zoxPlayer* client = zoxGame::cLocal ? zoxGame::cLocal->GetClientPlayer(0) : nullptr) {
		client->SetToBossBar(owner);
	}
	owner->SetAnimSeq(SEQ_EMERGE);
	SetMode("MODE_MoveDown");
}

void zoxMorvaneAIBrainVorerede::MODE_MoveDown() {
	zoxMorvaneEnemy* owner = Owner();
	Aim();
	owner->m_fAnimRate = 1.5f;
	// The end of the emerging sequence is this mode's clock; m_fModeTime plays no part.
	if (owner->m_bAnimating) {
		return;
	}
	const zoxMorvaneObject* player = Player();
	const bool clear = player && HasClearLOS(player->m_vOrigin);
	// An even choice between the beam attack and a quick volley. The number is drawn only with a
	// clear view, so a blocked view uses up no draw.
	if (clear && zoxRand::Byte() < 128) {
		owner->SetAnimSeq(SEQ_SCAN);
		SetMode("MODE_Scan");
		return;
	}
	SetMode("MODE_MoveUp");
	owner->SetAnimSeq(SEQ_RETREAT);
	// The shot ahead needs a clear view; the side shots below are fired either way.
	if (clear && owner->m_pSecondaryWeapon) {
		const zoxQuat rotation = owner->Forward().ToRotationFromUpVector(owner->Up());
		SpawnShot(*owner, owner->m_pSecondaryWeapon->particle1, owner->m_vOrigin + zoxVec3(0.0f, MUZZLE_AHEAD, 0.0f),
			rotation, VOLLEY_SHOT_FLAGS);
	}
	FireLeftRight();
}

void zoxMorvaneAIBrainVorerede::MODE_Scan() {
	zoxMorvaneEnemy* owner = Owner();
	Aim();
	owner->m_fAnimRate = 2.0f;
	if (owner->m_bAnimating) {
		return;
	}
	const zoxMorvaneObject* player = Player();
	// The view is tested a second time, since the player may have taken cover during the scan. If
	// so, the beam is given up for side shots and a retreat.
	if (player && HasClearLOS(player->m_vOrigin)) {
		SetMode("MODE_Fire");
		owner->SetAnimSeq(SEQ_FIRE);
		// MODE_Fire leaves only on the tick its countdown reaches 0, so it must be entered with
		// time on the clock; entered at 0, it would wait forever.
		m_fModeTime = WIND_UP_TICKS;
		return;
	}
	SetMode("MODE_MoveUp");
	owner->SetAnimSeq(SEQ_RETREAT);
	FireLeftRight();
}

// The wind-up before the beam. No aiming is done until its last tick, so no turn is commanded and
// the turn left over fades, which gives the player a moment to move.
void zoxMorvaneAIBrainVorerede::MODE_Fire() {
	Owner()->m_fAnimRate = 1.0f;
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		if (m_fModeTime == 0.0f) {
			SetMode("MODE_Sweep");
			Aim();
			m_sweepAim = m_aimData;
			m_fModeTime = SECOND_TICKS;
		}
	}
}

void zoxMorvaneAIBrainVorerede::MODE_Sweep() {
	zoxMorvaneEnemy* owner = Owner();
	// Asks ProcessControl to fire once this mode returns, after Aim has set the turn. It holds on
	// the mode's last tick too, so that tick still shoots.
	m_bSweeping = true;
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
	}
	Aim();
	// The sweep ends with its animation, not with the timer, which merely runs down to 0.
	if (!owner->m_bAnimating) {
		SetMode("MODE_MoveUp");
		owner->SetAnimSeq(SEQ_RETREAT);
	}
}

void zoxMorvaneAIBrainVorerede::MODE_MoveUp() {
	zoxMorvaneEnemy* owner = Owner();
	owner->m_fAnimRate = 2.0f;
	if (owner->m_bAnimating) {
		return;
	}
	SetMode("MODE_Idle");
	// A rest of half to one times SECOND_TICKS before the next emergence: a draw of 0.5 gives 0.75
	// of it.
	m_fModeTime = (0.5f + 0.5f * zoxRand::Float()) * SECOND_TICKS;
}

// Fires one beam shot for each sweeping tick. Sideways it follows the boss's facing and not the
// player, so the slow turn decides whether it hits; only the height is matched.
void zoxMorvaneAIBrainVorerede::SweepFire() {
	zoxMorvaneEnemy* owner = Owner();
	const primaryWeaponInfo_s* weapon = owner->m_pPrimaryWeapon;
	const zoxMorvaneObject* player = Player();
	if (!weapon || !player) {
		return;
	}
	// Along the facing, tilted to the player's height.
	const zoxVec3 forward = owner->Forward();
	// Facing (0, 1, 0) with the player 40 ahead and 30 below, the distance is 50 and the direction
	// becomes (0, 50, -30) before it is normalised.
	zoxVec3 direction = forward * (player->m_vOrigin - owner->m_vOrigin).Unit();
	direction.z -= owner->m_vOrigin.z - player->m_vOrigin.z;
	// A zero vector has no direction to normalise, so this tick goes without a shot.
	if (direction.UnitSq() == 0.0f) {
		return;
	}
	direction.Normalize();
	int32_t level = owner->EnemyInfo()->powerLevel;
	// Kept within the particle table: -1 becomes 0, and LEVELS becomes LEVELS - 1.
	level = level < 0 ? 0 : (level >= primaryWeaponInfo_s::LEVELS ? primaryWeaponInfo_s::LEVELS - 1 : level);
	SpawnShot(*owner, weapon->particle1[level], owner->m_vOrigin + forward * MUZZLE_AHEAD,
		direction.ToRotationFromUpVector(owner->Up()), SWEEP_SHOT_FLAGS);
}

void zoxMorvaneAIBrainVorerede::FireLeftRight() {
	zoxMorvaneEnemy* owner = Owner();
	const secondaryWeaponInfo_s* weapon = owner->m_pSecondaryWeapon;
	if (!weapon) {
		return;
	}
	const zoxVec3 right = owner->Right();
	const zoxQuat rotation = right.ToRotationFromUpVector(owner->Up());
	SpawnShot(*owner, weapon->particle1, owner->m_vOrigin + right * SIDE_VOLLEY, rotation, VOLLEY_SHOT_FLAGS);
	SpawnShot(*owner, weapon->particle1, owner->m_vOrigin - right * SIDE_VOLLEY, rotation, VOLLEY_SHOT_FLAGS);
}

void zoxMorvaneAIBrainVorerede::Serialize(zoxArchive& archive) {
	zoxMorvaneAIBrain::Serialize(archive);
	archive.AddValue(m_sweepAim.aimFlags);
	const float angles[2] = {m_sweepAim.yaw, m_sweepAim.pitch};
	archive.AddValue(angles);
	archive.AddValue(static_cast<int32_t>(m_bSweeping ? 1 : 0));
	// The pop-up place, so the places are the same after a load.
	archive.AddValue(m_vStartPosition);
}

void zoxMorvaneAIBrainVorerede::Deserialize(zoxArchive& archive) {
	zoxMorvaneAIBrain::Deserialize(archive);
	archive.NextValue(m_sweepAim.aimFlags);
	float angles[2] = {};
	// Angles that are not finite are dropped as a pair, and the ones held before stay.
	if (archive.NextValue(angles) && std::isfinite(angles[0]) && std::isfinite(angles[1])) {
		m_sweepAim.yaw = angles[0];
		m_sweepAim.pitch = angles[1];
	}
	int32_t flag = 0;
	archive.NextValue(flag);
	// Any saved number but 1 reads as not sweeping.
	m_bSweeping = flag == 1;
	zoxVec3 start;
	if (archive.NextValue(start) && std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(start.z)) {
		m_vStartPosition = start;
	} else if (m_pOwner.IsValid()) {
		// Not where it stood when saved (it may have been hiding above a
		// place): where the level put it.
		m_vStartPosition = m_pOwner->m_levelInfo.position;
	}
}

// The lunging boss -------------------------------------------------------------------------

void zoxMorvaneAIBrainZaderezazi::RegisterDelegateModes() {
	m_modes.Register(zoxMorvaneAIBrainEvents::OnBeginLevel, this, &zoxMorvaneAIBrainZaderezazi::OnBeginLevel);
	RegisterMode("MODE_Idle", this, &zoxMorvaneAIBrainZaderezazi::MODE_Idle);
	RegisterMode("MODE_MoveForward", this, &zoxMorvaneAIBrainZaderezazi::MODE_MoveForward);
	RegisterMode("MODE_StopForward", this, &zoxMorvaneAIBrainZaderezazi::MODE_StopForward);
	RegisterMode("MODE_MoveBackward", this, &zoxMorvaneAIBrainZaderezazi::MODE_MoveBackward);
	RegisterMode("MODE_StopBackward", this, &zoxMorvaneAIBrainZaderezazi::MODE_StopBackward);
}

void zoxMorvaneAIBrainZaderezazi::Init() {
	if (zoxMorvaneEnemy* owner = Owner()) {
		owner->FindNearestNode();
		owner->m_bUpdateModelFlags = true;
		// Home until the level's start says otherwise (an enemy made in play).
		m_vHome = owner->m_vOrigin;
	}
}

void zoxMorvaneAIBrainZaderezazi::OnBeginLevel() {
	if (zoxMorvaneEnemy* owner = Owner()) {
		m_vHome = owner->m_vOrigin;
	}
	// The first look for a player comes only after this wait has run out in MODE_Idle.
	m_fModeTime = FIRST_WAIT;
}

void zoxMorvaneAIBrainZaderezazi::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s* info = owner ? owner->EnemyInfo() : nullptr;
	if (!info) {
		return;
	}
	owner->m_controlFlags = 0;
	RunCurrentMode();
	if (m_flags & FLAG_DAMAGED) {
		// Cleared once seen, so damage gives at most one chance of a cry a tick. Draws of 16 and
		// up out of 20 play it, about one in five.
		m_flags &= ~FLAG_DAMAGED;
		if (zoxRand::Max(20) >= 16) {
			owner->PlaySFX(PAIN_SOUND, false, -1.0f);
		}
	}
	// Asleep, the boss neither moves nor slows: its axis speeds are kept as they are.
	if (m_flags & FLAG_AWAKE) {
		// With accelerationMove 0.1 and maxSpeedMove 100 the thrust is about 11.83 a tick. After a
		// drag of 0.1 the first tick's speed is about 10.65.
		const float move = info->accelerationMove * 1.1833333f * info->maxSpeedMove;
		const uint32_t command = owner->m_controlFlags;
		owner->m_vAxisSpeeds.y += (command & 0x1) ? move : 0.0f;
		owner->m_vAxisSpeeds.y -= (command & 0x2) ? move : 0.0f;
		owner->m_vAxisSpeeds = owner->m_vAxisSpeeds * (1.0f - info->deaccelerationMove);
		// No turn: the orientation update only makes this tick's move.
		owner->Rotate(0.0f, 0.0f, 0.0f);
		// Must follow Rotate, which works out m_vMovement. The position is set outright, with no
		// collision test here.
		PutEnemy(*owner, owner->m_vOrigin + owner->m_vMovement);
	}
	// Checked after the move, so the boss makes a last step. The state test lets the death sound
	// play once.
	if (owner->m_fShield <= 0.0f && owner->m_state != zoxMorvaneEnemy::STATE_KILLED) {
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
		owner->PlaySFX(DEATH_SOUND, false, -1.0f);
	}
}

void zoxMorvaneAIBrainZaderezazi::MODE_Idle() {
	zoxMorvaneEnemy* owner = Owner();
	// Pinned to its home on every idle tick, even while the timer still runs.
	PutEnemy(*owner, m_vHome);
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		return;
	}
	Think(false, true);
	if (m_flags & FLAG_AWAKE) {
		owner->SetAnimSeq(0);
		m_targetData.searchKinds = targetData_s::KIND_PLAYER;
		GetDistanceToNearestTarget();
		// The found object is used only if the search reports a player, and its type is tested
		// before the cast.
		zoxGameObject* found =
			m_targetData.foundKind == targetData_s::KIND_PLAYER ? m_targetData.object.Get() : nullptr;
		zoxMorvaneObject* target = found && found->InstanceOf(&zoxMorvaneObject::info)
			? static_cast<zoxMorvaneObject*>(found)
			: nullptr;
		// The ray for line of sight comes last, so it is cast only for a target already in the
		// view cone.
		if (target && owner->ObjectInViewCone(target, owner->m_fViewConeCos) && HasClearLOS(target->m_vOrigin)) {
			m_flags |= FLAG_SEES_TARGET;
			owner->SetTarget(target);
			SetMode("MODE_MoveForward");
			m_fModeTime = LUNGE_TICKS;
			return;
		}
	}
	// Asleep or without a target in sight, it looks again only after SECOND_TICKS.
	m_fModeTime = SECOND_TICKS;
}

namespace {

// Three seconds of thrust in every four: none while the whole seconds left
// are a multiple of 4.
bool ThrustSecond(float timer) {
	// At 7.5 times SECOND_TICKS the whole part is 7 and there is thrust; at 8.5 it is 8 and there
	// is none. Below one it is 0, so a lunge coasts through its last second.
	return static_cast<int32_t>(timer / zoxMorvaneAIBrainZaderezazi::SECOND_TICKS) % 4 != 0;
}

} // namespace

void zoxMorvaneAIBrainZaderezazi::MODE_MoveForward() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner->m_bAnimating) {
		owner->SetAnimSeq(1);
	}
	RandomFireball();
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		// Tested after the countdown, so the tick that reaches 0 gives no thrust; the switch to
		// the next mode follows one tick later.
		if (m_fModeTime > 0.0f && ThrustSecond(m_fModeTime)) {
			owner->m_controlFlags |= 0x1;
		}
		return;
	}
	SetMode("MODE_StopForward");
	m_fModeTime = SHOOT_TICKS;
}

// Stands and shoots until the mode's time is up. Both weapons have their own timers, and the
// secondary's is shared with RandomFireball, so a wait begun in a lunge carries over into this
// mode.
void zoxMorvaneAIBrainZaderezazi::MODE_StopForward() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	if (!owner->m_bAnimating) {
		owner->SetAnimSeq(1);
	}
	if (m_fModeTime <= 0.0f) {
		SetMode("MODE_MoveBackward");
		m_fModeTime = LUNGE_TICKS;
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	m_fPrimaryFireTime = zoxMath::CountDown(m_fPrimaryFireTime);
	m_fSecondaryFireTime = zoxMath::CountDown(m_fSecondaryFireTime);
	if (m_fPrimaryFireTime <= 0.0f && owner->m_pPrimaryWeapon) {
		// A rate of 0 or less becomes 0 first, because converting a negative float to an unsigned
		// integer is undefined.
		const uint32_t whole = info.primaryFireRate > 0.0f ? static_cast<uint32_t>(info.primaryFireRate) : 0u;
		// The wait is the rate plus a random whole number bounded by it: at 30, from 30 up to
		// about twice that.
		m_fPrimaryFireTime = static_cast<float>(zoxRand::UMax(whole)) + info.primaryFireRate;
		owner->FirePrimary();
	}
	if (m_fSecondaryFireTime <= 0.0f && owner->m_pSecondaryWeapon) {
		m_fSecondaryFireTime = info.secondaryFireRate;
		owner->FireSecondary();
	}
}

void zoxMorvaneAIBrainZaderezazi::MODE_MoveBackward() {
	zoxMorvaneEnemy* owner = Owner();
	RandomFireball();
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		if (m_fModeTime > 0.0f) {
			if (ThrustSecond(m_fModeTime)) {
				owner->m_controlFlags |= 0x2;
			}
			if (!owner->m_bAnimating) {
				owner->SetAnimSeq(1);
			}
		}
		return;
	}
	// The sequence is no longer restarted once the time is out, so the last one plays to its end
	// before the boss changes to sequence 2 and pauses.
	if (!owner->m_bAnimating) {
		owner->SetAnimSeq(2);
		SetMode("MODE_StopBackward");
		m_fModeTime = PAUSE_TICKS;
	}
}

void zoxMorvaneAIBrainZaderezazi::MODE_StopBackward() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner->m_bAnimating) {
		owner->SetAnimSeq(1);
	}
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		return;
	}
	// Wipes out whatever distance the forward and backward runs left between the boss and its
	// home, so drift cannot build up from lunge to lunge.
	PutEnemy(*owner, m_vHome);
	Think(false, true);
	// An awake boss lunges again straight away, with no new search and no test of sight; only a
	// sleeping one goes back to MODE_Idle, where a target must be found first.
	if (m_flags & FLAG_AWAKE) {
		SetMode("MODE_MoveForward");
		m_fModeTime = LUNGE_TICKS;
	} else {
		m_fModeTime = SECOND_TICKS;
		SetMode("MODE_Idle");
	}
}

void zoxMorvaneAIBrainZaderezazi::RandomFireball() {
	zoxMorvaneEnemy* owner = Owner();
	m_fSecondaryFireTime = zoxMath::CountDown(m_fSecondaryFireTime);
	zoxGameObject* target = owner->GetTarget();
	// The timer runs down even without a target and then rests, so the first tick with one can
	// fire at once.
	if (m_fSecondaryFireTime > 0.0f || !target || !zoxGame::cParticleManager) {
		return;
	}
	// Between about 76 and 228 ticks to the next attack.
	m_fSecondaryFireTime = 76.05634f + zoxRand::Float() * 152.11269f;
	const uint16_t group = static_cast<uint16_t>(owner->m_dwGroup);
	// Six draws in twenty give the aimed spread; the rest give the plain burst below.
	if (zoxRand::Max(20) < 6) {
		zoxVec3 aim = target->m_vOrigin - owner->m_vOrigin;
		// With the target exactly on the boss the aim stays zero, and the random offsets alone set
		// each direction.
		if (aim.UnitSq() > 0.0f) {
			aim.Normalize();
		}
		const zoxVec3 start =
			owner->m_vOrigin + owner->Right() * 87.5f + owner->Forward() * 150.0f + owner->Up() * 300.0f;
		for (int32_t i = 0; i < 9; ++i) {
			// One draw a statement: the order of a call's arguments is the
			// compiler's, and a replay needs x, y, z on every build.
			const float x = zoxRand::Range(-0.4f, 0.4f);
			const float y = zoxRand::Range(-0.4f, 0.4f);
			const float z = zoxRand::Range(-0.4f, 0.4f);
			// An aim of (0, 1, 0) with offsets (0.4, -0.4, 0) gives (0.4, 0.6, 0), about 34
			// degrees off the line.
			zoxVec3 direction = aim + zoxVec3(x, y, z);
			if (direction.UnitSq() == 0.0f) {
				direction = owner->Forward();
			}
			direction.Normalize();
			zoxGame::cParticleManager->SpawnParticle(AIMED_FIREBALL, owner, zoxVec3(), start, direction.ToQuat(), group,
				nullptr, -1, FIREBALL_FLAGS, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
		}
		return;
	}
	// These four share one start and one rotation along the boss's facing; the target's position
	// plays no part.
	const zoxQuat rotation = owner->Forward().ToQuat();
	for (int32_t i = 0; i < 4; ++i) {
		zoxGame::cParticleManager->SpawnParticle(FORWARD_FIREBALL, owner, zoxVec3(), owner->m_vOrigin, rotation, group,
			nullptr, -1, FIREBALL_FLAGS, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	}
}

void zoxMorvaneAIBrainZaderezazi::Serialize(zoxArchive& archive) {
	zoxMorvaneAIBrain::Serialize(archive);
	archive.AddValue(m_vHome);
}

void zoxMorvaneAIBrainZaderezazi::Deserialize(zoxArchive& archive) {
	zoxMorvaneAIBrain::Deserialize(archive);
	zoxVec3 home;
	// A home that is not finite would be written straight into the boss's position by the idle
	// mode, so it is refused and the present home stays.
	if (archive.NextValue(home) && std::isfinite(home.x) && std::isfinite(home.y) && std::isfinite(home.z)) {
		m_vHome = home;
	}
}
