#pragma once
/*
  The console variables defined with the program's entry and read by many
  parts of the engine:
  - developer: developer mode (developer prints, loose files win over
    archives);
  - zf_basepath: the base folder of archives, loose files, screenshots and
    every path built by zoxStr::FormatPath; set at start from "-basepath" or
    the platform's base directory.

  The layers below ask them without linking the core: the platform's DPrintf
  asks developer through the program's imports (DeveloperMode), and defining
  the variables installs zoxBaseFolder's provider of zf_basepath. An empty
  zf_basepath (before the file system has set it) leaves the base folder at
  the working folder "." rather than making paths absolute from the root.

  Threads: read from any thread (see zoxCvar).
*/

class zoxCvar;

extern zoxCvar developer;
extern zoxCvar zf_basepath;

namespace zoxEngineCvars {

// What zoxBaseFolder uses: the text of zf_basepath, or null while it is
// empty. The text is this thread's own copy, valid until its next call.
const char* BaseFolder();
// What DPrintf uses.
bool DeveloperMode();

}
