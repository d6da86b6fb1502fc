// The texts of the level dump commands, written over small levels of
// the test's own making shaped as the game's level.
#include "game/level/zoxMorvaneLevelDumps.h"

#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStaticArray.h"
#include "support/TextFileHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct vertex_s {
	float position[3];
	float uv[2];
	float normal[3];
};

// The array parameters are really pointers, so the compiler doesn't check their sizes: the caller
// must supply room for 3, 2 and 3 floats. Values are copied unchanged; the scaling and the flipped
// v seen in the model text don't come from here.
void ReadDumpVertex(const vertex_s& v, float position[3], float uv[2], float normal[3]) {
	for (int i = 0; i < 3; ++i) {
		position[i] = v.position[i];
		normal[i] = v.normal[i];
	}
	uv[0] = v.uv[0];
	uv[1] = v.uv[1];
}

// A tree node holds its children by value, and one with no children is a leaf. A default node is
// therefore a valid tree of group 0 alone.
struct tree_s {
	uint16_t group = 0;
	zoxStaticArray<tree_s> children;
};

struct portal_s {
	tree_s root;
};

// A run of indexCount entries in the group's index list, starting at firstIndex. MakeLevel fills
// it by position, so the order of the fields matters: {3, 2, 1} starts at index 3, takes 2 indices
// and uses texture 1.
struct section_s {
	uint32_t firstIndex = 0;
	uint32_t indexCount = 0;
	int32_t textureIndex = -1;
};

struct textureGroup_s {
	zoxArray<section_s> sections;
};

struct resource_s {
	zoxArray<vertex_s> vertices;
	zoxArray<uint16_t> indices;
};

struct group_s {
	uint32_t groupIndex = 0;
	zoxStr name;
	zoxStaticArray<portal_s> portals;
	zoxStaticArray<float> soundDistances;
	zoxStaticArray<uint16_t> visibleGroups;
	zoxStaticArray<textureGroup_s> texGroupList;
	zoxSharedPtr<resource_s> renderResource;
};

// The writers are given this in place of the game's level, so member names here and in the nested
// types must stay as the writers read them.
struct level_s {
	zoxStaticArray<group_s> m_groups;
	zoxArray<zoxStr> m_textureNames;
	zoxStr m_levelName;
};

// Two groups: the first a triangle of 3 vertices drawn with wall.png, the
// second a quad of 4 with floor.tga plus a section of 2 indices and one whose
// texture number is not in the list.
void MakeLevel(level_s& level) {
	level.m_levelName = "box";
	level.m_textureNames.Add(zoxStr("wall.png"));
	level.m_textureNames.Add(zoxStr("floor.tga"));
	level.m_groups.Init(2);
	for (uint32_t g = 0; g < 2; ++g) {
		group_s& group = level.m_groups[g];
		group.groupIndex = g;
		group.name = g == 0 ? "hall" : "room";
		group.soundDistances.Init(2);
		// A group is at distance 0 from itself, and the two groups are 512.5 apart both ways.
		// 512.5 is exact in a float, so it prints as 512.500000 with no rounding.
		group.soundDistances[0] = g == 0 ? 0.0f : 512.5f;
		group.soundDistances[1] = g == 0 ? 512.5f : 0.0f;
		// Visibility is one-sided on purpose: group 0 lists 0 and 1, group 1 lists only itself, so
		// a writer that mixed up the groups' lists would show.
		group.visibleGroups.Init(g == 0 ? 2 : 1);
		group.visibleGroups[0] = static_cast<uint16_t>(g);
		if (g == 0) {
			group.visibleGroups[1] = 1;
		}
		group.renderResource = zoxSharedPtr<resource_s>(new resource_s());
		group.texGroupList.Init(1);
	}
	resource_s& first = *level.m_groups[0].renderResource;
	first.vertices.Add({{0, 0, 0}, {0, 0.25f}, {0, 0, 1}});
	first.vertices.Add({{256, 0, 0}, {1, 0.25f}, {0, 0, 1}});
	first.vertices.Add({{0, 512, 0}, {0, 1}, {0, 0, 1}});
	for (uint16_t i : {2, 1, 0}) {
		first.indices.Add(i);
	}
	level.m_groups[0].texGroupList[0].sections.Add({0, 3, 0});

	resource_s& second = *level.m_groups[1].renderResource;
	second.vertices.Add({{0, 0, 256}, {0, 0}, {0, 0, -1}});
	second.vertices.Add({{0, 256, 256}, {0, 1}, {0, 0, -1}});
	second.vertices.Add({{256, 256, 256}, {1, 1}, {0, 0, -1}});
	second.vertices.Add({{256, 0, 256}, {1, 0}, {0, 0, -1}});
	// Indices count from 0 again within each group, so the model writer has to add the 3 vertices
	// of the first group.
	for (uint16_t i : {2, 1, 0, 3, 2, 0}) {
		second.indices.Add(i);
	}
	level.m_groups[1].texGroupList[0].sections.Add({0, 6, 1});
	level.m_groups[1].texGroupList[0].sections.Add({3, 2, 1});
	level.m_groups[1].texGroupList[0].sections.Add({0, 0, 7});

	// The first group's portal: a root alone. The second's: a tree.
	level.m_groups[0].portals.Init(1);
	level.m_groups[0].portals[0].root.group = 1;
	// Portal 0 keeps its default root and so prints group 0 with no children; only portal 1 is
	// given a tree.
	level.m_groups[1].portals.Init(2);
	tree_s& root = level.m_groups[1].portals[1].root;
	root.group = 0;
	root.children.Init(2);
	root.children[0].group = 3;
	root.children[0].children.Init(1);
	root.children[0].children[0].group = 4;
	root.children[1].group = 5;
}

TEST(zoxMorvaneLevelDumps, VisibilityTreesIndentOneSpacePerLevel) {
	level_s level;
	MakeLevel(level);
	textFile first;
	zoxMorvaneLevelDumps::WritePortalVisibilityTrees(first, level.m_groups[0]);
	// A portal whose tree is its root alone: the group on its far side.
	EXPECT_EQ(first.text, "---portal 0---\n1\n");
	textFile second;
	zoxMorvaneLevelDumps::WritePortalVisibilityTrees(second, level.m_groups[1]);
	// Each node comes before its children: 4 sits under 3 with two spaces, then 5 drops back to
	// one as the root's second child.
	EXPECT_EQ(second.text, "---portal 0---\n0\n---portal 1---\n0\n 3\n  4\n 5\n");
}

TEST(zoxMorvaneLevelDumps, SoundDistancesAndDirectVisibilityListEveryGroup) {
	level_s level;
	MakeLevel(level);
	textFile sound;
	zoxMorvaneLevelDumps::WriteSoundDistances(sound, level);
	EXPECT_EQ(sound.text,
		"Group 00\n----------------------------------------\n    00: 0.000000\n    01: 512.500000\n\n"
		"Group 01\n----------------------------------------\n    00: 512.500000\n    01: 0.000000\n\n");
	textFile visibility;
	zoxMorvaneLevelDumps::WriteDirectVisibility(visibility, level);
	EXPECT_EQ(visibility.text,
		"Group 00\n----------------------------------------\n    00\n    01\n\n"
		"Group 01\n----------------------------------------\n    01\n\n");
}

TEST(zoxMorvaneLevelDumps, ModelAndMaterialFilesNumberVerticesOnAcrossGroups) {
	level_s level;
	MakeLevel(level);
	textFile materials;
	zoxMorvaneLevelDumps::WriteMaterials(materials, level);
	const std::string material =
		"Ka 1.000000 1.000000 1.000000\nKd 0.640000 0.640000 0.640000\nKs 0.500000 0.500000 0.500000\n"
		"Ke 0.000000 0.000000 0.000000\nNi 1.000000\nd 1.000000\n";
	// The material name loses its extension while the texture path keeps it: wall.png gives
	// "newmtl wall" but "textures/wall.png".
	EXPECT_EQ(materials.text, "newmtl wall\n" + material + "map_Kd textures/wall.png\n\n" + "newmtl floor\n" +
		material + "map_Kd textures/floor.tga\n\n");

	textFile model;
	zoxMorvaneLevelDumps::WriteModel(model, level);
	// Positions are divided by 256, so 512 prints as 2, and v is flipped to 1 - v, so 0.25 prints
	// as 0.75. Face numbers start at 1 and run on across groups: index 2 of the room becomes 2 + 3
	// + 1 = 6. The order of the indices is kept, so 2, 1, 0 in the hall gives 3, 2, 1.
	EXPECT_EQ(model.text,
		"mtllib box.mtl\n\n"
		"o hall\n"
		"v 0.000000 0.000000 0.000000\nvt 0.000000 0.750000\nvn 0.000000 0.000000 1.000000\n"
		"v 1.000000 0.000000 0.000000\nvt 1.000000 0.750000\nvn 0.000000 0.000000 1.000000\n"
		"v 0.000000 2.000000 0.000000\nvt 0.000000 0.000000\nvn 0.000000 0.000000 1.000000\n"
		"\n"
		"usemtl wall\n"
		"f 3/3/3 2/2/2 1/1/1\n"
		"\n"
		"o room\n"
		"v 0.000000 0.000000 1.000000\nvt 0.000000 1.000000\nvn 0.000000 0.000000 -1.000000\n"
		"v 0.000000 1.000000 1.000000\nvt 0.000000 0.000000\nvn 0.000000 0.000000 -1.000000\n"
		"v 1.000000 1.000000 1.000000\nvt 1.000000 0.000000\nvn 0.000000 0.000000 -1.000000\n"
		"v 1.000000 0.000000 1.000000\nvt 1.000000 1.000000\nvn 0.000000 0.000000 -1.000000\n"
		"\n"
		"usemtl floor\n"
		"f 6/6/6 5/5/5 4/4/4\n"
		"f 7/7/7 6/6/6 4/4/4\n"
		// Fewer than 3 indices: the material line alone.
		"usemtl floor\n"
		// A texture number beyond the list: no name to give.
		"usemtl \n"
		"\n");
}

}
