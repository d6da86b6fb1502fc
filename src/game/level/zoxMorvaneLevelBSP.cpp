#include "game/level/zoxMorvaneLevelBSP.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxBufferStream.h"
#include "framework/zoxFileHandle.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMath.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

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
bool PlaneIsFinite(const zoxPlane& plane) {
	return std::isfinite(plane.a) && std::isfinite(plane.b) && std::isfinite(plane.c) && std::isfinite(plane.d);
}

// Null when the trees can measure against the plane, else why not; a unit
// normal a little long from rounding passes.
const char* PlaneFault(const zoxPlane& plane) {
	if (!PlaneIsFinite(plane)) {
		return "is not finite";
	}
	const float length = plane.a * plane.a + plane.b * plane.b + plane.c * plane.c;
	if (length > 1.0f + 1.0f / 64.0f) {
		return "has a normal longer than 1";
	}
	// Every point lies on it: the side a point falls on is the distance's sign alone.
	if (length < 1e-12f) {
		return "has a normal of no length";
	}
	if (std::fabs(plane.d) > zoxMorvaneLevelBSP::MAX_PLANE_DISTANCE) {
		return "lies beyond the world";
	}
	return nullptr;
}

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

// Depth of the deepest node reachable from the root, walked without
// recursion; reached counts the nodes on the way.
uint32_t TreeDepth(const bspTree_s& tree, uint32_t& reached) {
	struct entry_s {
		const bspNode_s* node;
		uint32_t depth;
	};
	zoxArray<entry_s> pending;
	pending.Add({&tree.nodes[0], 1});
	uint32_t deepest = 0;
	reached = 0;
	while (pending.Length() > 0) {
		const entry_s entry = pending[pending.Length() - 1];
		pending.RemoveAt(pending.Length() - 1, 1);
		++reached;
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

// An axis-aligned box in doubles; infinite sides are open.
struct rayBox_s {
	double lo[3] = {-INFINITY, -INFINITY, -INFINITY};
	double hi[3] = {INFINITY, INFINITY, INFINITY};
	bool empty = false;

	bool Bounded() const {
		for (int i = 0; i < 3; ++i) {
			if (!std::isfinite(lo[i]) || !std::isfinite(hi[i])) {
				return false;
			}
		}
		return true;
	}
	void Join(const rayBox_s& other) {
		if (other.empty) {
			return;
		}
		if (empty) {
			*this = other;
			return;
		}
		for (int i = 0; i < 3; ++i) {
			lo[i] = std::fmin(lo[i], other.lo[i]);
			hi[i] = std::fmax(hi[i], other.hi[i]);
		}
	}
};

// The box narrowed to where g·x <= h may hold: each side bound by what the
// other axes leave at most (a superset of the true part, exact for
// axis-aligned planes). Components too small to bound anything are left out.
void Narrow(rayBox_s& box, const double g[3], double h) {
	for (int pass = 0; pass < 2 && !box.empty; ++pass) {
		for (int i = 0; i < 3; ++i) {
			if (std::fabs(g[i]) < 0.01) {
				continue;
			}
			double rest = 0.0;
			for (int j = 0; j < 3; ++j) {
				if (j != i && g[j] != 0.0) {
					rest += g[j] > 0.0 ? g[j] * box.lo[j] : g[j] * box.hi[j];
				}
			}
			if (!std::isfinite(rest)) {
				continue;
			}
			const double bound = (h - rest) / g[i];
			if (g[i] > 0.0) {
				box.hi[i] = std::fmin(box.hi[i], bound);
			} else {
				box.lo[i] = std::fmax(box.lo[i], bound);
			}
			if (box.lo[i] > box.hi[i]) {
				box.empty = true;
				return;
			}
		}
	}
}

// The part of box on one side of the plane, its band of width band included.
rayBox_s Side(const rayBox_s& box, const zoxPlane& plane, bool front, double band) {
	rayBox_s side = box;
	const double sign = front ? -1.0 : 1.0;
	const double g[3] = {sign * plane.a, sign * plane.b, sign * plane.c};
	Narrow(side, g, band - sign * plane.d);
	return side;
}

// The axis of a plane that is ±1 along it and 0 along the others; -1 for other planes.
int AxisOf(const zoxPlane& plane) {
	const float n[3] = {plane.a, plane.b, plane.c};
	for (int i = 0; i < 3; ++i) {
		if (std::fabs(n[i]) == 1.0f && n[(i + 1) % 3] == 0.0f && n[(i + 2) % 3] == 0.0f) {
			return i;
		}
	}
	return -1;
}

// The float nearest value on its upper side (up) or its lower side; infinite
// values give the largest float of the other sign's side.
float RoundTo(double value, bool up) {
	if (!std::isfinite(value)) {
		return up ? -FLT_MAX : FLT_MAX;
	}
	float f = static_cast<float>(value);
	if (up && static_cast<double>(f) < value) {
		f = std::nextafter(f, INFINITY);
	} else if (!up && static_cast<double>(f) > value) {
		f = std::nextafter(f, -INFINITY);
	}
	return f;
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
		// Every collision test measures against it.
		if (const char* fault = PlaneFault(node.plane)) {
			reason = Formatted("node %u: plane (%g, %g, %g, %g) %s", i, static_cast<double>(node.plane.a),
				static_cast<double>(node.plane.b), static_cast<double>(node.plane.c), static_cast<double>(node.plane.d),
				fault);
			tree->nodes.Empty();
			return false;
		}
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
	// A node outside it is a child index lost: one that named the root
	// reads as no child and cuts the node's subtree off.
	uint32_t reached = 0;
	const uint32_t depth = TreeDepth(*tree, reached);
	if (reached != count) {
		reason = Formatted("%u of its %u nodes lie on a loop the root does not reach", count - reached, count);
		for (uint32_t i = 1; i < count; ++i) {
			if (!tree->nodes[i].parent) {
				reason = Formatted("node %u is no node's child: a child index of 0 names no child, never the root",
					i);
				break;
			}
		}
		tree->nodes.Empty();
		return false;
	}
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
		tree.BuildRaySteps();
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
			if (const char* fault = PlaneFault(portal.plane)) {
				error = Formatted("LoadPortals - PBS file %s, group %u portal %u: its plane %s (%g, %g, %g, %g)\n", path,
					g, j, fault, static_cast<double>(portal.plane.a), static_cast<double>(portal.plane.b),
					static_cast<double>(portal.plane.c), static_cast<double>(portal.plane.d));
				ok = false;
				break;
			}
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

bool bspHeader_s::Load(const char* bspPath, bspPortalHeader_s& portals, zoxStr& error) {
	loaded = false;
	trees.Empty();
	nodeCounter = 0;
	portals.loaded = false;
	portals.groups.Empty();

	uint8_t* data = nullptr;
	uint64_t size = zox::cPakFiles->OpenFile(bspPath, &data, hb_auto);
	if (size == zoxPakFile::nosize || !data) {
		error = Formatted("LoadBSP - %s is missing: the level has no collision trees\n", bspPath);
		return false;
	}
	const bool read = zoxMorvaneLevelBSP::ParseBSPFile(data, size, bspPath, *this, error);
	zoxTaggedMemory::Free(data, __FILE__, __LINE__);
	if (!read) {
		return false;
	}

	const zoxStr portalPath = zoxMorvaneLevelBSP::PortalPath(bspPath);
	data = nullptr;
	size = zox::cPakFiles->OpenFile(portalPath.c_str(), &data, hb_auto);
	if (size == zoxPakFile::nosize || !data) {
		error = Formatted("LoadPortals - %s is missing: the level has no portals\n", portalPath.c_str());
		return false;
	}
	return zoxMorvaneLevelBSP::ParsePBSFile(data, size, portalPath.c_str(), *this, portals, error);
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
	// No back child is solid: a point on the plane is inside only where the
	// open side holds it, or it would count as inside wherever the plane of
	// one of a room's faces runs on beyond the room.
	return !front || front->PointInside(p) || (back && back->PointInside(p));
}

void bspTree_s::BuildRaySteps() {
	raySteps.Empty();
	rayScale = 0.0f;
	const uint32_t count = static_cast<uint32_t>(nodes.Length());
	if (count == 0) {
		return;
	}
	raySteps.Init(count);
	// Parents before children.
	std::vector<uint32_t> order;
	order.reserve(count);
	order.push_back(0);
	for (size_t i = 0; i < order.size(); ++i) {
		const bspNode_s& node = nodes[order[i]];
		nodes[order[i]].rayFlags = 0;
		for (const bspNode_s* child : {node.front, node.back}) {
			if (child) {
				order.push_back(child->index);
			}
		}
	}
	// Each node's cell, its planes' bands included, and the solid below it.
	const double band = zoxMorvaneLevelBSP::PLANE_EPSILON + 0.01;
	std::vector<rayBox_s> cell(count);
	std::vector<rayBox_s> solid(count);
	std::vector<uint32_t> size(count, 0);
	std::vector<uint32_t> height(count, 0);
	for (uint32_t index : order) {
		const bspNode_s& node = nodes[index];
		rayScale = std::fmax(rayScale, std::fabs(node.plane.d));
		for (const bspNode_s* child : {node.front, node.back}) {
			if (child) {
				cell[child->index] = Side(cell[index], node.plane, child == node.front, band);
			}
		}
	}
	for (size_t i = order.size(); i-- > 0;) {
		const uint32_t index = order[i];
		const bspNode_s& node = nodes[index];
		rayBox_s below;
		below.empty = true;
		size[index] = 1;
		height[index] = 1;
		if (node.front) {
			below.Join(solid[node.front->index]);
			size[index] += size[node.front->index];
			height[index] = 1 + height[node.front->index];
		}
		if (node.back) {
			below.Join(solid[node.back->index]);
			size[index] += size[node.back->index];
			height[index] = std::max(height[index], 1 + height[node.back->index]);
		} else {
			below.Join(Side(cell[index], node.plane, false, band));
		}
		solid[index] = below;
	}
	const auto cullable = [&](uint32_t index) {
		return size[index] >= 2 && size[index] <= bspRayStep_s::CULL_PLANES && !solid[index].empty &&
			solid[index].Bounded();
	};
	for (uint32_t index : order) {
		bspNode_s& node = nodes[index];
		bspRayStep_s& step = raySteps[index];
		// Culls at the top of each small subtree whose solid is bounded.
		if (cullable(index) && !(node.parent && cullable(node.parent->index))) {
			const rayBox_s& box = solid[index];
			for (int i = 0; i < 3; ++i) {
				const double centre = 0.5 * (box.lo[i] + box.hi[i]);
				step.solidCentre[i] = static_cast<float>(centre);
				step.solidHalf[i] = RoundTo(0.5 * (box.hi[i] - box.lo[i]) +
						std::fabs(centre - static_cast<double>(step.solidCentre[i])), true);
				rayScale = std::fmax(rayScale, static_cast<float>(std::fmax(std::fabs(box.lo[i]), std::fabs(box.hi[i]))));
			}
			step.solidCentre[3] = 1.0f;
			step.solidHalf[3] = 0.0f;
			// The subtree's planes, the first repeated to fill the rows.
			uint32_t planes = 0;
			std::vector<const bspNode_s*> walk = {&node};
			while (!walk.empty()) {
				const bspNode_s* below = walk.back();
				walk.pop_back();
				step.normalX[planes] = below->plane.a;
				step.normalY[planes] = below->plane.b;
				step.normalZ[planes] = below->plane.c;
				++planes;
				for (const bspNode_s* child : {below->front, below->back}) {
					if (child) {
						walk.push_back(child);
					}
				}
			}
			for (uint32_t i = planes; i < bspRayStep_s::CULL_PLANES; ++i) {
				step.normalX[i] = step.normalX[0];
				step.normalY[i] = step.normalY[0];
				step.normalZ[i] = step.normalZ[0];
			}
			step.normalRows = planes > 4 ? 2 : 1;
			step.nesting = static_cast<float>(height[index]);
			node.rayFlags |= bspRayStep_s::RAY_CULL;
		}
		// Skips down runs of axis-aligned planes passed on their front: the
		// box keeps 1/16 inside each, where the distance rounds to at least 1/16.
		double lo[3] = {-INFINITY, -INFINITY, -INFINITY};
		double hi[3] = {INFINITY, INFINITY, INFINITY};
		const bspNode_s* run = &node;
		uint32_t passed = 0;
		for (int axis; run->Front() && (axis = AxisOf(run->plane)) >= 0; run = run->Front()) {
			const double d = run->plane.d;
			const double sign = axis == 0 ? run->plane.a : axis == 1 ? run->plane.b : run->plane.c;
			if (sign > 0.0) {
				lo[axis] = std::fmax(lo[axis], 2.0 * zoxMorvaneLevelBSP::PLANE_EPSILON - d);
			} else {
				hi[axis] = std::fmin(hi[axis], d - 2.0 * zoxMorvaneLevelBSP::PLANE_EPSILON);
			}
			++passed;
		}
		if (passed >= 2) {
			for (int i = 0; i < 3; ++i) {
				step.skipMin[i] = RoundTo(lo[i], true);
				step.skipMax[i] = RoundTo(hi[i], false);
			}
			step.skipMin[3] = -FLT_MAX;
			step.skipMax[3] = FLT_MAX;
			step.skipTo = run->index;
			node.rayFlags |= bspRayStep_s::RAY_SKIP;
			// The exits: a run of walls, one at most to a side, none culling.
			uint16_t exits[6] = {0, 0, 0, 0, 0, 0};
			bool walls = true;
			for (const bspNode_s* wall = &node; wall != run; wall = wall->Front()) {
				const int axis = AxisOf(wall->plane);
				const float sign = axis == 0 ? wall->plane.a : axis == 1 ? wall->plane.b : wall->plane.c;
				// In front of a plane of positive normal lies the part above it.
				const int side = sign > 0.0f ? axis : 3 + axis;
				const bool culls = cullable(wall->index) && !(wall->parent && cullable(wall->parent->index));
				if (wall->back || culls || exits[side] || wall->index >= 0xFFFF) {
					walls = false;
					break;
				}
				exits[side] = static_cast<uint16_t>(wall->index + 1);
			}
			if (walls) {
				for (int i = 0; i < 6; ++i) {
					step.exitWall[i] = exits[i];
				}
				step.exits = true;
			}
		}
	}
}
