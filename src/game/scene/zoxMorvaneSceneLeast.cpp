// Least forms of what the scene calls before it exists: the vertex
// lighting and the blood decals; and the plain drawing of a level, models
// and water that tools and picture tests use.
#include "game/scene/zoxMorvaneScene.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/entities/zoxMorvaneWater.h"
#include "core/zoxEngine.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/model/zoxMorvanePolyAnim.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a level, a list of models and queued water straight through the render state, and looks up
// the baked light at a point. Level and models share one shader and one vertex layout: each sets
// its matrices in the view block, then goes through groups, texture groups and sections, with one
// indexed draw per textured section. Water instead replays commands already stored in the sub
// view. Both the model list and the water list are left for their owner to fill; the water list is
// used up by drawing, the model list only by ClearModels.
zoxShader g_mxworld("progs/mxworld");

// Level and model vertices are both mxVtx_s, read through one layout.
const rhiVertexLayoutInfo_t* const g_levelLayout = zoxMorvaneMXRenderResource::g_vertexLayout;

// Texels times vertex colours, nothing added.
void PlainColours(zoxRHIShader* program) {
	program->SetUniform("uAmbientColor", zoxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	program->SetUniform("uAdditiveColor", zoxVec4(0.0f, 0.0f, 0.0f, 1.0f));
}

}

// Draws each group with usable buffers, without any visibility test, so the result depends on the
// matrix alone. With no render state or program it draws nothing.
void zoxMorvaneScene::DrawLevel(const zoxMorvaneLevel& level, const zoxMatrix& worldViewProjection) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRHIShader* program = g_mxworld.GetProgram();
	if (!state || !program) {
		return;
	}
	// The world program reads its camera from the view block.
	zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> projection(worldViewProjection);
	// The matrix passed in already goes from world to clip space, so the model view stays
	// identity. Braces are needed: with parentheses this line would declare a function.
	zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> modelView{zoxMatrix()};
	program->Bind();
	program->SetUniform("uDiffuse", 0);
	PlainColours(program);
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
				// A section without indices or texture is skipped, so the texture of the section
				// before is never used in its place.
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

void zoxMorvaneScene::DrawModels(const modelList_t& models, const zoxMatrix& projection) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRHIShader* program = g_mxworld.GetProgram();
	if (!state || !program || models.IsEmpty()) {
		return;
	}
	program->Bind();
	program->SetUniform("uDiffuse", 0);
	PlainColours(program);
	state->SetActiveTexture(0);
	models.ForEach([&](const viewMXModel_s& record) {
		const zoxMorvaneMXRenderResource* model = record.model.Get();
		// Returning here leaves only this record; the walk goes on with the next one.
		if (!model || !model->m_bLoaded) {
			return;
		}
		// Matrices keep their translation in the last row, so the left factor applies first: model
		// to view, then view to clip.
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> placed(record.modelView * projection);
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> modelView{zoxMatrix()};
		program->Bind();
		for (uint64_t g = 0; g < model->m_groups.Length(); ++g) {
			const mxGroup_s& group = model->m_groups[g];
			// An animated model draws from its animated vertices only; if that buffer is missing
			// the group is skipped, with no fall back to the still pose.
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

// Destructors are called by hand, so Empty must follow at once: until then the list holds dead
// records, and another walk would destroy them twice.
void zoxMorvaneScene::ClearModels(modelList_t& models) {
	models.ForEach([](viewMXModel_s& record) { record.~viewMXModel_s(); });
	models.Empty();
}

// Plays the stored refraction commands once. Without a render state they still run, only without
// the blend and depth setup.
void zoxMorvaneScene::DrawWater(subView_s& view) {
	zoxRHIState* state = zoxRHI::cState;
	if (view.refractionCommands.IsEmpty()) {
		return;
	}
	if (state) {
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
		state->SetDepth(true);
		// Water is tested against depth but does not write it, so one surface cannot hide another
		// drawn after it.
		state->SetDepthMask(0);
	}
	view.refractionCommands.ForEach(
		[](zoxRenderCommandBase* command) { zoxRender::cCommands->ExecuteAndDiscardSingleCommand(command); });
	// The commands were discarded as they ran, so the list must drop its pointers before anyone
	// walks it again.
	view.refractionCommands.Empty();
	if (state) {
		// These are fixed values, not the ones found on entry: a caller that needs depth testing
		// or blending afterwards must turn it on again.
		state->SetDepthMask(1);
		state->SetDepth(false);
		state->SetBlend(false);
	}
}


zoxColor zoxMorvaneScene::FindNearestCellColor(const zoxVec3& position, uint32_t group) {
	// A level or group without lighting cells stands in full light.
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || group >= level->GroupCount()) {
		return zoxColor(255, 255, 255, 255);
	}
	const levelGroup_s& cells = level->Group(group);
	// The cell size is a divisor below, so zero or less has to leave here.
	if (cells.cells.Length() == 0 || cells.cellColors.Length() == 0 || cells.cellSize <= 0.0f) {
		return zoxColor(255, 255, 255, 255);
	}
	// The point's cell on the first grid, clamped to it: a point outside the
	// grid takes the nearest cell's light.
	const groupCell_s& grid = cells.cells[0];
	const uint32_t counts[3] = {grid.numX, grid.numY, grid.numZ};
	uint32_t at[3];
	for (int axis = 0; axis < 3; ++axis) {
		const float offset = std::floor((position[axis] - grid.origin[axis]) / cells.cellSize);
		// The zero count is tested before counts - 1, which would wrap round. With 4 cells, offset
		// -2 gives 0, 2 gives 2 and 7 gives 3.
		at[axis] = offset <= 0.0f || counts[axis] == 0 ? 0u
				 : offset >= static_cast<float>(counts[axis] - 1) ? counts[axis] - 1
															   : static_cast<uint32_t>(offset);
	}
	// Colours run along x first, then y, then z: in a grid 4 wide and 3 high, cell (1, 2, 1) is
	// entry (1 * 3 + 2) * 4 + 1 = 21.
	const uint64_t entry = (static_cast<uint64_t>(at[2]) * grid.numY + at[1]) * grid.numX + at[0];
	return entry < cells.cellColors.Length() ? cells.cellColors[entry] : zoxColor(255, 255, 255, 255);
}

