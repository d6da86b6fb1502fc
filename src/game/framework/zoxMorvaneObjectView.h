#pragma once
/*
  zoxMorvaneObjectView: one sub-view of the frame's scene as the world's
  objects draw into it. The scene lies above the objects: it finds which
  objects a view sees and hands each one this view (DoSceneProcessing), and
  keeps its draw lists and visibility to itself.

  AddModel lights the model where it stands (its world matrix's
  translation) as the scene lights the level there: the cell colour of its
  group, or the psychedelic cheat's colour.

  Threads: game thread, while the scene gathers the frame.
*/
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"

#include <cstdint>

class zoxMorvaneComponentedObject;
class zoxMorvaneMXRenderResource;
class zoxRenderView;

class zoxMorvaneObjectView {
public:
	// One model drawn once in the view.
	struct model_s {
		zoxMorvaneMXRenderResource* model = nullptr;
		zoxMatrix world;
		// Last frame's world matrix, for the motion blur.
		zoxMatrix previousWorld;
		// Whose lights and cells light the model.
		uint32_t group = 0;
		// Added to the lit texels (a team's tint).
		zoxColor additive{0, 0, 0, 0};
		// Scales the light's alpha: a cloaked or stealthed model is thinned.
		float alpha = 1.0f;
		// Drawn in the translucent pass, the only one that blends.
		bool translucent = false;
	};

	virtual ~zoxMorvaneObjectView() = default;

	// The camera of the view.
	virtual const zoxRenderView& Eye() const = 0;
	// The player whose eyes these are, or -1.
	virtual int32_t ViewerPlayer() const = 0;
	// Adds the model, clipped to the groups through which the view sees it.
	virtual void AddModel(const model_s& model) = 0;
	// One model per component that shows a mesh; useCellColor lights them
	// as AddModel does, else at full light.
	virtual void AddComponentedModels(zoxMorvaneComponentedObject* model, uint32_t group, bool useCellColor,
		const zoxColor& additive) = 0;
};
