/*
 * Runs one enemy from placement to removal. Spawn builds it from its level info and the definition
 * that info names, loading models, guns and brain; Deserialize rebuilds the same parts from a
 * save, and InitCommonData restores the links a save does not hold. Tick advances a small state
 * machine from waiting through materialising to active and killed. While active, guns update, the
 * brain decides, the guns carry out its aim, and the animation and model follow. The brain may
 * remove its own enemy in mid-tick, so Remove and ActiveTick share a flag and a retired pointer.
 */
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneObjectView.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxStatManager.h"
#include "core/zoxTaggedMemory.h"
#include "game/enemy/zoxMorvaneAIBrainBosses.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "geometry/zoxSphere.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZOX_IMPLEMENT_CLASS(zoxMorvaneEnemy, zoxMorvaneFoe)

zoxCvar g_randomvictorycallouts("g_randomvictorycallouts", CVF_BOOL | CVF_CONFIG, "0",
	"Player makes random victory callouts when defeating common enemies");

zoxStatPerformanceTimer& zoxMorvaneEnemy::AITimer() {
	static zoxStatPerformanceTimer* const timer =
		new zoxStatPerformanceTimer("AI Time", *zoxStatManager::GetProgramGroup("morvane"));
	return *timer;
}

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;


// Every enemy's tick is a section: while the row is hidden it costs no call.
struct scopedTimer_t {
	explicit scopedTimer_t(zoxStatPerformanceTimer& timer) : timer(timer) {
		if (!timer.HiddenAndReset()) {
			timer.StartTimer();
		}
	}
	~scopedTimer_t() {
		if (!timer.HiddenAndReset()) {
			timer.EndTimer();
		}
	}
	zoxStatPerformanceTimer& timer;
};

bool Contains(const zoxStr& text, const char* part) {
	return std::strstr(text.c_str(), part) != nullptr;
}

bool IsCOBName(const zoxStr& name) {
	return Contains(name, ".cob") || Contains(name, ".COB");
}

bool IsMXName(const zoxStr& name) {
	return Contains(name, ".mx") || Contains(name, ".MX");
}

// A model path read from a save: a relative name that stays in its folder.
bool IsSafeModelName(const char* name) {
	// Refuses an empty name, one that begins at a root, and any colon, backslash or double dot
	// wherever it stands. So a/b.cob passes, while ../b.cob and even a..b.cob do not.
	return name[0] != '\0' && name[0] != '/' && name[0] != '\\' && std::strstr(name, "..") == nullptr &&
		std::strchr(name, ':') == nullptr && std::strchr(name, '\\') == nullptr;
}

// The models a save may name: the MX model lies under "models/".
bool IsSavedMXPathAllowed(const char* path) {
	// The prefix is 7 characters, so models/ship.mx is judged as ship.mx, and the bare prefix
	// leaves an empty name that is refused.
	return std::strncmp(path, "models/", 7) == 0 && IsSafeModelName(path + 7);
}

// Spot effects read the loaded model: main-thread work while commands record.
void InitSpotFxOnMainThread(zoxMorvaneMXRenderResource* model) {
	if (zoxTaggedMemory::IsShuttingDown() || !zoxRender::cCommands) {
		model->InitSpotFx();
	} else {
		// The command captures a counted reference, which keeps the model alive until the command
		// has run even if the enemy has let go of it by then.
		zoxRender::cCommands->AddCommand([held = zoxMorvaneMXRenderResourcePtr(model)] { held->InitSpotFx(); });
	}
}

void SetComponentAxis(zoxMorvaneComponent* component, const zoxVec3& fallback) {
	component->m_bManualRotation = true;
	if (!component->GetObjectAxis()) {
		component->m_axis = fallback;
		component->m_pivot = zoxVec3();
	}
}

}

// enemyLevelInfo_s ----------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const enemyLevelInfo_s& info) {
	// The fields go into a nested archive that is added as one chunk, so the outer archive
	// advances by one block whatever the fields are. The reader below takes them in this same
	// order, and both must change together.
	zoxArchive nested;
	nested.Init();
	nested.AddValue(info.group);
	nested.AddValue(info.type);
	nested.AddValue(info.spare);
	nested.AddValue(info.generateType);
	nested.AddValue(info.position);
	nested.AddValue(info.direction);
	nested.AddValue(info.up);
	nested.AddValue(info.triggerMod);
	nested.AddValue(info.nodeMask);
	nested.AddValue(info.pickup);
	nested.AddValue(info.leader);
	nested.AddValue(info.generateDelay);
	nested.AddValue(info.index);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(enemyLevelInfo_s& info, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	return nested.NextValue(info.group) && nested.NextValue(info.type) && nested.NextValue(info.spare) &&
		nested.NextValue(info.generateType) && nested.NextValue(info.position) && nested.NextValue(info.direction) &&
		nested.NextValue(info.up) && nested.NextValue(info.triggerMod) && nested.NextValue(info.nodeMask) &&
		nested.NextValue(info.pickup) && nested.NextValue(info.leader) && nested.NextValue(info.generateDelay) &&
		nested.NextValue(info.index);
}

// Life ----------------------------------------------------------------------------------

zoxMorvaneEnemy::zoxMorvaneEnemy() = default;

zoxMorvaneEnemy::~zoxMorvaneEnemy() {
	delete m_pRetiredBrain;
	m_voice.Stop();
	m_turretBases.Empty();
	m_turretGuns.Empty();
	m_guns.Empty();
	m_pLeader = nullptr;
	ReleaseModels();
}

void zoxMorvaneEnemy::ReleaseModels() {
	if (m_pComponentedObject) {
		m_pComponentedObject->m_pOwner = nullptr;
		delete m_pComponentedObject;
		m_pComponentedObject = nullptr;
	}
	if (m_pMXModel.IsValid()) {
		// The last reference goes on the main thread (the adaptor's rule).
		m_pMXModel = nullptr;
	}
}

void zoxMorvaneEnemy::LoadModels() {
	const zoxStr& name = m_pEnemyInfo->model;
	if (IsCOBName(name)) {
		delete m_pComponentedObject;
		m_pComponentedObject = new zoxMorvaneComponentedObject();
		m_pComponentedObject->LoadFromFile(name, "models/", this);
		// A file that yields no models is dropped at once, since the other methods take a non-null
		// componented object to mean there are parts to trace, bound and draw.
		if (m_pComponentedObject->m_models.Length() == 0) {
			m_pComponentedObject->m_pOwner = nullptr;
			delete m_pComponentedObject;
			m_pComponentedObject = nullptr;
		}
	}
	if (IsMXName(name)) {
		m_pMXModel = zoxMorvaneMXRenderResourcePtr(new zoxMorvaneMXRenderResource(name.c_str()));
		m_pMXModel->GameThreadInit();
		InitSpotFxOnMainThread(m_pMXModel.Get());
	}
}

void zoxMorvaneEnemy::Spawn() {
	zoxMorvaneObject::Spawn();
	m_pEnemyInfo = g_cEnemyInfos.Find(static_cast<int32_t>(m_levelInfo.type));
	if (!m_pEnemyInfo) {
		zoxPlatform::Warn("zoxMorvaneEnemy::Spawn: Enemy %i has no valid enemy definition (type: %i)\n",
			static_cast<int32_t>(m_levelInfo.index), static_cast<int32_t>(m_levelInfo.type));
		Remove();
		return;
	}
	const enemyInfo_s& info = *m_pEnemyInfo;
	m_dwShipFlags |= OBJFLAG_SPAWNED;
	m_vOrigin = m_levelInfo.position;
	m_fRadius = info.radius;
	m_fShield = static_cast<float>(info.shield) * zoxMorvaneGame::GetEnemyHealthScaleModifier();
	m_fHull = 0.0f;
	m_fHealth = 0.0f;
	// Kept as a cosine for the cone tests: 60 degrees becomes 0.5 and 90 degrees becomes 0, so a
	// wider cone has a smaller value.
	m_fViewConeCos = std::cos(info.viewCone * DEGREES_TO_RADIANS);
	m_fTauntTime = FIRST_TAUNT_TIME;
	m_dwNodeMask = m_levelInfo.nodeMask;

	m_pPrimaryWeapon = info.primaryWeaponDef.IsEmpty() ? nullptr
		: zoxMorvaneGame::GetPrimaryWeapon(info.primaryWeaponDef.c_str());
	m_pSecondaryWeapon = info.secondaryWeaponDef.IsEmpty() ? nullptr
		: zoxMorvaneGame::GetSecondaryWeapon(info.secondaryWeaponDef.c_str());
	m_pAltSecondaryWeapon = info.altSecondaryWeaponDef.IsEmpty() ? nullptr
		: zoxMorvaneGame::GetSecondaryWeapon(info.altSecondaryWeaponDef.c_str());
	m_pAnimSeqs = info.animSeqDefinition.IsEmpty() ? nullptr
		: zoxMorvaneGame::GetAnimSeqs(info.animSeqDefinition.c_str());

	// There are three ways to start. At start means active with both timers at zero. After a delay
	// fills m_fGenerateTime, which Tick counts down at once. Any other type parks the delay in
	// m_fGenerateDelay, where it waits until Enable moves it across; a delay of 2 then takes 2
	// times SECOND_TICKS from that call.
	if (m_levelInfo.generateType == enemyLevelInfo_s::GENERATE_AT_START) {
		m_state = STATE_ACTIVE;
		m_fGenerateTime = 0.0f;
		m_fGenerateDelay = 0.0f;
	} else {
		m_state = STATE_WAITING;
		m_dwFlags |= FLAG_HIDDEN;
		if (m_levelInfo.generateType == enemyLevelInfo_s::GENERATE_AFTER_DELAY) {
			m_fGenerateTime = m_levelInfo.generateDelay * SECOND_TICKS;
			m_fGenerateDelay = 0.0f;
		} else {
			m_fGenerateDelay = m_levelInfo.generateDelay * SECOND_TICKS;
			m_fGenerateTime = 0.0f;
		}
	}

	LoadModels();
	UpdateBoundingBox();
	SetRotation(m_levelInfo.direction.ToRotationFromUpVector(m_levelInfo.up));
	SetAndLinkGroup(m_levelInfo.group);

	m_guns.Empty();
	m_gunCount = static_cast<int32_t>(info.gun.Length());
	// Guns are all added before the first Init, because growing the array can move its elements
	// and Init ties a gun to its owner.
	for (int32_t g = 0; g < m_gunCount; ++g) {
		m_guns.Add(zoxMorvaneEnemyGun());
	}
	for (int32_t g = 0; g < m_gunCount; ++g) {
		m_guns[static_cast<uint32_t>(g)].Init(this, static_cast<uint32_t>(g));
	}

	// The owner is set before Init, since a brain's Init may read it, as the turret's does. If no
	// brain is made the enemy stays in the level but Tick returns early for it.
	if (zoxMorvaneAIBrain* made = zoxMorvaneAIBrain::CreateOfClass(info.brainClass.c_str())) {
		m_pBrain.Reset(made);
		m_pBrain->SetOwner(this);
		m_pBrain->Init();
		m_pBrain->SetMode(info.initialMode);
	} else {
		// A class of another kind is refused like an unknown one: only a
		// brain may fly the enemy.
		zoxPlatform::Warn("zoxMorvaneEnemy::Spawn: %s is an invalid AI brain class\n", info.brainClass.c_str());
	}

	if (m_pAnimSeqs && m_pAnimSeqs->Length() > 0) {
		SetAnimSeq(0);
	}
	InitCommonData();
}

// Fills in what a save does not hold: the trigger mod, the turret component lists and the fire
// positions. Spawn calls it last for a new enemy, InitTransientData for a restored one, and it
// empties the lists before filling them.
void zoxMorvaneEnemy::InitCommonData() {
	m_pTriggerMod = nullptr;
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (level && m_levelInfo.triggerMod >= 0) {
		m_pTriggerMod = level->m_cTriggerMgr.Mod(static_cast<uint32_t>(m_levelInfo.triggerMod));
	}
	m_turretBases.Empty();
	m_turretGuns.Empty();
	if (m_pComponentedObject) {
		m_pComponentedObject->m_pOwner = this;
		for (uint32_t m = 0; m < m_pComponentedObject->m_models.Length(); ++m) {
			zoxMorvaneMXRenderResource* model = m_pComponentedObject->m_models[m].Get();
			if (model) {
				model->m_renderFlags |= zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;
				InitSpotFxOnMainThread(model);
			}
		}
		if (m_pEnemyInfo) {
			for (int32_t index : m_pEnemyInfo->turretBaseComponent) {
				zoxMorvaneComponent* component =
					m_pComponentedObject->GetComponentFromIndex(static_cast<uint32_t>(index));
				if (component) {
					SetComponentAxis(component, zoxVec3(0.0f, 0.0f, 1.0f));
				}
				// A missing component is added as null to keep the list in step with the
				// definition, because ActiveTick looks entries up by gun index and tests each for
				// null.
				m_turretBases.Add(component);
			}
			for (int32_t index : m_pEnemyInfo->turretGunComponent) {
				zoxMorvaneComponent* component =
					m_pComponentedObject->GetComponentFromIndex(static_cast<uint32_t>(index));
				if (component) {
					SetComponentAxis(component, zoxVec3(1.0f, 0.0f, 0.0f));
					// Turns an axis that points to negative x the other way, so (-1, 0, 0) becomes
					// (1, 0, 0) and the same pitch angle tilts both such guns in the same sense.
					if (component->m_axis.x < 0.0f) {
						component->m_axis = component->m_axis * -1.0f;
					}
				}
				m_turretGuns.Add(component);
			}
		}
	}
	if (m_pEnemyInfo) {
		const enemyInfo_s& info = *m_pEnemyInfo;
		m_pFirePositions =
			info.firePositionDef.IsEmpty() ? nullptr : zoxMorvaneGame::GetFirePosition(info.firePositionDef.c_str());
		m_pAltFirePositionsLeft = info.altFirePositionDefLeft.IsEmpty()
			? nullptr
			: zoxMorvaneGame::GetFirePosition(info.altFirePositionDefLeft.c_str());
		m_pAltFirePositionsRight = info.altFirePositionDefRight.IsEmpty()
			? nullptr
			: zoxMorvaneGame::GetFirePosition(info.altFirePositionDefRight.c_str());
	}
	if (m_pMXModel.IsValid() && !(m_dwShipFlags & SHIP_INTERPOLANTS_REGISTERED)) {
		RegisterInterpolants();
	}
}

// Applies a linked mod at most once. The member is cleared before the call, so a Disable followed
// by Remove, or a Remove set off by the mod itself, finds nothing left to apply.
void zoxMorvaneEnemy::ApplyTriggerMod() {
	zoxMorvaneTriggerMgr::triggermod_t* mod = m_pTriggerMod;
	m_pTriggerMod = nullptr;
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (mod && level) {
		level->m_cTriggerMgr.ApplyTriggerMod(mod);
	}
}

void zoxMorvaneEnemy::Remove() {
	ApplyTriggerMod();
	ReleaseModels();
	// Releasing leaves m_pBrain null, which tells ActiveTick to stop; it deletes the retired brain
	// once the call into it has returned.
	if (m_bBrainTicking) {
		// Removed by its own brain: the brain is still inside its tick.
		m_pRetiredBrain = m_pBrain.Release();
	}
	m_pBrain.Reset();
	if (CanHaveBossBar() && zoxGame::cLocal) {
		for (int32_t c = 0; c < MAX_LOCALPLAYERS; ++c) {
			if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(c)) {
				player->ClearBossBarIfTarget(this);
			}
		}
	}
	m_turretBases.Empty();
	m_turretGuns.Empty();
	m_guns.Empty();
	m_gunCount = 0;
	m_pLeader = nullptr;
	zoxMorvaneObject::Remove();
}

void zoxMorvaneEnemy::OnBeginLevel() {
	if (!RemoveRequested()) {
		if (m_pLeader.IsValid()) {
			// The offset is turned into the leader's own frame, so the place in formation keeps
			// its meaning when the leader turns.
			m_vLeaderOffset = m_pLeader->m_inverse.TransformPoint(m_vOrigin - m_pLeader->m_vOrigin);
		}
		if (m_pBrain) {
			m_pBrain->m_modes.Exec(zoxMorvaneAIBrainEvents::OnBeginLevel);
		}
	}
	zoxActor::OnBeginLevel();
}

void zoxMorvaneEnemy::OnEndLevel() {
	if (CanHaveBossBar() && zoxGame::cLocal) {
		for (int32_t c = 0; c < MAX_LOCALPLAYERS; ++c) {
			if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(c)) {
				player->ClearBossBarIfTarget(this);
			}
		}
	}
	zoxActor::OnEndLevel();
}

void zoxMorvaneEnemy::InitTransientData() {
	if (RemoveRequested()) {
		// Skipped by its load: nothing to link or rebuild.
		return;
	}
	zoxMorvaneObject::InitTransientData();
	if (m_pBrain) {
		m_pBrain->m_modes.Exec(zoxMorvaneAIBrainEvents::InitTransientData);
	}
	if (m_dwFlags & FLAG_RESTORED) {
		InitCommonData();
	}
}

// Questions -----------------------------------------------------------------------------

bool zoxMorvaneEnemy::CanTaunt() const {
	return m_pEnemyInfo != nullptr && !m_pEnemyInfo->voicePrefix.IsEmpty();
}

bool zoxMorvaneEnemy::CanHaveBossBar() const {
	return m_pEnemyInfo != nullptr && (!m_pEnemyInfo->voicePrefix.IsEmpty() || m_pEnemyInfo->bVictoryVoice);
}

bool zoxMorvaneEnemy::ShouldFreeze() const {
	// The cheat first: it is off nearly always, and the brain's answer is a virtual call.
	if (!zoxGame::cLocal || !(zoxGame::cLocal->GetCheatFlags() & CHEAT_FREEZEENEMIES) || m_fShield <= 0.0f) {
		return false;
	}
	return !(m_pBrain && !m_pBrain->CanFreeze()) && !(m_pEnemyInfo && m_pEnemyInfo->bNoFreeze);
}

float zoxMorvaneEnemy::StealthDrawFactor() {
	return m_fCloakFade > 0.0f ? 1.0f - STEALTH_FADE * m_fCloakFade : 1.0f;
}

// Returns 0 without a definition, so a caller that divides by it has to test first.
float zoxMorvaneEnemy::MaxShield() {
	return m_pEnemyInfo ? static_cast<float>(m_pEnemyInfo->shield) * zoxMorvaneGame::GetEnemyHealthScaleModifier()
						: 0.0f;
}

// Leans towards yes. A player outside the level's BSP counts as seeing the enemy, as does a trace
// that ends without a hit node; only when every player in the game with an actor is cut off is the
// answer no. Without a game or level it is also no.
bool zoxMorvaneEnemy::IsVisibleToPlayers() const {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!zoxGame::cLocal || !level) {
		return false;
	}
	for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
		zoxPlayer* player = zoxGame::cLocal->GetPlayer(p);
		if (!player || !player->m_bInGame || !player->m_pActor.IsValid()) {
			continue;
		}
		const zoxPuppet* bike = player->m_pActor.Get();
		if (!level->InsideBSP(bike->m_vOrigin, static_cast<int>(bike->m_dwGroup))) {
			return true;
		}
		zoxMorvaneRayCast ray;
		if (!ray.Trace(m_vOrigin, bike->m_vOrigin, m_dwGroup, this, 0, nullptr) || ray.hitNode == nullptr) {
			return true;
		}
	}
	return false;
}

// Commands ------------------------------------------------------------------------------

void zoxMorvaneEnemy::Enable() {
	if (!m_bAlive || m_state == STATE_ACTIVE || m_fGenerateTime > 0.0f) {
		return;
	}
	// A stored delay makes the first call only start the countdown. The delay is cleared with it,
	// so when Tick reaches zero and calls Enable again, this test is passed over and the enemy
	// appears. Calls during the countdown return at the test above.
	if (m_fGenerateDelay != 0.0f) {
		m_fGenerateTime = m_fGenerateDelay;
		m_fGenerateDelay = 0.0f;
		return;
	}
	if (IsVisibleToPlayers()) {
		m_fMaterializeTime = MATERIALISE_TICKS;
		m_state = STATE_MATERIALISING;
		m_dwFlags |= FLAG_HIDDEN;
		if (zoxGame::cParticleManager) {
			zoxGame::cParticleManager->SpawnParticle(MATERIALISE_PARTICLE, this, m_vOrigin, m_orientation, zoxVec3(),
				static_cast<uint16_t>(m_dwGroup));
		}
	} else {
		m_state = STATE_ACTIVE;
		m_dwFlags &= ~FLAG_HIDDEN;
	}
	if (CanTaunt()) {
		m_fTauntTime = TAUNT_INTERVAL;
		m_voice.PlayTaunt(this, m_pEnemyInfo->voicePrefix.c_str());
	}
}

// Returns the enemy to waiting without touching its timers. With a zero timer and the enemy alive,
// the waiting case in Tick then does nothing until Enable is called.
void zoxMorvaneEnemy::Disable() {
	m_state = STATE_WAITING;
	ApplyTriggerMod();
}

void zoxMorvaneEnemy::SetAnimSeq(int32_t index) {
	// An index out of range leaves the current sequence running. A sequence whose start equals its
	// end sets its pose but not m_bAnimating, so 10 to 10 is over at once while 10 to 20 plays;
	// the turret brain waits on that flag.
	if (!m_pAnimSeqs || index < 0 || static_cast<uint32_t>(index) >= m_pAnimSeqs->Length()) {
		return;
	}
	const animSeq_s& seq = (*m_pAnimSeqs)[static_cast<uint32_t>(index)];
	m_fAnimFrame = seq.startTime;
	m_animSeq = index;
	m_bAnimating = seq.startTime < seq.endTime;
}

void zoxMorvaneEnemy::ReactToMine(zoxGameObject* mine, float distanceSquared) {
	// Works on squared distance to spare a root: a radius of 50 gives a reach of 300, compared as
	// 90000.
	const float reach = 2.0f * m_fRadius + 200.0f;
	if (m_pBrain && distanceSquared <= reach * reach) {
		m_pBrain->ReactToMine(mine, distanceSquared);
	}
}

void zoxMorvaneEnemy::ShotDownAt(const zoxVec3& position, uint32_t group) {
	if (!m_pBrain || !m_pBrain->InstanceOf(zoxMorvaneAIBrainZaderezazi::info) ||
		zoxRand::Byte() > SHOT_DOWN_AMMO_CHANCE) {
		return;
	}
	// The drop falls where the missile was shot down.
	const zoxVec3 origin = m_vOrigin;
	const uint32_t ownGroup = m_dwGroup;
	// SpawnGeneralAmmo takes no position, so the enemy's own origin and group are lent to it and
	// put back straight after.
	m_vOrigin = position;
	m_dwGroup = group;
	SpawnGeneralAmmo();
	m_vOrigin = origin;
	m_dwGroup = ownGroup;
}

const char* zoxMorvaneEnemy::DisplayName() const {
	return m_pEnemyInfo ? m_pEnemyInfo->displayName.c_str() : nullptr;
}

void zoxMorvaneEnemy::MissileIncoming(const zoxVec3& position) {
	if (m_pBrain) {
		m_pBrain->m_flags |= zoxMorvaneAIBrain::FLAG_MISSILE_INCOMING;
	}
	m_vThreatPosition = position;
}

// Tick ----------------------------------------------------------------------------------

void zoxMorvaneEnemy::Tick() {
	scopedTimer_t timed(AITimer());
	zoxMorvaneObject::Tick();
	// Tested after the base tick, which may have asked for removal. An enemy without a brain goes
	// no further, so its state does not advance here.
	if (!m_pBrain || RemoveRequested()) {
		return;
	}
	const bool cloaked = (m_dwShipFlags & OBJFLAG_CLOAKED) != 0;
	m_fCloakFade = zoxMath::IncMax(m_fCloakFade, CLOAK_FADE_STEP, cloaked ? 1.0f : 0.0f);
	// A model whose reading is over (initialised) without geometry.
	if (m_pMXModel.IsValid() && m_pMXModel->IsInitialised() && !m_pMXModel->m_bLoaded) {
		zoxPlatform::Warn("zoxMorvaneEnemy::Spawn: Enemy %i has no valid model for %s\n",
			static_cast<int32_t>(m_levelInfo.index), m_pMXModel->m_fileName.c_str());
		Remove();
		return;
	}
	switch (m_state) {
	case STATE_WAITING:
		if (m_fGenerateTime > 0.0f) {
			m_fGenerateTime -= 1.0f;
			if (m_fGenerateTime <= 0.0f) {
				// A timer with a fraction passes below zero, 0.5 becoming -0.5, so it is set to
				// exactly 0, which is the value the test below compares with.
				m_fGenerateTime = 0.0f;
				Enable();
			}
		}
		if (m_fGenerateTime == 0.0f && !m_bAlive) {
			m_state = STATE_KILLED;
		}
		break;
	case STATE_MATERIALISING:
		m_fMaterializeTime -= 1.0f;
		// The test is for below zero, so a time of 3 goes to 2, 1, 0 and -1 and ends on the fourth
		// tick.
		if (m_fMaterializeTime < 0.0f) {
			m_state = STATE_ACTIVE;
			m_dwFlags &= ~FLAG_HIDDEN;
		}
		break;
	case STATE_KILLED:
		Kill();
		break;
	default:
		ActiveTick();
		break;
	}
}

void zoxMorvaneEnemy::ActiveTick() {
	if (CanTaunt()) {
		m_fTauntTime -= 1.0f;
		if (m_fTauntTime < 0.0f) {
			m_fTauntTime = TAUNT_INTERVAL;
			m_voice.PlayTaunt(this, m_pEnemyInfo->voicePrefix.c_str());
		}
	}
	for (zoxMorvaneEnemyGun& gun : m_guns) {
		if (!gun.m_pOwner.IsValid()) {
			gun.m_pOwner = this;
		}
		gun.Update();
	}
	if (m_pNearestNode) {
		UpdateNearestNode();
	}
	// Aim commands hold for one tick. They are zeroed before the brain runs, so a gun gets no turn
	// from an old command when the brain is frozen or sets none.
	for (zoxMorvaneEnemyGun& gun : m_guns) {
		gun.m_fAimYaw = 0.0f;
		gun.m_fAimPitch = 0.0f;
	}
	if (!ShouldFreeze()) {
		m_bBrainTicking = true;
		m_pBrain->Tick();
		m_bBrainTicking = false;
		if (m_pRetiredBrain) {
			delete m_pRetiredBrain;
			m_pRetiredBrain = nullptr;
		}
		// A null brain means the enemy was removed during its tick. Its guns and models are gone
		// too, so nothing below may run.
		if (!m_pBrain) {
			return;
		}
	}
	if (CanHaveBossBar() && GetTarget() && zoxGame::cLocal) {
		for (int32_t c = 0; c < MAX_LOCALPLAYERS; ++c) {
			zoxPlayer* player = zoxGame::cLocal->GetLocalPlayerActive(c) ? zoxGame::cLocal->GetClientPlayer(c) : nullptr;
			if (player) {
				player->SetToBossBar(this);
			}
		}
	}
	if (m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_AWAKE) {
		for (zoxMorvaneEnemyGun& gun : m_guns) {
			const enemyGunInfo_s* info = gun.m_pGunInfo;
			if (info && info->bPreciseRotation) {
				gun.CarryOutPreciseMovementCommands();
			} else {
				gun.CarryOutMovementCommands();
			}
			// The gun's own index picks the turret part, not its place in the array, as the two
			// can differ after a load that dropped a gun.
			const uint32_t k = gun.Index();
			if (k < m_turretBases.Length() && m_turretBases[k]) {
				// The part turns against the gun's sign and then adds its fixed offset: a yaw of
				// 30 with an offset of 90 gives -30 + 90 = 60. The angle is normalised before and
				// after, since the sum can leave the range again.
				float angle = -static_cast<float>(gun.m_yawAngle);
				zoxAngle::Normalize(angle);
				angle += info ? info->baseAngleOffset : 0.0f;
				zoxAngle::Normalize(angle);
				m_turretBases[k]->m_fAngle = angle;
			}
			if (k < m_turretGuns.Length() && m_turretGuns[k]) {
				float angle = -static_cast<float>(gun.m_pitchAngle);
				zoxAngle::Normalize(angle);
				angle += info ? info->turretAngleOffset : 0.0f;
				zoxAngle::Normalize(angle);
				m_turretGuns[k]->m_fAngle = angle;
			}
		}
	}
	if (m_pAnimSeqs && m_bAnimating && m_animSeq >= 0 && static_cast<uint32_t>(m_animSeq) < m_pAnimSeqs->Length()) {
		const animSeq_s& seq = (*m_pAnimSeqs)[static_cast<uint32_t>(m_animSeq)];
		// The last step is cut to the end time: frame 9 at a rate of 2 with an end of 10 stops at
		// 10, not 11, and m_bAnimating falls on that same tick.
		m_fAnimFrame = m_fAnimFrame + m_fAnimRate < seq.endTime ? m_fAnimFrame + m_fAnimRate : seq.endTime;
		if (m_fAnimFrame >= seq.endTime) {
			m_bAnimating = false;
		}
	}
	if (m_pComponentedObject) {
		const zoxVec3 centre = (m_bounds.m_vMin + m_bounds.m_vMax) * 0.5f;
		m_pComponentedObject->Update(m_vOrigin, m_fAnimFrame, static_cast<uint16_t>(m_dwGroup), centre);
		if (m_bUpdateModelFlags) {
			m_pComponentedObject->UpdateFlags(m_dwShipFlags);
		}
		// Reaching this part of the animation kills at once rather than on the next tick. The
		// return matters because Kill may remove the enemy, and the lines below use the
		// componented object again.
		if (m_pComponentedObject->IsStateSet(m_fAnimFrame, zoxMorvaneComponent::STATE_SHED_MODEL)) {
			m_state = STATE_KILLED;
			Kill();
			return;
		}
		if (m_pComponentedObject->IsInvulnerable(m_fAnimFrame)) {
			m_dwShipFlags |= OBJFLAG_INVULNERABLE;
		} else {
			m_dwShipFlags &= ~OBJFLAG_INVULNERABLE;
		}
		m_bUndying = m_pComponentedObject->IsStateSet(m_fAnimFrame, zoxMorvaneComponent::STATE_ENEMY_FLAG);
		m_pComponentedObject->m_root.RecursiveProcessSpotFx();
	} else if (m_pMXModel.IsValid()) {
		m_pMXModel->Update(this);
	}
	DoDamagedEffects();
}

// Collision and drawing -----------------------------------------------------------------

bool zoxMorvaneEnemy::Raytrace(const zoxVec3& start, const zoxVec3& end, zoxVec3* hitPoint, zoxVec3* hitNormal,
	bool* blocks, weaponCollisionInfo_s* weapon) {
	if ((m_state & STATE_TARGETABLE) == 0) {
		return false;
	}
	if (blocks) {
		*blocks = true;
	}
	if (m_pComponentedObject) {
		zoxMorvaneComponentedObject::cobTraceResult_t result;
		const float value = weapon ? weapon->GetCollisionRadius(m_vOrigin, start, 0.0f) : 0.0f;
		if (m_pComponentedObject->Raytrace(start, end, value, result)) {
			if (hitPoint) {
				*hitPoint = result.hitPoint;
			}
			if (hitNormal) {
				*hitNormal = result.normal;
			}
			// A hit withdraws the blocking answer only when the zone and the side are both known
			// and neither has its flag set.
			if (blocks && result.zone && result.side && !result.zone->flag && !result.side->flag) {
				*blocks = false;
			}
			return true;
		}
	}
	const float radius = weapon ? weapon->GetCollisionRadius(m_vOrigin, start, m_fRadius) : m_fRadius;
	float fraction = 1.0f;
	return zoxSphere(radius, m_vOrigin).Intersect(start, end, fraction, hitNormal, hitPoint);
}

void zoxMorvaneEnemy::UpdateBoundingBox() {
	m_bounds.Clear();
	if (m_pComponentedObject) {
		m_pComponentedObject->RecursiveReconstructBoundingBox(m_pComponentedObject->m_root, m_vOrigin);
	} else if (m_pMXModel.IsValid() && m_pMXModel->m_bLoaded) {
		m_bounds = (m_pMXModel->m_bounds * m_rotation) + m_vOrigin;
	}
	// Written as a negated test so a flat, empty or not-a-number box also falls back to the base
	// class: a box with equal y values fails although x and z are fine.
	if (!(m_bounds.m_vMax.x > m_bounds.m_vMin.x && m_bounds.m_vMax.y > m_bounds.m_vMin.y &&
			m_bounds.m_vMax.z > m_bounds.m_vMin.z)) {
		zoxMorvaneObject::UpdateBoundingBox();
	}
}

void zoxMorvaneEnemy::DoSceneProcessing(zoxMorvaneObjectView* view) {
	if (!view) {
		return;
	}
	if (m_pComponentedObject) {
		// Nothing added to the texels: white there saturated every one of them,
		// so a sentry or a warden showed as a flat white shape.
		view->AddComponentedModels(m_pComponentedObject, m_dwGroup, true, zoxColor(0, 0, 0, 255));
		return;
	}
	if (!m_pMXModel.IsValid() || !m_pMXModel->m_bLoaded) {
		return;
	}
	zoxMorvaneObjectView::model_s drawn;
	drawn.model = m_pMXModel.Get();
	// Position and rotation come from the interpolants when registered, both the current and the
	// previous value. Without them both matrices are built from the current pose, which shows as
	// no motion between the two.
	drawn.world = m_matrixInterpolant.IsRegistered() ? m_matrixInterpolant.GetValue() : m_rotation;
	drawn.world.SetTranslation(m_originInterpolant.IsRegistered() ? m_originInterpolant.GetValue() : m_vOrigin);
	drawn.previousWorld = m_matrixInterpolant.IsRegistered() ? m_matrixInterpolant.GetPreviousValue() : m_rotation;
	drawn.previousWorld.SetTranslation(
		m_originInterpolant.IsRegistered() ? m_originInterpolant.GetPreviousValue() : m_vOrigin);
	drawn.group = m_dwGroup;
	// A cloaked or fading enemy is drawn thinned, in the translucent pass.
	if ((m_dwShipFlags & OBJFLAG_CLOAKED) || m_fCloakFade > 0.0f) {
		drawn.translucent = true;
		drawn.alpha = StealthDrawFactor();
	}
	view->AddModel(drawn);
}

// Saving --------------------------------------------------------------------------------

void zoxMorvaneEnemy::Serialize(zoxArchive& archive) {
	// The order here is the save format: Deserialize reads the same values in the same order.
	// Flags go out as 0 or 1, and a dash stands for a model that is not there, with no model chunk
	// after it.
	zoxMorvaneObject::Serialize(archive);
	archive <<= m_levelInfo;
	if (m_pMXModel.IsValid()) {
		archive.AddString(m_pMXModel->m_fileName.c_str());
		archive <<= *m_pMXModel;
	} else {
		archive.AddString("-");
	}
	if (m_pComponentedObject && m_pEnemyInfo) {
		archive.AddString(m_pEnemyInfo->model.c_str());
		archive <<= *m_pComponentedObject;
	} else {
		archive.AddString("-");
	}
	archive.AddValue(zoxSavedObjectId(m_pLeader.Get()));
	archive.AddValue(m_fViewConeCos);
	archive.AddValue(m_fDamagedFxTime);
	archive.AddValue(m_fGenerateTime);
	archive.AddValue(m_fGenerateDelay);
	archive.AddValue(m_state);
	archive.AddValue(static_cast<int32_t>(m_bUpdateModelFlags ? 1 : 0));
	archive.AddValue(m_controlFlags);
	archive.AddValue(m_fCloakFade);
	archive.AddValue(m_fAnimFrame);
	archive.AddValue(m_fAnimRate);
	archive.AddValue(m_fMaterializeTime);
	archive.AddValue(m_dwSpare);
	archive.AddValue(m_vLeaderOffset);
	zoxArchive guns;
	guns.Init();
	for (const zoxMorvaneEnemyGun& gun : m_guns) {
		guns <<= gun;
	}
	archive.AddArchive(guns);
	archive.AddValue(static_cast<int32_t>(m_bAnimating ? 1 : 0));
	if (m_pBrain) {
		archive <<= static_cast<zoxObject*>(m_pBrain.Get());
	} else {
		// Holds the brain's place: the chunks after it stay where they are.
		archive.AddString("-");
	}
	archive <<= m_pPrimaryWeapon;
	archive <<= m_pSecondaryWeapon;
	archive <<= m_pAltSecondaryWeapon;
	archive <<= m_pLastPrimary;
	archive <<= m_pLastSecondary;
	archive.AddValue(m_primaryShots);
	archive.AddValue(m_secondaryShots);
	const float turn[2] = {m_fTurnYawSpeed, m_fTurnPitchSpeed};
	archive.AddValue(turn);
	archive.AddValue(m_vThreatPosition);
	archive <<= m_damageInfo;
	archive.AddValue(m_animSeq);
	archive.AddValue(m_fTauntTime);
	archive.AddValue(static_cast<int32_t>(m_bUndying ? 1 : 0));
}

void zoxMorvaneEnemy::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	m_levelInfo >>= archive;
	m_pEnemyInfo = g_cEnemyInfos.Find(static_cast<int32_t>(m_levelInfo.type));
	if (!m_pEnemyInfo) {
		zoxPlatform::Warn("zoxMorvaneEnemy::Deserialize: saved enemy %u is of type %u, which no enemy definition "
						  "has; skipped\n",
			m_levelInfo.index, m_levelInfo.type);
		zoxMorvaneObject::Remove();
		return;
	}
	m_pAnimSeqs = m_pEnemyInfo->animSeqDefinition.IsEmpty()
		? nullptr
		: zoxMorvaneGame::GetAnimSeqs(m_pEnemyInfo->animSeqDefinition.c_str());

	const char* mxPath = archive.NextString();
	if (mxPath && std::strcmp(mxPath, "-") != 0) {
		if (IsSavedMXPathAllowed(mxPath)) {
			m_pMXModel = zoxMorvaneMXRenderResourcePtr(new zoxMorvaneMXRenderResource(mxPath));
			m_pMXModel->GameThreadInit();
			// Commands already queued are run first, so none of them works on the model while its
			// saved state is being read over it.
			if (zoxRender::cCommands) {
				zoxRender::cCommands->FlushCommands();
			}
			*m_pMXModel >>= archive;
		} else {
			zoxPlatform::Warn("zoxMorvaneEnemy::Deserialize: saved model %s is not under models/, not loaded\n",
				mxPath);
			// The model's chunk still has to be stepped over, or every later value would be read
			// from the wrong place.
			archive.NextChunk(nullptr);
		}
	}
	const char* cobPath = archive.NextString();
	if (cobPath && std::strcmp(cobPath, "-") != 0) {
		if (IsSafeModelName(cobPath)) {
			m_pComponentedObject = new zoxMorvaneComponentedObject();
			zoxSaveManager::referenceMark_s mark;
			zoxSaveManager::MarkReferences(mark);
			if (!(*m_pComponentedObject >>= archive)) {
				// Its reader named what was wrong. An enemy without its model
				// cannot play on: the save is refused, and what the tree queued
				// goes with the tree.
				zoxSaveManager::DropReferencesSince(mark);
				delete m_pComponentedObject;
				m_pComponentedObject = nullptr;
				zoxSaveManagerLocal::Get().RefuseLoad(
					zoxStr::Format("enemy %u's model %s does not read", m_levelInfo.index, cobPath));
			}
		} else {
			zoxPlatform::Warn("zoxMorvaneEnemy::Deserialize: saved model %s is not under models/, not loaded\n",
				cobPath);
			archive.NextChunk(nullptr);
		}
	}
	int32_t leaderId = 0;
	if (archive.NextValue(leaderId) && leaderId != 0) {
		// The leader may not have been loaded yet, so only its id and the address of the pointer
		// are noted, to be joined later.
		zoxSaveManager::GetObjectRefLookup<zoxMorvaneEnemy>().Add(&m_pLeader, static_cast<uint32_t>(leaderId));
	}
	archive.NextValue(m_fViewConeCos);
	archive.NextValue(m_fDamagedFxTime);
	archive.NextValue(m_fGenerateTime);
	archive.NextValue(m_fGenerateDelay);
	// Starts from waiting in case the value cannot be read, and is clamped so that a number above
	// STATE_KILLED becomes STATE_KILLED.
	int32_t state = STATE_WAITING;
	archive.NextValue(state);
	m_state = std::clamp<int32_t>(state, STATE_WAITING, STATE_KILLED);
	int32_t flag = 0;
	archive.NextValue(flag);
	m_bUpdateModelFlags = flag == 1;
	archive.NextValue(m_controlFlags);
	archive.NextValue(m_fCloakFade);
	archive.NextValue(m_fAnimFrame);
	archive.NextValue(m_fAnimRate);
	archive.NextValue(m_fMaterializeTime);
	archive.NextValue(m_dwSpare);
	archive.NextValue(m_vLeaderOffset);
	zoxArchive guns;
	m_guns.Empty();
	if (archive.OpenNextChunk(guns) == ARCHIVE_OK) {
		const int32_t count = guns.GetBlockCount();
		// Sized before reading: the owners' fix-ups keep the guns' addresses.
		for (int32_t g = 0; g < count; ++g) {
			m_guns.Add(zoxMorvaneEnemyGun());
		}
		// A gun the definitions lack is dropped: the next one is read into
		// its slot, and the unused slots at the end go (the kept guns stay
		// where the owners' fix-ups expect them). The guns were saved in
		// order, so the position is the gun's index.
		uint32_t kept = 0;
		for (int32_t g = 0; g < count; ++g) {
			zoxMorvaneEnemyGun& gun = m_guns[kept];
			// The slot is reset before each read, so a gun that was refused leaves nothing behind.
			// If the second of three is refused, the third goes into slot 1 but keeps index 2,
			// stored as index2 = 4, and the last slot is removed.
			gun = zoxMorvaneEnemyGun();
			if (gun >>= guns) {
				gun.index2 = static_cast<uint32_t>(g) * 2;
				++kept;
			}
		}
		if (kept < m_guns.Length()) {
			m_guns.RemoveAt(kept, m_guns.Length() - kept);
		}
	}
	m_gunCount = static_cast<int32_t>(m_guns.Length());
	flag = 0;
	archive.NextValue(flag);
	m_bAnimating = flag == 1;

	m_pBrain.Reset();
	zoxArchive brain;
	// The place is kept so that, however the brain's read went, the cursor goes back and steps
	// over exactly one block. That also passes the dash written for an enemy without a brain.
	const int32_t cursor = archive.m_nCurrentBlock;
	if (archive.OpenNextChunk(brain) == ARCHIVE_OK) {
		const char* name = brain.NextString();
		const zoxRTTI* record = name ? zoxObject::Get(name) : nullptr;
		if (record && record->DerivesFrom(&zoxMorvaneAIBrain::info)) {
			zoxObject* made = nullptr;
			if (ReadObjectOfRecord(made, brain, *record)) {
				m_pBrain.Reset(static_cast<zoxMorvaneAIBrain*>(made));
				// Unlike Spawn, this calls neither Init nor SetMode, which would overwrite
				// restored values; a turret's Init, for example, sets the animation rate read
				// above.
				m_pBrain->SetOwner(this);
			}
		} else {
			zoxPlatform::Warn("zoxMorvaneEnemy::Deserialize: %s is an invalid AI brain class\n", name ? name : "");
		}
	}
	archive.m_nCurrentBlock = cursor;
	archive.NextChunk(nullptr);

	m_pPrimaryWeapon >>= archive;
	m_pSecondaryWeapon >>= archive;
	m_pAltSecondaryWeapon >>= archive;
	m_pLastPrimary >>= archive;
	m_pLastSecondary >>= archive;
	archive.NextValue(m_primaryShots);
	archive.NextValue(m_secondaryShots);
	float turn[2] = {};
	if (archive.NextValue(turn)) {
		m_fTurnYawSpeed = turn[0];
		m_fTurnPitchSpeed = turn[1];
	}
	archive.NextValue(m_vThreatPosition);
	m_damageInfo >>= archive;
	int32_t seq = -1;
	archive.NextValue(seq);
	// Limits the saved sequence to those the definition has now. With 5 sequences the last is 4,
	// so a saved 7 becomes 4; with none the range is -1 to -1, which ActiveTick treats as nothing
	// to play.
	const int32_t last = m_pAnimSeqs ? static_cast<int32_t>(m_pAnimSeqs->Length()) - 1 : -1;
	m_animSeq = std::clamp<int32_t>(seq, -1, last);
	archive.NextValue(m_fTauntTime);
	flag = 0;
	archive.NextValue(flag);
	m_bUndying = flag == 1;
}
