#pragma once
/*
  zoxMorvaneSignIn: the press-a-button screen the game opens with (state 6).
  It shows the title picture with the engine's and the game's versions,
  fades the picture in during its second second and, from 2.5 seconds on,
  pulses the prompt ("$title_signinprompt" with the key of
  "$title_signinkey"). The first local client (lowest number in a tick)
  whose menu_select or menu_activate comes in then becomes local player
  0's controller, and local user 0 is signed in through the sign-in
  service. Once signed in the screen fades to black in a quarter of a
  second and hands over: to the title screen, or to what the start-up
  asked for before the screen opened. Leaving it reads the player's
  profile (a profile file that is there but cannot be read leaves a new
  one's defaults and says so; no file at all is a first start, said
  nothing about).

  A start-up that already asked for something to do (a level or demo from
  its scripts, a connection or a server) goes straight on when the sign-in
  service keeps its user signed in from the start, as on the desktop: no
  press is waited for.

  - While a request is under way the sign-in service is polled: a user
    signed in (and whose cloud storage is known) counts as signed in and
    the local players are set up again; on a console platform with cloud
    storage the settings and bindings are read again from the user's
    configuration. A service that asks for a user reset ends the request,
    and the prompt shows again.
  - `signout` (title screen only) saves the profile, resets the service's
    users and comes back here.
  - A missing title picture leaves the screen black behind the texts.
  - A menu screen over it (from the console or a binding) stands on black:
    nothing of the screen is drawn while one is open.

  Threads: game thread (the console command runs where the console runs it).
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxGameState.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxFont;

class zoxMorvaneSignIn : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxMorvaneSignIn)

public:
	static constexpr const char* TITLE_PICTURE = "gfx/title.png";
	static constexpr const char* FONT_FILE = "fonts/Infinium Guardian.ttf";
	static constexpr float FONT_SIZE = 30.4f;
	static constexpr float SMALL_FONT_SIZE = 14.0f;
	static constexpr unsigned MUSIC_TRACK = 18;
	static constexpr const char* KEY_TEXT = "$title_signinkey";
	static constexpr const char* PROMPT_TEXT = "$title_signinprompt";
	static constexpr const char* LOADING_TEXT = "$title_loadingprofile";
	static constexpr const char* PROFILE_WARNING = "zoxMorvaneSignIn::Stop: Unable to load game profile file\n";
	static constexpr const char* SIGNOUT_REFUSED = "Must be at the titlescreen to sign out\n";
	// Said the first time the prompt is drawn.
	static constexpr const char* PROMPT_SHOWN = "zoxMorvaneSignIn: the prompt shows after %i ticks\n";

	// Ticks per second of the waits below.
	static constexpr int32_t TICKS_PER_SECOND = 60;
	// The wait counts up to this many seconds.
	static constexpr float DELAY_LIMIT = 3.0f;
	// The picture fades in from this second on.
	static constexpr float FADE_IN_DELAY = 1.0f;
	// Presses count, and the prompt shows, from this second on.
	static constexpr float PROMPT_DELAY = 2.5f;
	static constexpr float FADE_IN_STEP = 1.0f / 60.0f;
	static constexpr float FADE_OUT_STEP = 1.0f / 15.0f;
	// The menu words' bits that sign in.
	static constexpr int32_t MENU_SELECT = 1 << 4;

	void Start() override;
	void Stop() override;
	void Tick() override;
	void Draw() override;

	float Fade() const { return m_fFadeInAlpha; }
	float Delay() const { return m_fDelayWaitTime; }
	bool SignedIn() const { return m_bSignedIn; }
	bool RequestUnderWay() const { return m_bTryStart; }
	const zoxStr& PromptText() const { return m_promptText; }
	// Whether Draw shows the prompt now.
	bool PromptShowing() const { return !m_bSignedIn && !m_bTryStart && m_fDelayWaitTime >= PROMPT_DELAY; }

	// The prompt's opacity (0 to 255) ticks after it first showed: a pulse
	// of about a second, starting transparent.
	static int32_t PromptAlpha(int32_t ticks);
	// "Zox Engine 3.6 (Ombra)" and "Morvaneth 1.4.1".
	static zoxStr EngineLine();
	static zoxStr GameLine();

private:
	void PollSignIn();
	void TakePress();
	void HandOver();

	zoxTexturePtr m_pTitlePic;
	zoxFont* m_pFont = nullptr;
	zoxFont* m_pSmallFont = nullptr;
	zoxStr m_promptText;
	zoxStr m_loadingText;
	// Made once: a frame allocates nothing.
	zoxStr m_engineLine;
	zoxStr m_gameLine;
	float m_fFadeInAlpha = 1.0f;
	float m_fDelayWaitTime = 0.0f;
	// Ticks since Start: the wait is counted in them, free of rounding.
	int32_t m_iTicks = 0;
	// The engine's tick when the prompt began to show.
	int32_t m_iStartTicks = 0;
	bool m_bTryStart = false;
	bool m_bSignedIn = false;
	bool m_bPromptSaid = false;
	bool m_bHandedOver = false;
};
