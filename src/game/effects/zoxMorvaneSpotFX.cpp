// The level's spot effects; the level loads and switches them through
// zoxMorvaneSpotFXPlacement.cpp.
#include "game/effects/zoxMorvaneSpotFX.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxSpotFXClass.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

// Runs a level's placed effects as a tick-driven state machine. Spawn turns the record in
// m_spawnData into live state: weapon and definition pointers, tint, ceiling distance and first
// timer. Tick counts the timer down and, in the on state, calls DoEffect, which picks a weapon
// flash, a looping sound or a particle definition and spawns through SpawnHere. FLAG_RUNNING
// decides whether the timer runs at all, while FLAG_DONE holds back one-time work until a new on
// phase or Enable clears it. A restored object is filled by Deserialize instead, and
// InitTransientData puts it back in its level slot.
ZOX_IMPLEMENT_CLASS(zoxMorvaneSpotFX, zoxMorvaneObject)

namespace {

// cl_traildetail 10 (the default) repeats every tick.
constexpr float REPEAT_BASE = 11.0f;

// The parameter flag of a sound started in sound mode 1.
unsigned SoundFlags(uint32_t soundMode) {
	return soundMode == 1 ? 4u : 0u;
}

}

// The level's slot goes with the effect: its events find the slot empty.
zoxMorvaneSpotFX::zoxMorvaneSpotFX() {
	// The callback captures nothing and reads the weapon pointers when it is called, so it sees
	// what Spawn or Deserialize stored after construction. Its cast is unchecked: only objects of
	// this class may reach it.
	zoxSpotFXClass::Register(info, [](const zoxObject* spot) {
		const zoxMorvaneSpotFX* self = static_cast<const zoxMorvaneSpotFX*>(spot);
		return zoxSpotFXClass::weapons_s{self->m_pPrimaryWeapon, self->m_pSecondaryWeapon};
	});
}

zoxMorvaneSpotFX::~zoxMorvaneSpotFX() {
	zoxMorvaneLevel::ForgetSlottedObject(this);
}

// Life ---------------------------------------------------------------------------

void zoxMorvaneSpotFX::Spawn() {
	zoxMorvaneObject::Spawn();
	// m_spawnData must be filled before Spawn runs, because everything below is copied or looked
	// up from it.
	m_dwGroup = m_spawnData.group;
	m_vOrigin = m_spawnData.position;
	m_pSpotFXInfo = zoxMorvaneGame::GetSpotFXInfo(static_cast<int32_t>(m_spawnData.type));
	m_pPrimaryWeapon = zoxMorvaneGame::FindPrimaryWeaponFromID(m_spawnData.primaryWeaponId);
	m_pSecondaryWeapon = zoxMorvaneGame::FindSecondaryWeaponFromID(m_spawnData.secondaryWeaponId);
	m_fRadius = 0.0f;
	SetRotation(m_spawnData.direction.ToRotationFromUpVector(m_spawnData.up));
	// The box follows the position before the groups are looked up.
	UpdateBoundingBox();
	LinkGroup();

	// Each cast keeps the low eight bits after the shift: 0x00FF8040 gives red 255, green 128,
	// blue 64. The top byte is dropped and alpha is fixed at 255.
	m_color = zoxColor(static_cast<uint8_t>(m_spawnData.color >> 16), static_cast<uint8_t>(m_spawnData.color >> 8),
		static_cast<uint8_t>(m_spawnData.color), 255);
	m_dwShipFlags |= OBJFLAG_PASS_THROUGH;

	switch (m_spawnData.genType) {
	case 0:
		m_dwFlags = FLAG_RUNNING;
		m_dwState = STATE_ON;
		m_fRepeatCount = 0.0f;
		m_fTimer = m_spawnData.onTime;
		break;
	case 1:
		m_dwFlags = FLAG_RUNNING;
		m_dwState = STATE_DELAY;
		m_fTimer = m_spawnData.startDelay;
		break;
	case 2:
		// Running although parked: Enable does not set this bit, and without it Tick would return
		// before looking at the state that Enable chose.
		m_dwFlags = FLAG_RUNNING;
		m_dwState = STATE_DISABLED;
		m_fTimer = 0.0f;
		break;
	default:
		// Never runs: its flags stay clear.
		zoxPlatform::Warn("Unknown GenType %d for SpotFX\n", static_cast<int>(m_spawnData.genType));
		break;
	}
	FindCeiling();
}

// The one place the effect asks the ray cast something.
void zoxMorvaneSpotFX::FindCeiling() {
	// Set first, so a ray that hits nothing within CEILING_RAY units straight up leaves the
	// default. The result is saved with the object, and Deserialize reads it back without a new
	// cast.
	m_fCeilingDistance = DEFAULT_CEILING;
	const zoxVec3 start = m_spawnData.position;
	zoxMorvaneRayCast ray;
	if (ray.Trace(start, start + zoxVec3(0.0f, 0.0f, CEILING_RAY), m_spawnData.group, nullptr, 0, nullptr)) {
		m_fCeilingDistance = ray.distance;
	}
}

void zoxMorvaneSpotFX::Remove() {
	zoxMorvaneObject::Remove();
}

void zoxMorvaneSpotFX::InitTransientData() {
	zoxMorvaneObject::InitTransientData();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The qualified name matters: plain m_dwFlags is this effect's own word, which has no restored
	// bit.
	if (!(zoxActor::m_dwFlags & FLAG_RESTORED) || !level) {
		return;
	}
	const uint32_t index = m_spawnData.index;
	// Checked before the loop below, which would otherwise grow the array as far as the saved
	// index asks. With index 5 and three slots, the loop adds slots 3, 4 and 5.
	if (index >= zoxMorvaneGame::MAX_RESTORED_SLOT) {
		zoxPlatform::Warn("zoxMorvaneSpotFX: saved slot %u out of range, not put back\n", index);
		return;
	}
	// The level's restore may not have made the slots yet: they are made empty.
	while (level->m_pSpotFXActors.Length() <= index) {
		level->m_pSpotFXActors.Add(nullptr);
	}
	level->m_pSpotFXActors[index] = this;
}

// Timing -------------------------------------------------------------------------

void zoxMorvaneSpotFX::Tick() {
	zoxMorvaneObject::Tick();
	if (RemoveRequested()) {
		return;
	}
	// Computed anew on each tick, so a changed cl_traildetail takes effect at once, even in the
	// middle of a phase.
	m_fRepeatTicks = REPEAT_BASE - cl_traildetail.GetFloat();
	if (!(m_dwFlags & FLAG_RUNNING)) {
		return;
	}
	switch (m_dwState) {
	case STATE_ON:
		// The effect fires before the timer drops, so the tick that ends the phase still emits.
		// The timer's overshoot is carried over by the += below. With on time 2 and off time 3,
		// the first phase from Spawn emits on 3 ticks (2, 1, 0, then -1), the off phase starts at
		// 2 and lasts 3 ticks, and later on phases start at 1 and emit on 2.
		DoEffect();
		m_fTimer -= 1.0f;
		if (m_fTimer < 0.0f) {
			if (m_spawnData.offTime < 0.0f) {
				// One on phase only: over for good.
				m_dwFlags &= ~FLAG_RUNNING;
				m_fTimer += m_spawnData.onTime;
				m_fRepeatCount = 0.0f;
			} else if (m_spawnData.offTime > 0.0f) {
				m_loopingSound.Stop();
				m_fTimer += m_spawnData.offTime;
				m_dwState = STATE_OFF;
				m_fRepeatCount = 0.0f;
			} else {
				// Only the timer is refilled. FLAG_DONE stays set, so an effect that stays on does
				// not repeat its flash or sound start.
				m_fTimer += m_spawnData.onTime;
			}
		}
		break;
	case STATE_OFF:
		m_fTimer -= 1.0f;
		if (m_fTimer < 0.0f) {
			m_fTimer += m_spawnData.onTime;
			m_dwState = STATE_ON;
			// A new on phase may do its one-time part again.
			m_dwFlags &= ~FLAG_DONE;
			m_fRepeatCount = 0.0f;
		}
		break;
	case STATE_DELAY:
		m_fTimer -= 1.0f;
		// Unlike the other states, this one ends at exactly 0. A delay of 3 turns the effect on in
		// the third tick, and DoEffect first runs in the tick after.
		if (m_fTimer <= 0.0f) {
			m_fTimer += m_spawnData.onTime;
			m_dwState = STATE_ON;
			m_fRepeatCount = 0.0f;
		}
		break;
	default:
		break;
	}
}

// The remainder is kept so that fractional intervals average out. At cl_traildetail 8 the interval
// is 3 and every third call fires. At 9.5 it is 1.5: the count goes 1 (no), 2 (fires, leaves 0.5),
// 1.5 (fires, leaves 0), so two calls in three fire.
bool zoxMorvaneSpotFX::Repeat() {
	m_fRepeatCount += 1.0f;
	if (m_fRepeatCount < m_fRepeatTicks) {
		return false;
	}
	m_fRepeatCount = std::fmod(m_fRepeatCount, m_fRepeatTicks);
	return true;
}

void zoxMorvaneSpotFX::Enable() {
	if (m_spawnData.startDelay != 0.0f) {
		m_fTimer = m_spawnData.startDelay;
		m_dwState = STATE_DELAY;
	} else {
		m_fTimer = m_spawnData.onTime;
		m_dwState = STATE_ON;
	}
	m_fRepeatCount = 0.0f;
	// Bit 0 stays as it is: an effect that ran its one phase stays over.
	m_dwFlags &= ~FLAG_DONE;
}

// FLAG_RUNNING is left alone, so Tick idles in this state and a later Enable can start the timer
// again.
void zoxMorvaneSpotFX::Disable() {
	m_fTimer = 0.0f;
	m_dwState = STATE_DISABLED;
	m_loopingSound.Stop();
}

// The effect ---------------------------------------------------------------------

bool zoxMorvaneSpotFX::GroupVisible() const {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The group is compared with the count before the level is asked about it. Without a level,
	// nothing counts as visible.
	return level && m_dwGroup < level->GroupCount() && level->GroupVisibleToAnyPlayer(m_dwGroup);
}

void zoxMorvaneSpotFX::SpawnHere(const zoxStr& particle, uint16_t flags, const zoxColor& colour) {
	zoxGame::cParticleManager->SpawnParticle(particle, this, zoxVec3(), m_vOrigin, m_orientation,
		static_cast<uint16_t>(m_dwGroup), nullptr, -1, flags, colour, PRT_NETSPAWN_BY_DEFINITION);
}

void zoxMorvaneSpotFX::DoEffect() {
	const zoxColor white(255, 255, 255, 255);
	switch (m_spawnData.type) {
	case TYPE_PRIMARY_FLASH:
		// The flash waits for someone to see its room; its timer does not.
		if (!(m_dwFlags & FLAG_DONE) && GroupVisible()) {
			if (m_pPrimaryWeapon) {
				// Power levels count from 1 and the array from 0, so level 3 reads element 2.
				SpawnHere(m_pPrimaryWeapon->particle1[FLASH_POWER_LEVEL - 1], PRIMARY_FLASH_SPAWN_FLAGS, white);
				SpawnHere(m_pPrimaryWeapon->particle2[FLASH_POWER_LEVEL - 1], PRIMARY_FLASH_SPAWN_FLAGS, white);
			}
			// Set even when no weapon was found, so the visibility test is not repeated for the
			// rest of the phase.
			m_dwFlags |= FLAG_DONE;
		}
		return;
	case TYPE_SECONDARY_FLASH:
		// Counted before the visibility test, so a hidden room does not hold up the interval.
		if (!Repeat()) {
			return;
		}
		if (!(m_dwFlags & FLAG_DONE) && GroupVisible()) {
			if (m_pSecondaryWeapon) {
				SpawnHere(m_pSecondaryWeapon->particle1, SECONDARY_FLASH_SPAWN_FLAGS, white);
				SpawnHere(m_pSecondaryWeapon->particle2, SECONDARY_FLASH_SPAWN_FLAGS, white);
			}
			m_dwFlags |= FLAG_DONE;
		}
		return;
	case TYPE_SOUND:
		if (!Repeat()) {
			return;
		}
		if (!(m_dwFlags & FLAG_DONE)) {
			m_loopingSound.Play(m_spawnData.soundName, m_spawnData.soundPitch, m_spawnData.soundVolume,
				SoundFlags(m_spawnData.soundMode));
			m_dwFlags |= FLAG_DONE;
		}
		return;
	default:
		break;
	}
	const spotFXInfo_s* info = m_pSpotFXInfo;
	if (!info) {
		return;
	}
	// Order matters: while the group is hidden, Repeat is not called and the count stands still.
	if (info->bTickIfVisible && (!GroupVisible() || !Repeat())) {
		return;
	}
	if (info->bTickAlways && !Repeat()) {
		return;
	}
	if (info->bVisibleToAnyPlayer && !GroupVisible()) {
		return;
	}
	// A done-once definition without the SFX-only mark stops here after its first particle; with
	// the mark, particles go on and only the sound below is held back.
	if (info->bDoneOnce && !info->bDoneOnceSFXOnly && (m_dwFlags & FLAG_DONE)) {
		return;
	}
	SpawnHere(info->particle, 0, m_color);
	if (info->bDoneOnce && info->bDoneOnceSFXOnly && (m_dwFlags & FLAG_DONE)) {
		return;
	}
	if (info->loopingSfx >= 0) {
		m_loopingSound.Play(info->loopingSfx, info->loopSfxPitch, info->loopSfxVolume,
			SoundFlags(m_spawnData.soundMode));
	}
	if (info->bDoneOnce) {
		m_dwFlags |= FLAG_DONE;
	}
}

// Saving -------------------------------------------------------------------------

void zoxMorvaneSpotFX::Serialize(zoxArchive& archive) {
	zoxMorvaneObject::Serialize(archive);
	const spawnData_t& data = m_spawnData;
	zoxArchive nested;
	nested.Init();
	nested.AddValue(data.type);
	nested.AddValue(data.group);
	nested.AddValue(data.color);
	nested.AddValue(data.position);
	nested.AddValue(data.direction);
	nested.AddValue(data.up);
	nested.AddValue(data.onTime);
	nested.AddValue(data.offTime);
	nested.AddValue(data.genType);
	nested.AddValue(data.startDelay);
	nested.AddValue(data.primaryWeaponId);
	nested.AddValue(data.secondaryWeaponId);
	nested.AddString(data.soundName.c_str());
	nested.AddValue(data.soundVolume);
	nested.AddValue(data.soundPitch);
	nested.AddValue(data.soundMode);
	nested.AddValue(data.index);
	archive.AddArchive(nested);
	archive.AddValue(m_color);
	archive.AddValue(m_dwFlags);
	archive.AddValue(m_dwState);
	archive.AddValue(m_fRepeatCount);
	archive.AddValue(m_fTimer);
	archive.AddValue(m_fCeilingDistance);
	archive.AddValue(m_fRepeatTicks);
	// Pointers mean nothing in a later run, so the definition is saved by number, with -1 for
	// none, and the weapons by name, with an empty string for none.
	archive.AddValue(static_cast<int32_t>(m_pSpotFXInfo ? m_pSpotFXInfo->number : -1));
	archive.AddString(m_pPrimaryWeapon ? m_pPrimaryWeapon->name.c_str() : "");
	archive.AddString(m_pSecondaryWeapon ? m_pSecondaryWeapon->name.c_str() : "");
}

void zoxMorvaneSpotFX::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	spawnData_t& data = m_spawnData;
	zoxArchive nested;
	// If the chunk does not open, m_spawnData keeps its present values and reading goes on with
	// the outer fields.
	if (archive.OpenNextChunk(nested) == ARCHIVE_OK) {
		nested.NextValue(data.type);
		nested.NextValue(data.group);
		nested.NextValue(data.color);
		nested.NextValue(data.position);
		nested.NextValue(data.direction);
		nested.NextValue(data.up);
		nested.NextValue(data.onTime);
		nested.NextValue(data.offTime);
		nested.NextValue(data.genType);
		nested.NextValue(data.startDelay);
		nested.NextValue(data.primaryWeaponId);
		nested.NextValue(data.secondaryWeaponId);
		const char* sound = nested.NextString();
		data.soundName = sound ? sound : "";
		nested.NextValue(data.soundVolume);
		nested.NextValue(data.soundPitch);
		nested.NextValue(data.soundMode);
		nested.NextValue(data.index);
	}
	archive.NextValue(m_color);
	archive.NextValue(m_dwFlags);
	archive.NextValue(m_dwState);
	archive.NextValue(m_fRepeatCount);
	archive.NextValue(m_fTimer);
	archive.NextValue(m_fCeilingDistance);
	archive.NextValue(m_fRepeatTicks);
	int32_t definition = -1;
	archive.NextValue(definition);
	m_pSpotFXInfo = definition >= 0 ? zoxMorvaneGame::GetSpotFXInfo(definition) : nullptr;
	const char* primary = archive.NextString();
	// Looked up by the saved name, not by the record's weapon ID as in Spawn. An empty name gives
	// null, which DoEffect accepts.
	m_pPrimaryWeapon = primary && *primary ? zoxMorvaneGame::GetPrimaryWeapon(primary) : nullptr;
	const char* secondary = archive.NextString();
	m_pSecondaryWeapon = secondary && *secondary ? zoxMorvaneGame::GetSecondaryWeapon(secondary) : nullptr;
}

// The level's side ----------------------------------------------------------------
