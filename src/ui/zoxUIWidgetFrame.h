#pragma once
/*
  The frame every engine widget is built on (AG_ZoxLabel, AG_ZoxButton,
  AG_ZoxCycleBox and the rest): one toolkit widget class per kind, queued
  for registration by its library's registration call (zoxUI::Register) and
  registered by zoxUI::Init once the driver is open, so no engine widget can be made
  before the UI layer has started.

  - Class record: "Agar(Widget:ZoxKind)" (or with the toolkit base class in
    between for a subclass), version 0.0, Init / Destroy / Draw /
    SizeRequest / SizeAllocate; MakeWidgetClass builds it.
  - Instances are allocated with the toolkit's allocator (heap "ui"),
    initialised with their class (which zeroes them and runs Init), given
    their own fields and fill flags, and only then attached to the parent.
  - Setters that change the look mark the window dirty.
  - SizeAllocate refuses (-1) an empty rectangle.
  - Draw never touches the device: text goes through the engine's fonts and
    shapes through the driver or the batched vertices, all under the
    render-command rule (Run): at once on the main thread, when recording is
    off or once the application is shutting down, otherwise captured by
    value and run by the main thread a frame later. Text a recorded command
    draws is copied into the frame arena (FrameText), so the widget may
    change its text after drawing and nothing is allocated per frame.

  Threads: construction and setters on the main thread (input handlers) or
  the game thread (menu ticks), never both at once (zoxUI); Draw on the game
  thread.
*/
#include "math/zoxColor.h"
#include "renderer/zoxRenderCommandList.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/widget.h"

#include <utility>

class zoxFont;

// A font of the engine's widgets: a name (null means the default) and a size.
struct zoxLabelFont_t {
	const char* name;
	float size;
};

namespace zoxUIWidgetFrame {

constexpr const char* DEFAULT_FONT = "fonts/Vera.ttf";

// The creation flags the widgets share.
enum {
	CREATE_HFILL = 0x1,
	CREATE_VFILL = 0x2,
};

constexpr ag_widget_class MakeWidgetClass(const char* name, size_t size, void (*init)(void*),
	void (*destroy)(void*), void (*draw)(void*), void (*sizeRequest)(void*, ag_size_req*),
	int (*sizeAllocate)(void*, const ag_size_alloc*)) {
	ag_widget_class cls{};
	cls.name = name;
	cls.size = size;
	cls.version = {0, 0};
	cls.Init = init;
	cls.Destroy = destroy;
	cls.Draw = draw;
	cls.SizeRequest = sizeRequest;
	cls.SizeAllocate = sizeAllocate;
	return cls;
}

// Allocated with the toolkit's allocator and initialised with the class;
// not attached yet.
void* NewInstance(ag_widget_class& cls);
template <typename Instance>
Instance* New(ag_widget_class& cls) {
	return static_cast<Instance*>(NewInstance(cls));
}
// The widget's HFILL / VFILL from creation flags `hfill` / `vfill`.
void MapFillFlags(void* widget, unsigned flags, unsigned hfill = CREATE_HFILL, unsigned vfill = CREATE_VFILL);
// The widget's window is drawn again (when it belongs to one).
void MarkDirty(void* widget);
// -1 for an empty (or negative) width or height, else 0.
int RefuseEmpty(const ag_size_alloc* allocation);

// The engine TrueType font of that name (null: the default) and size, with
// nearest filtering; the widgets' only way to their fonts.
zoxFont* AllocFont(const char* name, float size);

// The render-command rule for widget drawing.
template <typename Closure>
void Run(Closure&& closure) {
	zoxRender::cCommands->AddCommand(std::forward<Closure>(closure));
}
// `text` itself when Run would run at once, else a copy in the current
// frame arena (valid until the recorded commands have run).
const char* FrameText(const char* text);

// The toolkit colour as the engine's.
zoxColor ToColor(AG_Color color);

// One flat-shaded triangle in window pixels: corners a and b in
// `baseColour`, the tip in `tipColour`.
struct triangle_s {
	float x[3], y[3];
	zoxColor baseColour;
	zoxColor tipColour;
};
// The triangles as one batch of the batched vertices, with the built-in
// white texture and the default shaders (under the render-command rule).
void DrawTriangles(const triangle_s* triangles, int count);

}
