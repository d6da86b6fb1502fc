// The game's side of a network game: what the session asks of the game
// instance and the menus, and the receiving half of the protocol, each
// message read by its kind's pure reader and run by its kind's handler.
#include "game/net/zoxMorvaneNetGame.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxStr.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxColor.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkReasons.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialSignIn.h"

#include <cstdio>
#include <cstring>

namespace zoxMorvaneNet {

// Answers false while no network object exists, so callers need no null test of their own before
// asking.
bool Netgame() {
	return zoxNetwork::cNet != nullptr && zoxNetwork::cNet->IsNetgame();
}

bool Server() {
	return Netgame() && zoxNetwork::cNet->IsServer();
}

zoxGameLocal* Game() {
	return zoxGame::cLocal;
}

// An index outside 0 to MAX_PLAYERS - 1 gives null instead of reaching GetPlayer. Handlers that
// use the result at once lean on the message reader, which has already refused a player index
// above 15.
zoxPlayer* PlayerAt(int32_t index) {
	return index >= 0 && index < MAX_PLAYERS ? Game()->GetPlayer(index) : nullptr;
}

bool InPlayLoop() {
	return Game()->GetCurrentGameState() == GAMESTATE_PLAYLOOP;
}

// No object is written as -1, the same value the message record uses by default for its source,
// owner, parent and object id.
int16_t IdOf(const zoxGameObject* object) {
	return object != nullptr ? object->m_sNetworkId : int16_t{-1};
}

}

namespace {
// Named apart from the other files of the unity build.
namespace netReceive {

zoxGameMode* Mode() {
	return zoxMorvaneNet::Game()->GetGameModeObject();
}

// The lobby's name for an online user, when this machine is in a lobby.
void LobbyName(uint64_t userId, zoxStr& name) {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	// Every way out of here without a lobby name leaves name as it was. Callers therefore assign
	// the name from the message first and let this replace it.
	if (userId == 0 || lobby == nullptr || lobby->getState() != zoxSocialLobby::STATE_JOINED) {
		return;
	}
	zoxStr found = lobby->GetPlayerName(userId);
	if (found.Length() > 0) {
		// Cut to the length the message reader and writer keep for names, so a lobby name stored
		// here is not shortened again when a later message carries it.
		const int32_t kept = zoxStr::CutUTF8(found.c_str(), found.Length(), zoxGameMessage::NAME_CHARS);
		name = zoxStr(found.c_str(), static_cast<size_t>(kept));
	}
}

// A skin from a peer that this machine has no definition for would end the
// next spawn of that bike, on every machine it reaches: the default rider
// stands in, with a warning naming the peer.
zoxStr KnownSkin(const char* skin, int32_t node, int32_t player, const zoxStr& name) {
	if (zoxMorvaneGame::GetPlayerSkin(skin) != nullptr) {
		return zoxStr(skin);
	}
	zoxPlatform::cApp->Warning("Player %d (%s) from node %d asked for the skin '%s', which is not defined; using %s\n",
		player, name.c_str(), node, skin, zoxPlayer::DEFAULT_SKIN);
	return zoxStr(zoxPlayer::DEFAULT_SKIN);
}

// Null stands both for an id bound to nothing and for an object of another class. The class test
// comes before the cast because ids arrive from the network and may name an object of a different
// type than the message expects.
template <typename Wanted>
Wanted* ObjectOf(int16_t id) {
	zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(id);
	return object != nullptr && object->InstanceOf(Wanted::info) ? static_cast<Wanted*>(object) : nullptr;
}

// What a player dropped for a message of the wrong side or kind reads.
using zoxNetworkReasons::REFUSED_BY_SERVER;
using zoxNetworkReasons::UNREADABLE_FROM_SERVER;

// Notify hands this to the menu as the callback of a NOTICE_NONE notice, so that closing such a
// notice ends the session.
void EndSession() {
	zoxNetwork::cNet->Shutdown(false);
}

// A player whose session ended under them goes back to where games are
// found and hosted: the title's multiplayer disc runs the same command.
void BackToMultiplayer() {
	zox::cCommands->Execute("openmultiplayermenu");
}

}
}

// Both buffers hold 1196 bytes. The longest snapshot takes 1180 of them, and a header with sixteen
// bike records at most 5 + 16 * 54 = 869.
zoxMorvaneNetGame::zoxMorvaneNetGame()
	: m_sendData(zoxGameMessage::MESSAGE_SIZE), m_inputData(zoxInputDatagram::SIZE) {}

void zoxMorvaneNetGame::Subscribe() {
	// Unregistering first leaves a single registration however often this is called; with two,
	// OnStateChange would run twice for one change.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStateChange, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStateChange, this, &zoxMorvaneNetGame::OnStateChange);
}

zoxMorvaneNetGame::~zoxMorvaneNetGame() {
	// The delegate holds a pointer to this object, so the registration must not outlast it.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStateChange, this);
}

// The session's questions, answered by the game instance and the menus.

bool zoxMorvaneNetGame::CanAddPlayers() {
	return zoxMorvaneNet::Game()->CanAddPlayers();
}

bool zoxMorvaneNetGame::CheckFreePlayers(int32_t count) {
	return zoxMorvaneNet::Game()->CheckFreePlayers(count);
}

int32_t zoxMorvaneNetGame::AddNewPlayer(uint64_t userId) {
	return zoxMorvaneNet::Game()->AddNewPlayer(userId);
}

void zoxMorvaneNetGame::DropPlayer(int32_t player, const char* reason) {
	// The order matters: TellPlayerLeft reads the player's name and returns without a line unless
	// the player is still marked present. RunRemovePlayer keeps the same order.
	TellPlayerLeft(player, reason);
	zoxMorvaneNet::Game()->RemovePlayer(player, reason);
}

// The players still in the round read who left and why in their HUD's
// message lines; the log keeps the session's own reason.
void zoxMorvaneNetGame::TellPlayerLeft(int32_t id, const char* reason) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
	zoxGameLocal* game = zoxMorvaneNet::Game();
	if (player == nullptr || !player->m_bPresent || game->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return;
	}
	// Nobody is told of their own leaving: a player seated at this machine gets no HUD line.
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (game->GetLocalPlayerActive(local) && game->GetClientPlayerID(local) == id) {
			return;
		}
	}
	// A reason read from a message has at most 255 characters; the other 96 bytes are for the
	// player's name and the wording around them, 351 in all.
	char line[zoxGameMessage::TEXT_CHARS + 96];
	zoxNetworkReasons::AboutPlayer(reason, player->m_name.c_str(), line, sizeof(line));
	zoxMorvaneGame::AddTopMessage(line, zoxColor::yellow, zoxMorvaneGame::TOP_MESSAGE_TIME);
	zoxPlatform::cApp->DPrintf("HUD message: %s\n", line);
}

int32_t zoxMorvaneNetGame::ActiveLocalPlayers() {
	int32_t count = 0;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		count += zoxMorvaneNet::Game()->GetLocalPlayerActive(local) ? 1 : 0;
	}
	return count;
}

bool zoxMorvaneNetGame::ReadyToConnect(bool force) {
	return zoxMorvaneNet::Game()->ReadyToConnect(force);
}

void zoxMorvaneNetGame::SessionEnded() {
	// RunCvar saved these values before the server's took their place. They are set back here, so
	// that the settings of a session end with it.
	for (int32_t i = 0; i < m_ownSettingCount; ++i) {
		m_ownSettings[i].variable->Set(m_ownSettings[i].value.c_str(), true);
		m_ownSettings[i] = ownSetting_s();
	}
	// With the count at zero, the next session saves this machine's values afresh instead of
	// taking the old entries for its own.
	m_ownSettingCount = 0;
	zoxGameLocal* game = zoxMorvaneNet::Game();
	// A machine already on the title screen, as in a lobby, needs no change of state. The local
	// players are set up again in either case, since a snapshot may have tied them to other player
	// indices.
	if (game->GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
		game->SetPendingGameState(GAMESTATE_TITLESCREEN);
	}
	game->InitLocalPlayers();
}

void zoxMorvaneNetGame::ClearMenus() {
	zoxGame::cMenuManager->Clear();
}

void zoxMorvaneNetGame::Notify(const char* title, const char* text, int32_t kind) {
	// An ended session takes its own path because its notice may have to wait for the title
	// screen. The other kinds show at once: NOTICE_NONE with EndSession as its callback, the rest
	// as an OK notice without one.
	if (kind == NOTICE_ENDED) {
		TellSessionEnded(title, zoxNetworkReasons::ForPlayer(text));
		return;
	}
	// The session's reasons reach the player in plain words.
	text = zoxNetworkReasons::ForPlayer(text);
	const bool none = kind == NOTICE_NONE;
	const uiMenuNotifyMenuType_t type = none ? UI_MENU_NOTIFY_NONE : UI_MENU_NOTIFY_OK;
	zoxUIMenuManager::notifyCallback_t onOk = none ? &netReceive::EndSession : nullptr;
	// A null title selects the overload without a title, and a null text is shown as an empty one.
	if (title == nullptr) {
		zoxGame::cMenuManager->Notify(text ? text : "", type, onOk);
	} else {
		zoxGame::cMenuManager->Notify(title, text ? text : "", type, onOk);
	}
}

// Whatever was open belonged to the session. On the title screen (a
// lobby) the notice shows at once; elsewhere the game is on its way back to
// the title, and the notice follows it there.
void zoxMorvaneNetGame::TellSessionEnded(const char* title, const char* text) {
	zoxGame::cMenuManager->Clear();
	// Kept in members because OnStateChange may show the notice much later, when the caller's
	// strings need not exist any more.
	m_endedTitle = title != nullptr ? title : "";
	m_endedText = text != nullptr ? text : "";
	zoxGameLocal* game = zoxMorvaneNet::Game();
	// Being on the title screen is not enough: with a change pending, the game may be about to
	// leave it or enter it again. The title screen with nothing pending shows the notice now; the
	// play loop, or the title screen with a level change queued, holds it.
	m_bEndedHeld = game->GetCurrentGameState() != GAMESTATE_TITLESCREEN || game->GetPendingGameState() != GAMESTATE_NONE;
	if (!m_bEndedHeld) {
		ShowSessionEnded();
	}
}

void zoxMorvaneNetGame::ShowSessionEnded() {
	// Reached straight from TellSessionEnded or later from OnStateChange, and both rely on the two
	// texts stored there.
	zoxGame::cMenuManager->Notify(
		m_endedTitle.c_str(), m_endedText.c_str(), UI_MENU_NOTIFY_OK, &netReceive::BackToMultiplayer);
}

void zoxMorvaneNetGame::OnStateChange() {
	// Other states on the way to the title screen leave the notice held. The flag is cleared
	// before the notice is shown, so one ended session gives one notice.
	if (m_bEndedHeld && zoxMorvaneNet::Game()->GetCurrentGameState() == GAMESTATE_TITLESCREEN) {
		m_bEndedHeld = false;
		ShowSessionEnded();
	}
}

bool zoxMorvaneNetGame::StateChangePending() {
	return zoxMorvaneNet::Game()->GetPendingGameState() != GAMESTATE_NONE;
}

void zoxMorvaneNetGame::GameError(const char* text) {
	// The text goes in as an argument, not as the format, so a percent sign inside it is printed
	// as it stands.
	zoxMorvaneNet::Game()->Error("%s\n", text);
}

void zoxMorvaneNetGame::ServerInfo(zoxStr& name, zoxStr& map, uint8_t& mode) {
	// The name stays empty when there is no sign-in service.
	name = zoxSocial::cSignIn ? zoxSocial::cSignIn->ProfileName(0) : zoxStr();
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const zoxCvar* pending = zox::cCvars->Get("sv_map");
	// "levels/alpha/alpha" before the level loads, "alpha" once it has: the
	// list shows the name the menus give it.
	const zoxStr named = level ? level->m_levelName : (pending ? pending->GetString() : zoxStr());
	map = zoxMorvaneMissionTextMgr::cMgr.DisplayName(named.c_str());
	const zoxCvar* setting = zox::cCvars->Get("sv_gamemode");
	// The loaded level's rule set counts before the setting; without a level sv_gamemode answers,
	// and without that setting 0.
	const int32_t number = level ? zoxMorvaneNet::Game()->GetGameMode() : (setting ? setting->GetInt() : 0);
	// Clamped to what a byte holds: -1 becomes 0 and 300 becomes 255, where a bare cast would give
	// 255 and 44.
	mode = static_cast<uint8_t>(number < 0 ? 0 : (number > 255 ? 255 : number));
}

bool zoxMorvaneNetGame::DoPacket(int32_t node, zoxPacket& packet, uint8_t type) {
	(void)node;
	// Only the server sends input datagrams: one reaching a server is not taken.
	if (type != zoxInputDatagram::TYPE || !zoxNetwork::cNet->IsClient()) {
		// False tells the caller that the packet was not taken here.
		return false;
	}
	return DoInputClient(packet);
}

// The receiving half: each kind's handler, in the order of the kinds.
constexpr zoxMorvaneNetGame::handlerRow_s zoxMorvaneNetGame::kHandlers[zoxGameMessage::KIND_COUNT] = {
	{zoxGameMessage::UPDATE_CVAR, &zoxMorvaneNetGame::RunCvar},
	{zoxGameMessage::ADD_PLAYER, &zoxMorvaneNetGame::RunAddPlayer},
	{zoxGameMessage::REMOVE_PLAYER, &zoxMorvaneNetGame::RunRemovePlayer},
	{zoxGameMessage::UPDATE_PLAYER, &zoxMorvaneNetGame::RunPlayerName},
	{zoxGameMessage::SET_TEAM, &zoxMorvaneNetGame::RunTeam},
	{zoxGameMessage::GAME_SNAPSHOT, &zoxMorvaneNetGame::RunSnapshot},
	{zoxGameMessage::UPDATE_KILL, &zoxMorvaneNetGame::RunKill},
	{zoxGameMessage::UPDATE_SCORES, &zoxMorvaneNetGame::RunScores},
	{zoxGameMessage::UPDATE_TIME, &zoxMorvaneNetGame::RunTime},
	{zoxGameMessage::CHANGE_LEVEL, &zoxMorvaneNetGame::RunChangeLevel},
	{zoxGameMessage::SET_GAME_STATE, &zoxMorvaneNetGame::RunGameState},
	{zoxGameMessage::PLAYER_DAMAGE, &zoxMorvaneNetGame::RunDamage},
	{zoxGameMessage::PLAYER_RESPAWN, &zoxMorvaneNetGame::RunRespawn},
	{zoxGameMessage::SPAWN_PICKUP, &zoxMorvaneNetGame::RunSpawnPickup},
	{zoxGameMessage::ON_PICKUP, &zoxMorvaneNetGame::RunOnPickup},
	{zoxGameMessage::PICKUP_DISAPPEAR, &zoxMorvaneNetGame::RunPickupDisappear},
	{zoxGameMessage::PICKUP_KILL, &zoxMorvaneNetGame::RunObjectGone},
	{zoxGameMessage::SPAWN_PARTICLE, &zoxMorvaneNetGame::RunSpawnParticle},
	{zoxGameMessage::PARTICLE_DETONATE, &zoxMorvaneNetGame::RunDetonate},
	{zoxGameMessage::REMOVE_PARTICLE, &zoxMorvaneNetGame::RunObjectGone},
	{zoxGameMessage::TAKE_PRIMARY, &zoxMorvaneNetGame::RunTakeWeapon},
	{zoxGameMessage::TAKE_SECONDARY, &zoxMorvaneNetGame::RunTakeWeapon},
	{zoxGameMessage::UPDATE_GOALS, &zoxMorvaneNetGame::RunGoals},
	{zoxGameMessage::UPDATE_POSITION, &zoxMorvaneNetGame::RunPosition},
	{zoxGameMessage::ON_SCATTER, &zoxMorvaneNetGame::RunScatter},
	{zoxGameMessage::END_LEVEL, &zoxMorvaneNetGame::RunEndLevel},
	{zoxGameMessage::PLAYER_INPUT, &zoxMorvaneNetGame::RunInput},
};

// A row left out is zeroed, and its kind 0 is out of place. The handler is
// not compared with null: GCC's undefined-behaviour sanitizer makes that
// comparison of a member pointer no constant, and the sanitized build stops.
constexpr bool zoxMorvaneNetGame::HandlersInKindOrder() {
	// DoCommand uses the kind byte as the index into kHandlers, so a row out of place would run
	// another kind's handler on the record. The assertion below turns such a slip into a build
	// error.
	for (int32_t kind = 0; kind < zoxGameMessage::KIND_COUNT; ++kind) {
		if (kHandlers[kind].kind != kind) {
			return false;
		}
	}
	return true;
}
static_assert(zoxMorvaneNetGame::HandlersInKindOrder(), "one handler per kind, in the order of the kinds");

void zoxMorvaneNetGame::Refuse(const char* why, int32_t kind, int32_t node) {
	// A message refused for its content costs the sender only this warning. The connection stays,
	// and DoCommand goes on with the message behind it.
	zoxPlatform::cApp->Warning("zoxNetworkMessages::DoCommand: message %i from %i ignored: %s\n", kind, node, why);
}

// The input records of the node's players, as message 26 changes them.
int32_t zoxMorvaneNetGame::NodeInputs(int32_t node) {
	int32_t inputs = 0;
	const zoxArray<int32_t>& players = zoxNetwork::cNet->GetNodePlayers(node);
	zoxPlayerCommandBuffer::cmdBuff_S* records = PlayerSession().serverRecords;
	for (int32_t player : players) {
		// RunInput walks the same list and skips the same ids, which is what ties the nth record
		// to its player on both passes. The two conditions must be changed together. The limit of
		// eight is the size of the inputs array.
		if (inputs < zoxGameMessage::LOCAL_PLAYERS && player >= 0 && player < MAX_PLAYERS) {
			// A copy, so that the stored record changes only when RunInput runs, after the whole
			// message has been read.
			m_message.inputs[inputs++] = records[player];
		}
	}
	return inputs;
}

// Runs the messages of one packet in order: check the sender's side, read the message into
// m_message, run the kind's handler. A handler answers null when it is done and a constant text
// when it refuses. Since m_message is reused for each message, nothing may keep a reference into
// it past its handler.
void zoxMorvaneNetGame::DoCommand(int32_t node, zoxPacket& slot) {
	zoxNetwork* net = zoxNetwork::cNet;
	if (net == nullptr) {
		return;
	}
	while (slot.Position() < slot.Length() && !slot.Error()) {
		// Asked again before each message because the one just run may have queued a state change,
		// as RunSnapshot and RunChangeLevel do. The loop then leaves with the packet's position at
		// the next unread message.
		if (zoxMorvaneNet::Game()->GetPendingGameState() != GAMESTATE_NONE || !net->NodeInGame(node)) {
			return;
		}
		// Peeked and not taken, since ReadGameMessage reads the kind byte itself.
		const uint8_t kind = slot.PeekByte();
		const bool client = net->IsClient();
		if (!client && !net->IsServer()) {
			// Outside a session nothing runs.
			slot.ReadByte();
			// The byte taken above moves the position on, so the loop comes to the packet's end
			// instead of turning forever.
			continue;
		}
		// What a client receives the server sent, and the other way round.
		if (!zoxGameMessage::SentBy(kind, client ? zoxGameMessage::SIDE_SERVER : zoxGameMessage::SIDE_CLIENT)) {
			// SentBy is false for a kind past the last too, so no such kind gets as far as the
			// handler table. Kind 27 is logged as bad, while a client sending SET_GAME_STATE is
			// logged as illegal.
			char text[96];
			std::snprintf(text, sizeof(text), "zoxNetworkMessages::DoCommand: %s command %i from %i",
				kind >= zoxGameMessage::KIND_COUNT ? "bad" : "illegal", kind, node);
			// The log keeps the detail; the player dropped for it reads why in
			// plain words.
			zoxPlatform::cApp->Printf("%s\n", text);
			net->DisconnectNode(node, client ? netReceive::UNREADABLE_FROM_SERVER : netReceive::REFUSED_BY_SERVER);
			return;
		}
		const int32_t inputs = kind == zoxGameMessage::PLAYER_INPUT ? NodeInputs(node) : 0;
		const zoxGameMessage::read_e read = ReadGameMessage(slot, inputs, m_message);
		// After a short read nobody can tell where the next message begins, so the rest of the
		// packet is given up.
		if (read == zoxGameMessage::READ_SHORT || read == zoxGameMessage::READ_BAD_KIND) {
			// Input comes as changes to the last record, so a lost message would leave the
			// server's record wrong until the same part is announced again. The node is
			// disconnected instead of being played on with it.
			if (kind == zoxGameMessage::PLAYER_INPUT) {
				net->DisconnectNode(node, zoxNetworkReasons::ILLEGAL_INPUT);
			} else {
				zoxPlatform::cApp->Warning(
					"zoxNetworkMessages::DoCommand: message %i from %i cut short, the rest of its run dropped\n", kind,
					node);
			}
			return;
		}
		if (read == zoxGameMessage::READ_IGNORED) {
			// The message was read to its end, so the position already stands at the next one and
			// the loop can go on.
			Refuse(m_message.refusal, kind, node);
			continue;
		}
		// The kind is a valid index here because SentBy has turned away the others, and the row is
		// the right one because the table's order is asserted.
		if (const char* why = (this->*kHandlers[kind].run)(node, m_message)) {
			Refuse(why, kind, node);
		}
	}
}

bool zoxMorvaneNetGame::OwnedBy(int32_t node, int32_t player) {
	for (int32_t owned : zoxNetwork::cNet->GetNodePlayers(node)) {
		if (owned == player) {
			return true;
		}
	}
	// Logged here with the node; DoCommand adds a second warning with the message kind once the
	// refusal is returned.
	zoxPlatform::cApp->Warning("Illegal player access from node %d\n", node);
	return false;
}

// Finds the player a message wants to change and checks that the sender may do so. Only the server
// asks about ownership: what a client receives comes from the server, which speaks for every
// player. The refusal is set only when null is returned, and it is a constant text that the
// handler can pass on as its own answer.
zoxPlayer* zoxMorvaneNetGame::SenderPlayer(int32_t node, int32_t id, const char*& refusal) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
	if (player == nullptr) {
		refusal = "no such player";
		return nullptr;
	}
	if (zoxNetwork::cNet->IsServer() && !OwnedBy(node, id)) {
		refusal = "player of another machine";
		return nullptr;
	}
	return player;
}

const char* zoxMorvaneNetGame::RunCvar(int32_t, const zoxGameMessage::record_s& message) {
	zoxCvar* variable = zox::cCvars->Get(message.text);
	// The flag limits what a server can change on this machine: an unknown name and a setting
	// without CVF_SERVER are both refused.
	if (variable == nullptr || (variable->GetFlags() & CVF_SERVER) == 0) {
		return "not a server setting";
	}
	bool kept = false;
	// Only the first message for a variable may save its value. If this machine has 10 and the
	// server sends 20 and then 30, the entry must stay 10; saving again would make SessionEnded
	// restore the server's 20.
	for (int32_t i = 0; i < m_ownSettingCount && !kept; ++i) {
		kept = m_ownSettings[i].variable == variable;
	}
	if (!kept && m_ownSettingCount < OWN_SETTINGS) {
		m_ownSettings[m_ownSettingCount++] = ownSetting_s{variable, variable->GetString()};
	}
	variable->Set(message.value, true);
	return nullptr;
}

const char* zoxMorvaneNetGame::RunAddPlayer(int32_t, const zoxGameMessage::record_s& message) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(message.player);
	player->m_name = message.text;
	player->m_userID = message.userId;
	// Comes after the assignment from the message, which remains when the lobby knows no name for
	// this user.
	netReceive::LobbyName(message.userId, player->m_name);
	// Only the step from absent to present enters the player into the level. A repeated message
	// renews the name and user id and nothing else.
	if (!player->m_bPresent) {
		player->m_bPresent = true;
		if (zoxMorvaneNet::InPlayLoop() && netReceive::Mode() != nullptr) {
			netReceive::Mode()->PlayerEnteredLevel(message.player, 0);
		}
	}
	zoxMorvaneGame::SetPresence();
	return nullptr;
}

const char* zoxMorvaneNetGame::RunRemovePlayer(int32_t, const zoxGameMessage::record_s& message) {
	TellPlayerLeft(message.player, message.text);
	zoxMorvaneNet::Game()->RemovePlayer(message.player, message.text);
	zoxMorvaneGame::SetPresence();
	return nullptr;
}

const char* zoxMorvaneNetGame::RunPlayerName(int32_t node, const zoxGameMessage::record_s& message) {
	const char* refusal = nullptr;
	zoxPlayer* player = SenderPlayer(node, message.player, refusal);
	if (player == nullptr) {
		return refusal;
	}
	const bool server = zoxNetwork::cNet->IsServer();
	player->m_name = message.text;
	// The name is settled before the skin because KnownSkin prints it in its warning.
	netReceive::LobbyName(player->m_userID, player->m_name);
	player->m_skin = netReceive::KnownSkin(message.value, node, message.player, player->m_name);
	if (server) {
		// Called last and only on the server, so UpdatePlayer finds the settled name and skin and
		// not the raw texts of the message.
		UpdatePlayer(message.player);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunTeam(int32_t node, const zoxGameMessage::record_s& message) {
	const char* refusal = nullptr;
	zoxPlayer* player = SenderPlayer(node, message.player, refusal);
	if (player == nullptr) {
		return refusal;
	}
	const bool server = zoxNetwork::cNet->IsServer();
	player->SetTeam(message.team, true);
	if (server) {
		// Takes the team the player now has and not the one asked for, so the server passes on the
		// outcome of the call above.
		SetTeam(message.player, player->m_team);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunSnapshot(int32_t, const zoxGameMessage::record_s& message) {
	// Tested before anything is changed, so a refused snapshot leaves the players as they were. An
	// empty name would otherwise give the level path "levels//".
	if (message.state == GAMESTATE_PLAYLOOP && message.text[0] == '\0') {
		return "play loop without a level";
	}
	// Every slot is overwritten, the empty ones too, so a player known from before the snapshot
	// does not linger.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		const zoxGameMessage::snapshotPlayer_s& sent = message.players[id];
		if (player != nullptr) {
			player->m_bPresent = sent.inGame;
			player->m_name = sent.name;
			// Only a player in the game has the skin checked; for an empty slot the check could
			// only add a pointless warning.
			player->m_skin = sent.inGame ? netReceive::KnownSkin(sent.skin, 0, id, player->m_name) : zoxStr(sent.skin);
			player->m_userID = sent.userId;
		}
	}
	// The server decides which player indices belong to this machine. With a count of 2 and the
	// indices 3 and 7, local player 0 becomes player 3, local player 1 becomes player 7, and the
	// remaining local players are switched off.
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (local >= message.localCount) {
			zoxMorvaneNet::Game()->SetLocalPlayerActive(local, false);
			continue;
		}
		const int32_t id = message.localPlayers[local];
		zoxMorvaneNet::Game()->SetLocalPlayerActive(local, true);
		zoxMorvaneNet::Game()->SetClientPlayer(local, id);
		zoxMorvaneNet::Game()->SetViewPlayer(local, id);
		zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		player->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
		// Set after the loop over all slots, which would overwrite it: a local player counts as
		// present even where its slot did not say so.
		player->m_bPresent = true;
		player->UpdatePlayer(local);
	}
	zoxGame::cMenuManager->Clear();
	// A round already under way sends this machine to load its level: the bare name "alpha"
	// becomes "levels/alpha/alpha". With any other state it goes to the title screen.
	if (message.state == GAMESTATE_PLAYLOOP) {
		zoxMorvaneNet::Game()->SetGameMode(message.gameMode);
		zoxGame::Session().pendingLevel = zoxStr::Format("levels/%s/%s", message.text, message.text);
		zoxMorvaneNet::Game()->SetPendingGameState(GAMESTATE_CHANGELEVEL);
	} else {
		zoxMorvaneNet::Game()->SetPendingGameState(GAMESTATE_TITLESCREEN);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunKill(int32_t, const zoxGameMessage::record_s& message) {
	zoxMorvaneNet::PlayerAt(message.player)->SetKills(static_cast<int32_t>(message.number));
	return nullptr;
}

const char* zoxMorvaneNetGame::RunScores(int32_t, const zoxGameMessage::record_s& message) {
	for (int32_t team = 0; team < zoxGameMessage::TEAMS; ++team) {
		zoxPlayer::TeamScores()[team] = message.scores[team];
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunTime(int32_t, const zoxGameMessage::record_s& message) {
	// Outside the play loop there is no countdown to set. The message then passes without a
	// warning, since null is returned either way.
	if (zoxMorvaneNet::InPlayLoop() && netReceive::Mode() != nullptr) {
		netReceive::Mode()->SetCountdown(message.time);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunChangeLevel(int32_t, const zoxGameMessage::record_s& message) {
	zoxMorvaneNet::Game()->SetGameMode(message.gameMode);
	// The text is a whole level path here, unlike the bare name in a snapshot. The reader has
	// already refused one that is empty, absolute or climbs out with "..".
	zoxGame::Session().pendingLevel = message.text;
	zoxMorvaneNet::Game()->SetPendingGameState(GAMESTATE_CHANGELEVEL);
	zoxGame::cMenuManager->Clear();
	return nullptr;
}

const char* zoxMorvaneNetGame::RunGameState(int32_t, const zoxGameMessage::record_s& message) {
	// The reader lets only the title screen through for this message, so it cannot put a client
	// into another state.
	zoxMorvaneNet::Game()->SetPendingGameState(message.state);
	return nullptr;
}

const char* zoxMorvaneNetGame::RunDamage(int32_t, const zoxGameMessage::record_s& message) {
	zoxPuppet* bike = zoxMorvaneNet::PlayerAt(message.player)->m_pActor.Get();
	if (bike == nullptr) {
		return "player without a bike";
	}
	// A source that is no longer bound, or is of another class, is passed as null. The damage is
	// not refused for it, because the server has already settled the results.
	bike->OnDamageResults(netReceive::ObjectOf<zoxMorvaneObject>(message.source), message.damage, message.shield,
		message.hull, message.direction, message.push);
	return nullptr;
}

const char* zoxMorvaneNetGame::RunRespawn(int32_t, const zoxGameMessage::record_s& message) {
	if (netReceive::Mode() == nullptr) {
		return "no rule set";
	}
	// The number is the player start the server chose, so this machine does not pick one of its
	// own.
	netReceive::Mode()->RespawnPlayer(zoxMorvaneNet::PlayerAt(message.player), static_cast<int32_t>(message.number));
	return nullptr;
}

const char* zoxMorvaneNetGame::RunTakeWeapon(int32_t, const zoxGameMessage::record_s& message) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(message.player);
	// Kinds 20 and 21 share this handler and carry the same fields; the kind alone tells which of
	// the two weapons is meant.
	if (message.kind == zoxGameMessage::TAKE_PRIMARY) {
		player->TakePrimary(message.number);
	} else {
		player->TakeSecondary(message.number);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunSpawnPickup(int32_t, const zoxGameMessage::record_s& message) {
	// Checked before anything is spawned: with the id taken, the new pickup could not be bound to
	// it, and later messages would reach the older object.
	if (zoxNetworkObjectPool::GetNetObject(message.objectId) != nullptr) {
		return "object id already bound";
	}
	pickupInfo_s* info = zoxMorvaneGame::GetPickupInfo(message.definition);
	// The message carries only a definition number; the class name comes from this machine's own
	// table. The class must derive from zoxMorvanePickup because SpawnPickup answers an object of
	// that type.
	zoxRTTI* type = info != nullptr ? zoxRTTI::Find(info->className.c_str()) : nullptr;
	if (type == nullptr || !type->DerivesFrom(&zoxMorvanePickup::info)) {
		return "unknown pickup";
	}
	zoxMorvanePickup* pickup = zoxMorvanePickup::SpawnPickup(type, info, message.position, message.group,
		message.direction, message.speed, message.appear, message.life, nullptr);
	if (pickup != nullptr) {
		// The pickup gets the very id the server uses, since later messages about it name it by
		// that id alone.
		zoxNetworkObjectPool::AssignNetIDForce(pickup, message.objectId);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunOnPickup(int32_t, const zoxGameMessage::record_s& message) {
	zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(message.objectId);
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(message.player);
	if (object == nullptr || player == nullptr) {
		return "no such object or player";
	}
	// Released before the class is looked at, so the id is free for a later spawn whatever the
	// object turns out to be.
	zoxNetworkObjectPool::UnassignNetObjectForce(object);
	if (object->InstanceOf(zoxMorvanePickup::info)) {
		zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
		// The server has already decided that the pickup is taken. Whatever state the local copy
		// is in, OnPickup finds it present.
		pickup->m_state = zoxMorvanePickup::STATE_PRESENT;
		pickup->OnPickup(player);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunPickupDisappear(int32_t, const zoxGameMessage::record_s& message) {
	// Unlike RunObjectGone, this handler does not release the id itself.
	if (zoxMorvanePickup* pickup = netReceive::ObjectOf<zoxMorvanePickup>(message.objectId)) {
		pickup->Kill(PICKUP_KILL_DISAPPEAR);
		return nullptr;
	}
	return "no such pickup";
}

// A pickup used up or a particle removed: its id is free on every side.
const char* zoxMorvaneNetGame::RunObjectGone(int32_t, const zoxGameMessage::record_s& message) {
	zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(message.objectId);
	if (object == nullptr) {
		return "no such object";
	}
	// The id goes first, while the object is certain to exist; after KillUsed or Remove the
	// pointer is not used again.
	zoxNetworkObjectPool::UnassignNetObjectForce(object);
	// The handler serves two kinds, so the kind and the object's class must agree before the cast.
	if (message.kind == zoxGameMessage::PICKUP_KILL && object->InstanceOf(zoxMorvanePickup::info)) {
		static_cast<zoxMorvanePickup*>(object)->KillUsed();
	} else if (message.kind == zoxGameMessage::REMOVE_PARTICLE && object->InstanceOf(zoxParticle::info)) {
		static_cast<zoxParticle*>(object)->Remove();
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunSpawnParticle(int32_t, const zoxGameMessage::record_s& message) {
	const int16_t id = message.objectId;
	// A negative id stands for no network object, so it cannot clash with a bound one and the
	// particle is spawned all the same.
	if (id >= 0 && zoxNetworkObjectPool::GetNetObject(id) != nullptr) {
		return "object id already bound";
	}
	zoxActor* owner = netReceive::ObjectOf<zoxActor>(message.owner);
	zoxParticle* parent = netReceive::ObjectOf<zoxParticle>(message.parent);
	// The wire has alpha first and zoxColor takes red first, hence the reversed order: the bytes
	// 255, 0, 128, 64 give red 64, green 128, blue 0 and alpha 255.
	const zoxColor tint(message.tint[3], message.tint[2], message.tint[1], message.tint[0]);
	zoxGame::cParticleManager->SpawnNetParticleClient(id, message.definition, message.entry, owner, message.velocity,
		message.position, message.rotation, static_cast<uint16_t>(message.group), parent, message.alignment,
		message.flags, tint, message.factor);
	return nullptr;
}

const char* zoxMorvaneNetGame::RunDetonate(int32_t, const zoxGameMessage::record_s& message) {
	if (zoxParticle* particle = netReceive::ObjectOf<zoxParticle>(message.objectId)) {
		particle->Detonate();
		return nullptr;
	}
	return "no such particle";
}

const char* zoxMorvaneNetGame::RunGoals(int32_t, const zoxGameMessage::record_s& message) {
	// The goals belong to the level, so without one there is nowhere to put the counts and the
	// message is refused.
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->m_goals.ReceiveTeamGoals(message.goals);
		return nullptr;
	}
	return "no level";
}

const char* zoxMorvaneNetGame::RunPosition(int32_t, const zoxGameMessage::record_s& message) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// A bad group does not refuse the message: the position is still applied and the object keeps
	// the group it had. With 12 groups, 11 is the last one accepted; without a level none is.
	const bool groupInRange = level != nullptr && message.group < level->GroupCount();
	if (!groupInRange && developer.GetBool()) {
		zoxPlatform::cApp->Warning("zoxNetworkMessages::DoUpdatePosition: Group %i is out of range!\n",
			static_cast<int32_t>(message.group));
	}
	if (zoxParticle* particle = netReceive::ObjectOf<zoxParticle>(message.objectId)) {
		// Saved before the origin is overwritten, so that ProcessSyncPosition gets the old place
		// while the particle already holds the new one.
		const zoxVec3 previous = particle->m_vOrigin;
		if (groupInRange) {
			particle->m_group = message.group;
		}
		particle->m_vOrigin = message.position;
		particle->ProcessSyncPosition(previous);
		return nullptr;
	}
	if (zoxMorvaneObject* object = netReceive::ObjectOf<zoxMorvaneObject>(message.objectId)) {
		object->m_vOrigin = message.position;
		// The server's placement stands as it is: no turn left over from before.
		object->m_fYaw = 0.0f;
		object->m_fPitch = 0.0f;
		object->m_fRoll = 0.0f;
		if (groupInRange) {
			// Runs after the origin is set, so the object is linked into its group at the new
			// place. A particle above only has its group field written.
			object->SetAndLinkGroup(message.group);
		}
		return nullptr;
	}
	return "no such object";
}

const char* zoxMorvaneNetGame::RunScatter(int32_t, const zoxGameMessage::record_s& message) {
	if (zoxMorvaneObject* object = netReceive::ObjectOf<zoxMorvaneObject>(message.objectId)) {
		object->OnScatter();
		return nullptr;
	}
	return "no such object";
}

const char* zoxMorvaneNetGame::RunEndLevel(int32_t, const zoxGameMessage::record_s&) {
	// The client's logic ends its level too, so what waits on the
	// end-of-level flag sees it as the server's did.
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		// Raised before EndGame, so the flag is already set while the rule set ends the round.
		level->m_cTriggerMgr.SetLevelEnd();
	}
	if (netReceive::Mode() != nullptr) {
		netReceive::Mode()->EndGame(0);
	}
	return nullptr;
}

const char* zoxMorvaneNetGame::RunInput(int32_t node, const zoxGameMessage::record_s& message) {
	const zoxArray<int32_t>& players = zoxNetwork::cNet->GetNodePlayers(node);
	zoxPlayerCommandBuffer::cmdBuff_S* records = PlayerSession().serverRecords;
	int32_t at = 0;
	for (int32_t id : players) {
		// Skips instead of stopping, and an id out of range uses up no record, just as in
		// NodeInputs. For the players 3, -1 and 5 with two records, player 3 gets the first and
		// player 5 the second.
		if (at >= message.inputCount || id < 0 || id >= MAX_PLAYERS) {
			continue;
		}
		// Stored even outside the play loop, because NodeInputs starts the next message from this
		// record; only a player in play has it buffered as well.
		records[id] = message.inputs[at++];
		zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		if (zoxMorvaneNet::InPlayLoop() && player != nullptr) {
			player->m_cmdBuffer.BufferInput(records[id]);
		}
	}
	// A machine's first input of a play period announces every part: it has
	// just come into play, perhaps having loaded long after the round began.
	// It hears the round's clock now rather than at the next update, up to
	// five seconds away, with its own clock off by as long as it loaded.
	constexpr uint8_t EVERY_PART = 0xFE;
	float ticks = 0.0f;
	// The mask covers bits 1 to 7 and leaves bit 0 open: 0xFE and 0xFF pass, 0x7E does not. Only
	// the first record is looked at, and ticks is used only when Countdown answers true.
	if (message.inputCount > 0 && (message.inputs[0].changed & EVERY_PART) == EVERY_PART &&
		zoxMorvaneNet::InPlayLoop() && netReceive::Mode() != nullptr && netReceive::Mode()->Countdown(&ticks)) {
		Begin(zoxGameMessage::UPDATE_TIME).time = ticks;
		// Goes to this node alone, as the other machines need no extra update.
		SendNode(node);
	}
	return nullptr;
}

namespace {

// One object for the whole run: the saved settings, the held notice and the message record live in
// it from session to session.
zoxMorvaneNetGame s_netGame;

}

// Has to run before a session can reach the game, since the network finds it through these two
// pointers, which both lead to the same object. Subscribing here and not in the constructor keeps
// the static construction of s_netGame from touching the game's delegate, as the order of static
// construction across source files is not fixed.
void zoxMorvaneNetGame::Register() {
	zoxNetworkGame::cGame = &s_netGame;
	zoxNetworkMessages::cMessages = &s_netGame;
	s_netGame.Subscribe();
}
