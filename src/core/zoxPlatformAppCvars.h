#pragma once
/*
  zoxPlatformAppCvars: the application's console variables and commands, and
  the hooks through which the application (platform layer, below the
  console variables, the command executor, the virtual file system and the
  key bindings) reaches them.

  Variables (archived unless noted): v_width, v_height, v_windowed,
  v_borderless, v_refresh, v_vsync (its change applies the swap interval at
  once), v_displaymonitor, v_displayrestart (not archived: the mode index the
  video options chose). Commands: restart, testerror, listresolutions, exec,
  writeuserconfig.

  The platform's video and configuration imports
  (engine/zoxEngineImports.cpp hands them over): the video settings (the variables
  above and r_rhirenderfamily read as one record, and stored field by field
  when they differ) and the configuration files (scripts run through the command
  executor, data files from the virtual file system in the heap "auto", the
  user configuration written as the key bindings' "bind" lines, then the
  configured variables' "seta" lines).

  Threads: the hooks and commands run on the main thread.
*/
#include "platform/zoxPlatformApp.h"

class zoxCvar;

extern zoxCvar v_width;
extern zoxCvar v_height;
extern zoxCvar v_windowed;
extern zoxCvar v_borderless;
extern zoxCvar v_refresh;
extern zoxCvar v_vsync;
extern zoxCvar v_displaymonitor;
extern zoxCvar v_displayrestart;

namespace zoxPlatformAppCvars {

void ReadVideoSettings(zoxPlatformApp::videoSettings_s& settings);
void StoreVideoSettings(const zoxPlatformApp::videoSettings_s& settings);

// The configuration files' side of the platform's imports: scripts run as
// console commands, data files from the virtual file system (heap "auto"),
// and the user configuration's bindings and settings.
void ExecuteScript(const char* text);
int64_t OpenDataFile(const char* name, uint8_t** buffer);
void ReleaseDataFile(uint8_t* buffer);
void WriteConfiguration(zoxFileHandle* file);

}
