// The trail and its edges: laying edges behind the owner, ageing them,
// following owners for forward-propagating trails, removal into the pools,
// and saving.
#include "game/effects/trails/zoxTrail.h"

#include "core/zoxArchive.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxGameObjectHelper.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"

// Builds a ribbon from cross-sections kept in a list from oldest to newest. For an ordinary trail,
// the trail's Update lays a section at the owner, and AddEdge links it and refreshes lengths and
// texture coordinates; a forward-propagating trail instead moves its existing sections to their
// own targets in ForwardPropagate. A section stores the distance to the next newer one and the
// trail stores the sum, so a section that leaves must give back its share. Finished objects enter
// the pools through OnCleanup, and AddEdge draws on the edge pool before it creates a new edge.
ZOX_IMPLEMENT_CLASS(zoxTrailEdge, zoxGameObject)
ZOX_IMPLEMENT_CLASS(zoxTrail, zoxGameObject)

namespace {

// Texture coordinates of the tiled mode grow by the segment length over this.
constexpr float TILE_LENGTH = 200.0f;
// The jitter of lightning trails, either way along both side axes.
constexpr float LIGHTNING_JITTER = 16.0f;
// The orientation's rows are shrunk by this after the owner's scale.
constexpr float EDGE_SCALE = 0.002f;

zoxVec3 Normalised(zoxVec3 v) {
	return v.Normalize();
}

// Orientation from a direction and up, normalised the fast way.
zoxMatrix Orientation(const zoxVec3& direction, const zoxVec3& up) {
	const zoxVec3 right = direction.Cross(up);
	// The cross product is zero when direction is parallel to up, and a zero vector cannot be
	// normalised into an axis.
	if (right.UnitSq() == 0.0f) {
		// Straight along up: the matrix's own quarter turn.
		return zoxMatrix(direction, up);
	}
	zoxMatrix frame;
	const zoxVec3 row0 = Normalised(right);
	frame.SetRow(0, row0);
	frame.SetRow(1, Normalised(direction));
	frame.SetRow(2, Normalised(row0.Cross(direction)));
	return frame;
}

void ScaleRow(zoxMatrix& matrix, int row, float factor) {
	matrix.SetRow(row, matrix.GetRow(row) * factor);
}

}

// zoxTrailEdge ---------------------------------------------------------------------

zoxTrailEdge::zoxTrailEdge() : m_link(this) {}

zoxTrailEdge::~zoxTrailEdge() {
	m_link.Remove();
	m_ageInterpolant.Unregister();
	m_pTrail = nullptr;
}

void zoxTrailEdge::Spawn() {
	zoxGameObject::Spawn();
	m_ageInterpolant.Register(&m_age);
	m_ageInterpolant.Reset();
}

// Removal lags behind age 0: an edge at 0 goes to -1, -2 and -3 on three ticks and is removed on
// the fourth, at -4. An edge set straight to SPENT_AGE goes on its next tick.
bool zoxTrailEdge::Update() {
	if (RemoveRequested()) {
		return false;
	}
	const bool spent = m_age <= 0.0f;
	m_age -= 1.0f;
	if (spent && m_age < zoxTrail::SPENT_AGE) {
		Remove();
		return true;
	}
	return false;
}

void zoxTrailEdge::ForwardPropagate(zoxTrail* trail) {
	zoxGameObject* target = GetTarget();
	if (RemoveRequested() || target == nullptr || target->RemoveRequested()) {
		SetTarget(nullptr);
		return;
	}
	// Asks for the target's simulated origin, not its drawn one, since the result is stored in the
	// edge.
	const zoxMatrix matrix = trail->GetOrientationMatrixFrom(zoxTrailOwner::Of(target), false);
	m_vOrigin = matrix.GetTranslation();
	if ((trail->m_flags & zoxTrail::FLAG_SCREEN_ALIGNED) != 0) {
		m_vScale = matrix.ExtractScale();
	} else {
		m_matrix = matrix;
	}
	// Refilling the age every time holds the edge at full life while it has a target; its ageing
	// only takes effect once the target is gone.
	if (trail->m_pInfo != nullptr) {
		m_age = trail->m_pInfo->edgeTime;
	}
}

// The length must be given back while m_pTrail is still set. Clearing the pointer afterwards means
// a second call subtracts nothing.
void zoxTrailEdge::Remove() {
	if (zoxTrail* trail = m_pTrail.Get()) {
		trail->m_totalLength -= m_segmentLength;
		m_pTrail = nullptr;
	}
	zoxGameObject::Remove();
}

void zoxTrailEdge::OnRemove() {
	m_link.Remove();
	zoxGameObject::OnRemove();
}

bool zoxTrailEdge::OnCleanup() {
	// A pooled edge must not stay registered; Spawn registers it again when AddEdge reuses it.
	m_ageInterpolant.Unregister();
	g_cTrailEdgePool.Set(this);
	zoxTrailPoolStats();
	return false;
}

// The link to the trail is not written here; the trail saves the ids of its edges instead.
// Deserialize must read the values in this same order.
void zoxTrailEdge::Serialize(zoxArchive& archive) {
	zoxGameObject::Serialize(archive);
	archive.AddValue(m_age);
	archive.AddValue(m_reserved);
	archive.AddValue(m_matrix);
	archive.AddValue(m_texCoord);
	archive.AddValue(m_segmentLength);
}

void zoxTrailEdge::Deserialize(zoxArchive& archive) {
	zoxGameObject::Deserialize(archive);
	archive.NextValue(m_age);
	archive.NextValue(m_reserved);
	archive.NextValue(m_matrix);
	archive.NextValue(m_texCoord);
	archive.NextValue(m_segmentLength);
	m_ageInterpolant.Register(&m_age);
	m_ageInterpolant.Reset();
}

// zoxTrail -------------------------------------------------------------------------

zoxTrail::zoxTrail() : m_ownerLink(this), m_managerLink(this) {}

zoxTrail::~zoxTrail() {
	// Only unlinks the edges, without requesting their removal as zoxTrail::Remove does.
	while (!m_edges.IsListEmpty()) {
		m_edges.NextNode()->Remove();
	}
	m_ownerLink.Remove();
	m_managerLink.Remove();
	m_pOwner = nullptr;
}

uint32_t zoxTrail::EdgeCount() const {
	uint32_t count = 0;
	for (const zoxLinklist<zoxTrailEdge>* node = m_edges.NextNode(); node != &m_edges; node = node->NextNode()) {
		++count;
	}
	return count;
}

zoxMatrix zoxTrail::GetOrientationMatrixFrom(zoxTrailOwner* owner, bool interpolated) {
	if (owner == nullptr) {
		return zoxMatrix();
	}
	const zoxGameObject& object = owner->TrailObject();
	zoxMatrix matrix = Orientation(owner->TrailDirection(), zoxVec3::vecUp);
	const zoxVec3& scale = object.m_vScale;
	// The z scale multiplies all three rows. With an owner scale of (2, 3, 10), s is 1, the rows
	// are scaled by 2, 10 and 3, and after EDGE_SCALE by 0.004, 0.02 and 0.006.
	const float s = scale.z * 0.1f;
	ScaleRow(matrix, 0, scale.x * s);
	ScaleRow(matrix, 1, 10.0f * s);
	ScaleRow(matrix, 2, scale.y * s);
	zoxVec3 translation = matrix.GetTranslation() + (interpolated ? owner->TrailDrawOrigin() : object.m_vOrigin);
	if (m_pInfo != nullptr && m_pInfo->lightning) {
		// Rows 0 and 2 are perpendicular to the line from the trail's own origin to this point, so
		// the jitter moves the point sideways off that line. Each call draws new random values, so
		// two calls for one owner give different places.
		const zoxMatrix side = Orientation(Normalised(translation - m_vOrigin), zoxVec3::vecUp);
		const float a = zoxRand::Range(-LIGHTNING_JITTER, LIGHTNING_JITTER);
		const float b = zoxRand::Range(-LIGHTNING_JITTER, LIGHTNING_JITTER);
		translation += side.GetRow(0) * a + side.GetRow(2) * b;
	}
	matrix.SetTranslation(translation);
	// Only the three axis rows shrink; the translation stays in world units.
	for (int row = 0; row < 3; ++row) {
		ScaleRow(matrix, row, EDGE_SCALE);
	}
	return matrix;
}

zoxTrailEdge* zoxTrail::AddEdge(const zoxMatrix& matrix) {
	zoxTrailEdge* edge = nullptr;
	if (g_cTrailEdgePool.Length() > 0) {
		const uint32_t last = g_cTrailEdgePool.Length() - 1;
		edge = g_cTrailEdgePool[last];
		g_cTrailEdgePool.SetLength(last);
		// A fresh id: saved references name objects by id.
		edge->m_iObjectId = zoxGameObject::NextId();
		zoxLinklist<zoxGameObject>& head = zoxGameObjectHelper::Get()->GameObjects();
		edge->m_link.Remove();
		// The qualifier is needed because the edge's own m_link, which belongs to the trail's
		// list, hides the base class link for the game object list.
		edge->zoxGameObject::m_link.AddToList(*head.PrevNode());
	} else {
		edge = static_cast<zoxTrailEdge*>(zoxTrailEdge::Create());
	}
	if (edge == nullptr) {
		return nullptr;
	}
	zoxTrailPoolStats();

	m_idleTicks = 0.0f;
	// A pooled edge still carries values from its last use, so they are overwritten here. Without
	// a definition the edge starts at age 0, already spent.
	edge->m_age = m_pInfo != nullptr ? m_pInfo->edgeTime : 0.0f;
	edge->m_vOrigin = matrix.GetTranslation();
	if ((m_flags & FLAG_SCREEN_ALIGNED) != 0) {
		edge->m_vScale = matrix.ExtractScale();
	} else {
		edge->m_matrix = matrix;
	}
	edge->m_texCoord = 0.0f;
	edge->m_segmentLength = 0.0f;
	// Must be read before the new edge is linked, or Newest would return the new edge itself.
	zoxTrailEdge* previous = Newest();
	edge->m_link.AddToList(*m_edges.PrevNode());
	edge->m_pTrail = this;
	edge->Spawn();

	if (previous != nullptr) {
		previous->m_segmentLength = previous->m_vOrigin.Distance(edge->m_vOrigin);
		m_totalLength += previous->m_segmentLength;
	}
	const uint8_t textureType = m_pInfo != nullptr ? m_pInfo->textureType : 0;
	if (textureType == 0 || textureType == 2) {
		// Stretched mode: the whole ribbon spans 0 to 1, so every edge is recomputed whenever one
		// is added. With segments of 30 and 10 the total is 40, and the three edges get 0, 0.75
		// and 1. A total of zero is skipped to avoid dividing by it.
		if (m_totalLength > 0.0f) {
			float walked = 0.0f;
			for (zoxLinklist<zoxTrailEdge>* node = m_edges.NextNode(); node != &m_edges; node = node->NextNode()) {
				zoxTrailEdge* each = node->Owner();
				each->m_texCoord = walked / m_totalLength;
				walked += each->m_segmentLength;
			}
		}
	} else {
		// Tiled mode: only the new edge gets a coordinate and older ones keep theirs, so the
		// texture does not slide. Starting from 0, segments of 100 and 50 give 0, 0.5 and 0.75.
		if (previous != nullptr) {
			m_texAccum += previous->m_segmentLength / TILE_LENGTH;
		}
		edge->m_texCoord = m_texAccum;
	}
	edge->m_ageInterpolant.Reset();
	return edge;
}

void zoxTrail::Update() {
	if (RemoveRequested() || (m_flags & FLAG_RETRACTING) != 0) {
		return;
	}
	const bool forward = (m_flags & FLAG_FORWARD_PROPAGATING) != 0;
	if (forward) {
		m_idleTicks += 1.0f;
		if (m_idleTicks > JOIN_IDLE_TICKS && m_pInfo != nullptr && m_life < m_pInfo->timeToFadeOut) {
			m_life = m_pInfo->timeToFadeOut;
		}
	}
	m_life -= 1.0f;
	bool allSpent = true;
	for (zoxLinklist<zoxTrailEdge>* node = m_edges.NextNode(); node != &m_edges; node = node->NextNode()) {
		zoxTrailEdge* edge = node->Owner();
		// Once life runs out, edges still ageing jump to SPENT_AGE and count as spent in this same
		// pass. Edges already between 0 and SPENT_AGE are left to finish, and hold back the
		// trail's removal until they do.
		if (m_life <= 0.0f && edge->m_age > 0.0f) {
			edge->m_age = SPENT_AGE;
		}
		allSpent = allSpent && edge->m_age <= SPENT_AGE;
	}
	zoxTrailOwner* owner = m_pOwner.Get();
	// Having no live edges is not enough to end a trail: a new one is empty too, and stays as long
	// as it has life and a living owner.
	if (m_edges.IsListEmpty() || allSpent) {
		if (m_life <= 0.0f || owner == nullptr || owner->TrailObject().RemoveRequested()) {
			Remove();
			return;
		}
	}
	if (forward || m_life <= 0.0f || (m_flags & FLAG_OWNER_REMOVED) != 0 || owner == nullptr) {
		return;
	}
	m_edgeTimer += 1.0f;
	if (m_edgeTimer >= 1.0f) {
		m_edgeTimer = 0.0f;
		AddEdge(GetOrientationMatrixFrom(owner, false));
		// Checked after AddEdge so that an owner on its way out still gets a last edge at its
		// final place; the flag then stops any further ones.
		if (owner->TrailObject().RemoveRequested()) {
			m_flags |= FLAG_OWNER_REMOVED;
		}
	}
}

void zoxTrail::ForwardPropagate() {
	bool anyTarget = false;
	float total = 0.0f;
	for (zoxLinklist<zoxTrailEdge>* node = m_edges.NextNode(); node != &m_edges; node = node->NextNode()) {
		zoxTrailEdge* edge = node->Owner();
		if (edge->GetTarget() != nullptr) {
			// Set before the edge follows its target, so life is refilled once more even on the
			// pass in which the last target is dropped.
			anyTarget = true;
			edge->ForwardPropagate(this);
		}
		// Going from oldest to newest, the previous edge has already moved, so the distance is
		// taken between two up-to-date places. The total is rebuilt from zero rather than
		// adjusted.
		if (zoxTrailEdge* previous = Previous(edge)) {
			previous->m_segmentLength = previous->m_vOrigin.Distance(edge->m_vOrigin);
			total += previous->m_segmentLength;
		}
	}
	m_totalLength = total;
	if (anyTarget && m_pInfo != nullptr) {
		m_life = m_pInfo->totalTime;
	}
}

void zoxTrail::Remove() {
	while (!m_edges.IsListEmpty()) {
		zoxLinklist<zoxTrailEdge>* node = m_edges.NextNode();
		node->Owner()->Remove();
		// Unlinking here makes the loop advance even if the edge's Remove has left it in the list.
		node->Remove();
	}
	m_pOwner = nullptr;
	zoxGameObject::Remove();
}

void zoxTrail::OnRemove() {
	m_ownerLink.Remove();
	m_managerLink.Remove();
	zoxGameObject::OnRemove();
}

bool zoxTrail::OnCleanup() {
	g_cTrailPool.Set(this);
	zoxTrailPoolStats();
	return false;
}

void zoxTrail::Serialize(zoxArchive& archive) {
	zoxGameObject::Serialize(archive);
	archive.AddString(m_pInfo != nullptr ? m_pInfo->name.c_str() : "");
	archive.AddValue(m_life);
	archive.AddValue(m_edgeTimer);
	archive.AddValue(m_flags);
	archive.AddValue(m_totalLength);
	archive.AddValue(m_texAccum);
	archive.AddValue(m_idleTicks);
	archive <<= m_pOwner;
	zoxArchive edges;
	edges.Init();
	// Ids are written from oldest to newest, in a nested archive of their own.
	for (zoxLinklist<zoxTrailEdge>* node = m_edges.NextNode(); node != &m_edges; node = node->NextNode()) {
		edges.AddValue(node->Owner()->ObjectId());
	}
	archive.AddArchive(edges);
}

void zoxTrail::Deserialize(zoxArchive& archive) {
	zoxGameObject::Deserialize(archive);
	const char* name = archive.NextString();
	archive.NextValue(m_life);
	archive.NextValue(m_edgeTimer);
	archive.NextValue(m_flags);
	archive.NextValue(m_totalLength);
	archive.NextValue(m_texAccum);
	archive.NextValue(m_idleTicks);
	// The definition is saved by name and looked up again, so the pointer is never stored.
	m_pInfo = zoxGame::cTrailManager->Load(zoxStr(name != nullptr ? name : ""));
	m_pOwner = nullptr;
	m_pOwner >>= archive;
	zoxArchive edges;
	if (archive.OpenNextChunk(edges) == ARCHIVE_OK) {
		// The edge list is not rebuilt here; the ids are handed to the manager together with this
		// trail.
		zoxGame::cTrailManager->AddEdgeTrailListForDeserialization(this, edges);
	}
}
