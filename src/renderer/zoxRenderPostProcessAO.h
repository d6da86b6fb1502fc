#pragma once
/*
  zoxRenderPostProcessAO: screen-space ambient obscurance. Process takes an
  occlusion target texture (its size sets the resolution: the scene gives
  half the view's) and the view's depth texture, builds a six-level chain of
  linear view depth at the target's size, evaluates the occlusion over it
  (1 open, 0 fully occluded, in every channel) and smooths the result with
  the depth-aware blur (zoxRenderPostProcessBlur.h). The scene then
  multiplies the occlusion over its picture, or shows it alone when
  VisualizeAO is set.

  The depth is the device's [0, 1] window depth of the view whose
  "RenderView" block is current; positions are rebuilt from its near and far
  planes and the frustum-corner rays the full-window corner quad carries.

  IsEnabled answers r_ambientOcclusion == 1 only, but Process runs for any
  value of 1 or more. Without its occlusion program Process does nothing,
  blur included. Every target comes from the render-target cache, so a warm
  frame makes no device objects.

  Threads: main thread only, inside the frame's render commands.
*/
class zoxCvar;
class zoxRHI2DTexture;

class zoxRenderPostProcessAO {
public:
	virtual void Process(zoxRHI2DTexture* target, zoxRHI2DTexture* depth) = 0;
	virtual bool IsEnabled() const = 0;
	virtual bool VisualizeAO() const = 0;

protected:
	~zoxRenderPostProcessAO() = default;
};

extern zoxCvar r_ambientOcclusion;
extern zoxCvar r_visualizeAO;
