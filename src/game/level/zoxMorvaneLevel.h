#pragma once
/*
  zoxMorvaneLevel: the one loaded level, reached through
  zoxMorvaneGame::GetLevel(). It owns the level's groups (rooms and tunnels,
  zoxMorvaneLevelGroup.h), its collision and portal trees, its scenery
  descriptions, trigger logic, trigger areas, path nodes, teleporters,
  forces, pickup regeneration, cameras, restart points and goals; it keeps
  non-owning slots for the level's game objects (scenery objects, spot
  effects, water volumes, lights), which live in the game's object list and
  put themselves into their slots. Each takes itself out of its slot when
  it is destroyed, whatever removed it (the object update removes an actor
  that leaves the world): a slot holds a live object or is empty, and every
  user of a slot passes over an empty one.

  - The change-level state destroys the previous level, makes an empty one
    and calls LoadLevel("levels/<name>/<name>"): the level's files are read
    in their fixed order (mxv, bsp and PBS, zon, trg, mis, txt, msg, bgo,
    fx, wat, cam, nod, tel, nme, gf, pic, stp, rtl, gol). Only the geometry
    and the trees stop a level from loading: a geometry or tree file that
    is missing or damaged is a game error naming the file (and the field).
  - The play loop calls Update once per tick, and VerifyPointers after a
    saved game was loaded: a slot its object did not come back to is a
    warning naming the slot, not an error.
  - Members are destroyed in reverse declaration order, which is the order
    in which they depend on each other; the game objects in the slot arrays
    are not touched.
  - Entities are addressed by index; an index at or beyond the count is
    ignored by the enable, disable, start and stop operations.
  - The files of scenery, spot effects, water and lights are refused whole,
    with a warning naming the file and the record, when a record places its
    object outside the level (PlacementInside): it would belong to no group,
    or leave the world at its first tick.

  Objects link themselves into groups' object lists (zoxMorvaneObject); a
  level must outlive every object linked into it, or unlink them first.

  zoxMorvaneRayCast (game/zoxMorvaneCollision.h) traces a segment through
  the level.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxIndirectArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/level/zoxMorvaneLevelBSP.h"
#include "game/level/zoxMorvaneLevelEntities.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/level/zoxMorvaneMXV.h"
#include "game/level/zoxMorvaneRestartPoint.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneBGObject;
class zoxMorvaneObject;
class zoxMorvaneSpotFX;
class zoxMorvaneWater;
class zoxFilePath;
class zoxMorvaneRealTimeLight;

struct enemyFileRecord_s;

// What the level asks of its enemies, which lie above it: the enemies fill
// it at start-up. Without it a level's enemy file makes no enemies and its
// events reach none.
struct levelEnemyImports_s {
	// Makes and spawns an enemy for each placement, then links followers to
	// their leaders.
	void (*spawn)(const zoxArray<enemyFileRecord_s>& records) = nullptr;
	// The level's events on the enemy of that record number still in the level.
	void (*enable)(unsigned index) = nullptr;
	void (*setAnimSeq)(unsigned index, unsigned sequence, float rate) = nullptr;
};

class zoxMorvaneLevel {
public:
	zoxMorvaneLevel();
	~zoxMorvaneLevel();
	zoxMorvaneLevel(const zoxMorvaneLevel&) = delete;
	zoxMorvaneLevel& operator=(const zoxMorvaneLevel&) = delete;

	// Reads every file of the level at path ("levels/<name>/<name>"). The
	// geometry or the collision and portal trees that cannot be read are a
	// game error (false where the game's error returns).
	bool LoadLevel(const zoxStr& path);
	// The geometry file at path: replaces the groups; levelName names the
	// texture folder and becomes m_levelName. A file that cannot be opened,
	// is not ours or is damaged is reported through the game's error.
	bool LoadMXV(const zoxStr& path, const zoxStr& levelName);
	void BuildGroupTriggerAreaLists();
	// Warns naming each empty slot of the four slot arrays (a saved game's
	// object that did not come back); the level goes on without it.
	void VerifyPointers();
	// The node references read anywhere in a save point into the game
	// level's nodes once the save is in; without intoLevel (or a level)
	// they are dropped (zoxMorvaneLevelSave.cpp).
	static void RestoreSavedNodes(bool intoLevel);
	// Empties every slot of the game's level that holds object; the slotted
	// kinds call it from their destructors.
	static void ForgetSlottedObject(const zoxMorvaneBGObject* object);
	static void ForgetSlottedObject(const zoxMorvaneSpotFX* object);
	static void ForgetSlottedObject(const zoxMorvaneWater* object);
	static void ForgetSlottedObject(const zoxMorvaneRealTimeLight* object);
	void Update();
	void ProcessTriggerAreas();
	void EnableTriggerArea(uint32_t index);
	void DisableTriggerArea(uint32_t index);
	// Scenery (zoxMorvaneLevelScenery.cpp, objects by zoxMorvaneBGObjectPlacement.cpp): one object
	// per record into m_pBGObjectActors. True for a missing file or one
	// without records (nothing changes); false, with a warning and no
	// objects, for a file that is not ours, cut short, names a kind
	// without a reader or places an object outside the level.
	bool LoadBGObjects(const zoxStr& path);
	void StartBGOAnim(uint32_t index);
	void StopBGOAnim(uint32_t index);
	void StartTextureAnimation(uint16_t index);
	// Spot effects (zoxMorvaneSpotFXPlacement.cpp): one
	// effect object per fx record into m_pSpotFXActors; false, with a warning
	// and no effects, when the file is missing, not ours, cut short or
	// places an effect outside the level.
	bool LoadSpotFX(const zoxStr& path);
	void EnableSpotFX(unsigned long index);
	void DisableSpotFX(unsigned long index);
	void StopTextureAnimation(uint16_t index);
	// Real-time lights (zoxMorvaneRealTimeLightPlacement.cpp):
	// one light object per rtl record into m_cRTLights; false, with a
	// warning, when the file is missing, not ours, damaged or places a
	// light outside the level.
	bool LoadRTLights(const zoxStr& path);
	// Enable or disable light slot index; an index beyond the slots does nothing.
	void EnableRTLight(uint32_t index);
	void DisableRTLight(uint32_t index);
	// Water (zoxMorvaneWaterPlacement.cpp): the wat file sets the groups'
	// water data and, unless reloadOnly, makes one water object per record
	// into m_pWaterObjectActors. A missing file is no water and true; a file
	// not ours, damaged or placing a volume outside the level warns and
	// answers false.
	bool LoadWater(const zoxStr& path, bool reloadOnly);
	void TriggerWaterFill(uint32_t index);
	void TriggerWaterDrain(uint32_t index);
	// The segment start..start + delta against the water volumes linked into
	// the group, in list order, until one is crossed (hitPoint: where).
	bool CollideWater(const zoxVec3& start, const zoxVec3& delta, uint32_t group, zoxVec3& hitPoint, float speed);
	// Under the surface of a volume linked into the group (its rectangle not
	// tested), or anywhere in a group of water type 2; damage, when given,
	// is added to.
	bool InWater(const zoxVec3& point, uint32_t group, float* damage);
	// Restart points (zoxMorvaneLevelRestartPoints.cpp): true when the stp file at
	// path was read or is missing; false, with a warning and the points as
	// they were, when it is not ours or damaged.
	bool LoadRestartPoints(const zoxStr& path);
	// Goals (zoxMorvaneLevelGoals.cpp): true when the gol file at path was read or
	// is missing; false, with a warning and no goals, when it is not ours
	// or damaged.
	bool LoadGoals(const zoxStr& path);
	static void LoadMissionName(const zoxFilePath& path, zoxStr& name, zoxStr& description);

	// Enemies (zoxMorvaneLevelEnemies.cpp). LoadEnemies makes and spawns one
	// enemy per placement of the enemy file at path, then links followers
	// to their leaders; true when the file was read or is missing (a level
	// without enemies), false with a warning when it is not ours or its
	// header is damaged. Placements the game cannot use are left out, each
	// with a warning naming the file and the record.
	bool LoadEnemies(const zoxStr& path);
	// Leaves out the placements outside every room, and gives a trigger mod
	// or pickup the level or the definitions lack the default: none.
	void KeepPlaceableEnemies(const zoxStr& path, zoxArray<enemyFileRecord_s>& records);
	// The level's events, by the enemy's record number; no enemy of that
	// number in the level (never placed, or removed) means nothing happens.
	void EnableEnemy(unsigned index);
	// Starts the sequence when the enemy's table has it, and sets the
	// animation rate in any case.
	void SetEnemyAnimSeq(unsigned index, unsigned sequence, float rate);
	static levelEnemyImports_s s_enemyImports;

	// On the simulating side of a multiplayer game, queues a taken pickup's
	// class and definition to be made again elsewhere.
	void AddItemToRegenQueue(const zoxMorvanePickupRegenInfo& item);
	// Pickups (zoxMorvaneLevelPickups.cpp; made by zoxMorvanePickup::SpawnAtPoint):
	// the pic file at path makes the regeneration points and their first
	// pickups; false, with a warning and no points, only for a file that is
	// not ours or damaged.
	bool LoadPickups(const zoxStr& path);
	// Shuffles the points' places (group and position) among them.
	void RandomizePickups();
	// Places one queued item at a free point; false when it has to wait.
	bool RegeneratePickup(const zoxMorvanePickupRegenInfo& record);
	// Per tick: keeps the bounty or the flag in play and places at most one
	// queued item (multiplayer, simulating side).
	void RegeneratePickups();
	bool RegeneratePickupWithClassName(const zoxStr& name);

	// Group access.
	uint32_t GroupCount() const { return static_cast<uint32_t>(m_groups.Length()); }
	levelGroup_s& Group(uint32_t index) { return m_groups[index]; }
	const levelGroup_s& Group(uint32_t index) const { return m_groups[index]; }

	// Group queries (zoxMorvaneLevelQueries.cpp). Group indices are those of
	// m_groups and are asserted to be in range, except InsideBSP's, which
	// wraps around the collision trees (group modulo their count).
	// Within group's box grown by 25 on every side.
	bool InsideGroup(const zoxVec3& point, uint32_t group) const;
	// Where a level file may place an object: a finite point within the
	// actors' world radius and inside some group's box (InsideGroup).
	bool PlacementInside(const zoxVec3& point) const;
	// In the open space of the group's collision tree; the box test while
	// the trees are not loaded.
	bool InsideBSP(const zoxVec3& point, int group) const;
	// The first group, in group order, whose tree holds the point; 0 when none.
	uint32_t PointInGroup(const zoxVec3& point) const;
	// b is in a's visibility mask; false (asserted) for a group without one.
	bool GroupsAreVisible(unsigned a, unsigned b) const;
	// Seen from the group of some player's bike in the game (state 3); the
	// local form asks the eight local clients' players.
	bool GroupVisibleToAnyPlayer(uint32_t group) const;
	bool GroupVisibleToAnyLocalPlayer(uint32_t group) const;
	float GetSoundDistance(unsigned a, unsigned b) const;

	// Path nodes (zoxMorvanePathNodes.cpp): the node file at path; true when
	// read or missing, false (with a warning, no nodes) when it is not ours,
	// is damaged or the level has no groups.
	bool LoadPathNodes(const zoxStr& path);
	// Cameras (zoxMorvaneLevelCameras.cpp): the camera file at path; true
	// when read or missing, false (with a warning, no cameras) otherwise.
	bool LoadCameras(const zoxStr& path);
	// Camera n becomes the camera in use (a followed missile is let go).
	void EnableRemoteCamera(size_t n);
	// Camera n is switched off, and no longer in use if it was.
	void DisableRemoteCamera(size_t n);

	// Trigger areas, teleporters and forces (zoxMorvaneLevelZones.cpp).
	// The area checks run the enabled areas of group's list for a move or
	// a shot's step and apply the mods it selects; false for a group out of
	// range. weaponType 0 is a primary shot, 1 a secondary one.
	bool TriggerAreaPlayerCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group);
	bool TriggerAreaEnemyCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group);
	bool TriggerAreaPlayerShootsCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group, uint32_t weaponType,
		uint32_t weapon);
	bool TriggerAreaEnemyShootsCheck(const zoxVec3& from, const zoxVec3& to, uint32_t group, uint32_t weaponType,
		uint32_t weapon);
	// The tel file at path; true when read or missing, false (after a
	// warning, with no teleporters) when it is not ours or damaged.
	bool LoadTeleporters(const zoxStr& path);
	// Sends object to a linked destination when its move from start entered
	// an active teleporter of group; true when it did.
	bool CheckTeleportArea(zoxMorvaneObject* object, const zoxVec3& start, unsigned group);
	void EnableTeleporter(unsigned long n);
	void DisableTeleporter(unsigned long n);
	// The gf file at path, as LoadTeleporters.
	bool LoadExternalForce(const zoxStr& path);
	// Adds every active force of group that the move touches into push and
	// scalar (view shakes go to local client 0's bike); true when one acted.
	bool CheckExternalForceArea(const zoxVec3& start, const zoxVec3& end, unsigned group, zoxVec3& push,
		float& scalar);
	void EnableExternalForce(unsigned long n);
	void DisableExternalForce(unsigned long n);

	// The logic's LEVEL_END variable is set (a level without one never ends by it).
	bool HasLevelEnded() const { return m_cTriggerMgr.HasLevelEnded(); }

	zoxStr m_missionName;
	zoxStr m_missionDescription;
	zoxMorvaneTextMgr m_cTextMgr;
	zoxStaticArray<levelGroup_s> m_groups;
	zoxArray<levelStartPos_s> m_startPositions;
	zoxStr m_levelName;
	zoxArray<zoxStr> m_textureNames;
	zoxStaticArray<zoxArray<uint16_t>> m_textureAnimSequences;
	zoxArray<textureAnimRef_s> m_textureAnimations;
	bspHeader_s m_bspHeader;
	bspPortalHeader_s m_portalHeader;
	zoxArray<bgObjectInfo_t> m_bgObjectInfos;
	zoxArray<zoxMorvaneBGObject*> m_pBGObjectActors;
	// The object enemies attack and the players defend; the level holds a
	// reference, which the object drops itself when it goes first.
	zoxRefCountPtr<zoxMorvaneObject> m_pDefendBGObject;
	zoxArray<zoxMorvaneSpotFX*> m_pSpotFXActors;
	zoxStaticArray<zoxMorvaneTriggerArea, 16ul> m_triggerAreas;
	zoxMorvaneTriggerMgr m_cTriggerMgr;
	zoxArray<zoxMorvaneWater*> m_pWaterObjectActors;
	zoxMorvaneNodeManager m_cNodeManager;
	// Sized once per load: the group lists link into the records.
	zoxStaticArray<zoxMorvaneTeleporter> m_teleporters;
	zoxStaticArray<zoxMorvaneExternalForce> m_externalForces;
	zoxStaticArray<zoxUniquePtr<zoxMorvaneRegenPoint>, 16ul> m_regenPoints;
	zoxIndirectArray<zoxMorvanePickupRegenInfo> m_regenQueue;
	float m_fRegenDelay = 0.0f;
	zoxStaticArray<zoxMorvaneCamera> m_cameras;
	zoxMorvaneCamera* m_pActiveRemoteCamera = nullptr;
	zoxArray<zoxMorvaneRealTimeLight*> m_cRTLights;
	zoxStaticArray<zoxMorvaneRestartPoint> m_restartPoints;
	zoxMorvaneGoalArray m_goals;
};

// Saves (zoxMorvaneLevelSave.cpp). The level's saved state as one chunk:
// its name with the zero byte, the trigger logic, the path nodes, one
// nested archive each of scenery descriptions, trigger areas, teleporters,
// forces and restart points, the regeneration points, the slot counts of
// lights, spot effects, water and scenery, the group count and per group
// `visited`, `waterHeight` and `waterType`.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneLevel& level);
// Reads the chunk after the cursor into a fresh level that is already the
// game's level (the records link into its groups): the geometry, trees,
// mission text, messages and cameras are read again from the level's
// files, the records and logic from the save, the slots made null for the
// restored objects to fill, the area lists built, node references resolved
// and the water file read for the groups. Saves older than 1.4.1 keep the
// groups as the files made them. A missing or damaged chunk, a group count
// other than the level's, or trees that cannot be read, is a game error
// naming the save and the record or file.
zoxMorvaneLevel& operator>>=(zoxMorvaneLevel& level, zoxArchive& archive);
// The regeneration points: the count, then one chunk per point. Reading
// deletes the old points and makes each point anew; false when damaged.
zoxArchive& operator<<=(zoxArchive& archive, zoxStaticArray<zoxUniquePtr<zoxMorvaneRegenPoint>, 16ul>& points);
bool operator>>=(zoxStaticArray<zoxUniquePtr<zoxMorvaneRegenPoint>, 16ul>& points, zoxArchive& archive);
