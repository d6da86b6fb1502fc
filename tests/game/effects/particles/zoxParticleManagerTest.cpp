// The particle manager over particle files held in memory: the reader's
// rules (cache, fx blocks, impact slots, mode blocks, typeID warnings and
// conflicts), the spawn rules entry by entry, the pool, the record of calls
// and listparticles.
#include "game/effects/particles/zoxParticleManager.h"

#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxParser.h"
#include "framework/zoxException.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/player/zoxPlayer.h"
#include "renderer/zoxRenderView.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/SilentMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Fixture shared by the tests that need particle files. The manager is one global object that
// outlives a test, so the constructor and the destructor both reset it, and each test sees only
// the files and typeID claims it makes itself.
class ParticleFiles : public ::testing::Test {
protected:
	ParticleFiles() {
		// A typeID claimed twice opens a message box. The fake application answers it with
		// Continue, so a load that meets a conflict goes on to its end and the test can look at
		// the result.
		fake.app.nextAnswer = CONTINUE_ANSWER;
		manager.Reset();
	}
	// The order matters. KillAll only asks for the removal, which UpdateGameObjects carries out,
	// and the particles hold m_pInfo, the entry they came from. They are therefore gone before
	// Reset drops the files.
	~ParticleFiles() override {
		manager.KillAll();
		zoxGame::cLocal->UpdateGameObjects();
		manager.Reset();
		// A test that stops early at a failed ASSERT may leave its own pending state behind, which
		// would keep later tests from spawning, so the saved one is put back here as well.
		game.SetPendingGameState(savedPending);
	}

	// One file of one effect block whose entries are given as text.
	void File(const std::string& path, int typeID, const std::vector<std::string>& entries) {
		// The count in brackets is taken from the number of entries, so the two agree. File(path,
		// 11, {"a", "b"}) gives "fx [ 2 ] = { typeID = 11", then "{ a }" and "{ b }" on lines of
		// their own, then the closing brace.
		std::string text = "fx [ " + std::to_string(entries.size()) + " ] = { typeID = " + std::to_string(typeID) + "\n";
		for (const std::string& entry : entries) {
			text += "{ " + entry + " }\n";
		}
		files.Set(path, text + "}\n");
	}
	// Returns by how much the call raised the number of live particles, not the particle. A call
	// that only restarts a live particle gives 0, and an entry with instances = 2 can give 2. The
	// caller's alignment is -1 and the net type is the one that leaves the choice to the entry.
	int Spawn(const char* path, uint16_t flags = 0, zoxActor* owner = nullptr, const zoxVec3& at = zoxVec3()) {
		const int before = manager.LiveCount();
		manager.SpawnParticle(zoxStr(path), owner, zoxVec3(), at, zoxQuat(0, 0, 0, 1), 0, nullptr, -1, flags,
			zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
		return manager.LiveCount() - before;
	}
	// Which entries (by index) have live particles.
	std::set<int> LiveEntries() {
		// The list is a ring whose head carries no particle, so the walk ends when it is back at
		// the head. A set of indices tells neither how many particles an entry has nor which file
		// they came from, so a test using it spawns from a single file.
		std::set<int> seen;
		for (auto* node = manager.LiveList().NextNode(); node != &manager.LiveList(); node = node->NextNode()) {
			seen.insert(node->Owner()->m_pInfo->index);
		}
		return seen;
	}

	// Members are built in this order and destroyed in reverse, after the destructor's body has
	// run. The removal and the Reset in that body therefore still find the fake application, the
	// fake network and the files in place.
	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	MemoryPakFiles files;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Has to stay below game, because its initialiser reads through that reference and members are
	// initialised in the order they are declared.
	int32_t savedPending = game.GetPendingGameState();
};

// The calls of callers that ask for files no pack has.
TEST(ParticleManager, RecordsEveryArgumentOnlyWhileRecording) {
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	// Six different numbers, so that a record with velocity and origin swapped, or with its
	// components shifted, fails the checks on velocity.y (2) and origin.z (6).
	const zoxVec3 velocity(1, 2, 3), origin(4, 5, 6);
	const zoxQuat rotation(0, 0, 0, 1);

	// Made before BeginRecord and so expected to leave no trace. The call after EndRecord is its
	// counterpart, and together they explain why four calls give two records.
	manager.SpawnParticle(zoxStr("particles/unheard.prt"), nullptr, velocity, origin, rotation, 1, nullptr, -1, 0,
		zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	manager.BeginRecord();
	EXPECT_EQ(manager.SpawnParticle(zoxStr("particles/spark.prt"), nullptr, velocity, origin, rotation, 7, nullptr,
				  -1, 0x20, zoxColor::white, PRT_NETSPAWN_NEVER),
		nullptr);
	EXPECT_EQ(manager.SpawnParticle(12, nullptr, velocity, origin, rotation, 3, nullptr, 2, 0x200, zoxColor::white,
				  PRT_NETSPAWN_ALWAYS),
		nullptr);
	manager.EndRecord();
	manager.SpawnParticle(5, nullptr, velocity, origin, rotation, 1, nullptr, -1, 0, zoxColor::white,
		PRT_NETSPAWN_BY_DEFINITION);

	struct Expected {
		const char* name;
		int index;
		uint16_t group;
		int link;
		uint16_t flags;
		prtNetSpawnType_e netType;
	};
	// A call by name is recorded with index -1, a call by typeID with an empty name, so the two
	// fields tell which form was used. The link field is the int argument just before the flags,
	// the one in which other tests pass the caller's alignment.
	const Expected expected[] = {
		{"particles/spark.prt", -1, 7, -1, 0x20, PRT_NETSPAWN_NEVER},
		{"", 12, 3, 2, 0x200, PRT_NETSPAWN_ALWAYS},
	};
	// An ASSERT, because the loop below indexes the record by the expected length and would read
	// past its end if calls were lost.
	ASSERT_EQ(manager.Record().size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); ++i) {
		const particleSpawnRecord_s& got = manager.Record()[i];
		SCOPED_TRACE(i);
		EXPECT_STREQ(got.name.c_str(), expected[i].name);
		EXPECT_EQ(got.index, expected[i].index);
		EXPECT_EQ(got.group, expected[i].group);
		EXPECT_EQ(got.link, expected[i].link);
		EXPECT_EQ(got.flags, expected[i].flags);
		EXPECT_EQ(got.netType, expected[i].netType);
		EXPECT_EQ(got.velocity.y, 2.0f);
		EXPECT_EQ(got.origin.z, 6.0f);
	}
	// The records stay after EndRecord, which is what lets the loop above read them. This test has
	// no fixture to reset the shared manager, so it empties the record itself.
	manager.ClearRecord();
}

// The reader --------------------------------------------------------------------------

TEST_F(ParticleFiles, PathsDifferingInCaseShareOneParseOfTheFile) {
	File("particles/spark", 11, {"probability = 100 instances = 1"});
	prtFile_s* first = manager.Load(zoxStr("particles/spark"));
	// The text under the same path now has two entries. Were the second Load to parse again, count
	// would be 2. It stays 1, and the name keeps the spelling of the first request.
	File("particles/spark", 11, {"probability = 5", "probability = 6"});
	prtFile_s* second = manager.Load(zoxStr("PARTICLES/Spark"));
	EXPECT_EQ(first, second);
	EXPECT_EQ(second->count, 1u);
	EXPECT_STREQ(second->name.c_str(), "particles/spark");
	EXPECT_TRUE(second->bLoaded);
}

// Load gives a caller a file even when there is none to read. It has no entries and typeID -1, so
// a spawn from it runs over nothing and adds no particle.
TEST_F(ParticleFiles, AMissingFileIsCachedEmpty) {
	prtFile_s* missing = manager.Load(zoxStr("particles/none"));
	EXPECT_EQ(missing->count, 0u);
	EXPECT_EQ(missing->typeID, -1);
	EXPECT_FALSE(missing->bLoaded);
	EXPECT_EQ(Spawn("particles/none"), 0);
}

// What one file text must give. The warnings have to be printed directly one after the other in
// this order, and an empty list means that no line of the loader may appear at all.
struct readerCase_s {
	const char* label;
	const char* text;
	uint32_t entries;
	int typeID;
	bool loaded;
	std::vector<std::string> warnings;
};

// An unknown key takes no value with it: after "colour" the "=" is met as a token of its own and
// warned about too, yet probability is still reached. An unknown mode stops the reading after the
// count and typeID are stored, so these stay while bLoaded is false. A lower-case typeid still
// loads its entry, but leaves the file at -1.
const readerCase_s readerCases[] = {
	{"SecondFxBlockReplacesTheFirst",
		"fx [ 1 ] = { typeID = 21 { probability = 1 } }\n"
		"fx [ 2 ] = { typeID = 22 { probability = 2 } { probability = 3 } }\n",
		2, 22, true, {}},
	{"LowerCaseTypeidWarnsTwiceAndClaimsNothing", "fx [ 1 ] = { typeid = 23 { probability = 1 } }\n", 1, -1, true,
		{"zoxParticleManager::Load: Expected token \"typeID\" but found typeid\n",
			"No type identifier will be given to this particle\n"}},
	{"UnknownKeyWarnsAndReadingGoesOn", "fx [ 1 ] = { typeID = 24 { colour = 3 probability = 7 } }\n", 1, 24, true,
		{"zoxParticleManager::Load: Unknown token: colour\n", "zoxParticleManager::Load: Unknown token: =\n"}},
	{"UnknownModeStopsTheLoad", "fx [ 1 ] = { typeID = 25 { [ arcade ] { probability = 7 } } }\n", 1, 25, false,
		{"zoxParticleManager::Load: Unknown game mode identifier: arcade\n"}},
	{"TextOutsideFxBlocksIsSkipped", "junk 1 2 { fx [ 0 ] = { typeID = 26 } more\n", 0, 26, true, {}},
};

// ParticleFiles already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ParticleReader : public ParticleFiles, public ::testing::WithParamInterface<readerCase_s> {};

TEST_P(ParticleReader, ReadsEntriesTypeIDAndWarnings) {
	const readerCase_s& c = GetParam();
	files.Set("particles/case", c.text);
	// Drops whatever was printed while the fixture was set up, so that the searches below see the
	// output of this Load only.
	fake.app.printed.clear();
	const prtFile_s* file = manager.Load(zoxStr("particles/case"));
	EXPECT_EQ(file->count, c.entries);
	EXPECT_EQ(file->typeID, c.typeID);
	EXPECT_EQ(file->bLoaded, c.loaded);
	std::string expected;
	// Joining the warnings before the search checks their order and that nothing is printed
	// between them, which searching for each one alone would not.
	for (const std::string& warning : c.warnings) {
		expected += warning;
	}
	EXPECT_NE(fake.app.printed.find(expected), std::string::npos) << fake.app.printed;
	// An empty expected string is found in any output, so the check above says nothing for a case
	// without warnings. This one looks for the loader's prefix instead.
	if (c.warnings.empty()) {
		EXPECT_EQ(fake.app.printed.find("zoxParticleManager::Load"), std::string::npos) << fake.app.printed;
	}
}

// The labels become part of the test names. GoogleTest takes only letters, digits and underscores
// there and needs each name to be unique within its suite, which holds for the label of a new case
// too.
INSTANTIATE_TEST_SUITE_P(Files, ParticleReader, ::testing::ValuesIn(readerCases),
	[](const auto& info) { return std::string(info.param.label); });

// Entries and claims are treated differently when a file has two fx blocks. The second block's
// entries replace the first's, but the claim of 31 made by the first stays in the table beside 32.
TEST_F(ParticleFiles, BothFxBlocksClaimTheirTypeIDsAndTheSecondsEntriesStay) {
	files.Set("particles/twice", "fx [ 1 ] = { typeID = 31 { probability = 1 } }\n"
								 "fx [ 2 ] = { typeID = 32 { probability = 2 } { probability = 3 } }\n");
	const prtFile_s* file = manager.Load(zoxStr("particles/twice"));
	ASSERT_EQ(file->count, 2u);
	EXPECT_EQ(file->particle[0].probability, 2);
	EXPECT_EQ(file->particle[1].probability, 3);
	// The table has a slot for each typeID from 0 to the highest claimed, so a claim of 32 needs
	// at least 33 slots. Checked with an ASSERT because the lines below index it. Slot 30, which
	// nobody claimed, holds an empty name.
	ASSERT_GE(manager.DefinitionCount(), 33);
	EXPECT_STREQ(manager.TypeIDTable()[31].c_str(), "particles/twice");
	EXPECT_STREQ(manager.TypeIDTable()[32].c_str(), "particles/twice");
	EXPECT_STREQ(manager.TypeIDTable()[30].c_str(), "");
}

// The inner block for slot 6 is closed before particle and soundSfx are read, yet both land in
// slot 6, because the slot chosen last stays selected until another is named. Slot 0 keeps its
// constructed values, an empty name and event -1.
TEST_F(ParticleFiles, ASlotBlockStaysCurrentForTheOuterBlocksLaterLines) {
	File("particles/impact", 33,
		{"onImpact { [ 6 ] { eventID = 2 params = { 1 2 3 4 5 6 7 8 } } particle = \"particles/child\" "
		 "soundSfx = 9 }"});
	const prtFile_s* file = manager.Load(zoxStr("particles/impact"));
	ASSERT_EQ(file->count, 1u);
	const particleFx_s& entry = file->particle[0];
	EXPECT_STREQ(entry.onImpact[6].particle.c_str(), "particles/child");
	EXPECT_EQ(entry.onImpact[6].soundSfx, 9);
	EXPECT_EQ(entry.onImpact[6].eventID, 2);
	// The eighth and last of the values in params, so the whole list was read and none was dropped
	// or shifted.
	EXPECT_EQ(entry.onImpact[6].params[7], 8.0f);
	EXPECT_STREQ(entry.onImpact[0].particle.c_str(), "");
	EXPECT_EQ(entry.onImpact[0].eventID, -1);
	// The network twin keeps its own (empty) reactions.
	EXPECT_STREQ(file->netParticle[0].onImpact[6].particle.c_str(), "");
}

// An entry that holds nothing but a [ local ] block fills only the local twin. The other keeps
// what its constructor gave it: index 255 and extraScale 0, where a twin that was read has its
// position in the file and extraScale 1, though the text names neither.
TEST_F(ParticleFiles, ALoneLocalBlockLeavesTheNetworkEntryConstructed) {
	File("particles/local", 34, {"[ local ] { probability = 40 }"});
	const prtFile_s* file = manager.Load(zoxStr("particles/local"));
	ASSERT_EQ(file->count, 1u);
	EXPECT_EQ(file->particle[0].probability, 40);
	EXPECT_EQ(file->particle[0].extraScale, 1.0f);
	EXPECT_EQ(file->particle[0].pickupType, -1);
	EXPECT_EQ(file->particle[0].index, 0);
	EXPECT_EQ(file->netParticle[0].probability, 0);
	EXPECT_EQ(file->netParticle[0].extraScale, 0.0f);
	EXPECT_EQ(file->netParticle[0].index, 255);
}

// With no mode block the values are read into the local twin and copied to the network one, but
// the copy leaves some fields out. trail_1, primaryWeaponID and stickDepth keep their constructed
// values there (empty, -1 and 0), while probability, scale and amplitude come across.
TEST_F(ParticleFiles, APlainEntryIsCopiedToItsNetworkTwinButNotItsWeaponsOrTrails) {
	File("particles/plain", 35,
		{"probability = 60 bProjectile = 1 trail_1 = \"trails/a\" primaryWeaponID = 3 stickDepth = 2.5 "
		 "scale = { 1 2 3 } amplitude = { 4 5 }"});
	const prtFile_s* file = manager.Load(zoxStr("particles/plain"));
	const particleFx_s& local = file->particle[0];
	const particleFx_s& net = file->netParticle[0];
	EXPECT_EQ(local.extraScale, 1.0f);
	EXPECT_EQ(local.stickDepth, 2.5f);
	EXPECT_EQ(net.probability, 60);
	EXPECT_TRUE(net.bProjectile);
	EXPECT_EQ(net.scale.z, 3.0f);
	EXPECT_EQ(net.amplitude.y, 5.0f);
	// The value 1 shows that this twin was filled by the copy. In the entry with only a local
	// block it stayed 0.
	EXPECT_EQ(net.extraScale, 1.0f);
	EXPECT_STREQ(local.trail_1.c_str(), "trails/a");
	EXPECT_STREQ(net.trail_1.c_str(), "");
	EXPECT_EQ(local.primaryWeaponID, 3);
	EXPECT_EQ(net.primaryWeaponID, -1);
	EXPECT_EQ(net.stickDepth, 0.0f);
}

// The steps of the tick each entry asks for, worked out as the file is read.
struct tickStepsCase_s {
	const char* label;
	const char* entry;
	uint16_t local;
	uint16_t network;
};

// Slots 11 and 13 are the ones that ask for the active event steps, 13 for the underwater one, and
// an event, a sound or a child particle in them is enough. Their neighbours 10 and 12 ask for
// nothing. Homing needs both bProjectile and a turning angle. The steps are bits, so an entry can
// ask for several at once.
const tickStepsCase_s tickStepsCases[] = {
	{"PlainEntryNeedsNone", "probability = 1", 0, 0},
	// The network twin keeps its own (empty) impact slots.
	{"ActiveEventSlot", "onImpact { [ 11 ] { eventID = 3 } }", PRT_TICK_ACTIVE_EVENT, 0},
	{"UnderwaterActiveSound", "onImpact { [ 13 ] { soundSfx = 4 } }", PRT_TICK_ACTIVE_EVENT_UNDERWATER, 0},
	{"ActiveChildParticle", "onImpact { [ 11 ] { particle = \"particles/child\" } }", PRT_TICK_ACTIVE_EVENT, 0},
	{"OtherSlotsAreNoActiveEvent", "onImpact { [ 10 ] { eventID = 3 } [ 12 ] { soundSfx = 1 } }", 0, 0},
	{"TurningProjectileHomes", "bProjectile = 1 maxAngleChangePerFrame = 2", PRT_TICK_HOMING, PRT_TICK_HOMING},
	{"ProjectileThatCannotTurnDoesNot", "bProjectile = 1", 0, 0},
	{"TurnWithoutProjectileDoesNot", "maxAngleChangePerFrame = 2", 0, 0},
	{"Acceleration", "acceleration = -0.25", PRT_TICK_ACCELERATE, PRT_TICK_ACCELERATE},
	{"AnyCollisionReaction", "onCollideFloor = 3", PRT_TICK_COLLIDES, PRT_TICK_COLLIDES},
	{"Together", "acceleration = 1 onCollideActor = 1 onImpact { [ 11 ] { soundSfx = 2 } }",
		PRT_TICK_ACCELERATE | PRT_TICK_COLLIDES | PRT_TICK_ACTIVE_EVENT, PRT_TICK_ACCELERATE | PRT_TICK_COLLIDES},
};

class ParticleTickSteps : public ParticleFiles, public ::testing::WithParamInterface<tickStepsCase_s> {};

TEST_P(ParticleTickSteps, AreWorkedOutForBothTwins) {
	const tickStepsCase_s& c = GetParam();
	// A typeID of -1 is what a file without one carries. The cases here only look at the entry and
	// need no place in the table.
	File("particles/steps", -1, {c.entry});
	const prtFile_s* file = manager.Load(zoxStr("particles/steps"));
	ASSERT_EQ(file->count, 1u);
	EXPECT_EQ(file->particle[0].tickSteps, c.local);
	EXPECT_EQ(file->netParticle[0].tickSteps, c.network);
}

INSTANTIATE_TEST_SUITE_P(Files, ParticleTickSteps, ::testing::ValuesIn(tickStepsCases),
	[](const auto& info) { return std::string(info.param.label); });

TEST(ParticleTickStepsByHand, AnEntryBuiltFieldByFieldTestsEveryStepAndACopyKeepsItsOwnSlots) {
	particleFx_s entry;
	entry.onImpact[11].eventID = 5;
	entry.acceleration = 2.0f;
	// Built by hand: nothing has worked the steps out, so the tick tests them all.
	EXPECT_EQ(entry.tickSteps, PRT_TICK_ALL);
	// A copy keeps its own impact slots, so its steps follow them, not the source's.
	particleFx_s copy;
	// An assignment on purpose: writing the copy with an initialiser would run the copy
	// constructor and not the operator tested here. The source has an event in slot 11 and an
	// acceleration, and only the acceleration shows up in the result.
	copy = entry;
	EXPECT_EQ(copy.tickSteps, PRT_TICK_ACCELERATE);
	// Working the steps out for the source itself narrows "all" to the two it needs, this time
	// with the active event, because slot 11 is its own.
	entry.DeriveTickSteps();
	EXPECT_EQ(entry.tickSteps, PRT_TICK_ACTIVE_EVENT | PRT_TICK_ACCELERATE);
}

// A case gives either one entry or a whole file. An entry may be null only when file is set,
// because the test would otherwise build a std::string from the null pointer.
struct fatalCase_s {
	const char* label;
	const char* entry;
	const char* message;
	// The whole file instead of one entry in a block.
	const char* file = nullptr;
};

// The limits are 14 impact slots (0-13), 256 entries and typeIDs 0-4095. Cases such as slot 14,
// count 257 and typeID 4096 are the first values past each of them. The message is only a part of
// the expected error text.
const fatalCase_s fatalCases[] = {
	{"SlotPastTheFourteen", "onImpact { [ 14 ] { eventID = 1 } }", "Impact slot 14 is outside 0-13"},
	{"NegativeSlot", "onImpact { [ -1 ] { eventID = 1 } }", "Impact slot -1 is outside 0-13"},
	{"UnknownImpactLine", "onImpact { sound = 3 }", "zoxParticleManager::ParseImpactInfo: Unknown token: sound"},
	{"VectorWithoutBraces", "scale = 1 2 3", "Expected {"},
	{"MoreEntriesThanAByteCounts", nullptr, "fx [ 257 ] holds more than the 256 entries",
		"fx [ 257 ] = { typeID = 36 { probability = 1 } }\n"},
	{"AHugeCount", nullptr, "fx [ 2147483647 ] holds more than the 256 entries",
		"fx [ 2147483647 ] = { typeID = 36 { probability = 1 } }\n"},
	// The manager keeps a slot for every typeID up to the highest claimed.
	{"ATypeIDAtTheTopOfTheRange", nullptr, "typeID 2147483647 is outside 0-4095",
		"fx [ 1 ] = { typeID = 2147483647 { probability = 1 } }\n"},
	{"ATypeIDOfTenMillion", nullptr, "typeID 10000000 is outside 0-4095",
		"fx [ 1 ] = { typeID = 10000000 { probability = 1 } }\n"},
	{"ATypeIDOneAboveTheTable", nullptr, "typeID 4096 is outside 0-4095",
		"fx [ 1 ] = { typeID = 4096 { probability = 1 } }\n"},
};

class ParticleFatal : public ParticleFiles, public ::testing::WithParamInterface<fatalCase_s> {};

// Load turns such an error into a printed refusal, so this test calls ParseParticleFile itself to
// see the exception and its text. Each error has to hold the path besides the reason, since that
// is how the file is found.
TEST_P(ParticleFatal, IsTheParsersErrorNamingTheFile) {
	const fatalCase_s& c = GetParam();
	if (c.file != nullptr) {
		files.Set("particles/bad", c.file);
	} else {
		File("particles/bad", 36, {c.entry});
	}
	zoxParserAutoRelease parser;
	// Makes the parser report an error as a zoxException, which the catch below depends on. The
	// mode is switched off again before the parser is released at the end of the test.
	parser->SetExceptionMode(true);
	zoxLexer* lexer = parser->Open("particles/bad", nullptr);
	ASSERT_NE(lexer, nullptr);
	// ParseParticleFile hands its warnings, typeID claims and the names it meets to a listener.
	// This one drops them all, so the test parses without claiming anything in the manager.
	struct : prtFileListener {
		void Warning(int32_t, const char*) override {}
		void ClaimTypeID(int32_t, int32_t) override {}
		void Named(nameKind_e, const char*, int32_t, particleFx_s*) override {}
	} listener;
	prtFile_s file;
	try {
		ParseParticleFile(*lexer, file, listener);
		ADD_FAILURE() << "no error";
	} catch (const zoxException& error) {
		const std::string text = error.GetMessage();
		EXPECT_NE(text.find(c.message), std::string::npos) << text;
		EXPECT_NE(text.find("particles/bad"), std::string::npos) << text;
	}
	parser->Close();
	parser->SetExceptionMode(false);
}

INSTANTIATE_TEST_SUITE_P(Files, ParticleFatal, ::testing::ValuesIn(fatalCases),
	[](const auto& info) { return std::string(info.param.label); });

// A mod's particle file the reader refuses: a warning names it, nothing of it
// stays (not its typeID either), the pack's copy beneath it is read, and no
// box stops the start.
struct refusedCopyCase_s {
	const char* label;
	std::string text;
	const char* reason;
	// The pack's copy claims this (a typeID of its own: claims last the run).
	int32_t typeID;
};

// Each text is a std::string because one holds a zero byte. Its length is passed explicitly, since
// building it from the bare literal would end the text at that byte.
const refusedCopyCase_s refusedCopyCases[] = {
	{"AnImpactSlotPastTheFourteen", "fx [ 1 ] = { typeID = 9 { onImpact { [ 14 ] { eventID = 1 } } } }\n",
		"Impact slot 14 is outside 0-13", 60},
	{"ATypeIDPastTheTable", "fx [ 1 ] = { typeID = 2147483647 { probability = 1 } }\n",
		"typeID 2147483647 is outside 0-4095", 61},
	{"CutShortInAVector", "fx [ 2 ] = { typeID = 9 { probability = 1 } { scale = { 1 2", "particles/spark", 62},
	{"AZeroByte", std::string("fx [ 1 ] = { typeID = 9\n{ probability\0 = 1 } }\n", 45), "line 2: zero byte", 63},
	{"TooManyEntries", "fx [ 300 ] = { typeID = 9 { probability = 1 } }\n", "fx [ 300 ] holds more than", 64},
};

class ParticleRefusedCopy : public ParticleFiles, public ::testing::WithParamInterface<refusedCopyCase_s> {};

// Two copies of one path: the one set by File is the pack's, the one set by Override lies above it
// and is tried first. The pack's copy differs in entries and typeID, so the checks can tell which
// of them was kept.
TEST_P(ParticleRefusedCopy, IsNamedLeavesNothingAndThePacksCopyIsRead) {
	const refusedCopyCase_s& c = GetParam();
	File("particles/spark", c.typeID, {"probability = 100 instances = 1", "probability = 100 instances = 2"});
	files.Override("particles/spark", c.text);
	// A fatal report would throw here instead of ending the test.
	struct scopedThrowingApp_s {
		ThrowingFakeApp app;
		// This initialiser runs before the constructor's body, so previous holds the application
		// that was set until then. The destructor puts it back however the test ends, including an
		// early return from an ASSERT or an exception.
		zoxPlatformApp* previous = zoxPlatform::cApp;
		scopedThrowingApp_s() { zoxPlatform::cApp = &app; }
		~scopedThrowingApp_s() { zoxPlatform::cApp = previous; }
	} throwing;
	// Reads the files as the start of the game does, so this is where a box would appear. The Load
	// after it then asks for the same path and gets the outcome.
	manager.OnGameStart();
	const prtFile_s* file = manager.Load(zoxStr("particles/spark"));
	EXPECT_TRUE(file->bLoaded);
	EXPECT_EQ(file->count, 2u) << "the pack's two entries";
	EXPECT_EQ(file->typeID, c.typeID);
	// The count is the highest claimed typeID plus one, so 60 gives 61. A claim left over from the
	// refused text with typeID 2147483647 would have made it far larger.
	ASSERT_EQ(manager.DefinitionCount(), c.typeID + 1) << "no slot for a refused copy's typeID";
	EXPECT_STREQ(manager.TypeIDTable()[static_cast<uint32_t>(c.typeID)].c_str(), "particles/spark");
	EXPECT_TRUE(throwing.app.boxes.empty());
	const std::string& printed = throwing.app.printed;
	// The position is kept so that the reason and the closing sentence are searched from here on
	// and must follow this refusal, not stand somewhere earlier in the output.
	const size_t at = printed.find("particles/spark refused: ");
	ASSERT_NE(at, std::string::npos) << printed;
	EXPECT_NE(printed.find(c.reason, at), std::string::npos) << printed;
	EXPECT_NE(printed.find("The copy beneath it is read instead.", at), std::string::npos) << printed;
	// The pack's entries have 1 and 2 instances at a probability of 100, which makes 3. The
	// refused texts could not give that number.
	EXPECT_EQ(Spawn("particles/spark"), 3);
}

INSTANTIATE_TEST_SUITE_P(Files, ParticleRefusedCopy, ::testing::ValuesIn(refusedCopyCases),
	[](const auto& info) { return std::string(info.param.label); });

// The same refusal with no copy beneath it. The file is cached as empty as a missing one is, and
// typeID 12 is not claimed, or the count would be 13. This is stricter than for an unknown game
// mode, where the entries read so far remain.
TEST_F(ParticleFiles, AFileNoCopyOfWhichReadsIsCachedEmptyAndClaimsNothing) {
	files.Set("particles/broken", "fx [ 1 ] = { typeID = 12 { onImpact { [ 20 ] { eventID = 1 } } } }\n");
	const prtFile_s* file = manager.Load(zoxStr("particles/broken"));
	EXPECT_FALSE(file->bLoaded);
	EXPECT_EQ(file->count, 0u);
	EXPECT_EQ(file->typeID, -1);
	EXPECT_EQ(manager.DefinitionCount(), 0);
	EXPECT_NE(fake.app.printed.find("particles/broken refused: "), std::string::npos) << fake.app.printed;
	EXPECT_NE(fake.app.printed.find("It is not read."), std::string::npos) << fake.app.printed;
	EXPECT_EQ(Spawn("particles/broken"), 0);
}

struct conflictCase_s {
	const char* label;
	int developer;
	std::vector<std::string> buttons;
};

const conflictCase_s conflictCases[] = {
	{"DeveloperMayContinue", 1, {"Exit", "Continue"}},
	{"OthersOnlyExit", 0, {"Exit"}},
};

class ParticleConflict : public ParticleFiles, public ::testing::WithParamInterface<conflictCase_s> {};

// The conflict belongs to the second file that claims a typeID. The developer setting only changes
// which buttons the box offers. Once the load goes on, the table names the later file, and the box
// has named the earlier one.
TEST_P(ParticleConflict, ASecondClaimShowsTheDialogAndTheLaterFileWins) {
	const conflictCase_s& c = GetParam();
	const zoxStr saved = developer.GetString();
	developer.Set(static_cast<int32_t>(c.developer));
	File("particles/first", 7, {"probability = 1"});
	File("particles/second", 7, {"probability = 1"});
	manager.Load(zoxStr("particles/first"));
	// Only boxes opened by the second Load should count, because the test expects exactly one.
	fake.app.boxes.clear();
	manager.Load(zoxStr("particles/second"));
	// Put back before the first ASSERT, which would leave the function and let the changed setting
	// reach other tests.
	developer.Set(saved.c_str());
	ASSERT_EQ(fake.app.boxes.size(), 1u);
	EXPECT_EQ(fake.app.boxes[0].title, "Particle Manager Load");
	EXPECT_EQ(fake.app.boxes[0].message,
		"Particle ID conflict.\n\nTypeID: 7\nName: particles/second\nPrevious entry: particles/first");
	EXPECT_EQ(fake.app.boxes[0].buttonTexts, c.buttons);
	EXPECT_STREQ(manager.TypeIDTable()[7].c_str(), "particles/second");
}

INSTANTIATE_TEST_SUITE_P(Files, ParticleConflict, ::testing::ValuesIn(conflictCases),
	[](const auto& info) { return std::string(info.param.label); });

// A reset forgets the claims with the files: the game started again (or a
// new pack) reads the same file without a conflict, which would otherwise
// ask to exit.
TEST_F(ParticleFiles, AResetFileClaimsItsTypeIDAgainWithoutTheDialog) {
	File("particles/first", 9, {"probability = 1"});
	manager.Load(zoxStr("particles/first"));
	manager.Reset();
	fake.app.boxes.clear();
	manager.Load(zoxStr("particles/first"));
	// The first box is read only if the check fails, since GoogleTest evaluates the streamed text
	// just in that case. With no boxes there is no element to read.
	EXPECT_TRUE(fake.app.boxes.empty()) << fake.app.boxes[0].message;
	EXPECT_STREQ(manager.TypeIDTable()[9].c_str(), "particles/first");
}

// Spawning ----------------------------------------------------------------------------

TEST_F(ParticleFiles, ProbabilityDecidesHowOftenAnEntrySpawns) {
	// Projectiles, so that the cap on live particles stays out of the count.
	File("particles/never", 40, {"instances = 1 bProjectile = 1"});
	File("particles/half", 41, {"probability = 50 instances = 1 bProjectile = 1"});
	File("particles/always", 42, {"probability = 100 instances = 1 bProjectile = 1"});
	// At 50 percent about 1000 of 2000 calls should spawn. The bounds allow 801 to 1199, some nine
	// standard deviations to either side (one is about 22), so chance practically cannot fail the
	// test. The file without a probability has 0 and must stay at none.
	constexpr int calls = 2000;
	int never = 0, half = 0, always = 0;
	for (int i = 0; i < calls; ++i) {
		never += Spawn("particles/never");
		half += Spawn("particles/half");
		always += Spawn("particles/always");
	}
	EXPECT_EQ(never, 0);
	EXPECT_GT(half, calls * 4 / 10);
	EXPECT_LT(half, calls * 6 / 10);
	EXPECT_EQ(always, calls);
}

// The random part is added to the base, and a negative one reaches down from zero: 2 plus
// something from -2 to 0 gives 0, 1 or 2. The set must hold exactly these three, and 300 calls are
// plenty to meet each of them.
TEST_F(ParticleFiles, ANegativeInstanceTwinGivesZeroToTheBase) {
	File("particles/some", 43, {"probability = 100 instances = 2 instancesRandom = -2 bProjectile = 1"});
	std::set<int> counts;
	for (int i = 0; i < 300; ++i) {
		counts.insert(Spawn("particles/some"));
	}
	EXPECT_EQ(counts, (std::set<int>{0, 1, 2}));
}

struct bloodCase_s {
	const char* label;
	uint16_t flags;
	std::set<int> spawned;
};

// Flag 0x0020 allows blood. The entries form pairs, 0 with 1 and 2 with 3. With the flag the blood
// entry of each pair spawns and its successor is left out, without it the blood entries are
// skipped and the plain ones spawn.
const bloodCase_s bloodCases[] = {
	{"BloodAllowedSpawnsTheBloodEntries", 0x0020, {0, 2}},
	{"NoBloodSpawnsTheOthers", 0, {1, 3}},
};

class ParticleBlood : public ParticleFiles, public ::testing::WithParamInterface<bloodCase_s> {};

TEST_P(ParticleBlood, BloodEntriesReplaceTheEntriesAfterThem) {
	const bloodCase_s& c = GetParam();
	File("particles/blood", 44,
		{"probability = 100 instances = 1 bBlood = 1", "probability = 100 instances = 1",
			"probability = 100 instances = 1 bBlood = 1", "probability = 100 instances = 1"});
	Spawn("particles/blood", c.flags);
	EXPECT_EQ(LiveEntries(), c.spawned);
}

INSTANTIATE_TEST_SUITE_P(Spawns, ParticleBlood, ::testing::ValuesIn(bloodCases),
	[](const auto& info) { return std::string(info.param.label); });

// The field second is how many particles the second spawn adds, and restarted tells whether the
// first particle was marked for a restart by it.
struct actorCase_s {
	const char* label;
	const char* extra;
	bool sameOwner;
	int second;
	bool restarted;
};

const actorCase_s actorCases[] = {
	{"SameOwnerRestartsTheLiveOne", "", true, 0, true},
	{"NoForcedRestartLeavesItAlone", "bNoForcedRestart = 1", true, 0, false},
	{"AnotherOwnerGetsItsOwn", "", false, 1, false},
};

class ParticleActorInstance : public ParticleFiles, public ::testing::WithParamInterface<actorCase_s> {};

TEST_P(ParticleActorInstance, KeepsOneLiveParticlePerOwner) {
	const actorCase_s& c = GetParam();
	File("particles/aura", 45, {std::string("probability = 100 instances = 1 bActorInstance = 1 ") + c.extra});
	zoxRefCountPtr<zoxActor> first(new zoxActor());
	zoxRefCountPtr<zoxActor> second(new zoxActor());
	ASSERT_EQ(Spawn("particles/aura", 0, first.Get()), 1);
	// Exactly one particle is live here, as the ASSERT above made sure, so the node after the
	// list's head is that particle.
	zoxParticle* live = manager.LiveList().NextNode()->Owner();
	EXPECT_FALSE(live->m_bRestart);
	EXPECT_EQ(Spawn("particles/aura", 0, c.sameOwner ? first.Get() : second.Get()), c.second);
	EXPECT_EQ(live->m_bRestart, c.restarted);
	// The particles refer to the actors as their owners, so they are killed and taken out by the
	// update before the actors themselves are removed.
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	first->Remove();
	second->Remove();
}

INSTANTIATE_TEST_SUITE_P(Spawns, ParticleActorInstance, ::testing::ValuesIn(actorCases),
	[](const auto& info) { return std::string(info.param.label); });

struct capCase_s {
	const char* label;
	const char* entry;
	int live;
};

// The test makes 385 calls, one more than the limit of 384 for an entry that is no projectile. The
// third case passes no owner, so an entry oriented by its source spawns nothing at all.
const capCase_s capCases[] = {
	{"NonProjectileStopsAt384", "probability = 100 instances = 1", 384},
	{"ProjectileHasNoCap", "probability = 100 instances = 1 bProjectile = 1", 385},
	{"SourceOrientedNeedsAnOwner", "probability = 100 instances = 1 bProjectile = 1 bUseSourceOrientation = 1", 0},
};

class ParticleCap : public ParticleFiles, public ::testing::WithParamInterface<capCase_s> {};

TEST_P(ParticleCap, LimitsLiveParticlesPerEntry) {
	const capCase_s& c = GetParam();
	File("particles/many", 46, {c.entry});
	// Overwritten by each call, so after the loop it tells about the 385th alone. It is null when
	// the limit stopped that call and also when nothing could spawn.
	zoxParticle* last = nullptr;
	for (int i = 0; i < 385; ++i) {
		last = manager.SpawnParticle(zoxStr("particles/many"), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0,
			nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	}
	EXPECT_EQ(manager.LiveCount(), c.live);
	EXPECT_EQ(last != nullptr, c.live == 385);
	// The entry keeps a counter of its own live particles. It has to agree with the manager's
	// total here, where all particles come from one entry.
	EXPECT_EQ(manager.Load(zoxStr("particles/many"))->particle[0].liveCount, c.live);
}

INSTANTIATE_TEST_SUITE_P(Spawns, ParticleCap, ::testing::ValuesIn(capCases),
	[](const auto& info) { return std::string(info.param.label); });

struct alignmentCase_s {
	int8_t entry;
	int caller;
	int code;
};

// Each row is the entry's alignment, the caller's code and the result. 0, 1, 5, 6 and 7 give fixed
// codes, with 6 and 7 crosswise as -7 and -6. 2 gives -2 unless the caller asks for -4, which it
// keeps. 3, 4, -2 and 8 return the caller's code unchanged.
const alignmentCase_s alignmentCases[] = {
	{0, -1, -3}, {1, -1, -4}, {2, -4, -4}, {2, -1, -2}, {5, -1, -5}, {6, -1, -7}, {7, -1, -6},
	{3, -8, -8}, {4, -1, -1}, {-2, -6, -6}, {8, -9, -9},
};

TEST(ParticleAlignment, EntryAlignmentsMapToCodesAndOthersFollowTheCaller) {
	for (const alignmentCase_s& c : alignmentCases) {
		particleFx_s entry;
		entry.alignment = c.entry;
		// The alignment is an int8_t, which a stream would print as a character, hence the
		// conversion to int in the message.
		EXPECT_EQ(zoxParticleManager::GetAlignmentForParticle(entry, c.caller), c.code)
			<< int(c.entry) << " asked " << c.caller;
	}
}

TEST_F(ParticleFiles, ACallerAskingMinusNineSkipsOnlyTheEntriesThatFollowIt) {
	File("particles/aligned", 54, {"probability = 100 instances = 1 alignment = 3", "probability = 100 instances = 1 alignment = 6"});
	manager.SpawnParticle(zoxStr("particles/aligned"), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0, nullptr,
		-9, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	// Alignment 3 takes over the caller's -9 and is skipped, while alignment 6 turns into -7
	// whatever the caller asks and spawns. An ASSERT, so that the next line finds a particle
	// behind the list's head.
	ASSERT_EQ(LiveEntries(), (std::set<int>{1}));
	EXPECT_EQ(manager.LiveList().NextNode()->Owner()->m_alignment, -7);
}

// The first entry makes two particles and the second makes one. The spawn returns the last one
// made, whose source must be the very first particle and not the second instance of the leading
// entry. Only the entry with bAddVelocity takes on the caller's velocity of 5.
TEST_F(ParticleFiles, TheFirstOfAPropagatingEntryLeadsTheEntriesAfterIt) {
	File("particles/chain", 55,
		{"probability = 100 instances = 2 bPropagateChildren = 1 bAddVelocity = 1", "probability = 100 instances = 1"});
	zoxParticle* last = manager.SpawnParticle(zoxStr("particles/chain"), nullptr, zoxVec3(0, 0, 5), zoxVec3(),
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor(255, 0, 0, 255), PRT_NETSPAWN_BY_DEFINITION);
	ASSERT_NE(last, nullptr);
	ASSERT_EQ(manager.LiveCount(), 3);
	zoxParticle* lead = manager.LiveList().PrevNode()->Owner();  // the oldest
	EXPECT_EQ(lead->m_propagationSource.Get(), nullptr);
	EXPECT_EQ(lead->m_velocity.z, 5.0f);
	EXPECT_EQ(last->m_propagationSource.Get(), lead);
	EXPECT_EQ(last->m_velocity.z, 0.0f) << "the second entry does not add the velocity";
	// The caller's colour is pure red, so a green part of 0 shows that the tint reached the
	// particle of the second entry as well.
	EXPECT_EQ(last->m_whiteColor.y, 0.0f);
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	manager.SpawnParticle(zoxStr("particles/chain"), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0, nullptr,
		-1, 0x0200, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	EXPECT_EQ(manager.LiveList().NextNode()->Owner()->m_propagationSource.Get(), nullptr)
		<< "flag 0x0200 makes no source";
}

// Stands in for the network messages and keeps just the three values the test compares, the
// network id, the typeID and the entry's index. The other messages are left to SilentMessages.
class SentParticles final : public SilentMessages {
public:
	struct sent_s {
		int16_t netID;
		int32_t typeID;
		uint8_t entry;
	};
	void SpawnParticle(zoxParticle*, int16_t netID, int32_t typeID, uint8_t entryIndex, zoxActor*, float,
		const zoxVec3&, const zoxVec3&, const zoxQuat&, uint16_t, zoxParticle*, int32_t, uint16_t,
		const zoxColor&) override {
		sent.push_back({netID, typeID, entryIndex});
	}
	std::vector<sent_s> sent;
};

TEST_F(ParticleFiles, TheSimulatingSideAnnouncesNetworkEntriesAndLatchedOnesGetAnID) {
	File("particles/sent", 56,
		{"probability = 100 instances = 1", "probability = 100 instances = 1 bNetSpawned = 1",
			"probability = 100 instances = 1 bNetLatched = 1"});
	SentParticles messages;
	zoxNetworkMessages* previous = zoxNetworkMessages::cMessages;
	// The global pointer now leads to a local object. It is set back before the first ASSERT,
	// since an early return would otherwise leave it pointing at a destroyed one.
	zoxNetworkMessages::cMessages = &messages;
	Spawn("particles/sent");
	manager.SpawnParticle(zoxStr("particles/sent"), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0, nullptr,
		-1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	zoxNetworkMessages::cMessages = previous;
	// Of the three entries the first is not marked for the network. The first call therefore sends
	// two messages and the second, with the net type NEVER, adds none.
	ASSERT_EQ(messages.sent.size(), 2u) << "net type 2 sends nothing";
	// An entry that is only bNetSpawned is announced with id -1, having no network object to refer
	// to later. The latched one carries a real id, under which the pool finds the particle until
	// it is removed.
	EXPECT_EQ(messages.sent[0].netID, -1);
	EXPECT_EQ(messages.sent[0].entry, 1);
	EXPECT_EQ(messages.sent[1].entry, 2);
	EXPECT_EQ(messages.sent[1].typeID, 56);
	ASSERT_GE(messages.sent[1].netID, 0);
	zoxGameObject* latched = zoxNetworkObjectPool::GetNetObject(messages.sent[1].netID);
	ASSERT_NE(latched, nullptr);
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(messages.sent[1].netID), nullptr) << "a removed particle gives its id back";
}

TEST_F(ParticleFiles, APendingLevelChangeOrLoadSpawnsNothing) {
	File("particles/pending", 47, {"probability = 100 instances = 1"});
	for (int32_t state : {3, 4}) {
		game.SetPendingGameState(state);
		EXPECT_EQ(Spawn("particles/pending"), 0) << state;
	}
	// The same spawn succeeds once the state is back, so it was the pending state and not the file
	// that held it up.
	game.SetPendingGameState(savedPending);
	EXPECT_EQ(Spawn("particles/pending"), 1);
}

struct distanceCase_s {
	const char* label;
	const char* flag;
	float distance;
	int spawned;
};

// Both rules include the limit itself. At exactly 256 the near rule still counts as near and the
// far rule already as far, so each of them skips; one unit further on, or one nearer, the particle
// spawns.
const distanceCase_s distanceCases[] = {
	{"NearRuleSkipsAt256", "bNoSpawnNear", 256.0f, 0},
	{"NearRuleSpawnsBeyond", "bNoSpawnNear", 257.0f, 1},
	{"FarRuleSkipsAt256", "bNoSpawnFar", 256.0f, 0},
	{"FarRuleSpawnsNearer", "bNoSpawnFar", 255.0f, 1},
};

class ParticleDistance : public ParticleFiles, public ::testing::WithParamInterface<distanceCase_s> {};

TEST_P(ParticleDistance, MeasuresFromTheLocalCameras) {
	const distanceCase_s& c = GetParam();
	File("particles/far", 48, {std::string("probability = 100 instances = 1 ") + c.flag + " = 1"});
	// The distance is measured from the render view of an active local player, so player 0 is made
	// active and given a view at the origin. The particle's y coordinate is then its distance.
	zoxRenderView view;
	view.m_vOrigin = zoxVec3(0.0f, 0.0f, 0.0f);
	const bool wasActive = game.GetLocalPlayerActive(0);
	zoxPlayer* player = game.GetClientPlayer(0);
	zoxRenderView* savedView = player->m_pRenderView;
	game.SetLocalPlayerActive(0, true);
	player->m_pRenderView = &view;
	const int spawned = Spawn("particles/far", 0, nullptr, zoxVec3(0.0f, c.distance, 0.0f));
	// The view lives on this function's stack, so the player gets the old pointer back before the
	// test returns. The result is compared only after that.
	player->m_pRenderView = savedView;
	game.SetLocalPlayerActive(0, wasActive);
	EXPECT_EQ(spawned, c.spawned);
}

INSTANTIATE_TEST_SUITE_P(Spawns, ParticleDistance, ::testing::ValuesIn(distanceCases),
	[](const auto& info) { return std::string(info.param.label); });

TEST_F(ParticleFiles, AClientLeavesNetworkEntriesToTheServer) {
	File("particles/net", 49, {"probability = 100 instances = 1 bNetSpawned = 1", "probability = 100 instances = 1"});
	// Turns this side into a client that does not simulate. Entry 0 is marked for the network and
	// waits for the server, so only entry 1 spawns locally.
	network.net.localSim = false;
	network.net.client = true;
	Spawn("particles/net");
	EXPECT_EQ(LiveEntries(), (std::set<int>{1}));
	// What a client does with the server's message: network id 5, typeID 49, entry 0, the one it
	// had left out itself. The typeID can be looked up because the spawn above has already loaded
	// the file.
	const zoxParticle* made = manager.SpawnNetParticleClient(5, 49, 0, nullptr, zoxVec3(1, 2, 3), zoxVec3(4, 5, 6),
		zoxQuat(0, 0, 0, 1), 2, nullptr, -1, 0, zoxColor::white, 0.0f);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->m_velocity.z, 3.0f);
	EXPECT_EQ(made->m_vOrigin.x, 4.0f);
	EXPECT_EQ(made->m_sNetworkId, 5);
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(5), made);
	// Index 2 is one past the file's two entries, and typeID 4000 in the next call lies beyond the
	// table, which ends at 49. Both must give null, as the numbers come from the other side.
	EXPECT_EQ(manager.SpawnNetParticleClient(-1, 49, 2, nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0,
				  nullptr, -1, 0, zoxColor::white, 0.0f),
		nullptr);
	EXPECT_EQ(manager.SpawnNetParticleClient(-1, 4000, 0, nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0,
				  nullptr, -1, 0, zoxColor::white, 0.0f),
		nullptr);
	// Set back so that the fixture's cleanup removes the particles as the simulating side.
	network.net.localSim = true;
	network.net.client = false;
}

TEST_F(ParticleFiles, ATypeIDSpawnsItsFileAndOneOutsideTheTableNothing) {
	File("particles/byid", 50, {"probability = 100 instances = 1 alignment = 5"});
	// A typeID is known to the manager only after its file has been read and has claimed it, so
	// the file is loaded before the spawn by number.
	manager.Load(zoxStr("particles/byid"));
	zoxRefCountPtr<zoxActor> owner(new zoxActor());
	owner->m_vOrigin = zoxVec3(7.0f, 8.0f, 9.0f);
	// This shorter call names no origin, so the particle appears at its owner's (y = 8). The
	// entry's alignment 5 becomes the code -5.
	const zoxParticle* made = manager.SpawnParticle(50, owner.Get(), zoxQuat(0, 0, 0, 1), zoxVec3(), 3);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->m_vOrigin.y, 8.0f);
	EXPECT_EQ(made->m_alignment, -5);
	EXPECT_EQ(made->m_group, 3u);
	EXPECT_EQ(made->m_owner.Get(), owner.Get());
	// The highest claim is 50, which makes 51 the first number outside the table. -1 checks the
	// other end.
	EXPECT_EQ(manager.SpawnParticle(51, nullptr, zoxQuat(0, 0, 0, 1), zoxVec3(), 0), nullptr);
	EXPECT_EQ(manager.SpawnParticle(-1, nullptr, zoxQuat(0, 0, 0, 1), zoxVec3(), 0), nullptr);
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	owner->Remove();
}

TEST_F(ParticleFiles, ARemovedParticleWaitsInThePoolAndIsTakenAgain) {
	File("particles/pooled", 52, {"probability = 100 instances = 1"});
	zoxParticle* first = manager.SpawnParticle(zoxStr("particles/pooled"), nullptr, zoxVec3(), zoxVec3(),
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	ASSERT_NE(first, nullptr);
	// Measured after the first spawn, which may itself have taken a particle from the pool. From
	// here the removal must add exactly one and the next spawn take exactly one.
	const uint32_t pooled = g_cParticlePool.Length();
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	EXPECT_EQ(g_cParticlePool.Length(), pooled + 1);
	EXPECT_EQ(manager.LiveCount(), 0);
	EXPECT_EQ(manager.Load(zoxStr("particles/pooled"))->particle[0].liveCount, 0);
	zoxParticle* again = manager.SpawnParticle(zoxStr("particles/pooled"), nullptr, zoxVec3(), zoxVec3(),
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor(255, 0, 0, 255), PRT_NETSPAWN_BY_DEFINITION);
	// The pool may already have held particles of earlier tests, so the same pointer is only to be
	// expected if the one put in last is taken out first.
	EXPECT_EQ(again, first);
	EXPECT_EQ(g_cParticlePool.Length(), pooled);
	// A particle taken from the pool must not bring its old state along: it shows the tint of the
	// new call, and the removal request that sent it to the pool is gone.
	EXPECT_EQ(again->m_tint, zoxColor(255, 0, 0, 255));
	EXPECT_FALSE(again->RemoveRequested());
}

TEST_F(ParticleFiles, EveryCallIsRecordedWhateverCameOfIt) {
	File("particles/rec", 53, {"probability = 100 instances = 1"});
	manager.BeginRecord();
	manager.SpawnParticle(zoxStr("particles/rec"), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 1, nullptr,
		-1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	manager.SpawnParticle(zoxStr("particles/missing"), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 2,
		nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	// A pending state of 3 keeps anything from spawning, and 999 is a typeID nobody claimed. The
	// call still has to be recorded, so recording must not depend on the checks that turn a call
	// down.
	game.SetPendingGameState(3);
	manager.SpawnParticle(999, nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 3, nullptr, -1, 0,
		zoxColor::white, PRT_NETSPAWN_NEVER);
	game.SetPendingGameState(savedPending);
	manager.EndRecord();
	ASSERT_EQ(manager.Record().size(), 3u);
	EXPECT_EQ(manager.Record()[0].group, 1u);
	EXPECT_STREQ(manager.Record()[1].name.c_str(), "particles/missing");
	EXPECT_EQ(manager.Record()[2].index, 999);
	EXPECT_EQ(manager.Record()[2].netType, PRT_NETSPAWN_NEVER);
	manager.ClearRecord();
}

TEST_F(ParticleFiles, ListParticlesPrintsEveryTypeIDInGreen) {
	File("particles/b", 2, {"probability = 1"});
	File("particles/a", 0, {"probability = 1"});
	// Reads the particle files without a Load from the test, so the list below is what the game's
	// start alone produces. The output is cleared afterwards to leave only the command's own
	// lines.
	manager.OnGameStart();
	fake.app.printed.clear();
	zox::cCommands->Execute("listparticles\n");
	// Lines follow the typeID and not the order in which the files were added. Number 1 was
	// claimed by nobody, but it lies below the highest claim and so gets a line with an empty
	// name.
	EXPECT_EQ(fake.app.printed, "particles/a (typeID: 0)\n (typeID: 1)\nparticles/b (typeID: 2)\n");
}

}

namespace {

// The tick order keeps the game list's order of particles through removals
// (the holes they leave and the closing up of many) and spawns after them.
struct tickOrderCase_s {
	const char* name;
	int first;
	int every; // every such particle of the first spawn leaves
	int offset;
	int more;  // then spawned
};

const tickOrderCase_s kTickOrderCases[] = {
	{"NoneLeave", 20, 0, 0, 0},
	{"OneInThreeLeaveThenMoreCome", 30, 3, 1, 10},
	{"TheLastLeave", 10, 1, 0, 0},
	{"ManyLeaveSoTheOrderClosesUp", 300, 4, 0, 5},
	{"AllButOneInSevenLeaveThenMoreComeFromThePool", 300, 7, 1, 200},
};

class ParticleTickOrder : public ParticleFiles, public ::testing::WithParamInterface<tickOrderCase_s> {};

// Compares two records of the same particles, the game's object list and the manager's tick order,
// after a round of removals and new spawns. The tick order may have empty slots, but the particles
// in it must come in the list's order.
TEST_P(ParticleTickOrder, FollowsTheGameListsParticles) {
	const tickOrderCase_s& c = GetParam();
	// The very large frame count is there so that no particle ends by itself; only those the loop
	// below removes should leave.
	files.Set("particles/long.prt", "fx [ 1 ] = { typeID = 13\n{ probability = 100 instances = 1 bProjectile = 1 "
									"frames = 100000000 velocity = 0 }\n}\n");
	for (int i = 0; i < c.first; ++i) {
		ASSERT_EQ(Spawn("particles/long.prt"), 1);
	}
	int index = 0;
	// Walking backwards from the head starts at the oldest particle, so index counts in order of
	// spawning. The step to the next node is taken after RemoveParticle, which relies on the node
	// staying linked until UpdateGameObjects.
	for (auto* node = manager.LiveList().PrevNode(); node != &manager.LiveList(); node = node->PrevNode(), ++index) {
		// With every at 1 the younger half leaves, so of 10 the indices 5 to 9 go. Above 1, only
		// indices whose remainder equals offset stay: 30, 3, 1 keeps 1, 4, 7 and so on, ten in
		// all, and 300, 4, 0 keeps 75. With 0 nobody leaves.
		const bool leaves = c.every == 1 && index >= c.first / 2 ? true
			: c.every > 1 ? index % c.every != c.offset : false;
		if (leaves) {
			manager.RemoveParticle(node->Owner());
		}
	}
	zoxGame::cLocal->UpdateGameObjects();
	for (int i = 0; i < c.more; ++i) {
		ASSERT_EQ(Spawn("particles/long.prt"), 1);
	}
	std::vector<const zoxParticle*> listed;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (auto* node = head.NextNode(); node != &head; node = node->NextNode()) {
		// Earlier tests' particles the manager's Reset let go of are no live ones.
		if (node->Owner()->InstanceOf(zoxParticle::info) &&
			static_cast<const zoxParticle*>(node->Owner())->m_liveLink.InList()) {
			listed.push_back(static_cast<const zoxParticle*>(node->Owner()));
		}
	}
	std::vector<const zoxParticle*> ordered;
	// The length counts slots, holes included, and a hole gives a null pointer. Each particle also
	// remembers its slot, which must still be right after the order has been closed up and the
	// particles have moved.
	for (size_t slot = 0; slot < manager.TickOrderLength(); ++slot) {
		const zoxParticle* particle = manager.TickOrderAhead(0, static_cast<uint32_t>(slot));
		if (particle != nullptr) {
			EXPECT_EQ(particle->m_tickSlot, slot);
			ordered.push_back(particle);
		}
	}
	// Comparing the pointers in sequence catches a particle that is missing, doubled or out of
	// place, where equal numbers alone would not.
	EXPECT_EQ(ordered, listed);
	// The bound below is the larger of twice the live number and that number plus 64. With 80 live
	// that is 160 slots, with 5 it is 69, so a short order may keep all its holes while a long one
	// has to close up.
	EXPECT_EQ(static_cast<int>(listed.size()), manager.LiveCount());
	// Nothing but holes beyond what the closing up allows.
	EXPECT_LE(manager.TickOrderLength(), std::max<size_t>(2 * listed.size(), listed.size() + 64));
}

INSTANTIATE_TEST_SUITE_P(Churn, ParticleTickOrder, ::testing::ValuesIn(kTickOrderCases),
	[](const ::testing::TestParamInfo<tickOrderCase_s>& info) { return std::string(info.param.name); });

}
