#pragma once
/*
  The level geometry file's writer (".mxv", version 3): records in, bytes
  out. The records hold what the file holds, in the data files' axes (y up)
  and colour order as given (the writer stores BGRA); the level reader turns
  them into the engine's. Counts are written as the file wants them (s16 or
  u16); the writer does not check what the reader checks, so tests can make
  damaged files from it too.

  Threads: any.
*/
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

struct mxvVec3 {
	float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct mxvColor {
	uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct mxvVertex {
	mxvVec3 position;
	mxvColor color;
	float u = 0.0f, v = 0.0f;
};

// Vertex numbers count from the texture group's index base (the reader's rule).
struct mxvTriangle {
	uint16_t a = 0, b = 0, c = 0;
	mxvVec3 normal;
};

struct mxvSection {
	int16_t texture = 0;
	std::vector<mxvTriangle> triangles;
};

struct mxvPolyAnim {
	uint16_t sequence = 0;
	uint16_t frames = 0;
	std::vector<uint16_t> vertices;
	// frames x vertices pairs of u, v.
	std::vector<float> coords;
};

struct mxvTextureGroup {
	int16_t flags = 0;
	std::vector<mxvVertex> vertices;
	std::vector<mxvSection> sections;
	std::vector<mxvPolyAnim> animations;
};

struct mxvPortalPoly {
	uint32_t flags = 0;
	float plane[4] = {};
	float corners[8] = {};
};

struct mxvTreeNode {
	uint16_t portal = 0;
	uint16_t group = 0;
	std::vector<mxvTreeNode> children;
};

struct mxvPortal {
	std::vector<mxvVec3> points;
	std::vector<mxvPortalPoly> polys;
	uint16_t destination = 0;
	std::vector<mxvTreeNode> children;
};

struct mxvCell {
	mxvVec3 origin;
	// Counts along the file's x, y (up) and z axes.
	uint16_t countX = 1, countY = 1, countZ = 1;
	std::vector<int16_t> vertexIndices;
	// Per cell (count, first), in the reader's order: engine y (file z), engine z (file y), x.
	std::vector<int16_t> runs;
};

struct mxvGroup {
	std::string name;
	mxvVec3 center;
	mxvVec3 halfSize;
	std::vector<mxvTextureGroup> textureGroups;
	std::vector<mxvPortal> portals;
	std::vector<uint16_t> connected;
	std::vector<uint16_t> visible;
	std::vector<uint16_t> aux;
	std::vector<float> soundDistances;
	std::vector<mxvCell> cells;
	// BGRA-stored inverted by the writer: give the colours as meant.
	std::vector<mxvColor> cellColors;
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	mxvColor color{0, 0, 0, 255};
};

struct mxvStart {
	mxvVec3 origin;
	mxvVec3 forward;
	mxvVec3 up;
	uint16_t group = 0;
};

struct mxvAssignment {
	uint16_t group = 0;
	uint16_t textureGroup = 0;
	uint16_t animation = 0;
	uint16_t initialState = 1;
	int16_t triggerMod = -1;
};

struct mxvFile {
	std::vector<std::string> textures;
	std::vector<mxvGroup> groups;
	std::vector<mxvStart> starts;
	bool hasCells = false;
	float cellSize = 256.0f;
	bool hasUpVectors = false;
	bool hasGroupColors = false;
	std::vector<std::vector<uint16_t>> sequences;
	bool hasAssignments = false;
	std::vector<mxvAssignment> assignments;
};

// The file's bytes, and where each step of the file begins (offsets into
// the bytes, for tests that cut a file at a step).
struct mxvBytes {
	std::vector<uint8_t> bytes;
	std::vector<std::pair<std::string, size_t>> steps;
};

mxvBytes WriteMXV(const mxvFile& file);

}
