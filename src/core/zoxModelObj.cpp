#include "core/zoxModelObj.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "math/zoxVec5.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Object that owns faces written before any "o" line.
const char* const kDefaultObject = "_defaultObject";
const char* const kNoMaterial = "_nomaterial";
constexpr float kUnitsPerMetre = 256.0f;

// One temporary table of the read: count slots of N floats, zero-filled.
template <int N>
class valueTable_t {
public:
	explicit valueTable_t(int32_t count) : m_iCount(count), m_pValues(new float[static_cast<size_t>(count) * N]()) {}

	int32_t Count() const { return m_iCount; }
	// Writes slot index when it exists; values beyond the table are dropped.
	void Store(int32_t index, const float (&values)[N]) {
		if (index < 0 || index >= m_iCount) {
			return;
		}
		for (int i = 0; i < N; ++i) {
			m_pValues[static_cast<size_t>(index) * N + i] = values[i];
		}
	}
	// One-based index as faces write it; null outside the table.
	const float* Slot(int32_t oneBased) const {
		if (oneBased < 1 || oneBased > m_iCount) {
			return nullptr;
		}
		return &m_pValues[static_cast<size_t>(oneBased - 1) * N];
	}

private:
	int32_t m_iCount;
	std::unique_ptr<float[]> m_pValues;
};

// Lines that go wrong are said one by one up to here, then counted.
constexpr int32_t kWarningsSaid = 8;

bool IsSpace(char c) {
	return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// One line of the text, its comment (from "#" to the end) left out, cut
// into words. The words' list keeps its room from line to line.
class lineWords_t {
public:
	// Reads the line starting at *cursor and moves the cursor past it.
	void Next(const char*& cursor, const char* end) {
		m_words.clear();
		const char* lineEnd = cursor;
		while (lineEnd < end && *lineEnd != '\n') {
			++lineEnd;
		}
		const char* content = cursor;
		while (content < lineEnd && *content != '#') {
			++content;
		}
		for (const char* c = cursor; c < content;) {
			while (c < content && IsSpace(*c)) {
				++c;
			}
			if (c >= content) {
				break;
			}
			const char* wordStart = c;
			while (c < content && !IsSpace(*c)) {
				++c;
			}
			m_words.emplace_back(wordStart, static_cast<size_t>(c - wordStart));
		}
		cursor = lineEnd < end ? lineEnd + 1 : end;
	}
	int32_t Count() const { return static_cast<int32_t>(m_words.size()); }
	std::string_view operator[](int32_t i) const { return m_words[static_cast<size_t>(i)]; }
	bool Is(const char* keyword) const { return !m_words.empty() && m_words[0] == keyword; }
	// The words after the keyword run together, as names are kept.
	zoxStr Joined() const {
		zoxStr joined;
		for (size_t i = 1; i < m_words.size(); ++i) {
			joined += zoxStr(m_words[i].data(), m_words[i].size());
		}
		return joined;
	}

private:
	std::vector<std::string_view> m_words;
};

// A number as the format writes it (sign, digits, point, exponent); false
// for anything else, whole word or nothing.
bool ParseFloat(std::string_view word, float& out) {
	char text[64];
	if (word.empty() || word.size() >= sizeof(text)) {
		return false;
	}
	std::memcpy(text, word.data(), word.size());
	text[word.size()] = '\0';
	char* stop = nullptr;
	const float value = std::strtof(text, &stop);
	if (stop != text + word.size() || !std::isfinite(value)) {
		return false;
	}
	out = value;
	return true;
}

// A whole number after an optional minus; one too long for 32 bits clamps
// (it names no line either way).
bool ParseInteger(std::string_view word, int32_t& out) {
	const bool negative = !word.empty() && word[0] == '-';
	const std::string_view digits = negative ? word.substr(1) : word;
	if (digits.empty()) {
		return false;
	}
	int64_t value = 0;
	for (char c : digits) {
		if (c < '0' || c > '9') {
			return false;
		}
		value = value < INT32_MAX ? value * 10 + (c - '0') : value;
	}
	value = value > INT32_MAX ? INT32_MAX : value;
	out = static_cast<int32_t>(negative ? -value : value);
	return true;
}

// An index as a face writes it, made absolute: a negative one counts back
// from the last line of its kind read so far (-1 is that line). 0 when it
// names no line.
int32_t ResolveIndex(int32_t written, int32_t readSoFar) {
	if (written < 0) {
		return readSoFar + written + 1 > 0 ? readSoFar + written + 1 : 0;
	}
	return written;
}

// One face corner: "p", "p/t", "p//n" or "p/t/n". False when the word is
// none of these; texture stays 0 when the corner gives none.
bool ParseCorner(std::string_view word, int32_t& position, int32_t& texture) {
	const size_t first = word.find('/');
	const size_t second = first == std::string_view::npos ? first : word.find('/', first + 1);
	if (second != std::string_view::npos && word.find('/', second + 1) != std::string_view::npos) {
		return false;
	}
	int32_t normal = 0;
	texture = 0;
	if (!ParseInteger(word.substr(0, first), position)) {
		return false;
	}
	if (first == std::string_view::npos) {
		return true;
	}
	const std::string_view texturePart =
		word.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
	if (!texturePart.empty() && !ParseInteger(texturePart, texture)) {
		return false;
	}
	if (second == std::string_view::npos) {
		return !texturePart.empty();
	}
	return ParseInteger(word.substr(second + 1), normal);
}

// A library's name as "mtllib" writes it, relative to the model: "./"
// names the model's own folder.
zoxStr LibraryName(zoxStr name) {
	while (name.Length() >= 2 && name[0] == '.' && name[1] == '/') {
		name = name.Mid(2);
	}
	return name;
}

template <typename T>
void AddUnique(zoxArray<T*>& list, T* item) {
	for (T* present : list) {
		if (present == item) {
			return;
		}
	}
	list.Add(item);
}

// The sizes of the three tables: a first pass over the text.
struct tableSizes_s {
	int32_t positions = 0;
	int32_t texCoords = 0;
	int32_t normals = 0;
};

tableSizes_s CountTableLines(const char* text, const char* end, lineWords_t& words) {
	tableSizes_s sizes;
	for (const char* cursor = text; cursor < end;) {
		words.Next(cursor, end);
		sizes.positions += words.Is("v");
		sizes.texCoords += words.Is("vt");
		sizes.normals += words.Is("vn");
	}
	return sizes;
}

// The lines of one file that go wrong: the first few said with their line,
// the rest counted at the end.
class lineWarnings_t {
public:
	explicit lineWarnings_t(const char* file) : m_pFile(file) {}

	void NextLine() { ++m_iLine; }
	void Refuse(const char* why) {
		if (++m_iRefused <= kWarningsSaid) {
			zoxPlatform::Warn("zoxModelObj::LoadFile: %s:%i: %s\n", m_pFile, m_iLine, why);
		}
	}
	void FaceOutside(int32_t face) {
		if (++m_iRefused <= kWarningsSaid) {
			zoxPlatform::Warn("zoxModelObj::LoadFile: %s: face %i names a vertex the file does not have\n", m_pFile,
				face);
		}
	}
	void Finish() const {
		if (m_iRefused > kWarningsSaid) {
			zoxPlatform::Warn("zoxModelObj::LoadFile: %s: %i more lines were not read\n", m_pFile,
				m_iRefused - kWarningsSaid);
		}
	}

private:
	const char* m_pFile;
	int32_t m_iLine = 0;
	int32_t m_iRefused = 0;
};

// The numbers after the keyword; a line that has other words is said
// and its values read as zeros, so later lines keep their numbers.
// A "v" may carry a weight or a colour after its place, a "vt" a depth:
// read, not kept.
void ReadValues(const lineWords_t& words, float* values, int32_t wanted, int32_t most, lineWarnings_t& warnings) {
	bool fine = words.Count() >= wanted + 1 && words.Count() <= most + 1;
	for (int32_t i = 0; i < wanted; ++i) {
		values[i] = 0.0f;
	}
	float ignored = 0.0f;
	for (int32_t i = 1; i < words.Count(); ++i) {
		if (!ParseFloat(words[i], i <= wanted ? values[i - 1] : ignored)) {
			fine = false;
		}
	}
	if (!fine) {
		warnings.Refuse(wanted == 2 ? "'vt' takes two numbers" : "'v' and 'vn' take three numbers");
		for (int32_t i = 0; i < wanted; ++i) {
			values[i] = 0.0f;
		}
	}
}

enum class faceRead_e { FORMED, BAD_CORNER, OUTSIDE };

// An "f" line's corners as vertices. A corner of another form refuses the
// face whole, however many corners before it named no line.
faceRead_e ReadFace(const lineWords_t& words, const valueTable_t<3>& positions, int32_t positionsRead,
	const valueTable_t<2>& texCoords, int32_t texCoordsRead, zoxArray<zoxVec5>& vertices) {
	bool inside = true;
	for (int32_t i = 1; i < words.Count(); ++i) {
		int32_t p = 0;
		int32_t t = 0;
		if (!ParseCorner(words[i], p, t)) {
			return faceRead_e::BAD_CORNER;
		}
		const bool hasTexture = t != 0;
		const float* position = positions.Slot(ResolveIndex(p, positionsRead));
		const float* texCoord = hasTexture ? texCoords.Slot(ResolveIndex(t, texCoordsRead)) : nullptr;
		if (!position || (hasTexture && !texCoord)) {
			inside = false;
			continue;
		}
		// A corner without texture coordinates is drawn at (0, 0) of its picture.
		vertices.Add(zoxVec5(position[0], position[1], position[2], texCoord ? texCoord[0] : 0.0f,
			texCoord ? texCoord[1] : 0.0f));
	}
	return inside ? faceRead_e::FORMED : faceRead_e::OUTSIDE;
}

}

zoxModelObj::zoxModelObj(const char* file)
	: m_iPositionsRead(0), m_iTexCoordsRead(0), m_iNormalsRead(0), m_iFacesRead(0) {
	LoadFile(file);
}

void zoxModelObj::ReadMaterialLibrary(const char* text, size_t size, material_s*& currentMaterial) {
	lineWords_t words;
	for (const char* cursor = text; cursor < text + size;) {
		words.Next(cursor, text + size);
		if (words.Is("newmtl")) {
			const zoxStr name = words.Joined();
			material_s& material = m_materials.FindAdd(name);
			material.name = name;
			currentMaterial = &material;
		} else if (words.Is("map_Kd") && currentMaterial) {
			currentMaterial->diffuse = words.Joined();
		}
	}
}

void zoxModelObj::ReadMaterialLibraryOf(zoxParser& parser, const char* file, const zoxStr& name,
	material_s*& currentMaterial) {
	zoxStr path(file);
	path.StripFile();
	path += LibraryName(name);
	zoxLexer* library = parser.OpenNoPreprocessor(path.c_str());
	if (!library) {
		zoxPlatform::Warn("%s not found\n", path.c_str());
		return;
	}
	ReadMaterialLibrary(library->buffer, library->buffer ? static_cast<size_t>(library->bufferSize) : 0,
		currentMaterial);
	parser.Close();
}

void zoxModelObj::AddFace(const zoxArray<zoxVec5>& vertices, material_s* material, object_s*& object) {
	if (!object) {
		object_s& fallback = m_objects.FindAdd(kDefaultObject);
		fallback.name = kDefaultObject;
		object = &fallback;
	}
	zoxStr key(material ? material->name : zoxStr(kNoMaterial));
	key += object->name;
	section_s& section = m_sections.FindAdd(key);
	section.polygons.Add(zoxSharedPtr<zoxPolygon>(new zoxPolygon(vertices)));
	section.material = material;
	AddUnique(m_sectionList, &section);
	AddUnique(m_materialList, material);
	AddUnique(object->sections, &section);
}

void zoxModelObj::LoadFile(const char* file) {
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenNoPreprocessor(file);
	if (!lexer) {
		return;
	}
	// Read line by line here, not by the lexer: an exporter's file is outside
	// data, and the lexer ends the program on a word it cannot take.
	const char* const text = lexer->buffer;
	const char* const end = text ? text + lexer->bufferSize : text;
	lineWords_t words;
	const tableSizes_s sizes = CountTableLines(text, end, words);
	valueTable_t<3> positions(sizes.positions);
	valueTable_t<2> texCoords(sizes.texCoords);
	valueTable_t<3> normals(sizes.normals);
	lineWarnings_t warnings(file);

	material_s* currentMaterial = nullptr;
	object_s* currentObject = nullptr;
	for (const char* cursor = text; cursor < end;) {
		words.Next(cursor, end);
		warnings.NextLine();
		if (words.Count() == 0) {
			continue;
		}
		if (words.Is("mtllib")) {
			ReadMaterialLibraryOf(*parser.Get(), file, words.Joined(), currentMaterial);
		} else if (words.Is("usemtl")) {
			currentMaterial = m_materials.Find(words.Joined());
		} else if (words.Is("o")) {
			const zoxStr name = words.Joined();
			object_s& object = m_objects.FindAdd(name);
			object.name = name;
			AddUnique(m_objectList, &object);
			currentObject = &object;
		} else if (words.Is("v")) {
			float values[3];
			ReadValues(words, values, 3, 6, warnings);
			positions.Store(m_iPositionsRead++,
				{values[0] * kUnitsPerMetre, values[1] * kUnitsPerMetre, values[2] * kUnitsPerMetre});
		} else if (words.Is("vt")) {
			float values[2];
			ReadValues(words, values, 2, 3, warnings);
			texCoords.Store(m_iTexCoordsRead++, {values[0], values[1]});
		} else if (words.Is("vn")) {
			float values[3];
			ReadValues(words, values, 3, 3, warnings);
			normals.Store(m_iNormalsRead++, {values[0], values[1], values[2]});
		} else if (words.Is("f")) {
			++m_iFacesRead;
			zoxArray<zoxVec5> vertices;
			switch (ReadFace(words, positions, m_iPositionsRead, texCoords, m_iTexCoordsRead, vertices)) {
			case faceRead_e::BAD_CORNER:
				warnings.Refuse("a face's corners are written p, p/t, p//n or p/t/n");
				break;
			case faceRead_e::OUTSIDE:
				warnings.FaceOutside(m_iFacesRead);
				break;
			case faceRead_e::FORMED:
				AddFace(vertices, currentMaterial, currentObject);
				break;
			}
		}
	}
	warnings.Finish();
	parser->Close();
}
