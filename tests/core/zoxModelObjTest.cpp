/*
 * Loads small OBJ models and material libraries, written inline as strings, and compares the
 * sections, polygons, materials and warnings that come out. Each test mounts its files before it
 * constructs the model, because the constructor does the reading. Two fixture helpers turn a
 * loaded model into text and key lists, which keeps the expected values in the case tables short.
 * The tables cover grouping, the forms exporters write, and malformed lines.
 */
#include "core/zoxModelObj.h"

#include "zoxParserTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class zoxModelObjTest : public ParserFileSystemTest {
protected:
	// "x y z s t" of every vertex of a polygon.
	static std::string Vertices(const zoxPolygon& polygon) {
		// %g keeps six significant digits and drops trailing zeros, so expected strings must be
		// written that way. Positions come out 256 times the file's numbers (v 1 2 3 gives 256 512
		// 768); texture coordinates are unchanged.
		std::string out;
		for (const zoxVec5& v : polygon.Points()) {
			char text[128];
			std::snprintf(text, sizeof(text), "%s(%g %g %g %g %g)", out.empty() ? "" : " ", v.x, v.y, v.z, v.s, v.t);
			out += text;
		}
		return out;
	}

	static std::vector<std::string> SectionKeys(const zoxModelObj& model) {
		std::vector<std::string> keys;
		// Each list entry is matched by address with the map node that holds it, so the keys
		// follow the list's order, not the map's. An entry that is no node's value adds no key,
		// and the comparison then fails.
		for (const zoxModelObj::section_s* section : model.m_sectionList) {
			for (const auto& node : model.m_sections) {
				if (&node.m_value == section) {
					keys.emplace_back(node.m_key.c_str());
				}
			}
		}
		return keys;
	}
};

TEST_F(zoxModelObjTest, ReadsObjectsMaterialsAndFacesAndSkipsFacesOutsideTheTables) {
	// Three positions, two texture coordinates and one normal set the limits. Faces 2 to 6 each
	// break one: -4, for instance, counts back to 3 - 4 + 1 = 0, before the first position, and
	// 99999999999 does not fit in 32 bits.
	Mount("Morvaneth.zpf", {
		{"models/ship.mtl",
			"# materials\n"
			"newmtl hull\nmap_Kd textures/hull.png\n"
			"newmtl glass\nmap_Kd textures/glass.png\n"},
		{"models/ship.obj",
			"mtllib ship.mtl\n"
			"o Body\n"
			"v 1 2 3\nv 0 0 1\nv 1 0 0\n"
			"vt 0.5 0.25\nvt 1 1\n"
			"vn 0 0 1\n"
			"usemtl hull\n"
			"s 1\n"
			"f 1/1/1 2/2/1 3/1/1\n"
			"f 0/1/1 2/2/1 3/1/1\n"     // index 0
			"f -4/1/1 2/2/1 3/1/1\n"    // counts back past the first line
			"f 1/1/1 4/2/1 3/1/1\n"     // beyond the positions
			"f 1/1/1 2/3/1 3/1/1\n"     // beyond the texture coordinates
			"f 1/1/1 2/2/1 99999999999/1/1\n"
			"o Canopy\n"
			"usemtl glass\n"
			"f 3/2/1 2/2/1 1/1/1 # comment\n"
			"usemtl nosuch\n"
			"g group\n"
			"f 1/1/1 1/1/1 1/1/1\n"},
	});
	zoxModelObj model("models/ship.obj");
	EXPECT_TRUE(model.IsValid());
	EXPECT_EQ(model.m_iPositionsRead, 3);
	EXPECT_EQ(model.m_iTexCoordsRead, 2);
	EXPECT_EQ(model.m_iNormalsRead, 1);
	EXPECT_EQ(model.m_iFacesRead, 8) << "skipped faces are still faces read";
	// Face numbers in the warnings start at 1 and count skipped faces too.
	for (int face : {2, 3, 4, 5, 6}) {
		EXPECT_NE(Warnings().find("zoxModelObj::LoadFile: models/ship.obj: face " + std::to_string(face) +
					  " names a vertex the file does not have\n"),
			std::string::npos)
			<< face << "\n" << Warnings();
	}

	// A key is the material's name followed directly by the object's. An unknown usemtl name does
	// not keep the previous material: after nosuch the face goes to _nomaterial, not to glass.
	EXPECT_EQ(SectionKeys(model), (std::vector<std::string>{"hullBody", "glassCanopy", "_nomaterialCanopy"}));
	const zoxModelObj::section_s* hull = model.m_sections.Find(zoxStr("hullBody"));
	ASSERT_NE(hull, nullptr);
	ASSERT_EQ(hull->polygons.Length(), 1u);
	EXPECT_EQ(Vertices(*hull->polygons[0]), "(256 512 768 0.5 0.25) (0 0 256 1 1) (256 0 0 0.5 0.25)");
	ASSERT_NE(hull->material, nullptr);
	EXPECT_STREQ(hull->material->diffuse.c_str(), "textures/hull.png");
	const zoxModelObj::section_s* glass = model.m_sections.Find(zoxStr("glassCanopy"));
	ASSERT_NE(glass, nullptr);
	EXPECT_EQ(Vertices(*glass->polygons[0]), "(256 0 0 1 1) (0 0 256 1 1) (256 512 768 0.5 0.25)");
	EXPECT_EQ(model.m_sections.Find(zoxStr("_nomaterialCanopy"))->material, nullptr);

	// The unknown material leaves a null entry in this list, so code that walks it must check for
	// null; m_materials counts only the two materials the library defines.
	ASSERT_EQ(model.m_materialList.Length(), 3u);
	EXPECT_STREQ(model.m_materialList[0]->name.c_str(), "hull");
	EXPECT_STREQ(model.m_materialList[1]->name.c_str(), "glass");
	EXPECT_EQ(model.m_materialList[2], nullptr);
	ASSERT_EQ(model.m_objectList.Length(), 2u);
	EXPECT_STREQ(model.m_objectList[0]->name.c_str(), "Body");
	EXPECT_EQ(model.m_objectList[1]->sections.Length(), 2u);
	EXPECT_EQ(model.m_materials.Count(), 2u);
}

struct objCase_s {
	// Becomes part of the test's name, so it must be unique in its table and hold only letters,
	// digits and underscores, as GoogleTest requires.
	const char* name;
	std::string obj;
	std::vector<std::string> sections;
	std::string firstPolygon;
};

// WithParamInterface rather than TestWithParam, because the fixture already brings in
// testing::Test and a second copy of that base would be ambiguous.
class zoxModelObjCases : public zoxModelObjTest, public ::testing::WithParamInterface<objCase_s> {};

TEST_P(zoxModelObjCases, GroupsFacesBySectionKey) {
	const objCase_s& c = GetParam();
	// With no folder in the model's path, the library name is appended to the whole path: m.obj
	// and lib.mtl give m.objlib.mtl. The library under models defines another material, so reading
	// it by mistake would show in the keys.
	Mount("Morvaneth.zpf", {
		{"m.obj", c.obj},
		{"m.objlib.mtl", "newmtl my mat\nmap_Kd a b.png\n"},
		{"models/lib.mtl", "newmtl sub\n"},
	});
	zoxModelObj model("m.obj");
	EXPECT_EQ(SectionKeys(model), c.sections) << c.name;
	ASSERT_FALSE(model.m_sectionList.IsEmpty()) << c.name;
	EXPECT_EQ(Vertices(*model.m_sectionList[0]->polygons[0]), c.firstPolygon) << c.name;
}

// The forward reference names positions 1 and 2 before their v lines. The file does have them, so
// the face is kept, but with zeros for the positions, while the texture coordinate read earlier
// keeps 0 1. The library case has no usemtl line, yet its face takes mymat, the material the
// library has just defined.
INSTANTIATE_TEST_SUITE_P(Cases, zoxModelObjCases, ::testing::Values(
	objCase_s{"noObjectLines", "v 1 1 1\nvt 0 0\nf 1/1/1 1/1/1 1/1/1\n", {"_nomaterial_defaultObject"},
		"(256 256 256 0 0) (256 256 256 0 0) (256 256 256 0 0)"},
	objCase_s{"forwardReferenceReadsZeros", "vt 0 1\nf 2/1/1 1/1/1 2/1/1\nv 1 1 1\nv 2 2 2\n", {"_nomaterial_defaultObject"},
		"(0 0 0 0 1) (0 0 0 0 1) (0 0 0 0 1)"},
	objCase_s{"libraryBesideAPathWithoutFolder", "mtllib lib.mtl\nv 1 0 0\nvt 0 0\nf 1/1/1 1/1/1 1/1/1\n",
		{"mymat_defaultObject"}, "(256 0 0 0 0) (256 0 0 0 0) (256 0 0 0 0)"},
	objCase_s{"sameMaterialTwiceIsOneSection",
		"mtllib lib.mtl\nv 1 0 0\nvt 0 0\no A\nusemtl mymat\nf 1/1/1 1/1/1 1/1/1\nusemtl mymat\nf 1/1/1 1/1/1 1/1/1\n",
		{"mymatA"}, "(256 0 0 0 0) (256 0 0 0 0) (256 0 0 0 0)"}),
	[](const ::testing::TestParamInfo<objCase_s>& info) { return std::string(info.param.name); });

TEST_F(zoxModelObjTest, NamesJoinTheirWordsAndTheLibraryFollowsTheModelsFolder) {
	// Spaces inside a name are dropped instead of ending it: "my mat" becomes mymat and "tex/a
	// b.png" becomes tex/ab.png. The section key joins the shortened names.
	Mount("Morvaneth.zpf", {
		{"models/m.obj", "mtllib lib.mtl\no my object\nv 1 0 0\nvt 0 0\nf 1/1/1 1/1/1 1/1/1\n"},
		{"models/lib.mtl", "newmtl my mat\nmap_Kd tex/a b.png\n"},
	});
	zoxModelObj model("models/m.obj");
	ASSERT_EQ(model.m_objectList.Length(), 1u);
	EXPECT_STREQ(model.m_objectList[0]->name.c_str(), "myobject");
	EXPECT_EQ(SectionKeys(model), std::vector<std::string>{"mymatmyobject"});
	EXPECT_STREQ(model.m_sectionList[0]->material->diffuse.c_str(), "tex/ab.png");
}

TEST_F(zoxModelObjTest, MissingFilesWarnAndLeaveTheModelEmptyOrWithoutMaterials) {
	Mount("Morvaneth.zpf", {{"models/m.obj", "mtllib gone.mtl\nv 1 0 0\nvt 0 0\nf 1/1/1 1/1/1 1/1/1\n"}});
	zoxModelObj missing("models/none.obj");
	EXPECT_FALSE(missing.IsValid());
	EXPECT_EQ(Warnings(), "zoxParser::Open: models/none.obj not found\n");
	// Drops the first model's warning, so the exact comparison below sees only what the second
	// model prints.
	m_prints.clear();
	zoxModelObj model("models/m.obj");
	EXPECT_TRUE(model.IsValid());
	EXPECT_EQ(Warnings(), "zoxParser::Open: models/gone.mtl not found\nmodels/gone.mtl not found\n");
	EXPECT_EQ(SectionKeys(model), std::vector<std::string>{"_nomaterial_defaultObject"});
}

// What exporters write: a comment header, exponents, relative indices,
// corners without texture coordinates or normals, a library beside the model.
struct exportedObj_s {
	const char* name;
	std::string obj;
	std::vector<std::string> sections;
	std::string firstPolygon;
};

class zoxModelObjExported : public zoxModelObjTest, public ::testing::WithParamInterface<exportedObj_s> {};

TEST_P(zoxModelObjExported, ReadsTheFormsExportersWrite) {
	const exportedObj_s& c = GetParam();
	Mount("Morvaneth.zpf", {{"models/m.obj", c.obj}, {"models/lib.mtl", "# Material Count: 1\nnewmtl mat\nmap_Kd a.png\n"}});
	zoxModelObj model("models/m.obj");
	EXPECT_EQ(Warnings(), "") << c.name;
	EXPECT_EQ(SectionKeys(model), c.sections) << c.name;
	ASSERT_FALSE(model.m_sectionList.IsEmpty()) << c.name;
	EXPECT_EQ(Vertices(*model.m_sectionList[0]->polygons[0]), c.firstPolygon) << c.name;
}

// Each position lies on its own axis and the texture coordinates all differ, so a printed polygon
// shows which index each corner really used.
const char* const kTriangle = "v 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n";

// Relative indices count back separately in each table: with four positions -4 -3 -2 mean 1 2 3,
// and with three texture coordinates -3 -2 -1 mean the same. A corner without a texture coordinate
// gets 0 0. In the exponent case 2E+1 gives 20 * 256 = 5120.
INSTANTIATE_TEST_SUITE_P(Cases, zoxModelObjExported, ::testing::Values(
	exportedObj_s{"commentHeader",
		"# Blender v3.6.0 OBJ File: '3D scan.blend'\n#\tVertices: 8\n# www.blender.org, (c) 2023; \"all\" rights!\n"
		"mtllib lib.mtl # the library: 1\no Box # o Other\n" + std::string(kTriangle) +
		"usemtl mat\nf 1/1/1 2/2/1 3/3/1 # f 9/9/9\n",
		{"matBox"}, "(256 0 0 0 0) (0 256 0 1 0) (0 0 256 1 1)"},
	exportedObj_s{"exponents", "v -1.92679e-05 2E+1 1.5e0\nvt 0.5 1e-1\nf 1/1 1/1 1/1\n", {"_nomaterial_defaultObject"},
		"(-0.00493258 5120 384 0.5 0.1) (-0.00493258 5120 384 0.5 0.1) (-0.00493258 5120 384 0.5 0.1)"},
	exportedObj_s{"relativeIndicesCountBackFromTheFace",
		std::string(kTriangle) + "v 9 9 9\nf -4/-3/-1 -3/-2/-1 -2/-1/-1\n", {"_nomaterial_defaultObject"},
		"(256 0 0 0 0) (0 256 0 1 0) (0 0 256 1 1)"},
	exportedObj_s{"positionsOnly", std::string(kTriangle) + "f 1 2 3\n", {"_nomaterial_defaultObject"},
		"(256 0 0 0 0) (0 256 0 0 0) (0 0 256 0 0)"},
	exportedObj_s{"positionAndTexture", std::string(kTriangle) + "f 1/3 2/2 3/1\n", {"_nomaterial_defaultObject"},
		"(256 0 0 1 1) (0 256 0 1 0) (0 0 256 0 0)"},
	exportedObj_s{"positionAndNormal", std::string(kTriangle) + "f 1//1 2//1 3//1\n", {"_nomaterial_defaultObject"},
		"(256 0 0 0 0) (0 256 0 0 0) (0 0 256 0 0)"},
	// A disc's cap of 96 sides, one face.
	exportedObj_s{"polygonOfManyCorners",
		[] {
			std::string obj;
			std::string face = "f";
			for (int i = 0; i < 96; ++i) {
				obj += "v " + std::to_string(i) + " 0 0\nvt 0 0\n";
				face += " " + std::to_string(i + 1) + "/" + std::to_string(i + 1);
			}
			return obj + face + "\n";
		}(),
		{"_nomaterial_defaultObject"}, [] {
			std::string points;
			for (int i = 0; i < 96; ++i) {
				// The largest value, 95 * 256 = 24320, has five digits, so %g in Vertices prints
				// it just as std::to_string does.
				points += (i ? " (" : "(") + std::to_string(i * 256) + " 0 0 0 0)";
			}
			return points;
		}()},
	exportedObj_s{"libraryInTheModelsOwnFolder",
		"mtllib ./lib.mtl\r\n" + std::string(kTriangle) + "o A\r\nusemtl mat\r\nf 1/1/1 2/2/1 3/3/1\r\n", {"matA"},
		"(256 0 0 0 0) (0 256 0 1 0) (0 0 256 1 1)"}),
	[](const ::testing::TestParamInfo<exportedObj_s>& info) { return std::string(info.param.name); });

struct malformedObj_s {
	const char* name;
	std::string obj;
	const char* warning;
	uint32_t polygonsKept;
};

class zoxModelObjMalformed : public zoxModelObjTest, public ::testing::WithParamInterface<malformedObj_s> {};

// The file is outside data: a line the reader cannot take is said and
// passed over, and the program goes on.
TEST_P(zoxModelObjMalformed, AMalformedLineIsWarnedAndSkipped) {
	const malformedObj_s& c = GetParam();
	// Two good lines come first, which puts the case's own line at number 3, as the expected
	// warnings say. The good face after it is the one polygon kept, and shows that reading went
	// on.
	Mount("Morvaneth.zpf", {{"m.obj", "v 1 0 0\nvt 0 0\n" + c.obj + "f 1/1/1 1/1/1 1/1/1\n"}});
	ScopedGameThreadEngine engine;
	// Declared outside the try block, so the count can still be checked after an exception.
	uint32_t polygons = 0;
	try {
		zoxModelObj model("m.obj");
		for (const zoxModelObj::section_s* section : model.m_sectionList) {
			polygons += section->polygons.Length();
		}
	} catch (const zoxException& error) {
		ADD_FAILURE() << c.name << ": ended the read: " << error.GetMessage();
	}
	EXPECT_NE(Warnings().find(c.warning), std::string::npos) << c.name << ": " << Warnings();
	EXPECT_EQ(polygons, c.polygonsKept) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, zoxModelObjMalformed, ::testing::Values(
	malformedObj_s{"wordForANumber", "v 1 x 0\n", "zoxModelObj::LoadFile: m.obj:3: 'v' and 'vn' take three numbers\n", 1},
	malformedObj_s{"numberWithASuffix", "vt 0.5f 1\n", "m.obj:3: 'vt' takes two numbers\n", 1},
	malformedObj_s{"fourPartCorner", "f 1/1/1/1 1/1/1 1/1/1\n", "m.obj:3: a face's corners are written p, p/t, p//n or p/t/n\n", 1},
	malformedObj_s{"wordCorner", "f a b c\n", "m.obj:3: a face's corners are written", 1}),
	[](const ::testing::TestParamInfo<malformedObj_s>& info) { return std::string(info.param.name); });

TEST_F(zoxModelObjTest, ManyBadLinesAreSaidAFewTimesThenCounted) {
	std::string obj = "v 1 0 0\nvt 0 0\n";
	for (int i = 0; i < 1000; ++i) {
		obj += "f 1/1/1 1/1/1 7/1/1\n";
	}
	Mount("Morvaneth.zpf", {{"m.obj", obj}});
	zoxModelObj model("m.obj");
	const std::string warnings = Warnings();
	size_t lines = 0;
	for (char c : warnings) {
		lines += c == '\n';
	}
	// 992 lines counted out of 1000 leave eight spelled out; with the summary that makes nine
	// lines, within the limit of ten.
	EXPECT_LE(lines, 10u) << warnings;
	EXPECT_NE(warnings.find("m.obj: 992 more lines were not read\n"), std::string::npos) << warnings;
}

}
