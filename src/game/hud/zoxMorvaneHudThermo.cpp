/*
 * Mirrors one sprite frame into a four-part gauge, picking the frame anew at each draw from a
 * float that belongs to someone else. The constructor and Restart keep only the address of that
 * float, so it has to stay alive until the widget is parked or restarted with another.
 */
#include "game/hud/zoxMorvaneHudThermo.h"

#include "framework/zoxAssert.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxMorvaneGame.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxSpriteManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>

zoxMorvaneHudThermo::zoxMorvaneHudThermo(zoxMorvaneHudRider* player, float x, float y, const float& value)
	: m_pPlayer(player), m_x(x), m_y(y), m_pValue(&value) {
	zoxAssert(m_pPlayer && "m_pPlayer");
	m_sprite = zoxRender::cSpriteManager->Get("sprites/thermo");
}

bool zoxMorvaneHudThermo::Restart(zoxMorvaneHudRider* player, float x, float y, const float& value) {
	m_pPlayer = player;
	m_x = x;
	m_y = y;
	m_pValue = &value;
	zoxAssert(m_pPlayer && "m_pPlayer");
	// The manager answers a missing sheet differently the second time.
	m_sprite = zoxRender::cSpriteManager->Get("sprites/thermo");
	return true;
}

// The share of the range is cut to a whole frame and then clamped: with 10 frames, 57 gives 5,
// while 100 gives 10 and is held to 9. Zero frames would still give 0, so Draw rejects an empty
// sheet before indexing.
int32_t zoxMorvaneHudThermo::FrameFor(float value, int32_t frames) {
	return std::max(0, std::min(static_cast<int32_t>(value / 100.0f * static_cast<float>(frames)), frames - 1));
}

void zoxMorvaneHudThermo::Draw() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || !level->m_cTriggerMgr.m_pDecreaseTemperatureVar || !m_sprite.IsValid() ||
		!m_sprite->texture.IsValid() || m_sprite->sprites.IsEmpty()) {
		return;
	}
	const int32_t frames = static_cast<int32_t>(m_sprite->sprites.Length());
	const spriteInfo_t& frame = m_sprite->sprites[FrameFor(m_pValue ? *m_pValue : 0.0f, frames)];
	const float l = 1.25f * static_cast<float>(frame.width);
	const float m = 1.25f * static_cast<float>(frame.height);
	const zoxColor white = zoxColor::white;
	// Right upper as is, left upper mirrored, left lower both ways, right lower upside down.
	const float u0 = frame.uLeft, u1 = frame.uRight, v0 = frame.vTop, v1 = frame.vBottom;
	const float x = m_x, y = m_y;
	// Corners run top left, top right, bottom left, bottom right. Quads that meet share the same
	// texture coordinates along x and y + m, so the mirrored halves join without a seam. A 64 x 64
	// frame gives l = m = 80, a gauge 160 wide and 160 high.
	const zoxHudCanvas::vertex_s quads[16] = {
		{x, y, u0, v0, white}, {x + l, y, u1, v0, white}, {x, y + m, u0, v1, white}, {x + l, y + m, u1, v1, white},
		{x - l, y, u1, v0, white}, {x, y, u0, v0, white}, {x - l, y + m, u1, v1, white}, {x, y + m, u0, v1, white},
		{x - l, y + m, u1, v1, white}, {x, y + m, u0, v1, white}, {x - l, y + 2 * m, u1, v0, white},
		{x, y + 2 * m, u0, v0, white},
		{x, y + m, u0, v1, white}, {x + l, y + m, u1, v1, white}, {x, y + 2 * m, u0, v0, white},
		{x + l, y + 2 * m, u1, v0, white},
	};
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE);
	canvas.Quads(m_sprite->texture.Get(), quads, 4);
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
}
