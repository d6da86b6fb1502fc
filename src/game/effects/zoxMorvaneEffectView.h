#pragma once
/*
  zoxMorvaneEffectView: what the effects drawn into a camera of the frame
  (lasers, lens flares, blood decals) need of it: its eye, the groups it
  sees and the one its portal scan starts in, the overlay commands drawn
  over the scene, its copies of the blood decals it sees, and, while it is
  drawn, its render target. The scene implements it over its sub-views and
  hands one to the effects each time it gathers or draws them
  (zoxMorvaneSceneEffects.cpp): the effects sit below the scene and never
  reach it themselves.

  Threads: as the call it is handed to: gathering on the game thread,
  drawing the decals on the main thread.
*/
#include "renderer/zoxFrameDataList.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>

class zoxRenderCommandBase;
class zoxRenderView;
class zoxRHIRenderTarget;
struct viewBloodDecal_s;

class zoxMorvaneEffectView {
public:
	using commandList_t = zoxFrameSingleDataList<zoxRenderCommandBase*>;

	// The camera, with its clip planes.
	virtual const zoxRenderView& Eye() const = 0;
	virtual bool SeesGroup(uint32_t group) const = 0;
	// The group that holds the eye.
	virtual uint32_t StartGroup() const = 0;
	// Drawn over the scene: lasers, lens flares.
	virtual commandList_t& OverlayCommands() = 0;
	// The view's copies of the blood decals it sees (zoxMorvaneBloodDecals.h).
	virtual zoxFrameSingleDataList<viewBloodDecal_s>& BloodDecals() = 0;
	// While the view is drawn: its render target, or null.
	virtual zoxRHIRenderTarget* RenderTarget() const = 0;
	// While the view is drawn: one colour attachment of its target as a
	// single-sample texture, or null.
	virtual zoxRHITexture* ResolveColorAttachment(rhiPixelFormat_t format, int attachment) = 0;

protected:
	~zoxMorvaneEffectView() = default;
};
