/*
 * Runs a collectable item from its creation to its removal. SpawnPickup builds the object, sets
 * its definition and calls Spawn, then fixes its state and tells the clients. Tick runs the shared
 * motion and phase work in TickLocal, then the simulating side's own bookkeeping. Taking and
 * timing out both end in KillUsed, which only hides and marks the pickup; the following Tick
 * removes it, so nothing disappears in the middle of a walk over the object list. Serialize and
 * Deserialize must keep the same field order, and InitTransientData rebuilds what a save cannot
 * hold.
 */
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/framework/zoxMorvanePsychedelic.h"
#include "game/framework/zoxMorvaneObjectView.h"
#include "game/framework/zoxCheatFlags.h"

#include "audio/zoxAudio.h"
#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "framework/zoxDict.h"
#include "framework/zoxQueue.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneRider.h"
#include "game/framework/zoxMorvaneBikeComp.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxTranslation.h"
#include "math/zoxAngle.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

#include <cmath>
#include <cstring>

// The class record is with the kinds' (zoxMorvanePickupKinds.cpp), to register in order.

namespace {

// Ratio of a cube's half diagonal to its half side, used to turn a light's radius into its reach.
constexpr float SQRT3 = 1.7320508f;

// Matches the text anywhere in the name, in all lower or all upper case only, so ".Mx" does not
// count. Spawn and Deserialize both ask this, which keeps them agreed on which pickups have a
// model.
bool NamesAModelFile(const zoxStr& model) {
	return std::strstr(model.c_str(), ".mx") || std::strstr(model.c_str(), ".MX");
}

const zoxColor WHITE(255, 255, 255, 255);

}

zoxMorvanePickup* zoxMorvanePickup::SpawnAtPoint(zoxRTTI* pClass, pickupInfo_s* pInfo, zoxMorvaneRegenPoint& point,
	bool appear, float life) {
	return SpawnPickup(pClass, pInfo, point.m_vOrigin, point.m_nGroup, zoxVec3(), 0.0f, appear, life, &point);
}

zoxMorvanePickup::zoxMorvanePickup() {
	RegisterInterpolants();
}

zoxMorvanePickup::~zoxMorvanePickup() {
	m_pModel = nullptr;
}

// Creation ----------------------------------------------------------------------

zoxMorvanePickup* zoxMorvanePickup::SpawnPickup(zoxRTTI* pClass, pickupInfo_s* pInfo, const zoxVec3& position,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life, zoxMorvaneRegenPoint* point) {
	zoxAssert(pClass);
	zoxAssert(pInfo);
	if (!pClass || !pInfo) {
		return nullptr;
	}
	zoxObject* made = pClass->Factory() ? pClass->Factory()() : nullptr;
	if (!made || !made->InstanceOf(zoxMorvanePickup::info)) {
		// A definition naming a class that is only ever a base.
		zoxPlatform::Warn("zoxMorvanePickup::SpawnPickup: class %s cannot make pickup %i\n", pClass->ClassName(),
			pInfo->number);
		// This may be null when the class has no factory; deleting null does nothing.
		delete made;
		return nullptr;
	}
	zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(made);
	// Must be set before Spawn, which removes a pickup that has no definition.
	pickup->m_pPickupInfo = pInfo;
	pickup->m_vOrigin = position;
	if (point) {
		pickup->m_pRegenPoint = point;
		point->m_nState = zoxMorvaneRegenPoint::STATE_OCCUPIED;
		point->m_fTimer = 0.0f;
	}
	pickup->Spawn();
	pickup->SetAndLinkGroup(group);
	// Has to follow Spawn, which resets the index to -1.
	if (point) {
		pickup->m_nRegenIndex = static_cast<int32_t>(point->m_nIndex);
	}
	if (appear) {
		pickup->PlaySFX(SFX_APPEAR, false, -1.0f);
		pickup->m_state = STATE_APPEARING;
		pickup->m_dwFlags |= FLAG_HIDDEN;
		pickup->m_fEffectTime = EFFECT_TICKS;
		zoxGame::cParticleManager->StartEffect(PARTICLE_APPEAR, pickup, zoxVec3(), position, zoxQuat(),
			static_cast<uint16_t>(group), 0, WHITE, PRT_NETSPAWN_NEVER);
	} else {
		pickup->m_state = STATE_PRESENT;
	}
	pickup->m_fLife = life;
	pickup->m_vPush = direction * speed;

	// Three separate statements fix the order of the draws; as arguments of one call their order
	// would be unspecified. The resulting rotation replaces the one Spawn set.
	const float x = zoxRand::CFloat();
	const float y = zoxRand::CFloat();
	const float z = zoxRand::CFloat();
	zoxVec3 facing(x, y, z);
	facing.Normalize();
	pickup->SetRotation(facing.ToQuat());

	// Sent last, when the pickup is fully set up. The id that comes back is what later messages
	// about this pickup use.
	if (zoxNetwork::SimulatesHere()) {
		pickup->m_sNetworkId = zoxNetworkMessages::cMessages->SpawnPickup(pickup, pickup->m_sNetworkId, pInfo->number,
			position, group, direction, speed, appear, life);
	}
	return pickup;
}

void zoxMorvanePickup::Spawn() {
	zoxMorvaneObject::Spawn();
	m_dwShipFlags |= OBJFLAG_NOSHOCKWAVE_B;
	if (!m_pPickupInfo) {
		zoxPlatform::Warn("zoxMorvanePickup::Spawn: Pickup has no valid definition info\n");
		Remove();
		return;
	}
	m_nRegenIndex = -1;
	if (NamesAModelFile(m_pPickupInfo->model)) {
		MakeModel(m_pPickupInfo->model);
	}
	m_dwShipFlags |= 0x2000;
	m_fAutoLevelRate = 0.0f;
	m_fAutoLevelCorrection = 0.0f;

	// Three random angles are turned into a quaternion through their half angles. Angles of 0, 0
	// and 0 would give (0, 0, 0, 1), which is no rotation.
	const float a = zoxRand::Range(-zoxAngle::PI, zoxAngle::PI);
	const float b = zoxRand::Range(-zoxAngle::PI, zoxAngle::PI);
	const float c = zoxRand::Range(-zoxAngle::PI, zoxAngle::PI);
	const float sA = std::sin(a * 0.5f), cA = std::cos(a * 0.5f);
	const float sB = std::sin(b * 0.5f), cB = std::cos(b * 0.5f);
	const float sC = std::sin(c * 0.5f), cC = std::cos(c * 0.5f);
	zoxQuat q(sA * cB * cC - cA * sB * sC, cA * sB * cC - sA * cB * sC, cA * cB * sC - sA * sB * cC,
		cA * cB * cC + sA * sB * sC);
	const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
	// Scaling to unit length removes rounding error; the test avoids a division by zero.
	if (length != 0.0f) {
		q = zoxQuat(q.x / length, q.y / length, q.z / length, q.w / length);
	}
	SetRotation(q);
	m_bMoving = false;
}

// Starts the load and returns without relying on it being finished, so users of the model test
// m_bLoaded first.
void zoxMorvanePickup::MakeModel(const zoxStr& name) {
	m_pModel = new zoxMorvaneMXRenderResource(name.c_str());
	m_pModel->GameThreadInit();
	// Runs after the load, on the main thread when commands are recorded.
	zoxRender::cCommands->AddCommand([held = m_pModel] {
		// The command holds its own copy of the model pointer and never touches the pickup, which
		// may have dropped the model by then. A failed load is left alone here, and TickLocal
		// removes that pickup.
		if (held->m_bLoaded) {
			held->InitSpotFx();
			held->m_renderFlags |= MODEL_LIT;
		}
	});
}

void zoxMorvanePickup::InitTransientData() {
	// A new pickup takes its index from the pointer. A restored one goes the other way, because
	// only the index is saved; -1 means it had no point.
	if (!(m_dwFlags & FLAG_RESTORED)) {
		if (m_pRegenPoint) {
			m_nRegenIndex = static_cast<int32_t>(m_pRegenPoint->m_nIndex);
		}
	} else if (m_nRegenIndex != -1) {
		zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		zoxAssert(level && static_cast<uint64_t>(m_nRegenIndex) < level->m_regenPoints.Length());
		// An index outside the level's list leaves the pickup without a point, so it re-arms
		// nothing when it goes.
		if (level && m_nRegenIndex >= 0 && static_cast<uint64_t>(m_nRegenIndex) < level->m_regenPoints.Length()) {
			m_pRegenPoint = level->m_regenPoints[static_cast<uint64_t>(m_nRegenIndex)].Get();
		}
	}
	// Testing m_pLight keeps a repeated call from drawing a second light from the pool.
	if (m_pPickupInfo && m_pPickupInfo->bSpawnLight && !m_pLight) {
		// A full pool leaves the pickup without a light.
		m_pLight = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
		if (m_pLight) {
			const float radius = m_pPickupInfo->lightRadius;
			// The reach is the distance to the corner of a cube whose half side is the radius: a
			// radius of 10 gives about 17.3. The bound is then built from that reach on each axis.
			const float reach = radius * SQRT3;
			m_pLight->position = m_vOrigin;
			m_pLight->size = zoxVec3(radius, radius, radius);
			m_pLight->color = m_pPickupInfo->lightColor;
			m_pLight->falloff = LIGHT_FALLOFF;
			m_pLight->group = m_dwGroup;
			m_pLight->type = drawLight_s::TYPE_POINT;
			m_pLight->radius = reach;
			m_pLight->bound = zoxBound(m_vOrigin - zoxVec3(reach, reach, reach), m_vOrigin + zoxVec3(reach, reach, reach));
			m_pLight->orientation = m_orientation;
		}
	}
	zoxMorvaneObject::InitTransientData();
}

// Ticking -----------------------------------------------------------------------

void zoxMorvanePickup::Tick() {
	if (RemoveRequested()) {
		return;
	}
	// KillUsed set this during an earlier step, so the removal happens here, before any more
	// motion or phase work.
	if (m_bUsed) {
		Remove();
		return;
	}
	zoxMorvaneObject::Tick();
	TickLocal();
	// TickLocal can itself remove the pickup when its model failed to load, so the request is
	// tested again.
	if (RemoveRequested() || !zoxNetwork::SimulatesHere()) {
		return;
	}
	for (int32_t slot = 0; slot < PLAYER_SLOTS; ++slot) {
		// Only players who were refused need checking, as the check does nothing but clear that
		// mark.
		if (m_bRejected[slot]) {
			CheckContactingPlayer(zoxGame::cLocal->GetRider(slot));
		}
	}
	if (m_sNetworkId >= 0) {
		// The push has died since the last tick, so the final place is sent to the clients.
		// Clearing m_bMoving makes this happen once per drift.
		if (m_vPush == zoxVec3() && m_bMoving) {
			m_bMoving = false;
			zoxNetworkMessages::cMessages->UpdatePostion(m_sNetworkId, m_vOrigin, m_dwGroup);
		} else if (!(m_vPush == zoxVec3())) {
			// The limit is on the squared length, so a push counts as rest at a length of 0.01. A
			// push of length 1 that meets nothing gets there after 90 ticks, and the final
			// position goes out on the tick after.
			if (m_vPush.UnitSq() <= REST_PUSH_SQ) {
				m_vPush = zoxVec3();
			}
			m_bMoving = true;
		}
	}
}

void zoxMorvanePickup::TickLocal() {
	if (m_pLight && m_pPickupInfo) {
		// Set every tick, so the definition's color returns by itself when the psychedelic effect
		// ends.
		m_pLight->color = zoxMorvanePsychedelic::Active() ? zoxMorvanePsychedelic::Color2() : m_pPickupInfo->lightColor;
	}
	if (m_pModel.IsValid()) {
		// Initialised but not loaded means the load was tried and failed. Before that point the
		// pickup simply runs on without a model.
		if (m_pModel->IsInitialised() && !m_pModel->m_bLoaded) {
			zoxPlatform::Warn("zoxMorvanePickup::Spawn: Pickup has no valid model for %s\n",
				m_pPickupInfo ? m_pPickupInfo->model.c_str() : "");
			Remove();
			return;
		}
		if (m_pModel->m_bLoaded) {
			m_pModel->Update(this);
			// The collision test below uses this radius, so it is refreshed before the move.
			m_fRadius = m_pModel->m_bounds.Radius();
		}
	}

	Rotate(SPIN, SPIN, SPIN);

	// SetRotation above put the local velocity back into the velocity.
	m_vVelocity.Clamp(MAX_SPEED);
	// A pickup at rest skips the collision and group work altogether.
	if (!(m_vVelocity == zoxVec3()) || !(m_vPush == zoxVec3())) {
		m_vVelocity += m_vPush;
		collisionResult_s result;
		if (zoxMorvaneGame::MoveObject(result, this, m_fRadius, PUSH_FACTOR, false)) {
			// On a contact tick the push also gets the ordinary decay further down, so it keeps
			// 0.75 x 0.95 = 0.7125 of its length.
			m_vPush = m_vPush * CONTACT_DECAY;
			m_vAxisSpeeds = m_vAxisSpeeds * CONTACT_DECAY;
		}
		const zoxVec3 destination = m_vOrigin + m_vVelocity;
		// The group is traced from the old origin to the new one, so it must be worked out before
		// m_vOrigin is overwritten.
		m_dwGroup = zoxMorvaneGame::MoveGroup(m_vOrigin, destination, static_cast<uint16_t>(m_dwGroup));
		m_vOrigin = destination;
		// Forward speed dies away; the upward speed feeds the forward one.
		const float forward = m_vAxisSpeeds.z - 0.05f;
		m_vAxisSpeeds.x = m_vAxisSpeeds.x - 0.05f > 0.0f ? m_vAxisSpeeds.x - 0.05f : 0.0f;
		m_vAxisSpeeds.y = forward > 0.0f ? forward : 0.0f;
		m_vPush = m_vPush * PUSH_DECAY;
	}

	UpdateBoundingBox();
	LinkGroup();
	if (m_pPickupInfo && m_pPickupInfo->bSpawnLight) {
		// The box grows by the light's radius after the group link is made. ContactBounds takes
		// the same amount off again, so a bike in the light does not count as touching the item.
		m_bounds += m_pPickupInfo->lightRadius;
	}

	switch (m_state) {
	case STATE_APPEARING:
		// This countdown runs on every machine, unlike the two below, so clients show the pickup
		// without being told.
		m_fEffectTime -= 1.0f;
		if (m_fEffectTime <= 0.0f) {
			m_dwFlags &= ~FLAG_HIDDEN;
			m_fEffectTime = 0.0f;
			m_state = STATE_PRESENT;
		}
		break;
	case STATE_PRESENT:
		// A life of 0 or less never starts the countdown, so a pickup made with -1 stays until it
		// is taken or killed.
		if (m_fLife > 0.0f && zoxNetwork::SimulatesHere()) {
			m_fLife -= 1.0f;
			if (m_fLife <= 0.0f) {
				StartDisappearing();
			}
		}
		break;
	case STATE_DISAPPEARING:
		if (zoxNetwork::SimulatesHere()) {
			m_fEffectTime -= 1.0f;
			// Counting from 32 down by 1 a tick, the value first falls below the limit on tick
			// 286, at -254.
			if (m_fEffectTime < DISAPPEAR_END) {
				// The kind's own hook comes first, while the pickup is not yet marked used.
				AddToRegen();
				KillUsed();
			}
		}
		break;
	default:
		break;
	}
}

// The model's box is rotated and then moved to the origin. It is used only if it has some extent
// on all three axes; a flat or empty one falls back to the base class's box.
void zoxMorvanePickup::UpdateBoundingBox() {
	if (m_pModel.IsValid() && m_pModel->m_bLoaded) {
		const zoxBound box = (m_pModel->m_bounds * m_rotation) + m_vOrigin;
		if (box.m_vMax.x > box.m_vMin.x && box.m_vMax.y > box.m_vMin.y && box.m_vMax.z > box.m_vMin.z) {
			m_bounds = box;
			return;
		}
	}
	zoxMorvaneObject::UpdateBoundingBox();
}

zoxBound zoxMorvanePickup::ContactBounds() const {
	zoxBound box = m_bounds;
	if (m_pPickupInfo && m_pPickupInfo->bSpawnLight) {
		box -= m_pPickupInfo->lightRadius;
	}
	return box;
}

// Clearing the mark lets the next refusal be heard again. Leaving the game clears it too, so
// whoever uses the slot next does not inherit it.
void zoxMorvanePickup::CheckContactingPlayer(zoxMorvaneRider* rider) {
	if (!rider) {
		return;
	}
	const int32_t slot = rider->Number();
	if (slot < 0 || slot >= PLAYER_SLOTS) {
		return;
	}
	if (!rider->InGame() || !rider->Active()) {
		m_bRejected[slot] = false;
		return;
	}
	const zoxMorvaneBike* bike = rider->Bike();
	const zoxBound box = ContactBounds();
	// The boxes overlap only if they do so on each axis, and faces that just touch count as
	// overlapping. A rider without a bike never overlaps, so the mark is cleared.
	const bool overlaps = bike && bike->m_bounds.m_vMin.x <= box.m_vMax.x && bike->m_bounds.m_vMax.x >= box.m_vMin.x &&
		bike->m_bounds.m_vMin.y <= box.m_vMax.y && bike->m_bounds.m_vMax.y >= box.m_vMin.y &&
		bike->m_bounds.m_vMin.z <= box.m_vMax.z && bike->m_bounds.m_vMax.z >= box.m_vMin.z;
	if (!overlaps) {
		m_bRejected[slot] = false;
	}
}

// Taking ------------------------------------------------------------------------

void zoxMorvanePickup::OnPickup(zoxMorvaneRider* rider) {
	// A hidden pickup, whether appearing or disappearing, fails the state test and cannot be
	// taken.
	if (m_state != STATE_PRESENT || m_bTaken || !rider || !m_pPickupInfo) {
		return;
	}
	if (zoxNetwork::SimulatesHere()) {
		// The call may change the id, and KillUsed passes on whatever was returned, so the result
		// must be stored.
		m_sNetworkId = zoxNetworkMessages::cMessages->OnPickup(m_sNetworkId, rider->Number());
	}
	// Set before the effects and the kill, so that a second call in the same tick returns at the
	// top.
	m_bTaken = true;
	// Said on the server and on every client, which take it on the server's word.
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->DPrintf("zoxMorvanePickup::OnPickup: player %d took a pickup of definition %d in tick %d\n",
			rider->Number(), m_pPickupInfo->number, zoxGame::cLocal->GetTickCount());
	}
	zoxAssert(m_pPickupInfo->number >= 0 && m_pPickupInfo->number < rider->PickupCountSlots());
	rider->CountPickup(m_pPickupInfo->number);
	// A point may carry a trigger change, which is applied on taking but not when the pickup times
	// out.
	if (m_pRegenPoint && m_pRegenPoint->m_pTriggerMod) {
		if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
			level->m_cTriggerMgr.ApplyTriggerMod(m_pRegenPoint->m_pTriggerMod);
		}
	}
	DoPickupEffects(rider);
	KillUsed();
}

bool zoxMorvanePickup::IsLocalPlayer(zoxMorvaneRider* rider) {
	return rider && zoxGame::cLocal->IsClientPlayer(rider->Player());
}

void zoxMorvanePickup::ShowText(zoxMorvaneRider* rider, const char* text) {
	zoxMorvaneGame::AddTopMessage(rider ? rider->Player() : nullptr, text, zoxColor::green, MESSAGE_TIME);
}

// The rider must not be null here; a rider without a bike just makes no sound.
void zoxMorvanePickup::PlayGeneralSound(zoxMorvaneRider* rider) const {
	if (zoxMorvaneBike* bike = rider->Bike()) {
		const int32_t sound = m_pPickupInfo->generalSfx == -1 ? SFX_DEFAULT_GENERAL : m_pPickupInfo->generalSfx;
		bike->PlaySFX(sound, false, -1.0f);
	}
}

void zoxMorvanePickup::DoPickupEffects(zoxMorvaneRider* rider) {
	const pickupInfo_s& info = *m_pPickupInfo;
	const bool showText = info.bShowTextAnyway || g_alwaysShowItemText.GetBool();
	const bool isClient = IsLocalPlayer(rider);
	zoxMorvaneBikeComp& computer = zoxMorvaneGame::BikeComp();

	const char* prefix = nullptr;
	int32_t sound = -1;
	// A prefix in the definition wins over the sound number. Without one, the number is looked up
	// for a prefix, and if there is none the plain sound is played.
	if (!info.messageCompPrefix.IsEmpty()) {
		prefix = info.messageCompPrefix.c_str();
	} else {
		sound = info.messageSfx;
		prefix = sound >= 0 ? computer.PrefixForSfxID(sound) : nullptr;
	}
	if (isClient) {
		PlayGeneralSound(rider);
	}
	// Speech counts as audible only while the bike computer's volume is above 0. Everything that
	// is not audible falls through to the text at the end, so the player still learns what was
	// taken.
	const bool audible = (sound >= 0 || prefix) && zox::cAudio && (!info.bSpeech || computer.GetVolume() > 0.0f);
	if (audible) {
		if (isClient) {
			const int32_t client = zoxGame::cLocal->GetLocalClientIDFromPlayer(rider->Player());
			if (prefix) {
				const bool withTrigger =
					info.triggerSfx != -1 && static_cast<int32_t>(zoxRand::SysRange(-4.0f, 4.0f)) == 0;
				if (withTrigger) {
					computer.PlayVoiceWithTrigger(client, prefix, info.triggerSfx);
				} else {
					computer.PlayVoice(client, prefix);
				}
			} else {
				zoxMorvaneGame::SFX().PlaySound(sound, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
			}
		}
		// With a sound, the text is extra and needs the definition or the setting to ask for it.
		if (showText) {
			ShowText(rider, info.message.c_str());
		}
		return;
	}
	// Speech that could not be spoken is replaced by a default sound, along with the text.
	if (info.bSpeech && isClient) {
		zoxMorvaneGame::SFX().PlaySound(SFX_DEFAULT_ANNOUNCE, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
	}
	ShowText(rider, info.message.c_str());
}

void zoxMorvanePickup::DoPickupRejectedEffects(zoxMorvaneRider* rider) {
	if (!rider || !m_pPickupInfo) {
		return;
	}
	const pickupInfo_s& info = *m_pPickupInfo;
	const bool showText = info.bShowTextAnyway || g_alwaysShowItemText.GetBool();
	const bool isClient = IsLocalPlayer(rider);
	zoxDict arguments;
	// The item's name is translated first and then put in place of $itemname$ in the refusal text.
	arguments.SetAdd("$itemname$", zoxGame::cTranslation->TranslateString(info.message.c_str()));
	const zoxStr text = zoxGame::cTranslation->TranslateStringWithArgs(info.rejectMessage.c_str(), arguments);

	const int32_t slot = rider->Number();
	if (slot >= 0 && slot < PLAYER_SLOTS) {
		// A bike staying in contact would otherwise repeat the refusal. CheckContactingPlayer
		// clears the mark when contact ends.
		if (m_bRejected[slot]) {
			return;
		}
		m_bRejected[slot] = true;
	}
	zoxMorvaneBikeComp& computer = zoxMorvaneGame::BikeComp();
	const char* prefix = nullptr;
	int32_t sound = -1;
	if (!info.rejectCompPrefix.IsEmpty()) {
		prefix = info.rejectCompPrefix.c_str();
	} else {
		sound = info.rejectSfx;
		prefix = sound >= 0 ? computer.PrefixForSfxID(sound) : nullptr;
		// With neither a prefix nor a sound, the text is the only sign of the refusal, so it is
		// shown whatever the settings say.
		if (sound < 0 && !prefix) {
			ShowText(rider, text.c_str());
			return;
		}
	}
	if (!zox::cAudio || (info.bSpeech && computer.GetVolume() <= 0.0f)) {
		ShowText(rider, text.c_str());
		return;
	}
	if (isClient) {
		if (prefix) {
			computer.PlayVoice(zoxGame::cLocal->GetLocalClientIDFromPlayer(rider->Player()), prefix);
		} else {
			zoxMorvaneGame::SFX().PlaySound(sound, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
		}
	}
	if (showText) {
		ShowText(rider, text.c_str());
	}
}

// Removal -----------------------------------------------------------------------

void zoxMorvanePickup::Kill(pickupKillType_e type) {
	if (type == PICKUP_KILL_USED) {
		KillUsed();
	} else if (type == PICKUP_KILL_DISAPPEAR) {
		StartDisappearing();
	}
}

void zoxMorvanePickup::StartDisappearing() {
	// A second call would send the message again and restart the countdown.
	if (m_state == STATE_DISAPPEARING) {
		return;
	}
	if (zoxNetwork::SimulatesHere()) {
		zoxNetworkMessages::cMessages->PickupDisappear(m_sNetworkId);
	}
	// A life of 0 keeps the present phase's countdown out of play.
	m_fLife = 0.0f;
	m_state = STATE_DISAPPEARING;
	m_fEffectTime = EFFECT_TICKS;
	m_dwFlags |= FLAG_HIDDEN;
	PlaySFX(SFX_DISAPPEAR, false, -1.0f);
	zoxGame::cParticleManager->StartEffect(PARTICLE_APPEAR, this, zoxVec3(), m_vOrigin, zoxQuat(),
		static_cast<uint16_t>(m_dwGroup), 0, WHITE, PRT_NETSPAWN_NEVER);
}

void zoxMorvanePickup::KillUsed() {
	// Taking, timing out and Kill can all arrive here; this keeps the message and the respawn to
	// one per pickup.
	if (m_bUsed) {
		return;
	}
	if (zoxNetwork::SimulatesHere()) {
		m_sNetworkId = zoxNetworkMessages::cMessages->PickupKill(m_sNetworkId);
	}
	// Bounty and flag pickups do not re-arm their point or join the regeneration queue.
	if (m_pRegenPoint && m_pPickupInfo && !m_pPickupInfo->bFilterBounty && !m_pPickupInfo->bFilterFlag) {
		m_pRegenPoint->SetupRespawn();
		if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
			zoxMorvanePickupRegenInfo item;
			// GetInfo gives the record to queue with the definition, so both the class and the
			// item's data are there for a later respawn.
			item.m_pClass = const_cast<zoxRTTI*>(GetInfo());
			item.m_pInfo = m_pPickupInfo;
			level->AddItemToRegenQueue(item);
		}
	}
	m_dwFlags |= FLAG_HIDDEN;
	// Only a mark: the object stays in the list until Tick sees it.
	m_bUsed = true;
}

void zoxMorvanePickup::KillAllPickupsOfType(const pickupInfo_s* info, pickupKillType_e type) {
	if (!info) {
		return;
	}
	zoxLinklist<zoxGameObject>& list = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
		if (pickup->m_pPickupInfo && pickup->m_pPickupInfo->number == info->number) {
			// Neither kind of kill removes the object here: one marks it and the other starts a
			// countdown. That is why this walk needs no gathering first, unlike RemoveAllOfType.
			pickup->Kill(type);
		}
	}
}

void zoxMorvanePickup::RemoveAllOfType(uint32_t type) {
	// Gathered first: removing while walking would break the walk.
	static zoxQueue<zoxMorvanePickup*> pPickupsToDeleteQueue;
	zoxMorvanePickup* pickup = nullptr;
	// The queue is static and keeps its contents between calls, so anything left over is thrown
	// out before gathering.
	while (pPickupsToDeleteQueue.Release(pickup)) {
	}
	zoxLinklist<zoxGameObject>& list = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		zoxMorvanePickup* candidate = static_cast<zoxMorvanePickup*>(object);
		if (candidate->m_pPickupInfo && static_cast<uint32_t>(candidate->m_pPickupInfo->number) == type) {
			pPickupsToDeleteQueue.Insert(candidate);
		}
	}
	while (pPickupsToDeleteQueue.Release(pickup)) {
		// These go without KillUsed, so no kill message is sent from here and no regeneration
		// point is re-armed.
		pickup->Remove();
	}
}

void zoxMorvanePickup::Remove() {
	// Drops this pickup's hold on the model; a load command still waiting has its own.
	m_pModel = nullptr;
	// Removed without being taken or killed (a level's clean-up, a crystal
	// already held): the table must not keep naming it.
	if (m_sNetworkId >= 0) {
		zoxNetworkObjectPool::UnassignNetObjectForce(this);
	}
	zoxMorvaneObject::Remove();
}

// Save and restore --------------------------------------------------------------

void zoxMorvanePickup::Serialize(zoxArchive& archive) {
	if (!m_pPickupInfo) {
		return;
	}
	// Deserialize reads these back by position, so a field added, dropped or moved here needs the
	// same change there.
	zoxMorvaneObject::Serialize(archive);
	archive.AddValue(m_nEnemyIndex);
	archive.AddValue(m_nRegenIndex);
	// The definition is saved by number, since its pointer means nothing in another run.
	archive.AddValue(static_cast<int32_t>(m_pPickupInfo->number));
	for (bool rejected : m_bRejected) {
		archive.AddValue(static_cast<int32_t>(rejected ? 1 : 0));
	}
	archive.AddValue(m_state);
	archive.AddValue(m_fLife);
	archive.AddValue(m_fEffectTime);
	archive.AddValue(m_fPowerupTime);
	archive.AddValue(static_cast<int32_t>(m_bTaken ? 1 : 0));
	archive.AddValue(static_cast<int32_t>(m_bUsed ? 1 : 0));
	archive.AddValue(static_cast<int32_t>(m_bMoving ? 1 : 0));
	// A pickup without a model (its definition names no model file) saves
	// no model record; its reader does not look for one either.
	if (m_pModel.IsValid()) {
		archive <<= *m_pModel;
	}
}

namespace {

// A failed read gives false, as does any value other than 1.
bool NextFlag(zoxArchive& archive) {
	int32_t value = 0;
	return archive.NextValue(value) && value == 1;
}

}

void zoxMorvanePickup::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	archive.NextValue(m_nEnemyIndex);
	archive.NextValue(m_nRegenIndex);
	// Stays -1 if the read fails, so the lookup below does not run on an undefined number.
	int32_t number = -1;
	archive.NextValue(number);
	for (bool& rejected : m_bRejected) {
		rejected = NextFlag(archive);
	}
	archive.NextValue(m_state);
	archive.NextValue(m_fLife);
	archive.NextValue(m_fEffectTime);
	archive.NextValue(m_fPowerupTime);
	m_bTaken = NextFlag(archive);
	m_bUsed = NextFlag(archive);
	m_bMoving = NextFlag(archive);
	m_pPickupInfo = zoxMorvaneGame::GetPickupInfo(number);
	if (!m_pPickupInfo) {
		// The definitions changed since the save: the pickup goes at its
		// first tick instead of stopping the load.
		zoxPlatform::Warn("zoxMorvanePickup::Deserialize: no pickup definition %i, pickup dropped\n", number);
		// With the index at -1, InitTransientData does not tie the dropped pickup to a point.
		m_nRegenIndex = -1;
		m_bUsed = true;
		m_dwFlags |= FLAG_HIDDEN;
		return;
	}
	if (NamesAModelFile(m_pPickupInfo->model)) {
		MakeModel(m_pPickupInfo->model);
		// The queued load has to run before the saved model state is read into the model.
		zoxRender::cCommands->FlushCommands();
		*m_pModel >>= archive;
	}
}

// Drawing -----------------------------------------------------------------------

void zoxMorvanePickup::DoSceneProcessing(zoxMorvaneObjectView* view) {
	// Uses the smoothed position between ticks when there is one, and the last tick's origin
	// otherwise.
	const zoxVec3 position =
		m_originInterpolant.IsRegistered() ? m_originInterpolant.GetValue() : m_vOrigin;
	// The light follows the pickup before the model is tested, so it moves even while the model is
	// still loading.
	if (m_pLight) {
		const float reach = m_pLight->radius;
		m_pLight->position = position;
		m_pLight->group = m_dwGroup;
		m_pLight->bound = zoxBound(position - zoxVec3(reach, reach, reach), position + zoxVec3(reach, reach, reach));
	}
	if (!view || !m_pModel.IsValid() || !m_pModel->m_bLoaded) {
		return;
	}
	zoxMorvaneObjectView::model_s drawn;
	drawn.model = m_pModel.Get();
	drawn.world = m_matrixInterpolant.IsRegistered() ? m_matrixInterpolant.GetValue() : m_rotation;
	// The matrix supplies the rotation; its translation is replaced so that model and light share
	// one position.
	drawn.world.SetTranslation(position);
	drawn.previousWorld = m_previousWorld;
	drawn.group = m_dwGroup;
	view->AddModel(drawn);
	// Cleared each time the model is handed over, so lighting arrays from an earlier frame are not
	// taken as ready.
	m_pModel->m_renderFlags &= ~MODEL_LIGHTING_READY;
	// Stored after the old matrix was copied into the drawn entry; the other way round, the two
	// would be equal and show no motion.
	m_previousWorld = drawn.world;
}
