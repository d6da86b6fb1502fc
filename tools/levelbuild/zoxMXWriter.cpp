/*
 * Turns an in-memory model into the bytes of a version 2 model file, and adds flat panels to such
 * a model. WriteMX walks the records front to back, with counts ahead of the items they count, so
 * the order of its statements is the layout of the file. AddPanel fills a list and one of its
 * sections together, which keeps the triangles' corners pointing at vertices of that same list.
 */
#include "zoxMXWriter.h"

#include "zoxByteWriter.h"

#include <cstring>

namespace levelbuild {

std::vector<uint8_t> WriteMX(const mxModel& model) {
	std::vector<uint8_t> bytes = {'Q', 'M', 'L', 'D'};
	byteWriter out(bytes);
	out.U32(2);
	// Counts are narrowed to 16 bits without a check, so the caller keeps them in range: 32768
	// textures would be written as -32768.
	out.S16(static_cast<int16_t>(model.textures.size()));
	for (const std::string& name : model.textures) {
		out.Name(name);
	}
	out.S16(static_cast<int16_t>(model.groups.size()));
	for (const mxGroup& group : model.groups) {
		out.S16(static_cast<int16_t>(group.lists.size()));
		for (const mxList& list : group.lists) {
			out.U16(0);
			out.S16(list.renderFlags);
			out.S16(static_cast<int16_t>(list.vertices.size()));
			for (const mxvVertex& vertex : list.vertices) {
				out.Vec3(vertex.position);
				out.Zeros(4);
				out.BGRA(vertex.color);
				out.Zeros(4);
				out.F32(vertex.u);
				out.F32(vertex.v);
			}
			out.S16(static_cast<int16_t>(list.sections.size()));
			for (const mxSection& section : list.sections) {
				out.Zeros(6);
				out.S16(section.texture);
				out.S16(static_cast<int16_t>(section.triangles.size()));
				for (const mxvTriangle& triangle : section.triangles) {
					out.U16(triangle.a);
					out.U16(triangle.b);
					out.U16(triangle.c);
					out.Zeros(2);
					out.Vec3(triangle.normal);
				}
			}
		}
	}
	// A forced frameTag without frames writes tag 2 and then a count of 0. This branch leaves out
	// the sequences and texture animations even when the model has them.
	if (!model.frames.empty() || model.frameTag) {
		out.U16(2);
		out.U16(static_cast<uint16_t>(model.frames.size()));
		for (const mxFrame& frame : model.frames) {
			for (const std::vector<mxFrameRecord>& records : frame.sections) {
				out.S16(static_cast<int16_t>(records.size()));
				for (const mxFrameRecord& record : records) {
					out.Vec3(record.position);
					out.BGRA(record.color);
					out.Zeros(4);
					out.F32(record.u);
					out.F32(record.v);
					out.U32(record.flags);
				}
			}
		}
	} else {
		out.U16(0);
		out.U16(static_cast<uint16_t>(model.sequences.size()));
		if (!model.sequences.empty()) {
			for (const std::vector<uint16_t>& sequence : model.sequences) {
				out.Zeros(4);
				out.U16(static_cast<uint16_t>(sequence.size()));
				for (const uint16_t word : sequence) {
					out.U16(word);
				}
			}
			// A second walk over the same groups and lists, in the order their geometry was
			// written: the bytes name no list, so position alone ties animations to theirs.
			for (const mxGroup& group : model.groups) {
				for (const mxList& list : group.lists) {
					out.U16(static_cast<uint16_t>(list.animations.size()));
					for (const mxvPolyAnim& anim : list.animations) {
						out.Zeros(32);
						out.U16(anim.sequence);
						out.U16(anim.frames);
						out.U16(static_cast<uint16_t>(anim.vertices.size()));
						for (const uint16_t index : anim.vertices) {
							out.U16(index);
						}
						for (const float coord : anim.coords) {
							out.F32(coord);
						}
					}
				}
			}
		}
	}
	out.U16(model.effects ? 1 : 0);
	if (model.effects) {
		out.U16(static_cast<uint16_t>(model.firePoints.size()));
		for (const mxFirePoint& point : model.firePoints) {
			// Tested on the frames alone: with frameTag set but no frames, the tag is left out.
			if (!model.frames.empty()) {
				out.U16(point.tag);
			}
			out.U16(point.id);
			out.Vec3(point.position);
			out.Vec3(point.direction);
			out.Vec3(point.up);
		}
		out.U16(static_cast<uint16_t>(model.spotEffects.size()));
		for (const mxSpotEffect& fx : model.spotEffects) {
			out.U16(fx.type);
			out.Vec3(fx.position);
			out.Vec3(fx.direction);
			out.Vec3(fx.up);
			out.F32(fx.startDelay);
			out.F32(fx.onTime);
			out.F32(fx.offTime);
			out.U16(fx.primaryWeapon);
			out.U16(fx.secondaryWeapon);
			out.BGRA(fx.color);
			out.Name(fx.sound);
			out.F32(fx.volume);
			out.F32(fx.pitch);
		}
	}
	return bytes;
}

void AddPanel(mxList& list, mxSection& section, float x, float z, float y, float size, mxvColor color) {
	// Taken before the corners are added: a list already holding 4 vertices gives base 4 and the
	// triangles 4,5,6 and 4,6,7.
	const uint16_t base = static_cast<uint16_t>(list.vertices.size());
	const float corners[4][4] = {{x, z, 0, 0}, {x + size, z, 1, 0}, {x + size, z + size, 1, 1}, {x, z + size, 0, 1}};
	for (const auto& corner : corners) {
		mxvVertex vertex;
		vertex.position = {corner[0], y, corner[1]};
		vertex.color = color;
		vertex.u = corner[2];
		vertex.v = corner[3];
		list.vertices.push_back(vertex);
	}
	mxvTriangle first;
	first.a = base;
	first.b = static_cast<uint16_t>(base + 1);
	first.c = static_cast<uint16_t>(base + 2);
	first.normal = {0.0f, 1.0f, 0.0f};
	// The copy keeps corner a and the upward normal, so the two halves meet along the diagonal
	// from base to base + 2.
	mxvTriangle second = first;
	second.b = static_cast<uint16_t>(base + 2);
	second.c = static_cast<uint16_t>(base + 3);
	section.triangles.push_back(first);
	section.triangles.push_back(second);
}

}
