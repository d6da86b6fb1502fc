#pragma once
/*
  zoxUIUtils: what the menus use to size and place their windows against the
  application window (W x H, aspect A = W / H), scale fonts, read GUI
  resources from the archives and shade widget surfaces. Integer divisions
  truncate toward zero. Geometry changes are bounded to the display.
  Threads: the menus' thread of the moment (see zoxUI.h).
*/
#include "ui/toolkit/core.h"

struct ag_window;
struct ag_style_sheet;
struct AG_Surface;
struct ag_font;
struct ag_popup_menu;
struct ag_event;

class zoxUIUtils {
public:
	static AG_Rect GetCenteredRect(int w, int h);
	static AG_Rect GetCenteredRectPercent(float fw, float fh);
	// A fraction of the screen wide (at least `minimumWidth` when above 0),
	// 8 pixels taller than the lowest widget under the window's first
	// child, centred.
	static void SetCenteredWindowPercentAndFitHeight(ag_window* window, float fw, int minimumWidth);
	static void ResizeWindowToMaxOf(ag_window* window, float percent, float aspect, const char* text, int padding);
	// Keeps the window inside the display minus the driver's margins; the
	// left and top margins win when it is larger than the area.
	static void RepositionWithinScreenLimits(ag_window* window);
	// A font size in pixels: `size` x 100, scaled by the screen width over
	// 2048 and by 4:3 over the aspect, truncated. Fractional sizes are the
	// rule (the menus' 0.34133 is 34 pixels on a 2048-wide 4:3 screen);
	// whole ones give what they always did.
	static int GetFontScale(float size);
	// Null when the file cannot be read or is not a BMP picture.
	static AG_Surface* SurfaceFromBMPResource(const char* path);
	// `stylesheet` null means the toolkit's default sheet; `path` null
	// reloads the built-in default into it.
	static void LoadStyleSheet(ag_style_sheet* stylesheet, const char* path);
	// A TrueType font of the archives, cached by face, size and flags (a
	// cached one gains a reference). Null face, negative size or flags take
	// the toolkit's "font.*" settings. The file's bytes stay in the heap
	// "static" for the font's life. Null when FreeType is not started or the
	// file is missing or unreadable.
	static ag_font* LoadTTFResource(const char* face, const char* path, int size, int flags);
	// Gives every root item with a hot key the hot-key drawer as its state
	// function. Items whose "state" is already a variable (a function, a
	// value or a binding) keep it: replacing it would lose what enables them.
	static void ProcessMenuHotKeys(ag_popup_menu* menu);
	// State function of a hot-key item (arguments: the item, its row): draws
	// the key's name right-aligned in the row, on the menu view being drawn,
	// and answers the item's state field. 1 without an item.
	static int MenuDrawHotKeyText(ag_event* event);
	static bool SetSurfaceShadowing(void* widget, bool on);
	static bool SetSurfaceShading(void* widget, AG_Color colour);
};
