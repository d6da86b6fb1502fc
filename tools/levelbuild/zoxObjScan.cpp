#include "zoxObjScan.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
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

// A material library: its materials, and the line of each one's picture.
void ReadMaterialLibrary(const std::string& name, const std::string& library, std::set<std::string>& libraryMaterials,
	objScan_s& out) {
	std::istringstream libraryLines(library);
	std::string libraryLine;
	int libraryNumber = 0;
	std::string libraryMaterial;
	while (std::getline(libraryLines, libraryLine)) {
		++libraryNumber;
		const std::vector<std::string> tokens = Words(libraryLine);
		if (tokens.empty()) {
			continue;
		}
		if (tokens[0] == "newmtl") {
			std::string materialName;
			for (size_t i = 1; i < tokens.size(); ++i) {
				materialName += tokens[i];
			}
			libraryMaterials.insert(materialName);
			libraryMaterial = materialName;
		} else if (tokens[0] == "map_Kd" && !libraryMaterial.empty()) {
			out.pictureLines[libraryMaterial] = libraryLine_s{name, libraryNumber};
		}
	}
}

// Faults said once for the whole file, at their first line, with how many
// lines share them: an exporter writes every face alike.
struct onceFault_s {
	int firstLine = 0;
	int count = 0;
	void Add(int line) {
		firstLine = count++ == 0 ? line : firstLine;
	}
	std::string Lines() const {
		return count == 1 ? "one face" : std::to_string(count) + " faces (the first here)";
	}
};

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

}

bool ScanObj(const std::string& text, const std::string& file, const objLibraryReader_t& readLibrary, objScan_s& out,
	diagnostics_s& diagnostics, objScanFor_e scanFor) {
	const size_t before = diagnostics.items.size();
	std::vector<scannedFace_s>& faces = out.faces;
	std::map<std::string, int>& objectLines = out.objectLines;
	std::set<std::string> libraryMaterials;
	std::vector<std::pair<int, std::string>> used;  // usemtl lines
	int counts[3] = {0, 0, 0};
	CountVertexLines(text, counts);
	int readSoFar[3] = {0, 0, 0};
	onceFault_s untextured, outsideObjects, withoutMaterial;
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	std::string object, material;
	std::set<std::string> objects;
	while (std::getline(lines, line)) {
		++number;
		const std::vector<std::string> tokens = Words(line);
		if (tokens.empty()) {
			continue;
		}
		const std::string& keyword = tokens[0];
		const auto error = [&](const char* code, const std::string& message) {
			diagnostics.Error(file, number, code, message);
		};
		if (keyword == "v" || keyword == "vn" || keyword == "vt") {
			const int kind = keyword == "v" ? 0 : keyword == "vt" ? 1 : 2;
			++readSoFar[kind];
			// v may carry a weight or a colour after its place, vt a depth.
			const size_t least = kind == 1 ? 2 : 3, most = kind == 0 ? 6 : 3;
			bool ok = tokens.size() >= least + 1 && tokens.size() <= most + 1;
			for (size_t i = 1; ok && i < tokens.size(); ++i) {
				ok = IsNumber(tokens[i]);
			}
			if (!ok) {
				error("E-OBJ-VALUE", "'" + keyword + "' takes " + std::to_string(least) + " numbers" +
					(kind == 2 ? "" : " (-12.5, 1.5e-05)"));
			}
		} else if (keyword == "o") {
			std::string joined;
			for (size_t i = 1; i < tokens.size(); ++i) {
				joined += tokens[i];
			}
			if (tokens.size() != 2 || !ObjName(joined)) {
				error("E-OBJ-NAME", "object names are one word of A-Z, a-z, 0-9 and _");
			} else if (!objects.insert(joined).second) {
				error("E-OBJ-NAME", "object " + joined + " is named twice (" +
					(scanFor == objScanFor_e::LEVEL ? "a room is one object)" : "an object is one 'o' line)"));
			}
			object = joined;
			objectLines.emplace(joined, number);
		} else if (keyword == "usemtl") {
			if (tokens.size() != 2 || !ObjName(tokens[1])) {
				error("E-OBJ-NAME", "material names are one word of A-Z, a-z, 0-9 and _");
			}
			material = tokens.size() > 1 ? tokens[1] : "";
			used.emplace_back(number, material);
		} else if (keyword == "f") {
			const faceForm_s form = CheckFaceCorners(tokens, counts, readSoFar, error);
			if (!form.formed) {
				if (!diagnostics.items.empty() && diagnostics.items.back().line == number) {
					continue;
				}
				error("E-OBJ-FACEFORM", "faces are written with three or more corners as v/vt/vn or v/vt");
				continue;
			}
			if (!form.textured) {
				untextured.Add(number);
				continue;
			}
			if (object.empty()) {
				outsideObjects.Add(number);
				continue;
			}
			if (material.empty()) {
				withoutMaterial.Add(number);
				continue;
			}
			faces.push_back(scannedFace_s{number, object, material});
		} else if (keyword == "mtllib") {
			std::string name;
			for (size_t i = 1; i < tokens.size(); ++i) {
				name += tokens[i];
			}
			// "./" is the model's own folder.
			while (name.rfind("./", 0) == 0) {
				name = name.substr(2);
			}
			std::string library, why;
			if (name.empty() || !readLibrary(name, library, why)) {
				error("E-OBJ-MTLLIB", "material library '" + name + "' cannot be read" + (why.empty() ? "" : ": " + why));
				continue;
			}
			ReadMaterialLibrary(name, library, libraryMaterials, out);
		} else if (keyword == "s" || keyword == "g" || keyword == "l") {
		} else {
			diagnostics.Warning(file, number, "W-OBJ-IGNORED", "'" + keyword + "' is not read");
		}
	}
	if (untextured.count > 0) {
		diagnostics.Error(file, untextured.firstLine, "E-OBJ-FACEFORM",
			untextured.Lines() + " without texture coordinates: the game draws every face with a picture; export "
				"with texture coordinates (UVs), so faces are written v/vt/vn or v/vt");
	}
	if (outsideObjects.count > 0) {
		diagnostics.Error(file, outsideObjects.firstLine, "E-OBJ-NAME",
			outsideObjects.Lines() + (scanFor == objScanFor_e::LEVEL
					? " before any 'o' line, in no room: export with objects, one 'o' line per room"
					: " before any 'o' line, in no object: export with objects ('o' lines)"));
	}
	if (withoutMaterial.count > 0) {
		diagnostics.Error(file, withoutMaterial.firstLine, "E-OBJ-MATERIAL",
			withoutMaterial.Lines() + " without a material: export with materials ('usemtl' lines and their "
				"material library, each material with a picture, map_Kd)");
	}
	for (const auto& [usedLine, name] : used) {
		if (!name.empty() && !libraryMaterials.count(name)) {
			diagnostics.Error(file, usedLine, "E-OBJ-MATERIAL", "material " + name + " is in no material library");
		}
	}
	CheckSectionKeys(faces, file, diagnostics);
	bool failed = false;
	for (size_t i = before; i < diagnostics.items.size(); ++i) {
		failed |= diagnostics.items[i].error;
	}
	return !failed;
}

}
