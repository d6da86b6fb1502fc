// What the sanitizer builds are told about libraries the engine links but
// cannot instrument or fix. One definition per program, so it lives here, in
// the layer every program links.

#if defined(__SANITIZE_THREAD__)
#define ZOX_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZOX_THREAD_CHECKED 1
#endif
#endif

#ifdef ZOX_THREAD_CHECKED
// moodycamel::ConcurrentQueue (behind the lock-free allocators) orders the
// reuse of its blocks with standalone fences, which ThreadSanitizer does not
// model; only the queue's own enqueue and dequeue are excused, our blocks and
// links stay checked. Mesa's software rasteriser is not instrumented: its
// worker threads' locking is invisible to the checker. Neither is OpenAL Soft,
// which hands source and listener changes to its mixer thread through
// lock-free property queues.
extern "C" const char* __tsan_default_suppressions() {
	return "race:moodycamel::ConcurrentQueue*ImplicitProducer::enqueue\n"
	       "race:moodycamel::ConcurrentQueue*ImplicitProducer::dequeue\n"
	       "race:swrast_dri.so\n"
	       "race:libopenal.so\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ZOX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOX_LEAK_CHECKED 1
#endif
#endif

#ifdef ZOX_LEAK_CHECKED
// mcpp keeps a few bytes of names from every run (its xmalloc and xrealloc,
// local to the preprocessor's copy) and abandons its include records after a
// fatal diagnostic. SDL's video start opens a D-Bus connection whose library
// keeps one block for good. libvorbisenc's set-up of a six-channel encoder
// keeps a block that vorbis_info_clear does not free (the tests encode
// surround files to see them refused). None is ours to free.
extern "C" const char* __lsan_default_suppressions() {
	return "leak:xmalloc\n"
	       "leak:xrealloc\n"
	       "leak:libdbus-1.so\n"
	       "leak:vorbis_encode_setup_init\n";
}
#endif
