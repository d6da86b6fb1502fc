// What the objects' base asks of the loaded level (zoxMorvaneObjectLevel.h).
#include "game/level/zoxMorvaneObjectLevelLocal.h"

#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneObjectLevel.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"

#include <cmath>

namespace {

// Lets game objects ask about the loaded level without knowing its type: queries forward to the
// level, its groups and a wall-only ray cast. The adapter keeps no state and looks the level up
// anew for a query, so answers follow a level change. Loaded() has to be true before a query that
// goes through Level(). For path nodes, FindNearestNode searches the whole graph, and
// UpdateNearestNode then moves on along the links of the node found.
constexpr float NODE_SEARCH_FAR = 1.0e30f;

float NodeDistance(const zoxVec3& a, const zoxVec3& b) {
	const zoxVec3 delta = a - b;
	return std::sqrt(delta.Dot(delta));
}

// A line of sight the level's walls block.
bool NodeOutOfSight(const zoxVec3& from, const zoxVec3& to, unsigned group, const zoxMorvaneObject* ignore) {
	zoxMorvaneRayCast ray;
	// A trace may also end on something without a node; such a hit leaves the sight clear.
	return ray.Trace(from, to, group, ignore, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr) && ray.hitNode;
}

class zoxMorvaneObjectLevelLocal final : public zoxMorvaneObjectLevel {
public:
	bool Loaded() const override { return zoxMorvaneGame::CurrentLevel() != nullptr; }
	uint32_t GroupCount() const override { return Level().GroupCount(); }
	levelGroup_s& Group(unsigned group) override { return Level().Group(group); }
	zoxLinklist<zoxMorvaneObject>& Objects(unsigned group) override { return Level().Group(group).objects; }
	zoxVec3 Up(unsigned group) const override { return Level().Group(group).upVector; }
	const zoxStaticArray<uint16_t>& VisibleGroups(unsigned group) const override {
		return Level().Group(group).visibleGroups;
	}

	// Returns false past the last portal and leaves both outputs untouched, so a caller can count
	// index up from 0 until it fails.
	bool Portal(unsigned group, uint32_t index, zoxBound& bounds, unsigned& destination) const override {
		const levelGroup_s& from = Level().Group(group);
		if (index >= from.portals.Length()) {
			return false;
		}
		bounds = from.portals[index].bounds;
		destination = from.portals[index].root.group;
		return true;
	}

	bool GroupsAreVisible(unsigned from, unsigned to) const override { return Level().GroupsAreVisible(from, to); }
	bool Inside(const zoxVec3& point, unsigned group) const override {
		return Level().InsideBSP(point, static_cast<int>(group));
	}

	// cast is written only on a hit; cast.wall tells whether that hit carries a wall node.
	bool CastWalls(const zoxVec3& start, const zoxVec3& end, unsigned group, const zoxMorvaneObject* ignore,
		wallCast_s& cast) override {
		zoxMorvaneRayCast ray;
		if (!ray.Trace(start, end, group, ignore, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr)) {
			return false;
		}
		cast.wall = ray.hitNode != nullptr;
		cast.distance = ray.distance;
		cast.point = ray.hitPoint;
		return true;
	}

	void FindNearestNode(zoxMorvaneObject& object) override {
		zoxMorvaneNodeManager& nodes = Level().m_cNodeManager;
		float best = NODE_SEARCH_FAR;
		for (uint32_t i = 0; i < nodes.Count(); ++i) {
			zoxMorvaneNode& node = nodes.Node(i);
			const float length = NodeDistance(node.origin, object.m_vOrigin);
			// The cheap tests run first, so a sight line is traced only for a node that would win.
			// If none passes, the object keeps the nearest node it had.
			if (length < best && (node.networkMask & object.m_dwNodeMask) != 0 &&
				!NodeOutOfSight(object.m_vOrigin, node.origin, object.m_dwGroup, &object)) {
				object.m_pNearestNode = &node;
				best = length;
			}
		}
	}

	void UpdateNearestNode(zoxMorvaneObject& object) override {
		zoxMorvaneNode* current = object.m_pNearestNode;
		if (Level().m_cNodeManager.Count() == 0 || !current || current->links.Length() == 0) {
			return;
		}
		const float currentDistance = NodeDistance(object.m_vOrigin, current->origin);
		// Links are measured against the starting node, not against each other: from a node 500
		// away, links at 400 and then 450 leave the one at 450.
		for (zoxMorvaneNode* next : current->links) {
			if (!next || NodeDistance(next->origin, object.m_vOrigin) >= currentDistance || !next->Enabled()) {
				continue;
			}
			if (NodeOutOfSight(object.m_vOrigin, next->origin, object.m_dwGroup, &object)) {
				continue;
			}
			// Stepping off the object's own networks records the last node that was on them.
			if (!(next->networkMask & object.m_dwNodeMask) && (current->networkMask & object.m_dwNodeMask)) {
				object.m_pPreviousNode = current;
			}
			object.m_pNearestNode = next;
		}
	}

private:
	// Asked for only while a level is loaded.
	static zoxMorvaneLevel& Level() { return *zoxMorvaneGame::CurrentLevel(); }
};

zoxMorvaneObjectLevelLocal s_objectLevel;

}

zoxMorvaneObjectLevel& zoxMorvane::LevelForObjects() {
	return s_objectLevel;
}
