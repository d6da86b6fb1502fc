/*
 * Rolls a constant table of text rows up the screen, with the console command that asks for the
 * state. Init places the rows and registers their interpolants, and Start measures the rows, since
 * a row's stopping point depends on its text's height in the font. From then on Tick moves the
 * positions and Draw shows their interpolated values. ProcessInput only raises a flag; Tick acts
 * on it, so the fade and the change of state are driven from one place. The fade value ties them
 * together: it gates input, darkens the picture and decides when the title screen is asked for.
 */
#include "game/gameState/zoxMorvaneCredits.h"

#include "audio/zoxMusic.h"
#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxMorvaneFrontEnd.h"
#include "game/hud/zoxHudCanvas.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"

#include <algorithm>
#include <iterator>

ZOX_IMPLEMENT_CLASS(zoxMorvaneCredits, zoxGameState)

namespace {

// Only asks for the state; the change itself is made later by the game. The null test comes first
// because the command can be typed when no game exists.
void ShowCreditsCommand() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
		zoxPlatform::cApp->Printf("%s", zoxMorvaneCredits::REFUSED);
		return;
	}
	game->SetPendingGameState(GAMESTATE_CREDITS);
}

zoxCommandItem s_creditsCommands[] = {
	{"showcredits", &ShowCreditsCommand},
};

// A row's kind is kept only as its colour: these helpers pair one with a text at compile time, and
// nothing later tells a heading from a name.
constexpr creditRow_s Heading(const char* text) {
	return {zoxMorvaneCredits::HEADING, text};
}
constexpr creditRow_s Role(const char* text) {
	return {zoxMorvaneCredits::ROLE, text};
}
constexpr creditRow_s Name(const char* text) {
	return {zoxMorvaneCredits::NAME, text};
}
constexpr creditRow_s Line(const char* text) {
	return {zoxMorvaneCredits::LINE, text};
}
// The text is empty, not null, because Tick and Draw read its first character to skip spacers. For
// the same reason ROW_COUNT must match the table: a missing row would have a null text.
constexpr creditRow_s Spacer() {
	return {zoxMorvaneCredits::SPACER, ""};
}

}

// Who made the game and its engine, and what they are built on: the
// libraries, fonts and tools of the Debian packages the build uses.
const creditRow_s zoxMorvaneCredits::kCredits[ROW_COUNT] = {
	Heading("MORVANETH"),
	Line("A Quorrin Studios game"),
	Spacer(),
	Spacer(),
	Heading("THE GAME"),
	Spacer(),
	Role("Game design and programming"),
	Name("The Morvaneth team"),
	Spacer(),
	Role("Levels"),
	Name("Deep Shaft"),
	Name("Ironworks"),
	Name("Floodgate"),
	Name("Cinderhold"),
	Name("Reactor"),
	Name("Crystal Vault"),
	Name("Test Site Alpha"),
	Name("Crossfire"),
	Name("Undertow"),
	Name("Spire"),
	Name("built with the project's level tool"),
	Spacer(),
	Role("Models and pictures"),
	Name("made from recipes by the project's model tool"),
	Spacer(),
	Role("Music and movies"),
	Name("made by the project's own generators"),
	Spacer(),
	Role("Voices"),
	Name("spoken by eSpeak NG"),
	Spacer(),
	Role("Texts"),
	Name("English, French, German, Italian and Spanish"),
	Spacer(),
	Spacer(),
	Heading("ZOX ENGINE 3.6 (OMBRA)"),
	Spacer(),
	Role("Engine, renderer, sound and networking"),
	Name("The Zox Engine team"),
	Spacer(),
	Role("User interface toolkit"),
	Name("The Zox Engine team"),
	Spacer(),
	Role("Level, model, movie and music tools"),
	Name("The Zox Engine team"),
	Spacer(),
	Spacer(),
	Heading("BUILT ON DEBIAN"),
	Spacer(),
	Role("Libraries"),
	Name("SDL 2"),
	Name("OpenAL Soft"),
	Name("Mesa"),
	Name("zlib"),
	Name("libdeflate"),
	Name("libpng"),
	Name("libjpeg-turbo"),
	Name("FreeType"),
	Name("Ogg Vorbis"),
	Name("FLAC"),
	Name("Theora"),
	Name("AngelScript"),
	Name("mcpp"),
	Name("moodycamel::ConcurrentQueue"),
	Spacer(),
	Role("Fonts"),
	Name("DejaVu"),
	Name("Bitstream Vera"),
	Spacer(),
	Role("Speech"),
	Name("eSpeak NG"),
	Spacer(),
	Role("Tools"),
	Name("GCC and Clang"),
	Name("CMake and Ninja"),
	Name("ccache"),
	Name("Git"),
	Name("GoogleTest and Google Benchmark"),
	Name("Xvfb"),
	Spacer(),
	Spacer(),
	Line("Thank you for playing"),
};

// Without a font every height is 0, so the rows park at the top edge itself.
void zoxMorvaneCredits::SetFont(zoxFont* font) {
	m_pFont = font;
	for (int32_t row = 0; row < ROW_COUNT; ++row) {
		// A row stops once its text has passed the top.
		m_heights[row] = font ? font->StringHeight(kCredits[row].text, 1.0f, 0) : 0.0f;
	}
}

// Tick clamps a row to exactly its stop, so the comparison is met by equality once the last row is
// parked.
bool zoxMorvaneCredits::RollEnded() const {
	return m_positions[ROW_COUNT - 1] <= RowStop(ROW_COUNT - 1);
}

void zoxMorvaneCredits::Init() {
	for (int32_t row = 0; row < ROW_COUNT; ++row) {
		// The last row, 81, starts at 480 + 18 * 81 = 1938; with a text 16 high it needs (1938 +
		// 16) / 0.5 = 3908 ticks to park.
		m_positions[row] = zoxHudCanvas::HEIGHT + ROW_PITCH * static_cast<float>(row);
		m_interpolants[row].Register(&m_positions[row]);
	}
}

// Resets the fade, flags and tick count but not the positions, which Init has set.
void zoxMorvaneCredits::Start() {
	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->m_bWantGrab = false;
	}
	m_fFadeInAlpha = 1.0f;
	m_bExit = false;
	m_bExitSaid = false;
	m_bDone = false;
	m_iTicks = 0;
	std::fill(std::begin(m_inViewSaid), std::end(m_inViewSaid), false);
	SetFont(zoxFont::AllocTrueType(FONT_FILE, FONT_SIZE, false, static_cast<rhiTexFilterMode_t>(1)));
	m_pTitlePic = zoxMorvaneFrontEnd::LoadPicture(TITLE_PICTURE);
	zoxMorvaneGame::PlayMusicTrack(MUSIC_TRACK);
}

void zoxMorvaneCredits::Stop() {
	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->m_bWantGrab = true;
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
	zox::cMusic->Stop();
	// The interpolants were given addresses inside this object, so they must be unregistered
	// before it goes.
	for (zoxInterpolant<float>& interpolant : m_interpolants) {
		interpolant.Unregister();
	}
}

void zoxMorvaneCredits::Tick() {
	// After the title screen has been asked for, further ticks change nothing, so the request is
	// made once.
	if (m_bDone) {
		return;
	}
	m_iTicks += 1;
	if (m_bExit && !m_bExitSaid) {
		// Said for whoever waits for the way out.
		m_bExitSaid = true;
		zoxPlatform::cApp->DPrintf(LEAVING, m_iTicks);
	}
	for (int32_t row = 0; row < ROW_COUNT; ++row) {
		// A row 16 high starting at 480 stands whole at 464, after 32 ticks.
		m_positions[row] = std::max(m_positions[row] - ROLL_STEP, RowStop(row));
		// Said for whoever waits to see a row of the roll whole.
		if (!m_inViewSaid[row] && kCredits[row].text[0] != '\0' &&
			m_positions[row] + m_heights[row] <= zoxHudCanvas::HEIGHT) {
			m_inViewSaid[row] = true;
			zoxPlatform::cApp->DPrintf(IN_VIEW, m_iTicks, kCredits[row].text);
		}
	}
	// Leaving early and reaching the end share this fade; the rows keep rolling beneath it.
	if (RollEnded() || m_bExit) {
		m_fFadeInAlpha = zoxMorvaneFrontEnd::StepTowards(m_fFadeInAlpha, FADE_STEP, 1.0f);
		if (m_fFadeInAlpha >= 1.0f) {
			m_bDone = true;
			zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN);
		}
	} else {
		const float before = m_fFadeInAlpha;
		m_fFadeInAlpha = zoxMorvaneFrontEnd::StepTowards(m_fFadeInAlpha, -FADE_STEP, 0.0f);
		if (before > 0.0f && m_fFadeInAlpha <= 0.0f) {
			// Said for whoever waits to see the credits whole.
			zoxPlatform::cApp->DPrintf("zoxMorvaneCredits: faded in after %i ticks\n", m_iTicks);
		}
	}
}

// The fade test also covers the fade to black: once Tick has begun it, further presses are not
// taken.
bool zoxMorvaneCredits::ProcessInput(inputEvent_s* event) {
	// Presses while the screen fades in are left for others.
	if (!event || m_fFadeInAlpha > 0.0f) {
		return false;
	}
	switch (event->type) {
	case inputEvent_s::KEY_DOWN:
	case inputEvent_s::MOUSE_DOWN:
	case inputEvent_s::CONTROLLER_DOWN:
		m_bExit = true;
		return true;
	default:
		return false;
	}
}

void zoxMorvaneCredits::Draw() {
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	zoxMorvaneFrontEnd::BeginScreen();
	// Over the whole window, as the sign-in screen's: the 640 x 480 space
	// alone left black bands in windows of another shape.
	zoxMorvaneFrontEnd::Picture(m_pTitlePic.Get(), PICTURE_COLOUR);
	constexpr float CENTRE = zoxHudCanvas::WIDTH * 0.5f;
	constexpr float SHADOW_OFFSET = 1.0f;
	for (int32_t row = 0; row < ROW_COUNT; ++row) {
		const float y = m_interpolants[row].GetValue();
		// Skips rows still below the screen, parked rows and spacers.
		if (y >= zoxHudCanvas::HEIGHT || y <= RowStop(row) || kCredits[row].text[0] == '\0') {
			continue;
		}
		const zoxColor& colour = kCredits[row].colour;
		canvas.ShadowedText(m_pFont, kCredits[row].text, CENTRE, y, 1.0f, true, SHADOW_OFFSET, SHADOW_OFFSET, colour,
			colour);
	}
	// Drawn after the rows so that the fade covers the text as well as the picture.
	zoxMorvaneFrontEnd::Overlay(m_fFadeInAlpha);
	zoxMorvaneFrontEnd::EndScreen();
}
