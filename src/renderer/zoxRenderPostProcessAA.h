#pragma once
/*
  zoxRenderPostProcessAA: anti-aliasing of the scene, chosen by
  r_antialiasing: 1-4 hardware multisampling of the scene's render target
  (2, 4, 8, 16 samples), 5 FXAA, 6 FXAA's fast variant, 7 SMAA; 0 and any
  other value none.

  The scene renderer asks UsingMSAA and GetMSAASamples, both read from the
  setting, when it makes the frame's target, then hands the resolved
  colour texture to ProcessAntialiasing near the end of the frame; the
  screen-space filters replace the texture's contents. While multisampling
  is in use ProcessAntialiasing does nothing.

  SMAA needs its three programs and two lookup tables ("_areaTex",
  "_searchTex", made by the engine at start-up); it leaves the frame alone
  when a program failed to link. A pass without a current viewport does
  nothing.

  Threads: main thread only, inside the frame's render commands.
*/
class zoxCvar;
class zoxRHI2DTexture;

class zoxRenderPostProcessAA {
public:
	virtual bool UsingMSAA() const = 0;
	// 0 when the setting asks for no multisampling.
	virtual int GetMSAASamples() = 0;
	virtual void ProcessFXAA(zoxRHI2DTexture* frame, bool fast) = 0;
	virtual void ProcessSMAA(zoxRHI2DTexture* frame) = 0;
	virtual void ProcessAntialiasing(zoxRHI2DTexture* frame) = 0;
	// ProcessAntialiasing would filter the picture: a screen-space mode
	// while no multisampling is in use.
	virtual bool UsingScreenPass() const = 0;

protected:
	~zoxRenderPostProcessAA() = default;
};

extern zoxCvar r_antialiasing;
