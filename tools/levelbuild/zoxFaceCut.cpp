#include "zoxFaceCut.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace levelbuild {

namespace {

using flat_t = std::array<double, 2>;

// Twice the signed area of a, b, c: above 0 when they turn counter-clockwise.
double Turn(const flat_t& a, const flat_t& b, const flat_t& c) {
	return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

void Fan(size_t n, std::vector<std::array<uint32_t, 3>>& out) {
	out.clear();
	for (size_t i = 2; i < n; ++i) {
		out.push_back({0, static_cast<uint32_t>(i - 1), static_cast<uint32_t>(i)});
	}
}

// Whether two edges cross at a point inside both; edges that only touch or
// run along each other (a bridge walked there and back) do not.
bool Cross(const flat_t& a, const flat_t& b, const flat_t& c, const flat_t& d, double tiny) {
	const double d1 = Turn(a, b, c), d2 = Turn(a, b, d), d3 = Turn(c, d, a), d4 = Turn(c, d, b);
	return ((d1 > tiny && d2 < -tiny) || (d1 < -tiny && d2 > tiny)) &&
		((d3 > tiny && d4 < -tiny) || (d3 < -tiny && d4 > tiny));
}

}

faceCut_e CutFace(const std::vector<earPoint_t>& points, const earPoint_t& normal,
	std::vector<std::array<uint32_t, 3>>& out) {
	const size_t n = points.size();
	Fan(n, out);
	if (n <= 3) {
		return n == 3 ? faceCut_e::CUT : faceCut_e::CROSSING;
	}
	earPoint_t low = points[0], high = points[0], centre{0, 0, 0};
	for (const earPoint_t& p : points) {
		for (int k = 0; k < 3; ++k) {
			low[k] = std::min(low[k], p[k]);
			high[k] = std::max(high[k], p[k]);
			centre[k] += p[k] / static_cast<double>(n);
		}
	}
	const double extent = std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
		(high[2] - low[2]) * (high[2] - low[2]));
	// Exporters leave quads a little bent; a twentieth of the face's size
	// off its plane is no face the plane's outline stands for.
	for (const earPoint_t& p : points) {
		const double off = (p[0] - centre[0]) * normal[0] + (p[1] - centre[1]) * normal[1] + (p[2] - centre[2]) * normal[2];
		if (std::fabs(off) > 0.05 * extent) {
			return faceCut_e::NOT_FLAT;
		}
	}
	// Onto the plane: the normal's largest axis dropped, the turn kept counter-clockwise.
	const int axis = std::fabs(normal[0]) >= std::fabs(normal[1]) && std::fabs(normal[0]) >= std::fabs(normal[2]) ? 0
		: std::fabs(normal[1]) >= std::fabs(normal[2])                                                         ? 1
																												: 2;
	int u = (axis + 1) % 3, v = (axis + 2) % 3;
	if (normal[axis] < 0) {
		std::swap(u, v);
	}
	std::vector<flat_t> flat(n);
	for (size_t i = 0; i < n; ++i) {
		flat[i] = {points[i][u], points[i][v]};
	}
	const double tiny = 1e-12 * extent * extent;
	for (size_t i = 0; i < n; ++i) {
		for (size_t j = i + 2; j < n; ++j) {
			if ((j + 1) % n != i && Cross(flat[i], flat[(i + 1) % n], flat[j], flat[(j + 1) % n], tiny)) {
				return faceCut_e::CROSSING;
			}
		}
	}
	bool convex = true;
	for (size_t i = 0; i < n && convex; ++i) {
		convex = Turn(flat[(i + n - 1) % n], flat[i], flat[(i + 1) % n]) >= -tiny;
	}
	if (convex) {
		return faceCut_e::CUT;
	}
	const auto same = [](const flat_t& a, const flat_t& b) { return a[0] == b[0] && a[1] == b[1]; };
	std::vector<uint32_t> left(n);
	for (size_t i = 0; i < n; ++i) {
		left[i] = static_cast<uint32_t>(i);
	}
	std::vector<std::array<uint32_t, 3>> cut;
	while (left.size() > 3) {
		const size_t m = left.size();
		bool clipped = false;
		for (size_t k = 0; k < m && !clipped; ++k) {
			const uint32_t ia = left[(k + m - 1) % m], ib = left[k], ic = left[(k + 1) % m];
			const flat_t &a = flat[ia], &b = flat[ib], &c = flat[ic];
			if (Turn(a, b, c) <= tiny) {
				continue;
			}
			// An ear holds no other corner, on its edges or inside; the
			// bridge's doubled corners are its own.
			bool blocked = false;
			for (size_t j = 0; j < m && !blocked; ++j) {
				const flat_t& p = flat[left[j]];
				if (!same(p, a) && !same(p, b) && !same(p, c)) {
					blocked = Turn(a, b, p) >= -tiny && Turn(b, c, p) >= -tiny && Turn(c, a, p) >= -tiny;
				}
			}
			if (!blocked) {
				cut.push_back({ia, ib, ic});
				left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
				clipped = true;
			}
		}
		// A corner on a straight line, or doubled, adds no area: it goes.
		for (size_t k = 0; k < m && !clipped; ++k) {
			if (std::fabs(Turn(flat[left[(k + m - 1) % m]], flat[left[k]], flat[left[(k + 1) % m]])) <= tiny) {
				left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
				clipped = true;
			}
		}
		if (!clipped) {
			return faceCut_e::CROSSING;
		}
	}
	if (Turn(flat[left[0]], flat[left[1]], flat[left[2]]) > tiny) {
		cut.push_back({left[0], left[1], left[2]});
	}
	out = cut;
	return faceCut_e::CUT;
}

}
