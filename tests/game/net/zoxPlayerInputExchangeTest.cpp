// The input exchange of every play-loop tick, in the rooms fixture "chain"
// (three groups): the reader of the server's input datagram, the server
// building it from the players in play, a client applying it (never to its
// own players, never an older one, never a group or number it cannot take),
// and a client sending its local players' commands as changes.
#include "core/zoxEngineCvars.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/net/zoxMorvaneGameMessage.h"
#include "game/net/zoxMorvaneInputDatagram.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxPacket.h"
#include "support/BikeSkins.h"
#include "support/ChainRoomsNetgame.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// An object in the rooms that counts its scatter hits.
class ScatteredObject : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(ScatteredObject)

public:
	void Tick() override {}
	void OnScatter() override { ++scatters; }
	int32_t scatters = 0;
};
ZOX_IMPLEMENT_CLASS(ScatteredObject, zoxMorvaneObject)

// An object of no class the object messages know.
class PlainNetObject : public zoxGameObject {
	ZOX_DECLARE_CLASS(PlainNetObject)

public:
	void Tick() override {}
};
ZOX_IMPLEMENT_CLASS(PlainNetObject, zoxGameObject)

namespace {

using namespace zoxInputDatagram;
using cmdBuff_S = zoxPlayerCommandBuffer::cmdBuff_S;
using bytes_t = std::vector<uint8_t>;

// Where start 0 of the fixture puts a bike. Tests compare a bike's origin with this right after
// Ride() to show that it has not moved, so the value has to match the fixture's start.
const zoxVec3 START(512.0f, 512.0f, 256.0f);
// A quiet NaN compares unequal to itself. The refusal rows and the "still not a number" row of the
// sending test depend on that.
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

// One record of a datagram as a test writes it. Rows fill it by position, so a new field belongs
// at the end with a default, as epoch has. The group is 64 bits wide so that a row can write a
// number which does not fit the 32 bits of a real group.
struct placed_s {
	int32_t player;
	uint16_t buttons;
	float yaw;
	zoxVec3 origin;
	uint64_t group;
	zoxQuat rotation;
	// The placement epoch of the player's bike.
	uint8_t epoch = 0;
};

// A datagram as a server (or a hostile one) writes it, type byte first.
bytes_t Datagram(int32_t tick, const std::vector<placed_s>& records) {
	zoxPacket packet(SIZE);
	packet.WriteByte(TYPE);
	packet.Writeint32(tick);
	for (const placed_s& r : records) {
		// Player numbers that do not exist, such as 16, 200 or 255, still fit this byte, so a test
		// can write them and leave the refusal to the reader.
		packet.WriteByte(static_cast<uint8_t>(r.player));
		packet.WriteByte(r.epoch);
		packet.Write7bitEncode(r.buttons);
		packet.WriteFloat(r.yaw);
		// The remaining command axes are the same in every record: pitch 0.25, forward 1 and
		// strafe -1. Tests that check a record expect these numbers, so changing one here means
		// changing those tests.
		packet.WriteFloat(0.25f);
		packet.WriteFloat(1.0f);
		packet.WriteFloat(-1.0f);
		packet.WriteVec3(r.origin);
		packet.Write7bitEncode(r.group);
		packet.WriteQuat(r.rotation);
	}
	// The packet holds SIZE bytes at most. An error here means that the test asked for more
	// records than one datagram can carry, not that the reader is at fault.
	EXPECT_FALSE(packet.Error());
	return bytes_t(packet.Data(), packet.Data() + packet.Length());
}

// Copies the bytes into a packet that is read from its first byte. Tests also pass it messages of
// the reliable channel, so those have to fit into SIZE bytes too.
zoxPacket Received(const bytes_t& bytes) {
	zoxPacket packet(SIZE);
	EXPECT_TRUE(packet.CopyFrom(bytes.data(), static_cast<int32_t>(bytes.size())));
	return packet;
}

// An eighth of a turn about z: the sine and cosine of 22.5 degrees, half the angle of 45. It has
// unit length, and z and w differ from those of the default rotation, so a rotation that was not
// applied shows up.
const zoxQuat TURNED(0.0f, 0.0f, 0.38268343f, 0.92387953f);

TEST(InputDatagramRead, EachRecordIsTakenOrRefusedAndTheNextIsStillRead) {
	// The reader is told that the level has 3 groups, so 2 in the first row is the last one
	// accepted and 3 the first one refused. The last row's group is 2^32 + 1, which would become
	// the valid group 1 if it were cut to 32 bits before the check.
	const struct {
		const char* name;
		placed_s record;
		read_e want;
	} rows[] = {
		{"a whole record", {3, 0x4001, -0.5f, zoxVec3(1.0f, 2.0f, 3.0f), 2, TURNED, 77}, READ_OK},
		{"player 16", {16, 1, 0.0f, START, 0, zoxQuat()}, READ_REFUSED},
		{"player 255", {255, 1, 0.0f, START, 0, zoxQuat()}, READ_REFUSED},
		{"turn not a number", {1, 1, NOT_A_NUMBER, START, 0, zoxQuat()}, READ_REFUSED},
		{"position infinite", {1, 1, 0.0f, zoxVec3(0.0f, INFINITE, 0.0f), 0, zoxQuat()}, READ_REFUSED},
		{"rotation not a number", {1, 1, 0.0f, START, 0, zoxQuat(0.0f, 0.0f, NOT_A_NUMBER, 1.0f)}, READ_REFUSED},
		{"group the level lacks", {1, 1, 0.0f, START, 3, zoxQuat()}, READ_REFUSED},
		{"group past 32 bits", {1, 1, 0.0f, START, (uint64_t{1} << 32) + 1, zoxQuat()}, READ_REFUSED},
	};
	// Follows each row's record in the same datagram. It reads back correctly only if a refused
	// record was consumed to its last byte; stopping at the bad field would leave the packet in
	// the middle of a record.
	const placed_s after{5, 2, 0.0f, START, 1, zoxQuat()};
	for (const auto& row : rows) {
		// A negative tick shows that the sign survives the trip through the packet.
		zoxPacket packet = Received(Datagram(-7, {row.record, after}));
		EXPECT_EQ(packet.ReadByte(), TYPE);
		int32_t tick = 0;
		ASSERT_TRUE(ReadTick(packet, tick));
		EXPECT_EQ(tick, -7);
		// The same record is passed to both reads, so the second read also has to replace whatever
		// a refused one left behind.
		record_s record;
		EXPECT_EQ(ReadRecord(packet, 3, record), row.want) << row.name;
		if (row.want == READ_OK) {
			EXPECT_EQ(record.player, row.record.player);
			EXPECT_EQ(record.epoch, row.record.epoch);
			EXPECT_EQ(record.cmd.m_buttons, row.record.buttons);
			EXPECT_EQ(record.cmd.m_yaw, row.record.yaw);
			EXPECT_EQ(record.cmd.m_pitch, 0.25f);
			EXPECT_EQ(record.cmd.m_forward, 1.0f);
			EXPECT_EQ(record.cmd.m_strafe, -1.0f);
			EXPECT_EQ(record.origin, row.record.origin);
			EXPECT_EQ(record.group, row.record.group);
			EXPECT_EQ(record.rotation.z, row.record.rotation.z);
			EXPECT_EQ(record.rotation.w, row.record.rotation.w);
		} else {
			EXPECT_STRNE(record.refusal, "") << row.name;
			EXPECT_NE(record.group, 1u) << row.name << ": a group past 32 bits never wraps into range";
		}
		// A refusal concerns one record only: the next call on the same packet succeeds, and after
		// it no byte is left over.
		EXPECT_EQ(ReadRecord(packet, 3, record), READ_OK) << row.name;
		EXPECT_EQ(record.player, 5) << row.name;
		EXPECT_EQ(packet.Remaining(), 0) << row.name;
	}
}

TEST(InputDatagramRead, ADatagramCutAnywhereStopsWithoutReadingPastItsBytes) {
	const bytes_t whole = Datagram(40, {{2, 0x7fff, 0.5f, START, 2, TURNED}});
	// The cuts run from the type byte alone to one byte less than the whole. The full length is
	// left out because it would read as READ_OK.
	for (size_t cut = 1; cut < whole.size(); ++cut) {
		zoxPacket packet = Received(bytes_t(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)));
		packet.ReadByte();
		int32_t tick = 0;
		record_s record;
		const bool tickRead = ReadTick(packet, tick);
		// HEADER_BYTES counts the type byte as well as the tick, so the tick is readable from
		// exactly that length on.
		EXPECT_EQ(tickRead, cut >= HEADER_BYTES) << cut;
		if (tickRead) {
			// This includes the cut right after the header, where no byte of a record is left:
			// ReadRecord answers READ_SHORT there too. A caller that loops over records therefore
			// has to look at Remaining() to tell a proper end from a cut.
			EXPECT_EQ(ReadRecord(packet, 3, record), READ_SHORT) << cut;
		}
		EXPECT_LE(packet.Position(), packet.Length()) << cut;
	}
}

TEST(InputDatagramRead, ATickIsNewerOnlyWhenItComesAfterTheLastAcrossTheWrap) {
	// The order follows the distance modulo 2^32, not the plain comparison. From the largest int32
	// to the smallest is one step forward, 0x80000000 - 0x7fffffff = 1, so the smallest is newer;
	// the reverse is a step of -1 and is not. An equal tick is not newer either, which drops a
	// repeated datagram.
	const struct {
		int32_t tick;
		int32_t last;
		bool newer;
	} rows[] = {
		{5, 4, true},
		{4, 4, false},
		{3, 4, false},
		{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), true},
		{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), false},
		{0, -1, true},
	};
	for (const auto& row : rows) {
		EXPECT_EQ(Newer(row.tick, row.last), row.newer) << row.tick << " after " << row.last;
	}
}

// Lets one process play either side of the exchange. BeServer and BeClient switch the role in the
// fake network, Ride puts players on bikes, and Arrive delivers a datagram; what the code under
// test sends is collected in network.net.
class InputExchangeTest : public ChainRoomsNetgameTest {
protected:
	// Runs even when an ASSERT ended the test early, so a test need not clean up its bikes or the
	// developer setting itself. The bikes are removed before the base class takes the rooms down.
	void TearDown() override {
		for (zoxRefCountPtr<zoxPuppet>& bike : bikes) {
			bike->Remove();
		}
		bikes.clear();
		developer.Force("0");
		ChainRoomsNetgameTest::TearDown();
	}

	// Only the role flags change, so a test may switch sides halfway and hand the server a message
	// which it had sent as a client.
	void BeServer() {
		network.net.server = true;
		network.net.client = false;
		network.net.localSim = true;
	}
	void BeClient() {
		network.net.server = false;
		network.net.client = true;
		network.net.localSim = false;
	}

	// A player in play with a bike on start 0.
	zoxPuppet* Ride(int32_t id) {
		zoxPlayer* player = game.GetPlayer(id);
		// STATE_ACTIVE is what makes the player count as in play; a player in STATE_IN_LEVEL is
		// left out of the server's datagram.
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_bInGame = true;
		player->m_bPresent = true;
		zoxRefCountPtr<zoxPuppet> bike(static_cast<zoxPuppet*>(zoxPuppet::Create()));
		bike->SetOwner(id);
		bike->Spawn();
		EXPECT_TRUE(bike->SetPlayerStart(0));
		player->m_pActor = bike;
		// The list keeps a reference until TearDown, so the plain pointer returned here stays
		// valid for the whole test.
		bikes.push_back(bike);
		return bike.Get();
	}

	// A datagram reaching this machine through the session.
	bool Arrive(const bytes_t& bytes) {
		zoxPacket packet = Received(bytes);
		const uint8_t type = packet.ReadByte();
		return zoxNetworkGame::cGame->DoPacket(0, packet, type);
	}

	std::vector<zoxRefCountPtr<zoxPuppet>> bikes;
};

TEST_F(InputExchangeTest, TheServerSendsOneDatagramOfEveryPlayerInPlayEachTick) {
	BeServer();
	zoxPuppet* first = Ride(2);
	zoxPuppet* second = Ride(9);
	// The second bike gets a place, group and rotation unlike those of the first, so records that
	// were swapped or filled from the wrong player cannot pass.
	second->m_vOrigin = zoxVec3(1536.0f, 500.0f, 200.0f);
	second->SetAndLinkGroup(1);
	second->m_orientation = TURNED;
	game.GetPlayer(9)->m_cmd.m_buttons = 0x0103;
	game.GetPlayer(9)->m_cmd.m_strafe = -0.75f;
	// Above 127 on purpose: an epoch handled as a signed byte would come back as -55 instead of
	// 201.
	game.GetPlayer(9)->m_cmdBuffer.m_epoch = 201;
	// In the level but not yet in play: not sent.
	Ride(4);
	// Ride() has just made player 4 active, so the state is lowered afterwards. With 4 left out,
	// the datagram must hold 2, then 9, and then nothing.
	game.GetPlayer(4)->m_state = zoxPlayer::STATE_IN_LEVEL;
	game.m_iTickCount = 1234;

	zoxNetworkMessages::cMessages->PlayerInputServer();
	ASSERT_EQ(network.net.datagrams.size(), 1u);
	zoxPacket packet = Received(network.net.datagrams[0]);
	EXPECT_EQ(packet.ReadByte(), TYPE);
	int32_t tick = 0;
	ASSERT_TRUE(ReadTick(packet, tick));
	EXPECT_EQ(tick, 1234);
	// Records come in order of player number. The group count of the loaded level is passed in
	// because the reader refuses groups beyond it.
	record_s record;
	ASSERT_EQ(ReadRecord(packet, level.GroupCount(), record), READ_OK);
	EXPECT_EQ(record.player, 2);
	EXPECT_EQ(record.origin, first->m_vOrigin);
	ASSERT_EQ(ReadRecord(packet, level.GroupCount(), record), READ_OK);
	EXPECT_EQ(record.player, 9);
	EXPECT_EQ(record.epoch, 201);
	EXPECT_EQ(record.cmd.m_buttons, 0x0103);
	EXPECT_EQ(record.cmd.m_strafe, -0.75f);
	EXPECT_EQ(record.origin, second->m_vOrigin);
	EXPECT_EQ(record.group, 1u);
	EXPECT_EQ(record.rotation.z, TURNED.z);
	EXPECT_EQ(packet.Remaining(), 0);
	EXPECT_TRUE(network.net.transmitted.empty()) << "nothing goes on the reliable channel";

	// Outside the play loop, or with a state change pending, nothing is sent.
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	zoxNetworkMessages::cMessages->PlayerInputServer();
	// The pending change is taken back first, so that the next call is stopped by the current
	// state alone and each of the two conditions is tried by itself.
	game.SetPendingGameState(GAMESTATE_NONE);
	game.m_currentGameState = GAMESTATE_TITLESCREEN;
	zoxNetworkMessages::cMessages->PlayerInputServer();
	// Still the one datagram from the start of the test; neither of the two later calls added to
	// it.
	EXPECT_EQ(network.net.datagrams.size(), 1u);
}

TEST_F(InputExchangeTest, SixteenPlayersFitOneDatagram) {
	BeServer();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		// Written straight into the field, as the level has no such group to link the bike into.
		// The largest group and, below, the largest button value take the most bytes in their
		// variable-length encoding, which makes this the worst case for size.
		Ride(id)->m_dwGroup = 0xffffffff;
		game.GetPlayer(id)->m_cmd.m_buttons = 0xffff;
	}
	zoxNetworkMessages::cMessages->PlayerInputServer();
	ASSERT_EQ(network.net.datagrams.size(), 1u);
	EXPECT_LE(network.net.datagrams[0].size(), static_cast<size_t>(SIZE));
	// An exact match, not just a limit: a field added to the record has to be counted in
	// RECORD_MOST as well, and SIZE must still hold MAX_PLAYERS of the result.
	EXPECT_EQ(network.net.datagrams[0].size(), static_cast<size_t>(HEADER_BYTES + MAX_PLAYERS * RECORD_MOST));
}

TEST_F(InputExchangeTest, AClientPlacesOtherPlayersBikesButNotItsOwnOfItsEpochNorFromAnOlderDatagram) {
	BeClient();
	const int32_t own = game.GetClientPlayerID(0);
	zoxPuppet* mine = Ride(own);
	// Any number but this machine's own: 5, or 6 if the client itself is player 5.
	const int32_t other = own == 5 ? 6 : 5;
	zoxPuppet* theirs = Ride(other);
	const zoxVec3 there(1536.0f, 500.0f, 200.0f);
	const zoxVec3 further(2560.0f, 500.0f, 200.0f);

	// The epoch this machine has for its rider, heard in this play period:
	// nothing the server put.
	const uint8_t epoch = game.GetPlayer(own)->m_cmdBuffer.m_epoch;
	// Without this the own record would be adopted as the first epoch heard in the play period,
	// even though its number is the one already held, and the bike would move.
	game.GetPlayer(own)->m_cmdBuffer.m_bEpochHeard = true;
	// Both records carry the same place, rotation and epoch, so only the question of whose player
	// it is can explain the different results.
	EXPECT_TRUE(Arrive(
		Datagram(100, {{own, 1, 0.5f, there, 1, TURNED, epoch}, {other, 0x21, 0.5f, there, 1, TURNED, epoch}})));
	EXPECT_EQ(mine->m_vOrigin, START) << "this machine's own player goes by its own input";
	EXPECT_EQ(game.GetPlayer(own)->m_cmd.m_buttons, 0);
	EXPECT_EQ(theirs->m_vOrigin, there);
	EXPECT_EQ(theirs->m_dwGroup, 1u);
	EXPECT_EQ(theirs->m_orientation.z, TURNED.z);
	// Forward is the local +y axis. The comparison allows 1e-5 because the bike's matrix is
	// calculated from the rotation and may be rounded.
	const zoxVec3 forward = zoxMatrix(TURNED).TransformPoint(zoxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_NEAR(theirs->Forward().x, forward.x, 1e-5f) << "the matrix follows the rotation";
	EXPECT_EQ(game.GetPlayer(other)->m_cmd.m_buttons, 0x21);
	EXPECT_EQ(game.GetPlayer(other)->m_cmd.m_strafe, -1.0f);

	// Overtaken datagrams: one older, one of the same tick.
	EXPECT_TRUE(Arrive(Datagram(99, {{other, 0, 0.0f, further, 2, zoxQuat()}})));
	EXPECT_TRUE(Arrive(Datagram(100, {{other, 0, 0.0f, further, 2, zoxQuat()}})));
	EXPECT_EQ(theirs->m_vOrigin, there);
	EXPECT_EQ(game.GetPlayer(other)->m_cmd.m_buttons, 0x21);
	EXPECT_TRUE(Arrive(Datagram(101, {{other, 0, 0.0f, further, 2, zoxQuat()}})));
	EXPECT_EQ(theirs->m_vOrigin, further);
	EXPECT_EQ(theirs->m_dwGroup, 2u);

	// A new play period starts a new count, whether a datagram came between
	// or only the client's own tick ran.
	const zoxVec3 back(1536.0f, 600.0f, 200.0f);
	// In both rounds tick 6 has to be accepted although it is not newer than the last one taken:
	// that is 101 in the first round and 6 itself in the second. The first relies on a datagram
	// outside the play loop to reset the count, the second on PlayerInputClient.
	const struct {
		const char* name;
		bool datagramBetween;
	} periods[] = {{"datagram between", true}, {"tick between", false}};
	for (const auto& period : periods) {
		game.m_currentGameState = GAMESTATE_CHANGELEVEL;
		if (period.datagramBetween) {
			EXPECT_TRUE(Arrive(Datagram(5, {{other, 0, 0.0f, back, 1, zoxQuat()}})));
			EXPECT_EQ(theirs->m_vOrigin, further) << "nothing is applied outside the play loop";
		} else {
			zoxNetworkMessages::cMessages->PlayerInputClient();
		}
		game.m_currentGameState = GAMESTATE_PLAYLOOP;
		EXPECT_TRUE(Arrive(Datagram(6, {{other, 0, 0.0f, back, 1, zoxQuat()}})));
		EXPECT_EQ(theirs->m_vOrigin, back) << period.name;
		// Moves the bike away from the expected place, so the next round cannot pass on the result
		// of this one.
		theirs->m_vOrigin = further;
	}
}

// The server put this machine's rider somewhere itself (a start, a respawn,
// a refused jump): a record of another epoch puts the bike there at rest,
// and the client's next input carries the epoch with its placement from
// there. A bike not in play waits for a later datagram.
TEST_F(InputExchangeTest, AClientAdoptsTheServersPlacementOfItsOwnRiderOncePerEpochAndSendsItBack) {
	BeClient();
	const int32_t own = game.GetClientPlayerID(0);
	zoxPuppet* mine = Ride(own);
	zoxPlayer* player = game.GetPlayer(own);
	const zoxVec3 there(1536.0f, 500.0f, 200.0f);
	const zoxVec3 moving(40.0f, 0.0f, 0.0f);
	// The order of the rows matters, since each starts with the epoch the last one left. The dead
	// and the hidden bike do not take epoch 4, so it is still new for the row after them. The last
	// row goes from 4 to 0: any different number counts, not only a higher one.
	const struct {
		const char* name;
		uint8_t epoch;
		uint32_t deathState;
		bool hidden;
		bool adopted;
	} rows[] = {
		{"the epoch it has", 0, 0, false, false},
		{"a dead bike", 4, 1, false, false},
		{"a hidden bike", 4, 0, true, false},
		{"a new epoch", 4, 0, false, true},
		{"the same again", 4, 0, false, false},
		{"the epoch wrapped", 0, 0, false, true},
	};
	// Heard in this play period already.
	player->m_cmdBuffer.m_epoch = 0;
	player->m_cmdBuffer.m_bEpochHeard = true;
	// Raised before each datagram. With a repeated tick the datagram would be dropped as old, and
	// the rows that expect no adoption would pass for the wrong reason.
	int32_t tick = 200;
	for (const auto& row : rows) {
		const uint8_t had = player->m_cmdBuffer.m_epoch;
		// Every row starts from a moving, unturned bike at the start, because an adopted row
		// leaves it elsewhere, turned and at rest.
		mine->m_vOrigin = START;
		mine->SetAndLinkGroup(0);
		mine->m_orientation = zoxQuat();
		mine->m_vVelocity = moving;
		mine->m_deathState = row.deathState;
		if (row.hidden) {
			mine->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		}
		EXPECT_TRUE(Arrive(Datagram(++tick, {{own, 1, 0.5f, there, 1, TURNED, row.epoch}}))) << row.name;
		// The rows only ever set the hidden flag, so it has to be cleared here or it would carry
		// over into the next row.
		mine->m_dwFlags &= ~zoxActor::FLAG_HIDDEN;
		mine->m_deathState = 0;
		EXPECT_EQ(mine->m_vOrigin, row.adopted ? there : START) << row.name;
		EXPECT_EQ(mine->m_dwGroup, row.adopted ? 1u : 0u) << row.name;
		EXPECT_EQ(mine->m_orientation.z, row.adopted ? TURNED.z : 0.0f) << row.name;
		EXPECT_EQ(mine->m_vVelocity, row.adopted ? zoxVec3() : moving) << row.name << ": put at rest";
		EXPECT_EQ(player->m_cmdBuffer.m_epoch, row.adopted ? row.epoch : had) << row.name;
		EXPECT_EQ(player->m_cmd.m_buttons, 0) << row.name << ": the commands stay this machine's";
	}

	// The input that follows: the new epoch, and the placement from there.
	mine->m_vOrigin = START;
	// One tick outside the play loop forgets what was sent and heard. The tick after it sends
	// every part that is ready, so what the later message carries can only be due to the datagram
	// with epoch 9.
	game.m_currentGameState = GAMESTATE_CHANGELEVEL;
	zoxNetworkMessages::cMessages->PlayerInputClient();
	game.m_currentGameState = GAMESTATE_PLAYLOOP;
	zoxNetworkMessages::cMessages->PlayerInputClient();
	EXPECT_TRUE(Arrive(Datagram(++tick, {{own, 0, 0.0f, there, 1, TURNED, 9}})));
	network.net.transmitted.clear();
	zoxNetworkMessages::cMessages->PlayerInputClient();
	ASSERT_EQ(network.net.transmitted.size(), 1u);
	zoxPacket sent = Received(network.net.transmitted[0].second);
	EXPECT_EQ(sent.ReadByte(), zoxGameMessage::PLAYER_INPUT);
	cmdBuff_S record;
	ASSERT_TRUE(zoxPlayerCommandBuffer::ReadPlayerInput(sent, record));
	// Bit 0x01 stands for the placement and 0x80 for the epoch. Both must be in the same message,
	// so that the server can tell which epoch the place belongs to.
	EXPECT_EQ(record.changed & 0x81, 0x81);
	EXPECT_EQ(record.epoch, 9);
	EXPECT_EQ(record.origin, there);
	EXPECT_EQ(record.group, 1u);
	// The next test's datagrams start a count of their own.
	game.m_currentGameState = GAMESTATE_CHANGELEVEL;
	zoxNetworkMessages::cMessages->PlayerInputClient();
}

// A new play period (a join, a rejoin, a new round): until the client hears
// the server's epoch for its rider it sends no placement, as its bike is
// where it put it itself; the first epoch it hears is adopted whatever its
// number, the one kept from before included, and only then are its
// placements sent, with it.
TEST_F(InputExchangeTest, AClientPlacesItsOwnRiderOnlyFromTheFirstEpochItHearsInAPlayPeriod) {
	BeClient();
	const int32_t own = game.GetClientPlayerID(0);
	zoxPuppet* mine = Ride(own);
	zoxPlayer* player = game.GetPlayer(own);
	const zoxVec3 there(1536.0f, 500.0f, 200.0f);
	const zoxVec3 later(1536.0f, 600.0f, 200.0f);
	const struct {
		const char* name;
		uint8_t heard;
	} rows[] = {
		{"the number it kept", 7},
		{"another number", 8},
	};
	// What this machine's next input says of its rider: whether it carries a
	// placement, and the epoch as the server keeps it (parts not sent keep
	// their last value).
	cmdBuff_S record;
	// The record lives outside the lambda and is captured by reference, so parts missing from one
	// message keep the value of the last. The result tells whether a placement was sent; the epoch
	// comes back through the pointer.
	auto sentPlacement = [&](uint8_t* epoch) {
		network.net.transmitted.clear();
		zoxNetworkMessages::cMessages->PlayerInputClient();
		EXPECT_EQ(network.net.transmitted.size(), 1u);
		// EXPECT_EQ does not stop the lambda, and ASSERT_EQ cannot be used in one that returns a
		// value, so an empty list has to be caught here before its first element is read.
		if (network.net.transmitted.empty()) {
			return false;
		}
		zoxPacket sent = Received(network.net.transmitted[0].second);
		EXPECT_EQ(sent.ReadByte(), zoxGameMessage::PLAYER_INPUT);
		EXPECT_TRUE(zoxPlayerCommandBuffer::ReadPlayerInput(sent, record));
		*epoch = record.epoch;
		return (record.changed & zoxPlayerCommandBuffer::CHANGED_PLACEMENT) != 0;
	};
	int32_t tick = 300;
	for (const auto& row : rows) {
		// Set back to 7 for each row, so the first row hears the number already held and the
		// second one that differs. Both have to be adopted.
		player->m_cmdBuffer.m_epoch = 7;
		mine->m_vOrigin = START;
		game.m_currentGameState = GAMESTATE_CHANGELEVEL;
		zoxNetworkMessages::cMessages->PlayerInputClient();
		game.m_currentGameState = GAMESTATE_PLAYLOOP;
		uint8_t epoch = 0;
		EXPECT_FALSE(sentPlacement(&epoch)) << row.name << ": no placement before the server's epoch";
		EXPECT_TRUE(Arrive(Datagram(++tick, {{own, 0, 0.0f, there, 1, TURNED, row.heard}}))) << row.name;
		EXPECT_EQ(mine->m_vOrigin, there) << row.name << ": adopted";
		EXPECT_TRUE(sentPlacement(&epoch)) << row.name;
		EXPECT_EQ(epoch, row.heard) << row.name;
		// Heard: the same epoch again does not move the bike.
		EXPECT_TRUE(Arrive(Datagram(++tick, {{own, 0, 0.0f, later, 1, TURNED, row.heard}}))) << row.name;
		EXPECT_EQ(mine->m_vOrigin, there) << row.name;
	}
	// The next test's datagrams start a count of their own.
	game.m_currentGameState = GAMESTATE_CHANGELEVEL;
	zoxNetworkMessages::cMessages->PlayerInputClient();
}

TEST_F(InputExchangeTest, AClientRefusesRecordsItCannotTakeAndKeepsThoseBeforeACut) {
	BeClient();
	developer.Force("1");
	const int32_t own = game.GetClientPlayerID(0);
	// Two players who are neither this machine's own nor each other. If own is 1 they are 2 and 3,
	// if own is 3 they are 1 and 4, otherwise 1 and 3.
	const int32_t a = own == 1 ? 2 : 1;
	const int32_t b = own == 3 ? 4 : 3;
	zoxPuppet* bikeA = Ride(a);
	zoxPuppet* bikeB = Ride(b);
	const zoxVec3 there(1536.0f, 500.0f, 200.0f);
	const struct {
		const char* name;
		placed_s record;
		const char* warning;
	} rows[] = {
		{"group the level lacks", {a, 1, 0.0f, there, 3, zoxQuat()}, "Group 3 is out of range!"},
		{"position not a number", {a, 1, 0.0f, zoxVec3(NOT_A_NUMBER, 0.0f, 0.0f), 1, zoxQuat()}, "not finite"},
		{"player 200", {200, 1, 0.0f, there, 1, zoxQuat()}, "out of range"},
	};
	int32_t tick = 10;
	for (const auto& row : rows) {
		bikeA->m_vOrigin = START;
		bikeB->m_vOrigin = START;
		app.app.printed.clear();
		// The bad record comes first and one for b follows, so b's bike moves only if the reader
		// got past the refusal. The tick rises with each row, or the later datagrams would be
		// dropped as old.
		EXPECT_TRUE(Arrive(Datagram(++tick, {row.record, {b, 0, 0.0f, there, 1, zoxQuat()}}))) << row.name;
		EXPECT_EQ(bikeA->m_vOrigin, START) << row.name;
		EXPECT_EQ(bikeA->m_dwGroup, 0u) << row.name;
		EXPECT_EQ(bikeB->m_vOrigin, there) << row.name << ": the record behind is still applied";
		EXPECT_NE(app.app.printed.find(row.warning), std::string::npos) << row.name << ": " << app.app.printed;
	}

	// Cut inside the second record: the first stays applied.
	bikeA->m_vOrigin = START;
	bikeB->m_vOrigin = START;
	// Six bytes are taken off the end, so the record of a is whole and only that of b is short.
	bytes_t cut = Datagram(++tick, {{a, 0, 0.0f, there, 1, zoxQuat()}, {b, 0, 0.0f, there, 1, zoxQuat()}});
	ASSERT_GT(cut.size(), 6u);
	// Erased rather than resized: the sanitizer build's optimiser took a resize
	// for a possible growth by nearly 2^64 bytes and warned.
	cut.erase(cut.end() - 6, cut.end());
	// Records are applied while they are read, not after the whole datagram has been checked. A
	// false result therefore does not mean that nothing changed.
	EXPECT_FALSE(Arrive(cut));
	EXPECT_EQ(bikeA->m_vOrigin, there);
	EXPECT_EQ(bikeB->m_vOrigin, START);
}

TEST_F(InputExchangeTest, AServerTakesNoInputDatagram) {
	BeServer();
	zoxPuppet* bike = Ride(3);
	// The same kind of record would move another player's bike on a client. On a server DoPacket
	// does not take it, so clients cannot place bikes this way.
	EXPECT_FALSE(Arrive(Datagram(100, {{3, 1, 0.0f, zoxVec3(1536.0f, 500.0f, 200.0f), 1, zoxQuat()}})));
	EXPECT_EQ(bike->m_vOrigin, START);
}

// The records of a sent message 26 as the server reads them, one per player.
std::vector<cmdBuff_S> ReadSent(const bytes_t& sent, int32_t players, std::vector<uint8_t>& flags) {
	zoxPacket packet = Received(sent);
	EXPECT_EQ(packet.ReadByte(), zoxGameMessage::PLAYER_INPUT);
	// Each record starts out fresh, unlike on a real server, which keeps earlier values. A value
	// found in it must have come from this very message, and a part whose flag is missing tells
	// nothing.
	std::vector<cmdBuff_S> records(static_cast<size_t>(players));
	flags.clear();
	for (cmdBuff_S& record : records) {
		EXPECT_TRUE(zoxPlayerCommandBuffer::ReadPlayerInput(packet, record));
		flags.push_back(record.changed);
	}
	EXPECT_EQ(packet.Remaining(), 0) << "nothing but the records";
	return records;
}

TEST_F(InputExchangeTest, AClientSendsEverythingFirstThenOnlyWhatChangedWithThePlacement) {
	BeClient();
	const int32_t own = game.GetClientPlayerID(0);
	zoxPuppet* bike = Ride(own);
	// A reference to the command of local slot 0, which PlayerInputClient sends on each tick.
	// Changing it here acts like a change of the player's input.
	zoxPlayerCmd& cmd = zoxGame::Session().commands[0];
	cmd.m_buttons = 0x0005;
	cmd.m_yaw = 0.125f;
	cmd.m_strafe = 0.5f;
	// Leaving the play loop restarts the changes from everything.
	game.m_currentGameState = GAMESTATE_CHANGELEVEL;
	zoxNetworkMessages::cMessages->PlayerInputClient();
	EXPECT_TRUE(network.net.transmitted.empty());
	game.m_currentGameState = GAMESTATE_PLAYLOOP;
	// The server's epoch for this machine's rider, heard where the bike is:
	// its placement goes with every input from now on.
	EXPECT_TRUE(Arrive(Datagram(1, {{own, 0, 0.0f, bike->m_vOrigin, bike->m_dwGroup, bike->m_orientation, 0}})));

	std::vector<uint8_t> flags;
	const auto send = [&]() {
		network.net.transmitted.clear();
		zoxNetworkMessages::cMessages->PlayerInputClient();
		EXPECT_EQ(network.net.transmitted.size(), 1u);
		// at() throws if nothing was sent, where a plain index would read past the end of the list
		// after the EXPECT above has failed.
		return ReadSent(network.net.transmitted.at(0).second, 1, flags)[0];
	};
	cmdBuff_S got = send();
	// Every flag is set, the placement's 0x01 among them, because the server's epoch has already
	// been heard.
	EXPECT_EQ(flags[0], 0xff);
	EXPECT_EQ(got.cmd.m_buttons, 0x0005);
	EXPECT_EQ(got.cmd.m_yaw, 0.125f);
	EXPECT_EQ(got.cmd.m_strafe, 0.5f);
	EXPECT_EQ(got.origin, bike->m_vOrigin);
	EXPECT_EQ(got.group, bike->m_dwGroup);

	// Flags compare with the last message sent, and the changes add up from row to row. The
	// placement gives 0x01 each time, so a change of buttons reads 0x02 + 0x01 = 0x03. The others
	// are 0x04 for yaw, 0x08 for pitch and 0x10 for the move axes. A NaN never equals the value
	// sent before it, so it counts as changed on every tick.
	const struct {
		const char* name;
		void (*change)(zoxPlayerCmd&);
		uint8_t flags;
	} rows[] = {
		{"nothing changed", [](zoxPlayerCmd&) {}, 0x01},
		{"buttons", [](zoxPlayerCmd& c) { c.m_buttons = 0x0100; }, 0x03},
		{"first turn axis", [](zoxPlayerCmd& c) { c.m_yaw = -0.25f; }, 0x05},
		{"second turn axis", [](zoxPlayerCmd& c) { c.m_pitch = 0.75f; }, 0x09},
		{"second move axis only", [](zoxPlayerCmd& c) { c.m_strafe = -0.5f; }, 0x11},
		{"a turn that is not a number", [](zoxPlayerCmd& c) { c.m_pitch = NOT_A_NUMBER; }, 0x09},
		{"still not a number", [](zoxPlayerCmd&) {}, 0x09},
	};
	for (const auto& row : rows) {
		row.change(cmd);
		got = send();
		EXPECT_EQ(flags[0], row.flags) << row.name;
	}
	// Ends the NaN, which would otherwise set 0x08 in each message, and sends once so that the
	// next message differs in the forward axis alone.
	cmd.m_pitch = 0.0f;
	send();
	cmd.m_forward = 0.25f;
	got = send();
	EXPECT_EQ(got.cmd.m_forward, 0.25f) << "both move axes travel together";
	// Strafe did not change this time and the record started out fresh, so -0.5 can only be here
	// because the message carried both axes.
	EXPECT_EQ(got.cmd.m_strafe, -0.5f);

	// Set by hand instead of through a datagram: 0x80 for the epoch joins the usual 0x01 of the
	// placement.
	game.GetPlayer(own)->m_cmdBuffer.m_epoch = 7;
	send();
	EXPECT_EQ(flags[0], 0x81);

	// A dead bike has no placement to send.
	bike->m_deathState = 1;
	send();
	// A message still goes out with no flag set, as send() expects exactly one on each tick.
	EXPECT_EQ(flags[0], 0x00);
	game.m_currentGameState = GAMESTATE_TITLESCREEN;
	zoxNetworkMessages::cMessages->PlayerInputClient();
	game.m_currentGameState = GAMESTATE_PLAYLOOP;
	send();
	// Everything but the placement, 0xff without 0x01: the bike is still dead, and the new period
	// has not heard an epoch yet.
	EXPECT_EQ(flags[0], 0xfe) << "a new play period sends every part again";
}

TEST_F(InputExchangeTest, TwoLocalSlotsSendTwoRecordsThatTheServerAppliesToTheNodesPlayersInOrder) {
	BeClient();
	game.SetLocalPlayerActive(1, true);
	// Slot 1 becomes player 6. The check below makes sure that slot 0 is not the same player, or
	// the two records could not be told apart by owner.
	game.SetClientPlayer(1, 6);
	const int32_t first = game.GetClientPlayerID(0);
	ASSERT_NE(first, 6);
	zoxGame::Session().commands[0].m_buttons = 0x0011;
	zoxGame::Session().commands[1].m_buttons = 0x0022;
	// Entering the play loop.
	game.m_currentGameState = GAMESTATE_CHANGELEVEL;
	zoxNetworkMessages::cMessages->PlayerInputClient();
	game.m_currentGameState = GAMESTATE_PLAYLOOP;
	zoxNetworkMessages::cMessages->PlayerInputClient();
	ASSERT_EQ(network.net.transmitted.size(), 1u);
	std::vector<uint8_t> flags;
	const std::vector<cmdBuff_S> records = ReadSent(network.net.transmitted[0].second, 2, flags);
	EXPECT_EQ(records[0].cmd.m_buttons, 0x0011);
	EXPECT_EQ(records[1].cmd.m_buttons, 0x0022);
	// No epoch has been heard in this play period, so neither record has a placement.
	EXPECT_EQ(flags[0], 0xfe);
	EXPECT_EQ(flags[1], 0xfe);

	// The server runs the same message for the node whose players are 10 and 12.
	BeServer();
	Ride(10);
	Ride(12);
	// Node 1 owns players 10 and 12, in that order. Neither number is in the message, so the
	// server can match the records to players only by their position: the first goes to 10, the
	// second to 12.
	network.net.nodePlayers.assign(2, zoxArray<int32_t>());
	network.net.nodePlayers[1].Add(10);
	network.net.nodePlayers[1].Add(12);
	zoxPacket slot = Received(network.net.transmitted[0].second);
	// DoCommand reads the kind byte itself, so the packet is handed over from its start, unlike in
	// Arrive().
	zoxNetworkGame::cGame->DoCommand(1, slot);
	EXPECT_TRUE(network.net.disconnects.empty());
	ASSERT_EQ(game.GetPlayer(10)->m_cmdBuffer.QueuedCount(), 1u);
	ASSERT_EQ(game.GetPlayer(12)->m_cmdBuffer.QueuedCount(), 1u);
	EXPECT_EQ(game.GetPlayer(10)->m_cmdBuffer.m_cmdBuffers[0].cmd.m_buttons, 0x0011);
	EXPECT_EQ(game.GetPlayer(12)->m_cmdBuffer.m_cmdBuffers[0].cmd.m_buttons, 0x0022);
}

// The server's object messages on a client, over an object in the rooms
// and one of another class.
class ObjectMessagesTest : public InputExchangeTest {
protected:
	// Binds two objects to fixed ids: 20 is of the class that can scatter, 21 of an unrelated one.
	// The rows of the tests name these numbers. If a binding fails, the ASSERT keeps the test body
	// from running.
	void SetUp() override {
		InputExchangeTest::SetUp();
		BeClient();
		scattered = new ScatteredObject();
		held.emplace_back(scattered);
		scattered->Spawn();
		scattered->m_vOrigin = START;
		scattered->SetAndLinkGroup(0);
		plain = new PlainNetObject();
		held.emplace_back(plain);
		ASSERT_EQ(zoxNetworkObjectPool::AssignNetIDForce(scattered, 20), 20);
		ASSERT_EQ(zoxNetworkObjectPool::AssignNetIDForce(plain, 21), 21);
	}
	void TearDown() override {
		// The ids are released before the objects go, so the pool does not hold on to objects of a
		// finished test. The references are dropped only after Remove().
		zoxNetworkObjectPool::DrainPool();
		scattered->Remove();
		plain->Remove();
		held.clear();
		InputExchangeTest::TearDown();
	}

	// One message with the object's id first, then the rest as written.
	void Run(uint8_t kind, int16_t id, void (*rest)(zoxPacket&) = nullptr) {
		zoxPacket slot(zoxGameMessage::MESSAGE_SIZE);
		slot.WriteByte(kind);
		slot.Writeint16(id);
		if (rest != nullptr) {
			rest(slot);
		}
		zoxPacket delivered = Received(bytes_t(slot.Data(), slot.Data() + slot.Length()));
		zoxNetworkGame::cGame->DoCommand(0, delivered);
	}

	ScatteredObject* scattered = nullptr;
	PlainNetObject* plain = nullptr;
	std::vector<zoxRefCountPtr<zoxGameObject>> held;
};

TEST_F(ObjectMessagesTest, EachMessageActsOnlyOnAnObjectOfItsClassAndReleasesTheIdsItShould) {
	using namespace zoxGameMessage;
	// A wrong class does not always mean a refusal. Collecting, killing and removing free the id
	// even when the object is neither pickup nor particle, while vanishing, detonating and
	// scattering are refused and keep it. An id that is bound to nothing, and player 16, the first
	// number past the valid ones, are refused with both ids kept.
	const struct {
		const char* name;
		uint8_t kind;
		int16_t id;
		void (*rest)(zoxPacket&);
		// The ids still bound afterwards, and whether the message was refused.
		bool bound20;
		bool bound21;
		bool refused;
	} rows[] = {
		{"collected by player 2", ON_PICKUP, 21, [](zoxPacket& p) { p.WriteByte(2); }, true, false, false},
		{"collected by no player", ON_PICKUP, 21, [](zoxPacket& p) { p.WriteByte(16); }, true, true, true},
		{"collected, no object", ON_PICKUP, 30, [](zoxPacket& p) { p.WriteByte(2); }, true, true, true},
		{"disappear of no pickup", PICKUP_DISAPPEAR, 20, nullptr, true, true, true},
		{"kill of no pickup", PICKUP_KILL, 21, nullptr, true, false, false},
		{"kill of no object", PICKUP_KILL, 40, nullptr, true, true, true},
		{"detonate of no particle", PARTICLE_DETONATE, 21, nullptr, true, true, true},
		{"removal of no particle", REMOVE_PARTICLE, 20, nullptr, false, true, false},
		{"removal of a negative id", REMOVE_PARTICLE, -3, nullptr, true, true, true},
		{"scatter of a plain object", ON_SCATTER, 21, nullptr, true, true, true},
	};
	for (const auto& row : rows) {
		// Some rows free an id, so both are bound again before each message.
		zoxNetworkObjectPool::AssignNetIDForce(scattered, 20);
		zoxNetworkObjectPool::AssignNetIDForce(plain, 21);
		app.app.printed.clear();
		Run(row.kind, row.id, row.rest);
		EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(20) == scattered, row.bound20) << row.name;
		EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(21) == plain, row.bound21) << row.name;
		// The word "ignored" in the printed text is the only sign of a refusal that is visible
		// from here. Rewording that warning breaks these rows.
		EXPECT_EQ(app.app.printed.find("ignored") != std::string::npos, row.refused) << row.name << app.app.printed;
		EXPECT_EQ(scattered->scatters, 0) << row.name;
		EXPECT_EQ(scattered->m_vOrigin, START) << row.name;
	}
	// The counterpart to the rows above: the right class does receive its scatter, so the zero
	// counts before it were not due to a message that never works.
	Run(ON_SCATTER, 20);
	EXPECT_EQ(scattered->scatters, 1);
}

TEST_F(ObjectMessagesTest, PickupAndParticleMessagesTakeHideOrRemoveTheirObjectAndFreeTheIdsTheyShould) {
	using namespace zoxGameMessage;
	// A pickup still appearing, as the server's spawn left it, counted as
	// definition 3 by the player who takes it.
	pickupInfo_s info;
	info.className = "zoxMorvanePickup";
	info.model = "models/pickups/missing.mx";
	// The number is the index of the collector's counter, which is why the rows need at least 4
	// counters and look at m_pickupCounts[3].
	info.number = 3;
	zoxPlayer* collector = game.GetPlayer(2);
	const uint32_t APPEARING = zoxMorvanePickup::STATE_APPEARING;
	const uint32_t PRESENT = zoxMorvanePickup::STATE_PRESENT;
	const uint32_t DISAPPEARING = zoxMorvanePickup::STATE_DISAPPEARING;
	const struct {
		const char* name;
		uint8_t kind;
		void (*rest)(zoxPacket&);
		bool particle;
		// Afterwards: the pickup's phase, hidden, taken (and counted) and
		// used up; a particle's removal; the id still bound.
		uint32_t state;
		bool hidden;
		bool taken;
		bool gone;
		bool bound;
	} rows[] = {
		{"14 takes the pickup even while it appears", ON_PICKUP, [](zoxPacket& p) { p.WriteByte(2); }, false,
			PRESENT, true, true, true, false},
		{"15 makes the pickup vanish", PICKUP_DISAPPEAR, nullptr, false, DISAPPEARING, true, false, false, true},
		{"16 uses the pickup up untaken", PICKUP_KILL, nullptr, false, APPEARING, true, false, true, false},
		{"18 sets the particle off", PARTICLE_DETONATE, nullptr, true, 0, false, false, true, false},
		{"19 removes the particle", REMOVE_PARTICLE, nullptr, true, 0, false, false, true, false},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		// Also has to put the counters back to zero: the first row counts the pickup once, and the
		// rows after it expect 0.
		collector->ResizePickupCounters(4);
		zoxRefCountPtr<zoxGameObject> object;
		if (row.particle) {
			object = static_cast<zoxParticle*>(zoxParticle::Create());
			object->Spawn();
		} else {
			object = zoxMorvanePickup::SpawnPickup(&zoxMorvanePickup::info, &info, START, 0, zoxVec3(0.0f, 0.0f, 1.0f),
				0.0f, true, -1.0f, nullptr);
			ASSERT_TRUE(object.IsValid());
			ASSERT_EQ(static_cast<zoxMorvanePickup*>(object.Get())->m_state, APPEARING);
		}
		// Drops any id the object may have received while it was spawned, so that 22 is the only
		// one it answers to.
		zoxNetworkObjectPool::UnassignNetObjectForce(object.Get());
		ASSERT_EQ(zoxNetworkObjectPool::AssignNetIDForce(object.Get(), 22), 22);
		app.app.printed.clear();

		Run(row.kind, 22, row.rest);
		EXPECT_EQ(app.app.printed.find("ignored"), std::string::npos) << app.app.printed;
		EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(22) == object.Get(), row.bound);
		if (row.particle) {
			// Both particle messages only request the removal. The object is still held by this
			// test, so it can be examined afterwards.
			EXPECT_EQ(object->RemoveRequested(), row.gone);
		} else {
			const auto* pickup = static_cast<const zoxMorvanePickup*>(object.Get());
			EXPECT_EQ(pickup->m_state, row.state);
			EXPECT_EQ((pickup->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0, row.hidden);
			EXPECT_EQ(pickup->m_bTaken, row.taken);
			EXPECT_EQ(collector->m_pickupCounts[3], row.taken ? 1 : 0);
			EXPECT_EQ(pickup->m_bUsed, row.gone);
		}
		// Neither removal on a client lets the other kind go.
		EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(20), scattered);
		EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(21), plain);
		// A vanishing pickup keeps its id, so 22 has to be freed here before the next row binds it
		// to another object.
		zoxNetworkObjectPool::UnassignNetObjectForce(object.Get());
		object->Remove();
		game.UpdateGameObjects();
	}
}

TEST_F(ObjectMessagesTest, APositionMovesTheObjectClearsItsTurnAndRelinksOnlyIntoAGroupTheLevelHas) {
	developer.Force("1");
	const zoxVec3 there(1536.0f, 500.0f, 200.0f);
	const struct {
		const char* name;
		// The level has groups 0 to 2, so 3 is the first one it lacks. In that row the object
		// stays in group 0, where it was linked before the message, but its position still
		// changes.
		uint32_t group;
		uint32_t wantGroup;
		bool warned;
	} rows[] = {
		{"group 1", 1, 1, false},
		{"group 2", 2, 2, false},
		{"a group the level lacks", 3, 0, true},
	};
	for (const auto& row : rows) {
		scattered->m_vOrigin = START;
		scattered->SetAndLinkGroup(0);
		scattered->m_fYaw = 0.5f;
		scattered->m_fPitch = -0.25f;
		scattered->m_fRoll = 1.0f;
		app.app.printed.clear();
		// Static because the lambda below must not capture anything. It is assigned separately, as
		// the initialiser of a static would run in the first round only.
		static uint32_t group;
		group = row.group;
		Run(zoxGameMessage::UPDATE_POSITION, 20, [](zoxPacket& p) {
			// The same numbers as there, written out since the lambda cannot capture it. Change
			// both together.
			p.WriteVec3(zoxVec3(1536.0f, 500.0f, 200.0f));
			p.Write7bitEncode(group);
		});
		EXPECT_EQ(scattered->m_vOrigin, there) << row.name;
		EXPECT_EQ(scattered->m_dwGroup, row.wantGroup) << row.name;
		// The message carries no angles, so the turn set before it has to be cleared by the
		// receiver.
		EXPECT_EQ(scattered->m_fYaw, 0.0f) << row.name;
		EXPECT_EQ(scattered->m_fPitch, 0.0f) << row.name;
		EXPECT_EQ(scattered->m_fRoll, 0.0f) << row.name;
		EXPECT_EQ(app.app.printed.find("DoUpdatePosition: Group 3 is out of range!") != std::string::npos, row.warned)
			<< row.name << app.app.printed;
	}
}

}
