#include "zoxObjScan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace levelbuild {

namespace {

// A number as the format writes one: sign, digits, a point, an exponent.
bool IsNumber(const std::string& text) {
	if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
		return false;
	}
	char* stop = nullptr;
	const double value = std::strtod(text.c_str(), &stop);
	// No "inf", "nan" or hexadecimal: no exporter writes them for a place.
	const bool plain = text.find_first_of("xXnN") == std::string::npos;
	// The reader keeps floats: a number beyond them would read as nothing.
	return stop == text.c_str() + text.size() && std::isfinite(value) && std::fabs(value) <= FLT_MAX && plain;
}

// A whole number after an optional minus.
bool IsIndex(const std::string& text) {
	const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
	return text.size() > start && text.size() - start < 10 &&
		std::all_of(text.begin() + static_cast<long>(start), text.end(),
			[](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The words of a line before its comment.
std::vector<std::string> Words(const std::string& line) {
	std::istringstream words(line.substr(0, line.find('#')));
	std::vector<std::string> tokens;
	std::string word;
	while (words >> word) {
		tokens.push_back(word);
	}
	return tokens;
}

bool ObjName(const std::string& name) {
	if (name.empty()) {
		return false;
	}
	for (char c : name) {
		if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
			return false;
		}
	}
	return true;
}

// How many v, vt and vn lines the file has: a face's positive index names
// any of them (the reader sizes its tables first).
void CountVertexLines(const std::string& text, int (&counts)[3]) {
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		const std::vector<std::string> tokens = Words(line);
		if (!tokens.empty()) {
			counts[0] += tokens[0] == "v";
			counts[1] += tokens[0] == "vt";
			counts[2] += tokens[0] == "vn";
		}
	}
}

// The corner forms of a face line.
struct faceForm_s {
	bool formed = true;     // every corner p, p/t, p//n or p/t/n, three or more
	bool textured = true;   // every corner has texture coordinates
};

// Checks a face line's corners; a corner naming a line the file lacks is
// said through error. A negative index counts back from the lines read so far.
template <typename error_t>
faceForm_s CheckFaceCorners(const std::vector<std::string>& tokens, const int (&counts)[3], const int (&readSoFar)[3],
	const error_t& error) {
	faceForm_s form;
	form.formed = tokens.size() >= 4;
	for (size_t i = 1; form.formed && i < tokens.size(); ++i) {
		const std::string& corner = tokens[i];
		const size_t a = corner.find('/');
		const size_t b = a == std::string::npos ? a : corner.find('/', a + 1);
		if (b != std::string::npos && corner.find('/', b + 1) != std::string::npos) {
			form.formed = false;
			break;
		}
		std::string parts[3] = {corner.substr(0, a), "", ""};
		if (a != std::string::npos) {
			parts[1] = corner.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
		}
		if (b != std::string::npos) {
			parts[2] = corner.substr(b + 1);
		}
		// "p/" and "p/t/" are no form; "p//n" is.
		if ((a != std::string::npos && b == std::string::npos && parts[1].empty()) ||
			(b != std::string::npos && parts[2].empty())) {
			form.formed = false;
			break;
		}
		form.textured &= !parts[1].empty();
		for (int k = 0; k < 3; ++k) {
			if (parts[k].empty() && k > 0) {
				continue;
			}
			if (!IsIndex(parts[k])) {
				form.formed = false;
				break;
			}
			const long written = std::strtol(parts[k].c_str(), nullptr, 10);
			const long value = written < 0 ? readSoFar[k] + written + 1 : written;
			if (value < 1 || value > counts[k]) {
				error("E-OBJ-INDEX", "corner '" + corner + "' names a " + (k == 0 ? "v" : k == 1 ? "vt" : "vn") +
					" line the file does not have");
				form.formed = false;
				return form;
			}
		}
	}
	return form;
}

// A name as a message quotes it: bytes outside printable ASCII as \xNN.
std::string Quoted(const std::string& name) {
	std::string quoted = "'";
	for (const char c : name) {
		const unsigned char byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte > 0x7e) {
			char escape[8];
			std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
			quoted += escape;
		} else {
			quoted += c;
		}
	}
	return quoted + "'";
}

// The words after the keyword, as the line writes them (one space between).
std::string Spaced(const std::vector<std::string>& tokens) {
	std::string name;
	for (size_t i = 1; i < tokens.size(); ++i) {
		name += (i > 1 ? " " : "") + tokens[i];
	}
	return name;
}

// The names a model's objects or materials are read under: a name of the
// format stays, another has each byte outside it (a space, a point, a
// Latin-1 letter) made "_", and a name taken already by another gets
// "_2", "_3"... Each mapping is said once.
class nameMap_s {
public:
	nameMap_s(const char* what, const std::string& file, diagnostics_s& diagnostics)
		: m_what(what), m_file(file), m_diagnostics(diagnostics) {}

	// line (of where, the model's file when empty) is where the name is first written.
	std::string Map(const std::string& written, int line, const std::string& where = std::string()) {
		const auto found = m_mapped.find(written);
		if (found != m_mapped.end()) {
			return found->second;
		}
		std::string name = written;
		if (!ObjName(name)) {
			for (char& c : name) {
				if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) && c != '_') {
					c = '_';
				}
			}
		}
		const std::string base = name;
		for (int n = 2; m_taken.count(name); ++n) {
			name = base + "_" + std::to_string(n);
		}
		m_taken.insert(name);
		m_mapped[written] = name;
		if (name != written) {
			m_diagnostics.Note(where.empty() ? m_file : where, line, "N-OBJ-NAME",
				m_what + " " + Quoted(written) + " is read as " + name + " (names are one word of A-Z, a-z, 0-9 and _)");
		}
		return name;
	}

private:
	std::string m_what;
	std::string m_file;
	diagnostics_s& m_diagnostics;
	std::map<std::string, std::string> m_mapped;
	std::set<std::string> m_taken;
};

// The picture file a map_Kd line names: its last word (options come
// first), without folders, Windows' or others: the picture lies beside the model.
std::string PictureName(const std::vector<std::string>& tokens) {
	const std::string& path = tokens.back();
	const size_t slash = path.find_last_of("/\\");
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A material library: its materials, and the line of each one's picture.
// With names (a model), the library is also written as the reader is to
// read it, into prepared, with the materials' names mapped.
void ReadMaterialLibrary(const std::string& name, const std::string& library, std::set<std::string>& libraryMaterials,
	objScan_s& out, nameMap_s* names, diagnostics_s& diagnostics) {
	std::istringstream libraryLines(library);
	std::string libraryLine;
	int libraryNumber = 0;
	std::string libraryMaterial;
	std::string prepared;
	bool changed = false;
	while (std::getline(libraryLines, libraryLine)) {
		++libraryNumber;
		const std::vector<std::string> tokens = Words(libraryLine);
		std::string preparedLine = libraryLine;
		if (!tokens.empty() && tokens[0] == "newmtl") {
			std::string materialName;
			for (size_t i = 1; i < tokens.size(); ++i) {
				materialName += tokens[i];
			}
			if (names != nullptr && tokens.size() > 1) {
				materialName = names->Map(Spaced(tokens), libraryNumber, name);
				preparedLine = "newmtl " + materialName;
			}
			libraryMaterials.insert(materialName);
			libraryMaterial = materialName;
		} else if (!tokens.empty() && tokens[0] == "map_Kd" && !libraryMaterial.empty()) {
			out.pictureLines[libraryMaterial] = libraryLine_s{name, libraryNumber};
			if (names != nullptr && tokens.size() > 1) {
				const std::string picture = PictureName(tokens);
				if (tokens.back().find('\\') != std::string::npos) {
					diagnostics.Note(name, libraryNumber, "N-MAT-PICTURE",
						"picture " + Quoted(tokens.back()) + " is read as " + picture + ", beside the model");
				}
				preparedLine = "map_Kd " + picture;
				out.pictures[libraryMaterial] = picture;
			}
		}
		changed |= preparedLine != libraryLine;
		prepared += preparedLine + "\n";
	}
	if (names != nullptr && changed) {
		out.preparedLibraries[name] = prepared;
	}
}

// What a model's coordinates are made from: its places and their box, and
// whether it has "o" and "g" lines.
struct modelShape_s {
	bool objectLines = false;
	bool groupLines = false;
	std::vector<std::array<double, 3>> positions;
	std::array<double, 3> min{0, 0, 0}, max{0, 0, 0};
};

modelShape_s ModelShape(const std::string& text) {
	modelShape_s shape;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		const std::vector<std::string> tokens = Words(line);
		if (tokens.empty()) {
			continue;
		}
		shape.objectLines |= tokens[0] == "o";
		shape.groupLines |= tokens[0] == "g";
		if (tokens[0] != "v") {
			continue;
		}
		std::array<double, 3> position{0, 0, 0};
		for (size_t k = 0; k < 3 && k + 1 < tokens.size(); ++k) {
			position[k] = IsNumber(tokens[k + 1]) ? std::strtod(tokens[k + 1].c_str(), nullptr) : 0.0;
		}
		for (int k = 0; k < 3; ++k) {
			shape.min[k] = shape.positions.empty() ? position[k] : std::min(shape.min[k], position[k]);
			shape.max[k] = shape.positions.empty() ? position[k] : std::max(shape.max[k], position[k]);
		}
		shape.positions.push_back(position);
	}
	return shape;
}

// A face line whose corners name no texture coordinates, with coordinates
// made for them: the face's places projected along its dominant normal axis
// onto the model's box, the box's largest side one picture across. Made
// coordinates are added to madeLines once each, and a corner names its
// made one as "@k", the k-th of them (see PlaceMadeCoordinates).
std::string WithMadeCoordinates(const std::vector<std::string>& tokens, const int (&counts)[3],
	const int (&readSoFar)[3], const modelShape_s& shape, std::map<std::string, int>& made, std::string& madeLines) {
	struct corner_s {
		std::string position, normal;
		std::array<double, 3> place{0, 0, 0};
	};
	std::vector<corner_s> corners;
	for (size_t i = 1; i < tokens.size(); ++i) {
		const std::string& text = tokens[i];
		const size_t a = text.find('/');
		corner_s corner;
		corner.position = text.substr(0, a);
		if (a != std::string::npos && text.find('/', a + 1) != std::string::npos) {
			corner.normal = text.substr(text.find('/', a + 1) + 1);
		}
		const long written = std::strtol(corner.position.c_str(), nullptr, 10);
		const long index = written < 0 ? readSoFar[0] + written + 1 : written;
		if (index >= 1 && static_cast<size_t>(index) <= shape.positions.size()) {
			corner.place = shape.positions[static_cast<size_t>(index - 1)];
		}
		corners.push_back(corner);
	}
	std::array<double, 3> normal{0, 0, 0};
	for (size_t k = 0; k < corners.size(); ++k) {
		const std::array<double, 3>& p = corners[k].place;
		const std::array<double, 3>& q = corners[(k + 1) % corners.size()].place;
		normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
		normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
		normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
	}
	const int axis = std::fabs(normal[0]) >= std::fabs(normal[1]) && std::fabs(normal[0]) >= std::fabs(normal[2]) ? 0
		: std::fabs(normal[1]) >= std::fabs(normal[2])                                                         ? 1
																												: 2;
	const int across = axis == 0 ? 1 : 0, down = axis == 2 ? 1 : 2;
	double size = 0;
	for (int k = 0; k < 3; ++k) {
		size = std::max(size, shape.max[k] - shape.min[k]);
	}
	size = size > 0 ? size : 1;
	std::string line = "f";
	for (const corner_s& corner : corners) {
		char coordinates[64];
		std::snprintf(coordinates, sizeof(coordinates), "%.6f %.6f", (corner.place[across] - shape.min[across]) / size,
			(corner.place[down] - shape.min[down]) / size);
		auto found = made.find(coordinates);
		if (found == made.end()) {
			found = made.emplace(coordinates, static_cast<int>(made.size()) + 1).first;
			madeLines += std::string("vt ") + coordinates + "\n";
		}
		line += " " + corner.position + "/@" + std::to_string(found->second) +
			(corner.normal.empty() ? "" : "/" + corner.normal);
	}
	return line;
}

// The reader takes a coordinate's values as it reads its line, so made
// coordinates come first in the file: a face's "@k" becomes k, and each
// positive index to one of the file's own coordinates moves on by the
// made ones' count (an index counting back still finds its line).
std::string PlaceMadeCoordinates(const std::string& prepared, const std::string& madeLines, int madeCount) {
	std::string out = madeLines;
	std::istringstream lines(prepared);
	std::string line;
	while (std::getline(lines, line)) {
		const std::vector<std::string> tokens = Words(line);
		if (tokens.empty() || tokens[0] != "f") {
			out += line + "\n";
			continue;
		}
		std::string face = "f";
		for (size_t i = 1; i < tokens.size(); ++i) {
			const std::string& corner = tokens[i];
			const size_t a = corner.find('/');
			if (a == std::string::npos) {
				face += " " + corner;
				continue;
			}
			const size_t b = corner.find('/', a + 1);
			std::string coordinate = corner.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
			if (!coordinate.empty() && coordinate[0] == '@') {
				coordinate = coordinate.substr(1);
			} else if (!coordinate.empty() && coordinate[0] != '-') {
				coordinate = std::to_string(std::strtol(coordinate.c_str(), nullptr, 10) + madeCount);
			}
			face += " " + corner.substr(0, a) + "/" + coordinate + (b == std::string::npos ? "" : corner.substr(b));
		}
		out += face + "\n";
	}
	return out;
}

// The file's name without folders and extension ("model" when that leaves nothing).
std::string FileStem(const std::string& file) {
	std::string stem = file.substr(file.find_last_of("/\\") + 1);
	stem = stem.substr(0, stem.rfind('.'));
	return stem.empty() ? std::string("model") : stem;
}

// The reader keys a section by material and object run together: two pairs
// that run together alike are one section to it.
void CheckSectionKeys(const std::vector<scannedFace_s>& faces, const std::string& file, diagnostics_s& diagnostics) {
	std::map<std::string, std::pair<std::string, std::string>> keys;
	for (const scannedFace_s& face : faces) {
		const auto found = keys.emplace(face.material + face.object, std::make_pair(face.material, face.object));
		if (!found.second && found.first->second != std::make_pair(face.material, face.object)) {
			diagnostics.Error(file, face.line, "E-OBJ-SECTIONKEY",
				"material " + face.material + " and object " + face.object + " run together as '" + found.first->first +
					"', the key of material " + found.first->second.first + " and object " +
					found.first->second.second);
			found.first->second = std::make_pair(face.material, face.object);
		}
	}
}

// What the scan carries from one line of the file to the next.
struct objScanState_s {
	objScanState_s(const std::string& text, const std::string& fileName, const objLibraryReader_t& libraryReader,
		objScan_s& scan, diagnostics_s& said, objScanFor_e scanning)
		: file(fileName), readLibrary(libraryReader), out(scan), diagnostics(said), scanFor(scanning),
		  model(scanning == objScanFor_e::MODEL), shape(model ? ModelShape(text) : modelShape_s()),
		  // A model whose file has no "o" line takes its "g" groups as objects.
		  groupsAreObjects(model && !shape.objectLines), objectNames("object", fileName, said),
		  materialNames("material", fileName, said) {
		CountVertexLines(text, counts);
	}

	void Error(const char* code, const std::string& message) { diagnostics.Error(file, number, code, message); }

	const std::string& file;
	const objLibraryReader_t& readLibrary;
	objScan_s& out;
	diagnostics_s& diagnostics;
	const objScanFor_e scanFor;
	const bool model;
	std::set<std::string> libraryMaterials;
	std::vector<std::pair<int, std::string>> used;  // usemtl lines
	int counts[3] = {0, 0, 0};
	const modelShape_s shape;
	const bool groupsAreObjects;
	nameMap_s objectNames, materialNames;
	int readSoFar[3] = {0, 0, 0};
	scannedLines_s untextured, outsideObjects, withoutMaterial;
	int number = 0;
	std::string object, material;
	std::set<std::string> objects;
	// The model's text for the reader, and the coordinates made for it.
	std::string prepared;
	bool changed = false;
	std::map<std::string, int> madeCoordinates;
	std::string madeLines;
	bool groupSaid = false;
	int bareGroups = 0;
};

// A "v", "vt" or "vn" line.
void ScanVertexLine(objScanState_s& scan, const std::vector<std::string>& tokens) {
	const std::string& keyword = tokens[0];
	const int kind = keyword == "v" ? 0 : keyword == "vt" ? 1 : 2;
	++scan.readSoFar[kind];
	// v may carry a weight or a colour after its place, vt a depth.
	const size_t least = kind == 1 ? 2 : 3, most = kind == 0 ? 6 : 3;
	bool ok = tokens.size() >= least + 1 && tokens.size() <= most + 1;
	for (size_t i = 1; ok && i < tokens.size(); ++i) {
		ok = IsNumber(tokens[i]);
	}
	if (!ok) {
		scan.Error("E-OBJ-VALUE", "'" + keyword + "' takes " + std::to_string(least) + " numbers" +
			(kind == 2 ? "" : " (-12.5, 1.5e-05)"));
	}
}

// An "o" line, or a "g" line read as one.
void ScanObjectLine(objScanState_s& scan, const std::vector<std::string>& tokens, std::string& preparedLine) {
	const std::string& keyword = tokens[0];
	const bool model = scan.model;
	std::string joined;
	for (size_t i = 1; i < tokens.size(); ++i) {
		joined += tokens[i];
	}
	if (model && tokens.size() > 1) {
		joined = scan.objectNames.Map(Spaced(tokens), scan.number);
		preparedLine = "o " + joined;
	} else if (model && keyword == "g") {
		// A group without a name: the file's name with a number.
		const std::string written = FileStem(scan.file) + "_" + std::to_string(++scan.bareGroups);
		joined = scan.objectNames.Map(written, scan.number);
		preparedLine = "o " + joined;
		scan.diagnostics.Note(scan.file, scan.number, "N-OBJ-NAME", "a 'g' line without a name: its group is read as " + joined);
	}
	if (keyword == "g" && !scan.groupSaid) {
		scan.groupSaid = true;
		scan.diagnostics.Note(scan.file, scan.number, "N-OBJ-OBJECT", "the file has no 'o' line: each 'g' group is an object");
	}
	if ((tokens.size() < 2 && joined.empty()) || (!model && (tokens.size() != 2 || !ObjName(joined)))) {
		scan.Error("E-OBJ-NAME", "object names are one word of A-Z, a-z, 0-9 and _; '" + keyword + "' names " +
			(tokens.size() < 2 ? std::string("none") : Quoted(Spaced(tokens))));
	} else if (!scan.objects.insert(joined).second && keyword == "o") {
		scan.Error("E-OBJ-NAME", "object " + Quoted(joined) + " is named twice (" +
			(scan.scanFor == objScanFor_e::LEVEL ? "a room is one object)" : "an object is one 'o' line)"));
	}
	// A nameless object is refused once, not again for each of its faces.
	scan.object = joined.empty() ? "o" : joined;
	scan.out.objectLines.emplace(scan.object, scan.number);
}

// A "usemtl" line.
void ScanMaterialLine(objScanState_s& scan, const std::vector<std::string>& tokens, std::string& preparedLine) {
	scan.material = tokens.size() > 1 ? tokens[1] : "";
	if (scan.model && tokens.size() > 1) {
		scan.material = scan.materialNames.Map(Spaced(tokens), scan.number);
		preparedLine = "usemtl " + scan.material;
	} else if (tokens.size() != 2 || !ObjName(tokens[1])) {
		scan.Error("E-OBJ-NAME", "material names are one word of A-Z, a-z, 0-9 and _; 'usemtl' names " +
			(tokens.size() < 2 ? std::string("none") : Quoted(Spaced(tokens))));
	}
	scan.used.emplace_back(scan.number, scan.material);
}

// An "f" line; false when the line goes to the reader as it is written.
bool ScanFaceLine(objScanState_s& scan, const std::vector<std::string>& tokens, std::string& preparedLine) {
	const bool model = scan.model;
	diagnostics_s& diagnostics = scan.diagnostics;
	const auto error = [&](const char* code, const std::string& message) { scan.Error(code, message); };
	const faceForm_s form = CheckFaceCorners(tokens, scan.counts, scan.readSoFar, error);
	if (!form.formed) {
		if (!diagnostics.items.empty() && diagnostics.items.back().line == scan.number) {
			return false;
		}
		error("E-OBJ-FACEFORM", model ? "faces are written with three or more corners as v/vt/vn, v/vt, v//vn or v"
									   : "faces are written with three or more corners as v/vt/vn or v/vt");
		return false;
	}
	if (!form.textured) {
		scan.untextured.Add(scan.number);
		if (!model) {
			return false;
		}
		preparedLine = WithMadeCoordinates(tokens, scan.counts, scan.readSoFar, scan.shape, scan.madeCoordinates, scan.madeLines);
	}
	if (scan.object.empty() && model && !scan.shape.objectLines && !scan.shape.groupLines) {
		// One object, named after the file.
		scan.object = scan.objectNames.Map(FileStem(scan.file), 0);
		scan.out.objectLines.emplace(scan.object, scan.number);
		preparedLine = "o " + scan.object + "\n" + preparedLine;
		diagnostics.Note(scan.file, scan.number, "N-OBJ-OBJECT",
			"the file has no 'o' or 'g' line: its faces are one object, " + scan.object);
	}
	if (scan.object.empty()) {
		scan.outsideObjects.Add(scan.number);
	} else if (scan.material.empty() && !model) {
		scan.withoutMaterial.Add(scan.number);
	} else {
		// A model's face without a material takes the default picture.
		scan.out.faces.push_back(scannedFace_s{scan.number, scan.object, scan.material});
	}
	return true;
}

// An "mtllib" line.
void ScanLibraryLine(objScanState_s& scan, const std::vector<std::string>& tokens, const std::string& line,
	std::string& preparedLine) {
	std::string name;
	for (size_t i = 1; i < tokens.size(); ++i) {
		name += tokens[i];
	}
	// "./" is the model's own folder.
	while (name.rfind("./", 0) == 0) {
		name = name.substr(2);
	}
	std::string library, why;
	if (name.empty() || !scan.readLibrary(name, library, why)) {
		const std::string said = "material library '" + name + "' cannot be read" + (why.empty() ? "" : ": " + why);
		if (scan.model) {
			// Its materials' faces take the default picture; the reader is not sent looking for it.
			scan.diagnostics.Note(scan.file, scan.number, "N-OBJ-MTLLIB", said + "; the faces of its materials have no picture");
			preparedLine = "# " + line;
		} else {
			scan.Error("E-OBJ-MTLLIB", said);
		}
	} else {
		ReadMaterialLibrary(name, library, scan.libraryMaterials, scan.out, scan.model ? &scan.materialNames : nullptr,
			scan.diagnostics);
	}
}

// One line of the file, and what of it goes to the reader.
void ScanLine(objScanState_s& scan, const std::string& line) {
	const std::vector<std::string> tokens = Words(line);
	std::string preparedLine = line;
	if (tokens.empty()) {
		scan.prepared += line + "\n";
		return;
	}
	const std::string& keyword = tokens[0];
	if (keyword == "v" || keyword == "vn" || keyword == "vt") {
		ScanVertexLine(scan, tokens);
	} else if (keyword == "o" || (keyword == "g" && scan.groupsAreObjects)) {
		ScanObjectLine(scan, tokens, preparedLine);
	} else if (keyword == "usemtl") {
		ScanMaterialLine(scan, tokens, preparedLine);
	} else if (keyword == "f") {
		if (!ScanFaceLine(scan, tokens, preparedLine)) {
			scan.prepared += line + "\n";
			return;
		}
	} else if (keyword == "mtllib") {
		ScanLibraryLine(scan, tokens, line, preparedLine);
	} else if (keyword == "s" || keyword == "g" || keyword == "l") {
	} else {
		scan.diagnostics.Warning(scan.file, scan.number, "W-OBJ-IGNORED", "'" + keyword + "' is not read");
	}
	scan.changed |= preparedLine != line;
	scan.prepared += preparedLine + "\n";
}

// The faces said once for the whole file: without texture coordinates,
// outside any object, without a material.
void ReportFaceRuns(const objScanState_s& scan) {
	const std::string& file = scan.file;
	diagnostics_s& diagnostics = scan.diagnostics;
	const scannedLines_s& untextured = scan.untextured;
	const scannedLines_s& outsideObjects = scan.outsideObjects;
	const scannedLines_s& withoutMaterial = scan.withoutMaterial;
	if (untextured.count > 0 && scan.model) {
		diagnostics.Note(file, untextured.firstLine, "N-OBJ-TEXCOORDS",
			untextured.Lines() + " without texture coordinates: coordinates are made for them, each face's picture "
				"projected along its normal onto the model's box, one picture across its largest side");
	} else if (untextured.count > 0) {
		diagnostics.Error(file, untextured.firstLine, "E-OBJ-FACEFORM",
			untextured.Lines() + " without texture coordinates: the game draws every face with a picture; export "
				"with texture coordinates (UVs), so faces are written v/vt/vn or v/vt");
	}
	if (outsideObjects.count > 0) {
		const std::string found = scan.shape.objectLines ? "the file's 'o' lines come after them" : "the file's 'g' groups come after them";
		diagnostics.Error(file, outsideObjects.firstLine, "E-OBJ-NAME",
			outsideObjects.Lines() + (scan.scanFor == objScanFor_e::LEVEL
					? " before any 'o' line, in no room: export with objects, one 'o' line per room"
					: " before any 'o' line, in no object (" + found + "): export with objects ('o' lines)"));
	}
	if (withoutMaterial.count > 0) {
		diagnostics.Error(file, withoutMaterial.firstLine, "E-OBJ-MATERIAL",
			withoutMaterial.Lines() + " without a material: export with materials ('usemtl' lines and their "
				"material library, each material with a picture, map_Kd)");
	}
}

// The materials used that no library holds, and a model's faces left without a picture.
void ReportUsedMaterials(objScanState_s& scan) {
	const bool model = scan.model;
	for (const auto& [usedLine, name] : scan.used) {
		if (!name.empty() && !scan.libraryMaterials.count(name)) {
			if (model) {
				scan.diagnostics.Note(scan.file, usedLine, "N-OBJ-MATERIAL",
					"material " + Quoted(name) + " is in no material library: its faces have no picture");
			} else {
				scan.diagnostics.Error(scan.file, usedLine, "E-OBJ-MATERIAL", "material " + Quoted(name) + " is in no material library");
			}
		}
	}
	// A model's faces without a material that names a picture: the builder
	// gives them one, said once.
	for (const scannedFace_s& face : scan.out.faces) {
		if (model && (face.material.empty() || !scan.out.pictures.count(face.material))) {
			scan.out.unpictured.Add(face.line);
		}
	}
}

}

bool ScanObj(const std::string& text, const std::string& file, const objLibraryReader_t& readLibrary, objScan_s& out,
	diagnostics_s& diagnostics, objScanFor_e scanFor) {
	const size_t before = diagnostics.items.size();
	objScanState_s scan(text, file, readLibrary, out, diagnostics, scanFor);
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		++scan.number;
		ScanLine(scan, line);
	}
	ReportFaceRuns(scan);
	ReportUsedMaterials(scan);
	out.materials = scan.libraryMaterials;
	CheckSectionKeys(out.faces, file, diagnostics);
	if (scan.model && (scan.changed || !scan.madeLines.empty() || !out.preparedLibraries.empty())) {
		out.prepared = scan.madeLines.empty()
			? scan.prepared
			: PlaceMadeCoordinates(scan.prepared, scan.madeLines, static_cast<int>(scan.madeCoordinates.size()));
	}
	bool failed = false;
	for (size_t i = before; i < diagnostics.items.size(); ++i) {
		failed |= diagnostics.items[i].error;
	}
	return !failed;
}

}
