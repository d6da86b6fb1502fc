/*
 * Draws a 3D view as a chain of render commands wrapped around the owner's own drawing. Values are
 * worked out from the widget's rectangle on the drawing thread and captured by copy, so a command
 * that runs later never reads the widget. The order in ViewportDraw matters: view set-up,
 * background quad, matrices and scissor, the owner's event, then the restore. The widget's
 * rectangle counts y downwards while the device rectangles are measured from the bottom, so the
 * viewport is flipped against DriverHeight and the scissor against WindowHeight.
 */
#include "ui/zoxUIViewport.h"

#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/gui.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIDriver.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cmath>
#include <new>

namespace {

// The height the device viewport is flipped against. The widget's own driver is asked first, then
// the global software driver; a software driver answers its own h, otherwise the application's
// height is used, and 0 when there is no application either.
int DriverHeight(const AG_ZoxViewPort* viewport) {
	const ag_driver* drv = viewport->wid.drv != nullptr ? viewport->wid.drv : reinterpret_cast<ag_driver*>(agDriverSw);
	if (drv != nullptr && AG_DriverIsSw(drv)) {
		return static_cast<int>(reinterpret_cast<const ag_driver_sw*>(drv)->h);
	}
	return zoxPlatform::cApp != nullptr ? zoxPlatform::cApp->m_iHeight : 0;
}

// Takes the opposite preference to DriverHeight: the application's height wins even when a
// software driver has a different one, and the driver's is only the fallback.
int WindowHeight(const AG_ZoxViewPort* viewport) {
	return zoxPlatform::cApp != nullptr ? zoxPlatform::cApp->m_iHeight : DriverHeight(viewport);
}

// The fixed top-down camera: one world unit is this many pixels per unit of
// the view's near depth.
void SetupTopDown(zoxRenderView& view) {
	// A half turn about the axis midway between y and z: it swaps y and z and negates x.
	view.m_qRotation = zoxQuat(0.0f, 0.70710677f, 0.70710677f, 0.0f);
	// With the near depth of 12.5 set by ViewportInit the scale is about 16.67. A view 100 pixels
	// wide then gets 2 * 16.67 / 100 = 0.333, so one world unit covers 0.333 * 50 = 16.67 pixels
	// whatever the widget's size.
	const float scale = view.m_fZNear / 0.75f;
	zoxMatrix projection;
	projection[0] = 2.0f * scale / (view.m_fWidth > 0.0f ? view.m_fWidth : 1.0f);
	projection[5] = 2.0f * scale / (view.m_fHeight > 0.0f ? view.m_fHeight : 1.0f);
	projection[10] = -1.0f / view.m_fZFar;
	view.m_current.projection = projection;
	// Only the model-view half is built here, because the projection has just been filled in by
	// hand.
	view.SetupModelView();
}

// The instance comes from the toolkit's allocator, so no C++ constructor has run; the angles and
// the view are constructed in place before their fields are used.
void ViewportInit(void* obj) {
	AG_ZoxViewPort* viewport = static_cast<AG_ZoxViewPort*>(obj);
	viewport->wid.flags |= AG_WIDGET_FOCUSABLE;
	viewport->preferredWidth = 100;
	viewport->preferredHeight = 100;
	viewport->wid.w = 100;
	viewport->wid.h = 100;
	viewport->fov = 90.0f;
	for (zoxAngle& angle : viewport->angles) {
		new (&angle) zoxAngle();
	}
	new (&viewport->view) zoxRenderView();
	viewport->view.m_fZFar = 20000.0f;
	// The near depth also sets the pixel scale of the top-down camera, so changing it zooms that
	// view.
	viewport->view.m_fZNear = 12.5f;
	viewport->background = zoxColor(0, 0, 0, 255);
}

// Matches the placement new in ViewportInit; only the destructor runs here, the memory is not
// released.
void ViewportDestroy(void* obj) {
	static_cast<AG_ZoxViewPort*>(obj)->view.~zoxRenderView();
}

void ViewportDraw(void* obj) {
	AG_ZoxViewPort* viewport = static_cast<AG_ZoxViewPort*>(obj);
	// Must come first: the matrices copied further down are the ones this call builds.
	AG_ZoxViewPortSetupRenderView(viewport);
	const AG_Rect2& r = viewport->wid.rView;
	ag_driver* drv = viewport->wid.drv;
	ag_driver_class* ops = viewport->wid.drvOps;
	if (viewport->background.a != 0) {
		if (ops != nullptr) {
			ops->PushBlendingMode(drv, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
		}
		const zoxColor background = viewport->background;
		const float x = static_cast<float>(r.x1);
		const float y = static_cast<float>(r.y1);
		const float w = static_cast<float>(r.w);
		const float h = static_cast<float>(r.h);
		zoxUIWidgetFrame::Run([x, y, w, h, background] {
			// The white texture leaves the quad in the plain background colour instead of tinting
			// whatever was bound before.
			if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
				zoxRender::g_cWhiteTexture.Get()->Bind();
			}
			zoxRenderUtils::DrawScreenQuad(x, y, w, h, background);
		});
		if (ops != nullptr) {
			ops->PopBlendingMode(drv);
		}
	}
	const zoxMatrix projection = viewport->view.m_current.projection;
	const zoxMatrix modelView = viewport->view.m_current.modelView;
	const int sx = r.x1;
	// Distance from the window's bottom to the widget's lower edge: with y2 = 300 in a window 1080
	// high, sy = 780.
	const int sy = WindowHeight(viewport) - r.y2;
	const int sw = r.w;
	const int sh = r.h;
	const int vy = DriverHeight(viewport) - r.y2;
	// Without a background no quad was drawn, so the viewport from the set-up call still stands
	// and need not be set again.
	const bool cleared = viewport->background.a != 0;
	zoxUIWidgetFrame::Run([projection, modelView, sx, sy, sw, sh, vy, cleared] {
		zoxRenderUtils::SetProjectionMatrix(projection);
		zoxRenderUtils::SetModelViewMatrix(modelView);
		if (zoxRHI::cState != nullptr) {
			// The clear's screen quad reset the device viewport; the owner
			// draws into the widget's rectangle.
			if (cleared) {
				zoxRHI::cState->SetViewport(sx, vy, sw, sh);
			}
			zoxRHI::cState->SetScissorRectState(true);
			zoxRHI::cState->SetScissorRect(sx, sy, sw, sh);
		}
	});
	// Posted between the two Run calls so that commands the owner records in its handler land
	// after the scissor is set and before it is undone.
	AG_PostEvent(nullptr, viewport, agEvents::ZoxViewportDraw);
	// The GUI's clip of the moment comes back as the scissor rectangle, so
	// the widgets after this one are not cut to the view.
	AG_Rect clip{};
	// Read now, on the drawing thread, and captured: the GUI's clip may be another one by the time
	// the command runs.
	const bool clipped = zoxUIDriver::ActiveClip(clip);
	zoxUIWidgetFrame::Run([clip, clipped] {
		if (zoxRHI::cState != nullptr) {
			// While the test is still on: the device keeps no rectangle set
			// with the test off.
			zoxRHI::cState->ResetViewPort();
			if (clipped) {
				// Takes corners, not a size: a clip at (10, 20) of 100 x 50 becomes 10, 20, 110,
				// 70.
				zoxRenderUtils::SetScissorScreenRect(clip.x, clip.y, clip.x + clip.w, clip.y + clip.h);
			} else {
				zoxRHI::cState->ClearScissorRect();
			}
			zoxRHI::cState->SetScissorRectState(false);
		}
	});
	// The widgets after this one draw in the GUI's 2D state again.
	agRenderingContext = 1;
	if (ops != nullptr && ops->BeginRendering != nullptr) {
		ops->BeginRendering(drv);
	}
}

}

ag_widget_class agZoxViewportClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxViewport)",
	sizeof(AG_ZoxViewPort), ViewportInit, ViewportDestroy, ViewportDraw, AG_ZoxViewportSizeRequest,
	AG_ZoxViewportSizeAllocate);

AG_ZoxViewPort* AG_ZoxViewportNew(void* parent, unsigned flags) {
	AG_ZoxViewPort* viewport = zoxUIWidgetFrame::New<AG_ZoxViewPort>(agZoxViewportClass);
	viewport->flags = flags;
	// Set whatever `flags` says, so the view fills its parent and the preferred 100 x 100 is only
	// what it requests.
	viewport->wid.flags |= AG_WIDGET_HFILL | AG_WIDGET_VFILL;
	AG_ObjectAttach(parent, viewport);
	return viewport;
}

void AG_ZoxViewportSizeRequest(void* obj, ag_size_req* request) {
	const AG_ZoxViewPort* viewport = static_cast<const AG_ZoxViewPort*>(obj);
	request->w = viewport->preferredWidth;
	request->h = viewport->preferredHeight;
}

int AG_ZoxViewportSizeAllocate(void*, const ag_size_alloc* allocation) {
	return zoxUIWidgetFrame::RefuseEmpty(allocation);
}

// Angles are in radians and are halved for the quaternion terms. Three zero angles leave only the
// added half turn, which gives (0, 0, 1, 0) up to sign: a half turn about z.
zoxQuat AG_ZoxViewportRotation(float first, float second, float third) {
	const float a = zoxAngle(-first);
	const float b = second;
	const float c = zoxAngle(third + zoxAngle::PI);
	const float sa = std::sin(a * 0.5f), ca = std::cos(a * 0.5f);
	const float sb = std::sin(b * 0.5f), cb = std::cos(b * 0.5f);
	const float sc = std::sin(c * 0.5f), cc = std::cos(c * 0.5f);
	zoxQuat q(sa * cb * cc - ca * sb * sc, ca * sb * cc - sa * cb * sc, ca * cb * sc - sa * sb * cc,
		ca * cb * cc + sa * sb * sc);
	const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
	if (length != 0.0f) {
		q = zoxQuat(q.x / length, q.y / length, q.z / length, q.w / length);
	}
	return q;
}

// Rebuilds the view from the widget's current rectangle, angles and field of view on each call, so
// changes to those fields take effect at the next call without any notification.
void AG_ZoxViewPortSetupRenderView(AG_ZoxViewPort* viewport) {
	const AG_Rect2& r = viewport->wid.rView;
	const int vx = r.x1;
	const int vy = DriverHeight(viewport) - r.y2;
	const int vw = r.w;
	const int vh = r.h;
	zoxUIWidgetFrame::Run([vx, vy, vw, vh] {
		if (zoxRHI::cState != nullptr) {
			zoxRHI::cState->SetViewport(vx, vy, vw, vh);
		}
	});
	zoxRenderView& view = viewport->view;
	view.m_current.projection.SetIdentity();
	view.m_current.modelView.SetIdentity();
	view.m_fWidth = static_cast<float>(vw);
	view.m_fHeight = static_cast<float>(vh);
	// A zero-high view keeps its aspect rather than dividing by zero.
	if (vh > 0) {
		view.m_fAspect = static_cast<float>(vw) / static_cast<float>(vh);
	}
	view.SetFOV(viewport->fov);
	if (viewport->flags & AG_ZOX_VIEWPORT_TOPDOWN) {
		SetupTopDown(view);
	} else {
		view.m_qRotation = AG_ZoxViewportRotation(viewport->angles[0], viewport->angles[1], viewport->angles[2]);
		view.SetupMatrices();
	}
	// Comes after both branches, once the rotation and matrices are final.
	view.MakeClipPlanes();
	// The command owns a full copy of the view, and `mutable` lets it call non-const methods on
	// that copy.
	zoxUIWidgetFrame::Run([view]() mutable {
		// Without a device there is no block to write.
		if (zoxRenderView::g_cUniformBuffer.BufferPtr().IsValid()) {
			view.CommitToUniformBuffer();
		}
	});
}
