// The least form of the enemy until the enemies and their AI exist.
#include "game/zoxMorvaneEnemy.h"

#include "game/zoxEnemyInfoDefinition.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneEnemy, zoxMorvaneObject)

void zoxMorvaneEnemy::Tick() {
	zoxMorvaneObject::Tick();
	// Waiting and materialising enemies keep quiet; active and dying ones talk.
	if (!RemoveRequested() && (m_iState & STATE_TARGETABLE) != 0) {
		UpdateTaunt();
	}
}

bool zoxMorvaneEnemy::CanTaunt() const {
	return m_pEnemyInfo != nullptr && !m_pEnemyInfo->voicePrefix.IsEmpty();
}

void zoxMorvaneEnemy::UpdateTaunt() {
	if (!CanTaunt()) {
		return;
	}
	m_fTauntTime -= 1.0f;
	if (m_fTauntTime < 0.0f) {
		m_fTauntTime = TAUNT_INTERVAL;
		m_voice.PlayTaunt(this, m_pEnemyInfo->voicePrefix.c_str());
	}
}
