// The level tool: the room fixtures made by the rooms generator and built
// into level folders, read back through the game's readers (geometry,
// trees, portals, tables, starts), reproduced by exportleveltoobj, checked
// by the verify pass; the validator's codes for broken sources; and the
// program itself (exit status, same bytes on two runs).
#include "zoxCOBWriter.h"
#include "zoxFolderFiles.h"
#include "zoxLevelBuilder.h"
#include "zoxLevelHarness.h"
#include "zoxLevelSidecar.h"
#include "zoxLevelVerify.h"
#include "zoxModelBuilder.h"
#include "zoxNODWriter.h"
#include "zoxRoomFixtures.h"
#include "zoxRoomsGenerator.h"
#include "zoxTextureGen.h"

#include "core/zoxCommand.h"
#include "core/zoxModelObj.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/level/zoxMorvaneBGOFile.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/effects/zoxMorvaneSpotFX.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes the whole file in binary, so CR LF and zero bytes reach the comparisons unchanged. A file
// that cannot be opened gives an empty string instead of an error, so a test comparing it with
// wanted text fails on the difference, and a search in it finds nothing.
std::string ReadText(const fs::path& path) {
	std::ifstream stream(path, std::ios::binary);
	std::ostringstream text;
	text << stream.rdbuf();
	return text.str();
}

// Replaces whatever the file held. The folder must exist already, since an output stream makes
// none and a failed open is not reported here; that is why the tests call create_directories
// first. The temporary stream closes at the end of the statement, so the bytes are on disk before
// the next line builds or verifies from them.
void WriteText(const fs::path& path, const std::string& text) {
	std::ofstream(path, std::ios::binary) << text;
}

// One face of an OBJ as the file says it, read here without the engine's
// reader: positions in world units (x256), texture coordinates as written.
struct objFace_s {
	std::string object, material;
	// The face's line in the OBJ, counted from 1, carried along so that a failed comparison can
	// point at the source line.
	int line = 0;
	std::vector<zoxVec3> points;
	std::vector<std::pair<float, float>> uv;
};

// A single pass over the lines: v and vt fill two lists, o and usemtl set the names that the
// following faces take, and f makes a face from what was read so far. Other keywords (mtllib, vn,
// comments) fall through. Corners must be written position/texture with positive numbers of lines
// already read, the form the rooms generator gives; the relative, negative form is not handled
// here.
std::vector<objFace_s> ParseObj(const std::string& text) {
	std::vector<zoxVec3> v;
	std::vector<std::pair<float, float>> vt;
	std::vector<objFace_s> faces;
	std::string object, material, line;
	std::istringstream lines(text);
	int number = 0;
	while (std::getline(lines, line)) {
		++number;
		std::istringstream words(line);
		std::string keyword;
		words >> keyword;
		if (keyword == "v") {
			float x, y, z;
			words >> x >> y >> z;
			v.push_back(zoxVec3(x * 256, y * 256, z * 256));
		} else if (keyword == "vt") {
			float s, t;
			words >> s >> t;
			vt.emplace_back(s, t);
		} else if (keyword == "o") {
			words >> object;
		} else if (keyword == "usemtl") {
			words >> material;
		} else if (keyword == "f") {
			objFace_s face{object, material, number, {}, {}};
			std::string corner;
			while (words >> corner) {
				// atoi stops at the first character that is no digit, so for the corner "5/7/1" it
				// gives position 5, and started one past the first slash it gives texture
				// coordinate 7. Both count from 1, hence the minus one when the lists are read.
				const int p = std::atoi(corner.c_str());
				const int t = std::atoi(corner.c_str() + corner.find('/') + 1);
				face.points.push_back(v[p - 1]);
				face.uv.push_back(vt[t - 1]);
			}
			faces.push_back(face);
		}
	}
	return faces;
}

// Two decimals are enough for a failure message, but the export test also compares triangles by
// this text. Changing the precision there changes how close two corners must be to count as the
// same.
std::string Text(const zoxVec3& p) {
	char text[96];
	std::snprintf(text, sizeof(text), "(%.2f %.2f %.2f)", p.x, p.y, p.z);
	return text;
}

// Compares axis by axis, so the tolerance is a box and not a distance, and a difference of exactly
// the tolerance passes. A coordinate that is not a number makes its comparison false, so it can
// never pass as near.
bool Near(const zoxVec3& a, const zoxVec3& b, float tolerance) {
	return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

class zoxLevelBuilderTest : public ::testing::Test {
protected:
	// Brings the game to the title screen first and empties both print records after that, so a
	// test that wants a silent load sees the level's own words. The working folder moves to the
	// harness's folder last: the game's commands write beside it by bare names such as chain.obj
	// and alpha_triggers.txt, and the tests read them from there.
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The state's own line is the game's, not the level's.
		app.app.printed.clear();
		printed.clear();
		previous = fs::current_path();
		fs::current_path(harness.Folder());
	}
	// Leaves the harness's folder while the harness still exists, then takes the game back to the
	// title screen before the level it holds is dropped. A test that lent the game a level on its
	// own stack must have released it by now, because Reset here would otherwise act on a level
	// that is gone.
	void TearDown() override {
		fs::current_path(previous);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxMorvaneGame::GetLevel().Reset();
	}

	// Builds a fixture into the harness's folder; what went wrong, if anything.
	std::string Build(const char* name) {
		// The answer is empty on success, so ASSERT_EQ(Build(name), "") prints the status, the
		// diagnostics and the engine's own output in one failure message when the build goes
		// wrong.
		levelbuild::diagnostics_s diagnostics;
		const int status = levelbuild::BuildRoomFixture(name, harness.Folder(), diagnostics);
		return status == 0 ? std::string() : "status " + std::to_string(status) + "\n" + diagnostics.Text() + app.app.printed;
	}
	// Reads the OBJ that a build leaves under sources/name, so Build must have run for that name.
	// Without it the file is missing, the text is empty and the list has no faces.
	std::vector<objFace_s> SourceFaces(const char* name) {
		return ParseObj(ReadText(fs::path(harness.Folder()) / "sources" / name / (std::string(name) + ".obj")));
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	fs::path previous;
};

TEST_F(zoxLevelBuilderTest, EveryRoomFixtureBuildsLoadsWithoutAWordAndPassesVerify) {
	// The print records are not emptied between fixtures, so a word printed for one fixture also
	// fails the checks of those after it; the first failing trace names the real source.
	for (const levelbuild::roomFixture_s& fixture : levelbuild::RoomFixtures()) {
		SCOPED_TRACE(fixture.name);
		ASSERT_EQ(Build(fixture.name), "");
		zoxMorvaneLevel level;
		// LoadLevel takes the path without an extension and reads the files that belong to the
		// level, trees and portals included, as the two loaded flags confirm. The geometry tests
		// below use LoadMXV, with the full file name, when the drawn rooms are enough.
		ASSERT_TRUE(level.LoadLevel(zoxStr::Format("levels/%s/%s", fixture.name, fixture.name)));
		EXPECT_TRUE(level.m_bspHeader.loaded);
		EXPECT_TRUE(level.m_portalHeader.loaded);
		EXPECT_EQ(app.app.printed, "");
		EXPECT_TRUE(printed.lines().empty());
		levelbuild::diagnostics_s diagnostics;
		EXPECT_EQ(levelbuild::VerifyLevel(harness.Folder() + "/levels/" + fixture.name, diagnostics), 0)
			<< diagnostics.Text();
	}
}

// Per room: name, box, and per texture group its picture and triangles,
// each triangle's corners, texture coordinates, colour and normal as the
// OBJ gives them, in the OBJ's order (the fan 0, i-1, i of each face).
TEST_F(zoxLevelBuilderTest, GeometryReadsBackAsTheObjAuthoredIt) {
	// The OBJ's text is the reference: it is parsed by ParseObj and not by the engine, so a
	// mistake shared by the engine's OBJ reader and the level writer would still show up here.
	for (const char* name : {"twoboxes", "lshape", "chain", "twomaterials", "pillar"}) {
		SCOPED_TRACE(name);
		ASSERT_EQ(Build(name), "");
		const std::vector<objFace_s> faces = SourceFaces(name);
		zoxMorvaneLevel level;
		ASSERT_TRUE(level.LoadMXV(zoxStr::Format("levels/%s/%s.mxv", name, name), zoxStr(name)));
		// Rooms are expected in the order in which their names first appear in the OBJ, so the
		// list keeps that order and drops repeats. Room g of the level is then compared with
		// objects[g].
		std::vector<std::string> objects;
		for (const objFace_s& face : faces) {
			if (std::find(objects.begin(), objects.end(), face.object) == objects.end()) {
				objects.push_back(face.object);
			}
		}
		ASSERT_EQ(level.GroupCount(), objects.size());
		for (uint32_t g = 0; g < level.GroupCount(); ++g) {
			const levelGroup_s& group = level.Group(g);
			EXPECT_STREQ(group.name.c_str(), objects[g].c_str());
			zoxBound box;
			// The map sorts its keys by name, which is not the order of the texture groups. This
			// list remembers the order in which the materials are first used, and the groups are
			// compared along it.
			std::vector<std::string> materials;
			std::map<std::string, std::vector<const objFace_s*>> byMaterial;
			for (const objFace_s& face : faces) {
				if (face.object != objects[g]) {
					continue;
				}
				// The box is grown before portal faces are left out. An opening is not drawn, but
				// its corners belong to the room's extent, so the two steps must stay in this
				// order.
				for (const zoxVec3& p : face.points) {
					box.AddPoint(p);
				}
				if (face.material == "portal") {
					continue;
				}
				if (!byMaterial.count(face.material)) {
					materials.push_back(face.material);
				}
				byMaterial[face.material].push_back(&face);
			}
			EXPECT_TRUE(Near(group.bounds.m_vMin, box.m_vMin, 0.01f)) << Text(group.bounds.m_vMin);
			EXPECT_TRUE(Near(group.bounds.m_vMax, box.m_vMax, 0.01f)) << Text(group.bounds.m_vMax);
			ASSERT_EQ(group.texGroupList.Length(), materials.size());
			const zoxMorvaneLevelRenderResource& resource = *group.renderResource;
			for (uint32_t j = 0; j < materials.size(); ++j) {
				const textureGroup_s& texGroup = group.texGroupList[j];
				ASSERT_EQ(texGroup.sections.Length(), 1u);
				const groupSection_s& section = texGroup.sections[0];
				EXPECT_STREQ(level.m_textureNames[section.textureIndex].c_str(), (materials[j] + ".png").c_str());
				// Runs on through the section over all the faces of the material, without being
				// set again per face. One triangle too many, too few or out of order therefore
				// shifts the ones after it, and the corner comparison fails there.
				uint32_t index = section.firstIndex;
				uint32_t triangles = 0;
				for (const objFace_s* face : byMaterial[materials[j]]) {
					// The cross product of two edges that follow one another gives the face's
					// direction from its winding. One normal serves the whole fan because a face
					// is flat; it is brought to length one only where it is compared.
					const zoxVec3 normal = (face->points[1] - face->points[0]).Cross(face->points[2] - face->points[1]);
					// A face of n corners gives n - 2 triangles. A quad gives (0, 1, 2) and (0, 2,
					// 3), six indices, with corner 0 in both.
					for (size_t i = 2; i < face->points.size(); ++i, ++triangles) {
						// Checked before the three reads below, since a section that is too short
						// would otherwise read past the index list instead of failing the test.
						ASSERT_LT(index + 2, resource.indices.Length());
						const size_t corners[3] = {0, i - 1, i};
						for (int c = 0; c < 3; ++c, ++index) {
							const mxVtx_s& vertex = resource.vertices[resource.indices[index]];
							const zoxVec3 position(vertex.x, vertex.y, vertex.z);
							ASSERT_TRUE(Near(position, face->points[corners[c]], 0.001f))
								<< "line " << face->line << " corner " << c << ": " << Text(position) << " wanted "
								<< Text(face->points[corners[c]]);
							// Within the half texel that FixGeometryUV may move a corner by.
							EXPECT_NEAR(vertex.u, face->uv[corners[c]].first, 0.5f / 64 + 1e-5f);
							// An OBJ counts its second texture coordinate from the bottom of the
							// picture and the engine from the top, so 0.25 in the file is wanted
							// as 0.75. The tolerance of 0.5 / 64 is half a texel of a picture 64
							// texels high.
							EXPECT_NEAR(vertex.v, 1.0f - face->uv[corners[c]].second, 0.5f / 64 + 1e-5f);
							EXPECT_EQ(vertex.color.r, 160);
							EXPECT_EQ(vertex.color.a, 255);
							const zoxVec3 vertexNormal(vertex.nx, vertex.ny, vertex.nz);
							EXPECT_TRUE(Near(vertexNormal, normal * (1.0f / std::sqrt(normal.Dot(normal))), 1e-5f))
								<< "line " << face->line << ": normal " << Text(vertexNormal);
						}
					}
				}
				// The loop above proves that the wanted triangles are there; this proves that the
				// section holds no others after them.
				EXPECT_EQ(section.indexCount, triangles * 3);
			}
		}
	}
}

// The chain's tables: openings into their neighbours, lists, sounds, start.
TEST_F(zoxLevelBuilderTest, DerivedTablesOfTheChainFollowItsOpenings) {
	ASSERT_EQ(Build("chain"), "");
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/chain/chain")));
	ASSERT_EQ(level.GroupCount(), 3u);
	// Expected lists by room. The visible list starts with the room itself and then names the
	// others by rising number, so room 2 has 2, 0, 1 although room 1 is the nearer. Room 1 has two
	// openings and so two destinations and two connected rooms.
	const struct {
		std::vector<uint16_t> destinations, connected, visible;
	} rows[] = {
		{{1}, {1}, {0, 1, 2}},
		{{0, 2}, {0, 2}, {1, 0, 2}},
		{{1}, {1}, {2, 0, 1}},
	};
	for (uint32_t g = 0; g < 3; ++g) {
		SCOPED_TRACE(g);
		const levelGroup_s& group = level.Group(g);
		std::vector<uint16_t> destinations, connected, visible;
		for (uint32_t i = 0; i < group.portals.Length(); ++i) {
			const portal_s& portal = group.portals[i];
			destinations.push_back(portal.root.group);
			EXPECT_EQ(portal.root.children.Length(), 0u);
			ASSERT_EQ(portal.points.Length(), 4u);
			ASSERT_EQ(portal.polys.Length(), 2u);
			// The opening's plane x = 1024 or 2048, facing into this room.
			const zoxPlane& plane = portal.polys[0].plane;
			// Putting the room's centre into the plane equation gives its signed distance. A
			// positive value means the centre lies in front, so the opening's normal points into
			// the room that owns it; the neighbour's copy of the same opening points the other
			// way.
			const zoxVec3 centre = group.bounds.Center();
			EXPECT_GT(plane.a * centre.x + plane.b * centre.y + plane.c * centre.z + plane.d, 0.0f);
			EXPECT_NEAR(std::fabs(plane.a), 1.0f, 1e-6f);
			for (uint32_t k = 0; k < 4; ++k) {
				// The shared wall lies at the higher x end for an opening to a later room and at
				// the lower end for one to an earlier room. Room 1 is checked at 2048 for its
				// opening to room 2 and at 1024 for its opening to room 0.
				EXPECT_NEAR(portal.points[k].x, portal.root.group > g ? 1024.0f * (g + 1) : 1024.0f * g, 1e-3f);
				EXPECT_TRUE(portal.points[k].y == 384.0f || portal.points[k].y == 640.0f) << portal.points[k].y;
				EXPECT_TRUE(portal.points[k].z == 0.0f || portal.points[k].z == 384.0f) << portal.points[k].z;
			}
		}
		for (uint16_t id : group.connectedGroups) {
			connected.push_back(id);
		}
		for (uint16_t id : group.visibleGroups) {
			visible.push_back(id);
		}
		EXPECT_EQ(destinations, rows[g].destinations);
		EXPECT_EQ(connected, rows[g].connected);
		EXPECT_EQ(visible, rows[g].visible);
		// In so short a chain the whole table is visible, rooms 0 and 2 included, although they
		// share no opening.
		for (uint32_t h = 0; h < 3; ++h) {
			EXPECT_TRUE(level.GroupsAreVisible(g, h));
		}
	}
	// Centre to opening to centre: 2 x |(512, 0, 64)| per step.
	const float step = 2.0f * std::sqrt(512.0f * 512.0f + 64.0f * 64.0f);
	// The opening spans z 0 to 384, so its middle is at 192, 64 below the rooms' centre. One step
	// is then 2 x 515.98, about 1031.97, and from room 0 to room 2 the sound passes through room
	// 1, about 2063.94. The table is symmetric and zero on its diagonal.
	const float sounds[3][3] = {{0, step, 2 * step}, {step, 0, step}, {2 * step, step, 0}};
	for (uint32_t a = 0; a < 3; ++a) {
		for (uint32_t b = 0; b < 3; ++b) {
			EXPECT_NEAR(level.GetSoundDistance(a, b), sounds[a][b], 0.01f) << a << " to " << b;
		}
	}
	ASSERT_EQ(level.m_startPositions.Length(), 1u);
	const levelStartPos_s& start = level.m_startPositions[0];
	EXPECT_TRUE(Near(start.origin, zoxVec3(512, 512, 256), 1e-4f)) << Text(start.origin);
	EXPECT_TRUE(Near(start.forward, zoxVec3(1, 0, 0), 1e-6f)) << Text(start.forward);
	EXPECT_TRUE(Near(start.up, zoxVec3(0, 0, 1), 1e-6f)) << Text(start.up);
	EXPECT_EQ(start.group, 0u);
	// The mission text: title, CR LF, the description's lines joined by '~', nothing more.
	EXPECT_EQ(ReadText(fs::path(harness.Folder()) / "levels/chain/chain.mis"),
		std::string("Chain\r\nThree rooms in a row.~Two openings."));
}

struct builderPointRow_s {
	const char* fixture;
	zoxVec3 point;
	// The number PointInGroup must give. It answers 0 for a point in no room, so on rows that want
	// 0 this field does not tell room 0 from nowhere; the flag below does.
	uint32_t group;
	// Inside the group's collision tree.
	bool inside;
};

TEST_F(zoxLevelBuilderTest, TreesHoldTheRoomsAndEveryOpeningClosesItsRoom) {
	const builderPointRow_s rows[] = {
		{"chain", {512, 512, 256}, 0, true},
		{"chain", {1536, 512, 256}, 1, true},
		{"chain", {2800, 300, 100}, 2, true},
		{"chain", {1536, 1500, 256}, 0, false},  // beside the chain: no room's, answered 0
		{"lshape", {1400, 256, 256}, 0, true},   // the long arm
		{"lshape", {256, 1400, 256}, 0, true},   // the other arm
		{"lshape", {1200, 1200, 256}, 0, false}, // the corner the L leaves out
		{"pillar", {256, 256, 256}, 0, true},
		{"pillar", {768, 768, 256}, 0, false},   // in the pillar
		{"twoboxes", {1500, 900, 10}, 1, true},
	};
	for (const builderPointRow_s& row : rows) {
		SCOPED_TRACE(std::string(row.fixture) + " " + Text(row.point));
		// The fixture is built again for every row, which leaves the built levels in the harness's
		// folder. The loop over "twoboxes" and "chain" further down loads them from there without
		// building, so rows for those two names must remain.
		ASSERT_EQ(Build(row.fixture), "");
		zoxMorvaneLevel level;
		ASSERT_TRUE(level.LoadLevel(zoxStr::Format("levels/%s/%s", row.fixture, row.fixture)));
		EXPECT_EQ(level.PointInGroup(row.point), row.group);
		// Asks the tree of the room named in the row and not the tree of the room the point was
		// found in. The L's missing corner and the pillar lie within their room's box, so this is
		// the check that tells a tree from a box.
		EXPECT_EQ(level.InsideBSP(row.point, static_cast<int>(row.group)), row.inside);
	}
	for (const char* name : {"twoboxes", "chain"}) {
		SCOPED_TRACE(name);
		zoxMorvaneLevel level;
		ASSERT_TRUE(level.LoadLevel(zoxStr::Format("levels/%s/%s", name, name)));
		for (uint32_t g = 0; g < level.GroupCount(); ++g) {
			const levelGroup_s& group = level.Group(g);
			const bspNode_s& root = level.m_bspHeader.trees[g].nodes[0];
			const bspPortalGroup_s& pbs = level.m_portalHeader.groups[g];
			ASSERT_EQ(pbs.portals.Length(), 2 * group.portals.Length()) << "two triangles per opening";
			for (uint32_t i = 0; i < group.portals.Length(); ++i) {
				const portal_s& portal = group.portals[i];
				// Walks the opening as the fan (0, k - 1, k), which pairs corner k with polygon k
				// - 2. The portal file lists the triangles of all openings in a row, two for each,
				// so opening 1 with k = 3 is found at 2 * 1 + 3 - 2 = 3.
				for (uint32_t k = 2; k < portal.points.Length(); ++k) {
					const zoxVec3 centre = (portal.points[0] + portal.points[k - 1] + portal.points[k]) * (1.0f / 3.0f);
					const zoxPlane& plane = portal.polys[k - 2].plane;
					const zoxVec3 n(plane.a, plane.b, plane.c);
					// Two units along the normal from the triangle's centre lies in the room, two
					// units against it lies outside. The step is large enough to stand clear of
					// the plane and shows that the tree treats the opening as a wall although
					// nothing is drawn there.
					EXPECT_TRUE(root.PointInside(centre + n * 2.0f)) << "room " << g << " opening " << i;
					EXPECT_FALSE(root.PointInside(centre - n * 2.0f)) << "room " << g << " opening " << i;
					// The portal file's triangle: same plane, the same destination, a chain of three edges.
					const bspPortal_t& triangle = pbs.portals[2 * i + k - 2];
					EXPECT_EQ(triangle.destination, portal.root.group);
					EXPECT_TRUE(Near(zoxVec3(triangle.plane.a, triangle.plane.b, triangle.plane.c), n, 1e-5f));
					EXPECT_NEAR(triangle.plane.d, plane.d, 1e-2f);
					// A triangle's own tree is one node per edge, linked through the front
					// children. A point is in the triangle when it lies in front of the last edge
					// after passing the others; the addresses are compared because the loader
					// turns stored indices into pointers.
					ASSERT_EQ(triangle.tree.nodes.Length(), 3u);
					EXPECT_EQ(triangle.tree.nodes[0].front, &triangle.tree.nodes[1]);
					EXPECT_EQ(triangle.tree.nodes[1].front, &triangle.tree.nodes[2]);
					EXPECT_TRUE(triangle.tree.nodes[2].PointInside(centre)) << "the centre is inside its triangle";
				}
			}
		}
		// A sweep from the first room towards the second stops on the opening: it closes the room.
		bspTreeTraceResult_s result;
		// The sweep runs along x from 512 towards 1536 with no radius, so the wanted hit is
		// exactly at the shared plane, x = 1024. Were the opening missing from the tree, the sweep
		// would reach beyond it.
		EXPECT_TRUE(level.m_bspHeader.trees[0].Trace(result, {512, 512, 200}, {1536, 512, 200}, 0.0f));
		EXPECT_NEAR(result.hitPoint.x, 1024.0f, 0.01f);
	}
}

TEST_F(zoxLevelBuilderTest, ExportleveltoobjReproducesTheFacesButThePortals) {
	ASSERT_EQ(Build("chain"), "");
	// Started through the game and ticked twice, because the export command works on the level in
	// play; the state is checked before the command so that a level that failed to start is not
	// mistaken for an export fault.
	zoxMorvaneGame::StartSinglePlayerLevel("chain");
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	// Writes chain.obj into the working folder, which SetUp moved to the harness's folder.
	zox::cCommands->Execute("exportleveltoobj");
	// "./": a bare name would look for its library at "chain.objchain.mtl".
	zoxModelObj model("./chain.obj");
	ASSERT_TRUE(model.IsValid());
	// A triangle as text with its corners turned to start at the smallest: order kept up to rotation.
	const auto key = [](zoxVec3 a, zoxVec3 b, zoxVec3 c) {
		// The corners are turned and not sorted. (B, C, A) and (A, B, C) give the same key, while
		// the reversed triangle (C, B, A) gives A, C, B, so a face exported with the wrong winding
		// is still caught. Smallest means first as text, which serves because both sides use the
		// same text.
		std::string corners[3] = {Text(a), Text(b), Text(c)};
		std::rotate(corners, std::min_element(corners, corners + 3), corners + 3);
		return corners[0] + corners[1] + corners[2];
	};
	// Keyed by room, so a triangle exported under the wrong object counts as missing in one room
	// and as extra in another.
	std::map<std::string, std::vector<std::string>> wanted, got;
	for (const objFace_s& face : SourceFaces("chain")) {
		if (face.material != "portal") {
			// The source faces are cut into the same fans as the level's geometry, because the
			// export writes triangles and not the original quads.
			for (size_t i = 2; i < face.points.size(); ++i) {
				wanted[face.object].push_back(key(face.points[0], face.points[i - 1], face.points[i]));
			}
		}
	}
	ASSERT_EQ(model.m_objectList.Length(), 3u);
	for (const zoxModelObj::object_s* object : model.m_objectList) {
		for (const zoxModelObj::section_s* section : object->sections) {
			ASSERT_NE(section->material, nullptr);
			// rfind with position 0 matches only at the start of the string, so this is a test for
			// the prefix.
			EXPECT_EQ(std::string(section->material->diffuse.c_str()).rfind("textures/", 0), 0u);
			for (const zoxSharedPtr<zoxPolygon>& polygon : section->polygons) {
				ASSERT_EQ(polygon->NumPoints(), 3u);
				got[object->name.c_str()].push_back(
					key((*polygon)[0].ToVec3(), (*polygon)[1].ToVec3(), (*polygon)[2].ToVec3()));
			}
		}
	}
	for (auto& [object, triangles] : wanted) {
		// Both lists are sorted since the order of the exported triangles is not part of the
		// promise. Repeats are kept, so a triangle exported twice still makes the lists differ. A
		// room absent from the export gives an empty list here and fails too.
		std::sort(triangles.begin(), triangles.end());
		std::sort(got[object].begin(), got[object].end());
		EXPECT_EQ(got[object], triangles) << object;
	}
}

}

namespace {

// Splits at line feeds and drops them; entry i is line i + 1 of the file, which the rows below
// rely on when they return line numbers. A carriage return stays in its line.
std::vector<std::string> Lines(const std::string& text) {
	std::vector<std::string> lines;
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line)) {
		lines.push_back(line);
	}
	return lines;
}

// Puts a line feed after every entry, the last included, so line numbers found in the lists hold
// in the written file.
std::string Join(const std::vector<std::string>& lines) {
	std::string text;
	for (const std::string& line : lines) {
		text += line + "\n";
	}
	return text;
}

// The sources of one level, editable as lines before the build checks them.
struct sources_s {
	// Rows that take something away usually set its line to an empty string instead of erasing it,
	// so the numbers of the lines after it do not move and a number found before or after the edit
	// is the same.
	std::vector<std::string> obj, mtl, lvl;
	// Files beside them, by paths from the sources' folder (".." reaches
	// the folder above it): pictures the game decodes, texts, and symbolic
	// links to a target as written.
	std::vector<std::string> pictures;
	std::map<std::string, std::string> texts;
	// Link name to target. They are made after the pictures and texts, and making one fails where
	// something of that name exists, so a row that links "textures" itself must not also put a
	// file into that folder.
	std::map<std::string, std::string> links;
	// The line (counted from 1) of the n-th face of object's material, 0 when none.
	int Face(const std::string& object, const std::string& material, int n = 0) const {
		// Follows the object and material in force while walking the lines. The count n goes down
		// only on faces that match both, because the test stops at the first false part; with n =
		// 1 the first match is passed over and the second is returned.
		std::string o, m;
		for (size_t i = 0; i < obj.size(); ++i) {
			if (obj[i].rfind("o ", 0) == 0) {
				o = obj[i].substr(2);
			} else if (obj[i].rfind("usemtl ", 0) == 0) {
				m = obj[i].substr(7);
			} else if (obj[i].rfind("f ", 0) == 0 && o == object && m == material && n-- == 0) {
				return static_cast<int>(i + 1);
			}
		}
		return 0;
	}
	// The first line with that start, counted from 1. Several rows subtract one and use the result
	// as an index at once, so the wanted line must exist in their sources. The space in "v " and
	// "f " matters: without it "v" would also match vt and vn lines.
	int Line(const std::vector<std::string>& lines, const std::string& start) const {
		for (size_t i = 0; i < lines.size(); ++i) {
			if (lines[i].rfind(start, 0) == 0) {
				return static_cast<int>(i + 1);
			}
		}
		return 0;
	}
	// Reverses the corners of the face at line.
	void Flip(int line) {
		// Each corner is kept as one word, so its texture coordinate and normal travel with its
		// position. Only the order changes, which turns the face's winding round and leaves its
		// shape and place alone.
		std::istringstream words(obj[line - 1]);
		std::vector<std::string> corners;
		std::string word;
		words >> word;
		while (words >> word) {
			corners.push_back(word);
		}
		std::reverse(corners.begin(), corners.end());
		obj[line - 1] = "f";
		for (const std::string& corner : corners) {
			obj[line - 1] += " " + corner;
		}
	}
	// Moves the face's own four positions (the generator writes each face its own) along x.
	void Shift(int line, double dx) {
		// The distance is in OBJ units, 256 world units each. Moving positions shared with another
		// face would bend that face as well, so this needs a file in which the face owns its
		// positions.
		std::istringstream words(obj[line - 1]);
		std::string word;
		words >> word;
		std::vector<int> indices;
		while (words >> word) {
			indices.push_back(std::atoi(word.c_str()));
		}
		int count = 0;
		for (std::string& text : obj) {
			// The running count rises only for "v " lines, because the first test guards the
			// increment; it is therefore the position number that the face's corners use. Calling
			// this on a file with relative indices would move nothing.
			if (text.rfind("v ", 0) == 0 && std::find(indices.begin(), indices.end(), ++count) != indices.end()) {
				double x, y, z;
				std::sscanf(text.c_str(), "v %lf %lf %lf", &x, &y, &z);
				char moved[128];
				// Nine significant digits are enough to carry a float through text and back
				// unchanged, so a shift of half a world unit, 0.001953125 OBJ units, is not lost
				// to rounding.
				std::snprintf(moved, sizeof(moved), "v %.9g %.9g %.9g", x + dx, y, z);
				text = moved;
			}
		}
	}
};

struct validatorRow_s {
	// Also becomes the name of the test case, with every character that is neither letter nor
	// digit turned into an underscore. Two names that differ just in punctuation would clash.
	const char* name;
	const char* rooms;  // the fixture's rooms text
	const char* sidecar;
	// Breaks the sources; the line the error names (0: any line).
	std::function<int(sources_s&)> mutate;
	// Has to match exactly, while the words below may stand anywhere in the message.
	const char* code;
	// The extension of the source the error must name; the test puts "t." in front of it. Rows
	// about pictures and library lines use "mtl".
	const char* file;  // "obj", "lvl"
	const char* words;  // in the message
};

// One room of 4 x 4 x 2 OBJ units, 1024 x 1024 x 512 in world units. It has six faces in two
// materials: the floor, and five in "wall" because the ceiling takes that material too. The counts
// of 6 and 4 faces in the messages below follow from it.
const char* const kBox = "room m 0 0 0 4 4 2 floor=floor wall=wall ceil=wall\n";
const char* const kBoxSidecar =
	"level box\ntitle \"Box\"\ndesc \"One room.\"\nstart pos=2,2,1 fwd=0,1,0 up=0,0,1\n"
	"texture floor.png checker\ntexture wall.png grid\n";
// Two rooms that share the wall x = 4, with one opening in it. Room a spans x 0 to 4 and room b x
// 4 to 8, which tells for the positions below which room they fall in.
const char* const kPair = "room a 0 0 0 4 4 2\nroom b 4 0 0 8 4 2\nopening a b y=1.5..2.5 z=0..1.5\n";
const char* const kPairSidecar =
	"level pair\ntitle \"Pair\"\ndesc \"Two rooms.\"\nstart pos=2,2,1 fwd=1,0,0 up=0,0,1\n"
	"texture floor.png checker\ntexture wall.png grid\ntexture ceil.png stripes\ntexture wallr.png grid\n";

const validatorRow_s s_validatorRows[] = {
	{"face without texture coordinates", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Face("m", "wall");
			s.obj[line - 1] = "f 1 2 3";
			return line;
		},
		"E-OBJ-FACEFORM", "obj", "export with texture coordinates"},
	{"faces written position and normal only", kBox, kBoxSidecar,
		[](sources_s& s) {
			// Every face is rewritten, but one message is wanted for the lot: it carries the count
			// and stands at the first face's line.
			const int first = s.Line(s.obj, "f ");
			for (size_t i = 0; i < s.obj.size(); ++i) {
				if (s.obj[i].rfind("f ", 0) == 0) {
					s.obj[i] = "f 1//1 2//1 3//1";
				}
			}
			return first;
		},
		"E-OBJ-FACEFORM", "obj", "6 faces (the first here) without texture coordinates"},
	{"face naming a position the file lacks", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Face("m", "floor");
			s.obj[line - 1] = "f 1/1/1 2/2/1 9999/3/1";
			return line;
		},
		"E-OBJ-INDEX", "obj", "9999"},
	{"relative index counting back past the first line", kBox, kBoxSidecar,
		[](sources_s& s) {
			// A negative number counts back from the latest line of its kind, -1 being the last.
			// -1 and -2 are therefore good here, and the third corner reaches back past the first
			// position.
			const int line = s.Face("m", "floor");
			s.obj[line - 1] = "f -1/1/1 -2/2/1 -9999/3/1";
			return line;
		},
		"E-OBJ-INDEX", "obj", "-9999"},
	{"number that is no number", kBox, kBoxSidecar,
		[](sources_s& s) {
			// Starts as a good number and ends in a letter. A reader that stops at the first
			// character it cannot use would take it for 1e-05, so the whole word has to be
			// checked.
			const int line = s.Line(s.obj, "v ");
			s.obj[line - 1] = "v 1e-05x 0 0";
			return line;
		},
		"E-OBJ-VALUE", "obj", "takes 3 numbers"},
	{"number beyond what the reader's floats hold", kBox, kBoxSidecar,
		[](sources_s& s) {
			// A valid decimal number that a double holds, but above the largest float, about
			// 3.4e38.
			const int line = s.Line(s.obj, "v ");
			s.obj[line - 1] = "v 1e39 0 0";
			return line;
		},
		"E-OBJ-VALUE", "obj", "takes 3 numbers"},
	{"faces before any object", kBox, kBoxSidecar,
		[](sources_s& s) {
			s.obj[s.Line(s.obj, "o m") - 1] = "";
			return s.Line(s.obj, "f ");
		},
		"E-OBJ-NAME", "obj", "6 faces (the first here) before any 'o' line, in no room: export with objects"},
	{"faces without a material", kBox, kBoxSidecar,
		[](sources_s& s) {
			// The walls before the floor lose theirs.
			s.obj[s.Line(s.obj, "usemtl wall") - 1] = "";
			// The generator writes the four walls first, under the "usemtl wall" line that was
			// emptied. The floor and the ceiling come after material lines of their own, so four
			// faces are left without one.
			return s.Line(s.obj, "f ");
		},
		"E-OBJ-MATERIAL", "obj", "4 faces (the first here) without a material: export with materials"},
	{"material in no library", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Line(s.obj, "usemtl wall");
			s.obj[line - 1] = "usemtl stone";
			return line;
		},
		"E-OBJ-MATERIAL", "obj", "stone"},
	{"one face flipped", kBox, kBoxSidecar,
		[](sources_s& s) {
			// One face against five: its edges run the same way as its neighbours' where they
			// should run opposite, so the fault can be pinned to the face itself.
			const int line = s.Face("m", "floor");
			s.Flip(line);
			return line;
		},
		"E-SHELL-ORIENT", "obj", "flipped"},
	{"whole room flipped", kBox, kBoxSidecar,
		[](sources_s& s) {
			// With all six turned, the faces agree with one another and no single one is at fault.
			// The error is therefore wanted at the room's 'o' line and says that the room faces
			// outward.
			for (size_t i = 0; i < s.obj.size(); ++i) {
				if (s.obj[i].rfind("f ", 0) == 0) {
					s.Flip(static_cast<int>(i + 1));
				}
			}
			return s.Line(s.obj, "o m");
		},
		"E-SHELL-ORIENT", "obj", "faces outward"},
	{"one wall face removed", kBox, kBoxSidecar,
		[](sources_s& s) {
			// Returns 0 because the missing face has no line to name; the error stands at one of
			// the faces left with an open edge.
			s.obj[s.Face("m", "wall") - 1] = "";
			return 0;
		},
		"E-SHELL-OPEN", "obj", "has no face on its other side"},
	{"portal face moved half a unit in one room", kPair, kPairSidecar,
		[](sources_s& s) {
			const int line = s.Face("b", "portal");
			// Half a world unit is written as 0.5 / 256 in OBJ units. Only room b's copy of the
			// opening moves, so the two copies no longer lie on each other, and the row wants room
			// b named.
			s.Shift(line, 0.5 / 256);
			return line;
		},
		"E-PORTAL-UNPAIRED", "obj", "room b"},
	{"openings to two rooms 10 units apart in one plane",
		"room a 0 0 0 4 4 2\nroom b 4 0 0 8 2 2\nroom c 4 2 0 8 4 2\n"
		"opening a b y=0.5..1.98 z=0..1\nopening a c y=2.02..3.5 z=0..1\n",
		kPairSidecar, [](sources_s&) { return 0; }, "E-PORTAL-AMBIGUOUS", "obj", "16 units"},
	{"sliver face", kBox, kBoxSidecar,
		[](sources_s& s) {
			// The new face names positions 1 to 3, so the three lines have to stand before the
			// other positions. Its short sides are 0.001 OBJ units, 0.256 world units, which makes
			// an area of about 0.03 square units.
			s.obj.insert(s.obj.begin() + 2, {"v 1 1 1", "v 1.001 1 1", "v 1 1.001 1"});
			s.obj.push_back("f 1/1/1 2/1/1 3/1/1");
			return static_cast<int>(s.obj.size());
		},
		"E-FACE-TINY", "obj", "0.5"},
	{"material without a picture", kBox, kBoxSidecar,
		[](sources_s& s) {
			s.mtl[s.Line(s.mtl, "map_Kd textures/wall.png") - 1] = "";
			// The fault is a missing line in the material library, but the error is wanted at the
			// first face that uses the material, which is the place an author can find in the
			// model.
			return s.Face("m", "wall");
		},
		"E-MAT-TEXTURE", "obj", "map_Kd"},
	{"picture neither present nor drawn", kBox, kBoxSidecar,
		[](sources_s& s) {
			// Without its texture line the picture is neither drawn by the tool nor present in the
			// folder, so the material names a file that does not exist.
			s.lvl[s.Line(s.lvl, "texture wall.png") - 1] = "";
			return s.Face("m", "wall");
		},
		"E-MAT-TEXTURE", "obj", "missing"},
	{"section keys that run together",
		"room room1 0 0 0 4 4 2\nroom oom1 8 0 0 12 4 2 wall=wallr\n", kPairSidecar,
		[](sources_s& s) { return s.Face("oom1", "wallr"); }, "E-OBJ-SECTIONKEY", "obj", "wallroom1"},
	{"start 50 units from a wall", kBox, kBoxSidecar,
		[](sources_s& s) {
			// 0.1953125 x 256 = 50 world units from the wall x = 0, inside the room but too near
			// its side.
			const int line = s.Line(s.lvl, "start");
			s.lvl[line - 1] = "start pos=0.1953125,2,1 fwd=0,1,0 up=0,0,1";
			return line;
		},
		"E-START-CLEARANCE", "lvl", "50 world units"},
	{"start outside every room", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Line(s.lvl, "start");
			s.lvl[line - 1] = "start pos=20,20,1 fwd=0,1,0 up=0,0,1";
			return line;
		},
		"E-POS-OUTSIDE", "lvl", "no room"},
	{"more openings than rooms",
		"room a 0 0 0 4 4 2\nroom b 4 0 0 8 4 2\n"
		"opening a b y=0.2..1 z=0..1\nopening a b y=1.5..2.5 z=0..1\nopening a b y=3..3.8 z=0..1\n",
		kPairSidecar, [](sources_s& s) { return s.Line(s.obj, "o a"); }, "E-SCAN-BOUND", "obj", "3 openings"},
	{"damaged sidecar line names its key", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Line(s.lvl, "start");
			s.lvl[line - 1] = "start pos=1,2 fwd=0,1,0 up=0,0,1";
			return line;
		},
		"E-SIDECAR", "lvl", "key 'pos'"},
	{"unknown sidecar key", kBox, kBoxSidecar,
		[](sources_s& s) {
			s.lvl.push_back("group m ambiant=1,2,3");
			// The line was appended, so the number of lines is its own line number. Most of the
			// rows below return it the same way, after the last line they add.
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "unknown key 'ambiant'"},
	{"picture line with a bad key", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Line(s.lvl, "texture wall.png");
			s.lvl[line - 1] = "texture wall.png grid size=5000";
			return line;
		},
		"E-SIDECAR", "lvl", "key 'size'"},
	{"sidecar group that is no room", kBox, kBoxSidecar,
		[](sources_s& s) {
			s.lvl.push_back("group hall ambient=1,2,3");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "hall"},
	{"node outside every room", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node lost pos=20,2,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-POS-OUTSIDE", "lvl", "node lost"},
	{"node 50 units from a wall", kPair, kPairSidecar,
		[](sources_s& s) {
			// The node's y of 0.1953125 is 50 world units from the wall y = 0. The start and the
			// nodes have separate codes for standing too near.
			s.lvl.push_back("node close pos=2,0.1953125,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-POS-CLEARANCE", "lvl", "50 world units"},
	{"link to a node never defined", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n0 pos=2,2,1");
			s.lvl.push_back("link n0 nowhere");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "nowhere"},
	{"link joining a node to itself", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n0 pos=2,2,1");
			s.lvl.push_back("link n0 n0");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "joins itself"},
	{"node given twice", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n0 pos=2,2,1");
			s.lvl.push_back("node n0 pos=6,2,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "given twice"},
	{"node mask that is no number", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n0 pos=2,2,1 mask=all");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "key 'mask'"},
	{"camera in a group that is no room", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("camera c pos=2,2,1 dir=1,0,0 up=0,0,1 group=hall");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "hall"},
	{"camera looking along its up", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("camera c pos=2,2,1 dir=0,0,2 up=0,0,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "parallel"},
	{"camera without its up", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("camera c pos=2,2,1 dir=1,0,0");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "missing key 'up'"},
	{"area applying a mod never defined", kPair, kPairSidecar,
		[](sources_s& s) {
			// Misspells the mod by one letter. The row wants the error at the line that uses the
			// name and not at the mod's own line.
			s.lvl.push_back("mod open_door v = 1");
			s.lvl.push_back("var v 0");
			s.lvl.push_back("area a sphere pos=2,2,1 r=0.5 enter=open_dor");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "mod 'open_dor'"},
	{"event opening a door never defined", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("when v == 1 : opendoor door9");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "scenery 'door9'"},
	{"event showing a message never defined", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("message hello \"Hello.\"");
			s.lvl.push_back("when v == 1 : message helo");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "message 'helo'"},
	{"test of a variable never defined", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("when w == 1 : levelend");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "var 'w'"},
	{"mod chained to a mod never defined", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("mod m v += 1 then=n");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "mod 'n'"},
	{"variable name of 40 bytes", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var a_name_of_forty_bytes_is_far_too_long_ 0");
			return static_cast<int>(s.lvl.size());
		},
		"E-NAME-LONG", "lvl", "31"},
	{"message with a line break", kPair, kPairSidecar,
		[](sources_s& s) {
			// The break is a lone carriage return, so the line stays whole when the sidecar is
			// split at line feeds and the fault is met inside the quotes.
			s.lvl.push_back("message m \"one\rtwo\"");
			return static_cast<int>(s.lvl.size());
		},
		"E-TEXT", "lvl", "line break"},
	{"empty message", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("message m \"\" once");
			return static_cast<int>(s.lvl.size());
		},
		"E-TEXT", "lvl", "empty"},
	{"language copy missing a message's text", kPair, kPairSidecar,
		[](sources_s& s) {
			// Once a language has a title and description its copy must be complete. The message
			// appended last has no French text, so the error is wanted at that message's line.
			s.lvl.push_back("title fr \"Paire\"");
			s.lvl.push_back("desc fr \"Deux salles.\"");
			s.lvl.push_back("message m \"one\"");
			return static_cast<int>(s.lvl.size());
		},
		"E-TEXT", "lvl", "no fr text"},
	{"language copy without its title", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("message m \"one\"");
			s.lvl.push_back("message m de \"eins\"");
			// What is missing is a line that was not written, so no line number is asked for.
			return 0;
		},
		"E-TEXT", "lvl", "de copy lacks its title"},
	{"message's text in a language before the message", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("message m it \"uno\"");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "not given before"},
	{"title in a language the game lacks", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("title nl \"Paar\"");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "'nl' is not a language"},
	{"event with an operand too many", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("when v == 1 : levelend now");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "levelend wants 0 operands"},
	{"unknown operation", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("mod m v := 1");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "':=' is not an operation"},
	{"pickup outside every room", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("pickup p type=1 pos=20,2,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-POS-OUTSIDE", "lvl", "pickup p"},
	{"door without its model", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("door d pos=2,2,1 fwd=0,1,0 up=0,0,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "key 'model'"},
	{"door applying a mod beyond a signed 16-bit field", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			// Runs to 32768 inclusive, which makes 32769 mods, m0 to m32768. The door names the
			// last, whose number 32768 is one more than a signed 16-bit field can hold.
			for (int i = 0; i <= 32768; ++i) {
				s.lvl.push_back("mod m" + std::to_string(i) + " v = 1");
			}
			s.lvl.push_back("door d model=d.cob pos=2,2,1 fwd=0,1,0 up=0,0,1 opened=m32768");
			return static_cast<int>(s.lvl.size());
		},
		"E-LIMIT-MODS", "lvl", "32767"},
	{"light kind unknown", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("light l strobe pos=2,2,1 radius=1 color=1,2,3");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "fixed, pulse, flicker or spot"},
	{"goal of no depth", kPair, kPairSidecar,
		[](sources_s& s) {
			// The middle half size is 0, which gives a box without volume.
			s.lvl.push_back("goal g pos=2,2,1 half=0.5,0,0.5");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "key 'half'"},
	{"goal outside every room", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("goal g pos=20,2,1 half=0.5,0.5,0.5");
			return static_cast<int>(s.lvl.size());
		},
		"E-POS-OUTSIDE", "lvl", "goal g"},
	// Pictures and libraries come from the OBJ's folder only: a level must
	// not carry away a file of the machine that builds it.
	{"picture named by an absolute path", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Line(s.mtl, "map_Kd textures/wall.png");
			s.mtl[line - 1] = "map_Kd /etc/passwd";
			return line;
		},
		"E-MAT-TEXTURE", "mtl", "absolute path"},
	{"picture climbing out of the folder", kBox, kBoxSidecar,
		[](sources_s& s) {
			// A real picture is put at the place the path leads to, so the refusal can only come
			// from the path and not from a missing file.
			s.pictures.push_back("../elsewhere/wall.png");
			const int line = s.Line(s.mtl, "map_Kd textures/wall.png");
			s.mtl[line - 1] = "map_Kd textures/../../elsewhere/wall.png";
			return line;
		},
		"E-MAT-TEXTURE", "mtl", "'..'"},
	{"picture through a link out of the folder", kBox, kBoxSidecar,
		[](sources_s& s) {
			s.pictures.push_back("../elsewhere/wall.png");
			// The target is read from the folder that holds the link, so "textures" leads to the
			// folder beside the sources, where the picture does exist. The path in the library
			// looks harmless; only following it shows where it ends.
			s.links["textures"] = "../elsewhere";
			return s.Line(s.mtl, "map_Kd textures/wall.png");
		},
		"E-MAT-TEXTURE", "mtl", "symbolic link"},
	{"picture that is not one", kBox, kBoxSidecar,
		[](sources_s& s) {
			s.texts["textures/wall.png"] = "root:x:0:0:root:/root:/bin/bash\n";
			return s.Line(s.mtl, "map_Kd textures/wall.png");
		},
		"E-MAT-TEXTURE", "mtl", "not one the game decodes"},
	{"picture that is a device", kBox, kBoxSidecar,
		[](sources_s& s) {
			// A device that gives zero bytes without end. The row must be refused by what the file
			// is, before its content is read.
			s.links["textures/wall.png"] = "/dev/zero";
			return s.Line(s.mtl, "map_Kd textures/wall.png");
		},
		"E-MAT-TEXTURE", "mtl", "symbolic link"},
	{"material library named by an absolute path", kBox, kBoxSidecar,
		[](sources_s& s) {
			const int line = s.Line(s.obj, "mtllib");
			s.obj[line - 1] = "mtllib /etc/passwd";
			return line;
		},
		"E-OBJ-MTLLIB", "obj", "absolute path"},
	// What the game's readers refuse, the build refuses first, at its line.
	{"more pickups than a level holds", kPair, kPairSidecar,
		[](sources_s& s) {
			for (int i = 0; i < 40004; ++i) {
				s.lvl.push_back("pickup p" + std::to_string(i) + " type=1 pos=2,2,1");
			}
			return static_cast<int>(s.lvl.size()) - 40004 + 32768;
		},
		"E-LIMIT-COUNT", "lvl", "at most 32767"},
	{"water a million units wide", kPair, kPairSidecar,
		[](sources_s& s) {
			// 4000 OBJ units are 1,024,000 world units. The error is wanted for the number of
			// nodes such a surface would need, before the box of the room comes into it.
			s.lvl.push_back("water w pos=2,2,0.5 size=4000,1 full=0.25 empty=-0.25 speed=0.5,0.5");
			return static_cast<int>(s.lvl.size());
		},
		"E-WATER", "lvl", "nodes"},
	{"water wider than its room", kPair, kPairSidecar,
		[](sources_s& s) {
			// Centred at x = 2 and 6 wide, the water would reach from -1 to 5, past room a's 0 and
			// 4 at both ends.
			s.lvl.push_back("water w pos=2,2,0.5 size=6,1 full=0.25 empty=-0.25 speed=0.5,0.5");
			return static_cast<int>(s.lvl.size());
		},
		"E-WATER", "lvl", "beyond the box of its room"},
	{"water filling above its room", kPair, kPairSidecar,
		[](sources_s& s) {
			// A filling height of 3 is more than the room's whole height of 2, so the raised
			// surface leaves the box although the water fits in width and depth.
			s.lvl.push_back("water w pos=2,2,0.5 size=1,1 full=3 empty=0 speed=0.5,0.5");
			return static_cast<int>(s.lvl.size());
		},
		"E-WATER", "lvl", "beyond the box of its room"},
	{"mods chained in a circle", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("mod a v += 1 then=b");
			s.lvl.push_back("mod b v += 2 then=c");
			s.lvl.push_back("mod c v += 3 then=a");
			// The circle is closed by the last of the three lines, and the error is wanted there,
			// with the whole chain spelled out from a back to a.
			return static_cast<int>(s.lvl.size());
		},
		"E-LOGIC-CYCLE", "lvl", "a -> b -> c -> a"},
	{"mod chained to itself", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("mod a v += 1 then=a");
			return static_cast<int>(s.lvl.size());
		},
		"E-LOGIC-CYCLE", "lvl", "a -> a"},
	{"enemies leading one another in a circle", kPair, kPairSidecar,
		[](sources_s& s) {
			// A node is given so that the enemies have a network to belong to and the circle of
			// leaders is the fault under test. The three stand at different places in room b.
			s.lvl.push_back("node n pos=6,2,1");
			s.lvl.push_back("enemy a type=1 pos=5,2,1 fwd=1,0,0 up=0,0,1 leader=b");
			s.lvl.push_back("enemy b type=1 pos=6,2,1.5 fwd=1,0,0 up=0,0,1 leader=c");
			s.lvl.push_back("enemy c type=1 pos=7,2,1 fwd=1,0,0 up=0,0,1 leader=a");
			return static_cast<int>(s.lvl.size());
		},
		"E-LEADER-CYCLE", "lvl", "a -> b -> c -> a"},
	{"enemy leading itself", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n pos=6,2,1");
			s.lvl.push_back("enemy a type=1 pos=5,2,1 fwd=1,0,0 up=0,0,1 leader=a");
			return static_cast<int>(s.lvl.size());
		},
		"E-LEADER-CYCLE", "lvl", "a -> a"},
	{"enemy on no node's network", kPair, kPairSidecar,
		[](sources_s& s) {
			// Mask 2 is binary 010 and mask 5 is 101, so the two have no bit in common and the
			// enemy could use none of the nodes.
			s.lvl.push_back("node n pos=6,2,1 mask=2");
			s.lvl.push_back("enemy a type=1 pos=5,2,1 fwd=1,0,0 up=0,0,1 mask=5");
			return static_cast<int>(s.lvl.size());
		},
		"E-ENEMY-MASK", "lvl", "mask 5 shares no bit"},
	{"enemy on every network", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n pos=6,2,1");
			// 4294967295 has all 32 bits set, the same value that the verify test below finds
			// refused in a built enemy file. Here it is stopped while the sidecar is read, as a
			// number out of range.
			s.lvl.push_back("enemy a type=1 pos=5,2,1 fwd=1,0,0 up=0,0,1 mask=4294967295");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "key 'mask': '4294967295' is not a whole number in range"},
	{"enemy led by no enemy", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("node n pos=6,2,1");
			s.lvl.push_back("enemy a type=1 pos=5,2,1 fwd=1,0,0 up=0,0,1 leader=nobody");
			return static_cast<int>(s.lvl.size());
		},
		"E-REF", "lvl", "enemy 'nobody' is not defined"},
	{"enemy outside every room", kPair, kPairSidecar,
		[](sources_s& s) {
			// A z of 9 is above the rooms' ceiling at 2; x and y alone would put the enemy in room
			// b.
			s.lvl.push_back("node n pos=6,2,1");
			s.lvl.push_back("enemy a type=1 pos=5,2,9 fwd=1,0,0 up=0,0,1");
			return static_cast<int>(s.lvl.size());
		},
		"E-POS-OUTSIDE", "lvl", "enemy a lies in no room"},
	{"mod dividing by zero", kPair, kPairSidecar,
		[](sources_s& s) {
			s.lvl.push_back("var v 0");
			s.lvl.push_back("mod a v /= 0");
			return static_cast<int>(s.lvl.size());
		},
		"E-SIDECAR", "lvl", "dividing by 0"},
};

class zoxLevelBuilderValidatorTest : public zoxLevelBuilderTest,
									 public ::testing::WithParamInterface<validatorRow_s> {};

TEST_P(zoxLevelBuilderValidatorTest, ABrokenSourceGivesItsCodeWithFileAndLine) {
	// The rooms text is parsed and turned into an OBJ and its library with nothing wrong, then the
	// row's function edits the lines, and only after that are the files written. An assertion on
	// the first two steps separates a bad row from a fault in the validator.
	const validatorRow_s& row = GetParam();
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms(row.rooms, "t.rooms", rooms, diagnostics)) << diagnostics.Text();
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "t.rooms", "t.mtl", obj, mtl, diagnostics)) << diagnostics.Text();
	sources_s sources{Lines(obj), Lines(mtl), Lines(row.sidecar), {}, {}, {}};
	// Called before anything is written, since it also fills the lists of pictures, texts and
	// links that the loops below put on disk.
	const int line = row.mutate(sources);
	const fs::path folder = fs::path(harness.Folder()) / "broken";
	fs::create_directories(folder);
	WriteText(folder / "t.obj", Join(sources.obj));
	WriteText(folder / "t.mtl", Join(sources.mtl));
	WriteText(folder / "t.lvl", Join(sources.lvl));
	// Pictures, texts and links are placed in this order, each after its parent folder was made. A
	// path may climb out of the folder with "..", which lands beside it and still inside the
	// harness's folder.
	for (const std::string& picture : sources.pictures) {
		fs::create_directories((folder / picture).parent_path());
		std::string error;
		ASSERT_TRUE(levelbuild::WriteTexture((folder / picture).string(), "checker", {}, error)) << error;
	}
	for (const auto& [name, text] : sources.texts) {
		fs::create_directories((folder / name).parent_path());
		WriteText(folder / name, text);
	}
	for (const auto& [name, target] : sources.links) {
		fs::create_directories((folder / name).parent_path());
		fs::create_symlink(target, folder / name);
	}
	levelbuild::levelBuildRequest_s request{(folder / "t.obj").string(), (folder / "t.lvl").string(), "", false, false, ""};
	// Status 1 stands for sources that were read and refused; a file that cannot be read gives 2,
	// as the exit status table shows.
	EXPECT_EQ(levelbuild::BuildLevel(request, diagnostics), 1) << diagnostics.Text();
	const std::string file = std::string("t.") + row.file;
	bool found = false;
	for (const levelbuild::diagnostic_s& item : diagnostics.items) {
		// One diagnostic has to match in every part: an error, with the code, the file, the line
		// (unless 0) and the words. Others may stand beside it, since one broken line often leads
		// to further errors.
		found |= item.error && item.code == row.code && item.file == file && (line == 0 || item.line == line) &&
			item.message.find(row.words) != std::string::npos;
	}
	EXPECT_TRUE(found) << "wanted " << file << ":" << line << ": error[" << row.code << "] ..." << row.words
					   << "...\ngot:\n" << diagnostics.Text();
	EXPECT_EQ(app.app.printed, "") << "the engine's reader met nothing the scan let through";
}

INSTANTIATE_TEST_SUITE_P(Rows, zoxLevelBuilderValidatorTest, ::testing::ValuesIn(s_validatorRows),
	[](const ::testing::TestParamInfo<validatorRow_s>& info) {
		std::string name;
		for (const char* c = info.param.name; *c; ++c) {
			// The cast keeps isalnum defined for bytes above 127, which are negative where char is
			// signed.
			name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
		}
		return name;
	});

// A room of 72,000 vertices: each quad of its floor has texture coordinates of its own.
TEST_F(zoxLevelBuilderTest, ARoomOfSeventyThousandVerticesIsRefused) {
	// 150 x 120 quads of four corners each make 72,000 vertices. The vt lines differ for every
	// corner (the quad's number and the corner's), so no two corners can be merged into one vertex
	// even where their positions are equal.
	std::string obj = "mtllib t.mtl\no big\n";
	std::string faces = "usemtl floor\n";
	int next = 1;
	for (int y = 0; y < 120; ++y) {
		for (int x = 0; x < 150; ++x) {
			const int quad = y * 150 + x;
			for (int c = 0; c < 4; ++c) {
				// Corners 0 to 3 go (0,0), (1,0), (1,1), (0,1) around the quad, anticlockwise seen
				// from above, so the floor faces up as its normal says.
				const int cx = x + (c == 1 || c == 2), cy = y + (c >= 2);
				obj += "v " + std::to_string(cx * 0.02) + " " + std::to_string(cy * 0.02) + " 0\n";
				obj += "vt " + std::to_string(quad) + " " + std::to_string(c) + "\n";
			}
			faces += "f " + std::to_string(next) + "/" + std::to_string(next) + "/1 " + std::to_string(next + 1) + "/" +
				std::to_string(next + 1) + "/1 " + std::to_string(next + 2) + "/" + std::to_string(next + 2) + "/1 " +
				std::to_string(next + 3) + "/" + std::to_string(next + 3) + "/1\n";
			// Positions and texture coordinates are written in step, four of each per quad, so one
			// running number serves both in the face lines.
			next += 4;
		}
	}
	const fs::path folder = fs::path(harness.Folder()) / "big";
	fs::create_directories(folder);
	WriteText(folder / "t.obj", obj + "vn 0 0 1\n" + faces);
	WriteText(folder / "t.mtl", "newmtl floor\nmap_Kd floor.png\n");
	WriteText(folder / "t.lvl", "level big\ntitle \"Big\"\nstart pos=1,1,1 fwd=0,1,0 up=0,0,1\ntexture floor.png checker\n");
	levelbuild::diagnostics_s diagnostics;
	levelbuild::levelBuildRequest_s request{(folder / "t.obj").string(), (folder / "t.lvl").string(), "", false, false, ""};
	EXPECT_EQ(levelbuild::BuildLevel(request, diagnostics), 1);
	EXPECT_TRUE(diagnostics.Has("E-LIMIT-VERTS")) << diagnostics.Text().substr(0, 2000);
	EXPECT_NE(diagnostics.Text().find("room big has 72000 vertices; a room's index buffer reaches 65535: split it into "
									  "several 'o' objects"),
		std::string::npos)
		<< diagnostics.Text().substr(0, 2000);
}

}

namespace {

// Runs the program; its exit status, what it said on standard error in said.
int RunTool(const std::string& arguments, std::string* said = nullptr) {
	// The process id keeps test programs that run side by side from writing to the same file.
	const fs::path errors = fs::temp_directory_path() / ("levelbuild-" + std::to_string(::getpid()) + ".txt");
	// A program that never ends (reading a device, waiting on a pipe) fails the row instead of the run.
	const std::string command =
		std::string("timeout 120 '") + ZOX_LEVELBUILD + "' " + arguments + " 2>'" + errors.string() + "'";
	// The arguments go through the shell as written, so callers put quotes around their paths. A
	// run that is stopped by the time limit ends with timeout's own status, 124, which no row
	// expects.
	const int status = std::system(command.c_str());
	if (said) {
		*said = ReadText(errors);
	}
	fs::remove(errors);
	// A program ended by a signal has no exit status; -1 stands for it and matches none of the
	// wanted numbers.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keyed by the path relative to the folder, with forward slashes, so the outputs of two runs in
// different folders can be compared name by name.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
	std::map<std::string, std::string> files;
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
		if (entry.is_regular_file()) {
			files[fs::relative(entry.path(), folder).generic_string()] = ReadText(entry.path());
		}
	}
	return files;
}

TEST_F(zoxLevelBuilderTest, TheToolsAnswerHelpOnStandardOutput) {
	const struct {
		const char* program;
		const char* says;
	} rows[] = {
		{ZOX_LEVELBUILD, "levelbuild rooms   <src.rooms> --out <src.obj>"},
		{ZOX_ZPFPACK, "--root     the folder packed"},
		{ZOX_LEVELPICGEN, "usage: levelpicgen NAME OUTPUT.png"},
		{ZOX_DATALINT, "usage: zoxdatalint PACK [--base BASEPACK]"},
	};
	const fs::path said = fs::path(harness.Folder()) / "help.txt";
	for (const auto& row : rows) {
		SCOPED_TRACE(row.program);
		// Both streams go to the one file, in place of the file of the row before, so a failure
		// prints whatever the program said wherever it said it.
		const int status = std::system((std::string("'") + row.program + "' --help >'" + said.string() + "' 2>&1").c_str());
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
		EXPECT_NE(ReadText(said).find(row.says), std::string::npos) << ReadText(said);
	}
}

TEST_F(zoxLevelBuilderTest, RoomsMakesTheFolderOfItsOutputAsLevelAndModelDo) {
	const fs::path folder = fs::path(harness.Folder()) / "roomsout";
	fs::create_directories(folder);
	WriteText(folder / "box.rooms", kBox);
	std::string said;
	// Neither "not" nor "yet" exists, so the program has to make two levels of folders, and the
	// material library has to land beside the OBJ.
	EXPECT_EQ(RunTool("rooms '" + (folder / "box.rooms").string() + "' --out '" + (folder / "not" / "yet" / "box.obj").string() +
				  "'", &said), 0) << said;
	EXPECT_TRUE(fs::exists(folder / "not" / "yet" / "box.obj")) << said;
	EXPECT_TRUE(fs::exists(folder / "not" / "yet" / "box.mtl")) << said;
}

TEST_F(zoxLevelBuilderTest, AFaultOnEveryFaceOfALargeFileIsSaidAFewTimesThenCounted) {
	// 400,000 triangles over a grid of 1,000 positions, as a scanned model is exported.
	struct largeRow_s {
		const char* name;
		const char* corner;  // %d: the position's index
		const char* said;
	};
	const largeRow_s rows[] = {
		{"positions and normals only", "%d//1",
			"big.obj:1008: error[E-OBJ-FACEFORM]: 400000 faces (the first here) without texture coordinates"},
		{"texture coordinates the file lacks", "%d/5/1", "big.obj: error[E-OBJ-INDEX]: 399995 more like these not shown\n"},
	};
	const fs::path folder = fs::path(harness.Folder()) / "large";
	fs::create_directories(folder);
	WriteText(folder / "big.mtl", "newmtl skin\nmap_Kd skin.png\n");
	for (const largeRow_s& row : rows) {
		SCOPED_TRACE(row.name);
		std::string obj = "mtllib big.mtl\no big\nusemtl skin\n";
		for (int i = 0; i < 1000; ++i) {
			// The digits of i are the coordinates: i = 237 gives x 7, y 3, z 2, so the thousand
			// positions fill a 10 x 10 x 10 grid without repeats.
			obj += "v " + std::to_string(i % 10) + " " + std::to_string(i / 10 % 10) + " " + std::to_string(i / 100) + "\n";
		}
		obj += "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n";
		char corner[32];
		for (int face = 0; face < 400000; ++face) {
			obj += "f";
			for (int k = 0; k < 3; ++k) {
				// Three positions in a row, wrapped into 1 to 1000, so the position numbers are
				// good and the fault in the rest of the corner is the one met. The row's corner
				// text is the format and must hold exactly one %d.
				std::snprintf(corner, sizeof(corner), row.corner, (face + k) % 1000 + 1);
				obj += std::string(" ") + corner;
			}
			obj += "\n";
		}
		WriteText(folder / "big.obj", obj);
		std::string said;
		EXPECT_EQ(RunTool("check '" + (folder / "big.obj").string() + "'", &said), 1) << said.substr(0, 2000);
		EXPECT_NE(said.find(row.said), std::string::npos) << said.substr(0, 2000);
		// The output has to stay short however many faces are at fault; eight lines leave room for
		// the shown errors and the closing count.
		EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 8) << said.substr(0, 2000);
	}
}

TEST_F(zoxLevelBuilderTest, AMissingPictureIsSaidOnceForAllTheRoomsUsingIt) {
	const fs::path folder = fs::path(harness.Folder()) / "twice";
	fs::create_directories(folder);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms(kPair, "t.rooms", rooms, diagnostics)) << diagnostics.Text();
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "t.rooms", "t.mtl", obj, mtl, diagnostics)) << diagnostics.Text();
	WriteText(folder / "t.obj", obj);
	WriteText(folder / "t.mtl", mtl);
	// Both rooms draw their walls with wall.png, which is neither in the folder nor drawn.
	std::string sidecar = kPairSidecar;
	// The line is cut out of a copy of the sidecar. It has to be present word for word, because
	// erasing from a position that was not found throws.
	sidecar.erase(sidecar.find("texture wall.png grid\n"), std::strlen("texture wall.png grid\n"));
	WriteText(folder / "t.lvl", sidecar);
	levelbuild::levelBuildRequest_s request{(folder / "t.obj").string(), (folder / "t.lvl").string(), "", false, false, ""};
	EXPECT_EQ(levelbuild::BuildLevel(request, diagnostics), 1);
	// Counts by code and not by words: both rooms have walls with this material, and the picture
	// must still be reported a single time.
	const auto said = std::count_if(diagnostics.items.begin(), diagnostics.items.end(),
		[](const levelbuild::diagnostic_s& item) { return item.code == "E-MAT-TEXTURE"; });
	EXPECT_EQ(said, 1) << diagnostics.Text();
}

TEST_F(zoxLevelBuilderTest, TheProgramBuildsTheSameBytesOnTwoRunsAndVerifiesThem) {
	const fs::path root = harness.Folder();
	// The chain (openings, tables) and the six walls (six pictures): every writer's bytes.
	for (const char* fixtureName : {"chain", "sixwalls"}) {
		SCOPED_TRACE(fixtureName);
		const levelbuild::roomFixture_s& fixture = *levelbuild::FindRoomFixture(fixtureName);
		const std::string name = fixture.name;
		const fs::path sources = root / "programsources" / name;
		fs::create_directories(sources);
		WriteText(sources / (name + ".rooms"), fixture.rooms);
		WriteText(sources / (name + ".lvl"), fixture.sidecar);
		std::map<std::string, std::string> runs[2];
		for (int run = 0; run < 2; ++run) {
			std::string said;
			// The runs write to different roots but both end in levels/name, since the program
			// refuses an output folder in which the game would not look for the level.
			const fs::path out = root / ("run" + std::to_string(run)) / "levels" / name;
			ASSERT_EQ(RunTool("rooms '" + (sources / (name + ".rooms")).string() + "' --out '" +
						  (sources / (name + ".obj")).string() + "'", &said), 0) << said;
			ASSERT_EQ(RunTool("level '" + (sources / (name + ".obj")).string() + "' --sidecar '" +
						  (sources / (name + ".lvl")).string() + "' --out '" + out.string() + "'", &said), 0) << said;
			EXPECT_EQ(said, "");
			ASSERT_EQ(RunTool("verify '" + out.string() + "'", &said), 0) << said;
			runs[run] = FolderBytes(out);
		}
		// Nine files of the level with six pictures make 15 for "sixwalls", and with three
		// pictures 12 for "chain".
		EXPECT_EQ(runs[0].size(), 9u + (name == "sixwalls" ? 6u : 3u)) << "the level's nine files and its pictures";
		for (const auto& [file, bytes] : runs[0]) {
			EXPECT_TRUE(runs[1].count(file) && runs[1][file] == bytes) << file << " differs between two runs";
		}
	}
}

struct exitRow_s {
	const char* name;
	// "%s" is the folder of good sources (box.obj, box.lvl) and broken ones
	// (flipped.obj), "%d" the data's definitions folder.
	const char* arguments;
	// 0 when nothing was refused, 1 when the input was read and found wrong (or a warning was made
	// to count as an error), 2 when the call itself was wrong or an input could not be read.
	int status;
	const char* said;
	// A file (under "%s") the run must not leave behind, or nullptr.
	const char* absent;
};

TEST_F(zoxLevelBuilderTest, TheProgramsExitStatusSaysWhatWentWrong) {
	const fs::path folder = fs::path(harness.Folder()) / "exit";
	fs::create_directories(folder);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms(kBox, "box.rooms", rooms, diagnostics));
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "box.rooms", "box.mtl", obj, mtl, diagnostics));
	WriteText(folder / "box.obj", obj);
	WriteText(folder / "box.mtl", mtl);
	WriteText(folder / "box.lvl", kBoxSidecar);
	WriteText(folder / "unused.lvl", std::string(kBoxSidecar) + "material glass alpha=128\n");
	WriteText(folder / "door.lvl", std::string(kBoxSidecar) + "door d model=door.cob pos=2,2,1 fwd=0,1,0 up=0,0,1\n");
	WriteText(folder / "pickup.lvl", std::string(kBoxSidecar) + "pickup p type=0 pos=2,2,1\n");
	WriteText(folder / "enemy99.lvl", std::string(kBoxSidecar) + "node n pos=2,3,1\nenemy e type=99 pos=2,2,1 fwd=0,1,0 up=0,0,1\n");
	WriteText(folder / "wasp.lvl", std::string(kBoxSidecar) + "enemy e type=wasp pos=2,2,1 fwd=0,1,0 up=0,0,1\n");
	sources_s flipped{Lines(obj), {}, {}, {}, {}, {}};
	flipped.Flip(flipped.Face("m", "floor"));
	WriteText(folder / "flipped.obj", Join(flipped.obj));
	// Inputs that never end, beside the folder: a pipe nobody writes, and a
	// file larger than the tool reads.
	const fs::path inputs = fs::path(harness.Folder()) / "endless";
	fs::create_directories(inputs);
	// Opening a pipe for reading waits until somebody opens it for writing, which nobody does
	// here. The program must see what kind of file it is before it opens it, or this row would run
	// into the time limit.
	ASSERT_EQ(::mkfifo((inputs / "pipe.obj").c_str(), 0600), 0);
	std::ofstream(inputs / "huge.obj").put('#');
	// One byte over the limit, reached by setting the size instead of writing the data, so the
	// test does not have to produce 64 MiB.
	fs::resize_file(inputs / "huge.obj", levelbuild::MAX_INPUT_BYTES + 1);
	fs::create_directories(fs::path(harness.Folder()) / "devicelevel");
	fs::create_symlink("/dev/zero", fs::path(harness.Folder()) / "devicelevel" / "zero");
	// The rows share one folder and run in order. Those that want no files in levels/box must stay
	// before the last row, which does build a level there; moved behind it they would find its
	// files and fail.
	const exitRow_s rows[] = {
		{"no mode", "", 2, "usage", nullptr},
		{"unknown mode", "bake %s/box.obj", 2, "unknown mode", nullptr},
		{"level without --out", "level %s/box.obj --sidecar %s/box.lvl", 2, "usage", nullptr},
		{"missing OBJ", "check %s/none.obj", 2, "none.obj: error[E-IO]", nullptr},
		{"clean check", "check %s/box.obj --sidecar %s/box.lvl", 0, "", nullptr},
		{"flipped face", "check %s/flipped.obj --sidecar %s/box.lvl", 1, "error[E-SHELL-ORIENT]", nullptr},
		{"warning passes", "check %s/box.obj --sidecar %s/unused.lvl", 0, "unused.lvl:7: warning[W-UNUSED]", nullptr},
		{"warning with --werror", "check %s/box.obj --sidecar %s/unused.lvl --werror", 1, "warning[W-UNUSED]", nullptr},
		{"unknown texture kind", "texture plaid --out %s/p.png", 1, "unknown kind 'plaid'", nullptr},
		{"a picture drawn", "texture noise seed=3 cell=4 --out %s/n.png", 0, "", nullptr},
		{"verify a folder that is none", "verify %s/nothing", 2, "is not a level folder", nullptr},
		{"verify a folder without the level", "verify %s", 1, "error[E-VERIFY-LOAD]", nullptr},
		// Every input is a regular file of bounded size, or refused at once.
		{"a device as the OBJ", "check /dev/zero --sidecar %s/box.lvl", 2,
			"/dev/zero: error[E-IO]: cannot be read: is not a regular file", nullptr},
		{"a device as the sidecar", "check %s/box.obj --sidecar /dev/zero", 2,
			"/dev/zero: error[E-IO]: cannot be read: is not a regular file", nullptr},
		{"a device as the rooms", "rooms /dev/zero --out %s/zero.obj", 2,
			"/dev/zero: error[E-IO]: cannot be read: is not a regular file", "zero.obj"},
		{"a device as a model's OBJ", "model /dev/zero --out %s/zero.mx", 2,
			"zero: error[E-IO]: cannot be read: is not a regular file", "zero.mx"},
		{"a device as a model sidecar", "model --model /dev/zero --out %s/", 2,
			"/dev/zero: error[E-IO]: cannot be read: is not a regular file", nullptr},
		{"a pipe as the OBJ", "check %s/../endless/pipe.obj --sidecar %s/box.lvl", 2,
			"pipe.obj: error[E-IO]: cannot be read: is not a regular file", nullptr},
		{"an OBJ larger than the tool reads", "check %s/../endless/huge.obj --sidecar %s/box.lvl", 2,
			"huge.obj: error[E-IO]: cannot be read: is larger than 64 MiB", nullptr},
		{"a device in the folder verify reads", "verify %s/../devicelevel", 2, "zero: error[E-IO]: is not a regular file",
			nullptr},
		// What verify refuses the level mode does not write.
		{"a level whose door has no model yet", "level %s/box.obj --sidecar %s/door.lvl --out %s/levels/box", 1,
			"error[E-VERIFY-WARNING]: the load printed: zoxMorvaneComponentedObject::LoadFromFile - Unable to locate "
			"levels/box/bgobjects/door.cob", "levels/box/box.mxv"},
		{"a level whose door's model is not built says what to build first",
			"level %s/box.obj --sidecar %s/door.lvl --out %s/levels/box", 1,
			"error[E-VERIFY-MODEL]: the scenery model levels/box/bgobjects/door.cob is not built: build its .mdl first",
			"levels/box/box.mxv"},
		{"an enemy of a type the definitions lack", "check %s/box.obj --sidecar %s/enemy99.lvl --defs %d", 1,
			"enemy99.lvl:8: error[E-REF]: enemy 'e': type 99 is no 'Enemy 99' block of", nullptr},
		{"an enemy type that is no number", "check %s/box.obj --sidecar %s/wasp.lvl", 1,
			"'wasp' is not a whole number in range: an enemy's type is the number N of an 'Enemy N' block of "
			"defs/enemies.txt", nullptr},
		{"a level with pickups and no kinds for them", "level %s/box.obj --sidecar %s/pickup.lvl --out %s/levels/box", 1,
			"error[E-VERIFY-DEFS]", "levels/box/box.pic"},
		{"a level in a folder the game does not look in", "level %s/box.obj --sidecar %s/box.lvl --out %s/levels/other", 1,
			"the game looks for levels/box/box.mxv", "levels/other/box.mxv"},
		{"a level with pickups and their kinds", "level %s/box.obj --sidecar %s/pickup.lvl --out %s/levels/box --defs %d", 0,
			"", nullptr},
	};
	for (const exitRow_s& row : rows) {
		std::string arguments = row.arguments;
		// Replaces until none is left, as several rows name the folder more than once. The paths
		// put in must not contain the same marks, or the loop would not end, and must hold no
		// spaces, since these rows do not quote them.
		for (size_t at; (at = arguments.find("%s")) != std::string::npos;) {
			arguments.replace(at, 2, folder.string());
		}
		for (size_t at; (at = arguments.find("%d")) != std::string::npos;) {
			arguments.replace(at, 2, ZOX_DATA_DIR "/defs");
		}
		std::string said;
		EXPECT_EQ(RunTool(arguments, &said), row.status) << row.name << "\n" << said;
		EXPECT_NE(said.find(row.said), std::string::npos) << row.name << "\n" << said;
		// Applies to whichever row reports a model that is not built. If the report holds no raw
		// text of the load, the search gives the largest position there is and the comparison
		// holds.
		if (said.find("E-VERIFY-MODEL") != std::string::npos) {
			EXPECT_LT(said.find("E-VERIFY-MODEL"), said.find("E-VERIFY-WARNING"))
				<< row.name << ": what to build comes before the raw text of the load\n" << said;
		}
		if (row.absent) {
			EXPECT_FALSE(fs::exists(folder / row.absent)) << row.name << ": nothing is written";
		}
	}
	EXPECT_TRUE(fs::exists(folder / "levels" / "box" / "box.pic")) << "the level with its pickups' kinds is written";
	// A build that was refused must clean up what it prepared. The rows before the last were
	// refused while aiming at this folder, so anything they left would be seen here.
	for (const fs::directory_entry& entry : fs::directory_iterator(folder / "levels")) {
		EXPECT_EQ(entry.path().filename(), "box") << "a build leaves only the level's folder behind";
	}
}

}

namespace {

// What the sidecar says of rooms and materials reaches the geometry: the
// room's colour, up and baked ambient, a translucent material, and a clip
// ceiling that closes the room without being drawn.
TEST_F(zoxLevelBuilderTest, SidecarSettingsReachTheGeometry) {
	const fs::path folder = fs::path(harness.Folder()) / "settings";
	fs::create_directories(folder);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms("room m 0 0 0 4 4 2 floor=floor wall=glass ceil=clip\n", "s.rooms", rooms,
		diagnostics));
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "s.rooms", "s.mtl", obj, mtl, diagnostics));
	WriteText(folder / "s.obj", obj);
	WriteText(folder / "s.mtl", mtl);
	WriteText(folder / "s.lvl",
		"level s\ntitle \"S\"\ndesc \"Settings.\"\nstart pos=2,2,1 fwd=0,1,0 up=0,0,1\n"
		"group m ambient=200,100,50 up=0,1,1 color=10,20,30,40\nmaterial glass alpha=128\n"
		"texture floor.png checker\ntexture glass.png grid\n");
	// Built with an output folder this time, levels/s under the harness's folder, because the
	// level is loaded back by that name below.
	levelbuild::levelBuildRequest_s request{(folder / "s.obj").string(), (folder / "s.lvl").string(),
		harness.Folder() + "/levels/s", true, false, ""};
	ASSERT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/s/s")));
	const levelGroup_s& group = level.Group(0);
	EXPECT_EQ(group.groupColor.r, 10);
	EXPECT_EQ(group.groupColor.g, 20);
	EXPECT_EQ(group.groupColor.b, 30);
	EXPECT_EQ(group.groupColor.a, 40);
	// The sidecar's up of 0,1,1 has length 1.414 and reaches the level at length one, as 0,
	// 0.7071, 0.7071.
	EXPECT_TRUE(Near(group.upVector, zoxVec3(0, std::sqrt(0.5f), std::sqrt(0.5f)), 1e-5f)) << Text(group.upVector);
	// Glass first (the walls come first in the OBJ), then the floor; no clip.
	ASSERT_EQ(group.texGroupList.Length(), 2u);
	EXPECT_STREQ(level.m_textureNames[group.texGroupList[0].sections[0].textureIndex].c_str(), "glass.png");
	// The lowest flag bit marks translucency and is set twice, on the texture group and on its
	// section; both are checked, for the glass and for the opaque floor.
	EXPECT_EQ(group.texGroupList[0].flags & 1, 1);
	EXPECT_EQ(group.texGroupList[0].sections[0].flags & 1, 1u) << "translucent";
	EXPECT_EQ(group.texGroupList[1].flags & 1, 0);
	EXPECT_EQ(group.texGroupList[1].sections[0].flags & 1, 0u);
	const zoxMorvaneLevelRenderResource& resource = *group.renderResource;
	const mxVtx_s& glass = resource.vertices[resource.indices[group.texGroupList[0].sections[0].firstIndex]];
	const mxVtx_s& floor = resource.vertices[resource.indices[group.texGroupList[1].sections[0].firstIndex]];
	// The room's ambient gives the first three parts and the material's alpha the fourth, so the
	// glass has 200, 100, 50 from the group line and 128 from the material line. The group's own
	// colour, 10,20,30,40, does not enter the vertices.
	EXPECT_EQ(std::vector<int>({glass.color.r, glass.color.g, glass.color.b, glass.color.a}),
		std::vector<int>({200, 100, 50, 128}));
	EXPECT_EQ(floor.color.a, 255);
	EXPECT_NEAR(floor.z, 0.0f, 1e-4f);
	// The clip ceiling still closes the room.
	EXPECT_TRUE(level.InsideBSP(zoxVec3(512, 512, 500), 0));
	// The room is 2 units high, 512 in world units, so z = 500 is just below the ceiling and z =
	// 520 just above it.
	EXPECT_FALSE(level.InsideBSP(zoxVec3(512, 512, 520), 0));
}

// Lighting cells: each room's grids span its box in 256-unit cells, every
// vertex listed once in the cell that holds it, and the colour table gives
// back the room's ambient (stored darkened and inverted).
TEST_F(zoxLevelBuilderTest, LightingCellsReadBackWithEachRoomsAmbient) {
	// Two ambients for each build, one per room. Full white, full black and an alpha other than
	// 255 are among them, since the ends of the range are where a colour stored inverted would go
	// wrong first.
	const struct {
		std::array<int, 4> a, b;
	} pairs[] = {
		{{160, 160, 160, 255}, {255, 220, 180, 255}},
		{{40, 80, 200, 128}, {0, 0, 0, 255}},
		{{255, 255, 255, 255}, {12, 200, 90, 255}},
	};
	int build = 0;
	for (const auto& pair : pairs) {
		const std::string name = "cells" + std::to_string(build++);
		const fs::path folder = fs::path(harness.Folder()) / name;
		fs::create_directories(folder);
		levelbuild::diagnostics_s diagnostics;
		levelbuild::roomsFile_s rooms;
		std::string obj, mtl;
		// The second room is 3 x 2.5 x 1.5 units: its grid rounds up.
		ASSERT_TRUE(levelbuild::ParseRooms("room a 0 0 0 4 4 2\nroom b 4 0 0 7 2.5 1.5\nopening a b y=0.5..2 z=0..1\n",
			"c.rooms", rooms, diagnostics)) << diagnostics.Text();
		ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "c.rooms", "c.mtl", obj, mtl, diagnostics));
		WriteText(folder / "c.obj", obj);
		WriteText(folder / "c.mtl", mtl);
		const auto colour = [](const std::array<int, 4>& c) {
			return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
		};
		WriteText(folder / "c.lvl", "level " + name + "\ntitle \"C\"\ndesc \"Cells.\"\nstart pos=2,2,1 fwd=0,1,0 up=0,0,1\n" +
			"group a ambient=" + colour(pair.a) + "\ngroup b ambient=" + colour(pair.b) + "\n" +
			"texture floor.png checker\ntexture wall.png grid\ntexture ceil.png stripes\n");
		levelbuild::levelBuildRequest_s request{(folder / "c.obj").string(), (folder / "c.lvl").string(),
			harness.Folder() + "/levels/" + name, true, false, ""};
		ASSERT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
		zoxMorvaneLevel level;
		ASSERT_TRUE(level.LoadLevel(zoxStr::Format("levels/%s/%s", name.c_str(), name.c_str())));
		ASSERT_EQ(level.GroupCount(), 2u);
		// ceil(extent / 256) along engine x, y and z.
		const uint16_t counts[2][3] = {{4, 4, 2}, {3, 3, 2}};
		for (uint32_t g = 0; g < 2; ++g) {
			SCOPED_TRACE(name + " room " + std::to_string(g));
			const levelGroup_s& group = level.Group(g);
			EXPECT_EQ(group.cellSize, 256.0f);
			// There is one grid for each texture group, all with the same origin and counts, and
			// each lists the vertices of its own group.
			ASSERT_EQ(group.cells.Length(), group.texGroupList.Length());
			ASSERT_GT(group.cells.Length(), 0u);
			const zoxMorvaneLevelRenderResource& resource = *group.renderResource;
			for (uint64_t c = 0; c < group.cells.Length(); ++c) {
				const groupCell_s& cell = group.cells[c];
				EXPECT_TRUE(Near(cell.origin, group.center - group.halfSize, 1e-3f)) << Text(cell.origin);
				EXPECT_EQ(cell.numX, counts[g][0]);
				EXPECT_EQ(cell.numY, counts[g][1]);
				EXPECT_EQ(cell.numZ, counts[g][2]);
				// Each vertex of the texture group once, in the cell that holds it.
				std::vector<int> seen(cell.vertexIndices.Length() + 1, 0);
				// Counts what the cells list, to be compared with the length of the index list
				// once the grid has been walked. Entries that no cell covers, or that two cells
				// cover, make the two numbers differ.
				uint64_t listed = 0;
				for (uint32_t z = 0; z < cell.numZ; ++z) {
					for (uint32_t y = 0; y < cell.numY; ++y) {
						for (uint32_t x = 0; x < cell.numX; ++x) {
							// Cells are stored with x running fastest, then y, then z. In room b,
							// with 3 x 3 x 2 cells, the cell x 1, y 2, z 1 is number (1 * 3 + 2) *
							// 3 + 1 = 16. Its run is a start and a count in the list of vertex
							// indices.
							const groupCell_s::run_s& run = cell.cellVertices[(uint64_t(z) * cell.numY + y) * cell.numX + x];
							for (int32_t i = run.first; i < run.first + run.count; ++i) {
								const int32_t vertex = cell.vertexIndices[static_cast<uint64_t>(i)];
								// The listed numbers count from the texture group's first vertex,
								// so that offset is added before the room's shared vertex list is
								// read.
								const mxVtx_s& v = resource.vertices[cell.firstVertex + static_cast<uint32_t>(vertex)];
								const float at[3] = {v.x, v.y, v.z};
								const uint32_t cellAt[3] = {x, y, z};
								const uint32_t limits[3] = {cell.numX, cell.numY, cell.numZ};
								for (int a = 0; a < 3; ++a) {
									const float offset = (at[a] - cell.origin[a]) / 256.0f;
									// A vertex on the far wall gives an offset equal to the number
									// of cells (768 / 256 = 3 in room b) and belongs to the last
									// cell, 2. One a hair below the origin would give -1 and is
									// held at 0, before the conversion to an unsigned number.
									const uint32_t expected = std::min(limits[a] - 1, static_cast<uint32_t>(std::max(0.0f, std::floor(offset))));
									EXPECT_EQ(cellAt[a], expected) << "vertex " << vertex << " axis " << a;
								}
								listed += 1;
							}
						}
					}
				}
				EXPECT_EQ(listed, cell.vertexIndices.Length());
			}
			const std::array<int, 4>& wanted = g == 0 ? pair.a : pair.b;
			const groupCell_s& grid = group.cells[0];
			ASSERT_EQ(group.cellColors.Length(), uint64_t(grid.numX) * grid.numY * grid.numZ);
			for (uint64_t i = 0; i < group.cellColors.Length(); ++i) {
				const zoxColor& got = group.cellColors[i];
				// Two steps of difference are allowed for the rounding of the darkened, inverted
				// form in which the colours are stored. The alpha is compared exactly.
				EXPECT_LE(std::abs(got.r - wanted[0]), 2) << "cell " << i;
				EXPECT_LE(std::abs(got.g - wanted[1]), 2) << "cell " << i;
				EXPECT_LE(std::abs(got.b - wanted[2]), 2) << "cell " << i;
				EXPECT_EQ(got.a, wanted[3]) << "cell " << i;
			}
			// Models in the room take that light as their ambient.
			zoxMorvaneGame::GetLevel().Reset(&level);
			const zoxColor ambient = zoxMorvaneScene::FindNearestCellColor(group.center, g);
			// The level is a local variable that was lent to the game for the lookup above. The
			// game's pointer has to let go of it without deleting it, before the variable ends and
			// before TearDown resets that pointer.
			zoxMorvaneGame::GetLevel().Release();
			EXPECT_EQ(ambient, group.cellColors[0]);
		}
	}
}

}

namespace {

struct roomsRow_s {
	const char* name;
	const char* text;
	int line;
	const char* words;
};

// The rooms text: each damaged line is named with what is wrong with it.
TEST(zoxLevelBuilderRooms, ADamagedRoomsLineIsNamedWithItsFault) {
	const roomsRow_s rows[] = {
		{"unknown keyword", "room a 0 0 0 1 1 1\nrom b 0 0 0 1 1 1\n", 2, "unknown keyword 'rom'"},
		{"too few numbers", "room a 0 0 0 1 1\n", 1, "six numbers"},
		{"minimum above maximum", "room a 0 0 2 1 1 1\n", 1, "minimum must lie below"},
		{"not a number", "room a 0 0 0 1 1 x\n", 1, "'x' is not a number"},
		{"unknown key", "room a 0 0 0 1 1 1 roof=r\n", 1, "unknown key 'roof'"},
		{"pillar in no room", "pillar a 0 0 1 1\n", 1, "room named before"},
		{"opening of rooms that share no wall", "room a 0 0 0 1 1 1\nroom b 5 0 0 6 1 1\nopening a b y=0..1 z=0..1\n",
			3, "no wall the two rooms share"},
		{"opening with one range", "room a 0 0 0 1 1 1\nroom b 1 0 0 2 1 1\nopening a b y=0..1\n", 3, "two ranges"},
		{"tile too small", "room a 0 0 0 1 1 1 tile=0\n", 1, "tile '0'"},
		{"opening cut by a pillar's edge",
			"room a 0 0 0 4 4 2\nroom b 4 0 0 8 4 2\npillar a 1 1.8 2 2.2\nopening a b y=1.5..2.5 z=0..1\n", 4,
			"cut into 3 faces"},
	};
	for (const roomsRow_s& row : rows) {
		levelbuild::diagnostics_s diagnostics;
		levelbuild::roomsFile_s rooms;
		std::string obj, mtl;
		// Some faults show when the text is parsed and others only when the rooms are put
		// together, such as an opening between rooms that share no wall. When the first step
		// passes, the second has to fail.
		const bool parsed = levelbuild::ParseRooms(row.text, "t.rooms", rooms, diagnostics);
		if (parsed) {
			EXPECT_FALSE(levelbuild::GenerateRoomsObj(rooms, "t.rooms", "t.mtl", obj, mtl, diagnostics)) << row.name;
		}
		ASSERT_FALSE(diagnostics.items.empty()) << row.name;
		// The first diagnostic has to be the wanted one, which is stricter than the validator test
		// above: here the author should read the real fault before whatever follows from it.
		const levelbuild::diagnostic_s& item = diagnostics.items[0];
		EXPECT_EQ(item.file, "t.rooms") << row.name;
		EXPECT_EQ(item.line, row.line) << row.name << ": " << item.Text();
		EXPECT_NE(item.message.find(row.words), std::string::npos) << row.name << ": " << item.Text();
	}
}

// A tiled room is cut on every tile line but those crossing its opening, and
// each piece shows the picture across its own tile cell: the picture repeats
// instead of stretching, and the opening stays one portal face. The untiled
// room beside it stretches its picture across its box.
TEST(zoxLevelBuilderRooms, ATiledRoomRepeatsItsPictureAndKeepsItsOpeningWhole) {
	const levelbuild::roomFixture_s* fixture = levelbuild::FindRoomFixture("tiled");
	ASSERT_NE(fixture, nullptr);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms(fixture->rooms, "t.rooms", rooms, diagnostics)) << diagnostics.Text();
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "t.rooms", "t.mtl", obj, mtl, diagnostics)) << diagnostics.Text();
	std::map<std::string, int> portals, wholePictures, widest;
	for (const objFace_s& face : ParseObj(obj)) {
		if (face.material == "portal") {
			++portals[face.object];
			continue;
		}
		// Starts beyond both ends so that the first corner sets all four values; least and most
		// then hold the part of the picture the face shows.
		float least[2] = {1e9f, 1e9f}, most[2] = {-1e9f, -1e9f};
		for (const auto& [u, v] : face.uv) {
			EXPECT_TRUE(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) << face.object << " line " << face.line;
			least[0] = std::min(least[0], u), most[0] = std::max(most[0], u);
			least[1] = std::min(least[1], v), most[1] = std::max(most[1], v);
		}
		// Adds one when the face shows the picture from edge to edge in both directions. The
		// comparison is exact, which works because the ends are written as plain 0 and 1.
		wholePictures[face.object] += least[0] == 0.0f && most[0] == 1.0f && least[1] == 0.0f && most[1] == 1.0f;
		// The longest side of the piece along an axis, in world units, found by comparing each
		// corner with each other one. The largest such span per room shows whether a tile line was
		// left out where it should not be.
		float span = 0.0f;
		for (const zoxVec3& p : face.points) {
			for (const zoxVec3& q : face.points) {
				span = std::max({span, std::fabs(p.x - q.x), std::fabs(p.y - q.y), std::fabs(p.z - q.z)});
			}
		}
		widest[face.object] = std::max(widest[face.object], static_cast<int>(span));
	}
	EXPECT_EQ(portals["a"], 1);
	EXPECT_EQ(portals["b"], 1);
	// Floor and ceiling: the cells of the rows y 0..1, 3..4 and the piece
	// 1.5..2.5 across the opening's skipped line, four each.
	EXPECT_GE(wholePictures["a"], 2 * 12);
	EXPECT_EQ(wholePictures["b"], 0);
	// No piece of the tiled room spans more than its tile and the skipped
	// line of the opening's height (0..1.5).
	EXPECT_EQ(widest["a"], 384);
	EXPECT_EQ(widest["b"], 4 * 256);
}

// The sidecar's entity and logic lines, built into a level of two rooms and
// read back: each line's fields as the game's readers keep them.
class zoxLevelEntityLinesTest : public zoxLevelBuilderTest {
protected:
	// Builds the two rooms a (x 0..4) and b (x 4..8) with the lines; the
	// diagnostics' text, empty when it built.
	std::string BuildPair(const std::string& lines, levelbuild::diagnostics_s& diagnostics) {
		const fs::path folder = fs::path(harness.Folder()) / "entities";
		fs::create_directories(folder);
		levelbuild::roomsFile_s rooms;
		std::string obj, mtl;
		// The rooms are generated only when they parsed, as the second call needs what the first
		// one filled in.
		if (!levelbuild::ParseRooms(kPair, "e.rooms", rooms, diagnostics) ||
			!levelbuild::GenerateRoomsObj(rooms, "e.rooms", "e.mtl", obj, mtl, diagnostics)) {
			return diagnostics.Text();
		}
		WriteText(folder / "e.obj", obj);
		WriteText(folder / "e.mtl", mtl);
		WriteText(folder / "e.lvl", std::string(kPairSidecar) + lines);
		levelbuild::levelBuildRequest_s request{(folder / "e.obj").string(), (folder / "e.lvl").string(),
			harness.Folder() + "/levels/pair", true, false, ""};
		// Warnings do not make the build fail, so the answer can be empty while the diagnostics
		// hold some; the caller keeps them for that reason.
		return levelbuild::BuildLevel(request, diagnostics) == 0 ? std::string() : diagnostics.Text();
	}
	// Reads one of the built level's files as raw bytes for the readers that take a buffer.
	// BuildPair must have succeeded first.
	std::vector<uint8_t> Bytes(const char* extension) {
		const std::string text = ReadText(fs::path(harness.Folder()) / "levels" / "pair" / (std::string("pair.") + extension));
		return std::vector<uint8_t>(text.begin(), text.end());
	}
};

std::string Vec(const zoxVec3& v) {
	char text[96];
	std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f", v.x, v.y, v.z);
	return text;
}

TEST_F(zoxLevelEntityLinesTest, EachLineGivesTheFieldsTheReadersKeep) {
	const char* const lines =
		"var LEVEL_END 0\n"
		"var count 3\n"
		"mod spare count = 0\n"
		"mod m count += 2 delay=1.5 then=spare\n"
		"mod end LEVEL_END = 1\n"
		"message hi \"Hello, pilot.\" once\n"
		"message again \"Again.\"\n"
		"restart pos=6,2,1 fwd=1,0,0 up=0,0,1\n"
		"pickup p type=7 pos=1,2,0.5 gen=delay:2 life=10 mod=m\n"
		"area s sphere pos=2,2,1 r=0.5 enter=m leave=end start=delay:2\n"
		"area b box min=5,1,0.5 max=7,3,1.5 inside=end enemy_shoot=m filter1=3 start=off\n"
		"door d model=door.cob pos=6,2,1 fwd=0,1,0 up=0,0,1 touch other_shot locked key=5 sound=2 opened=m closed=end\n"
		"scenery fan kind=oneoff model=fan.cob pos=2,3,1 fwd=1,0,0 up=0,0,1 start=delay:4 endmod=end explode\n"
		"scenery lift kind=multistep model=fan.cob pos=6,3,1 fwd=0,1,0 up=0,0,1 steps=3 speed=2 shot shotmod=m\n"
		"scenery rock kind=sequence model=fan.cob pos=2,1,1 fwd=0,1,0 up=0,0,1\n"
		"spotfx sparks type=3 pos=2,3,1 fwd=0,0,-1 up=0,1,0 color=255,128,0 on=0.5 off=2 start=off\n"
		"light l spot pos=2,2,1.5 radius=2 color=255,128,0 start=off dir=0,0,-1 cone=30 period=4\n"
		"teleporter t0 pos=2,1,1 fwd=0,1,0 up=0,0,1 half=0.25,0.25,0.25 to=t1\n"
		"teleporter t1 pos=6,1,1 fwd=-1,0,0 up=0,0,1 half=0.25,0.25,0.25 to=t0 start=off\n"
		"force f shake pos=6,3,1 fwd=0,1,0 up=0,0,1 half=0.5,0.5,0.5 strength=1,4 range=2\n"
		"goal home pos=2,2,1 half=0.5,0.5,0.5\n"
		"goal away pos=6,2,1 half=0.25,0.5,0.75 sparkle=1,1,0.5 group=b\n"
		"water w pos=2,2,0.5 size=2,2 full=0.25 empty=-0.25 speed=0.5,0.25 damage=-3 filled=m\n"
		"when count >= 5 and LEVEL_END == 0 : message hi ; opendoor d ; lighton l ; enemyanim 3 2 10 ; levelend\n"
		"when count >= 5 : areaoff b ; startfx sparks\n";
	levelbuild::diagnostics_s diagnostics;
	// The level is built before its scenery models exist and the models are written into its
	// folder afterwards; both have to be there before LoadLevel, which looks for them.
	ASSERT_EQ(BuildPair(lines, diagnostics), "");
	// The scenery's models: empty ones do here.
	for (const char* cob : {"door.cob", "fan.cob"}) {
		const std::vector<uint8_t> bytes = levelbuild::WriteCOB(levelbuild::cobModel());
		ASSERT_TRUE(harness.WriteFile(std::string("levels/pair/bgobjects/") + cob, bytes));
	}
	// The pickups' kinds are the game's own.
	const std::string definitions = ReadText(fs::path(ZOX_DATA_DIR) / "defs" / "pickups.txt");
	ASSERT_TRUE(harness.WriteFile("defs/pickups.txt", std::vector<uint8_t>(definitions.begin(), definitions.end())));
	// Made and cleared by a local object so that an assertion that leaves the test early still
	// empties the global pickup table for the next test. It has to be filled before the level with
	// its pickup is loaded.
	struct definitions_s {
		definitions_s() { g_cPickupInfo.OnGameStart(); }
		~definitions_s() { g_cPickupInfo.Clear(); }
	} pickupKinds;
	zoxMorvaneLevel level;
	// The level's objects find it as the game's.
	struct inPlay_s {
		// Lends the level on the stack to the game while it loads. Declared after the level, this
		// object goes first when the test ends, so the game lets go of the pointer while the level
		// still exists, on an early return too.
		explicit inPlay_s(zoxMorvaneLevel& level) { zoxMorvaneGame::GetLevel().Reset(&level); }
		~inPlay_s() { zoxMorvaneGame::GetLevel().Release(); }
	} inPlay(level);
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/pair/pair")));
	zoxStr error;
	zoxArray<zoxMorvanePickupFile::record_s> pickups;
	const std::vector<uint8_t> pic = Bytes("pic");
	// The pickups and lights are read from the file's bytes a second time, so their records are
	// checked as stored and not as the objects the level makes of them. The 2 is the number of
	// rooms.
	ASSERT_EQ(zoxMorvanePickupFile::Read(pic.data(), pic.size(), "pair.pic", 2, pickups, error), PIC_OK) << error.c_str();
	zoxArray<rtlRecord_s> lights;
	const std::vector<uint8_t> rtl = Bytes("rtl");
	ASSERT_EQ(zoxMorvaneRTLFile::Read(rtl.data(), rtl.size(), "pair.rtl", lights, error), RTL_OK) << error.c_str();
	const zoxMorvaneTriggerMgr& logic = level.m_cTriggerMgr;
	const auto area = [&](uint32_t i) -> const zoxMorvaneTriggerArea& { return level.m_triggerAreas[i]; };
	const auto event = [&](uint32_t i) {
		const zoxMorvaneTriggerMgr::event_t& e = logic.m_events[i];
		// An event as type and three 16-bit operands, low byte first. The fourth event reads
		// 27:3,2,507: enemy 3, animation 2 and ten seconds turned into ticks.
		return std::to_string(e.type) + ":" + std::to_string(e.data[0] | (e.data[1] << 8)) + "," +
			std::to_string(e.data[2] | (e.data[3] << 8)) + "," + std::to_string(e.data[4] | (e.data[5] << 8));
	};
	const struct {
		const char* what;
		std::function<std::string()> actual;
		std::string expected;
	} rows[] = {
		{"variables and their initial values", [&] { return std::string(logic.m_triggerVars[1].name.c_str()) + "=" +
			std::to_string(logic.m_triggerVars[1].initialValue); }, "count=3"},
		{"LEVEL_END is the level's end", [&] { return std::to_string(logic.m_pLevelEndVar == &logic.m_triggerVars[0]); }, "1"},
		{"mod: operation, value, delay in ticks, chain",
			[&] { const auto& mod = logic.m_triggerMods[1];
				// The delay of 1.5 seconds is kept in ticks, times 100 here so that it can be
				// compared as a whole number: 7606 is 76.06 ticks, about 50.7 to the second. The
				// same rate turns 2 seconds into 101.41 and 10 seconds into 507.04 in the rows
				// below. The chain to "spare" is a pointer to mod 0.
				return std::to_string(mod.op) + " " + std::to_string(mod.value) + " " + std::to_string(std::lround(mod.delay * 100)) +
					" " + std::to_string(mod.next == &logic.m_triggerMods[0]) + " " + std::to_string(mod.var == &logic.m_triggerVars[1]); },
			"2 2 7606 1 1"},
		{"one trigger per distinct test", [&] { return std::to_string(logic.m_triggers.Length()); }, "2"},
		{"conditions and their triggers", [&] { return std::to_string(logic.m_conditions[0].triggers.Length()) + " " +
			std::to_string(logic.m_conditions[1].triggers.Length()) + " " +
			std::to_string(logic.m_conditions[1].triggers[0] == logic.m_conditions[0].triggers[0]); }, "2 1 1"},
		{"events with their operands resolved", [&] { return event(0) + " " + event(1) + " " + event(2) + " " + event(3) +
			" " + event(4) + " " + event(5) + " " + event(6); },
			"18:0,0,0 2:0,0,0 19:0,0,0 27:3,2,507 28:0,0,0 22:1,0,0 16:0,0,0"},
		{"messages: texts and once flags", [&] { return std::string(level.m_cTextMgr.GetMessage(0)) + "|" +
			level.m_cTextMgr.GetMessage(1) + "|" + std::to_string(level.m_cTextMgr.m_msgInfo[0].showOnce) +
			std::to_string(level.m_cTextMgr.m_msgInfo[1].showOnce); }, "Hello, pilot.|Again.|10"},
		{"restart point in room b", [&] { return Vec(level.m_restartPoints[0].origin) + " " +
			std::to_string(level.m_restartPoints[0].group) + " " + Vec(level.m_restartPoints[0].forward); },
			"1536.00,512.00,256.00 1 1.00,0.00,0.00"},
		{"pickup: place, kind, delay in seconds, life in ticks, mod", [&] { const auto& r = pickups[0];
			// Two times in one record with different units: the delay of 2 stays in seconds and
			// reads 200, the life of 10 is in ticks and reads 50704. The mod is 1 because "m" is
			// the second mod line.
			return Vec(r.origin) + " " + std::to_string(r.group) + " " + std::to_string(r.pickupType) + " " +
				std::to_string(r.genType) + " " + std::to_string(std::lround(r.delay * 100)) + " " +
				std::to_string(std::lround(r.life * 100)) + " " + std::to_string(r.triggerMod); },
			"256.00,512.00,128.00 0 7 1 200 50704 1"},
		{"sphere area: centre, radius, room, mods, delay in ticks", [&] { return Vec(area(0).center) + " " +
			Vec(area(0).halfSize) + " " + std::to_string(area(0).group) + " " + std::to_string(area(0).playerEnterMod) + " " +
			std::to_string(area(0).playerLeaveMod) + " " + std::to_string(area(0).playerInsideMod) + " " +
			std::to_string(area(0).enableMode) + " " + std::to_string(std::lround(area(0).enableDelay * 100)); },
			"512.00,512.00,256.00 128.00,128.00,128.00 0 1 2 65535 1 10141"},
		{"box area: a hull holding its centre, rejecting a unit beyond each face", [&] {
			// Wants a 1 for being a hull, a 1 for the centre lying in it and six zeros for the
			// points outside. Mods the line does not give read 65535 in areas, where the field is
			// unsigned, and -1 in scenery.
			const zoxMorvaneTriggerArea& b = area(1);
			std::string text = std::to_string(b.zoneType != 0) + std::to_string(b.zone.ClassifyPointInHull(b.center, b.zone.Count()));
			// From 5,1,0.5 to 7,3,1.5 the half sizes are 1, 1 and 0.5 OBJ units, 256, 256 and 128
			// in world units. One unit more along an axis lies just outside one face.
			const zoxVec3 half(256, 256, 128);
			for (int axis = 0; axis < 3; ++axis) {
				for (float sign : {-1.0f, 1.0f}) {
					zoxVec3 p = b.center;
					(&p.x)[axis] += sign * ((&half.x)[axis] + 1.0f);
					text += std::to_string(b.zone.ClassifyPointInHull(p, b.zone.Count()));
				}
			}
			return text + " " + std::to_string(b.group) + " " + std::to_string(b.playerInsideMod) + " " +
				std::to_string(b.enemyShootMod) + " " + std::to_string(b.playerWeaponFilter1) + " " + std::to_string(b.enableMode); },
			"11000000 1 2 1 3 2"},
		{"door: slot, kind, room, mods, key, flags, lock, sound", [&] { const bgObjectInfo_t& d = level.m_bgObjectInfos[0];
			// The mods are opened, closed and the one not given: 1, 2 and -1. The activation flags
			// add up, so touch with other_shot gives 9, and shot alone gives 2 for the lift
			// further down.
			return std::string(d.fileName.c_str()) + " " + std::to_string(d.type) + " " + std::to_string(d.group) + " " +
				std::to_string(d.triggerMods[0]) + std::to_string(d.triggerMods[1]) + std::to_string(d.triggerMods[2]) + " " +
				std::to_string(d.keyIndex) + " " + std::to_string(d.activateFlags) + " " + std::to_string(d.locked) + " " +
				std::to_string(d.doorSound); },
			"levels/pair/bgobjects/door.cob 1 1 12-1 5 9 1 2"},
		{"one-off scenery: start, delay, end mod, explosion", [&] { const bgObjectInfo_t& f = level.m_bgObjectInfos[1];
			// Scenery keeps its start delay in seconds, so delay:4 reads 400, unlike the delays of
			// mods and areas.
			return std::to_string(f.type) + " " + std::to_string(f.startMode) + " " + std::to_string(std::lround(f.delay * 100)) +
				" " + std::to_string(f.triggerMods[4]) + " " + std::to_string(f.explodeAtEnd); },
			"4 1 400 2 1"},
		{"multi-step and sequence scenery in the next slots", [&] { const bgObjectInfo_t& l = level.m_bgObjectInfos[2];
			// Doors and scenery share one list in the order of their lines: the door is 0, the fan
			// 1, the lift 2 and the rock 3.
			return std::to_string(l.type) + " " + std::to_string(l.numSteps) + " " + std::to_string(std::lround(l.stepSpeed)) +
				" " + std::to_string(l.activateFlags) + " " + std::to_string(l.triggerMods[2]) + " " +
				std::to_string(level.m_bgObjectInfos[3].type); },
			"3 3 2 2 1 5"},
		{"spot effect: kind, tint, times in ticks, waiting for its event", [&] {
			const zoxMorvaneSpotFX& fx = *level.m_pSpotFXActors[0];
			char tint[16];
			// The tint is one number with red in the highest byte, so 255,128,0 prints as FF8000.
			std::snprintf(tint, sizeof(tint), "%06X", fx.m_spawnData.color);
			return std::to_string(fx.m_spawnData.type) + " " + tint + " " + std::to_string(fx.m_dwState) + " " +
				Vec(fx.m_spawnData.position) + " " + std::to_string(fx.m_dwGroup); },
			"3 FF8000 3 512.00,768.00,256.00 0"},
		{"spot light: colour order, radius, start, cone, period", [&] { const rtlRecord_s& l = lights[0];
			// The light's colour is kept as fractions, 128 / 255 rounding to 0.50, and its radius
			// of 2 OBJ units as 512. The cone and the period keep the sidecar's numbers.
			return std::to_string(l.type) + " " + Vec(l.position) + " " + Vec(l.color) + " " + std::to_string(std::lround(l.radius)) +
				" " + std::to_string(l.startMode) + " " + Vec(l.direction) + " " + std::to_string(std::lround(l.coneAngle)) + " " +
				std::to_string(std::lround(l.period)); },
			"3 512.00,512.00,384.00 1.00,0.50,0.00 512 2 0.00,0.00,-1.00 30 4"},
		{"teleporters linked by name, the second off", [&] { return std::to_string(level.m_teleporters[0].links[0]) +
			std::to_string(level.m_teleporters[1].links[0]) + " " + std::to_string(level.m_teleporters[1].disabled) + " " +
			Vec(level.m_teleporters[1].origin) + " " + std::to_string(level.m_teleporters[1].group); },
			"10 1 1536.00,256.00,256.00 1"},
		{"force: kind, strengths, range, room", [&] { const auto& f = level.m_externalForces[0];
			return std::to_string(f.group) + " " + Vec(f.origin) + " " + Vec(f.zoneHalfSize); },
			"1 1536.00,768.00,256.00 128.00,128.00,128.00"},
		{"goals: box, room, no team yet; sparkles fill the goal unless told (file axes)", [&] {
			std::string text = std::to_string(level.m_goals.Count());
			// The first goal has half sizes of 0.5, so its box runs from 384 to 640 and its
			// sparkles fill the full 256 on each axis. The second gives sparkle=1,1,0.5, which
			// reads 256, 128, 256 because the file's second axis is up.
			for (const zoxMorvaneGoal& g : level.m_goals.goals) {
				text += " " + std::to_string(g.zoneType) + " " + std::to_string(g.group) + " " + std::to_string(g.team) + " " +
					Vec(g.bounds.m_vMin) + " " + Vec(g.bounds.m_vMax) + " " +
					Vec(zoxVec3(g.sparkleSize[0], g.sparkleSize[1], g.sparkleSize[2]));
			}
			return text; },
			"2 0 0 -1 384.00,384.00,128.00 640.00,640.00,384.00 256.00,256.00,256.00"
			" 0 1 -1 1472.00,384.00,64.00 1600.00,640.00,448.00 256.00,128.00,256.00"},
		{"water: one volume in room a", [&] { return std::to_string(level.m_pWaterObjectActors.Length()); }, "1"},
	};
	// The functions run here and not when the table is made, so each row reads the loaded level
	// just before it is compared, and the row's words name the field that differs.
	for (const auto& row : rows) {
		EXPECT_EQ(row.actual(), row.expected) << row.what;
	}
	EXPECT_EQ(app.app.printed, "") << "every file read without a word";
	levelbuild::diagnostics_s verified;
	EXPECT_EQ(levelbuild::VerifyLevel(harness.Folder() + "/levels/pair", verified, ZOX_DATA_DIR "/defs"), 0)
		<< verified.Text();
}

TEST_F(zoxLevelEntityLinesTest, SceneryInALevelWithoutModsVerifies) {
	const struct {
		const char* kind;
		const char* line;
	} rows[] = {
		{"static", "scenery rock kind=static model=rock.cob pos=2,2,1 fwd=0,1,0 up=0,0,1\n"},
		{"looping", "scenery fan kind=loop model=rock.cob pos=2,2,1 fwd=0,1,0 up=0,0,1\n"},
		{"sequences", "scenery seq kind=sequence model=rock.cob pos=2,2,1 fwd=0,1,0 up=0,0,1\n"},
		{"door", "door d model=rock.cob pos=2,2,1 fwd=0,1,0 up=0,0,1 touch\n"},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.kind);
		// Starts from nothing for each kind, so neither the model nor a table of the row before
		// can make this one verify.
		fs::remove_all(fs::path(harness.Folder()) / "levels" / "pair");
		levelbuild::diagnostics_s diagnostics;
		ASSERT_EQ(BuildPair(row.line, diagnostics), "");
		ASSERT_TRUE(harness.WriteFile("levels/pair/bgobjects/rock.cob", levelbuild::WriteCOB(levelbuild::cobModel())));
		levelbuild::diagnostics_s verified;
		EXPECT_EQ(levelbuild::VerifyLevel(harness.Folder() + "/levels/pair", verified), 0) << verified.Text();
		EXPECT_FALSE(verified.Has("E-VERIFY-LOGIC")) << verified.Text();
	}
}

// A level of every kind of entity, each at a place no other record of its
// file shares, with a door whose model and picture are built beside it.
const char* const kEveryEntity =
	"level pair\ntitle \"Pair\"\ndesc \"Two rooms.\"\n"
	"texture floor.png checker\ntexture wall.png grid\ntexture ceil.png stripes\ntexture wallr.png grid\n"
	"start pos=1.5,2.5,1 fwd=1,0,0 up=0,0,1\n"
	"var v 0\nmod m v = 1\n"
	"message hi \"Hello.\" once\nmessage bye \"Bye.\"\n"
	"restart pos=6,2.5,1 fwd=1,0,0 up=0,0,1\n"
	"pickup p type=0 pos=1,1.5,0.5\n"
	"area s sphere pos=2.5,3,1 r=0.25 enter=m\n"
	"door d model=door.cob pos=6,3,1 fwd=0,1,0 up=0,0,1 touch\n"
	"light l fixed pos=3,1,1.5 radius=2 color=255,128,0\n"
	"teleporter t0 pos=1,3,1 fwd=0,1,0 up=0,0,1 half=0.25,0.25,0.25 to=t1\n"
	"teleporter t1 pos=7,1,1 fwd=-1,0,0 up=0,0,1 half=0.25,0.25,0.25 to=t0\n"
	"force f push pos=5,1,1 fwd=0,1,0 up=0,0,1 half=0.25,0.25,0.25 strength=0,4 range=1\n"
	"water w pos=2,2,0.5 size=1.5,1.25 full=0.25 empty=-0.25 speed=0.5,0.25\n"
	"spotfx x type=2 pos=3,3,0.25 fwd=0,0,1 up=0,1,0 on=1\n"
	"camera c pos=1,1,1.5 dir=1,0,0 up=0,0,1\n"
	"node n0 pos=6,1.5,1\nnode n1 pos=7,3,1\nlink n0 n1\n"
	"enemy e0 type=1 pos=6,1.5,1.5 fwd=1,0,0 up=0,0,1\n"
	"enemy e1 type=4 pos=7,2.5,1 fwd=1,0,0 up=0,0,1 leader=e0\n"
	"when v == 1 : message hi ; opendoor d ; enemy e1\n";
// The paths start with levels/pair because the set is built into the same root as the level. The
// door's model, its picture and its scenery file are then in place when the level that names
// door.cob is built with its full checks.
const char* const kEveryEntityDoor =
	"texture levels/pair/textures/door.png grid size=64 cell=16 color=170,170,180\n"
	"mx levels/pair/models/door.mx mesh=door texture=door.png\n"
	"cob levels/pair/bgobjects/door.cob\n"
	"part slab mx=door.mx\n"
	"zone box auto\n";

// The four bytes of x, as the files hold a float.
std::string FloatBytes(float x) {
	// Copies the bytes in the machine's own order, which must be the files' order for the searches
	// below to find anything. The string is given its length, since most floats hold zero bytes.
	uint8_t bytes[4];
	std::memcpy(bytes, &x, 4);
	return std::string(reinterpret_cast<const char*>(bytes), 4);
}

// A change to one file of a built level.
using damage_t = std::function<void(const fs::path& file)>;

// The place (OBJ units, engine axes) as the file holds it (world units,
// y up), its x made not a number.
damage_t PlaceNotANumber(float x, float y, float z) {
	// The values are captured by copy, as the function runs long after the call that made it. The
	// first match in the file is changed, which is why each entity of the level has a place of its
	// own.
	return [x, y, z](const fs::path& file) {
		std::string bytes = ReadText(file);
		// The file has y and z the other way round: the restart point 6, 2.5, 1 is stored as 1536,
		// 256, 640. Only the first four bytes of the match, its x, are replaced.
		const std::string place = FloatBytes(x * 256) + FloatBytes(z * 256) + FloatBytes(y * 256);
		const size_t at = bytes.find(place);
		// A failed assertion leaves this function but not the test that called it; the file is
		// then untouched and the check that follows fails as well.
		ASSERT_NE(at, std::string::npos) << file << " holds no place " << x << "," << y << "," << z;
		bytes.replace(at, 4, FloatBytes(std::nanf("")));
		WriteText(file, bytes);
	};
}

// The forward direction that follows the place in the file, all zero.
damage_t FacingZeroed(float x, float y, float z) {
	return [x, y, z](const fs::path& file) {
		std::string bytes = ReadText(file);
		const std::string place = FloatBytes(x * 256) + FloatBytes(z * 256) + FloatBytes(y * 256);
		const size_t at = bytes.find(place);
		ASSERT_NE(at, std::string::npos) << file << " holds no place " << x << "," << y << "," << z;
		// Twelve bytes, the three floats of the forward direction, stored right after the place.
		// The place itself stays good, so the refusal has to come from the facing.
		bytes.replace(at + place.size(), 12, std::string(12, '\0'));
		WriteText(file, bytes);
	};
}

// Puts the given text in the place of the whole file. An empty text leaves an empty file, which is
// another case than a missing one.
damage_t Replaced(std::string bytes) {
	return [bytes](const fs::path& file) { WriteText(file, bytes); };
}

void Removed(const fs::path& file) {
	fs::remove(file);
}

void CutInHalf(const fs::path& file) {
	const std::string bytes = ReadText(file);
	WriteText(file, bytes.substr(0, bytes.size() / 2));
}

struct verifyRow_s {
	const char* name;
	// Under the level's folder.
	const char* file;
	damage_t damage;
	// 1 when the level was read and refused, 2 when one of its files could not be read at all, as
	// for the device row.
	int status;
	// In the report.
	const char* said;
};

// verify loads what the game loads, the pictures and the scenery's models
// among it, and refuses a level the game would play wrongly; the damage of
// each row is refused naming the file (the readers' own words, where they
// refuse it first, do too).
// A texture with an empty name is its level's textures folder: opened as
// a file, a folder's size reads as the largest there is.
TEST_F(zoxLevelBuilderTest, TheHarnessOpensNoFolderAsAFile) {
	ASSERT_TRUE(harness.WriteFile("levels/x/textures/a.png", {1, 2, 3}));
	for (const char* name : {"levels/x/textures/", "levels/x/textures", "levels/x", ""}) {
		uint8_t* data = nullptr;
		// A name that is a folder has to answer as a missing file does, with the special size and
		// the pointer left alone. A caller that took a folder's size for a length would ask for an
		// enormous buffer.
		EXPECT_EQ(harness.OpenFile(name, &data, hb_auto), zoxPakFile::nosize) << "'" << name << "'";
		EXPECT_EQ(data, nullptr) << "'" << name << "'";
	}
	uint8_t* data = nullptr;
	EXPECT_EQ(harness.OpenFile("levels/x/textures/a.png", &data, hb_auto), 3u);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data[2], 3);
	// The reader allocated the buffer and the caller owns it; it goes back through the engine's
	// own free.
	zoxFree(data);
}

TEST_F(zoxLevelBuilderTest, VerifyRefusesEachDamagedFileOfALevelNamingIt) {
	const fs::path sources = fs::path(harness.Folder()) / "every";
	fs::create_directories(sources);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms(kPair, "e.rooms", rooms, diagnostics));
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "e.rooms", "e.mtl", obj, mtl, diagnostics));
	WriteText(sources / "e.obj", obj);
	WriteText(sources / "e.mtl", mtl);
	WriteText(sources / "e.lvl", kEveryEntity);
	WriteText(sources / "door.mdl", kEveryEntityDoor);
	// The model set comes before the level: the level is built with its full checks, which ask for
	// door.cob and what it uses.
	ASSERT_EQ(levelbuild::BuildModelSet((sources / "door.mdl").string(), harness.Folder() + "/built", diagnostics), 0)
		<< diagnostics.Text();
	levelbuild::levelBuildRequest_s request{(sources / "e.obj").string(), (sources / "e.lvl").string(),
		harness.Folder() + "/built/levels/pair", true, true, ZOX_DATA_DIR "/defs"};
	ASSERT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
	const fs::path built = fs::path(harness.Folder()) / "built" / "levels" / "pair";
	// The undamaged level must pass first. Without that, a row below could be refused for a fault
	// that was there all along.
	ASSERT_EQ(levelbuild::VerifyLevel(built.string(), diagnostics, ZOX_DATA_DIR "/defs"), 0) << diagnostics.Text();

	const verifyRow_s rows[] = {
		{"start", "pair.mxv", PlaceNotANumber(1.5f, 2.5f, 1), 1, "pair.mxv"},
		{"restart point", "pair.stp", PlaceNotANumber(6, 2.5f, 1), 1, "pair.stp"},
		{"restart point facing nowhere", "pair.stp", FacingZeroed(6, 2.5f, 1), 1, "forward and up give no facing"},
		{"pickup", "pair.pic", PlaceNotANumber(1, 1.5f, 0.5f), 1, "pair.pic"},
		{"area", "pair.zon", PlaceNotANumber(2.5f, 3, 1), 1, "pair.zon"},
		{"door", "pair.bgo", PlaceNotANumber(6, 3, 1), 1, "pair.bgo"},
		{"light", "pair.rtl", PlaceNotANumber(3, 1, 1.5f), 1, "pair.rtl"},
		{"teleporter", "pair.tel", PlaceNotANumber(1, 3, 1), 1, "pair.tel"},
		{"force", "pair.gf", PlaceNotANumber(5, 1, 1), 1, "pair.gf"},
		{"water", "pair.wat", PlaceNotANumber(2, 2, 0.5f), 1, "pair.wat"},
		{"spot effect", "pair.fx", PlaceNotANumber(3, 3, 0.25f), 1, "pair.fx"},
		{"camera", "pair.cam", PlaceNotANumber(1, 1, 1.5f), 1, "pair.cam"},
		{"path node", "pair.nod", PlaceNotANumber(7, 3, 1), 1, "pair.nod"},
		{"enemy", "pair.nme", PlaceNotANumber(7, 2.5f, 1), 1, "pair.nme: error[E-VERIFY-ENEMY]: enemy 1: position (nan"},
		// The first enemy led by the second, which it leads.
		{"enemies leading one another", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// A heading of 10 bytes and two records of 56, 122 bytes. The offsets in this and
				// the following rows rest on that layout, so a change of the record's size is
				// caught here first.
				ASSERT_EQ(bytes.size(), 10u + 2 * 56);
				// Offset 50 holds the leader's number in two bytes, low byte first. Enemy 1
				// already follows enemy 0; setting enemy 0's leader to 1 closes the circle.
				bytes[10 + 50] = 1;
				bytes[10 + 51] = 0;
				WriteText(file, bytes);
			},
			1, "error[E-LEADER-CYCLE]: "},
		{"an enemy in a room the level lacks", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// The room is the record's first field: 0xe7 and 3 make 0x03e7, which is 999. The
				// cast is needed because 0xe7 does not fit a signed char.
				bytes[10] = static_cast<char>(0xe7);
				bytes[11] = 3;
				WriteText(file, bytes);
			},
			1, "pair.nme: error[E-VERIFY-ENEMY]: enemy 0: room 999 is not one of the 2 rooms of the level"},
		// The record's type at 2, generate type at 4, facing at 18 and up at 30.
		{"an enemy of type 0, which no definition has", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes[10 + 2] = 0;
				bytes[10 + 3] = 0;
				WriteText(file, bytes);
			},
			1, "pair.nme: error[E-VERIFY-ENEMY]: enemy 0: type 0 has no enemy definition"},
		{"an enemy of type 65535, which no definition has", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes[10 + 56 + 2] = static_cast<char>(0xff);
				bytes[10 + 56 + 3] = static_cast<char>(0xff);
				WriteText(file, bytes);
			},
			1, "pair.nme: error[E-VERIFY-ENEMY]: enemy 1: type 65535 has no enemy definition"},
		{"an enemy facing along its up", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// Copies the up direction over the facing. Both are still of good length, but
				// parallel, so no sideways axis can be made from them.
				bytes.replace(10 + 18, 12, bytes.substr(10 + 30, 12));
				WriteText(file, bytes);
			},
			1, "lies along the facing"},
		{"an enemy of generate type 7", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes[10 + 4] = 7;
				bytes[10 + 5] = 0;
				WriteText(file, bytes);
			},
			1, "enemy 0: generate type 7 is not one of the 3 generate types"},
		{"bytes after the last enemy", "pair.nme",
			[](const fs::path& file) { WriteText(file, ReadText(file) + "junk"); }, 1,
			"4 bytes after the last of the 2 records are not read"},
		{"an enemy on no node's network", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// The mask is at offset 44 of the record, here the second one's. Its lowest byte
				// becomes 8, a bit that no node of this level has.
				bytes[10 + 56 + 44] = 8;
				WriteText(file, bytes);
			},
			1, "enemy 1: node mask 8 shares no bit with any valid path node"},
		{"an enemy on every network", "pair.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes.replace(10 + 44, 4, std::string(4, static_cast<char>(0xff)));
				WriteText(file, bytes);
			},
			1, "enemy 0: node mask 0xffffffff names every path-node network"},
		// The root's model index follows the header, the model count and the names.
		{"a door's model index of 99", "bgobjects/door.cob",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// Byte 8 is the number of model names, and the names start at 10, each ended by a
				// zero byte. Stepping past that many zeros leads to the root's model index, two
				// bytes with the low one first.
				size_t at = 10;
				for (int names = bytes[8]; names > 0; --names) {
					at = bytes.find('\0', at) + 1;
				}
				ASSERT_LT(at + 2, bytes.size());
				bytes[at] = 99;
				bytes[at + 1] = 0;
				WriteText(file, bytes);
			},
			1, "model index 99 names none of the 1 models; it shows none"},
		{"water wider than its room", "pair.wat",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// The water's size of 1.5 by 1.25 OBJ units is stored as 384 and 320. The pair is
				// looked for together since one of the numbers alone might stand elsewhere; the
				// width then becomes 3000, more than the room's 1024.
				const size_t at = bytes.find(FloatBytes(384) + FloatBytes(320));
				ASSERT_NE(at, std::string::npos);
				bytes.replace(at, 4, FloatBytes(3000));
				WriteText(file, bytes);
			},
			1, "pair.wat"},
		{"a message without its text", "pair.txt", Replaced("Hello.\n"), 1, "pair.txt"},
		{"the geometry's picture missing", "textures/floor.png", Removed, 1, "textures/floor.png"},
		{"the geometry's picture not one", "textures/wall.png", Replaced("GIF89a"), 1, "textures/wall.png"},
		{"the water's picture missing", "textures/water.png", Removed, 1, "textures/water.png"},
		{"the door's model missing", "models/door.mx", Removed, 1, "models/door.mx"},
		{"the door's model cut short", "models/door.mx", CutInHalf, 1, "models/door.mx"},
		{"the door's model's picture missing", "textures/door.png", Removed, 1, "textures/door.png"},
		{"a file that is a device", "pair.fx",
			[](const fs::path& file) {
				// The file has to go first, because a link cannot be made over a name that is
				// taken.
				fs::remove(file);
				fs::create_symlink("/dev/zero", file);
			},
			2, "pair.fx: error[E-IO]: is not a regular file"},
	};
	const auto check = [&](const std::string& name, const char* file, const damage_t& damage, int status, const char* said) {
		const fs::path copy = fs::path(harness.Folder()) / "damaged" / "pair";
		// Every check starts from a new copy of the good level, so damage does not add up.
		// Removing the old copy removes a link itself and not what it points to. The copy keeps
		// the folder name pair, which the names of the files in it follow.
		fs::remove_all(copy.parent_path());
		fs::create_directories(copy.parent_path());
		fs::copy(built, copy, fs::copy_options::recursive);
		damage(copy / file);
		levelbuild::diagnostics_s verified;
		EXPECT_EQ(levelbuild::VerifyLevel(copy.string(), verified, ZOX_DATA_DIR "/defs"), status) << name << "\n"
																								 << verified.Text();
		EXPECT_NE(verified.Text().find(said), std::string::npos) << name << "\n" << verified.Text();
	};
	for (const verifyRow_s& row : rows) {
		check(row.name, row.file, row.damage, row.status, row.said);
	}
	// Any file of the level emptied (but the mission text, which may be
	// empty) stops the level, and nothing else.
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(built)) {
		const std::string file = fs::relative(entry.path(), built).generic_string();
		if (entry.is_regular_file() && file != "pair.mis") {
			check(file + " emptied", file.c_str(), Replaced(""), 1, file.c_str());
		}
	}
}

// Enemy lines through the game's enemy reader: each placement's fields in
// engine axes, its leader by number, and the logic's enemy events naming
// enemies by name or by number.
TEST_F(zoxLevelEntityLinesTest, EnemyLinesGiveThePlacementsTheReaderKeeps) {
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(BuildPair("node n0 pos=6,2,1 mask=6\n"
						"var v 0\n"
						"mod hit v += 1\n"
						"enemy lead type=1 pos=5,2,1.5 fwd=0,1,0 up=0,0,1 mask=2 drop=5\n"
						"enemy wing type=4 pos=7,3,1 fwd=0,0,2 up=1,0,0 gen=delay:2 mask=4 leader=lead mod=hit\n"
						"enemy late type=2 pos=2,2,1 fwd=1,0,0 up=0,0,1 gen=event mask=6\n"
						"when v == 1 : enemy late ; enemyanim wing 1 2 ; enemy 0\n",
				  diagnostics),
		"");
	const std::vector<uint8_t> nme = Bytes("nme");
	// The bytes go straight to the game's enemy reader with the number of rooms, so nothing of the
	// spawning code is involved and its warnings can be counted.
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneEnemyFile::Read(nme.data(), nme.size(), "pair.nme", 2, records, warnings, error), ENEMYFILE_OK)
		<< error.c_str();
	EXPECT_EQ(warnings.Length(), 0u);
	ASSERT_EQ(records.Length(), 3u);
	// Writes a record as one line, so that a wrong field shows beside the others. The delay is
	// times 100 and in seconds: gen=delay:2 reads 1:200.
	const auto row = [](const enemyFileRecord_s& r) {
		return std::to_string(r.index) + " room " + std::to_string(r.group) + " type " + std::to_string(r.type) +
			" gen " + std::to_string(r.generateType) + ":" + std::to_string(std::lround(r.generateDelay * 100)) + " at " +
			Vec(r.position) + " fwd " + Vec(r.direction) + " up " + Vec(r.up) + " mask " + std::to_string(r.nodeMask) +
			" drop " + std::to_string(r.pickup) + " leader " + std::to_string(r.leader) + " mod " +
			std::to_string(r.triggerMod);
	};
	EXPECT_EQ(row(records[0]),
		"0 room 1 type 1 gen 0:0 at 1280.00,512.00,384.00 fwd 0.00,1.00,0.00 up 0.00,0.00,1.00 mask 2 drop 5 leader -1 mod -1");
	// The sidecar's forward of 0,0,2 arrives at length one. The leader is the number of "lead", 0,
	// and the mod "hit" is 0 as well; where nothing is given both read -1.
	EXPECT_EQ(row(records[1]),
		"1 room 1 type 4 gen 1:200 at 1792.00,768.00,256.00 fwd 0.00,0.00,1.00 up 1.00,0.00,0.00 mask 4 drop -1 leader 0 mod 0");
	EXPECT_EQ(row(records[2]),
		"2 room 0 type 2 gen 2:0 at 512.00,512.00,256.00 fwd 1.00,0.00,0.00 up 0.00,0.00,1.00 mask 6 drop -1 leader -1 mod -1");
	// The logic: event 1 names "late" (2), event 27 "wing" (1), event 1 enemy 0 by number.
	zoxMorvaneTriggerMgr logic;
	ASSERT_TRUE(logic.LoadTriggers(zoxStr("levels/pair/pair.trg")));
	std::vector<std::string> events;
	for (uint32_t e = 0; e < logic.m_events.Length(); ++e) {
		const zoxMorvaneTriggerMgr::event_t& event = logic.m_events[e];
		// The first operand is the enemy's number. "enemy 0" names the first enemy by number, the
		// other two by name, and all three must end up in the same form.
		events.push_back(std::to_string(event.type) + ":" + std::to_string(event.data[0] | (event.data[1] << 8)));
	}
	EXPECT_EQ(events, (std::vector<std::string>{"1:2", "27:1", "1:0"}));
}

// A language copy: the mission text and the messages in the language's
// folder, as the game reads them for that language, and nothing for the
// languages the sidecar leaves out. Verify counts the copy's lines.
TEST_F(zoxLevelEntityLinesTest, ALanguageCopyWritesItsMissionTextAndMessagesInItsFolder) {
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(BuildPair("title fr \"Paire\"\ndesc fr \"Deux\" \"salles.\"\nmessage hi \"Hello\"\n"
						"message hi fr \"Bonjour\"\nmessage bye \"Bye\" once\nmessage bye fr \"Au revoir\"\n",
				  diagnostics),
		"");
	const fs::path level = fs::path(harness.Folder()) / "levels" / "pair";
	// The two quoted parts of the description are joined by a tilde, the mark for a line break in
	// a mission text, and the title ends in CR LF. The file has no line end after the description.
	EXPECT_EQ(ReadText(level / "fr" / "pair.mis"), "Paire\r\nDeux~salles.");
	// One line per message in the order of the messages, in the copy as in the original. Messages
	// are found by their line, so both files need the same number of lines.
	EXPECT_EQ(ReadText(level / "fr" / "pair.txt"), "Bonjour\nAu revoir\n");
	EXPECT_EQ(ReadText(level / "pair.txt"), "Hello\nBye\n");
	for (const char* language : {"de", "it", "es"}) {
		EXPECT_FALSE(fs::exists(level / language)) << language;
	}
	levelbuild::diagnostics_s verified;
	EXPECT_EQ(levelbuild::VerifyLevel(level.string(), verified), 0) << verified.Text();
	// A copy a line short would show another message's text.
	WriteText(level / "fr" / "pair.txt", "Bonjour\n");
	levelbuild::diagnostics_s cut;
	// The good copy was verified just before, so the missing line is the one difference. The
	// report must name the French file with its folder, as the original has the same file name.
	EXPECT_EQ(levelbuild::VerifyLevel(level.string(), cut), 1);
	EXPECT_TRUE(cut.Has("E-VERIFY-TEXT")) << cut.Text();
	EXPECT_NE(cut.Text().find((level / "fr" / "pair.txt").string()), std::string::npos) << cut.Text();
}

TEST_F(zoxLevelEntityLinesTest, ANameThatOnlyStartsWithAKeywordIsWarnedAbout) {
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(BuildPair("var LEVEL_END_2 0\nvar level_end 0\nvar secret_door 0\n", diagnostics), "");
	std::vector<std::string> warned;
	for (const levelbuild::diagnostic_s& item : diagnostics.items) {
		if (item.code == "W-KEYWORD-PREFIX") {
			EXPECT_FALSE(item.error);
			EXPECT_EQ(item.file, "e.lvl");
			// Keeps the part of the message before the colon, the name and what the game makes of
			// it, so the explanation behind it may be reworded.
			warned.push_back(item.message.substr(0, item.message.find(':')));
		}
	}
	// One of the three names is wanted: LEVEL_END_2 begins with the keyword. The same letters in
	// lower case are another name to the game, and secret_door begins with no keyword as written
	// here.
	EXPECT_EQ(warned, std::vector<std::string>({"var LEVEL_END_2 starts with LEVEL_END, so the game takes it for that variable"}));
	// Set after the build: whether a warning counts as a failure is decided when Failed is asked,
	// not when the warning is added, so the list already gathered is judged anew.
	diagnostics.werror = true;
	EXPECT_TRUE(diagnostics.Failed()) << "--werror refuses it";
}

// The sample level's logic, built from its sources and written out by the
// game's own dump, against the text it must give.
TEST_F(zoxLevelBuilderTest, TheSampleLevelsLogicDumpsAsItsGoldenText) {
	const fs::path sources = fs::path(ZOX_DATA_DIR) / "levels" / "alpha";
	const fs::path folder = fs::path(harness.Folder()) / "alpha-sources";
	fs::create_directories(folder);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	ASSERT_TRUE(levelbuild::ParseRooms(ReadText(sources / "alpha.rooms"), "alpha.rooms", rooms, diagnostics));
	ASSERT_TRUE(levelbuild::GenerateRoomsObj(rooms, "alpha.rooms", "alpha.mtl", obj, mtl, diagnostics));
	WriteText(folder / "alpha.obj", obj);
	WriteText(folder / "alpha.mtl", mtl);
	levelbuild::levelBuildRequest_s request{(folder / "alpha.obj").string(), (sources / "alpha.lvl").string(),
		harness.Folder() + "/levels/alpha", true, false, ""};
	ASSERT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
	// The sample is held to more than a good build: it must not raise a single warning either.
	EXPECT_TRUE(diagnostics.items.empty()) << diagnostics.Text();
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/alpha/alpha.mxv"), zoxStr("alpha")));
	ASSERT_TRUE(level.m_cTriggerMgr.LoadTriggers(zoxStr("levels/alpha/alpha.trg")));
	// The dump takes the name of its file from the level the game holds and not from the one whose
	// logic is written, so an empty level with the name "alpha" is put there. The game owns it,
	// and TearDown deletes it.
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	zoxMorvaneGame::GetLevel()->m_levelName = "alpha";
	level.m_cTriggerMgr.DumpTriggerInfoToFile();
	EXPECT_EQ(ReadText(fs::path(harness.Folder()) / "alpha_triggers.txt"),
		ReadText(fs::path(ZOX_TESTS_DIR) / "tools" / "levelbuild" / "alpha_triggers.txt"));
}


// The four bytes at at of bytes, as a float.
float FloatAt(const std::string& bytes, size_t at) {
	// Copied byte by byte because the offset need not be a multiple of four. The caller has to
	// make sure that four bytes are left there.
	float x = 0;
	std::memcpy(&x, bytes.data() + at, 4);
	return x;
}

// The sample level, door and all, as the pack builds it.
fs::path BuildSampleLevel(levelbuild::LevelHarness& harness) {
	const fs::path sources = fs::path(ZOX_DATA_DIR) / "levels" / "alpha";
	const fs::path folder = fs::path(harness.Folder()) / "alpha-sources";
	fs::create_directories(folder);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s rooms;
	std::string obj, mtl;
	// Uses EXPECT and not ASSERT, since ASSERT returns without a value and this function has one
	// to give. A failed step is recorded and the path still returned; the caller's own verify then
	// stops the test.
	EXPECT_TRUE(levelbuild::ParseRooms(ReadText(sources / "alpha.rooms"), "alpha.rooms", rooms, diagnostics));
	EXPECT_TRUE(levelbuild::GenerateRoomsObj(rooms, "alpha.rooms", "alpha.mtl", obj, mtl, diagnostics));
	WriteText(folder / "alpha.obj", obj);
	WriteText(folder / "alpha.mtl", mtl);
	EXPECT_EQ(levelbuild::BuildModelSet(ZOX_DATA_DIR "/../tools/recipes/models/door.mdl", harness.Folder() + "/built",
				  diagnostics),
		0)
		<< diagnostics.Text();
	const fs::path built = fs::path(harness.Folder()) / "built" / "levels" / "alpha";
	// The last three settings are the same as for the level of every entity above: full checks
	// with the game's own definitions. The door was built into the same root just before, so it is
	// found.
	levelbuild::levelBuildRequest_s request{(folder / "alpha.obj").string(), (sources / "alpha.lvl").string(),
		built.string(), true, true, ZOX_DATA_DIR "/defs"};
	EXPECT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
	return built;
}

// count floats of a file from first on set to value.
damage_t FloatSet(size_t first, size_t count, float value) {
	return [first, count, value](const fs::path& file) {
		std::string bytes = ReadText(file);
		// Guards the whole stretch before the first change. Replacing in place keeps the file's
		// size, so what follows stays where it was and only the chosen values are wrong.
		ASSERT_LE(first + 4 * count, bytes.size()) << file;
		for (size_t i = 0; i < count; ++i) {
			bytes.replace(first + 4 * i, 4, FloatBytes(value));
		}
		WriteText(file, bytes);
	};
}

// The shipped level "alpha", damaged one value at a time the way the game
// refuses or mis-loads it; verify refuses each as the game would.
TEST_F(zoxLevelBuilderTest, VerifyRefusesEachDamagedVariantOfTheSampleLevel) {
	const fs::path built = BuildSampleLevel(harness);
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::VerifyLevel(built.string(), diagnostics, ZOX_DATA_DIR "/defs"), 0) << diagnostics.Text();
	// PBS: header, group count, the first group's portal count, then its
	// first portal: destination and plane. BSP: header, tree count, the first
	// tree's node count, then its root: plane, front, back.
	constexpr size_t PORTAL_PLANE = 14;
	constexpr size_t ROOT_PLANE = 12;
	// The plane is four floats, 16 bytes, so the front child's index starts at 12 + 16 = 28.
	constexpr size_t ROOT_FRONT = ROOT_PLANE + 16;
	// NME: header and count, then 56-byte records: type at 2, facing at 18, up at 30.
	constexpr size_t ENEMY = 10;
	// FX: header and count, then the first record's 62 bytes before its sound.
	constexpr size_t FIRST_SOUND = 12 + 62;
	// The first two rows aim at parts of the same plane: its normal is the three floats at 14 and
	// its distance the one 12 bytes later, at 26. Each of them is damaged while the other stays
	// good.
	const verifyRow_s rows[] = {
		{"a portal plane far outside the level", "alpha.PBS", FloatSet(PORTAL_PLANE + 12, 1, 1e30f), 1,
			"its plane lies beyond the world"},
		{"a portal plane with a zero normal", "alpha.PBS", FloatSet(PORTAL_PLANE, 3, 0.0f), 1,
			"its plane has a normal of no length"},
		{"a collision plane with a zero normal", "alpha.bsp", FloatSet(ROOT_PLANE, 3, 0.0f), 1,
			"has a normal of no length"},
		{"a child index naming the root", "alpha.bsp",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// The row proves something only if the root had a front child to begin with; four
				// zero bytes there already would mean that nothing was changed.
				ASSERT_NE(bytes.substr(ROOT_FRONT, 4), std::string(4, '\0')) << "the root has a front child";
				bytes.replace(ROOT_FRONT, 4, std::string(4, '\0'));
				WriteText(file, bytes);
			},
			1, "a child index of 0 names no child, never the root"},
		{"a door's model index of 99", "bgobjects/door.cob",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				size_t at = 10;
				for (int names = bytes[8]; names > 0; --names) {
					at = bytes.find('\0', at) + 1;
				}
				ASSERT_LT(at + 2, bytes.size());
				bytes[at] = 99;
				bytes[at + 1] = 0;
				WriteText(file, bytes);
			},
			1, "model index 99 names none of the 1 models; it shows none"},
		{"a door's side that is not a number", "bgobjects/door.cob",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// A side of the door's box is a normal and then a distance. The bytes of 1, 0, 0
				// find the side facing +x, and the float 12 bytes on is its distance.
				const size_t at = bytes.find(FloatBytes(1) + FloatBytes(0) + FloatBytes(0));
				ASSERT_NE(at, std::string::npos) << "the door's box has a side facing +x";
				bytes.replace(at + 12, 4, FloatBytes(std::nanf("")));
				WriteText(file, bytes);
			},
			1, "the zone goes without the side"},
		{"a sound that climbs out of the sounds' folder", "alpha.fx",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				ASSERT_EQ(bytes[FIRST_SOUND], '\0') << "the first effect has no sound";
				// The sound is a text ended by a zero byte, here just that byte. The path is put
				// in before it, so the zero still ends the text and the rest of the file moves
				// back by the path's length.
				bytes.insert(FIRST_SOUND, "../../zoxengine.cfg");
				WriteText(file, bytes);
			},
			1, "leads outside the sounds' folder"},
		{"a start facing nowhere", "alpha.mxv",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				// Searched from the end, so the last such place in the file is taken. After its 12
				// bytes comes the forward direction, whose third float is the engine's y; it must
				// be 1 there, which guards against having found other bytes of the same value.
				const size_t at = bytes.rfind(FloatBytes(0) + FloatBytes(128) + FloatBytes(0));
				ASSERT_NE(at, std::string::npos) << "the first start";
				ASSERT_EQ(FloatAt(bytes, at + 12 + 8), 1.0f) << "the first start faces along y";
				bytes.replace(at + 12, 12, std::string(12, '\0'));
				WriteText(file, bytes);
			},
			1, "forward (0, 0, 0) has no length"},
		{"an enemy of type 0", "alpha.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes[ENEMY + 2] = 0;
				bytes[ENEMY + 3] = 0;
				WriteText(file, bytes);
			},
			1, "enemy 0: type 0 has no enemy definition"},
		{"an enemy of type 65535", "alpha.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes[ENEMY + 56 + 2] = static_cast<char>(0xff);
				bytes[ENEMY + 56 + 3] = static_cast<char>(0xff);
				WriteText(file, bytes);
			},
			1, "enemy 1: type 65535 has no enemy definition"},
		{"an enemy facing along its up", "alpha.nme",
			[](const fs::path& file) {
				std::string bytes = ReadText(file);
				bytes.replace(ENEMY + 18, 12, bytes.substr(ENEMY + 30, 12));
				WriteText(file, bytes);
			},
			1, "lies along the facing"},
	};
	for (const verifyRow_s& row : rows) {
		const fs::path copy = fs::path(harness.Folder()) / "damaged" / "alpha";
		fs::remove_all(copy.parent_path());
		fs::create_directories(copy.parent_path());
		// The copy carries the name alpha for the folder as well, and each row damages a new one,
		// as in the test of every entity.
		fs::copy(built, copy, fs::copy_options::recursive);
		row.damage(copy / row.file);
		levelbuild::diagnostics_s verified;
		EXPECT_EQ(levelbuild::VerifyLevel(copy.string(), verified, ZOX_DATA_DIR "/defs"), row.status) << row.name << "\n"
																								   << verified.Text();
		EXPECT_NE(verified.Text().find(row.said), std::string::npos) << row.name << "\n" << verified.Text();
	}
}

// A level of more path nodes than the game takes (its node-to-node table
// grows with the square of the count) is refused on the count, before any
// node is read: verify's work stays bounded by what the game can load.
TEST_F(zoxLevelBuilderTest, VerifyRefusesMorePathNodesThanTheGameTakesBeforeReadingThem) {
	const fs::path built = BuildSampleLevel(harness);
	// One well-formed node repeated 70,000 times, so the number is the only thing wrong with the
	// file. Its single link names node 0.
	levelbuild::nodRecord_s node;
	node.origin = {0, 512, 1280};
	node.links = {0};
	const std::vector<uint8_t> nodes = levelbuild::WriteNOD(std::vector<levelbuild::nodRecord_s>(70000, node));
	// Overwrites the built level's own file in place. The level is not used again after this test,
	// so no copy is needed.
	WriteText(built / "alpha.nod", std::string(nodes.begin(), nodes.end()));
	levelbuild::diagnostics_s verified;
	EXPECT_EQ(levelbuild::VerifyLevel(built.string(), verified, ZOX_DATA_DIR "/defs"), 1) << verified.Text();
	// The words name the count and the limit. A report about one of the nodes instead would mean
	// that they had been read before being counted.
	EXPECT_NE(verified.Text().find("node count 70000: more than the 2048 nodes a level may have"), std::string::npos)
		<< verified.Text();
}

}
