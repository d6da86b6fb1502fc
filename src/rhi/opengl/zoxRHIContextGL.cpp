/*
 * Brings a GL context into use and records what it can do. Init loads the entry points first,
 * because every later query goes through that table, then reads the identity strings, limits and
 * extension list and derives the capability flags from them. Uniform buffers also depend on a
 * console setting, which a first start may switch off. Init remembers its context for the console
 * command that lists extensions, and GetGPUInfo relies on the memory flags Init stored.
 */
#include "rhi/opengl/zoxRHIContextGL.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "framework/zoxException.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/zoxRHI.h"

#include <cstdio>

zoxCvar r_gl_useUniformBuffers("r_gl_useUniformBuffers", CVF_BOOL | CVF_CONFIG, "1",
	"Enables OpenGL uniform buffers (requires restart)");

namespace {

using zoxGL::gl;

// The context whose extension list the console command prints.
zoxRHIContextGL* s_pInitialisedContext = nullptr;

zoxStr GLText(GLenum name) {
	const GLubyte* text = gl.GetString(name);
	return zoxStr(text ? reinterpret_cast<const char*>(text) : "");
}

GLint GLInteger(GLenum name) {
	// GL leaves the output alone when it rejects a name, so the caller then gets 0 and the error
	// flag stays set until drained.
	GLint value = 0;
	gl.GetIntegerv(name, &value);
	return value;
}

void ListOpenGLExtensions() {
	zoxPlatform::cApp->CPrintf(zoxColor::green, "Supported OpenGL extensions:\n");
	zoxPlatform::cApp->CPrintf(zoxColor::green, "------------------------------------------------------\n");
	if (!s_pInitialisedContext) {
		return;
	}
	const char* cursor = s_pInitialisedContext->Extensions().c_str();
	size_t length = 0;
	while (const char* entry = zoxRHIContext::NextExtension(cursor, length)) {
		zoxPlatform::cApp->CPrintf(zoxColor::cyan, "%.*s\n", static_cast<int>(length), entry);
	}
}

zoxCommandItem s_listOpenGLExtensions("listopenglextensions", &ListOpenGLExtensions);

}

// Uniform buffers need both device support and the setting. A first start with nvidia false also
// writes 0 into the setting, so the effect outlasts the call: supported and firstStart true with
// nvidia false returns false, and a later call with firstStart false still does until the setting
// is turned on again.
bool zoxRHIContextGL::DecideUniformBuffers(bool supported, bool firstStart, bool nvidia, zoxCvar& setting) {
	bool use = supported;
	if (firstStart && !nvidia) {
		setting.Set(0);
		use = false;
	}
	return use && setting.GetBool();
}

// Gives one space-separated string in either profile, so the checks in Init and the console
// listing handle a single format. It starts empty, so a restart does not append to the former
// context's names.
void zoxRHIContextGL::ReadExtensions() {
	m_extensions = zoxStr();
	const GLubyte* single = gl.GetString(GL_EXTENSIONS);
	if (single) {
		m_extensions = zoxStr(reinterpret_cast<const char*>(single));
		return;
	}
	// Core profile: no single string (and an INVALID_ENUM for asking).
	zoxGL::DrainErrors();
	const GLint count = GLInteger(GL_NUM_EXTENSIONS);
	for (GLint i = 0; i < count; ++i) {
		const GLubyte* name = gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
		if (!name || !*name) {
			continue;
		}
		if (m_extensions.Length() > 0) {
			m_extensions += " ";
		}
		m_extensions += reinterpret_cast<const char*>(name);
	}
}

zoxRHIContextGL::~zoxRHIContextGL() {
	// Static objects destroyed after this one must not reach a dead context.
	if (zoxRHI::cCtx == this) {
		zoxRHI::cCtx = nullptr;
	}
	// The console command would otherwise read the extension string of a destroyed object.
	if (s_pInitialisedContext == this) {
		s_pInitialisedContext = nullptr;
	}
}

void zoxRHIContextGL::Init() {
	// Cleared first, so that a throw during a restart does not leave the previous start's true
	// behind.
	m_bInitialized = false;
	if (const char* missing = zoxGL::Load()) {
		char message[256];
		std::snprintf(message, sizeof(message), "zoxRHIContextGL::Init: OpenGL entry point %s is missing", missing);
		throw zoxException(message);
	}
	zoxGL::DrainErrors();
	zoxPlatformApp* app = zoxPlatform::cApp;

	m_vendor = GLText(GL_VENDOR);
	m_renderer = GLText(GL_RENDERER);
	m_version = GLText(GL_VERSION);
	m_iMajorVersion = 0;
	m_iMinorVersion = 0;
	// Reads only the leading numbers: "4.1.0" gives 4 and 1. Text that does not start with a
	// number leaves both at 0.
	std::sscanf(m_version.c_str(), "%d.%d", &m_iMajorVersion, &m_iMinorVersion);

	// GL_MAX_TEXTURE_UNITS belongs to the compatibility profile; a core
	// context rejects it, and the fragment stage's image units are what the
	// texture-unit cache can use there.
	zoxGL::DrainErrors();
	m_iMaxTextureUnits = GLInteger(GL_MAX_TEXTURE_UNITS);
	if (gl.GetError() != GL_NO_ERROR) {
		zoxGL::DrainErrors();
		m_iMaxTextureUnits = GLInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
	}
	m_iMaxTextureSize = GLInteger(GL_MAX_TEXTURE_SIZE);
	m_iMaxColorAttachments = GLInteger(GL_MAX_COLOR_ATTACHMENTS);

	app->Printf("GL_VENDOR: %s\n", m_vendor.c_str());
	app->Printf("GL_RENDERER: %s\n", m_renderer.c_str());
	app->Printf("GL_VERSION: %s\n", m_version.c_str());
	app->Printf("GL_MAX_TEXTURE_SIZE: %i\n", m_iMaxTextureSize);
	app->Printf("GL_MAX_TEXTURE_UNITS_ARB: %i\n", m_iMaxTextureUnits);
	app->Printf("GL_MAX_COLOR_ATTACHMENTS: %i\n", m_iMaxColorAttachments);
	app->Printf("GL_MAX_UNIFORM_BUFFER_BINDINGS: %i\n", GLInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS));
	app->Printf("GL_MAX_UNIFORM_BLOCK_SIZE: %i\n", GLInteger(GL_MAX_UNIFORM_BLOCK_SIZE));
	app->Printf("GL_MAX_VERTEX_UNIFORM_BLOCKS: %i\n", GLInteger(GL_MAX_VERTEX_UNIFORM_BLOCKS));
	app->Printf("GL_MAX_FRAGMENT_UNIFORM_BLOCKS: %i\n", GLInteger(GL_MAX_FRAGMENT_UNIFORM_BLOCKS));
	app->Printf("GL_MAX_GEOMETRY_UNIFORM_BLOCKS: %i\n", GLInteger(GL_MAX_GEOMETRY_UNIFORM_BLOCKS));
	app->Printf("GL_MAX_SAMPLES: %i\n", GLInteger(GL_MAX_SAMPLES));
	app->Printf("GL_MAX_TEXTURE_BUFFER_SIZE: %i\n", GLInteger(GL_MAX_TEXTURE_BUFFER_SIZE));
	app->Printf("GL_MAX_ARRAY_TEXTURE_LAYERS: %i\n", GLInteger(GL_MAX_ARRAY_TEXTURE_LAYERS));

	ReadExtensions();
	const char* extensions = m_extensions.c_str();

	m_bVertexArrayObjects = m_iMajorVersion > 2 || ExtensionListed(extensions, "GL_ARB_vertex_array_object");
	// A non-null pointer alone is no proof, since some loaders return addresses for functions the
	// context does not support. Version 4.2 or 5.0 passes by number; 4.1 must list the extension.
	m_bTextureStorage = gl.TexStorage2D != nullptr &&
		(m_iMajorVersion > 4 || (m_iMajorVersion == 4 && m_iMinorVersion >= 2) ||
			ExtensionListed(extensions, "GL_ARB_texture_storage"));
	m_bOcclusionQueries = true;
	m_bTimerQueries = true;
	m_bBlitFramebuffer = true;
	m_bNVidiaMemoryInfo = ExtensionListed(extensions, "GL_NVX_gpu_memory_info");
	m_bATIMemoryInfo = ExtensionListed(extensions, "GL_ATI_meminfo");
	m_bAnisotropicFiltering = ExtensionListed(extensions, "GL_EXT_texture_filter_anisotropic");
	m_fMaxAnisotropy = 0.0f;
	if (m_bAnisotropicFiltering) {
		gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_fMaxAnisotropy);
	}

	bool uniformBuffers = true;
	// Uniform buffers are core since OpenGL 3.1, so only a compatibility context has to list the
	// extension.
	if (GLInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) {
		uniformBuffers = ExtensionListed(extensions, "GL_ARB_uniform_buffer_object");
	}
	const bool firstStart = !app->UserConfigExists(zoxPlatformApp::USER_CONFIG);
	m_bUniformBuffers = DecideUniformBuffers(uniformBuffers, firstStart, IsNVidia(), r_gl_useUniformBuffers);
	// Queries of the compatibility profile's names may have left errors.
	zoxGL::DrainErrors();

	app->Printf("GL_ARB_timer_query = %i\n", m_bTimerQueries ? 1 : 0);
	// What the device offers; whether the engine uses it is a line of its own.
	app->Printf("GL_ARB_uniform_buffer_object = %i\n", uniformBuffers ? 1 : 0);
	if (uniformBuffers && !m_bUniformBuffers) {
		app->Printf("Uniform buffers are emulated (r_gl_useUniformBuffers 0)\n");
	}
	app->Printf("GL_ARB_occlusion_query = %i\n", m_bOcclusionQueries ? 1 : 0);
	app->Printf("GL_NVX_gpu_memory_info = %i\n", m_bNVidiaMemoryInfo ? 1 : 0);
	app->Printf("GL_ATI_meminfo = %i\n", m_bATIMemoryInfo ? 1 : 0);

	s_pInitialisedContext = this;
	m_bInitialized = true;
	DetermineAppropriateConfigs();

	app->Printf("OpenGL Initialized\n");
	zoxStr title(app->GetWindowTitle());
	title += " (OpenGL)";
	app->SetWindowTitle(title.c_str());
}

void zoxRHIContextGL::GetGPUInfo(rhiGPUInfo_t& info) {
	// Zeroed first, so figures the driver does not report read as 0; the ATI branch fills only the
	// current amount.
	info = rhiGPUInfo_t{};
	if (m_bNVidiaMemoryInfo) {
		// The driver answers in KiB. Widening before the multiplication matters: 8388608 KiB
		// becomes 8589934592 bytes, which does not fit in 32 bits.
		info.dedicatedVideoMemory = static_cast<uint64_t>(GLInteger(ZOX_GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX)) * 1024;
		info.totalAvailableMemory =
			static_cast<uint64_t>(GLInteger(ZOX_GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX)) * 1024;
		info.currentAvailableMemory =
			static_cast<uint64_t>(GLInteger(ZOX_GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX)) * 1024;
	} else if (m_bATIMemoryInfo) {
		// The query answers four values; the first is the free pool in KiB.
		GLint values[4] = {0, 0, 0, 0};
		gl.GetIntegerv(ZOX_GL_TEXTURE_FREE_MEMORY_ATI, values);
		info.currentAvailableMemory = static_cast<uint64_t>(values[0]) * 1024;
	}
}
