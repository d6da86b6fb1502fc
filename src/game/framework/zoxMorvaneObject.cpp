/*
 * Gives level objects their shared behaviour: group membership, orientation, sounds, target search
 * and saving. Spawn links an object into the lists of its own group and of the groups its bounds
 * reach through portals; target searches walk those same lists, so the links have to follow a
 * change of m_dwGroup. A turn enters through Rotate and ends in SetRotation, which rebuilds
 * movement, matrix, inverse and angles from the quaternion. Level access goes through
 * ObjectLevel(), and its null has to be handled at every use. Saving and loading share one fixed
 * field order, and group links are worked out again after a load.
 */
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneFoe.h"

#include "game/framework/zoxSaveManagerLocal.h"

#include "core/zoxArchive.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/framework/zoxMorvaneObjectLevel.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxSavedReferences.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/level/zoxMorvaneObjectLevelLocal.h"
#include "platform/zoxPlatformApp.h"
#include "geometry/zoxPlane.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"

#include <cmath>
#include <limits>

ZOX_IMPLEMENT_CLASS(zoxMorvaneObject, zoxActor)
ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxMorvaneFoe, zoxMorvaneObject)
ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxMorvaneBike, zoxMorvaneObject)

namespace {

// Near 0 or 180 degrees from the up vector the cross products in SetAutolevel shrink toward zero,
// and the roll measured from them would be mostly rounding noise.
constexpr float AUTOLEVEL_MIN_ANGLE = 0.08726646f;  // 5 degrees
constexpr float AUTOLEVEL_MAX_ANGLE = 3.054326f;    // 175 degrees
// Starting value for a best distance, so large that the first qualifying candidate beats it.
constexpr float FAR_AWAY = 1.0e30f;
constexpr float GROUND_SEARCH = 4000.0f;
constexpr float GROUND_CLEARANCE = 75.0f;

// Rounding can push the dot product of two unit vectors just past 1, where an arc cosine has no
// answer: 1.0000001 becomes 1. A NaN fails both comparisons and passes through unchanged.
float Clamp1(float value) {
	return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// The loaded level as the objects see it; null without one.
zoxMorvaneObjectLevel* ObjectLevel() {
	// The level service can be asked for even with nothing loaded; Loaded() decides whether its
	// groups may be used.
	zoxMorvaneObjectLevel& level = zoxMorvane::LevelForObjects();
	return level.Loaded() ? &level : nullptr;
}

// A line of sight the level's walls block.
bool WallsBlock(zoxMorvaneObjectLevel& level, const zoxVec3& from, const zoxVec3& to, unsigned group,
	const zoxMorvaneObject* ignore) {
	// A hit alone is not enough: the cast must also report a wall, so one that ends on something
	// else leaves the view open.
	zoxMorvaneObjectLevel::wallCast_s cast;
	return level.CastWalls(from, to, group, ignore, cast) && cast.wall;
}

}

// Four floats in x, y, z, w order, written as one array; LoadRotation has to read the same shape.
void zoxMorvaneObject::SaveRotation(zoxArchive& archive, const zoxQuat& rotation) {
	const float values[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
	archive.AddValue(values);
}

// The rotation keeps its present value when the archive cannot supply the array.
void zoxMorvaneObject::LoadRotation(zoxArchive& archive, zoxQuat& rotation) {
	float values[4] = {};
	if (archive.NextValue(values)) {
		rotation = zoxQuat(values[0], values[1], values[2], values[3]);
	}
}

zoxMorvaneObject::zoxMorvaneObject() {
	// Walks over a group's list get back to the object through the link's owner, so each link
	// needs it before it joins a list.
	for (zoxLinklist<zoxMorvaneObject>& link : m_groupLinks) {
		link.SetOwner(this);
	}
}

zoxMorvaneObject::~zoxMorvaneObject() = default;

// The Hamilton product p * r. It does not commute, so swapping the arguments gives a different
// turn; with an identity on either side the other one comes back unchanged.
zoxQuat zoxMorvaneObject::Product(const zoxQuat& p, const zoxQuat& r) {
	return zoxQuat(p.w * r.x + p.x * r.w + p.y * r.z - p.z * r.y, p.w * r.y - p.x * r.z + p.y * r.w + p.z * r.x,
		p.w * r.z + p.x * r.y - p.y * r.x + p.z * r.w, p.w * r.w - p.x * r.x - p.y * r.y - p.z * r.z);
}

// Life -----------------------------------------------------------------------

void zoxMorvaneObject::Spawn() {
	m_bAlive = true;
	// Linking tests m_bounds as they stand, so the origin, group and bounds have to be set before
	// Spawn. It comes ahead of the base class, which thus runs with the object already in its
	// groups.
	LinkGroup();
	zoxActor::Spawn();
}

void zoxMorvaneObject::InitTransientData() {
	// A restored object is linked here and not while it is read, because only now is the level in
	// play the one its group number refers to.
	if (m_dwFlags & FLAG_RESTORED) {
		const zoxMorvaneObjectLevel* level = ObjectLevel();
		if (level && m_dwGroup >= level->GroupCount()) {
			zoxPlatform::Warn("zoxMorvaneObject::Deserialize: saved group %u out of range (the level has %u), refused\n",
				m_dwGroup, level->GroupCount());
			// Group 0 replaces the refused number, so the object still has a group to be linked
			// to.
			m_dwGroup = 0;
		}
		// This also replaces the group numbers read from the save: LinkGroup resets them and
		// derives them again from m_dwGroup and the bounds.
		LinkGroup();
	}
	zoxActor::InitTransientData();
}

void zoxMorvaneObject::Tick() {
	zoxActor::Tick();
	// Either value keeps the object alive: shield 0 with hull 10 is alive, both at 0 is not. It is
	// worked out anew each tick, so a value set elsewhere lasts only until the next one.
	m_bAlive = m_fShield > 0.0f || m_fHull > 0.0f;
	m_loopingSound.Update();
	if (m_pLight && (m_pLight->flags & drawLight_s::FLAG_TICK_MARK)) {
		m_pLight->flags = static_cast<uint8_t>(m_pLight->flags & ~drawLight_s::FLAG_TICK_MARK);
	}
}

void zoxMorvaneObject::Remove() {
	// The interpolants were given the addresses of this object's matrix and origin, so they have
	// to be unregistered before the object goes away.
	if (m_dwShipFlags & SHIP_INTERPOLANTS_REGISTERED) {
		m_matrixInterpolant.Unregister();
		m_originInterpolant.Unregister();
	}
	ClearLightObject();
	// Without an owner, LoopingSound::Update returns at once, so the loop is not started again for
	// a removed object.
	m_loopingSound.owner = nullptr;
	// An object left on a group's list would still be found by the searches that follow each node
	// to its owner.
	UnlinkGroup();
	zoxActor::Remove();
}

void zoxMorvaneObject::ClearLightObject() {
	if (m_pLight) {
		zoxMorvaneLightObjPool::Instance().Release(m_pLight);
		// The pool may hand the block to another owner right away, so the pointer must not outlive
		// the release. A second call finds null and does nothing.
		m_pLight = nullptr;
	}
}

void zoxMorvaneObject::RegisterInterpolants() {
	m_matrixInterpolant.Register(&m_rotation);
	m_originInterpolant.Register(&m_vOrigin);
	// Remove unregisters only when this flag is set, so it has to go with the two registrations.
	m_dwShipFlags |= SHIP_INTERPOLANTS_REGISTERED;
}

// Groups ---------------------------------------------------------------------

void zoxMorvaneObject::UnlinkGroup() {
	for (int32_t i = 0; i < MAX_GROUPS; ++i) {
		m_groupLinks[i].Remove();
		// -1 marks an unused slot; NumOverlappingGroups counts the others.
		m_iGroupNumbers[i] = -1;
	}
}

void zoxMorvaneObject::LinkGroup() {
	// Starting from no links lets this run again after any change of group or bounds without
	// linking the object twice. It also means that both early returns below leave the object
	// unlinked.
	UnlinkGroup();
	zoxMorvaneObjectLevel* level = ObjectLevel();
	// Objects made outside a level (menus, tests of other parts) belong to no group.
	if (!level) {
		return;
	}
	if (m_dwGroup >= level->GroupCount()) {
		// Only outside data (a damaged save) gets here: refused, not asserted on.
		zoxPlatform::Warn("zoxMorvaneObject: group %u out of range (the level has %u), not linked\n", m_dwGroup,
			level->GroupCount());
		return;
	}
	// Slot 0 is the object's own group, linked without any test of bounds; groups reached through
	// portals follow from slot 1.
	m_groupLinks[0].AddToList(level->Objects(m_dwGroup));
	m_iGroupNumbers[0] = static_cast<int32_t>(m_dwGroup);
	int32_t count = 1;
	RecursiveLinkGroup(m_dwGroup, count, m_dwGroup);
}

// Walks the portals depth first. The count is shared by all levels of the recursion, so slots fill
// without gaps and one limit holds for the whole walk. Example: an object in group 3 whose bounds
// touch the portal to 5, and in 5 the portal to 8, ends up with 3, 5, 8, provided that 3 sees
// both.
void zoxMorvaneObject::RecursiveLinkGroup(unsigned group, int32_t& count, unsigned primary) {
	if (count > MAX_GROUPS - 1) {
		return;
	}
	zoxMorvaneObjectLevel* level = ObjectLevel();
	zoxBound box;
	unsigned destination = 0;
	// Portal answers false past the group's last portal, which ends the loop.
	for (uint32_t p = 0; count < MAX_GROUPS && level->Portal(group, p, box, destination); ++p) {
		// Touching at a face counts as overlapping.
		if (box.m_vMin.x > m_bounds.m_vMax.x || box.m_vMax.x < m_bounds.m_vMin.x || box.m_vMin.y > m_bounds.m_vMax.y ||
			box.m_vMax.y < m_bounds.m_vMin.y || box.m_vMin.z > m_bounds.m_vMax.z || box.m_vMax.z < m_bounds.m_vMin.z) {
			continue;
		}
		// Visibility is asked from the object's own group, not from the one being walked, so a
		// chain of portals cannot link it to a group its own group does not see. The range test
		// comes first because the number is then used as an index.
		if (destination >= level->GroupCount() || !level->GroupsAreVisible(primary, destination)) {
			continue;
		}
		// Portals can lead back to a group already visited; without this test the object would be
		// linked there twice and the slots would fill with repeats.
		bool already = false;
		for (int32_t i = 0; i < count; ++i) {
			already = already || m_iGroupNumbers[i] == static_cast<int32_t>(destination);
		}
		if (already) {
			continue;
		}
		m_groupLinks[count].AddToList(level->Objects(destination));
		m_iGroupNumbers[count] = static_cast<int32_t>(destination);
		++count;
		if (count == MAX_GROUPS) {
			return;
		}
		RecursiveLinkGroup(destination, count, primary);
	}
}

// The number is stored even when LinkGroup refuses it as out of range; the object then keeps that
// group number but is on no list.
void zoxMorvaneObject::SetAndLinkGroup(unsigned group) {
	m_dwGroup = group;
	LinkGroup();
}

// Searches the level's list itself, not m_iGroupNumbers, so the answer reflects the actual links;
// the cost grows with the number of objects in the group.
bool zoxMorvaneObject::IsLinkedToGroup(unsigned group) {
	zoxMorvaneObjectLevel* level = ObjectLevel();
	if (!level || group >= level->GroupCount()) {
		return false;
	}
	zoxLinklist<zoxMorvaneObject>& head = level->Objects(group);
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		if (node->Owner() == this) {
			return true;
		}
	}
	return false;
}

int zoxMorvaneObject::NumOverlappingGroups() const {
	int count = 0;
	for (int32_t number : m_iGroupNumbers) {
		count += number >= 0 ? 1 : 0;
	}
	return count;
}

// Null without a level or with a group number out of range, so callers have to test the result.
levelGroup_s* zoxMorvaneObject::GetGroupStruct() {
	zoxMorvaneObjectLevel* level = ObjectLevel();
	if (!level || m_dwGroup >= level->GroupCount()) {
		return nullptr;
	}
	return &level->Group(m_dwGroup);
}

void zoxMorvaneObject::UpdateBoundingBox() {
	// The cube is built around zero and moved to the origin last, so that the rotation turns it
	// about the object's centre. It reads m_rotation and m_vMovement, so it has to run after
	// SetRotation to match the latest turn.
	zoxBound box(-m_fRadius, -m_fRadius, -m_fRadius, m_fRadius, m_fRadius, m_fRadius);
	box *= m_rotation;
	box *= m_vMovement;
	m_bounds = box + m_vOrigin;
}

// Sounds ---------------------------------------------------------------------

uint32_t zoxMorvaneObject::PlaySFX(const zoxStr& name, bool loop, float pitch) {
	// The handle returned is what StopSFX takes. A loop started here is not remembered by the
	// object, so nothing restarts it if it falls silent; LoopingSound does that.
	return static_cast<uint32_t>(
		zoxMorvaneGame::SFX().PlaySound(name, 1.0f, this, m_vOrigin, loop ? zoxMorvaneSFX::PLAY_LOOP : 0u, pitch));
}

uint32_t zoxMorvaneObject::PlaySFX(int32_t id, bool loop, float pitch) {
	return static_cast<uint32_t>(
		zoxMorvaneGame::SFX().PlaySound(id, 1.0f, this, m_vOrigin, loop ? zoxMorvaneSFX::PLAY_LOOP : 0u, pitch));
}

void zoxMorvaneObject::StopSFX(uint32_t handle) {
	zoxMorvaneGame::SFX().StopSound(this, handle);
}

void zoxMorvaneObject::StopLoopingSFX() {
	zoxMorvaneGame::SFX().StopLoopingSounds(this);
}

namespace {

// What a looping sound keeps of its shader to start it again: the name, or
// the number with no name.
void RememberShader(zoxMorvaneObject::LoopingSound& sound, const zoxStr& name) {
	// An old number may stay behind: Update looks at the number only when the name is empty.
	sound.shaderName = name;
}

void RememberShader(zoxMorvaneObject::LoopingSound& sound, int32_t id) {
	// The name has to be emptied, or Update would restart an earlier named loop in place of this
	// number.
	sound.shaderName = "";
	sound.shaderId = id;
}

// Both Play overloads, for a shader by name or by number.
template <typename Shader>
uint32_t PlayLooping(zoxMorvaneObject::LoopingSound& sound, const Shader& shader, float pitch, float volume,
	unsigned flags) {
	zoxMorvaneSFX& sfx = zoxMorvaneGame::SFX();
	unsigned play = zoxMorvaneObject::LoopingSound::PFlagsForParams(flags);
	const zoxVec3 origin = sound.owner ? sound.owner->m_vOrigin : zoxVec3();
	// A shader that does not loop is played once and nothing is recorded, so a loop already held
	// by this sound carries on with its own handle.
	if (!sfx.IsLoopingShader(shader)) {
		return static_cast<uint32_t>(sfx.PlaySound(shader, volume, sound.owner, origin, play, pitch));
	}
	// The old loop is stopped before its handle is overwritten; afterwards this sound could no
	// longer reach it.
	if (sfx.Playing(sound.handle)) {
		sfx.StopSound(sound.handle);
	}
	RememberShader(sound, shader);
	sound.volume = volume;
	sound.pitch = pitch;
	sound.parameterFlags = flags;
	sound.shouldPlay = true;
	play |= zoxMorvaneSFX::PLAY_LOOP;
	// Kept with the loop flag included, so that Update restarts the sound with the same flags.
	sound.playFlags = play;
	sound.handle = static_cast<uint32_t>(sfx.PlaySound(shader, volume, sound.owner, origin, play, pitch));
	return sound.handle;
}

}

uint32_t zoxMorvaneObject::LoopingSound::Play(const zoxStr& name, float playPitch, float playVolume,
	unsigned flags) {
	return PlayLooping(*this, name, playPitch, playVolume, flags);
}

uint32_t zoxMorvaneObject::LoopingSound::Play(int32_t id, float playPitch, float playVolume, unsigned flags) {
	return PlayLooping(*this, id, playPitch, playVolume, flags);
}

void zoxMorvaneObject::LoopingSound::Stop() {
	zoxMorvaneGame::SFX().StopSound(handle);
	handle = 0;
	// Without this the next Update would find the handle silent and start the loop again.
	shouldPlay = false;
}

void zoxMorvaneObject::LoopingSound::Update() {
	if (!shouldPlay || !owner) {
		return;
	}
	zoxMorvaneSFX& sfx = zoxMorvaneGame::SFX();
	// Only a loop that has fallen silent is started again, with the stored shader, volume, pitch
	// and flags but at the owner's present position.
	if (sfx.Playing(handle)) {
		return;
	}
	const int id = shaderName.Length() > 0
		? sfx.PlaySound(shaderName, volume, owner, owner->m_vOrigin, playFlags, pitch)
		: sfx.PlaySound(shaderId, volume, owner, owner->m_vOrigin, playFlags, pitch);
	handle = static_cast<uint32_t>(id);
}

// Orientation ----------------------------------------------------------------

void zoxMorvaneObject::SetRotation(const zoxQuat& rotation) {
	m_vMovement = zoxVec3();
	// The pending turn is multiplied in once and then reset, so that it does not act again on the
	// next call.
	m_orientation = Product(m_pendingRotation, rotation);
	m_pendingRotation = zoxQuat();
	if (m_fAutoLevelRate != 0.0f) {
		// Reads the orientation just set, so it has to follow the product above.
		SetAutolevel(m_fAutoLevelRate);
		const float half = m_fAutoLevelCorrection * 0.5f;
		// A turn about the Y axis, the object's forward axis, which is roll. A correction of 0.1
		// radians has a half angle of 0.05 and gives y = 0.04998, w = 0.99875.
		m_orientation = Product(zoxQuat(0.0f, std::sin(half), 0.0f, std::cos(half)), m_orientation);
	}
	// The movement follows the axes of the matrix from before this turn.
	const zoxVec3 axes[3] = {zoxVec3(1.0f, 0.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f)};
	const float speeds[3] = {m_vAxisSpeeds.x, m_vAxisSpeeds.y, m_vAxisSpeeds.z};
	for (int32_t axis = 0; axis < 3; ++axis) {
		if (speeds[axis] != 0.0f) {
			m_vMovement += m_rotation.TransformPoint(axes[axis]) * speeds[axis];
		}
	}
	// Has to stay below the loop, which still needs the old axes. The inverse and the angles are
	// refreshed with the matrix so that all of them describe the same orientation.
	m_rotation = zoxMatrix(m_orientation);
	m_inverse = m_rotation.Invert();
	m_rotation.GetAngles(&m_fYaw, &m_fPitch, nullptr);
}

void zoxMorvaneObject::SetAutolevel(float rate) {
	// The world's Z axis serves as up when the object has no valid group to ask.
	zoxVec3 up(0.0f, 0.0f, 1.0f);
	const zoxMorvaneObjectLevel* level = ObjectLevel();
	if (level && m_dwGroup < level->GroupCount()) {
		up = level->Up(m_dwGroup);
	}
	const zoxMatrix frame(m_orientation);
	const zoxVec3 forward = frame.TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f));
	const zoxVec3 right = frame.TransformPoint(zoxVec3(1.0f, 0.0f, 0.0f));
	const float angle = zoxMath::FastACos(Clamp1(up.Dot(forward)));
	// Looking almost straight along the up vector there is no roll to undo.
	if (angle < AUTOLEVEL_MIN_ANGLE || angle > AUTOLEVEL_MAX_ANGLE) {
		m_fAutoLevelCorrection = 0.0f;
		return;
	}
	// The double cross product is the part of up at right angles to forward, so this is how far
	// the right axis leans toward up: 0 when level.
	const float across = Clamp1(right.Dot(forward.Cross(up.Cross(forward))));
	// Zero when level. With forward horizontal and the right axis raised by 30 degrees, across is
	// 0.5, the arc cosine 60 degrees and the tilt -30 degrees, or -0.5236 radians.
	const float tilt = zoxMath::FastACos(across) - zoxAngle::HALF_PI;
	const float scaled = rate * tilt;
	// The smaller of tilt and scaled tilt is taken, so a large rate cannot overshoot, and a tenth
	// of it is applied per turn. For a tilt of -0.5236, rate 0.5 gives -0.02618 and rate 2 gives
	// -0.05236.
	m_fAutoLevelCorrection = 0.1f * (std::fabs(tilt) < std::fabs(scaled) ? tilt : scaled);
}

// Angles are in radians: pitch turns about X, roll about Y, yaw about Z. A yaw of 90 degrees alone
// gives the delta (0, 0, 0.7071, 0.7071). Even with all three at zero the call is not idle, since
// SetRotation still refreshes the movement and applies the pending turn and the autolevel.
void zoxMorvaneObject::Rotate(float yaw, float pitch, float roll) {
	const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
	const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
	const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
	zoxQuat delta(cy * cr * sp - sy * sr * cp, cy * sr * cp - sy * cr * sp, cp * cr * sy - sp * sr * cy,
		sp * sr * sy + cp * cr * cy);
	// Normalised exactly: the fast reciprocal square root leaves a unit
	// quaternion about 0.998 long, and since every turn multiplies the
	// orientation by it, a bike turning each tick would shrink its rotation
	// matrix (and with it its bounds and movement) within seconds.
	const float length = std::sqrt(delta.Dot(delta));
	if (length != 0.0f) {
		delta = delta * (1.0f / length);
	}
	SetRotation(Product(delta, m_orientation));
}

// Spatial queries --------------------------------------------------------------

bool zoxMorvaneObject::PositionInViewCone(const zoxVec3& point, float limit) const {
	// The limit is a cosine, not an angle: 0.5 accepts points less than 60 degrees off the forward
	// axis. Exactly 1 stands for no restriction and accepts everything, even points behind.
	if (limit == 1.0f) {
		return true;
	}
	zoxVec3 direction = point - m_vOrigin;
	direction *= zoxMath::InvSqrt(direction.Dot(direction));
	return limit < Forward().Dot(direction);
}

bool zoxMorvaneObject::ObjectInViewCone(const zoxMorvaneObject* object, float limit) const {
	return PositionInViewCone(object->m_vOrigin, limit);
}

zoxMorvaneObject* zoxMorvaneObject::TargetClosestObject(unsigned group, const zoxVec3& from,
	const zoxVec3& direction, float cone, zoxVec3* aim) {
	// The cone is a half angle in radians, and the direction has to be of unit length for the
	// comparisons with this cosine to hold. A cone of 0 gives a limit of 1, which switches the
	// cone test off.
	const float limit = std::cos(cone);
	// Filled in ahead of the early returns, so the caller has a direction to use even when no
	// target is found.
	if (aim) {
		*aim = direction;
	}
	zoxMorvaneObjectLevel* level = ObjectLevel();
	if (!level || group >= level->GroupCount()) {
		return nullptr;
	}
	// A bike may target bikes and targetable foes; any other searcher finds only bikes.
	const bool searcherIsBike = zoxBikeClass::IsBike(this);
	float bestDistance = FAR_AWAY;
	// Starting at 0 means a target must lie ahead of the searcher even when the cone test is off.
	float bestAlignment = 0.0f;
	// What a candidate must beat, as cheap tests that are sure of their side
	// whatever the rounding: the square of the best distance a little over
	// (none until one is found), and the least alignment (the cone's or the
	// best one's, whichever is larger) a little under, taken only while it is
	// large enough for that margin to hold. Only candidates that pass work
	// out the exact figures.
	float farSq = std::numeric_limits<float>::infinity();
	float leastAlignment = limit == 1.0f ? 0.0f : limit;
	zoxMorvaneObject* result = nullptr;
	const zoxStaticArray<uint16_t>& searched = level->VisibleGroups(group);
	for (uint32_t s = 0; s < searched.Length(); ++s) {
		if (searched[s] >= level->GroupCount()) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Objects(searched[s]);
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* candidate = node->Owner();
			if (!candidate || candidate == this || (candidate->m_dwFlags & FLAG_HIDDEN)) {
				continue;
			}
			const zoxVec3 offset = candidate->m_vOrigin - from;
			const float lengthSq = offset.Dot(offset);
			if (lengthSq > farSq) {
				continue;
			}
			// Compares squares to avoid a root; the sign is tested apart because squaring loses
			// it. With a least alignment of 0.5 and an offset 100 long, ahead has to reach about
			// 49.9975, just under the exact 50.
			if (leastAlignment >= 0.1f) {
				const float ahead = direction.Dot(offset);
				if (ahead <= 0.0f || ahead * ahead < leastAlignment * leastAlignment * 0.9999f * lengthSq) {
					continue;
				}
			}
			// The class tests only for the candidates still in the running.
			if (!zoxBikeClass::IsBike(candidate)) {
				const bool foe = candidate->InstanceOf(zoxMorvaneFoe::info);
				if (!foe || !searcherIsBike || !static_cast<zoxMorvaneFoe*>(candidate)->Targetable()) {
					continue;
				}
			}
			const float length = std::sqrt(lengthSq);
			// A candidate exactly at the starting point has no direction to measure. Written as a
			// negation, the test turns away a NaN length too.
			if (!(length > 0.0f)) {
				continue;
			}
			const zoxVec3 unit = offset * (1.0f / length);
			const float alignment = direction.Dot(unit);
			// A new target has to be both nearer and better aligned than the best so far: after
			// one at 500 with alignment 0.9, one at 400 with 0.8 is refused. The result can
			// therefore depend on the order of the lists. An object linked to several groups comes
			// up again, but the strict comparisons refuse its repeat. Only a candidate that passes
			// here costs a wall cast.
			if (!(length < bestDistance && alignment > bestAlignment && (limit == 1.0f || alignment >= limit))) {
				continue;
			}
			// Line of sight is the level's walls: the candidate's own sphere
			// lies at the end of every such cast.
			if (WallsBlock(*level, from, candidate->m_vOrigin, group, this)) {
				continue;
			}
			bestDistance = length;
			bestAlignment = alignment;
			// Slightly over the exact square (10000.1 for a length of 100), so rounding cannot
			// drop a candidate that the exact test would take.
			farSq = length * length * 1.00001f;
			leastAlignment = alignment > leastAlignment ? alignment : leastAlignment;
			result = candidate;
			if (aim) {
				*aim = unit;
			}
		}
	}
	return result;
}

zoxMorvaneObject* zoxMorvaneObject::TargetClosestObject(float cone, zoxVec3* aim) {
	return TargetClosestObject(m_dwGroup, m_vOrigin, Forward(), cone, aim);
}

void zoxMorvaneObject::FindNearestNode() {
	if (zoxMorvaneObjectLevel* level = ObjectLevel()) {
		level->FindNearestNode(*this);
	}
}

void zoxMorvaneObject::UpdateNearestNode() {
	if (zoxMorvaneObjectLevel* level = ObjectLevel()) {
		level->UpdateNearestNode(*this);
	}
}

// Each false return comes before the first change, so a failed search leaves origin and group as
// they were.
bool zoxMorvaneObject::FindPointAboveGround() {
	zoxMorvaneObjectLevel* level = ObjectLevel();
	if (!level || m_dwGroup >= level->GroupCount()) {
		return false;
	}
	const zoxVec3 up = level->Up(m_dwGroup);
	int32_t group = -1;
	// The object's own group is tried first; the others are searched in number order only when the
	// origin has left it. The up vector remains that of the group held on entry.
	if (level->Inside(m_vOrigin, m_dwGroup)) {
		group = static_cast<int32_t>(m_dwGroup);
	} else {
		for (uint32_t g = 0; g < level->GroupCount() && group < 0; ++g) {
			if (level->Inside(m_vOrigin, g)) {
				group = static_cast<int32_t>(g);
			}
		}
	}
	if (group < 0) {
		return false;
	}
	zoxMorvaneObjectLevel::wallCast_s ground;
	const zoxVec3 below = m_vOrigin - up * GROUND_SEARCH;
	if (!level->CastWalls(m_vOrigin, below, static_cast<unsigned>(group), this, ground)) {
		return false;
	}
	if (ground.distance > GROUND_SEARCH) {
		return false;
	}
	const int axis = zoxPlane(up, ground.point).BestAxis();
	m_vOrigin[axis] += GROUND_CLEARANCE;
	// The links are rebuilt only when the origin turned out to lie in another group.
	if (static_cast<uint32_t>(group) != m_dwGroup) {
		m_dwGroup = static_cast<uint32_t>(group);
		LinkGroup();
	}
	return true;
}

// Saving -----------------------------------------------------------------------

void zoxMorvaneObject::Serialize(zoxArchive& archive) {
	// The order and types of these values are the save's layout: Deserialize reads them back one
	// for one, so a change here needs the same change there.
	zoxActor::Serialize(archive);
	archive.AddValue(m_fRadius);
	const float bounds[6] = {m_bounds.m_vMin.x, m_bounds.m_vMin.y, m_bounds.m_vMin.z, m_bounds.m_vMax.x,
		m_bounds.m_vMax.y, m_bounds.m_vMax.z};
	archive.AddValue(bounds);
	SaveRotation(archive, m_orientation);
	archive.AddValue(m_dwGroup);
	archive.AddValue(m_vMovement);
	archive.AddValue(m_vAxisSpeeds);
	archive.AddValue(m_fShield);
	archive.AddValue(m_fHull);
	archive.AddValue(m_fAutoLevelCorrection);
	archive.AddValue(m_fAutoLevelRate);
	archive.AddValue(m_vPush);
	SaveRotation(archive, m_pendingRotation);
	archive.AddValue(m_vExtra);
	archive.AddValue(m_rotation);
	archive.AddValue(m_inverse);
	archive.AddValue(m_drawMatrix);
	archive.AddValue(static_cast<int32_t>(m_bAlive ? 1 : 0));
	archive.AddValue(m_dwShipFlags);
	archive.AddValue(m_dwNodeMask);
	archive <<= m_loopingSound;
	// All slots are written, unused ones as -1, so the size of this array is part of the layout
	// too.
	for (int32_t number : m_iGroupNumbers) {
		archive.AddValue(number);
	}
	archive <<= m_pNearestNode;
	archive <<= m_pPreviousNode;
}

void zoxMorvaneObject::Deserialize(zoxArchive& archive) {
	zoxActor::Deserialize(archive);
	archive.NextValue(m_fRadius);
	float bounds[6] = {};
	// The bounds are replaced only when all six numbers could be read.
	if (archive.NextValue(bounds)) {
		m_bounds = zoxBound(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
	}
	LoadRotation(archive, m_orientation);
	uint32_t group = 0;
	if (archive.NextValue(group)) {
		// While a save loads, the level in play is not yet the save's: the
		// group is checked against that one in InitTransientData.
		const zoxMorvaneObjectLevel* level = zoxSaveManagerLocal::Get().Loading() ? nullptr : ObjectLevel();
		if (level && group >= level->GroupCount()) {
			zoxPlatform::Warn("zoxMorvaneObject::Deserialize: saved group %u out of range (the level has %u), refused\n",
				group, level->GroupCount());
			group = 0;
		}
		m_dwGroup = group;
	}
	archive.NextValue(m_vMovement);
	archive.NextValue(m_vAxisSpeeds);
	archive.NextValue(m_fShield);
	archive.NextValue(m_fHull);
	archive.NextValue(m_fAutoLevelCorrection);
	archive.NextValue(m_fAutoLevelRate);
	archive.NextValue(m_vPush);
	LoadRotation(archive, m_pendingRotation);
	archive.NextValue(m_vExtra);
	archive.NextValue(m_rotation);
	archive.NextValue(m_inverse);
	archive.NextValue(m_drawMatrix);
	// Starts at 0, so an object whose value is missing comes back as not alive.
	int32_t alive = 0;
	archive.NextValue(alive);
	m_bAlive = alive == 1;
	archive.NextValue(m_dwShipFlags);
	archive.NextValue(m_dwNodeMask);
	m_loopingSound >>= archive;
	for (int32_t& number : m_iGroupNumbers) {
		archive.NextValue(number);
	}
	m_pNearestNode >>= archive;
	m_pPreviousNode >>= archive;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneObject::LoopingSound& sound) {
	// The sound goes into an archive of its own, which the reader opens as one chunk. Its owner is
	// not written, and Update does nothing for a sound without one.
	zoxArchive nested;
	nested.Init();
	// A handle means something only while its sound plays; after a load, Update starts the loop
	// again if the handle is found silent.
	nested.AddValue(sound.handle);
	nested.AddString(sound.shaderName.c_str());
	nested.AddValue(sound.shaderId);
	nested.AddValue(sound.volume);
	nested.AddValue(sound.pitch);
	nested.AddValue(static_cast<int32_t>(sound.shouldPlay ? 1 : 0));
	nested.AddValue(sound.parameterFlags);
	nested.AddValue(sound.playFlags);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneObject::LoopingSound& sound, zoxArchive& archive) {
	zoxArchive nested;
	// If the chunk cannot be opened, the sound keeps all its values.
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	nested.NextValue(sound.handle);
	const char* name = nested.NextString();
	// A missing name becomes an empty one, which makes Update go by the number.
	sound.shaderName = name ? name : "";
	nested.NextValue(sound.shaderId);
	nested.NextValue(sound.volume);
	nested.NextValue(sound.pitch);
	int32_t shouldPlay = 0;
	nested.NextValue(shouldPlay);
	sound.shouldPlay = shouldPlay == 1;
	nested.NextValue(sound.parameterFlags);
	nested.NextValue(sound.playFlags);
	return true;
}

// References -----------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxMorvaneObject>& reference) {
	// An address means nothing in a later run, so the object's save id is written in its place.
	archive.AddValue(zoxSavedObjectId(reference.Get()));
	return archive;
}

zoxArchive& operator<<=(zoxArchive& archive, const zoxArray<zoxRefCountPtr<zoxMorvaneObject>>& references) {
	return zoxAddSavedReferences(archive, references);
}

bool operator>>=(zoxRefCountPtr<zoxMorvaneObject>& reference, zoxArchive& archive) {
	int32_t objectId = 0;
	if (!archive.NextValue(objectId)) {
		return false;
	}
	if (objectId != 0) {
		// The object may not have been read yet, so the reference's address is noted with the id
		// to be filled in later; the reference must not move until then. An id of 0 notes nothing.
		zoxSaveManager::GetObjectRefLookup<zoxMorvaneObject>().Add(&reference, objectId);
	}
	return true;
}

bool operator>>=(zoxArray<zoxRefCountPtr<zoxMorvaneObject>>& references, zoxArchive& archive) {
	return zoxReadSavedReferences(references, archive);
}

// Only records the hit. Shield and hull are left alone here, and Tick judges life by those two, so
// this alone does not kill the object.
void zoxMorvaneObject::OnDamage(zoxMorvaneObject* source, float amount, const zoxVec3&, const zoxVec3&, float) {
	m_fLastDamage = amount;
	m_pLastDamageSource = source;
	++m_iDamageCount;
}
