// zDict (a dictionary a script owns) and zDictMem (one owned elsewhere, read
// only). A script's own dictionary is built and destroyed with it, since a
// table without its buckets cannot be used.
#include "framework/zoxDict.h"
#include "math/zoxVec3.h"
#include "script/zoxScriptObjects.h"

#include <angelscript.h>

#include <new>

using namespace AngelScript;
using zoxScriptBind::Check;

namespace {

// The engine supplies the memory for a script's zDict, so construction is placement new only and
// the destroy function below runs the destructor without freeing anything. The object pointer
// comes last in each signature, which is what asCALL_CDECL_OBJLAST requires.
void DictConstruct(zoxDict* self) { new (self) zoxDict(); }
void DictConstructCopy(const zoxDict& other, zoxDict* self) { new (self) zoxDict(other); }
void DictDestruct(zoxDict* self) { self->~zoxDict(); }

// Pairs a script declaration with the native method behind it. The engine passes arguments by the
// declaration and cannot compare it with the C++ signature, so the two must be edited together.
struct method_s {
	const char* declaration;
	asSFuncPtr function;
};

// The getters, shared by both types.
const method_s s_getters[] = {
	{"bool GetFloat(const zStr &in, float &out, const float defaultValue = 0)",
		asMETHODPR(zoxDict, GetFloat, (const zoxStr&, float&, float) const, bool)},
	{"bool GetInt(const zStr &in, int &out, const int defaultValue = 0)",
		asMETHODPR(zoxDict, GetInt, (const zoxStr&, int&, int) const, bool)},
	{"bool GetBool(const zStr &in, bool &out, const bool defaultValue = false)",
		asMETHODPR(zoxDict, GetBool, (const zoxStr&, bool&, bool) const, bool)},
	{"bool GetString(const zStr &in, zStr &out)", asMETHODPR(zoxDict, GetString, (const zoxStr&, zoxStr&) const, bool)},
	{"bool GetVector(const zStr &in, zVec3 &out)",
		asMETHODPR(zoxDict, GetVector, (const zoxStr&, zoxVec3&) const, bool)},
};

}  // namespace

void zoxScriptObjDict::Init(asIScriptEngine* engine) {
	Check(engine->RegisterObjectType("zDict", sizeof(zoxDict), asOBJ_VALUE | asOBJ_APP_CLASS_CDAK), "zDict");
	// No factory and size 0: a script can only hold a handle it was given, and NOCOUNT means that
	// handle does not keep the dictionary alive. zDefManager's GetEntry returns this type, so this
	// Init has to run before that manager's registration.
	Check(engine->RegisterObjectType("zDictMem", 0, asOBJ_REF | asOBJ_NOCOUNT), "zDictMem");

	Check(engine->RegisterObjectBehaviour("zDict", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(DictConstruct),
		asCALL_CDECL_OBJLAST), "zDict: void f()");
	Check(engine->RegisterObjectBehaviour("zDict", asBEHAVE_CONSTRUCT, "void f(const zDict &in)",
		asFUNCTION(DictConstructCopy), asCALL_CDECL_OBJLAST), "zDict: void f(const zDict &in)");
	Check(engine->RegisterObjectBehaviour("zDict", asBEHAVE_DESTRUCT, "void f()", asFUNCTION(DictDestruct),
		asCALL_CDECL_OBJLAST), "zDict: destructor");
	// The native Add returns a zoxHashKey pointer, but the script declaration says void, so
	// scripts never see it.
	const method_s methods[] = {
		{"void Add(const zStr &in, const zStr &in)", asMETHODPR(zoxDict, Add, (const zoxStr&, const zoxStr&), zoxHashKey*)},
		{"void Empty(void)", asMETHODPR(zoxDict, Empty, (), void)},
		{"void SetValue(const zStr &in, const zStr &in)",
			asMETHODPR(zoxDict, SetValue, (const zoxStr&, const zoxStr&), void)},
		{"const bool HasKey(const zStr &in)", asMETHODPR(zoxDict, HasKey, (const zoxStr&) const, bool)},
		{"zDict &opAssign(const zDict &in)", asMETHODPR(zoxDict, operator=, (const zoxDict&), zoxDict&)},
	};
	for (const method_s& method : methods) {
		Check(engine->RegisterObjectMethod("zDict", method.declaration, method.function, asCALL_THISCALL),
			method.declaration);
	}
	// Both script types are a zoxDict underneath, so one method pointer serves each getter twice.
	// The methods in the table above go to zDict alone.
	for (const method_s& getter : s_getters) {
		Check(engine->RegisterObjectMethod("zDict", getter.declaration, getter.function, asCALL_THISCALL),
			getter.declaration);
		Check(engine->RegisterObjectMethod("zDictMem", getter.declaration, getter.function, asCALL_THISCALL),
			getter.declaration);
	}
}
