#pragma once
/*
  zoxUniquePtr: sole ownership of one object. The pointer cannot be copied,
  only moved; whoever holds it last deletes the object through the deleter
  (zoxDeleterDefault: plain delete) when it is destroyed or reset.

  Threads: none of its own; it is a plain pointer with a destructor.
*/
#include "framework/zoxPtrBase.h"

#include <cstddef>
#include <type_traits>

struct zoxDeleterDefault {
	template <typename T>
	void operator()(T* object) const {
		static_assert(sizeof(T) > 0, "cannot delete an incomplete type");
		delete object;
	}
};

template <typename T, typename Deleter = zoxDeleterDefault>
class zoxUniquePtr : public zoxPtrBase<T> {
	using zoxPtrBase<T>::m_pObject;

public:
	zoxUniquePtr() = default;
	zoxUniquePtr(std::nullptr_t) {}
	explicit zoxUniquePtr(T* object) : zoxPtrBase<T>(object) {}

	zoxUniquePtr(const zoxUniquePtr&) = delete;
	zoxUniquePtr& operator=(const zoxUniquePtr&) = delete;

	zoxUniquePtr(zoxUniquePtr&& other) noexcept : zoxPtrBase<T>(other.Release()) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxUniquePtr(zoxUniquePtr<U, Deleter>&& other) noexcept : zoxPtrBase<T>(other.Release()) {}

	~zoxUniquePtr() { Reset(); }

	zoxUniquePtr& operator=(zoxUniquePtr&& other) noexcept {
		if (this != &other) {
			Reset(other.Release());
		}
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxUniquePtr& operator=(zoxUniquePtr<U, Deleter>&& other) noexcept {
		Reset(other.Release());
		return *this;
	}

	zoxUniquePtr& operator=(std::nullptr_t) {
		Reset();
		return *this;
	}

	// Deletes the current object (unless it is the new one) and takes the new.
	void Reset(T* object = nullptr) {
		T* old = m_pObject;
		m_pObject = object;
		if (old && old != object) {
			Deleter()(old);
		}
	}

	// Gives the object up without deleting it.
	T* Release() { return this->TakeObject(); }
};
