#pragma once
/*
  The model file (".mx", and ".mxa" with vertex-animation frames; version 2)
  as a pure function over its bytes: zoxMorvaneMXFile::Read turns one file
  into an mxFileContents_s (texture names, groups with their lists, sections,
  vertices and indices, frames, texture animations, fire points, spot
  effects), or answers an error naming the file and the field. The model's
  render resource runs it on the main thread inside OnRHIInit; the fuzz
  target and the tests run it directly.

  Damaged files are refused, never read or written beyond an array: a file
  that ends early, a group beyond 65536 vertices, a group without vertices or
  triangles, a triangle corner beyond the vertices read, a frame record that
  addresses a vertex beyond its group (record k of a section rewrites vertex
  base + 8 + k), more frame vertices than any model needs, a texture
  animation whose sequence or vertex lies outside the file's, and a vertex,
  normal, texture coordinate, fire point or spot effect against the rules of
  zoxMorvaneFieldCheck (a vertex at NaN or beyond the world, a time that is
  not one).

  What the reader fixes as the format says: positions, directions and normals
  in the engine's axes (the file's second and third coordinates exchanged),
  colours RGBA, times in ticks, texture numbers clamped to the table, sound
  names as sound shader paths, the triangle winding reversed.

  Texture sizes: the texture-coordinate correction needs each section's
  texture size in pixels; the caller answers it per section (without an
  answer every texture counts as 64 x 64).

  Threads: the caller's.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/level/zoxMorvaneMXV.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct spotFXInfo_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;

// A vertex of one animation frame.
struct mxaVertex_s {
	static constexpr uint32_t BLEND_POSITION = 1;
	static constexpr uint32_t BLEND_COLOR = 2;
	static constexpr uint32_t BLEND_TEXCOORDS = 4;

	mxVtx_s vertex;
	uint32_t animFlags = 0;
};

// A weapon muzzle of the model, in model space.
struct mxFirePoint_s {
	// Only animated models carry it in the file.
	uint16_t tag = 0xFFFF;
	uint16_t id = 0;
	zoxVec3 position;
	zoxVec3 direction;
	zoxVec3 up;
};

// A spot effect of the model: where, how often and what it emits.
struct mxSpotFx_s {
	// fxFlags: the weapon effect of the current on phase has been spawned.
	static constexpr uint32_t FX_WEAPON_SPAWNED = 2;

	uint16_t type = 0;
	uint16_t spare = 0;
	signed char primaryWeaponId = 0;
	signed char secondaryWeaponId = 0;
	zoxColor color;
	zoxVec3 position;
	zoxVec3 direction;
	zoxVec3 up;
	// Ticks; 0 or below: none.
	float startDelay = 0.0f;
	float onTime = 0.0f;
	// 0 or below: the effect stays on.
	float offTime = 0.0f;
	uint32_t soundHandle = 0;
	float soundVolume = 0.0f;
	float soundPitch = 0.0f;
	// "sounds/shaders/<name>.zsnd", or empty.
	zoxStr soundName;
	const spotFXInfo_s* definition = nullptr;
	const primaryWeaponInfo_s* primaryWeapon = nullptr;
	const secondaryWeaponInfo_s* secondaryWeapon = nullptr;
	uint32_t fxFlags = 0;
};

struct mxFileSection_s {
	uint32_t firstIndex = 0;
	uint32_t indexCount = 0;
	// Bit 0: translucent.
	uint32_t flags = 0;
	// Into the texture names, clamped.
	uint32_t textureIndex = 0;
};

struct mxFilePolyAnim_s {
	uint8_t reserved[32] = {};
	zoxMorvaneMXV::textureAnimRecord_s record;
};

struct mxFileList_s {
	uint32_t firstVertex = 0;
	std::vector<mxFileSection_s> sections;
	// Empty when the file gives the list no animations.
	std::vector<mxFilePolyAnim_s> polyAnims;
};

struct mxFileGroup_s {
	// Of the list read last, sign-extended.
	uint32_t renderFlags = 0;
	std::vector<mxFileList_s> lists;
	zoxArray<mxVtx_s> vertices;
	zoxArray<uint16_t> indices;
	// Per frame a copy of every vertex, rewritten where the file says.
	std::vector<zoxArray<mxaVertex_s>> frames;
};

struct mxFileContents_s {
	// At least one (an empty name when the file lists none).
	std::vector<zoxStr> textureNames;
	std::vector<mxFileGroup_s> groups;
	zoxBound bounds;
	// Frames were read (tag 2 and a count above 0).
	bool animated = false;
	uint32_t frameCount = 0;
	// Texture-animation sequences were read (tag not 2, count above 0).
	bool hasSequences = false;
	std::vector<zoxArray<uint16_t>> sequences;
	// The effects block was present.
	bool hasEffects = false;
	std::vector<mxFirePoint_s> firePoints;
	std::vector<mxSpotFx_s> spotFx;
};

enum mxResult_e {
	MX_OK = 0,
	// Another magic or version.
	MX_INCOMPATIBLE = 1,
	// Ours, but damaged; the error names the file and the field.
	MX_DAMAGED = 2,
};

class zoxMorvaneMXTextureSizes {
public:
	// The size in pixels of the texture of a section (its number in the file's
	// order of groups, lists and sections, and its clamped texture number).
	virtual void Size(uint32_t group, uint32_t list, uint32_t section, uint32_t textureIndex, int32_t& width,
		int32_t& height) = 0;

protected:
	~zoxMorvaneMXTextureSizes() = default;
};

namespace zoxMorvaneMXFile {

constexpr uint32_t VERSION = 2;
// The texture-coordinate correction of model faces, in texels.
constexpr float UV_SCALE = 0.53125f;
// Seconds in the file to game ticks.
constexpr float TICKS_PER_SECOND = 50.704227f;
// The loudest volume and highest pitch of a spot effect's sound, as times
// the sound's own.
constexpr float MAX_SOUND_SCALE = 16.0f;
// Frame vertices over all frames and groups: far above any model's, low
// enough that a damaged count cannot take the machine's memory.
constexpr uint64_t MAX_FRAME_VERTICES = 4u * 1024u * 1024u;

mxResult_e Read(const uint8_t* data, size_t size, const char* path, zoxMorvaneMXTextureSizes* sizes,
	mxFileContents_s& out, zoxStr& error);

// The folder a model's textures come from: the model's folder cut back to
// just before a "models" (or "Models") folder, then "textures"; a model in a
// single folder keeps it. "data/models/bikes/x.mx" gives "data/textures",
// "models/x.mx" "models/textures", "a/b/x.mx" "textures".
zoxStr TextureFolder(const zoxStr& modelPath);
// The texture's path in that folder.
zoxStr TexturePath(const zoxStr& folder, const zoxStr& textureName);

}
