// The sub-view of a camera's inset.
#include "game/scene/zoxMorvaneCameraSubView.h"

#include "game/level/zoxMorvaneLevelCameras.h"

// Asks the camera for its inset and copies the rectangle and view into a new extra sub-view;
// without an inset it returns null before creating anything.
zoxMorvaneScene::subView_s* CreateCameraSubView(const zoxMorvaneCamera& camera) {
	cameraInset_s inset;
	if (!camera.Inset(inset)) {
		return nullptr;
	}
	zoxMorvaneScene::subView_s* subView = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, inset.group);
	subView->x = inset.rect.x;
	subView->y = inset.rect.y;
	subView->width = inset.rect.width;
	subView->height = inset.rect.height;
	subView->renderView = inset.view;
	return subView;
}
