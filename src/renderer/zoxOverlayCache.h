#pragma once
/*
  zoxOverlayCache: a picture of flat quads and texts in one font, kept in a
  render target of the viewport's size and put over the frame as one
  textured quad. The console and the statistics overlay lay out the same
  picture frame after frame; drawing its thousand glyphs anew every frame
  costs far more on a software rasteriser than one quad.

  - A frame describes its picture between Begin and Draw: AddQuad and AddText
    in drawing order. Runs of quads are drawn in one call, runs of texts in
    another, so what lies under what is kept.
  - The target is drawn anew only when the picture differs from the one it
    holds (items, places, colours, strings, the viewport's size, the font);
    otherwise Draw is one quad over the rows the picture covers.
  - In the target colours are stored multiplied by their coverage and the
    coverage builds up in alpha; the quad, blended with one and one minus
    source alpha, gives what drawing the picture straight over the frame
    gives, to within rounding.
  - Live texts: a text after the last quad whose string changed within the
    last settleFrames frames (a timer's value) stays out of the target and is
    drawn straight over the quad, so a value that changes every frame does
    not redraw the target every frame. A change of the number of items
    starts every text settled. With settleFrames 0 every change redraws, and
    a steady text (the console's) redraws on every change whatever the
    setting. A text added as live (the console's blinking cursor) is always
    drawn straight, so its blinking redraws nothing.
  - The quad samples a copy of the target, made once per redraw: a software
    rasteriser that keeps the target's drawing on record (llvmpipe) flushes
    and waits on every draw that samples a texture it once drew into, which
    costs more than the quad itself.
  - Without a target (the device makes none) the picture is drawn straight.
  - The caller sets the window-pixel projection and the overlay's blend
    state first; Draw leaves blending on with source alpha and one minus
    source alpha for colour, zero and zero for alpha.
  - The target and its texture are device objects: OnRHIRelease drops them
    (a device restart, the renderer's shutdown), and the next Draw makes
    them again and redraws. Nothing is allocated per frame once the item
    arrays have grown to the picture.

  Threads: main thread, inside the frame's render commands.
*/
#include "framework/zoxRefCountPtr.h"
#include "math/zoxColor.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>
#include <vector>

class zoxFont;

class zoxOverlayCache : public zoxRenderResource {
public:
	// Quads drawn at once past this many vertices, so that a picture of many
	// quads does not overflow the vertex batch.
	static constexpr uint32_t QUAD_FLUSH_VERTICES = 4000;

	explicit zoxOverlayCache(uint32_t settleFrames);
	~zoxOverlayCache() override;

	// Starts the frame's picture.
	void Begin();
	void AddQuad(float x, float y, float width, float height, const zoxColor& colour);
	// The string is copied; empty strings are skipped. A steady text is
	// never drawn live.
	void AddText(const char* text, float x, float y, const zoxColor& colour, bool steady = false);
	// A text that comes and goes (the console's blinking cursor): always
	// drawn straight over the quad, never held in the target, so that its
	// coming and going does not redraw the target.
	void AddLiveText(const char* text, float x, float y, const zoxColor& colour);
	// Puts the picture over the window's frame buffer in the current viewport.
	void Draw(zoxFont* font);
	// The picture drawn straight, as the cache's fallback.
	void DrawDirect(zoxFont* font);

	void OnRHIRelease() override;

	// Inspection: times the target was drawn anew, the texts drawn live in
	// the last Draw, and whether a target is held.
	uint32_t Redraws() const { return m_uRedraws; }
	uint32_t LiveTexts() const { return m_uLiveTexts; }
	bool HasTarget() const { return m_pTarget.Get() != nullptr; }
	// Whether the frame's picture has anything in it so far.
	bool HasItems() const { return !m_frame.items.empty(); }

private:
	struct item_s {
		bool text;
		bool steady;
		// Always drawn straight (AddLiveText).
		bool live;
		float x;
		float y;
		float width;
		float height;
		zoxColor colour;
		uint32_t offset;
		uint32_t length;
	};

	// The frame's items and their strings, with how many frames each text
	// has stood unchanged.
	struct picture_s {
		std::vector<item_s> items;
		std::vector<char> bytes;
		std::vector<uint32_t> unchanged;

		void Clear() {
			items.clear();
			bytes.clear();
			unchanged.clear();
		}
		const char* Text(const item_s& item) const { return bytes.data() + item.offset; }
	};

	static bool SameItem(const picture_s& a, const item_s& x, const picture_s& b, const item_s& y);
	void TrackChanges();
	bool IsLive(uint32_t index) const;
	bool HoldsPicture(int32_t width, int32_t height, const zoxFont* font) const;
	bool MakeTarget(int32_t width, int32_t height);
	void Redraw(zoxFont* font, int32_t width, int32_t height);
	// Draws the items for which keep answers true, in runs; grows bounds
	// (left, top, right, bottom) by what was drawn when bounds is not null.
	template <typename Keep>
	void DrawItems(zoxFont* font, Keep&& keep, float* bounds);
	void DrawLiveTexts(zoxFont* font);

	uint32_t m_uSettleFrames;
	picture_s m_frame;
	picture_s m_previous;
	// What the target holds: the picture's cached items, in order.
	picture_s m_held;
	int32_t m_iHeldWidth = 0;
	int32_t m_iHeldHeight = 0;
	const zoxFont* m_pHeldFont = nullptr;
	uint32_t m_uHeldFontClears = 0;
	bool m_bHeldValid = false;
	// Rows and columns the held picture covers, in window pixels.
	float m_bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	// Index just past the last quad of the frame: texts from there on may be live.
	uint32_t m_uLastQuadEnd = 0;
	uint32_t m_uRedraws = 0;
	uint32_t m_uLiveTexts = 0;
	zoxRefCountPtr<zoxRHIRenderTarget> m_pTarget;
	zoxRefCountPtr<zoxRHITexture> m_pTexture;
	// What the quad samples: the target's picture copied after each redraw
	// (the target's own texture where no copy could be made).
	zoxRefCountPtr<zoxRHITexture> m_pPicture;
	bool m_bPictureCopied = false;
};
