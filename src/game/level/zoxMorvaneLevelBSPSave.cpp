// The archive forms of the collision and portal records. The level's own
// save does not use them (its trees are read again from their files); they
// keep a set whole in an archive, each record one nested archive.
#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelBSPSave.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveRecords.h"

namespace {

// Stands for a null link in the archive, because index 0 is a real node and cannot mean none.
constexpr int32_t NO_NODE = -1;

int32_t IndexOf(const bspNode_s* node) {
	// A pointer means nothing in a later run, so a link is stored as the target's own index field,
	// cast to signed to leave room for the -1.
	return node ? static_cast<int32_t>(node->index) : NO_NODE;
}

// A node's link: -1 is none; any other index is a node of the current
// level's collision tree numbered group. False when there is no such node.
bool Resolve(int32_t index, uint32_t group, bspNode_s*& link) {
	// Cleared first, so a refused index leaves the link null and never a stale pointer.
	link = nullptr;
	if (index == NO_NODE) {
		// Answered before the level is looked up, so a node without links can be read even when
		// there is no level.
		return true;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// Negative values other than -1 end here, before the index is cast to unsigned below.
	if (!level || index < 0 || group >= level->m_bspHeader.trees.Length()) {
		return false;
	}
	bspTree_s& tree = level->m_bspHeader.trees[group];
	if (static_cast<uint64_t>(index) >= tree.nodes.Length()) {
		return false;
	}
	// The pointer goes into the level's own node array and owns nothing; it holds only while that
	// array stays where it is.
	link = &tree.nodes[static_cast<uint64_t>(index)];
	return true;
}

}

// The order of the values is the format: the reader takes them back in the same sequence, so both
// must change together. A root whose children are nodes 1 and 2 ends with -1, 1, 2.
zoxArchive& operator<<=(zoxArchive& archive, bspNode_s& node) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(node.debugColor);
	nested.AddValue(node.plane);
	nested.AddValue(node.id);
	nested.AddValue(node.index);
	nested.AddValue(node.group);
	nested.AddValue(IndexOf(node.parent));
	nested.AddValue(IndexOf(node.front));
	nested.AddValue(IndexOf(node.back));
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(bspNode_s& node, zoxArchive& archive) {
	zoxArchive nested;
	int32_t parent = NO_NODE, front = NO_NODE, back = NO_NODE;
	// The chain stops at the first value that cannot be read. Fields before it have already been
	// overwritten, so after a false answer the node is partly filled and should not be used.
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK || !nested.NextValue(node.debugColor) ||
		!nested.NextValue(node.plane) || !nested.NextValue(node.id) || !nested.NextValue(node.index) ||
		!nested.NextValue(node.group) || !nested.NextValue(parent) || !nested.NextValue(front) ||
		!nested.NextValue(back)) {
		return false;
	}
	// The links are resolved last because the lookup needs node.group, which has just been read.
	if (!Resolve(parent, node.group, node.parent) || !Resolve(front, node.group, node.front) ||
		!Resolve(back, node.group, node.back)) {
		return false;
	}
	// Not stored but worked out from addresses: true only when the front child is the element
	// directly after this very object in memory, so it depends on where the node is read to.
	node.frontFollows = node.front != nullptr && node.front == &node + 1;
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, bspTree_s& tree) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(tree.group);
	zoxSaveRecords::AddList(nested, tree.nodes);
	archive.AddArchive(nested);
	return archive;
}

// The && chain fixes the reading order, group before nodes, and skips the nodes when the group is
// missing.
bool operator>>=(bspTree_s& tree, zoxArchive& archive) {
	zoxArchive nested;
	return archive.OpenNextChunk(nested) == ARCHIVE_OK && nested.NextValue(tree.group) &&
		zoxSaveRecords::NextList(nested, tree.nodes);
}

zoxArchive& operator<<=(zoxArchive& archive, bspHeader_s& header) {
	zoxArchive nested;
	nested.Init();
	zoxSaveRecords::AddBool(nested, header.loaded);
	nested.AddValue(header.nodeCounter);
	zoxSaveRecords::AddList(nested, header.trees);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(bspHeader_s& header, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK || !zoxSaveRecords::NextBool(nested, header.loaded) ||
		!nested.NextValue(header.nodeCounter) || !zoxSaveRecords::NextList(nested, header.trees)) {
		return false;
	}
	// The back pointer is not in the archive, so each tree is pointed at the header being read
	// into. Copying or moving the header afterwards would leave the trees pointing at the old one.
	for (uint64_t t = 0; t < header.trees.Length(); ++t) {
		header.trees[t].collisionSet = &header;
	}
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, bspPortal_t& portal) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(portal.destination);
	nested.AddValue(portal.index);
	// The tree goes in as an archive of its own between index and plane, so the reader must open
	// it at exactly that point.
	nested <<= portal.tree;
	nested.AddValue(portal.plane);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(bspPortal_t& portal, zoxArchive& archive) {
	zoxArchive nested;
	return archive.OpenNextChunk(nested) == ARCHIVE_OK && nested.NextValue(portal.destination) &&
		nested.NextValue(portal.index) && (portal.tree >>= nested) && nested.NextValue(portal.plane);
}

zoxArchive& operator<<=(zoxArchive& archive, bspPortalGroup_s& group) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(group.group);
	zoxSaveRecords::AddList(nested, group.portals);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(bspPortalGroup_s& group, zoxArchive& archive) {
	zoxArchive nested;
	return archive.OpenNextChunk(nested) == ARCHIVE_OK && nested.NextValue(group.group) &&
		zoxSaveRecords::NextList(nested, group.portals);
}

zoxArchive& operator<<=(zoxArchive& archive, bspPortalHeader_s& header) {
	zoxArchive nested;
	nested.Init();
	zoxSaveRecords::AddBool(nested, header.loaded);
	zoxSaveRecords::AddList(nested, header.groups);
	archive.AddArchive(nested);
	return archive;
}

// The loaded flag is set before the groups are read, so a false answer can still leave it true;
// callers must go by the return value.
bool operator>>=(bspPortalHeader_s& header, zoxArchive& archive) {
	zoxArchive nested;
	return archive.OpenNextChunk(nested) == ARCHIVE_OK && zoxSaveRecords::NextBool(nested, header.loaded) &&
		zoxSaveRecords::NextList(nested, header.groups);
}
