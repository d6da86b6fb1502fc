// The model tool: OBJ models and the procedural meshes into MX files, the
// model sidecar into componented models, the project's sample models built
// and loaded through the game's readers, the door's zone against a ray, and
// the sidecar's errors with their file, line and key.
#include "zoxLevelHarness.h"
#include "zoxMeshGen.h"
#include "zoxModelBuilder.h"

#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/model/zoxMorvaneMXFile.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/gameState/zoxTitleDiscMenus.h"
#include "rhi/zoxRHI.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/JpegFixture.h"
#include "support/NullRenderState.h"
#include "renderer/zoxImageReader.h"
#include "core/zoxTaggedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Game ticks in one second. Sidecar times are written in seconds and expected back multiplied by
// this, so a track starting at 0.5 reads as about 25.35. Damage goes the other way:
// damage=50.704227 in the component tree test must come back as 1 for each tick.
constexpr float TICKS = 50.704227f;

// Compares the three axes separately and without stopping the test, so one wrong vector can report
// up to three failures, all carrying the same text. The tolerance is absolute: 0.001 of a world
// unit for places, and the same 0.001 for unit normals.
void ExpectNear(const zoxVec3& actual, const zoxVec3& expected, const std::string& what, float tolerance = 1e-3f) {
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Reads the whole file in binary mode, so that two outputs can be compared byte for byte. A file
// that cannot be opened gives an empty string and no failure here; callers that need the file must
// check for that themselves.
std::string Text(const std::string& path) {
	std::ifstream stream(path, std::ios::binary);
	std::ostringstream text;
	text << stream.rdbuf();
	return text.str();
}

// Scenery's way with bounds: the posed models' boxes.
class ModelOwner final : public zoxMorvaneObject {
public:
	// Works in two ways. Without a model it falls back to the base class's box; with one it
	// rebuilds m_bounds from the component tree, starting at the root and placed at the owner's
	// origin.
	void UpdateBoundingBox() override {
		if (model == nullptr) {
			zoxMorvaneObject::UpdateBoundingBox();
			return;
		}
		// Cleared first so that the extents of an earlier pose do not stay in the box when the
		// parts have moved.
		m_bounds.Clear();
		model->RecursiveReconstructBoundingBox(model->m_root, m_vOrigin);
	}
	// Not owned. It stays null in the tests that need an owner only to load a model; the door test
	// points it at its door before loading, because there the box has to follow the posed parts.
	const zoxMorvaneComponentedObject* model = nullptr;
};

// GoogleTest constructs a new fixture for each test, so the render state, the fakes, the harness
// and the recorded prints are not shared between tests. Cases looped over inside one test do share
// them, which is why several loops below remove old outputs or clear the prints themselves.
class zoxModelBuilderTest : public ::testing::Test {
protected:
	// The render state is reached through a global pointer, so the test's own state has to be
	// installed before a model is initialised. The pointer found there is kept for TearDown to put
	// back.
	void SetUp() override {
		m_pPrevious = zoxRHI::cState;
		zoxRHI::cState = &state;
	}
	// Runs before the fixture's members are destroyed, so the global pointer does not outlive the
	// state it points to. Models that are locals of a test body are gone by then, having been
	// destroyed while the null state was still installed.
	void TearDown() override { zoxRHI::cState = m_pPrevious; }

	// Builds the sidecar text (written as name beside the outputs) into the harness folder.
	int Build(const std::string& name, const std::string& text, levelbuild::diagnostics_s& diagnostics) {
		// The write is checked with EXPECT because GoogleTest's ASSERT macros return without a
		// value and cannot be used in a function returning int. The sidecar lands in src/ while
		// the outputs go to the harness folder itself, so an obj= name is looked up under src/ and
		// an mx name under the root. The result is 0 for a build and 1 for a refused sidecar.
		EXPECT_TRUE(harness.WriteFile("src/" + name, std::vector<uint8_t>(text.begin(), text.end())));
		return levelbuild::BuildModelSet(harness.Folder() + "/src/" + name, harness.Folder(), diagnostics);
	}

	NullRenderState state;
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	// What the game code printed. Tests clear it right before loading a model, so an empty list
	// afterwards means that this load gave no warning.
	ConsolePrintRecorder printed;

private:
	zoxRHIState* m_pPrevious = nullptr;
};

// What each procedural mesh gives the reader: vertices per list (faces
// share none across planes) and the box in world units.
struct meshExpectation_s {
	// Serves twice: as the mesh= value written into a sidecar and as the key that Expected looks
	// up.
	const char* kind;
	// One entry for each texture list, in the file's order; their sum is the group's vertex count.
	// The bike's {66, 72} means two lists and 138 vertices.
	std::vector<uint32_t> listVertices;
	// Compared with the box the game's reader reports, within ExpectNear's 0.001, so a change to a
	// procedural mesh that moves an outermost corner has to be made here too.
	zoxVec3 min, max;
};

// Shared by the mesh test and the sample models test, so a mesh kind used by a sample recipe needs
// a row here. The door shows how a row reads: six faces of four corners are 24 vertices, and the
// box is 512 wide and high but only 32 thick. The door's ray test depends on that half thickness
// of 16.
const meshExpectation_s kMeshes[] = {
	{"bike", {66, 72}, {-50, -70, -15}, {50, 70, 35}},
	{"pickup", {48}, {-32, -32, -32}, {32, 32, 32}},
	{"drone", {120}, {-90, -60, -90}, {90, 60, 90}},
	{"door", {24}, {-256, -16, -256}, {256, 16, 256}},
	{"arrow", {42}, {-40, -60, -6}, {40, 60, 6}},
	{"turret", {24}, {-32, -24, 56}, {32, 24, 78}},
	{"turretleft", {24}, {-40, -20, 56}, {-12, 20, 78}},
	{"turretright", {24}, {12, -20, 56}, {40, 20, 78}},
	{"barrelleft", {24}, {-30, 0, 62}, {-22, 80, 70}},
	{"barrelright", {24}, {22, 0, 62}, {30, 80, 70}},
	{"tower", {120}, {-160, -160, -260}, {160, 260, 260}},
	{"ram", {90}, {-160, -260, -80}, {160, 340, 160}},
	{"menuroom", {24}, {-1000, -500, -200}, {800, 1100, 600}},
	{"menutv", {24}, {-220, -440, -40}, {220, -380, 260}},
	{"menutop", {144}, {-82, 88 - 82, -60}, {82, 88 + 82, -44}},
	{"menubot", {144}, {-82, 30 - 82, -62}, {82, 30 + 82, -46}},
	{"menudisc", {144}, {-70, -70, -5}, {70, 70, 5}},
	{"menuvdu", {48}, {-12, -16, 0}, {308, 16, 555}},
	{"holopad", {360}, {-80, -80, 0}, {80, 80, 38}},
	{"hglaire", {54}, {-37.062f, -57.194f, 31}, {62, 55.194f, 35}},
};

// Finds a row by comparing the text of the kind, and returns a reference into the constant table,
// so the result stays valid for the whole run.
const meshExpectation_s& Expected(const std::string& kind) {
	for (const meshExpectation_s& mesh : kMeshes) {
		if (kind == mesh.kind) {
			return mesh;
		}
	}
	// An unknown kind is recorded as a failure, and the first row is returned only because a
	// reference must refer to something. The comparisons the caller then makes may fail as well;
	// this message is the one to read first.
	ADD_FAILURE() << "no expectation for " << kind;
	return kMeshes[0];
}

TEST_F(zoxModelBuilderTest, EveryMeshLoadsWithItsListsVerticesAndBox) {
	// Each kind goes the whole way: a one-line sidecar, the build, then the game's own reader. The
	// build names the texture t.png, and the picture is put into textures/ before the load, since
	// the list textures are checked for validity below.
	for (const meshExpectation_s& mesh : kMeshes) {
		levelbuild::diagnostics_s diagnostics;
		const std::string text = std::string("mx models/tests/") + mesh.kind + ".mx mesh=" + mesh.kind + " texture=t.png\n";
		ASSERT_EQ(Build(std::string(mesh.kind) + ".mdl", text, diagnostics), 0) << diagnostics.Text();
		ASSERT_TRUE(harness.WriteTexture("textures/t.png", 16, 16, 200, 200, 200));
		// Cleared after the build, so that only what the load itself prints counts against the
		// mesh.
		printed.clear();
		zoxMorvaneMXRenderResource model((std::string("models/tests/") + mesh.kind + ".mx").c_str());
		model.OnRHIInit();
		EXPECT_TRUE(printed.lines().empty()) << mesh.kind << ": " << (printed.lines().empty() ? "" : printed.lines()[0].text);
		ASSERT_EQ(model.m_groups.Length(), 1u) << mesh.kind;
		const mxGroup_s& group = model.m_groups[0];
		// Fatal, because the loop over the lists and the sum below make sense only when the number
		// of lists is right.
		ASSERT_EQ(group.texGroupList.Length(), mesh.listVertices.size()) << mesh.kind;
		uint32_t vertices = 0;
		// The lists must share no vertices, so the group's count is the plain sum: for the bike 66
		// + 72 = 138, for the door just 24.
		for (uint32_t count : mesh.listVertices) {
			vertices += count;
		}
		EXPECT_EQ(group.vertices.Length(), vertices) << mesh.kind;
		for (uint64_t list = 0; list < group.texGroupList.Length(); ++list) {
			EXPECT_TRUE(group.texGroupList[list].textureGroup[0].texture.IsValid()) << mesh.kind;
		}
		ExpectNear(model.m_bounds.m_vMin, mesh.min, mesh.kind);
		ExpectNear(model.m_bounds.m_vMax, mesh.max, mesh.kind);
	}
}

// The title room's display screen, swung in at either side, stands across
// the side camera's line of sight: the sight lines through the middle of the
// view and a little off it each way all meet the screen, which the menu
// screen is drawn over.
class SilentTitleEffects final : public zoxTitleEffects {
public:
	// The disc stack needs an effects object to be constructed, but the test only reads the
	// positions of its screens, so all of these do nothing.
	void PlaySound(int32_t) override {}
	void PlayChoice() override {}
	void Execute(const char*) override {}
	void OpenMenu(const char*) override {}
	void LayoutLabels() override {}
	// A constant instead of a random number keeps anything the stack derives from it the same in
	// each run.
	float Random() override { return 0.0f; }
};

// Double precision for the sight line arithmetic. Being a plain aggregate, it can be built with
// braces directly from the cameras', screens' and vertices' coordinates.
struct vec_s {
	double x, y, z;
};
vec_s Minus(const vec_s& a, const vec_s& b) {
	return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Right-handed: (0,1,0) crossed with (0,0,1) gives (1,0,0). The sight line test relies on this
// order to get a right vector from the forward one and the vertical.
vec_s Cross(const vec_s& a, const vec_s& b) {
	return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const vec_s& a, const vec_s& b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The vector must not have zero length, as the division would then give no usable numbers. Callers
// pass the difference of two distinct points or the cross product of two directions that are not
// parallel.
vec_s Unit(const vec_s& a) {
	const double length = std::sqrt(Dot(a, a));
	return {a.x / length, a.y / length, a.z / length};
}
// Turned about the vertical axis by degrees.
vec_s Turned(const vec_s& a, double degrees) {
	// The factor is pi / 180. A positive angle turns counter-clockwise seen from above, so (1,0,0)
	// turned by 90 becomes (0,1,0); z is left alone. Turning by the negative angle undoes it.
	const double c = std::cos(degrees * 0.017453292), s = std::sin(degrees * 0.017453292);
	return {a.x * c - a.y * s, a.x * s + a.y * c, a.z};
}
// The ray from origin along direction meets the triangle in front of it.
bool Meets(const vec_s& origin, const vec_s& direction, const vec_s& a, const vec_s& b, const vec_s& c) {
	// The Möller–Trumbore intersection. From the origin along (0,1,0), the triangle (-1,5,-1),
	// (1,5,-1), (0,5,1) gives det = 4, u = 0.25, v = 0.5 and a distance of 5, so it is met. The
	// direction need not have unit length: only the distance's scale depends on it, and only its
	// sign is used.
	const vec_s ab = Minus(b, a), ac = Minus(c, a);
	const vec_s p = Cross(direction, ac);
	const double det = Dot(ab, p);
	// A determinant near zero means that the ray runs parallel to the triangle's plane, and the
	// divisions below would blow up. Such a ray counts as a miss.
	if (std::fabs(det) < 1e-9) {
		return false;
	}
	const vec_s t = Minus(origin, a);
	const double u = Dot(t, p) / det;
	const vec_s q = Cross(t, ab);
	const double v = Dot(direction, q) / det;
	// u and v are the shares of the two edges from a, so the three conditions on them keep the
	// point within the triangle, borders included. The last one drops a triangle behind the
	// origin. Since everything is divided by det with its sign, both windings are accepted and a
	// screen can be met from either face.
	return u >= 0 && v >= 0 && u + v <= 1 && Dot(ac, q) / det > 0;
}

TEST_F(zoxModelBuilderTest, TheSwungInDisplayScreenStandsAcrossTheSideCamerasSight) {
	levelbuild::diagnostics_s diagnostics;
	// Only the geometry matters here, so the mesh is built as in the first test and its vertices
	// are read back from the loaded model instead of from the generator.
	ASSERT_EQ(Build("vdu.mdl", "mx models/tests/menuvdu.mx mesh=menuvdu texture=t.png\n", diagnostics), 0)
		<< diagnostics.Text();
	ASSERT_TRUE(harness.WriteTexture("textures/t.png", 16, 16, 200, 200, 200));
	zoxMorvaneMXRenderResource model("models/tests/menuvdu.mx");
	model.OnRHIInit();
	ASSERT_EQ(model.m_groups.Length(), 1u);
	const zoxArray<mxVtx_s>& corners = model.m_groups[0].vertices;
	// The loop below takes the vertices four at a time as the corners of one face, which is valid
	// only if the count divides by four.
	ASSERT_EQ(corners.Length() % 4, 0u) << "the screen's faces are quads, their corners in order";

	// Declared before the stack, which is constructed with it, so that it is destroyed after the
	// stack.
	SilentTitleEffects effects;
	const zoxTitleDiscStack stack(effects);
	// The members are references, so each row reads the real camera constants and the screens
	// inside the stack; the stack has to stay alive while the rows are used.
	const struct {
		const char* side;
		const cameraPositionInfo_s& camera;
		const zoxMorvaneVDUInfo& screen;
	} sides[] = {{"right", kCameraRight, stack.m_rightVDU}, {"left", kCameraLeft, stack.m_leftVDU}};
	for (const auto& side : sides) {
		const vec_s eye = {side.camera.eye.x, side.camera.eye.y, side.camera.eye.z};
		const vec_s at = {side.camera.look.x, side.camera.look.y, side.camera.look.z};
		const vec_s forward = Unit(Minus(at, eye));
		// Crossing with the vertical fails for a camera looking straight up or down, where the
		// product has no length to normalise. The up vector below needs no normalising, since the
		// two vectors it comes from are perpendicular unit vectors.
		const vec_s right = Unit(Cross(forward, {0, 0, 1}));
		const vec_s up = Cross(right, forward);
		// The eye in the screen's own frame, the sight lines turned with it.
		const vec_s place = {side.screen.shownPosition.x, side.screen.shownPosition.y, side.screen.shownPosition.z};
		// The screen's vertices are in its own frame, so instead of moving all of them, the eye is
		// moved into that frame: the screen's place is subtracted first and the turn is undone
		// second. With a shown angle of 90, an eye 100 units along y from the screen lands 100
		// units along x. Swapping the two steps would turn the eye about the world's origin.
		const vec_s origin = Turned(Minus(eye, place), -side.screen.shownAngle);
		// A share of the forward vector's length, so each outer sight line leans away from the
		// middle by the arc tangent of 0.15, about 8.5 degrees.
		const double kOff = 0.15;
		const std::pair<double, double> offsets[] = {{0, 0}, {kOff, 0}, {-kOff, 0}, {0, kOff}, {0, -kOff}};
		for (const auto& [across, upwards] : offsets) {
			SCOPED_TRACE(std::string(side.side) + " side, sight " + std::to_string(across) + " across, " +
				std::to_string(upwards) + " up");
			const vec_s sight = {forward.x + right.x * across + up.x * upwards,
				forward.y + right.y * across + up.y * upwards, forward.z + right.z * across + up.z * upwards};
			// A direction has no place, so it is only turned, without the subtraction the eye
			// needs. Eye and direction must be turned by the same angle, or the ray would no
			// longer be the camera's.
			const vec_s direction = Turned(sight, -side.screen.shownAngle);
			bool met = false;
			// Goes through the faces in steps of four vertices and stops at the first one met,
			// since a single hit is enough for this sight line.
			for (uint64_t i = 0; i + 3 < corners.Length() && !met; i += 4) {
				vec_s q[4];
				for (int k = 0; k < 4; ++k) {
					q[k] = {corners[i + k].x, corners[i + k].y, corners[i + k].z};
				}
				// The quad is split along the diagonal from corner 0 to corner 2. Together the two
				// triangles cover it as long as its corners come in order around its edge.
				met = Meets(origin, direction, q[0], q[1], q[2]) || Meets(origin, direction, q[0], q[2], q[3]);
			}
			EXPECT_TRUE(met) << "the sight line misses the screen";
		}
	}
}

TEST_F(zoxModelBuilderTest, AnObjModelKeepsItsCornerOrderWithOneListPerMaterial) {
	// Two quads facing +z, corners counter-clockwise from above: "skin" at
	// height 1 (256 world units), "paint" at height 2.
	const std::string obj = "mtllib q.mtl\no quad\n"
							"v 0 0 1\nv 1 0 1\nv 1 2 1\nv 0 2 1\nv 0 0 2\nv 1 0 2\nv 1 2 2\nv 0 2 2\n"
							"vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
							"usemtl skin\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
							"usemtl paint\nf 5/1/1 6/2/1 7/3/1 8/4/1\n";
	// The first picture is given with a folder to prove that only the file name reaches the model.
	// The test writes neither picture to disk, and the build is still expected to return 0.
	const std::string mtl = "newmtl skin\nmap_Kd pictures/skin.png\nnewmtl paint\nmap_Kd paint.png\n";
	ASSERT_TRUE(harness.WriteFile("src/q.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
	ASSERT_TRUE(harness.WriteFile("src/q.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())));
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/q.obj", harness.Folder() + "/models/props/q.mx",
				  diagnostics),
		0)
		<< diagnostics.Text();
	// The bytes go straight to the file reader and not through a render resource, so that the
	// stored texture names, lists and indices can be checked as they are.
	const std::string bytes = Text(harness.Folder() + "/models/props/q.mx");
	mxFileContents_s file;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneMXFile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "models/props/q.mx",
				  nullptr, file, error),
		MX_OK)
		<< error.c_str();
	ASSERT_EQ(file.textureNames.size(), 2u);
	EXPECT_NE(std::string(file.textureNames[0].c_str()).find("skin.png"), std::string::npos);
	EXPECT_EQ(std::string(file.textureNames[0].c_str()).find("pictures"), std::string::npos) << "folders dropped";
	ASSERT_EQ(file.groups.size(), 1u);
	const mxFileGroup_s& group = file.groups[0];
	ASSERT_EQ(group.lists.size(), 2u) << "one list per material";
	// The second list must refer to the second texture name, which keeps each material's faces
	// with its own picture.
	EXPECT_EQ(group.lists[1].sections[0].textureIndex, 1u);
	ASSERT_EQ(group.vertices.Length(), 8u) << "each quad's two triangles share their corners";
	// The second list counts from its first vertex: the reader's base is 4.
	const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
	ASSERT_EQ(group.indices.Length(), 12u);
	for (uint32_t i = 0; i < 12; ++i) {
		EXPECT_EQ(group.indices[i], expected[i]) << "index " << i << ": the OBJ's corner order";
	}
	// One OBJ unit is 256 world units, so the third corner, v 1 2 1, is expected at (256, 512,
	// 256). The u and v columns hold the OBJ's own values; the comparison below turns v over, so
	// an OBJ v of 1 is looked for at 0.
	const struct {
		const char* name;
		uint32_t vertex;
		zoxVec3 position;
		float u, v;
	} cases[] = {
		{"first corner", 0, {0, 0, 256}, 0, 0},
		{"third corner", 2, {256, 512, 256}, 1, 1},
		{"the paint's first corner", 4, {0, 0, 512}, 0, 0},
	};
	for (const auto& c : cases) {
		const mxVtx_s& vertex = group.vertices[c.vertex];
		ExpectNear(zoxVec3(vertex.x, vertex.y, vertex.z), c.position, c.name);
		ExpectNear(zoxVec3(vertex.nx, vertex.ny, vertex.nz), zoxVec3(0, 0, 1), std::string(c.name) + ": normal");
		// Within the reader's half-texel move.
		EXPECT_NEAR(vertex.u, c.u, 0.01f) << c.name;
		EXPECT_NEAR(vertex.v, 1.0f - c.v, 0.01f) << c.name << ": the file's v is the OBJ's turned over";
	}
	// The far corner comes from the second quad: 1, 2 and 2 units times 256. A box that covered
	// only the first list would stop at a height of 256.
	ExpectNear(file.bounds.m_vMax, zoxVec3(256, 512, 512), "bounds");
}

TEST_F(zoxModelBuilderTest, TheSampleModelsBuildAndLoadWithoutAWarning) {
	// The folder is a macro set when the test is compiled. The order in which directory_iterator
	// lists files is not specified, so each recipe has to build on its own and must not depend on
	// outputs of another one.
	const fs::path recipes(ZOX_MODEL_RECIPES_DIR);
	size_t models = 0, componented = 0;
	for (const auto& entry : fs::directory_iterator(recipes)) {
		if (entry.path().extension() != ".mdl") {
			continue;
		}
		const std::string name = entry.path().filename().string();
		levelbuild::diagnostics_s diagnostics;
		ASSERT_EQ(levelbuild::BuildModelSet(entry.path().string(), harness.Folder(), diagnostics), 0)
			<< name << ": " << diagnostics.Text();
		// The same sidecar text is parsed a second time to learn what it asks for: mesh kinds,
		// fire points, frame counts and glow. The checks below compare that with what the game's
		// readers find in the built files, so the expectations follow the recipes without being
		// repeated here.
		levelbuild::modelSidecar_s set;
		ASSERT_TRUE(levelbuild::ParseModelSidecar(Text(entry.path().string()), name, set, diagnostics));
		for (const levelbuild::modelSidecarMx_s& mx : set.models) {
			printed.clear();
			zoxMorvaneMXRenderResource model(mx.file.c_str());
			model.OnRHIInit();
			EXPECT_TRUE(printed.lines().empty()) << mx.file << ": " << (printed.lines().empty() ? "" : printed.lines()[0].text);
			// An animated model is held to the same box as its plain mesh, so its frames must not
			// widen the bounds.
			const meshExpectation_s& expected = Expected(mx.mesh);
			ASSERT_EQ(model.m_groups.Length(), 1u) << mx.file;
			EXPECT_EQ(model.m_groups[0].texGroupList.Length(), expected.listVertices.size()) << mx.file;
			ExpectNear(model.m_bounds.m_vMin, expected.min, mx.file);
			ExpectNear(model.m_bounds.m_vMax, expected.max, mx.file);
			EXPECT_EQ(model.m_firePoints.Length(), mx.firePoints.size()) << mx.file;
			// The animated kind by name carries frames; the game blends nothing in a plain one.
			const bool animatedKind = fs::path(mx.file).extension() == ".mxa";
			// Three things must agree: the .mxa extension, a frame count in the sidecar and the
			// reader's animated flag. A .mx model therefore has to report 0 frames.
			EXPECT_EQ(mx.frameCount != 0, animatedKind) << mx.file;
			EXPECT_EQ(model.m_bAnimated, animatedKind) << mx.file;
			EXPECT_EQ(model.FrameCount(), mx.frameCount) << mx.file;
			// A glowing model's sections reach the game translucent, the others solid.
			for (uint64_t list = 0; list < model.m_groups[0].texGroupList.Length(); ++list) {
				const mxTextureGroupList_s& sections = model.m_groups[0].texGroupList[list];
				for (uint64_t section = 0; section < sections.textureGroup.Length(); ++section) {
					// Bit 0 of the flags marks a translucent section. It must be set on each
					// section of a model with a glow and clear on those of a model without one.
					EXPECT_EQ((sections.textureGroup[section].flags & 1) != 0, mx.glow != 0) << mx.file;
				}
			}
			++models;
		}
		// The componented models are loaded after the set's plain models were checked, so a broken
		// .mx shows up by its own name before a part that uses it fails.
		for (const levelbuild::modelSidecarCob_s& cobSource : set.cobs) {
			// Scenery names its models under the level's models folder, enemies under models/.
			const std::string cob = cobSource.file;
			// The rfind call with position 0 is a test for how the name starts. For
			// levels/alpha/bgobjects/door.cob the search for a slash begins after "levels/" and
			// finds the one behind "alpha", so the prefix becomes levels/alpha/models/.
			const std::string prefix = cob.rfind("levels/", 0) == 0
				? cob.substr(0, cob.find('/', std::string("levels/").size()) + 1) + "models/"
				: "models/";
			printed.clear();
			// Declared before the object so that it outlives it, because the object is handed its
			// address at loading. Its model pointer stays null, so any update of its box uses the
			// base class's.
			ModelOwner owner;
			zoxMorvaneComponentedObject object;
			ASSERT_TRUE(object.LoadFromFile(zoxStr(cob.c_str()), zoxStr(prefix.c_str()), &owner)) << cob;
			for (uint64_t m = 0; m < object.m_models.Length(); ++m) {
				object.m_models[m]->OnRHIInit();
				EXPECT_GT(object.m_models[m]->m_groups.Length(), 0u) << cob << ": model " << m;
			}
			EXPECT_TRUE(printed.lines().empty()) << cob << ": " << (printed.lines().empty() ? "" : printed.lines()[0].text);
			EXPECT_TRUE(object.m_bHasZones) << cob;
			++componented;
		}
	}
	// The terms add up to 71 models and follow the order of the message below. Adding or removing
	// an mx line in a recipe means changing the matching term and its words; the same goes for the
	// cob lines and the count of 11 after this.
	EXPECT_EQ(models, 9u + 26u + 10u + 7u + 7u + 1u + 9u + 2u)
		<< "the skins' bikes, the pickups, ten enemies, the turrets' bases and barrels, the seven levels' doors, the "
		   "automap's arrow, the title room's nine and the menus' holopad with its glow";
	EXPECT_EQ(componented, 4u + 7u) << "four enemies and the seven levels' doors";
}

// Frame f scales what the reader lets a frame move (every vertex past the
// group's first eight) about the model's centre; the first eight keep their
// rest place in every frame.
TEST_F(zoxModelBuilderTest, FramesScaleTheMovableVerticesAboutTheModelsCentre) {
	levelbuild::diagnostics_s diagnostics;
	// No texture is given, and the load is still expected to print nothing. With 5 frames and
	// scale=2, the frames run evenly from factor 1 to factor 2.
	ASSERT_EQ(Build("m.mdl", "mx models/a.mxa mesh=drone\nframes 5 scale=2\n", diagnostics), 0) << diagnostics.Text();
	printed.clear();
	zoxMorvaneMXRenderResource model("models/a.mxa");
	model.OnRHIInit();
	ASSERT_TRUE(printed.lines().empty()) << printed.lines()[0].text;
	ASSERT_TRUE(model.m_bAnimated);
	ASSERT_EQ(model.FrameCount(), 5u);
	const mxGroup_s& group = model.m_groups[0];
	// The middle of the box in the rest pose. The drone's box reaches equally far to both sides on
	// each axis, so here it is the origin.
	const zoxVec3 centre = (model.m_bounds.m_vMin + model.m_bounds.m_vMax) * 0.5f;
	// The factor is 1 + frame / (5 - 1) * (2 - 1): frame 1 gives 1.25, frame 2 gives 1.5 and frame
	// 4 gives 2. Vertex 8 is the first one that moves and 119 the last of the drone's 120, while
	// vertices 0 and 7 bound the fixed ones and keep factor 1 even in the last frame.
	const struct {
		uint32_t frame;
		uint32_t vertex;
		float factor;
	} cases[] = {
		{0, 8, 1.0f}, {4, 8, 2.0f}, {2, 8, 1.5f}, {4, 119, 2.0f}, {1, 60, 1.25f},
		{4, 0, 1.0f}, {4, 7, 1.0f},
	};
	for (const auto& c : cases) {
		const std::string what = "frame " + std::to_string(c.frame) + ", vertex " + std::to_string(c.vertex);
		ASSERT_LT(c.vertex, group.frames[c.frame].Length()) << what;
		const mxVtx_s& rest = group.vertices[c.vertex];
		const mxVtx_s& moved = group.frames[c.frame][c.vertex].vertex;
		const zoxVec3 restPosition(rest.x, rest.y, rest.z);
		// The expected place is worked out from the rest vertex and not from another frame, so an
		// error in one frame cannot hide one in the next.
		ExpectNear(zoxVec3(moved.x, moved.y, moved.z), centre + (restPosition - centre) * c.factor, what);
	}
}

TEST_F(zoxModelBuilderTest, TheDoorBlocksARayAtRestAndLetsItPassAtItsOpenPoint) {
	levelbuild::diagnostics_s diagnostics;
	// Builds the project's own recipe instead of a text written for the test, so a change to the
	// sample door that stops it from blocking or opening is caught here.
	ASSERT_EQ(levelbuild::BuildModelSet(std::string(ZOX_MODEL_RECIPES_DIR) + "/door.mdl", harness.Folder(), diagnostics),
		0)
		<< diagnostics.Text();
	ModelOwner owner;
	// The door's box is centred on its model's origin with a half height of 256, so an origin at z
	// = 256 stands it on z = 0.
	owner.m_vOrigin = zoxVec3(0, 1536, 256);
	zoxMorvaneComponentedObject door;
	// Set before loading, so that any update of the owner's box from then on is built from the
	// door's parts.
	owner.model = &door;
	ASSERT_TRUE(door.LoadFromFile(zoxStr("levels/alpha/bgobjects/door.cob"), zoxStr("levels/alpha/models/"), &owner));
	door.m_models[0]->OnRHIInit();
	EXPECT_NEAR(door.m_fMidTime, TICKS, 1e-3f) << "the open point at one second";
	EXPECT_NEAR(door.m_fTotalTime, 2 * TICKS, 1e-3f);
	// A reference into the root's zones. The trace results below are compared with its address, so
	// the door must not be loaded again between here and the loop.
	const zoxMorvaneComponent::cobZone_t& zone = door.m_root.m_zones[0];
	EXPECT_EQ(zone.type, zoxMorvaneComponent::cobZone_t::TYPE_BOX);
	EXPECT_EQ(zone.info.sides.Length(), 6u);
	// Through the slab's middle, along its thin axis, at the height of a bike.
	const zoxVec3 start(0, 1536 - 400, 256);
	const zoxVec3 end(0, 1536 + 400, 256);
	// The times are taken from the loaded door, not written as numbers, so the cases ask for the
	// open point the file really has. The last case proves that the door comes back to its rest
	// pose.
	const struct {
		const char* name;
		float time;
		bool blocks;
	} cases[] = {
		{"closed at rest", 0.0f, true},
		{"open at its open point", door.m_fMidTime, false},
		{"closed again at the end", door.m_fTotalTime, true},
	};
	for (const auto& c : cases) {
		// The trace tests the door as it was last posed, so it has to be moved to the case's time
		// first. The result is a new object in each round, so a hit from an earlier case cannot be
		// mistaken for one of this case.
		door.Update(owner.m_vOrigin, c.time, 0, owner.m_bounds.Center());
		zoxMorvaneComponentedObject::cobTraceResult_t result;
		EXPECT_EQ(door.Raytrace(start, end, 0.0f, result), c.blocks) << c.name;
		if (c.blocks) {
			// The ray is 800 long and starts 400 from the middle of the slab, which is 16 thick on
			// each side of it. It meets the near face after 384 units, a fraction of 0.48. The
			// normal points back along -y, towards the start.
			EXPECT_NEAR(result.fraction, (400.0f - 16.0f) / 800.0f, 1e-3f) << c.name;
			ExpectNear(result.normal, zoxVec3(0, -1, 0), c.name);
			EXPECT_EQ(result.zone, &zone) << c.name;
		}
	}
}

// Parts each hanging from the one before, depth parts below the root.
std::string PartChain(int depth) {
	std::string text = "cob a.cob\npart p0\n";
	for (int i = 1; i <= depth; ++i) {
		text += "part p" + std::to_string(i) + " parent=p" + std::to_string(i - 1) + "\n";
	}
	return text;
}

TEST_F(zoxModelBuilderTest, SidecarErrorsNameTheFileLineAndKey) {
	// Each expected text is searched for within the diagnostics and not compared whole. It starts
	// with the file and line, then gives the code, the keyword of the line, the key in quotes and
	// the reason. The \n marks in a case's text decide its line number.
	const struct {
		const char* name;
		std::string text;
		const char* expected;
	} cases[] = {
		{"an unknown keyword", "mx models/a.mx mesh=door\nbox\n", "m.mdl:2: error[E-SIDECAR]: box: 'box': unknown keyword"},
		{"an unknown key", "mx models/a.mx mesh=door colour=1\n",
			"m.mdl:1: error[E-SIDECAR]: mx: 'colour': unknown key"},
		{"an unknown mesh", "mx models/a.mx mesh=tank\n", "m.mdl:1: error[E-SIDECAR]: mx: 'mesh': 'tank' is not a mesh kind"},
		{"a glow as opaque as a solid model", "mx models/a.mx mesh=door glow=255\n",
			"m.mdl:1: error[E-SIDECAR]: mx: 'glow': the glow's opacity is a whole number from 1 to 254"},
		{"a glow between two opacities", "mx models/a.mx mesh=door glow=0.5\n",
			"m.mdl:1: error[E-SIDECAR]: mx: 'glow': the glow's opacity is a whole number from 1 to 254"},
		{"a fire point without its model", "fire id=0 pos=0,0,0 dir=0,1,0 up=0,0,1\n",
			"m.mdl:1: error[E-SIDECAR]: fire: 'fire': a fire point follows the 'mx' line of its model"},
		{"a missing key", "mx models/a.mx mesh=door\nfire id=0 pos=0,0,0 up=0,0,1\n",
			"m.mdl:2: error[E-SIDECAR]: fire: 'dir': missing"},
		{"a bad vector", "mx models/a.mx mesh=door\nfire id=0 pos=0,0 dir=0,1,0 up=0,0,1\n",
			"m.mdl:2: error[E-SIDECAR]: fire: 'pos': '0,0' is not x,y,z"},
		{"a zone before any part", "cob a.cob\nzone sphere r=1\n",
			"m.mdl:2: error[E-SIDECAR]: zone: 'zone': follows the 'part' line it belongs to"},
		{"an unknown parent", "cob a.cob\npart a\npart b parent=c\n",
			"m.mdl:3: error[E-SIDECAR]: part: 'parent': no part 'c' before this line"},
		{"a bad start time", "cob a.cob\npart a\ntrack translate soon 1 0,0,1\n",
			"m.mdl:3: error[E-SIDECAR]: track: 'START': 'soon' is not a number"},
		{"a box from a model the file does not make", "cob a.cob\npart a mx=b.mx\nzone box auto\n",
			"m.mdl:3: error[E-SIDECAR]: zone: 'auto': the part's model 'b.mx' is not made by this file"},
		{"a path out of the output folder", "mx ../a.mx mesh=door\n",
			"m.mdl:1: error[E-SIDECAR]: mx: 'FILE': '../a.mx' leaves the output folder"},
		{"a key given twice", "cob a.cob\npart a mx=x.mx mx=y.mx\n", "m.mdl:2: error[E-SIDECAR]: part: 'mx': given twice"},
		// The game reads a model 64 parts deep; the build walks no deeper.
		{"parts nested 5,000 deep", PartChain(5000),
			"m.mdl:67: error[E-SIDECAR]: part: 'parent': part 'p65' hangs 65 parts below the root; the game reads a model at "
			"most 64 deep"},
		// Models come from the sidecar's folder only.
		{"an OBJ named by an absolute path", "mx a.mx obj=/etc/passwd\n",
			"m.mdl:1: error[E-SIDECAR]: mx: 'obj': '/etc/passwd' is not a relative path"},
		{"an OBJ out of the sidecar's folder", "mx a.mx obj=../x.obj\n",
			"m.mdl:1: error[E-SIDECAR]: mx: 'obj': '../x.obj' leaves the sidecar's folder"},
		{"frames without their model", "frames 4\n",
			"m.mdl:1: error[E-SIDECAR]: frames: 'frames': frames follow the 'mx' line of their model"},
		{"a single frame", "mx models/a.mx mesh=door\nframes 1\n",
			"m.mdl:2: error[E-SIDECAR]: frames: 'COUNT': a model has from 2 to 256 frames"},
		{"frames shrinking to nothing", "mx models/a.mx mesh=door\nframes 4 scale=0\n",
			"m.mdl:2: error[E-SIDECAR]: frames: 'scale': the last frame's scale is from 0.25 to 4"},
		{"frames given twice", "mx models/a.mx mesh=door\nframes 4\nframes 3\n",
			"m.mdl:3: error[E-SIDECAR]: frames: 'frames': the model has its frames already"},
	};
	for (const auto& c : cases) {
		levelbuild::diagnostics_s diagnostics;
		// All cases write over the same m.mdl, with diagnostics of their own, so messages of one
		// case cannot satisfy another.
		EXPECT_EQ(Build("m.mdl", c.text, diagnostics), 1) << c.name;
		EXPECT_NE(diagnostics.Text().find(c.expected), std::string::npos) << c.name << ":\n" << diagnostics.Text();
		EXPECT_FALSE(fs::exists(harness.Folder() + "/models/a.mx")) << c.name << ": nothing is written";
		EXPECT_FALSE(fs::exists(harness.Folder() + "/a.cob")) << c.name << ": nothing is written";
	}
}

TEST_F(zoxModelBuilderTest, ASidecarMakesAComponentTreeWithItsTracksAndZones) {
	// The first part is the root, and a part without parent= hangs from it, so base holds arm and
	// side, and tip hangs from arm. Zone and track lines belong to the part line above them. An
	// mx= name leaves out models/, which the loader is given as its prefix.
	const std::string text = "mx models/parts/hull.mx mesh=pickup texture=t.png\n"
							 "cob models/parts/arm.cob\n"
							 "part base mx=parts/hull.mx\n"
							 "zone hull auto damage=50.704227\n"
							 "part arm\n"
							 "zone sphere r=0.5\n"
							 "track rotate 0 2 axis=0,0,1 pivot=1,0,0 deg=90 local\n"
							 "part tip mx=parts/hull.mx parent=arm\n"
							 "track translate 0.5 1 0,1,0\n"
							 "track state 5 1 2\n"
							 "track sound hum 1.5\n"
							 "part side\n";
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(Build("arm.mdl", text, diagnostics), 0) << diagnostics.Text();
	ModelOwner owner;
	zoxMorvaneComponentedObject object;
	ASSERT_TRUE(object.LoadFromFile(zoxStr("models/parts/arm.cob"), zoxStr("models/"), &owner));
	ASSERT_EQ(object.m_models.Length(), 1u) << "one model named twice is one slot";
	const zoxMorvaneComponent& base = object.m_root;
	ASSERT_EQ(base.m_children.Length(), 2u) << "arm and side hang from the root";
	const zoxMorvaneComponent& arm = base.m_children[0];
	ASSERT_EQ(arm.m_children.Length(), 1u);
	const zoxMorvaneComponent& tip = arm.m_children[0];
	// Base and tip name the same file and share slot 0; -1 marks a part that draws no model, such
	// as arm, which has only a zone and a track.
	EXPECT_EQ(base.m_modelIndex, 0);
	EXPECT_EQ(arm.m_modelIndex, -1);
	EXPECT_EQ(tip.m_modelIndex, 0);
	EXPECT_EQ(base.m_children[1].m_index, 3) << "depth first: base, arm, tip, side";
	// The root's hull is the pickup's box with six valid sides; damage per tick.
	const zoxMorvaneComponent::cobZone_t& hull = base.m_zones[0];
	EXPECT_EQ(hull.type, zoxMorvaneComponent::cobZone_t::TYPE_HULL);
	// The sidecar's damage is for a second: 50.704227 divided by the same number of ticks is 1.
	EXPECT_NEAR(hull.damage, 1.0f, 1e-5f);
	ExpectNear(hull.info.bounds.m_vMin, zoxVec3(-32, -32, -32), "hull box");
	ExpectNear(hull.info.bounds.m_vMax, zoxVec3(32, 32, 32), "hull box");
	ASSERT_EQ(hull.info.sides.Length(), 6u);
	for (const zoxMorvaneComponent::cobZoneSide_t& side : hull.info.sides) {
		EXPECT_TRUE(side.valid);
		// The distance from the hull's centre is negative for each side, so the planes face
		// outwards and the inside lies behind all of them. A side turned the wrong way would give
		// +32.
		EXPECT_NEAR(side.plane.Distance(zoxVec3()), -32.0f, 1e-3f) << "every side 32 from the centre";
	}
	EXPECT_EQ(arm.m_zones[0].type, zoxMorvaneComponent::cobZone_t::TYPE_SPHERE);
	// r=0.5 is in OBJ units, so 0.5 * 256 = 128 world units. The radius is taken from the stored
	// bounds, hence the wider tolerance.
	EXPECT_NEAR(arm.m_zones[0].info.bounds.Radius(), 128.0f, 0.5f) << "the trace's sphere has the radius given";
	const auto& rotate = arm.m_tracks[0];
	EXPECT_EQ(rotate.type, zoxMorvaneComponent::cobAnimTrans_t::TYPE_ROTATE);
	ExpectNear(rotate.rotate.axis, zoxVec3(0, 0, 1), "the up axis");
	// The sidecar's pivot of 1,0,0 becomes 256 world units with its sign turned over, and its 90
	// degrees become half of pi below.
	ExpectNear(rotate.rotate.pivot, zoxVec3(-256, 0, 0), "the pivot, held sign-inverted");
	EXPECT_NEAR(rotate.rotate.angle, 1.5707963f, 1e-6f);
	EXPECT_TRUE(rotate.rotate.localAxis);
	EXPECT_NEAR(rotate.duration, 2 * TICKS, 1e-3f);
	ASSERT_EQ(tip.m_tracks.Length(), 3u);
	ExpectNear(tip.m_tracks[0].translate.offset, zoxVec3(0, 256, 0), "forward one unit");
	EXPECT_NEAR(tip.m_tracks[0].start, 0.5f * TICKS, 1e-3f);
	EXPECT_EQ(tip.m_tracks[1].property.value, 5);
	// Second 1.5 lies between the 1 and the 2 of the state track on tip. The object as a whole
	// must answer as invulnerable, although the track hangs on a part two levels below the root.
	EXPECT_TRUE(object.IsInvulnerable(1.5f * TICKS));
	EXPECT_EQ(tip.m_tracks[2].property.property, zoxMorvaneComponent::cobAnimProperty_t::PROPERTY_SOUND);
	EXPECT_NEAR(tip.m_tracks[2].start, 1.5f * TICKS, 1e-3f);
}

TEST_F(zoxModelBuilderTest, TheToolMakesTheSameBytesTwice) {
	// Covers the kinds of output that could differ between runs: a generated noise picture, a
	// model with a fire point and a component file with a zone worked out from the model.
	const std::string text = "texture textures/d.png noise size=16 cell=4 color=10,20,30\n"
							 "mx models/d/drone.mx mesh=drone texture=d.png\n"
							 "fire id=0 pos=0,0.25,0 dir=0,1,0 up=0,0,1\n"
							 "cob models/d/drone.cob\npart body mx=d/drone.mx\nzone box auto\n";
	std::vector<std::string> runs;
	// The second build writes over the first one's files in the same folder, so it also shows that
	// outputs already there do not change the result.
	for (int run = 0; run < 2; ++run) {
		levelbuild::diagnostics_s diagnostics;
		ASSERT_EQ(Build("d.mdl", text, diagnostics), 0) << diagnostics.Text();
		runs.push_back(Text(harness.Folder() + "/models/d/drone.mx") + Text(harness.Folder() + "/models/d/drone.cob") +
			Text(harness.Folder() + "/textures/d.png"));
	}
	// Text returns an empty string for a missing file, so two runs that made nothing would compare
	// equal without this check.
	EXPECT_FALSE(runs[0].empty());
	EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(zoxModelBuilderTest, AnObjThatCannotBeDrawnIsRefusedNamingItsLine) {
	const struct {
		const char* name;
		const char* obj;
		const char* mtl;
		const char* expected;
	} cases[] = {
		// A name that must be refused is quoted.
		{"an object line without a name", "mtllib b.mtl\no\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\n"
										"f 1/1 2/1 3/1\n",
			"newmtl skin\nmap_Kd skin.png\n", "b.obj:2: error[E-OBJ-NAME]: object names are one word of A-Z, a-z, 0-9 and _; "
			"'o' names none"},
		// Faces before the first of the file's objects: the message says what it found.
		{"faces before the file's objects", "mtllib b.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\n"
									"f 1/1 2/1 3/1\nf 3/1 2/1 1/1\no late\nf 1/1 3/1 2/1\n",
			"newmtl skin\nmap_Kd skin.png\n",
			"b.obj:7: error[E-OBJ-NAME]: 2 faces (the first here) before any 'o' line, in no object (the file's 'o' lines "
			"come after them): export with objects ('o' lines)\n"},
		{"faces before the file's groups", "mtllib b.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\n"
										   "f 1/1 2/1 3/1\ng late\nf 1/1 3/1 2/1\n",
			"newmtl skin\nmap_Kd skin.png\n",
			"b.obj:7: error[E-OBJ-NAME]: one face before any 'o' line, in no object (the file's 'g' groups come after "
			"them): export with objects ('o' lines)\n"},
		{"a picture the game cannot read", "mtllib b.mtl\no thing\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\n"
										   "f 1/1 2/1 3/1\n",
			"newmtl skin\nmap_Kd C:\\art\\skin.tif\n", "b.mtl:2: error[E-MAT-TEXTURE]: material 'skin': picture 'skin.tif' "
			"is not of a format the game reads (PNG, JPEG, TGA or BMP)"},
		{"a JPEG beside the model that is none", "mtllib b.mtl\no thing\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
												 "vt 0 0\nf 1/1 2/1 3/1\n",
			"newmtl skin\nmap_Kd broken.jpg\n", "b.mtl:2: error[E-MAT-TEXTURE]: picture 'broken.jpg' is not one the game "
			"reads: jpeg (broken.jpg) is damaged: Not a JPEG file"},
	};
	// The extension says JPEG but the content does not, so the refusal has to come from reading
	// the picture and not from its name. Only the last case refers to it.
	const std::string notPicture = "GIF89a, not a JPEG";
	ASSERT_TRUE(harness.WriteFile("src/broken.jpg", std::vector<uint8_t>(notPicture.begin(), notPicture.end())));
	for (const auto& c : cases) {
		const std::string obj = c.obj, mtl = c.mtl;
		ASSERT_TRUE(harness.WriteFile("src/b.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
		ASSERT_TRUE(harness.WriteFile("src/b.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())));
		levelbuild::diagnostics_s diagnostics;
		EXPECT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/b.obj", harness.Folder() + "/b.mx", diagnostics), 1)
			<< c.name;
		EXPECT_NE(diagnostics.Text().find(c.expected), std::string::npos) << c.name << ":\n" << diagnostics.Text();
		// Counts the items marked as errors. One fault must not set off others, such as a refused
		// picture leading to a second complaint about its material.
		EXPECT_EQ(std::count_if(diagnostics.items.begin(), diagnostics.items.end(),
					  [](const levelbuild::diagnostic_s& item) { return item.error; }),
			1)
			<< c.name << ": one fault, said once:\n" << diagnostics.Text();
		EXPECT_EQ(diagnostics.Text().find("no room"), std::string::npos) << c.name << ":\n" << diagnostics.Text();
		EXPECT_FALSE(fs::exists(harness.Folder() + "/b.mx")) << c.name;
	}
}

// Models as modelling programs export them build as they are, each thing
// the tool did for them said in a note: coordinates made for faces without
// them, "g" groups as objects, one object named after a file with neither,
// names mapped to the format's, Windows folders taken off a picture.
TEST_F(zoxModelBuilderTest, AModelAsExportersWriteItBuildsSayingWhatWasMade) {
	// A unit cube's six quads, counter-clockwise from outside; {N} stands for a corner's suffix.
	const auto cube = [](const std::string& head, const std::string& between, const std::string& corner) {
		const int quads[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
		std::string text = head + "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\nvn 0 0 1\n";
		for (int q = 0; q < 6; ++q) {
			text += q == 3 ? between : "";
			text += "f";
			for (int k = 0; k < 4; ++k) {
				text += " " + std::to_string(quads[q][k]) + corner;
			}
			text += "\n";
		}
		return text;
	};
	// A single byte 0xE9 that is not valid UTF-8 by itself. The note must show it as \xE9, and the
	// name must get an underscore in its place.
	const std::string latin1 = "Caf\xe9";
	// The notes are beginnings or parts of messages that must all appear. In the case with groups,
	// Body is opened twice but only 2 groups are expected, so its later face has to join the group
	// made first.
	const struct {
		const char* name;
		std::string obj, mtl;
		size_t groups;
		std::vector<std::string> notes;
		const char* texture;
	} cases[] = {
		{"faces with places only", cube("mtllib m.mtl\no box\nusemtl skin\n", "", ""), "newmtl skin\nmap_Kd skin.png\n", 1,
			{"m.obj:13: note[N-OBJ-TEXCOORDS]: 6 faces (the first here) without texture coordinates: coordinates are "
			 "made for them"},
			"skin.png"},
		{"faces with places and normals", cube("mtllib m.mtl\no box\nusemtl skin\n", "", "//1"),
			"newmtl skin\nmap_Kd skin.png\n", 1, {"m.obj:13: note[N-OBJ-TEXCOORDS]: 6 faces (the first here)"}, "skin.png"},
		{"groups as objects, one written twice", cube("mtllib m.mtl\ng Body\nusemtl skin\n", "g Lid\n", "//1") +
			"g Body\nf 1//1 2//1 3//1\n", "newmtl skin\nmap_Kd skin.png\n", 2,
			{"m.obj:2: note[N-OBJ-OBJECT]: the file has no 'o' line: each 'g' group is an object"}, "skin.png"},
		{"neither objects nor groups", cube("mtllib m.mtl\nusemtl skin\n", "", "//1"), "newmtl skin\nmap_Kd skin.png\n", 1,
			{"m.obj:12: note[N-OBJ-OBJECT]: the file has no 'o' or 'g' line: its faces are one object, m"}, "skin.png"},
		{"a modelling program's dotted names", cube("mtllib m.mtl\no Cube.001\nusemtl Material.001\n", "o Cube.002\n", "//1"),
			"newmtl Material.001\nmap_Kd Material.001.png\n", 2,
			{"m.obj:2: note[N-OBJ-NAME]: object 'Cube.001' is read as Cube_001 (names are one word of A-Z, a-z, 0-9 and _)",
				"m.obj:16: note[N-OBJ-NAME]: object 'Cube.002' is read as Cube_002",
				"m.mtl:1: note[N-OBJ-NAME]: material 'Material.001' is read as Material_001"},
			"Material.001.png"},
		{"names with a space and a Latin-1 byte", cube("mtllib m.mtl\no Wood Dark\nusemtl " + latin1 + "\n", "", "//1"),
			"newmtl " + latin1 + "\nmap_Kd wood.png\n", 1,
			{"m.obj:2: note[N-OBJ-NAME]: object 'Wood Dark' is read as Wood_Dark",
				"m.mtl:1: note[N-OBJ-NAME]: material 'Caf\\xE9' is read as Caf_"},
			"wood.png"},
		{"a picture given with Windows folders", cube("mtllib m.mtl\no box\nusemtl skin\n", "", "//1"),
			"newmtl skin\nmap_Kd .\\SpiderTex.jpg\n", 1,
			{"m.mtl:2: note[N-MAT-PICTURE]: picture '.\\SpiderTex.jpg' is read as SpiderTex.jpg, beside the model"},
			"SpiderTex.jpg"},
	};
	// The pictures beside the model, a JPEG among them.
	for (const char* picture : {"skin.png", "Material.001.png", "wood.png"}) {
		ASSERT_TRUE(harness.WriteTexture(std::string("src/") + picture, 8, 8, 200, 60, 60));
	}
	ASSERT_TRUE(WriteJpegFile(harness.Folder() + "/src/SpiderTex.jpg", JpegFile(JpegBlocks(8, 2, 2, {0x30c030}))));
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(harness.WriteFile("src/m.obj", std::vector<uint8_t>(c.obj.begin(), c.obj.end())));
		ASSERT_TRUE(harness.WriteFile("src/m.mtl", std::vector<uint8_t>(c.mtl.begin(), c.mtl.end())));
		// Without this, a model or picture left by an earlier case could satisfy the checks of a
		// build that wrote nothing.
		fs::remove_all(harness.Folder() + "/models");
		fs::remove_all(harness.Folder() + "/textures");
		levelbuild::diagnostics_s diagnostics;
		// Warnings now count as errors, so the build passes only if all that the tool says about
		// these files is a note.
		diagnostics.werror = true;
		ASSERT_EQ(
			levelbuild::BuildObjModel(harness.Folder() + "/src/m.obj", harness.Folder() + "/models/m.mx", diagnostics), 0)
			<< diagnostics.Text();
		EXPECT_FALSE(diagnostics.Failed()) << "notes fail no build, even with warnings as errors:\n" << diagnostics.Text();
		// Where the game looks for the pictures of models/m.mx.
		EXPECT_EQ(Text(harness.Folder() + "/textures/" + c.texture), Text(harness.Folder() + "/src/" + c.texture))
			<< "the picture is copied to textures/";
		EXPECT_NE(diagnostics.Text().find("note[N-MAT-PICTURE]: picture '" + std::string(c.texture) + "' is copied to "),
			std::string::npos) << diagnostics.Text();
		for (const std::string& note : c.notes) {
			EXPECT_NE(diagnostics.Text().find(note), std::string::npos) << note << "\nin:\n" << diagnostics.Text();
		}
		EXPECT_EQ(diagnostics.Text().find("error["), std::string::npos) << diagnostics.Text();
		const std::string bytes = Text(harness.Folder() + "/models/m.mx");
		mxFileContents_s file;
		zoxStr error;
		ASSERT_EQ(zoxMorvaneMXFile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "m.mx", nullptr,
					  file, error),
			MX_OK)
			<< error.c_str();
		ASSERT_EQ(file.groups.size(), c.groups) << "one group per object";
		ASSERT_EQ(file.textureNames.size(), 1u);
		EXPECT_EQ(std::string(file.textureNames[0].c_str()), c.texture);
		size_t triangles = 0;
		// Starting values beyond any texture coordinate, so the first vertex replaces both.
		float lowest = 1e9f, highest = -1e9f;
		for (const mxFileGroup_s& group : file.groups) {
			triangles += group.indices.Length() / 3;
			for (uint64_t v = 0; v < group.vertices.Length(); ++v) {
				lowest = std::min({lowest, group.vertices[v].u, group.vertices[v].v});
				highest = std::max({highest, group.vertices[v].u, group.vertices[v].v});
			}
		}
		// Six quads cut in two make 12 triangles. The case that returns to the Body group adds one
		// more face, hence at least and not exactly.
		EXPECT_GE(triangles, 12u) << "every face of the cube drawn";
		// Each face shows the picture across it, not one texel of it.
		for (const mxFileGroup_s& group : file.groups) {
			for (uint64_t t = 0; t + 2 < group.indices.Length(); t += 3) {
				// From here to the end of the loop c is the triangle's third corner and hides the
				// case of the same name.
				const mxVtx_s& a = group.vertices[group.indices[t]];
				const mxVtx_s& b = group.vertices[group.indices[t + 1]];
				const mxVtx_s& c = group.vertices[group.indices[t + 2]];
				// The largest difference in u or v between the first corner and the other two. A
				// face whose corners all had one made-up coordinate would give 0.
				const float spread = std::max({std::fabs(a.u - b.u), std::fabs(a.u - c.u), std::fabs(a.v - b.v),
					std::fabs(a.v - c.v)});
				EXPECT_GT(spread, 0.4f) << "triangle " << t / 3 << " of a group";
			}
		}
		// Made or not, the picture spans each face: the reader moves corners by half a texel at most.
		EXPECT_LT(lowest, 0.05f);
		EXPECT_GT(highest, 0.95f);
	}
}

// Reads a built model back as the game does.
bool ReadModel(const std::string& path, mxFileContents_s& file) {
	// The reader is given the name models/m.mx whatever the path is. A failure is recorded here
	// with the reader's message, and the returned value lets the caller stop the test before it
	// uses an unfilled file.
	const std::string bytes = Text(path);
	zoxStr error;
	const bool read = zoxMorvaneMXFile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
						  "models/m.mx", nullptr, file, error) == MX_OK;
	EXPECT_TRUE(read) << path << ": " << error.c_str();
	return read;
}

// Models exported without usable materials build: their faces take the
// .mdl's texture= picture, else the game's plain light-grey one, which the
// tool writes where the game looks; one note per file says so and how to
// give a picture. A missing library or material is a note.
TEST_F(zoxModelBuilderTest, FacesWithoutAUsableMaterialTakeTheDefaultPicture) {
	const std::string places = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
	const std::string quad = "f 1/1 2/2 3/3 4/4\n";
	const struct {
		const char* name;
		std::string obj, mtl;
		std::vector<std::string> notes;
	} cases[] = {
		{"faces without usemtl", "o thing\n" + places + quad + quad, "",
			{"m.obj:10: note[N-MAT-DEFAULT]: 2 faces (the first here) without a material that names a picture: they are "
			 "drawn with the game's plain light-grey picture plain_grey.png; to give them one, add texture=FILE to the "
			 "model's 'mx' line in a .mdl, or export materials (usemtl, a material library, map_Kd)"}},
		{"a usemtl with no library", "o thing\nusemtl Wood\n" + places + quad,
			"", {"m.obj:2: note[N-OBJ-MATERIAL]: material 'Wood' is in no material library: its faces have no picture",
					"m.obj:11: note[N-MAT-DEFAULT]: one face without a material that names a picture"}},
		{"a library that is not there", "mtllib gone.mtl\no thing\nusemtl Wood\n" + places + quad, "",
			{"m.obj:1: note[N-OBJ-MTLLIB]: material library 'gone.mtl' cannot be read",
				"m.obj:3: note[N-OBJ-MATERIAL]: material 'Wood' is in no material library",
				"m.obj:12: note[N-MAT-DEFAULT]: one face without a material"}},
		{"a material with no map_Kd", "mtllib m.mtl\no thing\nusemtl bare\n" + places + quad, "newmtl bare\nKd 1 0 0\n",
			{"m.obj:12: note[N-MAT-DEFAULT]: one face without a material that names a picture"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The source folder goes as well as the textures, because a library written for one case
		// would otherwise still be there for a case that is meant to have none.
		fs::remove_all(harness.Folder() + "/src");
		fs::remove_all(harness.Folder() + "/textures");
		ASSERT_TRUE(harness.WriteFile("src/m.obj", std::vector<uint8_t>(c.obj.begin(), c.obj.end())));
		// An empty text stands for no library file at all, which is not the same as a library that
		// exists but is empty.
		if (!c.mtl.empty()) {
			ASSERT_TRUE(harness.WriteFile("src/m.mtl", std::vector<uint8_t>(c.mtl.begin(), c.mtl.end())));
		}
		levelbuild::diagnostics_s diagnostics;
		diagnostics.werror = true;
		ASSERT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/m.obj", harness.Folder() + "/models/m.mx",
					  diagnostics),
			0)
			<< diagnostics.Text();
		for (const std::string& note : c.notes) {
			EXPECT_NE(diagnostics.Text().find(note), std::string::npos) << note << "\nin:\n" << diagnostics.Text();
		}
		// The first case has two faces without a material, so this also shows that the note is
		// given once with a count and not once for each face.
		EXPECT_EQ(std::count_if(diagnostics.items.begin(), diagnostics.items.end(),
					  [](const levelbuild::diagnostic_s& item) { return item.code == "N-MAT-DEFAULT"; }),
			1)
			<< "one note per file:\n" << diagnostics.Text();
		mxFileContents_s file;
		ASSERT_TRUE(ReadModel(harness.Folder() + "/models/m.mx", file));
		ASSERT_EQ(file.textureNames.size(), 1u);
		EXPECT_STREQ(file.textureNames[0].c_str(), "plain_grey.png");
		// Where the game looks for the pictures of models/m.mx: one plain light grey.
		const std::string picture = Text(harness.Folder() + "/textures/plain_grey.png");
		imageDecoded_s decoded;
		ASSERT_EQ(zoxImageReader::ReadByName(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(),
					  "plain_grey.png", decoded),
			IMAGE_READ_OK)
			<< decoded.message;
		const uint8_t* pixels = decoded.pixels.Data();
		ASSERT_NE(pixels, nullptr);
		// Four bytes a pixel, of which the first three must be the same grey; the fourth is not
		// checked. ASSERT ends the test at the first wrong pixel, so a wrong picture does not
		// report a failure for each one.
		for (int i = 0; i < decoded.width * decoded.height; ++i) {
			ASSERT_EQ(pixels[i * 4], 192);
			ASSERT_EQ(pixels[i * 4 + 1], 192);
			ASSERT_EQ(pixels[i * 4 + 2], 192);
		}
	}
}

// The .mdl's texture= stands in for the model's materials: it is checked
// and copied as a map_Kd picture is.
TEST_F(zoxModelBuilderTest, ATextureKeyPictureIsCheckedAndCopied) {
	const std::string obj = "o thing\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\n";
	ASSERT_TRUE(harness.WriteFile("src/m.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
	ASSERT_TRUE(harness.WriteTexture("src/wood.png", 8, 8, 120, 80, 40));
	const std::string notPicture = "GIF89a, not a PNG";
	ASSERT_TRUE(harness.WriteFile("src/broken.png", std::vector<uint8_t>(notPicture.begin(), notPicture.end())));
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(Build("m.mdl", "mx models/props/m.mx obj=m.obj texture=wood.png\n", diagnostics), 0) << diagnostics.Text();
	EXPECT_EQ(Text(harness.Folder() + "/textures/wood.png"), Text(harness.Folder() + "/src/wood.png"));
	EXPECT_NE(diagnostics.Text().find("m.obj:8: note[N-MAT-DEFAULT]: one face without a material that names a picture: "
									  "they are drawn with the 'mx' line's texture= picture wood.png"),
		std::string::npos)
		<< diagnostics.Text();
	EXPECT_FALSE(fs::exists(harness.Folder() + "/textures/plain_grey.png")) << "the given picture stands in";
	mxFileContents_s file;
	ASSERT_TRUE(ReadModel(harness.Folder() + "/models/props/m.mx", file));
	EXPECT_STREQ(file.textureNames[0].c_str(), "wood.png");

	levelbuild::diagnostics_s refused;
	EXPECT_EQ(Build("bad.mdl", "\nmx models/props/bad.mx obj=m.obj texture=broken.png\n", refused), 1);
	EXPECT_NE(refused.Text().find("bad.mdl:2: error[E-MAT-TEXTURE]: picture 'broken.png' is not one the game reads"),
		std::string::npos)
		<< refused.Text();
}

// Names are found as the game finds them, whatever their letter case: the
// library, the picture, and (through the harness the level's check loads
// from) a scenery model built as spider.cob and named Spider.cob.
TEST_F(zoxModelBuilderTest, NamesAreFoundWhateverTheirLetterCase) {
	// The spellings differ on purpose: the OBJ asks for Crate.MTL and the file is crate.mtl, the
	// library asks for floor.jpg and the file is Floor.JPG. With werror set below, a mere warning
	// about this would fail the build too.
	const std::string obj = "mtllib Crate.MTL\no box\nusemtl wood\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
							"f 1/1 2/2 3/3\n";
	const std::string mtl = "newmtl wood\nmap_Kd floor.jpg\n";
	ASSERT_TRUE(harness.WriteFile("src/m.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
	ASSERT_TRUE(harness.WriteFile("src/crate.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())));
	ASSERT_TRUE(WriteJpegFile(harness.Folder() + "/src/Floor.JPG", JpegFile(JpegBlocks(8, 2, 2, {0x30c030}))));
	levelbuild::diagnostics_s diagnostics;
	diagnostics.werror = true;
	ASSERT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/m.obj", harness.Folder() + "/models/m.mx", diagnostics), 0)
		<< diagnostics.Text();
	// The copy takes the library's spelling, which is also the one stored in the model, so the two
	// agree even where file names are told apart by case.
	EXPECT_EQ(Text(harness.Folder() + "/textures/floor.jpg"), Text(harness.Folder() + "/src/Floor.JPG"))
		<< "copied under the name the model gives";
	mxFileContents_s file;
	ASSERT_TRUE(ReadModel(harness.Folder() + "/models/m.mx", file));
	EXPECT_STREQ(file.textureNames[0].c_str(), "floor.jpg");

	// The content is not a real component file; only finding the file and getting its bytes back
	// is tested. It is written under levels/Den and asked for under levels/den, so folders have to
	// match regardless of case as well.
	const std::string cob = "built";
	ASSERT_TRUE(harness.WriteFile("levels/Den/bgobjects/spider.cob", std::vector<uint8_t>(cob.begin(), cob.end())));
	EXPECT_TRUE(harness.FileExists("levels/den/bgobjects/Spider.cob"));
	uint8_t* bytes = nullptr;
	// Returns the size and hands over a buffer that the test has to release with zoxFree. The
	// string below is built from pointer and size and does not rely on a terminating zero.
	ASSERT_EQ(harness.OpenFile("levels/den/BGOBJECTS/Spider.COB", &bytes, hb_static), cob.size());
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), cob.size()), cob);
	zoxFree(bytes);
	// Ignoring case must not turn into a loose match: a name with one more character is still not
	// there.
	EXPECT_FALSE(harness.FileExists("levels/den/bgobjects/Spider2.cob"));
}

// A bare "g" line (no name) is a group named after the file with a number.
TEST_F(zoxModelBuilderTest, ABareGroupLineTakesTheFilesNameWithANumber) {
	// Three v lines and one vt line come first, so the bare g lines are 5 and 7, as the notes say.
	// The numbers count the groups without a name, and the capital letter of the file's name is
	// kept.
	const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\ng\nf 1/1 2/1 3/1\ng\nf 1/1 3/1 2/1\ng Lid\nf 3/1 2/1 1/1\n";
	ASSERT_TRUE(harness.WriteFile("src/Crate.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/Crate.obj", harness.Folder() + "/models/m.mx",
				  diagnostics),
		0)
		<< diagnostics.Text();
	for (const char* note : {"Crate.obj:5: note[N-OBJ-NAME]: a 'g' line without a name: its group is read as Crate_1",
			 "Crate.obj:7: note[N-OBJ-NAME]: a 'g' line without a name: its group is read as Crate_2"}) {
		EXPECT_NE(diagnostics.Text().find(note), std::string::npos) << note << "\nin:\n" << diagnostics.Text();
	}
	mxFileContents_s file;
	ASSERT_TRUE(ReadModel(harness.Folder() + "/models/m.mx", file));
	EXPECT_EQ(file.groups.size(), 3u) << "each group an object";
}

// A face is cut by its outline: a ring exported as one n-gon (its outer
// circle, a bridge in, the inner circle the other way, the bridge out) shows
// its hole; a face whose outline crosses itself is a warning at its line.
TEST_F(zoxModelBuilderTest, AConcaveFaceIsCutByItsOutline) {
	// The face is one outline of 66 corners: 32 on the outer circle, its first again, 32 on the
	// inner circle and its first again.
	constexpr int kSides = 32;
	std::string obj = "o ring\nvt 0 0\n";
	std::string face = "f";
	for (int i = 0; i < kSides; ++i) {
		const double angle = 2 * M_PI * i / kSides;
		obj += "v " + std::to_string(2 * std::cos(angle)) + " " + std::to_string(2 * std::sin(angle)) + " 0\n";
		face += " " + std::to_string(i + 1) + "/1";
	}
	// Closes the outer circle by naming its first corner again. The step from there to the first
	// inner corner is the bridge in, from radius 2 to radius 1.5 along the x axis.
	face += " 1/1";
	for (int i = 0; i < kSides; ++i) {
		// The negative angle runs the inner circle clockwise, against the outer one. That keeps
		// the ring's surface on the left of the outline all the way round, so that the inner
		// circle bounds a hole.
		const double angle = -2 * M_PI * i / kSides;
		obj += "v " + std::to_string(1.5 * std::cos(angle)) + " " + std::to_string(1.5 * std::sin(angle)) + " 0\n";
		face += " " + std::to_string(kSides + i + 1) + "/1";
	}
	// Closes the inner circle. The outline's own closing edge then leads back to the first outer
	// corner, along the same bridge.
	face += " " + std::to_string(kSides + 1) + "/1\n";
	// A bow tie of unequal halves: two of its edges cross.
	obj += face + "o bow\nv 0 0 1\nv 2 2 1\nv 2 0 1\nv 0 1 1\nf -4/1 -3/1 -2/1 -1/1\n";
	ASSERT_TRUE(harness.WriteFile("src/m.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/m.obj", harness.Folder() + "/models/m.mx", diagnostics), 0)
		<< diagnostics.Text();
	const std::string bowLine = std::to_string(2 + 2 * kSides + 1 + 1 + 4 + 1);
	EXPECT_NE(diagnostics.Text().find("m.obj:" + bowLine + ": warning[W-OBJ-FACE]: a face of 4 corners whose outline "
									  "crosses itself cannot be cut into triangles by its outline"),
		std::string::npos)
		<< diagnostics.Text();
	EXPECT_EQ(std::count_if(diagnostics.items.begin(), diagnostics.items.end(),
				  [](const levelbuild::diagnostic_s& item) { return item.code == "W-OBJ-FACE"; }),
		1)
		<< diagnostics.Text();
	mxFileContents_s file;
	ASSERT_TRUE(ReadModel(harness.Folder() + "/models/m.mx", file));
	ASSERT_EQ(file.groups.size(), 2u);
	const mxFileGroup_s& ring = file.groups[0];
	// Each triangle faces up and the cut covers the ring, not its hole.
	double area = 0;
	bool coversHole = false, coversRing = false;
	// True when the point lies strictly to the left of all three edges, so it works only for
	// triangles that are counter-clockwise from above. A point exactly on an edge counts as
	// outside.
	const auto inside = [](const mxVtx_s& a, const mxVtx_s& b, const mxVtx_s& c, float x, float y) {
		const auto turn = [&](const mxVtx_s& p, const mxVtx_s& q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
		return turn(a, b) > 0 && turn(b, c) > 0 && turn(c, a) > 0;
	};
	for (uint64_t t = 0; t + 2 < ring.indices.Length(); t += 3) {
		const mxVtx_s& a = ring.vertices[ring.indices[t]];
		const mxVtx_s& b = ring.vertices[ring.indices[t + 1]];
		const mxVtx_s& c = ring.vertices[ring.indices[t + 2]];
		// Twice the signed area, positive for a triangle that is counter-clockwise from above.
		// Zero is allowed, because the two edges along the bridge lie on top of each other and may
		// leave a triangle without area.
		const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
		EXPECT_GE(twice, 0) << "triangle " << t / 3 << " turned over";
		area += twice / 2;
		// The points are in world units. The inner circle has a radius of 384, so both the centre
		// and (100, 100), about 141 from it, are in the hole. The point below, at 448, lies
		// between 384 and the outer 512.
		coversHole |= inside(a, b, c, 0, 0) || inside(a, b, c, 100, 100);
		coversRing |= inside(a, b, c, 0, 1.75f * 256);
	}
	// A regular polygon with n corners at radius r has the area n / 2 * r * r * sin(2 * pi / n).
	// The squared radii are 4 and 2.25, and 256 * 256 turns the result into world units, about
	// 358,000. Using the circles' own area would miss the flat edges by more than the tolerance.
	const double ringArea = kSides / 2.0 * std::sin(2 * M_PI / kSides) * (4.0 - 2.25) * 256 * 256;
	EXPECT_NEAR(area, ringArea, ringArea * 1e-3);
	EXPECT_FALSE(coversHole) << "the ring shows its hole";
	EXPECT_TRUE(coversRing);
}

// An object past what one group of a model holds (65536 vertices, 32767 of
// one material) is drawn as several parts, said in a note; the exporter's
// file builds unchanged.
TEST_F(zoxModelBuilderTest, AnObjectPastTheVertexLimitIsDrawnAsSeveralParts) {
	// One object of three materials, each of 22,000 vertices: every list
	// within its 32767, the object beyond the 65536 vertices a group holds;
	// and one material of 40,000 vertices, beyond a list's 32767.
	const auto quads = [](int materials, int perMaterial, std::string& obj, std::string& mtl) {
		// The v and vt lines are written as the loops go and the faces are collected apart, to be
		// added at the end. Each corner gets one v and one vt line, so the single counter next,
		// which starts at 1 as OBJ numbers do, serves for both.
		obj = "mtllib big.mtl\no hull\nvn 0 0 1\n";
		std::string faces;
		mtl.clear();
		int next = 1;
		for (int material = 0; material < materials; ++material) {
			faces += "usemtl skin" + std::to_string(material) + "\n";
			mtl += "newmtl skin" + std::to_string(material) + "\nmap_Kd skin.png\n";
			for (int quad = 0; quad < perMaterial; ++quad) {
				// The four corners go round a unit square: x is raised for corners 1 and 2, y for
				// corners 2 and 3. A row of 150 quads ends at 150 * 256 = 38,400 world units, just
				// inside the game's limit of 40,000.
				for (int c = 0; c < 4; ++c) {
					// Rows of 150 quads, a band of rows per material, keep every
					// vertex inside the world.
					obj += "v " + std::to_string(quad % 150 + (c == 1 || c == 2)) + " " +
						std::to_string(material * (perMaterial / 150 + 2) + quad / 150 + (c >= 2)) + " 0\n";
					// Neighbouring quads touch at the same places, but each has its own u, the
					// quad's number. No two corners are alike, so none can be merged and the
					// vertex count stays at exactly four for each quad.
					obj += "vt " + std::to_string(quad) + " " + std::to_string(c) + "\n";
				}
				faces += "f " + std::to_string(next) + "/" + std::to_string(next) + "/1 " + std::to_string(next + 1) + "/" +
					std::to_string(next + 1) + "/1 " + std::to_string(next + 2) + "/" + std::to_string(next + 2) + "/1 " +
					std::to_string(next + 3) + "/" + std::to_string(next + 3) + "/1\n";
				next += 4;
			}
		}
		obj += faces;
	};
	ASSERT_TRUE(harness.WriteTexture("src/skin.png", 8, 8, 200, 60, 60));
	// 3 materials * 5500 quads * 4 corners make 66,000 vertices, more than 65536, while each
	// material has 22,000 and stays under 32767. The second case turns it round: 40,000 vertices
	// of one material fit the group but not a list. It has to stay one group, and no note is asked
	// for.
	const struct {
		const char* name;
		int materials, perMaterial;
		size_t groups;
		const char* note;
	} cases[] = {
		{"three materials past a group", 3, 5500, 2,
			"big.obj:2: note[N-LIMIT-SPLIT]: object 'hull' has 66000 vertices, more than the game draws as one part "
			"(65536, and 32767 of one material): it is drawn as 2 parts, hull and hull_2"},
		{"one material past a list", 1, 10000, 1, nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string obj, mtl;
		quads(c.materials, c.perMaterial, obj, mtl);
		ASSERT_TRUE(harness.WriteFile("src/big.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
		ASSERT_TRUE(harness.WriteFile("src/big.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())));
		levelbuild::diagnostics_s diagnostics;
		ASSERT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/big.obj", harness.Folder() + "/models/big.mx",
					  diagnostics),
			0)
			<< diagnostics.Text();
		if (c.note != nullptr) {
			EXPECT_NE(diagnostics.Text().find(c.note), std::string::npos) << diagnostics.Text();
		}
		// Neither size may be refused: going past a limit has to be solved by splitting, not
		// reported as an error.
		EXPECT_EQ(diagnostics.Text().find("E-LIMIT"), std::string::npos) << diagnostics.Text();
		const std::string bytes = Text(harness.Folder() + "/models/big.mx");
		mxFileContents_s file;
		zoxStr error;
		ASSERT_EQ(zoxMorvaneMXFile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "models/big.mx",
					  nullptr, file, error),
			MX_OK)
			<< error.c_str();
		EXPECT_EQ(file.groups.size(), c.groups);
		size_t triangles = 0, vertices = 0;
		for (const mxFileGroup_s& group : file.groups) {
			triangles += group.indices.Length() / 3;
			vertices += group.vertices.Length();
		}
		// Two triangles for each quad, so 33,000 and 20,000. A face lost or drawn twice where the
		// object is split would change the sum.
		EXPECT_EQ(triangles, static_cast<size_t>(c.materials * c.perMaterial * 2)) << "every face drawn once";
		// Each quad's corners are its own, so splitting between quads needs no copies and the
		// parts together have as many vertices as the object.
		EXPECT_EQ(vertices, static_cast<size_t>(c.materials * c.perMaterial * 4));
	}
}

TEST_F(zoxModelBuilderTest, AModelBeyondTheWorldSaysHowFarThatIsInObjUnitsAndHowMuchToScaleIt) {
	// A 200-unit plank: its far end 51,200 world units out, past the game's 40,000.
	const std::string obj = "mtllib p.mtl\no plank\nusemtl skin\nv 0 0 0\nv 200 0 0\nv 200 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
							"f 1/1 2/2 3/3\n";
	const std::string mtl = "newmtl skin\nmap_Kd skin.png\n";
	ASSERT_TRUE(harness.WriteFile("src/p.obj", std::vector<uint8_t>(obj.begin(), obj.end())));
	ASSERT_TRUE(harness.WriteFile("src/p.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())));
	levelbuild::diagnostics_s diagnostics;
	// A limit that splitting cannot solve, so unlike the large objects above this model is refused
	// and no file is left behind.
	EXPECT_EQ(levelbuild::BuildObjModel(harness.Folder() + "/src/p.obj", harness.Folder() + "/p.mx", diagnostics), 1);
	EXPECT_NE(diagnostics.Text().find("beyond 40000"), std::string::npos) << diagnostics.Text();
	// The message speaks in the units of the modelling program. 40,000 / 256 is 156.25 OBJ units,
	// and 156.25 / 200 is 0.78125, given as 0.78; rounding down keeps the advice inside the limit.
	EXPECT_NE(diagnostics.Text().find("(that is 156.25 OBJ units from the origin on an axis, and the model reaches 200: "
									  "scale it by 0.78 or less, or move it nearer the origin, in the modelling program)"),
		std::string::npos)
		<< diagnostics.Text();
	EXPECT_FALSE(fs::exists(harness.Folder() + "/p.mx"));
}

// One sidecar makes a whole set: each cob line a componented model of its own.
TEST_F(zoxModelBuilderTest, ASidecarMakesOneComponentedModelPerCobLine) {
	levelbuild::diagnostics_s diagnostics;
	// Each cob line starts a new tree, so both may call their part "slab", and the zone lines go
	// to the tree opened last.
	ASSERT_EQ(Build("set.mdl",
				  "mx levels/l/models/a.mx mesh=door\nmx levels/l/models/b.mx mesh=pickup\n"
				  "cob levels/l/bgobjects/a.cob\npart slab mx=a.mx\nzone box auto\n"
				  "cob levels/l/bgobjects/b.cob\npart slab mx=b.mx\nzone sphere r=1\n",
				  diagnostics),
		0)
		<< diagnostics.Text();
	for (const char* cob : {"levels/l/bgobjects/a.cob", "levels/l/bgobjects/b.cob"}) {
		ModelOwner owner;
		zoxMorvaneComponentedObject object;
		EXPECT_TRUE(object.LoadFromFile(zoxStr(cob), zoxStr("levels/l/models/"), &owner)) << cob;
		EXPECT_TRUE(object.m_bHasZones) << cob;
	}
	levelbuild::diagnostics_s twice;
	EXPECT_EQ(Build("twice.mdl", "cob x.cob\npart a\ncob x.cob\npart b\n", twice), 1);
	EXPECT_NE(twice.Text().find("twice.mdl:3: error[E-SIDECAR]: cob: 'FILE': 'x.cob' is made by an earlier 'cob' line"),
		std::string::npos)
		<< twice.Text();
}

TEST_F(zoxModelBuilderTest, AModelsObjThroughALinkOutOfTheFolderIsRefused) {
	const std::string outside = "mtllib o.mtl\no thing\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n"
								"f 1/1/1 2/1/1 3/1/1\n";
	const std::string library = "newmtl skin\nmap_Kd skin.png\n";
	ASSERT_TRUE(harness.WriteFile("outside/o.obj", std::vector<uint8_t>(outside.begin(), outside.end())));
	ASSERT_TRUE(harness.WriteFile("outside/o.mtl", std::vector<uint8_t>(library.begin(), library.end())));
	// The link is made before Build writes the sidecar, so its folder has to be created here.
	fs::create_directories(harness.Folder() + "/src");
	// A relative link target is resolved from the folder the link is in, so ../outside leads from
	// src/ to the outside folder written above.
	fs::create_symlink("../outside", harness.Folder() + "/src/shared");
	levelbuild::diagnostics_s diagnostics;
	// The name shared/o.obj has no ".." in it and passes as text, so the refusal has to come from
	// following the link when the file is read. The OBJ itself is complete, which leaves the link
	// as the only reason for an error.
	EXPECT_EQ(Build("m.mdl", "mx models/o.mx obj=shared/o.obj\n", diagnostics), 1);
	EXPECT_NE(diagnostics.Text().find("shared/o.obj: error[E-IO]: cannot be read: leads out of the source's folder through "
									  "a symbolic link"), std::string::npos) << diagnostics.Text();
	EXPECT_FALSE(fs::exists(harness.Folder() + "/models/o.mx"));
}

TEST_F(zoxModelBuilderTest, TheProgramDrawsAMeshAndBuildsIt) {
	const std::string folder = harness.Folder();
	const auto run = [](const std::string& arguments) {
		// The command goes through the shell, with the program's path in single quotes so that
		// spaces in it do no harm; callers quote their own paths the same way. The raw status is
		// not the exit code, hence the POSIX macros, and a program ended by a signal gives -1,
		// which matches none of the steps.
		const int status = std::system((std::string("'") + ZOX_LEVELBUILD + "' " + arguments + " 2>/dev/null").c_str());
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	};
	// The order matters: the second step builds from the OBJ that the first one draws. Wrong
	// arguments end with status 2, unlike the 1 that the library calls return for a failed build.
	// A null in the last column means that no output is looked for.
	const struct {
		const char* name;
		std::string arguments;
		int status;
		const char* made;
	} steps[] = {
		{"mesh", "mesh door --texture slab.png --out '" + folder + "/src/door.obj'", 0, "src/door.mtl"},
		{"model from the OBJ", "model '" + folder + "/src/door.obj' --out '" + folder + "/models/props/door.mx'", 0,
			"models/props/door.mx"},
		{"an unknown mesh", "mesh tank --out '" + folder + "/src/tank.obj'", 2, nullptr},
		{"an OBJ and a sidecar at once", "model '" + folder + "/src/door.obj' --model x.mdl --out '" + folder + "'", 2,
			nullptr},
	};
	for (const auto& step : steps) {
		EXPECT_EQ(run(step.arguments), step.status) << step.name;
		if (step.made) {
			EXPECT_TRUE(fs::exists(folder + "/" + step.made)) << step.name;
		}
	}
	// The picture named on the command line must have reached the material library, since the
	// model gets its texture name from there.
	EXPECT_NE(Text(folder + "/src/door.mtl").find("map_Kd slab.png"), std::string::npos);
	ASSERT_TRUE(harness.WriteTexture("textures/slab.png", 16, 16, 90, 90, 90));
	zoxMorvaneMXRenderResource model("models/props/door.mx");
	model.OnRHIInit();
	ASSERT_EQ(model.m_groups.Length(), 1u);
	// The same 24 vertices as the door built directly with mesh=door, so going by way of an OBJ
	// file neither merges nor adds corners.
	EXPECT_EQ(model.m_groups[0].vertices.Length(), 24u);
}

}
