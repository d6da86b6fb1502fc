#pragma once
/*
  zoxUniquePtr: sole ownership of one object. The pointer cannot be copied,
  only moved; whoever holds it last deletes the object through the deleter
  (zoxDeleterDefault: plain delete) when it is destroyed or reset.

  Threads: none of its own; it is a plain pointer with a destructor.
*/
#include "framework/zoxAssert.h"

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
class zoxUniquePtr {
public:
	zoxUniquePtr() : m_pObject(nullptr) {}
	zoxUniquePtr(std::nullptr_t) : m_pObject(nullptr) {}
	explicit zoxUniquePtr(T* object) : m_pObject(object) {}

	zoxUniquePtr(const zoxUniquePtr&) = delete;
	zoxUniquePtr& operator=(const zoxUniquePtr&) = delete;

	zoxUniquePtr(zoxUniquePtr&& other) noexcept : m_pObject(other.Release()) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxUniquePtr(zoxUniquePtr<U, Deleter>&& other) noexcept : m_pObject(other.Release()) {}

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
	T* Release() {
		T* object = m_pObject;
		m_pObject = nullptr;
		return object;
	}

	T* Get() const { return m_pObject; }
	bool IsValid() const { return m_pObject != nullptr; }
	explicit operator bool() const { return IsValid(); }

	T* operator->() const {
		zoxAssert(IsValid());
		return m_pObject;
	}
	T& operator*() const {
		zoxAssert(IsValid());
		return *m_pObject;
	}

private:
	T* m_pObject;
};
