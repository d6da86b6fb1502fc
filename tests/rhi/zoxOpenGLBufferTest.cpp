// GL buffers on a real context: creation by usage and kind, the live
// resource figures, Map with its access kinds, orphaning, offsets and
// zeroing, UnMap, and the assertions that guard misuse.
#include "framework/zoxRefCountPtr.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "zoxGLTestFixture.h"

#include <cstring>
#include <vector>

namespace {

using OpenGLBuffer = GLTest;
using bufferPtr_t = zoxRefCountPtr<zoxRHIBuffer>;

// The cast is unchecked and holds because these tests take their buffers from the OpenGL state.
// The result carries no reference of its own and is valid only while the handle keeps the buffer
// alive.
zoxOpenGLBufferBase* GL(const bufferPtr_t& buffer) {
	return static_cast<zoxOpenGLBufferBase*>(buffer.Get());
}

// The buffer's bytes as the device holds them.
std::vector<unsigned char> Contents(zoxOpenGLBufferBase* buffer) {
	std::vector<unsigned char> bytes(buffer->Size(), 0);
	// The copy-read target is bound straight through GL, so the array and element bindings, the
	// state's cached names and its bind count stay as the test left them. The buffer must be
	// unmapped first, because GL refuses to read back one that is mapped.
	zoxGL::gl.BindBuffer(GL_COPY_READ_BUFFER, buffer->BufferId());
	zoxGL::gl.GetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
	zoxGL::gl.BindBuffer(GL_COPY_READ_BUFFER, 0);
	return bytes;
}

GLint Parameter(GLenum target, GLuint name, GLenum parameter) {
	GLint value = -1;
	// Size, usage and access flags belong to the buffer object and not to the target, so asking
	// through copy-read gives the same answer and leaves the bindings under test alone.
	zoxGL::gl.BindBuffer(GL_COPY_READ_BUFFER, name);
	zoxGL::gl.GetBufferParameteriv(GL_COPY_READ_BUFFER, parameter, &value);
	zoxGL::gl.BindBuffer(GL_COPY_READ_BUFFER, 0);
	return value;
}

}

TEST_F(OpenGLBuffer, CreationFollowsUsageAndKind) {
	struct creationCase_s {
		const char* name;
		bool index;
		unsigned int count;
		unsigned int elementSize;
		int32_t usage;
		bool allocated;
		unsigned int size;
		unsigned int storedElementSize;
		GLint glUsage;
	};
	// The size is the count times the stored element size. An index size other than 2 is stored as
	// 4, so 6 indices of size 3 take 24 bytes and not 18. Usage 2 still reports its 96 bytes and
	// counts as a live buffer although it has no GL storage.
	const creationCase_s cases[] = {
		{"dynamic vertices", false, 4, 24, 1, true, 96, 24, GL_DYNAMIC_DRAW},
		{"static vertices", false, 3, 12, 0, true, 36, 12, GL_STATIC_DRAW},
		{"usage 2 makes no GL buffer", false, 4, 24, 2, false, 96, 24, 0},
		{"16-bit indices", true, 36, 2, 0, true, 72, 2, GL_STATIC_DRAW},
		{"32-bit indices", true, 6, 4, 1, true, 24, 4, GL_DYNAMIC_DRAW},
		{"an odd index size is 32-bit", true, 6, 3, 0, true, 24, 4, GL_STATIC_DRAW},
	};
	for (const creationCase_s& entry : cases) {
		const char* figure = entry.index ? "Index Buffers" : "Vertex Buffers";
		// The figure is compared with its value before the creation, so the handle has to go out
		// of scope inside the loop for the count to fall back.
		const int before = DebugFigure(figure);
		{
			bufferPtr_t buffer = entry.index
				? state().AllocateIndexBuffer(nullptr, entry.count, entry.elementSize,
					  static_cast<rBufferUsage_t>(entry.usage))
				: state().AllocateVertexBuffer(nullptr, entry.count, entry.elementSize,
					  static_cast<rBufferUsage_t>(entry.usage));
			ASSERT_NE(buffer.Get(), nullptr) << entry.name;
			zoxOpenGLBufferBase* gl = GL(buffer);
			EXPECT_EQ(gl->IsAllocated(), entry.allocated) << entry.name;
			EXPECT_EQ(gl->Size(), entry.size) << entry.name;
			EXPECT_EQ(gl->ElementSize(), entry.storedElementSize) << entry.name;
			EXPECT_EQ(gl->Target(), entry.index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER) << entry.name;
			EXPECT_EQ(DebugFigure(figure), before + 1) << entry.name;
			if (entry.allocated) {
				EXPECT_EQ(Parameter(gl->Target(), gl->BufferId(), GL_BUFFER_SIZE), static_cast<GLint>(entry.size))
					<< entry.name;
				EXPECT_EQ(Parameter(gl->Target(), gl->BufferId(), GL_BUFFER_USAGE), entry.glUsage) << entry.name;
			}
			EXPECT_EQ(state().CachedArrayBuffer(), 0u) << entry.name << ": creation leaves nothing bound";
			EXPECT_EQ(state().CachedElementBuffer(), 0u) << entry.name;
		}
		EXPECT_EQ(DebugFigure(figure), before) << entry.name << ": the last reference releases it";
	}
	// The message is evaluated only when the check fails, that is when the list has an entry, so
	// front() is not called on an empty list.
	EXPECT_TRUE(app().assertions.empty()) << app().assertions.front();
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLBuffer, CreationCopiesTheGivenContents) {
	std::vector<unsigned char> data(48);
	for (size_t i = 0; i < data.size(); ++i) {
		// The largest value is 47 * 5 = 235, so no byte wraps and all 48 differ; a shifted or
		// shortened copy cannot match. The vector's length has to equal 4 * 12, the number of
		// bytes that the creation reads.
		data[i] = static_cast<unsigned char>(i * 5);
	}
	bufferPtr_t buffer = state().AllocateVertexBuffer(data.data(), 4, 12, RBOU_STATIC);
	EXPECT_EQ(Contents(GL(buffer)), data);
}

TEST_F(OpenGLBuffer, MapHandsOutTheBytesAtTheOffsetAndZeroesWhenDiscarding) {
	struct mapCase_s {
		const char* name;
		int32_t access;
		bool discard;
		unsigned int size;
		unsigned int offset;
		// Bytes [zeroFrom, zeroTo) read 0 afterwards, the rest keep 0xAB (unless orphaned).
		unsigned int zeroFrom;
		unsigned int zeroTo;
		bool orphaned;
	};
	// The buffers hold 16 * 16 = 256 bytes. In the row that discards 64 bytes at 224 the range
	// would end at 288, so the zeroing has to stop at 256.
	const mapCase_s cases[] = {
		{"write-only with offset, discarding 64 at 128", 1, true, 64, 128, 128, 192, false},
		{"read-write with offset, no discard", 2, false, 64, 128, 0, 0, false},
		{"discard of a size at offset 0", 1, true, 16, 0, 0, 16, false},
		{"discard reaching past the end zeroes only the buffer", 1, true, 64, 224, 224, 256, false},
		{"discard without size orphans the storage", 1, true, 0, 0, 0, 0, true},
		{"read-only", 0, false, 0, 8, 0, 0, false},
	};
	std::vector<unsigned char> pattern(256, 0xAB);
	for (const mapCase_s& entry : cases) {
		bufferPtr_t buffer = state().AllocateVertexBuffer(pattern.data(), 16, 16, RBOU_DYNAMIC);
		zoxOpenGLBufferBase* gl = GL(buffer);
		const int binds = DebugFigure("Buffer Binds");
		unsigned char* mapped = static_cast<unsigned char*>(
			buffer->Map(static_cast<rBufferAccessType_t>(entry.access), entry.discard, entry.size, entry.offset));
		ASSERT_NE(mapped, nullptr) << entry.name;
		EXPECT_TRUE(buffer->IsMapped()) << entry.name;
		EXPECT_EQ(DebugFigure("Buffer Binds"), binds + 1) << entry.name;
		EXPECT_EQ(state().CachedArrayBuffer(), gl->BufferId()) << entry.name;
		// This has to be asked while the buffer is mapped. The mask keeps the read and write bits,
		// 1 and 2, and drops others that a mapping may carry.
		EXPECT_EQ(Parameter(GL_ARRAY_BUFFER, gl->BufferId(), GL_BUFFER_ACCESS_FLAGS) & 0x3,
			entry.access == 0 ? GL_MAP_READ_BIT : entry.access == 1 ? GL_MAP_WRITE_BIT
																	: (GL_MAP_READ_BIT | GL_MAP_WRITE_BIT))
			<< entry.name;
		// Memory mapped for writing only must not be read, and orphaned storage has no defined
		// contents, so neither is looked at here.
		if (entry.access != 1 && !entry.orphaned) {
			EXPECT_EQ(mapped[0], 0xAB) << entry.name << ": the answer points into the contents";
		}
		// The address is offset bytes into the mapping: writing there lands there.
		if (entry.access != 0 && entry.offset + 4 <= gl->Size()) {
			std::memset(mapped, 0x11, 4);
		}
		buffer->UnMap();
		EXPECT_FALSE(buffer->IsMapped()) << entry.name;
		EXPECT_EQ(state().CachedArrayBuffer(), 0u) << entry.name;

		if (entry.orphaned) {
			continue; // new storage without contents
		}
		const std::vector<unsigned char> bytes = Contents(gl);
		for (unsigned int i = 0; i < bytes.size(); ++i) {
			unsigned char expected = 0xAB;
			if (i >= entry.zeroFrom && i < entry.zeroTo) {
				expected = 0;
			}
			// The test's own write comes after the zeroing and wins over it. In the first row
			// bytes 128 to 131 read 0x11, 132 to 191 read 0 and the rest keep 0xAB.
			if (entry.access != 0 && i >= entry.offset && i < entry.offset + 4) {
				expected = 0x11;
			}
			ASSERT_EQ(bytes[i], expected) << entry.name << " at byte " << i;
		}
	}
	EXPECT_TRUE(app().assertions.empty());
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLBuffer, AnAccessOutsideTheTableMapsNothingAndBindsNothing) {
	bufferPtr_t buffer = state().AllocateVertexBuffer(nullptr, 4, 24, RBOU_DYNAMIC);
	const int binds = DebugFigure("Buffer Binds");
	EXPECT_EQ(buffer->Map(static_cast<rBufferAccessType_t>(3), true, 0, 0), nullptr);
	EXPECT_FALSE(buffer->IsMapped());
	// An unchanged count shows that the access is refused before the buffer is bound, and so
	// before the requested discard could touch the storage.
	EXPECT_EQ(DebugFigure("Buffer Binds"), binds);
	EXPECT_EQ(state().CachedArrayBuffer(), 0u);
	EXPECT_TRUE(app().assertions.empty());
}

TEST_F(OpenGLBuffer, MisuseFailsItsAssertions) {
	struct misuseCase_s {
		const char* name;
		rBufferUsage_t usage;
		bool mapFirst;
		std::vector<std::string> assertions;
		bool mapped;
	};
	// The test application answers each assertion with "Continue", so the call goes on after its
	// report. A static buffer is reported and mapped all the same, while the other two cases
	// return null.
	const misuseCase_s cases[] = {
		{"mapping a static buffer", RBOU_STATIC, false, {"this->m_usageType != RBOU_STATIC"}, true},
		{"mapping twice", RBOU_DYNAMIC, true, {"this->m_bMapped == false"}, false},
		{"mapping a buffer without GL storage", static_cast<rBufferUsage_t>(2), false,
			{"this->IsAllocated()"}, false},
	};
	for (const misuseCase_s& entry : cases) {
		bufferPtr_t buffer = state().AllocateVertexBuffer(nullptr, 4, 16, entry.usage);
		if (entry.mapFirst) {
			ASSERT_NE(buffer->Map(RBAT_WRITE_ONLY, false, 0, 0), nullptr);
		}
		// Clearing here leaves only the reports of the next Map call, and comparing the whole list
		// demands exactly one.
		app().assertions.clear();
		void* mapped = buffer->Map(RBAT_WRITE_ONLY, false, 0, 0);
		EXPECT_EQ(app().assertions, entry.assertions) << entry.name;
		EXPECT_EQ(mapped != nullptr, entry.mapped) << entry.name;
		buffer->UnMap();
		EXPECT_FALSE(buffer->IsMapped()) << entry.name;
	}
	app().assertions.clear();
	{
		// Dropping a mapped buffer is reported; the GL buffer goes all the same.
		bufferPtr_t buffer = state().AllocateVertexBuffer(nullptr, 4, 16, RBOU_DYNAMIC);
		ASSERT_NE(buffer->Map(RBAT_WRITE_ONLY, false, 0, 0), nullptr);
	}
	EXPECT_EQ(app().assertions, std::vector<std::string>{"this->m_bMapped == false"});
	// This is an absolute count, so every vertex buffer made in the loop above must be gone as
	// well as the one dropped while mapped.
	EXPECT_EQ(DebugFigure("Vertex Buffers"), 0);
}

TEST_F(OpenGLBuffer, DeletingTheBoundBufferClearsTheCachedBinding) {
	bufferPtr_t buffer = state().AllocateIndexBuffer(nullptr, 6, 2, RBOU_DYNAMIC);
	const uint32_t name = GL(buffer)->BufferId();
	ASSERT_NE(buffer->Map(RBAT_WRITE_ONLY, false, 0, 0), nullptr);
	EXPECT_EQ(state().CachedElementBuffer(), name);
	// Bound again for the unmapping, then released with its binding.
	buffer->UnMap();
	state().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name, false);
	// Dropping the last reference deletes the GL buffer. GL itself resets the binding of a deleted
	// buffer to 0, so the state's cached name has to follow or it would disagree with the context.
	buffer = nullptr;
	EXPECT_EQ(state().CachedElementBuffer(), 0u);
	EXPECT_EQ(gl().IsBuffer(name), GL_FALSE);
}
