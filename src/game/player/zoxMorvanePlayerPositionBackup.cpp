/*
 * Remembers where a bike has been and moves it back when its origin has left the level. Positions
 * enter through operator+= and RestorePosition walks them from newest to oldest, testing each
 * against the level as it is now. Both work from m_writeCount, which a restore also winds back.
 */
#include "game/player/zoxMorvanePlayerPositionBackup.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformApp.h"

namespace {

// A bike put back from outside the level: its rider is re-placed, which the
// log says, and which its client must hear of as any other placement.
void TellPutBack(zoxPuppet* bike, const zoxVec3& from, const char* where) {
	zoxPlayer* owner = bike->m_pOwner;
	zoxPlatform::Warn("zoxPuppet: player %d was outside the level at (%.1f, %.1f, %.1f); put back at %s (%.1f, %.1f, %.1f)\n",
		owner ? owner->m_playerID : -1, static_cast<double>(from.x), static_cast<double>(from.y),
		static_cast<double>(from.z), where, static_cast<double>(bike->m_vOrigin.x),
		static_cast<double>(bike->m_vOrigin.y), static_cast<double>(bike->m_vOrigin.z));
	if (owner) {
		owner->m_cmdBuffer.NewPlacement(bike->m_vOrigin);
	}
}

}

zoxMorvanePlayerPositionBackup& zoxMorvanePlayerPositionBackup::operator+=(zoxPuppet* bike) {
	// The count is not masked here; the ring wraps the subscript, so a count of 256 lands in slot
	// 0.
	positionInfo_s& slot = m_positions[m_writeCount];
	slot.origin = bike->m_vOrigin;
	slot.group = bike->m_dwGroup;
	++m_writeCount;
	return *this;
}

void zoxMorvanePlayerPositionBackup::Reset(zoxPuppet* bike) {
	m_writeCount = 0;
	// Filling every slot leaves no position from before the reset for RestorePosition to find.
	for (uint32_t i = 0; i < m_positions.Count(); ++i) {
		m_positions[i].origin = bike->m_vOrigin;
		m_positions[i].group = bike->m_dwGroup;
	}
}

bool zoxMorvanePlayerPositionBackup::RestorePosition(zoxPuppet* bike) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// Without a level, or with a group number it does not have, there is no collision to test and
	// the bike is left alone.
	if (!level || bike->m_dwGroup >= level->GroupCount()) {
		return false;
	}
	if (level->InsideBSP(bike->m_vOrigin, static_cast<int>(bike->m_dwGroup))) {
		return false;
	}
	const zoxStaticArray<uint16_t>& overlapping = level->Group(bike->m_dwGroup).connectedGroups;
	// Being inside a connected group is enough, so a bike crossing between groups is not pulled
	// back.
	for (uint32_t i = 0; i < overlapping.Length(); ++i) {
		if (overlapping[i] < level->GroupCount() && level->InsideBSP(bike->m_vOrigin, overlapping[i])) {
			return false;
		}
	}
	// Newest first; the slot the next store would take is not looked at.
	const uint32_t looked = m_positions.Mask();
	for (uint32_t back = 1; back <= looked; ++back) {
		// Unsigned wrap makes this work from a count of 0: 0 - 1 masked with 255 is slot 255.
		const uint32_t index = (m_writeCount - back) & m_positions.Mask();
		const positionInfo_s& slot = m_positions[index];
		if (slot.group >= level->GroupCount() || !level->InsideBSP(slot.origin, static_cast<int>(slot.group))) {
			continue;
		}
		const zoxVec3 from = bike->m_vOrigin;
		bike->m_vOrigin = slot.origin;
		bike->SetAndLinkGroup(slot.group);
		bike->UpdateBoundingBox();
		bike->PlaySFX(zoxMorvaneSoundRefs::SOUND_TELEPORT, false, -1.0f);
		// The next store overwrites the slot just used, and a restore before that starts one slot
		// older. With a count of 10, slot 9 outside and slot 8 inside, the count becomes 8 and
		// slot 7 is tried next.
		m_writeCount = index;
		TellPutBack(bike, from, "where it last was inside");
		return true;
	}
	if (level->m_startPositions.Length() > 0) {
		const zoxVec3 from = bike->m_vOrigin;
		const levelStartPos_s& start = level->m_startPositions[0];
		bike->m_vOrigin = start.origin;
		bike->SetAndLinkGroup(start.group);
		TellPutBack(bike, from, "the level's first start");
	}
	return true;
}
