#pragma once
/*
  zoxMorvaneBGObject: a scenery object of the level: a game object that owns
  a componented model, placed by one record of the level's scenery file
  (zoxMorvaneBGOFile.h) and made through the kind registry. The six kinds
  (zoxMorvaneBGObjectKinds.h) decide how the model's animation runs; this
  base spawns the model, keeps the bounds on the posed model, pushes what
  the moving model meets, takes damage as the level's object to defend,
  explodes, saves and restores.

  - The level's loader sets m_pBGOInfo (a record of the level's, not owned)
    before Spawn. Spawn places the object, loads the model from the record's
    path with its MX models under the level's "models/" folder, and links it.
    The model's owner is the object itself: a counted reference that Remove
    breaks.
  - Pushing (PushMoveObjects): objects with ship flag 0x2000 whose position
    lies within the bounds' radius about their centre + 150 are tested as
    spheres of radius 75 against the model; a push adds to the object's push
    vector, and a pushing zone's damage is dealt to it.
  - As the level's object to defend, a shot of amount takes amount x
    {30, 24, 23, 22}[difficulty] / R off the shield (never below 0), R the
    bounds' radius about their centre.
  - Saves: the base's chunks, m_index, the model (its pose state and its
    models by name), then 1 when this is the level's object to defend. A
    damaged model in a save stops the load with a game error naming the
    save.

  Threads: game thread; the models' spot effects are set up on the main
  thread through a render command.
*/
#include "game/level/zoxMorvaneBGOFile.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/framework/zoxMorvaneObject.h"

#include <cstdint>

class zoxMorvaneLevel;

class zoxMorvaneBGObject : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObject)

public:
	enum bgoStateChangeType_e : int32_t {
		BGO_SHOT = 0,
		BGO_TOUCHED = 1,
	};

	// Objects that scenery may push.
	static constexpr uint32_t OBJFLAG_PUSHABLE = 0x2000;
	static constexpr float PUSH_REACH = 150.0f;
	static constexpr float PUSH_SPHERE_RADIUS = 75.0f;
	// Damage to the object to defend, by difficulty.
	static const float fDifficultyScale[4];
	// Ticks after a change before the model is left alone.
	static constexpr int32_t SETTLE_TICKS = 3;
	static constexpr float SECONDS_TO_TICKS = 50.704227f;

	zoxMorvaneBGObject();
	~zoxMorvaneBGObject() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Remove() override;
	void Spawn() override;
	void InitTransientData() override;
	void UpdateBoundingBox() override;
	bool NeedsSceneProcessing() override { return true; }
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;

	// Virtual slots after zoxMorvaneObject's, in this order; empty here.
	virtual void Update() {}
	virtual void StartAnim() {}
	virtual void StopAnim() {}
	virtual void OpenDoor() {}
	virtual void CloseDoor() {}
	virtual void UndoAnimation() {}
	virtual void ToggleLock(bool locked) {}
	// A shot (amount: the weapon's damage) or a touch (amount 0) by
	// instigator. The base deals the damage of the object to defend.
	virtual void ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount);

	// Pushes the objects the model meets; the last one pushed, or null.
	zoxMorvaneObject* PushMoveObjects();
	void Explode();

	// The level's scenery (zoxMorvaneBGObjectPlacement.cpp): the object of
	// each scenery record of the level, read and checked, into its slot of
	// m_pBGObjectActors.
	static void PlaceLevelScenery(zoxMorvaneLevel& level);
	// The level's casts: the segment start..end against the model's zones;
	// point and normal of the hit, zone when the struck zone is one that
	// neither its own nor its side's flag exempts.
	bool CastHit(const zoxVec3& start, const zoxVec3& end, zoxVec3& point, zoxVec3& normal, bool& zone);

	bgObjectInfo_t* m_pBGOInfo = nullptr;
	zoxMorvaneTriggerMgr::triggermod_t* m_pTriggerMods[bgObjectInfo_t::TRIGGER_MODS] = {};
	zoxMorvaneComponentedObject m_cCOB;
	int32_t m_index = 0;
	bool m_bRestoreDefend = false;

protected:
	// Resolves the record's mods first..last (inclusive) through the level's
	// logic; the others are cleared.
	void ResolveTriggerMods(int32_t first, int32_t last);
	void ClearTriggerMods();
	// Applies mod slot, when it resolved to one.
	void ApplyTriggerMod(int32_t slot);
	// The model update step the animated kinds share: poses the model at time
	// unless it has settled, and pushes when the time moved. The object
	// pushed, or null.
	zoxMorvaneObject* PoseModel(float time, float previous, int32_t& settleCount);
	// The radius of the bounds about their centre.
	float BoundsRadius() const;
	bool IsHidden() const { return (m_dwFlags & FLAG_HIDDEN) != 0; }
	static bool IsBike(const zoxMorvaneObject* object);
	// Bits 0..3 of activateFlags allow this case.
	bool Activates(const zoxMorvaneObject* instigator, bgoStateChangeType_e type) const;
};
