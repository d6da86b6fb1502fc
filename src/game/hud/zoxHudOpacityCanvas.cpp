/*
 * Stands between the widgets and another canvas, passing each step on with the alpha of its
 * colours scaled by one opacity. Begin sets the target and the opacity and must come before the
 * first drawing call. Single colours and vertex arrays go through the two Faded overloads, while
 * positions, textures, fonts and texts pass through unchanged.
 */
#include "game/hud/zoxHudOpacityCanvas.h"

#include <algorithm>

// Only a pointer to the target is kept, so the target must outlive the drawing. It must not be
// this canvas, or each call would call itself without end.
void zoxHudOpacityCanvas::Begin(zoxHudCanvas& target, int32_t opacity) {
	m_pTarget = &target;
	m_iOpacity = std::clamp(opacity, 0, 255);
}

zoxColor zoxHudOpacityCanvas::Faded(const zoxColor& colour) const {
	zoxColor faded = colour;
	// Adding 127 rounds to the nearest value: alpha 200 at opacity 191 is 38200, and 38327 / 255
	// gives 150. The largest case, 255 at 255, still gives 255, so the result fits a byte.
	faded.a = static_cast<uint8_t>((static_cast<int32_t>(colour.a) * m_iOpacity + 127) / 255);
	return faded;
}

const zoxHudCanvas::vertex_s* zoxHudOpacityCanvas::Faded(const vertex_s* vertices, int32_t count) {
	// Nothing to fade: the arguments go on as they are, and the target decides what to do with
	// them.
	if (!vertices || count <= 0) {
		return vertices;
	}
	// Works on a copy, so the caller's vertices keep their colours. The returned pointer holds
	// only until the next call, so the target must draw or copy the vertices before it returns.
	m_vertices.assign(vertices, vertices + count);
	for (vertex_s& vertex : m_vertices) {
		vertex.colour = Faded(vertex.colour);
	}
	return m_vertices.data();
}

void zoxHudOpacityCanvas::BeginView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t windowHeight) {
	m_pTarget->BeginView(x, y, width, height, windowHeight);
}

void zoxHudOpacityCanvas::EndViews(int32_t windowWidth, int32_t windowHeight) {
	m_pTarget->EndViews(windowWidth, windowHeight);
}

void zoxHudOpacityCanvas::SetOrtho() {
	m_pTarget->SetOrtho();
}

void zoxHudOpacityCanvas::SetBlend(int32_t source, int32_t destination) {
	m_pTarget->SetBlend(source, destination);
}

void zoxHudOpacityCanvas::Texture(zoxTextureRenderResource* texture, float x, float y, float width, float height,
	const zoxColor& colour) {
	m_pTarget->Texture(texture, x, y, width, height, Faded(colour));
}

void zoxHudOpacityCanvas::Quad(zoxTextureRenderResource* texture, const vertex_s (&vertices)[4]) {
	vertex_s faded[4] = {vertices[0], vertices[1], vertices[2], vertices[3]};
	for (vertex_s& vertex : faded) {
		vertex.colour = Faded(vertex.colour);
	}
	m_pTarget->Quad(texture, faded);
}

void zoxHudOpacityCanvas::Quads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) {
	m_pTarget->Quads(texture, Faded(vertices, quadCount * 4), quadCount);
}

void zoxHudOpacityCanvas::Mesh(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t vertexCount,
	const uint32_t* indices, int32_t indexCount) {
	// The copy keeps the order of the vertices, so the indices still fit.
	m_pTarget->Mesh(texture, Faded(vertices, vertexCount), vertexCount, indices, indexCount);
}

void zoxHudOpacityCanvas::ViewportQuads(zoxTextureRenderResource* texture, const vertex_s* vertices,
	int32_t quadCount) {
	m_pTarget->ViewportQuads(texture, Faded(vertices, quadCount * 4), quadCount);
}

void zoxHudOpacityCanvas::Text(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
	const zoxColor& top, const zoxColor& bottom) {
	// Both ends are faded by the same factor, so a gradient keeps its shape.
	m_pTarget->Text(font, text, x, y, scale, centre, Faded(top), Faded(bottom));
}

void zoxHudOpacityCanvas::ShadowedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
	float shadowX, float shadowY, const zoxColor& top, const zoxColor& bottom) {
	m_pTarget->ShadowedText(font, text, x, y, scale, centre, shadowX, shadowY, Faded(top), Faded(bottom));
}

void zoxHudOpacityCanvas::ViewportShadowedText(zoxFont* font, const char* text, float x, float y, float offsetY,
	float scale, bool centre, float shadowX, float shadowY, const zoxColor& top, const zoxColor& bottom) {
	m_pTarget->ViewportShadowedText(font, text, x, y, offsetY, scale, centre, shadowX, shadowY, Faded(top),
		Faded(bottom));
}

void zoxHudOpacityCanvas::Flash(const zoxColor& colour) {
	m_pTarget->Flash(Faded(colour));
}

void zoxHudOpacityCanvas::Brackets(zoxTextureRenderResource* texture, float x, float y, float spread,
	const zoxColor& colour) {
	m_pTarget->Brackets(texture, x, y, spread, Faded(colour));
}
