#pragma once
/*
  AG_ZoxCycleBox: one of several labels at a time, with a left and a right
  arrow. Option menus use it for settings with a fixed list of values.

  - Labels are added in order (AG_ZoxCycleBoxAddLabel); the box only points
    at them: they are the caller's children of the box (or of whatever the
    caller attached them to) and are never freed by it.
  - Clicking an arrow, or AG_ZoxCycleBoxCycle, steps to the previous or next
    label and posts "zox-cycleBox-cycle" with 1 (forward) or 0 (back);
    nothing steps past either end, and an end hides its arrow.
    AG_ZoxCycleBoxSetPos moves without an event.
  - Every child is laid out over the box less 24 pixels of arrow room, 12 on
    each side; the left arrow's tip stands 4 pixels in from the box's left
    edge. The box itself asks for nothing and takes its size from its fill
    flags.

  Threads: see zoxUIWidgetFrame.h.
*/
#include "framework/zoxArray.h"
#include "ui/toolkit/event.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cstdint>

struct ag_zox_label;

enum {
	AG_ZOX_CYCLEBOX_HFILL = 0x1,
	AG_ZOX_CYCLEBOX_VFILL = 0x2,
};

struct ag_zox_cycleBox {
	ag_widget wid;
	zoxArray<ag_zox_label*> labels;
	uint32_t pos;
	ag_zox_label* curLabel;
};
using AG_ZoxCycleBox = ag_zox_cycleBox;

extern ag_widget_class agZoxCycleBoxClass;

// 1 for a step forward, 0 for a step back.
namespace agEvents {
inline constexpr ag_event_def<int> ZoxCycleBoxCycle{"zox-cycleBox-cycle"};
}

ag_zox_cycleBox* AG_ZoxCycleBoxNew(void* parent, unsigned flags);
// Centred, no top or bottom padding (its baseline is that of a label
// beside the box); the first one becomes current.
void AG_ZoxCycleBoxAddLabel(ag_zox_cycleBox* box, ag_zox_label* label);
// Whether the position moved.
bool AG_ZoxCycleBoxCycle(ag_zox_cycleBox* box, bool forward);
// An index past the last label is ignored.
void AG_ZoxCycleBoxSetPos(ag_zox_cycleBox* box, uint32_t index);
