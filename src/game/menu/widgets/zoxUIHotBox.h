#pragma once
/*
  AG_ZoxHotBox: a selectable row or entry of a menu screen. It is a toolkit
  box (its children laid out as a box lays them out) that draws a faint
  green background under them and, while highlighted, an animated glowing
  selection bar.

  Box flags: the toolkit's own (homogeneous, fill width, fill height) plus
  the menu style bits FAINT (a fainter background), DARK (a dark, denser
  background) and EDITING (a row being edited: a bevel around the box, set
  and cleared by the menu rows). The toolkit's frame bit is the highlight;
  a hot box never draws the box frame. Hiding a box drops its highlight, so
  a hidden box never keeps it.

  The selection bar is a 4 x 4 grid of vertices over the box (thirds across
  and down), the twelve outer ones transparent and the four inner ones
  opaque, so it glows in the middle and fades to nothing at the edges. Its
  colours follow one pulse shared by every hot box: each drawing of a
  highlighted box moves the pulse on, so two highlighted boxes pulse twice
  as fast. The phase t (0 to 1 and back) gives corner colours
  (2 - t, 128 - 64t, 1 - t/2) at the top left and bottom right and
  (4 - 2t, 128 - 64t, 2 - t) at the top right and bottom left; every other
  vertex blends the corners by its place, each channel truncated.

  Drawing follows the render-command rule (at once on the main thread,
  recorded on the game thread). Threads: as every widget (zoxUI.h).
*/
#include "renderer/zoxBatchedVertices.h"
#include "ui/toolkit/box.h"

#include <cstdint>

enum {
	// The box's highlight: the toolkit's frame bit.
	AG_ZOX_HOTBOX_HIGHLIGHT = AG_BOX_FRAME,
	AG_ZOX_HOTBOX_FAINT = 0x20,
	AG_ZOX_HOTBOX_EDITING = 0x40,
	AG_ZOX_HOTBOX_DARK = 0x80,
};

using AG_ZoxHotBox = ag_box;

extern ag_widget_class agZoxHotBoxClass;

// Flags: box flags and style bits; fill width (2) and fill height (4) also
// make the widget fill.
ag_box* AG_ZoxHotBoxNew(void* parent, ag_box_type type, unsigned flags);
void AG_ZoxHotBoxSetFrame(ag_box* box, bool on);
bool AG_ZoxHotBoxHighlighted(const ag_box* box);

namespace zoxUIHotBoxBar {

constexpr int VERTICES = 16;
constexpr int TRIANGLES = 18;

// The pulse's raw timer (0 to 2): the next drawing of a highlighted box adds
// STEP to it first. Setting it places the pulse (a menu restarting it, or a
// test choosing its phase).
constexpr float STEP = 0.015f;
float Timer();
void SetTimer(float timer);
// Moves the pulse on by one drawing and answers its phase t.
float Advance();

// The bar's vertices over the box (x, y, w, h) at phase t, row by row from
// the top left, texture coordinates and z 0.
void Build(float x, float y, float w, float h, float t, batchedVertex_s (&out)[VERTICES]);
// The corners of its triangles, three a triangle, counted from its first vertex.
extern const uint32_t TRIANGLE_CORNERS[TRIANGLES * 3];

}
