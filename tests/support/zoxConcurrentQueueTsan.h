#pragma once
// Include in exactly one file of a test program that runs the lock-free
// allocators on several threads under ThreadSanitizer.
//
// moodycamel::ConcurrentQueue orders the reuse of its blocks with standalone
// memory fences after relaxed loads. ThreadSanitizer does not model fences
// (the compiler says so with -Wtsan), so it cannot see that a consumer's read
// of a slot happens before a producer writes the recycled block again, and it
// reports a race inside the queue. Only races whose frames lie in the queue's
// own enqueue and dequeue are silenced; our blocks and links stay checked.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer) && !defined(__SANITIZE_THREAD__)
#define __SANITIZE_THREAD__ 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
	return "race:moodycamel::ConcurrentQueue*ImplicitProducer::enqueue\n"
	       "race:moodycamel::ConcurrentQueue*ImplicitProducer::dequeue\n";
}
#endif
