/*
 * Shared plumbing for the engine widgets: creation, fill flags, redraw marking, fonts and triangle
 * drawing. Drawing data crosses to the main thread by value, text through the frame arena and
 * triangles inside the command's closure, so callers may reuse their buffers as soon as a call
 * returns.
 */
#include "ui/zoxUIWidgetFrame.h"

#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "ui/toolkit/window.h"

#include <cstring>

void* zoxUIWidgetFrame::NewInstance(ag_widget_class& cls) {
	void* instance = AG_Malloc(cls.size);
	AG_ObjectInit(instance, &cls);
	return instance;
}

// Only adds flags; a fill flag the widget already has stays set when its creation bit is absent.
void zoxUIWidgetFrame::MapFillFlags(void* widget, unsigned flags, unsigned hfill, unsigned vfill) {
	ag_widget* w = AGWIDGET(widget);
	if (flags & hfill) {
		w->flags |= AG_WIDGET_HFILL;
	}
	if (flags & vfill) {
		w->flags |= AG_WIDGET_VFILL;
	}
}

void zoxUIWidgetFrame::MarkDirty(void* widget) {
	if (ag_window* win = AG_WidgetParentWindow(widget)) {
		win->dirty = 1;
	}
}

int zoxUIWidgetFrame::RefuseEmpty(const ag_size_alloc* allocation) {
	return allocation->w <= 0 || allocation->h <= 0 ? -1 : 0;
}

zoxFont* zoxUIWidgetFrame::AllocFont(const char* name, float size) {
	return zoxFont::AllocTrueType(name ? name : DEFAULT_FONT, size, false, RTFM_FONT_NEAREST);
}

const char* zoxUIWidgetFrame::FrameText(const char* text) {
	// When nothing is being recorded on this thread the caller's pointer is used at once, so a
	// copy would be wasted.
	if (text == nullptr || !zoxRender::cCommands->IsRecordingOnThisThread()) {
		return text;
	}
	const size_t length = std::strlen(text);
	char* copy = static_cast<char*>(zoxRender::cCommands->AllocateFromFrameData(length + 1));
	std::memcpy(copy, text, length + 1);
	return copy;
}

zoxColor zoxUIWidgetFrame::ToColor(AG_Color color) {
	return zoxColor(color.r, color.g, color.b, color.a);
}

// Draws at most four triangles and ignores those beyond; a count of zero or less records no
// command. The fixed array keeps the batch inside the closure, with no pointer back to the
// caller's triangles.
void zoxUIWidgetFrame::DrawTriangles(const triangle_s* triangles, int count) {
	enum { MAX_TRIANGLES = 4 };
	struct batch_s {
		triangle_s t[MAX_TRIANGLES];
		int n;
	} batch{};
	batch.n = count < MAX_TRIANGLES ? count : MAX_TRIANGLES;
	if (batch.n <= 0) {
		return;
	}
	std::memcpy(batch.t, triangles, sizeof(triangle_s) * static_cast<size_t>(batch.n));
	Run([batch] {
		if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
			zoxRender::g_cWhiteTexture.Get()->Bind();
		}
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		zoxBatchedVertices& vertices = *zoxRender::cVertexBatch;
		vertices.CheckReset();
		for (int i = 0; i < batch.n; ++i) {
			const triangle_s& t = batch.t[i];
			vertices.AddVertex(t.x[0], t.y[0], 0.0f, 0.0f, 0.0f, t.baseColour);
			vertices.AddVertex(t.x[1], t.y[1], 0.0f, 0.0f, 0.0f, t.baseColour);
			vertices.AddVertex(t.x[2], t.y[2], 0.0f, 0.0f, 0.0f, t.tipColour);
			// Triangles share no vertices, so triangle 2 uses indices 6, 7 and 8.
			const uint32_t first = static_cast<uint32_t>(i * 3);
			vertices.AddTriangle(first, first + 1, first + 2);
		}
		vertices.DrawElements();
	});
}
