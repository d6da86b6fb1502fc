/*
 * Parses a level's geometry file from memory into an mxvContents_s, checking counts and values as
 * it goes. Read tests the tag and version, then takes the sections in file order through one
 * shared cursor, so each helper must consume exactly its own bytes or the next starts in the wrong
 * place. The geometry pass also records vertex ranges, which the cell and animation passes use to
 * tie their records to vertices; assignments come last because they bind animations read earlier.
 * The first bad value stops the parse with the contents partly filled, so callers must go by the
 * result.
 */
#include "game/level/zoxMorvaneMXV.h"

#include "game/framework/zoxMorvaneFileCursor.h"
#include "framework/zoxBufferStream.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Shared by all loads in the process and never reset, so colours run on from one level to the
// next. Atomic so that concurrent callers each advance it properly.
std::atomic<uint32_t> s_colorCounter{0};

// Per texture group, over all groups in order: its first vertex in its
// group's resource and its vertex count.
struct mxvRanges_s {
	zoxArray<uint32_t> firstVertices{1024};
	zoxArray<uint32_t> vertexCounts{1024};
	// Index of each group's first texture group in the two lists.
	zoxArray<uint32_t> groupStart{1024};
};

// Builds one render resource per group, with the vertices and indices of its texture groups laid
// end to end. The ranges it fills follow the same order, group by group, which ReadCells and
// ReadAnimations rely on.
bool ReadGeometry(zoxMorvaneFileCursor& in, const char* path, const zoxStr& levelName, zoxMorvaneMXVTextures* textures,
	const zoxArray<zoxStr>& textureNames, mxvContents_s& out, mxvRanges_s& ranges) {
	const uint32_t groupCount = static_cast<uint32_t>(out.groups.Length());
	zoxArray<mxVtx_s> fileVertices(4096);
	for (uint32_t g = 0; g < groupCount; ++g) {
		levelGroup_s& group = out.groups[g];
		group.groupIndex = g;
		group.visited = false;
		group.inView = false;
		group.lit = false;
		group.waterHeight = -1e30f;
		group.debugColor = zoxMorvaneMXV::NextDebugColor();
		in.Context("group %u: ", g);
		int32_t texGroupCount;
		if (!in.ReadCount(texGroupCount, "texture group count")) {
			return false;
		}
		// Six header bytes at least per texture group.
		if (!in.Need(static_cast<uint64_t>(texGroupCount) * 6, "texture groups")) {
			return false;
		}
		group.texGroupList.Init(static_cast<uint64_t>(texGroupCount));
		group.renderResource = new zoxMorvaneLevelRenderResource(path);
		zoxMorvaneLevelRenderResource& resource = *group.renderResource;
		// Restarted with each group, so a given index means the same vertex here as in the group's
		// new resource.
		fileVertices.Empty();
		uint32_t indexBase = 0;
		// Taken before this group's own entries are added: with 2 texture groups in group 0 and 3
		// in group 1, the starts are 0 and 2.
		ranges.groupStart.Add(ranges.firstVertices.Length());
		for (int32_t j = 0; j < texGroupCount; ++j) {
			textureGroup_s& texGroup = group.texGroupList[static_cast<uint64_t>(j)];
			in.Context("group %u, texture group %d: ", g, j);
			if (!in.Need(6, "texture group header")) {
				return false;
			}
			in.Skip(2);
			texGroup.flags = in.S16();
			const int32_t vertexCount = in.S16();
			if (vertexCount <= 0) {
				return in.Fail("vertex count %d is below 1", vertexCount);
			}
			const uint32_t firstVertex = resource.vertices.Length();
			ranges.firstVertices.Add(firstVertex);
			ranges.vertexCounts.Add(vertexCount > 0 ? static_cast<uint32_t>(vertexCount) : 0);
			// Corner numbers are stored as uint16_t, so a group can address vertices 0 to 65535.
			// With 60000 already read, 5536 more just fit and 5537 are refused.
			if (vertexCount > 0 && firstVertex + static_cast<uint32_t>(vertexCount) > 65536) {
				return in.Fail("vertex count %d takes the group beyond 65536 vertices", vertexCount);
			}
			// A vertex takes 32 bytes: position 12, four skipped, colour 4, four skipped, then u
			// and v. Testing the whole block first lets the loop read without further size checks.
			if (!in.Need(static_cast<uint64_t>(vertexCount) * 32, "vertices")) {
				return false;
			}
			const uint32_t total = firstVertex + static_cast<uint32_t>(vertexCount);
			resource.vertices.Reallocate(total + 1);
			resource.colors.Reallocate(total + 1);
			fileVertices.Reallocate(total + 1);
			for (int32_t k = 0; k < vertexCount; ++k) {
				mxVtx_s vertex;
				const zoxVec3 position = in.Vec3();
				vertex.x = position.x;
				vertex.y = position.y;
				vertex.z = position.z;
				in.Skip(4);
				vertex.color = in.ColorBGRA();
				in.Skip(4);
				vertex.u = in.F32();
				vertex.v = in.F32();
				// Drawn, lit and collided with: a level lies inside the world.
				if (!zoxMorvaneFieldCheck::IsPosition(position)) {
					return in.Position(position, zoxMorvaneFieldName("vertex %d", k));
				}
				if (!std::isfinite(vertex.u) || !std::isfinite(vertex.v)) {
					// Finite passes a good u, so the message then names v; one of the two fails,
					// and the result is false either way.
					return in.Finite(vertex.u, zoxMorvaneFieldName("vertex %d u", k)) &&
						in.Finite(vertex.v, zoxMorvaneFieldName("vertex %d v", k));
				}
				// The vertex record holds no normal. ReadSectionTriangles fills it in from the
				// triangles, and a vertex no triangle uses keeps zero.
				vertex.nx = vertex.ny = vertex.nz = 0.0f;
				// The three arrays must grow in step, as they share their indices. fileVertices is
				// handed on as const and keeps the values as read, while the resource's vertices
				// are still changed.
				resource.vertices.Add(vertex);
				resource.colors.Add(vertex.color);
				fileVertices.Add(vertex);
			}
			int32_t sectionCount;
			if (!in.ReadCount(sectionCount, "section count")) {
				return false;
			}
			// A section needs at least ten bytes: eight of header and two for its triangle count.
			if (!in.Need(static_cast<uint64_t>(sectionCount) * 10, "sections")) {
				return false;
			}
			texGroup.sections.Init(static_cast<uint64_t>(sectionCount));
			// Kept over all sections of this texture group; -1 means no triangle has used a vertex
			// yet.
			int32_t largestUsed = -1;
			for (int32_t s = 0; s < sectionCount; ++s) {
				groupSection_s& section = texGroup.sections[static_cast<uint64_t>(s)];
				in.Context("group %u, texture group %d, section %d: ", g, j, s);
				if (!in.Need(8, "section header")) {
					return false;
				}
				in.Skip(6);
				section.textureIndex = in.S16();
				if (section.textureIndex < 0 || static_cast<uint32_t>(section.textureIndex) >= textureNames.Length()) {
					return in.Fail("texture number %d is not below the texture count %u", section.textureIndex,
						textureNames.Length());
				}
				// The size used when no texture loader is given, so the geometry can be read
				// without textures. Load may replace both values.
				int32_t width = 64;
				int32_t height = 64;
				if (textures) {
					textures->Load(levelName, textureNames[static_cast<uint32_t>(section.textureIndex)],
						section.texture, width, height);
				}
				int32_t triangleCount;
				if (!in.ReadCount(triangleCount, "triangle count")) {
					return false;
				}
				if (!in.Need(static_cast<uint64_t>(triangleCount) * 20, "triangles")) {
					return false;
				}
				// Sections share the group's index list, each with its own range: sections of 4
				// and 6 triangles get indices 0 to 11 and 12 to 29.
				section.firstIndex = resource.indices.Length();
				section.indexCount = 3 * static_cast<uint32_t>(triangleCount);
				resource.indices.Reallocate(resource.indices.Length() + section.indexCount + 1);
				bool translucent = false;
				if (!zoxMorvaneMXV::ReadSectionTriangles(in, triangleCount, indexBase, resource.vertices, fileVertices,
						resource.indices, width, height, zoxMorvaneMXV::UV_SCALE, largestUsed, translucent)) {
					return false;
				}
				// Both are needed: a vertex whose alpha is not 255 in this section, and bit 0 of
				// the texture group's flags.
				if (translucent && (texGroup.flags & 1)) {
					section.flags |= 1;
				}
			}
			// The next texture group's vertex numbers count from one past the
			// largest this one used (1 when it drew nothing).
			indexBase = largestUsed >= 0 ? static_cast<uint32_t>(largestUsed) + 1 : 1;
		}
		// The total is known only after the last texture group, so the light sums are sized here,
		// one per vertex.
		const uint32_t vertexTotal = resource.vertices.Length();
		for (zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& accum : resource.lightAccum) {
			accum.Init(vertexTotal);
		}
	}
	return true;
}

// Reads one of the group lists, chosen by the member pointer: a block of 16 bytes per group that
// is skipped, then a count and group numbers for each group.
bool ReadGroupList(zoxMorvaneFileCursor& in, zoxStaticArray<levelGroup_s>& groups, zoxStaticArray<uint16_t> levelGroup_s::*list,
	const char* field) {
	const uint32_t groupCount = static_cast<uint32_t>(groups.Length());
	in.NoContext();
	if (!in.Need(16ull * groupCount, field)) {
		return false;
	}
	in.Skip(16ull * groupCount);
	for (uint32_t g = 0; g < groupCount; ++g) {
		in.Context("group %u: ", g);
		if (!in.Need(2, field)) {
			return false;
		}
		const int32_t count = in.S16();
		// A negative count is taken as an empty list, not as damage, and the group's list is left
		// as it was.
		if (count <= 0) {
			continue;
		}
		if (!in.Need(2ull * static_cast<uint32_t>(count), field)) {
			return false;
		}
		zoxStaticArray<uint16_t>& ids = groups[g].*list;
		ids.Init(static_cast<uint64_t>(count));
		for (int32_t i = 0; i < count; ++i) {
			const uint16_t id = in.U16();
			// Checked here because Read later uses these numbers unchecked, as indices into the
			// groups and as bits of the visibility mask.
			if (id >= groupCount) {
				return in.Fail("%s entry %d: group %u is not below the group count %u", field, i, id, groupCount);
			}
			ids[static_cast<uint64_t>(i)] = id;
		}
	}
	return true;
}

// Reads names, boxes and portal shapes. The portals' visibility trees come in a later section, so
// their roots stay unset until ReadTrees.
bool ReadPortals(zoxMorvaneFileCursor& in, mxvContents_s& out) {
	const uint32_t groupCount = static_cast<uint32_t>(out.groups.Length());
	in.NoContext();
	if (!in.Need(2, "group header")) {
		return false;
	}
	in.Skip(2);
	for (uint32_t g = 0; g < groupCount; ++g) {
		levelGroup_s& group = out.groups[g];
		in.Context("group %u: ", g);
		if (!in.ReadName(group.name, "name") || !in.Need(24, "box")) {
			return false;
		}
		group.center = in.Vec3();
		const zoxVec3 half = in.Vec3();
		// The sign is dropped so that the box's lower corner does not end up above its upper one:
		// a half size of -4 gives centre minus 4 to centre plus 4.
		group.halfSize = zoxVec3(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z));
		group.bounds = zoxBound(group.center - group.halfSize, group.center + group.halfSize);
		if (!in.Position(group.center, "centre") || !in.Extent(group.halfSize, "half size")) {
			return false;
		}
		int32_t portalCount;
		// Four bytes is the least a portal can take: a point count and a polygon count, both zero.
		if (!in.ReadCount(portalCount, "portal count") ||
			!in.Need(static_cast<uint64_t>(portalCount) * 4, "portals")) {
			return false;
		}
		group.portals.Init(static_cast<uint64_t>(portalCount));
		for (int32_t p = 0; p < portalCount; ++p) {
			portal_s& portal = group.portals[static_cast<uint64_t>(p)];
			in.Context("group %u, portal %d: ", g, p);
			int32_t pointCount;
			if (!in.ReadCount(pointCount, "point count") ||
				!in.Need(static_cast<uint64_t>(pointCount) * 12, "points")) {
				return false;
			}
			portal.points.Init(static_cast<uint64_t>(pointCount));
			for (int32_t i = 0; i < pointCount; ++i) {
				portal.points[static_cast<uint64_t>(i)] = in.Vec3();
				if (!in.Position(portal.points[static_cast<uint64_t>(i)], zoxMorvaneFieldName("point %d", i))) {
					return false;
				}
			}
			int32_t polyCount;
			// A polygon is 52 bytes: flags 4, plane 16 and 32 of corner coordinates.
			if (!in.ReadCount(polyCount, "polygon count") ||
				!in.Need(static_cast<uint64_t>(polyCount) * 52, "polygons")) {
				return false;
			}
			portal.polys.Init(static_cast<uint64_t>(polyCount));
			for (int32_t i = 0; i < polyCount; ++i) {
				portalPoly_s& poly = portal.polys[static_cast<uint64_t>(i)];
				poly.flags = in.U32();
				poly.plane = in.Plane();
				if (!in.Side(poly.plane, zoxMorvaneFieldName("polygon %d plane", i))) {
					return false;
				}
				for (auto& corner : poly.corners) {
					corner[0] = in.F32();
					corner[1] = in.F32();
					if (!std::isfinite(corner[0]) || !std::isfinite(corner[1])) {
						return in.Fail("polygon %d: corner (%g, %g) is not finite", i, static_cast<double>(corner[0]),
							static_cast<double>(corner[1]));
					}
				}
			}
		}
	}
	return true;
}

// Runs after ReadPortals has handled all groups, since the child nodes are loaded against the
// whole groups array.
bool ReadTrees(zoxMorvaneFileCursor& in, mxvContents_s& out) {
	const uint32_t groupCount = static_cast<uint32_t>(out.groups.Length());
	for (uint32_t g = 0; g < groupCount; ++g) {
		levelGroup_s& group = out.groups[g];
		for (uint64_t p = 0; p < group.portals.Length(); ++p) {
			portal_s& portal = group.portals[p];
			in.Context("group %u, portal %u: ", g, static_cast<uint32_t>(p));
			if (!in.Need(4, "visibility tree")) {
				return false;
			}
			portal.root.group = in.U16();
			// Points back into the group's portal array, which therefore must not be reallocated
			// from here on.
			portal.root.portal = &portal;
			if (portal.root.group >= groupCount) {
				return in.Fail("visibility tree: group %u is not below the group count %u", portal.root.group,
					groupCount);
			}
			const uint16_t childCount = in.U16();
			if (childCount != 0) {
				if (!in.Need(6ull * childCount, "visibility tree")) {
					return false;
				}
				portal.root.children.Init(childCount);
				// The nodes read from a stream of their own over the same bytes. It starts at the
				// cursor's offset, and the cursor is moved to where it stopped; without that the
				// next read would take the child nodes' bytes again. Six bytes per child was only
				// a lower bound.
				zoxBufferStreamDirect stream(const_cast<uint8_t*>(in.Data()), in.Size());
				stream.SetReadOffset(in.Offset());
				for (uint16_t c = 0; c < childCount; ++c) {
					if (!portal.root.children[c].Load(stream, out.groups.Data(), groupCount, portal.root.group)) {
						return in.Fail("visibility tree: child %u is damaged", c);
					}
				}
				in.SetOffset(static_cast<size_t>(stream.ReadOffset()));
			}
			// Rebuilt from the portal's points; a portal without points keeps the default bound.
			portal.bounds = zoxBound();
			for (uint64_t i = 0; i < portal.points.Length(); ++i) {
				portal.bounds.AddPoint(portal.points[i]);
			}
		}
	}
	return true;
}

bool ReadCells(zoxMorvaneFileCursor& in, mxvContents_s& out, const mxvRanges_s& ranges) {
	const uint32_t groupCount = static_cast<uint32_t>(out.groups.Length());
	in.NoContext();
	uint16_t cellFlag;
	if (!in.ReadU16(cellFlag, "cell flag")) {
		return false;
	}
	// Flag 0 means the section ends here: no sizes, grids or colours follow, and the groups keep
	// their default cells.
	if (cellFlag == 0) {
		return true;
	}
	if (!in.Need(4ull * groupCount, "cell sizes")) {
		return false;
	}
	// The sizes of all groups form one block ahead of the grids, hence two loops over the groups.
	for (uint32_t g = 0; g < groupCount; ++g) {
		out.groups[g].cellSize = in.F32();
		// The lighting divides by it (0: the group is not lit by cells).
		in.Context("group %u: ", g);
		if (!in.Extent(out.groups[g].cellSize, "cell size")) {
			return false;
		}
	}
	for (uint32_t g = 0; g < groupCount; ++g) {
		levelGroup_s& group = out.groups[g];
		in.Context("group %u: ", g);
		int32_t cellCount;
		if (!in.ReadCount(cellCount, "cell count")) {
			return false;
		}
		// There is one grid per texture group, so the grid number also serves as the texture group
		// number below.
		if (static_cast<uint64_t>(cellCount) != group.texGroupList.Length()) {
			return in.Fail("cell count %d differs from the texture group count %u", cellCount,
				static_cast<uint32_t>(group.texGroupList.Length()));
		}
		group.cells.Init(static_cast<uint64_t>(cellCount));
		for (int32_t c = 0; c < cellCount; ++c) {
			groupCell_s& cell = group.cells[static_cast<uint64_t>(c)];
			in.Context("group %u, cell grid %d: ", g, c);
			if (!in.Need(20, "cell grid header")) {
				return false;
			}
			cell.origin = in.Vec3();
			cell.numX = in.U16();
			cell.numZ = in.U16();
			cell.numY = in.U16();
			if (!in.Position(cell.origin, "origin")) {
				return false;
			}
			// The grid lists its own texture group's vertices.
			const uint32_t range = ranges.groupStart[g] + static_cast<uint32_t>(c);
			// The range number counts texture groups over the whole level. If group 1 starts at 2,
			// its grid 2 finds entry 4.
			cell.firstVertex = ranges.firstVertices[range];
			const int32_t vertexCount = static_cast<int32_t>(ranges.vertexCounts[range]);
			const int32_t indexCount = in.S16();
			if (indexCount < 0) {
				return in.Fail("vertex index count %d is negative", indexCount);
			}
			if (!in.Need(2ull * static_cast<uint32_t>(indexCount), "vertex indices")) {
				return false;
			}
			cell.vertexIndices.Init(static_cast<uint64_t>(indexCount));
			for (int32_t i = 0; i < indexCount; ++i) {
				const int32_t vertex = in.S16();
				// Numbers are relative to the texture group and are stored that way, so a user of
				// the list has to add firstVertex to reach the group's vertex array.
				if (vertex < 0 || vertex >= vertexCount) {
					return in.Fail("vertex index %d: vertex %d is not among the texture group's %d", i, vertex,
						vertexCount);
				}
				cell.vertexIndices[static_cast<uint64_t>(i)] = vertex;
			}
			// Widened before multiplying: three 16-bit sizes can pass 32 bits. The byte check
			// comes before Init, so a huge grid in a short file fails before memory is taken for
			// it.
			const uint64_t cellTotal = static_cast<uint64_t>(cell.numX) * cell.numY * cell.numZ;
			if (!in.Need(cellTotal * 4, "cell runs")) {
				return false;
			}
			cell.cellVertices.Init(cellTotal);
			// The file runs x fastest, then z, then y, while the array is stored x, then y, then
			// z. With numX 4 and numY 3, the cell x 1, y 2, z 1 goes to (1 * 3 + 2) * 4 + 1 = 21.
			// Swapping these loops would put runs in the wrong cells.
			for (uint32_t y = 0; y < cell.numY; ++y) {
				for (uint32_t z = 0; z < cell.numZ; ++z) {
					for (uint32_t x = 0; x < cell.numX; ++x) {
						groupCell_s::run_s& run = cell.cellVertices[(static_cast<uint64_t>(z) * cell.numY + y) * cell.numX + x];
						run.count = in.S16();
						run.first = in.S16();
						// A run may end exactly at the list's end: with 10 indices, 4 from 6 fits
						// and 4 from 7 does not.
						if (run.count < 0 || run.first < 0 || run.first + run.count > indexCount) {
							return in.Fail("cell (%u, %u, %u): run of %d from %d lies outside the %d vertex indices", x,
								y, z, run.count, run.first, indexCount);
						}
					}
				}
			}
		}
		// Cell colours on the grid of the first cell table.
		in.Context("group %u: ", g);
		const uint64_t colorTotal =
			group.cells.Length() != 0
				? static_cast<uint64_t>(group.cells[0].numX) * group.cells[0].numY * group.cells[0].numZ
				: 0;
		if (!in.Need(colorTotal * 4, "cell colours")) {
			return false;
		}
		group.cellColors.Init(colorTotal);
		// A group without grids, or with a grid that has a zero side, has no colours in the file.
		if (colorTotal == 0) {
			continue;
		}
		const groupCell_s& grid = group.cells[0];
		// Here y does run inside z, unlike the runs above, so the colours arrive in the order they
		// are stored in.
		for (uint32_t z = 0; z < grid.numZ; ++z) {
			for (uint32_t y = 0; y < grid.numY; ++y) {
				for (uint32_t x = 0; x < grid.numX; ++x) {
					// The bytes come as blue, green, red, alpha and are stored inverted: 0 in the
					// file becomes 255. The four reads must stay in this order.
					const uint8_t b = static_cast<uint8_t>(255 - in.U8());
					const uint8_t gr = static_cast<uint8_t>(255 - in.U8());
					const uint8_t r = static_cast<uint8_t>(255 - in.U8());
					const uint8_t a = static_cast<uint8_t>(255 - in.U8());
					zoxColor color(r, gr, b, a);
					// Baked light is stored darkened: its value is brought back up.
					float hue;
					float saturation;
					float value;
					color.RGBToHSV(hue, saturation, value);
					// The fourth root lifts dark values most: 0.0625 becomes 0.5, while 0 and 1
					// stay as they are. Hue and saturation are kept.
					color.HSVToRGB(hue, saturation, std::pow(value, 0.25f));
					group.cellColors[(static_cast<uint64_t>(z) * grid.numY + y) * grid.numX + x] = color;
				}
			}
		}
	}
	return true;
}

bool ReadAnimations(zoxMorvaneFileCursor& in, mxvContents_s& out, const mxvRanges_s& ranges) {
	in.NoContext();
	uint16_t sequenceCount;
	if (!in.ReadU16(sequenceCount, "texture animation sequence count")) {
		return false;
	}
	// Without sequences nothing more is read: the counts per texture group are absent from the
	// file as well.
	if (sequenceCount == 0) {
		return true;
	}
	if (!in.Need(6ull * sequenceCount, "texture animation sequences")) {
		return false;
	}
	out.hasSequences = true;
	out.animSequences.Init(sequenceCount);
	for (uint32_t q = 0; q < sequenceCount; ++q) {
		in.Context("texture animation sequence %u: ", q);
		if (!zoxMorvaneMXV::ReadTextureSequence(in, out.animSequences[q])) {
			return false;
		}
	}
	// Counts texture groups over the whole level, in the order ReadGeometry filled the ranges. It
	// is advanced in the inner loop's header so that a texture group without animations still
	// moves it on.
	uint32_t texGroupNumber = 0;
	for (uint32_t g = 0; g < out.groups.Length(); ++g) {
		levelGroup_s& group = out.groups[g];
		for (uint64_t j = 0; j < group.texGroupList.Length(); ++j, ++texGroupNumber) {
			textureGroup_s& texGroup = group.texGroupList[j];
			in.Context("group %u, texture group %u: ", g, static_cast<uint32_t>(j));
			uint16_t animCount;
			if (!in.ReadU16(animCount, "texture animation count")) {
				return false;
			}
			if (animCount == 0) {
				continue;
			}
			if (!in.Need(6ull * animCount, "texture animations")) {
				return false;
			}
			texGroup.polyAnims.Init(animCount);
			const uint32_t firstVertex = ranges.firstVertices[texGroupNumber];
			const uint32_t vertexCount = ranges.vertexCounts[texGroupNumber];
			for (uint32_t a = 0; a < animCount; ++a) {
				zoxMorvanePolyAnim& anim = texGroup.polyAnims[a];
				in.Context("group %u, texture group %u, texture animation %u: ", g, static_cast<uint32_t>(j), a);
				zoxMorvaneMXV::textureAnimRecord_s record;
				if (!zoxMorvaneMXV::ReadTextureAnimation(in, sequenceCount, vertexCount, "texture group", record)) {
					return false;
				}
				anim.m_dwSequence = record.sequence;
				anim.m_dwNumFrames = record.frameCount;
				// Swap hands the arrays over; the record is a new one for each animation, so
				// nothing is carried to the next.
				anim.m_vertexIndices.Swap(record.vertexIndices);
				anim.m_frameCoords.Swap(record.frameCoords);
				// Starting values for an animation no assignment names. ReadAssignments overwrites
				// the state and the trigger mod for those it binds.
				anim.m_dwState = 1;
				anim.m_fTimer = 0.0f;
				anim.m_fDelay = 0.0f;
				anim.m_iPosition = 0;
				anim.m_dwFrame = 0;
				anim.m_iTriggerMod = -1;
				anim.m_dwFirstVertex = firstVertex;
				anim.m_dwTextureGroup = 0;
				// Null marks the animation as not yet assigned, which ReadAssignments tests.
				anim.m_pAnimSequences = nullptr;
			}
		}
	}
	return true;
}

// Binds animations to the sequence table and sets their starting state. The table is kept by
// pointer, so it must outlive the animations.
bool ReadAssignments(zoxMorvaneFileCursor& in, mxvContents_s& out, const zoxStaticArray<zoxArray<uint16_t>>* sequenceTable) {
	in.NoContext();
	uint16_t flag;
	if (!in.ReadU16(flag, "texture animation assignment flag")) {
		return false;
	}
	if (flag == 0) {
		return true;
	}
	uint16_t count;
	// An assignment is five 16-bit fields, ten bytes.
	if (!in.ReadU16(count, "texture animation assignment count") ||
		!in.Need(10ull * count, "texture animation assignments")) {
		return false;
	}
	out.hasAssignments = true;
	out.animations.Reallocate(count + 1u);
	const uint32_t groupCount = static_cast<uint32_t>(out.groups.Length());
	for (uint32_t k = 0; k < count; ++k) {
		in.Context("texture animation assignment %u: ", k);
		textureAnimRef_s ref;
		ref.group = in.U16();
		ref.textureGroup = in.U16();
		ref.animation = in.U16();
		ref.initialState = in.U16();
		const int16_t triggerMod = in.S16();
		if (ref.group >= groupCount) {
			return in.Fail("group %u is not below the group count %u", ref.group, groupCount);
		}
		levelGroup_s& group = out.groups[ref.group];
		if (ref.textureGroup >= group.texGroupList.Length()) {
			return in.Fail("texture group %u is not below the group's %u", ref.textureGroup,
				static_cast<uint32_t>(group.texGroupList.Length()));
		}
		textureGroup_s& texGroup = group.texGroupList[ref.textureGroup];
		if (ref.animation >= texGroup.polyAnims.Length()) {
			return in.Fail("animation %u is not below the texture group's %u", ref.animation,
				static_cast<uint32_t>(texGroup.polyAnims.Length()));
		}
		zoxMorvanePolyAnim& anim = texGroup.polyAnims[ref.animation];
		// A set pointer means an earlier assignment took this animation; a second one would
		// silently replace its state and trigger mod, so it counts as damage.
		if (anim.m_pAnimSequences) {
			return in.Fail("animation %u of group %u, texture group %u is assigned twice", ref.animation, ref.group,
				ref.textureGroup);
		}
		anim.m_dwState = ref.initialState;
		anim.m_iTriggerMod = triggerMod;
		anim.m_pAnimSequences = sequenceTable;
		anim.m_dwTextureGroup = ref.textureGroup;
		out.animations.Add(ref);
	}
	return true;
}

}

// Returns the colour of the counter's old value and advances it. The first call gives (0, 0, 0);
// the second has 104681, whose low three bytes are 233, 152 and 1. Alpha is 64 throughout.
zoxColor zoxMorvaneMXV::NextDebugColor() {
	uint32_t value = s_colorCounter.load(std::memory_order_relaxed);
	uint32_t next;
	do {
		next = value + 104681u;
		// The sum may wrap round; 0 and the largest value are replaced by the step itself. When
		// another thread got in first, the failed exchange reloads value and the next one is
		// worked out afresh.
		if (next == 0 || next == 0xFFFFFFFFu) {
			next = 104681u;
		}
	} while (!s_colorCounter.compare_exchange_weak(value, next, std::memory_order_relaxed));
	return zoxColor(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
		64);
}

// Names, start positions and animation references are appended, so out should come in empty.
// MXV_INCOMPATIBLE is returned before any field is checked and without a message set here, so the
// caller words that case. The textures argument may be null.
mxvResult_e zoxMorvaneMXV::Read(const uint8_t* data, size_t size, const char* path, const zoxStr& levelName,
	zoxMorvaneMXVTextures* textures, const zoxStaticArray<zoxArray<uint16_t>>* sequenceTable, mxvContents_s& out,
	zoxStr& error) {
	zoxMorvaneFileCursor in(data, size, path, error);
	// The size test must come first: it covers both the comparison of the tag and the version read
	// after it.
	if (size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		return MXV_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return MXV_INCOMPATIBLE;
	}
	// Textures.
	int32_t textureCount;
	if (!in.ReadCount(textureCount, "texture count")) {
		return MXV_DAMAGED;
	}
	for (int32_t t = 0; t < textureCount; ++t) {
		in.Context("texture %d: ", t);
		zoxStr name;
		if (!in.ReadName(name, "name")) {
			return MXV_DAMAGED;
		}
		out.textureNames.Add(name);
	}
	in.NoContext();
	int32_t groupCount;
	// Each group has at least a two-byte texture group count, so a count the file cannot hold is
	// refused before the groups are allocated.
	if (!in.ReadCount(groupCount, "group count") || !in.Need(2ull * static_cast<uint32_t>(groupCount), "groups")) {
		return MXV_DAMAGED;
	}
	// Sized once for the whole parse. Portals, tree nodes and visibleGroupPtrs refer into this
	// storage, so it must not be reallocated afterwards.
	out.groups.Init(static_cast<uint64_t>(groupCount));
	mxvRanges_s ranges;
	if (!ReadGeometry(in, path, levelName, textures, out.textureNames, out, ranges) || !ReadPortals(in, out) ||
		!ReadTrees(in, out)) {
		return MXV_DAMAGED;
	}
	const uint32_t groups = static_cast<uint32_t>(groupCount);
	if (!ReadGroupList(in, out.groups, &levelGroup_s::connectedGroups, "connected groups") ||
		!ReadGroupList(in, out.groups, &levelGroup_s::visibleGroups, "visible groups") ||
		!ReadGroupList(in, out.groups, &levelGroup_s::auxGroups, "aux groups")) {
		return MXV_DAMAGED;
	}
	in.NoContext();
	// A full square table of floats, one row per group: 3 groups take 36 bytes.
	if (!in.Need(4ull * groups * groups, "sound distances")) {
		return MXV_DAMAGED;
	}
	for (uint32_t g = 0; g < groups; ++g) {
		zoxStaticArray<float>& distances = out.groups[g].soundDistances;
		distances.Init(groups);
		for (uint32_t h = 0; h < groups; ++h) {
			distances[h] = in.F32();
			// Any distance, however far (unreachable rooms are very far), but a distance.
			if (!std::isfinite(distances[h]) || distances[h] < 0.0f) {
				in.Fail("sound distance from group %u to group %u: %g is not a distance", g, h,
					static_cast<double>(distances[h]));
				return MXV_DAMAGED;
			}
		}
	}
	// Visibility masks: the group itself and every group it lists as visible.
	for (uint32_t g = 0; g < groups; ++g) {
		levelGroup_s& group = out.groups[g];
		group.visibilityMask.Allocate(groups);
		group.visibilityMask.Set(g);
		for (uint64_t i = 0; i < group.visibleGroups.Length(); ++i) {
			group.visibilityMask.Set(group.visibleGroups[i]);
		}
	}
	if (!ReadCells(in, out, ranges)) {
		return MXV_DAMAGED;
	}
	for (uint32_t g = 0; g < groups; ++g) {
		levelGroup_s& group = out.groups[g];
		group.visibleGroupPtrs.Init(group.visibleGroups.Length());
		for (uint64_t i = 0; i < group.visibleGroups.Length(); ++i) {
			// The same groups as visibleGroups, as direct pointers. The numbers were range-checked
			// in ReadGroupList.
			group.visibleGroupPtrs[i] = &out.groups[group.visibleGroups[i]];
		}
	}
	// Start positions.
	in.NoContext();
	uint16_t startCount;
	// A start position is 40 bytes: three vectors of 12 and two 16-bit numbers.
	if (!in.ReadU16(startCount, "start position count") || !in.Need(40ull * startCount, "start positions")) {
		return MXV_DAMAGED;
	}
	out.startPositions.Reallocate(startCount + 1u);
	for (uint32_t s = 0; s < startCount; ++s) {
		levelStartPos_s start;
		start.origin = in.Vec3();
		start.forward = in.Vec3();
		start.up = in.Vec3();
		start.group = in.U16();
		start.spare = in.U16();
		in.Context("start position %u: ", s);
		if (start.group >= groups) {
			in.Fail("group %u is not below the group count %u", start.group, groups);
			return MXV_DAMAGED;
		}
		// A bike starts there, turned by them: each needs a length.
		if (!in.Position(start.origin, "origin") || !in.Direction(start.forward, "forward") ||
			!in.Direction(start.up, "up")) {
			return MXV_DAMAGED;
		}
		for (const zoxVec3* axis : {&start.forward, &start.up}) {
			// The squared length is compared, so the limit is a length of one millionth: (0, 0,
			// 1e-7) squares to 1e-14 and is refused.
			if (axis->x * axis->x + axis->y * axis->y + axis->z * axis->z < 1e-12f) {
				in.Fail("%s (%g, %g, %g) has no length", axis == &start.forward ? "forward" : "up",
					static_cast<double>(axis->x), static_cast<double>(axis->y), static_cast<double>(axis->z));
				return MXV_DAMAGED;
			}
		}
		out.startPositions.Add(start);
	}
	// Up vectors.
	uint16_t upFlag;
	if (!in.ReadU16(upFlag, "up vector flag") || (upFlag != 0 && !in.Need(12ull * groups, "up vectors"))) {
		return MXV_DAMAGED;
	}
	for (uint32_t g = 0; g < groups; ++g) {
		// Flag 0 means the file has no vectors and the groups get positive z as up. With the flag
		// set there is one vector for each group.
		out.groups[g].upVector = upFlag != 0 ? in.Vec3() : zoxVec3(0.0f, 0.0f, 1.0f);
		in.Context("group %u: ", g);
		if (!in.Direction(out.groups[g].upVector, "up vector")) {
			return MXV_DAMAGED;
		}
	}
	if (!ReadAnimations(in, out, ranges)) {
		return MXV_DAMAGED;
	}
	in.NoContext();
	uint16_t colorFlag;
	if (!in.ReadU16(colorFlag, "group colour flag") || (colorFlag != 0 && !in.Need(4ull * groups, "group colours"))) {
		return MXV_DAMAGED;
	}
	for (uint32_t g = 0; g < groups; ++g) {
		out.groups[g].groupColor = colorFlag != 0 ? in.ColorBGRA() : zoxColor::black;
	}
	// Must follow ReadAnimations: an assignment names an animation by its index in a texture
	// group, and is refused if that is not there.
	if (!ReadAssignments(in, out, sequenceTable)) {
		return MXV_DAMAGED;
	}
	return MXV_OK;
}

// Appends the section's indices and gives the vertices their normals. largestUsed and translucent
// are only ever raised, never reset, so the caller sets their start values and can carry
// largestUsed over several sections.
bool zoxMorvaneMXV::ReadSectionTriangles(zoxMorvaneFileCursor& in, int32_t triangleCount, uint32_t indexBase,
	zoxArray<mxVtx_s>& vertices, const zoxArray<mxVtx_s>& fileVertices, zoxArray<uint16_t>& indices, int32_t width,
	int32_t height, float uvScale, int32_t& largestUsed, bool& translucent) {
	const uint32_t vertexTotal = vertices.Length();
	for (int32_t t = 0; t < triangleCount; ++t) {
		// A triangle is 20 bytes: three corners, two skipped bytes and the normal. The base turns
		// file numbers into positions in the group's vertex array, so the limit tested is all
		// vertices read for the group so far, not just this texture group's.
		const uint32_t a = in.U16() + indexBase;
		const uint32_t b = in.U16() + indexBase;
		const uint32_t c = in.U16() + indexBase;
		in.Skip(2);
		const zoxVec3 normal = in.Vec3();
		if (a >= vertexTotal || b >= vertexTotal || c >= vertexTotal) {
			return in.Fail("triangle %d: a corner lies beyond the %u vertices read", t, vertexTotal);
		}
		// Every corner takes it, and the lighting turns it.
		if (!zoxMorvaneFieldCheck::IsDirection(normal)) {
			return in.Direction(normal, zoxMorvaneFieldName("triangle %d normal", t));
		}
		// The corners are written in reverse, so a file triangle 0, 1, 2 becomes 2, 1, 0 and its
		// winding is turned round. FixGeometryUV gets them in the same order.
		indices.Add(static_cast<uint16_t>(c));
		indices.Add(static_cast<uint16_t>(b));
		indices.Add(static_cast<uint16_t>(a));
		for (const uint32_t corner : {a, b, c}) {
			mxVtx_s& vertex = vertices[corner];
			// Normals are set, not averaged: a vertex shared by several triangles keeps that of
			// the last one read.
			vertex.nx = normal.x;
			vertex.ny = normal.y;
			vertex.nz = normal.z;
			translucent = translucent || vertex.color.a != 255;
			const int32_t used = static_cast<int32_t>(corner);
			largestUsed = used > largestUsed ? used : largestUsed;
		}
		FixGeometryUV(vertices, fileVertices, static_cast<int>(c), static_cast<int>(b), static_cast<int>(a), width,
			height, uvScale);
	}
	return true;
}

bool zoxMorvaneMXV::ReadTextureSequence(zoxMorvaneFileCursor& in, zoxArray<uint16_t>& sequence) {
	if (!in.Need(6, "sequence header")) {
		return false;
	}
	// The sequence's own length follows four skipped bytes and may be 0, which leaves the sequence
	// empty.
	in.Skip(4);
	const uint16_t words = in.U16();
	if (!in.Need(2ull * words, "sequence words")) {
		return false;
	}
	sequence.Reallocate(words + 1u);
	for (uint32_t w = 0; w < words; ++w) {
		sequence.Add(in.U16());
	}
	return true;
}

// The vertex limit and the owner's name come from the caller, so the reader is not tied to texture
// groups; owner is only used in the message.
bool zoxMorvaneMXV::ReadTextureAnimation(zoxMorvaneFileCursor& in, uint32_t sequenceCount, uint64_t vertexLimit,
	const char* owner, textureAnimRecord_s& out) {
	if (!in.Need(6, "texture animation header")) {
		return false;
	}
	out.sequence = in.U16();
	out.frameCount = in.U16();
	const uint16_t vertexCount = in.U16();
	if (out.sequence >= sequenceCount) {
		return in.Fail("sequence %u is not below the sequence count %u", out.sequence, sequenceCount);
	}
	if (!in.Need(2ull * vertexCount, "vertex indices")) {
		return false;
	}
	out.vertexIndices.Init(vertexCount);
	for (uint32_t v = 0; v < vertexCount; ++v) {
		const uint16_t vertex = in.U16();
		if (vertex >= vertexLimit) {
			return in.Fail("vertex index %u: vertex %u lies beyond the %s's %llu", v, vertex, owner,
				static_cast<unsigned long long>(vertexLimit));
		}
		out.vertexIndices[v] = vertex;
	}
	// Two floats per vertex per frame: 3 frames of 4 vertices make 24 floats, 96 bytes. The
	// product is worked out in 64 bits, as two 16-bit counts doubled can pass 32.
	const uint64_t coords = 2ull * out.frameCount * vertexCount;
	if (!in.Need(coords * 4, "frame coordinates")) {
		return false;
	}
	out.frameCoords.Init(coords);
	for (uint64_t c = 0; c < coords; ++c) {
		out.frameCoords[c] = in.F32();
		if (!std::isfinite(out.frameCoords[c])) {
			return in.Finite(out.frameCoords[c],
				zoxMorvaneFieldName("frame coordinate %llu", static_cast<unsigned long long>(c)));
		}
	}
	return true;
}
