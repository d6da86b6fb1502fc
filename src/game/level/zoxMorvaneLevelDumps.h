#pragma once
/*
  The texts of the level dump commands (printbsp, printvistree,
  exportleveltoobj, dumpgroupsounddistance, dumpdirectvisibility), written
  through a file handle's formatted print. The commands themselves
  (zoxMorvaneLevelDumpCommands.cpp) check their arguments, open the files
  and print the console lines; the writers here only walk the level, so the
  tests pin the exact texts on small levels of their own making.

  A writer takes any level shaped as the game's: m_groups (groupIndex, name,
  portals with their visibility tree roots, soundDistances, visibleGroups,
  texGroupList with sections, renderResource with vertices and indices),
  m_textureNames. A vertex is read through ReadDumpVertex(vertex, position,
  uv, normal), declared beside each vertex type.

  Threads: where console commands run; the level must not be loading or
  being destroyed meanwhile.
*/
#include "framework/zoxFileHandle.h"
#include "framework/zoxStr.h"

#include <cstdint>
#include <initializer_list>

namespace zoxMorvaneLevelDumps {

// OBJ units are 256 world units.
constexpr float OBJ_SCALE = 0.00390625f;

// The texture name without its extension.
inline zoxStr MaterialName(const zoxStr& texture) {
	zoxStr name(texture);
	name.StripExtension();
	return name;
}

// A visibility tree node at depth d: d spaces and its group, then its
// children one deeper.
template <class Tree>
void WriteVisibilityTree(zoxFileHandle& file, const Tree& node, uint32_t depth) {
	for (uint32_t i = 0; i < depth; ++i) {
		file.Printf(" ");
	}
	file.Printf("%i\n", static_cast<int>(node.group));
	for (uint64_t i = 0; i < node.children.Length(); ++i) {
		WriteVisibilityTree(file, node.children[i], depth + 1);
	}
}

// "vistreeoutput.txt": each portal's visibility tree.
template <class Group>
void WritePortalVisibilityTrees(zoxFileHandle& file, const Group& group) {
	for (uint64_t i = 0; i < group.portals.Length(); ++i) {
		file.Printf("---portal %i---\n", static_cast<int>(i));
		WriteVisibilityTree(file, group.portals[i].root, 0);
	}
}

template <class Level>
void WriteSoundDistances(zoxFileHandle& file, const Level& level) {
	for (uint64_t g = 0; g < level.m_groups.Length(); ++g) {
		const auto& group = level.m_groups[g];
		file.Printf("Group %02d\n", static_cast<int>(group.groupIndex));
		file.Printf("----------------------------------------\n");
		for (uint64_t h = 0; h < level.m_groups.Length(); ++h) {
			const uint32_t id = level.m_groups[h].groupIndex;
			file.Printf("    %02d: %f\n", static_cast<int>(id), static_cast<double>(group.soundDistances[id]));
		}
		file.Printf("\n");
	}
}

template <class Level>
void WriteDirectVisibility(zoxFileHandle& file, const Level& level) {
	for (uint64_t g = 0; g < level.m_groups.Length(); ++g) {
		const auto& group = level.m_groups[g];
		file.Printf("Group %02d\n", static_cast<int>(group.groupIndex));
		file.Printf("----------------------------------------\n");
		for (uint64_t i = 0; i < group.visibleGroups.Length(); ++i) {
			file.Printf("    %02d\n", static_cast<int>(group.visibleGroups[i]));
		}
		file.Printf("\n");
	}
}

// The material file: one material per texture name.
template <class Level>
void WriteMaterials(zoxFileHandle& file, const Level& level) {
	for (uint64_t i = 0; i < level.m_textureNames.Length(); ++i) {
		const zoxStr& texture = level.m_textureNames[i];
		file.Printf("newmtl %s\n", MaterialName(texture).c_str());
		file.Printf("Ka 1.000000 1.000000 1.000000\n");
		file.Printf("Kd 0.640000 0.640000 0.640000\n");
		file.Printf("Ks 0.500000 0.500000 0.500000\n");
		file.Printf("Ke 0.000000 0.000000 0.000000\n");
		file.Printf("Ni 1.000000\n");
		file.Printf("d 1.000000\n");
		file.Printf("map_Kd textures/%s\n\n", texture.c_str());
	}
}

// The model file: per group its vertices and its sections' faces, vertex
// numbers running on across groups. A section whose texture number is not in
// the texture list is written with an empty material name.
template <class Level>
void WriteModel(zoxFileHandle& file, const Level& level) {
	file.Printf("mtllib %s.mtl\n\n", level.m_levelName.c_str());
	uint64_t offset = 0;
	for (uint64_t g = 0; g < level.m_groups.Length(); ++g) {
		const auto& group = level.m_groups[g];
		file.Printf("o %s\n", group.name.c_str());
		const auto* resource = group.renderResource.Get();
		if (resource) {
			for (uint64_t i = 0; i < resource->vertices.Length(); ++i) {
				float position[3];
				float uv[2];
				float normal[3];
				ReadDumpVertex(resource->vertices[i], position, uv, normal);
				file.Printf("v %f %f %f\n", static_cast<double>(position[0] * OBJ_SCALE),
					static_cast<double>(position[1] * OBJ_SCALE), static_cast<double>(position[2] * OBJ_SCALE));
				file.Printf("vt %f %f\n", static_cast<double>(uv[0]), static_cast<double>(1.0f - uv[1]));
				file.Printf("vn %f %f %f\n", static_cast<double>(normal[0]), static_cast<double>(normal[1]),
					static_cast<double>(normal[2]));
			}
		}
		file.Printf("\n");
		uint64_t largest = 0;
		for (uint64_t t = 0; t < group.texGroupList.Length(); ++t) {
			const auto& textureGroup = group.texGroupList[t];
			for (uint64_t s = 0; s < textureGroup.sections.Length(); ++s) {
				const auto& section = textureGroup.sections[s];
				const int64_t textureIndex = section.textureIndex;
				const bool named = textureIndex >= 0 && static_cast<uint64_t>(textureIndex) < level.m_textureNames.Length();
				const zoxStr material = named ? MaterialName(level.m_textureNames[textureIndex]) : zoxStr();
				file.Printf("usemtl %s\n", material.c_str());
				if (section.indexCount < 3 || !resource) {
					continue;
				}
				const uint64_t first = section.firstIndex / 3;
				const uint64_t last = first + section.indexCount / 3;
				for (uint64_t tri = first; tri < last && 3 * tri + 2 < resource->indices.Length(); ++tri) {
					const uint64_t a = resource->indices[3 * tri];
					const uint64_t b = resource->indices[3 * tri + 1];
					const uint64_t c = resource->indices[3 * tri + 2];
					const int va = static_cast<int>(a + offset + 1);
					const int vb = static_cast<int>(b + offset + 1);
					const int vc = static_cast<int>(c + offset + 1);
					file.Printf("f %i/%i/%i %i/%i/%i %i/%i/%i\n", va, va, va, vb, vb, vb, vc, vc, vc);
					for (uint64_t index : {a, b, c}) {
						if (index > largest) {
							largest = index;
						}
					}
				}
			}
		}
		file.Printf("\n");
		offset += largest + 1;
	}
}

}
