// The immediate-drawing batch: what each append writes, which range each
// draw uploads and draws, the start of a new frame, overflow and growth,
// that indices naming dropped vertices never reach the device, the device
// restart, and (on a real OpenGL context) batched quads read back as pixels.
#include "support/NullRenderState.h"
#include "renderer/zoxBatchedVertices.h"

#include "framework/zoxRefCountPtr.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxGLTestFixture.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A render state that records buffers, maps and draws. Its buffers remember
// which elements a map has written since the last presented frame, so every
// draw can tell whether its indices name vertices the device really holds.

class RecordingState;

// A device buffer kept in ordinary memory. It enters itself in its state's live set when made and
// leaves it when destroyed, so the state has to outlive it.
class FakeBuffer final : public zoxRHIBuffer {
public:
	FakeBuffer(RecordingState& state, const void* data, unsigned int count, unsigned int elementSize);
	~FakeBuffer() override;

	void* Map(rBufferAccessType_t access, bool discard, unsigned int size, unsigned int offset) override;
	void UnMap() override;
	bool IsMapped() const override { return m_bMapped; }

	// Reads four bytes at an element's start, which is the whole element in an index buffer. There
	// is no range check: the index must be below count.
	uint32_t Element(unsigned int index) const {
		uint32_t value = 0;
		std::memcpy(&value, bytes.data() + index * elementSize, sizeof(value));
		return value;
	}

	RecordingState& state;
	std::vector<unsigned char> bytes;
	unsigned int count;
	unsigned int elementSize;
	// One flag per element, set when a map covering it is closed and cleared when a frame is
	// presented. Data passed at creation does not set it.
	std::vector<bool> written;
	// Set by a test to make each later Map answer null.
	bool failMap = false;

private:
	bool m_bMapped = false;
	// The open map's range in bytes, kept from Map so that UnMap knows which elements to mark.
	unsigned int m_mapSize = 0;
	unsigned int m_mapOffset = 0;
};

// One request for a buffer, recorded even when the state then refuses it.
struct allocation_s {
	bool index;
	unsigned int count;
	unsigned int elementSize;
	rBufferUsage_t usage;
	bool withData;
};

// One call of Map, recorded even when it fails. The size and offset are in bytes, not elements.
struct mapCall_s {
	bool index;
	rBufferAccessType_t access;
	bool discard;
	unsigned int size;
	unsigned int offset;
};

// One draw as the state received it. The buffer pointers are for comparison and keep nothing
// alive, so they may outlast the buffers they name.
struct drawCall_s {
	rGeometryType_t type;
	zoxRHIBuffer* vertexBuffer;
	zoxRHIBuffer* indexBuffer;
	const rhiVertexLayoutInfo_t* layout;
	unsigned int elementCount;
	unsigned int indexCount;
	unsigned int firstIndex;
	// Indices of the range outside the vertex buffer or naming a vertex no
	// map wrote this frame.
	int badIndices;
};

class RecordingState final : public NullRenderState {
public:
	// Takes the frame number back without touching the buffers, so a batch has to notice a number
	// that went down as well as one that went up.
	void Reset() override { frame = 0; }
	void SwapBuffers() override {
		frame += 1;
		// The bytes stay but their written marks go, so a draw in the new frame that relies on
		// last frame's upload counts as bad.
		for (FakeBuffer* buffer : live) {
			buffer->written.assign(buffer->written.size(), false);
		}
	}
	uint64_t FrameNumber() const override { return frame; }

	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
		rBufferUsage_t usage) override {
		// Recorded before the refusal is looked at, so the number of allocations counts attempts.
		allocations.push_back({false, count, stride, usage, data != nullptr});
		// The state does not free what it hands out. Its live set merely shows which buffers the
		// batch still holds.
		return refuseBuffers ? nullptr : new FakeBuffer(*this, data, count, stride);
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t usage) override {
		allocations.push_back({true, count, indexSize, usage, data != nullptr});
		return refuseBuffers ? nullptr : new FakeBuffer(*this, data, count, indexSize);
	}

	void DrawIndexedGeometry(rGeometryType_t type, zoxRHIBuffer* vertexBuffer, zoxRHIBuffer* indexBuffer,
		const rhiVertexLayoutInfo_t* layout, unsigned int elementCount, unsigned int indexCount,
		unsigned int firstIndex) override {
		drawCall_s draw{type, vertexBuffer, indexBuffer, layout, elementCount, indexCount, firstIndex, 0};
		const FakeBuffer* vertices = static_cast<const FakeBuffer*>(vertexBuffer);
		const FakeBuffer* indices = static_cast<const FakeBuffer*>(indexBuffer);
		// Checks the draw as a device would meet it, index by index. A range of 12 indices of
		// which 6 were uploaded gives at least 6 bad ones.
		for (unsigned int i = firstIndex; i < firstIndex + indexCount; ++i) {
			if (i >= indices->count || !indices->written[i]) {
				draw.badIndices += 1;
				// An index that is out of range or not uploaded has no meaningful value, so it is
				// counted once and not followed to a vertex.
				continue;
			}
			const uint32_t vertex = indices->Element(i);
			if (vertex >= vertices->count || !vertices->written[vertex]) {
				draw.badIndices += 1;
			}
		}
		draws.push_back(draw);
	}

	// The vertex buffer's element at index as a batched vertex.
	static batchedVertex_s DeviceVertex(zoxRHIBuffer* buffer, unsigned int index) {
		// Copies the bytes out instead of pointing into the buffer. The buffer must be a
		// FakeBuffer with vertices as its elements.
		batchedVertex_s vertex;
		std::memcpy(&vertex, static_cast<FakeBuffer*>(buffer)->bytes.data() + index * sizeof(vertex), sizeof(vertex));
		return vertex;
	}

	uint64_t frame = 0;
	// While true, both allocators answer null.
	bool refuseBuffers = false;
	std::vector<allocation_s> allocations;
	std::vector<mapCall_s> maps;
	std::vector<drawCall_s> draws;
	// Buffers made on this state and not yet destroyed. An empty set shows that the batch released
	// everything.
	std::set<FakeBuffer*> live;
};

// The written flags start false even with initial data, so a batch that trusted the data given at
// creation and skipped the first map would show bad indices.
FakeBuffer::FakeBuffer(RecordingState& owner, const void* data, unsigned int elements, unsigned int size)
	: state(owner), bytes(size_t{elements} * size, 0), count(elements), elementSize(size), written(elements, false) {
	if (data) {
		// Copies the full size of the buffer, so the data given must cover count * elementSize
		// bytes and not just the part in use.
		std::memcpy(bytes.data(), data, bytes.size());
	}
	state.live.insert(this);
}

FakeBuffer::~FakeBuffer() {
	state.live.erase(this);
}

void* FakeBuffer::Map(rBufferAccessType_t access, bool discard, unsigned int size, unsigned int offset) {
	// The kind of buffer is told by its element size: indices take 4 bytes and batched vertices
	// 24.
	state.maps.push_back({elementSize == 4, access, discard, size, offset});
	// Refuses a second map while one is open and a range past the end. The sum is made in size_t
	// so that a large offset cannot wrap round and pass.
	if (failMap || m_bMapped || size_t{offset} + size > bytes.size()) {
		return nullptr;
	}
	m_bMapped = true;
	m_mapSize = size;
	m_mapOffset = offset;
	return bytes.data() + offset;
}

void FakeBuffer::UnMap() {
	// Closing a buffer that is not mapped changes nothing, so a failed Map followed by UnMap marks
	// no elements.
	if (!m_bMapped) {
		return;
	}
	m_bMapped = false;
	// Turns the byte range into elements. Offset 96 and size 192 with 24-byte vertices mark
	// elements 4 to 11.
	for (unsigned int i = m_mapOffset / elementSize; i < (m_mapOffset + m_mapSize) / elementSize; ++i) {
		written[i] = true;
	}
}

// Installs a recording state as zoxRHI::cState for one test.
class BatchedVerticesTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The earlier state is kept so TearDown can put it back. A test's own batches are local
		// and die before that, while the recording state is still alive.
		m_pPrevious = zoxRHI::cState;
		zoxRHI::cState = &state;
	}
	void TearDown() override { zoxRHI::cState = m_pPrevious; }

	// Callbacks of object registered under one of the renderer's events (by
	// address, so an object that is gone can be asked about).
	static int CallbacksOf(uintptr_t object, const char* event = zoxRenderEvents::OnRestart.Name()) {
		int found = 0;
		for (zoxDelegatePtr callback = zoxRender::Delegate().First(event); callback.IsValid();
			 callback = callback->GetNext()) {
			// Callbacks already unlinked can still be met on the walk, so they are passed over.
			// The address is compared as a number and not followed.
			if (!callback->IsUnlinked() && reinterpret_cast<uintptr_t>(callback->GetObject()) == object) {
				found += 1;
			}
		}
		return found;
	}

	RecordingState state;

private:
	zoxRHIState* m_pPrevious = nullptr;
};

using step_t = std::function<void(zoxBatchedVertices&)>;

const zoxColor red{255, 0, 0, 255};
const zoxColor green{0, 255, 0, 255};
// Alpha 128 sets this colour apart from the opaque ones, so an append that lost or replaced the
// alpha would show.
const zoxColor blue{0, 0, 255, 128};

std::string Describe(const batchedVertex_s& v) {
	std::ostringstream text;
	// The colour channels are bytes, which a stream would print as characters without the
	// conversion to int.
	text << "(" << v.x << ", " << v.y << ", " << v.z << " | " << v.u << ", " << v.v << " | " << int(v.r) << ", "
		 << int(v.g) << ", " << int(v.b) << ", " << int(v.a) << ")";
	return text.str();
}

// Exact comparison is enough: the batch passes values through or adds small whole numbers, so no
// rounding is expected. Comparing by field gives a plain answer for each member.
bool Same(const batchedVertex_s& a, const batchedVertex_s& b) {
	return a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v && a.r == b.r && a.g == b.g &&
		a.b == b.b && a.a == b.a;
}

// Four vertices and six indices. The counts expected across these tests are built from those two
// numbers.
void Quad(zoxBatchedVertices& batch) {
	batch.AddQuad(0.0f, 0.0f, 1.0f, 1.0f, red);
}

}

// ---------------------------------------------------------------------------
// Appends

TEST_F(BatchedVerticesTest, AppendsWriteTheGivenVerticesAndIndices) {
	struct appendCase_s {
		const char* name;
		step_t append;
		std::vector<batchedVertex_s> vertices;
		std::vector<uint32_t> indices;
	};
	const appendCase_s cases[] = {
		{"vertex from bytes, from a colour, from a position",
			[](zoxBatchedVertices& b) {
				b.AddVertex(1, 2, 3, 0.25f, 0.75f, 10, 20, 30, 40);
				b.AddVertex(4, 5, 6, 0.5f, 1, blue);
				b.AddVertex(zoxVec3(7, 8, 9), 1, 0, green);
			},
			{{1, 2, 3, 0.25f, 0.75f, 10, 20, 30, 40}, {4, 5, 6, 0.5f, 1, 0, 0, 255, 128},
				{7, 8, 9, 1, 0, 0, 255, 0, 255}},
			{}},
		{"quad with texture coordinates",
			[](zoxBatchedVertices& b) { b.AddQuad(10, 20, 5, 30, 40, 0.1f, 0.2f, 0.3f, 0.4f, blue); },
			{{10, 20, 5, 0.1f, 0.2f, 0, 0, 255, 128}, {40, 20, 5, 0.3f, 0.2f, 0, 0, 255, 128},
				{10, 60, 5, 0.1f, 0.4f, 0, 0, 255, 128}, {40, 60, 5, 0.3f, 0.4f, 0, 0, 255, 128}},
			{0, 2, 1, 1, 2, 3}},
		{"quad with depth covers the whole texture",
			[](zoxBatchedVertices& b) { b.AddQuad(1, 2, 3, 4, 5, red); },
			{{1, 2, 3, 0, 0, 255, 0, 0, 255}, {5, 2, 3, 1, 0, 255, 0, 0, 255}, {1, 7, 3, 0, 1, 255, 0, 0, 255},
				{5, 7, 3, 1, 1, 255, 0, 0, 255}},
			{0, 2, 1, 1, 2, 3}},
		{"second flat quad counts from its own first vertex",
			[](zoxBatchedVertices& b) {
				// The first quad takes vertices 0 to 3, so the second one's pattern 0, 2, 1, 1, 2,
				// 3 is written with 4 added: 4, 6, 5, 5, 6, 7.
				b.AddQuad(0, 0, 1, 1, red);
				b.AddQuad(2, 3, 4, 5, green);
			},
			{{0, 0, 0, 0, 0, 255, 0, 0, 255}, {1, 0, 0, 1, 0, 255, 0, 0, 255}, {0, 1, 0, 0, 1, 255, 0, 0, 255},
				{1, 1, 0, 1, 1, 255, 0, 0, 255}, {2, 3, 0, 0, 0, 0, 255, 0, 255}, {6, 3, 0, 1, 0, 0, 255, 0, 255},
				{2, 8, 0, 0, 1, 0, 255, 0, 255}, {6, 8, 0, 1, 1, 0, 255, 0, 255}},
			{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}},
		{"cornered quad after a vertex: its own four, two triangles from its first",
			[](zoxBatchedVertices& b) {
				// The extra vertex in front moves the first corner to index 1, which shows a quad
				// that wrongly counts from 0.
				b.AddVertex(9, 9, 9, 1, 1, red);
				const batchedVertex_s corners[4] = {{1, 0, -1, 0.1f, 0.2f, 1, 2, 3, 4}, {-1, 0, -1, 0.3f, 0.2f, 1, 2, 3, 4},
					{1, 0, 1, 0.1f, 0.4f, 1, 2, 3, 4}, {-1, 0, 1, 0.3f, 0.4f, 1, 2, 3, 4}};
				// The pattern here is 0, 1, 2, 2, 1, 3 from the first corner, unlike the 0, 2, 1,
				// 1, 2, 3 of AddQuad, so the triangles follow the corners in the opposite turn.
				b.AddCorneredQuad(corners);
			},
			{{9, 9, 9, 1, 1, 255, 0, 0, 255}, {1, 0, -1, 0.1f, 0.2f, 1, 2, 3, 4}, {-1, 0, -1, 0.3f, 0.2f, 1, 2, 3, 4},
				{1, 0, 1, 0.1f, 0.4f, 1, 2, 3, 4}, {-1, 0, 1, 0.3f, 0.4f, 1, 2, 3, 4}},
			{1, 2, 3, 3, 2, 4}},
		{"line with two colours after a vertex takes absolute indices",
			[](zoxBatchedVertices& b) {
				// With one vertex before it, the line's ends sit at 1 and 2, and those are the
				// indices written.
				b.AddVertex(9, 9, 9, 1, 1, red);
				b.AddLine(1, 2, 3, 4, 5, 6, green, blue);
			},
			{{9, 9, 9, 1, 1, 255, 0, 0, 255}, {1, 2, 3, 0, 0, 0, 255, 0, 255}, {4, 5, 6, 0, 0, 0, 0, 255, 128}},
			{1, 2}},
		{"line in one colour",
			[](zoxBatchedVertices& b) { b.AddLine(-1, -2, -3, 1, 2, 3, red); },
			{{-1, -2, -3, 0, 0, 255, 0, 0, 255}, {1, 2, 3, 0, 0, 255, 0, 0, 255}},
			{0, 1}},
		{"triangle counts from the first vertex since the last draw",
			[](zoxBatchedVertices& b) {
				for (int i = 0; i < 3; ++i) {
					b.AddVertex(float(i), 0, 0, 0, 0, red);
				}
				b.AddTriangle(0, 1, 2);
				// Drawing moves the vertex start from 0 to 3 but keeps the arrays, so the earlier
				// vertices and indices are still there to compare.
				b.DrawElements();
				for (int i = 3; i < 7; ++i) {
					b.AddVertex(float(i), 0, 0, 0, 0, red);
				}
				// Counted from start 3, the corners 0, 2, 1 become indices 3, 5, 4.
				b.AddTriangle(0, 2, 1);
			},
			{{0, 0, 0, 0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 0, 255, 0, 0, 255}, {2, 0, 0, 0, 0, 255, 0, 0, 255},
				{3, 0, 0, 0, 0, 255, 0, 0, 255}, {4, 0, 0, 0, 0, 255, 0, 0, 255}, {5, 0, 0, 0, 0, 255, 0, 0, 255},
				{6, 0, 0, 0, 0, 255, 0, 0, 255}},
			{0, 1, 2, 3, 5, 4}},
		{"solid box: 8 corners in the bound's order, 12 triangles",
			[](zoxBatchedVertices& b) {
				// Puts the box's first corner at index 1: a triangle over corners 0, 1 and 3 is
				// stored as 1, 2, 4.
				b.AddVertex(0, 0, 0, 0, 0, red);
				b.AddBounds(zoxBound(1, 2, 3, 4, 5, 6), green);
			},
			{{0, 0, 0, 0, 0, 255, 0, 0, 255}, {4, 2, 3, 0, 0, 0, 255, 0, 255}, {4, 2, 6, 1, 0, 0, 255, 0, 255},
				{1, 2, 6, 1, 1, 0, 255, 0, 255}, {1, 2, 3, 0, 1, 0, 255, 0, 255}, {4, 5, 3, 0, 0, 0, 255, 0, 255},
				{4, 5, 6, 1, 0, 0, 255, 0, 255}, {1, 5, 6, 1, 1, 0, 255, 0, 255}, {1, 5, 3, 0, 1, 0, 255, 0, 255}},
			{1, 2, 4, 5, 8, 6, 1, 5, 2, 2, 6, 7, 3, 7, 8, 5, 1, 4, 2, 3, 4, 8, 7, 6, 3, 2, 7, 4, 3, 8, 8, 5, 4, 5, 6,
				2}},
	};
	for (const appendCase_s& entry : cases) {
		zoxBatchedVertices batch;
		entry.append(batch);
		// An ASSERT, because the loop below reads as many vertices as the case lists.
		ASSERT_EQ(batch.VertexCount(), entry.vertices.size()) << entry.name;
		for (size_t i = 0; i < entry.vertices.size(); ++i) {
			EXPECT_TRUE(Same(batch.Vertices()[i], entry.vertices[i]))
				<< entry.name << ": vertex " << i << " is " << Describe(batch.Vertices()[i]) << ", expected "
				<< Describe(entry.vertices[i]);
		}
		EXPECT_EQ(std::vector<uint32_t>(batch.Indices(), batch.Indices() + batch.IndexCount()), entry.indices)
			<< entry.name;
		EXPECT_FALSE(batch.Overflowed()) << entry.name;
	}
}

// ---------------------------------------------------------------------------
// Draws

TEST_F(BatchedVerticesTest, DrawsCoverWhatWasAppendedSinceTheLastDraw) {
	struct expectedDraw_s {
		rGeometryType_t type;
		unsigned int indexCount;
		unsigned int firstIndex;
	};
	struct drawCase_s {
		const char* name;
		std::vector<step_t> steps;
		std::vector<expectedDraw_s> draws;
		// The starts tell a draw that waited from one that uploaded: waiting leaves them alone,
		// while an upload moves them to the counts even when no index is there to draw.
		uint32_t vertexStart; // after the steps
		uint32_t indexStart;
	};
	const step_t draw = [](zoxBatchedVertices& b) { b.DrawElements(); };
	const step_t drawLines = [](zoxBatchedVertices& b) { b.DrawLineElements(); };
	// Two vertices and two indices, one short of a triangle in both.
	const step_t line = [](zoxBatchedVertices& b) { b.AddLine(0, 0, 0, 1, 1, 1, red); };
	const step_t vertex = [](zoxBatchedVertices& b) { b.AddVertex(0, 0, 0, 0, 0, red); };
	// Triangles need three pending vertices and three pending indices, lines two of each. When
	// nothing new can be drawn, the range drawn last is repeated, if there is one. After Quad,
	// draw and three loose vertices, the next draw therefore repeats indices 0 to 5 while the
	// vertex start goes on to 7.
	const drawCase_s cases[] = {
		{"two quads, one draw of 12 indices", {Quad, Quad, draw}, {{RGT_TRIANGLES, 12, 0}}, 8, 12},
		{"a later draw starts at the index start", {Quad, Quad, draw, Quad, draw},
			{{RGT_TRIANGLES, 12, 0}, {RGT_TRIANGLES, 6, 12}}, 12, 18},
		{"drawing again without appending repeats the range", {Quad, draw, Quad, Quad, draw, draw},
			{{RGT_TRIANGLES, 6, 0}, {RGT_TRIANGLES, 12, 6}, {RGT_TRIANGLES, 12, 6}}, 12, 18},
		{"two pending vertices wait for triangles, lines draw them", {line, draw, drawLines},
			{{RGT_LINES, 2, 0}}, 2, 2},
		{"lines after lines", {line, line, drawLines, line, drawLines},
			{{RGT_LINES, 4, 0}, {RGT_LINES, 2, 4}}, 6, 6},
		{"one pending vertex keeps even lines waiting", {vertex, drawLines, draw}, {}, 0, 0},
		{"two pending indices wait for triangles, lines draw them", {vertex, vertex, vertex, line, draw, drawLines},
			{{RGT_LINES, 2, 0}}, 5, 2},
		{"nothing appended draws nothing", {draw, drawLines}, {}, 0, 0},
		{"vertices without any index draw nothing", {vertex, vertex, vertex, draw}, {}, 3, 0},
		{"new vertices without indices repeat the previous range", {Quad, draw, vertex, vertex, vertex, draw},
			{{RGT_TRIANGLES, 6, 0}, {RGT_TRIANGLES, 6, 0}}, 7, 6},
	};
	for (const drawCase_s& entry : cases) {
		state.draws.clear();
		// A batch carries its starts and last range from step to step, so each case needs a new
		// one.
		zoxBatchedVertices batch;
		for (const step_t& step : entry.steps) {
			step(batch);
		}
		ASSERT_EQ(state.draws.size(), entry.draws.size()) << entry.name;
		for (size_t i = 0; i < entry.draws.size(); ++i) {
			const drawCall_s& made = state.draws[i];
			EXPECT_EQ(made.type, entry.draws[i].type) << entry.name << ", draw " << i;
			EXPECT_EQ(made.indexCount, entry.draws[i].indexCount) << entry.name << ", draw " << i;
			EXPECT_EQ(made.firstIndex, entry.draws[i].firstIndex) << entry.name << ", draw " << i;
			EXPECT_EQ(made.vertexBuffer, batch.VertexBuffer()) << entry.name << ", draw " << i;
			EXPECT_EQ(made.indexBuffer, batch.IndexBuffer()) << entry.name << ", draw " << i;
			EXPECT_EQ(made.layout, zoxRender::vtxLayout) << entry.name << ", draw " << i;
			// Three layout elements: position, texture coordinates and colour.
			EXPECT_EQ(made.elementCount, 3u) << entry.name << ", draw " << i;
			EXPECT_EQ(made.badIndices, 0) << entry.name << ", draw " << i << " names vertices the device lacks";
		}
		EXPECT_EQ(batch.VertexStart(), entry.vertexStart) << entry.name;
		EXPECT_EQ(batch.IndexStart(), entry.indexStart) << entry.name;
	}
}

TEST_F(BatchedVerticesTest, EachDrawUploadsOnlyTheNewRangeIntoBuffersMadeOnce) {
	zoxBatchedVertices batch;
	Quad(batch);
	EXPECT_EQ(batch.VertexBuffer(), nullptr) << "no device buffer before the first draw";
	EXPECT_TRUE(state.allocations.empty());
	batch.DrawElements();
	// Two quads before one draw, so the second upload has to cover both and begin where the first
	// ended.
	batch.AddQuad(5, 6, 7, 8, green);
	batch.AddQuad(9, 10, 11, 12, blue);
	batch.DrawElements();
	batch.DrawElements();

	struct allocationCase_s {
		bool index;
		unsigned int count;
		unsigned int elementSize;
	};
	// A vertex takes 24 bytes and an index 4. The index array holds one and a half times the
	// vertices: 32768 * 3 / 2 = 49152.
	const allocationCase_s allocations[] = {{false, 32768, 24}, {true, 49152, 4}};
	ASSERT_EQ(state.allocations.size(), 2u) << "one vertex and one index buffer for every draw";
	for (size_t i = 0; i < 2; ++i) {
		EXPECT_EQ(state.allocations[i].index, allocations[i].index) << "allocation " << i;
		EXPECT_EQ(state.allocations[i].count, allocations[i].count) << "allocation " << i;
		EXPECT_EQ(state.allocations[i].elementSize, allocations[i].elementSize) << "allocation " << i;
		EXPECT_EQ(state.allocations[i].usage, RBOU_DYNAMIC) << "allocation " << i;
		EXPECT_TRUE(state.allocations[i].withData) << "allocation " << i << " starts from the array";
	}

	// Sizes and offsets in bytes. The first quad's 4 vertices fill bytes 0 to 95, so the next 8 go
	// to offset 96 with size 192. Likewise 6 indices fill 24 bytes and the next 12 take 48 from
	// there.
	const mapCall_s maps[] = {
		{false, RBAT_WRITE_ONLY, false, 4 * 24, 0},
		{true, RBAT_WRITE_ONLY, false, 6 * 4, 0},
		{false, RBAT_WRITE_ONLY, false, 8 * 24, 4 * 24},
		{true, RBAT_WRITE_ONLY, false, 12 * 4, 6 * 4},
	};
	ASSERT_EQ(state.maps.size(), std::size(maps)) << "the repeated draw maps nothing";
	for (size_t i = 0; i < std::size(maps); ++i) {
		EXPECT_EQ(state.maps[i].index, maps[i].index) << "map " << i;
		EXPECT_EQ(state.maps[i].access, maps[i].access) << "map " << i;
		EXPECT_EQ(state.maps[i].discard, maps[i].discard) << "map " << i << " must keep the earlier ranges";
		EXPECT_EQ(state.maps[i].size, maps[i].size) << "map " << i;
		EXPECT_EQ(state.maps[i].offset, maps[i].offset) << "map " << i;
	}
	// Compares everything appended so far, which holds just when the second upload left the first
	// range untouched.
	for (unsigned int i = 0; i < batch.VertexCount(); ++i) {
		EXPECT_TRUE(Same(RecordingState::DeviceVertex(batch.VertexBuffer(), i), batch.Vertices()[i]))
			<< "device vertex " << i << " is " << Describe(RecordingState::DeviceVertex(batch.VertexBuffer(), i));
	}
	const FakeBuffer* indices = static_cast<const FakeBuffer*>(batch.IndexBuffer());
	for (unsigned int i = 0; i < batch.IndexCount(); ++i) {
		EXPECT_EQ(indices->Element(i), batch.Indices()[i]) << "device index " << i;
	}
}

TEST_F(BatchedVerticesTest, FailedUploadsDrawNothing) {
	struct failureCase_s {
		const char* name;
		bool refuseBuffers;
		bool failVertexMap;
		bool failIndexMap;
	};
	const failureCase_s cases[] = {
		{"the device makes no buffers", true, false, false},
		{"the vertex buffer will not map", false, true, false},
		{"the index buffer will not map", false, false, true},
	};
	for (const failureCase_s& entry : cases) {
		state.draws.clear();
		// The case before may have left the refusal on, and the first draw below has to succeed.
		state.refuseBuffers = false;
		zoxBatchedVertices batch;
		// A first, good draw leaves a range that a repeat would draw.
		Quad(batch);
		batch.DrawElements();
		ASSERT_EQ(state.draws.size(), 1u) << entry.name;
		state.refuseBuffers = entry.refuseBuffers;
		if (entry.refuseBuffers) {
			// The good draw has already made both buffers, and a kept buffer would hide the
			// refusal. Dropping them forces the next draw to ask again.
			batch.OnRestart();
		}
		// After the restart there are no buffers to set up, hence the null checks.
		if (batch.VertexBuffer()) {
			static_cast<FakeBuffer*>(batch.VertexBuffer())->failMap = entry.failVertexMap;
		}
		if (batch.IndexBuffer()) {
			static_cast<FakeBuffer*>(batch.IndexBuffer())->failMap = entry.failIndexMap;
		}
		Quad(batch);
		batch.DrawElements();
		// The second call is the telling one: with nothing pending it would repeat the last range,
		// so a failed upload has to clear that range too.
		batch.DrawElements();
		EXPECT_EQ(state.draws.size(), 1u) << entry.name << ": nothing after the failed upload is drawn";
		EXPECT_EQ(batch.VertexStart(), batch.VertexCount()) << entry.name << ": the lost range is not retried";
		// When just the index map fails, the vertex buffer has already been mapped, and it must
		// have been closed again on the way out.
		for (zoxRHIBuffer* buffer : {batch.VertexBuffer(), batch.IndexBuffer()}) {
			if (buffer) {
				EXPECT_FALSE(buffer->IsMapped()) << entry.name;
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Frames, overflow and growth

TEST_F(BatchedVerticesTest, APresentedFrameStartsTheNextAppendFromEmptyArrays) {
	struct frameCase_s {
		const char* name;
		std::function<void(RecordingState&)> between;
		bool startsOver;
	};
	const frameCase_s cases[] = {
		{"same frame", [](RecordingState&) {}, false},
		{"buffers swapped", [](RecordingState& s) { s.SwapBuffers(); }, true},
		{"device reset to frame 0", [](RecordingState& s) { s.Reset(); }, true},
	};
	for (const frameCase_s& entry : cases) {
		// A frame other than 0, so that the device reset to 0 is a change the batch can see.
		state.frame = 5;
		state.draws.clear();
		state.allocations.clear();
		zoxBatchedVertices batch;
		Quad(batch);
		batch.DrawElements();
		EXPECT_EQ(batch.FrameMark(), 5u) << entry.name;
		// Changes the state alone. The batch is not told and finds out at its next append, by
		// comparing the frame number with its mark.
		entry.between(state);
		batch.AddQuad(1, 1, 1, 1, green);
		EXPECT_EQ(batch.FrameMark(), state.frame) << entry.name;
		EXPECT_EQ(batch.VertexCount(), entry.startsOver ? 4u : 8u) << entry.name;
		EXPECT_EQ(batch.IndexCount(), entry.startsOver ? 6u : 12u) << entry.name;
		// The quad appended last begins four vertices before the end, whether or not the arrays
		// started over.
		EXPECT_EQ(batch.Vertices()[batch.VertexCount() - 4].g, 255) << entry.name;
		batch.DrawElements();
		ASSERT_EQ(state.draws.size(), 2u) << entry.name;
		EXPECT_EQ(state.draws[1].firstIndex, entry.startsOver ? 0u : 6u) << entry.name;
		EXPECT_EQ(state.draws[1].indexCount, 6u) << entry.name;
		// Presenting cleared the written marks, so no bad index here means the new quad was
		// uploaded again into the buffers that were kept.
		EXPECT_EQ(state.draws[1].badIndices, 0) << entry.name;
		EXPECT_EQ(state.allocations.size(), 2u) << entry.name << ": the device buffers are kept";
	}
}

TEST_F(BatchedVerticesTest, AppendsThatDoNotFitAreDroppedAndTheNextFrameDoubles) {
	struct overflowCase_s {
		const char* name;
		step_t fill;
		uint32_t vertexCount;
		uint32_t indexCount;
		bool overflowed;
	};
	const overflowCase_s cases[] = {
		{"40,000 vertices keep the first 32,768",
			[](zoxBatchedVertices& b) {
				for (int i = 0; i < 40000; ++i) {
					b.AddVertex(float(i), 0, 0, 0, 0, red);
				}
			},
			32768, 0, true},
		{"exactly 32,768 vertices fit",
			[](zoxBatchedVertices& b) {
				for (int i = 0; i < 32768; ++i) {
					b.AddVertex(float(i), 0, 0, 0, 0, red);
				}
			},
			32768, 0, false},
		{"quads need room beyond their last vertex",
			[](zoxBatchedVertices& b) {
				// 8191 quads use 32764 vertices and 49146 indices. One more would end exactly on
				// 32768 and 49152, but a quad must leave a slot over, so it is dropped.
				for (int i = 0; i < 8200; ++i) {
					b.AddQuad(float(i), 0, 1, 1, red);
				}
			},
			8191 * 4, 8191 * 6, true},
		{"cornered quads stop where a flat quad does",
			[](zoxBatchedVertices& b) {
				const batchedVertex_s corners[4] = {};
				for (int i = 0; i < 8200; ++i) {
					b.AddCorneredQuad(corners);
				}
			},
			8191 * 4, 8191 * 6, true},
		{"triangles stop three short of the index capacity",
			[](zoxBatchedVertices& b) {
				for (int i = 0; i < 3; ++i) {
					b.AddVertex(float(i), 0, 0, 0, 0, red);
				}
				// 16383 triangles use 49149 indices. The next would fill the last three of 49152
				// and is dropped, so the limit is strict here as well.
				for (int i = 0; i < 16400; ++i) {
					b.AddTriangle(0, 1, 2);
				}
			},
			3, 16383 * 3, true},
		{"lines fill the vertex array to the last slot",
			[](zoxBatchedVertices& b) {
				// 16384 lines end exactly on vertex 32768 and are kept, unlike quads. The one
				// after that sets the overflow flag, with index room still left.
				for (int i = 0; i < 16385; ++i) {
					b.AddLine(0, 0, 0, 1, 1, 1, red);
				}
			},
			32768, 32768, true},
		{"boxes run out of indices first",
			[](zoxBatchedVertices& b) {
				// 1365 boxes use 49140 indices and a further 36 would pass 49152, while their
				// 10920 vertices are far from the limit.
				for (int i = 0; i < 1400; ++i) {
					b.AddBounds(zoxBound(0, 0, 0, 1, 1, 1), red);
				}
			},
			1365 * 8, 1365 * 36, true},
	};
	for (const overflowCase_s& entry : cases) {
		// The case before presented a frame, so the number goes back to 0 and each case begins
		// alike.
		state.frame = 0;
		state.draws.clear();
		state.allocations.clear();
		zoxBatchedVertices batch;
		entry.fill(batch);
		EXPECT_EQ(batch.VertexCount(), entry.vertexCount) << entry.name;
		EXPECT_EQ(batch.IndexCount(), entry.indexCount) << entry.name;
		EXPECT_EQ(batch.Overflowed(), entry.overflowed) << entry.name;
		EXPECT_EQ(batch.VertexCapacity(), 32768u) << entry.name << ": no growth within the frame";
		batch.DrawElements();
		// The cases made of loose vertices draw nothing, so this loop may have no draws to look
		// at.
		for (const drawCall_s& made : state.draws) {
			EXPECT_EQ(made.badIndices, 0) << entry.name;
		}

		state.SwapBuffers();
		// The first append after the present does the work: it empties the arrays and, if the last
		// frame overflowed, doubles them.
		Quad(batch);
		const uint32_t vertices = entry.overflowed ? 65536 : 32768;
		EXPECT_EQ(batch.VertexCapacity(), vertices) << entry.name;
		EXPECT_EQ(batch.IndexCapacity(), vertices * 3 / 2) << entry.name;
		EXPECT_FALSE(batch.Overflowed()) << entry.name;
		EXPECT_EQ(batch.VertexCount(), 4u) << entry.name;
		bool zeroed = true;
		// Starts behind the four vertices of the new quad. Arrays that did not grow still hold the
		// old frame's values, so the check is left out for them.
		for (uint32_t i = 4; i < batch.VertexCapacity() && entry.overflowed; ++i) {
			zeroed = zeroed && batch.Vertices()[i].x == 0 && batch.Vertices()[i].r == 0;
		}
		EXPECT_TRUE(zeroed) << entry.name << ": the grown arrays start zero-filled";

		batch.DrawElements();
		// A grown frame re-creates both device buffers at the new sizes.
		const size_t made = state.allocations.size();
		// Guards the subtraction below, which would wrap round with fewer than two allocations.
		ASSERT_GE(made, 2u) << entry.name;
		// The last two allocations are the vertex buffer and then the index buffer.
		EXPECT_EQ(state.allocations[made - 2].count, vertices) << entry.name;
		EXPECT_EQ(state.allocations[made - 1].count, vertices * 3 / 2) << entry.name;
		// The draw before the present made one pair of buffers, even in the cases with vertices
		// alone. Growth adds a second pair, four in all, and without it the first pair goes on
		// serving.
		EXPECT_EQ(made, 2u * (entry.overflowed ? 2 : 1)) << entry.name;
		EXPECT_EQ(state.draws.back().badIndices, 0) << entry.name;
	}
}

TEST_F(BatchedVerticesTest, IndicesNamingDroppedVerticesNeverReachTheDevice) {
	// Leaves exactly one free vertex slot, number 32767, so the next append of several vertices
	// meets the limit partway.
	const auto fillAllButOne = [](zoxBatchedVertices& b) {
		for (int i = 0; i < 32767; ++i) {
			b.AddVertex(float(i), 0, 0, 0, 0, red);
		}
	};
	struct droppedCase_s {
		const char* name;
		step_t steps;
		uint32_t vertexCount;
		uint32_t indexCount;
		bool overflowed;
	};
	const droppedCase_s cases[] = {
		{"triangle over two dropped vertices",
			[&](zoxBatchedVertices& b) {
				fillAllButOne(b);
				for (int i = 0; i < 3; ++i) {
					b.AddVertex(1, 1, 1, 0, 0, green);
				}
				// The first green vertex took slot 32767 and the other two were dropped. Index
				// 32768 names nothing, so the whole triangle is left out and not just that corner.
				b.AddTriangle(32766, 32767, 32768);
			},
			32768, 0, true},
		{"triangle of kept vertices in an overflowed frame stays",
			[&](zoxBatchedVertices& b) {
				fillAllButOne(b);
				b.AddVertex(1, 1, 1, 0, 0, green);
				b.AddVertex(2, 2, 2, 0, 0, green);
				// The second green vertex was dropped and set the overflow flag, yet these three
				// indices all lie below the count of 32768. Overflow alone must not cost a good
				// triangle.
				b.AddTriangle(32765, 32766, 32767);
			},
			32768, 3, true},
		{"line with only its first end room goes whole",
			[&](zoxBatchedVertices& b) {
				fillAllButOne(b);
				// A line needs two slots and one is free. The count stays at 32767, so no lone end
				// is left behind.
				b.AddLine(0, 0, 0, 1, 1, 1, green);
			},
			32767, 0, true},
		{"triangle naming vertices never appended",
			[](zoxBatchedVertices& b) {
				b.AddVertex(0, 0, 0, 0, 0, red);
				b.AddVertex(1, 0, 0, 0, 0, red);
				// Refused because vertex 2 was not appended. The arrays had room, so this does not
				// count as overflow and brings no growth.
				b.AddTriangle(0, 1, 2);
			},
			2, 0, false},
		{"triangle counted from the start names a vertex beyond the count",
			[](zoxBatchedVertices& b) {
				Quad(b);
				b.DrawElements();
				b.AddVertex(0, 0, 0, 0, 0, red);
				b.AddVertex(1, 0, 0, 0, 0, red);
				b.AddVertex(2, 0, 0, 0, 0, red);
				// The start is 4 after the draw, so corner 3 means vertex 7, while the last one is
				// 6. Tested before the start was added, 3 would look valid.
				b.AddTriangle(0, 1, 3);
			},
			7, 6, false},
	};
	for (const droppedCase_s& entry : cases) {
		state.draws.clear();
		zoxBatchedVertices batch;
		entry.steps(batch);
		EXPECT_EQ(batch.VertexCount(), entry.vertexCount) << entry.name;
		EXPECT_EQ(batch.IndexCount(), entry.indexCount) << entry.name;
		EXPECT_EQ(batch.Overflowed(), entry.overflowed) << entry.name;
		// Checks the batch's own array as well as the draws, since indices left there could reach
		// the device with a later draw.
		for (uint32_t i = 0; i < batch.IndexCount(); ++i) {
			EXPECT_LT(batch.Indices()[i], batch.VertexCount()) << entry.name << ": index " << i;
		}
		batch.DrawElements();
		batch.DrawLineElements();
		for (const drawCall_s& made : state.draws) {
			EXPECT_EQ(made.badIndices, 0) << entry.name;
		}
	}
}

// ---------------------------------------------------------------------------
// Lifecycle

// The device's restart and the renderer's shutdown both end the device the
// buffers were made on: a renderer started again draws on buffers of its own.
TEST_F(BatchedVerticesTest, RestartOrShutdownDropsTheDeviceBuffersAndTheNextDrawMakesThemAgain) {
	for (const zoxEvent<>& event : {zoxRenderEvents::OnRestart, zoxRenderEvents::OnShutdown}) {
		SCOPED_TRACE(event.Name());
		// A state for each event, so the allocations and draws count from zero. It is declared
		// outside the batch's scope because the batch's buffers report to it when they die.
		RecordingState device;
		zoxRHI::cState = &device;
		// The address is kept as a number because it is used after the batch has been destroyed,
		// for comparison alone.
		uintptr_t gone = 0;
		{
			zoxBatchedVertices batch;
			gone = reinterpret_cast<uintptr_t>(&batch);
			EXPECT_EQ(CallbacksOf(gone, event.Name()), 0) << "a batch listens only once subscribed";
			batch.Subscribe();
			// The second call shows that subscribing again does not register a second callback.
			batch.Subscribe();
			EXPECT_EQ(CallbacksOf(gone, event.Name()), 1) << "the batch listens to the renderer's event, once";
			// Any frame but 0, so that the mark being 0 after the event shows it was really reset.
			device.frame = 3;
			Quad(batch);
			batch.DrawElements();
			ASSERT_NE(batch.VertexBuffer(), nullptr);

			zoxRender::Delegate().Exec(event);
			EXPECT_EQ(batch.VertexBuffer(), nullptr);
			EXPECT_EQ(batch.IndexBuffer(), nullptr);
			EXPECT_TRUE(device.live.empty()) << "the device buffers were released";
			EXPECT_EQ(batch.VertexCount(), 0u);
			EXPECT_EQ(batch.IndexCount(), 0u);
			EXPECT_EQ(batch.VertexStart(), 0u);
			EXPECT_EQ(batch.FrameMark(), 0u);
			EXPECT_EQ(batch.LastDrawnRange().indexCount, 0u);

			batch.DrawElements();
			EXPECT_EQ(device.draws.size(), 1u) << "nothing is left to draw after the event";
			// Puts the device at frame 0, the same as the batch's cleared mark, so the next append
			// sees no new frame and relies on the arrays having been emptied by the event.
			device.Reset();
			Quad(batch);
			batch.DrawElements();
			// Two buffers from before the event and two from after it.
			EXPECT_EQ(device.allocations.size(), 4u) << "both buffers made again";
			ASSERT_EQ(device.draws.size(), 2u);
			EXPECT_EQ(device.draws[1].firstIndex, 0u);
			EXPECT_EQ(device.draws[1].badIndices, 0);
		}
		EXPECT_EQ(CallbacksOf(gone, event.Name()), 0) << "a destroyed batch no longer listens";
		// The batch is gone, but the device dies at the end of this pass, so the global must stop
		// pointing at it first.
		zoxRHI::cState = &state;
	}
}

TEST_F(BatchedVerticesTest, ResetEmptiesTheFrameButKeepsTheDeviceBuffers) {
	zoxBatchedVertices batch;
	Quad(batch);
	batch.DrawElements();
	// Kept to show that Reset leaves the same buffer in use, unlike the restart, which lets it go.
	zoxRHIBuffer* buffer = batch.VertexBuffer();
	batch.Reset();
	EXPECT_EQ(batch.VertexCount(), 0u);
	EXPECT_EQ(batch.IndexStart(), 0u);
	EXPECT_EQ(batch.LastDrawnRange().indexCount, 0u);
	batch.DrawElements();
	EXPECT_EQ(state.draws.size(), 1u) << "no range is left to repeat";
	EXPECT_EQ(batch.VertexBuffer(), buffer);
}

TEST_F(BatchedVerticesTest, TheProgramBatchIsReadyBeforeItsFirstUse) {
	// The renderer's own batch, shared by the whole program. The counts hold as long as no earlier
	// test in the same run has appended to it.
	const zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
	EXPECT_EQ(batch.VertexCapacity(), 32768u);
	EXPECT_EQ(batch.IndexCapacity(), 49152u);
	EXPECT_EQ(batch.VertexCount(), 0u);
	EXPECT_EQ(CallbacksOf(reinterpret_cast<uintptr_t>(&batch)), 1) << "it listens to the restart";
}

// The layout has to agree with the struct byte for byte: 12 bytes of position, 8 of texture
// coordinates and 4 of colour make 24. The device reads by these offsets, so a member moved in one
// place and not in the other would garble the draws.
TEST(BatchedVertexLayout, DescribesTheTwentyFourByteVertex) {
	struct layoutCase_s {
		rVertexAttributes_t attribute;
		rhiVertexElementType_t type;
		uint64_t offset;
	};
	const layoutCase_s expected[] = {
		{RVA_ATTRIB0, RVET_FLOAT3, offsetof(batchedVertex_s, x)},
		{RVA_ATTRIB1, RVET_FLOAT2, offsetof(batchedVertex_s, u)},
		{RVA_ATTRIB2, RVET_UBYTE4N, offsetof(batchedVertex_s, r)},
	};
	for (size_t i = 0; i < std::size(expected); ++i) {
		EXPECT_EQ(zoxRender::vtxLayout[i].attribute, expected[i].attribute) << "element " << i;
		EXPECT_EQ(zoxRender::vtxLayout[i].type, expected[i].type) << "element " << i;
		EXPECT_EQ(zoxRender::vtxLayout[i].offset, expected[i].offset) << "element " << i;
		// A divisor of 0 steps the attribute once per vertex and not once per instance.
		EXPECT_EQ(zoxRender::vtxLayout[i].divisor, 0u) << "element " << i;
	}
	// The offsets expected above move along with the struct. These fixed numbers notice when the
	// struct itself changes.
	EXPECT_EQ(offsetof(batchedVertex_s, u), 12u);
	EXPECT_EQ(offsetof(batchedVertex_s, r), 20u);
}

// ---------------------------------------------------------------------------
// On a real device: quads batched into one range, read back as pixels.

namespace {

// Position and colour of the batched vertex, straight into clip space, in
// the shader-file conventions of the shader manager.
const char* const batchProgramText = R"(
#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
in vec4 attrib2;
var_out vec4 colour;
void main() {
	colour = attrib2;
	gl_Position = vec4(attrib0, 1.0);
}
#endif
#ifdef SHADER_PIXEL
var_in vec4 colour;
void main() {
	outFragment0 = colour;
}
#endif
)";

// What a quarter of the window shows. NONE covers the black clear colour as well as any mixture
// that is not clearly one of the three.
enum quarterColour_e { NONE, RED, GREEN, BLUE };

// Draws with a program that passes positions through unchanged, so a quad's coordinates are clip
// space and -1 to 1 spans the window. One quad of side 1 then fills a quarter.
class BatchedVerticesGL : public GLTest {
protected:
	void SetUp() override {
		GLTest::SetUp();
		// The base may have skipped for want of a context, and then there is no device to load the
		// program on.
		if (IsSkipped()) {
			return;
		}
		zoxRHIShader* program = LoadTestProgram("progs/test_batch", batchProgramText);
		ASSERT_NE(program, nullptr);
		ASSERT_FALSE(program->LinkFailed()) << app().printed;
		// Quads are wound for the engine's y-down screen projection; this
		// test draws straight into clip space.
		state().SetCull(false);
		state().SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
	}

	static quarterColour_e ColourAt(int x, int y) {
		const std::array<unsigned char, 4> pixel = Pixel(x, y);
		// The thresholds leave room for rounding in the framebuffer while still telling a full
		// channel from an empty one.
		if (pixel[0] > 200 && pixel[1] < 50 && pixel[2] < 50) {
			return RED;
		}
		if (pixel[1] > 200 && pixel[0] < 50 && pixel[2] < 50) {
			return GREEN;
		}
		if (pixel[2] > 200 && pixel[0] < 50 && pixel[1] < 50) {
			return BLUE;
		}
		return NONE;
	}

	// Lower-left, lower-right, upper-left, upper-right quarter centres.
	static std::vector<quarterColour_e> Quarters() {
		// The middle of each quarter lies well away from the quads' edges, so rasterisation at the
		// borders does not matter.
		return {ColourAt(WIDTH / 4, HEIGHT / 4), ColourAt(3 * WIDTH / 4, HEIGHT / 4),
			ColourAt(WIDTH / 4, 3 * HEIGHT / 4), ColourAt(3 * WIDTH / 4, 3 * HEIGHT / 4)};
	}
};

}

TEST_F(BatchedVerticesGL, QuadsBatchedIntoOneRangeDrawInOneCall) {
	// The blue shared by the other tests has alpha 128. An opaque one gives the same pixel whether
	// or not blending is on.
	const zoxColor opaqueBlue{0, 0, 255, 255};
	struct stage_s {
		const char* name;
		step_t append;
		std::vector<quarterColour_e> quarters;
	};
	const stage_s stages[] = {
		{"two quads, one draw",
			[](zoxBatchedVertices& b) {
				// From (-1, -1) to (0, 0) is the lower-left quarter, and from (0, 0) to (1, 1) the
				// upper-right.
				b.AddQuad(-1, -1, 0, 1, 1, red);
				b.AddQuad(0, 0, 0, 1, 1, green);
			},
			{RED, NONE, NONE, GREEN}},
		{"the next draw holds only the quad appended since",
			[&](zoxBatchedVertices& b) { b.AddQuad(-1, 0, 0, 1, 1, opaqueBlue); }, {NONE, NONE, BLUE, NONE}},
		{"no append repeats the last range", [](zoxBatchedVertices&) {}, {NONE, NONE, BLUE, NONE}},
		{"after a presented frame the batch starts over",
			[](zoxBatchedVertices& b) {
				// Presenting raises the frame number, so the quad appended next lands at the start
				// of the arrays.
				state().SwapBuffers();
				b.AddQuad(0, -1, 0, 1, 1, green);
			},
			{NONE, GREEN, NONE, NONE}},
	};
	// One batch serves all the stages. Each builds on the ranges the one before left, so their
	// order matters.
	zoxBatchedVertices batch;
	for (const stage_s& entry : stages) {
		entry.append(batch);
		// Cleared before each draw, so the quarters show what this draw produced and nothing from
		// earlier ones.
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
		// Read after the append, since that step may present a frame. The difference then belongs
		// to DrawElements alone.
		const int before = DebugFigure("Draw Calls");
		batch.DrawElements();
		EXPECT_EQ(DebugFigure("Draw Calls"), before + 1) << entry.name;
		EXPECT_EQ(Quarters(), entry.quarters) << entry.name;
		EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << entry.name;
	}
	// Three quads, 12 vertices, had been appended before the present. Just the last stage's quad
	// is left.
	EXPECT_EQ(batch.VertexCount(), 4u) << "the presented frame emptied the arrays";
	EXPECT_TRUE(app().assertions.empty());
}
