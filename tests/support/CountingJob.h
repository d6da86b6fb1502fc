#pragma once
// A job body that counts its runs: data is the std::atomic<int> to add one to.
#include <atomic>

inline void CountJob(void* data) {
	static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
