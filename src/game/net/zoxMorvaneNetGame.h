#pragma once
/*
  zoxMorvaneNetGame: the game's side of a network game, the one object
  behind both zoxNetworkGame::cGame (what the session asks of the game) and
  zoxNetworkMessages::cMessages (what the game's objects send), installed by
  Register from start-up, before any session can start.

  Receiving: the session hands over each delivered slot (DoCommand). Every
  message in it is checked against the side that may send its kind, read
  by the kind's pure reader (zoxGameMessage::ReadGameMessage) into one
  record, and run by the kind's handler from the handler table, which
  answers a refusal text or null. A kind the sender may not send, or one
  past the last, ends the run and the connection (a client leaves the
  session, a server drops the node): the log names the kind, the player
  dropped for it reads why in plain words. A message cut short ends the
  run; a refused one is reported and the run goes on. Nothing runs while a
  game-state change is pending or once the node left the game.

  Sending: each sender writes one message into the one send packet and
  hands it to the session's reliable channel; a message that did not fit is
  never queued. Only the server simulates: it takes names, teams and input
  from clients; clients take everything else from it. A client's
  settings that the server sent are the player's own again once the
  session ends.

  The input exchange of every play-loop tick: a client sends its local
  players' commands as changes (PlayerInputClient); the server sends every
  player's in the input datagram (PlayerInputServer), which a client applies
  (DoPacket), never an older one than the last applied.

  A session that ends under the player (NOTICE_ENDED) closes the menus and
  tells why over the title screen, once the game is back there; the
  notice's OK leads to the multiplayer screen.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/net/zoxMorvaneGameMessage.h"
#include "game/net/zoxMorvaneInputDatagram.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxPacket.h"

#include <cstdint>

class zoxCvar;
class zoxGameLocal;
class zoxGameObject;
class zoxPlayer;

// What the files of the game's side of the network share.
namespace zoxMorvaneNet {

bool Netgame();
bool Server();
zoxGameLocal* Game();
// The player of an index, null outside 0-15.
zoxPlayer* PlayerAt(int32_t index);
bool InPlayLoop();
int16_t IdOf(const zoxGameObject* object);

}

class zoxMorvaneNetGame final : public zoxNetworkGame, public zoxNetworkMessages {
public:
	zoxMorvaneNetGame();
	~zoxMorvaneNetGame() override;
	zoxMorvaneNetGame(const zoxMorvaneNetGame&) = delete;
	zoxMorvaneNetGame& operator=(const zoxMorvaneNetGame&) = delete;
	// Subscribes to the game's events (once however often called): the program's network game
	// (OnStateChange) by its library's registration call, an instance of a test's own by the test.
	void Subscribe();

	// Installs the program's one net game behind both interfaces.
	static void Register();

	// zoxNetworkGame: the game instance and the menus.
	bool CanAddPlayers() override;
	bool CheckFreePlayers(int32_t count) override;
	int32_t AddNewPlayer(uint64_t userId) override;
	void DropPlayer(int32_t player, const char* reason) override;
	// The HUD line about another player who left, in the play loop.
	void TellPlayerLeft(int32_t id, const char* reason);
	int32_t ActiveLocalPlayers() override;
	bool ReadyToConnect(bool force) override;
	void SessionEnded() override;
	void ClearMenus() override;
	void Notify(const char* title, const char* text, int32_t kind) override;
	bool StateChangePending() override;
	void GameError(const char* text) override;
	void ServerInfo(zoxStr& name, zoxStr& map, uint8_t& mode) override;
	// zoxNetworkGame: the protocol.
	bool DoPacket(int32_t node, zoxPacket& packet, uint8_t type) override;
	void GameSnapshot(int32_t node, const zoxArray<int32_t>& players) override;
	void DoCommand(int32_t node, zoxPacket& slot) override;
	void SendCvar(const char* name, const char* value) override { UpdateCvar(name, value); }

	// zoxNetworkMessages.
	void UpdateCvar(const char* name, const char* value) override;
	void AddPlayer(int32_t id) override;
	void RemovePlayer(int32_t id, const char* reason) override;
	void UpdatePlayer(int32_t id) override;
	void SetTeam(int32_t id, int32_t team) override;
	void SetTeamNumber(int32_t id, int32_t team) override;
	void UpdateKill(int32_t id, int32_t kills) override;
	void UpdateScores() override;
	void UpdateGoals(const int16_t teamGoals[4]) override;
	void UpdateTime(float ticks) override;
	void ChangeLevel(const char* level) override;
	void EndLevel() override;
	void SetGameState(int32_t state) override;
	void PlayerDamage(int32_t id, zoxGameObject* attacker, float damage, float shield, float hull,
		const zoxVec3& direction, float push) override;
	void PlayerRespawn(int32_t id, int32_t start) override;
	void TakePrimary(int32_t id, uint32_t weaponID) override;
	void TakeSecondary(int32_t id, uint32_t weaponID) override;
	int16_t SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) override;
	void SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
		const zoxVec3& direction, float speed, bool appear, float life) override;
	int16_t OnPickup(int16_t netId, int32_t player) override;
	void PickupDisappear(int16_t netId) override;
	int16_t PickupKill(int16_t netId) override;
	void SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex, zoxActor* owner,
		float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation, uint16_t group,
		zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) override;
	void ParticleDetonate(zoxParticle* particle) override;
	void RemoveParticle(zoxParticle* particle) override;
	void UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) override;
	void OnScatter(zoxGameObject* object) override;
	void PlayerInputClient() override;
	void PlayerInputServer() override;

	// A handler: a refusal text, null when it acted.
	using handler_t = const char* (zoxMorvaneNetGame::*)(int32_t node, const zoxGameMessage::record_s& message);
	struct handlerRow_s {
		zoxGameMessage::kind_e kind;
		handler_t run;
	};
	// The handler table holds one row per kind, in the order of the kinds.
	static constexpr bool HandlersInKindOrder();

private:
	// A session that ended under the player (NOTICE_ENDED): its screens are
	// closed, and the notice waits for the title screen the game is going
	// back to, whose switch would otherwise close it unseen.
	void TellSessionEnded(const char* title, const char* text);
	void ShowSessionEnded();
	void OnStateChange();

	// Sending: a message is the one outgoing record, written when sent.
	zoxGameMessage::record_s& Begin(uint8_t kind);
	bool Written();
	void SendAll();
	bool SendNode(int32_t node);
	void SendWeapon(uint8_t kind, int32_t id, uint32_t weaponID);
	void SendObject(uint8_t kind, int16_t netId);
	void BeginSpawnPickup(int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
		const zoxVec3& direction, float speed, bool appear, float life);

	// Receiving: the input records message 26 starts from, the server's
	// input datagram, and the handlers of the table, one a kind or a few
	// kinds alike.
	int32_t NodeInputs(int32_t node);
	bool DoInputClient(zoxPacket& packet);
	void Refuse(const char* why, int32_t kind, int32_t node);
	bool OwnedBy(int32_t node, int32_t player);
	// The player a message about a player names, with the refusal when there
	// is none or (on the server) the sending machine does not control it.
	zoxPlayer* SenderPlayer(int32_t node, int32_t id, const char*& refusal);
	static const handlerRow_s kHandlers[zoxGameMessage::KIND_COUNT];
	const char* RunCvar(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunAddPlayer(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunRemovePlayer(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunPlayerName(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunTeam(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunSnapshot(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunKill(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunScores(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunTime(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunChangeLevel(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunGameState(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunDamage(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunRespawn(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunTakeWeapon(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunSpawnPickup(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunOnPickup(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunPickupDisappear(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunObjectGone(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunSpawnParticle(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunDetonate(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunGoals(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunPosition(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunScatter(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunEndLevel(int32_t node, const zoxGameMessage::record_s& message);
	const char* RunInput(int32_t node, const zoxGameMessage::record_s& message);

	zoxGameMessage::record_s m_out;
	zoxPacket m_sendData;
	// The input datagram, built every tick on the server.
	zoxPacket m_inputData;
	uint8_t m_inputBytes[zoxInputDatagram::SIZE] = {};
	// What this client last sent for each local slot; until the first
	// message of a play period every part is sent.
	zoxPlayerCommandBuffer::cmdBuff_S m_lastSent[zoxGameMessage::LOCAL_PLAYERS];
	bool m_bFirstSent = false;
	// The tick of the last input datagram applied here, while one was.
	int32_t m_iInputTick = 0;
	bool m_bHaveInputTick = false;
	zoxInputDatagram::record_s m_inputRecord;
	// The message being run: one record, kept for the reader's whole life.
	zoxGameMessage::record_s m_message;
	// The notice of a session that ended, while it waits for the title screen.
	zoxStr m_endedTitle;
	zoxStr m_endedText;
	bool m_bEndedHeld = false;

	// The player's own values of the settings a server sent this client,
	// each kept at the first value received and put back when the session
	// ends: the next game the player hosts starts from them.
	struct ownSetting_s {
		zoxCvar* variable = nullptr;
		zoxStr value;
	};
	static constexpr int32_t OWN_SETTINGS = 32;
	ownSetting_s m_ownSettings[OWN_SETTINGS];
	int32_t m_ownSettingCount = 0;
};
