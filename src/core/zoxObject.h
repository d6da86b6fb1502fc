#pragma once
/*
  zoxObject: the root of every class made from data by name. A registered
  class declares ZOX_DECLARE_CLASS(name) in its body and, in its source file,
  ZOX_IMPLEMENT_CLASS(name, parent) (or ZOX_IMPLEMENT_ABSTRACT_CLASS for a
  class that is never made on its own, whose factory answers null). That gives
  it a static record `info`, a GetInfo override, a static Create() and a
  static CreateIn(memory) that builds the object in a block the caller took
  (zoxTaggedMemory::CallocRun), for makers of many objects at once.

  Objects of these classes come from the tagged heap "object", every byte zero
  before the constructor runs; the registry's Create and Create(name) are the
  usual way to make them, and delete returns them to the heap.

  Archived form: `archive <<= object` appends one chunk holding a nested
  archive of the class name (with its zero byte), the type id (4 bytes) and
  whatever the object's Serialize appends. `object >>= archive` takes the
  next chunk, makes an object of the named class and hands the nested archive
  to its Deserialize with the cursor on chunk 1, so its first read is chunk
  2. The chunk comes from save and demo files: a broken archive, an unknown
  class or an abstract one answers false and a null object, never an
  assertion; Deserialize implementations read with the checked readers
  (NextValue, NextString, OpenNextChunk) for the same reason.

  Threads: the registry is read-only after start-up; objects are made on any
  thread (the tagged heaps lock), used by one.
*/
#include "core/zoxRTTI.h"

#include <cstddef>
#include <cstdint>
#include <new>

class zoxArchive;
class zoxStr;

class zoxObject {
public:
	// Virtual slots in this order: GetInfo, destructor, Serialize, Deserialize.
	virtual const zoxRTTI* GetInfo() const { return &info; }
	virtual ~zoxObject() {}
	// Appends the object's state as chunks; the root has none.
	virtual void Serialize(zoxArchive& archive) {}
	// Reads them back in the same order.
	virtual void Deserialize(zoxArchive& archive) {}

	// Registry: work before Init as well.
	static zoxRTTI* Get(const char* name);
	// A new object of the named class; null for a null or unknown name and
	// for a class that cannot be made on its own.
	static zoxObject* Create(const char* name);
	// The root's factory: null.
	static zoxObject* Create();
	// Visits every record, adds the command listRuntimeClasses and reports.
	static void Init();
	static void Shutdown();
	// listRuntimeClasses: every record, newest first.
	static void ListClasses();
	// The most recently registered record (zoxObject's own is linked first).
	static zoxRTTI* First();

	// Zero-filled memory from the heap "object", named after the allocating
	// source position when the caller gives it.
	static void* operator new(size_t size);
	static void* operator new(size_t size, const char* file, int line);
	static void operator delete(void* memory);
	// Only reached when a constructor throws after the positioned new.
	static void operator delete(void* memory, const char* file, int line);

	bool InstanceOf(const zoxRTTI* other) const;
	// The same test against a class's own record (InstanceOf(zoxPuppet::info)).
	bool InstanceOf(const zoxRTTI& other) const { return InstanceOf(&other); }
	bool InstanceOf(const zoxStr& name) const;
	const char* ClassName() const;
	zoxStr ClassNameAsString() const;
	// Null for the root.
	const char* SuperName() const;
	// Empty for the root.
	zoxStr SuperNameAsString() const;

	static zoxRTTI info;
	// Type ids handed out so far.
	static int32_t roverID;
	// Every record, most recently registered first.
	static zoxRTTI* root;
	static bool bInitialized;
};

// Writes a non-null object as one chunk (a null object adds nothing).
// Appends the forms of the objects (null ones left out), the same bytes as
// <<= of each in turn, with the archive laid out once for them all.
void AddObjectForms(zoxArchive& archive, zoxObject* const* objects, size_t count);
zoxArchive& operator<<=(zoxArchive& archive, zoxObject* object);
// Reads the next chunk back into a new object; false, with object null, when
// the chunk is missing or broken, or names no class that can be made.
bool operator>>=(zoxObject*& object, zoxArchive& archive);
// The same, for a reader that has opened the chunk already (a validated
// archive over it, read in place), read the class name of its first chunk
// and looked up its record (a save's objects): the object is made from
// record and reads the chunk in place (it must outlive the call), without a
// second check or look-up. The reader moves its own cursor past the chunk.
bool ReadObjectOfRecord(zoxObject*& object, const zoxArchive& opened, const zoxRTTI& record);
// The last step of that read, for a reader that has checked the class name
// and the type id itself (a save's objects, all checked in one sweep before
// any is made): an object of record, built in memory when given (a
// zero-filled block of record.Size() bytes from the heap "object", for a
// record with a placer) or else by the factory, reads state from its cursor
// on. Null when the class cannot be made; memory is then still the caller's.
zoxObject* MakeObjectOfRecord(const zoxRTTI& record, void* memory, zoxArchive& state);

// In a registered class's body.
#define ZOX_DECLARE_CLASS(className) \
public: \
	using zoxObject::Create; \
	static zoxRTTI info; \
	static zoxObject* Create(); \
	static zoxObject* CreateIn(void* memory); \
	const zoxRTTI* GetInfo() const override { return &info; }

// In the class's source file, at namespace scope.
#define ZOX_IMPLEMENT_CLASS(className, parentName) \
	zoxRTTI className::info(#className, &parentName::info, &className::Create, &className::CreateIn, sizeof(className)); \
	zoxObject* className::Create() { return new (__FILE__, __LINE__) className; } \
	zoxObject* className::CreateIn(void* memory) { return ::new (memory) className; }

// A class that is only ever a base: registered, but its factory makes nothing.
#define ZOX_IMPLEMENT_ABSTRACT_CLASS(className, parentName) \
	zoxRTTI className::info(#className, &parentName::info, &className::Create); \
	zoxObject* className::Create() { return nullptr; } \
	zoxObject* className::CreateIn(void*) { return nullptr; }
