// The componented model in a save: the whole pose state of the tree, its
// tracks and zones, and its models by name with their own saved state. The
// reader reads exactly what the writer wrote, in the same order; a damaged
// record answers false with the reader's warning and stops there.
#include "core/zoxArchive.h"
#include "framework/zoxStack.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxSaveRecords.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

#include <cstring>

namespace {

using component_t = zoxMorvaneComponent;

// The name an empty model slot is saved under, followed by a 4-byte 0.
constexpr const char* EMPTY_SLOT = "-";

using zoxSaveRecords::AddBool;
using zoxSaveRecords::AddList;
using zoxSaveRecords::NextBool;
using zoxSaveRecords::NextList;

// A null from the archive answers false and leaves value as it was, so a warning that prints value
// afterwards shows its earlier content.
bool NextString(zoxArchive& archive, zoxStr& value) {
	const char* text = archive.NextString();
	if (!text) {
		return false;
	}
	value = text;
	return true;
}

// A count written as a 32-bit value, read byte by byte, low byte first.
bool NextCount(zoxArchive& archive, uint32_t& count) {
	// A chunk longer than four bytes passes and only its first four count; a shorter one fails and
	// leaves count alone. Bytes 05 01 00 00 give 5 + 256 = 261.
	int size = 0;
	const unsigned char* chunk = archive.NextChunk(&size);
	if (!chunk || size < 4) {
		return false;
	}
	count = static_cast<uint32_t>(chunk[0]) | static_cast<uint32_t>(chunk[1]) << 8 |
		static_cast<uint32_t>(chunk[2]) << 16 | static_cast<uint32_t>(chunk[3]) << 24;
	return true;
}

// Deeper trees are refused: reading recurses once per level.
constexpr int32_t MAX_TREE_DEPTH = 256;
// Component records open at the moment, one per level. The component reader raises and lowers it;
// as one counter serves every read, it holds only while saves are read on a single thread.
int32_t s_depth = 0;

// Opens the record's nested archive.
bool OpenRecord(zoxArchive& archive, zoxArchive& nested) {
	// Any status but ARCHIVE_OK counts as a missing record. The readers call this first in their
	// conditions, so nothing is asked of a nested archive that did not open.
	return archive.OpenNextChunk(nested) == ARCHIVE_OK;
}

}

// Records ---------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, component_t::matrixState_s& state) {
	// The fields go into an archive of their own, which joins the parent as one chunk, so a record
	// takes one step in the parent however many fields it has. The records below follow the same
	// pattern.
	zoxArchive nested;
	nested.Init();
	nested.AddValue(state.world);
	nested.AddValue(state.inverse);
	nested.AddValue(state.origin);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::matrixState_s& state, zoxArchive& archive) {
	zoxArchive nested;
	// The chain stops at the first field that fails. Fields read before it keep their new values,
	// so after a false the state is part old and part saved.
	return OpenRecord(archive, nested) && nested.NextValue(state.world) && nested.NextValue(state.inverse) &&
		nested.NextValue(state.origin);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobAnimTranslate_t& translate) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(translate.offset);
	// A bool goes through AddBool and must come back through NextBool, not NextValue; that pair
	// settles how it is stored.
	AddBool(nested, translate.flag);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobAnimTranslate_t& translate, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(translate.offset) && NextBool(nested, translate.flag);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobAnimRotate_t& rotate) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(rotate.axis);
	nested.AddValue(rotate.pivot);
	nested.AddValue(rotate.angle);
	AddBool(nested, rotate.localAxis);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobAnimRotate_t& rotate, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(rotate.axis) && nested.NextValue(rotate.pivot) &&
		nested.NextValue(rotate.angle) && NextBool(nested, rotate.localAxis);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobMorph_t& morph) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(morph.number);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobMorph_t& morph, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(morph.number);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobAnimProperty_t& property) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(property.property);
	nested.AddValue(property.value);
	nested.AddValue(property.soundId);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobAnimProperty_t& property, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(property.property) && nested.NextValue(property.value) &&
		nested.NextValue(property.soundId);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobAnimTrans_t& track) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(track.type);
	nested.AddValue(track.start);
	nested.AddValue(track.duration);
	// All four kinds, whichever the type uses.
	nested <<= track.translate;
	nested <<= track.rotate;
	nested <<= track.morph;
	nested <<= track.property;
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobAnimTrans_t& track, zoxArchive& archive) {
	zoxArchive nested;
	// The type is read but chooses nothing here: the writer put all four parts in, so all four are
	// read back. Leaving out the morph, say, would hand its record to the property reader.
	return OpenRecord(archive, nested) && nested.NextValue(track.type) && nested.NextValue(track.start) &&
		nested.NextValue(track.duration) && (track.translate >>= nested) && (track.rotate >>= nested) &&
		(track.morph >>= nested) && (track.property >>= nested);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobZoneSide_t& side) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(side.plane);
	AddBool(nested, side.flag);
	AddBool(nested, side.valid);
	nested.AddValue(side.damage);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobZoneSide_t& side, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(side.plane) && NextBool(nested, side.flag) &&
		NextBool(nested, side.valid) && nested.NextValue(side.damage);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobZoneInfo_t& info) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(info.bounds);
	AddList(nested, info.sides);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobZoneInfo_t& info, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(info.bounds) && NextList(nested, info.sides);
}

zoxArchive& operator<<=(zoxArchive& archive, component_t::cobZone_t& zone) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(zone.type);
	AddBool(nested, zone.flag);
	nested.AddValue(zone.damage);
	nested <<= zone.info;
	nested.AddValue(zone.color);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(component_t::cobZone_t& zone, zoxArchive& archive) {
	zoxArchive nested;
	return OpenRecord(archive, nested) && nested.NextValue(zone.type) && NextBool(nested, zone.flag) &&
		nested.NextValue(zone.damage) && (zone.info >>= nested) && nested.NextValue(zone.color);
}

// The component -----------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponent& component) {
	// Writing recurses through m_children, so each child's record lies inside its parent's and the
	// whole tree is one chunk for the object. The back pointer m_pCOBOwner is not written, as an
	// address means nothing in a later run; the object's reader sets it again.
	zoxArchive nested;
	nested.Init();
	AddList(nested, component.m_children);
	AddList(nested, component.m_tracks);
	AddList(nested, component.m_zones);
	nested.AddValue(component.m_flags);
	nested.AddValue(component.m_modelIndex);
	nested.AddValue(component.m_localMatrix);
	nested.AddValue(component.m_prevDrawMatrix);
	nested <<= component.m_state;
	nested <<= component.m_prevState;
	nested <<= component.m_prevState2;
	nested.AddValue(component.m_rotation);
	nested.AddValue(component.m_fTime);
	nested.AddValue(component.m_fPrevTime);
	nested.AddValue(component.m_vSpare0);
	nested.AddValue(component.m_vSpareForward);
	nested.AddValue(component.m_vSpareUp);
	nested.AddValue(component.m_vSpare1);
	nested.AddValue(component.m_vSpareUp2);
	nested.AddValue(component.m_dwSpare0);
	AddBool(nested, component.m_bManualRotation);
	nested.AddValue(component.m_completedMorph);
	nested.AddValue(component.m_currentMorph);
	nested.AddValue(component.m_fMorphFraction);
	nested.AddValue(component.m_axis);
	nested.AddValue(component.m_pivot);
	// The angle goes in twice; both chunks come back into it.
	nested.AddValue(component.m_fAngle);
	nested.AddValue(component.m_fAngle);
	nested.AddValue(component.m_dwSpare1);
	nested.AddValue(component.m_index);
	nested.AddValue(component.m_fLastMorphFraction);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneComponent& component, zoxArchive& archive) {
	zoxArchive nested;
	// With the root at level 0, s_depth equals the level of the component being read: level 255
	// still passes and level 256 is refused, which fails the whole tree. The test comes before the
	// guard below, so a refused component does not touch the count.
	if (!OpenRecord(archive, nested) || s_depth >= MAX_TREE_DEPTH) {
		return false;
	}
	// Holds this level's count until the function returns, by whichever return, so that a damaged
	// record cannot leave s_depth raised and shrink the depth allowed to the next load.
	struct depth_t {
		depth_t() { ++s_depth; }
		~depth_t() { --s_depth; }
	} depth;
	// New children are built in place before they read, so that they
	// register their interpolants at their final address.
	if (!NextList(nested, component.m_children) || !NextList(nested, component.m_tracks) ||
		!NextList(nested, component.m_zones, [](component_t::cobZone_t& zone) { zone.color = zoxColor::Random(); })) {
		return false;
	}
	// Operands of && are evaluated left to right, so this chain is the layout of the record. A
	// field added here needs its twin at the same place in the writer; otherwise the reads after
	// it take the wrong chunks.
	return nested.NextValue(component.m_flags) && nested.NextValue(component.m_modelIndex) &&
		nested.NextValue(component.m_localMatrix) && nested.NextValue(component.m_prevDrawMatrix) &&
		(component.m_state >>= nested) && (component.m_prevState >>= nested) && (component.m_prevState2 >>= nested) &&
		nested.NextValue(component.m_rotation) && nested.NextValue(component.m_fTime) &&
		nested.NextValue(component.m_fPrevTime) && nested.NextValue(component.m_vSpare0) &&
		nested.NextValue(component.m_vSpareForward) && nested.NextValue(component.m_vSpareUp) &&
		nested.NextValue(component.m_vSpare1) && nested.NextValue(component.m_vSpareUp2) &&
		nested.NextValue(component.m_dwSpare0) && NextBool(nested, component.m_bManualRotation) &&
		nested.NextValue(component.m_completedMorph) && nested.NextValue(component.m_currentMorph) &&
		nested.NextValue(component.m_fMorphFraction) && nested.NextValue(component.m_axis) &&
		nested.NextValue(component.m_pivot) && nested.NextValue(component.m_fAngle) &&
		nested.NextValue(component.m_fAngle) && nested.NextValue(component.m_dwSpare1) &&
		nested.NextValue(component.m_index) && nested.NextValue(component.m_fLastMorphFraction);
}

// The componented object ----------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneComponentedObject& object) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(object.m_fTotalTime);
	nested.AddValue(object.m_fMidTime);
	nested <<= object.m_pOwner;
	nested <<= object.m_root;
	nested.AddValue(object.m_matrix);
	AddBool(nested, object.m_bHasZones);
	nested.AddValue(object.m_componentCount);
	nested.AddString(object.m_fileName.c_str());
	nested.AddString(object.m_modelPath.c_str());
	nested.AddValue(static_cast<uint32_t>(object.m_models.Length()));
	for (uint64_t m = 0; m < object.m_models.Length(); ++m) {
		// Empty slots are written too, because components name their model by slot number: with
		// slots a, empty, c, a component showing model 2 must still find c after loading.
		zoxMorvaneMXRenderResource* model = object.m_models[m].Get();
		if (model) {
			// The name goes ahead of the state, as the reader needs it to create the resource that
			// then reads that state.
			nested.AddString(model->m_fileName.c_str());
			nested <<= *model;
		} else {
			nested.AddString(EMPTY_SLOT);
			nested.AddValue(uint32_t{0});
		}
	}
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneComponentedObject& object, zoxArchive& archive) {
	zoxArchive nested;
	if (!OpenRecord(archive, nested)) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject: the saved model is missing\n");
		return false;
	}
	const bool head = nested.NextValue(object.m_fTotalTime) && nested.NextValue(object.m_fMidTime) &&
		(object.m_pOwner >>= nested);
	// head is tested first, so the tree is not read after a failed time or owner; both cases share
	// the one warning. The root reads all its descendants within this call.
	if (!head || !(object.m_root >>= nested)) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject: the saved component tree is damaged\n");
		return false;
	}
	uint32_t count = 0;
	if (!nested.NextValue(object.m_matrix) || !NextBool(nested, object.m_bHasZones) ||
		!nested.NextValue(object.m_componentCount) || !NextString(nested, object.m_fileName) ||
		!NextString(nested, object.m_modelPath) || !NextCount(nested, count)) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject: the saved model %s is damaged\n", object.m_fileName.c_str());
		return false;
	}
	// Every slot takes at least two chunks: a count past what the record
	// holds cannot be honest.
	if (count > static_cast<uint32_t>(nested.GetBlockCount())) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject: the saved model %s claims %u models\n",
			object.m_fileName.c_str(), count);
		return false;
	}
	// The count has been held against the record's blocks by now, so a damaged one does not size
	// the array: 4000000000 models claimed by a record of 40 blocks stop above.
	object.m_models.Init(count);
	for (uint32_t m = 0; m < count; ++m) {
		const char* name = nested.NextString();
		if (!name) {
			zoxPlatform::Warn("zoxMorvaneComponentedObject: saved model slot %u of %s has no name\n", m,
				object.m_fileName.c_str());
			return false;
		}
		if (std::strcmp(name, EMPTY_SLOT) == 0) {
			uint32_t nullModel = 1;
			if (!nested.NextValue(nullModel) || nullModel != 0) {
				zoxPlatform::Warn("zoxMorvaneComponentedObject: saved model slot %u of %s is empty but not followed "
								  "by 0 (nullModel == 0)\n",
					m, object.m_fileName.c_str());
				return false;
			}
			// The slot stays without a model while m moves on, so the models after it keep their
			// numbers.
			continue;
		}
		// A saved name is outside data: it stays a relative path inside the
		// game's folders, so a save cannot have a file read from elsewhere.
		if (name[0] == '/' || name[0] == '\\' || std::strstr(name, "..") != nullptr || std::strchr(name, ':')) {
			// The tests look at characters only and resolve no path: a colon anywhere refuses a
			// drive letter, and two dots are refused even inside a name, as in a..b.
			zoxPlatform::Warn("zoxMorvaneComponentedObject: saved model slot %u of %s names %s, outside the game's "
							  "folders\n",
				m, object.m_fileName.c_str(), name);
			return false;
		}
		object.m_models[m] = new zoxMorvaneMXRenderResource(name);
		object.m_models[m]->GameThreadInit();
		// The model's own record needs its file read: the main thread reads it now.
		if (zoxRender::cCommands) {
			// This has to fall between GameThreadInit, which hands the resource to the main
			// thread, and the read of its state below. Without a command list the step is left out
			// and the read goes ahead.
			zoxRender::cCommands->FlushCommands();
		}
		if (!(*object.m_models[m] >>= nested)) {
			zoxPlatform::Warn("zoxMorvaneComponentedObject: the saved state of model %s is damaged\n", name);
			return false;
		}
	}

	// Every component of the tree belongs to this object, breadth first, and
	// shows none of its models or one of its slots: drawing indexes the
	// slots with it.
	static zoxStack<zoxMorvaneComponent*> pComponents(128);
	// Being static, the stack still holds the last walk's pointers until this Reset, and two loads
	// must not run the walk at once.
	pComponents.Reset();
	pComponents.Set(&object.m_root);
	// The stack serves as a queue: Length is read again on each pass and grows as children are
	// added. A root with children A and B, A having child C, is visited root, A, B, C. The
	// pointers stay good because no child list changes during the walk.
	for (uint32_t i = 0; i < pComponents.Length(); ++i) {
		zoxMorvaneComponent* component = pComponents[i];
		// With 3 slots the values -1 to 2 pass; with none, only -1. The count is cast to signed
		// because an unsigned comparison would turn -1 into 4294967295 and refuse a component that
		// shows no model.
		if (component->m_modelIndex < -1 || component->m_modelIndex >= static_cast<int32_t>(count)) {
			zoxPlatform::Warn("zoxMorvaneComponentedObject: saved component %u of %s shows model %d of %u\n", i,
				object.m_fileName.c_str(), component->m_modelIndex, count);
			return false;
		}
		component->m_pCOBOwner = &object;
		for (uint64_t c = 0; c < component->m_children.Length(); ++c) {
			pComponents.Set(&component->m_children[c]);
		}
	}
	return true;
}
