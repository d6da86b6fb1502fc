#pragma once
/*
  zoxMorvaneWater: a flat rectangular water surface placed in a level group.
  One object per record of the level's water file ("levels/<name>/<name>.wat"),
  made by zoxMorvaneLevel::LoadWater, which keeps it (not owning it) in slot
  m_index of m_pWaterObjectActors; the game's object list owns it.

  - The surface is a grid of nodes 32 units apart, m_nXVerts along x and
    m_nYVerts along y, centred on the origin; border nodes are fixed. Each
    pair of neighbouring nodes is joined by a spring; a spring between two
    nodes neither of which is on the last row or column is listed twice, so
    it pulls twice as hard.
  - Fill and Drain move the surface height m_fLevel towards m_fFullLevel or
    m_fEmptyLevel by the per-tick speeds; arriving applies the fill-done or
    drain-done trigger mod (0xFFFF: none).
  - Collide pushes the nodes under a crossing point (a splash); the springs
    spread it and damp it until no spring is longer than the dead zone, when
    the surface is settled again and costs nothing more. The simulation only
    runs while the water's group is seen by a local player.
  - Every tick writes the group's waterHeight (the surface plus 32).

  Drawing (zoxMorvaneWaterRender.h): two counted GPU buffers, each holding a
  counted reference back to the water; Remove breaks that cycle.

  The file (little-endian, "QMLD" version 1, the data files' y-up axes,
  speeds and damage per second) is read by the pure zoxMorvaneWaterFile::Read,
  shared with the fuzz target and the tests.

  Threads: game thread, except what the render header says.
*/
#include "core/zoxInterpolant.h"
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/entities/zoxMorvaneWaterRender.h"
#include "game/framework/zoxMorvaneObject.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstddef>
#include <cstdint>

class zoxMorvaneLevel;
class zoxRenderCommandBase;
class zoxRenderView;

struct waterNode_s {
	zoxVec3 displacement;  // from the rest position
	zoxVec3 velocity;
	zoxVec3 lastForce;
	zoxVec3 force;
	bool fixed = false;
	// Registered only for nodes that move; drawing reads its blended value.
	zoxInterpolant<zoxVec3> interpolant;
};

struct waterSpring_s {
	waterNode_s* a = nullptr;
	waterNode_s* b = nullptr;
};

// One water record of the file as the level uses it: engine axes, speeds
// and damage per tick.
struct waterRecord_s {
	int32_t group = 0;
	zoxVec3 origin;
	float width = 0.0f;
	float depth = 0.0f;
	float uvMin[2] = {0.0f, 0.0f};
	float uvMax[2] = {0.0f, 0.0f};
	zoxColor color{0, 0, 0, 255};
	float fullLevel = 0.0f;
	float emptyLevel = 0.0f;
	float fillSpeed = 0.0f;
	float drainSpeed = 0.0f;
	float reserved = 0.0f;
	uint32_t dwReserved = 0;
	uint16_t fillDoneMod = 0xFFFF;
	uint16_t drainDoneMod = 0xFFFF;
	float damage = 0.0f;
};

// A group's own water data.
struct waterGroupRecord_s {
	int32_t waterType = 0;
	zoxColor color{0, 0, 0, 255};
};

struct waterFile_s {
	zoxStr textureName;
	zoxArray<waterGroupRecord_s> groups;
	zoxArray<waterRecord_s> waters;
};

enum waterFileResult_e {
	WATER_OK,
	// Not a water file of this version: another magic or version.
	WATER_INCOMPATIBLE,
	// Ours, but cut short, holding a surface that cannot be built, a group
	// beyond the file's group records or a value against the rules of
	// zoxMorvaneFieldCheck; the error names the file, the record and the field.
	WATER_DAMAGED,
};

namespace zoxMorvaneWaterFile {
inline constexpr uint32_t VERSION = 1;
inline constexpr size_t GROUP_RECORD_SIZE = 6;
inline constexpr size_t WATER_RECORD_SIZE = 72;
// The level files' seconds-to-ticks factor (3600 / 71).
inline constexpr float SECONDS_TO_TICKS = 50.704227f;
// Indices are 16 bits wide.
inline constexpr uint32_t MAX_NODES = 65536;

// The grid's node count along an extent: one per 32 units and one more.
uint32_t NodesAlong(float extent);

// Reads the header, the texture name and the group records, and unless
// groupsOnly the water records too. Pure: bytes in, records or error out.
waterFileResult_e Read(const uint8_t* data, size_t size, const char* fileName, bool groupsOnly, waterFile_s& file,
	zoxStr& error);
}

class zoxMorvaneWater : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneWater)

public:
	static constexpr float NODE_SPACING = 32.0f;
	static constexpr uint16_t NO_MOD = 0xFFFF;

	enum state_e : int32_t { STATE_STILL = 0, STATE_DRAINING = 1, STATE_FILLING = 2 };

	zoxMorvaneWater();
	~zoxMorvaneWater() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Remove() override;
	void Spawn() override;
	void InitTransientData() override;
	void UpdateBoundingBox() override;

	// Takes one record of the file; texturePath becomes m_textureName.
	void ReadFromFile(const waterRecord_s& record, const zoxStr& texturePath);
	void Fill() { m_state = STATE_FILLING; }
	void Drain() { m_state = STATE_DRAINING; }
	// The level's water (zoxMorvaneWaterPlacement.cpp). The wat file at
	// path, as zoxMorvaneLevel::LoadWater; then the walks of CollideWater
	// and InWater over the volumes among a group's objects, in list order.
	static bool LoadLevelWater(zoxMorvaneLevel& level, const zoxStr& path, bool reloadOnly);
	static bool CollideGroupWater(zoxLinklist<zoxMorvaneObject>& objects, const zoxVec3& start, const zoxVec3& delta,
		zoxVec3& hitPoint, float speed);
	static bool GroupInWater(const zoxLinklist<zoxMorvaneObject>& objects, const zoxVec3& point, float* damage);
	// The segment start..start + delta against the surface; hitPoint gets
	// the crossing. A speed above 0 splashes.
	bool Collide(const zoxVec3& start, const zoxVec3& delta, zoxVec3& hitPoint, float speed);
	// Rest position of node (x, y) relative to the origin.
	zoxVec3 GetVertexFromXY(uint32_t x, uint32_t y) const;
	void ConstructSprings();

	// Drawing (zoxMorvaneWaterRender.cpp).
	void CreateRHIResources();
	// The command that draws this water for the view, built in the current
	// frame arena; null where nothing is to be recorded (shutting down).
	zoxRenderCommandBase* GenerateDeferredRenderCommand(const zoxRenderView& view);

	waterNode_s& Node(uint32_t x, uint32_t y) { return m_nodes[static_cast<uint64_t>(x) * m_nYVerts + y]; }
	const waterNode_s& Node(uint32_t x, uint32_t y) const { return m_nodes[static_cast<uint64_t>(x) * m_nYVerts + y]; }
	// The surface height of the origin's column (origin z + m_fLevel).
	float SurfaceHeight() const { return m_vOrigin.z + m_fLevel; }

	zoxWaterVertexBufferPtr m_pVertexBuffer;
	zoxWaterIndexBufferPtr m_pIndexBuffer;
	zoxTexturePtr m_pTexture;
	float m_fLevel = 0.0f;
	int32_t m_state = STATE_STILL;
	float m_fWidth = 0.0f;
	float m_fDepth = 0.0f;
	float m_uvMin[2] = {0.0f, 0.0f};
	float m_uvMax[2] = {0.0f, 0.0f};
	float m_uvScale[2] = {0.0f, 0.0f};
	uint32_t m_nXVerts = 0;
	uint32_t m_nYVerts = 0;
	zoxColor m_color{0, 0, 0, 255};
	float m_fFullLevel = 0.0f;
	float m_fEmptyLevel = 0.0f;
	float m_fFillSpeed = 0.0f;
	float m_fDrainSpeed = 0.0f;
	float m_fReserved = 0.0f;
	uint32_t m_dwReserved = 0;
	uint16_t m_fillDoneMod = NO_MOD;
	uint16_t m_drainDoneMod = NO_MOD;
	float m_fDamage = 0.0f;
	zoxStr m_textureName;
	bool m_bSettled = true;
	uint32_t m_index = 0;
	zoxStaticArray<waterNode_s> m_nodes;
	zoxStaticArray<waterSpring_s> m_springs;

private:
	void Simulate();
	void ApplyMod(uint16_t mod);
	bool GroupSeen() const;
	void UnregisterInterpolants();
};
