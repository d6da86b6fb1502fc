#pragma once
/*
  The console variables of the input service, its listjoysticks command, and
  the hooks through which the platform input service (which may not include
  this layer) reads them:
  - the stick axes and their inversion, the two stick dead zones and in_nojoy,
    asked at start and before every stick read;
  - in_gamepad, the controller name of local player 1 ("-" keeps player 1
    without one), read when slot 0 opens a controller and written with the
    name of the one it opened;
  - "gameControllerDB.txt", read through the virtual file system into the
    "static" heap.
  - in_profilejoybuttons, which prints each controller button pressed
    (ProfileButton).
  These answer the platform's input imports (engine/zoxEngineImports.cpp
  hands them over).

  Threads: the hooks run on the main thread while the input service polls or
  starts; the variables may be read from any thread (see zoxCvar).
*/
#include "platform/zoxPlatformInput.h"

#include <cstdint>

class zoxCvar;

extern zoxCvar in_joystick_xaxis;
extern zoxCvar in_joystick_xinvert;
extern zoxCvar in_joystick_yaxis;
extern zoxCvar in_joystick_yinvert;
extern zoxCvar in_joystick_strafeaxis;
extern zoxCvar in_joystick_strafeinvert;
extern zoxCvar in_joystick_lookaxis;
extern zoxCvar in_joystick_lookinvert;
extern zoxCvar in_joystick_laxisdeadzone;
extern zoxCvar in_joystick_raxisdeadzone;
extern zoxCvar in_profilejoybuttons;
extern zoxCvar in_nojoy;
extern zoxCvar in_gamepad;

namespace zoxInputCvars {

// The platform's input imports.
void ReadSettings(zoxPlatformInput::settings_s& settings);
// This thread's copy of in_gamepad, valid until its next call.
const char* GamepadName();
void StoreGamepadName(const char* name);
int64_t OpenFile(const char* name, uint8_t** buffer);
void ReleaseFile(uint8_t* buffer);

// The listjoysticks command.
void ListJoysticks();

// With in_profilejoybuttons on, prints a controller button's press: its
// number and the key name that binds it ("joy_3"). Other events pass
// silently. The engine hands it each input event on the main thread.
void ProfileButton(const inputEvent_s& event);

}
