/*
 * Holds one engine object whose type is known only at run time, as an object pointer and a type
 * pointer, and exposes that pair to scripts. Script values arrive as an address with a type id;
 * Assign turns these into an object and a type and passes them to Set, which swaps the owned
 * reference. Cast goes the other way and writes an object pointer, with a reference of its own,
 * into a script handle. Counting goes through the shared engine pointer, so Init must run before a
 * handle is given an object.
 */
#include "script/zoxScriptObjHandle.h"

#include "framework/zoxAssert.h"
#include "script/zoxScriptObjects.h"

#include <angelscript.h>

#include <cstring>
#include <new>

using namespace AngelScript;

namespace {

// Handle variables live on the script stack, which keeps 32-bit alignment
// only: pointers there are copied, never read or written in place.
void* LoadPointer(const void* address) {
	void* pointer;
	std::memcpy(&pointer, address, sizeof(pointer));
	return pointer;
}

void StorePointer(void* address, void* pointer) { std::memcpy(address, &pointer, sizeof(pointer)); }

}  // namespace

// Shared by all handles. A handle still holding an object calls through it when destroyed, so
// handles must be emptied before Init is given null.
asIScriptEngine* zoxScriptObjHandle::s_pEngine = nullptr;

zoxScriptObjHandle::zoxScriptObjHandle() : m_pRef(nullptr), m_pType(nullptr) {}

zoxScriptObjHandle::zoxScriptObjHandle(const zoxScriptObjHandle& other) : m_pRef(other.m_pRef), m_pType(other.m_pType) {
	if (m_pRef && m_pType) {
		s_pEngine->AddRefScriptObject(m_pRef, m_pType);
	}
}

zoxScriptObjHandle::zoxScriptObjHandle(void* value, int typeId) : m_pRef(nullptr), m_pType(nullptr) {
	Assign(value, typeId);
}

zoxScriptObjHandle::~zoxScriptObjHandle() { Release(); }

// Acts only when both fields are set. A half-filled pair owns no reference and is left as it is,
// so callers that need empty fields overwrite them afterwards.
void zoxScriptObjHandle::Release() {
	if (m_pRef && m_pType) {
		s_pEngine->ReleaseScriptObject(m_pRef, m_pType);
		m_pRef = nullptr;
		m_pType = nullptr;
	}
}

// Setting the object already held changes nothing: the one reference stays and so does the stored
// type.
void zoxScriptObjHandle::Set(void* object, asITypeInfo* type) {
	if (object == m_pRef) {
		return;
	}
	Release();
	m_pRef = object;
	m_pType = type;
	if (m_pRef && m_pType) {
		s_pEngine->AddRefScriptObject(m_pRef, m_pType);
	}
}

zoxScriptObjHandle& zoxScriptObjHandle::operator=(const zoxScriptObjHandle& other) {
	if (other.m_pRef != m_pRef) {
		Release();
		m_pRef = other.m_pRef;
		m_pType = other.m_pType;
		if (m_pRef && m_pType) {
			s_pEngine->AddRefScriptObject(m_pRef, m_pType);
		}
	}
	return *this;
}

zoxScriptObjHandle& zoxScriptObjHandle::Assign(void* value, int typeId) {
	// Type id 0 is how the engine passes a plain null. The fields are cleared explicitly because
	// Release skips a pair with one side missing.
	if (typeId == 0) {
		Release();
		m_pRef = nullptr;
		m_pType = nullptr;
		return *this;
	}
	void* object = value;
	// For a handle, value is the address of the handle variable, so the object pointer has to be
	// read out of it. Otherwise value is the object's own address. The flag is then stripped so
	// the lookup finds the object type itself.
	if (typeId & asTYPEID_OBJHANDLE) {
		object = LoadPointer(value);
		typeId &= ~asTYPEID_OBJHANDLE;
	}
	Set(object, s_pEngine->GetTypeInfoById(typeId));
	return *this;
}

bool zoxScriptObjHandle::operator==(const zoxScriptObjHandle& other) const {
	return m_pRef == other.m_pRef && m_pType == other.m_pType;
}

bool zoxScriptObjHandle::Equals(void* value, int typeId) const {
	if (typeId == 0) {
		return m_pRef == nullptr;
	}
	if (typeId & asTYPEID_OBJHANDLE) {
		return m_pRef == LoadPointer(value);
	}
	return m_pRef == value;
}

void zoxScriptObjHandle::Cast(void** out, int typeId) {
	// Written first so that each early return below leaves the caller with a null handle.
	StorePointer(out, nullptr);
	if (!m_pType) {
		return;
	}
	zoxAssert(typeId & asTYPEID_OBJHANDLE);
	if (!(typeId & asTYPEID_OBJHANDLE) || !m_pRef) {
		return;
	}
	asITypeInfo* wanted = s_pEngine->GetTypeInfoById(typeId & ~asTYPEID_OBJHANDLE);
	if (wanted == m_pType) {
		// Function handles can share a type and still differ in signature, so the function itself
		// is asked. The full type id goes in, handle flag included.
		if (m_pType->GetFlags() & asOBJ_FUNCDEF) {
			asIScriptFunction* function = static_cast<asIScriptFunction*>(m_pRef);
			if (!function->IsCompatibleWithTypeId(typeId)) {
				return;
			}
		}
		// The receiving script handle will release its own reference, so one is added here; this
		// object keeps the one it had.
		s_pEngine->AddRefScriptObject(m_pRef, m_pType);
		StorePointer(out, m_pRef);
		return;
	}
	if (wanted && (m_pType->GetFlags() & asOBJ_SCRIPT_OBJECT)) {
		// The engine checks the class hierarchy and interfaces, and takes the
		// reference when the cast holds.
		void* result = nullptr;
		s_pEngine->RefCastObject(m_pRef, m_pType, wanted, &result);
		StorePointer(out, result);
	}
}

namespace {

void Construct(zoxScriptObjHandle* self) { new (self) zoxScriptObjHandle(); }
void ConstructCopy(zoxScriptObjHandle* self, const zoxScriptObjHandle& other) { new (self) zoxScriptObjHandle(other); }
void ConstructValue(zoxScriptObjHandle* self, void* value, int typeId) { new (self) zoxScriptObjHandle(value, typeId); }
void Destruct(zoxScriptObjHandle* self) { self->~zoxScriptObjHandle(); }

}  // namespace

void zoxScriptObjHandle::Init(asIScriptEngine* engine) {
	s_pEngine = engine;
	if (!engine) {
		return;
	}
	using zoxScriptBind::Check;
	// ASHANDLE makes scripts treat ref as a handle, which is why opHndlAssign is registered beside
	// opAssign.
	Check(engine->RegisterObjectType("ref", sizeof(zoxScriptObjHandle),
		asOBJ_VALUE | asOBJ_ASHANDLE | asOBJ_APP_CLASS_CDAK), "ref");
	Check(engine->RegisterObjectBehaviour("ref", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(Construct),
		asCALL_CDECL_OBJFIRST), "ref: void f()");
	Check(engine->RegisterObjectBehaviour("ref", asBEHAVE_CONSTRUCT, "void f(const ref &in)",
		asFUNCTION(ConstructCopy), asCALL_CDECL_OBJFIRST), "ref: void f(const ref &in)");
	// A ?&in parameter reaches native code as two arguments, an address and a type id.
	Check(engine->RegisterObjectBehaviour("ref", asBEHAVE_CONSTRUCT, "void f(const ?&in)",
		asFUNCTION(ConstructValue), asCALL_CDECL_OBJFIRST), "ref: void f(const ?&in)");
	Check(engine->RegisterObjectBehaviour("ref", asBEHAVE_DESTRUCT, "void f()", asFUNCTION(Destruct),
		asCALL_CDECL_OBJFIRST), "ref: destructor");
	Check(engine->RegisterObjectMethod("ref", "void opCast(?&out)", asMETHOD(zoxScriptObjHandle, Cast),
		asCALL_THISCALL), "ref: void opCast(?&out)");
	Check(engine->RegisterObjectMethod("ref", "ref &opAssign(const ref &in)",
		asMETHODPR(zoxScriptObjHandle, operator=, (const zoxScriptObjHandle&), zoxScriptObjHandle&),
		asCALL_THISCALL), "ref: ref &opAssign(const ref &in)");
	Check(engine->RegisterObjectMethod("ref", "ref &opAssign(const ?&in)", asMETHOD(zoxScriptObjHandle, Assign),
		asCALL_THISCALL), "ref: ref &opAssign(const ?&in)");
	Check(engine->RegisterObjectMethod("ref", "ref &opHndlAssign(const ref &in)",
		asMETHODPR(zoxScriptObjHandle, operator=, (const zoxScriptObjHandle&), zoxScriptObjHandle&),
		asCALL_THISCALL), "ref: ref &opHndlAssign(const ref &in)");
	Check(engine->RegisterObjectMethod("ref", "ref &opHndlAssign(const ?&in)", asMETHOD(zoxScriptObjHandle, Assign),
		asCALL_THISCALL), "ref: ref &opHndlAssign(const ?&in)");
	Check(engine->RegisterObjectMethod("ref", "bool opEquals(const ref &in) const",
		asMETHODPR(zoxScriptObjHandle, operator==, (const zoxScriptObjHandle&) const, bool), asCALL_THISCALL),
		"ref: bool opEquals(const ref &in) const");
	Check(engine->RegisterObjectMethod("ref", "bool opEquals(const ?&in) const", asMETHOD(zoxScriptObjHandle, Equals),
		asCALL_THISCALL), "ref: bool opEquals(const ?&in) const");
}
