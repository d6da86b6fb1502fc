/*
 * Starts, runs and stops the online service, and logs what it reports about sign-in and the
 * overlay. ImplInit starts the service, registers the listeners, starts the subsystems and asks
 * for the sign-in; Update then delivers the callbacks, and ImplShutdown stops the subsystems, the
 * authentication listener and the service, in that order. m_bInitialized joins these steps: it is
 * set at the end of a successful start, and Update does nothing without it. The service is given
 * plain pointers to listeners this class owns, so each has to be unregistered before it is
 * destroyed.
 */
#include "social/zoxSocialManagerGalaxy.h"

#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyRichPresence.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialAchievements.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialLobbyMgr.h"

// The client's credentials are build settings (src/CMakeLists.txt).
#ifndef ZOX_ONLINE_CLIENT_ID
#error "ZOX_ONLINE_CLIENT_ID is set by the build"
#endif
#ifndef ZOX_ONLINE_CLIENT_SECRET
#error "ZOX_ONLINE_CLIENT_SECRET is set by the build"
#endif

class zoxGalaxyAuthListener final : public zoxOnline::IAuthListener {
public:
	void OnAuthSuccess() override {
		// Has its own guard, so an error in here does not cut short the ProcessData call that
		// delivers the callback.
		zoxGalaxyUtils::GuardedVoid([] {
			zoxOnline::IUser* user = zoxOnline::cApi->User();
			if (!user) {
				return;
			}
			zoxOnline::IFriends* friends = zoxOnline::cApi->Friends();
			// Without a friends interface the name is empty, and the log line below leaves it out.
			const zoxStr name = friends ? zoxGalaxyUser::CutName(friends->PersonaName().c_str()) : zoxStr();
			const zoxStr how = zoxGalaxyUtils::SignedInHow(*zoxOnline::cApi);
			if (name.IsEmpty()) {
				zoxGalaxyUtils::Inform("Online: signed in %s\n", how.c_str());
			} else {
				zoxGalaxyUtils::Inform("Online: signed in as '%s' %s\n", name.c_str(), how.c_str());
			}
			// Asked separately: a successful authentication alone does not lead to the stats
			// request.
			if (user->SignedIn()) {
				if (zoxOnline::IStats* stats = zoxOnline::cApi->Stats()) {
					stats->RequestUserStats(0);
				}
			}
		});
	}
	// Only logs. Nothing here tries again, but the manager stays initialised, so the outcome of a
	// later SignIn can still arrive.
	void OnAuthFailure(int32_t reason) override {
		zoxGalaxyUtils::Log("Online: signing in failed: %s\n",
			zoxSocialManagerGalaxy::AuthFailureText(reason));
	}
	void OnAuthLost() override { zoxGalaxyUtils::Log("Warning: Online: the sign-in was lost\n"); }
};

class zoxGalaxyOverlayStateListener final : public zoxOnline::IOverlayInitializationStateChangeListener {
public:
	void OnOverlayStateChanged(int32_t state) override {
		zoxGalaxyUtils::Inform("Online overlay initialisation state changed to '%s'\n",
			zoxSocialManagerGalaxy::OverlayStateText(state));
	}
};

// Only logs the change; ImplInOverlay asks the service for the visibility itself and keeps no copy
// from here.
class zoxGalaxyOverlayVisibilityListener final : public zoxOnline::IOverlayVisibilityChangeListener {
public:
	void OnOverlayVisibilityChanged(bool visible) override {
		zoxGalaxyUtils::Inform("Online overlay visibility changed to %d\n", visible ? 1 : 0);
	}
};

// Defined here because the header only declares the listener classes, and unique_ptr needs the
// complete types to delete them.
zoxSocialManagerGalaxy::~zoxSocialManagerGalaxy() = default;

// Answers a string literal, never null, so the caller can log it directly and frees nothing. A
// reason without a case, such as 4, gives "Unknown error."
const char* zoxSocialManagerGalaxy::AuthFailureText(int32_t reason) {
	switch (reason) {
	case 0:
		return "Undefined error.";
	case 1:
		return "The online service is not installed properly or fails to start.";
	case 2:
		return "The online service is not signed in properly.";
	case 3:
		return "Unable to communicate with backend services.";
	case 5:
		return "Username, password or session token is invalid.";
	case 6:
		return "The online service has not been initialised.";
	case 7:
		return "Unable to communicate with external service.";
	default:
		return "Unknown error.";
	}
}

const char* zoxSocialManagerGalaxy::OverlayStateText(int32_t state) {
	switch (state) {
	case zoxOnline::OVERLAY_UNDEFINED:
		return "Undefined";
	case zoxOnline::OVERLAY_NOT_SUPPORTED:
		return "Not Supported";
	case zoxOnline::OVERLAY_DISABLED:
		return "Disabled";
	case zoxOnline::OVERLAY_FAILED:
		return "Failed to Initialize";
	case zoxOnline::OVERLAY_INITIALIZED:
		return "Initialized";
	default:
		return "Unknown";
	}
}

// The installer runs at every call, even when the service is already started, since only ImplInit
// tests for that. It is null until SetPeerTransportInstaller is called.
bool zoxSocialManagerGalaxy::Init() {
	if (s_installPeerTransport) {
		s_installPeerTransport();
	}
	return ImplInit();
}

bool zoxSocialManagerGalaxy::ImplInit() {
	if (m_bInitialized) {
		return true;
	}
	return zoxGalaxyUtils::Guarded(false, [this] {
		zoxOnline::InitOptions options;
		options.clientId = ZOX_ONLINE_CLIENT_ID;
		options.clientSecret = ZOX_ONLINE_CLIENT_SECRET;
		options.configPath = ".";
		options.storagePath = ".";
		// Catches only the service's own error at the start, to log a text for the player; errors
		// of the later steps go to the surrounding guard.
		try {
			zoxOnline::cApi->Init(options);
		} catch (const zoxOnline::Error& error) {
			// Read by the player, not a developer: what failed and what to do.
			zoxGalaxyUtils::Log("%s", zoxGalaxyUtils::StartFailureText(error).c_str());
			return false;
		}
		// Registered before SignIn is called, so the outcome has a listener. The null test matters
		// when an earlier start failed after this point: the listener is still there and must not
		// be registered twice.
		if (!m_pAuth) {
			m_pAuth = std::make_unique<zoxGalaxyAuthListener>();
			zoxOnline::cApi->Registrar().Register(zoxOnline::AUTH, m_pAuth.get());
		}
		InitSubSystems();
		zoxOnline::IUser* user = zoxOnline::cApi->User();
		if (user) {
			user->SignIn();
		}
		// Set last, so an error in a step above leaves the manager uninitialised and Update idle.
		m_bInitialized = true;
		return true;
	});
}

// Has no guard of its own: an error here reaches the caller, and in ImplInit it makes the whole
// start fail. Listeners that already exist are skipped, so it can run again after such a failure.
void zoxSocialManagerGalaxy::InitSubSystems() {
	if (!m_pOverlayState) {
		m_pOverlayState = std::make_unique<zoxGalaxyOverlayStateListener>();
		zoxOnline::cApi->Registrar().Register(zoxOnline::OVERLAY_INITIALIZATION_STATE_CHANGE, m_pOverlayState.get());
	}
	if (!m_pOverlayVisibility) {
		m_pOverlayVisibility = std::make_unique<zoxGalaxyOverlayVisibilityListener>();
		zoxOnline::cApi->Registrar().Register(zoxOnline::OVERLAY_VISIBILITY_CHANGE, m_pOverlayVisibility.get());
	}
	zoxGalaxyUser::InitUser();
	// Answers the game's presence events from here on.
	zoxGalaxyRichPresence::Instance();
	if (zoxSocialLobbyMgr::cManager) {
		zoxSocialLobbyMgr::cManager->Init();
	}
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->Init();
	}
}

// Stops the lobby before the lobby list, the reverse of InitSubSystems.
void zoxSocialManagerGalaxy::ShutdownSubSystems() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->Shutdown();
	}
	if (zoxSocialLobbyMgr::cManager) {
		zoxSocialLobbyMgr::cManager->Shutdown();
	}
	zoxGalaxyUser::ShutdownUser();
	// Each listener is taken off the service before it is destroyed, so none
	// is called after.
	if (m_pOverlayState) {
		zoxGalaxyUtils::GuardedVoid([this] {
			zoxOnline::cApi->Registrar().Unregister(zoxOnline::OVERLAY_INITIALIZATION_STATE_CHANGE,
				m_pOverlayState.get());
		});
		// Outside the guard, so the listener is destroyed even when unregistering it raised an
		// error.
		m_pOverlayState.reset();
	}
	if (m_pOverlayVisibility) {
		zoxGalaxyUtils::GuardedVoid([this] {
			zoxOnline::cApi->Registrar().Unregister(zoxOnline::OVERLAY_VISIBILITY_CHANGE, m_pOverlayVisibility.get());
		});
		m_pOverlayVisibility.reset();
	}
	if (zoxSocial::cAchievements) {
		zoxSocial::cAchievements->Shutdown();
	}
}

void zoxSocialManagerGalaxy::Shutdown() {
	ImplShutdown();
}

// Does not test m_bInitialized, so it also clears what a start that failed halfway left behind.
// The subsystems go first because they unregister their listeners from the service, which must
// still be running then.
void zoxSocialManagerGalaxy::ImplShutdown() {
	ShutdownSubSystems();
	if (m_pAuth) {
		zoxGalaxyUtils::GuardedVoid(
			[this] { zoxOnline::cApi->Registrar().Unregister(zoxOnline::AUTH, m_pAuth.get()); });
		m_pAuth.reset();
	}
	zoxGalaxyUtils::GuardedVoid([] { zoxOnline::cApi->Shutdown(); });
	// From here Update does nothing and ImplInit would start the service anew.
	m_bInitialized = false;
}

void zoxSocialManagerGalaxy::Update() {
	if (m_bInitialized) {
		ImplUpdate();
	}
}

void zoxSocialManagerGalaxy::ImplUpdate() {
	// The listeners run inside this call. An error ends this step only; the next Update calls the
	// service again.
	zoxGalaxyUtils::GuardedVoid([] { zoxOnline::cApi->ProcessData(); });
}

bool zoxSocialManagerGalaxy::InOverlay() {
	return ImplInOverlay();
}

bool zoxSocialManagerGalaxy::ImplInOverlay() {
	return zoxGalaxyUtils::Guarded(false, [] {
		zoxOnline::IUtils* utils = zoxOnline::cApi->Utils();
		// The order matters: a missing interface answers false, and visibility is asked for only
		// once the overlay is initialised.
		return utils && utils->OverlayState() == zoxOnline::OVERLAY_INITIALIZED && utils->OverlayVisible();
	});
}

void zoxSocialManagerGalaxy::SignIn() {
	ImplSignIn();
}

// Makes the same request as ImplInit and returns without an outcome, which zoxGalaxyAuthListener
// logs later.
void zoxSocialManagerGalaxy::ImplSignIn() {
	zoxGalaxyUtils::GuardedVoid([] {
		if (zoxOnline::IUser* user = zoxOnline::cApi->User()) {
			user->SignIn();
		}
	});
}

namespace {
// Constant-initialised: code that runs at static start-up may already set
// the flags.
constinit zoxSocialManagerGalaxy socialManagerLocal;
}

// A constant address, so the pointer is already set when static constructors run.
zoxSocialManager* zoxSocial::cManager = &socialManagerLocal;
