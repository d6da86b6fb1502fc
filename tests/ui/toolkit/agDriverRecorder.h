/*
 * Gives the toolkit tests a driver whose calls can be read back as text, and a fixture that plays
 * the host. Input helpers update the mouse or keyboard record and send an event through the driver
 * class, Advance moves the clock and runs the pending queues, and Frame draws the windows and
 * returns the log of that frame. The driver slots share one global recorder, which SetUp replaces
 * before the driver is opened. TearDown fails the test if the recorder saw misuse or a frame with
 * leftover clips or blends.
 */
#pragma once
// A driver that records: every slot logs one line per call ("DrawRectBlended
// 0,0,200,24 #383840E0 2 5"), textures are numbered from 1 and their pictures
// kept, cursors are real records, the clip and blend stacks are mirrored and
// a frame that leaves them unbalanced is counted. In canvas mode fills,
// lines, blits and glyphs are composited into an RGBA picture so tests can
// probe pixels. The fixture runs the host's start-up against it.
#include "agToolkitFixture.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace agtest {

// Pixels lie row by row without gaps. At() does not check its arguments, so callers keep x and y
// within w and h.
struct picture_t {
	int w = 0, h = 0;
	std::vector<AG_Color> pixels;
	AG_Color At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

// All that the driver slots share, as they are plain functions without state of their own.
// Assigning a fresh recorder_t resets the whole of it.
struct recorder_t {
	std::vector<std::string> log;
	unsigned displayW = 640, displayH = 480;
	// Counted up before use, so the first texture is 1 and 0 can stand for no texture.
	unsigned textureCounter = 0;
	std::map<unsigned, picture_t> textures;
	std::vector<AG_Rect> clips;
	std::vector<AG_DriverBlendState> blends;
	int frames = 0;
	int unbalancedFrames = 0;
	std::vector<std::string> faults; // misuse the recorder saw (pops of empty stacks...)
	int cursorVisible = 1;
	// Off by default: drawing calls are then only logged. The canvas gets its size at the next
	// BeginRendering after this is set.
	bool canvasMode = false;
	picture_t canvas;
};

// An inline function with a local static, so the test sources that include this header and are
// linked together share one recorder.
inline recorder_t& Recorder() {
	static recorder_t recorder;
	return recorder;
}

inline std::string ColorText(AG_Color c) {
	char text[16];
	std::snprintf(text, sizeof(text), "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
	return text;
}

inline std::string RectText(const AG_Rect* r) {
	if (!r) {
		return "null";
	}
	char text[64];
	std::snprintf(text, sizeof(text), "%d,%d,%d,%d", r->x, r->y, r->w, r->h);
	return text;
}

// The attribute lets the compiler check the arguments against the format; it needs a declaration
// apart from the definition.
inline void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline void Log(const char* fmt, ...) {
	// Longer lines are cut to 255 characters, so a very long window caption can lose its end in
	// the log.
	char line[256];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(line, sizeof(line), fmt, args);
	va_end(args);
	Recorder().log.emplace_back(line);
}

// Takes a full copy, so the picture stays as it was at the call even if the surface is changed or
// freed later. Reading through AG_SurfaceGetColor makes it independent of the surface's pixel
// format.
inline picture_t PictureOf(const AG_Surface* su) {
	picture_t p;
	p.w = su->w;
	p.h = su->h;
	p.pixels.resize(static_cast<size_t>(su->w) * su->h);
	for (int y = 0; y < su->h; ++y) {
		for (int x = 0; x < su->w; ++x) {
			p.pixels[static_cast<size_t>(y) * su->w + x] = AG_SurfaceGetColor(su, x, y);
		}
	}
	return p;
}

// ---- canvas ----
inline bool InClip(int x, int y) {
	recorder_t& r = Recorder();
	// Keeps Plot inside the pixel array; it must come before the clip test, since a clip may reach
	// beyond the canvas.
	if (x < 0 || y < 0 || x >= r.canvas.w || y >= r.canvas.h) {
		return false;
	}
	if (r.clips.empty()) {
		return true;
	}
	// Only the newest clip counts; it is not intersected with those below it. The right and bottom
	// edges are outside: x = 0, w = 10 covers 0 to 9.
	const AG_Rect& c = r.clips.back();
	return x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
}

// The single place where canvas pixels are written. Fills, lines and blits come through here and
// so share the mode check, the bounds and the clip.
inline void Plot(int x, int y, AG_Color c, bool blend) {
	recorder_t& r = Recorder();
	if (!r.canvasMode || !InClip(x, y)) {
		return;
	}
	AG_Color& d = r.canvas.pixels[static_cast<size_t>(y) * r.canvas.w + x];
	if (!blend || c.a == 255) {
		d = c;
		return;
	}
	// Source over destination, rounded to nearest by the 127. White at alpha 128 over black gives
	// (255 * 128 + 127) / 255 = 128. The alpha on the next line adds up likewise, and an opaque
	// canvas stays opaque: 128 + 255 * 127 / 255 = 255.
	auto mix = [&](uint8_t s, uint8_t t) { return static_cast<uint8_t>((s * c.a + t * (255 - c.a) + 127) / 255); };
	d = AG_Color{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<uint8_t>(c.a + d.a * (255 - c.a) / 255)};
}

// Covers x to x + w - 1 and y to y + h - 1; a width or height of zero or less draws nothing.
inline void FillCanvas(const AG_Rect* rect, AG_Color c, bool blend) {
	for (int y = rect->y; y < rect->y + rect->h; ++y) {
		for (int x = rect->x; x < rect->x + rect->w; ++x) {
			Plot(x, y, c, blend);
		}
	}
}

// Both end points are drawn and may come in either order, so 3 to 7 is five pixels. Only
// horizontal and vertical lines reach the canvas; others appear in the log alone.
inline void LineCanvas(int x1, int y1, int x2, int y2, AG_Color c, bool blend) {
	if (y1 == y2) {
		for (int x = x1 < x2 ? x1 : x2; x <= (x1 < x2 ? x2 : x1); ++x) Plot(x, y1, c, blend);
	} else if (x1 == x2) {
		for (int y = y1 < y2 ? y1 : y2; y <= (y1 < y2 ? y2 : y1); ++y) Plot(x1, y, c, blend);
	}
}

inline void BlitCanvas(const picture_t& p, int x, int y, AG_Color tint) {
	for (int j = 0; j < p.h; ++j) {
		for (int i = 0; i < p.w; ++i) {
			AG_Color s = p.At(i, j);
			// Scales each channel by the tint; 255 leaves it as it is, and a lower tint alpha
			// makes the whole picture more transparent.
			s = AG_Color{static_cast<uint8_t>(s.r * tint.r / 255), static_cast<uint8_t>(s.g * tint.g / 255),
				static_cast<uint8_t>(s.b * tint.b / 255), static_cast<uint8_t>(s.a * tint.a / 255)};
			Plot(x + i, y + j, s, true);
		}
	}
}

// ---- the slots ----
inline int RecOpen(ag_driver* drv, const char*) {
	Log("Open");
	// The fixture's input helpers use both records, so opening fails without them.
	if (!AG_MouseNew(drv, "RHI mouse") || !AG_KeyboardNew(drv, "RHI keyboard")) {
		return -1;
	}
	// One bit per pixel, so 32 * 32 / 8 = 128 zero bytes, used for both picture and mask.
	static const uint8_t blank[32 * 32 / 8] = {};
	if (!AG_CursorNew(drv, 32, 32, blank, blank, 0, 0) || AG_InitStockCursors(drv) == -1) {
		return -1;
	}
	return 0;
}
inline void RecClose(ag_driver* drv) {
	Log("Close");
	AG_FreeCursors(drv);
	if (drv->mouse) AG_ObjectDestroy(drv->mouse);
	if (drv->kbd) AG_ObjectDestroy(drv->kbd);
	// Cleared after the destroy so that nothing can reach the freed records through the driver.
	drv->mouse = nullptr;
	drv->kbd = nullptr;
}
inline int RecGetDisplaySize(unsigned* w, unsigned* h) {
	Log("GetDisplaySize");
	*w = Recorder().displayW;
	*h = Recorder().displayH;
	return 0;
}
inline void RecBeginEventProcessing(ag_driver*) { Log("BeginEventProcessing"); }
// Reports no events of its own: tests bring input in through ProcessEvent.
inline int RecPendingEvents(ag_driver*) { Log("PendingEvents"); return 0; }
inline int RecGetNextEvent(ag_driver*, ag_driver_event*) { Log("GetNextEvent"); return 0; }
// Hands the event to the toolkit's real dispatcher, so tests go through the same delivery as a
// running host.
inline int RecProcessEvent(ag_driver* drv, ag_driver_event* ev) {
	Log("ProcessEvent %d", static_cast<int>(ev->type));
	return AG_DriverProcessEvent(drv, ev);
}
inline void RecGenericEventLoop(ag_driver*) { Log("GenericEventLoop"); }
inline void RecEndEventProcessing(ag_driver*) { Log("EndEventProcessing"); }
inline void RecTerminate() { Log("Terminate"); }
inline void RecBeginRendering(ag_driver*) {
	Log("BeginRendering");
	recorder_t& r = Recorder();
	// Allocates the canvas in opaque black, and only when its size differs from the display.
	// Otherwise the last frame's pixels remain and the new one is drawn over them.
	if (r.canvasMode && (r.canvas.w != static_cast<int>(r.displayW) || r.canvas.h != static_cast<int>(r.displayH))) {
		r.canvas.w = static_cast<int>(r.displayW);
		r.canvas.h = static_cast<int>(r.displayH);
		r.canvas.pixels.assign(static_cast<size_t>(r.canvas.w) * r.canvas.h, AG_Color{0, 0, 0, 255});
	}
}
inline void RecRenderWindow(ag_window* win) {
	Log("RenderWindow %s", win->caption);
	AG_WidgetDraw(win);
}
inline void RecEndRendering(ag_driver*) {
	Log("EndRendering");
	recorder_t& r = Recorder();
	++r.frames;
	// A balanced frame has popped what it pushed. The leftovers are dropped after counting, so one
	// bad frame neither counts twice nor clips the next.
	if (!r.clips.empty() || !r.blends.empty()) {
		++r.unbalancedFrames;
		r.clips.clear();
		r.blends.clear();
	}
}
inline void RecFillRect(ag_driver*, const AG_Rect* rect, AG_Color c) {
	Log("FillRect %s %s", RectText(rect).c_str(), ColorText(c).c_str());
	FillCanvas(rect, c, false);
}
inline void RecUpdateRegion(ag_driver*, const AG_Rect* rect) { Log("UpdateRegion %s", RectText(rect).c_str()); }
inline void RecUploadTexture(ag_driver*, unsigned* number, AG_Surface* su, AG_TexCoord* tc) {
	recorder_t& r = Recorder();
	*number = ++r.textureCounter;
	// The picture is copied under its number for later blits, until DeleteTexture erases it.
	r.textures[*number] = PictureOf(su);
	if (tc) {
		*tc = AG_TexCoord{0.0f, 0.0f, 1.0f, 1.0f};
	}
	Log("UploadTexture %u %dx%d", *number, su->w, su->h);
}
inline int RecUpdateTexture(ag_driver*, unsigned number, AG_Surface*, AG_TexCoord*) {
	Log("UpdateTexture %u", number);
	return 0;
}
inline void RecDeleteTexture(ag_driver*, unsigned number) {
	Log("DeleteTexture %u", number);
	// Erasing nothing means the number was never handed out or was already deleted, which TearDown
	// reports.
	if (Recorder().textures.erase(number) == 0) {
		Recorder().faults.push_back("DeleteTexture of unknown " + std::to_string(number));
	}
}
inline int RecSetRefreshRate(ag_driver*, int fps) { Log("SetRefreshRate %d", fps); return 0; }
inline void RecPushClipRect(ag_driver*, const AG_Rect* rect) {
	Log("PushClipRect %s", RectText(rect).c_str());
	Recorder().clips.push_back(*rect);
}
inline void RecPopClipRect(ag_driver*) {
	Log("PopClipRect");
	// Recorded as a fault because popping an empty vector is undefined; the test goes on and fails
	// in TearDown.
	if (Recorder().clips.empty()) {
		Recorder().faults.emplace_back("PopClipRect on an empty stack");
	} else {
		Recorder().clips.pop_back();
	}
}
inline void RecPushBlendingMode(ag_driver*, AG_BlendFn src, AG_BlendFn dst) {
	Log("PushBlendingMode %d %d", src, dst);
	// The modes are kept only to check the balance; the canvas blends in its one fixed way
	// whatever is pushed.
	Recorder().blends.push_back(AG_DriverBlendState{src, dst});
}
inline void RecPopBlendingMode(ag_driver*) {
	Log("PopBlendingMode");
	if (Recorder().blends.empty()) {
		Recorder().faults.emplace_back("PopBlendingMode on an empty stack");
	} else {
		Recorder().blends.pop_back();
	}
}
inline ag_cursor* RecCreateCursor(ag_driver*, unsigned w, unsigned h, const uint8_t* data, const uint8_t* mask,
	int xHot, int yHot) {
	Log("CreateCursor %ux%u %d,%d", w, h, xHot, yHot);
	// The bitmaps hold one bit per pixel: 128 bytes for 32 x 32. The cursor gets its own copies of
	// both, which RecFreeCursor releases with the record.
	const size_t bytes = static_cast<size_t>(w) * h / 8;
	ag_cursor* c = static_cast<ag_cursor*>(AG_Malloc(sizeof(ag_cursor)));
	c->w = w;
	c->h = h;
	c->data = static_cast<uint8_t*>(AG_Malloc(bytes));
	c->mask = static_cast<uint8_t*>(AG_Malloc(bytes));
	std::memcpy(c->data, data, bytes);
	std::memcpy(c->mask, mask, bytes);
	c->xHot = xHot;
	c->yHot = yHot;
	c->p = nullptr;
	return c;
}
inline void RecFreeCursor(ag_driver* drv, ag_cursor* c) {
	Log("FreeCursor %ux%u", c->w, c->h);
	// The active cursor may be the one being freed; clearing it first leaves no dangling pointer
	// in the driver.
	if (drv->activeCursor == c) {
		drv->activeCursor = nullptr;
	}
	AG_Free(c->data);
	AG_Free(c->mask);
	AG_Free(c);
}
// Lets the log name a cursor by its place in the driver's list, which is the same from run to run,
// unlike its address. A cursor not in the list gives -1.
inline int CursorIndex(ag_driver* drv, ag_cursor* c) {
	for (int i = 0; i < drv->nCursors; ++i) {
		if (drv->cursors[i] == c) return i;
	}
	return -1;
}
inline int RecSetCursor(ag_driver* drv, ag_cursor* c) {
	Log("SetCursor %d", CursorIndex(drv, c));
	drv->activeCursor = c;
	return 0;
}
inline void RecUnsetCursor(ag_driver* drv) {
	Log("UnsetCursor");
	if (drv->nCursors > 0) {
		drv->activeCursor = drv->cursors[0];
	}
}
inline int RecGetCursorVisibility(ag_driver*) { Log("GetCursorVisibility"); return Recorder().cursorVisible; }
inline void RecSetCursorVisibility(ag_driver*, int on) {
	Log("SetCursorVisibility %d", on);
	Recorder().cursorVisible = on;
}
inline void RecBlitSurface(ag_driver*, ag_widget*, AG_Surface* su, int x, int y) {
	Log("BlitSurface %dx%d %d,%d", su->w, su->h, x, y);
	BlitCanvas(PictureOf(su), x, y, AG_Color{255, 255, 255, 255});
}
inline void RecBlitSurfaceFrom(ag_driver*, ag_widget*, ag_widget* src, int s, const AG_Rect* rect, int x, int y) {
	// An index outside the widget's surfaces becomes texture 0, which is never handed out, so the
	// search below fails and records a fault.
	const unsigned number = s >= 0 && s < src->nSurfaces ? src->surfaces[s].texture : 0;
	Log("BlitSurfaceFrom %u %s %d,%d", number, RectText(rect).c_str(), x, y);
	auto found = Recorder().textures.find(number);
	if (found == Recorder().textures.end()) {
		Recorder().faults.push_back("BlitSurfaceFrom of unknown texture " + std::to_string(number));
		return;
	}
	BlitCanvas(found->second, x, y, AG_Color{255, 255, 255, 255});
}
inline void RecBlitSurfaceRHI(ag_driver*, ag_widget*, AG_Surface* su, float w, float h) {
	Log("BlitSurfaceRHI %dx%d %g %g", su->w, su->h, w, h);
}
inline void RecBlitSurfaceFromRHI(ag_driver*, ag_widget*, int s, float w, float h) {
	Log("BlitSurfaceFromRHI %d %g %g", s, w, h);
}
inline void RecBlitSurfaceFlipped(ag_driver*, ag_widget*, int s, float w, float h) {
	Log("BlitSurfaceFlipped %d %g %g", s, w, h);
}
inline void RecBackupSurfaces(ag_driver*, ag_widget*) { Log("BackupSurfaces"); }
inline void RecRestoreSurfaces(ag_driver*, ag_widget*) { Log("RestoreSurfaces"); }
// Answers with failure and leaves the output pointer untouched.
inline int RecRenderToSurface(ag_driver*, ag_widget*, AG_Surface**) { Log("RenderToSurface"); return -1; }
inline void RecPutPixel(ag_driver*, int x, int y, AG_Color c) {
	Log("PutPixel %d,%d %s", x, y, ColorText(c).c_str());
	Plot(x, y, c, false);
}
inline void RecPutPixel32(ag_driver*, int x, int y, uint32_t px) { Log("PutPixel32 %d,%d %08X", x, y, px); }
inline void RecPutPixelRGB(ag_driver*, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
	Log("PutPixelRGB %d,%d %d %d %d", x, y, r, g, b);
}
inline void RecBlendPixel(ag_driver*, int x, int y, AG_Color c, AG_BlendFn s, AG_BlendFn d) {
	Log("BlendPixel %d,%d %s %d %d", x, y, ColorText(c).c_str(), s, d);
}
inline void RecDrawLine(ag_driver*, int x1, int y1, int x2, int y2, AG_Color c) {
	Log("DrawLine %d,%d %d,%d %s", x1, y1, x2, y2, ColorText(c).c_str());
	LineCanvas(x1, y1, x2, y2, c, false);
}
inline void RecDrawLineH(ag_driver*, int x1, int x2, int y, AG_Color c) {
	Log("DrawLineH %d %d %d %s", x1, x2, y, ColorText(c).c_str());
	LineCanvas(x1, y, x2, y, c, false);
}
inline void RecDrawLineV(ag_driver*, int x, int y1, int y2, AG_Color c) {
	Log("DrawLineV %d %d %d %s", x, y1, y2, ColorText(c).c_str());
	LineCanvas(x, y1, x, y2, c, false);
}
inline void RecDrawLineBlended(ag_driver*, int x1, int y1, int x2, int y2, AG_Color c, AG_BlendFn s, AG_BlendFn d) {
	Log("DrawLineBlended %d,%d %d,%d %s %d %d", x1, y1, x2, y2, ColorText(c).c_str(), s, d);
	LineCanvas(x1, y1, x2, y2, c, true);
}
// Common part of the four arrows. Only the first entry of the colour array is logged, and nothing
// goes to the canvas.
inline void RecDrawArrow(const char* name, int x, int y, int h, AG_Color* c) {
	Log("%s %d,%d %d %s", name, x, y, h, ColorText(c[0]).c_str());
}
inline void RecDrawArrowUp(ag_driver*, int x, int y, int h, AG_Color* c) { RecDrawArrow("DrawArrowUp", x, y, h, c); }
inline void RecDrawArrowDown(ag_driver*, int x, int y, int h, AG_Color* c) { RecDrawArrow("DrawArrowDown", x, y, h, c); }
inline void RecDrawArrowLeft(ag_driver*, int x, int y, int h, AG_Color* c) { RecDrawArrow("DrawArrowLeft", x, y, h, c); }
inline void RecDrawArrowRight(ag_driver*, int x, int y, int h, AG_Color* c) { RecDrawArrow("DrawArrowRight", x, y, h, c); }
inline void RecDrawBoxRounded(ag_driver*, const AG_Rect* r, int z, int radius, AG_Color* c) {
	Log("DrawBoxRounded %s %d %d %s", RectText(r).c_str(), z, radius, ColorText(c[0]).c_str());
}
inline void RecDrawBoxRoundedTop(ag_driver*, const AG_Rect* r, int z, int radius, AG_Color* c) {
	Log("DrawBoxRoundedTop %s %d %d %s", RectText(r).c_str(), z, radius, ColorText(c[0]).c_str());
}
inline void RecDrawCircle(ag_driver*, int x, int y, int r, AG_Color c) {
	Log("DrawCircle %d,%d %d %s", x, y, r, ColorText(c).c_str());
}
inline void RecDrawCircleFilled(ag_driver*, int x, int y, int r, AG_Color c) {
	Log("DrawCircleFilled %d,%d %d %s", x, y, r, ColorText(c).c_str());
}
inline void RecDrawRectFilled(ag_driver*, const AG_Rect* r, AG_Color c) {
	Log("DrawRectFilled %s %s", RectText(r).c_str(), ColorText(c).c_str());
	FillCanvas(r, c, false);
}
inline void RecDrawRectBlended(ag_driver*, const AG_Rect* r, AG_Color c, AG_BlendFn s, AG_BlendFn d) {
	Log("DrawRectBlended %s %s %d %d", RectText(r).c_str(), ColorText(c).c_str(), s, d);
	FillCanvas(r, c, true);
}
inline void RecDrawRectDithered(ag_driver*, const AG_Rect* r, AG_Color c) {
	Log("DrawRectDithered %s %s", RectText(r).c_str(), ColorText(c).c_str());
}
inline void RecUpdateGlyph(ag_driver* drv, ag_glyph* g) {
	Log("UpdateGlyph U+%04X", g->ch);
	// Uploads through the common path, which sets the glyph's texture number and coordinates and
	// keeps its picture for DrawGlyph. The line it logs is removed, so a count of "UploadTexture"
	// leaves glyphs out.
	RecUploadTexture(drv, &g->texture, g->su, &g->texcoord);
	Recorder().log.pop_back(); // the upload is part of this call
}
inline void RecDrawGlyph(ag_driver*, const ag_glyph* g, int x, int y) {
	Log("DrawGlyph U+%04X %d,%d", g->ch, x, y);
	auto found = Recorder().textures.find(g->texture);
	// A glyph without a known texture is logged but not drawn, and unlike a surface blit it is no
	// fault.
	if (found != Recorder().textures.end()) {
		BlitCanvas(found->second, x, y, AG_Color{255, 255, 255, 255});
	}
}
inline void RecDeleteList(ag_driver*, unsigned list) { Log("DeleteList %u", list); }

// Built once, on first use, and shared by all tests. Registering writes to its pvt part, which is
// why the record is not const and TearDown wipes that part.
inline ag_driver_sw_class& RecorderClass() {
	static ag_driver_sw_class cls = [] {
		// Zeroed first, so a slot without a function below stays null. A new driver slot needs its
		// Rec function and a line here.
		ag_driver_sw_class c = {};
		c.name = "Agar(Driver:DriverSw:DriverRecorder)";
		c.size = sizeof(ag_driver_sw);
		c.version = {1, 0};
		c.drvName = "recorder";
		c.type = AG_VECTOR;
		c.wm = AG_WM_SINGLE;
		c.flags = AG_DRIVER_OPENGL | AG_DRIVER_TEXTURES;
		c.Open = RecOpen;
		c.Close = RecClose;
		c.GetDisplaySize = RecGetDisplaySize;
		c.BeginEventProcessing = RecBeginEventProcessing;
		c.PendingEvents = RecPendingEvents;
		c.GetNextEvent = RecGetNextEvent;
		c.ProcessEvent = RecProcessEvent;
		c.GenericEventLoop = RecGenericEventLoop;
		c.EndEventProcessing = RecEndEventProcessing;
		c.Terminate = RecTerminate;
		c.BeginRendering = RecBeginRendering;
		c.RenderWindow = RecRenderWindow;
		c.EndRendering = RecEndRendering;
		c.FillRect = RecFillRect;
		c.UpdateRegion = RecUpdateRegion;
		c.UploadTexture = RecUploadTexture;
		c.UpdateTexture = RecUpdateTexture;
		c.DeleteTexture = RecDeleteTexture;
		c.SetRefreshRate = RecSetRefreshRate;
		c.PushClipRect = RecPushClipRect;
		c.PopClipRect = RecPopClipRect;
		c.PushBlendingMode = RecPushBlendingMode;
		c.PopBlendingMode = RecPopBlendingMode;
		c.CreateCursor = RecCreateCursor;
		c.FreeCursor = RecFreeCursor;
		c.SetCursor = RecSetCursor;
		c.UnsetCursor = RecUnsetCursor;
		c.GetCursorVisibility = RecGetCursorVisibility;
		c.SetCursorVisibility = RecSetCursorVisibility;
		c.BlitSurface = RecBlitSurface;
		c.BlitSurfaceFrom = RecBlitSurfaceFrom;
		c.BlitSurfaceRHI = RecBlitSurfaceRHI;
		c.BlitSurfaceFromRHI = RecBlitSurfaceFromRHI;
		c.BlitSurfaceFlipped = RecBlitSurfaceFlipped;
		c.BackupSurfaces = RecBackupSurfaces;
		c.RestoreSurfaces = RecRestoreSurfaces;
		c.RenderToSurface = RecRenderToSurface;
		c.PutPixel = RecPutPixel;
		c.PutPixel32 = RecPutPixel32;
		c.PutPixelRGB = RecPutPixelRGB;
		c.BlendPixel = RecBlendPixel;
		c.DrawLine = RecDrawLine;
		c.DrawLineH = RecDrawLineH;
		c.DrawLineV = RecDrawLineV;
		c.DrawLineBlended = RecDrawLineBlended;
		c.DrawArrowUp = RecDrawArrowUp;
		c.DrawArrowDown = RecDrawArrowDown;
		c.DrawArrowLeft = RecDrawArrowLeft;
		c.DrawArrowRight = RecDrawArrowRight;
		c.DrawBoxRounded = RecDrawBoxRounded;
		c.DrawBoxRoundedTop = RecDrawBoxRoundedTop;
		c.DrawCircle = RecDrawCircle;
		c.DrawCircleFilled = RecDrawCircleFilled;
		c.DrawRectFilled = RecDrawRectFilled;
		c.DrawRectBlended = RecDrawRectBlended;
		c.DrawRectDithered = RecDrawRectDithered;
		c.UpdateGlyph = RecUpdateGlyph;
		c.DrawGlyph = RecDrawGlyph;
		c.DeleteList = RecDeleteList;
		c.OpenVideo = [](ag_driver*, unsigned w, unsigned h, int, unsigned) {
			Log("OpenVideo %ux%u", w, h);
			return 0;
		};
		c.OpenVideoContext = [](ag_driver*, void*, unsigned) {
			Log("OpenVideoContext");
			return 0;
		};
		return c;
	}();
	return cls;
}

// A plain widget for layout and delivery tests: it asks for a fixed size
// and, when given a colour, fills itself with it.
struct test_block {
	// Must stay first: the toolkit handles the block as an object and a widget through the same
	// pointer that the callbacks cast back to test_block.
	ag_widget wid;
	int reqW, reqH;
	// An alpha of 0 means no fill; the block then draws nothing.
	AG_Color fill;
};

inline ag_widget_class& BlockClass() {
	static ag_widget_class cls = [] {
		ag_widget_class c = {};
		c.name = "Agar(Widget:TestBlock)";
		c.size = sizeof(test_block);
		c.version = {1, 0};
		c.SizeRequest = [](void* obj, ag_size_req* r) {
			r->w = static_cast<test_block*>(obj)->reqW;
			r->h = static_cast<test_block*>(obj)->reqH;
		};
		// Children sit at the top left at their request.
		c.SizeAllocate = [](void* obj, const ag_size_alloc*) {
			for (ag_object* child = static_cast<ag_object*>(obj)->firstChild; child; child = child->next) {
				ag_size_req r;
				AG_WidgetSizeReq(child, &r);
				// Each child gets the same corner, so siblings overlap, and its full request even
				// if that is larger than the block.
				ag_size_alloc a = {r.w, r.h, 0, 0};
				AG_WidgetSizeAlloc(child, &a);
			}
			return 0;
		};
		c.Draw = [](void* obj) {
			test_block* b = static_cast<test_block*>(obj);
			if (b->fill.a) {
				// In the widget's own coordinates, hence the corner at 0,0 wherever the block
				// stands.
				const AG_Rect r = {0, 0, b->wid.w, b->wid.h};
				AG_DrawRect(b, &r, b->fill);
			}
		};
		return c;
	}();
	return cls;
}

// The size is set after the object exists and has been attached, so a parent has to be laid out
// after this call to see it. The flags are added to those the widget already has.
inline test_block* BlockNew(void* parent, int w, int h, unsigned flags = 0) {
	test_block* b = static_cast<test_block*>(AG_ObjectNew(parent, nullptr, &BlockClass()));
	b->reqW = w;
	b->reqH = h;
	b->wid.flags |= flags;
	return b;
}

// The host's start-up against the recorder (640 x 480, the staged default
// font, the fake clock), and its tick, input and frame.
class RecorderTest : public ToolkitTest {
protected:
	ag_driver_sw* drv = nullptr;

	void SetUp() override {
		ToolkitTest::SetUp();
		// Before the driver is opened, so the log holds the start-up calls and texture numbers
		// begin at 1 in every test.
		Recorder() = recorder_t{};
		Trail().clear();
		StageFont();
		ASSERT_EQ(AG_InitGUIGlobals(), 0) << AG_GetError();
		ASSERT_EQ(AG_RegisterClass(&RecorderClass()), 0) << AG_GetError();
		// The driver has to be open before AG_InitGUI, after which it must be the toolkit's
		// current one, as checked below.
		ag_driver* opened = AG_DriverOpen(&RecorderClass());
		ASSERT_NE(opened, nullptr) << AG_GetError();
		ASSERT_EQ(AG_InitGUI(), 0) << AG_GetError();
		// The generic driver record is the leading part of ag_driver_sw, whose size the class asks
		// for, so the same pointer serves both.
		drv = reinterpret_cast<ag_driver_sw*>(opened);
		ASSERT_EQ(agDriverSw, drv);
		ASSERT_EQ(AG_RegisterClass(&BlockClass()), 0) << AG_GetError();
	}

	void TearDown() override {
		EXPECT_EQ(Recorder().unbalancedFrames, 0) << "a frame left the clip or blend stack unbalanced";
		// The message is evaluated only when the check fails, so front() is not called on an empty
		// list.
		EXPECT_TRUE(Recorder().faults.empty()) << Recorder().faults.front();
		ToolkitTest::TearDown();
		// The class record is static: forget its registration for the next test.
		std::memset(&RecorderClass().pvt, 0, sizeof(RecorderClass().pvt));
		// The block class is static too and is registered anew by the next SetUp.
		std::memset(&BlockClass().pvt, 0, sizeof(BlockClass().pvt));
	}

	// What the watched events did, in order; emptied for every test.
	static std::vector<std::string>& Trail() {
		static std::vector<std::string> trail;
		return trail;
	}
	// Bound "%s": records "<tag> <event> <posted ints...>".
	static void Note(AG_Event* event) {
		std::string line = std::string(AG_STRING(1)) + " " + event->name;
		// Posted arguments start after the bound ones. With tag "a" bound and 5, 7 posted, the
		// line is "a", the event's name, then "5 7"; arguments of other types are left out.
		for (int i = event->argcBound; i < event->argc; ++i) {
			if (event->argv[i].type == AG_ARG_INT) {
				line += " " + std::to_string(AG_INT(i));
			}
		}
		Trail().push_back(line);
	}
	// Adds Note once for each event name, with the tag bound as its string argument.
	template <typename... Events>
	static void Watch(void* obj, const char* tag, const Events&... events) {
		(AG_AddEvent(obj, events, Note, "%s", tag), ...);
	}

	// A shown, focused window at `r` (no title bar unless asked).
	ag_window* Shown(AG_Rect r, unsigned flags = AG_WINDOW_NOTITLE) {
		ag_window* win = AG_WindowNew(flags);
		AG_WindowSetGeometryRect(win, r, 0);
		AG_WindowShow(win);
		// The first tick shows the window through the queue. Advance handles focus before that
		// queue, so the focus asked for while showing is given on the second.
		Advance();
		Advance();
		return win;
	}

	// Goes through the class slot and not straight to the toolkit, so the event is logged as well.
	int Send(ag_driver_event ev) {
		return RecorderClass().ProcessEvent(&drv->drv, &ev);
	}
	int Motion(int x, int y) {
		// The mouse record is updated before the event is sent, as with buttons and keys below, so
		// handlers that look at the device see the new state.
		AG_MouseMotionUpdate(drv->drv.mouse, x, y);
		ag_driver_event ev = {};
		ev.type = AG_DRIVER_MOUSE_MOTION;
		ev.data.motion = {x, y};
		return Send(ev);
	}
	int Press(int x, int y, int button = AG_MOUSE_LEFT) {
		AG_MouseButtonUpdate(drv->drv.mouse, AG_BUTTON_PRESSED, button);
		ag_driver_event ev = {};
		ev.type = AG_DRIVER_MOUSE_BUTTON_DOWN;
		ev.data.button = {button, x, y};
		return Send(ev);
	}
	int Release(int x, int y, int button = AG_MOUSE_LEFT) {
		AG_MouseButtonUpdate(drv->drv.mouse, AG_BUTTON_RELEASED, button);
		ag_driver_event ev = {};
		ev.type = AG_DRIVER_MOUSE_BUTTON_UP;
		ev.data.button = {button, x, y};
		return Send(ev);
	}
	// Returns what the press gave; the result of the release is dropped.
	int Click(int x, int y, int button = AG_MOUSE_LEFT) {
		const int taken = Press(x, y, button);
		Release(x, y, button);
		return taken;
	}
	int KeyDown(int key, uint32_t ch = 0) {
		AG_KeyboardUpdate(drv->drv.kbd, AG_KEY_PRESSED, key);
		ag_driver_event ev = {};
		ev.type = AG_DRIVER_KEY_DOWN;
		ev.data.key = {key, ch};
		return Send(ev);
	}
	int KeyUp(int key, uint32_t ch = 0) {
		AG_KeyboardUpdate(drv->drv.kbd, AG_KEY_RELEASED, key);
		ag_driver_event ev = {};
		ev.type = AG_DRIVER_KEY_UP;
		ev.data.key = {key, ch};
		return Send(ev);
	}
	// Press and release of one key, with the result of the press, as in Click.
	int Key(int key, uint32_t ch = 0) {
		const int taken = KeyDown(key, ch);
		KeyUp(key, ch);
		return taken;
	}

	// One host tick `ms` after the last: timers, then focus and the queues.
	void Advance(uint32_t ms = 10) {
		// Time moves only here or where a test sets it, so timers fire at exact, repeatable ticks.
		Counters().now += ms;
		if (AG_TimersRunning()) {
			AG_ProcessTimeouts(Counters().now);
		}
		if (agWindowToFocus) {
			AG_WindowProcessFocusChange();
		}
		if (AG_WindowQueuesPending()) {
			// Show, hide, then detach: a window closed by an event leaves the driver's list only
			// at the next tick, which is why tests advance before looking at the stack.
			AG_WindowProcessShowQueue();
			AG_WindowProcessHideQueue();
			AG_WindowProcessDetachQueue();
		}
	}

	// The host's draw loop; returns what the driver was asked to do.
	std::vector<std::string> Frame() {
		// Emptied first, so the result holds this frame alone, without earlier input or start-up
		// calls.
		Recorder().log.clear();
		agRenderingContext = 1;
		RecorderClass().BeginRendering(&drv->drv);
		for (ag_object* o = drv->drv.obj.firstChild; o; o = o->next) {
			ag_window* win = reinterpret_cast<ag_window*>(o);
			// Modal windows are left to the second loop, which draws them after the others and so
			// on top of them.
			if (win->visible && !(win->flags & AG_WINDOW_MODAL)) {
				RecorderClass().RenderWindow(win);
				win->dirty = 0;
			}
		}
		for (int i = 0; i < agModalWindows.n; ++i) {
			if (agModalWindows.win[i]->visible) {
				RecorderClass().RenderWindow(agModalWindows.win[i]);
				agModalWindows.win[i]->dirty = 0;
			}
		}
		RecorderClass().EndRendering(&drv->drv);
		// The flag is set only between BeginRendering and the end of the frame, and must be back
		// at 0 before input or ticks go on.
		agRenderingContext = 0;
		return Recorder().log;
	}

	// Windows of the driver, bottom to top.
	std::vector<ag_window*> Stack() const {
		// Children are kept in drawing order, so the last entry is the topmost window.
		std::vector<ag_window*> out;
		for (ag_object* o = drv->drv.obj.firstChild; o; o = o->next) {
			out.push_back(reinterpret_cast<ag_window*>(o));
		}
		return out;
	}

	// Matches the start of a line only, so a short prefix also takes longer names: "DrawLine"
	// counts DrawLineH and DrawLineV too. Add a space or the arguments to be exact.
	static int Count(const std::vector<std::string>& log, const std::string& prefix) {
		int n = 0;
		for (const std::string& line : log) {
			n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
		}
		return n;
	}
};

}
