#pragma once
/*
  zoxRHI: the render hardware interface's entry and its three global
  objects, null until a graphics device has started:
  - cCtx: the graphics context (limits, features, vendor);
  - cState: the render state (cached fixed-function state, clearing,
    presentation, the factory of GPU resources);
  - cShaders: the shader manager.

  Initialize chooses and starts the device among the registered adapters
  (zoxRHIAdapter.h) by the name in r_rhirenderfamily (exact match). An
  unknown name is warned about and the first registered adapter is used; an
  adapter that fails to start leads to the next one, with the setting
  rewritten to its name and the window made again so that its context suits
  the new family. Running out of adapters is fatal. The engine's start-up
  calls it once the window exists; the video restart calls it again, which
  reuses the same device objects.

  Threads: main thread only; other threads reach the device through render
  commands.
*/
class zoxCvar;
class zoxRHIContext;
class zoxRHIShaderManager;
class zoxRHIState;

namespace zoxRHI {

void Initialize();

extern zoxRHIContext* cCtx;
extern zoxRHIState* cState;
extern zoxRHIShaderManager* cShaders;

}

// "Set which graphics driver API to use"; the window requests an OpenGL
// context only when it is exactly "opengl".
extern zoxCvar r_rhirenderfamily;
// Quality of anisotropic texture filtering.
extern zoxCvar r_rhimaxanisotropic;
// Threshold to re-issue an occlusion query (kept for the configuration).
extern zoxCvar r_maxocclusionunit;
