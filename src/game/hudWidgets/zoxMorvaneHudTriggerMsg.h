#pragma once
/*
  zoxMorvaneHudTriggerMsg: a player's lower message box, where the level's
  text messages show for a fixed time. Until the HUD draws its widgets this
  keeps the last message it was given (already in the fonts' 8-bit text,
  placeholders filled) and counts the messages, so the level's messages
  reach it exactly as they will be shown.

  A player points at its widget (null while it has none).

  Threads: game thread.
*/
#include "framework/zoxStr.h"

#include <cstdint>

class zoxMorvaneHudTriggerMsg {
public:
	void SetMessage(const char* text) {
		m_message = text ? text : "";
		m_iCount += 1;
	}

	const zoxStr& Message() const { return m_message; }
	// Every message ever set.
	int32_t MessageCount() const { return m_iCount; }

private:
	zoxStr m_message;
	int32_t m_iCount = 0;
};
