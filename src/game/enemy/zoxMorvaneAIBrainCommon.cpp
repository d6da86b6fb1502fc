/*
 * Ties mode names to virtual member functions and switches between them by name. Registration
 * walks two parallel tables and hands each name and pointer pair to the base's registry, along
 * with a level-start callback. The selectors then go through one helper that sets the mode by its
 * string, and some go on to prepare the timer, target or path node. Registration has to come
 * before a selector is used, since the strings are looked up among the registered names.
 */
#include "game/enemy/zoxMorvaneAIBrainCommon.h"

#include "framework/zoxStr.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "math/zoxRand.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainCommon, zoxMorvaneAIBrain)

const char* const zoxMorvaneAIBrainCommon::MODE_NAMES[MODE_COUNT] = {"MODE_Player", "MODE_FollowPath",
	"MODE_Idle", "MODE_Scan", "MODE_MoveToTarget", "MODE_Fire", "MODE_DogFight", "MODE_KillMine", "MODE_Retreat",
	"MODE_Formation", "MODE_DeathCrashBurn", "MODE_DeathPingOff", "MODE_DeathPsycho", "MODE_DeadInWater",
	"MODE_Strafe", "MODE_GetBehind", "MODE_AvoidHoming", "MODE_FindCover", "MODE_Unload", "MODE_BackOff",
	"MODE_Stalk", "MODE_Flock"};

namespace {

using mode_t = void (zoxMorvaneAIBrainCommon::*)();

// The operations behind MODE_NAMES, in the same order. Called through the
// pointer, each reaches the override of the brain's own class.
constexpr mode_t MODE_OPERATIONS[zoxMorvaneAIBrainCommon::MODE_COUNT] = {&zoxMorvaneAIBrainCommon::MODE_Player,
	&zoxMorvaneAIBrainCommon::MODE_FollowPath, &zoxMorvaneAIBrainCommon::MODE_Idle,
	&zoxMorvaneAIBrainCommon::MODE_Scan, &zoxMorvaneAIBrainCommon::MODE_MoveToTarget,
	&zoxMorvaneAIBrainCommon::MODE_Fire, &zoxMorvaneAIBrainCommon::MODE_DogFight,
	&zoxMorvaneAIBrainCommon::MODE_KillMine, &zoxMorvaneAIBrainCommon::MODE_Retreat,
	&zoxMorvaneAIBrainCommon::MODE_Formation, &zoxMorvaneAIBrainCommon::MODE_DeathCrashBurn,
	&zoxMorvaneAIBrainCommon::MODE_DeathPingOff, &zoxMorvaneAIBrainCommon::MODE_DeathPsycho,
	&zoxMorvaneAIBrainCommon::MODE_DeadInWater, &zoxMorvaneAIBrainCommon::MODE_Strafe,
	&zoxMorvaneAIBrainCommon::MODE_GetBehind, &zoxMorvaneAIBrainCommon::MODE_AvoidHoming,
	&zoxMorvaneAIBrainCommon::MODE_FindCover, &zoxMorvaneAIBrainCommon::MODE_Unload,
	&zoxMorvaneAIBrainCommon::MODE_BackOff, &zoxMorvaneAIBrainCommon::MODE_Stalk,
	&zoxMorvaneAIBrainCommon::MODE_Flock};

} // namespace

void zoxMorvaneAIBrainCommon::RegisterDelegateModes() {
	// A name already present gets the new callback chained behind its first.
	m_modes.Register(zoxMorvaneAIBrainEvents::OnBeginLevel, this, &zoxMorvaneAIBrainCommon::OnBeginLevel);
	// The tables are paired by index alone, so a new mode needs the same position in both and a
	// larger MODE_COUNT. A table left one entry short still compiles and ends in a null pointer.
	for (int32_t i = 0; i < MODE_COUNT; ++i) {
		RegisterMode(MODE_NAMES[i], this, MODE_OPERATIONS[i]);
	}
}

// The owner is tested before its leader is read. Without a leader the current mode is left as it
// was.
void zoxMorvaneAIBrainCommon::OnBeginLevel() {
	if (m_pOwner.IsValid() && m_pOwner->m_pLeader.IsValid()) {
		SetModeFormation();
	}
}

// The compiler can't check these strings: a selector's literal must match its MODE_NAMES entry
// exactly.
void zoxMorvaneAIBrainCommon::SelectMode(const char* name) {
	SetMode(name);
}

void zoxMorvaneAIBrainCommon::DropOwnerTarget() {
	if (m_pOwner.IsValid()) {
		m_pOwner->SetTarget(nullptr);
	}
}

// The random share is added to one whole base, so a base of 100 with a draw of 0.25 gives 125. A
// base of 0 stays 0 whatever is drawn.
float zoxMorvaneAIBrainCommon::StretchedTime(float base) const {
	return base * (1.0f + zoxRand::Float());
}

// A draw of 5 gives 5 + 12.68, about 17.68 ticks; the longest is about 23.68.
float zoxMorvaneAIBrainCommon::ShortTimer() {
	return static_cast<float>(zoxRand::Max(SHORT_TIMER_SPREAD)) + QUARTER_SECOND_TICKS;
}

void zoxMorvaneAIBrainCommon::SetModePlayer() {
	SelectMode("MODE_Player");
}

void zoxMorvaneAIBrainCommon::SetModeFollowPath() {
	SelectMode("MODE_FollowPath");
	DropOwnerTarget();
	const enemyInfo_s* info = m_pOwner.IsValid() ? m_pOwner->EnemyInfo() : nullptr;
	// Path following borrows the scan time as its base. With no owner or no info the timer becomes
	// 0. It is written after the mode switch, so this value is the one that stands.
	m_fModeTime = StretchedTime(info ? info->aiScanTime : 0.0f);
}

void zoxMorvaneAIBrainCommon::SetModeIdle() {
	SelectMode("MODE_Idle");
	DropOwnerTarget();
	const enemyInfo_s* info = m_pOwner.IsValid() ? m_pOwner->EnemyInfo() : nullptr;
	m_fModeTime = StretchedTime(info ? info->aiIdleTime : 0.0f);
}

void zoxMorvaneAIBrainCommon::SetModeScan() {
	SelectMode("MODE_Scan");
	DropOwnerTarget();
	const enemyInfo_s* info = m_pOwner.IsValid() ? m_pOwner->EnemyInfo() : nullptr;
	m_fModeTime = StretchedTime(info ? info->aiScanTime : 0.0f);
}

void zoxMorvaneAIBrainCommon::SetModeMoveToTarget() {
	SelectMode("MODE_MoveToTarget");
	// Only this bit is cleared, the other flags survive. The owner's target is kept, unlike in the
	// idle and scan selectors, because this mode needs one to move to.
	m_flags &= ~FLAG_REMEMBERED_SIGHTING;
	m_pPathNode = nullptr;
}

void zoxMorvaneAIBrainCommon::SetModeFire() {
	SelectMode("MODE_Fire");
}

void zoxMorvaneAIBrainCommon::SetModeDogFight() {
	SelectMode("MODE_DogFight");
	m_fModeTime = ShortTimer();
	// Dropping the node keeps a path followed earlier from carrying over into the fight.
	m_pPathNode = nullptr;
}

void zoxMorvaneAIBrainCommon::SetModeKillMine() {
	SelectMode("MODE_KillMine");
	// Same timer range as the dogfight, but the path node is left alone.
	m_fModeTime = ShortTimer();
}

void zoxMorvaneAIBrainCommon::SetModeRetreat() {
	SelectMode("MODE_Retreat");
}

void zoxMorvaneAIBrainCommon::SetModeFormation() {
	SelectMode("MODE_Formation");
	m_fModeTime = ShortTimer();
}

// This selector and those below it change only the mode: they set no timer and leave target and
// path node untouched.
void zoxMorvaneAIBrainCommon::SetModeDeathCrashBurn() {
	SelectMode("MODE_DeathCrashBurn");
}

void zoxMorvaneAIBrainCommon::SetModeDeathPingOff() {
	SelectMode("MODE_DeathPingOff");
}

void zoxMorvaneAIBrainCommon::SetModeDeathPsycho() {
	SelectMode("MODE_DeathPsycho");
}

void zoxMorvaneAIBrainCommon::SetModeDeadInWater() {
	SelectMode("MODE_DeadInWater");
}

void zoxMorvaneAIBrainCommon::SetModeStrafe() {
	SelectMode("MODE_Strafe");
}

void zoxMorvaneAIBrainCommon::SetModeGetBehind() {
	SelectMode("MODE_GetBehind");
}

void zoxMorvaneAIBrainCommon::SetModeAvoidHoming() {
	SelectMode("MODE_AvoidHoming");
}

void zoxMorvaneAIBrainCommon::SetModeFindCover() {
	SelectMode("MODE_FindCover");
}

void zoxMorvaneAIBrainCommon::SetModeUnload() {
	SelectMode("MODE_Unload");
}

void zoxMorvaneAIBrainCommon::SetModeBackOff() {
	SelectMode("MODE_BackOff");
}

void zoxMorvaneAIBrainCommon::SetModeStalk() {
	SelectMode("MODE_Stalk");
}

void zoxMorvaneAIBrainCommon::SetModeFlock() {
	SelectMode("MODE_Flock");
}
