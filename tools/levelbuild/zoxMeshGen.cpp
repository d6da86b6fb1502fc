#include "zoxMeshGen.h"
#include "zoxLevelUnits.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace levelbuild {

namespace {

using point_t = std::array<double, 3>;

struct face_s {
	std::string material;
	std::vector<point_t> points;
};

constexpr double kTile = 128.0;

void Box(std::vector<face_s>& faces, const std::string& material, const point_t& lo, const point_t& hi) {
	const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
	faces.push_back({material, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}});
	faces.push_back({material, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}});
	faces.push_back({material, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}});
	faces.push_back({material, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}});
	faces.push_back({material, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}});
	faces.push_back({material, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}});
}

void Octahedron(std::vector<face_s>& faces, const std::string& material, double r) {
	for (int signs = 0; signs < 8; ++signs) {
		const double sx = (signs & 1) ? -r : r, sy = (signs & 2) ? -r : r, sz = (signs & 4) ? -r : r;
		const point_t a{sx, 0, 0}, b{0, sy, 0}, c{0, 0, sz};
		// An odd number of negative axes turns the corners round.
		if (sx * sy * sz > 0) {
			faces.push_back({material, {a, b, c}});
		} else {
			faces.push_back({material, {a, c, b}});
		}
	}
}

// Base at z0 from y -l to +l, the back edge rising to z1, the nose at y +l on the base.
void Wedge(std::vector<face_s>& faces, const std::string& material, double w, double l, double z0, double z1) {
	const point_t bl{-w, -l, z0}, br{w, -l, z0}, tl{-w, -l, z1}, tr{w, -l, z1}, nl{-w, l, z0}, nr{w, l, z0};
	faces.push_back({material, {bl, nl, nr, br}});
	faces.push_back({material, {bl, br, tr, tl}});
	faces.push_back({material, {tl, tr, nr, nl}});
	faces.push_back({material, {bl, tl, nl}});
	faces.push_back({material, {br, nr, tr}});
}

// A triangle in the xy plane (counter-clockwise from +z) made a slab from
// -h to +h.
void Prism(std::vector<face_s>& faces, const std::string& material, const point_t& a, const point_t& b,
	const point_t& c, double h) {
	const point_t corners[3] = {a, b, c};
	faces.push_back({material, {{a[0], a[1], h}, {b[0], b[1], h}, {c[0], c[1], h}}});
	faces.push_back({material, {{a[0], a[1], -h}, {c[0], c[1], -h}, {b[0], b[1], -h}}});
	for (int i = 0; i < 3; ++i) {
		const point_t& p = corners[i];
		const point_t& q = corners[(i + 1) % 3];
		faces.push_back({material, {{p[0], p[1], -h}, {q[0], q[1], -h}, {q[0], q[1], h}, {p[0], p[1], h}}});
	}
}

// A box seen from inside: the same faces wound the other way round.
void InsideBox(std::vector<face_s>& faces, const std::string& material, const point_t& lo, const point_t& hi) {
	const size_t first = faces.size();
	Box(faces, material, lo, hi);
	for (size_t f = first; f < faces.size(); ++f) {
		std::vector<point_t>& points = faces[f].points;
		points = {points[0], points[3], points[2], points[1]};
	}
}

// An upright cylinder of sides faces around (x, y) from z0 to z1; the first
// corner lies along +x.
void Cylinder(std::vector<face_s>& faces, const std::string& material, double x, double y, double radius, double z0,
	double z1, int sides) {
	std::vector<point_t> top, bottom;
	for (int i = 0; i < sides; ++i) {
		const double angle = 2.0 * 3.14159265358979 * i / sides;
		// Rounded to thousandths: no corner lands a rounding error off its
		// axis (written as an exponent, which the OBJ reader refuses).
		const double cx = std::round((x + radius * std::cos(angle)) * 1000.0) / 1000.0;
		const double cy = std::round((y + radius * std::sin(angle)) * 1000.0) / 1000.0;
		top.push_back({cx, cy, z1});
		bottom.insert(bottom.begin(), point_t{cx, cy, z0});
	}
	faces.push_back({material, top});
	faces.push_back({material, bottom});
	for (int i = 0; i < sides; ++i) {
		const point_t& p = top[i];
		const point_t& q = top[(i + 1) % sides];
		faces.push_back({material, {{p[0], p[1], z0}, {q[0], q[1], z0}, q, p}});
	}
}

point_t Normal(const face_s& face) {
	const point_t& p = face.points[0];
	const point_t& q = face.points[1];
	const point_t& r = face.points[2];
	const point_t e1{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
	const point_t e2{r[0] - q[0], r[1] - q[1], r[2] - q[2]};
	const point_t n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
	const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
	return {n[0] / length, n[1] / length, n[2] / length};
}

std::string Line(const char* format, double a, double b, double c) {
	char text[160];
	std::snprintf(text, sizeof(text), format, a, b, c);
	return text;
}

}

const std::vector<std::string>& MeshKinds() {
	static const std::vector<std::string> kinds = {"bike", "pickup", "drone", "door", "arrow", "turret",
		"turretleft", "turretright", "barrelleft", "barrelright", "tower", "ram", "menuroom", "menutv", "menutop",
		"menubot", "menudisc", "menuvdu", "holopad", "hglaire"};
	return kinds;
}

bool GenerateMesh(const std::string& kind, const std::string& texture, const std::string& mtlName, std::string& obj,
	std::string& mtl) {
	std::vector<face_s> faces;
	std::vector<std::string> materials = {kind};
	if (kind == "bike") {
		materials.push_back("bike_trim");
		Wedge(faces, "bike", 30, 70, -15, 20);
		Box(faces, "bike", {30, -40, -15}, {50, 30, 5});
		Box(faces, "bike", {-50, -40, -15}, {-30, 30, 5});
		Box(faces, "bike_trim", {-12, -40, 5}, {12, -10, 22});
		Box(faces, "bike_trim", {18, -70, 20}, {22, -50, 35});
		Box(faces, "bike_trim", {-22, -70, 20}, {-18, -50, 35});
	} else if (kind == "pickup") {
		Octahedron(faces, "pickup", 32);
		Box(faces, "pickup", {-12, -12, -12}, {12, 12, 12});
	} else if (kind == "drone") {
		Octahedron(faces, "drone", 60);
		Box(faces, "drone", {55, -8, -2}, {90, 8, 2});
		Box(faces, "drone", {-90, -8, -2}, {-55, 8, 2});
		Box(faces, "drone", {-2, -8, 55}, {2, 8, 90});
		Box(faces, "drone", {-2, -8, -90}, {2, 8, -55});
	} else if (kind == "door") {
		Box(faces, "door", {-256, -16, -256}, {256, 16, 256});
	} else if (kind == "turret") {
		// Turret parts sit on the drone's top (it reaches z 60): one turning
		// base across the middle, or one on each side, and a barrel on each
		// side pointing forward.
		Box(faces, kind, {-32, -24, 56}, {32, 24, 78});
	} else if (kind == "turretleft") {
		Box(faces, kind, {-40, -20, 56}, {-12, 20, 78});
	} else if (kind == "turretright") {
		Box(faces, kind, {12, -20, 56}, {40, 20, 78});
	} else if (kind == "barrelleft") {
		Box(faces, kind, {-30, 0, 62}, {-22, 80, 70});
	} else if (kind == "barrelright") {
		Box(faces, kind, {22, 0, 62}, {30, 80, 70});
	} else if (kind == "tower") {
		// A boss that rises out of cover, 520 tall about its middle: a broad
		// foot, a column, and a head with its cannon forward and a crown.
		Box(faces, kind, {-160, -160, -260}, {160, 160, -180});
		Box(faces, kind, {-90, -90, -180}, {90, 90, 40});
		Box(faces, kind, {-140, -120, 40}, {140, 120, 180});
		Box(faces, kind, {-20, 120, 90}, {20, 260, 130});
		Box(faces, kind, {-60, -60, 180}, {60, 60, 260});
	} else if (kind == "ram") {
		// A boss that charges along its facing: a long armoured wedge with a
		// hump on its back and two tusks ahead of its nose.
		Wedge(faces, kind, 160, 260, -80, 120);
		Box(faces, kind, {-80, -250, 40}, {80, -60, 160});
		Box(faces, kind, {-130, 220, -70}, {-100, 340, -40});
		Box(faces, kind, {100, 220, -70}, {130, 340, -40});
	} else if (kind == "menuroom") {
		// The title screen's room, seen from inside, around the disc stack
		// (near the origin) and the camera's four places.
		InsideBox(faces, kind, {-1000, -500, -200}, {800, 1100, 600});
	} else if (kind == "menutv") {
		// A screen standing behind the stack, facing the centre camera.
		Box(faces, kind, {-220, -440, -40}, {220, -380, 260});
	} else if (kind == "menutop") {
		// The stack's lid: above the top disc once placed (its place is 88
		// behind and 220 above the discs' axis).
		Cylinder(faces, kind, 0, 88, 82, -60, -44, 24);
	} else if (kind == "menubot") {
		// The stack's base, below the bottom disc (placed 30 behind the axis).
		Cylinder(faces, kind, 0, 30, 82, -62, -46, 24);
	} else if (kind == "menudisc") {
		// One menu disc; its label sits at its front edge.
		Cylinder(faces, kind, 0, 0, 70, -5, 5, 24);
	} else if (kind == "menuvdu") {
		// A display screen on a stand, its panel high above its foot and off
		// to one side of it: swung in, the panel stands across the side
		// camera's line of sight, behind the menu screen, where centred on
		// its foot it had covered the lower right of the view.
		Box(faces, kind, {136, -12, 0}, {160, 12, 325});
		Box(faces, kind, {-12, -16, 325}, {308, 16, 555});
	} else if (kind == "holopad") {
		// The menus' model pedestal: a broad foot, a narrower deck and the
		// emitter's lip, 160 across and 38 tall, standing on z 0.
		Cylinder(faces, kind, 0, 0, 80, 0, 16, 24);
		Cylinder(faces, kind, 0, 0, 66, 16, 30, 24);
		Cylinder(faces, kind, 0, 0, 28, 30, 38, 12);
	} else if (kind == "hglaire") {
		// The glow turning on the deck: three blades from the lip outwards,
		// 4 thick just above the deck.
		const size_t first = faces.size();
		for (int blade = 0; blade < 3; ++blade) {
			const double a = 2.0 * 3.14159265358979 * blade / 3.0;
			const auto at = [a](double along, double across) {
				return point_t{std::round((along * std::cos(a) - across * std::sin(a)) * 1000.0) / 1000.0,
					std::round((along * std::sin(a) + across * std::cos(a)) * 1000.0) / 1000.0, 0.0};
			};
			Prism(faces, kind, at(28, -10), at(62, -3), at(62, 7), 2);
		}
		for (size_t f = first; f < faces.size(); ++f) {
			for (point_t& p : faces[f].points) {
				p[2] += 33;
			}
		}
	} else if (kind == "arrow") {
		Prism(faces, "arrow", {-40, 0, 0}, {40, 0, 0}, {0, 60, 0}, 6);
		Box(faces, "arrow", {-12, -60, -6}, {12, 0, 6});
	} else {
		return false;
	}
	const std::string picture = texture.empty() ? kind + ".png" : texture;
	mtl.clear();
	for (const std::string& material : materials) {
		mtl += "newmtl " + material + "\nmap_Kd " + picture + "\n";
	}
	obj = "# levelbuild mesh " + kind + "\nmtllib " + mtlName + "\no " + kind + "\n";
	int corner = 1;
	for (size_t f = 0; f < faces.size(); ++f) {
		const face_s& face = faces[f];
		const point_t n = Normal(face);
		// Texture coordinates run over the two axes the face spreads along.
		int axis = 0;
		for (int k = 1; k < 3; ++k) {
			axis = std::fabs(n[k]) > std::fabs(n[axis]) ? k : axis;
		}
		obj += "usemtl " + face.material + "\n";
		for (const point_t& p : face.points) {
			obj += Line("v %.9g %.9g %.9g\n", p[0] / kUnits, p[1] / kUnits, p[2] / kUnits);
			char uv[96];
			std::snprintf(uv, sizeof(uv), "vt %.9g %.9g\n", p[(axis + 1) % 3] / kTile, p[(axis + 2) % 3] / kTile);
			obj += uv;
		}
		obj += Line("vn %.9g %.9g %.9g\n", n[0], n[1], n[2]);
		obj += "f";
		for (size_t k = 0; k < face.points.size(); ++k) {
			const int index = corner + static_cast<int>(k);
			obj += " " + std::to_string(index) + "/" + std::to_string(index) + "/" + std::to_string(f + 1);
		}
		obj += "\n";
		corner += static_cast<int>(face.points.size());
	}
	return true;
}

}
