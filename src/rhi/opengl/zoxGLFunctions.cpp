/*
 * Fills one shared table of GL entry points, all or nothing for the required ones, and clears
 * stale GL errors for callers about to test an outcome.
 */
#include "rhi/opengl/zoxGLFunctions.h"

#include "platform/zoxPlatformApp.h"

zoxGLFunctions_s zoxGL::gl;

const char* zoxGL::Load() {
	// Lookups fill a local copy first, so gl is never seen partly loaded.
	zoxGLFunctions_s loaded;
	if (!zoxPlatform::cApp) {
		gl = zoxGLFunctions_s();
		return "glGetString";
	}
#define ZOX_GL_LOAD(type, name) \
	loaded.name = reinterpret_cast<type>(zoxPlatform::cApp->GetGraphicsProcAddress("gl" #name)); \
	if (!loaded.name) { \
		gl = zoxGLFunctions_s(); \
		return "gl" #name; \
	}
	ZOX_GL_FUNCTIONS(ZOX_GL_LOAD)
#undef ZOX_GL_LOAD
#define ZOX_GL_LOAD_OPTIONAL(type, name) \
	loaded.name = reinterpret_cast<type>(zoxPlatform::cApp->GetGraphicsProcAddress("gl" #name));
	ZOX_GL_OPTIONAL_FUNCTIONS(ZOX_GL_LOAD_OPTIONAL)
#undef ZOX_GL_LOAD_OPTIONAL
	gl = loaded;
	return nullptr;
}

void zoxGL::DrainErrors() {
	if (!gl.GetError) {
		return;
	}
	// A lost context answers GL_CONTEXT_LOST for ever; the bound keeps this finite.
	for (int i = 0; i < 64 && gl.GetError() != GL_NO_ERROR; ++i) {
	}
}
