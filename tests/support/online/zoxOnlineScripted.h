#pragma once
/*
  zoxOnlineScripted: an online service for tests, in process, with no threads
  and no clock. It keeps the service's contract (callbacks only inside
  ProcessData, first in first out, events caused during a pass in the next
  one) and adds what a test needs:

  - Manual mode: the test queues exact events (Queue<ListenerType>(...)) and
    sets what the getters answer (signed in, logged on, ids, names, overlay).
  - World mode: several users made by one zoxOnlineScriptedWorld, each its
    own service. Packets one sends reach the peer's incoming queue; lobbies
    are kept by the world and answer create, join, leave, list and data with
    the events the service gives.
  - Packets: InjectPacket puts a received packet in the queue; every sent
    packet is captured (SentPackets) whether or not a peer takes it.
  - Failure injection: FailNext("Networking.SendPacket", type, count) makes
    the next count calls of that operation throw zoxOnline::Error.
  - Accessor switches: SetAccessor(ACCESSOR_NETWORKING, false) makes Networking()
    answer null.
  - A journal of every call, one line each: "Matchmaking.CreateLobby type=2
    max=16 joinable=1 topology=2". The secret never enters it.
*/
#include "social/online/zoxOnline.h"
#include "social/online/zoxOnlineListeners.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class zoxOnlineScriptedWorld;

class zoxOnlineScripted final : public zoxOnline::IApi,
								 zoxOnline::IListenerRegistrar,
								 zoxOnline::IUser,
								 zoxOnline::IFriends,
								 zoxOnline::IMatchmaking,
								 zoxOnline::IStats,
								 zoxOnline::IUtils,
								 zoxOnline::INetworking {
public:
	using onlineId_t = zoxOnline::onlineId_t;

	enum accessor_e : int32_t {
		ACCESSOR_USER,
		ACCESSOR_FRIENDS,
		ACCESSOR_MATCHMAKING,
		ACCESSOR_STATS,
		ACCESSOR_UTILS,
		ACCESSOR_NETWORKING,
		ACCESSOR_COUNT,
	};

	struct sentPacket_s {
		onlineId_t peer = 0;
		std::vector<uint8_t> bytes;
		int32_t sendType = 0;
		uint8_t channel = 0;
	};

	// Manual mode: a user of its own, signed in and logged on, id localId.
	explicit zoxOnlineScripted(onlineId_t localId = 0x0001000000000001ULL, const char* name = "Scripted");
	~zoxOnlineScripted() override;

	// --- What the test sets ---
	void SetAccessor(accessor_e accessor, bool present);
	void SetSignedIn(bool signedIn) { m_bSignedIn = signedIn; }
	void SetLoggedOn(bool loggedOn) { m_bLoggedOn = loggedOn; }
	void SetLocalId(onlineId_t id) { m_qwLocalId = id; }
	void SetPersonaName(const char* name) { m_name = name; }
	void SetFriendName(onlineId_t user, const char* name) { m_friendNames[user] = name; }
	void SetOverlay(int32_t state, bool visible) {
		m_iOverlayState = state;
		m_bOverlayVisible = visible;
	}
	// Init throws a runtime error (as a missing service does).
	void SetInitFails(bool fails) { m_bInitFails = fails; }
	// The next count calls of op ("Accessor.Operation", as in the journal) throw.
	void FailNext(const char* op, int32_t errorType, int32_t count = 1);

	// Queues an event for every listener of L's type registered when it is
	// delivered: Queue<zoxOnline::IAuthListener>([](auto& l) { l.OnAuthLost(); }).
	template <class L>
	void Queue(std::function<void(L&)> call) {
		m_listeners.Queue<L>(std::move(call));
	}
	void QueueRaw(zoxOnline::listenerType_e type, std::function<void(zoxOnline::IListener&)> call);
	size_t QueuedEvents() const { return m_listeners.Queued(); }

	// A packet as if a peer had sent it; read by ReadPacket in arrival order.
	void InjectPacket(onlineId_t from, const void* bytes, uint32_t length, uint8_t channel = 0);
	const std::vector<sentPacket_s>& SentPackets() const { return m_sent; }
	void ClearSentPackets() { m_sent.clear(); }

	const std::vector<std::string>& Journal() const { return m_journal; }
	bool Journaled(const std::string& line) const;
	void ClearJournal() { m_journal.clear(); }
	// Rich presence as last set.
	const std::map<std::string, std::string>& Presence() const { return m_presence; }
	int32_t ListenerCount(zoxOnline::listenerType_e type) const;
	bool Initialized() const { return m_bInitialized; }
	// The secret Init was given, kept only so a test can look for it where
	// it must never appear.
	const std::string& SecretGiven() const { return m_secretGiven; }

	// --- The service ---
	void Init(const zoxOnline::InitOptions& options) override;
	void ProcessData() override;
	void Shutdown() override;
	zoxOnline::IListenerRegistrar& Registrar() override { return *this; }
	zoxOnline::IUser* User() override { return m_accessors[ACCESSOR_USER] ? this : nullptr; }
	zoxOnline::IFriends* Friends() override { return m_accessors[ACCESSOR_FRIENDS] ? this : nullptr; }
	zoxOnline::IMatchmaking* Matchmaking() override { return m_accessors[ACCESSOR_MATCHMAKING] ? this : nullptr; }
	zoxOnline::IStats* Stats() override { return m_accessors[ACCESSOR_STATS] ? this : nullptr; }
	zoxOnline::IUtils* Utils() override { return m_accessors[ACCESSOR_UTILS] ? this : nullptr; }
	zoxOnline::INetworking* Networking() override { return m_accessors[ACCESSOR_NETWORKING] ? this : nullptr; }

	void Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) override;
	void Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) override;

	bool SignedIn() override;
	bool LoggedOn() override;
	onlineId_t LocalId() override;
	void SignIn() override;

	zoxStr PersonaName() override;
	void PersonaNameCopy(char* buffer, uint32_t capacity) override;
	void FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) override;
	void SetRichPresence(const char* key, const char* value) override;
	void ClearRichPresence() override;
	void ShowInviteOverlay(const char* connect) override;

	void CreateLobby(int32_t type, uint32_t maxMembers, bool joinable, int32_t topology) override;
	void RequestLobbyList(bool allowFull) override;
	void AddNumericalFilter(const char* key, int32_t value, int32_t comparison) override;
	onlineId_t LobbyByIndex(uint32_t index) override;
	void JoinLobby(onlineId_t lobby) override;
	void LeaveLobby(onlineId_t lobby) override;
	uint32_t MaxMembers(onlineId_t lobby) override;
	uint32_t MemberCount(onlineId_t lobby) override;
	onlineId_t MemberByIndex(onlineId_t lobby, uint32_t index) override;
	onlineId_t Owner(onlineId_t lobby) override;
	void SetLobbyType(onlineId_t lobby, int32_t type) override;
	void RequestLobbyData(onlineId_t lobby) override;
	zoxStr LobbyData(onlineId_t lobby, const char* key) override;
	void LobbyDataCopy(onlineId_t lobby, const char* key, char* buffer, uint32_t capacity) override;
	void SetLobbyData(onlineId_t lobby, const char* key, const char* value) override;
	void MemberDataCopy(onlineId_t lobby, onlineId_t member, const char* key, char* buffer,
		uint32_t capacity) override;
	void SetMemberData(onlineId_t lobby, const char* key, const char* value) override;

	void RequestUserStats(onlineId_t user) override;
	int32_t GetStatInt(const char* name) override;
	void SetStatInt(const char* name, int32_t value) override;
	void GetAchievement(const char* key, bool& unlocked, uint32_t& unlockTime) override;
	void SetAchievement(const char* key) override;
	void ClearAchievement(const char* key) override;
	void Store() override;
	zoxStr AchievementDisplayName(const char* key) override;

	int32_t OverlayState() override;
	bool OverlayVisible() override;

	bool SendPacket(onlineId_t peer, const void* bytes, uint32_t length, int32_t sendType, uint8_t channel) override;
	bool PacketAvailable(uint32_t& size, uint8_t channel) override;
	bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, onlineId_t& sender, uint8_t channel) override;

private:
	friend class zoxOnlineScriptedWorld;
	struct packet_s {
		onlineId_t from = 0;
		std::vector<uint8_t> bytes;
		uint8_t channel = 0;
	};

	// Journals the call and throws when a failure is due.
	void Enter(const char* op, const std::string& arguments = std::string());

	zoxOnlineScriptedWorld* m_pWorld = nullptr;
	bool m_accessors[ACCESSOR_COUNT] = {true, true, true, true, true, true};
	bool m_bInitialized = false;
	bool m_bInitFails = false;
	bool m_bSignedIn = true;
	bool m_bLoggedOn = true;
	onlineId_t m_qwLocalId = 0;
	std::string m_name;
	std::string m_secretGiven;
	std::map<onlineId_t, std::string> m_friendNames;
	int32_t m_iOverlayState = zoxOnline::OVERLAY_INITIALIZED;
	bool m_bOverlayVisible = false;
	std::map<std::string, std::pair<int32_t, int32_t>> m_failures;
	zoxOnlineListeners m_listeners;
	std::deque<packet_s> m_incoming;
	std::vector<sentPacket_s> m_sent;
	std::vector<std::string> m_journal;
	std::map<std::string, std::string> m_presence;
	std::map<std::string, int32_t> m_stats;
	std::map<std::string, uint32_t> m_achievements;
	std::vector<std::string> m_unlockedSinceStore;
	std::vector<onlineId_t> m_lobbyList;
	std::vector<std::pair<std::string, int32_t>> m_filters;
};

// Users and lobbies of one test. Users and lobbies take their ids from one
// counter, so no two ids share their low 48 bits.
class zoxOnlineScriptedWorld {
public:
	using onlineId_t = zoxOnline::onlineId_t;

	zoxOnlineScriptedWorld();
	~zoxOnlineScriptedWorld();

	zoxOnlineScripted& AddUser(const char* name);
	zoxOnlineScripted* FindUser(onlineId_t id);
	size_t LobbyCount() const { return m_lobbies.size(); }

private:
	friend class zoxOnlineScripted;
	struct lobby_s {
		onlineId_t id = 0;
		int32_t type = 0;
		uint32_t maxMembers = 0;
		bool joinable = true;
		onlineId_t owner = 0;
		std::vector<onlineId_t> members;
		std::map<std::string, std::string> data;
		std::map<onlineId_t, std::map<std::string, std::string>> memberData;
		std::vector<onlineId_t> subscribers;
	};
	lobby_s* Find(onlineId_t lobby);
	// Queues a data event for every member and subscriber of the lobby.
	void NotifyData(lobby_s& lobby, onlineId_t member);

	uint64_t m_qwCounter = 0;
	std::vector<std::unique_ptr<zoxOnlineScripted>> m_users;
	std::map<onlineId_t, lobby_s> m_lobbies;
};
