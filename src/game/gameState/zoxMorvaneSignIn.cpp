#include "game/gameState/zoxMorvaneSignIn.h"

#include "core/zoxCommand.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngine.h"
#include "core/zoxInputAction.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxTranslation.h"
#include "game/gameState/zoxMorvaneFrontEnd.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/hud/zoxHudCanvas.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneSignIn, zoxGameState)

namespace {

constexpr const char* ENGINE_NAME = "Zox Engine";
constexpr int32_t ENGINE_VERSION_FIRST = 3;
constexpr int32_t ENGINE_VERSION_SECOND = 6;
constexpr const char* ENGINE_BRANCH = "Ombra";
constexpr const char* GAME_NAME = "Morvaneth";

// Positions in the 640 x 480 screen: the version lines end 48 units from the
// right edge, the engine's 48 units above the bottom, the prompt centred
// low. The fonts are sized for a screen twice as large and drawn at half.
constexpr float TEXT_SCALE = 0.5f;
constexpr float VERSION_RIGHT = zoxHudCanvas::WIDTH - 48.0f;
constexpr float VERSION_TOP = zoxHudCanvas::HEIGHT - 48.0f;
constexpr float PROMPT_X = zoxHudCanvas::WIDTH * 0.5f;
constexpr float PROMPT_Y = 416.0f;
constexpr float SHADOW_OFFSET = 1.0f;
constexpr zoxColor VERSION_ENGINE_COLOUR{255, 0, 0, 255};
constexpr zoxColor VERSION_GAME_COLOUR{255, 255, 0, 255};

// Console platforms (not the desktop) whose users bring their own settings.
constexpr int32_t CONSOLE_PLATFORMS = 8 | 16 | 32;

void SignOutCommand() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
		zoxPlatform::cApp->Printf("%s", zoxMorvaneSignIn::SIGNOUT_REFUSED);
		return;
	}
	zoxGame::cProfile->Save();
	zoxSocial::cSignIn->ResetUsers();
	game->SetPendingGameState(GAMESTATE_SIGNIN);
}

zoxCommandItem s_signInCommands[] = {
	{"signout", &SignOutCommand},
};

void RightAligned(zoxFont* font, const zoxStr& text, float y, const zoxColor& colour) {
	const float width = font ? font->StringWidth(text.c_str(), TEXT_SCALE * font->scale, 0) : 0.0f;
	zoxHudCanvas::Current().Text(font, text.c_str(), VERSION_RIGHT - width, y, TEXT_SCALE, false, colour, colour);
}

}

int32_t zoxMorvaneSignIn::PromptAlpha(int32_t ticks) {
	const float pulse = std::cos(static_cast<float>(ticks) / 10.0f) * 0.5f + 0.5f;
	return static_cast<int32_t>(255.0f - pulse * 255.0f);
}

zoxStr zoxMorvaneSignIn::EngineLine() {
	return zoxStr(zoxStr::Format("%s %i.%i (%s)", ENGINE_NAME, ENGINE_VERSION_FIRST, ENGINE_VERSION_SECOND, ENGINE_BRANCH));
}

zoxStr zoxMorvaneSignIn::GameLine() {
	return zoxStr(zoxStr::Format("%s %i.%i.%i", GAME_NAME, zoxSaveManagerLocal::GAME_VERSION_MAJOR,
		zoxSaveManagerLocal::GAME_VERSION_MINOR, zoxSaveManagerLocal::GAME_VERSION_BUILD));
}

void zoxMorvaneSignIn::Start() {
	gameSession_s& session = zoxGame::Session();
	zoxSocialSignIn* signIn = zoxSocial::cSignIn;
	if (!session.signInPrompt && signIn->StaticUsers() && signIn->IsUserSignedIn(0)) {
		// The start-up asked for a level, a demo, a connection or a server,
		// and the player is signed in already: nothing to wait for.
		m_bSignedIn = true;
		HandOver();
		return;
	}
	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->m_bWantGrab = false;
	}
	m_fFadeInAlpha = 1.0f;
	m_bTryStart = false;
	m_bSignedIn = false;
	m_fDelayWaitTime = 0.0f;
	m_iTicks = 0;
	m_bPromptSaid = false;
	m_iStartTicks = zoxMorvaneFrontEnd::EngineTick();
	constexpr rhiTexFilterMode_t FILTER = static_cast<rhiTexFilterMode_t>(1);
	m_pFont = zoxFont::AllocTrueType(FONT_FILE, FONT_SIZE, false, FILTER);
	m_pSmallFont = zoxFont::AllocTrueType(FONT_FILE, SMALL_FONT_SIZE, false, FILTER);
	m_pTitlePic = zoxMorvaneFrontEnd::LoadPicture(TITLE_PICTURE);
	zoxTranslation* translation = zoxGame::cTranslation;
	zoxDict arguments;
	arguments.Add("$button$", translation->TranslateString(KEY_TEXT));
	const zoxStr prompt = translation->TranslateStringWithArgs(PROMPT_TEXT, arguments);
	// The fonts draw Windows-1252; the translations are UTF-8.
	m_promptText = translation->TranslateStringFromUTF8(prompt.c_str());
	m_loadingText = translation->TranslateStringFromUTF8(LOADING_TEXT);
	m_engineLine = EngineLine();
	m_gameLine = GameLine();
	zoxMorvaneGame::PlayMusicTrack(MUSIC_TRACK);
}

void zoxMorvaneSignIn::Stop() {
	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->m_bWantGrab = true;
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
	// A profile that cannot be read leaves a new one's defaults. None at all
	// is a first start, not a fault: only a file that is there and holds no
	// profile is worth a warning.
	if (!zoxGame::cProfile->Load() && !zoxGame::cProfile->Status()) {
		zoxPlatform::cApp->Warning("%s", PROFILE_WARNING);
	}
}

void zoxMorvaneSignIn::HandOver() {
	if (m_bHandedOver) {
		return;
	}
	m_bHandedOver = true;
	gameSession_s& session = zoxGame::Session();
	zoxGame::cLocal->SetPendingGameState(session.stateAfterSignIn);
	// A later sign-in (a user change) waits for its press and leads to the
	// title screen.
	session.stateAfterSignIn = GAMESTATE_TITLESCREEN;
	session.signInPrompt = true;
}

void zoxMorvaneSignIn::PollSignIn() {
	zoxSocialSignIn* signIn = zoxSocial::cSignIn;
	signIn->Poll();
	bool storageKnown = false;
	bool storage = false;
	if (signIn->IsUserSignedIn(0)) {
		// The service answers whether the user's cloud storage is there
		// once it knows.
		storage = signIn->CloudStorageAvailable(0);
		storageKnown = true;
	}
	if (!storageKnown) {
		if (signIn->NeedUserReset()) {
			// The request failed: the prompt shows again.
			m_bTryStart = false;
		}
		return;
	}
	zoxGame::cLocal->InitLocalPlayers();
	m_bSignedIn = true;
	if ((zoxPlatform::cApp->GetPlatformType() & CONSOLE_PLATFORMS) == 0 || !storage) {
		return;
	}
	// The user's own settings come from the cloud: everything read before
	// was the machine's.
	zox::cActions->ClearAllBinds();
	zox::cCvars->ResetToDefaults();
	if (!zoxPlatform::cApp->ReadConfigFile(zoxPlatformApp::USER_CONFIG)) {
		const bool defaultRead = zoxPlatform::cApp->ReadConfigFile("default.cfg");
		zoxAssert(defaultRead && "bDefaultRead");
	}
}

void zoxMorvaneSignIn::TakePress() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if ((game->MenuWord(local) & (MENU_SELECT | zoxGameLocal::MENU_ACTIVATE)) == 0) {
			continue;
		}
		if (zoxPlatform::cInput) {
			zoxPlatform::cInput->SetController(0, local);
		}
		m_bTryStart = zoxSocial::cSignIn->RequestUserSignIn(0);
		return;
	}
}

void zoxMorvaneSignIn::Tick() {
	if (m_bHandedOver) {
		return;
	}
	if (m_bTryStart && !m_bSignedIn) {
		PollSignIn();
	}
	if (m_fDelayWaitTime < DELAY_LIMIT) {
		m_iTicks += 1;
		m_fDelayWaitTime = std::min(DELAY_LIMIT, static_cast<float>(m_iTicks) / static_cast<float>(TICKS_PER_SECOND));
	}
	if (m_fDelayWaitTime >= FADE_IN_DELAY && !m_bSignedIn) {
		m_fFadeInAlpha = zoxMorvaneFrontEnd::StepTowards(m_fFadeInAlpha, -FADE_IN_STEP, 0.0f);
	}
	if (m_fDelayWaitTime < PROMPT_DELAY) {
		return;
	}
	if (m_bSignedIn) {
		m_fFadeInAlpha = zoxMorvaneFrontEnd::StepTowards(m_fFadeInAlpha, FADE_OUT_STEP, 1.0f);
		if (m_fFadeInAlpha >= 1.0f) {
			HandOver();
		}
	} else if (!m_bTryStart) {
		TakePress();
	}
}

void zoxMorvaneSignIn::Draw() {
	if (m_bHandedOver) {
		return;
	}
	// A menu screen over this one (opened from the console or a binding)
	// stands on black, as over the title: the picture, the versions and the
	// prompt would show through its rows. The prompt's pulse starts afresh
	// once the screen is gone.
	if (zoxGame::cMenuManager->IsMenuOpen()) {
		m_iStartTicks = zoxMorvaneFrontEnd::EngineTick();
		return;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	zoxMorvaneFrontEnd::BeginScreen();
	zoxMorvaneFrontEnd::Picture(m_pTitlePic.Get(), zoxColor::white);
	RightAligned(m_pSmallFont, m_engineLine, VERSION_TOP, VERSION_ENGINE_COLOUR);
	const float lineStep = m_pSmallFont ? m_pSmallFont->StringHeight("", TEXT_SCALE * m_pSmallFont->scale, 0) : 0.0f;
	RightAligned(m_pSmallFont, m_gameLine, VERSION_TOP + lineStep, VERSION_GAME_COLOUR);
	if (!m_bSignedIn) {
		if (m_bTryStart) {
			canvas.ShadowedText(m_pFont, m_loadingText.c_str(), PROMPT_X, PROMPT_Y, TEXT_SCALE, true, SHADOW_OFFSET,
				SHADOW_OFFSET, zoxColor::white, zoxColor::white);
		} else if (m_fDelayWaitTime >= PROMPT_DELAY) {
			if (!m_bPromptSaid) {
				// Said for whoever waits for the prompt, with the developer
				// setting off too (as the title screen says it rests): a
				// press sent before it is passed over, one after it is taken.
				m_bPromptSaid = true;
				zoxPlatform::cApp->Printf(PROMPT_SHOWN, m_iTicks);
			}
			const int32_t alpha = PromptAlpha(zoxMorvaneFrontEnd::EngineTick() - m_iStartTicks);
			const zoxColor colour(32, 255, 255, static_cast<uint8_t>(alpha));
			canvas.ShadowedText(m_pFont, m_promptText.c_str(), PROMPT_X, PROMPT_Y, TEXT_SCALE, true, SHADOW_OFFSET,
				SHADOW_OFFSET, colour, colour);
		} else {
			m_iStartTicks = zoxMorvaneFrontEnd::EngineTick();
		}
	}
	zoxMorvaneFrontEnd::Overlay(m_fFadeInAlpha);
	zoxMorvaneFrontEnd::EndScreen();
}
