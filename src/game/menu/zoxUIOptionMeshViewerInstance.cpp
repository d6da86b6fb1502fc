/*
 * Draws a turning preview of a chosen model together with a holopad and its glare inside a
 * viewport widget. SetPreviewMesh loads the model and works out m_fFrame, the shrink that makes it
 * fit. Each OnDraw event then leads to Draw, which keeps the viewport's matrix, prepares shader
 * and depth state, draws the models and puts the default shaders back, handing each step to
 * zoxUIWidgetFrame::Run in that order. SetPreviewMesh and Draw share m_componentQueue, and each
 * empties it before going on.
 */
#include "game/menu/zoxUIOptionMeshViewerInstance.h"

#include "core/zoxEngine.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/event.h"
#include "ui/zoxUIViewport.h"
#include "ui/zoxUIWidgetFrame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

ZOX_IMPLEMENT_CLASS(zoxUIOptionMeshViewerInstance, zoxUIOptionMenuInstance)

const zoxVec3 zoxUIOptionMeshViewerInstance::HOLOGRAM_POSITION(0.0f, 0.0f, -120.0f);

namespace {

constexpr float VIEWER_RADIANS_PER_DEGREE = 0.017453292f;
constexpr unsigned VIEWER_MODELVIEW_OFFSET = 64;

// The sections of one pass: translucent ones (bit 0) or the others.
void DoDrawModel(
	zoxMorvaneMXRenderResource* model, bool blendedPass, const zoxMatrix& transform, const zoxMatrix& viewModelView) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	for (uint64_t g = 0; g < model->m_groups.Length(); ++g) {
		mxGroup_s& group = model->m_groups[g];
		zoxRHIBuffer* vertices = model->m_bAnimated ? group.animVertexBuffer.Get() : group.vertexBuffer.Get();
		if (vertices == nullptr || !group.indexBuffer.IsValid()) {
			continue;
		}
		for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
			const mxTextureGroupList_s& list = group.texGroupList[j];
			for (uint64_t s = 0; s < list.textureGroup.Length(); ++s) {
				const mxGroupSection_s& section = list.textureGroup[s];
				// Flags 3 has bit 0 set, so the section waits for the blended pass; flags 2 is
				// drawn in the solid one. A section without a texture is skipped in both.
				if (((section.flags & 1) != 0) != blendedPass || !section.texture.IsValid()) {
					continue;
				}
				section.texture->Bind();
				// The left matrix applies first: the model is turned and moved, then taken into
				// the view.
				zoxAutoRenderViewUniformBufferField<zoxMatrix, VIEWER_MODELVIEW_OFFSET> modelView(
					transform * viewModelView);
				state->DrawIndexedGeometry(RGT_TRIANGLES, vertices, group.indexBuffer.Get(),
					zoxMorvaneMXRenderResource::g_vertexLayout, 4, section.indexCount, section.firstIndex);
			}
		}
	}
}

// Looks for the text anywhere in a lower-cased copy of the name, so "Box.COB" matches ".cob"; the
// extension itself must be given in lower case. The cast to unsigned char is needed because
// tolower is undefined for most negative values.
bool ViewerHasExtension(const zoxStr& fileName, const char* extension) {
	std::string lower(fileName.c_str());
	for (char& c : lower) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	return lower.find(extension) != std::string::npos;
}

// Called after each load and before going on, because SetPreviewMesh reads m_bLoaded and the
// bounds straight afterwards.
void ViewerFlush() {
	if (zoxRender::cCommands != nullptr) {
		zoxRender::cCommands->FlushCommands();
	}
}

}

zoxUIOptionMeshViewerInstance::zoxUIOptionMeshViewerInstance() {
	InitHolopadModels();
}

zoxUIOptionMeshViewerInstance::~zoxUIOptionMeshViewerInstance() {
	ClearMesh();
}

void zoxUIOptionMeshViewerInstance::InitHolopadModels() {
	m_pHolopad = new zoxMorvaneMXRenderResource(HOLOPAD_MODEL);
	m_pHoloGlare = new zoxMorvaneMXRenderResource(GLARE_MODEL);
	m_pHolopad->GameThreadInit();
	m_pHoloGlare->GameThreadInit();
	ViewerFlush();
}

// Gives a factor that shrinks but never enlarges. Corners (-3, -4, 0) and (1, 2, 12) give 9 + 16 +
// 144 = 169, a reach of 13, so the factor is FRAME_RADIUS / 13 if the radius is below 13 and 1
// otherwise.
float zoxUIOptionMeshViewerInstance::FrameScale(const zoxBound& bounds) {
	// A cleared box (nothing loaded) has its corners the wrong way round.
	if (!(bounds.m_vMin.x <= bounds.m_vMax.x) || !(bounds.m_vMin.y <= bounds.m_vMax.y) ||
		!(bounds.m_vMin.z <= bounds.m_vMax.z)) {
		return 1.0f;
	}
	// The farthest corner from the origin the model turns about.
	float squared = 0.0f;
	for (int axis = 0; axis < 3; ++axis) {
		squared += std::max(bounds.m_vMin[axis] * bounds.m_vMin[axis], bounds.m_vMax[axis] * bounds.m_vMax[axis]);
	}
	const float reach = std::sqrt(squared);
	return reach > FRAME_RADIUS ? FRAME_RADIUS / reach : 1.0f;
}

// The old preview goes first, so a name with neither extension leaves the view without a preview
// and the frame at 1.
void zoxUIOptionMeshViewerInstance::SetPreviewMesh(const zoxStr& fileName) {
	ResetPreviewMesh();
	if (ViewerHasExtension(fileName, ".cob")) {
		m_pPreviewObject = std::make_unique<zoxMorvaneComponentedObject>();
		m_pPreviewObject->LoadFromFile(fileName, zoxStr("models/"), nullptr);
		if (m_pPreviewObject->m_models.Length() == 0) {
			m_pPreviewObject.reset();
		} else {
			// The preview stands alone, belonging to no game object.
			m_pPreviewObject->m_pOwner = nullptr;
		}
		ViewerFlush();
		if (m_pPreviewObject) {
			// Every part where the object's rest pose puts it.
			zoxBound whole;
			whole.Clear();
			m_componentQueue.Insert(&m_pPreviewObject->m_root);
			zoxMorvaneComponent* component = nullptr;
			while (m_componentQueue.Release(component)) {
				const int32_t index = component->m_modelIndex;
				if (index >= 0 && static_cast<uint64_t>(index) < m_pPreviewObject->m_models.Length()) {
					const zoxMorvaneMXRenderResource* part = m_pPreviewObject->m_models[static_cast<uint32_t>(index)].Get();
					// A cleared box would spoil the union, so parts that are empty or did not load
					// are passed over. If none is left, whole stays cleared and FrameScale returns
					// 1.
					if (part != nullptr && part->m_bLoaded && part->m_bounds.m_vMin.x <= part->m_bounds.m_vMax.x) {
						const zoxBound placed = part->m_bounds * component->GetTransform();
						whole.AddPoint(placed.m_vMin);
						whole.AddPoint(placed.m_vMax);
					}
				}
				for (uint64_t i = 0; i < component->m_children.Length(); ++i) {
					m_componentQueue.Insert(&component->m_children[static_cast<uint32_t>(i)]);
				}
			}
			m_fFrame = FrameScale(whole);
		}
	} else if (ViewerHasExtension(fileName, ".mx")) {
		m_pPreviewMesh = new zoxMorvaneMXRenderResource(fileName.c_str());
		m_pPreviewMesh->GameThreadInit();
		ViewerFlush();
		m_fFrame = m_pPreviewMesh->m_bLoaded ? FrameScale(m_pPreviewMesh->m_bounds) : 1.0f;
	}
}

void zoxUIOptionMeshViewerInstance::ResetPreviewMesh() {
	m_pPreviewObject.reset();
	m_pPreviewMesh = nullptr;
	m_fFrame = 1.0f;
}

void zoxUIOptionMeshViewerInstance::ClearMesh() {
	ResetPreviewMesh();
	m_pHolopad = nullptr;
	m_pHoloGlare = nullptr;
}

void zoxUIOptionMeshViewerInstance::OnDraw(ag_event* event) {
	zoxUIOptionMeshViewerInstance* viewer = static_cast<zoxUIOptionMeshViewerInstance*>(AG_PTR(1));
	AG_ZoxViewPort* viewport = static_cast<AG_ZoxViewPort*>(AG_SELF());
	if (viewer != nullptr && viewport != nullptr) {
		viewer->Draw(viewport);
	}
}

void zoxUIOptionMeshViewerInstance::Draw(AG_ZoxViewPort* viewport) {
	m_viewModelView = viewport->view.m_current.modelView;
	zoxUIWidgetFrame::Run([] {
		zoxRHIState* state = zoxRHI::cState;
		if (state == nullptr) {
			return;
		}
		// The scene behind the menus left its depths: the view starts clear.
		state->ClearBuffer(zoxRHIState::BUFFER_DEPTH);
		state->SetDepth(true);
		state->SetDepthMask(1);
		state->SetDepthFunc(RCF_LEQUAL);
		zoxRHIShader* program = zoxMorvaneScene::GetMXBasicShader().GetProgram();
		if (program != nullptr && !program->LinkFailed()) {
			program->Bind();
			// Unit 0 is the one made active below, where each section binds its texture.
			program->SetUniform("uDiffuse", 0);
			program->SetUniform("uAmbientColor", zoxVec4(1.0f, 1.0f, 1.0f, 1.0f));
		}
		state->SetActiveTexture(0);
	});

	DrawModel(m_pHolopad.Get(), HOLOGRAM_POSITION, 0.0f, false);
	// Without an engine the time stays 0, so the glare and the preview stand still.
	const int32_t t = zox::cEngine != nullptr ? zox::cEngine->m_iTimeMs : 0;
	DrawModel(m_pHoloGlare.Get(), HOLOGRAM_POSITION, static_cast<float>(GlowAngle(t)), false);
	const float angle = static_cast<float>(PreviewAngle(t));
	// The frame's shrink applies after each part's place in the object, so
	// the parts close up with their sizes.
	zoxMatrix framed;
	framed.m[0] = m_fFrame;
	framed.m[5] = m_fFrame;
	framed.m[10] = m_fFrame;
	framed = framed * m_viewModelView;

	if (m_pPreviewObject) {
		m_componentQueue.Insert(&m_pPreviewObject->m_root);
		zoxMorvaneComponent* component = nullptr;
		while (m_componentQueue.Release(component)) {
			if (component->m_modelIndex >= 0 &&
				static_cast<uint64_t>(component->m_modelIndex) < m_pPreviewObject->m_models.Length()) {
				// A part placed 100 units out with m_fFrame at 0.5 ends up 50 from the centre, and
				// its size is halved too.
				DrawModelWith(m_pPreviewObject->m_models[static_cast<uint32_t>(component->m_modelIndex)].Get(),
					component->GetTransform() * framed, zoxVec3(0.0f, 0.0f, 0.0f), angle, true);
			}
			for (uint64_t i = 0; i < component->m_children.Length(); ++i) {
				m_componentQueue.Insert(&component->m_children[static_cast<uint32_t>(i)]);
			}
		}
	} else if (zoxMorvaneMXRenderResource* mesh = m_pPreviewMesh.Get()) {
		if (mesh->m_bLoaded && mesh->m_groups.Length() != 0 && mesh->m_groups[0].vertexBuffer.IsValid()) {
			DrawModelWith(mesh, framed, zoxVec3(0.0f, 0.0f, 0.0f), angle, true);
		}
	}

	// Comes last, so that what is drawn after the viewport does not go on with the mesh shader.
	zoxUIWidgetFrame::Run([] {
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
	});
}

void zoxUIOptionMeshViewerInstance::DrawModel(zoxMorvaneMXRenderResource* model, const zoxVec3& position,
	float angle, bool scaled) {
	DrawModelWith(model, m_viewModelView, position, angle, scaled);
}

// The scale and the turn act in the model's own space, before modelView places it. The position is
// added after the turn, so a model spins on its own axis and does not circle the view's origin.
void zoxUIOptionMeshViewerInstance::DrawModelWith(zoxMorvaneMXRenderResource* model, const zoxMatrix& modelView,
	const zoxVec3& position, float angle, bool scaled) {
	if (model == nullptr) {
		return;
	}
	zoxMatrix transform;
	if (scaled) {
		transform.m[0] = m_fScale;
		transform.m[5] = m_fScale;
		transform.m[10] = m_fScale;
	}
	transform.RotateZ(angle * VIEWER_RADIANS_PER_DEGREE);
	transform.m[12] += position.x;
	transform.m[13] += position.y;
	transform.m[14] += position.z;
	// The captured reference keeps the model alive until the work has run, even if
	// ResetPreviewMesh drops it meanwhile; the matrices are captured by value for the same reason.
	const zoxMorvaneMXRenderResourcePtr held(model);
	zoxUIWidgetFrame::Run([held, transform, modelView] {
		zoxRHIState* state = zoxRHI::cState;
		zoxMorvaneMXRenderResource* drawn = held.Get();
		if (state == nullptr || drawn == nullptr || !drawn->m_bLoaded) {
			return;
		}
		// Solid sections come first and write depth, so translucent ones behind them stay hidden.
		state->SetBlend(false);
		DoDrawModel(drawn, false, transform, modelView);
		state->SetBlend(true);
		// Additive: a texel with alpha 0.5 adds half its colour to what is already there. With
		// depth writes off, translucent sections do not hide one another.
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_ZERO, RDB_ZERO);
		state->SetDepthMask(0);
		DoDrawModel(drawn, true, transform, modelView);
		// Put back for whatever draws next: the next model's solid pass counts on depth writes
		// being on and does not set them itself.
		state->SetBlend(false);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		state->SetDepthMask(1);
	});
}
