#pragma once
/*
  zoxPlatformProcess: child processes and process identity. This platform
  starts no child processes and reports no process names or id. One static
  object implements it and is reached through zoxPlatform::cProcess.

  Threads: any.
*/

class zoxPlatformProcess {
public:
	virtual ~zoxPlatformProcess() = default;

	virtual bool CreateChildProcess(const char* command) = 0;
	virtual bool IsNamedProcessRunning(const char* name) = 0;
	virtual int GetProcessID() = 0;
};

namespace zoxPlatform {
extern zoxPlatformProcess* cProcess;
}
