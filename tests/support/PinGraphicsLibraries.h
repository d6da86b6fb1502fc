#pragma once
// Keeps every library loaded so far (the OpenGL driver and the X11 and
// Wayland libraries SDL opened for the window) loaded for the rest of the
// test program. SDL unloads them when a test closes its window; the leak
// checker, scanning thread-local storage at exit, could then read the
// unloaded libraries' blocks and crash.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

inline void PinGraphicsLibraries() {
	std::vector<std::string> names;
	dl_iterate_phdr(
		[](dl_phdr_info* info, size_t, void* data) -> int {
			if (info->dlpi_name && info->dlpi_name[0] != '\0') {
				static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
			}
			return 0;
		},
		&names);
	// Outside the walk: dlopen takes the loader's lock itself.
	for (const std::string& name : names) {
		dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
	}
}
