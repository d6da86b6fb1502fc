/*
 * Collects a block's member descriptions at construction, stamps writes from one counter shared by
 * all blocks, and computes member offsets and sizes.
 */
#include "rhi/zoxRHIUniformBuffer.h"

#include "framework/zoxAssert.h"

zoxRHIUniformBuffer::zoxRHIUniformBuffer(const char* name, unsigned int size, getMembers_t pGetMemberFunc)
	: m_szStructName(name ? name : ""), m_dwSize(size), m_members(64) {
	zoxAssert(pGetMemberFunc);
	if (pGetMemberFunc) {
		pGetMemberFunc(m_members);
	}
}

zoxRHIUniformBuffer::~zoxRHIUniformBuffer() = default;

void zoxRHIUniformBuffer::MarkWritten() {
	// Main thread only, like every block.
	static uint64_t lastSerial = 0;
	// Incrementing first makes the earliest serial 1, so 0 still means never written.
	m_writeSerial = ++lastSerial;
}

uint32_t zoxRHIUniformBuffer::AlignOffset(uint32_t offset, int alignment) {
	if (alignment <= 1) {
		return offset;
	}
	const uint32_t a = static_cast<uint32_t>(alignment);
	// Needs a power of two: offset 20, alignment 16 gives 35 & ~15 = 32.
	return (offset + a - 1) & ~(a - 1);
}

uint32_t zoxRHIUniformBuffer::MemberBytes(const zoxUniformMemberInfo& member) {
	// A negative count becomes 0 here instead of wrapping to a huge unsigned size.
	const uint32_t count = member.m_iCount > 0 ? static_cast<uint32_t>(member.m_iCount) : 0;
	switch (member.m_iType) {
	case 1:
	case 2:
	case 4:
		return 4 * count;
	case zoxUniformMemberInfo::TYPE_FLOAT:
		if (member.m_iRows == 4) {
			return member.m_iColumns == 4 ? 64 * count : 0;
		}
		if (member.m_iRows != 1) {
			return 0;
		}
		switch (member.m_iColumns) {
		case 4:
			return 16 * count;
		case 3:
			return 12 * count;
		case 2:
			return 8 * count;
		default:
			return 4 * count;
		}
	default:
		return 0;
	}
}
