#include "renderer/zoxRendererRegister.h"

void zoxRender::Register() {
	zoxRender::RegisterOverlayDrawing();
	// The sprite sheets let go of their textures at shutdown before the
	// texture manager releases what is held.
	zoxRender::RegisterSprites();
	zoxRender::RegisterTargetCaches();
	zoxRender::RegisterVertexBatch();
	zoxRender::RegisterTextureRelease();
}
