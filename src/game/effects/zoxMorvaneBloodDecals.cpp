/*
 * Keeps the live blood decals in one list of the session and draws them over the scene as
 * projected boxes. Add makes a decal, Update ages it until it is spent, and GatherVisible copies
 * it into the records of a view that sees it; Draw works from those copies alone. Update and Clear
 * first collect the decals to drop and recycle them afterwards, since recycling frees the link the
 * walk stands on. For a given view GatherVisible has to run before Draw, because it also works out
 * the screen rectangle that Draw scissors to.
 */
#include "game/effects/zoxMorvaneBloodDecals.h"

#include "framework/zoxLockFreeAllocator.h"
#include "game/effects/zoxMorvaneEffectView.h"
#include "game/framework/zoxGameSession.h"
#include "framework/zoxStack.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>

// Switching this off stops adding, gathering and drawing, but Update does not read it: decals
// already live keep ageing and are recycled as usual.
zoxCvar g_cvarShowDeferredBloodDecals("r_showDeferredBloodDecals", CVF_BOOL | CVF_CONFIG, "1",
	"Allow rendering of deferred blood decals");
// Compared with the volume of the decal's box divided by its screen area in pixels, so a higher
// value gives the stencil pass to more decals.
zoxCvar g_cvarDeferredBloodDecalStencilThreshold("r_deferredBloodDecalStencilThreshold", CVF_FLOAT | CVF_CONFIG, "4.0",
	"Controls a per-decal stencil pass that allows large decals in screen space to render faster based on a "
	"threshold in which that decal covers the screen. The stencil pass adds a lot of overhead so this should be "
	"adjusted for large decals only.");
zoxCvar g_cvarDebugDrawDeferredBloodDecals("r_debugDrawDeferredBloodDecals", CVF_BOOL, "0",
	"Display debugging information on deferred decals");

// The session holds it by pointer; this part knows its type.
void sessionDeleter_s::operator()(effectsSession_s* part) const {
	delete part;
}

// The part hangs on the installed session, so the list is reached through that session on every
// call instead of being kept in a global here.
effectsSession_s& EffectsSession() {
	auto& part = zoxGame::Session().effectsPart;
	if (!part.IsValid()) {
		part.Reset(new effectsSession_s());
	}
	return *part;
}

namespace {

zoxLockFreeTypeAllocator<deferredDecal_s> g_cDeferredDecalAllocator(192);

zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR> g_cBloodSplatDecals[zoxMorvaneBloodDecals::TEXTURE_COUNT] = {
	zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR>("textures/decals/decal_blood_splat07.png"),
	zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR>("textures/decals/decal_blood_splat10.png"),
	zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR>("textures/decals/decal_blood_splat11.png"),
	zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR>("textures/decals/decal_blood_spray04.png"),
};

zoxShader g_cDecalShader("progs/decalProjection");
zoxUniformBuffer<cUniformBufferDeferredDecalParams> g_cDecalUniformBuffer("DeferredDecalParams");

// Unlinks the decal and gives its block back.
void Recycle(deferredDecal_s* decal) {
	// The link lies inside the block, so it has to leave the list before the block goes back to
	// the allocator.
	decal->link.Remove();
	g_cDeferredDecalAllocator.Delete(decal);
}

// Walks the ring from the oldest decal until it is back at the list head, so an empty list visits
// nothing. The next node is read after the visit returns: a visitor must not unlink or recycle the
// decal it is given.
template <typename Visit>
void ForEachDecal(Visit&& visit) {
	zoxLinklist<deferredDecal_s>& decals = EffectsSession().activeDecals;
	for (zoxLinklist<deferredDecal_s>* node = decals.NextNode(); node != &decals; node = node->NextNode()) {
		visit(*node->Owner());
	}
}

}

zoxProjectionVolume::zoxProjectionVolume(const zoxVec3& position, const zoxQuat& orientation, float width,
	float height, float depth) {
	m_vOrigin = position;
	m_qRotation = orientation;
	SetWidthHeight(width, height);
	m_fZNear = -depth;
	m_fZFar = depth;
	SetFOV(45.0f);
	// Forward as the view's own matrices turn it, so the box lies where the
	// projection looks.
	direction = zoxMatrix(orientation).TransformVector(zoxVec3(0.0f, 1.0f, 0.0f));
	direction.Normalize();
	// The projection covers half of what the box does across. With width 32 and depth 16 it spans
	// -16 to 16, while the box below spans -32 to 32; both end 16 units forward.
	m_current.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, 0.1f, depth);
	SetupModelView();
	MakeClipPlanes();
	// Across twice the orthographic extent, forward the full depth.
	const zoxBound local(-width, 0.0f, -height, width, depth, height);
	// The local box runs forward along y; this matrix turns that axis onto the projection's
	// direction, and the translation then puts the near face at position.
	zoxMatrix placement(direction, zoxVec3::vecUp);
	placement.SetTranslation(position);
	zoxVec3 corners[8];
	local.ToVectors(corners);
	for (zoxVec3& corner : corners) {
		corner = placement.TransformPoint(corner);
	}
	box = zoxBox(corners);
	bound = local * placement;
}

void zoxMorvaneBloodDecals::Add(const zoxVec3& position, const zoxQuat& orientation, float rotation, float width,
	float height, float depth) {
	if (!g_cvarShowDeferredBloodDecals.GetBool()) {
		return;
	}
	const zoxProjectionVolume volume(position, orientation, width, height, depth);
	deferredDecal_s* decal = g_cDeferredDecalAllocator.New();
	decal->volume = volume;
	// The remainder picks one of the four textures with a number Texture accepts.
	decal->texture = zoxMorvaneBloodDecals::Texture(zoxRand::SysRand() % zoxMorvaneBloodDecals::TEXTURE_COUNT);
	decal->rotation = rotation;
	decal->life = zoxRand::SysRange(10.0f, 50.0f);
	decal->fade = 1.0f;
	decal->age = 0.0f;
	decal->hasLife = decal->life > 0.0f ? 1 : 0;
	// Linking behind the last node keeps the list oldest first.
	decal->link.AddToList(*EffectsSession().activeDecals.PrevNode());
}

void zoxMorvaneBloodDecals::Update() {
	// Static, so the stack is built on the first call only and the captureless lambda below can
	// name it.
	static zoxStack<deferredDecal_s*> pDelayedRemovedDecals(128);
	pDelayedRemovedDecals.Reset();
	constexpr float step = zoxMorvaneBloodDecals::UPDATE_STEP;
	ForEachDecal([](deferredDecal_s& decal) {
		if (decal.hasLife) {
			// Tested before this update's step, so a decal whose fade reaches 0 now stays in the
			// list until the next update. One with 10 seconds of life spends about 600 updates at
			// full strength and 60 fading.
			if (decal.life <= 0.0f && decal.fade <= 0.0f) {
				pDelayedRemovedDecals.Set(&decal);
			}
			decal.life = std::max(decal.life - step, 0.0f);
			// The update that uses up the last of the life also takes the first step off the fade.
			if (decal.life <= 0.0f) {
				decal.fade -= step;
			}
		}
		decal.age += step;
	});
	for (deferredDecal_s* decal : pDelayedRemovedDecals) {
		Recycle(decal);
	}
	pDelayedRemovedDecals.Reset();
}

void zoxMorvaneBloodDecals::Clear() {
	static zoxStack<deferredDecal_s*> pDelayedRemovedDecals(128);
	pDelayedRemovedDecals.Reset();
	ForEachDecal([](deferredDecal_s& decal) { pDelayedRemovedDecals.Set(&decal); });
	for (deferredDecal_s* decal : pDelayedRemovedDecals) {
		Recycle(decal);
	}
	pDelayedRemovedDecals.Reset();
}

void zoxMorvaneBloodDecals::GatherVisible(zoxMorvaneEffectView& view) {
	if (!g_cvarShowDeferredBloodDecals.GetBool()) {
		return;
	}
	const zoxRenderView& eye = view.Eye();
	zoxFrameSingleDataList<viewBloodDecal_s>& records = view.BloodDecals();
	ForEachDecal([&](deferredDecal_s& decal) {
		const zoxVec3 away = decal.volume.m_vOrigin - eye.m_vOrigin;
		// Both sides are squared, which spares a square root. A decal exactly 4096 units away is
		// already left out.
		if (!eye.TestBox(decal.volume.box) || away.Dot(away) >= zoxMorvaneBloodDecals::MAX_DISTANCE_SQ) {
			return;
		}
		viewBloodDecal_s* record = records.GetNewItem();
		record->volume = decal.volume;
		record->texture = decal.texture;
		record->rotation = decal.rotation;
		record->fade = decal.fade;
		// The rectangle belongs to this eye, so it is stored in the view's record and not in the
		// decal, which several views may see.
		record->clipRect.ClipToBox(eye, decal.volume.box);
	});
}

// Weighs the box's volume against the screen area it covers. A box of 64 by 64 by 16 holds 65536
// cubic units: over 20000 pixels that gives about 3.3, which passes a threshold of 4, while over
// 10000 pixels it gives about 6.6 and the decal is drawn without the pass.
bool zoxMorvaneBloodDecals::UseStencilPass(const viewBloodDecal_s& record, const zoxVec3& eye, float threshold) {
	const zoxClipScreenRect& rect = record.clipRect;
	const float area = (rect.x2 - rect.x1) * (rect.y2 - rect.y1);
	// A decal with no pixels on screen (its area taken as 1e30) has nothing
	// for the stencil to spare.
	if (rect.IsEmpty() || !(area > 0.0f)) {
		return false;
	}
	const zoxVec3* c = record.volume.box.m_vCorners;
	// The three edges that meet at corner 6; their lengths multiplied give the volume however the
	// box is turned.
	const float volume = (c[6] - c[5]).Unit() * (c[6] - c[2]).Unit() * (c[6] - c[7]).Unit();
	return volume / area <= threshold && !record.volume.box.PointInside(eye, 0.0f);
}

void zoxMorvaneBloodDecals::Draw(zoxMorvaneEffectView& view) {
	zoxFrameSingleDataList<viewBloodDecal_s>& records = view.BloodDecals();
	if (!g_cvarShowDeferredBloodDecals.GetBool() || records.IsEmpty()) {
		return;
	}
	zoxRHIState* state = zoxRHI::cState;
	if (!state) {
		return;
	}
	state->SetDepthFunc(RCF_LEQUAL);
	zoxRHIShader* program = g_cDecalShader.GetProgram();
	zoxRHIRenderTarget* target = view.RenderTarget();
	if (!program || !target) {
		return;
	}
	// The target is released while its attachment is resolved. Both ways out from here on bind it
	// again with 0xf for the passes that follow.
	state->UnBindRenderTarget();
	// The distances the scene shaders wrote into the target's colour
	// attachment 1, as one sample per pixel.
	zoxRefCountPtr<zoxRHITexture> depth = view.ResolveColorAttachment(RPF_R32F, 1);
	if (!depth.IsValid()) {
		state->BindRenderTarget(target, 0xf);
		return;
	}
	const zoxRenderView& eye = view.Eye();
	zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get();

	if (g_cvarDebugDrawDeferredBloodDecals.GetBool()) {
		state->BindRenderTarget(target, 1);
		zoxRHI::cShaders->SetDefaultShaders();
		state->SetBlend(true);
		// The debug boxes are tested against the scene's depth but do not write to it.
		state->SetDepthMask(0);
		state->SetDepth(true);
		state->SetStencil(false);
		state->SetScissorRectState(false);
		state->SetActiveTexture(0);
		if (white) {
			white->Bind();
		}
		records.ForEach([&](const viewBloodDecal_s& record) {
			// Set again for each record, because the outline of the record before left the
			// orthographic matrices in place.
			zoxRenderUtils::SetProjectionMatrix(eye.m_current.projection);
			zoxRenderUtils::SetModelViewMatrix(eye.m_current.modelView);
			zoxRenderUtils::DrawBox(record.volume.box, zoxColor(255, 255, 255, 64), false);
			zoxRenderUtils::SetOrtho();
			const zoxClipScreenRect& r = record.clipRect;
			const zoxColor magenta(255, 0, 255, 255);
			zoxRenderUtils::DrawLine(zoxVec3(r.x1, r.y1, 0.0f), zoxVec3(r.x2, r.y1, 0.0f), magenta);
			zoxRenderUtils::DrawLine(zoxVec3(r.x2, r.y1, 0.0f), zoxVec3(r.x2, r.y2, 0.0f), magenta);
			zoxRenderUtils::DrawLine(zoxVec3(r.x2, r.y2, 0.0f), zoxVec3(r.x1, r.y2, 0.0f), magenta);
			zoxRenderUtils::DrawLine(zoxVec3(r.x1, r.y2, 0.0f), zoxVec3(r.x1, r.y1, 0.0f), magenta);
		});
		// The view's own matrices back for the decals and the passes after.
		zoxRenderUtils::SetProjectionMatrix(eye.m_current.projection);
		zoxRenderUtils::SetModelViewMatrix(eye.m_current.modelView);
		state->SetDepthMask(1);
	}

	state->BindRenderTarget(target, 1);
	state->SetDepth(false);
	// With the formula below a source of 0.5 over a scene colour of 0.8 leaves 0.4, and a source
	// of 1 leaves the pixel as it was.
	state->SetBlend(true);
	state->SetDepthMask(1);
	state->SetCull(false);
	state->SetScissorRectState(true);
	// The decal multiplies the colour under it.
	state->SetBlendFormula(RSB_DST_COLOR, RDB_ZERO, RSB_DST_COLOR, RDB_ZERO);
	// The distances go on unit 1. Unit 0 is made active again so that the blood textures bound in
	// the loop land there.
	state->SetActiveTexture(1);
	state->BindTexture(depth.Get());
	state->SetActiveTexture(0);

	const float threshold = g_cvarDeferredBloodDecalStencilThreshold.GetFloat();
	// The blood texture now on unit 0, so that neighbouring records with the same one skip the
	// bind.
	const zoxTextureRenderResource* bound = nullptr;
	records.ForEach([&](const viewBloodDecal_s& record) {
		if (!record.texture || !record.texture->GetRHITexture()) {
			return;
		}
		if (zoxMorvaneBloodDecals::UseStencilPass(record, eye.m_vOrigin, threshold)) {
			state->SetStencil(true);
			state->SetStencilMask(0xff);
			// Starting in the middle leaves room to count both ways, whichever face comes first. A
			// surface inside the box fails the depth test against the back face only and ends at
			// 0x7f; one in front of the whole box fails against both and returns to 0x80; one
			// behind it fails against neither.
			state->SetClearStencil(0x80);
			// The scissor would also limit the clear, and counts of an earlier decal could survive
			// outside its rectangle.
			state->SetScissorRectState(false);
			state->ClearBuffer(zoxRHIState::BUFFER_STENCIL);
			// The box is drawn for its stencil counts alone, so colour and depth writes are off.
			// The depth test has to be on, since the counting hangs on its failures.
			state->SetColorMask(0);
			state->SetDepthMask(0);
			state->SetDepth(true);
			state->SetCull(false);
			zoxRHI::cShaders->SetDefaultShaders();
			zoxRenderUtils::SetProjectionMatrix(eye.m_current.projection);
			zoxRenderUtils::SetModelViewMatrix(eye.m_current.modelView);
			state->SetCullType(RCT_FRONT);
			// Back faces count down and front faces up where the scene lies
			// in front of them: only depths inside the box end off 0x80.
			state->SetStencilOperation(RCF_ALWAYS, RCF_ALWAYS, 0x80, 0xff, RSO_KEEP, RSO_DECR, RSO_KEEP, RSO_KEEP,
				RSO_INCR, RSO_KEEP);
			if (white) {
				white->Bind();
			}
			zoxRenderUtils::DrawBox(record.volume.box, zoxColor(0, 0, 0, 255), false);
			state->SetColorMask(1);
			state->SetDepthMask(1);
			state->SetDepth(false);
			state->SetScissorRectState(true);
			// The quad now passes only where the count moved off 0x80, and every operation keeps
			// the value, so drawing it does not disturb the mask.
			state->SetStencilOperation(RCF_NOTEQUAL, RCF_NOTEQUAL, 0x80, 0xff, RSO_KEEP, RSO_KEEP, RSO_KEEP, RSO_KEEP,
				RSO_KEEP, RSO_KEEP);
			// The white texture has taken unit 0, so the next bind must not be skipped.
			bound = nullptr;
		} else {
			state->SetStencil(false);
		}
		// Bound for each record, since the stencil pass switches to the default shaders.
		program->Bind();
		record.clipRect.SetRHIScissorRect();
		cUniformBufferDeferredDecalParams params{};
		params.uVolumeMatrix = record.volume.m_current.clip;
		params.uRotation = record.rotation;
		params.uDirection = zoxVec4(record.volume.direction.x, record.volume.direction.y,
			record.volume.direction.z, 1.0f);
		params.uFadeAlpha = record.fade;
		if (g_cDecalUniformBuffer.BufferPtr().IsValid()) {
			g_cDecalUniformBuffer.Buffer()->Copy(&params, 0, sizeof(params));
		}
		if (record.texture != bound) {
			record.texture->Bind();
			bound = record.texture;
		}
		// The quad covers the whole screen; the scissor rectangle and, where used, the stencil cut
		// it down to the decal.
		zoxRenderUtils::DrawScreenQuadWithFrustumCorners(zoxColor(255, 255, 255, 255));
	});

	// The last record may have left the stencil test on, and the loop ran without culling or depth
	// test, so these are put back before the target is bound again.
	state->UnBindRenderTarget();
	state->SetCull(true);
	state->SetCullType(RCT_BACK);
	state->SetDepth(true);
	state->SetStencil(false);
	state->ClearScissorRect();
	state->BindRenderTarget(target, 0xf);
}

zoxLinklist<deferredDecal_s>& zoxMorvaneBloodDecals::ActiveList() {
	return EffectsSession().activeDecals;
}

int32_t zoxMorvaneBloodDecals::UsedCount() {
	return g_cDeferredDecalAllocator.GetUsedCount();
}

int32_t zoxMorvaneBloodDecals::FreeCount() {
	return g_cDeferredDecalAllocator.GetFreeCount();
}

// The mask wraps any number into the table, 5 to 1 for example, which works only while
// TEXTURE_COUNT is a power of two.
zoxTextureRenderResource* zoxMorvaneBloodDecals::Texture(int32_t index) {
	return &g_cBloodSplatDecals[index & (TEXTURE_COUNT - 1)];
}
