#pragma once
/*
  zoxRHIShader: a shader program of the graphics device, named by its file
  path without extension ("progs/default"), made and owned by the shader
  manager (zoxRHI::cShaders) and valid until the process ends: a reload
  gives the same object new device objects, so the renderer may keep the
  pointer.

  - zoxResource: a named entry of the manager's hashed table; the loaded
    flag is set by a successful link and cleared when the device objects go.
  - Bind makes the program current and answers true when it already was.
  - SetUniform sets a uniform of the program in use by name; a name the
    program does not have is ignored (and remembered, so asking again costs
    no device call). Bind first.
  - m_bLinkFailed: the last link failed; effects that need their program
    test it before drawing.

  Threads: main thread only.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxStr.h"

class zoxVec2;
class zoxVec3;
class zoxVec4;
class zoxMatrix;

class zoxResource {
public:
	zoxResource() : m_node(this) {}
	virtual ~zoxResource() = default;
	zoxResource(const zoxResource&) = delete;
	zoxResource& operator=(const zoxResource&) = delete;

	const zoxStr& GetName() const { return m_szName; }
	bool IsLoaded() const { return m_bLoaded; }

	zoxLinklist<zoxResource> m_node;
	bool m_bLoaded = false;
	zoxStr m_szName;
};

class zoxRHIShader : public zoxResource {
public:
	virtual bool Bind() { return false; }
	virtual void Delete() {}
	virtual void SetUniform(const char* name, int value) {}
	virtual void SetUniform(const char* name, const int* values, int count) {}
	virtual void SetUniform(const char* name, const float* values, int count) {}
	virtual void SetUniform(const char* name, float value) {}
	virtual void SetUniform(const char* name, const zoxVec2& value) {}
	virtual void SetUniform(const char* name, const zoxVec3& value) {}
	virtual void SetUniform(const char* name, zoxVec2* values, int count) {}
	virtual void SetUniform(const char* name, zoxVec3* values, int count) {}
	virtual void SetUniform(const char* name, zoxVec4* values, int count) {}
	virtual void SetUniform(const char* name, const zoxVec4& value) {}
	virtual void SetUniform(const char* name, const zoxMatrix& value, bool transpose) {}
	virtual void SetUniform(const char* name, zoxMatrix* values, bool transpose, int count) {}

	bool LinkFailed() const { return m_bLinkFailed; }

	bool m_bLinkFailed = false;
	// Where a device without uniform buffers has the blocks' members set
	// in the program one by one: the newest block write the program's values
	// hold, and whether the never-written blocks went in; a link starts both
	// again (its values are new).
	uint64_t m_uEmulatedSerial = 0;
	bool m_bEmulatedSeeded = false;
	zoxStr m_szVertexFile;
	zoxStr m_szPixelFile;
};
