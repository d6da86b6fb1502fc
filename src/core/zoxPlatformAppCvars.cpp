/*
 * Copies console variables into the platform's video settings record and back, and gives the
 * platform layer its scripts, data files and user configuration. The console commands go the other
 * way, calling into the application through zoxPlatform::cApp. Their handlers use that pointer
 * without a test, so the application object must exist before a command runs.
 */
#include "core/zoxPlatformAppCvars.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "math/zoxColor.h"

zoxCvar v_width("v_width", CVF_INT | CVF_CONFIG, "1024", "Video resoultion width");
zoxCvar v_height("v_height", CVF_INT | CVF_CONFIG, "768", "Video resolution height");
zoxCvar v_windowed("v_windowed", CVF_BOOL | CVF_CONFIG, "0", "Set either windowed or fullscreen mode");
zoxCvar v_borderless("v_borderless", CVF_BOOL | CVF_CONFIG, "0", "Hide window border for non-fullscreen mode");
zoxCvar v_refresh("v_refresh", CVF_INT | CVF_CONFIG, "60", "Video refresh rate (fullscreen only)");
zoxCvar v_vsync("v_vsync", CVF_INT | CVF_CONFIG, "1", "Vertical sync (0 = off, 1 = on, -1 = adaptive)",
	[](zoxCvar& variable) {
		// With no application object the new value is only kept in the variable.
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->SetVSync(variable.GetInt());
		}
	});
zoxCvar v_displaymonitor("v_displaymonitor", CVF_INT | CVF_CONFIG, "0", "Set index for which monitor to display");
zoxCvar v_displayrestart("v_displayrestart", CVF_INT, "-1", "Internal use only - do not modify");

void zoxPlatformAppCvars::ReadVideoSettings(zoxPlatformApp::videoSettings_s& settings) {
	settings.width = v_width.GetInt();
	settings.height = v_height.GetInt();
	settings.windowed = v_windowed.GetBool();
	settings.borderless = v_borderless.GetBool();
	settings.refresh = v_refresh.GetInt();
	settings.vsync = v_vsync.GetInt();
	settings.displayMonitor = v_displaymonitor.GetInt();
	settings.displayRestart = v_displayrestart.GetInt();
	// The graphics family is the device's setting; without a device in the
	// program there is no family to choose, and OpenGL is the default one.
	const zoxCvar* family = zox::cCvars->Get("r_rhirenderfamily");
	settings.openGL = !family || family->GetString() == "opengl";
}

// The openGL field is not written back: ReadVideoSettings works it out from r_rhirenderfamily on
// each read, so changing it in the record has no effect here.
void zoxPlatformAppCvars::StoreVideoSettings(const zoxPlatformApp::videoSettings_s& settings) {
	// Only what changed: a store must not re-run a change callback for
	// nothing (v_vsync applies the swap interval).
	const auto storeInt = [](zoxCvar& variable, int32_t value) {
		if (variable.GetInt() != value) {
			variable.Set(value);
		}
	};
	storeInt(v_width, settings.width);
	storeInt(v_height, settings.height);
	// Flags are turned into 1 or 0 so that the comparison with GetInt finds an unchanged variable
	// equal.
	storeInt(v_windowed, settings.windowed ? 1 : 0);
	storeInt(v_borderless, settings.borderless ? 1 : 0);
	storeInt(v_refresh, settings.refresh);
	storeInt(v_vsync, settings.vsync);
	storeInt(v_displaymonitor, settings.displayMonitor);
	storeInt(v_displayrestart, settings.displayRestart);
}

namespace {

void RestartCommand() {
	zoxPlatform::cApp->Restart();
}

void TestErrorCommand() {
	// The count includes the command word, so 2 or more means a text was given; of several words
	// only the first is used.
	const char* text = zox::cCommands->GetArgc() > 1 ? zox::cCommands->GetArgv(1) : "Test error";
	// Passed as the argument of %s, so a percent sign typed at the console is not read as a
	// format.
	zoxPlatform::cApp->Error("%s", text);
}

void ListResolutionsCommand() {
	zoxArray<zoxPlatformApp::videoDisplayInfo_s> modes;
	zoxPlatform::cApp->GetAvailableDisplayModes(modes);
	zoxPlatform::cApp->CPrintf(zoxColor::cyan, "\nAvailable Resolutions:\n");
	for (uint32_t i = 0; i < modes.Length(); ++i) {
		// A mode of 1024 by 768 at 60 prints as 1024x768 (60).
		zoxPlatform::cApp->CPrintf(zoxColor::green, "%ix%i (%i)\n", modes[i].width, modes[i].height, modes[i].refresh);
	}
}

void ExecCommand() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::cApp->Printf("exec <file.cfg>\n");
		return;
	}
	// The script reuses the argument slots: take the name first.
	const zoxStr name(zox::cCommands->GetArgv(1));
	zoxPlatform::cApp->ReadConfigFile(name.c_str());
}

void WriteUserConfigCommand() {
	zoxPlatform::cApp->WriteConfigFile(zoxPlatformApp::USER_CONFIG);
}

zoxCommandItem s_restart("restart", &RestartCommand);
zoxCommandItem s_testError("testerror", &TestErrorCommand);
zoxCommandItem s_listResolutions("listresolutions", &ListResolutionsCommand);
zoxCommandItem s_exec("exec", &ExecCommand);
zoxCommandItem s_writeUserConfig("writeuserconfig", &WriteUserConfigCommand);

}

void zoxPlatformAppCvars::ExecuteScript(const char* text) {
	zox::cCommands->Execute(text, 0, 0);
}

// Returns the size, and the caller then holds the buffer until it hands it to ReleaseDataFile. On
// failure the buffer is null and the result tells the reason: -1 when there is no file system or
// no such file, DATA_FILE_UNREADABLE when the file exists but could not be read.
int64_t zoxPlatformAppCvars::OpenDataFile(const char* name, uint8_t** buffer) {
	*buffer = nullptr;
	if (!zox::cPakFiles) {
		return -1;
	}
	const uint64_t size = zox::cPakFiles->OpenFile(name, buffer, hb_auto);
	// The marker is tested on the unsigned size, before the cast below turns the value into a
	// signed one.
	if (size == zoxPakFile::nosize) {
		*buffer = nullptr;
		// The file system has said why it could not read a file it holds.
		return zox::cPakFiles->FileExists(name) ? zoxPlatformApp::DATA_FILE_UNREADABLE : -1;
	}
	return static_cast<int64_t>(size);
}

void zoxPlatformAppCvars::ReleaseDataFile(uint8_t* buffer) {
	zoxFree(buffer);
}

void zoxPlatformAppCvars::WriteConfiguration(zoxFileHandle* file) {
	zox::cActions->WriteBindings(file);
	zox::cCvars->WriteToFile(file);
}
