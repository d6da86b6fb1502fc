/*
 * Shows one texture as a GUI widget. Each constructor goes through Create, sets one texture source
 * and attaches the widget last. The size request scales the texture's pixel size by the window's,
 * and the draw then fits the same proportions into whatever view the layout granted. Both ask
 * TextureSize first, so a picture without a source requests its paddings and draws nothing.
 */
#include "ui/zoxUIImage.h"

#include "platform/zoxPlatformApp.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHITexture.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIBatchShapes.h"
#include "ui/zoxUIWidgetFrame.h"

#include <new>

namespace {

// 1.6 in 16.16 fixed point: below it the picture follows the width.
constexpr int64_t kWideAspect = 0x19999;

// The counted texture is tested first, so the device texture matters only while that is empty. On
// false, w and h are left as they were, which is why callers start them at zero.
bool TextureSize(const AG_ZoxImage* image, int& w, int& h) {
	if (image->texture) {
		w = image->texture->GetWidth();
		h = image->texture->GetHeight();
		return true;
	}
	if (image->hardwareTexture != nullptr) {
		w = image->hardwareTexture->Width();
		h = image->hardwareTexture->Height();
		return true;
	}
	return false;
}

void ImageInit(void* obj) {
	AG_ZoxImage* image = static_cast<AG_ZoxImage*>(obj);
	image->paddingLeft = 4;
	image->paddingRight = 0;
	image->paddingTop = 4;
	image->paddingBottom = 0;
	image->scale = 1.0f;
	image->tint = zoxColor::white;
	// Built in place, because assigning to the reference later needs a live object there;
	// ImageDestroy ends it by hand.
	new (&image->texture) zoxTexturePtr();
	image->hardwareTexture = nullptr;
}

void ImageDestroy(void* obj) {
	AG_ZoxImage* image = static_cast<AG_ZoxImage*>(obj);
	image->texture.~zoxTexturePtr();
	image->hardwareTexture = nullptr;
}

void ImageSizeRequest(void* obj, ag_size_req* r) {
	const AG_ZoxImage* image = static_cast<const AG_ZoxImage*>(obj);
	r->w = 0;
	r->h = 0;
	int tw = 0;
	int th = 0;
	if (TextureSize(image, tw, th) && zoxPlatform::cApp != nullptr) {
		*r = AG_ZoxImagePictureSize(tw, th, zoxPlatform::cApp->m_iWidth, zoxPlatform::cApp->m_iHeight, image->scale);
	}
	r->w += image->paddingLeft + image->paddingRight;
	r->h += image->paddingTop + image->paddingBottom;
}

void ImageDraw(void* obj) {
	AG_ZoxImage* image = static_cast<AG_ZoxImage*>(obj);
	int tw = 0;
	int th = 0;
	// A zero height must stop here, as it is the divisor of the aspect below.
	if (!TextureSize(image, tw, th) || tw <= 0 || th <= 0) {
		return;
	}
	const AG_Rect2& v = image->wid.rView;
	float x = static_cast<float>(v.x1 + image->paddingLeft);
	const float y = static_cast<float>(v.y1 + image->paddingTop);
	const float roomW = static_cast<float>(v.w - image->paddingLeft - image->paddingRight);
	const float roomH = static_cast<float>(v.h - image->paddingTop - image->paddingBottom);
	if (roomW <= 0.0f || roomH <= 0.0f) {
		return;
	}
	// The texture's proportions, at the allocated width; a picture taller
	// than the allocation is fitted to its height instead (and centred), so
	// it never covers the widgets below.
	const float aspect = static_cast<float>(tw) / static_cast<float>(th);
	// For a 2:1 texture in a room of 200 x 50, the height at full width is 100, so it becomes 50,
	// the width 100, and x moves right by 50.
	float w = roomW;
	float h = roomW / aspect;
	if (h > roomH) {
		h = roomH;
		w = roomH * aspect;
		x += (roomW - w) * 0.5f;
	}
	// Blending through the driver, whose stack the rest of the GUI follows:
	// source alpha over one minus source alpha, alpha written as zero.
	ag_driver_class* ops = image->wid.drvOps;
	// Push and pop test the same pointer, so the driver's blend stack stays balanced.
	if (ops != nullptr) {
		ops->PushBlendingMode(image->wid.drv, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
	}
	if (image->texture) {
		zoxUIBatchShapes::DrawTexturedQuad(image->texture, x, y, w, h, image->tint);
	} else {
		zoxUIBatchShapes::DrawTexturedQuad(image->hardwareTexture, x, y, w, h, image->tint);
	}
	if (ops != nullptr) {
		ops->PopBlendingMode(image->wid.drv);
	}
}

// Returns the widget unattached, so that its source is in place before it joins the parent.
AG_ZoxImage* Create(void* parent, float scale, const zoxColor& tint) {
	AG_ZoxImage* image = zoxUIWidgetFrame::New<AG_ZoxImage>(agZoxImageClass);
	image->scale = scale;
	image->tint = tint;
	return image;
}

}

ag_widget_class agZoxImageClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxImage)", sizeof(AG_ZoxImage),
	ImageInit, ImageDestroy, ImageDraw, ImageSizeRequest,
	[](void*, const ag_size_alloc* a) { return zoxUIWidgetFrame::RefuseEmpty(a); });

// The window's aspect picks the axis to scale by. A 256 x 128 texture at scale 1 in a 1920 x 1080
// window has aspect 116508, above kWideAspect (104857), so the factor is 1080 / 960 = 1.125 and
// the result 288 x 144. Fractions are cut off.
ag_size_req AG_ZoxImagePictureSize(int tw, int th, int windowWidth, int windowHeight, float scale) {
	if (windowHeight <= 0 || windowWidth <= 0) {
		return ag_size_req{0, 0};
	}
	// Widened to 64 bits first: in 32 bits the product would overflow from a width of 32768.
	const int64_t aspect = (static_cast<int64_t>(windowWidth) * 65536) / windowHeight;
	const double factor = aspect < kWideAspect ? windowWidth / 1280.0 * scale : windowHeight / 960.0 * scale;
	return ag_size_req{static_cast<int>(tw * factor), static_cast<int>(th * factor)};
}

AG_ZoxImage* AG_ZoxImageNew(void* parent, const char* file, float scale, const zoxColor& tint) {
	AG_ZoxImage* image = Create(parent, scale, tint);
	image->texture = zoxTexturePtr(
		zoxRender::cTextureManager->LoadTextureFromFile(zoxStr(file), RTCM_CLAMP_TO_EDGE, RTFM_LINEAR));
	AG_ObjectAttach(parent, image);
	return image;
}

AG_ZoxImage* AG_ZoxImageNew(void* parent, zoxTexturePtr& texture, float scale, const zoxColor& tint) {
	AG_ZoxImage* image = Create(parent, scale, tint);
	image->texture = texture;
	AG_ObjectAttach(parent, image);
	return image;
}

// The pointer is kept without a reference, so the caller must keep the texture alive as long as
// the widget may draw it.
AG_ZoxImage* AG_ZoxImageNew(void* parent, zoxRHI2DTexture* texture, float scale, const zoxColor& tint) {
	AG_ZoxImage* image = Create(parent, scale, tint);
	image->hardwareTexture = texture;
	AG_ObjectAttach(parent, image);
	return image;
}

// A null picture still yields an attached widget; it has no source and takes up just its paddings.
AG_ZoxImage* AG_ZoxImageNew(void* parent, const zoxImage* picture, const zoxStr& name, float scale,
	const zoxColor& tint) {
	AG_ZoxImage* image = Create(parent, scale, tint);
	if (picture != nullptr) {
		image->texture = zoxTexturePtr(
			zoxRender::cTextureManager->AllocateTexture(*picture, name, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR));
	}
	AG_ObjectAttach(parent, image);
	return image;
}
