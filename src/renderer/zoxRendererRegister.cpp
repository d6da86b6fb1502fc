#include "renderer/zoxRendererRegister.h"

void zoxRender::Register() {
	zoxRender::RegisterOverlayDrawing();
	zoxRender::RegisterTextureRelease();
}
