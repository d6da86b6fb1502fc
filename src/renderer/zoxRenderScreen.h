#pragma once
/*
  zoxRenderScreen: the virtual screen of 640 x 480 units on which the HUD,
  the automap, the prompts, the credits and the lag icon lay out their flat
  drawing, whatever the window's size and shape. It sets up the orthographic
  projection for that screen, keeps a 4:3 area of it undistorted on wider or
  taller viewports (the extra area shows beyond the virtual edges), turns
  window coordinates (the mouse) into virtual ones, and draws textures and
  quads through the vertex batch. Reached through zoxRender::cScreen; its
  one implementation is the static zoxRenderScreenLocal.

  Rules:
  - SetOrtho(flag, W, H) stores W and H for everything after it. With the
    flag the projection stretches (0, 0)-(W, H) over the whole viewport;
    without it the 4:3 area stays undistorted: on a 16:9 viewport the
    projection of 640 x 480 runs -80..720 by 0..480, on 5:4 0..640 by
    -48..528. Callers pass 640 x 480 (the sign-in screen and lag icon
    1280 x 960).
  - The aspect is compared as 16.16 fixed point, (vw * 65536) / vh, so only
    viewports within that rounding of 4:3 count as 4:3.
  - DrawTexture with a width or height of 0 or less takes the texture's
    device size for it. DrawStretchPic lays a picture out for the 4:3 area
    and stretches it over the extra area, so a full-screen background at
    (0, 0, 640, 480) covers the whole viewport. DrawFillPic repeats the
    texture at one texel per virtual unit.
  - DrawQuad takes its width before y, as its callers always have.
  - With no viewport (size 0) the aspect is taken as 4:3.

  Threads: drawing issues device calls: main thread only, inside render
  commands. The pure layout helpers may run anywhere.
*/
#include "math/zoxColor.h"

#include <cstdint>

class zoxTextureRenderResource;

class zoxRenderScreen {
public:
	static constexpr int32_t SCREEN_WIDTH = 640;
	static constexpr int32_t SCREEN_HEIGHT = 480;
	// 4:3 as a 16.16 fixed-point aspect.
	static constexpr int32_t ASPECT_4_3 = 87381;

	virtual void SetOrtho(bool stretch, float width, float height) = 0;
	// Viewport pixels to virtual units.
	virtual void CoordsToRenderScreenCoords(float& x, float& y, bool aspect) = 0;
	// Fits a rectangle of the 4:3 virtual screen to the viewport's shape.
	virtual void SetAspectDimentions(float& x, float& y, float& w, float& h) = 0;
	virtual void DrawTexture(zoxTextureRenderResource* texture, float x, float y, const zoxColor& colour, float w,
		float h) = 0;
	virtual void DrawTexture(zoxTextureRenderResource* texture, float x, float y, float w, float h) = 0;
	virtual void DrawStretchPic(zoxTextureRenderResource* texture, float x, float y, float w, float h) = 0;
	virtual void DrawStretchPic(zoxTextureRenderResource* texture, float x, float y, float w, float h,
		const zoxColor& colour) = 0;
	virtual void DrawFillPic(zoxTextureRenderResource* texture, float x, float y, float w, float h,
		const zoxColor& colour) = 0;
	// Inside the picture at (x, y) at its picture size, edges included.
	virtual bool PointOnPic(zoxTextureRenderResource* texture, float x, float y, float px, float py) = 0;

	// The quad (x, y)-(x + w, y + h) with whatever texture is bound.
	void DrawQuad(float x, float w, float y, float h);
	void DrawQuad(float x, float w, float y, float h, const zoxColor& colour);
	void DrawQuad(float x, float w, float y, float h, float uLeft, float uRight, float vTop, float vBottom,
		const zoxColor& colour);

	// Pure layout of SetAspectDimentions for a viewport of vw x vh and a
	// virtual screen of W x H.
	static void FitAspect(int32_t viewportWidth, int32_t viewportHeight, float virtualWidth, float virtualHeight,
		float& x, float& y, float& w, float& h);

protected:
	~zoxRenderScreen() = default;
};

class zoxRenderScreenLocal final : public zoxRenderScreen {
public:
	void SetOrtho(bool stretch, float width, float height) override;
	void CoordsToRenderScreenCoords(float& x, float& y, bool aspect) override;
	void SetAspectDimentions(float& x, float& y, float& w, float& h) override;
	void DrawTexture(zoxTextureRenderResource* texture, float x, float y, const zoxColor& colour, float w,
		float h) override;
	void DrawTexture(zoxTextureRenderResource* texture, float x, float y, float w, float h) override;
	void DrawStretchPic(zoxTextureRenderResource* texture, float x, float y, float w, float h) override;
	void DrawStretchPic(zoxTextureRenderResource* texture, float x, float y, float w, float h,
		const zoxColor& colour) override;
	void DrawFillPic(zoxTextureRenderResource* texture, float x, float y, float w, float h,
		const zoxColor& colour) override;
	bool PointOnPic(zoxTextureRenderResource* texture, float x, float y, float px, float py) override;

	float Width() const { return m_fWidth; }
	float Height() const { return m_fHeight; }

private:
	float m_fWidth = static_cast<float>(SCREEN_WIDTH);
	float m_fHeight = static_cast<float>(SCREEN_HEIGHT);
};

namespace zoxRender {
extern zoxRenderScreen* cScreen;
}
