#pragma once
/*
  zoxRTTI: the class record of the run-time class registry. Every class whose
  objects are created from data (game objects, states, modes, AI brains,
  pickups, lights, scenery, menu screens) derives from zoxObject and owns one
  static record naming the class, pointing at its parent's record and holding
  a factory. The registry answers: which record has this name, make an object
  of the class with this name, and is this record (or object) of a class or
  one derived from it.

  Registration: each record is a static object whose constructor registers it
  before main runs; type ids count 1, 2, 3 ... in registration order. The
  registry's globals are constant-initialised (zero before any constructor
  runs), so a record in any file may register whatever the link order. The
  root's record, zoxObject::info, is constant-initialised too and is linked
  in by the first registration or lookup, so it is always type id 1 even when
  another file's records are constructed first. A parent's record may be
  registered after its children: only its address is kept.

  Lookups by name are case-sensitive; a second record of the same name would
  shadow the first in the hash chains.

  Threads: registration runs single-threaded before main; afterwards the
  registry is only read, so lookups need no lock.
*/
#include <cstddef>
#include <cstdint>

class zoxObject;

class zoxRTTI {
public:
	using factory_t = zoxObject* (*)();
	// Builds an object of the class in memory of Size() bytes from the heap
	// "object", zero-filled, as the factory's new would have given it.
	using placer_t = zoxObject* (*)(void* memory);

	// 127, not 128: a prime spreads the text hashes over the chains.
	static constexpr uint32_t HASH_CHAINS = 127;

	// Registers the record; only ever built as a static object.
	zoxRTTI(const char* name, zoxRTTI* parent, factory_t factory, placer_t placer = nullptr, size_t size = 0);
	~zoxRTTI() {}
	zoxRTTI(const zoxRTTI&) = delete;
	zoxRTTI& operator=(const zoxRTTI&) = delete;

	// Called for every record by zoxObject::Init and Shutdown. Init lays out
	// the record's line of ancestors so that a derivation test is one look-up.
	void Init();
	void Destroy() {}

	// This class or one derived from it is other's class.
	bool DerivesFrom(const zoxRTTI* other) const;

	// The same class: parents are not consulted.
	bool InstanceOf(const zoxRTTI* other) const;
	// This class or one of its ancestors is the class registered under name;
	// false for a null or unknown name.
	bool InstanceOf(const char* name) const;

	const char* ClassName() const { return m_pClassName; }
	const zoxRTTI* Parent() const { return m_pParent; }
	int32_t TypeId() const { return m_iTypeId; }
	factory_t Factory() const { return m_pfnFactory; }
	// Null, with size 0, for a class that cannot be made on its own.
	placer_t Placer() const { return m_pfnPlacer; }
	size_t Size() const { return m_size; }
	// The record registered before this one.
	const zoxRTTI* NextRegistered() const { return m_pNextRegistered; }

	// The record registered under name (exact bytes), or null.
	static zoxRTTI* Find(const char* name);
	// Chain heads: a record sits in chain zoxStr::Hash(name) % 127.
	static zoxRTTI* hashChains[HASH_CHAINS];

private:
	friend class zoxObject;
	struct rootRecord_t {};

	// The root's record: constant-initialised, linked on first use.
	constexpr zoxRTTI(rootRecord_t, const char* name, factory_t factory)
		: m_pfnFactory(factory), m_iTypeId(0), m_pClassName(name), m_pNextRegistered(nullptr), m_pParent(nullptr),
		  m_pNextInChain(nullptr) {}

	// Takes the next type id and links the record into the list and its chain.
	void Link();
	// Links zoxObject's record when nothing has been registered yet.
	static void LinkRoot();

	factory_t m_pfnFactory;
	placer_t m_pfnPlacer = nullptr;
	size_t m_size = 0;
	int32_t m_iTypeId;
	const char* m_pClassName;
	zoxRTTI* m_pNextRegistered;
	zoxRTTI* m_pParent;
	zoxRTTI* m_pNextInChain;
	// From the root down, this record last; the depth stays -1 before Init,
	// and for a line longer than the table, where the test walks the parents.
	static constexpr int32_t MAX_LINE = 16;
	int32_t m_iDepth = -1;
	const zoxRTTI* m_line[MAX_LINE] = {};
};
