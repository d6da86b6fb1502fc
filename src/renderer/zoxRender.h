#pragma once
/*
  zoxRender: the renderer's facade. The engine starts, paces, restarts and
  stops the renderer through these functions; other subsystems reach the
  renderer's services through its globals (cCommands, cTextureManager, the
  built-in textures) and hook its moments on its event registry.

  Events of Delegate() ("OnInit", "OnShutdown", "OnRestart" before anything
  is rebuilt, "OnPostRestart" last, "OnPostFrame" after every frame,
  "OnFilterChange" raised by the game with the new value as a bool). The
  registry is made on first use, so static objects may register from their
  constructors; Delegate.Register(...) is the same registry.

  Life (main thread):
  - Init, once the render hardware interface is up: opens the command list,
    raises "OnInit", creates the built-in textures (pointers from the head
    of their list), OnRHIInit of every listed render resource (front to
    back), binds the default shaders, runs whatever was recorded.
  - FinishFrameAndSwapBuffers, first in every pass of the frame loop while
    the game thread is idle: presents, swaps the command lists, PostFrame
    (the render-target cache ages its pools, then "OnPostFrame").
  - ApplyDisplayBrightness, near the end of each frame's drawing: multiplies
    the picture by (1 + g1/255)(1 + g2/255) with g1, g2 from r_brightness
    (0 to 2), so 2 makes it four times brighter: "_white" bound, blending
    destination colour by one, a full-window quad per pass, then the usual
    alpha blend and depth writes back.
  - Restart, at the end of a video restart (after ReleaseAll and the new
    device): "OnRestart", both command lists cleared (commands recorded
    before the restart are lost), file textures reloaded, OnReload of every
    listed resource, the default shaders bound as Init binds them, flush,
    "OnPostRestart".
  - Init and Restart reset the view's projection and model-view to the
    identity; the brightness passes draw full-window quads.
  - Shutdown: "Shutting down renderer\n", "OnShutdown", ReleaseAll, every
    built-in texture released once, the list of built-in textures emptied.
  - Suspend and Resume pass through to the render state; nothing calls them.

  Threads: all of these on the main thread.
*/
#include "framework/zoxDelegate.h"
#include "renderer/zoxColorTexture.h"
#include "renderer/zoxGlobalTexturePtr.h"

#include <cstdint>

class zoxCvar;

// The renderer's registry, reachable both as zoxRender::Delegate() and, for
// older callers, as zoxRender::Delegate.Register / Exec. It is a constant
// object whose registry is made on first use, so its users need no order of
// static construction.
class zoxRenderDelegate {
public:
	constexpr zoxRenderDelegate() = default;

	zoxDelegate& operator()() const;

	template <typename T, typename... Params, typename... Args>
	void Register(const zoxEvent<Args...>& event, T* object, void (T::*function)(Params...)) const {
		(*this)().Register(event, object, function);
	}
	template <typename... Args, typename... Given>
	void Exec(const zoxEvent<Args...>& event, Given&&... args) const {
		(*this)().Exec(event, static_cast<Given&&>(args)...);
	}
	template <typename... Args>
	void UnregisterDelegate(const zoxEvent<Args...>& event, const void* object) const {
		(*this)().UnregisterDelegate(event, object);
	}
};

// The renderer's events (see above), with their argument types.
namespace zoxRenderEvents {
inline constexpr zoxEvent<> OnInit{"OnInit"};
inline constexpr zoxEvent<> OnShutdown{"OnShutdown"};
inline constexpr zoxEvent<> OnRestart{"OnRestart"};
inline constexpr zoxEvent<> OnPostRestart{"OnPostRestart"};
inline constexpr zoxEvent<> OnPostFrame{"OnPostFrame"};
// The new r_nearestFiltering value.
inline constexpr zoxEvent<bool> OnFilterChange{"OnFilterChange"};
}

namespace zoxRender {

void Init();
void Shutdown();
void Restart();
void Suspend();
void Resume();
void FinishFrameAndSwapBuffers();
void PostFrame();
void ApplyDisplayBrightness();

inline constexpr zoxRenderDelegate Delegate{};

// The greys of the brightness passes for a setting: g1 always (black at 0,
// which changes nothing), g2 only above 1 (-1 when there is no second pass).
struct brightnessPasses_s {
	int32_t first;
	int32_t second;
};
brightnessPasses_s BrightnessPasses(float brightness);

// Built-in textures (see zoxColorTexture.h).
extern zoxGlobalTexturePtr<zoxGlobalRenderResource<zoxDefaultTexture>> g_cDefaultTexture;
extern zoxGlobalTexturePtr<zoxColorTexture<255, 255, 255>> g_cWhiteTexture;
extern zoxGlobalTexturePtr<zoxColorTexture<0, 0, 0>> g_cBlackTexture;
extern zoxGlobalTexturePtr<zoxColorTexture<0, 128, 128>> g_cWireframeTexture;
extern zoxGlobalTexturePtr<zoxColorTexture<0, 255, 255>> g_cWireframeSelectTexture;

}

// "Applies overall display brightness", 0 to 2, saved in the user configuration.
extern zoxCvar r_brightness;
