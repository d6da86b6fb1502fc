#pragma once
/*
  zoxVertexBuffer and zoxIndexBuffer: render resources holding one device
  buffer each (a counted zoxRHIBuffer, empty until made). Subclasses allocate
  and fill the buffer in OnRHIInit; the bases drop it in OnRHIRelease and in
  their destructors, which destroys it when it was the last reference.
  Subsystems that need them counted or static wrap them in
  zoxRenderResourceRefCounted / zoxGlobalRenderResource.

  Threads: main thread, as every render resource's device work.
*/
#include "framework/zoxRefCountPtr.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHIBuffer.h"

class zoxVertexBuffer : public zoxRenderResource {
public:
	~zoxVertexBuffer() override { m_pBuffer = nullptr; }
	void OnRHIRelease() override { m_pBuffer = nullptr; }

	zoxRefCountPtr<zoxRHIBuffer> m_pBuffer;
};

class zoxIndexBuffer : public zoxRenderResource {
public:
	~zoxIndexBuffer() override { m_pBuffer = nullptr; }
	void OnRHIRelease() override { m_pBuffer = nullptr; }

	zoxRefCountPtr<zoxRHIBuffer> m_pBuffer;
};
