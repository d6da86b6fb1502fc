#include "zoxObjScan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

namespace levelbuild {

namespace {

// A number as the engine's lexer reads one: an optional minus, digits and
// one point (no exponent, no plus, no hexadecimal: those are fatal to it).
bool IsNumber(const std::string& text) {
	size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
	bool digits = false, point = false;
	for (; i < text.size(); ++i) {
		if (std::isdigit(static_cast<unsigned char>(text[i]))) {
			digits = true;
		} else if (text[i] == '.' && !point) {
			point = true;
		} else {
			return false;
		}
	}
	return digits;
}

bool IsReaderKeyword(const std::string& word) {
	for (const char* keyword : {"v", "vt", "vn", "f", "o", "usemtl", "mtllib", "s", "g", "l"}) {
		if (word == keyword) {
			return true;
		}
	}
	return false;
}

bool IsIndex(const std::string& text) {
	return !text.empty() && text.size() < 10 &&
		std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Lines the engine's lexer can take whole: its symbols beyond these end the
// program, so a line with another character is refused first. A comment is
// skipped only where the reader skips the rest of a line anyway (a line of
// a material library that is a comment from its start, and what follows a
// v, vt or vn line's numbers); the model's first pass reads every other
// comment as words, and so does the library's reader after a name.
bool LexerSafe(const std::string& line, std::string& bad, bool commentSkipped) {
	const std::string content = commentSkipped ? line.substr(0, line.find('#')) : line;
	std::istringstream words(content);
	std::string word;
	while (words >> word) {
		for (char c : word) {
			if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '/' ||
					c == '#')) {
				bad = std::string("character '") + c + "'";
				return false;
			}
		}
		// A run of letters and digits that starts with a digit is all digits:
		// the lexer reads "1f1" or "2e5" its own way.
		for (size_t i = 0; i < word.size();) {
			if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') {
				++i;
				continue;
			}
			size_t end = i;
			while (end < word.size() && (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '_')) {
				++end;
			}
			const std::string run = word.substr(i, end - i);
			if (std::isdigit(static_cast<unsigned char>(run[0])) &&
				!std::all_of(run.begin(), run.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
				bad = "'" + run + "' (a word may not start with a digit; numbers without exponent or suffix)";
				return false;
			}
			i = end;
		}
		const char first = word[0];
		if (std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '.') {
			// A word that starts as a number: a number, or face corners of digits and slashes.
			bool corner = word.find('/') != std::string::npos &&
				std::all_of(word.begin(), word.end(),
					[](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '/' || c == '-'; });
			// And version numbers in comments ("3.6.0"): digit runs joined by single points.
			const bool dotted = word.find("..") == std::string::npos && word.back() != '.' &&
				std::all_of(word.begin(), word.end(),
					[](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
			if (!IsNumber(word) && !corner && !dotted) {
				bad = "number '" + word + "' (write numbers as -12.5, without exponent)";
				return false;
			}
		}
	}
	return true;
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

// How many v, vt and vn lines the file has: the faces' corners name them.
void CountVertexLines(const std::string& text, int (&counts)[3]) {
	std::istringstream lines(text);
	std::string line, word;
	while (std::getline(lines, line)) {
		std::istringstream words(line);
		if (words >> word) {
			counts[0] += word == "v";
			counts[1] += word == "vt";
			counts[2] += word == "vn";
		}
	}
}

// Whether a face line's corners are three or more v/vt/vn naming lines the
// file has; a corner naming one it lacks is said through error.
template <typename error_t>
bool FaceCornersFine(const std::vector<std::string>& tokens, const int (&counts)[3], const error_t& error) {
	bool ok = tokens.size() >= 4;
	for (size_t i = 1; ok && i < tokens.size(); ++i) {
		const std::string& corner = tokens[i];
		const size_t a = corner.find('/');
		const size_t b = a == std::string::npos ? a : corner.find('/', a + 1);
		if (b == std::string::npos || corner.find('/', b + 1) != std::string::npos) {
			ok = false;
			break;
		}
		const std::string parts[3] = {corner.substr(0, a), corner.substr(a + 1, b - a - 1), corner.substr(b + 1)};
		for (int k = 0; k < 3 && ok; ++k) {
			const long value = IsIndex(parts[k]) ? std::strtol(parts[k].c_str(), nullptr, 10) : -1;
			if (!IsIndex(parts[k]) && !(parts[k].size() > 1 && parts[k][0] == '-' && IsIndex(parts[k].substr(1)))) {
				ok = false;
			} else if (value < 1 || value > counts[k]) {
				error("E-OBJ-INDEX", "corner '" + corner + "' names a " + (k == 0 ? "v" : k == 1 ? "vt" : "vn") +
					" line the file does not have");
				ok = false;
				break;
			}
		}
	}
	return ok;
}

// A material library, read by the same lexer with the same care: its
// materials, and the line of each one's picture.
void ReadMaterialLibrary(const std::string& name, const std::string& library, std::set<std::string>& libraryMaterials,
	objScan_s& out, diagnostics_s& diagnostics) {
	std::istringstream libraryLines(library);
	std::string libraryLine;
	int libraryNumber = 0;
	std::string libraryMaterial;
	while (std::getline(libraryLines, libraryLine)) {
		++libraryNumber;
		if (!libraryLine.empty() && libraryLine.back() == '\r') {
			libraryLine.pop_back();
		}
		std::string bad;
		const size_t start = libraryLine.find_first_not_of(" \t");
		if (!LexerSafe(libraryLine, bad, start != std::string::npos && libraryLine[start] == '#')) {
			diagnostics.Error(name, libraryNumber, "E-MTL-TEXT", "the reader cannot take " + bad);
			continue;
		}
		std::istringstream libraryWords(libraryLine.substr(0, libraryLine.find('#')));
		std::string libraryKeyword, materialName, part;
		libraryWords >> libraryKeyword;
		if (libraryKeyword == "newmtl") {
			while (libraryWords >> part) {
				materialName += part;
			}
			libraryMaterials.insert(materialName);
			libraryMaterial = materialName;
		} else if (libraryKeyword == "map_Kd" && !libraryMaterial.empty()) {
			out.pictureLines[libraryMaterial] = libraryLine_s{name, libraryNumber};
		}
	}
}

// A keyword of the reader among a skipped line's words (the reader finds
// its keywords anywhere, not only at a line's start); empty for none.
std::string ReaderKeywordInside(const std::vector<std::string>& tokens) {
	std::string keywordInside;
	for (const std::string& token : tokens) {
		std::string piece;
		for (size_t i = 0; i <= token.size(); ++i) {
			const char c = i < token.size() ? token[i] : ' ';
			if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
				piece += c;
				continue;
			}
			if (IsReaderKeyword(piece)) {
				keywordInside = piece;
			}
			piece.clear();
		}
	}
	return keywordInside;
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

}

bool ScanObj(const std::string& text, const std::string& file, const objLibraryReader_t& readLibrary, objScan_s& out,
	diagnostics_s& diagnostics) {
	const size_t before = diagnostics.items.size();
	std::vector<scannedFace_s>& faces = out.faces;
	std::map<std::string, int>& objectLines = out.objectLines;
	std::set<std::string> libraryMaterials;
	std::vector<std::pair<int, std::string>> used;  // usemtl lines
	int counts[3] = {0, 0, 0};
	CountVertexLines(text, counts);
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	std::string object, material;
	std::set<std::string> objects;
	while (std::getline(lines, line)) {
		++number;
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		std::string bad;
		std::string first;
		std::istringstream(line) >> first;
		if (!LexerSafe(line, bad, first == "v" || first == "vt" || first == "vn")) {
			diagnostics.Error(file, number, "E-OBJ-TEXT", "the reader cannot take " + bad);
			continue;
		}
		const std::string content = line.substr(0, line.find('#'));
		std::istringstream words(content);
		std::vector<std::string> tokens;
		std::string word;
		while (words >> word) {
			tokens.push_back(word);
		}
		if (tokens.empty()) {
			continue;
		}
		const std::string& keyword = tokens[0];
		const auto error = [&](const char* code, const std::string& message) {
			diagnostics.Error(file, number, code, message);
		};
		if (keyword == "v" || keyword == "vn" || keyword == "vt") {
			const size_t wanted = keyword == "vt" ? 2 : 3;
			bool ok = tokens.size() == wanted + 1;
			for (size_t i = 1; ok && i < tokens.size(); ++i) {
				ok = IsNumber(tokens[i]);
			}
			if (!ok) {
				error("E-OBJ-VALUE", "'" + keyword + "' takes " + std::to_string(wanted) + " numbers");
			}
		} else if (keyword == "o") {
			const std::string name = content.substr(content.find('o') + 1);
			std::string joined;
			for (size_t i = 1; i < tokens.size(); ++i) {
				joined += tokens[i];
			}
			if (tokens.size() != 2 || !ObjName(joined)) {
				error("E-OBJ-NAME", "object names are one word of A-Z, a-z, 0-9 and _");
			} else if (!objects.insert(joined).second) {
				error("E-OBJ-NAME", "object " + joined + " is named twice (a room is one object)");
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
			const bool ok = FaceCornersFine(tokens, counts, error);
			if (!ok) {
				if (!diagnostics.items.empty() && diagnostics.items.back().line == number) {
					continue;
				}
				error("E-OBJ-FACEFORM", "faces are written with three or more corners as v/vt/vn");
				continue;
			}
			if (object.empty()) {
				error("E-OBJ-NAME", "a face before any 'o' line belongs to no room");
				continue;
			}
			if (material.empty()) {
				error("E-OBJ-MATERIAL", "a face needs a material ('usemtl')");
				continue;
			}
			faces.push_back(scannedFace_s{number, object, material});
		} else if (keyword == "mtllib") {
			// The library is read by the same lexer: the same care.
			std::string name;
			for (size_t i = 1; i < tokens.size(); ++i) {
				name += tokens[i];
			}
			std::string library, why;
			if (name.empty() || !readLibrary(name, library, why)) {
				error("E-OBJ-MTLLIB", "material library '" + name + "' cannot be read" + (why.empty() ? "" : ": " + why));
				continue;
			}
			ReadMaterialLibrary(name, library, libraryMaterials, out, diagnostics);
		} else if (keyword == "s" || keyword == "g" || keyword == "l") {
		} else {
			// The reader finds its keywords anywhere among the words, not only
			// at a line's start: a line it skips must hold none of them.
			const std::string keywordInside = ReaderKeywordInside(tokens);
			if (!keywordInside.empty()) {
				error("E-OBJ-TEXT", "'" + keyword + "' is not a line the reader takes, and its '" + keywordInside +
					"' would be read as one");
			} else {
				diagnostics.Warning(file, number, "W-OBJ-IGNORED", "'" + keyword + "' is not read");
			}
		}
	}
	for (const auto& [line, name] : used) {
		if (!name.empty() && !libraryMaterials.count(name)) {
			diagnostics.Error(file, line, "E-OBJ-MATERIAL", "material " + name + " is in no material library");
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
