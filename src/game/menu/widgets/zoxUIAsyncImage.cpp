/*
 * Implements two picture widgets over one struct: they share initialisation, teardown, size
 * request and allocation check, and differ in how they draw. Each constructor function creates the
 * widget, stores the requested size, scale and colour, has the image made into the widget's shared
 * pointer and attaches it last. Drawing picks an aspect ratio, from the texture or from the
 * request, and passes it to one common routine. The maker of profile images is a file-wide
 * function pointer that is read when a widget is created.
 */
#include "game/menu/widgets/zoxUIAsyncImage.h"

#include "game/framework/zoxMorvaneProfileImage.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxTextureRenderResource.h"
#include "ui/toolkit/driver.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIWidgetFrame.h"

#include <new>

namespace {

// Never null: the setter below puts the default back for null, so the constructor function calls
// it unchecked.
zoxProfileImageSource_t s_profileSource = &zoxMorvaneProfileImage::Create;

// With no texture yet, w and h keep what the caller put in them. The size request relies on this
// and ignores the result; the draw function needs the result as its guard before dividing by h.
bool LoadedSize(const AG_ZoxAsyncImage* widget, int& w, int& h) {
	const zoxAsyncImage* image = widget->image.Get();
	if (image == nullptr || !image->TextureAvailable() || !image->Texture()) {
		return false;
	}
	w = image->Texture()->GetWidth();
	h = image->Texture()->GetHeight();
	return w > 0 && h > 0;
}

float RequestedAspect(const AG_ZoxAsyncImage* widget) {
	if (widget->requestedWidth <= 0 || widget->requestedHeight <= 0) {
		return 1.0f;
	}
	return static_cast<float>(widget->requestedWidth) / static_cast<float>(widget->requestedHeight);
}

void AsyncImageInit(void* obj) {
	AG_ZoxAsyncImage* widget = static_cast<AG_ZoxAsyncImage*>(obj);
	widget->paddingLeft = 4;
	widget->paddingRight = 0;
	widget->paddingTop = 4;
	widget->paddingBottom = 0;
	widget->scale = 1.0f;
	widget->colour = zoxColor::white;
	// Constructed in place, paired with the explicit destructor call in AsyncImageDestroy.
	new (&widget->image) zoxSharedPtr<zoxAsyncImage>();
}

void AsyncImageDestroy(void* obj) {
	AG_ZoxAsyncImage* widget = static_cast<AG_ZoxAsyncImage*>(obj);
	widget->image.~zoxSharedPtr<zoxAsyncImage>();
}

// Paddings are added after scaling, so they stay in plain pixels. A 200 x 100 picture at scale 1
// in a 540 high window has s = 0.5 and, with the starting paddings, asks for 104 x 54. Without an
// application object s is 0 and just the paddings remain.
void AsyncImageSizeRequest(void* obj, ag_size_req* r) {
	const AG_ZoxAsyncImage* widget = static_cast<const AG_ZoxAsyncImage*>(obj);
	const int windowHeight = zoxPlatform::cApp != nullptr ? zoxPlatform::cApp->m_iHeight : 0;
	const float s = static_cast<float>(windowHeight) / 1080.0f * widget->scale;
	int w = widget->requestedWidth;
	int h = widget->requestedHeight;
	LoadedSize(widget, w, h);
	r->w = static_cast<int>(static_cast<float>(w) * s) + widget->paddingLeft + widget->paddingRight;
	r->h = static_cast<int>(static_cast<float>(h) * s) + widget->paddingTop + widget->paddingBottom;
}

// The picture at the widget's width in the given proportions.
void DrawAsyncPicture(AG_ZoxAsyncImage* widget, float aspect) {
	const AG_Rect2& v = widget->wid.rView;
	const float width = static_cast<float>(v.w);
	const float drawnWidth = width - static_cast<float>(widget->paddingLeft + widget->paddingRight);
	const float drawnHeight = width / aspect - static_cast<float>(widget->paddingBottom);
	// Leaving before the push keeps the blending stack balanced. A view 4 wide with a left padding
	// of 4 ends here, as nothing is left to draw.
	if (drawnWidth <= 0.0f || drawnHeight <= 0.0f) {
		return;
	}
	// Pictures keep their transparency over the menu, under the driver's stack.
	ag_driver_class* ops = widget->wid.drvOps;
	if (ops != nullptr) {
		ops->PushBlendingMode(widget->wid.drv, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
	}
	widget->image->DrawToScreen(static_cast<float>(v.x1 + widget->paddingLeft),
		static_cast<float>(v.y1 + widget->paddingTop), drawnWidth, drawnHeight, widget->colour);
	if (ops != nullptr) {
		ops->PopBlendingMode(widget->wid.drv);
	}
}

void AsyncImageDraw(void* obj) {
	AG_ZoxAsyncImage* widget = static_cast<AG_ZoxAsyncImage*>(obj);
	if (!widget->image) {
		return;
	}
	// The requested proportions hold until the texture reports a usable size.
	float aspect = RequestedAspect(widget);
	int w = 0;
	int h = 0;
	if (LoadedSize(widget, w, h)) {
		aspect = static_cast<float>(w) / static_cast<float>(h);
		// The flag is set before the update, so a widget asks for this new layout once and not
		// with every drawing.
		if (!widget->laidOutLoaded) {
			// The request follows the texture from now on.
			widget->laidOutLoaded = true;
			AG_WidgetUpdate(widget);
		}
	}
	DrawAsyncPicture(widget, aspect);
}

// Unlike AsyncImageDraw, this asks for no new layout when the texture arrives, although the shared
// size request uses the texture's size whenever it next runs.
void ProfileImageDraw(void* obj) {
	AG_ZoxSocialProfileImage* widget = static_cast<AG_ZoxSocialProfileImage*>(obj);
	if (!widget->image || !widget->image->IsValid()) {
		return;
	}
	DrawAsyncPicture(widget, RequestedAspect(widget));
}

int RefusePictureEmpty(void*, const ag_size_alloc* a) {
	return zoxUIWidgetFrame::RefuseEmpty(a);
}

// Must run after AsyncImageInit, whose scale and colour it replaces; the paddings set there stay.
void SetUpPicture(AG_ZoxAsyncImage* widget, int width, int height, float scale, const zoxColor& colour) {
	widget->requestedWidth = width;
	widget->requestedHeight = height;
	widget->scale = scale;
	widget->colour = colour;
}

}

ag_widget_class agZoxAsyncImageClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxAsyncImage)",
	sizeof(AG_ZoxAsyncImage), AsyncImageInit, AsyncImageDestroy, AsyncImageDraw, AsyncImageSizeRequest,
	RefusePictureEmpty);
ag_widget_class agZoxSocialProfileImageClass = zoxUIWidgetFrame::MakeWidgetClass(
	"Agar(Widget:ZoxSocialProfileImage)", sizeof(AG_ZoxSocialProfileImage), AsyncImageInit, AsyncImageDestroy,
	ProfileImageDraw, AsyncImageSizeRequest, RefusePictureEmpty);

AG_ZoxAsyncImage* AG_ZoxAsyncImageNew(void* parent, const char* path, int width, int height, float scale,
	const zoxColor& colour) {
	AG_ZoxAsyncImage* widget = zoxUIWidgetFrame::New<AG_ZoxAsyncImage>(agZoxAsyncImageClass);
	SetUpPicture(widget, width, height, scale, colour);
	// The load starts with the first drawing.
	zoxAsyncImage::CreateFileImage(path, widget->image);
	AG_ObjectAttach(parent, widget);
	return widget;
}

AG_ZoxSocialProfileImage* AG_ZoxSocialProfileImageNew(void* parent, int user, int width, int height, float scale,
	const zoxColor& colour) {
	AG_ZoxSocialProfileImage* widget = zoxUIWidgetFrame::New<AG_ZoxSocialProfileImage>(agZoxSocialProfileImageClass);
	SetUpPicture(widget, width, height, scale, colour);
	s_profileSource(user, widget->image);
	AG_ObjectAttach(parent, widget);
	return widget;
}

// Affects widgets created afterwards; existing ones keep the image they were given.
void AG_ZoxSocialProfileImageSetSource(zoxProfileImageSource_t source) {
	s_profileSource = source != nullptr ? source : &zoxMorvaneProfileImage::Create;
}
