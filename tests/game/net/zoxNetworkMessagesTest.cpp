// The game messages between a server and its clients: what a hostile peer
// sends is refused without ending the program, the dispatcher's side rules,
// the joining machine's snapshot on both sides, what each side sends, and
// the network object table.
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/gameMode/zoxGameModeMultiplayer.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/net/zoxMorvaneGameMessage.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkReasons.h"
#include "network/zoxPacket.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingMenus.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>


// Runs the game's message layer without a socket: bytes built by hand in a wire_s, or queued by
// the code under test, pass through a packet to ReadGameMessage or the game's DoCommand, and the
// outcome is read from player state, the fake network's queue and the captured log. The fixture
// turns the process into a client or a server by setting the fake network's flags. Players,
// pending state, settings and the object table outlive a single test, so SetUp and TearDown reset
// part of them and several cases put back the rest themselves. NetPoolObject is a bare game object
// that can hold a network id for the table tests.
class NetPoolObject : public zoxGameObject {
	ZOX_DECLARE_CLASS(NetPoolObject)

public:
	void Tick() override {}
};
ZOX_IMPLEMENT_CLASS(NetPoolObject, zoxGameObject)

namespace {

using namespace zoxGameMessage;
using bytes_t = std::vector<uint8_t>;

// Message writers as a peer would send them.
struct wire_s {
	// The one data member, and public, so wire_s stays an aggregate: wire_s{bytes_t(...)} can wrap
	// bytes that another writer produced.
	bytes_t bytes;
	// Returns the object, as the other writers here do, so a message reads as one chained
	// expression in wire order.
	wire_s& Byte(uint8_t b) {
		bytes.push_back(b);
		return *this;
	}
	// Seven bits go in each byte, lowest first, and the high bit says that another byte follows.
	// 300 becomes AC 02: its low seven bits are 2C, marked with 80, and 300 >> 7 leaves 2. Zero
	// still takes one byte.
	wire_s& Varint(uint64_t v) {
		while (v > 0x7f) {
			bytes.push_back(static_cast<uint8_t>((v & 0x7f) | 0x80));
			v >>= 7;
		}
		return Byte(static_cast<uint8_t>(v));
	}
	// The length counts bytes, not characters, and no terminator is sent. Nothing is cut here, so
	// a test can send a name longer than a reader keeps.
	wire_s& Text(const std::string& text) {
		Varint(text.size());
		bytes.insert(bytes.end(), text.begin(), text.end());
		return *this;
	}
	// Writes the lowest size bytes of v, highest byte first: Int(300, 2) gives 01 2C. Negative
	// fields are passed as their bit pattern, so 0xffff in two bytes stands for -1.
	wire_s& Int(uint64_t v, int32_t size) {
		for (int32_t i = size - 1; i >= 0; --i) {
			bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
		}
		return *this;
	}
	// Copies the bits through memcpy, since reading a float through an integer pointer is
	// undefined behaviour. 1.0f goes out as 3F 80 00 00, and NaN and infinity pass unchanged for
	// the tests that need them.
	wire_s& Float(float f) {
		uint32_t bits = 0;
		std::memcpy(&bits, &f, 4);
		return Int(bits, 4);
	}
	// Appends in place and returns this same object, so a const message has to be copied before
	// something is chained behind it.
	wire_s& Then(const wire_s& other) {
		bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
		return *this;
	}
};

// Doubles as the probe of the dispatcher tests: placed behind another message, it changes the
// player's m_kills only if the run got that far. The player number is not checked, so 16 can be
// sent as well.
wire_s Kills(int32_t player, uint32_t kills) {
	return wire_s().Byte(UPDATE_KILL).Byte(static_cast<uint8_t>(player)).Varint(kills);
}

wire_s ChangeLevel(const std::string& path, uint8_t mode) {
	return wire_s().Byte(CHANGE_LEVEL).Text(path).Byte(mode);
}

// Writes the kind, the local player count and ids, then one fixed block per player slot (present,
// name, skin, eight-byte user id), and last the level's name, the mode and the state. User ids are
// 100 plus the slot, so player 1 has 101.
wire_s Snapshot(uint8_t mode, uint8_t state, const std::string& level, std::vector<uint8_t> locals,
	const std::string& name = "Host", const std::string& guestSkin = "red") {
	wire_s w;
	w.Byte(GAME_SNAPSHOT).Byte(static_cast<uint8_t>(locals.size()));
	for (uint8_t local : locals) {
		w.Byte(local);
	}
	// Slots 0 and 1 are marked present. The others are marked absent but still carry a name, a
	// skin and an id, because the number of blocks on the wire does not vary.
	for (int32_t id = 0; id < PLAYERS; ++id) {
		w.Byte(id < 2 ? 1 : 0).Text(id == 0 ? name : "Guest" + std::to_string(id)).Text(id == 1 ? guestSkin : "red").Int(100 + id, 8);
	}
	return w.Text(level).Byte(mode).Byte(state);
}

// A hit on player 1 with source -1, shield 10, hull 20, direction (x, 0, 0) and push 1. The amount
// and x are parameters so that a test can put a value that is not finite into either.
wire_s Damage(float amount, float x) {
	return wire_s()
		.Byte(PLAYER_DAMAGE)
		.Byte(1)
		.Int(0xffff, 2)
		.Float(amount)
		.Float(10.0f)
		.Float(20.0f)
		.Float(x)
		.Float(0.0f)
		.Float(0.0f)
		.Float(1.0f);
}

// The limit counts bytes, and a character that would straddle it is dropped whole, so the cut
// leaves no half of a UTF-8 sequence behind.
TEST(GameMessageReader, ANameIsCutAtItsLimitToWholeCharactersAndLosesItsEscapes) {
	// The limit is 29 bytes. 27 letters and a two-byte character end exactly on it and are kept;
	// 28 letters and the same character need 30, so the character goes and 28 letters remain.
	const std::string n27(27, 'n');
	const std::string n28(28, 'n');
	const struct {
		const char* what;
		std::string sent;
		std::string read;
	} cases[] = {
		{"at the limit", std::string(NAME_CHARS, 'n'), std::string(NAME_CHARS, 'n')},
		{"a two-byte character ending on the limit", n27 + "\xC3\xA9", n27 + "\xC3\xA9"},
		{"a two-byte character across the limit", n28 + "\xC3\xA9", n28},
		{"a three-byte character across the limit", n27 + "\xE2\x82\xAC", n27},
		{"a four-byte character across the limit", n27 + "\xF0\x9F\x98\x80", n27},
		{"a character after the limit", std::string(NAME_CHARS, 'n') + "\xC3\xA9", std::string(NAME_CHARS, 'n')},
		{"bytes that are no character", n28 + "\xA9\xA9", n28 + "\xA9"},
		// Shown on every screen: a terminal escape goes whole, not just its
		// first byte.
		{"a colour escape", "\x1b[31mHana\x1b[0m", "Hana"},
		{"a line feed", "Ha\nna", "Ha na"},
	};
	for (const auto& c : cases) {
		// The user id behind the name shows where the reader stopped. Had it moved on by the kept
		// bytes only, the id would have been taken from the name's tail instead of being 7.
		const wire_s wire = wire_s().Byte(ADD_PLAYER).Byte(4).Text(c.sent).Int(7, 8);
		zoxPacket packet(MESSAGE_SIZE);
		ASSERT_TRUE(packet.CopyFrom(wire.bytes.data(), static_cast<int32_t>(wire.bytes.size())));
		record_s record;
		ASSERT_EQ(ReadGameMessage(packet, 0, record), READ_OK) << c.what;
		EXPECT_EQ(std::string(record.text), c.read) << c.what;
		EXPECT_EQ(record.userId, 7u) << c.what << ": the whole name was passed";
	}
}

// Each kind as the one writer puts it on the wire, byte for byte as a peer
// of any version expects it, and read back whole.
TEST(GameMessageWriter, EachKindIsWrittenAsItsReaderReadsIt) {
	// Each row pairs a function that fills a record with the bytes expected for it. The bytes are
	// spelled out by hand because a writer and a reader that were wrong in the same way would
	// still agree with each other.
	const struct {
		const char* name;
		void (*fill)(record_s&);
		wire_s wire;
	} rows[] = {
		{"setting", [](record_s& r) {
			 r.kind = UPDATE_CVAR;
			 std::strcpy(r.text, "sv_pointlimit");
			 std::strcpy(r.value, "5");
		 },
			wire_s().Byte(UPDATE_CVAR).Text("sv_pointlimit").Text("5")},
		{"player joined, name cut", [](record_s& r) {
			 r.kind = ADD_PLAYER;
			 r.player = 3;
			 r.userId = 0x0102030405060708;
			 // Longer than a name may be, to show that the writer cuts too and not just the
			 // reader. memset leaves no terminator, so the next line sets it at index 40.
			 std::memset(r.text, 'n', 40);
			 r.text[40] = '\0';
		 },
			wire_s().Byte(ADD_PLAYER).Byte(3).Text(std::string(NAME_CHARS, 'n')).Int(0x0102030405060708, 8)},
		{"player left", [](record_s& r) {
			 r.kind = REMOVE_PLAYER;
			 r.player = 15;
			 std::strcpy(r.text, "gone");
		 },
			wire_s().Byte(REMOVE_PLAYER).Byte(15).Text("gone")},
		{"name and skin", [](record_s& r) {
			 r.kind = UPDATE_PLAYER;
			 r.player = 2;
			 std::strcpy(r.text, "Ann");
			 std::strcpy(r.value, "red");
		 },
			wire_s().Byte(UPDATE_PLAYER).Byte(2).Text("Ann").Text("red")},
		{"team", [](record_s& r) {
			 r.kind = SET_TEAM;
			 r.player = 1;
			 // A team is a signed four-byte field, so -1 goes out as four FF bytes.
			 r.team = -1;
		 },
			wire_s().Byte(SET_TEAM).Byte(1).Int(0xffffffff, 4)},
		{"kills", [](record_s& r) {
			 r.kind = UPDATE_KILL;
			 r.player = 4;
			 r.number = 300;
		 },
			wire_s().Byte(UPDATE_KILL).Byte(4).Varint(300)},
		{"scores, a negative one as none", [](record_s& r) {
			 r.kind = UPDATE_SCORES;
			 r.scores[0] = 1;
			 r.scores[1] = -5;
			 // 128 is the first value that needs a second varint byte (80 01). The -5 above it
			 // goes out as a plain 0, a single byte.
			 r.scores[2] = 128;
			 r.scores[3] = 0;
		 },
			wire_s().Byte(UPDATE_SCORES).Varint(1).Varint(0).Varint(128).Varint(0)},
		{"clock", [](record_s& r) {
			 r.kind = UPDATE_TIME;
			 r.time = 90.5f;
		 }, wire_s().Byte(UPDATE_TIME).Float(90.5f)},
		{"level change", [](record_s& r) {
			 r.kind = CHANGE_LEVEL;
			 std::strcpy(r.text, "levels/alpha/alpha");
			 r.gameMode = 3;
		 },
			wire_s().Byte(CHANGE_LEVEL).Text("levels/alpha/alpha").Byte(3)},
		{"game state", [](record_s& r) {
			 r.kind = SET_GAME_STATE;
			 r.state = TITLE_SCREEN_STATE;
		 },
			wire_s().Byte(SET_GAME_STATE).Byte(TITLE_SCREEN_STATE)},
		{"damage", [](record_s& r) {
			 r.kind = PLAYER_DAMAGE;
			 r.player = 1;
			 // Matches the two FF bytes that Damage writes for the source.
			 r.source = -1;
			 r.damage = 5.0f;
			 r.shield = 10.0f;
			 r.hull = 20.0f;
			 r.direction = zoxVec3(0.0f, 0.0f, 0.0f);
			 r.push = 1.0f;
		 },
			Damage(5.0f, 0.0f)},
		{"respawn", [](record_s& r) {
			 r.kind = PLAYER_RESPAWN;
			 r.player = 6;
			 r.number = 2;
		 },
			wire_s().Byte(PLAYER_RESPAWN).Byte(6).Varint(2)},
		{"weapon taken", [](record_s& r) {
			 r.kind = TAKE_SECONDARY;
			 r.player = 7;
			 // The largest value a 32-bit field holds. As a varint it takes five bytes, since four
			 // carry only 28 bits.
			 r.number = 0xffffffff;
		 },
			wire_s().Byte(TAKE_SECONDARY).Byte(7).Varint(0xffffffff)},
		{"pickup", [](record_s& r) {
			 r.kind = SPAWN_PICKUP;
			 r.objectId = 16;
			 r.definition = 2;
			 r.position = zoxVec3(1.0f, 2.0f, 3.0f);
			 // Above 127, so the group takes two varint bytes, C8 01, in the middle of fixed-width
			 // fields. A reader that assumed one byte would misplace the direction and what
			 // follows it.
			 r.group = 200;
			 r.direction = zoxVec3(0.0f, 0.0f, 1.0f);
			 r.speed = 0.5f;
			 r.appear = true;
			 r.life = -1.0f;
		 },
			wire_s().Byte(SPAWN_PICKUP).Int(16, 2).Int(2, 4).Float(1.0f).Float(2.0f).Float(3.0f).Varint(200)
				.Float(0.0f).Float(0.0f).Float(1.0f).Float(0.5f).Byte(1).Float(-1.0f)},
		{"pickup taken", [](record_s& r) {
			 r.kind = ON_PICKUP;
			 r.objectId = 300;
			 r.player = 5;
		 },
			wire_s().Byte(ON_PICKUP).Int(300, 2).Byte(5)},
		{"particle removed", [](record_s& r) {
			 r.kind = REMOVE_PARTICLE;
			 r.objectId = 17;
		 },
			wire_s().Byte(REMOVE_PARTICLE).Int(17, 2)},
		{"goals", [](record_s& r) {
			 r.kind = UPDATE_GOALS;
			 r.goals[0] = 2;
			 // Unlike the scores, goals are signed 16-bit fields, so -1 is kept as FF FF and not
			 // turned into 0.
			 r.goals[1] = -1;
			 r.goals[2] = 0;
			 r.goals[3] = 7;
		 },
			wire_s().Byte(UPDATE_GOALS).Int(2, 2).Int(0xffff, 2).Int(0, 2).Int(7, 2)},
		{"position", [](record_s& r) {
			 r.kind = UPDATE_POSITION;
			 r.objectId = 20;
			 r.position = zoxVec3(4.0f, 5.0f, 6.0f);
			 r.group = 1;
		 },
			wire_s().Byte(UPDATE_POSITION).Int(20, 2).Float(4.0f).Float(5.0f).Float(6.0f).Varint(1)},
		{"end of level", [](record_s& r) {
			 // Carries no fields: the kind byte is the whole message.
			 r.kind = END_LEVEL;
		 }, wire_s().Byte(END_LEVEL)},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		record_s record;
		row.fill(record);
		zoxPacket packet(MESSAGE_SIZE);
		ASSERT_TRUE(WriteGameMessage(packet, record));
		EXPECT_EQ(bytes_t(packet.Data(), packet.Data() + packet.Length()), row.wire.bytes);
		// Copied into a fresh packet, as a receiver would hold it, so that reading starts at the
		// first byte and does not depend on the state the writing left.
		zoxPacket back(MESSAGE_SIZE);
		ASSERT_TRUE(back.CopyFrom(packet.Data(), packet.Length()));
		record_s read;
		EXPECT_EQ(ReadGameMessage(back, 0, read), READ_OK);
		// Messages travel back to back in one run, so a reader that stopped early would have the
		// leftover bytes taken for the next message's kind.
		EXPECT_EQ(back.Position(), back.Length()) << "read whole";
		EXPECT_EQ(read.kind, record.kind);
	}
}

// Two refusals: a path too long for the packet, which sets the packet's error, and a kind outside
// the table. A name may be cut to fit, but a cut path would name another level.
TEST(GameMessageWriter, AMessageThatDoesNotFitOrHasNoKindIsRefused) {
	record_s record;
	record.kind = CHANGE_LEVEL;
	std::memset(record.text, 'a', TEXT_CHARS);
	zoxPacket small(100);
	EXPECT_FALSE(WriteGameMessage(small, record)) << "a path is never cut to fit";
	EXPECT_TRUE(small.Error());
	// KIND_COUNT is one past the last kind. It is refused before the kind byte is written, which
	// is why the packet's length is still 0.
	record.kind = KIND_COUNT;
	zoxPacket packet(MESSAGE_SIZE);
	EXPECT_FALSE(WriteGameMessage(packet, record));
	EXPECT_EQ(packet.Length(), 0);
}

class NetworkMessagesTest : public ::testing::Test {
protected:
	// Tests that loop over rows call this again between rows, so it sets values outright and does
	// not count on running once.
	void SetUp() override {
		game.RemoveAllGameObjects();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			m_skins[id] = player->m_skin;
			player->Init();
			player->m_kills = 0;
			player->m_team = -1;
			player->m_name = "";
		}
		game.InitLocalPlayers();
		// A pending state change makes the dispatcher stop its run, so one left by an earlier test
		// would keep this test's messages from being applied.
		game.SetPendingGameState(GAMESTATE_NONE);
		zoxGame::Session().pendingLevel = "";
		// Client is the starting side; a test of the server side calls BeServer afterwards.
		BeClient();
	}
	// Runs before the fixture's members are destroyed, so the game objects are removed while the
	// fake network and the fake app are still in place.
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_NONE);
		game.RemoveAllGameObjects();
		zoxGame::Session().pendingLevel = "";
		// Skins the messages set would name no skin the next test's bikes have.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_skin = m_skins[id];
		}
	}

	zoxStr m_skins[MAX_PLAYERS];
	// The riders the messages name, beside the default one.
	ScopedBikeSkins m_bikeSkins{"", "red\n{\n\tbikeMod standard\n}\nblue\n{\n\tbikeMod standard\n}\n"
									"black\n{\n\tbikeMod standard\n}\n"};

	// The flags are set together because code reads them in combination. A client in a network
	// game does not simulate, so localSim is off; the off-line cases use the reverse, netgame off
	// and localSim on.
	void BeClient() {
		net().netgame = true;
		net().client = true;
		net().server = false;
		net().localSim = false;
	}
	void BeServer() {
		net().netgame = true;
		net().client = false;
		net().server = true;
		net().localSim = true;
		// Indexed by node. Node 0 has no players, node 1 owns player 1, and node 2 owns players 2
		// and 3; the ownership tests rely on this. assign replaces the old lists, so calling
		// BeServer for each row does not add players twice.
		net().nodePlayers.assign(3, zoxArray<int32_t>());
		net().nodePlayers[1].Add(1);
		net().nodePlayers[2].Add(2);
		net().nodePlayers[2].Add(3);
	}

	// Hands the bytes to the dispatcher as one run received from the given node. The run may hold
	// several messages back to back. For a client, node 0 is the server.
	void Deliver(int32_t node, const wire_s& message) {
		zoxPacket slot(MESSAGE_SIZE);
		ASSERT_TRUE(slot.CopyFrom(message.bytes.data(), static_cast<int32_t>(message.bytes.size())));
		zoxNetworkGame::cGame->DoCommand(node, slot);
	}
	// The kinds of the messages queued, in order.
	std::vector<int32_t> Kinds() {
		// The first byte of a queued message is its kind. An empty one is listed as -1, which
		// equals no kind, so a comparison fails instead of reading past the end.
		std::vector<int32_t> kinds;
		for (const auto& sent : net().transmitted) {
			kinds.push_back(sent.second.empty() ? -1 : sent.second[0]);
		}
		return kinds;
	}
	// Reads a queued message back through the shared reader.
	read_e ReadSent(size_t index, record_s& record) {
		// at() throws on a bad index, so a missing message fails the test instead of being read
		// from beyond the queue.
		const bytes_t& sent = net().transmitted.at(index).second;
		zoxPacket packet(MESSAGE_SIZE);
		packet.CopyFrom(sent.data(), static_cast<int32_t>(sent.size()));
		const read_e read = ReadGameMessage(packet, 0, record);
		EXPECT_EQ(packet.Position(), packet.Length()) << "the message is read whole";
		return read;
	}

	FakeNetwork& net() { return network.net; }

	// Put back once the fake network has gone: a client refuses local
	// changes to the server's settings, and the limit a case received would
	// stay.
	ScopedSetting pointLimit{"sv_pointlimit"};
	ScopedFakeNetwork network;
	ScopedFakePlatformApp app;
	ScopedRecordingMenus menus;
	// static_cast checks nothing: cLocal must already point at a zoxGameInstance when the fixture
	// is built.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
};

// Each row is sent by a hostile server, followed by a sound message that
// must still run: the hostile one changes nothing and is reported as ignored.
struct hostileRow_s {
	const char* name;
	wire_s message;
};

TEST_F(NetworkMessagesTest, HostileServerMessagesAreIgnoredAndTheRunGoesOn) {
	// Each row is complete as bytes and wrong in its values: states a server may not set this way,
	// modes out of range, paths that leave the levels folder, counts and ids past their limits,
	// numbers that are not finite, and settings a server may not change. Player ids run from 0 to
	// 15, so 16 is the first one refused. 1 << 40 is a sound six-byte varint that does not fit in
	// 32 bits.
	const hostileRow_s rows[] = {
		{"play-loop state in message 10", wire_s().Byte(SET_GAME_STATE).Byte(GAMESTATE_PLAYLOOP)},
		{"change-level state in message 10", wire_s().Byte(SET_GAME_STATE).Byte(GAMESTATE_CHANGELEVEL)},
		{"rule set 7 in message 9", ChangeLevel("levels/alpha/alpha", 7)},
		{"rule set 7 in message 5", Snapshot(7, GAMESTATE_PLAYLOOP, "alpha", {1})},
		{"level path climbing", ChangeLevel("levels/../../alpha", 1)},
		{"level path with a backslash", ChangeLevel("levels\\alpha\\alpha", 1)},
		{"absolute level path", ChangeLevel("/levels/alpha/alpha", 1)},
		{"drive in a level path", ChangeLevel("C:levels/alpha", 1)},
		{"snapshot level climbing", Snapshot(1, GAMESTATE_PLAYLOOP, "..", {1})},
		{"snapshot level with a folder", Snapshot(1, GAMESTATE_PLAYLOOP, "../alpha", {1})},
		{"snapshot of nine local players", Snapshot(1, GAMESTATE_PLAYLOOP, "alpha", {0, 1, 2, 3, 4, 5, 6, 7, 8})},
		{"snapshot naming player 16", Snapshot(1, GAMESTATE_PLAYLOOP, "alpha", {16})},
		{"time not a number", wire_s().Byte(UPDATE_TIME).Float(std::nanf(""))},
		{"damage infinite", Damage(INFINITY, 0.0f)},
		{"damage direction not a number", Damage(5.0f, std::nanf(""))},
		{"team 4", wire_s().Byte(SET_TEAM).Byte(1).Int(4, 4)},
		{"kills of player 16", Kills(16, 3)},
		{"kills beyond 32 bits", wire_s().Byte(UPDATE_KILL).Byte(1).Varint(uint64_t{1} << 40)},
		{"setting without the server flag", wire_s().Byte(UPDATE_CVAR).Text("developer").Text("1")},
		{"unknown setting", wire_s().Byte(UPDATE_CVAR).Text("no_such_setting").Text("1")},
	};
	for (const hostileRow_s& row : rows) {
		SCOPED_TRACE(row.name);
		// Started afresh for each row, so that kills, names or a pending change from one row
		// cannot pass or fail the next.
		SetUp();
		app.app.printed.clear();
		// The row is const and Then appends in place, so the message is copied first.
		wire_s message = row.message;
		const int32_t modeBefore = game.GetGameMode();
		// The nine kills behind the refused message can only arrive if the reader consumed that
		// message to its exact end and the dispatcher went on from there.
		Deliver(0, message.Then(Kills(1, 9)));
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE);
		EXPECT_EQ(game.GetGameMode(), modeBefore);
		EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "");
		EXPECT_STRNE(game.GetPlayer(0)->m_name.c_str(), "Host") << "no snapshot applied";
		EXPECT_EQ(game.GetPlayer(1)->m_kills, 9) << "the message behind it still runs";
		EXPECT_NE(app.app.printed.find("ignored"), std::string::npos) << app.app.printed;
		EXPECT_EQ(net().shutdowns, 0) << "a refused message does not end the session";
	}
}

TEST_F(NetworkMessagesTest, AnIdAlreadyBoundIsRefusedWithAWarningNeverFatally) {
	auto* held = new NetPoolObject();
	// Binds the id by force, as an object the server had already named would hold it. Both
	// messages below then claim the same id 16.
	ASSERT_EQ(zoxNetworkObjectPool::AssignNetIDForce(held, 16), 16);
	const wire_s pickup = wire_s()
							  .Byte(SPAWN_PICKUP)
							  .Int(16, 2)
							  .Int(0, 4)
							  .Float(1.0f)
							  .Float(2.0f)
							  .Float(3.0f)
							  .Varint(0)
							  .Float(0.0f)
							  .Float(0.0f)
							  .Float(1.0f)
							  .Float(0.0f)
							  .Byte(0)
							  .Float(-1.0f);
	wire_s particle = wire_s().Byte(SPAWN_PARTICLE).Int(16, 2).Int(0, 4).Byte(0).Int(0xffff, 2);
	// Velocity, position and the rotation's axis part.
	for (int32_t i = 0; i < 9; ++i) {
		// Three floats each for the velocity, the position and the rotation's x, y and z.
		particle.Float(0.0f);
	}
	// The leading 1.0f is the rotation's last component and makes it the identity. The four FF
	// bytes near the end are the tint.
	particle.Float(1.0f).Varint(0).Int(0xffff, 2).Varint(0).Int(0, 2).Int(0xffffffff, 4).Float(1.0f);
	for (const wire_s& message : {pickup, particle}) {
		app.app.printed.clear();
		Deliver(0, wire_s(message).Then(Kills(1, 4)));
		// The binding is kept in two places, the table's slot and the object's own m_sNetworkId. A
		// refusal has to leave both as they were.
		EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(16), held);
		EXPECT_EQ(held->m_sNetworkId, 16);
		EXPECT_NE(app.app.printed.find("already bound"), std::string::npos) << app.app.printed;
		EXPECT_EQ(game.GetPlayer(1)->m_kills, 4);
	}
	// The same refusal from a direct call: the result is -1, and the second object stays without
	// an id while the first keeps its own.
	auto* other = new NetPoolObject();
	app.app.printed.clear();
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetIDForce(other, 16), -1);
	EXPECT_EQ(other->m_sNetworkId, -1);
	EXPECT_NE(app.app.printed.find("NETID 16 ALREADY ASSIGNED"), std::string::npos);
}

// The log names the kind and the node; the dropped player's reason is
// plain words (a server drops the sending node, a client leaves through
// the server's node).
struct sideRow_s {
	bool server;
	// Both the sender of the message and the node whose connection is expected to end.
	int32_t node;
	uint8_t kind;
	const char* logged;
	const char* reason;
};

TEST_F(NetworkMessagesTest, IllegalAndBadKindsEndTheRunAndTheConnectionWithAPlainReason) {
	const char* const refused = "The server refused data from this game";
	const char* const unreadable = "The server sent data this game cannot read";
	// An illegal command is a known kind sent to the wrong side, such as player input reaching a
	// client or scores reaching a server. A bad command is a number outside the table, where 27 is
	// the first. The reason differs by side, because a server's words are read by the client it
	// drops.
	const sideRow_s rows[] = {
		{false, 0, PLAYER_INPUT, "zoxNetworkMessages::DoCommand: illegal command 26 from 0", unreadable},
		{false, 0, KIND_COUNT, "zoxNetworkMessages::DoCommand: bad command 27 from 0", unreadable},
		{false, 0, 255, "zoxNetworkMessages::DoCommand: bad command 255 from 0", unreadable},
		{true, 2, UPDATE_SCORES, "zoxNetworkMessages::DoCommand: illegal command 7 from 2", refused},
		{true, 1, GAME_SNAPSHOT, "zoxNetworkMessages::DoCommand: illegal command 5 from 1", refused},
		{true, 1, 30, "zoxNetworkMessages::DoCommand: bad command 30 from 1", refused},
	};
	for (const sideRow_s& row : rows) {
		SCOPED_TRACE(row.logged);
		SetUp();
		// SetUp does not clear the fake network's records, so they are emptied here; the size of 1
		// checked below then counts this row alone.
		net().shutdowns = 0;
		net().disconnects.clear();
		if (row.server) {
			BeServer();
		}
		app.app.printed.clear();
		// The kill behind the bad kind must not run, unlike behind a message with bad values: the
		// length of such a message is unknown or not to be relied on, so nothing after it can be
		// located.
		Deliver(row.node, wire_s().Byte(row.kind).Then(Kills(1, 6)));
		EXPECT_NE(app.app.printed.find(row.logged), std::string::npos) << app.app.printed;
		EXPECT_EQ(game.GetPlayer(1)->m_kills, 0) << "nothing behind it runs";
		ASSERT_EQ(net().disconnects.size(), 1u);
		EXPECT_EQ(net().disconnects[0].first, row.node);
		EXPECT_EQ(net().disconnects[0].second, row.reason) << "the player reads no function name";
		// One connection is ended; the network as a whole stays up.
		EXPECT_EQ(net().shutdowns, 0);
	}
}

TEST_F(NetworkMessagesTest, ALevelChangeStopsTheRunAndANodeOutOfTheGameRunsNothing) {
	Deliver(0, ChangeLevel("levels/alpha/alpha", 2).Then(Kills(1, 5)));
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
	EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "levels/alpha/alpha");
	EXPECT_EQ(game.GetGameMode(), 2);
	EXPECT_GE(menus.menus.clears, 1);
	EXPECT_EQ(game.GetPlayer(1)->m_kills, 0) << "the rest waits for the level change";

	// The change must be cleared first. Otherwise the next run would be stopped by the pending
	// state, and the check on the node would prove nothing.
	game.SetPendingGameState(GAMESTATE_NONE);
	net().nodesOut.push_back(0);
	Deliver(0, Kills(1, 5));
	EXPECT_EQ(game.GetPlayer(1)->m_kills, 0);

	net().nodesOut.clear();
	// Messages are applied in order, so the kill in front of the state change takes effect and the
	// change then ends the run.
	Deliver(0, Kills(1, 5).Byte(SET_GAME_STATE).Byte(GAMESTATE_TITLESCREEN));
	EXPECT_EQ(game.GetPlayer(1)->m_kills, 5);
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
}

TEST_F(NetworkMessagesTest, TheLevelsEndSetsTheClientsEndOfLevelFlagWhenItsLevelHasOne) {
	for (const bool hasFlag : {true, false}) {
		// Built on the stack for each pass, with and without an end-of-level variable. Without one
		// the message has nothing to set and must pass quietly.
		zoxMorvaneLevel level;
		zoxMorvaneTriggerMgr::triggervar_t levelEnd;
		level.m_cTriggerMgr.m_pLevelEndVar = hasFlag ? &levelEnd : nullptr;
		zoxMorvaneGame::GetLevel().Reset(&level);
		Deliver(0, wire_s().Byte(END_LEVEL));
		EXPECT_EQ(level.HasLevelEnded(), hasFlag);
		EXPECT_EQ(net().shutdowns, 0);
		// levelEnd was declared after level and is destroyed before it, so the pointer is cleared
		// to keep level's destructor from meeting a dead variable.
		level.m_cTriggerMgr.m_pLevelEndVar = nullptr;
		// The level belongs to this scope, so the holder has to let go of it before the scope
		// ends.
		zoxMorvaneGame::GetLevel().Release();
	}
}

TEST_F(NetworkMessagesTest, AMessageCutShortDropsTheRestOfItsRun) {
	wire_s cut = Kills(1, 3);
	cut.Then(Damage(1.0f, 0.0f));
	// Erasing from end() - 2 needs at least two bytes. The cut takes half of the damage message's
	// last float and leaves the kill message in front of it whole.
	ASSERT_GT(cut.bytes.size(), 2u);
	// Erased rather than resized: the sanitizer build's optimiser took a resize
	// for a possible growth by nearly 2^64 bytes and warned.
	cut.bytes.erase(cut.bytes.end() - 2, cut.bytes.end());
	app.app.printed.clear();
	Deliver(0, cut);
	EXPECT_EQ(game.GetPlayer(1)->m_kills, 3) << "what came before stays applied";
	EXPECT_NE(app.app.printed.find("cut short"), std::string::npos);
	EXPECT_EQ(net().shutdowns, 0);
}

TEST_F(NetworkMessagesTest, AServerTakesNamesAndTeamsOnlyForTheNodesOwnPlayersAndRelaysThem) {
	// From here node 1 speaks for player 1, and node 2 for players 2 and 3.
	BeServer();
	app.app.printed.clear();
	// Player 2 belongs to node 2, so node 1 may not rename it. The message is dropped with a
	// warning, but the sender keeps its connection.
	Deliver(1, wire_s().Byte(UPDATE_PLAYER).Byte(2).Text("Thief").Text("black"));
	EXPECT_STRNE(game.GetPlayer(2)->m_name.c_str(), "Thief");
	EXPECT_NE(app.app.printed.find("Illegal player access from node 1"), std::string::npos);
	EXPECT_TRUE(net().transmitted.empty()) << "nothing relayed";
	EXPECT_TRUE(net().disconnects.empty()) << "the node stays";

	Deliver(2, wire_s().Byte(UPDATE_PLAYER).Byte(3).Text(std::string(40, 'n')).Text("blue"));
	EXPECT_EQ(game.GetPlayer(3)->m_name.Length(), NAME_CHARS) << "names are cut";
	EXPECT_STREQ(game.GetPlayer(3)->m_skin.c_str(), "blue");
	Deliver(2, wire_s().Byte(SET_TEAM).Byte(2).Int(1, 4));
	EXPECT_EQ(game.GetPlayer(2)->m_team, 1);
	// Exactly the two accepted messages are queued. The refused one left no trace.
	ASSERT_EQ(Kinds(), (std::vector<int32_t>{UPDATE_PLAYER, SET_TEAM}));
	record_s record;
	ASSERT_EQ(ReadSent(0, record), READ_OK);
	EXPECT_EQ(record.player, 3);
	// The relay is written from the cut name, not from the 40 bytes received, so other machines
	// never see the longer text.
	EXPECT_EQ(std::string(record.text), std::string(NAME_CHARS, 'n'));
	EXPECT_EQ(net().transmitted[0].first, -1) << "relayed to every node";
}

TEST_F(NetworkMessagesTest, AnUndefinedSkinFromAPeerBecomesTheDefaultRiderWithAWarningNamingThePeer) {
	struct {
		const char* name;
		bool server;
		wire_s message;
		int32_t player;
		const char* warned;
	} const cases[] = {
		{"a client's name and skin", true, wire_s().Byte(UPDATE_PLAYER).Byte(3).Text("Mallory").Text("nosuchskin"), 3,
			"Player 3 (Mallory) from node 2 asked for the skin 'nosuchskin'"},
		{"a server's name and skin", false, wire_s().Byte(UPDATE_PLAYER).Byte(4).Text("Mallory").Text("nosuchskin"), 4,
			"Player 4 (Mallory) from node 0 asked for the skin 'nosuchskin'"},
		// Last: it leaves a change of state pending.
		{"a server's snapshot", false, Snapshot(1, GAMESTATE_TITLESCREEN, "", {}, "Host", "nosuchskin"), 1,
			"Player 1 (Guest1) from node 0 asked for the skin 'nosuchskin'"},
	};
	// A defined skin is taken as sent.
	Deliver(0, wire_s().Byte(UPDATE_PLAYER).Byte(4).Text("Bob").Text("blue"));
	EXPECT_STREQ(game.GetPlayer(4)->m_skin.c_str(), "blue");
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.server) {
			BeServer();
		} else {
			BeClient();
		}
		// Starts from a skin that is not the default, so the check below can only pass if the
		// message itself set the default.
		game.GetPlayer(c.player)->m_skin = "blue";
		net().transmitted.clear();
		app.app.printed.clear();
		// Node 2 owns player 3, so the server accepts the message as far as ownership goes and
		// reaches the check on the skin.
		Deliver(c.server ? 2 : 0, c.message);
		EXPECT_STREQ(game.GetPlayer(c.player)->m_skin.c_str(), zoxPlayer::DEFAULT_SKIN);
		EXPECT_NE(app.app.printed.find(c.warned), std::string::npos) << app.app.printed;
		if (c.server) {
			// Every other machine hears the default rider, not the peer's text.
			record_s record;
			ASSERT_EQ(ReadSent(0, record), READ_OK);
			EXPECT_STREQ(record.value, zoxPlayer::DEFAULT_SKIN);
		}
	}
}

TEST_F(NetworkMessagesTest, AClientOnlySendsItsPlayersNamesAndTeams) {
	zoxNetworkMessages* messages = zoxNetworkMessages::cMessages;
	// These calls belong to the server. Made on a client, each must return without queuing
	// anything, so game code can call them without asking which side it is on.
	messages->UpdateKill(1, 3);
	messages->UpdateScores();
	messages->UpdateTime(60.0f);
	messages->ChangeLevel("levels/alpha/alpha");
	messages->SetGameState(GAMESTATE_TITLESCREEN);
	messages->EndLevel();
	messages->PlayerRespawn(1, 2);
	messages->TakePrimary(1, 4);
	messages->PlayerDamage(1, nullptr, 1.0f, 2.0f, 3.0f, zoxVec3(), 0.0f);
	messages->AddPlayer(1);
	messages->RemovePlayer(1, "gone");
	messages->UpdateCvar("sv_pointlimit", "5");
	EXPECT_TRUE(net().transmitted.empty());
	messages->UpdatePlayer(0);
	messages->SetTeamNumber(0, 2);
	// The request is queued, but the local value stays -1: a client that set it at once could show
	// a team the server then refuses.
	EXPECT_EQ(game.GetPlayer(0)->m_team, -1) << "the server decides";
	EXPECT_EQ(Kinds(), (std::vector<int32_t>{UPDATE_PLAYER, SET_TEAM}));

	// The off-line combination: no network game, but simulating here. This machine then has the
	// last word, so the team is set directly.
	net().transmitted.clear();
	net().netgame = false;
	net().localSim = true;
	net().client = false;
	messages->UpdatePlayer(0);
	messages->SetTeamNumber(0, 2);
	EXPECT_EQ(game.GetPlayer(0)->m_team, 2) << "off-line the team is set here";
	EXPECT_TRUE(net().transmitted.empty()) << "nothing is sent without a network game";
}

TEST_F(NetworkMessagesTest, TheServersMessagesReadBackAsSent) {
	BeServer();
	zoxNetworkMessages* messages = zoxNetworkMessages::cMessages;
	// 1234567 needs more than 16 bits, so a weapon id written into a shorter field would not read
	// back.
	messages->TakePrimary(4, 1234567);
	messages->TakeSecondary(5, 77);
	messages->PlayerDamage(6, nullptr, 1.5f, 2.5f, 3.5f, zoxVec3(0.0f, 1.0f, 0.0f), 4.5f);
	messages->SpawnParticle(nullptr, 20, 3, 2, nullptr, 0.5f, zoxVec3(), zoxVec3(1.0f, 2.0f, 3.0f), zoxQuat(), 7,
		nullptr, -1, 9, zoxColor(10, 20, 30, 40));
	ASSERT_EQ(Kinds(), (std::vector<int32_t>{TAKE_PRIMARY, TAKE_SECONDARY, PLAYER_DAMAGE, SPAWN_PARTICLE}));
	record_s record;
	ASSERT_EQ(ReadSent(0, record), READ_OK);
	EXPECT_EQ(record.player, 4);
	EXPECT_EQ(record.number, 1234567u) << "the weapon's id";
	ASSERT_EQ(ReadSent(1, record), READ_OK);
	EXPECT_EQ(record.number, 77u);
	ASSERT_EQ(ReadSent(2, record), READ_OK);
	// The null attacker was written as -1, which no object has as its id.
	EXPECT_EQ(record.source, -1);
	EXPECT_EQ(record.hull, 3.5f);
	EXPECT_EQ(record.push, 4.5f);
	ASSERT_EQ(ReadSent(3, record), READ_OK);
	EXPECT_EQ(record.alignment, -1);
	EXPECT_EQ(record.group, 7u);
	const bytes_t& particle = net().transmitted[3].second;
	// The alignment -1 takes ten bytes; the tint follows the flags as A, B, G, R.
	const size_t tint = particle.size() - 8;
	// The message's last eight bytes are the four tint bytes and a four-byte float, so the tint
	// starts at size - 8. The colour (10, 20, 30, 40) therefore appears in reverse.
	EXPECT_EQ(bytes_t(particle.begin() + static_cast<long>(tint), particle.begin() + static_cast<long>(tint) + 4),
		(bytes_t{40, 30, 20, 10}));
	// The sum lists the fields in wire order and comes to 73 bytes. The 10 is the alignment: -1
	// widened to 64 bits has every bit set, and 64 bits at seven to a byte need ten bytes. Group 7
	// takes a single one.
	EXPECT_EQ(particle.size(), 1u + 2 + 4 + 1 + 2 + 12 + 12 + 16 + 1 + 2 + 10 + 2 + 4 + 4);
}

TEST_F(NetworkMessagesTest, AMessageThatFailedToWriteIsNeverQueued) {
	BeServer();
	app.app.printed.clear();
	// 2000 characters do not fit in a message, so the write fails, and the failure must be logged
	// and the half-written message discarded.
	zoxNetworkMessages::cMessages->ChangeLevel(std::string(2000, 'a').c_str());
	EXPECT_TRUE(net().transmitted.empty());
	EXPECT_NE(app.app.printed.find("not sent"), std::string::npos);
	// The next call has to start from a cleared packet; an error left over from the failed write
	// would block it.
	zoxNetworkMessages::cMessages->ChangeLevel("levels/alpha/alpha");
	EXPECT_EQ(Kinds(), (std::vector<int32_t>{CHANGE_LEVEL})) << "the send packet is usable again";
}

TEST_F(NetworkMessagesTest, TheSnapshotCarriesPlayersAndServerSettingsAndFitsOneMessage) {
	BeServer();
	// Each slot is filled as heavily as it can be, with names and skins beyond their limits, user
	// ids with every bit set and all players present, so the size checked below is that of a full
	// game.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		game.GetPlayer(id)->m_name = std::string(40, static_cast<char>('A' + id)).c_str();
		game.GetPlayer(id)->m_skin = std::string(60, 's').c_str();
		game.GetPlayer(id)->m_userID = ~uint64_t{0};
		game.GetPlayer(id)->m_bPresent = true;
	}
	pointLimit.Store("33");
	zoxArray<int32_t> nodePlayers;
	// Ids 8 to 15 give eight local players, the most a snapshot may carry; one with nine is
	// refused by a client.
	for (int32_t id = 8; id < 16; ++id) {
		nodePlayers.Add(id);
	}
	zoxNetworkGame::cGame->GameSnapshot(2, nodePlayers);
	ASSERT_FALSE(net().transmitted.empty());
	EXPECT_EQ(net().transmitted[0].first, 2);
	EXPECT_LE(net().transmitted[0].second.size(), static_cast<size_t>(SNAPSHOT_MOST));
	record_s record;
	ASSERT_EQ(ReadSent(0, record), READ_OK);
	EXPECT_EQ(record.localCount, 8);
	EXPECT_EQ(record.localPlayers[7], 15);
	// Player 3 was named with 'A' + 3, so the name read back is a row of D, cut to the limit. A
	// slip by one slot would show another letter.
	EXPECT_EQ(std::string(record.players[3].name), std::string(NAME_CHARS, 'D'));
	bool limitSent = false;
	for (size_t i = 1; i < net().transmitted.size(); ++i) {
		ASSERT_EQ(ReadSent(i, record), READ_OK);
		EXPECT_EQ(net().transmitted[i].first, 2);
		// The teams follow the settings (a test of their own).
		if (record.kind == SET_TEAM) {
			continue;
		}
		EXPECT_EQ(record.kind, UPDATE_CVAR);
		limitSent = limitSent || (std::string(record.text) == "sv_pointlimit" && std::string(record.value) == "33");
		zoxCvar* variable = zox::cCvars->Get(record.text);
		ASSERT_NE(variable, nullptr);
		// A client ignores a setting without this flag, so sending one would gain nothing and
		// leave a warning in its log.
		EXPECT_NE(variable->GetFlags() & CVF_SERVER, 0u) << record.text;
	}
	EXPECT_TRUE(limitSent);

	net().transmitted.clear();
	// The level and mode in a snapshot could be out of date as soon as the pending change runs, so
	// nothing at all is sent until then.
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	zoxNetworkGame::cGame->GameSnapshot(2, nodePlayers);
	EXPECT_TRUE(net().transmitted.empty()) << "not while a change is pending";
}

// A machine joining hears every player's team after the snapshot, in the
// lobby (where teams are chosen before the round) as in play.
TEST_F(NetworkMessagesTest, AJoiningMachineHearsTheTeamsChosenBeforeItCame) {
	const struct {
		const char* name;
		int32_t state;
	} rows[] = {
		{"in the lobby", GAMESTATE_TITLESCREEN},
		{"in play", GAMESTATE_PLAYLOOP},
	};
	// SetUp does not touch the current game state, so it is saved here and put back after the
	// rows.
	const int32_t previousState = game.m_currentGameState;
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		SetUp();
		BeServer();
		game.m_currentGameState = row.state;
		const int32_t teams[] = {0, 2, 1};
		for (int32_t id = 0; id < 3; ++id) {
			game.GetPlayer(id)->m_bPresent = true;
			game.GetPlayer(id)->m_team = teams[id];
		}
		net().transmitted.clear();
		zoxArray<int32_t> nodePlayers;
		nodePlayers.Add(2);
		zoxNetworkGame::cGame->GameSnapshot(2, nodePlayers);
		// -2 marks a player of whom nothing was heard. It has to differ from -1, which is a value
		// the server really sends for a player without a team.
		std::vector<int32_t> heard(MAX_PLAYERS, -2);
		for (size_t i = 0; i < net().transmitted.size(); ++i) {
			record_s record;
			ASSERT_EQ(ReadSent(i, record), READ_OK);
			// Either route reaches the joining machine: a message addressed to node 2, or one sent
			// to every node (-1).
			if (record.kind == SET_TEAM && (net().transmitted[i].first == 2 || net().transmitted[i].first == -1)) {
				heard[static_cast<size_t>(record.player)] = record.team;
			}
		}
		// Player 3 was given no team and must be heard as -1. If the server skipped players
		// without a team, this entry would still be -2.
		EXPECT_EQ(std::vector<int32_t>(heard.begin(), heard.begin() + 4), (std::vector<int32_t>{0, 2, 1, -1}));
		for (int32_t id = 0; id < 3; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
		}
	}
	game.m_currentGameState = previousState;
}

// A client's first input of a play period (every part announced) tells the
// server it has just come into play, perhaps long after the round began:
// the server tells that machine the round's clock at once, not at its next
// update seconds later. Later inputs, or no clock running, bring nothing.
TEST_F(NetworkMessagesTest, AMachineComingIntoPlayHearsTheRoundsClockAtOnce) {
	const struct {
		const char* name;
		// The bits announced as changed. FF and FE both count as a first input, since FE lacks
		// just the lowest bit, the placement; 03 announces two parts and counts as a later one.
		uint8_t changed;
		bool clock;
		bool inPlay;
		bool told;
	} rows[] = {
		{"first input of a play period", 0xFF, true, true, true},
		{"first input, no placement yet", 0xFE, true, true, true},
		{"a later input", 0x03, true, true, false},
		{"no clock running", 0xFE, false, true, false},
		{"outside play", 0xFE, true, false, false},
	};
	const int32_t previousState = game.m_currentGameState;
	const int32_t previousMode = game.m_gameMode;
	game.m_gameMode = 1;
	// Builds the mode object from m_gameMode, so the mode has to be set first. The cast below
	// confirms that mode 1 gives a multiplayer object, the one with a countdown.
	ASSERT_TRUE(game.NewGameModeObject());
	auto* mode = dynamic_cast<zoxGameModeMultiplayer*>(game.GetGameModeObject());
	ASSERT_NE(mode, nullptr);
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		BeServer();
		game.m_currentGameState = row.inPlay ? GAMESTATE_PLAYLOOP : GAMESTATE_TITLESCREEN;
		// The mode object is shared by the rows, so the clock of the row before is stopped first;
		// the row without a clock would otherwise still find one running.
		mode->m_bCountdownActive = false;
		mode->m_fCountdown = 0.0f;
		if (row.clock) {
			mode->SetCountdown(4321.0f);
		}
		zoxPacket input(MESSAGE_SIZE);
		// WritePlayerInput writes the message's body only, so the kind byte is put in front of it
		// here.
		input.WriteByte(PLAYER_INPUT);
		zoxPlayerCommandBuffer::cmdBuff_S record;
		record.origin = zoxVec3(1.0f, 2.0f, 3.0f);
		ASSERT_TRUE(zoxPlayerCommandBuffer::WritePlayerInput(input, row.changed, record));
		net().transmitted.clear();
		// Sent from node 1, which owns player 1, so the server takes the input as that player's.
		Deliver(1, wire_s{bytes_t(input.Data(), input.Data() + input.Length())});
		using told_t = std::vector<std::pair<int32_t, float>>;
		told_t times;
		for (size_t i = 0; i < net().transmitted.size(); ++i) {
			record_s sent;
			ASSERT_EQ(ReadSent(i, sent), READ_OK);
			if (sent.kind == UPDATE_TIME) {
				times.emplace_back(net().transmitted[i].first, sent.time);
			}
		}
		// Exactly one clock message is expected, addressed to node 1 and not to everyone. No frame
		// runs in between, so the time is still 4321 to the digit.
		const told_t want = row.told ? told_t{{1, 4321.0f}} : told_t{};
		EXPECT_EQ(times, want);
		// The accepted input stays in player 1's buffer, so it is emptied before the next row
		// delivers another.
		game.GetPlayer(1)->m_cmdBuffer.ClearInputs();
	}
	game.m_gameMode = previousMode;
	// The object is rebuilt after the old mode is back, because it is made from m_gameMode.
	game.NewGameModeObject();
	game.m_currentGameState = previousState;
}

TEST_F(NetworkMessagesTest, AReceivedSnapshotSeatsTheLocalPlayersAndLoadsTheServersLevel) {
	// Set to a value other than the 33 sent below, so it shows whether that setting was applied.
	pointLimit.Store("20");
	Deliver(0, Snapshot(3, GAMESTATE_PLAYLOOP, "alpha", {5, 6})
				   .Then(wire_s().Byte(UPDATE_CVAR).Text("sv_pointlimit").Text("33")));
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
	// The snapshot carries the bare name alpha; the client makes the folder and file path from it.
	// This is why a name containing a folder or dots is refused.
	EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "levels/alpha/alpha");
	EXPECT_EQ(game.GetGameMode(), 3);
	EXPECT_GE(menus.menus.clears, 1);
	EXPECT_STREQ(game.GetPlayer(0)->m_name.c_str(), "Host");
	EXPECT_TRUE(game.GetPlayer(0)->m_bPresent);
	EXPECT_EQ(game.GetPlayer(1)->m_userID, 101u);
	// The snapshot's own block marks player 5 absent. It becomes present because it is listed
	// among this machine's local players.
	EXPECT_TRUE(game.GetPlayer(5)->m_bPresent);
	EXPECT_EQ(game.GetPlayer(5)->m_state, zoxPlayer::STATE_OUT_OF_LEVEL);
	// Local seats are filled in the order the ids were sent: seat 0 is player 5 and seat 1 is
	// player 6. Seats beyond the list are switched off.
	EXPECT_EQ(game.GetClientPlayerID(0), 5);
	EXPECT_EQ(game.GetClientPlayerID(1), 6);
	EXPECT_TRUE(game.GetLocalPlayerActive(1));
	for (int32_t local = 2; local < MAX_LOCALPLAYERS; ++local) {
		EXPECT_FALSE(game.GetLocalPlayerActive(local)) << local;
	}
	// The state change is pending: the setting behind it waits for the next run.
	EXPECT_EQ(pointLimit->GetInt(), 20);
	// With nothing pending the same setting goes through, which shows that the pending change
	// alone held it back.
	game.SetPendingGameState(GAMESTATE_NONE);
	Deliver(0, wire_s().Byte(UPDATE_CVAR).Text("sv_pointlimit").Text("33"));
	EXPECT_EQ(pointLimit->GetInt(), 33);
}

// The server's settings rule a client only while it plays there: once the
// session ends the player's own come back, so the next game the player
// hosts starts from them and not from the last server's.
TEST_F(NetworkMessagesTest, AClientHasItsOwnServerSettingsBackWhenTheSessionEnds) {
	struct case_s {
		const char* name;
		const char* own;
		// Two values are sent in each session because the player's own must be set aside at the
		// first only. With sv_pointlimit at 20, then 33, then 5, saving again at the second update
		// would bring back 33 instead of 20.
		const char* first;
		const char* second;
	};
	const case_s cases[] = {
		{"sv_gamemode", "1", "6", "3"},
		{"sv_pointlimit", "20", "33", "5"},
		{"sv_timelimit", "600", "60", "300"},
		{"sv_map", "levels/alpha/alpha", "levels/spire/spire", "levels/undertow/undertow"},
	};
	// What the settings held before the test, kept so they can be forced back at the end.
	std::vector<std::pair<zoxCvar*, std::string>> saved;
	for (const case_s& c : cases) {
		zoxCvar* variable = zox::cCvars->Get(c.name);
		ASSERT_NE(variable, nullptr) << c.name;
		saved.emplace_back(variable, variable->GetString().c_str());
		// The fixture is a client at this point, and a client refuses ordinary local changes to
		// the server's settings, so the value is forced.
		variable->Force(c.own);
	}
	// The second pass shows that the first session's end left nothing behind that would keep the
	// values from being set aside and restored again.
	for (int32_t session = 0; session < 2; ++session) {
		SCOPED_TRACE(session == 0 ? "first session" : "a second session");
		BeClient();
		for (const case_s& c : cases) {
			Deliver(0, wire_s().Byte(UPDATE_CVAR).Text(c.name).Text(c.first));
			Deliver(0, wire_s().Byte(UPDATE_CVAR).Text(c.name).Text(c.second));
			EXPECT_EQ(std::string(zox::cCvars->Get(c.name)->GetString().c_str()), c.second) << c.name;
		}
		// The flags are put as they are once the connection has gone, before the end of the
		// session is announced.
		net().netgame = false;
		net().client = false;
		net().localSim = true;
		zoxNetworkGame::cGame->SessionEnded();
		// Clears any state change the session's end asked for; while one is pending, the next
		// pass's settings would not be applied.
		game.SetPendingGameState(GAMESTATE_NONE);
		for (const case_s& c : cases) {
			EXPECT_EQ(std::string(zox::cCvars->Get(c.name)->GetString().c_str()), c.own) << c.name;
		}
	}
	// The host's own choices are its own: its session's end keeps them.
	BeServer();
	// Set here and not received from a server, so there is no earlier value to bring back, and 50
	// must survive the end of the session.
	zox::cCvars->Get("sv_pointlimit")->Set("50");
	net().netgame = false;
	net().server = false;
	zoxNetworkGame::cGame->SessionEnded();
	game.SetPendingGameState(GAMESTATE_NONE);
	EXPECT_EQ(pointLimit->GetInt(), 50);
	for (const auto& [variable, value] : saved) {
		variable->Force(value.c_str());
	}
}

// A server list shows the level a server is set to by the name the menus
// give it, not by its settings' path or its file name.
TEST_F(NetworkMessagesTest, WhatAServerListShowsNamesTheLevelAsTheMenusDo) {
	MemoryPakFiles files;
	// The first line of the level's text is its title, and the line break is CR LF. The expected
	// name has neither the CR nor the description after it.
	files.Set("levels/srvyard/srvyard.mis", "Server Yard\r\nA yard.");
	zoxCvar* map = zox::cCvars->Get("sv_map");
	const std::string saved = map->GetString().c_str();
	BeServer();
	map->Force("levels/srvyard/srvyard");
	zoxStr name;
	zoxStr level;
	uint8_t mode = 0;
	zoxNetworkGame::cGame->ServerInfo(name, level, mode);
	// Put back before the check, so the setting is restored whatever the check finds.
	map->Force(saved.c_str());
	EXPECT_EQ(std::string(level.c_str()), "Server Yard");
}

TEST_F(NetworkMessagesTest, ASnapshotOfNoLocalPlayersOutsideThePlayLoopLeavesEverySlotInactive) {
	// The list of local players is empty, and the state is not the play loop. The client therefore
	// has no seat to fill and no level to load, and just follows the server's state.
	Deliver(0, Snapshot(1, GAMESTATE_TITLESCREEN, "", {}));
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		EXPECT_FALSE(game.GetLocalPlayerActive(local)) << local;
	}
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
	EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "");
}

// The object table, on the side each row names.
class NetworkObjectPoolTest : public NetworkMessagesTest {};

TEST_F(NetworkObjectPoolTest, DynamicIdsStartAt16AndTheServerReusesTheLastFreedFirst) {
	BeServer();
	std::vector<NetPoolObject*> objects;
	for (int32_t i = 0; i < 6; ++i) {
		objects.push_back(new NetPoolObject());
	}
	// The first id handed out is 16, which leaves 0 to 15 for bikes bound to their player's
	// number. The table grows to 17 entries to hold it.
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetID(objects[0]), 16);
	EXPECT_EQ(zoxGame::Session().networkObjects.Length(), 17u);
	for (int32_t i = 1; i < 5; ++i) {
		EXPECT_EQ(zoxNetworkObjectPool::AssignNetID(objects[static_cast<size_t>(i)]), 16 + i);
	}
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetID(objects[2]), 18) << "an object keeps its id";
	// Id 20 is freed first and 18 second. The freed ids work as a stack, so the next object gets
	// 18 and the one after it 20.
	EXPECT_TRUE(zoxNetworkObjectPool::UnassignNetObject(objects[4]));
	EXPECT_TRUE(zoxNetworkObjectPool::UnassignNetObject(objects[2]));
	EXPECT_EQ(objects[2]->m_sNetworkId, -1);
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(18), nullptr);
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetID(objects[5]), 18);
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetID(objects[2]), 20);
	// An id from outside is looked up without a check by the caller, so -1 and the first index
	// past the end must both give null.
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(-1), nullptr);
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(static_cast<int32_t>(zoxGame::Session().networkObjects.Length())),
		nullptr);

	// Draining clears each object's own id along with the table, and it forgets the freed ids too,
	// so numbering begins at 16 again.
	zoxNetworkObjectPool::DrainPool();
	for (NetPoolObject* object : objects) {
		EXPECT_EQ(object->m_sNetworkId, -1);
	}
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetID(objects[0]), 16) << "a drained table starts again";
}

TEST_F(NetworkObjectPoolTest, AClientWaitsForTheServerAndOffLineIdsAreNotReused) {
	auto* object = new NetPoolObject();
	// A client does not choose ids: it binds the number it was told, and it lets go only through
	// the forced call. The plain UnassignNetObject is refused and leaves the binding as it was.
	EXPECT_EQ(zoxNetworkObjectPool::AssignNetIDForce(object, 5), 5) << "a bike on its player's id";
	EXPECT_FALSE(zoxNetworkObjectPool::UnassignNetObject(object));
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(5), object);
	EXPECT_TRUE(zoxNetworkObjectPool::UnassignNetObjectForce(object));
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(5), nullptr);
	EXPECT_TRUE(zoxGame::Session().freeNetworkIds.IsEmpty()) << "only a server keeps freed ids";

	net().netgame = false;
	net().client = false;
	net().localSim = true;
	auto* a = new NetPoolObject();
	auto* b = new NetPoolObject();
	// Off-line, a freed id is not kept for reuse, so the second object must get a number other
	// than the one just given up.
	const int16_t first = zoxNetworkObjectPool::AssignNetID(a);
	EXPECT_TRUE(zoxNetworkObjectPool::UnassignNetObject(a));
	EXPECT_NE(zoxNetworkObjectPool::AssignNetID(b), first);
}

TEST_F(NetworkObjectPoolTest, AnObjectDeletedWithItsIdLeavesNoNameOfItInTheTable) {
	BeServer();
	NetPoolObject* kept = new NetPoolObject();
	NetPoolObject* gone = new NetPoolObject();
	const int16_t keptId = zoxNetworkObjectPool::AssignNetID(kept);
	const int16_t goneId = zoxNetworkObjectPool::AssignNetID(gone);
	// Deleted without being unassigned first: the object's destruction has to empty its slot in
	// the table.
	delete gone;
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(goneId), nullptr) << "nothing left to reach freed memory through";
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(keptId), kept);
	// The drain of a level's end touches only what is there.
	zoxNetworkObjectPool::DrainPool();
	EXPECT_EQ(kept->m_sNetworkId, -1);
	delete kept;
}

}

namespace {

// The texts a HUD's message lines were given, in the order they took their
// slots (a line given again while it shows takes none).
std::vector<std::string> TopLines(const zoxMorvaneHudTopMsg& widget) {
	std::vector<std::string> lines;
	for (uint32_t slot = 0; slot < zoxMorvaneHudTopMsg::MAXMESSAGES; ++slot) {
		const zoxMorvaneHudTopMsg::message_s& message = widget.Message(slot);
		if (message.state != zoxMorvaneHudTopMsg::STATE_EMPTY) {
			lines.emplace_back(message.source.c_str());
		}
	}
	return lines;
}

}

// A player who drops or leaves mid-round is named, with why, in the HUD's
// message lines of everyone still playing: a client hears it from the
// server's removal, the server from its own session. Nobody reads it
// about their own rider, and nothing is shown outside the play loop.
TEST_F(NetworkMessagesTest, PlayersStillInTheRoundReadWhoLeftAndWhy) {
	struct {
		const char* name;
		bool server;
		int32_t gameState;
		// Player 0 is the client's own rider, 3 is another player's, and 2 is a player of the
		// server's node 2.
		int32_t player;
		const char* reason;
		// Empty where nothing may be shown: outside the play loop, and for the client's own rider.
		std::vector<std::string> lines;
	} const cases[] = {
		{"a client, the rider left", false, GAMESTATE_PLAYLOOP, 3, "Left the game", {"bob left the game"}},
		{"a client, the rider's link died", false, GAMESTATE_PLAYLOOP, 3, "Ping timeout", {"bob timed out"}},
		{"a client, the rider stopped answering", false, GAMESTATE_PLAYLOOP, 3, "Acknowledgement timeout",
			{"bob timed out"}},
		{"a client, the rider was kicked", false, GAMESTATE_PLAYLOOP, 3, "Kicked from the server",
			{"bob was removed by the host"}},
		{"a client, a reason of the server's own", false, GAMESTATE_PLAYLOOP, 3, "went fishing",
			{"bob left the game: went fishing"}},
		{"a client, in the lobby", false, GAMESTATE_TITLESCREEN, 3, "Ping timeout", {}},
		{"a client, its own rider", false, GAMESTATE_PLAYLOOP, 0, "Ping timeout", {}},
		{"the server, a client timed out", true, GAMESTATE_PLAYLOOP, 2, "Acknowledgement timeout", {"bob timed out"}},
		{"the server, a client left", true, GAMESTATE_PLAYLOOP, 2, "Left the game", {"bob left the game"}},
		{"the server, a client kicked", true, GAMESTATE_PLAYLOOP, 2, "Kicked from the server",
			{"bob was removed by the host"}},
	};
	// Another player in the round, whose HUD shows the message lines.
	zoxPlayer* reader = game.GetPlayer(7);
	const uint32_t previousReaderState = reader->m_state;
	// The reader is made an active player of the round, so that its HUD is among those that are
	// given the line.
	reader->m_state = zoxPlayer::STATE_ACTIVE;
	const int32_t previousState = game.m_currentGameState;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.server) {
			BeServer();
		} else {
			BeClient();
		}
		game.m_currentGameState = c.gameState;
		zoxPlayer* player = game.GetPlayer(c.player);
		player->m_bPresent = true;
		player->m_name = "bob";
		// One widget for each row, so that lines do not carry over. It goes out of scope at the
		// end of the row, and the reader's pointer to it must go as well.
		zoxMorvaneHudTopMsg lines(reader);
		reader->m_pTopMsg = &lines;
		net().transmitted.clear();
		if (c.server) {
			zoxNetworkGame::cGame->DropPlayer(c.player, c.reason);
			// The clients hear the removal with the session's own reason.
			ASSERT_EQ(Kinds(), std::vector<int32_t>{REMOVE_PLAYER});
			record_s record;
			ASSERT_EQ(ReadSent(0, record), READ_OK);
			// The session's raw reason is what travels. Each machine words it for its own HUD, so
			// the text must not be reworded before sending.
			EXPECT_STREQ(record.text, c.reason);
		} else {
			Deliver(0, wire_s().Byte(REMOVE_PLAYER).Byte(static_cast<uint8_t>(c.player)).Text(c.reason));
		}
		EXPECT_EQ(TopLines(lines), c.lines);
		// A repeated line takes no new slot, so the slots alone would hide a message given twice;
		// the count shows it.
		EXPECT_EQ(lines.GivenCount(), c.lines.size()) << "each line given once";
		EXPECT_FALSE(player->m_bPresent);
	}
	EXPECT_EQ(reader->m_pTopMsg, nullptr) << "the widget took its pointer with it";
	game.m_currentGameState = previousState;
	reader->m_state = previousReaderState;
}

// What a player reads of a reason: every reason the session gives is worded
// for the player dropped and for the others; a text the table does not
// know is shown as it came.
TEST(NetworkReasons, EveryReasonAPlayerCanReadIsWordedPlainly) {
	struct {
		// The session's exact text, which serves as the key. A changed letter in it would make the
		// lookup fall back to showing the raw text.
		const char* reason;
		const char* toPlayer;
		const char* aboutBob;
	} const cases[] = {
		{"Acknowledgement timeout", "The connection to the game stopped answering", "bob timed out"},
		{"Ping timeout", "The connection to the game was lost", "bob timed out"},
		{"More than 1024 commands in stack", "The connection fell too far behind the game", "bob timed out"},
		{"Server timed out", "The host stopped answering", "bob timed out"},
		{"Left the game", "You left the game", "bob left the game"},
		{"Kicked from the server", "The host removed you from the game", "bob was removed by the host"},
		{"Removed from game", "You were removed from the game", "bob was removed from the game"},
		{"Malformed packet", "The game received data it could not read",
			"bob was dropped: the game could not read its data"},
		{"Node going too fast (sent message beyound 1024 tics)", "The connection sent more than the game can take",
			"bob was dropped: it sent more than the game can take"},
		{"Illegal input length", "The host could not read this game's controls",
			"bob was dropped: the game could not read its data"},
		{"Server full", "The game is full", "bob left the game: the game is full"},
		{"Banned", "You are banned from this game", "bob was banned"},
		{"Build mismatch", "This game's version differs from the host's", "bob left the game: another version"},
		{"Bad header", "The host could not read this game's request to join", "bob left the game: another version"},
		{"Game files mismatch!", "This game's files differ from the host's", "bob left the game: other game files"},
		{"Too many players from your address", "Too many players are already playing from your address",
			"bob left the game: too many players from one address"},
		{"The server refused data from this game", "The server refused data from this game",
			"bob was dropped: the game could not read its data"},
		{"The server sent data this game cannot read", "The server sent data this game cannot read",
			"bob was dropped: it could not read the game's data"},
		{"Gone to lunch", "Gone to lunch", "bob left the game: Gone to lunch"},
		{"", "", "bob left the game"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.reason);
		EXPECT_STREQ(zoxNetworkReasons::ForPlayer(c.reason), c.toPlayer);
		// Long enough for each line expected above, so cutting plays no part here; it is tested
		// apart, with a short buffer.
		char line[128];
		EXPECT_STREQ(zoxNetworkReasons::AboutPlayer(c.reason, "bob", line, sizeof(line)), c.aboutBob);
	}
	// Every reason of the table is among the rows above.
	for (size_t i = 0; i < zoxNetworkReasons::REASON_COUNT; ++i) {
		// Walks the table itself, so a reason added there without a row above makes this test
		// fail.
		const char* reason = zoxNetworkReasons::kReasons[i].reason;
		bool found = false;
		for (const auto& c : cases) {
			found = found || std::strcmp(c.reason, reason) == 0;
		}
		EXPECT_TRUE(found) << reason;
	}
	char line[16];
	// An empty name reads as "A player". The full line, "A player timed out", has 18 characters;
	// the 16-byte buffer keeps 15 of them and the terminator, ending on the space after "timed".
	EXPECT_STREQ(zoxNetworkReasons::AboutPlayer("Ping timeout", "", line, sizeof(line)), "A player timed ");
	// A null reason gives an empty string, so a caller can print the result without a check.
	EXPECT_STREQ(zoxNetworkReasons::ForPlayer(nullptr), "");
}

// The notice of a session that ended reads the reason in plain words.
TEST_F(NetworkMessagesTest, TheNoticeOfADroppedSessionReadsItsReasonPlainly) {
	// In the lobby: the notice shows at once.
	const int32_t previousState = game.m_currentGameState;
	game.m_currentGameState = GAMESTATE_TITLESCREEN;
	zoxNetworkGame::cGame->Notify("Disconnected from Server", "Acknowledgement timeout", zoxNetworkGame::NOTICE_ENDED);
	zoxNetworkGame::cGame->Notify("Failed to connect", "Game files mismatch!", zoxNetworkGame::NOTICE_INFO);
	// Each notice is its title, a line break and the reworded reason. The two calls use different
	// notice kinds, and the reason is worded in both.
	EXPECT_EQ(menus.menus.notices, (std::vector<std::string>{"Disconnected from Server\nThe connection to the game stopped answering",
		"Failed to connect\nThis game's files differ from the host's"}));
	game.m_currentGameState = previousState;
}
