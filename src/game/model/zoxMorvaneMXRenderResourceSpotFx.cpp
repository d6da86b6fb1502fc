// The model's spot effects: their states, one tick of each, the afterburner
// flames, the weapon effects and the save records of spot effects, states
// and fire points.
#include "game/model/zoxMorvaneMXRenderResource.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>

namespace {

// The third power level of a primary weapon's particles.
constexpr int PRIMARY_EFFECT_LEVEL = 2;
// Bit 0 of an object's flags: stealth.
constexpr uint32_t OBJECT_STEALTH = 1;

// The particles of both loops below and of the weapon effects start through here, with a zero
// vector as the third argument. The group is narrowed to 16 bits, so 65536 would arrive as 0.
void SpawnSpotParticle(const zoxStr& name, zoxMorvaneObject* owner, const zoxVec3& position, const zoxQuat& rotation,
	uint32_t group, uint16_t flags, const zoxColor& colour) {
	zoxGame::cParticleManager->StartEffect(name, owner, zoxVec3(0.0f, 0.0f, 0.0f), position, rotation,
		static_cast<uint16_t>(group), flags, colour, PRT_NETSPAWN_BY_DEFINITION);
}

// Within the level's collision tree or the group's box.
bool InsideLevel(const zoxVec3& position, uint32_t group) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || group >= level->GroupCount()) {
		return false;
	}
	return level->InsideBSP(position, static_cast<int>(group)) || level->InsideGroup(position, group);
}

// Answers false when there is no level or the group is out of range, so an effect that needs a
// viewer is held in those cases too.
bool VisibleToAnyPlayer(uint32_t group) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	return level && group < level->GroupCount() && level->GroupVisibleToAnyPlayer(group);
}

}

// Builds one state record per effect, at the same index, and looks up the pointers the ticks use.
// It returns at once when states already exist, so a caller that wants them rebuilt must empty
// m_spotFxInfo first, as SpotFxReady does.
void zoxMorvaneMXRenderResource::InitSpotFx() {
	if (m_spotFx.Length() == 0 || m_spotFxInfo.Length() != 0) {
		return;
	}
	for (uint32_t i = 0; i < m_spotFx.Length(); ++i) {
		m_spotFxInfo.Add(spotFxInfo_s());
	}
	for (uint32_t i = 0; i < m_spotFx.Length(); ++i) {
		mxSpotFx_s& fx = m_spotFx[i];
		spotFxInfo_s& info = m_spotFxInfo[i];
		fx.fxFlags = 0;
		fx.definition = zoxMorvaneGame::GetSpotFXInfo(fx.type);
		// An effect without a definition stays in the list so that both arrays keep the same
		// indexes; the tick and the afterburner loop skip it.
		if (!fx.definition) {
			zoxPlatform::Warn("zoxMorvaneMXRenderResource::InitSpotFx: %s: spot effect %u: type %i has no SpotFX "
							  "definition\n",
				m_fileName.c_str(), i, fx.type);
		}
		fx.primaryWeapon = zoxMorvaneGame::FindPrimaryWeaponFromID(fx.primaryWeaponId);
		fx.secondaryWeapon = zoxMorvaneGame::FindSecondaryWeaponFromID(fx.secondaryWeaponId);
		if (fx.startDelay > 0.0f) {
			info.state = spotFxInfo_s::STATE_DELAY;
			info.timer = fx.startDelay;
		} else {
			info.state = spotFxInfo_s::STATE_ON;
			info.timer = fx.onTime;
		}
	}
}

void zoxMorvaneMXRenderResource::Update(zoxMorvaneObject* owner) {
	if (owner) {
		ProcessSpotFx(owner, owner->m_rotation, owner->m_vOrigin);
	}
}

// Gate for both loops over the effects. Effects with no states at all give false and are not set
// up here, so InitSpotFx or a loaded record must have come first.
bool zoxMorvaneMXRenderResource::SpotFxReady() {
	if ((m_renderFlags & RENDER_SUPPRESS_SPOTFX) || m_spotFx.Length() == 0 || m_spotFxInfo.Length() == 0) {
		return false;
	}
	if (m_spotFx.Length() != m_spotFxInfo.Length()) {
		// The list is emptied first because InitSpotFx does nothing while states exist. The false
		// result gives up this call, and the rebuilt effects run from the next one.
		m_spotFxInfo.Empty();
		InitSpotFx();
		return false;
	}
	return true;
}

void zoxMorvaneMXRenderResource::SpotFxPlacement(const mxSpotFx_s& fx, const zoxMatrix& matrix, const zoxVec3& origin,
	zoxVec3& position, zoxQuat& rotation) const {
	// Only the position gets the origin added. Direction and up are directions, and adding a place
	// to them would turn them.
	position = matrix.TransformPoint(fx.position) + origin;
	const zoxVec3 direction = matrix.TransformPoint(fx.direction);
	const zoxVec3 up = matrix.TransformPoint(fx.up);
	rotation = direction.ToRotationFromUpVector(up);
}

// Runs one tick of each effect through the cycle delay, on, off, on. Timers count calls, falling
// by 1 each, and a phase ends when its timer is below 0, not at 0. A first on time of 2 goes 1, 0,
// -1 and so lasts three ticks.
void zoxMorvaneMXRenderResource::ProcessSpotFx(zoxMorvaneObject* owner, const zoxMatrix& matrix,
	const zoxVec3& origin) {
	if (!SpotFxReady()) {
		return;
	}
	for (uint32_t i = 0; i < m_spotFx.Length(); ++i) {
		mxSpotFx_s& fx = m_spotFx[i];
		spotFxInfo_s& info = m_spotFxInfo[i];
		if (!fx.definition) {
			continue;
		}
		zoxVec3 position;
		zoxQuat rotation;
		SpotFxPlacement(fx, matrix, origin, position, rotation);
		if (info.state == spotFxInfo_s::STATE_DELAY) {
			info.timer -= 1.0f;
			// A start delay of 3 goes 2, 1, 0, -1, so the fourth call switches the effect on. The
			// continue keeps it from showing in that same call; it can show first in the fifth.
			if (info.timer < 0.0f) {
				info.state = spotFxInfo_s::STATE_ON;
				info.timer = fx.onTime;
			}
			continue;
		}
		if (info.state == spotFxInfo_s::STATE_OFF) {
			info.timer -= 1.0f;
			if (info.timer < 0.0f) {
				info.state = spotFxInfo_s::STATE_ON;
				info.timer = fx.onTime;
				// Clearing the flag here lets a weapon effect show once in each on phase. An
				// effect without an off time is not sent to this state by the tick, so it shows
				// once and then waits for InitSpotFx to clear the flags.
				fx.fxFlags &= ~mxSpotFx_s::FX_WEAPON_SPAWNED;
			}
			continue;
		}
		if (info.state != spotFxInfo_s::STATE_ON) {
			continue;
		}
		const uint32_t group = owner ? owner->m_dwGroup : 0;
		switch (fx.type) {
		case SPOTFX_PRIMARY_WEAPON:
			if (!(fx.fxFlags & mxSpotFx_s::FX_WEAPON_SPAWNED)) {
				if (fx.primaryWeapon) {
					EffectFirePrimary(fx, owner, position, rotation);
				}
				fx.fxFlags |= mxSpotFx_s::FX_WEAPON_SPAWNED;
			}
			break;
		case SPOTFX_SECONDARY_WEAPON:
			if (!(fx.fxFlags & mxSpotFx_s::FX_WEAPON_SPAWNED)) {
				if (fx.secondaryWeapon) {
					EffectFireSecondary(fx, owner, position, rotation);
				}
				fx.fxFlags |= mxSpotFx_s::FX_WEAPON_SPAWNED;
			}
			break;
		case SPOTFX_SOUND:
			fx.soundHandle = static_cast<uint32_t>(
				zoxMorvaneGame::SFX().PlaySound(fx.soundName, fx.soundVolume, owner, origin, 0, fx.soundPitch));
			break;
		default:
			// Held, timer and all, while nobody can see it or it lies outside.
			if (fx.definition->bVisibleToAnyPlayer && !VisibleToAnyPlayer(group)) {
				continue;
			}
			if (!InsideLevel(position, group)) {
				continue;
			}
			// Stealth hides the particle but, unlike the two tests above, lets the timer run on,
			// so the phases keep their pace.
			if (!owner || !(owner->m_dwShipFlags & OBJECT_STEALTH)) {
				SpawnSpotParticle(fx.definition->particle, owner, position, rotation, group, 0, fx.color);
			}
			break;
		}
		info.timer -= 1.0f;
		if (info.timer < 0.0f) {
			if (fx.offTime > 0.0f) {
				info.state = spotFxInfo_s::STATE_OFF;
				info.timer = fx.offTime;
			} else {
				// Without an off time the effect stays on and the remainder is kept: an on time of
				// 5 turns -1 into 4, so later rounds take five ticks where the first took six.
				// With an on time of 0 as well, the timer just keeps sinking and the effect stays
				// on.
				info.timer += fx.onTime;
			}
		}
	}
}

// Starts one flame per call for each afterburner effect, whatever its on or off state, and the
// loop leaves the timers alone. No owner is passed on, so the caller names the group and there is
// no stealth test.
void zoxMorvaneMXRenderResource::DoAfterBurnerEffect(const zoxMatrix& matrix, const zoxVec3& origin, uint32_t group) {
	if (!SpotFxReady()) {
		return;
	}
	for (uint32_t i = 0; i < m_spotFx.Length(); ++i) {
		const mxSpotFx_s& fx = m_spotFx[i];
		if (!fx.definition || !fx.definition->bAfterBurner) {
			continue;
		}
		zoxVec3 position;
		zoxQuat rotation;
		SpotFxPlacement(fx, matrix, origin, position, rotation);
		if (fx.definition->bVisibleToAnyPlayer && !VisibleToAnyPlayer(group)) {
			continue;
		}
		if (!InsideLevel(position, group)) {
			continue;
		}
		SpawnSpotParticle(fx.definition->afterBurnerFx, nullptr, position, rotation, group, 0, fx.color);
	}
}

// Shows the weapon's two particles at one fixed power level, so both particle arrays need at least
// three entries. They start in white, not in the effect's own colour.
void zoxMorvaneMXRenderResource::EffectFirePrimary(const mxSpotFx_s& fx, zoxMorvaneObject* owner,
	const zoxVec3& position, const zoxQuat& rotation) {
	if (!fx.primaryWeapon) {
		return;
	}
	const uint32_t group = owner ? owner->m_dwGroup : 0;
	SpawnSpotParticle(fx.primaryWeapon->particle1[PRIMARY_EFFECT_LEVEL], owner, position, rotation, group,
		WEAPON_SPAWN_FLAGS, zoxColor::white);
	SpawnSpotParticle(fx.primaryWeapon->particle2[PRIMARY_EFFECT_LEVEL], owner, position, rotation, group,
		WEAPON_SPAWN_FLAGS, zoxColor::white);
}

void zoxMorvaneMXRenderResource::EffectFireSecondary(const mxSpotFx_s& fx, zoxMorvaneObject* owner,
	const zoxVec3& position, const zoxQuat& rotation) {
	if (!fx.secondaryWeapon) {
		return;
	}
	const uint32_t group = owner ? owner->m_dwGroup : 0;
	SpawnSpotParticle(fx.secondaryWeapon->particle1, owner, position, rotation, group, WEAPON_SPAWN_FLAGS,
		zoxColor::white);
	SpawnSpotParticle(fx.secondaryWeapon->particle2, owner, position, rotation, group, WEAPON_SPAWN_FLAGS,
		zoxColor::white);
}

// Save records.

zoxArchive& operator<<=(zoxArchive& archive, const mxSpotFx_s& fx) {
	// Each effect gets its own nested archive, because the loader takes the block count of the
	// list as the number of effects. The order of the values is the format and must match the
	// reader below. Definition and weapon pointers are left out; the loader finds them again from
	// the type and the ids.
	zoxArchive nested;
	nested.Init();
	nested.AddValue(fx.color);
	nested.AddValue(fx.fxFlags);
	nested.AddValue(fx.soundHandle);
	nested.AddValue(fx.onTime);
	nested.AddValue(fx.offTime);
	nested.AddValue(fx.soundPitch);
	nested.AddValue(fx.soundVolume);
	nested.AddValue(fx.startDelay);
	nested.AddValue(fx.spare);
	nested.AddValue(static_cast<int32_t>(fx.primaryWeaponId));
	nested.AddValue(static_cast<int32_t>(fx.secondaryWeaponId));
	nested.AddValue(fx.type);
	nested.AddString(fx.soundName.c_str());
	nested.AddValue(fx.direction);
	nested.AddValue(fx.position);
	nested.AddValue(fx.up);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(mxSpotFx_s& fx, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	int32_t primary = 0;
	int32_t secondary = 0;
	// The tests run left to right and stop at the first failure, so a false return can leave fx
	// partly filled.
	if (!nested.NextValue(fx.color) || !nested.NextValue(fx.fxFlags) || !nested.NextValue(fx.soundHandle) ||
		!nested.NextValue(fx.onTime) || !nested.NextValue(fx.offTime) || !nested.NextValue(fx.soundPitch) ||
		!nested.NextValue(fx.soundVolume) || !nested.NextValue(fx.startDelay) || !nested.NextValue(fx.spare) ||
		!nested.NextValue(primary) || !nested.NextValue(secondary) || !nested.NextValue(fx.type)) {
		return false;
	}
	// The ids were widened to 32 bits for the record; narrowing them back keeps negative values,
	// so -1 comes back as -1.
	fx.primaryWeaponId = static_cast<signed char>(primary);
	fx.secondaryWeaponId = static_cast<signed char>(secondary);
	const char* name = nested.NextString();
	if (!name) {
		return false;
	}
	fx.soundName = name;
	return nested.NextValue(fx.direction) && nested.NextValue(fx.position) && nested.NextValue(fx.up);
}

zoxArchive& operator<<=(zoxArchive& archive, const zoxMorvaneMXRenderResource::spotFxInfo_s& info) {
	zoxArchive nested;
	nested.Init();
	// The timer is stored with the state so that a loaded effect goes on in the middle of its
	// phase.
	nested.AddValue(info.state);
	nested.AddValue(info.timer);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneMXRenderResource::spotFxInfo_s& info, zoxArchive& archive) {
	zoxArchive nested;
	return archive.OpenNextChunk(nested) == ARCHIVE_OK && nested.NextValue(info.state) &&
		nested.NextValue(info.timer);
}

// Unlike the other records here, a fire point adds five bare values with no nested archive, so its
// reader must take exactly those five, in this order, for whatever follows to line up.
zoxArchive& operator<<=(zoxArchive& archive, const mxFirePoint_s& point) {
	archive.AddValue(point.id);
	archive.AddValue(point.tag);
	archive.AddValue(point.direction);
	archive.AddValue(point.position);
	archive.AddValue(point.up);
	return archive;
}

bool operator>>=(mxFirePoint_s& point, zoxArchive& archive) {
	return archive.NextValue(point.id) && archive.NextValue(point.tag) && archive.NextValue(point.direction) &&
		archive.NextValue(point.position) && archive.NextValue(point.up);
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneMXRenderResource& resource) {
	zoxArchive nested;
	nested.Init();
	nested.AddString(resource.m_fileName.c_str());
	nested.AddValue(resource.m_renderFlags);
	zoxArchive spots;
	spots.Init();
	for (uint32_t i = 0; i < resource.m_spotFx.Length(); ++i) {
		spots <<= resource.m_spotFx[i];
	}
	// Both lists are added even when empty, since the reader opens two chunks in this order
	// without asking.
	nested.AddArchive(spots);
	zoxArchive states;
	states.Init();
	for (uint32_t i = 0; i < resource.m_spotFxInfo.Length(); ++i) {
		states <<= resource.m_spotFxInfo[i];
	}
	nested.AddArchive(states);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneMXRenderResource& resource, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	const char* name = nested.NextString();
	if (!name || !nested.NextValue(resource.m_renderFlags)) {
		return false;
	}
	resource.m_fileName = name;
	zoxArchive spots;
	if (nested.OpenNextChunk(spots) != ARCHIVE_OK) {
		return false;
	}
	const int32_t spotCount = spots.GetBlockCount();
	// A count of 0 leaves the list the resource already holds as it is.
	if (spotCount > 0) {
		resource.m_spotFx.Empty();
		for (int32_t i = 0; i < spotCount; ++i) {
			resource.m_spotFx.Add(mxSpotFx_s());
		}
		for (int32_t i = 0; i < spotCount; ++i) {
			if (!(resource.m_spotFx[static_cast<uint32_t>(i)] >>= spots)) {
				return false;
			}
		}
	}
	zoxArchive states;
	if (nested.OpenNextChunk(states) != ARCHIVE_OK) {
		return false;
	}
	const int32_t stateCount = states.GetBlockCount();
	if (stateCount > 0) {
		resource.m_spotFxInfo.Empty();
		for (int32_t i = 0; i < stateCount; ++i) {
			resource.m_spotFxInfo.Add(zoxMorvaneMXRenderResource::spotFxInfo_s());
		}
		for (int32_t i = 0; i < stateCount; ++i) {
			if (!(resource.m_spotFxInfo[static_cast<uint32_t>(i)] >>= states)) {
				return false;
			}
		}
	}
	// Pointers are not in the record, so they are looked up again. Unlike InitSpotFx this keeps
	// the flags, states and timers just read, so a weapon effect already shown in its on phase is
	// not shown twice. Should both lists be filled but differ in length, SpotFxReady rebuilds the
	// states on the next tick.
	for (uint32_t i = 0; i < resource.m_spotFx.Length(); ++i) {
		mxSpotFx_s& fx = resource.m_spotFx[i];
		fx.definition = zoxMorvaneGame::GetSpotFXInfo(fx.type);
		fx.primaryWeapon = zoxMorvaneGame::FindPrimaryWeaponFromID(fx.primaryWeaponId);
		fx.secondaryWeapon = zoxMorvaneGame::FindSecondaryWeaponFromID(fx.secondaryWeaponId);
	}
	return true;
}
