#pragma once
/*
  The level sidecar ("<name>.lvl"): what the OBJ cannot say about a level,
  one statement a line, "#" to the end of a line a comment:

    keyword [positional...] [key=value...]

  Values: numbers, vectors "x,y,z" (engine axes, OBJ units), colours
  "r,g,b[,a]" (0-255), names [A-Za-z_][A-Za-z0-9_]*, quoted strings.
  Unknown keywords and keys, and missing required keys, are errors naming
  the line and the key; nothing is defaulted that could hide a mistake.

    level NAME
    title "text"
    desc "text"                              (repeatable; lines joined by ~)
    start pos=x,y,z fwd=x,y,z up=x,y,z       (at least one)
    group NAME [ambient=r,g,b[,a]] [up=x,y,z] [color=r,g,b[,a]]
    material NAME alpha=A | detail | clip
    texture FILE KIND [key=value...]         (drawn when FILE is missing)
    node NAME pos=x,y,z [mask=M] [flags=F] [value=V] [group=G]
                                             (path nodes, numbered in order)
    link A B [C...]                          (joins each pair along the chain, both ways)
    camera NAME pos=x,y,z dir=x,y,z up=x,y,z [group=G]

  Threads: any; pure.
*/
#include "zoxLevelDiagnostics.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace levelbuild {

using vec3d_t = std::array<double, 3>;
using rgba8_t = std::array<uint8_t, 4>;

struct sidecarStart_s {
	int line = 0;
	vec3d_t pos{}, forward{}, up{};
};

struct sidecarGroup_s {
	int line = 0;
	bool hasAmbient = false, hasUp = false, hasColor = false;
	rgba8_t ambient{160, 160, 160, 255};
	vec3d_t up{0, 0, 1};
	rgba8_t color{0, 0, 0, 255};
};

struct sidecarMaterial_s {
	int line = 0;
	int alpha = 255;
	bool detail = false;
	bool clip = false;
};

struct sidecarTexture_s {
	int line = 0;
	std::string kind;
	std::map<std::string, std::string> keys;
};

struct sidecarNode_s {
	int line = 0;
	std::string name;
	vec3d_t pos{};
	uint32_t mask = 1;
	uint32_t flags = 0;
	uint32_t value = 0;
	// Empty: the room that holds it.
	std::string group;
};

struct sidecarLink_s {
	int line = 0;
	std::vector<std::string> names;
};

struct sidecarCamera_s {
	int line = 0;
	std::string name;
	vec3d_t pos{}, dir{}, up{};
	std::string group;
};

struct levelSidecar_s {
	std::string level;
	std::string title;
	std::vector<std::string> description;
	std::vector<sidecarStart_s> starts;
	std::map<std::string, sidecarGroup_s> groups;
	std::map<std::string, sidecarMaterial_s> materials;
	std::map<std::string, sidecarTexture_s> textures;
	std::vector<sidecarNode_s> nodes;
	std::vector<sidecarLink_s> links;
	std::vector<sidecarCamera_s> cameras;
};

// False (with diagnostics) when a line is damaged.
bool ParseSidecar(const std::string& text, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics);

}
