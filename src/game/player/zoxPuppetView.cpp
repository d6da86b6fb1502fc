// The bike toward the level and the screen: the pickups on its path, the
// player's camera, the headlight, the pull of hits on the view, the
// incoming-missile voice and what the bike adds to a sub-view.
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxMorvaneObjectView.h"
#include "game/framework/zoxCheatFlags.h"

#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/entities/zoxMorvanePickupKinds.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxTranslation.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneBikeComp.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/player/zoxPlayer.h"
#include "network/zoxNetwork.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxResolutionScale.h"

#include <algorithm>
#include <cmath>

// Turns the bike's simulated state into what views show, and tests its moves against the level.
// The interpolated origin, turn and bank feed both the player's camera and the drawn bike. Hits
// write spring targets, and the springs' offsets then turn the camera and tilt the drawn bike.
// CheckPickups and CheckGoals take the position before the move and read the one after it from
// m_vOrigin, so they must run once the bike has moved.
extern zoxCvar cl_idlebobbing;
extern zoxCvar cl_notifyincoming;
extern zoxCvar sv_pointlimit;
extern zoxCvar sv_needflagathome;

namespace {

// In radians, 20 degrees: the furthest a hit can turn the view on one axis.
constexpr float MAX_PULL = 0.34906584f;
constexpr float PULL_FULL_STRENGTH = 64.0f;
constexpr float FAR_PLANE = 50000.0f;
constexpr float MIN_FOV = 8.0f;
constexpr float MAX_FOV = 179.0f;
constexpr float DRAWN_TILT = 2.25f;
constexpr float STEALTH_ALPHA = 0.25f;
// The guard starts at this value, and AlertIncoming stays silent while it is not zero.
constexpr float INCOMING_GUARD_SECONDS = 3.0f;

// The headlight.
constexpr float HEADLIGHT_SIZE = 1536.0f;
constexpr float HEADLIGHT_FALLOFF = 0.75f;
constexpr float HEADLIGHT_CONE = 0.8191521f;
constexpr float HEADLIGHT_RADIUS = 2656.3284f;
const zoxColor HEADLIGHT_COLOUR(192, 192, 192, 255);
const zoxColor INVULNERABLE_TINT(192, 192, 192, 255);

// The turn the base's Rotate builds from yaw, pitch and roll, normalised.
zoxQuat TurnOf(float yaw, float pitch, float roll) {
	// Half angles, as a unit quaternion stores them. Pitch lands on x, roll on y and yaw on z;
	// three zero angles give (0, 0, 0, 1), no turn.
	const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
	const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
	const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
	zoxQuat delta(cy * cr * sp - sy * sr * cp, cy * sr * cp - sy * cr * sp, cp * cr * sy - sp * sr * cy,
		sp * sr * sy + cp * cr * cy);
	const float length = std::sqrt(delta.Dot(delta));
	// A zero length would divide by zero, so the quaternion is then returned as it is.
	return length != 0.0f ? delta * (1.0f / length) : delta;
}

// A roll about the bike's forward (view) axis.
zoxQuat RollOf(float angle) {
	return zoxQuat(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
}

}

// The interpolated value is used only while its interpolant is registered; before that the
// simulated one stands in. The turn and the bank follow the same rule.
zoxVec3 zoxPuppet::DisplayOrigin() const {
	return m_originInterpolant.IsRegistered() ? m_originInterpolant.GetValue() : m_vOrigin;
}

zoxQuat zoxPuppet::DisplayRotation() const {
	return m_rotationInterp.IsRegistered() ? m_rotationInterp.GetValue() : m_orientation;
}

float zoxPuppet::DisplayBank() const {
	return m_bankInterp.IsRegistered() ? m_bankInterp.GetValue() : m_bank;
}

// A floating camera can be in another group than the bike, so it keeps its own.
uint32_t zoxPuppet::GetViewingGroup() const {
	return (m_stateFlags & STATE_FLOATCAM) ? m_viewGroup : m_dwGroup;
}

// Takes a light record from the pool once and fills it. STATE_HEADLIGHTS is not touched here;
// DoSceneProcessing tests it before it moves the light.
void zoxPuppet::ToggleFlashlight() {
	if (!m_pLight) {
		m_pLight = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
	}
	// The pool can come back with nothing; the bike then has no light, and the next call asks
	// again.
	if (!m_pLight) {
		return;
	}
	drawLight_s& light = *m_pLight;
	light.position = m_vOrigin;
	light.size = zoxVec3(HEADLIGHT_SIZE, HEADLIGHT_SIZE, HEADLIGHT_SIZE);
	light.color = HEADLIGHT_COLOUR;
	light.falloff = HEADLIGHT_FALLOFF;
	light.group = m_dwGroup;
	light.type = drawLight_s::TYPE_SPOT;
	light.visible = 0;
	light.base = 0.0f;
	light.cone = HEADLIGHT_CONE;
	light.radius = HEADLIGHT_RADIUS;
	light.bound = zoxBound();
	// The box of the light's full reach comes later, from DoSceneProcessing, which also replaces
	// position and orientation.
	light.bound.AddPoint(m_vOrigin);
	light.orientation = m_orientation;
}

void zoxPuppet::AlertIncoming() {
	// The test is for exactly zero, so whatever counts the guard down has to stop at 0: a negative
	// rest would block the voice too.
	if (m_incomingAlertTime != 0.0f || !cl_notifyincoming.GetBool()) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t slot = game && m_pOwner ? game->GetLocalClientIDFromPlayer(m_pOwner) : -1;
	if (slot >= 0) {
		zoxMorvaneGame::BikeComp().PlayVoice(slot, "IN");
	}
	// The guard starts even when the owner is not a local client and no voice was played.
	m_incomingAlertTime = INCOMING_GUARD_SECONDS;
}

// Takes the turn between the hit's direction and the bike as three angles, limits each and sets
// them as spring targets. The view itself moves only as the springs' offsets change.
void zoxPuppet::PullViewFromDirection(const zoxVec3& direction, float strength) {
	zoxMatrix look(direction, zoxVec3::vecUp);
	look = look.Invert() * m_rotation;
	float a = 0.0f, b = 0.0f, c = 0.0f;
	look.GetAngles(&a, &b, &c);
	a -= zoxAngle::PI;
	// Wraps the shifted angle into -PI to PI, so the pull takes the short way. An angle of -3.0
	// becomes -6.14 after the shift and 0.14 here; unwrapped, it would clamp to the full pull the
	// other way.
	a = std::remainder(a, 2.0f * zoxAngle::PI);
	// A direction straight up or down has no heading, so b and c stay unturned.
	const float t = direction.x == 0.0f && direction.y == 0.0f ? 0.0f : std::atan2(direction.x, direction.y);
	const float turnedB = b * std::cos(t) - c * std::sin(t);
	const float turnedC = b * std::sin(t) + c * std::cos(t);
	// The angle is limited first and scaled after, so a weak hit never reaches the full pull:
	// strength 32 halves it, and an angle of 1.0 gives 0.349 * 0.5 = 0.175.
	const float s = std::min(strength / PULL_FULL_STRENGTH, 1.0f);
	m_viewSprings[0].target = -zoxMath::ClampMagnitude(a, MAX_PULL) * s;
	m_viewSprings[1].target = zoxMath::ClampMagnitude(turnedB, MAX_PULL) * s;
	m_viewSprings[2].target = zoxMath::ClampMagnitude(turnedC, MAX_PULL) * s;
}

// Settles the eye first, then the picture's size, then the field of view, and derives the matrices
// and clip planes from them at the end.
void zoxPuppet::SetupView(zoxRenderView& view) {
	zoxVec3 origin;
	zoxQuat rotation;
	if (m_stateFlags & STATE_FLOATCAM) {
		// This branch only reads m_viewMatrix while the other one writes it, so a floating camera
		// starts from the bike's last view unless something else moves it.
		origin = m_viewMatrix.GetTranslation();
		rotation = m_viewMatrix.ToQuat();
	} else {
		const zoxQuat display = DisplayRotation();
		origin = DisplayOrigin();
		const float bob = m_bobInterp.IsRegistered() ? m_bobInterp.GetValue() : m_bobTime;
		if (bob > 0.0f && cl_idlebobbing.GetBool()) {
			const float w = m_idleBlend;
			// The sideways swing repeats every 120 units of bob and the vertical one every 60,
			// which draws a figure of eight. At bob 30 the eye is 7.5 * w to the side and at its
			// normal height.
			const zoxVec3 offset(7.5f * w * std::sin(0.05235988f * bob), 0.0f, 2.5f * w * std::sin(0.10471976f * bob));
			origin += zoxMatrix(display).TransformVector(offset);
		}
		// The bank goes on first, then the springs' turn, then the rear view. Quaternion products
		// do not commute, so another order gives another view.
		rotation = Product(RollOf(DisplayBank()), display);
		rotation = Product(TurnOf(m_viewSprings[0].offset, m_viewSprings[1].offset, m_viewSprings[2].offset), rotation);
		if (m_stateFlags & STATE_REARVIEW) {
			// A half turn about the vertical axis: sin 90 degrees is 1 and cos 90 degrees is 0.
			rotation = Product(zoxQuat(0.0f, 0.0f, 1.0f, 0.0f), rotation);
		}
		m_viewMatrix = zoxMatrix(rotation);
		m_viewMatrix.SetTranslation(origin);
	}
	view.m_vOrigin = origin;
	view.m_qRotation = rotation;

	// An owner without a viewport yet keeps the size the view was given.
	const bool cell = m_pOwner && m_pOwner->m_viewWidth > 0 && m_pOwner->m_viewHeight > 0;
	const float width = cell ? static_cast<float>(m_pOwner->m_viewWidth) : view.m_fWidth;
	const float height = cell ? static_cast<float>(m_pOwner->m_viewHeight) : view.m_fHeight;
	view.SetWidthHeight(width, height);
	// A reduced resolution draws into less of the target and stretches the
	// picture over the cell: the size shrinks, the aspect stays the cell's
	// (the width shrinks first, and its own aspect would stretch the scene).
	if (const zoxResolutionScale* scale = zoxRender::cResolutionScale) {
		// Written straight to the fields after SetWidthHeight has seen the full cell: 1920 by 1080
		// with fractions 0.5 and 1 becomes 960 by 1080.
		view.m_fWidth = width * scale->m_fWidthFraction;
		view.m_fHeight = height * scale->m_fHeightFraction;
	}
	view.m_fZFar = FAR_PLANE;
	// The sum is limited, not the setting alone: 110 plus an afterburner of 80 gives 179. At 180
	// the tangent of the half angle has no finite value.
	view.SetFOV(std::clamp(zoxRenderView::cvarFOV.GetFloat() + m_afterburner, MIN_FOV, MAX_FOV));
	view.SetupMatrices();
	view.MakeClipPlanes();
}

// Moves the headlight to the view's eye, then adds the bike's model unless the view is the owner's
// own.
void zoxPuppet::DoSceneProcessing(zoxMorvaneObjectView* view) {
	if (!view) {
		return;
	}
	// This comes before the own-view return, because the owner sees the headlight without seeing
	// the bike.
	if ((m_stateFlags & STATE_HEADLIGHTS) && m_pLight) {
		const zoxVec3 eye = view->Eye().m_vOrigin;
		m_pLight->position = eye;
		m_pLight->group = m_dwGroup;
		const float r = m_pLight->radius;
		m_pLight->bound = zoxBound(eye.x - r, eye.y - r, eye.z - r, eye.x + r, eye.y + r, eye.z + r);
		m_pLight->orientation = DisplayRotation();
	}
	const bool ownView = m_pOwner && view->ViewerPlayer() == m_pOwner->m_playerID;
	// With a floating camera the owner looks from outside, so the bike is drawn for them as well.
	if (ownView && !(m_stateFlags & STATE_FLOATCAM)) {
		return;
	}
	// The tint is added to the texels, so black changes nothing. Invulnerability is tested last
	// and replaces the team's colour.
	zoxColor tint(0, 0, 0, 255);
	if (m_pOwner && m_pOwner->m_team >= 0) {
		tint = zoxMorvaneGame::GetTeamColor(m_pOwner->m_team);
	}
	if (m_dwShipFlags & OBJFLAG_INVULNERABLE) {
		tint = INVULNERABLE_TINT;
	}
	// The drawn bike tilts 2.25 times as far as the camera turns, with the second angle and the
	// bank reversed.
	const zoxQuat tilt = TurnOf(m_viewSprings[0].offset * DRAWN_TILT, -m_viewSprings[1].offset * DRAWN_TILT,
		m_viewSprings[2].offset * DRAWN_TILT);
	const zoxQuat drawn = Product(tilt, Product(RollOf(-DisplayBank()), DisplayRotation()));

	// A componented bike hands over its parts and ends here; the rest is for a bike with a single
	// model.
	if (m_pCOB) {
		view->AddComponentedModels(m_pCOB, m_dwGroup, true, tint);
		return;
	}
	zoxMorvaneMXRenderResource* model = m_pModel.Get();
	if (!model || !model->m_bLoaded) {
		return;
	}
	const zoxVec3 origin = DisplayOrigin();
	zoxMatrix world(drawn);
	world.SetTranslation(origin);

	model->m_renderFlags &= ~zoxMorvaneMXRenderResource::RENDER_LIGHTING_READY;
	zoxMorvaneObjectView::model_s shown;
	shown.model = model;
	shown.world = world;
	// Has to be copied before m_prevDrawMatrix is overwritten at the end, or the two transforms
	// would be equal.
	shown.previousWorld = m_prevDrawMatrix;
	shown.group = m_dwGroup;
	shown.additive = tint;
	if (m_dwShipFlags & OBJFLAG_STEALTH) {
		shown.alpha = STEALTH_ALPHA;
		// Only the translucent pass blends, so a faded bike is drawn there.
		shown.translucent = true;
	}
	view->AddModel(shown);
	m_prevDrawMatrix = world;
}

// Tests the whole path from the old position, not just its end, so a fast bike does not jump over
// a pickup. Only pickups in the group where the bike ended are looked at.
void zoxPuppet::CheckPickups(const zoxVec3& from, uint32_t fromGroup) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The group check guards the level->Group calls below.
	if (!m_pOwner || !m_bInPlay || !level || m_dwGroup >= level->GroupCount() || !zoxNetwork::cNet->LocalSim()) {
		return;
	}
	// A ghost, a dead bike and one still reeling from a scatter hit take nothing.
	if ((m_stateFlags & (STATE_NOCLIP | STATE_DEAD)) != 0 || m_deathState != 0 || m_scatterTime > 0.0f) {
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
		// A taken pickup stays in the list until its next tick; without the m_bTaken test it could
		// be given twice.
		if (pickup->m_state != zoxMorvanePickup::STATE_PRESENT || pickup->m_bTaken ||
			(pickup->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
			continue;
		}
		// The point of the move nearest the pickup.
		const zoxVec3 offset = pickup->m_vOrigin - from;
		// The share of the move at which the bike is nearest, held to 0 to 1. For a move from 0 to
		// 100 and a pickup at 150 it is 1.5, held to 1, so the distance is measured from the end.
		// A bike that stood still uses its start.
		float along = moveSq > 0.0f ? offset.Dot(move) / moveSq : 0.0f;
		along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
		const zoxVec3 nearest = from + move * along;
		if ((pickup->m_vOrigin - nearest).UnitSq() > PICKUP_REACH * PICKUP_REACH) {
			continue;
		}
		// The ray is cast once, for the first pickup in reach. It covers the same move for all of
		// them, so a blocked one ends the walk.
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

namespace {

constexpr int32_t GOAL_REACHED = 1;
constexpr int32_t MESSAGE_TICKS = 300;
const zoxColor MESSAGE_RED(255, 0, 0, 255);

// "$team$" in a message becomes the team's name in the current language.
void ShowTeamMessage(const char* key, int32_t team) {
	zoxDict arguments;
	arguments.SetAdd("$team$", zoxGame::cTranslation->TranslateString(zoxMorvaneGame::GetTeamName(team)));
	const zoxStr text = zoxGame::cTranslation->TranslateStringWithArgs(key, arguments);
	zoxMorvaneGame::AddTopMessage(text.c_str(), MESSAGE_RED, MESSAGE_TICKS);
}

void ScoreForTeam(zoxPlayer& owner, int32_t points) {
	ShowTeamMessage("$TEAM_SCORED", owner.m_team);
	// The points go in before the limit is read, so the deciding score ends the game at once.
	// Several points can arrive together and pass the limit, hence >= below; a limit of 0 or less
	// means none.
	zoxPlayer::IncTeamScores(owner.m_team, points);
	const int32_t limit = sv_pointlimit.GetInt();
	zoxGameMode* mode = zoxGame::cLocal ? zoxGame::cLocal->GetGameModeObject() : nullptr;
	if (limit > 0 && zoxPlayer::TeamScores()[owner.m_team] >= limit && mode) {
		mode->EndGame(owner.m_playerID);
	}
}

// Whether the team's flag pickup stands at its own goal.
bool FlagAtHome(zoxMorvaneLevel& level, int32_t team) {
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || object->RemoveRequested() || !object->InstanceOf(&zoxMorvaneFlagTeamPickup::info)) {
			continue;
		}
		const zoxMorvaneFlagTeamPickup* flag = static_cast<const zoxMorvaneFlagTeamPickup*>(object);
		// The flag's position is passed as both ends of the move, which asks where it stands, not
		// what it crossed.
		if (static_cast<int32_t>(flag->m_nTeam) == team &&
			level.m_goals.CheckGoalStatus(flag->m_vOrigin, flag->m_vOrigin, flag->m_dwGroup, team) == GOAL_REACHED) {
			return true;
		}
	}
	return false;
}

// Whether a present player's bike carries the team's flag.
bool FlagCarried(int32_t team) {
	// One bit per team, counted up from team 0; the team must be in range, which CheckGoals has
	// checked.
	const uint32_t bit = zoxPuppet::OBJFLAG_TEAM_FLAG_0 << team;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = zoxGame::cLocal->GetPlayer(id);
		const zoxPuppet* bike = player && player->m_bPresent ? player->m_pActor.Get() : nullptr;
		if (bike && (bike->m_dwShipFlags & bit)) {
			return true;
		}
	}
	return false;
}

}

void zoxPuppet::CheckGoals(const zoxVec3& oldOrigin) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxGameLocal* game = zoxGame::cLocal;
	// The team is used below as a shift count and a score index, so one out of range must stop
	// here.
	if (!level || !game || !m_pOwner || m_pOwner->m_team < 0 || m_pOwner->m_team >= zoxMorvaneGoalArray::TEAMS) {
		return;
	}
	const int32_t team = m_pOwner->m_team;
	const int32_t mode = game->GetGameMode();
	if (mode == zoxMorvaneGoalArray::GAMEMODE_FLAG_CHASE) {
		if (!(m_dwShipFlags & OBJFLAG_CHASE_FLAG) ||
			level->m_goals.CheckGoalStatus(oldOrigin, m_vOrigin, m_dwGroup, team) != GOAL_REACHED) {
			return;
		}
		// Cleared before scoring, so the same flag cannot score again on the next call.
		m_dwShipFlags &= ~OBJFLAG_CHASE_FLAG;
		ScoreForTeam(*m_pOwner, 1);
		return;
	}
	if (mode != zoxMorvaneGoalArray::GAMEMODE_CAPTURE_THE_FLAG) {
		return;
	}
	// Four neighbouring bits starting at team 0's flag.
	const uint32_t allFlags = OBJFLAG_TEAM_FLAG_0 * 0xf;
	if (!(m_dwShipFlags & allFlags) ||
		level->m_goals.CheckGoalStatus(oldOrigin, m_vOrigin, m_dwGroup, team) != GOAL_REACHED) {
		return;
	}
	const uint32_t ownFlag = OBJFLAG_TEAM_FLAG_0 << team;
	// With the setting on, a capture waits until the team's own flag is home. A bike that carries
	// that flag itself is exempt, as it is bringing it back.
	if (sv_needflagathome.GetBool() && !(m_dwShipFlags & ownFlag) &&
		(FlagCarried(team) || !FlagAtHome(*level, team))) {
		return;
	}
	int32_t captured = 0;
	for (int32_t flagTeam = 0; flagTeam < zoxMorvaneGoalArray::TEAMS; ++flagTeam) {
		const uint32_t bit = OBJFLAG_TEAM_FLAG_0 << flagTeam;
		if (!(m_dwShipFlags & bit)) {
			continue;
		}
		m_dwShipFlags &= ~bit;
		level->m_goals.GenerateFlagAtHome(flagTeam);
		// The team's own flag goes home without a point: a bike of team 0 with flags 0 and 2 sends
		// both back and scores 1.
		captured += flagTeam != team ? 1 : 0;
	}
	// Nothing but the team's own flag was carried, so this is a return and not a score.
	if (captured == 0) {
		ShowTeamMessage("$THE_COLOUR_TEAM_FLAG_HAS_BEEN_RETURNED", team);
		return;
	}
	ScoreForTeam(*m_pOwner, captured);
}

// Only moves on from a node the bike already has; with none set it does nothing.
void zoxPuppet::UpdateNearestNode() {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxMorvaneNode* current = m_pNearestNode;
	if (!level || level->m_cNodeManager.Count() == 0 || !current) {
		return;
	}
	const auto clear = [&](const zoxMorvaneNode& node) {
		zoxMorvaneRayCast ray;
		// Trace reports a hit, so the result is reversed: no wall between the bike and the node
		// means clear.
		return !ray.Trace(m_vOrigin, node.origin, m_dwGroup, this, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr);
	};
	const float distance = (current->origin - m_vOrigin).Unit();
	// Across into a neighbouring group: a nearer linked node in sight takes over.
	for (zoxMorvaneNode* next : current->links) {
		if (!next || next->group == m_dwGroup || !next->Qualifies(m_dwNodeMask) ||
			(next->origin - m_vOrigin).Unit() >= distance) {
			continue;
		}
		if (clear(*next)) {
			m_pNearestNode = next;
		}
	}
	// Within the bike's own group: the nearest node in sight.
	if (m_dwGroup >= level->GroupCount()) {
		return;
	}
	float best = distance;
	zoxLinklist<zoxMorvaneNode>& nodes = level->Group(m_dwGroup).nodeList;
	for (zoxLinklist<zoxMorvaneNode>* link = nodes.NextNode(); link && link != &nodes; link = link->NextNode()) {
		zoxMorvaneNode* node = link->Owner();
		if (!node || node == m_pNearestNode || !node->Qualifies(m_dwNodeMask)) {
			continue;
		}
		const float length = (node->origin - m_vOrigin).Unit();
		// The length is compared first, so a ray is cast only for a node that would win.
		if (length < best && clear(*node)) {
			m_pNearestNode = node;
			best = length;
		}
	}
}
