#pragma once
/*
  zoxHudCanvas: what the HUD and its widgets draw with. Every call is one
  drawing step in the current view's 640 x 480 HUD space; the renderer's
  canvas records each as its own render command holding copies of its
  values (the text in the frame arena, counted texture references), or runs
  it at once where render commands are not recorded. Tests and benchmarks
  install a canvas of their own to see or count the steps.

  - BeginView: the device viewport over the view rectangle (window pixels,
    origin top left; the device counts y from the bottom), the aspect-keeping
    640 x 480 projection and the default shaders, as one step.
  - EndViews: the device viewport back to the whole window.
  - Quad: four vertices drawn as the triangles (0, 2, 1) and (1, 2, 3);
    Quads draws any number of them as one step.
  - Mesh: indexed triangles as one step (a null texture is the renderer's
    white one).
  - ViewportQuads: quads in pixels of the current viewport (origin top
    left, scissor off) as one step; the HUD projection comes back after it.
  - ViewportShadowedText: a text at a viewport pixel (moved offsetY HUD
    units down once in the HUD space).
  - Flash: the hit-flash band over the whole current viewport (see
    zoxMorvaneHudFlash), corners in colour, inner octagon transparent.
  - Brackets: target brackets around a point of the current viewport in
    pixels (y downwards), with their own pixel projection and scissoring
    off: four copies of the texture's source image, each at its own size,
    centred spread pixels up-left (as is), down-right (turned half a turn),
    up-right (mirrored left to right) and down-left (mirrored top to
    bottom), blended additively; the blend goes back afterwards.
  - A null font or texture draws nothing (a missing picture is the texture
    manager's fallback, never null).
  - Texts of a view are drawn TextScale() times as large as asked. The HUD
    keeps its aspect, so in a split-screen view its space takes far fewer
    pixels than over the whole window, and its texts would shrink with it
    to a few pixels; they are floored at TEXT_FLOOR of the size the whole
    window gives them, growing by at most TEXT_GROWTH so that lines laid
    out apart stay apart. The HUD sets it for each view it draws and puts
    1 back after the last; the renderer's canvas applies it.

  Threads: game thread.
*/
#include "math/zoxColor.h"

#include <cstdint>

class zoxFont;
class zoxTextureRenderResource;

class zoxHudCanvas {
public:
	// The HUD's virtual screen, whatever the window's size.
	static constexpr float WIDTH = 640.0f;
	static constexpr float HEIGHT = 480.0f;

	struct vertex_s {
		float x = 0.0f;
		float y = 0.0f;
		float u = 0.0f;
		float v = 0.0f;
		zoxColor colour;
	};

	virtual void BeginView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t windowHeight) = 0;
	virtual void EndViews(int32_t windowWidth, int32_t windowHeight) = 0;
	// The aspect-keeping 640 x 480 projection again.
	virtual void SetOrtho() = 0;
	// RHI blend factors (source, destination).
	virtual void SetBlend(int32_t source, int32_t destination) = 0;
	virtual void Texture(zoxTextureRenderResource* texture, float x, float y, float width, float height,
		const zoxColor& colour) = 0;
	virtual void Quad(zoxTextureRenderResource* texture, const vertex_s (&vertices)[4]) = 0;
	// Four vertices per quad.
	virtual void Quads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) = 0;
	// Three indices per triangle.
	virtual void Mesh(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t vertexCount,
		const uint32_t* indices, int32_t indexCount) = 0;
	virtual void ViewportQuads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) = 0;
	virtual void Text(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
		const zoxColor& top, const zoxColor& bottom) = 0;
	// Black shadow with the top colour's alpha.
	virtual void ShadowedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
		float shadowX, float shadowY, const zoxColor& top, const zoxColor& bottom) = 0;
	// The text ringed by a unit of black (with the colour's alpha): it reads
	// over any wall, even one of its own colour.
	virtual void OutlinedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
		const zoxColor& colour);
	// ShadowedText at a point given in pixels of the current viewport,
	// turned into the HUD space when the step runs.
	virtual void ViewportShadowedText(zoxFont* font, const char* text, float x, float y, float offsetY, float scale,
		bool centre, float shadowX, float shadowY, const zoxColor& top, const zoxColor& bottom) = 0;
	virtual void Flash(const zoxColor& colour) = 0;
	virtual void Brackets(zoxTextureRenderResource* texture, float x, float y, float spread, const zoxColor& colour) {}

	static constexpr float TEXT_FLOOR = 0.75f;
	static constexpr float TEXT_GROWTH = 1.3f;
	// How much larger than asked a view's texts are drawn: 1 where the view
	// gives the HUD space at least TEXT_FLOOR of the pixels the window does
	// (or nothing has a size), else up to that floor, at most TEXT_GROWTH.
	static float TextScaleFor(int32_t viewWidth, int32_t viewHeight, int32_t windowWidth, int32_t windowHeight);
	// The current view's (1 outside the HUD's views).
	static float TextScale();
	static void SetTextScale(float scale);

	// The canvas in use: the renderer's unless one is installed.
	static zoxHudCanvas& Current();
	// Null puts the renderer's back. Answers the canvas installed before (null:
	// the renderer's), for a caller that puts it back.
	static zoxHudCanvas* Install(zoxHudCanvas* canvas);

protected:
	~zoxHudCanvas() = default;
};
