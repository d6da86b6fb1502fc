// Scenery objects: the scenery file's reader over files the level tool's
// writer makes, the record's form in a save, the level's loading with its
// warnings and slots, and the kinds at work on a one-room level: the door's
// states, hold, sounds, locks and cooldown, looping, one-off and multi-step
// animations, static scenery, pushing and the object to defend.
#include "game/framework/zoxMorvanePsychedelic.h"
#include "game/level/zoxMorvaneBGOFile.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/entities/zoxMorvaneTriggerEvents.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"

#include "core/zoxArchive.h"
#include "framework/zoxException.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "support/CollisionLevels.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/LevelLayout.h"
#include "support/NullRenderState.h"
#include "support/ScopedSetting.h"
#include "zoxBGOWriter.h"
#include "zoxCOBWriter.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using levelbuild::bgoFile;
using levelbuild::bgoRecord;
using levelbuild::cobModel;
using levelbuild::cobTrack;
using levelbuild::cobZone;
using door_t = zoxMorvaneBGObjectDoor;

// Game ticks in one second. Animation tracks and delays are stored in seconds and run in ticks, so
// the door's two seconds become 2 x 50.704227 = 101.41 ticks, and its hold of three seconds
// 152.11.
constexpr float TICKS = 50.704227f;
constexpr const char* BGO_PATH = "levels/l1/l1.bgo";

// The fields not set here keep the writer's defaults, so a test names just the values it is about.
bgoRecord Record(uint16_t kind, const char* cob = "door1.cob") {
	bgoRecord record;
	record.kind = kind;
	record.cob = cob;
	return record;
}

bgoFile File(std::vector<bgoRecord> records) {
	bgoFile file;
	file.records = std::move(records);
	return file;
}

// The path is handed in because the reader takes bytes, not a file: it appears at the head of each
// error text and gives the folder from which a record's model path is built.
bgoResult_e Read(const std::vector<uint8_t>& bytes, zoxArray<bgObjectInfo_t>& records, zoxStr& error) {
	return zoxMorvaneBGOFile::Read(bytes.data(), bytes.size(), BGO_PATH, records, error);
}

// Drops bytes from the end, as an interrupted write would. drop must not exceed the size: the
// subtraction is unsigned and would wrap to a huge length.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
	bytes.resize(bytes.size() - drop);
	return bytes;
}

// A written archive opened again for reading.
bool Reopen(zoxArchive& written, zoxArchive& reader) {
	unsigned char* data = nullptr;
	int size = 0;
	// The data is taken as raw bytes and opened through the same entry a loaded save would use, so
	// the tests cover the chunk layout and not just the values in memory.
	written.ToRawData(&data, &size);
	return zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader) == ARCHIVE_OK;
}

// The reader ---------------------------------------------------------------------------

TEST(zoxMorvaneBGOFileTest, RefusedAndEmptyFilesSayWhyAndKeepWhatTheyMust) {
	// Each of these files differs from a good one in a single respect, so that the expected result
	// can come from that check alone.
	bgoFile version2 = File({Record(0)});
	version2.version = 2;
	bgoFile magic = File({Record(0)});
	magic.magic[3] = 'E';
	bgoFile none = File({});
	bgoFile negative = File({Record(0)});
	negative.count = -1;
	bgoFile lying = File({Record(0)});
	// The header claims three records while the bytes hold one. The array keeps its old length of
	// 1 in this case, so the count is weighed against the bytes before any room is made for it.
	lying.count = 3;
	bgoRecord kind6 = Record(6, "six.cob");
	// The records column shows when the array is resized. With kind 6 first, reading stops at
	// record 0, yet the array holds 2: it takes the file's full count before the records are read
	// one by one.
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		bgoResult_e result;
		const char* error;
		// Records the array holds after the read (it held one before).
		uint32_t records;
	} cases[] = {
		{"version 2", levelbuild::WriteBGO(version2), BGO_INCOMPATIBLE, "levels/l1/l1.bgo: not version 3", 1},
		{"another magic", levelbuild::WriteBGO(magic), BGO_INCOMPATIBLE, "levels/l1/l1.bgo: not a scenery file", 1},
		{"count 0", levelbuild::WriteBGO(none), BGO_NO_RECORDS, "", 1},
		{"a negative count", levelbuild::WriteBGO(negative), BGO_NO_RECORDS, "", 1},
		{"kind 6 after a door", levelbuild::WriteBGO(File({Record(1), kind6})), BGO_INVALID_TYPE,
			"levels/l1/l1.bgo: BG Object #1 has invalid type (6)", 2},
		{"kind 6 first", levelbuild::WriteBGO(File({kind6, Record(1)})), BGO_INVALID_TYPE,
			"levels/l1/l1.bgo: BG Object #0 has invalid type (6)", 2},
		{"a door cut short", Cut(levelbuild::WriteBGO(File({Record(0), Record(1)})), 3), BGO_DAMAGED,
			"levels/l1/l1.bgo: record 1: door: the file ends early", 2},
		{"a name without its end", Cut(levelbuild::WriteBGO(File({Record(0, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop")})), 41),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 0: model name: the file ends inside the name", 1},
		{"a count the bytes cannot hold", levelbuild::WriteBGO(lying), BGO_DAMAGED,
			"levels/l1/l1.bgo: records: the file ends early", 1},
		{"the count cut", Cut(levelbuild::WriteBGO(none), 1), BGO_DAMAGED,
			"levels/l1/l1.bgo: record count: the file ends early", 1},
		// The object is placed, turned and animated by them (file axes: y is up).
		{"an origin that is not a number", levelbuild::WriteBGO(File({Record(0), Bent(Record(1), [](auto& r) { r.origin.z = kNaN; })})),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 1: origin (0, nan, 0) is not a finite position", 2},
		{"an origin far outside the world", levelbuild::WriteBGO(File({Bent(Record(0), [](auto& r) { r.origin.x = -1e30f; })})),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 0: origin (-1e+30, 0, 0) lies outside the world (beyond 40000 on an axis)",
			1},
		{"an infinite forward", levelbuild::WriteBGO(File({Bent(Record(1), [](auto& r) { r.forward.x = kInfinity; })})),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 0: forward (inf, 1, 0) is not a direction (finite, within 40000 on an axis)",
			1},
		{"an up that is not a number", levelbuild::WriteBGO(File({Bent(Record(0), [](auto& r) { r.up.y = kNaN; })})),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 0: up (0, 0, nan) is not a direction (finite, within 40000 on an axis)", 1},
		{"a loop's delay that is not a number", levelbuild::WriteBGO(File({Bent(Record(2, "fan.cob"), [](auto& r) { r.delay = kNaN; })})),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 0: delay nan is not a time (-86400 to 86400 seconds)", 1},
		{"a negative step damage", levelbuild::WriteBGO(File({Bent(Record(3, "lift.cob"), [](auto& r) { r.stepSpeed = -1; })})),
			BGO_DAMAGED, "levels/l1/l1.bgo: record 0: step damage -1 is outside 0 to 1e+06", 1},
	};
	for (const auto& c : cases) {
		zoxArray<bgObjectInfo_t> records;
		// The marker 42 tells an untouched array from one that was emptied and filled again with a
		// single record.
		records.Add(bgObjectInfo_t()).index = 42;
		zoxStr error;
		// The result is compared before the text, since callers branch on it: no records is a
		// result of its own with an empty error, not a kind of damage.
		EXPECT_EQ(Read(c.bytes, records, error), c.result) << c.name;
		EXPECT_STREQ(error.c_str(), c.error) << c.name;
		ASSERT_EQ(records.Length(), c.records) << c.name;
		// For these two results the caller's old records must survive. The other failures may come
		// after the array was resized, so nothing is claimed here about its old contents.
		if (c.result == BGO_NO_RECORDS || c.result == BGO_INCOMPATIBLE) {
			EXPECT_EQ(records[0].index, 42) << c.name << ": the old records stay";
		}
	}
	zoxArray<bgObjectInfo_t> records;
	zoxStr error;
	// A second read of the same bad file, this time to look into the array: a failure at record 1
	// does not undo record 0.
	ASSERT_EQ(Read(levelbuild::WriteBGO(File({Record(1), kind6})), records, error), BGO_INVALID_TYPE);
	EXPECT_EQ(records[0].type, 1) << "the door before the bad kind stays read";
	EXPECT_EQ(records[0].fileName, zoxStr("levels/l1/bgobjects/door1.cob"));
}

// Writes one record of each kind with distinct values, then checks the fields a kind owns and also
// that the fields it does not own stay at their defaults. A reader that took one field too many
// would shift all that follows it in the file.
TEST(zoxMorvaneBGOFileTest, EachKindReadsItsOwnPartIntoTheRecord) {
	bgoRecord door = Record(1, "door1.cob");
	door.group = 3;
	door.origin = {1, 2, 3};
	door.forward = {0, 0, 1};
	door.up = {0, 1, 0};
	door.mods[0] = 7;
	// Stored unsigned, read as a signed 16-bit value: 0xFFFF comes back as -1, the index that
	// names no mod.
	door.mods[1] = 0xFFFF;
	door.mods[2] = 9;
	door.mods[3] = 10;
	door.mods[4] = 11;  // not the door's
	door.keyIndex = 12;
	door.activateFlags = 5;
	// Any value but 0 counts as locked, so 2 must read as true and not be compared with 1. The 3
	// in explodeAtEnd further down checks the same for that flag.
	door.locked = 2;
	door.doorSound = 4;
	// A loop owns mod slots 2 to 4, so slots 0 and 1 are expected as 0 in the table, not as the -1
	// the writer puts in a slot left unset.
	bgoRecord loop = Record(2, "fan.cob");
	loop.mods[2] = 1;
	loop.mods[3] = 2;
	loop.mods[4] = 3;
	loop.startMode = 1;
	loop.delay = 1.5f;
	bgoRecord steps = Record(3, "crane.cob");
	steps.mods[4] = 6;
	steps.explodeAtEnd = 1;
	steps.activateFlags = 2;
	steps.numSteps = 4;
	steps.stepSpeed = 10.0f;
	// A one-off animation shares the loop's mods, start mode and delay; copying the loop leaves
	// the explode flag as the one addition to check.
	bgoRecord once = loop;
	once.kind = 4;
	once.cob = "blast.cob";
	once.explodeAtEnd = 3;
	// The order here is the order in the file, and a record's place in it becomes its index. The
	// table of expected values below must keep the same order.
	const std::vector<bgoRecord> written = {Record(0, "rock.cob"), door, loop, steps, once, Record(5, "seq.cob")};
	zoxArray<bgObjectInfo_t> records;
	zoxStr error;
	ASSERT_EQ(Read(levelbuild::WriteBGO(File(written)), records, error), BGO_OK) << error.c_str();
	// An assert and not an expect: the loop below indexes six records without looking at the
	// length again.
	ASSERT_EQ(records.Length(), 6u);
	// Expected values by record. Static scenery ends with -1 in all five slots and the sequences
	// kind with 0, although neither sets a mod here.
	const struct {
		const char* name;
		uint16_t type;
		int16_t mods[5];
		int32_t keyIndex;
		uint16_t activateFlags;
		bool locked;
		bool explodeAtEnd;
		int32_t startMode;
		float delay;
		uint16_t numSteps;
		float stepSpeed;
		uint16_t doorSound;
	} cases[] = {
		{"rock.cob", 0, {-1, -1, -1, -1, -1}, 0, 0, false, false, 0, 0, 0, 0, 0},
		{"door1.cob", 1, {7, -1, 9, 10, 0}, 12, 5, true, false, 0, 0, 0, 0, 4},
		{"fan.cob", 2, {0, 0, 1, 2, 3}, 0, 0, false, false, 1, 1.5f, 0, 0, 0},
		{"crane.cob", 3, {0, 0, -1, -1, 6}, 0, 2, false, true, 0, 0, 4, 10.0f, 0},
		{"blast.cob", 4, {0, 0, 1, 2, 3}, 0, 0, false, true, 1, 1.5f, 0, 0, 0},
		{"seq.cob", 5, {0, 0, 0, 0, 0}, 0, 0, false, false, 0, 0, 0, 0, 0},
	};
	for (uint32_t i = 0; i < 6; ++i) {
		const auto& c = cases[i];
		const bgObjectInfo_t& info = records[i];
		// The file stores the bare name; the reader puts the level's folder and bgobjects/ in
		// front of it.
		EXPECT_EQ(info.fileName, zoxStr::Format("levels/l1/bgobjects/%s", c.name)) << c.name;
		EXPECT_EQ(info.levelPath, zoxStr("levels/l1/")) << c.name;
		EXPECT_EQ(info.index, static_cast<int32_t>(i)) << c.name;
		EXPECT_EQ(info.type, c.type) << c.name;
		for (int slot = 0; slot < 5; ++slot) {
			EXPECT_EQ(info.triggerMods[slot], c.mods[slot]) << c.name << " mod " << slot;
		}
		EXPECT_EQ(info.keyIndex, c.keyIndex) << c.name;
		EXPECT_EQ(info.activateFlags, c.activateFlags) << c.name;
		EXPECT_EQ(info.locked, c.locked) << c.name;
		EXPECT_EQ(info.explodeAtEnd, c.explodeAtEnd) << c.name;
		EXPECT_EQ(info.startMode, c.startMode) << c.name;
		EXPECT_EQ(info.delay, c.delay) << c.name << ": seconds, as stored";
		EXPECT_EQ(info.numSteps, c.numSteps) << c.name;
		EXPECT_EQ(info.stepSpeed, c.stepSpeed) << c.name;
		EXPECT_EQ(info.doorSound, c.doorSound) << c.name;
	}
	EXPECT_EQ(records[1].group, 3);
	// The file's y and z change places on reading: (1, 2, 3) becomes (1, 3, 2). The forward and up
	// vectors below go through the same swap, so a file forward of (0, 0, 1) becomes the engine's
	// (0, 1, 0).
	EXPECT_EQ(records[1].origin, zoxVec3(1, 3, 2)) << "the file's y is up";
	EXPECT_EQ(records[1].forward, zoxVec3(0, 1, 0));
	EXPECT_EQ(records[1].up, zoxVec3(0, 0, 1));
}

// The loader turns a record's kind into a class through this registry, so each entry's own m_type
// must equal the index it is found under, and each class must derive directly from the common
// scenery class.
TEST(zoxMorvaneBGOFileTest, TheRegistryHoldsOneReaderAndClassPerKind) {
	const char* const classes[] = {"zoxMorvaneBGObjectStatic", "zoxMorvaneBGObjectDoor", "zoxMorvaneBGObjectAnimLoop",
		"zoxMorvaneBGObjectAnimMultiStep", "zoxMorvaneBGObjectAnimOneOff", "zoxMorvaneBGObjectSequences"};
	for (int kind = 0; kind < 6; ++kind) {
		zoxMorvaneBGObjectTypeBase* type = zoxMorvaneGame::GetBGObjectType(kind);
		ASSERT_NE(type, nullptr) << kind;
		EXPECT_EQ(type->m_type, kind);
		EXPECT_STREQ(type->m_pClassInfo->ClassName(), classes[kind]);
		EXPECT_STREQ(type->m_pClassInfo->Parent()->ClassName(), "zoxMorvaneBGObject") << classes[kind];
	}
	// The kinds run from 0 to 5. One below and one above must give null rather than reach outside
	// the table.
	EXPECT_EQ(zoxMorvaneGame::GetBGObjectType(-1), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetBGObjectType(6), nullptr);
}

TEST(zoxMorvaneBGOFileTest, TheRecordComesBackFromASave) {
	bgObjectInfo_t info;
	info.fileName = "levels/l1/bgobjects/door1.cob";
	info.levelPath = "levels/l1/";
	info.type = 1;
	// Five different values, so that two slots swapped in the save would show. The -1 checks that
	// the sign survives.
	const int16_t mods[5] = {4, -1, 2, 3, 1};
	std::memcpy(info.triggerMods, mods, sizeof(mods));
	info.keyIndex = 17;
	info.activateFlags = 9;
	info.locked = true;
	info.explodeAtEnd = true;
	info.startMode = 2;
	info.delay = 0.25f;
	info.group = 6;
	// Three different components, which catches an axis swap: unlike the level file, a save keeps
	// the engine's axes.
	info.origin = zoxVec3(1, 2, 3);
	info.forward = zoxVec3(0, 1, 0);
	info.up = zoxVec3(0, 0, 1);
	info.numSteps = 4;
	info.stepSpeed = 10.0f;
	info.doorSound = 8;
	info.index = 5;
	zoxArchive archive;
	archive.Init();
	archive <<= info;
	zoxArchive reader;
	ASSERT_TRUE(Reopen(archive, reader));
	bgObjectInfo_t back;
	// The reading operator reports success, which the caller has to test. Here the one chunk in
	// the archive is used up by this call.
	ASSERT_TRUE(back >>= reader);
	EXPECT_EQ(back.fileName, info.fileName);
	EXPECT_EQ(back.levelPath, info.levelPath);
	EXPECT_EQ(std::memcmp(back.triggerMods, mods, sizeof(mods)), 0);
	EXPECT_EQ(back.keyIndex, 17);
	EXPECT_EQ(back.activateFlags, 9);
	EXPECT_TRUE(back.locked);
	EXPECT_TRUE(back.explodeAtEnd);
	EXPECT_EQ(back.startMode, 2);
	EXPECT_EQ(back.delay, 0.25f);
	EXPECT_EQ(back.group, 6);
	EXPECT_EQ(back.origin, info.origin);
	EXPECT_EQ(back.up, info.up);
	EXPECT_EQ(back.numSteps, 4);
	EXPECT_EQ(back.stepSpeed, 10.0f);
	EXPECT_EQ(back.doorSound, 8);
	EXPECT_EQ(back.index, 5);
	// Reading once more from the exhausted archive has to fail by return value, neither throwing
	// nor filling the record with leftovers.
	bgObjectInfo_t missing;
	EXPECT_FALSE(missing >>= reader) << "no further chunk";
}

// Objects on a one-room level ------------------------------------------------------------

class FakeBuffer final : public zoxRHIBuffer {
public:
	FakeBuffer(const void* data, unsigned int count, unsigned int size) : bytes(count * size) {
		// Without initial data the vector's zeros stand as the contents, as for a buffer that is
		// filled later through Map.
		if (data) {
			std::memcpy(bytes.data(), data, bytes.size());
		}
	}
	// The offset and size are ignored and the start of the memory is returned, whatever part was
	// asked for. Nothing tracks the mapping, hence UnMap does nothing and IsMapped answers false.
	void* Map(rBufferAccessType_t, bool, unsigned int, unsigned int) override { return bytes.data(); }
	void UnMap() override {}
	bool IsMapped() const override { return false; }
	std::vector<unsigned char> bytes;
};

// Buffers in memory, so that models load (and have bounds) without a device.
class BufferState final : public NullRenderState {
public:
	// The state keeps no pointer to the buffer it hands out; it belongs to whoever asked for it.
	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride, rBufferUsage_t) override {
		return new FakeBuffer(data, count, stride);
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int size, rBufferUsage_t) override {
		return new FakeBuffer(data, count, size);
	}
};

// A slab of half width w (x and y) and half height h (z) about the model's
// origin: its top and bottom faces (file axes: y up).
levelbuild::mxModel Slab(float w, float h) {
	levelbuild::mxModel model;
	// The name must match the texture that SetUp writes into the level's textures folder.
	model.textures = {"door.png"};
	levelbuild::mxList list;
	levelbuild::mxSection section;
	// Two horizontal panels, at -h and h, are enough: the bounds span them, and collision uses the
	// zones of the animated model, not these faces.
	levelbuild::AddPanel(list, section, -w, -w, -h, 2.0f * w, {200, 180, 40, 255});
	levelbuild::AddPanel(list, section, -w, -w, h, 2.0f * w, {200, 180, 40, 255});
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	return model;
}

// A move by up units along the file's y, which is the engine's z, over duration seconds from
// start. Two such tracks one after the other add up, so +256 followed by -256 ends where it began.
cobTrack Translate(float start, float duration, float up) {
	cobTrack track;
	track.type = 0;
	track.start = start;
	track.duration = duration;
	track.offset = {0.0f, up, 0.0f};
	return track;
}

// Marks the door's open point: the start of this track, in ticks, is what the tests read back as
// m_fMidTime.
cobTrack MidPoint(float start) {
	cobTrack track;
	track.type = 3;
	track.property = 0;
	track.value = 1;
	track.start = start;
	track.duration = 0.1f;
	return track;
}

// A box zone with its six sides (file axes: y up).
cobZone Box(levelbuild::mxvVec3 centre, levelbuild::mxvVec3 half, uint16_t flag = 0) {
	cobZone box;
	// Type 1 is the box. It carries both the centre with half sizes and the six planes, and the
	// two must describe the same volume.
	box.type = 1;
	box.flag = flag;
	box.centre = centre;
	box.halfSize = half;
	// Each row is an outward normal and a distance d, with n.p + d = 0 on the face and a negative
	// value inside. With centre 0 and half size 100 the first row is (1, 0, 0, -100): the point x
	// = 100 gives 0, the centre gives -100.
	const float planes[6][4] = {{1, 0, 0, -(centre.x + half.x)}, {-1, 0, 0, centre.x - half.x},
		{0, 1, 0, -(centre.y + half.y)}, {0, -1, 0, centre.y - half.y}, {0, 0, 1, -(centre.z + half.z)},
		{0, 0, -1, centre.z - half.z}};
	for (const auto& plane : planes) {
		levelbuild::cobSide side;
		std::memcpy(side.plane, plane, sizeof(side.plane));
		box.sides.push_back(side);
	}
	return box;
}

// A door that rises 256 in its first second and comes down in its second;
// the open point at 1 s. With a box zone of half size zone (file axes).
cobModel DoorModel(float zone = 0.0f, uint16_t flag = 0) {
	cobModel model;
	model.models = {"slab.mx"};
	model.root.model = 0;
	// The three tracks share the time axis: up from 0 to 1 s, the mark at 1 s, down from 1 to 2 s.
	// A tick of the rise moves 256 / 50.7 = 5.05 units, the figure behind the gaps of 2 units in
	// the pushing tests.
	model.root.tracks = {Translate(0, 1, 256), MidPoint(1), Translate(1, 1, -256)};
	// With size 0 the door has no zone, so it pushes nothing and stops no ray. Tests of states and
	// sounds use that form to keep collisions out of the way.
	if (zone > 0.0f) {
		model.root.zones = {Box({0, 0, 0}, {zone, zone, zone}, flag)};
	}
	return model;
}

// An animation of the given length in seconds (0: none at all).
cobModel Animated(float seconds) {
	cobModel model;
	model.models = {"slab.mx"};
	model.root.model = 0;
	// A model without tracks has an end time of 0, the case in which a loop must not try to wrap
	// its time.
	if (seconds > 0.0f) {
		model.root.tracks = {Translate(0, seconds, 64)};
	}
	return model;
}

// A door that records the sounds it is asked to play and stop.
class RecordingDoor final : public zoxMorvaneBGObjectDoor {
public:
	// Nothing is played: the name goes into the list and 0 is returned as the handle.
	uint32_t PlaySFX(const zoxStr& name, bool, float) override {
		sounds.push_back(name.c_str());
		return 0;
	}
	// The handle with all bits set asks for every sound of the object to stop; any other value is
	// recorded as a single stop, so a change from one to the other shows in the lists.
	void StopSFX(uint32_t handle) override { sounds.push_back(handle == 0xFFFFFFFFu ? "stop all" : "stop one"); }
	std::vector<std::string> sounds;
};

// Sets up one room, the files of a slab and a plain door, five countable trigger mods, a door
// sound set and two instigators. Tests call Spawn to get an object, drive it with Tick or
// ChangeState, then look at its state, its sounds and ModCount. TearDown removes what Spawn made
// before the level is let go.
class BGObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Kept so that TearDown can put it back: the render state is global to the process, and
		// later tests would otherwise use a destroyed member of this fixture.
		m_pPreviousState = zoxRHI::cState;
		zoxRHI::cState = &state;
		CollisionLevels::layout_s rooms;
		rooms.rooms.push_back({zoxBound(-2000, -2000, -1000, 2000, 2000, 1000), {}});
		// Build returns an error text, and an empty one means success; comparing with "" prints
		// the reason when it fails.
		ASSERT_EQ(CollisionLevels::Build(level, rooms), "");
		// The game is given the address of a member of this fixture, so TearDown has to take it
		// back with Release before the member is destroyed.
		zoxMorvaneGame::GetLevel().Reset(&level);
		ASSERT_TRUE(harness.WriteTexture("levels/l1/textures/door.png", 8, 8, 200, 180, 40));
		ASSERT_TRUE(harness.WriteFile("levels/l1/models/slab.mx", levelbuild::WriteMX(Slab(60, 24))));
		ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/door1.cob", levelbuild::WriteCOB(DoorModel())));
		// One mod per slot, each adding 1 to its own variable.
		level.m_cTriggerMgr.m_triggerVars.Init(5);
		// The variables are sized before the mods because each mod keeps the address of its
		// variable; resizing them afterwards would leave those pointers behind.
		level.m_cTriggerMgr.m_triggerMods.Init(5);
		for (uint32_t i = 0; i < 5; ++i) {
			zoxMorvaneTriggerMgr::triggermod_t& mod = level.m_cTriggerMgr.m_triggerMods[i];
			mod.op = zoxMorvaneTriggerMgr::TRIGGEROP_ADD;
			mod.value = 1;
			mod.var = &level.m_cTriggerMgr.m_triggerVars[i];
			mod.index = static_cast<int32_t>(i);
		}
		// The sound table is global, so it is cleared first, and again in TearDown. Set number 2
		// is the one that Spawn gives to each record.
		g_cDoorSfxInfo.Clear();
		doorSfxType_s& sounds = g_cDoorSfxInfo.m_doors.FindAdd(2);
		for (int32_t phase = 0; phase < doorSfxType_s::PHASES; ++phase) {
			// Each phase is given its own key as the sound's name, so a recorded sound list reads
			// as a list of phases.
			sounds.phases[phase] = doorSfxType_s::phaseKeys[phase];
		}
		bike = new zoxPuppet();
		// The owner makes this puppet the player's: keys are looked up in this player's pickup
		// counters.
		bike->m_pOwner = game.GetPlayer(0);
		// Room for types 0 to 7, since the lock tests write the counter of type 3. TearDown sets
		// the size back to 0 because the player outlives the test.
		game.GetPlayer(0)->ResizePickupCounters(8);
		// An instigator without a player behind it, for the flags that concern other objects and
		// for locks, which it cannot open.
		other = new zoxMorvaneObject();
	}
	void TearDown() override {
		bike = nullptr;
		other = nullptr;
		game.GetPlayer(0)->ResizePickupCounters(0);
		// Tests that remove their doors themselves leave the pointers in this list, so an object
		// may get its second Remove here. That holds as long as no update of the game's objects
		// has run in between.
		for (zoxMorvaneBGObject* object : made) {
			object->Remove();
		}
		game.RemoveAllGameObjects();
		// Objects removed above stay in the game's list until this update. It runs while the level
		// is still in place, since they are linked into the level's group.
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
		g_cDoorSfxInfo.Clear();
		// Put back after the objects are gone, because their models hold buffers made by the state
		// of this fixture.
		zoxRHI::cState = m_pPreviousState;
	}

	// Places a record of the kind (door: sounds 2, mods 0..3, the bike's
	// touch) and spawns an object of T for it, at origin (engine axes).
	template <typename T>
	T* Spawn(uint16_t kind, const char* cob = "door1.cob", zoxVec3 origin = zoxVec3(),
		const std::function<void(bgObjectInfo_t&)>& setup = {}) {
		// Each record is held by its own pointer, so its address stays the same while the list
		// grows. The spawned objects keep that address in m_pBGOInfo and read it for as long as
		// they live.
		bgObjectInfo_t& info = infos.emplace_back(std::make_unique<bgObjectInfo_t>()).operator*();
		info.fileName = zoxStr::Format("levels/l1/bgobjects/%s", cob);
		info.levelPath = "levels/l1/";
		info.type = kind;
		// Slot n names mod n, which adds 1 to variable n. ModCount(n) is therefore the number of
		// times slot n has fired, by whichever object.
		for (int16_t slot = 0; slot < 5; ++slot) {
			info.triggerMods[slot] = slot;
		}
		// -1 stands for no key type: a locked door with it cannot be opened by any pickup.
		info.keyIndex = -1;
		info.activateFlags = 1;
		info.doorSound = 2;
		info.origin = origin;
		info.forward = zoxVec3(0, 1, 0);
		info.up = zoxVec3(0, 0, 1);
		// The caller's changes come after the defaults and before Spawn, which reads the record
		// for the model, the place and the start mode.
		if (setup) {
			setup(info);
		}
		T* object = new T();
		// Must be set before Spawn, which takes everything it needs from this record.
		object->m_pBGOInfo = &info;
		object->Spawn();
		Loaded(object);
		made.push_back(object);
		return object;
	}
	// The models as the main thread loads them, and the bounds they give.
	static void Loaded(zoxMorvaneBGObject* object) {
		for (uint32_t m = 0; m < object->m_cCOB.m_models.Length(); ++m) {
			object->m_cCOB.m_models[m]->OnRHIInit();
		}
		object->UpdateBoundingBox();
		object->LinkGroup();
	}
	// The mods' variables count up over a whole test. A test that fires a slot more than once
	// takes the difference from an earlier value.
	int32_t ModCount(int32_t slot) { return level.m_cTriggerMgr.m_triggerVars[static_cast<uint32_t>(slot)].value; }

	BufferState state;
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	// The cast is unchecked, and the member is bound while the fixture is constructed, so the
	// local game must exist by then.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneLevel level;
	std::vector<std::unique_ptr<bgObjectInfo_t>> infos;
	// Plain pointers that hold no reference; they serve to remove the objects in TearDown.
	std::vector<zoxMorvaneBGObject*> made;
	zoxRefCountPtr<zoxPuppet> bike;
	zoxRefCountPtr<zoxMorvaneObject> other;

private:
	zoxRHIState* m_pPreviousState = nullptr;
};

// The length of the half extents, which is the radius of the sphere around the bounds' centre.
// Half extents of 40, 40 and 20 give sqrt(1600 + 1600 + 400) = 60.
float FastRadius(const zoxBound& bounds) {
	const zoxVec3 extent = bounds.Extent();
	return std::sqrt(extent.Dot(extent));
}

// Finds the text as a part of any recorded line, so a test can look for a prefix such as a
// record's number without fixing the whole message.
bool Printed(const ConsolePrintRecorder& printed, const std::string& text) {
	for (const auto& line : printed.lines()) {
		if (line.text.find(text) != std::string::npos) {
			return true;
		}
	}
	return false;
}

TEST_F(BGObjectTest, TheLevelMakesOneObjectPerRecordInItsSlotOrRefusesTheFile) {
	// A well-formed file but for its version, so that the refusal has a single cause.
	bgoFile version2 = File({Record(1)});
	version2.version = 2;
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;  // empty: no file
		bool loaded;
		const char* warning;
		std::vector<const char*> classes;
	} cases[] = {
		{"no file", {}, true, "", {}},
		{"version 2", levelbuild::WriteBGO(version2), false,
			"zoxMorvaneLevel::LoadBGObjects - Incompatible BGO file levels/l1/l1.bgo", {}},
		{"count 0", levelbuild::WriteBGO(File({})), true, "", {}},
		{"kind 6 second", levelbuild::WriteBGO(File({Record(1), Record(6)})), false,
			"zoxMorvaneLevel::LoadBGObjects - levels/l1/l1.bgo: BG Object #1 has invalid type (6)", {}},
		// Its object would belong to no group.
		{"a group the level lacks", levelbuild::WriteBGO(File({Record(1), Bent(Record(0), [](auto& r) { r.group = 99; })})),
			false, "zoxMorvaneLevel::LoadBGObjects - levels/l1/l1.bgo: record 1: group 99 is not one of the level's 1 groups",
			{}},
		{"a cut file", Cut(levelbuild::WriteBGO(File({Record(1)})), 2), false,
			"zoxMorvaneLevel::LoadBGObjects - levels/l1/l1.bgo: record 0: door: the file ends early", {}},
		{"a door and a static", levelbuild::WriteBGO(File({Record(1), Record(0)})), true, "",
			{"zoxMorvaneBGObjectDoor", "zoxMorvaneBGObjectStatic"}},
	};
	for (const auto& c : cases) {
		// The fixture's room, which the records' objects stand in.
		zoxMorvaneLevel fresh;
		LevelLayout::Build(fresh, {zoxBound(-2000, -2000, -1000, 2000, 2000, 1000)});
		// The fixture's level is let go first. It is a member and must not be given up for
		// deletion when the fresh one takes its place.
		zoxMorvaneGame::GetLevel().Release();
		zoxMorvaneGame::GetLevel().Reset(&fresh);
		if (!c.bytes.empty()) {
			ASSERT_TRUE(harness.WriteFile(BGO_PATH, c.bytes));
		}
		printed.clear();
		// The case without bytes asks for a path that no case writes, so the outcome does not
		// depend on which files earlier cases left behind.
		EXPECT_EQ(fresh.LoadBGObjects(zoxStr(c.bytes.empty() ? "levels/l1/none.bgo" : BGO_PATH)), c.loaded) << c.name;
		// Without an expected warning the search is for the loader's own name, which makes silence
		// part of the check: a file that loads must not print from LoadBGObjects.
		EXPECT_EQ(*c.warning != 0, Printed(printed, *c.warning ? c.warning : "LoadBGObjects"))
			<< c.name << ": " << c.warning;
		// A refused file is expected to leave no slots at all, even when its first record was
		// good, as in the case of kind 6 in second place.
		ASSERT_EQ(fresh.m_pBGObjectActors.Length(), c.classes.size()) << c.name;
		for (uint32_t i = 0; i < c.classes.size(); ++i) {
			zoxMorvaneBGObject* object = fresh.m_pBGObjectActors[i];
			ASSERT_NE(object, nullptr) << c.name;
			EXPECT_STREQ(object->ClassName(), c.classes[i]) << c.name;
			// The object points into the level's array of records and does not keep a copy, so
			// that array must not be resized while its objects live.
			EXPECT_EQ(object->m_pBGOInfo, &fresh.m_bgObjectInfos[i]) << c.name;
			EXPECT_EQ(object->m_index, static_cast<int32_t>(i)) << c.name;
			EXPECT_EQ(object->m_cCOB.m_fileName, zoxStr("levels/l1/bgobjects/door1.cob")) << c.name;
			EXPECT_EQ(object->m_cCOB.m_modelPath, zoxStr("levels/l1/models/")) << c.name;
			ASSERT_EQ(object->m_cCOB.m_models.Length(), 1u) << c.name;
			EXPECT_EQ(object->m_cCOB.m_models[0]->m_fileName, zoxStr("levels/l1/models/slab.mx")) << c.name;
			EXPECT_TRUE(object->m_cCOB.m_models[0]->m_renderFlags & zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING);
			EXPECT_TRUE(object->NeedsSceneProcessing());
			// The objects point into the records of this loop's level, so they are removed and the
			// game updated before that level goes out of scope.
			object->Remove();
		}
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
	}
	// The fixture's level is put back, since TearDown lets go of whatever level the game holds.
	zoxMorvaneGame::GetLevel().Reset(&level);
}

// Two checks are at work. NaN, infinity and 1e30 are no usable positions at all, while 2100 is
// well within the 40000 the reader allows and fails for the rooms: 2100 is past 2000 + 25, and
// 2020 is not.
TEST_F(BGObjectTest, AFilePlacingAnObjectOutsideEveryRoomIsRefusedNamingTheRecord) {
	// The one room spans -2000 to 2000 along x; its box test allows 25 more.
	constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
	constexpr float INFINITE = std::numeric_limits<float>::infinity();
	const struct {
		const char* name;
		levelbuild::mxvVec3 origin;  // file axes: y up
		const char* warning;         // empty: the file loads
	} cases[] = {
		{"at the room's edge", {2020.0f, 0.0f, 0.0f}, ""},
		{"at NaN", {NOT_A_NUMBER, 0.0f, 0.0f}, "levels/l1/l1.bgo: record 1:"},
		{"at infinity", {0.0f, -INFINITE, 0.0f}, "levels/l1/l1.bgo: record 1:"},
		{"at 1e30", {0.0f, 0.0f, 1e30f}, "levels/l1/l1.bgo: record 1:"},
		{"beside the room", {2100.0f, 0.0f, 0.0f},
			"zoxMorvaneLevel::LoadBGObjects - levels/l1/l1.bgo: record 1: origin (2100, 0, 0) lies outside every "
			"room\n"},
	};
	// Counts the scenery in the game's own list, where a half-loaded object would remain even if
	// the level's slots were empty. The list is a ring around a head without an object, so the
	// walk ends on coming back to the head.
	const auto sceneryObjects = [this] {
		size_t count = 0;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			count += node->Owner()->InstanceOf(zoxMorvaneBGObject::info) ? 1 : 0;
		}
		return count;
	};
	for (const auto& c : cases) {
		bgoRecord placed = Record(0);
		placed.origin = c.origin;
		// Record 0 is good and stands at the origin. The misplaced one comes second, so the number
		// in the warning is checked, and also that the good record before it makes no object.
		ASSERT_TRUE(harness.WriteFile(BGO_PATH, levelbuild::WriteBGO(File({Record(1), placed}))));
		// This test loads into the same level again and again; slots left from the case before
		// would be counted in the lengths below.
		level.m_pBGObjectActors.Empty();
		printed.clear();
		const bool loads = *c.warning == 0;
		EXPECT_EQ(level.LoadBGObjects(zoxStr(BGO_PATH)), loads) << c.name;
		EXPECT_EQ(Printed(printed, "LoadBGObjects"), !loads) << c.name;
		EXPECT_TRUE(loads || Printed(printed, c.warning)) << c.name << ": " << c.warning;
		EXPECT_EQ(level.m_pBGObjectActors.Length(), loads ? 2u : 0u) << c.name;
		EXPECT_EQ(sceneryObjects(), loads ? 2u : 0u) << c.name << ": a refused file makes no object";
		for (zoxMorvaneBGObject* object : level.m_pBGObjectActors) {
			object->Remove();
		}
		// Carries out the removals, so that the next case's count of scenery starts from none.
		game.UpdateGameObjects();
	}
}

TEST_F(BGObjectTest, AFileWithoutRecordsLeavesTheLevelsRecordsAsTheyWere) {
	// A record with a marker, standing for what the level held before the load.
	level.m_bgObjectInfos.Add(bgObjectInfo_t()).index = 9;
	ASSERT_TRUE(harness.WriteFile(BGO_PATH, levelbuild::WriteBGO(File({}))));
	// A file with no records is a success and not a refusal, and it has to be recognised before
	// the level's array is touched.
	EXPECT_TRUE(level.LoadBGObjects(zoxStr(BGO_PATH)));
	ASSERT_EQ(level.m_bgObjectInfos.Length(), 1u);
	EXPECT_EQ(level.m_bgObjectInfos[0].index, 9);
}

TEST_F(BGObjectTest, ASpawnedObjectStandsWhereItsRecordSaysWithItsModelsBounds) {
	door_t* door = Spawn<door_t>(1, "door1.cob", zoxVec3(100, 200, 300));
	EXPECT_EQ(door->m_vOrigin, zoxVec3(100, 200, 300));
	EXPECT_EQ(door->m_fHull, 0.0f);
	EXPECT_EQ(door->m_fAutoLevelRate, 0.0f) << "scenery does not level itself";
	EXPECT_EQ(door->m_cCOB.m_pOwner.Get(), door) << "the model's owner is the object";
	EXPECT_EQ(door->GetRefCount(), 1) << "a reference to itself through its model";
	// The slab: 120 x 32 x 48 about the origin (the file's y is up).
	EXPECT_NEAR(door->m_bounds.m_vMin.x, 40.0f, 0.01f);
	// The origin's 300 plus the slab's half height of 24; on the other side 100 - 60 = 40 along x.
	// The bounds are in world space, not around the model's origin.
	EXPECT_NEAR(door->m_bounds.m_vMax.z, 324.0f, 0.01f);
	EXPECT_EQ(door->m_iGroupNumbers[0], 0) << "linked into its group";
	// After Remove the object can still be read: it leaves the game at the next update, which
	// TearDown runs.
	door->Remove();
	EXPECT_EQ(door->GetRefCount(), 0) << "Remove breaks the reference";
	EXPECT_EQ(door->m_cCOB.m_models.Length(), 0u);
}

// The door ----------------------------------------------------------------------------------

// Ticks until the state changes (at most limit); the ticks taken.
int TicksUntilStateChanges(zoxMorvaneBGObjectDoor* door, int limit) {
	const int32_t state = door->m_doorState;
	for (int t = 1; t <= limit; ++t) {
		door->Tick();
		if (door->m_doorState != state) {
			return t;
		}
	}
	// No expected tick count is negative, so running into the limit shows as a failed comparison
	// instead of a hang.
	return -1;
}

// Follows a whole cycle by tick counts: 51 ticks to pass the open point at 50.70, 152 ticks of
// hold, then 51 or so to the end at 101.41. The part of a tick by which one phase overruns is
// taken into the next, so the phases add up without drift.
TEST_F(BGObjectTest, ADoorOpenedByAnEventIsSilentUntilItsOpenPointHoldsThreeSecondsAndClosesWithItsSounds) {
	RecordingDoor* door = Spawn<RecordingDoor>(1);
	const float open = door->m_cCOB.m_fMidTime;
	const float end = door->m_cCOB.m_fTotalTime;
	ASSERT_NEAR(open, TICKS, 0.01f);
	ASSERT_NEAR(end, 2.0f * TICKS, 0.01f);
	// Drops whatever the door asked for while it was spawned.
	door->sounds.clear();
	door->OpenDoor();
	EXPECT_EQ(door->m_doorState, door_t::DOOR_OPENING);
	EXPECT_EQ(door->m_fCooldown, 0.0f) << "events set no cooldown";

	// One tick of animation per game tick: open once the time passes the open point.
	const int opening = static_cast<int>(std::floor(open)) + 1;
	EXPECT_EQ(TicksUntilStateChanges(door, 400), opening);
	EXPECT_EQ(door->m_doorState, door_t::DOOR_OPEN);
	EXPECT_EQ(door->sounds, (std::vector<std::string>{"stop all", "startOpen", "open"})) << "nothing before";
	// The time is set back from 51 to exactly the open point, so the door stands fully open during
	// the hold.
	EXPECT_EQ(door->m_fTime, open);
	EXPECT_EQ(ModCount(0), 1) << "the opened mod";

	// The hold: three seconds less what the opening ran past the open point.
	const float hold = 152.11269f - (static_cast<float>(opening) - open);
	door->sounds.clear();
	EXPECT_EQ(TicksUntilStateChanges(door, 400), static_cast<int>(std::floor(hold)) + 1);
	EXPECT_EQ(door->m_doorState, door_t::DOOR_CLOSING);
	EXPECT_EQ(door->sounds, (std::vector<std::string>{"stop all", "startClosing", "closing"}));
	EXPECT_GT(door->m_fTime, open) << "the overshoot carries on";

	// Counted from the door's own time rather than from the open point, because that time already
	// contains what the hold overran.
	const int closing = static_cast<int>(std::floor(end - door->m_fTime)) + 1;
	door->sounds.clear();
	EXPECT_EQ(TicksUntilStateChanges(door, 400), closing);
	EXPECT_EQ(door->m_doorState, door_t::DOOR_CLOSED);
	EXPECT_EQ(door->sounds, (std::vector<std::string>{"stop all", "startClosed", "closed"}));
	// Exactly 0 and not the overrun: the next opening has to start from the closed pose.
	EXPECT_EQ(door->m_fTime, 0.0f);
	EXPECT_EQ(ModCount(1), 1) << "the closed mod";
}

// An event reverses a door that is moving the ordinary way, from opening to closing back and from
// closing to opening back, but leaves one that is already on its way back alone. A locked door
// ignores the call to open.
TEST_F(BGObjectTest, EventsOpenAndCloseOnlyFromTheirStatesAndNeverALockedDoor) {
	const struct {
		const char* name;
		int32_t state;
		bool locked;
		int32_t afterOpen;
		int32_t afterClose;
	} cases[] = {
		{"closed", door_t::DOOR_CLOSED, false, door_t::DOOR_OPENING, door_t::DOOR_CLOSED},
		{"opening", door_t::DOOR_OPENING, false, door_t::DOOR_OPENING, door_t::DOOR_CLOSING_BACK},
		{"open", door_t::DOOR_OPEN, false, door_t::DOOR_OPEN, door_t::DOOR_CLOSING},
		{"closing", door_t::DOOR_CLOSING, false, door_t::DOOR_OPENING_BACK, door_t::DOOR_CLOSING},
		{"closing back", door_t::DOOR_CLOSING_BACK, false, door_t::DOOR_CLOSING_BACK, door_t::DOOR_CLOSING_BACK},
		{"opening back", door_t::DOOR_OPENING_BACK, false, door_t::DOOR_OPENING_BACK, door_t::DOOR_OPENING_BACK},
		{"closed and locked", door_t::DOOR_CLOSED, true, door_t::DOOR_CLOSED, door_t::DOOR_CLOSED},
		{"closing and locked", door_t::DOOR_CLOSING, true, door_t::DOOR_CLOSING, door_t::DOOR_CLOSING},
	};
	RecordingDoor* door = Spawn<RecordingDoor>(1);
	for (const auto& c : cases) {
		// The lock is set through the door's own method, which writes to the record the door
		// points to.
		door->ToggleLock(c.locked);
		door->m_doorState = c.state;
		door->sounds.clear();
		door->OpenDoor();
		EXPECT_EQ(door->m_doorState, c.afterOpen) << c.name;
		// The state is set once more because OpenDoor above may have changed it; both columns of
		// the table start from the same state.
		door->m_doorState = c.state;
		door->CloseDoor();
		EXPECT_EQ(door->m_doorState, c.afterClose) << c.name;
		EXPECT_TRUE(door->sounds.empty()) << c.name << ": events play nothing";
		EXPECT_EQ(door->m_fCooldown, 0.0f) << c.name;
	}
	EXPECT_TRUE(door->m_pBGOInfo->locked) << "the lock lives in the record";
}

// The checks come in a fixed order. The touched or shot mod fires first; then the lock decides,
// and a matching key is spent even if nothing else follows; then the cooldown, and without a lock
// the flags. Bit 0 admits a bike's touch, bit 1 its shot, bit 2 another object's touch and bit 3
// its shot.
TEST_F(BGObjectTest, TouchesAndShotsActAsTheFlagsTheLockAndTheCooldownAllow) {
	enum who_e { BIKE, OTHER };
	// Lies outside the states the table uses, so it cannot be taken for an expected state.
	constexpr int32_t NONE = -1;
	const struct {
		const char* name;
		int32_t state;
		uint16_t flags;
		bool locked;
		// The pickup type that opens the lock. Only the player's counter 3 is filled, so 3 is a
		// matching key and -1 a lock without one.
		int32_t keyIndex;
		int32_t keys;   // the bike's pickups of type 3
		// In ticks. Any value above 0 blocks a change, as the row with 0.5 shows.
		float cooldown;
		who_e who;
		zoxMorvaneBGObject::bgoStateChangeType_e type;
		int32_t after;  // NONE: unchanged
		bool lockedAfter;
		int32_t keysAfter;
	} cases[] = {
		{"a bike's touch opens", door_t::DOOR_CLOSED, 1, false, -1, 0, 0, BIKE, zoxMorvaneBGObject::BGO_TOUCHED,
			door_t::DOOR_OPENING, false, 0},
		{"touched while opening: ignored", door_t::DOOR_OPENING, 1, false, -1, 0, 0, BIKE,
			zoxMorvaneBGObject::BGO_TOUCHED, NONE, false, 0},
		{"touched while open: closes", door_t::DOOR_OPEN, 1, false, -1, 0, 0, BIKE, zoxMorvaneBGObject::BGO_TOUCHED,
			door_t::DOOR_CLOSING, false, 0},
		{"touched while closing: opens back", door_t::DOOR_CLOSING, 1, false, -1, 0, 0, BIKE,
			zoxMorvaneBGObject::BGO_TOUCHED, door_t::DOOR_OPENING_BACK, false, 0},
		{"touched while closing back: opens", door_t::DOOR_CLOSING_BACK, 1, false, -1, 0, 0, BIKE,
			zoxMorvaneBGObject::BGO_TOUCHED, door_t::DOOR_OPENING, false, 0},
		{"touched while opening back: ignored", door_t::DOOR_OPENING_BACK, 1, false, -1, 0, 0, BIKE,
			zoxMorvaneBGObject::BGO_TOUCHED, NONE, false, 0},
		{"a bike's shot without bit 1", door_t::DOOR_CLOSED, 1, false, -1, 0, 0, BIKE, zoxMorvaneBGObject::BGO_SHOT,
			NONE, false, 0},
		{"a bike's shot with bit 1", door_t::DOOR_CLOSED, 2, false, -1, 0, 0, BIKE, zoxMorvaneBGObject::BGO_SHOT,
			door_t::DOOR_OPENING, false, 0},
		{"another's touch without bit 2", door_t::DOOR_CLOSED, 1, false, -1, 0, 0, OTHER,
			zoxMorvaneBGObject::BGO_TOUCHED, NONE, false, 0},
		{"another's touch with bit 2", door_t::DOOR_CLOSED, 4, false, -1, 0, 0, OTHER, zoxMorvaneBGObject::BGO_TOUCHED,
			door_t::DOOR_OPENING, false, 0},
		{"another's shot with bit 3", door_t::DOOR_CLOSED, 8, false, -1, 0, 0, OTHER, zoxMorvaneBGObject::BGO_SHOT,
			door_t::DOOR_OPENING, false, 0},
		{"in the cooldown", door_t::DOOR_CLOSED, 1, false, -1, 0, 0.5f, BIKE, zoxMorvaneBGObject::BGO_TOUCHED, NONE,
			false, 0},
		{"locked, the bike has no key", door_t::DOOR_CLOSED, 1, true, 3, 0, 0, BIKE, zoxMorvaneBGObject::BGO_TOUCHED,
			NONE, true, 0},
		{"locked without a key type", door_t::DOOR_CLOSED, 1, true, -1, 2, 0, BIKE, zoxMorvaneBGObject::BGO_TOUCHED,
			NONE, true, 2},
		{"locked, another object", door_t::DOOR_CLOSED, 15, true, 3, 2, 0, OTHER, zoxMorvaneBGObject::BGO_TOUCHED,
			NONE, true, 2},
		{"locked, the key opens whatever the flags", door_t::DOOR_CLOSED, 0, true, 3, 2, 0, BIKE,
			zoxMorvaneBGObject::BGO_SHOT, door_t::DOOR_OPENING, false, 1},
		{"locked, the key is used in the cooldown", door_t::DOOR_CLOSED, 0, true, 3, 1, 0.5f, BIKE,
			zoxMorvaneBGObject::BGO_TOUCHED, NONE, false, 0},
	};
	RecordingDoor* door = Spawn<RecordingDoor>(1);
	zoxPlayer* player = game.GetPlayer(0);
	for (const auto& c : cases) {
		// Everything a case depends on is written anew, since the one door serves all rows and
		// ChangeState alters its state, cooldown and lock as well as the player's keys.
		door->m_doorState = c.state;
		door->m_fCooldown = c.cooldown;
		door->m_pBGOInfo->activateFlags = c.flags;
		door->m_pBGOInfo->locked = c.locked;
		door->m_pBGOInfo->keyIndex = c.keyIndex;
		player->m_pickupCounts[3] = c.keys;
		// Earlier rows have already counted in these variables, so the row's own share is taken as
		// a difference.
		const int32_t touchedBefore = ModCount(3);
		const int32_t shotBefore = ModCount(2);
		door->sounds.clear();
		zoxMorvaneObject* instigator = c.who == BIKE ? static_cast<zoxMorvaneObject*>(bike.Get()) : other.Get();
		door->ChangeState(instigator, c.type, 0.0f);
		const bool changed = c.after != NONE;
		EXPECT_EQ(door->m_doorState, changed ? c.after : c.state) << c.name;
		// A change starts the full cooldown; a refused one leaves the old value, so repeated
		// touches cannot prolong the wait.
		EXPECT_EQ(door->m_fCooldown, changed ? door_t::COOLDOWN_TICKS : c.cooldown) << c.name;
		EXPECT_EQ(door->sounds.empty(), !changed) << c.name << ": sounds only with a change";
		EXPECT_EQ(door->m_pBGOInfo->locked, c.lockedAfter) << c.name;
		EXPECT_EQ(player->m_pickupCounts[3], c.keysAfter) << c.name;
		// The touched or shot mod runs whatever follows.
		const bool touched = c.type == zoxMorvaneBGObject::BGO_TOUCHED;
		// Slot 3 is the touched mod and slot 2 the shot mod. One of them fires in each row, even
		// for a locked door or one in its cooldown.
		EXPECT_EQ(ModCount(3) - touchedBefore, touched ? 1 : 0) << c.name;
		EXPECT_EQ(ModCount(2) - shotBefore, touched ? 0 : 1) << c.name;
	}
}

// Entering a state stops all sounds and then plays its start sound and its lasting one. The two
// states on the way back play the lasting sound alone, as the movement was already under way.
TEST_F(BGObjectTest, EachDoorStatePlaysItsSoundsAfterStoppingTheOldOnes) {
	const struct {
		int32_t state;
		std::vector<std::string> sounds;
	} cases[] = {
		{door_t::DOOR_CLOSED, {"stop all", "startClosed", "closed"}},
		{door_t::DOOR_OPENING, {"stop all", "startOpening", "opening"}},
		{door_t::DOOR_OPEN, {"stop all", "startOpen", "open"}},
		{door_t::DOOR_CLOSING, {"stop all", "startClosing", "closing"}},
		{door_t::DOOR_CLOSING_BACK, {"stop all", "closing"}},
		{door_t::DOOR_OPENING_BACK, {"stop all", "opening"}},
	};
	RecordingDoor* door = Spawn<RecordingDoor>(1);
	for (const auto& c : cases) {
		// The state is set by hand and the sound method called directly, so no tick and no
		// transition can add sounds of its own.
		door->m_doorState = c.state;
		door->sounds.clear();
		door->StartOrChangeDoorSfx();
		EXPECT_EQ(door->sounds, c.sounds) << c.state;
	}
	// Without a sound set the old sounds still have to stop, or the last state's lasting sound
	// would go on.
	door->m_pDoorSfx = nullptr;
	door->sounds.clear();
	door->StartOrChangeDoorSfx();
	EXPECT_EQ(door->sounds, (std::vector<std::string>{"stop all"})) << "a door without a sound set";
}

// The level has five mods, so valid indices are 0 to 4. The values -1 and 5 sit right beside that
// range and must give null, while slot 4 holds a valid index and is still left null.
TEST_F(BGObjectTest, ADoorResolvesOnlyTheModsOfTheTriggerLogic) {
	door_t* door = Spawn<door_t>(1);
	door->m_pBGOInfo->triggerMods[1] = -1;
	door->m_pBGOInfo->triggerMods[2] = 5;  // at the count
	// Resolves the record's indices into pointers again. Changing the record after the spawn has
	// no effect on the mods until this call.
	door->InitTransientData();
	EXPECT_EQ(door->m_pTriggerMods[0], &level.m_cTriggerMgr.m_triggerMods[0]);
	EXPECT_EQ(door->m_pTriggerMods[1], nullptr);
	EXPECT_EQ(door->m_pTriggerMods[2], nullptr);
	EXPECT_EQ(door->m_pTriggerMods[3], &level.m_cTriggerMgr.m_triggerMods[3]);
	EXPECT_EQ(door->m_pTriggerMods[4], nullptr) << "not a door's";
	EXPECT_EQ(door->m_pDoorSfx, zoxMorvaneGame::GetDoorSfx(2));
}

// Animations ----------------------------------------------------------------------------------

TEST_F(BGObjectTest, LoopingAnimationsRunWaitOrStopAsTheirStartModeSays) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/fan.cob", levelbuild::WriteCOB(Animated(0.2f))));
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/still.cob", levelbuild::WriteCOB(Animated(0))));
	// 0.2 s are 10.14 ticks. Twelve ticks therefore wrap once and leave 12 - 10.14 = 1.86, where a
	// reset to 0 at the end would lose the part that was overrun.
	const float end = 0.2f * TICKS;
	const struct {
		const char* name;
		const char* cob;
		// 0 runs at once, 1 waits for the delay, 2 stays stopped until it is started.
		int32_t startMode;
		float delay;
		int ticks;
		float time;
		int32_t state;
	} cases[] = {
		{"running from the start", "fan.cob", 0, 0, 5, 5, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"round past the end", "fan.cob", 0, 0, 12, 12 - end, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"waiting for the delay", "fan.cob", 1, 0.1f, 5, 0, zoxMorvaneBGObjectAnimLoop::ANIM_WAITING},
		// 5.07 ticks of delay: running from the sixth tick, moving from the seventh.
		{"after the delay", "fan.cob", 1, 0.1f, 8, 2, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"stopped", "fan.cob", 2, 0, 5, 0, zoxMorvaneBGObjectAnimLoop::ANIM_STOPPED},
		{"an end time of 0 never advances", "still.cob", 0, 0, 5, 0, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
	};
	for (const auto& c : cases) {
		// The start mode and the delay have to be in the record before the object spawns, hence
		// the callback rather than a change afterwards.
		auto* loop = Spawn<zoxMorvaneBGObjectAnimLoop>(2, c.cob, zoxVec3(), [&c](bgObjectInfo_t& info) {
			info.startMode = c.startMode;
			info.delay = c.delay;
		});
		for (int t = 0; t < c.ticks; ++t) {
			loop->Tick();
		}
		EXPECT_NEAR(loop->m_fTime, c.time, 1e-3f) << c.name;
		EXPECT_EQ(loop->m_animState, c.state) << c.name;
	}
}

TEST_F(BGObjectTest, ALoopingAnimationStartedAgainRestartsFromZeroAtOnce) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/fan.cob", levelbuild::WriteCOB(Animated(1))));
	auto* loop = Spawn<zoxMorvaneBGObjectAnimLoop>(2, "fan.cob");
	for (int t = 0; t < 10; ++t) {
		loop->Tick();
	}
	// The level starts and stops animations by slot, so the object needs one; Spawn alone does not
	// give it a slot.
	level.m_pBGObjectActors.Add(loop);
	level.StopBGOAnim(0);
	// The level has one slot, so index 1 is the first one out of range and must be ignored.
	level.StopBGOAnim(1);  // beyond the slots: nothing
	EXPECT_EQ(loop->m_animState, zoxMorvaneBGObjectAnimLoop::ANIM_STOPPED);
	EXPECT_EQ(loop->m_fTime, 10.0f) << "stopping keeps the time";
	// Starting does not resume: the time of 10 that stopping kept is dropped and the animation
	// begins again from 0.
	level.StartBGOAnim(0);
	EXPECT_EQ(loop->m_animState, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING);
	EXPECT_EQ(loop->m_fTime, 0.0f) << "no delay left: from 0 at once";
}

// Both endings hold the time at the end and fire the end mod once. They differ in what stays: a
// plain animation goes to stopped, an exploding one stays in the running state but is hidden.
TEST_F(BGObjectTest, AOneOffAnimationStopsAtItsEndOrExplodesAndHides) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/once.cob", levelbuild::WriteCOB(Animated(0.1f))));
	const float end = 0.1f * TICKS;
	for (bool explode : {false, true}) {
		auto* once = Spawn<zoxMorvaneBGObjectAnimOneOff>(4, "once.cob");
		// Set after the spawn, which works because the object reads the flag from its record when
		// the end is reached.
		once->m_pBGOInfo->explodeAtEnd = explode;
		const int32_t ended = ModCount(4);
		// The end lies at 5.07 ticks. The ticks after it check that the end mod does not fire
		// again.
		for (int t = 0; t < 20; ++t) {
			once->Tick();
		}
		EXPECT_EQ(once->m_fTime, end) << explode;
		EXPECT_EQ(ModCount(4) - ended, 1) << explode << ": the end mod, once";
		EXPECT_EQ(once->m_animState, explode ? zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING
											 : zoxMorvaneBGObjectAnimLoop::ANIM_STOPPED)
			<< explode;
		EXPECT_EQ((once->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0, explode);
	}
}

// Damage adds up over the shots, and each full stepSpeed of it moves the target by one share of
// the whole length. With 101.41 ticks in four steps a step is 25.35, so 35 damage at 10 a step
// gives three steps: 76.06.
TEST_F(BGObjectTest, AMultiStepObjectMovesAStepPerStepSpeedOfDamage) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/crane.cob", levelbuild::WriteCOB(Animated(2))));
	const float end = 2.0f * TICKS;
	const struct {
		const char* name;
		uint16_t steps;
		float speed;
		std::vector<float> shots;
		float target;
	} cases[] = {
		{"four steps, 10 a step: one shot of 10", 4, 10, {10}, end / 4},
		{"two shots of 6 make one step", 4, 10, {6, 6}, end / 4},
		{"9 is not yet a step", 4, 10, {9}, 0},
		{"35 makes three", 4, 10, {35}, 3 * end / 4},
		{"never beyond the end", 4, 10, {100}, end},
		{"0 steps stays still", 0, 10, {100}, 0},
		{"a step speed of 0 stays still", 4, 0, {100}, 0},
	};
	for (const auto& c : cases) {
		auto* crane = Spawn<zoxMorvaneBGObjectAnimMultiStep>(3, "crane.cob", zoxVec3(), [&c](bgObjectInfo_t& info) {
			info.numSteps = c.steps;
			info.stepSpeed = c.speed;
			// Admits a bike's shot; the record's default lets in its touch alone.
			info.activateFlags = 2;
		});
		crane->Tick();
		for (float damage : c.shots) {
			crane->ChangeState(bike.Get(), zoxMorvaneBGObject::BGO_SHOT, damage);
		}
		EXPECT_NEAR(crane->m_fTargetTime, c.target, 1e-3f) << c.name;
		// One animation tick per game tick up to the target.
		crane->Tick();
		// A shot moves the target and not the time. The first tick then goes 1 forward, or stays
		// at 0 when there is no step to make.
		EXPECT_NEAR(crane->m_fTime, std::fmin(1.0f, c.target), 1e-3f) << c.name;
		// 200 ticks are more than the whole length of 101.41, so each target is reached, and a
		// crane that ran past its target would show it.
		for (int t = 0; t < 200; ++t) {
			crane->Tick();
		}
		EXPECT_NEAR(crane->m_fTime, c.target, 1e-3f) << c.name;
	}
	auto* crane = Spawn<zoxMorvaneBGObjectAnimMultiStep>(3, "crane.cob");
	crane->Tick();
	crane->ChangeState(other.Get(), zoxMorvaneBGObject::BGO_SHOT, 100);
	EXPECT_EQ(crane->m_fTargetTime, 0.0f) << "another object's shot without bit 3";
}

// Static scenery makes its bounds again when they cannot be right and otherwise leaves them alone,
// even if they do not fit the model.
TEST_F(BGObjectTest, AStaticObjectWithValidBoundsDoesNothingInItsTick) {
	auto* rock = Spawn<zoxMorvaneBGObjectStatic>(0);
	const zoxBound placed = rock->m_bounds;
	// The placed bounds are the expected result of each rebuild below, so they must themselves
	// have some height.
	ASSERT_LT(placed.m_vMin.z, placed.m_vMax.z);
	EXPECT_EQ(rock->m_pTriggerMods[0], nullptr) << "static scenery resolves no mods";
	// A valid box that has nothing to do with the rock: if the tick rebuilt the bounds regardless,
	// this one would be replaced.
	const zoxBound odd(1, 2, 3, 4, 5, 6);
	const struct {
		const char* name;
		zoxBound bounds;
		zoxBound after;
	} cases[] = {
		{"valid bounds stay", odd, odd},
		{"empty bounds are rebuilt", zoxBound(), placed},
		{"flat bounds are rebuilt", zoxBound(1, 2, 3, 4, 5, 3), placed},
		{"unbounded bounds are rebuilt", zoxBound(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f), placed},
	};
	for (const auto& c : cases) {
		// Written over the object's bounds before each tick, so that the cases do not build on one
		// another.
		rock->m_bounds = c.bounds;
		rock->Tick();
		EXPECT_EQ(rock->m_bounds.m_vMin, c.after.m_vMin) << c.name;
		EXPECT_EQ(rock->m_bounds.m_vMax, c.after.m_vMax) << c.name;
	}
}

// Damage and saves ------------------------------------------------------------------------

TEST_F(BGObjectTest, TheObjectToDefendLosesShieldByDifficultyAndRadius) {
	auto* rock = Spawn<zoxMorvaneBGObjectStatic>(0);
	// A box whose radius about its centre is 300.
	rock->m_bounds = zoxBound(-300, 0, 0, 300, 0, 0) + zoxVec3(50, 50, 50);
	// The bounds are flat in y and z, so 300 is the radius exactly. At difficulty 0, 100 damage
	// takes 10 from 128 and leaves 118; a shield of 5 would go to -5 and stops at 0.
	const struct {
		const char* name;
		bool defend;
		const char* difficulty;
		float shield;
		float damage;
		float after;
	} cases[] = {
		{"difficulty 0: 100 damage takes 10", true, "0", 128, 100, 118},
		{"difficulty 3: 100 damage takes 22/3", true, "3", 128, 100, 128 - 22.0f / 3.0f},
		{"never below 0", true, "0", 5, 100, 0},
		{"not the object to defend", false, "0", 128, 100, 128},
	};
	// Holds the setting for the length of the test and puts its old value back afterwards.
	ScopedSetting difficulty("g_difficulty");
	for (const auto& c : cases) {
		// The level names the one object to defend. The same shot leaves the shield of any other
		// scenery as it was.
		level.m_pDefendBGObject = c.defend ? rock : nullptr;
		difficulty.Store(c.difficulty);
		rock->m_fShield = c.shield;
		// The record's flags admit a bike's touch alone, and this is another object's shot: the
		// loss of shield does not depend on them.
		rock->ChangeState(other.Get(), zoxMorvaneBGObject::BGO_SHOT, c.damage);
		EXPECT_NEAR(rock->m_fShield, c.after, 1e-2f) << c.name;
	}
	// Cleared because the rock is removed in TearDown, while the level would still point at it.
	level.m_pDefendBGObject = nullptr;
}

// Restoring takes two steps. Deserialize reads the index and the state; InitTransientData then
// uses the index to find the record, takes the slot in the level, loads the model and resolves the
// pointers that a save cannot hold.
TEST_F(BGObjectTest, ASavedDoorComesBackInItsSlotWithItsStateAndAsTheObjectToDefend) {
	// Two slots, with the door in the second: an index that was lost and read as 0 would lead to
	// the wrong record and the wrong slot.
	level.m_bgObjectInfos.Add(bgObjectInfo_t());
	level.m_bgObjectInfos.Add(bgObjectInfo_t());
	level.m_pBGObjectActors.Add(nullptr);
	level.m_pBGObjectActors.Add(nullptr);
	door_t* door = Spawn<door_t>(1);
	// The restored door looks its record up in the level's array by index, so the record that
	// Spawn made has to be there too.
	level.m_bgObjectInfos[1] = *door->m_pBGOInfo;
	door->m_index = 1;
	door->OpenDoor();
	// Brings the time to a value other than 0, so that the check of the time means something.
	for (int t = 0; t < 10; ++t) {
		door->Tick();
	}
	door->m_fCooldown = 7.0f;
	level.m_pDefendBGObject = door;
	zoxArchive archive;
	archive.Init();
	door->Serialize(archive);
	// Cleared between saving and loading. If the pointer is set again at the end, it can only have
	// come from the save.
	level.m_pDefendBGObject = nullptr;
	zoxArchive reader;
	ASSERT_TRUE(Reopen(archive, reader));

	auto* back = static_cast<door_t*>(zoxObject::Create("zoxMorvaneBGObjectDoor"));
	ASSERT_NE(back, nullptr);
	// Listed before it is read, so that TearDown removes it even if an assert ends the test early.
	made.push_back(back);
	back->Deserialize(reader);
	EXPECT_EQ(back->m_index, 1);
	// At this point the level is not yet told. The door just remembers that it was the object to
	// defend, until InitTransientData sets the pointer and drops the mark.
	EXPECT_TRUE(back->m_bRestoreDefend);
	EXPECT_EQ(back->m_doorState, door_t::DOOR_OPENING);
	EXPECT_EQ(back->m_fTime, door->m_fTime);
	EXPECT_EQ(back->m_fPrevTime, door->m_fPrevTime);
	EXPECT_EQ(back->m_fCooldown, 7.0f);
	EXPECT_EQ(back->m_fSpeed, 1.0f);
	// Has to come after Deserialize, since it starts from the index read there.
	back->InitTransientData();
	EXPECT_EQ(back->m_pBGOInfo, &level.m_bgObjectInfos[1]);
	EXPECT_EQ(level.m_pBGObjectActors[1], back);
	EXPECT_EQ(level.m_pDefendBGObject, back);
	EXPECT_FALSE(back->m_bRestoreDefend);
	EXPECT_EQ(back->m_cCOB.m_pOwner.Get(), back);
	EXPECT_EQ(back->m_cCOB.m_models.Length(), 1u) << "the model comes back from the record";
	EXPECT_EQ(back->m_pDoorSfx, zoxMorvaneGame::GetDoorSfx(2)) << "the sound set is resolved again";
	level.m_pDefendBGObject = nullptr;
}

TEST_F(BGObjectTest, ASavedDoorShowingAModelBeyondItsSlotsStopsTheLoadNamingTheSave) {
	door_t* door = Spawn<door_t>(1);
	ASSERT_EQ(door->m_cCOB.m_models.Length(), 1u);
	// One flipped bit of the saved 0: drawing would index the slots with it.
	door->m_cCOB.m_root.m_modelIndex = 256;
	zoxArchive archive;
	archive.Init();
	door->Serialize(archive);
	// Put back once the damaged value is in the archive, so that the living door cannot use it.
	door->m_cCOB.m_root.m_modelIndex = 0;
	zoxArchive reader;
	ASSERT_TRUE(Reopen(archive, reader));
	auto* back = static_cast<door_t*>(zoxObject::Create("zoxMorvaneBGObjectDoor"));
	ASSERT_NE(back, nullptr);
	made.push_back(back);
	printed.clear();
	std::string error;
	// The exception is kept as text. If none is thrown the text stays empty, and the comparison
	// below fails with the message that was missing.
	try {
		back->Deserialize(reader);
	} catch (const zoxException& exception) {
		error = exception.GetMessage();
	}
	EXPECT_EQ(error, "no save: the saved model of scenery object 0 is damaged\n");
	// The player gets the short message; the console names the component, the file and the two
	// numbers, 256 asked for out of 1 model.
	EXPECT_TRUE(Printed(printed, "saved component 0 of levels/l1/bgobjects/door1.cob shows model 256 of 1"));
}

// Pushing and the ray cast ----------------------------------------------------------------

TEST_F(BGObjectTest, ARisingDoorPushesOnlyWhatLiesWithinItsReach) {
	// Bounds of radius 60 about the origin; a wide zone whose top face lies
	// 2 below a bike beside the model, so that the first tick's rise (5 units)
	// meets it.
	ASSERT_TRUE(harness.WriteFile("levels/l1/models/small.mx", levelbuild::WriteMX(Slab(40, 20))));
	cobModel model = DoorModel();
	model.models = {"small.mx"};
	// A bike at the height of the bounds' centre has its sphere's lowest point one push radius
	// below it, so the face starts 2 units away and 5.05 units of rise close the gap.
	const float face = zoxMorvaneBGObject::PUSH_SPHERE_RADIUS + 2.0f;
	// The box's centre lies half its height below the face. It is 600 wide to each side, so the
	// bikes at 200 and 211 are both above it and the reach alone tells them apart.
	model.root.zones = {Box({0, -face - 100, 0}, {600, 100, 600})};
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/wide.cob", levelbuild::WriteCOB(model)));
	// The bounds' centre rises with the model before the push is measured from it.
	const float rise = 256.0f / TICKS;
	const struct {
		const char* name;
		float distance;
		uint32_t flags;
		bool pushed;
	} cases[] = {
		{"200 from the centre", 200, zoxMorvaneBGObject::OBJFLAG_PUSHABLE, true},
		{"211: beyond radius + 150", 211, zoxMorvaneBGObject::OBJFLAG_PUSHABLE, false},
		{"an object scenery may not push", 100, 0, false},
	};
	for (const auto& c : cases) {
		door_t* door = Spawn<door_t>(1, "wide.cob");
		ASSERT_NEAR(FastRadius(door->m_bounds), 60.0f, 0.5f) << c.name;
		// Moves the bike sideways so that the distance is right after the rise: with 200 wanted
		// and 5.05 of height, sqrt(40000 - 25.5) = 199.94 along x.
		bike->m_vOrigin = door->m_bounds.Center() + zoxVec3(std::sqrt(c.distance * c.distance - rise * rise), 0, 0);
		bike->m_dwShipFlags = c.flags;
		bike->m_vPush = zoxVec3();
		// Objects to push are found through the groups, so the bike has to be linked at its new
		// place.
		bike->LinkGroup();
		door->OpenDoor();
		door->Tick();
		EXPECT_EQ(bike->m_vPush.z > 0.0f, c.pushed) << c.name << ": push " << bike->m_vPush.z;
		// The door stepped back from what it pushed (touched while opening: no reaction).
		EXPECT_EQ(door->m_fTime, c.pushed ? 0.0f : 1.0f) << c.name;
		EXPECT_EQ(door->m_doorState, door_t::DOOR_OPENING) << c.name;
		// The next case spawns a door at the same place, and this one must not push the bike as
		// well.
		door->Remove();
		bike->UnlinkGroup();
	}
}

// The same contact in three settings. The push counts as the bike's touch, so the flags and the
// cooldown decide whether the door turns round; if it may not, it steps back and tries again while
// still closing.
TEST_F(BGObjectTest, AClosingDoorThatPushesABikeOpensBackWithBitZeroOrStepsBackWithout) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/zoned.cob", levelbuild::WriteCOB(DoorModel(100))));
	const struct {
		const char* name;
		uint16_t flags;
		float cooldown;
		int32_t state;
	} cases[] = {
		{"bit 0: opens back", 1, 0, door_t::DOOR_OPENING_BACK},
		{"without bit 0: steps back and stays closing", 0, 0, door_t::DOOR_CLOSING},
		{"bit 0 in the cooldown: steps back", 1, 10, door_t::DOOR_CLOSING},
	};
	for (const auto& c : cases) {
		RecordingDoor* door = Spawn<RecordingDoor>(1, "zoned.cob");
		door->m_pBGOInfo->activateFlags = c.flags;
		door->m_doorState = door_t::DOOR_CLOSING;
		// Ten ticks into the way down. The previous time is set as well, so that the first tick
		// does not see a jump from 0.
		door->m_fTime = door->m_fPrevTime = door->m_cCOB.m_fMidTime + 10.0f;
		// A tick with no bike linked, which brings the model to its place; the position of the
		// zone is read from it right after.
		door->Tick();
		ASSERT_EQ(door->m_doorState, door_t::DOOR_CLOSING) << c.name << ": nothing in the way yet";
		// The zone's bottom face, coming down, meets a bike 2 units under it.
		const zoxVec3 zone = door->m_cCOB.m_root.m_state.origin;
		// Half the zone's height, the bike's push radius and a gap of 2. The next tick lowers the
		// door by 5.05 units and so reaches the bike.
		bike->m_vOrigin = zone - zoxVec3(0, 0, 100 + zoxMorvaneBGObject::PUSH_SPHERE_RADIUS + 2.0f);
		bike->m_dwShipFlags = zoxMorvaneBGObject::OBJFLAG_PUSHABLE;
		bike->LinkGroup();
		// Set after the first tick, so that the pushing tick is the first one to see it.
		door->m_fCooldown = c.cooldown;
		const float before = door->m_fTime;
		door->sounds.clear();
		door->Tick();
		EXPECT_EQ(door->m_doorState, c.state) << c.name;
		EXPECT_EQ(door->m_fTime, before) << c.name << ": the pushing tick is taken back";
		// The sounds change with the state alone; a door that steps back goes on with the sound it
		// has.
		EXPECT_EQ(door->sounds.empty(), c.state == door_t::DOOR_CLOSING) << c.name;
		door->Remove();
		bike->UnlinkGroup();
	}
}

// The ray runs along x through the origin, where the shut door's zone of half size 100 stands. It
// should hit the near face at x = -100 with a normal pointing back at the start.
TEST_F(BGObjectTest, AShutDoorBlocksTheRayCastAndAnOpenOneLetsItThrough) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/zoned.cob", levelbuild::WriteCOB(DoorModel(100))));
	// The same door with the zone's flag set. It still stops the ray, and the difference shows in
	// ray.zoneFlag, which is then false.
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/exempt.cob", levelbuild::WriteCOB(DoorModel(100, 1))));
	const zoxVec3 from(-1000, 0, 0);
	const zoxVec3 to(1000, 0, 0);
	const struct {
		const char* name;
		const char* cob;
		bool open;
		uint32_t flags;
		bool bikeInFront;
		bool hitsDoor;
		bool zoneFlag;
	} cases[] = {
		{"shut", "zoned.cob", false, 0, false, true, true},
		{"open", "zoned.cob", true, 0, false, false, false},
		{"a zone whose flag is set", "exempt.cob", false, 0, false, true, false},
		{"walls only", "zoned.cob", false, zoxMorvaneRayCast::FLAG_WALLS_ONLY, false, false, false},
		{"a bike in front", "zoned.cob", false, 0, true, false, false},
		{"scenery only passes the bike", "zoned.cob", false, zoxMorvaneRayCast::FLAG_SCENERY_ONLY, true, true, true},
	};
	for (const auto& c : cases) {
		door_t* door = Spawn<door_t>(1, c.cob);
		if (c.open) {
			door->OpenDoor();
			// Open means raised by 256, so the zone's lower face is at 256 - 100 = 156 and the ray
			// passes below. The loop has no limit of its own and relies on the door reaching its
			// open point.
			while (door->m_doorState != door_t::DOOR_OPEN) {
				door->Tick();
			}
		}
		// Between the ray's start at -1000 and the door's face at -100, so a bike that is linked
		// is met first.
		bike->m_vOrigin = zoxVec3(-500, 0, 0);
		if (c.bikeInFront) {
			// Unlinked, the bike is not found by the trace, even though it stands on the ray's
			// path.
			bike->LinkGroup();
		}
		zoxMorvaneRayCast ray;
		ray.Trace(from, to, 0, nullptr, c.flags, nullptr);
		EXPECT_EQ(ray.hitObject == door, c.hitsDoor) << c.name;
		// The flag for scenery lets the ray go on through the bike, and the door behind it becomes
		// the hit.
		EXPECT_EQ(ray.hitObject == bike.Get(), c.bikeInFront && !(c.flags & zoxMorvaneRayCast::FLAG_SCENERY_ONLY))
			<< c.name;
		EXPECT_EQ(ray.zoneFlag, c.zoneFlag) << c.name;
		if (c.hitsDoor) {
			EXPECT_NEAR(ray.hitPoint.x, -100.0f, 0.5f) << c.name << ": the zone's near face";
			EXPECT_NEAR(ray.plane.Normal().x, -1.0f, 1e-3f) << c.name;
			EXPECT_EQ(ray.group, 0u) << c.name;
		}
		door->Remove();
		bike->UnlinkGroup();
	}
}

// The level logic's events -----------------------------------------------------------------

TEST_F(BGObjectTest, TheLogicsEventsReachTheObjectInTheirSlot) {
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/fan.cob", levelbuild::WriteCOB(Animated(1))));
	door_t* door = Spawn<door_t>(1);
	auto* fan = Spawn<zoxMorvaneBGObjectAnimLoop>(2, "fan.cob");
	level.m_pBGObjectActors.Add(door);
	level.m_pBGObjectActors.Add(fan);
	// Builds the data of an event by hand: the slot in the first two bytes, low byte first, and
	// zeros after it. The type picks the handler.
	const auto run = [](int32_t type, uint16_t slot) {
		uint8_t data[64] = {static_cast<uint8_t>(slot & 0xFF), static_cast<uint8_t>(slot >> 8)};
		zoxMorvaneTriggerEvents::HANDLERS[type](data);
	};
	// The rows are one sequence and not separate cases: each expects what the rows before it left.
	// No tick runs in between, so closing a door that has just begun to open gives closing back,
	// and that state stays to the end.
	const struct {
		const char* name;
		int32_t type;
		uint16_t slot;
		int32_t doorState;
		bool locked;
		int32_t fanState;
	} cases[] = {
		{"open door 0", 2, 0, door_t::DOOR_OPENING, false, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"close door 0", 3, 0, door_t::DOOR_CLOSING_BACK, false, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"lock door 0", 4, 0, door_t::DOOR_CLOSING_BACK, true, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"open door 1, an animation: nothing", 2, 1, door_t::DOOR_CLOSING_BACK, true,
			zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"stop the animation in slot 1", 7, 1, door_t::DOOR_CLOSING_BACK, true, zoxMorvaneBGObjectAnimLoop::ANIM_STOPPED},
		{"unlock door 0", 5, 0, door_t::DOOR_CLOSING_BACK, false, zoxMorvaneBGObjectAnimLoop::ANIM_STOPPED},
		{"start the animation in slot 1", 6, 1, door_t::DOOR_CLOSING_BACK, false,
			zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
		{"slot 2 names nothing", 3, 2, door_t::DOOR_CLOSING_BACK, false, zoxMorvaneBGObjectAnimLoop::ANIM_RUNNING},
	};
	for (const auto& c : cases) {
		// Types 2 to 5 act on doors and 6 and 7 on animations. A handler has to check the class of
		// the object in the slot, since any kind can stand there.
		run(c.type, c.slot);
		EXPECT_EQ(door->m_doorState, c.doorState) << c.name;
		EXPECT_EQ(door->m_pBGOInfo->locked, c.locked) << c.name;
		EXPECT_EQ(fan->m_animState, c.fanState) << c.name;
	}
}

// Drawing -------------------------------------------------------------------------------------

TEST_F(BGObjectTest, SceneProcessingListsEachShownModelAtItsComponentsTransform) {
	cobModel model = DoorModel();
	levelbuild::cobComponent child;
	child.model = 0;
	child.tracks = {Translate(0, 1, 64)};
	levelbuild::cobComponent bare;  // shows nothing
	// The child shows the same model as the root at another transform, so the two records can be
	// told apart by their matrices and not by their model.
	model.root.children = {child, bare};
	ASSERT_TRUE(harness.WriteFile("levels/l1/bgobjects/two.cob", levelbuild::WriteCOB(model)));
	door_t* door = Spawn<door_t>(1, "two.cob", zoxVec3(10, 20, 30));
	zoxMatrix camera;
	camera.SetViewProjection(2.0f, 60.0f, 16.0f, 8192.0f);
	// The root first and then its child, the order in which the records are expected.
	const zoxMorvaneComponent* shown[2] = {&door->m_cCOB.m_root, &door->m_cCOB.m_root.m_children[0]};
	zoxMatrix before[2];
	for (int i = 0; i < 2; ++i) {
		// Copied before the drawing, which writes the new transform over the old one. The previous
		// frame's matrix can be checked only against this copy.
		before[i] = shown[i]->m_prevDrawMatrix;
	}
	// The records live in the frame's arena.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	zoxMorvaneScene::subView_s view;
	// The same camera for both frames, so any difference between the current and the previous
	// matrix comes from the component's own movement.
	view.renderView.m_current.modelView = camera;
	view.renderView.m_previous.modelView = camera;
	zoxMorvaneSceneObjectView drawn(view);
	door->DoSceneProcessing(&drawn);
	std::vector<const zoxMorvaneScene::viewMXModel_s*> records;
	view.models.ForEach([&records](const zoxMorvaneScene::viewMXModel_s& record) { records.push_back(&record); });
	ASSERT_EQ(records.size(), 2u) << "the component without a model adds nothing";
	for (int i = 0; i < 2; ++i) {
		const zoxMatrix world = shown[i]->GetTransform();
		const zoxMorvaneScene::viewMXModel_s& record = *records[static_cast<size_t>(i)];
		EXPECT_EQ(record.model.Get(), shown[i]->Model()) << i;
		EXPECT_EQ(record.group, door->m_dwGroup) << i;
		for (int k = 0; k < 16; ++k) {
			EXPECT_EQ(record.world.m[k], world.m[k]) << i;
			// The object's transform stands on the left and the camera's on the right; in the
			// other order the translation would come out wrong.
			EXPECT_EQ(record.modelView.m[k], (world * camera).m[k]) << i;
			EXPECT_EQ(record.previousModelView.m[k], (before[i] * camera).m[k]) << i;
			EXPECT_EQ(shown[i]->m_prevDrawMatrix.m[k], world.m[k]) << i << ": the transform is kept for the next frame";
		}
		EXPECT_EQ(record.ambientColor[3], 1.0f) << i;
		EXPECT_EQ(record.additiveColor[3], 1.0f) << i << ": black, opaque";
	}
	// The view is a local, and its records are cleared here while the memory they live in still
	// stands.
	zoxMorvaneScene::ClearModels(view.models);
}

// An owner drawn at a given share of its opacity.
class fadedOwner_t : public zoxMorvaneObject {
public:
	// Stands in for the owner's own reckoning of how visible it is: 1 is fully opaque, and a
	// smaller share makes the model's records translucent.
	float StealthDrawFactor() override { return factor; }
	float factor = 1.0f;
};

// Draws the same door under four settings. The owner decides the opacity, a cheat flag the colour,
// and the group's visibility the clip rectangle, which falls back to the owner's bounds on the
// screen when the group is not in the view.
TEST_F(BGObjectTest, ComponentRecordsTakeTheOwnersStealthThePsychedelicTintAndAFallbackRectangle) {
	door_t* door = Spawn<door_t>(1, "door1.cob", zoxVec3(10, 20, 30));
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	zoxRefCountPtr<fadedOwner_t> owner(new fadedOwner_t());
	// A box before the camera, from which the fallback rectangle is made. The door's own bounds
	// lie elsewhere, so taking the wrong object's would show.
	owner->m_bounds = zoxBound(-50, -50, -50, 50, 50, 50);
	// Opacity and bounds are asked of the model's owner, so exchanging the owner is enough to
	// control both.
	door->m_cCOB.m_pOwner = owner.Get();
	levelGroup_s& group = *door->GetGroupStruct();
	zoxClipScreenRect groupRect;
	// Four different values, small against the view's 320 x 240, so a mixed-up edge or a
	// full-screen rectangle cannot pass for this one.
	groupRect.x1 = 10.0f;
	groupRect.y1 = 20.0f;
	groupRect.x2 = 30.0f;
	groupRect.y2 = 40.0f;
	struct row_s {
		const char* what;
		float stealth;
		uint32_t cheats;
		bool groupVisible;
		uint8_t flags;
		float alpha;
	};
	const row_s rows[] = {
		{"opaque", 1.0f, 0, true, 0, 1.0f},
		{"half seen", 0.5f, 0, true, zoxMorvaneScene::MODEL_TRANSLUCENT, 0.5f},
		{"psychedelic", 1.0f, 0x800, true, 0, 1.0f},
		{"its group unseen: the owner's own rectangle", 1.0f, 0, false, 0, 1.0f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.what);
		owner->factor = row.stealth;
		zoxGame::cLocal->SetCheatFlags(row.cheats);
		zoxMorvaneScene::subView_s view;
		// 500 units back along y and looking along +y, with z up, so that the owner's box around
		// the origin is in view.
		view.renderView.m_vOrigin = zoxVec3(0.0f, -500.0f, 0.0f);
		view.renderView.m_qRotation = zoxVec3(0.0f, 1.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
		view.renderView.SetWidthHeight(320.0f, 240.0f);
		// The size has to be set before the matrices, which need the aspect, and the clip planes
		// come last, as they are derived from the view.
		view.renderView.SetupMatrices();
		view.renderView.MakeClipPlanes();
		// With the group left out, the view has no rectangle for it, and the records must still
		// get one that is not empty.
		if (row.groupVisible) {
			view.visibility.AddVisibleGroup(&group, groupRect);
		}
		zoxMorvaneScene::AddComponentedModels(&view, &door->m_cCOB, group.groupIndex, false, zoxColor(0, 0, 0, 255));
		ASSERT_FALSE(view.models.IsEmpty());
		const zoxMorvaneScene::viewMXModel_s& record = *view.models.GetHead()->Get();
		EXPECT_EQ(record.flags, row.flags);
		EXPECT_FLOAT_EQ(record.ambientColor[3], row.alpha);
		const zoxColor tint = zoxMorvanePsychedelic::Color();
		// The red channel stands for the tint: its byte divided by 255 with the cheat on, and full
		// white without it.
		EXPECT_FLOAT_EQ(record.ambientColor[0], row.cheats ? tint.r / 255.0f : 1.0f) << "white without the cell colour";
		if (row.groupVisible) {
			EXPECT_EQ(record.clipRect.x1, 10.0f);
			EXPECT_EQ(record.clipRect.y2, 40.0f);
		} else {
			zoxClipScreenRect own;
			// The expected rectangle is worked out with the same clipping call, so the check is
			// about which bounds are used, not about the projection.
			own.ClipToBounds(view.renderView, owner->m_bounds);
			EXPECT_FALSE(record.clipRect.IsEmpty());
			EXPECT_EQ(record.clipRect.x1, own.x1);
			EXPECT_EQ(record.clipRect.y2, own.y2);
		}
		zoxMorvaneScene::ClearModels(view.models);
	}
	// The flags belong to the shared game and would tint the models of later tests.
	zoxGame::cLocal->SetCheatFlags(0);
	// The door becomes its own model's owner again, the state in which Remove expects to find it.
	door->m_cCOB.m_pOwner = door;
}

}
