// The level's real-time lights: the light file reader over files the level
// tool's writer makes, the level's loading with its warnings, start modes,
// enabling and disabling, fades and their resume points, the pulsing cycle,
// flickering, the turning spot, the scene's light records, and saving.
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/scene/zoxMorvaneScene.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/BytesText.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/MemoryPakFile.h"
#include "zoxRTLWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <string>
#include <vector>

namespace {

using light_t = zoxMorvaneRealTimeLight;
// The tick counts and limits written out below, such as 51, 203 and 0.025, rest on this being
// about 50.704 ticks a second. If the rate changes they have to be worked out again, although the
// expressions that use TICKS follow by themselves.
constexpr float TICKS = zoxMorvaneRTLFile::SECONDS_TO_TICKS;
// The expected error and warning texts spell this path out again, so the two have to change
// together.
constexpr const char* RTL_PATH = "levels/t/t.rtl";

// Places the light at 200 on the file's y, which is the engine's z, so a mix-up of the axes shows
// in every position and box. Values not set here keep the writer's defaults, on which several
// expectations below rest: a radius of 256, one-second times and a white colour.
levelbuild::rtlLight Light(uint16_t type, uint16_t startMode = 0, float delay = 0.0f) {
	levelbuild::rtlLight light;
	light.type = type;
	light.startMode = startMode;
	light.delay = delay;
	light.position = levelbuild::mxvVec3{0.0f, 200.0f, 0.0f};
	return light;
}

levelbuild::rtlFile LightFile(std::vector<levelbuild::rtlLight> lights) {
	levelbuild::rtlFile file;
	file.lights = std::move(lights);
	return file;
}

// Starts from a file with one fixed light and bends its header only. The magic is copied as
// exactly four characters without a terminator, so the text passed in must have at least four. A
// count of 65535 over that single light makes the reader run out of bytes at light 1.
levelbuild::rtlFile Odd(const char* magic, uint32_t version, bool hasCount, uint16_t count) {
	levelbuild::rtlFile file = LightFile({Light(0)});
	std::copy(magic, magic + 4, file.magic);
	file.version = version;
	file.hasCount = hasCount;
	file.count = count;
	return file;
}

// Boxes compare corner by corner.
std::pair<zoxVec3, zoxVec3> Corners(const zoxBound& box) {
	// The comparison of the pair is exact, so it suits boxes whose corners are whole numbers, as
	// all those here are.
	return {box.m_vMin, box.m_vMax};
}

// The reader -------------------------------------------------------------------------

struct lightReadCase_s {
	const char* label;
	// The cut files are measured from the sizes given below. 10 + 50 + 20 keeps the header, the
	// whole first light (38 common bytes and 12 of a fixed light's part) and 20 of the second's 38
	// common bytes. 10 + 38 + 31 ends inside the spot's own part.
	std::vector<uint8_t> bytes;
	rtlFileResult_e result;
	// The complete text, compared exactly. It is filled for damaged files; an incompatible file is
	// told by the result alone.
	const char* error;
	// Types of the records that come out, in file order. A damaged file gives none, even when
	// whole lights stand before the fault, while a whole file with one wrong light still gives the
	// others.
	std::vector<uint32_t> types;
	// What the warning of a whole light left out says.
	const char* dropped;
};

// Header 10 bytes; each light 38 bytes before its kind's part.
const lightReadCase_s lightReadCases[] = {
	{"EachKindWhole", levelbuild::WriteRTL(LightFile({Light(0), Light(1), Light(2), Light(3)})), RTL_OK, "", {0, 1, 2, 3}, ""},
	{"NoLights", levelbuild::WriteRTL(LightFile({})), RTL_OK, "", {}, ""},
	{"AnotherMagic", levelbuild::WriteRTL(Odd("QMLE", 2, false, 0)), RTL_INCOMPATIBLE, "", {}, ""},
	{"VersionOne", levelbuild::WriteRTL(Odd("QMLD", 1, false, 0)), RTL_INCOMPATIBLE, "", {}, ""},
	{"ShorterThanTheHeader", Head(levelbuild::WriteRTL(LightFile({})), 7), RTL_INCOMPATIBLE, "", {}, ""},
	{"CountCut", Head(levelbuild::WriteRTL(LightFile({})), 9), RTL_DAMAGED,
		"levels/t/t.rtl: light count: the file ends early", {}, ""},
	{"CutInTheCommonPart", Head(levelbuild::WriteRTL(LightFile({Light(0), Light(1)})), 10 + 50 + 20), RTL_DAMAGED,
		"levels/t/t.rtl: light 1 of 2: common part: the file ends early", {}, ""},
	{"CutInTheSpotsPart", Head(levelbuild::WriteRTL(LightFile({Light(3)})), 10 + 38 + 31), RTL_DAMAGED,
		"levels/t/t.rtl: light 0 of 1: light part: the file ends early", {}, ""},
	{"ATypeBeyondTheKindsIsRefused", levelbuild::WriteRTL(LightFile({Light(2), Light(4)})), RTL_DAMAGED,
		"levels/t/t.rtl: light 1 of 2: type 4 is not a light type (0 to 3)", {}, ""},
	{"ACountBeyondTheLights", levelbuild::WriteRTL(Odd("QMLD", 2, true, 65535)), RTL_DAMAGED,
		"levels/t/t.rtl: light 1 of 65535: type: the file ends early", {}, ""},
	// What the light's tick and the scene's lighting compute with (file axes: y is up).
	{"APositionThatIsNotANumber", levelbuild::WriteRTL(LightFile({Light(0), Bent(Light(1), [](auto& l) { l.position.x = kNaN; })})),
		RTL_OK, "", {0}, "levels/t/t.rtl: light 1 of 2: position (nan, 0, 200) is not a finite position"},
	{"APositionFarOutsideTheWorld", levelbuild::WriteRTL(LightFile({Bent(Light(0), [](auto& l) { l.position.y = 1e30f; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: position (0, 0, 1e+30) lies outside the world (beyond 40000 on an axis)"},
	{"AnInfiniteRadius", levelbuild::WriteRTL(LightFile({Bent(Light(2), [](auto& l) { l.radius = kInfinity; })})), RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: radius inf is not a size (0 to 80000)"},
	{"AColourThatIsNotANumber", levelbuild::WriteRTL(LightFile({Bent(Light(0), [](auto& l) { l.color.z = kNaN; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: colour (1, 1, nan) is not a finite vector"},
	{"AStartModeBeyondOff", levelbuild::WriteRTL(LightFile({Light(0, 3)})), RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: start mode 3 is not one of the 3 start modes"},
	{"ADelayOfWeeks", levelbuild::WriteRTL(LightFile({Light(0, 1, 1e6f)})), RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: delay 1e+06 is not a time (-86400 to 86400 seconds)"},
	{"APulseTimeThatIsNotANumber", levelbuild::WriteRTL(LightFile({Bent(Light(1), [](auto& l) { l.times[3] = kNaN; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: time 3 nan is not a time (-86400 to 86400 seconds)"},
	{"AnInfiniteChance", levelbuild::WriteRTL(LightFile({Bent(Light(2), [](auto& l) { l.onChance = kInfinity; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: on chance inf is not a finite number"},
	{"ASpotDirectionThatIsNotANumber", levelbuild::WriteRTL(LightFile({Bent(Light(3), [](auto& l) { l.direction.y = kNaN; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: direction (0, 0, nan) is not a direction (finite, within 40000 on an axis)"},
	{"AConeWiderThanACircle", levelbuild::WriteRTL(LightFile({Bent(Light(3), [](auto& l) { l.coneAngle = 400.0f; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: cone angle 400 is outside 0 to 360"},
	{"AnInfinitePeriod", levelbuild::WriteRTL(LightFile({Bent(Light(3), [](auto& l) { l.period = -kInfinity; })})),
		RTL_OK, "", {}, "levels/t/t.rtl: light 0 of 1: period -inf is outside -86400 to 86400"},
	{"AWrongLightBetweenTwoCostsItselfOnly", levelbuild::WriteRTL(LightFile({Light(0), Bent(Light(1), [](auto& l) { l.radius = -1.0f; }), Light(2)})),
		RTL_OK, "", {0, 2}, "levels/t/t.rtl: light 1 of 3: radius -1 is not a size (0 to 80000)"},
};

class RTLRead : public ::testing::TestWithParam<lightReadCase_s> {};

// Three outcomes are kept apart: a file that cannot be read fails with a result, damage fails with
// an error text as well, and a single wrong value in a whole file leaves the result at RTL_OK and
// is reported through the dropped list.
TEST_P(RTLRead, AcceptsWholeFilesAndNamesWhereOthersGoWrong) {
	const lightReadCase_s& c = GetParam();
	zoxArray<rtlRecord_s> records;
	zoxArray<zoxStr> dropped;
	zoxStr error;
	EXPECT_EQ(zoxMorvaneRTLFile::Read(c.bytes.data(), c.bytes.size(), RTL_PATH, records, error, &dropped), c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	// Has to stop the test on a mismatch, because the loop indexes the expected types by the
	// number of records read.
	ASSERT_EQ(records.Length(), c.types.size());
	for (uint32_t i = 0; i < records.Length(); ++i) {
		EXPECT_EQ(records[i].type, c.types[i]);
		// Light n of these files is of type n: the logic finds it at its place.
		EXPECT_EQ(records[i].index, c.types[i]);
	}
	// The first character of the expected text decides whether one warning or none is due; no case
	// here leaves out more than one light.
	ASSERT_EQ(dropped.Length(), *c.dropped ? 1u : 0u);
	if (*c.dropped) {
		EXPECT_STREQ(dropped[0].c_str(), c.dropped);
	}
}

INSTANTIATE_TEST_SUITE_P(Files, RTLRead, ::testing::ValuesIn(lightReadCases),
	[](const ::testing::TestParamInfo<lightReadCase_s>& info) { return std::string(info.param.label); });

// Gives each field a value of its own where it can, so two fields swapped by the reader would
// show. The records still hold the file's units, seconds for times and 0 to 1 for colours; the
// light objects convert them later.
TEST(RTLReadFields, EachKindsPartArrivesInEngineAxes) {
	levelbuild::rtlLight fixed = Light(0, 1, 0.5f);
	fixed.group = 3;
	fixed.position = levelbuild::mxvVec3{1.0f, 2.0f, 3.0f};
	fixed.radius = 300.0f;
	fixed.color = levelbuild::mxvVec3{0.1f, 0.2f, 0.3f};
	fixed.onPulse = 2;
	fixed.offPulse = 3;
	fixed.times[0] = 1.5f;
	fixed.times[1] = 2.5f;
	levelbuild::rtlLight pulsing = Light(1);
	pulsing.onPulse = 2;
	const float pulseTimes[4] = {0.25f, 0.5f, 0.75f, 1.25f};
	std::copy(pulseTimes, pulseTimes + 4, pulsing.times);
	levelbuild::rtlLight flickering = Light(2);
	flickering.offChance = 0.25f;
	flickering.onChance = 0.75f;
	flickering.times[0] = 0.1f;
	flickering.times[1] = 0.2f;
	levelbuild::rtlLight spot = Light(3);
	// The middle and last components differ so that the swap of y and z is visible: (0, -1, 0.5)
	// has to arrive as (0, 0.5, -1). The axis along x reads the same either way.
	spot.direction = levelbuild::mxvVec3{0.0f, -1.0f, 0.5f};
	spot.axis = levelbuild::mxvVec3{1.0f, 0.0f, 0.0f};
	spot.coneAngle = 30.0f;
	spot.period = 2.0f;
	const std::vector<uint8_t> bytes = levelbuild::WriteRTL(LightFile({fixed, pulsing, flickering, spot}));
	zoxArray<rtlRecord_s> records;
	zoxStr error;
	// Leaves out the list for dropped lights, which the reader takes as an optional argument.
	ASSERT_EQ(zoxMorvaneRTLFile::Read(bytes.data(), bytes.size(), RTL_PATH, records, error), RTL_OK) << error.c_str();
	ASSERT_EQ(records.Length(), 4u);
	EXPECT_EQ(records[0].group, 3u);
	EXPECT_EQ(records[0].position, zoxVec3(1.0f, 3.0f, 2.0f)) << "the file's y is the engine's z";
	EXPECT_EQ(records[0].radius, 300.0f);
	EXPECT_EQ(records[0].color, zoxVec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(records[0].startMode, 1u);
	EXPECT_EQ(records[0].delay, 0.5f);
	EXPECT_EQ(records[0].onPulse, 2u);
	EXPECT_EQ(records[0].offPulse, 3u);
	EXPECT_EQ(records[0].times[1], 2.5f);
	EXPECT_EQ(records[1].onPulse, 2u);
	EXPECT_EQ(records[1].times[3], 1.25f);
	EXPECT_EQ(records[2].offChance, 0.25f);
	EXPECT_EQ(records[2].onChance, 0.75f);
	EXPECT_EQ(records[2].times[1], 0.2f);
	EXPECT_EQ(records[3].direction, zoxVec3(0.0f, 0.5f, -1.0f));
	EXPECT_EQ(records[3].axis, zoxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(records[3].coneAngle, 30.0f);
	EXPECT_EQ(records[3].period, 2.0f);
}

// Lights in a level --------------------------------------------------------------------

// Two rooms side by side; lights made from writer records and ticked by hand.
class RealTimeLightTest : public ::testing::Test {
protected:
	// Builds the level first and then makes it the game's current one. The rooms share the plane x
	// = 1000 and give the level the two groups that the load warnings speak of.
	void SetUp() override {
		CollisionLevels::layout_s rooms;
		rooms.rooms.push_back({zoxBound(-1000, -1000, -1000, 1000, 1000, 1000), {}});
		rooms.rooms.push_back({zoxBound(1000, -1000, -1000, 3000, 1000, 1000), {}});
		ASSERT_EQ(CollisionLevels::Build(level, rooms), "");
		zoxMorvaneGame::GetLevel().Reset(&level);
		// The pool is shared by the whole program, so the tests compare against its count at the
		// start and not against zero.
		usedBefore = zoxMorvaneLightObjPool::Instance().UsedCount();
	}
	// The objects are only marked by the removal call and go in the update after it, so the pool
	// can be counted only once both have run. The level is a member of this fixture, which is why
	// the game's pointer has to let go of it at the end.
	void TearDown() override {
		game.RemoveAllGameObjects();
		game.UpdateGameObjects();
		EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), usedBefore) << "every record went back";
		zoxMorvaneGame::GetLevel().Release();
	}

	// Replaces any file already under that path and goes through the level's own loading, so
	// warnings, slots and spawning behave as they do in a real load.
	bool Load(const levelbuild::rtlFile& file) {
		pak.files[RTL_PATH] = Text(levelbuild::WriteRTL(file));
		return level.LoadRTLights(RTL_PATH);
	}
	// The one light of a file holding only it.
	template <typename T = light_t>
	T* Only(const levelbuild::rtlLight& light) {
		// A failed load is reported here, yet the function goes on. It returns null unless there
		// is exactly one slot, so callers check the pointer before using it. The cast is
		// unchecked: T has to be the class that belongs to the record's type.
		EXPECT_TRUE(Load(LightFile({light})));
		return level.m_cRTLights.Length() == 1 ? static_cast<T*>(level.m_cRTLights[0]) : nullptr;
	}
	// Calls the light's tick directly, without the game's update, so a test knows to the tick how
	// much time has passed for each light.
	static void Ticks(light_t* light, int count) {
		for (int t = 0; t < count; ++t) {
			light->Tick();
		}
	}

	// Members are built in this order and destroyed in reverse, so the fakes exist before the
	// level is made and are still there when it goes.
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	// Bound while the fixture is being built, so the local game must already exist by then.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneLevel level;
	MemoryPakFile pak;
	int32_t usedBefore = 0;
};

struct lightLoadCase_s {
	const char* label;
	bool present;
	std::vector<uint8_t> bytes;
	bool loaded;
	// The whole printed output of the load, line end included, so an additional message fails the
	// case too.
	const char* warning;
	// Number of slots after loading over a file that held one light. One slot means the earlier
	// light stayed; a light left out from the middle keeps its place, which is why two lights made
	// from a file of three still give 3.
	uint32_t slots;
};

// The file cut to 40 bytes holds the 10-byte header and 30 of the first light's 38 common bytes,
// so it fails in the common part.
const lightLoadCase_s loadCases[] = {
	{"EveryKindInItsClass", true, levelbuild::WriteRTL(LightFile({Light(0), Light(1), Light(2), Light(3)})), true, "", 4},
	{"NoLightsLeaveTheSlots", true, levelbuild::WriteRTL(LightFile({})), true, "", 1},
	{"Missing", false, {}, false, "LoadRTLights: No real-time light actors for map 'levels/t/t.rtl'\n", 1},
	{"Incompatible", true, levelbuild::WriteRTL(Odd("QMLD", 1, false, 0)), false,
		"LoadRTLights: Incompatible RTL file levels/t/t.rtl\n", 1},
	{"CutShort", true, Head(levelbuild::WriteRTL(LightFile({Light(1)})), 40), false,
		"LoadRTLights: levels/t/t.rtl: light 0 of 1: common part: the file ends early, no lights\n", 1},
	{"TypeFour", true, levelbuild::WriteRTL(LightFile({Light(4)})), false,
		"LoadRTLights: levels/t/t.rtl: light 0 of 1: type 4 is not a light type (0 to 3), no lights\n", 1},
	// Its object would belong to no group: that light alone is left out.
	{"AGroupTheLevelLacks", true,
		levelbuild::WriteRTL(LightFile({Light(0), Bent(Light(1), [](auto& l) { l.group = 99; }), Light(2)})), true,
		"LoadRTLights: levels/t/t.rtl: light 1: group 99 is not one of the level's 2 groups; the light is left out\n", 3},
	{"AWrongValue", true,
		levelbuild::WriteRTL(LightFile({Light(0), Bent(Light(1), [](auto& l) { l.radius = -1.0f; }), Light(2)})), true,
		"LoadRTLights: levels/t/t.rtl: light 1 of 3: radius -1 is not a size (0 to 80000); the light is left out\n", 3},
};

class RTLLoad : public RealTimeLightTest, public ::testing::WithParamInterface<lightLoadCase_s> {};

// Loads a light beforehand so that a failed load, or a file without lights, can be seen to leave
// the existing slots alone. A successful load with lights replaces them and does not append.
TEST_P(RTLLoad, MakesOneLightPerRecordOrWarnsAndKeepsWhatWasThere) {
	const lightLoadCase_s& c = GetParam();
	ASSERT_TRUE(Load(LightFile({Light(0)})));
	light_t* earlier = level.m_cRTLights[0];
	if (c.present) {
		pak.files[RTL_PATH] = Text(c.bytes);
	} else {
		pak.files.erase(RTL_PATH);
	}
	// The first load must not add to the text compared below.
	app.app.printed.clear();
	EXPECT_EQ(level.LoadRTLights(RTL_PATH), c.loaded);
	EXPECT_EQ(app.app.printed, c.warning);
	ASSERT_EQ(level.m_cRTLights.Length(), c.slots);
	if (c.slots == 1) {
		// Compares the pointer and not only the count, which would also match if the old light had
		// been swapped for a new one.
		EXPECT_EQ(level.m_cRTLights[0], earlier);
		return;
	}
	// The cases that warn and still load all leave out light 1, so the loop below needs to know
	// only whether there was a warning.
	const bool oneLeftOut = *c.warning != 0;
	for (uint32_t i = 0; i < c.slots; ++i) {
		light_t* light = level.m_cRTLights[i];
		if (oneLeftOut && i == 1) {
			EXPECT_EQ(light, nullptr) << "the slot of the light left out stays empty";
			continue;
		}
		ASSERT_NE(light, nullptr);
		// Light i in these files is of type i, so one number checks the class, the type and the
		// slot. Slots follow the light's place in the file, not its place among the lights that
		// survived.
		EXPECT_STREQ(light->GetInfo()->ClassName(), g_pLightTypes[i]);
		EXPECT_EQ(light->m_type, i);
		EXPECT_EQ(light->m_index, i);
		EXPECT_TRUE(light->IsLinkedToGroup(0)) << "spawned into its group";
	}
}

INSTANTIATE_TEST_SUITE_P(Files, RTLLoad, ::testing::ValuesIn(loadCases),
	[](const ::testing::TestParamInfo<lightLoadCase_s>& info) { return std::string(info.param.label); });

// Two checks are told apart by the slots they leave. The reader drops positions that are not
// finite or far out of range, and with the last record gone there is one slot. The level rejects a
// position no room holds after the record was read, so its slot exists but stays empty.
TEST_F(RealTimeLightTest, ALightPlacedOutsideEveryRoomIsLeftOutAlone) {
	// Room 0 spans -1000 to 1000 along x, room 1 on to 3000; the box test allows 25 more.
	constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
	constexpr float INFINITE = std::numeric_limits<float>::infinity();
	const struct {
		const char* name;
		// 3020 lies past room 1's edge at 3000 but within the allowance, which ends at 3025; 3100
		// lies beyond it.
		levelbuild::mxvVec3 position;  // file axes: y up
		// The first three bad positions give just the start of the reader's message; the ending it
		// shares with the level's message is looked for separately.
		const char* warning;           // empty: no warning
		uint32_t slots;
	} cases[] = {
		{"at room 1's far edge", {3020.0f, 0.0f, 0.0f}, "", 2},
		{"at NaN", {NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER}, "levels/t/t.rtl: light 1 of 2:", 1},
		{"at infinity", {0.0f, 0.0f, -INFINITE}, "levels/t/t.rtl: light 1 of 2:", 1},
		{"at 1e30", {0.0f, 1e30f, 0.0f}, "levels/t/t.rtl: light 1 of 2:", 1},
		{"beyond room 1", {3100.0f, 0.0f, 0.0f},
			"LoadRTLights: levels/t/t.rtl: light 1: position (3100, 0, 0) lies outside every room; the light is left "
			"out\n",
			2},
	};
	// Counts the light objects in the game's own list, since a light that was spawned and then
	// left out of its slot would not show in the slots. The list is a ring: the walk starts after
	// the head and ends on reaching it again.
	const auto made = [this] {
		size_t count = 0;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			count += node->Owner()->InstanceOf(light_t::info) ? 1 : 0;
		}
		return count;
	};
	for (const auto& c : cases) {
		levelbuild::rtlLight placed = Light(0);
		placed.position = c.position;
		// The earlier round's lights have been removed by now, so their pointers must not stay in
		// the slots.
		level.m_cRTLights.Empty();
		app.app.printed.clear();
		const bool kept = *c.warning == 0;
		EXPECT_TRUE(Load(LightFile({Light(0), placed}))) << c.name << ": the other light stays";
		EXPECT_EQ(app.app.printed.empty(), kept) << c.name << ": " << app.app.printed;
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << c.name << ": " << app.app.printed;
		if (!kept) {
			EXPECT_NE(app.app.printed.find("the light is left out"), std::string::npos) << c.name << ": " << app.app.printed;
		}
		ASSERT_EQ(level.m_cRTLights.Length(), c.slots) << c.name;
		EXPECT_NE(level.m_cRTLights[0], nullptr) << c.name;
		if (c.slots > 1) {
			// With two slots, an empty second one has to go with a warning and a filled one with
			// silence.
			EXPECT_EQ(level.m_cRTLights[1] != nullptr, kept) << c.name;
		}
		EXPECT_EQ(made(), kept ? 2u : 1u) << c.name;
		// Clears this round's lights so the next count starts from none. An empty slot holds null
		// and is passed over, and the update afterwards is what takes the removed objects off the
		// game's list.
		for (light_t* light : level.m_cRTLights) {
			if (light) {
				light->Remove();
			}
		}
		game.UpdateGameObjects();
	}
}

struct lightStartCase_s {
	const char* label;
	uint16_t type;
	// In these cases 0 lights at once whatever the delay, 1 waits for the delay, and 2 stays dark
	// until the light is enabled.
	uint16_t startMode;
	float delay;
	// Enable once read (through the level, by slot).
	bool enable;
	int ticks;
	// The flag, the state and the visibility are given separately because they do not move
	// together. A delayed fixed light has its flag set after 60 ticks while its state is still
	// LIGHT_OFF and it stays hidden; a light enabled with a second's delay is already in
	// LIGHT_TURNING_ON at tick 50 with the flag clear.
	bool on;
	light_t::lightstate_e state;
	bool hidden;
};

// One second of delay is 50.7 ticks: its on flag is set in tick 51.
const lightStartCase_s startCases[] = {
	{"OnFromTheStartFadesInAtOnce", 0, 0, 1.0f, false, 1, true, light_t::LIGHT_TURNING_ON, false},
	{"DelayedIsDarkWhileCounting", 0, 1, 1.0f, false, 50, false, light_t::LIGHT_OFF, true},
	{"DelayedFixedStaysDarkAfterItsDelay", 0, 1, 1.0f, false, 60, true, light_t::LIGHT_OFF, true},
	{"DelayedPulsingStartsAfterItsDelay", 1, 1, 1.0f, false, 52, true, light_t::LIGHT_TURNING_ON, false},
	{"DelayedSpotStartsAfterItsDelay", 3, 1, 1.0f, false, 51, true, light_t::LIGHT_ON, false},
	{"OffStaysOff", 1, 2, 1.0f, false, 120, false, light_t::LIGHT_OFF, true},
	{"EnabledWithoutDelayFadesInAtOnce", 0, 2, 0.0f, true, 1, true, light_t::LIGHT_TURNING_ON, false},
	{"EnabledWithADelayWaitsForIt", 0, 2, 1.0f, true, 50, false, light_t::LIGHT_TURNING_ON, true},
	{"EnabledWithADelayThenFadesIn", 0, 2, 1.0f, true, 52, true, light_t::LIGHT_TURNING_ON, false},
};

class RTLStart : public RealTimeLightTest, public ::testing::WithParamInterface<lightStartCase_s> {};

TEST_P(RTLStart, TheLightIsOnAndLitAsItsStartModeAndDelaySay) {
	const lightStartCase_s& c = GetParam();
	light_t* light = Only(Light(c.type, c.startMode, c.delay));
	ASSERT_NE(light, nullptr);
	// Holds for the lights that start on as well, because it is the tick that shows them.
	EXPECT_TRUE(light->Hidden()) << "dark until its first tick";
	if (c.enable) {
		level.EnableRTLight(0);
		level.EnableRTLight(1);  // beyond the slots: nothing
	}
	Ticks(light, c.ticks);
	EXPECT_EQ(light->m_bOn, c.on);
	EXPECT_EQ(light->m_lightState, c.state);
	EXPECT_EQ(light->Hidden(), c.hidden);
	// The record follows the flag as the tick finds it.
	light->Tick();
	// Compares with the visibility from before the extra tick. That tick takes or keeps a record
	// according to the flag it finds, so the record trails the visibility by one tick.
	EXPECT_EQ(light->m_pLight != nullptr, !c.hidden) << "a lit light holds a record, a dark one none";
}

INSTANTIATE_TEST_SUITE_P(Modes, RTLStart, ::testing::ValuesIn(startCases),
	[](const ::testing::TestParamInfo<lightStartCase_s>& info) { return std::string(info.param.label); });

struct turnCase_s {
	const char* label;
	// Used for the fade in and the fade out alike.
	uint16_t pulse;
	// Largest change of intensity over the tick the light turned round in.
	float jump;
	// Intensity after that tick (-1: near the one before).
	float after;
};

// A fade of 1 s moves the intensity by at most 1/50.7 (0.0197) a tick for
// type 1 and pi/2 of that for type 2; instant ones go straight to dark.
const turnCase_s turnCases[] = {
	{"Linear", 1, 0.025f, -1.0f},
	{"Sine", 2, 0.035f, -1.0f},
	{"Instant", 0, 1.0f, 0.0f},
};

class RTLTurn : public RealTimeLightTest, public ::testing::WithParamInterface<turnCase_s> {};

// Turns a fade round twice and checks that each new fade starts from the intensity reached so far.
// Starting over from either end would show as a jump far larger than one tick's step.
TEST_P(RTLTurn, AFixedLightDisabledDuringItsFadeInFadesOutFromItsIntensity) {
	const turnCase_s& c = GetParam();
	levelbuild::rtlLight record = Light(0);
	record.onPulse = c.pulse;
	record.offPulse = c.pulse;
	auto* light = Only<zoxMorvaneFixedLight>(record);
	ASSERT_NE(light, nullptr);
	// Off the middle of the fade, where its two halves would not meet by chance.
	Ticks(light, 15);
	ASSERT_EQ(light->m_lightState, light_t::LIGHT_TURNING_ON);
	// For the linear pulse this is 15 / 50.7, about 0.296.
	const float before = light->m_fFraction;
	// The state and the flag change within the call itself, while the intensity moves only with
	// the next tick.
	level.DisableRTLight(0);
	EXPECT_EQ(light->m_lightState, light_t::LIGHT_TURNING_OFF);
	EXPECT_FALSE(light->m_bOn);
	light->Tick();
	if (c.after >= 0.0f) {
		EXPECT_EQ(light->m_fFraction, c.after);
		EXPECT_EQ(light->m_curColor, zoxColor(0, 0, 0, 255)) << "black until the fade's time is over";
	} else {
		EXPECT_GT(before, 0.2f) << "part way up";
		EXPECT_LT(light->m_fFraction, before) << "fading out";
		// A linear fade-out taken from where the light stood gives about 0.276 after one tick. One
		// that began at full intensity would give about 0.98, far outside the 0.025 allowed.
		EXPECT_NEAR(light->m_fFraction, before, c.jump);
	}
	// Turned round once more, it fades back in from where it is.
	const float down = light->m_fFraction;
	// The record has no delay, so a single tick is enough to see the light rising again.
	level.EnableRTLight(0);
	light->Tick();
	EXPECT_EQ(light->m_lightState, light_t::LIGHT_TURNING_ON);
	if (c.after < 0.0f) {
		EXPECT_NEAR(light->m_fFraction, down, c.jump);
		EXPECT_GT(light->m_fFraction, down);
	}
	// Sixty ticks outlast a whole one-second fade of 50.7, so the light arrives at full wherever
	// it turned round.
	Ticks(light, 60);
	EXPECT_EQ(light->m_lightState, light_t::LIGHT_ON);
	EXPECT_EQ(light->m_curColor, zoxColor(255, 255, 255, 255)) << "at full colour in the end";
}

INSTANTIATE_TEST_SUITE_P(Pulses, RTLTurn, ::testing::ValuesIn(turnCases),
	[](const ::testing::TestParamInfo<turnCase_s>& info) { return std::string(info.param.label); });

// The colour is held in the range 0 to 255 and its brightness as the largest component, here 1.
// The fade scales that value alone, so red and green fall together in their 2 to 1 ratio and blue
// stays 0.
TEST_F(RealTimeLightTest, AFadeKeepsTheHueAndScalesTheValue) {
	levelbuild::rtlLight record = Light(0);
	record.color = levelbuild::mxvVec3{1.0f, 0.5f, 0.0f};
	record.times[0] = 2.0f;
	auto* light = Only<zoxMorvaneFixedLight>(record);
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->m_vColor, zoxVec3(255.0f, 127.5f, 0.0f));
	EXPECT_EQ(light->m_fBrightness, 1.0f);
	EXPECT_EQ(Corners(light->m_bounds), Corners(zoxBound(-512, -512, 200 - 512, 512, 512, 200 + 512))) << "twice the radius around it";
	Ticks(light, 51);  // halfway through two seconds
	// 51 of 2 x 50.7 = 101.4 ticks is 0.503. The colours below get a margin of 2 for this and for
	// the rounding to whole bytes.
	EXPECT_NEAR(light->m_fFraction, 0.5f, 0.01f);
	EXPECT_NEAR(light->m_curColor.r, 127, 2);
	EXPECT_NEAR(light->m_curColor.g, 63, 2);
	EXPECT_EQ(light->m_curColor.b, 0);
	// The fade works on the colour alone and leaves alpha full.
	EXPECT_EQ(light->m_curColor.a, 255);
}

TEST_F(RealTimeLightTest, APulsingCycleOfFourSecondsIsDarkInItsPauseAndWraps) {
	auto* light = Only<zoxMorvanePulsingLight>(Light(1));
	ASSERT_NE(light, nullptr);
	EXPECT_FLOAT_EQ(light->m_fCycle, 4.0f * TICKS);
	std::vector<int> dark;
	std::vector<int> held;
	// Runs past the wrap at 202.8 but stops before the second pause, which would begin near tick
	// 355, so the dark ticks come from one pause only.
	for (int tick = 1; tick <= 260; ++tick) {
		light->Tick();
		if (light->Hidden()) {
			dark.push_back(tick);
		}
		// Limited to the first cycle because the second hold starts at about 253.5, still inside
		// the loop, and would spoil the last tick checked below.
		if (light->m_lightState == light_t::LIGHT_ON && tick <= 202) {
			held.push_back(tick);
		}
		if (tick == 203) {
			// The remainder is carried over: 203 - 202.8 leaves about 0.18 ticks. Starting again
			// from zero would make the cycle drift.
			EXPECT_NEAR(light->m_fTime, 203.0f - 4.0f * TICKS, 1e-3f) << "wrapped into the next cycle";
			EXPECT_EQ(light->m_lightState, light_t::LIGHT_TURNING_ON);
		}
	}
	// The pause runs from 3 x 50.704 = 152.1 ticks to the cycle's end at 202.8.
	ASSERT_FALSE(dark.empty());
	EXPECT_EQ(dark.front(), 153);
	EXPECT_EQ(dark.back(), 202);
	EXPECT_EQ(dark.size(), 50u);
	// The hold from 50.7 to 101.4 ticks.
	ASSERT_FALSE(held.empty());
	EXPECT_EQ(held.front(), 51);
	EXPECT_EQ(held.back(), 101);
}

// The flicker is random, so the thresholds are set outside what chance can decide: with 1 no draw
// passes and with -1 every draw does. The number of switches is then fixed.
TEST_F(RealTimeLightTest, FlickerThresholdsDecideWhetherItEverSwitches) {
	struct case_s {
		const char* label;
		float chance;
		int switches;
	};
	const case_s cases[] = {
		{"thresholds of 1 never pass", 1.0f, 0},
		{"thresholds below 0 always pass once the least time is over", -1.0f, 20},
	};
	for (const case_s& c : cases) {
		levelbuild::rtlLight record = Light(2);
		record.offChance = c.chance;
		record.onChance = c.chance;
		// With a least time of one tick for both phases the light switches every second tick,
		// which makes 20 switches in 40 ticks.
		record.times[0] = 1.0f / TICKS;  // one tick
		record.times[1] = 1.0f / TICKS;
		auto* light = Only<zoxMorvaneFlickeringLight>(record);
		ASSERT_NE(light, nullptr);
		int switches = 0;
		// Read before the first tick, so a change in that tick counts as a switch.
		bool hidden = light->Hidden();
		for (int tick = 0; tick < 40; ++tick) {
			light->Tick();
			switches += light->Hidden() != hidden ? 1 : 0;
			hidden = light->Hidden();
		}
		EXPECT_EQ(switches, c.switches) << c.label;
		EXPECT_EQ(light->m_curColor, zoxColor(255, 255, 255, 255)) << c.label << ": always the full colour";
		// Disabling darkens the light within one tick, without a fade, whichever thresholds it
		// has.
		level.DisableRTLight(0);
		light->Tick();
		EXPECT_TRUE(light->Hidden()) << c.label;
	}
}

// The still spot has a period of 0, which gives a spin of 0, and its current direction is then
// left untouched. The turning one adds its spin to the angle on each tick and turns its direction
// about the axis.
TEST_F(RealTimeLightTest, ASpotWithoutPeriodStaysPutAndOneWithAPeriodTurnsAboutItsAxis) {
	levelbuild::rtlLight still = Light(3);
	still.coneAngle = 60.0f;
	levelbuild::rtlLight turning = Light(3);
	turning.direction = levelbuild::mxvVec3{1.0f, 0.0f, 0.0f};
	turning.axis = levelbuild::mxvVec3{0.0f, 1.0f, 0.0f};  // engine z
	turning.period = 4.0f;
	ASSERT_TRUE(Load(LightFile({still, turning})));
	auto* spot = static_cast<zoxMorvaneSpotLight*>(level.m_cRTLights[0]);
	auto* turner = static_cast<zoxMorvaneSpotLight*>(level.m_cRTLights[1]);
	// The cone angle in the file is the full opening, so the cosine is that of half of it: 60
	// degrees gives cos 30, about 0.866.
	EXPECT_NEAR(spot->m_fConeCos, std::cos(30.0f * 3.14159265f / 180.0f), 1e-6f);
	EXPECT_EQ(spot->m_fSpin, 0.0f);
	const int quarter = 51;  // a quarter of 4 s is 50.7 ticks
	Ticks(spot, quarter);
	Ticks(turner, quarter);
	EXPECT_EQ(spot->m_fAngle, 0.0f);
	EXPECT_EQ(spot->m_vCurDir, zoxVec3(0.0f, 0.0f, 0.0f)) << "never computed";
	EXPECT_EQ(spot->m_lightState, light_t::LIGHT_ON);
	EXPECT_FALSE(spot->Hidden());
	EXPECT_NEAR(turner->m_fAngle, 51.0f * 2.0f * 3.14159265f / (4.0f * TICKS), 1e-4f);
	// A quarter turn about z takes x towards y (a little past it).
	EXPECT_NEAR(turner->m_vCurDir.x, 0.0f, 0.02f);
	// 51 ticks instead of 50.7 overshoot the quarter turn by about 0.009 radians, which the margin
	// of 0.02 covers.
	EXPECT_NEAR(turner->m_vCurDir.y, 1.0f, 0.02f);
	EXPECT_NEAR(turner->m_vCurDir.z, 0.0f, 1e-4f);
	// Brings the total to 255 ticks, more than the 202.8 of a full turn. Without wrapping the
	// angle would be about 7.9, above two pi.
	Ticks(turner, 4 * quarter);
	EXPECT_LT(turner->m_fAngle, 2.0f * 3.14159265f) << "wrapped";
}

// Yaw turns about z and pitch about x, with y as straight ahead. Components are compared with
// their signs, so a negated quaternion would fail although it stands for the same rotation.
TEST(SpotOrientation, YawAndPitchOfTheDirection) {
	struct case_s {
		const char* label;
		zoxVec3 direction;
		zoxQuat expected;
	};
	// A quarter turn's quaternion holds the sine and cosine of half its angle, and at 45 degrees
	// both are this value, about 0.707.
	const float h = std::sqrt(0.5f);
	const case_s cases[] = {
		{"ahead", zoxVec3(0, 1, 0), zoxQuat(0, 0, 0, 1)},
		{"up", zoxVec3(0, 0, 1), zoxQuat(-h, 0, 0, h)},
		{"nothing, taken as down", zoxVec3(0, 0, 0), zoxQuat(h, 0, 0, h)},
		{"right, yaw halved", zoxVec3(1, 0, 0), zoxQuat(0, 0, std::sin(3.14159265f / 4), std::cos(3.14159265f / 4))},
	};
	// The quaternion is normalised with the fast inverse square root.
	const float near = 3e-3f;
	for (const case_s& c : cases) {
		const zoxQuat q = zoxMorvaneSpotLight::SpotOrientation(c.direction);
		EXPECT_NEAR(q.x, c.expected.x, near) << c.label;
		EXPECT_NEAR(q.y, c.expected.y, near) << c.label;
		EXPECT_NEAR(q.z, c.expected.z, near) << c.label;
		EXPECT_NEAR(q.w, c.expected.w, near) << c.label;
	}
}

// Follows a light's record through its life: taken from the pool once the light is lit, filled
// when the scene processes the light, and returned after it has gone dark.
TEST_F(RealTimeLightTest, ALitLightHandsTheSceneItsRecordAndADarkOneGivesItBack) {
	levelbuild::rtlLight point = Light(0);
	point.radius = 100.0f;
	point.color = levelbuild::mxvVec3{1.0f, 0.0f, 0.0f};
	point.times[0] = 0.0f;  // no fade
	levelbuild::rtlLight spot = Light(3);
	spot.radius = 50.0f;
	ASSERT_TRUE(Load(LightFile({point, spot})));
	light_t* lamp = level.m_cRTLights[0];
	light_t* cone = level.m_cRTLights[1];
	// Taken after loading and before any tick, so the two records counted below can only come from
	// the ticks.
	const int32_t used = zoxMorvaneLightObjPool::Instance().UsedCount();
	// Two ticks are needed: the first shows the light and the second finds it shown and takes the
	// record.
	Ticks(lamp, 2);
	Ticks(cone, 2);
	ASSERT_NE(lamp->m_pLight, nullptr);
	ASSERT_NE(cone->m_pLight, nullptr);
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), used + 2);
	zoxMorvaneScene::subView_s view;
	zoxMorvaneSceneObjectView drawn(view);
	// Fills the record that the light already holds, so it has to come after the ticks.
	lamp->DoSceneProcessing(&drawn);
	cone->DoSceneProcessing(&drawn);
	// Good only while the lamp holds its record; it goes back to the pool further down, after
	// which this reference must not be used.
	const drawLight_s& a = *lamp->m_pLight;
	EXPECT_EQ(a.type, drawLight_s::TYPE_POINT);
	EXPECT_EQ(a.position, zoxVec3(0.0f, 0.0f, 200.0f));
	EXPECT_EQ(a.size, zoxVec3(100.0f, 100.0f, 100.0f));
	EXPECT_EQ(a.radius, 100.0f);
	EXPECT_EQ(a.color, zoxColor(255, 0, 0, 255));
	EXPECT_EQ(a.falloff, 0.25f) << "g_rtlightfalloff's default";
	// The record's box reaches one radius from the light, while the light object's own bounds
	// reach two.
	EXPECT_EQ(Corners(a.bound), Corners(zoxBound(-100, -100, 100, 100, 100, 300)));
	EXPECT_EQ(a.cone, 0.0f);
	const drawLight_s& b = *cone->m_pLight;
	EXPECT_EQ(b.type, drawLight_s::TYPE_SPOT);
	EXPECT_EQ(b.falloff, zoxMorvaneRealTimeLight::SPOT_FALLOFF);
	// The default cone is 45 degrees, halved to 22.5.
	EXPECT_NEAR(b.cone, std::cos(22.5f * 3.14159265f / 180.0f), 1e-6f);
	EXPECT_EQ(Corners(b.bound), Corners(zoxBound(-50, -50, 150, 50, 50, 250)));

	level.DisableRTLight(0);
	level.DisableRTLight(7);  // beyond the slots: nothing
	// Enough for the one-second fade-out of 50.7 ticks and for the tick that returns the record.
	Ticks(lamp, 60);
	EXPECT_TRUE(lamp->Hidden());
	EXPECT_EQ(lamp->m_pLight, nullptr) << "given back";
	// The spot was not disabled and still holds its own.
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), used + 1);
}

// Saving ---------------------------------------------------------------------------------

TEST_F(RealTimeLightTest, AfterALoadEveryLightIsBackInItsSlotAsSaved) {
	levelbuild::rtlLight flicker = Light(2);
	flicker.times[0] = 0.5f;
	flicker.times[1] = 0.25f;
	levelbuild::rtlLight spot = Light(3);
	spot.period = 3.0f;
	ASSERT_TRUE(Load(LightFile({Light(0, 1, 0.5f), Light(1), flicker, spot})));
	for (uint32_t i = 0; i < level.m_cRTLights.Length(); ++i) {
		// Stops each light at a different point inside its run. The first is 17 ticks into a delay
		// of about 25.4, the pulsing one is fading in, and the spot has turned by about 0.83
		// radians, so the saved timers and angles are not just starting values.
		Ticks(level.m_cRTLights[i], 17 + static_cast<int>(i));
	}
	const uint32_t count = level.m_cRTLights.Length();
	zoxArchive archive;
	archive.Init();
	std::vector<light_t*> originals;
	for (uint32_t i = 0; i < count; ++i) {
		// The originals stay alive in the game next to the restored lights, so the two can be
		// compared field by field.
		originals.push_back(level.m_cRTLights[i]);
		archive <<= static_cast<zoxObject*>(level.m_cRTLights[i]);
	}
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	// Empties the slots so that whatever fills them afterwards must be the restored lights placing
	// themselves.
	level.m_cRTLights.Empty();
	std::vector<light_t*> restored;
	for (uint32_t i = 0; i < count; ++i) {
		zoxObject* object = nullptr;
		// Objects come back in the order they were written, so restored[i] belongs to
		// originals[i].
		ASSERT_TRUE(object >>= reader);
		// Has to hold before the unchecked cast below.
		ASSERT_TRUE(object->InstanceOf(zoxMorvaneRealTimeLight::info));
		restored.push_back(static_cast<light_t*>(object));
	}
	// Goes backwards on purpose: slot 3 is filled first, while there are no slots at all. Lights
	// that were simply appended would end up reversed, so each has to use its saved index.
	for (auto it = restored.rbegin(); it != restored.rend(); ++it) {
		(*it)->InitTransientData();
	}
	ASSERT_EQ(level.m_cRTLights.Length(), count);
	for (uint32_t i = 0; i < count; ++i) {
		const light_t* was = originals[i];
		const light_t* now = level.m_cRTLights[i];
		// Shows that the slot holds the restored object, and stops the test before an empty slot
		// would be read through below.
		ASSERT_EQ(now, restored[i]) << i;
		EXPECT_STREQ(now->GetInfo()->ClassName(), was->GetInfo()->ClassName()) << i;
		EXPECT_EQ(now->m_index, i);
		EXPECT_EQ(now->m_type, was->m_type) << i;
		EXPECT_EQ(now->m_fRadius, was->m_fRadius) << i;
		EXPECT_EQ(now->m_vColor, was->m_vColor) << i;
		EXPECT_EQ(now->m_startMode, was->m_startMode) << i;
		EXPECT_EQ(now->m_fDelay, was->m_fDelay) << i;
		EXPECT_EQ(now->m_bOn, was->m_bOn) << i;
		EXPECT_EQ(now->m_lightState, was->m_lightState) << i;
		EXPECT_EQ(now->m_fTime, was->m_fTime) << i;
		EXPECT_EQ(now->m_fDelayTimer, was->m_fDelayTimer) << i;
		EXPECT_EQ(now->m_fFraction, was->m_fFraction) << i;
		EXPECT_EQ(now->m_kind, was->m_kind) << i;
		EXPECT_EQ(now->m_curColor, was->m_curColor) << i;
		EXPECT_EQ(now->m_fConeCos, was->m_fConeCos) << i;
		EXPECT_EQ(now->m_vCurDir, was->m_vCurDir) << i;
	}
	// The casts from here on rest on the class names compared in the loop above.
	const auto* fixed = static_cast<const zoxMorvaneFixedLight*>(level.m_cRTLights[0]);
	EXPECT_EQ(fixed->m_fOnTime, TICKS);
	EXPECT_EQ(fixed->m_onPulse, 1);
	const auto* pulsing = static_cast<const zoxMorvanePulsingLight*>(level.m_cRTLights[1]);
	EXPECT_EQ(pulsing->m_fCycle, static_cast<const zoxMorvanePulsingLight*>(originals[1])->m_fCycle);
	const auto* flickering = static_cast<const zoxMorvaneFlickeringLight*>(level.m_cRTLights[2]);
	// Times are saved in ticks, as the light holds them, so they must not be multiplied by the
	// tick rate again on loading.
	EXPECT_EQ(flickering->m_fMinOnTime, 0.5f * TICKS);
	EXPECT_EQ(flickering->m_fMinOffTime, 0.25f * TICKS);
	const auto* turned = static_cast<const zoxMorvaneSpotLight*>(level.m_cRTLights[3]);
	EXPECT_EQ(turned->m_fAngle, static_cast<const zoxMorvaneSpotLight*>(originals[3])->m_fAngle);
	// Makes the comparison before it count: an angle that was lost would read 0.
	EXPECT_NE(turned->m_fAngle, 0.0f);
	EXPECT_EQ(turned->m_fSpin, static_cast<const zoxMorvaneSpotLight*>(originals[3])->m_fSpin);
	// Not all alike, or the comparison above would prove little.
	EXPECT_NE(originals[0]->m_lightState, originals[3]->m_lightState);
}

}
