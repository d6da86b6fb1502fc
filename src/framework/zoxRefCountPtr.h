#pragma once
/*
  zoxRefCountPtr: a pointer to an object that counts its own references.
  Unlike zoxSharedPtr there is no controller; the object decides what its
  count means and what happens at 0 (game objects never delete themselves,
  the render hardware's resources do). The adaptor names how a reference is
  added and removed: a type with two static operations, AddRef(T*) and
  RemoveRef(T*).

  zoxRefCountAdaptor calls the object's own AddRef and RemoveRef.

  Rules: a non-null pointer holds one reference. Assignment adds a reference
  to the new object before removing the one to the old, so assigning a
  pointer to itself is safe. The destructor removes its reference and leaves
  the pointer null.

  Threads: the pointer variable is not synchronised; whether the count is
  atomic is the object's business.
*/
#include "framework/zoxPtrBase.h"

#include <cstddef>
#include <type_traits>

struct zoxRefCountAdaptor {
	template <typename T>
	static void AddRef(T* object) {
		object->AddRef();
	}
	template <typename T>
	static void RemoveRef(T* object) {
		object->RemoveRef();
	}
};

template <typename T, typename Adaptor = zoxRefCountAdaptor>
class zoxRefCountPtr : public zoxPtrBase<T> {
	using zoxPtrBase<T>::m_pObject;

public:
	zoxRefCountPtr() = default;
	zoxRefCountPtr(std::nullptr_t) {}

	zoxRefCountPtr(T* object) : zoxPtrBase<T>(object) {
		if (m_pObject) {
			Adaptor::AddRef(m_pObject);
		}
	}

	zoxRefCountPtr(const zoxRefCountPtr& other) : zoxRefCountPtr(other.m_pObject) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxRefCountPtr(const zoxRefCountPtr<U, Adaptor>& other) : zoxRefCountPtr(static_cast<T*>(other.Get())) {}

	// Hands the reference over; the source is left null.
	zoxRefCountPtr(zoxRefCountPtr&& other) noexcept : zoxPtrBase<T>(other.TakeObject()) {}

	~zoxRefCountPtr() {
		if (m_pObject) {
			T* old = m_pObject;
			m_pObject = nullptr;
			Adaptor::RemoveRef(old);
		}
	}

	zoxRefCountPtr& operator=(T* object) {
		Assign(object);
		return *this;
	}

	zoxRefCountPtr& operator=(const zoxRefCountPtr& other) {
		Assign(other.m_pObject);
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxRefCountPtr& operator=(const zoxRefCountPtr<U, Adaptor>& other) {
		Assign(static_cast<T*>(other.Get()));
		return *this;
	}

	zoxRefCountPtr& operator=(zoxRefCountPtr&& other) noexcept {
		if (this != &other) {
			T* old = m_pObject;
			m_pObject = other.TakeObject();
			if (old) {
				Adaptor::RemoveRef(old);
			}
		}
		return *this;
	}

	zoxRefCountPtr& operator=(std::nullptr_t) {
		Assign(nullptr);
		return *this;
	}

	// Holds object, taking over a reference its caller has already added to
	// it; the reference held before is let go as assignment lets it go.
	void Adopt(T* object) {
		T* old = m_pObject;
		m_pObject = object;
		if (old) {
			Adaptor::RemoveRef(old);
		}
	}

	// The same as Get; assertions name the held object this way.
	T* RefType() const { return m_pObject; }

	template <typename U>
	bool operator==(const zoxRefCountPtr<U, Adaptor>& other) const { return m_pObject == other.Get(); }
	bool operator==(const T* object) const { return m_pObject == object; }

private:
	void Assign(T* object) {
		// Add first: the old object may be the new one, and removing its last
		// reference could end it.
		if (object) {
			Adaptor::AddRef(object);
		}
		T* old = m_pObject;
		m_pObject = object;
		if (old) {
			Adaptor::RemoveRef(old);
		}
	}
};
