#pragma once
// A counted render resource a test makes by hand, never through OnInit. The
// renderer deletes only what it initialised, so such a resource is left
// alone when its last reference goes: the test owns it. Declare the owner
// before every holder, so that it is destroyed after them.
#include <gtest/gtest.h>

#include <utility>

template <typename T>
class UnmanagedResource {
public:
	template <typename... Args>
	explicit UnmanagedResource(Args&&... args) : m_pResource(new T(std::forward<Args>(args)...)) {}
	~UnmanagedResource() {
		if (m_pResource->GetRefCount() != 0) {
			// Deleting it now would leave the holder dangling.
			ADD_FAILURE() << "a holder outlived its hand-made render resource";
			return;
		}
		delete m_pResource;
	}
	UnmanagedResource(const UnmanagedResource&) = delete;
	UnmanagedResource& operator=(const UnmanagedResource&) = delete;

	T* Get() const { return m_pResource; }
	T* operator->() const { return m_pResource; }
	operator T*() const { return m_pResource; }

private:
	T* m_pResource;
};
