// The scene gathering: once a frame every sub-view is filled with what it
// sees through the portals, and the animated texture coordinates and the
// lighting of the seen groups are brought up to date.
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/framework/zoxCheatFlags.h"

#include "core/zoxEngine.h"
#include "core/zoxStatManager.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/entities/zoxMorvaneWater.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/level/zoxMorvanePolyAnim.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/trails/zoxTrailRenderer.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvanePsychedelic.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"

#include <algorithm>
#include <cmath>

namespace {

// Water above every point: the whole group is under water.
constexpr float WATER_EVERYWHERE = 1e30f;
constexpr int32_t WATER_FULL = 2;

// Members are constructed in declaration order and each joins the group as it is made, so
// reordering them changes the order in which they join.
struct subviewStats_s {
	zoxStatPerformanceTimer subview;
	zoxStatPerformanceTimer objects;
	zoxStatPerformanceTimer particles;
	zoxStatPerformanceTimer misc;
	zoxStatPerformanceTimer lighting;

	explicit subviewStats_s(zoxStatGroup& group)
		: subview("Subview Time", group), objects("Add Objects Time", group), particles("Add Particles Time", group),
		  misc("Add Misc Time", group), lighting("Realtime Vertex Lighting Time", group) {}
};

subviewStats_s& Stats() {
	// Created at the first call and never deleted, so the timers stay valid during program exit.
	static subviewStats_s* stats = new subviewStats_s(StatGroupSubview());
	return *stats;
}


// Groups whose texture animation changed frame during the current gathering, without duplicates.
// ProcessSceneForSubViews resets the list before the views, AddLevelBatches fills it, and it is
// worked off once all views are done.
zoxStack<uint32_t> dwAnimGroupsToUpdate(128);

// The window the visibility rectangles are in: the application's, or the
// view's own size without one.
void WindowSize(const zoxRenderView& view, float& width, float& height) {
	width = view.m_fWidth;
	height = view.m_fHeight;
	// Both sizes must be positive before either is taken, so the width and height come from the
	// same source.
	if (zoxPlatform::cApp && zoxPlatform::cApp->m_iWidth > 0 && zoxPlatform::cApp->m_iHeight > 0) {
		width = static_cast<float>(zoxPlatform::cApp->m_iWidth);
		height = static_cast<float>(zoxPlatform::cApp->m_iHeight);
	}
}

void SetColor(float out[4], float r, float g, float b, float a) {
	out[0] = r;
	out[1] = g;
	out[2] = b;
	out[3] = a;
}

void PushAnimGroup(uint32_t group) {
	zoxStack<uint32_t>& groups = dwAnimGroupsToUpdate;
	// A group can arrive several times, once per changed animation, but its vertices need
	// rewriting only once. The linear search is enough for the few groups that change in a frame.
	for (uint32_t i = 0; i < groups.Length(); ++i) {
		if (groups[i] == group) {
			return;
		}
	}
	groups.Set(group);
}

// One level batch per section of every section list of the group.
void AddLevelBatches(zoxMorvaneScene::subView_s& view, levelGroup_s& group, const zoxClipScreenRect& rect,
	bool psychedelic, const zoxColor& psychedelicColor) {
	// The psychedelic effect is drawn through the water path. Even a group with water type 0 gets
	// water 1, a level of 1e30 and the effect's colour. Otherwise a full group ignores its own
	// height, and any other type uses it.
	const bool water = psychedelic || group.waterType != 0;
	const float waterLevel = psychedelic || group.waterType == WATER_FULL ? WATER_EVERYWHERE : group.waterHeight;
	const zoxColor waterColor = psychedelic ? psychedelicColor : group.waterColor;
	for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
		textureGroup_s& list = group.texGroupList[j];
		for (uint64_t s = 0; s < list.sections.Length(); ++s) {
			const groupSection_s& section = list.sections[s];
			zoxMorvaneScene::viewMXLModel_s* batch = view.levelBatches.GetNewItem();
			batch->texture = section.texture;
			batch->levelResource = group.renderResource;
			batch->clipRect = rect;
			batch->water = water ? 1 : 0;
			batch->waterLevel = waterLevel;
			batch->waterColor = waterColor;
			batch->group = group.groupIndex;
			batch->indexCount = section.indexCount;
			batch->firstIndex = section.firstIndex;
			batch->sectionFlags = section.flags;
		}
		// Every animation is asked, with no early exit, because asking also takes the frame change
		// over. A second view that sees the group would get no for an answer, which is why the
		// group is noted in a list shared by all views.
		for (uint64_t a = 0; a < list.polyAnims.Length(); ++a) {
			if (list.polyAnims[a].NeedsUpdating()) {
				PushAnimGroup(group.groupIndex);
			}
		}
	}
}

// A linear search by address. Only objects that overlap several groups are stored, which keeps the
// list short.
bool AlreadyProcessed(const zoxFrameSingleDataList<zoxMorvaneObject*>& processed, const zoxMorvaneObject* object) {
	for (auto* node = processed.GetHead(); node; node = node->pNext) {
		if (*node->Get() == object) {
			return true;
		}
	}
	return false;
}

void AddObjects(zoxMorvaneScene::subView_s& view, levelGroup_s& group,
	zoxFrameSingleDataList<zoxMorvaneObject*>& processed) {
	zoxLinklist<zoxMorvaneObject>& head = group.objects;
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxMorvaneObject* object = node->Owner();
		if (!object || object->RemoveRequested()) {
			continue;
		}
		// Such an object has nothing to draw, so only its debug box is recorded, without the
		// visibility and view tests below.
		if (!object->NeedsSceneProcessing()) {
			zoxMorvaneSceneDebug::DrawDebugBoundingBox(view.overlayCommands, object->m_bounds);
			continue;
		}
		if ((object->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0 || !object->IsVisible(view.visibility)) {
			continue;
		}
		// An object in several groups is met once per visible group. This check keeps it from
		// being recorded twice in the same view.
		if (object->NumOverlappingGroups() != 1 && AlreadyProcessed(processed, object)) {
			continue;
		}
		// An object rejected here is not marked as processed. Meeting it again in another group
		// only repeats the test.
		if (!view.renderView.TestBoundingBox(object->m_bounds)) {
			continue;
		}
		zoxMorvaneSceneObjectView drawn(view);
		object->DoSceneProcessing(&drawn);
		// Only an object linked into several groups can come round again.
		if (object->NumOverlappingGroups() != 1) {
			*processed.GetNewItem() = object;
		}
		zoxMorvaneSceneDebug::DrawDebugBoundingBox(view.overlayCommands, object->m_bounds);
	}
}

// Where a particle's model stands: its orientation at its drawn origin.
zoxMatrix ParticleModelMatrix(const zoxParticle& particle) {
	zoxMatrix world(particle.m_orientation);
	world.SetTranslation(particle.GetDrawOrigin());
	return world;
}

// The box a particle covers: its model's box where it shows one, else a
// cube of its largest scale around its origin.
zoxBound ParticleBounds(const zoxParticle& particle) {
	const particleFx_s* info = particle.m_pInfo;
	const zoxMorvaneMXRenderResource* model = info ? info->model.Get() : nullptr;
	if (model && model->m_bLoaded) {
		// The model's box is turned and moved with the particle before the view test.
		return model->m_bounds * ParticleModelMatrix(particle);
	}
	float half = 1.0f;
	if (info) {
		for (int axis = 0; axis < 3; ++axis) {
			// With a scale of (2, 0.5, 1) and a random part of (1, 0, 0) the largest sum is 3,
			// giving a cube 6 units wide. Absolute values let a negative scale count by its size,
			// and the start value of 1 keeps tiny particles from getting a box of almost no
			// extent.
			half = std::max(half, std::fabs(info->scale[axis]) + std::fabs(info->scaleRandom[axis]));
		}
	}
	const zoxVec3 origin = particle.GetDrawOrigin();
	return zoxBound(origin.x - half, origin.y - half, origin.z - half, origin.x + half, origin.y + half,
		origin.z + half);
}

void AddParticles(zoxMorvaneScene::subView_s& view, const zoxMorvaneLevel& level, bool psychedelic,
	const zoxColor& psychedelicColor) {
	if (!zoxGame::cParticleManager) {
		return;
	}
	const uint32_t groupCount = level.GroupCount();
	zoxLinklist<zoxParticle>& live = zoxGame::cParticleManager->LiveList();
	for (zoxLinklist<zoxParticle>* node = live.NextNode(); node != &live; node = node->NextNode()) {
		zoxParticle* particle = node->Owner();
		const uint32_t group = particle->m_group;
		// The range checks come first because both group numbers are used as indices by the tests
		// after them. The level's group-to-group visibility is asked before the view's own portal
		// result.
		if (group >= groupCount || view.startGroup >= groupCount || !level.GroupsAreVisible(view.startGroup, group) ||
			!view.visibility.GroupIsVisible(group)) {
			continue;
		}
		const zoxBound bound = ParticleBounds(*particle);
		if (!view.renderView.TestBoundingBox(bound)) {
			continue;
		}
		// A glowing particle's light goes where the particle is shown.
		if (drawLight_s* light = particle->m_pLight; light && !particle->RemoveRequested()) {
			light->position = particle->GetDrawOrigin();
			const zoxVec3 half(light->radius, light->radius, light->radius);
			light->bound = zoxBound(light->position - half, light->position + half);
			light->group = group;
		}
		// Every visible particle: its sprite record and its trails.
		zoxParticleDrawer::AddParticle(view.renderView, view.particleInstances, view.trails, *particle);
		zoxMorvaneScene::AddLensFlare(&view, particle);
		const particleFx_s* info = particle->m_pInfo;
		zoxMorvaneMXRenderResource* model = info ? info->model.Get() : nullptr;
		// From here on only a mesh is added. A particle that is still delayed, is being removed or
		// has no loaded model has already had its sprite and flare handled above.
		if (!model || !model->m_bLoaded || particle->RemoveRequested() || particle->m_delayTime > 0.0f) {
			continue;
		}
		zoxMorvaneScene::viewMXModel_s* record = view.models.GetNewItem();
		// The ready mark sits on the mesh, which other records may share. It is cleared at
		// recording time, ahead of ComputeModelLighting at the end of the gathering.
		model->m_renderFlags &= ~zoxMorvaneMXRenderResource::RENDER_LIGHTING_READY;
		record->model = model;
		record->group = group;
		record->world = particle->GetMatrixForModel(view.renderView);
		record->modelView = record->world * view.renderView.m_current.modelView;
		// The current world matrix is used with the previous view, so the difference between the
		// two matrices reflects the camera's movement and not the particle's own.
		record->previousModelView = record->world * view.renderView.m_previous.modelView;
		record->clipRect = view.visibility.GenerateClipRectFromVisibleGroups(model->m_bounds * record->world, group);
		// The effect's colour replaces both the cell colour and the particle's tint, alpha
		// included. In the normal case they multiply: a cell value of 128 with a tint of 0.5 gives
		// about 0.25.
		if (psychedelic) {
			SetColor(record->ambientColor, psychedelicColor.r / 255.0f, psychedelicColor.g / 255.0f,
				psychedelicColor.b / 255.0f, psychedelicColor.a / 255.0f);
		} else {
			const zoxColor cell = zoxMorvaneScene::FindNearestCellColor(particle->GetDrawOrigin(), group);
			const zoxVec4& tint = particle->m_whiteColor;
			SetColor(record->ambientColor, cell.r / 255.0f * tint.x, cell.g / 255.0f * tint.y,
				cell.b / 255.0f * tint.z, cell.a / 255.0f * tint.w);
		}
	}
}

// Step 6's upload of changed vertices: at once or as a command, as the
// command list decides.
void LightAndUploadGroups(zoxMorvaneLevel& level) {
	for (uint32_t g = 0; g < level.GroupCount(); ++g) {
		levelGroup_s& group = level.Group(g);
		// Vertex lighting is limited to groups that some view sees, since it is the costly part.
		if (group.inView) {
			zoxMorvaneScene::LightGroup(g);
		}
		zoxMorvaneLevelRenderResource* resource = group.renderResource.Get();
		// Asked of every group, in view or not, and after the lighting. Texture coordinates
		// changed earlier in the frame have only set their flag so far, and this is where their
		// upload is queued.
		if (resource && resource->updateFlags != 0) {
			resource->QueueUpload();
		}
	}
}

}

zoxStatGroup& StatGroupSubview() {
	return *zoxStatManager::GetProgramGroup("subview");
}

zoxStatPerformanceTimer& StatTimerSubview() {
	return Stats().subview;
}

zoxStatPerformanceTimer& StatTimerObject() {
	return Stats().objects;
}

zoxStatPerformanceTimer& StatTimerParticle() {
	return Stats().particles;
}

zoxStatPerformanceTimer& StatTimerMisc() {
	return Stats().misc;
}

zoxStatPerformanceTimer& StatTimerRTL() {
	return Stats().lighting;
}

// Gives access to the list itself, not a copy. Its contents last until the next
// ProcessSceneForSubViews with a level loaded.
zoxStack<uint32_t>& zoxMorvaneScene::AnimGroupsToUpdate() {
	return dwAnimGroupsToUpdate;
}

// Copies the current frame's coordinates of each animation into the group's vertices on the CPU
// side. It only flags the change, and the caller has to see to the upload.
void zoxMorvaneScene::UpdateGroupTextureAnimations(levelGroup_s& group) {
	zoxMorvaneLevelRenderResource* resource = group.renderResource.Get();
	if (!resource) {
		return;
	}
	const uint64_t vertexCount = resource->vertices.Length();
	for (uint32_t k = 0; k < group.texGroupList.Length(); ++k) {
		for (const zoxMorvanePolyAnim& anim : group.texGroupList[k].polyAnims) {
			// An animation only moves the list its record names.
			if (anim.m_dwTextureGroup != k || anim.m_vertexIndices.Length() == 0 ||
				anim.m_dwFrame >= anim.m_dwNumFrames) {
				continue;
			}
			const uint64_t count = anim.m_vertexIndices.Length();
			// Frames lie one after another, each with a u and v per listed vertex. With 3
			// vertices, frame 2 starts at 2 * 2 * 3 = 12, so its first pair is at 12 and 13.
			const uint64_t first = 2ull * anim.m_dwFrame * count;
			uint64_t j = 0;
			for (uint64_t r = 0; r < count; ++r) {
				// Added in 64 bits, so a large first vertex plus an index cannot wrap round and
				// pass the range check.
				const uint64_t vertex = static_cast<uint64_t>(anim.m_dwFirstVertex) + anim.m_vertexIndices[r];
				if (vertex >= vertexCount) {
					continue;
				}
				// Later pairs lie even further on, so once the coordinates run out the rest of
				// this animation is given up.
				if (first + 2 * j + 1 >= anim.m_frameCoords.Length()) {
					break;
				}
				mxVtx_s& target = resource->vertices[static_cast<uint32_t>(vertex)];
				target.u = anim.m_frameCoords[first + 2 * j];
				target.v = anim.m_frameCoords[first + 2 * j + 1];
				++j;
			}
		}
	}
	resource->updateFlags |= zoxMorvaneLevelRenderResource::UPDATE_TEXCOORDS;
}

// Covers every group, seen or not, and queues the uploads itself. Frame changes taken over here
// are no longer reported to AddLevelBatches.
void zoxMorvaneScene::UpdateTextureAnimations(zoxMorvaneLevel& level) {
	for (uint32_t g = 0; g < level.GroupCount(); ++g) {
		levelGroup_s& group = level.Group(g);
		// Every animation is asked, so each takes its frame change over once.
		bool changed = false;
		for (textureGroup_s& list : group.texGroupList) {
			for (zoxMorvanePolyAnim& anim : list.polyAnims) {
				changed |= anim.NeedsUpdating();
			}
		}
		if (changed && group.renderResource.IsValid()) {
			UpdateGroupTextureAnimations(group);
			group.renderResource->QueueUpload();
		}
	}
}

// Runs in three stages: frame-wide resets, then filling each sub-view, then work shared by all
// views. The last stage has to wait for every view, as it depends on the groups, lights and models
// they gathered.
void zoxMorvaneScene::ProcessSceneForSubViews() {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	dwAnimGroupsToUpdate.Reset();
	// State and colour are read once, so the level batches and particles of all views get the same
	// tint within a frame.
	const bool psychedelic = zoxMorvanePsychedelic::Active();
	const zoxColor frameColor = psychedelic ? zoxMorvanePsychedelic::Color() : zoxColor(0, 0, 0, 255);
	const uint32_t groupCount = level->GroupCount();
	// Cleared once before any view is scanned. Clearing per view would lose the groups that an
	// earlier view had found, and LightAndUploadGroups would skip them.
	for (uint32_t g = 0; g < groupCount; ++g) {
		level->Group(g).inView = false;
	}
	// Once per frame and not per view, otherwise the decals would advance faster with more
	// sub-views.
	UpdateBloodDecals();
	subviewStats_s& stats = Stats();
	// This timer spans the whole gathering, so its time includes that of the other four. The
	// object, particle and misc timers start and stop once per view.
	stats.subview.StartTimer();

	SceneSession().subViews.Current().ForEach([&](subView_s& view) {
		float width = 0.0f;
		float height = 0.0f;
		WindowSize(view.renderView, width, height);
		// Has to come first for each view, since everything below reads the visible groups and
		// their rectangles from this scan.
		view.visibility.ScanGroups(*level, view.renderView, static_cast<uint16_t>(view.startGroup), width, height);
		stats.objects.StartTimer();
		// New for each view: an object seen by two views must be recorded in both.
		zoxFrameSingleDataList<zoxMorvaneObject*> processed;
		view.visibility.visibleGroups.ForEach([&](zoxMorvaneVisibility::visibleGroup_s& record) {
			if (!record.group) {
				return;
			}
			AddLevelBatches(view, *record.group, record.rect, psychedelic, frameColor);
			AddObjects(view, *record.group, processed);
		});
		stats.objects.EndTimer();

		stats.particles.StartTimer();
		AddParticles(view, *level, psychedelic, frameColor);
		// Follows AddParticles because that call collects the particles' trails in view.trails.
		zoxTrailRenderer::DrawTrails(view.renderView, view.trails, view.trailCommands);
		stats.particles.EndTimer();

		stats.misc.StartTimer();
		zoxMorvaneScene::AddLasers(&view);
		AddWaterDraws(view, *level);
		GatherVisibleBloodDecals(&view);
		GatherVisibleLights(&view);
		zoxMorvaneSceneDebug::DrawDebugBSP(view.overlayCommands);
		zoxMorvaneSceneDebug::DrawDebugTriggerZones(view.overlayCommands, view.startGroup);
		zoxMorvaneSceneDebug::DrawDebugPortals(view.overlayCommands, view.startGroup);
		zoxMorvaneSceneDebug::DrawDebugPathNodes(&view);
		zoxMorvaneSceneDebug::DrawDebugEnemyFirePositions(&view);
		zoxMorvaneSceneDebug::DrawSpotFX(view.overlayCommands, view.startGroup);
		zoxMorvaneSceneDebug::DrawGroupCells(view.overlayCommands, view.startGroup);
		stats.misc.EndTimer();
	});

	// Done after all views, so a group seen by several of them is rewritten once, and before
	// LightAndUploadGroups, which queues the upload.
	for (uint32_t i = 0; i < dwAnimGroupsToUpdate.Length(); ++i) {
		const uint32_t g = dwAnimGroupsToUpdate[i];
		if (g < groupCount) {
			UpdateGroupTextureAnimations(level->Group(g));
		}
	}

	stats.lighting.StartTimer();
	// The lights of every view have been gathered by now. Group lighting follows the matrices, and
	// model lighting comes last.
	ConstructVisibleLightMatrices();
	LightAndUploadGroups(*level);
	ComputeModelLighting();
	stats.lighting.EndTimer();
	stats.subview.EndTimer();
}

void zoxMorvaneScene::AddWaterDraws(subView_s& view, zoxMorvaneLevel& level) {
	for (uint32_t i = 0; i < level.m_pWaterObjectActors.Length(); ++i) {
		zoxMorvaneWater* water = level.m_pWaterObjectActors[i];
		if (!water || !view.visibility.GroupIsVisible(water->m_dwGroup) ||
			!view.renderView.TestBoundingBox(water->m_bounds)) {
			continue;
		}
		// A null command means the water has nothing to draw for this view, and no list node is
		// taken for it.
		if (zoxRenderCommandBase* command = water->GenerateDeferredRenderCommand(view.renderView)) {
			*view.refractionCommands.GetNewItem() = command;
		}
	}
}

namespace {

// Counts the component itself and everything below it. A root with two children, one of which has
// a child of its own, gives 4.
uint32_t CountComponents(const zoxMorvaneComponent& component) {
	uint32_t count = 1;
	for (const zoxMorvaneComponent& child : component.m_children) {
		count += CountComponents(child);
	}
	return count;
}

}

void zoxMorvaneSceneObjectView::AddModel(const model_s& drawn) {
	if (!drawn.model) {
		return;
	}
	zoxMorvaneScene::viewMXModel_s* record = m_view.models.GetNewItem();
	record->model = drawn.model;
	record->group = drawn.group;
	record->world = drawn.world;
	record->modelView = drawn.world * m_view.renderView.m_current.modelView;
	// The caller supplies the previous world matrix, so the object's own movement is included as
	// well as the camera's.
	record->previousModelView = drawn.previousWorld * m_view.renderView.m_previous.modelView;
	record->clipRect =
		m_view.visibility.GenerateClipRectFromVisibleGroups(drawn.model->m_bounds * drawn.world, drawn.group);
	// The light is sampled at the origin of the model's world matrix, not at the centre of its
	// box.
	const zoxColor light = zoxMorvanePsychedelic::Active()
							 ? zoxMorvanePsychedelic::Color()
							 : zoxMorvaneScene::FindNearestCellColor(drawn.world.GetTranslation(), drawn.group);
	record->ambientColor[0] = light.r / 255.0f;
	record->ambientColor[1] = light.g / 255.0f;
	record->ambientColor[2] = light.b / 255.0f;
	// The caller's alpha scales the light's alpha and so fades the model under the psychedelic
	// colour too. With a light alpha of 255 and an alpha of 0.5 the result is 0.5.
	record->ambientColor[3] = light.a / 255.0f * drawn.alpha;
	record->additiveColor[0] = drawn.additive.r / 255.0f;
	record->additiveColor[1] = drawn.additive.g / 255.0f;
	record->additiveColor[2] = drawn.additive.b / 255.0f;
	record->additiveColor[3] = drawn.additive.a / 255.0f;
	if (drawn.translucent) {
		record->flags |= zoxMorvaneScene::MODEL_TRANSLUCENT;
	}
}

void zoxMorvaneScene::AddComponentedModels(subView_s* view, zoxMorvaneComponentedObject* model, uint32_t group,
	bool useCellColor, const zoxColor& additive) {
	if (!view || !model) {
		return;
	}
	const float add[4] = {additive.r / 255.0f, additive.g / 255.0f, additive.b / 255.0f, additive.a / 255.0f};
	// A model may have no owner. It then has a default box and a stealth factor of 1, so it is not
	// faded.
	zoxMorvaneObject* owner = model->m_pOwner.Get();
	const zoxBound ownerBound = owner ? owner->m_bounds : zoxBound();
	const float stealth = owner ? owner->StealthDrawFactor() : 1.0f;
	const bool psychedelic = zoxMorvanePsychedelic::Active();
	const zoxColor tint = psychedelic ? zoxMorvanePsychedelic::Color() : zoxColor(0, 0, 0, 255);
	const zoxMatrix& viewMatrix = view->renderView.m_current.modelView;
	const zoxMatrix& previousViewMatrix = view->renderView.m_previous.modelView;

	// Breadth first, root first.
	const uint32_t capacity = CountComponents(model->m_root);
	auto** work = static_cast<zoxMorvaneComponent**>(
		zoxRender::cCommands->AllocateFromFrameData(sizeof(zoxMorvaneComponent*) * capacity));
	uint32_t length = 0;
	work[length++] = &model->m_root;
	// The loop reads the array while appending to it, and ends when no component adds more
	// children. A root with children A and B, where A has child C, gives root, A, B, C.
	for (uint32_t i = 0; i < length; ++i) {
		for (zoxMorvaneComponent& child : work[i]->m_children) {
			if (length < capacity) {
				work[length++] = &child;
			}
		}
	}

	for (uint32_t i = 0; i < length; ++i) {
		zoxMorvaneComponent& component = *work[i];
		const zoxMatrix transform = component.GetTransform();
		const zoxMatrix modelView = transform * viewMatrix;
		// A negative index marks a component without a mesh. It gets no model record, but its
		// collision zones are still drawn below.
		if (component.m_modelIndex >= 0) {
			zoxMorvaneMXRenderResource* mesh = model->m_models[static_cast<uint64_t>(component.m_modelIndex)].Get();
			viewMXModel_s* record = view->models.GetNewItem();
			if (mesh) {
				mesh->m_renderFlags &= ~zoxMorvaneMXRenderResource::RENDER_LIGHTING_READY;
			}
			record->model = mesh;
			record->group = group;
			record->modelView = modelView;
			// The stored matrix must be read before the next line overwrites it with the current
			// transform, or the record would show no movement of the component.
			record->previousModelView = component.m_prevDrawMatrix * previousViewMatrix;
			component.m_prevDrawMatrix = transform;
			record->world = transform;
			// All components use the owner's box, so they share one rectangle. If the visible
			// groups give an empty one, it is derived from the owner's box in the view instead.
			record->clipRect = view->visibility.GenerateClipRectFromVisibleGroups(ownerBound, group);
			if (record->clipRect.IsEmpty()) {
				record->clipRect.ClipToBounds(view->renderView, ownerBound);
			}
			for (int c = 0; c < 4; ++c) {
				record->additiveColor[c] = add[c];
			}
			// Light is sampled at the centre of the mesh's transformed box. Without a mesh there
			// is no box to take, so the colour stays full white, as it does when the caller wants
			// no cell colour.
			if (useCellColor && mesh) {
				const zoxColor cell = FindNearestCellColor((mesh->m_bounds * transform).Center(), group);
				SetColor(record->ambientColor, cell.r / 255.0f, cell.g / 255.0f, cell.b / 255.0f, cell.a / 255.0f);
			} else {
				SetColor(record->ambientColor, 1.0f, 1.0f, 1.0f, 1.0f);
			}
			// Overrides whichever colour was chosen above and sets alpha to 1. It must stay ahead
			// of the stealth step, which multiplies that alpha.
			if (psychedelic) {
				SetColor(record->ambientColor, static_cast<float>(tint.r % 256) / 255.0f,
					static_cast<float>(tint.g % 256) / 255.0f, static_cast<float>(tint.b % 256) / 255.0f, 1.0f);
			}
			// Only a factor of exactly 1 keeps the model opaque. A factor of 0.25 on an alpha of 1
			// gives 0.25 and moves the record to the translucent models.
			if (stealth != 1.0f) {
				record->flags |= MODEL_TRANSLUCENT;
				record->ambientColor[3] *= stealth;
			}
		}
		zoxMorvaneSceneDebug::DrawDebugColZone(view->overlayCommands, component, modelView);
	}
}

// Makes the subview rows, each of which joins the subview group as it is
// made: `stat subview` lists them from start-up, not from the first frame
// that counts one.
void zoxMorvane::RegisterSceneStats() {
	Stats();
}
