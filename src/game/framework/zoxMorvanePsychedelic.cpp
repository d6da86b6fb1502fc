/*
 * Turns a millisecond clock into two opaque tints, their channels following sine waves at 2, 3 and
 * 4 times a shared angle. No state is kept, so equal times give equal colours.
 */
#include "game/framework/zoxMorvanePsychedelic.h"

#include "core/zoxEngine.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxGameLocal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

float SinDegrees(float degrees) {
	return std::sin(degrees * 0.017453292f);
}

uint8_t TintByte(float value) {
	return static_cast<uint8_t>(std::clamp(value / 255.0f * 255.0f, 0.0f, 255.0f));
}

float EngineTimeMs() {
	return zox::cEngine ? static_cast<float>(zox::cEngine->m_iTimeMs) : 0.0f;
}

}

bool zoxMorvanePsychedelic::Active() {
	return zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & CHEAT_PSYCHEDELIC) != 0;
}

zoxColor zoxMorvanePsychedelic::ColorAt(float timeMs) {
	const float t = timeMs * 0.005f * 2.5f * 4.0f;
	uint8_t channel[3];
	for (int k = 2; k <= 4; ++k) {
		// Swings between 126 and 254. As t grows 0.05 degrees a millisecond, at 900 ms the angles
		// are 90, 135 and 180 degrees, giving 254, 235 and about 190.
		channel[k - 2] = TintByte(SinDegrees(static_cast<float>(k) * t) * 64.0f + 255.0f - 64.0f - 1.0f);
	}
	return zoxColor(channel[0], channel[1], channel[2], 255);
}

zoxColor zoxMorvanePsychedelic::Color2At(float timeMs) {
	const float t = timeMs * 0.005f * 4.0f;
	uint8_t channel[3];
	for (int k = 2; k <= 4; ++k) {
		// The quarter-turn offset is in radians, the rest in degrees.
		const float degrees = static_cast<float>(k) * t + 0.7853982f / 0.017453292f;
		// Darker and slower, between 32 and 96; the 45 degree offset starts each channel at 86.
		channel[k - 2] = TintByte(SinDegrees(degrees) * 32.0f + 16.0f + 48.0f);
	}
	return zoxColor(channel[0], channel[1], channel[2], 255);
}

zoxColor zoxMorvanePsychedelic::Color() {
	return ColorAt(EngineTimeMs());
}

zoxColor zoxMorvanePsychedelic::Color2() {
	return Color2At(EngineTimeMs());
}
