/*
 * Turns a time in ticks into six digits and draws them as segment sprites with two pairs of colon
 * dots. Draw takes size and slide from ScaleFor and the digits from DigitsFor, gathers a quad for
 * each lit segment and sends them all in one call. The segment tables and the digit masks share
 * one segment order, so they must change together. The time is read through a pointer, so what it
 * points at must live until the clock is parked or restarted.
 */
#include "game/hud/zoxMorvaneHudDigitalClock.h"

#include "framework/zoxAssert.h"
#include "game/hud/zoxHudCanvas.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxSpriteManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>

namespace {

constexpr float g_fDigitXOffsets[zoxMorvaneHudDigitalClock::SEGMENTS] = {2, 18, 0, 2, 18, 0, 2};
constexpr float g_fDigitYOffsets[zoxMorvaneHudDigitalClock::SEGMENTS] = {0, 2, 2, 19, 23, 23, 39};
// Maps a segment to its frame index in the sheet, which runs in another order: segment 2, upper
// left, is frame 4.
constexpr int32_t g_iSpriteSegments[zoxMorvaneHudDigitalClock::SEGMENTS] = {0, 1, 4, 6, 2, 5, 3};
// Segments: top, upper right, upper left, middle, lower right, lower left, bottom.
constexpr bool g_digitSegmentMask[10][zoxMorvaneHudDigitalClock::SEGMENTS] = {
	{true, true, true, false, true, true, true},
	{false, true, false, false, true, false, false},
	{true, true, false, true, false, true, true},
	{true, true, false, true, true, false, true},
	{false, true, true, true, true, false, false},
	{true, false, true, true, true, false, true},
	{false, false, true, true, true, true, true},
	{true, true, false, false, true, false, false},
	{true, true, true, true, true, true, true},
	{true, true, true, true, true, false, false},
};
// Where each digit starts in the clock's own units; the colons sit between.
constexpr float DIGIT_XS[8] = {0, 32, 80, 112, 160, 192};
// Each x is paired with each y, which gives four dots: 64 lies between the digits at 32 and 80,
// 144 between those at 112 and 160.
constexpr float COLON_X[2] = {64, 144};
constexpr float COLON_Y[2] = {12, 28};
constexpr float SHRINK_TICKS = 600.0f;

}

zoxMorvaneHudDigitalClock::zoxMorvaneHudDigitalClock(zoxMorvaneHudRider* player, float x, float y,
	const zoxColor& colour, const float& time)
	: m_pPlayer(player), m_x(x), m_y(y), m_pTime(&time), m_color(colour) {
	zoxAssert(m_pPlayer && "m_pPlayer");
	m_sprite = zoxRender::cSpriteManager->Get("sprites/NUM2");
}

bool zoxMorvaneHudDigitalClock::Restart(zoxMorvaneHudRider* player, float x, float y, const zoxColor& colour,
	const float& time) {
	m_pPlayer = player;
	m_x = x;
	m_y = y;
	m_pTime = &time;
	m_color = colour;
	zoxAssert(m_pPlayer && "m_pPlayer");
	// The manager answers a missing sheet differently the second time.
	m_sprite = zoxRender::cSpriteManager->Get("sprites/NUM2");
	return true;
}

// Both branches meet at 600 ticks with scale 0.5 and shift 0, so nothing jumps. At 300 ticks b is
// 0.5, giving scale 1.25 and shift 160.
void zoxMorvaneHudDigitalClock::ScaleFor(float time, float& scale, float& shift) {
	if (time > SHRINK_TICKS) {
		scale = 0.5f;
		shift = 0.0f;
		return;
	}
	const float b = 1.0f - time / SHRINK_TICKS;
	scale = 0.5f + 1.5f * b;
	shift = 320.0f * b;
}

// Works at 60 ticks a second. For 4535 ticks, minutes are 1.26, seconds 15.58 and hundredths
// 58.33, so the digits read 01 15 58. Fractions are cut off, not rounded, and the minutes wrap to
// 00 at 100.
void zoxMorvaneHudDigitalClock::DigitsFor(float time, int32_t (&digits)[8]) {
	const float hundredths = std::fmod(1.6666667f * time, 100.0f);
	const float seconds = std::fmod(time / 60.0f, 60.0f);
	const float minutes = time / 3600.0f;
	const float values[6] = {std::fmod(minutes / 10.0f, 10.0f), std::fmod(minutes, 10.0f),
		std::fmod(seconds / 10.0f, 10.0f), std::fmod(seconds, 10.0f), std::fmod(hundredths / 10.0f, 10.0f),
		std::fmod(hundredths, 10.0f)};
	for (int32_t i = 0; i < 6; ++i) {
		digits[i] = static_cast<int32_t>(values[i]);
	}
	// Marks the last two places as unused; Draw looks at the first six only.
	digits[6] = digits[7] = -1;
}

const spriteInfo_t* zoxMorvaneHudDigitalClock::Frame(int32_t index) const {
	for (const spriteInfo_t& frame : m_sprite->sprites) {
		if (frame.index == index) {
			return &frame;
		}
	}
	return nullptr;
}

void zoxMorvaneHudDigitalClock::Draw() {
	const float time = m_pTime ? *m_pTime : 0.0f;
	if (time <= 0.0f || !m_sprite.IsValid() || !m_sprite->texture.IsValid()) {
		return;
	}
	float scale = 0.5f;
	float shift = 0.0f;
	ScaleFor(time, scale, shift);
	int32_t digits[8];
	DigitsFor(time, digits);
	// The clock's own units times scale, from its slid position.
	const float left = m_x - shift;
	zoxHudCanvas::vertex_s quads[MAX_QUADS * 4];
	int32_t count = 0;
	auto add = [&](const spriteInfo_t* frame, float x, float y) {
		// A frame absent from the sheet leaves a gap, and the rest still draws.
		if (!frame) {
			return;
		}
		// Only the offset is scaled, not the origin: at scale 1.25 a piece at x 82 lands 102.5 to
		// the right of left.
		const float x0 = left + x * scale;
		const float y0 = m_y + y * scale;
		const float x1 = x0 + static_cast<float>(frame->width) * scale;
		const float y1 = y0 + static_cast<float>(frame->height) * scale;
		zoxHudCanvas::vertex_s* v = &quads[count * 4];
		v[0] = {x0, y0, frame->uLeft, frame->vTop, m_color};
		v[1] = {x1, y0, frame->uRight, frame->vTop, m_color};
		v[2] = {x0, y1, frame->uLeft, frame->vBottom, m_color};
		v[3] = {x1, y1, frame->uRight, frame->vBottom, m_color};
		++count;
	};
	for (int32_t d = 0; d < 6; ++d) {
		if (digits[d] < 0 || digits[d] > 9) {
			continue;
		}
		for (int32_t s = 0; s < SEGMENTS; ++s) {
			if (g_digitSegmentMask[digits[d]][s]) {
				add(Frame(g_iSpriteSegments[s]), DIGIT_XS[d] + g_fDigitXOffsets[s], g_fDigitYOffsets[s]);
			}
		}
	}
	const spriteInfo_t* dot = Frame(COLON_FRAME);
	for (float x : COLON_X) {
		for (float y : COLON_Y) {
			add(dot, x, y);
		}
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE);
	canvas.Quads(m_sprite->texture.Get(), quads, count);
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
}
