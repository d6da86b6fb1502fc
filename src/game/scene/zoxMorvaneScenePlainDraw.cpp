// The plain drawing of a level and of models, texels times vertex colours,
// that the tools and the picture tests use.
#include "game/scene/zoxMorvaneScene.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/entities/zoxMorvaneWater.h"
#include "core/zoxEngine.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/level/zoxMorvanePolyAnim.h"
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

// Draws with the caller's render state: nothing here sets blending, depth, culling, scissor or the
// render target, so those must be in place before either draw. Both draws bind one world program,
// reset its two colour uniforms through PlainColours, then walk groups, texture groups and
// sections, issuing one indexed draw per usable section. A level takes a single combined matrix,
// while each model record supplies its own. ClearModels ends the life of the records in a model
// list.
zoxShader g_mxworld("progs/mxworld");

// Level and model vertices are both mxVtx_s, read through one layout.
const rhiVertexLayoutInfo_t* const g_levelLayout = zoxMorvaneMXRenderResource::g_vertexLayout;

// Texels times vertex colours, nothing added.
void PlainColours(zoxRHIShader* program) {
	// A program keeps its uniform values between draws, so both are written on every call instead
	// of relying on what an earlier draw left.
	program->SetUniform("uAmbientColor", zoxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	program->SetUniform("uAdditiveColor", zoxVec4(0.0f, 0.0f, 0.0f, 1.0f));
}

}

void zoxMorvaneScene::DrawLevel(const zoxMorvaneLevel& level, const zoxMatrix& worldViewProjection) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRHIShader* program = g_mxworld.GetProgram();
	if (!state || !program) {
		return;
	}
	// The world program reads its camera from the view block.
	zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> projection(worldViewProjection);
	// Offset 64 is the slot the scene passes use for the model-view; the whole transform already
	// sits at offset 0, so this one gets a default matrix.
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
				// Section flags are not looked at, so translucent and water sections are drawn in
				// list order with the rest.
				if (section.indexCount == 0 || !section.texture.IsValid()) {
					continue;
				}
				section.texture->Bind();
				// With an indexCount of 36 this draws 12 triangles.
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
		// A return in here skips one record, not the rest of the list. The record's own colours,
		// flags and clip rectangle are ignored.
		const zoxMorvaneMXRenderResource* model = record.model.Get();
		if (!model || !model->m_bLoaded) {
			return;
		}
		// The record's model-view comes first and the projection second; swapping the factors
		// would give a different transform.
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> placed(record.modelView * projection);
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> modelView{zoxMatrix()};
		// Bound again once this record's matrices are set, keeping DrawLevel's order of view block
		// first, then Bind.
		program->Bind();
		for (uint64_t g = 0; g < model->m_groups.Length(); ++g) {
			const mxGroup_s& group = model->m_groups[g];
			// Animated models draw from their separate animated buffer; if it is null the group is
			// skipped, with no fallback to the other one.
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

void zoxMorvaneScene::ClearModels(modelList_t& models) {
	// Destructors are run by hand while the records can still be reached, so this must come before
	// Empty.
	models.ForEach([](viewMXModel_s& record) { record.~viewMXModel_s(); });
	models.Empty();
}
