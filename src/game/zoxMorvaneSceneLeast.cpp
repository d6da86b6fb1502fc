// The least form of the game scene until the scene renderer exists.
#include "game/zoxMorvaneScene.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/level/zoxMorvaneWater.h"
#include "core/zoxEngine.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/model/zoxMorvanePolyAnim.h"
#include "game/zoxMorvaneGame.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>

namespace {

// DrawLevel and DrawModels share this shader. Both ask GetProgram on each call and draw nothing
// when it returns null.
zoxShader g_mxworld("progs/mxworld");

// A fixed pool: the slots below g_subViewCount are in use. Pointers handed out by CreateSubView
// stay valid because the array never moves, but after ClearSubViews the same slot is handed out
// again.
zoxMorvaneScene::subView_s g_subViews[zoxMorvaneScene::MAX_SUB_VIEWS];
uint32_t g_subViewCount = 0;

// Level and model vertices are both mxVtx_s, read through one layout.
const rhiVertexLayoutInfo_t* const g_levelLayout = zoxMorvaneMXRenderResource::g_vertexLayout;

}

// Issues one draw per section that has indices and a texture. Blend and depth state are not
// touched here, so the draws run under whatever the caller has set. One matrix serves the whole
// level, so it is set once before the loops.
void zoxMorvaneScene::DrawLevel(const zoxMorvaneLevel& level, const zoxMatrix& worldViewProjection) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRHIShader* program = g_mxworld.GetProgram();
	if (!state || !program) {
		return;
	}
	program->Bind();
	program->SetUniform("uWorldViewProjection", worldViewProjection, false);
	program->SetUniform("uDiffuse", 0);
	state->SetActiveTexture(0);
	for (uint32_t g = 0; g < level.GroupCount(); ++g) {
		const levelGroup_s& group = level.Group(g);
		const zoxMorvaneLevelRenderResource* resource = group.renderResource.Get();
		if (!resource || !resource->vertexBuffer.IsValid() || !resource->indexBuffer.IsValid()) {
			continue;
		}
		for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
			const textureGroup_s& texGroup = group.texGroupList[j];
			for (uint64_t s = 0; s < texGroup.sections.Length(); ++s) {
				const groupSection_s& section = texGroup.sections[s];
				if (section.indexCount == 0 || !section.texture.IsValid()) {
					continue;
				}
				section.texture->Bind();
				state->DrawIndexedGeometry(RGT_TRIANGLES, resource->vertexBuffer.Get(), resource->indexBuffer.Get(),
					g_levelLayout, 4, section.indexCount, section.firstIndex);
			}
		}
	}
}

// Copies the current frame's texture coordinates of each animation into the group's vertex array,
// then queues that array for upload. A group in which no animation changed costs no upload.
void zoxMorvaneScene::UpdateTextureAnimations(zoxMorvaneLevel& level) {
	for (uint32_t g = 0; g < level.GroupCount(); ++g) {
		levelGroup_s& group = level.Group(g);
		zoxMorvaneLevelRenderResource* resource = group.renderResource.Get();
		if (!resource) {
			continue;
		}
		// Every animation is asked, so each takes its frame change over once.
		bool changed = false;
		for (textureGroup_s& list : group.texGroupList) {
			for (zoxMorvanePolyAnim& anim : list.polyAnims) {
				changed |= anim.NeedsUpdating();
			}
		}
		if (!changed) {
			continue;
		}
		// One changed animation is enough to get here, so the unchanged ones in the group are
		// written again as well, with the same values as before.
		for (uint32_t j = 0; j < group.texGroupList.Length(); ++j) {
			for (const zoxMorvanePolyAnim& anim : group.texGroupList[j].polyAnims) {
				// An animation only moves the list its record names.
				if (anim.m_dwTextureGroup != j || anim.m_dwFrame >= anim.m_dwNumFrames) {
					continue;
				}
				const uint64_t count = anim.m_vertexIndices.Length();
				// m_frameCoords holds the frames one after another, each with a u and v pair per
				// animated vertex. With 4 vertices, frame 2 starts at 2 * 2 * 4 = 16, and vertex i
				// = 1 reads entries 18 and 19. The loop condition ends the copy where the array is
				// too short for a full pair.
				const uint64_t first = 2ull * anim.m_dwFrame * count;
				for (uint64_t i = 0; i < count && first + 2 * i + 1 < anim.m_frameCoords.Length(); ++i) {
					// The stored indices count from m_dwFirstVertex. One that lands past the
					// vertex array is skipped, and the rest of the frame is still applied.
					const uint64_t vertex = anim.m_dwFirstVertex + anim.m_vertexIndices[i];
					if (vertex >= resource->vertices.Length()) {
						continue;
					}
					mxVtx_s& target = resource->vertices[static_cast<uint32_t>(vertex)];
					target.u = anim.m_frameCoords[first + 2 * i];
					target.v = anim.m_frameCoords[first + 2 * i + 1];
				}
			}
		}
		resource->updateFlags |= zoxMorvaneLevelRenderResource::UPDATE_TEXCOORDS;
		resource->QueueUpload();
	}
}

// Draws each record with its own matrix, so that uniform is set per model while the program and
// texture unit are set once. A return inside the lambda skips one record, not the rest of the
// list.
void zoxMorvaneScene::DrawModels(const modelList_t& models) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRHIShader* program = g_mxworld.GetProgram();
	if (!state || !program || models.IsEmpty()) {
		return;
	}
	program->Bind();
	program->SetUniform("uDiffuse", 0);
	state->SetActiveTexture(0);
	models.ForEach([&](const viewMXModel_s& record) {
		const zoxMorvaneMXRenderResource* model = record.model.Get();
		if (!model || !model->m_bLoaded) {
			return;
		}
		program->SetUniform("uWorldViewProjection", record.worldViewProjection, false);
		for (uint64_t g = 0; g < model->m_groups.Length(); ++g) {
			const mxGroup_s& group = model->m_groups[g];
			// An animated model draws from animVertexBuffer alone: a group without one is skipped,
			// not drawn from its unanimated vertexBuffer.
			const zoxRHIBuffer* vertices = model->m_bAnimated ? group.animVertexBuffer.Get() : group.vertexBuffer.Get();
			if (!vertices || !group.indexBuffer.IsValid()) {
				continue;
			}
			for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
				const mxTextureGroupList_s& list = group.texGroupList[j];
				for (uint64_t s = 0; s < list.textureGroup.Length(); ++s) {
					const mxGroupSection_s& section = list.textureGroup[s];
					if (section.indexCount == 0 || !section.texture.IsValid()) {
						continue;
					}
					section.texture->Bind();
					state->DrawIndexedGeometry(RGT_TRIANGLES, const_cast<zoxRHIBuffer*>(vertices),
						group.indexBuffer.Get(), zoxMorvaneMXRenderResource::g_vertexLayout, 4, section.indexCount,
						section.firstIndex);
				}
			}
		}
	});
}

namespace {

// Adds a record for the component, then descends into its children. A component without a model
// adds no record, but its children are still visited. The group and tint of the root pass down
// unchanged.
void AddComponent(zoxMorvaneScene::subView_s& view, zoxMorvaneComponent& component, uint32_t group,
	const float colour[4]) {
	if (zoxMorvaneMXRenderResource* model = component.Model()) {
		zoxMorvaneScene::viewMXModel_s* record = view.models.GetNewItem();
		const zoxMatrix world = component.GetTransform();
		record->model = model;
		record->group = group;
		record->world = world;
		record->worldViewProjection = world * view.viewProjection;
		// Both matrices use this view's current viewProjection, so the difference between them
		// shows the component's own movement and not the camera's.
		record->previousWorldViewProjection = component.m_prevDrawMatrix * view.viewProjection;
		for (int i = 0; i < 4; ++i) {
			record->color[i] = colour[i];
		}
		// Has to follow the line that reads m_prevDrawMatrix; stored earlier, the previous and
		// current matrices would be equal.
		component.m_prevDrawMatrix = world;
	}
	for (zoxMorvaneComponent& child : component.m_children) {
		AddComponent(view, child, group, colour);
	}
}

}

void zoxMorvaneScene::AddComponentedModels(subView_s* view, zoxMorvaneComponentedObject* model, uint32_t group, bool,
	const zoxColor& colour) {
	if (!view || !model) {
		return;
	}
	// Colour bytes become fractions of one, so 255 gives 1.0 and 51 gives 0.2.
	const float tint[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
	AddComponent(*view, model->m_root, group, tint);
}

// The records are destroyed by hand while the list still holds them; after Empty the walk would
// find none.
void zoxMorvaneScene::ClearModels(modelList_t& models) {
	models.ForEach([](viewMXModel_s& record) { record.~viewMXModel_s(); });
	models.Empty();
}

// Collects the commands that DrawWater later runs. Water is left out when its group is hidden or
// its bounds fail the view test; a view without a visibility object skips the group test.
void zoxMorvaneScene::AddWaterDraws(subView_s& view, zoxMorvaneLevel& level, const zoxRenderView& renderView) {
	for (uint32_t i = 0; i < level.m_pWaterObjectActors.Length(); ++i) {
		zoxMorvaneWater* water = level.m_pWaterObjectActors[i];
		if (!water || (view.visibility && !view.visibility->GroupIsVisible(water->m_dwGroup)) ||
			!renderView.TestBoundingBox(water->m_bounds)) {
			continue;
		}
		if (zoxRenderCommandBase* command = water->GenerateDeferredRenderCommand(renderView)) {
			*view.waterDraws.GetNewItem() = command;
		}
	}
}

// Runs the collected water commands blended over what is already drawn. The depth test is on but
// depth writes are off, so nearer geometry hides the water while the water leaves the depth buffer
// as it was.
void zoxMorvaneScene::DrawWater(subView_s& view) {
	zoxRHIState* state = zoxRHI::cState;
	if (view.waterDraws.IsEmpty()) {
		return;
	}
	if (state) {
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
		state->SetDepth(true);
		state->SetDepthMask(0);
	}
	// Runs even without a render state, so the commands are still consumed. They are discarded as
	// they execute, and the Empty that follows drops the spent pointers so that a second call
	// cannot run them again.
	view.waterDraws.ForEach(
		[](zoxRenderCommandBase* command) { zoxRender::cCommands->ExecuteAndDiscardSingleCommand(command); });
	view.waterDraws.Empty();
	if (state) {
		// These are fixed values, not the state found on entry: depth writes on, depth test and
		// blending off.
		state->SetDepthMask(1);
		state->SetDepth(false);
		state->SetBlend(false);
	}
}

// Takes the next free slot, or returns null once MAX_SUB_VIEWS are in use. Type, group, rectangle
// and render view are set here; the slot's models, waterDraws and visibility keep what they last
// held.
zoxMorvaneScene::subView_s* zoxMorvaneScene::CreateSubView(viewType_e type, unsigned group) {
	if (g_subViewCount >= MAX_SUB_VIEWS) {
		return nullptr;
	}
	subView_s& view = g_subViews[g_subViewCount++];
	view.type = type;
	view.group = group;
	view.x = view.y = view.width = view.height = 0;
	view.view = zoxRenderView();
	return &view;
}

uint32_t zoxMorvaneScene::SubViewCount() {
	return g_subViewCount;
}

// The index is not checked; it must be below SubViewCount() to name a view in use.
zoxMorvaneScene::subView_s& zoxMorvaneScene::SubView(uint32_t index) {
	return g_subViews[index];
}

void zoxMorvaneScene::ClearSubViews() {
	g_subViewCount = 0;
}

zoxColor zoxMorvaneScene::FindNearestCellColor(const zoxVec3& position, uint32_t group) {
	// A level or group without lighting cells stands in full light.
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || group >= level->GroupCount()) {
		return zoxColor(255, 255, 255, 255);
	}
	const levelGroup_s& cells = level->Group(group);
	if (cells.cells.Length() == 0 || cells.cellColors.Length() == 0 || cells.cellSize <= 0.0f) {
		return zoxColor(255, 255, 255, 255);
	}
	// The point's cell on the first grid, clamped to it: a point outside the
	// grid takes the nearest cell's light.
	const groupCell_s& grid = cells.cells[0];
	const uint32_t counts[3] = {grid.numX, grid.numY, grid.numZ};
	uint32_t at[3];
	for (int axis = 0; axis < 3; ++axis) {
		// With cells of 64 and an origin of 0, position 130 gives cell 2 and position -10 gives
		// -1, which becomes 0. The limits are compared as floats because converting a negative or
		// oversized float to an unsigned integer is undefined. The zero count is tested first,
		// since counts[axis] - 1 would wrap round.
		const float offset = std::floor((position[axis] - grid.origin[axis]) / cells.cellSize);
		at[axis] = offset <= 0.0f || counts[axis] == 0 ? 0u
				 : offset >= static_cast<float>(counts[axis] - 1) ? counts[axis] - 1
															   : static_cast<uint32_t>(offset);
	}
	// x runs fastest, then y, then z. In a grid with numX 4 and numY 3, cell (1, 2, 1) is entry (1
	// * 3 + 2) * 4 + 1 = 21. A colour table too short for the entry gives white.
	const uint64_t entry = (static_cast<uint64_t>(at[2]) * grid.numY + at[1]) * grid.numX + at[0];
	return entry < cells.cellColors.Length() ? cells.cellColors[entry] : zoxColor(255, 255, 255, 255);
}

namespace {

// sin of an angle in degrees, as the tint cycles are written.
float SinDegrees(float degrees) {
	return std::sin(degrees * 0.017453292f);
}

// Clamps before the cast, as a float outside the byte's range has no defined conversion. The
// fraction is cut off, so 86.6 becomes 86.
uint8_t TintByte(float value) {
	return static_cast<uint8_t>(std::clamp(value / 255.0f * 255.0f, 0.0f, 255.0f));
}

float EngineTimeMs() {
	return zox::cEngine ? static_cast<float>(zox::cEngine->m_iTimeMs) : 0.0f;
}

}

zoxColor zoxMorvaneScene::PsychedelicColorAt(float timeMs) {
	// The factors come to 0.05 degrees per millisecond. The channels run at 2, 3 and 4 times that,
	// so they repeat after 3600, 2400 and 1800 ms. Each swings between 126 and 254, starting at
	// 190.
	const float t = timeMs * 0.005f * 2.5f * 4.0f;
	uint8_t channel[3];
	for (int k = 2; k <= 4; ++k) {
		channel[k - 2] = TintByte(SinDegrees(static_cast<float>(k) * t) * 64.0f + 255.0f - 64.0f - 1.0f);
	}
	return zoxColor(channel[0], channel[1], channel[2], 255);
}

zoxColor zoxMorvaneScene::PsychedelicColor2At(float timeMs) {
	// Here t grows by 0.02 degrees per millisecond and the offset comes to 45 degrees. The
	// channels swing between 32 and 96, and at time 0 all three are 86.
	const float t = timeMs * 0.005f * 4.0f;
	uint8_t channel[3];
	for (int k = 2; k <= 4; ++k) {
		// The quarter-turn offset is in radians, the rest in degrees.
		const float degrees = static_cast<float>(k) * t + 0.7853982f / 0.017453292f;
		channel[k - 2] = TintByte(SinDegrees(degrees) * 32.0f + 16.0f + 48.0f);
	}
	return zoxColor(channel[0], channel[1], channel[2], 255);
}

zoxColor zoxMorvaneScene::PsychedelicColor() {
	return PsychedelicColorAt(EngineTimeMs());
}

zoxColor zoxMorvaneScene::PsychedelicColor2() {
	return PsychedelicColor2At(EngineTimeMs());
}

zoxClipScreenRect zoxMorvaneVisibility::GenerateClipRectFromVisibleGroups(const zoxBound& /*bound*/,
	uint32_t group) const {
	// No per-group rectangles until the portal scan exists: a visible group
	// covers the whole window, so the result is empty or everything.
	zoxClipScreenRect rect;
	if (!GroupIsVisible(group)) {
		return rect;
	}
	rect.x1 = 0.0f;
	rect.y1 = 0.0f;
	rect.x2 = m_windowWidth;
	rect.y2 = m_windowHeight;
	rect.viewWidth = m_windowWidth;
	rect.viewHeight = m_windowHeight;
	return rect;
}
