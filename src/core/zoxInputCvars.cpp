/*
 * Defines the joystick and gamepad variables and the functions that carry their values to the
 * platform input service. Settings go out as one struct filled variable by variable, while the
 * controller name travels both ways through in_gamepad. File requests pass through the pak file
 * system, and a buffer handed out by OpenFile is given back through ReleaseFile. The two printing
 * functions only report and change no setting.
 */
#include "core/zoxInputCvars.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"

zoxCvar in_joystick_xaxis("in_joystick_xaxis", CVF_INT | CVF_CONFIG, "2", "Specifies the joystick 'x' axis");
zoxCvar in_joystick_xinvert("in_joystick_xinvert", CVF_INT | CVF_CONFIG, "0", "Inverts joystick 'x' axis");
zoxCvar in_joystick_yaxis("in_joystick_yaxis", CVF_INT | CVF_CONFIG, "1", "Specifies the joystick 'y' axis");
zoxCvar in_joystick_yinvert("in_joystick_yinvert", CVF_INT | CVF_CONFIG, "1", "Inverts joystick 'y' axis");
zoxCvar in_joystick_strafeaxis("in_joystick_strafeaxis", CVF_INT | CVF_CONFIG, "0",
	"Specifies the joystick axis for left/right");
zoxCvar in_joystick_strafeinvert("in_joystick_strafeinvert", CVF_INT | CVF_CONFIG, "0", "Inverts joystick left/right");
zoxCvar in_joystick_lookaxis("in_joystick_lookaxis", CVF_INT | CVF_CONFIG, "3", "Specifies the joystick axis for up/down");
zoxCvar in_joystick_lookinvert("in_joystick_lookinvert", CVF_INT | CVF_CONFIG, "0", "Inverts joystick up/down");
zoxCvar in_joystick_laxisdeadzone("in_joystick_laxisdeadzone", CVF_FLOAT | CVF_CONFIG, "0.24", 0.0f, 1.0f,
	"Sets dead zone threshold for left axis");
zoxCvar in_joystick_raxisdeadzone("in_joystick_raxisdeadzone", CVF_FLOAT | CVF_CONFIG, "0.265", 0.0f, 1.0f,
	"Sets dead zone threshold for right axis");
// Unlike the other variables here, this one does not carry CVF_CONFIG.
zoxCvar in_profilejoybuttons("in_profilejoybuttons", CVF_BOOL, "0", "Display joystick button ID in console when pressed");
zoxCvar in_nojoy("in_nojoy", CVF_BOOL | CVF_CONFIG, "0", "Disables joystick activation");
zoxCvar in_gamepad("in_gamepad", CVF_STRING | CVF_CONFIG, "",
	"SDL GameController device name (use \"-\" to prevent assignment for local player 1)");

// Nothing is cached, so a changed variable takes effect at the caller's next read.
void zoxInputCvars::ReadSettings(zoxPlatformInput::settings_s& settings) {
	settings.xAxis = in_joystick_xaxis.GetInt();
	settings.xInvert = in_joystick_xinvert.GetInt();
	settings.yAxis = in_joystick_yaxis.GetInt();
	settings.yInvert = in_joystick_yinvert.GetInt();
	settings.strafeAxis = in_joystick_strafeaxis.GetInt();
	settings.strafeInvert = in_joystick_strafeinvert.GetInt();
	settings.lookAxis = in_joystick_lookaxis.GetInt();
	settings.lookInvert = in_joystick_lookinvert.GetInt();
	settings.leftDeadZone = in_joystick_laxisdeadzone.GetFloat();
	settings.rightDeadZone = in_joystick_raxisdeadzone.GetFloat();
	settings.noJoystick = in_nojoy.GetBool();
}

const char* zoxInputCvars::GamepadName() {
	// The copy outlives the call and stays intact when in_gamepad is set again; one per thread
	// keeps callers from overwriting each other's text.
	thread_local zoxStr t_name;
	t_name = in_gamepad.GetString();
	return t_name.c_str();
}

void zoxInputCvars::StoreGamepadName(const char* name) {
	// Null is stored as an empty string.
	in_gamepad.Set(name ? name : "");
}

int64_t zoxInputCvars::OpenFile(const char* name, uint8_t** buffer) {
	*buffer = nullptr;
	if (!zox::cPakFiles) {
		return -1;
	}
	const uint64_t size = zox::cPakFiles->OpenFile(name, buffer, hb_static);
	// Either sign of failure ends the same way, with -1 and a null buffer, so the caller may test
	// whichever it likes.
	if (size == zoxPakFile::nosize || !*buffer) {
		*buffer = nullptr;
		return -1;
	}
	return static_cast<int64_t>(size);
}

void zoxInputCvars::ReleaseFile(uint8_t* buffer) {
	// Null is accepted, so the result of a failed OpenFile can be released too.
	if (buffer) {
		zoxFree(buffer);
	}
}

void zoxInputCvars::ListJoysticks() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	zoxPlatformInput* input = zoxPlatform::cInput;
	if (!app) {
		return;
	}
	// A missing input service counts as zero devices, which also guards the input calls in the
	// loop below.
	const int32_t count = input ? input->GetNumberOfJoysticks() : 0;
	if (count <= 0) {
		app->CPrintf(zoxColor::yellow, "No Joysticks\n");
		return;
	}
	for (int32_t device = 0; device < count; ++device) {
		const char* name = input->GetJoystickName(device);
		// Passing null to %s is undefined, so a nameless device prints as blank.
		if (!name) {
			name = "";
		}
		// Both tags are padded to ten characters, keeping the names aligned.
		if (input->IsValidGamepad(device)) {
			app->CPrintf(zoxColor::green, "%d   (valid)    %s\n", device, name);
		} else {
			app->CPrintf(zoxColor::red, "%d (invalid)    %s\n", device, name);
		}
	}
}

namespace {

zoxCommandItem listjoysticks("listjoysticks", &zoxInputCvars::ListJoysticks);

}

void zoxInputCvars::ProfileButton(const inputEvent_s& event) {
	if (event.type != inputEvent_s::CONTROLLER_DOWN || !in_profilejoybuttons.GetBool()) {
		return;
	}
	// Button 3 in slot 0 prints "Joystick button 3 (joy_3), controller 0"; the casts match the int
	// that %d expects.
	zoxPlatform::Print("Joystick button %d (joy_%d), controller %d\n", static_cast<int>(event.data1),
		static_cast<int>(event.data1), static_cast<int>(event.slot));
}
