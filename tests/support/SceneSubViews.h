#pragma once
// The scene's sub-views of both command lists destroyed. ClearSubViews
// empties only the list the main thread last executed; a view a test made in
// the other one stays, in a frame arena that a later test's command list
// reuses, and the next test to empty the lists walks through it.
#include "game/scene/zoxMorvaneScene.h"

inline void RemoveSceneSubViews() {
	SceneSession().subViews.DestroyHead(0);
	SceneSession().subViews.DestroyHead(1);
}

// Removes them when it goes, however the test ends.
class ScopedSceneSubViews {
public:
	ScopedSceneSubViews() { RemoveSceneSubViews(); }
	~ScopedSceneSubViews() { RemoveSceneSubViews(); }
	ScopedSceneSubViews(const ScopedSceneSubViews&) = delete;
	ScopedSceneSubViews& operator=(const ScopedSceneSubViews&) = delete;
};
