/*
 * Builds one BSP tree per group from that group's polygons, plus a small tree for every triangle
 * of its portals, and writes both kinds to binary files or a text dump. Init gives each group a
 * root, and the two Add methods collect triangles as faces on the roots. BuildBSP then sorts those
 * faces down into child nodes and finishes by pairing portals that face each other. Writing comes
 * last, because portal records need the links. BuildBSP is meant to run once per filling: children
 * from an earlier run would stay and receive the faces again.
 */
#include "zoxMorvaneBSPCompiler.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxBufferStream.h"
#include "framework/zoxFileHandle.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Added to both boxes in a comparison, so the gap allowed between two portals is that of both
// growths together.
constexpr float LINK_BOUNDS_GROWTH = 8.0f;
// For unit normals this is the cosine of an angle about 8 degrees short of exactly opposite, so
// portals may be slightly out of true and still pair.
constexpr float LINK_FACING = -0.99f;
constexpr float LINK_PLANE_EPSILON = 0.2f;
constexpr float PORTAL_EDGE_SQUARE = 4.0f;
// Coplanar faces that face each other cost as many splits as this.
constexpr int FACING_SPLITS = 16;
// The lowest score wins. A face with 3 others in front, 1 behind and 1 cut scores 15 x 2 + 85 =
// 115, and loses to one with 5 in front and no cuts, which scores 75. One cut thus weighs a little
// less than an imbalance of six faces.
constexpr int SCORE_BALANCE = 15;
constexpr int SCORE_SPLIT = 85;

// A NaN in the normal fails the first comparison and an infinite one the second, so a plane that
// passes can be used for side tests and splits.
bool PlaneIsValid(const zoxPlane& plane) {
	const float lengthSq = plane.Normal().UnitSq();
	return lengthSq > 0.0f && std::isfinite(lengthSq) && std::isfinite(plane.d);
}

zoxBound PolygonBounds(const zoxPolygon& polygon) {
	return polygon.GetBounds();
}

// Inclusive comparisons: boxes that only touch count as overlapping.
bool BoundsOverlap(const zoxBound& a, const zoxBound& b) {
	return a.m_vMin.x <= b.m_vMax.x && a.m_vMax.x >= b.m_vMin.x && a.m_vMin.y <= b.m_vMax.y &&
		a.m_vMax.y >= b.m_vMin.y && a.m_vMin.z <= b.m_vMax.z && a.m_vMax.z >= b.m_vMin.z;
}

void GrowBounds(zoxBound& bounds, const zoxPolygon& polygon) {
	for (const zoxVec5& point : polygon.Points()) {
		bounds.AddPoint(point.ToVec3());
	}
}

// The plane in the files' axes: y and z exchanged, the normal made unit length
// again, the distance as it was.
zoxPlane FilePlane(const zoxPlane& plane) {
	zoxPlane converted = plane * zoxMorvaneGame::ConvertToZoxMatrix();
	const float length = std::sqrt(converted.Normal().UnitSq());
	if (length != 0.0f) {
		converted.a /= length;
		converted.b /= length;
		converted.c /= length;
	}
	// The distance is taken from the source plane, whatever the matrix multiplication made of it.
	converted.d = plane.d;
	return converted;
}

// Children are written as ids, which are positions in the node list being written. 0 can stand for
// "no child" because id 0 is the root of its list, and a root is nobody's child. The colour is
// drawn at random and carries nothing from the tree.
void WriteNode(zoxBufferStream& stream, const zoxMorvaneBSPCompiler::node_s& node) {
	const zoxPlane plane = FilePlane(node.plane);
	zoxStreamValue::WriteFloat(stream, plane.a);
	zoxStreamValue::WriteFloat(stream, plane.b);
	zoxStreamValue::WriteFloat(stream, plane.c);
	zoxStreamValue::WriteFloat(stream, plane.d);
	zoxStreamValue::Write32(stream, node.front ? node.front->id : 0);
	zoxStreamValue::Write32(stream, node.back ? node.back->id : 0);
	const zoxColor colour = zoxColor::Random();
	stream.Write8(colour.r);
	stream.Write8(colour.g);
	stream.Write8(colour.b);
	stream.Write8(colour.a);
}

void WriteNodeList(zoxBufferStream& stream, const zoxArray<zoxMorvaneBSPCompiler::node_s*>& nodes) {
	zoxStreamValue::Write16(stream, static_cast<uint16_t>(nodes.Length()));
	for (const zoxMorvaneBSPCompiler::node_s* node : nodes) {
		WriteNode(stream, *node);
	}
}

void WriteHeader(zoxBufferStream& stream, uint32_t count) {
	for (char c : {'Q', 'M', 'L', 'D'}) {
		stream.Write8(static_cast<uint8_t>(c));
	}
	zoxStreamValue::Write32(stream, 1);
	zoxStreamValue::Write16(stream, static_cast<uint16_t>(count));
}

// Prints the node before its children, front before back, indented by one space per level.
void WriteTreeText(zoxFileHandle& file, const zoxMorvaneBSPCompiler::node_s& node, uint32_t depth) {
	for (uint32_t i = 0; i < depth; ++i) {
		file.Printf(" ");
	}
	file.Printf("%i: %f %f %f %f\n", static_cast<int>(node.id), node.plane.a, node.plane.b, node.plane.c,
		node.plane.d);
	if (node.front) {
		WriteTreeText(file, *node.front, depth + 1);
	}
	if (node.back) {
		WriteTreeText(file, *node.back, depth + 1);
	}
}

}

zoxMorvaneBSPCompiler::zoxMorvaneBSPCompiler() = default;

zoxMorvaneBSPCompiler::zoxMorvaneBSPCompiler(uint32_t nGroups) {
	Init(nGroups);
}

zoxMorvaneBSPCompiler::~zoxMorvaneBSPCompiler() {
	FreeNodes();
}

// Destroys nodes by hand because they were made with placement new, so no delete runs for them. It
// must walk the lists before emptying them, as they hold the only complete record of the nodes.
void zoxMorvaneBSPCompiler::FreeNodes() {
	// The nodes' memory goes with "auto"; their face arrays are released here.
	for (zoxArray<node_s*>& list : m_nodeLists) {
		for (node_s* node : list) {
			node->~node_s();
		}
	}
	for (zoxArray<portal_s>& portals : m_portals) {
		for (portal_s& portal : portals) {
			for (node_s* node : portal.nodes) {
				node->~node_s();
			}
		}
	}
	m_nodeLists.Empty();
	m_groupInfos.Empty();
	m_portals.Empty();
}

// Drops whatever an earlier use left, so an object can be filled anew. The root is the first node
// allocated in its group and therefore gets id 0, which the file format relies on.
void zoxMorvaneBSPCompiler::Init(uint32_t nGroups) {
	zoxAssert(nGroups > 0);
	FreeNodes();
	m_nodeLists.Init(nGroups);
	m_groupInfos.Init(nGroups);
	m_portals.Init(nGroups);
	for (uint32_t g = 0; g < nGroups; ++g) {
		m_groupInfos[g].root = AllocNode(g);
	}
}

// The id is the list's length before the node is added, so it equals the node's index there. Keep
// both steps together: the files store ids and write nodes in list order. Nodes are allocated
// singly, so pointers to them stay good when the list grows.
zoxMorvaneBSPCompiler::node_s* zoxMorvaneBSPCompiler::NewNode(uint32_t group, int32_t portal,
	zoxArray<node_s*>& list) {
	void* memory = zoxTaggedMemory::Alloca(sizeof(node_s), __FILE__, __LINE__);
	node_s* node = new (memory) node_s();
	node->group = group;
	node->portal = portal;
	node->id = static_cast<uint32_t>(list.Length());
	list.Add(node);
	return node;
}

// Portal index -1 marks a node of the group's own tree; AssignFaceToChildNode reads it to decide
// which list a child joins.
zoxMorvaneBSPCompiler::node_s* zoxMorvaneBSPCompiler::AllocNode(uint32_t group) {
	return NewNode(group, -1, m_nodeLists[group]);
}

zoxMorvaneBSPCompiler::node_s* zoxMorvaneBSPCompiler::AllocPortalNode(uint32_t portal, uint32_t group) {
	return NewNode(group, static_cast<int32_t>(portal), m_portals[group][portal].nodes);
}

// Filters whole polygons on entry and also the pieces made by splitting, so slivers are dropped
// before they can open a child node.
bool zoxMorvaneBSPCompiler::Rejected(const zoxPolygon& polygon) const {
	return polygon.NumPoints() < 3 || polygon.GetPlane().Normal().UnitSq() == 0.0f || polygon.IsTiny(m_fTinyEdge);
}

// Cuts the polygon into a fan around its first corner: a quad gives the triangles 0,1,2 and 0,2,3.
// The faces only gather on the root here; its bounds and plane are set in BuildBSP.
void zoxMorvaneBSPCompiler::AddPolygonToTree(uint32_t group, const zoxSharedPtr<zoxPolygon>& polygon) {
	if (!polygon.IsValid() || Rejected(*polygon)) {
		return;
	}
	node_s* root = m_groupInfos[group].root;
	const zoxPolygon& source = *polygon;
	for (uint32_t i = 2; i < source.NumPoints(); ++i) {
		zoxPolygon* triangle = new zoxPolygon();
		triangle->AddPoint(source[0]);
		triangle->AddPoint(source[i - 1]);
		triangle->AddPoint(source[i]);
		face_s face;
		face.polygon = zoxSharedPtr<zoxPolygon>(triangle);
		face.cPlane = triangle->GetPlane();
		// Colinear fan corners make a triangle without a plane: nothing to keep.
		if (!PlaneIsValid(face.cPlane)) {
			continue;
		}
		GrowBounds(face.bounds, *triangle);
		root->faces.Add(face);
	}
}

// Each fan triangle becomes a portal of its own, so a quad adds two portals with separate trees.
// The faces given to a portal's root are not the triangle but three planes standing on its edges,
// which together enclose it. Add all portals before BuildBSP, since links are pointers into these
// arrays and adding may move the elements.
void zoxMorvaneBSPCompiler::AddPortalPolygonToTree(uint32_t group, const zoxSharedPtr<zoxPolygon>& polygon) {
	if (!polygon.IsValid() || Rejected(*polygon)) {
		return;
	}
	const zoxPolygon& source = *polygon;
	for (uint32_t i = 2; i < source.NumPoints(); ++i) {
		zoxPolygon* triangle = new zoxPolygon();
		triangle->AddPoint(source[0]);
		triangle->AddPoint(source[i - 1]);
		triangle->AddPoint(source[i]);
		const zoxPlane plane = triangle->GetPlane();
		if (!PlaneIsValid(plane)) {
			// No shared pointer owns the triangle yet, so it has to be deleted here.
			delete triangle;
			continue;
		}
		zoxArray<portal_s>& portals = m_portals[group];
		portal_s added;
		added.group = group;
		added.plane = plane;
		added.polygon = zoxSharedPtr<zoxPolygon>(triangle);
		portals.Add(added);
		// The portal must already be in the array, because AllocPortalNode finds the node list
		// through this index.
		const uint32_t index = static_cast<uint32_t>(portals.Length() - 1);
		node_s* root = AllocPortalNode(index, group);
		portals[index].root = root;

		const zoxVec3 normal = plane.Normal();
		for (uint32_t j = 0; j < 3; ++j) {
			const zoxVec3 from = (*triangle)[j].ToVec3();
			const zoxVec3 to = (*triangle)[(j + 1) % 3].ToVec3();
			// Crossing the portal's normal with the edge gives a normal lying in the portal's
			// plane and pointing inwards. With normal (0,0,1), the edge from (0,0,0) to (4,0,0)
			// gives (0,1,0), towards a third corner at (0,4,0).
			zoxVec3 edgeNormal = normal.Cross(to - from);
			const float length = std::sqrt(edgeNormal.UnitSq());
			if (length != 0.0f) {
				edgeNormal /= length;
			}
			face_s face;
			face.cPlane = zoxPlane(edgeNormal.x, edgeNormal.y, edgeNormal.z, -edgeNormal.Dot(from));
			zoxPolygon* square = new zoxPolygon();
			// The square is only a carrier for the edge plane, as the tree code works on faces
			// that have a polygon; its size does not follow the edge's length.
			square->BaseForPlane(face.cPlane, PORTAL_EDGE_SQUARE);
			face.polygon = zoxSharedPtr<zoxPolygon>(square);
			GrowBounds(face.bounds, *square);
			root->faces.Add(face);
		}
	}
}

// The child is created on the first face that is accepted, so a side that receives only rejected
// pieces keeps a null slot. The child's bounds grow with each face, ready for GridSplit when the
// recursion reaches it.
void zoxMorvaneBSPCompiler::AssignFaceToChildNode(node_s* node, node_s** slot,
	const zoxSharedPtr<zoxPolygon>& polygon) {
	if (!polygon.IsValid() || Rejected(*polygon)) {
		return;
	}
	if (!*slot) {
		node_s* child = node->portal < 0 ? AllocNode(node->group)
		                                 : AllocPortalNode(static_cast<uint32_t>(node->portal), node->group);
		child->parent = node;
		*slot = child;
	}
	node_s* child = *slot;
	face_s face;
	face.polygon = polygon;
	face.cPlane = polygon->GetPlane();
	GrowBounds(face.bounds, *polygon);
	GrowBounds(child->bounds, *polygon);
	child->faces.Add(face);
}

// Looks for a grid plane crossing the node's box, trying the axes in order and taking the first
// that fits. With m_gridSize 1 a cell is 256 units: a box from 0 to 1000 has half = 500, so the
// search starts at 500 and gives c = 512, near the middle. A box from 100 to 400 starts at its low
// side and gives 256.
bool zoxMorvaneBSPCompiler::GridSplit(const node_s* node, zoxPlane& plane) const {
	const float cell = static_cast<float>(m_gridSize) * 256.0f;
	for (int axis = 0; axis < 3; ++axis) {
		const float low = node->bounds.m_vMin[axis];
		const float high = node->bounds.m_vMax[axis];
		const float half = (high - low) * 0.5f;
		const float v = half > cell ? low + half : low;
		const float c = (std::floor(v / cell) + 1.0f) * cell;
		// The plane must lie more than one unit inside both sides; otherwise nearly everything
		// would land on one side and the split would gain nothing.
		if (low + 1.0f < c && c < high - 1.0f) {
			zoxVec3 normal;
			normal[axis] = 1.0f;
			plane = zoxPlane(normal.x, normal.y, normal.z, -c);
			return true;
		}
	}
	return false;
}

// Chooses a plane for the node, deals its faces out to the front and back children, then recurses.
// Grid planes come first when a grid is set; otherwise every face is scored as a splitter against
// all others. A node with a single face is a leaf that takes that face's plane, and this is tested
// before the grid so that a lone face is not cut.
void zoxMorvaneBSPCompiler::RecursiveBuildNodes(node_s* node, uint32_t depth) {
	if (!node) {
		return;
	}
	if (node->faces.Length() == 1) {
		node->plane = node->faces[0].cPlane;
		return;
	}

	zoxPlane splitPlane;
	const face_s* splitter = nullptr;
	bool split = m_gridSize > 0 && GridSplit(node, splitPlane);
	if (!split) {
		const uint32_t count = static_cast<uint32_t>(node->faces.Length());
		if (count == 0) {
			return;
		}
		int bestScore = 0;
		for (uint32_t i = 0; i < count; ++i) {
			const face_s& candidate = node->faces[i];
			if (!PlaneIsValid(candidate.cPlane) || candidate.polygon->NumPoints() < 2) {
				continue;
			}
			int front = 0;
			int back = 0;
			int splits = 0;
			for (uint32_t j = 0; j < count; ++j) {
				const face_s& other = node->faces[j];
				if (j == i || !PlaneIsValid(other.cPlane) || other.polygon->NumPoints() < 2) {
					continue;
				}
				switch (other.polygon->PlaneSide(candidate.cPlane, false, m_fSideEpsilon)) {
				case PSIDE_FRONT:
					++front;
					break;
				case PSIDE_BACK:
					++back;
					break;
				case PSIDE_CROSS:
					++splits;
					break;
				default:
					// Coplanar faces that look the same way cost nothing, as one plane serves them
					// all.
					if (other.cPlane.Dot(candidate.cPlane) < 0.0f) {
						splits += FACING_SPLITS;
					}
					break;
				}
			}
			const int score = SCORE_BALANCE * std::abs(front - back) + SCORE_SPLIT * splits;
			// Strictly lower, so the earliest face wins a tie and the result depends on the order
			// in which polygons were added.
			if (!splitter || score < bestScore) {
				splitter = &candidate;
				bestScore = score;
			}
		}
		if (!splitter) {
			splitter = &node->faces[0];
		}
		zoxAssert(PlaneIsValid(splitter->cPlane));
		splitPlane = splitter->cPlane;
	}

	node->plane = splitPlane;
	const uint32_t count = static_cast<uint32_t>(node->faces.Length());
	for (uint32_t i = 0; i < count; ++i) {
		const face_s& face = node->faces[i];
		// The splitter goes to neither child, because the node's plane now represents it. After a
		// grid split splitter is null, so every face is dealt out.
		if (&face == splitter || !PlaneIsValid(face.cPlane) || face.polygon->NumPoints() < 3) {
			continue;
		}
		switch (face.polygon->PlaneSide(splitPlane, false, m_fSideEpsilon)) {
		case PSIDE_FRONT:
			AssignFaceToChildNode(node, &node->front, face.polygon);
			break;
		case PSIDE_BACK:
			AssignFaceToChildNode(node, &node->back, face.polygon);
			break;
		case PSIDE_CROSS: {
			zoxSharedPtr<zoxPolygon> frontPart;
			zoxSharedPtr<zoxPolygon> backPart;
			face.polygon->Split(splitPlane, frontPart, backPart, m_fSplitEpsilon);
			if (frontPart.IsValid() && frontPart->NumPoints() > 0) {
				AssignFaceToChildNode(node, &node->front, frontPart);
			}
			if (backPart.IsValid() && backPart->NumPoints() > 0) {
				AssignFaceToChildNode(node, &node->back, backPart);
			}
			break;
		}
		default:
			// In the plane: facing the other way it bounds the front side;
			// facing the same way the node's plane already stands for it.
			if (face.cPlane.Dot(splitPlane) < 0.0f) {
				AssignFaceToChildNode(node, &node->front, face.polygon);
			}
			break;
		}
	}
	RecursiveBuildNodes(node->front, depth + 1);
	RecursiveBuildNodes(node->back, depth + 1);
}

// Builds the group trees, then the portal trees, then links the portals. The result is that of the
// linking alone: false means some portal found no partner, while the trees are complete and can
// still be written.
bool zoxMorvaneBSPCompiler::BuildBSP() {
	const uint32_t groups = GroupCount();
	for (uint32_t g = 0; g < groups; ++g) {
		if (m_pfnProgress) {
			m_pfnProgress(this);
		}
		groupInfo_s& info = m_groupInfos[g];
		info.bounds.Clear();
		for (const face_s& face : info.root->faces) {
			GrowBounds(info.bounds, *face.polygon);
		}
		// Must be set before the recursion, since GridSplit reads the node's bounds and the Add
		// methods leave the root's untouched.
		info.root->bounds = info.bounds;
		RecursiveBuildNodes(info.root, 0);
	}
	for (uint32_t g = 0; g < groups; ++g) {
		if (m_pfnProgress) {
			m_pfnProgress(this);
		}
		for (portal_s& portal : m_portals[g]) {
			portal.bounds.Clear();
			for (const face_s& face : portal.root->faces) {
				GrowBounds(portal.bounds, *face.polygon);
			}
			portal.root->bounds = portal.bounds;
			if (!portal.polygon->IsConvex()) {
				RecursiveBuildNodes(portal.root, 0);
				continue;
			}
			// One edge plane per node, chained through the front children: a
			// point is inside the triangle when it is in front of all of them.
			node_s* current = portal.root;
			const uint32_t faceCount = static_cast<uint32_t>(portal.root->faces.Length());
			for (uint32_t i = 0; i < faceCount; ++i) {
				// Copied: assigning may add nodes, never faces of this node.
				const face_s face = portal.root->faces[i];
				// For a triangle's three edges the root gets edge 0, its front child edge 1 and
				// that child's front edge 2. The face handed down below only serves to create the
				// child, whose plane is then set on the next pass.
				current->plane = face.cPlane;
				if (i + 1 < faceCount) {
					AssignFaceToChildNode(current, &current->front, face.polygon);
					if (!current->front) {
						break;
					}
					current = current->front;
				}
			}
		}
	}
	return LinkPortals();
}

// Pairs each portal with the first other one, in group order, that is near it, faces the opposite
// way and in whose plane it lies. Each direction is searched by itself, so a link from one portal
// to another does not ensure the link back. The portal's own group is searched too.
bool zoxMorvaneBSPCompiler::LinkPortals() {
	bool allLinked = true;
	const uint32_t groups = GroupCount();
	for (uint32_t g = 0; g < groups; ++g) {
		for (portal_s& portal : m_portals[g]) {
			const zoxBound grown = PolygonBounds(*portal.polygon) + LINK_BOUNDS_GROWTH;
			portal.pLinkedPortal = nullptr;
			for (uint32_t h = 0; h < groups && !portal.pLinkedPortal; ++h) {
				for (const portal_s& other : m_portals[h]) {
					if (&other == &portal) {
						continue;
					}
					if (!BoundsOverlap(grown, PolygonBounds(*other.polygon) + LINK_BOUNDS_GROWTH)) {
						continue;
					}
					if (portal.plane.Dot(other.plane) > LINK_FACING) {
						continue;
					}
					if (portal.polygon->PlaneSide(other.plane, false, LINK_PLANE_EPSILON) != PSIDE_ON) {
						continue;
					}
					portal.pLinkedPortal = &other;
					break;
				}
			}
			if (!portal.pLinkedPortal) {
				// Linking to itself keeps the pointer non-null, so WritePBSFile names the portal's
				// own group as its destination.
				portal.pLinkedPortal = &portal;
				allLinked = false;
				const zoxStr centre = PolygonBounds(*portal.polygon).Center().ToString();
				zoxPlatform::cApp->Warning(
					"zoxMorvaneBSPCompiler::LinkPortals: Portal in group %i (%s) was unable to link to another portal\n",
					static_cast<int>(portal.group), centre.c_str());
			}
		}
	}
	return allLinked;
}

// After the header comes one node list per group, in group order and without an index, so a reader
// has to go through them in sequence.
bool zoxMorvaneBSPCompiler::WriteBSPFile(const char* path) const {
	zoxBufferStreamFileWrite stream;
	if (!stream.OpenFile(path)) {
		return false;
	}
	const uint32_t groups = GroupCount();
	WriteHeader(stream, groups);
	for (uint32_t g = 0; g < groups; ++g) {
		WriteNodeList(stream, m_nodeLists[g]);
	}
	return stream.CloseFile();
}

// Each group's record is its portal count, then for each portal the destination group, the plane
// and the node list. BuildBSP must have run, as it sets the links asserted below.
bool zoxMorvaneBSPCompiler::WritePBSFile(const char* path) const {
	zoxBufferStreamFileWrite stream;
	if (!stream.OpenFile(path)) {
		return false;
	}
	const uint32_t groups = GroupCount();
	WriteHeader(stream, groups);
	for (uint32_t g = 0; g < groups; ++g) {
		const zoxArray<portal_s>& portals = m_portals[g];
		zoxStreamValue::Write16(stream, static_cast<uint16_t>(portals.Length()));
		for (const portal_s& portal : portals) {
			zoxAssert(portal.pLinkedPortal);
			const uint32_t destination = portal.pLinkedPortal ? portal.pLinkedPortal->group : portal.group;
			zoxStreamValue::Write16(stream, static_cast<uint16_t>(destination));
			const zoxPlane plane = FilePlane(portal.plane);
			zoxStreamValue::WriteFloat(stream, plane.a);
			zoxStreamValue::WriteFloat(stream, plane.b);
			zoxStreamValue::WriteFloat(stream, plane.c);
			zoxStreamValue::WriteFloat(stream, plane.d);
			WriteNodeList(stream, portal.nodes);
		}
	}
	return stream.CloseFile();
}

// Planes are printed in the compiler's own axes, not converted as in the binary files, so the
// numbers of the two differ. Node ids start again from 0 in each portal's tree.
void zoxMorvaneBSPCompiler::DumpTreeInfoToFile() const {
	// Replaced whole: a reader never sees half a dump.
	std::unique_ptr<zoxFileHandle> file(zoxPlatform::cFile->OpenReplace("bspinfo.txt"));
	if (!file) {
		return;
	}
	const uint32_t groups = GroupCount();
	for (uint32_t g = 0; g < groups; ++g) {
		const node_s* root = m_groupInfos[g].root;
		file->Printf("--- Group %02d ---\n", static_cast<int>(root->group));
		WriteTreeText(*file, *root, 0);
		file->Printf("\n");
	}
	file->Printf("\n--- Portals ---\n\n");
	for (uint32_t g = 0; g < groups; ++g) {
		file->Printf("--- Group %02d ---\n", static_cast<int>(g));
		for (const portal_s& portal : m_portals[g]) {
			const zoxStr normal = portal.plane.Normal().ToString();
			file->Printf("\nPortal plane: %s %f\n", normal.c_str(), portal.plane.d);
			file->Printf("BSP:\n");
			WriteTreeText(*file, *portal.root, 0);
		}
	}
	file->Finish();
}
