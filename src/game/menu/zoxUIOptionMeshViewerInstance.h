#pragma once
/*
  zoxUIOptionMeshViewerInstance: an options-frame screen that shows a
  turning model inside a viewport widget, standing on the holopad (a
  pedestal, "models/holopad.mx", and a glow turning on it,
  "models/hglaire.mx", both loaded at construction).

  For a subclass (the skin selection, the enemy gallery):
  - build the window in CreateWindow: the options frame's own (two panels,
    the right one filled by CreateRightPanelContents) or one of its own, as
    the skin selection does;
  - build the viewport in the window (AG_ZoxViewportNew), set its camera
    (`angles`, `fov`, the view's m_vOrigin: the skin selection puts it at
    (0, 300, 0) with a field of view of 45.7, which shows a 140-unit model
    whole with the pad's deck below it), give it an opaque background (the
    draw starts from a cleared depth buffer, not a cleared picture) and
    route its draw event here:
        AG_SetEvent(viewport, agEvents::ZoxViewportDraw.name,
            &zoxUIOptionMeshViewerInstance::OnDraw, "%p", this);
    and clear that handler (SafeUnsetEvent) before the screen goes;
  - choose the model with SetPreviewMesh: a ".cob" file (componented,
    models under "models/"), or an ".mx" / ".mxa" file; the test is on the
    lower-case name, any other name leaves the holopad alone;
  - m_fScale scales the preview only, never the holopad; a preview wider
    than FRAME_RADIUS about its origin is first shrunk to it (FrameScale),
    so a big model shows whole above the pad's deck;
  - override Draw to add to the picture; call this one for the holopad and
    the preview.
  The holopad stands at HOLOGRAM_POSITION, the preview at the origin. The
  glow turns one degree per 16 ms of the engine clock, the preview one
  degree per 32 ms (GlowAngle, PreviewAngle).

  A componented preview is walked breadth-first from its root with
  m_componentQueue, empty between draws; the component tree comes from a
  nested file record, so it holds no cycle and the walk ends.

  Threads: built, ticked and destroyed as every menu screen; SetPreviewMesh
  and the constructor wait for the main thread to load the models
  (FlushCommands). Draw runs where the GUI draws and records each model as
  one render command holding its own reference to the model.
*/
#include "framework/zoxQueue.h"
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"

#include <cstdint>
#include <memory>

struct AG_ZoxViewPort;
struct ag_event;
class zoxMorvaneComponent;
class zoxMorvaneComponentedObject;

class zoxUIOptionMeshViewerInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionMeshViewerInstance)

public:
	static constexpr const char* HOLOPAD_MODEL = "models/holopad.mx";
	static constexpr const char* GLARE_MODEL = "models/hglaire.mx";
	static const zoxVec3 HOLOGRAM_POSITION;

	zoxUIOptionMeshViewerInstance();
	~zoxUIOptionMeshViewerInstance() override;

	void InitHolopadModels();
	void SetPreviewMesh(const zoxStr& fileName);
	// The preview goes; the holopad stays.
	void ResetPreviewMesh();
	// The preview and the holopad go.
	void ClearMesh();

	// Handler of the viewport's "zox-viewport-draw": argument 1 is the screen.
	static void OnDraw(ag_event* event);
	virtual void Draw(AG_ZoxViewPort* viewport);
	// One model turned by angle degrees about z and placed at position;
	// scaled by m_fScale when asked. Opaque sections, then translucent ones
	// added on top without depth writes.
	void DrawModel(zoxMorvaneMXRenderResource* model, const zoxVec3& position, float angle, bool scaled);

	// The preview's reach from its origin that shows whole in the viewers'
	// camera (300 units off, field of view 45.7), above the pad's deck.
	static constexpr float FRAME_RADIUS = 100.0f;
	// The factor that brings a model of these bounds within FRAME_RADIUS of
	// its origin, as it turns about it; 1 for a model that fits, or with
	// no bounds.
	static float FrameScale(const zoxBound& bounds);
	// The preview's own shrink for the frame, as FrameScale gave it.
	float PreviewFrameScale() const { return m_fFrame; }

	// Degrees for an engine clock of t milliseconds.
	static int32_t GlowAngle(int32_t t) { return (t >> 4) % 360; }
	static int32_t PreviewAngle(int32_t t) { return (t >> 5) % 360; }

	// What the preview is.
	zoxMorvaneComponentedObject* PreviewObject() const { return m_pPreviewObject.get(); }
	zoxMorvaneMXRenderResource* PreviewMesh() const { return m_pPreviewMesh.Get(); }
	zoxMorvaneMXRenderResource* Holopad() const { return m_pHolopad.Get(); }
	zoxMorvaneMXRenderResource* HoloGlare() const { return m_pHoloGlare.Get(); }

	float m_fScale = 1.0f;

protected:
	zoxMorvaneMXRenderResourcePtr m_pHolopad;
	zoxMorvaneMXRenderResourcePtr m_pHoloGlare;
	std::unique_ptr<zoxMorvaneComponentedObject> m_pPreviewObject;
	zoxMorvaneMXRenderResourcePtr m_pPreviewMesh;
	zoxQueue<zoxMorvaneComponent*> m_componentQueue;
	float m_fFrame = 1.0f;

private:
	// The model-view matrix of the viewport being drawn, for the models'
	// commands.
	zoxMatrix m_viewModelView;
	void DrawModelWith(zoxMorvaneMXRenderResource* model, const zoxMatrix& modelView, const zoxVec3& position,
		float angle, bool scaled);
};
