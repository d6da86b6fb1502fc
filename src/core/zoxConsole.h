#pragma once
/*
  zoxConsole: the in-game console, the engine's drop-down text window. One
  static object (consoleLocal) reached through zox::cConsole.

  - Output: a ring of 1024 coloured lines of at most 511 characters. Every
    print of the platform application lands here (PrintFromPlatform, the
    platform's console.print import); Print splits a text at line breaks,
    OutputTextLine stores one line at the head and echoes it, stamped with the
    local date and time, to the standard-output console.
  - Input: while shown the console takes the keyboard: an input line with
    cursor movement, deletion, clipboard paste (Ctrl+V), held-key repeat,
    Tab completion of console-variable and command names, and a history of
    the last 16 lines kept in "consoleHistory.txt" in the user folder. Enter
    echoes the line in light grey and executes it as console commands. The
    backquote key shows and hides it.
  - Drawing: a translucent panel over the top 11/16 of the window with the
    version lines, the prompt and the output rows. The console sits below the
    renderer, so it lays the frame out itself (BuildDrawFrame, BuildPanel)
    and hands it to the drawing hooks that the renderer installs; until they
    are installed there is no font and Draw draws nothing.

  Threads:
  - ProcessInput: main thread, during event dispatch while the game thread is
    idle. Tick: game thread. Draw: main thread, inside the engine's overlay
    render command, which may run while the game thread ticks.
  - Print and OutputTextLine: any thread. Every write of the output ring, and
    every read of it outside ProcessInput, happens under the print family's
    lock (zoxPlatformApp::LockPrint), so a line is never torn and the head
    never passes the ring. Tick's edits and Draw's reads of the input line,
    cursor and blink take the same lock, since the two run at once.
  - Init and SaveHistoryBufferToFile: main thread, at start-up and shutdown.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"

#include <cstdint>

struct inputEvent_s;
class zoxCvar;
class zoxFilePath;
class zoxFont;

class zoxConsole {
public:
	static constexpr uint32_t MAX_LINES = 1024;
	static constexpr uint32_t LINE_SIZE = 512;         // 511 characters and the terminator
	static constexpr int32_t MAX_HISTORY = 16;
	static constexpr int64_t HISTORY_TAIL = 2 * MAX_HISTORY * LINE_SIZE;
	// Typed characters stop going in once the cursor stands beyond this.
	static constexpr int32_t MAX_TYPED_CURSOR = 510;

	static constexpr int32_t STATE_SHOWN = 0;
	static constexpr int32_t STATE_HIDDEN = 1;

	// Engine key codes the console reacts to.
	static constexpr int32_t KEY_BACKSPACE = 8;
	static constexpr int32_t KEY_TAB = 9;
	static constexpr int32_t KEY_ENTER = 13;
	static constexpr int32_t KEY_BACKQUOTE = 96;
	static constexpr int32_t KEY_PASTE = 118;           // "v", with Ctrl
	static constexpr int32_t KEY_HOME = 273;
	static constexpr int32_t KEY_PAGEUP = 274;
	static constexpr int32_t KEY_DELETE = 275;
	static constexpr int32_t KEY_END = 276;
	static constexpr int32_t KEY_PAGEDOWN = 277;
	static constexpr int32_t KEY_RIGHT = 278;
	static constexpr int32_t KEY_LEFT = 279;
	static constexpr int32_t KEY_DOWN = 280;
	static constexpr int32_t KEY_UP = 281;
	static constexpr int32_t MOUSE_WHEEL_UP = 4;
	static constexpr int32_t MOUSE_WHEEL_DOWN = 5;

	static constexpr zoxColor ECHO_COLOUR{192, 192, 192, 255};
	static constexpr const char* HISTORY_FILE = "consoleHistory.txt";
	static constexpr const char* FONT_FILE = "fonts/FreeUniversal-Regular.ttf";
	static constexpr float FONT_SIZE = 16.0f;
	static constexpr int32_t FONT_FILTER_MODE = 2;      // nearest

	// ---------------------------------------------------------------------
	// Drawing, as laid out for the renderer.

	// One text to draw at (x, y) window pixels, y growing downwards.
	struct drawText_s {
		zoxStr text;
		float x;
		float y;
		zoxColor colour;
	};

	// What one Draw puts on the screen, in drawing order: the texts before
	// the panel (the frame rate), then the panel when drawPanel is set, then
	// the texts after it.
	struct drawFrame_s {
		float width = 0.0f;
		float height = 0.0f;
		bool drawPanel = false;
		uint32_t textsBeforePanel = 0;
		// The blinking cursor's index in texts; -1 while it is not drawn.
		int32_t cursorText = -1;
		zoxArray<drawText_s> texts;
		// The input line as the frame was built (its buffer kept for the next).
		zoxStr input;
	};

	// One vertex of the panel in the renderer's standard layout.
	struct panelVertex_s {
		float x;
		float y;
		float z;
		float u;
		float v;
		zoxColor colour;
	};
	static_assert(sizeof(panelVertex_s) == 24, "the panel uses the renderer's 24-byte vertex layout");
	static constexpr int32_t PANEL_VERTEX_COUNT = 12;
	static constexpr int32_t PANEL_INDEX_COUNT = 18;

	// Installed by the renderer (its static construction); null members are
	// skipped. allocateFont: the font of a TrueType file at a size, cached by
	// the renderer. stringWidth: pixels of the first count characters (all
	// when count <= 0). drawFrame: sets the screen projection and the blend
	// state, draws the panel from its buffers and every text in the font.
	struct drawHooks_s {
		zoxFont* (*allocateFont)(const char* path, float size, bool flag, int32_t filterMode);
		float (*stringWidth)(const zoxFont* font, const char* text, int32_t count);
		void (*drawFrame)(zoxFont* font, const drawFrame_s& frame);
	};
	static void SetDrawHooks(const drawHooks_s& hooks);
	static drawHooks_s DrawHooks();

	// Any thread. A print of the platform application into zox::cConsole;
	// nothing while the console object is not yet made or already gone.
	static void PrintFromPlatform(const zoxColor& colour, const char* text);

	// Top of the panel's lower edge: 11/16 of the window height.
	static float PanelHeight(float height) { return 0.6875f * height; }
	// The panel's 12 vertices and 18 indices for a window of width x height.
	static void BuildPanel(float width, float height, panelVertex_s (&vertices)[PANEL_VERTEX_COUNT],
		uint16_t (&indices)[PANEL_INDEX_COUNT]);

	zoxConsole();
	zoxConsole(const zoxConsole&) = delete;
	zoxConsole& operator=(const zoxConsole&) = delete;

	// Font, shift table, history file.
	void Init();
	// Any thread.
	void Print(const zoxColor& colour, const char* text);
	void OutputTextLine(const zoxColor& colour, const char* text);
	// True when the event was consumed.
	bool ProcessInput(const inputEvent_s* event);
	void Tick();
	void Draw();
	// Lays out what Draw would draw now for a window of width x height; a
	// frame built before is refilled in place.
	void BuildDrawFrame(float width, float height, drawFrame_s& frame);

	void SaveHistoryBufferToFile() const;
	// Reads the last HISTORY_TAIL bytes of the file only: the history keeps
	// 16 lines, and a runaway file must not hold up the start.
	void LoadConsoleHistoryFile();
	// The pure reader: the history lines of a text (line feeds, carriage
	// returns and DEL end lines; empty lines are skipped), at most the last
	// MAX_HISTORY, each cut to LINE_SIZE - 1 bytes. fromMiddle drops the
	// text up to its first line end, a line whose start was not read.
	static void ParseHistoryText(const char* text, size_t size, bool fromMiddle, zoxArray<zoxStr>& lines);
	void GetConsoleHistoryFilePath(zoxFilePath& path) const;
	// Adds the input line to the history.
	void AddToHistory();
	// The arrow-key step (forward as the down arrow); the new entry's length.
	int32_t GetHistory(bool forward);

	// What `clear` does: output and input line emptied.
	void Clear();
	// Every output line empty and white, line count and head 0.
	void ClearOutput();

	// Single editing steps, as the matching keys.
	void LineScroll(bool back);
	void BackSpace();
	void DeleteChar();
	void MoveTypePos(bool right);
	void ParseKey(int32_t key);
	void HandlePaste();
	void CheckShift(const inputEvent_s* event);
	void CheckStickyKeys(const inputEvent_s* event);
	void StickyKeyTick();
	void UpdateBlink();
	// The Enter step.
	void ParseInput();

	// Reads, for the statistics overlay, the renderer's text helpers and tests.
	zoxFont* GetFont() const { return m_pFont; }
	bool IsShown() const { return m_iState == STATE_SHOWN; }
	// A copy of the stored line at a ring index, taken under the print lock.
	zoxStr GetLine(uint32_t index) const;
	zoxColor GetLineColour(uint32_t index) const;
	uint32_t GetLineCount() const;
	uint32_t GetHead() const;
	uint32_t GetScroll() const;
	int32_t GetHistoryCount() const { return m_iHistoryCount; }
	int32_t GetHistoryPosition() const { return m_iHistoryPosition; }
	const char* GetHistoryLine(int32_t index) const;
	const zoxStr& GetInputLine() const { return m_inputLine; }
	int32_t GetCursor() const { return m_iCursor; }
	bool IsCursorVisible() const { return m_dwCursorVisible != 0; }
	char ShiftedKey(uint8_t key) const { return m_shiftTable[key]; }

private:
	// The history step of one line (cut to 511 characters).
	void AddLineToHistory(const char* text);
	void InsertText(const char* text);
	void CompleteInput();
	void SetInputLine(const char* text);
	void ClearOutputLocked();

	char m_outputLines[MAX_LINES][LINE_SIZE];
	uint32_t m_uScroll;
	uint32_t m_uLineCount;
	uint32_t m_uHead;
	zoxColor m_lineColours[MAX_LINES];
	int32_t m_iHistoryCount;
	int32_t m_iHistoryPosition;
	char m_historyLines[MAX_HISTORY][LINE_SIZE];
	zoxStr m_inputLine;
	int32_t m_iCursor;
	zoxArray<zoxStr> m_completions;
	uint32_t m_uCompletionIndex;
	zoxStr m_lastCompletion;
	bool m_bShiftDown;
	bool m_bCapsLockOn;
	bool m_bIgnoreText;
	int32_t m_iState;
	int32_t m_iBlinkTime;
	bool m_bKeyHeld;
	bool m_bKeyRepeating;
	// The history file is there and could not be read: it is never saved over.
	bool m_bHistoryUnread = false;
	int32_t m_iRepeatKey;
	uint32_t m_dwPressTime;
	uint32_t m_dwCursorVisible;
	zoxFont* m_pFont;
	// Draw's frame, reused so that drawing allocates nothing once warm.
	drawFrame_s m_drawFrame;
	char m_shiftTable[256];
};

// The console's settings.
extern zoxCvar con_alwaysShowConsole;
extern zoxCvar con_showfps;
extern zoxCvar con_stickySpeed;

namespace zox {
extern zoxConsole* cConsole;
}
