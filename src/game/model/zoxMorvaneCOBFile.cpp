/*
 * Reads a componented model file from memory: a header, the model names, then a tree of components
 * with their tracks, zones and children. cobCursor takes the fields in file order and checks them,
 * while cobReader walks the tree depth first and gathers the animation times over all of it. A
 * failed check returns false up through the recursion and ends the read as COB_DAMAGED. A bad
 * model index or a side distance that is not a number only adds a warning. Values are checked in
 * file units first and then turned into engine axes and ticks.
 */
#include "game/model/zoxMorvaneCOBFile.h"

#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/framework/zoxMorvaneGame.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Smallest records, so that a count is checked against the bytes left before
// anything is allocated for it.
constexpr uint64_t MIN_TRACK_BYTES = 10;
// Type 2, flag 2, damage 4, centre 12 and half size 12 bytes.
constexpr uint64_t MIN_ZONE_BYTES = 32;
// The model index and the counts of tracks, zones and children, 2 bytes each, with all counts 0.
constexpr uint64_t MIN_COMPONENT_BYTES = 8;
// Four plane floats make 16 bytes, the flag 2 and the damage 4.
constexpr uint64_t SIDE_BYTES = 22;

using trackRecord_t = zoxMorvaneComponent::cobAnimTrans_t;
using sideRecord_t = zoxMorvaneComponent::cobZoneSide_t;

// The model files' cursor with the componented file's own counts; its
// vectors are converted to engine axes by the reader, not on the way in.
class cobCursor : public zoxMorvaneFileCursor {
public:
	using zoxMorvaneFileCursor::zoxMorvaneFileCursor;

	// Does not check the bytes left; callers do so with Need first. Separate statements fix the
	// order x, y, z, which the arguments of one constructor call would not.
	zoxVec3 FileVec3() {
		const float x = F32();
		const float y = F32();
		const float z = F32();
		return zoxVec3(x, y, z);
	}
	bool ReadS16(int16_t& value, const char* field) {
		if (!Need(2, field)) {
			return false;
		}
		value = S16();
		return true;
	}
	// A count of 0 or below (the top bit set) is none; a count whose smallest
	// records cannot fit in the rest of the file is refused.
	bool ReadCount(uint32_t& count, uint64_t recordBytes, const char* field) {
		int16_t value = 0;
		if (!ReadS16(value, field)) {
			return false;
		}
		count = value > 0 ? static_cast<uint32_t>(value) : 0u;
		// The count is at most 32767 and the product is 64 bits wide, so it cannot overflow: 100
		// sides ask for 2200 bytes.
		return Need(count * recordBytes, field);
	}
};

zoxVec3 ToEngine(const zoxVec3& point) {
	return zoxMorvaneGame::ConvertToZoxMatrix().TransformPoint(point);
}

// As ToEngine, exactly: the values are tested before the turn, which
// spreads a value that is not a number over every axis.
zoxVec3 Exchanged(const zoxVec3& point) {
	// (1, 2, 3) gives (1, 3, 2).
	return zoxVec3(point.x, point.z, point.y);
}

// Damage per second, either way (a zone may heal).
constexpr float MAX_DAMAGE = 1000000.0f;

// Serves one file: the cursor and the output are held by reference and must outlive it.
class cobReader {
public:
	cobReader(cobCursor& cursor, cobFileContents_s& out, uint32_t modelCount)
		: m_cursor(cursor), m_out(out), m_dwModelCount(modelCount) {}

	// Reads one component and, by recursion, its children. The number is taken before the children
	// are read, so the root is 0 and a parent comes before its children. The depth is checked
	// before any field is read, which bounds the recursion; a depth of exactly MAX_DEPTH still
	// passes.
	bool Component(cobFileComponent_s& component, uint32_t depth) {
		const uint32_t number = m_out.componentCount++;
		m_cursor.Context("component %u: ", number);
		if (depth > zoxMorvaneCOBFile::MAX_DEPTH) {
			return m_cursor.Fail("nested deeper than %u components", zoxMorvaneCOBFile::MAX_DEPTH);
		}
		if (!m_cursor.ReadS16(component.modelIndex, "model index")) {
			return false;
		}
		// -1 means no model and passes without a warning. With 3 models, 0 to 2 are kept, while 3
		// or -2 is warned about and becomes -1.
		if (component.modelIndex < -1 || (component.modelIndex >= 0 &&
			static_cast<uint32_t>(component.modelIndex) >= m_dwModelCount)) {
			Warn("component %u: model index %d names none of the %u models; it shows none", number,
				component.modelIndex, m_dwModelCount);
			component.modelIndex = -1;
		}
		if (!Tracks(component, number) || !Zones(component, number)) {
			return false;
		}
		// Tracks and Zones leave the context on their last record, so it is set back for errors in
		// the child count.
		m_cursor.Context("component %u: ", number);
		uint32_t children = 0;
		if (!m_cursor.ReadCount(children, MIN_COMPONENT_BYTES, "child count")) {
			return false;
		}
		component.children.resize(children);
		for (cobFileComponent_s& child : component.children) {
			if (!Component(child, depth + 1)) {
				return false;
			}
		}
		return true;
	}

private:
	bool Tracks(cobFileComponent_s& component, uint32_t number) {
		uint32_t count = 0;
		if (!m_cursor.ReadCount(count, MIN_TRACK_BYTES, "track count")) {
			return false;
		}
		component.tracks.assign(count, trackRecord_t{});
		// Runs parallel to the tracks; a name stays empty unless its track is a sound property.
		component.soundNames.assign(count, zoxStr());
		int16_t morphs = 0;
		for (uint32_t t = 0; t < count; ++t) {
			m_cursor.Context("component %u: track %u: ", number, t);
			trackRecord_t& track = component.tracks[t];
			// Covers the type, start and duration read below, 2 + 4 + 4 bytes.
			if (!m_cursor.Need(MIN_TRACK_BYTES, "header")) {
				return false;
			}
			track.type = m_cursor.U16();
			const float start = m_cursor.F32();
			const float duration = m_cursor.F32();
			// The model's animation runs on the sum of them, forward from its
			// rest pose: a track begins at 0 or later and lasts 0 or more, as
			// the model tool writes it.
			if (!m_cursor.Seconds(start, "start") || !m_cursor.Seconds(duration, "duration") ||
				!m_cursor.Within(start, 0.0f, zoxMorvaneFieldCheck::MAX_SECONDS, "start") ||
				!m_cursor.Within(duration, 0.0f, zoxMorvaneFieldCheck::MAX_SECONDS, "duration")) {
				return false;
			}
			// The latest end over all components, not a sum: tracks from 0 to 2 s and from 1 to
			// 1.5 s give 2 s.
			if (start + duration > m_fTotalSeconds) {
				m_fTotalSeconds = start + duration;
			}
			track.start = start * zoxMorvaneCOBFile::TICKS_PER_SECOND;
			track.duration = duration * zoxMorvaneCOBFile::TICKS_PER_SECOND;
			switch (track.type) {
			case trackRecord_t::TYPE_TRANSLATE: {
				// An offset of 12 bytes and a flag of 2.
				if (!m_cursor.Need(14, "translate")) {
					return false;
				}
				const zoxVec3 offset = m_cursor.FileVec3();
				if (!m_cursor.Direction(Exchanged(offset), "offset")) {
					return false;
				}
				track.translate.offset = ToEngine(offset);
				track.translate.flag = m_cursor.U16() != 0;
				break;
			}
			case trackRecord_t::TYPE_ROTATE: {
				// Axis 12, pivot 12, angle 4 and flag 2 bytes; the flag is read only after the
				// checks.
				if (!m_cursor.Need(30, "rotate")) {
					return false;
				}
				const zoxVec3 axis = m_cursor.FileVec3();
				const zoxVec3 pivot = m_cursor.FileVec3();
				const float degrees = m_cursor.F32();
				if (!m_cursor.Direction(Exchanged(axis), "axis") || !m_cursor.Position(Exchanged(pivot), "pivot") ||
					!m_cursor.Finite(degrees, "angle")) {
					return false;
				}
				track.rotate.axis = ToEngine(axis);
				// Stored negated: a file pivot of (1, 2, 3) becomes (-1, -3, -2) in engine axes.
				track.rotate.pivot = ToEngine(zoxVec3(-pivot.x, -pivot.y, -pivot.z));
				track.rotate.angle = degrees * zoxMorvaneCOBFile::RADIANS_PER_DEGREE;
				track.rotate.localAxis = m_cursor.U16() != 0;
				break;
			}
			case trackRecord_t::TYPE_MORPH:
				// The file gives no number: morph tracks count from 1 in file order, afresh for
				// each component.
				track.morph.number = ++morphs;
				break;
			case trackRecord_t::TYPE_PROPERTY:
				if (!m_cursor.ReadU16(track.property.property, "property")) {
					return false;
				}
				// A sound property is followed by a name where the others have a 16-bit value, so
				// the branch decides how many bytes are taken.
				if (track.property.property == zoxMorvaneComponent::cobAnimProperty_t::PROPERTY_SOUND) {
					if (!m_cursor.ReadName(component.soundNames[t], "sound name")) {
						return false;
					}
					track.property.value = 0xFFFF;
				} else {
					if (!m_cursor.ReadU16(track.property.value, "property value")) {
						return false;
					}
					if (track.property.property == zoxMorvaneComponent::cobAnimProperty_t::PROPERTY_STATE &&
						track.property.value == zoxMorvaneComponent::STATE_MIDPOINT) {
						// The last one read wins, not the latest in time: starts of 3 s and then 1
						// s leave 1 s.
						m_fMidSeconds = start;
					}
				}
				break;
			// Another type is taken to have nothing after its header, and the next track is read
			// from there.
			default:
				break;
			}
		}
		return true;
	}

	bool Zones(cobFileComponent_s& component, uint32_t number) {
		m_cursor.Context("component %u: ", number);
		uint32_t count = 0;
		if (!m_cursor.ReadCount(count, MIN_ZONE_BYTES, "zone count")) {
			return false;
		}
		if (count > 0) {
			m_out.hasZones = true;
		}
		component.zones.resize(count);
		for (uint32_t z = 0; z < count; ++z) {
			m_cursor.Context("component %u: zone %u: ", number, z);
			cobFileZone_s& zone = component.zones[z];
			if (!m_cursor.Need(MIN_ZONE_BYTES, "header")) {
				return false;
			}
			zone.type = m_cursor.U16();
			zone.flag = m_cursor.U16() != 0;
			const float damage = m_cursor.F32();
			const zoxVec3 fileCentre = m_cursor.FileVec3();
			zoxVec3 half = m_cursor.FileVec3();
			// Ticks deal the damage; ray casts and pushes test the box.
			if (!m_cursor.Within(damage, -MAX_DAMAGE, MAX_DAMAGE, "damage") ||
				!m_cursor.Position(Exchanged(fileCentre), "centre") || !m_cursor.Extent(Exchanged(half), "half size")) {
				return false;
			}
			zone.damage = damage / zoxMorvaneCOBFile::TICKS_PER_SECOND;
			const zoxVec3 centre = ToEngine(fileCentre);
			zoxMorvaneGame::ConvertHalfSizeToZox(half);
			// Such a zone keeps its type, flag and damage but gets no bounds, and no side count is
			// read for it.
			if (zone.type > zoxMorvaneComponent::cobZone_t::TYPE_HULL) {
				continue;
			}
			zone.bounds = zoxBound(centre - half, centre + half);
			// A sphere has no side count in the file; reading one would take bytes of the next
			// record.
			if (zone.type == zoxMorvaneComponent::cobZone_t::TYPE_SPHERE) {
				continue;
			}
			uint32_t sides = 0;
			// Also makes sure of the bytes for every side, so the loop reads them without further
			// Need calls.
			if (!m_cursor.ReadCount(sides, SIDE_BYTES, "side count")) {
				return false;
			}
			zone.sides.assign(sides, sideRecord_t{});
			for (uint32_t s = 0; s < sides; ++s) {
				sideRecord_t& side = zone.sides[s];
				const float a = m_cursor.F32();
				const float b = m_cursor.F32();
				const float c = m_cursor.F32();
				const float d = m_cursor.F32();
				// Still in file axes. The check below gets b and c exchanged, as Exchanged does
				// for points, and the plane is turned only once it has passed.
				side.plane = zoxPlane(a, b, c, d);
				side.flag = m_cursor.U16() != 0;
				const float sideDamage = m_cursor.F32();
				// Only a distance that is not a number clears this. The side stays in the list,
				// and its damage is still checked and stored.
				side.valid = !std::isnan(d);
				if (!side.valid) {
					Warn("component %u: zone %u: side %u distance %g; the zone goes without the side", number, z, s,
						static_cast<double>(d));
				}
				// A distance that is not a number marks a side the zone goes without.
				if ((side.valid && !m_cursor.Side(zoxPlane(a, c, b, d), zoxMorvaneFieldName("side %u", s))) ||
					!m_cursor.Within(sideDamage, -MAX_DAMAGE, MAX_DAMAGE, zoxMorvaneFieldName("side %u damage", s))) {
					return false;
				}
				side.damage = sideDamage / zoxMorvaneCOBFile::TICKS_PER_SECOND;
				if (side.valid) {
					side.plane = side.plane * zoxMorvaneGame::ConvertToZoxMatrix();
				}
			}
		}
		return true;
	}

	// The attribute counts the hidden this as argument 1, so the format is 2. Text beyond 159
	// characters is cut; the path is added afterwards.
	void Warn(const char* format, ...) __attribute__((format(printf, 2, 3))) {
		char text[160];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_out.warnings.push_back(zoxStr::Format("%s: %s", m_cursor.Path(), text));
	}

public:
	// The latest track end and the last midpoint start, in seconds.
	float TotalSeconds() const { return m_fTotalSeconds; }
	float MidSeconds() const { return m_fMidSeconds; }

private:
	float m_fTotalSeconds = 0.0f;
	float m_fMidSeconds = 0.0f;
	cobCursor& m_cursor;
	cobFileContents_s& m_out;
	uint32_t m_dwModelCount;
};

}

// Both outputs are reset first, so nothing of an earlier read remains. After COB_DAMAGED, out may
// hold the part read so far.
cobResult_e zoxMorvaneCOBFile::Read(const uint8_t* data, size_t size, const char* path, cobFileContents_s& out,
	zoxStr& error) {
	out = cobFileContents_s();
	error = zoxStr();
	cobCursor cursor(data, size, path, error);
	if (!cursor.Need(8, "header")) {
		return COB_DAMAGED;
	}
	// A braced list is evaluated from left to right, so the bytes are taken in file order.
	const uint8_t magic[4] = {cursor.U8(), cursor.U8(), cursor.U8(), cursor.U8()};
	const uint32_t version = cursor.U32();
	if (std::memcmp(magic, "QMLD", 4) != 0 || version != VERSION) {
		return COB_INCOMPATIBLE;
	}
	uint32_t models = 0;
	// Each name is taken to need at least one byte, which bounds the resize below by the file's
	// size.
	if (!cursor.ReadCount(models, 1, "model count")) {
		return COB_DAMAGED;
	}
	out.modelNames.resize(models);
	for (uint32_t m = 0; m < models; ++m) {
		cursor.Context("model %u: ", m);
		if (!cursor.ReadName(out.modelNames[m], "name")) {
			return COB_DAMAGED;
		}
	}
	cobReader reader(cursor, out, models);
	if (!reader.Component(out.root, 0)) {
		return COB_DAMAGED;
	}
	// Seconds become ticks here. A file of 4 s without a midpoint gets its middle at 2 s, one with
	// a midpoint at 1 s gets 1 s.
	out.totalTime = reader.TotalSeconds() * TICKS_PER_SECOND;
	// A state-1 track at 0 counts as none.
	out.midTime = reader.MidSeconds() > 0.0f ? reader.MidSeconds() * TICKS_PER_SECOND : out.totalTime * 0.5f;
	return COB_OK;
}
