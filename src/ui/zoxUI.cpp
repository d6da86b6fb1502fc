/*
 * Runs the toolkit inside the engine: Init installs memory, file and clock hooks and opens the
 * driver, and Shutdown undoes this apart from the memory hooks. ProcessInput turns engine events
 * into driver events and reports whether the GUI consumed them. Tick runs timers, focus changes
 * and the window queues, and Draw renders the driver's windows with modal ones on top. m_pDriver
 * is the shared sign that the GUI is up; while it is null, input and ticks return early.
 */
#include "ui/zoxUI.h"

#include "core/zoxInputAction.h"
#include "core/zoxEngine.h"
#include "core/zoxPakFile.h"
#include "framework/zoxArray.h"
#include "framework/zoxDelegate.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/gui.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/timer.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIDriver.h"

#include <cstring>

ZOX_TAGGED_HEAP(6) zoxTaggedMemBlock hb_ui("ui");

ag_driver* zoxUI::m_pDriver = nullptr;
bool zoxUI::m_bDoBinding = false;
bool zoxUI::m_bUseVirtualMouse = false;
bool zoxUIPimpl::m_bInDelay = false;
// An end time on the GetTicks clock, not a duration; it counts only while m_bInDelay is set.
uint32_t zoxUIPimpl::m_uiDelayTime = 0;

namespace {

// Controller buttons are engine keys from 316; the GUI sees them above the
// toolkit's last key symbol.
constexpr int kFirstControllerKey = 316;
// Controller symbols run parallel to the engine keys at a fixed distance of 369 - 316 = 53, so 369
// to 385 stand for engine keys 316 to 332.
constexpr int kFirstAgarControllerKey = 369;
constexpr int kLastAgarControllerKey = 385;

// A unicode of 0 marks a key that types no character.
struct keyPair_s {
	int zoxKey;
	int agarKey;
	unsigned unicode;
};

// Named keys, both directions.
constexpr keyPair_s kNamedKeys[] = {
	{256, 301, 0}, {269, 355, 0}, {270, 302, 0}, {271, 19, 19}, {272, 277, 0}, {273, 278, 0}, {274, 280, 0},
	{275, 127, 127}, {276, 279, 0}, {277, 281, 0}, {278, 275, 0}, {279, 276, 0}, {280, 274, 0}, {281, 273, 0},
	{282, 300, 0}, {299, 306, 0}, {302, 305, 0}, {300, 304, 0}, {303, 303, 0}, {301, 308, 0}, {304, 307, 0},
};

// Keypad keys: the character key with Num Lock on, the toolkit's keypad key
// without it.
struct keypad_s {
	int zoxKey;
	// Serves as both key symbol and character code when Num Lock is on.
	int character;
	int agarKeypad;
};
constexpr keypad_s kKeypad[] = {
	{283, '/', 267}, {284, '*', 268}, {285, '-', 269}, {286, '+', 270}, {287, 13, 271}, {288, '1', 257},
	{289, '2', 258}, {290, '3', 259}, {291, '4', 260}, {292, '5', 261}, {293, '6', 262}, {294, '7', 263},
	{295, '8', 264}, {296, '9', 265}, {297, '0', 256}, {298, '.', 266},
};

// Keys with the same number on both sides. The range 65 to 90 is left out, so letters are accepted
// by their lower-case codes.
bool IsIdentityKey(int key) {
	return key == 8 || key == 9 || key == 13 || key == 27 || (key >= 32 && key <= 64) || (key >= 91 && key <= 122);
}

zoxArray<ag_widget_class*>& RegisteredClasses() {
	// A function-local static is built on first use, so widget classes can be registered before
	// this file's globals are constructed.
	static zoxArray<ag_widget_class*> classes(64);
	return classes;
}

ag_driver_sw* DriverSw() {
	return reinterpret_cast<ag_driver_sw*>(zoxUI::m_pDriver);
}

bool HasWindows() {
	return zoxUI::m_pDriver != nullptr && zoxUI::m_pDriver->obj.firstChild != nullptr;
}

// Compares the application's size with the one stored in the driver and refreshes it on a
// difference. It runs before input and before each tick's work, so bounded placement and centring
// use the current display.
void CheckDisplaySize() {
	const zoxPlatformApp* app = zoxPlatform::cApp;
	ag_driver_sw* sw = DriverSw();
	if (app == nullptr || sw == nullptr) {
		return;
	}
	if (sw->w != static_cast<unsigned>(app->m_iWidth) || sw->h != static_cast<unsigned>(app->m_iHeight)) {
		agDriverZoxRHI.GetDisplaySize(&sw->w, &sw->h);
	}
}

void* LoadArchiveFile(const char* path, size_t* size) {
	if (zox::cPakFiles == nullptr) {
		AG_SetError("No archives to read \"%s\" from", path);
		return nullptr;
	}
	uint8_t* bytes = nullptr;
	const uint64_t length = zox::cPakFiles->OpenFile(path, &bytes, hb_static);
	if (length == zoxPakFile::nosize || bytes == nullptr) {
		AG_SetError("Cannot open \"%s\"", path);
		return nullptr;
	}
	// The data is copied into a block from the toolkit's allocator, and the archive's own buffer
	// is freed here. An empty file still gets one byte, because a null result means failure. On
	// failure the size is left untouched.
	void* copy = AG_Malloc(length ? length : 1);
	std::memcpy(copy, bytes, length);
	zoxTaggedMemory::Free(bytes, __FILE__, __LINE__);
	*size = length;
	return copy;
}

const AG_TimeOps agTimeOps_Zox = {"zox", [] {}, [] {}, zoxUIPimpl::GetTicks, zoxUIPimpl::Delay};

// A device restart released the GUI's textures; the toolkit uploads again.
struct restartHook_s {
	void OnRestart() { zoxUI::ForgetTextures(); }
};
restartHook_s g_restartHook;

// Frames drawn since the driver last had no window (see Draw).
int32_t s_delayDrawTicks = 0;

}

void* UI_MemAlloc(size_t size, const char* file, int line) {
	return zoxTaggedMemory::Malloc(size, hb_ui, file, line);
}

void* UI_MemRealloc(void* block, size_t size, const char* file, int line) {
	return zoxTaggedMemory::Realloc(block, size, hb_ui, file, line);
}

char* UI_Strdup(const char* text, const char* file, int line) {
	const size_t length = std::strlen(text);
	// The extra byte carries the terminator, which the copy below includes.
	char* copy = static_cast<char*>(zoxTaggedMemory::Malloc(length + 1, hb_ui, file, line));
	std::memcpy(copy, text, length + 1);
	return copy;
}

void UI_MemFree(void* block, const char* file, int line) {
	zoxTaggedMemory::Free(block, file, line);
}

// ---- key and event translation ----

void zoxUIPimpl::AGKeySymForZoxKey(int zoxKey, int& sym, unsigned& unicode) {
	// A symbol of 0 means that the key has no counterpart, and TranslateEvent then drops the
	// event.
	sym = 0;
	unicode = 0;
	if (IsIdentityKey(zoxKey)) {
		sym = zoxKey;
		unicode = static_cast<unsigned>(zoxKey);
		return;
	}
	if (zoxKey >= 257 && zoxKey <= 268) {
		// Function keys lie in one unbroken run on both sides, so a shift is enough: 257 becomes
		// 282 and 268 becomes 293.
		sym = zoxKey - 257 + 282;
		return;
	}
	for (const keyPair_s& pair : kNamedKeys) {
		if (pair.zoxKey == zoxKey) {
			sym = pair.agarKey;
			unicode = pair.unicode;
			return;
		}
	}
	for (const keypad_s& pad : kKeypad) {
		if (pad.zoxKey == zoxKey) {
			// Num Lock is read at the moment of translation. Key 288 gives '1' with character '1'
			// when it is on, and symbol 257 with no character when it is off.
			const bool numlock = zoxPlatform::cInput != nullptr && zoxPlatform::cInput->NumlockOn();
			if (numlock) {
				sym = pad.character;
				unicode = static_cast<unsigned>(pad.character);
			} else {
				sym = pad.agarKeypad;
			}
			return;
		}
	}
}

// The reverse mapping tests identity keys first, so a '1' typed on the keypad with Num Lock on
// comes back as key 49, not 288. Only the keypad symbols lead back to keypad keys. The result is 0
// for an unknown symbol.
int zoxUI::ZoxKeyForAgarKey(int agarKey) {
	if (IsIdentityKey(agarKey)) {
		return agarKey;
	}
	if (agarKey >= 282 && agarKey <= 293) {
		return agarKey - 282 + 257;
	}
	for (const keyPair_s& pair : kNamedKeys) {
		if (pair.agarKey == agarKey) {
			return pair.zoxKey;
		}
	}
	for (const keypad_s& pad : kKeypad) {
		if (pad.agarKeypad == agarKey) {
			return pad.zoxKey;
		}
	}
	if (agarKey >= kFirstAgarControllerKey && agarKey <= kLastAgarControllerKey) {
		return agarKey - 53;
	}
	return 0;
}

// Besides filling the output, this updates the driver's keyboard and mouse state, so calling it
// twice for one event would apply the change twice. Without a driver just the output is filled.
void zoxUIPimpl::TranslateEvent(const inputEvent_s* event, ag_driver_event& out) {
	// Cleared first, so the paths that give up on an event hand back zeros and not stale data.
	std::memset(&out, 0, sizeof out);
	ag_driver* drv = zoxUI::m_pDriver;
	switch (event->type) {
	case inputEvent_s::KEY_DOWN:
	case inputEvent_s::KEY_UP: {
		int sym = 0;
		unsigned unicode = 0;
		AGKeySymForZoxKey(event->data1, sym, unicode);
		if (sym == 0) {
			return;
		}
		const bool down = event->type == inputEvent_s::KEY_DOWN;
		out.type = down ? AG_DRIVER_KEY_DOWN : AG_DRIVER_KEY_UP;
		out.data.key.ks = sym;
		out.data.key.ucs = unicode;
		if (drv != nullptr) {
			AG_KeyboardUpdate(drv->kbd, down ? AG_KEY_PRESSED : AG_KEY_RELEASED, sym);
		}
		return;
	}
	case inputEvent_s::MOUSE_MOTION:
		out.type = AG_DRIVER_MOUSE_MOTION;
		// Motion carries its position in data3 and data4, while button events use data2 and data3.
		out.data.motion.x = event->data3;
		out.data.motion.y = event->data4;
		if (drv != nullptr) {
			AG_MouseMotionUpdate(drv->mouse, event->data3, event->data4);
		}
		return;
	case inputEvent_s::MOUSE_DOWN:
	case inputEvent_s::MOUSE_UP: {
		if (event->data1 < 1 || event->data1 > 7) {
			return;
		}
		const bool down = event->type == inputEvent_s::MOUSE_DOWN;
		out.type = down ? AG_DRIVER_MOUSE_BUTTON_DOWN : AG_DRIVER_MOUSE_BUTTON_UP;
		out.data.button.which = event->data1;
		out.data.button.x = event->data2;
		out.data.button.y = event->data3;
		if (drv != nullptr) {
			AG_MouseButtonUpdate(drv->mouse, down ? AG_BUTTON_PRESSED : AG_BUTTON_RELEASED, event->data1);
		}
		return;
	}
	case inputEvent_s::CONTROLLER_DOWN:
	case inputEvent_s::CONTROLLER_UP: {
		const bool down = event->type == inputEvent_s::CONTROLLER_DOWN;
		// Button 0 is engine key 316 for the binding lookup and symbol 369 for the toolkit.
		const int engineKey = event->data1 + kFirstControllerKey;
		// In virtual mouse mode the button bound to menu selection becomes a left click at the
		// cursor position; other controller buttons still go through as keys.
		if (zoxUI::m_bUseVirtualMouse && zox::cActions != nullptr &&
			zox::cActions->IsKeyBoundToAction(engineKey, "*menu_select")) {
			out.type = down ? AG_DRIVER_MOUSE_BUTTON_DOWN : AG_DRIVER_MOUSE_BUTTON_UP;
			out.data.button.which = AG_MOUSE_LEFT;
			out.data.button.x = zoxPlatform::cInput ? zoxPlatform::cInput->m_iMouseX.load() : 0;
			out.data.button.y = zoxPlatform::cInput ? zoxPlatform::cInput->m_iMouseY.load() : 0;
			if (drv != nullptr) {
				AG_MouseButtonUpdate(drv->mouse, down ? AG_BUTTON_PRESSED : AG_BUTTON_RELEASED, AG_MOUSE_LEFT);
			}
			return;
		}
		out.type = down ? AG_DRIVER_KEY_DOWN : AG_DRIVER_KEY_UP;
		out.data.key.ks = event->data1 + kFirstAgarControllerKey;
		out.data.key.ucs = 0;
		if (drv != nullptr) {
			AG_KeyboardUpdate(drv->kbd, down ? AG_KEY_PRESSED : AG_KEY_RELEASED, out.data.key.ks);
		}
		return;
	}
	default:
		return;
	}
}

uint32_t zoxUIPimpl::GetTicks() {
	// Before the platform timer exists the clock stands at 0.
	return zoxPlatform::cTimer != nullptr ? static_cast<uint32_t>(zoxPlatform::cTimer->GetMilliseconds()) : 0u;
}

// Returns at once instead of blocking. Until the end time has passed, ProcessInput refuses events
// and Tick skips its work, while drawing goes on. A delay of 200 started at 1000 ends at 1200, and
// the first tick that works again is at 1201.
void zoxUIPimpl::Delay(uint32_t ms) {
	m_bInDelay = true;
	m_uiDelayTime = GetTicks() + ms;
}

// ---- the service ----

zoxDelegate& zoxUI::Delegate() {
	static zoxDelegate delegate;
	return delegate;
}

// Only queues the class; the toolkit learns of it in Init, so a class added while the GUI is
// running waits for the next Init. Returns the number of classes queued so far.
int zoxUI::RegisterAGWidget(ag_widget_class* cls) {
	RegisteredClasses().Add(cls);
	return static_cast<int>(RegisteredClasses().Length());
}

bool zoxUI::Init() {
	// A second call changes nothing and counts as success.
	if (m_pDriver != nullptr) {
		return true;
	}
	// The hooks go in before AG_InitCore so that the core's own allocations already come from the
	// engine's heap.
	AG_SetAllocFunc(UI_MemAlloc);
	AG_SetReallocFunc(UI_MemRealloc);
	AG_SetStrdupFunc(UI_Strdup);
	AG_SetFreeFunc(UI_MemFree);
	AG_SetLoadFileFunc(LoadArchiveFile);
	if (AG_InitCore(nullptr, AG_VERBOSE | AG_SOFT_TIMERS) == -1) {
		return false;
	}
	AG_SetTimeOps(&agTimeOps_Zox);
	if (AG_InitGUIGlobals() == -1) {
		return false;
	}
	AG_RegisterClass(&agDriverZoxRHI);
	ag_driver* drv = AG_DriverOpen(&agDriverZoxRHI);
	if (drv == nullptr) {
		AG_DestroyGUIGlobals();
		return false;
	}
	if (AG_InitGUI() == -1) {
		if (zoxPlatform::cApp != nullptr) {
			zoxPlatform::cApp->Warning("GUI: %s\n", AG_GetError());
		}
		// Undoes the steps in reverse order: the driver was opened after the GUI globals, so it
		// closes before they go.
		AG_DriverClose(drv);
		AG_DestroyGUIGlobals();
		return false;
	}
	// The globals are published only after all the steps that can fail, so IsInit stays false
	// after a failed start. Window creation reads agDriverSw and treats null as fatal.
	agDriverOps = &agDriverZoxRHI;
	agDriverSw = reinterpret_cast<ag_driver_sw*>(drv);
	m_pDriver = drv;
	// The queue stays: a layer started again after Shutdown registers the
	// same classes again.
	for (ag_widget_class* cls : RegisteredClasses()) {
		AG_RegisterClass(cls);
	}
	agDriverZoxRHI.GetDisplaySize(&DriverSw()->w, &DriverSw()->h);
	zoxRender::Delegate().Register(zoxRenderEvents::OnRestart, &g_restartHook, &restartHook_s::OnRestart);
	return true;
}

void zoxUI::Shutdown() {
	if (m_pDriver == nullptr) {
		return;
	}
	// The hook goes first, so a device restart cannot call into a toolkit that is being taken
	// down.
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnRestart, &g_restartHook);
	// The driver closes first and destroys every window still open; then
	// fonts, sheets, timers and the class registrations go with the core.
	AG_Destroy();
	// Cleared after AG_Destroy, so the pointer still holds while the open windows are destroyed.
	m_pDriver = nullptr;
	zoxUIDriver::Reset();
	m_bDoBinding = false;
	m_bUseVirtualMouse = false;
	zoxUIPimpl::m_bInDelay = false;
	zoxUIPimpl::m_uiDelayTime = 0;
	s_delayDrawTicks = 0;
	// The toolkit goes back to its own clock and reads no more files. Its
	// memory hooks stay on the heap "ui": a block freed late must go back
	// where it came from.
	AG_SetTimeOps(nullptr);
	AG_SetLoadFileFunc(nullptr);
}

bool zoxUI::IsInit() {
	return m_pDriver != nullptr;
}

bool zoxUI::Active() {
	return HasWindows();
}

// Keeps the two flags in step: the stick moves the cursor exactly when the select button is to act
// as a click.
void zoxUI::ToggleVirtualMouse(bool on) {
	m_bUseVirtualMouse = on;
	if (zoxPlatform::cInput != nullptr) {
		zoxPlatform::cInput->m_bStickMovesCursor = on;
	}
}

void zoxUI::EventMulticast(void* sender, const ag_event_def<>& event) {
	if (m_pDriver == nullptr) {
		return;
	}
	// Sub-windows are children of the driver too, so visible popups also receive the event.
	for (ag_object* child = m_pDriver->obj.firstChild; child != nullptr; child = child->next) {
		ag_window* win = reinterpret_cast<ag_window*>(child);
		if (win != sender && win->visible) {
			AG_PostEvent(sender, win, event);
		}
	}
}

void zoxUI::ForgetTextures() {
	if (m_pDriver != nullptr) {
		AG_ForgetTextures();
	}
}

// Returns true when the GUI has used the event. Along the way it sets the cursor and mouse grab to
// suit whether windows are open, so these follow the next input event and not the opening itself.
bool zoxUI::ProcessInput(const inputEvent_s* event) {
	if (m_pDriver == nullptr || event == nullptr) {
		return false;
	}
	CheckDisplaySize();
	zoxPlatformInput* input = zoxPlatform::cInput;
	const bool gamepads = input != nullptr && input->GamepadsRequired();
	if (HasWindows()) {
		// When gamepads are required, the cursor and grab settings are left as they are, with or
		// without windows.
		if (!gamepads) {
			if (input != nullptr) {
				input->m_bTrackUnfocusedMotion = true;
				input->m_bWantGrab = false;
			}
			if (zox::cEngine != nullptr) {
				zox::cEngine->m_bShowCursor = true;
			}
		}
	} else {
		if (gamepads) {
			return false;
		}
		if (input != nullptr) {
			input->m_bWantGrab = true;
			input->m_bTrackUnfocusedMotion = false;
		}
		if (zox::cEngine != nullptr) {
			zox::cEngine->m_bShowCursor = false;
		}
		return false;
	}
	if (zoxUIPimpl::m_bInDelay) {
		// Either this test or the one in Tick can end the delay, whichever runs first after the
		// end time.
		if (zoxUIPimpl::GetTicks() > zoxUIPimpl::m_uiDelayTime) {
			zoxUIPimpl::m_bInDelay = false;
		} else {
			return false;
		}
	}
	// While a key is being bound, listeners get the raw engine event and the toolkit sees nothing
	// of it. It counts as consumed whatever the listeners do.
	if (m_bDoBinding) {
		Delegate().Exec(zoxUIEvents::OnBind, event);
		return true;
	}
	ag_driver_event translated;
	zoxUIPimpl::TranslateEvent(event, translated);
	if (translated.type == AG_DRIVER_UNKNOWN) {
		return false;
	}
	// A window shown since the last tick (a menu opening the next screen
	// from a key) takes this event, not the window it replaced.
	if (agWindowToFocus != nullptr || AG_WindowQueuesPending()) {
		// Showing must come first: ShowNow files the focus request, and the focus step discards
		// requests for windows that are not visible.
		AG_WindowProcessShowQueue();
		AG_WindowProcessFocusChange();
	}
	return agDriverZoxRHI.ProcessEvent(m_pDriver, &translated) == 1;
}

void zoxUI::Tick() {
	if (m_pDriver == nullptr) {
		return;
	}
	CheckDisplaySize();
	const uint32_t now = zoxUIPimpl::GetTicks();
	if (zoxUIPimpl::m_bInDelay) {
		if (now <= zoxUIPimpl::m_uiDelayTime) {
			return;
		}
		zoxUIPimpl::m_bInDelay = false;
	}
	// Listeners and timers run before the queues are worked through, so windows they show, hide or
	// detach are handled in this same tick.
	Delegate().Exec(zoxUIEvents::OnTick);
	if (AG_TimersRunning()) {
		AG_ProcessTimeouts(now);
	}
	// Focus is handled before the show queue here, so a window shown below gets its focus on the
	// next tick or the next input event that reaches the toolkit.
	if (agWindowToFocus != nullptr) {
		AG_WindowProcessFocusChange();
	}
	if (AG_WindowQueuesPending()) {
		AG_WindowProcessShowQueue();
		// Hiding comes before detaching because the last step destroys the windows it takes.
		AG_WindowProcessHideQueue();
		AG_WindowProcessDetachQueue();
	}
}

void zoxUI::Draw() {
	// The command is added even without a driver, so the viewport, projection and default shaders
	// are reset in that case too.
	zoxRender::cCommands->AddCommand([] {
		zoxRHI::cState->ResetViewPort();
		zoxRenderUtils::SetOrtho();
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
	});
	if (m_pDriver == nullptr) {
		return;
	}
	agRenderingContext = 1;
	agDriverZoxRHI.BeginRendering(m_pDriver);
	bool stopped = false;
	if (m_pDriver->obj.firstChild == nullptr) {
		s_delayDrawTicks = 0;
	}
	for (ag_object* child = m_pDriver->obj.firstChild; child != nullptr; child = child->next) {
		ag_window* win = reinterpret_cast<ag_window*>(child);
		// The counter goes up for each window visited, not for each frame. After a spell without
		// windows, the first frame stops at count 1 and draws none; with two windows the next
		// frame counts 2 and 3 and draws both.
		if (++s_delayDrawTicks <= 1) {
			stopped = true;
			break;
		}
		// Modal windows are skipped here because the pass below draws them.
		if (win->visible && (win->flags & AG_WINDOW_MODAL) == 0) {
			agDriverZoxRHI.RenderWindow(win);
			win->dirty = 0;
		}
	}
	if (!stopped) {
		// Goes from the bottom of the modal stack up, so the window shown last covers the others,
		// whatever their place in the driver's list.
		for (int i = 0; i < agModalWindows.n; ++i) {
			ag_window* win = agModalWindows.win[i];
			if (win->visible) {
				agDriverZoxRHI.RenderWindow(win);
				win->dirty = 0;
			}
		}
	}
	// Runs even when the loop stopped early, so each BeginRendering has its matching end.
	agDriverZoxRHI.EndRendering(m_pDriver);
	agRenderingContext = 0;
}
