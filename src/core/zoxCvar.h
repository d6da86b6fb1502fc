#pragma once
/*
  zoxCvar: a console variable, one named setting. Each is a static object
  defined next to the code that uses it; its constructor registers it with the
  manager (zoxCvarManager, zox::cCvars) before main runs. Code reads it in
  typed form; the console, configuration scripts and the command line set it
  by name through the manager, which converts the text to the variable's type
  and applies its range.

  Value text: a variable starts out reading its default text; every store
  copies the new text into the tagged heap "static". The type flags decide
  the manager's conversion (tested in the order boolean, float, integer);
  CVF_STRING text is kept as given.

  Typed reads cache the last parse, one type at a time, so reading the same
  variable as int and then float parses each time.

  Virtual variables keep their value elsewhere: reads ask the get callback,
  stores go to the set callback, and they have no change callback.

  Network rules: CVF_NETLOCKED variables refuse changes while a network game
  runs; CVF_SERVER variables belong to the server: a client refuses local
  changes and takes the server's (Set with fromServer, which converts and
  clamps like any other set), the server forwards its changes to the clients.
  What a network game answers comes through the query the network layer
  installs (SetNetworkQuery); without one there is no network game.

  Threads: typed reads, GetString and stores take one mutex shared by all
  variables, so any thread may read while the main or game thread stores.
  GetValue hands out the stored text itself: it stays valid until the next
  store, so threads other than the storing one copy it with GetString. Change
  and set callbacks run without the lock; get callbacks run under it during
  typed reads and GetString, so they must not print or wait on other threads.
*/
#include "framework/zoxStr.h"

#include <cstdint>

enum cvarFlags_e : uint32_t {
	CVF_BOOL = 0x1,          // parsed as an integer, true when above 0
	CVF_INT = 0x2,
	CVF_FLOAT = 0x4,
	CVF_STRING = 0x8,        // text, stored unchanged
	CVF_CONFIG = 0x10,       // written to the user configuration; reset by ResetToDefaults
	CVF_ALLOCATED = 0x20,    // created with new; the manager deletes it at shutdown
	CVF_HIDDEN = 0x40,       // not listed, completed, written or taken from a "+" argument
	CVF_VIRTUAL = 0x100,     // value lives elsewhere: get and set callbacks
	CVF_NOCLAMP = 0x200,     // the range is recorded but never applied
	CVF_NETLOCKED = 0x400,   // fixed while a network game runs
	CVF_SERVER = 0x800,      // owned by the server
};

class zoxCvar {
public:
	using changeCallback_t = void (*)(zoxCvar& variable);
	// Answers the current text; it must stay valid until the caller is done
	// with it (a static or member buffer of the owner).
	using getCallback_t = const char* (*)(const zoxCvar& variable);
	using setCallback_t = void (*)(zoxCvar& variable, const char* text);

	// Cached parse kinds.
	enum cacheType_e : int32_t {
		CACHE_NONE = 0,
		CACHE_BOOL = 1,
		CACHE_INT = 2,
		CACHE_UINT = 3,
		CACHE_FLOAT = 4,
	};

	// No range.
	zoxCvar(const char* name, uint32_t flags, const char* defaultValue, const char* description,
		changeCallback_t change = nullptr);
	// Range applied when setting (unless CVF_NOCLAMP).
	zoxCvar(const char* name, uint32_t flags, const char* defaultValue, float minimum, float maximum,
		const char* description, changeCallback_t change = nullptr);
	// Virtual: both callbacks are required.
	zoxCvar(const char* name, uint32_t flags, getCallback_t get, setCallback_t set, const char* description);

	zoxCvar(const zoxCvar&) = delete;
	zoxCvar& operator=(const zoxCvar&) = delete;
	// Frees nothing: static variables outlive the heaps at exit, and the
	// manager returns the value text of the allocated ones before deleting them.
	~zoxCvar() = default;

	void Setup(const char* name, const char* defaultValue, const char* description, uint32_t flags, float minimum,
		float maximum, bool clamp, changeCallback_t change, getCallback_t get, setCallback_t set);

	bool GetBool() const;
	int32_t GetInt() const;
	uint32_t GetUint() const;
	float GetFloat() const;
	// For rates and sizes that are divided by: the integer value when it is
	// above 0, else the default's (else 1). A "+" argument stores text without
	// the range, so a stored 0 or below must never reach a division.
	int32_t GetPositiveInt() const;
	float GetPositiveFloat() const;

	// The value text: the get callback's for a virtual variable, else the
	// stored text, valid until the next store (see the threads rule above).
	const char* GetValue() const;
	// A copy of the value text, safe on any thread.
	zoxStr GetString() const;

	// By the variable's own rules: text unchanged (converted and clamped when it
	// comes from the server); numbers clamped to the range and formatted with
	// "%f" or "%i".
	void Set(const char* text, bool fromServer = false);
	void Set(float value, bool fromServer = false);
	void Set(int32_t value, bool fromServer = false);
	// No clamping, no change callback.
	void Force(const char* text);
	void Force(float value);
	void Force(int32_t value);

	// The common store; see the network rules above.
	void SetNewStringValue(const char* text, bool noCallback, bool fromServer);

	// What the network rules ask of the network game, installed by the layer
	// that runs it (the core cannot reach that layer). Installed at static
	// start-up or by a test before the threads that store start; never changed
	// while installed.
	struct networkQuery_s {
		// A network game runs (this instance is its server or a client).
		bool (*isNetgame)();
		// This instance runs the simulation: no network game, or the server.
		bool (*localSim)();
		// Hands a server variable's new value to the clients.
		void (*updateCvar)(const char* name, const char* value);
	};
	// Installs the query (null: no network game) and answers the one it replaces.
	static const networkQuery_s* SetNetworkQuery(const networkQuery_s* query);
	// The query installed; null while none is.
	static const networkQuery_s* NetworkQuery();
	// Returns an owned value text to the heap; the variable reads its default
	// text again. Nothing for a virtual variable.
	void FreeStringValue();

	// The text the manager stores for a set by name: booleans become "0" or
	// "1", floats "%f", integers "%i", clamped when the range applies; other
	// text is returned unchanged. buffer holds at least CONVERT_BUFFER_SIZE bytes.
	static constexpr size_t CONVERT_BUFFER_SIZE = 64;
	const char* ConvertText(const char* text, char* buffer) const;

	// Pure parsers of the typed reads and conversions. Unparsable text, NaN and
	// values beyond the type are never undefined: 0, or the nearest limit.
	static int32_t ParseInt(const char* text);
	static uint32_t ParseUint(const char* text);
	static float ParseFloat(const char* text);
	static bool ParseBool(const char* text) { return ParseInt(text) > 0; }

	// Whether the value reads as the default does, by the variable's type
	// ("0.01" and "0.010000" are one float).
	bool HoldsDefault() const;
	// For a setting the program keeps (in the configuration, on a menu) that
	// cannot change anything here: prints "<name> has no effect: <why>" the
	// first time it holds a value other than its default, and sets said (the
	// caller's flag for the variable) so that a run says it once. For change
	// callbacks, on the thread that stores.
	void SayNoEffectOnce(bool& said, const char* why) const;

	const char* GetName() const { return m_pName; }
	const char* GetDescription() const { return m_pDescription; }
	const char* GetDefault() const { return m_pDefault; }
	uint32_t GetFlags() const { return m_dwFlags; }
	float GetMin() const { return m_fMin; }
	float GetMax() const { return m_fMax; }
	bool Clamps() const { return m_bClamp; }
	bool IsVirtual() const { return (m_dwFlags & CVF_VIRTUAL) != 0; }
	uint32_t GetHash() const { return m_dwHash; }
	zoxCvar* GetNext() const { return m_pNext; }

private:
	friend class zoxCvarManager;

	union cacheValue_u {
		bool b;
		int32_t i;
		uint32_t u;
		float f;
	};

	// The mutex shared by every variable (recursive).
	static void LockShared();
	static void UnlockShared();

	// Callers hold the mutex.
	cacheValue_u Read(cacheType_e type) const;
	static cacheValue_u Parse(cacheType_e type, const char* text);
	const char* StoredText() const;
	// Stores a copy of text and refreshes the cache, under the mutex.
	void Store(const char* text);

	const char* m_pName;
	const char* m_pValue;           // owned copy, or the default text itself
	const char* m_pDescription;
	const char* m_pDefault;
	uint32_t m_dwFlags;
	float m_fMin;
	float m_fMax;
	bool m_bClamp;
	bool m_bValueOwned;
	zoxCvar* m_pNext;               // registration order
	zoxCvar* m_pHashNext;           // same bucket
	uint32_t m_dwHash;              // case-insensitive hash of the name
	changeCallback_t m_pfnChange;
	getCallback_t m_pfnGet;
	setCallback_t m_pfnSet;
	mutable int32_t m_iCacheType;
	mutable cacheValue_u m_cache;
};
