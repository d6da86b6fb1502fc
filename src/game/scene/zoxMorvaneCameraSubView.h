#pragma once
/*
  The inset of the level's camera in use (one of the level's cameras or the
  missile camera): the camera describes it (zoxMorvaneCamera::Inset), the
  scene makes it one of the frame's sub-views.

  Threads: game thread, while the frame is built.
*/
#include "game/scene/zoxMorvaneScene.h"

class zoxMorvaneCamera;

// This frame's sub-view of the camera's inset; null when the camera shows none.
zoxMorvaneScene::subView_s* CreateCameraSubView(const zoxMorvaneCamera& camera);
