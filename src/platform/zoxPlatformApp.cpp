#include "platform/zoxPlatformApp.h"

#include "framework/zoxStr.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// The print family shares one buffer; the lock keeps texts of different threads apart.
std::mutex s_printLock;
char s_printBuffer[4096];
}

void zoxPlatformApp::LowLevelPrint(const char* text) {
	std::fputs(text, stdout);
}

void zoxPlatformApp::Log(const char* text, ...) {
	LowLevelPrint(text);
}

void zoxPlatformApp::Printf(const char* fmt, ...) {
	std::lock_guard<std::mutex> guard(s_printLock);
	va_list args;
	va_start(args, fmt);
	zoxStr::VSNPrintf(s_printBuffer, sizeof(s_printBuffer), fmt, args);
	va_end(args);
	Log(s_printBuffer);
}

void zoxPlatformApp::Warning(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	WarningVA(fmt, args);
	va_end(args);
}

void zoxPlatformApp::WarningVA(const char* fmt, va_list args) {
	std::lock_guard<std::mutex> guard(s_printLock);
	zoxStr::VSNPrintf(s_printBuffer, sizeof(s_printBuffer), fmt, args);
	Log(s_printBuffer);
}

int zoxPlatformApp::ShowMessageBox(const msgBoxData_s&) {
	return -2;
}

void zoxPlatformApp::Terminate() {
	std::abort();
}
