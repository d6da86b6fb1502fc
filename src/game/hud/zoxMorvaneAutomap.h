#pragma once
/*
  The automap: a full-screen three-dimensional map of the level that the
  one local player of a single-player game opens with `automap`. While it is
  open the world stands still: the play loop ticks the map instead of the
  objects, the rules, the level and the HUD, draws it instead of the scene
  and the HUD, and hands it the input events; stopping the play loop closes
  it.

  The camera orbits a centre point (the bike's origin at every opening)
  with the look controls, zooms with forward and backward (never nearer
  than 100, backward no farther than half the far distance of the last
  drawn frame) and moves the centre with the strafe and vertical actions
  (never farther than that far distance from the world origin). Angles,
  distance and stick rates survive closing.

  The map shows every visited group, every group linked to the bike's group
  or to a visited group, or all of them after the automap pickup or with
  the all-map cheat, at a quarter of world scale: the bike's group bright
  green, visited groups orange, the others blue, outlined by an edge pass,
  the bike's arrow model, the mission name on top and a line at the bottom
  naming the keys that fly the map's camera. Over everything, in the map's
  projection, a yellow arrow at the bike pointing the way it faces and a
  magenta diamond at the level's exit (the first area whose rider mods end
  the level) once the exit's group is shown; at the left a legend of those
  marks and the three group colours, in the language of the moment.

  Reached through zoxMorvaneGame::Automap(), one static instance.

  Threads: game thread (the command, ProcessInput during input dispatch,
  Update in the tick, Draw in the game's Draw); the map's passes run on the
  main thread one frame later.
*/
#include "core/zoxInterpolant.h"
#include "framework/zoxStr.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/hud/zoxMorvaneHudText.h"
#include "geometry/zoxBound.h"
#include "math/zoxAngle.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneLevel;
class zoxMorvaneHudRider;
class zoxRenderView;
struct inputEvent_s;

class zoxMorvaneAutomap {
public:
	virtual bool ProcessInput(inputEvent_s* event) = 0;
	virtual void Draw() = 0;
	virtual void Update() = 0;
	virtual void Toggle(bool open) = 0;
	// The map is shown (in place of the world, the scene and the HUD).
	virtual bool IsOpen() const = 0;

protected:
	~zoxMorvaneAutomap() = default;
};

class zoxMorvaneAutomapLocal final : public zoxMorvaneAutomap {
public:
	static constexpr float MIN_DISTANCE = 100.0f;
	static constexpr float STEP = 50.0f;
	static constexpr float MOUSE_SCALE = 0.005f;
	static constexpr float MAP_SCALE = 0.25f;
	static constexpr float FOV = 74.0f;
	// Input actions read by number.
	static constexpr int32_t ACTION_FORWARD = 2;
	static constexpr int32_t ACTION_BACKWARD = 3;
	static constexpr int32_t ACTION_LEFT = 4;
	static constexpr int32_t ACTION_RIGHT = 5;
	static constexpr int32_t ACTION_UP = 6;
	static constexpr int32_t ACTION_DOWN = 7;
	// The cheat flag that reveals the whole map.
	static constexpr uint32_t CHEAT_ALLMAP = 0x400;

	zoxMorvaneAutomapLocal();
	~zoxMorvaneAutomapLocal();
	// Subscribes to the game's events (once however often called): the program's automap
	// (OnGameInit) by its library's registration call, an instance of a test's own by the test.
	void Subscribe();

	// Loads the arrow model ("OnGameInit").
	void OnGameInit();
	// Joins the four displayed values to the interpolation service (at
	// "OnGameInit", or at the first opening, whichever comes first).
	void RegisterInterpolants();
	// Open, in the play loop, single player, exactly one local client.
	bool IsValid() const;

	bool ProcessInput(inputEvent_s* event) override;
	void Draw() override;
	void Update() override;
	void Toggle(bool open) override;
	bool IsOpen() const override { return m_bOpen; }

	void RenderAutomapPlayerView(zoxMorvaneHudRider* player, float far);
	void SetupRenderView(zoxMorvaneHudRider* player, zoxRenderView& view, float far);
	// The map's camera: yaw and pitch about the centre (a world point, shown
	// at MAP_SCALE) from distance map units, the far plane at far, a view of
	// width x height pixels. Pure, for SetupRenderView and the tests.
	static void MapView(zoxRenderView& view, const zoxVec3& centre, float yaw, float pitch, float distance, float far,
		float width, float height);

	// The groups Draw shows: reveal-all, visited, or linked to the bike's
	// group or to a visited group. Pure, for Draw and the tests.
	static bool GroupIsShown(const zoxMorvaneLevel& level, uint32_t group, uint32_t bikeGroup, bool revealAll);

	// Marks drawn over the map in its projection, in pixels of the map's
	// view (origin top left, y down). Pure, for Draw and the tests.
	struct mapMark_s {
		// False behind the camera: nothing is drawn.
		bool shown = false;
		float x = 0.0f;
		float y = 0.0f;
		// The unit direction on the screen an arrow points.
		float directionX = 0.0f;
		float directionY = -1.0f;
	};
	// A world point as the map (drawn at MAP_SCALE) shows it through view.
	static mapMark_s PointMark(const zoxRenderView& view, const zoxVec3& point);
	// The bike's arrow: at its origin, pointing the way its forward axis
	// goes on the screen; straight up when it faces the camera or away.
	static mapMark_s FacingMark(const zoxRenderView& view, const zoxVec3& origin, const zoxVec3& forward);
	// The level's exit: the centre and group of the first area whose rider
	// (enter or inside) mods set the logic's LEVEL_END; false without one.
	static bool ExitPoint(const zoxMorvaneLevel& level, zoxVec3& point, uint32_t& group);
	// An arrow size long centred on (x, y) along the unit direction: its head
	// (the fourth corner repeats the third) and its shaft.
	static void ArrowQuads(float x, float y, float directionX, float directionY, float size, const zoxColor& colour,
		zoxHudCanvas::vertex_s (&quads)[8]);
	// A diamond reaching size from (x, y) each way.
	static void DiamondQuad(float x, float y, float size, const zoxColor& colour, zoxHudCanvas::vertex_s (&quad)[4]);

	// The marks' and the legend's colours: none of the groups has them.
	static constexpr zoxColor BIKE_MARK_COLOUR{255, 230, 0, 255};
	static constexpr zoxColor EXIT_MARK_COLOUR{255, 40, 255, 255};
	// The legend's rows: the two marks, then the group colours.
	enum legendRow_e : int32_t { LEGEND_BIKE, LEGEND_EXIT, LEGEND_CURRENT, LEGEND_VISITED, LEGEND_OTHER, LEGEND_ROWS };
	static const char* const LEGEND_KEYS[LEGEND_ROWS];

	bool m_bOpen = false;
	float m_distance = 1024.0f;
	float m_maxDistance = 8192.0f;
	zoxAngle m_yaw;
	zoxAngle m_pitch;
	float m_yawTarget = 0.0f;
	float m_pitchTarget = 0.0f;
	zoxVec3 m_origin;
	float m_yawSign = 1.0f;
	float m_yawRate = 0.0f;
	float m_pitchRate = 0.0f;
	float m_zoomRate = 0.0f;
	zoxFont* m_pFont = nullptr;
	// zoxFont::ClearCount when m_pFont was taken.
	uint32_t m_uFontClears = 0;
	// The title as drawn, converted again only when the mission name changes.
	zoxStr m_title;
	zoxStr m_titleSource;
	// The keys that fly the map's camera, as drawn at the bottom; made at
	// each opening from the bindings of the moment.
	zoxStr m_hint;
	// The hint from the forward, backward, strafe and vertical actions'
	// first keys, in the language of the moment (UTF-8).
	static zoxStr Hint();
	// The legend's texts, translated again only when the language changes.
	zoxMorvaneHudTranslated m_legend[LEGEND_ROWS];
	// This frame's marks: RenderAutomapPlayerView places them through the
	// map's view (m_markScale its height in pixels), Draw lays them over it.
	zoxVec3 m_exitPoint;
	bool m_bExitShown = false;
	mapMark_s m_bikeMark;
	mapMark_s m_exitMark;
	float m_markScale = 0.0f;
	// The swatches and texts of the legend, in the HUD's 640 x 480.
	void DrawLegend(zoxHudCanvas& canvas, zoxFont* font);
	zoxInterpolant<zoxVec3> m_originInterp;
	zoxInterpolant<float> m_distanceInterp;
	zoxInterpolant<zoxAngle> m_yawInterp;
	zoxInterpolant<zoxAngle> m_pitchInterp;
};

// The game's one automap, as zoxMorvaneGame::Automap() gives it.
extern zoxMorvaneAutomapLocal g_cAutomap;
