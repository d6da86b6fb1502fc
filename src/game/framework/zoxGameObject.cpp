#include "game/framework/zoxGameObject.h"

#include "core/zoxArchive.h"
#include "core/zoxEngine.h"
#include "framework/zoxAtomic.h"
#include "game/framework/zoxGameObjectHelper.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxSavedReferences.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxMatrix.h"

#include <cmath>

ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxGameObject, zoxObject)

int32_t zoxGameObject::NextId() {
	return ++zoxGame::Session().lastObjectId;
}

namespace {

// Reads the next 4-byte id chunk; false when the chunk is missing.
bool ReadId(zoxArchive& archive, int32_t& objectId) {
	objectId = 0;
	return archive.NextValue(objectId);
}

}

zoxGameObject::zoxGameObject() : m_link(this), m_vScale(1.0f, 1.0f, 1.0f) {
	m_iSpawnTick = zox::cEngine ? zox::cEngine->m_iGameTick : 0;
	m_iObjectId = NextId();
	m_sNetworkId = -1;
	// Appended at the end (before the head), so the list keeps construction order.
	zoxLinklist<zoxGameObject>& head = zoxGameObjectHelper::Get()->GameObjects();
	m_link.AddToList(*head.PrevNode());
}

zoxGameObject::~zoxGameObject() {
	m_pTarget = nullptr;
	// An object that goes without giving its network id back must not stay
	// named in the table: the next drain or message would reach freed memory.
	// The id itself is not freed here, so a client never reuses one the
	// server still counts as taken.
	zoxArray<zoxGameObject*>& table = zoxGame::Session().networkObjects;
	if (m_sNetworkId >= 0 && static_cast<uint32_t>(m_sNetworkId) < table.Length() &&
		table[static_cast<uint32_t>(m_sNetworkId)] == this) {
		table[static_cast<uint32_t>(m_sNetworkId)] = nullptr;
	}
}

void zoxGameObject::AddRef() {
	zoxAtomic::Increment(&m_iRefCount);
}

int32_t zoxGameObject::RemoveRef() {
	if (zoxAtomic::Decrement(&m_iRefCount) < 0) {
		zoxAtomic::Exchange(&m_iRefCount, 0);
	}
	return GetRefCount();
}

int32_t zoxGameObject::GetRefCount() const {
	return __atomic_load_n(&m_iRefCount, __ATOMIC_ACQUIRE);
}

void zoxGameObject::SetTarget(zoxGameObject* object) {
	if (object == m_pTarget.Get()) {
		return;
	}
	m_pTarget = object;
}

void zoxGameObject::OnRemove() {
	m_link.Remove();
	SetTarget(nullptr);
}

zoxQuat zoxGameObject::GetRotation() const {
	float pitch = -m_fPitch;
	zoxAngle::Normalize(pitch);
	const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
	const float sr = std::sin(m_fRoll * 0.5f), cr = std::cos(m_fRoll * 0.5f);
	const float sy = std::sin(m_fYaw * 0.5f), cy = std::cos(m_fYaw * 0.5f);
	zoxQuat q(cy * cr * sp - sy * sr * cp, cy * sr * cp - sy * cr * sp, cp * cr * sy - sp * sr * cy,
		sp * sr * sy + cp * cr * cy);
	if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w != 0.0f) {
		q.Normalize();
	}
	return q;
}

zoxVec3 zoxGameObject::LocalVectorToWorldSpace(const zoxVec3& vector) const {
	const zoxMatrix rotation(GetRotation());
	return rotation.GetRow(0) * m_vScale.x * vector.x + rotation.GetRow(1) * m_vScale.y * vector.y +
		rotation.GetRow(2) * m_vScale.z * vector.z + m_vOrigin;
}

zoxVec3 zoxGameObject::GetRotatedDirection() const {
	zoxVec3 direction(std::sin(m_fYaw) * std::cos(m_fPitch), std::cos(m_fYaw) * std::cos(m_fPitch), std::sin(m_fPitch));
	return direction * zoxMath::InvSqrt(direction.Dot(direction));
}

float zoxGameObject::GetDeltaFromPoint(const zoxVec3& point) const {
	const float dx = m_vOrigin.x - point.x;
	const float dy = m_vOrigin.y - point.y;
	const float lengthSq = dx * dx + dy * dy;
	if (lengthSq == 0.0f) {
		return 0.0f;
	}
	const float length = lengthSq * zoxMath::InvSqrt(lengthSq);
	const float s = std::sin(m_fYaw);
	const float c = std::cos(m_fYaw);
	float cosine = (-s * dx - c * dy) / length;
	zoxMath::Clamp(cosine, -1.0f, 1.0f);
	const float angle = zoxMath::FastACos(cosine);
	return c * dx - s * dy < 0.0f ? angle : -angle;
}

int32_t zoxSavedObjectId(const zoxGameObject* object) {
	return object && !object->RemoveRequested() ? object->ObjectId() : 0;
}

void zoxGameObject::Serialize(zoxArchive& archive) {
	zoxObject::Serialize(archive);
	archive.AddValue(m_vOrigin);
	archive.AddValue(m_vScale);
	archive.AddValue(m_fYaw);
	archive.AddValue(m_fPitch);
	archive.AddValue(m_fRoll);
	archive.AddValue(m_iSpawnTick);
	archive.AddValue(m_sNetworkId);
	archive.AddValue(GetRefCount());
	archive.AddValue(m_iObjectId);
	const int32_t remove = m_bRemove ? 1 : 0;
	archive.AddValue(remove);
	archive.AddValue(zoxSavedObjectId(m_pTarget.Get()));
}

void zoxGameObject::Deserialize(zoxArchive& archive) {
	zoxObject::Deserialize(archive);
	// The references are rebuilt by the fix-up, not taken from the save. A
	// plain store: an object being read is no one else's yet, and a locked
	// exchange per object is a good part of a load.
	int32_t savedCount = 0;
	int32_t remove = 0;
	// 0 when the chunk is missing.
	int32_t targetId = 0;
	archive.NextValues(m_vOrigin, m_vScale, m_fYaw, m_fPitch, m_fRoll, m_iSpawnTick, m_sNetworkId, savedCount,
		m_iObjectId, remove, targetId);
	__atomic_store_n(&m_iRefCount, 0, __ATOMIC_RELEASE);
	m_bRemove = remove == 1;
	// The target is restored as a counted reference would be; SetTarget
	// keeps its count once the fix-up assigns it.
	SetTarget(nullptr);
	// The save manager's lists themselves, not through the helper's virtual
	// calls: a load reads every game object through here.
	if (targetId != 0) {
		zoxSaveManager::GetObjectRefLookup<zoxGameObject>().Add(&m_pTarget, static_cast<uint32_t>(targetId));
	}
	zoxSaveManager::AddObject(m_iObjectId, this);
}

// References ---------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxGameObject>& reference) {
	archive.AddValue(zoxSavedObjectId(reference.Get()));
	return archive;
}

zoxArchive& operator<<=(zoxArchive& archive, const zoxArray<zoxRefCountPtr<zoxGameObject>>& references) {
	return zoxAddSavedReferences(archive, references);
}

bool operator>>=(zoxRefCountPtr<zoxGameObject>& reference, zoxArchive& archive) {
	int32_t objectId = 0;
	if (!ReadId(archive, objectId)) {
		return false;
	}
	if (objectId != 0) {
		zoxGameObjectHelper::Get()->RefInfoList().Add(&reference, static_cast<uint32_t>(objectId));
	}
	return true;
}

bool operator>>=(zoxArray<zoxRefCountPtr<zoxGameObject>>& references, zoxArchive& archive) {
	return zoxReadSavedReferences(references, archive);
}
