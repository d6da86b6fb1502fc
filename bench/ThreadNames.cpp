// Names for the threads that libraries start without one, so that the frame
// probes can tell whose time a thread took (ThreadTimes.h): a thread the
// sound library starts is named "alsoft", one the GL driver starts "mesa",
// from the library its start routine lies in; a name the thread gives itself
// later stands. Linked into the probes, whose pthread_create it is; it
// changes nothing else about the threads.
#include <dlfcn.h>
#include <pthread.h>

#include <cstring>
#include <new>

namespace {

using create_t = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct start_s {
	void* (*routine)(void*);
	void* argument;
	const char* name;
};

void* StartNamed(void* raw) {
	const start_s start = *static_cast<start_s*>(raw);
	delete static_cast<start_s*>(raw);
	pthread_setname_np(pthread_self(), start.name);
	return start.routine(start.argument);
}

const char* NameFor(void* (*routine)(void*)) {
	Dl_info info{};
	if (dladdr(reinterpret_cast<void*>(routine), &info) == 0 || !info.dli_fname) {
		return nullptr;
	}
	if (std::strstr(info.dli_fname, "libopenal")) {
		return "alsoft";
	}
	if (std::strstr(info.dli_fname, "_dri.so") || std::strstr(info.dli_fname, "libgallium") ||
		std::strstr(info.dli_fname, "libGLX_mesa")) {
		return "mesa";
	}
	return nullptr;
}

}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
	void* argument) {
	static const create_t real = reinterpret_cast<create_t>(dlsym(RTLD_NEXT, "pthread_create"));
	const char* name = NameFor(routine);
	start_s* start = name ? new (std::nothrow) start_s{routine, argument, name} : nullptr;
	if (!start) {
		return real(thread, attributes, routine, argument);
	}
	const int result = real(thread, attributes, &StartNamed, start);
	if (result != 0) {
		delete start;
	}
	return result;
}
