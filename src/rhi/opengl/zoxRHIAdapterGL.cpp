// The "opengl" adapter: the OpenGL 3.2 core device. Its objects are made on
// the first start and live until the process ends (destroyed in reverse
// order of creation); every start points the globals at them again.
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIShaderManagerGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIAdapter.h"

namespace {

void CreateOpenGLDevice() {
	static zoxRHIContextGL context;
	static zoxRHIShaderManagerGL shaders;
	static zoxRHIStateGL state;
	zoxRHI::cCtx = &context;
	zoxRHI::cShaders = &shaders;
	zoxRHI::cState = &state;
}

}

zoxRHIAdapter<void (*)()> g_cGLAdapter("opengl", &CreateOpenGLDevice);
