// The level in a save: what its files cannot give back (the name, the state
// of its logic, its records and the sizes of its object slots) goes into
// one chunk; restoring reads the static files again and the records from
// the save. The level's game objects save themselves and fill their slots.
#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "framework/zoxFilePath.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManagerLocal.h"

#include <cstring>
#include <exception>

namespace {

// The first version whose saves carry the per-group values.
constexpr uint32_t GROUP_VALUES_VERSION = 0x10401;
// No level has more slots of one kind: a larger saved count is damage.
constexpr uint32_t MAX_SLOTS = 0x10000;

const char* SaveName() {
	return zoxSaveManagerLocal::Get().LoadingName();
}

// A damaged level chunk stops the load: the game error names the save and
// the record.
[[noreturn]] void Damaged(const char* record) {
	zoxGame::cLocal->Error("%s: the saved level's %s is damaged\n", SaveName(), record);
	__builtin_unreachable();
}

template <typename T>
void AddElements(zoxArchive& archive, T& elements) {
	zoxArchive nested;
	nested.Init();
	for (uint64_t i = 0; i < elements.Length(); ++i) {
		nested <<= elements[i];
	}
	archive.AddArchive(nested);
}

// A saved array with elements replaces the level's; an empty one leaves it.
template <typename T>
void ReadElements(zoxArchive& archive, T& elements, const char* record) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		Damaged(record);
	}
	const int32_t count = nested.GetBlockCount();
	if (count <= 0) {
		return;
	}
	elements.Init(static_cast<uint64_t>(count));
	for (uint64_t i = 0; i < elements.Length(); ++i) {
		if (!(elements[i] >>= nested)) {
			Damaged(record);
		}
	}
}

// The scenery descriptions are a growable array.
void ReadElements(zoxArchive& archive, zoxArray<bgObjectInfo_t>& elements, const char* record) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		Damaged(record);
	}
	const int32_t count = nested.GetBlockCount();
	if (count <= 0) {
		return;
	}
	elements.Empty();
	for (int32_t i = 0; i < count; ++i) {
		elements.Add(bgObjectInfo_t());
	}
	for (uint32_t i = 0; i < elements.Length(); ++i) {
		if (!(elements[i] >>= nested)) {
			Damaged(record);
		}
	}
}

template <typename T>
void ReadSlots(zoxArchive& archive, zoxArray<T*>& slots, const char* record) {
	uint32_t count = 0;
	if (!archive.NextValue(count) || count > MAX_SLOTS) {
		Damaged(record);
	}
	slots.Empty();
	for (uint32_t i = 0; i < count; ++i) {
		slots.Add(nullptr);
	}
}

uint32_t NextU32(zoxArchive& archive, const char* record) {
	uint32_t value = 0;
	if (!archive.NextValue(value)) {
		Damaged(record);
	}
	return value;
}

// While a level is read: when a game error stops the read, the node
// references it queued (into the links of a level its caller then throws
// away) are let go, so the next read resolves none of them.
struct queuedNodesGuard_s {
	uint32_t mark = zoxMorvaneNodeManager::PendingSerializedNodes();
	int unwinding = std::uncaught_exceptions();
	~queuedNodesGuard_s() {
		if (std::uncaught_exceptions() > unwinding) {
			zoxMorvaneNodeManager::DropSerializedNodes(mark);
		}
	}
};

}

void zoxMorvaneLevel::RestoreSavedNodes(bool intoLevel) {
	zoxMorvaneNodeManager noNodes;
	zoxMorvaneLevel* level = intoLevel ? zoxMorvaneGame::GetLevel().Get() : nullptr;
	(level ? level->m_cNodeManager : noNodes).RestoreSerializedNodes();
}

// The regeneration points ------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxStaticArray<zoxUniquePtr<zoxMorvaneRegenPoint>, 16ul>& points) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(static_cast<uint32_t>(points.Length()));
	for (uint64_t i = 0; i < points.Length(); ++i) {
		nested <<= *points[i];
	}
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxStaticArray<zoxUniquePtr<zoxMorvaneRegenPoint>, 16ul>& points, zoxArchive& archive) {
	zoxArchive nested;
	uint32_t count = 0;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK || !nested.NextValue(count) ||
		count > static_cast<uint32_t>(nested.GetBlockCount())) {
		return false;
	}
	points.Init(count);
	for (uint64_t i = 0; i < points.Length(); ++i) {
		points[i].Reset(new zoxMorvaneRegenPoint());
		if (!(*points[i] >>= nested)) {
			return false;
		}
	}
	return true;
}

// The level ---------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneLevel& level) {
	zoxArchive nested;
	nested.Init();
	nested.AddString(level.m_levelName.c_str());
	// No version set yet (a chunk written outside a save) writes the current form.
	const uint32_t version = zoxSaveManagerLocal::Get().GetSaveVersion();
	level.m_cTriggerMgr.Save(nested, version != 0 ? version : zoxMorvaneTriggerMgr::NEWEST_SAVE);
	nested <<= level.m_cNodeManager;
	AddElements(nested, level.m_bgObjectInfos);
	AddElements(nested, level.m_triggerAreas);
	AddElements(nested, level.m_teleporters);
	AddElements(nested, level.m_externalForces);
	AddElements(nested, level.m_restartPoints);
	nested <<= level.m_regenPoints;
	nested.AddValue(static_cast<uint32_t>(level.m_cRTLights.Length()));
	nested.AddValue(static_cast<uint32_t>(level.m_pSpotFXActors.Length()));
	nested.AddValue(static_cast<uint32_t>(level.m_pWaterObjectActors.Length()));
	nested.AddValue(static_cast<uint32_t>(level.m_pBGObjectActors.Length()));
	nested.AddValue(static_cast<uint32_t>(level.m_groups.Length()));
	for (uint64_t g = 0; g < level.m_groups.Length(); ++g) {
		const levelGroup_s& group = level.m_groups[g];
		nested.AddValue(static_cast<uint32_t>(group.visited ? 1 : 0));
		uint32_t height = 0;
		std::memcpy(&height, &group.waterHeight, sizeof(height));
		nested.AddValue(height);
		nested.AddValue(static_cast<uint32_t>(group.waterType));
	}
	archive.AddArchive(nested);
	return archive;
}

zoxMorvaneLevel& operator>>=(zoxMorvaneLevel& level, zoxArchive& archive) {
	const queuedNodesGuard_s queued;
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		zoxGame::cLocal->Error("%s: the save holds no level\n", SaveName());
	}
	const char* name = nested.NextString();
	if (!name) {
		Damaged("name");
	}
	level.m_levelName = name;

	// The static files, as a level load reads them; each reader reports its
	// own trouble. A save made outside any level names none, and a level
	// whose geometry is not in the data leaves the groups empty (the group
	// count then tells).
	const zoxStr levelName = level.m_levelName;
	const auto file = [&levelName](const char* extension) -> zoxStr {
		return zoxStr::Format("levels/%s/%s.%s", levelName.c_str(), levelName.c_str(), extension);
	};
	const bool inData = !levelName.IsEmpty() && zox::cPakFiles && zox::cPakFiles->FileExists(file("mxv").c_str());
	if (inData) {
		level.LoadMXV(file("mxv"), levelName);
		zoxStr treeError;
		if (!level.m_bspHeader.Load(file("bsp").c_str(), level.m_portalHeader, treeError)) {
			zoxGame::cLocal->Error("%s: the saved level cannot be played: %s", SaveName(), treeError.c_str());
		}
		zoxMorvaneLevel::LoadMissionName(zoxFilePath(file("mis")), level.m_missionName, level.m_missionDescription);
		level.m_cTextMgr.LoadText(zoxFilePath(file("txt")));
		level.m_cTextMgr.LoadMsgInfo(file("msg"));
		zoxMorvaneLevelReaders::LoadCameras(level, file("cam"));
	}

	const uint32_t version = zoxSaveManagerLocal::Get().GetSaveVersion();
	zoxStr error;
	if (!level.m_cTriggerMgr.Restore(nested, version, error)) {
		zoxGame::cLocal->Error("%s: the saved level's trigger logic is damaged: %s\n", SaveName(), error.c_str());
	}
	if (!(level.m_cNodeManager >>= nested)) {
		Damaged("path nodes");
	}
	ReadElements(nested, level.m_bgObjectInfos, "scenery descriptions");
	ReadElements(nested, level.m_triggerAreas, "trigger areas");
	ReadElements(nested, level.m_teleporters, "teleporters");
	ReadElements(nested, level.m_externalForces, "external forces");
	ReadElements(nested, level.m_restartPoints, "restart points");
	if (!(level.m_regenPoints >>= nested)) {
		Damaged("regeneration points");
	}
	// Null until the restored objects put themselves back.
	ReadSlots(nested, level.m_cRTLights, "light slots");
	ReadSlots(nested, level.m_pSpotFXActors, "spot effect slots");
	ReadSlots(nested, level.m_pWaterObjectActors, "water slots");
	ReadSlots(nested, level.m_pBGObjectActors, "scenery slots");

	// Older saves leave every group as its files made it.
	if (version >= GROUP_VALUES_VERSION) {
		const uint32_t dwGroups = NextU32(nested, "group count");
		if (dwGroups != level.m_groups.Length()) {
			zoxGame::cLocal->Error("%s: the saved level has %u groups, but %s has %u (dwGroups == "
								   "value.m_groups.Length())\n",
				SaveName(), dwGroups, levelName.c_str(), static_cast<uint32_t>(level.m_groups.Length()));
		}
		for (uint64_t g = 0; g < level.m_groups.Length(); ++g) {
			levelGroup_s& group = level.m_groups[g];
			group.visited = NextU32(nested, "group values") == 1;
			const uint32_t height = NextU32(nested, "group values");
			std::memcpy(&group.waterHeight, &height, sizeof(height));
			group.waterType = static_cast<int32_t>(NextU32(nested, "group values"));
		}
	}

	level.BuildGroupTriggerAreaLists();
	if (zoxMorvaneNodeManager::PendingSerializedNodes() > 0) {
		level.m_cNodeManager.RestoreSerializedNodes();
	}
	if (inData) {
		level.LoadWater(file("wat"), true);
	}
	return level;
}
