// A modder's level as a modder makes it: rooms exported by a modelling
// program (its comment header, numbers with exponents, indices counting
// back, a library named "./"), built by levelbuild, packed by zpfpack into
// the user folder's mods/, and played with "map" from autoexec.cfg. Every
// step waits on what the tools and the program say.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace modProgram {

using namespace programRun;

// A hall and a smaller room through one opening, as the rooms generator writes them.
const char* const kRooms = "room hall 0 0 0 8 8 4 floor=floor wall=wall ceil=ceil\n"
						   "room den 8 2 0 12 6 3 floor=floor wall=wall ceil=ceil\n"
						   "opening hall den y=3..5 z=0..2\n";

const char* const kSidecar = "level modlevel\n"
							 "title \"Mod Level\"\n"
							 "desc \"Made from an exported OBJ.\"\n"
							 "texture floor.png checker\ntexture wall.png grid\ntexture ceil.png stripes\n"
							 "start pos=4,4,2 fwd=0,1,0 up=0,0,1\n"
							 "restart pos=4,4,2 fwd=0,1,0 up=0,0,1\n"
							 "var LEVEL_END 0\n";

// The generator's OBJ as an exporter writes the same rooms: a comment
// header with colons and versions, every number with an exponent, every
// index counted back from the face, the library named from "./".
std::string AsExported(const std::string& obj, const std::string& library) {
	std::string out = "# Exported by a modelling program v3.6.0: 'hall & den'\n#\tVertices: 176\n# www.example.org\n";
	std::map<std::string, long> read = {{"v", 0}, {"vt", 0}, {"vn", 0}};
	const char* const kinds[3] = {"v", "vt", "vn"};
	std::istringstream lines(obj);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream words(line);
		std::string keyword;
		if (!(words >> keyword) || keyword == "#") {
			continue;
		}
		if (keyword == "mtllib") {
			out += "mtllib ./" + library + "\n";
		} else if (read.count(keyword)) {
			++read[keyword];
			out += keyword;
			for (double value; words >> value;) {
				char text[32];
				std::snprintf(text, sizeof(text), " %.6e", value);
				out += text;
			}
			out += "\n";
		} else if (keyword == "f") {
			out += "f";
			for (std::string corner; words >> corner;) {
				std::istringstream parts(corner);
				std::string part;
				for (int k = 0; std::getline(parts, part, '/'); ++k) {
					out += (k == 0 ? " " : "/") + std::to_string(std::stol(part) - read[kinds[k]] - 1);
				}
			}
			out += "\n";
		} else {
			out += line + "\n";
		}
	}
	return out;
}

// Runs a tool; its exit status, what it said in said.
int RunTool(const std::string& command, const fs::path& said) {
	const int status = std::system((command + " >'" + said.string() + "' 2>&1").c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ModProgram : public ProgramFolderTest {};

TEST_F(ModProgram, ALevelFromAnExportedObjPlaysFromTheUserFoldersMods) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path sources = folder / "sources";
	const fs::path stage = folder / "stage";
	const fs::path said = folder / "tool.txt";
	WriteFile(sources / "m.rooms", kRooms);
	ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' rooms '" + (sources / "m.rooms").string() + "' --out '" +
						  (sources / "generated.obj").string() + "'",
				  said),
		0)
		<< ReadFile(said);
	WriteFile(sources / "m.obj", AsExported(ReadFile(sources / "generated.obj"), "m.mtl"));
	WriteFile(sources / "m.mtl", ReadFile(sources / "generated.mtl"));
	fs::remove(sources / "generated.obj");
	fs::remove(sources / "generated.mtl");
	WriteFile(sources / "m.lvl", kSidecar);
	ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' level '" + (sources / "m.obj").string() + "' --sidecar '" +
						  (sources / "m.lvl").string() + "' --out '" + (stage / "levels" / "modlevel").string() + "/'",
				  said),
		0)
		<< ReadFile(said);
	ASSERT_EQ(RunTool(std::string("'") + ZOX_ZPFPACK + "' --output '" + (userFolder / "mods" / "modlevel.zpf").string() +
						  "' --root '" + stage.string() + "'",
				  said),
		0)
		<< ReadFile(said);

	WriteFile(userFolder / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
	WriteFile(userFolder / "autoexec.cfg", "developer 1\nmap modlevel\n");
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	const bool faded = WaitForText(folder / "stdout.capture", "zoxPlayLoop: the level has faded in\n", 180);
	EXPECT_TRUE(faded) << LastLines(Output()) << ReadFile(folder / "stderr.txt");
	ExpectInOrder(Output(),
		{"Mods in " + userFolder.string() + "/mods/: 1 mounted (modlevel.zpf)\n", "Game state: change level\n",
			"Game state: play loop\n"},
		"the mod mounted, then its level played");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}

}
