#include "platform/zoxPlatformInput.h"

namespace {

// Installed once on the main thread, read on the main thread while polling;
// atomics all the same, since tests and late services install them while
// other threads may already run.
std::atomic<zoxPlatformInput::settingsQuery_t> s_settings{nullptr};
std::atomic<zoxPlatformInput::gamepadQuery_t> s_gamepad{nullptr};
std::atomic<zoxPlatformInput::gamepadStore_t> s_storeGamepad{nullptr};
std::atomic<zoxPlatformInput::fileOpen_t> s_openFile{nullptr};
std::atomic<zoxPlatformInput::fileRelease_t> s_releaseFile{nullptr};
std::atomic<zoxPlatformInput::quitRequest_t> s_quit{nullptr};
std::atomic<zoxPlatformInput::cursorQuery_t> s_cursorShown{nullptr};
std::atomic<zoxPlatformInput::windowedNotify_t> s_setWindowed{nullptr};
std::atomic<zoxPlatformInput::renderNotify_t> s_suspend{nullptr};
std::atomic<zoxPlatformInput::renderNotify_t> s_resume{nullptr};

}

void zoxPlatformInput::SetSettingsQuery(settingsQuery_t query) {
	s_settings.store(query);
}

void zoxPlatformInput::SetGamepadSetting(gamepadQuery_t query, gamepadStore_t store) {
	s_gamepad.store(query);
	s_storeGamepad.store(store);
}

void zoxPlatformInput::SetFileReader(fileOpen_t open, fileRelease_t release) {
	s_openFile.store(open);
	s_releaseFile.store(release);
}

void zoxPlatformInput::SetEngineHooks(quitRequest_t quit, cursorQuery_t cursorShown) {
	s_quit.store(quit);
	s_cursorShown.store(cursorShown);
}

void zoxPlatformInput::SetDisplayHooks(windowedNotify_t setWindowed, renderNotify_t suspend, renderNotify_t resume) {
	s_setWindowed.store(setWindowed);
	s_suspend.store(suspend);
	s_resume.store(resume);
}

zoxPlatformInput::hooks_s zoxPlatformInput::Hooks() {
	hooks_s hooks;
	hooks.settings = s_settings.load();
	hooks.gamepad = s_gamepad.load();
	hooks.storeGamepad = s_storeGamepad.load();
	hooks.openFile = s_openFile.load();
	hooks.releaseFile = s_releaseFile.load();
	hooks.quit = s_quit.load();
	hooks.cursorShown = s_cursorShown.load();
	hooks.setWindowed = s_setWindowed.load();
	hooks.suspend = s_suspend.load();
	hooks.resume = s_resume.load();
	return hooks;
}

zoxPlatformInput::settings_s zoxPlatformInput::ReadSettings() {
	settings_s settings;
	const settingsQuery_t query = s_settings.load();
	if (query) {
		query(settings);
	}
	return settings;
}
