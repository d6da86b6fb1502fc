#pragma once
/*
  zoxShader: a static render resource naming one shader program ("progs/
  mxworld"). OnRHIInit asks the RHI shader manager for the program, which
  builds it on first request and falls back to its default program when the
  file cannot be built; the program belongs to the manager, so OnRHIRelease
  only forgets it: the manager's programs go with the device, and a pointer
  kept past that would be bound on the next device.

  The console command "reloadshaders" has the manager rebuild every program,
  then runs OnRHIInit on every listed zoxShader so each picks up its new
  program.

  Threads: main thread (construction: static initialisation).
*/
#include "framework/zoxStr.h"
#include "renderer/zoxRenderResource.h"

class zoxRHIShader;

class zoxShader : public zoxGlobalRenderResource<zoxRenderResource> {
public:
	// Registers at once (static objects: before the device exists).
	explicit zoxShader(const char* name) : m_name(name) {}

	void OnRHIInit() override;
	void OnRHIRelease() override { m_pProgram = nullptr; }

	zoxRHIShader* GetProgram() const { return m_pProgram; }
	const zoxStr& GetName() const { return m_name; }

	// What "reloadshaders" does.
	static void ReloadShaders();

private:
	zoxRHIShader* m_pProgram = nullptr;
	zoxStr m_name;
};
