#pragma once
/*
  zoxOnline: the online service the social layer (sign-in, lobbies, lobby
  list, achievements, presence) and the peer-to-peer datagram transport are
  written against, reached through zoxOnline::cApi. Only the calls those
  services make exist here. Back ends: the local network (the default:
  lobbies hosted by the game itself and found by broadcast,
  zoxOnlineLan.h), offline (one local user, signed in but not logged on,
  statistics in a user-folder file, no lobbies and no peer-to-peer), none
  (Init fails, every accessor answers null), the lobby broker
  (zoxOnlineBroker.h) and, for tests, a scripted one (tests/support/online).
  ZOX_ONLINE chooses at start-up ("lan", "lan:PORT", "offline", "none",
  "broker:ADDRESS:PORT"); see SelectFromEnvironment.

  Contract every back end keeps:
  - Callbacks run only inside ProcessData, on its caller's thread, never from
    inside another call. Events are delivered first in, first out; events
    caused by calls made during a pass come in the next pass, so a pass ends.
  - A listener registered or unregistered inside a callback takes effect from
    the next event.
  - Getters answer from state that changes only inside ProcessData.
  - Packets keep each sender's order and are best-effort datagrams; no
    packet above MAX_PACKET_SIZE is ever reported.
  - Errors are thrown as zoxOnline::Error, never anything else. Callers catch
    them (and everything else) and answer a neutral value.
  - Accessors answer null when the service lacks that interface (or is absent):
    the caller then skips the call.
  - Ids are unsigned 64-bit; 0 means none, or the local user where a call
    takes a user.
  - The client secret given to Init is neither logged, shown, sent nor
    stored by any back end.

  Threads: one thread at a time. ProcessData on the main thread at the top of
  every frame-loop pass; ReadPacket and PacketAvailable may come from the
  game thread while the main thread is elsewhere (the engine's handover keeps
  them apart).
*/
#include "framework/zoxStr.h"

#include <cstdint>

namespace zoxOnline {

// A user's or a lobby's id; 0 none (or the local user where a call takes one).
using onlineId_t = uint64_t;

// What the service throws. type: 0 unauthorised access, 1 invalid argument,
// 2 invalid state, 3 runtime error.
struct Error {
	int32_t type = 3;
	zoxStr name;
	zoxStr text;
};
inline constexpr int32_t ERROR_UNAUTHORIZED = 0;
inline constexpr int32_t ERROR_INVALID_ARGUMENT = 1;
inline constexpr int32_t ERROR_INVALID_STATE = 2;
inline constexpr int32_t ERROR_RUNTIME = 3;

// Persona names are copied into buffers of this size (29 characters and the
// terminator); lobby and member data into ones of LOBBY_DATA_CAPACITY.
inline constexpr uint32_t PERSONA_NAME_CAPACITY = 30;
inline constexpr uint32_t LOBBY_DATA_CAPACITY = 256;
// Larger packets are never reported by PacketAvailable or ReadPacket.
inline constexpr uint32_t MAX_PACKET_SIZE = 65536;
// Overlay states (IUtils::OverlayState).
inline constexpr int32_t OVERLAY_UNDEFINED = 0;
inline constexpr int32_t OVERLAY_NOT_SUPPORTED = 1;
inline constexpr int32_t OVERLAY_DISABLED = 2;
inline constexpr int32_t OVERLAY_FAILED = 3;
inline constexpr int32_t OVERLAY_INITIALIZED = 4;
// Lobby types: 0 invite-only, 1 friends, 2 public, 3 joinable by id but unlisted.
inline constexpr int32_t LOBBY_PRIVATE = 0;
inline constexpr int32_t LOBBY_FRIENDS = 1;
inline constexpr int32_t LOBBY_PUBLIC = 2;
inline constexpr int32_t LOBBY_INVISIBLE = 3;
// Lobby entry results: 0 entered, 1 no such lobby, 2 full, 3 failed.
inline constexpr int32_t LOBBY_ENTER_SUCCESS = 0;
inline constexpr int32_t LOBBY_ENTER_DOES_NOT_EXIST = 1;
inline constexpr int32_t LOBBY_ENTER_FULL = 2;
inline constexpr int32_t LOBBY_ENTER_ERROR = 3;
// Persona change mask bit: the name changed.
inline constexpr uint32_t PERSONA_CHANGE_NAME = 0x1;
// The one send type the game uses: reliable-ordered is left to the game's own
// channel, so packets go as unreliable datagrams.
inline constexpr int32_t SEND_UNRELIABLE = 2;

// Listener types, numbered as the service numbers them.
enum listenerType_e : int32_t {
	LOBBY_LIST = 0,
	LOBBY_CREATED = 1,
	LOBBY_ENTERED = 2,
	LOBBY_LEFT = 3,
	LOBBY_DATA = 4,
	LOBBY_MEMBER_STATE = 5,
	AUTH = 7,
	USER_STATS_AND_ACHIEVEMENTS_RETRIEVE = 12,
	STATS_AND_ACHIEVEMENTS_STORE = 13,
	ACHIEVEMENT_CHANGE = 14,
	PERSONA_DATA_CHANGED = 18,
	GAME_JOIN_REQUESTED = 20,
	GAME_INVITATION_RECEIVED = 30,
	OVERLAY_INITIALIZATION_STATE_CHANGE = 41,
	OVERLAY_VISIBILITY_CHANGE = 42,
};

// Every listener type derives from IListener virtually, so one object may
// listen to several types and still be registered as an IListener without
// ambiguity; back ends reach the type's operations with dynamic_cast.
class IListener {
public:
	virtual ~IListener() = default;
};

class ILobbyListListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = LOBBY_LIST;
	virtual void OnLobbyList(uint32_t lobbyCount, bool ioFailure) = 0;
};
class ILobbyCreatedListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = LOBBY_CREATED;
	// result: 0 created, otherwise failed (lobby 0).
	virtual void OnLobbyCreated(onlineId_t lobby, int32_t result) = 0;
};
class ILobbyEnteredListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = LOBBY_ENTERED;
	virtual void OnLobbyEntered(onlineId_t lobby, int32_t result) = 0;
};
class ILobbyLeftListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = LOBBY_LEFT;
	// reason: 0 left on request, 1 the lobby closed, 2 the connection was lost.
	virtual void OnLobbyLeft(onlineId_t lobby, int32_t reason) = 0;
};
class ILobbyDataListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = LOBBY_DATA;
	// member 0: the lobby's own data changed; otherwise that member's.
	virtual void OnLobbyDataUpdated(onlineId_t lobby, onlineId_t member) = 0;
};
class ILobbyMemberStateListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = LOBBY_MEMBER_STATE;
	// change: 1 joined, 2 left, 4 disconnected, 8 kicked, 16 banned.
	virtual void OnLobbyMemberStateChanged(onlineId_t lobby, onlineId_t member, uint32_t change) = 0;
};
class IAuthListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = AUTH;
	virtual void OnAuthSuccess() = 0;
	// reason: 0 undefined, 1 service not installed, 2 service not signed in,
	// 3 no backend, 5 bad credentials, 6 not initialised, 7 no external service.
	virtual void OnAuthFailure(int32_t reason) = 0;
	virtual void OnAuthLost() = 0;
};
class IUserStatsAndAchievementsRetrieveListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = USER_STATS_AND_ACHIEVEMENTS_RETRIEVE;
	virtual void OnUserStatsAndAchievementsRetrieveSuccess(onlineId_t user) = 0;
	virtual void OnUserStatsAndAchievementsRetrieveFailure(onlineId_t user, int32_t reason) = 0;
};
class IStatsAndAchievementsStoreListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = STATS_AND_ACHIEVEMENTS_STORE;
	virtual void OnUserStatsAndAchievementsStoreSuccess() = 0;
	virtual void OnUserStatsAndAchievementsStoreFailure(int32_t reason) = 0;
};
class IAchievementChangeListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = ACHIEVEMENT_CHANGE;
	virtual void OnAchievementUnlocked(const zoxStr& key) = 0;
};
class IPersonaDataChangedListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = PERSONA_DATA_CHANGED;
	virtual void OnPersonaDataChanged(onlineId_t user, uint32_t change) = 0;
};
class IGameJoinRequestedListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = GAME_JOIN_REQUESTED;
	virtual void OnGameJoinRequested(onlineId_t from, const zoxStr& connect) = 0;
};
class IGameInvitationReceivedListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = GAME_INVITATION_RECEIVED;
	virtual void OnGameInvitationReceived(onlineId_t from, const zoxStr& connect) = 0;
};
class IOverlayInitializationStateChangeListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = OVERLAY_INITIALIZATION_STATE_CHANGE;
	virtual void OnOverlayStateChanged(int32_t state) = 0;
};
class IOverlayVisibilityChangeListener : public virtual IListener {
public:
	static constexpr listenerType_e TYPE = OVERLAY_VISIBILITY_CHANGE;
	virtual void OnOverlayVisibilityChanged(bool visible) = 0;
};

// Listeners are registered under their type; the registrar does not own them.
class IListenerRegistrar {
public:
	virtual ~IListenerRegistrar() = default;
	virtual void Register(listenerType_e type, IListener* listener) = 0;
	virtual void Unregister(listenerType_e type, IListener* listener) = 0;
};

class IUser {
public:
	virtual ~IUser() = default;
	virtual bool SignedIn() = 0;
	// Logged on to the service's servers (false: signed in offline).
	virtual bool LoggedOn() = 0;
	virtual onlineId_t LocalId() = 0;
	// Sign in through the running client; the outcome arrives as an AUTH event.
	virtual void SignIn() = 0;
};

class IFriends {
public:
	virtual ~IFriends() = default;
	virtual zoxStr PersonaName() = 0;
	// Copies cut the name to capacity - 1 bytes and always terminate it.
	virtual void PersonaNameCopy(char* buffer, uint32_t capacity) = 0;
	virtual void FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) = 0;
	virtual void SetRichPresence(const char* key, const char* value) = 0;
	virtual void ClearRichPresence() = 0;
	virtual void ShowInviteOverlay(const char* connect) = 0;
};

class IMatchmaking {
public:
	virtual ~IMatchmaking() = default;
	// LOBBY_CREATED, then LOBBY_ENTERED in the same pass.
	virtual void CreateLobby(int32_t type, uint32_t maxMembers, bool joinable, int32_t topology) = 0;
	// LOBBY_LIST; then LobbyByIndex answers from the list.
	virtual void RequestLobbyList(bool allowFull) = 0;
	// Applies to the next RequestLobbyList only. comparison 0: equal.
	virtual void AddNumericalFilter(const char* key, int32_t value, int32_t comparison) = 0;
	virtual onlineId_t LobbyByIndex(uint32_t index) = 0;
	virtual void JoinLobby(onlineId_t lobby) = 0;
	virtual void LeaveLobby(onlineId_t lobby) = 0;
	virtual uint32_t MaxMembers(onlineId_t lobby) = 0;
	virtual uint32_t MemberCount(onlineId_t lobby) = 0;
	virtual onlineId_t MemberByIndex(onlineId_t lobby, uint32_t index) = 0;
	virtual onlineId_t Owner(onlineId_t lobby) = 0;
	virtual void SetLobbyType(onlineId_t lobby, int32_t type) = 0;
	// LOBBY_DATA follows.
	virtual void RequestLobbyData(onlineId_t lobby) = 0;
	virtual zoxStr LobbyData(onlineId_t lobby, const char* key) = 0;
	virtual void LobbyDataCopy(onlineId_t lobby, const char* key, char* buffer, uint32_t capacity) = 0;
	// Only the owner may; others get ERROR_INVALID_STATE.
	virtual void SetLobbyData(onlineId_t lobby, const char* key, const char* value) = 0;
	virtual void MemberDataCopy(onlineId_t lobby, onlineId_t member, const char* key, char* buffer,
		uint32_t capacity) = 0;
	virtual void SetMemberData(onlineId_t lobby, const char* key, const char* value) = 0;
};

class IStats {
public:
	virtual ~IStats() = default;
	// USER_STATS_AND_ACHIEVEMENTS_RETRIEVE follows.
	virtual void RequestUserStats(onlineId_t user) = 0;
	virtual int32_t GetStatInt(const char* name) = 0;
	virtual void SetStatInt(const char* name, int32_t value) = 0;
	// unlockTime: seconds since 1970, 0 while locked.
	virtual void GetAchievement(const char* key, bool& unlocked, uint32_t& unlockTime) = 0;
	virtual void SetAchievement(const char* key) = 0;
	virtual void ClearAchievement(const char* key) = 0;
	// STATS_AND_ACHIEVEMENTS_STORE follows, then ACHIEVEMENT_CHANGE for each
	// achievement unlocked since the last store.
	virtual void Store() = 0;
	virtual zoxStr AchievementDisplayName(const char* key) = 0;
};

class IUtils {
public:
	virtual ~IUtils() = default;
	virtual int32_t OverlayState() = 0;
	virtual bool OverlayVisible() = 0;
};

class INetworking {
public:
	virtual ~INetworking() = default;
	// False when the packet could not be queued (no such peer, too large).
	virtual bool SendPacket(onlineId_t peer, const void* bytes, uint32_t length, int32_t sendType,
		uint8_t channel) = 0;
	// True and the next packet's size when one waits on the channel.
	virtual bool PacketAvailable(uint32_t& size, uint8_t channel) = 0;
	// Takes the next packet: true with its length and sender. A packet larger
	// than capacity is consumed and false answered.
	virtual bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, onlineId_t& sender,
		uint8_t channel) = 0;
	// The service said for good that the peer is not there (it left or its
	// connection ended): packets to it are not sent, and a session with it
	// can end now rather than wait for its time-out.
	virtual bool PeerGone(onlineId_t) { return false; }
};

struct InitOptions {
	const char* clientId = "";
	const char* clientSecret = "";
	const char* configPath = ".";
	const char* storagePath = ".";
};

class IApi {
public:
	virtual ~IApi() = default;

	virtual void Init(const InitOptions& options) = 0;
	// One processing step: delivers every due callback.
	virtual void ProcessData() = 0;
	virtual void Shutdown() = 0;
	virtual IListenerRegistrar& Registrar() = 0;

	virtual IUser* User() = 0;
	virtual IFriends* Friends() = 0;
	virtual IMatchmaking* Matchmaking() = 0;
	virtual IStats* Stats() = 0;
	virtual IUtils* Utils() = 0;
	virtual INetworking* Networking() = 0;
	// The service logged on to, for messages ("the lobby broker at
	// 127.0.0.1:27960"); empty when there is nothing to name.
	virtual zoxStr Where() { return zoxStr(); }
	// The name the player chose (empty: none) for a service whose users
	// have no names of their own: the local user is called so from now on.
	// A service that gave its user a name keeps it.
	virtual void SetPlayerName(const char* name) { (void)name; }
};

// The back end the program runs on (never null): offline until
// SelectFromEnvironment or a test picks another.
extern IApi* cApi;

// Picks cApi from ZOX_ONLINE: "lan" (also unset or empty), "lan:PORT" (the
// discovery port), "offline", "none", "broker:ADDRESS:PORT" (a literal IPv4
// address); anything else is reported through the warning output and runs
// on the local network.
// Called before the manager starts the service.
void SelectFromEnvironment();

// The built-in back ends, for tests and the selection above.
IApi& OfflineApi();
IApi& NoneApi();
// The broker client, at the address ZOX_ONLINE last named.
IApi& BrokerApi();
// The local network's service, on the discovery port ZOX_ONLINE last named.
IApi& LanApi();

}
