#pragma once
/*
  zoxConsole: the in-game console (drop-down text window, output ring, input
  line, history), one static object reached through zox::cConsole.

  What the engine asks of it: Init after the renderer is up; ProcessInput,
  offered every input event first (main thread, during event dispatch); Tick
  once per game tick on the game thread; Draw inside the engine's overlay
  pass; SaveHistoryBufferToFile during the shutdown.

  Until the console exists its calls are those of a console that is never
  shown and keeps no lines (zoxConsoleNull.cpp): it takes no input, ticks
  and draws nothing and has no history to save.
*/
struct inputEvent_s;

class zoxConsole {
public:
	void Init();
	// True when the console consumed the event.
	bool ProcessInput(const inputEvent_s* event);
	void Tick();
	void Draw();
	void SaveHistoryBufferToFile() const;
};

namespace zox {
extern zoxConsole* cConsole;
}
