#include "game/gameState/zoxMorvaneFrontEnd.h"

#include "core/zoxEngine.h"
#include "core/zoxPakFile.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHudCanvas.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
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
	// The part of the 640 x 480 space the window shows: wider or taller
	// than it, never less.
	const float aspect = static_cast<float>(WindowWidth()) / static_cast<float>(WindowHeight());
	const float screenAspect = zoxHudCanvas::WIDTH / zoxHudCanvas::HEIGHT;
	const float shownWidth = aspect > screenAspect ? zoxHudCanvas::HEIGHT * aspect : zoxHudCanvas::WIDTH;
	const float shownHeight = aspect > screenAspect ? zoxHudCanvas::HEIGHT : zoxHudCanvas::WIDTH / aspect;
	float width = shownWidth;
	float height = shownHeight;
	if (picture->GetWidth() > 0 && picture->GetHeight() > 0) {
		const float pictureAspect = static_cast<float>(picture->GetWidth()) / static_cast<float>(picture->GetHeight());
		if (pictureAspect > shownWidth / shownHeight) {
			height = width / pictureAspect;
		} else {
			width = height * pictureAspect;
		}
	}
	const float x = (zoxHudCanvas::WIDTH - width) * 0.5f;
	const float y = (zoxHudCanvas::HEIGHT - height) * 0.5f;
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
