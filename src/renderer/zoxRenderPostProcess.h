#pragma once
/*
  zoxRenderPostProcess: where the scene renderer finds the post-processing
  passes. Each is one static object behind its interface, alive for the
  whole program.
*/
class zoxRenderPostProcessAA;
class zoxRenderPostProcessAO;
class zoxRenderPostProcessBlur;
class zoxRenderPostProcessMotionBlur;
class zoxRenderPostProcessDeinterleave;

namespace zoxRenderPostProcess {
zoxRenderPostProcessAA* AA();
zoxRenderPostProcessAO* AO();
zoxRenderPostProcessBlur* Blur();
zoxRenderPostProcessMotionBlur* MotionBlur();
zoxRenderPostProcessDeinterleave* Deinterleave();
}
