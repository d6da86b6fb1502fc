// Compiled into every test program. A test must never wait on a dialog: under
// a virtual display SDL's boxes open and nobody is there to click them. Any
// test that still reaches one fails at once, naming the box, instead of
// hanging until the run's time-out.
#include <gtest/gtest.h>

#include <SDL_messagebox.h>

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* buttonid) {
	const std::string title = data && data->title ? data->title : "";
	const std::string message = data && data->message ? data->message : "";
	std::fprintf(stderr, "A test reached a real message box (%s): %s\n", title.c_str(), message.c_str());
	std::fflush(stderr);
	// Inside a death test the child's end is all the parent sees: ending
	// normally is the one outcome no death test expects.
	if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
		_exit(0);
	}
	ADD_FAILURE() << "A test reached a real message box (" << title << "): " << message
				  << "; install the fake application (tests/support/FakePlatformApp.h) first";
	if (buttonid) {
		*buttonid = -1;
	}
	return -1;
}
