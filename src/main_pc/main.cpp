// The program's entry: each library's registration call, lowest first (what
// a library installs for those below it or behind an interface; nothing is
// installed before main), made by the list the build writes from the
// libraries the program links (zox::RegisterLinked, the one every test, tool
// and benchmark calls), and a check that no slot was left empty; then the
// online services (a service that does not
// start leaves the game without one, never stops it), then the application's
// main routine, which starts the engine and runs the frame loop (it does not
// return). An exception that escapes ends the program through the
// application's fatal error.
#include "engine/zoxEngineRegister.h"
#include "core/zoxCommandLine.h"
#include "framework/zoxRegisterLinked.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "platform/zoxPlatformApp.h"
#include "social/online/zoxOnline.h"
#include "social/zoxSocialManager.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
	// Asked what it takes, the program says so and starts nothing.
	if (zoxCommandLine::AsksForHelp(argc, argv)) {
		std::fputs(zoxCommandLine::HelpText(), stdout);
		return 0;
	}
	zox::RegisterLinked();
	const char* empty = zoxEngineLoop::EmptySlot();
	if (!empty) {
		empty = zoxMorvane::EmptySlot();
	}
	if (empty) {
		std::fprintf(stderr, "Start-up: %s is empty: a registration call is missing\n", empty);
		return 1;
	}
	try {
		// No setting exists yet: the environment chooses the online service.
		zoxOnline::SelectFromEnvironment();
		zoxSocial::cManager->Init();
		zoxPlatform::cApp->Main(argc, argv);
	} catch (const std::exception& exception) {
		zoxPlatform::cApp->Error("Standard exception caught in main: %s\n", exception.what());
	} catch (...) {
		zoxPlatform::cApp->Error("Unknown exception caught in main\n");
	}
	return 0;
}
