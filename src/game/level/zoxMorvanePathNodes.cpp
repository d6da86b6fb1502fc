// Path nodes: the node file, the node choices, the distance table and the
// node archives.
#include "game/level/zoxMorvanePathNodes.h"

#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "geometry/zoxPlane.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>

namespace {

// Turns a level's node file into a linked waypoint graph, picks the link a mover takes next, and
// carries the graph through saves. LoadPathNodes has the bytes read into records, LoadFromRecords
// links and places the nodes, and SetNetworkDistances fills the table that GotoNode and
// GotoRetreatNode compare links by. The choices answer only once the manager's loaded flag is set.
// Saved references are indices: reading one queues the address of the pointer in a lookup shared
// by all managers, and RestoreSerializedNodes fills those pointers in after the nodes exist.
struct nodeDeserialization_s {
	zoxMorvaneNode** ref = nullptr;
	uint32_t index = 0;
};

// References read from a save and not yet resolved.
zoxArray<nodeDeserialization_s> g_cDeserializationLookup(64);

// Unused slots may be null, as a real link never equals them.
bool IsAmong(const zoxMorvaneNode* node, const zoxMorvaneNode* a, const zoxMorvaneNode* b, const zoxMorvaneNode* c,
	const zoxMorvaneNode* d) {
	return node == a || node == b || node == c || node == d;
}

// The collision code's length: d2 times its fast inverse square root.
float LinkLength(const zoxVec3& a, const zoxVec3& b) {
	const zoxVec3 delta = a - b;
	const float squared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
	// d2 / sqrt(d2) is the length: a delta of (3, 4, 0) gives 25 * 0.2, about 5.
	return squared * zoxMath::InvSqrt(squared);
}

}

// The file ---------------------------------------------------------------------

nodeFileResult_e zoxMorvaneNodeFile::Read(const uint8_t* data, size_t size, const char* fileName,
	zoxArray<nodeFileRecord_s>& records, zoxStr& error) {
	// Records from an earlier call go first, and the failures inside the loop empty the array
	// again, so a refused file hands back no records.
	records.Empty();
	zoxMorvaneFileCursor in(data, size, fileName, error);
	// The size test guards the magic and version reads below; a file too short for both counts as
	// incompatible, not as damaged.
	if (size < 8 || data[0] != 'Q' || data[1] != 'M' || data[2] != 'L' || data[3] != 'D') {
		return NODEFILE_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return NODEFILE_INCOMPATIBLE;
	}
	if (!in.Need(4, "node count")) {
		return NODEFILE_DAMAGED;
	}
	// Magic, version and count take 12 bytes. A count of 3 needs 3 * 26 = 78 more, so a file under
	// 90 bytes is refused; the product is 64 bits wide and cannot wrap.
	const uint32_t count = in.U32();
	// A count the bytes cannot hold costs nothing: it is refused before any record.
	if (static_cast<uint64_t>(count) * MIN_RECORD_SIZE > size - 12) {
		in.Fail("node count %u: the file ends early", count);
		return NODEFILE_DAMAGED;
	}
	if (count > MAX_NODES) {
		in.Fail("node count %u: more than the %u nodes a level may have", count, MAX_NODES);
		return NODEFILE_DAMAGED;
	}
	for (uint32_t i = 0; i < count; ++i) {
		in.Context("node %u: ", i);
		// The 26 bytes are group 2, origin 12, value 4, mask 4, flags 2 and link count 2, so the
		// reads down to linkCount need no check of their own.
		if (!in.Need(MIN_RECORD_SIZE, "record")) {
			records.Empty();
			return NODEFILE_DAMAGED;
		}
		nodeFileRecord_s& record = records.Add(nodeFileRecord_s());
		record.group = in.U16();
		record.origin = in.Vec3();
		record.value = in.U32();
		record.networkMask = in.U32();
		record.flags = in.U16();
		// Enemies fly to it and the floor is looked for below it.
		if (!in.Position(record.origin, "origin")) {
			records.Empty();
			return NODEFILE_DAMAGED;
		}
		const uint16_t linkCount = in.U16();
		// The links lie beyond the fixed part and need their own check, 4 bytes each.
		if (!in.Need(4ull * linkCount, "links")) {
			records.Empty();
			return NODEFILE_DAMAGED;
		}
		for (uint16_t l = 0; l < linkCount; ++l) {
			// A target may be a record further on, so it is held against count, not i. Read as
			// signed, a value with the top bit set turns negative and is refused.
			const int32_t target = static_cast<int32_t>(in.U32());
			if (target < 0 || static_cast<uint32_t>(target) >= count) {
				in.Fail("link %u: node %d is not among the file's %u nodes", l, target, count);
				records.Empty();
				return NODEFILE_DAMAGED;
			}
			record.links.Add(static_cast<uint32_t>(target));
		}
	}
	return NODEFILE_OK;
}

// Loading ----------------------------------------------------------------------

void zoxMorvaneNodeManager::ResetState() {
	loaded = false;
	nodes.Empty();
	distances.Empty();
}

void zoxMorvaneNodeManager::InitGraph(uint32_t count) {
	ResetState();
	// The nodes get their final number here. Links and saved references hold addresses into this
	// block and Index() subtracts them, so it must not be resized while they are in use.
	nodes.Init(count);
	distances.Init(count);
	for (uint32_t i = 0; i < count; ++i) {
		nodes[i].index = i;
		nodes[i].manager = this;
		distances[i].Init(count);
	}
}

bool zoxMorvaneNodeManager::LoadFromRecords(zoxMorvaneLevel& level, const zoxArray<nodeFileRecord_s>& records) {
	// Returns before InitGraph, so the manager keeps what it held.
	if (level.GroupCount() == 0) {
		return false;
	}
	const uint32_t count = records.Length();
	InitGraph(count);
	for (uint32_t i = 0; i < count; ++i) {
		const nodeFileRecord_s& record = records[i];
		zoxMorvaneNode& node = nodes[i];
		node.group = record.group;
		node.origin = record.origin;
		node.value = record.value;
		node.networkMask = record.networkMask;
		node.flags = record.flags;
		// InitGraph has already made all the nodes, so a link can point at one whose record is
		// still to come. Targets must be below count, which Read has checked.
		for (uint32_t target : record.links) {
			node.links.Add(&nodes[target]);
		}
		// Stands as the floor point when the trace below hits nothing.
		node.floorOrigin = node.origin;
		node.valid = false;
		// The group number comes straight from the file and may exceed the level's groups, so its
		// range is tested before the tree is asked.
		const auto holds = [&level](const zoxVec3& point, uint32_t group) {
			return group < level.GroupCount() && level.InsideBSP(point, static_cast<int>(group));
		};
		if (holds(node.origin, node.group)) {
			node.valid = true;
		} else {
			zoxPlatform::cApp->Warning("zoxMorvaneNodeManager::LoadFromFile: Node %i is in the wrong group\n",
				static_cast<int>(i));
			// The first group that holds the point wins, even if a later one would too.
			for (uint32_t g = 0; g < level.GroupCount(); ++g) {
				if (holds(node.origin, g)) {
					zoxPlatform::cApp->Printf(
						"zoxMorvaneNodeManager::LoadFromFile: Fixed group for node %i. It is now in group %i\n",
						static_cast<int>(i), static_cast<int>(g));
					node.group = g;
					node.valid = true;
					break;
				}
			}
			if (!node.valid) {
				zoxPlatform::cApp->Warning("zoxMorvaneNodeManager::LoadFromFile: Node %i is not in any valid group\n",
					static_cast<int>(i));
				// The node joins no group list and gets no floor point, but stays in the array
				// with its links: dropping it would shift the indices that links and saves use.
				continue;
			}
		}
		levelGroup_s& group = level.Group(node.group);
		node.groupLink.AddToList(group.nodeList);
		// Crawlers follow the floor, a bike's radius above it.
		const zoxVec3 up = group.upVector;
		zoxMorvaneRayCast ray;
		const uint32_t flags = (node.flags & zoxMorvaneNode::FLAG_FLOOR_SCENERY) ? zoxMorvaneRayCast::FLAG_SCENERY_ONLY
																			   : zoxMorvaneRayCast::FLAG_WALLS_ONLY;
		if (ray.Trace(node.origin, node.origin - up * FLOOR_SEARCH, node.group, nullptr, flags, nullptr)) {
			// Only the axis picked for up changes; the other two stay the node's own. With up
			// along +z and a hit at z = 100 the point lies at 175, with up along -z at 25.
			const int axis = zoxPlane(up, ray.hitPoint).BestAxis();
			node.floorOrigin[axis] = ray.hitPoint[axis] + (up[axis] >= 0.0f ? FLOOR_CLEARANCE : -FLOOR_CLEARANCE);
		}
	}
	// Needs the origins and links of all nodes, so it runs after the loop; loaded follows it
	// because the choices read the table as soon as the flag is set.
	SetNetworkDistances();
	loaded = true;
	return true;
}

// Every source's row by a shortest-path search over the links: each entry is
// the smallest sum, taken link by link from the source, of the link lengths
// along a chain, the very value a walk of every chain would keep.
void zoxMorvaneNodeManager::SetNetworkDistances() {
	const uint32_t count = Count();
	if (count == 0) {
		return;
	}
	// Link lengths are measured once and laid end to end, since every source's search reuses them.
	// Nodes with 2, 0 and 3 links start at 0, 2 and 2, with a closing 5.
	m_linkStart.clear();
	m_linkLengths.clear();
	m_done.assign(count, 0);
	for (uint32_t i = 0; i < count; ++i) {
		m_linkStart.push_back(static_cast<uint32_t>(m_linkLengths.size()));
		for (zoxMorvaneNode* target : nodes[i].links) {
			m_linkLengths.push_back(LinkLength(nodes[i].origin, target->origin));
		}
	}
	m_linkStart.push_back(static_cast<uint32_t>(m_linkLengths.size()));
	for (uint32_t s = 0; s < count; ++s) {
		zoxStaticArray<float>& row = distances[s];
		for (uint32_t j = 0; j < count; ++j) {
			// -1 marks a node not reached; GotoNode skips such entries.
			row[j] = -1.0f;
		}
		std::fill(m_done.begin(), m_done.end(), 0);
		row[s] = 0.0f;
		// A binary heap of (entry, node), nearest first; an entry that
		// improves is pushed again and the stale copy skipped.
		const auto later = [](const std::pair<float, uint32_t>& a, const std::pair<float, uint32_t>& b) {
			// The standard heap keeps the greatest element in front, so the comparison is reversed
			// to bring up the smallest.
			return a.first > b.first;
		};
		m_heap.clear();
		m_heap.emplace_back(0.0f, s);
		while (!m_heap.empty()) {
			std::pop_heap(m_heap.begin(), m_heap.end(), later);
			const uint32_t at = m_heap.back().second;
			m_heap.pop_back();
			if (m_done[at]) {
				continue;
			}
			// Lengths are not negative, so no chain found later can beat the nearest open entry:
			// this node's value is final.
			m_done[at] = 1;
			const zoxMorvaneNode& node = nodes[at];
			const float base = row[at];
			const float* lengths = m_linkLengths.data() + m_linkStart[at];
			for (uint32_t l = 0; l < node.links.Length(); ++l) {
				const uint32_t to = node.links[l]->index;
				if (to == s || m_done[to]) {
					continue;
				}
				// With links A to B of 3, B to C of 4 and A to C of 10, C first gets 10, then 7
				// through B; the copy with 10 is popped later and skipped.
				const float d = base + lengths[l];
				if (row[to] == -1.0f || d < row[to]) {
					row[to] = d;
					m_heap.emplace_back(d, to);
					std::push_heap(m_heap.begin(), m_heap.end(), later);
				}
			}
		}
	}
}

void zoxMorvaneNodeManager::EnableNode(unsigned n) {
	// Compares the index field, not the position: InitGraph makes them equal, while a restored
	// node takes the field from the save.
	for (uint64_t i = 0; i < nodes.Length(); ++i) {
		if (nodes[i].index == n) {
			nodes[i].flags = static_cast<uint16_t>(nodes[i].flags & ~zoxMorvaneNode::FLAG_DISABLED);
			return;
		}
	}
}

void zoxMorvaneNodeManager::DisableNode(unsigned n) {
	for (uint64_t i = 0; i < nodes.Length(); ++i) {
		if (nodes[i].index == n) {
			nodes[i].flags = static_cast<uint16_t>(nodes[i].flags | zoxMorvaneNode::FLAG_DISABLED);
			return;
		}
	}
}

int32_t zoxMorvaneNodeManager::Index(const zoxMorvaneNode* node) const {
	if (!node || nodes.Length() == 0) {
		return -1;
	}
	const zoxMorvaneNode* first = &nodes[0];
	if (node < first || node >= first + nodes.Length()) {
		return -1;
	}
	return static_cast<int32_t>(node - first);
}

// Choices ----------------------------------------------------------------------

zoxMorvaneNode* zoxMorvaneNode::GotoNode(unsigned mask, zoxMorvaneNode* target) {
	if (!manager || !manager->loaded) {
		return nullptr;
	}
	// With no target, or already there, the mover stays put; null is kept for a manager not loaded
	// and for no usable link.
	if (target == this || target == nullptr) {
		return this;
	}
	zoxMorvaneNode* best = nullptr;
	float bestDistance = 0.0f;
	for (zoxMorvaneNode* link : links) {
		if (!link->Qualifies(mask)) {
			continue;
		}
		// Reads the target's row, so this is the length of the chain from target to the link. With
		// entries 300, -1 and 120 the third link wins; without the test for 0 the -1 would count
		// as nearest.
		const float d = manager->Distance(target->index, link->index);
		if (d >= 0.0f && (best == nullptr || d < bestDistance)) {
			best = link;
			bestDistance = d;
		}
	}
	return best;
}

zoxMorvaneNode* zoxMorvaneNode::GotoRetreatNode(unsigned mask, zoxMorvaneNode* from) {
	if (!manager || !manager->loaded) {
		return nullptr;
	}
	if (from == this || from == nullptr) {
		return this;
	}
	float bestDistance = -1.0f;
	zoxMorvaneNode* result = nullptr;
	for (zoxMorvaneNode* link : links) {
		if (!link->Enabled()) {
			continue;
		}
		const float d = manager->Distance(from->index, link->index);
		// The mask is looked at only once a link is the farthest so far: 200 on the mover's
		// network followed by 500 off it gives null. An entry of -1 leaves bestDistance at -1, so
		// the next enabled link replaces it whatever its distance.
		if (bestDistance == -1.0f || d > bestDistance) {
			bestDistance = d;
			result = (link->networkMask & mask) != 0 ? link : nullptr;
		}
	}
	return result;
}

// Takes the first qualifying link in link order and, unlike the spline choices, answers null
// rather than this node when there is none. A null other excludes nothing.
zoxMorvaneNode* zoxMorvaneNode::ChooseAlternateNode(unsigned mask, zoxMorvaneNode* other) {
	if (!manager || !manager->loaded) {
		return nullptr;
	}
	for (zoxMorvaneNode* link : links) {
		if (link != other && link->Qualifies(mask)) {
			return link;
		}
	}
	return nullptr;
}

// Prefers the first qualifying link outside a to d, then the first qualifying one among them, then
// this node. While the manager is loaded the answer is therefore not null, and a mover in a dead
// end may turn back.
zoxMorvaneNode* zoxMorvaneNode::ChooseSplineNode(unsigned mask, zoxMorvaneNode* a, zoxMorvaneNode* b,
	zoxMorvaneNode* c, zoxMorvaneNode* d) {
	if (!manager || !manager->loaded) {
		return nullptr;
	}
	if (links.IsEmpty()) {
		return this;
	}
	zoxMorvaneNode* firstQualifying = nullptr;
	for (zoxMorvaneNode* link : links) {
		if (!link->Qualifies(mask)) {
			continue;
		}
		if (!IsAmong(link, a, b, c, d)) {
			return link;
		}
		if (!firstQualifying) {
			firstQualifying = link;
		}
	}
	return firstQualifying ? firstQualifying : this;
}

zoxMorvaneNode* zoxMorvaneNode::ChooseSplineNodeRandom(unsigned mask, zoxMorvaneNode* a, zoxMorvaneNode* b,
	zoxMorvaneNode* c, zoxMorvaneNode* d) {
	if (!manager || !manager->loaded) {
		return nullptr;
	}
	if (links.IsEmpty()) {
		return this;
	}
	// Sets the range of the draw: 5 links give 2.
	const int32_t half = static_cast<int32_t>(links.Length() / 2);
	for (zoxMorvaneNode* link : links) {
		// Links are offered in order, and a draw of 0 takes one. The draw stands last, so a link
		// that is out anyway uses up no random number.
		if (link->Qualifies(mask) && !IsAmong(link, a, b, c, d) && zoxRand::Max(half) == 0) {
			return link;
		}
	}
	// Reached when no draw came up 0; the fixed order then decides, so bad luck alone does not
	// leave the mover without a node.
	return ChooseSplineNode(mask, a, b, c, d);
}

// Saves ------------------------------------------------------------------------

void zoxMorvaneNodeManager::AddSerializedNode(zoxMorvaneNode*& ref, unsigned index) {
	// Keeps the address of the pointer itself, so that pointer must neither move nor be freed
	// before it is restored or dropped.
	g_cDeserializationLookup.Add(nodeDeserialization_s{&ref, index});
}

// Resolves the whole shared queue against this manager's nodes, so it must run on the manager the
// save was read into, after its nodes are in place.
void zoxMorvaneNodeManager::RestoreSerializedNodes() {
	for (const nodeDeserialization_s& entry : g_cDeserializationLookup) {
		*entry.ref = entry.index < Count() ? &nodes[entry.index] : nullptr;
	}
	g_cDeserializationLookup.Empty();
}

// Take this as the mark before a read and give it to DropSerializedNodes if the read fails.
uint32_t zoxMorvaneNodeManager::PendingSerializedNodes() {
	return g_cDeserializationLookup.Length();
}

void zoxMorvaneNodeManager::DropSerializedNodes(uint32_t mark) {
	const uint32_t length = g_cDeserializationLookup.Length();
	// With 14 queued and a mark of 10, entries 10 to 13 go and the earlier ones stay; a mark at or
	// past the end removes nothing.
	if (mark < length) {
		g_cDeserializationLookup.RemoveAt(mark, length - mark);
	}
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode*& node) {
	archive.AddValue(node ? static_cast<int32_t>(node->index) : int32_t{-1});
	return archive;
}

// True means the index was read, not that the pointer is set: it must not be used before
// RestoreSerializedNodes.
bool operator>>=(zoxMorvaneNode*& node, zoxArchive& archive) {
	int32_t index = -1;
	if (!archive.NextValue(index)) {
		return false;
	}
	// The largest unsigned value stands in for other negative indices: it is never below Count(),
	// so restoring gives null.
	if (index != -1) {
		// A negative index other than -1 is no node any level has.
		zoxMorvaneNodeManager::AddSerializedNode(node, index < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(index));
	}
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode& node) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(static_cast<uint32_t>(node.valid ? 1 : 0));
	nested.AddValue(node.group);
	nested.AddValue(node.networkMask);
	nested.AddValue(node.index);
	nested.AddValue(node.value);
	nested.AddValue(node.origin);
	nested.AddValue(node.floorOrigin);
	nested.AddValue(node.flags);
	zoxArchive links;
	links.Init();
	// The links get an archive of their own, whose block count tells the reader how many there
	// are.
	for (zoxMorvaneNode*& link : node.links) {
		links <<= link;
	}
	nested.AddArchive(links);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneNode& node, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	uint32_t valid = 0;
	// The order must match the writer above value for value. Reading stops at the first failure,
	// with the earlier fields already overwritten.
	if (!nested.NextValue(valid) || !nested.NextValue(node.group) || !nested.NextValue(node.networkMask) ||
		!nested.NextValue(node.index) || !nested.NextValue(node.value) || !nested.NextValue(node.origin) ||
		!nested.NextValue(node.floorOrigin) || !nested.NextValue(node.flags)) {
		return false;
	}
	node.valid = valid == 1;
	zoxArchive links;
	if (nested.OpenNextChunk(links) != ARCHIVE_OK) {
		return false;
	}
	if (links.GetBlockCount() > 0) {
		node.links.Empty();
		// All slots are added before any reference is read. Reading queues the address of each
		// slot, and an array that grew afterwards could move them and leave the queue pointing at
		// old memory.
		for (int32_t i = 0; i < links.GetBlockCount(); ++i) {
			node.links.Add(nullptr);
		}
		for (zoxMorvaneNode*& link : node.links) {
			link >>= links;
		}
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// Group membership is not saved but rebuilt here, and as on loading only valid nodes join a
	// list. The group number comes from the save, so it is checked against the level.
	if (node.valid && level && node.group < level->GroupCount()) {
		node.groupLink.AddToList(level->Group(node.group).nodeList);
	}
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNodeManager& manager) {
	// One nested archive, one chunk of the caller's: the level's chunk counts on it.
	zoxArchive saved;
	saved.Init();
	saved.AddValue(static_cast<uint32_t>(manager.loaded ? 1 : 0));
	zoxArchive nodes;
	nodes.Init();
	for (uint64_t i = 0; i < manager.nodes.Length(); ++i) {
		nodes <<= manager.nodes[i];
	}
	saved.AddArchive(nodes);
	zoxArchive rows;
	rows.Init();
	// The table is saved row by row, so restoring a game needs no new path search.
	for (uint64_t i = 0; i < manager.distances.Length(); ++i) {
		zoxArchive row;
		row.Init();
		for (uint64_t j = 0; j < manager.distances[i].Length(); ++j) {
			row.AddValue(manager.distances[i][j]);
		}
		rows.AddArchive(row);
	}
	saved.AddArchive(rows);
	archive.AddArchive(saved);
	return archive;
}

bool operator>>=(zoxMorvaneNodeManager& manager, zoxArchive& outer) {
	zoxArchive archive;
	uint32_t loaded = 0;
	if (outer.OpenNextChunk(archive) != ARCHIVE_OK || !archive.NextValue(loaded)) {
		return false;
	}
	manager.loaded = loaded == 1;
	zoxArchive nodes;
	if (archive.OpenNextChunk(nodes) != ARCHIVE_OK) {
		return false;
	}
	if (nodes.GetBlockCount() > 0) {
		// The array is sized before any node is read, so the link slots queued below belong to
		// nodes that stay where they are.
		manager.nodes.Init(static_cast<uint64_t>(nodes.GetBlockCount()));
		for (uint64_t i = 0; i < manager.nodes.Length(); ++i) {
			// The back pointer is not in the save; without it the node's choices would answer
			// null.
			manager.nodes[i].manager = &manager;
			if (!(manager.nodes[i] >>= nodes)) {
				return false;
			}
		}
	}
	zoxArchive rows;
	if (archive.OpenNextChunk(rows) != ARCHIVE_OK) {
		return false;
	}
	// An empty archive leaves the present table as it is; the nodes above are handled the same
	// way.
	if (rows.GetBlockCount() > 0) {
		manager.distances.Init(static_cast<uint64_t>(rows.GetBlockCount()));
		for (uint64_t i = 0; i < manager.distances.Length(); ++i) {
			zoxArchive row;
			if (rows.OpenNextChunk(row) != ARCHIVE_OK) {
				return false;
			}
			if (row.GetBlockCount() > 0) {
				manager.distances[i].Init(static_cast<uint64_t>(row.GetBlockCount()));
				for (uint64_t j = 0; j < manager.distances[i].Length(); ++j) {
					row.NextValue(manager.distances[i][j]);
				}
			}
		}
	}
	return true;
}

// The level's reader -------------------------------------------------------------

bool zoxMorvaneLevel::LoadPathNodes(const zoxStr& path) {
	// Comes first so that none of the early returns leaves the previous level's nodes behind.
	m_cNodeManager.ResetState();
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	// A level without a node file is no error: the manager stays empty and not loaded, and the
	// node choices answer null.
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	zoxArray<nodeFileRecord_s> records;
	zoxStr error;
	const nodeFileResult_e result = zoxMorvaneNodeFile::Read(data, static_cast<size_t>(size), path.c_str(), records, error);
	// The records hold copies of what was read, so the buffer can go before the result is looked
	// at.
	zoxFree(data);
	if (result == NODEFILE_INCOMPATIBLE) {
		zoxPlatform::cApp->Warning("zoxMorvaneLevel::LoadPathNodes - Incompatible NOD file %s\n", path.c_str());
		return false;
	}
	if (result != NODEFILE_OK) {
		zoxPlatform::cApp->Warning("zoxMorvaneLevel::LoadPathNodes - %s, no path nodes\n", error.c_str());
		return false;
	}
	return m_cNodeManager.LoadFromRecords(*this, records);
}

void zoxMorvaneLevelReaders::LoadPathNodes(zoxMorvaneLevel& level, const zoxStr& path) {
	// The result is not passed on, so callers cannot tell a refused node file from a missing one
	// here; either way the level has no path nodes.
	level.LoadPathNodes(path);
}
