#pragma once
/*
  zoxRHIContextGL: the graphics context over the window's OpenGL 3.2 core
  context. Init loads the entry points, reads the limits, texts and
  extensions, decides the features (uniform buffers: see below), prints the
  device's figures and, on a first start, runs the graphics-quality script.

  Uniform buffers: on by default; a compatibility context needs
  GL_ARB_uniform_buffer_object; a first start on any vendor but NVIDIA
  switches r_gl_useUniformBuffers off (the setting is archived, so the
  choice sticks), and with the setting off the shaders emulate them.

  Extensions: a core context answers no GL_EXTENSIONS string; the list is
  then read entry by entry and joined with spaces into the same text.

  Threads: main thread only; the flags may be read by any thread after Init.
*/
#include "framework/zoxStr.h"
#include "rhi/zoxRHIContext.h"

#include <cstdint>

class zoxCvar;

class zoxRHIContextGL final : public zoxRHIContext {
public:
	~zoxRHIContextGL();
	void Init() override;
	void Shutdown() override { m_bInitialized = false; }
	bool HasOcclusionQueries() override { return m_bOcclusionQueries; }
	bool HasBlitFramebuffer() override { return m_bBlitFramebuffer; }
	bool HasAnisotropicTextures() override { return m_bAnisotropicFiltering; }
	bool HasUniformBuffers() override { return m_bUniformBuffers; }
	bool ReversedDC() override { return true; }
	bool IsAMD() override { return VendorIsAMD(m_vendor.c_str()); }
	bool IsNVidia() override { return VendorIsNVidia(m_vendor.c_str()); }
	bool IsIntel() override { return VendorIsIntel(m_vendor.c_str()); }
	bool IsMesa() override { return VendorIsMesa(m_vendor.c_str()); }
	bool IsNouveau() override { return VendorIsNouveau(m_vendor.c_str()); }
	void GetGPUInfo(rhiGPUInfo_t& info) override;

	bool HasVertexArrayObjects() const { return m_bVertexArrayObjects; }
	bool HasTimerQueries() const { return m_bTimerQueries; }
	// glTexStorage2D (4.2, or GL_ARB_texture_storage) with its entry point.
	bool HasTextureStorage() const { return m_bTextureStorage; }
	int32_t MaxTextureUnits() const { return m_iMaxTextureUnits; }
	int32_t MaxTextureSize() const { return m_iMaxTextureSize; }
	int32_t MaxColorAttachments() const { return m_iMaxColorAttachments; }
	float MaxAnisotropy() const { return m_fMaxAnisotropy; }
	const zoxStr& Vendor() const { return m_vendor; }
	const zoxStr& Renderer() const { return m_renderer; }
	const char* RendererName() const override { return m_renderer.c_str(); }
	const zoxStr& Version() const { return m_version; }
	int32_t MajorVersion() const { return m_iMajorVersion; }
	int32_t MinorVersion() const { return m_iMinorVersion; }
	// Space-separated, as GL_EXTENSIONS gives it; empty before Init.
	const zoxStr& Extensions() const { return m_extensions; }

	// The uniform-buffer rule: the device's support, the setting and, on a
	// first start, the vendor. May switch the setting off (first start, not
	// NVIDIA); answers whether uniform buffers are used.
	static bool DecideUniformBuffers(bool supported, bool firstStart, bool nvidia, zoxCvar& setting);

private:
	void ReadExtensions();

	int32_t m_iMaxTextureUnits = 0;
	int32_t m_iMaxTextureSize = 0;
	int32_t m_iMaxColorAttachments = 0;
	float m_fMaxAnisotropy = 0.0f;
	zoxStr m_vendor;
	zoxStr m_renderer;
	zoxStr m_version;
	zoxStr m_extensions;
	int32_t m_iMajorVersion = 0;
	int32_t m_iMinorVersion = 0;
	bool m_bOcclusionQueries = false;
	bool m_bBlitFramebuffer = false;
	bool m_bTimerQueries = false;
	bool m_bVertexArrayObjects = false;
	bool m_bTextureStorage = false;
	bool m_bNVidiaMemoryInfo = false;
	bool m_bATIMemoryInfo = false;
	bool m_bAnisotropicFiltering = false;
	bool m_bUniformBuffers = false;
};

// "Enables OpenGL uniform buffers (requires restart)".
extern zoxCvar r_gl_useUniformBuffers;
