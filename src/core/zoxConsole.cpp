/*
 * Keeps the in-game console's output ring, input line and history, and turns input events into
 * edits, history steps and executed commands. Printed text passes from PrintFromPlatform to Print,
 * which cuts it into lines, and on to OutputTextLine, which stores and echoes each one under the
 * print lock. ProcessInput brings the modifier and held-key state up to date before it acts on a
 * key, and Tick later feeds a held key into the same ParseKey. Init must run before the history is
 * saved, because loading decides whether the file may be written over.
 */
#include "core/zoxConsole.h"
#include "core/zoxCoreRegister.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngine.h"
#include "framework/zoxFilePath.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformConsole.h"
#include "platform/zoxPlatformFile.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

zoxCvar con_alwaysShowConsole("con_alwaysShowConsole", CVF_BOOL | CVF_CONFIG, "0",
	"Keeps the console's latest lines on screen while the console is closed");
zoxCvar con_showfps("con_showfps", CVF_BOOL | CVF_CONFIG, "0", "Displays current FPS");
zoxCvar con_stickySpeed("con_stickySpeed", CVF_INT | CVF_CONFIG, "500",
	"Milliseconds a key is held in the console before it repeats");

namespace {

// One byte of every stored line is kept for the terminator, so 511 characters fit.
constexpr size_t MAX_LINE_CHARS = zoxConsole::LINE_SIZE - 1;

// Copies at most 511 characters and terminates.
void StoreLine(char (&line)[zoxConsole::LINE_SIZE], const char* text, size_t length) {
	const size_t count = std::min(length, MAX_LINE_CHARS);
	std::memcpy(line, text, count);
	line[count] = '\0';
}

// A null text stores an empty line. strnlen stops at 511, so a very long text is not scanned to
// its end just to be cut.
void StoreLine(char (&line)[zoxConsole::LINE_SIZE], const char* text) {
	StoreLine(line, text, text ? strnlen(text, MAX_LINE_CHARS) : 0);
}

// Constant-initialised, so the renderer's static construction can install the hooks before this
// file's own constructors have run, and they are not reset afterwards.
std::atomic<zoxFont* (*)(const char*, float, bool, int32_t)> s_allocateFont{nullptr};
std::atomic<float (*)(const zoxFont*, const char*, int32_t)> s_stringWidth{nullptr};
std::atomic<void (*)(zoxFont*, const zoxConsole::drawFrame_s&)> s_drawFrame{nullptr};

// Pairs the two strings by position: '2' is second in plain and gives '@', second in shifted. Both
// must keep the same length and order. A key in neither the strings nor a to z gives a space.
void BuildShiftTable(char (&table)[256]) {
	std::memset(table, ' ', sizeof(table));
	static constexpr const char* plain = "1234567890-=[]\\;',./`";
	static constexpr const char* shifted = "!@#$%^&*()_+{}|:\"<>?~";
	for (size_t i = 0; plain[i]; ++i) {
		table[static_cast<uint8_t>(plain[i])] = shifted[i];
	}
	for (char c = 'a'; c <= 'z'; ++c) {
		table[static_cast<uint8_t>(c)] = static_cast<char>(c - 'a' + 'A');
	}
}

zoxConsole consoleLocal;

// Prints reach the console from the core's registration until consoleLocal
// is destroyed: a print from another file's static constructor or
// destructor may come before or after.
std::atomic<bool> s_consoleAlive{false};
// Declared after consoleLocal, so it is destroyed first: the flag is already false when the
// console's own destructor runs, and PrintFromPlatform turns later prints away.
struct consoleLifetime_s {
	~consoleLifetime_s() { s_consoleAlive.store(false); }
} s_consoleLifetime;

void ClearCommand() {
	if (zox::cConsole) {
		zox::cConsole->Clear();
	}
}

void HelpCommand() {
	zox::cCommands->Execute("listcmds");
	zoxPlatform::Print("\n");
	zox::cCommands->Execute("listvars");
}

zoxCommandItem s_clearCommand("clear", &ClearCommand);
zoxCommandItem s_helpCommand("help", &HelpCommand);

// Without an input device no modifier counts as held.
bool CtrlDown(int32_t key) {
	return zoxPlatform::cInput && zoxPlatform::cInput->IsCtrlDown(key);
}

// Cut to 32 bits, so the value wraps after about 49.7 days; use it only for differences, as
// StickyKeyTick does.
uint32_t NowMilliseconds() {
	return zoxPlatform::cTimer ? static_cast<uint32_t>(zoxPlatform::cTimer->GetMilliseconds()) : 0u;
}

}

// An address constant, set before any constructor runs. The pointer being non-null therefore does
// not show that the console is constructed, which is why s_consoleAlive exists beside it.
zoxConsole* zox::cConsole = &consoleLocal;

void zoxCore::RegisterConsole() {
	s_consoleAlive.store(true);
}

// ---------------------------------------------------------------------------
// Construction and start-up

zoxConsole::zoxConsole()
	: m_uScroll(0), m_uLineCount(0), m_uHead(0), m_iHistoryCount(0), m_iHistoryPosition(-1), m_iCursor(0),
	  m_completions(64), m_uCompletionIndex(0), m_bShiftDown(false), m_bCapsLockOn(false), m_bIgnoreText(true),
	  m_iState(STATE_HIDDEN), m_iBlinkTime(0), m_bKeyHeld(false), m_bKeyRepeating(false), m_iRepeatKey(0),
	  m_dwPressTime(0), m_dwCursorVisible(1), m_pFont(nullptr) {
	// GetHistoryLine and SaveHistoryBufferToFile look at slots beyond m_iHistoryCount and rely on
	// unused ones being empty strings.
	std::memset(m_outputLines, 0, sizeof(m_outputLines));
	std::fill(std::begin(m_lineColours), std::end(m_lineColours), zoxColor::white);
	std::memset(m_historyLines, 0, sizeof(m_historyLines));
	// Keys typed before Init still shift sensibly.
	BuildShiftTable(m_shiftTable);
}

void zoxConsole::PrintFromPlatform(const zoxColor& colour, const char* text) {
	if (s_consoleAlive.load() && zox::cConsole) {
		zox::cConsole->Print(colour, text);
	}
}

void zoxConsole::SetDrawHooks(const drawHooks_s& hooks) {
	s_allocateFont.store(hooks.allocateFont);
	s_stringWidth.store(hooks.stringWidth);
	s_drawFrame.store(hooks.drawFrame);
}

zoxConsole::drawHooks_s zoxConsole::DrawHooks() {
	return {s_allocateFont.load(), s_stringWidth.load(), s_drawFrame.load()};
}

void zoxConsole::Init() {
	if (const auto allocate = s_allocateFont.load()) {
		m_pFont = allocate(FONT_FILE, FONT_SIZE, true, FONT_FILTER_MODE);
	}
	BuildShiftTable(m_shiftTable);
	LoadConsoleHistoryFile();
}

// ---------------------------------------------------------------------------
// Output ring

void zoxConsole::Print(const zoxColor& colour, const char* text) {
	// An empty text adds no line, while a lone line break adds one empty line. A break at the end
	// of a text closes its line without adding another: "a\nb\n" gives two lines.
	if (!text || !*text) {
		return;
	}
	// The lines of one text stay together in the ring whichever thread prints.
	zoxPlatformApp::printLock_t lock;
	const char* piece = text;
	while (*piece) {
		const char* lineBreak = std::strchr(piece, '\n');
		const size_t length = lineBreak ? static_cast<size_t>(lineBreak - piece) : std::strlen(piece);
		char line[LINE_SIZE];
		StoreLine(line, piece, length);
		OutputTextLine(colour, line);
		// A piece of 1200 characters becomes lines of 511, 511 and 178. One of exactly 511 takes
		// the other branch, so its line break is consumed with it and leaves no empty line behind.
		if (length > MAX_LINE_CHARS) {
			// The rest of an over-long piece starts the next line.
			piece += MAX_LINE_CHARS;
		} else {
			piece += length;
			if (*piece == '\n') {
				++piece;
			}
		}
	}
}

void zoxConsole::OutputTextLine(const zoxColor& colour, const char* text) {
	zoxPlatformApp::printLock_t lock;
	// Lowered to 1023 so that the increment below brings it back to 1024: the count stays there
	// once the ring is full, and each new line replaces the oldest.
	if (m_uLineCount >= MAX_LINES) {
		m_uLineCount = MAX_LINES - 1;
	}
	// The head wraps here, before a store, and not after the increment. Between calls it can
	// therefore be 1024, one past the last index; the newest line is at head - 1.
	if (m_uHead >= MAX_LINES) {
		m_uHead = 0;
	}
	StoreLine(m_outputLines[m_uHead], text);
	m_lineColours[m_uHead] = colour;
	// The echo uses the stored copy, which is at most 511 characters and so fits the stamped
	// buffer beside its date and time.
	const char* stored = m_outputLines[m_uHead];
	++m_uLineCount;
	++m_uHead;

	// A native console is standard output itself, where the application logs
	// every printed text already: the line would show twice.
	zoxPlatformConsole* console = zoxPlatform::cConsole;
	if (console && console->IsValid() && !console->IsNative()) {
		const std::time_t seconds = std::time(nullptr);
		std::tm local{};
		localtime_r(&seconds, &local);
		char stamped[64 + LINE_SIZE];
		const int length = std::snprintf(stamped, sizeof(stamped), "[%02i/%02i/%i %02i:%02i:%02i] %s\n",
			local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
			stored);
		if (length > 0) {
			// snprintf returns the length the full text would need, even when it cut the text, so
			// the count is limited to what the buffer holds without its terminator.
			console->Write(stamped, std::min(static_cast<size_t>(length), sizeof(stamped) - 1));
		}
	}
}

// Expects the caller to hold the print lock. The scroll position is left alone; Clear resets it
// itself.
void zoxConsole::ClearOutputLocked() {
	std::memset(m_outputLines, 0, sizeof(m_outputLines));
	std::fill(std::begin(m_lineColours), std::end(m_lineColours), zoxColor::white);
	m_uLineCount = 0;
	m_uHead = 0;
}

void zoxConsole::ClearOutput() {
	zoxPlatformApp::printLock_t lock;
	ClearOutputLocked();
}

void zoxConsole::Clear() {
	zoxPlatformApp::printLock_t lock;
	ClearOutputLocked();
	m_uScroll = 0;
	m_iCursor = 0;
	m_inputLine.Clear();
}

zoxStr zoxConsole::GetLine(uint32_t index) const {
	zoxPlatformApp::printLock_t lock;
	// The index is a place in the ring, not an age: once the ring has wrapped, index 0 is no
	// longer the oldest line.
	return index < MAX_LINES ? zoxStr(m_outputLines[index]) : zoxStr();
}

zoxColor zoxConsole::GetLineColour(uint32_t index) const {
	zoxPlatformApp::printLock_t lock;
	return index < MAX_LINES ? m_lineColours[index] : zoxColor::white;
}

uint32_t zoxConsole::GetLineCount() const {
	zoxPlatformApp::printLock_t lock;
	return m_uLineCount;
}

uint32_t zoxConsole::GetHead() const {
	zoxPlatformApp::printLock_t lock;
	return m_uHead;
}

uint32_t zoxConsole::GetScroll() const {
	zoxPlatformApp::printLock_t lock;
	return m_uScroll;
}

// The scroll counts lines back from the newest and stays between 0 and the number of stored lines.
void zoxConsole::LineScroll(bool back) {
	zoxPlatformApp::printLock_t lock;
	if (back) {
		if (m_uScroll < m_uLineCount) {
			++m_uScroll;
		}
	} else if (m_uScroll > 0) {
		--m_uScroll;
	}
}

// ---------------------------------------------------------------------------
// Input line

void zoxConsole::SetInputLine(const char* text) {
	m_inputLine = text ? text : "";
	m_iCursor = m_inputLine.Length();
}

// Inserts at the cursor but does not move it past the new text: each caller does that, by one for
// a typed character or to the line's end for a paste. The clamp keeps the insert position inside
// the line.
void zoxConsole::InsertText(const char* text) {
	m_iCursor = std::clamp(m_iCursor, 0, m_inputLine.Length());
	m_inputLine.Insert(text, m_iCursor);
}

void zoxConsole::BackSpace() {
	if (!m_inputLine.IsEmpty() && m_iCursor > 0) {
		m_inputLine.Erase(static_cast<size_t>(m_iCursor - 1), 1);
		--m_iCursor;
	}
}

void zoxConsole::DeleteChar() {
	if (m_iCursor >= 0 && m_iCursor < m_inputLine.Length()) {
		m_inputLine.Erase(static_cast<size_t>(m_iCursor), 1);
	}
}

void zoxConsole::MoveTypePos(bool right) {
	if (right) {
		if (m_iCursor < m_inputLine.Length()) {
			++m_iCursor;
		}
	} else if (m_iCursor > 0) {
		--m_iCursor;
	}
}

void zoxConsole::HandlePaste() {
	if (!zoxPlatform::cApp) {
		return;
	}
	const zoxStr clipboard = zoxPlatform::cApp->GetClipboardText();
	if (clipboard.IsEmpty()) {
		return;
	}
	InsertText(clipboard.c_str());
	m_iCursor = m_inputLine.Length();
}

// Serves both a fresh key press from ProcessInput and a held key from StickyKeyTick. Enter, Tab
// and the up and down arrows are handled in ProcessInput, so they have no case here and do not
// repeat.
void zoxConsole::ParseKey(int32_t key) {
	switch (key) {
	case KEY_BACKSPACE:
		BackSpace();
		return;
	case KEY_DELETE:
		DeleteChar();
		return;
	case KEY_HOME:
		m_iCursor = 0;
		return;
	case KEY_END:
		m_iCursor = m_inputLine.Length();
		return;
	case KEY_LEFT:
		MoveTypePos(false);
		return;
	case KEY_RIGHT:
		MoveTypePos(true);
		return;
	case KEY_PAGEUP:
		LineScroll(true);
		return;
	case KEY_PAGEDOWN:
		LineScroll(false);
		return;
	default:
		break;
	}
	// Without Ctrl the key goes on as a plain "v".
	if (key == KEY_PASTE && CtrlDown(key)) {
		HandlePaste();
		return;
	}
	// With native text input the characters arrive as TEXT_CHARACTER events, and inserting them
	// here too would type each one twice. The editing keys above still work and repeat.
	if (zoxPlatform::cInput && zoxPlatform::cInput->NativeTextInput()) {
		return;
	}
	// The range from space to 'z' also keeps key a valid index into m_shiftTable. A cursor at 510
	// still accepts one character, which makes 511, the longest line the ring and the history
	// store.
	if (key < 32 || key > 122 || m_iCursor > MAX_TYPED_CURSOR) {
		return;
	}
	// Caps lock affects letters only, and Shift reverses it: with caps lock on, 'a' gives 'A' and
	// Shift+'a' gives 'a', while '1' stays '1' until Shift makes it '!'.
	const bool capital = m_bCapsLockOn && key >= 'a' && key <= 'z';
	const char typed[2] = {capital != m_bShiftDown ? m_shiftTable[key] : static_cast<char>(key), '\0'};
	InsertText(typed);
	++m_iCursor;
}

// ---------------------------------------------------------------------------
// Events

void zoxConsole::CheckShift(const inputEvent_s* event) {
	zoxPlatformInput* input = zoxPlatform::cInput;
	m_bCapsLockOn = input && input->CapslockOn();
	m_bShiftDown = input && input->IsShiftDown(event->data1);
}

void zoxConsole::CheckStickyKeys(const inputEvent_s* event) {
	// Only key presses and releases take part: the data of other events
	// (stick positions, controller buttons, text) is no key to repeat.
	if (event->type != inputEvent_s::KEY_DOWN && event->type != inputEvent_s::KEY_UP) {
		return;
	}
	// A release always ends the repeat, whatever modifier is held by then.
	if (event->type == inputEvent_s::KEY_UP) {
		m_bKeyHeld = false;
		m_bKeyRepeating = false;
		m_dwPressTime = 0;
		return;
	}
	const int32_t key = event->data1;
	// Keys pressed with Shift or Ctrl, and Tab and Enter, start no repeat, so a held Ctrl+V pastes
	// once.
	if (m_bShiftDown || CtrlDown(key) || key == KEY_TAB || key == KEY_ENTER) {
		return;
	}
	// The latest key is the one repeated, but the delay runs from the first press: with a delay of
	// 500, 'a' down at 1000 and 'b' down at 1300 start repeating 'b' from 1500.
	m_iRepeatKey = key;
	if (!m_bKeyHeld) {
		m_bKeyHeld = true;
		m_dwPressTime = NowMilliseconds();
	}
}

bool zoxConsole::ProcessInput(const inputEvent_s* event) {
	if (!event) {
		return false;
	}
	switch (event->type) {
	case inputEvent_s::MOUSE_MOTION:
	case inputEvent_s::MOUSE_UP:
		return false;
	case inputEvent_s::MOUSE_DOWN:
		// The wheel scrolls only while the console is shown; otherwise the event is left to
		// others.
		if (m_iState != STATE_SHOWN) {
			return false;
		}
		if (event->data1 == MOUSE_WHEEL_UP) {
			LineScroll(true);
			return true;
		}
		if (event->data1 == MOUSE_WHEEL_DOWN) {
			LineScroll(false);
			return true;
		}
		return false;
	default:
		break;
	}

	CheckShift(event);
	CheckStickyKeys(event);

	if (m_iState != STATE_SHOWN) {
		// Armed on each of these events while hidden, the opening press included, so the character
		// that the backquote key produces does not land in the input line.
		m_bIgnoreText = true;
		if (event->type == inputEvent_s::KEY_DOWN && event->data1 == KEY_BACKQUOTE) {
			m_iState = STATE_SHOWN;
			m_iHistoryPosition = 0;
			return true;
		}
		return false;
	}

	if (event->type == inputEvent_s::TEXT_CHARACTER) {
		const char character = static_cast<char>(event->data1);
		// Only the opening key's own character is dropped: a player who types
		// on before letting go of that key loses nothing.
		if (m_bIgnoreText) {
			m_bIgnoreText = false;
			return false;
		}
		// A zero byte would end the line where the cursor stands.
		if (character == '\0' || m_iCursor > MAX_TYPED_CURSOR || CtrlDown(event->data1)) {
			return false;
		}
		const char typed[2] = {character, '\0'};
		InsertText(typed);
		++m_iCursor;
		return true;
	}

	// If the opening key sent no character, the next event of another kind, such as its release,
	// ends the wait, and the first character typed afterwards is kept.
	if (event->type != inputEvent_s::KEY_DOWN) {
		m_bIgnoreText = false;
		return false;
	}
	// Another key went down: the text that follows is that key's.
	m_bIgnoreText = false;

	switch (event->data1) {
	case KEY_BACKQUOTE:
		m_iState = STATE_HIDDEN;
		break;
	case KEY_ENTER:
		ParseInput();
		break;
	// These two cases are the arrow-key codes of zoxConsole (281 and 280), not the event types
	// inputEvent_s::KEY_UP and KEY_DOWN of the same name.
	case KEY_UP:
		GetHistory(false);
		break;
	case KEY_DOWN:
		GetHistory(true);
		break;
	case KEY_TAB:
		CompleteInput();
		break;
	default:
		ParseKey(event->data1);
		break;
	}
	// While shown, the console consumes every key press, even one that ParseKey ignores.
	return true;
}

void zoxConsole::ParseInput() {
	if (m_iCursor <= 0 || m_inputLine.IsEmpty()) {
		return;
	}
	// The command may change the input line (clear empties it), so it runs
	// from a copy, and the copy is what the history keeps.
	const zoxStr line(m_inputLine);
	// Echoed before it runs, so a command's output appears below it. OutputTextLine does not split
	// at line breaks, so the echo takes one ring line.
	OutputTextLine(ECHO_COLOUR, line.c_str());
	zox::cCommands->Execute(line.c_str(), 0);
	AddLineToHistory(line.c_str());
	{
		zoxPlatformApp::printLock_t lock;
		m_uScroll = 0;
	}
	m_iCursor = 0;
	m_inputLine.Clear();
	// From 0 the next up arrow wraps to the newest entry, the line just run.
	m_iHistoryPosition = 0;
}

// The first Tab gathers the matches and shows the first; further Tabs step through them while the
// line is unchanged, so three matches go 0, 1, 2, 0. Any edit makes the line differ from
// m_lastCompletion and starts a new search. Settings are asked before commands.
void zoxConsole::CompleteInput() {
	if (m_inputLine != m_lastCompletion) {
		m_completions.Empty();
		m_uCompletionIndex = 0;
		zox::cCvars->AutoComplete(m_inputLine.c_str(), m_completions);
		zox::cCommands->AutoComplete(m_inputLine.c_str(), m_completions);
		if (!m_completions.IsEmpty()) {
			SetInputLine(m_completions[0].c_str());
		}
	} else if (!m_completions.IsEmpty()) {
		m_uCompletionIndex = (m_uCompletionIndex + 1) % m_completions.Length();
		SetInputLine(m_completions[m_uCompletionIndex].c_str());
	}
	// Recorded even when nothing matched, so another Tab on the same text does not search again.
	m_lastCompletion = m_inputLine;
}

// ---------------------------------------------------------------------------
// Ticking

void zoxConsole::StickyKeyTick() {
	if (m_bKeyRepeating) {
		ParseKey(m_iRepeatKey);
		return;
	}
	if (!m_bKeyHeld) {
		return;
	}
	const int64_t delay = std::max<int64_t>(con_stickySpeed.GetInt(), 0);
	// The millisecond clock is kept in 32 bits: the difference wraps cleanly.
	const uint32_t elapsed = NowMilliseconds() - m_dwPressTime;
	if (static_cast<int64_t>(elapsed) >= delay) {
		m_bKeyRepeating = true;
	}
}

void zoxConsole::UpdateBlink() {
	const int64_t ticks = zox::cEngine ? zox::cEngine->m_iGameTick : 0;
	// Each tick counts as 20 milliseconds. Toggling at tick 1 (20) sets the mark to 370, which is
	// first passed at tick 19 (380), so the cursor changes every 18 ticks.
	const int64_t now = 20 * ticks;
	if (m_iBlinkTime < now) {
		m_dwCursorVisible ^= 1u;
		m_iBlinkTime = static_cast<int32_t>(now + 350);
	}
}

void zoxConsole::Tick() {
	// Neither the key repeat nor the blink advances while the console is hidden.
	if (m_iState != STATE_SHOWN) {
		return;
	}
	// Draw reads the input line and the blink on the main thread meanwhile.
	zoxPlatformApp::printLock_t lock;
	StickyKeyTick();
	UpdateBlink();
}

// ---------------------------------------------------------------------------
// History

void zoxConsole::AddLineToHistory(const char* text) {
	// Entries run from the oldest at 0 to the newest at count - 1. When all 16 slots are taken,
	// the last 15 move down by one, which drops the oldest and frees slot 15.
	if (m_iHistoryCount >= MAX_HISTORY) {
		std::memmove(m_historyLines[0], m_historyLines[1], sizeof(m_historyLines[0]) * (MAX_HISTORY - 1));
		m_iHistoryCount = MAX_HISTORY - 1;
	}
	StoreLine(m_historyLines[m_iHistoryCount], text);
	++m_iHistoryCount;
}

void zoxConsole::AddToHistory() {
	AddLineToHistory(m_inputLine.c_str());
}

const char* zoxConsole::GetHistoryLine(int32_t index) const {
	return index >= 0 && index < MAX_HISTORY ? m_historyLines[index] : "";
}

// Steps in a circle: with three entries, going back from 0 gives 2, 1, 0, and going forward gives
// 1, 2, 0. With no entries the position stays 0 and the input line becomes empty.
int32_t zoxConsole::GetHistory(bool forward) {
	if (forward) {
		++m_iHistoryPosition;
		if (m_iHistoryPosition >= m_iHistoryCount) {
			m_iHistoryPosition = 0;
		}
	} else if (m_iHistoryPosition <= 0) {
		m_iHistoryPosition = m_iHistoryCount >= 2 ? m_iHistoryCount - 1 : 0;
	} else {
		--m_iHistoryPosition;
	}
	// A position beyond the entries (after a shrinking load) reads the first.
	if (m_iHistoryPosition >= MAX_HISTORY) {
		m_iHistoryPosition = 0;
	}
	{
		zoxPlatformApp::printLock_t lock;
		m_uScroll = 0;
	}
	SetInputLine(m_historyLines[m_iHistoryPosition]);
	return m_inputLine.Length();
}

void zoxConsole::GetConsoleHistoryFilePath(zoxFilePath& path) const {
	const zoxStr folder = zoxPlatform::cApp ? zoxPlatform::cApp->GetUserAppDirectory(
												  zoxPlatformApp::USER_ORGANISATION, zoxPlatformApp::USER_APPLICATION)
											: zoxStr("./");
	path = zoxFilePath(folder, zoxStr(HISTORY_FILE));
}

void zoxConsole::ParseHistoryText(const char* text, size_t size, bool fromMiddle, zoxArray<zoxStr>& lines) {
	lines.Empty();
	size_t start = 0;
	bool skipping = fromMiddle;
	// Runs one step past the text, where a made-up line feed closes a last line that has no line
	// end; text[size] itself is not read.
	for (size_t i = 0; i <= size; ++i) {
		const bool end = i == size;
		const char c = end ? '\n' : text[i];
		if (c != '\n' && c != '\r' && c != 127) {
			continue;
		}
		// The "\r\n" that the save writes leaves an empty piece between its two bytes, which is
		// skipped here.
		if (i > start && !skipping) {
			char line[LINE_SIZE];
			StoreLine(line, text + start, i - start);
			if (line[0]) {
				if (lines.Length() >= static_cast<uint32_t>(MAX_HISTORY)) {
					lines.RemoveAt(0, 1);
				}
				lines.Add(zoxStr(line));
			}
		}
		// Only the first piece is dropped: from the middle, "ha\r\nmap x\r\n" gives just "map x".
		skipping = false;
		start = i + 1;
	}
}

void zoxConsole::LoadConsoleHistoryFile() {
	zoxFilePath path;
	GetConsoleHistoryFilePath(path);
	const zoxStr fullPath = path.GetFullPath();
	zoxFileHandle* file = zoxPlatform::cFile ? zoxPlatform::cFile->OpenRead(fullPath.c_str()) : nullptr;
	// A file that did not open and one whose size is unknown both give -1 and share the branch
	// below; deleting a null handle does nothing.
	const int64_t size = file ? file->Size() : -1;
	if (size < 0) {
		delete file;
		// No history yet is a first start, not a fault. Anything else there
		// (a file that does not open, a folder) is the player's: not saved over.
		const bool there = zoxPlatform::cFile && zoxPlatform::cFile->OpenError(fullPath.c_str()) != ENOENT;
		if (there) {
			zoxPlatform::Warn("zoxConsole::LoadConsoleHistoryFile: Unable to load %s; it is not saved over\n",
				fullPath.c_str());
			m_bHistoryUnread = true;
		}
		return;
	}
	// HISTORY_TAIL is 16384 bytes, so a file of 20000 is read from 3616. A file saved here holds
	// at most 16 lines of 513 bytes, 8208 in all, and is read whole.
	const int64_t start = size > HISTORY_TAIL ? size - HISTORY_TAIL : 0;
	std::string tail(static_cast<size_t>(size - start), '\0');
	// An empty file counts as read, so it may be saved over later.
	const bool read = file->Seek(start) && (tail.empty() || file->Read(tail.data(), static_cast<int64_t>(tail.size())));
	delete file;
	if (!read) {
		zoxPlatform::Warn("zoxConsole::LoadConsoleHistoryFile: Unable to load %s; it is not saved over\n",
			fullPath.c_str());
		m_bHistoryUnread = true;
		return;
	}
	m_inputLine.Clear();
	m_iCursor = 0;
	zoxArray<zoxStr> lines;
	ParseHistoryText(tail.data(), tail.size(), start > 0, lines);
	for (const zoxStr& line : lines) {
		AddLineToHistory(line.c_str());
	}
}

void zoxConsole::SaveHistoryBufferToFile() const {
	zoxFilePath path;
	GetConsoleHistoryFilePath(path);
	const zoxStr fullPath = path.GetFullPath();
	// Set when loading found a file it could not read; returning before OpenReplace leaves that
	// file untouched.
	if (m_bHistoryUnread) {
		return;
	}
	zoxFileHandle* file = zoxPlatform::cFile ? zoxPlatform::cFile->OpenReplace(fullPath.c_str()) : nullptr;
	if (!file) {
		zoxPlatform::Warn("zoxConsole::SaveHistoryBufferToFile: Unable to save %s\n", fullPath.c_str());
		return;
	}
	// Written oldest first, so that loading, which appends in file order, restores the same order.
	// Empty slots are left out.
	for (int32_t i = 0; i < MAX_HISTORY; ++i) {
		if (m_historyLines[i][0]) {
			file->Printf("%s\r\n", m_historyLines[i]);
		}
	}
	file->Finish();
	delete file;
}
