// The least form of level-linked objects.
#include "game/zoxMorvaneObject.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneObject, zoxActor)

void zoxMorvaneObject::SetAndLinkGroup(uint32_t group) {
	// Must leave the old list first; a group the level lacks then leaves the object unlinked,
	// though m_dwGroup keeps the number.
	m_groupLink.Remove();
	m_dwGroup = group;
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel();
	if (level && group < level->GroupCount()) {
		m_groupLink.AddToList(level->Group(group).objects);
	}
}

void zoxMorvaneObject::OnDamage(zoxMorvaneObject* source, float damage, const zoxVec3&, const zoxVec3&, float) {
	// Damage is replaced, not summed: hits of 10 and 5 leave 5.
	m_fLastDamage = damage;
	m_pLastDamageSource = source;
	m_iDamageCount += 1;
}
