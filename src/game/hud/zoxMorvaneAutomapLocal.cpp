// The automap's statics, its console command, its input and the camera it
// orbits the level with.
#include "game/hud/zoxMorvaneAutomap.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/hud/zoxMorvaneAutomapDraw.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/framework/zoxTranslation.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "math/zoxVec4.h"
#include "renderer/zoxRenderView.h"

#include <cctype>
#include <cmath>


// Built in this order: the colour textures, the shaders and the arrow, the
// command, the per-frame draw lists, then the automap itself.
zoxGlobalTexturePtr<zoxColorTexture<64, 255, 64>> g_cInsideGroupColor("_automapBrightGreen");
zoxGlobalTexturePtr<zoxColorTexture<224, 56, 0>> g_cVisitedGroupColor("_automapOrange");
zoxGlobalTexturePtr<zoxColorTexture<56, 112, 168>> g_cOutsideGroupColor("_automapBlue");
zoxShader g_cMXWorldAutomapShader("progs/mxworld_automap");
zoxShader g_cAutomapResolveShader("progs/automapResolve");
zoxMorvaneMXRenderResourcePtr g_pArrowMX;

namespace {

zoxGameLocal* Game() {
	return zoxGame::cLocal;
}

// Single-player play with exactly one local client: the only game the map serves.
bool MapAllowed() {
	zoxGameLocal* game = Game();
	return game && game->GetCurrentGameState() == GAMESTATE_PLAYLOOP && game->GetNumActiveLocalClients() == 1 &&
		game->GetGameMode() == 0;
}

zoxMorvaneHudRider* LocalRider() {
	return Game() ? zoxMorvaneHudPlayerView::ClientRider(0) : nullptr;
}

zoxMorvaneBike* LocalBike() {
	zoxMorvaneHudRider* player = LocalRider();
	return player ? player->HudBike() : nullptr;
}

// A dying or dead bike; false without one.
bool LocalBikeDown() {
	const zoxMorvaneHudRider* player = LocalRider();
	return player && player->HudBike() && player->HudLifeState() != 0;
}

float Wrap(float angle) {
	zoxAngle::Normalize(angle);
	return angle;
}

// The player command's stick settings, by name.
float Setting(const char* name) {
	const zoxCvar* setting = zox::cCvars ? zox::cCvars->Get(name) : nullptr;
	return setting ? setting->GetFloat() : 1.0f;
}

bool Held(int32_t action) {
	return zox::cActions && zox::cActions->GetAction(action, 0) != 0;
}

void FCmd_automap() {
	if (!MapAllowed()) {
		return;
	}
	if (LocalBikeDown()) {
		// A dying or dead bike may only close the map.
		if (g_cAutomap.m_bOpen) {
			g_cAutomap.Toggle(false);
		}
		return;
	}
	g_cAutomap.Toggle(!g_cAutomap.m_bOpen);
}

}

zoxCommandItem Cmd_automap("automap", &FCmd_automap);

zoxFrameDataList<automapDrawGroup_s> g_cAutomapDrawList;

zoxMorvaneAutomapLocal g_cAutomap;

zoxMorvaneAutomap* zoxMorvaneGame::Automap() {
	return &g_cAutomap;
}

zoxMorvaneAutomapLocal::zoxMorvaneAutomapLocal() = default;

void zoxMorvaneAutomapLocal::Subscribe() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnGameInit, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameInit, this, &zoxMorvaneAutomapLocal::OnGameInit);
}

void zoxMorvane::RegisterAutomap() {
	g_cAutomap.Subscribe();
}

zoxMorvaneAutomapLocal::~zoxMorvaneAutomapLocal() = default;

void zoxMorvaneAutomapLocal::RegisterInterpolants() {
	// The interpolation service is a static of another file: it is not
	// there yet while this one is built, so the values join it later.
	if (m_originInterp.IsRegistered()) {
		return;
	}
	m_originInterp.Register(&m_origin);
	m_distanceInterp.Register(&m_distance);
	m_yawInterp.Register(&m_yaw);
	m_pitchInterp.Register(&m_pitch);
}

bool zoxMorvaneAutomapLocal::IsValid() const {
	return m_bOpen && MapAllowed();
}

void zoxMorvaneAutomapLocal::Toggle(bool open) {
	RegisterInterpolants();
	m_bOpen = open;
	if (!open) {
		return;
	}
	// The flight keys move the map's camera while it is open: say which.
	const zoxStr hint = Hint();
	m_hint = zoxStr::UTF8CharToString(hint.c_str());
	zoxPlatform::Print("Automap opened: %s\n", hint.c_str());
	// Without a bike the centre stays where it was.
	if (const zoxMorvaneBike* bike = LocalBike()) {
		m_origin = bike->m_vOrigin;
		// Opened on the bike, not swept there from the last centre.
		m_originInterp.Reset();
	}
}

zoxStr zoxMorvaneAutomapLocal::Hint() {
	const auto key = [](int32_t action) {
		const char* name = zox::cActions ? zox::cActions->GetFirstBoundActionKey(action, false) : nullptr;
		zoxStr text(name ? name : "?");
		if (!text.IsEmpty()) {
			char* first = const_cast<char*>(text.c_str());
			*first = static_cast<char>(std::toupper(static_cast<unsigned char>(*first)));
		}
		return text;
	};
	const zoxStr zoom = key(ACTION_FORWARD) + "/" + key(ACTION_BACKWARD);
	const zoxStr move =
		key(ACTION_LEFT) + "/" + key(ACTION_RIGHT) + " " + key(ACTION_UP) + "/" + key(ACTION_DOWN);
	const zoxStr english = zoom + " zoom   " + move + " move the map   the mouse turns it";
	if (!zoxGame::cTranslation) {
		return english;
	}
	zoxDict arguments;
	arguments.SetAddAll("$zoom$", zoom.c_str());
	arguments.SetAddAll("$move$", move.c_str());
	const zoxStr translated = zoxGame::cTranslation->TranslateStringWithArgs("$automap_hint", arguments);
	// Without the text (no table loaded) the keys still get said.
	return translated.Contains(zoom) ? translated : english;
}

bool zoxMorvaneAutomapLocal::ProcessInput(inputEvent_s* event) {
	if (!IsValid() || !event) {
		return false;
	}
	const int32_t slot = event->slot >= 0 && event->slot < zoxPlayerCmd::LOCAL_CLIENTS ? event->slot : 0;
	const zoxPlayerCmd& cmd = zoxGame::Session().commands[slot];
	// The mouse is read from the command, whatever event carries this call.
	if (cmd.m_mouseX != 0 || cmd.m_mouseY != 0) {
		m_yawTarget = Wrap(m_yawTarget + Wrap(static_cast<float>(cmd.m_mouseX) * MOUSE_SCALE * m_yawSign));
		m_pitchTarget = Wrap(m_pitchTarget + Wrap(static_cast<float>(cmd.m_mouseY) * MOUSE_SCALE));
		return true;
	}
	if (event->type == inputEvent_s::STICK_AXES) {
		constexpr float STICK = 1.0f / 262144.0f;
		constexpr float ZOOM = 1.0f / 1024.0f;
		m_yawRate = static_cast<float>(event->data2) * STICK * Setting("cl_joylooksensitivity_x") * m_yawSign;
		m_pitchRate = static_cast<float>(event->data1) * STICK * Setting("cl_joylooksensitivity_y");
		m_zoomRate = static_cast<float>(event->data3) * ZOOM * Setting("cl_joymovesensitivity");
		return true;
	}
	return false;
}

void zoxMorvaneAutomapLocal::Update() {
	if (!IsValid()) {
		return;
	}
	if (LocalBikeDown()) {
		m_bOpen = false;
		return;
	}
	m_yawTarget = Wrap(m_yawTarget + Wrap(m_yawRate));
	m_pitchTarget = Wrap(m_pitchTarget + Wrap(m_pitchRate));
	// Upside down the horizontal look turns the other way; decided only once
	// the yaw has settled, so a turn in progress never reverses.
	if (Wrap(m_yawTarget - static_cast<float>(m_yawInterp.GetValue())) == 0.0f) {
		m_yawSign = std::fabs(m_pitchTarget) >= zoxAngle::PI * 0.5f ? -1.0f : 1.0f;
	}
	m_yaw = m_yawTarget;
	m_pitch = m_pitchTarget;

	if (m_zoomRate < -0.00001f || m_zoomRate > 0.00001f) {
		m_distance = std::max(m_distance - m_zoomRate, MIN_DISTANCE);
	}
	if (Held(ACTION_FORWARD)) {
		m_distance = std::max(m_distance - STEP, MIN_DISTANCE);
	}
	if (Held(ACTION_BACKWARD)) {
		m_distance = std::min(m_distance + STEP, m_maxDistance * 0.5f);
	}

	const float sideways = Held(ACTION_RIGHT) ? STEP : Held(ACTION_LEFT) ? -STEP : 0.0f;
	const float vertical = Held(ACTION_DOWN) ? -STEP : Held(ACTION_UP) ? STEP : 0.0f;
	if (!Held(ACTION_LEFT) && !Held(ACTION_RIGHT) && !Held(ACTION_UP) && !Held(ACTION_DOWN)) {
		return;
	}
	zoxVec3 forward;
	zoxVec3::ToAxis(&forward, nullptr, nullptr, m_yaw, m_pitch, 0.0f);
	const zoxMatrix basis(forward, zoxVec3(0.0f, 0.0f, 1.0f));
	zoxVec3 step = basis.TransformPoint(zoxVec3(sideways, 0.0f, vertical));
	if (std::fabs(static_cast<float>(m_pitch)) >= zoxAngle::PI * 0.5f) {
		step = -step;
	}
	m_origin = m_origin + step;
	m_origin.Clamp(m_maxDistance);
}

void zoxMorvaneAutomapLocal::SetupRenderView(zoxMorvaneHudRider* player, zoxRenderView& view, float far) {
	m_maxDistance = far;
	float width = view.m_fWidth;
	float height = view.m_fHeight;
	if (player) {
		int32_t x = 0, y = 0, viewWidth = 0, viewHeight = 0;
		player->HudViewRect(x, y, viewWidth, viewHeight);
		width = static_cast<float>(viewWidth);
		height = static_cast<float>(viewHeight);
	}
	MapView(view, m_originInterp.GetValue(), m_yawInterp.GetValue(), m_pitchInterp.GetValue(),
		m_distanceInterp.GetValue(), far, width, height);
}

void zoxMorvaneAutomapLocal::MapView(zoxRenderView& view, const zoxVec3& centre, float yaw, float pitch,
	float distance, float far, float width, float height) {
	const zoxVec3 target = centre * MAP_SCALE;
	view.m_fZNear = 0.1f;
	view.m_fZFar = far;
	zoxVec3 forward;
	zoxVec3::ToAxis(&forward, nullptr, nullptr, yaw, pitch, 0.0f);
	// The distance is not scaled: zooming works in the map's own units.
	view.m_vOrigin = target - forward * distance;
	const zoxVec3 up(0.0f, 0.0f, std::fabs(pitch) >= zoxAngle::PI * 0.5f ? -1.0f : 1.0f);
	view.m_qRotation = zoxMatrix(target, view.m_vOrigin, up).ToQuat();
	view.SetWidthHeight(width, height);
	view.SetFOV(FOV);
	view.SetupMatrices();
	view.MakeClipPlanes();
}

bool zoxMorvaneAutomapLocal::GroupIsShown(const zoxMorvaneLevel& level, uint32_t group, uint32_t bikeGroup,
	bool revealAll) {
	if (group >= level.GroupCount()) {
		return false;
	}
	const levelGroup_s& shown = level.Group(group);
	if (revealAll || shown.visited) {
		return true;
	}
	for (uint64_t i = 0; i < shown.connectedGroups.Length(); ++i) {
		const uint32_t linked = shown.connectedGroups[i];
		if (linked == bikeGroup || (linked < level.GroupCount() && level.Group(linked).visited)) {
			return true;
		}
	}
	return false;
}

namespace {

// Where a point of the map's space falls in pixels of the view; false when
// it lies behind the camera (or so close to the eye it projects nowhere).
// The view's own projection, but unclamped: a mark past the view's edge is
// not drawn at the edge, and a step along the bike's axis keeps its way.
bool ViewPixels(const zoxRenderView& view, const zoxVec3& point, float& x, float& y) {
	zoxVec4 device;
	view.ProjectPoint(point, &device);
	if (!(device.w > zoxRenderView::MIN_PROJECTED_W)) {
		return false;
	}
	x = (device.x * 0.5f + 0.5f) * view.m_fWidth;
	y = (0.5f - device.y * 0.5f) * view.m_fHeight;
	return std::isfinite(x) && std::isfinite(y);
}

// A mod chain sets the logic's LEVEL_END somewhere along it.
bool EndsTheLevel(const zoxMorvaneTriggerMgr& logic, uint16_t index) {
	if (!logic.m_pLevelEndVar || index >= logic.m_triggerMods.Length()) {
		return false;
	}
	// A chain that comes back on itself is followed once round.
	uint64_t steps = logic.m_triggerMods.Length();
	for (const zoxMorvaneTriggerMgr::triggermod_t* mod = &logic.m_triggerMods[index]; mod && steps != 0;
		 mod = mod->next, --steps) {
		if (mod->var == logic.m_pLevelEndVar) {
			return true;
		}
	}
	return false;
}

}

const char* const zoxMorvaneAutomapLocal::LEGEND_KEYS[LEGEND_ROWS] = {"$automap_legend_you", "$automap_legend_exit",
	"$automap_legend_current", "$automap_legend_visited", "$automap_legend_other"};

zoxMorvaneAutomapLocal::mapMark_s zoxMorvaneAutomapLocal::PointMark(const zoxRenderView& view, const zoxVec3& point) {
	mapMark_s mark;
	mark.shown = ViewPixels(view, point * MAP_SCALE, mark.x, mark.y);
	return mark;
}

zoxMorvaneAutomapLocal::mapMark_s zoxMorvaneAutomapLocal::FacingMark(const zoxRenderView& view,
	const zoxVec3& origin, const zoxVec3& forward) {
	mapMark_s mark = PointMark(view, origin);
	if (!mark.shown) {
		return mark;
	}
	// A short step along the axis: short enough to stay in front of the
	// camera, else the step back the other way, read reversed.
	constexpr float STEP_UNITS = 16.0f;
	const zoxVec3 at = origin * MAP_SCALE;
	float x = 0.0f, y = 0.0f;
	float sign = 1.0f;
	if (!ViewPixels(view, at + forward * STEP_UNITS, x, y)) {
		if (!ViewPixels(view, at - forward * STEP_UNITS, x, y)) {
			return mark;
		}
		sign = -1.0f;
	}
	const float dx = (x - mark.x) * sign;
	const float dy = (y - mark.y) * sign;
	const float length = std::sqrt(dx * dx + dy * dy);
	// Facing the camera or away from it, the axis has no way on the screen.
	if (!(length > 1e-3f)) {
		return mark;
	}
	mark.directionX = dx / length;
	mark.directionY = dy / length;
	return mark;
}

bool zoxMorvaneAutomapLocal::ExitPoint(const zoxMorvaneLevel& level, zoxVec3& point, uint32_t& group) {
	const zoxMorvaneTriggerMgr& logic = level.m_cTriggerMgr;
	for (const zoxMorvaneTriggerArea& area : level.m_triggerAreas) {
		if (EndsTheLevel(logic, area.playerEnterMod) || EndsTheLevel(logic, area.playerInsideMod)) {
			point = area.center;
			group = area.group;
			return true;
		}
	}
	return false;
}

void zoxMorvaneAutomapLocal::ArrowQuads(float x, float y, float directionX, float directionY, float size,
	const zoxColor& colour, zoxHudCanvas::vertex_s (&quads)[8]) {
	// Along the arrow: the tip half its length ahead, the head's base at the
	// centre, the shaft's end half its length behind.
	const float alongX = directionX * size;
	const float alongY = directionY * size;
	const float acrossX = -alongY;
	const float acrossY = alongX;
	const auto at = [&](float along, float across) {
		zoxHudCanvas::vertex_s v;
		v.x = x + alongX * along + acrossX * across;
		v.y = y + alongY * along + acrossY * across;
		v.colour = colour;
		return v;
	};
	constexpr float HEAD_HALF_WIDTH = 0.32f;
	constexpr float SHAFT_HALF_WIDTH = 0.11f;
	quads[0] = at(0.5f, 0.0f);
	quads[1] = at(0.0f, HEAD_HALF_WIDTH);
	quads[2] = at(0.0f, -HEAD_HALF_WIDTH);
	quads[3] = quads[2];
	quads[4] = at(0.02f, SHAFT_HALF_WIDTH);
	quads[5] = at(0.02f, -SHAFT_HALF_WIDTH);
	quads[6] = at(-0.5f, SHAFT_HALF_WIDTH);
	quads[7] = at(-0.5f, -SHAFT_HALF_WIDTH);
}

void zoxMorvaneAutomapLocal::DiamondQuad(float x, float y, float size, const zoxColor& colour,
	zoxHudCanvas::vertex_s (&quad)[4]) {
	// Top, right, left, bottom: the two triangles (0, 2, 1) and (1, 2, 3).
	const float corners[4][2] = {{x, y - size}, {x + size, y}, {x - size, y}, {x, y + size}};
	for (int i = 0; i < 4; ++i) {
		quad[i] = zoxHudCanvas::vertex_s();
		quad[i].x = corners[i][0];
		quad[i].y = corners[i][1];
		quad[i].colour = colour;
	}
}
