/*
 * Turns canvas calls into plain records that a test can compare. A widget draws through the
 * installed canvas, each override appends one step_s to the public steps list in call order, and
 * the test reads that list directly or through Of and Texts. Simple calls fill a step made by
 * Step, calls with vertex arrays go through Many, and the text variants call Text and then rename
 * the step it has just appended. Pointed-to vertices, indices and strings are copied, so a
 * caller's buffers may go after the call, while textures and fonts are kept as bare addresses.
 */
#pragma once
// A HUD canvas that keeps every drawing step instead of drawing, installed
// for as long as it lives.
#include "game/hud/zoxHudCanvas.h"
#include "math/zoxColor.h"

#include <string>
#include <vector>

class RecordingHudCanvas final : public zoxHudCanvas {
public:
	// One record serves all kinds of step, so the meaning of a field depends on kind: a blend
	// keeps its two factors in x and y. Fields that a call does not fill keep the defaults given
	// here.
	struct step_s {
		std::string kind;
		// Whether the step draws text (its resource is then a font).
		bool IsText() const {
			// A new text call with a kind of its own must be added here, or Texts will leave its
			// string out.
			return kind == "text" || kind == "shadowed" || kind == "outlined" || kind == "viewporttext";
		}
		float x = 0.0f;
		float y = 0.0f;
		float w = 0.0f;
		float h = 0.0f;
		std::string text;
		float scale = 0.0f;
		bool centre = false;
		zoxColor colour;
		const void* resource = nullptr;
		// Filled by Quad alone; the calls that go through Many use vertices instead.
		vertex_s quad[4];
		std::vector<vertex_s> vertices;
		std::vector<uint32_t> indices;
	};

	RecordingHudCanvas() { zoxHudCanvas::Install(this); }
	// Gives the place back to the renderer's own canvas, not to one installed earlier, so
	// recorders are not meant to be nested.
	~RecordingHudCanvas() { zoxHudCanvas::Install(nullptr); }

	void BeginView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t windowHeight) override {
		step_s step = Step("view", static_cast<float>(x), static_cast<float>(y));
		step.w = static_cast<float>(width);
		step.h = static_cast<float>(height);
		// The window height has no field of its own and travels in scale; the split-screen test
		// reads it from there.
		step.scale = static_cast<float>(windowHeight);
		steps.push_back(step);
	}
	void EndViews(int32_t width, int32_t height) override {
		step_s step = Step("end", 0.0f, 0.0f);
		step.w = static_cast<float>(width);
		step.h = static_cast<float>(height);
		steps.push_back(step);
	}
	void SetOrtho() override { steps.push_back(Step("ortho", 0.0f, 0.0f)); }
	void SetBlend(int32_t source, int32_t destination) override {
		steps.push_back(Step("blend", static_cast<float>(source), static_cast<float>(destination)));
	}
	void Texture(zoxTextureRenderResource* texture, float x, float y, float w, float h, const zoxColor& colour) override {
		step_s step = Step("texture", x, y);
		step.w = w;
		step.h = h;
		step.colour = colour;
		step.resource = texture;
		steps.push_back(step);
	}
	void Quad(zoxTextureRenderResource* texture, const vertex_s (&vertices)[4]) override {
		step_s step = Step("quad", vertices[0].x, vertices[0].y);
		step.resource = texture;
		for (int i = 0; i < 4; ++i) {
			step.quad[i] = vertices[i];
		}
		steps.push_back(step);
	}
	void Quads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override {
		// Four vertices make a quad, so two quads are recorded as eight vertices.
		Many("quads", texture, vertices, quadCount * 4);
	}
	void Mesh(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t vertexCount,
		const uint32_t* indices, int32_t indexCount) override {
		Many("mesh", texture, vertices, vertexCount);
		// Many has just appended the mesh, so the last step is the one that the indices belong to.
		steps.back().indices.assign(indices, indices + indexCount);
	}
	void ViewportQuads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override {
		Many("viewportquads", texture, vertices, quadCount * 4);
	}
	void Text(zoxFont* font, const char* text, float x, float y, float scale, bool centre, const zoxColor& top,
		const zoxColor&) override {
		step_s step = Step("text", x, y);
		// A std::string must not be assigned a null pointer, so null text is recorded as an empty
		// string.
		step.text = text ? text : "";
		step.scale = scale;
		step.centre = centre;
		// Only the top colour is kept; a test cannot tell a gradient from a plain text by its
		// step.
		step.colour = top;
		step.resource = font;
		steps.push_back(step);
	}
	void ShadowedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre, float, float,
		const zoxColor& top, const zoxColor& bottom) override {
		// Text appends the step and only its kind is changed afterwards. The two unnamed floats
		// and the bottom colour are not recorded.
		Text(font, text, x, y, scale, centre, top, bottom);
		steps.back().kind = "shadowed";
	}
	// One step, the text's own: the ring is the canvas's business.
	void OutlinedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
		const zoxColor& colour) override {
		Text(font, text, x, y, scale, centre, colour, colour);
		steps.back().kind = "outlined";
	}
	// Kept at the viewport point with offsetY in h.
	void ViewportShadowedText(zoxFont* font, const char* text, float x, float y, float offsetY, float scale,
		bool centre, float, float, const zoxColor& top, const zoxColor& bottom) override {
		Text(font, text, x, y, scale, centre, top, bottom);
		steps.back().kind = "viewporttext";
		steps.back().h = offsetY;
	}
	void Flash(const zoxColor& colour) override {
		step_s step = Step("flash", 0.0f, 0.0f);
		step.colour = colour;
		steps.push_back(step);
	}

	// x, y the point, w the spread.
	void Brackets(zoxTextureRenderResource* texture, float x, float y, float spread, const zoxColor& colour) override {
		step_s step = Step("brackets", x, y);
		step.w = spread;
		step.colour = colour;
		step.resource = texture;
		steps.push_back(step);
	}

	// Returns copies in drawing order, which outlive a clear of steps. A kind that was not drawn,
	// or is misspelt, gives an empty list.
	std::vector<step_s> Of(const std::string& kind) const {
		std::vector<step_s> found;
		for (const step_s& step : steps) {
			if (step.kind == kind) {
				found.push_back(step);
			}
		}
		return found;
	}
	std::vector<std::string> Texts() const {
		std::vector<std::string> texts;
		for (const step_s& step : steps) {
			if (step.IsText()) {
				texts.push_back(step.text);
			}
		}
		return texts;
	}

	// Grows until the test clears it, so a test with several cases clears it between them.
	std::vector<step_s> steps;

private:
	void Many(const char* kind, zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t count) {
		// With a count of 0 no vertex is read: the step gets the point 0, 0 and an empty vertex
		// list, and is still recorded.
		step_s step = Step(kind, count > 0 ? vertices[0].x : 0.0f, count > 0 ? vertices[0].y : 0.0f);
		step.resource = texture;
		step.vertices.assign(vertices, vertices + count);
		steps.push_back(step);
	}
	static step_s Step(const char* kind, float x, float y) {
		step_s step;
		step.kind = kind;
		step.x = x;
		step.y = y;
		return step;
	}
};
