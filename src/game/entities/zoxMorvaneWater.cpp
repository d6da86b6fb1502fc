// The level's water volumes: the object's filling, draining, springs and
// splashes, its saving. The level loads the water file and answers the water
// queries through zoxMorvaneWaterPlacement.cpp.
#include "game/entities/zoxMorvaneWater.h"

#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "core/zoxStatManager.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMath.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxTextureManager.h"

#include <algorithm>
#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneWater, zoxMorvaneObject)

namespace {

// Springs shorter than this (squared) neither pull nor keep the surface awake.
constexpr float DEAD_ZONE_SQUARED = 0.45f;
// Force per unit of difference between two neighbours' displacements: a difference of 2 pulls with
// 1.85.
constexpr float SPRING_STIFFNESS = 0.925f;
constexpr float SPRING_DAMPING = 0.00001f;
// One simulation pass adds force times this to the velocity, then velocity times VELOCITY_STEP to
// the displacement. Both are per pass, not per second, so another tick rate changes how the waves
// look.
constexpr float FORCE_STEP = 0.05f;
constexpr float VELOCITY_STEP = 0.25f;
// The share of its displacement that a node loses in each pass: 100 units become 99.5.
constexpr float RETURN_RATE = 0.005f;
constexpr float MAX_DISPLACEMENT = 500.0f;
// The group's water height stands this far above the surface.
constexpr float GROUP_HEIGHT_OFFSET = 32.0f;
// The box reaches this far above and below the surface.
constexpr float BOX_MARGIN = 10.0f;

zoxStatPerformanceTimer& StatTimerWater() {
	// Made on the first call and never deleted, so the stat group is not looked up before the
	// program first needs it.
	static zoxStatPerformanceTimer* timer =
		new zoxStatPerformanceTimer("Dynamic Water Time", *zoxStatManager::GetProgramGroup("gamecore"));
	return *timer;
}

}

zoxMorvaneWater::zoxMorvaneWater() = default;

// The level's slot goes with the volume: its events and the scene's water
// pass find the slot empty.
zoxMorvaneWater::~zoxMorvaneWater() {
	// Each interpolant was registered with the address of a displacement inside m_nodes, so this
	// must happen before the array is destroyed.
	UnregisterInterpolants();
	zoxMorvaneLevel::ForgetSlottedObject(this);
}

// Life ---------------------------------------------------------------------------

void zoxMorvaneWater::ReadFromFile(const waterRecord_s& record, const zoxStr& texturePath) {
	// A negative group becomes the largest unsigned value, which fails the range tests in Tick and
	// GroupSeen: such water writes no group height and is neither simulated nor hit.
	m_dwGroup = record.group < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(record.group);
	m_vOrigin = record.origin;
	m_fWidth = record.width;
	m_fDepth = record.depth;
	m_uvMin[0] = record.uvMin[0];
	m_uvMin[1] = record.uvMin[1];
	m_uvMax[0] = record.uvMax[0];
	m_uvMax[1] = record.uvMax[1];
	m_color = record.color;
	m_fFullLevel = record.fullLevel;
	m_fEmptyLevel = record.emptyLevel;
	m_fFillSpeed = record.fillSpeed;
	m_fDrainSpeed = record.drainSpeed;
	m_fReserved = record.reserved;
	m_dwReserved = record.dwReserved;
	m_fillDoneMod = record.fillDoneMod;
	m_drainDoneMod = record.drainDoneMod;
	m_fDamage = record.damage;
	m_textureName = texturePath;
}

void zoxMorvaneWater::Spawn() {
	// The surface starts at the origin's height, whatever the full and empty levels are.
	m_fLevel = 0.0f;
	m_state = STATE_STILL;
	// The node counts must be set before ConstructSprings, UpdateBoundingBox and
	// CreateRHIResources run. An extent of 128 gives 5 nodes.
	m_nXVerts = zoxMorvaneWaterFile::NodesAlong(m_fWidth);
	m_nYVerts = zoxMorvaneWaterFile::NodesAlong(m_fDepth);
	m_uvScale[0] = m_uvMax[0] - m_uvMin[0];
	m_uvScale[1] = m_uvMax[1] - m_uvMin[1];
	m_bSettled = true;
	ConstructSprings();
	UpdateBoundingBox();
	CreateRHIResources();
	zoxMorvaneObject::Spawn();
}

void zoxMorvaneWater::ConstructSprings() {
	// Must come before Init replaces the nodes whose displacements are registered.
	UnregisterInterpolants();
	const uint64_t count = static_cast<uint64_t>(m_nXVerts) * m_nYVerts;
	m_nodes.Init(count);
	// Four per node is an upper bound. A 3 x 3 grid gets 36 slots but fills 20; the rest keep null
	// ends, which Simulate skips. The filled ones point into m_nodes, so that array must not be
	// resized without building the springs again.
	m_springs.Init(4 * count);
	uint64_t spring = 0;
	const auto join = [&](waterNode_s& a, waterNode_s& b) {
		m_springs[spring].a = &a;
		m_springs[spring].b = &b;
		++spring;
	};
	for (uint32_t i = 0; i < m_nXVerts; ++i) {
		for (uint32_t j = 0; j < m_nYVerts; ++j) {
			waterNode_s& n = Node(i, j);
			// A grid with fewer than three nodes along either axis is all border, so its surface
			// never moves.
			const bool border = i == 0 || i == m_nXVerts - 1 || j == 0 || j == m_nYVerts - 1;
			n.fixed = border;
			if (!border) {
				n.interpolant.Register(&n.displacement);
			}
			const bool down = j < m_nYVerts - 1;
			const bool across = i < m_nXVerts - 1;
			if (down) {
				join(n, Node(i, j + 1));
			}
			if (across) {
				join(n, Node(i + 1, j));
			}
			// Inner springs act twice: the same pairs again, not diagonals.
			if (down && across) {
				join(n, Node(i, j + 1));
				join(n, Node(i + 1, j));
			}
		}
	}
}

void zoxMorvaneWater::UnregisterInterpolants() {
	for (waterNode_s& node : m_nodes) {
		node.interpolant.Unregister();
	}
}

zoxVec3 zoxMorvaneWater::GetVertexFromXY(uint32_t x, uint32_t y) const {
	zoxAssert(x < m_nXVerts);
	zoxAssert(y < m_nYVerts);
	// Formed in the files' axes (x, height, y) and turned into the engine's.
	const zoxVec3 file(NODE_SPACING * static_cast<float>(x) - 16.0f * static_cast<float>(m_nXVerts - 1), 0.0f,
		NODE_SPACING * static_cast<float>(y) - 16.0f * static_cast<float>(m_nYVerts - 1));
	// The grid is centred: with 5 nodes along x the offsets run from -64 to 64, 16 being half the
	// node spacing.
	return zoxMorvaneGame::ConvertToZoxMatrix().TransformPoint(file);
}

void zoxMorvaneWater::UpdateBoundingBox() {
	zoxBound box;
	if (m_nXVerts != 0 && m_nYVerts != 0) {
		// The grid is a rectangle: its corner nodes hold every extreme.
		box.AddPoint(GetVertexFromXY(0, 0));
		box.AddPoint(GetVertexFromXY(m_nXVerts - 1, m_nYVerts - 1));
	}
	box += m_vOrigin;
	// Only the height limits move with the level: at level 50 the lower one shifts by 40 and the
	// upper by 60. Whoever changes m_fLevel has to call this again.
	box.m_vMin.z += m_fLevel - BOX_MARGIN;
	box.m_vMax.z += m_fLevel + BOX_MARGIN;
	m_bounds = box;
}

void zoxMorvaneWater::Remove() {
	// The buffers hold the water: letting go of it breaks the cycle.
	if (m_pVertexBuffer.IsValid()) {
		m_pVertexBuffer->m_pOwner = nullptr;
	}
	if (m_pIndexBuffer.IsValid()) {
		m_pIndexBuffer->m_pOwner = nullptr;
	}
	UnregisterInterpolants();
	m_pTexture = nullptr;
	m_pVertexBuffer = nullptr;
	m_pIndexBuffer = nullptr;
	zoxMorvaneObject::Remove();
}

void zoxMorvaneWater::InitTransientData() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if ((m_dwFlags & FLAG_RESTORED) && level) {
		// The index comes from the save, so it is bounded before the loop below may grow the slot
		// array to reach it.
		if (m_index >= zoxMorvaneGame::MAX_RESTORED_SLOT) {
			zoxPlatform::Warn("zoxMorvaneWater: saved slot %u out of range, not put back\n", m_index);
		} else {
			// The level's restore has sized the slots; a save that did not is grown.
			while (level->m_pWaterObjectActors.Length() <= m_index) {
				// With 2 slots and index 4 this adds three empty ones; the last is then filled
				// with this volume.
				level->m_pWaterObjectActors.Add(nullptr);
			}
			level->m_pWaterObjectActors[m_index] = this;
		}
	}
	zoxMorvaneObject::InitTransientData();
}

// Ticking ------------------------------------------------------------------------

bool zoxMorvaneWater::GroupSeen() const {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The range test comes first so that the visibility query only gets a group the level has.
	return level && m_dwGroup < level->GroupCount() && level->GroupVisibleToAnyLocalPlayer(m_dwGroup);
}

void zoxMorvaneWater::ApplyMod(uint16_t mod) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// NO_MOD means that nothing is to be applied and must not reach the lookup below as an index.
	if (mod == NO_MOD || !level) {
		return;
	}
	level->m_cTriggerMgr.ApplyTriggerMod(level->m_cTriggerMgr.Mod(mod));
}

void zoxMorvaneWater::Tick() {
	zoxMorvaneObject::Tick();
	StatTimerWater().StartTimer();
	if (m_state == STATE_FILLING) {
		m_fLevel += m_fFillSpeed;
		if (m_fLevel >= m_fFullLevel) {
			m_fLevel = m_fFullLevel;
			// Set before the mod is applied, so a mod that starts this water draining is not
			// overwritten, and the mod is applied once per arrival. At level 95, speed 10 and full
			// level 100, the step to 105 is cut back to 100.
			m_state = STATE_STILL;
			ApplyMod(m_fillDoneMod);
		}
		UpdateBoundingBox();
	} else if (m_state == STATE_DRAINING) {
		m_fLevel -= m_fDrainSpeed;
		if (m_fLevel <= m_fEmptyLevel) {
			m_fLevel = m_fEmptyLevel;
			m_state = STATE_STILL;
			ApplyMod(m_drainDoneMod);
		}
		UpdateBoundingBox();
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (level && m_dwGroup < level->GroupCount()) {
		// Written even while the water is still or unseen. If several volumes share a group, the
		// one that ticks last decides the height.
		level->Group(m_dwGroup).waterHeight = SurfaceHeight() + GROUP_HEIGHT_OFFSET;
	}
	// Unsettled water that nobody sees keeps its displacements and velocities and goes on from
	// there once its group is seen.
	if (!m_bSettled && GroupSeen()) {
		Simulate();
	}
	StatTimerWater().EndTimer();
}

void zoxMorvaneWater::Simulate() {
	for (waterNode_s& node : m_nodes) {
		// The springs add to the forces, so the last pass's sum has to be cleared first.
		node.force = zoxVec3();
	}
	bool settled = true;
	for (const waterSpring_s& spring : m_springs) {
		if (!spring.a || !spring.b) {
			continue;
		}
		// Displacements are compared, not positions: two neighbours raised by the same amount do
		// not pull on each other.
		const zoxVec3 d = spring.a->displacement - spring.b->displacement;
		const float squared = d.Dot(d);
		if (squared <= DEAD_ZONE_SQUARED) {
			continue;
		}
		const float length = zoxMath::Sqrt(squared);
		const float relative = (spring.a->velocity - spring.b->velocity).Dot(d);
		// The minus sign makes the spring pull its ends together. With a 2 units above b and equal
		// velocities, f is -1.85, so a is pushed down by 1.85 and b up by as much.
		const float f = -(relative / std::max(length, 1.0f) * SPRING_DAMPING + SPRING_STIFFNESS * length);
		const zoxVec3 push = d * (f / length);
		spring.a->force += push;
		spring.b->force -= push;
		settled = false;
	}
	// Decided from the state before this pass moves the nodes, so they still move once after the
	// last spring falls into the dead zone.
	m_bSettled = settled;
	for (waterNode_s& node : m_nodes) {
		if (node.fixed) {
			continue;
		}
		node.lastForce = node.force;
		// The velocity is updated first and the displacement uses the new value. From rest, a
		// force of -1.85 gives a velocity of -0.0925 and a move of about -0.023.
		node.velocity += node.force * FORCE_STEP;
		node.displacement += node.velocity * VELOCITY_STEP;
		node.displacement += (zoxVec3() - node.displacement) * RETURN_RATE;
		// A node stopped at the limit loses its velocity, or it would keep pressing outwards in
		// later passes.
		if (node.displacement.Clamp(MAX_DISPLACEMENT)) {
			node.velocity = zoxVec3();
		}
	}
}

// Collision ----------------------------------------------------------------------

bool zoxMorvaneWater::Collide(const zoxVec3& start, const zoxVec3& delta, zoxVec3& hitPoint, float speed) {
	// Nothing collides with water that no local player sees.
	if (!GroupSeen()) {
		return false;
	}
	// The test uses the flat surface height; waves do not shift the crossing.
	const float surface = SurfaceHeight();
	const zoxVec3 end = start + delta;
	const float above = start.z - surface;
	const float below = end.z - surface;
	// The last comparison rejects a segment lying in the surface, which would divide by zero
	// below. From 30 above to 10 below, the crossing is at 30 / 40, three quarters of the way.
	if (above >= 0.0f && below <= 0.0f && above > below) {
		hitPoint = start + (end - start) * ((start.z - surface) / (start.z - end.z));
	} else if (below >= 0.0f && above <= 0.0f && below > above) {
		hitPoint = end + (start - end) * ((end.z - surface) / (end.z - start.z));
	} else {
		return false;
	}
	// Picks the nearest node, since each cell reaches 16 units to both sides of its node. With 5
	// nodes, an offset of 0 gives floor(80 / 32) = 2, the middle one.
	const float fx = std::floor((16.0f * static_cast<float>(m_nXVerts) + (hitPoint.x - m_vOrigin.x)) / NODE_SPACING);
	const float fy = std::floor((16.0f * static_cast<float>(m_nYVerts) + (hitPoint.y - m_vOrigin.y)) / NODE_SPACING);
	// Written so that a NaN misses too.
	if (!(fx >= 0.0f && fx < static_cast<float>(m_nXVerts) && fy >= 0.0f && fy < static_cast<float>(m_nYVerts))) {
		return false;
	}
	// A speed of 0 makes this a pure query: the hit is reported and the surface stays as it is.
	if (speed == 0.0f) {
		return true;
	}
	// The smaller extent sets the size of the splash. For 256 x 512 at speed 64 it is 32 * 2 = 64;
	// speeds of 24 or less all give 24.
	float amount = std::min(m_fWidth, m_fDepth) * 0.125f * std::max(speed / 32.0f, 0.75f);
	if (start.z < hitPoint.z) {
		amount *= 0.75f;  // from below: the surface is pushed up
	} else {
		amount = -amount;
	}
	const int32_t ix = static_cast<int32_t>(fx);
	const int32_t iy = static_cast<int32_t>(fy);
	for (int32_t dx = -1; dx <= 1; ++dx) {
		for (int32_t dy = -1; dy <= 1; ++dy) {
			const int32_t x = ix + dx;
			const int32_t y = iy + dy;
			if (x < 0 || y < 0 || x >= static_cast<int32_t>(m_nXVerts) || y >= static_cast<int32_t>(m_nYVerts)) {
				continue;
			}
			waterNode_s& node = Node(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
			if (node.fixed) {
				continue;
			}
			// The centre takes it all, the sides half, the corners a quarter.
			const int32_t away = (dx != 0 ? 1 : 0) + (dy != 0 ? 1 : 0);
			// Added to what is there, so splashes in quick succession pile up until Simulate
			// clamps them.
			node.displacement.z += amount * (away == 0 ? 1.0f : (away == 1 ? 0.5f : 0.25f));
		}
	}
	m_bSettled = false;
	return true;
}

// Saving -------------------------------------------------------------------------

void zoxMorvaneWater::Serialize(zoxArchive& archive) {
	// The order and types of these values are the save layout: Deserialize must read them in the
	// same sequence.
	zoxMorvaneObject::Serialize(archive);
	archive.AddValue(m_fLevel);
	archive.AddValue(m_state);
	const float extents[2] = {m_fWidth, m_fDepth};
	archive.AddValue(extents);
	archive.AddValue(m_uvMin);
	archive.AddValue(m_uvMax);
	archive.AddValue(m_uvScale);
	archive.AddValue(m_nXVerts);
	archive.AddValue(m_nYVerts);
	archive.AddValue(m_color);
	archive.AddValue(m_fFullLevel);
	archive.AddValue(m_fEmptyLevel);
	archive.AddValue(m_fFillSpeed);
	archive.AddValue(m_fDrainSpeed);
	archive.AddValue(m_fReserved);
	archive.AddValue(m_dwReserved);
	archive.AddValue(m_fillDoneMod);
	archive.AddValue(m_drainDoneMod);
	archive.AddValue(m_fDamage);
	archive.AddString(m_textureName.c_str());
	archive.AddValue(static_cast<uint32_t>(m_bSettled ? 1 : 0));
	archive.AddValue(m_index);
}

void zoxMorvaneWater::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	archive.NextValue(m_fLevel);
	archive.NextValue(m_state);
	float extents[2] = {0.0f, 0.0f};
	// The extents are saved as one value of two floats and taken over only if that read succeeds.
	if (archive.NextValue(extents)) {
		m_fWidth = extents[0];
		m_fDepth = extents[1];
	}
	archive.NextValue(m_uvMin);
	archive.NextValue(m_uvMax);
	archive.NextValue(m_uvScale);
	archive.NextValue(m_nXVerts);
	archive.NextValue(m_nYVerts);
	archive.NextValue(m_color);
	archive.NextValue(m_fFullLevel);
	archive.NextValue(m_fEmptyLevel);
	archive.NextValue(m_fFillSpeed);
	archive.NextValue(m_fDrainSpeed);
	archive.NextValue(m_fReserved);
	archive.NextValue(m_dwReserved);
	archive.NextValue(m_fillDoneMod);
	archive.NextValue(m_drainDoneMod);
	archive.NextValue(m_fDamage);
	const char* texture = archive.NextString();
	m_textureName = texture ? texture : "";
	// Starts as 1, so a save without this value brings the water back settled.
	uint32_t settled = 1;
	archive.NextValue(settled);
	m_bSettled = settled == 1;
	archive.NextValue(m_index);
	// Multiplied in 64 bits: 65537 x 65536 would wrap to 65536 in 32 bits and pass the limit.
	const uint64_t nodes = static_cast<uint64_t>(m_nXVerts) * m_nYVerts;
	if (nodes == 0 || nodes > zoxMorvaneWaterFile::MAX_NODES) {
		// Only a damaged save gets here: a surface of one node keeps the rest working.
		zoxPlatform::Warn("zoxMorvaneWater: saved grid of %u x %u nodes refused\n", m_nXVerts, m_nYVerts);
		m_nXVerts = 1;
		m_nYVerts = 1;
	}
	// The surface comes back flat: the nodes are not saved.
	ConstructSprings();
	// Needs the restored level and the node counts as corrected above, so it cannot move ahead of
	// them.
	UpdateBoundingBox();
	CreateRHIResources();
	zoxRender::cCommands->FlushCommands();
}
