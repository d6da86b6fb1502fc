/*
 * Judges the program's arguments and words a warning for those that will have no effect or look
 * wrong; it applies none of them. Check walks the list, and each branch advances by as many
 * arguments as the option or "+" name takes, so that a value is not judged again as an argument of
 * its own. What a "+" name stands for comes from a query passed in, which keeps Check independent
 * of the registries. WarnOnce supplies that query from the live variables and commands, so these
 * must be registered before it runs, and passes the warnings to the app and the starting terminal.
 */
#include "core/zoxCommandLine.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxStartingTerminal.h"
#include "platform/zoxPlatformVideo.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// An option's name: "-" then a letter or a second "-". "-1" and "-.5" are values.
bool IsOption(const char* argument) {
	// The cast matters: isalpha is undefined for negative values, which bytes from 128 up can be
	// in a plain char. A lone "-" is no option, as its second character is the terminator.
	return argument[0] == '-' && (std::isalpha(static_cast<unsigned char>(argument[1])) || argument[1] == '-');
}

bool IsSettingName(const char* argument) {
	return argument[0] == '+';
}

// The next argument when there is one that is neither an option nor a "+" name.
const char* ValueAfter(int32_t argc, const char* const* argv, int32_t index) {
	if (index + 1 >= argc || !argv[index + 1]) {
		return nullptr;
	}
	const char* value = argv[index + 1];
	return IsOption(value) || IsSettingName(value) ? nullptr : value;
}

// A whole text that reads as a number ("1", "-5", "0.25", "1e3").
bool IsNumber(const char* text) {
	char* end = nullptr;
	std::strtod(text, &end);
	// strtod skips leading blanks and stops at the first character it can't use, hence the tests
	// at both ends: "12px" and " 5" fail. Its other forms, such as "0x10" and "inf", pass.
	return end != text && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]));
}

// Whether the same argument (ignoring case) came before index.
bool GivenBefore(const char* const* argv, int32_t index) {
	// Starts at 1 to pass over the program's name. Values of earlier options are compared as well,
	// and argv[index] itself must not be null.
	for (int32_t i = 1; i < index; ++i) {
		if (argv[i] && strcasecmp(argv[i], argv[index]) == 0) {
			return true;
		}
	}
	return false;
}

class warnings_t {
public:
	explicit warnings_t(zoxArray<zoxStr>& out) : m_out(out) {}
	// The attribute counts the hidden this as argument 1, so the format is 2 and its values start
	// at 3.
	void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
		char text[2048];
		va_list args;
		va_start(args, format);
		zoxStr::VSNPrintf(text, sizeof(text), format, args);
		va_end(args);
		zoxStr line("Command line: ");
		line += text;
		line += "\n";
		m_out.Add(line);
	}

private:
	zoxArray<zoxStr>& m_out;
};

// "-width" or "-height" at index; answers the arguments it took.
int32_t CheckSize(int32_t argc, const char* const* argv, int32_t index, const char* what, const char* other,
	warnings_t& warnings) {
	const char* option = argv[index];
	const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
	// A value that looks like an option is still what the window reads.
	if (!value || IsSettingName(value) || IsOption(value)) {
		warnings.Add("\"%s\" needs the %s, a whole number of pixels; ignored", option, what);
		// Only the option is taken, so Check judges the next argument by itself: in "-width
		// -window" the second still counts as an option.
		return 1;
	}
	if (zoxPlatformVideo::OptionSize(value) == 0) {
		warnings.Add("\"%s %s\": the %s must be a whole number of pixels above 0; ignored", option, value, what);
	} else if (GivenBefore(argv, index)) {
		warnings.Add("\"%s %s\" is given again; the first one counts", option, value);
	} else {
		// The partner may stand before or after this option, so the whole line is searched; only
		// its presence is tested, not its size.
		bool paired = false;
		for (int32_t i = 1; i < argc; ++i) {
			paired = paired || (argv[i] && strcasecmp(argv[i], other) == 0);
		}
		if (!paired) {
			warnings.Add("\"%s %s\" takes effect only with \"%s\" too; ignored", option, value, other);
		}
	}
	// An unusable value is taken too, or "-width abc" would draw a second warning for "abc".
	return 2;
}

// "+name value" at index; answers the arguments it took.
int32_t CheckPlusName(int32_t argc, const char* const* argv, int32_t index, zoxCommandLine::nameQuery_t query,
	const char* configFolder, warnings_t& warnings) {
	const char* argument = argv[index];
	const char* name = argument + 1;
	// A lone "+" or a missing query gives NAME_NONE and ends in the "names no setting" warning.
	const zoxCommandLine::name_e kind = query && name[0] ? query(name) : zoxCommandLine::NAME_NONE;
	if (kind == zoxCommandLine::NAME_COMMAND) {
		// The command with its arguments, as it would have been typed.
		zoxStr typed(argument);
		int32_t taken = 1;
		// For "+map alpha +v_vsync 0" this gathers "+map alpha" and answers 2, so Check goes on at
		// "+v_vsync". A value such as "-5" is gathered too, since it is no option.
		while (index + taken < argc && argv[index + taken] && !IsOption(argv[index + taken]) &&
			!IsSettingName(argv[index + taken])) {
			typed += " ";
			typed += argv[index + taken];
			++taken;
		}
		warnings.Add("\"%s\" is not run: %s is a command, and the command line only sets settings (\"+name "
					 "value\"); commands go in \"autoexec.cfg\" in %s, or in the console",
			typed.c_str(), name, configFolder ? configFolder : "the user folder");
		return taken;
	}
	// What the setting would take as its value: the next argument, whatever it is.
	const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
	if (kind == zoxCommandLine::NAME_SETTING || kind == zoxCommandLine::NAME_NUMBER_SETTING) {
		if (!value) {
			warnings.Add("\"%s\" has no value; ignored", argument);
			return 1;
		}
		// A repeated name is reported as such and its value is not checked, as it won't count.
		if (GivenBefore(argv, index)) {
			warnings.Add("\"%s %s\" is given again; the first one counts", argument, value);
		} else if (kind == zoxCommandLine::NAME_NUMBER_SETTING && !IsNumber(value)) {
			warnings.Add("\"%s %s\": %s holds a number, and \"%s\" is none", argument, value, name, value);
		}
		// The next argument goes with the name even if it looks like an option: "+name -window"
		// takes both.
		return 2;
	}
	// With no setting to claim it, the next argument is passed over only if it looks like a value:
	// "+foo 3" takes both, while "+foo -window" leaves "-window" to be judged.
	const char* ignored = ValueAfter(argc, argv, index);
	if (kind == zoxCommandLine::NAME_HIDDEN_SETTING) {
		warnings.Add("\"%s\" cannot be set from the command line; ignored", argument);
	} else {
		warnings.Add("\"%s\" names no setting; ignored", argument);
	}
	return ignored ? 2 : 1;
}

}

bool zoxCommandLine::NamesArchive(const char* argument) {
	// The ending is matched anywhere in the argument, in all small or all capital letters:
	// "a.zpf.bak" counts, "a.Zpf" does not.
	return argument && (std::strstr(argument, ".zpf") != nullptr || std::strstr(argument, ".ZPF") != nullptr);
}

bool zoxCommandLine::AsksForHelp(int32_t argc, const char* const* argv) {
	if (!argv) {
		return false;
	}
	// Looks at every argument without regard to its place, so "-h" standing as another option's
	// value asks for help too.
	for (int32_t i = 1; i < argc; ++i) {
		const char* argument = argv[i];
		if (!argument) {
			continue;
		}
		for (const char* form : {"--help", "-help", "-h", "-?"}) {
			if (strcasecmp(argument, form) == 0) {
				return true;
			}
		}
	}
	return false;
}

const char* zoxCommandLine::HelpText() {
	// One string literal, so the caller has nothing to free. Nothing ties it to the options Check
	// accepts; a change to either needs the other adapted.
	return "Usage: Morvaneth [options] [+name value]... [archive.zpf]...\n"
		   "\n"
		   "Options:\n"
		   "  -window                  play in a window\n"
		   "  -fullscreen              play on the whole screen\n"
		   "  -width <pixels> -height <pixels>\n"
		   "                           the window's or screen's size (both are needed)\n"
		   "  -basepath <folder>       the folder that holds Morvaneth.zpf\n"
		   "  -file <archive>...       the data packs to mount, up to the next option\n"
		   "  -setvar <name> <value>...\n"
		   "                           settings, in pairs, up to the next option\n"
		   "  -connect <host[:port]>   join the network game at that address\n"
		   "  +connect_lobby <lobby>   join that online lobby\n"
		   "  --help, -h               this text\n"
		   "\n"
		   "Settings:\n"
		   "  +name value              sets the setting called name, as the console's\n"
		   "                           \"name value\" would (+v_vsync 0, +g_language 1).\n"
		   "                           Commands (+map alpha) are not run from here: put\n"
		   "                           them in autoexec.cfg in the user folder, or type\n"
		   "                           them in the console.\n"
		   "\n"
		   "An argument naming a .zpf archive mounts it when -file is not given.\n"
		   "Anything else is warned about on standard error and passed over.\n"
		   "\n"
		   "Environment:\n"
		   "  ZOX_ONLINE               the online layer: lan (the default: lobbies on\n"
		   "                           the local network; lan:PORT for another\n"
		   "                           discovery port), broker:ADDRESS:PORT for a\n"
		   "                           lobby broker, offline (games by address only)\n"
		   "                           or none\n"
		   "  SDL_VIDEODRIVER          offscreen or dummy to run without a display\n"
		   "\n"
		   "Files: the configuration, profile and saves go to the user folder\n"
		   "($XDG_DATA_HOME/Quorrin Studios/Morvaneth, else\n"
		   "~/.local/share/Quorrin Studios/Morvaneth);\n"
		   "the program's log of warnings and errors goes to stderr.txt in the\n"
		   "folder the program is started from.\n"
		   "\n"
		   "Mods: every .zpf under mods/ beside the program, then every .zpf under\n"
		   "mods/ in the user folder, mounts after Morvaneth.zpf and the archives\n"
		   "named here, each folder in byte order of the paths; a file mounted\n"
		   "later wins. A mod moved out of mods/ is no longer mounted.\n";
}

void zoxCommandLine::Check(int32_t argc, const char* const* argv, nameQuery_t query, const char* configFolder,
	zoxArray<zoxStr>& out) {
	if (!argv) {
		return;
	}
	warnings_t warnings(out);
	// Found before the walk because an archive may precede the option: in "a.zpf -file b.zpf" the
	// first is already known not to be mounted.
	bool fileGiven = false;
	for (int32_t i = 1; i < argc; ++i) {
		fileGiven = fileGiven || (argv[i] && strcasecmp(argv[i], "-file") == 0);
	}
	int32_t index = 1;
	// Every branch must advance index by at least 1, or the loop would not end.
	while (index < argc) {
		const char* argument = argv[index];
		if (!argument || argument[0] == '\0') {
			++index;
			continue;
		}
		// The network session reads these itself, and says when the value is missing.
		if (strcasecmp(argument, "-connect") == 0 || strcasecmp(argument, "+connect_lobby") == 0) {
			// Tested ahead of the "+" names, as "+connect_lobby" would otherwise go to
			// CheckPlusName. The next argument is taken whatever it looks like.
			index += index + 1 < argc && argv[index + 1] ? 2 : 1;
			continue;
		}
		if (IsSettingName(argument)) {
			index += CheckPlusName(argc, argv, index, query, configFolder, warnings);
			continue;
		}
		if (strcasecmp(argument, "-window") == 0 || strcasecmp(argument, "-fullscreen") == 0) {
			++index;
			continue;
		}
		if (strcasecmp(argument, "-width") == 0) {
			index += CheckSize(argc, argv, index, "width", "-height", warnings);
			continue;
		}
		if (strcasecmp(argument, "-height") == 0) {
			index += CheckSize(argc, argv, index, "height", "-width", warnings);
			continue;
		}
		if (strcasecmp(argument, "-basepath") == 0) {
			if (index + 1 >= argc || !argv[index + 1]) {
				warnings.Add("\"-basepath\" needs a folder; ignored");
				++index;
			} else {
				// The folder is taken unseen, even when it begins with "-".
				index += 2;
			}
			continue;
		}
		if (strcasecmp(argument, "-file") == 0) {
			int32_t taken = 1;
			// Any leading "-" ends the list, but a "+" does not: "-file a.zpf +v_vsync 0" takes
			// all four arguments, and the last two are not checked as a setting.
			while (index + taken < argc && argv[index + taken] && argv[index + taken][0] != '-') {
				++taken;
			}
			if (taken == 1) {
				warnings.Add("\"-file\" names no archive; ignored");
			}
			index += taken;
			continue;
		}
		if (strcasecmp(argument, "-setvar") == 0) {
			// Pairs up to an argument that begins with "-", or a name without a value.
			int32_t taken = 1;
			while (index + taken + 1 < argc && argv[index + taken] && argv[index + taken + 1] &&
				argv[index + taken][0] != '-' && argv[index + taken + 1][0] != '-') {
				// With "-setvar a 1 b" taken becomes 3, and "b" is left to be reported by the last
				// branch. A negative value forms no pair, so "a -5" ends the list.
				taken += 2;
			}
			if (taken == 1) {
				warnings.Add("\"-setvar\" is followed by no name and value; ignored");
			}
			index += taken;
			continue;
		}
		if (IsOption(argument)) {
			warnings.Add("unknown option \"%s\"; ignored", argument);
			// Whether an unknown option takes a value can't be told, so the next argument is
			// judged separately: "-foo 3" gives two warnings.
			++index;
			continue;
		}
		if (NamesArchive(argument)) {
			if (fileGiven) {
				warnings.Add("\"%s\" is not mounted: with \"-file\" only the archives after it are", argument);
			}
			++index;
			continue;
		}
		warnings.Add("\"%s\" is neither an option, a setting nor a data pack; ignored", argument);
		++index;
	}
}

void zoxCommandLine::WarnOnce() {
	static std::atomic<bool> s_warned{false};
	zoxPlatformApp* app = zoxPlatform::cApp;
	// The exchange stands last so that a call made before the app or its arguments exist does not
	// use up the one run. Being atomic, it lets a single caller through when several arrive
	// together.
	if (!app || !app->m_ppArgv || s_warned.exchange(true)) {
		return;
	}
	const nameQuery_t query = [](const char* name) {
		if (const zoxCvar* variable = zox::cCvars->Get(name)) {
			const uint32_t flags = variable->GetFlags();
			// Tested before the types, so a hidden number is reported as hidden. A CVF_BOOL
			// variable counts as a number, which means "on" draws a warning.
			if (flags & CVF_HIDDEN) {
				return NAME_HIDDEN_SETTING;
			}
			return (flags & (CVF_BOOL | CVF_INT | CVF_FLOAT)) ? NAME_NUMBER_SETTING : NAME_SETTING;
		}
		for (const zoxCommandItem* item = zox::cCommands->GetFunctions(); item; item = item->m_pNext) {
			// The same comparison as in zoxCommand::Run, so a name is known here exactly when the
			// console would find it.
			if (!zoxStr::Compare(item->m_pName, name)) {
				return NAME_COMMAND;
			}
		}
		return NAME_NONE;
	};
	// Kept in a variable because Check receives only a pointer into it.
	const zoxStr folder =
		app->GetUserAppDirectory(zoxPlatformApp::USER_ORGANISATION, zoxPlatformApp::USER_APPLICATION);
	zoxArray<zoxStr> warnings;
	Check(app->m_iArgc, app->m_ppArgv, query, folder.c_str(), warnings);
	for (const zoxStr& warning : warnings) {
		// Passed through "%s" because the warning quotes what was typed, and a percent sign in it
		// must not be read as a format.
		app->Warning("%s", warning.c_str());
		// The player who typed the command line reads the terminal it came from.
		zoxPlatform::TellStartingTerminal(warning.c_str());
	}
}
