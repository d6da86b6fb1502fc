// The render passes of one sub-view: the level, decals and models into a
// cached three-attachment target, water, the translucent level and models,
// then ambient occlusion, refraction, particles, trails, motion blur and the
// overlays, and finally the picture as a quad in the sub-view's rectangle.
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxCheatFlags.h"

#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "game/level/zoxMorvanePolyAnim.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessAA.h"
#include "renderer/zoxRenderPostProcessAO.h"
#include "renderer/zoxRenderPostProcessDeinterleave.h"
#include "renderer/zoxRenderPostProcessMotionBlur.h"
#include "renderer/zoxRenderPassTier.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>
#include <cstring>
#include <iterator>

zoxCvar r_debugVisibility("r_debugVisibility", CVF_BOOL, "0", "Debug scene visibility", nullptr);
zoxCvar r_showSceneColor("r_showSceneColor", CVF_BOOL, "0",
	"Renders the scene using only vertex colors (for debugging purposes)", nullptr);
zoxCvar r_drawinterlaced("r_drawinterlaced", CVF_BOOL | CVF_CONFIG, "1",
	"If enabled, then attempt to reconstruct a full scene from a downsampled one", nullptr);

zoxShader g_cMXWorldShader("progs/mxworld");
zoxShader g_cMXWorldWaterShader("progs/mxworld_water");
zoxShader g_cMXWorldColorOnlyShader("progs/mxworld_coloronly");
zoxShader g_cMXBasicShader("progs/mxworld_basic");

// Repeat addressing and linear filtering, as the device numbers them (2, 1).
zoxGlobalTexture<static_cast<rhiTexClampMode_t>(2), static_cast<rhiTexFilterMode_t>(1)> g_cRefractionTexture(
	"textures/special/refractionmap.png");

float g_vPreviousAmbColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float g_vPreviousAddColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

namespace {

constexpr uint8_t TARGET_FLAGS = 7;
constexpr uint32_t SECTION_TRANSLUCENT = 0x1;
constexpr uint8_t LEVEL_TRANSLUCENT_MET = 0x1;
constexpr uint8_t LEVEL_WATER_MET = 0x2;
constexpr int32_t MODELVIEW_OFFSET = 64;
constexpr int32_t PREVIOUS_MODELVIEW_OFFSET = 320;

const zoxColor WHITE(255, 255, 255, 255);

zoxRenderPostProcessAA* AA() {
	return zoxRenderPostProcess::AA();
}

bool UsingMSAA() {
	zoxRenderPostProcessAA* aa = AA();
	return aa && aa->UsingMSAA();
}

void ResetDefaultShaders() {
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
}

// A program that failed to build is skipped; the console hears of each once.
zoxRHIShader* UsableProgram(zoxShader& shader) {
	zoxRHIShader* program = shader.GetProgram();
	if (program && !program->LinkFailed()) {
		return program;
	}
	static zoxArray<const zoxShader*> warned;
	for (uint64_t i = 0; i < warned.Length(); ++i) {
		if (warned[i] == &shader) {
			return nullptr;
		}
	}
	warned.Add(&shader);
	zoxPlatform::Print("Scene program \"%s\" is not available: its drawing is skipped\n", shader.GetName().c_str());
	return nullptr;
}

bool ColorDiffers(const float (&cached)[4], const float (&value)[4]) {
	for (int c = 0; c < 4; ++c) {
		// A NaN never equals itself, so it is always written.
		if (!(cached[c] == value[c])) {
			return true;
		}
	}
	return false;
}

void WriteColor(zoxRHIShader* program, const char* name, float (&cached)[4], const float (&value)[4]) {
	std::memcpy(cached, value, sizeof(cached));
	program->SetUniform(name, zoxVec4(value[0], value[1], value[2], value[3]));
}

void SetPassBlending(zoxRHIState* state, bool translucent) {
	if (translucent) {
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_SRC_ALPHA, RDB_ONE);
		state->SetDepthMask(0);
	} else {
		state->SetBlend(false);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
		state->SetDepthMask(1);
	}
}

void DrawBatch(zoxRHIState* state, const zoxMorvaneScene::viewMXLModel_s& batch) {
	const zoxMorvaneLevelRenderResource* resource = batch.levelResource.Get();
	if (!resource || !resource->vertexBuffer.IsValid() || !resource->indexBuffer.IsValid()) {
		return;
	}
	batch.clipRect.SetRHIScissorRect();
	batch.texture->Bind();
	state->DrawIndexedGeometry(RGT_TRIANGLES, resource->vertexBuffer.Get(), resource->indexBuffer.Get(),
		zoxMorvaneMXRenderResource::g_vertexLayout, 4, batch.indexCount, batch.firstIndex);
}

void ExecuteAndDiscard(zoxMorvaneScene::commandList_t& list) {
	list.ForEach([](zoxRenderCommandBase* command) {
		if (command) {
			zoxRender::cCommands->ExecuteAndDiscardSingleCommand(command);
		}
	});
	list.Empty();
}

// The model's animated texture coordinates, written into its first vertex
// buffer as the level's groups are.
void WriteModelTextureAnimations(mxGroup_s& group, const mxTextureGroupList_s& list) {
	zoxRHIBuffer* buffer = group.vertexBuffer.Get();
	if (!buffer) {
		return;
	}
	auto* vertices = static_cast<mxVtx_s*>(buffer->Map(RBAT_WRITE_ONLY, false, 0, 0));
	if (!vertices) {
		return;
	}
	const uint64_t vertexCount = group.vertices.Length();
	for (const zoxMorvanePolyAnim& anim : list.polyAnims) {
		if (anim.m_dwFrame >= anim.m_dwNumFrames) {
			continue;
		}
		const uint64_t count = anim.m_vertexIndices.Length();
		const uint64_t first = 2ull * anim.m_dwFrame * count;
		uint64_t j = 0;
		for (uint64_t r = 0; r < count; ++r) {
			const uint64_t vertex = static_cast<uint64_t>(anim.m_dwFirstVertex) + anim.m_vertexIndices[r];
			if (vertex >= vertexCount) {
				continue;
			}
			if (first + 2 * j + 1 >= anim.m_frameCoords.Length()) {
				break;
			}
			vertices[vertex].u = anim.m_frameCoords[first + 2 * j];
			vertices[vertex].v = anim.m_frameCoords[first + 2 * j + 1];
			++j;
		}
	}
	buffer->UnMap();
}

zoxRHI2DTexture* As2D(zoxRHITexture* texture) {
	return static_cast<zoxRHI2DTexture*>(texture);
}

}

zoxShader& zoxMorvaneScene::GetMXWorldShader() {
	return r_showSceneColor.GetBool() ? g_cMXWorldColorOnlyShader : g_cMXWorldShader;
}

zoxShader& zoxMorvaneScene::GetMXWorldWaterShader() {
	return r_showSceneColor.GetBool() ? g_cMXWorldColorOnlyShader : g_cMXWorldWaterShader;
}

zoxShader& zoxMorvaneScene::GetMXBasicShader() {
	return g_cMXBasicShader;
}

uint8_t zoxMorvaneScene::DrawLevel(subView_s* view, bool translucent, bool water) {
	zoxRHIState* state = zoxRHI::cState;
	if (!view || !state) {
		return 0;
	}
	const bool wireframe = zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & CHEAT_WIREFRAME) != 0;
	if (r_debugVisibility.GetBool() || wireframe) {
		view->visibility.DebugDrawVisibility(view->renderView);
		return 0;
	}
	state->SetScissorRectState(true);
	zoxRHIShader* program = UsableProgram(water ? GetMXWorldWaterShader() : GetMXWorldShader());
	if (!program) {
		state->SetScissorRectState(false);
		return 0;
	}
	program->Bind();
	program->SetUniform("uDiffuse", 0);
	WriteColor(program, "uAmbientColor", g_vPreviousAmbColor, {1.0f, 1.0f, 1.0f, 1.0f});
	WriteColor(program, "uAdditiveColor", g_vPreviousAddColor, {0.0f, 0.0f, 0.0f, 1.0f});
	if (water) {
		program->SetUniform("uTimer", zox::cEngine ? static_cast<float>(zox::cEngine->m_iGameTick) : 0.0f);
	}
	SetPassBlending(state, translucent);
	state->SetActiveTexture(0);

	uint8_t result = 0;
	view->levelBatches.ForEach([&](const viewMXLModel_s& batch) {
		if (!batch.texture.IsValid()) {
			return;
		}
		const bool sectionTranslucent = (batch.sectionFlags & SECTION_TRANSLUCENT) != 0;
		if (translucent) {
			if (!sectionTranslucent || (!water && batch.water)) {
				return;
			}
			DrawBatch(state, batch);
			return;
		}
		if (water) {
			if (!batch.water) {
				return;
			}
			program->SetUniform("uWaterLevel", batch.waterLevel);
			program->SetUniform("uWaterColor", zoxVec4(batch.waterColor.r / 255.0f, batch.waterColor.g / 255.0f,
				batch.waterColor.b / 255.0f, batch.waterColor.a / 255.0f));
			if (!sectionTranslucent) {
				DrawBatch(state, batch);
			}
			return;
		}
		if (sectionTranslucent) {
			result |= LEVEL_TRANSLUCENT_MET;
			return;
		}
		if (batch.water) {
			result |= LEVEL_WATER_MET;
			return;
		}
		DrawBatch(state, batch);
	});
	return result;
}

bool zoxMorvaneScene::DrawModels(subView_s* view, bool translucent) {
	zoxRHIState* state = zoxRHI::cState;
	if (!view || !state) {
		return false;
	}
	SetPassBlending(state, translucent);
	bool leftOver = false;
	view->models.ForEach([&](viewMXModel_s& record) {
		zoxRHIShader* program = UsableProgram(GetMXWorldShader());
		if (!record.clipRect.IsEmpty()) {
			state->SetScissorRectState(true);
			record.clipRect.SetRHIScissorRect();
		} else {
			state->SetScissorRectState(false);
		}
		zoxMorvaneMXRenderResource* model = record.model.Get();
		if (!program || !model || !model->m_bLoaded) {
			return;
		}
		zoxAutoRenderViewUniformBufferField<zoxMatrix, MODELVIEW_OFFSET> modelView(record.modelView);
		zoxAutoRenderViewUniformBufferField<zoxMatrix, PREVIOUS_MODELVIEW_OFFSET> previous(record.previousModelView);
		program->Bind();
		program->SetUniform("uDiffuse", 0);
		state->SetActiveTexture(0);
		const bool wholeTranslucent = (record.flags & MODEL_TRANSLUCENT) != 0;
		for (uint64_t g = 0; g < model->m_groups.Length(); ++g) {
			mxGroup_s& group = model->m_groups[g];
			zoxRHIBuffer* vertices = model->m_bAnimated ? group.animVertexBuffer.Get() : group.vertexBuffer.Get();
			if (!vertices || !group.indexBuffer.IsValid()) {
				continue;
			}
			for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
				const mxTextureGroupList_s& list = group.texGroupList[j];
				bool drewSection = false;
				for (uint64_t s = 0; s < list.textureGroup.Length(); ++s) {
					const mxGroupSection_s& section = list.textureGroup[s];
					if (!section.texture.IsValid()) {
						continue;
					}
					const bool sectionTranslucent = (section.flags & SECTION_TRANSLUCENT) != 0 || wholeTranslucent;
					if (sectionTranslucent != translucent) {
						leftOver |= !translucent;
						continue;
					}
					section.texture->Bind();
					if (ColorDiffers(g_vPreviousAmbColor, record.ambientColor)) {
						WriteColor(program, "uAmbientColor", g_vPreviousAmbColor, record.ambientColor);
					}
					if (ColorDiffers(g_vPreviousAddColor, record.additiveColor)) {
						WriteColor(program, "uAdditiveColor", g_vPreviousAddColor, record.additiveColor);
					}
					state->DrawIndexedGeometry(RGT_TRIANGLES, vertices, group.indexBuffer.Get(),
						zoxMorvaneMXRenderResource::g_vertexLayout, 4, section.indexCount, section.firstIndex);
					drewSection = true;
				}
				if (!translucent && drewSection && list.polyAnims.Length() != 0) {
					WriteModelTextureAnimations(group, list);
				}
			}
		}
	});
	return leftOver;
}

zoxRHITexture* zoxMorvaneScene::ResolveColorAttachment(subView_s* view, rhiPixelFormat_t format, int attachment) {
	zoxRHIRenderTarget* target = view ? view->renderTarget.Get() : nullptr;
	if (!target) {
		return nullptr;
	}
	if (target->Samples() <= 1) {
		return target->ColorTexture(attachment);
	}
	zoxRHIRenderTarget* resolved =
		zoxRenderTargetCache::FetchRenderTargetCache(view->width, view->height, zoxRHIRenderTarget::BUFFER_COLOR);
	zoxRHITexture* texture = zoxRenderTargetCache::FetchTextureCache(view->width, view->height, 1, format, RTFM_LINEAR,
		RTCM_CLAMP_TO_EDGE, 1);
	if (!resolved || !texture) {
		return nullptr;
	}
	resolved->AddColorAttachment(0, texture, format, 0);
	resolved->Copy(target, attachment, 0, zoxRHIRenderTarget::BUFFER_COLOR);
	return texture;
}

void zoxMorvaneScene::ResolveFramebufferTexture(subView_s* view, zoxRefCountPtr<zoxRHITexture>& out) {
	zoxRHIRenderTarget* target = view ? view->renderTarget.Get() : nullptr;
	out = nullptr;
	if (!target) {
		return;
	}
	if (target->Samples() <= 1) {
		zoxRHITexture* texture = zoxRenderTargetCache::FetchTextureCache(view->width, view->height, 1, RPF_RGBA8,
			RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
		if (texture) {
			out = texture;
			As2D(texture)->CopyRenderTarget(target, 0, 0, 0);
		}
		return;
	}
	out = ResolveColorAttachment(view, RPF_RGBA8, 0);
}

namespace {

// A view size's objects made one a call, and what is held so far: each
// object is held until the last is made, so that two textures of one kind
// are two objects, as the frame holds them.
struct warmSet_s {
	int32_t width = 0;
	int32_t height = 0;
	int32_t made = 0;
	zoxRefCountPtr<zoxRHIRenderTarget> target;
	zoxRefCountPtr<zoxRHITexture> textures[5];

	void Release() {
		target = nullptr;
		for (zoxRefCountPtr<zoxRHITexture>& texture : textures) {
			texture = nullptr;
		}
		made = 0;
	}
	// Makes the next object: true while more are to come; once all are made
	// they go back to the cache, free for the frame that needs them.
	bool Step();
};

// In the order RenderScene fetches them: the three attachments, the
// refraction's copy of the screen and the final picture (both held at once).
constexpr rhiPixelFormat_t WARM_FORMATS[5] = {RPF_RGBA8, RPF_R32F, RPF_RG32F, RPF_RGBA8, RPF_RGBA8};

bool warmSet_s::Step() {
	if (!zoxRHI::cState || width <= 0 || height <= 0 || UsingMSAA()) {
		Release();
		return false;
	}
	if (made == 0) {
		target = zoxRenderTargetCache::FetchRenderTargetCache(width, height, TARGET_FLAGS);
	} else {
		const int32_t index = made - 1;
		textures[index] = zoxRenderTargetCache::FetchTextureCache(width, height, 1, WARM_FORMATS[index], RTFM_LINEAR,
			RTCM_CLAMP_TO_EDGE, 1);
	}
	made += 1;
	if (made <= static_cast<int32_t>(std::size(WARM_FORMATS))) {
		return true;
	}
	Release();
	return false;
}

// The loading frames' set (its size set on the game thread before the step
// is queued), and the resolution scale's, both run on the main thread.
warmSet_s s_loadingWarm;
warmSet_s s_scaleWarm;
// The first main view's unscaled size in the last frame drawn (main thread).
int32_t s_iMainCellWidth = 0;
int32_t s_iMainCellHeight = 0;

}

void zoxMorvaneScene::WarmViewSize(int32_t width, int32_t height) {
	s_loadingWarm.width = width;
	s_loadingWarm.height = height;
}

bool zoxMorvaneScene::WarmViewTargets() {
	return s_loadingWarm.Step();
}

bool zoxMorvaneScene::PrepareScaledTargets(float widthFraction, float heightFraction) {
	if (s_iMainCellWidth <= 0 || s_iMainCellHeight <= 0) {
		return true;
	}
	// As the view set-up works the scaled size out.
	float width = static_cast<float>(s_iMainCellWidth);
	float height = static_cast<float>(s_iMainCellHeight);
	width *= widthFraction;
	height *= heightFraction;
	const int32_t scaledWidth = static_cast<int32_t>(width);
	const int32_t scaledHeight = static_cast<int32_t>(height);
	if (scaledWidth != s_scaleWarm.width || scaledHeight != s_scaleWarm.height) {
		// The scale moved on: what was made for the old size stays cached.
		s_scaleWarm.Release();
		s_scaleWarm.width = scaledWidth;
		s_scaleWarm.height = scaledHeight;
	}
	if (s_scaleWarm.Step()) {
		return false;
	}
	s_scaleWarm.width = 0;
	s_scaleWarm.height = 0;
	return true;
}

void zoxMorvaneScene::NoteMainCellSize(int32_t width, int32_t height) {
	s_iMainCellWidth = width;
	s_iMainCellHeight = height;
}

zoxMorvaneScene::passPlan_s zoxMorvaneScene::PlanPasses(const passInputs_s& inputs) {
	const bool full = !inputs.lean;
	passPlan_s plan;
	plan.msaa = full && inputs.msaa;
	// The screen-space filters work on a single-sampled picture.
	plan.screenAA = full && inputs.screenAA && !plan.msaa;
	plan.ambientOcclusion = full && inputs.ambientOcclusion;
	plan.motionBlur = full && inputs.motionBlur;
	plan.interlaced = full && inputs.interlaced;
	// Lean sprites fade by their own alpha alone, as hard ones do.
	plan.softParticles = full && inputs.particles;
	plan.screenCopy = inputs.refractionReadsScreen;
	plan.velocityAttachment = plan.motionBlur;
	plan.depthAttachment = inputs.bloodDecals || plan.softParticles || plan.screenCopy || plan.ambientOcclusion ||
		plan.motionBlur;
	plan.offscreen = full || !inputs.fillsWindow || plan.depthAttachment;
	// The reconstruction keeps each reduced picture for the frames after.
	plan.finalCopy = plan.offscreen && (plan.msaa || (plan.interlaced && inputs.scaled));
	return plan;
}

namespace {

// The view drawn straight into the window's back buffer, which it fills:
// the window's buffers cleared as a target's would be, the passes that need
// no target, and no final quad.
void DrawIntoWindow(zoxMorvaneScene::subView_s* view) {
	zoxRHIState* state = zoxRHI::cState;
	state->UnBindRenderTarget();
	view->renderTarget = nullptr;
	state->SetMSAA(false);
	state->SetBlend(false);
	state->SetDepthMask(1);
	state->SetScissorRectState(false);
	state->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	state->ClearBuffer(zoxRHIState::BUFFER_ALL);
	state->SetCull(true);
	state->SetDepth(true);
	state->ClearScissorRect();
	state->SetCullType(RCT_BACK);
	state->SetViewport(0, 0, view->width, view->height);
	view->renderView.CommitToUniformBuffer();
}

// What one view's frame hands from pass to pass.
struct sceneFrame_s {
	zoxMorvaneScene::subView_s* view = nullptr;
	zoxMorvaneScene::passPlan_s plan;
	// Null when the view draws straight into the window.
	zoxRHIRenderTarget* target = nullptr;
	int32_t width = 0;
	int32_t height = 0;
	float scaledWidth = 0.0f;
	float scaledHeight = 0.0f;
	zoxRefCountPtr<zoxRHITexture> depth;
	zoxRefCountPtr<zoxRHITexture> velocity;
	zoxRefCountPtr<zoxRHITexture> screenCopy;
	zoxRefCountPtr<zoxRHITexture> final;
};

zoxMorvaneScene::passPlan_s PlanViewPasses(const zoxMorvaneScene::subView_s& view, const sceneFrame_s& frame,
	bool& interlacedAsked) {
	zoxRenderPostProcessAO* ao = zoxRenderPostProcess::AO();
	zoxRenderPostProcessMotionBlur* blur = zoxRenderPostProcess::MotionBlur();
	zoxMorvaneScene::passInputs_s inputs;
	inputs.lean = zoxRender::cPassTier && zoxRender::cPassTier->Lean();
	inputs.scaled = frame.scaledWidth != static_cast<float>(frame.width) ||
		frame.scaledHeight != static_cast<float>(frame.height);
	inputs.fillsWindow = zoxPlatform::cApp && view.x == 0 && view.y == 0 && !inputs.scaled &&
		frame.width == zoxPlatform::cApp->m_iWidth && frame.height == zoxPlatform::cApp->m_iHeight;
	inputs.msaa = UsingMSAA();
	inputs.screenAA = AA() && AA()->UsingScreenPass();
	inputs.ambientOcclusion = ao && ao->IsEnabled();
	inputs.motionBlur = blur && blur->IsEnabled() && view.noMotionBlur == 0;
	inputs.interlaced = view.viewType == zoxMorvaneScene::VIEW_MAIN && r_drawinterlaced.GetBool() &&
		zoxRenderPostProcess::Deinterleave();
	inputs.bloodDecals = !view.bloodDecals.IsEmpty();
	inputs.particles = !view.particleInstances.IsEmpty();
	inputs.refractionReadsScreen = view.refractionReadsScreen && !view.refractionCommands.IsEmpty();
	interlacedAsked = inputs.interlaced;
	return zoxMorvaneScene::PlanPasses(inputs);
}

// The frame's target with the attachments the plan reads, cleared, and the
// view's camera in the block. False when no target could be had.
bool BeginTarget(sceneFrame_s& frame) {
	zoxRHIState* state = zoxRHI::cState;
	const zoxMorvaneScene::passPlan_s& plan = frame.plan;
	state->SetBlend(false);
	state->SetDepthMask(1);
	state->SetMSAA(plan.msaa);
	zoxRHIRenderTarget* target =
		plan.msaa ? zoxRenderTargetCache::FetchRenderTargetMultiSampleCache(frame.width, frame.height,
						AA()->GetMSAASamples(), TARGET_FLAGS)
				  : zoxRenderTargetCache::FetchRenderTargetCache(frame.width, frame.height, TARGET_FLAGS);
	frame.view->renderTarget = target;
	frame.target = target;
	if (!target) {
		return false;
	}
	const rhiPixelFormat_t formats[3] = {RPF_RGBA8, RPF_R32F, RPF_RG32F};
	const bool wanted[3] = {true, plan.depthAttachment, plan.velocityAttachment};
	for (int i = 0; i < 3; ++i) {
		if (!wanted[i]) {
			// A cached target may still hold last frame's.
			target->RemoveColorAttachment(i);
			continue;
		}
		zoxRHITexture* texture =
			zoxRenderTargetCache::FetchTextureCache(target, formats[i], RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
		target->AddColorAttachment(i, texture, formats[i], 0);
	}
	state->BindAndClearRenderTarget(target, 0.0f, 0.0f, 0.0f, 1.0f, 0xf);
	state->SetCull(true);
	state->SetDepth(true);
	state->ClearScissorRect();
	state->SetCullType(RCT_BACK);
	state->SetViewport(0, 0, frame.width, frame.height);
	frame.view->renderView.CommitToUniformBuffer();
	return true;
}

// Opaque level, decals, opaque models, water, translucent level and models.
void DrawGeometry(zoxMorvaneScene::subView_s* view) {
	const uint8_t levelMet = zoxMorvaneScene::DrawLevel(view, false, false);
	zoxMorvaneScene::DrawBloodDecals(view);
	const bool translucentModels = zoxMorvaneScene::DrawModels(view, false);
	if (levelMet & LEVEL_WATER_MET) {
		zoxMorvaneScene::DrawLevel(view, false, true);
	}
	if (levelMet & LEVEL_TRANSLUCENT_MET) {
		zoxMorvaneScene::DrawLevel(view, true, false);
	}
	if (translucentModels) {
		zoxMorvaneScene::DrawModels(view, true);
	}
}

// Depth and velocity out as textures; the target keeps only its colour.
void ResolveDepthAndVelocity(sceneFrame_s& frame) {
	zoxRHIState* state = zoxRHI::cState;
	if (!frame.target) {
		state->ClearScissorRect();
		return;
	}
	state->UnBindRenderTarget();
	state->ClearScissorRect();
	if (frame.plan.depthAttachment) {
		frame.depth = zoxMorvaneScene::ResolveColorAttachment(frame.view, RPF_R32F, 1);
	}
	if (frame.plan.velocityAttachment) {
		frame.velocity = zoxMorvaneScene::ResolveColorAttachment(frame.view, RPF_RG32F, 2);
	}
	frame.target->RemoveColorAttachment(1);
	frame.target->RemoveColorAttachment(2);
}

// Ambient occlusion worked out at half size and multiplied over the picture.
void ApplyAmbientOcclusion(const sceneFrame_s& frame) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRenderPostProcessAO* ao = zoxRenderPostProcess::AO();
	const int32_t width = frame.width;
	const int32_t height = frame.height;
	zoxRefCountPtr<zoxRHITexture> half = zoxRenderTargetCache::FetchTextureCache(width / 2, height / 2, 1,
		RPF_RGBA8, RTFM_LINEAR, RTCM_CLAMP_TO_EDGE, 1);
	if (!half.IsValid()) {
		return;
	}
	if (!frame.plan.msaa) {
		zoxRenderUtils::ResolveRenderTargetToTexture(frame.target, As2D(half.Get()), 0);
	} else {
		zoxRefCountPtr<zoxRHIRenderTarget> single =
			zoxRenderTargetCache::FetchRenderTargetCache(width, height, zoxRHIRenderTarget::BUFFER_COLOR);
		zoxRHITexture* full = zoxRenderTargetCache::FetchTextureCache(width, height, 1, RPF_RGBA8, RTFM_LINEAR,
			RTCM_CLAMP_TO_EDGE, 1);
		if (single.IsValid() && full) {
			single->AddColorAttachment(0, full, RPF_RGBA8, 0);
			single->Copy(frame.target, 0, 0, zoxRHIRenderTarget::BUFFER_COLOR);
			zoxRenderUtils::ResolveRenderTargetToTexture(single.Get(), As2D(half.Get()), 0);
		}
	}
	state->SetViewport(0, 0, width, height);
	ao->Process(As2D(half.Get()), As2D(frame.depth.Get()));
	state->BindRenderTarget(frame.target, 1);
	ResetDefaultShaders();
	state->BindTexture(half.Get());
	if (!ao->VisualizeAO()) {
		state->SetBlend(true);
		state->SetBlendFormula(RSB_DST_COLOR, RDB_ZERO, RSB_DST_COLOR, RDB_ZERO);
	} else {
		state->SetBlend(false);
	}
	state->SetViewport(0, 0, width, height);
	zoxRenderUtils::DrawViewportQuad(WHITE);
}

// Refraction, over a copy of the screen when a command reads it; after it
// the view's picture is bound again for particles, trails and overlays.
void DrawRefraction(sceneFrame_s& frame) {
	zoxRHIState* state = zoxRHI::cState;
	zoxMorvaneScene::subView_s* view = frame.view;
	if (frame.target && frame.plan.screenCopy) {
		state->UnBindRenderTarget();
		state->SetBlend(false);
		zoxMorvaneScene::ResolveFramebufferTexture(view, frame.screenCopy);
	}
	// In every case: the depth resolve left the window bound.
	if (frame.target) {
		state->BindRenderTarget(frame.target, 1);
	}
	if (view->refractionCommands.IsEmpty() || (frame.plan.screenCopy && !frame.screenCopy.IsValid())) {
		return;
	}
	state->SetCull(false);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
	state->SetBlend(true);
	state->SetDepth(true);
	state->SetDepthMask(0);
	if (frame.screenCopy.IsValid()) {
		state->SetActiveTexture(3);
		if (frame.depth.IsValid()) {
			state->BindTexture(frame.depth.Get());
		} else if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
			white->Bind();
		}
		state->SetActiveTexture(2);
		g_cRefractionTexture.Bind();
		state->SetActiveTexture(1);
		state->BindTexture(frame.screenCopy.Get());
	}
	state->SetActiveTexture(0);
	ExecuteAndDiscard(view->refractionCommands);
	state->SetCull(true);
	state->SetDepthMask(1);
}

void ApplyMotionBlur(const sceneFrame_s& frame) {
	zoxRHIState* state = zoxRHI::cState;
	zoxRefCountPtr<zoxRHITexture> colour;
	zoxMorvaneScene::ResolveFramebufferTexture(frame.view, colour);
	zoxRenderPostProcess::MotionBlur()->Process(As2D(colour.Get()), As2D(frame.depth.Get()),
		As2D(frame.velocity.Get()));
	state->BindRenderTarget(frame.target, 1);
	ResetDefaultShaders();
	if (colour.IsValid()) {
		state->BindTexture(colour.Get());
	}
	state->SetBlend(false);
	state->SetViewport(0, 0, frame.width, frame.height);
	zoxRenderUtils::DrawViewportQuad(WHITE);
}

// The picture into the sub-view's rectangle of the window, through the
// screen-space filter and the reconstruction when the plan runs them.
void PresentPicture(sceneFrame_s& frame) {
	zoxRHIState* state = zoxRHI::cState;
	if (!frame.target) {
		ResetDefaultShaders();
		state->SetBlend(false);
		state->SetActiveTexture(0);
		return;
	}
	state->UnBindRenderTarget();
	ResetDefaultShaders();
	state->SetBlend(false);
	state->SetActiveTexture(0);
	state->SetMSAA(false);
	if (frame.plan.finalCopy) {
		zoxMorvaneScene::ResolveFramebufferTexture(frame.view, frame.final);
	} else {
		frame.final = frame.target->ColorTexture(0);
	}
	if (frame.plan.screenAA && frame.final.IsValid()) {
		AA()->ProcessAntialiasing(As2D(frame.final.Get()));
	}
	if (frame.plan.interlaced && frame.final.IsValid()) {
		zoxRenderPostProcess::Deinterleave()->Process(frame.final, frame.scaledWidth, frame.scaledHeight);
	}
	if (frame.final.IsValid()) {
		state->BindTexture(frame.final.Get());
	}
	ResetDefaultShaders();
	zoxRenderUtils::DrawScreenQuad(static_cast<float>(frame.view->x), static_cast<float>(frame.view->y),
		frame.scaledWidth, frame.scaledHeight, WHITE);
}

}

void zoxMorvaneScene::RenderScene(subView_s* view) {
	zoxRHIState* state = zoxRHI::cState;
	if (!view || !state || view->width <= 0 || view->height <= 0) {
		return;
	}
	sceneFrame_s frame;
	frame.view = view;
	frame.width = view->width;
	frame.height = view->height;
	frame.scaledWidth = static_cast<float>(frame.width) * view->resolutionScaleX;
	frame.scaledHeight = static_cast<float>(frame.height) * view->resolutionScaleY;
	bool interlacedAsked = false;
	frame.plan = PlanViewPasses(*view, frame, interlacedAsked);

	// 1-4: the frame's target and its attachments, or the window itself.
	zoxRenderPostProcessDeinterleave* deinterleave = zoxRenderPostProcess::Deinterleave();
	if (view->viewType == VIEW_MAIN && deinterleave) {
		deinterleave->StartFrame();
	}
	if (interlacedAsked && !frame.plan.interlaced) {
		// Pictures kept from before the tier dropped the pass are stale by
		// the time it comes back.
		deinterleave->Clear();
	}
	if (!frame.plan.offscreen) {
		DrawIntoWindow(view);
	} else if (!BeginTarget(frame)) {
		return;
	}

	// 5-10: the level and the models.
	DrawGeometry(view);
	// 11: depth and velocity out.
	ResolveDepthAndVelocity(frame);
	// 12: ambient occlusion.
	if (frame.target && frame.plan.ambientOcclusion) {
		ApplyAmbientOcclusion(frame);
	}
	// 13: refraction.
	DrawRefraction(frame);
	// 14-15: particles and trails.
	zoxParticleDrawer::DrawFxParticles(view->renderView, view->particleInstances, frame.depth.Get());
	ExecuteAndDiscard(view->trailCommands);
	// 16: motion blur.
	if (frame.target && frame.plan.motionBlur) {
		ApplyMotionBlur(frame);
	}
	// 17: lasers, lens flares and debug shapes.
	ExecuteAndDiscard(view->overlayCommands);
	// 18: the picture into the window.
	PresentPicture(frame);

	// What draws after the scene (the HUD, the console) starts from flat,
	// unclipped, depth-free drawing over the whole window.
	state->SetDepth(false);
	state->SetCull(false);
	state->SetScissorRectState(false);
	state->ResetViewPort();

	// 19: the frame's textures go back to the cache, in this order.
	frame.final = nullptr;
	frame.screenCopy = nullptr;
	frame.velocity = nullptr;
	frame.depth = nullptr;
}

void zoxMorvaneScene::DrawWater(subView_s& view) {
	zoxRHIState* state = zoxRHI::cState;
	if (view.refractionCommands.IsEmpty()) {
		return;
	}
	if (state) {
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
		state->SetDepth(true);
		state->SetDepthMask(0);
	}
	view.refractionCommands.ForEach(
		[](zoxRenderCommandBase* command) { zoxRender::cCommands->ExecuteAndDiscardSingleCommand(command); });
	view.refractionCommands.Empty();
	if (state) {
		state->SetDepthMask(1);
		state->SetDepth(false);
		state->SetBlend(false);
	}
}
