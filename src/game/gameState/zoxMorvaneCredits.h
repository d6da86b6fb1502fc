#pragma once
/*
  zoxMorvaneCredits: the credits (state 7), rolling up the 640 x 480 screen
  over the darkened second title picture (covering the whole window, its
  aspect kept), with their music. They are
  reached with `showcredits` from the title screen (the title's credits
  disc runs it) and at the end of an attract-mode demo that asks for them.

  - The rows are the constant table kCredits (creditRow_s): headings in
    cyan, role and section titles in green, names in red, a few lines in
    yellow, and empty white spacer rows. Row i starts 18 units a row below
    the bottom (480 + 18 i) and every row moves up half a unit a tick,
    until it is parked at minus its text's height, above the top, where it
    is no longer drawn. The roll ends when the last row is parked, so its
    length follows from the table: (480 + 18 (rows - 1) + height) / 0.5
    ticks.
  - The screen fades in from black in a second; presses during it are
    neither taken nor used. Afterwards a key, mouse or controller button
    press asks to leave and is taken. At the roll's end or once asked to
    leave the screen fades to black in a second and the title screen
    follows.
  - Each visit starts the roll from the bottom again (Init runs for every
    new state object). The rows' positions are interpolated for display.

  Threads: game thread; ProcessInput on the main thread while the game
  thread is idle.
*/
#include "core/zoxInterpolant.h"
#include "game/framework/zoxGameState.h"
#include "math/zoxColor.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxFont;

// One row of the credits: its colour and text (empty for a spacer).
struct creditRow_s {
	zoxColor colour;
	const char* text;
};

class zoxMorvaneCredits : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxMorvaneCredits)

public:
	static constexpr const char* TITLE_PICTURE = "gfx/title2.png";
	static constexpr const char* FONT_FILE = "fonts/Infinium Guardian.ttf";
	static constexpr float FONT_SIZE = 15.0f;
	static constexpr unsigned MUSIC_TRACK = 14;
	static constexpr const char* REFUSED = "Must be at the titlescreen to access credits\n";
	// Said (with developer 1) the first tick a press to leave is seen.
	static constexpr const char* LEAVING = "zoxMorvaneCredits: asked to leave after %i ticks\n";
	// Said (with developer 1) once for each row of text, the tick it first
	// stands whole on the screen.
	static constexpr const char* IN_VIEW = "zoxMorvaneCredits: in view after %i ticks: %s\n";
	static constexpr float ROW_PITCH = 18.0f;
	static constexpr float ROLL_STEP = 0.5f;
	static constexpr float FADE_STEP = 1.0f / 60.0f;
	// The picture is drawn darkened.
	static constexpr zoxColor PICTURE_COLOUR{128, 128, 128, 255};

	static constexpr zoxColor HEADING{0, 255, 255, 255};
	static constexpr zoxColor ROLE{0, 255, 0, 255};
	static constexpr zoxColor NAME{255, 0, 0, 255};
	static constexpr zoxColor LINE{255, 255, 0, 255};
	static constexpr zoxColor SPACER{255, 255, 255, 255};

	static constexpr int32_t ROW_COUNT = 82;
	static const creditRow_s kCredits[ROW_COUNT];

	void Init() override;
	void Start() override;
	void Stop() override;
	void Tick() override;
	void Draw() override;
	bool ProcessInput(inputEvent_s* event) override;

	float Fade() const { return m_fFadeInAlpha; }
	bool Exiting() const { return m_bExit; }
	bool RollEnded() const;
	float RowPosition(int32_t row) const { return m_positions[row]; }
	// What the frame shows of the row's position (the interpolation
	// service blends it before drawing).
	zoxInterpolant<float>& RowInterpolant(int32_t row) { return m_interpolants[row]; }
	// Where the row stops: minus its text's height.
	float RowStop(int32_t row) const { return -m_heights[row]; }
	// For tests: the font the rows are measured and drawn with.
	void SetFont(zoxFont* font);

private:
	zoxTexturePtr m_pTitlePic;
	zoxFont* m_pFont = nullptr;
	float m_fFadeInAlpha = 1.0f;
	bool m_bExit = false;
	bool m_bExitSaid = false;
	bool m_bDone = false;
	int32_t m_iTicks = 0;
	// Per row: the live positions, their interpolants (registered from
	// Init to Stop) and the texts' heights in the font.
	float m_positions[ROW_COUNT] = {};
	zoxInterpolant<float> m_interpolants[ROW_COUNT];
	float m_heights[ROW_COUNT] = {};
	// The rows whose coming into view has been said this visit.
	bool m_inViewSaid[ROW_COUNT] = {};
};
