#pragma once
/*
  zoxRHIContext: the graphics context, reached through zoxRHI::cCtx. It
  describes the device once it exists: limits, features, the vendor and the
  GPU memory figures, and on a first start (no user configuration yet) it
  decides whether uniform buffers are used and which graphics-quality script
  runs ("gpu_high.cfg" for NVIDIA and AMD, "gpu_low.cfg" for Intel,
  "gpu_safemode.cfg" for everything else).

  - Init runs at every device start (also after a video restart) over the
    window's current context; the texts and flags stay valid until the next
    Init. Shutdown runs at the engine's shutdown and before a restart.
  - The vendor tests classify the GL_VENDOR text; the Vendor* helpers do the
    same for any text, so the rules can be checked without a device.
  - Extension lists are the GL_EXTENSIONS form: names separated by spaces;
    an extension is present when an entry equals its name exactly.

  Threads: Init, Shutdown and DetermineAppropriateConfigs on the main thread;
  the flags may be read by any thread after start-up.
*/
#include <cstddef>
#include <cstdint>

class zoxRHIContext {
public:
	// GPU memory in bytes; UNKNOWN for a figure the driver does not tell
	// (Mesa tells none of them, AMD's drivers only the free memory).
	struct rhiGPUInfo_t {
		static constexpr uint64_t UNKNOWN = UINT64_MAX;
		uint64_t dedicatedVideoMemory = UNKNOWN;
		uint64_t totalAvailableMemory = UNKNOWN;
		uint64_t currentAvailableMemory = UNKNOWN;
	};

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual bool HasOcclusionQueries() { return false; }
	virtual bool HasBlitFramebuffer() { return false; }
	virtual bool HasAnisotropicTextures() { return false; }
	virtual bool HasUniformBuffers() { return false; }
	// True when the device's clip space runs bottom-up (OpenGL); full-screen
	// quads pick their vertical convention by it.
	virtual bool ReversedDC() { return false; }
	virtual bool IsAMD() { return false; }
	virtual bool IsNVidia() { return false; }
	virtual bool IsIntel() { return false; }
	// Told by the input service whether a fullscreen window lost its focus.
	virtual void SetWindowed(bool windowed) {}
	virtual bool IsMesa() { return false; }
	virtual bool IsNouveau() { return false; }
	virtual void GetGPUInfo(rhiGPUInfo_t& info) { info = rhiGPUInfo_t{}; }
	// The device's own name (GL_RENDERER); empty before Init.
	virtual const char* RendererName() const { return ""; }

	// True between a successful Init and Shutdown: device objects may only be
	// made (and must only be released through the device) meanwhile.
	bool IsInitialized() const { return m_bInitialized; }

	// First start only (no user configuration): runs the graphics-quality
	// script chosen by vendor. Nothing on later starts.
	void DetermineAppropriateConfigs();

	// The vendor rules over a GL_VENDOR text; null counts as an empty text.
	static bool VendorIsAMD(const char* vendor);
	static bool VendorIsNVidia(const char* vendor);
	static bool VendorIsIntel(const char* vendor);
	static bool VendorIsMesa(const char* vendor);
	static bool VendorIsNouveau(const char* vendor);

	// Whether a space-separated extension list holds an entry equal to name.
	static bool ExtensionListed(const char* list, const char* name);
	// Steps through a space-separated extension list: the next entry and its
	// length, the cursor moved past it; null at the end of the list.
	static const char* NextExtension(const char*& cursor, size_t& length);

	// The script a first start runs for these vendor answers.
	static const char* ConfigForVendor(bool nvidia, bool amd, bool intel);

protected:
	// Process-lifetime objects, never deleted through the interface.
	~zoxRHIContext() = default;

	bool m_bInitialized = false;
};
