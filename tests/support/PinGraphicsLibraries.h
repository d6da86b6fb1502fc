#pragma once
// Keeps the OpenGL driver's libraries (the DRI driver and what it pulls in)
// loaded for the rest of the test program. SDL unloads them when a test
// closes its window; the leak checker, scanning thread-local storage at
// exit, then reads the unloaded libraries' blocks and crashes.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

inline void PinGraphicsLibraries() {
	std::vector<std::string> names;
	dl_iterate_phdr(
		[](dl_phdr_info* info, size_t, void* data) -> int {
			const char* name = info->dlpi_name;
			static const char* const kinds[] = {"_dri.so", "libLLVM", "libGLX", "libGL.so", "libglapi", "libGLdispatch"};
			for (const char* kind : kinds) {
				if (name && std::strstr(name, kind)) {
					static_cast<std::vector<std::string>*>(data)->emplace_back(name);
					break;
				}
			}
			return 0;
		},
		&names);
	// Outside the walk: dlopen takes the loader's lock itself.
	for (const std::string& name : names) {
		dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
	}
}
