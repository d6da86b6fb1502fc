#pragma once
/*
  zoxMorvaneHudSimpleStatus<T>: a translated label in green and a number in
  red read through a pointer each frame ("%d", so an unsigned value above
  2147483647 shows negative). Given a second pointer whose value is above 0,
  the number is shown out of it ("3/5"): a count toward what there is or
  what is needed. Label position 0 puts the label at m_x and the value at
  m_x + m_valueOffset + 4; 1 the other way round; any other value puts both
  at x 0. Font "hudfont".

  Threads: game thread.
*/
#include "framework/zoxAssert.h"
#include "framework/zoxStr.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/hud/zoxMorvaneHudText.h"
#include "game/hud/zoxHudCanvas.h"
#include "renderer/zoxFont.h"

#include <cstdint>
#include <cstdio>

template <typename T>
class zoxMorvaneHudSimpleStatus : public zoxMorvaneHudInterchangeable {
public:
	enum labelPosition_e : int32_t {
		LABEL_FIRST = 0,
		VALUE_FIRST = 1,
	};

	zoxMorvaneHudSimpleStatus(zoxMorvaneHudRider* player, const char* label, labelPosition_e position, float x, float y,
		float valueOffset, T* value, uint32_t styleMask, const T* outOf = nullptr)
		: zoxMorvaneHudInterchangeable(styleMask), m_pFont(zoxFont::Alloc("hudfont")), m_labelPosition(position),
		  m_x(x), m_y(y), m_valueOffset(valueOffset), m_pPlayer(player), m_pValue(value), m_pOutOf(outOf),
		  m_label(label) {
		zoxAssert(m_pPlayer);
	}
	// As the constructor leaves it (zoxHud::Make); the label's translation stays.
	bool Restart(zoxMorvaneHudRider* player, const char* label, labelPosition_e position, float x, float y,
		float valueOffset, T* value, uint32_t styleMask, const T* outOf = nullptr) {
		m_dwStyleMask = styleMask;
		m_labelPosition = position;
		m_x = x;
		m_y = y;
		m_valueOffset = valueOffset;
		m_pPlayer = player;
		m_pValue = value;
		m_pOutOf = outOf;
		if (m_label != label) {
			m_label = label;
		}
		zoxAssert(m_pPlayer);
		return true;
	}

	void Draw() override {
		char value[32];
		const int shown = static_cast<int>(m_pValue ? *m_pValue : T());
		const int outOf = static_cast<int>(m_pOutOf ? *m_pOutOf : T());
		if (outOf > 0) {
			std::snprintf(value, sizeof(value), "%d/%d", shown, outOf);
		} else {
			std::snprintf(value, sizeof(value), "%d", shown);
		}
		float labelX = 0.0f;
		float valueX = 0.0f;
		if (m_labelPosition == LABEL_FIRST) {
			labelX = m_x;
			valueX = m_x + m_valueOffset + 4.0f;
		} else if (m_labelPosition == VALUE_FIRST) {
			valueX = m_x;
			labelX = m_x + m_valueOffset + 4.0f;
		}
		zoxHudCanvas& canvas = zoxHudCanvas::Current();
		// Both ringed in black to read: the red value on the red-brown walls
		// of some levels, the green label on pale floors.
		canvas.OutlinedText(m_pFont, m_labelText.Get(m_label), labelX, m_y, 1.0f, false, zoxColor::green);
		canvas.OutlinedText(m_pFont, value, valueX, m_y, 1.0f, false, zoxColor::red);
	}

	zoxFont* m_pFont = nullptr;
	labelPosition_e m_labelPosition = LABEL_FIRST;
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_valueOffset = 0.0f;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	T* m_pValue = nullptr;
	// Null, or what the value is shown out of.
	const T* m_pOutOf = nullptr;
	zoxStr m_label;

private:
	zoxMorvaneHudTranslated m_labelText;
};
