#pragma once
/*
  zoxMorvaneComponentedObject: an articulated model read from a COB file: a
  list of MX models and a tree of components (zoxMorvaneComponent.h), each
  showing at most one of the models, moving by keyframe tracks and carrying
  collision zones. Scenery objects, enemies, the bikes' skins, restart-point
  markers and the menus' model viewer each own one; the object that owns it
  is its owner.

  Models: one counted zoxMorvaneMXRenderResource per name of the file, in
  file order, each created under the model folder given to LoadFromFile and
  handed to the main thread with GameThreadInit. Dropping the references
  goes through the render-resource protocol: the last one sends the release
  to the main thread.

  Loading: callers construct a fresh object before each load. The owner and
  the root's back pointer are bound before the file is opened, so they
  survive a failed load; a missing, foreign or damaged file leaves the old
  models and tree as they were, with a warning naming the file. With an
  owner the tree is posed at time 0.

  Time is in ticks on the model's own line: 0 is the rest pose,
  m_fTotalTime the end of the latest track; the owner keeps the clock and
  calls Update once per tick (zoxMorvaneComponentAnimation.cpp).

  Threads: game thread (the menus' viewer: main thread).
*/
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "math/zoxMatrix.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneObject;
struct cobFileContents_s;

class zoxMorvaneComponentedObject {
public:
	// The nearest hit of a ray trace, in world terms.
	struct cobTraceResult_t {
		// 0..1 along the trace; 1: no hit.
		float fraction = 1.0f;
		zoxVec3 normal;
		zoxVec3 hitPoint;
		zoxMorvaneComponent::cobZone_t* zone = nullptr;
		zoxMorvaneComponent::cobZoneSide_t* side = nullptr;
	};

	zoxMorvaneComponentedObject();
	~zoxMorvaneComponentedObject();
	zoxMorvaneComponentedObject(const zoxMorvaneComponentedObject&) = delete;
	zoxMorvaneComponentedObject& operator=(const zoxMorvaneComponentedObject&) = delete;

	// Reads a COB file (models under modelPath), binds the owner and poses
	// the tree at time 0; true on success.
	bool LoadFromFile(const zoxStr& fileName, const zoxStr& modelPath, zoxMorvaneObject* owner);

	// Poses the whole tree for an owner at origin, then moves the owner to
	// the group its new bounds centre lies in. Nothing without an owner.
	void Update(const zoxVec3& origin, float time, uint16_t group, const zoxVec3& centre);
	// Every component's model takes the flags (bit 7 kept).
	void UpdateFlags(uint32_t flags);

	// Collision, states and explosion (zoxMorvaneComponentCollision.cpp).
	// Traces a sphere of radius from start to end through the solid zones;
	// true on a hit, the nearest in result. Refused (false, with a warning)
	// without an owner.
	bool Raytrace(const zoxVec3& start, const zoxVec3& end, float radius, cobTraceResult_t& result);
	// One component and its subtree; hits nearer than result's replace it.
	void RecursiveRaytrace(zoxMorvaneComponent* component, const zoxVec3& start, const zoxVec3& end, float radius,
		cobTraceResult_t& result);
	// Whether the tree, moved by its last update, pushes the sphere (moving
	// by move itself): push receives the world push vector (half the
	// component's own displacement at the sphere), damage the pusher's damage
	// per tick.
	bool PushMoveSphere(const zoxSphere& sphere, const zoxVec3& move, zoxVec3& push, float& damage);
	bool IsStateSet(float time, zoxMorvaneComponent::state_e state) const;
	bool IsInvulnerable(float time) const { return IsStateSet(time, zoxMorvaneComponent::STATE_INVULNERABLE); }
	// The component numbered index (depth first, root 0); null when none.
	zoxMorvaneComponent* GetComponentFromIndex(uint32_t index);
	// Adds the posed model boxes of the subtree to the owner's bounds
	// (origin is only handed down). Nothing without an owner.
	void RecursiveReconstructBoundingBox(const zoxMorvaneComponent& component, const zoxVec3& origin) const;
	void Explode() { m_root.RecursiveExplode(); }

	zoxStaticArray<zoxMorvaneMXRenderResourcePtr, 16> m_models;
	// Ticks.
	float m_fTotalTime = 0.0f;
	float m_fMidTime = 0.0f;
	zoxRefCountPtr<zoxMorvaneObject> m_pOwner;
	zoxMorvaneComponent m_root;
	// The owner's rotation as the last Update copied it.
	zoxMatrix m_matrix;
	bool m_bHasZones = false;
	zoxStr m_fileName;
	zoxStr m_modelPath;
	// Numbers the components while loading; a load does not reset it.
	int32_t m_componentCount = 0;

private:
	// A trace without owner is a caller's mistake: said once, not per tick.
	bool m_bWarnedNoOwner = false;
	void TakeModels(const cobFileContents_s& file, const zoxStr& modelPath);
};

// Saves (zoxMorvaneComponentSave.cpp): the times, the owner's id, the tree,
// the matrix, the zone flag, the counter, the two names, then per model
// slot the model's file name and its own record, or "-" and a 4-byte 0 for
// a slot a component shed.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponentedObject& object);
// Reads into an object made for it (its tree empty): the models are made
// again by name, read by the main thread at once (the command list is
// flushed) and given their saved state; the tree is bound to the object.
// The owner is an id until the save's references are resolved. False,
// with a warning naming the record, when the record is damaged, an empty
// slot is not followed by 0 or a component shows a model beyond the slots.
bool operator>>=(zoxMorvaneComponentedObject& object, zoxArchive& archive);
