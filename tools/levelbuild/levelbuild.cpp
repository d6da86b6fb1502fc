// levelbuild: the level authoring tool. A thin host over levelbuild_lib:
// it reads the command line, runs one mode and prints the diagnostics,
// compiler-style, on standard error. Exit status: 0 success, 1 errors in
// the sources (or warnings with --werror), 2 usage or I/O. The level mode
// loads what it built through verify before it writes it (--defs as for
// verify), so it never writes a level verify would refuse.
#include "framework/zoxRegisterLinked.h"
#include "zoxFolderFiles.h"
#include "zoxLevelBuilder.h"
#include "zoxLevelDiagnostics.h"
#include "zoxLevelVerify.h"
#include "zoxMeshGen.h"
#include "zoxModelBuilder.h"
#include "zoxRoomsGenerator.h"
#include "zoxTextureGen.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Goes to standard output when help is asked for and to standard error after a wrong call. The
// options named here have to match the list main accepts, which refuses other words starting with
// "--".
const char* const kUsage =
	"usage:\n"
	"  levelbuild --help  this text (docs/modding.md walks through making a level and a mod)\n"
	"  levelbuild level   <src.obj> --sidecar <src.lvl> --out <levels/NAME/> [--defs <defs/>] [--werror]\n"
	"  levelbuild check   <src.obj> [--sidecar <src.lvl>] [--defs <defs/>] [--werror]\n"
	"  levelbuild model   <src.obj> --out <file.mx>\n"
	"  levelbuild model   --model <src.mdl> --out <folder/>\n"
	"  levelbuild mesh    bike|pickup|drone|door|arrow [--texture NAME] --out <src.obj>\n"
	"  levelbuild rooms   <src.rooms> --out <src.obj>\n"
	"  levelbuild texture checker|grid|stripes|noise [key=value...] --out <name.png>\n"
	"  levelbuild verify  <levels/NAME/> [--defs <defs/>]\n";

// Returns 2 so that a caller can print the reason with the usage text and leave main in one
// statement.
int Usage(const std::string& why) {
	std::fprintf(stderr, "levelbuild: %s\n%s", why.c_str(), kUsage);
	return 2;
}

// Prints what the diagnostics gathered and hands the status back unchanged, so each mode settles
// its own exit status before calling.
int Finish(const levelbuild::diagnostics_s& diagnostics, int status) {
	std::fputs(diagnostics.Text().c_str(), stderr);
	return status;
}

}

// Sorts the words after the mode into positional ones and a map of options, without regard to the
// mode. Each mode's block then checks that mix for itself, runs and returns, so no block falls
// through into the next.
int main(int argc, char** argv) {
	zox::RegisterLinked();
	if (argc < 2) {
		return Usage("no mode");
	}
	// Only a lone help word counts; with further words after it, it is taken as a mode and ends as
	// an unknown one.
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
						 std::strcmp(argv[1], "help") == 0)) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	const std::string mode = argv[1];
	std::vector<std::string> positional;
	std::map<std::string, std::string> options;
	bool werror = false;
	for (int i = 2; i < argc; ++i) {
		const std::string word = argv[i];
		if (word == "--werror") {
			werror = true;
		} else if (word == "--sidecar" || word == "--out" || word == "--model" || word == "--texture" || word == "--defs") {
			if (i + 1 >= argc) {
				return Usage(word + " wants a value");
			}
			// Takes the next word whatever it looks like and steps over it. An option given twice
			// keeps its last value.
			options[word] = argv[++i];
		} else if (word.rfind("--", 0) == 0) {
			return Usage("unknown option " + word);
		} else {
			positional.push_back(word);
		}
	}
	levelbuild::diagnostics_s diagnostics;
	// Set before a mode runs, because the library calls receive the flag only through this object.
	diagnostics.werror = werror;

	if (mode == "level" || mode == "check") {
		if (positional.size() != 1 || (mode == "level" && (!options.count("--sidecar") || !options.count("--out"))) ||
			(mode == "check" && options.count("--out"))) {
			return Usage(mode + ": wrong arguments");
		}
		levelbuild::levelBuildRequest_s request;
		request.obj = positional[0];
		request.sidecar = options.count("--sidecar") ? options["--sidecar"] : "";
		request.out = options.count("--out") ? options["--out"] : "";
		request.write = mode == "level";
		// What the level mode writes, verify takes: it is loaded back first.
		request.verify = request.write;
		request.defs = options.count("--defs") ? options["--defs"] : "";
		const int status = levelbuild::BuildLevel(request, diagnostics);
		// A status other than 0 is kept, so an I/O result of 2 is not lowered to 1; only a 0
		// becomes 1 when the diagnostics count as failed.
		return Finish(diagnostics, status == 0 && diagnostics.Failed() ? 1 : status);
	}
	if (mode == "model") {
		// With --model the source comes from the option and no positional word may remain; without
		// it exactly one is needed. So "model a.obj --model b.mdl --out x" is refused: one word
		// where none is allowed.
		if (!options.count("--out") || options.count("--sidecar") || options.count("--texture") ||
			positional.size() != (options.count("--model") ? 0u : 1u)) {
			return Usage("model: wrong arguments");
		}
		const int status = options.count("--model") ? levelbuild::BuildModelSet(options["--model"], options["--out"], diagnostics)
													: levelbuild::BuildObjModel(positional[0], options["--out"], diagnostics);
		return Finish(diagnostics, status == 0 && diagnostics.Failed() ? 1 : status);
	}
	if (mode == "mesh") {
		if (positional.size() != 1 || !options.count("--out") || options.count("--sidecar") || options.count("--model")) {
			return Usage("mesh: wrong arguments");
		}
		const std::filesystem::path out(options["--out"]);
		// Works on a copy, as replace_extension changes the path it is called on. For "a/b.obj"
		// this gives "a/b.mtl", and the generator is handed only "b.mtl".
		const std::filesystem::path mtl = std::filesystem::path(out).replace_extension(".mtl");
		std::string objText, mtlText;
		// Runs before any folder is made, so an unknown kind leaves the disk untouched.
		if (!levelbuild::GenerateMesh(positional[0], options.count("--texture") ? options["--texture"] : "",
				mtl.filename().string(), objText, mtlText)) {
			return Usage("mesh: '" + positional[0] + "' is not a mesh kind");
		}
		// The error is dropped because a missing folder shows up as a failed write just below.
		std::error_code ignored;
		if (out.has_parent_path()) {
			std::filesystem::create_directories(out.parent_path(), ignored);
		}
		if (!levelbuild::WriteFileReplacing(out.string(), objText) ||
			!levelbuild::WriteFileReplacing(mtl.string(), mtlText)) {
			diagnostics.Error(out.string(), 0, "E-IO", "cannot be written");
			return Finish(diagnostics, 2);
		}
		return Finish(diagnostics, 0);
	}
	if (mode == "rooms") {
		if (positional.size() != 1 || !options.count("--out")) {
			return Usage("rooms: wrong arguments");
		}
		std::string text, why;
		// An unreadable source gives 2, while faults found in its text give 1 further down.
		if (!levelbuild::ReadText(positional[0], text, &why)) {
			diagnostics.Error(positional[0], 0, "E-IO", "cannot be read: " + why);
			return Finish(diagnostics, 2);
		}
		const std::filesystem::path out(options["--out"]);
		const std::string roomsName = std::filesystem::path(positional[0]).filename().string();
		const std::filesystem::path mtl = std::filesystem::path(out).replace_extension(".mtl");
		levelbuild::roomsFile_s rooms;
		std::string objText, mtlText;
		// The generator runs only on rooms that parsed, and both steps come before the output is
		// touched.
		if (!levelbuild::ParseRooms(text, roomsName, rooms, diagnostics) ||
			!levelbuild::GenerateRoomsObj(rooms, roomsName, mtl.filename().string(), objText, mtlText, diagnostics)) {
			return Finish(diagnostics, 1);
		}
		// As level and model do: the folder of the output is made.
		std::error_code ignored;
		if (out.has_parent_path()) {
			std::filesystem::create_directories(out.parent_path(), ignored);
		}
		if (!levelbuild::WriteFileReplacing(out.string(), objText) ||
			!levelbuild::WriteFileReplacing(mtl.string(), mtlText)) {
			diagnostics.Error(out.string(), 0, "E-IO", "cannot be written");
			return Finish(diagnostics, 2);
		}
		return Finish(diagnostics, 0);
	}
	if (mode == "texture") {
		if (positional.empty() || !options.count("--out")) {
			return Usage("texture: wrong arguments");
		}
		std::map<std::string, std::string> keys;
		// Word 0 is the pattern, so the keys start at 1. Each splits at its first "=": "a=b=c"
		// gives key "a" and value "b=c". A repeated key keeps its last value.
		for (size_t i = 1; i < positional.size(); ++i) {
			const size_t equals = positional[i].find('=');
			if (equals == std::string::npos) {
				return Usage("texture: '" + positional[i] + "' is not key=value");
			}
			keys[positional[i].substr(0, equals)] = positional[i].substr(equals + 1);
		}
		std::string error;
		if (!levelbuild::WriteTexture(options["--out"], positional[0], keys, error)) {
			std::fprintf(stderr, "levelbuild: texture: %s\n", error.c_str());
			// The exit status hangs on the wording: a message starting with "cannot write" means
			// I/O. Rewording it in WriteTexture would turn the 2 into a 1.
			return error.rfind("cannot write", 0) == 0 ? 2 : 1;
		}
		return 0;
	}
	if (mode == "verify") {
		// The count is 0 or 1, so this holds only for an empty map or --defs alone. With --defs
		// and --out the size is 2 against 1, and the call is refused.
		if (positional.size() != 1 || options.size() != options.count("--defs")) {
			return Usage("verify: wrong arguments");
		}
		// Finish takes the diagnostics by reference and reads them in its body, after VerifyLevel
		// has filled them.
		return Finish(diagnostics,
			levelbuild::VerifyLevel(positional[0], diagnostics, options.count("--defs") ? options["--defs"] : ""));
	}
	return Usage("unknown mode '" + mode + "'");
}
