#pragma once
/*
  zoxMorvaneBSPCompiler: builds the level's collision trees and portal trees
  from polygons and writes them as the BSP and PBS files the game reads
  (game/level/zoxMorvaneLevelBSP.h).

  Use: construct with the group count (or Init), add each group's wall
  polygons (AddPolygonToTree) and portal polygons (AddPortalPolygonToTree),
  BuildBSP, then WriteBSPFile and WritePBSFile; DumpTreeInfoToFile writes the
  trees as text to "bspinfo.txt".

  Conventions:
  - A polygon's front is the side from which its points run counter-clockwise
    (zoxPolygon); walls face into their room, so a node's front is open space
    and its back solid.
  - Polygons with a zero normal, with fewer than three edges longer than
    m_fTinyEdge, or with fewer than three points are ignored, at both add
    operations and whenever a part goes down to a child.
  - Walls are added as fans of triangles (0, i − 1, i) on the group's root.
  - Each portal triangle gets a tree of its own: one plane per edge, facing
    into the triangle, chained through front children when the triangle is
    convex (always, for a triangle).
  - Portals are linked to the facing portal of the neighbouring group: the
    first one whose box (grown by 8) overlaps, whose normal faces within
    0.99, and in whose plane (within 0.2) the portal lies. A portal without
    a partner links to itself after a warning.
  - Planes are written with y and z exchanged (the game's axis conversion,
    its own inverse), normals renormalised and distances as they are; debug
    colours come from zoxColor::Random.

  Nodes are one-frame memory: they come zero-filled from the tagged heap
  "auto", so a compiler is filled, built, written and destroyed within one
  frame of the engine (tools and tests run no frame loop, and empty "auto"
  themselves when they want the memory back).

  Threads: one thread at a time.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStaticArray.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "geometry/zoxPolygon.h"

#include <cstdint>

class zoxFileHandle;

class zoxMorvaneBSPCompiler {
public:
	struct face_s {
		zoxSharedPtr<zoxPolygon> polygon;
		zoxPlane cPlane;
		zoxBound bounds;
	};

	struct node_s {
		node_s* parent = nullptr;
		node_s* front = nullptr;
		node_s* back = nullptr;
		// The node's index in the list that holds it.
		uint32_t id = 0;
		zoxBound bounds;
		zoxPlane plane;
		zoxArray<face_s> faces;
		uint32_t group = 0;
		// The portal's index in its group for portal-tree nodes; −1 for
		// collision-tree nodes.
		int32_t portal = -1;
	};

	struct portal_s {
		node_s* root = nullptr;
		zoxBound bounds;
		uint32_t group = 0;
		zoxPlane plane;
		// The portal's nodes in allocation order; 0 is the root.
		zoxArray<node_s*> nodes;
		zoxSharedPtr<zoxPolygon> polygon;
		// The facing portal of the neighbouring group; itself when none.
		const portal_s* pLinkedPortal = nullptr;
	};

	struct groupInfo_s {
		node_s* root = nullptr;
		zoxBound bounds;
	};

	typedef void (*progressFunction_t)(zoxMorvaneBSPCompiler* compiler);

	zoxMorvaneBSPCompiler();
	explicit zoxMorvaneBSPCompiler(uint32_t nGroups);
	~zoxMorvaneBSPCompiler();
	zoxMorvaneBSPCompiler(const zoxMorvaneBSPCompiler&) = delete;
	zoxMorvaneBSPCompiler& operator=(const zoxMorvaneBSPCompiler&) = delete;

	// Frees anything built before and makes nGroups empty groups, each with
	// its root node. nGroups must not be 0.
	void Init(uint32_t nGroups);
	uint32_t GroupCount() const { return static_cast<uint32_t>(m_nodeLists.Length()); }

	node_s* AllocNode(uint32_t group);
	node_s* AllocPortalNode(uint32_t portal, uint32_t group);

	void AddPolygonToTree(uint32_t group, const zoxSharedPtr<zoxPolygon>& polygon);
	void AddPortalPolygonToTree(uint32_t group, const zoxSharedPtr<zoxPolygon>& polygon);

	// Builds every tree and links the portals; false when some portal found
	// no partner (it then links to itself).
	bool BuildBSP();

	// Nothing is written when the file cannot be opened (false).
	bool WriteBSPFile(const char* path) const;
	bool WritePBSFile(const char* path) const;
	// "bspinfo.txt" in the working folder.
	void DumpTreeInfoToFile() const;

	// What the tests and the tools read back.
	const zoxArray<node_s*>& NodeList(uint32_t group) const { return m_nodeLists[group]; }
	const groupInfo_s& GroupInfo(uint32_t group) const { return m_groupInfos[group]; }
	const zoxArray<portal_s>& Portals(uint32_t group) const { return m_portals[group]; }

	zoxStaticArray<zoxArray<node_s*>> m_nodeLists;
	zoxStaticArray<groupInfo_s> m_groupInfos;
	zoxStaticArray<zoxArray<portal_s>, 16> m_portals;
	// Grid splitting in units of 256 world units; 0 turns it off.
	int32_t m_gridSize = 0;
	float m_fTinyEdge = 0.5f;
	float m_fSplitEpsilon = 0.125f;
	float m_fSideEpsilon = 0.125f;
	progressFunction_t m_pfnProgress = nullptr;

private:
	bool Rejected(const zoxPolygon& polygon) const;
	node_s* NewNode(uint32_t group, int32_t portal, zoxArray<node_s*>& list);
	void AssignFaceToChildNode(node_s* node, node_s** slot, const zoxSharedPtr<zoxPolygon>& polygon);
	void RecursiveBuildNodes(node_s* node, uint32_t depth);
	bool GridSplit(const node_s* node, zoxPlane& plane) const;
	bool LinkPortals();
	void FreeNodes();
};
