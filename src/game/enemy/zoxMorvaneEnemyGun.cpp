/*
 * Ties an enemy's turret gun to its definition, keeps its place in the world current, turns it and
 * carries it through saves. Init picks the definitions by index. Update has to come first in a
 * tick, because it clears the command bits that the aiming code sets afterwards. The two CarryOut
 * methods differ in how they fill m_fYawRate and m_fPitchRate; both end in Rotate, which adds the
 * rates to the angles and applies the limits. Definitions are held as bare pointers, so a save
 * stores their names and loading looks them up again.
 */
#include "game/enemy/zoxMorvaneEnemyGun.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/model/zoxMorvaneComponent.h"
#include "math/zoxMath.h"
#include "framework/zoxAssert.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

namespace {

// The entry of a list at index, the last one for an index past its end.
template <typename List>
const zoxStr* EntryOrLast(const List& list, uint32_t index) {
	if (list.Length() == 0) {
		return nullptr;
	}
	// With two entries, index 1 gives entry 1 and index 5 also gives entry 1. The pointer leads
	// into the list itself, so it is good only while the list stays unchanged.
	return &list[index < list.Length() ? index : list.Length() - 1];
}

// Clamps angle to [min, max] degrees; true when it had to.
bool ClampAngle(zoxAngle& angle, float minDegrees, float maxDegrees) {
	// The limits come in degrees while the angle is held in radians, so both are converted first.
	// With limits of -30 and 30, an angle of 0.6 is set to about 0.524 and reported as clamped.
	const float value = angle;
	const float low = zoxMath::Deg2Rad(minDegrees);
	const float high = zoxMath::Deg2Rad(maxDegrees);
	if (value < low) {
		angle = low;
		return true;
	}
	if (value > high) {
		angle = high;
		return true;
	}
	return false;
}

// An index past the end gives null rather than the last entry, which lets Update fall back to the
// base component or the enemy's own frame.
zoxMorvaneComponent* ComponentAt(const zoxArray<zoxMorvaneComponent*>& components, uint32_t index) {
	return index < components.Length() ? components[index] : nullptr;
}

} // namespace

void zoxMorvaneEnemyGun::Init(zoxMorvaneEnemy* enemy, uint32_t index) {
	const enemyInfo_s* pEnemyInfo = enemy ? enemy->EnemyInfo() : nullptr;
	zoxAssert(pEnemyInfo);
	// Stored doubled and halved again by Index(): gun 3 keeps 6 here. Code that needs the gun's
	// number must go through Index().
	index2 = index * 2;
	if (pEnemyInfo) {
		if (const zoxStr* gun = EntryOrLast(pEnemyInfo->gun, index)) {
			m_pGunInfo = zoxMorvaneGame::GetEnemyGun(gun->c_str());
		}
		if (const zoxStr* positions = EntryOrLast(pEnemyInfo->gunPositionDef, index)) {
			m_firePositionName = *positions;
			m_pFirePositions = zoxMorvaneGame::GetFirePosition(positions->c_str());
		}
	}
	m_pOwner = enemy;
	// The record number outlives the pointer, so Update can find the owner again by it; -1 means
	// there is nobody to look for.
	m_iOwnerIndex = enemy ? static_cast<int32_t>(enemy->m_levelInfo.index) : -1;
	m_fSweepYaw = 0.0f;
	m_dwFirePosition = 0;
	m_fReloadTime = 0.0f;
	m_fBurstTime = 0.0f;
	m_dwBurstShots = 0;
}

void zoxMorvaneEnemyGun::Update() {
	m_dwCommandBits = 0;
	m_fReloadTime = zoxMath::CountDown(m_fReloadTime);
	m_fBurstTime = zoxMath::CountDown(m_fBurstTime);
	if (!m_pOwner.IsValid()) {
		if (m_iOwnerIndex == -1 || !zoxGame::cLocal) {
			return;
		}
		zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
		// The list is circular and its head carries no object, so the walk ends on coming back to
		// the head.
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object && object->InstanceOf(&zoxMorvaneEnemy::info) &&
				static_cast<int32_t>(static_cast<zoxMorvaneEnemy*>(object)->m_levelInfo.index) == m_iOwnerIndex) {
				m_pOwner = static_cast<zoxMorvaneEnemy*>(object);
				break;
			}
		}
		if (!m_pOwner.IsValid()) {
			// A failed search is not repeated: with -1 the next ticks leave early instead of
			// walking the whole object list again. The gun then keeps its last matrices and
			// origin.
			m_iOwnerIndex = -1;
			return;
		}
	}
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	zoxMorvaneComponent* component = nullptr;
	if (owner->m_pComponentedObject) {
		// The gun part is preferred, then the turret base, and the enemy itself serves when
		// neither exists. Matrix, inverse and origin are taken from the same source, so they
		// describe one frame.
		component = GetGunComponent();
		component = component ? component : GetBaseComponent();
	}
	if (component) {
		m_worldMatrix = component->m_state.world;
		m_worldToLocal = component->m_state.inverse;
		m_vOrigin = component->m_state.origin;
	} else {
		m_worldMatrix = owner->m_rotation;
		m_worldToLocal = owner->m_inverse;
		m_vOrigin = owner->m_vOrigin;
	}
}

zoxMorvaneComponent* zoxMorvaneEnemyGun::GetGunComponent() const {
	return m_pOwner.IsValid() ? ComponentAt(m_pOwner->m_turretGuns, Index()) : nullptr;
}

zoxMorvaneComponent* zoxMorvaneEnemyGun::GetBaseComponent() const {
	return m_pOwner.IsValid() ? ComponentAt(m_pOwner->m_turretBases, Index()) : nullptr;
}

void zoxMorvaneEnemyGun::CarryOutMovementCommands() {
	// With no command bit set the step is 0, yet Rotate still runs, so a gun already turning
	// coasts on while damping slows it. For example, acceleration 0.1 and top speed 5 give a step
	// of 0.5 degrees per tick.
	const float step =
		m_dwCommandBits != 0 && m_pGunInfo ? m_pGunInfo->accelerationTurn * m_pGunInfo->maxSpeedTurn : 0.0f;
	if ((m_dwCommandBits & AIM_YAW_POSITIVE) && m_fAimYaw > m_fYawRate) {
		m_fYawRate += step;
	}
	if ((m_dwCommandBits & AIM_YAW_NEGATIVE) && m_fYawRate > m_fAimYaw) {
		m_fYawRate -= step;
	}
	// Pitch runs the other way: the part tilts by the negated angle.
	if ((m_dwCommandBits & AIM_PITCH_NEGATIVE) && m_fPitchRate > m_fAimPitch) {
		m_fPitchRate += step;
	}
	if ((m_dwCommandBits & AIM_PITCH_POSITIVE) && m_fAimPitch > m_fPitchRate) {
		m_fPitchRate -= step;
	}
	Rotate(true);
}

void zoxMorvaneEnemyGun::CarryOutPreciseMovementCommands() {
	// The command bits play no part here. With a top speed of 6 the limit is 3, so a yaw aim of 8
	// turns the gun 3 degrees this tick. The clamped value is written back into the aim fields,
	// and without a definition the limit is 0 and the gun stands still.
	const float limit = m_pGunInfo ? m_pGunInfo->maxSpeedTurn * 0.5f : 0.0f;
	m_fAimYaw = m_fAimYaw < -limit ? -limit : (m_fAimYaw > limit ? limit : m_fAimYaw);
	m_fAimPitch = m_fAimPitch < -limit ? -limit : (m_fAimPitch > limit ? limit : m_fAimPitch);
	m_fYawRate = m_fAimYaw;
	// Negated because the pitch angle runs against the aim: a pitch aim of 2 lowers m_pitchAngle
	// by 2 degrees.
	m_fPitchRate = -m_fAimPitch;
	Rotate(false);
}

// Applies one tick of the current rates. The angles move first, then the limits act, and only then
// are the rates damped or cleared, so this tick's turn uses the full rate.
void zoxMorvaneEnemyGun::Rotate(bool damp) {
	m_yawAngle += zoxMath::Deg2Rad(m_fYawRate);
	m_pitchAngle += zoxMath::Deg2Rad(m_fPitchRate);
	if (m_pGunInfo) {
		const enemyGunInfo_s& info = *m_pGunInfo;
		// Reaching a limit also zeroes the rate; otherwise the gun would go on pushing against the
		// stop and be slow to turn back.
		if ((info.xRotMin != 0.0f || info.xRotMax != 0.0f) && ClampAngle(m_yawAngle, info.xRotMin, info.xRotMax)) {
			m_fYawRate = 0.0f;
		}
		if ((info.yRotMin != 0.0f || info.yRotMax != 0.0f) && ClampAngle(m_pitchAngle, info.yRotMin, info.yRotMax)) {
			m_fPitchRate = 0.0f;
		}
	}
	if (damp) {
		// A deceleration of 0.2 keeps 0.8 of the rate, so 0.5 becomes 0.4 for the next tick.
		// Without a definition the rates are kept whole.
		const float keep = 1.0f - (m_pGunInfo ? m_pGunInfo->deaccelerationTurn : 0.0f);
		m_fYawRate *= keep;
		m_fPitchRate *= keep;
	} else {
		m_fYawRate = 0.0f;
		m_fPitchRate = 0.0f;
	}
}

// Saving -------------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const zoxMorvaneEnemyGun& gun) {
	// The order of the values is the format, and operator>>= must read them in the same order. The
	// turn rates and index2 are not written, so a loaded gun keeps whatever it had in them.
	zoxArchive nested;
	nested.Init();
	nested.AddString(gun.m_pGunInfo ? gun.m_pGunInfo->name.c_str() : "");
	nested.AddString(gun.m_firePositionName.c_str());
	nested.AddValue(zoxSavedObjectId(gun.m_pOwner.Get()));
	nested.AddValue(gun.m_dwCommandBits);
	const float aim[2] = {gun.m_fAimYaw, gun.m_fAimPitch};
	nested.AddValue(aim);
	nested.AddValue(gun.m_vOrigin);
	nested.AddValue(static_cast<float>(gun.m_yawAngle));
	nested.AddValue(static_cast<float>(gun.m_pitchAngle));
	nested.AddValue(gun.m_fBurstTime);
	nested.AddValue(gun.m_dwBurstShots);
	nested.AddValue(gun.m_dwFirePosition);
	nested.AddValue(gun.m_fReloadTime);
	nested.AddValue(gun.m_fSweepYaw);
	nested.AddValue(gun.m_worldMatrix.m);
	nested.AddValue(gun.m_worldToLocal.m);
	// Last in the chunk, so that saves without it still read correctly up to this point.
	nested.AddValue(gun.m_iOwnerIndex);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneEnemyGun& gun, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	const char* name = nested.NextString();
	// A gun saved without a definition has an empty name and is refused like an unknown one. This
	// check comes before the first write to gun, so a refusal leaves it untouched.
	const enemyGunInfo_s* info = name && *name ? zoxMorvaneGame::GetEnemyGun(name) : nullptr;
	if (!info) {
		zoxPlatform::Warn("zoxMorvaneEnemyGun: the saved gun \"%s\" is not defined, dropped\n", name ? name : "");
		return false;
	}
	gun.m_pGunInfo = info;
	const char* positions = nested.NextString();
	gun.m_firePositionName = positions ? positions : "";
	gun.m_pFirePositions =
		gun.m_firePositionName.IsEmpty() ? nullptr : zoxMorvaneGame::GetFirePosition(gun.m_firePositionName.c_str());
	int32_t ownerId = 0;
	nested.NextValue(ownerId);
	if (ownerId != 0) {
		// Registers the address of the gun's own pointer, to be filled in later, so the gun must
		// not move in memory until the load has resolved it.
		zoxSaveManager::GetObjectRefLookup<zoxMorvaneEnemy>().Add(&gun.m_pOwner, ownerId);
	}
	nested.NextValue(gun.m_dwCommandBits);
	float aim[2] = {};
	if (nested.NextValue(aim)) {
		gun.m_fAimYaw = aim[0];
		gun.m_fAimPitch = aim[1];
	}
	nested.NextValue(gun.m_vOrigin);
	// Read through plain floats, since the angles are zoxAngle objects; a failed read leaves 0.
	float yaw = 0.0f;
	float pitch = 0.0f;
	nested.NextValue(yaw);
	nested.NextValue(pitch);
	gun.m_yawAngle = yaw;
	gun.m_pitchAngle = pitch;
	nested.NextValue(gun.m_fBurstTime);
	nested.NextValue(gun.m_dwBurstShots);
	nested.NextValue(gun.m_dwFirePosition);
	nested.NextValue(gun.m_fReloadTime);
	nested.NextValue(gun.m_fSweepYaw);
	nested.NextValue(gun.m_worldMatrix.m);
	nested.NextValue(gun.m_worldToLocal.m);
	gun.m_iOwnerIndex = -1;
	if (zoxSaveManagerLocal::Get().GetSaveVersion() > zoxMorvaneEnemyGun::OWNER_INDEX_VERSION) {
		nested.NextValue(gun.m_iOwnerIndex);
	}
	// Saved numbers are outside data: what is not a number starts at rest.
	for (float* value : {&gun.m_fAimYaw, &gun.m_fAimPitch, &gun.m_fBurstTime, &gun.m_fReloadTime, &gun.m_fSweepYaw}) {
		*value = std::isfinite(*value) ? *value : 0.0f;
	}
	if (!std::isfinite(static_cast<float>(gun.m_yawAngle))) {
		gun.m_yawAngle = 0.0f;
	}
	if (!std::isfinite(static_cast<float>(gun.m_pitchAngle))) {
		gun.m_pitchAngle = 0.0f;
	}
	// A position index past the list starts the list again.
	const uint32_t count = gun.m_pFirePositions ? gun.m_pFirePositions->Length() : 0;
	// Without a list the count is 0 and the index becomes 0. With four positions, 3 stays and 4
	// becomes 0.
	if (gun.m_dwFirePosition >= count) {
		gun.m_dwFirePosition = 0;
	}
	return true;
}
