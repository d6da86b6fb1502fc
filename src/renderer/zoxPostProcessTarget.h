#pragma once
/*
  zoxPostProcessTarget: the steps every post-processing pass repeats. A
  pass borrows a colour-only render target of some size from the render
  target cache, holds it (so a second fetch of the same size answers a
  different target), attaches a cached texture as colour attachment 0, draws
  a quad over it and copies the result back into the texture it works on.

  Threads: main thread only, inside the frame's render commands.
*/
#include "framework/zoxRefCountPtr.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>

class zoxRHIShader;

// The device's filter and clamp modes by their numbers: 1 linear, 2 nearest
// texel; clamp 1 stops at the edge.
inline constexpr rhiTexFilterMode_t PP_FILTER_LINEAR = static_cast<rhiTexFilterMode_t>(1);
inline constexpr rhiTexFilterMode_t PP_FILTER_NEAREST = static_cast<rhiTexFilterMode_t>(2);
inline constexpr rhiTexClampMode_t PP_CLAMP_EDGE = static_cast<rhiTexClampMode_t>(1);
// Every colour attachment as a draw buffer.
inline constexpr unsigned int PP_ALL_ATTACHMENTS = 0xf;

class zoxPostProcessTarget {
public:
	// A held colour-only target of width × height with a cached texture of
	// format and filter at attachment 0 (mip level, of levels made). False,
	// holding nothing, when the cache answers none.
	bool Fetch(int32_t width, int32_t height, rhiPixelFormat_t format, rhiTexFilterMode_t filter, int32_t levels = 1,
		int32_t level = 0);
	// Lets go of the target (the texture goes with it unless someone holds it).
	void Release();

	zoxRHIRenderTarget* Target() const { return m_pTarget.Get(); }
	zoxRHITexture* Colour() const { return m_pColour; }

private:
	zoxRefCountPtr<zoxRHIRenderTarget> m_pTarget;
	zoxRHITexture* m_pColour = nullptr;
};

namespace zoxPostProcessSteps {
// The viewport quad in white over whatever is bound.
void Draw();
// Texture on a unit; a missing texture leaves the unit as it was.
void BindOnUnit(int unit, zoxRHITexture* texture);
// Unbinds the target and copies its colour into the texture.
void CopyBack(zoxRHI2DTexture* texture, zoxRHIRenderTarget* target);
// The program is there and linked.
bool Usable(const zoxRHIShader* program);
}
