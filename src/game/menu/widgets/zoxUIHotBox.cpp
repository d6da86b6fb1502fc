/*
 * Draws a toolkit box as a menu row in layers: tinted background, optional editing bevel, optional
 * pulsing bar, then the child widgets on top. The box's flag bits choose the layers, and the
 * functions that create, highlight or hide a box just change those bits for the next drawing to
 * read. The bar's phase comes from a single file-wide timer, which is advanced while drawing; the
 * phase is then copied into a render command that builds and submits the vertices.
 */
#include "game/menu/widgets/zoxUIHotBox.h"

#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/style.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIWidgetFrame.h"

namespace {

// Shared by every hot box: whichever thread draws the GUI moves it on, and
// only one draws at a time.
float s_barTimer = 0.0f;

constexpr AG_Color kEditingBase = {229, 171, 97, 255};

// One corner colour of the bar, before truncation.
struct cornerColour_s {
	// Kept as floats because the blue corner values are fractions for most phases, and cutting
	// them before blending would lose that part.
	float r, g, b;
};

void HotBoxHidden(AG_Event* event) {
	AG_ZoxHotBoxSetFrame(static_cast<ag_box*>(AG_SELF()), false);
}

void HotBoxInit(void* obj) {
	AG_SetEvent(obj, agEvents::WidgetHidden, HotBoxHidden, nullptr);
}

// The alpha is 16, or 8 when faint. Dark multiplies whichever was chosen by four, giving 64 or 32,
// so the two bits combine.
void DrawBackground(ag_box* box, ag_driver_class* ops) {
	const AG_Rect2& v = box->wid.rView;
	const AG_Rect rect = {v.x1, v.y1, v.w, v.h};
	AG_Color colour = {0, 255, 0, static_cast<uint8_t>(box->flags & AG_ZOX_HOTBOX_FAINT ? 8 : 16)};
	if (box->flags & AG_ZOX_HOTBOX_DARK) {
		colour = AG_Color{0, 15, 0, static_cast<uint8_t>(colour.a * 4)};
	}
	ops->DrawRectBlended(box->wid.drv, &rect, colour, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
}

void DrawEditingBevel(ag_box* box, ag_driver_class* ops) {
	// The toolkit's shifts, each channel kept within a byte.
	AG_Color first = AG_ColorShift(kEditingBase, AG_SHIFT_HIGH);
	AG_Color second = AG_ColorShift(kEditingBase, AG_SHIFT_LOW);
	// A negative depth swaps the two shades, which turns a raised edge into a sunken one.
	if (box->depth < 0) {
		const AG_Color swap = first;
		first = second;
		second = swap;
	}
	const AG_Rect2& v = box->wid.rView;
	if (v.w <= 0 || v.h <= 0) {
		return;
	}
	ag_driver* drv = box->wid.drv;
	ops->DrawLineH(drv, v.x1, v.x2 - 1, v.y1, first);
	ops->DrawLineV(drv, v.x1, v.y1, v.y2 - 1, first);
	ops->DrawLineH(drv, v.x1, v.x2 - 1, v.y2 - 1, second);
	ops->DrawLineV(drv, v.x2 - 1, v.y1, v.y2 - 1, second);
}

void DrawSelectionBar(const ag_box* box) {
	// Advanced here, once per drawing, and not inside the command, so a command that runs later
	// still uses the phase of its own drawing.
	const float t = zoxUIHotBoxBar::Advance();
	const AG_Rect2& v = box->wid.rView;
	const float x = static_cast<float>(v.x1);
	const float y = static_cast<float>(v.y1);
	const float w = static_cast<float>(v.w);
	const float h = static_cast<float>(v.h);
	// Must come before the command that draws: it sets the white texture, so the vertex colours
	// show unchanged, and the alpha blending that lets the transparent outer vertices fade.
	zoxUIWidgetFrame::Run([] {
		if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
			zoxRender::g_cWhiteTexture.Get()->Bind();
		}
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		if (zoxRHI::cState != nullptr) {
			zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
			zoxRHI::cState->SetDepth(false);
			zoxRHI::cState->SetCull(false);
			zoxRHI::cState->SetBlend(true);
		}
	});
	// The vertices are made where they are drawn: the command carries only
	// the box and the phase.
	zoxUIWidgetFrame::Run([x, y, w, h, t] {
		batchedVertex_s vertices[zoxUIHotBoxBar::VERTICES];
		zoxUIHotBoxBar::Build(x, y, w, h, t, vertices);
		zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
		batch.CheckReset();
		for (const batchedVertex_s& vertex : vertices) {
			batch.AddVertex(vertex.x, vertex.y, vertex.z, vertex.u, vertex.v, vertex.r, vertex.g, vertex.b, vertex.a);
		}
		const uint32_t* corners = zoxUIHotBoxBar::TRIANGLE_CORNERS;
		for (int i = 0; i < zoxUIHotBoxBar::TRIANGLES; ++i) {
			batch.AddTriangle(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
		}
		batch.DrawElements();
	});
}

// The order is the stacking order: children come last so that the bar does not cover them. The bar
// goes through the renderer and not the driver's operations, so it does not depend on drvOps.
void HotBoxDraw(void* obj) {
	ag_box* box = static_cast<ag_box*>(obj);
	if (ag_driver_class* ops = box->wid.drvOps) {
		DrawBackground(box, ops);
		if (box->flags & AG_ZOX_HOTBOX_EDITING) {
			DrawEditingBevel(box, ops);
		}
	}
	if (box->flags & AG_ZOX_HOTBOX_HIGHLIGHT) {
		DrawSelectionBar(box);
	}
	for (ag_object* child = box->wid.obj.firstChild; child != nullptr; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			AG_WidgetDraw(child);
		}
	}
}

// Corner weights in ninths (3 - i)(3 - k), i(3 - k), (3 - i)k, ik: a vertex
// between equal corners keeps their value exactly, so truncation never
// takes a whole value down by one.
uint8_t BlendCorners(float topLeft, float topRight, float bottomLeft, float bottomRight, int i, int k) {
	const float sum = topLeft * static_cast<float>((3 - i) * (3 - k)) + topRight * static_cast<float>(i * (3 - k)) +
		bottomLeft * static_cast<float>((3 - i) * k) + bottomRight * static_cast<float>(i * k);
	const float value = sum / 9.0f;
	// Clamped first, because converting a float outside the byte's range is undefined in C++.
	// Inside the range the fraction is dropped: corners 2 and 4 blended at i = 1, k = 0 give (2 *
	// 6 + 4 * 3) / 9 = 2.67, stored as 2.
	return static_cast<uint8_t>(value <= 0.0f ? 0.0f : (value >= 255.0f ? 255.0f : value));
}

}

ag_widget_class agZoxHotBoxClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:Box:ZoxHotBox)", sizeof(ag_box),
	HotBoxInit, nullptr, HotBoxDraw, nullptr, nullptr);

ag_box* AG_ZoxHotBoxNew(void* parent, ag_box_type type, unsigned flags) {
	ag_box* box = zoxUIWidgetFrame::New<ag_box>(agZoxHotBoxClass);
	box->type = type;
	box->flags |= flags;
	// Box flags and widget flags are separate fields, so the fill bits have to be set in both.
	if (flags & AG_BOX_HFILL) {
		box->wid.flags |= AG_WIDGET_HFILL;
	}
	if (flags & AG_BOX_VFILL) {
		box->wid.flags |= AG_WIDGET_VFILL;
	}
	AG_ObjectAttach(parent, box);
	return box;
}

void AG_ZoxHotBoxSetFrame(ag_box* box, bool on) {
	if (on) {
		box->flags |= AG_ZOX_HOTBOX_HIGHLIGHT;
	} else {
		box->flags &= ~static_cast<unsigned>(AG_ZOX_HOTBOX_HIGHLIGHT);
	}
}

bool AG_ZoxHotBoxHighlighted(const ag_box* box) {
	return (box->flags & AG_ZOX_HOTBOX_HIGHLIGHT) != 0;
}

// ---------------------------------------------------------------------------
// The selection bar

const uint32_t zoxUIHotBoxBar::TRIANGLE_CORNERS[TRIANGLES * 3] = {
	0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6,
	4, 5, 8, 5, 9, 8, 5, 6, 9, 6, 10, 9, 6, 7, 10, 7, 11, 10,
	8, 9, 12, 9, 13, 12, 9, 10, 13, 10, 14, 13, 10, 11, 14, 11, 15, 14,
};

float zoxUIHotBoxBar::Timer() {
	return s_barTimer;
}

// Stored unchecked. Advance takes off 2 at most once per call, so the value should lie between 0
// and 2.
void zoxUIHotBoxBar::SetTimer(float timer) {
	s_barTimer = timer;
}

// Folds the sawtooth timer into a triangle wave. From 1.2 the timer goes to 1.215 and the phase is
// 0.785; from 1.99 it wraps to 0.005, which is also the phase. A full pulse takes about 133
// drawings.
float zoxUIHotBoxBar::Advance() {
	s_barTimer += STEP;
	if (s_barTimer > 2.0f) {
		s_barTimer -= 2.0f;
	}
	return s_barTimer > 1.0f ? 2.0f - s_barTimer : s_barTimer;
}

// Vertex 4 * k + i is column i of row k, the numbering TRIANGLE_CORNERS relies on. At t = 0.5 the
// corners are (1.5, 96, 0.75) and (3, 96, 1.5); vertex 5 (i = 1, k = 1) weighs them 5 to 4 and
// stores (2, 96, 1) with alpha 255.
void zoxUIHotBoxBar::Build(float x, float y, float w, float h, float t, batchedVertex_s (&out)[VERTICES]) {
	const float columns[4] = {x, x + w / 3.0f, x + w - w / 3.0f, x + w};
	const float rows[4] = {y, y + h / 3.0f, y + h - h / 3.0f, y + h};
	const float green = 128.0f - 64.0f * t;
	// Top left and bottom right; top right and bottom left.
	const cornerColour_s falling = {2.0f - t, green, 1.0f - t / 2.0f};
	const cornerColour_s rising = {4.0f - 2.0f * t, green, 2.0f - t};
	for (int k = 0; k < 4; ++k) {
		for (int i = 0; i < 4; ++i) {
			const bool inner = i > 0 && i < 3 && k > 0 && k < 3;
			out[4 * k + i] = batchedVertex_s{columns[i], rows[k], 0.0f, 0.0f, 0.0f,
				BlendCorners(falling.r, rising.r, rising.r, falling.r, i, k),
				BlendCorners(falling.g, rising.g, rising.g, falling.g, i, k),
				BlendCorners(falling.b, rising.b, rising.b, falling.b, i, k), static_cast<uint8_t>(inner ? 255 : 0)};
		}
	}
}
