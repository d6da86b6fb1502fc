/*
 * Builds whole geometry records in memory: closed box rooms, or flat floors cut into many quads.
 * Both builders work in engine axes and pass points, sizes and directions through File as they
 * store them, so the returned records hold file axes throughout. AddQuad grows a texture group's
 * vertices and a section's triangles together, and the triangles index those vertices, so a
 * section belongs in the texture group it was built with. Neither builder makes openings, even
 * between rooms that touch.
 */
#include "zoxMXVFixtures.h"

#include <cmath>

namespace levelbuild {

namespace {

// Engine axes to the data files' (y up).
mxvVec3 File(float x, float y, float z) {
	return mxvVec3{x, z, y};
}

struct corner {
	float x, y, z;
};

// Appends a quad p0 p1 p2 p3 (counter-clockwise seen from the side it faces)
// as two triangles of the texture group; the stored order after the reader's
// reversal is the authored one.
void AddQuad(mxvTextureGroup& group, mxvSection& section, const corner (&p)[4], const corner& normal) {
	// Taken before the four vertices are added, so it numbers the first of them: a box's second
	// face starts at 4. It has to fit 16 bits, which the builders here do with 24 and at most
	// 32000 vertices.
	const uint16_t base = static_cast<uint16_t>(group.vertices.size());
	const float uv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
	for (int i = 0; i < 4; ++i) {
		mxvVertex vertex;
		vertex.position = File(p[i].x, p[i].y, p[i].z);
		vertex.color = mxvColor{160, 160, 160, 255};
		vertex.u = uv[i][0];
		vertex.v = uv[i][1];
		group.vertices.push_back(vertex);
	}
	// The normal goes through the same exchange as the corners, or it would no longer be square to
	// the face.
	const mxvVec3 fileNormal = File(normal.x, normal.y, normal.z);
	// Triangle (p, q, r) is written a = r, b = q, c = p.
	section.triangles.push_back(mxvTriangle{static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1), base,
		fileNormal});
	// The second half is (p0, p2, p3); with base 4 it is stored as 7, 6, 4.
	section.triangles.push_back(mxvTriangle{static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2), base,
		fileNormal});
}

void AddBoxShell(mxvTextureGroup& group, mxvSection& section, const boxRoom& r) {
	// Six faces, each seen from inside, normals pointing inwards.
	const corner floor[4] = {{r.minX, r.minY, r.minZ}, {r.maxX, r.minY, r.minZ}, {r.maxX, r.maxY, r.minZ},
		{r.minX, r.maxY, r.minZ}};
	const corner ceiling[4] = {{r.minX, r.maxY, r.maxZ}, {r.maxX, r.maxY, r.maxZ}, {r.maxX, r.minY, r.maxZ},
		{r.minX, r.minY, r.maxZ}};
	// Walls list their top edge first, so v is 1 at maxZ and 0 at minZ on all four.
	const corner south[4] = {{r.minX, r.minY, r.maxZ}, {r.maxX, r.minY, r.maxZ}, {r.maxX, r.minY, r.minZ},
		{r.minX, r.minY, r.minZ}};
	const corner north[4] = {{r.maxX, r.maxY, r.maxZ}, {r.minX, r.maxY, r.maxZ}, {r.minX, r.maxY, r.minZ},
		{r.maxX, r.maxY, r.minZ}};
	const corner west[4] = {{r.minX, r.maxY, r.maxZ}, {r.minX, r.minY, r.maxZ}, {r.minX, r.minY, r.minZ},
		{r.minX, r.maxY, r.minZ}};
	const corner east[4] = {{r.maxX, r.minY, r.maxZ}, {r.maxX, r.maxY, r.maxZ}, {r.maxX, r.maxY, r.minZ},
		{r.maxX, r.minY, r.minZ}};
	AddQuad(group, section, floor, corner{0, 0, 1});
	AddQuad(group, section, ceiling, corner{0, 0, -1});
	AddQuad(group, section, south, corner{0, 1, 0});
	AddQuad(group, section, north, corner{0, -1, 0});
	AddQuad(group, section, west, corner{1, 0, 0});
	AddQuad(group, section, east, corner{-1, 0, 0});
}

}

// No rooms gives a file with textures only, without groups or a start.
mxvFile BoxRooms(const std::vector<boxRoom>& rooms, const std::vector<std::string>& textures) {
	mxvFile file;
	file.textures = textures;
	const size_t count = rooms.size();
	for (size_t g = 0; g < count; ++g) {
		const boxRoom& r = rooms[g];
		mxvGroup group;
		group.name = "room" + std::to_string(g);
		group.center = File((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2, (r.minZ + r.maxZ) / 2);
		group.halfSize = File((r.maxX - r.minX) / 2, (r.maxY - r.minY) / 2, (r.maxZ - r.minZ) / 2);
		mxvTextureGroup texGroup;
		mxvSection section;
		section.texture = r.texture;
		AddBoxShell(texGroup, section, r);
		texGroup.sections.push_back(section);
		group.textureGroups.push_back(texGroup);
		for (size_t h = 0; h < count; ++h) {
			group.visible.push_back(static_cast<uint16_t>(h));
			if (h != g) {
				group.connected.push_back(static_cast<uint16_t>(h));
			}
			const boxRoom& o = rooms[h];
			// Half the difference of the sums is the distance between centres: x ranges 0 to 256
			// and 256 to 512 give (256 - 768) / 2 = -256.
			const float dx = (r.minX + r.maxX - o.minX - o.maxX) / 2;
			const float dy = (r.minY + r.maxY - o.minY - o.maxY) / 2;
			const float dz = (r.minZ + r.maxZ - o.minZ - o.maxZ) / 2;
			group.soundDistances.push_back(h == g ? 0.0f : std::sqrt(dx * dx + dy * dy + dz * dz));
		}
		file.groups.push_back(group);
	}
	if (!rooms.empty()) {
		const boxRoom& r = rooms[0];
		mxvStart start;
		start.origin = File((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2, (r.minZ + r.maxZ) / 2);
		start.forward = File(0, 1, 0);
		start.up = File(0, 0, 1);
		file.starts.push_back(start);
	}
	return file;
}

mxvFile GeneratedLevel(int groups, int triangles) {
	mxvFile file;
	file.textures = {"floor.png", "wall.png"};
	// The division needs at least one group. The remainder goes to the first groups: 10 triangles
	// over 4 groups are shared as 3, 3, 2, 2.
	const int perGroup = triangles / groups;
	// Groups on a square grid about the origin: a row of 64 would reach far
	// beyond the world's edge, which the game's reader refuses.
	int columns = 1;
	// Finds the smallest square that holds all groups: 5 groups need 3 columns, 64 need 8.
	while (columns * columns < groups) {
		++columns;
	}
	// Half the grid's width, as each group is 4096 wide; 8 columns span -16384 to 16384.
	const float offset = 2048.0f * static_cast<float>(columns);
	for (int g = 0; g < groups; ++g) {
		mxvGroup group;
		group.name = "part" + std::to_string(g);
		const float x0 = 4096.0f * static_cast<float>(g % columns) - offset;
		const float y0 = 4096.0f * static_cast<float>(g / columns) - offset;
		group.center = File(x0 + 2048.0f, y0 + 2048.0f, 512.0f);
		group.halfSize = File(2048.0f, 2048.0f, 512.0f);
		// Quads on a grid, at most 16000 triangles (32000 vertices) per texture group, within an s16 count.
		int left = perGroup + (g < triangles % groups ? 1 : 0);
		// Counts on across texture groups, so a new one continues the floor where the last
		// stopped.
		int quad = 0;
		while (left > 0) {
			mxvTextureGroup texGroup;
			texGroup.flags = 1;
			mxvSection section;
			section.texture = static_cast<int16_t>(group.textureGroups.size() % 2);
			while (left > 0 && section.triangles.size() < 16000) {
				// 128 quads of 32 units fill the group's 4096 side; 128 such rows, 32768
				// triangles, fill its box.
				const float x = x0 + static_cast<float>(quad % 128) * 32.0f;
				const float y = y0 + static_cast<float>(quad / 128) * 32.0f;
				const corner face[4] = {{x, y, 0}, {x + 32, y, 0}, {x + 32, y + 32, 0}, {x, y + 32, 0}};
				AddQuad(texGroup, section, face, corner{0, 0, 1});
				// A quad is two triangles, so an odd share ends on a whole quad: 3 makes two
				// quads.
				left -= 2;
				++quad;
			}
			texGroup.sections.push_back(section);
			group.textureGroups.push_back(texGroup);
		}
		for (int h = 0; h < groups; ++h) {
			if (h == g || h == g - 1 || h == g + 1) {
				group.visible.push_back(static_cast<uint16_t>(h));
			}
			// Measured by group number, not by place on the grid: groups 0 and 2 are 8192 apart.
			group.soundDistances.push_back(4096.0f * std::fabs(static_cast<float>(h - g)));
		}
		file.groups.push_back(group);
	}
	mxvStart start;
	start.origin = File(2048.0f - offset, 2048.0f - offset, 512.0f);
	start.forward = File(0, 1, 0);
	start.up = File(0, 0, 1);
	file.starts.push_back(start);
	return file;
}

}
