// The level group's render resource: buffers made from its arrays, uploads
// only of what changed, the last reference, and the sections following the
// texture-filter setting.
#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"

#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "support/NullRenderState.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Stands in for a device buffer with plain memory: it keeps the bytes it was made from and counts
// its maps, so a test can tell both how often an upload happened and what it wrote.
class FakeBuffer final : public zoxRHIBuffer {
public:
	// The storage is count * size bytes and starts zeroed, so a buffer made from null data holds
	// zeros.
	FakeBuffer(const void* data, unsigned int count, unsigned int size) : bytes(count * size) {
		if (data) {
			std::memcpy(bytes.data(), data, bytes.size());
		}
	}
	// Whatever range is asked for, the caller gets the start of the whole storage, the same bytes
	// the upload test reads back.
	void* Map(rBufferAccessType_t, bool, unsigned int, unsigned int) override {
		++maps;
		return bytes.data();
	}
	void UnMap() override {}
	bool IsMapped() const override { return false; }

	std::vector<unsigned char> bytes;
	int maps = 0;
};

// Render state that hands out FakeBuffers and notes how each kind was asked for; a second
// allocation of the same kind overwrites the notes of the first.
class BufferState final : public NullRenderState {
public:
	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
		rBufferUsage_t usage) override {
		vertexUsage = usage;
		vertexStride = stride;
		vertex = new FakeBuffer(data, count, stride);
		return vertex;
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t usage) override {
		indexUsage = usage;
		indexSize_ = indexSize;
		return new FakeBuffer(data, count, indexSize);
	}
	// The last vertex buffer handed out, not owned here: usable only while its holder keeps it
	// alive.
	FakeBuffer* vertex = nullptr;
	// Both usages start as the opposite of what the buffer test expects, so an allocation that
	// never happened cannot pass for a right one.
	rBufferUsage_t vertexUsage = RBOU_STATIC;
	rBufferUsage_t indexUsage = RBOU_DYNAMIC;
	unsigned int vertexStride = 0;
	unsigned int indexSize_ = 0;
};

class zoxMorvaneLevelRenderResourceTest : public ::testing::Test {
protected:
	// The render state is a global, so the previous one is put back in TearDown; otherwise later
	// tests would reach into a destroyed fixture.
	void SetUp() override {
		m_pPrevious = zoxRHI::cState;
		zoxRHI::cState = &state;
	}
	void TearDown() override { zoxRHI::cState = m_pPrevious; }

	// Adds three vertices with x 0, 1, 2 and u 0, 0.25, 0.5, and indices 2, 1, 0. The colours
	// array repeats each vertex's colour, so the two agree until a test changes one. Returns its
	// argument so it can wrap a new expression.
	static zoxMorvaneLevelRenderResource* Filled(zoxMorvaneLevelRenderResource* resource) {
		for (int i = 0; i < 3; ++i) {
			mxVtx_s vertex{};
			vertex.x = static_cast<float>(i);
			vertex.u = 0.25f * static_cast<float>(i);
			vertex.color = zoxColor(10, 20, 30, 255);
			resource->vertices.Add(vertex);
			resource->colors.Add(vertex.color);
			resource->indices.Add(static_cast<uint16_t>(2 - i));
		}
		return resource;
	}

	BufferState state;

private:
	zoxRHIState* m_pPrevious = nullptr;
};

TEST_F(zoxMorvaneLevelRenderResourceTest, BuffersAreADynamicVertexAndAStatic16BitIndexBuffer) {
	zoxMorvaneLevelRenderResourcePtr resource(Filled(new zoxMorvaneLevelRenderResource("levels/a/a.mxv")));
	resource->OnRHIInit();
	ASSERT_TRUE(resource->vertexBuffer.IsValid());
	ASSERT_TRUE(resource->indexBuffer.IsValid());
	EXPECT_EQ(state.vertexUsage, RBOU_DYNAMIC);
	EXPECT_EQ(state.vertexStride, 36u);
	EXPECT_EQ(state.indexUsage, RBOU_STATIC);
	// Two bytes each, the size of the uint16_t entries in the indices array.
	EXPECT_EQ(state.indexSize_, 2u);
	resource->OnRHIRelease();
	EXPECT_FALSE(resource->vertexBuffer.IsValid());
}

TEST_F(zoxMorvaneLevelRenderResourceTest, OnlyChangedVerticesAreUploadedAndOnlyTheirUVAndColour) {
	zoxMorvaneLevelRenderResourcePtr resource(Filled(new zoxMorvaneLevelRenderResource("levels/a/a.mxv")));
	resource->OnRHIInit();
	FakeBuffer* buffer = state.vertex;
	ASSERT_NE(buffer, nullptr);
	EXPECT_FALSE(resource->QueueUpload()) << "updateFlags 0: nothing to send";
	EXPECT_EQ(buffer->maps, 0);

	// Vertex 1 goes from u 0.25 to 0.75 and from x 1 to 99, but the flags below name only texture
	// coordinates and colours, so the buffer must still hold x 1. The new colour goes into the
	// colours array, not the vertex.
	resource->vertices[1].u = 0.75f;
	resource->vertices[1].x = 99.0f;
	resource->colors[2] = zoxColor(1, 2, 3, 4);
	resource->updateFlags = zoxMorvaneLevelRenderResource::UPDATE_TEXCOORDS | zoxMorvaneLevelRenderResource::UPDATE_COLORS;
	EXPECT_TRUE(resource->QueueUpload());
	EXPECT_EQ(resource->updateFlags, 0) << "cleared once queued";
	// Two flags were set, yet one map serves both.
	EXPECT_EQ(buffer->maps, 1);
	const mxVtx_s* mapped = reinterpret_cast<const mxVtx_s*>(buffer->bytes.data());
	EXPECT_EQ(mapped[1].u, 0.75f);
	EXPECT_EQ(mapped[1].x, 1.0f) << "positions are never rewritten";
	EXPECT_EQ(mapped[2].color, zoxColor(1, 2, 3, 4));
	EXPECT_FALSE(resource->QueueUpload());
	EXPECT_EQ(buffer->maps, 1);
}

// Kept outside the resource because it is read after the resource is gone.
int g_deleted = 0;

class WatchedResource final : public zoxMorvaneLevelRenderResource {
public:
	WatchedResource() : zoxMorvaneLevelRenderResource("watched") {}
	~WatchedResource() override { ++g_deleted; }
};

TEST_F(zoxMorvaneLevelRenderResourceTest, TheLastReferenceDeletesAndACommandsReferenceKeepsItAlive) {
	g_deleted = 0;
	zoxMorvaneLevelRenderResourcePtr group(Filled(new WatchedResource));
	// Puts this resource on the handed-over path; the one at the end of the test skips this call
	// and must be deleted all the same.
	group->HandOver();
	// What a queued command holds.
	zoxMorvaneLevelRenderResourcePtr command(group.Get());
	group = nullptr;
	EXPECT_EQ(g_deleted, 0) << "the command still holds it";
	command = nullptr;
	EXPECT_EQ(g_deleted, 1) << "deleted once the command dropped it";

	// A resource that never reached the render side goes with its last holder.
	zoxMorvaneLevelRenderResourcePtr unused(new WatchedResource);
	unused = nullptr;
	EXPECT_EQ(g_deleted, 2);
}

TEST_F(zoxMorvaneLevelRenderResourceTest, SectionsFollowTheFilterSettingBetweenModesTwoAndFour) {
	// Section 1 is left without a texture, so the filter change also has to get past an empty
	// section.
	zoxStaticArray<groupSection_s> sections(3);
	zoxTextureRenderResource* textures[2] = {new zoxTextureRenderResource, new zoxTextureRenderResource};
	sections[0].texture = textures[0];
	sections[2].texture = textures[1];
	// Set, not forced: the setting's change is what refilters the textures.
	ScopedSetting filtering("r_nearestFiltering", ScopedSetting::store_e::SET);
	for (const bool nearest : {true, false, true}) {
		filtering.Store(nearest ? "1" : "0");
		for (zoxTextureRenderResource* texture : textures) {
			EXPECT_EQ(texture->GetFilterMode(), nearest ? 2 : 4) << nearest;
			EXPECT_EQ(texture->GetClampMode(), RTCM_CLAMP_TO_EDGE);
		}
	}
	// Must come before the textures are deleted: a section still answering the filter event would
	// reach a deleted texture.
	sections.Empty();
	// Never handed to the render side: the test deletes them itself.
	for (zoxTextureRenderResource* texture : textures) {
		delete texture;
	}
	// With the sections gone nothing answers the event any more.
	bool nearest = true;
	// There is no expectation to check here: the test passes if the event runs without touching
	// the deleted textures.
	zoxRender::Delegate().Exec(zoxRenderEvents::OnFilterChange, nearest);
}

}
