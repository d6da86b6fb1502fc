/*
 * Asks GL itself which program is in use, answering false while glGetIntegerv is not loaded.
 */
#include "rhi/opengl/zoxRHIShaderManagerNull.h"

#include "rhi/opengl/zoxGLFunctions.h"

bool zoxRHIShaderManagerNull::HasCurrentProgram() {
	if (!zoxGL::gl.GetIntegerv) {
		return false;
	}
	GLint program = 0;
	zoxGL::gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
	return program != 0;
}
