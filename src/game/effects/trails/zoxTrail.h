#pragma once
/*
  zoxTrail and zoxTrailEdge: the ribbon behind its owner (zoxTrailOwner.h;
  in the game a particle) and its cross-sections. A trail hangs on its owner
  (m_ownerLink in the owner's Trails()) and in the manager's live list;
  every tick it lays an edge at the owner's place while it has life and its
  owner lives.
  Each edge ages from the definition's edgeTime down; at 0 it is spent and
  a few ticks later removed. Drawing reads the display value of the edge's
  age interpolant.

  Flags of m_flags: 1 screen-aligned (the particle entry has
  bScreenAlignSwoosh: edges keep only their scale and face the eye when
  drawn), 2 forward-propagating (bForwardPropSwoosh: each edge follows its
  own owner, the edge's target, and several owners of one kind and shooter
  share one trail), 4 the owner has been removed, 8 retracting (the owner
  flies back along it).

  Neither class is ever deleted during play: Remove and the game's removal
  pass put them into g_cTrailPool and g_cTrailEdgePool (zoxTrailManager.h).

  Saving: after the game object's chunks, as the manager's header tells.
  Threads: game thread only.
*/
#include "core/zoxInterpolant.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxRefCountPtr.h"
#include "game/effects/trails/zoxTrailOwner.h"
#include "game/framework/zoxGameObject.h"
#include "math/zoxMatrix.h"

#include <cstdint>

class zoxTrail;
struct trailInfo_s;

class zoxTrailEdge : public zoxGameObject {
	ZOX_DECLARE_CLASS(zoxTrailEdge)

public:
	zoxTrailEdge();
	~zoxTrailEdge() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override {}
	void PreTick() override {}
	void OnRemove() override;
	void Remove() override;
	// Back into the pool: answers false.
	bool OnCleanup() override;
	void Spawn() override;

	// One tick of ageing: true when the edge was removed by it.
	bool Update();
	// Follows the edge's target owner (forward-propagating trails).
	void ForwardPropagate(zoxTrail* trail);
	float DisplayAge() const { return m_ageInterpolant.IsRegistered() ? m_ageInterpolant.GetValue() : m_age; }

	zoxLinklist<zoxTrailEdge> m_link;
	float m_age = 0.0f;
	int32_t m_reserved = -1;
	zoxMatrix m_matrix;
	float m_texCoord = 0.0f;
	float m_segmentLength = 0.0f;
	zoxInterpolant<float> m_ageInterpolant;
	zoxRefCountPtr<zoxTrail> m_pTrail;
};

class zoxTrail : public zoxGameObject {
	ZOX_DECLARE_CLASS(zoxTrail)

public:
	static constexpr uint8_t FLAG_SCREEN_ALIGNED = 0x1;
	static constexpr uint8_t FLAG_FORWARD_PROPAGATING = 0x2;
	static constexpr uint8_t FLAG_OWNER_REMOVED = 0x4;
	static constexpr uint8_t FLAG_RETRACTING = 0x8;
	// An edge whose age reached this is spent for good.
	static constexpr float SPENT_AGE = -3.0f;
	// Ticks without a new edge after which a shared trail is no longer joined.
	static constexpr float JOIN_IDLE_TICKS = 8.0f;

	zoxTrail();
	~zoxTrail() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override {}
	void PreTick() override {}
	void OnRemove() override;
	void Remove() override;
	bool OnCleanup() override;

	// Null only when no edge can be had.
	zoxTrailEdge* AddEdge(const zoxMatrix& matrix);
	void Update();
	void ForwardPropagate();
	// The edge matrix at owner's place, across its heading; identity for no
	// owner.
	zoxMatrix GetOrientationMatrixFrom(zoxTrailOwner* owner, bool interpolated);
	zoxMatrix GetOrientationMatrixFromOwner(bool interpolated) {
		return GetOrientationMatrixFrom(m_pOwner.Get(), interpolated);
	}
	// Newest and oldest edge, or null.
	zoxTrailEdge* Newest() const { return m_edges.PrevNode() != &m_edges ? m_edges.PrevNode()->Owner() : nullptr; }
	zoxTrailEdge* Oldest() const { return m_edges.NextNode() != &m_edges ? m_edges.NextNode()->Owner() : nullptr; }
	// The edge before (older than) edge, or null.
	zoxTrailEdge* Previous(const zoxTrailEdge* edge) const {
		return edge->m_link.PrevNode() != &m_edges ? edge->m_link.PrevNode()->Owner() : nullptr;
	}
	zoxTrailEdge* NextNewer(const zoxTrailEdge* edge) const {
		return edge->m_link.NextNode() != &m_edges ? edge->m_link.NextNode()->Owner() : nullptr;
	}
	uint32_t EdgeCount() const;

	zoxLinklist<zoxTrail> m_ownerLink;
	zoxLinklist<zoxTrail> m_managerLink;
	zoxLinklist<zoxTrailEdge> m_edges;
	float m_life = 0.0f;
	float m_edgeTimer = 0.0f;
	trailInfo_s* m_pInfo = nullptr;
	uint8_t m_flags = 0;
	float m_totalLength = 0.0f;
	float m_texAccum = 0.0f;
	float m_idleTicks = 0.0f;
	zoxTrailOwnerPtr m_pOwner;
};
