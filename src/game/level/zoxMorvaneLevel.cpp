/*
 * Loads one level from its set of files, runs its per-tick work and clears the slots of objects
 * that are destroyed. LoadLevel takes the level's name from the path and reads geometry and trees
 * first, because later steps refer to the groups they set up. The trigger area lists are threaded
 * through links inside the area records, so they are built once both groups and areas are in
 * place. Update then drives the trigger logic, the area delays and pickup regeneration in a fixed
 * order. Slot clearing and the mission commands reach the level through zoxMorvaneGame::GetLevel()
 * and do nothing when there is none.
 */
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxCommand.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxFilePath.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxTextureManager.h"

#include <cmath>

// The session holds it by pointer; this part knows its type.
void sessionDeleter_s::operator()(zoxMorvaneLevel* level) const {
	delete level;
}

namespace {

// The sections' textures through the texture manager, from the level's
// texture folder, in the filter mode of r_nearestFiltering.
class levelTextures_c final : public zoxMorvaneMXVTextures {
public:
	void Load(const zoxStr& levelName, const zoxStr& textureName, zoxTexturePtr& texture, int32_t& width,
		int32_t& height) override {
		const zoxStr file = zoxStr::Format("levels/%s/textures/%s", levelName.c_str(), textureName.c_str());
		texture = zoxRender::cTextureManager->LoadTextureFromFile(file, RTCM_CLAMP_TO_EDGE,
			zoxMorvaneGame::NearestFiltering() ? RTFM_FONT_NEAREST : RTFM_ANISOTROPIC);
		// Without a usable texture, width and height keep the values the caller passed in, so the
		// caller must have set them beforehand.
		if (texture.IsValid() && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
			width = texture->GetWidth();
			height = texture->GetHeight();
		}
	}
};

// The last folder of "levels/<name>/<name>".
zoxStr LevelNameOf(const zoxStr& path) {
	// Cuts the path at its last slash, then takes what follows the slash before that.
	// "levels/foo/foo" becomes "levels/foo" and then "foo"; "foo/bar" gives "foo"; a path with no
	// slash is returned whole.
	zoxStr folder = path;
	const int32_t slash = folder.FindLastOf('/');
	if (slash < 0) {
		return folder;
	}
	folder = zoxStr(path.c_str(), static_cast<size_t>(slash));
	const int32_t previous = folder.FindLastOf('/');
	return previous >= 0 ? zoxStr(folder.c_str() + previous + 1) : folder;
}

}

zoxMorvaneLevel::zoxMorvaneLevel()
	: m_startPositions(64), m_textureNames(64), m_textureAnimations(64), m_bgObjectInfos(64), m_pBGObjectActors(64),
	  m_pSpotFXActors(64), m_pWaterObjectActors(64),
	  m_cRTLights(64) {}

// Members go in reverse declaration order; the slot arrays' objects belong
// to the game's object list and stay.
zoxMorvaneLevel::~zoxMorvaneLevel() = default;

bool zoxMorvaneLevel::LoadLevel(const zoxStr& path) {
	const zoxStr name = LevelNameOf(path);
	// Folder and file share the name: for "foo", file("zon") is "levels/foo/foo.zon".
	const auto file = [&name](const char* extension) -> zoxStr {
		return zoxStr::Format("levels/%s/%s.%s", name.c_str(), name.c_str(), extension);
	};
	if (!LoadMXV(file("mxv"), name)) {
		return false;
	}
	// Without its trees a level has no logic, pickups, doors or lights worth
	// playing: it is refused as a damaged geometry file is.
	zoxStr treeError;
	// One call reads two files: Load swaps the extension to find the portals, so
	// levels/foo/foo.bsp leads to levels/foo/foo.PBS. The portals must match the collision trees
	// in number, which is why both are filled together.
	if (!m_bspHeader.Load(file("bsp").c_str(), m_portalHeader, treeError)) {
		zoxGame::cLocal->Error("zoxMorvaneLevel::LoadLevel - %s", treeError.c_str());
		return false;
	}
	zoxMorvaneLevelReaders::LoadTriggerAreas(*this, file("zon"));
	// Has to follow LoadTriggerAreas, since the lists link the area records themselves, and
	// LoadMXV, since the list heads sit in the groups.
	BuildGroupTriggerAreaLists();
	zoxMorvaneLevelReaders::LoadTriggers(*this, file("trg"));
	LoadMissionName(zoxFilePath(file("mis")), m_missionName, m_missionDescription);
	m_cTextMgr.LoadText(zoxFilePath(file("txt")));
	m_cTextMgr.LoadMsgInfo(file("msg"));
	// From here on the loaders' results are not looked at: a file refused here costs the level its
	// own entities and does not stop the load.
	LoadBGObjects(file("bgo"));
	LoadSpotFX(file("fx"));
	// With reloadOnly false the water objects are made as well as the groups' water data.
	zoxMorvaneLevelReaders::LoadWater(*this, file("wat"), false);
	zoxMorvaneLevelReaders::LoadCameras(*this, file("cam"));
	zoxMorvaneLevelReaders::LoadPathNodes(*this, file("nod"));
	zoxMorvaneLevelReaders::LoadTeleporters(*this, file("tel"));
	LoadEnemies(file("nme"));
	zoxMorvaneLevelReaders::LoadExternalForce(*this, file("gf"));
	LoadPickups(file("pic"));
	m_fRegenDelay = 0.0f;
	LoadRestartPoints(file("stp"));
	LoadRTLights(file("rtl"));
	LoadGoals(file("gol"));
	VerifyPointers();
	return true;
}

bool zoxMorvaneLevel::LoadMXV(const zoxStr& path, const zoxStr& levelName) {
	uint8_t* data = nullptr;
	// With no pak files set up the size becomes nosize, which is handled like a file that cannot
	// be opened.
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		zoxGame::cLocal->Error("zoxMorvaneLevel::LoadLevel - Unable to open %s\n", levelName.c_str());
	}
	// Commands still pending (the previous level's releases among them) run
	// before new device objects are asked for.
	zoxRender::cCommands->FlushCommands();
	mxvContents_s contents;
	zoxStr error;
	levelTextures_c textures;
	const mxvResult_e result = zoxMorvaneMXV::Read(data, static_cast<size_t>(size), path.c_str(), levelName, &textures,
		&m_textureAnimSequences, contents, error);
	// Freed before the result is examined, so the buffer is released whatever Read answered. The
	// contents and the error text are used after this point and must not refer to it.
	zoxFree(data);
	if (result == MXV_INCOMPATIBLE) {
		zoxGame::cLocal->Error("zoxMorvaneLevel::LoadLevel - Incompatible MXV file %s\n", path.c_str());
	}
	if (result != MXV_OK) {
		zoxGame::cLocal->Error("zoxMorvaneLevel::LoadLevel - %s\n", error.c_str());
	}
	for (uint32_t t = 0; t < contents.textureNames.Length(); ++t) {
		m_textureNames.Add(contents.textureNames[t]);
	}
	// The swap puts the level's former groups into contents, which destroys them when this
	// function ends.
	m_groups.Swap(contents.groups);
	for (uint64_t g = 0; g < m_groups.Length(); ++g) {
		m_groups[g].renderResource->HandOver();
	}
	m_startPositions = std::move(contents.startPositions);
	// A file without sequences leaves the level's present ones in place; the assignments below
	// follow the same rule.
	if (contents.hasSequences) {
		m_textureAnimSequences.Swap(contents.animSequences);
	}
	if (contents.hasAssignments) {
		m_textureAnimations = std::move(contents.animations);
	}
	m_levelName = levelName;
	return true;
}

// Tests every area against every group and links it into the lists of the group whose groupIndex
// it names. The four lists use separate links, so one area can be in several: with only
// playerEnterMod and enemyShootMod set, it joins playerAreas and enemyShootAreas. Areas are listed
// whether enabled or not. The area array must not be resized or moved afterwards, or the lists
// would point at stale records.
void zoxMorvaneLevel::BuildGroupTriggerAreaLists() {
	// Appended behind the last node, so every list keeps the array's order.
	const auto append = [](zoxLinklist<zoxMorvaneTriggerArea>& head, zoxLinklist<zoxMorvaneTriggerArea>& link) {
		// The list is circular: the node before the head is the last one, or the head itself while
		// the list is empty, so no separate case is needed.
		link.AddToList(*head.PrevNode());
	};
	constexpr uint16_t none = zoxMorvaneTriggerArea::NO_MOD;
	for (uint64_t g = 0; g < m_groups.Length(); ++g) {
		levelGroup_s& group = m_groups[g];
		for (uint64_t i = 0; i < m_triggerAreas.Length(); ++i) {
			zoxMorvaneTriggerArea& area = m_triggerAreas[i];
			if (area.group != group.groupIndex) {
				continue;
			}
			// Inside, enter and leave share one list, so an area with all three mods is linked
			// once.
			if (area.playerInsideMod != none || area.playerEnterMod != none || area.playerLeaveMod != none) {
				append(group.playerAreas, area.playerLink);
			}
			if (area.playerShootMod != none) {
				append(group.playerShootAreas, area.playerShootLink);
			}
			if (area.enemyInsideMod != none || area.enemyEnterMod != none || area.enemyLeaveMod != none) {
				append(group.enemyAreas, area.enemyLink);
			}
			if (area.enemyShootMod != none) {
				append(group.enemyShootAreas, area.enemyShootLink);
			}
		}
	}
}

void zoxMorvaneLevel::VerifyPointers() {
	// A slot is left empty by an object a save did not bring back (one gone
	// in play before the save, or a damaged save): every user of a slot
	// passes over an empty one, so the level plays on and says which.
	const auto check = [](const auto& slots, const char* kind, const char* member) {
		for (uint32_t i = 0; i < slots.Length(); ++i) {
			if (slots[i] == nullptr) {
				zoxPlatform::cApp->Warning("zoxMorvaneLevel::VerifyPointers - %s slot %s[%u] is empty, the level goes on without it\n",
					kind, member, i);
			}
		}
	};
	check(m_pBGObjectActors, "scenery", "m_pBGObjectActors");
	check(m_pSpotFXActors, "spot effect", "m_pSpotFXActors");
	check(m_pWaterObjectActors, "water", "m_pWaterObjectActors");
	check(m_cRTLights, "light", "m_cRTLights");
}

namespace {

// An object sits only in the slots of its own kind.
template <typename T>
void Forget(zoxArray<T*> zoxMorvaneLevel::*slotsOf, const T* object) {
	// Looks up the game's current level instead of being given one, so objects can be destroyed
	// when no level is left.
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || !object) {
		return;
	}
	zoxArray<T*>& slots = level->*slotsOf;
	// Goes on after a match, so an object held twice leaves no stale pointer. Slots are nulled,
	// not removed, which keeps the indices of the others valid.
	for (uint32_t i = 0; i < slots.Length(); ++i) {
		if (slots[i] == object) {
			slots[i] = nullptr;
		}
	}
}

}

// Each overload picks its slot array by the argument's type, so callers need not know which array
// holds them.
void zoxMorvaneLevel::ForgetSlottedObject(const zoxMorvaneBGObject* object) {
	Forget(&zoxMorvaneLevel::m_pBGObjectActors, object);
}

void zoxMorvaneLevel::ForgetSlottedObject(const zoxMorvaneSpotFX* object) {
	Forget(&zoxMorvaneLevel::m_pSpotFXActors, object);
}

void zoxMorvaneLevel::ForgetSlottedObject(const zoxMorvaneWater* object) {
	Forget(&zoxMorvaneLevel::m_pWaterObjectActors, object);
}

void zoxMorvaneLevel::ForgetSlottedObject(const zoxMorvaneRealTimeLight* object) {
	Forget(&zoxMorvaneLevel::m_cRTLights, object);
}

// The logic runs ahead of the area delays, so a change it makes to an area is seen by
// ProcessTriggerAreas in the same tick.
void zoxMorvaneLevel::Update() {
	m_cTriggerMgr.CheckTimeLimit();
	m_cTriggerMgr.ProcessActiveConditions();
	ProcessTriggerAreas();
	RegeneratePickups();
}

void zoxMorvaneLevel::ProcessTriggerAreas() {
	for (uint64_t i = 0; i < m_triggerAreas.Length(); ++i) {
		zoxMorvaneTriggerArea& area = m_triggerAreas[i];
		// Only a disabled area in enableMode 1 with delay left counts down; enabled areas, other
		// modes and a delay of zero are passed over.
		if (area.bEnabled == 0 && area.enableMode == 1 && area.enableDelay > 0.0f) {
			area.DecrementDelay();
		}
	}
}

// Changes the flag alone: the area stays in its group's lists and keeps its enableDelay.
void zoxMorvaneLevel::EnableTriggerArea(uint32_t index) {
	if (index < m_triggerAreas.Length()) {
		m_triggerAreas[index].bEnabled = 1;
	}
}

void zoxMorvaneLevel::DisableTriggerArea(uint32_t index) {
	if (index < m_triggerAreas.Length()) {
		// An area in enableMode 1 with delay left resumes its countdown at the next
		// ProcessTriggerAreas.
		m_triggerAreas[index].bEnabled = 0;
	}
}

namespace {

void SetTextureAnimationState(zoxMorvaneLevel& level, uint16_t index, uint32_t state) {
	if (index >= level.m_textureAnimations.Length()) {
		return;
	}
	// The index selects a reference that is followed in three steps: one of {group 2, textureGroup
	// 0, animation 1} leads to m_groups[2].texGroupList[0].polyAnims[1].
	const textureAnimRef_s& ref = level.m_textureAnimations[index];
	levelGroup_s& group = level.m_groups[ref.group];
	textureGroup_s& texGroup = group.texGroupList[ref.textureGroup];
	texGroup.polyAnims[ref.animation].m_dwState = state;
}

}

void zoxMorvaneLevel::StartTextureAnimation(uint16_t index) {
	SetTextureAnimationState(*this, index, 1);
}

void zoxMorvaneLevel::StopTextureAnimation(uint16_t index) {
	SetTextureAnimationState(*this, index, 0);
}

// Static and writing only to the two strings given, so a mission's texts can be read without a
// loaded level.
void zoxMorvaneLevel::LoadMissionName(const zoxFilePath& path, zoxStr& name, zoxStr& description) {
	const zoxMorvaneMissionText* text = zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(path);
	name = text->name;
	description = text->description;
}

namespace {

// The mission commands answer only in the play loop.
void PrintMission(bool description) {
	// The game is tested before its state is asked for, so a command given before the game exists
	// prints nothing.
	if (!zoxGame::cLocal || zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	const zoxStr& text = description ? level->m_missionDescription : level->m_missionName;
	zoxPlatform::cApp->CPrintf(zoxColor::green, "%s\n", text.c_str());
}

// Both commands share PrintMission; each lambda only supplies the flag that picks the text.
zoxCommandItem s_missionCommands[] = {
	{"g_missionname", [] { PrintMission(false); }},
	{"g_missiondesc", [] { PrintMission(true); }},
};

}
