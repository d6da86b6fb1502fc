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

class zoxMorvaneObject;
struct cobFileContents_s;

class zoxMorvaneComponentedObject {
public:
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
	void TakeModels(const cobFileContents_s& file, const zoxStr& modelPath);
};
