#pragma once
/*
  zoxMorvaneScene: the game scene of one frame. The code that draws a frame
  creates sub-views (one camera each: a player's eyes, the rear-view mirror,
  a remote or missile camera), ProcessSceneForSubViews fills their draw
  lists through the portal visibility of each, and RenderSubViews, recorded
  as one render command, draws and destroys them on the main thread.

  Memory: sub-views, their list nodes and draw records live in the frame
  arena of the render-command list they were made in; nothing is freed one
  by one. Destroying a sub-view only drops the counted references its
  records hold (models, textures, level resources, the render target).

  Two heads of sub-views (SceneSession().subViews), one per command list: the game
  thread appends to the head of the list it records, the main thread
  renders and clears the head of the list it executes (the same one when
  commands are not recorded). A renderer restart destroys both.

  Light records: an object that owns one gives it back through the pool,
  which unlinks it from the live list and queues the block for reuse. The pool is lock-free because records are also given back on other
  paths than the game thread's.

  Threads: creation and gathering on the game thread; RenderSubViews,
  ClearSubViews and the restart where commands execute (the main thread);
  the light pool from any thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/framework/zoxMorvaneObjectView.h"
#include "framework/zoxStack.h"
#include "game/scene/zoxMorvaneVisibility.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxClipScreenRect.h"
#include "renderer/zoxFrameDataList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/effects/particles/zoxParticleDrawer.h"
#include "rhi/zoxRHITexture.h"

#include <atomic>
#include <cstdint>

class zoxMorvaneComponent;
class zoxMorvaneComponentedObject;
class zoxMorvaneLevel;
class zoxShader;
class zoxCvar;
class zoxRenderCommandBase;
class zoxTrail;
class zoxParticle;
class zoxRHIRenderTarget;
class zoxRHITimerQuery;
class zoxStatGroup;
class zoxStatPerformanceTimer;
struct viewBloodDecal_s;

class zoxMorvaneScene {
public:
	enum viewType_e : uint32_t {
		// A player's eyes: the only kind that is deinterleaved.
		VIEW_MAIN = 0,
		VIEW_EXTRA = 1,
	};

	// One model, or one component of a componented model, to draw in a view.
	struct viewMXModel_s {
		zoxMorvaneMXRenderResourcePtr model;
		// Empty (the default): drawn without scissoring. Window size after it.
		zoxClipScreenRect clipRect;
		// World transform times the view's view matrix.
		zoxMatrix modelView;
		// Last frame's world transform times the view's previous view matrix.
		zoxMatrix previousModelView;
		zoxMatrix world;
		// Whose lights and cells light the model.
		uint32_t group = 0;
		// Bit 0: the whole model is drawn in the translucent pass.
		uint8_t flags = 0;
		// Multiplies the texels, then the additive colour is added.
		float ambientColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		float additiveColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

		viewMXModel_s();
	};
	static constexpr uint8_t MODEL_TRANSLUCENT = 0x1;

	// One section (one texture's index range) of a visible level group.
	struct viewMXLModel_s {
		zoxTexturePtr texture;
		zoxMorvaneLevelRenderResourcePtr levelResource;
		// The rectangle through which the visibility scan reached the group.
		zoxClipScreenRect clipRect;
		uint8_t water = 0;
		float waterLevel = 0.0f;
		zoxColor waterColor{0, 0, 0, 0};
		uint32_t group = 0;
		uint32_t indexCount = 0;
		uint32_t firstIndex = 0;
		// Bit 0: translucent.
		uint32_t sectionFlags = 0;
	};

	using modelList_t = zoxFrameSingleDataList<viewMXModel_s>;
	using commandList_t = zoxFrameSingleDataList<zoxRenderCommandBase*>;

	// A sub-view's copy of one visible blood decal (zoxMorvaneBloodDecals.h).
	using viewBloodDecal_s = ::viewBloodDecal_s;
	// One camera of the frame with its visibility and draw lists.
	struct subView_s {
		// The view's rectangle on the window, in pixels.
		int32_t x = 0, y = 0, width = 0, height = 0;
		zoxRenderView renderView;
		modelList_t models;
		zoxFrameSingleDataList<viewMXLModel_s> levelBatches;
		zoxParticleDrawer::instanceList_t particleInstances;
		zoxFrameSingleDataList<viewBloodDecal_s> bloodDecals;
		// Each drawn particle's trail list (zoxTrailRenderer draws them).
		zoxFrameSingleDataList<zoxLinklist<zoxTrail>*> trails;
		commandList_t trailCommands;
		// Water surfaces, drawn in the refraction pass.
		commandList_t refractionCommands;
		// Set by whoever adds a refraction command that samples the copy of
		// the picture (unit 1) or the scene depth (unit 3); without one the
		// pass makes no copy. Water draws over the picture without reading it.
		bool refractionReadsScreen = false;
		// Lasers, lens flares, debug shapes, title-screen extras.
		commandList_t overlayCommands;
		zoxMorvaneVisibility visibility;
		// The group that holds the eye: the portal scan starts there.
		uint32_t startGroup = 0;
		viewType_e viewType = VIEW_MAIN;
		zoxRefCountPtr<zoxRHIRenderTarget> renderTarget;
		uint8_t noMotionBlur = 0;
		// The final quad is drawn at width and height times these.
		float resolutionScaleX = 1.0f;
		float resolutionScaleY = 1.0f;
		// The size before the resolution scale, for a main view (0: unknown).
		int32_t cellWidth = 0, cellHeight = 0;
		// The player whose eyes these are, or -1.
		int32_t viewerPlayer = -1;

		// Drops the render target and every reference the lists hold, and
		// empties the lists.
		void Destroy();
	};

	// The frame's sub-views: one head per render-command list.
	class zoxMorvaneLocalSubViewList {
	public:
		// Registers OnRestart with the renderer.
		zoxMorvaneLocalSubViewList();
		~zoxMorvaneLocalSubViewList();
		zoxMorvaneLocalSubViewList(const zoxMorvaneLocalSubViewList&) = delete;
		zoxMorvaneLocalSubViewList& operator=(const zoxMorvaneLocalSubViewList&) = delete;

		// Renderer restart: destroys the sub-views of both heads.
		void OnRestart();
		// The head the game thread appends to.
		zoxFrameSingleDataList<subView_s>& Current();
		// The head the main thread renders: the other one while commands are
		// recorded on the game thread, else the same.
		zoxFrameSingleDataList<subView_s>& Executed();
		// Destroys the sub-views of one head and empties it.
		void DestroyHead(int32_t index);

		zoxFrameSingleDataList<subView_s> m_heads[2];
	};

	// A sub-view in the current frame arena, appended to the current head,
	// with the defaults; the caller sets rectangle, camera and the rest.
	static subView_s* CreateSubView(viewType_e type, uint32_t startGroup);
	// Both heads, indexed by render-command list index.
	static zoxFrameSingleDataList<subView_s>* GetSubViews();
	// Destroys the sub-views of the executed head and empties it.
	static void ClearSubViews();
	// Renders the executed head's sub-views in creation order, destroys them
	// and hands the GPU time (of an earlier frame, once the device has it)
	// to the resolution scale and the pass tier. Main thread.
	static void RenderSubViews();
	// Draws one sub-view (the render passes of PlanPasses). Main thread.
	static void RenderScene(subView_s* view);

	// What asks for a view's optional passes this frame: the settings, the
	// pass tier and what the view holds.
	struct passInputs_s {
		bool lean = false;             // the pass tier drops the optional passes
		bool fillsWindow = false;      // at the window's origin, its size, unscaled
		bool msaa = false;             // multisampling asked for
		bool screenAA = false;         // FXAA or SMAA asked for
		bool ambientOcclusion = false; // asked for
		bool motionBlur = false;       // asked for, and the view takes it
		bool interlaced = false;       // reconstruction asked for a main view
		bool scaled = false;           // drawn smaller than its place on the window
		bool bloodDecals = false;      // decals to draw: they read the scene depth
		bool particles = false;        // sprites to draw
		bool refractionReadsScreen = false;
	};
	// The passes a view's frame runs. Offscreen draws into a target of the
	// view's own, then into the window with a final quad; otherwise the view
	// is drawn straight into the window's back buffer. The depth and velocity
	// attachments are written only for a pass that reads them; the picture is
	// copied out of the target for the final quad only when it must outlive
	// the frame (the interlaced reconstruction keeps it) or be resolved.
	struct passPlan_s {
		bool offscreen = true;
		bool depthAttachment = false;
		bool velocityAttachment = false;
		bool msaa = false;
		bool screenAA = false;
		bool ambientOcclusion = false;
		bool motionBlur = false;
		bool interlaced = false;
		bool softParticles = false;
		bool screenCopy = false;
		bool finalCopy = false;
	};
	// Pure: the full tier runs what is asked offscreen; the lean tier drops
	// the optional passes and draws a view that fills the window straight
	// into it unless its content needs the target.
	static passPlan_s PlanPasses(const passInputs_s& inputs);
	// Loading frames' step (zoxRenderLoading): the targets and textures
	// RenderScene makes for a main view of the size given to WarmViewSize,
	// one object per call, so that the level's first frame finds them in
	// the render-target cache instead of making them all at once. True while
	// more remain; a multisampled scene is left to its first frame. Main
	// thread; WarmViewSize on the game thread before the step is queued.
	static bool WarmViewTargets();
	static void WarmViewSize(int32_t width, int32_t height);
	// The resolution scale's prepare function: makes the targets of the
	// last drawn main view at those fractions, one object a call; true once
	// all are made. Main thread.
	static bool PrepareScaledTargets(float widthFraction, float heightFraction);
	// The unscaled size of the main view being drawn. Main thread.
	static void NoteMainCellSize(int32_t width, int32_t height);
	// The play loop's recording of RenderSubViews: one render command, or at
	// once where commands are not recorded.
	static void RecordRenderSubViews();

	// Fills every sub-view of the current head: visible groups, level
	// batches, objects, particles, water, debug views, texture animations
	// and lighting. Game thread, with a level loaded.
	static void ProcessSceneForSubViews();
	// One record per component that shows a mesh.
	static void AddComponentedModels(subView_s* view, zoxMorvaneComponentedObject* model, uint32_t group,
		bool useCellColor, const zoxColor& additive);

	// Rewrites the vertex texture coordinates of one group's texture
	// animations from their current frames (indices at or past the vertex
	// count are skipped without using a coordinate pair) and marks them dirty.
	static void UpdateGroupTextureAnimations(levelGroup_s& group);
	// Every group one of whose animations changed frame, then their upload.
	static void UpdateTextureAnimations(zoxMorvaneLevel& level);
	// The groups whose animations are rewritten this frame.
	static zoxStack<uint32_t>& AnimGroupsToUpdate();

	// The level and model passes of RenderScene (main thread).
	// Result bit 0: a translucent batch was met; bit 1: a water batch.
	static uint8_t DrawLevel(subView_s* view, bool translucent, bool water);
	// True when something was left for the translucent pass.
	static bool DrawModels(subView_s* view, bool translucent);
	// One colour attachment as a single-sample texture: the target's own
	// without multisampling, else a blit into a cached texture of format.
	static zoxRHITexture* ResolveColorAttachment(subView_s* view, rhiPixelFormat_t format, int attachment);
	// The scene colour as a texture, copied or blitted out of the target.
	static void ResolveFramebufferTexture(subView_s* view, zoxRefCountPtr<zoxRHITexture>& out);
	// The programs of the passes; the colour-only one while r_showSceneColor is on.
	static zoxShader& GetMXWorldShader();
	static zoxShader& GetMXWorldWaterShader();
	static zoxShader& GetMXBasicShader();

	// Plain drawing for tools and pictures (main thread): every section of
	// every group whose buffers exist, and the models of a list, with
	// "progs/mxworld", under the given projection.
	static void DrawLevel(const zoxMorvaneLevel& level, const zoxMatrix& worldViewProjection);
	static void DrawModels(const modelList_t& models, const zoxMatrix& projection);
	// Runs the view's water commands blended over what is drawn, and empties the list.
	static void DrawWater(subView_s& view);
	// Drops the records' model references and empties the list.
	static void ClearModels(modelList_t& models);

	// Game thread: appends the water surfaces of visible groups in the view.
	static void AddWaterDraws(subView_s& view, zoxMorvaneLevel& level);

	// The baked light colour of the level cell nearest to a point in a group.
	static zoxColor FindNearestCellColor(const zoxVec3& position, uint32_t group);

	// Real-time vertex lighting (zoxMorvaneSceneLighting.cpp), game thread:
	// flags the lights a sub-view can see, builds their matrices, lights one
	// level group (or restores its baked colours) and the models of every
	// sub-view of the frame.
	static void GatherVisibleLights(subView_s* view);
	static void ConstructVisibleLightMatrices();
	static void LightGroup(uint32_t group);
	static void ComputeModelLighting();

	// Blood decals (zoxMorvaneBloodDecals.h), handed the sub-view through
	// zoxMorvaneSceneEffects.cpp.
	static void AddBloodDecal(const zoxVec3& position, const zoxQuat& orientation, float rotation, float width,
		float height, float depth);
	// Once a frame: ages and fades the decals and recycles the spent ones.
	static void UpdateBloodDecals();
	static void GatherVisibleBloodDecals(subView_s* view);
	// Main thread, right after the opaque level pass.
	static void DrawBloodDecals(subView_s* view);
	static void ClearBloodDecals();

	// The effects a sub-view shows, through zoxMorvaneSceneEffects.cpp:
	// every live laser beam, and one particle's lens flare, recorded into
	// its overlay commands.
	static void AddLasers(subView_s* view);
	static void AddLensFlare(subView_s* view, zoxParticle* particle);
};

// A sub-view as the world's objects draw into it: the scene hands one to
// each object the view sees.
class zoxMorvaneSceneObjectView final : public zoxMorvaneObjectView {
public:
	explicit zoxMorvaneSceneObjectView(zoxMorvaneScene::subView_s& view) : m_view(view) {}

	const zoxRenderView& Eye() const override { return m_view.renderView; }
	int32_t ViewerPlayer() const override { return m_view.viewerPlayer; }
	void AddModel(const model_s& model) override;
	void AddComponentedModels(zoxMorvaneComponentedObject* model, uint32_t group, bool useCellColor,
		const zoxColor& additive) override {
		zoxMorvaneScene::AddComponentedModels(&m_view, model, group, useCellColor, additive);
	}

private:
	zoxMorvaneScene::subView_s& m_view;
};

// The scene's debug views, each switched by its own setting.
class zoxMorvaneSceneDebug {
public:
	static void DrawDebugBoundingBox(zoxMorvaneScene::commandList_t& overlay, const zoxBound& bound);
	static void DrawDebugColZone(zoxMorvaneScene::commandList_t& overlay, zoxMorvaneComponent& component,
		const zoxMatrix& modelView);
	static void DrawDebugBSP(zoxMorvaneScene::commandList_t& overlay);
	static void DrawDebugTriggerZones(zoxMorvaneScene::commandList_t& overlay, uint32_t startGroup);
	static void DrawDebugPortals(zoxMorvaneScene::commandList_t& overlay, uint32_t startGroup);
	static void DrawDebugPathNodes(zoxMorvaneScene::subView_s* view);
	static void DrawDebugEnemyFirePositions(zoxMorvaneScene::subView_s* view);
	static void DrawSpotFX(zoxMorvaneScene::commandList_t& overlay, uint32_t startGroup);
	static void DrawGroupCells(zoxMorvaneScene::commandList_t& overlay, uint32_t startGroup);
};

// The scene's part of the session (gameSession_s::scenePart): the frame's
// sub-views.
struct sceneSession_s {
	zoxMorvaneScene::zoxMorvaneLocalSubViewList subViews;
};

// The installed instance's scene part, made on first use (the game's
// start-up makes it on the main thread, before the game thread runs).
sceneSession_s& SceneSession();

// The settings of the render passes.
extern zoxCvar r_debugVisibility;
extern zoxCvar r_showSceneColor;
extern zoxCvar r_drawinterlaced;

// The "subview" statistics and their timers.
zoxStatGroup& StatGroupSubview();
zoxStatPerformanceTimer& StatTimerSubview();
zoxStatPerformanceTimer& StatTimerObject();
zoxStatPerformanceTimer& StatTimerParticle();
zoxStatPerformanceTimer& StatTimerMisc();
zoxStatPerformanceTimer& StatTimerRTL();
