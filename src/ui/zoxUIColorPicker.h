#pragma once
/*
  AG_ZoxColorPicker: a saturation-value square for one hue, painted by the
  program "progs/colorPicker", with a 32-pixel square marker at the picked
  point. A click moves the point (saturation from left to right, value
  from top to bottom) and the colour follows at the next draw.

  The square is drawn inside a device viewport over the widget's rectangle;
  the program reads the rectangle from the "ColorPickerParams" block
  (uScreenX, uScreenY, uHue) and the RenderView block's uViewWidth and
  uViewHeight.

  Threads: the GUI's drawing thread; the picture runs on the main thread
  through one render command.
*/
#include "math/zoxColor.h"
#include "renderer/zoxUniformBuffer.h"
#include "ui/toolkit/widget.h"

struct alignas(16) cUniformBufferColorPickerParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(float, uScreenX)
	ZOX_UNIFORM_MEMBER(float, uScreenY)
	ZOX_UNIFORM_MEMBER(float, uHue)
	ZOX_UNIFORM_BLOCK_END()
};
static_assert(sizeof(cUniformBufferColorPickerParams) == 16, "ColorPickerParams is 16 bytes");

extern zoxUniformBuffer<cUniformBufferColorPickerParams> g_cColorPickerBuffer;

struct ag_zox_colorPicker {
	ag_widget wid;
	int requestedWidth;
	int requestedHeight;
	float hue;
	float saturation;
	float inverseValue; // 1 - value: 0 is the top of the square
	zoxColor colour;
};
using AG_ZoxColorPicker = ag_zox_colorPicker;

extern ag_widget_class agZoxColorPickerClass;

AG_ZoxColorPicker* AG_ZoxColorPickerNew(void* parent, const zoxColor& colour);
