/*
 * Holds small room layouts as text and builds a level from one by name. BuildRoomFixture looks the
 * fixture up, has WriteRoomFixtureSources parse its rooms text, generate the model and write four
 * source files, then hands the model and sidecar paths to BuildLevel. Each step needs the one
 * before it, and a failure ends the run with its faults in the diagnostics.
 */
#include "zoxRoomFixtures.h"

#include "zoxLevelBuilder.h"
#include "zoxRoomsGenerator.h"

#include <filesystem>

namespace levelbuild {

namespace {

// A macro, since only literals are joined by the compiler to the sidecar text before them. The
// file names must match the material names, which the generator turns into
// "textures/<material>.png".
#define TEXTURES                                                         \
	"texture floor.png checker size=64 cell=8 color=90,160,90\n"         \
	"texture wall.png grid size=64 cell=16 color=170,150,120\n"          \
	"texture ceil.png stripes size=64 cell=8 color=120,130,200\n"

// A fixture's name also stands in its sidecar's "level" line. Two room lines with one name make
// one room: lshape's boxes meet at y = 2 for x 0 to 2, and no wall stands there.
const std::vector<roomFixture_s> s_fixtures = {
	{"twoboxes",
		"room a 0 0 0 4 4 2\n"
		"room b 4 0 0 8 4 2\n"
		"opening a b y=1.5..2.5 z=0..1.5\n",
		"level twoboxes\ntitle \"Two Boxes\"\ndesc \"Two rooms and one opening.\"\n"
		"start pos=2,2,1 fwd=1,0,0 up=0,0,1\n" TEXTURES},
	{"lshape",
		"room l 0 0 0 6 2 2\n"
		"room l 0 2 0 2 6 2\n",
		"level lshape\ntitle \"L\"\ndesc \"One concave room.\"\n"
		"start pos=1,1,1 fwd=1,0,0 up=0,0,1\n" TEXTURES},
	{"chain",
		"room r0 0 0 0 4 4 2\n"
		"room r1 4 0 0 8 4 2\n"
		"room r2 8 0 0 12 4 2\n"
		"opening r0 r1 y=1.5..2.5 z=0..1.5\n"
		"opening r1 r2 y=1.5..2.5 z=0..1.5\n",
		"level chain\ntitle \"Chain\"\ndesc \"Three rooms in a row.\" \"Two openings.\"\n"
		"start pos=2,2,1 fwd=1,0,0 up=0,0,1\n" TEXTURES},
	{"twomaterials",
		"room m 0 0 0 4 4 2 floor=floor wall=wall ceil=wall\n",
		"level twomaterials\ntitle \"Two Materials\"\ndesc \"Floor and walls differ.\"\n"
		"start pos=2,2,1 fwd=0,1,0 up=0,0,1\n" TEXTURES},
	{"pillar",
		"room p 0 0 0 6 6 2\n"
		"pillar p 2.5 2.5 3.5 3.5\n",
		"level pillar\ntitle \"Pillar\"\ndesc \"A box with a pillar.\"\n"
		"start pos=1,1,1 fwd=0,1,0 up=0,0,1\n" TEXTURES},
	{"sixwalls",
		"room s 0 0 0 4 4 4 floor=floor ceil=ceil west=west east=east south=south north=north\n",
		"level sixwalls\ntitle \"Six Walls\"\ndesc \"Each face its own picture.\"\n"
		"start pos=2,2,2 fwd=0,1,0 up=0,0,1\n"
		"texture floor.png checker size=64 cell=8 color=60,200,60\n"
		"texture ceil.png checker size=64 cell=8 color=230,230,230\n"
		"texture west.png checker size=64 cell=8 color=220,40,40\n"
		"texture east.png checker size=64 cell=8 color=40,60,230\n"
		"texture south.png checker size=64 cell=8 color=230,220,40\n"
		"texture north.png checker size=64 cell=8 color=200,40,220\n"},
	// Room a's pictures repeat every unit; no tile line crosses the opening.
	{"tiled",
		"room a 0 0 0 4 4 2 tile=1\n"
		"room b 4 0 0 8 4 2\n"
		"opening a b y=1.5..2.5 z=0..1.5\n",
		"level tiled\ntitle \"Tiled\"\ndesc \"A tiled room beside a plain one.\"\n"
		"start pos=2,1,1 fwd=1,0,0 up=0,0,1\n" TEXTURES},
	// Its water volume comes from BuildWaterFixture (zoxWATWriter.h).
	{"pool",
		"room w 0 0 0 4 4 2\n",
		"level pool\ntitle \"Pool\"\ndesc \"A box with a water volume.\"\n"
		"start pos=2,2,1.5 fwd=0,1,0 up=0,0,1\n" TEXTURES},
};

#undef TEXTURES

}

const std::vector<roomFixture_s>& RoomFixtures() {
	return s_fixtures;
}

// The pointer is into the static table, so the caller does not free it.
const roomFixture_s* FindRoomFixture(const std::string& name) {
	for (const roomFixture_s& fixture : s_fixtures) {
		if (name == fixture.name) {
			return &fixture;
		}
	}
	return nullptr;
}

bool WriteRoomFixtureSources(const roomFixture_s& fixture, const std::string& folder, diagnostics_s& diagnostics) {
	const std::string name = fixture.name;
	roomsFile_s rooms;
	std::string obj, mtl;
	// Nothing is written unless the text parses and the model is generated. The library name given
	// here goes into the OBJ's "mtllib" line, so it must be the name the file is saved under
	// below.
	if (!ParseRooms(fixture.rooms, name + ".rooms", rooms, diagnostics) ||
		!GenerateRoomsObj(rooms, name + ".rooms", name + ".mtl", obj, mtl, diagnostics)) {
		return false;
	}
	// The error is dropped because a folder that could not be made shows up as a failed write just
	// below.
	std::error_code ignored;
	std::filesystem::create_directories(folder, ignored);
	const std::string base = (std::filesystem::path(folder) / name).string();
	if (!WriteFileReplacing(base + ".rooms", fixture.rooms) || !WriteFileReplacing(base + ".lvl", fixture.sidecar) ||
		!WriteFileReplacing(base + ".obj", obj) || !WriteFileReplacing(base + ".mtl", mtl)) {
		diagnostics.Error(folder, 0, "E-IO", "the fixture's sources cannot be written");
		return false;
	}
	return true;
}

// Gives 2 for an unknown name, 1 when the sources fail, and otherwise whatever BuildLevel returns.
int BuildRoomFixture(const std::string& name, const std::string& root, diagnostics_s& diagnostics) {
	const roomFixture_s* fixture = FindRoomFixture(name);
	if (!fixture) {
		diagnostics.Error(name, 0, "E-IO", "no such fixture");
		return 2;
	}
	const std::filesystem::path sources = std::filesystem::path(root) / "sources" / name;
	if (!WriteRoomFixtureSources(*fixture, sources.string(), diagnostics)) {
		return 1;
	}
	levelBuildRequest_s request;
	request.obj = (sources / (name + ".obj")).string();
	request.sidecar = (sources / (name + ".lvl")).string();
	request.out = (std::filesystem::path(root) / "levels" / name).string();
	return BuildLevel(request, diagnostics);
}

}
