#include "game/level/zoxMorvaneLevelBSP.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxBufferStream.h"
#include "framework/zoxFileHandle.h"
#include "game/zoxMorvaneGame.h"
#include "math/zoxMath.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr uint32_t NODE_BYTES = 28;
constexpr uint8_t MAGIC[4] = {'Q', 'M', 'L', 'D'};

zoxStr Formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
zoxStr Formatted(const char* fmt, ...) {
	char text[512];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	return zoxStr(text);
}

bool ReadHeader(zoxBufferStreamDirect& stream) {
	if (!stream.CanRead(8)) {
		return false;
	}
	for (uint8_t expected : MAGIC) {
		if (stream.Read8() != expected) {
			return false;
		}
	}
	return zoxStreamValue::Read32(stream) == zoxMorvaneLevelBSP::FILE_VERSION;
}

// Only the normal turns: the distance stays as stored.
zoxPlane ReadPlane(zoxBufferStreamDirect& stream) {
	zoxPlane plane;
	plane.a = zoxStreamValue::ReadFloat(stream);
	plane.b = zoxStreamValue::ReadFloat(stream);
	plane.c = zoxStreamValue::ReadFloat(stream);
	plane.d = zoxStreamValue::ReadFloat(stream);
	const float distance = plane.d;
	plane *= zoxMorvaneGame::ConvertToZoxMatrix();
	plane.d = distance;
	return plane;
}

// Depth of the deepest node reachable from the root, walked without recursion.
uint32_t TreeDepth(const bspTree_s& tree) {
	struct entry_s {
		const bspNode_s* node;
		uint32_t depth;
	};
	zoxArray<entry_s> pending;
	pending.Add({&tree.nodes[0], 1});
	uint32_t deepest = 0;
	while (pending.Length() > 0) {
		const entry_s entry = pending[pending.Length() - 1];
		pending.RemoveAt(pending.Length() - 1, 1);
		if (entry.depth > deepest) {
			deepest = entry.depth;
		}
		if (entry.node->front) {
			pending.Add({entry.node->front, entry.depth + 1});
		}
		if (entry.node->back) {
			pending.Add({entry.node->back, entry.depth + 1});
		}
	}
	return deepest;
}

// n·p + d summed in pairs: the two halves need not wait for each other.
inline float PlaneDistance(const zoxPlane& plane, const zoxVec3& p) {
	return (plane.a * p.x + plane.b * p.y) + (plane.c * p.z + plane.d);
}

bool SamePlaneSide(float s1, float s2, float limit) {
	return std::fabs(s1) < limit && std::fabs(s2) < limit;
}

void WriteNodeText(zoxFileHandle& file, const bspNode_s& node, uint32_t depth) {
	for (uint32_t i = 0; i < depth; ++i) {
		file.Printf(" ");
	}
	file.Printf("%i: %f %f %f %f\n", static_cast<int>(node.id), node.plane.a, node.plane.b, node.plane.c,
		node.plane.d);
	if (node.front) {
		WriteNodeText(file, *node.front, depth + 1);
	}
	if (node.back) {
		WriteNodeText(file, *node.back, depth + 1);
	}
}

}

namespace zoxMorvaneLevelBSP {

zoxStr PortalPath(const char* bspPath) {
	zoxStr path(bspPath);
	path.StripExtension();
	path += ".PBS";
	return path;
}

bool LoadBSPTree(zoxBufferStreamDirect& stream, bspTree_s* tree, uint32_t& nodeCounter, zoxStr& reason) {
	tree->nodes.Empty();
	if (!stream.CanRead(2)) {
		reason = "the node count is cut off";
		return false;
	}
	const uint32_t count = zoxStreamValue::Read16(stream);
	if (count == 0) {
		reason = "it has no nodes";
		return false;
	}
	if (!stream.CanRead(static_cast<uint64_t>(count) * NODE_BYTES)) {
		reason = Formatted("the file ends inside its %u nodes", count);
		return false;
	}
	tree->nodes.Init(count);
	for (uint32_t i = 0; i < count; ++i) {
		bspNode_s& node = tree->nodes[i];
		node.plane = ReadPlane(stream);
		const uint32_t children[2] = {zoxStreamValue::Read32(stream), zoxStreamValue::Read32(stream)};
		node.debugColor.r = stream.Read8();
		node.debugColor.g = stream.Read8();
		node.debugColor.b = stream.Read8();
		node.debugColor.a = stream.Read8();
		node.id = nodeCounter++;
		node.index = i;
		node.group = tree->group;
		for (int side = 0; side < 2; ++side) {
			const uint32_t child = children[side];
			if (child == 0) {
				continue;
			}
			if (child >= count) {
				reason = Formatted("node %u names child %u of %u nodes", i, child, count);
				tree->nodes.Empty();
				return false;
			}
			bspNode_s& target = tree->nodes[child];
			if (target.parent) {
				reason = Formatted("node %u names node %u, already the child of node %u", i, child,
					target.parent->index);
				tree->nodes.Empty();
				return false;
			}
			target.parent = &node;
			(side == 0 ? node.front : node.back) = &target;
			if (side == 0) {
				node.frontFollows = child == i + 1;
			}
		}
	}
	// A node that names itself, or an ancestor, cannot happen past the checks
	// above only when node 0 is never a child and each node has one parent:
	// the root's closure is then a tree, and its depth bounds every walk.
	const uint32_t depth = TreeDepth(*tree);
	if (depth > MAX_TREE_DEPTH) {
		reason = Formatted("it is %u nodes deep, more than %u", depth, MAX_TREE_DEPTH);
		tree->nodes.Empty();
		return false;
	}
	return true;
}

bool ParseBSPFile(const uint8_t* data, uint64_t size, const char* path, bspHeader_s& collision, zoxStr& error) {
	collision.loaded = false;
	collision.trees.Empty();
	collision.nodeCounter = 0;
	error = "";
	zoxBufferStreamDirect stream(const_cast<uint8_t*>(data), data ? size : 0);
	if (!ReadHeader(stream)) {
		error = Formatted("LoadBSP - Incompatible BSP file %s\n", path);
		return false;
	}
	if (!stream.CanRead(2)) {
		error = Formatted("LoadBSP - BSP file %s ends before its tree count\n", path);
		return false;
	}
	const uint32_t treeCount = zoxStreamValue::Read16(stream);
	if (treeCount == 0) {
		error = Formatted("LoadBSP - BSP file %s holds no trees\n", path);
		return false;
	}
	collision.trees.Init(treeCount);
	for (uint32_t i = 0; i < treeCount; ++i) {
		bspTree_s& tree = collision.trees[i];
		tree.group = i;
		tree.collisionSet = &collision;
		zoxStr reason;
		if (!LoadBSPTree(stream, &tree, collision.nodeCounter, reason)) {
			error = Formatted("LoadBSP - BSP file %s, tree %u: %s\n", path, i, reason.c_str());
			collision.trees.Empty();
			collision.nodeCounter = 0;
			return false;
		}
	}
	collision.loaded = true;
	return true;
}

bool ParsePBSFile(const uint8_t* data, uint64_t size, const char* path, bspHeader_s& collision,
	bspPortalHeader_s& portals, zoxStr& error) {
	portals.loaded = false;
	portals.groups.Empty();
	error = "";
	zoxBufferStreamDirect stream(const_cast<uint8_t*>(data), data ? size : 0);
	if (!ReadHeader(stream)) {
		error = Formatted("LoadPortals - Incompatible PBS file %s\n", path);
		return false;
	}
	if (!stream.CanRead(2)) {
		error = Formatted("LoadPortals - PBS file %s ends before its group count\n", path);
		return false;
	}
	const uint32_t groupCount = zoxStreamValue::Read16(stream);
	const uint32_t treeCount = static_cast<uint32_t>(collision.trees.Length());
	if (groupCount != treeCount) {
		error = Formatted("LoadPortals - PBS file %s holds %u portal groups for %u collision trees\n", path,
			groupCount, treeCount);
		return false;
	}
	const uint32_t firstId = collision.nodeCounter;
	portals.groups.Init(groupCount);
	for (uint32_t g = 0; g < groupCount; ++g) {
		bspPortalGroup_s& group = portals.groups[g];
		group.group = g;
		bool ok = stream.CanRead(2);
		const uint32_t portalCount = ok ? zoxStreamValue::Read16(stream) : 0;
		if (!ok) {
			error = Formatted("LoadPortals - PBS file %s ends before the portal count of group %u\n", path, g);
		}
		if (ok) {
			group.portals.Init(portalCount);
		}
		for (uint32_t j = 0; ok && j < portalCount; ++j) {
			bspPortal_t& portal = group.portals[j];
			portal.index = j;
			portal.tree.collisionSet = &collision;
			if (!stream.CanRead(2 + 16)) {
				error = Formatted("LoadPortals - PBS file %s ends inside group %u portal %u\n", path, g, j);
				ok = false;
				break;
			}
			portal.destination = zoxStreamValue::Read16(stream);
			if (portal.destination >= treeCount) {
				error = Formatted("LoadPortals - PBS file %s, group %u portal %u leads to group %u of %u\n", path,
					g, j, portal.destination, treeCount);
				ok = false;
				break;
			}
			portal.plane = ReadPlane(stream);
			zoxStr reason;
			if (!LoadBSPTree(stream, &portal.tree, collision.nodeCounter, reason)) {
				error = Formatted("LoadPortals - PBS file %s, group %u portal %u: %s\n", path, g, j, reason.c_str());
				ok = false;
			}
		}
		if (!ok) {
			portals.groups.Empty();
			collision.nodeCounter = firstId;
			return false;
		}
	}
	portals.loaded = true;
	return true;
}

void WriteTreeText(zoxFileHandle& file, const bspTree_s& tree) {
	if (tree.nodes.Length() > 0) {
		WriteNodeText(file, tree.nodes[0], 0);
	}
}

}

bool bspHeader_s::Load(const char* bspPath, bspPortalHeader_s& portals) {
	loaded = false;
	trees.Empty();
	nodeCounter = 0;
	portals.loaded = false;
	portals.groups.Empty();

	uint8_t* data = nullptr;
	uint64_t size = zox::cPakFiles->OpenFile(bspPath, &data, hb_auto);
	if (size == zoxPakFile::nosize || !data) {
		return false;
	}
	zoxStr error;
	const bool read = zoxMorvaneLevelBSP::ParseBSPFile(data, size, bspPath, *this, error);
	zoxTaggedMemory::Free(data, __FILE__, __LINE__);
	if (!read) {
		zoxPlatform::cApp->Warning("%s", error.c_str());
		return false;
	}

	const zoxStr portalPath = zoxMorvaneLevelBSP::PortalPath(bspPath);
	data = nullptr;
	size = zox::cPakFiles->OpenFile(portalPath.c_str(), &data, hb_auto);
	if (size == zoxPakFile::nosize || !data) {
		return false;
	}
	const bool portalsRead = zoxMorvaneLevelBSP::ParsePBSFile(data, size, portalPath.c_str(), *this, portals, error);
	zoxTaggedMemory::Free(data, __FILE__, __LINE__);
	if (!portalsRead) {
		zoxPlatform::cApp->Warning("%s", error.c_str());
		return false;
	}
	return true;
}


// One step of the sweep at a node that is not simply passed through: the ends
// lie in the plane, both behind it, or on both sides.
bool zoxMorvaneLevelBSP::SweepAt(const bspNode_s& node, bspTreeTraceResult_s& result, const zoxVec3& from,
	const zoxVec3& to, float s1, float s2) {
	constexpr float epsilon = zoxMorvaneLevelBSP::PLANE_EPSILON;
	const float r = result.radius;
	if (std::fabs(s1) < epsilon) {
		s1 = 0.0f;
	}
	if (SamePlaneSide(s1, s2, epsilon)) {
		if (!node.back) {
			return node.front ? SweepFrom(node.front, result, from, to) : false;
		}
		const bool backHit = SweepFrom(node.back, result, from, to);
		if (!node.front) {
			return backHit;
		}
		if (!backHit) {
			return SweepFrom(node.front, result, from, to);
		}
		const bspNode_s* keptNode = result.hitNode;
		const zoxVec3 keptPoint = result.hitPoint;
		if (!SweepFrom(node.front, result, from, to)) {
			result.hitNode = keptNode;
			result.hitPoint = keptPoint;
			return true;
		}
		if (keptPoint.DistanceSq(from) < result.hitPoint.DistanceSq(from)) {
			result.hitNode = keptNode;
			result.hitPoint = keptPoint;
		}
		return true;
	}
	if (s1 < -r && s2 < -r) {
		return node.back ? SweepFrom(node.back, result, from, to) : true;
	}
	if (s1 >= r && s2 >= r) {
		return node.front ? SweepFrom(node.front, result, from, to) : false;
	}

	const zoxPlane& plane = node.plane;
	const float along = plane.Dot(result.delta);
	if (along == 0.0f) {
		// Parallel to the plane and within the radius band: no crossing point
		// exists, so the segment stays on the side it starts on.
		const bspNode_s* side = s1 < 0.0f ? node.back : node.front;
		if (!side) {
			return s1 < 0.0f;
		}
		return SweepFrom(side, result, from, to);
	}
	const float t = (plane.Distance(result.start) - r) / along;
	const zoxVec3 crossing = result.start - result.delta * t;
	const bool startsBehind = s1 < 0.0f;
	const bspNode_s* nearSide = startsBehind ? node.back : node.front;
	const bspNode_s* farSide = startsBehind ? node.front : node.back;
	if (!nearSide && startsBehind) {
		return true;
	}
	if (nearSide && SweepFrom(nearSide, result, from, crossing)) {
		return true;
	}
	result.hitNode = &node;
	result.hitPoint = crossing;
	if (!farSide) {
		return !startsBehind;
	}
	const zoxVec3 farFrom = result.hitPoint;
	return SweepFrom(farSide, result, farFrom, to);
}

bool bspNode_s::FindPlane(bspTreeTraceResult_s& result, const zoxVec3& from, const zoxVec3& to) const {
	return zoxMorvaneLevelBSP::SweepFrom(this, result, from, to);
}

bool bspNode_s::PointInsideOnPlane(const zoxVec3& p) const {
	return !front || front->PointInside(p) || !back || back->PointInside(p);
}
