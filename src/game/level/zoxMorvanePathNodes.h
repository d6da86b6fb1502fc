#pragma once
/*
  Path nodes: the waypoint graph the enemies move along. Each node stands in
  a level group, carries a network mask (a mover uses a node only when the
  masks share a bit), flags and directed links to other nodes.

  - The level's node file (".nod") is read by the pure
    zoxMorvaneNodeFile::Read (bytes in, records or an error out), shared with
    the fuzzer and the tool; the manager then checks each node's group
    against the collision trees (a node outside its group moves to the first
    group that holds it), drops it onto the floor below it and fills the
    table of shortest link-chain lengths between all nodes, once.
  - The node choices answer null while the manager is not loaded; a link
    qualifies only while it is enabled (flag 0x20 clear) and its mask
    matches. A disabled link still carries distances: the table is never
    filled again during play.
  - Node references in saves are node indices (-1 for none) resolved once the
    whole save is read (RestoreSerializedNodes).

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class zoxArchive;
class zoxMorvaneLevel;
class zoxMorvaneNodeManager;

struct zoxMorvaneNode {
	static constexpr uint16_t FLAG_SPLINE = 0x10;
	static constexpr uint16_t FLAG_DISABLED = 0x20;
	// The floor search also stops at scenery objects.
	static constexpr uint16_t FLAG_FLOOR_SCENERY = 0x40;

	zoxMorvaneNode() = default;
	zoxMorvaneNode(const zoxMorvaneNode&) = delete;
	zoxMorvaneNode& operator=(const zoxMorvaneNode&) = delete;

	bool Enabled() const { return (flags & FLAG_DISABLED) == 0; }
	// Enabled and on one of the mover's networks.
	bool Qualifies(unsigned mask) const { return Enabled() && (networkMask & mask) != 0; }

	// The next node towards target: of the qualifying links the one nearest
	// to target (the earlier on a tie); null when none can reach it.
	zoxMorvaneNode* GotoNode(unsigned mask, zoxMorvaneNode* target);
	// Away from from: the farthest enabled link decides, and when the mover
	// may not use it the answer is null.
	zoxMorvaneNode* GotoRetreatNode(unsigned mask, zoxMorvaneNode* from);
	zoxMorvaneNode* ChooseAlternateNode(unsigned mask, zoxMorvaneNode* other);
	// Avoids a to d (the nodes visited last) when it can.
	zoxMorvaneNode* ChooseSplineNode(unsigned mask, zoxMorvaneNode* a, zoxMorvaneNode* b, zoxMorvaneNode* c,
		zoxMorvaneNode* d);
	zoxMorvaneNode* ChooseSplineNodeRandom(unsigned mask, zoxMorvaneNode* a, zoxMorvaneNode* b, zoxMorvaneNode* c,
		zoxMorvaneNode* d);

	bool valid = false;
	uint16_t flags = 0;
	uint32_t group = 0;
	zoxVec3 origin;
	// Where a crawler heads: origin dropped onto the floor below, 75 above it.
	zoxVec3 floorOrigin;
	uint32_t value = 0;
	uint32_t index = 0;
	uint32_t networkMask = 0;
	zoxArray<zoxMorvaneNode*> links;
	// Membership in the group's nodeList.
	zoxLinklist<zoxMorvaneNode> groupLink{this};
	// The manager whose table the choices read.
	zoxMorvaneNodeManager* manager = nullptr;
};

// One node as the file gives it (origin already in engine axes).
struct nodeFileRecord_s {
	uint16_t group = 0;
	zoxVec3 origin;
	uint32_t value = 0;
	uint32_t networkMask = 0;
	uint16_t flags = 0;
	zoxArray<uint32_t> links;
};

enum nodeFileResult_e {
	NODEFILE_OK,
	// Another magic or version.
	NODEFILE_INCOMPATIBLE,
	// Ours, but cut short or with a link to a node it does not have; the
	// error names the file and the node.
	NODEFILE_DAMAGED,
};

namespace zoxMorvaneNodeFile {
inline constexpr uint32_t VERSION = 1;
// The smallest record: a node without links.
inline constexpr size_t MIN_RECORD_SIZE = 26;
// The most nodes a level may have: the node-to-node table grows with the
// square of the count (16 MiB at the limit), and the shipped levels use a
// few dozen.
inline constexpr uint32_t MAX_NODES = 2048;
// Pure: the records grow only as far as the bytes can hold them; an origin
// against the rules of zoxMorvaneFieldCheck refuses the file.
nodeFileResult_e Read(const uint8_t* data, size_t size, const char* fileName, zoxArray<nodeFileRecord_s>& records,
	zoxStr& error);
}

class zoxMorvaneNodeManager {
public:
	// How far below a node its floor is looked for, and how high above the
	// floor a crawler's point stays.
	static constexpr float FLOOR_SEARCH = 4000.0f;
	static constexpr float FLOOR_CLEARANCE = 75.0f;

	zoxMorvaneNodeManager() = default;
	zoxMorvaneNodeManager(const zoxMorvaneNodeManager&) = delete;
	zoxMorvaneNodeManager& operator=(const zoxMorvaneNodeManager&) = delete;

	// Not loaded, no nodes, no table.
	void ResetState();
	// The records become the nodes: each checked against the level's trees,
	// put into its group's list and onto its floor; then the table; loaded.
	// False, reading nothing, for a level without groups.
	bool LoadFromRecords(zoxMorvaneLevel& level, const zoxArray<nodeFileRecord_s>& records);
	// count bare nodes (index and manager set) and a table of their size:
	// the caller links and places them, then fills the table.
	void InitGraph(uint32_t count);
	// Shortest link-chain lengths from every node to every node: 0 on the
	// diagonal, -1 when unreachable; links are followed in their direction,
	// disabled or not.
	void SetNetworkDistances();
	// Flag 0x20 of the node whose index is n; nothing when there is none.
	void EnableNode(unsigned n);
	void DisableNode(unsigned n);

	// Queues ref to be pointed at node index once the save is read.
	static void AddSerializedNode(zoxMorvaneNode*& ref, unsigned index);
	// Points every queued reference at its node (null for an index this
	// level does not have, which only a damaged save can give) and empties
	// the queue.
	void RestoreSerializedNodes();
	static uint32_t PendingSerializedNodes();
	// Forgets, touching none of them, the references queued after the first
	// mark: a read that fails lets go of what it queued, as the nodes and
	// objects those point into may go with it.
	static void DropSerializedNodes(uint32_t mark);

	uint32_t Count() const { return static_cast<uint32_t>(nodes.Length()); }
	zoxMorvaneNode& Node(uint32_t index) { return nodes[index]; }
	const zoxMorvaneNode& Node(uint32_t index) const { return nodes[index]; }
	// The node's index here; -1 for null or a node of another manager.
	int32_t Index(const zoxMorvaneNode* node) const;
	float Distance(uint32_t from, uint32_t to) const { return distances[from][to]; }

	bool loaded = false;
	zoxStaticArray<zoxMorvaneNode> nodes;
	zoxStaticArray<zoxStaticArray<float>> distances;

private:
	// SetNetworkDistances' working memory, kept between loads.
	std::vector<std::pair<float, uint32_t>> m_heap;
	std::vector<uint8_t> m_done;
	std::vector<float> m_linkLengths;
	std::vector<uint32_t> m_linkStart;
};

// Node references: one chunk, the index (-1 for none). Reading -1 leaves the
// pointer as it is; any other index is resolved by RestoreSerializedNodes.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode*& node);
bool operator>>=(zoxMorvaneNode*& node, zoxArchive& archive);
// A node as one nested archive.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode& node);
bool operator>>=(zoxMorvaneNode& node, zoxArchive& archive);
// The manager as one nested archive: loaded, then the nodes and the table, each a nested archive.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNodeManager& manager);
bool operator>>=(zoxMorvaneNodeManager& manager, zoxArchive& archive);
