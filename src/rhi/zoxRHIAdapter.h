#pragma once
/*
  zoxRHIAdapter: a graphics device that zoxRHI::Initialize can choose by name
  (the value of r_rhirenderfamily). Constructing an adapter registers it in
  the adapter registry; adapters are static objects that live for the
  process, so registration happens during static initialisation.

  Execute runs the adapter's creation function (which points zoxRHI::cCtx,
  cState and cShaders at the device's objects), then starts the device:
  Init of the context, Reset of the state, Init of the shader manager. A
  zoxException on the way is reported in red and answered with false, so
  Initialize can fall back to another adapter; its text is kept
  (LastFailure) for the fatal box when no adapter starts.

  Threads: main thread only (registration: static initialisation).
*/
#include "framework/zoxException.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

class zoxRHIAdapterBase {
public:
	// Created on first use (by whichever needs it first) and never freed.
	using adapterMap_t = zoxTMap<zoxRHIAdapterBase*, zoxStr, const char*>;
	static adapterMap_t& GetAdapterMap();

	explicit zoxRHIAdapterBase(const char* name);
	zoxRHIAdapterBase(const zoxRHIAdapterBase&) = delete;
	zoxRHIAdapterBase& operator=(const zoxRHIAdapterBase&) = delete;

	// True when the device started.
	virtual bool Execute() = 0;

	const zoxStr& GetName() const { return m_name; }
	// The message of the last failed Execute; empty when none failed.
	const zoxStr& LastFailure() const { return m_lastFailure; }

protected:
	~zoxRHIAdapterBase() = default;

	// After the creation function: checks the globals and starts the device.
	// Throws what the device's start-up throws.
	static void StartDevice();
	void ReportFailure(const zoxException& exception);

	zoxStr m_name;
	zoxStr m_lastFailure;
};

template <typename CreateFunction>
class zoxRHIAdapter : public zoxRHIAdapterBase {
public:
	zoxRHIAdapter(const char* name, CreateFunction create) : zoxRHIAdapterBase(name), m_fnCreate(create) {}

	bool Execute() override {
		try {
			m_fnCreate();
			StartDevice();
			return true;
		} catch (const zoxException& exception) {
			ReportFailure(exception);
			return false;
		}
	}

private:
	CreateFunction m_fnCreate;
};
