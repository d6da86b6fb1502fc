#pragma once
/*
  A model face's outline cut into triangles. A convex face is a fan from its
  first corner, as exporters and the game's own meshes expect; any other
  face is cut by ear clipping in its plane, so a concave face (an L, a ring
  opened by a bridge walked there and back) is drawn as it is rather than
  filled. A face whose outline crosses itself, or that lies far from one
  plane, has no such cut.

  Threads: any; pure.
*/
#include <array>
#include <cstdint>
#include <vector>

namespace levelbuild {

using earPoint_t = std::array<double, 3>;

enum class faceCut_e { CUT, CROSSING, NOT_FLAT };

// Triangles as corner numbers, each counter-clockwise about normal (unit,
// the side the corners turn counter-clockwise about, as (q-p)x(r-q) gives
// it). Anything but CUT leaves the fan (0, i-1, i) in out, for the caller to
// draw and say so.
faceCut_e CutFace(const std::vector<earPoint_t>& points, const earPoint_t& normal,
	std::vector<std::array<uint32_t, 3>>& out);

}
