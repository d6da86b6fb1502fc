// Least form of the bike's pickup check until its pickups and view exist.
#include "game/zoxPuppet.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePickup.h"
#include "game/zoxMorvaneCollision.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxPlayer.h"
#include "network/zoxNetwork.h"

void zoxPuppet::CheckPickups(const zoxVec3& from, uint32_t fromGroup) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!m_pOwner || !m_bInPlay || !level || m_dwGroup >= level->GroupCount() || !zoxNetwork::cNet->LocalSim()) {
		return;
	}
	const zoxVec3 to = m_vOrigin;
	const zoxVec3 move = to - from;
	const float moveSq = move.UnitSq();
	bool rayChecked = false;
	// Taking a pickup unlinks nothing until its next tick, so the walk is safe.
	for (zoxLinklist<zoxMorvaneObject>* node = level->Group(m_dwGroup).objects.NextNode();
		 node && node != &level->Group(m_dwGroup).objects; node = node->NextNode()) {
		zoxMorvaneObject* object = node->Owner();
		if (!object || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
		if (pickup->m_state != zoxMorvanePickup::STATE_PRESENT || pickup->m_bTaken ||
			(pickup->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
			continue;
		}
		// The point of the move nearest the pickup.
		const zoxVec3 offset = pickup->m_vOrigin - from;
		float along = moveSq > 0.0f ? offset.Dot(move) / moveSq : 0.0f;
		along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
		const zoxVec3 nearest = from + move * along;
		if ((pickup->m_vOrigin - nearest).UnitSq() > PICKUP_REACH * PICKUP_REACH) {
			continue;
		}
		if (!rayChecked) {
			zoxMorvaneRayCast cast;
			if (moveSq > 0.0f && cast.Trace(from, to, fromGroup, this, 0, nullptr)) {
				return;
			}
			rayChecked = true;
		}
		pickup->OnPickup(m_pOwner);
	}
}
