/*
 * Declares the input actions on "OnGameInit" and plays the start-up movies on "OnGameStart", both
 * hooked to the game's delegate by the constructor of a static object.
 */
#include "game/zoxMorvaneGameInit.h"

#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "framework/zoxDelegate.h"
#include "game/zoxGameLocal.h"
#include "renderer/zoxMoviePlayer.h"

zoxCvar g_showintromovie("g_showintromovie", CVF_BOOL | CVF_CONFIG, "1", "Play intro movies on startup");

// A name's position is the action number handed to AddAction, so inserting or reordering names
// renumbers those after it: "forward" is action 2.
const char* const zoxMorvaneGameInit::actionNames[ACTION_COUNT] = {
	"fireprimary",
	"firesecondary",
	"forward",
	"backward",
	"strafeleft",
	"straferight",
	"moveup",
	"movedown",
	"nitro",
	"rollleft",
	"rollright",
	"headlights",
	"primaryselect",
	"secondaryselect",
	"rearview",
};

const char* const zoxMorvaneGameInit::introMovies[INTRO_MOVIE_COUNT] = {
	"movies/Quorrin.avi",
	"movies/intro.avi",
};

namespace {

zoxMorvaneGameInit s_gameInit;

struct install_t {
	install_t() {
		// Runs during static initialisation, so Delegate() must be usable by then, before main
		// starts.
		zoxGameLocal::Delegate().Register("OnGameInit", &s_gameInit, &zoxMorvaneGameInit::OnGameInit);
		zoxGameLocal::Delegate().Register("OnGameStart", &s_gameInit, &zoxMorvaneGameInit::OnGameStart);
	}
} s_install;

}

void zoxMorvaneGameInit::OnGameInit() {
	for (int32_t action = 0; action < ACTION_COUNT; ++action) {
		zox::cActions->AddAction(static_cast<unsigned char>(action), actionNames[action]);
	}
}

void zoxMorvaneGameInit::OnGameStart() {
	if (!g_showintromovie.GetBool() || !zox::cMoviePlayer) {
		return;
	}
	// Each call returns when its movie has ended or was skipped.
	for (const char* movie : introMovies) {
		zox::cMoviePlayer->StartVideoStream(movie);
	}
}
