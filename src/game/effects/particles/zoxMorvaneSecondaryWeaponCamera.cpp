// The missile camera: taking and letting go of its projectile, and its inset.
#include "game/effects/particles/zoxMorvaneSecondaryWeaponCamera.h"

#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"

// The session holds it by pointer; this part knows its type.
void sessionDeleter_s::operator()(particlesSession_s* part) const {
	delete part;
}

particlesSession_s& ParticlesSession() {
	auto& part = zoxGame::Session().particlesPart;
	if (!part.IsValid()) {
		part.Reset(new particlesSession_s());
	}
	return *part;
}

zoxMorvaneSecondaryWeaponCamera::~zoxMorvaneSecondaryWeaponCamera() {
	particle = nullptr;
}

// The tests come before the first write, so a refused call leaves the caller's inset as it was.
bool zoxMorvaneSecondaryWeaponCamera::Inset(cameraInset_s& inset) const {
	const zoxParticle* p = particle.Get();
	if (!p || p->RemoveRequested()) {
		return false;
	}
	inset.group = p->m_group;
	inset.rect = PlayerInsetRect();
	// A copy is worked on: the camera's own view stays as SetToSecondaryWeaponParticle left it.
	inset.view = view;
	zoxRenderView& out = inset.view;
	out.m_vOrigin = p->GetDrawOrigin();
	// Looking along the missile, then turned by its own angles: roll last.
	zoxQuat q = zoxMatrix(p->GetDrawDirection(), zoxVec3(0.0f, 0.0f, 1.0f)).ToQuat();
	const zoxVec3 angles = p->GetDrawRotation();
	const auto turn = [&q](float angle, int axis) {
		const zoxQuat r = zoxMatrix(angle, axis).ToQuat();
		// The Hamilton product r q: this engine's operator* takes its left side first.
		q = q * r;
	};
	// Turns about different axes do not commute, so the order z, y, x is part of the result. A z
	// angle of 0 still turns the view by PI.
	turn(angles.z + zoxAngle::PI, 2);
	turn(angles.y, 1);
	turn(angles.x, 0);
	out.m_qRotation = q;
	if (p->m_pInfo && p->m_pInfo->bSineMoveModelOnly) {
		out.m_vOrigin += p->GetSineOffset();
	}
	out.SetWidthHeight(static_cast<float>(inset.rect.width), static_cast<float>(inset.rect.height));
	out.SetupMatrices();
	out.MakeClipPlanes();
	// Comes last, so that the previous state equals the finished current one and the inset shows
	// no motion between the two.
	out.m_previous = out.m_current;
	return true;
}

// Leaves the level's camera slot alone, unlike ParticleRemoved: the slot is the business of the
// camera that takes over.
void zoxMorvaneSecondaryWeaponCamera::Superseded() {
	particle = nullptr;
}

// All refusals come before the first change, so a missile that does not qualify leaves the one now
// followed in place. A later missile that does qualify replaces it, since the slot may already
// hold this camera.
void zoxMorvaneSecondaryWeaponCamera::SetToSecondaryWeaponParticle(zoxParticle* p) {
	if (!p || p->RemoveRequested() || !p->m_owner.IsValid() || !p->m_owner->InstanceOf(zoxMorvaneBike::info)) {
		return;
	}
	const int32_t rider = static_cast<zoxMorvaneBike*>(p->m_owner.Get())->RiderId();
	if (rider < 0 || !zoxGame::cLocal || !zoxGame::cLocal->IsClientPlayerID(rider)) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || (level->m_pActiveRemoteCamera && level->m_pActiveRemoteCamera != this)) {
		return;
	}
	group = p->m_group;
	position = p->m_vOrigin;
	bEnabled = false;
	index = -1;
	if (particle.Get() != p) {
		particle = p;
	}
	view.m_vOrigin = position;
	SetViewDefaults();
	if (p->m_pInfo && p->m_pInfo->bSineMoveModelOnly) {
		position += p->GetSineOffset();
	}
	FinishView();
	level->m_pActiveRemoteCamera = this;
}

void zoxMorvaneSecondaryWeaponCamera::ParticleRemoved(zoxParticle* p) {
	if (!p || particle.Get() != p) {
		return;
	}
	particle = nullptr;
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The slot is emptied only while it still holds this camera; a remote camera that has taken it
	// since keeps it.
	if (level && level->m_pActiveRemoteCamera == this) {
		level->m_pActiveRemoteCamera = nullptr;
	}
}
