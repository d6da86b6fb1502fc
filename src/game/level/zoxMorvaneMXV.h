#pragma once
/*
  The level geometry file (".mxv", version 3) as a pure function over its
  bytes: ReadMXV builds the groups, start positions, texture names and
  texture-animation tables of one file into an mxvContents_s, or answers an
  error naming the file and the field. zoxMorvaneLevel::LoadMXV opens the
  file, flushes pending render commands, runs it, hands the groups' render
  resources to the render side and moves the result into the level; the
  fuzz target and the tests run it directly.

  Damaged files are rejected, never read or written beyond an array: a file
  that ends early, a negative count, a texture group without vertices, a
  vertex, texture, group or animation number out of range, a cell table
  that does not match the texture groups, a tree deeper than any level's,
  and a position, size, direction, plane or coordinate against the rules of
  zoxMorvaneFieldCheck (a vertex at NaN, a cell size the lighting cannot
  divide by, a start position outside the world).

  Textures: each section asks the texture source for its texture and the
  texture's size in pixels (the texture-coordinate correction needs it);
  without a source every section stays untextured and counts as 64 x 64.

  Threads: the caller's (the game thread while a level loads).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneLevelGroup.h"

#include <cstddef>
#include <cstdint>

// One texture-animation reference of the level: {group; texture group;
// animation; initial state}.
struct textureAnimRef_s {
	uint32_t group = 0;
	uint32_t textureGroup = 0;
	uint32_t animation = 0;
	uint32_t initialState = 0;
};

class zoxMorvaneMXVTextures {
public:
	// The texture of the level's texture file name (as listed in the file)
	// and its size in pixels.
	virtual void Load(const zoxStr& levelName, const zoxStr& textureName, zoxTexturePtr& texture, int32_t& width,
		int32_t& height) = 0;

protected:
	~zoxMorvaneMXVTextures() = default;
};

struct mxvContents_s {
	zoxStaticArray<levelGroup_s> groups;
	zoxArray<levelStartPos_s> startPositions;
	// The file's texture names, in order.
	zoxArray<zoxStr> textureNames;
	// Present only when the file's sequence count is not 0.
	bool hasSequences = false;
	zoxStaticArray<zoxArray<uint16_t>> animSequences;
	// Present only when the file's assignment flag is not 0.
	bool hasAssignments = false;
	zoxArray<textureAnimRef_s> animations;
};

enum mxvResult_e {
	MXV_OK = 0,
	// Another magic or version: the file is not one of ours.
	MXV_INCOMPATIBLE = 1,
	// Ours, but damaged; the error names the field.
	MXV_DAMAGED = 2,
};

class zoxMorvaneFileCursor;

namespace zoxMorvaneMXV {

// The triangle list of one section, shared by the level and model files:
// count triangles of three corners (numbered from indexBase), a pad and a
// face normal each. The corners are stored reversed (c, b, a) into indices,
// each corner takes the face normal, the texture-aligned corners move half a
// texel (uvScale) and largestUsed and translucent follow the corners used.
// A corner beyond the vertices read is an error on the cursor.
bool ReadSectionTriangles(zoxMorvaneFileCursor& in, int32_t triangleCount, uint32_t indexBase,
	zoxArray<mxVtx_s>& vertices, const zoxArray<mxVtx_s>& fileVertices, zoxArray<uint16_t>& indices, int32_t width,
	int32_t height, float uvScale, int32_t& largestUsed, bool& translucent);

// One texture animation as the level and model files both store it, after
// whatever header of its own the file puts first: its sequence, frame count
// and vertex count, the vertex numbers, then per frame one (u, v) per vertex.
struct textureAnimRecord_s {
	uint16_t sequence = 0;
	uint16_t frameCount = 0;
	zoxStaticArray<uint16_t> vertexIndices;
	zoxStaticArray<float> frameCoords;
};

// A sequence of command words: a header of 4 bytes nothing reads and the
// word count, then the words. A file that ends early is an error on the
// cursor; the words are added to sequence.
bool ReadTextureSequence(zoxMorvaneFileCursor& in, zoxArray<uint16_t>& sequence);

// One texture-animation record. A sequence not below sequenceCount, a vertex
// number not below vertexLimit (the vertices of its owner, named by owner in
// the error: "group", "texture group") or a coordinate that is not a finite
// number is an error on the cursor.
bool ReadTextureAnimation(zoxMorvaneFileCursor& in, uint32_t sequenceCount, uint64_t vertexLimit, const char* owner,
	textureAnimRecord_s& out);

constexpr uint32_t VERSION = 3;
// The texture-coordinate correction of level faces, in texels.
constexpr float UV_SCALE = 0.5f;

// sequenceTable: where the level keeps the sequences the assigned
// animations point at (its m_textureAnimSequences).
mxvResult_e Read(const uint8_t* data, size_t size, const char* path, const zoxStr& levelName,
	zoxMorvaneMXVTextures* textures, const zoxStaticArray<zoxArray<uint16_t>>* sequenceTable, mxvContents_s& out,
	zoxStr& error);

// The colour of a group's debug drawing: the process-wide colour counter's
// value before this call, alpha 64; the counter then moves on.
zoxColor NextDebugColor();

}
