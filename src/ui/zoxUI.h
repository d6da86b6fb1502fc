#pragma once
/*
  zoxUI: the two-dimensional GUI layer. It runs the GUI toolkit
  (ui/toolkit) on the engine: the toolkit's memory lives in the tagged heap
  "ui" (hb_ui), its clock is the platform timer, its files come from the
  archives, it draws through the driver AG_DriverZoxRHI (zoxUIDriver.h) and
  its input is the engine's events, translated here.

  Input events are offered to it after the in-game console and before the
  game; a consumed event goes no further. Mouse presses inside a window are
  consumed; keys never are (the game sees every key). While binding mode is
  on every event is consumed and raised as "OnBind" on Delegate().

  When the GUI has a window it shows the engine's cursor and reports
  absolute motion without a grab; without one it asks for the grab again.
  Cursors go to the engine through SetCursor / RestoreCursor.

  The first Draw that finds windows after one that found none draws
  nothing, so a new GUI shows one frame late, with its first layout done.

  Shutdown undoes Init: every window still open, the fonts, sheets, timers
  and class registrations go with the toolkit's core, the driver drops its
  textures, the layer's flags return to their first state and the heap "ui"
  holds nothing. Init may then start the layer again in the same process.

  Threads: Init and Shutdown on the main thread (the engine's start-up and
  the end of a run, while the game thread is idle);
  ProcessInput on the main thread during event dispatch, while the game
  thread waits; Tick (once per game tick, after the game's) and Draw (after
  the game's drawing) on the game thread, recording device work as render
  commands. The two never run the toolkit at once, so no lock is taken.
*/
#include "core/zoxTaggedMemory.h"
#include "framework/zoxEvent.h"

#include <cstdint>

struct inputEvent_s;
struct ag_driver;
struct ag_driver_event;
struct ag_widget_class;
template <typename... Args>
struct ag_event_def;
class zoxDelegate;

// The UI layer's events on zoxUI::Delegate().
namespace zoxUIEvents {
// A key binding is being made: every input event, consumed.
inline constexpr zoxEvent<const inputEvent_s*> OnBind{"OnBind"};
inline constexpr zoxEvent<> OnTick{"OnTick"};
}

namespace zoxUI {

// Starts the toolkit and opens the driver; false leaves the GUI inert.
bool Init();
// Releases all Init made; nothing when the layer is not started.
void Shutdown();
bool IsInit();
void Tick();
void Draw();
// True when the GUI consumed the event.
bool ProcessInput(const inputEvent_s* event);
// True while the driver has at least one window (visible or not): the game
// then leaves its input actions cleared.
bool Active();
inline bool IsActive() {
	return Active();
}
void ToggleVirtualMouse(bool on);
// Posts the event (one without arguments) from sender to every visible window
// but the sender itself.
void EventMulticast(void* sender, const ag_event_def<>& event);
// "OnBind" (argument: const inputEvent_s*) and "OnTick".
zoxDelegate& Delegate();
// Queued by the UI layer's and the menus' registration calls (zoxUI::Register,
// zoxMorvane::RegisterMenus); registered by Init. Returns the queue's new length.
int RegisterAGWidget(ag_widget_class* cls);
// Engine key for a toolkit key; 0 for none.
int ZoxKeyForAgarKey(int agarKey);
// Makes the toolkit forget its texture numbers after the device released
// them (the renderer's "OnRestart").
void ForgetTextures();

extern ag_driver* m_pDriver;
extern bool m_bDoBinding;
extern bool m_bUseVirtualMouse;

}

// The translation half, public for the tests.
namespace zoxUIPimpl {

extern bool m_bInDelay;
extern uint32_t m_uiDelayTime;

void AGKeySymForZoxKey(int zoxKey, int& sym, unsigned& unicode);
// Type 0 (unknown) when the event means nothing to the GUI.
void TranslateEvent(const inputEvent_s* event, ag_driver_event& out);
uint32_t GetTicks();
void Delay(uint32_t ms);

}

void* UI_MemAlloc(size_t size, const char* file, int line);
void* UI_MemRealloc(void* block, size_t size, const char* file, int line);
char* UI_Strdup(const char* text, const char* file, int line);
void UI_MemFree(void* block, const char* file, int line);

extern zoxTaggedMemBlock hb_ui;
