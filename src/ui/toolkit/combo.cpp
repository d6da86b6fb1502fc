/*
 * Implements a drop-down choice from four widget classes: a text holder, the field that draws it,
 * a scrolling list, and the combo that owns them. Opening moves the one list widget from the combo
 * into a popup window, and closing moves it back, so items and selection survive between openings.
 * The list reports a choice or a cancel by events, which the combo turns into a new field text, a
 * closed popup and an event of its own. The combo's panel pointer tells whether the popup is open,
 * and it must be cleared before the popup is torn down.
 */
#include "ui/toolkit/combo.h"

#include "ui/toolkit/input.h"

#include <cstring>

namespace {

int Lineskip(const ag_widget* w) {
	return w->font ? w->font->lineskip : 0;
}

// ---- editable and text box: containers of the field's text only ----

void EditableInit(void* obj) {
	static_cast<ag_editable*>(obj)->wid.flags |= AG_WIDGET_USE_TEXT;
}

// Asks for no width of its own; the combo reserves the width from its hint and passes it down.
void TextboxSizeRequest(void* obj, ag_size_req* r) {
	const ag_textbox* tb = static_cast<ag_textbox*>(obj);
	r->w = 0;
	r->h = Lineskip(&tb->wid) + 4;
}

int TextboxSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_textbox* tb = static_cast<ag_textbox*>(obj);
	ag_size_alloc ea = {a->w, a->h, 0, 0};
	AG_WidgetSizeAlloc(tb->ed, &ea);
	return 0;
}

// Sunken field, glyph text at x = 4, vertically centred.
void TextboxDraw(void* obj) {
	ag_textbox* tb = static_cast<ag_textbox*>(obj);
	ag_widget* w = &tb->wid;
	const AG_Rect field = {0, 0, w->w, w->h};
	AG_DrawBox(w, &field, -1, w->style.backgroundColor);
	// A widget without a driver of its own falls back to the global software driver.
	ag_driver* drv = w->drv ? w->drv : (agDriverSw ? &agDriverSw->drv : nullptr);
	// The sunken box is already drawn, so a missing driver or font leaves an empty field.
	if (!drv || !w->font) {
		return;
	}
	auto* ops = static_cast<ag_driver_class*>(drv->obj.cls);
	AG_PushClipRect(w, &field);
	AG_PushTextState();
	AG_TextFont(w->font);
	// Glyphs go straight to the driver and need display coordinates from rView, while the box
	// above was drawn in widget coordinates.
	int x = w->rView.x1 + 4;
	const int y = w->rView.y1 + (w->h - w->font->height) / 2;
	for (const AG_Char* ch = tb->ed->ucs; *ch; ++ch) {
		ag_glyph* glyph = AG_TextRenderGlyph(*ch);
		// A character without a glyph is skipped and takes no width.
		if (!glyph) {
			continue;
		}
		if (!glyph->texture) {
			ops->UpdateGlyph(drv, glyph);
		}
		ops->DrawGlyph(drv, glyph, x, y);
		x += glyph->advance;
	}
	AG_PopTextState();
	AG_PopClipRect(w);
}

// ---- list ----

void TlistDestroy(void* obj) {
	ag_tlist* list = static_cast<ag_tlist*>(obj);
	while (ag_tlist_item* item = list->items) {
		// The head moves on before the item is freed, because its next pointer cannot be read
		// afterwards.
		list->items = item->next;
		AG_Free(item);
	}
	list->nItems = 0;
	list->selected = nullptr;
}

void TlistSizeRequest(void* obj, ag_size_req* r) {
	ag_tlist* list = static_cast<ag_tlist*>(obj);
	r->w = 0;
	r->h = AG_TlistRowHeight(list);
}

// Gives null for a negative index and for one past the end, so callers can pass a computed row
// without checking it first.
ag_tlist_item* ItemAt(ag_tlist* list, int index) {
	ag_tlist_item* item = list->items;
	for (int i = 0; item && i < index; ++i) {
		item = item->next;
	}
	return index >= 0 ? item : nullptr;
}

// Gives -1 when nothing is selected or the item is not in this list.
int IndexOf(ag_tlist* list, const ag_tlist_item* wanted) {
	int i = 0;
	for (ag_tlist_item* item = list->items; item; item = item->next, ++i) {
		if (item == wanted) return i;
	}
	return -1;
}

// The 4 pixels are the 2-pixel margins above and below the rows: a height of 76 with rows of 18
// shows 4.
int VisibleRows(ag_tlist* list) {
	const int row = AG_TlistRowHeight(list);
	return row > 0 ? (list->wid.h - 4) / row : 0;
}

// Moves the offset just far enough to show the row. With 4 visible rows and offset 0, index 5
// gives offset 2, which shows rows 2 to 5.
void ScrollTo(ag_tlist* list, int index) {
	const int rows = VisibleRows(list);
	if (index < list->offset) list->offset = index;
	if (rows > 0 && index >= list->offset + rows) list->offset = index - rows + 1;
	const int maxOffset = list->nItems - (rows > 0 ? rows : 1);
	if (list->offset > maxOffset) list->offset = maxOffset;
	// Must come last, since maxOffset is negative when the list has fewer items than visible rows.
	if (list->offset < 0) list->offset = 0;
}

void TlistDraw(void* obj) {
	ag_tlist* list = static_cast<ag_tlist*>(obj);
	ag_widget* w = &list->wid;
	const AG_Rect all = {0, 0, w->w, w->h};
	AG_DrawBox(w, &all, -1, w->style.backgroundColor);
	const int row = AG_TlistRowHeight(list);
	AG_PushClipRect(w, &all);
	int y = 2;
	// Starts at the first row shown and goes on until a row would begin below the widget; the clip
	// rectangle trims a partly visible last row.
	for (ag_tlist_item* item = ItemAt(list, list->offset); item && y < w->h; item = item->next, y += row) {
		if (item == list->selected) {
			const AG_Rect sel = {2, y, w->w - 4, row};
			AG_DrawRect(w, &sel, w->style.selectionColor);
		}
		// Text is rendered at an item's first draw and the mapped surface is reused, so rows never
		// scrolled into view cost nothing.
		if (item->surface < 0) {
			AG_PushTextState();
			AG_TextFont(w->font);
			AG_TextColor(w->style.color);
			item->surface = AG_WidgetMapSurface(w, AG_TextRender(item->text));
			AG_PopTextState();
		}
		AG_WidgetBlitSurface(w, item->surface, 4, y + 1);
	}
	AG_PopClipRect(w);
}

void PostSelected(ag_tlist* list) {
	if (list->selected) {
		AG_PostEvent(nullptr, list, agEvents::TlistSelected, list->selected);
	}
}

void TlistButtonDown(AG_Event* event) {
	ag_tlist* list = static_cast<ag_tlist*>(AG_SELF());
	const int button = AG_INT(1), y = AG_INT(3);
	if (button == AG_MOUSE_WHEELUP || button == AG_MOUSE_WHEELDOWN) {
		list->offset += button == AG_MOUSE_WHEELUP ? -1 : 1;
		// Passing the offset itself as the index makes ScrollTo only clamp it to the valid range.
		ScrollTo(list, list->offset);
		return;
	}
	const int row = AG_TlistRowHeight(list);
	// The y test is needed because division rounds towards zero: y = 1 would otherwise hit the
	// first row.
	if (button != AG_MOUSE_LEFT || row <= 0 || y < 2) {
		return;
	}
	// With offset 3 and rows of 18, y = 40 gives 38 / 18 = 2 and so item 5. A click below the last
	// item finds null and does nothing.
	if (ag_tlist_item* item = ItemAt(list, list->offset + (y - 2) / row)) {
		AG_TlistSelect(list, item);
		PostSelected(list);
	}
}

void TlistKeyDown(AG_Event* event) {
	ag_tlist* list = static_cast<ag_tlist*>(AG_SELF());
	const int key = AG_INT(1);
	// With no selection this is -1, and both Up and Down then select the first item; in an empty
	// list both find null.
	const int at = IndexOf(list, list->selected);
	switch (key) {
	case AG_KEY_UP:
		// Moving by key posts no event, so a combo's field keeps its text until Return or a click.
		if (ag_tlist_item* item = ItemAt(list, at > 0 ? at - 1 : 0)) AG_TlistSelect(list, item);
		break;
	case AG_KEY_DOWN:
		if (ag_tlist_item* item = ItemAt(list, at + 1 < list->nItems ? at + 1 : at)) AG_TlistSelect(list, item);
		break;
	case AG_KEY_RETURN: PostSelected(list); break;
	case AG_KEY_ESCAPE: AG_PostEvent(nullptr, list, agEvents::TlistCancel); break;
	default: break;
	}
}

void TlistInit(void* obj) {
	ag_tlist* list = static_cast<ag_tlist*>(obj);
	list->wid.flags |= AG_WIDGET_FOCUSABLE | AG_WIDGET_USE_TEXT;
	AG_SetEvent(list, agEvents::MouseButtonDown, TlistButtonDown, nullptr);
	AG_SetEvent(list, agEvents::KeyDown, TlistKeyDown, nullptr);
}

// ---- combo ----

int ButtonWidth(const ag_combo* combo) {
	return Lineskip(&combo->wid) + 4;
}

void ComboSizeRequest(void* obj, ag_size_req* r) {
	ag_combo* combo = static_cast<ag_combo*>(obj);
	// A hint of 100 with a line skip of 16 requests 100 + 20 + 8 = 128; the field then gets 108 of
	// it.
	r->w = combo->wHint + ButtonWidth(combo) + 8;
	r->h = Lineskip(&combo->wid) + 4;
}

// Only the text field is placed; the list stays hidden here and gets its size in the popup.
int ComboSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_combo* combo = static_cast<ag_combo*>(obj);
	const int field = a->w - ButtonWidth(combo);
	ag_size_alloc ta = {field > 0 ? field : 0, a->h, 0, 0};
	AG_WidgetSizeAlloc(combo->tbox, &ta);
	return 0;
}

void ComboDraw(void* obj) {
	ag_combo* combo = static_cast<ag_combo*>(obj);
	ag_widget* w = &combo->wid;
	AG_WidgetDraw(combo->tbox);
	const int bw = ButtonWidth(combo);
	// The button is only painted and is no widget, so presses on it are handled by the combo
	// itself.
	const AG_Rect button = {w->w - bw, 0, bw, w->h};
	AG_DrawBox(w, &button, 1, w->style.backgroundColor);
	AG_DrawArrowDown(w, button.x + bw / 2, w->h / 2, bw / 2, w->style.color);
}

void ComboButtonDown(AG_Event* event) {
	ag_combo* combo = static_cast<ag_combo*>(AG_SELF());
	if (AG_INT(1) != AG_MOUSE_LEFT || AG_WidgetDisabled(combo)) {
		return;
	}
	// The press that closed the popup from outside may also be the one arriving here. Its serial
	// then equals closedOnPress, and the popup stays closed; a later press has another serial and
	// opens it.
	if (combo->panel) {
		AG_ComboClose(combo);
	} else if (combo->closedOnPress != agPressSerial) {
		AG_ComboOpen(combo);
	}
}

// Argument 1 is the combo bound when the handler was set, and argument 2 is the item posted by the
// list. The event goes out last, so handlers find the field updated and the popup closed.
void ComboListSelected(AG_Event* event) {
	ag_combo* combo = static_cast<ag_combo*>(AG_PTR(1));
	ag_tlist_item* item = static_cast<ag_tlist_item*>(AG_PTR(2));
	AG_ComboSelect(combo, item);
	AG_ComboClose(combo);
	AG_PostEvent(nullptr, combo, agEvents::ComboSelected, item);
}

void ComboListCancel(AG_Event* event) {
	AG_ComboClose(static_cast<ag_combo*>(AG_PTR(1)));
}

// A press elsewhere closes the popup: remember which one, so that a press
// on the combo itself closes it rather than opening it again.
void PanelClose(AG_Event* event) {
	ag_combo* combo = static_cast<ag_combo*>(AG_PTR(1));
	combo->closedOnPress = agPressSerial;
	AG_ComboClose(combo);
}

void ComboInit(void* obj) {
	ag_combo* combo = static_cast<ag_combo*>(obj);
	combo->rowsHint = 4;
	combo->tbox = static_cast<ag_textbox*>(AG_ObjectNew(combo, "tbox", &agTextboxClass));
	combo->tbox->flags = AG_TEXTBOX_STATIC;
	combo->tbox->ed = static_cast<ag_editable*>(AG_ObjectNew(combo->tbox, "ed", &agEditableClass));
	combo->tbox->ed->flags = AG_EDITABLE_NOEDIT;
	combo->list = static_cast<ag_tlist*>(AG_ObjectNew(combo, "list", &agTlistClass));
	// Hidden while it belongs to the combo; the expand flag lets it fill the popup once it is
	// moved there.
	combo->list->wid.flags |= AG_WIDGET_HIDE | AG_WIDGET_EXPAND;
	AG_SetEvent(combo->list, agEvents::TlistSelected, ComboListSelected, "%p", combo);
	AG_SetEvent(combo->list, agEvents::TlistCancel, ComboListCancel, "%p", combo);
	AG_SetEvent(combo, agEvents::MouseButtonDown, ComboButtonDown, nullptr);
}

// Children are gone by now, but an open popup still holds the list: it
// goes with the combo, and the popup forgets the combo before it leaves.
void ComboDestroy(void* obj) {
	ag_combo* combo = static_cast<ag_combo*>(obj);
	if (ag_window* panel = combo->panel) {
		combo->panel = nullptr;
		AG_ObjectDestroy(combo->list);
		// The handler holds a plain pointer to this combo, so it must be gone before the popup is
		// hidden and detached.
		AG_UnsetEvent(panel, agEvents::WindowClose);
		AG_WindowHide(panel);
		AG_WindowDetach(panel);
	}
	combo->list = nullptr;
}

}

// Has no draw function because the text box paints the text held here.
ag_widget_class agEditableClass = {{"Agar(Widget:Editable)", sizeof(ag_editable), {1, 0}, EditableInit, nullptr,
									   nullptr, nullptr, nullptr, nullptr, {}},
	nullptr, nullptr, nullptr};
ag_widget_class agTextboxClass = {{"Agar(Widget:Textbox)", sizeof(ag_textbox), {1, 0}, nullptr, nullptr, nullptr,
									  nullptr, nullptr, nullptr, {}},
	TextboxDraw, TextboxSizeRequest, TextboxSizeAllocate};
ag_widget_class agTlistClass = {{"Agar(Widget:Tlist)", sizeof(ag_tlist), {1, 0}, TlistInit, nullptr, TlistDestroy,
									nullptr, nullptr, nullptr, {}},
	TlistDraw, TlistSizeRequest, nullptr};
ag_widget_class agComboClass = {{"Agar(Widget:Combo)", sizeof(ag_combo), {1, 0}, ComboInit, nullptr, ComboDestroy,
									nullptr, nullptr, nullptr, {}},
	ComboDraw, ComboSizeRequest, ComboSizeAllocate};

ag_combo* AG_ComboNew(void* parent, unsigned flags) {
	ag_combo* combo = static_cast<ag_combo*>(AG_ObjectNew(parent, nullptr, &agComboClass));
	combo->flags = flags;
	if (flags & AG_COMBO_HFILL) combo->wid.flags |= AG_WIDGET_HFILL;
	if (flags & AG_COMBO_VFILL) combo->wid.flags |= AG_WIDGET_VFILL;
	return combo;
}

void AG_ComboSizeHintPixels(ag_combo* combo, int w, int rows) {
	combo->wHint = w > 0 ? w : 0;
	combo->rowsHint = rows > 0 ? rows : 1;
	AG_WidgetUpdate(combo);
}

// A null item clears the selection and empties the field.
void AG_ComboSelect(ag_combo* combo, ag_tlist_item* item) {
	AG_TlistSelect(combo->list, item);
	AG_EditableSetText(combo->tbox->ed, item ? item->text : "");
}

// When no item matches, the selection and the field stay as they were.
ag_tlist_item* AG_ComboSelectText(ag_combo* combo, const char* text) {
	ag_tlist_item* item = AG_TlistFindText(combo->list, text);
	if (item) {
		AG_ComboSelect(combo, item);
	}
	return item;
}

void AG_ComboOpen(ag_combo* combo) {
	ag_window* owner = AG_WidgetParentWindow(combo);
	// Does nothing when the popup is already open or the combo is not in a window.
	if (combo->panel || !owner) {
		return;
	}
	ag_tlist* list = combo->list;
	const unsigned modal = (owner->flags & AG_WINDOW_MODAL) ? AG_WINDOW_MODAL : 0;
	ag_window* panel = AG_WindowNewSub(owner, AG_WINDOW_POPUP | AG_WINDOW_PLAIN | AG_WINDOW_NORESIZE | modal);
	AG_SetEvent(panel, agEvents::WindowClose, PanelClose, "%p", combo);
	combo->panel = panel;
	// Four hinted rows of 18 over ten items give 4 * 18 + 4 = 76, and the added 4 are the margins
	// VisibleRows takes off again. An empty list opens 4 pixels high.
	const int rows = combo->rowsHint < list->nItems ? combo->rowsHint : list->nItems;
	const int h = rows * AG_TlistRowHeight(list) + 4;
	const AG_Rect2& v = combo->wid.rView;
	// Without the software driver the display height is unknown, and this value makes the popup
	// open below.
	const int displayH = agDriverSw ? static_cast<int>(agDriverSw->h) : v.y2 + h;
	// On a display 768 high, a combo ending at 700 with a popup of 76 would reach 776, so the
	// popup goes above.
	const int y = v.y2 + h <= displayH ? v.y2 : v.y1 - h;
	AG_ObjectAttach(panel, list);
	list->wid.flags &= ~AG_WIDGET_HIDE;
	AG_WindowSetGeometryRect(panel, AG_Rect{v.x1, y, v.w, h}, 0);
	// ScrollTo works from the list's height, so it follows the geometry call; no selection counts
	// as row 0.
	ScrollTo(list, IndexOf(list, list->selected) > 0 ? IndexOf(list, list->selected) : 0);
	AG_WindowShow(panel);
	AG_WidgetFocus(list);
}

void AG_ComboClose(ag_combo* combo) {
	ag_window* panel = combo->panel;
	if (!panel) {
		return;
	}
	// Cleared first, so a close reached again through the calls below returns at once.
	combo->panel = nullptr;
	// The list outlives the popup: it goes back to the combo, hidden.
	combo->list->wid.flags |= AG_WIDGET_HIDE;
	combo->list->wid.flags &= ~AG_WIDGET_VISIBLE;
	AG_ObjectAttach(combo, combo->list);
	AG_WindowHide(panel);
	AG_WindowDetach(panel);
}

// The list owns the item and frees it when destroyed. Text is cut to 127 bytes, and null counts as
// empty.
ag_tlist_item* AG_TlistAddS(ag_tlist* list, const char* text) {
	ag_tlist_item* item = static_cast<ag_tlist_item*>(AG_Malloc(sizeof(ag_tlist_item)));
	std::memset(item, 0, sizeof(*item));
	AG_Strlcpy(item->text, text ? text : "", sizeof(item->text));
	item->surface = -1;
	// Walking the links rather than the items lets an empty list and a filled one append the same
	// way.
	ag_tlist_item** link = &list->items;
	while (*link) {
		link = &(*link)->next;
	}
	*link = item;
	++list->nItems;
	return item;
}

// Compares whole strings with case, and text must not be null.
ag_tlist_item* AG_TlistFindText(ag_tlist* list, const char* text) {
	for (ag_tlist_item* item = list->items; item; item = item->next) {
		if (std::strcmp(item->text, text) == 0) {
			return item;
		}
	}
	return nullptr;
}

// Keeps the items' own flags and the list's pointer in agreement, so selections should be changed
// through here. It posts no event.
void AG_TlistSelect(ag_tlist* list, ag_tlist_item* item) {
	for (ag_tlist_item* it = list->items; it; it = it->next) {
		it->selected = it == item;
	}
	list->selected = item;
	if (item) {
		ScrollTo(list, IndexOf(list, item));
	}
}

int AG_TlistRowHeight(ag_tlist* list) {
	// The list can be measured before it has a font, as when the combo opens it for the first
	// time, so the style is fetched here.
	if (!list->wid.font) {
		AG_WidgetUpdateStyle(list);
	}
	return Lineskip(&list->wid) + 2;
}

void AG_EditableSetText(ag_editable* ed, const char* text) {
	AG_Strlcpy(ed->text, text ? text : "", sizeof(ed->text));
	AG_Char* ucs = AG_ImportUnicode(ed->text);
	size_t n = 0;
	// Stops one short of the array size to leave room for the closing zero.
	for (; ucs[n] && n + 1 < AG_EDITABLE_MAX; ++n) {
		ed->ucs[n] = ucs[n];
	}
	ed->ucs[n] = 0;
	AG_Free(ucs);
}
