/*
 * Plays an online service from memory: a test sets its state and failures, and the code under test
 * calls it as it would the service. Entry points pass through Enter, which journals the call and
 * may throw a scripted error before anything changes; ProcessData does so only when a failure is
 * waiting for it. Results meant for listeners are queued and reach them when ProcessData runs,
 * while plain getters answer at once. Users made by one zoxOnlineScriptedWorld share its lobbies,
 * and their packets go straight into each other's incoming queues; a user with no world has no
 * lobbies.
 */
#include "online/zoxOnlineScripted.h"

#include <algorithm>
#include <cstring>

using zoxOnline::onlineId_t;

namespace {

// Types without a case of their own share the runtime error's name.
const char* ErrorName(int32_t type) {
	switch (type) {
	case zoxOnline::ERROR_UNAUTHORIZED:
		return "UnauthorizedAccessError";
	case zoxOnline::ERROR_INVALID_ARGUMENT:
		return "InvalidArgumentError";
	case zoxOnline::ERROR_INVALID_STATE:
		return "InvalidStateError";
	default:
		return "RuntimeError";
	}
}

[[noreturn]] void Throw(int32_t type, const std::string& text) {
	throw zoxOnline::Error{type, zoxStr(ErrorName(type)), zoxStr(text.c_str())};
}

// Copies as much as fits and always ends it with a zero: "Alice" into 4 bytes gives "Ali". The cut
// is by bytes, so it can fall inside a multi-byte character.
void CopyCut(const std::string& text, char* buffer, uint32_t capacity) {
	// A capacity of 0 has no room for the zero, and capacity - 1 would wrap to a huge count.
	if (!buffer || capacity == 0) {
		return;
	}
	const size_t count = std::min<size_t>(text.size(), capacity - 1);
	std::memcpy(buffer, text.data(), count);
	buffer[count] = '\0';
}

// A std::string may not be built from null, so null is read as empty. As a map key, null and ""
// are therefore the same.
std::string Text(const char* text) {
	return text ? std::string(text) : std::string();
}

}

// --- The test's side ---

zoxOnlineScripted::zoxOnlineScripted(onlineId_t localId, const char* name) : m_qwLocalId(localId), m_name(Text(name)) {}

zoxOnlineScripted::~zoxOnlineScripted() = default;

void zoxOnlineScripted::SetAccessor(accessor_e accessor, bool present) {
	m_accessors[accessor] = present;
}

// The name must be exactly the one Enter is given, such as "Stats.Store". A second call for the
// same name replaces the first, and a count of 0 or less never fires.
void zoxOnlineScripted::FailNext(const char* op, int32_t errorType, int32_t count) {
	m_failures[Text(op)] = {errorType, count};
}

void zoxOnlineScripted::QueueRaw(zoxOnline::listenerType_e type, std::function<void(zoxOnline::IListener&)> call) {
	m_listeners.Queue(type, std::move(call));
}

void zoxOnlineScripted::InjectPacket(onlineId_t from, const void* bytes, uint32_t length, uint8_t channel) {
	// The service never reports a packet this large.
	if (length > zoxOnline::MAX_PACKET_SIZE) {
		return;
	}
	packet_s packet;
	packet.from = from;
	packet.channel = channel;
	// Copied, so the sender's buffer may be reused at once.
	packet.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
	m_incoming.push_back(std::move(packet));
}

// Compares whole lines, arguments included: a call of Owner(5) is found as "Matchmaking.Owner 5",
// not as "Matchmaking.Owner".
bool zoxOnlineScripted::Journaled(const std::string& line) const {
	return std::find(m_journal.begin(), m_journal.end(), line) != m_journal.end();
}

int32_t zoxOnlineScripted::ListenerCount(zoxOnline::listenerType_e type) const {
	return m_listeners.Count(type);
}

void zoxOnlineScripted::Enter(const char* op, const std::string& arguments) {
	// Journaled before the failure check, so calls that throw are recorded too.
	m_journal.push_back(arguments.empty() ? std::string(op) : std::string(op) + " " + arguments);
	auto it = m_failures.find(op);
	if (it != m_failures.end() && it->second.second > 0) {
		// Read out first, because the erase below destroys the entry. With a count of 2, two calls
		// throw and the third goes through.
		const int32_t type = it->second.first;
		if (--it->second.second == 0) {
			m_failures.erase(it);
		}
		Throw(type, std::string("scripted failure of ") + op);
	}
}

// --- Entry points ---

void zoxOnlineScripted::Init(const zoxOnline::InitOptions& options) {
	// The secret stays out of the journal.
	Enter("Init", "clientId=" + Text(options.clientId) + " config=" + Text(options.configPath) +
					  " storage=" + Text(options.storagePath));
	// Recorded before the failure below, so a test can read it even when the start fails.
	m_secretGiven = Text(options.clientSecret);
	if (m_bInitFails) {
		Throw(zoxOnline::ERROR_RUNTIME, "the service did not start");
	}
	m_bInitialized = true;
}

// Delivers the queued listener calls. An ordinary call leaves no journal line; only one that is
// about to fail goes through Enter, and its throw leaves the queue untouched for the next call.
void zoxOnlineScripted::ProcessData() {
	auto it = m_failures.find("ProcessData");
	if (it != m_failures.end() && it->second.second > 0) {
		Enter("ProcessData");
	}
	m_listeners.DeliverQueued();
}

// Only the flag changes: listeners, queued calls and lobby membership stay as they are.
void zoxOnlineScripted::Shutdown() {
	Enter("Shutdown");
	m_bInitialized = false;
}

void zoxOnlineScripted::Register(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	Enter("Registrar.Register", "type=" + std::to_string(type));
	m_listeners.Register(type, listener);
}

void zoxOnlineScripted::Unregister(zoxOnline::listenerType_e type, zoxOnline::IListener* listener) {
	Enter("Registrar.Unregister", "type=" + std::to_string(type));
	m_listeners.Unregister(type, listener);
}

// --- User ---

bool zoxOnlineScripted::SignedIn() {
	Enter("User.SignedIn");
	return m_bSignedIn;
}

bool zoxOnlineScripted::LoggedOn() {
	Enter("User.LoggedOn");
	return m_bLoggedOn;
}

onlineId_t zoxOnlineScripted::LocalId() {
	Enter("User.LocalId");
	return m_qwLocalId;
}

// Success or failure is picked from m_bSignedIn now, so changing the flag before ProcessData does
// not alter the queued answer.
void zoxOnlineScripted::SignIn() {
	Enter("User.SignIn");
	if (m_bSignedIn) {
		Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
	} else {
		Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthFailure(2); });
	}
}

// --- Friends ---

zoxStr zoxOnlineScripted::PersonaName() {
	Enter("Friends.PersonaName");
	return zoxStr(m_name.c_str());
}

void zoxOnlineScripted::PersonaNameCopy(char* buffer, uint32_t capacity) {
	Enter("Friends.PersonaNameCopy", "capacity=" + std::to_string(capacity));
	CopyCut(m_name, buffer, capacity);
}

void zoxOnlineScripted::FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) {
	Enter("Friends.FriendPersonaNameCopy", "user=" + std::to_string(user) + " capacity=" + std::to_string(capacity));
	std::string name;
	// A name the test gave for this user wins over the name the user has in the world. If neither
	// exists, the buffer receives an empty string.
	if (const auto it = m_friendNames.find(user); it != m_friendNames.end()) {
		name = it->second;
	} else if (zoxOnlineScripted* other = m_pWorld ? m_pWorld->FindUser(user) : nullptr) {
		name = other->m_name;
	}
	CopyCut(name, buffer, capacity);
}

void zoxOnlineScripted::SetRichPresence(const char* key, const char* value) {
	Enter("Friends.SetRichPresence", Text(key) + "=" + Text(value));
	m_presence[Text(key)] = Text(value);
}

void zoxOnlineScripted::ClearRichPresence() {
	Enter("Friends.ClearRichPresence");
	m_presence.clear();
}

void zoxOnlineScripted::ShowInviteOverlay(const char* connect) {
	Enter("Friends.ShowInviteOverlay", Text(connect));
}

// --- Matchmaking ---

void zoxOnlineScripted::CreateLobby(int32_t type, uint32_t maxMembers, bool joinable, int32_t topology) {
	Enter("Matchmaking.CreateLobby", "type=" + std::to_string(type) + " max=" + std::to_string(maxMembers) +
										  " joinable=" + std::to_string(joinable ? 1 : 0) +
										  " topology=" + std::to_string(topology));
	if (!m_pWorld) {
		return;
	}
	// Lobbies and users draw on one counter but carry different high bits, so their ids cannot be
	// equal. After two users, the first lobby is 0x0100000000000003.
	const onlineId_t id = 0x0100000000000000ULL | ++m_pWorld->m_qwCounter;
	zoxOnlineScriptedWorld::lobby_s& lobby = m_pWorld->m_lobbies[id];
	lobby.id = id;
	lobby.type = type;
	lobby.maxMembers = maxMembers;
	lobby.joinable = joinable;
	lobby.owner = m_qwLocalId;
	lobby.members.push_back(m_qwLocalId);
	Queue<zoxOnline::ILobbyCreatedListener>([id](zoxOnline::ILobbyCreatedListener& l) { l.OnLobbyCreated(id, 0); });
	Queue<zoxOnline::ILobbyEnteredListener>([id](zoxOnline::ILobbyEnteredListener& l) { l.OnLobbyEntered(id, 0); });
}

void zoxOnlineScripted::RequestLobbyList(bool allowFull) {
	Enter("Matchmaking.RequestLobbyList", "allowFull=" + std::to_string(allowFull ? 1 : 0));
	std::vector<std::pair<std::string, int32_t>> filters;
	// Taken even without a world, so filters serve one request and never leak into the next.
	filters.swap(m_filters);
	if (!m_pWorld) {
		return;
	}
	std::vector<onlineId_t> found;
	for (const auto& [id, lobby] : m_pWorld->m_lobbies) {
		// Only public, joinable lobbies are listed. With allowFull false, a lobby of 4 with 4
		// members is left out; with 3 it is listed.
		bool listed = lobby.type == zoxOnline::LOBBY_PUBLIC && lobby.joinable &&
					  (allowFull || lobby.members.size() < lobby.maxMembers);
		// Every filter must hold, and a lobby without the key fails it. Values are compared as
		// decimal text, so a filter of 7 matches "7" but not "07".
		for (const auto& [key, value] : filters) {
			const auto it = lobby.data.find(key);
			listed = listed && it != lobby.data.end() && it->second == std::to_string(value);
		}
		if (listed) {
			found.push_back(id);
		}
	}
	QueueRaw(zoxOnline::LOBBY_LIST, [this, found](zoxOnline::IListener& l) {
		// Replaced on delivery, not on request: until then LobbyByIndex still answers from the
		// previous list.
		m_lobbyList = found;
		if (auto* typed = dynamic_cast<zoxOnline::ILobbyListListener*>(&l)) {
			typed->OnLobbyList(static_cast<uint32_t>(found.size()), false);
		}
	});
}

void zoxOnlineScripted::AddNumericalFilter(const char* key, int32_t value, int32_t comparison) {
	Enter("Matchmaking.AddNumericalFilter",
		Text(key) + "=" + std::to_string(value) + " comparison=" + std::to_string(comparison));
	// Filters pile up here until the next RequestLobbyList takes them all.
	m_filters.emplace_back(Text(key), value);
}

// An index past the last delivered list gives 0, which is no lobby's id.
onlineId_t zoxOnlineScripted::LobbyByIndex(uint32_t index) {
	Enter("Matchmaking.LobbyByIndex", std::to_string(index));
	return index < m_lobbyList.size() ? m_lobbyList[index] : 0;
}

// Every outcome, refusals included, arrives through OnLobbyEntered; only a scripted failure
// throws. The order of the checks decides the result when several apply: a lobby that is both full
// and closed answers LOBBY_ENTER_FULL.
void zoxOnlineScripted::JoinLobby(onlineId_t id) {
	Enter("Matchmaking.JoinLobby", std::to_string(id));
	if (!m_pWorld) {
		return;
	}
	zoxOnlineScriptedWorld::lobby_s* lobby = m_pWorld->Find(id);
	int32_t result = zoxOnline::LOBBY_ENTER_SUCCESS;
	if (!lobby) {
		result = zoxOnline::LOBBY_ENTER_DOES_NOT_EXIST;
	} else if (std::find(lobby->members.begin(), lobby->members.end(), m_qwLocalId) != lobby->members.end()) {
		result = zoxOnline::LOBBY_ENTER_SUCCESS;
	} else if (lobby->members.size() >= lobby->maxMembers) {
		result = zoxOnline::LOBBY_ENTER_FULL;
	} else if (!lobby->joinable) {
		result = zoxOnline::LOBBY_ENTER_ERROR;
	} else {
		const onlineId_t me = m_qwLocalId;
		// The others are told before the caller is added, so it gets no event about its own
		// arrival. The state is 1 for a join here and 2 for a departure in LeaveLobby.
		for (onlineId_t member : lobby->members) {
			if (zoxOnlineScripted* other = m_pWorld->FindUser(member)) {
				other->Queue<zoxOnline::ILobbyMemberStateListener>([id, me](zoxOnline::ILobbyMemberStateListener& l) {
					l.OnLobbyMemberStateChanged(id, me, 1);
				});
			}
		}
		lobby->members.push_back(me);
	}
	Queue<zoxOnline::ILobbyEnteredListener>(
		[id, result](zoxOnline::ILobbyEnteredListener& l) { l.OnLobbyEntered(id, result); });
}

void zoxOnlineScripted::LeaveLobby(onlineId_t id) {
	Enter("Matchmaking.LeaveLobby", std::to_string(id));
	zoxOnlineScriptedWorld::lobby_s* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	if (!lobby) {
		return;
	}
	const auto it = std::find(lobby->members.begin(), lobby->members.end(), m_qwLocalId);
	if (it == lobby->members.end()) {
		return;
	}
	lobby->members.erase(it);
	// A member who comes back starts with no data. A subscription made by RequestLobbyData is not
	// removed, so a former member can still hear of data changes.
	lobby->memberData.erase(m_qwLocalId);
	Queue<zoxOnline::ILobbyLeftListener>([id](zoxOnline::ILobbyLeftListener& l) { l.OnLobbyLeft(id, 0); });
	if (lobby->members.empty()) {
		// The last member out ends the lobby. The erase leaves the lobby pointer dangling, so
		// nothing below may run.
		m_pWorld->m_lobbies.erase(id);
		return;
	}
	// The earliest member left inherits the lobby.
	if (lobby->owner == m_qwLocalId) {
		lobby->owner = lobby->members.front();
	}
	const onlineId_t me = m_qwLocalId;
	for (onlineId_t member : lobby->members) {
		if (zoxOnlineScripted* other = m_pWorld->FindUser(member)) {
			other->Queue<zoxOnline::ILobbyMemberStateListener>(
				[id, me](zoxOnline::ILobbyMemberStateListener& l) { l.OnLobbyMemberStateChanged(id, me, 2); });
		}
	}
}

// Like the lobby getters below, answers 0 for an unknown lobby or a user without a world, and does
// not throw for it.
uint32_t zoxOnlineScripted::MaxMembers(onlineId_t id) {
	Enter("Matchmaking.MaxMembers", std::to_string(id));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	return lobby ? lobby->maxMembers : 0;
}

uint32_t zoxOnlineScripted::MemberCount(onlineId_t id) {
	Enter("Matchmaking.MemberCount", std::to_string(id));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	return lobby ? static_cast<uint32_t>(lobby->members.size()) : 0;
}

// Indexes follow join order and close up when someone leaves, so a loop over them must not span a
// departure: the member at 1 moves to 0 once the first one goes.
onlineId_t zoxOnlineScripted::MemberByIndex(onlineId_t id, uint32_t index) {
	Enter("Matchmaking.MemberByIndex", std::to_string(id) + " " + std::to_string(index));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	return lobby && index < lobby->members.size() ? lobby->members[index] : 0;
}

onlineId_t zoxOnlineScripted::Owner(onlineId_t id) {
	Enter("Matchmaking.Owner", std::to_string(id));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	return lobby ? lobby->owner : 0;
}

void zoxOnlineScripted::SetLobbyType(onlineId_t id, int32_t type) {
	Enter("Matchmaking.SetLobbyType", std::to_string(id) + " type=" + std::to_string(type));
	auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	if (!lobby) {
		return;
	}
	// Only a lobby that exists can raise this; an unknown id is ignored above. The change takes
	// effect at once and is announced to no one.
	if (lobby->owner != m_qwLocalId) {
		Throw(zoxOnline::ERROR_INVALID_STATE, "only the owner may change the lobby");
	}
	lobby->type = type;
}

// Also subscribes the caller to later data changes, member or not. For an unknown lobby nothing is
// queued, so a caller waiting for an answer gets none.
void zoxOnlineScripted::RequestLobbyData(onlineId_t id) {
	Enter("Matchmaking.RequestLobbyData", std::to_string(id));
	auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	if (!lobby) {
		return;
	}
	// A repeated request adds no second subscription, but still queues its own update.
	if (std::find(lobby->subscribers.begin(), lobby->subscribers.end(), m_qwLocalId) == lobby->subscribers.end()) {
		lobby->subscribers.push_back(m_qwLocalId);
	}
	Queue<zoxOnline::ILobbyDataListener>([id](zoxOnline::ILobbyDataListener& l) { l.OnLobbyDataUpdated(id, 0); });
}

// An unknown lobby and a missing key both give an empty string, so the two cannot be told apart
// here.
zoxStr zoxOnlineScripted::LobbyData(onlineId_t id, const char* key) {
	Enter("Matchmaking.LobbyData", std::to_string(id) + " " + Text(key));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	if (!lobby) {
		return zoxStr();
	}
	const auto it = lobby->data.find(Text(key));
	return it == lobby->data.end() ? zoxStr() : zoxStr(it->second.c_str());
}

void zoxOnlineScripted::LobbyDataCopy(onlineId_t id, const char* key, char* buffer, uint32_t capacity) {
	Enter("Matchmaking.LobbyDataCopy", std::to_string(id) + " " + Text(key) + " capacity=" + std::to_string(capacity));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	std::string value;
	if (lobby) {
		if (const auto it = lobby->data.find(Text(key)); it != lobby->data.end()) {
			value = it->second;
		}
	}
	CopyCut(value, buffer, capacity);
}

void zoxOnlineScripted::SetLobbyData(onlineId_t id, const char* key, const char* value) {
	Enter("Matchmaking.SetLobbyData", std::to_string(id) + " " + Text(key) + "=" + Text(value));
	auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	if (!lobby) {
		return;
	}
	if (lobby->owner != m_qwLocalId) {
		Throw(zoxOnline::ERROR_INVALID_STATE, "only the owner may set lobby data");
	}
	// Stored at once, so readers see the new value before the queued notice reaches them. Setting
	// an equal value notifies again.
	lobby->data[Text(key)] = Text(value);
	// The 0 in place of a member id marks a change to the lobby's own data.
	m_pWorld->NotifyData(*lobby, 0);
}

void zoxOnlineScripted::MemberDataCopy(onlineId_t id, onlineId_t member, const char* key, char* buffer,
	uint32_t capacity) {
	Enter("Matchmaking.MemberDataCopy", std::to_string(id) + " " + std::to_string(member) + " " + Text(key) +
											" capacity=" + std::to_string(capacity));
	const auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	std::string value;
	if (lobby) {
		// Looked up with find at both levels, so reading adds no empty entries for unknown members
		// or keys.
		if (const auto data = lobby->memberData.find(member); data != lobby->memberData.end()) {
			if (const auto it = data->second.find(Text(key)); it != data->second.end()) {
				value = it->second;
			}
		}
	}
	CopyCut(value, buffer, capacity);
}

void zoxOnlineScripted::SetMemberData(onlineId_t id, const char* key, const char* value) {
	Enter("Matchmaking.SetMemberData", std::to_string(id) + " " + Text(key) + "=" + Text(value));
	auto* lobby = m_pWorld ? m_pWorld->Find(id) : nullptr;
	if (!lobby) {
		return;
	}
	// A user writes only its own entry and must be in the lobby. Being a subscriber is not enough.
	if (std::find(lobby->members.begin(), lobby->members.end(), m_qwLocalId) == lobby->members.end()) {
		Throw(zoxOnline::ERROR_INVALID_STATE, "not a member of the lobby");
	}
	lobby->memberData[m_qwLocalId][Text(key)] = Text(value);
	m_pWorld->NotifyData(*lobby, m_qwLocalId);
}

// --- Stats ---

void zoxOnlineScripted::RequestUserStats(onlineId_t user) {
	Enter("Stats.RequestUserStats", std::to_string(user));
	Queue<zoxOnline::IUserStatsAndAchievementsRetrieveListener>(
		[user](zoxOnline::IUserStatsAndAchievementsRetrieveListener& l) {
			l.OnUserStatsAndAchievementsRetrieveSuccess(user);
		});
}

int32_t zoxOnlineScripted::GetStatInt(const char* name) {
	Enter("Stats.GetStatInt", Text(name));
	const auto it = m_stats.find(Text(name));
	// A stat never set reads as 0 rather than failing.
	return it == m_stats.end() ? 0 : it->second;
}

void zoxOnlineScripted::SetStatInt(const char* name, int32_t value) {
	Enter("Stats.SetStatInt", Text(name) + "=" + std::to_string(value));
	m_stats[Text(name)] = value;
}

void zoxOnlineScripted::GetAchievement(const char* key, bool& unlocked, uint32_t& unlockTime) {
	Enter("Stats.GetAchievement", Text(key));
	const auto it = m_achievements.find(Text(key));
	// Being in the map is what makes an achievement unlocked; its value is the unlock time, given
	// as 0 when locked.
	unlocked = it != m_achievements.end();
	unlockTime = unlocked ? it->second : 0;
}

void zoxOnlineScripted::SetAchievement(const char* key) {
	Enter("Stats.SetAchievement", Text(key));
	// No clock: unlock times count the unlocks.
	if (m_achievements.emplace(Text(key), static_cast<uint32_t>(m_achievements.size() + 1)).second) {
		m_unlockedSinceStore.push_back(Text(key));
	}
}

void zoxOnlineScripted::ClearAchievement(const char* key) {
	Enter("Stats.ClearAchievement", Text(key));
	m_achievements.erase(Text(key));
}

// Queues the store's success first, then one notice for each achievement unlocked since the last
// Store. The list is emptied at the end, so a second Store in a row reports success alone.
void zoxOnlineScripted::Store() {
	Enter("Stats.Store");
	Queue<zoxOnline::IStatsAndAchievementsStoreListener>(
		[](zoxOnline::IStatsAndAchievementsStoreListener& l) { l.OnUserStatsAndAchievementsStoreSuccess(); });
	for (const std::string& key : m_unlockedSinceStore) {
		const zoxStr text(key.c_str());
		// The call runs after the list is cleared below, so it captures the text and not a
		// reference to key.
		Queue<zoxOnline::IAchievementChangeListener>(
			[text](zoxOnline::IAchievementChangeListener& l) { l.OnAchievementUnlocked(text); });
	}
	m_unlockedSinceStore.clear();
}

zoxStr zoxOnlineScripted::AchievementDisplayName(const char* key) {
	Enter("Stats.AchievementDisplayName", Text(key));
	return zoxStr(key ? key : "");
}

// --- Utils ---

int32_t zoxOnlineScripted::OverlayState() {
	Enter("Utils.OverlayState");
	return m_iOverlayState;
}

bool zoxOnlineScripted::OverlayVisible() {
	Enter("Utils.OverlayVisible");
	return m_bOverlayVisible;
}

// --- Networking ---

bool zoxOnlineScripted::SendPacket(onlineId_t peer, const void* bytes, uint32_t length, int32_t sendType,
	uint8_t channel) {
	Enter("Networking.SendPacket", "peer=" + std::to_string(peer) + " length=" + std::to_string(length) +
									   " type=" + std::to_string(sendType) + " channel=" + std::to_string(channel));
	// Null is accepted only with length 0. Refused packets are journaled by Enter but do not reach
	// m_sent.
	if (length > zoxOnline::MAX_PACKET_SIZE || (length > 0 && !bytes)) {
		return false;
	}
	sentPacket_s sent;
	sent.peer = peer;
	sent.sendType = sendType;
	sent.channel = channel;
	sent.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
	// Recorded before the peer is looked up, so a packet to an unknown peer appears in m_sent
	// although the call returns false. Without a world, recording is all that happens and the send
	// counts as done.
	m_sent.push_back(sent);
	if (!m_pWorld) {
		return true;
	}
	zoxOnlineScripted* other = m_pWorld->FindUser(peer);
	if (!other) {
		return false;
	}
	// Arrives at once, without ProcessData and in sending order, whatever the send type.
	other->InjectPacket(m_qwLocalId, bytes, length, channel);
	return true;
}

bool zoxOnlineScripted::PacketAvailable(uint32_t& size, uint8_t channel) {
	Enter("Networking.PacketAvailable", "channel=" + std::to_string(channel));
	// Finds the oldest packet on the channel and leaves it queued, so asking again gives the same
	// size. Packets on other channels are passed over.
	for (const packet_s& packet : m_incoming) {
		if (packet.channel == channel) {
			size = static_cast<uint32_t>(packet.bytes.size());
			return true;
		}
	}
	size = 0;
	return false;
}

// Takes the oldest packet on the channel. True with length 0 means an empty packet was read; false
// leaves length and sender at 0.
bool zoxOnlineScripted::ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, onlineId_t& sender,
	uint8_t channel) {
	Enter("Networking.ReadPacket", "capacity=" + std::to_string(capacity) + " channel=" + std::to_string(channel));
	length = 0;
	sender = 0;
	for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
		if (it->channel != channel) {
			continue;
		}
		// Moved out first, since the erase ends the life of the queued element.
		const packet_s packet = std::move(*it);
		m_incoming.erase(it);
		// The packet is already off the queue, so one that does not fit is lost: 10 bytes read
		// with a capacity of 8 return false and cannot be read again. Ask PacketAvailable for the
		// size first.
		if (packet.bytes.size() > capacity) {
			return false;
		}
		if (!packet.bytes.empty()) {
			std::memcpy(buffer, packet.bytes.data(), packet.bytes.size());
		}
		length = static_cast<uint32_t>(packet.bytes.size());
		sender = packet.from;
		return true;
	}
	return false;
}

// --- World ---

zoxOnlineScriptedWorld::zoxOnlineScriptedWorld() = default;
zoxOnlineScriptedWorld::~zoxOnlineScriptedWorld() = default;

// The world owns the user, and the reference stays good as more are added because each user is
// allocated on its own. The first user of a new world gets id 0x0001000000000001.
zoxOnlineScripted& zoxOnlineScriptedWorld::AddUser(const char* name) {
	const onlineId_t id = 0x0001000000000000ULL | ++m_qwCounter;
	m_users.push_back(std::make_unique<zoxOnlineScripted>(id, name));
	// Without this link the user could neither see lobbies nor reach other users.
	m_users.back()->m_pWorld = this;
	return *m_users.back();
}

zoxOnlineScripted* zoxOnlineScriptedWorld::FindUser(onlineId_t id) {
	for (const auto& user : m_users) {
		if (user->m_qwLocalId == id) {
			return user.get();
		}
	}
	return nullptr;
}

zoxOnlineScriptedWorld::lobby_s* zoxOnlineScriptedWorld::Find(onlineId_t lobby) {
	const auto it = m_lobbies.find(lobby);
	return it == m_lobbies.end() ? nullptr : &it->second;
}

// Queues a data update for each member and each subscriber; member is 0 when the lobby's own data
// changed. The user who made the change is told too if it is among them.
void zoxOnlineScriptedWorld::NotifyData(lobby_s& lobby, onlineId_t member) {
	std::vector<onlineId_t> told = lobby.members;
	for (onlineId_t subscriber : lobby.subscribers) {
		// Keeps a subscriber who is also a member from hearing twice: members 1 and 2 with
		// subscribers 2 and 3 give 1, 2, 3.
		if (std::find(told.begin(), told.end(), subscriber) == told.end()) {
			told.push_back(subscriber);
		}
	}
	const onlineId_t id = lobby.id;
	for (onlineId_t user : told) {
		// Ids that match no user of this world are passed over.
		if (zoxOnlineScripted* target = FindUser(user)) {
			target->Queue<zoxOnline::ILobbyDataListener>(
				[id, member](zoxOnline::ILobbyDataListener& l) { l.OnLobbyDataUpdated(id, member); });
		}
	}
}
