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

  Threads: any; pure (libraries come through the caller's reader).
*/
#include "zoxLevelDiagnostics.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace levelbuild {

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
