// The players' checkpoint status over the level's restart points.
#include "game/entities/zoxMorvaneCheckpointStatus.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneRider.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

namespace {

// Also false while there is no local game, so callers need no check of their own for that.
bool SinglePlayer() {
	return zoxGame::cLocal && zoxGame::cLocal->GetGameMode() == 0;
}

// The restart point a saved index names; null, with a warning, when the
// loaded level has no such point.
zoxMorvaneRestartPoint* Resolve(zoxMorvaneLevel& level, uint32_t index) {
	// The saved number is used directly as a place in the array, while saving writes the point's
	// index field. The two must therefore agree for every restart point of the level.
	if (index < level.m_restartPoints.Length()) {
		return &level.m_restartPoints[index];
	}
	zoxPlatform::Warn("zoxMorvaneCheckpointStatus - restart point %u of a save is not among the level's %u\n", index,
		static_cast<uint32_t>(level.m_restartPoints.Length()));
	return nullptr;
}

}

// Clears the resolved pointers only. Saved indices still waiting to be resolved survive and take
// effect at the next RestoreSerializedCheckpoints.
void zoxMorvaneCheckpointStatus::Reset() {
	current = nullptr;
	previous = nullptr;
}

void zoxMorvaneCheckpointStatus::SetCurrentCheckpoint(unsigned n) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!SinglePlayer() || !level || n >= level->m_restartPoints.Length()) {
		return;
	}
	// Has to precede the next line, or the old point would be lost. Naming the current point again
	// makes both pointers the same.
	previous = current;
	current = &level->m_restartPoints[n];
}

// Without a level the indices simply wait for a later call. Each is used once: it returns to NONE
// even when Resolve finds no point, so the warning is not repeated every tick, and the pointer is
// then null. An index of NONE leaves its pointer alone.
void zoxMorvaneCheckpointStatus::RestoreSerializedCheckpoints() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		return;
	}
	if (serializedCurrent != NONE) {
		current = Resolve(*level, serializedCurrent);
		serializedCurrent = NONE;
	}
	if (serializedPrevious != NONE) {
		previous = Resolve(*level, serializedPrevious);
		serializedPrevious = NONE;
	}
}

void zoxMorvaneCheckpointStatus::UpdateCheckpoint(zoxPlayer* player, const zoxVec3& position, unsigned group) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!SinglePlayer() || !level || group >= level->GroupCount()) {
		return;
	}
	// Done before the search, so that a checkpoint restored from a save counts as current and is
	// not announced again.
	RestoreSerializedCheckpoints();
	const zoxArray<zoxMorvaneRestartPoint*>& points = level->Group(group).restartPointList;
	for (uint32_t i = 0; i < points.Length(); ++i) {
		zoxMorvaneRestartPoint* point = points[i];
		// Without a current point any point of the group may take over.
		if (point == current || (current && point->group == current->group)) {
			continue;
		}
		const zoxVec3 d = point->origin - position;
		// The reach is a box, not a sphere: an offset of (300, -300, 300) still activates although
		// it is about 520 units away, while 301 on a single axis does not.
		if (std::fabs(d.x) > REACH || std::fabs(d.y) > REACH || std::fabs(d.z) > REACH) {
			continue;
		}
		zoxMorvaneGame::SFX().PlaySound(SOUND_ACTIVATED, 1.0f, nullptr, zoxVec3(0.0f, 0.0f, 0.0f), 0, -1.0f);
		zoxMorvaneGame::AddTopMessage(player, "$RESTART_ACTIVATED", zoxColor::green, MESSAGE_TICKS);
		previous = current;
		// The loop needs no break: the group test above now passes over the other points that
		// share this point's group.
		current = point;
	}
}

void zoxMorvaneCheckpointStatus::SendPlayerToCheckpoint(zoxMorvaneRider* rider) {
	if (!SinglePlayer()) {
		return;
	}
	// Lets a player be sent back right after a load, before any UpdateCheckpoint has run.
	RestoreSerializedCheckpoints();
	zoxMorvaneBike* bike = rider ? rider->Bike() : nullptr;
	if (!current || !bike) {
		return;
	}
	// Position, rotation and group all come from the same point, so the bike is linked into the
	// group it now stands in. Change them together.
	bike->m_vOrigin = current->origin;
	bike->SetRotation(current->rotation);
	bike->SetAndLinkGroup(current->group);
}

// Archives ------------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneCheckpointStatus& status) {
	zoxArchive nested;
	nested.Init();
	// Pointers mean nothing in another run, so the point's index is stored, with NONE for no
	// point.
	const uint32_t current = status.current ? status.current->index : zoxMorvaneCheckpointStatus::NONE;
	const uint32_t previous = status.previous ? status.previous->index : zoxMorvaneCheckpointStatus::NONE;
	nested.AddValue(current);
	nested.AddValue(previous);
	archive.AddArchive(nested);
	return archive;
}

zoxMorvaneCheckpointStatus& operator>>=(zoxMorvaneCheckpointStatus& status, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return status;
	}
	uint32_t current = zoxMorvaneCheckpointStatus::NONE;
	uint32_t previous = zoxMorvaneCheckpointStatus::NONE;
	// Both values must be read before either is taken, so a chunk cut short leaves the status as
	// it was. Only the waiting indices are set here, which means loading does not need the level
	// to be present.
	if (nested.NextValue(current) && nested.NextValue(previous)) {
		status.serializedCurrent = current;
		status.serializedPrevious = previous;
	}
	return status;
}
