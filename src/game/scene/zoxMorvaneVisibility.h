#pragma once
/*
  zoxMorvaneVisibility: which level groups one view sees this frame, each
  with the screen rectangle through which it is seen.

  ScanGroups walks from the group that holds the eye through the portals of
  the level, narrowing the window at every portal to the portal's screen
  rectangle. A group reached again through a part of the screen its
  rectangle does not yet cover grows to the union and is queued again, so
  its own portals are tried against the wider opening; the queue has one
  slot per level group, which bounds the visits of a scan. Portals back to
  the start group are never taken, and a group outside the start group's
  visibility mask stays unseen whatever portal chain leads to it.

  Rectangles are in pixels with y down, followed by the window's size; an
  empty one (min above max) marks "no rectangle yet".

  Records, the scan's queue and its candidate arrays live in the frame
  arena of the render-command list; the scan makes no heap allocation.
  Rebuilding or dropping the list never frees anything.

  Threads: the scan and the queries on the game thread; DebugDrawVisibility
  in the render passes on the main thread (or recorded as commands when
  called on the game thread).
*/
#include "renderer/zoxClipScreenRect.h"
#include "renderer/zoxFrameDataList.h"

#include <cstdint>

class zoxBound;
class zoxMorvaneLevel;
class zoxRenderView;
struct levelGroup_s;

class zoxMorvaneVisibility {
public:
	// The mean portal-plane distance below which the eye is too far behind
	// a portal to look through it.
	static constexpr float PORTAL_BEHIND_LIMIT = -16.0f;

	struct visibleGroup_s {
		levelGroup_s* group = nullptr;
		zoxClipScreenRect rect;
		// How many times the record waits in the scan queue.
		int32_t pending = 0;
	};
	using list_t = zoxFrameSingleDataList<visibleGroup_s>;

	// Rebuilds the list for the loaded level's groups.
	void ScanGroups(const zoxRenderView& view, uint16_t startGroup);
	// The same for a given level, in a window of the given size.
	void ScanGroups(zoxMorvaneLevel& level, const zoxRenderView& view, uint16_t startGroup, float windowWidth,
		float windowHeight);
	// Appends a record for the group with the rectangle (frame memory).
	visibleGroup_s* AddVisibleGroup(levelGroup_s* group, const zoxClipScreenRect& rect);
	// Forgets the records (their memory goes with the frame).
	void Clear();

	bool GroupIsVisible(uint32_t group) const { return FindVisibleGroup(group) != nullptr; }
	// Null when the group is not visible.
	visibleGroup_s* FindVisibleGroup(uint32_t group) const;
	// The scissor rectangle for something with this world bound in this
	// group: the group's own, grown by the groups seen through every portal
	// the bound touches. Empty when the group is not visible.
	zoxClipScreenRect GenerateClipRectFromVisibleGroups(const zoxBound& bound, uint32_t group) const;
	// The visible groups' wireframe, dark green inside their rectangles and
	// dark red outside, with the rectangles in cyan. Main thread, or
	// recorded when called on the game thread.
	void DebugDrawVisibility(const zoxRenderView& view) const;
	// How many groups are visible.
	uint32_t VisibleCount() const;

	list_t visibleGroups;
	// Every group visible with the whole window (the viewing bike's flag).
	uint8_t seeAll = 0;
	// The window the rectangles are in, taken by the last scan.
	float windowWidth = 640.0f;
	float windowHeight = 480.0f;

private:
	// The scan's records by group index (frame memory), so that the many
	// questions of a frame's objects and particles need no walk; without
	// it (records added by hand) the list is searched.
	visibleGroup_s** m_pByGroup = nullptr;
	uint32_t m_dwByGroupCount = 0;
};
