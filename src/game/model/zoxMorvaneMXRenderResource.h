#pragma once
/*
  zoxMorvaneMXRenderResource: one loaded model file (".mx", or ".mxa" with
  vertex-animation frames), shared by every object that shows the model
  through counted references: its groups of textured triangles in CPU
  memory and in device buffers, its texture animations, its weapon fire
  points and its spot effects with their run-time states.

  Life: the creator (game thread, or the menus on the main thread) makes it
  with a file name, takes a reference and calls GameThreadInit, which,
  while the device is up, reads the file (zoxMorvaneMXFile::Read) and has
  its textures read and decoded there, on the creator's thread; OnRHIInit
  then builds the groups and buffers from that read on the main thread,
  opening no file. A file that cannot be opened, is not ours or is damaged
  leaves the resource empty (m_bLoaded false) with a warning naming the
  file: it draws nothing and its users keep working with it. OnRHIInit
  with nothing read before it (a model made before the device came up, a
  device restart) reads the file itself.

  Device restart: OnRHIRelease drops the buffers, the frames, the fire
  points and the spot effects but keeps the groups, sections, textures,
  vertices, texture animations and the spot-effect states; the next
  OnRHIInit reads the file again into the same structure (the textures are
  kept, not loaded again). A file whose structure changed in between is
  refused with a warning and the resource stays released.

  Vertex animation (Animate, AnimateVertexGroup) blends two frames into the
  group's second vertex buffer, which only animated drawing uses.

  Spot effects (zoxMorvaneMXRenderResourceSpotFx.cpp): InitSpotFx builds one
  state per spot effect once the model is loaded; the objects that show the
  model tick them (Update, ProcessSpotFx) and the bike adds its afterburner
  flames (DoAfterBurnerEffect).

  m_renderFlags: bit 4 the model takes part in per-vertex lighting, bit 7
  its spot and afterburner effects are suppressed, bit 10 the scene's
  lighting arrays are initialised. Saved with the resource.

  Threads: the first read on the creator's thread (GameThreadInit); the
  reads of a device restart, buffers, vertex animation, OnFilterChange and
  the last release on the main thread; spot effects, fire points,
  m_renderFlags and the archive operators on the game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/model/zoxMorvaneMXFile.h"
#include "game/level/zoxMorvanePolyAnim.h"
#include "geometry/zoxBound.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHIBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class zoxArchive;
class zoxMatrix;
class zoxMorvaneObject;
class zoxQuat;

// One textured run of a list's triangles.
struct mxGroupSection_s {
	mxGroupSection_s();
	~mxGroupSection_s();
	mxGroupSection_s(const mxGroupSection_s&) = delete;
	mxGroupSection_s& operator=(const mxGroupSection_s&) = delete;

	// Follows r_nearestFiltering: clamp mode 1, filter mode 2 (nearest) or 4.
	// Main thread.
	void OnFilterChange(bool& nearest);

	uint32_t firstIndex = 0;
	uint32_t indexCount = 0;
	zoxTexturePtr texture;
	// Bit 0: translucent.
	uint32_t flags = 0;
	zoxSelfRegisteringDelegate<mxGroupSection_s, bool&> filterDelegate;
};

// One list of a group: its sections and its texture animations.
struct mxTextureGroupList_s {
	zoxStaticArray<mxGroupSection_s> textureGroup;
	zoxStaticArray<zoxMorvanePolyAnim> polyAnims;
};

struct mxLightSum_s {
	int32_t r = 0, g = 0, b = 0;
};

// One group of the model.
struct mxGroup_s {
	zoxStaticArray<mxTextureGroupList_s> texGroupList;
	zoxRefCountPtr<zoxRHIBuffer> vertexBuffer;
	zoxRefCountPtr<zoxRHIBuffer> indexBuffer;
	zoxRefCountPtr<zoxRHIBuffer> animVertexBuffer;
	zoxStaticArray<zoxArray<mxaVertex_s>> frames;
	zoxArray<mxVtx_s> vertices{64};
	// Filled and read by the scene's per-vertex lighting.
	zoxStaticArray<mxLightSum_s> lighting[2];
	uint32_t groupIndex = 0;
	// Bit 0: sections of the last list may be translucent.
	uint32_t renderFlags = 0;
};

class zoxMorvaneMXRenderResource : public zoxRenderResourceRefCounted<zoxRenderResource> {
public:
	static constexpr uint32_t RENDER_VERTEX_LIGHTING = 1u << 4;
	static constexpr uint32_t RENDER_SUPPRESS_SPOTFX = 1u << 7;
	static constexpr uint32_t RENDER_LIGHTING_READY = 1u << 10;

	// Spot-effect types with fixed meanings.
	static constexpr uint16_t SPOTFX_PRIMARY_WEAPON = 8;
	static constexpr uint16_t SPOTFX_SECONDARY_WEAPON = 9;
	static constexpr uint16_t SPOTFX_SOUND = 17;
	// The spawn flags of weapon effects.
	static constexpr uint16_t WEAPON_SPAWN_FLAGS = 160;

	// The run-time state of one spot effect.
	struct spotFxInfo_s {
		static constexpr uint32_t STATE_OFF = 0;
		static constexpr uint32_t STATE_ON = 1;
		static constexpr uint32_t STATE_DELAY = 2;
		uint32_t state = 0;
		// Ticks left in the phase.
		float timer = 0.0f;
	};

	// {attribute, element kind, offset}: position, texture coordinates,
	// colour, normal of the 36-byte mxVtx_s.
	static const rhiVertexLayoutInfo_t g_vertexLayout[4];

	explicit zoxMorvaneMXRenderResource(const char* fileName);
	~zoxMorvaneMXRenderResource() override;

	// Creator's thread: reads the file and its textures while the device is
	// up, then registers.
	void GameThreadInit() override;
	void OnRHIInit() override;
	void OnRHIRelease() override;

	// Main thread. Blends frames a and b (past the last, or negative: the
	// last) of every group by t.
	void Animate(int a, int b, float t);
	// Main thread. Blends frame floor(x) modulo the frame count and the one
	// after it by the fraction of x.
	void Animate(float x);
	void AnimateVertexGroup(mxGroup_s& group, uint32_t frameA, uint32_t frameB, float t);
	// The frames of the animated groups (0 when not animated).
	uint32_t FrameCount() const;

	// Spot effects (game thread).
	void InitSpotFx();
	void Update(zoxMorvaneObject* owner);
	void ProcessSpotFx(zoxMorvaneObject* owner, const zoxMatrix& matrix, const zoxVec3& origin);
	void DoAfterBurnerEffect(const zoxMatrix& matrix, const zoxVec3& origin, uint32_t group);
	void EffectFirePrimary(const mxSpotFx_s& fx, zoxMorvaneObject* owner, const zoxVec3& position,
		const zoxQuat& rotation);
	void EffectFireSecondary(const mxSpotFx_s& fx, zoxMorvaneObject* owner, const zoxVec3& position,
		const zoxQuat& rotation);

	zoxStr m_fileName;
	bool m_bLoaded = false;
	bool m_bAnimated = false;
	zoxStaticArray<mxGroup_s> m_groups;
	zoxArray<mxFirePoint_s> m_firePoints;
	zoxArray<mxSpotFx_s> m_spotFx;
	zoxArray<spotFxInfo_s> m_spotFxInfo;
	zoxBound m_bounds;
	uint32_t m_renderFlags = 0;
	zoxStaticArray<zoxArray<uint16_t>> m_animSequences;

private:
	// One read of the file, made by GameThreadInit (or OnRHIInit) and put
	// into the resource by OnRHIInit.
	struct read_s {
		mxFileContents_s file;
		// Whether the sections were already there (a device restart).
		bool secondRead = false;
		// A first read's textures, section after section in file order.
		std::vector<zoxTexturePtr> sectionTextures;
	};
	enum readAhead_e : uint8_t { READ_NONE, READ_READY, READ_FAILED };

	// Reads the file; false, with the warning given, when it cannot be used.
	bool ReadFile(read_s& read);
	// Sections (first read), then Apply.
	void Build(read_s& read);
	// Puts a read file into the resource; false when a second read finds
	// another structure than the first.
	bool Apply(mxFileContents_s& file, bool secondRead);
	// Whether the spot effects may run this tick (step 1 of a tick).
	bool SpotFxReady();
	// World position, direction and up of a spot effect.
	void SpotFxPlacement(const mxSpotFx_s& fx, const zoxMatrix& matrix, const zoxVec3& origin, zoxVec3& position,
		zoxQuat& rotation) const;

	// What GameThreadInit read for the first OnRHIInit. Written before the
	// render command that runs OnRHIInit is recorded.
	std::unique_ptr<read_s> m_pRead;
	readAhead_e m_readAhead = READ_NONE;
};

using zoxMorvaneMXRenderResourcePtr =
	zoxRefCountPtr<zoxMorvaneMXRenderResource, zoxRenderResourceRefAdaptor<zoxMorvaneMXRenderResource>>;

// Saves the file name, the render flags, the spot effects and their states.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneMXRenderResource& resource);
// Restores what the writer saved over a resource read from its file; false
// when the archive is damaged (what was read so far stays).
bool operator>>=(zoxMorvaneMXRenderResource& resource, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, const mxSpotFx_s& fx);
bool operator>>=(mxSpotFx_s& fx, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, const zoxMorvaneMXRenderResource::spotFxInfo_s& info);
bool operator>>=(zoxMorvaneMXRenderResource::spotFxInfo_s& info, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, const mxFirePoint_s& point);
bool operator>>=(mxFirePoint_s& point, zoxArchive& archive);
