/*
 * Turns a text of rooms into an OBJ model and its material library. ParseRooms reads it line by
 * line into a roomsFile_s; pillars and openings look rooms up by name, so a room's line must stand
 * above them. GenerateRoomsObj then cuts each room into a grid of its own, finds a face wherever a
 * cell inside meets one outside, and has objWriter_s gather the text. Both return false when they
 * added anything to the diagnostics.
 */
#include "zoxRoomsGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace levelbuild {

namespace {

// A "#" ends the line's content, so a comment may follow values, and a line of comment alone gives
// no words.
std::vector<std::string> Words(const std::string& line) {
	std::vector<std::string> words;
	std::istringstream stream(line.substr(0, line.find('#')));
	std::string word;
	while (stream >> word) {
		words.push_back(word);
	}
	return words;
}

// The whole word must be one finite number: "4x" leaves end short of the text's end, and "inf"
// parses but fails the last test.
bool Number(const std::string& text, double& out) {
	if (text.empty()) {
		return false;
	}
	char* end = nullptr;
	out = std::strtod(text.c_str(), &end);
	return end == text.c_str() + text.size() && std::isfinite(out);
}

// Names go unquoted into "o" and "usemtl" lines and into picture paths, where a space or slash
// would change the meaning.
bool ValidName(const std::string& name) {
	if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
		return false;
	}
	for (char c : name) {
		if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
			return false;
		}
	}
	return true;
}

int AxisOf(const std::string& key) {
	return key == "x" ? 0 : key == "y" ? 1 : key == "z" ? 2 : -1;
}

// Fixed notation, trailing zeros trimmed: the engine's OBJ reader takes no exponent.
std::string Format(double value) {
	char text[64];
	std::snprintf(text, sizeof(text), "%.7f", value);
	std::string out = text;
	// The point stops the trimming, so 100.0000000 becomes "100." and then "100", not "1".
	out.erase(out.find_last_not_of('0') + 1);
	if (out.back() == '.') {
		out.pop_back();
	}
	// A tiny negative such as -0.00000001 rounds to "-0".
	return out == "-0" ? "0" : out;
}

}

namespace {

// The wall of an opening: a face of a box of A lying on a face of a box of
// B, holding the hole; false when the rooms share none.
bool PlaceOpening(const roomsFile_s& out, roomsOpening_s& opening) {
	bool placed = false;
	// The hole's ranges follow the wall's axis in cyclic order: for a wall across x, slot 0 is y
	// and slot 1 is z. GenerateRoomsObj counts on the same order.
	const int k = opening.axis, u = (k + 1) % 3, v = (k + 2) % 3;
	for (const roomsBox_s& boxA : out.rooms[opening.a].boxes) {
		for (const roomsBox_s& boxB : out.rooms[opening.b].boxes) {
			for (int side = 0; side < 2 && !placed; ++side) {
				// Side 0 tries A's maximum against B's minimum, side 1 the reverse. If A ends at x
				// = 4 and B begins there, side 0 matches. The comparison is exact, so both rooms
				// must give the same number.
				const double c = side == 0 ? boxA.max[k] : boxA.min[k];
				if (c != (side == 0 ? boxB.min[k] : boxB.max[k])) {
					continue;
				}
				// Bounds count as inside, so a hole may start at the floor. One box of each room
				// must hold it whole; two boxes covering it together do not count.
				const auto holds = [&](const roomsBox_s& box) {
					return box.min[u] <= opening.low[0] && opening.high[0] <= box.max[u] &&
						box.min[v] <= opening.low[1] && opening.high[1] <= box.max[v];
				};
				if (holds(boxA) && holds(boxB)) {
					opening.coordinate = c;
					placed = true;
				}
			}
		}
	}
	return placed;
}

// A room line: a box of the room (the first names it), and its materials.
template <typename fail_t>
void ParseRoomLine(const std::vector<std::string>& positional, const std::vector<std::pair<std::string, std::string>>& keys,
	int number, const fail_t& fail, std::map<std::string, size_t>& roomIndex, roomsFile_s& out) {
		// Minimum x, y, z, then maximum x, y, z. All are checked before the room is made, so every
		// room has at least one box, which GenerateRoomsObj relies on when it reads boxes[0].
		double values[6];
		if (positional.size() != 7 || !ValidName(positional[0])) {
			fail("room wants a name and six numbers");
			return;
		}
		bool ok = true;
		for (int i = 0; i < 6; ++i) {
			if (!Number(positional[1 + i], values[i])) {
				fail("room " + positional[0] + ": '" + positional[1 + i] + "' is not a number");
				ok = false;
				break;
			}
		}
		if (!ok) {
			return;
		}
		if (!(values[0] < values[3] && values[1] < values[4] && values[2] < values[5])) {
			fail("room " + positional[0] + ": each minimum must lie below its maximum");
			return;
		}
		// The map keeps indices because pointers would not survive the growth of out.rooms. A
		// known name adds a box to its room.
		auto found = roomIndex.find(positional[0]);
		if (found == roomIndex.end()) {
			found = roomIndex.emplace(positional[0], out.rooms.size()).first;
			out.rooms.emplace_back();
			out.rooms.back().name = positional[0];
			out.rooms.back().line = number;
		}
		roomsRoom_s& room = out.rooms[found->second];
		room.boxes.push_back(roomsBox_s{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}});
		// The box is already stored; a bad key adds an error and leaves that setting as it was.
		for (const auto& [key, value] : keys) {
			if (key == "tile") {
				double tile = 0.0;
				if (!Number(value, tile) || tile < 0.25) {
					fail("room " + room.name + ": tile '" + value + "' is not a size of 0.25 or more");
				} else {
					room.tile = tile;
				}
			} else if (!ValidName(value)) {
				fail("room " + room.name + ": material '" + value + "' is not a name");
			} else if (key == "floor") {
				room.floor = value;
			} else if (key == "ceil") {
				room.ceil = value;
			} else if (key == "wall") {
				// Fills all four sides, so a side's own key must come later: "west=a wall=b" ends
				// with b on the west too.
				room.walls.fill(value);
			} else if (key == "west" || key == "east" || key == "south" || key == "north") {
				room.walls[key == "west" ? 0 : key == "east" ? 1 : key == "south" ? 2 : 3] = value;
			} else {
				fail("room " + room.name + ": unknown key '" + key + "'");
			}
		}
}

// A pillar line: a box standing in a room named before.
template <typename fail_t>
void ParsePillarLine(const std::vector<std::string>& positional, const std::vector<std::pair<std::string, std::string>>& keys,
	int number, const fail_t& fail, std::map<std::string, size_t>& roomIndex, roomsFile_s& out) {
		double values[4];
		const auto found = positional.empty() ? roomIndex.end() : roomIndex.find(positional[0]);
		if (positional.size() != 5 || found == roomIndex.end()) {
			fail("pillar wants a room named before and four numbers");
			return;
		}
		bool ok = true;
		for (int i = 0; i < 4 && ok; ++i) {
			ok = Number(positional[1 + i], values[i]);
		}
		// ok is tested first, since the values after a bad number were never set.
		if (!ok || !(values[0] < values[2] && values[1] < values[3])) {
			fail("pillar in " + positional[0] + ": four numbers, minimum before maximum");
			return;
		}
		// A pillar has no height of its own: it takes its area out of the room at every z.
		roomsRoom_s::pillar_s pillar{values[0], values[1], values[2], values[3], "wall"};
		for (const auto& [key, value] : keys) {
			if (key == "wall" && ValidName(value)) {
				pillar.material = value;
			} else {
				fail("pillar: unknown key '" + key + "'");
			}
		}
		out.rooms[found->second].pillars.push_back(pillar);
}

// An opening line: two rooms named before and the hole's two ranges.
template <typename fail_t>
void ParseOpeningLine(const std::vector<std::string>& positional, const std::vector<std::pair<std::string, std::string>>& keys,
	int number, const fail_t& fail, std::map<std::string, size_t>& roomIndex, roomsFile_s& out) {
		if (positional.size() != 2 || keys.size() != 2) {
			fail("opening wants two rooms and two ranges (x=LOW..HIGH)");
			return;
		}
		const auto a = roomIndex.find(positional[0]);
		const auto b = roomIndex.find(positional[1]);
		if (a == roomIndex.end() || b == roomIndex.end() || a == b) {
			fail("opening names a room not defined before, or the same room twice");
			return;
		}
		roomsOpening_s opening;
		opening.line = number;
		opening.a = a->second;
		opening.b = b->second;
		int axes[2];
		double low[2], high[2];
		bool ok = true;
		// "y=1.5..2.5" gives axis 1, low 1.5 and high 2.5; the first part that fails stops the
		// chain.
		for (int i = 0; i < 2 && ok; ++i) {
			axes[i] = AxisOf(keys[i].first);
			const size_t dots = keys[i].second.find("..");
			ok = axes[i] >= 0 && dots != std::string::npos && Number(keys[i].second.substr(0, dots), low[i]) &&
				Number(keys[i].second.substr(dots + 2), high[i]) && low[i] < high[i];
		}
		if (!ok || axes[0] == axes[1]) {
			fail("opening: ranges are two different axes, each LOW..HIGH with LOW below HIGH");
			return;
		}
		// The three axis numbers add up to 3, so y (1) and z (2) leave x (0) as the wall's axis.
		opening.axis = 3 - axes[0] - axes[1];
		for (int i = 0; i < 2; ++i) {
			// Slot 0 is the axis after the wall's, slot 1 the one after that.
			const int slot = (axes[i] - opening.axis + 3) % 3 - 1;
			// For a wall across y, z gives (2 - 1 + 3) % 3 - 1 = 0 and x gives (0 - 1 + 3) % 3 - 1
			// = 1, whichever was written first.
			opening.low[slot] = low[i];
			opening.high[slot] = high[i];
		}
		// Only boxes read so far are searched, so the ones that bear the hole must stand above
		// this line.
		const bool placed = PlaceOpening(out, opening);
	if (!placed) {
			fail("opening " + positional[0] + " " + positional[1] + ": no wall the two rooms share holds it");
			return;
		}
		out.openings.push_back(opening);
}

}

// A faulty line is reported and reading goes on, so one run can name several faults. out is added
// to, not cleared.
bool ParseRooms(const std::string& text, const std::string& fileName, roomsFile_s& out, diagnostics_s& diagnostics) {
	const size_t before = diagnostics.items.size();
	std::map<std::string, size_t> roomIndex;
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	// number is captured by reference, so a message carries the line being read when it is raised.
	const auto fail = [&](const std::string& message) { diagnostics.Error(fileName, number, "E-ROOMS", message); };
	while (std::getline(lines, line)) {
		++number;
		const std::vector<std::string> words = Words(line);
		if (words.empty()) {
			continue;
		}
		const std::string& keyword = words[0];
		// Positional words first, then key=value pairs.
		std::vector<std::string> positional;
		std::vector<std::pair<std::string, std::string>> keys;
		bool damaged = false;
		for (size_t i = 1; i < words.size(); ++i) {
			const size_t equals = words[i].find('=');
			if (equals == std::string::npos) {
				if (!keys.empty()) {
					fail("'" + words[i] + "' follows a key=value pair");
					damaged = true;
				}
				positional.push_back(words[i]);
			} else {
				keys.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
			}
		}
		// The whole line is dropped, so a room it would have named stays unknown to later lines.
		if (damaged) {
			continue;
		}
		if (keyword == "room") {
			ParseRoomLine(positional, keys, number, fail, roomIndex, out);
		} else if (keyword == "pillar") {
			ParsePillarLine(positional, keys, number, fail, roomIndex, out);
		} else if (keyword == "opening") {
			ParseOpeningLine(positional, keys, number, fail, roomIndex, out);
		} else {
			fail("unknown keyword '" + keyword + "'");
		}
	}
	// Said only when no other fault was found, as failed room lines have already been reported.
	if (out.rooms.empty() && diagnostics.items.size() == before) {
		diagnostics.Error(fileName, 0, "E-ROOMS", "no room");
	}
	return diagnostics.items.size() == before;
}

namespace {

// Vertices and faces are gathered apart so that they can be joined in that order at the end. next
// is the 1-based index of the next corner and runs on through all rooms, because OBJ indices count
// over the whole file.
struct objWriter_s {
	std::string vertices, faces;
	int next = 1;
	std::string material;

	// A rectangle on plane axis k = c spanning [lo, hi] along the two next
	// axes, facing +k or -k.
	// extentMin, extentMax: the room's box, over which a face's texture
	// coordinates run 0..1 (the level's pictures are clamped to their edges,
	// so they cannot repeat; the cut pieces of one wall share its mapping).
	// tile: above 0, the picture spans the tile cell holding the face instead
	// (or the face itself, when it is larger than one cell).
	void Rectangle(int k, double c, const std::array<double, 2>& lo, const std::array<double, 2>& hi, bool positive,
		const std::string& mat, std::array<double, 3> extentMin, std::array<double, 3> extentMax, double tile) {
		const int u = (k + 1) % 3, v = (k + 2) % 3;
		std::array<std::array<double, 3>, 4> corners;
		// Counter-clockwise seen from +k, as u, v and k follow each other cyclically; the reversal
		// for -k keeps the winding in step with the normal.
		const double along[4][2] = {{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]}, {lo[0], hi[1]}};
		for (int i = 0; i < 4; ++i) {
			corners[i][k] = c;
			corners[i][u] = along[i][0];
			corners[i][v] = along[i][1];
		}
		if (!positive) {
			std::reverse(corners.begin(), corners.end());
		}
		// Texture axes: the floor's and ceiling's (x, y), a wall's (horizontal, z).
		const int su = k == 2 ? 0 : (k == 0 ? 1 : 0);
		const int sv = k == 2 ? 1 : 2;
		if (tile > 0.0) {
			// With tile 1, a face from 1 to 1.5 lies in cell 1..2 and shows 0 to 0.5 of the
			// picture. One from 1.5 to 2.5 fits no cell and gets the whole picture. The 1e-9
			// absorbs rounding at cell lines.
			for (int axis : {su, sv}) {
				const double low = std::min(corners[0][axis], corners[2][axis]);
				const double high = std::max(corners[0][axis], corners[2][axis]);
				const double cell = std::floor(low / tile + 1e-9) * tile;
				const bool inCell = high <= cell + tile + 1e-9;
				extentMin[axis] = inCell ? cell : low;
				extentMax[axis] = inCell ? cell + tile : high;
			}
		}
		for (const auto& p : corners) {
			vertices += "v " + Format(p[0]) + " " + Format(p[1]) + " " + Format(p[2]) + "\n";
			vertices += "vt " + Format((p[su] - extentMin[su]) / (extentMax[su] - extentMin[su])) + " " +
				Format((p[sv] - extentMin[sv]) / (extentMax[sv] - extentMin[sv])) + "\n";
		}
		std::array<double, 3> normal{0, 0, 0};
		normal[k] = positive ? 1.0 : -1.0;
		vertices += "vn " + Format(normal[0]) + " " + Format(normal[1]) + " " + Format(normal[2]) + "\n";
		// Each face adds four corners and one normal: next = 5 gives normal 5 / 4 + 1 = 2.
		const int n = next / 4 + 1;
		if (mat != material) {
			faces += "usemtl " + mat + "\n";
			material = mat;
		}
		faces += "f";
		for (int i = 0; i < 4; ++i) {
			faces += " " + std::to_string(next + i) + "/" + std::to_string(next + i) + "/" + std::to_string(n);
		}
		faces += "\n";
		next += 4;
	}
};

// Pillars are asked first, since their area lies in a box too. Borders count as outside, but the
// caller asks at the middles of cells.
bool Inside(const roomsRoom_s& room, const std::array<double, 3>& p) {
	for (const roomsRoom_s::pillar_s& pillar : room.pillars) {
		if (p[0] > pillar.minX && p[0] < pillar.maxX && p[1] > pillar.minY && p[1] < pillar.maxY) {
			return false;
		}
	}
	for (const roomsBox_s& box : room.boxes) {
		if (p[0] > box.min[0] && p[0] < box.max[0] && p[1] > box.min[1] && p[1] < box.max[1] && p[2] > box.min[2] &&
			p[2] < box.max[2]) {
			return true;
		}
	}
	return false;
}

// Asked about the cell behind a face, to tell a pillar's side from the room's own wall.
bool InPillar(const roomsRoom_s& room, const std::array<double, 3>& p, std::string& material) {
	for (const roomsRoom_s::pillar_s& pillar : room.pillars) {
		if (p[0] > pillar.minX && p[0] < pillar.maxX && p[1] > pillar.minY && p[1] < pillar.maxY) {
			material = pillar.material;
			return true;
		}
	}
	return false;
}

}

bool GenerateRoomsObj(const roomsFile_s& rooms, const std::string& fileName, const std::string& mtlName,
	std::string& obj, std::string& mtl, diagnostics_s& diagnostics) {
	const size_t before = diagnostics.items.size();
	objWriter_s writer;
	std::vector<std::string> materials;
	const auto use = [&materials](const std::string& material) {
		if (std::find(materials.begin(), materials.end(), material) == materials.end()) {
			materials.push_back(material);
		}
	};
	for (size_t r = 0; r < rooms.rooms.size(); ++r) {
		const roomsRoom_s& room = rooms.rooms[r];
		// The room's grid: every coordinate of its boxes, pillars and openings.
		std::array<std::vector<double>, 3> cuts;
		std::array<double, 3> extentMin = room.boxes[0].min, extentMax = room.boxes[0].max;
		for (const roomsBox_s& box : room.boxes) {
			for (int k = 0; k < 3; ++k) {
				cuts[k].push_back(box.min[k]);
				cuts[k].push_back(box.max[k]);
				extentMin[k] = std::min(extentMin[k], box.min[k]);
				extentMax[k] = std::max(extentMax[k], box.max[k]);
			}
		}
		for (const roomsRoom_s::pillar_s& pillar : room.pillars) {
			cuts[0].insert(cuts[0].end(), {pillar.minX, pillar.maxX});
			cuts[1].insert(cuts[1].end(), {pillar.minY, pillar.maxY});
		}
		std::vector<const roomsOpening_s*> openings;
		for (const roomsOpening_s& opening : rooms.openings) {
			if (opening.a != r && opening.b != r) {
				continue;
			}
			openings.push_back(&opening);
			const int k = opening.axis;
			cuts[k].push_back(opening.coordinate);
			for (int s = 0; s < 2; ++s) {
				// With the hole's edges as grid lines, a cell lies either wholly in the hole or
				// wholly beside it.
				cuts[(k + 1 + s) % 3].insert(cuts[(k + 1 + s) % 3].end(), {opening.low[s], opening.high[s]});
			}
		}
		// The tile lines, but none across an opening of the room.
		if (room.tile > 0.0) {
			// From 0 to 4 with tile 1 the new lines are 1, 2 and 3. An opening over 1.5..2.5 drops
			// the line at 2 for the whole room, because it would split the portal; a line on the
			// opening's edge stays.
			for (int k = 0; k < 3; ++k) {
				// Counted in tiles and rounded as the OBJ writes coordinates, so
				// a line meets an edge of the same place exactly.
				for (double n = std::ceil(extentMin[k] / room.tile - 1e-9);; n += 1.0) {
					const double line = std::round(n * room.tile * 1e7) / 1e7;
					if (line >= extentMax[k]) {
						break;
					}
					bool crosses = false;
					for (const roomsOpening_s* opening : openings) {
						for (int s = 0; s < 2; ++s) {
							crosses = crosses || ((opening->axis + 1 + s) % 3 == k && opening->low[s] < line &&
													 line < opening->high[s]);
						}
					}
					if (!crosses && line > extentMin[k]) {
						cuts[k].push_back(line);
					}
				}
			}
		}
		// Doubles must go, or they would make cells of no width.
		for (auto& list : cuts) {
			std::sort(list.begin(), list.end());
			list.erase(std::unique(list.begin(), list.end()), list.end());
		}
		// A room cut finer than any level needs would take long and say nothing.
		if (static_cast<double>(cuts[0].size()) * cuts[1].size() * cuts[2].size() > 1.0e6) {
			diagnostics.Error(fileName, room.line, "E-ROOMS", "room " + room.name + " is cut into too many cells");
			continue;
		}
		std::vector<int> portalFaces(openings.size(), 0);
		writer.faces += "o " + room.name + "\n";
		// Makes each object begin with its own "usemtl" line, even when the last object ended on
		// the same material.
		writer.material.clear();
		for (int k = 0; k < 3; ++k) {
			const int u = (k + 1) % 3, v = (k + 2) % 3;
			// On each plane across k, the cells below and above are probed at their middles. Where
			// two boxes of a room touch, both are inside and no wall is made. Other rooms are not
			// asked, so a shared wall is written once by each room, facing into it.
			for (size_t i = 0; i < cuts[k].size(); ++i) {
				for (size_t j = 0; j + 1 < cuts[u].size(); ++j) {
					for (size_t l = 0; l + 1 < cuts[v].size(); ++l) {
						std::array<double, 3> below, above;
						below[u] = above[u] = (cuts[u][j] + cuts[u][j + 1]) / 2;
						below[v] = above[v] = (cuts[v][l] + cuts[v][l + 1]) / 2;
						// The outermost planes have no cell beyond them, so the probe goes one
						// unit past the room.
						below[k] = i > 0 ? (cuts[k][i - 1] + cuts[k][i]) / 2 : cuts[k][i] - 1.0;
						above[k] = i + 1 < cuts[k].size() ? (cuts[k][i] + cuts[k][i + 1]) / 2 : cuts[k][i] + 1.0;
						const bool inBelow = Inside(room, below), inAbove = Inside(room, above);
						if (inBelow == inAbove) {
							continue;
						}
						// The face looks into the room: towards the cell inside.
						const bool positive = inAbove;
						const std::array<double, 3>& outside = inAbove ? below : above;
						std::string material;
						if (!InPillar(room, outside, material)) {
							// A face towards +x is the west wall, 0 * 2 + 0 = 0; one towards -y is
							// the north wall, 1 * 2 + 1 = 3. ParseRoomLine fills walls in this
							// order.
							material = k == 2 ? (positive ? room.floor : room.ceil)
											  : room.walls[k * 2 + (positive ? 0 : 1)];
							for (size_t o = 0; o < openings.size(); ++o) {
								const roomsOpening_s& opening = *openings[o];
								if (opening.axis == k && opening.coordinate == cuts[k][i] &&
									opening.low[0] <= cuts[u][j] && cuts[u][j + 1] <= opening.high[0] &&
									opening.low[1] <= cuts[v][l] && cuts[v][l + 1] <= opening.high[1]) {
									material = "portal";
									++portalFaces[o];
								}
							}
						}
						use(material);
						writer.Rectangle(k, cuts[k][i], {cuts[u][j], cuts[v][l]}, {cuts[u][j + 1], cuts[v][l + 1]},
							positive, material, extentMin, extentMax, room.tile);
					}
				}
			}
		}
		for (size_t o = 0; o < openings.size(); ++o) {
			// The opening must be exactly one face here. A box edge at y = 2 would cut a hole of
			// 1.5..2.5 into two; 0 means no face of the room lies there.
			if (portalFaces[o] != 1) {
				diagnostics.Error(fileName, openings[o]->line, "E-ROOMS",
					"opening of room " + room.name + " is cut into " + std::to_string(portalFaces[o]) +
						" faces by the room's other edges; move it clear of them");
			}
		}
	}
	// Both texts are filled even after errors, so the result must be checked before they are used.
	obj = "# made by levelbuild rooms from " + fileName + "\nmtllib " + mtlName + "\n" + writer.vertices +
		writer.faces;
	mtl.clear();
	std::sort(materials.begin(), materials.end());
	for (const std::string& material : materials) {
		mtl += "newmtl " + material + "\n";
		// Faces name "portal", so the library declares it, but without a picture.
		if (material != "portal") {
			mtl += "map_Kd textures/" + material + ".png\n";
		}
	}
	return diagnostics.items.size() == before;
}

}
