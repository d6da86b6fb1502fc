#pragma once
/*
  The toolkit's mutable state in one record: what each of its files keeps
  between calls (the core's hooks and error text, the class registry and the
  deferred frees, fonts and the text states, timers, the window queues,
  global keys) and the names other code reads. agContext points at the one
  record. The names the toolkit's interface fixes (agDriverSw,
  agWindowFocused, agModalWindows ...) stay as references into it, so the
  record is never replaced, only made fresh in place: AG_ResetContext, which
  tests call before they start the core.

  Not synchronised: the toolkit runs on one thread at a time.
*/
#include "ui/toolkit/core.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/timer.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/window.h"

#include <chrono>

struct FT_LibraryRec_;
struct ag_popup_menu;

// The core's default memory hooks (the C library's), for a fresh record.
void* AG_DefaultAlloc(size_t size, const char* file, int line);
void* AG_DefaultRealloc(void* block, size_t size, const char* file, int line);
char* AG_DefaultStrdup(const char* text, const char* file, int line);
void AG_DefaultFree(void* block, const char* file, int line);

struct ag_context {
	// core.cpp: the hooks, the error text and the core's own state.
	struct core_s {
		AG_AllocFn alloc = AG_DefaultAlloc;
		AG_ReallocFn realloc = AG_DefaultRealloc;
		AG_StrdupFn strdup = AG_DefaultStrdup;
		AG_FreeFn free = AG_DefaultFree;
		// Fixed: setting an error must work when memory is short.
		char error[1024] = "";
		unsigned flags = 0;
		bool inited = false;
		AG_FatalFn fatal = nullptr;
		AG_LogFn log = nullptr;
		AG_LoadFileFn loadFile = nullptr;
		bool terminate = false;
		int exitCode = 0;
		// Set when the core starts (the monotonic clock's Init).
		std::chrono::steady_clock::time_point clockStart = {};
		const AG_TimeOps* timeOps = &agTimeOps_monotonic;
		// The settings the interface names agConfig, agKbdDelay ...
		ag_object* config = nullptr;
		int kbdDelay = 250;
		int kbdRepeat = 35;
		int mouseSpinDelay = 250;
		int mouseSpinIval = 50;
	} core;

	// driver.cpp, gui.cpp: the open driver and whether a frame is being drawn.
	ag_driver_class* driverOps = nullptr;
	ag_driver_sw* driverSw = nullptr;
	int renderingContext = 0;

	// input.cpp: keys bound for every window.
	struct input_s {
		static constexpr int MAX_GLOBAL_KEYS = 32;
		struct globalKey_s {
			int key;
			unsigned mod;
			AG_GlobalKeyFn fn;
		};
		globalKey_s globalKeys[MAX_GLOBAL_KEYS] = {};
		int globalKeyCount = 0;
	} input;

	// menu.cpp: the popup over the background.
	ag_popup_menu* backgroundPopup = nullptr;

	// object.cpp: the class registry (root first) and the objects whose frees
	// wait for the outermost delivery.
	struct object_s {
		ag_object_class* classes = nullptr;
		int deliveryDepth = 0;
		ag_object* pending = nullptr;
		ag_object* pendingTail = nullptr;
		void (*unlinkHook)(ag_object* obj) = nullptr;
	} object;

	// style.cpp: the sheet widgets without one of their own read.
	ag_style_sheet defaultStyleSheet = {"_agStyleDefault", nullptr, 0};

	// text.cpp: FreeType, the font cache, the fonts' sources and the text states.
	struct text_s {
		bool freetypeInited = false;
		ag_font* defaultFont = nullptr;
		FT_LibraryRec_* library = nullptr;
		ag_font* fonts = nullptr;
		ag_font_source* sources = nullptr;
		ag_text_state states[AG_TEXT_STATES_MAX] = {};
		int stateTop = 0;
	} text;

	// timer.cpp: armed timers by due time, then arming order.
	struct timer_s {
		ag_timer* active = nullptr;
		unsigned runSerial = 0;
		bool inRun = false;
	} timer;

	// variable.cpp: who is told that a bound value changed.
	AG_RedrawFn redraw = nullptr;

	// window.cpp: focus, the modal stack, the press serial and the queues of
	// windows to show, hide and detach at the next host tick.
	struct window_s {
		enum { QUEUED_SHOW = 0x1, QUEUED_HIDE = 0x2, QUEUED_DETACH = 0x4 };
		struct queue_s {
			ag_window* head;
			ag_window* tail;
			unsigned bit;
			ag_window* ag_window::*next;
		};
		ag_window* toFocus = nullptr;
		ag_window* focused = nullptr;
		ag_window_stack modal = {};
		unsigned pressSerial = 0;
		void (*backgroundPopupHook)(ag_driver_sw* drv) = nullptr;
		queue_s showQueue = {nullptr, nullptr, QUEUED_SHOW, &ag_window::showNext};
		queue_s hideQueue = {nullptr, nullptr, QUEUED_HIDE, &ag_window::hideNext};
		queue_s detachQueue = {nullptr, nullptr, QUEUED_DETACH, &ag_window::detachNext};
	} window;
};

// The one record.
extern ag_context* const agContext;

// A fresh record in place of the current one: what the toolkit holds before
// its first call. Nothing is freed; call it only while the core is down.
void AG_ResetContext();
