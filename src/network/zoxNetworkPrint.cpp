#include "network/zoxNetworkPrint.h"

#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>

namespace zoxNetworkPrint {

void Print(const char* fmt, ...) {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	char text[2048];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	app->Printf("%s", text);
}

void Warn(const char* fmt, ...) {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	char text[2048];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	app->Warning("%s", text);
}

}
