#pragma once
/*
  zoxCommandLine: what the program's command line holds that nothing will
  act on, said once at start-up instead of passed over in silence.

  The command line only sets the program up:
  - options: "-window", "-fullscreen", "-width <pixels>", "-height
    <pixels>" (the size takes effect only with both), "-basepath <folder>",
    "-file <archive>..." (up to the next argument that begins with "-"),
    "-setvar <name> <value>..." (pairs, up to an argument that begins with
    "-"; a name that is no setting is warned about as it is set),
    "-connect <host[:port]>" and "+connect_lobby <lobby>" (the network
    session reads them and warns about a missing value);
  - settings: "+<name> <value>", for every setting that is not hidden;
  - data packs: any argument naming a ".zpf" archive, when "-file" is not
    given.
  Everything else is warned about: an option or setting it does not know,
  a value that is missing, not a whole number of pixels, or no number for a
  setting that holds one (stored all the same, as given), a hidden setting,
  a setting or option given twice (the first counts), an archive that
  "-file" leaves out, a stray word. Commands ("+map alpha") are not run
  from the command line: the warning says where they go, "autoexec.cfg" or
  the console. Options and "+" names match ignoring case, as their readers
  match them. An argument that begins with "-" and a digit or a point is a
  value ("+v_vsync -1"), not an option.

  Check is pure (the arguments and a question about names in, the warnings
  out, one line each with its line break) so that tests need no program.
  WarnOnce asks the settings and commands registered, warns through the
  print family, and does so only the first time it is called.

  Threads: Check any; WarnOnce the main thread during start-up, once the
  "+" settings are in.
*/
#include "framework/zoxArrayFwd.h"

#include <cstdint>

class zoxStr;

namespace zoxCommandLine {

// What a "+" name names.
enum name_e {
	NAME_NONE = 0,
	// A setting of text.
	NAME_SETTING,
	// A setting that holds a number (CVF_BOOL, CVF_INT, CVF_FLOAT).
	NAME_NUMBER_SETTING,
	// A setting the command line cannot set (CVF_HIDDEN).
	NAME_HIDDEN_SETTING,
	NAME_COMMAND,
};
using nameQuery_t = name_e (*)(const char* name);

// The warnings for argv[1 .. argc - 1]; configFolder names where
// "autoexec.cfg" is read from, for the commands' warning.
void Check(int32_t argc, const char* const* argv, nameQuery_t query, const char* configFolder,
	zoxArray<zoxStr>& warnings);

// Whether an argument names a data pack the program mounts (".zpf" or
// ".ZPF" in it).
bool NamesArchive(const char* argument);

// Whether an argument asks for the help text ("--help", "-help", "-h",
// "-?", any case): the program then prints it and ends.
bool AsksForHelp(int32_t argc, const char* const* argv);
// What the command line takes, for "--help": the options, the form of a
// setting, the environment the program reads and where it keeps its files.
const char* HelpText();

// Check over the application's command line with the registered settings
// and commands; each warning printed once, on the first call only.
void WarnOnce();

}
