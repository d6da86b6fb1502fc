/*
 * Turns the geometry records into one run of bytes, step by step in a fixed order. WriteMXV writes
 * the short steps itself and hands the longer ones to helpers, all appending through one
 * mxvByteWriter to the same result. Step names and offsets are kept beside the bytes and never
 * written into them, so a step's place in the file follows only from the lengths of those before
 * it. Rooms, texture groups and openings come up again in later steps without their counts, so
 * each pass must walk them in the same order.
 */
#include "zoxMXVWriter.h"

#include "zoxByteWriter.h"

#include <cstring>

namespace levelbuild {

namespace {

// The geometry file's writer remembers where each step begins.
class mxvByteWriter : public byteWriter {
public:
	explicit mxvByteWriter(mxvBytes& out) : byteWriter(out.bytes), m_out(out) {}

	// Records the current length as the step's start, so it has to be called before the step's
	// first byte.
	void Step(const char* name) { m_out.steps.emplace_back(name, m_out.bytes.size()); }
	// Keeps the low 16 bits: 40000 is stored as -25536.
	void Count(size_t value) { S16(static_cast<int16_t>(value)); }
	// Parent first, then each child with its whole subtree; the child count is what marks where a
	// subtree ends. A leaf writes a count of 0.
	void Tree(const mxvTreeNode& node) {
		U16(node.portal);
		U16(node.group);
		U16(static_cast<uint16_t>(node.children.size()));
		for (const mxvTreeNode& child : node.children) {
			Tree(child);
		}
	}

private:
	mxvBytes& m_out;
};

// The member pointer picks which of a room's lists is written, so all three share one layout.
void GroupList(mxvByteWriter& out, const mxvFile& file, std::vector<uint16_t> mxvGroup::*list) {
	// One block of 16 zero bytes per room stands ahead of all the lists: 3 rooms give 48 bytes,
	// then three counted lists.
	out.Zeros(16 * file.groups.size());
	for (const mxvGroup& group : file.groups) {
		const std::vector<uint16_t>& ids = group.*list;
		out.Count(ids.size());
		for (const uint16_t id : ids) {
			out.U16(id);
		}
	}
}

// Each room's texture groups: vertices, then sections of triangles.
void WriteGeometry(mxvByteWriter& out, const mxvFile& file) {
	for (const mxvGroup& group : file.groups) {
		out.Count(group.textureGroups.size());
		for (const mxvTextureGroup& texGroup : group.textureGroups) {
			out.U16(0);
			out.S16(texGroup.flags);
			out.Count(texGroup.vertices.size());
			for (const mxvVertex& vertex : texGroup.vertices) {
				out.Vec3(vertex.position);
				out.U32(0);
				out.BGRA(vertex.color);
				out.U32(0);
				out.F32(vertex.u);
				out.F32(vertex.v);
			}
			out.Count(texGroup.sections.size());
			for (const mxvSection& section : texGroup.sections) {
				out.Zeros(6);
				out.S16(section.texture);
				out.Count(section.triangles.size());
				for (const mxvTriangle& triangle : section.triangles) {
					// Corners go out in the order given; any reversal for the reader is up to
					// whoever fills the records.
					out.U16(triangle.a);
					out.U16(triangle.b);
					out.U16(triangle.c);
					out.U16(0);
					out.Vec3(triangle.normal);
				}
			}
		}
	}
}

// The count word, then each room's name, box and openings.
void WritePortals(mxvByteWriter& out, const mxvFile& file) {
	// Stays 0 however many rooms follow; their number was written in the groups step.
	out.U16(0);
	for (const mxvGroup& group : file.groups) {
		out.Name(group.name);
		out.Vec3(group.center);
		out.Vec3(group.halfSize);
		out.Count(group.portals.size());
		for (const mxvPortal& portal : group.portals) {
			out.Count(portal.points.size());
			for (const mxvVec3& point : portal.points) {
				out.Vec3(point);
			}
			out.Count(portal.polys.size());
			for (const mxvPortalPoly& poly : portal.polys) {
				out.U32(poly.flags);
				for (const float value : poly.plane) {
					out.F32(value);
				}
				for (const float value : poly.corners) {
					out.F32(value);
				}
			}
		}
	}
}

// The flag, then each room's cell size, cells and cell colours.
void WriteCells(mxvByteWriter& out, const mxvFile& file) {
	out.U16(file.hasCells ? 1 : 0);
	if (file.hasCells) {
		// Sizes for all rooms come before the first room's cells, and every room gets the same
		// one.
		for (size_t g = 0; g < file.groups.size(); ++g) {
			out.F32(file.cellSize);
		}
		for (const mxvGroup& group : file.groups) {
			out.Count(group.cells.size());
			for (const mxvCell& cell : group.cells) {
				out.Vec3(cell.origin);
				out.U16(cell.countX);
				out.U16(cell.countY);
				out.U16(cell.countZ);
				out.Count(cell.vertexIndices.size());
				for (const int16_t index : cell.vertexIndices) {
					out.S16(index);
				}
				// No count is written for the runs, so their number must match the three counts
				// above: 2 x 1 x 3 cells need 12 values, two per cell.
				for (const int16_t value : cell.runs) {
					out.S16(value);
				}
			}
			// The colours also go out without a count, after all of the room's cells.
			for (const mxvColor& color : group.cellColors) {
				// Each channel is stored as 255 minus its value, blue first: r 255, g 128, b 0, a
				// 255 becomes 255, 127, 0, 0.
				out.U8(static_cast<uint8_t>(255 - color.b));
				out.U8(static_cast<uint8_t>(255 - color.g));
				out.U8(static_cast<uint8_t>(255 - color.r));
				out.U8(static_cast<uint8_t>(255 - color.a));
			}
		}
	}
}

// The sequences, then each texture group's animations.
void WriteTextureAnimations(mxvByteWriter& out, const mxvFile& file) {
	out.U16(static_cast<uint16_t>(file.sequences.size()));
	// Without sequences the step is a single zero word, and animations held by texture groups are
	// left out too.
	if (!file.sequences.empty()) {
		for (const std::vector<uint16_t>& sequence : file.sequences) {
			out.U32(0);
			out.U16(static_cast<uint16_t>(sequence.size()));
			for (const uint16_t word : sequence) {
				out.U16(word);
			}
		}
		for (const mxvGroup& group : file.groups) {
			for (const mxvTextureGroup& texGroup : group.textureGroups) {
				out.U16(static_cast<uint16_t>(texGroup.animations.size()));
				for (const mxvPolyAnim& anim : texGroup.animations) {
					out.U16(anim.sequence);
					out.U16(anim.frames);
					out.U16(static_cast<uint16_t>(anim.vertices.size()));
					for (const uint16_t vertex : anim.vertices) {
						out.U16(vertex);
					}
					// Only the vertices are counted; 3 frames of 4 vertices must bring 24 floats,
					// or what follows is read from the wrong place.
					for (const float coord : anim.coords) {
						out.F32(coord);
					}
				}
			}
		}
	}
}

}

mxvBytes WriteMXV(const mxvFile& file) {
	mxvBytes result;
	mxvByteWriter out(result);
	out.Step("header");
	out.U8('Q');
	out.U8('M');
	out.U8('L');
	out.U8('D');
	out.U32(3);
	out.Step("textures");
	out.Count(file.textures.size());
	for (const std::string& name : file.textures) {
		out.Name(name);
	}
	out.Step("groups");
	out.Count(file.groups.size());
	out.Step("geometry");
	WriteGeometry(out, file);
	out.Step("portals");
	WritePortals(out, file);
	out.Step("visibility trees");
	// The openings' destinations and trees are kept apart from their shapes, matched only by
	// order, so this walk must mirror the one in WritePortals.
	for (const mxvGroup& group : file.groups) {
		for (const mxvPortal& portal : group.portals) {
			out.U16(portal.destination);
			out.U16(static_cast<uint16_t>(portal.children.size()));
			for (const mxvTreeNode& child : portal.children) {
				out.Tree(child);
			}
		}
	}
	out.Step("group lists");
	GroupList(out, file, &mxvGroup::connected);
	GroupList(out, file, &mxvGroup::visible);
	GroupList(out, file, &mxvGroup::aux);
	out.Step("sound distances");
	for (const mxvGroup& group : file.groups) {
		for (size_t h = 0; h < file.groups.size(); ++h) {
			// Makes a full square table, 9 floats for 3 rooms: a short list is filled up with 0
			// and a longer one is cut.
			out.F32(h < group.soundDistances.size() ? group.soundDistances[h] : 0.0f);
		}
	}
	out.Step("cells");
	WriteCells(out, file);
	out.Step("start positions");
	out.U16(static_cast<uint16_t>(file.starts.size()));
	for (const mxvStart& start : file.starts) {
		out.Vec3(start.origin);
		out.Vec3(start.forward);
		out.Vec3(start.up);
		out.U16(start.group);
		out.U16(0);
	}
	out.Step("up vectors");
	// An optional step still writes its flag word when absent, so the steps after it stay in
	// place.
	out.U16(file.hasUpVectors ? 1 : 0);
	if (file.hasUpVectors) {
		for (const mxvGroup& group : file.groups) {
			out.Vec3(group.up);
		}
	}
	out.Step("texture animations");
	WriteTextureAnimations(out, file);
	out.Step("group colours");
	out.U16(file.hasGroupColors ? 1 : 0);
	if (file.hasGroupColors) {
		for (const mxvGroup& group : file.groups) {
			out.BGRA(group.color);
		}
	}
	out.Step("animation assignments");
	out.U16(file.hasAssignments ? 1 : 0);
	if (file.hasAssignments) {
		// Written even for an empty list once the flag is set, so a present step with no records
		// is possible.
		out.U16(static_cast<uint16_t>(file.assignments.size()));
		for (const mxvAssignment& record : file.assignments) {
			out.U16(record.group);
			out.U16(record.textureGroup);
			out.U16(record.animation);
			out.U16(record.initialState);
			out.S16(record.triggerMod);
		}
	}
	// Marks the total length, which gives the last real step an end as well.
	out.Step("end");
	return result;
}

}
