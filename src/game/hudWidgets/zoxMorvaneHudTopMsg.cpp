/*
 * Keeps the newest four messages in a ring: the running count picks the slot to overwrite, and
 * Line turns an age into a slot.
 */
#include "game/hudWidgets/zoxMorvaneHudTopMsg.h"

#include "framework/zoxAssert.h"
#include "game/zoxTranslation.h"

#include <cstdio>

void zoxMorvaneHudTopMsg::AddMessage(const char* key, const zoxColor& colour, int32_t time) {
	line_s& line = m_lines[m_iCount % LINE_COUNT];
	line.text = zoxGame::cTranslation->TranslateStringFromUTF8(key);
	line.colour = colour;
	line.time = time;
	m_iCount += 1;
}

void zoxMorvaneHudTopMsg::AddMessage(int32_t message, const zoxColor& colour, int32_t time) {
	char key[32];
	std::snprintf(key, sizeof(key), "$str_%d", message);
	AddMessage(key, colour, time);
}

const zoxMorvaneHudTopMsg::line_s& zoxMorvaneHudTopMsg::Line(int32_t index) const {
	zoxAssert(index >= 0 && index < LineCount());
	// After six messages first is 2, so Line(0) reads slot 2 and Line(3) slot 1, the newest.
	const int32_t first = m_iCount > LINE_COUNT ? m_iCount - LINE_COUNT : 0;
	const int32_t clamped = index < 0 ? 0 : (index >= LINE_COUNT ? LINE_COUNT - 1 : index);
	return m_lines[(first + clamped) % LINE_COUNT];
}
