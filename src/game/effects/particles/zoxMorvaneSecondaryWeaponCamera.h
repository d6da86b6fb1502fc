#pragma once
/*
  The missile camera: follows a local player's secondary-weapon projectile
  from its spawn until the projectile goes. It takes the level's slot of
  the camera in use (zoxMorvaneLevel::m_pActiveRemoteCamera) unless a
  remote camera holds it; a remote camera switched on over it lets the
  projectile go. The level sees it only as a zoxMorvaneCamera.

  Threads: game thread.
*/
#include "framework/zoxRefCountPtr.h"
#include "game/level/zoxMorvaneLevelCameras.h"

class zoxParticle;

class zoxMorvaneSecondaryWeaponCamera : public zoxMorvaneCamera {
public:
	~zoxMorvaneSecondaryWeaponCamera() override;

	// Nothing while it follows no particle or its particle is going.
	bool Inset(cameraInset_s& inset) const override;
	// The followed particle is let go.
	void Superseded() override;
	// Follows p when p is a live missile of a local player's bike and no
	// remote camera is in use; the missile camera then is in use.
	void SetToSecondaryWeaponParticle(zoxParticle* p);
	// The particle system removes p: when it is the one followed the
	// reference goes, and the inset with it when this camera was in use.
	void ParticleRemoved(zoxParticle* p);

	zoxRefCountPtr<zoxParticle> particle;
};

// The particles' part of the session (gameSession_s::particlesPart): the
// missile camera.
struct particlesSession_s {
	zoxMorvaneSecondaryWeaponCamera missileCamera;
};

// The installed instance's particles part, made on first use (the game's
// start-up makes it on the main thread, before the game thread runs).
particlesSession_s& ParticlesSession();
