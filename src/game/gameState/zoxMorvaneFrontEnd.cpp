#include "game/gameState/zoxMorvaneFrontEnd.h"

#include "core/zoxEngine.h"
#include "core/zoxPakFile.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHudCanvas.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderScreen.h"
#include "renderer/zoxTextureManager.h"

#include <algorithm>

namespace {

int32_t WindowWidth() {
	return zoxPlatform::cApp && zoxPlatform::cApp->m_iWidth > 0 ? zoxPlatform::cApp->m_iWidth : 640;
}

int32_t WindowHeight() {
	return zoxPlatform::cApp && zoxPlatform::cApp->m_iHeight > 0 ? zoxPlatform::cApp->m_iHeight : 480;
}

}

zoxTexturePtr zoxMorvaneFrontEnd::LoadPicture(const char* name) {
	if (!zox::cPakFiles || !zox::cPakFiles->FileExists(name)) {
		return zoxTexturePtr();
	}
	return zoxTexturePtr(zoxRender::cTextureManager->LoadTextureFromFile(name, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR));
}

void zoxMorvaneFrontEnd::BeginScreen() {
	const int32_t height = WindowHeight();
	zoxHudCanvas::Current().BeginView(0, 0, WindowWidth(), height, height);
}

void zoxMorvaneFrontEnd::EndScreen() {
	zoxHudCanvas::Current().EndViews(WindowWidth(), WindowHeight());
}

void zoxMorvaneFrontEnd::Picture(zoxTextureRenderResource* picture, const zoxColor& colour) {
	if (!picture) {
		return;
	}
	// The part of the 640 x 480 space the window shows, as the HUD's
	// projection widens or heightens it for the window's shape; its units
	// need not be square in the window's pixels.
	const float windowWidth = static_cast<float>(std::max(WindowWidth(), 1));
	const float windowHeight = static_cast<float>(std::max(WindowHeight(), 1));
	float x = 0.0f, y = 0.0f, w = zoxHudCanvas::WIDTH, h = zoxHudCanvas::HEIGHT;
	zoxRenderScreen::FitAspect(WindowWidth(), WindowHeight(), zoxHudCanvas::WIDTH, zoxHudCanvas::HEIGHT, x, y, w, h);
	const float shownWidth = zoxHudCanvas::WIDTH + 2.0f * x;
	const float shownHeight = zoxHudCanvas::HEIGHT + 2.0f * y;
	float width = shownWidth;
	float height = shownHeight;
	if (picture->GetWidth() > 0 && picture->GetHeight() > 0) {
		// Covering the window, as the title's room does, its aspect kept in
		// the window's pixels and what overhangs cut off: no black bands in
		// a window of another shape than the picture's.
		const float pictureWidth = static_cast<float>(picture->GetWidth());
		const float pictureHeight = static_cast<float>(picture->GetHeight());
		const float pixels = std::max(windowWidth / pictureWidth, windowHeight / pictureHeight);
		width = pictureWidth * pixels * shownWidth / windowWidth;
		height = pictureHeight * pixels * shownHeight / windowHeight;
	}
	x = (zoxHudCanvas::WIDTH - width) * 0.5f;
	y = (zoxHudCanvas::HEIGHT - height) * 0.5f;
	zoxHudCanvas::Current().Texture(picture, x, y, width, height, colour);
}

void zoxMorvaneFrontEnd::Overlay(float opacity) {
	if (opacity <= 0.0f) {
		return;
	}
	const zoxColor black(0, 0, 0, static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
	// Well past the 640 x 480 space, whatever the window's aspect.
	const zoxHudCanvas::vertex_s corners[4] = {
		{-4096.0f, -4096.0f, 0.0f, 0.0f, black},
		{4096.0f, -4096.0f, 1.0f, 0.0f, black},
		{-4096.0f, 4096.0f, 0.0f, 1.0f, black},
		{4096.0f, 4096.0f, 1.0f, 1.0f, black},
	};
	static constexpr uint32_t TRIANGLES[6] = {0, 2, 1, 1, 2, 3};
	zoxHudCanvas::Current().Mesh(nullptr, corners, 4, TRIANGLES, 6);
}

float zoxMorvaneFrontEnd::StepTowards(float value, float step, float target) {
	constexpr float ROUNDING = 1.0e-3f;
	const float moved = value + step;
	if (step > 0.0f ? moved >= target - ROUNDING : moved <= target + ROUNDING) {
		return target;
	}
	return moved;
}

int32_t zoxMorvaneFrontEnd::EngineTick() {
	if (zox::cEngine) {
		return zox::cEngine->m_iGameTick;
	}
	return zoxGame::cLocal ? zoxGame::cLocal->GetTickCount() : 0;
}
