#pragma once
/*
  zoxMorvaneHudTranslated: a widget's label in the fonts' character set,
  translated once ("$" keys become their text, the rest is converted from
  UTF-8) and again only when the language changes, so that drawing a label
  every frame allocates nothing.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxTranslation.h"

#include <cstdint>

class zoxMorvaneHudTranslated {
public:
	const char* Get(const char* text) {
		const char* source = text ? text : "";
		const int32_t language = zoxTranslation::GetLanguage();
		if (language != m_language || m_source != source) {
			m_language = language;
			m_source = source;
			m_text = zoxGame::cTranslation->TranslateStringFromUTF8(source);
		}
		return m_text.c_str();
	}
	const char* Get(const zoxStr& text) { return Get(text.c_str()); }

private:
	zoxStr m_source;
	zoxStr m_text;
	int32_t m_language = -1;
};
