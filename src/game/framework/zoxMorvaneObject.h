#pragma once
/*
  zoxMorvaneObject: the base of every actor that exists inside the level's
  rooms. The level is made of groups (rooms and tunnels); each group keeps
  the list of objects in it, and collision, visibility, drawing and sound
  walk those lists. An object is linked into its primary group and into up
  to seven more groups its bounding box reaches through portals seen from
  the primary group: eight in all, found depth first in portal order.
  The level answers for its groups, walls and path nodes through
  zoxMorvaneObjectLevel.h.

  It carries its extent (a radius and the world box, swept along this tick's
  movement), its orientation as a quaternion with the rotation matrices
  derived from it (rebuilt only by SetRotation, which also levels the object
  towards its group's up vector), shield and hull, interpolants for smooth
  drawing, one looping sound that its tick restarts while it is wanted, an
  optional real-time light and the nearest path node.

  Axes: x right, y forward, z up; an object's axes are its rotation matrix's
  rows.

  Life: constructed unlinked and not alive; Spawn makes it alive and links
  it; derived classes relink after moving (UpdateBoundingBox, then
  SetAndLinkGroup or LinkGroup); Remove unlinks it from the groups and the
  interpolants and gives its light back. An object read from a save is
  linked again by InitTransientData once the whole save is read.

  Threads: game thread.
*/
#include "game/framework/zoxActor.h"
#include "core/zoxInterpolant.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStr.h"
#include "geometry/zoxBound.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"

#include <cstdint>

class zoxMorvaneObject;
class zoxMorvaneObjectView;
struct drawLight_s;
struct levelGroup_s;
struct zoxMorvaneNode;

class zoxMorvaneObject : public zoxActor {
	ZOX_DECLARE_CLASS(zoxMorvaneObject)

public:
	static constexpr int32_t MAX_GROUPS = 8;
	static constexpr float DEFAULT_RADIUS = 75.0f;
	static constexpr uint32_t DEFAULT_FLAGS = 0x40;

	enum shipFlags_e : uint32_t {
		SHIP_INTERPOLANTS_REGISTERED = 0x8000,
		// Shockwaves pass an object with either of these by.
		OBJFLAG_NOSHOCKWAVE_A = 1u << 8,
		OBJFLAG_NOSHOCKWAVE_B = 1u << 17,
		// The bike holds the bounty.
		OBJFLAG_BOUNTY = 1u << 18,
	};

	// The object's one looping sound, restarted by its tick while wanted.
	class LoopingSound {
	public:
		explicit LoopingSound(zoxMorvaneObject* object) : owner(object) {}
		// Plays the shader at the owner; a looping shader is remembered and
		// kept playing. The sound player's id.
		uint32_t Play(const zoxStr& name, float pitch, float volume, unsigned parameterFlags);
		uint32_t Play(int32_t id, float pitch, float volume, unsigned parameterFlags);
		void Stop();
		// Starts the wanted sound again when it no longer plays.
		void Update();
		// The three parameter bits move to play-flag bits 1 to 3.
		static unsigned PFlagsForParams(unsigned parameterFlags) { return (parameterFlags & 7u) * 2u; }

		zoxMorvaneObject* owner;
		uint32_t handle = 0;
		zoxStr shaderName;
		int32_t shaderId = 0;
		float volume = 1.0f;
		float pitch = -1.0f;
		bool shouldPlay = false;
		uint32_t parameterFlags = 0;
		uint32_t playFlags = 0;
	};

	zoxMorvaneObject();
	~zoxMorvaneObject() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Remove() override;
	void Spawn() override;
	void InitTransientData() override;

	// Virtual slots after zoxActor's, in this order.
	virtual uint32_t PlaySFX(const zoxStr& name, bool loop, float pitch);
	virtual uint32_t PlaySFX(int32_t id, bool loop, float pitch);
	virtual void StopSFX(uint32_t handle);
	virtual void StopLoopingSFX();
	// Objects that take no damage of their own only remember the last hit:
	// how much, from whom, and how many hits so far.
	virtual void OnDamage(zoxMorvaneObject* source, float amount, const zoxVec3& point, const zoxVec3& direction,
		float force);
	virtual bool CanDetonateMines() { return false; }
	virtual void OnScatter() {}
	virtual float MaxShield() { return 0.0f; }
	virtual float MaxHull() { return 0.0f; }
	virtual float StealthDrawFactor() { return 1.0f; }
	virtual void UpdateBoundingBox();
	virtual void FindNearestNode();
	virtual void UpdateNearestNode();
	virtual bool NeedsSceneProcessing() { return false; }
	// Adds what the object shows to a view that sees it (the scene calls it).
	virtual void DoSceneProcessing(zoxMorvaneObjectView* view) {}

	// Groups.
	void LinkGroup();
	void UnlinkGroup();
	void SetAndLinkGroup(unsigned group);
	bool IsLinkedToGroup(unsigned group);
	int NumOverlappingGroups() const;
	// Whether the visibility (the scene's, or any with GroupIsVisible) sees a
	// group the object is linked into.
	template <typename visibility_t>
	bool IsVisible(const visibility_t& visibility) const {
		for (int32_t number : m_iGroupNumbers) {
			if (number >= 0 && visibility.GroupIsVisible(static_cast<unsigned>(number))) {
				return true;
			}
		}
		return false;
	}
	levelGroup_s* GetGroupStruct();
	void RegisterInterpolants();
	void ClearLightObject();

	// Orientation.
	void SetRotation(const zoxQuat& rotation);
	void SetAutolevel(float rate);
	void Rotate(float yaw, float pitch, float roll);
	zoxVec3 Forward() const { return m_rotation.TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f)); }
	zoxVec3 Right() const { return m_rotation.TransformPoint(zoxVec3(1.0f, 0.0f, 0.0f)); }
	zoxVec3 Up() const { return m_rotation.TransformPoint(zoxVec3(0.0f, 0.0f, 1.0f)); }

	// Spatial queries.
	bool PositionInViewCone(const zoxVec3& point, float limit) const;
	bool ObjectInViewCone(const zoxMorvaneObject* object, float limit) const;
	zoxMorvaneObject* TargetClosestObject(unsigned group, const zoxVec3& from, const zoxVec3& direction, float cone,
		zoxVec3* aim);
	zoxMorvaneObject* TargetClosestObject(float cone, zoxVec3* aim);
	bool FindPointAboveGround();

	// The quaternion product p then r as the orientation stores it.
	static zoxQuat Product(const zoxQuat& p, const zoxQuat& r);
	// A rotation saved as its four floats; loading leaves it as it was when
	// the archive holds no four floats there.
	static void SaveRotation(zoxArchive& archive, const zoxQuat& rotation);
	static void LoadRotation(zoxArchive& archive, zoxQuat& rotation);

	float m_fRadius = DEFAULT_RADIUS;
	zoxBound m_bounds{-DEFAULT_RADIUS, -DEFAULT_RADIUS, -DEFAULT_RADIUS, DEFAULT_RADIUS, DEFAULT_RADIUS, DEFAULT_RADIUS};
	zoxQuat m_orientation;
	uint32_t m_dwGroup = 0;  // the primary group
	zoxVec3 m_vMovement;
	zoxVec3 m_vVelocity;
	zoxVec3 m_vAxisSpeeds;   // along right, forward, up
	float m_fShield = 128.0f;
	float m_fHull = 128.0f;
	// What shots take from bodies without shield or hull (a particle's body).
	float m_fHealth = 0.0f;
	float m_fAutoLevelCorrection = 0.0f;
	float m_fAutoLevelRate = 1.0f;
	zoxVec3 m_vPush;
	zoxQuat m_pendingRotation;
	zoxVec3 m_vExtra;
	zoxMatrix m_rotation;
	zoxMatrix m_inverse;
	zoxMatrix m_drawMatrix;
	bool m_bAlive = false;
	uint32_t m_dwShipFlags = DEFAULT_FLAGS;
	uint32_t m_dwNodeMask = 0;
	zoxMorvaneNode* m_pNearestNode = nullptr;
	zoxMorvaneNode* m_pPreviousNode = nullptr;
	zoxInterpolant<zoxMatrix> m_matrixInterpolant;
	zoxInterpolant<zoxVec3> m_originInterpolant;
	LoopingSound m_loopingSound{this};
	drawLight_s* m_pLight = nullptr;
	zoxLinklist<zoxMorvaneObject> m_groupLinks[MAX_GROUPS];
	int32_t m_iGroupNumbers[MAX_GROUPS] = {-1, -1, -1, -1, -1, -1, -1, -1};
	// The last damage taken and from whom (the least OnDamage).
	float m_fLastDamage = 0.0f;
	zoxMorvaneObject* m_pLastDamageSource = nullptr;
	int32_t m_iDamageCount = 0;

private:
	void RecursiveLinkGroup(unsigned group, int32_t& count, unsigned primary);
};

zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxMorvaneObject>& reference);
zoxArchive& operator<<=(zoxArchive& archive, const zoxArray<zoxRefCountPtr<zoxMorvaneObject>>& references);
bool operator>>=(zoxRefCountPtr<zoxMorvaneObject>& reference, zoxArchive& archive);
bool operator>>=(zoxArray<zoxRefCountPtr<zoxMorvaneObject>>& references, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneObject::LoopingSound& sound);
bool operator>>=(zoxMorvaneObject::LoopingSound& sound, zoxArchive& archive);
