#pragma once
/*
  zoxMorvaneHudTopMsg: a player's messages at the top of the HUD, four lines
  shown in turn. Until the HUD draws its widgets this keeps the lines it was
  given (translated from UTF-8) with their colour and time, newest last, so
  the game's messages reach it exactly as they will be shown.

  A player points at its widget (null while it has none).

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "math/zoxColor.h"

#include <cstdint>

class zoxMorvaneHudTopMsg {
public:
	static constexpr int32_t LINE_COUNT = 4;

	struct line_s {
		zoxStr text;
		zoxColor colour;
		int32_t time = 0;
	};

	void AddMessage(const char* key, const zoxColor& colour, int32_t time);
	// A numbered message: the text key "$str_<n>".
	void AddMessage(int32_t message, const zoxColor& colour, int32_t time);

	int32_t LineCount() const { return m_iCount < LINE_COUNT ? m_iCount : LINE_COUNT; }
	// 0 is the oldest line still held.
	const line_s& Line(int32_t index) const;
	// Every message ever added.
	int32_t MessageCount() const { return m_iCount; }
	void Clear() { m_iCount = 0; }

private:
	line_s m_lines[LINE_COUNT];
	int32_t m_iCount = 0;
};
