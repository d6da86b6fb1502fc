#include "renderer/zoxRendererRegister.h"

void zoxRendererRegister() {
	zoxRendererRegisterOverlayDrawing();
	zoxRendererRegisterTextureRelease();
}
