/*
 * Reads a portal's visibility tree from a stream, nudges triangle texture coordinates inward, and
 * keeps section textures in step with the renderer's filter setting. The tree loader calls itself
 * for each child and passes the first failure up to the root. The coordinate fix edits one vertex
 * array while measuring against the untouched file copy, so vertices shared between triangles do
 * not drift.
 */
#include "game/level/zoxMorvaneLevelGroup.h"

#include "framework/zoxBufferStream.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxRHITexture.h"

#include <cmath>

namespace {

// Deeper than any portal's visibility tree: a file that nests further is
// damaged, and following it would only exhaust the stack.
constexpr int MAX_TREE_DEPTH = 256;

}

groupSection_s::groupSection_s()
	: filterDelegate(&zoxRender::Delegate(), "OnFilterChange", this, &groupSection_s::OnFilterChange) {}

groupSection_s::~groupSection_s() = default;

// Clamping is set again with each filter change. The device texture is updated only if one exists;
// the modes are set on the texture object either way.
void groupSection_s::OnFilterChange(bool& nearest) {
	if (!texture.IsValid()) {
		return;
	}
	zoxRHITexture* device = texture->GetRHITexture();
	const rhiTexFilterMode_t filter = nearest ? RTFM_FONT_NEAREST : RTFM_ANISOTROPIC;
	texture->SetModes(RTCM_CLAMP_TO_EDGE, filter);
	if (device) {
		device->ChangeParameters(RTCM_CLAMP_TO_EDGE, filter);
	}
}

levelGroup_s::levelGroup_s() : upVector(0.0f, 0.0f, 0.0f), restartPointList(64) {}

levelGroup_s::~levelGroup_s() = default;

bool visibilityTree_s::Load(zoxBufferStreamDirect& stream, levelGroup_s* groups, size_t groupCount, uint16_t group) {
	return Load(stream, groups, groupCount, group, 0);
}

bool visibilityTree_s::Load(zoxBufferStreamDirect& stream, levelGroup_s* groups, size_t groupCount, uint16_t group,
	int depth) {
	if (depth > MAX_TREE_DEPTH || !stream.CanRead(4)) {
		return false;
	}
	zoxStreamValue::Read16(stream);  // the file's portal number
	this->group = zoxStreamValue::Read16(stream);
	// The parameter hides the member of the same name: this tests the group passed in, before it
	// indexes the array below, not the number just read from the stream.
	if (group >= groupCount) {
		return false;
	}
	portal = groups[group].portals.Length() != 0 ? &groups[group].portals[0] : nullptr;
	if (!stream.CanRead(2)) {
		return false;
	}
	const uint16_t childCount = zoxStreamValue::Read16(stream);
	if (childCount == 0) {
		return true;
	}
	// Each child takes at least six bytes: a count beyond the bytes left is damage.
	if (!stream.CanRead(static_cast<uint64_t>(childCount) * 6)) {
		return false;
	}
	children.Init(childCount);
	for (uint16_t i = 0; i < childCount; ++i) {
		// A failed child stops the load at once, leaving the children read so far in place, so a
		// false result means a partial tree.
		if (!children[i].Load(stream, groups, groupCount, group, depth + 1)) {
			return false;
		}
	}
	return true;
}

void FixGeometryUV(zoxArray<mxVtx_s>& vertices, const zoxArray<mxVtx_s>& fileVertices, int i0, int i1, int i2,
	int width, int height, float scale) {
	const int corner[3] = {i0, i1, i2};
	const float w = static_cast<float>(width);
	const float h = static_cast<float>(height);
	int closeU = -1;
	int closeV = -1;
	int countU = 0;
	int countV = 0;
	for (int pair = 0; pair < 3; ++pair) {
		const mxVtx_s& a = vertices[static_cast<uint32_t>(corner[pair])];
		const mxVtx_s& b = vertices[static_cast<uint32_t>(corner[(pair + 1) % 3])];
		if (std::fabs(a.u - b.u) * w < 2.0f) {
			closeU = pair;
			++countU;
		}
		if (std::fabs(a.v - b.v) * h < 2.0f) {
			closeV = pair;
			++countV;
		}
	}
	// Goes on only when exactly one edge is nearly constant in u and exactly one in v, each within
	// two texels. Slanted or collapsed triangles stay as they are.
	if (countU != 1 || countV != 1) {
		return;
	}
	const float du = scale / w;
	const float dv = scale / h;
	{
		const int a = corner[closeU];
		const int b = corner[(closeU + 1) % 3];
		const int o = corner[(closeU + 2) % 3];
		// The edge moves toward the third corner. With width 64 and scale 0.5, du is 0.0078125: an
		// edge at u 0 facing a corner at u 1 moves to 0.0078125.
		const float step = vertices[static_cast<uint32_t>(a)].u < vertices[static_cast<uint32_t>(o)].u ? du : -du;
		for (const int k : {a, b}) {
			mxVtx_s& vertex = vertices[static_cast<uint32_t>(k)];
			const float moved = vertex.u + step;
			// A second triangle sharing that vertex would take it to 0.015625, more than du from
			// the file's 0, so it is not moved again.
			if (std::fabs(moved - fileVertices[static_cast<uint32_t>(k)].u) <= du) {
				vertex.u = moved;
			}
		}
	}
	{
		const int a = corner[closeV];
		const int b = corner[(closeV + 1) % 3];
		const int o = corner[(closeV + 2) % 3];
		const float step = vertices[static_cast<uint32_t>(a)].v < vertices[static_cast<uint32_t>(o)].v ? dv : -dv;
		for (const int k : {a, b}) {
			mxVtx_s& vertex = vertices[static_cast<uint32_t>(k)];
			const float moved = vertex.v + step;
			if (std::fabs(moved - fileVertices[static_cast<uint32_t>(k)].v) <= dv) {
				vertex.v = moved;
			}
		}
	}
}
