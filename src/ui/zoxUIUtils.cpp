/*
 * Places and sizes toolkit windows on the engine's screen, loads bitmaps, style sheets and fonts
 * from the archives, and adds hot key labels to popup menus. The sizing functions use the platform
 * app's screen size, or 0 without an app, while RepositionWithinScreenLimits asks the toolkit's
 * driver. Bitmaps and style sheets are parsed from a temporary copy of the file, but a font keeps
 * the loaded buffer. ProcessMenuHotKeys ties MenuDrawHotKeyText to an item's state variable, so
 * reading the state during a draw also paints the label.
 */
#include "ui/zoxUIUtils.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/driver.h"
#include "ui/toolkit/gui.h"
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/menu.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// True while the default sheet holds styles from an archive, which tells LoadStyleSheet that a
// reset has something to undo.
bool s_bCustomDefaultStyle = false;

int ScreenW() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0;
}

int ScreenH() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0;
}

// The file's bytes from the archives; empty when it cannot be read.
bool ReadArchiveFile(const char* path, std::vector<uint8_t>& out) {
	if (zox::cPakFiles == nullptr || path == nullptr) {
		return false;
	}
	uint8_t* bytes = nullptr;
	const uint64_t size = zox::cPakFiles->OpenFile(path, &bytes, hb_static);
	// On failure out is left as it was.
	if (size == zoxPakFile::nosize || bytes == nullptr) {
		return false;
	}
	out.assign(bytes, bytes + size);
	zoxTaggedMemory::Free(bytes, __FILE__, __LINE__);
	return true;
}

void Warn(const char* fmt, const char* path) {
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->Warning(fmt, path);
	}
}

}

// On 1920 x 1080, 800 x 600 lands at 560, 240. A size beyond the screen gives a negative origin
// and hangs over both sides equally.
AG_Rect zoxUIUtils::GetCenteredRect(int w, int h) {
	return AG_Rect{(ScreenW() - w) / 2, (ScreenH() - h) / 2, w, h};
}

// fw and fh are fractions, not percentages: 0.5 of a 1920 wide screen is 960.
AG_Rect zoxUIUtils::GetCenteredRectPercent(float fw, float fh) {
	const int w = static_cast<int>(ScreenW() * fw);
	const int h = static_cast<int>(ScreenH() * fh);
	return AG_Rect{(ScreenW() - w) / 2, (ScreenH() - h) / 2, w, h};
}

void zoxUIUtils::SetCenteredWindowPercentAndFitHeight(ag_window* window, float fw, int minimumWidth) {
	const int W = ScreenW();
	const int H = ScreenH();
	// Laying the window out over the whole screen at 0, 0 first makes each widget's rView.y2 its
	// distance from the window's top, so the largest one can serve as a height.
	AG_WindowSetGeometryRect(window, AG_Rect{0, 0, W, H}, 1);
	float w = W * fw;
	if (minimumWidth > 0 && minimumWidth > w) {
		w = static_cast<float>(minimumWidth);
	}
	int d = 0;
	// Breadth first from the window's first child: the menus hold their
	// contents in one box there.
	std::vector<ag_object*> queue;
	if (window->wid.obj.firstChild != nullptr) {
		queue.push_back(window->wid.obj.firstChild);
	}
	// The queue grows during the walk, so it is indexed; push_back may move its storage and would
	// break iterators.
	for (size_t i = 0; i < queue.size(); ++i) {
		ag_object* o = queue[i];
		for (ag_object* child = o->firstChild; child != nullptr; child = child->next) {
			queue.push_back(child);
		}
		// The outer box is left out, and so are the nested boxes below, since a box can stretch
		// past its contents and inflate d. Their children are already queued and still measured.
		if (i == 0) {
			continue;
		}
		if (AG_ClassIsNamed(o->cls, "AG_Widget:AG_Box:*") || AG_ClassIsNamed(o->cls, "AG_Widget:AG_ZoxMenuBox:*")) {
			continue;
		}
		const ag_widget* widget = reinterpret_cast<const ag_widget*>(o);
		if (widget->rView.y2 > d) {
			d = widget->rView.y2;
		}
	}
	const int width = static_cast<int>(w);
	// Eight pixels are added to the lowest edge: d = 400 on a height of 1080 gives 408 at y = 336.
	AG_WindowSetGeometryRect(window, AG_Rect{(W - width) / 2, (H - d - 8) / 2, width, d + 8}, 1);
}

// percent is out of 100 and aspect is height over width. With 25 on a 1920 wide screen w is 480; a
// text 500 wide plus padding 40 raises it to 540, and aspect 0.5 makes h 270.
void zoxUIUtils::ResizeWindowToMaxOf(ag_window* window, float percent, float aspect, const char* text, int padding) {
	const int W = ScreenW();
	const int H = ScreenH();
	int w = static_cast<int>(percent * W / 100);
	if (text != nullptr) {
		int tw = 0;
		int th = 0;
		AG_TextSize(text, &tw, &th);
		if (tw + padding > w) {
			w = tw + padding;
		}
	}
	const int h = static_cast<int>(w * aspect);
	AG_WindowSetGeometryRect(window, AG_Rect{(W - w) / 2, (H - h) / 2, w, h}, 1);
}

// The left and top limits come last, so a window too large for the space keeps its top left corner
// at the margins.
void zoxUIUtils::RepositionWithinScreenLimits(ag_window* window) {
	const ag_driver_sw* sw = agDriverSw;
	if (sw == nullptr) {
		return;
	}
	const int dw = static_cast<int>(sw->w);
	const int dh = static_cast<int>(sw->h);
	const int mx = sw->xMargin;
	const int my = sw->yMargin;
	ag_widget& wid = window->wid;
	if (wid.x + wid.w > dw - mx) {
		wid.x = dw - mx - wid.w;
	}
	if (wid.y + wid.h > dh - my) {
		wid.y = dh - my - wid.h;
	}
	if (wid.x < mx) {
		wid.x = mx;
	}
	if (wid.y < my) {
		wid.y = my;
	}
	wid.flags |= AG_WIDGET_UPDATE_WINDOW;
}

// The width cancels out, leaving about size * 100 * height / 1536, cut to an int: size 1 at 1024 x
// 768 gives 50. The test for 0 protects the division that forms aspect.
int zoxUIUtils::GetFontScale(float size) {
	const int H = ScreenH();
	if (H == 0) {
		return 0;
	}
	const float aspect = static_cast<float>(ScreenW()) / H;
	return static_cast<int>(size * 100.0f * (ScreenW() * 0.00048828125f) / aspect * 1.3333334f);
}

AG_Surface* zoxUIUtils::SurfaceFromBMPResource(const char* path) {
	std::vector<uint8_t> bytes;
	if (!ReadArchiveFile(path, bytes)) {
		return nullptr;
	}
	// The source reads directly from the vector, so it must be closed before bytes goes out of
	// scope.
	AG_DataSource* ds = AG_OpenConstCore(bytes.data(), bytes.size());
	AG_Surface* surface = AG_ReadSurfaceFromBMP(ds);
	AG_CloseCore(ds);
	return surface;
}

// A null stylesheet means the toolkit's default one, and a null path means going back to the
// built-in style.
void zoxUIUtils::LoadStyleSheet(ag_style_sheet* stylesheet, const char* path) {
	if (path != nullptr) {
		std::vector<uint8_t> bytes;
		if (!ReadArchiveFile(path, bytes)) {
			Warn("Could not open stylesheet '%s'\n", path);
			return;
		}
		ag_style_sheet* target = stylesheet ? stylesheet : &agDefaultStyleSheet;
		if (AG_LoadStyleSheetFromCore(target, bytes.data(), bytes.size()) == -1) {
			Warn("Failed to parse stylesheet '%s'\n", path);
		} else if (stylesheet == nullptr) {
			s_bCustomDefaultStyle = true;
		}
		return;
	}
	// The default sheet was not replaced, so there is nothing to reset; a caller's own sheet is
	// loaded regardless.
	if (stylesheet == nullptr && !s_bCustomDefaultStyle) {
		return;
	}
	ag_style_sheet* target = stylesheet ? stylesheet : &agDefaultStyleSheet;
	if (AG_LoadStyleSheet(target, "_agStyleDefault") == -1) {
		Warn("%s", "Failed to load stylesheet agStyleDefault\n");
	} else if (stylesheet == nullptr) {
		s_bCustomDefaultStyle = false;
	}
}

// Negative size or flags and a null face fall back to the toolkit's configuration. A font already
// cached under the same face, size and flags is returned without looking at path. Each success
// adds a reference for the caller.
ag_font* zoxUIUtils::LoadTTFResource(const char* face, const char* path, int size, int flags) {
	if (!agFreetypeInited) {
		return nullptr;
	}
	if (size < 0) {
		size = agConfig ? AG_GetInt(agConfig, "font.size") : 0;
	}
	if (flags < 0) {
		flags = agConfig ? AG_GetInt(agConfig, "font.flags") : 0;
	}
	char name[AG_FONT_FACE_MAX] = "";
	const char* configured = face != nullptr ? face : (agConfig ? AG_GetStringP(agConfig, "font.face") : nullptr);
	if (configured == nullptr) {
		return nullptr;
	}
	// The name may be cut to fit; the cut form is used for both lookup and font->face, so later
	// calls still match.
	AG_Strlcpy(name, configured, sizeof name);
	if (ag_font* cached = AG_FindFont(name, size, static_cast<unsigned>(flags))) {
		AG_FontRef(cached);
		return cached;
	}
	if (zox::cPakFiles == nullptr || path == nullptr) {
		return nullptr;
	}
	ag_font* font = static_cast<ag_font*>(AG_ObjectNew(nullptr, name, &agFontClass));
	if (font == nullptr) {
		return nullptr;
	}
	uint8_t* bytes = nullptr;
	const uint64_t length = zox::cPakFiles->OpenFile(path, &bytes, hb_static);
	if (length == zoxPakFile::nosize || bytes == nullptr) {
		AG_ObjectDestroy(font);
		return nullptr;
	}
	AG_Strlcpy(font->face, name, sizeof font->face);
	font->flags = static_cast<unsigned>(flags);
	font->size = size;
	// The buffer is not copied, so it has to stay allocated as long as the opened font is in use.
	font->source = bytes;
	font->sourceSize = static_cast<size_t>(length);
	if (AG_TTFOpenFont(font) == -1) {
		AG_ObjectDestroy(font);
		// The font only borrowed the bytes; nothing else will free them.
		zoxTaggedMemory::Free(bytes, __FILE__, __LINE__);
		return nullptr;
	}
	// Only a font that opened is cached, so a failed load can be tried again.
	AG_InsertFont(font);
	AG_FontRef(font);
	return font;
}

// Items that already have a state variable keep it, which also makes a second call harmless. The
// index counts skipped items too, because it is the row the label is drawn in; call this once the
// menu's order is settled.
void zoxUIUtils::ProcessMenuHotKeys(ag_popup_menu* menu) {
	if (menu == nullptr || menu->root == nullptr) {
		return;
	}
	int index = 0;
	for (ag_object* o = menu->root->obj.firstChild; o != nullptr; o = o->next, ++index) {
		ag_menu_item* item = reinterpret_cast<ag_menu_item*>(o);
		if ((item->key_equiv == 0 && item->key_mod == 0) || AG_Defined(item, "state")) {
			continue;
		}
		AG_SetIntFn(item, "state", MenuDrawHotKeyText, "%p,%i", item, index);
	}
}

int zoxUIUtils::MenuDrawHotKeyText(ag_event* event) {
	ag_menu_item* item = static_cast<ag_menu_item*>(AG_PTR(1));
	if (item == nullptr) {
		return 1;
	}
	const int index = AG_INT(2);
	ag_menu_view* view = item->pmenu != nullptr ? item->pmenu->view : nullptr;
	if (view == nullptr || view->wid.drv == nullptr || view->wid.drvOps == nullptr) {
		return item->state;
	}
	// Only a draw may draw: a state read at any other time just answers.
	if (!agRenderingContext) {
		return item->state;
	}
	ag_widget& wid = view->wid;
	char cacheName[AG_VARIABLE_NAME_MAX];
	std::snprintf(cacheName, sizeof cacheName, "zoxMenuItemHK_%p", static_cast<void*>(item));
	// The variable holds the slot plus one, so 0 means none. The item's address in its name gives
	// each item an entry of its own.
	int slot = AG_GetInt(view, cacheName) - 1;
	if (slot < 0 || slot >= wid.nSurfaces) {
		char text[AG_MENU_ITEM_TEXT_MAX] = "";
		if (item->key_mod & AG_KEYMOD_CTRL) {
			AG_Strlcat(text, "Ctrl+", sizeof text);
		}
		if (item->key_mod & AG_KEYMOD_SHIFT) {
			AG_Strlcat(text, "Shift+", sizeof text);
		}
		if (item->key_mod & AG_KEYMOD_ALT) {
			AG_Strlcat(text, "Alt+", sizeof text);
		}
		AG_Strlcat(text, AG_LookupKeyName(item->key_equiv), sizeof text);
		AG_Char* ucs4 = AG_ImportUnicode(text);
		if (ucs4 == nullptr) {
			return item->state;
		}
		// The push and pop keep this font and colour from leaking into the menu's own text
		// drawing.
		AG_PushTextState();
		AG_TextFont(wid.font);
		AG_TextColor(wid.style.color);
		AG_Surface* surface = AG_TextRenderUCS4(ucs4);
		AG_PopTextState();
		AG_Free(ucs4);
		if (surface == nullptr) {
			return item->state;
		}
		// Later draws reuse this slot, so the label keeps the font and colour of its first
		// rendering.
		slot = AG_WidgetMapSurface(view, surface);
		AG_SetInt(view, cacheName, slot + 1);
	}
	ag_widget_surface& mapped = wid.surfaces[slot];
	if (mapped.surface == nullptr) {
		return item->state;
	}
	// The blit draws an uploaded texture only; the first draw after a map or
	// a device restart uploads it.
	if (mapped.texture == 0) {
		wid.drvOps->UploadTexture(wid.drv, &mapped.texture, mapped.surface, &mapped.texcoord);
	}
	const int fontHeight = wid.font != nullptr ? wid.font->height : 0;
	const int x = wid.rView.x1 + wid.w - view->rPad - mapped.surface->w;
	// With tPad 4, index 2, itemh 20 and a font height of 14, this is 4 + 40 + 10 - 7 + 1 = 48
	// below the view's top.
	const int y = wid.rView.y1 + view->tPad + index * view->itemh + view->itemh / 2 - fontHeight / 2 + 1;
	wid.drvOps->BlitSurfaceFrom(wid.drv, &wid, &wid, slot, nullptr, x, y);
	return item->state;
}

// Only stores a variable on the widget and draws nothing; false means it could not be set.
bool zoxUIUtils::SetSurfaceShadowing(void* widget, bool on) {
	return AG_SetInt(widget, "zoxRHISurfaceShadowed", on ? 1 : 0) != nullptr;
}

// The colour is packed into 32 bits to fit one variable, so a reader must unpack it in
// AG_ColorPack's layout.
bool zoxUIUtils::SetSurfaceShading(void* widget, AG_Color colour) {
	return AG_SetUint32(widget, "zoxRHISurfaceShade", AG_ColorPack(colour)) != nullptr;
}
