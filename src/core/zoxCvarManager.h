#pragma once
/*
  zoxCvarManager: the one registry of console variables, reached through
  zox::cCvars, which points at it from before the first static constructor
  runs (the registry is constant-initialised, so registrations never depend on
  another file's statics).

  Variables register in their static constructors, in the order of the static
  initialisers. Lookups by name ignore ASCII case; the hash table is built on
  the first lookup, one bucket per variable registered by then. Setting by
  name converts the text to the variable's type and applies its range (see
  zoxCvar::ConvertText).

  Command line:
  - Init: "-setvar" then pairs of name and value, up to the first argument
    that begins with "-" or a name without a value.
  - InitParams: "+name value" for every variable that is not hidden, stored as
    given without conversion or range.

  Console commands defined with the manager: listvars, seta.

  Threads: the registration list and the table are built on the main thread
  before any second thread exists and are read-only afterwards; Get may then
  be called from any thread. Setting by name happens on the main thread or the
  game thread (the stores themselves are locked, see zoxCvar).
*/
#include "framework/zoxArrayFwd.h"

#include <cstdint>

class zoxCvar;
class zoxFileHandle;
class zoxStr;

class zoxCvarManager {
public:
	constexpr zoxCvarManager() = default;
	zoxCvarManager(const zoxCvarManager&) = delete;
	zoxCvarManager& operator=(const zoxCvarManager&) = delete;

	// Appends to the registration list.
	void Register(zoxCvar* variable);
	// One bucket per registered variable; built once.
	void BuildHashTable();
	// Null when no variable has the name (ASCII case ignored).
	zoxCvar* Get(const char* name);

	// Set by name, converted and clamped; a missing name is a warning.
	void Set(const char* name, const char* text);
	void Set(const char* name, float value);
	void Set(const char* name, int32_t value);

	// Prints and collects the variable names that begin with the lower-cased partial.
	void AutoComplete(const char* partial, zoxArray<zoxStr>& names);
	// "seta" lines of the configured variables.
	void WriteToFile(zoxFileHandle* file);
	void WriteToString(zoxStr& text);

	// Applies "-setvar"; second step of the engine's start-up.
	void Init();
	// Applies "+name value"; after the configuration files have run.
	void InitParams();
	// Deletes the allocated variables and returns every owned value text to
	// the heap: "static" is purged after this, and the variables outlive it.
	void Shutdown();
	// Every configured, non-virtual variable back to its default text.
	void ResetToDefaults();

	zoxCvar* First() const { return m_pFirst; }
	int32_t Count() const { return m_iCount; }

private:
	void Unlink(zoxCvar* variable);

	zoxCvar* m_pFirst = nullptr;
	zoxCvar* m_pLast = nullptr;
	int32_t m_iCount = 0;
	zoxCvar** m_ppBuckets = nullptr;
	int32_t m_iBucketCount = 0;
	// After Shutdown lookups walk the list: the table lived in "static".
	bool m_bShutDown = false;
};

namespace zox {
extern zoxCvarManager* const cCvars;
}
