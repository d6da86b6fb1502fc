#pragma once
/*
  zoxGLFunctions: the OpenGL entry points the device uses, looked up through
  the platform application's GetGraphicsProcAddress (SDL's loader) so that
  nothing links the GL library directly and every pointer belongs to the
  context the window made.

  Load runs at every device start: a video restart makes a new context whose
  entry points may differ. Until it succeeded every pointer is null.

  Only src/rhi/opengl/ (and its tests) include this header; it carries the
  system's core-profile GL declarations.
  Threads: main thread only, like every GL call.
*/
#include <GL/glcorearb.h>

// Values of extensions and of the compatibility profile that the core
// header does not carry.
#ifndef GL_MAX_TEXTURE_UNITS
#define GL_MAX_TEXTURE_UNITS 0x84E2
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#define ZOX_GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX 0x9047
#define ZOX_GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX 0x9048
#define ZOX_GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX 0x9049
#define ZOX_GL_TEXTURE_FREE_MEMORY_ATI 0x87FC

// Type and name of every entry point, without the "gl" prefix.
#define ZOX_GL_FUNCTIONS(X) \
	X(PFNGLGETSTRINGPROC, GetString) \
	X(PFNGLGETSTRINGIPROC, GetStringi) \
	X(PFNGLGETINTEGERVPROC, GetIntegerv) \
	X(PFNGLGETFLOATVPROC, GetFloatv) \
	X(PFNGLGETBOOLEANVPROC, GetBooleanv) \
	X(PFNGLGETDOUBLEVPROC, GetDoublev) \
	X(PFNGLGETERRORPROC, GetError) \
	X(PFNGLISENABLEDPROC, IsEnabled) \
	X(PFNGLENABLEPROC, Enable) \
	X(PFNGLDISABLEPROC, Disable) \
	X(PFNGLBLENDFUNCPROC, BlendFunc) \
	X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate) \
	X(PFNGLDEPTHFUNCPROC, DepthFunc) \
	X(PFNGLCULLFACEPROC, CullFace) \
	X(PFNGLPOLYGONMODEPROC, PolygonMode) \
	X(PFNGLDEPTHMASKPROC, DepthMask) \
	X(PFNGLCOLORMASKPROC, ColorMask) \
	X(PFNGLSTENCILMASKPROC, StencilMask) \
	X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate) \
	X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate) \
	X(PFNGLLINEWIDTHPROC, LineWidth) \
	X(PFNGLDEPTHRANGEPROC, DepthRange) \
	X(PFNGLCLEARPROC, Clear) \
	X(PFNGLCLEARCOLORPROC, ClearColor) \
	X(PFNGLCLEARDEPTHPROC, ClearDepth) \
	X(PFNGLCLEARSTENCILPROC, ClearStencil) \
	X(PFNGLVIEWPORTPROC, Viewport) \
	X(PFNGLSCISSORPROC, Scissor) \
	X(PFNGLFINISHPROC, Finish) \
	X(PFNGLFLUSHPROC, Flush) \
	X(PFNGLACTIVETEXTUREPROC, ActiveTexture) \
	X(PFNGLDRAWBUFFERPROC, DrawBuffer) \
	X(PFNGLREADBUFFERPROC, ReadBuffer) \
	X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) \
	X(PFNGLREADPIXELSPROC, ReadPixels) \
	X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays) \
	X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) \
	X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays) \
	X(PFNGLGENBUFFERSPROC, GenBuffers) \
	X(PFNGLBINDBUFFERPROC, BindBuffer) \
	X(PFNGLBUFFERDATAPROC, BufferData) \
	X(PFNGLBUFFERSUBDATAPROC, BufferSubData) \
	X(PFNGLGETBUFFERSUBDATAPROC, GetBufferSubData) \
	X(PFNGLGETBUFFERPARAMETERIVPROC, GetBufferParameteriv) \
	X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) \
	X(PFNGLISBUFFERPROC, IsBuffer) \
	X(PFNGLMAPBUFFERPROC, MapBuffer) \
	X(PFNGLUNMAPBUFFERPROC, UnmapBuffer) \
	X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
	X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray) \
	X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) \
	X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer) \
	X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor) \
	X(PFNGLGETVERTEXATTRIBIVPROC, GetVertexAttribiv) \
	X(PFNGLGETVERTEXATTRIBPOINTERVPROC, GetVertexAttribPointerv) \
	X(PFNGLDRAWARRAYSPROC, DrawArrays) \
	X(PFNGLDRAWELEMENTSPROC, DrawElements) \
	X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced) \
	X(PFNGLCREATESHADERPROC, CreateShader) \
	X(PFNGLSHADERSOURCEPROC, ShaderSource) \
	X(PFNGLCOMPILESHADERPROC, CompileShader) \
	X(PFNGLGETSHADERIVPROC, GetShaderiv) \
	X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) \
	X(PFNGLDELETESHADERPROC, DeleteShader) \
	X(PFNGLCREATEPROGRAMPROC, CreateProgram) \
	X(PFNGLATTACHSHADERPROC, AttachShader) \
	X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation) \
	X(PFNGLBINDFRAGDATALOCATIONPROC, BindFragDataLocation) \
	X(PFNGLLINKPROGRAMPROC, LinkProgram) \
	X(PFNGLGETPROGRAMIVPROC, GetProgramiv) \
	X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog) \
	X(PFNGLUSEPROGRAMPROC, UseProgram) \
	X(PFNGLDELETEPROGRAMPROC, DeleteProgram) \
	X(PFNGLDETACHSHADERPROC, DetachShader) \
	X(PFNGLISPROGRAMPROC, IsProgram) \
	X(PFNGLISSHADERPROC, IsShader) \
	X(PFNGLGETSHADERSOURCEPROC, GetShaderSource) \
	X(PFNGLGETATTACHEDSHADERSPROC, GetAttachedShaders) \
	X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation) \
	X(PFNGLGETFRAGDATALOCATIONPROC, GetFragDataLocation) \
	X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) \
	X(PFNGLGETUNIFORMIVPROC, GetUniformiv) \
	X(PFNGLGETUNIFORMFVPROC, GetUniformfv) \
	X(PFNGLUNIFORM1IPROC, Uniform1i) \
	X(PFNGLUNIFORM1IVPROC, Uniform1iv) \
	X(PFNGLUNIFORM1FPROC, Uniform1f) \
	X(PFNGLUNIFORM1FVPROC, Uniform1fv) \
	X(PFNGLUNIFORM2FVPROC, Uniform2fv) \
	X(PFNGLUNIFORM3FVPROC, Uniform3fv) \
	X(PFNGLUNIFORM4FVPROC, Uniform4fv) \
	X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv) \
	X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex) \
	X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding) \
	X(PFNGLGETACTIVEUNIFORMBLOCKIVPROC, GetActiveUniformBlockiv) \
	X(PFNGLBINDBUFFERRANGEPROC, BindBufferRange) \
	X(PFNGLGETINTEGERI_VPROC, GetIntegeri_v) \
	X(PFNGLGENTEXTURESPROC, GenTextures) \
	X(PFNGLDELETETEXTURESPROC, DeleteTextures) \
	X(PFNGLBINDTEXTUREPROC, BindTexture) \
	X(PFNGLTEXIMAGE1DPROC, TexImage1D) \
	X(PFNGLTEXIMAGE2DPROC, TexImage2D) \
	X(PFNGLTEXIMAGE3DPROC, TexImage3D) \
	X(PFNGLTEXIMAGE2DMULTISAMPLEPROC, TexImage2DMultisample) \
	X(PFNGLTEXSUBIMAGE1DPROC, TexSubImage1D) \
	X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D) \
	X(PFNGLTEXSUBIMAGE3DPROC, TexSubImage3D) \
	X(PFNGLTEXPARAMETERIPROC, TexParameteri) \
	X(PFNGLTEXPARAMETERFPROC, TexParameterf) \
	X(PFNGLGETTEXPARAMETERIVPROC, GetTexParameteriv) \
	X(PFNGLGETTEXPARAMETERFVPROC, GetTexParameterfv) \
	X(PFNGLGETTEXLEVELPARAMETERIVPROC, GetTexLevelParameteriv) \
	X(PFNGLGETTEXIMAGEPROC, GetTexImage) \
	X(PFNGLPIXELSTOREIPROC, PixelStorei) \
	X(PFNGLCOPYTEXIMAGE2DPROC, CopyTexImage2D) \
	X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D) \
	X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) \
	X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers) \
	X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus) \
	X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D) \
	X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer) \
	X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv) \
	X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers) \
	X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers) \
	X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer) \
	X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage) \
	X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
	X(PFNGLGETRENDERBUFFERPARAMETERIVPROC, GetRenderbufferParameteriv) \
	X(PFNGLISFRAMEBUFFERPROC, IsFramebuffer) \
	X(PFNGLISRENDERBUFFERPROC, IsRenderbuffer) \
	X(PFNGLISTEXTUREPROC, IsTexture) \
	X(PFNGLDRAWBUFFERSPROC, DrawBuffers) \
	X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer) \
	X(PFNGLGENQUERIESPROC, GenQueries) \
	X(PFNGLDELETEQUERIESPROC, DeleteQueries) \
	X(PFNGLBEGINQUERYPROC, BeginQuery) \
	X(PFNGLENDQUERYPROC, EndQuery) \
	X(PFNGLGETQUERYOBJECTIVPROC, GetQueryObjectiv) \
	X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)

// Entry points a 3.2 context may lack (timer queries came with 3.3 and its
// extension, immutable texture storage with 4.2 and its extension); a
// missing one stays null and its feature is off.
#define ZOX_GL_OPTIONAL_FUNCTIONS(X) \
	X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v) \
	X(PFNGLTEXSTORAGE2DPROC, TexStorage2D)

struct zoxGLFunctions_s {
#define ZOX_GL_DECLARE(type, name) type name = nullptr;
	ZOX_GL_FUNCTIONS(ZOX_GL_DECLARE)
	ZOX_GL_OPTIONAL_FUNCTIONS(ZOX_GL_DECLARE)
#undef ZOX_GL_DECLARE
};

namespace zoxGL {

// The entry points of the current context.
extern zoxGLFunctions_s gl;

// Looks every entry point up through the platform application. Answers the
// name ("glClear") of the first one missing, null when all were found; after
// a failure the table is left empty so that no half-loaded table is used.
const char* Load();

// Drops any GL error flags that earlier calls left behind, so that the next
// glGetError answers for the calls made after it.
void DrainErrors();

}
