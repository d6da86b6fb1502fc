#pragma once
/*
  AG_ZoxViewPort: a three-dimensional view inside a GUI window. It owns a
  render view pointed by three angles; each draw sets the device viewport
  to the widget's rectangle, clears that rectangle in the background colour
  (nothing when the colour is fully transparent), loads the view's matrices
  and a scissor rectangle, and posts "zox-viewport-draw" so that its owner
  records its 3D drawing (models) with them. Afterwards the GUI's 2D state
  is restored for the widgets drawn after it.

  Flag bit 0 selects a fixed top-down camera with an orthographic
  projection (AG_ZOX_VIEWPORT_TOPDOWN); nothing uses it at present.

  Threads: the GUI's drawing thread; device work goes through render
  commands that hold a copy of the view.
*/
#include "math/zoxAngle.h"
#include "math/zoxColor.h"
#include "renderer/zoxRenderView.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/widget.h"

enum { AG_ZOX_VIEWPORT_TOPDOWN = 0x1 };

struct AG_ZoxViewPort {
	ag_widget wid;
	int preferredWidth;
	int preferredHeight;
	unsigned flags;
	float fov; // degrees
	zoxAngle angles[3];
	zoxRenderView view;
	zoxColor background;
};

extern ag_widget_class agZoxViewportClass;

// Posted inside the draw with the view's matrices and scissor loaded.
namespace agEvents {
inline constexpr ag_event_def<> ZoxViewportDraw{"zox-viewport-draw"};
}

AG_ZoxViewPort* AG_ZoxViewportNew(void* parent, unsigned flags);
// Prepares the view for the widget's rectangle and commits it; owners that
// draw outside the widget's Draw call it too.
void AG_ZoxViewPortSetupRenderView(AG_ZoxViewPort* viewport);
void AG_ZoxViewportSizeRequest(void* viewport, ag_size_req* request);
int AG_ZoxViewportSizeAllocate(void* viewport, const ag_size_alloc* allocation);
// The rotation the three angles give (first negated, third turned by half a
// turn), normalised.
zoxQuat AG_ZoxViewportRotation(float a, float b, float c);
