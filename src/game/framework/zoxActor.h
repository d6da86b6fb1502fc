#pragma once
/*
  zoxActor: the base of every game object placed in a level. It adds the
  dictionary of settings the actor was spawned from (level data, not owned,
  may be absent), a tick counter since the last Spawn, a flag word, a
  registry of named events that concern this actor alone, the
  out-of-bounds rule and the level hooks the play loop calls on every actor.

  Flags: bit 0 hidden (set on Spawn from the dictionary's "flags.hidden");
  bit 3 restored from a save and not yet ticked, which keeps a following
  Spawn from resetting the actor. Higher bits belong to derived classes.

  Out of bounds: an actor farther than WORLD_RADIUS from the world origin is
  put back on that sphere and OnOutOfBounds runs (by default: Remove).

  Events on an actor's own registry: "OnPostBeginLevel" (play loop start,
  after every actor's OnBeginLevel), "OnRespawn" (a bike reset for
  spectating).

  Threads: game thread.
*/
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameObject.h"

#include <cstdint>

class zoxDict;

// The events of an actor's own registry (m_events).
namespace zoxActorEvents {
inline constexpr zoxEvent<> OnPostBeginLevel{"OnPostBeginLevel"};
inline constexpr zoxEvent<> OnRespawn{"OnRespawn"};
}
class zoxRenderView;

class zoxActor : public zoxGameObject {
	ZOX_DECLARE_CLASS(zoxActor)

public:
	static constexpr uint32_t FLAG_HIDDEN = 0x1;
	static constexpr uint32_t FLAG_RESTORED = 0x8;
	static constexpr float WORLD_RADIUS = 40000.0f;

	zoxActor() = default;
	~zoxActor() override = default;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Spawn() override;

	// Virtual slots after zoxGameObject's, in this order.
	virtual void OnOutOfBounds() { Remove(); }
	virtual void PostDraw(zoxRenderView* view) {}
	virtual void OnBeginLevel() {}
	virtual void OnPostBeginLevel() {}
	virtual void OnEndLevel() {}
	// Rebuilds what is not saved: on Spawn, and on every actor after a load.
	virtual void InitTransientData() {}
	virtual const char* GetScriptClassName() { return "zActor"; }

	// Spawn dictionary, placement and target of the other actor.
	void Copy(const zoxActor* other);

	int32_t m_iTickCounter = 0;
	const zoxDict* m_pSpawnDict = nullptr;
	uint32_t m_dwFlags = 0;
	zoxDelegate m_events;
};

zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxActor>& reference);
zoxArchive& operator<<=(zoxArchive& archive, const zoxArray<zoxRefCountPtr<zoxActor>>& references);
bool operator>>=(zoxRefCountPtr<zoxActor>& reference, zoxArchive& archive);
bool operator>>=(zoxArray<zoxRefCountPtr<zoxActor>>& references, zoxArchive& archive);
