#pragma once
/*
  zoxTrailRenderer: turns the live trails of one sub-view into triangles.
  The scene gathering hands it the trail lists of the particles it draws;
  DrawTrails walks each trail from its newest edge back, builds a ring of
  vertices per edge from the definition's cross-section templates, joins
  consecutive rings with quads and records every step as a render command in
  the sub-view's trail command list. The commands feed the engine's vertex
  batch and draw with the program "progs/trail" and its block "TrailParams"
  (the definition's whiteColor and blackColor, 0..1, alpha 1).

  A piece of ribbon fades with the nearness to the eye of its nearer ring:
  nothing of it shows while that ring is within two of its widths, all of
  it from eight on, and a piece that shows nothing is left out. A ribbon
  laid from a gun at the eye (the player's own shots) would otherwise run
  through the eye and its nearest rings cover the view.

  Screen-aligned trails keep only their edges' scale; before drawing, every
  edge is turned to face the eye. The newest edge always sits at the
  owner's interpolated origin, so the ribbon's head stays on the drawn
  particle between ticks.

  Nothing is allocated but frame memory. A trail without templates, with
  one edge, or whose owner is gone draws nothing.

  Threads: DrawTrails on the game thread (it writes edge matrices, which only
  the game thread reads); the recorded commands on the main thread, holding
  copies of every value and a counted reference to the texture.
*/
#include "renderer/zoxFrameDataList.h"

#include <cstdint>

class zoxRenderCommandBase;
class zoxRenderView;
class zoxTrail;
template <typename T>
class zoxLinklist;

class zoxTrailRenderer {
public:
	using trailLists_t = zoxFrameSingleDataList<zoxLinklist<zoxTrail>*>;
	using commandList_t = zoxFrameSingleDataList<zoxRenderCommandBase*>;

	static void DrawTrails(zoxRenderView& view, trailLists_t& trails, commandList_t& commands);
};
