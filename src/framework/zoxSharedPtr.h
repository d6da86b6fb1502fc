#pragma once
/*
  zoxSharedPtr and zoxWeakPtr: shared ownership of any type, with the counts
  kept in a separate reference controller so that the shared type needs no
  base class or count field of its own.

  Rules:
  - The controller is made together with the first shared pointer to an object
    and starts with strong count 1 and weak count 1. The weak count holds one
    reference on behalf of all strong references together, plus one per weak
    pointer.
  - Dropping a strong reference: strong -1; at 0 the object is destroyed, then
    weak -1; at 0 the controller is deleted. A weak pointer's release is weak -1
    and the same deletion. So a weak pointer can always tell that its object
    died (strong 0) while the controller is still there.
  - Assignment raises the new controller's count before the old one drops, so
    assigning a pointer to itself, or to something the old object owns, is safe.
  - The object dies on the thread that drops its last strong reference.

  Threads: in SHAREDPTR_THREADSAFE mode (the one the engine uses) the counts
  change atomically, so copies of one pointer may live and die on any threads.
  A pointer variable itself is not synchronised: two threads must not assign
  the same variable at once.
*/
#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"
#include "framework/zoxPtrBase.h"

#include <cstdint>
#include <type_traits>
#include <utility>

enum sharedPtrMode_e {
	// Plain counts, for objects that never cross a thread.
	SHAREDPTR_NOTTHREADSAFE = 0,
	// Atomic counts.
	SHAREDPTR_THREADSAFE = 1,
};

template <typename T, sharedPtrMode_e Mode = SHAREDPTR_THREADSAFE>
class zoxSharedPtr;
template <typename T, sharedPtrMode_e Mode = SHAREDPTR_THREADSAFE>
class zoxWeakPtr;

namespace zoxSharedPtrInternals {

template <sharedPtrMode_e Mode>
struct zoxCounter {
	static int32_t Increment(volatile int32_t* target) {
		if constexpr (Mode == SHAREDPTR_THREADSAFE) {
			return zoxAtomic::Increment(target);
		} else {
			const int32_t value = *target + 1;
			*target = value;
			return value;
		}
	}
	static int32_t Decrement(volatile int32_t* target) {
		if constexpr (Mode == SHAREDPTR_THREADSAFE) {
			return zoxAtomic::Decrement(target);
		} else {
			const int32_t value = *target - 1;
			*target = value;
			return value;
		}
	}
	// A compare-exchange of the value with itself: an atomic read without a
	// separate load operation.
	static int32_t Read(volatile int32_t* target) {
		if constexpr (Mode == SHAREDPTR_THREADSAFE) {
			return zoxAtomic::CompareExchange(target, 0, 0);
		} else {
			return *target;
		}
	}
	// Stores exchange when the target holds comparand; returns comparand on
	// success, else the current value.
	static int32_t CompareExchange(volatile int32_t* target, int32_t exchange, int32_t comparand) {
		if constexpr (Mode == SHAREDPTR_THREADSAFE) {
			return zoxAtomic::CompareExchange(target, exchange, comparand);
		} else {
			const int32_t current = *target;
			if (current == comparand) {
				*target = exchange;
			}
			return current;
		}
	}
};

template <sharedPtrMode_e Mode>
class zoxReferenceController {
public:
	zoxReferenceController() : m_iStrongCount(1), m_iWeakCount(1) {}
	zoxReferenceController(const zoxReferenceController&) = delete;
	zoxReferenceController& operator=(const zoxReferenceController&) = delete;

	virtual void DestroyObject() = 0;
	virtual ~zoxReferenceController() {}

	void AddStrong() { zoxCounter<Mode>::Increment(&m_iStrongCount); }
	void AddWeak() { zoxCounter<Mode>::Increment(&m_iWeakCount); }

	// Strong -1; the last strong reference destroys the object and gives up
	// the weak reference held for all strong ones.
	void ReleaseStrong() {
		if (zoxCounter<Mode>::Decrement(&m_iStrongCount) == 0) {
			DestroyObject();
			ReleaseWeak();
		}
	}

	// Weak -1; the last one deletes the controller. "this" is gone afterwards.
	void ReleaseWeak() {
		if (zoxCounter<Mode>::Decrement(&m_iWeakCount) == 0) {
			delete this;
		}
	}

	// Adds a strong reference only while the object is alive. A weak pointer
	// cannot simply increment: the last owner may be dropping it right now.
	bool TryAddStrong() {
		int32_t count = zoxCounter<Mode>::Read(&m_iStrongCount);
		while (count > 0) {
			const int32_t seen = zoxCounter<Mode>::CompareExchange(&m_iStrongCount, count + 1, count);
			if (seen == count) {
				return true;
			}
			count = seen;
		}
		return false;
	}

	int32_t GetStrongCount() { return zoxCounter<Mode>::Read(&m_iStrongCount); }
	int32_t GetWeakCount() { return zoxCounter<Mode>::Read(&m_iWeakCount); }

private:
	volatile int32_t m_iStrongCount;
	volatile int32_t m_iWeakCount;
};

template <typename T, sharedPtrMode_e Mode>
class zoxReferenceControllerImpl : public zoxReferenceController<Mode> {
public:
	explicit zoxReferenceControllerImpl(T* object) : m_pObject(object) {}

	void DestroyObject() override {
		if (m_pObject) {
			delete m_pObject;
			m_pObject = nullptr;
		}
	}
	~zoxReferenceControllerImpl() override {}

private:
	T* m_pObject;
};

// The same for a block made with new[].
template <typename T, sharedPtrMode_e Mode>
class zoxReferenceControllerArrayImpl : public zoxReferenceController<Mode> {
public:
	explicit zoxReferenceControllerArrayImpl(T* block) : m_pBlock(block) {}

	void DestroyObject() override {
		delete[] m_pBlock;
		m_pBlock = nullptr;
	}

private:
	T* m_pBlock;
};

}

namespace zoxSharedPtrInternals {

// What a shared and a weak pointer share: the object and its controller, and
// the copy, move and release of one reference of their kind (Strong: a
// shared pointer's, else a weak one's).
template <typename T, sharedPtrMode_e Mode, bool Strong>
class zoxControlledRef : public zoxPtrBase<T> {
public:
	// Drops this reference and leaves the pointer empty.
	void Reset() {
		controller_t* old = m_pController;
		this->m_pObject = nullptr;
		m_pController = nullptr;
		if (old) {
			Release(old);
		}
	}

	// Diagnostics; 0 for an empty pointer. Other threads may change them at once.
	int32_t GetStrongCount() const { return m_pController ? m_pController->GetStrongCount() : 0; }
	int32_t GetWeakCount() const { return m_pController ? m_pController->GetWeakCount() : 0; }

protected:
	using controller_t = zoxReferenceController<Mode>;

	zoxControlledRef() = default;
	// A copy adds a reference of this kind; an adoption takes one the caller
	// already added.
	enum reference_e { COPY, ADOPT };
	zoxControlledRef(T* object, controller_t* controller, reference_e reference)
		: zoxPtrBase<T>(object), m_pController(controller) {
		if (reference == COPY && controller) {
			Add(controller);
		}
	}
	zoxControlledRef(const zoxControlledRef& other) : zoxControlledRef(other.m_pObject, other.m_pController, COPY) {}
	zoxControlledRef(zoxControlledRef&& other) noexcept
		: zoxPtrBase<T>(other.TakeObject()), m_pController(other.m_pController) {
		other.m_pController = nullptr;
	}
	~zoxControlledRef() { Reset(); }

	zoxControlledRef& operator=(const zoxControlledRef& other) {
		Assign(other.m_pObject, other.m_pController);
		return *this;
	}
	zoxControlledRef& operator=(zoxControlledRef&& other) noexcept {
		if (this != &other) {
			// Take other's reference first: other may live inside the object
			// that the old reference keeps alive.
			T* object = other.TakeObject();
			controller_t* controller = other.m_pController;
			other.m_pController = nullptr;
			controller_t* old = m_pController;
			this->m_pObject = object;
			m_pController = controller;
			if (old) {
				Release(old);
			}
		}
		return *this;
	}

	void Assign(T* object, controller_t* controller) {
		// Raise before dropping: the source may be this pointer, or be owned by
		// the object the old reference keeps alive.
		if (controller) {
			Add(controller);
		}
		controller_t* old = m_pController;
		this->m_pObject = object;
		m_pController = controller;
		if (old) {
			Release(old);
		}
	}

	controller_t* m_pController = nullptr;

private:
	static void Add(controller_t* controller) {
		if constexpr (Strong) {
			controller->AddStrong();
		} else {
			controller->AddWeak();
		}
	}
	static void Release(controller_t* controller) {
		if constexpr (Strong) {
			controller->ReleaseStrong();
		} else {
			controller->ReleaseWeak();
		}
	}
};

}

template <typename T, sharedPtrMode_e Mode>
class zoxSharedPtr : public zoxSharedPtrInternals::zoxControlledRef<T, Mode, true> {
	using base_t = zoxSharedPtrInternals::zoxControlledRef<T, Mode, true>;
	using typename base_t::controller_t;
	using base_t::m_pController;
	using base_t::m_pObject;

public:
	zoxSharedPtr() = default;
	zoxSharedPtr(std::nullptr_t) {}

	// Takes ownership of a new object; a null object gives an empty pointer.
	// U may be a class derived from T: the controller deletes it as a U.
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	explicit zoxSharedPtr(U* object)
		: base_t(object, object ? new zoxSharedPtrInternals::zoxReferenceControllerImpl<U, Mode>(object) : nullptr,
			  base_t::ADOPT) {}

	// Owns a block made with new[] (pixel bytes and the like): the last owner
	// frees it with delete[].
	static zoxSharedPtr FromArray(T* block) {
		return block ? zoxSharedPtr(block, new zoxSharedPtrInternals::zoxReferenceControllerArrayImpl<T, Mode>(block))
					 : zoxSharedPtr();
	}

	zoxSharedPtr(const zoxSharedPtr&) = default;
	zoxSharedPtr(zoxSharedPtr&&) noexcept = default;
	zoxSharedPtr& operator=(const zoxSharedPtr&) = default;
	zoxSharedPtr& operator=(zoxSharedPtr&&) noexcept = default;
	~zoxSharedPtr() = default;

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxSharedPtr(const zoxSharedPtr<U, Mode>& other) : base_t(other.m_pObject, other.m_pController, base_t::COPY) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxSharedPtr(zoxSharedPtr<U, Mode>&& other) noexcept
		: base_t(other.m_pObject, other.m_pController, base_t::ADOPT) {
		other.m_pObject = nullptr;
		other.m_pController = nullptr;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxSharedPtr& operator=(const zoxSharedPtr<U, Mode>& other) {
		this->Assign(other.m_pObject, other.m_pController);
		return *this;
	}

	zoxSharedPtr& operator=(std::nullptr_t) {
		this->Reset();
		return *this;
	}

	template <typename U>
	bool operator==(const zoxSharedPtr<U, Mode>& other) const { return m_pObject == other.Get(); }
	bool operator==(std::nullptr_t) const { return m_pObject == nullptr; }

private:
	template <typename, sharedPtrMode_e>
	friend class zoxSharedPtr;
	template <typename, sharedPtrMode_e>
	friend class zoxWeakPtr;

	// Adopts a strong reference that the caller already added.
	zoxSharedPtr(T* object, controller_t* controller) : base_t(object, controller, base_t::ADOPT) {}
};

// Privately on the shared base: a weak pointer does not reach its object.
template <typename T, sharedPtrMode_e Mode>
class zoxWeakPtr : private zoxSharedPtrInternals::zoxControlledRef<T, Mode, false> {
	using base_t = zoxSharedPtrInternals::zoxControlledRef<T, Mode, false>;
	using base_t::m_pController;
	using base_t::m_pObject;

public:
	zoxWeakPtr() = default;

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxWeakPtr(const zoxSharedPtr<U, Mode>& shared) : base_t(shared.m_pObject, shared.m_pController, base_t::COPY) {}

	zoxWeakPtr(const zoxWeakPtr&) = default;
	zoxWeakPtr(zoxWeakPtr&&) noexcept = default;
	zoxWeakPtr& operator=(const zoxWeakPtr&) = default;
	zoxWeakPtr& operator=(zoxWeakPtr&&) noexcept = default;
	~zoxWeakPtr() = default;

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	zoxWeakPtr& operator=(const zoxSharedPtr<U, Mode>& shared) {
		this->Assign(shared.m_pObject, shared.m_pController);
		return *this;
	}

	using base_t::GetStrongCount;
	using base_t::GetWeakCount;
	using base_t::Reset;

	// A strong reference to the object while it lives, else an empty pointer.
	// The count is only raised from a value above 0, so a dying object is never
	// brought back.
	zoxSharedPtr<T, Mode> Lock() const {
		if (m_pObject && m_pController && m_pController->TryAddStrong()) {
			return zoxSharedPtr<T, Mode>(m_pObject, m_pController);
		}
		return zoxSharedPtr<T, Mode>();
	}

	// True when there never was an object or it has died.
	bool IsExpired() const { return !m_pController || m_pController->GetStrongCount() == 0; }
};
