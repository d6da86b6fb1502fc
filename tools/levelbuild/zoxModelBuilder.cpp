/*
 * Builds the game's model files from OBJ files, generated meshes and a text sidecar that describes
 * whole sets of models. BuildObjModel converts one OBJ, while BuildModelSet parses a sidecar and
 * builds its textures, models and componented models. Both go through ObjToMX, which scans the
 * OBJ, loads it with the game's own reader and regroups its polygons within the file's limits.
 * Results stay in memory until the game's readers have accepted the bytes, and writing comes last.
 * Problems are collected in the diagnostics object passed through the calls, and the two entry
 * points return 0 for success, 1 for bad input and 2 for a file that cannot be read or written.
 */
#include "zoxModelBuilder.h"
#include "zoxLevelUnits.h"

#include "core/zoxModelObj.h"
#include "game/model/zoxMorvaneCOBFile.h"
#include "game/model/zoxMorvaneMXFile.h"
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "zoxCOBZones.h"
#include "zoxFolderFiles.h"
#include "zoxLevelBuilder.h"
#include "zoxMeshGen.h"
#include "zoxFaceCut.h"
#include "zoxObjScan.h"
#include "zoxSidecarWords.h"
#include "zoxTextureGen.h"

#include "renderer/zoxImageReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

namespace levelbuild {

namespace fs = std::filesystem;

namespace {

// The largest count a signed 16-bit field holds, which is how WriteMX stores its texture, group,
// list, vertex, section and triangle counts.
constexpr size_t kMaxCount = 32767;
// The vertices of one group of a model, as the game's reader takes them.
constexpr size_t kMaxGroupVertices = 65536;

using vector_t = std::array<double, 3>;

// Engine axes to the data files' (y up); points and lengths also from OBJ units to world units.
mxvVec3 FilePoint(const vector_t& v) {
	// Engine y and z trade places and OBJ units become world units: at 256 world units each, (1,
	// 2, 3) becomes (256, 768, 512).
	return {static_cast<float>(v[0] * kUnits), static_cast<float>(v[2] * kUnits), static_cast<float>(v[1] * kUnits)};
}
// Swaps the axes as FilePoint does but leaves out the scale, so a unit vector stays a unit vector.
mxvVec3 FileDirection(const vector_t& v) {
	return {static_cast<float>(v[0]), static_cast<float>(v[2]), static_cast<float>(v[1])};
}

// One statement of the model sidecar.
class statement_s {
public:
	// The diagnostics are held by reference and must outlive the statement; the file and line are
	// kept so that each check can report without being told where it is.
	statement_s(const std::string& file, int line, diagnostics_s& diagnostics)
		: m_file(file), m_line(line), m_diagnostics(diagnostics) {}

	std::string keyword;
	// The words after the keyword that carry no key. For zones and tracks the first of them is the
	// kind, so it counts towards the number Positionals expects.
	std::vector<std::string> positional;
	// One value per key: the parser refuses a line that gives a key twice before any of the checks
	// below run.
	std::map<std::string, std::string> keys;

	// Reports an error about key (or a positional's name) on this line; false.
	bool Error(const std::string& key, const std::string& message) {
		// Returning false lets a check end in "return Error(...)" or "test || Error(...)", so
		// reporting and failing are one step.
		m_diagnostics.Error(m_file, m_line, "E-SIDECAR", keyword + ": '" + key + "': " + message);
		return false;
	}
	// Every key is one of allowed.
	bool OnlyKeys(std::initializer_list<const char*> allowed) {
		// Goes on after a bad key, so one run names all the unknown keys of the line.
		bool ok = true;
		for (const auto& entry : keys) {
			const std::string& key = entry.first;
			if (std::none_of(allowed.begin(), allowed.end(), [&key](const char* name) { return key == name; })) {
				ok = Error(key, "unknown key");
			}
		}
		return ok;
	}
	// The exact count has to be checked before NumberAt or Seconds index the words. The names
	// appear in the message as the thing that is wrong.
	bool Positionals(size_t count, const char* names) {
		if (positional.size() != count) {
			return Error(names, "wants " + std::to_string(count) + " word(s) after the keyword, has " +
				std::to_string(positional.size()));
		}
		return true;
	}
	bool Required(const char* key, std::string& out) {
		// Looks for the key alone; what its value holds is left to the caller.
		const auto found = keys.find(key);
		if (found == keys.end()) {
			return Error(key, "missing");
		}
		out = found->second;
		return true;
	}
	bool VectorKey(const char* key, vector_t& out) {
		std::string text;
		if (!Required(key, text)) {
			return false;
		}
		// The parser's verdict is the result, and Error runs just when the parse fails, because ||
		// stops at a true left side.
		return SidecarVector(text, out) || Error(key, "'" + text + "' is not x,y,z");
	}
	bool NumberKey(const char* key, double& out) {
		std::string text;
		if (!Required(key, text)) {
			return false;
		}
		return SidecarNumber(text, out) || Error(key, "'" + text + "' is not a number");
	}
	bool NumberAt(size_t index, const char* name, double& out) {
		// Indexes without a bounds check, so the caller has to know that the word is there.
		return SidecarNumber(positional[index], out) || Error(name, "'" + positional[index] + "' is not a number");
	}
	bool Seconds(size_t index, const char* name, double& out) {
		if (!NumberAt(index, name, out)) {
			return false;
		}
		// Zero is allowed here; ParseTrack refuses a zero duration itself for the kinds that move.
		return out >= 0.0 || Error(name, "a time is not negative");
	}
	// A relative path inside the output folder (or, for a source, the sidecar's).
	bool Path(const std::string& text, const char* name, const char* folder = "output") {
		// Backslashes are refused outright, so a path means the same on every platform and the
		// split into parts below sees every folder.
		const fs::path path(text);
		if (text.empty() || path.is_absolute() || text.find('\\') != std::string::npos) {
			return Error(name, "'" + text + "' is not a relative path");
		}
		// Any '..' is refused, even one that would stay inside: 'a/../b.mx' fails as '../b.mx'
		// does.
		for (const fs::path& part : path) {
			if (part == "..") {
				return Error(name, "'" + text + "' leaves the " + folder + " folder");
			}
		}
		return true;
	}

	int Line() const { return m_line; }

private:
	std::string m_file;
	int m_line;
	diagnostics_s& m_diagnostics;
};

// Reads a collision zone into the given part. The zone is appended as the last step, so a line
// with an error leaves the part as it was.
bool ParseZone(statement_s& s, modelSidecarPart_s& part) {
	if (!s.OnlyKeys({"centre", "half", "r", "damage"})) {
		return false;
	}
	if (s.positional.empty()) {
		return s.Error("KIND", "box, hull or sphere");
	}
	modelSidecarZone_s zone;
	zone.line = s.Line();
	const std::string& kind = s.positional[0];
	if (kind == "box" || kind == "hull") {
		// The file's zone type: 1 for a box, 2 for a hull. Both are described by a centre and half
		// sizes and differ here in nothing else.
		const uint16_t type = kind == "box" ? 1 : 2;
		if (s.positional.size() == 2 && s.positional[1] == "auto") {
			if (s.keys.count("centre") || s.keys.count("half")) {
				return s.Error("auto", "takes no centre or half size");
			}
			// An automatic zone takes its size from the part's model, so a part that shows none
			// has nothing to measure.
			if (part.mx.empty()) {
				return s.Error("auto", "the part shows no model to take the box of");
			}
			zone.automatic = true;
			// The unit box is a placeholder that carries the type. BoundsZone replaces its centre
			// and size once the models are built, and keeps type and damage.
			zone.zone = BoxZone({}, {1, 1, 1}, type);
		} else {
			if (s.positional.size() != 1) {
				return s.Error(s.positional.back(), "unexpected word");
			}
			vector_t centre, half;
			if (!s.VectorKey("centre", centre) || !s.VectorKey("half", half)) {
				return false;
			}
			// Half sizes are lengths from the centre to a side, so a box 2 wide in x is given as
			// 1.
			if (half[0] <= 0 || half[1] <= 0 || half[2] <= 0) {
				return s.Error("half", "every half size is above 0");
			}
			zone.zone = BoxZone(FilePoint(centre), FilePoint(half), type);
		}
	} else if (kind == "sphere") {
		double r;
		if (!s.Positionals(1, "KIND") || !s.NumberKey("r", r)) {
			return false;
		}
		if (r <= 0) {
			return s.Error("r", "the radius is above 0");
		}
		zone.zone = SphereZone(static_cast<float>(r * kUnits));
	} else {
		return s.Error("KIND", "'" + kind + "' is not box, hull or sphere");
	}
	// Without the key, the damage that BoxZone or SphereZone set stays as it is.
	if (s.keys.count("damage")) {
		double damage;
		if (!s.NumberKey("damage", damage)) {
			return false;
		}
		zone.zone.damage = static_cast<float>(damage);
	}
	part.zones.push_back(zone);
	return true;
}

// Reads one movement, state change or sound into the given part. Each kind fills its own fields of
// the track and the shared start and duration are stored at the end; a line with an error adds
// nothing.
bool ParseTrack(statement_s& s, modelSidecarPart_s& part) {
	if (s.positional.empty()) {
		return s.Error("KIND", "translate, rotate, state or sound");
	}
	const std::string kind = s.positional[0];
	cobTrack track;
	// Start at zero because not every kind sets both: a sound has no duration word and keeps 0.
	double start = 0, duration = 0;
	if (kind == "translate") {
		vector_t offset;
		if (!s.OnlyKeys({}) || !s.Positionals(4, "translate START DUR x,y,z") || !s.Seconds(1, "START", start) ||
			!s.Seconds(2, "DUR", duration)) {
			return false;
		}
		if (!SidecarVector(s.positional[3], offset)) {
			return s.Error("x,y,z", "'" + s.positional[3] + "' is not x,y,z");
		}
		track.type = 0;
		track.offset = FilePoint(offset);
	} else if (kind == "rotate") {
		vector_t axis, pivot;
		double degrees;
		// The fourth word may be 'local' and nothing else; 'rotate 0 2' has three words and turns
		// about an axis that is not local.
		const bool local = s.positional.size() == 4 && s.positional[3] == "local";
		if (!s.OnlyKeys({"axis", "pivot", "deg"})) {
			return false;
		}
		if (s.positional.size() != 3 && !local) {
			return s.Error("rotate START DUR [local]", "wants a start, a duration and maybe 'local'");
		}
		if (!s.Seconds(1, "START", start) || !s.Seconds(2, "DUR", duration) || !s.VectorKey("axis", axis) ||
			!s.VectorKey("pivot", pivot) || !s.NumberKey("deg", degrees)) {
			return false;
		}
		// A zero vector names no direction to turn about. Other lengths are accepted and passed on
		// as given, since FileDirection does not normalise.
		if (axis[0] == 0 && axis[1] == 0 && axis[2] == 0) {
			return s.Error("axis", "the axis is not zero");
		}
		track.type = 1;
		track.axis = FileDirection(axis);
		track.pivot = FilePoint(pivot);
		track.degrees = static_cast<float>(degrees);
		track.localAxis = local ? 1 : 0;
	} else if (kind == "state") {
		double value;
		if (!s.OnlyKeys({}) || !s.Positionals(4, "state VALUE START DUR") || !s.NumberAt(1, "VALUE", value) ||
			!s.Seconds(2, "START", start) || !s.Seconds(3, "DUR", duration)) {
			return false;
		}
		// The comparison with floor refuses fractions such as 1.5, and the range keeps the cast to
		// 16 bits below exact.
		if (value < 0 || value > 0xFFFE || value != std::floor(value)) {
			return s.Error("VALUE", "a state is a whole number from 0 to 65534");
		}
		track.type = 3;
		track.property = 0;
		track.value = static_cast<uint16_t>(value);
	} else if (kind == "sound") {
		if (!s.OnlyKeys({}) || !s.Positionals(3, "sound NAME START") || !s.Seconds(2, "START", start)) {
			return false;
		}
		// State and sound share type 3 and are told apart by property: 0 carries a value, 1 a
		// sound name.
		track.type = 3;
		track.property = 1;
		track.sound = s.positional[1];
	} else {
		return s.Error("KIND", "'" + kind + "' is not translate, rotate, state or sound");
	}
	// Seconds has already refused negative times, so this catches a duration of 0 for translate
	// and rotate; a state may take no time at all.
	if (kind != "sound" && duration <= 0 && kind != "state") {
		return s.Error("DUR", "a moving track lasts longer than 0");
	}
	track.start = static_cast<float>(start);
	track.duration = static_cast<float>(duration);
	part.tracks.push_back(track);
	return true;
}

std::string WithoutFolders(const std::string& path) {
	// 'skins/red.png' gives 'red.png'.
	return fs::path(path).filename().string();
}

// What the game's reader says of bytes about to be written as name (an
// MX, or a COB); empty when it takes them.
std::string GameRefusal(const std::string& name, const std::vector<uint8_t>& bytes) {
	zoxStr error;
	bool read;
	// The extension alone chooses the reader and the match is exact: a name ending in anything but
	// '.cob' is read as a model file.
	if (fs::path(name).extension() == ".cob") {
		cobFileContents_s contents;
		read = zoxMorvaneCOBFile::Read(bytes.data(), bytes.size(), name.c_str(), contents, error) == COB_OK;
	} else {
		mxFileContents_s contents;
		read = zoxMorvaneMXFile::Read(bytes.data(), bytes.size(), name.c_str(), nullptr, contents, error) == MX_OK;
	}
	// A refusal without a message still gets some text, because callers take an empty string to
	// mean that the file was accepted.
	return read ? std::string() : error.IsEmpty() ? std::string("not a file of its kind") : std::string(error.c_str());
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
	// A folder that cannot be made is not reported here; the write into it then fails and gives
	// the result.
	std::error_code ignored;
	fs::create_directories(path.parent_path(), ignored);
	return WriteFileReplacing(path.string(), std::string(bytes.begin(), bytes.end()));
}

}

namespace {

// An mx line: a model file made from a mesh kind or an OBJ, with its glow.
void ParseMxLine(statement_s& s, int number, modelSidecar_s& out) {
	// Filled in step by step and stored at the end, so the 'fire' and 'frames' lines that follow
	// attach to a model whose own line was good.
	modelSidecarMx_s mx;
	mx.line = number;
	if (!s.OnlyKeys({"mesh", "obj", "texture", "glow"}) || !s.Positionals(1, "FILE") ||
		!s.Path(s.positional[0], "FILE")) {
		return;
	}
	if (s.keys.count("glow")) {
		double glow = 0;
		if (!s.NumberKey("glow", glow)) {
			return;
		}
		// 0 is kept out because BuildModels reads a glow of 0 as no glow at all.
		if (glow < 1 || glow > 254 || glow != std::floor(glow)) {
			s.Error("glow", "the glow's opacity is a whole number from 1 to 254");
			return;
		}
		mx.glow = static_cast<uint8_t>(glow);
	}
	mx.file = s.positional[0];
	mx.mesh = s.keys.count("mesh") ? s.keys["mesh"] : "";
	mx.obj = s.keys.count("obj") ? s.keys["obj"] : "";
	mx.texture = s.keys.count("texture") ? s.keys["texture"] : "";
	// True when both are empty and when both are given, so exactly one source gets through.
	if (mx.mesh.empty() == mx.obj.empty()) {
		s.Error("mesh", "give either mesh= or obj=");
		return;
	}
	// A source is read from the sidecar's folder, not the output folder, so the message names that
	// one.
	if (!mx.obj.empty() && !s.Path(mx.obj, "obj", "sidecar's")) {
		return;
	}
	// Checked here so that BuildModels can call GenerateMesh without looking at its result.
	const std::vector<std::string>& kinds = MeshKinds();
	if (!mx.mesh.empty() && std::find(kinds.begin(), kinds.end(), mx.mesh) == kinds.end()) {
		s.Error("mesh", "'" + mx.mesh + "' is not a mesh kind");
		return;
	}
	out.models.push_back(mx);
}

// A fire point of the model of the last mx line.
void ParseFireLine(statement_s& s, int number, modelSidecar_s& out) {
	vector_t pos, dir, up;
	double id;
	if (out.models.empty()) {
		s.Error("fire", "a fire point follows the 'mx' line of its model");
		return;
	}
	if (!s.OnlyKeys({"id", "pos", "dir", "up"}) || !s.Positionals(0, "") || !s.NumberKey("id", id) ||
		!s.VectorKey("pos", pos) || !s.VectorKey("dir", dir) || !s.VectorKey("up", up)) {
		return;
	}
	// The id is stored in 16 bits, so fractions and values above 65535 are refused before the
	// cast.
	if (id < 0 || id > 0xFFFF || id != std::floor(id)) {
		s.Error("id", "a fire point's id is a whole number from 0 to 65535");
		return;
	}
	mxFirePoint fire;
	fire.id = static_cast<uint16_t>(id);
	fire.position = FilePoint(pos);
	fire.direction = FileDirection(dir);
	fire.up = FileDirection(up);
	// The model is found by position: it is the latest one stored, whatever its name.
	out.models.back().firePoints.push_back(fire);
}

// The frames of the model of the last mx line, and the last one's scale.
void ParseFramesLine(statement_s& s, int number, modelSidecar_s& out) {
	if (out.models.empty()) {
		s.Error("frames", "frames follow the 'mx' line of their model");
		return;
	}
	double count = 0;
	if (!s.OnlyKeys({"scale"}) || !s.Positionals(1, "COUNT") || !s.NumberAt(0, "COUNT", count)) {
		return;
	}
	// At least 2, because AddScaleFrames divides by count - 1 to spread the scale over the frames.
	if (count < 2 || count > 256 || count != std::floor(count)) {
		s.Error("COUNT", "a model has from 2 to 256 frames");
		return;
	}
	double scale = 1.0;
	if (s.keys.count("scale") && !s.NumberKey("scale", scale)) {
		return;
	}
	// Written as a negated range so that a value that is not a number, which fails both
	// comparisons, is refused too.
	if (!(scale >= 0.25 && scale <= 4.0)) {
		s.Error("scale", "the last frame's scale is from 0.25 to 4");
		return;
	}
	// A frameCount of 0 stands for a model without frames, and it is what marks the line as not
	// yet given.
	if (out.models.back().frameCount != 0) {
		s.Error("frames", "the model has its frames already");
		return;
	}
	out.models.back().frameCount = static_cast<uint32_t>(count);
	out.models.back().frameScale = scale;
}

// A part of the componented model, hung below a part named before it.
void ParsePartLine(statement_s& s, int number, modelSidecar_s& set, std::map<std::string, uint32_t>& partDepths) {
	if (set.cobs.empty()) {
		s.Error("part", "parts follow the 'cob' line of their model");
		return;
	}
	// Named out like the other parsers' target, but it is the latest componented model of the set;
	// parts go to that one.
	modelSidecarCob_s& out = set.cobs.back();
	modelSidecarPart_s part;
	part.line = number;
	if (!s.OnlyKeys({"mx", "parent"}) || !s.Positionals(1, "NAME")) {
		return;
	}
	part.name = s.positional[0];
	part.mx = s.keys.count("mx") ? s.keys["mx"] : "";
	part.parent = s.keys.count("parent") ? s.keys["parent"] : "";
	if (!SidecarName(part.name)) {
		s.Error("NAME", "'" + part.name + "' is not a name");
		return;
	}
	// Names must differ within one model because children find their parent by name.
	if (partDepths.count(part.name)) {
		s.Error("NAME", "part '" + part.name + "' is defined twice");
		return;
	}
	if (out.parts.empty() && !part.parent.empty()) {
		s.Error("parent", "the first part is the root");
		return;
	}
	// A parent has to stand on an earlier line. That rules out cycles, and BuildComponented relies
	// on it when it searches for children after their parent.
	if (!part.parent.empty() && !partDepths.count(part.parent)) {
		s.Error("parent", "no part '" + part.parent + "' before this line");
		return;
	}
	// The first part has depth 0. A later part without a parent hangs below the root at 1, and a
	// part whose parent is at depth 1 gets 2.
	const uint32_t depth = out.parts.empty() ? 0 : part.parent.empty() ? 1 : partDepths[part.parent] + 1;
	if (depth > zoxMorvaneCOBFile::MAX_DEPTH) {
		s.Error("parent", "part '" + part.name + "' hangs " + std::to_string(depth) +
			" parts below the root; the game reads a model at most " +
			std::to_string(zoxMorvaneCOBFile::MAX_DEPTH) + " deep");
		return;
	}
	if (out.parts.size() >= kMaxCount) {
		s.Error("part", "a componented model has at most " + std::to_string(kMaxCount) + " parts");
		return;
	}
	// Stored before the model path is checked, so a bad path does not also make the children of
	// this part report an unknown parent.
	partDepths[part.name] = depth;
	if (!part.mx.empty() && !s.Path(part.mx, "mx")) {
		return;
	}
	out.parts.push_back(part);
}

}

bool ParseModelSidecar(const std::string& text, const std::string& fileName, modelSidecar_s& out,
	diagnostics_s& diagnostics) {
	// The caller's diagnostics may already hold entries, so success is judged on those added from
	// here on.
	const size_t before = diagnostics.items.size();
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	// Each part's depth below the root: the game reads a model no deeper
	// than zoxMorvaneCOBFile::MAX_DEPTH, and the build walks the tree down.
	std::map<std::string, uint32_t> partDepths;
	while (std::getline(lines, line)) {
		// Counted before anything can skip the line, so blank lines count and messages match what
		// an editor shows.
		++number;
		std::vector<sidecarWord_s> words;
		if (!SplitSidecarLine(line, words)) {
			diagnostics.Error(fileName, number, "E-SIDECAR", "a quoted string is not closed");
			continue;
		}
		if (words.empty()) {
			continue;
		}
		statement_s s(fileName, number, diagnostics);
		s.keyword = words[0].value;
		bool keysOk = words[0].key.empty();
		for (size_t i = 1; i < words.size(); ++i) {
			if (words[i].key.empty()) {
				s.positional.push_back(words[i].value);
			} else if (!s.keys.emplace(words[i].key, words[i].value).second) {
				// The first value stays in the map, but the whole line is dropped below, so
				// neither value is used.
				keysOk = s.Error(words[i].key, "given twice");
			}
		}
		if (!keysOk) {
			continue;
		}
		if (s.keyword == "texture") {
			if (s.positional.size() != 2) {
				s.Error("FILE KIND", "wants a file and a kind");
				continue;
			}
			if (s.Path(s.positional[0], "FILE")) {
				// The kind and keys are stored as they are; CheckTextures finds out whether they
				// can be drawn.
				out.textures.push_back({number, s.positional[0], s.positional[1], s.keys});
			}
		} else if (s.keyword == "mx") {
			ParseMxLine(s, number, out);
		} else if (s.keyword == "fire") {
			ParseFireLine(s, number, out);
		} else if (s.keyword == "frames") {
			ParseFramesLine(s, number, out);
		} else if (s.keyword == "cob") {
			if (s.OnlyKeys({}) && s.Positionals(1, "FILE") && s.Path(s.positional[0], "FILE")) {
				const std::string& cobFile = s.positional[0];
				// Two models under one name would overwrite each other in the output folder.
				if (std::any_of(out.cobs.begin(), out.cobs.end(),
						[&cobFile](const modelSidecarCob_s& cob) { return cob.file == cobFile; })) {
					s.Error("FILE", "'" + cobFile + "' is made by an earlier 'cob' line");
					continue;
				}
				// A model of its own: its part names start afresh.
				out.cobs.push_back(modelSidecarCob_s{cobFile, number, {}});
				partDepths.clear();
			}
		} else if (s.keyword == "part") {
			ParsePartLine(s, number, out, partDepths);
		} else if (s.keyword == "zone" || s.keyword == "track") {
			// Zones and tracks name no part: they belong to the latest one, so one must exist in
			// the latest 'cob' model.
			if (out.cobs.empty() || out.cobs.back().parts.empty()) {
				s.Error(s.keyword, "follows the 'part' line it belongs to");
				continue;
			}
			if (s.keyword == "zone") {
				// The result is not needed here, since a failure has left an error in the
				// diagnostics and the check at the end finds it.
				ParseZone(s, out.cobs.back().parts.back());
			} else {
				ParseTrack(s, out.cobs.back().parts.back());
			}
		} else {
			s.Error(s.keyword, "unknown keyword");
		}
	}
	// Has to wait for the end of the text, as parts may still follow. BuildComponented starts at
	// part 0 and depends on there being one.
	for (const modelSidecarCob_s& cob : out.cobs) {
		if (cob.parts.empty()) {
			diagnostics.Error(fileName, cob.line, "E-SIDECAR", "cob: 'part': a componented model has at least one part");
		}
	}
	for (size_t i = before; i < diagnostics.items.size(); ++i) {
		// Warnings and notes do not fail the parse.
		if (diagnostics.items[i].error) {
			return false;
		}
	}
	return true;
}

namespace {

// Each picture the model's materials name, as the game will read it: of a
// format it reads and, when it lies beside the OBJ, a picture it can read.
bool CheckPictures(const std::string& folder, const std::string& objName, const objScan_s& scan,
	const std::map<std::string, std::string>& held, diagnostics_s& diagnostics, std::vector<modelPicture_s>* pictures) {
	bool ok = true;
	// A picture shared by several materials is checked and listed once, under the first material
	// that names it.
	std::set<std::string> seen;
	for (const auto& [material, picture] : scan.pictures) {
		if (picture.empty() || !seen.insert(picture).second) {
			continue;
		}
		const auto where = scan.pictureLines.find(material);
		const std::string library = where == scan.pictureLines.end() ? objName : where->second.library;
		const int line = where == scan.pictureLines.end() ? 0 : where->second.line;
		if (zoxImageReader::FormatFromName(picture.c_str()) == IMAGE_FORMAT_UNKNOWN) {
			diagnostics.Error(library, line, "E-MAT-TEXTURE", "material '" + material + "': picture '" + picture +
				"' is not of a format the game reads (" + zoxImageReader::FORMAT_NAMES + "): convert it to one and name it so");
			ok = false;
			continue;
		}
		// The source is left empty at first. It stays so when the picture is not found on disk,
		// which is no error here: PlacePictures turns it into a warning.
		modelPicture_s found{picture, material, "", library, line};
		std::string path, why, bytes;
		std::error_code ignored;
		if (!held.count(picture) && SourcePath(folder, picture, path, why) && fs::is_regular_file(path, ignored)) {
			if (!ReadText(path, bytes, &why)) {
				diagnostics.Error(library, line, "E-MAT-TEXTURE", "picture '" + picture + "' cannot be read: " + why);
				ok = false;
				continue;
			}
			// The picture is decoded just to learn whether the game's reader takes it; the pixels
			// are dropped and CopyPictures later copies the file's bytes.
			imageDecoded_s decoded;
			if (zoxImageReader::ReadByName(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture.c_str(),
					decoded) != IMAGE_READ_OK) {
				std::string said = decoded.message;
				// The reader's text may end in line breaks, which would split the diagnostic.
				while (!said.empty() && said.back() == '\n') {
					said.pop_back();
				}
				diagnostics.Error(library, line, "E-MAT-TEXTURE", "picture '" + picture + "' is not one the game reads: " + said);
				ok = false;
				continue;
			}
			found.source = path;
		}
		// A caller that copies no pictures passes null and still gets the checks.
		if (pictures != nullptr) {
			pictures->push_back(found);
		}
	}
	return ok;
}

}

// What to do about a refused model: over a vertex limit, split it (an
// object is one group); beyond the world, scale it, saying how far that is
// in the units the modelling program shows.
std::string SplitHint(const std::string& refusal, const modelBounds_s* bounds = nullptr) {
	// The hint is chosen by words in the reader's own message, so a change to that wording there
	// makes the hint disappear without an error.
	if (refusal.find("vertices") != std::string::npos) {
		return " (split the object into several 'o' objects)";
	}
	if (refusal.find("outside the world") == std::string::npos) {
		return "";
	}
	char hint[256];
	const double limit = zoxMorvaneFieldCheck::WORLD_LIMIT / kUnits;
	double farthest = 0;
	// Runs no rounds when there are no bounds, which leaves farthest at 0 and picks the shorter
	// hint below.
	for (int axis = 0; bounds != nullptr && axis < 3; ++axis) {
		farthest = std::max({farthest, std::fabs(bounds->min[axis]), std::fabs(bounds->max[axis])});
	}
	// A positive farthest also guards the division. The factor is rounded down to hundredths, so
	// 0.4567 is shown as 0.45 and the scaled model still fits.
	if (bounds != nullptr && farthest > 0) {
		std::snprintf(hint, sizeof(hint),
			" (that is %g OBJ units from the origin on an axis, and the model reaches %g: scale it by %g or less, or "
			"move it nearer the origin, in the modelling program)",
			limit, farthest / kUnits, std::floor(zoxMorvaneFieldCheck::WORLD_LIMIT / farthest * 100) / 100);
	} else {
		std::snprintf(hint, sizeof(hint),
			" (that is %g OBJ units from the origin on an axis: scale the model down, or move it nearer the origin, in "
			"the modelling program)", limit);
	}
	return hint;
}

namespace {

// Reads a model's OBJ file and scans it as the game's reader will take it.
bool ScanObjModel(const std::string& folder, const std::string& objName, const std::map<std::string, std::string>& held,
	objScan_s& scan, diagnostics_s& diagnostics) {
	// Held text comes before the disk, so a generated mesh needs no files. ScanObj gets the same
	// function and finds the material libraries the same way.
	const auto read = [&](const std::string& name, std::string& text, std::string& why) {
		const auto found = held.find(name);
		if (found != held.end()) {
			text = found->second;
			return true;
		}
		std::string path;
		return SourcePath(folder, name, path, why) && ReadText(path, text, &why);
	};
	std::string objText, why;
	if (!read(objName, objText, why)) {
		diagnostics.Error(objName, 0, "E-IO", "cannot be read: " + why);
		return false;
	}
	return ScanObj(objText, objName, read, scan, diagnostics, objScanFor_e::MODEL);
}

// Serves the reader the held files, and the model's as the scan prepared them.
void HoldModelFiles(zoxFolderFiles& files, const std::string& objName, const std::map<std::string, std::string>& held,
	const objScan_s& scan) {
	// The caller's files go first and the scan's prepared versions after them, so for a name in
	// both sets the prepared text is handed over last.
	for (const auto& [name, text] : held) {
		files.Hold(name, text);
	}
	// The file as an exporter wrote it, made one the reader takes.
	if (!scan.prepared.empty()) {
		files.Hold(objName, scan.prepared);
	}
	for (const auto& [name, text] : scan.preparedLibraries) {
		files.Hold(name, text);
	}
}

// The model's pictures, or the mx line's in their place, checked; the faces
// left without one are said once and take the fallback.
bool CheckModelPictures(const std::string& folder, const std::string& objName, const std::map<std::string, std::string>& held,
	const std::string& textureOverride, const libraryLine_s& overrideWhere, const objScan_s& scan,
	diagnostics_s& diagnostics, std::vector<modelPicture_s>* pictures) {
	if (!textureOverride.empty()) {
		// The mx line's picture stands for every material's: checked and
		// copied as theirs would be.
		objScan_s given;
		// The key is a made-up material name that shows up in messages, so a complaint about the
		// picture points at the texture= word.
		given.pictures["(texture=)"] = textureOverride;
		given.pictureLines["(texture=)"] = libraryLine_s{overrideWhere.library, overrideWhere.line};
		if (!CheckPictures(folder, objName, given, held, diagnostics, pictures)) {
			return false;
		}
	} else if (!CheckPictures(folder, objName, scan, held, diagnostics, pictures)) {
		return false;
	}
	// The same choice as the fallback of mxBuild_s; the two must agree, or the note would name
	// another picture than the one the faces get.
	const std::string fallback = textureOverride.empty() ? DEFAULT_PICTURE : textureOverride;
	if (scan.unpictured.count > 0) {
		diagnostics.Note(objName, scan.unpictured.firstLine, "N-MAT-DEFAULT",
			scan.unpictured.Lines() + " without a material that names a picture: " +
				(textureOverride.empty()
						? "they are drawn with the game's plain light-grey picture " + fallback +
							"; to give them one, add texture=FILE to the model's 'mx' line in a .mdl, or export "
							"materials (usemtl, a material library, map_Kd)"
						: "they are drawn with the 'mx' line's texture= picture " + fallback));
		// With texture= given, that picture has been listed by CheckPictures already. The default
		// one has no source file, and the made flag has it drawn instead of copied.
		if (textureOverride.empty() && pictures != nullptr) {
			modelPicture_s made{fallback, "", "", objName, scan.unpictured.firstLine};
			made.made = true;
			pictures->push_back(made);
		}
	}
	return true;
}

// A model as the reader's objects are added to it: what each face needs of
// the file, and the group, list and section being filled.
struct mxBuild_s {
	// Indexes the scan's faces by line so that later messages about a polygon can point into the
	// OBJ. Most members are references to the caller's objects, which must outlive the build.
	mxBuild_s(mxModel& model, modelBounds_s& box, const std::string& name, const objScan_s& scanned,
		const std::string& overridden, diagnostics_s& said)
		: out(model), bounds(box), objName(name), scan(scanned), textureOverride(overridden),
		  fallback(overridden.empty() ? DEFAULT_PICTURE : overridden), diagnostics(said) {
		for (const scannedFace_s& face : scan.faces) {
			// emplace keeps the first entry, so a material maps to the line of its first face.
			materialLine.emplace(face.material, face.line);
		}
		for (const scannedFace_s& face : scan.faces) {
			// Material name and object name joined form the key, with '_nomaterial' for a material
			// the libraries lack: 'steel' in 'door' gives 'steeldoor'. AddSection has to build the
			// key the same way to find the lines.
			faceLines[(scan.materials.count(face.material) ? face.material : std::string("_nomaterial")) + face.object]
				.push_back(face.line);
		}
	}

	mxModel& out;
	modelBounds_s& bounds;
	const std::string& objName;
	const objScan_s& scan;
	const std::string& textureOverride;
	const std::string fallback;
	diagnostics_s& diagnostics;
	std::map<std::string, int> materialLine;
	// The reader's sections in file order: the OBJ line of each polygon.
	std::map<std::string, std::vector<int>> faceLines;
	// From a picture's name to its place in the model's texture list, so materials with the same
	// picture share one entry.
	std::map<std::string, int16_t> textureIndex;
	// Scratch space that each polygon refills: cut holds its triangles as corner numbers, places
	// its corner positions.
	std::vector<std::array<uint32_t, 3>> cut;
	std::vector<earPoint_t> places;
	// An object the game cannot hold in one group is drawn as several.
	mxGroup group;
	// Counts the lists already closed into the group. The vertices of the open list are added
	// separately wherever a limit is tested.
	size_t groupVertices = 0;
	int parts = 1;
	// Vertices stored for the whole object, over all its parts; a corner stored again in a new
	// list counts again.
	size_t objectVertices = 0;
	mxList list;
	mxSection section;
	// Corners shared only within one plane: the reader gives each
	// vertex the normal of its last triangle.
	std::map<std::array<float, 8>, uint16_t> shared;
};

// Ends the list being filled, into the group when it drew anything.
void CloseList(mxBuild_s& build) {
	// A list without triangles is dropped along with its vertices and leaves no trace in the
	// counts.
	if (!build.section.triangles.empty()) {
		build.list.sections.push_back(build.section);
		build.groupVertices += build.list.vertices.size();
		build.group.lists.push_back(build.list);
	}
	build.list = mxList();
	// The triangles alone are cleared: the section keeps its texture, so a list started halfway
	// through a material goes on with the same picture.
	build.section.triangles.clear();
	// The stored indices point into the list just closed and would be wrong in the next one.
	build.shared.clear();
}

// One polygon of the reader's, cut into triangles; line is its OBJ line.
bool AddPolygon(mxBuild_s& build, const zoxPolygon& polygon, int line) {
	const uint32_t n = polygon.NumPoints();
	// Summing over all edges gives a normal that does not depend on the first three corners, which
	// may lie on one line or at a dent. For the unit square (0,0), (1,0), (1,1), (0,1) at z 0 the
	// sum is (0, 0, 2): it points along +z and is twice the area long.
	vector_t normal{0, 0, 0};
	for (uint32_t k = 0; k < n; ++k) {
		const zoxVec5& a = polygon[k];
		const zoxVec5& b = polygon[(k + 1) % n];
		normal[0] += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
		normal[1] += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
		normal[2] += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
	}
	const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
	// A face without area is skipped and counts as handled, so it does not stop the build.
	if (n < 3 || length <= 0) {
		return true;
	}
	// Such a face would not fit even an empty list, so starting a new one below could not help.
	if (n > kMaxCount) {
		build.diagnostics.Error(build.objName, line, "E-LIMIT-VERTS",
			"a face of " + std::to_string(n) + " corners: a model's list holds 32767 vertices; split the face");
		return false;
	}
	const vector_t unit{normal[0] / length, normal[1] / length, normal[2] / length};
	build.places.clear();
	for (uint32_t k = 0; k < n; ++k) {
		build.places.push_back({polygon[k].x, polygon[k].y, polygon[k].z});
	}
	// The indices in cut are usable whatever the outcome, as the code below draws them even after
	// the warning.
	const faceCut_e how = CutFace(build.places, unit, build.cut);
	if (how != faceCut_e::CUT) {
		build.diagnostics.Warning(build.objName, line, "W-OBJ-FACE",
			std::string("a face of ") + std::to_string(n) + " corners " +
				(how == faceCut_e::CROSSING ? "whose outline crosses itself" : "far from flat") +
				" cannot be cut into triangles by its outline: it is drawn as a fan from its first corner; "
				"triangulate it in the modelling program");
	}
	const mxvVec3 fileNormal = FileDirection(unit);
	std::vector<std::array<float, 8>> keys;
	std::vector<mxvVertex> made;
	for (uint32_t k = 0; k < n; ++k) {
		const zoxVec5& v = polygon[k];
		mxvVertex vertex;
		// Axes are swapped but nothing is scaled, since the polygon's coordinates are in world
		// units by now.
		vertex.position = {v.x, v.z, v.y};
		vertex.u = v.s;
		// The vertical texture coordinate runs the other way in the file: 0.25 becomes 0.75.
		vertex.v = 1.0f - v.t;
		// Corners are shared on exact equality of position, texture coordinates and normal, so two
		// flat faces meeting at an angle keep separate vertices along the edge.
		keys.push_back({vertex.position.x, vertex.position.y, vertex.position.z, vertex.u, vertex.v,
			fileNormal.x, fileNormal.y, fileNormal.z});
		made.push_back(vertex);
		// The bounds stay in engine axes with z up, unlike the vertex just made; AddScaleFrames
		// swaps them itself and BoundsZone leaves that to FilePoint.
		const double position[3] = {v.x, v.y, v.z};
		for (int axis = 0; axis < 3; ++axis) {
			build.bounds.min[axis] = std::min(build.bounds.min[axis], position[axis]);
			build.bounds.max[axis] = std::max(build.bounds.max[axis], position[axis]);
		}
	}
	// What the face adds: a list, a group full starts another.
	size_t adding = 0;
	// A new corner that occurs twice in the face is counted twice, so this is never too low.
	for (const auto& key : keys) {
		adding += build.shared.count(key) ? 0 : 1;
	}
	const size_t triangles = build.cut.size();
	// Tested before anything is stored, so a face stays whole in one list: with 32766 vertices in
	// the list, a face adding 4 starts another.
	if (build.list.vertices.size() + adding > kMaxCount || build.section.triangles.size() + triangles > kMaxCount ||
		build.groupVertices + build.list.vertices.size() + adding > kMaxGroupVertices) {
		// Has to be worked out before CloseList, which moves the list's vertices into
		// groupVertices and empties the list.
		const bool groupFull = build.groupVertices + build.list.vertices.size() + adding > kMaxGroupVertices;
		CloseList(build);
		// After closing, nothing is shared and all n corners are stored anew. Say 32767 vertices
		// were closed, the open list has 32765, and a face of 6 corners adds 3: the list is too
		// full, though 65535 would fit the group. Now 65532 + 6 exceeds 65536, so a new group
		// starts.
		if (groupFull || build.groupVertices + n > kMaxGroupVertices) {
			build.out.groups.push_back(build.group);
			build.group = mxGroup();
			build.groupVertices = 0;
			++build.parts;
		}
	}
	std::vector<uint16_t> corners;
	for (uint32_t k = 0; k < n; ++k) {
		// Looked up again, not taken from the count above, because closing the list may have
		// emptied the table.
		const auto found = build.shared.find(keys[k]);
		if (found != build.shared.end()) {
			corners.push_back(found->second);
			continue;
		}
		// Taken before the vertex is appended. The limits above keep it far inside 16 bits.
		const uint16_t index = static_cast<uint16_t>(build.list.vertices.size());
		build.shared.emplace(keys[k], index);
		build.list.vertices.push_back(made[k]);
		corners.push_back(index);
		++build.objectVertices;
	}
	// The reader reverses the corners back.
	for (const std::array<uint32_t, 3>& corner : build.cut) {
		// Corners 0, 1, 2 are stored as 2, 1, 0. The normal comes from the original order and is
		// not turned round with them.
		mxvTriangle triangle;
		triangle.a = corners[corner[2]];
		triangle.b = corners[corner[1]];
		triangle.c = corners[corner[0]];
		triangle.normal = fileNormal;
		build.section.triangles.push_back(triangle);
	}
	return true;
}

// One section of the reader's (an object's faces of one material) with its picture.
bool AddSection(mxBuild_s& build, const zoxModelObj::section_s& section, const std::string& objectName) {
	// A section without a material gives an empty name, which the lookups below have to cope with.
	const std::string material = section.material ? section.material->name.c_str() : "";
	std::string picture = WithoutFolders(section.material ? section.material->diffuse.c_str() : "");
	// texture= wins over a material's own picture, and a section without one takes the fallback
	// either way.
	if (!build.textureOverride.empty() || picture.empty()) {
		picture = build.fallback;
	}
	if (!build.textureIndex.count(picture)) {
		// The index is a signed 16-bit number too, so the limit on the count also keeps the cast
		// below in range.
		if (build.out.textures.size() >= kMaxCount) {
			build.diagnostics.Error(build.objName, build.materialLine[material], "E-LIMIT-TEXTURES",
				"the model names more than 32767 pictures, more than a model file holds");
			return false;
		}
		// The size before the append is the index of the new entry, so these two lines cannot
		// trade places.
		build.textureIndex[picture] = static_cast<int16_t>(build.out.textures.size());
		build.out.textures.push_back(picture);
	}
	// The key is put together as in the constructor of mxBuild_s, so the polygons of this section
	// meet their own lines.
	const std::vector<int>& lines = build.faceLines[(section.material ? material : std::string("_nomaterial")) + objectName];
	// Starting afresh keeps a list to one section and one picture.
	build.list = mxList();
	build.section = mxSection();
	build.section.texture = build.textureIndex[picture];
	build.shared.clear();
	for (uint32_t p = 0; p < section.polygons.Length(); ++p) {
		// When the scan recorded fewer lines than the reader has polygons, the first line of the
		// material stands in.
		const int line = p < lines.size() ? lines[p] : build.materialLine[material];
		if (!AddPolygon(build, *section.polygons[p], line)) {
			return false;
		}
	}
	CloseList(build);
	return true;
}

// One object of the reader's, as one group or, past the game's limits, several.
bool AddObject(mxBuild_s& build, const zoxModelObj::object_s& object) {
	// Groups, parts and vertex counts are per object, so nothing carries over from the one before.
	build.group = mxGroup();
	build.groupVertices = 0;
	build.parts = 1;
	build.objectVertices = 0;
	const std::string objectName = object.name.c_str();
	for (const zoxModelObj::section_s* section : object.sections) {
		// Skipped before AddSection, which would otherwise list the picture of a section that
		// draws nothing.
		if (section->polygons.Length() == 0) {
			continue;
		}
		if (!AddSection(build, *section, objectName)) {
			return false;
		}
	}
	// The last group is still open here; AddPolygon stores the ones it fills. An object whose
	// faces were all skipped adds none.
	if (!build.group.lists.empty()) {
		build.out.groups.push_back(build.group);
	}
	if (build.parts > 1) {
		const std::map<std::string, int>& objectLines = build.scan.objectLines;
		const int parts = build.parts;
		build.diagnostics.Note(build.objName, objectLines.count(objectName) ? objectLines.at(objectName) : 0,
			"N-LIMIT-SPLIT",
			"object '" + objectName + "' has " + std::to_string(build.objectVertices) +
				" vertices, more than the game draws as one part (65536, and 32767 of one material): it is drawn as " +
				std::to_string(parts) + " parts, " + objectName + " and " + objectName + "_2" +
				(parts > 2 ? " to " + objectName + "_" + std::to_string(parts) : std::string()));
	}
	return true;
}

}

bool ObjToMX(const std::string& folder, const std::string& objName, const std::map<std::string, std::string>& held,
	const std::string& textureOverride, mxModel& out, modelBounds_s& bounds, diagnostics_s& diagnostics,
	std::vector<modelPicture_s>* pictures, const libraryLine_s& overrideWhere) {
	// The scan runs first because it supplies what the reader's result lacks: line numbers, and
	// files rewritten into a form the reader takes.
	objScan_s scan;
	if (!ScanObjModel(folder, objName, held, scan, diagnostics)) {
		return false;
	}
	// Has to exist and be filled before the OBJ reader starts below, which is given nothing but a
	// name.
	zoxFolderFiles files(folder);
	HoldModelFiles(files, objName, held, scan);
	if (!CheckModelPictures(folder, objName, held, textureOverride, overrideWhere, scan, diagnostics, pictures)) {
		return false;
	}
	// "./": a bare name would look for its library at "<obj><mtl>".
	const zoxModelObj model(("./" + objName).c_str());
	// Reset before the build takes its references, so nothing from the caller's earlier use gets
	// mixed in.
	out = mxModel();
	bounds = modelBounds_s();
	mxBuild_s build(out, bounds, objName, scan, textureOverride, diagnostics);
	for (const zoxModelObj::object_s* object : model.m_objectList) {
		if (!AddObject(build, *object)) {
			return false;
		}
	}
	// Checked at the end because splitting large objects can make more groups than the OBJ has
	// objects.
	if (out.groups.size() > kMaxCount) {
		diagnostics.Error(objName, 0, "E-LIMIT-GROUPS",
			"the model has " + std::to_string(out.groups.size()) + " parts, more than the 32767 a model file holds");
		return false;
	}
	// Reached when all faces were without area, or there were none.
	if (out.groups.empty()) {
		diagnostics.Error(objName, 0, "E-OBJ-FACEFORM", "the model has no face to draw");
		return false;
	}
	return true;
}

// Makes count vertex frames that grow or shrink the model about the centre of its bounds, from
// rest to the given scale. It copies each vertex's colour and texture coordinates, so changes to
// those must come before it; count is at least 2.
void AddScaleFrames(mxModel& model, const modelBounds_s& bounds, uint32_t count, double scale) {
	// The file's axes: y up, so engine y and z trade places.
	const double centre[3] = {(bounds.min[0] + bounds.max[0]) / 2, (bounds.min[2] + bounds.max[2]) / 2,
		(bounds.min[1] + bounds.max[1]) / 2};
	// The reader puts record k of a group's first section on vertex 8 + k of
	// the group: that section carries a record for every later vertex, the
	// group's other sections none.
	constexpr size_t kFixed = 8;
	model.frames.assign(count, mxFrame());
	for (uint32_t f = 0; f < count; ++f) {
		// The first frame has factor 1 and the last the full scale: 5 frames to scale 2 give 1,
		// 1.25, 1.5, 1.75 and 2.
		const double factor = 1.0 + (scale - 1.0) * f / (count - 1);
		mxFrame& frame = model.frames[f];
		for (const mxGroup& group : model.groups) {
			// Pointers to the group's vertices over all its lists, in file order. They stay good
			// because the loop changes the frames and not the groups.
			std::vector<const mxvVertex*> vertices;
			size_t sections = 0;
			for (const mxList& list : group.lists) {
				for (const mxvVertex& vertex : list.vertices) {
					vertices.push_back(&vertex);
				}
				sections += list.sections.size();
			}
			std::vector<mxFrameRecord> records;
			// A group of 12 vertices gives 4 records, the first for vertex 8. A group of 8 or
			// fewer gives none and stays at rest.
			for (size_t v = kFixed; v < vertices.size(); ++v) {
				const mxvVertex& rest = *vertices[v];
				mxFrameRecord record;
				record.position = {static_cast<float>(centre[0] + (rest.position.x - centre[0]) * factor),
					static_cast<float>(centre[1] + (rest.position.y - centre[1]) * factor),
					static_cast<float>(centre[2] + (rest.position.z - centre[2]) * factor)};
				// Colour and texture coordinates repeat the rest values, because the default flags
				// cover all three and would otherwise blend them towards the record's defaults.
				record.color = rest.color;
				record.u = rest.u;
				record.v = rest.v;
				records.push_back(record);
			}
			for (size_t k = 0; k < sections; ++k) {
				// Empty lists are still added: the file has one list per section, and leaving one
				// out would shift the groups that follow.
				frame.sections.push_back(k == 0 ? records : std::vector<mxFrameRecord>());
			}
		}
	}
}

namespace {

// Where the game looks for the pictures of the model at path (a path on
// disk): the "textures" folder beside the last "models" folder of it, as
// the game's reader has it; empty when the path has none.
fs::path TexturesBeside(const fs::path& path) {
	fs::path models;
	fs::path walked;
	// Later matches replace earlier ones: 'models/a/models/props/x.mx' gives 'models/a/textures'.
	// The file's own name is not looked at.
	for (const fs::path& part : path.parent_path()) {
		walked /= part;
		if (part == "models" || part == "Models") {
			models = walked;
		}
	}
	return models.empty() ? fs::path() : models.parent_path() / "textures";
}

// From empty: the default picture, made.
struct pictureCopy_s {
	fs::path from, to;
};

// One plain light grey: a checker of one colour.
std::map<std::string, std::string> DefaultPictureKeys() {
	// A checker needs two colours, and giving it the same one twice makes it plain.
	return {{"size", "8"}, {"color", "192,192,192"}, {"color2", "192,192,192"}};
}

// The pictures of the model shown as shownAs (as a message names it), to
// be copied into textures; a picture found nowhere is a warning saying
// where it must go, unless made is to put it there.
void PlacePictures(const std::vector<modelPicture_s>& pictures, const std::string& shownAs, const fs::path& textures,
	const std::string& texturesShown, const std::set<fs::path>& made, std::vector<pictureCopy_s>& copies,
	diagnostics_s& diagnostics) {
	for (const modelPicture_s& picture : pictures) {
		// An empty target means that no textures folder is known, which the branches below turn
		// into warnings.
		const fs::path to = textures.empty() ? fs::path() : textures / picture.name;
		// The sidecar's texture lines write this file themselves, so a copy would overwrite their
		// picture. The set holds normalised paths, hence the same step here.
		if (!to.empty() && made.count(to.lexically_normal())) {
			continue;
		}
		// Pictures to be drawn are handled first, since they too have an empty source and would
		// otherwise be reported as missing.
		if (picture.made && to.empty()) {
			diagnostics.Warning(picture.library, picture.line, "W-MAT-TEXTURE", "picture '" + picture.name +
				"' is not written: " + shownAs + " lies under no models/ folder; the game looks for it in textures/ "
				"beside the models/ folder the model is packed under");
		} else if (picture.made) {
			copies.push_back(pictureCopy_s{"", to});
		} else if (picture.source.empty()) {
			diagnostics.Warning(picture.library, picture.line, "W-MAT-TEXTURE", "material '" + picture.material +
				"': picture '" + picture.name + "' is not beside the model: the game looks for it at " +
				(texturesShown.empty() ? std::string("textures/ beside the models/ folder of ") + shownAs + " (levels/<level>/textures/ for levels/<level>/models/)"
									 : texturesShown + "/" + picture.name) + ", so put it there");
		} else if (to.empty()) {
			diagnostics.Warning(picture.library, picture.line, "W-MAT-TEXTURE", "picture '" + picture.name +
				"' is not copied: " + shownAs + " lies under no models/ folder; the game looks for it in textures/ "
				"beside the models/ folder the model is packed under (levels/<level>/textures/ for levels/<level>/models/)");
		} else {
			diagnostics.Note(picture.library, picture.line, "N-MAT-PICTURE", "picture '" + picture.name + "' is copied to " +
				texturesShown + "/" + picture.name + ", where the game looks for the pictures of " + shownAs);
			copies.push_back(pictureCopy_s{picture.source, to});
		}
	}
}

// False (said) when one cannot be written.
bool CopyPictures(const std::vector<pictureCopy_s>& copies, diagnostics_s& diagnostics) {
	for (const pictureCopy_s& copy : copies) {
		std::string bytes, why;
		// Nothing to copy from: the plain default picture is drawn straight into its place.
		if (copy.from.empty()) {
			std::error_code ignored;
			fs::create_directories(copy.to.parent_path(), ignored);
			if (!WriteTexture(copy.to.string(), "checker", DefaultPictureKeys(), why)) {
				diagnostics.Error(copy.to.string(), 0, "E-IO", "cannot be written: " + why);
				return false;
			}
			continue;
		}
		// When the reading works and the writing fails, why stays empty and the message goes
		// without a reason.
		if (!ReadText(copy.from.string(), bytes, &why) ||
			!WriteBytes(copy.to, std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
			diagnostics.Error(copy.to.string(), 0, "E-IO", "cannot be written" + (why.empty() ? "" : ": " + why));
			return false;
		}
	}
	return true;
}

}

int BuildObjModel(const std::string& obj, const std::string& out, diagnostics_s& diagnostics) {
	const fs::path path(obj);
	// A bare file name has no folder part, so the current folder stands in.
	const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
	mxModel model;
	modelBounds_s bounds;
	std::vector<modelPicture_s> pictures;
	if (!ObjToMX(folder, path.filename().string(), {}, "", model, bounds, diagnostics, &pictures)) {
		// An unreadable file gives 2, and faults in the model itself give 1.
		return diagnostics.Has("E-IO") ? 2 : 1;
	}
	const fs::path textures = TexturesBeside(out);
	std::vector<pictureCopy_s> copies;
	// This collects the copies and reports on them; no file is touched until the model has been
	// accepted and written.
	PlacePictures(pictures, out, textures, textures.string(), {}, copies, diagnostics);
	const std::vector<uint8_t> bytes = WriteMX(model);
	// The finished bytes go through the game's reader before the write, so a refused model leaves
	// an existing output file alone.
	const std::string refusal = GameRefusal(out, bytes);
	if (!refusal.empty()) {
		diagnostics.Error(path.filename().string(), 0, "E-MODEL",
			"the game would refuse the model built from it: " + refusal + SplitHint(refusal, &bounds));
		return 1;
	}
	if (!WriteBytes(out, bytes)) {
		diagnostics.Error(out, 0, "E-IO", "cannot be written");
		return 2;
	}
	return CopyPictures(copies, diagnostics) ? 0 : 2;
}

namespace {

// Translucent lists: the game draws them added to what lies behind.
void MakeGlow(mxModel& model, uint8_t glow) {
	for (mxGroup& group : model.groups) {
		for (mxList& list : group.lists) {
			// Sets the lowest bit and keeps the other flags.
			list.renderFlags |= 1;
			for (mxvVertex& vertex : list.vertices) {
				vertex.color.a = glow;
			}
		}
	}
}

// An automatic zone: the box of the part's model, keeping the zone's type
// and damage.
cobZone BoundsZone(const modelBounds_s& bounds, const cobZone& zone) {
	// The bounds are in world units, but FilePoint expects OBJ units, so they are divided first.
	// An x range of -64 to 192 has centre 64 and half 128, goes in as 0.25 and 0.5, and comes out
	// as 64 and 128 again.
	const vector_t centre{(bounds.min[0] + bounds.max[0]) / 2 / kUnits, (bounds.min[1] + bounds.max[1]) / 2 / kUnits,
		(bounds.min[2] + bounds.max[2]) / 2 / kUnits};
	const vector_t half{(bounds.max[0] - bounds.min[0]) / 2 / kUnits, (bounds.max[1] - bounds.min[1]) / 2 / kUnits,
		(bounds.max[2] - bounds.min[2]) / 2 / kUnits};
	cobZone box = BoxZone(FilePoint(centre), FilePoint(half), zone.type);
	box.damage = zone.damage;
	return box;
}

// A file the set writes, and the sidecar's line that makes it.
struct setOutput_s {
	std::string name;
	std::vector<uint8_t> bytes;
	int line;
};

// Each texture line's picture drawn once before anything is written.
bool CheckTextures(const modelSidecar_s& set, const std::string& file, diagnostics_s& diagnostics) {
	bool ok = true;
	for (const modelSidecarTexture_s& texture : set.textures) {
		// The pixels are thrown away. The drawing is done to learn whether kind and keys work, and
		// WriteSet draws the texture again.
		std::vector<uint8_t> pixels;
		int width = 0, height = 0;
		std::string error;
		if (!DrawTexture(texture.kind, texture.keys, pixels, width, height, error)) {
			diagnostics.Error(file, texture.line, "E-SIDECAR", "texture: " + error);
			ok = false;
		}
	}
	return ok;
}

// Each mx line's model, with the bounds it was built to and the pictures it copies.
bool BuildModels(const modelSidecar_s& set, const std::string& folder, const std::string& file, const std::string& out,
	std::vector<setOutput_s>& outputs, std::map<std::string, modelBounds_s>& built, std::vector<pictureCopy_s>& copies,
	diagnostics_s& diagnostics) {
	bool ok = true;
	// The pictures this file's texture lines make, and the models' pictures to copy.
	std::set<fs::path> madeTextures;
	for (const modelSidecarTexture_s& texture : set.textures) {
		// Normalised so that PlacePictures can compare paths that were spelled differently.
		madeTextures.insert((fs::path(out) / texture.file).lexically_normal());
	}
	for (const modelSidecarMx_s& mx : set.models) {
		mxModel model;
		modelBounds_s bounds;
		bool made;
		if (!mx.mesh.empty()) {
			// 'models/bike.mx' gives the names 'bike.obj' and 'bike.mtl', which exist in memory
			// alone.
			const std::string stem = fs::path(mx.file).stem().string();
			std::map<std::string, std::string> held;
			// Both texts are written straight into the map; adding the second entry leaves the
			// reference to the first one valid.
			GenerateMesh(mx.mesh, mx.texture, stem + ".mtl", held[stem + ".obj"], held[stem + ".mtl"]);
			// The texture is already named in the generated library, so no override is passed. No
			// picture list is passed either, so a mesh's pictures are checked but not copied.
			made = ObjToMX(folder, stem + ".obj", held, "", model, bounds, diagnostics);
		} else {
			std::vector<modelPicture_s> pictures;
			made = ObjToMX(folder, mx.obj, {}, mx.texture, model, bounds, diagnostics, &pictures, libraryLine_s{file, mx.line});
			const std::string texturesShown = zoxMorvaneMXFile::TextureFolder(zoxStr(mx.file.c_str())).c_str();
			PlacePictures(pictures, mx.file, fs::path(out) / texturesShown, texturesShown, madeTextures, copies, diagnostics);
		}
		// The next models are still built, so one run reports the faults of them all.
		if (!made) {
			diagnostics.Error(file, mx.line, "E-SIDECAR", "mx: '" + mx.file + "': its model cannot be built");
			ok = false;
			continue;
		}
		// The glow has to come before the frames: AddScaleFrames copies vertex colours into its
		// records, and frames made earlier would carry the old opacity.
		if (mx.glow != 0) {
			MakeGlow(model, mx.glow);
		}
		if (mx.frameCount != 0) {
			AddScaleFrames(model, bounds, mx.frameCount, mx.frameScale);
		}
		// Without fire points the effects block is left out and the file ends with a zero flag.
		model.effects = !mx.firePoints.empty();
		model.firePoints = mx.firePoints;
		outputs.push_back(setOutput_s{mx.file, WriteMX(model), mx.line});
		// Kept under the output name, for automatic zones and for the scaling hint of a refusal.
		built[mx.file] = bounds;
	}
	return ok;
}

// Each cob line's componented model, its 'auto' zones taken from the bounds
// of the models this file built.
bool BuildComponented(const modelSidecar_s& set, const std::string& file, const std::map<std::string, modelBounds_s>& built,
	std::vector<setOutput_s>& outputs, diagnostics_s& diagnostics) {
	bool ok = true;
	for (const modelSidecarCob_s& cobSource : set.cobs) {
		const std::vector<modelSidecarPart_s>& parts = cobSource.parts;
		cobModel cob;
		std::map<std::string, int16_t> modelIndex;
		// Matches a full name or its tail after a slash: 'bike.mx' finds 'models/bike.mx' but not
		// 'models/motorbike.mx', where the letter before the match is no slash.
		const auto boundsOf = [&built](const std::string& name) -> const modelBounds_s* {
			for (const auto& [path, bounds] : built) {
				if (path == name || (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
										path[path.size() - name.size() - 1] == '/')) {
					return &bounds;
				}
			}
			return nullptr;
		};
		// Builds the component of one part and, through itself, everything below it. It fills the
		// model's file list on the way, so parts that show the same file share one entry.
		std::function<cobComponent(size_t)> make = [&](size_t index) {
			const modelSidecarPart_s& part = parts[index];
			cobComponent component;
			if (!part.mx.empty()) {
				if (!modelIndex.count(part.mx)) {
					modelIndex[part.mx] = static_cast<int16_t>(cob.models.size());
					cob.models.push_back(part.mx);
				}
				component.model = modelIndex[part.mx];
			}
			component.tracks = part.tracks;
			for (const modelSidecarZone_s& zone : part.zones) {
				cobZone written = zone.zone;
				if (zone.automatic) {
					const modelBounds_s* bounds = boundsOf(part.mx);
					if (bounds == nullptr) {
						diagnostics.Error(file, zone.line, "E-SIDECAR",
							"zone: 'auto': the part's model '" + part.mx + "' is not made by this file");
						// Goes on with the other zones; the file is still assembled, but the set
						// is not written once ok is false.
						ok = false;
						continue;
					}
					written = BoundsZone(*bounds, written);
				}
				component.zones.push_back(written);
			}
			// Looking from the next line on is enough because parents stand before their children.
			// With hull, arm and hand (parent=arm), part 0 takes arm, which names no parent, and
			// arm takes hand.
			for (size_t child = index + 1; child < parts.size(); ++child) {
				const std::string& parent = parts[child].parent;
				if (parent == part.name || (index == 0 && parent.empty())) {
					component.children.push_back(make(child));
				}
			}
			return component;
		};
		// Has to run before WriteCOB below, since it also fills the model list that the components
		// refer to.
		cob.root = make(0);
		outputs.push_back(setOutput_s{cobSource.file, WriteCOB(cob), cobSource.line});
	}
	return ok;
}

// Nothing is written that the game's readers would refuse.
bool CheckRefusals(const std::vector<setOutput_s>& outputs, const std::map<std::string, modelBounds_s>& built,
	const std::string& file, diagnostics_s& diagnostics) {
	bool ok = true;
	for (const setOutput_s& output : outputs) {
		const std::string refusal = GameRefusal(output.name, output.bytes);
		if (!refusal.empty()) {
			// Componented models have no bounds recorded, so their hint comes without the size
			// reached.
			const auto bounds = built.find(output.name);
			diagnostics.Error(file, output.line, "E-MODEL",
				"'" + output.name + "': the game would refuse it: " + refusal +
					SplitHint(refusal, bounds != built.end() ? &bounds->second : nullptr));
			ok = false;
		}
	}
	return ok;
}

// The set's pictures, models and copied pictures written; 2 when one cannot be.
int WriteSet(const modelSidecar_s& set, const std::string& out, const std::vector<setOutput_s>& outputs,
	const std::vector<pictureCopy_s>& copies, diagnostics_s& diagnostics) {
	// Stops at the first file that fails. Files written before it stay, so a result of 2 can leave
	// part of the set in the output folder.
	for (const modelSidecarTexture_s& texture : set.textures) {
		const fs::path path = fs::path(out) / texture.file;
		std::error_code ignored;
		fs::create_directories(path.parent_path(), ignored);
		std::string error;
		if (!WriteTexture(path.string(), texture.kind, texture.keys, error)) {
			diagnostics.Error(path.string(), 0, "E-IO", error);
			return 2;
		}
	}
	for (const setOutput_s& output : outputs) {
		const fs::path path = fs::path(out) / output.name;
		if (!WriteBytes(path, output.bytes)) {
			diagnostics.Error(path.string(), 0, "E-IO", "cannot be written");
			return 2;
		}
	}
	return CopyPictures(copies, diagnostics) ? 0 : 2;
}

}

int BuildModelSet(const std::string& sidecar, const std::string& out, diagnostics_s& diagnostics) {
	const fs::path sidecarPath(sidecar);
	const std::string file = sidecarPath.filename().string();
	const std::string folder = sidecarPath.parent_path().empty() ? "." : sidecarPath.parent_path().string();
	std::string text, why;
	if (!ReadText(sidecar, text, &why)) {
		diagnostics.Error(sidecar, 0, "E-IO", "cannot be read: " + why);
		return 2;
	}
	modelSidecar_s set;
	if (!ParseModelSidecar(text, file, set, diagnostics)) {
		return 1;
	}
	// Each step stands to the left of '&& ok', so it runs even after an earlier one failed and a
	// single run shows the errors of them all.
	bool ok = CheckTextures(set, file, diagnostics);
	std::vector<setOutput_s> outputs;
	std::map<std::string, modelBounds_s> built;
	std::vector<pictureCopy_s> copies;
	ok = BuildModels(set, folder, file, out, outputs, built, copies, diagnostics) && ok;
	// Needs the bounds that BuildModels has just recorded, so the two cannot trade places.
	ok = BuildComponented(set, file, built, outputs, diagnostics) && ok;
	ok = CheckRefusals(outputs, built, file, diagnostics) && ok;
	// The last point at which nothing has been written; errors recorded without a false result
	// stop the set here too.
	if (!ok || diagnostics.Failed()) {
		return 1;
	}
	return WriteSet(set, out, outputs, copies, diagnostics);
}

}
