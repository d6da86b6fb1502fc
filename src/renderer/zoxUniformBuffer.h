#pragma once
/*
  zoxUniformBuffer: a named block of shader parameters shared by many draws
  (the view matrices, particle colours, decal volumes ...), kept as a static
  render resource so that its device buffer is made when the device comes up
  and made again after a video restart.

  A block is declared once as a plain structure, named cUniformBuffer + the
  block's name, with the member macros below:

      struct cUniformBufferExample {
          ZOX_UNIFORM_BLOCK_BEGIN()
          ZOX_UNIFORM_MEMBER(zoxMatrix, uSomeMatrix)
          ZOX_UNIFORM_MEMBER(float, uSomeScale)
          ZOX_UNIFORM_ARRAY(zoxVec4, uSomeColours, 4)
          ZOX_UNIFORM_BLOCK_END()
      };
      zoxUniformBuffer<cUniformBufferExample> g_cExample("Example");

  Each member macro declares the field, aligned as the shaders' block layout
  wants it (4 bytes for a scalar, 8 for a two-component vector, 16 for
  three- and four-component vectors and matrices), and a function
  GetPrevMembers(tag of the member after it, list) that first runs the
  function of the member before it, then appends its own
  zoxUniformMemberInfo. GetMembers(list) runs the function of the last
  member, so the list always comes out in declaration order, and a field
  cannot be added, removed or moved without its list entry going with it.
  The element type, alignment and shape come from the field's C++ type
  (zoxUniformMemberTraits), never from a second hand-written table.

  Rules:
  - OnRHIInit asks the render state for a dynamic buffer of sizeof(T) bytes
    with T's member list; the new buffer replaces (and so releases) the old.
    OnRHIRelease drops it.
  - Users write the whole structure with Buffer()->Copy(&block, 0, 0), or
    lock, write and unlock; single fields are overridden for a scope with
    zoxAutoRenderViewUniformBufferField (zoxRenderView.h).
  - Buffer() asserts "IsValid()" when the block has no device buffer.

  Threads: blocks are constructed statically; their device buffers are made,
  written and released on the main thread only (inside render commands).
*/
#include "framework/zoxAssert.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHIUniformBuffer.h"
#include "rhi/zoxUniformMemberInfo.h"

#include <cstdint>

// Element type, alignment and shape of a block member by its C++ type. Only
// the shapes the blocks use are defined, so an unsupported field type does
// not compile.
template <typename T>
struct zoxUniformMemberTraits;

template <>
struct zoxUniformMemberTraits<float> {
	static constexpr int type = zoxUniformMemberInfo::TYPE_FLOAT, alignment = 4, columns = 1, rows = 1;
};
template <>
struct zoxUniformMemberTraits<int32_t> {
	static constexpr int type = zoxUniformMemberInfo::TYPE_INT, alignment = 4, columns = 1, rows = 1;
};
template <>
struct zoxUniformMemberTraits<zoxVec2> {
	static constexpr int type = zoxUniformMemberInfo::TYPE_FLOAT, alignment = 8, columns = 2, rows = 1;
};
template <>
struct zoxUniformMemberTraits<zoxVec3> {
	static constexpr int type = zoxUniformMemberInfo::TYPE_FLOAT, alignment = 16, columns = 3, rows = 1;
};
template <>
struct zoxUniformMemberTraits<zoxVec4> {
	static constexpr int type = zoxUniformMemberInfo::TYPE_FLOAT, alignment = 16, columns = 4, rows = 1;
};
template <>
struct zoxUniformMemberTraits<zoxMatrix> {
	static constexpr int type = zoxUniformMemberInfo::TYPE_FLOAT, alignment = 16, columns = 4, rows = 4;
};

template <typename T>
inline zoxUniformMemberInfo zoxMakeUniformMemberInfo(const char* name, int count) {
	using traits_t = zoxUniformMemberTraits<T>;
	zoxUniformMemberInfo info;
	info.m_szName = name;
	info.m_iType = traits_t::type;
	info.m_iAlignment = traits_t::alignment;
	info.m_iColumns = traits_t::columns;
	info.m_iRows = traits_t::rows;
	info.m_iCount = count;
	return info;
}

// The chain: every macro ends with an unfinished "typedef <tag>" that the
// next macro completes with the name of its own "previous member" tag.
#define ZOX_UNIFORM_BLOCK_BEGIN() \
	using zoxUniformMemberList_t = zoxRHIUniformBuffer::memberList_t; \
	struct zoxUniformTagFirst {}; \
	static void GetPrevMembers(zoxUniformTagFirst, zoxUniformMemberList_t&) {} \
	typedef zoxUniformTagFirst

#define ZOX_UNIFORM_DECLARE(Type, Name, Count, Extent) \
	zoxUniformTagBefore_##Name; \
	alignas(zoxUniformMemberTraits<Type>::alignment) Type Name Extent; \
	struct zoxUniformTagAfter_##Name {}; \
	static void GetPrevMembers(zoxUniformTagAfter_##Name, zoxUniformMemberList_t& list) { \
		GetPrevMembers(zoxUniformTagBefore_##Name(), list); \
		list.Add(zoxMakeUniformMemberInfo<Type>(#Name, Count)); \
	} \
	typedef zoxUniformTagAfter_##Name

#define ZOX_UNIFORM_MEMBER(Type, Name) ZOX_UNIFORM_DECLARE(Type, Name, 1, )
#define ZOX_UNIFORM_ARRAY(Type, Name, Count) ZOX_UNIFORM_DECLARE(Type, Name, Count, [Count])

#define ZOX_UNIFORM_BLOCK_END() \
	zoxUniformTagLast; \
	static void GetMembers(zoxUniformMemberList_t& list) { GetPrevMembers(zoxUniformTagLast(), list); }

// Reports the missing device buffer with the shared pointer's own check;
// answers null so that callers skip the write instead of touching nothing.
inline zoxRHIUniformBuffer* zoxCheckedUniformBuffer(const zoxSharedPtr<zoxRHIUniformBuffer>& buffer) {
	if (!buffer.IsValid()) {
		zoxAssertion::Assert("IsValid()", __FILE__, __LINE__);
		return nullptr;
	}
	return buffer.Get();
}

template <typename T>
class zoxUniformBuffer : public zoxGlobalRenderResource<zoxRenderResource> {
public:
	// Registration happens in the base's constructor; a block made while the
	// device is already up gets its buffer at the next OnRHIInit.
	explicit zoxUniformBuffer(const char* name) : m_szName(name) {}

	void OnRHIInit() override {
		if (zoxRHI::cState == nullptr) {
			return;
		}
		m_pBuffer = zoxRHI::cState->AllocateUniformBuffer(m_szName.c_str(), static_cast<unsigned int>(sizeof(T)),
			RBOU_DYNAMIC, &T::GetMembers);
	}

	void OnRHIRelease() override { m_pBuffer.Reset(); }

	// The device buffer; null (after the "IsValid()" report) when there is none.
	zoxRHIUniformBuffer* Buffer() const { return zoxCheckedUniformBuffer(m_pBuffer); }
	const zoxSharedPtr<zoxRHIUniformBuffer>& BufferPtr() const { return m_pBuffer; }
	const zoxStr& Name() const { return m_szName; }

private:
	zoxSharedPtr<zoxRHIUniformBuffer> m_pBuffer;
	zoxStr m_szName;
};
