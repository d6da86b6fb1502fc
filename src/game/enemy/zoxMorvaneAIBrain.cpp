/*
 * Keeps an enemy brain's current mode and moves its state to and from an archive. A brain is made
 * by class name and its registry filled at once, because selecting a mode is a look-up in that
 * registry and finds nothing in an empty one. Tick resets the turn goals and hands over to the
 * subclass, which calls back to run the mode held at that moment. Saving writes the mode by name,
 * and loading fills the registry before it looks the name up again. Reader and writer must go
 * through the values in the same order.
 */
#include "game/enemy/zoxMorvaneAIBrain.h"

#include "core/zoxArchive.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "math/zoxQuat.h"

#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrain, zoxObject)

zoxMorvaneAIBrain::zoxMorvaneAIBrain() = default;

zoxMorvaneAIBrain::~zoxMorvaneAIBrain() {
	m_pCurrentMode = zoxDelegatePtr();
	m_targetData.object = nullptr;
	m_pOwner = nullptr;
}

zoxMorvaneAIBrain* zoxMorvaneAIBrain::CreateOfClass(const char* className) {
	zoxRTTI* record = className && *className ? zoxObject::Get(className) : nullptr;
	// The derivation test is what makes the static_cast below valid. A class without a factory
	// cannot be made and counts as unknown.
	if (!record || !record->DerivesFrom(&zoxMorvaneAIBrain::info) || !record->Factory()) {
		return nullptr;
	}
	auto* brain = static_cast<zoxMorvaneAIBrain*>(record->Factory()());
	// Called here and not from the base constructor, where the virtual call would reach the empty
	// base version.
	brain->RegisterDelegateModes();
	return brain;
}

bool zoxMorvaneAIBrain::ClassRegistersMode(const char* className, const char* mode) {
	// A whole brain is made just to ask its registry, and is deleted on return. A null mode is
	// looked up as the empty name.
	zoxUniquePtr<zoxMorvaneAIBrain> brain(CreateOfClass(className));
	return brain.Get() != nullptr && brain->m_modes.First(mode ? mode : "").IsValid();
}

void zoxMorvaneAIBrain::ReadRotation(zoxArchive& archive, zoxQuat& rotation) {
	zoxMorvaneObject::LoadRotation(archive, rotation);
	// One bad component spoils the whole rotation, so all four are replaced together.
	if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
		!std::isfinite(rotation.w)) {
		rotation = zoxQuat();
	}
}

void zoxMorvaneAIBrain::SetOwner(zoxMorvaneEnemy* owner) {
	m_pOwner = owner;
}

void zoxMorvaneAIBrain::SetMode(const zoxStr& name) {
	SetMode(name.c_str());
}

void zoxMorvaneAIBrain::SetMode(const char* name) {
	// The registry's look-up is exact: "mode_idle" is not "MODE_Idle".
	m_pCurrentMode = m_modes.First(name);
}

const char* zoxMorvaneAIBrain::CurrentModeName() const {
	return m_pCurrentMode.IsValid() ? m_pCurrentMode->GetName().c_str() : "";
}

void zoxMorvaneAIBrain::RunCurrentMode() {
	// Held for the call: a mode may switch to another one.
	const zoxDelegatePtr mode = m_pCurrentMode;
	if (!mode.IsValid()) {
		return;
	}
	// A callback registered with parameters fails this cast and is skipped without a word.
	if (auto* callable = dynamic_cast<zoxDelegateCallableWith<>*>(mode.Get())) {
		(*callable)();
	}
}

void zoxMorvaneAIBrain::Tick() {
	m_fTurnYaw = 0.0f;
	m_fTurnPitch = 0.0f;
	// Stops at 0: 2.5 becomes 1.5, and 0.4 becomes 0.
	m_fAlertTime = m_fAlertTime - 1.0f > 0.0f ? m_fAlertTime - 1.0f : 0.0f;
	ProcessControl();
}

void zoxMorvaneAIBrain::ReactToMine(const zoxGameObject* mine, float distanceSquared) {
	if (mine == nullptr) {
		return;
	}
	// The flag comes first, since without a report the stored distance means nothing. With a mine
	// at 10 on record, a squared distance of 144 is turned away, while 100 or less replaces it.
	if ((m_flags & FLAG_MINE_REPORTED) && m_fMineDistance * m_fMineDistance < distanceSquared) {
		return;
	}
	m_fMineDistance = std::sqrt(distanceSquared);
	m_vMinePosition = mine->m_vOrigin;
	m_flags |= FLAG_MINE_REPORTED;
}

// Saving -------------------------------------------------------------------------------

void zoxMorvaneAIBrain::Serialize(zoxArchive& archive) {
	zoxObject::Serialize(archive);
	archive.AddValue(m_flags);
	archive.AddValue(m_avoidFlags);
	archive.AddValue(m_fModeTime);
	// Only an id is written, not the owner itself.
	archive.AddValue(zoxSavedObjectId(m_pOwner.Get()));
	archive <<= m_pPathNode;
	archive.AddString(CurrentModeName());
	const float timers[] = {m_fTargetDistance, m_fAlertTime, m_fCloakTime, m_fThinkTime, m_fAvoidTime,
		m_fPrimaryFireTime, m_fSecondaryFireTime, m_fRestrictTime, m_fMineDistance};
	for (float timer : timers) {
		archive.AddValue(timer);
	}
	archive.AddValue(m_vMinePosition);
	const float turn[2] = {m_fTurnYaw, m_fTurnPitch};
	archive.AddValue(turn);
	archive <<= m_pSeenPrimary;
	archive <<= m_pSeenSecondary;
}

void zoxMorvaneAIBrain::Deserialize(zoxArchive& archive) {
	zoxObject::Deserialize(archive);
	// The saved mode is found as SetMode finds it: the registry first.
	RegisterDelegateModes();
	archive.NextValue(m_flags);
	archive.NextValue(m_avoidFlags);
	archive.NextValue(m_fModeTime);
	// The enemy that reads the brain sets itself as owner again.
	int32_t ownerId = 0;
	// Read just to step past it; the id is not used.
	archive.NextValue(ownerId);
	m_pPathNode >>= archive;
	const char* mode = archive.NextString();
	if (!mode) {
		// A name without its zero is no name: its chunk is passed over, so
		// the timers after it are read from their own chunks.
		archive.NextChunk(nullptr);
	}
	SetMode(mode ? mode : "");
	float* const timers[] = {&m_fTargetDistance, &m_fAlertTime, &m_fCloakTime, &m_fThinkTime, &m_fAvoidTime,
		&m_fPrimaryFireTime, &m_fSecondaryFireTime, &m_fRestrictTime, &m_fMineDistance};
	for (float* timer : timers) {
		archive.NextValue(*timer);
	}
	archive.NextValue(m_vMinePosition);
	float turn[2] = {};
	// A pair that cannot be read leaves both turn goals as they were.
	if (archive.NextValue(turn)) {
		m_fTurnYaw = turn[0];
		m_fTurnPitch = turn[1];
	}
	m_pSeenPrimary >>= archive;
	m_pSeenSecondary >>= archive;
}

zoxArchive& operator<<=(zoxArchive& archive, const targetData_s& data) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(data.origin);
	nested.AddValue(data.group);
	nested.AddValue(data.spare);
	nested.AddValue(data.distance);
	nested.AddValue(data.searchKinds);
	nested.AddValue(data.foundKind);
	nested <<= data.object;
	zoxMorvaneNode* node = data.node;
	nested <<= node;
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(targetData_s& data, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	bool complete = nested.NextValue(data.origin) && nested.NextValue(data.group) && nested.NextValue(data.spare) &&
		nested.NextValue(data.distance) && nested.NextValue(data.searchKinds) && nested.NextValue(data.foundKind);
	// The read stands left of the && so it runs even after an earlier failure; swapped, a failed
	// number would skip the object and the node.
	complete = (data.object >>= nested) && complete;
	complete = (data.node >>= nested) && complete;
	return complete;
}

zoxArchive& operator<<=(zoxArchive& archive, const aimData_s& data) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(data.aimFlags);
	const float angles[2] = {data.yaw, data.pitch};
	nested.AddValue(angles);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(aimData_s& data, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	float angles[2] = {};
	// On failure yaw and pitch keep their old values, though aimFlags may already be overwritten.
	if (!nested.NextValue(data.aimFlags) || !nested.NextValue(angles)) {
		return false;
	}
	data.yaw = angles[0];
	data.pitch = angles[1];
	return true;
}
