/*
 * Measures and draws one line of text with an engine font. The setters convert and store the text,
 * the size request measures it at scale 1, and the draw works out a start position from the view
 * and the justification, then hands the font call to zoxUIWidgetFrame::Run. A label without a font
 * measures 0 and draws nothing.
 */
#include "ui/zoxUILabel.h"

#include "renderer/zoxFont.h"
#include "ui/zoxUI.h"

#include <new>

namespace {

// The baseline's offset from the view's top.
constexpr float BASELINE_OFFSET = 1.02f;
constexpr float SHADOW_OFFSET = 2.0f;

void LabelInit(void* obj) {
	ag_zox_label* label = static_cast<ag_zox_label*>(obj);
	// The instance was zeroed; the text is a real object and is built here.
	new (&label->text) zoxStr();
	label->justify = AG_TEXT_LEFT;
	label->valign = AG_TEXT_MIDDLE;
	label->color = zoxColor::white;
	label->font = nullptr;
	label->shadowed = false;
}

// The toolkit frees the memory; the text's own buffer goes here.
void LabelDestroy(void* obj) {
	static_cast<ag_zox_label*>(obj)->text.~zoxStr();
}

// The measured size is cut to whole pixels before the paddings are added: a width of 57.8 with
// side paddings of 2 each requests 61.
void LabelSizeRequest(void* obj, ag_size_req* r) {
	const ag_zox_label* label = static_cast<const ag_zox_label*>(obj);
	r->h = static_cast<int>(AG_ZoxLabelTextHeight(label)) + label->tPad + label->bPad;
	r->w = static_cast<int>(AG_ZoxLabelTextWidth(label)) + label->lPad + label->rPad;
}

int LabelSizeAllocate(void*, const ag_size_alloc* a) {
	return zoxUIWidgetFrame::RefuseEmpty(a);
}

void LabelDraw(void* obj) {
	const ag_zox_label* label = static_cast<const ag_zox_label*>(obj);
	zoxFont* font = label->font;
	if (font == nullptr) {
		return;
	}
	const AG_Rect2& view = label->wid.rView;
	const char* shown = label->text.c_str();
	char fitted[256];
	if (label->flags & AG_ZOX_LABEL_ELLIPSIS) {
		font->Fit(shown, 1.0f, static_cast<float>(view.x2 - view.x1), fitted, static_cast<int32_t>(sizeof(fitted)));
		shown = fitted;
	}
	float x = static_cast<float>(view.x1);
	const float y = static_cast<float>(view.y1);
	const bool centred = label->justify == AG_TEXT_CENTER;
	if (centred) {
		// x becomes the view's middle here, and the font does the centring through the `centred`
		// argument.
		x += static_cast<float>((view.x2 - view.x1) / 2);
	} else if (label->justify == AG_TEXT_RIGHT) {
		// Measures the text as shown, after any cut, so that an ellipsis also ends at the right
		// edge.
		x = static_cast<float>(view.x2) - font->StringWidth(shown, 1.0f, 0);
	}
	const float bottom = static_cast<float>(label->bPad);
	const zoxColor colour = label->color;
	// `shown` may point into the stack buffer or the label's own text, and neither need last until
	// a recorded command runs. The lambdas therefore capture FrameText's pointer and plain values,
	// not the label. The font is captured as a bare pointer and has to outlive the command.
	const char* text = zoxUIWidgetFrame::FrameText(shown);
	if (label->shadowed) {
		zoxUIWidgetFrame::Run([font, text, x, y, bottom, centred, colour] {
			font->DrawShadowedString(text, x, y + BASELINE_OFFSET - bottom, 1.0f, centred, SHADOW_OFFSET,
				SHADOW_OFFSET, colour, colour);
		});
	} else {
		zoxUIWidgetFrame::Run([font, text, x, y, bottom, centred, colour] {
			font->DrawString(text, x, y + BASELINE_OFFSET - bottom, 1.0f, centred, colour);
		});
	}
}

}

ag_widget_class agZoxLabelClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxLabel)", sizeof(ag_zox_label),
	LabelInit, LabelDestroy, LabelDraw, LabelSizeRequest, LabelSizeAllocate);

// The flags are kept on the label, where the draw reads the ellipsis bit, and the two fill bits
// are also mapped to the widget's own. A null text becomes an empty one.
ag_zox_label* AG_ZoxLabelNew(void* parent, unsigned flags, const char* text, const char* fontName, float size) {
	ag_zox_label* label = zoxUIWidgetFrame::New<ag_zox_label>(agZoxLabelClass);
	label->shadowed = false;
	label->flags |= flags;
	label->text = zoxStr::UTF8CharToString(text ? text : "");
	label->font = zoxUIWidgetFrame::AllocFont(fontName, size);
	zoxUIWidgetFrame::MapFillFlags(label, flags, AG_ZOX_LABEL_HFILL, AG_ZOX_LABEL_VFILL);
	AG_ObjectAttach(parent, label);
	return label;
}

ag_zox_label* AG_ZoxLabelNew(void* parent, unsigned flags, const char* text, const zoxLabelFont_t& font) {
	return AG_ZoxLabelNew(parent, flags, text, font.name, font.size);
}

// Replaces just the text: the view keeps its size until the next layout, even when the new text is
// wider.
void AG_ZoxLabelSetText(ag_zox_label* label, const char* text) {
	label->text = zoxStr::UTF8CharToString(text ? text : "");
}

void AG_ZoxLabelSetTextFmt(ag_zox_label* label, const char* format, ...) {
	va_list args;
	va_start(args, format);
	AG_ZoxLabelSetTextVA(label, format, args);
	va_end(args);
}

// Passes through AG_ZoxLabelSetText so that formatted text gets the same character conversion.
void AG_ZoxLabelSetTextVA(ag_zox_label* label, const char* format, va_list args) {
	AG_ZoxLabelSetText(label, zoxStr::FormatVA(format, args));
}

void AG_ZoxLabelJustify(ag_zox_label* label, ag_text_justify justify) {
	label->justify = justify;
	zoxUIWidgetFrame::MarkDirty(label);
}

void AG_ZoxLabelValign(ag_zox_label* label, ag_text_valign valign) {
	label->valign = valign;
	zoxUIWidgetFrame::MarkDirty(label);
}

float AG_ZoxLabelTextWidth(const ag_zox_label* label) {
	return label->font ? label->font->StringWidth(label->text.c_str(), 1.0f, 0) : 0.0f;
}

float AG_ZoxLabelTextHeight(const ag_zox_label* label) {
	return label->font ? label->font->StringHeight(label->text.c_str(), 1.0f, 0) : 0.0f;
}
