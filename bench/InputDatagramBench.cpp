// The server's input datagram of one tick with sixteen players in play
// (each one's placement epoch, command, bike position, group and rotation), built and handed
// to the session by the game's own sender, against packing the same fields
// of the same players with a plain big-endian writer over an array and
// handing over the same bytes. The hand-over is a copy into a send buffer
// in both runs (the session's compression and socket are measured
// elsewhere). The reference runs first; the game's run reports
// speed_vs_reference (the reference's time over its own: 1.0 is as fast)
// and bytes_per_player_per_tick. Datagrams that differ are reported as an
// error.
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxNetworkMessages.h"
#include "network/zoxPacket.h"
#include "BenchHelpers.h"
#include "BikeRooms.h"
#include "support/FakeNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace InputDatagramBench {

namespace {

constexpr int32_t PLAYERS = 16;
constexpr int32_t DATAGRAM = 1196;

// The session's side: the datagram copied out, as a send would.
class SinkNetwork : public FakeNetwork {
public:
	uint8_t sent[DATAGRAM] = {};
	int32_t length = 0;
	void SendPacketToAll(zoxPacket& payload) override {
		length = payload.Length();
		std::memcpy(sent, payload.Data(), static_cast<size_t>(length));
	}
};

zoxGameInstance& Game() {
	return *static_cast<zoxGameInstance*>(zoxGame::cLocal);
}

// Sixteen players in play in the rooms, each with its own command and place.
class ServerInPlay {
public:
	ServerInPlay() : m_previous(zoxNetwork::cNet) {
		zoxNetwork::cNet = &network;
		network.netgame = true;
		network.server = true;
		zoxGameInstance& game = Game();
		game.m_pendingGameState = GAMESTATE_NONE;
		game.m_currentGameState = GAMESTATE_PLAYLOOP;
		game.m_iTickCount = 98765;
		for (int32_t id = 0; id < PLAYERS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_state = zoxPlayer::STATE_ACTIVE;
			player->m_cmd.m_buttons = static_cast<uint16_t>(0x0400 | (id * 37));
			player->m_cmd.m_yaw = 0.01f * static_cast<float>(id);
			player->m_cmd.m_pitch = -0.02f;
			player->m_cmd.m_forward = 1.0f;
			player->m_cmd.m_strafe = 0.0f;
			zoxRefCountPtr<zoxPuppet> bike(static_cast<zoxPuppet*>(zoxPuppet::Create()));
			bike->m_vOrigin = zoxVec3(300.0f + 180.0f * static_cast<float>(id), 512.0f, 100.0f + static_cast<float>(id));
			bike->SetAndLinkGroup(static_cast<uint32_t>(id % 3));
			bike->m_orientation = zoxQuat(0.0f, 0.0f, 0.38268343f, 0.92387953f);
			player->m_pActor = bike;
			m_bikes.push_back(bike);
		}
	}
	~ServerInPlay() {
		zoxGameInstance& game = Game();
		for (int32_t id = 0; id < PLAYERS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_pActor = nullptr;
			player->m_state = zoxPlayer::STATE_FREE;
			player->m_cmd = zoxPlayerCmd();
		}
		for (zoxRefCountPtr<zoxPuppet>& bike : m_bikes) {
			bike->Remove();
		}
		m_bikes.clear();
		game.UpdateGameObjects();
		game.m_currentGameState = GAMESTATE_NONE;
		zoxNetwork::cNet = m_previous;
	}
	ServerInPlay(const ServerInPlay&) = delete;
	ServerInPlay& operator=(const ServerInPlay&) = delete;

	SinkNetwork network;

private:
	zoxNetwork* m_previous;
	std::vector<zoxRefCountPtr<zoxPuppet>> m_bikes;
};

BikeRooms::rooms_s& Rooms() {
	static std::unique_ptr<BikeRooms::rooms_s> rooms;
	if (!rooms) {
		rooms.reset(new BikeRooms::rooms_s());
	}
	return *rooms;
}

double& ReferenceSeconds() {
	static double seconds = 0.0;
	return seconds;
}

// The reference datagram of the last run, to compare the game's with.
std::vector<uint8_t>& ReferenceBytes() {
	static std::vector<uint8_t> bytes;
	return bytes;
}

// Big-endian by hand over a plain array, no bounds.
struct plainWriter_s {
	uint8_t* at;
	void U8(uint8_t v) { *at++ = v; }
	// One swapped store rather than four byte stores, each of which the
	// compiler must assume may change the fields being read.
	void U32(uint32_t v) {
		v = __builtin_bswap32(v);
		std::memcpy(at, &v, 4);
		at += 4;
	}
	void F32(float f) {
		uint32_t v;
		std::memcpy(&v, &f, 4);
		U32(v);
	}
	void Varint(uint32_t v) {
		while (v > 0x7f) {
			U8(static_cast<uint8_t>((v & 0x7f) | 0x80));
			v >>= 7;
		}
		U8(static_cast<uint8_t>(v));
	}
};

int32_t PackPlain(uint8_t* bytes) {
	zoxGameInstance& game = Game();
	plainWriter_s w{bytes};
	w.U8(7);
	w.U32(static_cast<uint32_t>(game.GetTickCount()));
	for (int32_t id = 0; id < PLAYERS; ++id) {
		const zoxPlayer* player = game.GetPlayer(id);
		const zoxPuppet* bike = player->m_pActor.Get();
		if (bike == nullptr || player->m_state != zoxPlayer::STATE_ACTIVE) {
			continue;
		}
		w.U8(static_cast<uint8_t>(id));
		w.U8(player->m_cmdBuffer.m_epoch);
		w.Varint(player->m_cmd.m_buttons);
		w.F32(player->m_cmd.m_yaw);
		w.F32(player->m_cmd.m_pitch);
		w.F32(player->m_cmd.m_forward);
		w.F32(player->m_cmd.m_strafe);
		w.F32(bike->m_vOrigin.x);
		w.F32(bike->m_vOrigin.y);
		w.F32(bike->m_vOrigin.z);
		w.Varint(bike->m_dwGroup);
		w.F32(bike->m_orientation.x);
		w.F32(bike->m_orientation.y);
		w.F32(bike->m_orientation.z);
		w.F32(bike->m_orientation.w);
	}
	return static_cast<int32_t>(w.at - bytes);
}

void BM_InputDatagram_PlainWriter(benchmark::State& state) {
	if (!Rooms().error.empty()) {
		state.SkipWithError(Rooms().error.c_str());
		return;
	}
	zoxMorvaneGame::GetLevel().Reset(&Rooms().level);
	ServerInPlay server;
	uint8_t packed[DATAGRAM];
	ReferenceSeconds() = TimePasses(state, [&] {
		const int32_t length = PackPlain(packed);
		server.network.length = length;
		std::memcpy(server.network.sent, packed, static_cast<size_t>(length));
		benchmark::DoNotOptimize(server.network.sent);
	});
	ReferenceBytes().assign(server.network.sent, server.network.sent + server.network.length);
	state.counters["bytes_per_player_per_tick"] = static_cast<double>(server.network.length - 5) / PLAYERS;
	zoxMorvaneGame::GetLevel().Release();
}
BENCHMARK(BM_InputDatagram_PlainWriter);

void BM_InputDatagram_zoxPacket(benchmark::State& state) {
	if (!Rooms().error.empty()) {
		state.SkipWithError(Rooms().error.c_str());
		return;
	}
	zoxMorvaneGame::GetLevel().Reset(&Rooms().level);
	ServerInPlay server;
	const double seconds = TimePasses(state, [&] {
		zoxNetworkMessages::cMessages->PlayerInputServer();
		benchmark::DoNotOptimize(server.network.sent);
	});
	const std::vector<uint8_t> sent(server.network.sent, server.network.sent + server.network.length);
	zoxMorvaneGame::GetLevel().Release();
	if (!ReferenceBytes().empty() && sent != ReferenceBytes()) {
		state.SkipWithError("the datagram differs from the plain writer's");
		return;
	}
	if (ReferenceSeconds() > 0.0) {
		state.counters["speed_vs_reference"] = ReferenceSeconds() / seconds;
	}
	state.counters["bytes_per_player_per_tick"] = static_cast<double>(server.network.length - 5) / PLAYERS;
}
BENCHMARK(BM_InputDatagram_zoxPacket);

}

} // namespace InputDatagramBench
