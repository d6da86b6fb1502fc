#pragma once
/*
  zoxMorvaneComponent: one part of a componented model (see
  zoxMorvaneComponentedObject.h). It shows at most one of its object's
  models, moves by keyframe tracks relative to its parent, carries collision
  zones and owns its children by value.

  Poses: every update shifts a three-pose history (m_state, m_prevState,
  m_prevState2) so that traces and pushes can sweep between the last two and
  a blocked door can step back one (UndoAnimation). Display reads the two
  interpolants, which blend the world rotation and origin between ticks.

  Components never move after construction: each registers its two
  interpolants by address, so every component array is allocated once at its
  final length and its components constructed in place.

  Threads: game thread; GetTransform from drawing while the game thread
  waits.
*/
#include "core/zoxInterpolant.h"
#include "framework/zoxStaticArray.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "geometry/zoxSphere.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneComponentedObject;
class zoxMorvaneMXRenderResource;
struct cobFileComponent_s;

class zoxMorvaneComponent {
public:
	// One pose.
	struct matrixState_s {
		// Rotation in world axes: the local matrix times the parent's world.
		zoxMatrix world;
		// world inverted, with the origin in its translation row: world
		// points into component space.
		zoxMatrix inverse;
		zoxVec3 origin;
	};

	struct cobAnimTranslate_t {
		zoxVec3 offset;
		// Kept and saved; nothing reads it.
		bool flag;
	};

	struct cobAnimRotate_t {
		zoxVec3 axis;
		// Held sign-inverted, so that the turn keeps the file's pivot still.
		zoxVec3 pivot;
		// Radians.
		float angle;
		// The axis turns with the rotations applied before it.
		bool localAxis;
	};

	struct cobMorph_t {
		// 1-based count of the component's morph tracks up to this one.
		int16_t number;
	};

	struct cobAnimProperty_t {
		static constexpr uint16_t PROPERTY_STATE = 0;
		static constexpr uint16_t PROPERTY_SOUND = 1;
		uint16_t property;
		// The state for property 0; 0xFFFF for a sound.
		uint16_t value;
		// 0 when the sound's name was empty.
		int32_t soundId;
	};

	// One keyframe track; only the kind named by type is used.
	struct cobAnimTrans_t {
		static constexpr uint16_t TYPE_TRANSLATE = 0;
		static constexpr uint16_t TYPE_ROTATE = 1;
		static constexpr uint16_t TYPE_MORPH = 2;
		static constexpr uint16_t TYPE_PROPERTY = 3;
		uint16_t type;
		// Ticks.
		float start;
		float duration;
		cobAnimTranslate_t translate;
		cobAnimRotate_t rotate;
		cobMorph_t morph;
		cobAnimProperty_t property;
	};

	// One side of a box or hull zone, in component space.
	struct cobZoneSide_t {
		zoxPlane plane;
		bool flag;
		// The plane is in use (its distance was not a NaN).
		bool valid;
		// Per tick, when the side itself pushes.
		float damage;
	};

	struct cobZoneInfo_t {
		zoxBound bounds;
		zoxStaticArray<cobZoneSide_t> sides;
	};

	struct cobZone_t {
		static constexpr uint16_t TYPE_SPHERE = 0;
		static constexpr uint16_t TYPE_BOX = 1;
		static constexpr uint16_t TYPE_HULL = 2;
		uint16_t type = 0;
		bool flag = false;
		// Per tick.
		float damage = 0.0f;
		cobZoneInfo_t info;
		// For debug drawing.
		zoxColor color;
	};

	// The values of state properties that change anything.
	enum state_e : uint16_t {
		STATE_MIDPOINT = 1,
		STATE_INVULNERABLE = 5,
		STATE_SHED_MODEL = 6,
		STATE_PAUSE_EFFECTS = 7,
		STATE_ENEMY_FLAG = 8,
	};

	static constexpr uint16_t FLAG_SOLID = 1;

	// What pushes a sphere (zoxMorvaneComponentCollision.cpp).
	struct pushResult_t {
		// Null: nothing pushes.
		zoxMorvaneComponent* component = nullptr;
		cobZone_t* zone = nullptr;
		// Null for a box zone.
		cobZoneSide_t* side = nullptr;
		// Component space: how far the component moved against the sphere.
		zoxVec3 motion{0.0f, 1.0f, 0.0f};
		float fraction = 1.0f;
	};

	zoxMorvaneComponent();
	~zoxMorvaneComponent();
	zoxMorvaneComponent(const zoxMorvaneComponent&) = delete;
	zoxMorvaneComponent& operator=(const zoxMorvaneComponent&) = delete;

	// Builds this component and its subtree from a read record (see
	// zoxMorvaneCOBFile.h): numbers them depth first from the owner's
	// counter and looks the sound properties up. m_pCOBOwner must be set.
	bool LoadFromFile(const cobFileComponent_s& record);

	// Poses this component and its subtree (zoxMorvaneComponentAnimation.cpp).
	// origin: the world position of the parent's origin; parent: its world
	// matrix. group and centre are handed down unchanged.
	void RecursiveUpdate(const zoxVec3& origin, const zoxMatrix& parent, float time, uint16_t group,
		const zoxVec3& centre);
	// Every model's render flags become (flags AND bit 7) OR flags.
	void RecursiveUpdateFlags(uint32_t flags);
	// The display transform: the blended rotation with the blended origin.
	zoxMatrix GetTransform() const;
	// Copies the axis and pivot of the first rotate track for a manual turn;
	// false when there is none.
	bool GetObjectAxis();
	// Steps this component and its subtree back one pose.
	void UndoAnimation();

	// Collision, states and explosion (zoxMorvaneComponentCollision.cpp).
	// Only a solid component's zones count; children are searched either way.
	// Whether a point in component space lies in one of the zones.
	bool PointInside(const zoxVec3& point, float radius) const;
	// Whether this subtree, moving from its previous pose to its current one,
	// pushes the sphere (which itself moves by move); the pusher goes into
	// result.
	bool RecursivePushMoveSphere(const zoxSphere& sphere, const zoxVec3& move, pushResult_t& result);
	// A state track of this subtree runs at time (its end excluded).
	bool RecursiveIsStateSet(float time, state_e state) const;
	// Depth first, this component first; null when none has the index.
	zoxMorvaneComponent* RecursiveGetComponentFromIndex(uint32_t index);
	// The models' spot effects, placed by the display transforms.
	void RecursiveProcessSpotFx();
	// Breaks every model of the subtree into explosions and shrapnel.
	void RecursiveExplode();

	// The model shown, or null (no model, an index outside the object's
	// models, or a slot emptied by another component's shedding).
	zoxMorvaneMXRenderResource* Model() const;

	zoxStaticArray<zoxMorvaneComponent> m_children;
	zoxStaticArray<cobAnimTrans_t> m_tracks;
	zoxStaticArray<cobZone_t, 16> m_zones;
	uint16_t m_flags = FLAG_SOLID;
	int16_t m_modelIndex = -1;
	zoxMatrix m_localMatrix;
	// Written and read back by the scene's model drawing.
	zoxMatrix m_prevDrawMatrix;
	matrixState_s m_state;
	matrixState_s m_prevState;
	matrixState_s m_prevState2;
	zoxInterpolant<zoxQuat> m_rotationInterp;
	zoxInterpolant<zoxVec3> m_originInterp;
	zoxQuat m_rotation;
	float m_fTime = 0.0f;
	float m_fPrevTime = 0.0f;
	// Only initialised and saved.
	zoxVec3 m_vSpare0;
	zoxVec3 m_vSpareForward{0.0f, 1.0f, 0.0f};
	zoxVec3 m_vSpareUp{0.0f, 0.0f, 1.0f};
	zoxVec3 m_vSpare1;
	zoxVec3 m_vSpareUp2{0.0f, 0.0f, 1.0f};
	uint32_t m_dwSpare0 = 0;
	// Pose from m_axis, m_pivot and m_fAngle instead of the tracks.
	bool m_bManualRotation = false;
	int32_t m_completedMorph = 0;
	int32_t m_currentMorph = 0;
	float m_fMorphFraction = 0.0f;
	zoxVec3 m_axis{0.0f, 0.0f, 1.0f};
	zoxVec3 m_pivot;
	float m_fAngle = 0.0f;
	// Only saved.
	uint32_t m_dwSpare1 = 0;
	int32_t m_index = 0;
	float m_fLastMorphFraction = -1.0f;
	zoxMorvaneComponentedObject* m_pCOBOwner = nullptr;

private:
	// Sheds the model for a state-6 track (see RecursiveUpdate).
	void ShedModel();
	void SendMorph(zoxMorvaneMXRenderResource* model);
};

// Saves (zoxMorvaneComponentSave.cpp): each record is one nested archive of
// its values in a fixed order; a bool is a 4-byte 1 or 0. A list replaces
// the current array only when the saved one holds elements. Readers answer
// false when the record is missing or cut short.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::matrixState_s& state);
bool operator>>=(zoxMorvaneComponent::matrixState_s& state, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobAnimTranslate_t& translate);
bool operator>>=(zoxMorvaneComponent::cobAnimTranslate_t& translate, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobAnimRotate_t& rotate);
bool operator>>=(zoxMorvaneComponent::cobAnimRotate_t& rotate, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobMorph_t& morph);
bool operator>>=(zoxMorvaneComponent::cobMorph_t& morph, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobAnimProperty_t& property);
bool operator>>=(zoxMorvaneComponent::cobAnimProperty_t& property, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobAnimTrans_t& track);
bool operator>>=(zoxMorvaneComponent::cobAnimTrans_t& track, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobZoneSide_t& side);
bool operator>>=(zoxMorvaneComponent::cobZoneSide_t& side, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobZoneInfo_t& info);
bool operator>>=(zoxMorvaneComponent::cobZoneInfo_t& info, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent::cobZone_t& zone);
bool operator>>=(zoxMorvaneComponent::cobZone_t& zone, zoxArchive& archive);
// Children, tracks and zones first, then the pose state (the angle twice).
// Trees deeper than 256 are refused.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent& component);
bool operator>>=(zoxMorvaneComponent& component, zoxArchive& archive);
