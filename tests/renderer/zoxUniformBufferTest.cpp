// Uniform blocks: the member list that the declaration macros generate (its
// order and its agreement with the structure's layout, the "RenderView"
// block in particular), the device buffer's life as a render resource, and
// the scoped field override of the "RenderView" block.
#include "renderer/zoxRenderView.h"
#include "renderer/zoxUniformBuffer.h"
#include "support/AssertRecorder.h"
#include "zoxUniformBufferFakes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using memberList_t = zoxRHIUniformBuffer::memberList_t;

// Every shape a block may hold, declared out of size order so that the
// alignment padding is exercised.
struct cUniformBufferTestShapes {
	// The macros between BEGIN and END declare the fields and also generate GetMembers, so a field
	// written without them would sit in the structure but be absent from the list. The test tables
	// below follow this order by index; moving or adding a member here means changing the tables
	// and their offsets too.
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(float, uScale)
	ZOX_UNIFORM_MEMBER(zoxMatrix, uTransform)
	ZOX_UNIFORM_MEMBER(int32_t, uMode)
	ZOX_UNIFORM_MEMBER(zoxVec2, uOffset)
	ZOX_UNIFORM_MEMBER(zoxVec3, uDirection)
	ZOX_UNIFORM_MEMBER(float, uAfterVec3)
	ZOX_UNIFORM_ARRAY(zoxVec4, uColours, 3)
	ZOX_UNIFORM_MEMBER(float, uLast)
	ZOX_UNIFORM_BLOCK_END()
};

// One expected list entry. The type, alignment, columns, rows and count are compared with the
// entry itself, while the offset is compared with what OffsetsByRule computes. Columns times rows
// times count is the number of 4-byte components: a vec3 is 3, 1, 1, a matrix 4, 4, 1 and an array
// of three vec4 4, 1, 3.
struct memberCase_s {
	const char* name;
	uint32_t offset;
	int type;
	int alignment;
	int columns;
	int rows;
	int count;
};

constexpr int F = zoxUniformMemberInfo::TYPE_FLOAT;
constexpr int I = zoxUniformMemberInfo::TYPE_INT;

// The layout rule the shaders' blocks follow: each member at the next
// multiple of its alignment, 4 bytes per component.
std::vector<uint32_t> OffsetsByRule(const memberList_t& members, uint32_t* end) {
	// Returns one offset per member and stores in end the byte just after the last member, before
	// any padding at the tail. For the test shapes end is 164, though the structure takes 176
	// bytes.
	std::vector<uint32_t> offsets;
	uint32_t offset = 0;
	for (const zoxUniformMemberInfo& member : members) {
		const uint32_t alignment = static_cast<uint32_t>(member.m_iAlignment);
		// Integer division rounds up to a multiple of the alignment. After uMode ends at 84,
		// uOffset with alignment 8 gives (84 + 7) / 8 * 8 = 88; an offset that is already a
		// multiple stays as it is. The alignment must not be zero.
		offset = (offset + alignment - 1) / alignment * alignment;
		offsets.push_back(offset);
		// Array elements are counted as tightly packed, which suits the vec4 arrays used here:
		// uColours takes 4 * 4 * 1 * 3 = 48 bytes, from 112 to 160.
		offset += 4u * static_cast<uint32_t>(member.m_iColumns * member.m_iRows * member.m_iCount);
	}
	*end = offset;
	return offsets;
}

// GetMembers is called on the type, so the list can be had without making a block or a device
// buffer.
template <typename Block>
memberList_t MembersOf() {
	memberList_t list;
	Block::GetMembers(list);
	return list;
}

void ExpectMembers(const memberList_t& members, const std::vector<memberCase_s>& expected, size_t blockSize) {
	// The loop indexes both lists by the expected length, so a difference in length has to stop
	// here. A fatal failure leaves only this helper; the calling test carries on after it.
	ASSERT_EQ(members.Length(), expected.size()) << "one list entry per declared member";
	uint32_t end = 0;
	const std::vector<uint32_t> offsets = OffsetsByRule(members, &end);
	for (size_t i = 0; i < expected.size(); i++) {
		const zoxUniformMemberInfo& member = members[static_cast<uint32_t>(i)];
		const memberCase_s& want = expected[i];
		SCOPED_TRACE(std::string("entry ") + std::to_string(i) + " (" + want.name + ")");
		EXPECT_STREQ(member.m_szName.c_str(), want.name) << "entries come out in declaration order";
		EXPECT_EQ(offsets[i], want.offset) << "offset by the layout rule";
		EXPECT_EQ(member.m_iType, want.type);
		EXPECT_EQ(member.m_iAlignment, want.alignment);
		EXPECT_EQ(member.m_iColumns, want.columns);
		EXPECT_EQ(member.m_iRows, want.rows);
		EXPECT_EQ(member.m_iCount, want.count);
	}
	// Less is allowed because the structure is padded up to a full row: the test shapes end at 164
	// inside 176 bytes. The RenderView block ends exactly at its size, 944.
	EXPECT_LE(end, blockSize) << "the last member ends inside the structure";
	EXPECT_EQ(blockSize % 16, 0u) << "blocks are a whole number of 16-byte rows";
}

TEST(UniformBlockMembers, TestShapesListInDeclarationOrderAtTheirAlignedOffsets) {
	// The offsets cover the padding cases. uScale ends at 4 and the matrix moves up to 16, while
	// uAfterVec3 needs only 4-byte alignment and so fits directly behind the 12 bytes of
	// uDirection, at 108, with uColours following at 112.
	const std::vector<memberCase_s> expected = {
		{"uScale", 0, F, 4, 1, 1, 1},
		{"uTransform", 16, F, 16, 4, 4, 1},
		{"uMode", 80, I, 4, 1, 1, 1},
		{"uOffset", 88, F, 8, 2, 1, 1},
		{"uDirection", 96, F, 16, 3, 1, 1},
		{"uAfterVec3", 108, F, 4, 1, 1, 1},
		{"uColours", 112, F, 16, 4, 1, 3},
		{"uLast", 160, F, 4, 1, 1, 1},
	};
	ExpectMembers(MembersOf<cUniformBufferTestShapes>(), expected, sizeof(cUniformBufferTestShapes));
}

TEST(UniformBlockMembers, TestShapesStructureAgreesWithItsList) {
	// These offsets come from the compiler and the ones below from the generated list, so a member
	// whose listed alignment or size differs from its real field shows up here. They are compared
	// by index and must stay in declaration order.
	const uint32_t structOffsets[] = {
		offsetof(cUniformBufferTestShapes, uScale),
		offsetof(cUniformBufferTestShapes, uTransform),
		offsetof(cUniformBufferTestShapes, uMode),
		offsetof(cUniformBufferTestShapes, uOffset),
		offsetof(cUniformBufferTestShapes, uDirection),
		offsetof(cUniformBufferTestShapes, uAfterVec3),
		offsetof(cUniformBufferTestShapes, uColours),
		offsetof(cUniformBufferTestShapes, uLast),
	};
	uint32_t end = 0;
	const std::vector<uint32_t> offsets = OffsetsByRule(MembersOf<cUniformBufferTestShapes>(), &end);
	ASSERT_EQ(offsets.size(), std::size(structOffsets));
	for (size_t i = 0; i < offsets.size(); i++) {
		EXPECT_EQ(structOffsets[i], offsets[i]) << "member " << i << " sits where the device expects it";
	}
	// The last float ends at 164, and the next multiple of 16 is 176, which is eleven rows.
	EXPECT_EQ(sizeof(cUniformBufferTestShapes), 176u);
}

TEST(UniformBlockMembers, RenderViewBlockIs944BytesWithItsTwentyMembers) {
	// Thirteen matrices of 64 bytes fill the block up to 832. uViewOrigin takes 12 bytes, so
	// uViewWidth follows at 844. uZFar ends at 860 and uInvFocalCoords moves up to 864; it ends at
	// 872 and the corners move up to 880, where four vec4 reach 944. Code that addresses a field
	// by its byte offset, as the scoped override does, depends on these numbers.
	const std::vector<memberCase_s> expected = {
		{"uProjectionMatrix", 0, F, 16, 4, 4, 1},
		{"uModelViewMatrix", 64, F, 16, 4, 4, 1},
		{"uInverseProjectionMatrix", 128, F, 16, 4, 4, 1},
		{"uPrevProjection", 192, F, 16, 4, 4, 1},
		{"uInverseModelViewMatrix", 256, F, 16, 4, 4, 1},
		{"uPrevModelView", 320, F, 16, 4, 4, 1},
		{"uRotationMatrix", 384, F, 16, 4, 4, 1},
		{"uInverseRotationMatrix", 448, F, 16, 4, 4, 1},
		{"uTransposedRotationMatrix", 512, F, 16, 4, 4, 1},
		{"uClipMatrix", 576, F, 16, 4, 4, 1},
		{"uInverseClipMatrix", 640, F, 16, 4, 4, 1},
		{"uPrevClipMatrix", 704, F, 16, 4, 4, 1},
		{"uNormalMatrix", 768, F, 16, 4, 4, 1},
		{"uViewOrigin", 832, F, 16, 3, 1, 1},
		{"uViewWidth", 844, F, 4, 1, 1, 1},
		{"uViewHeight", 848, F, 4, 1, 1, 1},
		{"uZNear", 852, F, 4, 1, 1, 1},
		{"uZFar", 856, F, 4, 1, 1, 1},
		{"uInvFocalCoords", 864, F, 8, 2, 1, 1},
		{"uFrustumCorners", 880, F, 16, 4, 1, 4},
	};
	ExpectMembers(MembersOf<cUniformBufferRenderView>(), expected, sizeof(cUniformBufferRenderView));
	EXPECT_EQ(sizeof(cUniformBufferRenderView), 944u);

	// ExpectMembers has checked the list against the table; this checks the compiler's own
	// placement against the same table, so all three have to agree.
	const uint32_t structOffsets[] = {
		offsetof(cUniformBufferRenderView, uProjectionMatrix),
		offsetof(cUniformBufferRenderView, uModelViewMatrix),
		offsetof(cUniformBufferRenderView, uInverseProjectionMatrix),
		offsetof(cUniformBufferRenderView, uPrevProjection),
		offsetof(cUniformBufferRenderView, uInverseModelViewMatrix),
		offsetof(cUniformBufferRenderView, uPrevModelView),
		offsetof(cUniformBufferRenderView, uRotationMatrix),
		offsetof(cUniformBufferRenderView, uInverseRotationMatrix),
		offsetof(cUniformBufferRenderView, uTransposedRotationMatrix),
		offsetof(cUniformBufferRenderView, uClipMatrix),
		offsetof(cUniformBufferRenderView, uInverseClipMatrix),
		offsetof(cUniformBufferRenderView, uPrevClipMatrix),
		offsetof(cUniformBufferRenderView, uNormalMatrix),
		offsetof(cUniformBufferRenderView, uViewOrigin),
		offsetof(cUniformBufferRenderView, uViewWidth),
		offsetof(cUniformBufferRenderView, uViewHeight),
		offsetof(cUniformBufferRenderView, uZNear),
		offsetof(cUniformBufferRenderView, uZFar),
		offsetof(cUniformBufferRenderView, uInvFocalCoords),
		offsetof(cUniformBufferRenderView, uFrustumCorners),
	};
	ASSERT_EQ(std::size(structOffsets), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(structOffsets[i], expected[i].offset) << expected[i].name << " in the structure";
	}
}

// The render hardware interface lays emulated blocks out with its own rule;
// it must put every member where the structure has it.
template <typename Block>
void ExpectRhiLayoutMatchesOwnRule() {
	const memberList_t members = MembersOf<Block>();
	uint32_t end = 0;
	const std::vector<uint32_t> expected = OffsetsByRule(members, &end);
	uint32_t offset = 0;
	for (uint32_t i = 0; i < members.Length(); i++) {
		// The offset is aligned before the comparison and advanced after it, in the same order as
		// OffsetsByRule. A wrong size for one member therefore appears at a later member, or in
		// the final comparison with end.
		offset = zoxRHIUniformBuffer::AlignOffset(offset, members[i].m_iAlignment);
		EXPECT_EQ(offset, expected[i]) << members[i].m_szName.c_str();
		offset += zoxRHIUniformBuffer::MemberBytes(members[i]);
	}
	// The size of the last member moves no further offset, so only this line can catch an error in
	// it.
	EXPECT_EQ(offset, end);
	EXPECT_LE(offset, sizeof(Block));
}

TEST(UniformBlockMembers, TheRhiPlacesEveryMemberWhereTheStructureHasIt) {
	ExpectRhiLayoutMatchesOwnRule<cUniformBufferTestShapes>();
	ExpectRhiLayoutMatchesOwnRule<cUniformBufferRenderView>();
}

// The device buffer's life. Each test works on its own block and leaves no
// device buffer behind in the static ones.
class UniformBufferResource : public ::testing::Test {
protected:
	// This runs before the fixture's members are destroyed, so the blocks still listed, such as
	// the static RenderView block, give up their buffers while the fake device exists. Blocks
	// local to a test body are already gone by then.
	void TearDown() override { zoxRenderResource::ReleaseAll(); }

	ScopedFakeRHI rhi;
};

TEST_F(UniformBufferResource, OnRHIInitAsksForADynamicBufferOfTheBlocksSizeAndMembers) {
	zoxUniformBuffer<cUniformBufferTestShapes> block("TestShapes");
	EXPECT_FALSE(block.BufferPtr().IsValid()) << "no buffer before the device init";
	block.OnRHIInit();

	// The record is indexed next, so the count has to be fatal. One init must make exactly one
	// request, and the fixture is new for each test, so nothing from an earlier test is counted.
	ASSERT_EQ(rhi.state.allocations.size(), 1u);
	const FakeUniformState::allocation_s& made = rhi.state.allocations[0];
	EXPECT_EQ(made.name, "TestShapes");
	EXPECT_EQ(made.size, sizeof(cUniformBufferTestShapes));
	EXPECT_EQ(made.usage, RBOU_DYNAMIC);
	EXPECT_EQ(block.BufferPtr().Get(), made.buffer);
	EXPECT_EQ(made.buffer->Members().Length(), 8u) << "the state was handed the block's member function";
	EXPECT_STREQ(made.buffer->Members()[0].m_szName.c_str(), "uScale");
}

// The fake state keeps a reference of its own to each buffer it made, which makes the counts
// readable: 1 means that the block has let go, and 2 means that the block and the state both hold
// it. It also keeps the old buffer alive, so the new one cannot have the same address.
TEST_F(UniformBufferResource, ASecondInitReplacesAndReleasesTheOldBuffer) {
	zoxUniformBuffer<cUniformBufferTestShapes> block("TestShapes");
	block.OnRHIInit();
	block.OnRHIInit();
	ASSERT_EQ(rhi.state.allocations.size(), 2u);
	EXPECT_EQ(block.BufferPtr().Get(), rhi.state.allocations[1].buffer);
	EXPECT_EQ(rhi.state.allocations[0].kept.GetStrongCount(), 1) << "only the state still holds the old buffer";
	EXPECT_EQ(rhi.state.allocations[1].kept.GetStrongCount(), 2);
}

TEST_F(UniformBufferResource, OnRHIReleaseDropsTheBuffer) {
	zoxUniformBuffer<cUniformBufferTestShapes> block("TestShapes");
	block.OnRHIInit();
	block.OnRHIRelease();
	EXPECT_FALSE(block.BufferPtr().IsValid());
	EXPECT_EQ(rhi.state.allocations[0].kept.GetStrongCount(), 1);
}

TEST_F(UniformBufferResource, DeviceRestartGivesEachBlockANewBufferWithTheSameNameAndMembers) {
	zoxUniformBuffer<cUniformBufferTestShapes> shapes("TestShapes");
	// This has the same structure type as the static RenderView block but another name, which
	// shows that the name comes from the constructor argument and the members from the type.
	zoxUniformBuffer<cUniformBufferRenderView> view("OtherView");
	EXPECT_TRUE(shapes.IsListed());
	zoxRenderResource::InitAll();
	// Plain pointers are enough, because the state's records keep the old buffers alive after the
	// release. That also makes the later inequality meaningful, since no new buffer can take over
	// an old address.
	const zoxRHIUniformBuffer* before[] = {shapes.BufferPtr().Get(), view.BufferPtr().Get()};
	// Without a first buffer, the later check for a different one would pass for nothing.
	ASSERT_NE(before[0], nullptr);
	ASSERT_NE(before[1], nullptr);

	zoxRenderResource::ReleaseAll();
	EXPECT_FALSE(shapes.BufferPtr().IsValid()) << "released before the device goes";
	EXPECT_FALSE(view.BufferPtr().IsValid());
	zoxRenderResource::ReloadAll();

	struct restarted_s {
		const zoxRHIUniformBuffer* before;
		const zoxRHIUniformBuffer* after;
		const char* name;
		uint32_t memberCount;
		const char* lastMember;
	} cases[] = {
		{before[0], shapes.BufferPtr().Get(), "TestShapes", 8, "uLast"},
		{before[1], view.BufferPtr().Get(), "OtherView", 20, "uFrustumCorners"},
	};
	for (const restarted_s& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_NE(c.after, nullptr);
		EXPECT_NE(c.after, c.before) << "a new device buffer";
		EXPECT_STREQ(c.after->Name().c_str(), c.name);
		// The last entry is read at memberCount - 1, so the length has to be right before that
		// index is used.
		ASSERT_EQ(c.after->Members().Length(), c.memberCount);
		EXPECT_STREQ(c.after->Members()[c.memberCount - 1].m_szName.c_str(), c.lastMember);
	}
}

TEST_F(UniformBufferResource, NoRenderStateMeansNoBuffer) {
	zoxUniformBuffer<cUniformBufferTestShapes> block("TestShapes");
	zoxRHIState* state = zoxRHI::cState;
	// The state is taken away only for the duration of the init call and put back at once, so that
	// the checks and the fixture's teardown run with the fake device in place.
	zoxRHI::cState = nullptr;
	block.OnRHIInit();
	zoxRHI::cState = state;
	EXPECT_FALSE(block.BufferPtr().IsValid());
	EXPECT_TRUE(rhi.state.allocations.empty());
}

// The scoped override of "RenderView" fields, over the static block.
class RenderViewFieldOverride : public UniformBufferResource {
protected:
	void SetUp() override {
		// The scoped override works on the static block, so that block needs a buffer from this
		// test's fake state. A fatal failure here keeps the test body from running with a null
		// buffer pointer.
		zoxRenderView::g_cUniformBuffer.OnRHIInit();
		ASSERT_FALSE(rhi.state.allocations.empty());
		buffer = rhi.state.allocations.back().buffer;
		cUniformBufferRenderView block;
		block.uProjectionMatrix = Marked(1.0f);
		block.uModelViewMatrix = Marked(2.0f);
		block.uPrevModelView = Marked(3.0f);
		// The marks at offsets 0, 64 and 320 are the originals that the tests expect back. The
		// record of this copy is cleared next, so that only the writes of the scopes are counted.
		buffer->Copy(&block, 0, 0);
		buffer->copies.clear();
	}

	// A matrix told apart by its first element.
	static zoxMatrix Marked(float mark) {
		zoxMatrix matrix;
		// Two elements are set so that a restore of only the start of the matrix would be noticed:
		// element 13 lies 52 bytes into the 64.
		matrix.m[0] = mark;
		matrix.m[13] = mark * 10.0f;
		return matrix;
	}

	float MarkAt(unsigned int offset) const { return buffer->Read<zoxMatrix>(offset).m[0]; }

	FakeUniformBuffer* buffer = nullptr;
};

TEST_F(RenderViewFieldOverride, EachOffsetIsWrittenForTheScopeAndRestoredAfter) {
	struct overrideCase_s {
		const char* field;
		unsigned int offset;
		float original;
	} cases[] = {
		{"uProjectionMatrix", 0, 1.0f},
		{"uModelViewMatrix", 64, 2.0f},
		{"uPrevModelView", 320, 3.0f},
	};
	for (const overrideCase_s& c : cases) {
		SCOPED_TRACE(c.field);
		const zoxMatrix replacement = Marked(42.0f);
		// The parameter is generic because each offset makes a different scope type.
		const auto check = [&](auto& scope) {
			EXPECT_EQ(buffer->Read<zoxMatrix>(c.offset), replacement) << "the new matrix is in place";
			EXPECT_EQ(scope.Value(), replacement);
		};
		// The offset is a template argument and must be known at compile time, so the table's
		// value is mapped to a type by hand. The default branch serves 320 alone; a new row in the
		// table needs its own case. Leaving a branch's braces ends the scope, so the field is
		// already restored when the checks after the switch run.
		switch (c.offset) {
		case 0: {
			zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> scope(replacement);
			check(scope);
			break;
		}
		case 64: {
			zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> scope(replacement);
			check(scope);
			break;
		}
		default: {
			zoxAutoRenderViewUniformBufferField<zoxMatrix, 320> scope(replacement);
			check(scope);
			break;
		}
		}
		EXPECT_EQ(MarkAt(c.offset), c.original) << "the old matrix is back";
		EXPECT_EQ(buffer->Read<zoxMatrix>(c.offset).m[13], c.original * 10.0f);
		// Both writes have to cover just the 64 bytes of the one field at its own offset, so the
		// rest of the block is never sent again.
		ASSERT_EQ(buffer->copies.size(), 2u) << "one write in, one write back";
		EXPECT_EQ(buffer->copies[0].offset, c.offset);
		EXPECT_EQ(buffer->copies[0].size, 64u);
		EXPECT_EQ(buffer->copies[1].offset, c.offset);
		EXPECT_EQ(buffer->copies[1].size, 64u);
		buffer->copies.clear();
	}
	EXPECT_EQ(MarkAt(0), 1.0f);
	EXPECT_EQ(MarkAt(64), 2.0f);
	EXPECT_EQ(MarkAt(320), 3.0f);
}

TEST_F(RenderViewFieldOverride, NestedOverridesOfOneOffsetRestoreTheFirstMatrix) {
	{
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> outer(Marked(5.0f));
		{
			// The inner scope has to save what the buffer holds at that moment, 5, and not the
			// block's first matrix, 2. The scopes end in reverse order, so the field goes 2, 5, 6,
			// 5, 2.
			zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> inner(Marked(6.0f));
			EXPECT_EQ(MarkAt(64), 6.0f);
		}
		EXPECT_EQ(MarkAt(64), 5.0f) << "the inner scope gives back the outer override";
	}
	EXPECT_EQ(MarkAt(64), 2.0f) << "both scopes ended: the first model-view is back";
	EXPECT_EQ(MarkAt(0), 1.0f) << "the neighbouring field is untouched";
}

TEST_F(RenderViewFieldOverride, LeavingByAnExceptionRestoresTheField) {
	const auto drawThatFails = [this] {
		// Restoring happens in the scope's destructor, which stack unwinding runs before the
		// exception reaches EXPECT_THROW. By the check after it, the first matrix must be back.
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 0> scope(Marked(7.0f));
		EXPECT_EQ(MarkAt(0), 7.0f);
		throw std::runtime_error("draw failed");
	};
	EXPECT_THROW(drawThatFails(), std::runtime_error);
	EXPECT_EQ(MarkAt(0), 1.0f);
}

TEST_F(UniformBufferResource, OverrideWithoutTheRenderViewBufferReportsAndWritesNothing) {
	// This test uses the base fixture, whose setup gives the static block no buffer, and the
	// release makes sure that none is held.
	zoxRenderView::g_cUniformBuffer.OnRHIRelease();
	AssertRecorder asserts;
	{
		// The inner braces end the scope before the conditions are read, so a second report from
		// the destructor would lengthen the list and fail the comparison.
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> scope(zoxMatrix{});
	}
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"IsValid()"}) << "reported once, at construction";
}

}
