#include "zoxLevelBuilder.h"
#include "zoxLevelUnits.h"

#include "core/zoxModelObj.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "renderer/zoxImageReader.h"
#include "zoxCAMWriter.h"
#include "zoxLevelEntityFiles.h"
#include "zoxTXTWriter.h"
#include "zoxFolderFiles.h"
#include "zoxLevelCells.h"
#include "zoxNODWriter.h"
#include "zoxLevelSidecar.h"
#include "zoxLevelVerify.h"
#include "zoxMISWriter.h"
#include "zoxObjScan.h"
#include "zoxMXVWriter.h"
#include "zoxMorvaneBSPCompiler.h"
#include "zoxTextureGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

namespace levelbuild {

namespace fs = std::filesystem;

namespace {

constexpr double kWeld = 1.0 / 32.0;
constexpr double kPlanar = 0.125;
constexpr double kTinyEdge = 0.5;
constexpr double kStartClearance = 100.0;
// A bike's radius: a node nearer a face than this leaves its floor point in the wall.
constexpr double kNodeClearance = 75.0;

vec3d_t Sub(const vec3d_t& a, const vec3d_t& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vec3d_t Add(const vec3d_t& a, const vec3d_t& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
vec3d_t Scale(const vec3d_t& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const vec3d_t& a, const vec3d_t& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3d_t Cross(const vec3d_t& a, const vec3d_t& b) {
	return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const vec3d_t& a) { return std::sqrt(Dot(a, a)); }
vec3d_t Unit(const vec3d_t& a) {
	const double l = Length(a);
	return l > 0 ? Scale(a, 1.0 / l) : a;
}

std::string Obj(const vec3d_t& p) {
	char text[128];
	std::snprintf(text, sizeof(text), "(%g %g %g)", p[0] / kUnits, p[1] / kUnits, p[2] / kUnits);
	return text;
}

enum class faceKind_e { WALL, PORTAL, CLIP, DETAIL };

struct face_s {
	int line = 0;
	std::string material;
	faceKind_e kind = faceKind_e::WALL;
	std::vector<vec3d_t> points;  // world units, engine axes
	std::vector<std::array<double, 2>> uv;
	std::vector<int> ids;  // welded
	vec3d_t normal{};        // unit, Newell's
	double d = 0.0;
	int partner = -1;  // portal: the face it pairs with
};

struct group_s {
	std::string name;
	int line = 0;
	std::vector<int> faces;  // into the face list, in OBJ order
	vec3d_t min{1e30, 1e30, 1e30}, max{-1e30, -1e30, -1e30};
	std::vector<int> portals;  // faces, in OBJ order
	std::vector<int> destinations;
};

// Welds positions within 1/32 of each other to one id (the first one's position).
class zoxLevelWelder {
public:
	int Add(const vec3d_t& p) {
		const long long key[3] = {std::llround(p[0] / kWeld), std::llround(p[1] / kWeld), std::llround(p[2] / kWeld)};
		for (int dx = -1; dx <= 1; ++dx) {
			for (int dy = -1; dy <= 1; ++dy) {
				for (int dz = -1; dz <= 1; ++dz) {
					const auto found = m_cCells.find(Key(key[0] + dx, key[1] + dy, key[2] + dz));
					if (found == m_cCells.end()) {
						continue;
					}
					for (int id : found->second) {
						const vec3d_t d = Sub(points[id], p);
						if (std::fabs(d[0]) <= kWeld && std::fabs(d[1]) <= kWeld && std::fabs(d[2]) <= kWeld) {
							return id;
						}
					}
				}
			}
		}
		const int id = static_cast<int>(points.size());
		points.push_back(p);
		m_cCells[Key(key[0], key[1], key[2])].push_back(id);
		return id;
	}
	std::vector<vec3d_t> points;

private:
	static std::string Key(long long x, long long y, long long z) {
		return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
	}
	std::unordered_map<std::string, std::vector<int>> m_cCells;
};

// Distance from p to a convex planar polygon.
double PolygonDistance(const face_s& face, const vec3d_t& p) {
	const double plane = Dot(face.normal, p) + face.d;
	bool inside = true;
	double best = 1e30;
	const size_t n = face.points.size();
	for (size_t i = 0; i < n; ++i) {
		const vec3d_t& a = face.points[i];
		const vec3d_t& b = face.points[(i + 1) % n];
		const vec3d_t edge = Sub(b, a);
		if (Dot(Cross(edge, Sub(p, a)), face.normal) < 0) {
			inside = false;
		}
		const double len2 = Dot(edge, edge);
		const double t = len2 > 0 ? std::clamp(Dot(Sub(p, a), edge) / len2, 0.0, 1.0) : 0.0;
		best = std::min(best, Length(Sub(p, Add(a, Scale(edge, t)))));
	}
	return inside ? std::fabs(plane) : best;
}

// Winding number of the shell around p (negative for a shell facing in).
double Winding(const std::vector<face_s>& faces, const group_s& group, const vec3d_t& p) {
	double total = 0.0;
	for (int f : group.faces) {
		const face_s& face = faces[f];
		if (face.kind == faceKind_e::DETAIL) {
			continue;
		}
		for (size_t i = 2; i < face.points.size(); ++i) {
			const vec3d_t a = Sub(face.points[0], p), b = Sub(face.points[i - 1], p), c = Sub(face.points[i], p);
			const double la = Length(a), lb = Length(b), lc = Length(c);
			const double numerator = Dot(a, Cross(b, c));
			const double denominator = la * lb * lc + Dot(a, b) * lc + Dot(a, c) * lb + Dot(b, c) * la;
			total += 2.0 * std::atan2(numerator, denominator);
		}
	}
	return total / (4.0 * M_PI);
}

bool BoxesOverlap(const face_s& a, const face_s& b, double grow) {
	for (int k = 0; k < 3; ++k) {
		double aMin = 1e30, aMax = -1e30, bMin = 1e30, bMax = -1e30;
		for (const vec3d_t& p : a.points) {
			aMin = std::min(aMin, p[k]);
			aMax = std::max(aMax, p[k]);
		}
		for (const vec3d_t& p : b.points) {
			bMin = std::min(bMin, p[k]);
			bMax = std::max(bMax, p[k]);
		}
		if (aMin - grow > bMax + grow || bMin - grow > aMax + grow) {
			return false;
		}
	}
	return true;
}

// Whether b's welded corners are a's in the other turning direction.
bool WoundAgainst(const face_s& a, const face_s& b) {
	const size_t n = a.ids.size();
	if (b.ids.size() != n) {
		return false;
	}
	const auto start = std::find(b.ids.begin(), b.ids.end(), a.ids[0]);
	if (start == b.ids.end()) {
		return false;
	}
	const size_t s = static_cast<size_t>(start - b.ids.begin());
	for (size_t i = 0; i < n; ++i) {
		if (a.ids[i] != b.ids[(s + n - i) % n]) {
			return false;
		}
	}
	return true;
}

// A folder beside the level's, made for one build and removed with it: the
// level's folder receives the files by renames, only once they are checked.
class zoxStagingFolder {
public:
	explicit zoxStagingFolder(const fs::path& beside) {
		std::string pattern = (beside.parent_path() / ("." + beside.filename().string() + ".build-XXXXXX")).string();
		if (mkdtemp(pattern.data())) {
			m_path = pattern;
		}
	}
	~zoxStagingFolder() {
		if (!m_path.empty()) {
			std::error_code ignored;
			fs::remove_all(m_path, ignored);
		}
	}
	zoxStagingFolder(const zoxStagingFolder&) = delete;
	zoxStagingFolder& operator=(const zoxStagingFolder&) = delete;

	const fs::path& Path() const { return m_path; }

private:
	fs::path m_path;
};

// The language copies of the mission text and the messages, each in its
// language's folder (the sidecar's reader made sure each copy is whole).
// ok says whether every file so far was written: once one was not, no more
// are, though the folders are still made and their faults said.
template <typename put_t>
bool StageLanguageCopies(const levelSidecar_s& sidecar, const std::string& name, const fs::path& stage,
	const put_t& put, diagnostics_s& diagnostics, bool ok) {
	std::error_code code;
	for (const auto& [language, title] : sidecar.titles) {
		const auto description = sidecar.descriptions.find(language);
		if (!fs::create_directories(stage / language, code) || description == sidecar.descriptions.end()) {
			diagnostics.Error((stage / language).string(), 0, "E-IO", "the language copy cannot be made");
			return false;
		}
		ok = ok && put(language + "/" + name + ".mis", WriteMIS(title, description->second));
		std::vector<std::string> lines;
		for (const sidecarMessage_s& message : sidecar.messages) {
			const auto text = message.translations.find(language);
			lines.push_back(text == message.translations.end() ? message.text : text->second);
		}
		if (!lines.empty()) {
			ok = ok && put(language + "/" + name + ".txt", WriteTXT(lines));
		}
	}
	return ok;
}

// The sidecar's entities, count 0 when it has none; the kinds whose
// readers take a missing file for none are written only when there are some.
template <typename put_t>
bool StageEntityFiles(const std::string& name, const levelEntityFiles_s& entities, const put_t& put) {
	bool ok = true;
	ok = ok && put(name + ".zon", WriteZON(entities.zon)) && put(name + ".trg", WriteTRG(entities.trg)) &&
		put(name + ".msg", WriteMSG(entities.msg)) && put(name + ".rtl", WriteRTL(entities.rtl)) &&
		put(name + ".fx", WriteFX(entities.fx));
	if (!entities.txt.empty()) {
		ok = ok && put(name + ".txt", WriteTXT(entities.txt));
	}
	if (!entities.pic.records.empty()) {
		ok = ok && put(name + ".pic", WritePIC(entities.pic));
	}
	if (!entities.stp.records.empty()) {
		ok = ok && put(name + ".stp", WriteSTP(entities.stp));
	}
	if (!entities.nme.records.empty()) {
		ok = ok && put(name + ".nme", WriteNME(entities.nme));
	}
	if (!entities.bgo.records.empty()) {
		ok = ok && put(name + ".bgo", WriteBGO(entities.bgo));
	}
	if (!entities.tel.records.empty()) {
		ok = ok && put(name + ".tel", WriteTEL(entities.tel));
	}
	if (!entities.gol.records.empty()) {
		ok = ok && put(name + ".gol", WriteGOL(entities.gol));
	}
	if (!entities.gf.records.empty()) {
		ok = ok && put(name + ".gf", WriteGF(entities.gf));
	}
	return ok;
}

// The water surface's picture: the sidecar's recipe, or the fixture water's.
void WaterTextureRecipe(const levelSidecar_s& sidecar, const std::string& texture, std::string& kind,
	std::map<std::string, std::string>& keys) {
	kind = FIXTURE_WATER_TEXTURE_KIND;
	const auto declared = sidecar.textures.find(texture);
	if (declared != sidecar.textures.end()) {
		kind = declared->second.kind;
		keys = declared->second.keys;
		return;
	}
	std::istringstream words(FIXTURE_WATER_TEXTURE_KEYS);
	std::string word;
	while (words >> word) {
		keys[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
	}
}

// The staged files loaded back through verify with what the level's folder
// already holds (the scenery's models); 0 when the game would load them.
int VerifyStagedLevel(const levelBuildRequest_s& request, const std::string& name, const fs::path& out,
	const levelFiles_t& outputs, diagnostics_s& diagnostics) {
	std::error_code code;
	// The game finds a level by its folder's name.
	if (out.filename().string() != name) {
		diagnostics.Error(out.string(), 0, "E-IO",
			"the folder of level " + name + " is named " + out.filename().string() +
				": the game looks for levels/" + name + "/" + name + ".mxv");
		return 1;
	}
	levelFiles_t files;
	if (fs::is_directory(out, code) && !ReadLevelFolder(out.string(), files, diagnostics)) {
		return 2;
	}
	for (const auto& [relative, bytes] : outputs) {
		files[relative] = bytes;
	}
	const int status = VerifyLevelFiles(name, out.string(), files, diagnostics, request.defs);
	if (status != 0) {
		diagnostics.Error(out.string(), 0, "E-VERIFY",
			"the game would not load the level as built (see above); nothing is written");
		return status;
	}
	return 0;
}

// The last stage: every file of the level written into a staging folder,
// loaded back through verify with what the level's folder already holds
// (the scenery's models), and only then moved into the level's folder.
// Every enemy's type is the number of an "Enemy N" block of the
// definitions' enemies.txt: another spawns nothing the game can run.
int CheckEnemyTypes(const levelSidecar_s& sidecar, const std::string& sidecarName, const std::string& defs,
	diagnostics_s& diagnostics) {
	std::set<uint32_t> types;
	const std::string enemies = (fs::path(defs) / "enemies.txt").string();
	if (!ReadEnemyTypes(enemies, types)) {
		diagnostics.Error(enemies, 0, "E-IO", "cannot be read");
		return 2;
	}
	for (const sidecarEnemy_s& enemy : sidecar.enemies) {
		if (!types.count(enemy.type)) {
			diagnostics.Error(sidecarName, enemy.line, "E-REF",
				"enemy '" + enemy.name + "': type " + std::to_string(enemy.type) + " is no 'Enemy " +
					std::to_string(enemy.type) + "' block of " + enemies);
		}
	}
	return diagnostics.Failed() ? 1 : 0;
}

int WriteLevel(const levelBuildRequest_s& request, const levelSidecar_s& sidecar, const std::string& sidecarName,
	const mxvFile& mxv, const levelEntityFiles_s& entities, const std::vector<nodRecord_s>& pathNodes,
	const std::vector<camRecord_s>& cameras, const std::map<std::string, std::optional<std::string>>& pictures,
	const zoxMorvaneBSPCompiler& compiler, diagnostics_s& diagnostics) {
	const std::string name = sidecar.level;
	fs::path out = fs::path(request.out).lexically_normal();
	if (!out.has_filename()) {
		out = out.parent_path();
	}
	std::error_code code;
	if (out.has_parent_path()) {
		fs::create_directories(out.parent_path(), code);
	}
	const zoxStagingFolder staging(out);
	const fs::path& stage = staging.Path();
	if (stage.empty() || !fs::create_directories(stage / "textures", code)) {
		diagnostics.Error(out.string(), 0, "E-IO", "no folder can be made beside it to build the level in");
		return 2;
	}
	const auto put = [&](const std::string& fileName, const std::vector<uint8_t>& bytes) {
		if (!WriteFileReplacing((stage / fileName).string(), std::string(bytes.begin(), bytes.end()))) {
			diagnostics.Error((stage / fileName).string(), 0, "E-IO", "cannot be written");
			return false;
		}
		return true;
	};
	bool ok = put(name + ".mxv", WriteMXV(mxv).bytes) && put(name + ".mis", WriteMIS(sidecar.title, sidecar.description));
	ok = StageLanguageCopies(sidecar, name, stage, put, diagnostics, ok);
	ok = ok && StageEntityFiles(name, entities, put);
	if (!entities.wat.waters.empty()) {
		ok = ok && put(name + ".wat", WriteWAT(entities.wat));
		std::map<std::string, std::string> keys;
		std::string kind;
		WaterTextureRecipe(sidecar, entities.wat.texture, kind, keys);
		std::string error;
		if (ok && !WriteTexture((stage / "textures" / entities.wat.texture).string(), kind, keys, error)) {
			diagnostics.Error(sidecarName, 0, "E-SIDECAR", "texture " + entities.wat.texture + ": " + error);
			return 1;
		}
	}
	// Their readers take a missing file for none.
	if (!pathNodes.empty()) {
		ok = ok && put(name + ".nod", WriteNOD(pathNodes));
	}
	if (!cameras.empty()) {
		ok = ok && put(name + ".cam", WriteCAM(cameras));
	}
	for (const auto& [textureName, bytes] : pictures) {
		if (!ok) {
			break;
		}
		if (!bytes) {
			const sidecarTexture_s& texture = sidecar.textures.at(textureName);
			std::string error;
			if (!WriteTexture((stage / "textures" / textureName).string(), texture.kind, texture.keys, error)) {
				diagnostics.Error(sidecarName, texture.line, "E-SIDECAR", "texture " + textureName + ": " + error);
				return 1;
			}
		} else {
			ok = put("textures/" + textureName, std::vector<uint8_t>(bytes->begin(), bytes->end()));
		}
	}
	ok = ok && compiler.WriteBSPFile((stage / (name + ".bsp")).string().c_str()) &&
		compiler.WritePBSFile((stage / (name + ".PBS")).string().c_str());
	levelFiles_t outputs;
	if (!ok || !ReadLevelFolder(stage.string(), outputs, diagnostics)) {
		if (!diagnostics.Failed()) {
			diagnostics.Error(out.string(), 0, "E-IO", "the level's files cannot be written");
		}
		return 2;
	}
	if (request.verify) {
		const int status = VerifyStagedLevel(request, name, out, outputs, diagnostics);
		if (status != 0) {
			return status;
		}
	}
	for (const auto& [relative, bytes] : outputs) {
		const fs::path target = out / relative;
		fs::create_directories(target.parent_path(), code);
		fs::rename(stage / relative, target, code);
		if (code && !WriteFileReplacing(target.string(), std::string(bytes.begin(), bytes.end()))) {
			diagnostics.Error(target.string(), 0, "E-IO", "cannot be written");
			return 2;
		}
	}
	return 0;
}

}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
	const std::string temporary = path + ".tmp";
	{
		std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
		if (!stream || !stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !stream.flush()) {
			std::remove(temporary.c_str());
			return false;
		}
	}
	if (std::rename(temporary.c_str(), path.c_str()) != 0) {
		std::remove(temporary.c_str());
		return false;
	}
	return true;
}

namespace {

// One texture group of a room: the faces of one material as a fan of
// triangles each, corners shared only between coplanar faces, in the room's
// ambient colour with the material's alpha.
mxvTextureGroup BuildTextureGroup(const std::vector<int>& faceList, const std::vector<face_s>& faces,
	const rgba8_t& ambient, int alpha, int texture) {
	mxvTextureGroup texGroup;
	texGroup.flags = alpha < 255 ? 1 : 0;
	mxvSection section;
	section.texture = static_cast<int16_t>(texture);
	std::map<std::vector<float>, uint16_t> vertexKeys;
	for (int f : faceList) {
		const face_s& face = faces[f];
		const mxvVec3 normal = FileAxes(face.normal);
		std::vector<uint16_t> corners;
		for (size_t i = 0; i < face.points.size(); ++i) {
			mxvVertex vertex;
			vertex.position = FileAxes(face.points[i]);
			vertex.color = mxvColor{ambient[0], ambient[1], ambient[2], static_cast<uint8_t>(alpha)};
			vertex.u = static_cast<float>(face.uv[i][0]);
			vertex.v = static_cast<float>(1.0 - face.uv[i][1]);
			// Only coplanar corners share a vertex: the reader's last-triangle normal stays exact.
			const std::vector<float> key = {vertex.position.x, vertex.position.y, vertex.position.z, vertex.u,
				vertex.v, normal.x, normal.y, normal.z};
			const auto found = vertexKeys.find(key);
			if (found != vertexKeys.end()) {
				corners.push_back(found->second);
				continue;
			}
			const uint16_t index = static_cast<uint16_t>(std::min<size_t>(texGroup.vertices.size(), 65535));
			vertexKeys.emplace(key, index);
			texGroup.vertices.push_back(vertex);
			corners.push_back(index);
		}
		// Fan (0, i-1, i); the reader stores c, b, a, so (p, q, r) is written a = r, b = q, c = p.
		for (size_t i = 2; i < corners.size(); ++i) {
			section.triangles.push_back(mxvTriangle{corners[i], corners[i - 1], corners[0], normal});
		}
	}
	texGroup.sections.push_back(std::move(section));
	return texGroup;
}

// A room's portals: one per opening, its plane facing into the room, its
// triangles projected for the debug view.
void AddPortals(const group_s& group, const std::vector<face_s>& faces, std::vector<mxvPortal>& portals) {
	for (size_t i = 0; i < group.portals.size(); ++i) {
		const face_s& face = faces[group.portals[i]];
		mxvPortal portal;
		for (const vec3d_t& p : face.points) {
			portal.points.push_back(FileAxes(p));
		}
		const mxvVec3 n = FileAxes(face.normal);
		const vec3d_t a = {std::fabs(face.normal[0]), std::fabs(face.normal[1]), std::fabs(face.normal[2])};
		// The debug view's projection: drop the dominant engine axis.
		uint32_t flags;
		int axisU, axisV;
		if (a[0] >= a[1] && a[0] >= a[2]) {
			flags = 0, axisU = 2, axisV = 1;
		} else if (a[2] >= a[1]) {
			flags = 2, axisU = 0, axisV = 1;
		} else {
			flags = 4, axisU = 0, axisV = 2;
		}
		for (size_t k = 2; k < face.points.size(); ++k) {
			mxvPortalPoly poly;
			poly.flags = flags;
			poly.plane[0] = n.x;
			poly.plane[1] = n.y;
			poly.plane[2] = n.z;
			poly.plane[3] = static_cast<float>(face.d);
			const vec3d_t* corners[3] = {&face.points[0], &face.points[k - 1], &face.points[k]};
			for (int c = 0; c < 3; ++c) {
				poly.corners[c * 2] = static_cast<float>((*corners[c])[axisU]);
				poly.corners[c * 2 + 1] = static_cast<float>((*corners[c])[axisV]);
			}
			portal.polys.push_back(poly);
		}
		portal.destination = static_cast<uint16_t>(group.destinations[i]);
		portals.push_back(std::move(portal));
	}
}

// The rooms as the engine's reader takes them, over the OBJ's folder: each
// face with its OBJ line, the faces of a room in OBJ order, and each
// material's map and first line. False after an error.
bool ReadRooms(const std::string& objFolder, const std::string& objName, objScan_s& scan, std::vector<face_s>& faces,
	std::vector<group_s>& groups, std::map<std::string, std::string>& diffuse, std::map<std::string, int>& materialLine,
	diagnostics_s& diagnostics) {
	const std::vector<scannedFace_s>& scanned = scan.faces;
	std::map<std::string, int>& objectLines = scan.objectLines;
	zoxFolderFiles files(objFolder.empty() ? "." : objFolder);
	// "./": a bare name would look for its library at "<obj><mtl>" (the reader's rule for a model without a folder).
	zoxModelObj model(("./" + objName).c_str());
	for (const zoxModelObj::material_s* material : model.m_materialList) {
		if (material) {
			diffuse[material->name.c_str()] = material->diffuse.c_str();
		}
	}
	// The scan's faces by section, in order, to give each polygon its line.
	std::map<std::string, std::vector<int>> lines;
	for (const scannedFace_s& face : scanned) {
		lines[face.material + face.object].push_back(face.line);
		materialLine.emplace(face.material, face.line);
	}
	for (const zoxModelObj::object_s* object : model.m_objectList) {
		group_s group;
		group.name = object->name.c_str();
		std::vector<std::pair<int, face_s>> ordered;
		for (const zoxModelObj::section_s* section : object->sections) {
			const std::string materialName = section->material ? section->material->name.c_str() : "";
			const std::vector<int>& sectionLines = lines[materialName + group.name];
			for (uint32_t i = 0; i < section->polygons.Length(); ++i) {
				face_s face;
				face.line = i < sectionLines.size() ? sectionLines[i] : 0;
				face.material = materialName;
				const zoxPolygon& polygon = *section->polygons[i];
				for (uint32_t k = 0; k < polygon.NumPoints(); ++k) {
					face.points.push_back({polygon[k].x, polygon[k].y, polygon[k].z});
					face.uv.push_back({polygon[k].s, polygon[k].t});
				}
				ordered.emplace_back(face.line, face);
			}
		}
		// OBJ order across the object's materials.
		std::stable_sort(ordered.begin(), ordered.end(),
			[](const auto& a, const auto& b) { return a.first < b.first; });
		for (auto& entry : ordered) {
			group.faces.push_back(static_cast<int>(faces.size()));
			faces.push_back(std::move(entry.second));
		}
		group.line = objectLines.count(group.name) ? objectLines[group.name] : 0;
		groups.push_back(std::move(group));
	}
	if (faces.size() != scanned.size()) {
		diagnostics.Error(objName, 0, "E-OBJ-FACEFORM",
			"the reader took " + std::to_string(faces.size()) + " faces of " + std::to_string(scanned.size()));
		return false;
	}
	if (groups.empty()) {
		diagnostics.Error(objName, 0, "E-OBJ-NAME", "no room: each room is one 'o' object");
		return false;
	}
	return true;
}

// Each face's kind, its corners welded, its plane; a face too small, off
// its plane or not convex is an error.
void FormFaces(std::vector<face_s>& faces, const levelSidecar_s& sidecar, zoxLevelWelder& welder,
	const std::string& file, diagnostics_s& diagnostics) {
	for (face_s& face : faces) {
		const auto material = sidecar.materials.find(face.material);
		face.kind = face.material == "portal"                                        ? faceKind_e::PORTAL
			: face.material == "clip" || (material != sidecar.materials.end() && material->second.clip) ? faceKind_e::CLIP
			: material != sidecar.materials.end() && material->second.detail         ? faceKind_e::DETAIL
																					 : faceKind_e::WALL;
		for (const vec3d_t& p : face.points) {
			const int id = welder.Add(p);
			if (face.ids.empty() || face.ids.back() != id) {
				face.ids.push_back(id);
			}
		}
		while (face.ids.size() > 1 && face.ids.front() == face.ids.back()) {
			face.ids.pop_back();
		}
		face.points.clear();
		for (int id : face.ids) {
			face.points.push_back(welder.points[id]);
		}
		// Newell's normal: exact for planar polygons, fair for nearly planar ones.
		vec3d_t normal{0, 0, 0}, centre{0, 0, 0};
		const size_t n = face.points.size();
		int longEdges = 0;
		for (size_t i = 0; i < n; ++i) {
			const vec3d_t& a = face.points[i];
			const vec3d_t& b = face.points[(i + 1) % n];
			normal = Add(normal, {(a[1] - b[1]) * (a[2] + b[2]), (a[2] - b[2]) * (a[0] + b[0]), (a[0] - b[0]) * (a[1] + b[1])});
			centre = Add(centre, a);
			longEdges += Length(Sub(b, a)) > kTinyEdge;
		}
		if (n < 3 || longEdges < 3 || Length(normal) < 1e-9) {
			diagnostics.Error(file, face.line, "E-FACE-TINY",
				"face has fewer than three edges longer than 0.5 world units (the compiler would drop it: a hole)");
			continue;
		}
		face.normal = Unit(normal);
		centre = Scale(centre, 1.0 / static_cast<double>(n));
		face.d = -Dot(face.normal, centre);
		double worst = 0.0;
		bool convex = true;
		for (size_t i = 0; i < n; ++i) {
			worst = std::max(worst, std::fabs(Dot(face.normal, face.points[i]) + face.d));
			const vec3d_t e1 = Sub(face.points[(i + 1) % n], face.points[i]);
			const vec3d_t e2 = Sub(face.points[(i + 2) % n], face.points[(i + 1) % n]);
			convex &= Dot(Cross(e1, e2), face.normal) >= -1e-6 * Length(e1) * Length(e2);
		}
		if (worst > kPlanar) {
			diagnostics.Error(file, face.line, "E-FACE-PLANAR",
				"a corner lies " + std::to_string(worst) + " world units off the face's plane (at most 0.125)");
		} else if (!convex) {
			diagnostics.Error(file, face.line, "E-FACE-CONVEX", "face is not convex");
		}
		face.d = -Dot(face.normal, face.points[0]);
	}
}

// Shells: every edge once each way, the whole facing in; the rooms' bounds
// and portal faces on the way.
void CheckShells(std::vector<group_s>& groups, const std::vector<face_s>& faces, const zoxLevelWelder& welder,
	const std::string& file, diagnostics_s& diagnostics) {
	for (group_s& group : groups) {
		std::map<std::pair<int, int>, std::vector<int>> edges;  // directed edge -> faces
		double volume = 0.0;
		for (int f : group.faces) {
			const face_s& face = faces[f];
			for (const vec3d_t& p : face.points) {
				for (int k = 0; k < 3; ++k) {
					group.min[k] = std::min(group.min[k], p[k]);
					group.max[k] = std::max(group.max[k], p[k]);
				}
			}
			if (face.kind == faceKind_e::DETAIL) {
				continue;
			}
			const size_t n = face.ids.size();
			for (size_t i = 0; i < n; ++i) {
				edges[{face.ids[i], face.ids[(i + 1) % n]}].push_back(f);
			}
			for (size_t i = 2; i < n; ++i) {
				volume += Dot(face.points[0], Cross(face.points[i - 1], face.points[i])) / 6.0;
			}
			if (face.kind == faceKind_e::PORTAL) {
				group.portals.push_back(f);
			}
		}
		std::set<std::pair<int, int>> reported;
		// An edge running the same way in two faces: the flipped face is the
		// one that meets its neighbours so on most of its edges.
		std::map<int, int> sameWay;
		std::vector<std::pair<int, int>> clashes;
		for (const auto& [edge, users] : edges) {
			const auto reverse = edges.find({edge.second, edge.first});
			const size_t back = reverse == edges.end() ? 0 : reverse->second.size();
			const std::pair<int, int> undirected = std::minmax(edge.first, edge.second);
			if (reported.count(undirected)) {
				continue;
			}
			if (users.size() == 2 && back == 0) {
				reported.insert(undirected);
				++sameWay[users[0]];
				++sameWay[users[1]];
				clashes.emplace_back(users[0], users[1]);
			} else if (users.size() != 1 || back != 1) {
				reported.insert(undirected);
				const std::string where = Obj(welder.points[edge.first]) + "-" + Obj(welder.points[edge.second]);
				diagnostics.Error(file, faces[users[0]].line, "E-SHELL-OPEN",
					"room " + group.name + ": edge " + where +
						(users.size() + back == 1 ? " has no face on its other side" : " is shared by more than two faces"));
			}
		}
		std::set<int> flipped;
		for (const auto& [a, b] : clashes) {
			flipped.insert(sameWay[a] > sameWay[b] ? a : sameWay[b] > sameWay[a] ? b : std::max(a, b));
		}
		for (int f : flipped) {
			diagnostics.Error(file, faces[f].line, "E-SHELL-ORIENT",
				"room " + group.name + ": face runs the same way as its neighbours along " +
					std::to_string(sameWay[f]) + " edges: it is flipped");
		}
		if (reported.empty() && volume > 0) {
			diagnostics.Error(file, group.line, "E-SHELL-ORIENT",
				"room " + group.name + " faces outward: its faces must be counter-clockwise seen from inside");
		}
	}
}

// Portal pairing: one face of another room with the same corners, wound
// against it; each room's destinations follow. Answers each face's room.
std::vector<int> PairPortals(std::vector<group_s>& groups, std::vector<face_s>& faces, const std::string& file,
	diagnostics_s& diagnostics) {
	for (size_t g = 0; g < groups.size(); ++g) {
		for (int p : groups[g].portals) {
			face_s& portal = faces[p];
			std::vector<int> matches;
			std::set<int> corners(portal.ids.begin(), portal.ids.end());
			for (size_t h = 0; h < groups.size(); ++h) {
				if (h == g) {
					continue;
				}
				for (int q : groups[h].portals) {
					if (std::set<int>(faces[q].ids.begin(), faces[q].ids.end()) == corners && WoundAgainst(portal, faces[q])) {
						matches.push_back(q);
					}
				}
			}
			if (matches.empty()) {
				diagnostics.Error(file, portal.line, "E-PORTAL-UNPAIRED",
					"portal of room " + groups[g].name +
						" has no portal face in another room on the same corners, wound the other way");
			} else if (matches.size() > 1) {
				diagnostics.Error(file, portal.line, "E-PORTAL-AMBIGUOUS",
					"portal of room " + groups[g].name + " pairs with more than one room");
			} else {
				portal.partner = matches[0];
			}
		}
	}
	std::vector<int> faceGroup(faces.size(), 0);
	for (size_t g = 0; g < groups.size(); ++g) {
		for (int f : groups[g].faces) {
			faceGroup[f] = static_cast<int>(g);
		}
	}
	// The compiler links a portal to the first facing portal that lies in its
	// plane within boxes grown by 8: a second opening that close is a clash.
	for (size_t g = 0; g < groups.size(); ++g) {
		for (int p : groups[g].portals) {
			const face_s& portal = faces[p];
			if (portal.partner < 0) {
				continue;
			}
			for (size_t h = 0; h < groups.size(); ++h) {
				for (int q : groups[h].portals) {
					const face_s& other = faces[q];
					if (q == p || q == portal.partner || faceGroup[q] == faceGroup[portal.partner] ||
						Dot(portal.normal, other.normal) > -0.99 || !BoxesOverlap(portal, other, 8.0)) {
						continue;
					}
					bool inPlane = true;
					for (const vec3d_t& point : portal.points) {
						inPlane &= std::fabs(Dot(other.normal, point) + other.d) <= 0.2;
					}
					if (inPlane) {
						diagnostics.Error(file, portal.line, "E-PORTAL-AMBIGUOUS",
							"portal of room " + groups[g].name + " lies within 16 units of the opening at line " +
								std::to_string(other.line) + " in the same plane: openings to different rooms in one "
																"plane must be more than 16 units apart");
					}
				}
			}
		}
	}
	for (group_s& group : groups) {
		for (int p : group.portals) {
			group.destinations.push_back(faces[p].partner >= 0 ? faceGroup[faces[p].partner] : 0);
		}
		if (group.portals.size() > groups.size()) {
			diagnostics.Error(file, group.line, "E-SCAN-BOUND",
				"room " + group.name + " has " + std::to_string(group.portals.size()) + " openings, more than the " +
					std::to_string(groups.size()) + " rooms of the level");
		}
	}
	return faceGroup;
}

// What the build's steps share: the sources as read, the rooms and their
// faces, and the level's files taking shape.
struct levelBuild_s {
	explicit levelBuild_s(diagnostics_s& said) : diagnostics(said) {}

	diagnostics_s& diagnostics;
	std::string objName;
	std::string objFolder;
	std::string sidecarName;
	levelSidecar_s sidecar;
	objScan_s scan;
	std::vector<face_s> faces;
	std::vector<group_s> groups;
	std::map<std::string, std::string> diffuse;  // material -> map_Kd
	std::map<std::string, int> materialLine;
	// The render batches' pictures in first-use order, and each one's index.
	std::vector<std::string> textures;
	std::map<std::string, int> textureIndex;
	// Materials whose picture was refused: said once, not again for each room using them.
	std::set<std::string> refusedMaterials;
	// Each picture by its file name: the bytes copied from the sources, or none to draw it.
	std::map<std::string, std::optional<std::string>> pictures;
	mxvFile mxv;
	std::vector<nodRecord_s> pathNodes;
	std::vector<camRecord_s> cameras;
	levelEntityFiles_s entities;
};

// The OBJ, its libraries and the sidecar read and scanned, and the rooms
// formed from them. 0 to go on, else the build's exit code.
int ReadSources(const levelBuildRequest_s& request, levelBuild_s& build) {
	diagnostics_s& diagnostics = build.diagnostics;
	build.objName = fs::path(request.obj).filename().string();
	build.objFolder = fs::path(request.obj).parent_path().string();
	std::string objText, sidecarText, why;
	if (!ReadText(request.obj, objText, &why)) {
		diagnostics.Error(request.obj, 0, "E-IO", "cannot be read: " + why);
		return 2;
	}
	build.sidecarName = request.sidecar.empty() ? "" : fs::path(request.sidecar).filename().string();
	if (!request.sidecar.empty()) {
		if (!ReadText(request.sidecar, sidecarText, &why)) {
			diagnostics.Error(request.sidecar, 0, "E-IO", "cannot be read: " + why);
			return 2;
		}
		ParseSidecar(sidecarText, build.sidecarName, build.sidecar, diagnostics);
	}

	const std::string folder = build.objFolder.empty() ? "." : build.objFolder;
	ScanObj(objText, build.objName,
		[&folder](const std::string& name, std::string& text, std::string& fault) {
			std::string path;
			return SourcePath(folder, name, path, fault) && ReadText(path, text, &fault);
		},
		build.scan, diagnostics);
	bool objBroken = false;
	for (const diagnostic_s& item : diagnostics.items) {
		objBroken |= item.error && (item.file == build.objName || item.code == "E-MTL-TEXT");
	}
	if (objBroken) {
		return 1;
	}
	if (!ReadRooms(build.objFolder, build.objName, build.scan, build.faces, build.groups, build.diffuse,
			build.materialLine, diagnostics)) {
		return 1;
	}
	return 0;
}

// A material's picture, met for the first time: the source's bytes when the
// sources hold it (a picture the game must decode), or drawn by the sidecar.
// False, said, when neither gives one.
bool TakePicture(levelBuild_s& build, const std::string& material, const std::string& map,
	const std::string& textureName) {
	diagnostics_s& diagnostics = build.diagnostics;
	const std::string& file = build.objName;
	// The library's line for the picture, or the material's first face.
	const auto said = build.scan.pictureLines.find(material);
	const std::string mapFile = said != build.scan.pictureLines.end() ? said->second.library : file;
	const int mapLine = said != build.scan.pictureLines.end() ? said->second.line : build.materialLine[material];
	std::string source, why;
	std::error_code ignored;
	if (!SourcePath(build.objFolder, map, source, why)) {
		diagnostics.Error(mapFile, mapLine, "E-MAT-TEXTURE", "material " + material + ": picture '" + map + "' " + why);
		return false;
	}
	if (fs::exists(fs::symlink_status(source, ignored))) {
		// Copied as it is: it must be a picture the game decodes.
		std::string bytes;
		imageDecoded_s decoded;
		if (!ReadText(source, bytes, &why)) {
			diagnostics.Error(mapFile, mapLine, "E-MAT-TEXTURE",
				"material " + material + ": picture " + source + " cannot be read: " + why);
			return false;
		}
		if (zoxImageReader::ReadByName(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
				textureName.c_str(), decoded) != IMAGE_READ_OK) {
			std::string message = decoded.message;
			while (!message.empty() && message.back() == '\n') {
				message.pop_back();
			}
			diagnostics.Error(mapFile, mapLine, "E-MAT-TEXTURE",
				"material " + material + ": picture " + source + " is not one the game decodes (" + message + ")");
			return false;
		}
		build.pictures[textureName] = bytes;
	} else if (build.sidecar.textures.count(textureName)) {
		// Drawn now too, so that a check finds a bad picture line before a build does.
		const sidecarTexture_s& texture = build.sidecar.textures[textureName];
		std::vector<uint8_t> pixels;
		int width = 0, height = 0;
		if (!DrawTexture(texture.kind, texture.keys, pixels, width, height, why)) {
			diagnostics.Error(build.sidecarName, texture.line, "E-SIDECAR", "texture " + textureName + ": " + why);
		}
		build.pictures[textureName] = std::nullopt;
	} else {
		diagnostics.Error(file, build.materialLine[material], "E-MAT-TEXTURE",
			"material " + material + ": picture " + source + " is missing and the sidecar draws no 'texture " +
				textureName + "'");
		return false;
	}
	build.textureIndex[textureName] = static_cast<int>(build.textures.size());
	build.textures.push_back(textureName);
	return true;
}

// One room of the MXV: its box, a texture group per material in first-use
// order, its portals and the sidecar's settings for it.
void AddRoom(levelBuild_s& build, const group_s& group) {
	diagnostics_s& diagnostics = build.diagnostics;
	const std::string& file = build.objName;
	const levelSidecar_s& sidecar = build.sidecar;
	mxvGroup out;
	out.name = group.name;
	const vec3d_t centre = Scale(Add(group.min, group.max), 0.5);
	const vec3d_t half = Scale(Sub(group.max, group.min), 0.5);
	out.center = FileAxes(centre);
	out.halfSize = FileAxes(half);
	const auto groupSettings = sidecar.groups.find(group.name);
	const rgba8_t ambient = groupSettings != sidecar.groups.end() ? groupSettings->second.ambient : rgba8_t{160, 160, 160, 255};
	std::vector<std::string> order;
	std::map<std::string, std::vector<int>> byMaterial;
	for (int f : group.faces) {
		const face_s& face = build.faces[f];
		if (face.kind == faceKind_e::PORTAL || face.kind == faceKind_e::CLIP) {
			continue;
		}
		if (!byMaterial.count(face.material)) {
			order.push_back(face.material);
		}
		byMaterial[face.material].push_back(f);
	}
	if (order.empty()) {
		diagnostics.Error(file, group.line, "E-SHELL-OPEN", "room " + group.name + " has no face to draw");
	}
	size_t groupVertices = 0;
	for (const std::string& material : order) {
		const auto settings = sidecar.materials.find(material);
		const int alpha = settings != sidecar.materials.end() ? settings->second.alpha : 255;
		const std::string map = build.diffuse.count(material) ? build.diffuse[material] : "";
		if (build.refusedMaterials.count(material)) {
			continue;
		}
		if (map.empty()) {
			diagnostics.Error(file, build.materialLine[material], "E-MAT-TEXTURE",
				"material " + material + " names no picture ('map_Kd' in the MTL file)");
			build.refusedMaterials.insert(material);
			continue;
		}
		const std::string textureName = fs::path(map).filename().string();
		if (!build.textureIndex.count(textureName) && !TakePicture(build, material, map, textureName)) {
			build.refusedMaterials.insert(material);
			continue;
		}
		mxvTextureGroup texGroup =
			BuildTextureGroup(byMaterial[material], build.faces, ambient, alpha, build.textureIndex[textureName]);
		const mxvSection& section = texGroup.sections.back();
		groupVertices += texGroup.vertices.size();
		if (texGroup.vertices.size() > 32767 || section.triangles.size() > 32767) {
			diagnostics.Error(file, group.line, "E-LIMIT-VERTS",
				"room " + group.name + ", material " + material + ": " + std::to_string(texGroup.vertices.size()) +
					" vertices and " + std::to_string(section.triangles.size()) +
					" triangles; a texture group holds at most 32767 of each: split the room into several 'o' objects "
					"(rooms joined by portal faces)");
		}
		out.textureGroups.push_back(std::move(texGroup));
	}
	if (groupVertices > 65535) {
		diagnostics.Error(file, group.line, "E-LIMIT-VERTS",
			"room " + group.name + " has " + std::to_string(groupVertices) +
				" vertices; a room's index buffer reaches 65535: split it into several 'o' objects (rooms joined by "
				"portal faces)");
	}
	// Portals: one per opening, its plane facing into this room.
	AddPortals(group, build.faces, out.portals);
	if (groupSettings != sidecar.groups.end()) {
		if (groupSettings->second.hasUp) {
			build.mxv.hasUpVectors = true;
		}
		if (groupSettings->second.hasColor) {
			build.mxv.hasGroupColors = true;
		}
		out.up = FileAxes(Unit(groupSettings->second.up));
		const rgba8_t& c = groupSettings->second.color;
		out.color = mxvColor{c[0], c[1], c[2], c[3]};
	} else {
		out.up = FileAxes({0, 0, 1});
	}
	build.mxv.groups.push_back(std::move(out));
}

// The sidecar's groups must be rooms of the OBJ; its unused materials are said.
void CheckSidecarNames(levelBuild_s& build) {
	for (const auto& entry : build.sidecar.groups) {
		if (std::none_of(build.groups.begin(), build.groups.end(), [&](const group_s& g) { return g.name == entry.first; })) {
			build.diagnostics.Error(build.sidecarName, entry.second.line, "E-REF",
				"group " + entry.first + " is no room of the OBJ");
		}
	}
	for (const auto& entry : build.sidecar.materials) {
		if (!build.materialLine.count(entry.first)) {
			build.diagnostics.Warning(build.sidecarName, entry.second.line, "W-UNUSED",
				"material " + entry.first + " is not used");
		}
	}
}

constexpr double kUnreachable = 1.0e6;

// How far sound goes from room to room: over a graph of the room centres
// and one node per opening (its centre), each opening joined to both its
// rooms' centres; kUnreachable where no way leads.
std::vector<std::vector<double>> RoomDistances(const levelBuild_s& build, const std::vector<int>& faceGroup) {
	const std::vector<group_s>& groups = build.groups;
	std::vector<vec3d_t> nodes;
	for (const group_s& group : groups) {
		nodes.push_back(Scale(Add(group.min, group.max), 0.5));
	}
	std::vector<std::pair<int, int>> links;
	for (size_t g = 0; g < groups.size(); ++g) {
		for (int p : groups[g].portals) {
			const face_s& face = build.faces[p];
			if (face.partner < 0 || faceGroup[face.partner] < static_cast<int>(g)) {
				continue;  // each opening once
			}
			vec3d_t centre{0, 0, 0};
			for (const vec3d_t& point : face.points) {
				centre = Add(centre, point);
			}
			nodes.push_back(Scale(centre, 1.0 / static_cast<double>(face.points.size())));
			links.emplace_back(static_cast<int>(g), static_cast<int>(nodes.size() - 1));
			links.emplace_back(faceGroup[face.partner], static_cast<int>(nodes.size() - 1));
		}
	}
	const size_t N = nodes.size();
	std::vector<std::vector<double>> distance(N, std::vector<double>(N, kUnreachable));
	for (size_t i = 0; i < N; ++i) {
		distance[i][i] = 0.0;
	}
	for (const auto& [a, b] : links) {
		const double length = Length(Sub(nodes[a], nodes[b]));
		distance[a][b] = distance[b][a] = std::min(distance[a][b], length);
	}
	for (size_t k = 0; k < N; ++k) {
		for (size_t i = 0; i < N; ++i) {
			for (size_t j = 0; j < N; ++j) {
				distance[i][j] = std::min(distance[i][j], distance[i][k] + distance[k][j]);
			}
		}
	}
	return distance;
}

// The derived tables of each room: its neighbours through openings, every
// room reachable from it, and how far sound goes to each room.
void AddReach(levelBuild_s& build, const std::vector<int>& faceGroup) {
	const size_t G = build.groups.size();
	std::vector<std::set<int>> neighbours(G);
	for (size_t g = 0; g < G; ++g) {
		for (int destination : build.groups[g].destinations) {
			if (destination != static_cast<int>(g)) {
				neighbours[g].insert(destination);
			}
		}
	}
	const std::vector<std::vector<double>> distance = RoomDistances(build, faceGroup);
	for (size_t g = 0; g < G; ++g) {
		mxvGroup& out = build.mxv.groups[g];
		out.connected.assign(neighbours[g].begin(), neighbours[g].end());
		// Every room reachable through openings, itself first: a conservative set.
		std::set<int> reach;
		std::vector<int> queue{static_cast<int>(g)};
		while (!queue.empty()) {
			const int at = queue.back();
			queue.pop_back();
			if (reach.insert(at).second) {
				queue.insert(queue.end(), neighbours[at].begin(), neighbours[at].end());
			}
		}
		out.visible.push_back(static_cast<uint16_t>(g));
		for (int h : reach) {
			if (h != static_cast<int>(g)) {
				out.visible.push_back(static_cast<uint16_t>(h));
			}
		}
		for (size_t h = 0; h < G; ++h) {
			// Exactly 0 means "the same place" to its users: only a room to itself.
			const double value = h == g ? 0.0 : distance[g][h] >= kUnreachable ? kUnreachable : std::max(1.0, distance[g][h]);
			out.soundDistances.push_back(static_cast<float>(value));
		}
	}
}

// The rooms whose shells hold a point.
std::vector<int> HoldingRooms(const levelBuild_s& build, const vec3d_t& pos) {
	std::vector<int> holders;
	for (size_t g = 0; g < build.groups.size(); ++g) {
		if (std::fabs(Winding(build.faces, build.groups[g], pos)) >= 0.5) {
			holders.push_back(static_cast<int>(g));
		}
	}
	return holders;
}

// How far a point is from the nearest face of a room.
double NearestFace(const levelBuild_s& build, int room, const vec3d_t& pos) {
	double nearest = 1e30;
	for (int f : build.groups[static_cast<size_t>(room)].faces) {
		nearest = std::min(nearest, PolygonDistance(build.faces[f], pos));
	}
	return nearest;
}

// Starts: each in the one room whose shell holds it, clear of every face.
void AddStarts(levelBuild_s& build) {
	const std::string& sidecarName = build.sidecarName;
	for (const sidecarStart_s& start : build.sidecar.starts) {
		const vec3d_t pos = Scale(start.pos, kUnits);
		const std::vector<int> holders = HoldingRooms(build, pos);
		if (holders.empty()) {
			build.diagnostics.Error(sidecarName, start.line, "E-POS-OUTSIDE", "start lies in no room");
			continue;
		}
		if (holders.size() > 1) {
			build.diagnostics.Error(sidecarName, start.line, "E-POS-AMBIGUOUS", "start lies in more than one room");
			continue;
		}
		const double nearest = NearestFace(build, holders[0], pos);
		if (nearest < kStartClearance) {
			build.diagnostics.Error(sidecarName, start.line, "E-START-CLEARANCE",
				"start lies " + std::to_string(static_cast<int>(nearest)) + " world units from a face (at least 100)");
			continue;
		}
		const vec3d_t forward = Unit(start.forward);
		vec3d_t up = Sub(start.up, Scale(forward, Dot(start.up, forward)));
		if (Length(forward) < 1e-6 || Length(up) < 1e-6) {
			build.diagnostics.Error(sidecarName, start.line, "E-SIDECAR", "start: fwd and up are zero or parallel");
			continue;
		}
		mxvStart out;
		out.origin = FileAxes(pos);
		out.forward = FileAxes(forward);
		out.up = FileAxes(Unit(up));
		out.group = static_cast<uint16_t>(holders[0]);
		build.mxv.starts.push_back(out);
	}
}

// The room of a path node, camera or entity: the one named by group=, or
// else the one room whose shell holds it, which it must stand clear of the
// faces of by `clearance`. -1, said, when there is none.
int EntityRoom(levelBuild_s& build, const vec3d_t& pos, const std::string& named, double clearance, int line,
	const std::string& what) {
	diagnostics_s& diagnostics = build.diagnostics;
	if (!named.empty()) {
		int room = -1;
		for (size_t g = 0; g < build.groups.size(); ++g) {
			if (build.groups[g].name == named) {
				room = static_cast<int>(g);
			}
		}
		if (room < 0) {
			diagnostics.Error(build.sidecarName, line, "E-REF", what + ": group " + named + " is no room of the OBJ");
		}
		return room;
	}
	const std::vector<int> holders = HoldingRooms(build, pos);
	if (holders.size() != 1) {
		diagnostics.Error(build.sidecarName, line, holders.empty() ? "E-POS-OUTSIDE" : "E-POS-AMBIGUOUS",
			what + (holders.empty() ? " lies in no room" : " lies in more than one room"));
		return -1;
	}
	const double nearest = NearestFace(build, holders[0], pos);
	if (nearest < clearance) {
		diagnostics.Error(build.sidecarName, line, "E-POS-CLEARANCE",
			what + " lies " + std::to_string(static_cast<int>(nearest)) + " world units from a face (at least " +
				std::to_string(static_cast<int>(clearance)) + ")");
	}
	return holders[0];
}

// Path nodes, clear of every face by a bike's radius, and the links between
// them both ways.
void AddPathNodes(levelBuild_s& build) {
	diagnostics_s& diagnostics = build.diagnostics;
	const std::string& sidecarName = build.sidecarName;
	std::vector<nodRecord_s>& pathNodes = build.pathNodes;
	std::map<std::string, int32_t> nodeIndex;
	for (const sidecarNode_s& node : build.sidecar.nodes) {
		const vec3d_t pos = Scale(node.pos, kUnits);
		const int room = EntityRoom(build, pos, node.group, kNodeClearance, node.line, "node " + node.name);
		if (node.mask == 0) {
			diagnostics.Warning(sidecarName, node.line, "W-NODE-MASK",
				"node " + node.name + " is on no network (mask=0): no mover will use it");
		}
		nodRecord_s record;
		record.group = static_cast<uint16_t>(std::max(room, 0));
		record.origin = FileAxes(pos);
		record.value = node.value;
		record.networkMask = node.mask;
		record.flags = static_cast<uint16_t>(node.flags);
		nodeIndex[node.name] = static_cast<int32_t>(pathNodes.size());
		pathNodes.push_back(record);
	}
	for (const sidecarLink_s& link : build.sidecar.links) {
		std::vector<int32_t> chain;
		for (const std::string& name : link.names) {
			const auto found = nodeIndex.find(name);
			if (found == nodeIndex.end()) {
				diagnostics.Error(sidecarName, link.line, "E-REF", "link: node " + name + " is not defined");
			} else {
				chain.push_back(found->second);
			}
		}
		if (chain.size() != link.names.size()) {
			continue;
		}
		for (size_t i = 1; i < chain.size(); ++i) {
			const int32_t a = chain[i - 1], b = chain[i];
			if (a == b) {
				diagnostics.Error(sidecarName, link.line, "E-SIDECAR", "link: node " + link.names[i] + " joins itself");
				continue;
			}
			for (const auto& [from, to] : {std::pair<int32_t, int32_t>{a, b}, {b, a}}) {
				std::vector<int32_t>& links = pathNodes[static_cast<size_t>(from)].links;
				if (std::find(links.begin(), links.end(), to) == links.end()) {
					links.push_back(to);
				}
			}
		}
	}
}

void AddCameras(levelBuild_s& build) {
	for (const sidecarCamera_s& camera : build.sidecar.cameras) {
		const vec3d_t pos = Scale(camera.pos, kUnits);
		const int room = EntityRoom(build, pos, camera.group, 0.0, camera.line, "camera " + camera.name);
		const vec3d_t forward = Unit(camera.dir);
		const vec3d_t up = Sub(camera.up, Scale(forward, Dot(camera.up, forward)));
		if (Length(forward) < 1e-6 || Length(up) < 1e-6) {
			build.diagnostics.Error(build.sidecarName, camera.line, "E-SIDECAR", "camera: dir and up are zero or parallel");
			continue;
		}
		camRecord_s record;
		record.group = static_cast<uint16_t>(std::max(room, 0));
		record.position = FileAxes(pos);
		record.direction = FileAxes(forward);
		record.up = FileAxes(Unit(up));
		build.cameras.push_back(record);
	}
}

// The entity files, and the lighting cells from each room's ambient colour.
void AddEntitiesAndLighting(levelBuild_s& build) {
	std::vector<roomBox_s> roomBoxes;
	for (const group_s& group : build.groups) {
		roomBoxes.push_back(roomBox_s{group.min, group.max});
	}
	BuildEntityFiles(build.sidecar, build.sidecarName, roomBoxes,
		[&build](const vec3d_t& pos, const std::string& group, double clearance, int line, const std::string& what) {
			return EntityRoom(build, pos, group, clearance, line, what);
		},
		build.entities, build.diagnostics);
	std::vector<std::array<uint8_t, 4>> ambients;
	for (const group_s& group : build.groups) {
		const auto settings = build.sidecar.groups.find(group.name);
		ambients.push_back(settings != build.sidecar.groups.end() ? settings->second.ambient : rgba8_t{160, 160, 160, 255});
	}
	AddLightingCells(build.mxv, ambients);
}

// Collision: every wall, clip and portal face closes its room; every portal
// face is also a portal.
void CompileCollision(const levelBuild_s& build, zoxMorvaneBSPCompiler& compiler) {
	for (size_t g = 0; g < build.groups.size(); ++g) {
		for (int f : build.groups[g].faces) {
			const face_s& face = build.faces[f];
			if (face.kind == faceKind_e::DETAIL) {
				continue;
			}
			zoxArray<zoxVec5> points;
			for (size_t i = 0; i < face.points.size(); ++i) {
				points.Add(zoxVec5(static_cast<float>(face.points[i][0]), static_cast<float>(face.points[i][1]),
					static_cast<float>(face.points[i][2]), static_cast<float>(face.uv[i][0]),
					static_cast<float>(face.uv[i][1])));
			}
			const zoxSharedPtr<zoxPolygon> polygon(new zoxPolygon(points));
			compiler.AddPolygonToTree(static_cast<uint32_t>(g), polygon);
			if (face.kind == faceKind_e::PORTAL) {
				compiler.AddPortalPolygonToTree(static_cast<uint32_t>(g), polygon);
			}
		}
	}
	compiler.BuildBSP();
}

// Each of the compiler's portal triangles (it drops slivers of a fan)
// belongs to the portal face that holds its corners, and must lead where
// that face does.
void CheckPortalLinks(levelBuild_s& build, const zoxMorvaneBSPCompiler& compiler) {
	const std::vector<group_s>& groups = build.groups;
	for (size_t g = 0; g < groups.size(); ++g) {
		const zoxArray<zoxMorvaneBSPCompiler::portal_s>& portals = compiler.Portals(static_cast<uint32_t>(g));
		for (uint32_t t = 0; t < portals.Length(); ++t) {
			const zoxMorvaneBSPCompiler::portal_s& portal = portals[t];
			for (size_t i = 0; i < groups[g].portals.size(); ++i) {
				const face_s& face = build.faces[groups[g].portals[i]];
				bool holds = portal.polygon.Get() != nullptr;
				for (uint32_t c = 0; holds && c < portal.polygon->NumPoints(); ++c) {
					const zoxVec5& corner = (*portal.polygon)[c];
					holds = std::any_of(face.points.begin(), face.points.end(), [&corner](const vec3d_t& p) {
						return std::fabs(p[0] - corner.x) < 1e-3 && std::fabs(p[1] - corner.y) < 1e-3 &&
							std::fabs(p[2] - corner.z) < 1e-3;
					});
				}
				if (!holds) {
					continue;
				}
				if (portal.pLinkedPortal == &portal ||
					static_cast<int>(portal.pLinkedPortal->group) != groups[g].destinations[i]) {
					build.diagnostics.Error(build.objName, face.line, "E-PORTAL-LINK",
						"the compiler links this portal of room " + groups[g].name + " to room " +
							groups[portal.pLinkedPortal->group].name + ", not to room " +
							groups[groups[g].destinations[i]].name);
				}
				break;
			}
		}
	}
}

}

int BuildLevel(const levelBuildRequest_s& request, diagnostics_s& diagnostics) {
	levelBuild_s build(diagnostics);
	if (const int failed = ReadSources(request, build)) {
		return failed;
	}
	const std::string& file = build.objName;
	zoxLevelWelder welder;
	FormFaces(build.faces, build.sidecar, welder, file, diagnostics);
	CheckShells(build.groups, build.faces, welder, file, diagnostics);
	const std::vector<int> faceGroup = PairPortals(build.groups, build.faces, file, diagnostics);

	for (const group_s& group : build.groups) {
		AddRoom(build, group);
	}
	CheckSidecarNames(build);
	AddReach(build, faceGroup);
	AddStarts(build);
	AddPathNodes(build);
	AddCameras(build);
	AddEntitiesAndLighting(build);
	const size_t G = build.groups.size();
	if (G > 32767) {
		diagnostics.Error(file, 0, "E-LIMIT-GROUPS", "more than 32767 rooms");
	}
	build.mxv.textures = build.textures;
	if (diagnostics.Failed()) {
		return 1;
	}

	zoxMorvaneBSPCompiler compiler(static_cast<uint32_t>(G));
	CompileCollision(build, compiler);
	CheckPortalLinks(build, compiler);
	if (diagnostics.Failed()) {
		return 1;
	}
	if (!request.write) {
		// What the written level's check reads from the definitions, the
		// check without outputs reads from the sidecar.
		return request.defs.empty() ? 0 : CheckEnemyTypes(build.sidecar, build.sidecarName, request.defs, diagnostics);
	}
	return WriteLevel(request, build.sidecar, build.sidecarName, build.mxv, build.entities, build.pathNodes,
		build.cameras, build.pictures, compiler, diagnostics);
}

}
