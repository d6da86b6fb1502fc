#pragma once
/*
  The level's collision trees and portal trees.

  Every group (room) has a binary space partition whose planes bound its open
  space: at a node, the front child holds what lies in front of the plane
  (n·p + d > 0) and the back child what lies behind it; a missing front child
  is open space, a missing back child is solid. Every portal between two
  groups has a small tree of its own that bounds the opening.

  The trees come from two files, read together while a level loads:
  - "<level>.bsp": "QMLD", version 1, a u16 tree count, then per tree a u16
    node count and 28-byte nodes (plane normal and distance as four floats in
    file axes, the u32 front and back child indices in the same tree, 0 for
    none, four debug colour bytes);
  - the same path with ".PBS" for its extension: "QMLD", version 1, a u16
    group count, per group a u16 portal count and per portal its u16
    destination group, its plane and a tree in the form above.
  Plane normals come from file axes by exchanging y and z (the game's axis
  conversion); the distance is kept as stored.

  Reading is pure (bytes in, sets or an error out), so that the loader, the
  tests and the fuzzer share it. A file is refused whole, with a warning that
  names it and the bad index, when it is cut short, a tree has no node, a
  child index is not below its tree's node count, a node is named as the child
  of two nodes, a tree is deeper than MAX_TREE_DEPTH, or the portal groups do
  not match the collision trees (their count, or a destination beyond them).
  The structural checks keep every later walk inside its arrays and bounded:
  node 0 is never a child, so with one parent per node no walk can loop.

  Node ids run over every collision tree in reading order and on through the
  portal trees; they restart at 0 with every read of the BSP file.

  Sweeps (Trace) and point tests (PointInside) treat a point within 1/32 of a
  plane as lying on it. A sweep through a tree whose collision set is not
  loaded answers false and leaves its result untouched.

  Threads: game thread. The sets are filled while the level loads and are not
  changed afterwards.
*/
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "geometry/zoxPlane.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cmath>
#include <cstdint>

class zoxBufferStreamDirect;
class zoxFileHandle;
struct bspHeader_s;
struct bspPortalHeader_s;

// In and out record of a sweep.
struct bspTreeTraceResult_s {
	zoxVec3 start;
	zoxVec3 end;
	// end − start on entry; the hit point − start on return.
	zoxVec3 delta;
	// Length of the final delta.
	float distance = 0.0f;
	zoxVec3 hitPoint;
	// The node whose plane was hit; null when none.
	const struct bspNode_s* hitNode = nullptr;
	float radius = 0.0f;
	uint64_t spare = 0;
};

struct bspNode_s {
	zoxPlane plane;
	zoxColor debugColor{0, 0, 0, 255};
	bspNode_s* parent = nullptr;
	// Null: open space.
	bspNode_s* front = nullptr;
	// Null: solid.
	bspNode_s* back = nullptr;
	// The tree's index in its set (0 in portal trees).
	uint32_t group = 0;
	// Level-wide running number in reading order.
	uint32_t id = 0;
	// The node's index in its tree.
	uint32_t index = 0;
	// The front child is the next node of the array (derived when read): a
	// walk steps there without waiting for the child pointer to load.
	bool frontFollows = false;

	// The front child, by address arithmetic when it follows this node.
	const bspNode_s* Front() const {
		if (__builtin_expect(frontFollows, 1)) {
			return this + 1;
		}
		return front;
	}

	// The recursive part of the sweep; true when the segment meets solid
	// below this node.
	bool FindPlane(bspTreeTraceResult_s& result, const zoxVec3& from, const zoxVec3& to) const;
	// Whether p lies in the open space below this node (within 1/32 of a
	// bounding plane counts as inside).
	bool PointInside(const zoxVec3& p) const;
	// PointInside for a point within 1/32 of this node's plane: inside when
	// either side says so. Out of line, so that the walk stays small.
	__attribute__((noinline)) bool PointInsideOnPlane(const zoxVec3& p) const;
};

struct bspTree_s {
	// Node 0 is the root.
	zoxStaticArray<bspNode_s> nodes;
	uint32_t group = 0;

	// The collision set whose loaded flag every sweep tests, portal trees
	// included; set when the tree is read.
	const bspHeader_s* collisionSet = nullptr;

	// Sweeps a sphere of radius from start to end; true when it hits solid,
	// with the hit in result.
	bool Trace(bspTreeTraceResult_s& result, const zoxVec3& start, const zoxVec3& end, float radius) const;
};

// The collision set: one tree per group, tree i belonging to group i.
struct bspHeader_s {
	bool loaded = false;
	zoxStaticArray<bspTree_s> trees;
	// The next node id to give.
	uint32_t nodeCounter = 0;

	// Reads the BSP file at bspPath into this set and its ".PBS" file into
	// portals, through the virtual file system. True when both were read. A
	// missing file answers false without a message; a refused one with its
	// warning. A missing or refused portal file leaves this set loaded.
	bool Load(const char* bspPath, bspPortalHeader_s& portals);
};

struct bspPortal_t {
	uint16_t destination = 0;
	zoxPlane plane;
	bspTree_s tree;
	// The portal's index within its group.
	uint32_t index = 0;
};

struct bspPortalGroup_s {
	zoxStaticArray<bspPortal_t> portals;
	uint32_t group = 0;
};

// The portal set: per group its portals.
struct bspPortalHeader_s {
	bool loaded = false;
	zoxStaticArray<bspPortalGroup_s> groups;
};

namespace zoxMorvaneLevelBSP {

constexpr uint32_t FILE_VERSION = 1;
// Deeper trees are refused: walks recurse once per level.
constexpr uint32_t MAX_TREE_DEPTH = 2048;
// Points nearer a plane than this lie on it.
constexpr float PLANE_EPSILON = 1.0f / 32.0f;

// The portal file's path: bspPath without its extension, then ".PBS".
zoxStr PortalPath(const char* bspPath);

// Reads one tree (node count and nodes) at the stream's position, giving ids
// from nodeCounter on. False with a reason (without the file's name) when the
// tree is cut short or broken; the tree is then emptied.
bool LoadBSPTree(zoxBufferStreamDirect& stream, bspTree_s* tree, uint32_t& nodeCounter, zoxStr& reason);

// Pure readers. Each first empties its set and marks it not loaded; on success
// the set is filled and marked loaded. On failure error holds the warning
// line (naming the file and the bad index) and the set stays empty.
bool ParseBSPFile(const uint8_t* data, uint64_t size, const char* path, bspHeader_s& collision, zoxStr& error);
// The portal trees continue the collision set's node ids; the portal groups
// must match its trees.
bool ParsePBSFile(const uint8_t* data, uint64_t size, const char* path, bspHeader_s& collision,
	bspPortalHeader_s& portals, zoxStr& error);

// The text of a tree as "printbsp" writes it: per node its depth in spaces,
// then "%i: %f %f %f %f\n" with its id and plane; front subtree, then back
// subtree, each one level deeper.
void WriteTreeText(zoxFileHandle& file, const bspTree_s& tree);

// The sweep at a node it cannot simply pass (an end within the radius band of
// the plane or behind it), as one recursive step: the walk below hands it the
// segments that lie in a plane, and the crossings past its own stack.
__attribute__((noinline)) bool SweepAt(const bspNode_s& node, bspTreeTraceResult_s& result, const zoxVec3& from,
	const zoxVec3& to, float s1, float s2);

// Four floats in one register; the sweep tests both ends against a plane at once.
typedef float sweepLanes_t __attribute__((vector_size(16)));

// Crossings the walk keeps pending without recursing; deeper nesting goes on
// through SweepAt.
constexpr int SWEEP_STACK = 24;

// A point as lanes (x, y, z, 1): a plane times it gives (a·x, b·y, c·z, d).
inline sweepLanes_t SweepPoint(const zoxVec3& p) { return sweepLanes_t{p.x, p.y, p.z, 1.0f}; }
inline zoxVec3 SweepVec3(sweepLanes_t v) { return zoxVec3(v[0], v[1], v[2]); }

// A crossed plane whose near side is being walked: when that finds nothing,
// the plane is the hit and the far side is walked from the crossing on.
// Points stay in lanes: copied as whole registers, never rebuilt from parts.
struct sweepPending_s {
	sweepLanes_t crossing;
	sweepLanes_t to;
	const bspNode_s* node;
	const bspNode_s* far;
	bool startsBehind;
};

// The sweep from node, the recursion of SweepAt unrolled into a loop with a
// stack of pending far sides: only segments that lie in a plane (and
// crossings nested past the stack) call SweepAt. Both ends' distances come
// from one pass over the plane's four floats, lane by lane in the order
// (a·x + b·y) + (c·z + d) − r that SweepAt uses, and every crossing is
// computed as SweepAt computes it, so the answer is the same to the bit.
inline bool SweepFrom(const bspNode_s* node, bspTreeTraceResult_s& result, const zoxVec3& start, const zoxVec3& end) {
	static_assert(sizeof(zoxPlane) == sizeof(sweepLanes_t), "a plane is its four floats");
	const float r = result.radius;
	// Both ends this far on one side can neither lie in the plane nor cross it.
	const float limit = r > PLANE_EPSILON ? r : PLANE_EPSILON;
	const sweepLanes_t sweepStart = SweepPoint(result.start);
	const sweepLanes_t sweepDelta = {result.delta.x, result.delta.y, result.delta.z, 0.0f};
	sweepLanes_t from = SweepPoint(start);
	sweepLanes_t to = SweepPoint(end);
	sweepPending_s pending[SWEEP_STACK];
	int depth = 0;
	for (;;) {
		bool hit;
		sweepLanes_t plane;
		__builtin_memcpy(&plane, &node->plane, sizeof(plane));
		// (a·x, b·y, c·z, d) of each end, then (a·x + b·y, c·z + d) of both,
		// then their sums.
		const sweepLanes_t first = plane * from;
		const sweepLanes_t second = plane * to;
		const sweepLanes_t halves = __builtin_shufflevector(first, second, 0, 2, 4, 6) +
			__builtin_shufflevector(first, second, 1, 3, 5, 7);
		const sweepLanes_t sums = __builtin_shufflevector(halves, halves, 0, 2, 0, 2) +
			__builtin_shufflevector(halves, halves, 1, 3, 1, 3);
		const float s1 = sums[0] - r;
		const float s2 = sums[1] - r;
		if (!(s1 < limit) && !(s2 < limit)) {
			if (node->Front()) {
				node = node->Front();
				continue;
			}
			hit = false;
		} else if (s1 < -limit && s2 < -limit) {
			if (node->back) {
				node = node->back;
				continue;
			}
			hit = true;
		} else {
			// Within the band of the plane, or crossing it: the steps of SweepAt.
			const float near1 = std::fabs(s1) < PLANE_EPSILON ? 0.0f : s1;
			const zoxPlane& p = node->plane;
			float along = 0.0f;
			if ((std::fabs(near1) < PLANE_EPSILON && std::fabs(s2) < PLANE_EPSILON) || depth == SWEEP_STACK ||
				(near1 < -r && s2 < -r) || (near1 >= r && s2 >= r) ||
				(along = (p.a * sweepDelta[0] + p.b * sweepDelta[1]) + p.c * sweepDelta[2]) == 0.0f) {
				hit = SweepAt(*node, result, SweepVec3(from), SweepVec3(to), s1, s2);
			} else {
				// plane.Distance(start) − r over plane.Dot(delta), as SweepAt has them.
				const float t =
					(((p.a * sweepStart[0] + p.b * sweepStart[1]) + p.c * sweepStart[2]) + p.d - r) / along;
				sweepLanes_t crossing = sweepStart - sweepDelta * sweepLanes_t{t, t, t, t};
				crossing[3] = 1.0f;
				const bool startsBehind = near1 < 0.0f;
				const bspNode_s* nearSide = startsBehind ? node->back : node->Front();
				const bspNode_s* farSide = startsBehind ? node->Front() : node->back;
				if (nearSide) {
					// Entering solid with nothing beyond: when this plane turns out to
					// be the hit the walk ends, so the crossings pending below it never
					// will (a room's walls are such planes, one after the other).
					if (!farSide && !startsBehind) {
						depth = 0;
					}
					pending[depth++] = {crossing, to, node, farSide, startsBehind};
					node = nearSide;
					to = crossing;
					continue;
				}
				if (startsBehind) {
					hit = true;
				} else {
					result.hitNode = node;
					result.hitPoint = SweepVec3(crossing);
					if (!farSide) {
						hit = true;
					} else {
						node = farSide;
						from = crossing;
						continue;
					}
				}
			}
		}
		// The near side of the innermost pending crossing found nothing: its
		// plane is the hit, and the walk goes on beyond it.
		for (;;) {
			if (hit || depth == 0) {
				return hit;
			}
			const sweepPending_s& crossed = pending[--depth];
			result.hitNode = crossed.node;
			result.hitPoint = SweepVec3(crossed.crossing);
			if (crossed.far) {
				break;
			}
			hit = !crossed.startsBehind;
		}
		const sweepPending_s& crossed = pending[depth];
		node = crossed.far;
		from = crossed.crossing;
		to = crossed.to;
	}
}

}

// Inlined into its callers: a point in open space of a small room costs a few
// plane tests and no call.
inline bool bspNode_s::PointInside(const zoxVec3& p) const {
	constexpr float epsilon = zoxMorvaneLevelBSP::PLANE_EPSILON;
	const bspNode_s* node = this;
	for (;;) {
		// Summed in pairs, as the sweep does: the halves need not wait for each other.
		const zoxPlane& plane = node->plane;
		const float e = (plane.a * p.x + plane.b * p.y) + (plane.c * p.z + plane.d);
		if (e > epsilon) {
			// A following front child is never null: one byte decides the step.
			if (__builtin_expect(node->frontFollows, 1)) {
				++node;
			} else if (node->front) {
				node = node->front;
			} else {
				return true;
			}
		} else if (e < -epsilon) {
			if (!node->back) {
				return false;
			}
			node = node->back;
		} else {
			return node->PointInsideOnPlane(p);
		}
	}
}

// In line in its callers: a sweep through a small room costs its plane tests
// and, unless it meets a plane, no call.
__attribute__((always_inline)) inline bool bspTree_s::Trace(bspTreeTraceResult_s& result, const zoxVec3& start,
	const zoxVec3& end, float radius) const {
	if (!collisionSet || !collisionSet->loaded || nodes.Length() == 0) {
		return false;
	}
	result.start = start;
	result.end = end;
	result.delta = end - start;
	result.hitPoint = start;
	result.hitNode = nullptr;
	result.radius = radius;
	result.spare = 0;
	const bool hit = zoxMorvaneLevelBSP::SweepFrom(nodes.Data(), result, start, end);
	result.delta = result.hitPoint - start;
	// Without a recorded node the hit point is still the start: no root needed.
	result.distance = result.hitNode ? result.delta.Unit() : 0.0f;
	return hit && result.hitNode != nullptr;
}
