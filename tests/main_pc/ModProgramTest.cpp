// A modder's level as a modder makes it: rooms exported by a modelling
// program (its comment header, numbers with exponents, indices counting
// back, a library named "./"), built by levelbuild, packed by zpfpack into
// the user folder's mods/, and played with "map" from autoexec.cfg. Every
// step waits on what the tools and the program say.
#include "main_pc/ProgramKeys.h"
#include "ProgramRun.h"
#include "support/JpegFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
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

// The command that packs the folder root into the archive output.
std::string PackCommand(const fs::path& output, const fs::path& root);

// A room built around the scenery, as a mod level: its hall's size, its
// description, its three pictures' colours and where the bike starts.
struct modRoom_s {
	const char* size;
	const char* description;
	const char* floor;
	const char* wall;
	const char* ceiling;
	const char* start;
};

class ModProgram : public ProgramFolderTest {
protected:
	// Builds the room and its level with the scenery from sources into stage,
	// packs it into the user's mods, and plays it from the base folder
	// "base" until it has faded in.
	void PlayModLevel(const fs::path& sources, const fs::path& stage, const std::string& scenery, const modRoom_s& room) {
		const fs::path said = folder / "tool.txt";
		WriteFile(sources / "m.rooms",
			std::string("room hall 0 0 0 ") + room.size + " floor=floor wall=wall ceil=ceil\n");
		ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' rooms '" + (sources / "m.rooms").string() +
							  "' --out '" + (sources / "m.obj").string() + "'",
					  said),
			0)
			<< ReadFile(said);
		const std::string start = std::string("pos=") + room.start + " fwd=1,0,0 up=0,0,1\n";
		WriteFile(sources / "m.lvl",
			std::string("level modlevel\ntitle \"Mod Level\"\ndesc \"") + room.description + "\"\n" +
				"texture floor.png checker color=" + room.floor + "\ntexture wall.png grid color=" + room.wall +
				"\ntexture ceil.png stripes color=" + room.ceiling + "\nstart " + start + "restart " + start +
				"var LEVEL_END 0\n" + scenery);
		ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' level '" + (sources / "m.obj").string() +
							  "' --sidecar '" + (sources / "m.lvl").string() + "' --out '" +
							  (stage / "levels" / "modlevel").string() + "/'",
					  said),
			0)
			<< ReadFile(said);
		ASSERT_EQ(RunTool(PackCommand(userFolder / "mods" / "modlevel.zpf", stage), said), 0) << ReadFile(said);
		const fs::path base = BaseFolderWithPack(folder / "base");
		WriteFile(userFolder / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
		WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nhud_show 0\nbind f5 screenshot\nmap modlevel\n");
		program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", kFadedIn, 180))
			<< LastLines(Output()) << ReadFile(folder / "stderr.txt");
	}
};

// One PNG chunk: length, type, data and the CRC-32 of type and data.
void PutChunk(std::string& file, const char* type, const std::string& data) {
	const uint32_t length = static_cast<uint32_t>(data.size());
	const char size[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
	file.append(size, 4);
	const std::string body = std::string(type, 4) + data;
	file += body;
	const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
	const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
	file.append(sum, 4);
}

// A whole, valid paletted 1-bit PNG of side x side: a few dozen kilobytes
// that decode to side * side * 4 bytes.
std::string PalettedPng(uint32_t side) {
	std::string file("\x89PNG\r\n\x1a\n", 8);
	const char header[13] = {char(side >> 24), char(side >> 16), char(side >> 8), char(side), char(side >> 24),
		char(side >> 16), char(side >> 8), char(side), 1, 3, 0, 0, 0};
	PutChunk(file, "IHDR", std::string(header, sizeof(header)));
	PutChunk(file, "PLTE", std::string("\x00\x00\x00\xff\xff\xff", 6));
	const std::string rows(static_cast<size_t>(side / 8 + 1) * side, '\0');
	std::vector<Bytef> packed(compressBound(static_cast<uLong>(rows.size())));
	uLongf packedSize = static_cast<uLongf>(packed.size());
	compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9);
	PutChunk(file, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
	PutChunk(file, "IEND", "");
	return file;
}

// zpfpack packing the folder root into the archive output, as a modder runs it.
std::string PackCommand(const fs::path& output, const fs::path& root) {
	return std::string("'") + ZOX_ZPFPACK + "' --output '" + output.string() + "' --root '" + root.string() + "'";
}

// The program's peak resident memory in kilobytes, from its status; -1 when unreadable.
long PeakKilobytes(pid_t program) {
	const std::string status = ReadFile("/proc/" + std::to_string(program) + "/status");
	const size_t at = status.find("VmHWM:");
	return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

// A sanitizer's shadow memory and quarantine make the program's resident
// memory no measure of what the game holds: the bound is a plain build's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool MEMORY_IS_THE_GAMES = false;
#else
constexpr bool MEMORY_IS_THE_GAMES = true;
#endif

// The program's peak at the sign-in prompt stays under the game's goal.
void ExpectSmallAtTheSignIn(pid_t program) {
	const long peak = PeakKilobytes(program);
	std::printf("peak resident memory with the mod: %ld kB\n", peak);
	EXPECT_GT(peak, 0);
	if (MEMORY_IS_THE_GAMES) {
		EXPECT_LT(peak, 400L * 1024L) << "kB at the sign-in prompt";
	}
}

// A mod that replaces the title's picture with one a gigabyte large once
// decoded: the picture is refused by its header and the game stays small.
TEST_F(ModProgram, AModsPictureLargerThanTheGameReadsIsRefusedAndTheGameStaysSmall) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path stage = folder / "stage";
	const fs::path said = folder / "tool.txt";
	WriteFile(stage / "gfx" / "title.png", PalettedPng(16384));
	ASSERT_EQ(RunTool(PackCommand(userFolder / "mods" / "bigtitle.zpf", stage), said), 0) << ReadFile(said);
	WriteFile(userFolder / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "+developer", "1"}, display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "png (gfx/title.png) is too large (16384 x 16384)", 180))
		<< LastLines(Output()) << ReadFile(folder / "stderr.txt");
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", 180))
		<< LastLines(Output());
	ExpectSmallAtTheSignIn(program);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}

// A mod of several pictures each within the readers' limits: those past
// the mod's budget are refused, and the game stays small all the same.
TEST_F(ModProgram, AModsPicturesPastItsBudgetAreRefusedAndTheGameStaysSmall) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path stage = folder / "stage";
	const fs::path said = folder / "tool.txt";
	// 4096 x 4096 decodes to 64 MiB: the pictures the game shows first, past two of which the budget is spent.
	const std::string largest = PalettedPng(4096);
	for (const char* name : {"title.png", "title2.png", "loading.png", "cursor.png", "brightnessSetting.png"}) {
		WriteFile(stage / "gfx" / name, largest);
	}
	const fs::path mod = userFolder / "mods" / "bigpictures.zpf";
	ASSERT_EQ(RunTool(PackCommand(mod, stage), said), 0) << ReadFile(said);
	WriteFile(userFolder / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "+developer", "1"}, display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture",
		"refused: it decodes to 67108864 bytes, and the pictures of " + mod.string() +
			" would pass the 134217728 bytes one mod's pictures may take (134217728 taken)\n",
		180))
		<< LastLines(Output()) << ReadFile(folder / "stderr.txt");
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", 180))
		<< LastLines(Output());
	ExpectSmallAtTheSignIn(program);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}

// A damaged archive among the mods is left out with its reason; the game
// starts with the others and tells the player on the title screen.
TEST_F(ModProgram, ADamagedModIsSkippedAndTheGameStartsWithTheRest) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	WriteFile(userFolder / "mods" / "broken.zpf", "<html>the download was cut off</html>\n");
	const fs::path stage = folder / "stage";
	const fs::path said = folder / "tool.txt";
	WriteFile(stage / "defs" / "note.txt", "// a mod that changes nothing\n");
	ASSERT_EQ(RunTool(PackCommand(userFolder / "mods" / "good.zpf", stage), said), 0) << ReadFile(said);
	// No configuration of its own: the first start's bindings take the keys
	// (its script only adds the answer keys).
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys);
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "+developer", "1"}, display.name);
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", 180))
		<< LastLines(Output()) << ReadFile(folder / "stderr.txt");
	ExpectInOrder(Output(),
		{"the mod is skipped: " + userFolder.string() + "/mods/broken.zpf is refused: it is damaged or not a zip "
		 "archive\n",
			"Mods in " + userFolder.string() + "/mods/: 1 mounted (good.zpf)\n"},
		"the broken mod left out, the good one mounted");
	ASSERT_TRUE(SignIn(folder, display.name)) << LastLines(Output());
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "These mods could not be read and were left out:", 180))
		<< LastLines(Output());
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}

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
	ASSERT_EQ(RunTool(PackCommand(userFolder / "mods" / "modlevel.zpf", stage), said), 0) << ReadFile(said);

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


// Four models as modelling programs export them, each as shipped: one
// without texture coordinates (a scan), one grouped by "g", one whose JPEG
// pictures are named with Windows folders, one with Blender's dotted names.
// Each is a cube of its own bright colour, so the scene's grey room shows it;
// x and y its centre's.
std::string Cube(double x, double y, const std::string& head, const std::string& between, const char* corner) {
	std::string text = head;
	for (int k = 0; k < 8; ++k) {
		char line[96];
		std::snprintf(line, sizeof(line), "v %.3f %.3f %.3f\n", x + ((k & 1) ? 0.6 : -0.6),
			y + (((k >> 1) & 1) ? 0.6 : -0.6), (k & 4) ? 0.6 : -0.6);
		text += line;
	}
	const int quads[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {2, 4, 8, 6}, {4, 3, 7, 8}, {3, 1, 5, 7}};
	for (int q = 0; q < 6; ++q) {
		text += q == 3 ? between : "";
		text += "f";
		for (int k = 0; k < 4; ++k) {
			char part[32];
			std::snprintf(part, sizeof(part), corner, quads[q][k], k + 1);
			text += std::string(" ") + part;
		}
		text += "\n";
	}
	return text;
}

struct exportedModel_s {
	const char* name;
	std::string obj, mtl;
	// What the model's pixels look like: their hue.
	bool (*looksLike)(const unsigned char* rgb);
};

TEST_F(ModProgram, ModelsAsExportedBuildAsShippedAndShowInALevel) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path sources = folder / "sources";
	const fs::path stage = folder / "stage";
	const fs::path said = folder / "tool.txt";
	const std::string uvs = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
	const exportedModel_s models[] = {
		{"scan", Cube(0, 0, "# a scanned mesh: places only\nmtllib scan.mtl\no scan\nusemtl skin\n", "", "%d"),
			"newmtl skin\nmap_Kd magenta.png\n",
			[](const unsigned char* p) { return p[0] > 90 && p[2] > 90 && p[1] * 2 < p[0] && p[1] * 2 < p[2]; }},
		{"grouped", Cube(0, 0, "mtllib grouped.mtl\n" + uvs + "g Body\nusemtl skin\n", "g Lid\n", "%d/%d/1"),
			"newmtl skin\nmap_Kd cyan.png\n",
			[](const unsigned char* p) { return p[1] > 90 && p[2] > 90 && p[0] * 2 < p[1] && p[0] * 2 < p[2]; }},
		{"spider", Cube(0, 0, "mtllib spider.mtl\n" + uvs + "o Spider\nusemtl Body\n", "usemtl Legs\n", "%d/%d/1"),
			"newmtl Body\nmap_Kd .\\SpiderTex.jpg\nnewmtl Legs\nmap_Kd C:\\art\\wood.jpg\n",
			[](const unsigned char* p) { return p[0] > 90 && p[1] * 2 < p[0] && p[2] * 2 < p[0]; }},
		{"blender", Cube(0, 0, "# Blender 4.1.1\n# www.blender.org\nmtllib blender.mtl\n" + uvs +
				"o Cube.001\ns 0\nusemtl Material.001\n", "", "%d/%d/1"),
			"# Blender 4.1.1 MTL File: 'None'\nnewmtl Material.001\nNs 250.000000\nKd 0.8 0.8 0.8\nd 1.000000\n"
			"illum 2\nmap_Kd Material.001.png\n",
			[](const unsigned char* p) { return p[0] > 90 && p[1] > 90 && p[2] * 2 < p[0] && p[2] * 2 < p[1]; }},
	};
	std::string sidecar = "# Four exported models as static scenery.\n";
	std::string scenery;
	const double places[] = {1.4, 3.2, 4.8, 6.6};
	for (size_t m = 0; m < 4; ++m) {
		const std::string name = models[m].name;
		WriteFile(sources / (name + ".obj"), models[m].obj);
		WriteFile(sources / (name + ".mtl"), models[m].mtl);
		sidecar += "mx levels/modlevel/models/" + name + ".mx obj=" + name + ".obj\n"
			"cob levels/modlevel/bgobjects/" + name + ".cob\npart body mx=" + name + ".mx\nzone box auto\n";
		char place[64];
		std::snprintf(place, sizeof(place), "pos=6,%.1f,2", places[m]);
		scenery += "scenery " + name + " kind=static model=" + name + ".cob " + place + " fwd=1,0,0 up=0,0,1\n";
	}
	WriteFile(sources / "scenery.mdl", sidecar);
	// The pictures as a modeller has them: PNG from the tool, JPEG from a paint program.
	const struct {
		const char* file;
		const char* colour;
	} pictures[] = {{"magenta.png", "255,0,255"}, {"cyan.png", "0,255,255"}, {"Material.001.png", "255,255,0"}};
	for (const auto& picture : pictures) {
		ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' texture checker size=16 cell=4 color=" + picture.colour +
							  " --out '" + (sources / picture.file).string() + "'",
					  said),
			0)
			<< ReadFile(said);
	}
	ASSERT_TRUE(WriteJpegFile((sources / "SpiderTex.jpg").string(), JpegFile(JpegBlocks(8, 2, 2, {0xff2020}))));
	ASSERT_TRUE(WriteJpegFile((sources / "wood.jpg").string(), JpegFile(JpegBlocks(8, 2, 2, {0xe01010, 0xff3030}))));
	ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' model --model '" + (sources / "scenery.mdl").string() +
						  "' --out '" + stage.string() + "'",
				  said),
		0)
		<< ReadFile(said);
	const std::string modelSaid = ReadFile(said);
	// What the tool said of each, for a person to read.
	std::printf("levelbuild model said:\n%s", modelSaid.c_str());
	for (const char* expected : {"note[N-OBJ-TEXCOORDS]", "note[N-OBJ-NAME]: object 'Cube.001' is read as Cube_001",
			 "note[N-OBJ-NAME]: material 'Material.001' is read as Material_001",
			 "picture '.\\SpiderTex.jpg' is read as SpiderTex.jpg", "picture 'C:\\art\\wood.jpg' is read as wood.jpg",
			 "picture 'SpiderTex.jpg' is copied to levels/modlevel/textures/SpiderTex.jpg"}) {
		EXPECT_NE(modelSaid.find(expected), std::string::npos) << expected << "\nin:\n" << modelSaid;
	}
	for (const char* copied : {"SpiderTex.jpg", "wood.jpg", "magenta.png", "cyan.png", "Material.001.png"}) {
		EXPECT_TRUE(fs::exists(stage / "levels" / "modlevel" / "textures" / copied)) << copied << "\n" << modelSaid;
	}

	const fs::path base = folder / "base";
	ASSERT_NO_FATAL_FAILURE(PlayModLevel(sources, stage, scenery, {"10 8 4", "Four exported models.", "110,110,110", "120,120,120", "100,100,100", "1.5,4,2"}));
	// Pictures until one shows every model: the first frames may still be coming in.
	size_t seen[4] = {};
	std::string shot;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		shot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(shot.empty()) << LastLines(Output());
		int width = 0, height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
		ASSERT_FALSE(pixels.empty());
		for (size_t m = 0; m < 4; ++m) {
			seen[m] = 0;
			for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
				seen[m] += models[m].looksLike(&pixels[i]) ? 1 : 0;
			}
		}
	} while (std::min({seen[0], seen[1], seen[2], seen[3]}) < 200 && std::chrono::steady_clock::now() < deadline);
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS")) {
		std::error_code ignored;
		fs::copy_file(base / shot, fs::path(keep) / "ModExportedModels.png", fs::copy_options::overwrite_existing, ignored);
	}
	for (size_t m = 0; m < 4; ++m) {
		EXPECT_GE(seen[m], 200u) << models[m].name << ": the model's pixels are in the picture " << shot;
	}
	EXPECT_EQ(ReadFile(folder / "stderr.txt").find("zoxImage"), std::string::npos) << ReadFile(folder / "stderr.txt");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}


// The six shapes of exported models the tool once refused or drew wrongly,
// each built unchanged and placed in one level in a row across the view:
// three without a usable material (no usemtl; a usemtl with no library; a
// material with no map_Kd), drawn in the game's plain light grey; a ring
// exported as one n-gon (outer circle, a bridge in, the inner circle back),
// which must show its hole; a panel past the vertices one part holds; and a
// cube of bare "g" groups.
std::string Quad(const int (&corners)[4], const char* form) {
	std::string text = "f";
	for (int k = 0; k < 4; ++k) {
		char part[48];
		std::snprintf(part, sizeof(part), form, corners[k], k + 1);
		text += std::string(" ") + part;
	}
	return text + "\n";
}

// A cube of half size 0.3 about the origin, faces counter-clockwise from outside.
std::string SmallCube(const std::string& head, const std::string& between, const char* form) {
	std::string text = head;
	for (int k = 0; k < 8; ++k) {
		char line[96];
		std::snprintf(line, sizeof(line), "v %.3f %.3f %.3f\n", (k & 1) ? 0.3 : -0.3, ((k >> 1) & 1) ? 0.3 : -0.3,
			(k & 4) ? 0.3 : -0.3);
		text += line;
	}
	const int quads[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {2, 4, 8, 6}, {4, 3, 7, 8}, {3, 1, 5, 7}};
	for (int q = 0; q < 6; ++q) {
		text += q == 3 ? between : "";
		text += Quad(quads[q], form);
	}
	return text;
}

// A ring across the model's y = 0, facing -y (the camera, the model's
// forward pointing away along x): outer radius 0.45, inner 0.25, one face of
// 66 corners; and the same face wound the other way behind it.
std::string RingNgon() {
	constexpr int kSides = 32;
	std::string text = "mtllib ring.mtl\no ring\nusemtl skin\nvt 0 0\nvt 1 0\nvt 1 1\n";
	const auto corner = [&text](double radius, double angle) {
		char line[96];
		std::snprintf(line, sizeof(line), "v %.5f 0 %.5f\n", radius * std::cos(angle), radius * std::sin(angle));
		text += line;
	};
	// Turning counter-clockwise in (x, z) faces -y.
	for (int i = 0; i < kSides; ++i) {
		corner(0.45, 2 * M_PI * i / kSides);
	}
	for (int i = 0; i < kSides; ++i) {
		corner(0.25, -2 * M_PI * i / kSides);
	}
	std::vector<int> outline;
	for (int i = 0; i < kSides; ++i) {
		outline.push_back(i + 1);
	}
	outline.push_back(1);
	for (int i = 0; i < kSides; ++i) {
		outline.push_back(kSides + i + 1);
	}
	outline.push_back(kSides + 1);
	std::string front = "f", back = "f";
	for (size_t i = 0; i < outline.size(); ++i) {
		front += " " + std::to_string(outline[i]) + "/" + std::to_string(i % 3 + 1);
		back += " " + std::to_string(outline[outline.size() - 1 - i]) + "/" + std::to_string(i % 3 + 1);
	}
	return text + front + "\n" + back + "\n";
}

// A 0.8 x 0.8 panel across the model's y = 0 facing -y, of 131 x 131 quads each with
// coordinates of its own: 68,644 vertices, past the 65,536 of one part.
std::string BigPanel() {
	constexpr int kCells = 131;
	std::string text = "mtllib panel.mtl\no panel\nusemtl skin\n";
	std::string faces;
	int next = 1;
	for (int row = 0; row < kCells; ++row) {
		for (int column = 0; column < kCells; ++column) {
			const double x0 = -0.4 + 0.8 * column / kCells, x1 = -0.4 + 0.8 * (column + 1) / kCells;
			const double z0 = -0.4 + 0.8 * row / kCells, z1 = -0.4 + 0.8 * (row + 1) / kCells;
			// As the cube's -y face: (x-, z-), (x+, z-), (x+, z+), (x-, z+).
			const double corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
			for (int k = 0; k < 4; ++k) {
				char line[128];
				std::snprintf(line, sizeof(line), "v %.5f 0 %.5f\nvt %d %d\n", corners[k][0], corners[k][1],
					row * kCells + column, k);
				text += line;
			}
			// Each corner names the coordinate line of its own number.
			faces += "f";
			for (int k = 0; k < 4; ++k) {
				faces += " " + std::to_string(next + k) + "/" + std::to_string(next + k);
			}
			faces += "\n";
			next += 4;
		}
	}
	return text + faces;
}

struct shapeModel_s {
	const char* name;
	std::string obj, mtl;
	// A note the tool must give.
	const char* said;
};

TEST_F(ModProgram, ModelsOfEveryExportedShapeBuildUnchangedAndShowInALevel) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path sources = folder / "sources";
	const fs::path stage = folder / "stage";
	const fs::path said = folder / "tool.txt";
	const std::string uvs = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
	const std::string panel = BigPanel();
	const shapeModel_s shapes[] = {
		{"nomtl", SmallCube("o nomtl\n" + uvs, "", "%d/%d"), "",
			"note[N-MAT-DEFAULT]: 6 faces (the first here) without a material that names a picture: they are drawn with "
			"the game's plain light-grey picture plain_grey.png"},
		{"nolib", SmallCube("o nolib\nusemtl Wood\n" + uvs, "", "%d/%d"), "",
			"note[N-OBJ-MATERIAL]: material 'Wood' is in no material library"},
		{"nomap", SmallCube("mtllib nomap.mtl\no nomap\nusemtl bare\n" + uvs, "", "%d/%d"), "newmtl bare\nKd 0.8 0.2 0.2\n",
			"nomap.obj:16: note[N-MAT-DEFAULT]"},
		{"ring", RingNgon(), "newmtl skin\nmap_Kd cyan.png\n", "picture 'cyan.png' is copied"},
		{"panel", panel, "newmtl skin\nmap_Kd magenta.png\n",
			"note[N-LIMIT-SPLIT]: object 'panel' has 68644 vertices, more than the game draws as one part"},
		{"bare", SmallCube("mtllib bare.mtl\nusemtl skin\n" + uvs + "g\n", "g\n", "%d/%d"), "newmtl skin\nmap_Kd yellow.png\n",
			"note[N-OBJ-NAME]: a 'g' line without a name: its group is read as bare_2"},
	};
	std::string sidecar = "# Six exported shapes as static scenery.\n";
	std::string scenery;
	for (size_t m = 0; m < 6; ++m) {
		const std::string name = shapes[m].name;
		WriteFile(sources / (name + ".obj"), shapes[m].obj);
		if (!shapes[m].mtl.empty()) {
			WriteFile(sources / (name + ".mtl"), shapes[m].mtl);
		}
		sidecar += "mx levels/modlevel/models/" + name + ".mx obj=" + name + ".obj\n"
			"cob levels/modlevel/bgobjects/" + name + ".cob\npart body mx=" + name + ".mx\n";
		char place[64];
		std::snprintf(place, sizeof(place), "pos=6,%.2f,2", 1.0 + 1.2 * static_cast<double>(m));
		scenery += "scenery " + name + " kind=static model=" + name + ".cob " + place + " fwd=1,0,0 up=0,0,1\n";
	}
	WriteFile(sources / "scenery.mdl", sidecar);
	const struct {
		const char* file;
		const char* colour;
	} pictures[] = {{"cyan.png", "0,255,255"}, {"magenta.png", "255,0,255"}, {"yellow.png", "255,255,0"}};
	for (const auto& picture : pictures) {
		ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' texture checker size=16 cell=4 color=" + picture.colour +
							  " color2=" + picture.colour + " --out '" + (sources / picture.file).string() + "'",
					  said),
			0)
			<< ReadFile(said);
	}
	ASSERT_EQ(RunTool(std::string("'") + ZOX_LEVELBUILD + "' model --model '" + (sources / "scenery.mdl").string() +
						  "' --out '" + stage.string() + "'",
				  said),
		0)
		<< ReadFile(said);
	const std::string modelSaid = ReadFile(said);
	std::printf("levelbuild model said:\n%s", modelSaid.c_str());
	for (const shapeModel_s& shape : shapes) {
		EXPECT_NE(modelSaid.find(shape.said), std::string::npos) << shape.name << ": " << shape.said << "\nin:\n" << modelSaid;
	}
	EXPECT_EQ(modelSaid.find("error["), std::string::npos) << modelSaid;
	EXPECT_EQ(modelSaid.find("W-OBJ-FACE"), std::string::npos) << "the ring is cut by its outline:\n" << modelSaid;
	EXPECT_TRUE(fs::exists(stage / "levels" / "modlevel" / "textures" / "plain_grey.png")) << modelSaid;

	const fs::path base = folder / "base";
	ASSERT_NO_FATAL_FAILURE(PlayModLevel(sources, stage, scenery, {"10 9 4", "Six exported shapes.", "30,30,30", "30,30,30", "30,30,30", "0.8,4.0,2"}));
	const auto grey = [](const unsigned char* p) {
		return p[0] > 100 && std::abs(p[0] - p[1]) < 24 && std::abs(p[1] - p[2]) < 24;
	};
	const auto cyan = [](const unsigned char* p) { return p[1] > 90 && p[2] > 90 && p[0] * 2 < p[1] && p[0] * 2 < p[2]; };
	const auto magenta = [](const unsigned char* p) {
		return p[0] > 90 && p[2] > 90 && p[1] * 2 < p[0] && p[1] * 2 < p[2];
	};
	const auto yellow = [](const unsigned char* p) { return p[0] > 90 && p[1] > 90 && p[2] * 2 < p[0] && p[2] * 2 < p[1]; };
	struct seen_s {
		size_t greyShapes = 0, cyan = 0, magenta = 0, yellow = 0, cyanInHole = 0;
	} seen;
	std::string shot;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		shot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(shot.empty()) << LastLines(Output());
		int width = 0, height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
		ASSERT_FALSE(pixels.empty());
		seen = seen_s();
		// Grey shapes: runs of columns holding grey, apart from each other.
		std::vector<int> greyInColumn(static_cast<size_t>(width), 0);
		int cyanLeft = width, cyanRight = -1, cyanTop = height, cyanBottom = -1;
		for (int y = 0; y < height; ++y) {
			for (int x = 0; x < width; ++x) {
				const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
				greyInColumn[static_cast<size_t>(x)] += grey(p) ? 1 : 0;
				if (cyan(p)) {
					++seen.cyan;
					cyanLeft = std::min(cyanLeft, x);
					cyanRight = std::max(cyanRight, x);
					cyanTop = std::min(cyanTop, y);
					cyanBottom = std::max(cyanBottom, y);
				}
				seen.magenta += magenta(p) ? 1 : 0;
				seen.yellow += yellow(p) ? 1 : 0;
			}
		}
		for (int x = 0; x < width;) {
			if (greyInColumn[static_cast<size_t>(x)] < 4) {
				++x;
				continue;
			}
			++seen.greyShapes;
			while (x < width && greyInColumn[static_cast<size_t>(x)] >= 4) {
				++x;
			}
		}
		// The ring's middle, a fifth of its box across: the hole shows the wall.
		if (cyanRight > cyanLeft && cyanBottom > cyanTop) {
			const int cx = (cyanLeft + cyanRight) / 2, cy = (cyanTop + cyanBottom) / 2;
			const int rx = (cyanRight - cyanLeft) / 10, ry = (cyanBottom - cyanTop) / 10;
			for (int y = cy - ry; y <= cy + ry; ++y) {
				for (int x = cx - rx; x <= cx + rx; ++x) {
					seen.cyanInHole += cyan(&pixels[(static_cast<size_t>(y) * width + x) * 4]) ? 1 : 0;
				}
			}
		}
	} while ((seen.greyShapes < 3 || seen.cyan < 200 || seen.magenta < 200 || seen.yellow < 200) &&
		std::chrono::steady_clock::now() < deadline);
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS")) {
		std::error_code ignored;
		fs::copy_file(base / shot, fs::path(keep) / "ModExportedShapes.png", fs::copy_options::overwrite_existing, ignored);
	}
	EXPECT_EQ(seen.greyShapes, 3u) << "the three models without a usable material, each in plain grey, in " << shot;
	EXPECT_GE(seen.cyan, 200u) << "the ring, in " << shot;
	EXPECT_EQ(seen.cyanInHole, 0u) << "the ring shows its hole, in " << shot;
	EXPECT_GE(seen.magenta, 200u) << "the panel past one part's vertices, in " << shot;
	EXPECT_GE(seen.yellow, 200u) << "the cube of bare groups, in " << shot;
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}

}
