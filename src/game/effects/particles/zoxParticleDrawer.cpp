// Particle drawing: the particle's matrices for a view and its draw record
// (game thread), and the batch renderer that sorts and draws a sub-view's
// records (main thread).
#include "game/effects/particles/zoxParticleDrawer.h"
#include "math/zoxAngle.h"

#include "framework/zoxArray.h"
#include "framework/zoxCircularBuffer.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "game/framework/zoxGameLocal.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxSpriteManager.h"
#include "renderer/zoxUniformBuffer.h"
#include "renderer/zoxVertexBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// World units a particle is shifted when drawn: along its direction for alignment code -8, and
// back along row 1 of its orientation for wall-colliding entries of alignment 4.
constexpr float STICK_PULL = 5.12f;

}

// Particle matrices -------------------------------------------------------------------

namespace {

// The quad lying flat: a quarter turn about x, built once.
const zoxMatrix& QuarterTurn() {
	static const zoxMatrix turn(zoxAngle::HALF_PI, 0);
	return turn;
}

// Answers null without an entry, without a sheet or with an empty sheet, and callers must cope
// with that. The cast turns a negative frame into a huge index, which ends in the same assertion
// as one past the sheet.
const spriteInfo_t* CurrentFrame(const zoxParticle& particle) {
	const sprite_s* sheet = particle.m_pInfo ? particle.m_pInfo->sprite : nullptr;
	if (!sheet || sheet->sprites.Length() == 0) {
		return nullptr;
	}
	// An index past the sheet is the array's own assertion.
	return &sheet->sprites[static_cast<uint32_t>(particle.m_frame)];
}

// Until its model has loaded, an entry counts as a sprite, so the matrix code below takes the
// sprite branches for it and switches over on the first draw after loading.
bool ModelReady(const particleFx_s& info) {
	const zoxMorvaneMXRenderResource* model = info.model.Get();
	return model && model->m_bLoaded;
}

}

// Between ticks the interpolated value is shown. A particle whose interpolants are not registered
// shows the value of its last tick instead.
zoxVec3 zoxParticle::GetDrawScale() const {
	return m_scaleInterp.IsRegistered() ? m_scaleInterp.GetValue() : m_vScale;
}

float zoxParticle::GetDrawWhiteAlpha() const {
	return m_whiteAlphaInterp.IsRegistered() ? m_whiteAlphaInterp.GetValue() : m_whiteColor.w;
}

// The reference may point into the view, at the shared quarter turn or at m_drawMatrix, which a
// later call can overwrite. Use it at once or copy it, and do not keep it past the view.
const zoxMatrix& zoxParticle::GetDrawMatrix(const zoxRenderView& view) {
	switch (m_alignment) {
	case -8:
	case -7:
	case -6:
		m_drawMatrix = zoxMatrix(GetDrawDirection(), zoxVec3::vecUp);
		return m_drawMatrix;
	case -5:
		return view.m_current.yawRotation;
	case -4:
		return QuarterTurn();
	case -3:
		return view.m_current.turnedRotation;
	case -2:
		m_drawMatrix = zoxMatrix(m_plane.ToQuat());
		return m_drawMatrix;
	default:
		break;
	}
	// Building a matrix from a quaternion on every draw is spared while the orientation stays the
	// same: m_drawQuat remembers which orientation m_drawMatrix was built from.
	if (!(m_drawQuat.x == m_orientation.x && m_drawQuat.y == m_orientation.y && m_drawQuat.z == m_orientation.z &&
			m_drawQuat.w == m_orientation.w)) {
		m_drawQuat = m_orientation;
		m_drawMatrix = zoxMatrix(m_orientation);
	}
	return m_drawMatrix;
}

const zoxMatrix& zoxParticle::GetDrawMatrix() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (const zoxRenderView* view = game ? game->GetClientView(0) : nullptr) {
		return GetDrawMatrix(*view);
	}
	// Only codes -5 and -3 read the view, so the default one matters just for them when there is
	// no game or no client view yet.
	static const zoxRenderView fallback;
	return GetDrawMatrix(fallback);
}

// A sprite keeps its pivot in the x and y of its rotation and turns by z alone, while a model uses
// all three as angles and so has no pivot.
zoxVec2 zoxParticle::GetRotationPivot() const {
	if (m_pInfo && ModelReady(*m_pInfo)) {
		return zoxVec2(0.0f, 0.0f);
	}
	return zoxVec2(m_rotation.x, m_rotation.y);
}

float zoxParticle::GetUserScale(const zoxRenderView& view) {
	float base = 1.0f;
	// With bUserScale the size grows with distance, which offsets perspective. The factor slides
	// from nearScale at 16 units or less to farScale at 2048 or more. With near 1 and far 3, a
	// distance of 1032 gives f = 0.5, a factor of 2 and a base of 2 * 1032 * 0.002 = 4.128.
	if (m_pInfo && m_pInfo->bUserScale) {
		const float distance = (GetDrawOrigin() - view.m_vOrigin).Unit();
		m_viewDistance = distance;
		const float f = std::min(std::max(distance - 16.0f, 0.0f) / 2032.0f, 1.0f);
		base = ((m_pInfo->farScale - m_pInfo->nearScale) * f + m_pInfo->nearScale) * distance * 0.002f;
	}
	const float fov = view.m_fFOV;
	// Only three quarters of the change in field of view reaches the size. At 47.5 the result is
	// base * 0.1, at 95 it is base * 0.175 and at 23.75 it is base * 0.0625.
	return ((47.5f - fov) * 0.25f + fov) / 47.5f * base * 0.1f;
}

// Builds a rotation in the particle's own frame, shifts it for pivot and foot, scales its rows,
// turns it by the alignment matrix and adds the world position last. The order matters: the shifts
// need rows of unit length, and a position added earlier would be turned along with the rest.
// m_pInfo must not be null.
zoxMatrix zoxParticle::CreateModelViewMatrix(const zoxRenderView& view) {
	const particleFx_s& info = *m_pInfo;
	const zoxVec3 scale = GetDrawScale();
	const float k = GetUserScale(view);
	const spriteInfo_t* frame = CurrentFrame(*this);
	const float frameHeight = frame ? static_cast<float>(frame->height) : 0.0f;
	// h is the distance from the centre down to the foot, and zero turns off every foot step
	// below. A 64 high frame with scale (1, 2, 0.5) and k = 0.1 gives 64 * 2 * 0.5 * 0.1 = 6.4. A
	// zero x scale would divide by zero, so it counts as no foot.
	const float h =
		info.bAlignOnBottom && scale.x != 0.0f ? frameHeight * (scale.y / scale.x) * scale.z * k : 0.0f;
	zoxVec3 position = GetDrawOrigin();
	// The sine offset goes into the drawn position alone here; the particle's own origin, which
	// the tick moves, does not change.
	if (info.bSineMoveModelOnly) {
		position += GetSineOffset();
	}
	// The 10 and the 0.1 cancel, so the depth axis takes only the common scale.z. That matters to
	// models; the sprite quad has y = 0 at every corner and is not affected.
	zoxVec3 axes(scale.x * scale.z * k * 0.1f, 10.0f * scale.z * k * 0.1f, scale.y * scale.z * k * 0.1f);
	const bool model = ModelReady(info);
	const zoxVec3 rotation = GetDrawRotation();
	const int32_t code = m_alignment;

	zoxMatrix local;
	// These models get their direction matrix right here, which is why GetDrawMatrix is left out
	// for them further down.
	if (model && (code == -7 || code == -6)) {
		zoxVec3 direction = GetDrawDirection();
		direction.Normalize();
		local = zoxMatrix(rotation.x - zoxAngle::HALF_PI, rotation.y, rotation.z + zoxAngle::PI) | zoxMatrix(direction, zoxVec3::vecUp);
	} else if (model && code == -4) {
		// This turn is the reverse of the one GetDrawMatrix adds for code -4. The scales are
		// turned with it, so that the y and z scales change places and stay with the model's axes.
		local = zoxMatrix(-zoxAngle::HALF_PI, 0);
		axes = local.TransformVector(axes);
	} else if (model) {
		local = zoxMatrix(rotation.x + zoxAngle::HALF_PI, rotation.y, rotation.z + zoxAngle::PI);
	} else if (code == -7) {
		// Turns the three angles into a quaternion by their half angles. A rotation of (pi, 0, 0)
		// gives sx = 1 and cx = 0, so q = (1, 0, 0, 0), a half turn about x.
		const float sx = std::sin(rotation.x * 0.5f), cx = std::cos(rotation.x * 0.5f);
		const float sy = std::sin(rotation.y * 0.5f), cy = std::cos(rotation.y * 0.5f);
		const float sz = std::sin(rotation.z * 0.5f), cz = std::cos(rotation.z * 0.5f);
		zoxQuat q(sx * cy * cz - cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
			cx * cy * cz + sx * sy * sz);
		// This is the squared length, which is what InvSqrt needs to give the factor for a unit
		// quaternion. Zero is left alone, having no inverse.
		const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
		if (length > 0.0f) {
			const float inverse = zoxMath::InvSqrt(length);
			q = zoxQuat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
		}
		local = zoxMatrix(q);
	} else {
		local = zoxMatrix(-rotation.z, 1);
		const zoxVec2 pivot = GetRotationPivot();
		if (pivot.x != 0.0f || pivot.y != 0.0f) {
			local.SetTranslation(local.GetTranslation() - (local.GetRow(0) * pivot.x + local.GetRow(1) * pivot.y));
		}
	}
	// Makes the sprite turn about the point h below its centre. Without a turn row 2 is (0, 0, 1)
	// and the two steps cancel; turned upside down it is (0, 0, -1) and the centre ends 2h lower.
	// Row 2 must still have unit length, so this comes before the scaling.
	if (h != 0.0f) {
		zoxVec3 moved = local.GetTranslation() + local.GetRow(2) * h;
		moved.z -= h;
		local.SetTranslation(moved);
	}
	// The direction is used as it is, so the shift is STICK_PULL units only when its length is 1.
	if (code == -8) {
		position += GetDrawDirection() * STICK_PULL;
	} else if (code == -5 || code == -3 || code == -1) {
		// Raises the centre by h, so that under an upright draw matrix the foot rather than the
		// centre sits at the particle's origin.
		position.z += h;
	}
	local.SetRow(0, local.GetRow(0) * (axes.x * info.extraScale));
	local.SetRow(1, local.GetRow(1) * (axes.y * info.extraScale));
	local.SetRow(2, local.GetRow(2) * (axes.z * info.extraScale));

	// Models of codes -7 and -6 already hold their direction, and GetDrawMatrix would turn them by
	// it a second time.
	zoxMatrix result = model && (code == -7 || code == -6) ? local : (local | GetDrawMatrix(view));
	result.SetTranslation(result.GetTranslation() + position);
	// The test reads the entry's alignment, not the particle's m_alignment, and the shift follows
	// m_orientation even where another matrix turned the sprite.
	if (info.alignment == 4 && info.onCollideWall != 0) {
		const zoxMatrix stuck(m_orientation);
		result.SetTranslation(result.GetTranslation() - stuck.GetRow(1) * STICK_PULL);
	}
	return result;
}

// The quarter turn is combined with the finished view matrix. The loop then scales only the three
// axis rows and leaves the translation row alone.
zoxMatrix zoxParticle::GetMatrixForModel(const zoxRenderView& view) {
	zoxMatrix result = QuarterTurn() * CreateModelViewMatrix(view);
	const float extra = m_pInfo ? m_pInfo->extraScale : 1.0f;
	for (int row = 0; row < 3; ++row) {
		result.SetRow(row, result.GetRow(row) * extra);
	}
	return result;
}

// Draw records -----------------------------------------------------------------------------

namespace {

// A colour gone bad (a NaN from a wild value upstream) draws black rather
// than converting a NaN, which has no byte.
uint8_t ToByte(float value) {
	if (!(value > 0.0f)) {
		return 0;
	}
	// The cast cuts off the fraction: 0.5 gives 127, and 1 or more gives 255.
	return static_cast<uint8_t>(std::min(value, 1.0f) * 255.0f);
}

}

// Works out everything a draw needs and copies it into a record, so that the renderer need not
// read the particle again. The record still points at the entry and the trail item at the
// particle's list, so both must outlive the draw.
void zoxParticleDrawer::AddParticle(const zoxRenderView& view, instanceList_t& particleInstances,
	trailList_t& trails, zoxParticle& particle) {
	const particleFx_s* info = particle.m_pInfo;
	if (!info || particle.m_delayTime > 0.0f) {
		return;
	}
	// Trails are queued before the checks below, so a particle being removed or of visibility type
	// 3 still shows them. One waiting out its delay shows neither trail nor sprite.
	if (!particle.m_trails.IsListEmpty()) {
		*trails.GetNewItem() = &particle.m_trails;
	}
	if (particle.RemoveRequested() || info->visibilityType == 3) {
		return;
	}
	// A particle without a sprite sheet has no quad to show.
	const spriteInfo_t* frame = CurrentFrame(particle);
	if (!frame) {
		return;
	}
	const sprite_s* sheet = info->sprite;

	const float t = particle.m_life != 0.0f ? std::clamp(particle.m_delayTime / particle.m_life, 0.0f, 1.0f) : 0.0f;
	const zoxVec3 white(particle.m_whiteColor.x, particle.m_whiteColor.y, particle.m_whiteColor.z);
	const zoxVec3 black(particle.m_blackColor.x, particle.m_blackColor.y, particle.m_blackColor.z);
	const zoxVec3 colour = (info->whiteColor2 - white) * t + white;
	const zoxVec3 second = (info->blackColor2 - black) * t + black;

	const zoxVec3 origin = particle.GetDrawOrigin();
	const float distance = (origin - view.m_vOrigin).Unit();
	const float far = view.m_fZFar;
	float alpha = particle.GetDrawWhiteAlpha();
	// With far = 10000, type 0 is full up to 8000, half at 9000 and gone at 10000; type 2 does the
	// same within the last tenth. Type 1 peaks halfway: full at 5000, half at 2500 and 7500,
	// nothing at the eye. Beyond far the result is negative, which ToByte turns into 0.
	switch (info->visibilityType) {
	case 0:
		alpha *= std::min((far - distance) * 5.0f / far, 1.0f);
		break;
	case 1: {
		const float half = far * 0.5f;
		alpha *= (half - std::fabs(half - distance)) / half;
		break;
	}
	case 2:
		alpha *= std::min((far - distance) * 10.0f / far, 1.0f);
		break;
	default:
		break;
	}

	zoxMatrix matrix = particle.CreateModelViewMatrix(view);
	// The quad's corners lie at -1 and 1, so the frame's size in pixels scales a half extent: a
	// frame 64 wide spans 128 times the row's length.
	matrix.SetRow(0, matrix.GetRow(0) * static_cast<float>(frame->width));
	matrix.SetRow(2, matrix.GetRow(2) * static_cast<float>(frame->height));
	if (info->bOffsetToCamera) {
		const zoxVec3 towards = matrix.GetTranslation() - view.m_vOrigin;
		const float reach = towards.Unit();
		// Pulls the sprite towards the eye, by 128 units at most and 32 at least. From 142 to 238
		// units away it ends up 110 from the eye: at 200 the pull is 90. At 300 the pull is 128,
		// leaving 172.
		const float pull = reach >= 238.0f ? 128.0f : std::max(reach - 110.0f, 32.0f);
		if (reach > 0.0f) {
			matrix.SetTranslation(matrix.GetTranslation() - towards * (pull / reach));
		}
	}
	// A sprite with the eye inside it fills the view: a shot leaving from
	// the eye would tint the whole scene. It fades in as it moves away.
	const float cornerReach = std::sqrt(matrix.GetRow(0).UnitSq() + matrix.GetRow(2).UnitSq());
	// Measured from the position after the pull, since that is where the sprite shows. The reach
	// is half the quad's diagonal: rows of length 3 and 4 give 5.
	const float nearFade = view.NearFade(matrix.GetTranslation(), cornerReach, NEAR_FADE_REACHES, FAR_FADE_REACHES);
	if (nearFade <= 0.0f) {
		return;
	}
	alpha *= nearFade;

	// An item taken from the list is drawn, so it is taken only after the last early return.
	particleInstanceList_s* record = particleInstances.GetNewItem();
	record->entry = info;
	record->depthTest = info->bDepthBuffer ? 1 : 0;
	particleInstance_s& instance = record->instance;
	// Up to 640 units away the distance term stays at 64. At 1000 units a softness of 0.04 gives
	// 100 * 0.04 = 4, and 4 to the power 1.5 is 8. An entry softness of 0 stays 0, which lets the
	// CPU path pick the hard program.
	instance.softness = std::pow(std::max(distance / 10.0f, 64.0f) * info->softness, 1.5f);
	instance.colour[0] = ToByte(colour.x);
	instance.colour[1] = ToByte(colour.y);
	instance.colour[2] = ToByte(colour.z);
	instance.colour[3] = ToByte(alpha);
	// The second colour stays in floats and is not clamped as the first one is by ToByte.
	instance.secondColour[0] = second.x;
	instance.secondColour[1] = second.y;
	instance.secondColour[2] = second.z;
	instance.secondAlpha = particle.m_blackColor.w;
	const float textureWidth = sheet->texture.IsValid() ? static_cast<float>(sheet->texture->GetTextureWidth()) : 0.0f;
	const float textureHeight = sheet->texture.IsValid() ? static_cast<float>(sheet->texture->GetTextureHeight()) : 0.0f;
	// The rectangle is stored as right, bottom, left, top. In a sheet 256 wide, a frame at x = 64
	// with width 32 gives right = 0.375 and left = 0.25. Without a texture size to divide by, the
	// frame's stored coordinates serve.
	if (textureWidth > 0.0f && textureHeight > 0.0f) {
		instance.texRect[0] = static_cast<float>(frame->x + frame->width) / textureWidth;
		instance.texRect[1] = static_cast<float>(frame->y + frame->height) / textureHeight;
		instance.texRect[2] = static_cast<float>(frame->x) / textureWidth;
		instance.texRect[3] = static_cast<float>(frame->y) / textureHeight;
	} else {
		instance.texRect[0] = frame->uRight;
		instance.texRect[1] = frame->vBottom;
		instance.texRect[2] = frame->uLeft;
		instance.texRect[3] = frame->vTop;
	}
	instance.matrix = matrix;
	instance.additive = info->bAdditive ? 1 : 0;
}

// Batch renderer -----------------------------------------------------------------------------

namespace {

// Two vectors and two four-byte values make 40 bytes, and the block is rounded up to a multiple of
// 16, hence the 48 asserted below. The members must match the shader's ParticleParams block.
struct cUniformBufferParticleParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(zoxVec4, uDiffuseColor)
	ZOX_UNIFORM_MEMBER(zoxVec4, uEnvironmentColor)
	ZOX_UNIFORM_MEMBER(float, uSoftness)
	ZOX_UNIFORM_MEMBER(int32_t, uAdditive)
	ZOX_UNIFORM_BLOCK_END()
};
static_assert(sizeof(cUniformBufferParticleParams) == 48, "the ParticleParams block is 48 bytes");

struct particleVertex_s {
	float x, y, z, u, v;
};

// A flat quad in x and z. DrawOnCPU passes its corners in this same order, so a change here must
// be made there too.
constexpr particleVertex_s QUAD_VERTICES[4] = {
	{1.0f, 0.0f, -1.0f, 1.0f, 0.0f},
	{-1.0f, 0.0f, -1.0f, 0.0f, 0.0f},
	{1.0f, 0.0f, 1.0f, 1.0f, 1.0f},
	{-1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
};
// Two triangles that share the edge between corners 1 and 2.
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};

// Without an RHI state the buffer stays unset, and DrawInstanced then draws nothing. The index
// buffer below works the same way.
class zoxParticleVertexBuffer : public zoxVertexBuffer {
public:
	void OnRHIInit() override {
		if (zoxRHI::cState) {
			particleVertex_s vertices[4];
			std::memcpy(vertices, QUAD_VERTICES, sizeof(vertices));
			m_pBuffer = zoxRHI::cState->AllocateVertexBuffer(vertices, 4, sizeof(particleVertex_s), RBOU_STATIC);
		}
	}
};

class zoxParticleIndexBuffer : public zoxIndexBuffer {
public:
	void OnRHIInit() override {
		if (zoxRHI::cState) {
			uint16_t indices[6];
			std::memcpy(indices, QUAD_INDICES, sizeof(indices));
			m_pBuffer = zoxRHI::cState->AllocateIndexBuffer(indices, 6, sizeof(uint16_t), RBOU_STATIC);
		}
	}
};

// A slot's instance buffer and how many records it holds.
struct instanceSlot_s {
	zoxRefCountPtr<zoxRHIBuffer> buffer;
	uint32_t capacity = 0;
};

const rhiVertexLayoutInfo_t g_particleVertexLayout[2] = {
	{RVA_ATTRIB0, RVET_FLOAT3, 0, 0},
	{RVA_ATTRIB1, RVET_FLOAT2, 12, 0},
};

// DrawInstanced copies particleInstance_s whole into the buffer, so these byte offsets must follow
// that struct. The six FLOAT4 entries take its 24 floats: the second colour with its alpha, the
// texture rectangle and the matrix.
const rhiVertexLayoutInfo_t g_particleInstanceLayout[9] = {
	{RVA_ATTRIB2, RVET_FLOAT1, 0, 1},
	{RVA_ATTRIB3, RVET_UBYTE4N, 4, 1},
	{RVA_ATTRIB4, RVET_FLOAT4, 8, 1},
	{RVA_ATTRIB5, RVET_FLOAT4, 24, 1},
	{RVA_ATTRIB6, RVET_FLOAT4, 40, 1},
	{RVA_ATTRIB7, RVET_FLOAT4, 56, 1},
	{RVA_ATTRIB8, RVET_FLOAT4, 72, 1},
	{RVA_ATTRIB9, RVET_FLOAT4, 88, 1},
	{RVA_ATTRIB10, RVET_INT1, 104, 1},
};

zoxShader g_cParticleShader("progs/particle");
zoxShader g_cParticleInstShader("progs/particle_instanced");
// The CPU path's program for runs without softness: the same sprites without
// the scene depth lookup, which a software rasteriser would run for every
// pixel behind a branch that is never taken.
zoxShader g_cParticleHardShader("progs/particle_hard");
zoxUniformBuffer<cUniformBufferParticleParams> g_cParticleUniformBuffer("ParticleParams");
zoxCircularBuffer<zoxGlobalRenderResource<zoxParticleVertexBuffer>> g_cParticleVertexBuffer(
	zoxParticleDrawer::RING_SIZE);
zoxCircularBuffer<zoxGlobalRenderResource<zoxParticleIndexBuffer>> g_cParticleIndexBuffer(
	zoxParticleDrawer::RING_SIZE);
// Each ring slot has its own instance buffer, so a draw does not write into the one the draw just
// before it filled, which the GPU may still be reading.
zoxCircularBuffer<instanceSlot_s> g_cParticleInstanceBuffer(zoxParticleDrawer::RING_SIZE);
// Counts the DrawFxParticles calls that had records and a state, not the frames of the game.
uint32_t g_dwActiveBufferFrame = 0;
bool g_bSupportsInstancing = false;
uint32_t g_dwLastRunCount = 0;

// The sorted records, kept between calls.
zoxArray<const zoxParticleDrawer::particleInstanceList_s*>& WorkStack() {
	static zoxArray<const zoxParticleDrawer::particleInstanceList_s*> stack(zoxParticleDrawer::WORK_STACK_STEP);
	return stack;
}

// A record with its squared distance from the eye, worked out once rather
// than at every comparison of the sort.
struct sortKey_s {
	float distanceSq;
	const zoxParticleDrawer::particleInstanceList_s* record;
};

zoxArray<sortKey_s>& SortKeys() {
	static zoxArray<sortKey_s> keys(zoxParticleDrawer::WORK_STACK_STEP);
	return keys;
}

// Records without a texture all answer null, so neighbours among them compare equal, form one run
// and are drawn with the white texture.
const zoxTextureRenderResource* RunTexture(const zoxParticleDrawer::particleInstanceList_s& record) {
	const sprite_s* sheet = record.entry ? record.entry->sprite : nullptr;
	return sheet ? sheet->texture.Get() : nullptr;
}

void BindRunTexture(const zoxParticleDrawer::particleInstanceList_s& record) {
	const sprite_s* sheet = record.entry ? record.entry->sprite : nullptr;
	if (sheet && sheet->texture.IsValid()) {
		sheet->texture->Bind();
	} else if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		white->Bind();
	}
}

// Warns once for each of the two programs, as this would otherwise print on every draw.
void WarnMissingProgram(const zoxShader& shader) {
	static bool warned[2] = {false, false};
	bool& once = warned[&shader == &g_cParticleInstShader ? 1 : 0];
	if (!once) {
		once = true;
		zoxPlatform::Print("Particle program \"%s\" is not available: particles are not drawn\n",
			shader.GetName().c_str());
	}
}

// Uploads all records in sorted order, then draws them run by run out of that one buffer. The
// count must not be zero; DrawFxParticles returns early on an empty list.
void DrawInstanced(zoxRHIState* state, const zoxArray<const zoxParticleDrawer::particleInstanceList_s*>& sorted,
	uint32_t slot) {
	const uint32_t count = sorted.Length();
	instanceSlot_s& instances = g_cParticleInstanceBuffer[slot];
	// The buffer only grows. A failed allocation leaves the capacity at 0, and the next draw that
	// uses this slot tries again.
	if (!instances.buffer.IsValid() || instances.capacity < count) {
		instances.buffer =
			state->AllocateVertexBuffer(nullptr, count, sizeof(zoxParticleDrawer::particleInstance_s), RBOU_DYNAMIC);
		instances.capacity = instances.buffer.IsValid() ? count : 0;
	}
	zoxRHIBuffer* buffer = instances.buffer.Get();
	zoxRHIBuffer* quad = g_cParticleVertexBuffer[slot].m_pBuffer.Get();
	zoxRHIBuffer* indices = g_cParticleIndexBuffer[slot].m_pBuffer.Get();
	if (!buffer || !quad || !indices) {
		return;
	}
	auto* mapped = static_cast<zoxParticleDrawer::particleInstance_s*>(buffer->Map(RBAT_WRITE_ONLY, true, 0, 0));
	if (!mapped) {
		return;
	}
	for (uint32_t i = 0; i < count; ++i) {
		std::memcpy(&mapped[i], &sorted[i]->instance, sizeof(zoxParticleDrawer::particleInstance_s));
	}
	buffer->UnMap();
	rhiVertexLayoutSet_t sets[2] = {
		{g_particleVertexLayout, &quad, 2, nullptr},
		{g_particleInstanceLayout, &buffer, 9, nullptr},
	};
	uint32_t first = 0;
	while (first < count) {
		uint32_t end = first + 1;
		// Only neighbours are joined, because gathering equal textures from further on would break
		// the far-to-near order. Textures A, A, B, A make three runs: the first two records, then
		// one, then one.
		while (end < count && sorted[end]->depthTest == sorted[first]->depthTest &&
			   RunTexture(*sorted[end]) == RunTexture(*sorted[first])) {
			++end;
		}
		BindRunTexture(*sorted[first]);
		state->SetDepth(sorted[first]->depthTest != 0);
		// The last argument is the run's first instance: records 2 to 4 are drawn as 3 instances
		// from 2 on, with the 6 indices of the quad for each.
		state->DrawInstancedGeometry(RGT_TRIANGLES, sets, 2, indices, end - first, 6, 0, first);
		++g_dwLastRunCount;
		first = end;
	}
}

// Unit 0 is the sprite sheet and unit 1 the scene depth, the units DrawFxParticles and
// BindRunTexture bind to.
void BindProgram(zoxRHIShader* program) {
	program->Bind();
	program->SetUniform("uDiffuse", 0);
	program->SetUniform("uDepth", 1);
}

// A run's program: the hard one where it has no softness and that program
// linked, else the particle program, which draws any run.
zoxRHIShader* RunProgram(zoxRHIShader* particleProgram, float softness) {
	if (softness > 0.0f) {
		return particleProgram;
	}
	zoxRHIShader* hard = g_cParticleHardShader.GetProgram();
	return hard && !hard->LinkFailed() ? hard : particleProgram;
}

// The path without instancing: it turns every quad into world corners on the CPU and draws one
// batch per run. The values that the other path sends per instance travel in the uniform block
// here, one set for each run, taken from its first record.
void DrawOnCPU(zoxRHIState* state, const zoxArray<const zoxParticleDrawer::particleInstanceList_s*>& sorted,
	zoxRHIShader* particleProgram) {
	const uint32_t count = sorted.Length();
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	zoxRHIShader* bound = nullptr;
	uint32_t first = 0;
	while (first < count) {
		uint32_t end = first + 1;
		while (end < count && sorted[end]->depthTest == sorted[first]->depthTest &&
			   RunTexture(*sorted[end]) == RunTexture(*sorted[first])) {
			++end;
		}
		const zoxParticleDrawer::particleInstance_s& lead = sorted[first]->instance;
		zoxRHIShader* program = RunProgram(particleProgram, lead.softness);
		// Neighbouring runs often share a program, so it is bound only when it changes.
		if (program != bound) {
			BindProgram(program);
			bound = program;
		}
		if (zoxRHIUniformBuffer* block = g_cParticleUniformBuffer.BufferPtr().Get()) {
			cUniformBufferParticleParams params = {};
			params.uDiffuseColor = zoxVec4(0.0f, 0.0f, 0.0f, 0.0f);
			params.uEnvironmentColor =
				zoxVec4(lead.secondColour[0], lead.secondColour[1], lead.secondColour[2], lead.secondAlpha);
			params.uSoftness = lead.softness;
			params.uAdditive = lead.additive;
			block->Copy(&params, 0, sizeof(params));
		}
		for (uint32_t i = first; i < end; ++i) {
			zoxParticleDrawer::AddParticleQuad(zoxVec3(1.0f, 0.0f, -1.0f), zoxVec3(-1.0f, 0.0f, -1.0f),
				zoxVec3(1.0f, 0.0f, 1.0f), zoxVec3(-1.0f, 0.0f, 1.0f), *sorted[i]);
		}
		BindRunTexture(*sorted[first]);
		state->SetDepth(sorted[first]->depthTest != 0);
		// Draws the quads gathered above, so program, uniform block, texture and depth state must
		// all be set by now.
		if (batch) {
			batch->DrawElements();
		}
		++g_dwLastRunCount;
		first = end;
	}
}

}

// Compares the render family's name on every draw, so a changed setting takes effect with the next
// one. Any family other than "opengl" takes the instanced path.
bool zoxParticleDrawer::SupportsInstancing() {
	return std::strcmp(r_rhirenderfamily.GetString().c_str(), "opengl") != 0;
}

uint32_t zoxParticleDrawer::ActiveBufferFrame() {
	return g_dwActiveBufferFrame;
}

uint32_t zoxParticleDrawer::LastRunCount() {
	return g_dwLastRunCount;
}

// The corners must come in the order of QUAD_VERTICES, since the texture coordinates are handed
// out by position. Quads only gather in the shared batch until DrawElements is called.
void zoxParticleDrawer::AddParticleQuad(const zoxVec3& c0, const zoxVec3& c1, const zoxVec3& c2, const zoxVec3& c3,
	const particleInstanceList_s& record) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	if (!batch) {
		return;
	}
	const particleInstance_s& instance = record.instance;
	const zoxMatrix& m = instance.matrix;
	const zoxColor colour(instance.colour[0], instance.colour[1], instance.colour[2], instance.colour[3]);
	const float right = instance.texRect[0], bottom = instance.texRect[1], left = instance.texRect[2],
				top = instance.texRect[3];
	const zoxVec3 corners[4] = {m.TransformPoint(c0), m.TransformPoint(c1), m.TransformPoint(c2), m.TransformPoint(c3)};
	const float u[4] = {left, right, left, right};
	const float v[4] = {bottom, bottom, top, top};
	batchedVertex_s vertices[4];
	for (int i = 0; i < 4; ++i) {
		vertices[i] = batchedVertex_s{corners[i].x, corners[i].y, corners[i].z, u[i], v[i], colour.r, colour.g, colour.b,
			colour.a};
	}
	// Triangles (n, n + 1, n + 2) and (n + 2, n + 1, n + 3).
	batch->AddCorneredQuad(vertices);
}

void zoxParticleDrawer::DrawFxParticles(const zoxRenderView& view, const instanceList_t& particleInstances,
	zoxRHITexture* depth) {
	zoxRHIState* state = zoxRHI::cState;
	g_dwLastRunCount = 0;
	// Returns before any state is touched, so there is nothing to restore, and the ring does not
	// move on.
	if (particleInstances.IsEmpty() || !state) {
		return;
	}
	state->SetBlend(true);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_ZERO, RDB_ZERO);
	// Particles are tested against the scene's depth but do not write their own, so a near sprite
	// cannot cut holes into those behind it.
	state->SetDepthMask(0);
	state->SetDepth(true);
	state->SetCull(false);
	g_bSupportsInstancing = SupportsInstancing();
	zoxRenderUtils::SetProjectionMatrix(view.m_current.projection);
	zoxRenderUtils::SetModelViewMatrix(view.m_current.modelView);
	state->SetActiveTexture(1);
	// Without a scene depth the white texture takes unit 1, so that the shader does not read
	// whatever was bound there before.
	if (depth) {
		state->BindTexture(depth);
	} else if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		white->Bind();
	}
	// Run textures are bound to the active unit, which has to be 0 again by then.
	state->SetActiveTexture(0);

	zoxShader& shader = g_bSupportsInstancing ? g_cParticleInstShader : g_cParticleShader;
	zoxRHIShader* program = shader.GetProgram();
	if (!program || program->LinkFailed()) {
		WarnMissingProgram(shader);
	} else {
		// The mask works as a remainder only while RING_SIZE is a power of two: with a size of 4,
		// call 6 would use slot 2.
		const uint32_t slot = g_dwActiveBufferFrame & (RING_SIZE - 1);
		zoxArray<const particleInstanceList_s*>& sorted = WorkStack();
		// The arrays are shared between calls and still hold pointers to the last call's records,
		// so both are emptied first.
		sorted.RemoveAt(0, sorted.Length());
		zoxArray<sortKey_s>& keys = SortKeys();
		keys.RemoveAt(0, keys.Length());
		const zoxVec3 eye = view.m_vOrigin;
		particleInstances.ForEach([&](const particleInstanceList_s& record) {
			keys.Add(sortKey_s{(record.instance.matrix.GetTranslation() - eye).UnitSq(), &record});
		});
		// Sorts far to near, so that nearer sprites blend over farther ones. Squared distances
		// give the same order without a root, and records at equal distance may come out in either
		// order.
		if (keys.Length() > 1) {
			std::sort(keys.begin(), keys.end(),
				[](const sortKey_s& a, const sortKey_s& b) { return a.distanceSq > b.distanceSq; });
		}
		for (const sortKey_s& key : keys) {
			sorted.Add(key.record);
		}
		if (g_bSupportsInstancing) {
			BindProgram(program);
			DrawInstanced(state, sorted, slot);
		} else {
			DrawOnCPU(state, sorted, program);
		}
	}

	// Puts back the depth and blend state for what is drawn next, also when the program was
	// missing.
	state->SetDepth(true);
	state->SetDepthMask(1);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
	g_dwActiveBufferFrame += 1;
}
