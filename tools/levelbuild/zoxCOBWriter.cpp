/*
 * Turns a componented model into bytes: header, model names, then the root component, which
 * recurses depth first through its children. cobOut adds the nested records to byteWriter, so
 * everything goes into one vector in call order. No part stores its size in bytes, so the next one
 * can be found only by reading the current one through.
 */
#include "zoxCOBWriter.h"

#include "zoxByteWriter.h"

#include <cstring>

namespace levelbuild {

namespace {

class cobOut : public byteWriter {
public:
	explicit cobOut(std::vector<uint8_t>& out) : byteWriter(out) {}

	void Track(const cobTrack& track) {
		U16(track.type);
		F32(track.start);
		F32(track.duration);
		switch (track.type) {
		case 0:
			Vec3(track.offset);
			U16(track.translateFlag);
			break;
		case 1:
			Vec3(track.axis);
			Vec3(track.pivot);
			F32(track.degrees);
			U16(track.localAxis);
			break;
		case 3:
			U16(track.property);
			if (track.property == 1) {
				Name(track.sound);
			} else {
				U16(track.value);
			}
			break;
		default:
			break;
		}
	}

	void Zone(const cobZone& zone) {
		U16(zone.type);
		U16(zone.flag);
		F32(zone.damage);
		Vec3(zone.centre);
		Vec3(zone.halfSize);
		// Other types end here, without even a side count.
		if (zone.type != 1 && zone.type != 2) {
			return;
		}
		// A forced count replaces only this number; all the sides are still written after it.
		S16(zone.sideCount.value_or(static_cast<int16_t>(zone.sides.size())));
		for (const cobSide& side : zone.sides) {
			for (float value : side.plane) {
				F32(value);
			}
			U16(side.flag);
			F32(side.damage);
		}
	}

	void Component(const cobComponent& component) {
		S16(component.model);
		S16(static_cast<int16_t>(component.tracks.size()));
		for (const cobTrack& track : component.tracks) {
			Track(track);
		}
		S16(static_cast<int16_t>(component.zones.size()));
		for (const cobZone& zone : component.zones) {
			Zone(zone);
		}
		// Each child is written whole, its own descendants included, before its next sibling.
		S16(static_cast<int16_t>(component.children.size()));
		for (const cobComponent& child : component.children) {
			Component(child);
		}
	}

};

}

std::vector<uint8_t> WriteCOB(const cobModel& model) {
	std::vector<uint8_t> bytes;
	cobOut out(bytes);
	for (char c : model.magic) {
		out.U8(static_cast<uint8_t>(c));
	}
	out.U32(model.version);
	out.S16(model.modelCount.value_or(static_cast<int16_t>(model.models.size())));
	for (const std::string& name : model.models) {
		out.Name(name);
	}
	out.Component(model.root);
	return bytes;
}

}
