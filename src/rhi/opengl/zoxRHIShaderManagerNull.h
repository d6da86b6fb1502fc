#pragma once
/*
  zoxRHIShaderManagerNull: the shader manager's stand-in until shader files
  and programs exist. It loads no programs and has no default program; a
  program made current directly on the device (glUseProgram) counts as the
  current one, so draws work with programs their caller compiled itself.

  Threads: main thread only.
*/
#include "rhi/zoxRHIShaderManager.h"

class zoxRHIShaderManagerNull final : public zoxRHIShaderManager {
public:
	void Init() override {}
	void Shutdown() override {}
	zoxRHIShader* LoadShaderProgram(const char* name) override { return nullptr; }
	// Nothing to bind: answers false, and no program becomes current.
	bool SetDefaultShaders() override { return false; }
	bool HasCurrentProgram() override;
};
