#pragma once
/*
  Drivers: the toolkit's only way to the screen and its only source of input.

  A driver class is a static record (an object class with the driver's
  name, kind and flags) followed by its operations; a single-window driver
  class adds OpenVideo and OpenVideoContext. A driver instance is an object
  holding the keyboard, the mouse, the windows (as its children, bottom to
  top: the stacking order), the cursors and, for single-window drivers, the
  display size, the background-popup flag and the window manager's state
  (the window operation in progress, the selected window and the window
  that took the last key down).

  The toolkit calls few operations itself (display size at open, textures,
  clips, blending, cursors, blits, lines, filled and blended rectangles,
  the down arrow and glyphs); the host calls ProcessEvent and the
  rendering trio. GenericEventLoop, EndEventProcessing, Terminate,
  UpdateRegion and the reserved slot may be null.

  Clip rectangles replace each other (they are not intersected): widgets
  intersect with their own sensitive rectangle before pushing.

  AG_DriverProcessEvent is the window-manager dispatch a single-window
  driver runs from its ProcessEvent: windows topmost first, sub-windows
  before their parent, the modal rule, border drags and the background
  popup.
*/
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/text.h"

struct ag_driver;
struct ag_driver_sw;
struct ag_widget;
struct ag_window;
struct ag_keyboard;
struct ag_mouse;
struct ag_cursor;

enum AG_BlendFn {
	AG_ALPHA_ZERO = 0,
	AG_ALPHA_ONE = 1,
	AG_ALPHA_SRC = 2,
	AG_ALPHA_DST = 3,
	AG_ALPHA_ONE_MINUS_DST = 4,
	AG_ALPHA_ONE_MINUS_SRC = 5,
};

struct AG_DriverBlendState {
	AG_BlendFn srcFn;
	AG_BlendFn dstFn;
};

enum ag_driver_event_type {
	AG_DRIVER_UNKNOWN = 0,
	AG_DRIVER_MOUSE_MOTION = 1,
	AG_DRIVER_MOUSE_BUTTON_DOWN = 2,
	AG_DRIVER_MOUSE_BUTTON_UP = 3,
	AG_DRIVER_KEY_DOWN = 8,
	AG_DRIVER_KEY_UP = 9,
	AG_DRIVER_EXPOSE = 10,
	AG_DRIVER_CLOSE = 12,
};

struct ag_driver_event {
	ag_driver_event_type type;
	ag_window* win;
	union {
		struct {
			int x, y;
		} motion;
		struct {
			int which;
			int x, y;
		} button;
		struct {
			int ks;
			uint32_t ucs;
		} key;
	} data;
};
using AG_DriverEvent = ag_driver_event;

enum ag_driver_type { AG_FRAMEBUFFER = 0, AG_VECTOR = 1 };
enum ag_wm_type { AG_WM_SINGLE = 0, AG_WM_MULTIPLE = 1 };
enum {
	AG_DRIVER_OPENGL = 0x1,
	AG_DRIVER_SDL = 0x2,
	AG_DRIVER_TEXTURES = 0x4,
};

struct ag_driver_class : ag_object_class {
	const char* drvName;
	ag_driver_type type;
	ag_wm_type wm;
	unsigned flags;
	// Start, stop and events.
	int (*Open)(ag_driver* drv, const char* options);
	void (*Close)(ag_driver* drv);
	int (*GetDisplaySize)(unsigned* w, unsigned* h);
	void (*BeginEventProcessing)(ag_driver* drv);
	int (*PendingEvents)(ag_driver* drv);
	int (*GetNextEvent)(ag_driver* drv, ag_driver_event* event);
	int (*ProcessEvent)(ag_driver* drv, ag_driver_event* event);
	void (*GenericEventLoop)(ag_driver* drv);
	void (*EndEventProcessing)(ag_driver* drv);
	void (*Terminate)();
	// Frame, state and textures.
	void (*BeginRendering)(ag_driver* drv);
	void (*RenderWindow)(ag_window* win);
	void (*EndRendering)(ag_driver* drv);
	void (*FillRect)(ag_driver* drv, const AG_Rect* rect, AG_Color color);
	void (*UpdateRegion)(ag_driver* drv, const AG_Rect* rect);
	void (*UploadTexture)(ag_driver* drv, unsigned* texture, AG_Surface* surface, AG_TexCoord* texcoord);
	int (*UpdateTexture)(ag_driver* drv, unsigned texture, AG_Surface* surface, AG_TexCoord* texcoord);
	void (*DeleteTexture)(ag_driver* drv, unsigned texture);
	int (*SetRefreshRate)(ag_driver* drv, int fps);
	void (*PushClipRect)(ag_driver* drv, const AG_Rect* rect);
	void (*PopClipRect)(ag_driver* drv);
	void (*PushBlendingMode)(ag_driver* drv, AG_BlendFn src, AG_BlendFn dst);
	void (*PopBlendingMode)(ag_driver* drv);
	// Cursors.
	ag_cursor* (*CreateCursor)(ag_driver* drv, unsigned w, unsigned h, const uint8_t* data, const uint8_t* mask,
		int xHot, int yHot);
	void (*FreeCursor)(ag_driver* drv, ag_cursor* cursor);
	int (*SetCursor)(ag_driver* drv, ag_cursor* cursor);
	void (*UnsetCursor)(ag_driver* drv);
	int (*GetCursorVisibility)(ag_driver* drv);
	void (*SetCursorVisibility)(ag_driver* drv, int on);
	// Surfaces.
	void (*BlitSurface)(ag_driver* drv, ag_widget* widget, AG_Surface* surface, int x, int y);
	void (*BlitSurfaceFrom)(ag_driver* drv, ag_widget* widget, ag_widget* source, int surface, const AG_Rect* rect,
		int x, int y);
	void (*BlitSurfaceRHI)(ag_driver* drv, ag_widget* widget, AG_Surface* surface, float w, float h);
	void (*BlitSurfaceFromRHI)(ag_driver* drv, ag_widget* widget, int surface, float w, float h);
	void (*BlitSurfaceFlipped)(ag_driver* drv, ag_widget* widget, int surface, float w, float h);
	void (*BackupSurfaces)(ag_driver* drv, ag_widget* widget);
	void (*RestoreSurfaces)(ag_driver* drv, ag_widget* widget);
	int (*RenderToSurface)(ag_driver* drv, ag_widget* widget, AG_Surface** out);
	// Pixels, lines and shapes.
	void (*PutPixel)(ag_driver* drv, int x, int y, AG_Color color);
	void (*PutPixel32)(ag_driver* drv, int x, int y, uint32_t pixel);
	void (*PutPixelRGB)(ag_driver* drv, int x, int y, uint8_t r, uint8_t g, uint8_t b);
	void (*BlendPixel)(ag_driver* drv, int x, int y, AG_Color color, AG_BlendFn src, AG_BlendFn dst);
	void (*DrawLine)(ag_driver* drv, int x1, int y1, int x2, int y2, AG_Color color);
	void (*DrawLineH)(ag_driver* drv, int x1, int x2, int y, AG_Color color);
	void (*DrawLineV)(ag_driver* drv, int x, int y1, int y2, AG_Color color);
	void (*DrawLineBlended)(ag_driver* drv, int x1, int y1, int x2, int y2, AG_Color color, AG_BlendFn src,
		AG_BlendFn dst);
	void (*DrawArrowUp)(ag_driver* drv, int x, int y, int h, AG_Color* colors);
	void (*DrawArrowDown)(ag_driver* drv, int x, int y, int h, AG_Color* colors);
	void (*DrawArrowLeft)(ag_driver* drv, int x, int y, int h, AG_Color* colors);
	void (*DrawArrowRight)(ag_driver* drv, int x, int y, int h, AG_Color* colors);
	void (*DrawBoxRounded)(ag_driver* drv, const AG_Rect* rect, int z, int radius, AG_Color* colors);
	void (*DrawBoxRoundedTop)(ag_driver* drv, const AG_Rect* rect, int z, int radius, AG_Color* colors);
	void (*DrawCircle)(ag_driver* drv, int x, int y, int r, AG_Color color);
	void (*DrawCircleFilled)(ag_driver* drv, int x, int y, int r, AG_Color color);
	void (*DrawRectFilled)(ag_driver* drv, const AG_Rect* rect, AG_Color color);
	void (*DrawRectBlended)(ag_driver* drv, const AG_Rect* rect, AG_Color color, AG_BlendFn src, AG_BlendFn dst);
	void (*DrawRectDithered)(ag_driver* drv, const AG_Rect* rect, AG_Color color);
	// Glyphs and lists.
	void (*UpdateGlyph)(ag_driver* drv, ag_glyph* glyph);
	void (*DrawGlyph)(ag_driver* drv, const ag_glyph* glyph, int x, int y);
	void (*DeleteList)(ag_driver* drv, unsigned list);
	void* reserved;
};
using AG_DriverClass = ag_driver_class;

struct ag_driver_sw_class : ag_driver_class {
	int (*OpenVideo)(ag_driver* drv, unsigned w, unsigned h, int depth, unsigned flags);
	int (*OpenVideoContext)(ag_driver* drv, void* context, unsigned flags);
};
using AG_DriverSwClass = ag_driver_sw_class;

// Window operations of the single-window window manager.
enum ag_wm_operation {
	AG_WINOP_NONE = 0,
	AG_WINOP_MOVE = 1,
	AG_WINOP_LRESIZE = 2,
	AG_WINOP_RRESIZE = 3,
	AG_WINOP_HRESIZE = 4,
};

enum { AG_DRIVER_MAX_CURSORS = 16 };

struct ag_driver {
	ag_object obj; // children: the windows, bottom to top
	ag_keyboard* kbd;
	ag_mouse* mouse;
	ag_cursor* cursors[AG_DRIVER_MAX_CURSORS]; // the first is the placeholder
	int nCursors;
	ag_cursor* activeCursor;
	AG_PixelFormat* videoFmt;
};
using AG_Driver = ag_driver;

enum {
	AG_DRIVER_SW_OVERLAY = 0x1,
	AG_DRIVER_SW_BGPOPUP = 0x2, // a right or middle click on no window opens the background popup
};

struct ag_driver_sw {
	ag_driver drv;
	unsigned w, h;
	int xMargin, yMargin; // kept free when windows are placed automatically
	unsigned flags;
	ag_wm_operation winop;
	ag_window* winSelected;
	ag_window* winLastKeydown;
};
using AG_DriverSw = ag_driver_sw;

extern ag_driver_class agDriverClass;
extern ag_driver_sw_class agDriverSwClass;
extern ag_driver_class*& agDriverOps;
extern ag_driver_sw*& agDriverSw;

// Registers the abstract driver classes and the input device classes
// (AG_InitGUIGlobals).
int AG_InitDriverClasses();

// Creates the instance, runs Open and reads the display size; becomes the
// current driver. Null with the error set on failure.
ag_driver* AG_DriverOpen(ag_driver_class* cls);
// Destroys the windows, runs Close and frees the instance.
void AG_DriverClose(ag_driver* drv);
bool AG_DriverIsSw(const ag_driver* drv);

// The single-window dispatch; 1 when the event was consumed.
int AG_DriverProcessEvent(ag_driver* drv, const ag_driver_event* event);

