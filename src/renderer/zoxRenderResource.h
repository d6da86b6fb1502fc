#pragma once
/*
  zoxRenderResource: renderer objects that own graphics-device objects. The
  video restart releases them all before the device goes away (ReleaseAll)
  and the renderer's Restart makes them again on the new device.

  Until the renderer's resources exist none is registered
  (zoxRenderNull.cpp): ReleaseAll has nothing to release.

  Threads: main thread only.
*/
class zoxRenderResource {
public:
	// OnRHIRelease of every registered resource, in registration order.
	static void ReleaseAll();
};
