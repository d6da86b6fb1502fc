#pragma once
/*
  zoxPtrBase: what the engine's smart pointers (zoxSharedPtr, zoxRefCountPtr,
  zoxUniquePtr) share: the held object and the ways to reach it. Each pointer
  adds its own ownership (a reference controller, the object's own count, a
  deleter) and its own copy and move rules on top; the move hand-over of the
  object is this one.

  Threads: none of its own.
*/
#include "framework/zoxAssert.h"

template <typename T>
class zoxPtrBase {
public:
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

protected:
	constexpr zoxPtrBase() = default;
	constexpr explicit zoxPtrBase(T* object) : m_pObject(object) {}
	zoxPtrBase(const zoxPtrBase&) = default;
	zoxPtrBase& operator=(const zoxPtrBase&) = default;
	~zoxPtrBase() = default;

	// Hands the object over and leaves this pointer empty: every move.
	T* TakeObject() {
		T* object = m_pObject;
		m_pObject = nullptr;
		return object;
	}

	T* m_pObject = nullptr;
};
