#pragma once
/*
  The line scan of an OBJ model and its material libraries, before the
  engine's reader (zoxModelObj) takes them: that reader skips what it cannot
  use with no line number. The scan reads the file as the format defines it
  ("#" comments, exponents, relative indices, "./" library paths) and names
  file and line of every fault: the faces' corner form and indices, the
  names of objects and materials (one word of A-Z, a-z, 0-9 and _), that no
  two pairs of material and object run together into one section key. What
  the game needs and an exporter may leave out (texture coordinates, "o"
  objects, materials) is said once per file, with what to export. What it
  accepts, the reader reads whole.

  For a model the scan also takes a file as modelling programs export it,
  and gives the text the reader is to read instead (prepared), each change
  said once in a note: faces without texture coordinates get coordinates
  projected onto the model's box along each face's normal, one picture
  across the model's largest side; "g" groups are objects when the file has
  no "o" line (a "g" without a name is named after the file with a
  number), and a file with neither is one object named after the file;
  faces need no material, a missing library or material being a note;
  object and material names outside A-Z, a-z, 0-9 and _ ("Cube.001", "Wood
  Dark") are mapped to names that are, each mapping named; a picture given
  with Windows folders (".\skin.jpg", "C:\art\wood.png") is the file
  of that name beside the model. A room of a level is still authored as
  the level's rules say.

  Threads: any; pure (libraries come through the caller's reader).
*/
#include "zoxLevelDiagnostics.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace levelbuild {

// Faults said once for the whole file, at their first line, with how many
// lines share them: an exporter writes every face alike.
struct scannedLines_s {
	int firstLine = 0;
	int count = 0;
	void Add(int line) {
		firstLine = count++ == 0 ? line : firstLine;
	}
	std::string Lines() const {
		return count == 1 ? "one face" : std::to_string(count) + " faces (the first here)";
	}
};

struct scannedFace_s {
	int line;
	std::string object, material;
};

// Where a library says something: its name (as the "mtllib" line gives it) and line.
struct libraryLine_s {
	std::string library;
	int line = 0;
};

struct objScan_s {
	// In file order.
	std::vector<scannedFace_s> faces;
	// Each object's "o" line.
	std::map<std::string, int> objectLines;
	// Each material's "map_Kd" line.
	std::map<std::string, libraryLine_s> pictureLines;
	// Each material's picture (as the reader reads it) by the reader's name of the material.
	std::map<std::string, std::string> pictures;
	// Every material the libraries hold (by the reader's names).
	std::set<std::string> materials;
	// A model's faces whose material names no picture (none, unknown, or
	// without map_Kd).
	scannedLines_s unpictured;
	// For a model, what the reader is to read in place of the file and of
	// the libraries (by the name the scan reads them under); empty when the
	// file is read as it is.
	std::string prepared;
	std::map<std::string, std::string> preparedLibraries;
};

// Reads the library a "mtllib" line names (as written); false, with why
// saying what is wrong, when it cannot.
using objLibraryReader_t = std::function<bool(const std::string& name, std::string& text, std::string& why)>;

// What the file is for: each "o" object a level's room, or a model's part.
enum class objScanFor_e { LEVEL, MODEL };

// False when an error was found (warnings do not count).
bool ScanObj(const std::string& text, const std::string& file, const objLibraryReader_t& readLibrary, objScan_s& out,
	diagnostics_s& diagnostics, objScanFor_e scanFor = objScanFor_e::LEVEL);

}
