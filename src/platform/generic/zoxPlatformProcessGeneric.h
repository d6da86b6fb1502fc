#pragma once
/*
  zoxPlatformProcessGeneric: the process service of desktop builds, which
  never start or look for other processes. One static object, reached through
  zoxPlatform::cProcess.
*/
#include "platform/zoxPlatformProcess.h"

class zoxPlatformProcessGeneric : public zoxPlatformProcess {
public:
	constexpr zoxPlatformProcessGeneric() = default;

	bool CreateChildProcess(const char* command) override { return false; }
	bool IsNamedProcessRunning(const char* name) override { return false; }
	int GetProcessID() override { return 0; }
};
