#include "core/zoxModelObj.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "math/zoxVec5.h"
#include "platform/zoxPlatformApp.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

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

// A face index as written; out-of-range texts clamp (atoi's overflow is undefined).
int32_t ParseIndex(const char* text) {
	const long long value = std::strtoll(text, nullptr, 10);
	if (value < INT32_MIN) {
		return INT32_MIN;
	}
	return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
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

}

zoxModelObj::zoxModelObj(const char* file)
	: m_iPositionsRead(0), m_iTexCoordsRead(0), m_iNormalsRead(0), m_iFacesRead(0) {
	LoadFile(file);
}

void zoxModelObj::ReadMaterialLibrary(zoxLexer* library, material_s*& currentMaterial) {
	while (library->Find()) {
		if (library->tokenType == TK_POUND) {
			library->SkipLine();
		} else if (library->tokenType != TK_IDENTIFIER) {
			continue;
		} else if (library->Matches("newmtl")) {
			const zoxStr name = library->GetRemainingLine();
			material_s& material = m_materials.FindAdd(name);
			material.name = name;
			currentMaterial = &material;
		} else if (library->Matches("map_Kd")) {
			if (currentMaterial) {
				currentMaterial->diffuse = library->GetRemainingLine();
			} else {
				library->SkipLine();
			}
		}
	}
}

void zoxModelObj::LoadFile(const char* file) {
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenNoPreprocessor(file);
	if (!lexer) {
		return;
	}

	// First pass: the sizes of the three tables.
	int32_t positionCount = 0;
	int32_t texCoordCount = 0;
	int32_t normalCount = 0;
	while (lexer->Find()) {
		int32_t* counter = lexer->Matches("v") ? &positionCount
			: lexer->Matches("vt")             ? &texCoordCount
			: lexer->Matches("vn")             ? &normalCount
											   : nullptr;
		if (counter) {
			++*counter;
			lexer->SkipLine();
		}
	}
	valueTable_t<3> positions(positionCount);
	valueTable_t<2> texCoords(texCoordCount);
	valueTable_t<3> normals(normalCount);
	lexer->Reset();

	material_s* currentMaterial = nullptr;
	object_s* currentObject = nullptr;
	while (lexer->Find()) {
		if (lexer->tokenType == TK_POUND) {
			lexer->SkipLine();
			continue;
		}
		if (lexer->tokenType != TK_IDENTIFIER) {
			continue;
		}
		if (lexer->Matches("mtllib")) {
			zoxStr path(file);
			path.StripFile();
			path += lexer->GetRemainingLine();
			zoxLexer* library = parser->OpenNoPreprocessor(path.c_str());
			if (!library) {
				zoxPlatform::Warn("%s not found\n", path.c_str());
				continue;
			}
			ReadMaterialLibrary(library, currentMaterial);
			parser->Close();
		} else if (lexer->Matches("usemtl")) {
			currentMaterial = m_materials.Find(lexer->GetRemainingLine());
		} else if (lexer->Matches("s") || lexer->Matches("g") || lexer->Matches("l")) {
			lexer->SkipLine();
		} else if (lexer->Matches("o")) {
			const zoxStr name = lexer->GetRemainingLine();
			object_s& object = m_objects.FindAdd(name);
			object.name = name;
			AddUnique(m_objectList, &object);
			currentObject = &object;
		} else if (lexer->Matches("v")) {
			const float x = lexer->GetFloat();
			const float y = lexer->GetFloat();
			const float z = lexer->GetFloat();
			positions.Store(m_iPositionsRead++, {x * kUnitsPerMetre, y * kUnitsPerMetre, z * kUnitsPerMetre});
		} else if (lexer->Matches("vt")) {
			const float u = lexer->GetFloat();
			const float v = lexer->GetFloat();
			texCoords.Store(m_iTexCoordsRead++, {u, v});
		} else if (lexer->Matches("vn")) {
			const float x = lexer->GetFloat();
			const float y = lexer->GetFloat();
			const float z = lexer->GetFloat();
			normals.Store(m_iNormalsRead++, {x, y, z});
		} else if (lexer->Matches("f")) {
			++m_iFacesRead;
			zoxArray<zoxVec5> vertices;
			bool inside = true;
			while (lexer->Find()) {
				if (lexer->tokenType != TK_NUMBER) {
					lexer->UnFind();
					break;
				}
				const int32_t p = ParseIndex(lexer->token);
				lexer->ExpectNextToken(TK_SLASH);
				const int32_t t = lexer->GetNumber();
				lexer->ExpectNextToken(TK_SLASH);
				lexer->GetNumber();
				const float* position = positions.Slot(p);
				const float* texCoord = texCoords.Slot(t);
				if (!position || !texCoord) {
					inside = false;
					continue;
				}
				vertices.Add(zoxVec5(position[0], position[1], position[2], texCoord[0], texCoord[1]));
			}
			if (!inside) {
				zoxPlatform::Warn("zoxModelObj::LoadFile: %s: face %i names a vertex the file does not have\n",
					file, m_iFacesRead);
				continue;
			}
			if (!currentObject) {
				object_s& object = m_objects.FindAdd(kDefaultObject);
				object.name = kDefaultObject;
				currentObject = &object;
			}
			zoxStr key(currentMaterial ? currentMaterial->name : zoxStr(kNoMaterial));
			key += currentObject->name;
			section_s& section = m_sections.FindAdd(key);
			section.polygons.Add(zoxSharedPtr<zoxPolygon>(new zoxPolygon(vertices)));
			section.material = currentMaterial;
			AddUnique(m_sectionList, &section);
			AddUnique(m_materialList, currentMaterial);
			AddUnique(currentObject->sections, &section);
		}
	}
	parser->Close();
}
