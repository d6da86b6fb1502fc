/*
 * Keeps a picked point as hue, saturation and inverse value, and derives the colour from them. A
 * click changes only saturation and inverse value; the hue stays as the constructor computed it.
 * Each draw copies the point and the rectangle into a render command, recomputes the colour, then
 * restarts the toolkit's rendering, because the picture changes viewport, shaders and blending.
 */
#include "ui/zoxUIColorPicker.h"

#include "math/zoxVec3.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/gui.h"
#include "ui/toolkit/input.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cstddef>

zoxUniformBuffer<cUniformBufferColorPickerParams> g_cColorPickerBuffer("ColorPickerParams");

namespace {

zoxShader g_cColorPickerShader("progs/colorPicker");

constexpr float kMarkerHalf = 16.0f;

// A snapshot held by value, so the render command needs no pointer back to the widget.
struct picture_s {
	int x, y, w, h; // device viewport: y from the bottom of the window
	float hue;
	float saturation;
	float inverseValue;
};

// Main thread: the field and the marker inside the widget's rectangle.
void DrawPicture(const picture_s& p) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || !zoxRenderView::g_cUniformBuffer.BufferPtr().IsValid()) {
		return;
	}
	state->SetViewport(p.x, p.y, p.w, p.h);
	const float width = static_cast<float>(p.w);
	const float height = static_cast<float>(p.h);
	zoxRHIUniformBuffer* view = zoxRenderView::g_cUniformBuffer.Buffer();
	// Only the two size fields of the shared view block are overwritten, with the picker's size in
	// place of the window's.
	view->Copy(&width, offsetof(cUniformBufferRenderView, uViewWidth), sizeof(float));
	view->Copy(&height, offsetof(cUniformBufferRenderView, uViewHeight), sizeof(float));
	if (g_cColorPickerBuffer.BufferPtr().IsValid()) {
		cUniformBufferColorPickerParams params{};
		params.uScreenX = static_cast<float>(p.x);
		params.uScreenY = static_cast<float>(p.y);
		params.uHue = p.hue;
		g_cColorPickerBuffer.Buffer()->Copy(&params, 0, 0);
	}
	// The full-window helpers would reset the viewport and paint the whole
	// window; the viewport quad keeps to the widget's rectangle.
	if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
		zoxRender::g_cWhiteTexture.Get()->Bind();
	}
	if (zoxRHI::cShaders != nullptr) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	// With blending off both quads overwrite what lies beneath. The black one goes first, so if
	// the picker program is unavailable the marker still gets a plain black square.
	state->SetBlend(false);
	zoxRenderUtils::DrawViewportQuad(zoxColor(0, 0, 0, 255));
	if (zoxRHIShader* program = g_cColorPickerShader.GetProgram()) {
		program->Bind();
		zoxRenderUtils::DrawViewportQuad(zoxColor::white);
	}
	// The marker's lines must not be painted by the picker program, so the default shaders return
	// first.
	if (zoxRHI::cShaders != nullptr) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	state->SetCull(false);
	zoxRenderUtils::SetOrtho();
	// The marker is placed within the picker's rectangle, not the window. In a 200 by 100 picker,
	// saturation 0.25 and inverse value 0.5 give the centre (50, 50) and corners from 34 to 66 on
	// both axes.
	const float px = width * p.saturation;
	const float py = height * p.inverseValue;
	const zoxVec3 topLeft(px - kMarkerHalf, py + kMarkerHalf, 0.0f);
	const zoxVec3 topRight(px + kMarkerHalf, py + kMarkerHalf, 0.0f);
	const zoxVec3 bottomRight(px + kMarkerHalf, py - kMarkerHalf, 0.0f);
	const zoxVec3 bottomLeft(px - kMarkerHalf, py - kMarkerHalf, 0.0f);
	zoxRenderUtils::DrawLine(topLeft, topRight, zoxColor::white);
	zoxRenderUtils::DrawLine(topRight, bottomRight, zoxColor::white);
	zoxRenderUtils::DrawLine(bottomRight, bottomLeft, zoxColor::white);
	zoxRenderUtils::DrawLine(bottomLeft, topLeft, zoxColor::white);
	state->ResetViewPort();
}

// Window height for flipping y. A widget without a driver falls back to the global one; 0 comes
// back if there is none or it is not a single-window driver.
int DriverHeight(const AG_ZoxColorPicker* picker) {
	const ag_driver* drv = picker->wid.drv != nullptr ? picker->wid.drv : reinterpret_cast<ag_driver*>(agDriverSw);
	return drv != nullptr && AG_DriverIsSw(drv) ? static_cast<int>(reinterpret_cast<const ag_driver_sw*>(drv)->h) : 0;
}

void OnMouseButtonDown(AG_Event* event) {
	AG_ZoxColorPicker* picker = static_cast<AG_ZoxColorPicker*>(AG_SELF());
	if (!AG_WidgetIsFocused(picker)) {
		AG_WidgetFocus(picker);
	}
	const int w = picker->wid.rView.w;
	const int h = picker->wid.rView.h;
	// The event's coordinates are relative to the widget: a click at (50, 25) in a 200 by 100
	// picker gives saturation 0.25 and inverse value 0.25, a value of 0.75. An empty side would
	// divide by zero, so it keeps its old number.
	if (w > 0) {
		picker->saturation = static_cast<float>(AG_INT(2)) / static_cast<float>(w);
	}
	if (h > 0) {
		picker->inverseValue = static_cast<float>(AG_INT(3)) / static_cast<float>(h);
	}
}

void ColorPickerInit(void* obj) {
	AG_ZoxColorPicker* picker = static_cast<AG_ZoxColorPicker*>(obj);
	picker->wid.flags |= AG_WIDGET_FOCUSABLE;
	// The size asked for is fixed; the constructor's fill flags let the picker grow beyond it.
	picker->requestedWidth = 100;
	picker->requestedHeight = 100;
	picker->colour = zoxColor(0, 0, 0, 255);
	AG_SetEvent(picker, agEvents::MouseButtonDown, OnMouseButtonDown, nullptr);
}

void ColorPickerSizeRequest(void* obj, ag_size_req* r) {
	const AG_ZoxColorPicker* picker = static_cast<const AG_ZoxColorPicker*>(obj);
	r->w = picker->requestedWidth;
	r->h = picker->requestedHeight;
}

void ColorPickerDraw(void* obj) {
	AG_ZoxColorPicker* picker = static_cast<AG_ZoxColorPicker*>(obj);
	const AG_Rect2& r = picker->wid.rView;
	// rView counts y from the top, the device viewport from the bottom: in a window 600 high, a
	// bottom edge at 250 becomes y 350.
	const picture_s picture{r.x1, DriverHeight(picker) - r.y2, r.w, r.h, picker->hue, picker->saturation,
		picker->inverseValue};
	zoxUIWidgetFrame::Run([picture] { DrawPicture(picture); });
	picker->colour.HSVToRGB(picker->hue, picker->saturation, 1.0f - picker->inverseValue);
	// The GUI's own state for the widgets drawn after the picker.
	agRenderingContext = 1;
	if (picker->wid.drvOps != nullptr && picker->wid.drvOps->BeginRendering != nullptr) {
		picker->wid.drvOps->BeginRendering(picker->wid.drv);
	}
}

}

ag_widget_class agZoxColorPickerClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxColorPicker)",
	sizeof(AG_ZoxColorPicker), ColorPickerInit, nullptr, ColorPickerDraw, ColorPickerSizeRequest,
	[](void*, const ag_size_alloc* a) { return zoxUIWidgetFrame::RefuseEmpty(a); });

AG_ZoxColorPicker* AG_ZoxColorPickerNew(void* parent, const zoxColor& colour) {
	AG_ZoxColorPicker* picker = zoxUIWidgetFrame::New<AG_ZoxColorPicker>(agZoxColorPickerClass);
	picker->wid.flags |= AG_WIDGET_HFILL | AG_WIDGET_VFILL;
	picker->colour = colour;
	// The square stores 1 - value, so a value of 0.75 is kept as 0.25; drawing inverts it again
	// before converting back to RGB.
	float value = 0.0f;
	colour.RGBToHSV(picker->hue, picker->saturation, value);
	picker->inverseValue = 1.0f - value;
	AG_ObjectAttach(parent, picker);
	return picker;
}
