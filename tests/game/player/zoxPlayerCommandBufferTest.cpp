// The server's queue of a remote player's commands, in the rooms fixture
// "chain" (start 0 at (512, 512, 256) facing +x): the reader of a player's
// part of the client input message, the server's records of each player of
// a node as the game's messages take them in, the bound of the queue, and
// the replay of three commands a tick that flies the remote player's bike.
#include "core/zoxEngineCvars.h"
#include "game/gameMode/zoxGameModeMultiplayer.h"
#include "game/net/zoxMorvaneInputDatagram.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/net/zoxMorvaneGameMessage.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxPacket.h"
#include "support/BikeSkins.h"
#include "support/ChainRoomsNetgame.h"
#include "support/CollisionLevels.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using cmdBuff_S = zoxPlayerCommandBuffer::cmdBuff_S;

constexpr int32_t REMOTE = 1;
constexpr int32_t NODE = 1;
constexpr int FORWARD_ACTION = 2;
const zoxVec3 START(512.0f, 512.0f, 256.0f);

// A message as large as a datagram carries.
constexpr int32_t MESSAGE_SIZE = 1196;

// The client's side of one player's part, as the game writes it.
void WritePart(zoxPacket& packet, uint8_t changed, const cmdBuff_S& values) {
	ASSERT_TRUE(zoxPlayerCommandBuffer::WritePlayerInput(packet, changed, values)) << int(changed);
}

// The first size bytes of a written message, as the server receives them.
zoxPacket Received(const uint8_t* bytes, size_t size) {
	zoxPacket packet(MESSAGE_SIZE);
	EXPECT_TRUE(packet.CopyFrom(bytes, static_cast<int32_t>(size)));
	return packet;
}

cmdBuff_S Old() {
	cmdBuff_S record;
	record.cmd.m_buttons = 0x11;
	record.cmd.m_yaw = 0.5f;
	record.cmd.m_pitch = -0.5f;
	record.cmd.m_forward = 0.25f;
	record.cmd.m_strafe = -0.25f;
	record.primarySlot = 1;
	record.secondarySlot = 2;
	record.epoch = 3;
	record.origin = zoxVec3(1.0f, 2.0f, 3.0f);
	record.group = 4;
	record.rotation = zoxQuat(0.0f, 0.0f, 0.0f, 1.0f);
	return record;
}

cmdBuff_S New() {
	cmdBuff_S record;
	record.cmd.m_buttons = 0x7fff;
	record.cmd.m_yaw = -0.125f;
	record.cmd.m_pitch = 0.0625f;
	record.cmd.m_forward = -1.0f;
	record.cmd.m_strafe = 1.0f;
	record.primarySlot = 7;
	record.secondarySlot = 8;
	record.epoch = 9;
	record.origin = zoxVec3(-2048.0f, 640.5f, 12.25f);
	record.group = 300;
	record.rotation = zoxQuat(0.0f, 0.0f, 0.70710677f, 0.70710677f);
	return record;
}

class CommandBufferTest : public ChainRoomsNetgameTest {
protected:
	void SetUp() override {
		ChainRoomsNetgameTest::SetUp();
		if (HasFatalFailure()) {
			return;
		}
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayerCommandBuffer::ServerRecord(id) = cmdBuff_S();
		}
		remote = game.GetPlayer(REMOTE);
		remote->m_state = zoxPlayer::STATE_ACTIVE;
		remote->m_bInGame = true;
		remote->m_bPresent = true;
		network.net.server = true;
		network.net.nodePlayers.resize(2);
		network.net.nodePlayers[NODE].Add(REMOTE);
	}

	void TearDown() override {
		if (bike.IsValid()) {
			bike->Remove();
			bike = nullptr;
		}
		ChainRoomsNetgameTest::TearDown();
	}

	// The remote player's bike on start 0, as the server's mode places it.
	zoxPuppet* Ride() {
		bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->SetOwner(REMOTE);
		bike->Spawn();
		EXPECT_TRUE(bike->SetPlayerStart(0));
		return bike.Get();
	}

	// A client input message (26) as the server's game reads it: its kind,
	// then one part per player of the node, written by the caller.
	static zoxPacket InputMessage() {
		zoxPacket message(MESSAGE_SIZE);
		message.WriteByte(zoxGameMessage::PLAYER_INPUT);
		return message;
	}
	// The message as the node's reliable channel hands it to the game.
	static void Deliver(zoxPacket& message) {
		message.PosReset();
		zoxNetworkGame::cGame->DoCommand(NODE, message);
	}

	// Queues records straight into the remote player's buffer.
	void Queue(int count, uint16_t buttons = 0) {
		for (int i = 0; i < count; ++i) {
			cmdBuff_S record;
			record.cmd.m_buttons = buttons;
			record.cmd.m_tick = static_cast<uint32_t>(i);
			remote->m_cmdBuffer.BufferInput(record);
		}
	}

	zoxPlayer* remote = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
};

}

TEST(CommandBufferRead, EachAnnouncedPartIsReadAndTheOthersKeepTheirValue) {
	const uint8_t masks[] = {0x00, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0xFE, 0xFF, 0x85};
	for (uint8_t changed : masks) {
		zoxPacket packet(MESSAGE_SIZE);
		WritePart(packet, changed, New());
		zoxPacket reading = Received(packet.Data(), static_cast<size_t>(packet.Length()));
		cmdBuff_S record = Old();
		ASSERT_TRUE(zoxPlayerCommandBuffer::ReadPlayerInput(reading, record)) << int(changed);
		EXPECT_EQ(reading.Position(), reading.Length()) << int(changed) << ": every announced byte is taken";
		const cmdBuff_S want = Old();
		const cmdBuff_S sent = New();
		auto pick = [changed](uint8_t bit, auto fresh, auto kept) { return (changed & bit) ? fresh : kept; };
		EXPECT_EQ(record.changed, changed);
		EXPECT_EQ(record.cmd.m_buttons, pick(0x02, sent.cmd.m_buttons, want.cmd.m_buttons)) << int(changed);
		EXPECT_EQ(record.cmd.m_yaw, pick(0x04, sent.cmd.m_yaw, want.cmd.m_yaw)) << int(changed);
		EXPECT_EQ(record.cmd.m_pitch, pick(0x08, sent.cmd.m_pitch, want.cmd.m_pitch)) << int(changed);
		EXPECT_EQ(record.cmd.m_forward, pick(0x10, sent.cmd.m_forward, want.cmd.m_forward)) << int(changed);
		EXPECT_EQ(record.cmd.m_strafe, pick(0x10, sent.cmd.m_strafe, want.cmd.m_strafe)) << int(changed);
		EXPECT_EQ(record.primarySlot, pick(0x20, sent.primarySlot, want.primarySlot)) << int(changed);
		EXPECT_EQ(record.secondarySlot, pick(0x40, sent.secondarySlot, want.secondarySlot)) << int(changed);
		EXPECT_EQ(record.epoch, pick(0x80, sent.epoch, want.epoch)) << int(changed);
		EXPECT_EQ(record.origin, pick(0x01, sent.origin, want.origin)) << int(changed);
		EXPECT_EQ(record.group, pick(0x01, sent.group, want.group)) << int(changed);
		const zoxQuat rotation = pick(0x01, sent.rotation, want.rotation);
		EXPECT_EQ(record.rotation.z, rotation.z) << int(changed);
		EXPECT_EQ(record.rotation.w, rotation.w) << int(changed);
	}
}

TEST(CommandBufferRead, APartThatRunsOutIsAnError) {
	const uint8_t masks[] = {0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0xFF};
	for (uint8_t changed : masks) {
		zoxPacket whole(MESSAGE_SIZE);
		WritePart(whole, changed, New());
		for (size_t size = 0; size < static_cast<size_t>(whole.Length()); ++size) {
			zoxPacket reading = Received(whole.Data(), size);
			cmdBuff_S record;
			EXPECT_FALSE(zoxPlayerCommandBuffer::ReadPlayerInput(reading, record))
				<< int(changed) << " cut to " << size << " of " << whole.Length() << " bytes";
		}
	}
}

namespace {

// Message 26 read straight from its bytes, sharing nothing with zoxPacket:
// big-endian fields, varints of 7-bit groups lowest first.
struct wireReader_s {
	const std::vector<uint8_t>& bytes;
	size_t at = 0;
	bool ok = true;

	uint8_t Byte() {
		if (at >= bytes.size()) {
			ok = false;
			return 0;
		}
		return bytes[at++];
	}
	uint32_t Bits32() {
		uint32_t value = 0;
		for (int i = 0; i < 4; ++i) {
			value = (value << 8) | Byte();
		}
		return value;
	}
	uint64_t Varint() {
		uint64_t value = 0;
		for (int shift = 0; shift < 64; shift += 7) {
			const uint8_t b = Byte();
			value |= static_cast<uint64_t>(b & 0x7f) << shift;
			if (!(b & 0x80)) {
				return value;
			}
		}
		ok = false;
		return 0;
	}
};

uint32_t BitsOf(float value) {
	uint32_t bits;
	std::memcpy(&bits, &value, 4);
	return bits;
}

}

TEST(CommandBufferRead, AMessageThePlayerWritesDecodesFieldForFieldOnTheWire) {
	cmdBuff_S exact = New();
	// Values no scale of the position survives: they travel as they are.
	exact.origin = zoxVec3(1234.5678f, -0.0f, 3.0e-7f);
	exact.cmd.m_yaw = std::nanf("5");
	exact.group = 70000;
	const struct {
		uint8_t changed;
		cmdBuff_S values;
	} records[] = {
		{0xFF, exact},
		{0xFE, New()},
		{0x11, Old()},
		{0x00, New()},
		{0x81, exact},
	};
	zoxPacket packet(MESSAGE_SIZE);
	packet.WriteByte(26);
	for (const auto& r : records) {
		WritePart(packet, r.changed, r.values);
	}
	const std::vector<uint8_t> bytes(packet.Data(), packet.Data() + packet.Length());
	wireReader_s wire{bytes};
	EXPECT_EQ(wire.Byte(), 26);
	for (const auto& r : records) {
		const cmdBuff_S& v = r.values;
		const int c = r.changed;
		ASSERT_EQ(wire.Byte(), r.changed);
		if (r.changed & 0x02) {
			EXPECT_EQ(wire.Varint(), v.cmd.m_buttons) << c;
		}
		if (r.changed & 0x04) {
			EXPECT_EQ(wire.Bits32(), BitsOf(v.cmd.m_yaw)) << c;
		}
		if (r.changed & 0x08) {
			EXPECT_EQ(wire.Bits32(), BitsOf(v.cmd.m_pitch)) << c;
		}
		if (r.changed & 0x10) {
			EXPECT_EQ(wire.Bits32(), BitsOf(v.cmd.m_forward)) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.cmd.m_strafe)) << c;
		}
		if (r.changed & 0x20) {
			EXPECT_EQ(wire.Byte(), v.primarySlot) << c;
		}
		if (r.changed & 0x40) {
			EXPECT_EQ(wire.Byte(), v.secondarySlot) << c;
		}
		if (r.changed & 0x80) {
			EXPECT_EQ(wire.Byte(), v.epoch) << c;
		}
		if (r.changed & 0x01) {
			EXPECT_EQ(wire.Bits32(), BitsOf(v.origin.x)) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.origin.y)) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.origin.z)) << c;
			EXPECT_EQ(wire.Varint(), v.group) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.rotation.x)) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.rotation.y)) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.rotation.z)) << c;
			EXPECT_EQ(wire.Bits32(), BitsOf(v.rotation.w)) << c;
		}
	}
	EXPECT_TRUE(wire.ok);
	EXPECT_EQ(wire.at, bytes.size()) << "nothing written beyond the announced parts";

	// And the server's reader takes the same values back.
	zoxPacket reading = Received(bytes.data(), bytes.size());
	EXPECT_EQ(reading.ReadByte(), 26);
	cmdBuff_S record;
	ASSERT_TRUE(zoxPlayerCommandBuffer::ReadPlayerInput(reading, record));
	EXPECT_EQ(BitsOf(record.origin.x), BitsOf(exact.origin.x));
	EXPECT_EQ(BitsOf(record.origin.y), BitsOf(-0.0f));
	EXPECT_EQ(BitsOf(record.cmd.m_yaw), BitsOf(exact.cmd.m_yaw));
	EXPECT_EQ(record.group, 70000u);
}

TEST(CommandBufferRead, APlacementGroupPast32BitsStaysOutOfRange) {
	zoxPacket packet(MESSAGE_SIZE);
	packet.WriteByte(zoxPlayerCommandBuffer::CHANGED_PLACEMENT);
	packet.WriteVec3(zoxVec3(1.0f, 2.0f, 3.0f));
	packet.Write7bitEncode((1ull << 32) + 1);
	packet.WriteQuat(zoxQuat());
	packet.PosReset();
	cmdBuff_S record;
	ASSERT_TRUE(zoxPlayerCommandBuffer::ReadPlayerInput(packet, record));
	EXPECT_EQ(record.group, UINT32_MAX) << "not group 1";
}

TEST_F(CommandBufferTest, AMessageFillsEachPlayerOfItsNodeInOrderAndQueuesWholeRecords) {
	constexpr int32_t SECOND = 5;
	network.net.nodePlayers[NODE].Add(SECOND);
	game.GetPlayer(SECOND)->m_state = zoxPlayer::STATE_ACTIVE;
	cmdBuff_S first = New();
	first.cmd.m_buttons = 0x4;
	cmdBuff_S second = New();
	second.cmd.m_buttons = 0x8;
	zoxPacket message = InputMessage();
	WritePart(message, 0xFE, first);
	WritePart(message, 0x02, second);
	Deliver(message);
	// A later message announcing nothing repeats the last values.
	zoxPacket quiet = InputMessage();
	quiet.WriteByte(0);
	quiet.WriteByte(0);
	Deliver(quiet);

	EXPECT_TRUE(network.net.disconnects.empty());
	ASSERT_EQ(remote->m_cmdBuffer.QueuedCount(), 2u);
	ASSERT_EQ(game.GetPlayer(SECOND)->m_cmdBuffer.QueuedCount(), 2u);
	for (uint32_t i = 0; i < 2; ++i) {
		EXPECT_EQ(remote->m_cmdBuffer.m_cmdBuffers[i].cmd.m_buttons, 0x4) << i;
		EXPECT_EQ(remote->m_cmdBuffer.m_cmdBuffers[i].primarySlot, 7) << i;
		EXPECT_EQ(game.GetPlayer(SECOND)->m_cmdBuffer.m_cmdBuffers[i].cmd.m_buttons, 0x8) << i;
	}
	EXPECT_EQ(remote->m_cmdBuffer.m_cmdBuffers[1].changed, 0) << "the last message's change byte";
	EXPECT_EQ(game.GetPlayer(SECOND)->m_cmdBuffer.m_cmdBuffers[0].primarySlot, 0) << "never sent to that player";
	game.GetPlayer(SECOND)->m_cmdBuffer.ClearInputs();
	game.GetPlayer(SECOND)->m_state = zoxPlayer::STATE_FREE;
}

TEST_F(CommandBufferTest, AShortMessageDisconnectsItsNodeAndQueuesNothing) {
	network.net.nodePlayers[NODE].Add(6);
	zoxPacket message = InputMessage();
	WritePart(message, 0x1E, New());
	message.WriteByte(0x04);  // the second player's turn is missing
	Deliver(message);
	ASSERT_EQ(network.net.disconnects.size(), 1u);
	EXPECT_EQ(network.net.disconnects[0].first, NODE);
	EXPECT_EQ(network.net.disconnects[0].second, "Illegal input length");
	EXPECT_EQ(remote->m_cmdBuffer.QueuedCount(), 0u);
	EXPECT_EQ(game.GetPlayer(6)->m_cmdBuffer.QueuedCount(), 0u);
}

TEST_F(CommandBufferTest, OutsideThePlayLoopTheRecordsFollowButNothingIsQueued) {
	game.m_currentGameState = GAMESTATE_CHANGELEVEL;
	zoxPacket message = InputMessage();
	WritePart(message, 0x02, New());
	Deliver(message);
	EXPECT_EQ(remote->m_cmdBuffer.QueuedCount(), 0u);
	EXPECT_EQ(zoxPlayerCommandBuffer::ServerRecord(REMOTE).cmd.m_buttons, 0x7fff);
	EXPECT_TRUE(network.net.disconnects.empty());
}

// A number that is not one would poison the bike it flies: the message is
// refused whole, and the records stay as the last message left them.
TEST_F(CommandBufferTest, AMessageCarryingANumberNotFiniteIsRefusedAndQueuesNothing) {
	const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
	const float INFINITE = std::numeric_limits<float>::infinity();
	const struct {
		const char* name;
		uint8_t changed;
		void (*spoil)(cmdBuff_S& record, float value);
		float value;
		bool refused;
	} rows[] = {
		{"every number finite", 0xFF, [](cmdBuff_S&, float) {}, 0.0f, false},
		{"yaw not a number", 0x04, [](cmdBuff_S& r, float v) { r.cmd.m_yaw = v; }, NOT_A_NUMBER, true},
		{"pitch infinite", 0x08, [](cmdBuff_S& r, float v) { r.cmd.m_pitch = v; }, INFINITE, true},
		{"forward not a number", 0x10, [](cmdBuff_S& r, float v) { r.cmd.m_forward = v; }, NOT_A_NUMBER, true},
		{"strafe below every number", 0x10, [](cmdBuff_S& r, float v) { r.cmd.m_strafe = v; }, -INFINITE, true},
		{"position not a number", 0x01, [](cmdBuff_S& r, float v) { r.origin.y = v; }, NOT_A_NUMBER, true},
		{"rotation infinite", 0x01, [](cmdBuff_S& r, float v) { r.rotation.w = v; }, INFINITE, true},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		remote->m_cmdBuffer.ClearInputs();
		zoxPlayerCommandBuffer::ServerRecord(REMOTE) = Old();
		app.app.printed.clear();
		cmdBuff_S sent = New();
		row.spoil(sent, row.value);
		zoxPacket message = InputMessage();
		WritePart(message, static_cast<uint8_t>(row.changed | 0x02), sent);
		Deliver(message);
		EXPECT_TRUE(network.net.disconnects.empty()) << "a whole message is no reason to drop its sender";
		EXPECT_EQ(remote->m_cmdBuffer.QueuedCount(), row.refused ? 0u : 1u);
		EXPECT_EQ(zoxPlayerCommandBuffer::ServerRecord(REMOTE).cmd.m_buttons,
			row.refused ? Old().cmd.m_buttons : New().cmd.m_buttons)
			<< "the record keeps nothing of a refused message";
		EXPECT_EQ(app.app.printed.find("number not finite") != std::string::npos, row.refused) << app.app.printed;
	}
}

TEST_F(CommandBufferTest, ReplayRunsThreeCommandsATickOldestFirstOnlyInTheLevel) {
	const struct {
		uint32_t state;
		uint32_t queued;
		int32_t ticksRun;
		uint32_t left;
		uint32_t firstLeft;  // m_tick of the oldest left
	} steps[] = {
		{zoxPlayer::STATE_OUT_OF_LEVEL, 5, 0, 5, 0},
		{zoxPlayer::STATE_ACTIVE, 5, 3, 2, 3},
		{zoxPlayer::STATE_ACTIVE, 2, 2, 0, 0},
		{zoxPlayer::STATE_ACTIVE, 0, 0, 0, 0},
	};
	Queue(5);
	for (const auto& step : steps) {
		remote->m_state = step.state;
		ASSERT_EQ(remote->m_cmdBuffer.QueuedCount(), step.queued);
		const int32_t before = remote->m_iTicks;
		zoxMorvaneGame::RunNetworkPlayers();
		EXPECT_EQ(remote->m_iTicks - before, step.ticksRun) << "state " << step.state << ", " << step.queued << " queued";
		ASSERT_EQ(remote->m_cmdBuffer.QueuedCount(), step.left);
		if (step.left) {
			EXPECT_EQ(remote->m_cmdBuffer.m_cmdBuffers[0].cmd.m_tick, step.firstLeft);
		}
	}
	EXPECT_EQ(remote->m_cmd.m_tick, 4u) << "the last replayed command is the player's";
}

TEST_F(CommandBufferTest, GrabWithNothingToReplayHandsOutAnEmptyRecord) {
	ConsolePrintRecorder printed;
	const cmdBuff_S& none = remote->m_cmdBuffer.GrabNextInput();
	EXPECT_EQ(none.cmd.m_buttons, 0);
	EXPECT_EQ(none.changed, 0);
	ASSERT_FALSE(printed.lines().empty());
	EXPECT_EQ(printed.lines().back().text, "zoxPlayer::GrabNextInput: player 1 m_cmdBuffers.Length() == 0\n");
	remote->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
	Queue(1, 0x3);
	EXPECT_EQ(remote->m_cmdBuffer.GrabNextInput().cmd.m_buttons, 0) << "not in the level";
	EXPECT_EQ(remote->m_cmdBuffer.QueuedCount(), 1u);
}

TEST_F(CommandBufferTest, APlacementOfTheCurrentEpochWithinTheBikesReachMovesItAndOthersLeaveIt) {
	Ride();
	// Player bikes take their player's id, as the play loop gives them.
	ASSERT_EQ(zoxNetworkObjectPool::AssignNetIDForce(bike.Get(), REMOTE), REMOTE);
	const zoxQuat turned(0.0f, 0.0f, 0.38268343f, 0.92387953f);
	// Two ticks of the stock bike's fastest flight and push, and a unit.
	const float reach = 2.0f * bike->MaxStepPerTick() + 1.0f;
	ASSERT_GT(reach, 100.0f);
	const zoxVec3 nearby = START + zoxVec3(reach * 0.6f, -reach * 0.5f, reach * 0.3f);
	const zoxVec3 justOut = START + zoxVec3(reach + 0.5f, 0.0f, 0.0f);
	const zoxVec3 elsewhere(1536.0f, 500.0f, 200.0f);
	const struct {
		const char* name;
		uint8_t changed;
		// Relative to the buffer's epoch.
		int epochOffset;
		zoxVec3 origin;
		uint32_t group;
		bool moves;
		uint32_t wantGroup;
		// Refused: a new epoch starts where the server has the bike.
		bool refused;
	} cases[] = {
		{"no placement bit", 0x00, 0, nearby, 1, false, 0, false},
		{"an older epoch nearby", 0x01, -1, nearby, 1, false, 0, false},
		// Sent before the client heard of the server's placement.
		{"an older epoch across the level", 0x01, -1, elsewhere, 1, false, 0, false},
		{"a later epoch", 0x01, 1, nearby, 1, false, 0, false},
		{"placement", 0x01, 0, nearby, 1, true, 1, false},
		{"a group beyond the level", 0x01, 0, nearby, 9, true, 0, false},
		{"across the level", 0x01, 0, elsewhere, 1, false, 0, true},
		{"just out of reach", 0x01, 0, justOut, 0, false, 0, true},
		{"not a number", 0x01, 0, zoxVec3(std::nanf(""), 0.0f, 0.0f), 0, false, 0, true},
	};
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& c : cases) {
		bike->m_vOrigin = START;
		bike->SetAndLinkGroup(0);
		bike->m_orientation = zoxQuat();
		buffer.NewPlacement(START);
		const uint8_t epoch = buffer.m_epoch;
		const uint32_t refusals = buffer.m_dwRefusedPlacements;
		network.net.transmitted.clear();
		cmdBuff_S record;
		record.changed = c.changed;
		record.epoch = static_cast<uint8_t>(epoch + c.epochOffset);
		record.origin = c.origin;
		record.group = c.group;
		record.rotation = turned;
		buffer.BufferInput(record);
		buffer.GrabNextInput();
		buffer.PopInput();
		EXPECT_EQ(bike->m_vOrigin, c.moves ? c.origin : START) << c.name;
		EXPECT_EQ(bike->m_orientation.z, c.moves ? turned.z : 0.0f) << c.name;
		if (c.moves) {
			const zoxVec3 forward = zoxMatrix(turned).TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f));
			EXPECT_NEAR(bike->Forward().x, forward.x, 1e-5f) << c.name << ": the matrix follows the rotation";
			EXPECT_NEAR(bike->Forward().y, forward.y, 1e-5f) << c.name;
			EXPECT_LT(bike->Forward().x, 0.8f) << c.name << ": no longer along the start's +x";
		}
		EXPECT_EQ(bike->m_dwGroup, c.wantGroup) << c.name;
		EXPECT_EQ(buffer.m_dwRefusedPlacements - refusals, c.refused ? 1u : 0u) << c.name;
		EXPECT_EQ(buffer.m_epoch, static_cast<uint8_t>(epoch + (c.refused ? 1 : 0))) << c.name;
		// The next tick's datagram carries the answer, not a message of its own.
		EXPECT_TRUE(network.net.transmitted.empty()) << c.name;
	}
	zoxNetworkObjectPool::UnassignNetObjectForce(bike.Get());
}

// While the client is followed (its last placement taken), the reach is a
// command's flight from that placement. Once the server's flight stands
// for commands the client sent without a placement, the reach no longer
// grows with them: the next placement must lie near where the server has
// the bike.
TEST_F(CommandBufferTest, TheReachCountsFromTheLastPlacementTakenAndNeverGrowsWhileTheServersFlightStands) {
	Ride();
	const float step = bike->MaxStepPerTick();
	const float followed = step * (1.0f + zoxPlayerCommandBuffer::PLACEMENT_TICKS) +
		zoxPlayerCommandBuffer::PLACEMENT_SLACK;
	const float stood = step * zoxPlayerCommandBuffer::PLACEMENT_TICKS + zoxPlayerCommandBuffer::PLACEMENT_SLACK;
	const struct {
		// Commands without a placement between the one taken and the one tried.
		int32_t between;
		float distance;
		bool taken;
	} rows[] = {
		{0, followed - 0.5f, true},
		{0, followed + 0.5f, false},
		{1, stood - 0.5f, true},
		{1, stood + 0.5f, false},
		{3, stood + 0.5f, false},
		{20, stood - 0.5f, true},
		// The flight of the commands between, which the server did not see.
		{20, step * 20.0f, false},
		{3600, step * 100.0f, false},
		{5000, stood + 0.5f, false},
	};
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& row : rows) {
		bike->m_vOrigin = START;
		buffer.NewPlacement(START);
		cmdBuff_S record;
		record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
		record.epoch = buffer.m_epoch;
		record.origin = START;
		buffer.BufferInput(record);
		buffer.GrabNextInput();
		buffer.PopInput();
		// Commands without a placement, as a client withholding it sends them.
		for (int32_t i = 0; i < row.between; ++i) {
			Queue(1);
			buffer.GrabNextInput();
			buffer.PopInput();
		}
		// Along the chain's rooms: inside the level whatever the reach.
		record.origin = START + zoxVec3(row.distance, 0.0f, 0.0f);
		buffer.BufferInput(record);
		buffer.GrabNextInput();
		buffer.PopInput();
		EXPECT_EQ(bike->m_vOrigin, row.taken ? record.origin : START)
			<< row.between << " commands between, " << row.distance << " away";
	}
}

namespace {

// The rule sets' placement of a bike on a start, as a respawn makes it.
struct StartPlacer : zoxGameModeMultiplayer {
	using zoxGameModeMultiplayer::PlaceAtStart;
};

}

// The server puts the remote rider on another start (a respawn, a
// teleport): the placements the client sent before it heard of that are
// ignored, not refused, and the first of the new epoch from the new start
// is taken.
TEST_F(CommandBufferTest, AfterTheServerPutsTheBikeTheClientsEarlierPlacementsAreIgnoredAndItsNextOnesTaken) {
	Ride();
	levelStartPos_s other = level.m_startPositions[0];
	other.origin = zoxVec3(1536.0f, 500.0f, 200.0f);
	other.group = 1;
	level.m_startPositions.Add(other);
	const uint8_t before = remote->m_cmdBuffer.m_epoch;
	// The buffer outlives the tests: its count goes on from theirs.
	const uint32_t refusals = remote->m_cmdBuffer.m_dwRefusedPlacements;
	StartPlacer::PlaceAtStart(remote, 1);
	ASSERT_EQ(bike->m_vOrigin, other.origin);
	EXPECT_NE(remote->m_cmdBuffer.m_epoch, before) << "the server's placement starts an epoch";

	app.app.printed.clear();
	// A burst of the client's flight from start 0, still in the old epoch.
	const struct {
		const char* name;
		bool newEpoch;
		zoxVec3 origin;
		uint32_t group;
		zoxVec3 want;
	} steps[] = {
		{"from the old start", false, START, 0, other.origin},
		{"a little further", false, START + zoxVec3(8.0f, 0.0f, 0.0f), 0, other.origin},
		{"further still", false, START + zoxVec3(16.0f, 0.0f, 0.0f), 0, other.origin},
		{"the server's start heard", true, other.origin + zoxVec3(4.0f, 0.0f, 0.0f), 1,
			other.origin + zoxVec3(4.0f, 0.0f, 0.0f)},
		{"and on from there", true, other.origin + zoxVec3(12.0f, 0.0f, 0.0f), 1,
			other.origin + zoxVec3(12.0f, 0.0f, 0.0f)},
	};
	for (const auto& step : steps) {
		cmdBuff_S record;
		record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
		record.epoch = step.newEpoch ? remote->m_cmdBuffer.m_epoch : before;
		record.origin = step.origin;
		record.group = step.group;
		remote->m_cmdBuffer.BufferInput(record);
		remote->m_cmdBuffer.GrabNextInput();
		remote->m_cmdBuffer.PopInput();
		EXPECT_EQ(bike->m_vOrigin, step.want) << step.name;
		EXPECT_EQ(remote->m_cmdBuffer.m_dwRefusedPlacements, refusals) << step.name;
	}
	EXPECT_EQ(app.app.printed.find("out of its reach"), std::string::npos) << app.app.printed;
}

// A refusal converges: the new epoch covers every placement sent before the
// client heard of it, so one answer puts the client back, however many of
// its older placements the server still has queued.
TEST_F(CommandBufferTest, ARefusedPlacementStartsAnEpochAndTheQueuedOlderOnesAreNotRefusedAgain) {
	Ride();
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	buffer.NewPlacement(START);
	const uint8_t jumped = buffer.m_epoch;
	const uint32_t refusals = buffer.m_dwRefusedPlacements;
	const zoxVec3 elsewhere(1536.0f, 500.0f, 200.0f);
	// The client jumped, and went on sending from there for a while.
	for (int32_t i = 0; i < 2 * zoxPlayerCommandBuffer::WARNING_HOLD; ++i) {
		cmdBuff_S record;
		record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
		record.epoch = jumped;
		record.origin = elsewhere + zoxVec3(static_cast<float>(i), 0.0f, 0.0f);
		record.group = 1;
		buffer.BufferInput(record);
	}
	while (buffer.QueuedCount() > 0) {
		buffer.GrabNextInput();
		buffer.PopInput();
	}
	EXPECT_EQ(buffer.m_dwRefusedPlacements - refusals, 1u);
	EXPECT_EQ(buffer.m_epoch, static_cast<uint8_t>(jumped + 1));
	EXPECT_EQ(bike->m_vOrigin, START);
	// Back where the server has it, in the new epoch: taken.
	cmdBuff_S back;
	back.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
	back.epoch = buffer.m_epoch;
	back.origin = START + zoxVec3(2.0f, 0.0f, 0.0f);
	buffer.BufferInput(back);
	buffer.GrabNextInput();
	buffer.PopInput();
	EXPECT_EQ(bike->m_vOrigin, back.origin);
	EXPECT_EQ(buffer.m_dwRefusedPlacements - refusals, 1u);
}

TEST_F(CommandBufferTest, ReplayedCommandsCountTheirButtonsHeldFromThePlayersCommand) {
	Ride();
	Queue(3, 1u << FORWARD_ACTION);
	remote->m_cmd.m_heldTime[FORWARD_ACTION] = 4;
	zoxMorvaneGame::RunNetworkPlayers();
	EXPECT_EQ(remote->m_cmd.m_heldTime[FORWARD_ACTION], 7);
	Queue(1, 0);
	zoxMorvaneGame::RunNetworkPlayers();
	EXPECT_EQ(remote->m_cmd.m_heldTime[FORWARD_ACTION], 0) << "released";
}

TEST_F(CommandBufferTest, AFloodingClientLosesItsOldestCommands) {
	ConsolePrintRecorder printed;
	const std::string saved = developer.GetString().c_str();
	developer.Force("1");
	remote->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
	Queue(static_cast<int>(zoxPlayerCommandBuffer::MAX_QUEUED) + 5);
	developer.Force(saved.c_str());
	ASSERT_EQ(remote->m_cmdBuffer.QueuedCount(), zoxPlayerCommandBuffer::MAX_QUEUED);
	EXPECT_EQ(remote->m_cmdBuffer.m_cmdBuffers[0].cmd.m_tick, 5u) << "the five oldest went";
	int warnings = 0;
	for (const auto& line : printed.lines()) {
		warnings += line.text.find("player 1 sends more than it plays") != std::string::npos ? 1 : 0;
	}
	EXPECT_EQ(warnings, 5);
}

// The remote machine holds forward: its messages arrive six in one burst,
// and the server flies its bike three ticks a game tick, as a local bike
// flies three ticks of forward.
TEST_F(CommandBufferTest, MessagesFromARemoteMachineFlyItsBikeThreeTicksATick) {
	// The same bike flown by hand for three ticks of forward first.
	zoxPuppet* reference = Ride();
	remote->m_cmd.m_buttons = 1u << FORWARD_ACTION;
	for (int tick = 0; tick < 3; ++tick) {
		remote->m_cmd.m_heldTime[FORWARD_ACTION] = static_cast<uint16_t>(tick + 1);
		reference->Tick();
	}
	const zoxVec3 flown = reference->m_vOrigin;
	const float thrust = reference->m_vAxisSpeeds.y;
	ASSERT_GT(flown.x, START.x + 1.0f);
	bike->Remove();
	bike = nullptr;
	remote->m_pActor = nullptr;
	game.UpdateGameObjects();
	remote->m_cmd = zoxPlayerCmd();
	Ride();

	cmdBuff_S held;
	held.cmd.m_buttons = 1u << FORWARD_ACTION;
	for (int i = 0; i < 6; ++i) {
		zoxPacket message = InputMessage();
		WritePart(message, i == 0 ? 0xFE : 0x00, held);
		Deliver(message);
	}
	ASSERT_EQ(remote->m_cmdBuffer.QueuedCount(), 6u);

	zoxMorvaneGame::RunNetworkPlayers();
	EXPECT_EQ(remote->m_cmdBuffer.QueuedCount(), 3u);
	EXPECT_NEAR(bike->m_vOrigin.x, flown.x, 1e-3f) << "three ticks of forward";
	EXPECT_NEAR(bike->m_vOrigin.y, flown.y, 1e-3f);
	EXPECT_NEAR(bike->m_vAxisSpeeds.y, thrust, 1e-5f);
	const float afterOne = bike->m_vOrigin.x;
	zoxMorvaneGame::RunNetworkPlayers();
	EXPECT_EQ(remote->m_cmdBuffer.QueuedCount(), 0u);
	EXPECT_GT(bike->m_vOrigin.x - afterOne, afterOne - START.x) << "still speeding up";
	EXPECT_EQ(remote->m_cmd.m_heldTime[FORWARD_ACTION], 6);
}

namespace {

// One command's flight, the same on both sides: the server replays what the
// client flew. Near the stock bike's fastest, turning slowly; still from
// stop on.
zoxVec3 Flight(uint32_t command, float step, uint32_t stop) {
	if (command >= stop) {
		return zoxVec3();
	}
	const float turn = 0.01f * static_cast<float>(command);
	return zoxVec3(std::cos(turn), std::sin(turn), 0.25f) * (0.9f * step);
}

// The server's tick datagram as the client gets it: its tick, and the
// remote rider's epoch and place.
struct heard_s {
	int32_t due = 0;
	int32_t tick = 0;
	uint8_t epoch = 0;
	zoxVec3 origin;
};

// A command on its way to the server over the reliable channel.
struct sending_s {
	int32_t due = 0;
	cmdBuff_S record;
};

// A link's fates from a fixed seed: the same run every time.
struct link_s {
	double loss = 0.0;
	int32_t latency = 1;
	int32_t jitter = 0;
	std::mt19937 random{5029};

	bool Lost() { return static_cast<double>(random()) / 4294967296.0 < loss; }
	int32_t Delay() { return latency + (jitter > 0 ? static_cast<int32_t>(random() % (jitter + 1u)) : 0); }
};

// The reliable channel sends a lost slot again; 0.35 s, its wait before it has
// measured the round trip, stands for every resend.
constexpr int32_t RESEND_TICKS = 21;

}

class ReachExchangeTest : public CommandBufferTest {
protected:
	// The server's datagram of this tick, through the game's own sender: the
	// remote rider's record in it.
	heard_s ServerSends() {
		network.net.datagrams.clear();
		zoxNetworkMessages::cMessages->PlayerInputServer();
		heard_s heard;
		EXPECT_EQ(network.net.datagrams.size(), 1u);
		if (network.net.datagrams.empty()) {
			return heard;
		}
		const std::vector<uint8_t>& bytes = network.net.datagrams[0];
		zoxPacket packet = Received(bytes.data(), bytes.size());
		EXPECT_EQ(packet.ReadByte(), zoxInputDatagram::TYPE);
		EXPECT_TRUE(zoxInputDatagram::ReadTick(packet, heard.tick));
		zoxInputDatagram::record_s record;
		while (packet.Remaining() > 0 &&
			zoxInputDatagram::ReadRecord(packet, level.GroupCount(), record) != zoxInputDatagram::READ_SHORT) {
			if (record.player == REMOTE) {
				heard.epoch = record.epoch;
				heard.origin = record.origin;
			}
		}
		return heard;
	}

	// The server's replay of this tick: at most three commands, each placing
	// the bike when its placement is taken, then flying it.
	void ServerReplays(float step, uint32_t stop) {
		zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
		const int32_t count = buffer.GetInputCount();
		for (int32_t i = 0; i < count; ++i) {
			const cmdBuff_S& record = buffer.GrabNextInput();
			bike->m_vOrigin += Flight(record.cmd.m_tick, step, stop);
			replayed = record.cmd.m_tick;
			buffer.PopInput();
		}
	}

	// The client's tick of the last command replayed.
	uint32_t replayed = 0;
};

// An honest client on a lossy, late link: the server puts its bike four
// times (respawns far away), the client hears each new epoch a few hundred
// ms later from whichever datagram gets through, and flies on from there at
// nearly the bike's top speed. No placement of it is refused, and once it
// stops, the server has its bike exactly where it has it.
TEST_F(ReachExchangeTest, AnHonestClientAdoptingLateOnALossyLinkIsNeverRefused) {
	Ride();
	ASSERT_EQ(remote->m_pActor.Get(), bike.Get());
	const float step = bike->MaxStepPerTick();
	const struct {
		const char* name;
		double loss;
		int32_t latency;  // ticks each way
		int32_t jitter;
	} rows[] = {
		{"loopback", 0.0, 1, 0},
		{"5 % lost, 100 ms", 0.05, 6, 2},
		{"20 % lost, 100 ms", 0.20, 6, 2},
		{"5 % lost, 300 ms", 0.05, 18, 6},
		{"20 % lost, 300 ms", 0.20, 18, 6},
		{"20 % lost, 500 ms, datagrams overtaking", 0.20, 30, 20},
	};
	constexpr int32_t PUT_AT[] = {60, 400, 700, 1000};
	constexpr uint32_t STOP = 1300;
	constexpr int32_t END = 1700;
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& row : rows) {
		link_s down{row.loss, row.latency, row.jitter};
		link_s up{row.loss, row.latency, row.jitter, std::mt19937(7)};
		std::vector<heard_s> toClient;
		std::vector<sending_s> toServer;
		int32_t lastDue = 0;
		bike->m_vOrigin = START;
		buffer.ClearInputs();
		buffer.NewPlacement(START);
		// The client is still in the epoch before.
		uint8_t clientEpoch = static_cast<uint8_t>(buffer.m_epoch - 1);
		zoxVec3 clientAt = START;
		bool heardAny = false;
		int32_t heardTick = 0;
		const uint32_t refusals = buffer.m_dwRefusedPlacements;
		app.app.printed.clear();
		int32_t put = 0;
		for (int32_t tick = 1; tick <= END; ++tick) {
			game.m_iTickCount = tick;
			// The server: its datagram, then the commands that arrived.
			const heard_s sent = ServerSends();
			if (!down.Lost()) {
				toClient.push_back(sent);
				toClient.back().due = tick + down.Delay();
			}
			for (auto at = toServer.begin(); at != toServer.end() && at->due <= tick;) {
				buffer.BufferInput(at->record);
				at = toServer.erase(at);
			}
			ServerReplays(step, STOP);
			if (put < static_cast<int32_t>(std::size(PUT_AT)) && tick == PUT_AT[put]) {
				++put;
				bike->m_vOrigin = START + zoxVec3(0.0f, 5000.0f * static_cast<float>(put), 0.0f);
				buffer.NewPlacement(bike->m_vOrigin);
			}

			// The client: what arrived, newest only, adopting a new epoch.
			for (auto at = toClient.begin(); at != toClient.end();) {
				if (at->due > tick) {
					++at;
					continue;
				}
				if (!heardAny || zoxInputDatagram::Newer(at->tick, heardTick)) {
					heardAny = true;
					heardTick = at->tick;
					if (at->epoch != clientEpoch) {
						clientEpoch = at->epoch;
						clientAt = at->origin;
					}
				}
				at = toClient.erase(at);
			}
			// Its command of this tick with its placement, then its own flight.
			sending_s command;
			command.record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
			command.record.epoch = clientEpoch;
			command.record.origin = clientAt;
			command.record.cmd.m_tick = static_cast<uint32_t>(tick);
			command.due = tick + up.Delay();
			while (up.Lost()) {
				command.due += RESEND_TICKS;
			}
			// In order: a later slot waits for the one resent.
			command.due = std::max(command.due, lastDue);
			lastDue = command.due;
			toServer.push_back(command);
			clientAt += Flight(static_cast<uint32_t>(tick), step, STOP);
		}
		EXPECT_EQ(buffer.m_dwRefusedPlacements - refusals, 0u) << row.name;
		EXPECT_EQ(app.app.printed.find("out of its reach"), std::string::npos) << row.name << app.app.printed;
		EXPECT_EQ(clientEpoch, buffer.m_epoch) << row.name;
		EXPECT_EQ(bike->m_vOrigin, clientAt) << row.name << ": the client's last placement was taken";
	}
}

// A long round on a lossy, late link with everything that puts the bike
// anew: four new rounds, each starting with the level left (the commands
// cleared) and the bike on a far start, put there by the mode (a placement
// of the server's) or by a spawn; the client loading for a while (late by
// up to seven seconds), then starting from a start of its own, and on one
// of them joining again with the epoch it kept equal to the server's. The
// client keeps the rules of its side: no placement until it hears the
// server's epoch in this period, the first one heard adopted whatever its
// number. Not one placement of it is refused.
TEST_F(ReachExchangeTest, AnHonestClientIsNeverRefusedAcrossNewRoundsLateLoadsAndRejoins) {
	Ride();
	const float step = bike->MaxStepPerTick();
	const struct {
		const char* name;
		double loss;
		int32_t latency;
		int32_t jitter;
	} rows[] = {
		{"5 % lost, 100 ms", 0.05, 6, 2},
		{"20 % lost, 100 ms", 0.20, 6, 2},
		{"20 % lost, 300 ms", 0.20, 18, 6},
	};
	struct round_s {
		int32_t at;
		// Put by the mode (a placement of the server's), else by a spawn.
		bool placed;
		int32_t loading;
		// The client joins again, the epoch it kept the server's own.
		bool rejoin;
	};
	const round_s rounds[] = {
		{600, true, 30, false},
		{1500, false, 420, false},
		{2400, false, 120, true},
		{3300, true, 420, true},
	};
	constexpr uint32_t STOP = 4000;
	constexpr int32_t END = 4300;
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	uint32_t refusedInAll = 0;
	for (const auto& row : rows) {
		link_s down{row.loss, row.latency, row.jitter};
		link_s up{row.loss, row.latency, row.jitter, std::mt19937(11)};
		std::vector<heard_s> toClient;
		std::vector<sending_s> toServer;
		int32_t lastDue = 0;
		bike->m_vOrigin = START;
		buffer.ClearInputs();
		buffer.NewPlacement(START);
		uint8_t clientEpoch = static_cast<uint8_t>(buffer.m_epoch - 1);
		bool clientHeard = false;
		zoxVec3 clientAt = START;
		bool heardAny = false;
		int32_t heardTick = 0;
		int32_t loadedAt = 0;
		const uint32_t refusals = buffer.m_dwRefusedPlacements;
		app.app.printed.clear();
		size_t next = 0;
		for (int32_t tick = 1; tick <= END; ++tick) {
			game.m_iTickCount = tick;
			if (next < std::size(rounds) && tick == rounds[next].at) {
				const round_s& round = rounds[next++];
				const zoxVec3 start = START + zoxVec3(0.0f, 5000.0f * static_cast<float>(next), 0.0f);
				buffer.ClearInputs();
				bike->m_vOrigin = start;
				if (round.placed) {
					buffer.NewPlacement(start);
				}
				// The client leaves play: nothing it sent for the level left
				// is queued any more, nothing it hears is taken meanwhile.
				toServer.clear();
				toClient.clear();
				lastDue = tick;
				loadedAt = tick + round.loading;
				clientHeard = false;
				clientAt = start + zoxVec3(0.0f, 300.0f, 0.0f);
				if (round.rejoin) {
					clientEpoch = buffer.m_epoch;
				}
			}
			const heard_s sent = ServerSends();
			if (tick >= loadedAt && !down.Lost()) {
				toClient.push_back(sent);
				toClient.back().due = tick + down.Delay();
			}
			for (auto at = toServer.begin(); at != toServer.end() && at->due <= tick;) {
				buffer.BufferInput(at->record);
				at = toServer.erase(at);
			}
			ServerReplays(step, STOP);
			if (tick < loadedAt) {
				continue;
			}
			for (auto at = toClient.begin(); at != toClient.end();) {
				if (at->due > tick) {
					++at;
					continue;
				}
				if (!heardAny || zoxInputDatagram::Newer(at->tick, heardTick)) {
					heardAny = true;
					heardTick = at->tick;
					if (!clientHeard || at->epoch != clientEpoch) {
						clientEpoch = at->epoch;
						clientAt = at->origin;
						clientHeard = true;
					}
				}
				at = toClient.erase(at);
			}
			sending_s command;
			command.record.changed = clientHeard ? zoxPlayerCommandBuffer::CHANGED_PLACEMENT : 0;
			command.record.epoch = clientEpoch;
			command.record.origin = clientAt;
			command.record.cmd.m_tick = static_cast<uint32_t>(tick);
			command.due = tick + up.Delay();
			while (up.Lost()) {
				command.due += RESEND_TICKS;
			}
			command.due = std::max(command.due, lastDue);
			lastDue = command.due;
			toServer.push_back(command);
			clientAt += Flight(static_cast<uint32_t>(tick), step, STOP);
		}
		const uint32_t refused = buffer.m_dwRefusedPlacements - refusals;
		refusedInAll += refused;
		EXPECT_EQ(refused, 0u) << row.name;
		EXPECT_EQ(app.app.printed.find("out of its reach"), std::string::npos) << row.name << app.app.printed;
		EXPECT_EQ(bike->m_vOrigin, clientAt) << row.name << ": the client's last placement was taken";
	}
	EXPECT_EQ(refusedInAll, 0u) << "refused over " << std::size(rows) << " rounds of " << END << " ticks";
}

namespace {

// The reliable channel's fate of one client slot on a lossy, late line, as
// the channel sends a client's small slots: in every datagram, one a tick,
// until the server shows it has it. It arrives with the first sending that
// gets through and never before a slot made earlier. A gap loses every
// sending within it, as a link that goes dead for a while.
struct reliableLine_s {
	link_s line;
	int32_t gapFrom = 0;
	int32_t gapTicks = 0;
	int32_t gapEvery = 0;
	int32_t lastDue = 0;
	int32_t longest = 0;

	bool LostAt(int32_t sent) {
		const bool lost = line.Lost();
		if (gapTicks == 0 || sent < gapFrom) {
			return lost;
		}
		const int32_t into = gapEvery > 0 ? (sent - gapFrom) % gapEvery : sent - gapFrom;
		return lost || into < gapTicks;
	}
	int32_t Due(int32_t made) {
		int32_t sent = made;
		while (LostAt(sent)) {
			sent += 1;
		}
		const int32_t due = std::max(sent + line.Delay(), lastDue);
		lastDue = due;
		longest = std::max(longest, due - made);
		return due;
	}
};

}

// Long rounds of an honest client at top speed on a lossy, late line, its
// commands on the reliable channel and the server's datagrams unreliable,
// and on clean lines that go dead for seconds: whatever burst the channel
// delivers after a gap, the server keeps every command, refuses no
// placement, never puts the client back but where it respawns it, trails
// it only by the commands the line still holds, and ends where it is.
TEST_F(ReachExchangeTest, AnHonestClientsBurstsAreKeptAndNeverRefusedAndTheServerCatchesUp) {
	Ride();
	const float step = bike->MaxStepPerTick();
	const struct {
		const char* name;
		double loss;
		int32_t latency;
		int32_t jitter;
		int32_t gapFrom;
		int32_t gapTicks;
		int32_t gapEvery;
	} rows[] = {
		{"20 % lost, 100-150 ms", 0.20, 6, 3, 0, 0, 0},
		{"50 % lost, 100-150 ms", 0.50, 6, 3, 0, 0, 0},
		{"clean, 100 ms, dead for 5 s", 0.0, 6, 0, 700, 300, 0},
		{"clean, 100 ms, dead for 8 s", 0.0, 6, 0, 700, 480, 0},
		{"clean, 100 ms, dead 3 s of every 4", 0.0, 6, 0, 700, 180, 240},
		{"20 % lost, 100-150 ms, dead for 6 s", 0.20, 6, 3, 2000, 360, 0},
		// A burst still being replayed as the server respawns the rider, and
		// the line dead again from then for longer than the places it keeps.
		{"clean, 100 ms, dead 5 s of every 6.7 s across a respawn", 0.0, 6, 0, 1100, 300, 400},
	};
	// A respawn far away every 25 s; 110 s of play, then a stop.
	constexpr int32_t ROUND_TICKS = 1500;
	constexpr uint32_t STOP = 6600;
	constexpr int32_t END = 7600;
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& row : rows) {
		link_s down{row.loss, row.latency, row.jitter, std::mt19937(29)};
		reliableLine_s up;
		up.line = link_s{row.loss, row.latency, row.jitter, std::mt19937(31)};
		up.gapFrom = row.gapFrom;
		up.gapTicks = row.gapTicks;
		up.gapEvery = row.gapEvery;
		std::vector<heard_s> toClient;
		std::vector<sending_s> toServer;
		bike->m_vOrigin = START;
		buffer.ClearInputs();
		buffer.NewPlacement(START);
		std::vector<uint8_t> respawns = {buffer.m_epoch};
		uint8_t clientEpoch = static_cast<uint8_t>(buffer.m_epoch - 1);
		zoxVec3 clientAt = START;
		bool heardAny = false;
		int32_t heardTick = 0;
		const uint32_t refusals = buffer.m_dwRefusedPlacements;
		const uint32_t drops = buffer.m_dwDroppedCommands;
		float divergence = 0.0f;
		uint32_t trail = 0;
		replayed = 0;
		float snap = 0.0f;
		for (int32_t tick = 1; tick <= END; ++tick) {
			game.m_iTickCount = tick;
			const heard_s sent = ServerSends();
			if (!down.Lost()) {
				toClient.push_back(sent);
				toClient.back().due = tick + down.Delay();
			}
			for (auto at = toServer.begin(); at != toServer.end() && at->due <= tick;) {
				buffer.BufferInput(at->record);
				at = toServer.erase(at);
			}
			ServerReplays(step, STOP);
			if (tick % ROUND_TICKS == 0) {
				bike->m_vOrigin = START + zoxVec3(0.0f, 5000.0f * static_cast<float>(tick / ROUND_TICKS), 0.0f);
				buffer.NewPlacement(bike->m_vOrigin);
				respawns.push_back(buffer.m_epoch);
			}
			for (auto at = toClient.begin(); at != toClient.end();) {
				if (at->due > tick) {
					++at;
					continue;
				}
				if (!heardAny || zoxInputDatagram::Newer(at->tick, heardTick)) {
					heardAny = true;
					heardTick = at->tick;
					if (at->epoch != clientEpoch) {
						clientEpoch = at->epoch;
						// Put back by the server other than for a respawn.
						if (std::find(respawns.begin(), respawns.end(), at->epoch) == respawns.end()) {
							snap = std::max(snap, std::sqrt((at->origin - clientAt).UnitSq()));
						}
						clientAt = at->origin;
					}
				}
				at = toClient.erase(at);
			}
			sending_s command;
			command.record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
			command.record.epoch = clientEpoch;
			command.record.origin = clientAt;
			command.record.cmd.m_tick = static_cast<uint32_t>(tick);
			command.due = up.Due(tick);
			toServer.push_back(command);
			clientAt += Flight(static_cast<uint32_t>(tick), step, STOP);
			// Both sides' bike after the tick, away from the respawns.
			if (clientEpoch == buffer.m_epoch) {
				divergence = std::max(divergence, std::sqrt((bike->m_vOrigin - clientAt).UnitSq()));
			}
			trail = std::max(trail, static_cast<uint32_t>(tick) - replayed);
		}
		const uint32_t refused = buffer.m_dwRefusedPlacements - refusals;
		const uint32_t dropped = buffer.m_dwDroppedCommands - drops;
		std::printf("[ figures  ] %s: largest divergence %.0f units, the server %u commands behind at most, longest "
					"wait on the line %d ticks, %u commands dropped, %u placements refused, largest snap back %.0f "
					"units\n",
			row.name, divergence, trail, up.longest, dropped, refused, snap);
		EXPECT_EQ(dropped, 0u) << row.name;
		EXPECT_EQ(refused, 0u) << row.name;
		EXPECT_EQ(snap, 0.0f) << row.name;
		// Behind by no more than what the line held back.
		EXPECT_LE(trail, static_cast<uint32_t>(up.longest)) << row.name;
		EXPECT_EQ(bike->m_vOrigin, clientAt) << row.name << ": the client's last placement was taken";
	}
}

// The remote player's commands are cleared (the level left, its slot taken
// by a player joining), then its bike is put on a start far away by a spawn,
// not by a placement of the server's. Nothing the client sends is judged
// from where the server followed it before: a placement stamped with the
// epoch it had is ignored, and once it adopts the epoch the server sends
// with the new place, its placements from there are taken.
TEST_F(ReachExchangeTest, AfterItsCommandsAreClearedNothingTheClientSendsIsJudgedFromBefore) {
	Ride();
	const zoxVec3 far = START + zoxVec3(0.0f, 5000.0f, 0.0f);
	const zoxVec3 own = far + zoxVec3(0.0f, 300.0f, 0.0f);
	const struct {
		const char* name;
		bool epochItHad;
		zoxVec3 origin;
		bool taken;
	} rows[] = {
		{"the epoch it had, from a start of its own", true, own, false},
		{"the epoch it had, from the new place", true, far, false},
		{"the epoch sent with the new place, from there", false, far, true},
	};
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& row : rows) {
		bike->m_vOrigin = START;
		buffer.ClearInputs();
		buffer.NewPlacement(START);
		// Followed from its start.
		ServerSends();
		cmdBuff_S record;
		record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
		record.epoch = buffer.m_epoch;
		record.origin = START;
		buffer.BufferInput(record);
		buffer.GrabNextInput();
		buffer.PopInput();
		ASSERT_EQ(bike->m_vOrigin, START) << row.name;
		const uint8_t had = buffer.m_epoch;

		buffer.ClearInputs();
		bike->m_vOrigin = far;
		const heard_s sent = ServerSends();
		const uint32_t refusals = buffer.m_dwRefusedPlacements;
		record.epoch = row.epochItHad ? had : sent.epoch;
		record.origin = row.origin;
		buffer.BufferInput(record);
		buffer.GrabNextInput();
		buffer.PopInput();
		EXPECT_EQ(buffer.m_dwRefusedPlacements - refusals, 0u) << row.name;
		EXPECT_EQ(bike->m_vOrigin, row.taken ? row.origin : far) << row.name;
	}
}

// A client that withholds the server's new epoch (or its placement) while
// the server flies its bike, then jumps: however long it waited, it can
// land only within two ticks' reach of where the server had the bike.
TEST_F(ReachExchangeTest, AClientThatWithholdsItsEpochCannotJumpFarAfterAnyWait) {
	Ride();
	const float step = bike->MaxStepPerTick();
	const float reach = step * zoxPlayerCommandBuffer::PLACEMENT_TICKS + zoxPlayerCommandBuffer::PLACEMENT_SLACK;
	const zoxVec3 up(0.0f, 0.0f, 1.0f);
	enum jump_e { BESIDE_THE_SERVERS, FROM_THE_EPOCHS_START };
	const struct {
		const char* name;
		// Withholds the epoch (else the placement, the epoch adopted).
		bool staleEpoch;
		int32_t wait;
		jump_e from;
		// In reaches of two ticks, or in the waited ticks' flight.
		float distance;
		bool taken;
	} rows[] = {
		{"answers at once, near", true, 0, BESIDE_THE_SERVERS, -0.5f, true},
		{"answers at once, far", true, 0, BESIDE_THE_SERVERS, 0.5f, false},
		{"waits a second, near", true, 60, BESIDE_THE_SERVERS, -0.5f, true},
		{"waits a second, just out", true, 60, BESIDE_THE_SERVERS, 0.5f, false},
		{"waits a second, its flight away", true, 60, FROM_THE_EPOCHS_START, 0.9f, false},
		{"waits a minute, just out", true, 3600, BESIDE_THE_SERVERS, 0.5f, false},
		{"waits a minute, its flight away", true, 3600, FROM_THE_EPOCHS_START, 0.9f, false},
		{"waits five minutes, part of its flight away", true, 18000, FROM_THE_EPOCHS_START, 0.15f, false},
		{"withholds its placement a second, near", false, 60, BESIDE_THE_SERVERS, -0.5f, true},
		{"withholds its placement a second, its flight away", false, 60, FROM_THE_EPOCHS_START, 0.9f, false},
		{"withholds its placement a minute, just out", false, 3600, BESIDE_THE_SERVERS, 0.5f, false},
	};
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& row : rows) {
		bike->m_vOrigin = START;
		buffer.ClearInputs();
		buffer.NewPlacement(START);
		const uint8_t epoch = buffer.m_epoch;
		if (!row.staleEpoch) {
			// Adopted, followed, then silent about where it is.
			ServerSends();
			cmdBuff_S adopted;
			adopted.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
			adopted.epoch = epoch;
			adopted.origin = START;
			buffer.BufferInput(adopted);
			ServerReplays(0.0f, 0);
		}
		const uint32_t refusals = buffer.m_dwRefusedPlacements;
		// The server flies the bike by the client's commands, half its top
		// speed along the chain, one a tick.
		for (int32_t tick = 0; tick < row.wait; ++tick) {
			ServerSends();
			cmdBuff_S command;
			command.changed = row.staleEpoch ? zoxPlayerCommandBuffer::CHANGED_PLACEMENT : 0;
			command.epoch = static_cast<uint8_t>(epoch - 1);
			command.origin = START + up * 7000.0f;
			buffer.BufferInput(command);
			buffer.GrabNextInput();
			bike->m_vOrigin += zoxVec3(0.5f * step, 0.0f, 0.0f);
			buffer.PopInput();
		}
		ASSERT_EQ(buffer.m_epoch, epoch) << row.name << ": nothing refused while it waited";
		const zoxVec3 at = bike->m_vOrigin;
		if (row.wait > 0) {
			ASSERT_EQ(ServerSends().origin, at) << row.name;
		}
		cmdBuff_S jump;
		jump.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
		jump.epoch = epoch;
		jump.origin = row.from == BESIDE_THE_SERVERS
			? at + up * (reach + row.distance)
			: START + up * (step * static_cast<float>(row.wait) * row.distance);
		buffer.BufferInput(jump);
		buffer.GrabNextInput();
		buffer.PopInput();
		EXPECT_EQ(bike->m_vOrigin, row.taken ? jump.origin : at) << row.name;
		EXPECT_EQ(buffer.m_dwRefusedPlacements - refusals, row.taken ? 0u : 1u) << row.name;
	}
}

// Refusals are warned about at most once in WARNING_HOLD commands; those
// held back are told, counted, as the hold ends, so a watcher of the log
// never misses one.
TEST_F(CommandBufferTest, EveryRefusalIsToldAtMostOneHoldLate) {
	Ride();
	constexpr int32_t HOLD = zoxPlayerCommandBuffer::WARNING_HOLD;
	struct told_s {
		int32_t command;
		std::string text;
		bool operator==(const told_s&) const = default;
	};
	const std::string once = "player 1 placed its bike out of its reach; the server's flight stands\n";
	auto again = [](int count) {
		return "player 1 placed its bike out of its reach again: " + std::to_string(count) +
			" refused since the last warning\n";
	};
	const struct {
		const char* name;
		std::vector<int32_t> jumps;
		std::vector<told_s> told;
	} rows[] = {
		{"one jump", {0}, {{0, once}}},
		{"two a hold apart", {0, HOLD}, {{0, once}, {HOLD, once}}},
		{"three within a hold", {0, 5, 10}, {{0, once}, {HOLD - 1, again(2)}}},
		{"on into the next hold", {0, 5, HOLD + 3}, {{0, once}, {HOLD - 1, again(1)}, {2 * HOLD - 1, again(1)}}},
	};
	const zoxVec3 elsewhere(1536.0f, 500.0f, 200.0f);
	const std::string mark = "zoxPlayerCommandBuffer: ";
	zoxPlayerCommandBuffer& buffer = remote->m_cmdBuffer;
	for (const auto& row : rows) {
		bike->m_vOrigin = START;
		buffer.ClearInputs();
		buffer.NewPlacement(START);
		app.app.printed.clear();
		std::vector<told_s> told;
		size_t read = 0;
		for (int32_t command = 0; command < 4 * HOLD; ++command) {
			cmdBuff_S record;
			// The client adopts each answer at once and jumps again.
			if (std::find(row.jumps.begin(), row.jumps.end(), command) != row.jumps.end()) {
				record.changed = zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
				record.epoch = buffer.m_epoch;
				record.origin = elsewhere;
			}
			buffer.BufferInput(record);
			buffer.GrabNextInput();
			buffer.PopInput();
			for (size_t end; (end = app.app.printed.find('\n', read)) != std::string::npos; read = end + 1) {
				const std::string line = app.app.printed.substr(read, end + 1 - read);
				if (line.rfind(mark, 0) == 0) {
					told.push_back({command, line.substr(mark.size())});
				}
			}
		}
		ASSERT_EQ(told.size(), row.told.size()) << row.name << ":\n" << app.app.printed;
		for (size_t i = 0; i < told.size(); ++i) {
			EXPECT_EQ(told[i].command, row.told[i].command) << row.name << ", line " << i;
			EXPECT_EQ(told[i].text, row.told[i].text) << row.name << ", line " << i;
		}
	}
}
