// The least form of the game scene until the scene renderer exists.
#include "game/zoxMorvaneScene.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/model/zoxMorvanePolyAnim.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

namespace {

zoxShader g_mxworld("progs/mxworld");

zoxMorvaneScene::subView_s g_subViews[zoxMorvaneScene::MAX_SUB_VIEWS];
uint32_t g_subViewCount = 0;

// Level and model vertices are both mxVtx_s, read through one layout.
const rhiVertexLayoutInfo_t* const g_levelLayout = zoxMorvaneMXRenderResource::g_vertexLayout;

}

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
		for (uint32_t j = 0; j < group.texGroupList.Length(); ++j) {
			for (const zoxMorvanePolyAnim& anim : group.texGroupList[j].polyAnims) {
				// An animation only moves the list its record names.
				if (anim.m_dwTextureGroup != j || anim.m_dwFrame >= anim.m_dwNumFrames) {
					continue;
				}
				const uint64_t count = anim.m_vertexIndices.Length();
				const uint64_t first = 2ull * anim.m_dwFrame * count;
				for (uint64_t i = 0; i < count && first + 2 * i + 1 < anim.m_frameCoords.Length(); ++i) {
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
	models.ForEach([](viewMXModel_s& record) { record.~viewMXModel_s(); });
	models.Empty();
}

sceneLight_s* zoxMorvaneLightPool::Allocate() {
	sceneLight_s* light = m_allocator.New();
	light->frameLink.AddToList(m_frameList);
	return light;
}

void zoxMorvaneLightPool::Release(sceneLight_s* light) {
	if (!light) {
		return;
	}
	light->frameLink.Remove();
	m_allocator.Delete(light);
}

zoxMorvaneLightPool& zoxMorvaneScene::LightObjPool() {
	static zoxMorvaneLightPool pool;
	return pool;
}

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

zoxMorvaneScene::subView_s& zoxMorvaneScene::SubView(uint32_t index) {
	return g_subViews[index];
}

void zoxMorvaneScene::ClearSubViews() {
	g_subViewCount = 0;
}
