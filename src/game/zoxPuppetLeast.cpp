// Least forms of the bike's spawn, skin, placement and removal until its
// damage, death and respawn exist.
#include "game/zoxPuppet.h"

#include "framework/zoxAssert.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/zoxBikeDefinitions.h"
#include "game/zoxGameLocal.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppetOwner.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t CHEAT_ALTMODELS = 0x100;
// The MX model's flag of models lit per vertex.
constexpr uint32_t MODEL_BIKE_FLAGS = zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;

// Ignores case and matches anywhere in the name, not just at its end.
bool Contains(const zoxStr& name, const char* part) {
	return strcasestr(name.c_str(), part) != nullptr;
}

}

// The double pointer is followed at call time, so a componented object swapped in behind it is the
// one reached. Empty model slots are skipped.
void zoxMorvaneModelReference::Spawn() {
	if (!m_ppCOB || !*m_ppCOB) {
		return;
	}
	zoxMorvaneComponentedObject& cob = **m_ppCOB;
	for (uint32_t m = 0; m < cob.m_models.Length(); ++m) {
		if (cob.m_models[m]) {
			cob.m_models[m]->InitSpotFx();
		}
	}
}

// Links bike and player both ways. It has to run before Spawn, which picks the skin through the
// owner.
void zoxPuppet::SetOwner(int32_t playerIndex) {
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(playerIndex);
	m_pOwner = player;
	if (player) {
		player->m_pActor = this;
		player->m_playerID = playerIndex;
	}
	m_bInPlay = player != nullptr;
}

void zoxPuppet::SetSkin(const char* name) {
	playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(name);
	if (!skin) {
		// An unknown name is an error only for a bike without a skin; otherwise the bike keeps the
		// skin it has.
		if (!m_pSkin) {
			zoxGame::cLocal->Error("zoxPuppet::SetSkin: Skin '%s' not found. A valid skin is required\n", name);
		}
		return;
	}
	// A block the skin names must exist: the flight model reads it every tick.
	if (!skin->bikeModPtr) {
		zoxGame::cLocal->Error("zoxPuppet::SetSkin: Skin '%s' names the bikeMod '%s', which is not defined\n", name,
			skin->bikeMod.c_str());
	}
	if (!skin->bikeModInWater.IsEmpty() && !skin->bikeModInWaterPtr) {
		zoxGame::cLocal->Error("zoxPuppet::SetSkin: Skin '%s' names the bikeModInWater '%s', which is not defined\n",
			name, skin->bikeModInWater.c_str());
	}
	// The skin must be stored before LoadSkinModel, which takes the model names from it.
	m_pSkin = skin;
	m_pBikeMod = skin->bikeModPtr;
	m_fAutoLevelRate = m_pBikeMod->value[AUTO_LEVEL];
	LoadSkinModel();
}

void zoxPuppet::LoadSkinModel() {
	m_iSkinLoads += 1;
	m_bAltModel = false;
	if (!m_pSkin) {
		zoxPlatform::Fatal("Invalid player skin in zoxPuppet::LoadSkinModel\n");
	}
	zoxStr name = m_pSkin->model;
	// The alternative model needs both the cheat flag and a name in the skin; a skin without one
	// keeps its normal model even while the cheat is on.
	if ((zoxGame::cLocal->GetCheatFlags() & CHEAT_ALTMODELS) && !m_pSkin->altModel.IsEmpty()) {
		name = m_pSkin->altModel;
		m_bAltModel = true;
	}
	if (Contains(name, ".mx")) {
		m_pModel = zoxMorvaneMXRenderResourcePtr(new zoxMorvaneMXRenderResource(name.c_str()));
		m_pModel->GameThreadInit();
	} else if (Contains(name, ".cob")) {
		delete m_pCOB;
		m_pCOB = new zoxMorvaneComponentedObject();
		m_pCOB->LoadFromFile(name, "models/", this);
	}
	m_animTime = 0.0f;
	// Must follow the load, so that the spot effects are set up on the models just read.
	m_modelRef.Spawn();
}

// The order matters: SetSkin sets the bikeMod block that the starting shield and hull are read
// from, and it loads the model that the lighting flags are put on at the end.
void zoxPuppet::Spawn() {
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid());
	if (m_pOwner) {
		const zoxStr skin = zoxPuppetOwner::SkinName(*m_pOwner);
		SetSkin(skin.c_str());
	}
	if (m_pBikeMod) {
		m_fShield = m_pBikeMod->value[START_SHIELD];
		m_fHull = m_pBikeMod->value[START_HULL];
	}
	zoxMorvaneObject::Spawn();
	m_dwShipFlags |= OBJFLAG_BIKE;
	if (m_pCOB) {
		m_pCOB->UpdateFlags(MODEL_BIKE_FLAGS);
	} else if (m_pModel) {
		m_pModel->m_renderFlags |= MODEL_BIKE_FLAGS;
	}
}

bool zoxPuppet::SetPlayerStart(int16_t index) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxAssert(level != nullptr);
	// The negative test comes before the cast, which would turn -1 into a huge unsigned number.
	// With 8 start positions, 0 to 7 pass and 8 is refused; a refusal leaves the bike where it
	// was.
	if (!level || index < 0 || static_cast<uint32_t>(index) >= level->m_startPositions.Length()) {
		m_startIndex = -1;
		return false;
	}
	const levelStartPos_s& start = level->m_startPositions[static_cast<uint32_t>(index)];
	m_vOrigin = start.origin;
	m_dwGroup = start.group;
	SetRotation(start.forward.ToRotationFromUpVector(start.up));
	m_startIndex = index;
	// These calls are given no position or group, so origin, group and rotation have to be set on
	// the bike first.
	UpdateBoundingBox();
	LinkGroup();
	m_positionBackup.Reset(this);
	StartMoveHere();
	return true;
}

void zoxPuppet::Remove() {
	// The player may hold another bike by now, so its reference is cleared only if it still points
	// at this one.
	if (m_pOwner && m_pOwner->m_pActor.Get() == this) {
		m_pOwner->m_pActor = nullptr;
	}
	m_bInPlay = false;
	m_pModel = nullptr;
	delete m_pCOB;
	// Cleared so that a later delete, here or in LoadSkinModel, meets null and does nothing.
	m_pCOB = nullptr;
	zoxMorvaneObject::Remove();
}
