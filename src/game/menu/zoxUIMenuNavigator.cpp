/*
 * Keeps one highlighted box in step with a menu screen's keys and mouse. Boxes are entered under a
 * text key made from column and row, so looking up an empty cell simply finds nothing, and a
 * second list holds them for clearing highlights. A key move walks the cells until Land lights the
 * new box, scrolls to it and reports it to the owner; mouse motion takes a shorter path that
 * leaves the cursor alone. Register boxes before placing the cursor, because SetPos lights and
 * reports a box only if it is already there.
 */
#include "game/menu/zoxUIMenuNavigator.h"

#include "audio/zoxAudio.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/zoxUIMenuControls.h"
#include "math/zoxVec3.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/variable.h"
#include "ui/zoxUIScrollBox.h"

#include <cstdio>

namespace {

constexpr const char* kControl = "zoxUIMenuControl";
constexpr const char* kColAt = "zoxUIMenuColAt";
constexpr const char* kRowAt = "zoxUIMenuRowAt";
constexpr const char* kSelectSound = "sounds/generic/select.wav";

// The cell's key: "<column>x<row>".
struct cellKey_s {
	// Two ints take at most 11 characters each, so with the x and the final null the longest key
	// needs 24.
	char text[32];
	cellKey_s(int col, int row) { std::snprintf(text, sizeof(text), "%ix%i", col, row); }
};

int ClampToGrid(int value, int maximum) {
	if (value > maximum) {
		value = maximum;
	}
	return value < 0 ? 0 : value;
}

uiMenuControl_t* ControlOf(ag_box* box) {
	// AddHotBox sets the variable only when a control was given, so its presence is tested before
	// it is read.
	return AG_Defined(box, kControl) ? static_cast<uiMenuControl_t*>(AG_GetPointer(box, kControl)) : nullptr;
}

int32_t EngineTick() {
	return zox::cEngine != nullptr ? zox::cEngine->m_iGameTick : 0;
}

void PlaySelectSound() {
	if (zox::cAudio == nullptr) {
		return;
	}
	static const zoxStr path(kSelectSound);
	zox::cAudio->Play(path, zoxVec3(0.0f, 0.0f, 0.0f), snd_volume.GetFloat() * 0.5f, 0.0f, 100.0f, 0.0f,
		zoxAudio::SND_FLAG_RELATIVE);
}

}

zoxUIMenuNavigatorPimpl::zoxUIMenuNavigatorPimpl(zoxUIMenuNavigatorOwner* owner) : m_pOwner(owner) {}

zoxUIMenuNavigatorPimpl::~zoxUIMenuNavigatorPimpl() {
	Reset();
	m_boxes.Empty();
}

ag_box* zoxUIMenuNavigatorPimpl::BoxAt(int col, int row) const {
	const cellKey_s key(col, row);
	ag_box* const* found = m_cells.Find(key.text);
	return found != nullptr ? *found : nullptr;
}

void zoxUIMenuNavigatorPimpl::AddHotBox(void* box, int col, int row, uiMenuControl_t* control) {
	ag_box* hotBox = static_cast<ag_box*>(box);
	if (hotBox == nullptr) {
		return;
	}
	if (control != nullptr) {
		AG_SetPointer(hotBox, kControl, control);
	}
	const cellKey_s key(col, row);
	m_cells.Add(zoxStr(key.text), hotBox);
	if (col > m_maxCol) {
		m_maxCol = col;
	}
	if (row > m_maxRow) {
		m_maxRow = row;
	}
	m_boxes.Add(hotBox);
	AG_SetInt(hotBox, kColAt, col + 1);
	AG_SetInt(hotBox, kRowAt, row + 1);
	hotBox->wid.flags |= AG_WIDGET_UNFOCUSED_MOTION;
	// The two pointers become arguments 1 and 2 of MouseMotion, and the pointer's x and y follow
	// as 3 and 4.
	AG_SetEvent(hotBox, agEvents::MouseMotion, &zoxUIMenuNavigatorPimpl::MouseMotion, "%p,%p", this, m_pOwner);
}

void zoxUIMenuNavigatorPimpl::RemoveHotBox(int col, int row) {
	ag_box* box = BoxAt(col, row);
	if (box == nullptr) {
		return;
	}
	const cellKey_s key(col, row);
	m_cells.RemoveValue(key.text);
	for (uint32_t i = 0; i < m_boxes.Length(); ++i) {
		if (m_boxes[i] == box) {
			// The slot is nulled, not taken out, so loops over the list must skip nulls; a pointer
			// left here would outlive its box.
			m_boxes[i] = nullptr;
		}
	}
	AG_UnsetEvent(box, agEvents::MouseMotion);
	// Destroying detaches it from its parent first.
	AG_ObjectDestroy(box);
}

void zoxUIMenuNavigatorPimpl::ClearHighlights() {
	for (uint32_t i = 0; i < m_boxes.Length(); ++i) {
		if (m_boxes[i] != nullptr) {
			AG_ZoxHotBoxSetFrame(m_boxes[i], false);
		}
	}
}

void zoxUIMenuNavigatorPimpl::SetPos(int col, int row) {
	m_curCol = col;
	m_curRow = row;
	if (ag_box* box = BoxAt(col, row)) {
		ClearHighlights();
		AG_ZoxHotBoxSetFrame(box, true);
		if (m_pOwner != nullptr) {
			m_pOwner->FocusChanged(box, ControlOf(box));
		}
	}
}

void zoxUIMenuNavigatorPimpl::GetPos(int& col, int& row) {
	col = m_curCol;
	row = m_curRow;
}

void zoxUIMenuNavigatorPimpl::IncPos(int dCol, int dRow) {
	if (ag_box* current = BoxAt(m_curCol, m_curRow)) {
		if (current->flags & AG_ZOX_HOTBOX_EDITING) {
			return;
		}
	}
	const int startCol = m_curCol;
	const int startRow = m_curRow;
	if (dCol != 0 || dRow != 0) {
		// With boxes at rows 0 and 3 only, a step down from row 0 tries 1 and 2 and lands on 3.
		for (;;) {
			m_curCol = ClampToGrid(m_curCol + dCol, m_maxCol);
			m_curRow = ClampToGrid(m_curRow + dRow, m_maxRow);
			if (ag_box* found = BoxAt(m_curCol, m_curRow)) {
				Land(found, startCol, startRow, dRow);
				return;
			}
			// An axis that is not moving counts as done. Clamping brings a moving one to 0 or its
			// maximum in the end, which stops the search.
			const bool colDone = dCol == 0 || m_curCol == 0 || m_curCol == m_maxCol;
			const bool rowDone = dRow == 0 || m_curRow == 0 || m_curRow == m_maxRow;
			if (colDone && rowDone) {
				break;
			}
		}
	}
	if (dCol != 0) {
		if (ag_box* top = BoxAt(m_curCol, 0)) {
			m_curRow = 0;
			Land(top, startCol, startRow, dRow);
			return;
		}
	}
	m_curCol = startCol;
	m_curRow = startRow;
	// The owner is not told here, because the focus has not changed.
	if (ag_box* start = BoxAt(startCol, startRow)) {
		ClearHighlights();
		AG_ZoxHotBoxSetFrame(start, true);
	}
}

void zoxUIMenuNavigatorPimpl::Land(ag_box* box, int startCol, int startRow, int dRow) {
	ClearHighlights();
	AG_ZoxHotBoxSetFrame(box, true);
	const int32_t tick = EngineTick();
	// The stored tick starts at -1, so the first real move sounds even at tick 0. Without an
	// engine the tick stays 0 and later moves are silent.
	if (tick != m_lastSoundTick && (m_curCol != startCol || m_curRow != startRow)) {
		m_lastSoundTick = tick;
		PlaySelectSound();
	}
	if ((m_curCol != startCol || m_curRow != startRow) && zoxPlatform::cApp != nullptr) {
		// With developer 1, for tests and scripts to follow the keys.
		zoxPlatform::cApp->DPrintf("Menu cursor: %i, %i\n", m_curCol, m_curRow);
	}
	// Walks up as far as the window, so nested scroll boxes are each asked to show the box; dRow
	// tells them the direction.
	for (ag_object* parent = box->wid.obj.parent; parent != nullptr && !AG_OfClass(parent, "AG_Window");
		 parent = parent->parent) {
		if (AG_OfClass(parent, "AG_ZoxScrollBox")) {
			AG_PostEvent(nullptr, parent, agEvents::ZoxScrollBoxUpdate, AGWIDGET(box), dRow);
		}
	}
	if (m_pOwner != nullptr) {
		m_pOwner->FocusChanged(box, ControlOf(box));
	}
}

void zoxUIMenuNavigatorPimpl::Reset() {
	// The handlers hold this navigator's address, so they have to go before the navigator does.
	for (auto& node : m_cells) {
		if (node.m_value != nullptr) {
			AG_UnsetEvent(node.m_value, agEvents::MouseMotion);
		}
	}
	m_cells.Empty();
}

void zoxUIMenuNavigatorPimpl::MouseMotion(ag_event* event) {
	ag_box* box = static_cast<ag_box*>(AG_SELF());
	zoxUIMenuNavigatorPimpl* navigator = static_cast<zoxUIMenuNavigatorPimpl*>(AG_PTR(1));
	zoxUIMenuNavigatorOwner* owner = static_cast<zoxUIMenuNavigatorOwner*>(AG_PTR(2));
	const int x = AG_INT(3);
	const int y = AG_INT(4);
	// A row stays lit when the pointer leaves it for no other row: the keys
	// (Enter) still act on it, as they do on a screen just opened.
	// A heading is no setting: the pointer over it lights nothing.
	const uiMenuControl_t* row = ControlOf(box);
	if (row != nullptr && row->type == UI_MENU_LABEL) {
		return;
	}
	if (x > 0 && y > 0 && x < box->wid.w && y < box->wid.h) {
		navigator->ClearHighlights();
		AG_ZoxHotBoxSetFrame(box, true);
		if (owner != nullptr) {
			owner->FocusChanged(box, ControlOf(box));
		}
	}
}
