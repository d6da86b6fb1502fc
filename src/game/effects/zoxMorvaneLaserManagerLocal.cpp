/*
 * Keeps the laser beams that tie an object to a particle, and records their drawing for each view.
 * SpawnLaser links a beam into the manager's list; the tick drops beams whose object or particle
 * is gone, and shutdown or a game state stop drops them all. AddLasersForView finds each beam's
 * start, traces its end at most once per engine frame and puts a laserDraw_s with copies of the
 * values into the view's overlay list. RegisterLasers has to run before the manager hears any of
 * these events.
 */
#include "game/effects/zoxMorvaneLaserManagerLocal.h"

#include "core/zoxEngine.h"
#include "framework/zoxDelegate.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/zoxMorvaneEffectView.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "math/zoxColor.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxSpriteManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <new>

zoxMorvaneLaserManagerLocal g_cLaserManager;

namespace {

// The beams to drop during one tick; kept so that a tick allocates nothing.
zoxStack<zoxMorvaneLaser*> g_pLasersToDelete(128);

// Stamps a beam's trace, so that several views in one frame share its result.
int32_t EngineFrame() {
	return zox::cEngine != nullptr ? zox::cEngine->m_iFrameCount : 0;
}

// The two validity tests come first, since the removal tests read through both handles.
bool Gone(const zoxMorvaneLaser& laser) {
	return !laser.particle.IsValid() || !laser.object.IsValid() || laser.particle->RemoveRequested() ||
		laser.object->RemoveRequested();
}

// Restores what the beams changed: blending off, depth writes on.
struct laserStateRestore_s {
	void operator()() const {
		if (zoxRHI::cState == nullptr) {
			return;
		}
		zoxRHI::cState->SetBlend(false);
		zoxRHI::cState->SetDepthMask(1);
	}
};

// Records the closure in the list, or runs it now where commands are not
// recorded (the node then holds no command).
template <typename Closure>
void AppendCommand(zoxMorvaneEffectView::commandList_t& list, Closure&& closure) {
	// A node is taken in both cases, so code that walks the list has to expect null entries.
	zoxRenderCommandBase** node = list.GetNewItem();
	if (zoxRender::cCommands->IsRecordingOnThisThread()) {
		*node = zoxRender::cCommands->CreateCommand(std::forward<Closure>(closure));
		return;
	}
	closure();
	*node = nullptr;
}

}

zoxMorvaneLaser* zoxMorvaneGame::SpawnLaser(zoxMorvaneObject* object, zoxParticle* particle, const sprite_s* sprite) {
	return g_cLaserManager.SpawnLaser(object, particle, sprite);
}

zoxMorvaneLaserManagerLocal::zoxMorvaneLaserManagerLocal() = default;

// Each handler is unregistered before it is registered, so a repeated call does not leave it
// subscribed twice.
void zoxMorvaneLaserManagerLocal::Subscribe() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnShutdown, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnGameStateStop, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneLaserManagerLocal::OnTick);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnShutdown, this, &zoxMorvaneLaserManagerLocal::OnShutdown);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameStateStop, this,
		&zoxMorvaneLaserManagerLocal::OnGameStateStop);
}

void zoxMorvane::RegisterLasers() {
	g_cLaserManager.Subscribe();
}

// Takes the manager's address out of the delegate before the object goes away.
zoxMorvaneLaserManagerLocal::~zoxMorvaneLaserManagerLocal() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnShutdown, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnGameStateStop, this);
}

// Returns null if any argument is null. The manager owns the beam: the pointer is good only until
// the beam is dropped, which can happen on any tick once its object or particle is gone.
zoxMorvaneLaser* zoxMorvaneLaserManagerLocal::SpawnLaser(zoxMorvaneObject* object, zoxParticle* particle,
	const sprite_s* sprite) {
	if (object == nullptr || particle == nullptr || sprite == nullptr) {
		return nullptr;
	}
	// Built in place in the allocator's block, so DropLaser has to call the destructor itself
	// before it frees the block.
	zoxMorvaneLaser* laser = new (m_allocator.Allocate()) zoxMorvaneLaser();
	laser->link.AddToList(*m_lasers.PrevNode());
	laser->sprite = sprite;
	laser->object = object;
	laser->particle = particle;
	return laser;
}

void zoxMorvaneLaserManagerLocal::DropLaser(zoxMorvaneLaser* laser) {
	laser->link.Remove();
	laser->object = nullptr;
	laser->particle = nullptr;
	laser->~zoxMorvaneLaser();
	m_allocator.Free(laser);
}

void zoxMorvaneLaserManagerLocal::DropAll() {
	// DropLaser unlinks the beam, so the first node is a new one each time round and the loop ends
	// with the list empty.
	while (!m_lasers.IsListEmpty()) {
		DropLaser(m_lasers.NextNode()->Owner());
	}
}

// Works in two passes: dropping a beam during the walk would free the node from which the next one
// is read.
void zoxMorvaneLaserManagerLocal::OnTick() {
	g_pLasersToDelete.Reset();
	for (zoxLinklist<zoxMorvaneLaser>* node = m_lasers.NextNode(); node != &m_lasers; node = node->NextNode()) {
		if (Gone(*node->Owner())) {
			g_pLasersToDelete.Set(node->Owner());
		}
	}
	for (zoxMorvaneLaser* laser : g_pLasersToDelete) {
		DropLaser(laser);
	}
}

void zoxMorvaneLaserManagerLocal::OnShutdown() {
	DropAll();
}

void zoxMorvaneLaserManagerLocal::OnGameStateStop() {
	DropAll();
}

// Maps the particle's remaining life to a picture. With life 30 of 40 frames and 8 pictures, a
// quarter has passed and picture 2 is shown; life 0 gives 8, which is held to the last picture, 7.
// Without a frame count the last picture is used.
uint32_t zoxMorvaneLaserManagerLocal::FrameFor(float life, int32_t frames, uint32_t frameCount) {
	if (frameCount == 0) {
		return 0;
	}
	const float through = frames > 0 ? 1.0f - life / static_cast<float>(frames) : 1.0f;
	const float frame = static_cast<float>(frameCount) * through;
	// Life above the frame count makes this negative. It is caught before the cast, because
	// converting a negative float to unsigned is undefined.
	if (!(frame > 0.0f)) {
		return 0;
	}
	return std::min(static_cast<uint32_t>(frame), frameCount - 1);
}

void zoxMorvaneLaserManagerLocal::AddLasersForView(zoxMorvaneEffectView& view) {
	bool drew = false;
	for (zoxLinklist<zoxMorvaneLaser>* node = m_lasers.NextNode(); node != &m_lasers; node = node->NextNode()) {
		zoxMorvaneLaser& laser = *node->Owner();
		if (!laser.object.IsValid() || !laser.particle.IsValid() || laser.object->RemoveRequested()) {
			continue;
		}
		zoxMorvaneObject& owner = *laser.object;
		const zoxParticle& particle = *laser.particle;
		// The matrix interpolant decides for both values, so rotation and origin are either both
		// interpolated or both the object's own.
		const bool interpolated = owner.m_matrixInterpolant.IsRegistered();
		const zoxMatrix& m = interpolated ? owner.m_matrixInterpolant.GetValue() : owner.m_rotation;
		const zoxVec3 position = interpolated ? owner.m_originInterpolant.GetValue() : owner.m_vOrigin;
		const zoxVec3 t = particle.m_pInfo != nullptr ? particle.m_pInfo->translation : zoxVec3();
		// The particle's offset is turned by the object's rows and added to its origin: with no
		// rotation, an origin of (100, 0, 0) and an offset of (0, 16, 4) start the beam at (100,
		// 16, 4).
		const zoxVec3 start = position + m.GetRow(0) * t.x + m.GetRow(1) * t.y + m.GetRow(2) * t.z + m.GetTranslation();

		const int32_t frame = EngineFrame();
		if (laser.traceFrame != frame) {
			// The start can lie in another group than the object's origin, so the visibility test
			// and the trace use the group found for the start.
			const uint16_t group =
				zoxMorvaneGame::MoveGroup(position, start, static_cast<uint16_t>(owner.m_dwGroup));
			if (!view.SeesGroup(group)) {
				// Leaves traceFrame as it was, so another view in this frame can still trace the
				// beam.
				continue;
			}
			zoxMorvaneRayCast ray;
			const zoxVec3 forward = m.TransformPoint(zoxVec3::vecForward);
			ray.Trace(start, start + forward * TRACE_LENGTH, group, &owner, 0, nullptr);
			laser.end = ray.hitPoint;
			laser.traceFrame = frame;
		}

		const uint32_t frameCount = laser.sprite->sprites.Length();
		laser.frame = FrameFor(particle.m_life, particle.m_pInfo != nullptr ? particle.m_pInfo->frames : 0, frameCount);
		laserDraw_s draw;
		draw.start = start;
		draw.length = (laser.end - start).Unit();
		draw.texture = laser.sprite->texture;
		draw.matrix = m;
		// Without pictures the texture rectangle keeps the defaults of laserDraw_s.
		if (frameCount > 0) {
			const spriteInfo_t& rectangle = laser.sprite->sprites[laser.frame];
			draw.uLeft = rectangle.uLeft;
			draw.uRight = rectangle.uRight;
			draw.vTop = rectangle.vTop;
			draw.vBottom = rectangle.vBottom;
		}
		// The beam reaches this far to each side, so its full width equals the particle's
		// approximate radius: radius 8 gives 4 to each side.
		draw.halfWidth = particle.GetApproxRadius() * 0.5f;
		// The command holds its own values and reads nothing of the beam when it runs, so the beam
		// may be dropped in between.
		AppendCommand(view.OverlayCommands(), std::move(draw));
		drew = true;
	}
	// Only a beam changed the state; a view without one gets no overlay node.
	if (drew) {
		AppendCommand(view.OverlayCommands(), laserStateRestore_s());
	}
}

// Draws the beam as two crossed quads along the same axis, one spread along the matrix's right and
// one along its up, so that it keeps some width when one of them is seen edge on.
void laserDraw_s::operator()() const {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	if (!texture.IsValid() || zoxRHI::cState == nullptr || zoxRHI::cShaders == nullptr || batch == nullptr) {
		return;
	}
	zoxRHI::cShaders->SetDefaultShaders();
	texture->Bind();
	zoxRHI::cState->SetBlend(true);
	zoxRHI::cState->SetDepth(true);
	// Beams are hidden by nearer geometry but leave no depth themselves, so what is drawn later is
	// not cut off by them.
	zoxRHI::cState->SetDepthMask(0);
	const zoxVec3 right = matrix.TransformPoint(zoxVec3::vecRight);
	const zoxVec3 up = matrix.TransformPoint(zoxVec3::vecUp);
	const zoxVec3 along = matrix.TransformPoint(zoxVec3::vecForward) * length;
	const zoxColor colour(255, 255, 255, zoxMorvaneLaserManagerLocal::BEAM_ALPHA);
	const zoxVec3 sides[2] = {right * halfWidth, up * halfWidth};
	for (const zoxVec3& side : sides) {
		batch->AddVertex(start + side, uRight, vTop, colour);
		batch->AddVertex(start - side, uLeft, vTop, colour);
		batch->AddVertex(start + side + along, uRight, vBottom, colour);
		batch->AddVertex(start - side + along, uLeft, vBottom, colour);
	}
	// Vertices 0 to 3 are the quad along right and 4 to 7 the one along up. The two triangles of a
	// quad share the diagonal between its second and third vertex.
	batch->AddTriangle(0, 1, 2);
	batch->AddTriangle(1, 2, 3);
	batch->AddTriangle(4, 5, 6);
	batch->AddTriangle(5, 6, 7);
	batch->DrawElements();
}
