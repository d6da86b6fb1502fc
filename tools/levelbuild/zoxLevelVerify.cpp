/*
 * Checks a level by loading it through the game's own code and then comparing the loaded parts
 * with one another. A folder is read into a map of relative paths to bytes, and VerifyLevelFiles
 * copies that map into a harness where the game's file calls can find it. A local level then
 * stands in as the game's level while it loads and while the levelVerify_s checks walk it.
 * Findings go to one shared diagnostics object, and the int result sums them up: 0 for no failure,
 * 1 for a failing level, 2 for files that cannot be read or copied. The room counts must agree
 * before the later checks run, because those index rooms by number.
 */
#include "zoxLevelVerify.h"

#include "framework/zoxException.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvaneWater.h"
#include "game/model/zoxMorvaneMXFile.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/effects/zoxMorvaneSpotFX.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxImageReader.h"
#include "zoxFolderFiles.h"
#include "zoxLevelHarness.h"
#include "zoxLevelSidecar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

namespace levelbuild {

namespace fs = std::filesystem;

namespace {

// Keeps everything the load prints.
class zoxRecordingApp final : public zoxPlatformApp {
public:
	// Takes the place of the current platform app for the lifetime of the object and puts the
	// former one back at the end, so objects of this class must be destroyed in the reverse order
	// of their creation.
	zoxRecordingApp() : m_pPrevious(zoxPlatform::cApp) { zoxPlatform::cApp = this; }
	~zoxRecordingApp() override { zoxPlatform::cApp = m_pPrevious; }
	zoxRecordingApp(const zoxRecordingApp&) = delete;
	zoxRecordingApp& operator=(const zoxRecordingApp&) = delete;

	// Text is appended with nothing between the pieces, and a null pointer adds nothing.
	// VerifyLevelFiles later searches the joined text, so a message printed in several calls is
	// still found whole.
	void LowLevelPrint(const char* text) override { printed += text ? text : ""; }
	// Answers at once with 0 instead of showing a box, so a load run from a tool does not wait for
	// a user.
	int ShowMessageBox(const msgBoxData_s&) override { return 0; }
	std::string printed;

private:
	zoxPlatformApp* m_pPrevious;
};

}

// Collects the numbers of the lines that open with "Enemy ". False means the file could not be
// read. A readable file without such lines gives true and adds nothing, and entries already in
// types stay there.
bool ReadEnemyTypes(const std::string& path, std::set<uint32_t>& types) {
	std::string text;
	if (!ReadText(path, text, nullptr)) {
		return false;
	}
	size_t at = 0;
	while (at < text.size()) {
		size_t end = text.find('\n', at);
		// The last line may lack its newline; it then runs to the end of the text.
		if (end == std::string::npos) {
			end = text.size();
		}
		const std::string line = text.substr(at, end - at);
		unsigned long type = 0;
		char rest = 0;
		// The word must stand at the very start of the line, so an indented one is passed over.
		// One converted value is enough: "Enemy 12 {" and "Enemy 12" both give 12. Numbers above
		// 65535 are dropped before the narrowing cast, so "Enemy 70000" adds nothing.
		if (line.rfind("Enemy ", 0) == 0 && std::sscanf(line.c_str() + 6, "%lu%c", &type, &rest) >= 1 &&
			type <= 0xffffu) {
			types.insert(static_cast<uint32_t>(type));
		}
		// After an unterminated last line this is one past the size, which ends the loop as well.
		at = end + 1;
	}
	return true;
}

namespace {

// The pickups' kinds, read from the harness's defs/pickups.txt while the
// level is checked.
struct pickupDefinitions_s {
	// With read false nothing is loaded, yet the destructor still clears the table. The file must
	// be in the harness before this runs.
	explicit pickupDefinitions_s(bool read) {
		if (read) {
			g_cPickupInfo.OnGameStart();
		}
	}
	~pickupDefinitions_s() { g_cPickupInfo.Clear(); }
	pickupDefinitions_s(const pickupDefinitions_s&) = delete;
	pickupDefinitions_s& operator=(const pickupDefinitions_s&) = delete;
};

// The level is the game's while it loads and is checked (its scenery, lights
// and water are game objects that find it there); afterwards every game
// object goes, with the level, and the game's level is what it was.
struct levelInPlay_s {
	// Release hands over the former level for keeping before the new one goes in, so the holder
	// does not have both to deal with at once.
	explicit levelInPlay_s(zoxMorvaneLevel& level) : previous(zoxMorvaneGame::GetLevel().Release()) {
		zoxMorvaneGame::GetLevel().Reset(&level);
	}
	// The order matters: the objects go first, while the level they refer to is still the game's.
	// Then the holder lets go of the level, which is a local variable of VerifyLevelFiles and not
	// the holder's to destroy, and after that it gets the former one back.
	~levelInPlay_s() {
		if (zoxGame::cLocal) {
			zoxGame::cLocal->RemoveAllGameObjects();
		}
		zoxMorvaneGame::GetLevel().Release();
		zoxMorvaneGame::GetLevel().Reset(previous);
	}
	levelInPlay_s(const levelInPlay_s&) = delete;
	levelInPlay_s& operator=(const levelInPlay_s&) = delete;
	zoxMorvaneLevel* previous;
};

// False for a NaN or an infinity in any of the three components. Callers test this first, since
// comparisons with NaN are false and a range test written the other way round would let it pass.
bool Finite(const zoxVec3& v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The file at name through the harness, as the game opens it; false when it has none.
bool OpenThroughGame(const std::string& name, std::vector<uint8_t>& bytes) {
	uint8_t* data = nullptr;
	// The call allocates the buffer and leaves it to the caller, so the bytes are copied into the
	// vector and the buffer is given back with zoxFree. A file of size zero with a buffer still
	// counts as found.
	const uint64_t size = zox::cPakFiles->OpenFile(name.c_str(), &data, hb_auto);
	if (size == zoxPakFile::nosize || data == nullptr) {
		return false;
	}
	bytes.assign(data, data + size);
	zoxFree(data);
	return true;
}

// What is wrong with the picture at name, as the game's picture reader
// sees it; empty when it decodes. The game draws a missing picture as its
// default without a word, and ends on a variant it does not decode.
std::string PictureFault(const std::string& name) {
	// The result is the end of a sentence, which the caller puts after a subject: "the water's
	// picture" and "is missing" make one message.
	std::vector<uint8_t> bytes;
	if (!OpenThroughGame(name, bytes)) {
		return "is missing";
	}
	imageDecoded_s decoded;
	if (zoxImageReader::ReadByName(bytes.data(), bytes.size(), name.c_str(), decoded) != IMAGE_READ_OK) {
		std::string message = decoded.message;
		// The reader's message may end in newlines, which would break up the diagnostic it becomes
		// part of.
		while (!message.empty() && message.back() == '\n') {
			message.pop_back();
		}
		return "does not decode: " + message;
	}
	return std::string();
}

}

// Walks the folder with its subfolders and stops at the first file that cannot be read. Files read
// before a failure stay in the map, so its contents are of use only when the result is true.
bool ReadLevelFolder(const std::string& folder, levelFiles_t& files, diagnostics_s& diagnostics) {
	const fs::path path(folder);
	std::error_code code;
	for (fs::recursive_directory_iterator it(path, code), end; !code && it != end; it.increment(code)) {
		const fs::directory_entry& entry = *it;
		// A separate error code keeps a failed type query from ending the walk through the loop's
		// condition. Such an entry is not taken for a directory, so it goes on to the read, which
		// reports the trouble by name.
		std::error_code kind;
		if (entry.is_directory(kind)) {
			continue;
		}
		std::string text, why;
		if (!ReadText(entry.path().string(), text, &why)) {
			diagnostics.Error(entry.path().string(), 0, "E-IO", why);
			return false;
		}
		// The key uses forward slashes on every platform, as in "textures/wall.tga", because it is
		// appended to the "levels/<name>/" path and compared with plain file names later.
		files[fs::relative(entry.path(), path).generic_string()] = std::vector<uint8_t>(text.begin(), text.end());
	}
	// Set when the folder could not be opened or a step of the walk failed. The loop ends quietly
	// in both cases, so without this test a partial list would pass for a full one.
	if (code) {
		diagnostics.Error(folder, 0, "E-IO", "cannot be listed");
		return false;
	}
	return true;
}

int VerifyLevel(const std::string& folder, diagnostics_s& diagnostics, const std::string& defs) {
	const fs::path path = fs::path(folder).lexically_normal();
	// The level's name is the folder's last part. A trailing slash leaves the filename empty, so
	// "stage/foo/" falls back to its parent path "stage/foo" and gives "foo", the same as without
	// the slash.
	const std::string name = (path.filename().empty() ? path.parent_path() : path).filename().string();
	std::error_code code;
	if (name.empty() || !fs::is_directory(path, code)) {
		diagnostics.Error(folder, 0, "E-IO", "is not a level folder");
		return 2;
	}
	levelFiles_t files;
	if (!ReadLevelFolder(path.string(), files, diagnostics)) {
		return 2;
	}
	// The normalized path goes along for the diagnostics; from here on the contents come from the
	// map.
	return VerifyLevelFiles(name, path.string(), files, diagnostics, defs);
}

namespace {

// The checks of a loaded level, each saying what is wrong.
struct levelVerify_s {
	// The members are references, and the struct is filled by position, so their order must match
	// the initializer in VerifyLevelFiles and the things referred to must outlive it.
	const std::string& name;
	const fs::path& path;
	const levelFiles_t& files;
	// The level's path without extension, as the diagnostics name it.
	const std::string& where;
	zoxMorvaneLevel& level;
	diagnostics_s& diagnostics;

	// Entities stand in the rooms they name.
	bool InRoom(const zoxVec3& point, uint32_t group, const char* extension, const std::string& what) {
		const uint32_t G = level.GroupCount();
		// The group is tested against the count before the tree lookup, which needs a valid room.
		// Callers may rely on true meaning that the group is a valid index; the water check does
		// so.
		if (!Finite(point) || group >= G || !level.InsideBSP(point, static_cast<int>(group))) {
			diagnostics.Error(where + extension, 0, "E-VERIFY-ENTITY",
				what + " does not lie in its room " + std::to_string(group) +
					(Finite(point) ? "" : " (its place is not a number)"));
			return false;
		}
		return true;
	}

	// One set of names serves the geometry, the water and the models, so a picture used in several
	// places is opened once and reported under its first user.
	void CheckPictures() {
		const std::string prefix = "levels/" + name + "/";
		// What the game loads beyond the level's own files: the pictures of the
		// geometry and the water, the scenery's models and their pictures. The
		// game finds none of them missing aloud.
		const auto picture = [&](const std::string& file, const std::string& what) {
			const std::string fault = PictureFault(file);
			if (!fault.empty()) {
				// A file inside the level is shown by its place in the checked folder and not in
				// the harness: for level "foo", "levels/foo/textures/a.tga" becomes
				// "textures/a.tga" under that folder. Other files keep the game's name.
				const std::string shown = file.rfind(prefix, 0) == 0 ? (path / file.substr(prefix.size())).string() : file;
				diagnostics.Error(shown, 0, "E-VERIFY-PICTURE", what + " " + fault);
			}
		};
		std::set<std::string> pictures;
		for (uint32_t t = 0; t < level.m_textureNames.Length(); ++t) {
			const std::string file = prefix + "textures/" + level.m_textureNames[t].c_str();
			if (pictures.insert(file).second) {
				picture(file, "the geometry's picture " + std::to_string(t));
			}
		}
		for (uint32_t i = 0; i < level.m_pWaterObjectActors.Length(); ++i) {
			// Slots of this list can be null, here and in the other actor lists below; the index
			// still counts them, so it matches the numbers events use.
			const zoxMorvaneWater* water = level.m_pWaterObjectActors[i];
			if (water && pictures.insert(water->m_textureName.c_str()).second) {
				picture(water->m_textureName.c_str(), "the water's picture");
			}
		}
		std::set<std::string> models;
		for (uint32_t i = 0; i < level.m_pBGObjectActors.Length(); ++i) {
			const zoxMorvaneBGObject* scenery = level.m_pBGObjectActors[i];
			// The null test sits in the loop's condition, so an empty scenery slot has no passes.
			for (uint32_t m = 0; scenery && m < scenery->m_cCOB.m_models.Length(); ++m) {
				const zoxMorvaneMXRenderResource* model = scenery->m_cCOB.m_models[m].Get();
				// A model shared by several pieces of scenery is checked once, and its error names
				// the first piece that shows it.
				if (!model || !models.insert(model->m_fileName.c_str()).second) {
					continue;
				}
				const std::string file = model->m_fileName.c_str();
				const std::string shown = file.rfind(prefix, 0) == 0 ? (path / file.substr(prefix.size())).string() : file;
				std::vector<uint8_t> bytes;
				if (!OpenThroughGame(file, bytes)) {
					diagnostics.Error(shown, 0, "E-VERIFY-MODEL", "scenery " + std::to_string(i) + " shows this model, which is missing");
					continue;
				}
				mxFileContents_s contents;
				zoxStr error;
				// The file is read afresh here, since the picture names are taken from its
				// contents and not from the render resource.
				if (zoxMorvaneMXFile::Read(bytes.data(), bytes.size(), file.c_str(), nullptr, contents, error) != MX_OK) {
					diagnostics.Error(shown, 0, "E-VERIFY-MODEL",
						"scenery " + std::to_string(i) + " shows this model, which does not load: " + error.c_str());
					continue;
				}
				const zoxStr textures = zoxMorvaneMXFile::TextureFolder(zoxStr(file.c_str()));
				for (const zoxStr& texture : contents.textureNames) {
					const std::string textureFile = zoxMorvaneMXFile::TexturePath(textures, texture).c_str();
					// An empty name stands for no picture and is skipped before it can enter the
					// set.
					if (!texture.IsEmpty() && pictures.insert(textureFile).second) {
						picture(textureFile, "model " + file + "'s picture");
					}
				}
			}
		}
	}

	// The rooms' counts agree, and each opening has one back and closes its
	// room's tree; false when the counts differ and nothing more can be checked.
	bool CheckRooms() {
		// The loops below use one room number for the geometry, the trees and the portal groups,
		// so a mismatch would index past the end of the shorter list. Nothing after this may run
		// when it fails.
		const uint32_t G = level.GroupCount();
		if (level.m_bspHeader.trees.Length() != G || !level.m_portalHeader.loaded ||
			level.m_portalHeader.groups.Length() != G) {
			diagnostics.Error(where, 0, "E-VERIFY-COUNT",
				"rooms: " + std::to_string(G) + " in the geometry, " + std::to_string(level.m_bspHeader.trees.Length()) +
					" collision trees, " + std::to_string(level.m_portalHeader.groups.Length()) + " portal groups");
			return false;
		}
		// Every room's openings once, so that a back is found without going
		// through the other room's openings for each.
		std::set<std::pair<uint32_t, uint32_t>> openings;
		for (uint32_t g = 0; g < G; ++g) {
			for (uint32_t i = 0; i < level.Group(g).portals.Length(); ++i) {
				// Stored as from and to: an opening from room 0 to room 3 enters as {0, 3}, and
				// its back is found later by looking for {3, 0}.
				openings.insert({g, level.Group(g).portals[i].root.group});
			}
		}
		for (uint32_t g = 0; g < G; ++g) {
			const levelGroup_s& group = level.Group(g);
			const std::string room = "room " + std::to_string(g) + " (" + group.name.c_str() + ")";
			std::set<uint16_t> destinations;
			for (uint32_t i = 0; i < group.portals.Length(); ++i) {
				const portal_s& portal = group.portals[i];
				const uint16_t to = portal.root.group;
				destinations.insert(to);
				// Three faults share this message: a room number out of range, an opening into its
				// own room, and a missing opening back. The self case needs its own test, because
				// {g, g} would find itself in the set.
				if (to >= G || to == g || !openings.count({to, g})) {
					diagnostics.Error(where, 0, "E-VERIFY-PORTAL",
						room + ": opening " + std::to_string(i) + " leads to room " + std::to_string(to) +
							", which has no opening back");
				}
				// Fewer than three points make no area. Leaving here also protects the division by
				// the point count and the access to the first polygon below.
				if (portal.points.Length() < 3 || portal.polys.Length() == 0) {
					diagnostics.Error(where, 0, "E-VERIFY-PORTAL", room + ": opening " + std::to_string(i) + " has no shape");
					continue;
				}
				zoxVec3 centre(0, 0, 0);
				for (uint32_t k = 0; k < portal.points.Length(); ++k) {
					centre += portal.points[k];
				}
				// The average of the corners serves as the probe's starting point on the opening.
				centre *= 1.0f / static_cast<float>(portal.points.Length());
				const zoxPlane& plane = portal.polys[0].plane;
				const zoxVec3 normal(plane.a, plane.b, plane.c);
				const bspNode_s& root = level.m_bspHeader.trees[g].nodes[0];
				// The first polygon's normal must point into the room. With the centre at the
				// origin and the normal (0, 0, 1), the point (0, 0, 2) must be inside the tree and
				// (0, 0, -2) outside. Both inside means the tree runs on through the opening; both
				// outside means it stops short of it.
				if (!root.PointInside(centre + normal * 2.0f) || root.PointInside(centre - normal * 2.0f)) {
					diagnostics.Error(where, 0, "E-VERIFY-CLOSURE",
						room + ": opening " + std::to_string(i) + " does not close the room's tree (2 units in front " +
							(root.PointInside(centre + normal * 2.0f) ? "inside" : "outside") + ", 2 behind " +
							(root.PointInside(centre - normal * 2.0f) ? "inside" : "outside") + ")");
				}
			}
			const bspPortalGroup_s& portals = level.m_portalHeader.groups[g];
			for (uint32_t i = 0; i < portals.portals.Length(); ++i) {
				// The reverse comparison: each portal triangle of the room must lead where some
				// opening of the geometry leads, whichever opening that is.
				if (!destinations.count(portals.portals[i].destination)) {
					diagnostics.Error(where, 0, "E-VERIFY-PORTAL",
						room + ": portal triangle " + std::to_string(i) + " leads to room " +
							std::to_string(portals.portals[i].destination) + ", where no opening of the geometry leads");
				}
			}
			// An opening takes at least one triangle, so three openings with two triangles mean
			// that one has none. More triangles than openings are normal.
			if (portals.portals.Length() < group.portals.Length()) {
				diagnostics.Error(where, 0, "E-VERIFY-PORTAL", room + ": fewer portal triangles than openings");
			}
		}
		return true;
	}

	// A level needs at least one start, and each must pass two room tests: its own room's tree
	// contains the point, and a search over the level gives that same room. The second catches a
	// point for which the search settles on another room.
	void CheckStarts() {
		const uint32_t G = level.GroupCount();
		if (level.m_startPositions.Length() == 0) {
			diagnostics.Error(where + ".mxv", 0, "E-VERIFY-START", "no start position");
		}
		// A place that is not a number lies in no room, whatever the trees answer.
		for (uint32_t s = 0; s < level.m_startPositions.Length(); ++s) {
			const levelStartPos_s& start = level.m_startPositions[s];
			if (!Finite(start.origin) || !Finite(start.forward) || !Finite(start.up) || start.group >= G ||
				!level.InsideBSP(start.origin, start.group) || level.PointInGroup(start.origin) != start.group) {
				diagnostics.Error(where + ".mxv", 0, "E-VERIFY-START",
					"start " + std::to_string(s) + " does not lie in its room " + std::to_string(start.group) +
						(Finite(start.origin) && Finite(start.forward) && Finite(start.up) ? "" : " (a field is not a number)"));
			}
		}
	}

	void CheckNodes() {
		// Path nodes stand in their rooms; a node no other can reach (or that
		// reaches none) is allowed, but rarely meant.
		const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
		for (uint32_t i = 0; i < nodes.Count(); ++i) {
			if (!nodes.Node(i).valid || !Finite(nodes.Node(i).origin)) {
				diagnostics.Error(where + ".nod", 0, "E-VERIFY-NODE", "node " + std::to_string(i) + " lies in no room");
				continue;
			}
			for (uint32_t j = 0; j < nodes.Count(); ++j) {
				// A negative distance means there is no way from i to j. The test runs in that
				// direction, and invalid nodes are left out as targets, having been reported on
				// their own.
				if (nodes.Node(j).valid && nodes.Distance(i, j) < 0.0f) {
					diagnostics.Warning(where + ".nod", 0, "W-VERIFY-NODE",
						"node " + std::to_string(i) + " cannot reach node " + std::to_string(j) + " along the links");
					// One unreachable target is enough for the warning; going on would repeat it
					// for each node of a separate network.
					break;
				}
			}
		}
	}

	// The enemy slots the level's logic may name.
	uint32_t CheckEnemies(bool enemyTypesKnown, const std::set<uint32_t>& enemyTypes) {
		const std::string enemyFile = name + ".nme";
		const uint32_t G = level.GroupCount();
		const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
		// Enemies: what the game's reader leaves out, each placement in its room
		// and on a network some path node is on.
		uint32_t enemySlots = 0;
		// The networks some valid node is on, once: not once per enemy.
		uint32_t networks = 0;
		for (uint32_t i = 0; i < nodes.Count(); ++i) {
			// Gathers the mask bits of the valid nodes. Masks 1 and 4 give 5, so an enemy with
			// mask 2 shares no bit and is reported below, as is any enemy with mask 0.
			networks |= nodes.Node(i).valid ? nodes.Node(i).networkMask : 0u;
		}
		// Without an enemy file the count stays 0, and CheckLogic then leaves the enemy events
		// unchecked.
		if (const auto enemies = files.find(enemyFile); enemies != files.end()) {
			zoxArray<enemyFileRecord_s> records;
			zoxArray<enemyFileWarning_s> warnings;
			zoxStr error;
			const std::string shown = where + ".nme";
			// The reader gets the display name, so its messages speak of the checked folder. After
			// a failure the loops below still run over whatever warnings and records it has filled
			// in.
			const enemyFileResult_e result = zoxMorvaneEnemyFile::Read(enemies->second.data(), enemies->second.size(),
				shown.c_str(), G, records, warnings, error);
			if (result == ENEMYFILE_INCOMPATIBLE) {
				diagnostics.Error(shown, 0, "E-VERIFY-ENEMY", "is not an NME file of version 3");
			} else if (result != ENEMYFILE_OK) {
				diagnostics.Error(shown, 0, "E-VERIFY-ENEMY", error.c_str());
			}
			for (const enemyFileWarning_s& warning : warnings) {
				// The reader's words name the file, which the diagnostic names already.
				std::string text = warning.text.c_str();
				if (text.rfind(shown + ": ", 0) == 0) {
					text.erase(0, shown.size() + 2);
				}
				diagnostics.Error(shown, 0, warning.why == ENEMYREFUSED_LEADER_CYCLE ? "E-LEADER-CYCLE" : "E-VERIFY-ENEMY",
					text);
			}
			for (const enemyFileRecord_s& record : records) {
				const std::string what = "enemy " + std::to_string(record.index);
				// The count comes from the index of the last record and not from the number of
				// records: indices 0, 1 and 4 give 5, so events can still name enemies by their
				// place in the file.
				enemySlots = record.index + 1;
				// Skipped when no definitions were given or their enemy list could not be read; an
				// empty set would otherwise condemn every type.
				if (enemyTypesKnown && !enemyTypes.count(record.type)) {
					diagnostics.Error(shown, 0, "E-VERIFY-ENEMY",
						what + ": type " + std::to_string(record.type) + " has no enemy definition");
				}
				InRoom(record.position, record.group, ".nme", what);
				if ((networks & record.nodeMask) == 0) {
					diagnostics.Error(shown, 0, "E-VERIFY-ENEMY",
						what + ": node mask " + std::to_string(record.nodeMask) + " shares no bit with any valid path node");
				}
			}
		}
		return enemySlots;
	}

	// The extension passed with each entity says which of the level's files the diagnostic points
	// to, and the number is the entity's index in the loaded list.
	void CheckEntityRooms() {
		for (uint32_t c = 0; c < level.m_cameras.Length(); ++c) {
			const zoxMorvaneCamera& camera = level.m_cameras[c];
			InRoom(camera.position, camera.group, ".cam", "camera " + std::to_string(c));
		}
		for (uint32_t i = 0; i < level.m_regenPoints.Length(); ++i) {
			if (const zoxMorvaneRegenPoint* point = level.m_regenPoints[i].Get()) {
				InRoom(point->m_vOrigin, point->m_nGroup, ".pic", "pickup point " + std::to_string(i));
			}
		}
		for (uint32_t i = 0; i < level.m_restartPoints.Length(); ++i) {
			InRoom(level.m_restartPoints[i].origin, level.m_restartPoints[i].group, ".stp", "restart point " + std::to_string(i));
		}
		for (uint32_t i = 0; i < level.m_teleporters.Length(); ++i) {
			InRoom(level.m_teleporters[i].origin, level.m_teleporters[i].group, ".tel", "teleporter " + std::to_string(i));
		}
		for (uint32_t i = 0; i < level.m_externalForces.Length(); ++i) {
			InRoom(level.m_externalForces[i].origin, level.m_externalForces[i].group, ".gf", "force " + std::to_string(i));
		}
		for (uint32_t i = 0; i < level.m_bgObjectInfos.Length(); ++i) {
			InRoom(level.m_bgObjectInfos[i].origin, level.m_bgObjectInfos[i].group, ".bgo", "scenery " + std::to_string(i));
		}
		for (uint32_t i = 0; i < level.m_cRTLights.Length(); ++i) {
			if (const zoxMorvaneRealTimeLight* light = level.m_cRTLights[i]) {
				InRoom(light->m_vOrigin, light->m_dwGroup, ".rtl", "light " + std::to_string(i));
			}
		}
		for (uint32_t i = 0; i < level.m_triggerAreas.Length(); ++i) {
			InRoom(level.m_triggerAreas[i].center, level.m_triggerAreas[i].group, ".zon", "area " + std::to_string(i));
		}
		for (uint32_t i = 0; i < level.m_pSpotFXActors.Length(); ++i) {
			if (const zoxMorvaneSpotFX* effect = level.m_pSpotFXActors[i]) {
				InRoom(effect->m_spawnData.position, effect->m_spawnData.group, ".fx", "spot effect " + std::to_string(i));
			}
		}
		// Water: its surface, filled or drained, within its room's box.
		for (uint32_t i = 0; i < level.m_pWaterObjectActors.Length(); ++i) {
			const zoxMorvaneWater* water = level.m_pWaterObjectActors[i];
			// A failed room test must skip the rest, since the room number is used as an index on
			// the next line.
			if (!water || !InRoom(water->m_vOrigin, water->m_dwGroup, ".wat", "water " + std::to_string(i))) {
				continue;
			}
			const levelGroup_s& room = level.Group(water->m_dwGroup);
			// The levels are offsets from the origin's height, and 0 keeps the origin itself in
			// the range. An origin at z 10 with levels 1 and 3 spans 10 to 13; with -4 and 2 it
			// spans 6 to 12.
			const float low = std::min({0.0f, water->m_fEmptyLevel, water->m_fFullLevel});
			const float high = std::max({0.0f, water->m_fEmptyLevel, water->m_fFullLevel});
			const zoxVec3 least(water->m_bounds.m_vMin.x, water->m_bounds.m_vMin.y, water->m_vOrigin.z + low);
			const zoxVec3 most(water->m_bounds.m_vMax.x, water->m_bounds.m_vMax.y, water->m_vOrigin.z + high);
			constexpr float SLACK = 1.0f;
			bool within = Finite(least) && Finite(most);
			for (int axis = 0; axis < 3; ++axis) {
				// Relies on x, y and z lying next to one another in that order. A room centred at
				// 100 with half size 50 admits 49 to 151 on that axis, the extra unit absorbing
				// rounding.
				within = within && (&least.x)[axis] >= (&room.center.x)[axis] - (&room.halfSize.x)[axis] - SLACK &&
					(&most.x)[axis] <= (&room.center.x)[axis] + (&room.halfSize.x)[axis] + SLACK;
			}
			if (!within) {
				diagnostics.Error(where + ".wat", 0, "E-VERIFY-ENTITY",
					"water " + std::to_string(i) + " reaches beyond the box of its room " + std::to_string(water->m_dwGroup));
			}
		}
	}

	void CheckTexts() {
		// One line of text for each message the messages file lists, in English
		// and in each language copy the level has.
		for (int32_t language = 0; language < zoxMorvaneTextMgr::LANGUAGE_COUNT; ++language) {
			const uint32_t lines = static_cast<uint32_t>(level.m_cTextMgr.m_languages[language].lines.Length());
			// Language 0 is compared even when it has no lines, so missing English text is
			// reported. Another language without lines counts as a copy the level does not have.
			if ((language == 0 || lines > 0) && lines != level.m_cTextMgr.m_msgInfo.Length()) {
				const std::string file = language == 0
					? where + ".txt"
					: (path / SidecarLanguages()[static_cast<size_t>(language - 1)] / (name + ".txt")).string();
				diagnostics.Error(file, 0, "E-VERIFY-TEXT",
					std::to_string(lines) + " lines of text for the " + std::to_string(level.m_cTextMgr.m_msgInfo.Length()) +
						" messages of " + name + ".msg");
			}
		}
	}

	void CheckLogic(uint32_t enemySlots) {
		const std::string enemyFile = name + ".nme";
		// The logic's events name entities the level has, and every mod an
		// entity applies is one of the logic's.
		const zoxMorvaneTriggerMgr& logic = level.m_cTriggerMgr;
		// Indexed by event type, so the order is fixed by the type numbers: type 1 is held against
		// the enemy slots and type 18 against the messages. A change to the types must change this
		// table and the one below together.
		const uint64_t counts[zoxMorvaneTriggerMgr::EVENT_TYPES] = {level.m_regenPoints.Length(), enemySlots,
			level.m_pBGObjectActors.Length(), level.m_pBGObjectActors.Length(), level.m_pBGObjectActors.Length(),
			level.m_pBGObjectActors.Length(), level.m_pBGObjectActors.Length(), level.m_pBGObjectActors.Length(),
			level.m_textureAnimations.Length(), level.m_textureAnimations.Length(), level.m_externalForces.Length(),
			level.m_externalForces.Length(), level.m_teleporters.Length(), level.m_teleporters.Length(),
			level.m_pWaterObjectActors.Length(), level.m_pWaterObjectActors.Length(), level.m_pSpotFXActors.Length(),
			level.m_pSpotFXActors.Length(), level.m_cTextMgr.m_msgInfo.Length(), level.m_cRTLights.Length(),
			level.m_cRTLights.Length(), level.m_triggerAreas.Length(), level.m_triggerAreas.Length(),
			level.m_cameras.Length(), level.m_cameras.Length(), level.m_cNodeManager.Count(), level.m_cNodeManager.Count(),
			enemySlots, 0, level.m_pBGObjectActors.Length(), 0};
		// Enemies (1, 27) are checked when the level has an enemy file (an event
		// for an enemy the level lacks does nothing); 28 and 30 take no operand.
		const bool enemies = files.count(enemyFile) != 0;
		const bool checked[zoxMorvaneTriggerMgr::EVENT_TYPES] = {true, enemies, true, true, true, true, true, true, true,
			true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true,
			enemies, false, true, false};
		for (uint32_t e = 0; e < logic.m_events.Length(); ++e) {
			const zoxMorvaneTriggerMgr::event_t& event = logic.m_events[e];
			// The operand is stored low byte first: the bytes 2 and 1 give 2 + 256 = 258.
			const uint32_t operand = static_cast<uint32_t>(event.data[0] | (event.data[1] << 8));
			// Must come before the lookups, as both tables have exactly EVENT_TYPES entries. For a
			// known type the operand has to be below the count: with 4 cameras, 0 to 3 pass and 4
			// is reported.
			if (event.type < 0 || event.type >= zoxMorvaneTriggerMgr::EVENT_TYPES) {
				diagnostics.Error(where, 0, "E-VERIFY-LOGIC", "event " + std::to_string(e) + " has no type " +
					std::to_string(event.type));
			} else if (checked[event.type] && operand >= counts[event.type]) {
				diagnostics.Error(where, 0, "E-VERIFY-LOGIC", "event " + std::to_string(e) + " (type " +
					std::to_string(event.type) + ") names entity " + std::to_string(operand) + " of " +
					std::to_string(counts[event.type]));
			}
		}
		const uint64_t mods = logic.m_triggerMods.Length();
		const auto modInRange = [&](int64_t mod, const std::string& what) {
			// Negative values and 0xFFFF stand for no mod. The sign is tested before the cast,
			// which would turn -1 into a huge index. With 5 mods, 0 to 4 pass and 5 is reported.
			if (mod >= 0 && mod != 0xFFFF && static_cast<uint64_t>(mod) >= mods) {
				diagnostics.Error(where, 0, "E-VERIFY-LOGIC",
					what + " applies mod " + std::to_string(mod) + " of " + std::to_string(mods));
			}
		};
		// Only the slots the kind reads and applies: the others are not the kind's and stay as read.
		for (uint32_t i = 0; i < level.m_bgObjectInfos.Length(); ++i) {
			const bgObjectInfo_t& info = level.m_bgObjectInfos[i];
			// A door uses slots 0 to 3; the loop, one-off and multi-step kinds use 2 to 4. For
			// other kinds last is -1, below first, so the loop has no passes.
			const int first = info.type == zoxMorvaneBGObjectKinds::KIND_DOOR ? 0 : 2;
			const int last = info.type == zoxMorvaneBGObjectKinds::KIND_DOOR ? 3
				: info.type == zoxMorvaneBGObjectKinds::KIND_LOOP || info.type == zoxMorvaneBGObjectKinds::KIND_ONE_OFF ||
						info.type == zoxMorvaneBGObjectKinds::KIND_MULTI_STEP
				? 4
				: -1;
			for (int slot = first; slot <= last; ++slot) {
				modInRange(info.triggerMods[slot], "scenery " + std::to_string(i));
			}
		}
	}
};

}

// Works from the bytes in the map; folder serves to name places in the diagnostics. Returns 2 when
// a file cannot be copied or the pickup definitions cannot be read, 1 when the level fails, and 0
// otherwise.
int VerifyLevelFiles(const std::string& name, const std::string& folder, const levelFiles_t& files,
	diagnostics_s& diagnostics, const std::string& defs) {
	const fs::path path(folder);
	LevelHarness harness;
	// The enemies are checked through their file's reader below rather than
	// spawned: their definitions and brains are the game's, not the level's.
	const std::string enemyFile = name + ".nme";
	for (const auto& [relative, bytes] : files) {
		if (relative == enemyFile) {
			continue;
		}
		// The layout must match the path given to LoadLevel below, where level "foo" is asked for
		// as "levels/foo/foo" without an extension.
		if (!harness.WriteFile("levels/" + name + "/" + relative, bytes)) {
			diagnostics.Error((path / relative).string(), 0, "E-IO", "cannot be copied");
			return 2;
		}
	}
	if (!defs.empty()) {
		const fs::path pickups = fs::path(defs) / "pickups.txt";
		std::string text, why;
		if (!ReadText(pickups.string(), text, &why)) {
			diagnostics.Error(pickups.string(), 0, "E-IO", why);
			return 2;
		}
		harness.WriteFile("defs/pickups.txt", std::vector<uint8_t>(text.begin(), text.end()));
	}
	pickupDefinitions_s definitions(!defs.empty());
	// The enemy types the definitions give ("Enemy <type>" opening a block):
	// a placement of another type spawns nothing the game can run.
	std::set<uint32_t> enemyTypes;
	// Unlike the pickups, an unreadable enemies.txt does not stop the check; it turns off the test
	// of enemy types.
	const bool enemyTypesKnown = !defs.empty() && ReadEnemyTypes((fs::path(defs) / "enemies.txt").string(), enemyTypes);
	const std::string where = (path / name).string();
	// The order of these three locals matters, as they are destroyed in reverse. The former app
	// comes back first, then the objects are removed and the holder lets go of the level, and the
	// level itself goes last. This holds on the early returns too.
	zoxMorvaneLevel level;
	levelInPlay_s inPlay(level);
	zoxRecordingApp app;
	// The three are tested together before giving up, so one run names each missing file. The
	// comparison is exact, so the case of ".PBS" counts.
	for (const char* extension : {".mxv", ".bsp", ".PBS"}) {
		if (!files.count(name + extension)) {
			diagnostics.Error(where + extension, 0, "E-VERIFY-LOAD", "is missing: the level cannot load");
		}
	}
	if (diagnostics.Failed()) {
		return 1;
	}
	// The game's error operation throws where no game state can be abandoned.
	bool loaded = false;
	// An exception ends the check with a diagnostic, and the guards above still put the game's
	// state back.
	try {
		loaded = level.LoadLevel(zoxStr::Format("levels/%s/%s", name.c_str(), name.c_str()));
	} catch (const zoxException& exception) {
		diagnostics.Error(where, 0, "E-VERIFY-LOAD", std::string("the load stopped: ") + exception.GetMessage());
		return 1;
	}
	// A good load prints nothing, so any text at all is an error, even when the load goes on to
	// succeed.
	if (!app.printed.empty()) {
		// Scenery names its model by file: a model not built yet is the
		// likeliest cause, said first, before the raw text of the load.
		const std::string missing = "Unable to locate ";
		for (size_t at = app.printed.find(missing); at != std::string::npos; at = app.printed.find(missing, at + 1)) {
			const size_t start = at + missing.size();
			// The name runs to the end of its line: "Unable to locate models/a.cob" gives
			// "models/a.cob". Without a newline the length is far too large, and substr then takes
			// the rest of the text.
			const std::string file = app.printed.substr(start, app.printed.find('\n', start) - start);
			// The size test keeps the subtraction from wrapping round and asks for a name in front
			// of the extension.
			if (file.size() > 4 && file.compare(file.size() - 4, 4, ".cob") == 0) {
				diagnostics.Error(where + ".bgo", 0, "E-VERIFY-MODEL",
					"the scenery model " + file + " is not built: build its .mdl first (levelbuild model --model "
					"<model.mdl> --out <stage>/), so that its 'cob' line makes " + file + ", then build the level");
			}
		}
		diagnostics.Error(where, 0, "E-VERIFY-WARNING", "the load printed: " + app.printed);
		if (defs.empty() && level.m_regenPoints.Length() != 0) {
			diagnostics.Error(where + ".pic", 0, "E-VERIFY-DEFS",
				"the level has pickups: their kinds come from the definitions folder (--defs <defs/>)");
		}
	}
	// Comes after the printed text, so the likely reasons stand before the bare statement that the
	// load failed.
	if (!loaded) {
		diagnostics.Error(where, 0, "E-VERIFY-LOAD", "the level does not load");
		return 1;
	}
	levelVerify_s verify{name, path, files, where, level, diagnostics};
	// Can run before the rooms are compared, because it uses no room numbers.
	verify.CheckPictures();
	if (!verify.CheckRooms()) {
		return 1;
	}
	verify.CheckStarts();
	verify.CheckNodes();
	// The count is handed on to CheckLogic because the level was loaded without its enemy file and
	// cannot supply it.
	const uint32_t enemySlots = verify.CheckEnemies(enemyTypesKnown, enemyTypes);
	verify.CheckEntityRooms();
	verify.CheckTexts();
	verify.CheckLogic(enemySlots);
	return diagnostics.Failed() ? 1 : 0;
}

}
