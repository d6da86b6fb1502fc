// Restart points: the stp reader over files the level tool's writer makes,
// the level's loader, and the checkpoint status in a single-player game on
// the harness's two-room level (room 0 around x 128, room 1 around x 640).
#include "game/entities/zoxMorvaneCheckpointStatus.h"

#include "core/zoxArchive.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/BikeSkins.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/LevelInPlay.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"
#include "zoxSTPWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using record_s = zoxMorvaneRestartPointFile::record_s;
// The directory and name have to match the level "rp", since entering that level loads its points
// from here.
constexpr const char* STP_PATH = "levels/rp/rp.stp";

// File axes: y is up.
levelbuild::stpRecord RestartRecord(float x, float y, float z, uint16_t group) {
	// Only origin and group are set. The writer's own forward and up stay, and they pass the
	// reader's check for a facing, so cases about facing have to bend them.
	levelbuild::stpRecord record;
	record.origin = levelbuild::mxvVec3{x, y, z};
	record.group = group;
	return record;
}

levelbuild::stpFile RestartFile(std::vector<levelbuild::stpRecord> records) {
	levelbuild::stpFile file;
	file.records = std::move(records);
	return file;
}

// A reader over what was written, from its first chunk.
zoxArchive Reopened(zoxArchive& written) {
	unsigned char* data = nullptr;
	int size = 0;
	written.ToRawData(&data, &size);
	zoxArchive reader;
	// A non-fatal check, because gtest's fatal ones can only be used in functions that return
	// void.
	EXPECT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	return reader;
}

// The one record is good, so only the header can be the cause of a refusal.
levelbuild::stpFile Versioned(uint32_t version, const char* magic) {
	return WithHeader(RestartFile({RestartRecord(0, 0, 0, 0)}), version, magic);
}

// One record follows whatever count is given. With a count of 3, the reader takes record 0 and
// runs out of data at record 1.
levelbuild::stpFile CountedRestartPoint(uint16_t count) {
	return WithCount(RestartFile({RestartRecord(0, 0, 0, 0)}), count);
}

// The reader ------------------------------------------------------------------------

struct restartReadCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	stpResult_e result;
	// Compared as a whole. Empty for accepted and for incompatible files.
	const char* error;
	// A refused file gives no records at all, not the good ones before the bad one.
	uint32_t records;
};

// Ten bytes come before the first record and a record takes 40, so 10 + 40 + 39 ends one byte
// short of the second. A file too short for its header is incompatible, while one cut within the
// count is damaged. The bound of 40000 is itself allowed, on either side of zero. Messages use
// engine axes, so a file forward with an infinite z reads (0, inf, 0). Forward and up need not be
// perpendicular to be refused or accepted here; the cases refuse a zero length and two along one
// line.
const restartReadCase_s restartReadCases[] = {
	{"NoPoints", levelbuild::WriteSTP(RestartFile({})), STP_OK, "", 0},
	{"TwoPoints", levelbuild::WriteSTP(RestartFile({RestartRecord(1, 2, 3, 0), RestartRecord(4, 5, 6, 1)})), STP_OK, "", 2},
	{"AnotherMagic", levelbuild::WriteSTP(Versioned(1, "QMLE")), STP_INCOMPATIBLE, "", 0},
	{"VersionTwo", levelbuild::WriteSTP(Versioned(2, "QMLD")), STP_INCOMPATIBLE, "", 0},
	{"ShorterThanTheHeader", Head(levelbuild::WriteSTP(RestartFile({})), 6), STP_INCOMPATIBLE, "", 0},
	{"CountCutShort", Head(levelbuild::WriteSTP(RestartFile({})), 9), STP_DAMAGED,
		"levels/rp/rp.stp: the restart point count: the file ends early", 0},
	{"CutInsideTheSecondRecord", Head(levelbuild::WriteSTP(RestartFile({RestartRecord(0, 0, 0, 0), RestartRecord(0, 0, 0, 1)})), 10 + 40 + 39),
		STP_DAMAGED, "levels/rp/rp.stp: restart point 1 of 2: the record: the file ends early", 0},
	{"ACountBeyondTheRecords", levelbuild::WriteSTP(CountedRestartPoint(3)), STP_DAMAGED,
		"levels/rp/rp.stp: restart point 1 of 3: the record: the file ends early", 0},
	{"ACountOfHalfTheRange", levelbuild::WriteSTP(CountedRestartPoint(0x8000)), STP_DAMAGED,
		"levels/rp/rp.stp: 32768 restart points are more than 32767", 0},
	{"AGroupTheLevelLacks", levelbuild::WriteSTP(RestartFile({RestartRecord(0, 0, 0, 1), RestartRecord(0, 0, 0, 2)})), STP_DAMAGED,
		"levels/rp/rp.stp: restart point 1 of 2: group 2 is not one of the level's 2 groups", 0},
	// A player sent to such a point would see nothing but black (file axes: y is up).
	{"AnOriginThatIsNotANumber", levelbuild::WriteSTP(RestartFile({RestartRecord(1, 2, 3, 0), RestartRecord(kNaN, 2, 3, 1)})), STP_DAMAGED,
		"levels/rp/rp.stp: restart point 1 of 2: origin (nan, 3, 2) is not a finite position", 0},
	{"AnOriginFarOutsideTheWorld", levelbuild::WriteSTP(RestartFile({RestartRecord(1, -1e30f, 3, 0)})), STP_DAMAGED,
		"levels/rp/rp.stp: restart point 0 of 1: origin (1, 3, -1e+30) lies outside the world (beyond 40000 on an "
		"axis)", 0},
	{"AnOriginJustOutsideTheWorld", levelbuild::WriteSTP(RestartFile({RestartRecord(40001, 0, 0, 0)})), STP_DAMAGED,
		"levels/rp/rp.stp: restart point 0 of 1: origin (40001, 0, 0) lies outside the world (beyond 40000 on an "
		"axis)", 0},
	{"AnOriginAtTheWorldsEdge", levelbuild::WriteSTP(RestartFile({RestartRecord(40000, -40000, 0, 0)})), STP_OK, "", 1},
	{"AnInfiniteForward", levelbuild::WriteSTP(RestartFile({Bent(RestartRecord(0, 0, 0, 0), [](auto& r) { r.forward.z = kInfinity; })})),
		STP_DAMAGED,
		"levels/rp/rp.stp: restart point 0 of 1: forward (0, inf, 0) is not a direction (finite, within 40000 on an "
		"axis)", 0},
	{"AnUpThatIsNotANumber", levelbuild::WriteSTP(RestartFile({Bent(RestartRecord(0, 0, 0, 0), [](auto& r) { r.up.y = kNaN; })})),
		STP_DAMAGED,
		"levels/rp/rp.stp: restart point 0 of 1: up (0, 0, nan) is not a direction (finite, within 40000 on an axis)", 0},
	{"AZeroForward", levelbuild::WriteSTP(RestartFile({Bent(RestartRecord(0, 0, 0, 0), [](auto& r) { r.forward = {0, 0, 0}; })})),
		STP_DAMAGED,
		"levels/rp/rp.stp: restart point 0 of 1: forward and up give no facing (each needs a length, and the two must "
		"not lie along one line)", 0},
	{"AnUpAlongTheForward", levelbuild::WriteSTP(RestartFile({Bent(RestartRecord(0, 0, 0, 0), [](auto& r) { r.up = r.forward; })})),
		STP_DAMAGED,
		"levels/rp/rp.stp: restart point 0 of 1: forward and up give no facing (each needs a length, and the two must "
		"not lie along one line)", 0},
};

class RestartPointRead : public ::testing::TestWithParam<restartReadCase_s> {};

TEST_P(RestartPointRead, AcceptsWholeFilesAndNamesWhereOthersGoWrong) {
	const restartReadCase_s& c = GetParam();
	zoxArray<record_s> records;
	zoxStr error;
	// The 2 is the number of groups in the level, so group 1 is the last one accepted.
	EXPECT_EQ(zoxMorvaneRestartPointFile::Read(c.bytes.data(), c.bytes.size(), STP_PATH, 2, records, error), c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	EXPECT_EQ(records.Length(), c.records);
}

// Labels serve as test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, RestartPointRead, ::testing::ValuesIn(restartReadCases),
	[](const ::testing::TestParamInfo<restartReadCase_s>& info) { return std::string(info.param.label); });

// Forward and up change axes like the origin does: file z becomes engine y, and file y becomes
// engine z.
TEST(RestartPointReadFields, VectorsArriveInEngineAxes) {
	levelbuild::stpRecord record = RestartRecord(1, 2, 3, 1);
	record.forward = levelbuild::mxvVec3{0, 0, 1};
	record.up = levelbuild::mxvVec3{0, 1, 0};
	const std::vector<uint8_t> bytes = levelbuild::WriteSTP(RestartFile({record}));
	zoxArray<record_s> records;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneRestartPointFile::Read(bytes.data(), bytes.size(), STP_PATH, 2, records, error), STP_OK);
	EXPECT_EQ(records[0].origin, zoxVec3(1, 3, 2));
	EXPECT_EQ(records[0].forward, zoxVec3(0, 1, 0));
	EXPECT_EQ(records[0].up, zoxVec3(0, 0, 1));
	EXPECT_EQ(records[0].group, 1u);
}

// In a game --------------------------------------------------------------------------

// Player 0 in single player on the two-room level "rp", its top messages watched.
class RestartPointTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The level has to exist on disk before Enter starts it.
		ASSERT_TRUE(levels.WriteTwoRoomLevel("rp"));
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		// The player belongs to the game and outlives the fixture, while topMessages is a member
		// of it. The pointer is cleared before the last tick and before that member is destroyed.
		game.GetPlayer(0)->m_pTopMsg = nullptr;
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		// The pending state is taken up by a tick, so the level is left here, while the harness
		// and the fakes still exist.
		game.Tick();
	}

	// Only writes the file. It has to come before Enter, which reads it; a test that leaves it out
	// gets a level without points.
	void WritePoints(const std::vector<levelbuild::stpRecord>& records) {
		ASSERT_TRUE(levels.WriteFile(STP_PATH, levelbuild::WriteSTP(RestartFile(records))));
	}
	// The play loop of "rp" with player 0 on a bike, past its counting
	// ticks: the next tick updates the bike and the level.
	zoxPlayer* Enter() {
		zoxMorvaneGame::StartSinglePlayerLevel("rp");
		game.Tick();
		game.Tick();
		zoxPlayer* player = game.GetPlayer(0);
		// The player exists before the level does, but the messages are attached only after the
		// two ticks that bring the level into play.
		player->m_pTopMsg = &topMessages;
		TickPastCountingTicks(game);
		return player;
	}
	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }
	// Points at an element of the level's own array, so it is good only until the points are
	// loaded again or the level is left.
	zoxMorvaneRestartPoint* Loaded(uint32_t index) { return &Level().m_restartPoints[index]; }
	size_t Activations() const {
		size_t count = 0;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			// The space after 61 keeps longer numbers that begin with 61 from matching. The count
			// covers the whole recording, so callers compare it before and after.
			count += line.text.find("PlaySound: RefIndex 61 ") != std::string::npos ? 1 : 0;
		}
		return count;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Built from game, so it has to be declared after it.
	zoxMorvaneHudTopMsg topMessages{game.GetPlayer(0)};
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness levels;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
};

// The point in file order 0 is the start. File position (100, 60, 120) is (100, 120, 60) in the
// engine. There is no previous point yet, as nothing was current before it.
TEST_F(RestartPointTest, EnteringTheLevelPutsTheBikeAtTheFirstPoint) {
	levelbuild::stpRecord first = RestartRecord(100, 60, 120, 0);
	first.forward = levelbuild::mxvVec3{1, 0, 0};
	WritePoints({first, RestartRecord(640, 64, 128, 1)});
	zoxPlayer* player = Enter();
	ASSERT_EQ(Level().m_restartPoints.Length(), 2u);
	EXPECT_EQ(Level().Group(1).restartPointList.Length(), 1u);
	EXPECT_EQ(player->m_checkpointStatus.current, Loaded(0));
	EXPECT_EQ(player->m_checkpointStatus.previous, nullptr);
	zoxPuppet* bike = player->m_pActor.Get();
	ASSERT_NE(bike, nullptr);
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(100, 120, 60));
	EXPECT_EQ(bike->m_dwGroup, 0u);
}

// No points file is written, and the level still starts. With no current point, sending the player
// to it has to leave current null.
TEST_F(RestartPointTest, ALevelWithoutPointsLeavesTheBikeAlone) {
	zoxPlayer* player = Enter();
	EXPECT_EQ(Level().m_restartPoints.Length(), 0u);
	EXPECT_EQ(player->m_checkpointStatus.current, nullptr);
	player->m_checkpointStatus.SendPlayerToCheckpoint(player);
	EXPECT_EQ(player->m_checkpointStatus.current, nullptr);
}

struct reachCase_s {
	const char* label;
	// Added to the point's engine-axes origin to give the position handed to the check.
	zoxVec3 offset;  // from point 1, engine axes
	bool activates;
};

// Each axis is compared by itself and 300 still counts. So (300, -300, 300) is within reach
// although it is about 520 away in a straight line, while 300.01 on a single axis is not.
const reachCase_s reachCases[] = {
	{"On the point", zoxVec3(0, 0, 0), true},
	{"300 along x", zoxVec3(300, 0, 0), true},
	{"300.01 along x", zoxVec3(300.01f, 0, 0), false},
	{"300.01 below", zoxVec3(0, 0, -300.01f), false},
	{"300 on every axis", zoxVec3(300, -300, 300), true},
};

TEST_F(RestartPointTest, APointActivatesWithinReachOnEveryAxis) {
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(640, 64, 128, 1)});
	zoxPlayer* player = Enter();
	zoxMorvaneCheckpointStatus& status = player->m_checkpointStatus;
	for (const reachCase_s& c : reachCases) {
		SCOPED_TRACE(c.label);
		// Brings every case back to the same start: point 0 current and nothing previous.
		status.Reset();
		status.SetCurrentCheckpoint(0);
		// A fresh message line in the same object, so the player's pointer to it stays good. The
		// player it was built for is carried over.
		topMessages = zoxMorvaneHudTopMsg(topMessages.m_pPlayer);
		const size_t before = Activations();
		// The position is passed in, so the bike itself does not have to move.
		status.UpdateCheckpoint(player, Loaded(1)->origin + c.offset, 1);
		EXPECT_EQ(status.current, c.activates ? Loaded(1) : Loaded(0));
		EXPECT_EQ(status.previous, c.activates ? Loaded(0) : nullptr);
		EXPECT_EQ(Activations() - before, c.activates ? 1u : 0u);
		// Fatal, because the checks below read message 0, which is there only after an activation.
		ASSERT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), c.activates ? 1 : 0);
		if (c.activates) {
			// No translation loaded here: the key itself shows.
			EXPECT_STREQ(topMessages.Message(0).text.c_str(), "$RESTART_ACTIVATED");
			EXPECT_EQ(topMessages.Message(0).color, zoxColor::green);
			EXPECT_EQ(topMessages.Message(0).holdTime, 300);
		}
	}
}

TEST_F(RestartPointTest, OnlyTheFirstPointOfAGroupActivatesAndOnlyFromAnotherGroup) {
	// The last two points share room 1 and lie 40 to either side of x 640, so both are within
	// reach from there.
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(600, 64, 128, 1), RestartRecord(680, 64, 128, 1)});
	zoxPlayer* player = Enter();
	zoxMorvaneCheckpointStatus& status = player->m_checkpointStatus;
	// Both points of room 1 within reach: the first in file order wins.
	status.UpdateCheckpoint(player, zoxVec3(640, 128, 64), 1);
	EXPECT_EQ(status.current, Loaded(1));
	// On to the second point of the same room: nothing.
	status.UpdateCheckpoint(player, Loaded(2)->origin, 1);
	// Standing exactly on the second point changes nothing, because the current point is already
	// in that group.
	EXPECT_EQ(status.current, Loaded(1));
	// Back in room 0, which is previous's: its point activates again.
	status.UpdateCheckpoint(player, Loaded(0)->origin, 0);
	EXPECT_EQ(status.current, Loaded(0));
	EXPECT_EQ(status.previous, Loaded(1));
	// Two activations told, the second renewing the first's line.
	EXPECT_EQ(topMessages.GivenCount(), 2u);
	EXPECT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), 1);
}

TEST_F(RestartPointTest, SetCurrentCheckpointBeyondTheCountChangesNothing) {
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(640, 64, 128, 1)});
	zoxPlayer* player = Enter();
	zoxMorvaneCheckpointStatus& status = player->m_checkpointStatus;
	status.SetCurrentCheckpoint(1);
	// The count itself is the first index refused, and the largest unsigned value is what -1 turns
	// into. A refused call must not move current into previous either, hence both checks.
	for (unsigned n : {2u, 3u, 0xFFFFFFFFu}) {
		status.SetCurrentCheckpoint(n);
		EXPECT_EQ(status.current, Loaded(1)) << n;
		EXPECT_EQ(status.previous, Loaded(0)) << n;
	}
}

TEST_F(RestartPointTest, OutsideSinglePlayerOnlyResetActs) {
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(640, 64, 128, 1)});
	zoxPlayer* player = Enter();
	zoxMorvaneCheckpointStatus& status = player->m_checkpointStatus;
	zoxPuppet* bike = player->m_pActor.Get();
	// Away from both points, so a player sent to one would show in the origin.
	bike->m_vOrigin = zoxVec3(1, 2, 3);
	// The mode changes only after entering, so the status still holds point 0 from single player.
	// The three calls that follow must leave it there, while Reset clears it in this mode too.
	game.SetGameMode(1);
	status.SetCurrentCheckpoint(1);
	status.UpdateCheckpoint(player, Loaded(1)->origin, 1);
	status.SendPlayerToCheckpoint(player);
	EXPECT_EQ(status.current, Loaded(0));
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(1, 2, 3));
	EXPECT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), 0);
	status.Reset();
	EXPECT_EQ(status.current, nullptr);
	EXPECT_EQ(status.previous, nullptr);
}

// The status points into the level's array, so it must not keep those pointers once the level is
// gone.
TEST_F(RestartPointTest, LeavingTheLevelForgetsThePoints) {
	WritePoints({RestartRecord(128, 64, 128, 0)});
	zoxPlayer* player = Enter();
	ASSERT_NE(player->m_checkpointStatus.current, nullptr);
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	EXPECT_EQ(player->m_checkpointStatus.current, nullptr);
}

TEST_F(RestartPointTest, TheLiveBikeActivatesPointsFromThePlayLoop) {
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(640, 64, 128, 1)});
	zoxPlayer* player = Enter();
	zoxPuppet* bike = player->m_pActor.Get();
	// The position and the group both matter: the check looks only at the points of the group the
	// bike is in. Enter has run past the counting ticks, so a single tick is enough.
	bike->m_vOrigin = Loaded(1)->origin;
	bike->SetAndLinkGroup(1);
	game.Tick();
	EXPECT_EQ(player->m_checkpointStatus.current, Loaded(1));
}

struct restartLoadCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	bool read;
	// Null means that the load prints nothing.
	const char* warning;
};

// The order matters. Both bad files are tried against the two points loaded on entering, and the
// good one comes last because it replaces them with one.
const restartLoadCase_s restartPointLoadCases[] = {
	{"Incompatible", levelbuild::WriteSTP(Versioned(2, "QMLD")), false,
		"zoxMorvaneLevel::LoadRestartPoints - Incompatible STP file levels/rp/rp.stp\n"},
	{"Damaged", levelbuild::WriteSTP(RestartFile({RestartRecord(0, 0, 0, 5)})), false,
		"zoxMorvaneLevel::LoadRestartPoints - levels/rp/rp.stp: restart point 0 of 1: group 5 is not one of the "
		"level's 2 groups\n"},
	{"Replaced", levelbuild::WriteSTP(RestartFile({RestartRecord(640, 64, 128, 1)})), true, nullptr},
};

TEST_F(RestartPointTest, ABadFileKeepsThePointsAndSaysWhy) {
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(640, 64, 128, 1)});
	Enter();
	for (const restartLoadCase_s& c : restartPointLoadCases) {
		SCOPED_TRACE(c.label);
		ASSERT_TRUE(levels.WriteFile(STP_PATH, c.bytes));
		// Cleared so that the comparison below covers exactly what this load prints.
		app.app.printed.clear();
		EXPECT_EQ(Level().LoadRestartPoints(STP_PATH), c.read);
		EXPECT_EQ(app.app.printed, c.warning ? c.warning : "");
		EXPECT_EQ(Level().m_restartPoints.Length(), c.read ? 1u : 2u);
		// The group lists follow the array.
		EXPECT_EQ(Level().Group(0).restartPointList.Length(), c.read ? 0u : 1u);
		// The new point lies in group 1 too, so a length of 1 shows that the old entry was dropped
		// and not added to.
		EXPECT_EQ(Level().Group(1).restartPointList.Length(), 1u);
	}
	// A missing file counts as success and leaves the points as they are.
	EXPECT_TRUE(Level().LoadRestartPoints("levels/rp/missing.stp"));
	EXPECT_EQ(Level().m_restartPoints.Length(), 1u);
}

TEST_F(RestartPointTest, ASavedStatusComesBackAtTheNextCheck) {
	WritePoints({RestartRecord(128, 64, 128, 0), RestartRecord(640, 64, 128, 1)});
	zoxPlayer* player = Enter();
	zoxMorvaneCheckpointStatus& status = player->m_checkpointStatus;
	status.SetCurrentCheckpoint(1);
	zoxMorvaneCheckpointStatus empty;
	zoxArchive archive;
	archive.Init();
	archive <<= status;
	archive <<= empty;

	zoxMorvaneCheckpointStatus restored;
	// Given a current point of its own first, so that reading can be seen not to touch it.
	restored.SetCurrentCheckpoint(0);
	zoxMorvaneCheckpointStatus keeps;
	keeps.SetCurrentCheckpoint(0);
	zoxArchive reader = Reopened(archive);
	// Read in the order written: the set status first, then the empty one.
	restored >>= reader;
	keeps >>= reader;
	// Nothing resolves until the next check.
	EXPECT_EQ(restored.current, Loaded(0));
	// The archive carries the point as its index. It turns into a pointer only at the next check,
	// when the level's points can be looked up.
	EXPECT_EQ(restored.serializedCurrent, 1u);
	// Far from every point, so the check activates nothing itself and any change comes from the
	// saved indices. They are then set to NONE, so they are used only once.
	restored.UpdateCheckpoint(player, zoxVec3(-5000, -5000, -5000), 0);
	EXPECT_EQ(restored.current, Loaded(1));
	EXPECT_EQ(restored.previous, Loaded(0));
	EXPECT_EQ(restored.serializedCurrent, zoxMorvaneCheckpointStatus::NONE);
	// A status saved with nothing set restores nothing.
	keeps.SendPlayerToCheckpoint(player);
	EXPECT_EQ(keeps.current, Loaded(0));
}

TEST_F(RestartPointTest, ASavedIndexTheLevelLacksIsDropped) {
	WritePoints({RestartRecord(128, 64, 128, 0)});
	zoxPlayer* player = Enter();
	zoxMorvaneCheckpointStatus status;
	// The level has one point, so only index 0 exists. The index is dropped and not kept for a
	// later try.
	status.serializedCurrent = 7;
	status.RestoreSerializedCheckpoints();
	EXPECT_EQ(status.current, nullptr);
	EXPECT_EQ(status.serializedCurrent, zoxMorvaneCheckpointStatus::NONE);
	(void)player;
}

TEST_F(RestartPointTest, APointSavedAndReadBackRejoinsItsGroup) {
	levelbuild::stpRecord record = RestartRecord(640, 64, 128, 1);
	record.forward = levelbuild::mxvVec3{1, 0, 0};
	WritePoints({record});
	Enter();
	zoxArchive archive;
	archive.Init();
	archive <<= *Loaded(0);
	zoxArchive reader = Reopened(archive);
	zoxMorvaneRestartPoint copy;
	// Reading a point also adds it to the list of its group, beside the loaded one, which makes
	// two.
	ASSERT_TRUE(copy >>= reader);
	EXPECT_EQ(copy.origin, Loaded(0)->origin);
	EXPECT_EQ(copy.forward, Loaded(0)->forward);
	EXPECT_EQ(copy.rotation.w, Loaded(0)->rotation.w);
	EXPECT_EQ(copy.group, 1u);
	ASSERT_EQ(Level().Group(1).restartPointList.Length(), 2u);
	EXPECT_EQ(Level().Group(1).restartPointList[1], &copy);
	// The list holds a pointer to the local copy, so the entry has to go before copy is destroyed.
	Level().Group(1).restartPointList.RemoveAt(1, 1);
}

}
