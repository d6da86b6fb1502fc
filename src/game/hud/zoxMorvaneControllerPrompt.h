#pragma once
/*
  zoxMorvaneControllerPrompt: the full-screen overlay that pauses the game
  while a local player's game controller is missing and asks for one: a dark
  green box in the middle of the screen with the player's name and the
  lines of "$ui_controller". The first button pressed on any controller
  gives that controller to the missing player; on the next tick, with every
  needed controller present, the prompt closes and the game goes on.
  Plugging the controller back in alone does not close it.

  Slot 0 always needs a controller; slots 1-7 only while the sign-in
  service has a user there. Everything happens only when the input layer
  says controllers are required: the desktop input says no, so there the
  prompt never shows, never pauses and never takes an event.

  One static object, g_cControllerPrompt, made before the program's entry;
  it hooks "OnTick", "OnDraw", "OnGameStart" and "OnProcessInput" of the
  game's named events. Its font is taken at game start; before that its
  texts draw nothing and the box still draws.

  Threads: ticks and drawing on the game thread; OnProcessInput during the
  main thread's input dispatch while the game thread is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxFont;
struct inputEvent_s;

class zoxMorvaneControllerPrompt {
public:
	static constexpr const char* FONT_FILE = "fonts/Infinium Guardian.ttf";
	static constexpr float FONT_SIZE = 20.0f;
	static constexpr float TEXT_SCALE = 0.5f;
	static constexpr int32_t LOCAL_SLOTS = 8;

	struct box_s {
		float x = 0.0f;
		float y = 0.0f;
		float width = 0.0f;
		float height = 0.0f;
	};

	zoxMorvaneControllerPrompt();
	~zoxMorvaneControllerPrompt();
	zoxMorvaneControllerPrompt(const zoxMorvaneControllerPrompt&) = delete;
	zoxMorvaneControllerPrompt& operator=(const zoxMorvaneControllerPrompt&) = delete;
	// Subscribes to the game's events (once however often called): the program's prompt (the four
	// callbacks) by its library's registration call, an instance of a test's own by the test.
	void Subscribe();

	void OnGameStart();
	// Splits and measures the text once.
	void FirstTimeInit();
	void OnTick();
	void OnDraw();
	void OnProcessInput(inputEvent_s* event);

	bool m_bInitialised = false;
	bool m_bAllPresent = false;
	bool m_bAssigned = false;
	bool m_bShown = false;
	zoxFont* m_font = nullptr;
	zoxArray<zoxStr> m_lines;
	zoxArray<float> m_lineWidths;
	box_s m_box;
	float m_lineHeight = 0.0f;
	int32_t m_missingSlot = -1;

private:
	// The missing player's name, asked again only when the slot changes.
	zoxStr m_title;
	int32_t m_titleSlot = -1;
};

extern zoxMorvaneControllerPrompt g_cControllerPrompt;
