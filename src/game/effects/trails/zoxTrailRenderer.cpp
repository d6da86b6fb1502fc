// Trail drawing: the eye-facing rebuild, the pair walk and the recorded
// commands that fill the vertex batch (zoxTrailRenderer.h).
#include "game/effects/trails/zoxTrailRenderer.h"

#include "game/effects/trails/zoxTrail.h"
#include "game/effects/trails/zoxTrailFile.h"
#include "math/zoxAngle.h"
#include "math/zoxColor.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxUniformBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>

namespace {

struct cUniformBufferTrailParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(zoxVec4, uDiffuseColor)
	ZOX_UNIFORM_MEMBER(zoxVec4, uEnvironmentColor)
	ZOX_UNIFORM_BLOCK_END()
};
static_assert(sizeof(cUniformBufferTrailParams) == 32, "the trail block is two colours");

zoxUniformBuffer<cUniformBufferTrailParams> g_cTrailUniformBuffer("TrailParams");
zoxShader g_cTrailShader("progs/trail");

// Edges within this much of the view, beyond the trail's own width, are drawn.
constexpr float CULL_MARGIN = 128.0f;
// Template points are written in fiftieths of the definition's scale.
constexpr float TEMPLATE_UNIT = 50.0f;
// A ring within this many of its widths of the eye is not drawn, one beyond
// the second is drawn whole. A ribbon seen end on stacks its rings: they
// fade out far sooner than a lone sprite does.
constexpr float NEAR_FADE = 2.0f;
constexpr float FAR_FADE = 8.0f;
// The width a ring counts as at least: a thin ribbon right by the eye still
// crosses much of the view.
constexpr float LEAST_FADE_WIDTH = 16.0f;

using commandList_t = zoxTrailRenderer::commandList_t;

// Records each step into the command list, or runs it now where commands
// are not recorded (its node then holds no command; without a device there
// is nothing to run). Whether to record is asked once per call.
struct recorder_s {
	commandList_t& commands;
	zoxRenderCommandList* list;
	bool run;

	explicit recorder_s(commandList_t& into)
		: commands(into),
		  list(zoxRender::cCommands != nullptr && zoxRender::cCommands->IsRecordingOnThisThread() ? zoxRender::cCommands
																								 : nullptr),
		  run(zoxRHI::cState != nullptr && zoxRender::cVertexBatch != nullptr) {}

	template <typename Closure>
	void operator()(Closure&& closure) {
		if (list != nullptr) {
			// The command shares its node's block of the frame arena.
			commands.GetNewItemHolding<zoxRenderCommand<std::decay_t<Closure>>>(std::forward<Closure>(closure));
			return;
		}
		*commands.GetNewItem() = nullptr;
		if (run) {
			closure();
		}
	}
};

zoxVec3 EdgeNormalised(zoxVec3 v) {
	return v.Normalize();
}

uint8_t ColourByte(float channel) {
	return static_cast<uint8_t>(static_cast<int32_t>(channel));
}

// How far an edge has gone from its fresh look (0) to its spent one (1).
float AgeLerp(const zoxTrail& trail, const trailInfo_s& info, const zoxTrailEdge& edge) {
	float a = info.edgeTime != 0.0f ? 0.5f - 0.5f * std::cos(zoxAngle::PI * edge.DisplayAge() / info.edgeTime) : 0.0f;
	if (trail.m_life <= info.timeToFadeOut && info.timeToFadeOut != 0.0f) {
		a *= 0.5f - 0.5f * std::cos(zoxAngle::PI * trail.m_life / info.timeToFadeOut);
	}
	return 1.0f - a;
}

// Template point i of an edge at age lerp u, in the world.
zoxVec3 RingPoint(const trailInfo_s& info, const zoxTrailEdge& edge, float u, uint32_t i) {
	const trailEdge_t& shape = info.edges[i];
	const zoxVec3 first = shape.point1 * (info.startScale * TEMPLATE_UNIT);
	const zoxVec3 last = shape.point2 * (info.endScale * TEMPLATE_UNIT);
	return edge.m_matrix.TransformPoint(first + (last - first) * u);
}

// The widest reach of an edge's ring from its centre.
float RingWidth(const trailInfo_s& info, const zoxTrailEdge& edge, float u) {
	const zoxVec3 centre = edge.m_matrix.GetTranslation();
	float widthSq = 0.0f;
	for (uint32_t i = 0; i < info.edges.Length(); ++i) {
		widthSq = std::max(widthSq, (RingPoint(info, edge, u, i) - centre).UnitSq());
	}
	return std::sqrt(widthSq);
}

// How much of an edge's ring shows: a ribbon laid from a gun at the eye
// would otherwise pass through the eye, its first rings covering the view.
float RingFade(const zoxRenderView& view, const trailInfo_s& info, const zoxTrailEdge& edge, float u) {
	const float width = std::max(RingWidth(info, edge, u), LEAST_FADE_WIDTH);
	return view.NearFade(edge.m_matrix.GetTranslation(), width, NEAR_FADE, FAR_FADE);
}

// The N vertices of one edge, at age lerp u, their alpha times fade.
void SetupTrailVertices(recorder_s& record, const trailInfo_s& info, const zoxTrailEdge& edge, float u, float fade) {
	const uint32_t count = info.edges.Length();
	const float step = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
	const float s = static_cast<float>(info.segments) * edge.m_texCoord;
	float v = 0.0f;
	for (uint32_t i = 0; i < count; ++i, v += step) {
		const trailEdge_t& shape = info.edges[i];
		const zoxVec3 world = RingPoint(info, edge, u, i);
		const zoxColor colour(ColourByte(shape.color1.x + (shape.color2.x - shape.color1.x) * u),
			ColourByte(shape.color1.y + (shape.color2.y - shape.color1.y) * u),
			ColourByte(shape.color1.z + (shape.color2.z - shape.color1.z) * u),
			ColourByte((shape.color1.w + (shape.color2.w - shape.color1.w) * u) * fade));
		const float t = static_cast<float>(info.repeats) * v;
		record([world, s, t, colour] { zoxRender::cVertexBatch->AddVertex(world, s, t, colour); });
	}
}

// Turns every edge to face the eye, keeping its scale.
void FaceTheEye(zoxTrail& trail, const zoxVec3& eye) {
	zoxTrailEdge* newest = trail.Newest();
	for (zoxTrailEdge* edge = trail.Oldest(); edge != nullptr && edge != newest; edge = trail.NextNewer(edge)) {
		// The first pair from this edge on whose origins differ.
		zoxTrailEdge* older = edge;
		zoxTrailEdge* newer = trail.NextNewer(edge);
		while (newer != nullptr && newer->m_vOrigin == older->m_vOrigin) {
			older = newer;
			newer = trail.NextNewer(newer);
		}
		if (newer == nullptr) {
			edge->m_matrix.SetTranslation(edge->m_vOrigin);
			continue;
		}
		const zoxVec3 d = EdgeNormalised(older->m_vOrigin - newer->m_vOrigin);
		const zoxVec3 w = EdgeNormalised(older->m_vOrigin - eye);
		const zoxVec3 f = EdgeNormalised(d - w * d.Dot(w));
		const zoxVec3 s = EdgeNormalised(w.Cross(f));
		zoxMatrix& m = edge->m_matrix;
		m = zoxMatrix();
		m.SetRow(0, s * older->m_vScale.x);
		m.SetRow(1, f * older->m_vScale.y);
		m.SetRow(2, w * older->m_vScale.z);
		m.SetTranslation(older->m_vOrigin);
	}
	if (newest != nullptr) {
		zoxMatrix& m = newest->m_matrix;
		m.SetRow(0, m.GetRow(0) * newest->m_vScale.x);
		m.SetRow(1, m.GetRow(1) * newest->m_vScale.y);
		m.SetRow(2, m.GetRow(2) * newest->m_vScale.z);
		m.SetTranslation(newest->m_vOrigin);
	}
}

// The per-trail commands: its state, its vertices and quads, its draw.
void DrawTrail(const zoxRenderView& view, recorder_s& record, zoxTrail& trail) {
	const trailInfo_s& info = *trail.m_pInfo;
	const bool culling = info.culling;
	const zoxVec4 white(info.whiteColor / 255.0f, 1.0f);
	const zoxVec4 black(info.blackColor / 255.0f, 1.0f);
	zoxTexturePtr texture = info.texture;
	record([culling, white, black, texture] {
		zoxRHIShader* program = g_cTrailShader.GetProgram();
		if (program == nullptr) {
			return;
		}
		zoxRHI::cState->SetCull(culling);
		program->Bind();
		program->SetUniform("uDiffuse", 0);
		if (g_cTrailUniformBuffer.BufferPtr().IsValid()) {
			const cUniformBufferTrailParams params{white, black};
			g_cTrailUniformBuffer.Buffer()->Copy(&params, 0, 0);
		}
		zoxRHI::cState->SetActiveTexture(0);
		if (texture.IsValid()) {
			texture->Bind();
		} else if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
			// Without a picture the ribbon shows its colours alone.
			zoxRender::g_cWhiteTexture.Get()->Bind();
		}
	});

	const uint32_t n = info.edges.Length();
	const float radius = info.startScale + CULL_MARGIN;
	zoxTrailEdge* newest = trail.Newest();
	uint32_t base = 0;
	zoxTrailEdge* a = newest;
	zoxTrailEdge* b = a != nullptr ? trail.Previous(a) : nullptr;
	while (a != nullptr && b != nullptr) {
		if (a->DisplayAge() <= 0.0f || b->DisplayAge() <= 0.0f) {
			break;
		}
		if (a->RemoveRequested()) {
			a = b;
			b = trail.Previous(b);
			continue;
		}
		if (view.TestSphere(a->m_vOrigin, radius) || view.TestSphere(b->m_vOrigin, radius)) {
			if (a == newest) {
				a->m_matrix = trail.GetOrientationMatrixFromOwner(true);
			}
			const float ua = AgeLerp(trail, info, *a);
			const float ub = AgeLerp(trail, info, *b);
			// The piece between two rings shows as little as its nearer ring
			// does, evenly: faded only at that ring, its far end would smear
			// across the view towards the eye.
			const float fade = std::min(RingFade(view, info, *a, ua), RingFade(view, info, *b, ub));
			if (fade <= 0.0f) {
				a = b;
				b = trail.Previous(b);
				continue;
			}
			SetupTrailVertices(record, info, *a, ua, fade);
			SetupTrailVertices(record, info, *b, ub, fade);
			for (uint32_t j = 0; j + 1 < n; ++j) {
				record([base, n, j] {
					zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
					batch.AddTriangle(base + j, base + n + j, base + n + j + 1);
					batch.AddTriangle(base + j, base + n + j + 1, base + j + 1);
				});
			}
			if (info.loop && n > 0) {
				const uint32_t last = n - 1;
				record([base, n, last] {
					zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
					batch.AddTriangle(base + last, base + n + last, base + n);
					batch.AddTriangle(base + last, base + n, base);
				});
			}
			base += 2 * n;
		}
		a = b;
		b = trail.Previous(b);
	}
	if (base != 0) {
		record([] { zoxRender::cVertexBatch->DrawElements(); });
	}
}

}

void zoxTrailRenderer::DrawTrails(zoxRenderView& view, trailLists_t& trails, commandList_t& commands) {
	if (trails.IsEmpty()) {
		return;
	}
	recorder_s record(commands);
	const zoxMatrix projection = view.m_current.projection;
	const zoxMatrix modelView = view.m_current.modelView;
	record([projection, modelView] {
		zoxRenderUtils::SetProjectionMatrix(projection);
		zoxRenderUtils::SetModelViewMatrix(modelView);
		zoxRHIState* state = zoxRHI::cState;
		state->SetBlend(true);
		state->SetDepthMask(0);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_ZERO, RDB_ZERO);
		state->SetCullType(RCT_BACK);
	});
	trails.ForEach([&](zoxLinklist<zoxTrail>* list) {
		for (zoxLinklist<zoxTrail>* node = list->NextNode(); node != list; node = node->NextNode()) {
			zoxTrail* trail = node->Owner();
			zoxTrailOwner* owner = trail->m_pOwner.Get();
			if (trail->RemoveRequested() || owner == nullptr || owner->TrailObject().RemoveRequested() ||
				trail->m_pInfo == nullptr) {
				continue;
			}
			if ((trail->m_flags & zoxTrail::FLAG_FORWARD_PROPAGATING) != 0) {
				trail->ForwardPropagate();
			}
			// Two edges at least, without walking the whole list.
			const zoxTrailEdge* newest = trail->Newest();
			const bool twoEdges = newest != nullptr && newest != trail->Oldest();
			if ((trail->m_flags & zoxTrail::FLAG_SCREEN_ALIGNED) != 0 && twoEdges) {
				FaceTheEye(*trail, view.m_vOrigin);
			}
			if (!twoEdges) {
				continue;
			}
			DrawTrail(view, record, *trail);
		}
	});
	record([] { zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO); });
}
