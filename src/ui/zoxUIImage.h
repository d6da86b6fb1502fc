#pragma once
/*
  AG_ZoxImage: one engine texture in the GUI, tinted by a colour, keeping
  the texture's proportions and sized relative to the window, so that a
  picture keeps its share of the screen at every resolution: in windows
  narrower than 16:10 it scales with the width (1280 pixels wide shows it
  at its own size), in wider ones with the height (960 pixels high).

  The picture is drawn at the allocated width with the texture's aspect
  ratio; when that is taller than the allocation it is fitted to the
  allocated height instead, centred, so it never draws over its neighbours. A texture still
  loading draws nothing until its device texture exists.

  Sources: a file (through the texture manager), a counted texture, an
  image made into a texture, or a device texture the caller owns.

  Threads: the GUI's drawing thread; drawing goes through render commands
  that hold their own reference to the texture.
*/
#include "math/zoxColor.h"
#include "renderer/zoxTextureRenderResource.h"
#include "ui/toolkit/widget.h"

class zoxImage;
class zoxRHI2DTexture;

struct ag_zox_image {
	ag_widget wid;
	int paddingLeft, paddingRight, paddingTop, paddingBottom;
	float scale;
	zoxColor tint;
	zoxTexturePtr texture;
	zoxRHI2DTexture* hardwareTexture; // not owned; used only without a texture
};
using AG_ZoxImage = ag_zox_image;

extern ag_widget_class agZoxImageClass;

AG_ZoxImage* AG_ZoxImageNew(void* parent, const char* file, float scale, const zoxColor& tint);
AG_ZoxImage* AG_ZoxImageNew(void* parent, zoxTexturePtr& texture, float scale, const zoxColor& tint);
AG_ZoxImage* AG_ZoxImageNew(void* parent, zoxRHI2DTexture* texture, float scale, const zoxColor& tint);
AG_ZoxImage* AG_ZoxImageNew(void* parent, const zoxImage* image, const zoxStr& name, float scale,
	const zoxColor& tint);

// The request for a tw x th texture in a W x H window at a scale, padding
// not included.
ag_size_req AG_ZoxImagePictureSize(int textureWidth, int textureHeight, int windowWidth, int windowHeight,
	float scale);
