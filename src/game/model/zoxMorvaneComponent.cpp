/*
 * Builds a component and its subtree from a record already read, copying tracks, zones and
 * children into arrays sized once. The owning object must be set first: it supplies the numbering
 * counter and holds the model list that the model lookup goes through. Construction and
 * destruction tie two interpolants to this object's own fields and release them.
 */
#include "game/model/zoxMorvaneComponent.h"

#include "framework/zoxAssert.h"
#include "game/model/zoxMorvaneCOBFile.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"

zoxMorvaneComponent::zoxMorvaneComponent() {
	m_rotationInterp.Register(&m_rotation);
	m_originInterp.Register(&m_state.origin);
}

zoxMorvaneComponent::~zoxMorvaneComponent() {
	m_rotationInterp.Unregister();
	m_originInterp.Unregister();
}

zoxMorvaneMXRenderResource* zoxMorvaneComponent::Model() const {
	if (m_modelIndex < 0 || m_pCOBOwner == nullptr ||
		static_cast<uint64_t>(m_modelIndex) >= m_pCOBOwner->m_models.Length()) {
		return nullptr;
	}
	return m_pCOBOwner->m_models[static_cast<uint64_t>(m_modelIndex)].Get();
}

bool zoxMorvaneComponent::LoadFromFile(const cobFileComponent_s& record) {
	zoxAssert(m_pCOBOwner);
	if (m_pCOBOwner == nullptr) {
		return false;
	}
	// Taken before the children load, so numbers run parent first: under a root numbered 0, the
	// first child gets 1, that child's only child 2 and the second child 3.
	m_index = m_pCOBOwner->m_componentCount++;
	m_modelIndex = record.modelIndex;
	if (!record.tracks.empty()) {
		m_tracks.Init(record.tracks.size());
		for (uint64_t t = 0; t < record.tracks.size(); ++t) {
			cobAnimTrans_t& track = m_tracks[t];
			track = record.tracks[t];
			// soundNames runs parallel to tracks, so a sound track needs an entry at its own
			// index, even an empty one.
			if (track.type == cobAnimTrans_t::TYPE_PROPERTY &&
				track.property.property == cobAnimProperty_t::PROPERTY_SOUND && !record.soundNames[t].IsEmpty()) {
				track.property.soundId = zoxMorvaneGame::SFX().GetTypeIDForSfxFile(
					zoxStr::Format("sounds/shaders/%s.zsnd", record.soundNames[t].c_str()));
			}
		}
	}
	if (!record.zones.empty()) {
		m_zones.Init(record.zones.size());
		for (uint64_t z = 0; z < record.zones.size(); ++z) {
			const cobFileZone_s& read = record.zones[z];
			cobZone_t& zone = m_zones[z];
			zone.color = zoxColor::Random();
			zone.type = read.type;
			zone.flag = read.flag;
			zone.damage = read.damage;
			zone.info.bounds = read.bounds;
			zone.info.sides.Init(read.sides.size());
			for (uint64_t s = 0; s < read.sides.size(); ++s) {
				zone.info.sides[s] = read.sides[s];
			}
		}
	}
	if (!record.children.empty()) {
		m_children.Init(record.children.size());
		for (uint64_t c = 0; c < record.children.size(); ++c) {
			// Must come first: the child's load fails without an owner and draws its number from
			// the same counter.
			m_children[c].m_pCOBOwner = m_pCOBOwner;
			if (!m_children[c].LoadFromFile(record.children[c])) {
				return false;
			}
		}
	}
	return true;
}
