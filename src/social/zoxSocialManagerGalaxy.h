#pragma once
/*
  zoxSocialManagerGalaxy: the manager over the online service
  (zoxOnline::cApi). Every public operation that calls the service runs its
  Impl operation guarded (zoxGalaxyUtils::Guarded): an error is logged to
  "zoxGalaxy.log" and the neutral answer given.

  Start: the peer-to-peer transport is installed, the service started with
  the client id and secret, the authentication listener registered, the
  subsystems started (overlay listeners, the user-name cache, the lobby list, the lobby) and the
  sign-in asked for; only then is the manager initialised. Sign-in is
  asynchronous: its outcome is logged from the authentication callback in a
  later Update. Update does nothing while the manager is not initialised, so
  a service that never started is not asked (and its error not logged) on
  every frame.

  The client secret goes to the service's Init and nowhere else: it is never
  logged, shown nor kept.
*/
#include "social/zoxSocialManager.h"

#include <memory>

class zoxGalaxyAuthListener;
class zoxGalaxyOverlayStateListener;
class zoxGalaxyOverlayVisibilityListener;

class zoxSocialManagerGalaxy final : public zoxSocialManager {
public:
	constexpr zoxSocialManagerGalaxy() = default;
	~zoxSocialManagerGalaxy() override;

	bool Init() override;
	void Shutdown() override;
	void OpenProfile(uint64_t) override {}
	void Update() override;
	bool Initialized() override { return m_bInitialized; }
	bool InOverlay() override;
	bool OverlayNeedsPresent() override { return InOverlay(); }
	void InitSubSystems() override;
	void ShutdownSubSystems() override;
	void SignIn() override;

	// The texts the log gives for an authentication failure's reason and an
	// overlay state.
	static const char* AuthFailureText(int32_t reason);
	static const char* OverlayStateText(int32_t state);

private:
	bool ImplInit();
	void ImplShutdown();
	void ImplUpdate();
	bool ImplInOverlay();
	void ImplSignIn();

	bool m_bInitialized = false;
	std::unique_ptr<zoxGalaxyAuthListener> m_pAuth;
	std::unique_ptr<zoxGalaxyOverlayStateListener> m_pOverlayState;
	std::unique_ptr<zoxGalaxyOverlayVisibilityListener> m_pOverlayVisibility;
};
