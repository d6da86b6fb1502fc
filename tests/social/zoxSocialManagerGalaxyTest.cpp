// The online-services manager and sign-in over the real back ends and the
// scripted one: what reaches "zoxGalaxy.log", which names players get, and
// that no service error leaves the layer.
#include "FakePlatformApp.h"
#include "framework/zoxDelegate.h"
#include "online/zoxOnlineScripted.h"
#include "core/zoxCvarManager.h"
#include "social/online/zoxOnline.h"
#include "social/online/zoxOnlineOffline.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"
#include "support/WarningRecordingApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a log that was never written simply
// contains nothing.
std::string ReadLogText(const fs::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// An environment variable set (or unset) for one scope.
class scopedEnv_t {
public:
	// The old value is copied before the variable is changed, because the pointer from getenv may
	// not survive setenv. m_old stays without a value if the variable was unset, which keeps that
	// apart from one set to an empty text.
	scopedEnv_t(const char* name, const char* value) : m_name(name) {
		if (const char* old = std::getenv(name)) {
			m_old = old;
		}
		if (value) {
			setenv(name, value, 1);
		} else {
			unsetenv(name);
		}
	}
	// Puts back what was there, and unsets the variable if it did not exist before.
	~scopedEnv_t() {
		if (m_old) {
			setenv(m_name.c_str(), m_old->c_str(), 1);
		} else {
			unsetenv(m_name.c_str());
		}
	}

private:
	std::string m_name;
	std::optional<std::string> m_old;
};

// Each test runs in a folder of its own, which the log opens in, with the
// service it chooses; the manager is shut down and the log closed after.
class SocialManager : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxSocialXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_folder = pattern;
		m_previousFolder = fs::current_path();
		fs::current_path(m_folder);
		zoxGalaxyUtils::CloseLog();
		// The offline service keeps statistics in a file; pointing it into the test's folder keeps
		// a run away from the player's own.
		m_offline().SetStatsPath((m_folder / "onlinestats.txt").c_str());
	}
	void TearDown() override {
		// The manager goes down first, while the service it was started over is still current.
		// This also runs after tests that shut it down themselves, so a second Shutdown has to be
		// harmless.
		zoxSocial::cManager->Shutdown();
		zoxOnline::cApi = &zoxOnline::OfflineApi();
		// The offline service outlives the fixture, so its path into the folder is taken back
		// before the folder is removed.
		m_offline().SetStatsPath("");
		zoxGalaxyUtils::CloseLog();
		fs::current_path(m_previousFolder);
		std::error_code ignored;
		fs::remove_all(m_folder, ignored);
	}
	static zoxOnlineOffline& m_offline() { return static_cast<zoxOnlineOffline&>(zoxOnline::OfflineApi()); }
	// Reads the file anew at each call, while the log may still be open. The tests depend on a
	// logged line being in the file as soon as the call that wrote it returns.
	std::string Log() const { return ReadLogText(m_folder / "zoxGalaxy.log"); }
	bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
	// The service has to be chosen before Init, which starts whatever cApi points at.
	void Start(zoxOnline::IApi& api) {
		zoxOnline::cApi = &api;
		ASSERT_TRUE(zoxSocial::cManager->Init());
	}

	fs::path m_folder;
	fs::path m_previousFolder;
	// Outlives TearDown, which shuts the manager down over it.
	zoxOnlineScripted m_api;
};

// Holds the name that the test below puts into USERNAME; the two have to change together.
constexpr const char* kOfflineLine =
	"Online: signed in as 'Ada Lovelace' offline (no lobbies: games by address only)\n";

TEST_F(SocialManager, OfflineSignInIsLoggedAtTheNextUpdateAndNamesThePlayerFromUSERNAME) {
	scopedEnv_t user("USERNAME", "Ada Lovelace");
	Start(zoxOnline::OfflineApi());
	EXPECT_TRUE(zoxSocial::cManager->Initialized());
	EXPECT_FALSE(Logged(kOfflineLine)) << "sign-in completed outside Update";
	zoxSocial::cManager->Update();
	EXPECT_TRUE(Logged(kOfflineLine)) << Log();
	EXPECT_EQ(zoxSocial::cSignIn->ProfileName(0), "Ada Lovelace");
	// Offline there is no account, so the id is 0, yet the multiplayer check below still allows
	// play.
	EXPECT_EQ(zoxSocial::cSignIn->GetUserID(0), 0u);
	EXPECT_FALSE(zoxSocial::cManager->InOverlay());
	zoxStr reason;
	EXPECT_TRUE(zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true));
}

// A sign-in that went as it should is news, not a warning, and names the
// game's own online layer and how the player got on, never a vendor's.
TEST_F(SocialManager, ASignInIsReportedAsInformationSayingHowThePlayerIsOn) {
	struct case_s {
		const char* what;
		bool loggedOn;
		const char* line;
	};
	const case_s kCases[] = {
		{"offline", false, "Online: signed in as 'Ada' offline (no lobbies: games by address only)\n"},
		{"logged on", true, "Online: signed in as 'Remote' and logged on\n"},
	};
	for (const case_s& c : kCases) {
		SCOPED_TRACE(c.what);
		WarningRecordingApp app;
		zoxPlatformApp* const previous = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		// Each case starts its service with the log closed, so it is opened again for that
		// sign-in.
		zoxGalaxyUtils::CloseLog();
		scopedEnv_t user("USERNAME", "Ada");
		// The persona name differs from USERNAME, so the logged line shows which of the two was
		// used: "Ada" offline, "Remote" when logged on.
		zoxOnlineScripted scripted(5, "Remote");
		if (c.loggedOn) {
			Start(scripted);
		} else {
			Start(zoxOnline::OfflineApi());
		}
		zoxSocial::cManager->Update();
		// Shut down while the recorder is still in place and the scripted service still exists:
		// both are locals of this pass, and the lines of the shutdown are to be searched too.
		zoxSocial::cManager->Shutdown();
		zoxOnline::cApi = &zoxOnline::OfflineApi();
		zoxPlatform::cApp = previous;
		EXPECT_NE(app.printed.find(c.line), std::string::npos) << app.printed;
		EXPECT_TRUE(Logged(c.line)) << Log();
		EXPECT_EQ(app.warned.find("signed in"), std::string::npos) << "not a warning: " << app.warned;
		for (const std::string& text : {app.printed, app.warned, Log()}) {
			EXPECT_EQ(text.find("Galaxy"), std::string::npos) << text;
			EXPECT_EQ(text.find("GOG"), std::string::npos) << text;
		}
	}
}

TEST_F(SocialManager, ProfileNamesComeFromUSERNAMEOrTheAccountAndFitTwentyNineCharacters) {
	struct case_s {
		const char* username;  // null: unset
		int32_t slot;
		std::string expected;
	};
	// Without USERNAME (Linux sets none) the account's own name.
	const passwd* account = getpwuid(getuid());
	ASSERT_NE(account, nullptr);
	// Copied at once, because getpwuid answers from storage that a later call may overwrite.
	const std::string system = account->pw_name;
	// Slot 0 gets the bare name, at most 29 characters. Other slots add the number in angle
	// brackets and the whole may take 30: "<2>" leaves 27 characters of the name, "<12>" leaves
	// 26. The last name is 28 letters and a character of two bytes, 30 bytes together, so the
	// whole character goes and 28 remain.
	const case_s kCases[] = {
		{nullptr, 0, system},
		{"", 0, system},
		{nullptr, 3, system + "<3>"},
		{"Ada", 0, "Ada"},
		{"Ada", 2, "Ada<2>"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabc", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabc", 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZa<2>"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc"},
		// A two-digit slot takes one more character of the name.
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabc", 12, "ABCDEFGHIJKLMNOPQRSTUVWXYZ<12>"},
		// Cut before a character that would be split (28 + a 2-byte "é").
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZab\xC3\xA9", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZab"},
	};
	Start(zoxOnline::OfflineApi());
	for (const case_s& c : kCases) {
		// Set after the service has started: the name is looked up at each call, so one running
		// service does for all the rows.
		scopedEnv_t user("USERNAME", c.username);
		const zoxStr name = zoxSocial::cSignIn->ProfileName(c.slot);
		EXPECT_EQ(std::string(name.c_str()), c.expected) << (c.username ? c.username : "(unset)") << " slot " << c.slot;
		EXPECT_LE(name.Length(), c.slot == 0 ? 29 : 30);
	}
}

// The setting names the player (the program reads it after the service
// has started); emptied, the system user's name is the player's again.
TEST_F(SocialManager, ThePlayernameSettingNamesThePlayer) {
	scopedEnv_t user("USERNAME", "Ada");
	Start(zoxOnline::OfflineApi());
	zoxSocial::cManager->Update();
	zox::cCvars->Set("playername", "Grace");
	EXPECT_EQ(std::string(zoxSocial::cSignIn->ProfileName(0).c_str()), "Grace");
	EXPECT_EQ(std::string(zoxSocial::cSignIn->ProfileName(2).c_str()), "Grace<2>");
	// Asks the service itself, beside ProfileName, to show that the setting changes the name at
	// its source.
	char persona[32] = {};
	zoxOnline::cApi->Friends()->PersonaNameCopy(persona, sizeof(persona));
	EXPECT_STREQ(persona, "Grace") << "the name the service gives";
	// Besides testing the way back to USERNAME, this leaves no chosen name in the process-wide
	// settings for later tests.
	zox::cCvars->Set("playername", "");
	EXPECT_EQ(std::string(zoxSocial::cSignIn->ProfileName(0).c_str()), "Ada");
}

// The first name given that is not empty, cut as the service cuts names;
// "Player" when there is none.
TEST(OnlineLocalName, TheFirstNameGivenIsTheUsers) {
	// Null and empty entries are passed over alike, and the search stops at the first name with
	// text: in the third row "account" wins and "fromUSER" is not looked at.
	const struct {
		std::vector<const char*> names;
		const char* expected;
	} cases[] = {
		{{"Chosen", "User", "account"}, "Chosen"},
		{{"", "User", "account"}, "User"},
		{{nullptr, nullptr, "account", "fromUSER"}, "account"},
		{{nullptr, "", nullptr, "fromUSER", "fromLOGNAME"}, "fromUSER"},
		{{nullptr, nullptr, nullptr, nullptr, "fromLOGNAME"}, "fromLOGNAME"},
		{{nullptr, "", nullptr}, "Player"},
		{{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc"},
		{{"ABCDEFGHIJKLMNOPQRSTUVWXYZab\xC3\xA9"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZab"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(std::string(zoxOnlineOffline::FirstName(c.names.data(), c.names.size()).c_str()), c.expected)
			<< c.expected;
	}
}

TEST_F(SocialManager, LoggedOnThePersonaNameIsUsedAndCutAndStatisticsAreAskedFor) {
	scopedEnv_t user("USERNAME", "NotThisOne");
	zoxOnlineScripted& api = m_api;
	// An id with a bit above the lower 32, so that a cut to 32 bits anywhere on the way would show
	// in the comparison below.
	api.SetLocalId(0x0001000000000007ULL);
	api.SetPersonaName("ABCDEFGHIJKLMNOPQRSTUVWXYZabc");
	Start(api);
	zoxSocial::cManager->Update();
	EXPECT_TRUE(Logged("Online: signed in as 'ABCDEFGHIJKLMNOPQRSTUVWXYZabc' and logged on\n")) << Log();
	EXPECT_TRUE(api.Journaled("Stats.RequestUserStats 0"));
	// The persona name is 29 letters and fits slot 0 whole; with "<2>" added it has to give up two
	// of them.
	EXPECT_EQ(std::string(zoxSocial::cSignIn->ProfileName(2).c_str()), "ABCDEFGHIJKLMNOPQRSTUVWXYZa<2>");
	// The id belongs to the account, so slot 1 gets the same one.
	EXPECT_EQ(zoxSocial::cSignIn->GetUserID(1), 0x0001000000000007ULL);
	// Changed with no Update in between: ProfileName asks the service each time. The answer is cut
	// to 29 characters, which ends it after "from".
	api.SetPersonaName("An overlong persona name from the service");
	EXPECT_EQ(std::string(zoxSocial::cSignIn->ProfileName(0).c_str()), "An overlong persona name from");
}

TEST_F(SocialManager, TheSecretGoesToTheServiceAndNowhereElse) {
	zoxOnlineScripted& api = m_api;
	Start(api);
	zoxSocial::cManager->Update();
	const std::string& secret = api.SecretGiven();
	ASSERT_EQ(secret.size(), 64u);
	EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << "not 64 lower-case hex digits";
	EXPECT_EQ(Log().find(secret), std::string::npos);
	// The journal keeps the calls with their arguments, so the call that takes the secret must not
	// be written there with it.
	for (const std::string& line : api.Journal()) {
		EXPECT_EQ(line.find(secret), std::string::npos) << line;
	}
}

TEST_F(SocialManager, AServiceErrorIsLoggedAndTheOperationAnswersNeutrally) {
	struct case_s {
		const char* failing;
		int32_t type;
		const char* logged;
	};
	// Each row has an error type of its own, and with it a text of its own in the log, so no row
	// can pass on the line of another.
	const case_s kCases[] = {
		{"User.LoggedOn", zoxOnline::ERROR_UNAUTHORIZED, "(UnauthorizedAccessError): Unauthorized access\n"},
		{"Utils.OverlayState", zoxOnline::ERROR_INVALID_ARGUMENT, "(InvalidArgumentError): Invalid argument\n"},
		{"User.SignedIn", zoxOnline::ERROR_INVALID_STATE, "(InvalidStateError): Invalid state\n"},
		{"ProcessData", zoxOnline::ERROR_RUNTIME, "(RuntimeError): Runtime error\n"},
	};
	for (const case_s& c : kCases) {
		SCOPED_TRACE(c.failing);
		zoxGalaxyUtils::CloseLog();
		// No row expects this name. When the question about being logged on fails, the answer is
		// "Player", not the system user's name.
		scopedEnv_t user("USERNAME", "Local");
		zoxOnlineScripted api(5, "Remote");
		zoxOnline::IApi* const previous = zoxOnline::cApi;
		// The overlay is up and visible in each row, so a false answer can come only from the
		// failing call.
		api.SetOverlay(zoxOnline::OVERLAY_INITIALIZED, true);
		Start(api);
		// Armed after Start, so that Init succeeds and the error falls into the update and the
		// questions below.
		api.FailNext(c.failing, c.type, 1000);
		zoxSocial::cManager->Update();
		// Each answer is the neutral one where its call fails.
		EXPECT_EQ(zoxSocial::cSignIn->ProfileName(0), std::string(c.failing) == "User.LoggedOn" ? "Player" : "Remote");
		// The answer changes only in the row whose own call fails; an error in one operation must
		// not spoil the others.
		EXPECT_EQ(zoxSocial::cManager->InOverlay(), std::string(c.failing) != "Utils.OverlayState");
		zoxStr reason;
		const bool allowed = zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true);
		EXPECT_EQ(allowed, std::string(c.failing) != "User.SignedIn");
		EXPECT_TRUE(Logged("Online service exception caught at ")) << Log();
		EXPECT_TRUE(Logged(c.logged)) << Log();
		// The service is a local of this pass, so the manager has to let go of it before the pass
		// ends.
		zoxSocial::cManager->Shutdown();
		zoxOnline::cApi = previous;
	}
}

TEST_F(SocialManager, WithoutAServiceInitFailsIntoTheLogAndEveryAnswerIsNeutral) {
	scopedEnv_t user("USERNAME", "Solo");
	zoxOnline::cApi = &zoxOnline::NoneApi();
	// This service refuses to start, so Init is called directly: Start would assert that it
	// succeeds.
	EXPECT_FALSE(zoxSocial::cManager->Init());
	EXPECT_FALSE(zoxSocial::cManager->Initialized());
	// The player is told what failed and what to do, not where in the code.
	EXPECT_TRUE(Logged("Online: the online service did not start (no online service): ")) << Log();
	for (const char* value : {"ZOX_ONLINE to lan ", "lan:PORT", "broker:ADDRESS:PORT", "offline"}) {
		EXPECT_TRUE(Logged(value)) << value << " is not offered:\n" << Log();
	}
	// Unlike an error in a running service, whose log line gives the place in the code, a failed
	// start is worded for the player alone.
	for (const char* developers : {".cpp", "caught at", "RuntimeError", "Galaxy"}) {
		EXPECT_FALSE(Logged(developers)) << developers << " reached the player:\n" << Log();
	}
	// The whole text is kept and compared, so that any line at all from the update would show.
	const std::string afterInit = Log();
	zoxSocial::cManager->Update();
	EXPECT_EQ(Log(), afterInit) << "an update of a service that never started logged";
	// The name still comes from USERNAME, with no service behind it.
	EXPECT_EQ(zoxSocial::cSignIn->ProfileName(0), "Solo");
	EXPECT_EQ(zoxSocial::cSignIn->GetUserID(0), 0u);
	EXPECT_FALSE(zoxSocial::cManager->InOverlay());
	zoxStr reason;
	EXPECT_FALSE(zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true));
	EXPECT_EQ(reason, "User is not signed in.");
}

TEST_F(SocialManager, MultiplayerIsRefusedUntilTheUserIsSignedIn) {
	zoxOnlineScripted& api = m_api;
	api.SetSignedIn(false);
	Start(api);
	zoxStr reason;
	EXPECT_FALSE(zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true));
	EXPECT_EQ(reason, "User is not signed in.");
	// No Update follows: the check asks the service at each call, so the change counts at once.
	api.SetSignedIn(true);
	EXPECT_TRUE(zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true));
}

TEST_F(SocialManager, AuthenticationOutcomesAreLoggedWithTheirReasons) {
	struct case_s {
		int32_t reason;  // -1: lost
		const char* logged;
	};
	// Reason 8 lies beyond those with a text of their own and gets the same "Unknown error." as 4.
	// A lost sign-in comes through another listener call, which -1 stands for here.
	const case_s kCases[] = {
		{0, "Online: signing in failed: Undefined error.\n"},
		{1, "Online: signing in failed: The online service is not installed properly or fails to start.\n"},
		{2, "Online: signing in failed: The online service is not signed in properly.\n"},
		{3, "Online: signing in failed: Unable to communicate with backend services.\n"},
		{4, "Online: signing in failed: Unknown error.\n"},
		{5, "Online: signing in failed: Username, password or session token is invalid.\n"},
		{6, "Online: signing in failed: The online service has not been initialised.\n"},
		{7, "Online: signing in failed: Unable to communicate with external service.\n"},
		{8, "Online: signing in failed: Unknown error.\n"},
		{-1, "Warning: Online: the sign-in was lost\n"},
	};
	zoxOnlineScripted& api = m_api;
	Start(api);
	for (const case_s& c : kCases) {
		const int32_t reason = c.reason;
		// Only queued here; the calls run inside the one Update below. The reason is captured by
		// value, so each call keeps its own.
		api.Queue<zoxOnline::IAuthListener>([reason](zoxOnline::IAuthListener& l) {
			if (reason < 0) {
				l.OnAuthLost();
			} else {
				l.OnAuthFailure(reason);
			}
		});
	}
	zoxSocial::cManager->Update();
	for (const case_s& c : kCases) {
		EXPECT_TRUE(Logged(c.logged)) << c.reason << "\n" << Log();
	}
}

TEST_F(SocialManager, TheOverlayCountsOnlyWhenInitialisedAndVisibleAndItsChangesAreLogged) {
	struct case_s {
		int32_t state;
		bool visible;
		bool inOverlay;
		const char* stateText;
	};
	// Being visible is not enough: of the seven rows only the one both initialised and visible
	// counts. State 9 is outside the named ones and is logged as "Unknown".
	const case_s kCases[] = {
		{zoxOnline::OVERLAY_UNDEFINED, true, false, "Undefined"},
		{zoxOnline::OVERLAY_NOT_SUPPORTED, true, false, "Not Supported"},
		{zoxOnline::OVERLAY_DISABLED, true, false, "Disabled"},
		{zoxOnline::OVERLAY_FAILED, true, false, "Failed to Initialize"},
		{zoxOnline::OVERLAY_INITIALIZED, false, false, "Initialized"},
		{zoxOnline::OVERLAY_INITIALIZED, true, true, "Initialized"},
		{9, true, false, "Unknown"},
	};
	zoxOnlineScripted& api = m_api;
	Start(api);
	for (const case_s& c : kCases) {
		// Sets what the service answers when asked. InOverlay is checked before the notifications
		// are queued, so it rests on the answer and not on them; they are what gets logged.
		api.SetOverlay(c.state, c.visible);
		EXPECT_EQ(zoxSocial::cManager->InOverlay(), c.inOverlay) << c.state << " " << c.visible;
		EXPECT_EQ(zoxSocial::cManager->OverlayNeedsPresent(), c.inOverlay);
		const int32_t state = c.state;
		const bool visible = c.visible;
		api.Queue<zoxOnline::IOverlayInitializationStateChangeListener>(
			[state](zoxOnline::IOverlayInitializationStateChangeListener& l) { l.OnOverlayStateChanged(state); });
		api.Queue<zoxOnline::IOverlayVisibilityChangeListener>(
			[visible](zoxOnline::IOverlayVisibilityChangeListener& l) { l.OnOverlayVisibilityChanged(visible); });
		zoxSocial::cManager->Update();
		EXPECT_TRUE(Logged(std::string("Online overlay initialisation state changed to '") + c.stateText + "'\n"))
			<< Log();
		EXPECT_TRUE(Logged(std::string("Online overlay visibility changed to ") + (c.visible ? "1" : "0") + "\n"));
	}
}

// Receives the name event and keeps copies, since the id and the name arrive as references.
struct nameWatch_s {
	std::vector<std::pair<uint64_t, std::string>> seen;
	void OnName(uint64_t& id, zoxStr& name) { seen.emplace_back(id, name.c_str()); }
};

TEST_F(SocialManager, APersonaNameChangeReachesThePlayersOnlyWhenTheNameChanged) {
	zoxOnlineScripted& api = m_api;
	api.SetFriendName(42, "First name");
	Start(api);
	nameWatch_s watch;
	zoxSocialManager::Delegate().Register(zoxSocialEvents::OnUserNameUpdate, &watch, &nameWatch_s::OnName);
	// The first question fetches the name from the service, logs it and caches it; the steps below
	// depend on that.
	EXPECT_EQ(zoxGalaxyUser::GetRemoteUserName(42), "First name");
	EXPECT_TRUE(Logged("Remote user 42 name retrieved as 'First name'\n")) << Log();
	api.SetFriendName(42, "A new name longer than twenty-nine characters");
	// Mask without the name bit: nothing, and the cached name stays.
	api.Queue<zoxOnline::IPersonaDataChangedListener>(
		[](zoxOnline::IPersonaDataChangedListener& l) { l.OnPersonaDataChanged(42, 0x2); });
	zoxSocial::cManager->Update();
	EXPECT_TRUE(watch.seen.empty());
	EXPECT_EQ(zoxGalaxyUser::GetRemoteUserName(42), "First name");
	// The mask 0x3 contains the name bit 0x1, which 0x2 lacks. The name is now fetched again and
	// handed on.
	api.Queue<zoxOnline::IPersonaDataChangedListener>(
		[](zoxOnline::IPersonaDataChangedListener& l) { l.OnPersonaDataChanged(42, 0x3); });
	zoxSocial::cManager->Update();
	// Unregistered before the ASSERT, which may leave the test: the delegate lasts beyond it,
	// while watch is a local.
	zoxSocialManager::Delegate().UnregisterDelegate(zoxSocialEvents::OnUserNameUpdate, &watch);
	// Exactly one event: neither the first fetch nor the change without the name bit sent any.
	ASSERT_EQ(watch.seen.size(), 1u);
	EXPECT_EQ(watch.seen[0].first, 42u);
	// Listeners get the name already cut to 29 characters.
	EXPECT_EQ(watch.seen[0].second, "A new name longer than twenty");
}

TEST_F(SocialManager, TheLocalNameIsCachedOnlyOnceTheLocalIdIsKnown) {
	zoxOnlineScripted& api = m_api;
	// An id of 0 means not known yet. As long as it is 0 each question goes to the service, so the
	// new persona name shows at once.
	api.SetLocalId(0);
	api.SetPersonaName("Before");
	Start(api);
	EXPECT_EQ(zoxGalaxyUser::GetLocalUserName(), "Before");
	EXPECT_TRUE(Logged("Local user name set to 'Before'\n")) << Log();
	api.SetPersonaName("Unknown id, asked again");
	EXPECT_EQ(zoxGalaxyUser::GetLocalUserName(), "Unknown id, asked again");
	// With a real id the next question keeps the name it gets. The later id 5 and "Renamed later"
	// must therefore change nothing.
	api.SetLocalId(99);
	EXPECT_EQ(zoxGalaxyUser::GetLocalUserName(), "Unknown id, asked again");
	api.SetLocalId(5);
	api.SetPersonaName("Renamed later");
	EXPECT_EQ(zoxGalaxyUser::GetLocalUserID(), 99u) << "the first id read is kept";
	EXPECT_EQ(zoxGalaxyUser::GetLocalUserName(), "Unknown id, asked again") << "the cached name was not used";
}

// The installer is a lambda without captures, so it reaches the service and reports its finding
// through these two globals.
zoxOnlineScripted* g_installWatched = nullptr;
size_t g_journalAtInstall = 0;

TEST_F(SocialManager, ThePeerTransportIsInstalledBeforeTheServiceStarts) {
	g_installWatched = &m_api;
	// A value no journal reaches, standing for "did not run". Only an installer that ran before
	// the first journaled call leaves 0.
	g_journalAtInstall = SIZE_MAX;
	zoxSocialManager::SetPeerTransportInstaller([] { g_journalAtInstall = g_installWatched->Journal().size(); });
	Start(m_api);
	// Taken out before the checks, so that no later Init runs this installer.
	zoxSocialManager::SetPeerTransportInstaller(nullptr);
	EXPECT_EQ(g_journalAtInstall, 0u) << "the installer did not run, or ran after the service was called";
	ASSERT_FALSE(m_api.Journal().empty());
	// Searching backwards from position 0 can match only at the start, so this asks whether the
	// first line begins with "Init ".
	EXPECT_EQ(m_api.Journal().front().rfind("Init ", 0), 0u) << m_api.Journal().front();
}

TEST_F(SocialManager, ShutdownTakesEveryListenerOffTheService) {
	zoxOnlineScripted& api = m_api;
	Start(api);
	// Exactly one of each: a listener registered twice would hear everything twice. The two lobby
	// types show that the manager's Init brings up the lobby list as well.
	for (zoxOnline::listenerType_e type : {zoxOnline::AUTH, zoxOnline::PERSONA_DATA_CHANGED,
			 zoxOnline::OVERLAY_INITIALIZATION_STATE_CHANGE, zoxOnline::OVERLAY_VISIBILITY_CHANGE,
			 zoxOnline::LOBBY_LIST, zoxOnline::LOBBY_DATA}) {
		EXPECT_EQ(api.ListenerCount(type), 1) << type;
	}
	zoxSocial::cManager->Shutdown();
	// A listener left behind would be called by the service after its owner had shut down.
	for (zoxOnline::listenerType_e type : {zoxOnline::AUTH, zoxOnline::PERSONA_DATA_CHANGED,
			 zoxOnline::OVERLAY_INITIALIZATION_STATE_CHANGE, zoxOnline::OVERLAY_VISIBILITY_CHANGE,
			 zoxOnline::LOBBY_LIST, zoxOnline::LOBBY_DATA}) {
		EXPECT_EQ(api.ListenerCount(type), 0) << type;
	}
	EXPECT_FALSE(zoxSocial::cManager->Initialized());
	EXPECT_TRUE(api.Journaled("Shutdown"));
}

TEST_F(SocialManager, TheLogFallsBackToTMPDIRWhenTheWorkingFolderRefusesIt) {
	// A working folder that no longer exists refuses every file, whoever runs.
	const fs::path gone = m_folder / "gone";
	fs::create_directory(gone);
	fs::current_path(gone);
	fs::remove(gone);
	const fs::path temporary = m_folder / "tmp";
	fs::create_directory(temporary);
	scopedEnv_t tmpdir("TMPDIR", temporary.c_str());
	// SetUp closed the log, so this first write is what opens it and has to find the way to
	// TMPDIR.
	zoxGalaxyUtils::Log("fallback %d\n", 1);
	EXPECT_EQ(std::string(zoxGalaxyUtils::LogPath().c_str()), (temporary / "zoxGalaxy.log").string());
	EXPECT_EQ(ReadLogText(temporary / "zoxGalaxy.log"), "fallback 1\n");
	// Back to a folder that exists before the clean-up begins.
	fs::current_path(m_folder);
}

TEST_F(SocialManager, AGuardedOperationLogsWhereItWasCalledFrom) {
	// Each __LINE__ + 1 must stand directly above the call it describes. Anything put between the
	// two, even a comment, moves the call down and the expected line no longer fits.
	zoxGalaxyUtils::CloseLog();
	// The site is the caller's line, not the guard's own.
	const int32_t line = __LINE__ + 1;
	const int32_t answer = zoxGalaxyUtils::Guarded(7, []() -> int32_t { throw zoxOnline::Error{}; });
	// The guard's first argument is the answer given when the operation throws.
	EXPECT_EQ(answer, 7);
	EXPECT_TRUE(Logged(std::string(__FILE__) + ":" + std::to_string(line) + " (")) << Log();
	// An int is thrown here instead of a service error, so the log uses the wording for unknown
	// exceptions, without an error type.
	const int32_t otherLine = __LINE__ + 1;
	zoxGalaxyUtils::GuardedVoid([] { throw 1; });
	EXPECT_TRUE(Logged(std::string("Unknown exception caught at ") + __FILE__ + ":" + std::to_string(otherLine) + "\n"))
		<< Log();
}

TEST(GalaxyUtils, FallbackLogPathAddsOneSeparatorOnlyWhenMissing) {
	struct case_s {
		const char* folder;
		const char* expected;
	};
	// A trailing slash counts as a separator at all times, a trailing backslash only if the folder
	// has no slash in it. The separator added is a slash, even after "C:\\Temp".
	const case_s kCases[] = {
		{nullptr, ""},
		{"", ""},
		{"/tmp/x", "/tmp/x/zoxGalaxy.log"},
		{"/tmp/x/", "/tmp/x/zoxGalaxy.log"},
		{"C:\\Temp\\", "C:\\Temp\\zoxGalaxy.log"},
		{"C:\\Temp", "C:\\Temp/zoxGalaxy.log"},
		// With a slash in it, a trailing backslash is part of a name.
		{"/a/b\\", "/a/b\\/zoxGalaxy.log"},
	};
	for (const case_s& c : kCases) {
		EXPECT_EQ(zoxGalaxyUtils::FallbackLogPath(c.folder), c.expected) << (c.folder ? c.folder : "(null)");
	}
}

TEST(GalaxyUtils, IdTextsReadOnlyWholeDecimalNumbersThatFitSixtyFourBits) {
	struct case_s {
		const char* text;
		uint64_t id;
	};
	// The third row is the largest 64-bit number and the fourth is one more, which gives 0 instead
	// of wrapping or stopping at the maximum. Signs, spaces and trailing letters spoil the whole
	// text. As 0 is also the reading of "0", a caller cannot tell that from a bad text.
	const case_s kCases[] = {
		{"0", 0},
		{"42", 42},
		{"18446744073709551615", UINT64_MAX},
		{"18446744073709551616", 0},
		{"99999999999999999999", 0},
		{"", 0},
		{"12a", 0},
		{"-1", 0},
		{" 7", 0},
	};
	for (const case_s& c : kCases) {
		EXPECT_EQ(zoxGalaxyUtils::StringToGalaxyID(zoxStr(c.text)), c.id) << '"' << c.text << '"';
	}
	// The way back, at the full length of twenty digits, which the text's buffer has to hold.
	EXPECT_STREQ(zoxGalaxyUtils::GalaxyIDToString(UINT64_MAX), "18446744073709551615");
}

}
