#pragma once
/*
  zoxRHIShaderManager: the shader programs of the graphics device, reached
  through zoxRHI::cShaders. Init at every device start, Shutdown at the
  engine's shutdown and before a video restart.

  - LoadShaderProgram answers the program of a name, made and compiled on
    first use (null while the device has no shader support).
  - SetDefaultShaders binds the default program; the indexed and instanced
    draws call it when no program is current. It answers what the bind
    answered (true: it already was current).
  - HasCurrentProgram: whether a program is in use for the next draw;
    CurrentProgram: that program.
  - ReloadShaders compiles every program again under the same objects.

  Threads: main thread only.
*/
class zoxRHIShader;

class zoxRHIShaderManager {
public:
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual zoxRHIShader* LoadShaderProgram(const char* name) = 0;
	virtual bool SetDefaultShaders() = 0;
	virtual void ReloadShaders() {}
	virtual bool HasCurrentProgram() = 0;
	// The program the next draw uses, or null; emulated uniform blocks are
	// copied into it.
	virtual zoxRHIShader* CurrentProgram() { return nullptr; }

protected:
	~zoxRHIShaderManager() = default;
};
