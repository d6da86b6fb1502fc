// Feeds arbitrary bytes to the game controller mapping reader as a
// "gameControllerDB.txt" from a mod or a hand edit, as the input service
// hands the file over at start (SDL's mapping reader, the joystick and
// controller subsystems up, no device). Mappings pile up in SDL across
// inputs, so the subsystems start again every few thousand inputs.
#include "platform/sdl/zoxPlatformInputSDL.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ControllerDBFuzz {

namespace {

bool StartSubsystems() {
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	return SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// Mappings are read with or without the subsystems (a machine without
	// joystick support still reads the file).
	static bool ready = StartSubsystems();
	static uint32_t runs = 0;
	zoxPlatformInputSDL::AddControllerMappings(data, size);
	if (ready && ++runs % 4096 == 0) {
		SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
		ready = StartSubsystems();
	}
	return 0;
}

} // namespace ControllerDBFuzz
