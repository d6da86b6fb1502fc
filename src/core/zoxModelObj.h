#pragma once
/*
  zoxModelObj: reads a Wavefront OBJ model, with the materials of its MTL
  library, into polygons grouped by object and by material. Each face
  becomes one zoxPolygon of zoxVec5 vertices (position, texture
  coordinates); positions are scaled by 256 into the engine's units.

  It belongs with the foundation's geometry but lives in core because it
  reads through the parser (zoxParser::OpenNoPreprocessor, the virtual file
  system, no preprocessing), and the foundation sits below core.

  Understood: "#" comments (to the end of the line, anywhere), "mtllib"
  (newmtl, map_Kd; "./" names the model's own folder), "usemtl", "o", "v",
  "vt", "vn" (read, not kept), and "f" with corners written p, p/t, p//n or
  p/t/n; a corner without texture coordinates takes (0, 0). Numbers are
  read as the format writes them, exponents included. Other lines ("s",
  "g", "l", ...) are skipped. Names are the words after the keyword run
  together ("newmtl my mat" names "mymat").

  Rules:
  - A section is one pair of material and object, keyed by the material's
    name (or "_nomaterial") followed directly by the object's name; faces
    before any "o" belong to "_defaultObject", which is not in the object
    list.
  - Indices count from 1 and refer to the tables sized by a first pass over
    the file; a negative index counts back from the last line of its kind
    read before the face (-1 is that line). The tables start zeroed and fill
    in file order, so a face naming a "v" line that comes later gets
    (0, 0, 0).
  - The file is outside data and nothing in it ends the program: a face
    naming no line (0, or beyond the tables) or with a corner of another
    form is skipped whole, a "v", "vt" or "vn" line that is not numbers
    reads as zeros; each is warned, the first few by line, then counted.
    Values beyond the tables (a line holding two "v" keywords counts once
    in the first pass) are dropped, so nothing reads or writes outside the
    tables.

  Filled once by the constructor and then only read; not synchronised.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "geometry/zoxPolygon.h"

#include <cstddef>
#include <cstdint>

class zoxParser;

class zoxModelObj {
public:
	struct material_s {
		zoxStr diffuse;  // the text of "map_Kd"
		zoxStr name;
	};

	struct section_s {
		zoxArray<zoxSharedPtr<zoxPolygon>> polygons;  // in face order
		material_s* material = nullptr;              // into the materials table, or null
	};

	struct object_s {
		zoxArray<section_s*> sections;
		zoxStr name;
	};

	explicit zoxModelObj(const char* file);
	zoxModelObj(const zoxModelObj&) = delete;
	zoxModelObj& operator=(const zoxModelObj&) = delete;

	void LoadFile(const char* file);
	// At least one "v" and one "f" line were read.
	bool IsValid() const { return m_iPositionsRead > 0 && m_iFacesRead > 0; }

	zoxTMap<material_s, zoxStr> m_materials;
	zoxTMap<section_s, zoxStr> m_sections;
	zoxTMap<object_s, zoxStr> m_objects;
	// In the order of their first face; a null material stands for faces without one.
	zoxArray<section_s*> m_sectionList;
	zoxArray<material_s*> m_materialList;
	// In the order of their "o" lines.
	zoxArray<object_s*> m_objectList;
	int32_t m_iPositionsRead;
	int32_t m_iTexCoordsRead;
	int32_t m_iNormalsRead;
	int32_t m_iFacesRead;

private:
	// Reads the library's materials; the current material follows the last "newmtl".
	void ReadMaterialLibrary(const char* text, size_t size, material_s*& currentMaterial);
	// "mtllib": the library named relative to the model, opened by the model's parser.
	void ReadMaterialLibraryOf(zoxParser& parser, const char* file, const zoxStr& name, material_s*& currentMaterial);
	// One face into the section of its material and object ("_defaultObject"
	// until an "o" line).
	void AddFace(const zoxArray<zoxVec5>& vertices, material_s* material, object_s*& object);
};
