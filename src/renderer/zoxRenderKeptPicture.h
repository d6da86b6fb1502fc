#pragma once
/*
  zoxRenderKeptPicture: the window's picture kept once and drawn again in
  place of what made it. A state whose scene stands still behind a
  two-dimensional screen (a paused level under the pause menu, the title's
  room under a menu screen) keeps the frame as far as it drew it, then
  draws that picture instead of the scene for as long as nothing behind the
  screen changes: a frame costs one copy instead of a whole scene.

  - Draw (game thread): whether a kept picture of the window's size stands
    for the scene this frame; when it does, the command that draws it is
    recorded and the caller draws no scene.
  - Keep (game thread): records a command that copies the back buffer as
    the frame has drawn it so far; once it has run, Draw answers true.
  - Drop (game thread): what the picture shows is stale; Draw answers false
    until the next Keep has run.
  The copy and the drawing run on the main thread, in the frame's commands.
  A device restart drops the picture, and a window of another size never
  gets a picture of the old size.
*/
#include "framework/zoxRefCountPtr.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHITexture.h"

#include <atomic>
#include <cstdint>

class zoxRenderKeptPicture : public zoxRenderResource {
public:
	bool Draw();
	void Keep();
	void Drop();
	// Whether a picture of that size is kept and current.
	bool Holds(int32_t width, int32_t height) const;

	void OnRHIRelease() override;

private:
	// Main thread, in the recorded commands.
	void CopyBackBuffer(uint32_t generation, int32_t width, int32_t height);
	void DrawPicture();

	zoxRefCountPtr<zoxRHITexture> m_pTexture;
	zoxRefCountPtr<zoxRHIRenderTarget> m_pTarget;
	// Dropping counts up; a copy made for an older count is no picture.
	std::atomic<uint32_t> m_dwGeneration{1};
	std::atomic<uint32_t> m_dwKeptGeneration{0};
	std::atomic<int32_t> m_iKeptWidth{0};
	std::atomic<int32_t> m_iKeptHeight{0};
};

namespace zoxRender {
// The one kept picture of the window: one state draws at a time.
zoxRenderKeptPicture& KeptPicture();
}
