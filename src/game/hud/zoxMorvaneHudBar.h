#pragma once
/*
  zoxMorvaneHudBar<float>: a horizontal gauge with a label (shield, hull,
  nitro). The creator sets the fields; the font is "hudfont".

  - Nothing at all (frame and label included) while the shown fraction is 0
    or less. While (*m_pFlashFlags & m_flashMask) is set the bar shows full
    and its fill flashes towards white once every 60 ticks.
  - Frame m_length x 12 at (m_x, m_y) in (0, 12, 0, 127); fill f x
    (m_length - 4) by 8, 2 units in, from the left or anchored at the right;
    label in green 2 units above, after a left-filling bar or ending 8 units
    before a right-filling one.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/hud/zoxMorvaneHudText.h"
#include "game/hud/zoxHudCanvas.h"
#include "math/zoxColor.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"

#include <cmath>
#include <cstdint>

template <typename T>
class zoxMorvaneHudBar;

template <>
class zoxMorvaneHudBar<float> : public zoxMorvaneHudInterchangeable {
public:
	static constexpr float FLASH_STEP = 0.033333335f;

	explicit zoxMorvaneHudBar(uint32_t styleMask) : zoxMorvaneHudInterchangeable(styleMask) {}
	// As the constructor leaves the bar (zoxHud::Make); its creator sets the
	// fields again.
	bool Restart(uint32_t styleMask) {
		m_dwStyleMask = styleMask;
		m_pFont = nullptr;
		m_bFillFromLeft = true;
		m_pValue = nullptr;
		m_maxValue = 0.0f;
		m_length = 0.0f;
		m_x = 0.0f;
		m_y = 0.0f;
		m_label.Clear();
		m_color = zoxColor();
		m_pFlashFlags = nullptr;
		m_flashMask = 0;
		m_flashPhase = 0.0f;
		return true;
	}
	// The value and the flags may be the bike's.
	void OnParked() override {
		m_pValue = nullptr;
		m_pFlashFlags = nullptr;
	}

	void Update() override {
		m_flashPhase += FLASH_STEP;
		if (m_flashPhase > 1.0f) {
			m_flashPhase -= 2.0f;
		}
	}

	bool Flashing() const { return m_pFlashFlags && (*m_pFlashFlags & m_flashMask) != 0; }

	void Draw() override {
		const bool flashing = Flashing();
		const float value = flashing ? m_maxValue : (m_pValue ? *m_pValue : 0.0f);
		const float f = m_maxValue != 0.0f ? value / m_maxValue : 0.0f;
		if (!(f > 0.0f)) {
			return;
		}
		zoxHudCanvas& canvas = zoxHudCanvas::Current();
		zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get();
		canvas.Texture(white, m_x, m_y, m_length, 12.0f, zoxColor(0, 12, 0, 127));
		const float inner = m_length - 4.0f;
		const float x = m_bFillFromLeft ? m_x + 2.0f : m_x + 2.0f + (1.0f - f) * inner;
		zoxColor fill = m_color;
		if (flashing) {
			const float phase = std::fabs(m_flashPhase);
			fill.r = static_cast<uint8_t>(fill.r + (255 - fill.r) * phase);
			fill.g = static_cast<uint8_t>(fill.g + (255 - fill.g) * phase);
			fill.b = static_cast<uint8_t>(fill.b + (255 - fill.b) * phase);
		}
		canvas.Texture(white, x, m_y + 2.0f, f * inner, 8.0f, fill);
		const char* label = m_labelText.Get(m_label);
		// Measured as large as the view draws it, so it ends clear of the bar.
		const float labelX = m_bFillFromLeft
			? m_x + m_length + 4.0f
			: m_x - ((m_pFont ? m_pFont->StringWidth(label, zoxHudCanvas::TextScale(), 0) : 0.0f) + 8.0f);
		// Ringed in black like the numbers: plain green is lost on pale floors.
		canvas.OutlinedText(m_pFont, label, labelX, m_y - 2.0f, 1.0f, false, zoxColor::green);
	}

	zoxFont* m_pFont = nullptr;
	bool m_bFillFromLeft = true;
	const float* m_pValue = nullptr;
	float m_maxValue = 0.0f;
	float m_length = 0.0f;
	float m_x = 0.0f;
	float m_y = 0.0f;
	zoxStr m_label;
	zoxColor m_color;
	const uint32_t* m_pFlashFlags = nullptr;
	uint32_t m_flashMask = 0;
	float m_flashPhase = 0.0f;

private:
	zoxMorvaneHudTranslated m_labelText;
};
