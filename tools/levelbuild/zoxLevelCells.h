#pragma once
/*
  Lighting cells of a level's geometry file: every texture group of a room
  gets a grid of 256-unit cells over the room's box (so the first grid, which
  carries the colour table, covers the room), each vertex listed in the cell
  that holds it. Every cell's colour is the room's ambient, stored darkened
  (value to the fourth power, the reader raises it back), picked so that the
  reader's brightening gives back the ambient as closely as a byte allows.

  Threads: any; pure.
*/
#include "zoxMXVWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace levelbuild {

inline constexpr float kCellSize = 256.0f;

// ambients[g] is room g's light (r, g, b, a).
void AddLightingCells(mxvFile& mxv, const std::vector<std::array<uint8_t, 4>>& ambients);

// The colour to store for a wanted light: the reader's brightening of it
// comes nearest to wanted.
mxvColor DarkenedCellColor(const std::array<uint8_t, 4>& wanted);

}
