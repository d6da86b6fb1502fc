// The game's message set: the senders write one message into the one send
// packet and hand it to the session's reliable channel; DoCommand reads each
// message of a delivered slot through the shared reader and runs its handler.
// Only the server simulates: it takes names, teams and input from clients;
// clients take everything else from it.
#include "network/zoxNetworkMessages.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxStr.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/entities/zoxMorvaneGoal.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxMorvaneGameMessage.h"
#include "game/gameState/zoxMorvaneInputDatagram.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkObjectPool.h"
#include "network/zoxPacket.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialLobby.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Named apart from the other files of the unity build.
namespace messageSet {

using namespace zoxGameMessage;

// The null test comes first, so a sender called while there is no network object does nothing
// instead of reading through a null pointer. Server() below relies on the same order.
bool Netgame() {
	return zoxNetwork::cNet != nullptr && zoxNetwork::cNet->IsNetgame();
}

bool Server() {
	return Netgame() && zoxNetwork::cNet->IsServer();
}

zoxGameLocal* Game() {
	return zoxGame::cLocal;
}

// Turns a number, possibly one from a packet, into a player. Anything outside 0 to MAX_PLAYERS - 1
// gives null, so the senders that take a player id use it as their range check even when they need
// nothing from the player itself.
zoxPlayer* PlayerAt(int32_t index) {
	return index >= 0 && index < MAX_PLAYERS ? Game()->GetPlayer(index) : nullptr;
}

// Can be null, so the handlers that use the rule set test for that first.
zoxGameMode* Mode() {
	return Game()->GetGameModeObject();
}

bool InPlayLoop() {
	return Game()->GetCurrentGameState() == GAMESTATE_PLAYLOOP;
}

// The lobby's name for an online user, when this machine is in a lobby.
void LobbyName(uint64_t userId, zoxStr& name) {
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	// On each of these conditions name keeps what the caller put in it, so the name from the
	// message stands.
	if (userId == 0 || lobby == nullptr || lobby->getState() != zoxSocialLobby::STATE_JOINED) {
		return;
	}
	zoxStr found = lobby->GetPlayerName(userId);
	// An empty answer also leaves the name alone. A found one is shortened with NAME_CHARS, the
	// same limit the senders pass when they write a name.
	if (found.Length() > 0) {
		name = zoxStr(found.c_str(), static_cast<size_t>(zoxStr::CutUTF8(found.c_str(), found.Length(), NAME_CHARS)));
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

// An id from the network can be bound to an object of another class, so the run-time type is
// checked before the cast. An unbound id and a wrong type both give null, and the handlers treat
// them alike.
template <typename Wanted>
Wanted* ObjectOf(int16_t id) {
	zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(id);
	return object != nullptr && object->InstanceOf(Wanted::info) ? static_cast<Wanted*>(object) : nullptr;
}

// On the wire -1 stands for no object. SendObject drops a negative id, while PlayerDamage and
// SpawnParticle write it as it is, because an attacker, owner or parent may be absent.
int16_t IdOf(const zoxGameObject* object) {
	return object != nullptr ? object->m_sNetworkId : int16_t{-1};
}

// Handles both directions. To send, Begin empties m_sendData and writes the kind, the sender
// appends its fields, and SendAll or SendNode hands the packet over. There is only one such
// packet, so a message must be sent before anything calls Begin again, or its contents are lost.
// To receive, DoCommand fills m_message and Run picks the handler. A handler may call a sender,
// since the two use separate storage.
class zoxNetworkMessagesLocal final : public zoxNetworkMessages {
public:
	zoxNetworkMessagesLocal() : m_sendData(MESSAGE_SIZE), m_inputData(zoxInputDatagram::SIZE) {}

	// Receiving.
	void DoCommand(int32_t node, zoxPacket& slot) override;
	bool GameSnapshot(int32_t node, const zoxArray<int32_t>& players) override;

	// Sending.
	void UpdateCvar(const char* name, const char* value) override {
		// A null name or value travels as an empty string. The receiver applies the message only
		// to a setting that carries CVF_SERVER.
		if (Server()) {
			zoxPacket& out = Begin(UPDATE_CVAR);
			out.WriteString(name ? name : "", TEXT_CHARS);
			out.WriteString(value ? value : "", TEXT_CHARS);
			SendAll();
		}
	}
	// The name and user id are read from the player's entry, so the entry must be filled in before
	// the call. A client renews its presence in the same way when the message arrives.
	void AddPlayer(int32_t id) override {
		zoxPlayer* player = PlayerAt(id);
		if (!Server() || player == nullptr) {
			return;
		}
		zoxPacket& out = Begin(ADD_PLAYER);
		out.WriteByte(static_cast<uint8_t>(id));
		out.WriteString(player->m_name, NAME_CHARS);
		out.Writeuint64(player->m_userID);
		SendAll();
		zoxMorvaneGame::SetPresence();
	}
	// Only announces the removal: the player's entry on this machine is not touched here. The
	// reason goes along as text and is handed to RemovePlayer on the receiving side.
	void RemovePlayer(int32_t id, const char* reason) override {
		if (!Server() || PlayerAt(id) == nullptr) {
			return;
		}
		zoxPacket& out = Begin(REMOVE_PLAYER);
		out.WriteByte(static_cast<uint8_t>(id));
		out.WriteString(reason ? reason : "", TEXT_CHARS);
		SendAll();
		zoxMorvaneGame::SetPresence();
	}
	// Tests for a network game and not for the server, because a client sends its own riders'
	// names and skins with this too. DoCommand accepts the kind on both sides.
	void UpdatePlayer(int32_t id) override {
		zoxPlayer* player = PlayerAt(id);
		if (!Netgame() || player == nullptr) {
			return;
		}
		zoxPacket& out = Begin(UPDATE_PLAYER);
		out.WriteByte(static_cast<uint8_t>(id));
		out.WriteString(player->m_name, NAME_CHARS);
		out.WriteString(player->m_skin, NAME_CHARS);
		SendAll();
	}
	// Only sends; the team of the player on this machine does not change here. SetTeamNumber is
	// the call that decides between changing and asking.
	void SetTeam(int32_t id, int32_t team) override {
		if (!Netgame() || PlayerAt(id) == nullptr) {
			return;
		}
		zoxPacket& out = Begin(SET_TEAM);
		out.WriteByte(static_cast<uint8_t>(id));
		out.Writeint32(team);
		SendAll();
	}
	void SetTeamNumber(int32_t id, int32_t team) override {
		zoxPlayer* player = PlayerAt(id);
		if (player == nullptr) {
			return;
		}
		// Where the game is simulated the team changes at once. Elsewhere only a request goes out,
		// and the player keeps the old team until the server's SET_TEAM comes back and RunTeam
		// applies it.
		if (zoxNetwork::SimulatesHere()) {
			player->SetTeam(team, false);
		} else {
			SetTeam(id, team);
		}
	}
	void UpdateKill(int32_t id, int32_t kills) override {
		if (!Server() || PlayerAt(id) == nullptr) {
			return;
		}
		zoxPacket& out = Begin(UPDATE_KILL);
		out.WriteByte(static_cast<uint8_t>(id));
		// The 7-bit code takes an unsigned number, and -1 cast as it stands would become
		// 4294967295. A count below zero is therefore sent as 0.
		out.Write7bitEncode(static_cast<uint32_t>(kills < 0 ? 0 : kills));
		SendAll();
	}
	void UpdateScores() override {
		if (!Server()) {
			return;
		}
		zoxPacket& out = Begin(UPDATE_SCORES);
		// No team number is written: the receiver assigns the scores by position, starting at team
		// 0, so the order of the table is part of the message.
		for (int32_t score : zoxPlayer::TeamScores()) {
			out.Write7bitEncode(static_cast<uint32_t>(score < 0 ? 0 : score));
		}
		SendAll();
	}
	void UpdateGoals(const int16_t teamGoals[4]) override {
		if (!Server()) {
			return;
		}
		zoxPacket& out = Begin(UPDATE_GOALS);
		for (int32_t team = 0; team < TEAMS; ++team) {
			out.Writeint16(teamGoals[team]);
		}
		SendAll();
	}
	void UpdateTime(float ticks) override {
		if (Server()) {
			Begin(UPDATE_TIME).WriteFloat(ticks);
			SendAll();
		}
	}
	void ChangeLevel(const char* level) override {
		if (Server()) {
			zoxPacket& out = Begin(CHANGE_LEVEL);
			// Cutting a path would name another level: too long is not sent.
			out.WriteString(level ? level : "");
			// The mode travels with the level, so a client has set both before its level change
			// begins.
			out.WriteByte(static_cast<uint8_t>(Game()->GetGameMode()));
			SendAll();
		}
	}
	void EndLevel() override {
		if (Server()) {
			Begin(END_LEVEL);
			SendAll();
		}
	}
	void SetGameState(int32_t state) override {
		if (Server()) {
			Begin(SET_GAME_STATE).WriteByte(static_cast<uint8_t>(state));
			SendAll();
		}
	}
	void PlayerDamage(int32_t id, zoxGameObject* attacker, float damage, float shield, float hull,
		const zoxVec3& direction, float push) override {
		if (!Server() || PlayerAt(id) == nullptr) {
			return;
		}
		zoxPacket& out = Begin(PLAYER_DAMAGE);
		out.WriteByte(static_cast<uint8_t>(id));
		// Without an attacker this is -1. A client that does not know the object passes a null
		// attacker on, and the damage still counts.
		out.Writeint16(IdOf(attacker));
		out.WriteFloat(damage);
		out.WriteFloat(shield);
		out.WriteFloat(hull);
		out.WriteVec3(direction);
		out.WriteFloat(push);
		SendAll();
	}
	void PlayerRespawn(int32_t id, int32_t start) override {
		// A negative start has no meaning on the wire: the cast below would turn -1 into
		// 4294967295.
		if (!Server() || PlayerAt(id) == nullptr || start < 0) {
			return;
		}
		zoxPacket& out = Begin(PLAYER_RESPAWN);
		out.WriteByte(static_cast<uint8_t>(id));
		out.Write7bitEncode(static_cast<uint32_t>(start));
		SendAll();
	}
	void TakePrimary(int32_t id, uint32_t weaponID) override { SendWeapon(TAKE_PRIMARY, id, weaponID); }
	void TakeSecondary(int32_t id, uint32_t weaponID) override { SendWeapon(TAKE_SECONDARY, id, weaponID); }

	// Objects.
	int16_t SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) override {
		// Pickups have ids off-line too: the table is the same in every game.
		if (netId < 0) {
			// Only a negative id asks the pool for a new one; an id passed in is kept. The test
			// for netId >= 0 that follows also covers a pool that gives none: the pickup then
			// exists on this machine alone and the caller gets the negative id back.
			netId = zoxNetworkObjectPool::AssignNetID(pickup);
		}
		if (Server() && netId >= 0) {
			WriteSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
			SendAll();
		}
		return netId;
	}
	// Tells a single node about a pickup that already has its id. Nothing is assigned here, so a
	// pickup without an id is passed over.
	void SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
		const zoxVec3& direction, float speed, bool appear, float life) override {
		if (Server() && netId >= 0) {
			WriteSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
			SendNode(node);
		}
	}
	// Sends first and releases afterwards. A later spawn that gets the same id is then queued
	// behind this message, and clients unbind the old object before they bind the new one; the
	// other way round they would refuse it as already bound. The caller must store the returned id
	// in place of its own.
	int16_t OnPickup(int16_t netId, int32_t player) override {
		if (netId < 0) {
			return netId;
		}
		if (Server()) {
			zoxPacket& out = Begin(ON_PICKUP);
			out.Writeint16(netId);
			out.WriteByte(static_cast<uint8_t>(player));
			SendAll();
		}
		return Release(netId);
	}
	// Releases no id, unlike PickupKill below, and the receiving case in RunObject does not ask
	// the pool to unbind it either.
	void PickupDisappear(int16_t netId) override { SendObject(PICKUP_DISAPPEAR, netId); }
	int16_t PickupKill(int16_t netId) override {
		if (netId < 0) {
			return netId;
		}
		SendObject(PICKUP_KILL, netId);
		return Release(netId);
	}
	void SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex, zoxActor* owner,
		float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation, uint16_t group,
		zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) override {
		if (!Server()) {
			return;
		}
		// The order of the fields differs from that of the parameters: charge goes last. The
		// colour goes out as a, b, g, r, so red 10, green 20, blue 30 and alpha 255 are written as
		// 255, 30, 20, 10, and RunObject builds its colour from tint[3] down to tint[0]. A change
		// here needs the same change in the reader.
		zoxPacket& out = Begin(SPAWN_PARTICLE);
		// Unlike the pickup senders this one lets a negative id through: such a particle still
		// appears on clients, but no later message can name it.
		out.Writeint16(netID);
		out.Writeint32(typeID);
		out.WriteByte(entryIndex);
		out.Writeint16(IdOf(owner));
		out.WriteVec3(velocity);
		out.WriteVec3(position);
		out.WriteQuat(rotation);
		out.Write7bitEncode(group);
		out.Writeint16(IdOf(parent));
		// alignment is signed. Widening it to 64 bits before the unsigned cast keeps the sign, so
		// -1 goes out with all bits set and its low 32 bits still read as -1.
		out.Write7bitEncode(static_cast<uint64_t>(static_cast<int64_t>(alignment)));
		out.Writeuint16(flags);
		out.WriteByte(colour.a);
		out.WriteByte(colour.b);
		out.WriteByte(colour.g);
		out.WriteByte(colour.r);
		out.WriteFloat(charge);
		SendAll();
	}
	void ParticleDetonate(zoxParticle* particle) override { SendObject(PARTICLE_DETONATE, IdOf(particle)); }
	void RemoveParticle(zoxParticle* particle) override { SendObject(REMOVE_PARTICLE, IdOf(particle)); }
	// The group is not checked here. The receiver compares it with the group count of its own
	// level and still takes the position when the group does not fit.
	void UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) override {
		if (!Server() || netId < 0) {
			return;
		}
		zoxPacket& out = Begin(UPDATE_POSITION);
		out.Writeint16(netId);
		out.WriteVec3(position);
		out.Write7bitEncode(group);
		SendAll();
	}
	void OnScatter(zoxGameObject* object) override { SendObject(ON_SCATTER, IdOf(object)); }

	// The input exchange of every play-loop tick.
	void PlayerInputClient() override;
	void PlayerInputServer() override;
	bool DoInputClient(int32_t node, zoxPacket& packet) override;

private:
	zoxPacket& Begin(uint8_t kind) {
		m_sendData.Clear();
		// The kind goes first because DoCommand peeks at this byte and judges the message by it
		// before reading anything else.
		m_sendData.WriteByte(kind);
		return m_sendData;
	}
	// A message that did not fit is never queued: half a message would
	// misread everything behind it.
	bool Written() {
		if (m_sendData.Error()) {
			// The first byte is the kind from Begin. An empty packet has none, so -1 is printed
			// and Data() is not read.
			zoxPlatform::cApp->Warning("zoxNetworkMessages: message %i too long, not sent\n",
				m_sendData.Length() > 0 ? m_sendData.Data()[0] : -1);
			return false;
		}
		return true;
	}
	void SendAll() {
		if (Written()) {
			zoxNetwork::cNet->TransmitToAll(m_sendData);
		}
	}
	bool SendNode(int32_t node) { return Written() && zoxNetwork::cNet->TransmitToNode(node, m_sendData); }
	void SendWeapon(uint8_t kind, int32_t id, uint32_t weaponID) {
		if (!Server() || PlayerAt(id) == nullptr) {
			return;
		}
		zoxPacket& out = Begin(kind);
		out.WriteByte(static_cast<uint8_t>(id));
		out.Write7bitEncode(weaponID);
		SendAll();
	}
	// For the messages that consist of one object id. A negative id means that the object has
	// none, so receivers could not find it and nothing is sent.
	void SendObject(uint8_t kind, int16_t netId) {
		if (Server() && netId >= 0) {
			Begin(kind).Writeint16(netId);
			SendAll();
		}
	}
	// Fills the packet but does not send it, so that SpawnPickup can address all nodes and
	// SpawnPickupNode a single one with the same layout.
	void WriteSpawnPickup(int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
		const zoxVec3& direction, float speed, bool appear, float life) {
		zoxPacket& out = Begin(SPAWN_PICKUP);
		out.Writeint16(netId);
		out.Writeint32(definition);
		out.WriteVec3(origin);
		out.Write7bitEncode(group);
		out.WriteVec3(direction);
		out.WriteFloat(speed);
		out.WriteByte(appear ? 1 : 0);
		out.WriteFloat(life);
	}
	// The id the object keeps: none once freed; a client keeps it until the
	// server frees it.
	static int16_t Release(int16_t netId) {
		// An id without an object gives -1, just as one the pool frees does. When the pool
		// refuses, the id comes back unchanged, and the object keeps it until ON_PICKUP or
		// PICKUP_KILL unbinds it by force.
		zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(netId);
		if (object == nullptr) {
			return -1;
		}
		return zoxNetworkObjectPool::UnassignNetObject(object) ? int16_t{-1} : netId;
	}

	// The handlers; each answers a refusal text, null when it acted.
	const char* Run(int32_t node, const record_s& message);
	const char* RunPlayerName(int32_t node, const record_s& message);
	const char* RunTeam(int32_t node, const record_s& message);
	const char* RunSnapshot(const record_s& message);
	const char* RunObject(const record_s& message);
	const char* RunInput(int32_t node, const record_s& message);
	bool OwnedBy(int32_t node, int32_t player);
	// The player a message about a player names, with the refusal when there
	// is none or (on the server) the sending machine does not control it.
	zoxPlayer* SenderPlayer(int32_t node, int32_t id, const char*& refusal);
	void Refuse(const char* why, int32_t kind, int32_t node);

	zoxPacket m_sendData;
	// The input datagram, built every tick on the server.
	zoxPacket m_inputData;
	// Work space for the datagram: the header and the records are written here one behind the
	// other, then copied into m_inputData to be sent.
	uint8_t m_inputBytes[zoxInputDatagram::SIZE] = {};
	// What this client last sent for each local slot; until the first
	// message of a play period every part is sent.
	zoxPlayerCommandBuffer::cmdBuff_S m_lastSent[LOCAL_PLAYERS];
	bool m_firstSent = false;
	// The tick of the last input datagram applied here, while one was.
	int32_t m_inputTick = 0;
	bool m_haveInputTick = false;
	zoxInputDatagram::record_s m_inputRecord;
	// The message being run: one record, kept for the reader's whole life.
	record_s m_message;
};

// Reports one message that was left out. The run continues behind it, which works only because the
// reader has already taken all bytes of the message by then.
void zoxNetworkMessagesLocal::Refuse(const char* why, int32_t kind, int32_t node) {
	zoxPlatform::cApp->Warning("zoxNetworkMessages::DoCommand: message %i from %i ignored: %s\n", kind, node, why);
}

// Works through the messages packed one behind another in a slot. Each turn judges the kind by a
// peek, reads the whole message into m_message and only then runs it, so a message that is cut
// short changes nothing. A bad or illegal kind ends the connection, a short message ends the run,
// and a refused one is skipped.
void zoxNetworkMessagesLocal::DoCommand(int32_t node, zoxPacket& slot) {
	zoxNetwork* net = zoxNetwork::cNet;
	if (net == nullptr) {
		return;
	}
	while (slot.Position() < slot.Length() && !slot.Error()) {
		// Tested before each message and not once for the slot, because a message can itself set a
		// pending state, as CHANGE_LEVEL and GAME_SNAPSHOT do. What follows then stays unread at
		// the slot's position.
		if (Game()->GetPendingGameState() != GAMESTATE_NONE || !net->NodeInGame(node)) {
			return;
		}
		const uint8_t kind = slot.PeekByte();
		const bool client = net->IsClient();
		const bool server = net->IsServer();
		if (!client && !server) {
			// Outside a session nothing runs.
			slot.ReadByte();
			// The byte taken above moves the position on, so the loop still reaches the end of the
			// slot.
			continue;
		}
		// A client takes each kind numbered below PLAYER_INPUT, so the order of the kinds matters:
		// a new message for clients must be numbered before it. The server takes just the three
		// kinds that clients send.
		const bool legal = client ? kind < PLAYER_INPUT : (kind == UPDATE_PLAYER || kind == SET_TEAM || kind == PLAYER_INPUT);
		if (kind >= KIND_COUNT || !legal) {
			char text[96];
			std::snprintf(text, sizeof(text), "zoxNetworkMessages::DoCommand: %s command %i from %i",
				kind >= KIND_COUNT ? "bad" : "illegal", kind, node);
			zoxPlatform::cApp->Printf("%s\n", text);
			// The length of such a message is unknown, so the start of the next one cannot be
			// found and reading on is no option. A client leaves the session altogether; the
			// server drops only the node that sent it.
			if (client) {
				net->Shutdown(false);
			} else {
				net->DisconnectNode(node, text);
			}
			return;
		}
		// The input records of the node's players, as the message changes them.
		int32_t inputs = 0;
		// A client sends only the parts of its input that changed, so the reader starts from each
		// player's last record and writes the changes over it. The copies follow the order of the
		// node's player list: for a node with players 3 and 5, inputs[0] starts as records[3] and
		// inputs[1] as records[5]. RunInput walks the same list to put them back, so both loops
		// must skip the same players.
		if (kind == PLAYER_INPUT) {
			const zoxArray<int32_t>& players = net->GetNodePlayers(node);
			zoxPlayerCommandBuffer::cmdBuff_S* records = PlayerSession().serverRecords;
			for (int32_t player : players) {
				if (inputs < LOCAL_PLAYERS && player >= 0 && player < MAX_PLAYERS) {
					m_message.inputs[inputs++] = records[player];
				}
			}
		}
		const read_e read = ReadGameMessage(slot, inputs, m_message);
		// After either result the position no longer stands at the start of a message, so the rest
		// of the slot is given up. For input the node loses its connection as well.
		if (read == READ_SHORT || read == READ_BAD_KIND) {
			if (kind == PLAYER_INPUT) {
				net->DisconnectNode(node, "Illegal input length");
			} else {
				zoxPlatform::cApp->Warning(
					"zoxNetworkMessages::DoCommand: message %i from %i cut short, the rest of its run dropped\n", kind,
					node);
			}
			return;
		}
		if (read == READ_IGNORED) {
			Refuse(m_message.refusal, kind, node);
			continue;
		}
		if (const char* why = Run(node, m_message)) {
			Refuse(why, kind, node);
		}
	}
}

// Searches the node's player list and prints its own warning when the player is not in it. The
// refusal that SenderPlayer then gives is reported separately by DoCommand.
bool zoxNetworkMessagesLocal::OwnedBy(int32_t node, int32_t player) {
	for (int32_t owned : zoxNetwork::cNet->GetNodePlayers(node)) {
		if (owned == player) {
			return true;
		}
	}
	zoxPlatform::cApp->Warning("Illegal player access from node %d\n", node);
	return false;
}

zoxPlayer* zoxNetworkMessagesLocal::SenderPlayer(int32_t node, int32_t id, const char*& refusal) {
	zoxPlayer* player = PlayerAt(id);
	if (player == nullptr) {
		refusal = "no such player";
		return nullptr;
	}
	// Only the server asks who owns the player. What a client receives comes from the server,
	// which speaks for all players.
	if (zoxNetwork::cNet->IsServer() && !OwnedBy(node, id)) {
		refusal = "player of another machine";
		return nullptr;
	}
	return player;
}

// Runs on both sides. The server then passes the change on through UpdatePlayer, which sends what
// the player's entry holds by now, so clients get the name and skin as settled here and not the
// text as it came in.
const char* zoxNetworkMessagesLocal::RunPlayerName(int32_t node, const record_s& message) {
	const char* refusal = nullptr;
	zoxPlayer* player = SenderPlayer(node, message.player, refusal);
	if (player == nullptr) {
		return refusal;
	}
	const bool server = zoxNetwork::cNet->IsServer();
	player->m_name = message.text;
	// The lobby's name, if there is one, replaces the one just stored. This comes before
	// KnownSkin, whose warning prints the name.
	LobbyName(player->m_userID, player->m_name);
	player->m_skin = KnownSkin(message.value, node, message.player, player->m_name);
	if (server) {
		UpdatePlayer(message.player);
	}
	return nullptr;
}

const char* zoxNetworkMessagesLocal::RunTeam(int32_t node, const record_s& message) {
	const char* refusal = nullptr;
	zoxPlayer* player = SenderPlayer(node, message.player, refusal);
	if (player == nullptr) {
		return refusal;
	}
	const bool server = zoxNetwork::cNet->IsServer();
	player->SetTeam(message.team, true);
	if (server) {
		// Sends the team read back from the player and not the one asked for, so clients follow
		// whatever SetTeam settled on.
		SetTeam(message.player, player->m_team);
	}
	return nullptr;
}

// Takes a joining client into the server's game: first the whole player table, then which of those
// players belong to this machine, then the state to go to. The local players must come second,
// because their presence overrides what the table said.
const char* zoxNetworkMessagesLocal::RunSnapshot(const record_s& message) {
	// Checked before anything is changed. Without a name the path built below would be "levels//".
	if (message.state == GAMESTATE_PLAYLOOP && message.text[0] == '\0') {
		return "play loop without a level";
	}
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = PlayerAt(id);
		const snapshotPlayer_s& sent = message.players[id];
		if (player != nullptr) {
			player->m_bPresent = sent.inGame;
			player->m_name = sent.name;
			// Only players in the game have their skin checked. The skin of an absent one is
			// copied as it is, so unused entries cause no warnings.
			player->m_skin = sent.inGame ? KnownSkin(sent.skin, 0, id, player->m_name) : zoxStr(sent.skin);
			player->m_userID = sent.userId;
		}
	}
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		// Local slots beyond the server's count are switched off, so a rider left from an earlier
		// game does not stay active.
		if (local >= message.localCount) {
			Game()->SetLocalPlayerActive(local, false);
			continue;
		}
		const int32_t id = message.localPlayers[local];
		Game()->SetLocalPlayerActive(local, true);
		Game()->SetClientPlayer(local, id);
		Game()->SetViewPlayer(local, id);
		zoxPlayer* player = PlayerAt(id);
		player->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
		player->m_bPresent = true;
		player->UpdatePlayer(local);
	}
	zoxGame::cMenuManager->Clear();
	// The server's state is not taken over directly. A play loop becomes a level change, so that
	// the client loads the level first, and any other state leads to the title screen. The
	// snapshot carries the bare level name, so "abc" becomes "levels/abc/abc", while CHANGE_LEVEL
	// sends the text for pendingLevel complete.
	if (message.state == GAMESTATE_PLAYLOOP) {
		Game()->SetGameMode(message.gameMode);
		zoxGame::Session().pendingLevel = zoxStr::Format("levels/%s/%s", message.text, message.text);
		Game()->SetPendingGameState(GAMESTATE_CHANGELEVEL);
	} else {
		Game()->SetPendingGameState(GAMESTATE_TITLESCREEN);
	}
	return nullptr;
}

// Handles the messages that name an object by its network id. The spawn cases need the id to be
// free, the others need it to be bound, and a mismatch is answered with a refusal before anything
// changes.
const char* zoxNetworkMessagesLocal::RunObject(const record_s& message) {
	const int16_t id = message.objectId;
	switch (message.kind) {
	case SPAWN_PICKUP: {
		if (zoxNetworkObjectPool::GetNetObject(id) != nullptr) {
			return "object id already bound";
		}
		pickupInfo_s* info = zoxMorvaneGame::GetPickupInfo(message.definition);
		// The class name from the definition must lead to a type derived from zoxMorvanePickup
		// before an object is made from it. A missing definition, an unknown class and a wrong
		// class all give the same refusal.
		zoxRTTI* type = info != nullptr ? zoxRTTI::Find(info->className.c_str()) : nullptr;
		if (type == nullptr || !type->DerivesFrom(&zoxMorvanePickup::info)) {
			return "unknown pickup";
		}
		zoxMorvanePickup* pickup = zoxMorvanePickup::SpawnPickup(type, info, message.position, message.group,
			message.direction, message.speed, message.appear, message.life, nullptr);
		if (pickup != nullptr) {
			// The server's id is imposed instead of taking a new one from the pool, since later
			// messages find the pickup only by that number.
			zoxNetworkObjectPool::AssignNetIDForce(pickup, id);
		}
		return nullptr;
	}
	case ON_PICKUP: {
		zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(id);
		zoxPlayer* player = PlayerAt(message.player);
		if (object == nullptr || player == nullptr) {
			return "no such object or player";
		}
		// The pool lets go of the object before OnPickup runs, which may change or end the pickup.
		// The id is then free for a later spawn message.
		zoxNetworkObjectPool::UnassignNetObjectForce(object);
		if (object->InstanceOf(zoxMorvanePickup::info)) {
			zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
			// The server has already decided that the pickup is taken, so the copy here is put
			// into the state for being taken even if it had not reached it yet.
			pickup->m_state = zoxMorvanePickup::STATE_PRESENT;
			pickup->OnPickup(player);
		}
		return nullptr;
	}
	case PICKUP_DISAPPEAR:
		if (zoxMorvanePickup* pickup = ObjectOf<zoxMorvanePickup>(id)) {
			pickup->Kill(PICKUP_KILL_DISAPPEAR);
			return nullptr;
		}
		return "no such pickup";
	case PICKUP_KILL:
	case REMOVE_PARTICLE: {
		zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(id);
		if (object == nullptr) {
			return "no such object";
		}
		// Both kinds unbind first and end the object afterwards, each in its own way. The class is
		// tested only after that, so an object of another class loses its id and is otherwise left
		// alone.
		zoxNetworkObjectPool::UnassignNetObjectForce(object);
		if (message.kind == PICKUP_KILL && object->InstanceOf(zoxMorvanePickup::info)) {
			static_cast<zoxMorvanePickup*>(object)->KillUsed();
		} else if (message.kind == REMOVE_PARTICLE && object->InstanceOf(zoxParticle::info)) {
			static_cast<zoxParticle*>(object)->Remove();
		}
		return nullptr;
	}
	case SPAWN_PARTICLE: {
		if (id >= 0 && zoxNetworkObjectPool::GetNetObject(id) != nullptr) {
			return "object id already bound";
		}
		// An owner or parent that is not known on this machine becomes null, and the particle is
		// spawned all the same.
		zoxActor* owner = ObjectOf<zoxActor>(message.owner);
		zoxParticle* parent = ObjectOf<zoxParticle>(message.parent);
		const zoxColor tint(message.tint[3], message.tint[2], message.tint[1], message.tint[0]);
		zoxGame::cParticleManager->SpawnNetParticleClient(id, message.definition, message.entry, owner,
			message.velocity, message.position, message.rotation, static_cast<uint16_t>(message.group), parent,
			message.alignment, message.flags, tint, message.factor);
		return nullptr;
	}
	case PARTICLE_DETONATE:
		if (zoxParticle* particle = ObjectOf<zoxParticle>(id)) {
			particle->Detonate();
			return nullptr;
		}
		return "no such particle";
	case UPDATE_POSITION: {
		zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
		// Without a level no group is in range. In a level with 40 groups 0 to 39 pass and 40 does
		// not. A group out of range only stops the change of group: the position below is still
		// applied.
		const bool groupInRange = level != nullptr && message.group < level->GroupCount();
		if (!groupInRange && developer.GetBool()) {
			zoxPlatform::cApp->Warning("zoxNetworkMessages::DoUpdatePosition: Group %i is out of range!\n",
				static_cast<int32_t>(message.group));
		}
		if (zoxParticle* particle = ObjectOf<zoxParticle>(id)) {
			// Saved before the new position is written, because ProcessSyncPosition needs the
			// place the particle came from.
			const zoxVec3 previous = particle->m_vOrigin;
			if (groupInRange) {
				particle->m_group = message.group;
			}
			particle->m_vOrigin = message.position;
			particle->ProcessSyncPosition(previous);
			return nullptr;
		}
		if (zoxMorvaneObject* object = ObjectOf<zoxMorvaneObject>(id)) {
			object->m_vOrigin = message.position;
			// The server's placement stands as it is: no turn left over from before.
			object->m_fYaw = 0.0f;
			object->m_fPitch = 0.0f;
			object->m_fRoll = 0.0f;
			if (groupInRange) {
				object->SetAndLinkGroup(message.group);
			}
			return nullptr;
		}
		return "no such object";
	}
	case ON_SCATTER:
		if (zoxMorvaneObject* object = ObjectOf<zoxMorvaneObject>(id)) {
			object->OnScatter();
			return nullptr;
		}
		return "no such object";
	default:
		return "not an object message";
	}
}

// Gives the message's records back to the node's players by position, in the order DoCommand used
// to fill them. When the records run out, the remaining players keep their last input.
const char* zoxNetworkMessagesLocal::RunInput(int32_t node, const record_s& message) {
	const zoxArray<int32_t>& players = zoxNetwork::cNet->GetNodePlayers(node);
	zoxPlayerCommandBuffer::cmdBuff_S* records = PlayerSession().serverRecords;
	int32_t at = 0;
	for (int32_t id : players) {
		if (at >= message.inputCount || id < 0 || id >= MAX_PLAYERS) {
			continue;
		}
		// Stored outside the play loop too, though only buffered inside it. The next message holds
		// just what changed since this one, so a skipped record would leave old values in the
		// parts it does not mention.
		records[id] = message.inputs[at++];
		zoxPlayer* player = PlayerAt(id);
		if (InPlayLoop() && player != nullptr) {
			player->m_cmdBuffer.BufferInput(records[id]);
		}
	}
	return nullptr;
}

const char* zoxNetworkMessagesLocal::Run(int32_t node, const record_s& message) {
	// Looked up for every kind, although many messages name no player; the cases for those leave
	// it alone.
	zoxPlayer* player = PlayerAt(message.player);
	switch (message.kind) {
	case UPDATE_CVAR: {
		zoxCvar* variable = zox::cCvars->Get(message.text);
		// The flag limits what the network can set: a name unknown here and a setting that belongs
		// to this machine alone are both refused.
		if (variable == nullptr || (variable->GetFlags() & CVF_SERVER) == 0) {
			return "not a server setting";
		}
		variable->Set(message.value, true);
		return nullptr;
	}
	case ADD_PLAYER:
		player->m_name = message.text;
		player->m_userID = message.userId;
		LobbyName(message.userId, player->m_name);
		// The rule set hears of the player only on the change from absent to present. A repeated
		// message renews the name and user id without letting the player enter the level twice.
		if (!player->m_bPresent) {
			player->m_bPresent = true;
			if (InPlayLoop() && Mode() != nullptr) {
				Mode()->PlayerEnteredLevel(message.player, 0);
			}
		}
		zoxMorvaneGame::SetPresence();
		return nullptr;
	case REMOVE_PLAYER:
		Game()->RemovePlayer(message.player, message.text);
		zoxMorvaneGame::SetPresence();
		return nullptr;
	case UPDATE_PLAYER:
		return RunPlayerName(node, message);
	case SET_TEAM:
		return RunTeam(node, message);
	case GAME_SNAPSHOT:
		return RunSnapshot(message);
	case UPDATE_KILL:
		player->SetKills(static_cast<int32_t>(message.number));
		return nullptr;
	case UPDATE_SCORES:
		for (int32_t team = 0; team < TEAMS; ++team) {
			zoxPlayer::TeamScores()[team] = message.scores[team];
		}
		return nullptr;
	case UPDATE_TIME:
		// The countdown belongs to the rule set of a running level. A time that arrives outside
		// one is dropped without a refusal.
		if (InPlayLoop() && Mode() != nullptr) {
			Mode()->SetCountdown(message.time);
		}
		return nullptr;
	case CHANGE_LEVEL:
		Game()->SetGameMode(message.gameMode);
		zoxGame::Session().pendingLevel = message.text;
		// Mode and level are stored by now, ready for the state change. The pending state also
		// makes DoCommand stop before the next message in the slot.
		Game()->SetPendingGameState(GAMESTATE_CHANGELEVEL);
		zoxGame::cMenuManager->Clear();
		return nullptr;
	case SET_GAME_STATE:
		Game()->SetPendingGameState(message.state);
		return nullptr;
	case PLAYER_DAMAGE: {
		zoxPuppet* bike = player->m_pActor.Get();
		if (bike == nullptr) {
			return "player without a bike";
		}
		bike->OnDamageResults(ObjectOf<zoxMorvaneObject>(message.source), message.damage, message.shield,
			message.hull, message.direction, message.push);
		return nullptr;
	}
	case PLAYER_RESPAWN:
		if (Mode() == nullptr) {
			return "no rule set";
		}
		Mode()->RespawnPlayer(player, static_cast<int32_t>(message.number));
		return nullptr;
	case TAKE_PRIMARY:
		player->TakePrimary(message.number);
		return nullptr;
	case TAKE_SECONDARY:
		player->TakeSecondary(message.number);
		return nullptr;
	case UPDATE_GOALS:
		if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
			level->m_goals.ReceiveTeamGoals(message.goals);
			return nullptr;
		}
		return "no level";
	case END_LEVEL:
		// The client's logic ends its level too, so what waits on the
		// end-of-level flag sees it as the server's did.
		if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
			level->m_cTriggerMgr.SetLevelEnd();
		}
		if (Mode() != nullptr) {
			Mode()->EndGame(0);
		}
		return nullptr;
	case PLAYER_INPUT:
		return RunInput(node, message);
	// The kinds not listed above are object messages. RunObject has its own default that refuses
	// what it does not know either.
	default:
		return RunObject(message);
	}
}

// Floats are compared as numbers: a value that is not one always differs.
bool Differs(float a, float b) {
	return !(a == b);
}

// Builds a record for each active local player, compares it with the one in m_lastSent and writes
// only the parts that differ. Sending differences depends on the reliable channel: a lost message
// would leave the server's copy wrong until the same part changed again.
void zoxNetworkMessagesLocal::PlayerInputClient() {
	using cmdBuff_S = zoxPlayerCommandBuffer::cmdBuff_S;
	if (Game()->GetPendingGameState() != GAMESTATE_NONE || !InPlayLoop()) {
		// The next play period starts from everything, and from the
		// server's count of that period.
		m_firstSent = false;
		m_haveInputTick = false;
		return;
	}
	if (!Netgame() || !zoxNetwork::cNet->IsClient()) {
		return;
	}
	zoxPacket& out = Begin(PLAYER_INPUT);
	for (int32_t local = 0; local < LOCAL_PLAYERS; ++local) {
		zoxPlayer* player = Game()->GetLocalPlayerActive(local) ? Game()->GetClientPlayer(local) : nullptr;
		// A slot without a player writes nothing, not even a gap. The server matches records to
		// the node's players by position.
		if (player == nullptr) {
			continue;
		}
		cmdBuff_S sent;
		sent.cmd = zoxGame::Session().commands[local];
		sent.primarySlot = static_cast<uint8_t>(player->CurrentPrimarySlot());
		sent.secondarySlot = static_cast<uint8_t>(player->CurrentSecondarySlot());
		// The epoch this machine last adopted. By it the server tells placements made before its
		// own move of the rider from those made after.
		sent.epoch = player->m_cmdBuffer.m_epoch;
		uint8_t changed = 0;
		const zoxPuppet* bike = player->m_pActor.Get();
		// While m_deathState is 0 the placement is sent every tick, without a comparison with the
		// last one. Without a bike, or in any other death state, the bit stays clear.
		if (bike != nullptr && bike->m_deathState == 0) {
			changed |= zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
			sent.origin = bike->m_vOrigin;
			sent.group = bike->m_dwGroup;
			sent.rotation = bike->m_orientation;
		}
		const cmdBuff_S& last = m_lastSent[local];
		if (!m_firstSent) {
			// 0xfe is 1111 1110 in binary: every bit but the lowest is set, and that one stays as
			// the placement test above left it. The server so gets a full record on which the
			// later differences can build.
			changed |= 0xfe;
		} else {
			if (sent.cmd.m_buttons != last.cmd.m_buttons) {
				changed |= zoxPlayerCommandBuffer::CHANGED_BUTTONS;
			}
			if (Differs(sent.cmd.m_yaw, last.cmd.m_yaw)) {
				changed |= zoxPlayerCommandBuffer::CHANGED_YAW;
			}
			if (Differs(sent.cmd.m_pitch, last.cmd.m_pitch)) {
				changed |= zoxPlayerCommandBuffer::CHANGED_PITCH;
			}
			// Forward and strafe share one bit, so a change in either marks both.
			if (Differs(sent.cmd.m_forward, last.cmd.m_forward) || Differs(sent.cmd.m_strafe, last.cmd.m_strafe)) {
				changed |= zoxPlayerCommandBuffer::CHANGED_MOVE;
			}
			if (sent.primarySlot != last.primarySlot) {
				changed |= zoxPlayerCommandBuffer::CHANGED_PRIMARY;
			}
			if (sent.secondarySlot != last.secondarySlot) {
				changed |= zoxPlayerCommandBuffer::CHANGED_SECONDARY;
			}
			if (sent.epoch != last.epoch) {
				changed |= zoxPlayerCommandBuffer::CHANGED_EPOCH;
			}
		}
		zoxPlayerCommandBuffer::WritePlayerInput(out, changed, sent);
		m_lastSent[local] = sent;
	}
	m_firstSent = true;
	SendAll();
}

// Sends the bikes of all active players in one datagram. Its records are written whole and not as
// differences, so a lost datagram is made good by the next, and the tick in the header lets
// clients drop a late one.
void zoxNetworkMessagesLocal::PlayerInputServer() {
	if (Game()->GetPendingGameState() != GAMESTATE_NONE || !InPlayLoop() || !Server()) {
		return;
	}
	static_assert(MAX_PLAYERS <= zoxInputDatagram::PLAYERS, "the writers have room for every player");
	uint8_t* bytes = m_inputBytes;
	int32_t length = zoxInputDatagram::WriteHeader(bytes, Game()->GetTickCount());
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = PlayerAt(id);
		const zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
		// A player without a bike has no placement to send; clients skip it too.
		if (bike == nullptr || player->m_state != zoxPlayer::STATE_ACTIVE) {
			continue;
		}
		// A client adopting a new epoch starts from one of these places.
		player->m_cmdBuffer.SentPlace(bike->m_vOrigin);
		// Each record starts right behind the one before, and a skipped player leaves no gap. That
		// is why the record carries the player's number: with only players 0 and 3 active, the
		// second record belongs to player 3.
		length += zoxInputDatagram::WriteRecord(bytes + length, id, player->m_cmdBuffer.m_epoch, player->m_cmd,
			bike->m_vOrigin, bike->m_dwGroup, bike->m_orientation);
	}
	// If the copy fails nothing goes out for this tick; the next one builds its datagram from the
	// start.
	if (m_inputData.CopyFrom(bytes, length)) {
		zoxNetwork::cNet->SendPacketToAll(m_inputData);
	}
}

// A new epoch from the server: it put this machine's rider there (a start, a
// respawn, a refused placement). The bike is put, at rest, where the server
// has it, and later placements carry the epoch; those sent before it are
// ignored on the server. A bike not in play waits for a later datagram.
void AdoptPlacement(zoxPlayer& player, zoxPuppet& bike, const zoxInputDatagram::record_s& record) {
	// Equal epochs mean that the server has not placed this rider anew, so its own movement goes
	// on undisturbed. When the bike is dying or hidden the new epoch is deliberately not stored:
	// it then still differs at the next datagram, and the placement is tried again.
	if (record.epoch == player.m_cmdBuffer.m_epoch || bike.m_deathState != 0 ||
		(bike.m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		return;
	}
	player.m_cmdBuffer.m_epoch = record.epoch;
	bike.m_vOrigin = record.origin;
	// m_orientation, m_rotation and m_inverse describe the same turn and must change together. The
	// bounding box is renewed after them and the origin.
	bike.m_orientation = record.rotation;
	bike.m_rotation = zoxMatrix(record.rotation);
	bike.m_inverse = bike.m_rotation.Invert();
	bike.m_vMovement = zoxVec3();
	bike.m_vVelocity = zoxVec3();
	bike.m_vPush = zoxVec3();
	bike.UpdateBoundingBox();
	bike.SetAndLinkGroup(record.group);
	// Put, not flown: no move from the old place to sweep.
	bike.m_positionBackup.Reset(&bike);
	bike.StartMoveHere();
}

// True means that the datagram is dealt with, even if nothing in it was applied; false means that
// it ended inside the tick or a record. Records are applied as they are read, so those ahead of a
// short one have already taken effect.
bool zoxNetworkMessagesLocal::DoInputClient(int32_t node, zoxPacket& packet) {
	(void)node;
	int32_t tick = 0;
	if (!zoxInputDatagram::ReadTick(packet, tick)) {
		return false;
	}
	if (Game()->GetPendingGameState() != GAMESTATE_NONE || !InPlayLoop()) {
		// A new play period starts its own count.
		m_haveInputTick = false;
		return true;
	}
	// Datagrams overtake each other: an older one would move bikes back.
	if (m_haveInputTick && !zoxInputDatagram::Newer(tick, m_inputTick)) {
		// Being late is no error, so the answer is still true. With tick 100 applied, a datagram
		// of tick 99 is dropped whole and one of tick 101 is used.
		return true;
	}
	m_inputTick = tick;
	m_haveInputTick = true;
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// Without a level the count is 0, and no group number lies below that.
	const uint32_t groups = level != nullptr ? level->GroupCount() : 0;
	zoxInputDatagram::record_s& record = m_inputRecord;
	while (packet.Remaining() > 0) {
		const zoxInputDatagram::read_e read = zoxInputDatagram::ReadRecord(packet, groups, record);
		if (read == zoxInputDatagram::READ_SHORT) {
			return false;
		}
		// A refused record costs only itself: the reader is past it, and the next one is still
		// applied. The reason is printed in developer mode only.
		if (read == zoxInputDatagram::READ_REFUSED) {
			if (!developer.GetBool()) {
				continue;
			}
			if (record.groupOutOfRange) {
				zoxPlatform::cApp->Warning(
					"zoxPlayer::GrabNextInput: Group %i is out of range!\n", static_cast<int32_t>(record.group));
			} else {
				zoxPlatform::cApp->Warning("zoxNetworkMessages: input of player %i ignored: %s\n", record.player,
					record.refusal);
			}
			continue;
		}
		zoxPlayer* player = PlayerAt(record.player);
		zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
		if (bike == nullptr) {
			continue;
		}
		// This machine's own players go by its own input, but where the
		// server put one of their bikes itself.
		if (Game()->IsClientPlayerID(record.player)) {
			AdoptPlacement(*player, *bike, record);
			continue;
		}
		// Copied before the fields below are overwritten, because NetRefHeldButtons needs the old
		// command beside the new one. The five fields are set singly, which leaves the rest of
		// m_cmd as it was.
		const zoxPlayerCmd previous = player->m_cmd;
		player->m_cmd.m_buttons = record.cmd.m_buttons;
		player->m_cmd.m_yaw = record.cmd.m_yaw;
		player->m_cmd.m_pitch = record.cmd.m_pitch;
		player->m_cmd.m_forward = record.cmd.m_forward;
		player->m_cmd.m_strafe = record.cmd.m_strafe;
		player->m_cmd.NetRefHeldButtons(previous);
		// For a bike steered from elsewhere only the place and the turn are replaced. Its
		// movement, velocity and push stay as they are, unlike in AdoptPlacement, which brings the
		// bike to rest.
		bike->m_vOrigin = record.origin;
		bike->m_orientation = record.rotation;
		bike->m_rotation = zoxMatrix(record.rotation);
		bike->m_inverse = bike->m_rotation.Invert();
		bike->UpdateBoundingBox();
		bike->SetAndLinkGroup(record.group);
	}
	return true;
}

// Brings one node up to date: the player table, level and state first, then the server's settings,
// then, in a play loop, the objects and the standings. Snapshot and settings go to that node
// alone. Kills, teams, scores and goals use the ordinary senders and so go to all nodes, for which
// they only repeat known values.
bool zoxNetworkMessagesLocal::GameSnapshot(int32_t node, const zoxArray<int32_t>& players) {
	zoxGameLocal* game = Game();
	// False means that nothing was sent. During a state change the level and state written below
	// would soon be out of date.
	if (game->GetPendingGameState() != GAMESTATE_NONE) {
		return false;
	}
	zoxPacket& out = Begin(GAME_SNAPSHOT);
	// Cut to LOCAL_PLAYERS here, so that the count written matches the number of ids behind it.
	const uint32_t count = players.Length() < LOCAL_PLAYERS ? players.Length() : LOCAL_PLAYERS;
	out.WriteByte(static_cast<uint8_t>(count));
	for (uint32_t i = 0; i < count; ++i) {
		out.WriteByte(static_cast<uint8_t>(players[i]));
	}
	// Absent players are written too: the table carries no player numbers, and RunSnapshot takes
	// the position in it as the number.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = PlayerAt(id);
		out.WriteByte(player->m_bPresent ? 1 : 0);
		out.WriteString(player->m_name, NAME_CHARS);
		out.WriteString(player->m_skin, NAME_CHARS);
		out.Writeuint64(player->m_userID);
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// Without a level the name is empty, which RunSnapshot refuses only when the state is the play
	// loop.
	out.WriteString(level != nullptr ? level->m_levelName : zoxStr(), LEVEL_NAME_CHARS);
	out.WriteByte(static_cast<uint8_t>(game->GetGameMode()));
	out.WriteByte(static_cast<uint8_t>(game->GetCurrentGameState()));
	SendNode(node);

	for (zoxCvar* variable = zox::cCvars->First(); variable != nullptr; variable = variable->GetNext()) {
		if ((variable->GetFlags() & CVF_SERVER) != 0) {
			// Each setting is a message of its own, so one that is too long is dropped without the
			// others.
			zoxPacket& setting = Begin(UPDATE_CVAR);
			setting.WriteString(variable->GetName(), TEXT_CHARS);
			setting.WriteString(variable->GetValue(), TEXT_CHARS);
			SendNode(node);
		}
	}

	if (game->GetCurrentGameState() == GAMESTATE_PLAYLOOP) {
		zoxNetworkObjectPool::SnapshotObjects(node);
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			const zoxPlayer* player = PlayerAt(id);
			UpdateKill(id, player->m_kills);
			SetTeam(id, player->m_team);
		}
		UpdateScores();
		if (level != nullptr) {
			int16_t goals[TEAMS];
			for (int32_t team = 0; team < TEAMS; ++team) {
				const zoxMorvaneGoal* goal = level->m_goals.GetTeamGoal(team);
				// A goal travels as its index, and -1 marks a team without one.
				goals[team] = goal != nullptr ? static_cast<int16_t>(goal->index) : int16_t{-1};
			}
			UpdateGoals(goals);
		}
	}
	return true;
}

}

messageSet::zoxNetworkMessagesLocal g_messagesLocal;

namespace messageSet {

// The players in the game as this machine knows them: what the messages
// keep the same on every machine of a session.
void ListPlayersCommand() {
	int32_t count = 0;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = PlayerAt(id);
		if (player != nullptr && player->m_bPresent) {
			zoxPlatform::cApp->Printf("player %d: %s\n", id, player->m_name.c_str());
			++count;
		}
	}
	// Printed last and also for 0 players, so it marks the end of the list as well.
	zoxPlatform::cApp->Printf("players: %d\n", count);
}

// Where every bike in play is on this machine, with its game tick: what the
// input exchange keeps the same on every machine of a session.
void BikePositionsCommand() {
	// Read once, so all lines of one listing carry the same tick and can be compared with the
	// listing of another machine. The closing line repeats it to mark the list as complete.
	const int32_t tick = Game()->GetTickCount();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = PlayerAt(id);
		const zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
		if (bike != nullptr) {
			zoxPlatform::cApp->Printf("bikepos tick %d player %d at %.3f %.3f %.3f group %u state %u\n", tick, id,
				static_cast<double>(bike->m_vOrigin.x), static_cast<double>(bike->m_vOrigin.y),
				static_cast<double>(bike->m_vOrigin.z), bike->m_dwGroup, static_cast<unsigned>(player->m_state));
		}
	}
	zoxPlatform::cApp->Printf("bikepos tick %d done\n", tick);
}


// gotopickup <definition> [player]: the bike of this machine's first rider,
// or on the simulating side of any player, is put, at rest, on a pickup of
// that definition that can be taken. The server's placement stands and the
// client follows it; a client's own jump is refused and the client put
// back (the command buffer's reach), so a test puts a client's rider from
// the server.
void GoToPickupCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("gotopickup needs developer mode\n");
		return;
	}
	const int32_t argc = zox::cCommands->GetArgc();
	// The count includes the command's own name: "gotopickup 12" gives 2 and "gotopickup 12 3"
	// gives 3.
	if (argc != 2 && argc != 3) {
		zoxPlatform::cApp->Printf("gotopickup <pickup definition> [player]\n");
		return;
	}
	const int32_t definition = std::atoi(zox::cCommands->GetArgv(1));
	zoxPlayer* player = Game()->GetClientPlayer(0);
	if (argc == 3) {
		if (!zoxNetwork::SimulatesHere()) {
			zoxPlatform::cApp->Warning("gotopickup: only the server places another machine's rider\n");
			return;
		}
		// A number out of range gives null and ends below with the message that no bike is in
		// play.
		player = PlayerAt(std::atoi(zox::cCommands->GetArgv(2)));
	}
	zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
	if (!InPlayLoop() || bike == nullptr || (bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		zoxPlatform::cApp->Warning("gotopickup: no bike in play\n");
		return;
	}
	zoxLinklist<zoxGameObject>& list = Game()->GameObjectList();
	// The list is a ring whose head is list itself, so the walk ends when it comes back to the
	// head.
	for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node != nullptr && node != &list; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object == nullptr || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		const zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
		// The first pickup in list order that passes is used. One that is taken, used up or not in
		// the present state is passed over, as the rider could not collect it.
		if (pickup->Info() == nullptr || pickup->Info()->number != definition || pickup->m_bTaken ||
			pickup->m_bUsed || pickup->m_state != zoxMorvanePickup::STATE_PRESENT) {
			continue;
		}
		bike->m_vOrigin = pickup->m_vOrigin;
		bike->m_vMovement = zoxVec3();
		bike->m_vVelocity = zoxVec3();
		bike->m_vPush = zoxVec3();
		// The box and the group link are renewed only after the origin is set. The bike keeps the
		// direction it faced.
		bike->UpdateBoundingBox();
		bike->SetAndLinkGroup(pickup->m_dwGroup);
		// Put, not flown: no move from the old place to sweep, nothing to undo.
		bike->m_positionBackup.Reset(bike);
		bike->StartMoveHere();
		// Tells the command buffer where the bike now stands. The server's datagram carries this
		// buffer's epoch, and a new one there makes the rider's own machine take over the place in
		// AdoptPlacement.
		player->m_cmdBuffer.NewPlacement(bike->m_vOrigin);
		zoxPlatform::cApp->Printf("gotopickup: player %d is at pickup %d of definition %d in tick %d\n",
			player->m_playerID, static_cast<int32_t>(pickup->m_sNetworkId), definition, Game()->GetTickCount());
		return;
	}
	// Reached only when the whole list held no match, since a successful jump returns from inside
	// the loop.
	zoxPlatform::cApp->Warning("gotopickup: no pickup of definition %d can be taken\n", definition);
}

}

// The first two commands only print and work without developer mode. gotopickup moves a bike, so
// its function tests for that mode itself.
zoxCommandItem s_listPlayers("listplayers", &messageSet::ListPlayersCommand);
zoxCommandItem s_bikePositions("bikepos", &messageSet::BikePositionsCommand);
zoxCommandItem s_goToPickup("gotopickup", &messageSet::GoToPickupCommand);

}

// The class sits in an unnamed namespace, so the rest of the program reaches it through this base
// class pointer.
zoxNetworkMessages* zoxNetworkMessages::cMessages = &g_messagesLocal;
