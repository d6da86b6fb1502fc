#include "core/zoxEngineCvars.h"
#include "core/zoxCoreRegister.h"

#include "core/zoxCvar.h"
#include "framework/zoxBaseFolder.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"

#include <atomic>

zoxCvar developer("developer", CVF_BOOL | CVF_CONFIG, "0", "Developer mode");
zoxCvar zf_basepath("zf_basepath", CVF_STRING, "", "Base file path to look for files");

const char* zoxEngineCvars::BaseFolder() {
	// A copy per thread: the setting may be stored again while a path is built.
	thread_local zoxStr t_folder;
	t_folder = zf_basepath.GetString();
	// "%s/%s" of an empty folder would root every path at "/".
	return t_folder.IsEmpty() ? nullptr : t_folder.c_str();
}

namespace {
// Set by the core's registration: the platform's imports may ask before.
std::atomic<bool> s_developerReady{false};
}

bool zoxEngineCvars::DeveloperMode() {
	return s_developerReady.load() && developer.GetBool();
}

void zoxCore::RegisterEngineCvars() {
	zoxBaseFolder::SetProvider(&zoxEngineCvars::BaseFolder);
	s_developerReady.store(true);
}
