#pragma once
/*
  zoxMorvaneLevel: the loaded level as the game framework sees it: its groups
  (rooms and tunnels) with their up vectors, object lists, portals and the
  groups each one searches for targets; which groups see each other; its
  path nodes; its player starts; its level-end trigger variable; and
  whether a point is inside a group's collision tree.
  zoxMorvaneRayCast traces a segment through the level's geometry.

  This is the least form until the level loader and the collision tree
  exist: a level is built in code (tests, tools) with InitGroups and
  InitNodes; a group's collision tree is its space box minus nothing, and its
  geometry is a list of solid boxes. The interface is the one the real level
  keeps.

  Objects link themselves into groups' object lists (zoxMorvaneObject); a
  level must outlive every object linked into it, or unlink them first.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "geometry/zoxBound.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneObject;
struct weaponCollisionInfo_s;

// A way from one group into another.
struct levelPortal_s {
	uint16_t destination = 0;
	zoxBound box;
};

struct levelGroup_s {
	zoxVec3 up{0.0f, 0.0f, 1.0f};
	uint32_t number = 0;
	// Head of the list of level-linked objects in this group.
	zoxLinklist<zoxMorvaneObject> objects;
	zoxArray<levelPortal_s> portals;
	// The groups searched for targets from here (this one included when the
	// level lists it), in search order.
	zoxArray<uint32_t> targetGroups;
	// Least-form collision: the group's space (inside it is inside its tree)
	// and its solid boxes.
	zoxBound space;
	zoxArray<zoxBound> solids;
};

// A path node.
struct zoxMorvaneNode {
	static constexpr uint8_t FLAG_NOT_NEXT = 0x20;  // never taken as the next node

	zoxVec3 position;
	uint32_t networkMask = 0;
	uint8_t flags = 0;
	zoxArray<zoxMorvaneNode*> links;
};

struct playerStart_s {
	zoxVec3 position;
	uint32_t group = 0;
};

class zoxMorvaneLevel {
public:
	zoxMorvaneLevel() = default;
	virtual ~zoxMorvaneLevel() = default;
	zoxMorvaneLevel(const zoxMorvaneLevel&) = delete;
	zoxMorvaneLevel& operator=(const zoxMorvaneLevel&) = delete;

	// Replaces the groups with count fresh ones numbered 0..count-1; every
	// group sees only itself.
	void InitGroups(uint32_t count);
	uint32_t GroupCount() const { return static_cast<uint32_t>(m_groups.Length()); }
	levelGroup_s& Group(uint32_t index) { return m_groups[index]; }
	void SetGroupsVisible(uint32_t a, uint32_t b, bool visible);

	// Replaces the path nodes with count fresh ones.
	void InitNodes(uint32_t count);
	bool HasNodes() const { return m_bHasNodes; }
	uint32_t NodeCount() const { return static_cast<uint32_t>(m_nodes.Length()); }
	zoxMorvaneNode& Node(uint32_t index) { return m_nodes[index]; }
	// The node's index in level order, -1 for null or a node not of this level.
	int32_t NodeIndex(const zoxMorvaneNode* node) const;

	virtual bool GroupsAreVisible(unsigned a, unsigned b) const;
	// 0 for groups that see each other; otherwise the distance between their spaces' centres.
	virtual float GetSoundDistance(unsigned a, unsigned b) const;
	virtual bool InsideBSP(const zoxVec3& point, int group) const;

	// The level-end trigger variable; a level without one never ends by it.
	bool HasLevelEndVariable() const { return m_bHasLevelEnd; }
	void SetLevelEndVariable(int32_t value) { m_iLevelEnd = value; }
	bool HasLevelEnded() const { return m_bHasLevelEnd && m_iLevelEnd != 0; }

	zoxStr m_name;
	zoxStr m_file;
	zoxArray<playerStart_s> m_playerStarts;
	bool m_bHasLevelEnd = true;

private:
	int32_t m_iLevelEnd = 0;
	zoxStaticArray<levelGroup_s> m_groups;
	zoxArray<uint8_t> m_visible;  // GroupCount() squared
	zoxStaticArray<zoxMorvaneNode> m_nodes;
	bool m_bHasNodes = false;
};

class zoxMorvaneRayCast {
public:
	// True when the segment hits something; the hit is then kept below.
	// Objects are not traced by the least form: only level geometry.
	bool Trace(const zoxVec3& start, const zoxVec3& end, unsigned group, const zoxMorvaneObject* ignore,
		unsigned flags, weaponCollisionInfo_s* info);

	// The level geometry hit, null when the ray met only objects or nothing.
	const zoxBound* m_pGeometry = nullptr;
	zoxVec3 m_vHitPoint;
	float m_fFraction = 1.0f;
};

// The level's saved state as one chunk of a save: the least form keeps its
// name and file, so a save taken in a level names that level again.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneLevel& level);
// Reads the chunk after the cursor back into the level. A chunk that is
// missing or is not the level's is reported as a game error.
zoxMorvaneLevel& operator>>=(zoxMorvaneLevel& level, zoxArchive& archive);

// Node references travel as node indices of the loaded level (-1 for none).
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode*& node);
bool operator>>=(zoxMorvaneNode*& node, zoxArchive& archive);
