#pragma once
/*
  zoxHudOpacityCanvas: a HUD canvas that hands every drawing step on to
  another with each colour's alpha scaled by an opacity (0-255 of full), so
  that hud_opacity fades the whole HUD whatever alphas its widgets keep.
  Vertices are copied into a buffer of its own that keeps its room from one
  frame to the next (a warmed-up HUD allocates nothing). The HUD installs it
  over the current canvas while it draws a HUD less than opaque.

  Threads: game thread.
*/
#include "game/hud/zoxHudCanvas.h"

#include <vector>

class zoxHudOpacityCanvas final : public zoxHudCanvas {
public:
	// The canvas the steps go on to, and the opacity (clamped to 0-255).
	void Begin(zoxHudCanvas& target, int32_t opacity);

	void BeginView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t windowHeight) override;
	void EndViews(int32_t windowWidth, int32_t windowHeight) override;
	void SetOrtho() override;
	void SetBlend(int32_t source, int32_t destination) override;
	void Texture(zoxTextureRenderResource* texture, float x, float y, float width, float height,
		const zoxColor& colour) override;
	void Quad(zoxTextureRenderResource* texture, const vertex_s (&vertices)[4]) override;
	void Quads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override;
	void Mesh(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t vertexCount,
		const uint32_t* indices, int32_t indexCount) override;
	void ViewportQuads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override;
	void Text(zoxFont* font, const char* text, float x, float y, float scale, bool centre, const zoxColor& top,
		const zoxColor& bottom) override;
	void ShadowedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre, float shadowX,
		float shadowY, const zoxColor& top, const zoxColor& bottom) override;
	void ViewportShadowedText(zoxFont* font, const char* text, float x, float y, float offsetY, float scale,
		bool centre, float shadowX, float shadowY, const zoxColor& top, const zoxColor& bottom) override;
	void Flash(const zoxColor& colour) override;
	void Brackets(zoxTextureRenderResource* texture, float x, float y, float spread, const zoxColor& colour) override;

private:
	zoxColor Faded(const zoxColor& colour) const;
	// The vertices with their colours faded, in m_vertices.
	const vertex_s* Faded(const vertex_s* vertices, int32_t count);

	zoxHudCanvas* m_pTarget = nullptr;
	int32_t m_iOpacity = 255;
	std::vector<vertex_s> m_vertices;
};
