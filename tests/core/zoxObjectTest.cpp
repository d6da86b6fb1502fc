/*
 * Checks the runtime class system on a small hierarchy: lookup and creation by name, parent
 * chains, the class listing, and objects written to and read from archives. The classes register
 * before the tests run, and the tests share those records for the whole process. Several tests
 * compare the usage of the object heap before and after, so a leak shows as a difference. The
 * archive tests send state from Serialize through a nested archive to Deserialize, or feed in
 * broken chunks that must be refused.
 */
#include "core/zoxObject.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "support/AssertRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A small hierarchy: zoxObject <- zoxTestBase <- zoxTestMid <- zoxTestLeaf, and
// zoxTestSibling beside zoxTestMid. This file's records are built before the
// engine library's statics (it comes first in the link), and zoxTestLeaf
// registers before its parent zoxTestMid.
class zoxTestBase : public zoxObject {
	ZOX_DECLARE_CLASS(zoxTestBase)
};

class zoxTestMid : public zoxTestBase {
	ZOX_DECLARE_CLASS(zoxTestMid)
public:
	zoxTestMid() : m_iConstructed(7) {}
	int32_t m_iConstructed;
	// Never written by a constructor: zero only because the heap zero-fills.
	int32_t m_iUntouched;
	uint64_t m_qwUntouched;
};

class zoxTestLeaf : public zoxTestMid {
	ZOX_DECLARE_CLASS(zoxTestLeaf)
public:
	void Serialize(zoxArchive& archive) override {
		// These three values become chunks 2 to 4 of the object's archive, after the class name
		// and type id. Deserialize has to take them in the same order.
		archive.AddValue(m_iScore);
		archive.AddValue(m_fSpeed);
		archive.AddString(m_name.c_str());
	}
	void Deserialize(zoxArchive& archive) override {
		// m_nCurrentBlock is the chunk last taken, so the next read takes the one after it. It has
		// to be noted before NextValue moves the cursor; with name and type id consumed it gives 1
		// + 1 = 2.
		m_iFirstChunkRead = archive.m_nCurrentBlock + 1;
		archive.NextValue(m_iScore);
		archive.NextValue(m_fSpeed);
		if (const char* name = archive.NextString()) {
			m_name = name;
		}
	}

	// Not initialised here, so a zoxTestLeaf on the stack needs its score and speed set before it
	// is archived.
	int32_t m_iScore;
	float m_fSpeed;
	zoxStr m_name;
	int32_t m_iFirstChunkRead;
};

class zoxTestSibling : public zoxTestBase {
	ZOX_DECLARE_CLASS(zoxTestSibling)
};

// The order of these lines sets the type ids: 2 for zoxTestBase, then 3, 4 and 5, after
// zoxObject's 1. Reordering them or adding a class means changing kRegistered and the expected
// listing. The abstract form leaves the record without a factory and with size 0.
ZOX_IMPLEMENT_ABSTRACT_CLASS(zoxTestBase, zoxObject)
ZOX_IMPLEMENT_CLASS(zoxTestLeaf, zoxTestMid)
ZOX_IMPLEMENT_CLASS(zoxTestMid, zoxTestBase)
ZOX_IMPLEMENT_CLASS(zoxTestSibling, zoxTestBase)

namespace {

struct registeredCase_s {
	const char* name;
	int32_t typeId;
	const char* parent;
	bool creatable;
	size_t size; // 0 for a class that is not made on its own
};

const registeredCase_s kRegistered[] = {
	{"zoxObject", 1, nullptr, false, 0},
	{"zoxTestBase", 2, "zoxObject", false, 0},
	{"zoxTestLeaf", 3, "zoxTestMid", true, sizeof(zoxTestLeaf)},
	{"zoxTestMid", 4, "zoxTestBase", true, sizeof(zoxTestMid)},
	{"zoxTestSibling", 5, "zoxTestBase", true, sizeof(zoxTestSibling)},
};

class RegisteredClassTest : public testing::TestWithParam<registeredCase_s> {};

TEST_P(RegisteredClassTest, RecordHasItsIdParentAndFactory) {
	const registeredCase_s& c = GetParam();
	const zoxRTTI* record = zoxObject::Get(c.name);
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->ClassName(), c.name);
	EXPECT_EQ(record->TypeId(), c.typeId) << "ids count in registration order, zoxObject first";
	if (c.parent) {
		ASSERT_NE(record->Parent(), nullptr);
		EXPECT_EQ(record->Parent(), zoxObject::Get(c.parent));
	} else {
		EXPECT_EQ(record->Parent(), nullptr);
	}

	EXPECT_EQ(record->Size(), c.size);
	EXPECT_EQ(record->Placer() != nullptr, c.creatable);

	const uint64_t usageBefore = zoxTaggedMemory::Usage(hb_object);
	zoxObject* object = zoxObject::Create(c.name);
	if (!c.creatable) {
		EXPECT_EQ(object, nullptr);
		return;
	}
	ASSERT_NE(object, nullptr);
	EXPECT_GT(zoxTaggedMemory::Usage(hb_object), usageBefore) << "objects come from the heap \"object\"";
	EXPECT_EQ(object->GetInfo(), record);
	EXPECT_STREQ(object->ClassName(), c.name);
	EXPECT_STREQ(object->ClassNameAsString().c_str(), c.name);
	// The parent is not null here: zoxObject, the one entry without a parent, is not creatable and
	// has already returned.
	EXPECT_STREQ(object->SuperName(), c.parent);
	EXPECT_STREQ(object->SuperNameAsString().c_str(), c.parent);
	delete object;
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), usageBefore);

	// Built in a block its maker took, as a loader of many objects does, and
	// given back by delete like any other.
	const size_t size = record->Size();
	void* block = nullptr;
	// Takes one zero-filled block of the record's size. The object is built at that same address,
	// so delete gives the block back and a separate free would release it twice.
	zoxTaggedMemory::CallocRun(&size, 1, &block, hb_object, __FILE__, __LINE__);
	zoxObject* placed = record->Placer()(block);
	EXPECT_EQ(static_cast<void*>(placed), block);
	EXPECT_EQ(placed->GetInfo(), record);
	delete placed;
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), usageBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisteredClassTest, testing::ValuesIn(kRegistered),
	[](const testing::TestParamInfo<registeredCase_s>& info) { return std::string(info.param.name); });

TEST(ObjectTest, LookupsAreCaseSensitiveAndRefuseUnknownNames) {
	for (const char* name : {"zoxtestmid", "ZOXOBJECT", "zoxTestMid ", "", "zoxNoSuchClass"}) {
		EXPECT_EQ(zoxObject::Get(name), nullptr) << name;
		EXPECT_EQ(zoxObject::Create(name), nullptr) << name;
	}
	EXPECT_EQ(zoxObject::Get(nullptr), nullptr);
	EXPECT_EQ(zoxObject::Create(nullptr), nullptr);
	EXPECT_EQ(zoxObject::Create(), nullptr);
	EXPECT_EQ(zoxObject::Get("zoxObject"), &zoxObject::info);
}

TEST(ObjectTest, CreatedObjectsStartZeroFilledThenConstructed) {
	// Dirty a freed block first, so a reused one shows whether it was cleared.
	for (int round = 0; round < 3; ++round) {
		zoxTestMid* object = static_cast<zoxTestMid*>(zoxObject::Create("zoxTestLeaf"));
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->m_iConstructed, 7) << "the constructor ran";
		EXPECT_EQ(object->m_iUntouched, 0) << "round " << round;
		EXPECT_EQ(object->m_qwUntouched, 0u) << "round " << round;
		EXPECT_EQ(static_cast<zoxTestLeaf*>(object)->m_iScore, 0);
		// Leaves nonzero bytes behind: if the next round gets the same block, its zero checks fail
		// unless Create cleared it.
		object->m_iUntouched = 0x55555555;
		object->m_qwUntouched = ~0ull;
		delete object;
	}
}

struct instanceCase_s {
	const char* className;
	bool expected;
};

// The sibling shares the parent zoxTestBase but is not on the leaf's own chain, so it must be
// refused. An unknown name is simply false.
const instanceCase_s kLeafInstanceOf[] = {
	{"zoxTestLeaf", true},
	{"zoxTestMid", true},
	{"zoxTestBase", true},
	{"zoxObject", true},
	{"zoxTestSibling", false},
	{"zoxNoSuchClass", false},
};

TEST(ObjectTest, InstanceOfFollowsTheParentChainOnly) {
	zoxObject* leaf = zoxObject::Create("zoxTestLeaf");
	ASSERT_NE(leaf, nullptr);
	// The same answers before the records' lines are laid out and after.
	for (const bool prepared : {false, true}) {
		if (prepared) {
			// NextRegistered returns a const record while Init needs a mutable one, hence the
			// cast. Nothing here undoes Init, so the records stay prepared for later tests in the
			// same process.
			for (zoxRTTI* record = zoxObject::First(); record != nullptr;
				 record = const_cast<zoxRTTI*>(record->NextRegistered())) {
				record->Init();
			}
		}
		for (const instanceCase_s& c : kLeafInstanceOf) {
			EXPECT_EQ(leaf->InstanceOf(zoxStr(c.className)), c.expected) << "by name: " << c.className;
			EXPECT_EQ(leaf->GetInfo()->InstanceOf(c.className), c.expected) << "record by name: " << c.className;
			const zoxRTTI* record = zoxObject::Get(c.className);
			if (record) {
				EXPECT_EQ(leaf->InstanceOf(record), c.expected) << "by record: " << c.className << ", " << prepared;
				EXPECT_EQ(leaf->InstanceOf(*record), c.expected) << "by record reference: " << c.className;
				// This overload differs from the name form: the leaf's record is an instance of
				// "zoxTestMid" by name, but not of zoxTestMid's record. To follow the chain with a
				// record, ask the object instead.
				EXPECT_EQ(leaf->GetInfo()->InstanceOf(record), record == &zoxTestLeaf::info)
					<< "record to record compares the class only: " << c.className;
			}
		}
		// The casts choose the overload, since a bare nullptr would fit more than one pointer
		// type.
		EXPECT_FALSE(leaf->GetInfo()->InstanceOf(static_cast<const char*>(nullptr)));
		EXPECT_FALSE(leaf->InstanceOf(static_cast<const zoxRTTI*>(nullptr)));
	}
	delete leaf;
}

// ---------------------------------------------------------------------------
// Listing, Init and Shutdown

struct printed_s {
	zoxColor colour;
	std::string text;
};
// Global because the print hook is a plain function and cannot carry the fixture. It outlives each
// test, so SetUp clears it.
std::vector<printed_s> g_printed;

void CapturePrint(const zoxColor& colour, const char* text) {
	g_printed.push_back({colour, text});
}

class ObjectPrintTest : public testing::Test {
protected:
	void SetUp() override {
		g_printed.clear();
		m_imports.imports.console.print = &CapturePrint;
		m_imports.Install();
	}

	ScopedPlatformImports m_imports;

	// The argument is the index in g_printed where the listing begins. The total must match
	// exactly, so a line printed after the listing fails too. A failed ASSERT returns from this
	// helper only, not from the calling test.
	static void ExpectListing(size_t first) {
		const std::vector<std::string> lines = {
			"-------------- Runtime Classes ---------------\n",
			"zoxTestSibling zoxTestBase 5\n",
			"zoxTestMid zoxTestBase 4\n",
			"zoxTestLeaf zoxTestMid 3\n",
			"zoxTestBase zoxObject 2\n",
			"zoxObject (no parent) 1\n",
			"----------------------------------------------\n\n",
		};
		ASSERT_EQ(g_printed.size(), first + lines.size());
		for (size_t i = 0; i < lines.size(); ++i) {
			const printed_s& line = g_printed[first + i];
			EXPECT_EQ(line.text, lines[i]);
			const bool frame = i == 0 || i + 1 == lines.size();
			EXPECT_EQ(line.colour.g, 255) << line.text;
			EXPECT_EQ(line.colour.r, frame ? 0 : 255) << "frame lines green, records in the normal colour: "
													  << line.text;
		}
	}

	ScopedFakePlatformApp m_app;
};

TEST_F(ObjectPrintTest, ListClassesPrintsNewestFirstWithTheRootLast) {
	zoxObject::ListClasses();
	ExpectListing(0);
}

TEST_F(ObjectPrintTest, InitAddsTheListingCommandAndShutdownClearsTheFlag) {
	zoxObject::Init();
	EXPECT_TRUE(zoxObject::bInitialized);
	ASSERT_FALSE(g_printed.empty());
	EXPECT_EQ(g_printed.back().text, "Runtime Object Initialized\n");
	// Init has already printed, so the listing is expected from this offset on, not from 0.
	const size_t before = g_printed.size();
	zox::cCommands->Execute("listRuntimeClasses");
	ExpectListing(before);

	zoxObject::Shutdown();
	EXPECT_FALSE(zoxObject::bInitialized);
	// A second start must not add the command twice (which would warn).
	const size_t afterShutdown = g_printed.size();
	zoxObject::Init();
	// Exactly one new line is allowed, the message itself; a warning about a duplicate command
	// would make it two.
	ASSERT_EQ(g_printed.size(), afterShutdown + 1);
	EXPECT_EQ(g_printed.back().text, "Runtime Object Initialized\n");
	zoxObject::Shutdown();
}

// ---------------------------------------------------------------------------
// Archived objects

TEST(ObjectArchiveTest, ObjectRoundTripsAndTheOuterCursorMovesByOne) {
	zoxTestLeaf* written = static_cast<zoxTestLeaf*>(zoxObject::Create("zoxTestLeaf"));
	ASSERT_NE(written, nullptr);
	written->m_iScore = 1234;
	written->m_fSpeed = 3.25f;
	written->m_name = "rider";

	zoxArchive outer;
	outer.Init();
	outer.AddString("before");
	outer <<= static_cast<zoxObject*>(written);
	outer <<= static_cast<zoxObject*>(nullptr);
	outer.AddString("after");
	EXPECT_EQ(outer.GetBlockCount(), 3) << "a null object adds nothing";

	// The object's chunk: class name, type id, then its own chunks.
	zoxArchive state;
	ASSERT_EQ(outer.OpenChunk(1, state), ARCHIVE_OK);
	ASSERT_EQ(state.GetBlockCount(), 5);
	int size = 0;
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.GetChunk(0, &size))), "zoxTestLeaf");
	// Eleven letters and the zero byte make 12 bytes, which padding raises to 16.
	EXPECT_EQ(size, 16) << "name and zero byte, padded";
	int32_t typeId = 0;
	std::memcpy(&typeId, state.GetChunk(1, &size), 4);
	EXPECT_EQ(typeId, zoxTestLeaf::info.TypeId());

	// Puts the cursor on chunk 0, so the read that follows takes chunk 1, the object.
	outer.GetChunk(0, nullptr);
	zoxObject* read = nullptr;
	// The operator makes a new object and stores it in read. The caller owns it, so both it and
	// the written one are deleted at the end.
	ASSERT_TRUE(read >>= outer);
	EXPECT_EQ(outer.m_nCurrentBlock, 1) << "exactly one chunk taken";
	ASSERT_NE(read, nullptr);
	ASSERT_NE(read, written);
	ASSERT_TRUE(read->InstanceOf(&zoxTestLeaf::info));
	zoxTestLeaf* leaf = static_cast<zoxTestLeaf*>(read);
	EXPECT_EQ(leaf->m_iFirstChunkRead, 2) << "Deserialize starts at chunk 2";
	EXPECT_EQ(leaf->m_iScore, 1234);
	EXPECT_EQ(leaf->m_fSpeed, 3.25f);
	EXPECT_STREQ(leaf->m_name.c_str(), "rider");
	EXPECT_EQ(leaf->m_iConstructed, 7);
	EXPECT_STREQ(outer.NextString(), "after");
	delete written;
	delete read;
}

TEST(ObjectArchiveTest, AnObjectMadeInAGivenBlockReadsTheSameState) {
	zoxTestLeaf written;
	written.m_iScore = 99;
	written.m_fSpeed = -1.5f;
	written.m_name = "ghost";
	zoxArchive outer;
	outer.Init();
	outer <<= static_cast<zoxObject*>(&written);

	struct {
		const char* name;
		const zoxRTTI* record;
		bool withBlock;
		bool made;
	} const cases[] = {
		{"in the block", &zoxTestLeaf::info, true, true},
		{"by the factory", &zoxTestLeaf::info, false, true},
		{"abstract class, block left to the caller", &zoxTestBase::info, true, false},
		{"abstract class, no block", &zoxTestBase::info, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxArchive state;
		ASSERT_EQ(outer.OpenChunk(0, state), ARCHIVE_OK);
		// Puts the cursor on the type id, as if name and id had been read, because Deserialize
		// must begin at chunk 2.
		state.m_nCurrentBlock = 1;
		const uint64_t usageBefore = zoxTaggedMemory::Usage(hb_object);
		void* block = nullptr;
		const size_t size = sizeof(zoxTestLeaf);
		if (c.withBlock) {
			zoxTaggedMemory::CallocRun(&size, 1, &block, hb_object, __FILE__, __LINE__);
		}
		zoxObject* made = MakeObjectOfRecord(*c.record, block, state);
		if (!c.made) {
			EXPECT_EQ(made, nullptr);
			// A refused call leaves the block with the caller, so it must be freed here before the
			// usage is compared.
			if (block) {
				zoxFree(block);
			}
			EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), usageBefore);
			continue;
		}
		ASSERT_NE(made, nullptr);
		// Without a block both sides are false, since block is null while made is not.
		EXPECT_EQ(static_cast<void*>(made) == block, c.withBlock);
		auto* leaf = static_cast<zoxTestLeaf*>(made);
		EXPECT_EQ(leaf->m_iFirstChunkRead, 2);
		EXPECT_EQ(leaf->m_iScore, 99);
		EXPECT_EQ(leaf->m_fSpeed, -1.5f);
		EXPECT_STREQ(leaf->m_name.c_str(), "ghost");
		EXPECT_EQ(leaf->m_iConstructed, 7);
		// Neither a constructor nor the archive sets this field, so its zero has to come from the
		// memory being cleared.
		EXPECT_EQ(leaf->m_iUntouched, 0);
		delete made;
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), usageBefore);
	}
}

// Builds an object's inner archive from raw bytes instead of through Serialize, so a case can hold
// contents no real object would write. Each chunk gets its string's exact length, zero bytes
// included.
zoxArchive ObjectChunk(const std::vector<std::string>& chunks) {
	zoxArchive state;
	state.Init();
	for (const std::string& chunk : chunks) {
		state.AddChunk(reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<int>(chunk.size()));
	}
	return state;
}

struct badObjectCase_s {
	const char* name;
	std::vector<std::string> chunks;
	bool nestedArchive;
};

// The explicit lengths keep the closing zero byte, which a plain conversion from a literal would
// drop: 14 letters + 1 = 15 for zoxNoSuchClass, 11 + 1 = 12 for zoxTestLeaf. NameWithoutZeroByte
// has 16 characters, as long as a padded name, and no zero among them.
const badObjectCase_s kBadObjects[] = {
	{"UnknownClass", {std::string("zoxNoSuchClass\0", 15), std::string(4, '\0')}, true},
	{"AbstractClass", {std::string("zoxTestBase\0", 12), std::string(4, '\0')}, true},
	{"NameInOtherCase", {std::string("zoxtestleaf\0", 12), std::string(4, '\0')}, true},
	{"MissingTypeId", {std::string("zoxTestLeaf\0", 12)}, true},
	{"ShortTypeId", {std::string("zoxTestLeaf\0", 12), std::string()}, true},
	{"NameWithoutZeroByte", {"zoxTestLeafXXXXX", std::string(4, '\0')}, true},
	{"NoChunksAtAll", {}, true},
	{"NotAnArchive", {"garbage!"}, false},
};

class BadObjectTest : public testing::TestWithParam<badObjectCase_s> {};

TEST_P(BadObjectTest, BrokenObjectChunkIsRefusedWithoutAssertingOrLeaking) {
	const badObjectCase_s& c = GetParam();
	AssertRecorder recorder;
	zoxArchive outer;
	outer.Init();
	if (c.nestedArchive) {
		zoxArchive state = ObjectChunk(c.chunks);
		outer.AddChunk(state.m_pData, state.GetTotalSize());
	} else {
		outer.AddChunk(reinterpret_cast<const unsigned char*>(c.chunks[0].data()), static_cast<int>(c.chunks[0].size()));
	}
	const uint64_t usageBefore = zoxTaggedMemory::Usage(hb_object);
	// A non-null start value that the test never dereferences: the null check below passes only if
	// the failed read really stores null.
	zoxObject* read = reinterpret_cast<zoxObject*>(&outer);
	EXPECT_FALSE(read >>= outer);
	EXPECT_EQ(read, nullptr);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), usageBefore);
	EXPECT_TRUE(recorder.Conditions().empty()) << "outside data must not assert";

	// The refused chunk counts as taken. It was the only one in the outer archive, so a second
	// read finds nothing and fails as well.
	EXPECT_FALSE(read >>= outer) << "no chunk left";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadObjectTest, testing::ValuesIn(kBadObjects),
	[](const testing::TestParamInfo<badObjectCase_s>& info) { return std::string(info.param.name); });

}
