// The scenery object's base: spawn with its model, bounds, pushing, the
// object to defend, saves.
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/framework/zoxMorvaneObjectView.h"

#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "geometry/zoxSphere.h"
#include "math/zoxMath.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

// Implements what the scenery kinds share. Spawn copies the level's record into the object, loads
// the model, then takes the bounds and group links from it; a restored object finds its record
// again in InitTransientData through m_index. In play the animated kinds call PoseModel, which
// updates the model and, when its time moved, has PushMoveObjects shove what it meets. Touches and
// shots arrive at ChangeState, and the kinds use Activates and the resolved trigger mods to decide
// what follows.
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObject, zoxMorvaneObject)

const float zoxMorvaneBGObject::fDifficultyScale[4] = {30.0f, 24.0f, 23.0f, 22.0f};

namespace {

}

zoxMorvaneBGObject::zoxMorvaneBGObject() = default;

// The model goes first, then the object base.
zoxMorvaneBGObject::~zoxMorvaneBGObject() {
	// Dropping every object at once ignores references: the level must not
	// keep one to an object that is gone, nor its slot.
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level && level->m_pDefendBGObject == this) {
		level->m_pDefendBGObject = nullptr;
	}
	zoxMorvaneLevel::ForgetSlottedObject(this);
}

// Life ----------------------------------------------------------------------------

void zoxMorvaneBGObject::Spawn() {
	zoxMorvaneObject::Spawn();
	zoxAssert(m_pBGOInfo && "m_pBGOInfo");
	// Without a record only the base part of the spawn happens: no model, bounds or group links.
	if (!m_pBGOInfo) {
		return;
	}
	const bgObjectInfo_t& info = *m_pBGOInfo;
	m_dwGroup = info.group;
	m_vOrigin = info.origin;
	// Scenery neither levels itself nor has a hull; the shield stays as it starts.
	m_fHull = 0.0f;
	m_fAutoLevelCorrection = 0.0f;
	m_fAutoLevelRate = 0.0f;
	// The slot in the level's scenery lists; a save writes this number, and InitTransientData
	// finds the record by it.
	m_index = info.index;
	SetRotation(info.forward.ToRotationFromUpVector(info.up));

	// A model that does not load leaves the object empty: it draws and blocks nothing.
	m_cCOB.LoadFromFile(info.fileName, zoxStr::Format("%smodels/", info.levelPath.c_str()), this);
	// Needs the loaded model and the origin set above, so it cannot move ahead of the load.
	UpdateBoundingBox();
	LinkGroup();

	for (uint32_t m = 0; m < m_cCOB.m_models.Length(); ++m) {
		zoxMorvaneMXRenderResource* model = m_cCOB.m_models[m].Get();
		if (!model) {
			continue;
		}
		model->m_renderFlags |= zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;
		// The effects read the loaded model: main-thread work while commands record.
		if (zoxTaggedMemory::IsShuttingDown() || !zoxRender::cCommands) {
			model->InitSpotFx();
		} else {
			// The command holds the model through a pointer object of its own, not the raw
			// pointer, because it runs later, when Remove may already have emptied m_models.
			zoxRender::cCommands->AddCommand([held = zoxMorvaneMXRenderResourcePtr(model)] { held->InitSpotFx(); });
		}
	}
}

void zoxMorvaneBGObject::Remove() {
	// The model's references, then the object's reference to itself.
	m_cCOB.m_models.Empty();
	m_cCOB.m_pOwner = nullptr;
	zoxMorvaneObject::Remove();
}

// Serialize writes neither the record pointer nor the level's slot, so a restored object rebuilds
// both from m_index here, before the base's part and before the kinds resolve their trigger mods
// from the record.
void zoxMorvaneBGObject::InitTransientData() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if ((m_dwFlags & FLAG_RESTORED) && level) {
		m_cCOB.m_pOwner = this;
		const uint32_t index = static_cast<uint32_t>(m_index);
		// A save's slot the level does not have: outside data, refused.
		if (m_index < 0 || index >= level->m_bgObjectInfos.Length() || index >= level->m_pBGObjectActors.Length()) {
			zoxPlatform::Warn("zoxMorvaneBGObject: saved slot %d out of range (the level has %u), not put back\n",
				m_index, level->m_pBGObjectActors.Length());
		} else {
			m_pBGOInfo = &level->m_bgObjectInfos[index];
			level->m_pBGObjectActors[index] = this;
		}
		// Deserialize only notes the role; it is handed to the level here, once, and the note is
		// cleared.
		if (m_bRestoreDefend) {
			level->m_pDefendBGObject = this;
			m_bRestoreDefend = false;
		}
	}
	zoxMorvaneObject::InitTransientData();
}

void zoxMorvaneBGObject::UpdateBoundingBox() {
	m_bounds.Clear();
	m_cCOB.RecursiveReconstructBoundingBox(m_cCOB.m_root, m_vOrigin);
}

void zoxMorvaneBGObject::Tick() {
	m_cCOB.m_root.RecursiveProcessSpotFx();
	zoxMorvaneObject::Tick();
}

void zoxMorvaneBGObject::DoSceneProcessing(zoxMorvaneObjectView* view) {
	if (view) {
		view->AddComponentedModels(&m_cCOB, m_dwGroup, true, zoxColor(0, 0, 0, 255));
	}
}

void zoxMorvaneBGObject::Explode() {
	m_cCOB.Explode();
}

// Pushing ----------------------------------------------------------------------------

float zoxMorvaneBGObject::BoundsRadius() const {
	return (m_bounds.Extent()).Unit();
}

// Works in two stages: a cheap distance and flag test over the groups this object is linked to,
// then the model's own sphere test for what remains. Other scenery is skipped, so scenery never
// pushes scenery.
zoxMorvaneObject* zoxMorvaneBGObject::PushMoveObjects() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		return nullptr;
	}
	const zoxVec3 centre = m_bounds.Center();
	// With a bounds radius of 200 the reach is 350, so an object 360 from the centre never gets to
	// the model test.
	const float reach = BoundsRadius() + PUSH_REACH;
	zoxMorvaneObject* pushed = nullptr;
	for (int32_t link = 0; link < MAX_GROUPS; ++link) {
		const int32_t g = m_iGroupNumbers[link];
		// Negative entries and groups the level does not have are passed over.
		if (g < 0 || static_cast<uint32_t>(g) >= level->GroupCount()) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(static_cast<uint32_t>(g)).objects;
		// The list is a ring whose head is the group's own node, so the walk ends on coming back
		// to it.
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (!object || object == this || object->InstanceOf(zoxMorvaneBGObject::info) ||
				object->m_fRadius <= 0.0f || !(object->m_dwShipFlags & OBJFLAG_PUSHABLE) ||
				(object->m_vOrigin - centre).Unit() > reach) {
				continue;
			}
			zoxVec3 push;
			float damage = 0.0f;
			if (!m_cCOB.PushMoveSphere(zoxSphere(PUSH_SPHERE_RADIUS, object->m_vOrigin), zoxVec3(), push, damage)) {
				continue;
			}
			// Added, not assigned, so pushes from several pieces of scenery sum up.
			object->m_vPush += push;
			if (damage != 0.0f) {
				object->OnDamage(this, damage, object->m_vOrigin, push, 0.0f);
			}
			pushed = object;
		}
	}
	return pushed;
}

// A change of time poses the model and refills settleCount. With SETTLE_TICKS at 3, the next three
// calls with an unchanged time still pose it, counting 3, 2, 1, 0, and later calls return at once.
// Only a call whose time moved can push or return an object.
zoxMorvaneObject* zoxMorvaneBGObject::PoseModel(float time, float previous, int32_t& settleCount) {
	if (settleCount == 0 && time == previous) {
		return nullptr;
	}
	m_cCOB.Update(m_vOrigin, time, static_cast<uint16_t>(m_dwGroup), m_bounds.Center());
	if (time != previous) {
		settleCount = SETTLE_TICKS;
		return PushMoveObjects();
	}
	settleCount = settleCount > 1 ? settleCount - 1 : 0;
	return nullptr;
}

// Touches, shots, logic -------------------------------------------------------------

void zoxMorvaneBGObject::ChangeState(zoxMorvaneObject*, bgoStateChangeType_e, float amount) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level || level->m_pDefendBGObject != this) {
		return;
	}
	int difficulty = zoxMorvaneGame::GetDifficulty();
	// Keeps the index inside the four entries of fDifficultyScale.
	difficulty = difficulty < 0 ? 0 : (difficulty > 3 ? 3 : difficulty);
	// The larger the object, the less a shot counts: amount 10 at difficulty 0 with a radius of
	// 300 gives 10 * 30 / 300 = 1.
	m_fShield = zoxMath::IncMax(m_fShield, amount * fDifficultyScale[difficulty] / BoundsRadius(), 0.0f);
}

bool zoxMorvaneBGObject::IsBike(const zoxMorvaneObject* object) {
	return zoxBikeClass::IsBike(object);
}

bool zoxMorvaneBGObject::Activates(const zoxMorvaneObject* instigator, bgoStateChangeType_e type) const {
	// Bit 0 is a bike's touch, 1 a bike's shot, 2 another object's touch, 3 another object's shot.
	// Flags of 3 therefore let bikes act either way and nothing else.
	const uint32_t bit = (IsBike(instigator) ? 0u : 2u) + (type == BGO_TOUCHED ? 0u : 1u);
	return m_pBGOInfo && (m_pBGOInfo->activateFlags & (1u << bit)) != 0;
}

void zoxMorvaneBGObject::ClearTriggerMods() {
	for (zoxMorvaneTriggerMgr::triggermod_t*& mod : m_pTriggerMods) {
		mod = nullptr;
	}
}

// Clears every slot first, so a slot outside first..last, or all of them when there is no level or
// record, ends up null and ApplyTriggerMod passes over it. The range must stay within the record's
// triggerMods.
void zoxMorvaneBGObject::ResolveTriggerMods(int32_t first, int32_t last) {
	ClearTriggerMods();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level || !m_pBGOInfo) {
		return;
	}
	for (int32_t slot = first; slot <= last; ++slot) {
		const int32_t index = m_pBGOInfo->triggerMods[slot];
		// Negative is none; Mod answers none beyond the list.
		m_pTriggerMods[slot] = index >= 0 ? level->m_cTriggerMgr.Mod(static_cast<uint32_t>(index)) : nullptr;
	}
}

void zoxMorvaneBGObject::ApplyTriggerMod(int32_t slot) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (level && m_pTriggerMods[slot]) {
		level->m_cTriggerMgr.ApplyTriggerMod(m_pTriggerMods[slot]);
	}
}

// Saves -------------------------------------------------------------------------------

void zoxMorvaneBGObject::Serialize(zoxArchive& archive) {
	// Deserialize reads in this same order, and the kinds append their own values after it, so the
	// order is part of the save format.
	zoxMorvaneObject::Serialize(archive);
	archive.AddValue(m_index);
	archive <<= m_cCOB;
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	archive.AddValue(static_cast<int32_t>(level && level->m_pDefendBGObject == this ? 1 : 0));
}

void zoxMorvaneBGObject::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	archive.NextValue(m_index);
	if (!(m_cCOB >>= archive)) {
		zoxGame::cLocal->Error("%s: the saved model of scenery object %d is damaged\n",
			zoxSaveManagerLocal::Get().LoadingName(), m_index);
	}
	int32_t defend = 0;
	archive.NextValue(defend);
	// Kept as a flag until InitTransientData, which sets the level's pointer.
	m_bRestoreDefend = defend == 1;
}

// The level's side ----------------------------------------------------------------------
