#pragma once
/*
  The title screen's menu without its drawing: a stack of six discs showing
  one disc menu (a constant table of six entries), the camera that flies
  between the room's fixed positions, the springs that open the stack, spin
  the discs and close it again, and the state word that says when menu
  input is taken.

  zoxTitleDiscStack is the whole run-time state; the title screen keeps one
  for the run (the disc menu, its history and the selection survive a
  return to the title later in the run). What it does to the world (sounds,
  console commands, opening a menu screen, laying out labels, random spin
  directions) goes through a zoxTitleEffects, so the menu flow is driven
  and checked without a window.

  Time is in game ticks (60 a second): a camera move lasts 60 ticks; a
  menu change runs opening, spinning and closing (about 85 ticks) and
  ignores navigation until it is idle again.

  Threads: game thread, and the main thread's input dispatch while the game
  thread is idle.
*/
#include "framework/zoxArray.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxBound;

// An eye and the point it looks at.
struct cameraPositionInfo_s {
	zoxVec3 eye;
	zoxVec3 look;
};

// The room's fixed camera positions.
extern const cameraPositionInfo_s kCameraStart;
extern const cameraPositionInfo_s kCameraCenter;
extern const cameraPositionInfo_s kCameraLeft;
extern const cameraPositionInfo_s kCameraRight;

// A damped spring chasing a target that itself walks to a limit.
struct titleSpring_s {
	float k = 0.0f;
	float gainPositive = 0.0f;
	float gainNegative = 0.0f;
	float velocity = 0.0f;
	float position = 0.0f;
	float target = 0.0f;
	float step = 0.0f;
	// The position it was set up from (kept for the record, unused by Step).
	float start = 0.0f;

	// One tick: the target steps towards limit (stopping on it), and the
	// position is pulled towards the old target plus restOffset.
	void Step(float limit, float restOffset);
};

// The camera's flight between two positions, aimed as a render view is.
struct zoxMorvaneCameraTitleInfo {
	zoxVec3 eye;
	zoxVec3 look;
	zoxVec3 startEye;
	zoxVec3 startLook;
	const cameraPositionInfo_s* destination = nullptr;
	float end = 1.0f;
	float progress = 0.0f;
	bool moving = false;

	// Placed at once, not moving.
	void SetCameraPosition(const cameraPositionInfo_s& position);
	// A 60-tick flight from where the camera is to position.
	void MoveTo(const cameraPositionInfo_s& position);
	// One tick of the flight: progress and the current eye and point.
	void Advance();

	// The share of the way covered at progress t: eases out, arriving slowly.
	static float Curve(float t, float end);
	// The render view's rotation looking from eye at look.
	static zoxQuat Aim(const zoxVec3& eye, const zoxVec3& look);
};

// A display screen swinging in at a side of the room: its pose (angle in
// degrees about the vertical axis, position) between rest and shown.
struct zoxMorvaneVDUInfo {
	float angle = 0.0f;
	zoxVec3 position;
	zoxVec3 restPosition;
	zoxVec3 shownPosition;
	float restAngle = 0.0f;
	float shownAngle = 0.0f;
	bool hidden = true;

	// Follows a tick of the camera's flight at progress: towards its shown
	// pose late in a flight to a menu screen, back to rest early in a
	// flight away from one.
	void UpdatePose(float progress, bool menuPending);
};

enum discKind_t : int32_t {
	DISC_OPEN_MENU = 0,
	DISC_FLY = 1,
	DISC_EMPTY = 2,
	DISC_HEADING = 3,
	DISC_BACK = 4,
	DISC_COMMAND = 5,
};

struct discMenuList_s;

struct discMenuEntry_s {
	const char* label;
	int32_t kind;
	const discMenuList_s* menu;           // DISC_OPEN_MENU
	const cameraPositionInfo_s* camera;   // DISC_FLY
	const char* menuClass;
	const char* command;
};

struct discMenuList_s {
	static constexpr int32_t DISC_COUNT = 6;
	discMenuEntry_s entries[DISC_COUNT];
	int32_t defaultEntry;
};

// The disc menus: constant tables the stack points at.
extern const discMenuList_s kMainMenuList;
extern const discMenuList_s kStartGameMenuList;
extern const discMenuList_s kSelectDifficultyMenuList;
extern const discMenuList_s kExtrasMenuList;
extern const discMenuList_s kExitGameMenuList;

// Sound effects of the title screen, by reference number.
enum titleSound_t : int32_t {
	TITLE_SOUND_MOVE = 43,
	TITLE_SOUND_START = 67,
	TITLE_SOUND_CHANGE = 71,
	TITLE_SOUND_FLY_OUT = 200,
	TITLE_SOUND_FLY_BACK = 201,
	TITLE_SOUND_ENTER = 202,
};

class zoxTitleEffects {
public:
	virtual void PlaySound(int32_t number) = 0;
	// "sounds/generic/compsel.wav" at half the sound volume.
	virtual void PlayChoice() = 0;
	virtual void Execute(const char* command) = 0;
	virtual void OpenMenu(const char* className) = 0;
	// The current disc menu's labels are laid out again.
	virtual void LayoutLabels() = 0;
	// Uniform in [-1, 1].
	virtual float Random() = 0;

protected:
	~zoxTitleEffects() = default;
};

class zoxTitleDiscStack {
public:
	// g_eventFlags bits.
	static constexpr uint8_t SPINNING = 1;
	static constexpr uint8_t OPENING = 2;
	static constexpr uint8_t CLOSING = 4;
	static constexpr uint8_t IDLE = 8;
	static constexpr uint8_t MENU_SHOWN = 16;
	static constexpr uint8_t SET_UP = 32;

	// Menu-input word bits the discs follow.
	static constexpr int32_t INPUT_UP = 1 << 0;
	static constexpr int32_t INPUT_DOWN = 1 << 2;
	static constexpr int32_t INPUT_SELECT = 1 << 4;
	static constexpr int32_t INPUT_BACK = 1 << 6;
	static constexpr int32_t INPUT_ACTIVATE = 1 << 7;

	explicit zoxTitleDiscStack(zoxTitleEffects& effects);

	// The first title start of a run: the camera flies in, the stack sits
	// closed and the main menu is shown.
	void FirstStart();
	// Every title start: idle (and set up), nothing pending, the VDUs hidden.
	void Restart();
	// A flight to a side of the room that opens className on arrival.
	void FlyToMenu(const cameraPositionInfo_s& side, const char* className);

	// One tick before the disc matrices: the camera's flight with the VDUs'
	// swing, the stack's tilt, and the menu screen opened on arrival or the
	// flight back once it has closed.
	void TickCamera(bool menuOpen);
	// One tick after the disc matrices: labels on a language change, the
	// menu swap, opening, spinning and closing.
	void AdvanceSequence(int32_t language);

	// Whether menu input is looked at (the camera rests, the stack is idle).
	bool AcceptsInput() const;
	// The disc navigation of the ORed menu-input words; true when consumed.
	bool Navigate(int32_t words);
	// Chooses entry index of the current disc menu; true when it deserves
	// the choice sound.
	bool DoDiscAction(int32_t index);
	// Back to the previous disc menu; false with no history.
	bool Back();
	// Each disc's place in the room (0 at the top), turned by its spin.
	void DiscMatrices(zoxMatrix (&out)[discMenuList_s::DISC_COUNT]) const;

	zoxTitleEffects& m_rEffects;
	zoxMorvaneCameraTitleInfo m_cCamera;
	zoxMorvaneVDUInfo m_rightVDU;
	zoxMorvaneVDUInfo m_leftVDU;
	titleSpring_s m_cTilt;
	titleSpring_s m_cBottom;
	titleSpring_s m_cDiscs[discMenuList_s::DISC_COUNT];
	uint8_t m_eventFlags = 0;
	const char* m_pendingMenuClass = nullptr;
	const discMenuList_s* m_currentMenu = nullptr;
	const discMenuList_s* m_pendingMenu = nullptr;
	zoxArray<const discMenuList_s*> m_cHistory{64};
	// The disc chosen in each menu of the history, lit again on the way back.
	zoxArray<int8_t> m_cHistoryRows{64};
	// The disc that asked for the pending menu.
	int8_t m_iChosenRow = -1;
	int8_t m_iSelected = -1;
	bool m_highlightedByMouse = false;
	int32_t m_labelLanguage = 0;

private:
	void StartMenuChange();
	void ShowVDU(const cameraPositionInfo_s& side);
	bool MoveSelection(int32_t direction);
};

// A stack piece's place in the room: translation, the stack's tilt, then
// the stack's offset.
zoxMatrix TitleStackMatrix(const zoxVec3& translation, float tilt);

// A g_language value as a language index: outside 0-4 counts as 0.
int32_t TitleLanguage(int32_t language);

// The disc of menu under a segment (from the near to the far plane through
// a screen position): each disc is the box bounds in its own space, placed
// by its matrix. The nearest disc met answers; -1 when none is met or the
// nearest is a heading or an empty slot (they hide what is behind them but
// cannot be chosen).
int32_t PickTitleDisc(const discMenuList_s& menu, const zoxMatrix (&discs)[discMenuList_s::DISC_COUNT],
	const zoxBound& bounds, const zoxVec3& from, const zoxVec3& to);

// A disc label's colour: headings a light red, the lit disc cyan, the
// others a pale cyan that reads on the dark discs while staying unlit.
zoxColor TitleLabelColour(int32_t kind, bool lit);
