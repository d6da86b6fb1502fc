#pragma once
/*
  The grid navigator of a menu screen: one cursor over the screen's
  selectable hot boxes, each placed at a (column, row) cell.

  - Moving (IncPos) steps the cursor in the direction given, clamped to the
    largest column and row ever registered, skipping empty cells, until a
    box is found or every moving axis has reached an edge. It never wraps.
    A move sideways that finds nothing in the row tries row 0 of the column
    it reached. Nothing found: the cursor goes back where it was and that
    box (if any) is highlighted again.
  - Landing on a box highlights it alone, asks the scroll boxes around it to
    bring it into view ("zox-scrollbox-update" with the box and the row
    step), and tells the owner the focus changed. The selection sound
    ("sounds/generic/select.wav", unpositioned, at half snd_volume) plays
    when the cursor really moved, at most once per engine tick; a move
    against an edge lands on the same box again without it.
  - A box in editing mode keeps the cursor: its keys belong to its row.
  - SetPos puts the cursor anywhere, highlighting the box of that cell when
    there is one; the next move starts from there.
  - The mouse highlights a box it moves over (strictly inside) without
    moving the cursor, so the keys go on from the last keyboard place.
  - Each registered box carries the variables "zoxUIMenuColAt" and
    "zoxUIMenuRowAt" (column + 1 and row + 1) and, when it has one, its
    settings row as "zoxUIMenuControl".

  Boxes belong to the screen's window; the navigator only refers to them
  (RemoveHotBox destroys the box it removes). Removed boxes leave a null in
  the registration list, and the maxima never shrink. Destroying the
  navigator drops the mouse handlers it set, so a screen destroys it (or
  resets it) while its window still exists.

  Threads: the menus' thread of the moment (zoxUI.h).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/event.h"

#include <cstdint>

struct uiMenuControl_t;
struct menuNavigator_t;

// Who is told where the focus went: the menu screen.
class zoxUIMenuNavigatorOwner {
public:
	// `control` is the box's settings row, or null.
	virtual void FocusChanged(ag_box* box, uiMenuControl_t* control) = 0;

protected:
	~zoxUIMenuNavigatorOwner() = default;
};

class zoxUIMenuNavigatorPimpl {
public:
	explicit zoxUIMenuNavigatorPimpl(zoxUIMenuNavigatorOwner* owner);
	virtual ~zoxUIMenuNavigatorPimpl();
	zoxUIMenuNavigatorPimpl(const zoxUIMenuNavigatorPimpl&) = delete;
	zoxUIMenuNavigatorPimpl& operator=(const zoxUIMenuNavigatorPimpl&) = delete;

	virtual void AddHotBox(void* box, int col, int row, uiMenuControl_t* control);
	virtual void RemoveHotBox(int col, int row);
	virtual void SetPos(int col, int row);
	virtual void GetPos(int& col, int& row);
	virtual void IncPos(int dCol, int dRow);

	// Forgets every cell (their mouse handlers go too); the registration
	// list and the cursor stay.
	void Reset();
	// Turns off the highlight of every registered box.
	void ClearHighlights();
	// The box of a cell, or null.
	ag_box* BoxAt(int col, int row) const;
	int MaxCol() const { return m_maxCol; }
	int MaxRow() const { return m_maxRow; }

private:
	void Land(ag_box* box, int startCol, int startRow, int dRow);
	static void MouseMotion(ag_event* event);

	int32_t m_curCol = 0;
	int32_t m_curRow = 0;
	int32_t m_maxCol = 0;
	int32_t m_maxRow = 0;
	zoxTMap<ag_box*, zoxStr, const char*> m_cells;
	zoxUIMenuNavigatorOwner* m_pOwner;
	zoxArray<ag_box*> m_boxes;
	int32_t m_lastSoundTick = -1;
};

// The handle a screen holds: the navigator table last added to it and the
// grid navigator it owns.
class zoxUIMenuNavigationController {
public:
	explicit zoxUIMenuNavigationController(zoxUIMenuNavigatorOwner* owner) : m_pimpl(owner) {}

	void AddHotBox(void* box, int col, int row, uiMenuControl_t* control = nullptr) {
		m_pimpl.AddHotBox(box, col, row, control);
	}
	void RemoveHotBox(int col, int row) { m_pimpl.RemoveHotBox(col, row); }
	void SetPos(int col, int row) { m_pimpl.SetPos(col, row); }
	void GetPos(int& col, int& row) { m_pimpl.GetPos(col, row); }
	void IncPos(int dCol, int dRow) { m_pimpl.IncPos(dCol, dRow); }
	void Reset() { m_pimpl.Reset(); }
	void ClearHotBoxFrames() { m_pimpl.ClearHighlights(); }
	zoxUIMenuNavigatorPimpl& Navigator() { return m_pimpl; }

	const menuNavigator_t* m_pNavigators = nullptr;

private:
	zoxUIMenuNavigatorPimpl m_pimpl;
};
